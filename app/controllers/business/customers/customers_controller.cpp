/*
 * Controller of the customers page. On init it makes sure a CustomerService exists and schedules a
 * load that syncs and then reads the local customers, keeping the list or an error text.
 * filteredCustomers turns that list, narrowed by the search query, into cards. User search and
 * linking run as detached coroutines under task guards from m_tasks, and results are applied only
 * while a guard holds. A successful link reloads the list.
 */
#include "controllers/business/customers/customers_controller.h"

#include "api/api_types.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "helpers/money.h"
#include "core/toast_helper.h"
#include "services/customer_service.h"

#include <QTimer>

using namespace Qt::StringLiterals;

CustomersController::CustomersController(QObject* parent) : Controller(parent) {}

CustomersController::~CustomersController() = default;

void CustomersController::onInit()
{
    // Called only so the service is registered before the first load needs it.
    service();
    // After the first frame: the page shows before the merge starts.
    QTimer::singleShot(0, this, [this] { startLoadCustomers(); });
}

void CustomersController::onClose()
{
    m_tasks.close();
}

CustomerService* CustomersController::service()
{
    auto& registry = ServiceRegistry::instance();
    if (auto* s = registry.find<CustomerService>())
        return s;
    // Made and registered on first need, so later calls find the same one.
    return registry.put(new CustomerService(), true);
}

QString CustomersController::maskVoucher(const QString& code)
{
    const QString bullets = u"••••"_s;
    // "ABCD1234" shows as "••••1234"; a code of four characters or fewer shows only the bullets.
    return code.size() > 4 ? bullets + code.right(4) : bullets;
}

QVariantMap CustomersController::cardOf(const LocalBusinessCustomer& c)
{
    const auto stamp = [](const QDateTime& t) { return t.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s); };
    // An empty code counts as no voucher.
    const bool hasVoucher = c.voucherCode && !c.voucherCode->isEmpty();
    // totalSpent is held as a real minor amount, so it is made whole minor units before the
    // conversion to major units.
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
    const auto text = [&](const QString& key) {
        const QVariant v = user.value(key);
        // Null values count as empty, so the fallbacks below apply to them.
        return v.isNull() ? QString() : v.toString();
    };
    // Trimmed, so a missing first or last name leaves no stray space: first "Ann" with a null last
    // name gives "Ann". The name field is used only when both are empty.
    QString title = (text(u"first_name"_s) + u" "_s + text(u"last_name"_s)).trimmed();
    if (title.isEmpty())
        title = text(u"name"_s);
    // Tries phone_number, then phone, then email.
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
    // Emitted because the filtered list depends on the query.
    emit filteredChanged();
}

QVariantList CustomersController::filteredCustomers() const
{
    // A case-insensitive substring match on name, phone or email; an empty query keeps every
    // customer.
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
    // Only the latest load, and only in the session and page it began in.
    TaskGuard guard = m_tasks.latest(m_loads, m_loading);
    CustomerService* customerService = service();
    std::optional<QList<LocalBusinessCustomer>> rows;
    QString error;
    try {
        auto merging = customerService->syncCustomers();
        co_await std::move(merging);
        // Checked between the two steps, so a superseded load skips the local read.
        if (!guard)
            co_return;
        auto reading = customerService->getLocalCustomers();
        rows = co_await std::move(reading);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!guard)
        co_return;
    if (!error.isEmpty())
        debugLog(u"Error loading customers: "_s + error);
    // Rows are present only when both steps succeeded. Any exception leaves them absent, and the
    // old list stays.
    if (rows) {
        m_customers = *rows;
        m_errorMessage.clear();
        m_loaded = true;
    } else {
        // The list keeps what it had.
        m_errorMessage = u"Could not load customers"_s;
    }
    // Emitted in both outcomes, so the page sees either the new list or the error.
    emit customersChanged();
    emit filteredChanged();
}

void CustomersController::clearUserResults()
{
    {
        // A search still running does not bring its results back; its
        // flag goes off with this short-lived latest one.
        TaskGuard drop = m_tasks.latest(m_searches, m_searching);
    }
    // Cleared only after the running search is superseded, so that search cannot refill the list
    // afterwards.
    m_userResults.clear();
    emit userResultsChanged();
}

void CustomersController::startSearchUsers(const QString& query)
{
    const QString q = query.trimmed();
    // A blank query starts nothing and leaves the current results.
    if (q.isEmpty())
        return;
    startDetached(searchUsersAPI(q), u"CustomersController"_s);
}

QCoro::Task<void> CustomersController::searchUsersAPI(QString query)
{
    TaskGuard guard = m_tasks.latest(m_searches, m_searching);
    Json users = Json::array();
    try {
        auto searching = service()->searchUsers(query);
        users = co_await std::move(searching);
    } catch (const std::exception& e) {
        debugLog(u"Search users failed: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return;
    guard.release();
    QVariantList rows;
    // A failed search leaves an empty array, and a non-array answer or non-object entries add
    // nothing. Either way the results are replaced, possibly by an empty list.
    if (users.is_array())
        for (const Json& u : users)
            if (u.is_object())
                rows.append(userRowOf(toVariant(u).toMap()));
    m_userResults = rows;
    emit userResultsChanged();
}

void CustomersController::startLinkCustomer(const QString& userId)
{
    // Ignored while a link is running or when the id is empty.
    if (m_linking || userId.isEmpty())
        return;
    // self and id are parameters rather than captures, so they are copied into the coroutine frame
    // and outlive the temporary lambda.
    startDetached([](CustomersController* self, QString id) -> QCoro::Task<void> {
        // The link's result is told only in the session and on the page it
        // was asked in: a link made in one business says nothing in the next.
        TaskGuard guard = self->m_tasks.start();
        const bool ok = co_await self->linkCustomer(id);
        if (!guard)
            co_return;
        ToastHelper::show(ok ? MessageKind::Success : MessageKind::Error, ok ? u"Success"_s : u"Error"_s,
                          ok ? u"Customer added successfully"_s : u"Failed to link customer"_s);
        emit self->linkFinished(id, ok);
    }(this, userId),
                  u"CustomersController"_s);
}

QCoro::Task<bool> CustomersController::linkCustomer(QString userId)
{
    TaskGuard guard = m_tasks.start(m_linking);
    // A refused start reports failure without calling the service.
    if (!guard)
        co_return false;
    std::optional<LocalBusinessCustomer> row;
    try {
        auto linking = service()->linkRegisteredUser(userId);
        row = co_await std::move(linking);
    } catch (const std::exception& e) {
        debugLog(u"Error linking customer: "_s + QString::fromUtf8(e.what()));
    }
    // Success means the service returned a row; an exception counts as failure.
    const bool ok = row.has_value();
    // Closed, signed out or switched: the list is not this session's to
    // refill (whoever asked is gone too).
    if (!guard)
        co_return ok;
    if (ok) {
        // Awaited, so linkFinished is emitted only after the list has been reloaded.
        auto reloading = loadCustomers();
        co_await std::move(reloading);
    }
    co_return ok;
}
