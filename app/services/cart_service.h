#pragma once
// The marketplace cart: what a visitor or customer means to buy, as copies
// of listing records with a quantity each, grouped by the business that
// sells them. One permanent instance for the life of the program
// (`CartService::instance()`, or `Services.put("CartService")` from QML);
// its lines are kept in a file and come back at the next start.
//
// The cart follows the session: the lines a visitor added stay when that
// visitor signs in (they become that user's), a sign-out empties the cart,
// and another user's sign-in finds neither the lines nor the unpaid order
// of the user before. The owner is kept in the file with the lines.
//
// A line is keyed by listing id, quote id and chosen package: the same
// listing with another package or quote is another line; adding the same
// key again adds one to that line's quantity. A record without a listing id
// or a business id is refused (it could never be ordered), and so is one
// whose price is no amount. A line of the cart file whose price or quantity
// the reader of numbers from outside refuses is dropped and logged.

#include <QtQml/qqmlregistration.h>
#include "api/api_types.h"
#include "core/lifecycle.h"
#include "models/entry_list_model.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>

// One cart line.
struct MarketplaceCartItem {
    QString key;            // listing id, quote id and package, joined
    QVariantMap listing;    // the copy given to addToCart, never changed
    QString businessId;
    QString businessName;
    int quantity = 1;

    // The first present of "quoted_price", "selling_price", "base_price" and
    // "price" (minor units; a number, or a text of one) when it is an amount
    // (Outside::amount); nothing when none is present or the first present
    // one is no amount (NaN, negative, beyond the money limit, a text of no
    // number): such a record is not added, and such a line of the file is
    // dropped.
    std::optional<double> priceCents() const;
    // priceCents, 0 when it is no amount (lines never hold one).
    double rawPriceCents() const;
    double unitPrice() const { return rawPriceCents() / 100.0; }
    QString listingId() const;
    QString quoteId() const;
    QString packageName() const;
    // "business_currency", else "currency", else "currency_code"; empty
    // when none is given.
    QString currency() const;
    // "image_url", else the first of "media_urls" (a list or a JSON text of
    // a list); empty when none.
    QString pictureUrl() const;
    QString itemType() const;   // "item_type", "PRODUCT" when absent
    QString name() const;

    // The map a page shows: key, listing, businessId, businessName,
    // quantity, name, itemType, pictureUrl, packageName, unitPrice,
    // priceText (formatted with `fallbackCurrency` when the line has none).
    QVariantMap toVariant(const QString& fallbackCurrency) const;

    // The line key of a record: listing id, quote id and package.
    static QString keyOf(const QVariantMap& listing);
};

class CartService : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    // Lines as maps (MarketplaceCartItem::toVariant with "USD").
    Q_PROPERTY(QVariantList items READ itemsVariant NOTIFY changed)
    // {id (the business id), businessId, businessName, items: [line
    // maps]}, in the order each business first occurs.
    Q_PROPERTY(EntryListModel* groups READ groupEntries CONSTANT)
    // Units over all lines.
    Q_PROPERTY(int count READ count NOTIFY changed)
    // Lines (the badge's number).
    Q_PROPERTY(int lineCount READ lineCount NOTIFY changed)
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
public:
    // `filePath`: where the lines are kept; empty keeps them in memory only.
    explicit CartService(const QString& filePath, QObject* parent = nullptr);

    // The registered cart, registered now (permanently) when there is none.
    static CartService* instance();
    // "<app data>/cart.json".
    static QString defaultFilePath();

    // Adds one of `listing` (a listing record, or a quote map with
    // "quote_id"). Shows "Added to Cart" with "<name> added to cart.", or
    // refuses a record without an id or a business id with an error
    // message. True when added.
    Q_INVOKABLE bool addToCart(const QVariantMap& listing);
    // The line with `key`: one more; one fewer (at 1 the line goes); gone.
    Q_INVOKABLE void incrementQuantity(const QString& key);
    Q_INVOKABLE void decrementQuantity(const QString& key);
    Q_INVOKABLE void removeFromCart(const QString& key);
    Q_INVOKABLE void clearCart();

    const QList<MarketplaceCartItem>& items() const { return m_items; }
    // Business id -> its lines, in the order each business first occurs.
    QList<QPair<QString, QList<MarketplaceCartItem>>> itemsByBusiness() const;
    int count() const;
    int lineCount() const { return int(m_items.size()); }
    bool isEmpty() const { return m_items.isEmpty(); }
    QString filePath() const { return m_filePath; }

    QVariantList itemsVariant() const;
    EntryListModel* groupEntries() const { return m_groupEntries; }
    // The groups with prices formatted in `fallbackCurrency` where a line
    // names none (checkout's rule).
    Q_INVOKABLE QVariantList groupsWithCurrency(const QString& fallbackCurrency) const;

    // An order placed from this cart whose payment was not completed: the
    // checkout body it was placed with and the backend's placement answer.
    // Checkout opens its payment link again rather than placing the same
    // order twice. Kept with the lines; emptying the cart drops it.
    // It belongs to the user who placed it (`owner`, the user id): only
    // that user may resume it, and it goes at sign-out and when another
    // user signs in.
    //
    // An order whose placement, or whose payment's verification, had its
    // answer lost is kept as `unconfirmed` (the order may exist, or be
    // paid): checkout neither places it again nor opens its payment page
    // again for the same body; the shopper checks the orders first.
    struct PendingOrder {
        Json body;
        Json answer;
        QString owner;
        bool unconfirmed = false;
    };
    // Records the order for the signed-in user.
    void setPendingOrder(const Json& body, const Json& answer, bool unconfirmed = false);
    void clearPendingOrder();
    std::optional<PendingOrder> pendingOrder() const { return m_pending; }
    // The stored order when the signed-in user placed it, else nothing.
    std::optional<PendingOrder> pendingOrderOfCurrentUser() const;

    // The user id whose cart this is; empty for a visitor's cart.
    QString owner() const { return m_owner; }

    // The message shown for a refused record.
    static QString refusedText();

signals:
    void changed();

private:
    void load();
    void save() const;
    // Applies the session's current state (see the class comment).
    void followSession();
    // Empties the cart and forgets its owner and unpaid order.
    void dropAll();
    void commit();
    // Drops `items` and `groups` as built before the lines changed.
    void linesChanged();
    int indexOf(const QString& key) const;

    QString m_filePath;
    QList<MarketplaceCartItem> m_items;
    // `groups` as the cart page shows them, filled on every change of the
    // lines.
    EntryListModel* m_groupEntries = new EntryListModel(this);
    std::optional<PendingOrder> m_pending;
    QString m_owner;
    bool m_wasSignedIn = false;
};
