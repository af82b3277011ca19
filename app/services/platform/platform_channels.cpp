#include "services/platform/platform_channels.h"

#include <QPointer>

namespace {
QPointer<engine::BinaryMessenger>& current()
{
    static QPointer<engine::BinaryMessenger> m;
    return m;
}
} // namespace

void PlatformChannels::setMessenger(engine::BinaryMessenger* messenger)
{
    current() = messenger;
}

engine::BinaryMessenger* PlatformChannels::messenger()
{
    if (!current()) {
        // No engine (a test, a tool): a messenger with no plugins, so every
        // call answers "not implemented" instead of crashing.
        static engine::BinaryMessenger* fallback = new engine::BinaryMessenger();
        return fallback;
    }
    return current();
}

engine::MethodChannel PlatformChannels::channel(const QString& name)
{
    return engine::MethodChannel(messenger(), name);
}
