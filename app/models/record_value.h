#pragma once
// Reading the values of a record as it came from the backend or the local
// store (a QVariantMap of JSON values): what counts as present, what counts
// as a number. The listing and the sub-order records read theirs this way.

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace RecordValue {

// A value that is present: not missing, not null.
bool isPresent(const QVariantMap& record, const QString& key);
// A JSON number (integer or real) that is finite; anything else is absent.
std::optional<double> number(const QVariant& value);

} // namespace RecordValue
