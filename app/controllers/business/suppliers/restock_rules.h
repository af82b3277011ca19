#pragma once
// The rules of the suppliers page and the restock form that need no state:
// the supplier search, the pickers' texts, and reading the typed quantity
// and unit cost. Money: listing cost prices and ledger unit costs are held
// in minor units; the form shows and reads major units.

#include <QString>
#include <optional>

#include "storage/database/app_database.h"

namespace RestockRules {

// Whether a supplier passes the search: the trimmed, lower-cased text is
// contained in its lower-cased name, phone or e-mail (the address is not
// searched). A blank search passes every supplier.
bool supplierMatches(const LocalSupplier& supplier, const QString& search);

// The supplier picker's subtitle: the phone, else the e-mail, else empty.
QString supplierSubtitle(const LocalSupplier& supplier);

// The item picker's name: the listing's name, followed by " — Model: " and
// the trimmed model when the model is not blank.
QString listingName(const LocalListing& listing);

// "In Stock: <bought - sold> units", followed by " | Cost: " and the cost
// price formatted in `currency` when the listing has one and the currency
// is known (empty `currency`: the cost is left out).
QString listingSubtitle(const LocalListing& listing, const QString& currency);

// The unit cost field's pre-fill for a stored cost price (minor units): two
// decimals in major units with a trailing ".00" removed (4500000 gives
// "45000", 1250 gives "12.50").
QString costPrefill(double costMinor);

// The quantity received: the trimmed text as a plain whole number above
// zero; nothing otherwise (blanks, "2.5", "-3", "+3", "0", "abc").
std::optional<qint64> quantity(const QString& text);

// The unit cost of a restock in minor units, or the message that refuses it.
struct UnitCost {
    std::optional<qint64> minor;
    QString error;
};
inline const QString kCostRequired = QStringLiteral("Unit Cost Price is required for restocking.");
inline const QString kCostUnreadable = QStringLiteral("Please enter a valid unit cost price (0 or more).");
// A typed cost (major units, zero accepted) is used as typed; a typed cost
// that cannot be read or is negative is refused (never replaced by another
// value); an empty field takes the listing's stored cost price when it has
// one of zero or more; otherwise the cost is required.
UnitCost unitCost(const QString& typed, const std::optional<double>& listingCostMinor);

} // namespace RestockRules
