#pragma once
// The purchase road of the fake backend: the currency list, the fee
// calculation, order placement, the payment gateway's page and the payment
// verification, over a catalogue of its own. Prices always come from that
// catalogue (a listing's price, or its package's): what the client sends
// as "price" is never trusted. Orders are kept for assertions.
//
// Install on a FakeBackend with install(); handlers run on the server's
// thread, so the state is guarded and read through copies.
//
// The gateway: "payment_link" is "<origin>/gateway/pay?order=<id>", a page
// with a "Pay now" link (id "pay") and a "Cancel" link (id "cancel"); with
// autoPay the page goes on by itself after a moment. Paying redirects to
// the callback "https://<siteHost>/checkout/verify?status=successful&
// transaction_id=<tx>"; cancelling to the same path with status=cancelled
// and no id.
//
// After the placement the orders are the shopper's: one sub-order per
// business (PENDING until the payment is verified, then PAID), answered by
// the order detail, the sub-order list with its status counts, the
// timeline, the receipt confirmation (to DELIVERED), the extension
// request, the review, and the disputes (opening with evidence, more
// evidence, escalation). Evidence files must be uploaded addresses
// (http(s)); the media upload answers one for any signed-in user unless
// another handler owns it.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

class FakeBackend;

class ShopBackend {
public:
    struct Listing {
        QString id;
        QString name;
        QString businessId;
        QString businessName;
        qint64 price = 0;                 // minor units
        QMap<QString, qint64> packages;   // package name -> price
        QString currency = QStringLiteral("NGN");
    };
    struct OrderLine {
        QString listingId;
        QString businessId;
        QString packageName;
        int quantity = 0;
        qint64 unitPrice = 0;   // from the catalogue
        qint64 clientPrice = 0; // what the client sent
        QString affiliateCode;
    };
    struct Order {
        QString id;
        QString currency;
        QString gateway;
        QList<OrderLine> lines;
        qint64 total = 0;
        QString transactionId;
        bool paid = false;
        QString authorization;   // the header the placement carried
    };

    ShopBackend();
    ~ShopBackend();

    void addListing(const Listing& listing);
    // The record the marketplace pages get for a listing.
    QJsonObject listingRecord(const QString& id) const;

    // Texts of GET business/currencies, in order (default NGN, USD, EUR).
    void setCurrencies(const QStringList& codes);
    // Delays of the next fee answers, one per answer, in milliseconds.
    void delayNextCalculations(const QList<int>& delaysMs);
    // The gateway page goes on by itself ("pay" or "cancel"), or waits
    // for a press when empty.
    void setGatewayAction(const QString& action);
    // Where the gateway sends the browser back: https://<host>/checkout/verify.
    void setSiteHost(const QString& host);
    // The next placement waits, once it has arrived, until released (a
    // test changes the session meanwhile); waitingPlacements() counts the
    // placements held now.
    void holdNextPlacement();
    void releasePlacements();
    int waitingPlacements() const;
    // Placements answer "code" "EMAIL_NOT_VERIFIED".
    void setEmailUnverified(bool unverified);

    // Answers every purchase route on `backend` (which must outlive this).
    void install(FakeBackend& backend);

    QList<Order> orders() const;
    int verifications() const;

    // A dispute as the backend received it.
    struct Dispute {
        QString id;
        QString subOrderId;
        QJsonArray evidence;          // every item sent, in order
        bool escalated = false;
    };
    QList<Dispute> disputes() const;
    // A sub-order's state by its id ("" when unknown).
    QString subOrderStatus(const QString& subOrderId) const;
    // The sub-order ids of an order, in business order.
    QStringList subOrderIds(const QString& orderId) const;

    // The fees of a cart, as the calculation answers them ("data").
    static QJsonObject fees(const QList<OrderLine>& lines, const QString& gateway);

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};
