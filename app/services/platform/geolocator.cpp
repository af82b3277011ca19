/*
 * Async wrappers over the "geolocator" channel, each invoking one method and converting its reply.
 * GeolocatorRequests puts the request-number interface for QML on top: a detached coroutine checks
 * the permission, fetches the position, and answers through a queued signal, with its run tied to
 * m_tasks through a TaskGuard.
 */
#include "services/platform/geolocator.h"

#include "core/async.h"
#include "core/log.h"
#include "services/platform/platform_channels.h"
#include "helpers/outside_values.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
engine::MethodChannel channel()
{
    return PlatformChannels::channel(u"geolocator"_s);
}
} // namespace

Geolocator::Permission Geolocator::permissionOf(const QString& name)
{
    if (name == QLatin1String("whileInUse"))
        return Permission::WhileInUse;
    if (name == QLatin1String("always"))
        return Permission::Always;
    if (name == QLatin1String("denied"))
        return Permission::Denied;
    if (name == QLatin1String("deniedForever"))
        return Permission::DeniedForever;
    // Any other text, an empty reply included, is Unknown.
    return Permission::Unknown;
}

QCoro::Task<bool> Geolocator::isLocationServiceEnabled()
{
    const QVariant r = co_await channel().invokeMethod(u"isLocationServiceEnabled"_s);
    // A missing reply reads as false.
    co_return r.toBool();
}

QCoro::Task<Geolocator::Permission> Geolocator::checkPermission()
{
    const QVariant r = co_await channel().invokeMethod(u"checkPermission"_s);
    co_return permissionOf(r.toString());
}

QCoro::Task<Geolocator::Permission> Geolocator::requestPermission()
{
    const QVariant r = co_await channel().invokeMethod(u"requestPermission"_s);
    co_return permissionOf(r.toString());
}

QCoro::Task<bool> Geolocator::openLocationSettings()
{
    const QVariant r = co_await channel().invokeMethod(u"openLocationSettings"_s);
    co_return r.toBool();
}

QCoro::Task<GeoFix> Geolocator::getCurrentPosition(std::chrono::milliseconds limit, const QString& accuracy)
{
    QVariantMap args;
    args.insert(u"accuracy"_s, accuracy);
    // The count goes in as qint64, so 10 s is sent as 10000.
    args.insert(u"timeLimitMs"_s, qint64(limit.count()));
    const QVariant r = co_await channel().invokeMethod(u"getCurrentPosition"_s, args);
    const QVariantMap fix = r.toMap();
    const auto latitude = Outside::number(fix.value(u"latitude"_s));
    const auto longitude = Outside::number(fix.value(u"longitude"_s));
    // Unlike getLastKnownPosition, a fix without both coordinates is an error here, not an empty
    // answer.
    if (!latitude || !longitude)
        throw engine::MethodError(u"unavailable"_s, u"The position answer has no coordinates"_s);
    co_return GeoFix{*latitude, *longitude};
}

QCoro::Task<std::optional<GeoFix>> Geolocator::getLastKnownPosition()
{
    const QVariant r = co_await channel().invokeMethod(u"getLastKnownPosition"_s);
    const QVariantMap fix = r.toMap();
    const auto latitude = Outside::number(fix.value(u"latitude"_s));
    const auto longitude = Outside::number(fix.value(u"longitude"_s));
    if (!latitude || !longitude)
        co_return std::nullopt;
    co_return GeoFix{*latitude, *longitude};
}

GeolocatorRequests* GeolocatorRequests::instance()
{
    static auto* requests = new GeolocatorRequests();
    return requests;
}

int GeolocatorRequests::requestPosition(int timeoutMs)
{
    const int request = ++m_nextRequest;
    // Errors are caught and logged, so a failing plugin still gets an answer with found false
    // rather than no answer.
    auto run = [](GeolocatorRequests* self, TaskGuard guard, int request, int timeoutMs) -> QCoro::Task<void> {
        std::optional<GeoFix> position;
        try {
            auto check = Geolocator::checkPermission();
            const Geolocator::Permission permission = co_await std::move(check);
            if (Geolocator::granted(permission)) {
                auto current = Geolocator::getCurrentPosition(std::chrono::milliseconds(timeoutMs));
                position = co_await std::move(current);
            }
        } catch (const std::exception& e) {
            debugLog(u"Geolocator error: "_s + QString::fromUtf8(e.what()));
        }
        // Stops without answering when the guard tests false.
        if (!guard)
            co_return;
        const bool found = position.has_value();
        // 0.0 stands in when there is no position.
        const double lat = found ? position->latitude : 0.0;
        const double lng = found ? position->longitude : 0.0;
        // Queued: the answer never comes before requestPosition returned
        // (and never once the object has gone: it is the call's context).
        QMetaObject::invokeMethod(
            self, [self, request, found, lat, lng] { emit self->positionReady(request, found, lat, lng); },
            Qt::QueuedConnection);
    };
    // The guard is taken from m_tasks before the coroutine starts, with SessionBound::Any.
    startDetached(run(this, m_tasks.start(SessionBound::Any), request, timeoutMs), u"Geolocator"_s);
    return request;
}
