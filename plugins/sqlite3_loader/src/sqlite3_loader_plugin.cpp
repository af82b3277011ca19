#include "sqlite3_loader/sqlite3_loader_plugin.h"

#include <engine/method_channel.h>
#include <memory>
#include <sqlite3.h>

namespace {
// The plugin's state: the version of the SQLite library the program loaded.
struct Sqlite3Loader {
    QString version = QString::fromLatin1(sqlite3_libversion());
};
} // namespace

void Sqlite3LoaderPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    if (!registrar || !registrar->messenger())
        return;
    auto loader = std::make_shared<Sqlite3Loader>();
    engine::MethodChannel channel(registrar->messenger(), QStringLiteral("sqlite3_loader"));
    channel.setMethodCallHandler([state = std::weak_ptr<Sqlite3Loader>(loader)](
                                     const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        const auto loaded = state.lock();
        if (loaded && call.method == QLatin1String("loadLibrary"))
            result->success(loaded->version);
        else
            result->notImplemented();
    });
    registrar->addPlugin(std::move(loader));
}
