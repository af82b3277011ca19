#pragma once
// The listing form's rules, apart from its state objects: how typed prices
// and whole numbers are read, which fields each kind of listing shows, the
// checks a save runs (their messages by field key) and the listing values
// and stock list a save writes. ListingFormController hands them the form
// as it stands (ListingFormInput) and shows or writes what they answer.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"

#include "storage/database/tables.h"

// The form's fields as typed, with what the page offers at the moment.
struct ListingFormInput {
    // One pricing package; both prices in major units as typed.
    struct Package {
        QString name, description, price, affiliatePrice;
    };
    // One store location of the stock box.
    struct Stock {
        QString locationId;
        bool selected = false;
        QString quantity;
    };

    QString itemType = QStringLiteral("PRODUCT");
    QString pricingModel = QStringLiteral("FIXED");
    QString name, model, brand, description, barcode, serviceLocation;
    QString costPrice, sellingPrice, wholesalePrice, affiliatePrice, duration;
    QList<Package> packages;
    QList<Stock> stocks;
    std::optional<QString> globalCategoryId, globalSubcategoryId, categoryId, subcategoryId;
    bool isPublic = true;
    // The ids the global category list offers for this item type, and the
    // global subcategories of the chosen global category.
    QStringList offeredGlobalCategories;
    QStringList offeredGlobalSubcategories;
};

namespace ListingFormRules {

using Json = ::Json;

// A typed price as a stored amount (minor units), or nothing when it is
// empty or not a decimal number. A negative price stays negative.
std::optional<double> parsePrice(const QString& text);
// A stored amount in major units with two decimals (250 -> "2.50").
QString displayPrice(double stored);
// A plain unsigned whole number ("12", " 7 "), or nothing.
std::optional<qint64> wholeNumber(const QString& text);

// Whether the page shows the field with this error key ("sellingPrice",
// "package.0.price", "stock.1", ...) for this item type and pricing model.
bool fieldShown(const QString& key, const QString& itemType, const QString& pricingModel);

// The messages of the checks that fail, by field key; empty when the form
// can be saved.
QVariantMap validate(const ListingFormInput& input);
// The first of `errors` (in key order) under a field the page does not
// show, whose message would otherwise go unseen.
std::optional<QString> hiddenError(const QVariantMap& errors, const QString& itemType, const QString& pricingModel);

// The listing's stored values (everything but the stock list).
ListingsCompanion listingValues(const ListingFormInput& input, const QString& businessId, const QStringList& media);
// The stored stock list: the selected rows in order, each as
// {"location_id", "quantity" (0 when not a whole number), "is_available"}.
Json stockList(const QList<ListingFormInput::Stock>& stocks);
bool anyStockSelected(const QList<ListingFormInput::Stock>& stocks);

// The quantity typed in the stock adjustment dialog (a sign typed with it
// is ignored); nothing unless it is a whole number above 0.
std::optional<qint64> adjustmentQuantity(const QString& text);

} // namespace ListingFormRules
