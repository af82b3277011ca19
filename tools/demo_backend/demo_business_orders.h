#pragma once
// The business side of the demo orders: each demo business starts with
// sample sub-orders of its own listings in every status (more paid ones than
// one page holds, one in transit with an extension request, two disputes,
// delivered ones counting down to the payout), bought by made-up customers
// whose delivery PIN is "2468", each with its detail and timeline, and the
// business's actions on them: marking a paid sub-order as shipped,
// confirming the delivery with the buyer's PIN, the answer to an extension
// request. The sub-orders are those of the order book, which the shopper's
// side reads too: a shopper's sub-order of a demo business is listed here
// beside the samples (the dispute routes of both sides are the shopper
// side's, demo_orders).

#include <QList>
#include <QString>

struct DemoOrderBook;
#include <functional>
#include <memory>

class FakeBackend;

class DemoBusinessOrders {
public:
    // A listing a sample sub-order sells: its name, price (minor units)
    // and picture.
    struct Item {
        QString name;
        qint64 price = 0;
        QString picture;
    };
    // The business's own listings, which its sample sub-orders sell.
    using Catalogue = std::function<QList<Item>(const QString& businessId)>;
    DemoBusinessOrders(std::shared_ptr<DemoOrderBook> book, Catalogue catalogue);
    ~DemoBusinessOrders();

    // How many of the business's sub-orders are active (DemoOrderBook::
    // isActive): what the dashboard's "Active Orders" shows. Takes the
    // book's lock: not to be called while holding the workspace's.
    int activeOrders(const QString& businessId);

    void install(FakeBackend& backend);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
