#pragma once
// The state of one open listing page ("/marketplace-listing-detail"),
// registered under the listing's id as tag so that the favourite sync finds
// it: the load of the listing, the referral code of the route, the chosen
// package and price, the cart line, the favourite, the quote request and
// the start of a chat with the seller.
//
// The page reads "listing_id" and "ref" from its route; QML registers the
// controller with Services.put("MarketplaceListingDetailController", id),
// whose onInit reads the route's arguments. Tests construct it with both.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

class MarketplaceListingDetailController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString listingId READ listingId CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(QVariantMap listing READ listing NOTIFY listingChanged)
    Q_PROPERTY(bool hasListing READ hasListing NOTIFY listingChanged)
    Q_PROPERTY(int quantity READ quantity NOTIFY stateChanged)
    Q_PROPERTY(QString selectedPackageName READ selectedPackageName NOTIFY selectionChanged)
    Q_PROPERTY(double currentPrice READ currentPrice NOTIFY selectionChanged)
    Q_PROPERTY(QString priceText READ priceText NOTIFY selectionChanged)
    Q_PROPERTY(bool isSubmittingQuote READ isSubmittingQuote NOTIFY stateChanged)
    Q_PROPERTY(bool isStartingChat READ isStartingChat NOTIFY stateChanged)
public:
    explicit MarketplaceListingDetailController(QObject* parent = nullptr);
    MarketplaceListingDetailController(QString listingId, std::optional<QString> ref, QObject* parent = nullptr);

    // Reads the route's "listing_id" and "ref" when not constructed with
    // them, then starts the load without waiting.
    void onInit() override;
    void onClose() override;

    QString listingId() const { return m_listingId; }
    bool isLoading() const { return m_isLoading; }
    QVariantMap listing() const { return m_listing.value_or(QVariantMap()); }
    bool hasListing() const { return m_listing.has_value(); }
    int quantity() const { return m_quantity; }
    QString selectedPackageName() const { return m_selectedPackageName; }
    double currentPrice() const { return m_currentPrice; }
    QString priceText() const;
    bool isSubmittingQuote() const { return m_isSubmittingQuote; }
    bool isStartingChat() const { return m_isStartingChat; }

    // A referral code that may be stored: 1 to 32 of A-Z, a-z, 0-9, "_", "-"
    // once the blanks around it are gone.
    static bool isValidReferralCode(const QString& code);
    // The cart line of the listing as chosen now (a copy of the record with
    // "selling_price", "quantity" and "selected_package_name").
    QVariantMap cartLine() const;

    QCoro::Task<void> fetchListingDetails();
    Q_INVOKABLE void selectPackage(const QVariantMap& package);
    Q_INVOKABLE void addToCart();
    QCoro::Task<void> toggleFavorite();
    QCoro::Task<bool> submitQuoteRequest(QString text);

    // For QML: the same, started without waiting.
    Q_INVOKABLE void startToggleFavorite();
    // Emits quoteRequestFinished(accepted) when the request is over (not
    // when the page closed or the session changed meanwhile).
    Q_INVOKABLE void startQuoteRequest(const QString& text);
    // "Message": a visitor is asked to sign in first (and comes back to this
    // page); a signed-in user starts the chat and opens it when the chat
    // page exists, unless the page closed or the session changed meanwhile.
    Q_INVOKABLE void startMessage();
    // "Visit Store": the storefront of the business's subdomain, or the
    // error message when it has none.
    Q_INVOKABLE void visitStore();
    // Share: the listing's public address on the clipboard.
    Q_INVOKABLE void copyShareLink();
    QString shareLink() const;
    // The seller's address line: "<subdomain>.<site host>", else
    // "Verified Merchant".
    Q_INVOKABLE QString sellerAddress() const;
    Q_INVOKABLE QString formatMinor(const QVariant& amount) const;
    // The listing's pictures: "media_urls" as a list (or one text), else
    // "image_url"; http(s) addresses only.
    Q_INVOKABLE QStringList mediaUrls() const;
    // "Listed on <date>" of "created_at", empty when absent or unreadable.
    Q_INVOKABLE QString listedOn() const;
    Q_INVOKABLE QString reviewDate(const QVariant& createdAt) const;

    // Writes the favourite flag into the listing (the favourite sync).
    void applyFavorite(bool isFavorite);

signals:
    void stateChanged();
    void listingChanged();
    void selectionChanged();
    void quoteRequestFinished(bool accepted);
    // The quote request's answer was lost or unreadable: the merchant may
    // have it. The sheet closes; the same text is not sent again from this
    // page.
    void quoteRequestUnconfirmed();
    // A line the cart took.
    void addedToCart(const QVariantMap& line);

private:
    // The cart (registered now when there is none); false when it refused.
    bool handToCart(const QVariantMap& line);
    void storeReferral();
    QCoro::Task<void> runQuoteRequest(QString text);
    QCoro::Task<void> runMessage(QString businessId);

    QString m_listingId;
    std::optional<QString> m_ref;
    bool m_argumentsGiven = false;
    bool m_loadStarted = false;
    bool m_isLoading = true;
    std::optional<QVariantMap> m_listing;
    int m_quantity = 1;
    QString m_selectedPackageName;
    double m_currentPrice = 0;
    // The notes of a quote request whose answer was lost.
    QString m_unconfirmedQuote;
    TaskScope m_tasks;
    BusyFlag m_isSubmittingQuote{this, &MarketplaceListingDetailController::stateChanged};
    BusyFlag m_isStartingChat{this, &MarketplaceListingDetailController::stateChanged};
};
