#pragma once
// A port on 127.0.0.1 for a test's server, chosen below the range the system
// hands out for port 0 and for outgoing connections
// (/proc/sys/net/ipv4/ip_local_port_range).
//
// Tests stop their servers and count on the port staying dead (a backend
// that "refuses connections") or start them again on the same port. A port
// of the system's range, once freed, can be given to another test's server
// or connection in between: the "dead" backend then answers as someone
// else, and the restart cannot listen. The system never hands out a port
// below the range by itself.

#include <QByteArray>
#include <QFile>
#include <QHostAddress>
#include <QList>
#include <QRandomGenerator>
#include <QTcpServer>

// A port below the range that nothing listens on now, or 0. Another test may
// take it before the caller binds it: a caller whose bind fails asks again.
inline int unusedLoopbackPort()
{
    int low = 32768;
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    if (range.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> bounds = range.readAll().simplified().split(' ');
        if (!bounds.isEmpty() && bounds.first().toInt() > 0)
            low = bounds.first().toInt();
    }
    const int first = 10000;
    if (low <= first + 100)
        return 0;
    for (int attempt = 0; attempt < 50; ++attempt) {
        const int port = first + int(QRandomGenerator::global()->bounded(low - first));
        QTcpServer probe;
        if (probe.listen(QHostAddress::LocalHost, quint16(port)))
            return port;
    }
    return 0;
}
