#pragma once
#include <QStringList>

namespace engine { class Engine; }

// Asks the engine for each plugin's registrar, in the alphabetical order of
// the registrar names, and registers the plugins built into this program.
// Returns the names of the plugins registered.
QStringList registerNativePlugins(engine::Engine* engine);
