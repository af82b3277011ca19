// The chat list and conversation pages in the real QML, with the fake
// backend and the npm Socket.IO server: a tile opens its conversation and
// the list is read again on return; the connection indicator follows the
// connection; a message that could not be sent offers a retry; message
// texts are plain text.
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlProperty>
#include <QQuickItem>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "controllers/chat/chat_detail_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "jwt.h"
#include "my_app.h"
#include "page_harness.h"
#include "services/socket_service.h"
#include "storage/session_manager.h"
#include "test_env.h"
#include "../socketio/socketio_peer.h"

using namespace Qt::StringLiterals;

class TestChatPages : public QObject {
    Q_OBJECT

    FakeBackend m_backend;
    std::unique_ptr<SocketIoPeer> m_peer;
    std::unique_ptr<PageHarness> h;
    SocketService* m_socket = nullptr;

    QList<QJsonObject> eventsNamed(const QString& name) const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : m_peer->events())
            if (e.value("name").toString() == name)
                out << e;
        return out;
    }
    void openList()
    {
        h = PageHarness::open({1000, 760}, u"/chat-list"_s, {}, u"chatListActivity"_s);
        QVERIFY(h);
    }
    void openConversation()
    {
        openList();
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"conversation_0"_s), 10000);
        QVERIFY(h->click(h->findItem(u"conversation_0"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/chat-detail"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"message_m-1"_s) && !eventsNamed(u"join"_s).isEmpty(), 10000);
        QVERIFY(h->waitIdle());
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        m_peer = std::make_unique<SocketIoPeer>();
        QVERIFY(m_peer->start());
        qputenv("VENDROVA_SOCKET_URL", m_peer->url().toUtf8());
    }
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 3600, {{"sub", "u-1"}}));
        m_backend.on("GET", "/api/chat/user/conversations", 200,
                     R"({"status":"success","data":[{"id":"c1","business_name":"Mama Put","last_message":"See you",)"
                     R"("updated_at":"2025-03-05T14:07:00Z"},{"id":"c2"}]})");
        m_backend.on("GET", "/api/chat/conversations/c1/messages", 200,
                     R"({"status":"success","data":[{"id":"m-1","conversation_id":"c1","sender_type":"BUSINESS",)"
                     R"("sender_id":"b-9","content":"<b>Welcome</b> &amp; hello","created_at":"2025-03-05T14:07:00Z"}]})");
        m_socket = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 300, .timeoutMs = 3000}), true);
        awaitTask(m_socket->init());
        QTRY_VERIFY_WITH_TIMEOUT(m_socket->isConnected(), 10000);
        // The peer reports the connection on its own output, which can come
        // after the client counts itself connected: it is awaited before the
        // lines are cleared, so that it is not counted in the case.
        QTRY_VERIFY_WITH_TIMEOUT(!m_peer->linesOf("connection").isEmpty(), 10000);
        m_peer->clearLines();
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
        // Running again on the same port for the next case.
        m_peer->stop();
        QVERIFY(m_peer->start());
    }
    void cleanupTestCase() { m_peer.reset(); }

    // The tiles, a tap that opens the conversation with its arguments, and
    // the list read again when the conversation is closed.
    void tileOpensConversationAndListReloads()
    {
        openList();
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"conversation_1"_s), 10000);
        QCOMPARE(h->text(u"conversationCount"_s), u"2"_s);
        QVERIFY(h->findByText(u"Mama Put"_s));
        QVERIFY(h->findByText(u"Store"_s));
        QVERIFY(h->findByText(u"Tap to open chat"_s));
        QVERIFY(h->click(h->findItem(u"conversation_0"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/chat-detail"_s, 10000);
        QCOMPARE(Navigator::instance()->currentArguments(),
                 (QVariantMap{{u"conversation_id"_s, u"c1"_s}, {u"title"_s, u"Mama Put"_s}, {u"is_business"_s, false}}));
        QTRY_COMPARE_WITH_TIMEOUT(h->text(u"chatTitle"_s), u"Mama Put"_s, 10000);
        QCOMPARE(h->text(u"chatAvatarLetter"_s), u"M"_s);
        // One controller per conversation, registered under its id.
        QVERIFY(ServiceRegistry::instance().find<ChatDetailController>(u"c1"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"message_m-1"_s), 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(m_backend.count("GET", "/api/chat/user/conversations"), 1);
        QVERIFY(h->click(h->findByAccessibleName(u"Back"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", "/api/chat/user/conversations"), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!eventsNamed(u"leave"_s).isEmpty(), 10000);
    }

    // Texts from the backend are shown as they are, never as markup.
    void messagesArePlainText()
    {
        openConversation();
        QQuickItem* bubble = h->findItem(u"message_m-1"_s);
        QQuickItem* text = nullptr;
        for (QQuickItem* child : bubble->findChildren<QQuickItem*>())
            if (child->objectName() == u"messageText"_s)
                text = child;
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), u"<b>Welcome</b> &amp; hello"_s);
        QCOMPARE(text->property("textFormat").toInt(), int(Qt::PlainText));
    }

    // A message of megabytes shows its start, ending in "…" (a character
    // of two halves where the cut falls is left out whole), with a line
    // saying it is cut; the conversation keeps the whole text. From the
    // history and over the realtime connection alike.
    void veryLongMessagesAreShownCut_data()
    {
        QTest::addColumn<bool>("fromHistory");
        QTest::newRow("from the history") << true;
        QTest::newRow("over the realtime connection") << false;
    }
    void veryLongMessagesAreShownCut()
    {
        QFETCH(bool, fromHistory);
        constexpr qsizetype kShown = ChatMessage::kShownCharacters;
        QString full = u"Jollof rice, fried plantain and grilled chicken for the party. "_s.repeated(48000);
        QVERIFY(full.size() > 3'000'000);
        full.replace(kShown - 1, 2, u"\U0001F35A"_s);   // a rice bowl, two halves across the cut
        const QString shown = full.left(kShown - 1) + u'…';
        const QJsonObject longMessage{{"id", "m-long"},          {"conversation_id", "c1"}, {"sender_type", "BUSINESS"},
                                      {"sender_id", "b-9"},       {"content", full},
                                      {"created_at", "2025-03-05T14:08:00Z"}};
        if (fromHistory) {
            const QJsonObject first{{"id", "m-1"},         {"conversation_id", "c1"}, {"sender_type", "BUSINESS"},
                                    {"sender_id", "b-9"},  {"content", "Hello"},
                                    {"created_at", "2025-03-05T14:07:00Z"}};
            m_backend.on("GET", "/api/chat/conversations/c1/messages", 200,
                         QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonArray{first, longMessage}}})
                             .toJson(QJsonDocument::Compact));
        }
        openConversation();
        if (!fromHistory)
            m_peer->emitToAll("receive_message", {longMessage});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"message_m-long"_s), 10000);
        QVERIFY(h->waitIdle());
        const auto childNamed = [](QQuickItem* row, const QString& name) -> QQuickItem* {
            for (QQuickItem* child : row->findChildren<QQuickItem*>())
                if (child->objectName() == name)
                    return child;
            return nullptr;
        };
        QQuickItem* text = childNamed(h->findItem(u"message_m-long"_s), u"messageText"_s);
        QQuickItem* cut = childNamed(h->findItem(u"message_m-long"_s), u"messageCut"_s);
        QVERIFY(text && cut);
        QCOMPARE(text->property("text").toString(), shown);
        QVERIFY(cut->isVisible());
        QCOMPARE(cut->property("text").toString(), u"Too long to show in full"_s);
        // A short message is whole, without the line.
        QQuickItem* shortCut = childNamed(h->findItem(u"message_m-1"_s), u"messageCut"_s);
        QVERIFY(shortCut && !shortCut->isVisible());
        QCOMPARE(childNamed(h->findItem(u"message_m-1"_s), u"messageText"_s)->property("text").toString(),
                 fromHistory ? u"Hello"_s : u"<b>Welcome</b> &amp; hello"_s);
        auto* controller = ServiceRegistry::instance().find<ChatDetailController>(u"c1"_s);
        QVERIFY(controller);
        const int at = controller->messages()->rowOfId(u"m-long"_s);
        QVERIFY(at >= 0);
        QCOMPARE(controller->messages()->at(at).content, full);
    }

    // Enter sends over the socket and clears the field; blank text does
    // nothing and stays.
    void enterSends()
    {
        openConversation();
        QQuickItem* input = h->findItem(u"messageInput"_s);
        QVERIFY(h->typeText(input, u"   "_s));
        h->pressKey(Qt::Key_Return);
        QCOMPARE(input->property("text").toString(), u"   "_s);
        input->setProperty("text", QString());
        QVERIFY(h->typeText(input, u"Hello there"_s));
        h->pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(eventsNamed(u"send_message"_s).size(), 1, 10000);
        QCOMPARE(input->property("text").toString(), QString());
        QVERIFY(h->findByText(u"Hello there"_s));
    }

    // The indicator follows the connection; sent while down, a refused
    // message shows "Not sent" and its retry delivers it.
    void indicatorAndRetry()
    {
        openConversation();
        QCOMPARE(h->text(u"connectionText"_s), u"Real-Time Connected"_s);
        const QColor green = h->findItem(u"connectionDot"_s)->property("color").value<QColor>();
        m_peer->stop();
        QTRY_VERIFY_WITH_TIMEOUT(h->text(u"connectionText"_s) != u"Real-Time Connected"_s, 10000);
        QVERIFY(h->findItem(u"connectionDot"_s)->property("color").value<QColor>() != green);
        m_backend.on("POST", "/api/chat/conversations/c1/messages", 500, R"({"status":"error"})");
        QVERIFY(h->typeText(h->findItem(u"messageInput"_s), u"Table for two"_s));
        QVERIFY(h->click(h->findByAccessibleName(u"Send"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h->findByText(u"Not sent"_s), 10000);
        m_backend.on("POST", "/api/chat/conversations/c1/messages", 201,
                     R"({"status":"success","data":{"id":"m-2","conversation_id":"c1","sender_type":"USER",)"
                     R"("sender_id":"u-1","content":"Table for two","created_at":"2025-03-05T14:08:00Z"}})");
        QVERIFY(h->click(h->findByText(u"Retry"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"message_m-2"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findByText(u"Not sent"_s), 10000);
        QCOMPARE(m_backend.count("POST", "/api/chat/conversations/c1/messages"), 2);
        QVERIFY(m_peer->start());
        QTRY_COMPARE_WITH_TIMEOUT(h->text(u"connectionText"_s), u"Real-Time Connected"_s, 10000);
    }

    // After the history is merged on a reconnection every bubble keeps its
    // own width and side, also in rows the list reuses while it scrolls to
    // the newest message (a row that showed the other side's message before
    // now shows one of the user's own, and the reverse): own messages end at
    // the right edge, the other side's start at the left, a short one is as
    // wide as its text and a long one stops at 78 % of the page.
    void bubblesKeepTheirWidthAfterHistoryMerge()
    {
        const QString longText = u"Please keep two plates of jollof rice with plantain and chicken for me, "
                                 u"I will pick them up after work at about six in the evening, thank you so much!"_s;
        const auto body = [](const QJsonArray& messages) {
            return QJsonDocument(QJsonObject{{"status", "success"}, {"data", messages}}).toJson(QJsonDocument::Compact);
        };
        // Both senders, short and long, more than the page shows at once.
        QJsonArray history;
        for (int i = 1; i <= 40; ++i) {
            const bool mine = i % 2 == 0;
            history.append(QJsonObject{{"id", u"m-%1"_s.arg(i)},
                                       {"conversation_id", "c1"},
                                       {"sender_type", mine ? "USER" : "BUSINESS"},
                                       {"sender_id", mine ? "u-1" : "b-9"},
                                       {"content", i % 3 == 0 ? longText : u"Ok %1"_s.arg(i)},
                                       {"created_at", "2025-03-05T14:07:00Z"}});
        }
        m_backend.on("GET", "/api/chat/conversations/c1/messages", 200, body(history));
        openList();
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"conversation_0"_s), 10000);
        QVERIFY(h->click(h->findItem(u"conversation_0"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"message_m-40"_s) && !eventsNamed(u"join"_s).isEmpty(), 10000);
        QVERIFY(h->waitIdle());
        m_peer->stop();
        QTRY_COMPARE_WITH_TIMEOUT(h->text(u"connectionText"_s), u"Not connected"_s, 10000);
        // The re-read brings one more message of the other side.
        history.append(QJsonObject{{"id", "m-41"},
                                   {"conversation_id", "c1"},
                                   {"sender_type", "BUSINESS"},
                                   {"sender_id", "b-9"},
                                   {"content", "See you"},
                                   {"created_at", "2025-03-05T14:09:00Z"}});
        m_backend.on("GET", "/api/chat/conversations/c1/messages", 200, body(history));
        QVERIFY(m_peer->start());
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"message_m-41"_s), 10000);
        QVERIFY(h->waitIdle());

        QQuickItem* list = h->findItem(u"messageList"_s);
        QVERIFY(list);
        auto* content = list->property("contentItem").value<QQuickItem*>();
        QVERIFY(content);
        const qreal contentY = list->property("contentY").toReal();
        const qreal pageWidth = h->findItem(u"chatDetailActivity"_s)->width();
        int checked = 0;
        for (QQuickItem* row : content->childItems()) {
            if (!row->objectName().startsWith(u"message_"_s) || !row->isVisible())
                continue;
            // Rows on screen only (pooled rows wait outside it).
            if (row->y() + row->height() < contentY || row->y() > contentY + list->height())
                continue;
            QQuickItem* bubble = nullptr;
            for (QQuickItem* child : row->childItems())
                if (child->objectName() == u"bubble"_s)
                    bubble = child;
            QVERIFY(bubble);
            const bool mine = row->property("isMe").toBool();
            const bool isLong = row->property("content").toString() == longText;
            const QString what = row->objectName() + u": x "_s + QString::number(bubble->x()) + u", width "_s
                                 + QString::number(bubble->width()) + u" in "_s + QString::number(row->width());
            if (isLong)
                QVERIFY2(qAbs(bubble->width() - pageWidth * 0.78) < 0.5, qPrintable(what));
            else
                QVERIFY2(bubble->width() < row->width() / 3, qPrintable(what));
            if (mine)
                QVERIFY2(qAbs(bubble->x() + bubble->width() - row->width()) < 0.5, qPrintable(what));
            else
                QVERIFY2(qAbs(bubble->x()) < 0.5, qPrintable(what));
            ++checked;
        }
        QVERIFY(checked >= 6);
    }

    // The conversation draws only the kinds of drawing the chat list
    // already needs: no offscreen layer and no shader effect (the send
    // button's shadow is a mesh of its own, not the style's layered glow).
    // Under a software rasteriser each new kind is compiled the first time
    // a process draws it, which the first opening of the page paid for.
    // The shadow still follows the button: deeper while pressed, none when
    // disabled.
    void drawnWithoutLayersOrEffects()
    {
        openConversation();
        QQuickItem* page = h->findItem(u"chatDetailActivity"_s);
        QVERIFY(page);
        QStringList layered;
        QList<QQuickItem*> items{page};
        while (!items.isEmpty()) {
            QQuickItem* item = items.takeLast();
            items << item->childItems();
            if (!item->isVisible())
                continue;
            const QString what = QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName();
            if (QQmlProperty(item, u"layer.enabled"_s).read().toBool())
                layered << what;
            if (item->inherits("QQuickShaderEffect") || item->inherits("QQuickShaderEffectSource"))
                layered << what;
        }
        QVERIFY2(layered.isEmpty(), qPrintable(layered.join(u", "_s)));

        QQuickItem* send = h->findItem(u"sendButton"_s);
        QQuickItem* shadow = h->findItem(u"roundButtonShadow"_s);
        QVERIFY(send && shadow);
        QVERIFY(shadow->isVisible());
        QCOMPARE(shadow->property("elevation").toInt(), 6);
        const QPoint centre = send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint();
        QTest::mousePress(h->window(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(shadow->property("elevation").toInt(), 12);
        QTest::mouseRelease(h->window(), Qt::LeftButton, {}, centre);
        QTRY_COMPARE(shadow->property("elevation").toInt(), 6);
        send->setEnabled(false);
        QVERIFY(!shadow->isVisible());
    }
};

VENDROVA_TEST_MAIN(TestChatPages)
#include "tst_chat_pages.moc"
