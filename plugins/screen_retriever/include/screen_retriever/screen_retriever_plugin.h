#pragma once
// Screens and their geometry for the application, on the "screen_retriever"
// channel: "getPrimaryDisplay" answers one display map, "getAllDisplays" a
// list of them. A display map: id, name, size {width, height},
// visiblePosition {x, y}, visibleSize {width, height} (the part of the
// screen windows may use), scaleFactor. Sizes are in logical pixels.

#include <QVariantMap>

#include "engine/embedding.h"

#if defined(_WIN32)
#  if defined(SCREEN_RETRIEVER_PLUGIN_BUILDING)
#    define SCREEN_RETRIEVER_PLUGIN_EXPORT __declspec(dllexport)
#  else
#    define SCREEN_RETRIEVER_PLUGIN_EXPORT __declspec(dllimport)
#  endif
#else
#  define SCREEN_RETRIEVER_PLUGIN_EXPORT __attribute__((visibility("default")))
#endif

class QScreen;

extern "C" SCREEN_RETRIEVER_PLUGIN_EXPORT void ScreenRetrieverPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar);

// The display map of one screen.
SCREEN_RETRIEVER_PLUGIN_EXPORT QVariantMap screenRetrieverDisplayMap(const QScreen* screen);
