/*
 * Keeps the shared sub-order book: timeline events, lookups by id, buyer and seller, and the
 * seller's view of a record. Only buyerName takes the mutex itself; the other lookups return
 * pointers into subOrders, so the caller holds the lock while using them.
 */
#include "demo_order_book.h"

#include <QDateTime>
#include <algorithm>

// Appends in call order and creates the timeline on first use, so callers add a sub-order's events
// oldest first.
void DemoOrderBook::event(const QString& subOrderId, const QString& type, const QString& actor,
                          const QString& description, qint64 at)
{
    timelines[subOrderId].append(QJsonObject{
        {"event_type", type},
        {"actor_type", actor},
        {"description", description},
        {"created_at", QDateTime::fromMSecsSinceEpoch(at, Qt::UTC).toString(Qt::ISODate)}});
}

// The pointer is good only while subOrders is unchanged, since an insertion may move the records.
QJsonObject* DemoOrderBook::find(const QString& subOrderId)
{
    for (QJsonObject& s : subOrders)
        if (s.value("id").toString() == subOrderId)
            return &s;
    return nullptr;
}

QList<QJsonObject*> DemoOrderBook::boughtBy(const QString& userId)
{
    QList<QJsonObject*> out;
    // An empty user id matches nothing, so a request without a shopper sees no sub-orders.
    for (QJsonObject& s : subOrders)
        if (!userId.isEmpty() && s.value("user_id").toString() == userId)
            out.append(&s);
    return out;
}

QList<QJsonObject*> DemoOrderBook::soldBy(const QString& businessId)
{
    QList<QJsonObject*> out;
    for (QJsonObject& s : subOrders)
        if (s.value("business_id").toString() == businessId)
            out.append(&s);
    // The times are all written alike (UTC, ISO), so their texts sort as
    // the times do.
    std::stable_sort(out.begin(), out.end(), [](const QJsonObject* a, const QJsonObject* b) {
        return a->value("created_at").toString() > b->value("created_at").toString();
    });
    return out;
}

QString DemoOrderBook::buyerName(const QString& userId)
{
    // The lock covers boughtBy and the reads through its pointers; the first non-empty name wins.
    std::lock_guard lock(mutex);
    for (const QJsonObject* s : boughtBy(userId))
        if (!s->value("customer_name").toString().isEmpty())
            return s->value("customer_name").toString();
    return {};
}

bool DemoOrderBook::isActive(const QString& status)
{
    return status == QLatin1String("PAID") || status == QLatin1String("SHIPPED") || status == QLatin1String("DELIVERED")
           || status == QLatin1String("DISPUTED");
}

QJsonObject DemoOrderBook::forSeller(QJsonObject subOrder)
{
    // Works on its own copy (taken by value), so the book's record keeps its PIN.
    subOrder.remove("delivery_pin");
    QJsonArray items = subOrder.value("items").toArray();
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        // Each seller key is added only when missing, copied from its buyer-side key: a line with
        // listing_name "Soap" also gets package_name "Soap".
        if (!item.contains("package_name"))
            item["package_name"] = item.value("listing_name");
        if (!item.contains("unit_price"))
            item["unit_price"] = item.value("unit_price_at_sale");
        if (!item.contains("total_price"))
            item["total_price"] = item.value("line_total");
        items[i] = item;
    }
    subOrder["items"] = items;
    return subOrder;
}
