// Prints the round-trip time of an event to the npm Socket.IO server and
// back over loopback (median and 99th percentile over 10,000 events), and
// the rate of events sent one way.
//
// Then the window's longest stall (the longest gap between the turns of a
// 1 ms timer on the client's thread) while a message just within the
// client's limit (SocketIoClient::kMaxMessageBytes) arrives and is read into
// a QVariant by a reading listener, as the chat's is; and while a message of
// 50 MB is refused (the connection closes) and the client connects again.
//
// bench_socketio [round trips (10000)] [one-way events (100000)]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <socketio/socketio_client.h>
#include <vector>

using Json = SocketIoClient::Json;

// The phases run one after another, each started by the handler that ends the one before: round
// trips, the one-way run, a large message within the limit, then one far over it. The exit code is
// 0 when all checks pass, 1 when a check fails, 2 when the server cannot be started and 3 on the
// overall timeout.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A count below 1, or an argument that is not a number (atoi gives 0), becomes 1.
    const int roundTrips = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int oneWay = argc > 2 ? std::max(1, atoi(argv[2])) : 100000;

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty()) {
        std::fprintf(stderr, "node not found\n");
        return 2;
    }
    // Port 0 lets the server take any free port; the port it took is read from the JSON line it
    // prints with type "listening".
    server.start(node, {QStringLiteral(VENDROVA_PEERS_DIR "/socketio_server.js"), QStringLiteral("--port"), QStringLiteral("0")});
    int port = 0;
    // Lines that are not JSON parse to an empty object and, like lines of any other type, leave
    // the port unchanged.
    QObject::connect(&server, &QProcess::readyReadStandardOutput, [&] {
        while (server.canReadLine()) {
            const QJsonObject line = QJsonDocument::fromJson(server.readLine()).object();
            if (line.value(QStringLiteral("type")).toString() == QLatin1String("listening"))
                port = line.value(QStringLiteral("port")).toInt();
        }
    });
    QElapsedTimer wait;
    wait.start();
    // The wait also ends when the server exits, which leaves the port at 0.
    while (port == 0 && wait.elapsed() < 20000 && server.state() != QProcess::NotRunning)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (port == 0) {
        std::fprintf(stderr, "the server did not start (run scripts/setup)\n");
        return 2;
    }

    SocketIoClient::Options options;
    options.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
    options.auth = Json{{"token", ""}};
    SocketIoClient client(options);

    std::vector<qint64> samples;
    samples.reserve(roundTrips);
    QElapsedTimer clock;
    int sent = 0;
    // The clock restarts just before each emit, so a sample spans one event out and its echo back;
    // the content carries the running count of events sent.
    auto sendNext = [&] {
        ++sent;
        clock.start();
        client.emitEvent(QStringLiteral("echo"),
                         Json::array({Json{{"conversation_id", "bench"}, {"content", std::to_string(sent)}}}));
    };
    QElapsedTimer oneWayClock;
    // Only one echo is in flight at a time, because the next event goes out only when the previous
    // one has come back.
    client.on(QStringLiteral("echo"), [&](const Json&) {
        samples.push_back(clock.nsecsElapsed());
        if (int(samples.size()) < roundTrips)
            return sendNext();
        // Then the one-way run: every event out, then one report back.
        oneWayClock.start();
        for (int i = 0; i < oneWay; ++i)
            client.emitEvent(QStringLiteral("bench_one_way"), Json::array({Json{{"content", "x"}}}));
        client.emitEvent(QStringLiteral("bench_report"));
    });
    int exitCode = 0;

    // The longest gap between two turns of the client's thread.
    QTimer meter;
    // A precise 1 ms timer makes any gap far above 1 ms mean the thread was busy: a read that
    // blocks for 40 ms leaves a gap of about 40 ms.
    meter.setTimerType(Qt::PreciseTimer);
    meter.setInterval(1);
    QElapsedTimer sinceTurn;
    qint64 longestGapNs = 0;
    QObject::connect(&meter, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceTurn.nsecsElapsed());
        sinceTurn.start();
    });
    // The longest gap is reset at each start, so a figure covers only the phase just started.
    const auto startMeter = [&] {
        longestGapNs = 0;
        sinceTurn.start();
        meter.start();
    };
    QElapsedTimer largeClock;
    // The command goes to the server as one compact JSON line on its standard input; the clocks
    // start once it is written, so the figures include the server building and sending the
    // message.
    const auto emitFromServer = [&](const char* event, qint64 bytes) {
        const QJsonObject cmd{{QStringLiteral("cmd"), QStringLiteral("emit")},
                              {QStringLiteral("event"), QLatin1String(event)},
                              {QStringLiteral("args"), QJsonArray{QJsonObject{
                                                           {QStringLiteral("content"), QString(bytes, u'a')}}}}};
        server.write(QJsonDocument(cmd).toJson(QJsonDocument::Compact) + "\n");
        largeClock.start();
        startMeter();
    };
    constexpr qint64 kWithin = SocketIoClient::kMaxMessageBytes - 1024;
    // 50 × 1024 × 1024 = 52,428,800 bytes, printed as 50 MB.
    constexpr qint64 kFarOver = 50LL * 1024 * 1024;
    bool refusing = false;
    // The first function turns the event's arguments into a QVariant; the second receives that
    // result, checks that its length is exactly kWithin and then starts the refusal phase.
    client.on(
        QStringLiteral("large"),
        [](const Json& args) { return QVariant(QString::fromStdString(args.at(0).at("content").get<std::string>())); },
        [&](const QVariant& read) {
            meter.stop();
            std::printf("a message of %.1f MB (within the limit): read in %.0f ms, the window's longest stall %.1f ms\n",
                        kWithin / 1048576.0, largeClock.nsecsElapsed() / 1e6, longestGapNs / 1e6);
            if (read.toString().size() != kWithin)
                exitCode = 1;
            refusing = true;
            emitFromServer("refused", kFarOver);
        });
    // Disconnects that happen before the refusal phase are ignored; during it, any reason other
    // than "message too large" fails the run.
    QObject::connect(&client, &SocketIoClient::disconnected, [&](const QString& reason) {
        if (!refusing)
            return;
        meter.stop();
        std::printf("a message of %.0f MB (over the limit): connection closed (%s) after %.0f ms, the window's longest "
                    "stall %.1f ms\n",
                    kFarOver / 1048576.0, qPrintable(reason), largeClock.nsecsElapsed() / 1e6, longestGapNs / 1e6);
        if (reason != QLatin1String("message too large"))
            exitCode = 1;
        app.quit();
    });
    // This event arriving at all means a message over the limit got through.
    client.on(QStringLiteral("refused"), [&](const Json&) {
        std::fprintf(stderr, "a message over the limit was delivered\n");
        exitCode = 1;
        app.quit();
    });

    client.on(QStringLiteral("bench_count"), [&](const Json& args) {
        const double seconds = oneWayClock.nsecsElapsed() / 1e9;
        // The server sends the count as a string. In the percentile lambda below, the index is q ×
        // size capped at the last element: with 10,000 samples, p99 reads index 9,900. Samples are
        // in nanoseconds and are divided by 1000 to give microseconds.
        const int received = std::stoi(args.at(0).at("count").get<std::string>());
        std::sort(samples.begin(), samples.end());
        const auto at = [&](double q) { return samples[std::min(samples.size() - 1, size_t(q * samples.size()))] / 1000.0; };
        std::printf("round trip over %d events: median %.1f us, p99 %.1f us, min %.1f us, max %.1f us\n", roundTrips,
                    at(0.5), at(0.99), samples.front() / 1000.0, samples.back() / 1000.0);
        std::printf("one way: %d events received by the server in %.3f s = %.0f events/s\n", received, seconds,
                    received / seconds);
        std::printf("median target under 1 ms: %s\n", at(0.5) < 1000.0 ? "met" : "missed");
        // This assignment replaces any earlier exit code.
        exitCode = received == oneWay ? 0 : 1;
        emitFromServer("large", kWithin);
    });
    // After the refused message the client connects again; the sent == 0 check keeps that
    // reconnect from starting the round trips over.
    QObject::connect(&client, &SocketIoClient::connected, [&] {
        if (sent == 0)
            sendNext();
    });
    client.connectToServer();
    // The run as a whole is allowed five minutes.
    QTimer::singleShot(300000, &app, [&] {
        std::fprintf(stderr, "bench timed out\n");
        exitCode = 3;
        app.quit();
    });
    app.exec();
    client.disconnectFromServer();
    // The server's standard input is closed before it is killed, and the wait for it to finish is
    // capped at five seconds.
    server.closeWriteChannel();
    server.kill();
    server.waitForFinished(5000);
    return exitCode;
}
