/*
 * Each method forwards to the "window_manager" channel through the call helper. The helper asks
 * PlatformChannels for the channel on every call, so it uses whatever messenger is current at that
 * moment. Sizes travel as {width, height}, flags and the title as a one-key map. The queries
 * convert the reply with toBool or toInt, so a null or malformed reply reads as false or 0.
 * Channel errors are not caught here and reach the caller.
 */
#include "services/platform/window_manager.h"

#include "services/platform/platform_channels.h"

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"window_manager"_s;

QCoro::Task<QVariant> call(const QString& method, const QVariant& args = {})
{
    co_return co_await PlatformChannels::channel(kChannel).invokeMethod(method, args);
}

QVariantMap sizeArgs(QSize s)
{
    return {{u"width"_s, s.width()}, {u"height"_s, s.height()}};
}

QVariantMap valueArgs(const QString& key, const QVariant& value)
{
    return {{key, value}};
}
} // namespace

QCoro::Task<void> WindowManager::ensureInitialized() { co_await call(u"ensureInitialized"_s); }

QCoro::Task<void> WindowManager::waitUntilReadyToShow(const WindowOptions& o)
{
    QVariantMap args;
    // Size and minimum size are optional: when unset, their keys are absent from the map.
    if (o.size) {
        args.insert(u"width"_s, o.size->width());
        args.insert(u"height"_s, o.size->height());
    }
    if (o.minimumSize) {
        args.insert(u"minWidth"_s, o.minimumSize->width());
        args.insert(u"minHeight"_s, o.minimumSize->height());
    }
    // center, skipTaskbar and titleBarStyle are sent in every call; untouched, they carry the
    // struct's defaults false, false and "normal".
    args.insert(u"center"_s, o.center);
    // rgba() is an unsigned 32-bit ARGB value; widening it to qint64 keeps a colour with alpha of
    // 0x80 or more positive, where a signed 32-bit int would turn it negative.
    if (o.backgroundColor)
        args.insert(u"backgroundColor"_s, qint64(o.backgroundColor->rgba()));
    args.insert(u"skipTaskbar"_s, o.skipTaskbar);
    args.insert(u"titleBarStyle"_s, o.titleBarStyle);
    // An empty title is left out rather than sent as blank.
    if (!o.title.isEmpty())
        args.insert(u"title"_s, o.title);
    co_await call(u"waitUntilReadyToShow"_s, args);
}

QCoro::Task<void> WindowManager::setSize(QSize s) { co_await call(u"setSize"_s, sizeArgs(s)); }
QCoro::Task<void> WindowManager::setMinimumSize(QSize s) { co_await call(u"setMinimumSize"_s, sizeArgs(s)); }
QCoro::Task<void> WindowManager::setMaximumSize(QSize s) { co_await call(u"setMaximumSize"_s, sizeArgs(s)); }
QCoro::Task<void> WindowManager::center() { co_await call(u"center"_s); }

QCoro::Task<void> WindowManager::setResizable(bool v)
{
    co_await call(u"setResizable"_s, valueArgs(u"value"_s, v));
}

QCoro::Task<void> WindowManager::setMaximizable(bool v)
{
    co_await call(u"setMaximizable"_s, valueArgs(u"value"_s, v));
}

QCoro::Task<bool> WindowManager::isResizable() { co_return (co_await call(u"isResizable"_s)).toBool(); }
QCoro::Task<bool> WindowManager::isMaximizable() { co_return (co_await call(u"isMaximizable"_s)).toBool(); }
QCoro::Task<bool> WindowManager::isVisible() { co_return (co_await call(u"isVisible"_s)).toBool(); }

QCoro::Task<QSize> WindowManager::getSize()
{
    const QVariantMap m = (co_await call(u"getSize"_s)).toMap();
    // A missing key reads as 0, so an empty reply gives QSize(0, 0).
    co_return QSize(m.value(u"width"_s).toInt(), m.value(u"height"_s).toInt());
}

QCoro::Task<void> WindowManager::setTitle(const QString& t)
{
    co_await call(u"setTitle"_s, valueArgs(u"title"_s, t));
}

QCoro::Task<void> WindowManager::show() { co_await call(u"show"_s); }
QCoro::Task<void> WindowManager::focus() { co_await call(u"focus"_s); }
