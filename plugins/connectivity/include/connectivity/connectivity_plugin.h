#pragma once
// Network connectivity for the application: "check" on the "connectivity"
// channel answers the current state, and every change is sent as "changed"
// on "connectivity/status". The state is a list of "wifi", "ethernet",
// "mobile", "other" or "none".

#include <QNetworkInformation>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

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
signals:
    void changed();
};

// QNetworkInformation with the NetworkManager backend when NetworkManager
// runs, else the glib one. With neither, the state is unknown.
class CONNECTIVITY_PLUGIN_EXPORT SystemConnectivityMonitor : public ConnectivityMonitor {
    Q_OBJECT
public:
    explicit SystemConnectivityMonitor(QObject* parent = nullptr);
    QNetworkInformation::Reachability reachability() const override;
    QNetworkInformation::TransportMedium transportMedium() const override;
    // The backend in use ("networkmanager", "glib"), empty when none loaded.
    QString backendName() const;

private:
    QNetworkInformation* m_info = nullptr;
};

class CONNECTIVITY_PLUGIN_EXPORT ConnectivityPlugin : public QObject {
    Q_OBJECT
public:
    ConnectivityPlugin(engine::BinaryMessenger* messenger, std::unique_ptr<ConnectivityMonitor> monitor);
    ~ConnectivityPlugin() override;

    // The channel's list for a state. An unknown state counts as "other":
    // the app must not believe it is offline only because the system cannot
    // tell.
    static QStringList statusFor(QNetworkInformation::Reachability reachability,
                                 QNetworkInformation::TransportMedium medium);
    QStringList currentStatus() const;

private:
    void onChanged();

    QPointer<engine::BinaryMessenger> m_messenger;
    std::unique_ptr<ConnectivityMonitor> m_monitor;
    QStringList m_lastSent;
};
