#pragma once
// The queries the rest of the system runs on the tables, written once, and
// the helpers for the JSON texts and slugs the tables hold.

#include "storage/database/app_database.h"

// ---- text helpers

// "Soft Drinks & Juice" -> "soft-drinks-juice": the name in lower case with
// every run of characters other than a-z and 0-9 replaced by one "-".
QString categorySlug(const QString& name);
// A JSON array of texts (media_urls, permissions); anything that is not an
// array of texts reads as an empty list.
QStringList decodeTextList(const QString& json);
QString encodeTextList(const QStringList& items);

// One entry of a listing's store_stocks text.
struct StoreStock {
    QString locationId;
    qint64 quantity = 0;
    bool isAvailable = true;
    bool operator==(const StoreStock&) const = default;
};
QList<StoreStock> decodeStoreStocks(const std::optional<QString>& json);
std::optional<QString> encodeStoreStocks(const QList<StoreStock>& stocks);

// ---- queries (pass to AppDatabase::select / selectSingle / watch)

struct LocalQueries {
    // listings
    static Query activeListings(const ListingsTable& t, const QString& businessId);           // newest first
    static Query activeListingsByName(const ListingsTable& t, const QString& businessId);     // restock form
    static Query publicListings(const ListingsTable& t, const QString& businessId);           // ad campaigns
    static Query wholesaleListings(const ListingsTable& t, const QString& businessId);        // price above 0
    static Query listingById(const ListingsTable& t, const QString& id);
    static Query listingByBarcode(const ListingsTable& t, const QString& barcode);
    // name, brand or model contain the text, or the barcode equals it
    static Query searchListings(const ListingsTable& t, const QString& text);
    // The point of sale's reads: the business's listings that are not
    // deleted, by barcode, and by the search above (by name, at most `limit`)
    static Query activeListingsByBarcode(const ListingsTable& t, const QString& businessId, const QString& barcode);
    static Query searchActiveListings(const ListingsTable& t, const QString& businessId, const QString& text, int limit);
    // categories
    static Query activeCategories(const CategoriesTable& t, const QString& businessId, bool byName = false);
    static Query activeSubcategories(const SubcategoriesTable& t, const QString& businessId, bool byName = false);
    static Query globalCategories(const GlobalCategoriesTable& t);
    static Query globalSubcategories(const GlobalSubcategoriesTable& t);
    // locations, staff, suppliers
    static Query activeLocations(const LocationsTable& t, const QString& businessId, bool byName = false);
    static Query allLocations(const LocationsTable& t);
    static Query activeStaff(const StaffTable& t, const QString& businessId);
    static Query activeStaffOfUser(const StaffTable& t, const QString& businessId, const QString& userId);
    static Query activeSuppliers(const SuppliersTable& t, const QString& businessId);
    // business customers
    static Query customersOfBusiness(const BusinessCustomersTable& t, const QString& businessId);
    static Query customerById(const BusinessCustomersTable& t, const QString& id);
    // lower-cased name or e-mail contains the lower-cased text, or phone contains the text
    static Query searchCustomers(const BusinessCustomersTable& t, const QString& text);
    // the same among the business's customers, by name
    static Query searchCustomersOfBusiness(const BusinessCustomersTable& t, const QString& businessId,
                                           const QString& text);
    // orders
    static Query orderById(const OrdersTable& t, const QString& id);
    static Query subOrdersOfOrder(const SubOrdersTable& t, const QString& orderId);
    static Query itemsOfOrder(const OrderItemsTable& t, const QString& orderId);
    static Query itemsOfSubOrder(const OrderItemsTable& t, const QString& subOrderId);
    static Query salesOfBusiness(const SubOrdersTable& t, const QString& businessId,
                                 const std::optional<QString>& affiliateCode = {},
                                 const std::optional<QDateTime>& from = {}, const std::optional<QDateTime>& to = {});
    // sync queue, oldest first
    static Query queueInOrder(const SyncQueueTable& t);
};

// One restock of the history, with its listing, supplier and staff row when
// they are stored.
struct RestockEntry {
    LocalInventoryLedger entry;
    std::optional<LocalListing> listing;
    std::optional<LocalSupplier> supplier;
    std::optional<LocalStaff> staff;
};

// The restocks of a business, newest first, each joined by left outer joins
// with its listing, supplier and staff row.
QList<RestockEntry> selectRestockHistory(DatabaseExecutor& ex, const AppDatabase& db, const QString& businessId);
std::unique_ptr<QueryWatch> watchRestockHistory(AppDatabase& db, const QString& businessId,
                                                std::function<void(const QList<RestockEntry>&)> onResult);

// Deletes the rows of the three order tables older than `cutoff`
// (sub-orders, then orders, then items).
QCoro::Task<void> deleteSalesBefore(AppDatabase& db, const QDateTime& cutoff);
