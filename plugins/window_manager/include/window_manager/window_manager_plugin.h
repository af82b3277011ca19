#pragma once
// Registers the "window_manager" channel on the registrar's messenger; every
// call acts on the registrar's window.

#include "engine/embedding.h"

#if defined(_WIN32)
#  if defined(WINDOW_MANAGER_PLUGIN_BUILDING)
#    define WINDOW_MANAGER_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define WINDOW_MANAGER_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define WINDOW_MANAGER_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

extern "C" WINDOW_MANAGER_PLUGIN_EXPORT void WindowManagerPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);
