/*
 * Issues the rep's payout permit code and runs its countdown. requestPermit checks for duplicates
 * and the balance, then starts generatePermitCode detached. That coroutine finds the staff id and
 * runs the request under a guard that holds m_generating. On an accepted answer it stores the
 * code, its session scope, the issue time and the full lifetime, then starts the one-second timer.
 * tick recomputes the time left from m_issuedAt on each timeout and calls expire once the lifetime
 * has passed; a session change or clear and onClose also end a shown code.
 */
#include "controllers/business/billing/payout_permit_controller.h"

#include "api/staff_api.h"
#include "controllers/guarded_action.h"
#include "controllers/business/common/business_home_values.h"
#include "controllers/common/geo_picker_items.h"
#include "core/async.h"
#include "core/clipboard.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

PayoutPermitController::PayoutPermitController(QObject* parent) : Controller(parent)
{
    // The interval only sets how often the display refreshes, because tick derives the time left
    // from the clock rather than counting ticks.
    m_timer.setInterval(1000);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PayoutPermitController::tick);
    // A code belongs to the session it was issued in.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, [this] {
        // Other session changes that keep the issuing scope current leave the code on screen.
        if (!m_code.isEmpty() && !m_codeScope.current())
            expire();
    });
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, [this] {
        if (!m_code.isEmpty())
            expire();
    });
}

PayoutPermitController::~PayoutPermitController() = default;

void PayoutPermitController::onClose()
{
    // After this, requestPermit and generatePermitCode return at their first check.
    m_tasks.close();
    m_timer.stop();
}

QString PayoutPermitController::countdownText(int seconds)
{
    // Negative values show as "00:00". For 905: 905/60 = 15 and 905%60 = 5, giving "15:05".
    // Minutes are not capped, so 6000 gives "100:00".
    const int s = std::max(0, seconds);
    return u"%1:%2"_s.arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

void PayoutPermitController::requestPermit(double balanceCents)
{
    if (m_tasks.isClosed() || m_generating || !m_code.isEmpty())
        return;
    if (const QString refusal = permitRefusal(balanceCents); !refusal.isEmpty()) {
        ToastHelper::showError(refusal);
        return;
    }
    // The balance is checked only here; a direct call to generatePermitCode skips it.
    startDetached(generatePermitCode(), u"PayoutPermitController"_s);
}

QString PayoutPermitController::permitRefusal(double balanceCents)
{
    // `!(x > 0)` also refuses a balance that is not a number.
    if (!(balanceCents / 100.0 > 0))
        return u"No unpaid commission balance to claim"_s;
    return {};
}

QCoro::Task<void> PayoutPermitController::generatePermitCode()
{
    // This repeats the busy check because generatePermitCode is public and can be reached without
    // requestPermit.
    if (m_tasks.isClosed() || m_generating)
        co_return;
    const BusinessHomeValues* home = BusinessHomeValues::registered();
    const QString staffId = home ? home->staffId() : QString();
    if (staffId.isEmpty()) {
        ToastHelper::showError(u"Staff record not found"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_generating);
    if (!guard)
        co_return;
    // The code is read at the top level of the answer, never inside "data".
    const std::function<QString(const ResultMap&)> codeOf = [](const ResultMap& answer) {
        // A non-object answer takes the end() branch and yields an empty code.
        const auto code = answer.is_object() ? answer.find("code") : answer.end();
        return code != answer.end() ? GeoPickerItems::idText(*code) : QString();
    };
    auto request = StaffApi::generatePermitCode(staffId);
    auto acting = runAction<ResultMap>(guard, std::move(request), [codeOf](const ResultMap& answer) {
        // A "success" answer without a non-empty top-level code still counts as not accepted.
        return jsonText(answer, "status") == u"success"_s && !codeOf(answer).isEmpty();
    });
    const ActionOutcome outcome = co_await std::move(acting);
    // A dropped outcome returns before any toast or state change.
    if (outcome.dropped())
        co_return;
    guard.release();
    // A code that may have been issued cannot be read back: asking again
    // gives a new one, which the sales rep then sees.
    tell(outcome, {u"Payout Permit PIN generated successfully"_s, u"Failed to generate PIN"_s, u"Error generating PIN"_s,
                   u"Could not confirm the payout permit PIN. Request a new PIN to see one."_s});
    if (!outcome.accepted())
        co_return;
    m_code = codeOf(outcome.answer);
    // The session-changed handler in the constructor compares against this scope.
    m_codeScope = guard.session();
    m_issuedAt = Clock::nowUtc();
    m_secondsLeft = kLifetimeSecs;
    startCountdown();
    emit permitChanged();
}

void PayoutPermitController::startCountdown()
{
    m_timer.stop();
    m_timer.start();
}

void PayoutPermitController::tick()
{
    if (m_code.isEmpty()) {
        m_timer.stop();
        return;
    }
    // Example: at 900 s elapsed, left is 0 and "00:00" shows; at 901 s, left is -1 and the code
    // expires. If the clock goes back, the clamp keeps left at 900 at most.
    const qint64 elapsed = m_issuedAt.secsTo(Clock::nowUtc());
    const qint64 left = kLifetimeSecs - std::max<qint64>(0, elapsed);
    if (left < 0) {
        expire();
        return;
    }
    // Two timeouts within the same second emit nothing the second time.
    if (left != m_secondsLeft) {
        m_secondsLeft = int(left);
        emit permitChanged();
    }
}

void PayoutPermitController::expire()
{
    m_timer.stop();
    if (!m_copied.isEmpty())
        Clipboard::clearIfHolds(m_copied);
    m_copied.clear();
    // An expire on an already blank state, for example after a session clear, emits nothing.
    const bool had = !m_code.isEmpty() || m_secondsLeft != 0;
    m_code.clear();
    m_secondsLeft = 0;
    if (had)
        emit permitChanged();
}

void PayoutPermitController::copyPin()
{
    if (m_code.isEmpty())
        return;
    if (!Clipboard::setSecretText(m_code)) {
        ToastHelper::showError(u"Could not copy the PIN"_s);
        return;
    }
    // Keeping the exact copied text lets expire clear the clipboard only while it still holds this
    // code.
    m_copied = m_code;
    ToastHelper::showSuccess(u"PIN copied to clipboard"_s);
}
