#pragma once
// The one JSON type of the program: answers, socket frames, queue payloads,
// stored texts. Objects keep the order of their members and find them in
// constant time (IndexedOrderedMap).

#include <nlohmann/json.hpp>

#include "vendrova/json_object_map.h"

using Json = nlohmann::basic_json<IndexedOrderedMap>;
