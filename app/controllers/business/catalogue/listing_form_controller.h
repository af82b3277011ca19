#pragma once
// The state of the listing form while one listing (a product or a service)
// is created or edited: its classification, texts, prices, pricing
// packages, media (its ListingMedia), visibility and stock per store
// location. `save` checks the form, has the media upload newly picked
// pictures when online and writes the listing
// local-first through the inventory controller's repository; the stock
// adjustment records a ledger entry and the new stock total together.
//
// A new controller is made for every opening of the form page
// (ListingFormView::push) and lives as long as that page.

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <qcoro/qcorotask.h>

#include "controllers/business/catalogue/listing_form_rules.h"
#include "controllers/business/catalogue/listing_media.h"
#include "core/lifecycle.h"
#include "models/entry_list_model.h"
#include "core/text_field_controller.h"
#include "storage/database/tables.h"
#include "storage/task_guard.h"

class InventoryController;

// One store location of the stock box: whether it carries the product and
// how many units it holds.
class StockRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location_id READ locationId CONSTANT)
    Q_PROPERTY(QString name READ name CONSTANT)
    Q_PROPERTY(QString address READ address CONSTANT)
    Q_PROPERTY(bool is_primary READ isPrimary CONSTANT)
    Q_PROPERTY(bool selected READ selected NOTIFY selectedChanged)
    Q_PROPERTY(TextFieldController* qtyCtrl READ qtyCtrl CONSTANT)
public:
    StockRow(QString locationId, QString name, QString address, bool isPrimary, bool selected, qint64 quantity,
             QObject* parent = nullptr);
    QString locationId() const { return m_locationId; }
    QString name() const { return m_name; }
    QString address() const { return m_address; }
    bool isPrimary() const { return m_isPrimary; }
    bool selected() const { return m_selected; }
    void setSelected(bool value);
    TextFieldController* qtyCtrl() const { return m_qty; }

signals:
    void selectedChanged();

private:
    QString m_locationId, m_name, m_address;
    bool m_isPrimary;
    bool m_selected;
    TextFieldController* m_qty;
};

// One pricing package being edited; both prices in major units as typed.
class PackageRow : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString price READ price WRITE setPrice NOTIFY changed)
    Q_PROPERTY(QString affiliate_price READ affiliatePrice WRITE setAffiliatePrice NOTIFY changed)
public:
    explicit PackageRow(QString name, QString description = {}, QString price = QStringLiteral("0.00"),
                        QString affiliatePrice = QStringLiteral("0.00"), QObject* parent = nullptr);
    QString name() const { return m_name; }
    QString description() const { return m_description; }
    QString price() const { return m_price; }
    QString affiliatePrice() const { return m_affiliatePrice; }
    void setName(const QString& v);
    void setDescription(const QString& v);
    void setPrice(const QString& v);
    void setAffiliatePrice(const QString& v);

signals:
    void changed();

private:
    QString m_name, m_description, m_price, m_affiliatePrice;
};

class ListingFormController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(TextFieldController* nameController READ nameController CONSTANT)
    Q_PROPERTY(TextFieldController* modelController READ modelController CONSTANT)
    Q_PROPERTY(TextFieldController* brandController READ brandController CONSTANT)
    Q_PROPERTY(TextFieldController* descriptionController READ descriptionController CONSTANT)
    Q_PROPERTY(TextFieldController* barcodeController READ barcodeController CONSTANT)
    Q_PROPERTY(TextFieldController* costPriceController READ costPriceController CONSTANT)
    Q_PROPERTY(TextFieldController* sellingPriceController READ sellingPriceController CONSTANT)
    Q_PROPERTY(TextFieldController* wholesalePriceController READ wholesalePriceController CONSTANT)
    Q_PROPERTY(TextFieldController* affiliatePriceController READ affiliatePriceController CONSTANT)
    Q_PROPERTY(TextFieldController* durationController READ durationController CONSTANT)
    Q_PROPERTY(TextFieldController* serviceLocationController READ serviceLocationController CONSTANT)
    Q_PROPERTY(QString itemType READ itemType WRITE setItemType NOTIFY itemTypeChanged)
    Q_PROPERTY(QString pricingModel READ pricingModel WRITE setPricingModel NOTIFY pricingModelChanged)
    // The chosen ids; an empty text is none.
    Q_PROPERTY(QString globalCategoryId READ globalCategoryIdText NOTIFY classificationChanged)
    Q_PROPERTY(QString globalSubcategoryId READ globalSubcategoryIdText NOTIFY classificationChanged)
    Q_PROPERTY(QString categoryId READ categoryIdText NOTIFY classificationChanged)
    Q_PROPERTY(QString subcategoryId READ subcategoryIdText NOTIFY classificationChanged)
    Q_PROPERTY(QStringList mediaUrls READ mediaUrls NOTIFY mediaUrlsChanged)
    Q_PROPERTY(bool isPublic READ isPublic WRITE setIsPublic NOTIFY isPublicChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY isSavingChanged)
    Q_PROPERTY(QList<QObject*> storeStocks READ storeStockObjects NOTIFY storeStocksChanged)
    Q_PROPERTY(bool isLoadingLocations READ isLoadingLocations NOTIFY isLoadingLocationsChanged)
    Q_PROPERTY(QList<QObject*> packages READ packageObjects NOTIFY packagesChanged)
    Q_PROPERTY(bool isEditing READ isEditing CONSTANT)
    // The stock banner: decided once, when the form opens.
    Q_PROPERTY(bool showStockBanner READ showStockBanner CONSTANT)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(bool isAdjusting READ isAdjusting NOTIFY isAdjustingChanged)
    Q_PROPERTY(bool canAddMedia READ canAddMedia NOTIFY mediaUrlsChanged)
    // The messages of the last failed check, by field key ("name",
    // "sellingPrice", "package.0.price", "stock.1", ...).
    Q_PROPERTY(QVariantMap errors READ errors NOTIFY errorsChanged)
    // The entries of the four category lists, as {id, name}, filled on
    // every listsChanged.
    Q_PROPERTY(EntryListModel* globalCategoryItems READ globalCategoryItems CONSTANT)
    Q_PROPERTY(EntryListModel* globalSubcategoryItems READ globalSubcategoryItems CONSTANT)
    Q_PROPERTY(EntryListModel* categoryItems READ categoryItems CONSTANT)
    Q_PROPERTY(EntryListModel* subcategoryItems READ subcategoryItems CONSTANT)
    // The two short fixed lists, as {id, name}.
    Q_PROPERTY(QVariantList pricingModelItems READ pricingModelItems CONSTANT)
    Q_PROPERTY(QVariantList reasonItems READ reasonItems CONSTANT)
public:
    using Json = ::Json;

    static constexpr int kMaxImages = ListingMedia::kMaxImages;
    static constexpr int kMaxVideos = ListingMedia::kMaxVideos;

    // One reason of the stock adjustment, in the order the dialog lists them.
    struct Reason {
        const char* key;
        const char* label;
        ReasonCode code;
        bool adds;
    };
    static const QList<Reason>& reasons();
    static constexpr const char* kDefaultReason = "SPOILT_MINUS";

    explicit ListingFormController(InventoryController* inventory,
                                   std::optional<LocalListing> existingListing = std::nullopt,
                                   QObject* parent = nullptr);
    ~ListingFormController() override;

    void onInit() override;
    void onClose() override;

    // What closes the page after a successful save (the page's binding sets
    // it; without one nothing is closed).
    void setClosePage(std::function<void()> close) { m_closePage = std::move(close); }

    InventoryController* inventoryController() const { return m_inventory; }
    const std::optional<LocalListing>& existingListing() const { return m_existing; }

    TextFieldController* nameController() const { return m_name; }
    TextFieldController* modelController() const { return m_model; }
    TextFieldController* brandController() const { return m_brand; }
    TextFieldController* descriptionController() const { return m_description; }
    TextFieldController* barcodeController() const { return m_barcode; }
    TextFieldController* costPriceController() const { return m_costPrice; }
    TextFieldController* sellingPriceController() const { return m_sellingPrice; }
    TextFieldController* wholesalePriceController() const { return m_wholesalePrice; }
    TextFieldController* affiliatePriceController() const { return m_affiliatePrice; }
    TextFieldController* durationController() const { return m_duration; }
    TextFieldController* serviceLocationController() const { return m_serviceLocation; }

    QString itemType() const { return m_itemType; }
    void setItemType(const QString& value);
    QString pricingModel() const { return m_pricingModel; }
    void setPricingModel(const QString& value);
    std::optional<QString> globalCategoryId() const { return m_globalCategoryId; }
    std::optional<QString> globalSubcategoryId() const { return m_globalSubcategoryId; }
    std::optional<QString> categoryId() const { return m_categoryId; }
    std::optional<QString> subcategoryId() const { return m_subcategoryId; }
    QString globalCategoryIdText() const { return m_globalCategoryId.value_or(QString()); }
    QString globalSubcategoryIdText() const { return m_globalSubcategoryId.value_or(QString()); }
    QString categoryIdText() const { return m_categoryId.value_or(QString()); }
    QString subcategoryIdText() const { return m_subcategoryId.value_or(QString()); }
    // Choosing a category empties its subcategory. An empty id is none.
    Q_INVOKABLE void chooseGlobalCategory(const QString& id);
    Q_INVOKABLE void chooseGlobalSubcategory(const QString& id);
    Q_INVOKABLE void chooseCategory(const QString& id);
    Q_INVOKABLE void chooseSubcategory(const QString& id);

    QStringList mediaUrls() const { return m_media->urls(); }
    ListingMedia* media() const { return m_media; }
    bool isPublic() const { return m_isPublic; }
    void setIsPublic(bool value);
    bool isSaving() const { return m_saving; }
    const QList<StockRow*>& storeStocks() const { return m_storeStocks; }
    QList<QObject*> storeStockObjects() const;
    bool isLoadingLocations() const { return m_loadingLocations; }
    const QList<PackageRow*>& packages() const { return m_packages; }
    QList<QObject*> packageObjects() const;
    bool isEditing() const { return m_existing.has_value(); }
    bool showStockBanner() const { return m_showStockBanner; }
    bool canSave() const { return !m_saving && !m_loadingLocations; }
    bool isAdjusting() const { return m_adjusting; }
    bool canAddMedia() const { return m_media->canAdd(); }
    QVariantMap errors() const { return m_errors; }

    EntryListModel* globalCategoryItems() const { return m_globalCategoryItems; }
    EntryListModel* globalSubcategoryItems() const { return m_globalSubcategoryItems; }
    EntryListModel* categoryItems() const { return m_categoryItems; }
    EntryListModel* subcategoryItems() const { return m_subcategoryItems; }
    QVariantList pricingModelItems() const;
    QVariantList reasonItems() const;

    // ---- operations
    QCoro::Task<void> pickMedia() { return m_media->pick(); }
    Q_INVOKABLE void addPackage();
    Q_INVOKABLE void removePackage(int index);
    Q_INVOKABLE void removeMedia(int index) { m_media->remove(index); }
    QCoro::Task<void> save();
    QCoro::Task<void> loadStoreLocations();
    Q_INVOKABLE void toggleLocationSelection(int index);
    // True when the adjustment was recorded.
    QCoro::Task<bool> adjustStock(qint64 quantityDelta, QString notes, ReasonCode reasonCode);

    // The page's buttons (the work runs without being awaited).
    Q_INVOKABLE void startPickMedia();
    Q_INVOKABLE void startSave();
    // "Apply Adjustment": checks the quantity, then adjusts; the dialog
    // hears the outcome through adjustmentFinished.
    Q_INVOKABLE void applyAdjustment(const QString& reasonKey, const QString& quantityText, const QString& notes);
    QCoro::Task<bool> applyAdjustmentTask(QString reasonKey, QString quantityText, QString notes);

    // Checks every field that save would store; fills `errors`. True when
    // all pass.
    bool validate();

    // ---- formats shared with the rest of the catalogue
    // A typed price as a stored amount (minor units), or nothing when it
    // is empty or not a decimal number.
    static std::optional<double> parsePrice(const QString& text);
    // A stored amount in major units with two decimals (250 -> "2.50").
    static QString displayPrice(double stored);
    // The label of a media chip: the text after the last "/".
    Q_INVOKABLE static QString mediaLabel(const QString& entry) { return ListingMedia::label(entry); }
    static bool isVideo(const QString& entry) { return ListingMedia::isVideo(entry); }

signals:
    void itemTypeChanged();
    void pricingModelChanged();
    void classificationChanged();
    void mediaUrlsChanged();
    void isPublicChanged();
    void isSavingChanged();
    void storeStocksChanged();
    void isLoadingLocationsChanged();
    void packagesChanged();
    void canSaveChanged();
    void isAdjustingChanged();
    void errorsChanged();
    void listsChanged();
    // The outcome of applyAdjustment.
    void adjustmentFinished(bool recorded);
    // save wrote the listing (before the page closes).
    void saved(const QString& listingId);

private:
    void fillFromListing(const LocalListing& listing);
    void setErrors(const QVariantMap& errors);
    void clearStockRows();
    void followInventoryLists();
    // The four category pick lists, from the inventory's lists and the
    // choices they follow.
    void fillLists();
    QVariantList globalCategoryEntries() const;
    QVariantList globalSubcategoryEntries() const;
    QVariantList categoryEntries() const;
    QVariantList subcategoryEntries() const;
    // The fields as they stand, for the form's rules.
    ListingFormInput input() const;

    QPointer<InventoryController> m_inventory;
    std::optional<LocalListing> m_existing;
    std::function<void()> m_closePage;

    TextFieldController* m_name;
    TextFieldController* m_model;
    TextFieldController* m_brand;
    TextFieldController* m_description;
    TextFieldController* m_barcode;
    TextFieldController* m_costPrice;
    TextFieldController* m_sellingPrice;
    TextFieldController* m_wholesalePrice;
    TextFieldController* m_affiliatePrice;
    TextFieldController* m_duration;
    TextFieldController* m_serviceLocation;

    QString m_itemType = QStringLiteral("PRODUCT");
    QString m_pricingModel = QStringLiteral("FIXED");
    std::optional<QString> m_globalCategoryId, m_globalSubcategoryId, m_categoryId, m_subcategoryId;
    EntryListModel* m_globalCategoryItems = new EntryListModel(this);
    EntryListModel* m_globalSubcategoryItems = new EntryListModel(this);
    EntryListModel* m_categoryItems = new EntryListModel(this);
    EntryListModel* m_subcategoryItems = new EntryListModel(this);
    ListingMedia* m_media;
    bool m_isPublic = true;
    QList<StockRow*> m_storeStocks;
    QList<PackageRow*> m_packages;
    bool m_showStockBanner = false;
    QVariantMap m_errors;
    // The form's tasks belong to it and to the session (user and business)
    // it was opened in.
    TaskScope m_tasks;
    LatestOf m_locationLoads;
    BusyFlag m_saving{this, &ListingFormController::isSavingChanged};
    BusyFlag m_loadingLocations{this, &ListingFormController::isLoadingLocationsChanged};
    BusyFlag m_adjusting{this, &ListingFormController::isAdjustingChanged};
};
