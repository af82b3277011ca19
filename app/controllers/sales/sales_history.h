#pragma once
// The sales history's reading and arithmetic, apart from any screen: the
// local read over the order tables (run on the database worker), the turning
// of a backend sales answer into the same sale records, and the figures of
// a list of records (totals and revenue by day). Money inside is integer
// minor units; the records and figures hold major units.

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <nlohmann/json.hpp>
#include <optional>

class DatabaseExecutor;

namespace SalesHistory {

// What one load delivers: the records (newest first) and the range's totals
// in minor units.
struct Result {
    QVariantList sales;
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

// The sub-orders of the scope with their items, customer names and the
// listings' current prices, in a fixed number of statements whatever the
// number of sales.
Result readLocal(DatabaseExecutor& ex, const LocalScope& scope);

// One page of the backend's answer ("data" of a success): its entries as
// sale records (money divided by 100, items' prices too). Throws
// std::runtime_error when "items" is not a list of objects.
QVariantList recordsOfPage(const nlohmann::ordered_json& data);
// The "metrics" of the answer in minor units; a missing figure counts 0.
// Throws std::runtime_error when "metrics" is missing or not an object.
Result metricsOf(const nlohmann::ordered_json& data);

// A money value of the wire (minor units, possibly with a fraction) in whole
// minor units; nothing when it is absent, null or not a number.
std::optional<qint64> wireMinor(const nlohmann::ordered_json& value);

// Revenue by local calendar day (by month when the range covers more than
// 62 days) over [from, to]: a list of {"label", "total"} in order, empty
// without both bounds.
QVariantList revenueBuckets(const QVariantList& sales, const QDateTime& from, const QDateTime& to);

// "MMM dd, yyyy • hh:mm a" in local time of a record's "created_at"; empty
// when it is not a time.
QString displayTime(const QVariant& createdAt);

} // namespace SalesHistory
