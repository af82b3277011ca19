#pragma once
// How the settings page's changes read and tell what came of them (the
// settings save, invitations, resends and location changes).
//
// A change that could not be sent is kept for the push under the user and
// business it was made in, even when the page closed or the session changed
// meanwhile: its outcome is read under a guard of its own, which holds for
// as long as the task runs; the task's own guard decides what may still be
// shown or read again.

#include <QString>
#include <qcoro/qcorotask.h>

#include "controllers/guarded_action.h"
#include "core/toast_helper.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/task_guard.h"

namespace SettingsActions {

// The outcome of `request` (a change), whatever becomes of the page or the
// session meanwhile: Dropped only when the request never left because its
// session had ended before.
template <typename Answer>
QCoro::Task<ActionOutcome> outcomeOf(QCoro::Task<Answer> request, std::function<bool(const Answer&)> isSuccess)
{
    TaskScope reading;
    TaskGuard guard = reading.start(SessionBound::Any);
    co_return co_await runAction<Answer>(guard, std::move(request), std::move(isSuccess));
}

// The change did not reach the backend: it may be kept and queued.
inline bool notSent(const ActionOutcome& sent)
{
    return sent.kind == ActionOutcome::NeverSent || sent.kind == ActionOutcome::Dropped;
}

inline QueueOwner ownerOf(const SessionScope& session)
{
    return QueueOwner{session.userId, session.businessId};
}

// The page's bar at the top for an outcome: green "Success", orange "Not
// confirmed" when the backend may have acted, else red "Error".
inline ActionNotice notice(ActionOutcome::Kind kind)
{
    return [kind](bool ok, const QString& message) {
        if (ok)
            ToastHelper::show(MessageKind::Success, QStringLiteral("Success"), message, kMessageAtTop);
        else if (kind == ActionOutcome::Unknown)
            ToastHelper::show(MessageKind::Warning, QStringLiteral("Not confirmed"), message, kMessageAtTop);
        else
            ToastHelper::show(MessageKind::Error, QStringLiteral("Error"), message, kMessageAtTop);
    };
}

} // namespace SettingsActions
