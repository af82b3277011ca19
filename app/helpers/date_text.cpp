/*
 * Formats dates with fixed US English patterns after converting them to local time, so month
 * names, weekday names and AM/PM stay English whatever the process locale.
 */
#include "helpers/date_text.h"

#include <QLocale>

namespace {
QString format(const QDateTime& when, const QString& pattern)
{
    // An invalid QDateTime gives an empty string for every pattern.
    if (!when.isValid())
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(when.toLocalTime(), pattern);
}
} // namespace

namespace DateText {

QString date(const QDateTime& when)
{
    return format(when, QStringLiteral("MMM d, yyyy"));
}

QString dateTime(const QDateTime& when)
{
    return format(when, QStringLiteral("MMM d, yyyy \u2022 h:mm AP"));
}

QString weekdayDateTime(const QDateTime& when)
{
    return format(when, QStringLiteral("ddd, MMM d, yyyy \u2022 h:mm AP"));
}

QString paddedDateTime(const QDateTime& when)
{
    return format(when, QStringLiteral("MMM dd, yyyy \u2022 hh:mm AP"));
}

} // namespace DateText
