#pragma once
#include <QDateTime>
#include <functional>

// The one place the program reads the time, so countdowns and expiry can be
// tested with a clock of the test's choosing.
class Clock {
public:
    static QDateTime now();                 // local time
    static QDateTime nowUtc();
    static qint64 currentSecsSinceEpoch();
    // Tests only: nullptr restores the system clock.
    static void setOverride(std::function<QDateTime()> source);
};
