#pragma once
// Starting work nobody awaits. Every such task goes through startDetached,
// which catches whatever it throws: an exception never ends the process. It
// is logged ("<what> error: <message>") and handed to the detached-error
// handler (crash reporting installs itself there as an error event), since
// nothing else will see it.

#include <QString>
#include <exception>
#include <functional>
#include <qcoro/qcorotask.h>
#include <typeinfo>

#include "core/log.h"

// Receives each error a detached task let escape: the exception's type
// ("std::runtime_error") and "<what>: <message>". One handler at a time; an
// empty one removes it. Called on the thread the task ran on.
using DetachedErrorHandler = std::function<void(const QString& type, const QString& message)>;
void setDetachedErrorHandler(DetachedErrorHandler handler);

namespace detail {
// The readable name of an exception's dynamic type ("std::runtime_error").
QString exceptionTypeName(const std::exception& e);
// Logs the escaped error and hands it to the detached-error handler.
void reportDetachedError(const QString& what, const QString& type, const QString& message);

inline QCoro::Task<void> runDetached(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        reportDetachedError(what, exceptionTypeName(e), QString::fromUtf8(e.what()));
    } catch (...) {
        reportDetachedError(what, QStringLiteral("unknown"), QStringLiteral("unknown"));
    }
}
} // namespace detail

// `what` names the work in the log line ("PowerSyncService error: ...").
inline void startDetached(QCoro::Task<void>&& task, const QString& what)
{
    detail::runDetached(std::move(task), what);
}

template<typename T>
inline void startDetached(QCoro::Task<T>&& task, const QString& what)
{
    startDetached([](QCoro::Task<T> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)), what);
}
