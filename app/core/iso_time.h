#pragma once
// The one reader of ISO-8601 times that come from outside: a date, "T" (or a
// space) and a time with optional seconds and fraction, and an optional zone
// ("Z" or a numeric offset such as "+01:00", "+0100" or "+01"). A time with
// a zone is that instant. One without is UTC (the rule for every time that
// is compared or stored); a caller that shows such a text as the wall-clock
// time it reads may name the local zone instead.

#include <QDateTime>
#include <optional>
#include <string_view>

// Nothing when the text is not such a time (or names an impossible date,
// or an instant outside the years 1 to 9999 in UTC).
std::optional<QDateTime> parseIsoTime(std::string_view text, Qt::TimeSpec zoneless = Qt::UTC);
std::optional<QDateTime> parseIsoTime(const QString& text, Qt::TimeSpec zoneless = Qt::UTC);
