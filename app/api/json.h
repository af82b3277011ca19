#pragma once
// The one JSON type of the program (see vendrova/json.h).

#include "vendrova/json.h"
