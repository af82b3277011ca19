/*
 * Registers a "sqlite3_loader" handler whose only method, loadLibrary, answers the version string
 * that sqlite3_libversion reports for the SQLite library in use.
 */
#include "sqlite3_loader/sqlite3_loader_plugin.h"

#include <engine/method_channel.h>
#include <sqlite3.h>

void Sqlite3LoaderPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    // Without a registrar or a messenger, nothing is registered.
    if (!registrar || !registrar->messenger())
        return;
    engine::MethodChannel channel(registrar->messenger(), QStringLiteral("sqlite3_loader"));
    channel.setMethodCallHandler([](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
        if (call.method == QLatin1String("loadLibrary"))
            result->success(QString::fromLatin1(sqlite3_libversion()));
        else
            result->notImplemented();
    });
}
