/*
 * Reads the time from a source set for tests when one is installed, otherwise from the system
 * clock. now converts to local time, nowUtc converts to UTC, and the seconds count comes from
 * nowUtc.
 */
#include "core/clock.h"

namespace {
std::function<QDateTime()>& source()
{
    static std::function<QDateTime()> s;
    return s;
}
} // namespace

QDateTime Clock::now()
{
    return source() ? source()().toLocalTime() : QDateTime::currentDateTime();
}

QDateTime Clock::nowUtc()
{
    return source() ? source()().toUTC() : QDateTime::currentDateTimeUtc();
}

qint64 Clock::currentSecsSinceEpoch()
{
    return nowUtc().toSecsSinceEpoch();
}

void Clock::setOverride(std::function<QDateTime()> s)
{
    source() = std::move(s);
}
