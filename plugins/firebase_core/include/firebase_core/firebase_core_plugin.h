#pragma once
// Firebase core for the application, on the "firebase_core" channel:
// "initializeCore" {name, options} checks the options and records them
// under the app's name ("[DEFAULT]" when none is given), answering
// {name, options}. The options are the web API key "apiKey", the app id
// "appId", the messaging sender id "messagingSenderId", the project id
// "projectId", "authDomain", "storageBucket" and "measurementId"; the first
// four are required, and a missing one answers the error "invalid-options".
// Initialising an app again with other options answers "duplicate-app".
// Nothing here reaches the network: no Firebase product beyond the core is
// used.

#include <QString>
#include <QVariantMap>

#include "engine/embedding.h"

#if defined(_WIN32)
#  if defined(FIREBASE_CORE_PLUGIN_BUILDING)
#    define FIREBASE_CORE_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define FIREBASE_CORE_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define FIREBASE_CORE_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" FIREBASE_CORE_PLUGIN_EXPORT void FirebaseCorePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
