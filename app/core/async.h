#pragma once
// Starting work nobody awaits. Every such task goes through startDetached,
// which catches and logs whatever it throws: an exception never ends the
// process.

#include <QString>
#include <exception>
#include <qcoro/qcorotask.h>

#include "core/log.h"

namespace detail {
inline QCoro::Task<void> runDetached(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(what + QStringLiteral(" error: ") + QString::fromUtf8(e.what()));
    } catch (...) {
        debugLog(what + QStringLiteral(" error: unknown"));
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
