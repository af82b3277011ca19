/*
 * Keeps the single process-wide detached-error handler behind a mutex, and implements the naming
 * and reporting helpers that runDetached calls. Function-local statics build the mutex and the
 * handler on first use.
 */
#include "core/async.h"

#include <QMutex>
#include <cstdlib>
#include <memory>
#if defined(__GNUG__)
#include <cxxabi.h>
#endif

namespace {
QMutex& handlerMutex()
{
    static QMutex mutex;
    return mutex;
}
DetachedErrorHandler& handler()
{
    static DetachedErrorHandler h;
    return h;
}
} // namespace

void setDetachedErrorHandler(DetachedErrorHandler h)
{
    QMutexLocker lock(&handlerMutex());
    handler() = std::move(h);
}

namespace detail {

QString exceptionTypeName(const std::exception& e)
{
    const char* raw = typeid(e).name();
#if defined(__GNUG__)
    int status = 0;
    // __cxa_demangle allocates with malloc, hence the std::free deleter. When status is not 0, the
    // raw mangled name is returned below.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    if (status == 0 && demangled)
        return QString::fromUtf8(demangled.get());
#endif
    return QString::fromUtf8(raw);
}

void reportDetachedError(const QString& what, const QString& type, const QString& message)
{
    debugLog(what + QStringLiteral(" error: ") + message);
    // The handler is copied under the lock and called after the lock is released, so a handler
    // that calls setDetachedErrorHandler does not deadlock on the non-recursive mutex.
    DetachedErrorHandler h;
    {
        QMutexLocker lock(&handlerMutex());
        h = handler();
    }
    if (h)
        h(type, what + QStringLiteral(": ") + message);
}

} // namespace detail
