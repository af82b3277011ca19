#pragma once
// The business side of the demo orders: each demo business starts with
// sample sub-orders of its own listings in every status (more paid ones than one page holds,
// one in transit with an extension request, two disputes, delivered ones
// counting down to the payout), each with its detail and timeline, and the
// business's actions on them: marking a paid sub-order as shipped, the
// delivery PIN (every demo PIN is "2468"), the answer to an extension
// request, escalating a lost dispute and adding evidence.
//
// Installed after the customer's demo orders: the dispute routes of these
// sub-orders sit under their own id prefix ("bdsp-").

#include <QList>
#include <QString>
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
    explicit DemoBusinessOrders(Catalogue catalogue);
    ~DemoBusinessOrders();

    // The demo PIN of every sample sub-order.
    static constexpr const char* kDeliveryPin = "2468";

    void install(FakeBackend& backend);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
