#pragma once
// Registers the native plugins with the engine, in the alphabetical order of
// their registrar names.

#include "engine/embedding_c.h"

void RegisterNativePlugins(VendrovaEngineRef registry);
