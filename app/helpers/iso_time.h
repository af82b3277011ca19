#pragma once
// The one rule for reading ISO-8601 times from outside: a time with "Z" or a
// numeric offset ("+01:00", "+0100") is that instant; one without a zone is
// local time. Fractions of a second beyond milliseconds are rounded.

#include <QDateTime>
#include <QString>
#include <optional>

class IsoTime {
public:
    IsoTime() = delete;
    // The time, or nullopt when the text is not an ISO-8601 date or time.
    static std::optional<QDateTime> parse(const QString& text);
};
