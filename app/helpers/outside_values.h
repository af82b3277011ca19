#pragma once
// The doors of a value from outside into the one reader of outside numbers
// (`Outside`, helpers/money.h): a JSON value of an answer, or a QVariant an
// answer became, read as the number it is and then by that reader.
// Controllers and services read the numbers of answers through these (the
// architecture test tst_outside_numbers refuses get<double>() and
// toDouble() there).

#include "helpers/money.h"
#include "vendrova/json.h"

#include <QVariant>
#include <optional>

namespace Outside {

// The number a JSON value holds, when it is one and finite: an integer
// beyond 64 signed bits as the large number it is (never wrapped round to a
// negative one). Nothing for a text ("12", "NaN"), null, a list or a map.
std::optional<double> number(const Json& value);
// The same of a QVariant: a number type holding a finite number.
std::optional<double> number(const QVariant& value);
// A text that holds a decimal number ("12", " -3.5 ", "1e3"; the C
// locale's point, no grouping), when it is finite; nothing otherwise
// ("NaN", "inf", "12 kg", "").
std::optional<double> numberInText(const QString& text);
std::optional<double> numberInText(const Json& value);   // a JSON text only
// A QVariant's number, or the number its text holds.
std::optional<double> numberOrText(const QVariant& value);

// The readers of money.h over such a value; nothing when it is no number
// or out of that reader's range.
std::optional<double> amount(const Json& minor);
std::optional<double> amount(const QVariant& minor);
std::optional<qint64> wholeAmount(const Json& minor);
std::optional<qint64> wholeAmount(const QVariant& minor);
// An amount an answer gives in major units: within the same money limit,
// returned in major units as given.
std::optional<double> majorAmount(const Json& major);
std::optional<double> majorAmount(const QVariant& major);
std::optional<double> percent(const Json& value);
// A quantity, also a count: whole and not negative.
std::optional<qint64> quantity(const Json& value);
std::optional<qint64> quantity(const QVariant& value);

// The member `key` of a JSON object (nothing when the value is no object
// or has no such member); absent and null members are both "no value".
const Json* memberOf(const Json& object, const char* key);
inline bool isAbsent(const Json* value) { return !value || value->is_null(); }

} // namespace Outside
