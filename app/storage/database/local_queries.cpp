/*
 * Converts lists and stock entries to and from the JSON texts kept in table columns, builds the
 * Query values (a WHERE expression, an ordering and an optional limit) that callers hand to the
 * database, and runs the one hand-written join for the restock history. The query builders only
 * compose Expr objects from the tables' column helpers and run nothing themselves.
 * selectRestockHistory needs a DatabaseExecutor, so it runs inside a database job, and
 * watchRestockHistory hands it to AppDatabase::watchCustom together with the names of the four
 * tables it reads. deleteSalesBefore awaits three deletes one after another.
 */
#include "storage/database/local_queries.h"
#include "vendrova/json.h"

#include "helpers/json_depth.h"

#include <algorithm>
#include <cmath>
#include <QRegularExpression>

QString categorySlug(const QString& name)
{
    // The pattern is compiled once, and the name is lower-cased first so it only has to spare a-z
    // and 0-9. Runs at either end also become "-": " Café Tea!" lowers to " café tea!", and its
    // runs " ", "é " and "!" give "-caf-tea-".
    static const QRegularExpression runs(QStringLiteral("[^a-z0-9]+"));
    return name.toLower().replace(runs, QStringLiteral("-"));
}

QStringList decodeTextList(const QString& json)
{
    // Only a value that is an array is read; non-string elements are skipped, so ["a", 1, "b"]
    // gives a and b.
    const auto j = parseJsonOrDiscarded(json.toStdString());
    QStringList out;
    if (!j.is_array())
        return out;
    for (const auto& item : j) {
        if (item.is_string())
            out << QString::fromStdString(item.get<std::string>());
    }
    return out;
}

QString encodeTextList(const QStringList& items)
{
    // Starting from an explicit array makes an empty list encode as "[]" and not as a JSON null.
    Json j = Json::array();
    for (const QString& s : items)
        j.push_back(s.toStdString());
    return QString::fromStdString(j.dump());
}

QList<StoreStock> decodeStoreStocks(const std::optional<QString>& json)
{
    QList<StoreStock> out;
    // A column holding no text reads as no stocks, the counterpart of encodeStoreStocks storing
    // nothing for an empty list.
    if (!json)
        return out;
    const auto j = parseJsonOrDiscarded(json->toStdString());
    if (!j.is_array())
        return out;
    for (const auto& item : j) {
        if (!item.is_object())
            continue;
        // A key that is missing or of the wrong type keeps StoreStock's default (empty location,
        // quantity 0, available). A non-object element is skipped, but an object with none of the
        // keys still adds a default entry.
        StoreStock s;
        if (item.contains("location_id") && item["location_id"].is_string())
            s.locationId = QString::fromStdString(item["location_id"].get<std::string>());
        if (item.contains("quantity") && item["quantity"].is_number()) {
            const auto& quantity = item["quantity"];
            // An unsigned value above INT64_MAX is capped and does not wrap: 18446744073709551615
            // becomes 9223372036854775807. A fraction is truncated toward zero (3.7 gives 3), NaN
            // and infinity leave 0, and the ±9e18 clamp stays below 2^63 (about 9.22e18), so the
            // cast to qint64 is always in range.
            if (quantity.is_number_integer())
                s.quantity = quantity.is_number_unsigned() ? qint64(std::min<quint64>(quantity.get<quint64>(), INT64_MAX))
                                                           : quantity.get<qint64>();
            else if (const double q = quantity.get<double>(); std::isfinite(q))
                // A fraction beyond the range of a count is that range's end.
                s.quantity = qint64(std::clamp(q, -9.0e18, 9.0e18));
        }
        if (item.contains("is_available") && item["is_available"].is_boolean())
            s.isAvailable = item["is_available"].get<bool>();
        out << s;
    }
    return out;
}

std::optional<QString> encodeStoreStocks(const QList<StoreStock>& stocks)
{
    // An empty list is stored as no value rather than "[]"; decodeStoreStocks reads either as an
    // empty list.
    if (stocks.isEmpty())
        return std::nullopt;
    Json j = Json::array();
    for (const StoreStock& s : stocks)
        j.push_back({{"location_id", s.locationId.toStdString()}, {"quantity", s.quantity}, {"is_available", s.isAvailable}});
    return QString::fromStdString(j.dump());
}

namespace {
// Surrounds the text with % wildcards so LIKE matches it anywhere in the column; any % or _
// already in the text keeps its LIKE meaning.
QString contains(const QString& text) { return QLatin1Char('%') + text + QLatin1Char('%'); }
}

// The braces fill Query as where, then ordering, then limit; a row counts as active while its
// deletedAt is NULL.
Query LocalQueries::activeListings(const ListingsTable& t, const QString& businessId)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull(), {t.createdAt.desc()}};
}
Query LocalQueries::activeListingsByName(const ListingsTable& t, const QString& businessId)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull(), {t.name.asc()}};
}
Query LocalQueries::publicListings(const ListingsTable& t, const QString& businessId)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull() && t.isPublic.equals(true), {t.createdAt.desc()}};
}
Query LocalQueries::wholesaleListings(const ListingsTable& t, const QString& businessId)
{
    // The price is compared with a bound 0.0, so a NULL wholesale price makes the comparison NULL
    // and the row is left out.
    return {t.businessId.equals(businessId) && t.deletedAt.isNull()
                && Expr{t.wholesalePrice.ref() + QStringLiteral(" > ?"), {0.0}},
            {t.name.asc()}};
}
Query LocalQueries::listingById(const ListingsTable& t, const QString& id) { return {t.id.equals(id)}; }
Query LocalQueries::listingByBarcode(const ListingsTable& t, const QString& barcode) { return {t.barcode.equals(barcode)}; }
// Unlike searchActiveListings, this applies no business or deletion filter, no ordering and no
// limit.
Query LocalQueries::searchListings(const ListingsTable& t, const QString& text)
{
    return {t.name.like(contains(text)) || t.brand.like(contains(text)) || t.model.like(contains(text))
            || t.barcode.equals(text)};
}
Query LocalQueries::activeListingsByBarcode(const ListingsTable& t, const QString& businessId, const QString& barcode)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull() && t.barcode.equals(barcode), {t.name.asc()}};
}
Query LocalQueries::searchActiveListings(const ListingsTable& t, const QString& businessId, const QString& text,
                                         int limit)
{
    // The four alternatives are grouped so that the business and deletion filters apply to each of
    // them.
    return {t.businessId.equals(businessId) && t.deletedAt.isNull()
                && (t.name.like(contains(text)) || t.brand.like(contains(text)) || t.model.like(contains(text))
                    || t.barcode.equals(text)),
            {t.name.asc()}, limit};
}
Query LocalQueries::activeCategories(const CategoriesTable& t, const QString& businessId, bool byName)
{
    // byName chooses alphabetical order; otherwise rows come in creation order, oldest first.
    return {t.businessId.equals(businessId) && t.deletedAt.isNull(), {byName ? t.name.asc() : t.createdAt.asc()}};
}
Query LocalQueries::activeSubcategories(const SubcategoriesTable& t, const QString& businessId, bool byName)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull(), {byName ? t.name.asc() : t.createdAt.asc()}};
}
// A where of std::nullopt selects every row of the table.
Query LocalQueries::globalCategories(const GlobalCategoriesTable& t) { return {std::nullopt, {t.name.asc()}}; }
Query LocalQueries::globalSubcategories(const GlobalSubcategoriesTable& t) { return {std::nullopt, {t.name.asc()}}; }
Query LocalQueries::activeLocations(const LocationsTable& t, const QString& businessId, bool byName)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull(), {byName ? t.name.asc() : t.createdAt.asc()}};
}
// The empty Query has no filter, no ordering and no limit, so it returns every location, deleted
// ones included.
Query LocalQueries::allLocations(const LocationsTable&) { return {}; }
Query LocalQueries::activeStaff(const StaffTable& t, const QString& businessId)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull(), {t.createdAt.asc()}};
}
Query LocalQueries::activeStaffOfUser(const StaffTable& t, const QString& businessId, const QString& userId)
{
    // Activity is judged by the isActive flag, not by deletedAt, and the limit of 1 returns at
    // most one staff row.
    return {t.businessId.equals(businessId) && t.userId.equals(userId) && t.isActive.equals(true), {}, 1};
}
Query LocalQueries::activeSuppliers(const SuppliersTable& t, const QString& businessId)
{
    return {t.businessId.equals(businessId) && t.deletedAt.isNull(), {t.name.asc()}};
}
Query LocalQueries::customersOfBusiness(const BusinessCustomersTable& t, const QString& businessId)
{
    return {t.businessId.equals(businessId)};
}
Query LocalQueries::customerById(const BusinessCustomersTable& t, const QString& id) { return {t.id.equals(id)}; }
Query LocalQueries::searchCustomers(const BusinessCustomersTable& t, const QString& text)
{
    // Name and e-mail are matched through lowerLike against the lower-cased pattern; the phone is
    // matched against the text as typed.
    const QString lower = contains(text.toLower());
    return {t.name.lowerLike(lower) || t.email.lowerLike(lower) || t.phone.like(contains(text))};
}
Query LocalQueries::searchCustomersOfBusiness(const BusinessCustomersTable& t, const QString& businessId,
                                              const QString& text)
{
    const QString lower = contains(text.toLower());
    return {t.businessId.equals(businessId)
                && (t.name.lowerLike(lower) || t.email.lowerLike(lower) || t.phone.like(contains(text))),
            {t.name.asc()}};
}
Query LocalQueries::orderById(const OrdersTable& t, const QString& id) { return {t.id.equals(id)}; }
Query LocalQueries::subOrdersOfOrder(const SubOrdersTable& t, const QString& orderId) { return {t.orderId.equals(orderId)}; }
Query LocalQueries::itemsOfOrder(const OrderItemsTable& t, const QString& orderId) { return {t.orderId.equals(orderId)}; }
Query LocalQueries::itemsOfSubOrder(const OrderItemsTable& t, const QString& subOrderId)
{
    return {t.subOrderId.equals(subOrderId)};
}
Query LocalQueries::salesOfBusiness(const SubOrdersTable& t, const QString& businessId,
                                    const std::optional<QString>& affiliateCode, const std::optional<QDateTime>& from,
                                    const std::optional<QDateTime>& to)
{
    // Each optional filter is ANDed on only when it is given, and both bounds are inclusive. With
    // only `from`, the condition becomes (business = ?) AND (created_at >= ?), with its two values
    // in that order.
    Expr where = t.businessId.equals(businessId);
    if (affiliateCode)
        where = where && t.affiliateCode.equals(*affiliateCode);
    if (from)
        where = where && t.createdAt.isBiggerOrEqual(*from);
    if (to)
        where = where && t.createdAt.isSmallerOrEqual(*to);
    return {where, {t.createdAt.desc()}};
}
// Rows come by ascending id.
Query LocalQueries::queueInOrder(const SyncQueueTable& t) { return {std::nullopt, {t.id.asc()}}; }

QList<RestockEntry> selectRestockHistory(DatabaseExecutor& ex, const AppDatabase& db, const QString& businessId)
{
    const InventoryLedgerTable& ledger = db.inventoryLedger();
    const ListingsTable& listings = db.listings();
    const SuppliersTable& suppliers = db.suppliers();
    const StaffTable& staff = db.staff();
    // Each column is given the alias "table.column", so columns that share a name across the four
    // tables (such as id) stay apart in the row, and map(row, prefix) reads each table's own, for
    // example the listing's id as "listings.id".
    QStringList columns;
    auto addColumns = [&](const TableBase& t) {
        for (const ColumnInfo& c : t.columnInfos())
            columns << quoted(t.sqlName()) + QLatin1Char('.') + quoted(c.name) + QStringLiteral(" AS ")
                    + quoted(t.sqlName() + QLatin1Char('.') + c.name);
    };
    addColumns(ledger);
    addColumns(listings);
    addColumns(suppliers);
    addColumns(staff);
    // Only the WHERE text of the Expr goes into the SQL; its bound values are not used. The values
    // passed to query below repeat them in the same order, businessId and then "RESTOCK", so a
    // change to this condition has to change both.
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM \"inventory_ledger\""
                         " LEFT OUTER JOIN \"listings\" ON \"listings\".\"id\" = \"inventory_ledger\".\"listing_id\""
                         " LEFT OUTER JOIN \"suppliers\" ON \"suppliers\".\"id\" = \"inventory_ledger\".\"supplier_id\""
                         " LEFT OUTER JOIN \"staff\" ON \"staff\".\"id\" = \"inventory_ledger\".\"staff_id\""
                         " WHERE ")
        + (ledger.businessId.equals(businessId) && ledger.type.equals(QStringLiteral("RESTOCK"))).sql
        + QStringLiteral(" ORDER BY \"inventory_ledger\".\"created_at\" DESC;");
    QList<RestockEntry> out;
    ex.query(sql, {businessId, QStringLiteral("RESTOCK")}, [&](const ResultRow& row) {
        RestockEntry e{ledger.map(row, QStringLiteral("inventory_ledger")), {}, {}, {}};
        // A ledger row with no matching listing gets NULL in every listings column from the outer
        // join; a NULL id signals this and leaves the optional empty. The supplier and the staff
        // row are handled the same way.
        if (!row.value(QStringLiteral("listings.id")).isNull())
            e.listing = listings.map(row, QStringLiteral("listings"));
        if (!row.value(QStringLiteral("suppliers.id")).isNull())
            e.supplier = suppliers.map(row, QStringLiteral("suppliers"));
        if (!row.value(QStringLiteral("staff.id")).isNull())
            e.staff = staff.map(row, QStringLiteral("staff"));
        out << e;
    });
    return out;
}

std::unique_ptr<QueryWatch> watchRestockHistory(AppDatabase& db, const QString& businessId,
                                                std::function<void(const QList<RestockEntry>&)> onResult)
{
    // The lambda captures a pointer to the database and a copy of businessId rather than
    // references to the caller's arguments, because it runs later, once for each run of the watch;
    // the AppDatabase therefore has to outlive the returned watch.
    const AppDatabase* database = &db;
    return db.watchCustom<QList<RestockEntry>>(
        {QStringLiteral("inventory_ledger"), QStringLiteral("listings"), QStringLiteral("suppliers"), QStringLiteral("staff")},
        [database, businessId](DatabaseExecutor& ex) { return selectRestockHistory(ex, *database, businessId); },
        std::move(onResult));
}

QCoro::Task<void> deleteSalesBefore(AppDatabase& db, const QDateTime& cutoff)
{
    // The table objects are copied into the coroutine's locals so they stay valid across each
    // co_await.
    const SubOrdersTable subOrders = db.subOrders();
    const OrdersTable orders = db.orders();
    const OrderItemsTable items = db.orderItems();
    // Each delete finishes before the next begins. If one throws, the later deletes do not run,
    // and nothing here undoes the earlier ones.
    co_await db.deleteWhere(subOrders, subOrders.createdAt.isSmallerThan(cutoff));
    co_await db.deleteWhere(orders, orders.createdAt.isSmallerThan(cutoff));
    co_await db.deleteWhere(items, items.createdAt.isSmallerThan(cutoff));
}
