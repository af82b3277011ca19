/*
 * Drives the point-of-sale scanning screen: it looks up listings, barcodes, branches and customers
 * in the local database, passes cart edits to PosCart and the sale to PosCheckout, and re-emits
 * their signals so the page reads everything through this controller. Asynchronous work runs as
 * coroutines launched detached from the start* entry points; each takes a TaskGuard from m_tasks
 * and tests it after every await, so a result that arrives after the controller closed, or after a
 * newer search of the same kind began, writes nothing. While a checkout runs, cart edits are
 * refused with a warning and added listings wait in m_heldListings until checkoutEnded. Amounts
 * stay in minor units and become major units only for display.
 */
#include "controllers/business/pos/pos_scanner_controller.h"

#include "api/api_types.h"
#include "controllers/business/pos/pos_cart.h"
#include "controllers/business/pos/pos_checkout.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "controllers/business/common/business_currency.h"
#include "controllers/business/common/business_settings_values.h"
#include "core/currency_formatter.h"
#include "helpers/money.h"
#include "services/customer_service.h"
#include "storage/database/local_queries.h"
#include "storage/session_manager.h"

#include <QAbstractListModel>
#include <QTimer>
#include <QUrl>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

// The most listing rows one search asks the database for; the customer search passes no limit of
// its own.
constexpr int kSearchLimit = 50;

// An absent value becomes a null QVariant rather than an empty string, so the page can tell a
// missing address from an empty one; fillLocations also sends the empty-string form as "subtitle".
QVariant optionalText(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

// A listing as the search results and the check-price card show it. A
// selling price the number reader refuses (not finite, negative, beyond the
// money limit) is no price: "sellingPrice" is null and "priceProblem" says
// why, never a price of 0.
QVariantMap listingMap(const LocalListing& l)
{
    // Always the selling list, whatever pricing mode the cart is in: the results and the
    // check-price card show the selling price even in wholesale mode.
    const std::optional<qint64> price = PosPricing::readListPrice(l, PricingMode::selling);
    QVariantMap m{{u"id"_s, l.id},
                  {u"name"_s, l.name},
                  {u"brand"_s, l.brand.value_or(QString())},
                  {u"model"_s, l.model.value_or(QString())},
                  {u"barcode"_s, l.barcode.value_or(QString())},
                  {u"description"_s, l.description.value_or(QString())},
                  {u"itemType"_s, l.itemType},
                  {u"sellingPrice"_s, price ? QVariant(Money::toMajor(*price)) : QVariant()},
                  {u"priceProblem"_s, price ? QString() : PosPricing::refusedPriceText()},
                  {u"picture"_s, PosCart::pictureOf(l.mediaUrls)}};
    return m;
}

// Absent phone and email become empty strings; the voucher code and balance are not part of the
// map the page sees.
QVariantMap customerMap(const LocalBusinessCustomer& c)
{
    return {{u"id"_s, c.id},
            {u"name"_s, c.name},
            {u"phone"_s, c.phone.value_or(QString())},
            {u"email"_s, c.email.value_or(QString())}};
}

// The customers' maximum voucher usage (%), 100 when unset or unreadable.
double maxUsagePercent(const BusinessSettingsValues* settings)
{
    // With no settings the cap is 100 %, so the discount is bounded by the balance alone: a
    // balance of 5000 on a subtotal plus VAT of 3000 takes off 3000.
    if (!settings)
        return 100;
    return PosPricing::maxUsagePercent(settings->voucherMaxUsage());
}

} // namespace

// The cart and the checkout are children of this controller, and the checkout is handed the cart
// it sells from.
PosScannerController::PosScannerController(QObject* parent, AppDatabase* database)
    : Controller(parent), m_db(database), m_searchController(new TextFieldController(this)),
      m_cart(new PosCart(this)), m_checkout(new PosCheckout(m_cart, this))
{
    // The page reads the cart and the checkout through this controller.
    connect(m_cart, &PosCart::cartChanged, this, &PosScannerController::cartChanged);
    connect(m_cart, &PosCart::totalsChanged, this, &PosScannerController::totalsChanged);
    connect(m_cart, &PosCart::pricingModeChanged, this, &PosScannerController::pricingModeChanged);
    connect(m_cart, &PosCart::affiliateCodeChanged, this, &PosScannerController::affiliateCodeChanged);
    connect(m_cart, &PosCart::customerChanged, this, &PosScannerController::selectedCustomerChanged);
    connect(m_cart, &PosCart::voucherChanged, this, &PosScannerController::voucherChanged);
    connect(m_cart, &PosCart::isApplyingVoucherChanged, this, &PosScannerController::isApplyingVoucherChanged);
    connect(m_cart, &PosCart::vatPercentageChanged, this, &PosScannerController::vatPercentageChanged);
    connect(m_checkout, &PosCheckout::runningChanged, this, &PosScannerController::isCheckingOutChanged);
    connect(m_checkout, &PosCheckout::checkoutStep, this, &PosScannerController::checkoutStep);
    // Only the success flag picks the kind, so a checkout message is shown either as Success or as
    // Error, never as Warning.
    connect(m_checkout, &PosCheckout::messageRequested, this,
            [this](const QString& title, const QString& message, bool success, int durationMs) {
                _showSnackbar(title, message, success ? MessageKind::Success : MessageKind::Error, durationMs);
            });
    connect(m_checkout, &PosCheckout::ended, this, &PosScannerController::checkoutEnded);
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this, &PosScannerController::currencyChanged);
}

PosScannerController::~PosScannerController()
{
    // Both connections are default-constructed when onInit found no settings; disconnecting such a
    // connection simply returns false.
    disconnect(m_vatConnection);
    disconnect(m_currencyConnection);
}

void PosScannerController::onInit()
{
    // Locations load in the background while the VAT is copied into the cart at once and then kept
    // in step with the settings.
    startDetached(loadLocations(), u"PosScannerController"_s);
    if (auto* s = BusinessSettingsValues::registeredOrMade(m_db)) {
        m_cart->setVatPercentage(s->vatPercentage());
        // The lambda holds the settings through a QPointer, so a settings object that is gone is
        // skipped rather than read.
        QPointer<BusinessSettingsValues> settings(s);
        m_vatConnection = connect(s, &BusinessSettingsValues::vatPercentageChanged, this, [this, settings] {
            if (!settings)
                return;
            m_cart->setVatPercentage(settings->vatPercentage());
        });
        m_currencyConnection = connect(s, &BusinessSettingsValues::defaultCurrencyChanged, this,
                                       &PosScannerController::currencyChanged);
        // The maximum voucher usage is not stored in the cart but read from the settings on every
        // totals() call, so its change only needs the page told that totals moved; this connection
        // is not kept for onClose to undo.
        connect(s, &BusinessSettingsValues::voucherMaxUsageChanged, this, &PosScannerController::totalsChanged);
    }
}

void PosScannerController::onClose()
{
    // Closed is as good as gone: a task that resumes after this writes
    // nothing here.
    m_tasks.close();
    // Closing the checkout comes after the tasks are closed, so no coroutine of this controller
    // resumes to write into a checkout that has ended.
    m_checkout->close();
    disconnect(m_vatConnection);
    disconnect(m_currencyConnection);
}

AppDatabase* PosScannerController::db() const
{
    // Falls back to the registry when the controller was built without a database; the result can
    // still be null, and every caller returns early on null.
    return m_db ? m_db : ServiceRegistry::instance().find<AppDatabase>();
}

BusinessSettingsValues* PosScannerController::settings() const
{
    // Unlike onInit this does not make the settings, so it may return null; maxUsagePercent
    // answers 100 then.
    return BusinessSettingsValues::registered();
}

// ---------------------------------------------------------------- messages

void PosScannerController::_showSnackbar(const QString& title, const QString& message, MessageKind kind, int durationMs,
                                         float opacity)
{
    // The signal goes out before the toast so listeners learn the message even when the toast is
    // never drawn.
    emit messageShown(title, message);
    ToastHelper::show(kind, title, message, {.durationMs = durationMs, .opacity = opacity});
}

// ---------------------------------------------------------------- state for the screen

void PosScannerController::setCheckPriceMode(bool on)
{
    if (on == m_checkPriceMode)
        return;
    m_checkPriceMode = on;
    emit checkPriceModeChanged();
    // Leaving check-price mode also drops the card of the last checked listing, so it is never
    // shown stale on the next entry.
    if (!on)
        clearLastCheckedListing();
}

QVariantMap PosScannerController::lastCheckedListingMap() const
{
    // The map is built from m_lastChecked through the m_lastCheckedMap cache, which setLastChecked
    // resets on every change, so a listing is turned into a map at most once per change.
    return m_lastCheckedMap.get([this] { return m_lastChecked ? listingMap(*m_lastChecked) : QVariantMap(); });
}

void PosScannerController::setLastChecked(std::optional<LocalListing> listing)
{
    m_lastChecked = std::move(listing);
    m_lastCheckedMap.reset();
    emit lastCheckedListingChanged();
}

void PosScannerController::clearLastCheckedListing() { setLastChecked(std::nullopt); }

QVariantMap PosScannerController::cartLineMap(int row) const { return m_cart->lineMap(row); }
QVariantList PosScannerController::cartItemsVariant() const { return m_cart->linesVariant(); }
QAbstractListModel* PosScannerController::cartModel() const { return m_cart->model(); }

void PosScannerController::fillSearchResults()
{
    // Each fill rebuilds the whole entry list from the rows; the callers emit the change signal
    // themselves.
    QVariantList list;
    for (const LocalListing& l : m_searchResults)
        list.append(listingMap(l));
    m_searchResultEntries->setEntries(list);
}

QVariantMap PosScannerController::selectedCustomerMap() const
{
    return m_cart->customer() ? customerMap(*m_cart->customer()) : QVariantMap();
}

void PosScannerController::fillCustomerResults()
{
    QVariantList list;
    for (const LocalBusinessCustomer& c : m_customerResults)
        list.append(customerMap(c));
    m_customerResultEntries->setEntries(list);
}

void PosScannerController::fillLocations()
{
    QVariantList list;
    for (const LocalLocation& l : m_locations)
        list.append(QVariantMap{{u"id"_s, l.id},
                                {u"name"_s, l.name},
                                {u"address"_s, optionalText(l.address)},
                                {u"subtitle"_s, l.address.value_or(QString())}});
    m_locationEntries->setEntries(list);
}

void PosScannerController::fillScanChoices()
{
    QVariantList list;
    for (const LocalListing& l : m_scanChoices)
        list.append(listingMap(l));
    m_scanChoiceEntries->setEntries(list);
}

QString PosScannerController::saleCurrency() const
{
    // Only a currency that has really loaded: never the settings'
    // placeholder. Empty while it is not known.
    return BusinessCurrency::current();
}

QString PosScannerController::currency() const { return saleCurrency(); }

QString PosScannerController::formatMoney(double major) const
{
    return CurrencyFormatter::formatPrice(saleCurrency(), major);
}

// ---------------------------------------------------------------- totals

PosPricing::Totals PosScannerController::totals() const
{
    // The cap is read anew from the settings each time, so a changed maximum usage shows in the
    // next read without touching the cart.
    return m_cart->totals(maxUsagePercent(settings()));
}

// Subtotal and VAT come straight from the cart; discount and total go through totals(), which
// works out all four figures on each call.
qint64 PosScannerController::subtotalMinor() const { return m_cart->subtotal(); }
qint64 PosScannerController::vatMinor() const { return m_cart->vat(); }
qint64 PosScannerController::discountMinor() const { return totals().discount; }
qint64 PosScannerController::totalMinor() const { return totals().total; }

// Major units for display only; every comparison and the sale itself use the minor values above.
double PosScannerController::cartSubtotal() const { return Money::toMajor(subtotalMinor()); }
double PosScannerController::vatAmount() const { return Money::toMajor(vatMinor()); }
double PosScannerController::discountAmount() const { return Money::toMajor(discountMinor()); }
double PosScannerController::cartTotal() const { return Money::toMajor(totalMinor()); }

// ---------------------------------------------------------------- catalogue and cart

QCoro::Task<void> PosScannerController::loadLocations()
{
    // The branches of the business the screen was opened in: a sale of the
    // next business never carries one of them.
    TaskGuard guard = m_tasks.start();
    // The query is scoped to the session's business taken from the guard, so the branches match
    // the business the task began in.
    AppDatabase* database = db();
    if (!database)
        co_return;
    try {
        auto task = database->select(database->locations(),
                                     LocalQueries::activeLocations(database->locations(), guard.session().businessId));
        const QList<LocalLocation> rows = co_await std::move(task);
        if (!guard)
            co_return;
        m_locations = rows;
        fillLocations();
        emit locationsChanged();
        // A default branch is picked only when none is chosen yet; a branch already selected is
        // kept even if the new list lacks it.
        if (!m_selectedLocation && !m_locations.isEmpty()) {
            m_selectedLocation = m_locations.first();
            emit selectedLocationChanged();
        }
    } catch (const std::exception& e) {
        debugLog(u"Load locations error: "_s + QString::fromUtf8(e.what()));
    }
}

void PosScannerController::selectLocation(const QString& locationId)
{
    // An id not in the loaded list leaves the selection as it is, with no message.
    for (const LocalLocation& l : m_locations) {
        if (l.id == locationId) {
            m_selectedLocation = l;
            emit selectedLocationChanged();
            return;
        }
    }
}

QCoro::Task<void> PosScannerController::searchListings(QString query)
{
    // The text is stored as typed, spaces included, so the field keeps it; only the trimmed copy
    // is searched.
    m_searchQuery = query;
    emit searchQueryChanged();
    const QString q = query.trimmed();
    // Only the latest search counts (an empty one too: it ends the others).
    TaskGuard guard = m_tasks.latest(m_searches, m_searching);
    // An empty query clears the results without a database call.
    if (q.isEmpty()) {
        m_searchResults.clear();
        fillSearchResults();
        emit searchResultsChanged();
        co_return;
    }
    AppDatabase* database = db();
    if (!database)
        co_return;
    try {
        auto task = database->select(database->listings(),
                                     LocalQueries::searchActiveListings(database->listings(),
                                                                        guard.session().businessId, q, kSearchLimit));
        const QList<LocalListing> rows = co_await std::move(task);
        if (!guard)
            co_return;
        m_searchResults = rows;
        fillSearchResults();
        emit searchResultsChanged();
    } catch (const std::exception& e) {
        // A search that failed after a newer one began stays silent.
        if (!guard)
            co_return;
        debugLog(u"Search listings error: "_s + QString::fromUtf8(e.what()));
    }
}

qint64 PosScannerController::getPriceForListing(const LocalListing& listing) const
{
    return m_cart->listPrice(listing);
}

bool PosScannerController::refuseWhileCheckingOut()
{
    // Warns and answers true while a sale is being saved; each cart edit returns on true.
    if (!m_checkout->isRunning())
        return false;
    _showSnackbar(u"Checkout in Progress"_s, u"The cart cannot change while the current sale is being saved."_s,
                  MessageKind::Warning);
    return true;
}

void PosScannerController::addToCart(const LocalListing& listing)
{
    // Unlike the other edits, an add during checkout is not refused but deferred.
    if (m_checkout->isRunning()) {
        // The lines being sold stay as they are; the listing waits for the
        // cart of the next sale (or of this one, if it is not saved).
        m_heldListings.append(listing);
        _showSnackbar(u"Checkout in Progress"_s,
                      listing.name + u" will be added to the cart once the current sale is saved."_s,
                      MessageKind::Warning);
        return;
    }
    m_cart->add(listing);
    // The row is looked up after the add, since add may merge into an existing line or make a new
    // one.
    const int row = m_cart->rowOf(listing.id);
    // A line whose listing price was refused but which already has a hand-set price is the
    // cashier's own and gets the usual message.
    if (row >= 0 && m_cart->lines().at(row).listPriceRefused && !m_cart->lines().at(row).priceSetByHand) {
        // The line cannot be sold at a price of its own: the cashier is told
        // why as it is added, not only when the checkout is refused.
        _showSnackbar(u"Price unavailable"_s,
                      listing.name + u" added to checkout cart. "_s + PosPricing::refusedPriceText(),
                      MessageKind::Error, 4000);
        // Returning here keeps the error from being followed by the "Added to Cart" toast.
        return;
    }
    _showSnackbar(u"Added to Cart"_s, listing.name + u" added to checkout cart."_s, MessageKind::Brand);
}

void PosScannerController::checkoutEnded(bool sameSession)
{
    // What was scanned or added while the sale ran goes to the cart now.
    const QList<LocalListing> held = std::exchange(m_heldListings, {});
    // In another session the held listings belong to a different business and are dropped.
    if (sameSession) {
        for (const LocalListing& listing : held)
            addToCart(listing);
    }
}

void PosScannerController::addSearchResult(const QString& listingId)
{
    for (const LocalListing& l : m_searchResults) {
        if (l.id == listingId) {
            // A copy, so the listing added does not refer into m_searchResults.
            const LocalListing listing = l;
            addToCart(listing);
            break;
        }
    }
    // Field and results are cleared even when the id was not found, closing the search either way.
    m_searchController->setText(QString());
    startSearchListings(QString());
}

void PosScannerController::incrementQuantity(const QString& listingId)
{
    const int row = m_cart->rowOf(listingId);
    // An unknown id returns before the checkout check, so no warning is shown for a line that is
    // not in the cart.
    if (row < 0 || refuseWhileCheckingOut())
        return;
    m_cart->increment(row);
}

void PosScannerController::decrementQuantity(const QString& listingId)
{
    const int row = m_cart->rowOf(listingId);
    if (row < 0 || refuseWhileCheckingOut())
        return;
    m_cart->decrement(row);
}

void PosScannerController::removeFromCart(const QString& listingId)
{
    const int row = m_cart->rowOf(listingId);
    if (row >= 0 && !refuseWhileCheckingOut())
        m_cart->removeAt(row);
}

bool PosScannerController::updateCustomPrice(const QString& listingId, const QString& priceText)
{
    // The refusal applies only to a line that exists; for an unknown id the text is still checked
    // and an unreadable one still reported.
    if (m_cart->rowOf(listingId) >= 0 && refuseWhileCheckingOut())
        return false;
    // A price of 0 is accepted and becomes a hand-set price, which priceProblem treats as the
    // cashier's own.
    const auto price = Money::parseMajor(priceText);
    if (!price) {
        _showSnackbar(u"Error"_s, u"Enter a price of 0 or more."_s, MessageKind::Error);
        return false;
    }
    updateCustomPriceMinor(listingId, *price);
    return true;
}

void PosScannerController::updateCustomPriceMinor(const QString& listingId, qint64 price)
{
    const int row = m_cart->rowOf(listingId);
    // Negative prices are dropped here too, since this entry point can be reached without the text
    // parser.
    if (price < 0 || row < 0 || refuseWhileCheckingOut())
        return;
    m_cart->setPrice(row, price);
}

void PosScannerController::setPricingMode(PricingMode mode) { m_cart->setPricingMode(mode); }

void PosScannerController::setPricingModeByName(const QString& name)
{
    // Any name but "wholesale" in any case selects the selling list: "Wholesale" gives wholesale,
    // "retail" or an empty name gives selling.
    setPricingMode(name.compare(u"wholesale"_s, Qt::CaseInsensitive) == 0 ? PricingMode::wholesale
                                                                          : PricingMode::selling);
}

void PosScannerController::setAffiliateCode(const QString& code) { m_cart->setAffiliateCode(code); }

void PosScannerController::updateCartPrices() { m_cart->resetPrices(); }

void PosScannerController::clearCart()
{
    // An empty cart is cleared even during a checkout, since there is nothing to protect.
    if (!m_cart->lines().isEmpty() && refuseWhileCheckingOut())
        return;
    m_cart->clear();
}

// ---------------------------------------------------------------- customers and voucher

QCoro::Task<void> PosScannerController::searchCustomers(QString query)
{
    m_customerQuery = query;
    emit customerQueryChanged();
    const QString q = query.trimmed();
    // Same scheme as the listing search: only the newest customer search, the empty one included,
    // writes its rows.
    TaskGuard guard = m_tasks.latest(m_customerSearches, m_searchingCustomers);
    if (q.isEmpty()) {
        m_customerResults.clear();
        fillCustomerResults();
        emit customerResultsChanged();
        co_return;
    }
    AppDatabase* database = db();
    if (!database)
        co_return;
    try {
        auto task = database->select(database->businessCustomers(),
                                     LocalQueries::searchCustomersOfBusiness(database->businessCustomers(),
                                                                             guard.session().businessId, q));
        const QList<LocalBusinessCustomer> rows = co_await std::move(task);
        if (!guard)
            co_return;
        m_customerResults = rows;
        fillCustomerResults();
        emit customerResultsChanged();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Search customers error: "_s + QString::fromUtf8(e.what()));
    }
}

void PosScannerController::selectCustomer(const LocalBusinessCustomer& customer)
{
    {
        // A search still running does not bring its list back.
        TaskGuard drop = m_tasks.latest(m_customerSearches, m_searchingCustomers);
    }
    m_customerResults.clear();
    fillCustomerResults();
    m_customerQuery.clear();
    // The customer is set only after the list and query are cleared; both signals follow so the
    // page redraws once all is settled.
    m_cart->setCustomer(customer);
    emit customerResultsChanged();
    emit customerQueryChanged();
}

void PosScannerController::selectCustomerById(const QString& customerId)
{
    for (const LocalBusinessCustomer& c : m_customerResults) {
        if (c.id == customerId) {
            // A copy is required: selectCustomer clears m_customerResults, which would leave a
            // reference into it dangling.
            const LocalBusinessCustomer chosen = c;
            selectCustomer(chosen);
            return;
        }
    }
}

void PosScannerController::clearSelectedCustomer() { m_cart->clearCustomer(); }

void PosScannerController::voucherTextEdited(const QString& text)
{
    // Only clearing the field of an applied voucher drops it; typing a code applies nothing until
    // validateVoucher runs.
    if (!text.trimmed().isEmpty() || m_cart->appliedVoucherCode().isEmpty())
        return;
    m_cart->dropVoucher();
}

QCoro::Task<void> PosScannerController::validateVoucher(QString code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        co_return;
    // A reference into the cart, used only before the await; after it the cart is read again since
    // its customer may have changed.
    const std::optional<LocalBusinessCustomer>& customer = m_cart->customer();
    if (!customer) {
        _showSnackbar(u"Error"_s, u"Please select a customer first."_s, MessageKind::Error);
        co_return;
    }
    if (!customer->voucherCode || *customer->voucherCode != c) {
        _showSnackbar(u"Error"_s, u"Voucher code does not match the selected customer."_s, MessageKind::Error);
        co_return;
    }
    // The check comes after code and customer are verified, so a mismatch is still reported while
    // another apply is running.
    if (m_cart->isApplyingVoucher())
        co_return;
    TaskGuard guard = m_tasks.start();
    m_cart->setApplyingVoucher(true);
    // The balance as stored now: an earlier sale may have spent some of it
    // since the customer was found.
    const QString customerId = customer->id;
    qint64 balance = customer->voucherBalance;
    if (AppDatabase* database = db()) {
        try {
            auto reading = database->selectSingle(database->businessCustomers(),
                                                  LocalQueries::customerById(database->businessCustomers(), customerId));
            const std::optional<LocalBusinessCustomer> stored = co_await std::move(reading);
            if (!guard)
                co_return;
            // A customer no longer stored keeps the balance held in the cart; so does a failed
            // read below.
            if (stored)
                balance = stored->voucherBalance;
        } catch (const std::exception& e) {
            if (!guard)
                co_return;
            debugLog(u"Voucher balance could not be read: "_s + QString::fromUtf8(e.what()));
        }
    }
    // The customer changed while the balance was read: this code is not
    // theirs to apply.
    if (!m_cart->customer() || m_cart->customer()->id != customerId) {
        m_cart->setApplyingVoucher(false);
        co_return;
    }
    // Example: balance 2000, subtotal 10000 and VAT 1500 make 11500; at a 10 % cap the discount is
    // min(2000, 1150) = 1150, so the voucher is applied. On an empty cart the discount is 0 and
    // the info message is shown instead.
    if (balance <= 0) {
        _showSnackbar(u"Error"_s, u"Voucher balance is zero."_s, MessageKind::Error);
    } else {
        const qint64 discount =
            PosPricing::voucherDiscount(balance, subtotalMinor() + vatMinor(), maxUsagePercent(settings()));
        if (discount > 0) {
            // The cart is given the balance, not this discount; the discount computed here only
            // decides whether the voucher is worth applying.
            m_cart->applyVoucher(c, balance);
            _showSnackbar(u"Success"_s, u"Voucher applied successfully!"_s, MessageKind::Success);
        } else {
            _showSnackbar(u"Info"_s, u"Voucher cannot be applied to this amount."_s, MessageKind::Warning);
        }
    }
    m_cart->setApplyingVoucher(false);
}

QCoro::Task<void> PosScannerController::searchUsersForLinking(QString query)
{
    // Old results are cleared at once so the page never shows them against the new query.
    TaskGuard guard = m_tasks.latest(m_userSearches, m_searchingUsers);
    m_userResults.clear();
    emit userResultsChanged();
    QVariantList found;
    // Without the service the results end up empty; entries that are not JSON objects are skipped.
    if (auto* service = ServiceRegistry::instance().find<CustomerService>()) {
        auto task = service->searchUsers(query);
        const Json users = co_await std::move(task);
        if (!guard)
            co_return;
        if (users.is_array()) {
            for (const Json& u : users) {
                if (u.is_object())
                    found.append(toVariant(u).toMap());
            }
        }
    }
    m_userResults = found;
    emit userResultsChanged();
}

void PosScannerController::clearUserResults()
{
    {
        // A search still running does not bring its results back.
        TaskGuard drop = m_tasks.latest(m_userSearches, m_searchingUsers);
    }
    m_userResults.clear();
    emit userResultsChanged();
}

QCoro::Task<void> PosScannerController::linkRegisteredUser(QString userId)
{
    // The customer made belongs to the business of the sale being rung
    // up: after a switch it is neither chosen nor announced here.
    TaskGuard guard = m_tasks.start(m_linkingUser);
    // Tested before any work: when the guard is already false nothing is sent and no message is
    // shown.
    if (!guard)
        co_return;
    std::optional<LocalBusinessCustomer> row;
    if (auto* service = ServiceRegistry::instance().find<CustomerService>()) {
        auto task = service->linkRegisteredUser(userId);
        row = co_await std::move(task);
        if (!guard)
            co_return;
    }
    // A missing service also ends here with the failure message.
    if (!row) {
        _showSnackbar(u"Error"_s, u"Failed to add customer. They might already exist."_s, MessageKind::Error, 2000,
                      1.0f);
    } else {
        m_cart->setCustomer(*row);
        _showSnackbar(u"Success"_s, u"Customer added successfully!"_s, MessageKind::Success, 2000, 1.0f);
        // After a pause of m_relinkPauseMs the customer search is run again with the current
        // query, so the new customer can show up in the list.
        QTimer pause;
        pause.setSingleShot(true);
        pause.start(m_relinkPauseMs);
        co_await pause;
        if (!guard)
            co_return;
        auto again = searchCustomers(m_customerQuery);
        co_await std::move(again);
    }
}

// ---------------------------------------------------------------- barcodes

void PosScannerController::acceptScanned(const LocalListing& listing)
{
    // In check-price mode a scan only shows the listing on the card; otherwise it goes to the
    // cart.
    if (m_checkPriceMode)
        setLastChecked(listing);
    else
        addToCart(listing);
}

QCoro::Task<void> PosScannerController::addScanResult(QString code)
{
    // A listing found for one business never reaches the next one's cart.
    TaskGuard guard = m_tasks.start();
    code = code.trimmed();
    if (code.isEmpty())
        co_return;
    AppDatabase* database = db();
    if (!database)
        co_return;
    // The mode is read before the await, so the error text matches the mode the scan was made in
    // even if it is toggled meanwhile.
    const bool checking = m_checkPriceMode;
    if (checking)
        setLastChecked(std::nullopt);
    try {
        auto task = database->select(database->listings(),
                                     LocalQueries::activeListingsByBarcode(database->listings(),
                                                                           guard.session().businessId, code));
        const QList<LocalListing> rows = co_await std::move(task);
        if (!guard)
            co_return;
        if (rows.isEmpty()) {
            _showSnackbar(u"Product Not Found"_s, u"No listing found for barcode \""_s + code + u"\""_s,
                          MessageKind::Error, 3000);
        } else if (rows.size() == 1) {
            acceptScanned(rows.first());
        } else if (!m_scanChoices.isEmpty()) {
            // A pick is already waiting: this one is asked next.
            m_pendingChoices.append(rows);
        } else {
            // Several listings share the code: the cashier picks one.
            m_scanChoices = rows;
            fillScanChoices();
            emit scanChoicesChanged();
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        _showSnackbar(u"Error"_s,
                      (checking ? u"Failed to check product price: "_s : u"Scan lookup failed: "_s)
                          + QString::fromUtf8(e.what()),
                      MessageKind::Error);
    }
}

void PosScannerController::chooseScanResult(const QString& listingId)
{
    // The list is taken out and the dialog cleared before the choice is handled; an id not among
    // the choices accepts nothing but still moves the queue on.
    const QList<LocalListing> choices = std::exchange(m_scanChoices, {});
    fillScanChoices();
    emit scanChoicesChanged();
    for (const LocalListing& l : choices) {
        if (l.id == listingId) {
            acceptScanned(l);
            break;
        }
    }
    askNextScanChoice();
}

void PosScannerController::cancelScanChoice()
{
    // With no pick showing there is nothing to cancel, and the queue is left untouched.
    if (m_scanChoices.isEmpty())
        return;
    m_scanChoices.clear();
    fillScanChoices();
    emit scanChoicesChanged();
    askNextScanChoice();
}

void PosScannerController::askNextScanChoice()
{
    // After the closing dialog has gone: the next pick gets a dialog of its own.
    QMetaObject::invokeMethod(this, [this] {
        // Queued to a later turn of the event loop, so the test is repeated: a scan may have
        // filled m_scanChoices in between.
        if (!m_scanChoices.isEmpty() || m_pendingChoices.isEmpty())
            return;
        m_scanChoices = m_pendingChoices.takeFirst();
        fillScanChoices();
        emit scanChoicesChanged();
    }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- checkout

void PosScannerController::setReceiptPrinter(ReceiptPrinter printer)
{
    // Set on the class, not on m_checkout, so the printer applies to every checkout.
    PosCheckout::setReceiptPrinter(std::move(printer));
}

QCoro::Task<bool> PosScannerController::validateCheckout()
{
    // The sale's total, read now (the lines stay as they are while it runs).
    PosCheckout::Sale sale{saleCurrency(), m_selectedLocation, totalMinor(), db(), discountMinor()};
    auto run = m_checkout->run(std::move(sale));
    const bool saved = co_await std::move(run);
    co_return saved;
}

// ---------------------------------------------------------------- QML entry points

void PosScannerController::startSearchListings(const QString& query)
{
    startDetached(searchListings(query), u"PosScannerController"_s);
}
void PosScannerController::startSearchCustomers(const QString& query)
{
    startDetached(searchCustomers(query), u"PosScannerController"_s);
}
void PosScannerController::startValidateVoucher(const QString& code)
{
    startDetached(validateVoucher(code), u"PosScannerController"_s);
}
void PosScannerController::startSearchUsers(const QString& query)
{
    // An empty query starts nothing and leaves the earlier user results in place, unlike the
    // customer search, which clears them.
    const QString q = query.trimmed();
    if (!q.isEmpty())
        startDetached(searchUsersForLinking(q), u"PosScannerController"_s);
}
void PosScannerController::startLinkUser(const QString& userId)
{
    startDetached(linkRegisteredUser(userId), u"PosScannerController"_s);
}
void PosScannerController::startScan(const QString& code)
{
    startDetached(addScanResult(code), u"PosScannerController"_s);
}
void PosScannerController::submitCheckout()
{
    startDetached(validateCheckout(), u"PosScannerController"_s);
}

void PosScannerController::openListingDetail(const QString& listingId)
{
    // The detail page is pushed with the listing id as its only argument; the push runs detached
    // like the other tasks.
    startDetached(Navigator::instance()->pushPage(QUrl(u"qrc:/activities/business/catalogue/ListingDetailView.qml"_s),
                                                  {{u"listingId"_s, listingId}}),
                  u"PosScannerController"_s);
}
