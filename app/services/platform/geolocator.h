#pragma once
// The device's position, through the geolocator plugin (channel
// "geolocator"). Errors of the plugin reach the caller as
// engine::MethodError (code "timeout" or "unavailable").

#include <QString>
#include <chrono>
#include <qcoro/qcorotask.h>

struct GeoFix {
    double latitude = 0;
    double longitude = 0;
};

class Geolocator {
public:
    Geolocator() = delete;

    enum class Permission { Denied, DeniedForever, WhileInUse, Always, Unknown };

    static QCoro::Task<bool> isLocationServiceEnabled();
    static QCoro::Task<Permission> checkPermission();
    static QCoro::Task<Permission> requestPermission();
    static QCoro::Task<bool> openLocationSettings();
    // Medium accuracy; the plugin gives up after `limit`.
    static QCoro::Task<GeoFix> getCurrentPosition(std::chrono::milliseconds limit);

    static Permission permissionOf(const QString& name);
};
