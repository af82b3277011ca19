/*
 * Parses ISO-8601 date-times by hand from bytes: a fixed-width date, then an optional time,
 * fraction and zone, each field read with the digits helper. Qt then validates the date, and a
 * numeric offset fixes the instant. The QString overload converts to UTF-8 and calls the byte
 * reader.
 */
#include "core/iso_time.h"

#include <QTimeZone>

namespace {

// Reads exactly n decimal digits starting at `at` into out; false when the text is too short or
// any byte is not a digit, and out is then left unchanged.
bool digits(std::string_view s, size_t at, size_t n, int& out)
{
    if (at + n > s.size())
        return false;
    int v = 0;
    for (size_t i = at; i < at + n; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

} // namespace

std::optional<QDateTime> parseIsoTime(std::string_view s, Qt::TimeSpec zoneless)
{
    // Surrounding spaces are not part of the time.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    int year, month, day, hour = 0, minute = 0, second = 0, msec = 0;
    // The date must be exactly yyyy-mm-dd; the size check guards s[4] and s[7], which are read
    // directly rather than through digits.
    if (!digits(s, 0, 4, year) || s.size() < 10 || s[4] != '-' || !digits(s, 5, 2, month) || s[7] != '-'
        || !digits(s, 8, 2, day))
        return std::nullopt;
    size_t at = 10;
    if (at < s.size() && (s[at] == 'T' || s[at] == 't' || s[at] == ' ')) {
        if (!digits(s, at + 1, 2, hour) || at + 3 >= s.size() || s[at + 3] != ':' || !digits(s, at + 4, 2, minute))
            return std::nullopt;
        at += 6;
        if (at < s.size() && s[at] == ':') {
            if (!digits(s, at + 1, 2, second))
                return std::nullopt;
            at += 3;
            if (at < s.size() && (s[at] == '.' || s[at] == ',')) {
                ++at;
                size_t n = 0;
                // Only the first three fraction digits count, truncated: ".1234" gives 100 + 20 +
                // 3 = 123 ms, and later digits are read and dropped.
                int scale = 100;
                while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
                    if (n < 3) {
                        msec += (s[at] - '0') * scale;
                        scale /= 10;
                    }
                    ++at;
                    ++n;
                }
                if (n == 0)
                    return std::nullopt;
            }
        }
    }
    std::optional<int> offset;
    if (at < s.size()) {
        const char z = s[at];
        if ((z == 'Z' || z == 'z') && at + 1 == s.size()) {
            offset = 0;
        } else if (z == '+' || z == '-') {
            int oh = 0, om = 0;
            const std::string_view rest = s.substr(at + 1);
            // The empty branches only accept a form; oh and om were already filled by digits in
            // the condition.
            if (rest.size() == 2 && digits(rest, 0, 2, oh)) {
            } else if (rest.size() == 4 && digits(rest, 0, 2, oh) && digits(rest, 2, 2, om)) {
            } else if (rest.size() == 5 && rest[2] == ':' && digits(rest, 0, 2, oh) && digits(rest, 3, 2, om)) {
            } else {
                return std::nullopt;
            }
            if (oh > 23 || om > 59)
                return std::nullopt;
            // For example "-05:30" gives -(5 * 3600 + 30 * 60) = -19800 seconds.
            offset = (z == '-' ? -1 : 1) * (oh * 3600 + om * 60);
        } else {
            return std::nullopt;
        }
    }
    const QDate date(year, month, day);
    // QDate rejects impossible days such as 2023-02-30; the time fields are bounded here, so 24:00
    // or a leap second 60 is refused.
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    const QTime time(hour, minute, second, msec);
    if (!offset)
        return QDateTime(date, time, zoneless);
    if (*offset == 0)
        return QDateTime(date, time, Qt::UTC);
    const QDateTime instant(date, time, Qt::OffsetFromUTC, *offset);
    // An offset can move the instant out of the years 1 to 9999 in UTC,
    // which no four-digit time could write again: such a time is refused.
    const int utcYear = instant.toUTC().date().year();
    if (utcYear < 1 || utcYear > 9999)
        return std::nullopt;
    return instant;
}

std::optional<QDateTime> parseIsoTime(const QString& text, Qt::TimeSpec zoneless)
{
    const QByteArray utf8 = text.toUtf8();
    return parseIsoTime(std::string_view(utf8.constData(), size_t(utf8.size())), zoneless);
}
