#pragma once
// The registration functions of the native plugin libraries that the host
// binds at load time, one library per plugin. Each takes the registrar the
// engine gives the plugin and returns nothing.

#include "engine/embedding_c.h"

#if defined(VENDROVA_PLUGIN_BUILDING)
#  define VENDROVA_PLUGIN_EXPORT __declspec(dllexport)
#else
#  define VENDROVA_PLUGIN_EXPORT __declspec(dllimport)
#endif

#ifdef __cplusplus
extern "C" {
#endif

VENDROVA_PLUGIN_EXPORT void ConnectivityPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void FileSelectorPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void FirebaseCorePluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void GeolocatorPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void PrintingPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void ScreenRetrieverPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void Sqlite3LoaderPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void UrlLauncherPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);
VENDROVA_PLUGIN_EXPORT void WindowManagerPluginRegisterWithRegistrar(VendrovaPluginRegistrarRef registrar);

#ifdef __cplusplus
}
#endif
