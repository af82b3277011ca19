// The chat list and conversation controllers against the fake backend
// (real HTTP on loopback) and the npm Socket.IO server: history, messages
// both ways, the REST path while disconnected with failure and retry, a
// server restart in the middle of a conversation, and the session or page
// going away during a request.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "controllers/chat/chat_detail_controller.h"
#include "controllers/chat/chat_list_controller.h"
#include "controllers/chat/chat_time.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "jwt.h"
#include "page_harness.h"
#include "services/socket_service.h"
#include "storage/session_manager.h"
#include "test_env.h"
#include "unreadable_answers.h"
#include "../socketio/socketio_peer.h"

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FakeResponse)

namespace {
QJsonObject message(const QString& id, const QString& senderType, const QString& senderId, const QString& content,
                    const QString& conversation = u"c1"_s, const QString& createdAt = u"2025-03-05T14:07:00Z"_s)
{
    return {{"id", id},
            {"conversation_id", conversation},
            {"sender_type", senderType},
            {"sender_id", senderId},
            {"content", content},
            {"created_at", createdAt}};
}

// The backend's clock: whole seconds, and 20 s behind this one's.
QString backendNow(qint64 offsetSecs = 0)
{
    return QDateTime::currentDateTimeUtc().addSecs(offsetSecs - 20).toString(Qt::ISODate);
}
} // namespace

class TestChatControllers : public QObject {
    Q_OBJECT

    FakeBackend m_backend;
    std::unique_ptr<SocketIoPeer> m_peer;
    SocketService* m_socket = nullptr;

    // The backend's side of conversation c1, shared with its handler thread.
    QMutex m_mutex;
    QJsonArray m_history;
    int m_nextId = 100;
    FakeResponse m_postAnswer;   // status 0: store the message and answer with it
    bool m_postStores = false;   // with another answer: store the message all the same
    int m_historyDelayMs = 0;
    // The next reads of the history that fail, and how.
    int m_historyFailures = 0;
    FakeResponse m_historyFailure;

    void signIn(const QString& userId, const QString& businessId = {})
    {
        SessionManager::clearIdentityForSignIn();
        QJsonObject claims{{"sub", userId}};
        if (!businessId.isEmpty())
            claims.insert("business_id", businessId);
        SessionManager::setAuth(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 3600, claims));
    }

    void installConversation()
    {
        m_backend.onPrefix("GET", "/api/chat/conversations/", [this](const RecordedRequest&) {
            QMutexLocker lock(&m_mutex);
            if (m_historyFailures > 0) {
                --m_historyFailures;
                return m_historyFailure;
            }
            FakeResponse r = FakeResponse::json(
                QJsonDocument(QJsonObject{{"status", "success"}, {"data", m_history}}).toJson(QJsonDocument::Compact));
            r.delay = std::chrono::milliseconds(m_historyDelayMs);
            return r;
        });
        m_backend.onPrefix("POST", "/api/chat/conversations/", [this](const RecordedRequest& request) {
            QMutexLocker lock(&m_mutex);
            if (m_postAnswer.status != 0 && !m_postStores)
                return m_postAnswer;
            const QString content = QJsonDocument::fromJson(request.body).object().value("content").toString();
            const QJsonObject stored = message(u"m-%1"_s.arg(m_nextId++), "USER", "u-1", content, u"c1"_s, backendNow());
            m_history.append(stored);
            if (m_postAnswer.status != 0)
                return m_postAnswer;
            return FakeResponse::json(
                QJsonDocument(QJsonObject{{"status", "success"}, {"data", stored}}).toJson(QJsonDocument::Compact));
        });
    }

    // The conversation page's controller, registered as the page does.
    ChatDetailController* openConversation(const QString& id = u"c1"_s, const QString& title = u"Mama Put"_s,
                                           bool business = false)
    {
        return ServiceRegistry::instance().put(new ChatDetailController(id, title, business), false, id);
    }
    static QStringList ids(const ChatDetailController* c)
    {
        QStringList out;
        for (const ChatMessage& m : c->messages()->messages())
            out << m.id;
        return out;
    }
    QList<QJsonObject> eventsNamed(const QString& name) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : m_peer->events())
            if (e.value("name").toString() == name)
                out << e;
        return out;
    }
    static QJsonObject payloadOf(const QJsonObject& event) { return event.value("args").toArray().at(0).toObject(); }
    bool waitJoined(ChatDetailController* c)
    {
        return QTest::qWaitFor([&] { return c->joined() && !eventsNamed(u"join"_s).isEmpty(); }, 10000);
    }
    void receive(const QJsonObject& m) { m_peer->emitToAll(u"receive_message"_s, QJsonArray{m}); }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        m_peer = std::make_unique<SocketIoPeer>();
        QVERIFY(m_peer->start());
        qputenv("VENDROVA_SOCKET_URL", m_peer->url().toUtf8());
        m_socket = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 300, .timeoutMs = 3000}), true);
        awaitTask(m_socket->init());
        // Messages reach the bottom bar as in the program.
        Snackbar::instance()->setViewAttached(true);
    }
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        {
            QMutexLocker lock(&m_mutex);
            m_history = QJsonArray{message("m-1", "BUSINESS", "b-9", "Welcome to Mama Put"),
                                   message("m-2", "USER", "u-1", "Is the jollof ready?")};
            m_postAnswer = FakeResponse{0, {}};
            m_postStores = false;
            m_historyDelayMs = 0;
            m_historyFailures = 0;
            m_nextId = 100;
        }
        installConversation();
        signIn(u"u-1"_s);
        if (!m_socket->isConnected()) {
            m_peer->stop();
            QVERIFY(m_peer->start());
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_socket->isConnected(), 10000);
        m_peer->clearLines();
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        ServiceRegistry::instance().remove<ChatDetailController>(u"c1"_s, true);
        ServiceRegistry::instance().remove<ChatDetailController>(u"c2"_s, true);
        ServiceRegistry::instance().remove<ChatListController>(u"user"_s, true);
        ServiceRegistry::instance().remove<ChatListController>(u"business"_s, true);
        QCOMPARE(m_socket->messageHandlerCount(), 0);
    }
    void cleanupTestCase()
    {
        ServiceRegistry::instance().reset();
        m_peer.reset();
    }

    // The history comes first; then the room is joined and the handler
    // registered. Own messages: by user id, or by the side the page writes as.
    void historyThenJoin()
    {
        auto* c = openConversation();
        QVERIFY(c->loading());
        QVERIFY(waitJoined(c));
        QVERIFY(!c->loading());
        QCOMPARE(ids(c), (QStringList{"m-1", "m-2"}));
        QCOMPARE(payloadOf(eventsNamed(u"join"_s).first()), QJsonObject({{"conversation_id", "c1"}}));
        QCOMPARE(m_socket->messageHandlerCount(), 1);
        QVERIFY(!c->messages()->at(0).isMe);
        QVERIFY(c->messages()->at(1).isMe);
        QCOMPARE(c->messages()->at(1).timeText, ChatTime::clockText(u"2025-03-05T14:07:00Z"_s));
        // Leaving the page leaves the room and stops listening.
        ServiceRegistry::instance().remove<ChatDetailController>(u"c1"_s, true);
        QTRY_VERIFY_WITH_TIMEOUT(!eventsNamed(u"leave"_s).isEmpty(), 10000);
        QCOMPARE(payloadOf(eventsNamed(u"leave"_s).first()), QJsonObject({{"conversation_id", "c1"}}));
        QCOMPARE(m_socket->messageHandlerCount(), 0);
    }

    // In business mode every message written as the business is the user's own.
    void businessModeOwnMessages()
    {
        signIn(u"u-1"_s, u"biz-1"_s);
        auto* c = openConversation(u"c1"_s, u"Ada"_s, true);
        QVERIFY(waitJoined(c));
        QVERIFY(c->messages()->at(0).isMe);   // BUSINESS, another staff member
        QVERIFY(c->messages()->at(1).isMe);   // this user's own id
        receive(message("m-3", "USER", "u-2", "Hello"));
        QTRY_COMPARE_WITH_TIMEOUT(c->messages()->count(), 3, 10000);
        QVERIFY(!c->messages()->at(2).isMe);
    }

    // The page closes, or the user signs out, before the history arrives:
    // the late answer is dropped, no room is joined, no handler registered.
    void goneBeforeHistory_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("page closed") << false;
        QTest::newRow("signed out") << true;
    }
    void goneBeforeHistory()
    {
        QFETCH(bool, signOut);
        m_historyDelayMs = 600;
        QPointer<ChatDetailController> c = openConversation();
        QVERIFY(m_backend.waitForRequests(1, 5000));
        if (signOut)
            SessionManager::clearSession();
        else
            ServiceRegistry::instance().remove<ChatDetailController>(u"c1"_s, true);
        QTest::qWait(1200);
        QVERIFY(eventsNamed(u"join"_s).isEmpty());
        QCOMPARE(m_socket->messageHandlerCount(), 0);
        if (c)
            QCOMPARE(c->messages()->count(), 0);
    }

    // Sent over the socket with the message's own client id; the server's
    // copy replaces exactly that provisional message, in any order.
    void socketCopiesMatchTheirOwnMessage()
    {
        auto* c = openConversation();
        QVERIFY(waitJoined(c));
        QVERIFY(!c->send(u"   "_s));
        QVERIFY(c->send(u"  First  "_s));
        QVERIFY(c->send(u"Second"_s));
        QCOMPARE(c->messages()->count(), 4);
        QCOMPARE(c->messages()->at(2).content, u"First"_s);
        QCOMPARE(c->messages()->at(2).state, ChatMessage::Sending);
        QVERIFY(c->messages()->at(2).id.startsWith(u"temp-"_s));
        QTRY_COMPARE_WITH_TIMEOUT(eventsNamed(u"send_message"_s).size(), 2, 10000);
        const QJsonObject first = payloadOf(eventsNamed(u"send_message"_s).at(0));
        const QJsonObject second = payloadOf(eventsNamed(u"send_message"_s).at(1));
        QCOMPARE(first.value("content").toString(), u"First"_s);
        QCOMPARE(first.value("sender_type").toString(), u"USER"_s);
        QCOMPARE(first.value("sender_id").toString(), u"u-1"_s);
        QCOMPARE(first.value("client_id").toString(), c->messages()->at(2).clientId);
        QCOMPARE(m_backend.count("POST", "/api/chat/conversations/c1/messages"), 0);

        // The second's copy comes first: the first stays provisional.
        QJsonObject copy2 = message("m-11", "USER", "u-1", "Second");
        copy2.insert("client_id", second.value("client_id"));
        receive(copy2);
        QTRY_VERIFY_WITH_TIMEOUT(ids(c).contains(u"m-11"_s), 10000);
        QCOMPARE(c->messages()->count(), 4);
        QCOMPARE(c->messages()->at(2).content, u"First"_s);
        QCOMPARE(c->messages()->at(2).state, ChatMessage::Sending);
        // The other side writes meanwhile: nothing of ours goes away.
        receive(message("m-12", "BUSINESS", "b-9", "Yes, come over"));
        QTRY_COMPARE_WITH_TIMEOUT(c->messages()->count(), 5, 10000);
        QCOMPARE(c->messages()->at(2).content, u"First"_s);
        // A copy without a client id finds the oldest provisional message
        // of the same text.
        receive(message("m-10", "USER", "u-1", "First"));
        QTRY_VERIFY_WITH_TIMEOUT(ids(c).contains(u"m-10"_s), 10000);
        QCOMPARE(ids(c), (QStringList{"m-1", "m-2", "m-11", "m-12", "m-10"}));
        for (const ChatMessage& m : c->messages()->messages())
            QCOMPARE(m.state, ChatMessage::Sent);
    }

    // Another conversation's message changes nothing; a message already
    // shown ends up once, at the end.
    void incomingMessages()
    {
        auto* c = openConversation();
        QVERIFY(waitJoined(c));
        receive(message("x-1", "BUSINESS", "b-9", "Elsewhere", u"c2"_s));
        receive(message("m-1", "BUSINESS", "b-9", "Welcome to Mama Put (edited)"));
        receive(message("m-3", "BUSINESS", "b-9", "<b>bold</b>"));
        QTRY_COMPARE_WITH_TIMEOUT(ids(c), (QStringList{"m-2", "m-1", "m-3"}), 10000);
        QCOMPARE(c->messages()->at(1).content, u"Welcome to Mama Put (edited)"_s);
    }

    // Disconnected: the message goes over REST. Stored: replaced in place
    // by the stored message. Refused or never sent: marked failed at once,
    // and a retry sends it again and keeps one copy. An answer that was lost
    // or cannot be read may follow a stored message: the history is read
    // back, and the message is sent when the backend holds it (no second
    // POST), failed with a retry when it does not.
    void sendWhileDisconnected_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("stores");     // the backend stores the message whatever it answers
        QTest::addColumn<bool>("readBack");   // the history is read again after the answer
        QTest::newRow("stored") << FakeResponse{0, {}} << true << false;
        QTest::newRow("refused in a 200") << FakeResponse::json(R"({"status":"error","message":"Conversation closed"})")
                                          << false << false;
        QTest::newRow("refused 422") << FakeResponse::json(422, R"({"status":"error","message":"Conversation closed"})")
                                     << false << false;
        QTest::newRow("server error, not stored") << FakeResponse::json(500, R"({"status":"error"})") << false << true;
        QTest::newRow("html page, not stored") << FakeResponse::html("<html>oops</html>") << false << true;
        // Every answer the program cannot read as accepted or refused.
        for (const UnreadableAnswer& a : unreadableAnswers())
            QTest::addRow("stored, %s", a.name) << a.make(R"({"status":"success","data":{}})") << true << true;
        QTest::newRow("stored, success without the message") << FakeResponse::json(R"({"status":"success"})")
                                                             << true << true;
    }
    void sendWhileDisconnected()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, stores);
        QFETCH(bool, readBack);
        const char* path = "/api/chat/conversations/c1/messages";
        auto* c = openConversation();
        QVERIFY(waitJoined(c));
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isConnected(), 10000);
        QCOMPARE(m_backend.count("GET", path), 1);
        {
            QMutexLocker lock(&m_mutex);
            m_postAnswer = answer;
            m_postStores = stores;
        }
        QVERIFY(c->send(u"Two plates please"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", path), 1, 10000);
        QCOMPARE(m_backend.requestsTo("POST", path).first().body, QByteArray(R"({"content":"Two plates please"})"));
        QTRY_VERIFY_WITH_TIMEOUT(c->messages()->at(2).state != ChatMessage::Sending, 10000);
        QCOMPARE(m_backend.count("GET", path), readBack ? 2 : 1);
        if (stores) {
            QCOMPARE(c->messages()->at(2).state, ChatMessage::Sent);
            QCOMPARE(ids(c), (QStringList{"m-1", "m-2", "m-100"}));
            QVERIFY(c->messages()->at(2).isMe);
            QCOMPARE(m_backend.count("POST", path), 1);
        } else {
            QCOMPARE(c->messages()->at(2).state, ChatMessage::Failed);
            QVERIFY(c->messages()->at(2).id.startsWith(u"temp-"_s));
            // Retried once the backend takes it: one message, stored.
            {
                QMutexLocker lock(&m_mutex);
                m_postAnswer = FakeResponse{0, {}};
                m_postStores = false;
            }
            c->retry(c->messages()->at(2).clientId);
            c->retry(c->messages()->at(2).clientId);   // a second press while it runs
            QTRY_COMPARE_WITH_TIMEOUT(c->messages()->at(2).state, ChatMessage::Sent, 10000);
            QCOMPARE(m_backend.count("POST", path), 2);
            QCOMPARE(ids(c), (QStringList{"m-1", "m-2", "m-100"}));
        }
        QCOMPARE(eventsNamed(u"send_message"_s).size(), 0);
    }

    // The answer is lost and the history cannot be read back either: the
    // message is marked failed, and its retry reads the history before it
    // sends: stored, it is sent without a second POST; not stored, it goes
    // again.
    void unconfirmedRetryReadsFirst_data()
    {
        QTest::addColumn<bool>("stored");
        QTest::newRow("the backend stored it") << true;
        QTest::newRow("the backend did not") << false;
    }
    void unconfirmedRetryReadsFirst()
    {
        QFETCH(bool, stored);
        const char* path = "/api/chat/conversations/c1/messages";
        auto* c = openConversation();
        QVERIFY(waitJoined(c));
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isConnected(), 10000);
        {
            QMutexLocker lock(&m_mutex);
            m_postAnswer = FakeResponse::json(502, "<html>Bad Gateway</html>");
            m_postStores = stored;
            m_historyFailures = 1;
            m_historyFailure = FakeResponse::json(503, "<html>Unavailable</html>");
        }
        QVERIFY(c->send(u"Two plates please"_s));
        QTRY_COMPARE_WITH_TIMEOUT(c->messages()->at(2).state, ChatMessage::Failed, 10000);
        QCOMPARE(m_backend.count("GET", path), 2);
        QCOMPARE(m_backend.count("POST", path), 1);
        {
            QMutexLocker lock(&m_mutex);
            m_postAnswer = FakeResponse{0, {}};
            m_postStores = false;
        }
        c->retry(c->messages()->at(2).clientId);
        QCOMPARE(c->messages()->at(2).state, ChatMessage::Sending);
        c->retry(c->messages()->at(2).clientId);   // a second press while it reads
        QTRY_COMPARE_WITH_TIMEOUT(c->messages()->messages().back().state, ChatMessage::Sent, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ids(c), (QStringList{"m-1", "m-2", "m-100"}), 10000);
        QCOMPARE(m_backend.count("GET", path), 3);
        QCOMPARE(m_backend.count("POST", path), stored ? 1 : 2);
    }

    // A copy of the same text by the same user that the backend stored
    // before the message was written (from another device, shown only by
    // this read) is another message: the lost one is not taken as sent.
    void earlierCopyIsAnotherMessage()
    {
        const char* path = "/api/chat/conversations/c1/messages";
        auto* c = openConversation();
        QVERIFY(waitJoined(c));
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isConnected(), 10000);
        {
            QMutexLocker lock(&m_mutex);
            m_history.append(message("m-50", "USER", "u-1", "Two plates please", "c1", backendNow(-600)));
            m_postAnswer = FakeResponse::json(500, R"({"status":"error"})");
        }
        QVERIFY(c->send(u"Two plates please"_s));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", path), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(c->messages()->count(), 4, 10000);
        QCOMPARE(ids(c).mid(0, 3), (QStringList{"m-1", "m-2", "m-50"}));
        QCOMPARE(c->messages()->at(3).state, ChatMessage::Failed);
        QCOMPARE(c->messages()->at(3).content, u"Two plates please"_s);
        QCOMPARE(m_backend.count("POST", path), 1);
    }

    // No copy comes back over the socket in time: marked failed, and a
    // retry sends it again.
    void socketSendWithoutCopyFails()
    {
        auto* c = openConversation();
        c->setEchoTimeoutMs(400);
        QVERIFY(waitJoined(c));
        QVERIFY(c->send(u"Anyone there?"_s));
        QTRY_COMPARE_WITH_TIMEOUT(c->messages()->at(2).state, ChatMessage::Failed, 10000);
        c->retry(c->messages()->at(2).clientId);
        QCOMPARE(c->messages()->at(2).state, ChatMessage::Sending);
        QTRY_COMPARE_WITH_TIMEOUT(eventsNamed(u"send_message"_s).size(), 2, 10000);
        QJsonObject copy = message("m-20", "USER", "u-1", "Anyone there?");
        copy.insert("client_id", c->messages()->at(2).clientId);
        receive(copy);
        QTRY_COMPARE_WITH_TIMEOUT(ids(c), (QStringList{"m-1", "m-2", "m-20"}), 10000);
        QTest::qWait(600);
        QCOMPARE(c->messages()->at(2).state, ChatMessage::Sent);
    }

    // The server restarts in the middle of a conversation: the room is
    // joined again, what the other side wrote meanwhile appears, the
    // message sent over REST meanwhile shows once (also when its copy comes
    // over the socket later), and live messages flow again.
    void serverRestartLosesAndDoublesNothing()
    {
        auto* c = openConversation();
        QVERIFY(waitJoined(c));
        QSignalSpy connection(c, &ChatDetailController::isConnectedChanged);
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isConnected(), 10000);
        {
            QMutexLocker lock(&m_mutex);
            m_history.append(message("m-3", "BUSINESS", "b-9", "Written while you were away"));
        }
        QVERIFY(c->send(u"Sent while the server was down"_s));
        QTRY_COMPARE_WITH_TIMEOUT(c->messages()->at(2).state, ChatMessage::Sent, 10000);
        QCOMPARE(c->messages()->at(2).id, u"m-100"_s);
        m_peer->clearLines();
        QVERIFY(m_peer->start());
        QTRY_VERIFY_WITH_TIMEOUT(c->isConnected(), 10000);
        QVERIFY(connection.count() >= 2);
        QTRY_VERIFY_WITH_TIMEOUT(!eventsNamed(u"join"_s).isEmpty(), 10000);
        QCOMPARE(payloadOf(eventsNamed(u"join"_s).first()), QJsonObject({{"conversation_id", "c1"}}));
        QTRY_COMPARE_WITH_TIMEOUT(ids(c), (QStringList{"m-1", "m-2", "m-3", "m-100"}), 10000);
        // The backend's broadcast of the stored message comes late.
        receive(message("m-100", "USER", "u-1", "Sent while the server was down"));
        receive(message("m-4", "BUSINESS", "b-9", "Welcome back"));
        QTRY_VERIFY_WITH_TIMEOUT(ids(c).contains(u"m-4"_s), 10000);
        QStringList seen = ids(c);
        seen.removeDuplicates();
        QCOMPARE(seen.size(), c->messages()->count());
        QCOMPARE(c->messages()->count(), 5);
        // Messages go over the socket again.
        QVERIFY(c->send(u"Great"_s));
        QTRY_COMPARE_WITH_TIMEOUT(eventsNamed(u"send_message"_s).size(), 1, 10000);
    }

    // The history read again after a reconnection fails: it is read again
    // with a growing wait until it comes, and what the other side wrote
    // meanwhile appears. A read that keeps failing is given up after a few
    // tries; closing the page or signing out stops the retries at once.
    void historyRereadRetries_data()
    {
        QTest::addColumn<FakeResponse>("failure");
        QTest::addColumn<int>("failures");
        QTest::addColumn<QString>("stop");   // "", "close", "sign-out"
        const FakeResponse refused{500, R"({"status":"error","message":"busy"})"};
        FakeResponse cut = FakeResponse::json(R"({"status":"success","data":[]})");
        cut.cutAfter = 5;
        QTest::newRow("one refusal") << refused << 1 << QString();
        QTest::newRow("two dropped answers") << cut << 2 << QString();
        QTest::newRow("always failing: bounded") << refused << 1000 << QString();
        QTest::newRow("page closed while retrying") << refused << 1000 << u"close"_s;
        QTest::newRow("signed out while retrying") << refused << 1000 << u"sign-out"_s;
    }
    void historyRereadRetries()
    {
        QFETCH(FakeResponse, failure);
        QFETCH(int, failures);
        QFETCH(QString, stop);
        QPointer<ChatDetailController> c = openConversation();
        c->setHistoryRetryDelayMs(stop.isEmpty() ? 20 : 300);
        QVERIFY(waitJoined(c));
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isConnected(), 10000);
        {
            QMutexLocker lock(&m_mutex);
            m_history.append(message("m-3", "BUSINESS", "b-9", "Written while you were away"));
            m_historyFailure = failure;
            m_historyFailures = failures;
        }
        const QString path = u"/api/chat/conversations/c1/messages"_s;
        QCOMPARE(m_backend.count("GET", path), 1);
        QVERIFY(m_peer->start());
        QTRY_VERIFY_WITH_TIMEOUT(c->isConnected(), 10000);
        if (failures < 1000) {
            QTRY_COMPARE_WITH_TIMEOUT(ids(c), (QStringList{"m-1", "m-2", "m-3"}), 10000);
            QCOMPARE(m_backend.count("GET", path), 1 + failures + 1);
            return;
        }
        if (stop.isEmpty()) {
            // The first re-read and its retries, then nothing more.
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", path), 1 + 1 + ChatDetailController::kHistoryRetries,
                                      10000);
            QTest::qWait(800);
            QCOMPARE(m_backend.count("GET", path), 1 + 1 + ChatDetailController::kHistoryRetries);
            QCOMPARE(ids(c), (QStringList{"m-1", "m-2"}));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", path), 2, 10000);
        if (stop == u"close"_s)
            ServiceRegistry::instance().remove<ChatDetailController>(u"c1"_s, true);
        else
            SessionManager::clearSession();
        const int sent = m_backend.count("GET", path);
        QTest::qWait(1500);
        QCOMPARE(m_backend.count("GET", path), sent);
        if (c)
            QCOMPARE(ids(c), (QStringList{"m-1", "m-2"}));
    }

    // A message written while the history loads is kept when it arrives.
    void sentWhileLoadingIsKept()
    {
        m_historyDelayMs = 500;
        auto* c = openConversation();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", "/api/chat/conversations/c1/messages") == 1, 10000);
        // The user id is read at open, so the field works before the history.
        QVERIFY(c->send(u"Early bird"_s));
        QVERIFY(waitJoined(c));
        QCOMPARE(c->messages()->count(), 3);
        QCOMPARE(c->messages()->at(2).content, u"Early bird"_s);
    }

    // ---- the list ----

    void listVariants_data()
    {
        QTest::addColumn<bool>("business");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<QString>("fallbackName");
        QTest::newRow("user") << false << "/api/chat/user/conversations" << "business_name" << "Store";
        QTest::newRow("business") << true << "/api/chat/business/conversations" << "customer_name" << "Customer";
    }
    void listVariants()
    {
        QFETCH(bool, business);
        QFETCH(QString, path);
        QFETCH(QString, nameKey);
        QFETCH(QString, fallbackName);
        if (business)
            signIn(u"u-1"_s, u"biz-1"_s);
        const QJsonArray data{
            QJsonObject{{"id", "c1"}, {nameKey, "mama put"}, {"last_message", "See you"}, {"updated_at", "2025-03-05T00:07:00Z"}},
            QJsonObject{{"id", "c2"}, {"last_message", ""}},
            QJsonObject{{"id", "c3"}, {nameKey, ""}, {"updated_at", "yesterday"}},
        };
        m_backend.on("GET", path, 200,
                     QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(QJsonDocument::Compact));
        auto* list = ServiceRegistry::instance().put(new ChatListController(), false, business ? u"business"_s : u"user"_s);
        list->start(business);
        QTRY_VERIFY_WITH_TIMEOUT(!list->loading(), 10000);
        QCOMPARE(list->count(), 3);
        const QVariantMap first = list->conversations().at(0).toMap();
        QCOMPARE(first.value("name").toString(), u"mama put"_s);
        QCOMPARE(first.value("initial").toString(), u"M"_s);
        QCOMPARE(first.value("lastMessage").toString(), u"See you"_s);
        QCOMPARE(first.value("timeText").toString(), ChatTime::clockText(u"2025-03-05T00:07:00Z"_s));
        const QVariantMap second = list->conversations().at(1).toMap();
        QCOMPARE(second.value("name").toString(), fallbackName);
        QCOMPARE(second.value("lastMessage").toString(), u"Tap to open chat"_s);
        QCOMPARE(second.value("timeText").toString(), QString());
        const QVariantMap third = list->conversations().at(2).toMap();
        QCOMPARE(third.value("initial").toString(), u"C"_s);
        QCOMPARE(third.value("timeText").toString(), QString());
        QCOMPARE(m_backend.count("GET", path), 1);
    }

    // A failed request keeps the list and says so; an error answer keeps it
    // silently; an answer without "data" is empty.
    void listFailures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("reported");
        QTest::newRow("not json") << 200 << QByteArray("<html>busy</html>") << true;
        QTest::newRow("error answer") << 500 << QByteArray(R"({"status":"error","message":"down"})") << false;
    }
    void listFailures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, reported);
        m_backend.on("GET", "/api/chat/user/conversations", 200,
                     R"({"status":"success","data":[{"id":"c1","business_name":"Mama Put"}]})");
        auto* list = ServiceRegistry::instance().put(new ChatListController(), false, u"user"_s);
        list->start(false);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
        m_backend.on("GET", "/api/chat/user/conversations", status, body);
        list->refresh();
        QVERIFY(m_backend.waitForRequests(2, 10000));
        if (reported) {
            QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing(), 10000);
            QCOMPARE(Snackbar::instance()->title(), u"Error"_s);
            QVERIFY(Snackbar::instance()->message().startsWith(u"Failed to load conversations: "_s));
            QVERIFY(!Snackbar::instance()->message().contains(u"busy"_s));
        } else {
            QTest::qWait(300);
            QVERIFY(!Snackbar::instance()->isShowing());
        }
        QCOMPARE(list->count(), 1);
        m_backend.on("GET", "/api/chat/user/conversations", 200, R"({"status":"success"})");
        list->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 0, 10000);
    }

    // Only the latest answer is applied; a business switch drops the
    // business inbox's answer of the old business.
    void listLatestAnswerAndBusinessSwitch()
    {
        std::atomic<int> calls = 0;
        m_backend.on("GET", "/api/chat/user/conversations", [&calls](const RecordedRequest&) {
            const int n = ++calls;
            FakeResponse r = FakeResponse::json(n == 1 ? QByteArray(R"({"status":"success","data":[{"id":"old"}]})")
                                                       : QByteArray(R"({"status":"success","data":[{"id":"new"}]})"));
            r.delay = std::chrono::milliseconds(n == 1 ? 800 : 0);
            return r;
        });
        auto* list = ServiceRegistry::instance().put(new ChatListController(), false, u"user"_s);
        list->start(false);
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, 10000);
        list->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
        QTest::qWait(1000);
        QCOMPARE(list->conversations().at(0).toMap().value("id").toString(), u"new"_s);

        signIn(u"u-1"_s, u"biz-1"_s);
        FakeResponse slow = FakeResponse::json(R"({"status":"success","data":[{"id":"biz-1-chat"}]})");
        slow.delay = std::chrono::milliseconds(600);
        m_backend.on("GET", "/api/chat/business/conversations", [slow](const RecordedRequest&) { return slow; });
        auto* inbox = ServiceRegistry::instance().put(new ChatListController(), false, u"business"_s);
        inbox->start(true);
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", "/api/chat/business/conversations") == 1, 10000);
        SessionManager::clearBusinessScope();
        QTest::qWait(1000);
        QCOMPARE(inbox->count(), 0);
    }

    // The list belongs to its session: a sign-out or another user's
    // sign-in drops it at once, and a start for the next user loads again,
    // with that user's token (a list kept over the change would show the
    // previous user's conversations and ask for them with the new token).
    void listBelongsToItsSession_data()
    {
        QTest::addColumn<bool>("signOutFirst");
        QTest::newRow("sign-out, then another user") << true;
        QTest::newRow("another user straight away") << false;
    }
    void listBelongsToItsSession()
    {
        QFETCH(bool, signOutFirst);
        m_backend.on("GET", "/api/chat/user/conversations", [](const RecordedRequest& r) {
            const QString auth = r.header(u"Authorization"_s);
            return FakeResponse::json(QStringLiteral(R"({"status":"success","data":[{"id":"%1"}]})")
                                          .arg(auth.isEmpty() ? u"none"_s : QString::number(qHash(auth)))
                                          .toUtf8());
        });
        signIn(u"u-1"_s);
        const QString firstId = QString::number(qHash(u"Bearer "_s + SessionManager::getAuth()));
        auto* list = ServiceRegistry::instance().put(new ChatListController(), false, u"user"_s);
        list->start(false);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
        QCOMPARE(list->conversations().at(0).toMap().value("id").toString(), firstId);

        if (signOutFirst) {
            SessionManager::clearSession();
            QCOMPARE(list->count(), 0);
        }
        signIn(u"u-2"_s);
        QCOMPARE(list->count(), 0);
        m_backend.clearLog();
        list->start(false);
        QTRY_COMPARE_WITH_TIMEOUT(list->count(), 1, 10000);
        const auto requests = m_backend.requestsTo("GET", "/api/chat/user/conversations");
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header(u"Authorization"_s), u"Bearer "_s + SessionManager::getAuth());
        QCOMPARE(list->conversations().at(0).toMap().value("id").toString(),
                 QString::number(qHash(u"Bearer "_s + SessionManager::getAuth())));
        // Started again in the same session: nothing more is asked.
        list->start(false);
        QTest::qWait(100);
        QCOMPARE(m_backend.requestsTo("GET", "/api/chat/user/conversations").size(), 1);
    }

    // 12-hour clock in local time; a text without a zone is UTC.
    void clockTimes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("instant");
        const QDateTime at(QDate(2025, 3, 5), QTime(0, 7), Qt::UTC);
        QTest::newRow("Z") << "2025-03-05T00:07:00Z" << at;
        QTest::newRow("offset") << "2025-03-05T01:07:00+01:00" << at;
        QTest::newRow("no zone") << "2025-03-05T00:07:00" << at;
        QTest::newRow("noon") << "2025-03-05T12:40:00Z" << QDateTime(QDate(2025, 3, 5), QTime(12, 40), Qt::UTC);
        QTest::newRow("empty") << "" << QDateTime();
        QTest::newRow("not a time") << "soon" << QDateTime();
    }
    void clockTimes()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, instant);
        if (!instant.isValid()) {
            QCOMPARE(ChatTime::clockText(text), QString());
            return;
        }
        const QTime local = instant.toLocalTime().time();
        const QString expected = u"%1:%2 %3"_s.arg(local.hour() % 12 == 0 ? 12 : local.hour() % 12)
                                     .arg(local.minute(), 2, 10, QLatin1Char('0'))
                                     .arg(local.hour() < 12 ? "AM" : "PM");
        QCOMPARE(ChatTime::clockText(text), expected);
        if (QDateTime::currentDateTime().offsetFromUtc() == 0 && text.startsWith(u"2025-03-05T00"_s))
            QCOMPARE(ChatTime::clockText(text), u"12:07 AM"_s);
    }
};

VENDROVA_TEST_MAIN(TestChatControllers)
#include "tst_chat_controllers.moc"
