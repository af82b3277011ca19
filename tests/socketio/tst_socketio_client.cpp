// The Socket.IO client against the real npm server on loopback.

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QMutex>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>
#include <memory>
#include <vector>
#include <QtTest>
#include <socketio/socketio_client.h>

#include "socketio_peer.h"
#include "test_env.h"

using Json = SocketIoClient::Json;

namespace {
// QJsonDocument parses only a document root, so the value is wrapped in a one-element array,
// dumped, parsed and unwrapped. For example, the number 5 becomes "[5]" and then 5 again.
QJsonValue toQt(const Json& json)
{
    return QJsonDocument::fromJson(QByteArray::fromStdString(Json::array({json}).dump())).array().at(0);
}
} // namespace

// Each test runs a client against a real peer or a hand-written server on loopback and checks what
// crosses the wire.
class TestSocketIoClient : public QObject {
    Q_OBJECT

    std::unique_ptr<SocketIoClient> makeClient(const QString& url, const Json& auth, QStringList* log = nullptr,
                                               qint64 maxMessageBytes = SocketIoClient::kMaxMessageBytes)
    {
        // A 100 to 400 ms back-off and a 3 s time-out keep the tests short. maxMessageBytes can be
        // lowered so that the limit test needs no large frames.
        SocketIoClient::Options o;
        o.maxMessageBytes = maxMessageBytes;
        o.url = QUrl(url);
        o.auth = auth;
        o.reconnectionDelayMs = 100;
        o.reconnectionDelayMaxMs = 400;
        o.timeoutMs = 3000;
        // With no list given, log lines are discarded.
        o.log = [log](const QString& line) { if (log) *log << line; };
        return std::make_unique<SocketIoClient>(std::move(o));
    }

private slots:
    void endpointFollowsScheme_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("endpoint");
        QTest::newRow("http") << "http://127.0.0.1:3000" << "ws://127.0.0.1:3000/socket.io/?EIO=4&transport=websocket";
        QTest::newRow("https") << "https://api.example.test" << "wss://api.example.test/socket.io/?EIO=4&transport=websocket";
        // A trailing slash on the origin does not double the slash before socket.io.
        QTest::newRow("trailing slash") << "https://api.example.test/" << "wss://api.example.test/socket.io/?EIO=4&transport=websocket";
    }
    void endpointFollowsScheme()
    {
        QFETCH(QString, url);
        QFETCH(QString, endpoint);
        QCOMPARE(makeClient(url, Json::object())->endpoint().toString(), endpoint);
    }

    void backoffDelay_data()
    {
        QTest::addColumn<int>("attempt");
        QTest::addColumn<double>("unit");
        QTest::addColumn<int>("delay");
        // Worked through the formula base * 2^attempt * (1 + factor * (2 * draw - 1)): attempt 0
        // with draw 0.5 gives 1000 * 1 * 1 = 1000, and draw 0 gives 1000 * 0.5 = 500.
        QTest::newRow("first, middle draw") << 0 << 0.5 << 1000;
        QTest::newRow("first, lowest draw") << 0 << 0.0 << 500;
        // 1000 * (1 + 0.5 * 0.998) = 1499.
        QTest::newRow("first, highest draw") << 0 << 0.999 << 1499;
        QTest::newRow("second doubles") << 1 << 0.5 << 2000;
        QTest::newRow("third doubles again") << 2 << 0.5 << 4000;
        // 1000 * 8 = 8000 at draw 0.5, above the cap of 5000.
        QTest::newRow("capped at the maximum") << 3 << 0.5 << 5000;
        // Even with the lowest draw, the capped value comes out for a huge attempt number.
        QTest::newRow("capped after many attempts") << 1000 << 0.0 << 5000;
    }
    void backoffDelay()
    {
        QFETCH(int, attempt);
        QFETCH(double, unit);
        QFETCH(int, delay);
        // Arguments: attempt number, base delay, maximum, randomization factor, draw in [0, 1).
        QCOMPARE(SocketIoClient::backoffDelay(attempt, 1000, 5000, 0.5, unit), delay);
    }

    void connectsWithAuth_data()
    {
        QTest::addColumn<QString>("token");
        QTest::newRow("signed in") << "eyJhbGciOi.token-of-a-user";
        QTest::newRow("signed out") << "";
    }
    // The peer records the whole auth object and its token field; both must match what the client
    // was given.
    void connectsWithAuth()
    {
        QFETCH(QString, token);
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", token.toStdString()}});
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        QVERIFY(client->isConnected());
        QTRY_VERIFY_WITH_TIMEOUT(peer.find("connection").has_value(), 5000);
        const QJsonObject conn = *peer.find("connection");
        QCOMPARE(conn.value("auth").toObject(), QJsonObject({{"token", token}}));
        QCOMPARE(conn.value("token").toString(), token);
    }

    // A namespace refusal: the client stays disconnected, keeps buffering, and can retry after new
    // auth is set.
    void refusedNamespaceConnect()
    {
        SocketIoPeer peer({.refuseToken = "revoked"});
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", "revoked"}});
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy refused(client.get(), &SocketIoClient::connectError);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 10000);
        // The refusal's message is passed on in connectError.
        QCOMPARE(refused.at(0).at(0).toString(), QStringLiteral("unauthorized"));
        QTest::qWait(300);
        QCOMPARE(connected.count(), 0);
        QVERIFY(!client->isConnected());
        QVERIFY(peer.find("refused").has_value());
        QVERIFY(!peer.find("connection").has_value());
        // An event emitted meanwhile stays in the buffer.
        client->emitEvent("join", Json::array({Json{{"conversation_id", "c1"}}}));
        QCOMPARE(client->bufferedCount(), 1);
        // Asked again with an accepted token, on the same connection.
        client->setAuth(Json{{"token", "fresh"}});
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        QCOMPARE(peer.find("connection")->value("token").toString(), QStringLiteral("fresh"));
        // The buffered join goes out once the namespace accepts.
        QTRY_COMPARE_WITH_TIMEOUT(peer.events().size(), 1, 5000);
        QCOMPARE(client->bufferedCount(), 0);
    }

    void eventsReachServerExactly_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("payload");
        QTest::newRow("join") << "join" << "{\"conversation_id\":\"conv-1\"}";
        QTest::newRow("leave") << "leave" << "{\"conversation_id\":\"conv-1\"}";
        QTest::newRow("send_message") << "send_message"
                                      << "{\"conversation_id\":\"conv-1\",\"content\":\"Is it still available?\",\"sender_type\":\"USER\",\"sender_id\":\"u-7\"}";
        // Non-ASCII text, escaped quotes and a newline must reach the server unchanged.
        QTest::newRow("non-ASCII and quotes") << "send_message"
                                              << "{\"conversation_id\":\"c\",\"content\":\"Ẹ ku àárọ̀ \\\"boss\\\" 👋\\n₦5,000\",\"sender_type\":\"BUSINESS\",\"sender_id\":\"b\"}";
    }
    // The server's parse of the received arguments must equal the parse of the same text on the
    // client side.
    void eventsReachServerExactly()
    {
        QFETCH(QString, event);
        QFETCH(QString, payload);
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", ""}});
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        client->emitEvent(event, Json::array({Json::parse(payload.toStdString())}));
        QTRY_COMPARE_WITH_TIMEOUT(peer.events().size(), 1, 5000);
        const QJsonObject got = peer.events().at(0);
        QCOMPARE(got.value("name").toString(), event);
        QCOMPARE(got.value("args").toArray(), QJsonArray({QJsonDocument::fromJson(payload.toUtf8()).object()}));
    }

    // on returns an id for each listener; off with that id removes only that listener.
    void incomingEventsReachEveryListener()
    {
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", ""}});
        QList<QJsonValue> first, second, other;
        client->on("receive_message", [&](const Json& a) { first << toQt(a); });
        const int secondId = client->on("receive_message", [&](const Json& a) { second << toQt(a); });
        client->on("something_else", [&](const Json& a) { other << toQt(a); });
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        const QJsonObject message{{"id", "m1"}, {"conversation_id", "c1"}, {"sender_type", "BUSINESS"},
                                  {"sender_id", "b1"}, {"content", "Hello"}, {"created_at", "2026-01-02T10:00:00Z"}};
        peer.emitToAll("receive_message", {message});
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(second.size(), 1, 5000);
        // A listener receives the whole argument array, here one object.
        QCOMPARE(first.at(0), QJsonValue(QJsonArray{message}));
        QCOMPARE(second.at(0), first.at(0));
        QVERIFY(other.isEmpty());

        // Only the second listener on receive_message goes; the first keeps receiving.
        client->off(secondId);
        peer.emitToAll("receive_message", {message});
        QTRY_COMPARE_WITH_TIMEOUT(first.size(), 2, 5000);
        QTest::qWait(200);
        QCOMPARE(second.size(), 1);
    }

    // Emitted before any connection, so all five wait in the buffer.
    void bufferedEmitsFlushInOrderOnConnect()
    {
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", "t"}});
        for (int i = 0; i < 5; ++i)
            client->emitEvent("join", Json::array({Json{{"conversation_id", std::to_string(i)}}}));
        QCOMPARE(client->bufferedCount(), 5);
        client->connectToServer();
        // They are flushed in the order they were emitted, and the buffer ends up empty.
        QTRY_COMPARE_WITH_TIMEOUT(peer.events().size(), 5, 10000);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(peer.events().at(i).value("args").toArray().at(0).toObject().value("conversation_id").toString(),
                     QString::number(i));
        QCOMPARE(client->bufferedCount(), 0);
    }

    // The server goes away and comes back on the same port: the client
    // retries with growing delays, sends its auth again, then the events
    // emitted meanwhile, in order.
    void reconnectsAfterServerRestart()
    {
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", "user-token"}});
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
        QSignalSpy reconnecting(client.get(), &SocketIoClient::reconnecting);
        QSignalSpy errors(client.get(), &SocketIoClient::error);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);

        peer.stop();
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 10000);
        QVERIFY(!client->isConnected());
        // Emitted while disconnected, to be sent after the reconnection.
        for (int i = 0; i < 3; ++i)
            client->emitEvent("send_message", Json::array({Json{{"conversation_id", "c"}, {"content", std::to_string(i)}}}));
        // Several failed attempts, with delays that grow to the cap.
        QTRY_VERIFY_WITH_TIMEOUT(reconnecting.count() >= 4, 15000);
        QVERIFY(errors.count() >= 3);
        QList<int> delays;
        // Each reconnecting signal carries the attempt number and then the delay it scheduled.
        for (const auto& call : reconnecting)
            delays << call.at(1).toInt();
        // The first delay lies within half either side of the 100 ms base, and none exceeds the
        // 400 ms cap.
        QVERIFY2(delays.at(0) >= 50 && delays.at(0) <= 150, qPrintable(QString::number(delays.at(0))));
        QVERIFY2(delays.at(3) >= 200 && delays.at(3) <= 400, qPrintable(QString::number(delays.at(3))));
        for (int d : delays)
            QVERIFY(d <= 400);
        // Attempt numbers start at 1 and rise by 1 with each retry.
        for (int i = 0; i < reconnecting.count(); ++i)
            QCOMPARE(reconnecting.at(i).at(0).toInt(), i + 1);

        peer.clearLines();
        QVERIFY(peer.start());
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 15000);
        // A successful connection resets the attempt counter.
        QCOMPARE(client->reconnectAttempts(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(peer.events().size(), 3, 5000);
        // The auth is sent again on the new connection, and then the three events in order.
        QCOMPARE(peer.find("connection")->value("token").toString(), QStringLiteral("user-token"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(peer.events().at(i).value("args").toArray().at(0).toObject().value("content").toString(), QString::number(i));
    }

    // The standard back-off (1 s doubling to 5 s, spread by half either way)
    // against a port where nothing listens: the delays the client schedules
    // follow the draws, and the attempts are really that far apart.
    void standardBackoffBetweenFailedAttempts()
    {
        // Not a port of the range for port 0: another program's server
        // could be given it during the test.
        const int port = unusedLoopbackPort();
        // Zero means no free port was found.
        QVERIFY(port != 0);

        // Traced: attempt 0, draw 0 gives 1000 * 0.5 = 500; attempt 1, draw 0.875 gives 2000 *
        // 1.375 = 2750; attempt 2, draw 0.5 gives 4000; attempt 3, draw 0 gives 8000 * 0.5 = 4000;
        // attempt 4, draw 0.75 gives 16000 * 1.25, capped to 5000.
        const QList<double> draws{0.0, 0.875, 0.5, 0.0, 0.75};
        // base * 2^attempt * (1 + 0.5 * (2 * draw - 1)), at most 5000.
        const QList<int> expected{500, 2750, 4000, 4000, 5000};
        qsizetype next = 0;
        SocketIoClient::Options o;
        o.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
        o.reconnectionDelayMs = 1000;
        o.reconnectionDelayMaxMs = 5000;
        o.randomizationFactor = 0.5;
        // Hands out the draws in order, then 0.5 once they run out.
        o.random = [&] { return next < draws.size() ? draws.at(next++) : 0.5; };
        o.log = [](const QString&) {};
        SocketIoClient client(o);
        QSignalSpy reconnecting(&client, &SocketIoClient::reconnecting);
        QList<qint64> failedAt;
        QElapsedTimer clock;
        clock.start();
        // Times each failure so that the real gaps between attempts can be measured.
        connect(&client, &SocketIoClient::error, this, [&](const QString&) { failedAt << clock.elapsed(); });
        client.connectToServer();
        QTRY_VERIFY_WITH_TIMEOUT(reconnecting.count() >= expected.size(), 60000);
        // Stops further attempts before the results are checked.
        client.disconnectFromServer();

        QList<int> scheduled;
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(reconnecting.at(i).at(0).toInt(), int(i + 1));
            scheduled << reconnecting.at(i).at(1).toInt();
        }
        QCOMPARE(scheduled, expected);
        // Each failed attempt follows the previous one after its delay: a
        // timer may fire a little early, a busy machine makes it late.
        QVERIFY(failedAt.size() >= expected.size());
        for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
            const qint64 gap = failedAt.at(i + 1) - failedAt.at(i);
            // Allows a gap of 90% of the delay up to the delay plus 3 s.
            QVERIFY2(gap >= expected.at(i) * 9 / 10 && gap <= expected.at(i) + 3000,
                     qPrintable(QStringLiteral("attempt %1: %2 ms after the previous one, delay %3 ms")
                                    .arg(i + 2).arg(gap).arg(expected.at(i))));
        }
    }

    void answersPingsAndNoticesSilentServer()
    {
        // Short ping values make many ping windows pass within a couple of seconds.
        const int interval = 300, timeout = 300;
        SocketIoPeer peer({.pingIntervalMs = interval, .pingTimeoutMs = timeout});
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", ""}});
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        // Many ping windows pass: the server would drop a client that does
        // not answer its pings.
        QTest::qWait(5 * (interval + timeout));
        // No disconnect on either side shows that the client answered every ping.
        QCOMPARE(disconnected.count(), 0);
        QVERIFY(!peer.find("disconnect").has_value());

        QElapsedTimer clock;
        // freeze stops the peer answering, so the client's ping window runs out.
        peer.freeze();
        clock.start();
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 10000);
        // The client reports the loss as a ping timeout.
        QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("ping timeout"));
        // Within interval + timeout of the last ping (plus scheduling slack).
        QVERIFY2(clock.elapsed() < interval + timeout + 3000, qPrintable(QString::number(clock.elapsed())));
        peer.resume();
        // It then reconnects to the server that answers again.
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 15000);
    }

    // Each row is a frame the client must reject without acting on it or dropping the connection.
    void malformedFramesAreDropped_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("not JSON") << "42not json";
        QTest::newRow("event not an array") << "42{\"a\":1}";
        QTest::newRow("event without a name") << "42[]";
        QTest::newRow("event name not text") << "42[7,\"x\"]";
        QTest::newRow("unknown engine type") << "9hello";
        QTest::newRow("unknown socket type") << "48[\"x\"]";
        QTest::newRow("binary event") << "451-[\"x\",{\"_placeholder\":true,\"num\":0}]";
        QTest::newRow("truncated array") << "42[\"receive_message\",{\"id\":";
        QTest::newRow("open packet broken") << "0{\"pingInterval\":\"soon\"}";
        // Deep nesting must be refused as malformed rather than ending the connection.
        QTest::newRow("nested too deep") << "42[\"receive_message\"," + QString(100000, u'[') + QString(100000, u']') + "]";
        QTest::newRow("other namespace") << "42/admin,[\"receive_message\",{}]";
        QTest::newRow("connect error of a number") << "44 5";
        QTest::newRow("event after the namespace without comma") << "42/[\"receive_message\",{}]";
    }
    void malformedFramesAreDropped()
    {
        QFETCH(QString, frame);
        SocketIoPeer peer;
        QVERIFY(peer.start());
        QStringList log;
        auto client = makeClient(peer.url(), Json{{"token", ""}}, &log);
        QList<QJsonValue> got;
        client->on("receive_message", [&](const Json& a) { got << toQt(a); });
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);

        peer.sendRaw(frame);
        // Exactly one log line per bad frame, stating that it was malformed.
        QTRY_COMPARE_WITH_TIMEOUT(log.size(), 1, 5000);
        QVERIFY(log.at(0).contains("malformed"));
        // The line names no content of the frame.
        QVERIFY(!log.at(0).contains("receive_message") && !log.at(0).contains("hello"));
        QVERIFY(got.isEmpty());
        // The connection goes on.
        peer.emitToAll("receive_message", {QJsonObject{{"id", "after"}}});
        // A normal event after the bad frame still arrives on the same connection.
        QTRY_COMPARE_WITH_TIMEOUT(got.size(), 1, 5000);
        QCOMPARE(disconnected.count(), 0);
        QVERIFY(client->isConnected());
    }

    // A large frame is decoded on a worker while the window keeps turning,
    // and a frame behind it is handled after it; a frame whose connection
    // closed while it was decoded is never handled.
    void largeFramesAreDecodedOnAWorker_data()
    {
        QTest::addColumn<bool>("closeWhileDecoding");
        QTest::newRow("in order") << false;
        QTest::newRow("closed while decoding") << true;
    }
    // A probe holds the worker's decoding so that the test can observe ordering and a close during
    // decoding.
    void largeFramesAreDecodedOnAWorker()
    {
        QFETCH(bool, closeWhileDecoding);
        SocketIoPeer peer;
        QVERIFY(peer.start());
        QStringList log;
        auto client = makeClient(peer.url(), Json{{"token", ""}}, &log);
        QStringList order;
        int bigKeys = -1;
        client->on("big", [&](const Json& a) {
            order << "big";
            // Records the key count of the single object argument; -1 if the shape differs or the
            // listener never runs.
            bigKeys = a.size() == 1 && a.at(0).is_object() ? int(a.at(0).size()) : -1;
        });
        client->on("small", [&](const Json&) { order << "small"; });
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);

        std::atomic<bool> decoding{false};
        QSemaphore letGo;
        std::atomic<QThread*> decodedOn{nullptr};
        // Called on the thread that decodes a large frame; it records that thread and blocks until
        // letGo is released.
        SocketIoClient::setWorkerDecodeProbeForTests([&] {
            decodedOn = QThread::currentThread();
            decoding = true;
            // Given up after a while only so that a client decoding on the
            // window's thread fails instead of hanging.
            letGo.tryAcquire(1, 10000);
        });
        // Releases any blocked probe and removes it whichever way the test ends.
        const auto restore = qScopeGuard([&] {
            letGo.release(10);
            SocketIoClient::setWorkerDecodeProbeForTests({});
        });
        QString big = QStringLiteral("42[\"big\",{");
        // 100000 keys make the frame at least kDecodeOnWorkerFrom long, which the next line
        // checks.
        for (int i = 0; i < 100000; ++i)
            big += (i ? QStringLiteral(",\"k") : QStringLiteral("\"k")) + QString::number(i) + QStringLiteral("\":") + QString::number(i);
        big += QStringLiteral("}]");
        QVERIFY(big.size() >= SocketIoClient::kDecodeOnWorkerFrom);
        peer.sendRaw(big);
        // Sent right behind the big frame; it has to wait for the big frame to be handled.
        peer.sendRaw(QStringLiteral("42[\"small\",1]"));
        // The window's loop turns (this wait runs it) while the decoding is
        // held on its worker.
        QTRY_VERIFY2_WITH_TIMEOUT(decoding.load(), qPrintable(log.join(u'\n') + order.join(u',')), 15000);
        // Decoding happens on a thread other than the test's.
        QVERIFY(decodedOn.load() != nullptr && decodedOn.load() != QThread::currentThread());
        if (closeWhileDecoding) {
            // Closing while the big frame is still held; letting the decode finish afterwards must
            // not deliver it.
            client->disconnectFromServer();
            letGo.release();
            // On a new connection the next frame is the first handled: the
            // old one's frames went with it.
            client->connectToServer();
            QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 10000);
            peer.sendRaw(QStringLiteral("42[\"small\",2]"));
            QTRY_COMPARE_WITH_TIMEOUT(order, QStringList{"small"}, 10000);
            // The big frame's listener never ran.
            QCOMPARE(bigKeys, -1);
            return;
        }
        // While the big frame is held, the small one waits behind it.
        QVERIFY(order.isEmpty());
        letGo.release();
        QTRY_COMPARE_WITH_TIMEOUT(order, (QStringList{"big", "small"}), 10000);
        QCOMPARE(bigKeys, 100000);
    }

    // A message larger than the client allows closes the connection (the
    // frame is refused by its announced length, never held whole) with a
    // line in the log; the reconnection goes on and the next message
    // arrives. One of exactly the limit arrives as any other.
    void messagesOverTheLimitCloseTheConnection_data()
    {
        // 0 tests a frame of exactly the limit; larger values test refusal.
        QTest::addColumn<int>("excess");   // bytes of the frame beyond the limit
        QTest::newRow("at the limit") << 0;
        QTest::newRow("one byte over") << 1;
        QTest::newRow("megabytes over") << 3 * 1024 * 1024;
    }
    void messagesOverTheLimitCloseTheConnection()
    {
        QFETCH(int, excess);
        // 64 * 1024 = 65536, the figure in the expected log line.
        constexpr int kLimit = 64 * 1024;
        SocketIoPeer peer;
        QVERIFY(peer.start());
        QStringList log;
        auto client = makeClient(peer.url(), Json{{"token", ""}}, &log, kLimit);
        QStringList got;
        // Records the length of the received string, so the whole content can be checked.
        client->on("big", [&](const Json& a) { got << QStringLiteral("big %1").arg(a.at(0).get<std::string>().size()); });
        client->on("small", [&](const Json&) { got << "small"; });
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);

        // An event frame of the limit's size plus the excess, in bytes.
        const QString head = QStringLiteral("42[\"big\",\"");
        const QString tail = QStringLiteral("\"]");
        // The head is 10 characters and the tail 2, all ASCII: at excess 0, text = 65536 - 12 =
        // 65524, so the frame is exactly 65536 bytes.
        const qsizetype text = kLimit + excess - head.size() - tail.size();
        peer.sendRaw(head + QString(text, u'x') + tail);
        if (excess == 0) {
            // At the limit the event arrives whole and the connection stays up.
            QTRY_COMPARE_WITH_TIMEOUT(got, QStringList{QStringLiteral("big %1").arg(text)}, 10000);
            QCOMPARE(disconnected.count(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 10000);
        // Over the limit, the disconnect reason is "message too large".
        QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("message too large"));
        QVERIFY2(log.contains(QStringLiteral("Socket.IO: a message larger than 65536 bytes closed the connection")),
                 qPrintable(log.join(u'\n')));
        // The client reconnects on its own and the next event arrives.
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 10000);
        peer.emitToAll("small", {1});
        QTRY_COMPARE_WITH_TIMEOUT(got, QStringList{"small"}, 10000);
    }

    // A reading listener's reader runs where its frame is decoded: on the
    // decoding worker for a large frame, on the client's thread for a small
    // one; its values reach the listener in the order the frames came.
    void readersRunWhereTheFrameIsDecoded()
    {
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", ""}});
        QList<QThread*> readOn;
        QMutex readOnLock;
        QStringList got;
        // The reader turns the arguments into a QVariant where the frame is decoded; the second
        // function receives that value on the client's thread.
        client->on(
            "text",
            [&](const Json& a) {
                QMutexLocker locker(&readOnLock);
                readOn << QThread::currentThread();
                return QVariant(QString::fromStdString(a.at(0).get<std::string>()));
            },
            [&](const QVariant& v) { got << QString::number(v.toString().size()); });
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        // The content alone is kDecodeOnWorkerFrom long, so the frame is larger and goes to the
        // worker.
        const QString large(SocketIoClient::kDecodeOnWorkerFrom, u'y');
        peer.emitToAll("text", {large});
        peer.emitToAll("text", {"short"});
        // The values arrive in frame order: the large one's length first, then 5.
        QTRY_COMPARE_WITH_TIMEOUT(got, (QStringList{QString::number(large.size()), "5"}), 10000);
        QMutexLocker locker(&readOnLock);
        QCOMPARE(readOn.size(), 2);
        // The large frame was read on a worker and the short one on the test's thread.
        QVERIFY(readOn.at(0) != QThread::currentThread());
        QCOMPARE(readOn.at(1), QThread::currentThread());
    }

    // A server-side disconnect stops automatic reconnection; only an explicit connect reopens.
    void serverSideDisconnectIsFinal()
    {
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", ""}});
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        peer.command({{"cmd", "kick"}});
        QTRY_COMPARE_WITH_TIMEOUT(disconnected.count(), 1, 5000);
        // The kick is reported as a server disconnect.
        QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("io server disconnect"));
        QTest::qWait(1000);
        // A second passes without any automatic reconnection.
        QCOMPARE(connected.count(), 1);
        // An explicit connect opens it again.
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 2, 10000);
    }

    // A client disconnect is signalled synchronously, and the server sees the namespace closed.
    void clientDisconnectIsSeenByServer()
    {
        SocketIoPeer peer;
        QVERIFY(peer.start());
        auto client = makeClient(peer.url(), Json{{"token", ""}});
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
        client->connectToServer();
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        client->disconnectFromServer();
        // No wait needed: disconnected fires inside disconnectFromServer.
        QCOMPARE(disconnected.count(), 1);
        QCOMPARE(disconnected.at(0).at(0).toString(), QStringLiteral("io client disconnect"));
        QTRY_VERIFY_WITH_TIMEOUT(peer.find("disconnect").has_value(), 5000);
        QCOMPARE(peer.find("disconnect")->value("reason").toString(), QStringLiteral("client namespace disconnect"));
        QTest::qWait(600);
        // No reconnection follows a client's own disconnect.
        QCOMPARE(connected.count(), 1);
    }

    // A peer that accepts the TCP connection and never answers: the attempt
    // fails after the time-out and another one follows.
    void silentPeerTimesOut()
    {
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> accepted;
        // Sockets from nextPendingConnection are children of the server and are freed with it.
        QObject::connect(&silent, &QTcpServer::newConnection, [&] { accepted << silent.nextPendingConnection(); });
        SocketIoClient::Options o;
        o.url = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(silent.serverPort()));
        // A 500 ms time-out and a fixed 100 ms delay, with equal base and cap, make each attempt
        // quick.
        o.timeoutMs = 500;
        o.reconnectionDelayMs = 100;
        o.reconnectionDelayMaxMs = 100;
        o.log = [](const QString&) {};
        SocketIoClient client(o);
        QSignalSpy errors(&client, &SocketIoClient::error);
        client.connectToServer();
        QTRY_VERIFY_WITH_TIMEOUT(errors.count() >= 1, 10000);
        // The first failure is reported as a time-out.
        QCOMPARE(errors.at(0).at(0).toString(), QStringLiteral("timeout"));
        // A second accepted TCP connection shows that another attempt followed.
        QTRY_VERIFY_WITH_TIMEOUT(accepted.size() >= 2, 10000);
        client.disconnectFromServer();
    }

    // A server that speaks the handshake from frames of the test's own: an
    // open packet whose ping values do not fit an int (their sum once
    // overflowed into a window of 1 ms, and every connection dropped at
    // once with "ping timeout"), or a refusal with a text.
    void handshakeFromRawFrames_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("namespaceAnswer");
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("ping values at the int limit")
            << R"(0{"sid":"s","pingInterval":2147483647,"pingTimeout":2147483647})" << "40{\"sid\":\"n\"}" << true << "";
        QTest::newRow("ping values beyond any integer")
            << R"(0{"sid":"s","pingInterval":18446744073709551615,"pingTimeout":9007199254740993})"
            << "40{\"sid\":\"n\"}" << true << "";
        QTest::newRow("refusal as a text") << R"(0{"sid":"s","pingInterval":25000,"pingTimeout":20000})"
                                           << "44\"not allowed\"" << false << "not allowed";
        QTest::newRow("refusal as an object") << R"(0{"sid":"s","pingInterval":25000,"pingTimeout":20000})"
                                              << "44{\"message\":\"unauthorized\"}" << false << "unauthorized";
    }
    // A plain WebSocket server sends the row's open packet on every connection and answers the
    // client's namespace connect with the row's frame.
    void handshakeFromRawFrames()
    {
        QFETCH(QString, open);
        QFETCH(QString, namespaceAnswer);
        QFETCH(bool, connects);
        QFETCH(QString, refusal);
        QWebSocketServer server(QStringLiteral("raw"), QWebSocketServer::NonSecureMode);
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // The server's side of each connection, ours to free whichever way
        // the case ends.
        std::vector<std::unique_ptr<QWebSocket>> peers;
        QObject::connect(&server, &QWebSocketServer::newConnection, [&] {
            QWebSocket* ws = server.nextPendingConnection();
            peers.emplace_back(ws);
            QObject::connect(ws, &QWebSocket::textMessageReceived, ws, [ws, namespaceAnswer](const QString& frame) {
                // Only the namespace connect frame is answered; other frames get no reply.
                if (frame.startsWith(u"40"))
                    ws->sendTextMessage(namespaceAnswer);
            });
            ws->sendTextMessage(open);
        });
        QStringList log;
        // Empty auth, since this server ignores it.
        auto client = makeClient(QStringLiteral("http://127.0.0.1:%1").arg(server.serverPort()), Json::object(), &log);
        QSignalSpy connected(client.get(), &SocketIoClient::connected);
        QSignalSpy disconnected(client.get(), &SocketIoClient::disconnected);
        QSignalSpy refused(client.get(), &SocketIoClient::connectError);
        client->connectToServer();
        if (!connects) {
            QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 10000);
            QCOMPARE(refused.at(0).at(0).toString(), refusal);
            QCOMPARE(connected.count(), 0);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(connected.count(), 1, 10000);
        // The ping window is the server's (capped), not a millisecond.
        QTest::qWait(1000);
        QCOMPARE(disconnected.count(), 0);
        QVERIFY(client->isConnected());
        // Large ping values must not produce any log line either.
        QVERIFY2(log.isEmpty(), qPrintable(log.join(u'\n')));
        client->disconnectFromServer();
    }
};

VENDROVA_TEST_MAIN(TestSocketIoClient)
#include "tst_socketio_client.moc"
