#pragma once
// The shape of most of a page's actions: send a request, and once its answer
// is in and the task's guard still holds, say what came of it — the success
// text, the answer's own message when it says no, the generic text when no
// answer came, and for a request that changes something, "could not
// confirm" when the answer was lost after sending (the backend may have
// acted: the caller re-reads what it changes, never sends it again for the
// same intent). The caller refreshes on success.
//
//     TaskGuard guard = m_tasks.start(m_removing);
//     if (!guard)
//         co_return;
//     const auto done = co_await runAction(guard, StaffApi::remove(id),
//                                          {u"Staff removed"_s, u"Failed to remove staff"_s, u"Error"_s});
//     if (done.succeeded())
//         refresh();

#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_answers.h"
#include "api/api_types.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "storage/task_guard.h"

struct ActionTexts {
    QString success;   // shown when the answer succeeded; empty: nothing is shown
    QString refused;   // the answer said no without a message of its own
    QString failed;    // no answer came, or it could not be read
    // No answer came after the request may have reached the backend, for a
    // request that changes something ("Could not confirm the withdrawal.
    // Check your withdrawals before trying again."). Empty: `failed` is
    // shown, and the outcome is still reported as unknown.
    QString unknown = {};
};

struct ActionOutcome {
    enum Kind {
        Succeeded,   // the answer said yes
        Refused,     // the answer said no
        Failed,      // no answer, and the request never reached the backend
        Unknown,     // no usable answer after the request may have reached it
        Dropped,     // the guard stopped holding: nothing was shown
    };
    Kind kind = Dropped;
    Json answer;   // the answer, when one came

    bool succeeded() const { return kind == Succeeded; }
};

// How an action's result is told to the user: `ok` is false for a refusal,
// a failure and an unknown outcome.
using ActionNotice = std::function<void(bool ok, const QString& message)>;

namespace detail {
inline void toastNotice(bool ok, const QString& message)
{
    if (ok)
        ToastHelper::showSuccess(message);
    else
        ToastHelper::showError(message);
}
} // namespace detail

// Awaits `request` under `guard` and tells its result through `notice`
// (the bottom toast by default). `isSuccess` and `messageOf` read an answer
// of the endpoint's own shape.
template<typename Answer = Json>
QCoro::Task<ActionOutcome> runAction(TaskGuard& guard, QCoro::Task<Answer> request, ActionTexts texts,
                                     ActionNotice notice = detail::toastNotice,
                                     std::function<bool(const Answer&)> isSuccess = ApiAnswers::isSuccess,
                                     std::function<QString(const Answer&, const QString&)> messageOf
                                     = ApiAnswers::messageOr)
{
    ActionOutcome outcome;
    try {
        Answer answer = co_await std::move(request);
        if (!guard)
            co_return outcome;
        if (isSuccess(answer)) {
            outcome.kind = ActionOutcome::Succeeded;
            if (!texts.success.isEmpty())
                notice(true, texts.success);
        } else {
            outcome.kind = ActionOutcome::Refused;
            notice(false, messageOf(answer, texts.refused));
        }
        outcome.answer = std::move(answer);
    } catch (const ApiError& e) {
        if (!guard)
            co_return outcome;
        debugLog(QStringLiteral("Action failed: ") + e.message());
        outcome.kind = e.outcomeUnknown() ? ActionOutcome::Unknown : ActionOutcome::Failed;
        notice(false, outcome.kind == ActionOutcome::Unknown && !texts.unknown.isEmpty() ? texts.unknown
                                                                                        : texts.failed);
    } catch (const std::exception& e) {
        if (!guard)
            co_return outcome;
        debugLog(QStringLiteral("Action failed: ") + QString::fromUtf8(e.what()));
        // Not a transport failure: whatever went wrong may have happened
        // after the backend acted.
        outcome.kind = ActionOutcome::Unknown;
        notice(false, texts.unknown.isEmpty() ? texts.failed : texts.unknown);
    }
    co_return outcome;
}
