#pragma once
// The application's one realtime connection: a Socket.IO connection to the
// backend that carries the live messages of chat conversations. Created and
// registered permanently at start-up; `init` connects at once.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <cstring>
#include <functional>
#include <qcoro/qcorotask.h>
#include <vector>

#include "core/lifecycle.h"
#include "vendrova/json.h"

class SocketIoClient;

class SocketService : public Controller {
    Q_OBJECT
    Q_PROPERTY(bool isConnected READ isConnected NOTIFY isConnectedChanged)
public:
    // Reconnection back-off and attempt time-out; the defaults are the
    // client's standard ones. Tests shorten them.
    struct Timings {
        int reconnectionDelayMs = 1000;
        int reconnectionDelayMaxMs = 5000;
        double randomizationFactor = 0.5;
        int timeoutMs = 20000;
    };

    explicit SocketService(QObject* parent = nullptr);
    SocketService(Timings timings, QObject* parent = nullptr);
    ~SocketService() override;

    // Creates the socket and connects without waiting for the connection
    // (during start-up, once the window has shown its first frame). Every
    // connection attempt carries the access token stored at that moment.
    // Never raises. Returns the service.
    QCoro::Task<SocketService*> init();
    // The instance registered at start-up (nullptr before).
    static SocketService* to();

    // After a sign-in: disconnect, take the token now stored, connect again.
    Q_INVOKABLE void reconnectWithToken();

    Q_INVOKABLE void joinRoom(const QString& conversationId);
    Q_INVOKABLE void leaveRoom(const QString& conversationId);
    // `clientId`, when given, goes out as "client_id": the writer's own id of
    // the message, which a backend may echo so that the copy finds its
    // provisional message.
    Q_INVOKABLE void sendMessage(const QString& conversationId, const QString& content, const QString& senderType,
                                 const QString& senderId, const QString& clientId = QString());

    // Listeners of "receive_message", called with the message object. A
    // listener is the same when it is the same method of the same object;
    // one whose object is destroyed is dropped.
    template<typename T>
    void onMessageReceived(T* receiver, void (T::*method)(const QVariantMap&))
    {
        addHandler(receiver, methodKey(method), [receiver, method](const QVariantMap& m) { (receiver->*method)(m); });
    }
    template<typename T>
    void offMessageReceived(T* receiver, void (T::*method)(const QVariantMap&))
    {
        removeHandler(receiver, methodKey(method));
    }
    int messageHandlerCount() const { return int(m_handlers.size()); }

    bool isConnected() const { return m_isConnected; }
    SocketIoClient* socket() const { return m_socket; }
    // Rooms joined and not left; joined again after a reconnection.
    QStringList rooms() const { return m_rooms; }

signals:
    void isConnectedChanged(bool connected);

private:
    template<typename M>
    static QByteArray methodKey(M method)
    {
        QByteArray key(int(sizeof(M)), Qt::Uninitialized);
        std::memcpy(key.data(), &method, sizeof(M));
        return key;
    }
    // A "receive_message" event's message as the pages take it; invalid
    // when it holds none. Any thread.
    static QVariant readMessage(const Json& args);
    void addHandler(QObject* receiver, const QByteArray& key, std::function<void(const QVariantMap&)> call);
    void removeHandler(QObject* receiver, const QByteArray& key);
    void deliver(const QVariantMap& message);
    void setConnected(bool connected);
    void startConnecting();
    void onConnected();
    void onSessionCleared();
    void emitEvent(const char* event, const QVariantMap& payload);

    struct Handler {
        QPointer<QObject> receiver;
        QObject* identity;
        QByteArray method;
        std::function<void(const QVariantMap&)> call;
    };

    Timings m_timings;
    SocketIoClient* m_socket = nullptr;
    bool m_isConnected = false;
    bool m_connectedBefore = false;
    bool m_connectStarted = false;
    std::vector<Handler> m_handlers;
    QStringList m_rooms;
    QSet<QString> m_joinsInBuffer;
};
