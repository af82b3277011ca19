/*
 * Settles a DialogAnswer once and awaits it: finish keeps the first outcome and emits finished;
 * awaitDialogAnswer turns the dialog's or owner's destruction into a dismissal, then waits for
 * that signal.
 */
#include "core/dialog_answer.h"

#include <QPointer>
#include <qcoro/qcorosignal.h>

void DialogAnswer::finish(bool given, const QVariant& value)
{
    if (m_done)
        return;
    m_done = true;
    m_given = given;
    m_value = value;
    emit finished();
}

QCoro::Task<std::optional<QVariant>> awaitDialogAnswer(DialogAnswer* request, QObject* dialog, QObject* owner)
{
    if (!dialog)
        request->dismiss();
    else
        QObject::connect(dialog, &QObject::destroyed, request, &DialogAnswer::dismiss);
    if (owner)
        QObject::connect(owner, &QObject::destroyed, request, &DialogAnswer::dismiss);
    // Already settled (null dialog or an early answer): finished has been emitted, so awaiting it
    // would never resume.
    if (!request->answered()) {
        auto finished = qCoro(request, &DialogAnswer::finished);
        co_await std::move(finished);
    }
    const std::optional<QVariant> result = request->result();
    request->deleteLater();   // it may still be emitting
    co_return result;
}
