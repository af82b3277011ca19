/*
 * Reads, checks and converts what the listing form holds, and keeps no state of its own. validate
 * checks a ListingFormInput and returns messages keyed by field, such as "sellingPrice",
 * "package.0.price" or "stock.1". fieldShown and hiddenError pick out the messages whose field the
 * page hides for the current item type and pricing model. listingValues and stockList turn the
 * same input into the stored listing and its stock list. They read every price through parsePrice
 * and every count through wholeNumber, so a value is read the same way when it is checked and when
 * it is written.
 */
#include "controllers/business/catalogue/listing_form_rules.h"

#include "helpers/money.h"
#include "helpers/outside_values.h"

using namespace Qt::StringLiterals;

namespace {
const QString kProduct = u"PRODUCT"_s;
const QString kService = u"SERVICE"_s;
const QString kFixed = u"FIXED"_s;
const QString kPackages = u"PACKAGES_TIER"_s;
const QString kQuoteBased = u"QUOTE_BASED"_s;

const QString kRequiredPrice = u"Selling Price is required"_s;
const QString kUnreadablePrice = u"Enter a valid price (e.g. 50.00)"_s;
const QString kNegativePrice = u"Price cannot be negative"_s;
const QString kUnreadableQuantity = u"Enter a whole number"_s;
const QString kUnreadableDuration = u"Enter the duration in whole minutes"_s;
} // namespace

namespace ListingFormRules {

std::optional<double> parsePrice(const QString& text)
{
    // The integer that Money::parseSignedMajor returns is passed on as a double; when it returns
    // nothing, so does this.
    const std::optional<qint64> minor = Money::parseSignedMajor(text);
    if (!minor)
        return std::nullopt;
    return double(*minor);
}

QString displayPrice(double stored) { return Money::displayMajor(stored); }

std::optional<qint64> wholeNumber(const QString& text)
{
    const QString t = text.trimmed();
    // Allowing at most 15 digits keeps the value below 10^15, well inside qint64, so toLongLong
    // cannot overflow. An empty text is not a number.
    if (t.isEmpty() || t.size() > 15)
        return std::nullopt;
    // Only ASCII digits pass, so a sign, a decimal point or an inner space fails: " 7 " and "007"
    // give 7, while "-3" and "1.5" give nothing.
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    return t.toLongLong();
}

// Keys not named below, such as name or globalCategory, are always shown. For example, "costPrice"
// with SERVICE and FIXED is hidden, while "affiliatePrice" with the same pair is shown.
bool fieldShown(const QString& key, const QString& itemType, const QString& pricingModel)
{
    const bool product = itemType == kProduct;
    if (key == u"sellingPrice"_s || key == u"affiliatePrice"_s)
        return pricingModel == kFixed;
    if (key == u"costPrice"_s || key == u"wholesalePrice"_s)
        return pricingModel == kFixed && product;
    if (key.startsWith(u"package."_s))
        return pricingModel == kPackages;
    if (key == u"duration"_s)
        return !product;
    if (key.startsWith(u"stock."_s))
        return product;
    return true;
}

QVariantMap validate(const ListingFormInput& input)
{
    QVariantMap errors;
    // An empty price is an error only when it is required, and the selling price has its own
    // wording. A filled price must parse and be 0 or more.
    const auto checkPrice = [&errors](const QString& key, const QString& text, bool required) {
        if (text.trimmed().isEmpty()) {
            if (required)
                errors.insert(key, key == u"sellingPrice"_s ? kRequiredPrice : u"Price is required"_s);
            return;
        }
        const std::optional<double> value = parsePrice(text);
        if (!value)
            errors.insert(key, kUnreadablePrice);
        else if (*value < 0)
            errors.insert(key, kNegativePrice);
    };

    // Classification: a chosen id only counts while its list offers it.
    if (!input.globalCategoryId || !input.offeredGlobalCategories.contains(*input.globalCategoryId)) {
        errors.insert(u"globalCategory"_s, u"Global Category is required"_s);
    } else if (!input.offeredGlobalSubcategories.isEmpty()
               && (!input.globalSubcategoryId
                   || !input.offeredGlobalSubcategories.contains(*input.globalSubcategoryId))) {
        // This is reached only when the category is valid and its subcategory list is not empty. A
        // missing id and an id the list no longer offers both give this message.
        errors.insert(u"globalSubcategory"_s, u"Global Subcategory is required"_s);
    }
    if (input.name.trimmed().isEmpty())
        errors.insert(u"name"_s, u"Name is required"_s);

    // The prices that will be stored.
    const bool product = input.itemType == kProduct;
    // Only PACKAGES_TIER with at least one package skips the selling price. PACKAGES_TIER with no
    // packages, and QUOTE_BASED, still require it although fieldShown hides that field there;
    // hiddenError reports such messages.
    const bool packagesPriced = input.pricingModel == kPackages && !input.packages.isEmpty();
    if (!packagesPriced)
        checkPrice(u"sellingPrice"_s, input.sellingPrice, true);
    if (product) {
        checkPrice(u"costPrice"_s, input.costPrice, false);
        checkPrice(u"wholesalePrice"_s, input.wholesalePrice, false);
    }
    checkPrice(u"affiliatePrice"_s, input.affiliatePrice, false);
    if (input.pricingModel == kPackages) {
        for (int i = 0; i < input.packages.size(); ++i) {
            // Keys carry the package index, so the second package's price is "package.1.price".
            // Every package needs a price; its affiliate price is optional.
            checkPrice(u"package.%1.price"_s.arg(i), input.packages[i].price, true);
            checkPrice(u"package.%1.affiliatePrice"_s.arg(i), input.packages[i].affiliatePrice, false);
        }
    }
    // Duration is checked for any non-product, and only when it is typed. listingValues stores an
    // empty duration as none.
    if (!product && !input.duration.trimmed().isEmpty() && !wholeNumber(input.duration))
        errors.insert(u"duration"_s, kUnreadableDuration);
    if (product) {
        for (int i = 0; i < input.stocks.size(); ++i) {
            const ListingFormInput::Stock& row = input.stocks[i];
            // Unselected rows are skipped whatever they hold, and an empty quantity passes;
            // stockList writes it as 0.
            if (row.selected && !row.quantity.trimmed().isEmpty() && !wholeNumber(row.quantity))
                errors.insert(u"stock.%1"_s.arg(i), kUnreadableQuantity);
        }
    }
    return errors;
}

std::optional<QString> hiddenError(const QVariantMap& errors, const QString& itemType, const QString& pricingModel)
{
    // QVariantMap iterates in sorted key order, so "globalCategory" comes before "sellingPrice",
    // and "package.10.price" comes before "package.2.price".
    for (auto it = errors.cbegin(); it != errors.cend(); ++it) {
        if (!fieldShown(it.key(), itemType, pricingModel))
            return it.value().toString();
    }
    return std::nullopt;
}

ListingsCompanion listingValues(const ListingFormInput& input, const QString& businessId, const QStringList& media)
{
    Json packages = Json::array();
    for (const ListingFormInput::Package& p : input.packages) {
        Json object = Json::object();
        object["name"] = p.name.toStdString();
        object["description"] = p.description.toStdString();
        // A package price that does not parse is stored as 0.0; validate reports it under
        // "package.N.price".
        object["price"] = parsePrice(p.price).value_or(0.0);
        // An empty affiliate price is read as "0" instead of being left out, so every package
        // object carries both numbers.
        const QString affiliate = p.affiliatePrice.trimmed().isEmpty() ? u"0"_s : p.affiliatePrice;
        object["affiliate_price"] = parsePrice(affiliate).value_or(0.0);
        packages.push_back(object);
    }

    QString pricingModel = input.pricingModel;
    std::optional<double> sellingPrice = parsePrice(input.sellingPrice);
    // Under packages, the listing's selling price becomes the first package's price, read back
    // from the JSON just built; whatever was typed in the selling price field is ignored.
    if (pricingModel == kPackages && !packages.empty())
        sellingPrice = Outside::number(packages[0]["price"]);
    std::optional<double> costPrice = parsePrice(input.costPrice);
    std::optional<double> wholesalePrice = parsePrice(input.wholesalePrice);
    // A service keeps PACKAGES_TIER or QUOTE_BASED and is otherwise set to FIXED, and it never
    // stores a cost or wholesale price. A product keeps its typed model and both prices.
    if (input.itemType == kService) {
        if (pricingModel != kPackages && pricingModel != kQuoteBased)
            pricingModel = kFixed;
        costPrice.reset();
        wholesalePrice.reset();
    }

    ListingsCompanion c;
    c.businessId = businessId;
    c.name = input.name.trimmed();
    // These optional texts are always present after trimming, so an empty field is stored as an
    // empty text, not as none.
    c.model = std::optional<QString>(input.model.trimmed());
    c.brand = std::optional<QString>(input.brand.trimmed());
    c.description = std::optional<QString>(input.description.trimmed());
    c.barcode = std::optional<QString>(input.barcode.trimmed());
    c.serviceLocation = std::optional<QString>(input.serviceLocation.trimmed());
    c.itemType = input.itemType;
    c.pricingModel = pricingModel;
    c.costPrice = costPrice;
    c.wholesalePrice = wholesalePrice;
    c.sellingPrice = sellingPrice.value_or(0.0);
    c.affiliatePrice = parsePrice(input.affiliatePrice);
    // The duration is taken as typed for any item type; empty or non-numeric text stores no
    // duration.
    c.durationMinutes = wholeNumber(input.duration);
    c.categoryId = input.categoryId;
    c.subcategoryId = input.subcategoryId;
    c.globalCategoryId = input.globalCategoryId;
    c.globalSubcategoryId = input.globalSubcategoryId;
    c.isPublic = input.isPublic;
    Json list = Json::array();
    for (const QString& entry : media)
        list.push_back(entry.toStdString());
    c.mediaUrls = QString::fromStdString(list.dump());
    // Packages are written only under PACKAGES_TIER; under any other model c.packages keeps its
    // default.
    if (pricingModel == kPackages)
        c.packages = std::optional<QString>(QString::fromStdString(packages.dump()));
    return c;
}

Json stockList(const QList<ListingFormInput::Stock>& stocks)
{
    Json list = Json::array();
    for (const ListingFormInput::Stock& row : stocks) {
        if (!row.selected)
            continue;
        Json entry = Json::object();
        entry["location_id"] = row.locationId.toStdString();
        // A quantity that is not a whole number, empty included, becomes 0, and every selected row
        // is written as available.
        entry["quantity"] = wholeNumber(row.quantity).value_or(0);
        entry["is_available"] = true;
        list.push_back(entry);
    }
    return list;
}

bool anyStockSelected(const QList<ListingFormInput::Stock>& stocks)
{
    for (const ListingFormInput::Stock& row : stocks) {
        if (row.selected)
            return true;
    }
    return false;
}

std::optional<qint64> adjustmentQuantity(const QString& text)
{
    // Every "-" and "+" is removed wherever it stands, so "-5", "+5" and "5-" all give 5. "0" and
    // "-0" give nothing because the quantity must be above 0.
    QString digits = text;
    digits.remove(u'-');
    digits.remove(u'+');
    const std::optional<qint64> quantity = wholeNumber(digits);
    if (!quantity || *quantity <= 0)
        return std::nullopt;
    return quantity;
}

} // namespace ListingFormRules
