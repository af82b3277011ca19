/*
 * Answers location calls on the "geolocator" channel from Qt Positioning sources made by an
 * injected factory. Each query that needs the system builds a fresh source. The availability and
 * permission answers only ask whether the factory yields one. getCurrentPosition hands its new
 * source to a PositionRequest, which owns it, answers the call once with a fix, an error or a
 * timeout, and then deletes itself. A fix that succeeds is also stored in m_lastFix through a
 * guarded callback, and getLastKnownPosition falls back on it when the system source has no cached
 * position.
 */
#include "geolocator/geolocator_plugin.h"

#include <QGeoPositionInfoSource>
#include <QTimer>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"geolocator"_s;

// One position request: ends once, with a fix, a failure or the time limit.
class PositionRequest : public QObject {
public:
    // Reparents the source so that it is destroyed with the request. The request frees itself
    // through deleteLater in finish, so it has to be created with new.
    PositionRequest(QGeoPositionInfoSource* source, int limitMs, std::unique_ptr<engine::MethodResult> result,
                    std::function<void(const QVariantMap&)> onFix)
        : m_result(std::move(result)), m_onFix(std::move(onFix))
    {
        source->setParent(this);
        // An update without a valid coordinate is ignored rather than answered, so the request
        // keeps waiting for a later update, a source error or its own timer.
        connect(source, &QGeoPositionInfoSource::positionUpdated, this, [this](const QGeoPositionInfo& info) {
            if (!info.isValid() || !info.coordinate().isValid())
                return;
            const QVariantMap fix = GeolocatorPlugin::fixOf(info);
            // m_onFix runs before the reply, so the stored last fix is already up to date when the
            // caller hears success.
            finish([&] {
                if (m_onFix)
                    m_onFix(fix);
                m_result->success(fix);
            });
        });
        // UpdateTimeoutError gets the same "timeout" code as the request's own timer, so the
        // caller sees one code whichever fires first; any other error is "unavailable", with the
        // enum's integer value in the message.
        connect(source, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error error) {
            if (error == QGeoPositionInfoSource::UpdateTimeoutError)
                finish([&] { m_result->error(u"timeout"_s, u"No position within the time limit"_s); });
            else
                finish([&] { m_result->error(u"unavailable"_s, u"The position source failed (%1)"_s.arg(int(error))); });
        });
        // Our own limit as well: a source without its service (GeoClue
        // without a system bus) may stay silent instead of timing out.
        m_timer.setSingleShot(true);
        m_timer.setInterval(limitMs);
        connect(&m_timer, &QTimer::timeout, this,
                [this] { finish([&] { m_result->error(u"timeout"_s, u"No position within the time limit"_s); }); });
        m_timer.start();
        // Issued after the timer has started, so an answer emitted from inside requestUpdate still
        // finds the timer running and stops it.
        source->requestUpdate(limitMs);
    }

private:
    // The first of fix, source error and timer to arrive sets m_done and answers; later signals
    // return at once. deleteLater is used instead of delete because finish runs inside a signal of
    // the source or timer that this object owns.
    template<typename F>
    void finish(F answer)
    {
        if (m_done)
            return;
        m_done = true;
        m_timer.stop();
        answer();
        deleteLater();
    }

    // Answered only inside finish, and m_done lets finish answer once.
    std::unique_ptr<engine::MethodResult> m_result;
    // Optional; a null callback is skipped.
    std::function<void(const QVariantMap&)> m_onFix;
    QTimer m_timer;
    bool m_done = false;
};

} // namespace

// The production factory: the platform's default source, or null when no positioning plugin is
// available.
QGeoPositionInfoSource* GeolocatorPlugin::systemSource(QObject* parent)
{
    return QGeoPositionInfoSource::createDefaultSource(parent);
}

// The handler captures a QPointer instead of this, so a call that arrives after the plugin is
// destroyed gets an "unavailable" error instead of reaching a deleted object.
GeolocatorPlugin::GeolocatorPlugin(engine::BinaryMessenger* messenger, SourceFactory factory)
    : m_messenger(messenger), m_factory(std::move(factory))
{
    QPointer<GeolocatorPlugin> self(this);
    m_messenger->setHandler(kChannel, [self](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (!self)
            return result->error(u"unavailable"_s, u"The geolocator plugin is gone"_s);
        const QString& m = call.method;
        if (m == QLatin1String("isLocationServiceEnabled"))
            return result->success(self->hasSource());
        // Both permission calls only report availability: "whileInUse" when a source can be made,
        // otherwise "denied"; nothing is ever asked of the user.
        if (m == QLatin1String("checkPermission") || m == QLatin1String("requestPermission"))
            return result->success(self->hasSource() ? u"whileInUse"_s : u"denied"_s);
        if (m == QLatin1String("openLocationSettings"))
            return result->success(false);
        if (m == QLatin1String("getCurrentPosition"))
            return self->currentPosition(call.arguments.toMap(), std::move(result));
        if (m == QLatin1String("getLastKnownPosition"))
            return result->success(self->lastKnownPosition());
        result->notImplemented();
    });
}

// Clears the channel's handler so that the messenger stops calling into this plugin.
GeolocatorPlugin::~GeolocatorPlugin()
{
    if (m_messenger)
        m_messenger->setHandler(kChannel, {});
}

// Builds a throwaway source only to learn whether the factory can make one; the unique_ptr deletes
// it at once, and a null factory counts as no source.
bool GeolocatorPlugin::hasSource()
{
    std::unique_ptr<QGeoPositionInfoSource> probe(m_factory ? m_factory(nullptr) : nullptr);
    return probe != nullptr;
}

// Example: timeLimitMs absent, non-numeric, 0 or -5 all become kDefaultTimeLimitMs, and a value
// above kMaxTimeLimitMs is cut down to kMaxTimeLimitMs.
void GeolocatorPlugin::currentPosition(const QVariantMap& args, std::unique_ptr<engine::MethodResult> result)
{
    bool ok = false;
    int limit = args.value(u"timeLimitMs"_s).toInt(&ok);
    if (!ok || limit <= 0)
        limit = kDefaultTimeLimitMs;
    limit = std::min(limit, kMaxTimeLimitMs);
    // Created without a parent; PositionRequest takes ownership of it.
    QGeoPositionInfoSource* source = m_factory ? m_factory(nullptr) : nullptr;
    if (!source)
        return result->error(u"unavailable"_s, u"No position source on this system"_s);
    // "high" wants satellites; "medium" and "low" take whatever answers.
    source->setPreferredPositioningMethods(args.value(u"accuracy"_s).toString() == QLatin1String("high")
                                               ? QGeoPositionInfoSource::SatellitePositioningMethods
                                               : QGeoPositionInfoSource::AllPositioningMethods);
    source->setUpdateInterval(0);
    QPointer<GeolocatorPlugin> self(this);
    // The request is not stored anywhere and lives until finish; because it can outlive the
    // plugin, the callback checks the QPointer before writing m_lastFix.
    new PositionRequest(source, limit, std::move(result), [self](const QVariantMap& fix) {
        if (self)
            self->m_lastFix = fix;
    });   // deletes itself when answered
}

// Accuracy is 0.0 when the source reports no horizontal accuracy, and the timestamp is in
// milliseconds since the Unix epoch.
QVariantMap GeolocatorPlugin::fixOf(const QGeoPositionInfo& info)
{
    QVariantMap fix;
    fix.insert(u"latitude"_s, info.coordinate().latitude());
    fix.insert(u"longitude"_s, info.coordinate().longitude());
    fix.insert(u"accuracy"_s, info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                                  ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                                  : 0.0);
    fix.insert(u"timestamp"_s, info.timestamp().toMSecsSinceEpoch());
    return fix;
}

// Prefers the system source's cached position, then the last fix this plugin obtained, and answers
// a null QVariant when neither exists.
QVariant GeolocatorPlugin::lastKnownPosition()
{
    std::unique_ptr<QGeoPositionInfoSource> source(m_factory ? m_factory(nullptr) : nullptr);
    if (source) {
        const QGeoPositionInfo info = source->lastKnownPosition();
        if (info.isValid() && info.coordinate().isValid())
            return fixOf(info);
    }
    if (!m_lastFix.isEmpty())
        return m_lastFix;
    return QVariant();
}

void GeolocatorPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    // Registers the plugin with systemSource as its factory and hands the shared instance to the
    // registrar.
    auto plugin = std::make_shared<GeolocatorPlugin>(registrar->messenger(), &GeolocatorPlugin::systemSource);
    registrar->addPlugin(std::move(plugin));
}
