#include "services/socket_service.h"

#include <QUrl>
#include <algorithm>
#include <socketio/socketio_client.h>

#include "api/api_types.h"
#include "constants/app_config.h"
#include "core/first_frame.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

// The connection's own lines: one per failed attempt while the backend is
// out of reach, so they stay off the console unless asked for.
Q_LOGGING_CATEGORY(lcSocket, "vendrova.socket", QtInfoMsg)

namespace {
SocketIoClient::Json authFor(const QString& token)
{
    return SocketIoClient::Json{{"token", token.toStdString()}};
}
} // namespace

SocketService::SocketService(QObject* parent) : SocketService(Timings{}, parent) {}

SocketService::SocketService(Timings timings, QObject* parent) : Controller(parent), m_timings(timings) {}

SocketService::~SocketService() = default;

SocketService* SocketService::to()
{
    return ServiceRegistry::instance().find<SocketService>();
}

QCoro::Task<SocketService*> SocketService::init()
{
    if (m_socket)
        co_return this;
    SocketIoClient::Options options;
    options.url = QUrl(AppConfig::socketUrl());
    // Every attempt, the reconnections after a lost connection included,
    // carries the token stored at that moment: a refreshed or re-issued
    // token is used from the next attempt on, without forcing one.
    options.authSource = [] { return authFor(SessionManager::getAuth()); };
    options.reconnectionDelayMs = m_timings.reconnectionDelayMs;
    options.reconnectionDelayMaxMs = m_timings.reconnectionDelayMaxMs;
    options.randomizationFactor = m_timings.randomizationFactor;
    options.timeoutMs = m_timings.timeoutMs;
    options.log = [](const QString& line) { debugLog(lcSocket(), line); };
    m_socket = new SocketIoClient(std::move(options), this);

    connect(m_socket, &SocketIoClient::connected, this, &SocketService::onConnected);
    connect(m_socket, &SocketIoClient::disconnected, this, [this] {
        debugLog(lcSocket(), u"Socket disconnected"_s);
        setConnected(false);
    });
    connect(m_socket, &SocketIoClient::error, this,
            [](const QString& error) { debugLog(lcSocket(), u"Socket error: "_s + error); });
    // The message is made into what the pages take where its frame is
    // decoded: a large one on the client's decoding worker, off the
    // window's thread.
    m_socket->on(u"receive_message"_s, &SocketService::readMessage, [this](const QVariant& message) {
        if (message.typeId() != QMetaType::QVariantMap) {
            debugLog(lcSocket(), u"SocketService error: receive_message without a message object"_s);
            return;
        }
        deliver(message.toMap());
    });
    // A cleared session must not keep the previous user's connection.
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &SocketService::onSessionCleared);

    // The connection starts once the window has shown its first frame: its
    // socket sets up TLS (the OpenSSL libraries), which the splash does not
    // need. A reconnection asked for meanwhile has started it already.
    FirstFrame::afterFirstFrame(this, [this] {
        if (m_socket && !m_connectStarted)
            startConnecting();
    });
    co_return this;
}

QVariant SocketService::readMessage(const SocketIoClient::Json& args)
{
    if (args.empty() || !args[0].is_object())
        return {};
    return toVariant(args[0]);
}

void SocketService::startConnecting()
{
    m_connectStarted = true;
    m_socket->connectToServer();
}

void SocketService::reconnectWithToken()
{
    if (!m_socket)
        return;
    // The new connection's connect packet reads the token now stored.
    m_socket->disconnectFromServer();
    startConnecting();
}

void SocketService::onSessionCleared()
{
    // The rooms, and whatever waits to be sent, were the previous user's:
    // none of it may reach the next connection.
    m_rooms.clear();
    m_joinsInBuffer.clear();
    if (m_socket)
        m_socket->clearSendBuffer();
    reconnectWithToken();
}

void SocketService::onConnected()
{
    debugLog(lcSocket(), u"Socket connected"_s);
    // The server forgets a connection's rooms with it: join them again,
    // except those whose join has just gone out of the send buffer.
    if (m_connectedBefore) {
        for (const QString& room : m_rooms) {
            if (!m_joinsInBuffer.contains(room))
                emitEvent("join", {{u"conversation_id"_s, room}});
        }
    }
    m_joinsInBuffer.clear();
    m_connectedBefore = true;
    setConnected(true);
}

void SocketService::setConnected(bool connected)
{
    if (m_isConnected == connected)
        return;
    m_isConnected = connected;
    emit isConnectedChanged(connected);
}

void SocketService::emitEvent(const char* event, const QVariantMap& payload)
{
    if (!m_socket)
        return;
    SocketIoClient::Json object = SocketIoClient::Json::object();
    for (auto it = payload.begin(); it != payload.end(); ++it)
        object[it.key().toStdString()] = it.value().toString().toStdString();
    m_socket->emitEvent(QString::fromLatin1(event), SocketIoClient::Json::array({object}));
}

void SocketService::joinRoom(const QString& conversationId)
{
    if (!m_rooms.contains(conversationId))
        m_rooms.append(conversationId);
    if (m_socket && !m_socket->isConnected())
        m_joinsInBuffer.insert(conversationId);
    emitEvent("join", {{u"conversation_id"_s, conversationId}});
}

void SocketService::leaveRoom(const QString& conversationId)
{
    m_rooms.removeAll(conversationId);
    m_joinsInBuffer.remove(conversationId);
    emitEvent("leave", {{u"conversation_id"_s, conversationId}});
}

void SocketService::sendMessage(const QString& conversationId, const QString& content, const QString& senderType,
                                const QString& senderId, const QString& clientId)
{
    if (!m_socket)
        return;
    // Built in the wire order of the event's keys.
    SocketIoClient::Json object{{"conversation_id", conversationId.toStdString()},
                                {"content", content.toStdString()},
                                {"sender_type", senderType.toStdString()},
                                {"sender_id", senderId.toStdString()}};
    if (!clientId.isEmpty())
        object["client_id"] = clientId.toStdString();
    m_socket->emitEvent(u"send_message"_s, SocketIoClient::Json::array({object}));
}

void SocketService::addHandler(QObject* receiver, const QByteArray& key, std::function<void(const QVariantMap&)> call)
{
    m_handlers.push_back({receiver, receiver, key, std::move(call)});
}

void SocketService::removeHandler(QObject* receiver, const QByteArray& key)
{
    std::erase_if(m_handlers, [&](const Handler& h) { return h.identity == receiver && h.method == key; });
}

void SocketService::deliver(const QVariantMap& message)
{
    std::erase_if(m_handlers, [](const Handler& h) { return h.receiver.isNull(); });
    // A handler may add or remove handlers: call a copy of the list.
    const auto handlers = m_handlers;
    for (const Handler& h : handlers) {
        if (!h.receiver.isNull())
            h.call(message);
    }
}
