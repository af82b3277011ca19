#pragma once
// The one conversion between amounts typed in major units and the minor
// units stored and sent. Typed text is read exactly as a decimal (no binary
// floating point on the way), rounded half away from zero to a whole minor
// unit.

#include <QString>
#include <optional>

namespace Money {

// "2.5" -> 250, "-0.005" -> -1, "19.99" -> 1999, "2.675" -> 268. Leading and
// trailing white space is ignored; an optional sign, digits and at most one
// decimal point are accepted. Empty or any other text (letters, exponents,
// thousands separators, "NaN") gives nothing.
std::optional<qint64> parseMajor(const QString& text);

// A stored minor amount shown in major units with exactly two decimals:
// 250 -> "2.50", -5 -> "-0.05". A stored value with a fraction is rounded
// half away from zero first.
QString displayMajor(double minor);

// A major amount held as a number (not typed) in minor units, rounded half
// away from zero.
qint64 toMinor(double major);

} // namespace Money
