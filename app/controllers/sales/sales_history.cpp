/*
 * Reads the sales history from the local order tables and turns backend sales answers into the
 * same kind of sale record. readLocal runs two selects under the same scope conditions: the first
 * sums each sub-order's item profit and commission into a hash keyed by sub-order id, and the
 * second walks the sub-orders newest first, attaching those figures and items and adding to the
 * totals. recordsOfPage and metricsOf check the shape of a backend answer, throw
 * std::runtime_error when it is wrong, and pass every money value through wireMinor.
 * revenueBuckets and displayTime both parse a record's "created_at" string, which readLocal writes
 * as ISO UTC.
 */
#include "controllers/sales/sales_history.h"

#include "api/api_types.h"
#include "core/iso_time.h"
#include "helpers/money.h"
#include "storage/database/database_executor.h"

#include <QHash>
#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;
using Json = nlohmann::ordered_json;

namespace SalesHistory {

namespace {

// The conditions on "so" (sub_orders) shared by the two statements, with
// their bound values.
QString scopeWhere(const LocalScope& scope, QVariantList& args)
{
    // The business condition always comes first, and each later condition is appended with AND in
    // the same order as its value is pushed, so the placeholders and args stay aligned.
    QString where = u"so.\"business_id\" = ?"_s;
    args << scope.businessId;
    if (scope.isRep) {
        where += u" AND so.\"affiliate_code\" = ?"_s;
        args << scope.affiliateCode;
    }
    // Both bounds are inclusive and compared as epoch seconds; any sub-second part of from or to
    // is dropped by toSecsSinceEpoch.
    if (scope.from) {
        where += u" AND so.\"created_at\" >= ?"_s;
        args << QVariant::fromValue<qint64>(scope.from->toSecsSinceEpoch());
    }
    if (scope.to) {
        where += u" AND so.\"created_at\" <= ?"_s;
        args << QVariant::fromValue<qint64>(scope.to->toSecsSinceEpoch());
    }
    return where;
}

// One sub-order's item records, plus its profit and commission in minor units, accumulated by the
// first select.
struct ItemFigures {
    QVariantList records;
    qint64 profit = 0;
    qint64 commission = 0;
};

double major(qint64 minor) { return Money::toMajor(minor); }

// The columns of the two selects are named c0, c1, ...
QVariant col(const ResultRow& row, int i)
{
    // There are exactly ten aliases, so i must be in 0..9; each select names its columns c0 up to
    // c9.
    static const QString names[] = {u"c0"_s, u"c1"_s, u"c2"_s, u"c3"_s, u"c4"_s,
                                    u"c5"_s, u"c6"_s, u"c7"_s, u"c8"_s, u"c9"_s};
    return row.value(names[i]);
}

} // namespace

Result readLocal(DatabaseExecutor& ex, const LocalScope& scope)
{
    Result result;
    // An empty business, or a rep without a code, returns an empty Result with zero totals and
    // runs no query.
    if (scope.businessId.isEmpty() || (scope.isRep && scope.affiliateCode.isEmpty()))
        return result;

    // The items first, grouped by sub-order, each with its listing's
    // current prices (a listing that is gone counts no cost and no
    // commission).
    QHash<QString, ItemFigures> items;
    {
        // The items select gets its own args list, because each statement binds its own values.
        QVariantList args;
        const QString where = scopeWhere(scope, args);
        ex.query(u"SELECT oi.\"id\" AS c0, oi.\"sub_order_id\" AS c1, oi.\"name\" AS c2, oi.\"price\" AS c3,"
                 " oi.\"quantity\" AS c4, l.\"id\" IS NOT NULL AS c5, l.\"cost_price\" AS c6,"
                 " l.\"selling_price\" AS c7, l.\"affiliate_price\" AS c8, so.\"affiliate_code\" AS c9"
                 " FROM \"order_items\" oi JOIN \"sub_orders\" so ON so.\"id\" = oi.\"sub_order_id\""
                 " LEFT OUTER JOIN \"listings\" l ON l.\"id\" = oi.\"listing_id\""
                 " WHERE "_s + where + u" ORDER BY oi.rowid;"_s,
                 args, [&](const ResultRow& row) {
                     const qint64 price = col(row, 3).toLongLong();
                     const qint64 quantity = col(row, 4).toLongLong();
                     // c5 is 1 when the left join found a listing; cost and the prices are null
                     // otherwise.
                     const bool hasListing = col(row, 5).toLongLong() != 0;
                     const QVariant cost = col(row, 6);
                     const QVariant selling = col(row, 7);
                     const QVariant affiliate = col(row, 8);
                     // A sale counts as referred only when its affiliate code is neither null nor
                     // empty.
                     const bool referred = !col(row, 9).isNull() && !col(row, 9).toString().isEmpty();
                     // operator[] creates an empty ItemFigures the first time a sub-order's item
                     // is seen.
                     ItemFigures& f = items[col(row, 1).toString()];
                     // Cost per unit: none for a rep, who earns the commission.
                     const qint64 unitCost = (scope.isRep || !hasListing || cost.isNull())
                                                 ? 0
                                                 : Money::fromMinorReal(cost.toDouble());
                     // For example, a price of 1500 with a cost of 1000 and a quantity of 3 adds
                     // 1500 minor units of profit. For a rep the cost is 0, but that profit is
                     // replaced by the commission at the end.
                     f.profit += (price - unitCost) * quantity;
                     // Commission only where the sale was referred.
                     if (referred && hasListing && !affiliate.isNull() && !selling.isNull()) {
                         // Commission comes from the listing's current selling and affiliate
                         // prices, not from the price the item was sold at.
                         const qint64 s = Money::fromMinorReal(selling.toDouble());
                         const qint64 a = Money::fromMinorReal(affiliate.toDouble());
                         // For example, selling 2000, affiliate 1700 and quantity 2 add 600. When
                         // the affiliate price is equal to or above the selling price, nothing is
                         // added.
                         if (s > a)
                             f.commission += (s - a) * quantity;
                     }
                     // The record's prices are in major units, and total_price is derived from
                     // price × quantity.
                     f.records.append(QVariantMap{{u"id"_s, col(row, 0).toString()},
                                                  {u"package_name"_s, col(row, 2).toString()},
                                                  {u"quantity"_s, quantity},
                                                  {u"unit_price"_s, major(price)},
                                                  {u"total_price"_s, major(price * quantity)}});
                 });
    }

    QVariantList args;
    const QString where = scopeWhere(scope, args);
    // The customer join also requires the same business, so a customer id belonging to another
    // business gives a null name and the sale shows as "Walk-in Customer".
    ex.query(u"SELECT so.\"id\" AS c0, so.\"order_num\" AS c1, so.\"status\" AS c2, so.\"subtotal\" AS c3,"
             " so.\"created_at\" AS c4, so.\"applied_voucher\" AS c5, so.\"affiliate_code\" AS c6,"
             " bc.\"name\" AS c7"
             " FROM \"sub_orders\" so"
             " LEFT OUTER JOIN \"business_customers\" bc ON bc.\"id\" = so.\"business_customer_id\""
             " AND bc.\"business_id\" = so.\"business_id\""
             " WHERE "_s + where + u" ORDER BY so.\"created_at\" DESC, so.rowid DESC;"_s,
             args, [&](const ResultRow& row) {
                 const QString id = col(row, 0).toString();
                 const qint64 subtotal = col(row, 3).toLongLong();
                 // A sub-order without items gets a default ItemFigures: no records and zero
                 // profit and commission.
                 const ItemFigures f = items.value(id);
                 const QVariant customer = col(row, 7);
                 const QVariant voucher = col(row, 5);
                 const QVariant code = col(row, 6);
                 // created_at is stored as epoch seconds and written out as an ISO UTC string,
                 // which revenueBuckets and displayTime parse back.
                 const QString created = QDateTime::fromSecsSinceEpoch(col(row, 4).toLongLong(), Qt::UTC)
                                             .toString(Qt::ISODate);
                 result.sales.append(QVariantMap{
                     {u"id"_s, id},
                     {u"order_num"_s, col(row, 1).toString()},
                     {u"status"_s, col(row, 2).toString()},
                     {u"subtotal"_s, major(subtotal)},
                     {u"total_amount"_s, major(subtotal)},
                     {u"created_at"_s, created},
                     {u"customer_name"_s, customer.isNull() ? u"Walk-in Customer"_s : customer.toString()},
                     {u"applied_voucher"_s, voucher.isNull() ? QVariant() : voucher.toString()},
                     {u"affiliate_code"_s, code.isNull() ? QVariant() : code.toString()},
                     {u"affiliate_commission"_s, major(f.commission)},
                     {u"items"_s, f.records},
                 });
                 result.revenue += subtotal;
                 result.commission += f.commission;
                 result.profit += f.profit;
                 ++result.orderCount;
             });
    // For a rep, profit becomes the total commission, and the item profit summed above is
    // discarded.
    if (scope.isRep)
        result.profit = result.commission;
    return result;
}

std::optional<qint64> wireMinor(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double v = value.get<double>();
    // 9e15 is below 2^53, so every accepted value is a double that holds whole numbers exactly and
    // fits in qint64. llround rounds halves away from zero, so 12.5 becomes 13.
    if (!std::isfinite(v) || std::fabs(v) > 9e15)
        return std::nullopt;
    return qint64(std::llround(v));
}

namespace {

// A money member of the wire (minor units) in major units; absent or null
// stays as it is; anything else is refused.
void convertMoney(Json& object, const char* key)
{
    // An absent or null member is left untouched rather than set to 0.
    if (!object.contains(key) || object[key].is_null())
        return;
    const std::optional<qint64> minor = wireMinor(object[key]);
    if (!minor)
        throw std::runtime_error(std::string("sales answer: \"") + key + "\" is not a number");
    // The member is replaced in place with its major-unit value; for example, 1250 becomes 12.5.
    object[key] = Money::toMajor(*minor);
}

} // namespace

QVariantList recordsOfPage(const Json& data)
{
    if (!data.is_object() || !data.contains("items") || !data["items"].is_array())
        throw std::runtime_error("sales answer without an \"items\" list");
    QVariantList records;
    for (const Json& entry : data["items"]) {
        if (!entry.is_object())
            throw std::runtime_error("sales answer: an entry is not an object");
        // Each entry is converted on a copy, which keeps the input const.
        Json copy = entry;
        convertMoney(copy, "subtotal");
        convertMoney(copy, "total_amount");
        convertMoney(copy, "affiliate_commission");
        // The items' prices travel in minor units like every amount of the
        // wire; the screen shows major units.
        if (copy.contains("items") && copy["items"].is_array())
            for (Json& item : copy["items"])
                if (item.is_object()) {
                    // Only nested items that are objects are converted; any other item passes
                    // through as it is.
                    convertMoney(item, "unit_price");
                    convertMoney(item, "total_price");
                }
        records.append(::toVariant(copy));
    }
    return records;
}

Result metricsOf(const Json& data)
{
    if (!data.is_object() || !data.contains("metrics") || !data["metrics"].is_object())
        throw std::runtime_error("sales answer without \"metrics\"");
    const Json& m = data["metrics"];
    // A missing or null metric counts as 0, while a present metric that is not a number aborts the
    // whole answer.
    const auto figure = [&](const char* key) -> qint64 {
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
    // order_count also goes through wireMinor, so a fractional count is rounded before it is
    // narrowed to int.
    r.orderCount = int(figure("order_count"));
    return r;
}

QVariantList revenueBuckets(const QVariantList& sales, const QDateTime& from, const QDateTime& to)
{
    if (!from.isValid() || !to.isValid() || to < from)
        return {};
    const QDate first = from.toLocalTime().date();
    const QDate last = to.toLocalTime().date();
    // Months are chosen when the local dates lie more than 62 days apart. A range from day 0 to
    // day 63 is split by month; a range from day 0 to day 62 is split by day.
    const bool byMonth = first.daysTo(last) > 62;
    const auto bucketOf = [&](const QDate& d) {
        // A monthly bucket counts the months since first's month: a date in month 1 of the year
        // after a first in month 11 gives 12 + 1 − 11 = 2.
        return byMonth ? (d.year() - first.year()) * 12 + d.month() - first.month() : int(first.daysTo(d));
    };
    const int count = bucketOf(last) + 1;
    QList<qint64> totals(count, 0);
    for (const QVariant& v : sales) {
        const QVariantMap sale = v.toMap();
        const std::optional<QDateTime> when = parseIsoTime(sale.value(u"created_at"_s).toString());
        // A sale whose time does not parse is skipped, as is any sale that falls outside the
        // range.
        if (!when)
            continue;
        const int b = bucketOf(when->toLocalTime().date());
        if (b < 0 || b >= count)
            continue;
        // total_amount is used unless it is absent or null, in which case subtotal is used
        // instead.
        const QVariant amount = sale.contains(u"total_amount"_s) && !sale.value(u"total_amount"_s).isNull()
                                    ? sale.value(u"total_amount"_s)
                                    : sale.value(u"subtotal"_s);
        // Major amounts are summed back as rounded minor units (12.5 becomes 1250), which keeps
        // the bucket totals exact.
        totals[b] += std::llround(amount.toDouble() * 100.0);
    }
    // A fixed English locale keeps the month names the same whatever the system locale is.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    QVariantList out;
    for (int i = 0; i < count; ++i) {
        // Monthly buckets start on the first of first's month; daily buckets start on first
        // itself.
        const QDate d = byMonth ? QDate(first.year(), first.month(), 1).addMonths(i) : first.addDays(i);
        out.append(QVariantMap{{u"label"_s, english.toString(d, byMonth ? u"MMM yyyy"_s : u"MMM dd"_s)},
                               {u"total"_s, Money::toMajor(totals[i])}});
    }
    return out;
}

QString displayTime(const QVariant& createdAt)
{
    const std::optional<QDateTime> t = parseIsoTime(createdAt.toString());
    if (!t)
        return {};
    return QLocale(QLocale::English, QLocale::UnitedStates)
        .toString(t->toLocalTime(), u"MMM dd, yyyy • hh:mm AP"_s);
}

} // namespace SalesHistory
