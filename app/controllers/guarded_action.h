#pragma once
// The one reading of an action's answer, and the one way it is told.
//
// runAction awaits a request that changes something under the task's guard
// and reads what came of it as exactly one of:
//   - Accepted:  a readable answer that meets the endpoint's success rule;
//   - Refused:   a readable answer that says no (a 4xx, or a body that says
//                it failed): nothing was done;
//   - NeverSent: the request did not leave (connection refused, host not
//                found, TLS, a file that could not be read): nothing was done;
//   - Unknown:   everything else after sending (the connection closed, the
//                time-out, any 5xx, a body that cannot be read): the backend
//                may have acted. The caller re-reads what the action changes
//                and never sends it again for the same intent;
//   - Dropped:   the guard stopped holding (page closed, signed out,
//                switched, a later task of the kind), or the request's
//                session ended before it left: nothing is shown.
// It shows nothing; tell() shows an outcome with the action's texts. A
// parser's own message never reaches the screen: it is logged.
// It is made in a statement of its own and awaited in the next: GCC 12
// destroys a lambda made inside a co_await expression twice (here the
// success rule's std::function), which crashed or hung.
//
//     TaskGuard guard = m_tasks.start(m_removing);
//     if (!guard)
//         co_return;
//     auto acting = runAction(guard, StaffApi::remove(id));
//     const ActionOutcome done = co_await std::move(acting);
//     tell(done, {u"Staff removed"_s, u"Failed to remove staff"_s, u"Error"_s,
//                 u"Could not confirm the removal. Check the staff list."_s});
//     if (done.mayHaveActed())
//         refresh();
//
// writeLocally is the same for a change written to the local database
// first (the sync queue sends it later): written, or failed with nothing
// written; the caller re-reads on success.

#include <QString>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>

#include "api/api_answers.h"
#include "api/api_types.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "storage/task_guard.h"

struct ActionTexts {
    QString success;   // shown when accepted; empty: nothing is shown
    QString refused;   // the answer said no without a message of its own
    QString failed;    // the request never left
    // The answer was lost after the request may have reached the backend
    // ("Could not confirm the withdrawal. Check your withdrawals before
    // trying again."). Empty: a generic "could not confirm" text.
    QString unknown = {};
};

struct ActionOutcome {
    enum Kind { Accepted, Refused, NeverSent, Unknown, Dropped };
    Kind kind = Dropped;
    Json answer;   // the answer, when a readable one came

    bool accepted() const { return kind == Accepted; }
    // The backend did it, or may have: re-read what it changes.
    bool mayHaveActed() const { return kind == Accepted || kind == Unknown; }
    // Shown to nobody: the task no longer holds.
    bool dropped() const { return kind == Dropped; }
};

// How an outcome is told to the user: `ok` is false for every outcome but
// Accepted.
using ActionNotice = std::function<void(bool ok, const QString& message)>;

namespace detail {
inline const QString& genericUnknownText()
{
    static const QString text = QStringLiteral(
        "Could not confirm that this went through. Check before trying again.");
    return text;
}

inline Json answerJson(const Json& answer) { return answer; }
inline Json answerJson(const ApiResponse& answer)
{
    try {
        return parseJson(answer.body);
    } catch (const ApiError&) {
        return Json();
    }
}

// The kind of a failure that left no readable answer.
inline ActionOutcome::Kind failureKind(const std::exception& e)
{
    if (const auto* api = dynamic_cast<const ApiError*>(&e)) {
        if (api->ownerChanged())
            return ActionOutcome::Dropped;
        if (api->neverSent())
            return ActionOutcome::NeverSent;
    }
    // After sending (lost, 5xx, unreadable), or not a transport failure at
    // all: whatever went wrong may have happened after the backend acted.
    return ActionOutcome::Unknown;
}
} // namespace detail

// A raw answer's success rule: a 2xx status.
inline bool is2xx(const ApiResponse& answer) { return answer.statusCode >= 200 && answer.statusCode <= 299; }

// The text an outcome is told with; empty for Dropped, and for Accepted
// without a success text.
inline QString outcomeText(const ActionOutcome& outcome, const ActionTexts& texts,
                           const std::function<QString(const Json&, const QString&)>& messageOf
                           = ApiAnswers::messageOr)
{
    switch (outcome.kind) {
    case ActionOutcome::Accepted:
        return texts.success;
    case ActionOutcome::Refused:
        return messageOf(outcome.answer, texts.refused);
    case ActionOutcome::NeverSent:
        return texts.failed;
    case ActionOutcome::Unknown:
        return texts.unknown.isEmpty() ? detail::genericUnknownText() : texts.unknown;
    case ActionOutcome::Dropped:
        break;
    }
    return {};
}

// Shows `outcome` through `notice` (the bottom toast by default): nothing
// for Dropped, nor for Accepted without a success text.
inline void tell(const ActionOutcome& outcome, const ActionTexts& texts,
                 const ActionNotice& notice = ToastHelper::showOutcome,
                 const std::function<QString(const Json&, const QString&)>& messageOf = ApiAnswers::messageOr)
{
    const QString text = outcomeText(outcome, texts, messageOf);
    if (text.isEmpty())
        return;
    notice(outcome.kind == ActionOutcome::Accepted, text);
}

// Awaits `request` under `guard` and reads its outcome; shows nothing.
// `isSuccess` is the endpoint's success rule over its own answer.
template<typename Answer = Json>
QCoro::Task<ActionOutcome> runAction(TaskGuard& guard, QCoro::Task<Answer> request,
                                     std::function<bool(const Answer&)> isSuccess = ApiAnswers::isSuccess)
{
    ActionOutcome outcome;
    try {
        Answer answer = co_await std::move(request);
        if (!guard)
            co_return outcome;
        outcome.kind = isSuccess(answer) ? ActionOutcome::Accepted : ActionOutcome::Refused;
        outcome.answer = detail::answerJson(answer);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Action: no readable answer: ") + QString::fromUtf8(e.what()));
        if (!guard)
            co_return outcome;
        outcome.kind = detail::failureKind(e);
    }
    co_return outcome;
}

// A local write (a task that writes to the database and its sync queue in
// one transaction) under `guard`: true when written and the guard still
// holds. A failure is logged with `failure` and shown through `notice` as
// `failure` alone (the database's own text stays in the log).
inline QCoro::Task<bool> writeLocally(TaskGuard& guard, QCoro::Task<void> write, QString failure,
                                      ActionNotice notice = ToastHelper::showOutcome)
{
    try {
        co_await std::move(write);
    } catch (const std::exception& e) {
        debugLog(failure + QStringLiteral(": ") + QString::fromUtf8(e.what()));
        if (guard)
            notice(false, failure);
        co_return false;
    }
    co_return bool(guard);
}

// A local write whose value (the new row's id) the caller does not need,
// as the task writeLocally awaits.
template<typename T>
QCoro::Task<void> valueIgnored(QCoro::Task<T> write)
{
    co_await std::move(write);
}
