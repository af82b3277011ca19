#pragma once
// Awaits one call through a method channel from a test and says how it
// ended, instead of raising.

#include "await_task.h"
#include "engine/method_channel.h"

#include <QString>
#include <QVariant>
#include <qcoro/qcorotask.h>

struct ChannelReply {
    bool ok = false;
    QVariant value;
    QString code;
    QString message;
    QVariant details;
};

namespace detail {
// Coroutines take their inputs as parameters: a lambda's captures would not
// outlive it.
inline QCoro::Task<ChannelReply> channelCallTask(const engine::MethodChannel* channel, QString method, QVariant arguments)
{
    ChannelReply out;
    try {
        out.value = co_await channel->invokeMethod(method, arguments);
        out.ok = true;
    } catch (const engine::MethodError& e) {
        out.code = e.code();
        out.message = e.message();
        out.details = e.details();
    }
    co_return out;
}
} // namespace detail

inline ChannelReply invokeChannel(const engine::MethodChannel& channel, const QString& method, const QVariant& arguments = {})
{
    return awaitTask(detail::channelCallTask(&channel, method, arguments));
}
