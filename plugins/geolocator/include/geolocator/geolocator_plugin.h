#pragma once
// The device's position for the application, over Qt Positioning (GeoClue
// on Linux when it runs). Channel "geolocator":
//   isLocationServiceEnabled -> bool (a position source exists)
//   checkPermission, requestPermission -> "whileInUse" when a source exists,
//       else "denied" (the desktop has no per-app permission to ask for;
//       GeoClue's agent decides when the position is asked for)
//   openLocationSettings -> false (nothing to open on the desktop)
//   getCurrentPosition {accuracy: "low"|"medium"|"high", timeLimitMs}
//       -> {latitude, longitude, accuracy, timestamp (ms since the epoch)};
//       error "timeout" when no fix came within the limit (also when the
//       source stays silent without reporting an error), "unavailable" when
//       there is no source or it failed.
//   getLastKnownPosition -> the same map, or null: the system source's last
//       known position, else the last fix this plugin answered.

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <functional>

#include "engine/embedding.h"
#include "engine/method_channel.h"

class QGeoPositionInfo;
class QGeoPositionInfoSource;

#if defined(_WIN32)
#  if defined(GEOLOCATOR_PLUGIN_BUILDING)
#    define GEOLOCATOR_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define GEOLOCATOR_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define GEOLOCATOR_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" GEOLOCATOR_PLUGIN_EXPORT void GeolocatorPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

class GEOLOCATOR_PLUGIN_EXPORT GeolocatorPlugin : public QObject {
    Q_OBJECT
public:
    // Makes a position source, parented to the given object, or nullptr when
    // the system has none. The plugin makes one per request; tests hand it
    // NMEA sources.
    using SourceFactory = std::function<QGeoPositionInfoSource*(QObject* parent)>;

    GeolocatorPlugin(engine::BinaryMessenger* messenger, SourceFactory factory);
    ~GeolocatorPlugin() override;

    // The system's default source (GeoClue on Linux when present).
    static QGeoPositionInfoSource* systemSource(QObject* parent);
    // The longest time limit a caller may ask for, and the one used when it
    // asks for none.
    static constexpr int kDefaultTimeLimitMs = 8000;
    static constexpr int kMaxTimeLimitMs = 60000;

    // A fix as the channel answers it.
    static QVariantMap fixOf(const QGeoPositionInfo& info);

private:
    void currentPosition(const QVariantMap& args, std::unique_ptr<engine::MethodResult> result);
    QVariant lastKnownPosition();
    bool hasSource();

    QPointer<engine::BinaryMessenger> m_messenger;
    SourceFactory m_factory;
    // The last fix answered by getCurrentPosition.
    QVariantMap m_lastFix;
};
