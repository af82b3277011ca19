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
// Installed after the purchase road: the checkout and the verification found
// on the backend are wrapped, so their answers stay as they were.

#include <QJsonArray>
#include <memory>

class FakeBackend;

class DemoOrders {
public:
    // `listings`: the catalogue's listings (names, pictures, businesses).
    explicit DemoOrders(const QJsonArray& listings);
    ~DemoOrders();

    void install(FakeBackend& backend);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
