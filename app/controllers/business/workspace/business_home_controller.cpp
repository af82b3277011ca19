/*
 * Keeps the business workspace's state. On init it reads the business name, role and user name
 * from the session, copies what the other tabs read into BusinessHomeValues, and starts several
 * things: the memberships fetch, the dashboard fetch, the watch on today's local sales and a
 * forced pull. Each figure of the dashboard answer is read on its own, and a value out of range is
 * listed as unavailable instead of being taken. visibleTabs joins tabKeysForRole with tabTable, so
 * a tab's index depends on the role's order. onClose ends the page's tasks and drops the watch.
 * The ways out go through BusinessController, SessionManager and Navigator.
 */
#include "controllers/business/workspace/business_home_controller.h"

#include "api/auth_api.h"
#include "api/business_orders_api.h"
#include "controllers/business/common/business_home_values.h"
#include "controllers/business/common/sales_history.h"
#include "controllers/common/business_controller.h"
#include "core/clock.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "helpers/money.h"
#include "helpers/outside_values.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"

#include <QPointer>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {
// The session's role is matched against these exactly, case included, so "admin" is none of the
// four roles and gets only the dashboard.
const QString kAdmin = u"ADMIN"_s;
const QString kCashier = u"CASHIER"_s;
const QString kInventoryManager = u"INVENTORY_MANAGER"_s;
const QString kSalesRep = u"SALES_REP"_s;

// A value of the wrong kind stops the reading of the figures at its key.
[[noreturn]] void wrongKind(const char* key)
{
    throw ApiError(ApiError::TypeError, u"%1 has the wrong type"_s.arg(QLatin1String(key)));
}

// An amount in major units through the reader of outside numbers: 0 when
// absent or null, nothing when out of range (the figure is unavailable).
std::optional<double> readAmount(const Json& data, const char* key)
{
    const Json* v = Outside::memberOf(data, key);
    if (Outside::isAbsent(v))
        return 0.0;
    // A number sent as a string, such as "12", is of the wrong kind and throws; it is not read as
    // 12.
    if (!v->is_number())
        wrongKind(key);
    return Outside::majorAmount(*v);
}

// A count: whole and not negative (and one the screen's integer holds); 0
// when absent or null, nothing when out of range.
std::optional<int> readCount(const Json& data, const char* key)
{
    const Json* v = Outside::memberOf(data, key);
    if (Outside::isAbsent(v))
        return 0;
    if (!v->is_number())
        wrongKind(key);
    // The reader gives nothing for a value that is not a whole, non-negative quantity.
    const auto count = Outside::quantity(*v);
    // The screen's property is an int, so a count past its bound is unavailable rather than
    // wrapped: 3000000000 is above 2147483647 and gives nothing.
    if (!count || *count > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*count);
}

// Unlike the number readers, this looks the key up directly in the object. Absent or null gives
// "", and a number or an object there throws.
QString readText(const Json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end() || it->is_null())
        return {};
    if (!it->is_string())
        wrongKind(key);
    return QString::fromStdString(it->get<std::string>());
}

// Sets `changed` only when the value differs and never clears it, so one flag gathers every field
// of an answer, and an answer equal to the last emits nothing.
template<typename T>
void assign(T& field, const T& value, bool& changed)
{
    if (field == value)
        return;
    field = value;
    changed = true;
}

// Takes a figure of the answer: one out of range is named unavailable and
// shown as 0 (never as a wrong number).
template<typename T>
void takeFigure(T& field, const std::optional<T>& value, const QString& name, QStringList& unavailable, bool& changed)
{
    // For example, an out-of-range inventory_count appends "inventoryCount" and sets
    // m_inventoryCount to 0 through value_or(T{}).
    if (!value)
        unavailable << name;
    assign(field, value.value_or(T{}), changed);
}

// How the business's tabs find the home's values: installed when the
// library loads, before any tab is built.
const bool kHomeValuesInstalled = [] {
    // The registry is searched at each call, so the tabs reach whichever home is registered now,
    // or null when there is none.
    BusinessHomeValues::install([]() -> BusinessHomeValues* {
        auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
        return home ? home->values() : nullptr;
    });
    return true;
}();
} // namespace

// The table is built once, on the first call; the lambda only prefixes "qrc:/" to each page path.
const QHash<QString, BusinessHomeController::TabSpec>& BusinessHomeController::tabTable()
{
    const auto page = [](const char* path) { return QUrl(u"qrc:/"_s + QLatin1String(path)); };
    // One line per tab.
    static const QHash<QString, TabSpec> table{
        {u"dashboard"_s, {u"dashboard"_s, u"Dashboard"_s, page("activities/business/workspace/DashboardTab.qml")}},
        {u"inbox"_s, {u"inbox"_s, u"Inbox"_s, page("activities/business/inbox/BusinessInboxTab.qml")}},
        {u"pos"_s, {u"pos"_s, u"POS"_s, page("activities/business/pos/PosScannerView.qml")}},
        {u"inventory"_s, {u"inventory"_s, u"Inventory"_s, page("activities/business/catalogue/InventoryView.qml")}},
        {u"suppliers"_s, {u"suppliers"_s, u"Suppliers"_s, page("activities/business/suppliers/SuppliersView.qml")}},
        {u"sales"_s, {u"sales"_s, u"Sales"_s, page("activities/business/sales/SalesView.qml")}},
        {u"salesrep"_s, {u"salesrep"_s, u"Sales Rep"_s, page("activities/business/sales_reps/SalesRepsView.qml")}},
        {u"quotes"_s, {u"quotes"_s, u"Quotes"_s, page("activities/business/quotes/QuotesView.qml")}},
        {u"customers"_s, {u"customers"_s, u"Customers"_s, page("activities/business/customers/CustomersView.qml")}},
        {u"campaigns"_s, {u"campaigns"_s, u"Ad Campaigns"_s, page("activities/business/campaigns/AdCampaignsView.qml")}},
        {u"orders"_s, {u"orders"_s, u"Orders"_s, page("activities/business/orders/BusinessOrdersView.qml")}},
        {u"billing"_s, {u"billing"_s, u"Revenue"_s, page("activities/business/billing/BillingWalletView.qml")}},
        {u"settings"_s, {u"settings"_s, u"Settings"_s, page("activities/business/settings/BusinessSettingsView.qml")}},
    };
    return table;
}

BusinessHomeController::BusinessHomeController(QObject* parent)
    : Controller(parent), m_values(new BusinessHomeValues(this))
{
    // The BusinessController is created here and put in the registry; the pointer the registry
    // hands back is the one kept.
    m_businessController = ServiceRegistry::instance().put(new BusinessController());
}

void BusinessHomeController::fillValues()
{
    // Runs on init and again after every dashboard fetch, whether it succeeded or failed, so the
    // tabs see both the session's role and the answer's fields.
    m_values->setUserRole(m_userRole);
    m_values->setStaffId(m_staffId);
    m_values->setAffiliateCode(m_affiliateCode);
    m_values->setBusinessSubdomain(m_businessSubdomain);
    m_values->setBusinessCurrency(m_businessCurrency);
}

BusinessHomeController::~BusinessHomeController() = default;

void BusinessHomeController::onInit()
{
    m_businessName = SessionManager::getBusinessName();
    m_userRole = SessionManager::getUserRole();
    m_userName = SessionManager::getUserName();
    // The values and fields are filled before the signal, so bindings that re-read on
    // sessionValuesChanged see the new role and name.
    fillValues();
    emit sessionValuesChanged();
    if (m_businessController)
        startDetached(m_businessController->fetchMemberships(), u"BusinessController"_s);
    startDetached(fetchDashboardStats(), u"BusinessHomeController"_s);
    watchTodaysSales();
    startForcedPull(u"Failed to trigger background sync onInit: "_s);
}

void BusinessHomeController::onClose()
{
    // After this, the guards of running tasks no longer hold, so a dashboard answer or a failed
    // switch that comes later is not applied.
    m_tasks.close();
    m_todaysWatch.reset();
}

void BusinessHomeController::watchTodaysSales()
{
    // Dropping the old watch first means a second call (from reloadDashboard) replaces it. With no
    // database or no business id, no watch remains and m_localTodaysSales keeps its last value.
    m_todaysWatch.reset();
    auto* database = ServiceRegistry::instance().find<AppDatabase>();
    const QString businessId = SessionManager::getBusinessId();
    if (!database || businessId.isEmpty())
        return;
    // Today as a calendar day, both bounds included (as the sales history's
    // ranges are).
    const QDate today = Clock::now().date();
    // The scope is captured by value, so the watch keeps the day it was made. After midnight only
    // another call moves it to the new day.
    SalesHistory::LocalScope scope;
    scope.businessId = businessId;
    scope.from = QDateTime(today, QTime(0, 0));
    scope.to = QDateTime(today, QTime(23, 59, 59, 999));
    // A commit to any of these four tables runs the read again.
    m_todaysWatch = database->watchCustom<qint64>(
        {u"sub_orders"_s, u"order_items"_s, u"listings"_s, u"business_customers"_s},
        [scope](DatabaseExecutor& ex) { return SalesHistory::readLocal(ex, scope).revenue; },
        [this, businessId](const qint64& revenue) {
            // Another business's or session's sales are not this page's.
            if (SessionManager::getBusinessId() != businessId)
                return;
            const double major = Money::toMajor(revenue);
            // An unchanged figure emits nothing, so commits that do not touch today's revenue
            // cause no redraw.
            if (major == m_localTodaysSales)
                return;
            m_localTodaysSales = major;
            emit dashboardChanged();
        });
    // A failed read is only logged, and the local figure keeps its last value.
    connect(m_todaysWatch.get(), &QueryWatch::failed, this,
            [](const QString& error) { debugLog(u"Error reading today's sales: "_s + error); });
}

bool BusinessHomeController::isAdmin() const { return m_userRole == kAdmin; }
bool BusinessHomeController::isCashier() const { return m_userRole == kCashier; }
bool BusinessHomeController::isInventoryManager() const { return m_userRole == kInventoryManager; }
bool BusinessHomeController::isSalesRep() const { return m_userRole == kSalesRep; }
// These tests match the role's tab lists: a cashier passes canAccessPOS but not
// canAccessSuppliers, and has a pos tab but no suppliers tab.
bool BusinessHomeController::canAccessSales() const { return isAdmin() || isSalesRep(); }
bool BusinessHomeController::canAccessSuppliers() const { return isAdmin() || isInventoryManager(); }
bool BusinessHomeController::canAccessInventory() const { return isAdmin() || isInventoryManager() || isSalesRep(); }
bool BusinessHomeController::canAccessPOS() const { return isAdmin() || isCashier() || isInventoryManager(); }

QStringList BusinessHomeController::tabKeysForRole(const QString& role)
{
    // The order of the keys is the order of the tabs. For a cashier it is dashboard, inbox, pos,
    // orders, quotes, so index 2 is pos.
    QStringList keys{u"dashboard"_s};
    if (role == kSalesRep)
        keys << u"inventory"_s << u"sales"_s << u"billing"_s;
    else if (role == kCashier)
        keys << u"inbox"_s << u"pos"_s << u"orders"_s << u"quotes"_s;
    else if (role == kInventoryManager)
        keys << u"inbox"_s << u"pos"_s << u"inventory"_s << u"suppliers"_s << u"customers"_s << u"orders"_s
             << u"quotes"_s;
    else if (role == kAdmin)
        keys << u"inbox"_s << u"pos"_s << u"inventory"_s << u"suppliers"_s << u"sales"_s << u"salesrep"_s
             << u"quotes"_s << u"customers"_s << u"campaigns"_s << u"orders"_s << u"billing"_s << u"settings"_s;
    // Any other role, the empty one included, gets the least access.
    return keys;
}

// Built anew at each call; the icon comes from the key, such as
// "qrc:/activities/business/icons/pos.svg" for pos.
QVariantList BusinessHomeController::visibleTabs() const
{
    QVariantList tabs;
    for (const QString& key : tabKeysForRole(m_userRole)) {
        const TabSpec tab = tabTable().value(key);
        QString label = tab.label;
        // A sales rep's inventory tab is the referral catalogue.
        if (key == u"inventory"_s && isSalesRep())
            label = u"Listings"_s;
        tabs.append(QVariantMap{{u"key"_s, key},
                                {u"label"_s, label},
                                {u"icon"_s, u"qrc:/activities/business/icons/%1.svg"_s.arg(key)},
                                {u"page"_s, tab.page}});
    }
    return tabs;
}

void BusinessHomeController::onTabTapped(int index)
{
    // An index outside the role's tabs, such as 5 for a cashier's five tabs, or the tab already
    // selected, changes nothing and emits nothing.
    if (index < 0 || index >= visibleTabs().size() || index == m_selectedTabIndex)
        return;
    m_selectedTabIndex = index;
    emit selectedTabIndexChanged();
}

// A key the role has no tab for, such as "suppliers" for a cashier, does nothing.
void BusinessHomeController::navigateToTabKey(const QString& key)
{
    const QVariantList tabs = visibleTabs();
    for (int i = 0; i < tabs.size(); ++i) {
        if (tabs[i].toMap().value(u"key"_s).toString() == key) {
            onTabTapped(i);
            return;
        }
    }
}

QCoro::Task<void> BusinessHomeController::fetchDashboardStats()
{
    // Only the latest request's answer is applied; the figures stay loading
    // until it ends.
    TaskGuard guard = m_tasks.latest(m_dashboardLoads, m_dashboardLoading);
    QString error;
    bool changed = false;
    bool currencyChanged = false;
    try {
        auto call = BusinessOrdersApi::getDashboardStats();
        const ResultMap answer = co_await std::move(call);
        // The guard stops holding when a newer dashboard request has started or the page has
        // closed. The stale answer then changes nothing.
        if (!guard)
            co_return;
        {
            const auto data = answer.find("data");
            // Only an answer with status "success" and an object under "data" is read. Anything
            // else keeps the last figures and records the backend's message, or the general text
            // when that message is empty.
            if (jsonText(answer, "status") == u"success"_s && data != answer.end() && data->is_object()) {
                // A figure out of range is unavailable (shown so, never
                // as 0 or a wrong number); the others are taken.
                QStringList unavailable;
                takeFigure(m_todaysSales, readAmount(*data, "todays_sales"), u"todaysSales"_s, unavailable, changed);
                takeFigure(m_inventoryCount, readCount(*data, "inventory_count"), u"inventoryCount"_s, unavailable, changed);
                takeFigure(m_pendingQuotes, readCount(*data, "pending_quotes"), u"pendingQuotes"_s, unavailable, changed);
                takeFigure(m_activeOrders, readCount(*data, "active_orders"), u"activeOrders"_s, unavailable, changed);
                takeFigure(m_activeStaff, readCount(*data, "active_staff"), u"activeStaff"_s, unavailable, changed);
                // No currency named: not known here (the settings' currency
                // may be; see BusinessCurrency).
                assign(m_businessCurrency, readText(*data, "business_currency").trimmed(), currencyChanged);
                assign(m_businessSubdomain, readText(*data, "business_subdomain"), changed);
                takeFigure(m_todaysAffiliateEarnings, readAmount(*data, "todays_affiliate_earnings"),
                       u"todaysAffiliateEarnings"_s, unavailable, changed);
                takeFigure(m_affiliateSalesCount, readCount(*data, "total_affiliate_sales_count"), u"affiliateSalesCount"_s, unavailable, changed);
                takeFigure(m_affiliateListingsCount, readCount(*data, "affiliate_listings_count"),
                       u"affiliateListingsCount"_s, unavailable, changed);
                for (const QString& name : std::as_const(unavailable))
                    debugLog(u"Dashboard: the figure %1 is out of range"_s.arg(name));
                // The list is taken even when it is empty, which clears the figures a previous
                // answer marked unavailable.
                assign(m_unavailableFigures, unavailable, changed);
                assign(m_affiliateCode, readText(*data, "affiliate_code"), changed);
                assign(m_staffId, readText(*data, "staff_id"), changed);
            } else {
                const QString message = jsonText(answer, "message");
                error = message.isEmpty() ? u"Could not load the dashboard figures"_s : message;
                debugLog(u"Error fetching dashboard stats: "_s + error);
            }
        }
    } catch (const std::exception& e) {
        // A failure from a request that is no longer the latest is dropped silently and does not
        // set the error.
        if (!guard)
            co_return;
        debugLog(u"Error fetching dashboard stats: "_s + QString::fromUtf8(e.what()));
        error = u"Could not load the dashboard figures"_s;
    }
    // This runs on both paths; after a failure it copies the values left from the last success.
    fillValues();
    if (changed)
        emit dashboardChanged();
    if (currencyChanged)
        emit businessCurrencyChanged();
    m_dashboardError = error;
    // The loading flag goes off, which tells the new state.
    guard.release();
}

QCoro::Task<void> BusinessHomeController::switchBusiness(QString businessId)
{
    QPointer<BusinessController> business(m_businessController);
    if (!business)
        co_return;
    // The guard is taken before the wait, so a close during the switch also stops the fetch that
    // follows a failed switch.
    TaskGuard guard = m_tasks.start();
    auto call = business->switchBusiness(businessId);
    const bool switched = co_await std::move(call);
    // A successful switch has replaced this route: the new business's home
    // fetches its own figures. After a failure this page stays and its
    // figures are fetched again, unless it closed or its session ended
    // meanwhile.
    if (!switched && guard)
        startDetached(fetchDashboardStats(), u"BusinessHomeController"_s);
}

QCoro::Task<void> BusinessHomeController::goToMarketplace()
{
    QPointer<BusinessController> business(m_businessController);
    if (!business)
        co_return;
    // No business id means leaving the business. The outcome is not checked, and no task of the
    // page is involved.
    auto call = business->switchBusiness(std::nullopt);
    co_await std::move(call);
}

QCoro::Task<void> BusinessHomeController::logout()
{
    try {
        auto call = AuthApi::logout();
        co_await std::move(call);
    } catch (const std::exception& e) {
        // A failed sign-out call is only logged, and the local sign-out still goes ahead.
        debugLog(u"Logout API error: "_s + QString::fromUtf8(e.what()));
    }
    // Signed out here whatever the backend answered.
    SessionManager::clearSession();
    // The whole route stack is replaced, so no business page stays behind the marketplace.
    Navigator::instance()->replaceAll(u"/marketplace-home"_s);
}

void BusinessHomeController::reloadDashboard()
{
    // Starts a new latest request, and any answer still under way from the earlier one is then
    // ignored.
    startDetached(fetchDashboardStats(), u"BusinessHomeController"_s);
    // Read again for the day it is now.
    watchTodaysSales();
}

void BusinessHomeController::startSwitchBusiness(const QString& businessId)
{
    startDetached(switchBusiness(businessId), u"BusinessHomeController"_s);
}

void BusinessHomeController::startGoToMarketplace()
{
    startDetached(goToMarketplace(), u"BusinessHomeController"_s);
}

void BusinessHomeController::startLogout()
{
    startDetached(logout(), u"BusinessHomeController"_s);
}

QString BusinessHomeController::roleLabel(const QString& role)
{
    if (role == kAdmin)
        return u"Admin"_s;
    if (role == kCashier)
        return u"Cashier"_s;
    if (role == kInventoryManager)
        return u"Inventory Manager"_s;
    if (role == kSalesRep)
        return u"Sales Rep"_s;
    // A role outside the table, such as "OWNER", is shown as its own text and, in roleColor, in
    // the grey #727986.
    return role;
}

QString BusinessHomeController::roleColor(const QString& role)
{
    if (role == kAdmin)
        return u"#2F65F6"_s;
    if (role == kCashier)
        return u"#35A79C"_s;
    if (role == kInventoryManager)
        return u"#E67E22"_s;
    if (role == kSalesRep)
        return u"#8E44AD"_s;
    return u"#727986"_s;
}

QString BusinessHomeController::initials(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return u"?"_s;
    // The name is split on single spaces: "north star" gives "NS", "north" gives "N", and "a  b"
    // (two spaces) still gives "AB" because the last part is used.
    const QStringList parts = trimmed.split(u' ');
    QString letters = parts.first().left(1);
    if (parts.size() > 1)
        letters += parts.last().left(1);
    return letters.toUpper();
}
