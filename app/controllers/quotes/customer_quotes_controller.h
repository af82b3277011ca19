#pragma once
// The customer's quote requests ("My Service Quotes", pushed from the
// marketplace sidebar and drawer): the list as the backend gives it, the
// rejection of a priced quote, and its acceptance into the marketplace cart
// at the quoted price (nothing is sent to the backend on acceptance; the
// cart line carries the quote id, which checkout sends with the line).
//
// Every task belongs to the session (user and business) it started in and
// to this controller: an answer that arrives after a sign-out, another
// user's sign-in or the page's end is dropped without a word. Only the
// latest fetch's answer is applied; a failed fetch keeps the list and says
// why in `loadError`. One rejection at a time: while it runs every card's
// buttons are disabled and a second one is refused.
//
// A quote is priced in its own currency ("currency", else
// "business_currency"); one without a price cannot be accepted, and a quote
// already in the cart is not added a second time.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "controllers/common/quote_list_controller.h"

// The list, its loading flag and `loadError` come from QuoteListController.
class CustomerQuotesController : public QuoteListController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
public:
    explicit CustomerQuotesController(QObject* parent = nullptr);

    void onInit() override;

    bool isProcessing() const { return m_processing; }

    QCoro::Task<void> fetchMyQuotes();
    // True when the backend took the rejection (the list is then fetched
    // again before it returns).
    QCoro::Task<bool> rejectQuote(QString quoteId);
    // Puts the quoted service into the cart and opens the cart. False when
    // the quote has no id or no price, or the cart refused it; true when
    // the quote is in the cart (also when it was already).
    Q_INVOKABLE bool acceptQuote(const QVariantMap& quote);

    // QML: the refresh action, the pull-to-refresh and a card's "Reject".
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void startReject(const QString& quoteId);

    // What a card shows of one quote: id, status (upper case, "PENDING"
    // when absent), badgeText, badgeKind ("quoted", "accepted", "rejected",
    // "pending"), title, provider, notes, hasPrice, priceText, reply,
    // answerable (the buttons are shown) and acceptable (priced as well).
    Q_INVOKABLE static QVariantMap card(const QVariantMap& quote);
    // The cart line of a quote (empty without an id or a price).
    static QVariantMap cartLine(const QVariantMap& quote);
    // The quote's price in minor units: nothing when it is absent, not a
    // number, or not above 0.
    static std::optional<qint64> priceOf(const QVariantMap& quote);

signals:
    void isProcessingChanged();

protected:
    void listFailed(const std::optional<QuotesApi::Answer>& answer) override;

private:
    BusyFlag m_processing{this, &CustomerQuotesController::isProcessingChanged};
};
