#pragma once
// The device's position, through the system's positioning service (Qt
// Positioning: the Windows location service, geoclue on Linux). A desktop
// grants no per-app permission here: the permission is "whileInUse" when
// the system offers a positioning source, "denied" when it offers none.
//
// QML: `Geolocation` (import Vendrova 1.0): requestPosition(timeoutMs)
// returns a request number; positionReady(request, found, latitude,
// longitude) answers it.

#include <QGeoCoordinate>
#include <QObject>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Geolocation : public QObject {
    Q_OBJECT
public:
    static Geolocation* instance();

    // "whileInUse" or "denied".
    static QString checkPermission();
    // The desktop cannot be asked: the same answer as checkPermission.
    static QString requestPermission();
    static std::optional<QGeoCoordinate> lastKnownPosition();
    // The current position, or nothing on a time-out or failure.
    static QCoro::Task<std::optional<QGeoCoordinate>> currentPosition(std::chrono::milliseconds timeout);

    Q_INVOKABLE int requestPosition(int timeoutMs);

    // Tests: answers in place of the system (nothing: no position).
    struct Override {
        QString permission;
        std::optional<QGeoCoordinate> lastKnown;
        std::function<QCoro::Task<std::optional<QGeoCoordinate>>(std::chrono::milliseconds)> current;
    };
    static void setOverrideForTests(std::optional<Override> value);

signals:
    void positionReady(int request, bool found, double latitude, double longitude);

private:
    int m_nextRequest = 0;
};
