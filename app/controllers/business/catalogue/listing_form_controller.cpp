/*
 * Backs the listing create and edit form with text field controllers, package rows, one stock row
 * per store location, and category choices drawn from the InventoryController's lists. onInit
 * starts loading store locations and, when editing, fills every field from the stored listing.
 * Locations come from the backend, or else from the local active locations. save validates through
 * ListingFormRules, waits for media uploads, then writes the listing and its stock list through
 * the repository under a task guard, and closes the page. m_saving and m_loadingLocations keep
 * save from running while a save or a location load is under way. Stock adjustments write a ledger
 * entry for one chosen store and move that row's shown quantity.
 */
#include "controllers/business/catalogue/listing_form_controller.h"

#include "api/api_types.h"
#include "api/business_api.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/listing_form_rules.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "storage/database/local_queries.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <QMap>
#include <cmath>

using namespace Qt::StringLiterals;
using Json = ::Json;

namespace {
// Awaits the write of a new row and keeps its id in `id` (when given).
QCoro::Task<void> storeId(QCoro::Task<QString> write, QString* id)
{
    QString written = co_await std::move(write);
    // With a null pointer the written id is dropped; adjustStock passes one for its ledger write.
    if (id)
        *id = std::move(written);
}

// These are the wire values compared with itemType and pricingModel; kProduct decides whether a
// stock list is written at all.
const QString kProduct = u"PRODUCT"_s;
const QString kFixed = u"FIXED"_s;
const QString kPackages = u"PACKAGES_TIER"_s;
const QString kQuoteBased = u"QUOTE_BASED"_s;

// An id as text: a text as it is, a whole number as written.
QString idText(const Json& value)
{
    if (value.is_string())
        return QString::fromStdString(value.get<std::string>());
    if (value.is_number())   // a whole number as written, never wrapped round
        return QString::fromStdString(value.dump());
    // A boolean id becomes "true" or "false"; null, object and array ids give an empty string.
    if (value.is_boolean())
        return value.get<bool>() ? u"true"_s : u"false"_s;
    return {};
}

// A member that is a non-empty text, or nothing.
std::optional<QString> textMember(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const QString text = QString::fromStdString(it->get<std::string>());
    // Missing, non-text and empty members all give nullopt, so the callers' value_or fallbacks
    // also cover an empty name.
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// A stored stock entry's "quantity": a number gives its whole part, a text
// is read as a whole number, anything else 0.
qint64 storedQuantity(const Json& entry)
{
    const auto it = entry.find("quantity");
    if (it == entry.end())
        return 0;
    // A stock per location: its whole part, below 0 too (sold past it);
    // beyond the quantity limit, none.
    if (it->is_number()) {
        // std::trunc rounds toward zero, so 12.9 stores as 12 and -3.5 as -3. A value
        // Outside::number cannot read gives 0.
        const auto n = Outside::number(*it);
        return n ? Outside::stockTotal(std::trunc(*n)).value_or(0) : 0;
    }
    if (it->is_string()) {
        bool ok = false;
        // " 7 " is trimmed and read as 7, while "7.5" or "abc" fail toLongLong and give 0.
        const qint64 v = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? v : 0;
    }
    return 0;
}

// Keys each object entry by its location id as text. A later entry with the same id replaces the
// earlier one in `into`, while `order`, when given, records each id only the first time it is
// seen. Entries that are not objects, or have no location_id or a null one, are skipped.
void collectStocks(const Json& list, QMap<QString, Json>& into, QStringList* order = nullptr)
{
    for (const Json& element : list) {
        if (!element.is_object())
            continue;
        const auto id = element.find("location_id");
        if (id == element.end() || id->is_null())
            continue;
        const QString key = idText(*id);
        if (order && !into.contains(key))
            order->append(key);
        into.insert(key, element);
    }
}

} // namespace

// ---------------------------------------------------------------- rows

StockRow::StockRow(QString locationId, QString name, QString address, bool isPrimary, bool selected, qint64 quantity,
                   QObject* parent)
    : QObject(parent),
      m_locationId(std::move(locationId)),
      m_name(std::move(name)),
      m_address(std::move(address)),
      m_isPrimary(isPrimary),
      m_selected(selected),
      m_qty(new TextFieldController(this))
{
    // The quantity is held as text so the user edits it like any field; input() hands that text on
    // unparsed.
    m_qty->setText(QString::number(quantity));
}

void StockRow::setSelected(bool value)
{
    if (value == m_selected)
        return;
    m_selected = value;
    emit selectedChanged();
}

PackageRow::PackageRow(QString name, QString description, QString price, QString affiliatePrice, QObject* parent)
    : QObject(parent),
      m_name(std::move(name)),
      m_description(std::move(description)),
      m_price(std::move(price)),
      m_affiliatePrice(std::move(affiliatePrice))
{
}

// Each generated setter emits the one shared `changed` signal, and only on a real change, so a
// listener cannot tell which of the four fields moved.
#define VDB_PACKAGE_SETTER(Setter, member)     \
    void PackageRow::Setter(const QString& v) \
    {                                         \
        if (v == member)                      \
            return;                           \
        member = v;                           \
        emit changed();                       \
    }
VDB_PACKAGE_SETTER(setName, m_name)
VDB_PACKAGE_SETTER(setDescription, m_description)
VDB_PACKAGE_SETTER(setPrice, m_price)
VDB_PACKAGE_SETTER(setAffiliatePrice, m_affiliatePrice)
#undef VDB_PACKAGE_SETTER

// ---------------------------------------------------------------- formats

std::optional<double> ListingFormController::parsePrice(const QString& text)
{
    // Both format helpers forward to ListingFormRules, so filling the form and validating it read
    // prices the same way.
    return ListingFormRules::parsePrice(text);
}

QString ListingFormController::displayPrice(double stored)
{
    return ListingFormRules::displayPrice(stored);
}

const QList<ListingFormController::Reason>& ListingFormController::reasons()
{
    // The list is built once, on the first call. In each entry the key is what the dialog sends
    // back, the label is what it shows, the code goes into the ledger, and the flag says whether
    // the quantity adds. Only FOUND_ADD adds. Two entries share ReasonCode::CORRECTION and differ
    // only in sign.
    static const QList<Reason> list{
        {"FOUND_ADD", "Found Extra Stock (Add)", ReasonCode::CORRECTION, true},
        {"SPOILT_MINUS", "Spoilt / Damaged (Minus)", ReasonCode::SPOILT, false},
        {"MISSING_MINUS", "Missing / Stolen (Minus)", ReasonCode::MISSING, false},
        {"EXPIRED_MINUS", "Expired (Minus)", ReasonCode::EXPIRED, false},
        {"INTERNAL_MINUS", "Internal Use (Minus)", ReasonCode::INTERNAL_USE, false},
        {"PROMO_MINUS", "Promotional Giveaway (Minus)", ReasonCode::PROMO, false},
        {"CORRECTION_MINUS", "Count Correction (Minus)", ReasonCode::CORRECTION, false},
    };
    return list;
}

// ---------------------------------------------------------------- life

ListingFormController::ListingFormController(InventoryController* inventory, std::optional<LocalListing> existingListing,
                                             QObject* parent)
    : Controller(parent),
      m_inventory(inventory),
      m_existing(std::move(existingListing)),
      m_name(new TextFieldController(this)),
      m_model(new TextFieldController(this)),
      m_brand(new TextFieldController(this)),
      m_description(new TextFieldController(this)),
      m_barcode(new TextFieldController(this)),
      m_costPrice(new TextFieldController(this)),
      m_sellingPrice(new TextFieldController(this)),
      m_wholesalePrice(new TextFieldController(this)),
      m_affiliatePrice(new TextFieldController(this)),
      m_duration(new TextFieldController(this)),
      m_serviceLocation(new TextFieldController(this)),
      m_media(new ListingMedia(inventory, this))
{
    // The stock banner shows only when editing an existing product; new listings and other item
    // types never show it.
    m_showStockBanner = m_existing && m_existing->itemType == kProduct;
    // First of all listsChanged's receivers, so that none reads a list of
    // before the change.
    connect(this, &ListingFormController::listsChanged, this, &ListingFormController::fillLists);
    // canSaveChanged follows both flags, since save refuses while either a save or a location load
    // is running.
    connect(this, &ListingFormController::isSavingChanged, this, &ListingFormController::canSaveChanged);
    connect(this, &ListingFormController::isLoadingLocationsChanged, this, &ListingFormController::canSaveChanged);
    // A refused media pick surfaces as an error toast; any other media change surfaces as
    // mediaUrlsChanged.
    connect(m_media, &ListingMedia::changed, this, &ListingFormController::mediaUrlsChanged);
    connect(m_media, &ListingMedia::refused, this, [](const QString& message) { ToastHelper::showError(message); });
    // Connecting comes before the first fill. Without an inventory that fill yields only the two
    // None entries.
    followInventoryLists();
    fillLists();
}

ListingFormController::~ListingFormController() = default;

void ListingFormController::fillLists()
{
    // Each list is rebuilt wholly from the current item type and chosen ids.
    m_globalCategoryItems->setEntries(globalCategoryEntries());
    m_globalSubcategoryItems->setEntries(globalSubcategoryEntries());
    m_categoryItems->setEntries(categoryEntries());
    m_subcategoryItems->setEntries(subcategoryEntries());
}

void ListingFormController::followInventoryLists()
{
    if (!m_inventory)
        return;
    // Without the inventory the lists are empty.
    connect(m_inventory, &QObject::destroyed, this, &ListingFormController::fillLists);
    // All four inventory list signals lead into listsChanged, whose first receiver is fillLists,
    // so any one of them rebuilds every entry list.
    for (auto signal : {&InventoryController::categoriesChanged, &InventoryController::subcategoriesChanged,
                        &InventoryController::globalCategoriesChanged,
                        &InventoryController::globalSubcategoriesChanged})
        connect(m_inventory, signal, this, &ListingFormController::listsChanged);
}

void ListingFormController::onInit()
{
    // Locations load in both modes. An existing listing's fields fill right away without waiting
    // for the load, while save waits for it through m_loadingLocations.
    startDetached(loadStoreLocations(), u"ListingFormController"_s);
    if (!m_existing) {
        // A new listing starts with one "Basic" package at 0.00.
        m_packages.append(new PackageRow(u"Basic"_s, {}, u"0.00"_s, u"0.00"_s, this));
        emit packagesChanged();
        return;
    }
    fillFromListing(*m_existing);
}

void ListingFormController::onClose()
{
    // The text fields and the rows' quantity fields are children of this
    // controller and go with it; nothing else is held.
    m_tasks.close();
    m_media->close();
    // With m_closePage empty, the check near the end of save finds nothing to call.
    m_closePage = {};
}

void ListingFormController::fillFromListing(const LocalListing& row)
{
    m_itemType = row.itemType;
    // A quote-based listing stays quote-based: the form shows it as such
    // and saves it unchanged unless the user picks another model.
    m_pricingModel = row.pricingModel;
    m_globalCategoryId = row.globalCategoryId;
    m_globalSubcategoryId = row.globalSubcategoryId;
    m_categoryId = row.categoryId;
    m_subcategoryId = row.subcategoryId;
    // The lists are refilled only after the ids are set, because the global subcategory list
    // depends on the stored global category and the subcategory list on the stored category.
    fillLists();
    m_name->setText(row.name);
    m_model->setText(row.model.value_or(QString()));
    m_brand->setText(row.brand.value_or(QString()));
    m_description->setText(row.description.value_or(QString()));
    m_barcode->setText(row.barcode.value_or(QString()));
    m_serviceLocation->setText(row.serviceLocation.value_or(QString()));
    m_sellingPrice->setText(displayPrice(row.sellingPrice));
    // A missing optional price leaves its field empty rather than showing 0.00.
    m_costPrice->setText(row.costPrice ? displayPrice(*row.costPrice) : QString());
    m_wholesalePrice->setText(row.wholesalePrice ? displayPrice(*row.wholesalePrice) : QString());
    m_affiliatePrice->setText(row.affiliatePrice ? displayPrice(*row.affiliatePrice) : QString());
    // Duration is shown in minutes as plain digits; when absent the field is empty.
    m_duration->setText(row.durationMinutes ? QString::number(*row.durationMinutes) : QString());

    // The stored packages text is read all or nothing. A non-array, any non-object element, a
    // non-numeric price or affiliate_price, or a parse exception deletes the rows made so far and
    // leaves m_packages as it was, which is empty when reached from onInit.
    if (row.packages) {
        QList<PackageRow*> rows;
        bool readable = true;
        try {
            const Json list = parseJson(row.packages->toUtf8());
            if (!list.is_array())
                readable = false;
            // When the top level is not a list, iterating an empty array skips the loop while
            // readable stays false.
            for (const Json& object : readable ? list : Json::array()) {
                if (!object.is_object()) {
                    readable = false;
                    break;
                }
                const auto price = object.find("price");
                const auto affiliate = object.find("affiliate_price");
                const bool priceOk = price == object.end() || price->is_number();
                const bool affiliateOk = affiliate == object.end() || affiliate->is_number();
                if (!priceOk || !affiliateOk) {
                    readable = false;
                    break;
                }
                // Name and description become empty text when missing or not text. A missing price
                // shows as displayPrice(0.0), and so does a number Outside::number cannot read.
                auto* p = new PackageRow(
                    object.contains("name") && object["name"].is_string() ? QString::fromStdString(object["name"].get<std::string>()) : QString(),
                    object.contains("description") && object["description"].is_string()
                        ? QString::fromStdString(object["description"].get<std::string>())
                        : QString(),
                    displayPrice(price == object.end() ? 0.0 : Outside::number(*price).value_or(0.0)),
                    displayPrice(affiliate == object.end() ? 0.0 : Outside::number(*affiliate).value_or(0.0)), this);
                rows.append(p);
            }
        } catch (const std::exception&) {
            readable = false;
        }
        if (readable) {
            m_packages = rows;
        } else {
            qDeleteAll(rows);
        }
    }
    m_isPublic = row.isPublic;
    // The change signals go out only after every field is set, so no listener sees a half-filled
    // form.
    emit itemTypeChanged();
    emit pricingModelChanged();
    emit classificationChanged();
    m_media->load(row.mediaUrls);
    emit packagesChanged();
    emit isPublicChanged();
}

// ---------------------------------------------------------------- simple state

void ListingFormController::setItemType(const QString& value)
{
    if (value == m_itemType)
        return;
    m_itemType = value;
    emit itemTypeChanged();
    // A new item type changes which global categories apply, namely those typed BOTH or this type,
    // so the lists refill.
    emit listsChanged();
}

void ListingFormController::setPricingModel(const QString& value)
{
    if (value == m_pricingModel)
        return;
    m_pricingModel = value;
    emit pricingModelChanged();
}

void ListingFormController::setIsPublic(bool value)
{
    if (value == m_isPublic)
        return;
    m_isPublic = value;
    emit isPublicChanged();
}

void ListingFormController::setErrors(const QVariantMap& errors)
{
    if (errors == m_errors)
        return;
    m_errors = errors;
    emit errorsChanged();
}

static std::optional<QString> idOrNone(const QString& id)
{
    // The None entries carry an empty id, which becomes "no choice" here.
    return id.isEmpty() ? std::nullopt : std::optional<QString>(id);
}

void ListingFormController::chooseGlobalCategory(const QString& id)
{
    m_globalCategoryId = idOrNone(id);
    // A new global category invalidates its subcategory, so it is cleared before the lists refill;
    // chooseCategory does the same for the business category.
    m_globalSubcategoryId.reset();
    emit classificationChanged();
    emit listsChanged();
}

void ListingFormController::chooseGlobalSubcategory(const QString& id)
{
    m_globalSubcategoryId = idOrNone(id);
    emit classificationChanged();
}

void ListingFormController::chooseCategory(const QString& id)
{
    m_categoryId = idOrNone(id);
    m_subcategoryId.reset();
    emit classificationChanged();
    emit listsChanged();
}

void ListingFormController::chooseSubcategory(const QString& id)
{
    m_subcategoryId = idOrNone(id);
    emit classificationChanged();
}

QList<QObject*> ListingFormController::storeStockObjects() const
{
    QList<QObject*> out;
    // These are QML-facing copies of the row pointers; the rows themselves are children of this
    // controller.
    for (StockRow* r : m_storeStocks)
        out.append(r);
    return out;
}

QList<QObject*> ListingFormController::packageObjects() const
{
    QList<QObject*> out;
    for (PackageRow* p : m_packages)
        out.append(p);
    return out;
}

// ---------------------------------------------------------------- lists

QVariantList ListingFormController::globalCategoryEntries() const
{
    QVariantList items;
    if (!m_inventory)
        return items;
    for (const LocalGlobalCategory& c : m_inventory->globalCategories()) {
        // Only global categories typed BOTH or the current item type are offered.
        if (c.type == u"BOTH"_s || c.type == m_itemType)
            items.append(QVariantMap{{u"id"_s, c.id}, {u"name"_s, c.name}});
    }
    return items;
}

QVariantList ListingFormController::globalSubcategoryEntries() const
{
    QVariantList items;
    // Without a chosen global category, no global subcategory is offered.
    if (!m_inventory || !m_globalCategoryId)
        return items;
    for (const LocalGlobalSubcategory& s : m_inventory->globalSubcategories()) {
        if (s.globalCategoryId == *m_globalCategoryId)
            items.append(QVariantMap{{u"id"_s, s.id}, {u"name"_s, s.name}});
    }
    return items;
}

QVariantList ListingFormController::categoryEntries() const
{
    // The business lists always start with a None entry of empty id, which chooseCategory turns
    // into no category.
    QVariantList items{QVariantMap{{u"id"_s, QString()}, {u"name"_s, u"None"_s}}};
    if (!m_inventory)
        return items;
    for (const LocalCategory& c : m_inventory->categories())
        items.append(QVariantMap{{u"id"_s, c.id}, {u"name"_s, c.name}});
    return items;
}

QVariantList ListingFormController::subcategoryEntries() const
{
    QVariantList items{QVariantMap{{u"id"_s, QString()}, {u"name"_s, u"None"_s}}};
    if (!m_inventory)
        return items;
    for (const LocalSubcategory& s : m_inventory->subcategories()) {
        // With no category chosen every subcategory is offered; otherwise only those of the chosen
        // category.
        if (!m_categoryId || s.categoryId == *m_categoryId)
            items.append(QVariantMap{{u"id"_s, s.id}, {u"name"_s, s.name}});
    }
    return items;
}

QVariantList ListingFormController::pricingModelItems() const
{
    QVariantList items{QVariantMap{{u"id"_s, kFixed}, {u"name"_s, u"Fixed Price"_s}},
                       QVariantMap{{u"id"_s, kPackages}, {u"name"_s, u"Packages / Tiers"_s}}};
    // An edited quote-based listing can keep its model.
    if (m_existing && m_existing->pricingModel == kQuoteBased)
        items.append(QVariantMap{{u"id"_s, kQuoteBased}, {u"name"_s, u"Quote Based"_s}});
    return items;
}

QVariantList ListingFormController::reasonItems() const
{
    QVariantList items;
    for (const Reason& r : reasons())
        items.append(QVariantMap{{u"id"_s, QString::fromLatin1(r.key)}, {u"name"_s, QString::fromLatin1(r.label)}});
    return items;
}

// ---------------------------------------------------------------- media

void ListingFormController::startPickMedia()
{
    startDetached(pickMedia(), u"ListingFormController"_s);
}

// ---------------------------------------------------------------- packages

void ListingFormController::addPackage()
{
    // Added packages start named "New Package", at 0.00 for both prices.
    m_packages.append(new PackageRow(u"New Package"_s, {}, u"0.00"_s, u"0.00"_s, this));
    emit packagesChanged();
}

void ListingFormController::removePackage(int index)
{
    if (index < 0 || index >= m_packages.size())
        return;
    // The row leaves the list and the signal goes out before deleteLater, so the view drops the
    // row before the object goes.
    PackageRow* row = m_packages.takeAt(index);
    emit packagesChanged();
    row->deleteLater();
}

// ---------------------------------------------------------------- validation

ListingFormInput ListingFormController::input() const
{
    ListingFormInput in;
    in.itemType = m_itemType;
    in.pricingModel = m_pricingModel;
    in.name = m_name->text();
    in.model = m_model->text();
    in.brand = m_brand->text();
    in.description = m_description->text();
    in.barcode = m_barcode->text();
    in.serviceLocation = m_serviceLocation->text();
    in.costPrice = m_costPrice->text();
    in.sellingPrice = m_sellingPrice->text();
    in.wholesalePrice = m_wholesalePrice->text();
    in.affiliatePrice = m_affiliatePrice->text();
    in.duration = m_duration->text();
    // Packages and stocks are passed as raw texts; parsing and checks are left to
    // ListingFormRules.
    for (const PackageRow* p : m_packages)
        in.packages.append({p->name(), p->description(), p->price(), p->affiliatePrice()});
    for (const StockRow* row : m_storeStocks)
        in.stocks.append({row->locationId(), row->selected(), row->qtyCtrl()->text()});
    in.globalCategoryId = m_globalCategoryId;
    in.globalSubcategoryId = m_globalSubcategoryId;
    in.categoryId = m_categoryId;
    in.subcategoryId = m_subcategoryId;
    in.isPublic = m_isPublic;
    // The offered global ids go along with the input, taken from the entry lists as last filled.
    for (const QVariant& item : m_globalCategoryItems->entries())
        in.offeredGlobalCategories.append(item.toMap().value(u"id"_s).toString());
    for (const QVariant& item : m_globalSubcategoryItems->entries())
        in.offeredGlobalSubcategories.append(item.toMap().value(u"id"_s).toString());
    return in;
}

bool ListingFormController::validate()
{
    const QVariantMap errors = ListingFormRules::validate(input());
    setErrors(errors);
    if (errors.isEmpty())
        return true;
    // A message under a field the page does not show would go unseen.
    if (const auto hidden = ListingFormRules::hiddenError(errors, m_itemType, m_pricingModel))
        ToastHelper::showError(*hidden);
    return false;
}

// ---------------------------------------------------------------- save

void ListingFormController::startSave()
{
    startDetached(save(), u"ListingFormController"_s);
}

QCoro::Task<void> ListingFormController::save()
{
    // One save at a time, and none before the stock rows are known: an edit
    // would otherwise replace the stored stocks with an empty list.
    if (m_saving || m_loadingLocations)
        co_return;
    if (!validate())
        co_return;
    // The listing belongs to the business the form was filled in: once the
    // session moved on, nothing of it is written.
    TaskGuard guard = m_tasks.start(m_saving);
    // The guard is started with the saving flag; when it is false, the save ends without writing
    // anything.
    if (!guard)
        co_return;
    if (!m_inventory) {
        ToastHelper::showError(u"The catalogue is no longer open."_s);
        co_return;
    }
    // The business id is taken from the guard's session.
    const QString businessId = guard.session().businessId;

    auto uploads = m_media->uploadedForSave(guard);
    // A none result ends the save without writing, as does an inventory that went away during the
    // wait.
    const std::optional<QStringList> uploaded = co_await std::move(uploads);
    if (!uploaded || !m_inventory)
        co_return;
    const QStringList& media = *uploaded;

    // The form as it stands now, after the uploads.
    const ListingFormInput form = input();
    const ListingsCompanion values = ListingFormRules::listingValues(form, businessId, media);
    const Json stocks = ListingFormRules::stockList(form.stocks);
    const bool anySelected = ListingFormRules::anyStockSelected(form.stocks);
    const bool product = m_itemType == kProduct;
    // Only a product with location rows needs a selected one; a product with no rows at all
    // passes.
    if (product && !m_storeStocks.isEmpty() && !anySelected) {
        ToastHelper::showError(u"At least one store location must be assigned."_s);
        co_return;
    }
    // No location could be found (the backend's list failed and none is
    // stored here): the rows say nothing about where an edited product
    // is stocked, so its stored stocks stay as they are. A new product
    // without locations is stored with an empty list.
    const bool keepStoredStocks = m_existing && m_storeStocks.isEmpty();
    // Non-products get no stock list, and neither does an edited product whose rows are empty.
    // Otherwise the list built from the form's stock rows is written.
    const std::optional<Json> stockList = product && !keepStoredStocks ? std::optional<Json>(stocks) : std::nullopt;

    LocalRepository* repository = m_inventory->repository();
    QString id = m_existing ? m_existing->id : QString();
    // An update keeps the existing id. A create goes through storeId, so `id` receives the new
    // row's id for the saved signal.
    auto write = m_existing ? repository->updateListing(id, values, stockList)
                            : storeId(repository->createListing(values, stockList), &id);
    // The form keeps its values after a failed write, so that save can be
    // pressed again; the database's own words go to the log.
    auto writing = writeLocally(guard, std::move(write), u"Failed to save the listing"_s,
                                [this](bool, const QString& text) { ToastHelper::showError(text); });
    // On failure writeLocally reports through the lambda, and the form stays open with its values.
    if (!co_await std::move(writing))
        co_return;
    emit saved(id);
    // The guard is released and the callback copied before calling it. The close may delete this
    // controller, so nothing after it touches a member.
    guard.release();
    const auto close = m_closePage;
    if (close)
        close();   // may delete this controller
    ToastHelper::showSuccess(u"Listing saved successfully."_s);
}

// ---------------------------------------------------------------- store stocks

void ListingFormController::clearStockRows()
{
    // The list is emptied and announced before the old rows are scheduled for deletion, so views
    // stop using them first.
    const QList<StockRow*> old = m_storeStocks;
    m_storeStocks.clear();
    emit storeStocksChanged();
    for (StockRow* r : old)
        r->deleteLater();
}

QCoro::Task<void> ListingFormController::loadStoreLocations()
{
    // The rows of the latest load, of the business the form was opened in.
    TaskGuard guard = m_tasks.latest(m_locationLoads, m_loadingLocations);
    try {
        const QString businessId = guard.session().businessId;
        Json locations = Json::array();
        try {
            auto call = BusinessApi::getLocations();
            const ResultMap answer = co_await std::move(call);
            if (!guard)
                co_return;
            const auto data = answer.find("data");
            // A backend answer counts only with status "success" and an array as data. Otherwise
            // locations stay empty and the local fallback below runs.
            if (jsonText(answer, "status") == u"success"_s && data != answer.end() && data->is_array())
                locations = *data;
        } catch (const std::exception& e) {
            if (!guard)
                co_return;
            debugLog(u"Error loading store locations: "_s + QString::fromUtf8(e.what()) + u" (using local locations)"_s);
        }
        // A failed call and an empty backend list both lead to the business's active local
        // locations. The thrown error lands in the outer catch and leaves the rows as they were.
        if (locations.empty()) {
            if (!m_inventory || !m_inventory->database())
                throw std::runtime_error("no database");
            AppDatabase* db = m_inventory->database();
            auto read = db->select(db->locations(), LocalQueries::activeLocations(db->locations(), businessId));
            const QList<LocalLocation> rows = co_await std::move(read);
            if (!guard)
                co_return;
            for (const LocalLocation& l : rows) {
                Json entry = Json::object();
                entry["id"] = l.id.toStdString();
                entry["name"] = l.name.toStdString();
                entry["address"] = l.address ? Json(l.address->toStdString()) : Json(nullptr);
                // Local locations are never marked primary, so a new listing's selection falls to
                // the single-location rule or to the first-row fallback.
                entry["is_primary"] = false;
                locations.push_back(entry);
            }
        }

        QMap<QString, Json> stored;
        if (m_existing) {
            const std::optional<QString>& text = m_existing->storeStocks;
            // Stored stocks are read first from the listing's local text; a parse failure is only
            // logged and falls through to the backend.
            if (text && !text->isEmpty()) {
                try {
                    const Json list = parseJson(text->toUtf8());
                    if (!list.is_array())
                        throw std::runtime_error("not a list");
                    collectStocks(list, stored);
                } catch (const std::exception& e) {
                    debugLog(u"Error parsing local storeStocks: "_s + QString::fromUtf8(e.what()));
                }
            }
            // Only an empty local map asks the backend for the listing's store_stocks, and any
            // failure there leaves the map empty.
            if (stored.isEmpty()) {
                try {
                    auto call = BusinessApi::getListing(m_existing->id);
                    const ResultMap answer = co_await std::move(call);
                    if (!guard)
                        co_return;
                    const auto data = answer.find("data");
                    if (jsonText(answer, "status") == u"success"_s && data != answer.end() && data->is_object()) {
                        const auto list = data->find("store_stocks");
                        if (list != data->end() && list->is_array())
                            collectStocks(*list, stored);
                    }
                } catch (const std::exception&) {
                    // The rows then behave as for a listing without stocks.
                }
                // The guard is checked again here because the catch path skips the check inside
                // the try.
                if (!guard)
                    co_return;
            }
        }

        // Old rows go only now, after every await, so an abandoned load never clears them.
        clearStockRows();
        const bool single = locations.size() == 1;
        qint64 onHand = 0;
        // onHand never goes below zero: 10 bought and 12 sold gives 0, while 10 bought and 4 sold
        // gives 6.
        if (m_existing)
            onHand = std::max<qint64>(0, m_existing->totalQuantityBought - m_existing->totalSoldSoFar);
        for (const Json& location : locations) {
            if (!location.is_object())
                continue;
            const QString id = location.contains("id") ? idText(location["id"]) : QString();
            const auto primaryIt = location.find("is_primary");
            const bool primary = primaryIt != location.end() && primaryIt->is_boolean() && primaryIt->get<bool>();
            bool selected = false;
            qint64 quantity = 0;
            // A new listing selects the primary or sole location, at 0. An edit with stored stocks
            // selects exactly the stored locations at their stored quantities and leaves the rest
            // unselected at 0. An edit with no stored stocks selects the primary or sole location
            // and gives it the whole on-hand count, such as 6.
            if (!m_existing) {
                selected = primary || single;
            } else if (stored.contains(id)) {
                selected = true;
                quantity = storedQuantity(stored.value(id));
            } else if (stored.isEmpty()) {
                selected = primary || single;
                quantity = onHand;
            }
            // A missing or empty name shows "Store". formatted_address wins over address, and with
            // neither the address is empty.
            const QString name = textMember(location, "name").value_or(u"Store"_s);
            const QString address =
                textMember(location, "formatted_address").value_or(textMember(location, "address").value_or(QString()));
            m_storeStocks.append(new StockRow(id, name, address, primary, selected, quantity, this));
            emit storeStocksChanged();
        }
        bool anySelected = false;
        for (const StockRow* r : m_storeStocks)
            anySelected = anySelected || r->selected();
        // At least one row ends selected, which matches the rule toggleLocationSelection keeps;
        // failing everything else, the first row is selected.
        if (!anySelected && !m_storeStocks.isEmpty())
            m_storeStocks.first()->setSelected(true);
    } catch (const std::exception& e) {
        // Errors of a load whose guard no longer holds are not logged.
        if (guard)
            debugLog(u"Error loading store locations: "_s + QString::fromUtf8(e.what()));
    }
}

void ListingFormController::toggleLocationSelection(int index)
{
    if (index < 0 || index >= m_storeStocks.size())
        return;
    StockRow* row = m_storeStocks[index];
    int selected = 0;
    for (const StockRow* r : m_storeStocks)
        selected += r->selected() ? 1 : 0;
    // A row can be turned on at any time, but turned off only while another row is selected. With
    // one selected row, unticking it only shows the warning.
    if (!row->selected() || selected > 1) {
        row->setSelected(!row->selected());
        emit storeStocksChanged();
        return;
    }
    ToastHelper::show(MessageKind::Warning, u"Location Required"_s,
                      u"All listings must have at least one assigned store location."_s);
}

// ---------------------------------------------------------------- adjustment

void ListingFormController::applyAdjustment(const QString& reasonKey, const QString& quantityText, const QString& notes)
{
    startDetached(
        [](ListingFormController* self, TaskGuard guard, QString key, QString qty, QString notes) -> QCoro::Task<void> {
            // The wrapper holds its own guard and checks ownerAlive before emitting, because the
            // form may close while the adjustment runs.
            auto task = self->applyAdjustmentTask(key, qty, notes);
            const bool ok = co_await std::move(task);
            // The dialog that asked hears of it while the form is there.
            if (guard.ownerAlive())
                emit self->adjustmentFinished(ok);
        }(this, m_tasks.start(), reasonKey, quantityText, notes),
        u"ListingFormController"_s);
}

QCoro::Task<bool> ListingFormController::applyAdjustmentTask(QString reasonKey, QString quantityText, QString notes)
{
    // A second adjustment while one is running returns false at once, without a message.
    if (m_adjusting)
        co_return false;
    const std::optional<qint64> quantity = ListingFormRules::adjustmentQuantity(quantityText);
    if (!quantity) {
        ToastHelper::showError(u"Please enter a valid quantity greater than zero."_s);
        co_return false;
    }
    const Reason* reason = nullptr;
    // The key is matched against the reason table; an unknown key leaves reason null.
    for (const Reason& r : reasons()) {
        if (QLatin1String(r.key) == reasonKey)
            reason = &r;
    }
    if (!reason) {
        ToastHelper::showError(u"Please choose a reason for the adjustment."_s);
        co_return false;
    }
    // A quantity of 3 with SPOILT_MINUS gives -3, and with FOUND_ADD gives +3.
    const qint64 signedQuantity = reason->adds ? *quantity : -*quantity;
    TaskGuard guard = m_tasks.start();
    auto task = adjustStock(signedQuantity, notes.trimmed(), reason->code);
    const bool ok = co_await std::move(task);
    // The success toast shows only while the guard holds; failure toasts come from adjustStock.
    if (ok && guard)
        ToastHelper::showSuccess(u"Stock adjusted successfully."_s);
    co_return ok;
}

QCoro::Task<bool> ListingFormController::adjustStock(qint64 quantityDelta, QString notes, ReasonCode reasonCode)
{
    // Only an edited listing can be adjusted; a new one returns false without a message.
    if (!m_existing)
        co_return false;
    // The entry is written for the business and the member the form was
    // opened by, and only while they are still the ones signed in.
    TaskGuard guard = m_tasks.start(m_adjusting);
    if (!guard)
        co_return false;
    const std::function<void(const QString&)> failed = [this](const QString& text) { ToastHelper::showError(text); };
    if (!m_inventory || !m_inventory->database()) {
        failed(u"Failed to adjust stock: The catalogue is no longer open."_s);
        co_return false;
    }
    const QString businessId = guard.session().businessId;
    const QString userId = guard.session().userId;
    // An empty user id stops before any database read.
    if (userId.isEmpty()) {
        debugLog(u"Failed to adjust stock: no signed-in user"_s);
        failed(u"Failed to adjust stock: Exception: No logged in user found."_s);
        co_return false;
    }
    AppDatabase* db = m_inventory->database();
    std::optional<LocalStaff> staff;
    try {
        // The staff row is optional: with no matching active staff member, the entry is still
        // written with no staffId.
        auto staffRead = db->selectSingle(db->staff(), LocalQueries::activeStaffOfUser(db->staff(), businessId, userId));
        staff = co_await std::move(staffRead);
    } catch (const std::exception& e) {
        debugLog(u"Failed to adjust stock: the staff member could not be read: "_s + QString::fromUtf8(e.what()));
        if (guard)
            failed(u"Failed to adjust stock"_s);
        co_return false;
    }
    // The guard and inventory are checked again after the staff read's await.
    if (!guard || !m_inventory)
        co_return false;

    InventoryLedgerCompanion entry;
    entry.businessId = businessId;
    entry.listingId = m_existing->id;
    entry.staffId = staff ? std::optional<QString>(staff->id) : std::nullopt;
    entry.quantityDelta = quantityDelta;
    // An adjustment carries no unit cost. The notes are always set, even when the trimmed text is
    // empty.
    entry.unitCostPrice = std::optional<double>();
    entry.type = u"ADJUSTMENT"_s;
    entry.reasonCode = std::optional<ReasonCode>(reasonCode);
    entry.notes = std::optional<QString>(notes);
    // The store whose stock moves: the one the product is stocked at, the
    // primary one of several, else the first; its line on the form shows
    // the new quantity, and so does the form opened again.
    QPointer<StockRow> store;
    for (StockRow* row : std::as_const(m_storeStocks)) {
        // Among the selected rows, the first one is kept unless a later row is primary. Rows [A
        // selected, B selected and primary] pick B. With no selected row, locationId is none.
        if (row->selected() && (!store || (row->isPrimary() && !store->isPrimary())))
            store = row;
    }
    const std::optional<QString> locationId = store ? std::optional<QString>(store->locationId()) : std::nullopt;
    // The entry, the listing's total and the queue row together; the
    // database's own words go to the log.
    auto write = storeId(m_inventory->repository()->createLedgerEntryWithStock(entry, locationId), nullptr);
    auto writing = writeLocally(guard, std::move(write), u"Failed to adjust stock"_s,
                                [failed](bool, const QString& text) { failed(text); });
    const bool written = co_await std::move(writing);
    // The shown quantity moves by the delta only if its text still reads as a whole number: "5"
    // with -3 becomes "2". Because `store` is a QPointer, a row deleted during the write is
    // skipped.
    if (written && guard && store) {
        bool ok = false;
        const qint64 shown = store->qtyCtrl()->text().trimmed().toLongLong(&ok);
        if (ok)
            store->qtyCtrl()->setText(QString::number(shown + quantityDelta));
    }
    co_return written;
}
