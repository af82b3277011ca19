#pragma once
// Opening links with the system's default handler, on the "url_launcher"
// channel: "canLaunch" {url} and "launch" {url}, each answering a bool.
// Only http and https links with a host and mailto links with an address
// are ever opened; everything else answers false. The application checks
// the same, but links can come from backend answers, so the plugin checks
// again.

#include <QString>

#include "engine/embedding.h"

#if defined(_WIN32)
#  if defined(URL_LAUNCHER_PLUGIN_BUILDING)
#    define URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define URL_LAUNCHER_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define URL_LAUNCHER_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" URL_LAUNCHER_PLUGIN_EXPORT void UrlLauncherPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
