#include "services/platform/geolocator.h"

#include "services/platform/platform_channels.h"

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
    return Permission::Unknown;
}

QCoro::Task<bool> Geolocator::isLocationServiceEnabled()
{
    const QVariant r = co_await channel().invokeMethod(u"isLocationServiceEnabled"_s);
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

QCoro::Task<GeoFix> Geolocator::getCurrentPosition(std::chrono::milliseconds limit)
{
    QVariantMap args;
    args.insert(u"accuracy"_s, u"medium"_s);
    args.insert(u"timeLimitMs"_s, qint64(limit.count()));
    const QVariant r = co_await channel().invokeMethod(u"getCurrentPosition"_s, args);
    const QVariantMap fix = r.toMap();
    bool okLat = false, okLng = false;
    GeoFix out{fix.value(u"latitude"_s).toDouble(&okLat), fix.value(u"longitude"_s).toDouble(&okLng)};
    if (!okLat || !okLng)
        throw engine::MethodError(u"unavailable"_s, u"The position answer has no coordinates"_s);
    co_return out;
}
