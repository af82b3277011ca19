#pragma once
// The demo shopper's orders: every shopper starts with a few sample
// sub-orders in each state (pending, paid, shipped, an extension asked for,
// delivered, completed, two disputes, cancelled), and the orders placed
// through the purchase road are kept beside them, paid when the payment is
// verified. Opening an order moves each of its sub-orders one step on
// (paid -> shipped -> delivered), so every page can be seen by hand. Also
// the sub-order actions: the timeline, confirming receipt, an extension,
// a review, paying a pending order (at once, as from a wallet) and
// escalating a dispute.
//
// The sub-orders are those of the order book, which the businesses' side
// reads too: a paid and a delivered sample are from Ada's Corner Store, whose
// administrator sees them (with the shopper's name) among its orders, moves
// them on (opening the order does not) and sees a dispute the shopper opens.
// Opening a dispute makes the sub-order DISPUTED. The dispute routes serve
// both sides.
//
// Installed after the purchase road: the checkout and the verification found
// on the backend are wrapped, so their answers stay as they were.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <functional>
#include <memory>

class FakeBackend;
struct DemoOrderBook;

class DemoOrders {
public:
    // A demo business's listings (its workspace records).
    using StoreListings = std::function<QList<QJsonObject>(const QString& businessId)>;
    // `listings`: the catalogue's listings (names, pictures, businesses).
    DemoOrders(const QJsonArray& listings, std::shared_ptr<DemoOrderBook> book, StoreListings storeListings);
    ~DemoOrders();

    void install(FakeBackend& backend);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
