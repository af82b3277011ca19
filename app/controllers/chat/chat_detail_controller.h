#pragma once
// One open chat conversation ("/chat-detail"): the history over REST, new
// messages over the realtime connection while it is connected and over
// REST otherwise, the other side's messages live while the page is open.
//
// Every message written here carries its own client id; the server's copy
// (an echo with "client_id", else the user's own message with the same
// text) replaces exactly that provisional message. A message that could not
// be delivered (REST refused or never sent, or no copy came back over the
// socket in time) is marked failed and can be sent again with `retry`.
// A REST answer that was lost or cannot be read (outcome unknown) is never
// taken as a refusal: the history is read back first, and the user's own
// copy of the same text stored since the message was written is taken as
// it (sent). Only a history that does not hold it offers a retry; when
// the history cannot be read either, the retry reads it before it sends.
// Each time the connection comes back while the page is open the history
// is read again and merged by id, so messages written meanwhile are neither
// lost nor shown twice.
//
// The page registers it ("ChatDetailController", tagged with the
// conversation id) while it builds; the route's arguments are read then.

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <qcoro/qcorotask.h>
#include <vector>

#include "controllers/chat/chat_message_model.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

class SocketService;

class ChatDetailController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(QString title READ title NOTIFY argumentsChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY argumentsChanged)
    Q_PROPERTY(bool isBusiness READ isBusiness NOTIFY argumentsChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
    Q_PROPERTY(ChatMessageModel* messages READ messages CONSTANT)
public:
    static constexpr int kDefaultEchoTimeoutMs = 15000;
    // A history re-read after a reconnection that fails is tried again this
    // many times, waiting 1 s, 2 s, 4 s ... (at most 30 s) between tries.
    static constexpr int kHistoryRetries = 5;
    static constexpr int kDefaultHistoryRetryDelayMs = 1000;
    static constexpr int kMaxHistoryRetryDelayMs = 30000;
    // A copy in the history is taken for a message written here when it is
    // the user's, of the same text, and stored no earlier than the message
    // was written, give or take this much difference of the two clocks.
    static constexpr qint64 kServerClockAllowanceSecs = 60;

    // Arguments read from the route when registered.
    explicit ChatDetailController(QObject* parent = nullptr);
    ChatDetailController(QString conversationId, QString title, bool isBusiness, QObject* parent = nullptr);
    ~ChatDetailController() override;

    void onInit() override;
    void onClose() override;

    QString conversationId() const { return m_conversationId; }
    QString title() const { return m_title; }
    QString avatarLetter() const;
    bool isBusiness() const { return m_isBusiness; }
    bool loading() const { return m_loading; }
    bool isConnected() const;
    ChatMessageModel* messages() const { return m_messages; }
    bool joined() const { return m_joined; }

    // Sends the text (trimmed). False, and nothing sent, when it is blank
    // or the user id is not known yet: the field keeps its text.
    Q_INVOKABLE bool send(const QString& text);
    // Sends a failed message again (nothing for any other message).
    Q_INVOKABLE void retry(const QString& clientId);

    // A "receive_message" of the realtime connection.
    void onMessageReceived(const QVariantMap& payload);
    bool checkIsMe(const ChatMessage& message) const;

    // How long a message sent over the socket waits for its copy before it
    // is marked failed.
    void setEchoTimeoutMs(int ms) { m_echoTimeoutMs = ms; }
    // The first wait before a failed history re-read is tried again; each
    // later wait is twice the one before.
    void setHistoryRetryDelayMs(int ms) { m_historyRetryDelayMs = ms; }

    QCoro::Task<void> initChat();
    // True when the history was read and merged.
    QCoro::Task<bool> fetchMessages();
    // The history read again after the connection came back, tried again
    // with a growing wait while it fails, the page is open and the
    // connection is up. A later reconnection's re-read replaces it.
    QCoro::Task<void> rereadHistory();

signals:
    void argumentsChanged();
    void loadingChanged();
    void isConnectedChanged();
    // The list should show its newest message.
    void scrollToEndRequested();

private:
    // The page belongs to the session it was opened in: once that has
    // ended, nothing of it holds any more.
    void followSession();
    void deliver(const QString& clientId);
    QCoro::Task<void> sendOverRest(QString clientId, QString content, int attempt);
    // After an answer that was lost: whether the history holds the message
    // (Delivered: its stored copy replaced it), does not (Absent), could not
    // be read (Unread), or another attempt or the page's end overtook it.
    enum class ReadBack { Delivered, Absent, Unread, Stale };
    QCoro::Task<ReadBack> readBack(QString clientId, int attempt);
    QCoro::Task<void> readBackThenSend(QString clientId, int attempt);
    void merge(std::vector<ChatMessage> history);
    void onConnectionChanged(bool connected);
    void markFailed(int row, bool overSocket);

    QPointer<SocketService> m_socket;
    ChatMessageModel* m_messages;
    QString m_conversationId;
    QString m_title;
    bool m_isBusiness = false;
    bool m_argumentsGiven = false;
    QString m_userId;
    bool m_loading = true;
    bool m_started = false;
    bool m_joined = false;
    quint64 m_clientSeq = 0;
    int m_echoTimeoutMs = kDefaultEchoTimeoutMs;
    int m_historyRetryDelayMs = kDefaultHistoryRetryDelayMs;
    QHash<QString, int> m_attempts;   // client id -> number of the latest attempt
    // Messages whose last REST answer was lost and whose history could not
    // be read since: a retry reads it first.
    QSet<QString> m_unconfirmed;
    SessionScope m_session;           // the session the page was opened in
    TaskScope m_tasks;
    LatestOf m_fetches;
    LatestOf m_rereads;
};
