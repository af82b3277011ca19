#pragma once
// Network connectivity for the application: "check" on the "connectivity"
// channel answers the current state, and every change is sent as "changed"
// on "connectivity/status". The state is a list of "wifi", "ethernet",
// "mobile", "other" or "none".
//
// Asking the system (its network backend, the libraries and the bus
// connection behind it) waits until the window has shown its first frame,
// unless the app checks before that.

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

class QWindow;

#include "engine/embedding.h"
#include "engine/method_channel.h"

#if defined(_WIN32)
#  if defined(CONNECTIVITY_PLUGIN_BUILDING)
#    define CONNECTIVITY_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define CONNECTIVITY_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define CONNECTIVITY_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" CONNECTIVITY_PLUGIN_EXPORT void ConnectivityPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

// Where the network state comes from. The plugin uses the system's monitor;
// tests give it one whose state they set.
class CONNECTIVITY_PLUGIN_EXPORT ConnectivityMonitor : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QNetworkInformation::Reachability reachability() const = 0;
    virtual QNetworkInformation::TransportMedium transportMedium() const = 0;
    // Starts watching the system, if it has not already. Until then the
    // state is unknown and nothing changes.
    virtual void start() {}
signals:
    void changed();
};

// QNetworkInformation with the NetworkManager backend when NetworkManager
// runs, else the glib one, loaded by `start`. With neither, the state is
// unknown.
class CONNECTIVITY_PLUGIN_EXPORT SystemConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit SystemConnectivityMonitor(QObject* parent = nullptr);
    QNetworkInformation::Reachability reachability() const override;
    QNetworkInformation::TransportMedium transportMedium() const override;
    void start() override;
    // The backend in use ("networkmanager", "glib"), empty when none loaded.
    QString backendName() const;

private:
    bool m_started = false;
    QNetworkInformation* m_info = nullptr;
};

class CONNECTIVITY_PLUGIN_EXPORT ConnectivityPlugin : public QObject {
    Q_OBJECT
public:
    // The longest the monitor waits for the window's first frame: a window
    // that is never drawn must not keep the app from hearing of changes.
    static constexpr int kLongestWaitMs = 2000;

    // Starts the monitor at once, or, given a window that has not been
    // drawn yet, once it has swapped its first frame (at most
    // `kLongestWaitMs`), or at the app's first check, whichever comes first.
    ConnectivityPlugin(engine::BinaryMessenger* messenger, std::unique_ptr<ConnectivityMonitor> monitor,
                       QWindow* waitForFirstFrameOf = nullptr);
    ~ConnectivityPlugin() override;

    // True once the monitor has been started.
    bool started() const { return m_started; }

    // The channel's list for a state. An unknown state counts as "other":
    // the app must not believe it is offline only because the system cannot
    // tell.
    static QStringList statusFor(QNetworkInformation::Reachability reachability,
                                 QNetworkInformation::TransportMedium medium);
    QStringList currentStatus() const;

private:
    void start();
    void onChanged();

    QPointer<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<ConnectivityMonitor> m_monitor;
    bool m_started = false;
    QMetaObject::Connection m_firstFrame;
    // What the app last heard (or would have heard on a check): the state
    // when the monitor started, then every change sent.
    QStringList m_lastSent;
};
