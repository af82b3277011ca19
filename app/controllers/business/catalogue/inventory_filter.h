#pragma once
// What the inventory grid shows of the catalogue, apart from the watches
// and the model: each listing's search keys (made once, on the database
// worker), the search over them, the card's second line and the approval
// state of its badge.

#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>

#include "storage/database/tables.h"

namespace InventoryFilter {

// Lower-cased name, model and brand (empty when absent).
using SearchKeys = std::array<QString, 3>;

SearchKeys searchKeys(const LocalListing& listing);

// The text the keys are searched for: the query trimmed and lower-cased.
QString needleOf(const QString& query);

// Whether the name, model or brand contains the needle.
bool matches(const SearchKeys& keys, const QString& needle);

// The indices (ascending) of the listings whose keys match the query; all
// of them when it is blank.
QList<int> filteredIndices(const QList<SearchKeys>& keys, const QString& query);

// The card's second line: the non-empty ones of brand, model and the
// category path ("Category > Subcategory", the names known), joined by
// " • ", or "No Brand / Category".
QString subtitle(const LocalListing& listing, const QHash<QString, QString>& categoryNames,
                 const QHash<QString, QString>& subcategoryNames);

// "APPROVED", "REJECTED" or "PENDING" (also for none or anything else),
// whatever the letter case of the stored status.
QString approvalState(const std::optional<QString>& status);

} // namespace InventoryFilter
