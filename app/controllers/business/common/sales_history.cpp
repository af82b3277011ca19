/*
 * Gathers the sales history's logic apart from any screen. readSales builds one SQLite statement
 * over sub_orders, with per-sale profit and commission subqueries, and hands each row to a
 * callback. readLocal totals those rows and readNewest only collects them. salesOfPage and
 * metricsOf turn a backend answer into the same Sale and Result values, converting wire money to
 * major units only in the kept record. revenueBuckets and displayTime shape a list of sales for
 * the screen.
 */
#include "controllers/business/common/sales_history.h"

#include "api/api_types.h"
#include "core/iso_time.h"
#include "helpers/money.h"
#include "storage/database/database_executor.h"
#include "helpers/outside_values.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <stdexcept>

using namespace Qt::StringLiterals;
using Json = ::Json;

namespace SalesHistory {

namespace {

// The conditions on "so" (sub_orders) shared by the two statements, with
// their bound values.
QString scopeWhere(const LocalScope& scope, QVariantList& args)
{
    // Each condition appends its value in the same order it adds its placeholder, so the ? marks
    // and args stay aligned.
    QString where = u"so.\"business_id\" = ?"_s;
    args << scope.businessId;
    if (scope.isRep) {
        where += u" AND so.\"affiliate_code\" = ?"_s;
        args << scope.affiliateCode;
    }
    if (scope.from) {
        where += u" AND so.\"created_at\" >= ?"_s;
        // Bound in whole seconds, like created_at, which readSales multiplies by 1000. A bound at
        // 12:00:00.900 therefore still includes rows at 12:00:00.
        args << QVariant::fromValue<qint64>(scope.from->toSecsSinceEpoch());
    }
    if (scope.to) {
        where += u" AND so.\"created_at\" <= ?"_s;
        args << QVariant::fromValue<qint64>(scope.to->toSecsSinceEpoch());
    }
    return where;
}

// The columns of the two selects are named c0, c1, ...
QVariant col(const ResultRow& row, int i)
{
    // Only ten names exist, so i must be 0 to 9, matching the aliases c0 to c9.
    static const QString names[] = {u"c0"_s, u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s,
                                    u"c5"_s, u"c6"_s, u"c7"_s, u"c8"_s, u"c9"_s};
    return row.value(names[i]);
}

} // namespace

namespace {

// The sales of the scope, newest first, each with its profit: all of them,
// or the newest `limit` when it is not negative.
void readSales(DatabaseExecutor& ex, const LocalScope& scope, int limit,
               const std::function<void(Sale&&, qint64 profit)>& onSale)
{
    // An empty business id, or a rep without a code, runs no query, so the callback never fires
    // and the results stay empty and zero.
    if (scope.businessId.isEmpty() || (scope.isRep && scope.affiliateCode.isEmpty()))
        return;

    // Each sale's profit and commission are summed by SQLite over its items
    // with their listings' current prices, in whole minor units (the real
    // price columns rounded half away from zero, as Money does): a listing
    // that is gone counts no cost and no commission; a rep has no cost;
    // only a sale with an affiliate code earns commission. The items
    // themselves are read when a sale's details are asked for.
    QVariantList args{QVariant::fromValue<qint64>(scope.isRep ? 1 : 0)};
    // args[0] is the rep flag, read as ?1 by the profit sum. SQLite numbers each later plain ? one
    // higher in text order: first the scope's values, then LIMIT's, which is the order args is
    // filled in.
    const QString where = scopeWhere(scope, args);
    // The newest few: chosen first (by the index on business and time), so
    // that the sums below run for those only; their order is restored
    // outside, as a subquery's order is not kept.
    QString from = u" FROM \"sub_orders\" so"_s;
    QString order = u" ORDER BY so.\"created_at\" DESC, so.rowid DESC;"_s;
    // The subquery already filters, so the outer WHERE is left out. The derived table has no
    // rowid, so rowid is carried out as row_order for the outer tie-break.
    if (limit >= 0) {
        from = u" FROM (SELECT so.*, so.rowid AS \"row_order\" FROM \"sub_orders\" so WHERE "_s + where
               + u" ORDER BY so.\"created_at\" DESC, so.rowid DESC LIMIT ?) so"_s;
        order = u" ORDER BY so.\"created_at\" DESC, so.\"row_order\" DESC;"_s;
        args << limit;
    }
    // An item with price 1500, cost_price 999.5 and quantity 2 rounds the cost to 1000 and adds
    // 1000 to c8. With selling_price 1200 and affiliate_price 1000 it adds 400 to c9, and it adds
    // 0 when the affiliate price is the higher one.
    ex.query(u"SELECT so.\"id\" AS c0, so.\"order_num\" AS c1, so.\"status\" AS c2, so.\"subtotal\" AS c3,"
             " so.\"created_at\" AS c4, so.\"applied_voucher\" AS c5, so.\"affiliate_code\" AS c6,"
             " bc.\"name\" AS c7,"
             " (SELECT COALESCE(SUM((oi.\"price\" - CASE WHEN ?1 = 1 OR l.\"cost_price\" IS NULL THEN 0"
             "   ELSE CAST(ROUND(l.\"cost_price\") AS INTEGER) END) * oi.\"quantity\"), 0)"
             "  FROM \"order_items\" oi LEFT OUTER JOIN \"listings\" l ON l.\"id\" = oi.\"listing_id\""
             "  WHERE oi.\"sub_order_id\" = so.\"id\") AS c8,"
             " CASE WHEN so.\"affiliate_code\" IS NULL OR so.\"affiliate_code\" = '' THEN 0 ELSE"
             " (SELECT COALESCE(SUM(CASE WHEN l.\"selling_price\" IS NOT NULL AND l.\"affiliate_price\" IS NOT NULL"
             "   AND CAST(ROUND(l.\"selling_price\") AS INTEGER) > CAST(ROUND(l.\"affiliate_price\") AS INTEGER)"
             "   THEN (CAST(ROUND(l.\"selling_price\") AS INTEGER) - CAST(ROUND(l.\"affiliate_price\") AS INTEGER))"
             "   * oi.\"quantity\" ELSE 0 END), 0)"
             "  FROM \"order_items\" oi JOIN \"listings\" l ON l.\"id\" = oi.\"listing_id\""
             "  WHERE oi.\"sub_order_id\" = so.\"id\") END AS c9"
             ""_s + from
                 + u" LEFT OUTER JOIN \"business_customers\" bc ON bc.\"id\" = so.\"business_customer_id\""
                   " AND bc.\"business_id\" = so.\"business_id\""_s
                 + (limit >= 0 ? QString() : u" WHERE "_s + where) + order,
             args, [&](const ResultRow& row) {
                 Sale sale;
                 sale.id = col(row, 0).toString();
                 const QVariant customer = col(row, 7);
                 const QVariant voucher = col(row, 5);
                 const QVariant code = col(row, 6);
                 sale.orderNum = col(row, 1).toString();
                 sale.status = col(row, 2).toString();
                 // The customer join also matches the business, so a customer id of another
                 // business leaves the name null and the sale shows as a walk-in.
                 sale.customerName = customer.isNull() ? u"Walk-in Customer"_s : customer.toString();
                 if (!voucher.isNull())
                     sale.voucher = voucher.toString();
                 if (!code.isNull())
                     sale.affiliateCode = code.toString();
                 sale.amount = col(row, 3).toLongLong();
                 sale.commission = col(row, 9).toLongLong();
                 // created_at is stored in seconds; the sale keeps milliseconds.
                 sale.createdMs = col(row, 4).toLongLong() * 1000;
                 onSale(std::move(sale), col(row, 8).toLongLong());
             });
}

} // namespace

Result readLocal(DatabaseExecutor& ex, const LocalScope& scope)
{
    Result result;
    // A limit of -1 reads every sale of the scope.
    readSales(ex, scope, -1, [&](Sale&& sale, qint64 profit) {
        result.revenue += sale.amount;
        result.commission += sale.commission;
        result.profit += profit;
        ++result.orderCount;
        result.sales.append(std::move(sale));
    });
    // For a rep the summed per-sale profit is discarded; the rep's profit is the commission
    // earned.
    if (scope.isRep)
        result.profit = result.commission;
    return result;
}

QList<Sale> readNewest(DatabaseExecutor& ex, const LocalScope& scope, int count)
{
    QList<Sale> sales;
    // A negative count is clamped to 0, so it reads no rows instead of the whole range that a
    // negative limit would mean.
    readSales(ex, scope, std::max(0, count), [&](Sale&& sale, qint64) { sales.append(std::move(sale)); });
    return sales;
}

QList<SaleItem> readItems(DatabaseExecutor& ex, const QString& subOrderId)
{
    QList<SaleItem> items;
    // Ordered by rowid, which is the order the items were inserted.
    ex.query(u"SELECT \"id\" AS c0, \"name\" AS c1, \"quantity\" AS c2, \"price\" AS c3 FROM \"order_items\""
             " WHERE \"sub_order_id\" = ? ORDER BY rowid;"_s,
             {subOrderId}, [&](const ResultRow& row) {
                 items.append(SaleItem{col(row, 0).toString(), col(row, 1).toString(), col(row, 2).toLongLong(),
                                       col(row, 3).toLongLong()});
             });
    return items;
}

std::optional<qint64> wireMinor(const Json& value)
{
    return Outside::wholeAmount(value);
}

namespace {

// A money member of the wire (minor units) in major units; absent or null
// stays as it is; anything else is refused.
void convertMoney(Json& object, const char* key)
{
    // Absent or null stays untouched; a present value that is not a number throws and fails the
    // whole page.
    if (!object.contains(key) || object[key].is_null())
        return;
    const std::optional<qint64> minor = wireMinor(object[key]);
    if (!minor)
        throw std::runtime_error(std::string("sales answer: \"") + key + "\" is not a number");
    // Replaced in place by its major-unit value.
    object[key] = Money::toMajor(*minor);
}

} // namespace

QList<Sale> salesOfPage(const Json& data)
{
    if (!data.is_object() || !data.contains("items") || !data["items"].is_array())
        throw std::runtime_error("sales answer without an \"items\" list");
    QList<Sale> sales;
    for (const Json& entry : data["items"]) {
        if (!entry.is_object())
            throw std::runtime_error("sales answer: an entry is not an object");
        // Only the copy is converted for the kept record. The entry keeps minor units, which the
        // amount and commission below read.
        Json copy = entry;
        convertMoney(copy, "subtotal");
        convertMoney(copy, "total_amount");
        convertMoney(copy, "affiliate_commission");
        // The items' prices travel in minor units like every amount of the
        // wire; the screen shows major units.
        if (copy.contains("items") && copy["items"].is_array())
            for (Json& item : copy["items"])
                if (item.is_object()) {
                    convertMoney(item, "unit_price");
                    convertMoney(item, "total_price");
                }
        Sale sale;
        sale.isRemote = true;
        sale.itemsLoaded = true;
        // A remote sale's record() returns this map unchanged.
        sale.remote = ::toVariant(copy).toMap();
        const auto text = [&](const char* key) {
            // A missing key or a non-string value gives an empty text.
            return entry.contains(key) && entry[key].is_string() ? QString::fromStdString(entry[key].get<std::string>())
                                                                 : QString();
        };
        sale.id = text("id");
        sale.orderNum = text("order_num");
        sale.status = text("status");
        sale.customerName = text("customer_name");
        const QString code = text("affiliate_code");
        if (!code.isEmpty())
            sale.affiliateCode = code;
        const std::optional<qint64> total = wireMinor(entry.value("total_amount", Json()));
        // total_amount is preferred, then subtotal, then 0. An entry with no total and subtotal
        // 2500 gets 2500.
        sale.amount = total ? *total : wireMinor(entry.value("subtotal", Json())).value_or(0);
        // Commission is read only for a non-empty code; otherwise it stays 0.
        if (sale.affiliateCode)
            sale.commission = wireMinor(entry.value("affiliate_commission", Json())).value_or(0);
        // An unparsable time leaves createdMs at -1.
        if (const std::optional<QDateTime> t = parseIsoTime(text("created_at")))
            sale.createdMs = t->toMSecsSinceEpoch();
        sales.append(std::move(sale));
    }
    return sales;
}

QVariantMap Sale::record() const
{
    // A backend sale returns its stored entry, already in major units.
    if (isRemote)
        return remote;
    QVariantList itemRecords;
    for (const SaleItem& i : items)
        itemRecords.append(QVariantMap{{u"id"_s, i.id},
                                       {u"package_name"_s, i.name},
                                       {u"quantity"_s, i.quantity},
                                       {u"unit_price"_s, Money::toMajor(i.unitPrice)},
                                       {u"total_price"_s, Money::toMajor(i.unitPrice * i.quantity)}});
    // A local sale has a single amount, so subtotal and total_amount are the same. created_at is
    // null while the instant is unknown.
    return {{u"id"_s, id},
            {u"order_num"_s, orderNum},
            {u"status"_s, status},
            {u"subtotal"_s, Money::toMajor(amount)},
            {u"total_amount"_s, Money::toMajor(amount)},
            {u"created_at"_s, createdMs < 0 ? QVariant()
                                            : QVariant(QDateTime::fromMSecsSinceEpoch(createdMs, Qt::UTC).toString(Qt::ISODate))},
            {u"customer_name"_s, customerName},
            {u"applied_voucher"_s, voucher ? QVariant(*voucher) : QVariant()},
            {u"affiliate_code"_s, affiliateCode ? QVariant(*affiliateCode) : QVariant()},
            {u"affiliate_commission"_s, Money::toMajor(commission)},
            {u"items"_s, itemRecords}};
}

Result metricsOf(const Json& data)
{
    if (!data.is_object() || !data.contains("metrics") || !data["metrics"].is_object())
        throw std::runtime_error("sales answer without \"metrics\"");
    const Json& m = data["metrics"];
    const auto figure = [&](const char* key) -> qint64 {
        // A missing or null figure counts 0; a present non-number throws.
        if (!m.contains(key) || m[key].is_null())
            return 0;
        const std::optional<qint64> v = wireMinor(m[key]);
        if (!v)
            throw std::runtime_error(std::string("sales answer: metric \"") + key + "\" is not a number");
        return *v;
    };
    Result r;
    r.revenue = figure("total_sales");
    r.profit = figure("total_profit");
    r.commission = figure("total_commission");
    // The count goes through the money reader and is then narrowed to int.
    r.orderCount = int(figure("order_count"));
    return r;
}

QVariantList revenueBuckets(const QList<Sale>& sales, const QDateTime& from, const QDateTime& to)
{
    // An invalid or reversed range gives an empty list.
    if (!from.isValid() || !to.isValid() || to < from)
        return {};
    const QDate first = from.toLocalTime().date();
    const QDate last = to.toLocalTime().date();
    // Compares local dates. In a non-leap year, 1 Jan to 3 Mar is 61 days and is shown by day; 1
    // Jan to 5 Mar is 63 days and is shown by month.
    const bool byMonth = first.daysTo(last) > 62;
    // The first day of each bucket, and the instant each begins at.
    QList<QDate> starts;
    // Monthly buckets start on the first of the first month, even when the range starts later in
    // that month.
    for (QDate d = byMonth ? QDate(first.year(), first.month(), 1) : first; d <= last;
         d = byMonth ? d.addMonths(1) : d.addDays(1))
        starts.append(d);
    std::vector<qint64> bounds;
    bounds.reserve(size_t(starts.size()) + 1);
    for (const QDate& d : starts)
        bounds.push_back(QDateTime(d, QTime(0, 0)).toMSecsSinceEpoch());
    // One closing bound past the last bucket, so bounds holds one more entry than starts.
    bounds.push_back(QDateTime(byMonth ? starts.last().addMonths(1) : last.addDays(1), QTime(0, 0)).toMSecsSinceEpoch());
    std::vector<qint64> totals(size_t(starts.size()), 0);
    for (const Sale& s : sales) {
        // Only the local dates matter, so a sale later on the last day than `to` still counts.
        if (s.createdMs < bounds.front() || s.createdMs >= bounds.back())
            continue;
        // upper_bound finds the first start after the sale; the entry before it is the sale's
        // bucket. A sale exactly at midnight of the second day lands in bucket 1.
        const auto it = std::upper_bound(bounds.begin(), bounds.end(), s.createdMs);
        totals[size_t(it - bounds.begin() - 1)] += s.amount;
    }
    // A fixed English locale keeps month labels the same whatever the system locale.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QVariantList out;
    for (qsizetype i = 0; i < starts.size(); ++i)
        out.append(QVariantMap{{u"label"_s, english.toString(starts[i], byMonth ? u"MMM yyyy"_s : u"MMM dd"_s)},
                               {u"total"_s, Money::toMajor(totals[size_t(i)])}});
    return out;
}

QString displayTime(qint64 createdMs)
{
    // Any negative value, including the unknown -1, gives an empty text.
    if (createdMs < 0)
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(QDateTime::fromMSecsSinceEpoch(createdMs).toLocalTime(), u"MMM dd, yyyy • hh:mm AP"_s);
}

QString displayTime(const QVariant& createdAt)
{
    // Parses the record's ISO text; a text that is not a time gives an empty result.
    const std::optional<QDateTime> t = parseIsoTime(createdAt.toString());
    if (!t)
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(t->toLocalTime(), u"MMM dd, yyyy • hh:mm AP"_s);
}

} // namespace SalesHistory
