#pragma once
// What the inventory page reads from the backend's answers itself: the
// marketplace's categories' list (GlobalCategoryRecords reads its entries),
// and the answer to a stock recalculation. Pure functions of the answer, kept
// apart from the controller so that they can be read (and fuzzed) without
// one.

#include <QString>
#include <optional>

#include "api/api_types.h"

namespace InventoryAnswers {

// The "data" list of a success answer to the marketplace's categories;
// nothing when the answer is no success. Throws std::invalid_argument when
// "data" is not a list.
std::optional<Json> globalCategoryList(const Json& answer);

// What a stock recalculation's answer (its HTTP status and JSON body)
// says: nothing when it was done, else the message to show (the backend's,
// or "Failed to recalculate stock"). Throws std::invalid_argument when the
// backend's "message" is not a text.
std::optional<QString> recalculationRefusal(int status, const Json& body);

// A stock recalculation's success rule over its raw answer: a 2xx whose
// JSON body says "success".
bool recalculated(const ApiResponse& answer);
// The text a refused recalculation shows: the backend's "message", else
// `fallback`; "An error occurred while recalculating stock." for a
// "message" that is not a text.
QString recalculationMessage(const Json& answer, const QString& fallback);

} // namespace InventoryAnswers
