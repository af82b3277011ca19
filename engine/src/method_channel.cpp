#include "engine/method_channel.h"

#include <QPointer>
#include <QTimer>

#include <qcoro/qcorosignal.h>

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

BinaryMessenger::BinaryMessenger(QObject* parent)
    : QObject(parent)
{
}

BinaryMessenger::~BinaryMessenger() = default;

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
    // Replies always arrive from the event loop, as they would from another
    // thread or process; the caller is never re-entered.
    QPointer<BinaryMessenger> self(this);
    auto deliver = [self, reply = std::move(reply)](bool ok, QVariant value, QString code, QString message) {
        if (!reply)
            return;
        QTimer::singleShot(0, self ? static_cast<QObject*>(self.data()) : nullptr,
                           [reply, ok, value, code, message] { reply(ok, value, code, message); });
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
class ReplyWaiter : public QObject {
    Q_OBJECT
signals:
    void replied();

public:
    bool ok = false;
    QVariant value;
    QString code;
    QString message;
};
} // namespace

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const
{
    if (!m_messenger)
        throw MethodError(MethodError::notImplementedCode(), QStringLiteral("no messenger"));
    auto waiter = std::make_unique<ReplyWaiter>();
    QPointer<ReplyWaiter> guard(waiter.get());
    bool done = false;
    m_messenger->send(m_name, MethodCall{method, arguments},
                      [guard, &done](bool ok, QVariant value, QString code, QString message) {
                          if (!guard)
                              return;
                          guard->ok = ok;
                          guard->value = std::move(value);
                          guard->code = std::move(code);
                          guard->message = std::move(message);
                          done = true;
                          emit guard->replied();
                      });
    if (!done)
        co_await qCoro(waiter.get(), &ReplyWaiter::replied);
    if (!waiter->ok)
        throw MethodError(waiter->code, waiter->message, waiter->value);
    co_return waiter->value;
}

void MethodChannel::invokeMethodNoReply(const QString& method, const QVariant& arguments) const
{
    if (m_messenger)
        m_messenger->send(m_name, MethodCall{method, arguments}, {});
}

} // namespace engine

#include "method_channel.moc"
