#include "engine/method_channel.h"

#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace engine {

MethodError::MethodError(QString code, QString message, QVariant details)
    : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
    , m_code(std::move(code))
    , m_message(std::move(message))
    , m_details(std::move(details))
{
}

MethodResult::MethodResult(Reply reply)
    : m_reply(std::move(reply))
{
}

MethodResult::~MethodResult()
{
    if (!m_done)
        notImplemented();
}

void MethodResult::success(const QVariant& value)
{
    if (m_done)
        return;
    m_done = true;
    m_reply(true, value, {}, {});
}

void MethodResult::error(const QString& code, const QString& message, const QVariant& details)
{
    if (m_done)
        return;
    m_done = true;
    m_reply(false, details, code, message);
}

void MethodResult::notImplemented()
{
    if (m_done)
        return;
    m_done = true;
    m_reply(false, {}, MethodError::notImplementedCode(), QStringLiteral("not implemented"));
}

namespace {
const QString kEngineStopped = QStringLiteral("the engine has stopped");
} // namespace

BinaryMessenger::BinaryMessenger(QObject* parent)
    : QObject(parent)
{
}

BinaryMessenger::~BinaryMessenger()
{
    // The engine stops: every call still waiting ends now with the error
    // "channel_closed", so that whoever awaits it resumes (and sees that the
    // engine has gone) instead of waiting for ever; the plugin's answer, if
    // it comes, is dropped. A call sent from here on is answered so at once.
    std::map<quint64, ReplyCallback> waiting;
    {
        QMutexLocker lock(&m_pendingLock);
        m_closed = true;
        waiting = std::exchange(m_pending, {});
    }
    for (auto& [call, reply] : waiting)
        reply(false, {}, MethodError::channelClosedCode(), kEngineStopped);
}

BinaryMessenger::ReplyCallback BinaryMessenger::takeReply(quint64 id)
{
    QMutexLocker lock(&m_pendingLock);
    auto node = m_pending.extract(id);
    return node ? std::move(node.mapped()) : ReplyCallback();
}

void BinaryMessenger::setHandler(const QString& channel, MethodCallHandler handler)
{
    if (handler)
        m_handlers.insert(channel, std::move(handler));
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::hasHandler(const QString& channel) const
{
    return m_handlers.contains(channel);
}

void BinaryMessenger::send(const QString& channel, const MethodCall& call, ReplyCallback reply)
{
    quint64 id = 0;
    {
        QMutexLocker lock(&m_pendingLock);
        if (m_closed) {
            lock.unlock();
            // Going away: nothing can answer any more (no event loop comes).
            if (reply)
                reply(false, {}, MethodError::channelClosedCode(), kEngineStopped);
            return;
        }
        id = ++m_lastCall;
        if (reply)
            m_pending.emplace(id, std::move(reply));
    }
    // Replies always arrive from the event loop, as they would from another
    // thread or process; the caller is never re-entered.
    QPointer<BinaryMessenger> self(this);
    auto deliver = [self, id](bool ok, QVariant value, QString code, QString message) {
        // Gone: the call was answered "channel_closed" as it went.
        if (!self)
            return;
        QTimer::singleShot(0, self.data(), [self, id, ok, value, code, message] {
            if (self) {
                if (ReplyCallback reply = self->takeReply(id))
                    reply(ok, value, code, message);
            }
        });
    };
    auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd()) {
        deliver(false, {}, MethodError::notImplementedCode(), QStringLiteral("not implemented"));
        return;
    }
    MethodCallHandler handler = *it;
    handler(call, std::make_unique<MethodResult>(deliver));
}

MethodChannel::MethodChannel(BinaryMessenger* messenger, QString name)
    : m_messenger(messenger)
    , m_name(std::move(name))
{
}

void MethodChannel::setMethodCallHandler(MethodCallHandler handler)
{
    m_messenger->setHandler(m_name, std::move(handler));
}

namespace {
// The answer to one awaited call, shared by the call and its reply callback.
struct AwaitedReply {
    bool done = false;
    bool ok = false;
    QVariant value;
    QString code;
    QString message;
    std::coroutine_handle<> waiting;
};

// Suspends the call until its reply is delivered, and resumes it right there:
// from the event loop as replies come, or at once when the messenger goes
// away with the call unanswered (there may be no event loop left then).
struct ReplyAwaiter {
    std::shared_ptr<AwaitedReply> reply;
    bool await_ready() const noexcept { return reply->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { reply->waiting = h; }
    void await_resume() const noexcept {}
};
} // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const
{
    if (!m_messenger)
        throw MethodError(MethodError::notImplementedCode(), QStringLiteral("no messenger"));
    auto reply = std::make_shared<AwaitedReply>();
    m_messenger->send(m_name, MethodCall{method, arguments},
                      [reply](bool ok, QVariant value, QString code, QString message) {
                          reply->ok = ok;
                          reply->value = std::move(value);
                          reply->code = std::move(code);
                          reply->message = std::move(message);
                          reply->done = true;
                          if (auto waiting = std::exchange(reply->waiting, {}))
                              waiting.resume();
                      });
    // A named awaitable: GCC 12 destroys temporaries of a co_await
    // expression twice.
    ReplyAwaiter awaiter{reply};
    co_await awaiter;
    if (!reply->ok)
        throw MethodError(reply->code, reply->message, reply->value);
    co_return reply->value;
}

void MethodChannel::invokeMethodNoReply(const QString& method, const QVariant& arguments) const
{
    if (m_messenger)
        m_messenger->send(m_name, MethodCall{method, arguments}, {});
}

} // namespace engine

