#pragma once
// The SQLite loading plugin: answers "loadLibrary" on the channel
// "sqlite3_loader" with the version of the SQLite library it loaded.

#include <engine/embedding.h>

#if defined(SQLITE3_LOADER_BUILDING)
#define SQLITE3_LOADER_EXPORT __attribute__((visibility("default")))
#else
#define SQLITE3_LOADER_EXPORT
#endif

extern "C" SQLITE3_LOADER_EXPORT void Sqlite3LoaderPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
