#pragma once
// Opening the listing form, which is pushed as a page (no named route).
//
// C++:  co_await ListingFormView::push(inventoryController, std::nullopt);      // "Add Listing"
//       co_await ListingFormView::push(inventoryController, listing);           // "Edit"
// The page is left by the back action (nothing saved) or by a successful
// save. A new ListingFormController is made for every opening; the page
// registers it while it builds (`Services.put("ListingFormController")`).

#include <QUrl>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <optional>
#include <qcoro/qcorotask.h>

#include "storage/database/tables.h"

class InventoryController;

namespace ListingFormView {
using Json = ::Json;

QUrl page();
// `existingListing`: the listing to edit, or nothing for a new one. The JSON
// form is the row record's own (LocalListing::toJson: field names as keys,
// times in milliseconds since the epoch); column names are read too.
QCoro::Task<void> push(InventoryController* inventory, std::optional<Json> existingListing);
QCoro::Task<void> push(InventoryController* inventory, std::optional<LocalListing> existingListing);

// The listing of a JSON form as above; throws std::invalid_argument when a
// required column is missing.
LocalListing listingFromJson(const Json& json);

// Registers the page's controller factory and lets the inventory page open
// the form. Once per process (MyApp::registerControllers).
void install();
} // namespace ListingFormView
