// A large REST answer end to end: sent by a server on loopback (its own
// thread), received by the backend client and read as JSON as an endpoint
// reads it. Prints, per answer, the median and longest time from the
// request to the value in hand, and the longest the window's thread went
// without turning meanwhile (a timer of 1 ms notes every gap): an answer
// read on the window's thread stalls it for the whole reading.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "api/api_client.h"
#include "api/response_normaliser.h"
#include "common/figures.h"
#include "common/loopback_hosts.h"
#include "common/server_thread.h"

namespace {

QByteArray manyKeys(int n)
{
    QByteArray text = R"({"status":"success","data":{)";
    for (int i = 0; i < n; ++i)
        text += (i ? ",\"key" : "\"key") + QByteArray::number(i) + "\":" + QByteArray::number(i);
    return text + "}}";
}

QByteArray manyRecords(int n)
{
    QByteArray text = R"({"status":"success","data":[)";
    for (int i = 0; i < n; ++i)
        text += (i ? "," : "") + QByteArray(R"({"id":"l-)") + QByteArray::number(i)
                + R"(","name":"Golden Cola 50cl","selling_price":185000,"stock":12,"images":["https://example.invalid/a.png"]})";
    return text + "]}";
}

// Answers every request on every connection with `body`, on its own thread.
class Server : public QObject {
public:
    explicit Server(QByteArray body) : m_body(std::move(body)) {}
    void start()
    {
        m_server = new QTcpServer(this);
        m_server->listen(QHostAddress::LocalHost);
        m_port = m_server->serverPort();
        connect(m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server->nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
                    *buffer += socket->readAll();
                    while (buffer->contains("\r\n\r\n")) {
                        buffer->remove(0, buffer->indexOf("\r\n\r\n") + 4);
                        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                                      + QByteArray::number(m_body.size()) + "\r\n\r\n" + m_body);
                    }
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    // On the server's thread: the server and its connections go.
    void stop()
    {
        delete m_server;
        m_server = nullptr;
    }
    std::atomic<quint16> m_port{0};

private:
    QByteArray m_body;
    QTcpServer* m_server = nullptr;
};

struct Run {
    double total = 0;
    double longestStall = 0;
    bool ok = false;
};

QCoro::Task<bool> fetch(QString url)
{
    auto request = ApiClient::get(url, false);
    const ApiResponse response = co_await std::move(request);
    const ResponseNormaliser::Parsed read = ResponseNormaliser::parse(response);
    co_return read.kind == ResponseNormaliser::Parsed::Object;
}

Run once(const QString& url)
{
    Run run;
    QElapsedTimer clock;
    QElapsedTimer gap;
    QTimer ticks;
    ticks.setInterval(1);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        run.longestStall = std::max(run.longestStall, double(gap.nsecsElapsed()) / 1e6);
        gap.restart();
    });
    QEventLoop loop;
    bool done = false;
    clock.start();
    gap.start();
    ticks.start();
    auto task = [&]() -> QCoro::Task<void> {
        auto fetching = fetch(url);
        run.ok = co_await std::move(fetching);
        done = true;
        loop.quit();
    }();
    if (!done)
        loop.exec();
    run.total = double(clock.nsecsElapsed()) / 1e6;
    ticks.stop();
    run.longestStall = std::max(run.longestStall, double(gap.nsecsElapsed()) / 1e6);
    return run;
}

void measure(const char* what, int count, const QByteArray& body, int rounds)
{
    Server server(body);
    const ServerThread<Server> serving(server);
    const QString url = QStringLiteral("http://127.0.0.1:%1/api/answer").arg(serving.port());
    std::vector<double> totals, stalls;
    bool ok = true;
    once(url);   // the connection made once
    for (int i = 0; i < rounds; ++i) {
        const Run run = once(url);
        ok = ok && run.ok;
        totals.push_back(run.total);
        stalls.push_back(run.longestStall);
    }
    const Figures t = figures(totals);
    const Figures s = figures(stalls);
    std::printf("%-8s %7d %9lld bytes  %s  end to end median %7.1f ms  worst %7.1f ms  "
                "window's longest stall median %6.1f ms  worst %6.1f ms\n",
                what, count, static_cast<long long>(body.size()),
                body.size() >= ApiClient::kReadOnWorkerFrom ? "worker" : "window", t.median, t.worst, s.median,
                s.worst);
    if (!ok)
        std::printf("  an answer was not read as an object\n");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    loopback::apply(QStringLiteral("http://127.0.0.1:9"));
    for (int n : {1000, 10000, 100000})
        measure("keys", n, manyKeys(n), 10);
    for (int n : {12, 1000, 40000})
        measure("records", n, manyRecords(n), 10);
    return 0;
}
