/*
 * Type-strict reads of JSON-derived values: presence excludes nulls, and only numeric variant
 * types count as numbers.
 */
#include "models/record_value.h"

#include <cmath>

namespace RecordValue {

bool isPresent(const QVariantMap& record, const QString& key)
{
    const auto it = record.constFind(key);
    // A key mapped to an invalid variant, a null variant or a variant of type std::nullptr_t is
    // treated the same as a missing key.
    return it != record.constEnd() && it->isValid() && !it->isNull()
           && it->metaType().id() != QMetaType::Nullptr;
}

std::optional<double> number(const QVariant& value)
{
    // The exact stored type decides, not convertibility: a text such as "12" or a bool is not a
    // number.
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort: {
        const double d = value.toDouble();
        // NaN and infinities read as absent.
        if (std::isfinite(d))
            return d;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

} // namespace RecordValue
