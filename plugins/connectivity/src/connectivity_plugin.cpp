/*
 * Turns the monitor's reachability and transport medium into the channel's status list, answers
 * "check" calls and pushes visible changes on the status channel. The constructor installs the
 * handler and then starts the monitor at once, or defers that to the first frame swap, a timer or
 * the first check. A flag in start makes whichever comes first win, and the others do nothing. The
 * state recorded at start is what later changes are compared against.
 */
#include "connectivity/connectivity_plugin.h"

#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"connectivity"_s;
const QString kStatusChannel = u"connectivity/status"_s;
} // namespace

SystemConnectivityMonitor::SystemConnectivityMonitor(QObject* parent) : ConnectivityMonitor(parent) {}

void SystemConnectivityMonitor::start()
{
    if (m_started)
        return;
    m_started = true;
    // NetworkManager first: it knows the transport medium. glib's monitor
    // works without a daemon but only knows reachability.
    for (const QString& backend : {u"networkmanager"_s, u"glib"_s}) {
        if (QNetworkInformation::loadBackendByName(backend)) {
            m_info = QNetworkInformation::instance();
            break;
        }
    }
    // With no backend loaded, m_info stays null, no signal is connected and both getters answer
    // Unknown, which the plugin reports as "other".
    if (!m_info)
        return;
    connect(m_info, &QNetworkInformation::reachabilityChanged, this, &ConnectivityMonitor::changed);
    connect(m_info, &QNetworkInformation::transportMediumChanged, this, &ConnectivityMonitor::changed);
}

QNetworkInformation::Reachability SystemConnectivityMonitor::reachability() const
{
    return m_info ? m_info->reachability() : QNetworkInformation::Reachability::Unknown;
}

QNetworkInformation::TransportMedium SystemConnectivityMonitor::transportMedium() const
{
    return m_info ? m_info->transportMedium() : QNetworkInformation::TransportMedium::Unknown;
}

QString SystemConnectivityMonitor::backendName() const
{
    return m_info ? m_info->backendName() : QString();
}

ConnectivityPlugin::ConnectivityPlugin(engine::BinaryMessenger* messenger, std::unique_ptr<ConnectivityMonitor> monitor,
                                       QWindow* waitForFirstFrameOf)
    : m_messenger(messenger), m_monitor(std::move(monitor))
{
    connect(m_monitor.get(), &ConnectivityMonitor::changed, this, &ConnectivityPlugin::onChanged);

    QPointer<ConnectivityPlugin> self(this);
    // The handler holds a QPointer rather than this, so a call arriving after the plugin is
    // destroyed answers "unavailable" instead of using the freed object.
    m_messenger->setHandler(kChannel, [self](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (!self)
            return result->error(u"unavailable"_s, u"The connectivity plugin is gone"_s);
        if (call.method == QLatin1String("check")) {
            // A check before the first frame starts the monitor itself, so the answer comes from
            // the system rather than from an unstarted monitor.
            self->start();
            return result->success(self->currentStatus());
        }
        result->notImplemented();
    });

    auto* window = qobject_cast<QQuickWindow*>(waitForFirstFrameOf);
    // Without a Quick window, or with one already exposed, there is nothing to wait for.
    if (!window || window->isExposed()) {
        start();
        return;
    }
    // The swap is signalled from the render thread; the monitor starts on
    // this thread, after the frame is on screen.
    m_firstFrame = connect(window, &QQuickWindow::frameSwapped, this, &ConnectivityPlugin::start, Qt::QueuedConnection);
    // The timer bounds the wait; if the frame came first, start has already set m_started and this
    // call returns at once.
    QTimer::singleShot(kLongestWaitMs, this, &ConnectivityPlugin::start);
}

void ConnectivityPlugin::start()
{
    if (m_started)
        return;
    m_started = true;
    disconnect(m_firstFrame);
    m_monitor->start();
    // Recording the start state means the first change signal is compared against it; with an
    // empty list here, that signal would be sent even when the list has not changed.
    m_lastSent = currentStatus();
}

ConnectivityPlugin::~ConnectivityPlugin()
{
    if (m_messenger)
        m_messenger->setHandler(kChannel, {});
}

QStringList ConnectivityPlugin::statusFor(QNetworkInformation::Reachability reachability,
                                          QNetworkInformation::TransportMedium medium)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Disconnected wins over any medium. For example, Online with WiFi gives ["wifi"], Online with
    // Bluetooth gives ["other"], and Unknown with Unknown also gives ["other"].
    if (reachability == R::Disconnected)
        return {u"none"_s};
    switch (medium) {
    case M::Ethernet: return {u"ethernet"_s};
    case M::WiFi: return {u"wifi"_s};
    case M::Cellular: return {u"mobile"_s};
    case M::Bluetooth:
    case M::Unknown: break;
    }
    return {u"other"_s};
}

QStringList ConnectivityPlugin::currentStatus() const
{
    return statusFor(m_monitor->reachability(), m_monitor->transportMedium());
}

void ConnectivityPlugin::onChanged()
{
    if (!m_started)
        return;
    // Reachability and medium change in separate signals; the app hears
    // about a change once, when the list it would see changes.
    const QStringList status = currentStatus();
    // For example, WiFi drops, reachability turns Disconnected and "none" is sent; the medium then
    // changing to Unknown still maps to "none", so nothing is sent again.
    if (status == m_lastSent)
        return;
    m_lastSent = status;
    if (m_messenger)
        m_messenger->send(kStatusChannel, engine::MethodCall{u"changed"_s, status}, {});
}

void ConnectivityPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    auto plugin = std::make_shared<ConnectivityPlugin>(registrar->messenger(),
                                                       std::make_unique<SystemConnectivityMonitor>(), registrar->window());
    registrar->addPlugin(std::move(plugin));
}
