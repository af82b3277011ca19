#pragma once
// The counter sale of the POS tab: an in-memory cart of the business's local
// listings priced from the selling or the wholesale list, the customer of
// the sale with the voucher that may discount it, an affiliate code, the
// store branch and the business's VAT; the catalogue and customer searches,
// the barcode lookup (with the check-price card), and the checkout that
// records the sale locally with its queue row, prints the receipt and asks
// for a push. The cart is its PosCart and the checkout its PosCheckout; the
// page reads both through this controller.
//
// Money is held in whole minor units; the screen reads major units. Every
// local read is scoped to the current business and leaves deleted rows out.

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "controllers/business/pos/pos_cart.h"
#include "controllers/business/pos/pos_checkout.h"
#include "controllers/business/pos/pos_pricing.h"
#include "core/lifecycle.h"
#include "core/list_cache.h"
#include "models/entry_list_model.h"
#include "core/text_field_controller.h"
#include "core/toast_helper.h"
#include "storage/database/app_database.h"
#include "storage/task_guard.h"

class BusinessSettingsValues;

class PosScannerController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool checkPriceMode READ checkPriceMode WRITE setCheckPriceMode NOTIFY checkPriceModeChanged)
    Q_PROPERTY(QVariantMap lastCheckedListing READ lastCheckedListingMap NOTIFY lastCheckedListingChanged)
    Q_PROPERTY(QString pricingMode READ pricingModeText NOTIFY pricingModeChanged)
    Q_PROPERTY(QString affiliateCode READ affiliateCode NOTIFY affiliateCodeChanged)
    Q_PROPERTY(QVariantList cartItems READ cartItemsVariant NOTIFY cartChanged)
    // The same lines as a list model, for the page.
    Q_PROPERTY(QAbstractListModel* cartModel READ cartModel CONSTANT)
    Q_PROPERTY(int cartCount READ cartCount NOTIFY cartChanged)
    Q_PROPERTY(TextFieldController* searchController READ searchController CONSTANT)
    Q_PROPERTY(EntryListModel* searchResults READ searchResultEntries CONSTANT)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QVariantMap selectedCustomer READ selectedCustomerMap NOTIFY selectedCustomerChanged)
    Q_PROPERTY(bool hasCustomer READ hasCustomer NOTIFY selectedCustomerChanged)
    Q_PROPERTY(QString customerQuery READ customerQuery NOTIFY customerQueryChanged)
    Q_PROPERTY(EntryListModel* customerResults READ customerResultEntries CONSTANT)
    Q_PROPERTY(bool isSearchingCustomers READ isSearchingCustomers NOTIFY isSearchingCustomersChanged)
    Q_PROPERTY(QString appliedVoucherCode READ appliedVoucherCode NOTIFY voucherChanged)
    Q_PROPERTY(TextFieldController* voucherController READ voucherController CONSTANT)
    Q_PROPERTY(bool isApplyingVoucher READ isApplyingVoucher NOTIFY isApplyingVoucherChanged)
    Q_PROPERTY(double vatPercentage READ vatPercentage NOTIFY vatPercentageChanged)
    Q_PROPERTY(EntryListModel* locations READ locationEntries CONSTANT)
    Q_PROPERTY(QString selectedLocationId READ selectedLocationId NOTIFY selectedLocationChanged)
    Q_PROPERTY(bool isSearchingUsers READ isSearchingUsers NOTIFY isSearchingUsersChanged)
    Q_PROPERTY(QVariantList userResults READ userResults NOTIFY userResultsChanged)
    Q_PROPERTY(bool isLinkingUser READ isLinkingUser NOTIFY isLinkingUserChanged)
    Q_PROPERTY(bool isCheckingOut READ isCheckingOut NOTIFY isCheckingOutChanged)
    // Listings that share a scanned barcode, for the cashier to pick one;
    // empty when no pick is waiting.
    Q_PROPERTY(EntryListModel* scanChoices READ scanChoiceEntries CONSTANT)
    // Totals in major units, derived on each read.
    Q_PROPERTY(double cartSubtotal READ cartSubtotal NOTIFY totalsChanged)
    Q_PROPERTY(double vatAmount READ vatAmount NOTIFY totalsChanged)
    Q_PROPERTY(double discountAmount READ discountAmount NOTIFY totalsChanged)
    Q_PROPERTY(double cartTotal READ cartTotal NOTIFY totalsChanged)
    // The currency of the sale: the business currency.
    Q_PROPERTY(QString currency READ currency NOTIFY currencyChanged)
public:
    // The receipt step of a sale: the saved items, the branch's address and
    // name (absent without a branch) and the saved order.
    using ReceiptPrinter = PosCheckout::ReceiptPrinter;

    // The local database is the registered AppDatabase unless one is given.
    explicit PosScannerController(QObject* parent = nullptr, AppDatabase* database = nullptr);
    ~PosScannerController() override;

    void onInit() override;
    void onClose() override;

    // ---- state
    bool checkPriceMode() const { return m_checkPriceMode; }
    void setCheckPriceMode(bool on);
    const std::optional<LocalListing>& lastCheckedListing() const { return m_lastChecked; }
    QVariantMap lastCheckedListingMap() const;
    PricingMode pricingMode() const { return m_cart->pricingMode(); }
    QString pricingModeText() const { return pricingModeName(m_cart->pricingMode()); }
    QString affiliateCode() const { return m_cart->affiliateCode(); }
    const QList<PosCartItem>& cart() const { return m_cart->lines(); }
    QVariantList cartItemsVariant() const;
    QVariantMap cartLineMap(int row) const;
    QAbstractListModel* cartModel() const;
    int cartCount() const { return m_cart->count(); }
    TextFieldController* searchController() const { return m_searchController; }
    const QList<LocalListing>& searchResults() const { return m_searchResults; }
    EntryListModel* searchResultEntries() const { return m_searchResultEntries; }
    bool isSearching() const { return m_searching; }
    QString searchQuery() const { return m_searchQuery; }
    const std::optional<LocalBusinessCustomer>& selectedCustomer() const { return m_cart->customer(); }
    QVariantMap selectedCustomerMap() const;
    bool hasCustomer() const { return m_cart->customer().has_value(); }
    QString customerQuery() const { return m_customerQuery; }
    const QList<LocalBusinessCustomer>& customerResults() const { return m_customerResults; }
    EntryListModel* customerResultEntries() const { return m_customerResultEntries; }
    bool isSearchingCustomers() const { return m_searchingCustomers; }
    QString appliedVoucherCode() const { return m_cart->appliedVoucherCode(); }
    TextFieldController* voucherController() const { return m_cart->voucherController(); }
    bool isApplyingVoucher() const { return m_cart->isApplyingVoucher(); }
    double vatPercentage() const { return m_cart->vatPercentage(); }
    const QList<LocalLocation>& locations() const { return m_locations; }
    EntryListModel* locationEntries() const { return m_locationEntries; }
    const std::optional<LocalLocation>& selectedLocation() const { return m_selectedLocation; }
    QString selectedLocationId() const { return m_selectedLocation ? m_selectedLocation->id : QString(); }
    bool isSearchingUsers() const { return m_searchingUsers; }
    QVariantList userResults() const { return m_userResults; }
    bool isLinkingUser() const { return m_linkingUser; }
    bool isCheckingOut() const { return m_checkout->isRunning(); }
    EntryListModel* scanChoiceEntries() const { return m_scanChoiceEntries; }
    QString currency() const;

    // ---- totals (minor units)
    // All four at once (PosPricing::totals over the cart as it is now).
    PosPricing::Totals totals() const;
    qint64 subtotalMinor() const;
    qint64 vatMinor() const;
    // The applied voucher's discount: the smaller of the customer's balance
    // and the cap (max usage % of subtotal + VAT), recomputed from the cart
    // as it is now.
    qint64 discountMinor() const;
    qint64 totalMinor() const;
    double cartSubtotal() const;
    double vatAmount() const;
    double discountAmount() const;
    double cartTotal() const;

    // ---- catalogue and cart
    QCoro::Task<void> loadLocations();
    QCoro::Task<void> searchListings(QString query);
    // The unit price of the listing under the current price list (minor
    // units).
    qint64 getPriceForListing(const LocalListing& listing) const;
    void addToCart(const LocalListing& listing);
    Q_INVOKABLE void addSearchResult(const QString& listingId);
    Q_INVOKABLE void incrementQuantity(const QString& listingId);
    Q_INVOKABLE void decrementQuantity(const QString& listingId);
    Q_INVOKABLE void removeFromCart(const QString& listingId);
    // A price typed by the cashier (major units as typed). Refused with a
    // message when it is not a number of 0 or more; true when set.
    Q_INVOKABLE bool updateCustomPrice(const QString& listingId, const QString& priceText);
    void updateCustomPriceMinor(const QString& listingId, qint64 price);
    void setPricingMode(PricingMode mode);
    Q_INVOKABLE void setPricingModeByName(const QString& name);
    Q_INVOKABLE void setAffiliateCode(const QString& code);
    // Every line back to the list price of the current price list.
    void updateCartPrices();
    Q_INVOKABLE void clearCart();
    Q_INVOKABLE void selectLocation(const QString& locationId);

    // ---- customers and voucher
    QCoro::Task<void> searchCustomers(QString query);
    void selectCustomer(const LocalBusinessCustomer& customer);
    Q_INVOKABLE void selectCustomerById(const QString& customerId);
    Q_INVOKABLE void clearSelectedCustomer();
    QCoro::Task<void> validateVoucher(QString code);
    // The voucher field became blank: the voucher and its discount go.
    Q_INVOKABLE void voucherTextEdited(const QString& text);
    QCoro::Task<void> searchUsersForLinking(QString query);
    QCoro::Task<void> linkRegisteredUser(QString userId);

    // ---- barcodes
    QCoro::Task<void> addScanResult(QString code);
    // The cashier's pick among listings sharing a barcode; cancel drops it.
    Q_INVOKABLE void chooseScanResult(const QString& listingId);
    Q_INVOKABLE void cancelScanChoice();
    Q_INVOKABLE void clearLastCheckedListing();

    // ---- checkout
    // True when the sale was saved; false when it was blocked, failed, or a
    // checkout was already running.
    QCoro::Task<bool> validateCheckout();

    // QML: the same without waiting.
    Q_INVOKABLE void startSearchListings(const QString& query);
    Q_INVOKABLE void startSearchCustomers(const QString& query);
    Q_INVOKABLE void startValidateVoucher(const QString& code);
    Q_INVOKABLE void startSearchUsers(const QString& query);
    Q_INVOKABLE void startLinkUser(const QString& userId);
    Q_INVOKABLE void startScan(const QString& code);
    Q_INVOKABLE void submitCheckout();
    Q_INVOKABLE void clearUserResults();
    // Pushes the listing's detail page.
    Q_INVOKABLE void openListingDetail(const QString& listingId);

    // Major units as the screen shows them, in the sale's currency.
    Q_INVOKABLE QString formatMoney(double major) const;

    // Tests and benchmarks: the receipt step (nullptr restores the real one)
    // and the pause before a linked customer is searched again.
    static void setReceiptPrinter(ReceiptPrinter printer);
    void setRelinkPauseMs(int ms) { m_relinkPauseMs = ms; }

signals:
    void checkPriceModeChanged();
    void lastCheckedListingChanged();
    void pricingModeChanged();
    void affiliateCodeChanged();
    void cartChanged();
    void totalsChanged();
    void searchResultsChanged();
    void isSearchingChanged();
    void searchQueryChanged();
    void selectedCustomerChanged();
    void customerQueryChanged();
    void customerResultsChanged();
    void isSearchingCustomersChanged();
    void voucherChanged();
    void isApplyingVoucherChanged();
    void vatPercentageChanged();
    void locationsChanged();
    void selectedLocationChanged();
    void isSearchingUsersChanged();
    void userResultsChanged();
    void isLinkingUserChanged();
    void isCheckingOutChanged();
    void scanChoicesChanged();
    void currencyChanged();
    // Every message the controller shows (title, text), also when there is
    // no window to show it on.
    void messageShown(const QString& title, const QString& message);
    // A step of the checkout, in order: "saved", "receipt", "message",
    // "cleared", "push".
    void checkoutStep(const QString& step);

private:
    // The counter's messages: 2 seconds, the bar see-through (90 %) unless
    // `opacity` says otherwise.
    void _showSnackbar(const QString& title, const QString& message, MessageKind kind, int durationMs = 2000,
                       float opacity = 0.9f);
    AppDatabase* db() const;
    BusinessSettingsValues* settings() const;
    void setLastChecked(std::optional<LocalListing> listing);
    void acceptScanned(const LocalListing& listing);
    QString saleCurrency() const;
    // While a checkout runs the lines being sold stay as they are: an edit
    // is refused with a message (true).
    bool refuseWhileCheckingOut();
    // A checkout ended while the page is open: the listings held back while
    // it ran join the cart (in the same session) or are dropped.
    void checkoutEnded(bool sameSession);
    // The next waiting pick among listings sharing a barcode, once the
    // current one is done.
    void askNextScanChoice();

    AppDatabase* m_db = nullptr;
    bool m_checkPriceMode = false;
    std::optional<LocalListing> m_lastChecked;
    TextFieldController* m_searchController;
    PosCart* m_cart;
    PosCheckout* m_checkout;
    QList<LocalListing> m_searchResults;
    QString m_searchQuery;
    QString m_customerQuery;
    QList<LocalBusinessCustomer> m_customerResults;
    QList<LocalLocation> m_locations;
    std::optional<LocalLocation> m_selectedLocation;
    QVariantList m_userResults;
    QList<LocalListing> m_scanChoices;
    // The four lists as the screen reads them, filled from the members
    // above on every change.
    void fillSearchResults();
    void fillCustomerResults();
    void fillLocations();
    void fillScanChoices();
    EntryListModel* m_searchResultEntries = new EntryListModel(this);
    EntryListModel* m_customerResultEntries = new EntryListModel(this);
    EntryListModel* m_locationEntries = new EntryListModel(this);
    EntryListModel* m_scanChoiceEntries = new EntryListModel(this);
    // The checked listing as QML reads it, key by key: built once per
    // change, reset wherever it changes.
    MapCache m_lastCheckedMap;
    QList<QList<LocalListing>> m_pendingChoices;   // picks asked after the current one
    QList<LocalListing> m_heldListings;            // added while a checkout ran
    int m_relinkPauseMs = 2000;
    QMetaObject::Connection m_vatConnection;
    QMetaObject::Connection m_currencyConnection;
    // Every task of the screen belongs to it and to the session it began
    // in; searches are latest-wins.
    TaskScope m_tasks;
    LatestOf m_searches;
    LatestOf m_customerSearches;
    LatestOf m_userSearches;
    BusyFlag m_searching{this, &PosScannerController::isSearchingChanged};
    BusyFlag m_searchingCustomers{this, &PosScannerController::isSearchingCustomersChanged};
    BusyFlag m_searchingUsers{this, &PosScannerController::isSearchingUsersChanged};
    BusyFlag m_linkingUser{this, &PosScannerController::isLinkingUserChanged};
};
