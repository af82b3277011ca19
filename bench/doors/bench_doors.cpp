// The doors from outside that once had no limit, answered with far more
// than any answer holds: the token refresh and the start-up version check,
// each against 1 GB in chunks without a length, 1 GB with its length, and
// 10 GB announced after which the server falls silent. The server makes
// its bytes as the client takes them (nothing held). Prints, per case, the
// time until the door gave up, how much the process's resident memory grew
// meanwhile (sampled every 5 ms), and what came of it: the session kept or
// ended, the update check's answer.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "api/api_client.h"
#include "common/loopback_hosts.h"
#include "common/server_thread.h"
#include "constants/installation_settings.h"
#include "services/force_update_service.h"
#include "signed_in.h"

namespace {

enum class Delivery { Chunked, WithLength, AnnouncedThenSilent };

constexpr qint64 kGigabyte = 1024LL * 1024 * 1024;
constexpr qint64 kPiece = 1024 * 1024;

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Answers the first request of every connection as `delivery` says, on its
// own thread, writing the next megabyte only once the last has left.
class Server : public QObject {
public:
    explicit Server(Delivery delivery) : m_delivery(delivery) {}
    void start()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost);
        m_port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                serve(socket);
        });
    }
    void stop()
    {
        delete m_server;
        m_server = nullptr;
    }
    std::atomic<quint16> m_port{0};
    std::atomic<qint64> m_sent{0};   // body bytes written, all connections

private:
    void serve(QTcpSocket* socket)
    {
        auto sent = std::make_shared<qint64>(-1);   // -1: the request not yet read
        auto buffer = std::make_shared<QByteArray>();
        const QByteArray piece(kPiece, ' ');
        auto more = [this, socket, sent, piece] {
            if (*sent < 0 || m_delivery == Delivery::AnnouncedThenSilent || socket->bytesToWrite() > 4 * kPiece)
                return;
            if (*sent >= kGigabyte) {
                if (*sent == kGigabyte) {
                    socket->write(m_delivery == Delivery::Chunked ? QByteArray("2\r\n{}\r\n0\r\n\r\n") : QByteArray("{}"));
                    *sent += 2;
                }
                return;
            }
            socket->write(m_delivery == Delivery::Chunked ? QByteArray::number(kPiece, 16) + "\r\n" + piece + "\r\n"
                                                          : piece);
            *sent += kPiece;
            m_sent += kPiece;
        };
        connect(socket, &QTcpSocket::readyRead, socket, [socket, sent, buffer, more, this] {
            *buffer += socket->readAll();
            if (*sent >= 0 || !buffer->contains("\r\n\r\n"))
                return;
            *sent = 0;
            QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n";
            if (m_delivery == Delivery::Chunked)
                head += "Transfer-Encoding: chunked\r\n\r\n";
            else if (m_delivery == Delivery::WithLength)
                head += "Content-Length: " + QByteArray::number(kGigabyte + 2) + "\r\n\r\n";
            else
                head += "Content-Length: " + QByteArray::number(10 * kGigabyte) + "\r\n\r\n{";
            socket->write(head);
            more();
        });
        connect(socket, &QTcpSocket::bytesWritten, socket, [more] { more(); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

    Delivery m_delivery;
    QTcpServer* m_server = nullptr;
};

struct Outcome {
    double ms = 0;
    double grownMb = 0;
    QString result;
};

// Runs `door` to its end, sampling the resident memory.
Outcome run(const std::function<QCoro::Task<QString>()>& door)
{
    Outcome out;
    const qint64 before = residentKb();
    qint64 most = before;
    QTimer sample;
    sample.setInterval(5);
    QObject::connect(&sample, &QTimer::timeout, [&] { most = std::max(most, residentKb()); });
    QEventLoop loop;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    sample.start();
    auto task = [](const std::function<QCoro::Task<QString>()>* d, QString* result, bool* finished,
                   QEventLoop* l) -> QCoro::Task<void> {
        *result = co_await (*d)();
        *finished = true;
        l->quit();
    }(&door, &out.result, &done, &loop);
    if (!done)
        loop.exec();
    out.ms = double(clock.nsecsElapsed()) / 1e6;
    sample.stop();
    most = std::max(most, residentKb());
    out.grownMb = double(most - before) / 1024.0;
    return out;
}

QCoro::Task<QString> refreshDoor()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QString refresh = SessionManager::getRefreshToken();
    SessionManager::setAuth(makeJwtExpiringIn(now, -60, {{QStringLiteral("sub"), QStringLiteral("u1")}}));
    const bool renewed = co_await ApiClient::ensureValidToken();
    if (renewed)
        co_return QStringLiteral("a new token stored");
    co_return SessionManager::getRefreshToken() == refresh ? QStringLiteral("session kept")
                                                           : QStringLiteral("signed out");
}

QCoro::Task<QString> versionCheckDoor()
{
    ForceUpdateService::resetForTests();
    const auto status = co_await ForceUpdateService::instance()->checkUpdateStatus();
    co_return status == ForceUpdateService::UpdateStatus::noUpdate ? QStringLiteral("starts (no update)")
                                                                    : QStringLiteral("update asked for");
}

void measure(const char* door, const char* how, Delivery delivery, const std::function<QCoro::Task<QString>()>& run_)
{
    Server server(delivery);
    const ServerThread<Server> serving(server);
    loopback::apply(QStringLiteral("http://127.0.0.1:%1").arg(serving.port()));
    const Outcome o = run(run_);
    std::printf("%-14s %-30s %8.1f ms  memory %+7.1f MB  sent %6.1f MB  %s\n", door, how, o.ms, o.grownMb,
                double(server.m_sent.load()) / double(kPiece), qPrintable(o.result));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    loopback::apply(QStringLiteral("http://127.0.0.1:9"));
    signInForBench({{QStringLiteral("sub"), QStringLiteral("u1")}});
    const struct {
        const char* name;
        Delivery delivery;
    } deliveries[] = {{"1 GB in chunks, no length", Delivery::Chunked},
                      {"1 GB with its length", Delivery::WithLength},
                      {"10 GB announced, then silence", Delivery::AnnouncedThenSilent}};
    for (const auto& d : deliveries)
        measure("token refresh", d.name, d.delivery, refreshDoor);
    for (const auto& d : deliveries)
        measure("version check", d.name, d.delivery, versionCheckDoor);
    return 0;
}
