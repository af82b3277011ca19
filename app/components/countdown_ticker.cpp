/*
 * Computes the time left to a target from the program's clock and derives from it the band, the
 * badge and the split, zero-padded texts that the QML properties read. CountdownTicker stores one
 * value, m_remainingMs, refreshed by tick() at componentComplete, on a new target and on each
 * one-second timeout. Every text getter recomputes from that stored value. A process-wide counter
 * tracks how many tickers have a running timer.
 */
#include "components/countdown_ticker.h"

#include "core/clock.h"
#include "helpers/date_text.h"

using namespace Qt::StringLiterals;

namespace Countdown {

namespace {
constexpr qint64 kHourMs = 3600 * 1000;
}

qint64 remainingMs(const QDateTime& target, const QDateTime& now)
{
    if (!target.isValid() || !now.isValid())
        return 0;
    const qint64 left = target.toMSecsSinceEpoch() - now.toMSecsSinceEpoch();
    // Negative differences clamp to 0, so a passed target reads like an invalid one: a target of
    // 10:00 with now at 10:05 gives 0, not -300000.
    return left > 0 ? left : 0;
}

Band band(qint64 remaining)
{
    if (remaining <= 0)
        return Band::Expired;
    // Checked before the 48-hour bound, so the bands never overlap: 11 h 59 m is ExpiringSoon,
    // exactly 12 h is Under48Hours, and exactly 48 h is Active.
    if (remaining < 12 * kHourMs)
        return Band::ExpiringSoon;
    if (remaining >= 48 * kHourMs)
        return Band::Active;
    return Band::Under48Hours;
}

QString badge(Band b)
{
    switch (b) {
    case Band::Expired:
        return u"Expired"_s;
    case Band::ExpiringSoon:
        return u"Expiring Soon"_s;
    case Band::Under48Hours:
        return u"Under 48 Hours"_s;
    case Band::Active:
        return u"Active"_s;
    }
    // Reached only for a value outside the four enumerators, such as an int cast into Band.
    return {};
}

Units split(qint64 remaining)
{
    // Each unit's remainder is taken by subtraction, and sub-second parts are truncated. For
    // example, 90061000 ms gives 90061 s, 1501 min and 25 h, which split into 1 day, 1 hour, 1
    // minute and 1 second.
    const qint64 totalSeconds = remaining > 0 ? remaining / 1000 : 0;
    const qint64 totalMinutes = totalSeconds / 60;
    const qint64 totalHours = totalMinutes / 60;
    Units u;
    u.days = totalHours / 24;
    u.hours = totalHours - 24 * u.days;
    u.minutes = totalMinutes - 60 * totalHours;
    u.seconds = totalSeconds - 60 * totalMinutes;
    return u;
}

QString twoDigits(qint64 value)
{
    return QString::number(value).rightJustified(2, u'0');
}

QString compactText(qint64 remaining)
{
    if (remaining <= 0)
        return u"Expired"_s;
    const Units u = split(remaining);
    QStringList parts;
    if (u.days > 0)
        parts << QString::number(u.days) + u'd';
    // Hours appear whenever days do, so a zero hour is kept between them ("1d 0h 5m 3s"). Minutes
    // and seconds always appear.
    if (u.hours > 0 || u.days > 0)
        parts << QString::number(u.hours) + u'h';
    parts << QString::number(u.minutes) + u'm';
    parts << QString::number(u.seconds) + u's';
    return parts.join(u' ');
}

} // namespace Countdown

namespace {
int& runningTickers()
{
    // Shared by every ticker. It is incremented in componentComplete when the timer starts and
    // decremented in the destructor when the timer was active.
    static int count = 0;
    return count;
}
} // namespace

CountdownTicker::CountdownTicker(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(1000);
    connect(&m_timer, &QTimer::timeout, this, &CountdownTicker::tick);
}

CountdownTicker::~CountdownTicker()
{
    // Decrements only if this ticker counted itself, so a ticker that never completed leaves the
    // count unchanged.
    if (m_timer.isActive()) {
        m_timer.stop();
        --runningTickers();
    }
}

void CountdownTicker::componentComplete()
{
    // First display: computed at once, then every second.
    tick();
    // Guarded so that a second componentComplete neither restarts the timer nor counts the ticker
    // twice.
    if (!m_timer.isActive()) {
        m_timer.start();
        ++runningTickers();
        emit runningChanged();
    }
}

void CountdownTicker::setTarget(const QDateTime& target)
{
    // Returns early only when both the time and its validity match, so assigning the same target
    // again emits no targetChanged.
    if (target == m_target && target.isValid() == m_target.isValid())
        return;
    // After the store, the new target is recomputed at once only if the ticker has already ticked
    // or is running. Before componentComplete both are false, and the first computation is left to
    // it.
    m_target = target;
    emit targetChanged();
    // A new configuration is computed at once; the running timer goes on.
    if (m_timer.isActive() || m_counted)
        tick();
}

void CountdownTicker::tick()
{
    // Set before the early return, so setTarget recomputes from then on even when this tick
    // changed nothing.
    m_counted = true;
    const qint64 left = Countdown::remainingMs(m_target, Clock::nowUtc());
    // An unchanged time left emits nothing. Once the target has passed the value stays 0, so ticks
    // after expiry are silent while the timer keeps running.
    if (left == m_remainingMs)
        return;
    m_remainingMs = left;
    emit remainingChanged();
}

// Each getter splits the stored milliseconds afresh. Days can exceed two digits, since twoDigits
// only pads and never cuts.
QString CountdownTicker::daysText() const { return Countdown::twoDigits(Countdown::split(m_remainingMs).days); }
QString CountdownTicker::hoursText() const { return Countdown::twoDigits(Countdown::split(m_remainingMs).hours); }
QString CountdownTicker::minutesText() const { return Countdown::twoDigits(Countdown::split(m_remainingMs).minutes); }
QString CountdownTicker::secondsText() const { return Countdown::twoDigits(Countdown::split(m_remainingMs).seconds); }

QString CountdownTicker::targetText() const
{
    return DateText::weekdayDateTime(m_target);
}

int CountdownTicker::runningCount()
{
    return runningTickers();
}
