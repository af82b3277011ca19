#pragma once
// Network connectivity, through the connectivity plugin: the current state
// and a signal on every change.

#include <QObject>
#include <QStringList>
#include <qcoro/qcorotask.h>

class Connectivity : public QObject {
    Q_OBJECT
public:
    // The one instance; listens on "connectivity/status" once created.
    static Connectivity* instance();

    // "wifi", "ethernet", "mobile", "vpn", "other" or "none".
    static QCoro::Task<QStringList> check();
    static bool isOnline(const QStringList& results);

    // Tests and start-up: re-bind to the current messenger.
    void listen();

signals:
    void changed(const QStringList& results);

private:
    Connectivity() = default;
};
