/*
 * Reads the trimmed text as ISO with milliseconds; an invalid time becomes nullopt.
 */
#include "helpers/iso_time.h"

std::optional<QDateTime> IsoTime::parse(const QString& text)
{
    const QDateTime time = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    return time;
}
