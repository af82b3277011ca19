// SocketService against the real npm Socket.IO server on loopback, with
// the session store on memory tokens.

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QWebSocket>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "core/first_frame.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "services/deep_link_service.h"
#include "services/socket_service.h"
#include "services/voucher_service.h"
#include <socketio/socketio_client.h>
#include "socketio_peer.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
// Stands in for a conversation page: its handler method is passed to
// onMessageReceived and offMessageReceived.
class Page : public QObject {
public:
    // Maps handed to onMessage, in the order they arrived; the tests count them to see how often a
    // handler ran.
    QList<QVariantMap> received;
    QList<QVariantMap> receivedByOther;
    // Two distinct methods on one class let the tests register the same object twice and remove
    // one method without the other.
    void onMessage(const QVariantMap& m) { received << m; }
    void onOther(const QVariantMap& m) { receivedByOther << m; }
};

// What reaches the console while it lives (category and text of every
// message), with the given logging rules in force.
class ConsoleCapture {
public:
    // The rules are applied before the handler is installed, so only messages that pass them reach
    // handle. The shared list is cleared first because it outlives any single capture.
    explicit ConsoleCapture(const QString& rules)
    {
        lines().clear();
        QLoggingCategory::setFilterRules(rules);
        s_previous = qInstallMessageHandler(&ConsoleCapture::handle);
    }
    // Puts back whatever handler was in force when the capture was made, so later tests keep their
    // normal output.
    ~ConsoleCapture()
    {
        qInstallMessageHandler(s_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Returns (category, text) pairs whose text begins with prefix, in the order they were logged.
    // An empty result means nothing with that prefix reached the console.
    QList<QPair<QString, QString>> linesStartingWith(const QString& prefix) const
    {
        QList<QPair<QString, QString>> out;
        for (const auto& l : lines())
            if (l.second.startsWith(prefix))
                out << l;
        return out;
    }

private:
    // A function-local static gives the static handle, which cannot reach an instance, one list to
    // append to; every capture shares it.
    static QList<QPair<QString, QString>>& lines()
    {
        static QList<QPair<QString, QString>> l;
        return l;
    }
    // Records the line and then forwards it to the previous handler, so captured messages still
    // appear in the test output. A message without a category is stored with empty category text.
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        lines() << qMakePair(QString::fromLatin1(context.category ? context.category : ""), message);
        if (s_previous)
            s_previous(type, context, message);
    }
    // The handler that qInstallMessageHandler returned when the capture was made; the destructor
    // reinstalls it.
    static inline QtMessageHandler s_previous = nullptr;
};

// Reads key from the first argument of an event the peer recorded. For
// {"name":"join","args":[{"conversation_id":"c1"}]} and key "conversation_id" it gives "c1"; a
// missing argument or key gives an empty string.
QString argOf(const QJsonObject& event, const char* key)
{
    return event.value("args").toArray().at(0).toObject().value(key).toString();
}
} // namespace

// Each test starts from a fresh session on an in-memory token store, a live peer that refuses the
// token "revoked", and a log sink collecting the service's lines; cleanup removes them again.
class TestSocketService : public QObject {
    Q_OBJECT

    std::unique_ptr<SocketIoPeer> m_peer;
    // Lines the log sink received. init clears it, and some tests clear it again partway through
    // so that only later lines are checked.
    QStringList m_log;
    // Handle returned by addLogSink, handed back to removeLogSink in cleanup; -1 until the first
    // init.
    int m_sink = -1;

    // Only stores the token in the session; as the tests show, the service sends it at its next
    // connection attempt.
    void signIn(const QString& token) { SessionManager::setAuth(token); }

    // The service as start-up makes it: registered permanently, init awaited.
    SocketService* startService()
    {
        // Setting the socket URL variable to the peer's loopback address before the service exists
        // points its connection at the test server instead of any configured host.
        qputenv("VENDROVA_SOCKET_URL", m_peer->url().toUtf8());
        // A 100 to 400 ms back-off and a 3 s time-out keep the reconnection tests short. The
        // second argument registers the service permanently, as start-up does.
        auto* service = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 400, .timeoutMs = 3000}), true);
        // awaitTask runs the event loop until init completes and returns the service it produced.
        auto task = service->init();
        SocketService* result = awaitTask(task);
        return result;
    }

    // Polls isConnected for up to 10 s, running events in between so that the connection can
    // progress.
    bool waitConnected(SocketService* s) { return QTest::qWaitFor([s] { return s->isConnected(); }, 10000); }

private slots:
    // The memory store is installed before initSharedPrefrence runs, so the load reads it. The
    // peer is started last and refuses only the token "revoked".
    void init()
    {
        SessionManager::resetForTests();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        auto load = SessionManager::initSharedPrefrence();
        awaitTask(load);
        m_log.clear();
        m_sink = addLogSink([this](const QString& line) { m_log << line; });
        m_peer = std::make_unique<SocketIoPeer>(SocketIoPeer::Settings{.refuseToken = "revoked"});
        QVERIFY(m_peer->start());
    }
    // The registry goes first so that the service and its socket are gone before the peer stops.
    // The sink is removed before the test object can be used again, because its lambda captures
    // this.
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        removeLogSink(m_sink);
        m_peer.reset();
    }

    void initConnectsWithStoredToken_data()
    {
        QTest::addColumn<QString>("token");
        // Signed out, the auth object still carries a token key, with an empty value.
        QTest::newRow("signed out") << "";
        QTest::newRow("signed in") << "stored-access-token";
    }
    void initConnectsWithStoredToken()
    {
        QFETCH(QString, token);
        if (!token.isEmpty())
            signIn(token);
        SocketService* service = startService();
        QVERIFY(service);
        // to() has to return the instance the registry holds, not a separate one.
        QCOMPARE(SocketService::to(), service);
        QSignalSpy changed(service, &SocketService::isConnectedChanged);
        QVERIFY(waitConnected(service));
        // Exactly one change signal from startup to connected: no intermediate flip from a failed
        // or repeated attempt.
        QCOMPARE(changed.count(), 1);
        // The peer records the connection asynchronously, so the check waits for it.
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->find("connection").has_value(), 5000);
        QCOMPARE(m_peer->find("connection")->value("auth").toObject(), QJsonObject({{"token", token}}));
        QVERIFY(m_log.contains("Socket connected"));
        // No log line carries the token.
        for (const QString& line : m_log)
            QVERIFY(token.isEmpty() || !line.contains(token));
    }

    // Production settings: the standard back-off and time-out, the default
    // path, WebSocket on the configured origin.
    void defaultConnectionSettings()
    {
        // A default-constructed service, so every option checked below is its built-in value.
        qputenv("VENDROVA_SOCKET_URL", m_peer->url().toUtf8());
        auto* service = ServiceRegistry::instance().put(new SocketService, true);
        auto task = service->init();
        awaitTask(task);
        const SocketIoClient::Options& o = service->socket()->options();
        // Base delay 1000 ms, cap 5000 ms and randomization factor 0.5: with the back-off formula
        // used in the client tests, the first retry falls between 500 and 1500 ms.
        QCOMPARE(o.reconnectionDelayMs, 1000);
        QCOMPARE(o.reconnectionDelayMaxMs, 5000);
        QCOMPARE(o.randomizationFactor, 0.5);
        QCOMPARE(o.timeoutMs, 20000);
        QVERIFY(o.reconnection);
        // The http origin becomes ws with the Socket.IO path, engine version 4 and the websocket
        // transport only.
        QCOMPARE(service->socket()->endpoint().toString(),
                 QStringLiteral("ws://127.0.0.1:%1/socket.io/?EIO=4&transport=websocket").arg(m_peer->port()));
        QVERIFY(waitConnected(service));
        // A second init keeps the one socket.
        SocketIoClient* socket = service->socket();
        // init on a service that is already running must return the same service and keep its
        // socket, not open a second connection.
        auto again = service->init();
        QCOMPARE(awaitTask(again), service);
        QCOMPARE(service->socket(), socket);
    }

    void initWithServerDownLogsAndRetries()
    {
        // Remembered so that the restarted peer can be shown to be on the same port the service
        // keeps retrying.
        const int port = m_peer->port();
        m_peer->stop();
        SocketService* service = startService();
        // Two error lines show that the service retries after the first failure rather than giving
        // up.
        QTRY_VERIFY_WITH_TIMEOUT(m_log.filter(QRegularExpression("^Socket error: ")).size() >= 2, 10000);
        QVERIFY(!service->isConnected());
        // Made while disconnected, so it waits in the client's buffer and is also tracked as a
        // joined room.
        service->joinRoom("c1");
        QVERIFY(m_peer->start());
        QCOMPARE(m_peer->port(), port);
        QVERIFY(waitConnected(service));
        // The join made while down arrives once.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 1, 5000);
        // The extra wait catches a second copy: the buffered join and the rejoin of tracked rooms
        // must not both go out.
        QTest::qWait(300);
        QCOMPARE(m_peer->events().size(), 1);
        QCOMPARE(argOf(m_peer->events().at(0), "conversation_id"), QStringLiteral("c1"));
    }

    void reconnectWithTokenSendsNewToken_data()
    {
        QTest::addColumn<bool>("serverDownMeanwhile");
        QTest::newRow("connected") << false;
        QTest::newRow("connection down") << true;
    }
    void reconnectWithTokenSendsNewToken()
    {
        // Covers reconnectWithToken both while connected and while the server is away.
        QFETCH(bool, serverDownMeanwhile);
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        if (serverDownMeanwhile) {
            m_peer->stop();
            QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), 10000);
        }
        m_log.clear();
        // The new token is stored before the reconnection is requested, so the new attempt picks
        // it up.
        signIn("new-user-token");
        SocketService::to()->reconnectWithToken();
        // The disconnect happens synchronously inside reconnectWithToken, with no event loop turn
        // needed.
        QVERIFY(!service->isConnected());
        if (serverDownMeanwhile) {
            // Cleared before the restart so that the connection lines checked below all come from
            // after the token change.
            m_peer->clearLines();
            QVERIFY(m_peer->start());
        } else {
            // Connected case: the forced reconnection logs exactly one disconnect.
            QCOMPARE(m_log.count("Socket disconnected"), 1);
        }
        QVERIFY(waitConnected(service));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->linesOf("connection").size() >= 1, 5000);
        QCOMPARE(m_peer->linesOf("connection").last().value("token").toString(), QStringLiteral("new-user-token"));
        if (!serverDownMeanwhile) {
            // Connected case: the first connection plus the forced one, and the server also saw
            // the old one close.
            QCOMPARE(m_peer->linesOf("connection").size(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(m_peer->find("disconnect").has_value(), 5000);
        }
    }

    // The peer refuses the token "revoked", so the forced reconnection is turned away.
    void tokenNotAcceptedStaysDisconnected()
    {
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        signIn("revoked");
        service->reconnectWithToken();
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->find("refused").has_value(), 10000);
        // The wait ensures that no later attempt slips in and connects after the refusal.
        QTest::qWait(300);
        QVERIFY(!service->isConnected());
    }

    // A refresh or a business switch stores a token and nothing else: the
    // connection stays as it is, and the next connection attempt, whenever
    // it comes, carries the token stored by then.
    void tokenStoredWithoutReconnectIsSentAtNextReconnection_data()
    {
        QTest::addColumn<bool>("storedWhileDown");
        QTest::newRow("stored while connected") << false;
        QTest::newRow("stored while the server is away") << true;
    }
    void tokenStoredWithoutReconnectIsSentAtNextReconnection()
    {
        QFETCH(bool, storedWhileDown);
        signIn("first-token");
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        // The first connection has to carry the token that was stored before start-up.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->linesOf("connection").size(), 1, 5000);
        QCOMPARE(m_peer->linesOf("connection").at(0).value("token").toString(), QStringLiteral("first-token"));
        if (storedWhileDown) {
            m_peer->stop();
            QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), 10000);
            signIn("refreshed-token");
        } else {
            signIn("refreshed-token");
            // Storing it forces no reconnection.
            QTest::qWait(500);
            QVERIFY(service->isConnected());
            QCOMPARE(m_peer->linesOf("connection").size(), 1);
            QVERIFY(!m_peer->find("disconnect").has_value());
            // Only the restart of the server makes the service connect again.
            m_peer->stop();
        }
        // Clears the first connection's lines so that find returns the connection made after the
        // restart.
        m_peer->clearLines();
        QVERIFY(m_peer->start());
        QVERIFY(waitConnected(service));
        // The peer's record may lag behind the service's connected state, hence the separate wait.
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->find("connection").has_value(), 15000);
        QCOMPARE(m_peer->find("connection")->value("auth").toObject(), QJsonObject({{"token", "refreshed-token"}}));
    }

    void roomEventsCarryExactPayloads_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("event");
        QTest::addColumn<QJsonObject>("payload");
        QTest::newRow("join") << "join" << "join" << QJsonObject{{"conversation_id", "conv-42"}};
        QTest::newRow("leave") << "leave" << "leave" << QJsonObject{{"conversation_id", "conv-42"}};
        // The send row puts non-ASCII text and a percent sign into the content to show that it
        // reaches the server byte for byte.
        QTest::newRow("send") << "send" << "send_message"
                              << QJsonObject{{"conversation_id", "conv-42"}, {"content", "Ṣé ó wà? 10% off"},
                                             {"sender_type", "BUSINESS"}, {"sender_id", "user-9"}};
    }
    void roomEventsCarryExactPayloads()
    {
        QFETCH(QString, action);
        QFETCH(QString, event);
        QFETCH(QJsonObject, payload);
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        // Each row triggers exactly one service call; the event name and payload the server sees
        // must match the row.
        if (action == "join")
            service->joinRoom("conv-42");
        else if (action == "leave")
            service->leaveRoom("conv-42");
        else
            service->sendMessage("conv-42", payload["content"].toString(), "BUSINESS", "user-9");
        // A count of one also shows that connecting emitted nothing else on its own.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 1, 5000);
        QCOMPARE(m_peer->events().at(0).value("name").toString(), event);
        // The arguments are exactly one object, the payload, with no extra fields.
        QCOMPARE(m_peer->events().at(0).value("args").toArray(), QJsonArray{payload});
    }

    // Handlers are told apart by object and method together, so the same object with two methods
    // counts twice.
    void messagesReachEveryHandler()
    {
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        Page first, second;
        service->onMessageReceived(&first, &Page::onMessage);
        service->onMessageReceived(&second, &Page::onMessage);
        service->onMessageReceived(&first, &Page::onOther);
        // Removing what was never added changes nothing.
        Page stranger;
        // A stranger never added, and a method of second that was never added, leave the count at
        // 3.
        service->offMessageReceived(&stranger, &Page::onMessage);
        service->offMessageReceived(&second, &Page::onOther);
        // first with onMessage, second with onMessage, and first with onOther.
        QCOMPARE(service->messageHandlerCount(), 3);

        const QJsonObject message{{"id", "m1"}, {"conversation_id", "c1"}, {"sender_type", "USER"},
                                  {"sender_id", "u1"}, {"content", "hi"}, {"created_at", "2026-12-14T10:00:00.000Z"}};
        // One push reaches all three registrations: each of first's two methods and second's one.
        m_peer->emitToAll("receive_message", {message});
        QTRY_COMPARE_WITH_TIMEOUT(second.received.size(), 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(first.received.size(), 1, 5000);
        QCOMPARE(first.receivedByOther.size(), 1);
        QCOMPARE(first.received.at(0), message.toVariantMap());

        // Same method of the same object: only that one goes.
        service->offMessageReceived(&first, &Page::onMessage);
        // Only first's onMessage entry is removed; first's onOther and second's onMessage stay
        // registered.
        QCOMPARE(service->messageHandlerCount(), 2);
        m_peer->emitToAll("receive_message", {message});
        QTRY_COMPARE_WITH_TIMEOUT(second.received.size(), 2, 5000);
        // first.received stays at 1 while receivedByOther grows to 2, so the removal hit only that
        // method.
        QCOMPARE(first.received.size(), 1);
        QCOMPARE(first.receivedByOther.size(), 2);

        // A page destroyed without unregistering is not called.
        {
            // The page is destroyed at the end of this scope without calling offMessageReceived.
            Page shortLived;
            service->onMessageReceived(&shortLived, &Page::onMessage);
        }
        m_peer->emitToAll("receive_message", {message});
        QTRY_COMPARE_WITH_TIMEOUT(second.received.size(), 3, 5000);
        // Registering shortLived raised the count to 3; it is back to 2 once the object is gone,
        // and the push did not reach it.
        QCOMPARE(service->messageHandlerCount(), 2);
    }

    // The connection takes messages up to the client's limit: a larger one
    // closes it with a line in the log, the service reconnects (its rooms
    // joined again) and the pages get the next message; one within the
    // limit reaches them whole, made into the page's map off the window's
    // thread when it is large.
    void messagesOverTheLimitCloseTheConnection()
    {
        // The service uses the client's default limit, checked just below.
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        QCOMPARE(service->socket()->options().maxMessageBytes, SocketIoClient::kMaxMessageBytes);
        Page page;
        service->onMessageReceived(&page, &Page::onMessage);
        // The join gives the peer one event now, so that the rejoin after the forced reconnection
        // shows up as a second event.
        service->joinRoom("c1");
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 1, 5000);
        const auto message = [](const QString& id, const QString& content) {
            return QJsonObject{{"id", id}, {"conversation_id", "c1"}, {"content", content}};
        };
        // Within the limit, though large: whole.
        const QString large(int(SocketIoClient::kMaxMessageBytes) - 1024, u'a');
        m_peer->emitToAll("receive_message", {message("m-large", large)});
        QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, 10000);
        QCOMPARE(page.received.at(0).value("content").toString(), large);

        // The spy is made after the large message so that its first entry is the loss caused by
        // the oversized one.
        QSignalSpy changes(service, &SocketService::isConnectedChanged);
        // Content alone of exactly the limit, plus the event envelope, makes the frame exceed it.
        m_peer->emitToAll("receive_message", {message("m-over", QString(int(SocketIoClient::kMaxMessageBytes), u'b'))});
        QTRY_VERIFY_WITH_TIMEOUT(changes.count() >= 1, 10000);
        // The first change reports false, the closed connection, before any reconnection.
        QCOMPARE(changes.at(0).at(0).toBool(), false);
        QVERIFY2(m_log.contains(QStringLiteral("Socket.IO: a message larger than %1 bytes closed the connection")
                                    .arg(SocketIoClient::kMaxMessageBytes)),
                 qPrintable(m_log.join(u'\n')));
        QVERIFY(waitConnected(service));
        // Joined again on the new connection.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 2, 5000);
        m_peer->emitToAll("receive_message", {message("m-next", "hi")});
        QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 2, 10000);
        QCOMPARE(page.received.at(1).value("id").toString(), QStringLiteral("m-next"));
    }

    void roomsJoinedAgainAfterReconnection()
    {
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        // After these three calls the tracked rooms are a only; b was left.
        service->joinRoom("a");
        service->joinRoom("b");
        service->leaveRoom("b");
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 3, 5000);

        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), 10000);
        // Tracked as a room and buffered, so after the restart it could go out twice unless the
        // service avoids that.
        service->joinRoom("c"); // waits in the send buffer
        m_peer->clearLines();
        QVERIFY(m_peer->start());
        QVERIFY(waitConnected(service));
        // Two joins, a and c: b is not rejoined and c is not sent twice. The extra wait catches
        // any late duplicate.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 2, 5000);
        QTest::qWait(300);
        QStringList joined;
        for (const auto& e : m_peer->events()) {
            QCOMPARE(e.value("name").toString(), QStringLiteral("join"));
            joined << argOf(e, "conversation_id");
        }
        // Sorted because the rejoin of tracked rooms and the flush of the buffer need not arrive
        // in a fixed order.
        joined.sort();
        QCOMPARE(joined, QStringList({"a", "c"}));
        QCOMPARE(service->rooms(), QStringList({"a", "c"}));
    }

    void clearedSessionDropsTheUsersConnection()
    {
        signIn("user-token");
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        service->joinRoom("private-chat");
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 1, 5000);

        // Clearing the session makes the service connect again on its own, now without a token.
        SessionManager::clearSession();
        // The first connection with the user's token plus the new one.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->linesOf("connection").size(), 2, 10000);
        QCOMPARE(m_peer->linesOf("connection").last().value("token").toString(), QString());
        QVERIFY(waitConnected(service));
        QTest::qWait(300);
        // The rooms of the previous user are not joined on the new connection.
        QCOMPARE(m_peer->events().size(), 1);
        // The previous user's rooms are forgotten, so nothing is rejoined.
        QVERIFY(service->rooms().isEmpty());
    }

    // Sign-out while the server is away: what the previous user queued to
    // send is dropped, and the next user's sends still wait and go out.
    void clearedSessionDropsQueuedSends_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("join") << "join";
        QTest::newRow("leave") << "leave";
        QTest::newRow("send_message") << "send";
    }
    // Each row leaves one item queued while disconnected, then signs out before the server
    // returns.
    void clearedSessionDropsQueuedSends()
    {
        QFETCH(QString, action);
        signIn("user-token");
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), 10000);
        if (action == "join")
            service->joinRoom("private-chat");
        else if (action == "leave")
            service->leaveRoom("private-chat");
        else
            service->sendMessage("private-chat", "my address is ...", "USER", "u-1");
        // The single queued item is in the client's buffer.
        QCOMPARE(service->socket()->bufferedCount(), 1);

        SessionManager::clearSession();
        // Queued after the sign-out, so it must survive where the earlier one is dropped.
        service->joinRoom("next-users-chat"); // waits for the new connection
        m_peer->clearLines();
        QVERIFY(m_peer->start());
        QVERIFY(waitConnected(service));
        QTRY_VERIFY_WITH_TIMEOUT(m_peer->find("connection").has_value(), 5000);
        // The new connection carries no token.
        QCOMPARE(m_peer->find("connection")->value("token").toString(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 1, 5000);
        QTest::qWait(300);
        // Only the next user's join reaches the server; the queued item from before the sign-out
        // is gone.
        QCOMPARE(m_peer->events().size(), 1);
        QCOMPARE(m_peer->events().at(0).value("name").toString(), QStringLiteral("join"));
        QCOMPARE(argOf(m_peer->events().at(0), "conversation_id"), QStringLiteral("next-users-chat"));
    }

    // The server restarts several times: a message emitted once reaches the
    // server once, and one pushed once reaches the page once.
    void messageDeliveredOnceAcrossReconnects_data()
    {
        QTest::addColumn<QString>("when");
        QTest::newRow("sent while connected") << "sent connected";
        QTest::newRow("sent while the server is away") << "sent down";
        QTest::newRow("received after the reconnections") << "received";
    }
    // Covers a message sent while connected, one sent while the server is away, and one pushed by
    // the server after three restarts.
    void messageDeliveredOnceAcrossReconnects()
    {
        QFETCH(QString, when);
        SocketService* service = startService();
        QVERIFY(waitConnected(service));
        Page page;
        service->onMessageReceived(&page, &Page::onMessage);
        // Counts send_message events the peer has recorded; nothing in this test clears them, so
        // the count runs across every restart.
        const auto sends = [this] {
            int n = 0;
            for (const auto& e : m_peer->events())
                n += e.value("name").toString() == "send_message" ? 1 : 0;
            return n;
        };
        const auto send = [service] { service->sendMessage("c1", "only once", "USER", "u-1"); };
        if (when == "sent connected") {
            send();
            QTRY_COMPARE_WITH_TIMEOUT(sends(), 1, 5000);
        }
        // Made after the first connection, so each restart adds a loss and a reconnect: three
        // restarts give six changes.
        QSignalSpy connects(service, &SocketService::isConnectedChanged);
        for (int restart = 0; restart < 3; ++restart) {
            m_peer->stop();
            QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), 10000);
            // Queued during the first outage only.
            if (when == "sent down" && restart == 0)
                send();
            QVERIFY(m_peer->start());
            QVERIFY(waitConnected(service));
            // Flushed on this connection; it must not go out again later.
            if (when == "sent down" && restart == 0)
                QTRY_COMPARE_WITH_TIMEOUT(sends(), 1, 5000);
        }
        QCOMPARE(connects.count(), 6); // three losses, three connections
        if (when == "received") {
            m_peer->emitToAll("receive_message", {QJsonObject{{"id", "m1"}, {"conversation_id", "c1"}, {"content", "hi"}}});
            QTRY_COMPARE_WITH_TIMEOUT(page.received.size(), 1, 5000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(sends(), 1, 5000);
        }
        // A half-second wait for any late duplicate before the final counts.
        QTest::qWait(500);
        QCOMPARE(page.received.size(), when == "received" ? 1 : 0);
        // The received row sends nothing; the other rows send exactly once, with nothing left
        // buffered.
        QCOMPARE(sends(), when == "received" ? 0 : 1);
        QCOMPARE(service->socket()->bufferedCount(), 0);
    }

    // The line of every failed attempt (and of connect and disconnect) is a
    // debug line of the category "vendrova.socket": on the console only when
    // debug logging is turned on for it; the log sinks always get it.
    void socketLinesReachConsoleOnlyWithDebugLogging_data()
    {
        QTest::addColumn<QString>("rules");
        QTest::addColumn<bool>("shown");
        QTest::newRow("default rules") << QString() << false;
        QTest::newRow("socket debug logging on") << "vendrova.socket.debug=true" << true;
        QTest::newRow("all debug logging on") << "*.debug=true" << true;
        // A rule for another category does not switch on this service's debug lines.
        QTest::newRow("another category on") << "vendrova.sync.debug=true" << false;
    }
    void socketLinesReachConsoleOnlyWithDebugLogging()
    {
        QFETCH(QString, rules);
        QFETCH(bool, shown);
        // Created before the service exists, so its rules govern every line the service logs in
        // this test.
        ConsoleCapture console(rules);
        m_peer->stop();
        SocketService* service = startService();
        // The server is down, so at least two failed attempts are logged before it comes back.
        QTRY_VERIFY_WITH_TIMEOUT(m_log.filter(QRegularExpression("^Socket error: ")).size() >= 2, 10000);
        QVERIFY(m_peer->start());
        QVERIFY(waitConnected(service));
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!service->isConnected(), 10000);
        // The sink receives connect and disconnect lines under every rule set, whatever the
        // console shows.
        QVERIFY(m_log.contains("Socket connected"));
        QVERIFY(m_log.contains("Socket disconnected"));

        const QStringList prefixes{"Socket error: ", "Socket connected", "Socket disconnected"};
        for (const QString& prefix : prefixes) {
            const auto lines = console.linesStartingWith(prefix);
            // Lines for each prefix appear on the console exactly when the row expects them, and
            // every one carries the socket category.
            QVERIFY2(lines.isEmpty() != shown, qPrintable(prefix));
            for (const auto& line : lines)
                QCOMPARE(line.first, QStringLiteral("vendrova.socket"));
        }
    }

    // During start-up the connection waits for the window's first frame:
    // its socket (and the TLS libraries behind it) is not made before. What
    // happens meanwhile is kept: a reconnection asked for connects at once,
    // once; a window closed undrawn lets it connect; a service gone by then
    // is left alone.
    void connectionWaitsForTheFirstFrame_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("frame drawn") << "";
        QTest::newRow("reconnect with a new token") << "reconnect";
        QTest::newRow("signed out") << "sign out";
        QTest::newRow("window closed undrawn") << "close window";
        QTest::newRow("service gone") << "service gone";
    }
    // Rows that change state before the first frame: reconnect, sign out, window closed, service
    // destroyed, or none.
    void connectionWaitsForTheFirstFrame()
    {
        QFETCH(QString, meanwhile);
        auto window = std::make_unique<QQuickWindow>();
        window->resize(200, 200);
        // From here until the window draws a frame, FirstFrame reports waiting.
        FirstFrame::watch(window.get());
        QVERIFY(FirstFrame::waiting());
        // A QPointer so that the service-gone row can see the object destroyed.
        QPointer<SocketService> service = startService();
        QVERIFY(service);
        // No socket yet, and nothing reached the server.
        QVERIFY(service->socket()->findChildren<QWebSocket*>().isEmpty());
        QVERIFY(!service->isConnected());

        QString token;
        if (meanwhile == "reconnect") {
            token = QStringLiteral("new-access-token");
            signIn(token);
            service->reconnectWithToken();
            // A requested reconnection connects at once, without waiting for the frame.
            QVERIFY(waitConnected(service));
        } else if (meanwhile == "sign out") {
            signIn(QStringLiteral("user-token"));
            service->joinRoom(QStringLiteral("private-chat"));
            // Clearing the session before the frame also connects at once, with no token and with
            // the room forgotten.
            SessionManager::clearSession();
            // Signed out: connected at once, with no token and none of the
            // previous user's rooms.
            QVERIFY(waitConnected(service));
            QVERIFY(service->rooms().isEmpty());
        } else if (meanwhile == "close window") {
            // Destroying the undrawn window releases the wait.
            window.reset();
            QVERIFY(waitConnected(service));
        } else if (meanwhile == "service gone") {
            ServiceRegistry::instance().reset();
            // Resetting the registry destroys the service; QTRY allows for deletion being deferred
            // to the event loop.
            QTRY_VERIFY(service.isNull());
        }
        // Only windows that still exist are shown; drawing their first frame ends the wait.
        if (window) {
            window->show();
            QTRY_VERIFY_WITH_TIMEOUT(!FirstFrame::waiting(), 10000);
        }
        QTRY_VERIFY(!FirstFrame::waiting());
        if (meanwhile == "service gone") {
            // With the service gone, no connection reaches the server, even after the wait ends.
            QVERIFY(m_peer->linesOf("connection").isEmpty());
            return;
        }
        QVERIFY(waitConnected(service));
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->linesOf("connection").size(), 1, 5000);
        // The token is empty in every row except reconnect, where it is the one stored before the
        // reconnection.
        QCOMPARE(m_peer->linesOf("connection").constFirst().value("auth").toObject(), QJsonObject({{"token", token}}));
        // The frame after the reconnection started no second connection.
        QCOMPARE(service->socket()->findChildren<QWebSocket*>().size(), 1);
        QTest::qWait(300);
        QCOMPARE(m_peer->linesOf("connection").size(), 1);
        // No events reached the server; in the sign-out row the private-chat join was dropped with
        // the session.
        QVERIFY(m_peer->events().isEmpty());
    }

    // Registered with the permanent flag, these services are found by type and cannot be removed,
    // so remove returns false.
    void emptyServicesRegisterPermanently()
    {
        auto& registry = ServiceRegistry::instance();
        auto* voucher = registry.put(new VoucherService, true);
        auto* deepLink = registry.put(new DeepLinkService, true);
        QCOMPARE(registry.find<VoucherService>(), voucher);
        QCOMPARE(registry.find<DeepLinkService>(), deepLink);
        QVERIFY(!registry.remove<VoucherService>());
        QVERIFY(!registry.remove<DeepLinkService>());
    }
};

VENDROVA_TEST_MAIN(TestSocketService)
#include "tst_socket_service.moc"
