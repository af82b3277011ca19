/*
 * Backs the business's customer list. After the first frame, loadCustomers merges through
 * CustomerService::syncCustomers, then reads the local rows into m_customers, which
 * filteredCustomers filters by the search text and turns into card maps. A user search and the
 * linking of a registered user run alongside, and a successful link reloads the list. Each
 * coroutine copies the shared m_alive flag, the session generation and the business id, and stops
 * applying results once the controller is gone, closed or in another session. Loads and links
 * share m_loads, so isLoading stays on until the last of them ends.
 */
#include "controllers/sales/customers_controller.h"

#include "api/api_types.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "helpers/money.h"
#include "core/snackbar.h"
#include "services/customer_service.h"
#include "storage/session_manager.h"

#include <QTimer>

using namespace Qt::StringLiterals;

CustomersController::CustomersController(QObject* parent) : Controller(parent) {}

// Each coroutine holds its own copy of m_alive, so setting it to false here tells every suspended
// one that this object is gone.
CustomersController::~CustomersController()
{
    *m_alive = false;
}

void CustomersController::onInit()
{
    // Called for its effect: the service is registered before the first load asks for it.
    service();
    // After the first frame: the page shows before the merge starts.
    QTimer::singleShot(0, this, [this] { startLoadCustomers(); });
}

void CustomersController::onClose()
{
    m_closed = true;
}

CustomerService* CustomersController::service()
{
    auto& registry = ServiceRegistry::instance();
    // The first caller creates the service and puts it into the registry; later callers get that
    // same one.
    if (auto* s = registry.find<CustomerService>())
        return s;
    return registry.put(new CustomerService(), true);
}

bool CustomersController::sameSession(quint64 generation, const QString& businessId) const
{
    // All three must hold. A switch of business inside the same session generation also fails the
    // check.
    return !m_closed && SessionManager::sessionGeneration() == generation && SessionManager::getBusinessId() == businessId;
}

void CustomersController::setLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

QString CustomersController::maskVoucher(const QString& code)
{
    const QString bullets = u"••••"_s;
    // Only the last four characters show: "ABCD1234" gives "••••1234", and a code of four
    // characters or fewer gives the bullets alone.
    return code.size() > 4 ? bullets + code.right(4) : bullets;
}

QVariantMap CustomersController::cardOf(const LocalBusinessCustomer& c)
{
    const auto stamp = [](const QDateTime& t) { return t.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s); };
    // An empty code counts as no voucher.
    const bool hasVoucher = c.voucherCode && !c.voucherCode->isEmpty();
    return {{u"id"_s, c.id},
            {u"name"_s, c.name},
            {u"phoneText"_s, c.phone && !c.phone->isEmpty() ? *c.phone : u"No phone"_s},
            {u"email"_s, c.email.value_or(QString())},
            {u"address"_s, c.address.value_or(QString())},
            {u"totalSpent"_s, Money::toMajor(Money::fromMinorReal(c.totalSpent))},
            {u"hasVoucher"_s, hasVoucher},
            {u"voucher"_s, hasVoucher ? maskVoucher(*c.voucherCode) : QString()},
            {u"voucherBalance"_s, Money::toMajor(c.voucherBalance)},
            {u"lastPurchase"_s, c.lastPurchaseDate ? stamp(*c.lastPurchaseDate) : QString()},
            {u"registeredOn"_s, stamp(c.createdAt)}};
}

QVariantMap CustomersController::userRowOf(const QVariantMap& user)
{
    // Null values read as empty text, not as the variant's string form.
    const auto text = [&](const QString& key) {
        const QVariant v = user.value(key);
        return v.isNull() ? QString() : v.toString();
    };
    // First and last name are joined, and trim drops the stray space when one is missing; when
    // both are missing, "name" is used.
    QString title = (text(u"first_name"_s) + u" "_s + text(u"last_name"_s)).trimmed();
    if (title.isEmpty())
        title = text(u"name"_s);
    // The subtitle prefers phone_number, then phone, then email.
    QString subtitle = text(u"phone_number"_s);
    if (subtitle.isEmpty())
        subtitle = text(u"phone"_s);
    if (subtitle.isEmpty())
        subtitle = text(u"email"_s);
    return {{u"id"_s, text(u"id"_s)}, {u"title"_s, title}, {u"subtitle"_s, subtitle}};
}

void CustomersController::setSearchQuery(const QString& query)
{
    if (query == m_searchQuery)
        return;
    m_searchQuery = query;
    emit searchQueryChanged();
    // filteredChanged is emitted as well, because the filtered cards depend on the query.
    emit filteredChanged();
}

QVariantList CustomersController::filteredCustomers() const
{
    // Matching is a case-insensitive substring test on name, phone or email; a blank query keeps
    // every customer.
    const QString q = m_searchQuery.trimmed().toLower();
    QVariantList out;
    for (const LocalBusinessCustomer& c : m_customers) {
        if (!q.isEmpty() && !c.name.toLower().contains(q) && !(c.phone && c.phone->toLower().contains(q))
            && !(c.email && c.email->toLower().contains(q)))
            continue;
        out.append(cardOf(c));
    }
    return out;
}

void CustomersController::startLoadCustomers()
{
    startDetached(loadCustomers(), u"CustomersController"_s);
}

QCoro::Task<void> CustomersController::loadCustomers()
{
    auto alive = m_alive;
    const quint64 generation = SessionManager::sessionGeneration();
    const QString businessId = SessionManager::getBusinessId();
    // The load number is taken before any await, so a load started later supersedes this one.
    const int load = ++m_loadGeneration;
    ++m_loads;
    setLoading(true);
    CustomerService* customerService = service();
    std::optional<QList<LocalBusinessCustomer>> rows;
    QString error;
    try {
        auto merging = customerService->syncCustomers();
        co_await std::move(merging);
        // Checked between the two awaits, so a destroyed controller never reaches
        // getLocalCustomers.
        if (!*alive)
            co_return;
        auto reading = customerService->getLocalCustomers();
        rows = co_await std::move(reading);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Once the controller is destroyed, even its counters must not be touched.
    if (!*alive)
        co_return;
    // The count drops for every finished load, stale or not, so isLoading turns off only when no
    // load or link is still running.
    --m_loads;
    if (m_loads == 0)
        setLoading(false);
    if (!error.isEmpty())
        debugLog(u"Error loading customers: "_s + error);
    // Only the latest load, and only in the business it began in.
    if (load != m_loadGeneration || !sameSession(generation, businessId))
        co_return;
    if (rows) {
        m_customers = *rows;
        m_errorMessage.clear();
        m_loaded = true;
    } else {
        // The list keeps what it had.
        m_errorMessage = u"Could not load customers"_s;
    }
    emit customersChanged();
    emit filteredChanged();
}

void CustomersController::clearUserResults()
{
    // Bumping the number makes any search still in flight drop its answer.
    ++m_searchGeneration;
    m_userResults.clear();
    emit userResultsChanged();
    if (m_isSearching) {
        m_isSearching = false;
        emit isSearchingChanged();
    }
}

void CustomersController::startSearchUsers(const QString& query)
{
    const QString q = query.trimmed();
    if (q.isEmpty())
        return;
    startDetached(searchUsersAPI(q), u"CustomersController"_s);
}

QCoro::Task<void> CustomersController::searchUsersAPI(QString query)
{
    auto alive = m_alive;
    const quint64 generation = SessionManager::sessionGeneration();
    const QString businessId = SessionManager::getBusinessId();
    const int search = ++m_searchGeneration;
    m_isSearching = true;
    emit isSearchingChanged();
    Json users = Json::array();
    try {
        auto searching = service()->searchUsers(query);
        users = co_await std::move(searching);
    } catch (const std::exception& e) {
        debugLog(u"Search users failed: "_s + QString::fromUtf8(e.what()));
    }
    // A superseded search leaves isSearching alone, because the newer search or clearUserResults
    // owns it.
    if (!*alive || search != m_searchGeneration)
        co_return;
    m_isSearching = false;
    emit isSearchingChanged();
    // Results from another session or business are dropped after the spinner stops.
    if (!sameSession(generation, businessId))
        co_return;
    QVariantList rows;
    if (users.is_array())
        for (const Json& u : users)
            if (u.is_object())
                rows.append(userRowOf(toVariant(u).toMap()));
    m_userResults = rows;
    emit userResultsChanged();
}

void CustomersController::startLinkCustomer(const QString& userId)
{
    // Checked here as well, so a second tap while a link runs starts nothing.
    if (m_isLinking || userId.isEmpty())
        return;
    auto alive = m_alive;
    // The lambda captures nothing; this, the id and alive are coroutine parameters, so they are
    // kept in the coroutine frame rather than in a temporary lambda object that is gone once the
    // call returns.
    startDetached([](CustomersController* self, QString id, std::shared_ptr<bool> alive) -> QCoro::Task<void> {
        const bool ok = co_await self->linkCustomer(id);
        // The snackbar and linkFinished are skipped once the page is closed or the controller is
        // gone.
        if (!*alive || self->m_closed)
            co_return;
        SnackbarOptions options;
        options.title = ok ? u"Success"_s : u"Error"_s;
        options.message = ok ? u"Customer added successfully"_s : u"Failed to link customer"_s;
        options.backgroundColor = ok ? QColor(0xFF4CAF50) : QColor::fromRgba(0xFFF44336);
        Snackbar::instance()->show(options);
        emit self->linkFinished(id, ok);
    }(this, userId, alive),
                  u"CustomersController"_s);
}

QCoro::Task<bool> CustomersController::linkCustomer(QString userId)
{
    auto alive = m_alive;
    // Guards direct callers as well as startLinkCustomer.
    if (m_isLinking)
        co_return false;
    const quint64 generation = SessionManager::sessionGeneration();
    const QString businessId = SessionManager::getBusinessId();
    m_isLinking = true;
    emit isLinkingChanged();
    // The link counts as a load, so isLoading stays on across the link and the reload that follows
    // it.
    ++m_loads;
    setLoading(true);
    std::optional<LocalBusinessCustomer> row;
    try {
        auto linking = service()->linkRegisteredUser(userId);
        row = co_await std::move(linking);
    } catch (const std::exception& e) {
        debugLog(u"Error linking customer: "_s + QString::fromUtf8(e.what()));
    }
    if (!*alive)
        co_return false;
    // A link that returned a row but finished in another session counts as failed, and no reload
    // runs.
    const bool ok = row.has_value() && sameSession(generation, businessId);
    if (ok) {
        // Awaited, so the list already holds the new customer when ok is returned; the reload adds
        // its own count, so isLoading does not drop between the two.
        auto reloading = loadCustomers();
        co_await std::move(reloading);
        if (!*alive)
            co_return false;
    }
    --m_loads;
    if (m_loads == 0)
        setLoading(false);
    m_isLinking = false;
    emit isLinkingChanged();
    co_return ok;
}
