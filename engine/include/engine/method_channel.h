#pragma once
// Named message channels between the application and the native plugins.
//
// Every channel name has at most one handler. The application invokes a
// method and awaits the reply; a plugin answers through a MethodResult.
// Plugins that report events (connectivity changes, say) invoke a method on
// a channel whose handler the application registered.

#include <QObject>
#include <QString>
#include <QVariant>
#include <QHash>
#include <QMutex>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>

#include <qcoro/qcorotask.h>

#include "engine/export.h"

namespace engine {

struct MethodCall {
    QString method;
    QVariant arguments;
};

// The failure a channel call reports: a code, a message and optional details.
class ENGINE_EXPORT MethodError : public std::runtime_error {
public:
    MethodError(QString code, QString message, QVariant details = {});
    const QString& code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QVariant& details() const { return m_details; }
    bool isNotImplemented() const { return m_code == notImplementedCode(); }
    static QString notImplementedCode() { return QStringLiteral("not_implemented"); }
    // The answer to every call still waiting when the messenger goes away
    // (the engine has stopped).
    bool isChannelClosed() const { return m_code == channelClosedCode(); }
    static QString channelClosedCode() { return QStringLiteral("channel_closed"); }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// The one-shot answer a handler gives. Exactly one of the three calls counts;
// dropping a result without answering answers "not implemented".
class ENGINE_EXPORT MethodResult {
public:
    using Reply = std::function<void(bool ok, QVariant value, QString code, QString message)>;
    explicit MethodResult(Reply reply);
    ~MethodResult();
    MethodResult(const MethodResult&) = delete;
    MethodResult& operator=(const MethodResult&) = delete;

    void success(const QVariant& value = {});
    void error(const QString& code, const QString& message, const QVariant& details = {});
    void notImplemented();

private:
    Reply m_reply;
    bool m_done = false;
};

using MethodCallHandler = std::function<void(const MethodCall&, std::unique_ptr<MethodResult>)>;

// Routes calls by channel name. Replies are always delivered from the event
// loop, never re-entrantly from inside invoke().
class ENGINE_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    explicit BinaryMessenger(QObject* parent = nullptr);
    ~BinaryMessenger() override;

    // Installs (or with an empty handler removes) the handler of a channel.
    // A later handler replaces an earlier one: tests use this to stand in
    // for a plugin.
    void setHandler(const QString& channel, MethodCallHandler handler);
    bool hasHandler(const QString& channel) const;

    using ReplyCallback = std::function<void(bool ok, QVariant value, QString code, QString message)>;
    // Sends a call. With no handler on the channel the reply is
    // "not implemented".
    void send(const QString& channel, const MethodCall& call, ReplyCallback reply);

private:
    // The reply waiting for call `id`, taken out; empty when it was
    // delivered already or the messenger has closed.
    ReplyCallback takeReply(quint64 id);

    QHash<QString, MethodCallHandler> m_handlers;
    // Calls whose reply has not been delivered yet, by call number (in the
    // order sent), and whether the messenger is going away. Handlers may
    // answer from any thread, hence the lock.
    QMutex m_pendingLock;
    std::map<quint64, ReplyCallback> m_pending;
    quint64 m_lastCall = 0;
    bool m_closed = false;
};

class ENGINE_EXPORT MethodChannel {
public:
    MethodChannel(BinaryMessenger* messenger, QString name);

    const QString& name() const { return m_name; }
    BinaryMessenger* messenger() const { return m_messenger; }

    void setMethodCallHandler(MethodCallHandler handler);

    // Awaits the reply; throws MethodError on an error or "not implemented".
    QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {}) const;

    // Fire and forget; errors are dropped.
    void invokeMethodNoReply(const QString& method, const QVariant& arguments = {}) const;

private:
    BinaryMessenger* m_messenger;
    QString m_name;
};

} // namespace engine
