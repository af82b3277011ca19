#pragma once
// Checkout: turns the cart into a marketplace order. It chooses the checkout
// currency, keeps voucher and affiliate codes per business, asks the backend
// for the fees (without credentials: a visitor sees fees and totals), places
// the order (a visitor is asked to sign in first and comes back here), sends
// the shopper through the payment page with the returned link, verifies the
// transaction id the page hands back and then empties the cart.
//
// Fee calculations may overlap: only the latest one's answer is applied and
// `isCalculating` stays set until that one ends. An order whose payment page
// was left without paying is kept with the cart: the next "Place Order" with
// the same cart and choices opens the same payment link again instead of
// placing a second order. A placement whose answer was lost or could not be
// read may have been carried out: the shopper is told to check the orders,
// and the same cart with the same choices is not placed again
// (`orderUnconfirmed`). A verification in that state reads the order
// again: paid, it is the success; otherwise the payment page is not offered
// again for that order.

#include <QtQml/qqmlregistration.h>
#include "api/api_types.h"
#include "core/lifecycle.h"
#include "core/list_cache.h"
#include "models/entry_list_model.h"
#include "storage/task_guard.h"

#include <QHash>
#include <optional>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class CartService;
class TextFieldController;

class MarketplaceCheckoutController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString checkoutCurrency READ checkoutCurrency NOTIFY changed)
    Q_PROPERTY(QStringList supportedCurrencies READ supportedCurrencies NOTIFY changed)
    Q_PROPERTY(QString paymentGateway READ paymentGateway NOTIFY changed)
    Q_PROPERTY(QVariantMap voucherCodes READ voucherCodesVariant NOTIFY changed)
    Q_PROPERTY(QVariantMap affiliateCodes READ affiliateCodesVariant NOTIFY changed)
    Q_PROPERTY(QVariantMap lockedAffiliates READ lockedAffiliatesVariant NOTIFY changed)
    Q_PROPERTY(bool isCalculating READ isCalculating NOTIFY changed)
    Q_PROPERTY(bool isPlacingOrder READ isPlacingOrder NOTIFY changed)
    // Neither a calculation nor an order is running, the totals could be
    // read, and the cart is not one whose order may exist already: the
    // button is enabled.
    Q_PROPERTY(bool canPlaceOrder READ canPlaceOrder NOTIFY changed)
    // The last fee calculation held an amount the program does not take
    // (not a number, negative, beyond the money limit): its totals are
    // unavailable and no order is placed on them.
    Q_PROPERTY(bool totalsUnavailable READ totalsUnavailable NOTIFY changed)
    // The placement (or the payment's verification) of this cart with these
    // choices had its answer lost: the order may exist, or be paid. It is
    // not placed or paid again until the cart or a choice changes.
    Q_PROPERTY(bool orderUnconfirmed READ orderUnconfirmed NOTIFY changed)
    // The placement of this cart is unconfirmed and the shopper's orders
    // have been read again since: placing it again is offered, with the
    // warning that it may make a second order (placeOrderAgain).
    Q_PROPERTY(bool canPlaceAgain READ canPlaceAgain NOTIFY changed)
    Q_PROPERTY(QVariantMap feeSummary READ feeSummaryVariant NOTIFY changed)
    Q_PROPERTY(double subtotal READ subtotal NOTIFY changed)
    Q_PROPERTY(double businessVat READ businessVat NOTIFY changed)
    Q_PROPERTY(double serviceFee READ serviceFee NOTIFY changed)
    Q_PROPERTY(double paymentGatewayFee READ paymentGatewayFee NOTIFY changed)
    Q_PROPERTY(double serviceVat READ serviceVat NOTIFY changed)
    Q_PROPERTY(double totalAmount READ totalAmount NOTIFY changed)
    Q_PROPERTY(QVariantList businessBreakdowns READ businessBreakdowns NOTIFY changed)
    // The cart's groups, prices in the checkout currency where a line names none.
    Q_PROPERTY(EntryListModel* groups READ groups CONSTANT)
public:
    explicit MarketplaceCheckoutController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    QString checkoutCurrency() const { return m_checkoutCurrency; }
    QStringList supportedCurrencies() const { return m_supportedCurrencies; }
    QString paymentGateway() const { return m_paymentGateway; }
    const QHash<QString, QString>& voucherCodes() const { return m_voucherCodes; }
    const QHash<QString, QString>& affiliateCodes() const { return m_affiliateCodes; }
    bool isCalculating() const { return m_isCalculating; }
    bool isPlacingOrder() const { return m_isPlacingOrder; }
    bool canPlaceOrder() const
    {
        return !m_isCalculating && !m_isPlacingOrder && !m_checkoutRunning && !m_totalsUnavailable
               && !orderUnconfirmed();
    }
    bool totalsUnavailable() const { return m_totalsUnavailable; }
    // Why Place Order is refused while the totals are unavailable.
    static QString totalsUnavailableText();
    bool orderUnconfirmed() const;
    bool canPlaceAgain() const;
    const Json& feeSummary() const { return m_feeSummary; }
    double subtotal() const { return amount("subtotal"); }
    double businessVat() const { return amount("business_vat"); }
    double serviceFee() const { return amount("service_fee"); }
    double paymentGatewayFee() const { return amount("payment_gateway_fee"); }
    double serviceVat() const { return amount("service_vat"); }
    double totalAmount() const { return amount("total_amount"); }
    QVariantList businessBreakdowns() const;
    EntryListModel* groups() const { return m_groups; }

    // The body of both the fee calculation and the placement, built from
    // the current state: "checkout_currency", "payment_gateway",
    // "cart_items", "applied_vouchers" (only with a voucher).
    Json checkoutBody() const;

    Q_INVOKABLE void setCheckoutCurrency(const QString& code);
    // "flutterwave" or "wallet"; starts a calculation, even for the same one.
    Q_INVOKABLE void setPaymentGateway(const QString& gateway);
    Q_INVOKABLE void applyVoucher(const QString& businessId, const QString& text);
    Q_INVOKABLE void removeVoucher(const QString& businessId);
    Q_INVOKABLE void applyAffiliate(const QString& businessId, const QString& text);
    Q_INVOKABLE void removeAffiliate(const QString& businessId);
    Q_INVOKABLE TextFieldController* getVoucherController(const QString& businessId);
    Q_INVOKABLE TextFieldController* getAffiliateController(const QString& businessId);
    // The store breakdown of a business in major units ("subtotal",
    // "business_vat", "service_fee", "payment_gateway_fee", "service_vat",
    // "total_amount"), or an empty map when the fees name none.
    Q_INVOKABLE QVariantMap breakdownFor(const QString& businessId) const;
    // An amount in major units in the checkout currency.
    Q_INVOKABLE QString formatMoney(double amount) const;

    QCoro::Task<void> fetchSupportedCurrencies();
    QCoro::Task<void> calculateCart();
    // Places and pays the order; the result map ("status", "message") or
    // the placement answer.
    QCoro::Task<ResultMap> processCheckout();
    // The screen's "Place Order": does nothing while an order or a
    // calculation runs. A visitor signs in first. Success emits
    // orderSucceeded with the answer's "data"; any other result shows
    // "Error" with its "message", or "Checkout failed".
    Q_INVOKABLE void placeOrder();
    // The shopper's choice to place an unconfirmed order again, once its
    // orders have been read: sent once, as a new placement.
    Q_INVOKABLE void placeOrderAgain();

    // Tests: the pages pushed for sign-in and payment are stand-ins.
    static QString paymentTitle() { return QStringLiteral("Checkout Payment"); }
    static QString paymentCallback() { return QStringLiteral("/checkout/verify"); }

signals:
    void changed();
    void orderSucceeded(const QVariantMap& data);
    // The controller is about to go (its page is closing).
    void closing();

private:
    // Reads the shopper's orders after an unconfirmed placement; once read,
    // placing the same cart again is offered.
    QCoro::Task<void> readOrdersAgain();
    // An unconfirmed placement of this cart and these choices.
    bool canPlaceAgainOnceRead() const;
    double amount(const char* key) const;
    // Takes a fee calculation's "data" (or none: empty), or marks the totals
    // unavailable when it holds an amount that is not one.
    void setFeeSummary(Json summary);
    QVariantMap voucherCodesVariant() const;
    QVariantMap affiliateCodesVariant() const;
    QVariantMap lockedAffiliatesVariant() const;
    QVariantMap feeSummaryVariant() const;
    void startCalculation();
    QCoro::Task<void> runPlaceOrder();
    QCoro::Task<ResultMap> payAndVerify(QString paymentLink, Json body, ResultMap placement, TaskGuard& guard);
    // Whether the order is paid as the backend holds it now; nothing when
    // it cannot be read.
    static QCoro::Task<std::optional<bool>> orderPaid(QString orderId);

    QPointer<CartService> m_cart;
    QString m_checkoutCurrency;
    QStringList m_supportedCurrencies;
    QString m_paymentGateway = QStringLiteral("flutterwave");
    QHash<QString, QString> m_voucherCodes;
    QHash<QString, QString> m_affiliateCodes;
    QHash<QString, bool> m_lockedAffiliates;
    QHash<QString, TextFieldController*> m_voucherInputs;
    QHash<QString, TextFieldController*> m_affiliateInputs;
    Json m_feeSummary = Json::object();
    bool m_totalsUnavailable = false;
    // The properties as QML reads them (each business's card looks its
    // entries up): built once per change; every change emits `changed`,
    // whose first receiver drops them.
    MapCache m_voucherCodesMap, m_affiliateCodesMap, m_lockedAffiliatesMap, m_feeSummaryMap;
    // The cart's groups in the checkout currency, filled by the same first
    // receiver of `changed`.
    EntryListModel* m_groups = new EntryListModel(this);
    TaskScope m_tasks;
    // Fee calculations: only the latest one's answer counts, and it holds
    // `m_isCalculating` until it ends.
    LatestOf m_calculations;
    BusyFlag m_isCalculating{this, &MarketplaceCheckoutController::changed};
    // From the sending of the order to the end of payment and verification.
    BusyFlag m_isPlacingOrder{this, &MarketplaceCheckoutController::changed};
    // The whole "Place Order" action (a sign-in and a calculation first).
    BusyFlag m_checkoutRunning{this, &MarketplaceCheckoutController::changed};
    // The body of the unconfirmed placement whose orders have been read
    // again since (placing it again is offered for it).
    std::optional<Json> m_ordersReadFor;
};
