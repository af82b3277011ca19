#pragma once
// What a screen reader or any other accessibility client reads of a text
// field that hides its text (a password, a PIN): the toolkit hands the
// typed text to its value and text interface; these give the mask instead,
// as long as the field hides its text.

namespace MaskedTextAccessible {

// Installs the accessibility factory for the program's text fields (once;
// later calls do nothing).
void install();

} // namespace MaskedTextAccessible
