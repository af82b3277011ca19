#pragma once
// The one conversion between major units (what screens show and cashiers
// type) and integer minor units (what orders, the wire and listing prices
// hold). Every rounding here goes half away from zero, and decimals are
// read from their decimal text, so 2.675 is 268 minor units, not 267.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace Money {

// The largest amount, in minor units, that the conversions below give or
// take (9e14: nine trillion major units).
inline constexpr qint64 kMaxMinor = 900000000000000LL;

// A typed amount in major units ("12.50", " 3 ", "0.005") in minor units;
// nothing for empty, unreadable, negative or too large text.
std::optional<qint64> parseMajor(const QString& text);

// The same with an optional sign, so a form can tell a negative amount
// ("-0.005" is -1) from an unreadable one. Exponents, thousands separators
// and "NaN" are unreadable.
std::optional<qint64> parseSignedMajor(const QString& text);

// The advertising sheets' own rule for a typed amount: the number times
// 100 as a floating-point product with the fraction dropped (toward zero),
// so "12.349" is 1234 and "19.99" is 1998. Readable text as for
// parseSignedMajor (the sign is kept); nothing when unreadable or too large.
std::optional<qint64> truncatedMinor(const QString& text);

// A major-unit number in minor units; nothing when it is not finite or too
// large. The number is read as its shortest decimal text.
std::optional<qint64> fromMajor(double major);

// A minor-unit number held in a real column (listing prices) as a whole
// number of minor units.
qint64 fromMinorReal(double minor);

// Minor units in major units.
inline double toMajor(qint64 minor) { return double(minor) / 100.0; }
// The same of an amount that may be unavailable.
inline std::optional<double> toMajor(std::optional<qint64> minor)
{
    return minor ? std::optional<double>(toMajor(*minor)) : std::nullopt;
}

// A stored minor amount (a whole number, or a real column that may hold a
// fraction, rounded half away from zero first) in major units with exactly
// two decimals and no grouping: 250 is "2.50", -5 is "-0.05".
QString displayMajor(double minor);

// `percent` % of `amount` minor units, exact for a percentage of up to six
// decimals, rounded half away from zero; held within ±kMaxMinor (a
// percentage too large for any amount gives the bound of its sign), 0 for
// a percentage that is not finite.
qint64 percentOf(qint64 amount, double percent);

} // namespace Money

// The one reader of numbers from outside the program: backend answers,
// pulled rows and stored files (the cart file, the local database's
// listing prices). A value it refuses is not used: the caller drops the
// row or line it came in, logs why, and goes on with the rest.
namespace Outside {

// The largest whole quantity read (every whole number up to it is exact
// in a double).
inline constexpr qint64 kMaxQuantity = 9000000000000000LL;

// An amount in minor units: finite, not negative, at most Money::kMaxMinor.
// A fraction of a minor unit is kept as it is.
std::optional<double> amount(double minor);
// The same rounded half away from zero to whole minor units.
std::optional<qint64> wholeAmount(double minor);
// A percentage: finite, from 0 to 100.
std::optional<double> percent(double value);
// A quantity: a whole number from 0 to kMaxQuantity; a count given as an
// integer, any one that is not negative.
std::optional<qint64> quantity(double value);
std::optional<qint64> quantity(qint64 value);
// A listing's stock total: a whole number within ±kMaxQuantity. It may be
// below 0: a listing sold past its stock.
std::optional<qint64> stockTotal(double value);
std::optional<qint64> stockTotal(qint64 value);
// A whole number within ±kMaxQuantity (an id, a signed count), as
// stockTotal reads it.
inline std::optional<qint64> wholeNumber(double value) { return stockTotal(value); }

} // namespace Outside
