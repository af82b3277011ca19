#pragma once
// The marketplace's sub-orders, one record each, read by both sides: the
// shopper who bought it ("user_id") on the shopper's order pages, and the
// business that sells it ("business_id") on the business's "Orders" and
// its dashboard. A dispute opened, a sub-order marked in transit or a
// delivery confirmed on one side is what the other side reads next. The
// shopper's samples (demo_orders) and the businesses' samples
// (demo_business_orders) are made in it, each by its own module.
//
// Every sub-order has its own delivery PIN ("delivery_pin"), shown to its
// buyer only: the seller's answers leave it out, and the seller confirms a
// delivery with the PIN the buyer gives. The demo businesses' made-up
// customers all have the PIN "2468".

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <mutex>

struct DemoOrderBook {
    // Guards everything below. Taken before the workspace's lock (the
    // samples read the businesses' listings), never while holding it; the
    // chat takes it inside its own.
    std::mutex mutex;
    // Every sub-order; a shopper's newest first (a new order goes in front).
    QList<QJsonObject> subOrders;
    QHash<QString, QJsonArray> timelines;   // sub-order id -> events, oldest first

    // The PIN of the demo businesses' made-up customers.
    static constexpr const char* kSampleCustomerPin = "2468";

    void event(const QString& subOrderId, const QString& type, const QString& actor, const QString& description,
               qint64 at);
    QJsonObject* find(const QString& subOrderId);
    // The sub-orders the user bought, in the book's order.
    QList<QJsonObject*> boughtBy(const QString& userId);
    // The sub-orders the business sells, newest first.
    QList<QJsonObject*> soldBy(const QString& businessId);
    // The name a buyer's sub-orders give ("" when none). Takes the lock.
    QString buyerName(const QString& userId);

    // Whether a sub-order of this status still needs its business: paid
    // (packaging), in transit, delivered with the funds not yet released,
    // or disputed. The business's "Orders" lists these under the tabs
    // "Packaging", "In-Transit", "Delivered" and "Disputed"; "Completed" and
    // "Cancelled" are done, and an unpaid order is not listed at all. The
    // dashboard's "Active Orders" counts by this rule.
    static bool isActive(const QString& status);

    // The record as its seller reads it: without the buyer's delivery PIN,
    // and with the item keys of the business's order pages.
    static QJsonObject forSeller(QJsonObject subOrder);
};
