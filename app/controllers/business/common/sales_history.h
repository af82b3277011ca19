#pragma once
// The sales history's reading and arithmetic, apart from any screen: the
// local read over the order tables (run on the database worker), the turning
// of a backend sales answer into the same sales, and the figures of a list
// of sales (totals and revenue by day). Money inside is integer minor units;
// the sale records handed to the screen hold major units.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <optional>

class DatabaseExecutor;

namespace SalesHistory {

struct SaleItem {
    QString id;
    QString name;
    qint64 quantity = 0;
    qint64 unitPrice = 0;   // minor units
};

// One sale (one sub-order) as the list shows it. A sale of the backend
// keeps the backend's whole entry (money in major units) in `remote`.
struct Sale {
    QString id;
    QString orderNum;        // empty: absent
    QString status;          // empty: absent
    QString customerName;    // empty: absent
    std::optional<QString> voucher;
    std::optional<QString> affiliateCode;
    qint64 amount = 0;       // total, minor units
    qint64 commission = 0;   // minor units; 0 without an affiliate code
    qint64 createdMs = -1;   // the instant; -1 when unknown
    QList<SaleItem> items;   // local sales, once read (readItems)
    bool itemsLoaded = false;
    QVariantMap remote;      // backend sales
    bool isRemote = false;

    // The sale record: "id", "order_num", "status", "subtotal",
    // "total_amount", "created_at" (UTC, ISO-8601 with "Z"),
    // "customer_name", "applied_voucher", "affiliate_code",
    // "affiliate_commission" and "items", money in major units.
    QVariantMap record() const;
};

// What one load delivers: the sales (newest first) and the range's totals
// in minor units.
struct Result {
    QList<Sale> sales;
    qint64 revenue = 0;
    qint64 profit = 0;
    qint64 commission = 0;
    int orderCount = 0;
};

struct LocalScope {
    QString businessId;
    // A sales rep: only the sub-orders with this affiliate code (none when
    // the code is empty), and the rep's profit is the commission earned.
    bool isRep = false;
    QString affiliateCode;
    std::optional<QDateTime> from;   // both bounds included, whole seconds
    std::optional<QDateTime> to;
};

// The sub-orders of the scope with their customer names, each with its
// profit and commission from its items and the listings' current prices,
// in one statement whatever the number of sales. The items are not read.
Result readLocal(DatabaseExecutor& ex, const LocalScope& scope);
// The newest `count` sales of the scope, as readLocal gives them (the same
// rows, in the same order), in one short statement: the first screenful of
// a range, shown while the whole range is read. No totals: those need
// every sale.
QList<Sale> readNewest(DatabaseExecutor& ex, const LocalScope& scope, int count);
// The items of one local sale, in the order they were written.
QList<SaleItem> readItems(DatabaseExecutor& ex, const QString& subOrderId);

// One page of the backend's answer ("data" of a success): its entries as
// sales. Throws std::runtime_error when "items" is not a list of objects or
// a money value is not a number.
QList<Sale> salesOfPage(const Json& data);
// The "metrics" of the answer in minor units; a missing figure counts 0.
// Throws std::runtime_error when "metrics" is missing or not an object.
Result metricsOf(const Json& data);

// A money value of the wire (minor units, possibly with a fraction) in whole
// minor units; nothing when it is absent, null or not a number.
std::optional<qint64> wireMinor(const Json& value);

// Revenue by local calendar day (by month when the range covers more than
// 62 days) over [from, to]: a list of {"label", "total"} in order, empty
// without both bounds.
QVariantList revenueBuckets(const QList<Sale>& sales, const QDateTime& from, const QDateTime& to);

// "MMM dd, yyyy • hh:mm AM" in local time; empty for -1.
QString displayTime(qint64 createdMs);
// The same of a record's "created_at" text; empty when it is not a time.
QString displayTime(const QVariant& createdAt);

} // namespace SalesHistory
