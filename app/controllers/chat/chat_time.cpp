/*
 * Turns an ISO-8601 text into a 12-hour clock text in local time, built by hand rather than by the
 * locale.
 */
#include "controllers/chat/chat_time.h"

#include "core/iso_time.h"

#include <QLocale>

using namespace Qt::StringLiterals;

QString ChatTime::clockText(const QString& iso)
{
    if (iso.trimmed().isEmpty())
        return {};
    const std::optional<QDateTime> at = parseIsoTime(iso.trimmed());
    if (!at)
        return {};
    const QTime t = at->toLocalTime().time();
    // Hours 0 and 12 both show as 12: 00:30 gives "12:30 AM", 13:05 gives "1:05 PM".
    const int hour12 = t.hour() % 12 == 0 ? 12 : t.hour() % 12;
    return u"%1:%2 %3"_s.arg(hour12).arg(t.minute(), 2, 10, QLatin1Char('0')).arg(t.hour() < 12 ? u"AM"_s : u"PM"_s);
}
