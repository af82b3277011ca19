#pragma once
// The catalogue of the current business: its listings, categories and
// subcategories and the marketplace's global categories, each kept current
// by a watched query on the local database (the pull, the listing form and
// the restock form all show here at once); the listings search; the
// category, subcategory and listing-deletion writes through LocalRepository;
// the refresh of the global categories; the stock recalculation on the
// backend; and picking a picture into the program's media folder.
//
// The inventory page registers it ("InventoryController") at its first
// build; the listing form is handed this instance and uses `repository()`,
// the four category lists and `pickMedia()`.
//
// The local lists show as soon as their watches deliver: the global
// categories request does not hold them back. `isLoading` is true while
// refreshAll or recalculateStock runs; the page hides its tabs only while a
// recalculation runs (`isRecalculating`).
//
// Large catalogues: the listings watch reads the rows and makes their
// lower-cased search keys on the database worker; the search on the UI
// thread compares those keys only, and the page's model holds row indices.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "models/entry_list_model.h"
#include "storage/database/app_database.h"
#include "storage/local_repository.h"
#include "storage/task_guard.h"

#include "controllers/business/catalogue/inventory_listing_model.h"

class InventoryController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isRecalculating READ isRecalculating NOTIFY isLoadingChanged)
    // False until the listings watch delivered its first result.
    Q_PROPERTY(bool listingsLoaded READ listingsLoaded NOTIFY listingsChanged)
    // The listings watch could not read the table; empty otherwise.
    Q_PROPERTY(QString listingsError READ listingsError NOTIFY listingsChanged)
    Q_PROPERTY(int listingCount READ listingCount NOTIFY listingsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(InventoryListingModel* filteredModel READ filteredModel CONSTANT)
    // Each as rows of maps {id, name, slug, ...} in the lists' order.
    Q_PROPERTY(EntryListModel* categories READ categoryEntries CONSTANT)
    Q_PROPERTY(EntryListModel* subcategories READ subcategoryEntries CONSTANT)
    Q_PROPERTY(EntryListModel* globalCategories READ globalCategoryEntries CONSTANT)
    Q_PROPERTY(EntryListModel* globalSubcategories READ globalSubcategoryEntries CONSTANT)
public:
    // The listings with their search keys, as the watch hands them over.
    struct ListingsSnapshot {
        QList<LocalListing> rows;
        // lower-cased name, model, brand (empty when absent)
        QList<std::array<QString, 3>> keys;
    };

    // Cards read ahead of the whole list when the page opens.
    static constexpr int kFirstPageSize = 48;

    explicit InventoryController(QObject* parent = nullptr);
    // `database` null: the one in the service registry.
    explicit InventoryController(AppDatabase* database, QObject* parent = nullptr);
    ~InventoryController() override;

    void onInit() override;
    void onClose() override;

    // The repository over `database`, made at first use; shared with the
    // listing form.
    LocalRepository* repository();
    AppDatabase* database() const { return m_database; }

    bool isLoading() const { return m_refreshing || m_recalculating; }
    bool isRecalculating() const { return m_recalculating; }
    bool listingsLoaded() const { return m_listingsLoaded; }
    QString listingsError() const { return m_listingsError; }
    int listingCount() const { return int(m_listings.rows.size()); }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& text);
    InventoryListingModel* filteredModel() const { return m_model; }

    // Newest created first.
    const QList<LocalListing>& listings() const { return m_listings.rows; }
    // Oldest created first.
    const QList<LocalCategory>& categories() const { return m_categories; }
    const QList<LocalSubcategory>& subcategories() const { return m_subcategories; }
    // By name.
    const QList<LocalGlobalCategory>& globalCategories() const { return m_globalCategories; }
    const QList<LocalGlobalSubcategory>& globalSubcategories() const { return m_globalSubcategories; }

    EntryListModel* categoryEntries() const { return m_categoryEntries; }
    EntryListModel* subcategoryEntries() const { return m_subcategoryEntries; }
    EntryListModel* globalCategoryEntries() const { return m_globalCategoryEntries; }
    EntryListModel* globalSubcategoryEntries() const { return m_globalSubcategoryEntries; }

    // The listings matching the trimmed search (name, model or brand contain
    // it, ignoring case), in the order of `listings`; all when it is blank.
    QList<LocalListing> filteredListings() const;
    // The same as indices into `listings`.
    QList<int> filteredIndices() const;
    static bool matches(const std::array<QString, 3>& keys, const QString& needle);

    // The listing with this id among `listings`.
    std::optional<LocalListing> listingById(const QString& id) const;
    // The card's second line: the non-empty ones of brand, model and the
    // category path, joined by " • ", or "No Brand / Category".
    QString listingSubtitle(const LocalListing& listing) const;
    Q_INVOKABLE QString categoryName(const QString& categoryId) const;
    // "APPROVED", "REJECTED" or "PENDING".
    static QString approvalState(const std::optional<QString>& status);

    QCoro::Task<void> refreshAll();
    QCoro::Task<void> fetchGlobalCategories();
    QCoro::Task<void> fetchCategories();
    QCoro::Task<void> fetchSubcategories();
    QCoro::Task<void> fetchListings();
    // Awaits a local write under `guard` (see writeLocally), then re-reads
    // the list it changed; true when written while the guard held.
    QCoro::Task<bool> writeAndRead(TaskGuard guard, QCoro::Task<void> write, QString failure,
                                   QCoro::Task<void> (InventoryController::*reread)());

    QCoro::Task<bool> addCategory(QString name);
    QCoro::Task<bool> updateCategory(QString id, QString name);
    QCoro::Task<bool> deleteCategory(QString id);
    QCoro::Task<bool> addSubcategory(QString categoryId, QString name);
    QCoro::Task<bool> updateSubcategory(QString id, QString categoryId, QString name);
    QCoro::Task<bool> deleteSubcategory(QString id);
    QCoro::Task<bool> deleteListing(QString id);
    // The picked picture's copy in the media folder, or nothing.
    QCoro::Task<std::optional<QString>> pickMedia();
    QCoro::Task<void> recalculateStock();

    // Copies `source` to "<mediaFolder>/<new UUID><extension of source>"
    // (the folder made when missing) and returns the new path. Throws
    // std::runtime_error when the file cannot be read or written.
    static QString copyIntoMediaFolder(const QString& source, const QString& mediaFolder);

    // QML: the same, started without waiting.
    Q_INVOKABLE void startRecalculateStock();
    Q_INVOKABLE void startDeleteListing(const QString& id);
    Q_INVOKABLE void retryListings();
    // QML dialogs: start the write; its outcome comes back as
    // writeFinished(requestId, ok). An empty `id` creates.
    Q_INVOKABLE void submitCategory(const QString& requestId, const QString& id, const QString& name);
    Q_INVOKABLE void submitSubcategory(const QString& requestId, const QString& id, const QString& categoryId,
                                       const QString& name);
    Q_INVOKABLE void removeCategory(const QString& requestId, const QString& id);
    Q_INVOKABLE void removeSubcategory(const QString& requestId, const QString& id);
    // A listing as a map for the page (edit), or an empty map.
    Q_INVOKABLE QVariantMap listingMap(const QString& id) const;

    // The page's "Add Listing" and "Edit": open the listing form for a new
    // listing or for the listing with this id.
    Q_INVOKABLE void openListingForm(const QString& listingId = {});
    // Installed by the listing form: how openListingForm opens it. Without
    // one, openListingForm only logs.
    static void setListingFormOpener(std::function<void(InventoryController*, const QString&)> opener);

signals:
    void isLoadingChanged();
    void listingsChanged();
    void searchQueryChanged();
    void categoriesChanged();
    void subcategoriesChanged();
    void globalCategoriesChanged();
    void globalSubcategoriesChanged();
    // The outcome of a submit… / remove… call from a dialog.
    void writeFinished(const QString& requestId, bool ok);

private:
    void _bindStreams();
    QCoro::Task<void> readFirstPage(TaskGuard guard);
    void applyListings(ListingsSnapshot snapshot);
    void applyFilter();
    void setCategories(QList<LocalCategory> rows);
    void setSubcategories(QList<LocalSubcategory> rows);
    static ListingsSnapshot snapshotOf(QList<LocalListing> rows);
    void finishWrite(QCoro::Task<bool> task, QString requestId);

    QPointer<AppDatabase> m_database;
    std::unique_ptr<LocalRepository> m_repository;
    TaskScope m_tasks;
    LatestOf m_refreshes;
    LatestOf m_binds;   // the first page read of the latest binding counts
    BusyFlag m_refreshing{this, &InventoryController::isLoadingChanged};
    BusyFlag m_recalculating{this, &InventoryController::isLoadingChanged};
    bool m_listingsLoaded = false;
    QString m_listingsError;
    QString m_businessId;
    QString m_searchQuery;
    ListingsSnapshot m_listings;
    QList<LocalCategory> m_categories;
    QList<LocalSubcategory> m_subcategories;
    QList<LocalGlobalCategory> m_globalCategories;
    QList<LocalGlobalSubcategory> m_globalSubcategories;
    // The four lists as QML reads them, filled on each change.
    EntryListModel* m_categoryEntries = new EntryListModel(this);
    EntryListModel* m_subcategoryEntries = new EntryListModel(this);
    EntryListModel* m_globalCategoryEntries = new EntryListModel(this);
    EntryListModel* m_globalSubcategoryEntries = new EntryListModel(this);
    QHash<QString, QString> m_categoryNames;
    QHash<QString, QString> m_subcategoryNames;
    InventoryListingModel* m_model = nullptr;
    std::unique_ptr<QueryWatch> m_categoriesWatch;
    std::unique_ptr<QueryWatch> m_subcategoriesWatch;
    std::unique_ptr<QueryWatch> m_listingsWatch;
    std::unique_ptr<QueryWatch> m_globalCategoriesWatch;
    std::unique_ptr<QueryWatch> m_globalSubcategoriesWatch;
};
