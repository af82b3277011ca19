#pragma once
// A benchmark's loopback server on a thread of its own: started there and
// its port awaited; at the end the client's kept-alive connections are
// closed and the server stopped there. `Server` is a QObject with start(),
// stop() and an atomic `m_port` that start() sets.

#include <QNetworkAccessManager>
#include <QThread>

#include "api/api_client.h"

template<typename Server>
class ServerThread {
public:
    explicit ServerThread(Server& server) : m_server(server)
    {
        server.moveToThread(&m_thread);
        QObject::connect(&m_thread, &QThread::started, &server, [&server] { server.start(); });
        m_thread.start();
        while (server.m_port == 0)
            QThread::msleep(1);
    }
    ~ServerThread()
    {
        ApiClient::network()->clearConnectionCache();
        Server* server = &m_server;
        QMetaObject::invokeMethod(server, [server] { server->stop(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    quint16 port() const { return m_server.m_port.load(); }

private:
    Server& m_server;
    QThread m_thread;
};
