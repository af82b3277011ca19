#include "controllers/chat/chat_detail_controller.h"

#include "controllers/chat/chat_time.h"

#include "api/api_answers.h"
#include "api/chat_api.h"
#include "controllers/guarded_action.h"
#include "controllers/common/marketplace_answers.h"
#include "core/async.h"
#include "core/iso_time.h"
#include "core/log.h"
#include "core/navigator.h"
#include "services/socket_service.h"
#include "storage/session_manager.h"

#include <QDateTime>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <qcoro/qcorotimer.h>
#include <exception>

using namespace Qt::StringLiterals;
using namespace MarketplaceAnswers;

ChatDetailController::ChatDetailController(QObject* parent) : Controller(parent), m_messages(new ChatMessageModel(this))
{
}

ChatDetailController::ChatDetailController(QString conversationId, QString title, bool isBusiness, QObject* parent)
    : Controller(parent),
      m_messages(new ChatMessageModel(this)),
      m_conversationId(std::move(conversationId)),
      m_title(std::move(title)),
      m_isBusiness(isBusiness),
      m_argumentsGiven(true)
{
}

ChatDetailController::~ChatDetailController()
{
    onClose();
    // The page's list may still show the model while the route goes.
    m_messages->setParent(nullptr);
    m_messages->deleteLater();
}

void ChatDetailController::onInit()
{
    if (m_started)
        return;
    m_started = true;
    if (!m_argumentsGiven) {
        const QVariantMap arguments = Navigator::instance()->currentArguments();
        m_conversationId = arguments.value(u"conversation_id"_s).toString();
        m_title = arguments.value(u"title"_s).toString();
        m_isBusiness = arguments.value(u"is_business"_s).toBool();
        emit argumentsChanged();
    }
    m_session = SessionScope();
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &ChatDetailController::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &ChatDetailController::followSession);
    m_socket = SocketService::to();
    if (m_socket)
        connect(m_socket, &SocketService::isConnectedChanged, this, &ChatDetailController::onConnectionChanged);
    startDetached(initChat(), u"ChatDetailController"_s);
}

void ChatDetailController::onClose()
{
    if (m_tasks.isClosed())
        return;
    m_tasks.close();
    if (m_socket) {
        disconnect(m_socket, nullptr, this, nullptr);
        if (m_joined) {
            m_socket->offMessageReceived(this, &ChatDetailController::onMessageReceived);
            m_socket->leaveRoom(m_conversationId);
        }
    }
    m_joined = false;
}

QString ChatDetailController::avatarLetter() const
{
    const QString t = m_title.trimmed();
    return t.isEmpty() ? u"C"_s : t.left(1).toUpper();
}

bool ChatDetailController::isConnected() const
{
    return m_socket && m_socket->isConnected();
}

void ChatDetailController::followSession()
{
    // A sign-out, another user or another business: the conversation is
    // closed to everything of the new session (it leaves its room).
    if (!m_tasks.isClosed() && !m_session.current())
        onClose();
}

QCoro::Task<void> ChatDetailController::initChat()
{
    TaskGuard guard = m_tasks.start();
    m_userId = SessionManager::getUserId();
    co_await fetchMessages();
    if (!guard)
        co_return;
    if (m_socket && !m_joined) {
        m_socket->joinRoom(m_conversationId);
        m_socket->onMessageReceived(this, &ChatDetailController::onMessageReceived);
        m_joined = true;
    }
}

QCoro::Task<bool> ChatDetailController::fetchMessages()
{
    // Only the latest read is applied.
    TaskGuard guard = m_tasks.latest(m_fetches);
    if (!guard)
        co_return false;
    std::optional<std::vector<ChatMessage>> history;
    try {
        const ResultMap answer = co_await ChatApi::getConversationMessages(m_conversationId);
        if (!guard)
            co_return false;
        if (isSuccess(answer)) {
            history.emplace();
            for (const QVariant& item : dataList(answer)) {
                if (item.typeId() == QMetaType::QVariantMap)
                    history->push_back(ChatMessage::fromMap(item.toMap()));
            }
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return false;
        debugLog(u"Error fetching messages: "_s + QString::fromUtf8(e.what()));
    }
    const bool read = history.has_value();
    if (history) {
        merge(std::move(*history));
        emit scrollToEndRequested();
    }
    if (m_loading) {
        m_loading = false;
        emit loadingChanged();
    }
    co_return read;
}

QCoro::Task<void> ChatDetailController::rereadHistory()
{
    TaskGuard guard = m_tasks.latest(m_rereads);
    if (!guard)
        co_return;
    int delayMs = m_historyRetryDelayMs;
    for (int attempt = 0;; ++attempt) {
        const bool read = co_await fetchMessages();
        if (!guard || read)
            co_return;
        // Down again: the next reconnection reads it.
        if (attempt >= kHistoryRetries || !isConnected()) {
            if (attempt >= kHistoryRetries)
                debugLog(u"Chat history could not be read again after the reconnection; giving up until the next one"_s);
            co_return;
        }
        co_await QCoro::sleepFor(std::chrono::milliseconds(delayMs));
        if (!guard || !isConnected())
            co_return;
        delayMs = std::min(delayMs * 2, kMaxHistoryRetryDelayMs);
    }
}

namespace {
// Whether the backend's copy `stored` was stored no earlier than `written`
// was written here: a copy of the same text stored before it is another
// message. The backend's clock may run behind this one's, and may keep
// whole seconds only: kServerClockAllowanceSecs is forgiven.
bool storedAfterWriting(const ChatMessage& stored, const ChatMessage& written)
{
    const std::optional<QDateTime> storedAt = parseIsoTime(stored.createdAt);
    const std::optional<QDateTime> writtenAt = parseIsoTime(written.createdAt);
    if (!storedAt || !writtenAt)
        return false;
    return storedAt->secsTo(*writtenAt) <= ChatDetailController::kServerClockAllowanceSecs;
}
} // namespace

void ChatDetailController::merge(std::vector<ChatMessage> history)
{
    QSet<QString> historyIds;
    QSet<QString> historyClientIds;
    for (ChatMessage& m : history) {
        m.isMe = checkIsMe(m);
        historyIds.insert(m.id);
        if (!m.clientId.isEmpty())
            historyClientIds.insert(m.clientId);
    }
    QSet<QString> shownIds;
    for (const ChatMessage& m : m_messages->messages())
        if (m.state == ChatMessage::Sent)
            shownIds.insert(m.id);
    // The user's own messages the history brings that were not shown yet:
    // the copies of provisional messages whose echo has not come.
    std::vector<bool> claimed(history.size(), false);
    std::vector<ChatMessage> result = history;
    for (const ChatMessage& m : m_messages->messages()) {
        if (m.state == ChatMessage::Sent) {
            if (!historyIds.contains(m.id))
                result.push_back(m);   // arrived after the history was read
            continue;
        }
        if (historyClientIds.contains(m.clientId))
            continue;
        bool delivered = false;
        for (size_t i = 0; i < history.size() && !delivered; ++i) {
            const ChatMessage& h = history[i];
            if (!claimed[i] && h.isMe && h.clientId.isEmpty() && !shownIds.contains(h.id) && h.content == m.content
                && storedAfterWriting(h, m)) {
                claimed[i] = true;
                delivered = true;
            }
        }
        if (!delivered)
            result.push_back(m);
    }
    m_messages->reset(std::move(result));
}

bool ChatDetailController::send(const QString& text)
{
    const QString content = text.trimmed();
    if (content.isEmpty() || m_userId.isEmpty() || m_tasks.isClosed())
        return false;
    ChatMessage m;
    m.clientId = u"temp-%1-%2"_s.arg(QDateTime::currentMSecsSinceEpoch()).arg(++m_clientSeq);
    m.id = m.clientId;
    m.conversationId = m_conversationId;
    m.senderType = m_isBusiness ? u"BUSINESS"_s : u"USER"_s;
    m.senderId = m_userId;
    m.content = content;
    m.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    m.timeText = ChatTime::clockText(m.createdAt);
    m.isMe = true;
    m.state = ChatMessage::Sending;
    const QString clientId = m.clientId;
    m_messages->append(std::move(m));
    emit scrollToEndRequested();
    deliver(clientId);
    return true;
}

void ChatDetailController::retry(const QString& clientId)
{
    const int row = m_messages->rowOfClientId(clientId);
    if (row < 0 || m_messages->at(row).state != ChatMessage::Failed || m_tasks.isClosed())
        return;
    if (m_unconfirmed.contains(clientId)) {
        // An earlier answer was lost and the history could not be read
        // since: read it first, and send only when the message is not there.
        const int attempt = ++m_attempts[clientId];
        m_messages->setState(row, ChatMessage::Sending, false);
        startDetached(readBackThenSend(clientId, attempt), u"ChatDetailController"_s);
        return;
    }
    deliver(clientId);
}

void ChatDetailController::deliver(const QString& clientId)
{
    const int row = m_messages->rowOfClientId(clientId);
    if (row < 0)
        return;
    const ChatMessage& m = m_messages->at(row);
    const int attempt = ++m_attempts[clientId];
    if (isConnected() && m_joined) {
        m_socket->sendMessage(m_conversationId, m.content, m.senderType, m.senderId, clientId);
        m_messages->setState(row, ChatMessage::Sending, true);
        // No copy in time: the user decides whether to send it again.
        QTimer::singleShot(m_echoTimeoutMs, this, [this, clientId, attempt] {
            const int r = m_messages->rowOfClientId(clientId);
            if (r >= 0 && m_attempts.value(clientId) == attempt && m_messages->at(r).state == ChatMessage::Sending)
                markFailed(r, true);
        });
        return;
    }
    m_messages->setState(row, ChatMessage::Sending, false);
    startDetached(sendOverRest(clientId, m.content, attempt), u"ChatDetailController"_s);
}

QCoro::Task<void> ChatDetailController::sendOverRest(QString clientId, QString content, int attempt)
{
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return;
    auto request = ChatApi::sendMessage(m_conversationId, content);
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome done = co_await std::move(acting);
    if (done.dropped())
        co_return;
    const int row = m_messages->rowOfClientId(clientId);
    // Gone: its copy came another way meanwhile.
    if (row < 0 || m_attempts.value(clientId) != attempt)
        co_return;
    const Json* data = ApiAnswers::dataOf(done.answer);
    if (done.accepted() && data) {
        ChatMessage stored = ChatMessage::fromMap(toVariant(*data).toMap());
        if (stored.conversationId.isEmpty())
            stored.conversationId = m_conversationId;
        stored.isMe = checkIsMe(stored);
        stored.clientId = clientId;
        if (stored.id.isEmpty() || m_messages->rowOfId(stored.id) >= 0) {
            // Already shown (its copy came over the socket): keep that one.
            if (!stored.id.isEmpty()) {
                m_messages->remove(row);
                co_return;
            }
            stored.id = clientId;
        }
        m_messages->replace(row, std::move(stored));
        co_return;
    }
    if (!done.mayHaveActed()) {
        // Refused, or never left: nothing was stored.
        markFailed(row, false);
        co_return;
    }
    // The answer was lost, or did not give the stored message: the backend
    // may hold it. Its history says; a second copy is never posted on a
    // guess.
    const ReadBack found = co_await readBack(clientId, attempt);
    if (!guard)
        co_return;
    const int failedRow = m_messages->rowOfClientId(clientId);
    if ((found == ReadBack::Absent || found == ReadBack::Unread) && failedRow >= 0)
        markFailed(failedRow, false);
}

QCoro::Task<ChatDetailController::ReadBack> ChatDetailController::readBack(QString clientId, int attempt)
{
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return ReadBack::Stale;
    m_unconfirmed.insert(clientId);
    const bool read = co_await fetchMessages();
    if (!guard)
        co_return ReadBack::Stale;
    const int row = m_messages->rowOfClientId(clientId);
    if (row < 0) {
        // The history held it (the merge put the stored copy in its place),
        // or its copy came over the socket meanwhile.
        m_unconfirmed.remove(clientId);
        co_return ReadBack::Delivered;
    }
    if (m_attempts.value(clientId) != attempt || m_messages->at(row).state != ChatMessage::Sending)
        co_return ReadBack::Stale;
    if (!read) {
        // Still not known: the next retry reads the history first.
        debugLog(u"Chat: a message's delivery could not be confirmed; the history is read before it is sent again"_s);
        co_return ReadBack::Unread;
    }
    m_unconfirmed.remove(clientId);
    co_return ReadBack::Absent;
}

QCoro::Task<void> ChatDetailController::readBackThenSend(QString clientId, int attempt)
{
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return;
    const ReadBack found = co_await readBack(clientId, attempt);
    if (!guard)
        co_return;
    const int row = m_messages->rowOfClientId(clientId);
    if (found == ReadBack::Absent)
        deliver(clientId);
    else if (found == ReadBack::Unread && row >= 0)
        markFailed(row, false);
}

void ChatDetailController::onMessageReceived(const QVariantMap& payload)
{
    if (m_tasks.isClosed() || !m_session.current())
        return;
    ChatMessage incoming = ChatMessage::fromMap(payload);
    if (incoming.conversationId != m_conversationId)
        return;
    incoming.isMe = checkIsMe(incoming);
    int row = m_messages->rowOfClientId(incoming.clientId);
    if (row < 0 && !incoming.id.isEmpty()) {
        row = m_messages->rowOfId(incoming.id);
        if (row >= 0 && m_messages->at(row).state != ChatMessage::Sent)
            row = -1;   // a client id, not the server's
    }
    if (row < 0 && incoming.isMe && incoming.clientId.isEmpty()) {
        // A backend that does not echo the client id: the oldest provisional
        // message of the same text is this one's.
        for (int i = 0; i < m_messages->count(); ++i) {
            const ChatMessage& m = m_messages->at(i);
            if (m.state != ChatMessage::Sent && m.content == incoming.content) {
                row = i;
                break;
            }
        }
    }
    if (row >= 0) {
        if (incoming.clientId.isEmpty())
            incoming.clientId = m_messages->at(row).clientId;
        m_messages->remove(row);
    }
    m_messages->append(std::move(incoming));
    emit scrollToEndRequested();
}

void ChatDetailController::markFailed(int row, bool overSocket)
{
    m_messages->setState(row, ChatMessage::Failed, overSocket);
    // Its retry grows the last row: keep it in view.
    if (row == m_messages->count() - 1)
        emit scrollToEndRequested();
}

bool ChatDetailController::checkIsMe(const ChatMessage& message) const
{
    if (!m_userId.isEmpty() && message.senderId == m_userId)
        return true;
    return message.senderType == (m_isBusiness ? u"BUSINESS"_s : u"USER"_s);
}

void ChatDetailController::onConnectionChanged(bool connected)
{
    emit isConnectedChanged();
    // Messages written while this connection was down reached nobody here:
    // read the history again (the room is joined again by the service).
    if (connected && m_joined && !m_tasks.isClosed())
        startDetached(rereadHistory(), u"ChatDetailController"_s);
}
