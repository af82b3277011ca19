/*
 * Wraps two platform channels: changes pushed on "connectivity/status" are re-emitted as changed,
 * and "connectivity" answers on-demand checks.
 */
#include "services/platform/connectivity.h"

#include "services/platform/platform_channels.h"

using namespace Qt::StringLiterals;

Connectivity* Connectivity::instance()
{
    // listen runs once, when the instance is first made.
    static Connectivity* c = [] {
        auto* created = new Connectivity();
        created->listen();
        return created;
    }();
    return c;
}

void Connectivity::listen()
{
    PlatformChannels::channel(u"connectivity/status"_s)
        .setMethodCallHandler([this](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            // Only "changed" is handled; any other method is answered as not implemented.
            if (call.method != QLatin1String("changed")) {
                result->notImplemented();
                return;
            }
            result->success();
            emit changed(call.arguments.toStringList());
        });
}

QCoro::Task<QStringList> Connectivity::check()
{
    const QVariant r =
        co_await PlatformChannels::channel(u"connectivity"_s).invokeMethod(u"check"_s);
    co_return r.toStringList();
}

bool Connectivity::isOnline(const QStringList& results)
{
    // Online when any entry is not "none"; an empty list counts as offline.
    for (const QString& r : results) {
        if (r != QLatin1String("none"))
            return true;
    }
    return false;
}
