#pragma once
// The arithmetic of the countdown widgets (DeliveryCountdownCard,
// DisputeCountdownWidget) and the ticker they place inside themselves. The
// ticker recomputes the time left from the program's clock (core/clock) at
// once when it is shown or given a new target, then once a second, so it
// does not drift; it keeps ticking after zero and stops when its widget goes
// (it is the widget's child, and its timer is its own).

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>

namespace Countdown {

// The band of the delivery card by the time left.
enum class Band { Expired = 0, ExpiringSoon = 1, Under48Hours = 2, Active = 3 };

// Milliseconds from `now` to `target`, both taken as instants; 0 when the
// target has passed (or is invalid).
qint64 remainingMs(const QDateTime& target, const QDateTime& now);
// Zero: Expired; under 12 h: ExpiringSoon; 48 h or more: Active; else
// Under48Hours.
Band band(qint64 remainingMs);
// "Expired", "Expiring Soon", "Under 48 Hours", "Active".
QString badge(Band band);

struct Units {
    qint64 days = 0;
    qint64 hours = 0;   // within the day
    qint64 minutes = 0; // within the hour
    qint64 seconds = 0; // within the minute
};
Units split(qint64 remainingMs);
// At least two digits with a leading "0".
QString twoDigits(qint64 value);
// The compact text: "Expired" at zero, else "1d 0h 5m 3s", "3h 2m 1s", "0m 45s".
QString compactText(qint64 remainingMs);

} // namespace Countdown

// QML: "CountdownTicker".
class CountdownTicker : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QDateTime target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(double remainingMs READ remainingMsValue NOTIFY remainingChanged)
    Q_PROPERTY(bool expired READ expired NOTIFY remainingChanged)
    Q_PROPERTY(int band READ bandValue NOTIFY remainingChanged)
    Q_PROPERTY(QString badge READ badgeText NOTIFY remainingChanged)
    Q_PROPERTY(QString days READ daysText NOTIFY remainingChanged)
    Q_PROPERTY(QString hours READ hoursText NOTIFY remainingChanged)
    Q_PROPERTY(QString minutes READ minutesText NOTIFY remainingChanged)
    Q_PROPERTY(QString seconds READ secondsText NOTIFY remainingChanged)
    Q_PROPERTY(QString compactText READ compactTextValue NOTIFY remainingChanged)
    Q_PROPERTY(QString targetText READ targetText NOTIFY targetChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
public:
    explicit CountdownTicker(QObject* parent = nullptr);
    ~CountdownTicker() override;

    void classBegin() override {}
    void componentComplete() override;

    QDateTime target() const { return m_target; }
    void setTarget(const QDateTime& target);
    double remainingMsValue() const { return double(m_remainingMs); }
    bool expired() const { return m_remainingMs == 0; }
    int bandValue() const { return int(Countdown::band(m_remainingMs)); }
    QString badgeText() const { return Countdown::badge(Countdown::band(m_remainingMs)); }
    QString daysText() const;
    QString hoursText() const;
    QString minutesText() const;
    QString secondsText() const;
    QString compactTextValue() const { return Countdown::compactText(m_remainingMs); }
    // The target in local time, "EEE, MMM d, yyyy • h:mm a".
    QString targetText() const;
    bool running() const { return m_timer.isActive(); }

    // Recomputes now (what each tick does).
    Q_INVOKABLE void tick();

    // Tickers whose timer runs, in the whole process (tests).
    static int runningCount();

signals:
    void targetChanged();
    void remainingChanged();
    void runningChanged();

private:
    QTimer m_timer;
    QDateTime m_target;
    qint64 m_remainingMs = 0;
    bool m_counted = false;
};
