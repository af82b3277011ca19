#pragma once

// What a screen reader or any other accessibility client reads of a text
// field that hides its text (a password, a PIN): the toolkit hands the
// typed text to its value and text interface; these give the mask instead,
// as long as the field hides its text.

#include <QAccessible>

namespace MaskedTextAccessible {

// Installs the accessibility factory for the program's text fields and the
// handler that masks their text-change events (once; later calls do
// nothing).
void install();

// Hands the events, once masked, to `handler` instead of the platform's
// accessibility (none: the platform again). For tests, which have no reader.
void recordEvents(QAccessible::UpdateHandler handler);

} // namespace MaskedTextAccessible
