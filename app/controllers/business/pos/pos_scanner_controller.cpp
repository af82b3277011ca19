#include "controllers/business/pos/pos_scanner_controller.h"

#include "api/api_types.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "controllers/business/workspace/business_currency.h"
#include "core/currency_formatter.h"
#include "helpers/money.h"
#include "models/pos_cart_model.h"
#include "services/customer_service.h"
#include "services/media_upload_map.h"
#include "services/power_sync_service.h"
#include "services/receipt_printer_service.h"
#include "storage/database/local_queries.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"

#include <QAbstractListModel>
#include <QTimer>
#include <QUrl>
#include <QUuid>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kSearchLimit = 50;

PosScannerController::ReceiptPrinter& receiptPrinterOverride()
{
    static PosScannerController::ReceiptPrinter printer;
    return printer;
}

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// The first media entry as a picture address: an http(s) URL as it is, a
// file inside the program's media folder as a file URL, anything else none.
QString pictureOf(const QString& mediaUrls)
{
    const QStringList entries = decodeTextList(mediaUrls);
    if (entries.isEmpty())
        return {};
    const QString first = entries.first().trimmed();
    if (first.startsWith(u"http://"_s, Qt::CaseInsensitive) || first.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return first;
    if (const auto path = MediaUploadMap::uploadablePath(first))
        return QUrl::fromLocalFile(*path).toString();
    return {};
}

QVariant optionalText(const std::optional<QString>& v) { return v ? QVariant(*v) : QVariant(); }

QVariantMap listingMap(const LocalListing& l)
{
    QVariantMap m{{u"id"_s, l.id},
                  {u"name"_s, l.name},
                  {u"brand"_s, l.brand.value_or(QString())},
                  {u"model"_s, l.model.value_or(QString())},
                  {u"barcode"_s, l.barcode.value_or(QString())},
                  {u"description"_s, l.description.value_or(QString())},
                  {u"itemType"_s, l.itemType},
                  {u"sellingPrice"_s, Money::toMajor(Money::fromMinorReal(l.sellingPrice))},
                  {u"picture"_s, pictureOf(l.mediaUrls)}};
    return m;
}

QVariantMap customerMap(const LocalBusinessCustomer& c)
{
    return {{u"id"_s, c.id},
            {u"name"_s, c.name},
            {u"phone"_s, c.phone.value_or(QString())},
            {u"email"_s, c.email.value_or(QString())}};
}

// The customers' maximum voucher usage (%), 100 when unset or unreadable.
double maxUsagePercent(BusinessSettingsController* settings)
{
    if (!settings || !settings->voucherMaxUsageController())
        return 100;
    return PosPricing::maxUsagePercent(settings->voucherMaxUsageController()->text());
}

} // namespace

PosScannerController::PosScannerController(QObject* parent, AppDatabase* database)
    : Controller(parent), m_db(database), m_searchController(new TextFieldController(this)),
      m_voucherController(new TextFieldController(this))
{
    m_cartModel = new PosCartModel([this] { return int(m_cart.size()); }, [this](int row) { return cartLineMap(row); },
                                   this);
    connect(this, &PosScannerController::cartChanged, this, &PosScannerController::totalsChanged);
    connect(this, &PosScannerController::vatPercentageChanged, this, &PosScannerController::totalsChanged);
    connect(this, &PosScannerController::voucherChanged, this, &PosScannerController::totalsChanged);
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this, &PosScannerController::currencyChanged);
}

PosScannerController::~PosScannerController()
{
    disconnect(m_vatConnection);
    disconnect(m_currencyConnection);
}

void PosScannerController::onInit()
{
    startDetached(loadLocations(), u"PosScannerController"_s);
    auto& registry = ServiceRegistry::instance();
    auto* s = registry.find<BusinessSettingsController>();
    if (!s)
        s = registry.put(new BusinessSettingsController(nullptr, m_db));
    if (s) {
        m_vatPercentage = s->vatPercentage();
        emit vatPercentageChanged();
        QPointer<BusinessSettingsController> settings(s);
        m_vatConnection = connect(s, &BusinessSettingsController::vatPercentageChanged, this, [this, settings] {
            if (!settings)
                return;
            m_vatPercentage = settings->vatPercentage();
            emit vatPercentageChanged();
        });
        m_currencyConnection = connect(s, &BusinessSettingsController::defaultCurrencyChanged, this,
                                       &PosScannerController::currencyChanged);
        if (auto* maxUsage = s->voucherMaxUsageController())
            connect(maxUsage, &TextFieldController::textChanged, this, &PosScannerController::totalsChanged);
    }
}

void PosScannerController::onClose()
{
    // Closed is as good as gone: a task that resumes after this writes
    // nothing here.
    m_tasks.close();
    disconnect(m_vatConnection);
    disconnect(m_currencyConnection);
}

AppDatabase* PosScannerController::db() const
{
    return m_db ? m_db : ServiceRegistry::instance().find<AppDatabase>();
}

BusinessSettingsController* PosScannerController::settings() const
{
    return ServiceRegistry::instance().find<BusinessSettingsController>();
}

// ---------------------------------------------------------------- messages

void PosScannerController::_showSnackbar(const QString& title, const QString& message, Tone tone, int durationMs)
{
    emit messageShown(title, message);
    SnackbarOptions o;
    o.title = title;
    o.message = message;
    o.durationMs = durationMs;
    o.position = SnackbarOptions::Bottom;
    const auto alpha = [](QColor c, bool opaque) {
        c.setAlphaF(opaque ? 1.0 : 0.9);
        return c;
    };
    switch (tone) {
    case Tone::Error: o.backgroundColor = alpha(QColor(0xF4, 0x43, 0x36), false); break;
    case Tone::Success: o.backgroundColor = alpha(QColor(0x4C, 0xAF, 0x50), false); break;
    case Tone::Info:
        o.backgroundColor = alpha(QColor(0xFF, 0xC1, 0x07), false);
        o.textColor = QColor(0x21, 0x21, 0x21);
        break;
    case Tone::Added: o.backgroundColor = alpha(QColor(0x00, 0x96, 0x88), false); break;
    case Tone::Linking: o.backgroundColor = QColor(0x4C, 0xAF, 0x50); break;
    }
    if (tone == Tone::Linking && title == u"Error"_s)
        o.backgroundColor = QColor(0xF4, 0x43, 0x36);
    if (!Snackbar::instance()->hasView()) {
        debugLog(u"Snackbar ("_s + title + u"): "_s + message);
        return;
    }
    Snackbar::instance()->show(o);
}

// ---------------------------------------------------------------- state for the screen

void PosScannerController::setCheckPriceMode(bool on)
{
    if (on == m_checkPriceMode)
        return;
    m_checkPriceMode = on;
    emit checkPriceModeChanged();
    if (!on)
        clearLastCheckedListing();
}

QVariantMap PosScannerController::lastCheckedListingMap() const
{
    return m_lastChecked ? listingMap(*m_lastChecked) : QVariantMap();
}

void PosScannerController::setLastChecked(std::optional<LocalListing> listing)
{
    m_lastChecked = std::move(listing);
    emit lastCheckedListingChanged();
}

void PosScannerController::clearLastCheckedListing() { setLastChecked(std::nullopt); }

QVariantMap PosScannerController::cartLineMap(int row) const
{
    if (row < 0 || row >= m_cart.size())
        return {};
    const PosCartItem& line = m_cart[row];
    const LocalListing& l = line.listing;
    const qint64 cost = PosPricing::costFloor(l).value_or(0);
    return {{u"listingId"_s, l.id},
            {u"name"_s, l.name},
            {u"itemType"_s, l.itemType},
            {u"price"_s, Money::toMajor(line.price)},
            {u"quantity"_s, line.quantity},
            {u"lineTotal"_s, Money::toMajor(PosPricing::lineTotal(line))},
            {u"belowCost"_s, PosPricing::belowCost(line)},
            {u"costPrice"_s, Money::toMajor(cost)},
            {u"picture"_s, pictureOf(l.mediaUrls)}};
}

QVariantList PosScannerController::cartItemsVariant() const
{
    QVariantList list;
    list.reserve(m_cart.size());
    for (int row = 0; row < m_cart.size(); ++row)
        list.append(cartLineMap(row));
    return list;
}

QAbstractListModel* PosScannerController::cartModel() const { return m_cartModel; }

QVariantList PosScannerController::searchResultsVariant() const
{
    QVariantList list;
    for (const LocalListing& l : m_searchResults)
        list.append(listingMap(l));
    return list;
}

QVariantMap PosScannerController::selectedCustomerMap() const
{
    return m_customer ? customerMap(*m_customer) : QVariantMap();
}

QVariantList PosScannerController::customerResultsVariant() const
{
    QVariantList list;
    for (const LocalBusinessCustomer& c : m_customerResults)
        list.append(customerMap(c));
    return list;
}

QVariantList PosScannerController::locationsVariant() const
{
    QVariantList list;
    for (const LocalLocation& l : m_locations)
        list.append(QVariantMap{{u"id"_s, l.id}, {u"name"_s, l.name}, {u"address"_s, optionalText(l.address)}});
    return list;
}

QVariantList PosScannerController::scanChoices() const
{
    QVariantList list;
    for (const LocalListing& l : m_scanChoices)
        list.append(listingMap(l));
    return list;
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
    const std::optional<qint64> balance =
        m_appliedVoucherCode.isEmpty() ? std::nullopt : std::optional<qint64>(m_voucherBalance);
    return PosPricing::totals(m_cart, m_vatPercentage, balance, maxUsagePercent(settings()));
}

qint64 PosScannerController::subtotalMinor() const { return PosPricing::subtotal(m_cart); }
qint64 PosScannerController::vatMinor() const { return PosPricing::vat(subtotalMinor(), m_vatPercentage); }
qint64 PosScannerController::discountMinor() const { return totals().discount; }
qint64 PosScannerController::totalMinor() const { return totals().total; }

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
        emit locationsChanged();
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
    m_searchQuery = query;
    emit searchQueryChanged();
    const QString q = query.trimmed();
    // Only the latest search counts (an empty one too: it ends the others).
    TaskGuard guard = m_tasks.latest(m_searches, m_searching);
    if (q.isEmpty()) {
        m_searchResults.clear();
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
        emit searchResultsChanged();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Search listings error: "_s + QString::fromUtf8(e.what()));
    }
}

qint64 PosScannerController::getPriceForListing(const LocalListing& listing) const
{
    return PosPricing::listPrice(listing, m_pricingMode);
}

int PosScannerController::rowOf(const QString& listingId) const
{
    for (int row = 0; row < m_cart.size(); ++row) {
        if (m_cart[row].listing.id == listingId)
            return row;
    }
    return -1;
}

void PosScannerController::appendLine(PosCartItem item)
{
    const int row = int(m_cart.size());
    m_cartModel->beginAppend(row);
    m_cart.append(std::move(item));
    m_cartModel->endAppend();
    emit cartChanged();
}

void PosScannerController::removeLine(int row)
{
    m_cartModel->beginRemove(row);
    m_cart.removeAt(row);
    m_cartModel->endRemove();
    emit cartChanged();
}

void PosScannerController::lineChanged(int row)
{
    m_cartModel->rowsChanged(row, row);
    emit cartChanged();
}

bool PosScannerController::refuseWhileCheckingOut()
{
    if (!m_checkingOut)
        return false;
    _showSnackbar(u"Checkout in Progress"_s, u"The cart cannot change while the current sale is being saved."_s,
                  Tone::Info);
    return true;
}

void PosScannerController::addToCart(const LocalListing& listing)
{
    if (m_checkingOut) {
        // The lines being sold stay as they are; the listing waits for the
        // cart of the next sale (or of this one, if it is not saved).
        m_heldListings.append(listing);
        _showSnackbar(u"Checkout in Progress"_s,
                      listing.name + u" will be added to the cart once the current sale is saved."_s, Tone::Info);
        return;
    }
    const int row = rowOf(listing.id);
    if (row >= 0) {
        m_cart[row].quantity += 1;
        lineChanged(row);
    } else {
        PosCartItem item;
        item.listing = listing;
        item.quantity = 1;
        item.price = getPriceForListing(listing);
        appendLine(std::move(item));
    }
    _showSnackbar(u"Added to Cart"_s, listing.name + u" added to checkout cart."_s, Tone::Added);
}

void PosScannerController::addSearchResult(const QString& listingId)
{
    for (const LocalListing& l : m_searchResults) {
        if (l.id == listingId) {
            const LocalListing listing = l;
            addToCart(listing);
            break;
        }
    }
    m_searchController->setText(QString());
    startSearchListings(QString());
}

void PosScannerController::incrementQuantity(const QString& listingId)
{
    const int row = rowOf(listingId);
    if (row < 0 || refuseWhileCheckingOut())
        return;
    m_cart[row].quantity += 1;
    lineChanged(row);
}

void PosScannerController::decrementQuantity(const QString& listingId)
{
    const int row = rowOf(listingId);
    if (row < 0 || refuseWhileCheckingOut())
        return;
    if (m_cart[row].quantity < 2) {
        removeLine(row);
        return;
    }
    m_cart[row].quantity -= 1;
    lineChanged(row);
}

void PosScannerController::removeFromCart(const QString& listingId)
{
    const int row = rowOf(listingId);
    if (row >= 0 && !refuseWhileCheckingOut())
        removeLine(row);
}

bool PosScannerController::updateCustomPrice(const QString& listingId, const QString& priceText)
{
    if (rowOf(listingId) >= 0 && refuseWhileCheckingOut())
        return false;
    const auto price = Money::parseMajor(priceText);
    if (!price) {
        _showSnackbar(u"Error"_s, u"Enter a price of 0 or more."_s, Tone::Error);
        return false;
    }
    updateCustomPriceMinor(listingId, *price);
    return true;
}

void PosScannerController::updateCustomPriceMinor(const QString& listingId, qint64 price)
{
    const int row = rowOf(listingId);
    if (price < 0 || row < 0 || refuseWhileCheckingOut())
        return;
    m_cart[row].price = price;
    m_cart[row].priceSetByHand = true;
    lineChanged(row);
}

void PosScannerController::setPricingMode(PricingMode mode)
{
    m_pricingMode = mode;
    emit pricingModeChanged();
    updateCartPrices();
}

void PosScannerController::setPricingModeByName(const QString& name)
{
    setPricingMode(name.compare(u"wholesale"_s, Qt::CaseInsensitive) == 0 ? PricingMode::wholesale
                                                                          : PricingMode::selling);
}

void PosScannerController::setAffiliateCode(const QString& code)
{
    // The code does not change a price, so a price set by hand stays.
    if (code == m_affiliateCode)
        return;
    m_affiliateCode = code;
    emit affiliateCodeChanged();
}

void PosScannerController::updateCartPrices()
{
    for (PosCartItem& line : m_cart) {
        line.price = getPriceForListing(line.listing);
        line.priceSetByHand = false;
    }
    m_cartModel->rowsChanged(0, int(m_cart.size()) - 1);
    emit cartChanged();
}

void PosScannerController::clearCart()
{
    if (!m_cart.isEmpty() && refuseWhileCheckingOut())
        return;
    clearLines();
}

void PosScannerController::clearLines()
{
    m_cartModel->beginReset();
    m_cart.clear();
    m_cartModel->endReset();
    emit cartChanged();
}

// ---------------------------------------------------------------- customers and voucher

QCoro::Task<void> PosScannerController::searchCustomers(QString query)
{
    m_customerQuery = query;
    emit customerQueryChanged();
    const QString q = query.trimmed();
    TaskGuard guard = m_tasks.latest(m_customerSearches, m_searchingCustomers);
    if (q.isEmpty()) {
        m_customerResults.clear();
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
        emit customerResultsChanged();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Search customers error: "_s + QString::fromUtf8(e.what()));
    }
}

void PosScannerController::selectCustomer(const LocalBusinessCustomer& customer)
{
    m_customer = customer;
    {
        // A search still running does not bring its list back.
        TaskGuard drop = m_tasks.latest(m_customerSearches, m_searchingCustomers);
    }
    m_customerResults.clear();
    m_customerQuery.clear();
    emit selectedCustomerChanged();
    emit customerResultsChanged();
    emit customerQueryChanged();
}

void PosScannerController::selectCustomerById(const QString& customerId)
{
    for (const LocalBusinessCustomer& c : m_customerResults) {
        if (c.id == customerId) {
            const LocalBusinessCustomer chosen = c;
            selectCustomer(chosen);
            return;
        }
    }
}

void PosScannerController::clearSelectedCustomer()
{
    m_customer.reset();
    m_appliedVoucherCode.clear();
    m_voucherBalance = 0;
    m_voucherController->setText(QString());
    emit selectedCustomerChanged();
    emit voucherChanged();
}

void PosScannerController::voucherTextEdited(const QString& text)
{
    if (!text.trimmed().isEmpty() || m_appliedVoucherCode.isEmpty())
        return;
    m_appliedVoucherCode.clear();
    m_voucherBalance = 0;
    emit voucherChanged();
}

QCoro::Task<void> PosScannerController::validateVoucher(QString code)
{
    const QString c = code.trimmed();
    if (c.isEmpty())
        co_return;
    if (!m_customer) {
        _showSnackbar(u"Error"_s, u"Please select a customer first."_s, Tone::Error);
        co_return;
    }
    if (!m_customer->voucherCode || *m_customer->voucherCode != c) {
        _showSnackbar(u"Error"_s, u"Voucher code does not match the selected customer."_s, Tone::Error);
        co_return;
    }
    if (m_isApplyingVoucher)
        co_return;
    m_isApplyingVoucher = true;
    emit isApplyingVoucherChanged();
    const qint64 balance = m_customer->voucherBalance;
    if (balance <= 0) {
        _showSnackbar(u"Error"_s, u"Voucher balance is zero."_s, Tone::Error);
    } else {
        const qint64 discount =
            PosPricing::voucherDiscount(balance, subtotalMinor() + vatMinor(), maxUsagePercent(settings()));
        if (discount > 0) {
            m_appliedVoucherCode = c;
            m_voucherBalance = balance;
            emit voucherChanged();
            _showSnackbar(u"Success"_s, u"Voucher applied successfully!"_s, Tone::Success);
        } else {
            _showSnackbar(u"Info"_s, u"Voucher cannot be applied to this amount."_s, Tone::Info);
        }
    }
    m_isApplyingVoucher = false;
    emit isApplyingVoucherChanged();
}

QCoro::Task<void> PosScannerController::searchUsersForLinking(QString query)
{
    TaskGuard guard = m_tasks.latest(m_userSearches, m_searchingUsers);
    m_userResults.clear();
    emit userResultsChanged();
    QVariantList found;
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
    if (!guard)
        co_return;
    std::optional<LocalBusinessCustomer> row;
    if (auto* service = ServiceRegistry::instance().find<CustomerService>()) {
        auto task = service->linkRegisteredUser(userId);
        row = co_await std::move(task);
        if (!guard)
            co_return;
    }
    if (!row) {
        _showSnackbar(u"Error"_s, u"Failed to add customer. They might already exist."_s, Tone::Linking);
    } else {
        m_customer = *row;
        emit selectedCustomerChanged();
        _showSnackbar(u"Success"_s, u"Customer added successfully!"_s, Tone::Linking);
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
            _showSnackbar(u"Product Not Found"_s, u"No listing found for barcode \""_s + code + u"\""_s, Tone::Error,
                          3000);
        } else if (rows.size() == 1) {
            acceptScanned(rows.first());
        } else if (!m_scanChoices.isEmpty()) {
            // A pick is already waiting: this one is asked next.
            m_pendingChoices.append(rows);
        } else {
            // Several listings share the code: the cashier picks one.
            m_scanChoices = rows;
            emit scanChoicesChanged();
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        _showSnackbar(u"Error"_s,
                      (checking ? u"Failed to check product price: "_s : u"Scan lookup failed: "_s)
                          + QString::fromUtf8(e.what()),
                      Tone::Error);
    }
}

void PosScannerController::chooseScanResult(const QString& listingId)
{
    const QList<LocalListing> choices = std::exchange(m_scanChoices, {});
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
    if (m_scanChoices.isEmpty())
        return;
    m_scanChoices.clear();
    emit scanChoicesChanged();
    askNextScanChoice();
}

void PosScannerController::askNextScanChoice()
{
    // After the closing dialog has gone: the next pick gets a dialog of its own.
    QMetaObject::invokeMethod(this, [this] {
        if (!m_scanChoices.isEmpty() || m_pendingChoices.isEmpty())
            return;
        m_scanChoices = m_pendingChoices.takeFirst();
        emit scanChoicesChanged();
    }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- checkout

void PosScannerController::setReceiptPrinter(ReceiptPrinter printer)
{
    receiptPrinterOverride() = std::move(printer);
}

QCoro::Task<bool> PosScannerController::validateCheckout()
{
    // One checkout at a time: a second press while one runs does nothing.
    if (m_checkingOut || m_cart.isEmpty())
        co_return false;
    // A sale is recorded in the business's currency, never in a guessed one.
    const QString currencyCode = saleCurrency();
    if (currencyCode.isEmpty()) {
        _showSnackbar(u"Checkout Blocked"_s,
                      u"The business currency is not known yet. Wait until the business settings have loaded, "
                      "then try again."_s,
                      Tone::Error, 4000);
        co_return false;
    }

    // The sale belongs to this controller, this user and this business.
    TaskGuard guard = m_tasks.start(m_checkingOut);
    if (!guard)
        co_return false;
    const QString businessId = guard.session().businessId;
    const auto finish = [this, &guard](bool result) {
        const bool owner = guard.ownerAlive();
        const bool current = guard.sameSession();
        guard.release();
        if (owner) {
            // What was scanned or added while the sale ran goes to the cart now.
            const QList<LocalListing> held = std::exchange(m_heldListings, {});
            if (current) {
                for (const LocalListing& listing : held)
                    addToCart(listing);
            }
        }
        return result;
    };

    // 1. No product below its cost.
    QStringList blocked;
    for (const PosCartItem& line : m_cart) {
        const LocalListing& l = line.listing;
        if (PosPricing::belowCost(line)) {
            const qint64 cost = *PosPricing::costFloor(l);
            blocked << u"%1 (Price: %2, Cost: %3)"_s.arg(l.name,
                                                        CurrencyFormatter::formatPrice(currencyCode, Money::toMajor(line.price)),
                                                        CurrencyFormatter::formatPrice(currencyCode, Money::toMajor(cost)));
        }
    }
    if (!blocked.isEmpty()) {
        _showSnackbar(u"Checkout Blocked"_s,
                      u"Selling price cannot be below cost price for: \n"_s + blocked.join(QLatin1Char('\n')), Tone::Error,
                      4000);
        co_return finish(false);
    }

    // 2. The rows of the sale, and everything later steps need of this
    // controller, taken now: the controller may be gone when they run.
    const QDateTime instant = Clock::now();
    LocalOrder order;
    order.id = newUuid();
    order.userId = QString();
    order.orderNum = u"VN-"_s + instant.toUTC().toString(u"yyyyMMdd"_s) + u"-"_s
                     + QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper();
    order.totalAmount = totalMinor();
    order.status = u"COMPLETED"_s;
    order.paymentMethod = u"CASH"_s;
    order.paymentStatus = u"PAID"_s;
    order.checkoutCurrency = currencyCode;
    order.createdAt = instant;

    LocalSubOrder sub;
    sub.id = newUuid();
    sub.orderId = order.id;
    sub.businessId = businessId;
    sub.orderNum = order.orderNum + u"-S1"_s;
    sub.status = u"COMPLETED"_s;
    sub.subtotal = order.totalAmount;
    sub.pricingMode = pricingModeName(m_pricingMode);
    if (m_customer)
        sub.businessCustomerId = m_customer->id;
    if (m_selectedLocation)
        sub.locationId = m_selectedLocation->id;
    if (!m_appliedVoucherCode.isEmpty())
        sub.appliedVoucher = m_appliedVoucherCode;
    if (!m_affiliateCode.trimmed().isEmpty())
        sub.affiliateCode = m_affiliateCode.trimmed();
    sub.createdAt = instant;

    QList<LocalOrderItem> items;
    for (const PosCartItem& line : m_cart) {
        LocalOrderItem item;
        item.id = newUuid();
        item.orderId = order.id;
        item.subOrderId = sub.id;
        item.listingId = line.listing.id;
        item.businessId = businessId;
        item.name = line.listing.name;
        item.price = line.price;
        item.quantity = line.quantity;
        item.createdAt = instant;
        items.append(item);
    }
    const std::optional<QString> address = m_selectedLocation ? m_selectedLocation->address : std::nullopt;
    const std::optional<QString> branch =
        m_selectedLocation ? std::optional<QString>(m_selectedLocation->name) : std::nullopt;
    ReceiptPrinter printer = receiptPrinterOverride();
    if (!printer) {
        printer = [currencyCode](QList<LocalOrderItem> items, std::optional<QString> address,
                                 std::optional<QString> name, LocalOrder order) {
            return ReceiptPrinterService::printReceiptSilent(std::move(items), std::move(address), std::move(name),
                                                             std::move(order), currencyCode);
        };
    }

    // 3. One transaction; the push waits for the receipt.
    AppDatabase* database = db();
    try {
        if (!database)
            throw std::runtime_error("no local database");
        LocalRepository repository(database);
        auto save = repository.saveCheckoutLocally(order, {sub}, items, false);
        co_await std::move(save);
    } catch (const std::exception& e) {
        debugLog(u"Checkout error: "_s + QString::fromUtf8(e.what()));
        if (guard)
            _showSnackbar(u"Checkout Failed"_s, u"Failed to save transaction locally."_s, Tone::Error);
        co_return finish(false);
    }
    // The sale is stored with its queue row. When the page or the session
    // ended meanwhile, nothing more is done for it here: no receipt, no
    // message; the row waits for that session's next push.
    if (!guard) {
        debugLog(u"Checkout: sale saved after its page or session ended; no receipt printed"_s);
        co_return finish(true);
    }
    emit checkoutStep(u"saved"_s);

    // 4. The receipt; its failure never fails the sale.
    try {
        auto print = printer(items, address, branch, order);
        co_await std::move(print);
    } catch (const std::exception& e) {
        debugLog(u"Print error: "_s + QString::fromUtf8(e.what()));
        if (guard)
            _showSnackbar(u"Printing Failed"_s, u"Could not print the receipt."_s, Tone::Error);
    }
    // Signed out or switched while the receipt printed: the sale waits for
    // its own session's push.
    if (!guard.sameSession())
        co_return finish(true);
    if (guard) {
        emit checkoutStep(u"receipt"_s);
        // 5. The message, 6. the cleared sale.
        _showSnackbar(u"Checkout Successful"_s, u"Transaction completed and saved locally."_s, Tone::Success);
        emit checkoutStep(u"message"_s);
        clearLines();
        clearSelectedCustomer();
        setAffiliateCode(QString());
        emit checkoutStep(u"cleared"_s);
    }
    // 7. The push, after the commit and the receipt.
    if (auto* sync = ServiceRegistry::instance().find<PowerSyncService>()) {
        startDetached(sync->processSyncQueue(), u"PowerSyncService"_s);
        if (guard)
            emit checkoutStep(u"push"_s);
    }
    co_return finish(true);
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
    startDetached(Navigator::instance()->pushPage(QUrl(u"qrc:/activities/business/catalogue/ListingDetailView.qml"_s),
                                                  {{u"listingId"_s, listingId}}),
                  u"PosScannerController"_s);
}
