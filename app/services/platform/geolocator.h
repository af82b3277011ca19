#pragma once
// The device's position, through the geolocator plugin (channel
// "geolocator"). Errors of the plugin reach the caller as
// engine::MethodError (code "timeout" or "unavailable").

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

#include "storage/task_guard.h"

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
    // The plugin gives up after `limit`.
    static QCoro::Task<GeoFix> getCurrentPosition(std::chrono::milliseconds limit,
                                                  const QString& accuracy = QStringLiteral("medium"));
    // The last known position, or nothing when the platform has none.
    static QCoro::Task<std::optional<GeoFix>> getLastKnownPosition();

    static Permission permissionOf(const QString& name);
    static bool granted(Permission p) { return p == Permission::WhileInUse || p == Permission::Always; }
};

// For QML (`Geolocator`, import Vendrova 1.0): requestPosition(timeoutMs)
// asks for the current position with medium accuracy when the permission
// is granted and returns a request number; positionReady(request, found,
// latitude, longitude) answers it, always after requestPosition returned.
class GeolocatorRequests : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Geolocator)
    QML_SINGLETON
public:
    static GeolocatorRequests* create(QQmlEngine*, QJSEngine*) { return qmlSingleton(instance()); }
    static GeolocatorRequests* instance();
    Q_INVOKABLE int requestPosition(int timeoutMs);

signals:
    void positionReady(int request, bool found, double latitude, double longitude);

private:
    // Only instance() makes one: Qt 6.4 builds a QML singleton that can be
    // default-constructed itself, one per engine, instead of asking create()
    // (an inherited constructor would stay public).
    GeolocatorRequests() = default;
    int m_nextRequest = 0;
    // The position is the same whoever is signed in.
    TaskScope m_tasks;
};
