/*
 * Walks a fixed table of registrar names and registration functions. For each name, in table
 * order, it fetches a registrar from the engine and hands it to the function. An entry with a null
 * function still has its registrar fetched.
 */
#include "plugin_registrant.h"

#include "native_plugins.h"

void RegisterNativePlugins(VendrovaEngineRef registry)
{
    // A registrar name paired with the function that registers a plugin on it; null means the
    // registrar is only fetched.
    struct Plugin {
        const char* registrarName;
        void (*registerWithRegistrar)(VendrovaPluginRegistrarRef);
    };
    // Crash reporting has a registrar and nothing registered on it.
    static const Plugin plugins[] = {
        {"connectivity", &ConnectivityPluginRegisterWithRegistrar},
        {"file_selector", &FileSelectorPluginRegisterWithRegistrar},
        {"firebase_core", &FirebaseCorePluginRegisterWithRegistrar},
        {"geolocator", &GeolocatorPluginRegisterWithRegistrar},
        {"printing", &PrintingPluginRegisterWithRegistrar},
        {"screen_retriever", &ScreenRetrieverPluginRegisterWithRegistrar},
        {"sentry", nullptr},
        {"sqlite3_loader", &Sqlite3LoaderPluginRegisterWithRegistrar},
        {"url_launcher", &UrlLauncherPluginRegisterWithRegistrar},
        {"window_manager", &WindowManagerPluginRegisterWithRegistrar},
    };
    for (const Plugin& plugin : plugins) {
        VendrovaPluginRegistrarRef registrar = VendrovaEngineGetPluginRegistrar(registry, plugin.registrarName);
        if (plugin.registerWithRegistrar)
            plugin.registerWithRegistrar(registrar);
    }
}
