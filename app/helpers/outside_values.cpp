/*
 * Reads an outside value as a plain finite double, then hands it to the Outside range checks of
 * money.h. The templates give the JSON and QVariant overloads one body each. Each of them calls
 * number() first, so anything that is not a finite number is refused before a range is tested.
 */
#include "helpers/outside_values.h"

#include "models/record_value.h"

#include <cmath>

namespace Outside {

std::optional<double> number(const Json& value)
{
    // Unsigned is tested first because an unsigned value also counts as an integer, and reading
    // one above 2^63 as int64 would turn it negative.
    if (value.is_number_unsigned())
        return double(value.get<std::uint64_t>());
    if (value.is_number_integer())
        return double(value.get<std::int64_t>());
    if (value.is_number_float() && std::isfinite(value.get<double>()))
        return value.get<double>();
    return std::nullopt;
}

std::optional<double> number(const QVariant& value)
{
    return RecordValue::number(value);
}

std::optional<double> numberInText(const QString& text)
{
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);   // the C locale's, without grouping
    // Both an unreadable text and a non-finite result are refused.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<double> numberInText(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return numberInText(QString::fromStdString(value.get<std::string>()));
}

std::optional<double> numberOrText(const QVariant& value)
{
    // Only a QString variant is read as text; every other type goes through number().
    return value.typeId() == QMetaType::QString ? numberInText(value.toString()) : number(value);
}

namespace {
template<class V> std::optional<double> amountOf(const V& value)
{
    const auto n = number(value);
    return n ? amount(*n) : std::nullopt;
}
template<class V> std::optional<qint64> wholeAmountOf(const V& value)
{
    const auto n = number(value);
    return n ? wholeAmount(*n) : std::nullopt;
}
template<class V> std::optional<double> majorAmountOf(const V& value)
{
    const auto n = number(value);
    // The range test runs on the value in minor units, so 12.5 passes as 1250 and 9e12 (9e14
    // minor) is the largest. The value returned stays in major units, with -0 given as 0.
    if (!n || !amount(*n * 100))
        return std::nullopt;
    return *n == 0 ? 0.0 : *n;
}
template<class V> std::optional<qint64> quantityOf(const V& value)
{
    const auto n = number(value);
    return n ? quantity(*n) : std::nullopt;
}
} // namespace

std::optional<double> amount(const Json& minor) { return amountOf(minor); }
std::optional<double> amount(const QVariant& minor) { return amountOf(minor); }
std::optional<qint64> wholeAmount(const Json& minor) { return wholeAmountOf(minor); }
std::optional<qint64> wholeAmount(const QVariant& minor) { return wholeAmountOf(minor); }
std::optional<double> majorAmount(const Json& major) { return majorAmountOf(major); }
std::optional<double> majorAmount(const QVariant& major) { return majorAmountOf(major); }
std::optional<qint64> quantity(const Json& value) { return quantityOf(value); }
std::optional<qint64> quantity(const QVariant& value) { return quantityOf(value); }

std::optional<double> percent(const Json& value)
{
    const auto n = number(value);
    return n ? percent(*n) : std::nullopt;
}

const Json* memberOf(const Json& object, const char* key)
{
    if (!object.is_object())
        return nullptr;
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

} // namespace Outside
