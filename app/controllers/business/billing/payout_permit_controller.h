#pragma once
// The sales rep's payout permit PIN: a single-use code the rep asks the
// backend for and shows (or sends) to the business admin, who enters it to
// confirm a cash or transfer payout. A code stays on screen for 900 seconds
// with a countdown and then goes; the time left is read from the program's
// clock (core/clock) on every tick, so a late or skipped tick never makes a
// code outlive its time. A code the rep copied is taken off the clipboard
// when it expires (only when the clipboard still holds it) and, as every
// secret, after a minute at the latest.
//
// The code is a secret: it is kept in memory only, never logged nor stored.
// A request belongs to the session (user and business) and the controller it
// started in; an answer that arrives after a sign-out, a business switch or
// the controller's close is dropped without a word. A code on screen goes as
// soon as its session ends.

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

class PayoutPermitController : public Controller {
    Q_OBJECT
    // The code on screen; empty when none is shown.
    Q_PROPERTY(QString permitCode READ permitCode NOTIFY permitChanged)
    Q_PROPERTY(bool isGeneratingPermit READ isGeneratingPermit NOTIFY isGeneratingPermitChanged)
    Q_PROPERTY(int permitSecondsLeft READ permitSecondsLeft NOTIFY permitChanged)
    // "MM:SS" of permitSecondsLeft ("15:00", "01:05").
    Q_PROPERTY(QString expiresText READ expiresText NOTIFY permitChanged)
public:
    static constexpr int kLifetimeSecs = 900;

    explicit PayoutPermitController(QObject* parent = nullptr);
    ~PayoutPermitController() override;

    void onClose() override;

    QString permitCode() const { return m_code; }
    bool isGeneratingPermit() const { return m_generating; }
    int permitSecondsLeft() const { return m_secondsLeft; }
    QString expiresText() const { return countdownText(m_secondsLeft); }
    bool isCounting() const { return m_timer.isActive(); }
    // The one-second timer of the countdown (running while a code is shown).
    QTimer* countdownTimer() { return &m_timer; }

    // "Generate Payout Permit PIN": refuses a balance (minor units) of 0 or
    // below with a message, does nothing while a request runs or a code is
    // shown, else asks for a code.
    Q_INVOKABLE void requestPermit(double balanceCents);
    // Why a code cannot be asked for with this balance (minor units):
    // "No unpaid commission balance to claim" for 0 or below (or a balance
    // that is not a number), empty when it can. The button is disabled and
    // shows this reason below it.
    Q_INVOKABLE static QString permitRefusal(double balanceCents);
    // "Copy PIN": the code on screen to the clipboard.
    Q_INVOKABLE void copyPin();

    // Asks the backend for a code for the member's staff record (the
    // business home's `staffId`).
    QCoro::Task<void> generatePermitCode();

    // What each one-second tick does: recomputes the time left from the
    // clock; once the code's time is over (the tick after 00:00) the code
    // goes.
    void tick();

    static QString countdownText(int seconds);

signals:
    void permitChanged();
    void isGeneratingPermitChanged();

private:
    void startCountdown();
    void expire();

    QTimer m_timer;
    QString m_code;
    int m_secondsLeft = 0;
    QDateTime m_issuedAt;
    // The session the code on screen was issued in.
    SessionScope m_codeScope;
    // The code as put on the clipboard, so expiry clears only that.
    QString m_copied;
    BusyFlag m_generating{this, &PayoutPermitController::isGeneratingPermitChanged};
    TaskScope m_tasks;
};
