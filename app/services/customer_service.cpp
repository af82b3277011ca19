/*
 * Merges the current business's customers with the backend and serves links and searches of
 * registered users. Each runs as a coroutine that checks its TaskGuard after every await and stops
 * quietly once the guard reports the task ended. Backend JSON is read through small helpers that
 * treat a missing or null member as absent and throw std::invalid_argument on a wrong type.
 * customerFromJson builds on these helpers and throws RefusedNumber for amounts that Outside
 * refuses, which the merge skips one customer at a time. A merge shares its guard through
 * m_runningMerge, so abandonEndedMerge can end it once its session is gone, and linkRegisteredUser
 * waits on mergeFinished before starting its own merge.
 */
#include "services/customer_service.h"

#include "api/api_client.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/iso_time.h"
#include "helpers/outside_values.h"
#include "storage/session_manager.h"

#include <cmath>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Compared before clearing the message, so a failure message set during the run stays shown.
const QString kSyncing = u"Syncing customers..."_s;

// Builds the message for a member that is present but has the wrong type.
[[noreturn]] void wrongType(const char* key, const char* what)
{
    throw std::invalid_argument(std::string("customer \"") + key + "\" is not " + what);
}

} // namespace

// Named, not file-local: a coroutine's frame holds one.
namespace CustomerSync {
// A customer with a number the reader of outside numbers refuses: skipped
// and logged, the others are stored.
struct RefusedNumber : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};
} // namespace CustomerSync

namespace {

using CustomerSync::RefusedNumber;

// Null and missing are treated alike: both give nullptr, so "email": null reads as no email.
const Json* member(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

// Gives nullopt when the member is absent or null; a present non-string throws, so "phone_number":
// 5 fails the whole customer.
std::optional<QString> optionalText(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (!v)
        return std::nullopt;
    if (!v->is_string())
        wrongType(key, "a text");
    return QString::fromStdString(v->get<std::string>());
}

// Absent, null and non-string all throw the same message, unlike optionalText.
QString requiredText(const Json& object, const char* key)
{
    const Json* v = member(object, key);
    if (!v || !v->is_string())
        throw std::invalid_argument(std::string("a customer without a text \"") + key + "\"");
    return QString::fromStdString(v->get<std::string>());
}

// Gives nullopt when absent; a present time that cannot be read throws instead of falling back.
std::optional<QDateTime> optionalTime(const Json& object, const char* key)
{
    const std::optional<QString> text = optionalText(object, key);
    if (!text)
        return std::nullopt;
    // A time without a zone is UTC, as every time the backend sends.
    std::optional<QDateTime> time = parseIsoTime(*text);
    if (!time)
        throw std::invalid_argument(std::string("customer \"") + key + "\" is not an ISO-8601 time");
    return time;
}

Json textOrNull(const std::optional<QString>& v)
{
    // Absent optional texts go out as JSON null rather than being left out.
    return v ? Json(v->toStdString()) : Json(nullptr);
}

} // namespace

CustomerService::CustomerService(AppDatabase* database, QObject* parent)
    : Controller(parent)
    , m_db(database)
{
    // A sign-out, a sign-in or a business switch ends the merge of the
    // session before at once, so the indicator does not stay busy.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &CustomerService::abandonEndedMerge);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &CustomerService::abandonEndedMerge);
}

CustomerService::~CustomerService() = default;

LocalRepository& CustomerService::localRepo()
{
    // Created on first use rather than in the constructor; if no database is found it throws, and
    // the next call tries again.
    if (!_localRepo) {
        AppDatabase* db = m_db ? m_db : ServiceRegistry::instance().find<AppDatabase>();
        if (!db)
            throw std::runtime_error("no local database is registered");
        _localRepo = std::make_unique<LocalRepository>(db);
    }
    return *_localRepo;
}

void CustomerService::abandonEndedMerge()
{
    if (!m_syncing)
        return;
    // A merge of the current session is left running; only a merge whose guard has expired or
    // whose session ended is abandoned.
    const std::shared_ptr<TaskGuard> running = m_runningMerge.lock();
    if (running && running->sameSession())
        return;
    debugLog(u"Customer sync abandoned: the session changed."_s);
    // The abandoned coroutine finds its guard false at its next resume and returns early, so the
    // progress reset and mergeFinished here stand in for its own.
    m_merges.abandon();
    setProgress(1.0);
    if (m_syncMessage == kSyncing)
        setMessage(QString());
    emit mergeFinished();
}

void CustomerService::setProgress(double value)
{
    // Exact comparison is enough because only 0.0 and 1.0 are ever set, and the signal fires only
    // on a change.
    if (m_syncProgress == value)
        return;
    m_syncProgress = value;
    emit syncProgressChanged();
}

void CustomerService::setMessage(const QString& value)
{
    if (m_syncMessage == value)
        return;
    m_syncMessage = value;
    emit syncMessageChanged();
}

LocalBusinessCustomer CustomerService::customerFromJson(const Json& object)
{
    if (!object.is_object())
        throw std::invalid_argument("a customer that is not a JSON object");
    LocalBusinessCustomer c;
    c.id = requiredText(object, "id");
    c.businessId = requiredText(object, "business_id");
    // user_id and name default to empty text; the other optional texts stay nullopt.
    c.userId = optionalText(object, "user_id").value_or(QString());
    c.name = optionalText(object, "name").value_or(QString());
    c.phone = optionalText(object, "phone_number");
    c.email = optionalText(object, "email");
    c.address = optionalText(object, "address");
    // Amounts in minor units, through the reader of outside numbers; the
    // voucher balance's fraction is rounded, never 0.
    c.totalSpent = 0.0;
    // An absent or null total stays 0. A present value that Outside::amount refuses throws
    // RefusedNumber, which the merge treats as a skip rather than a failure.
    if (const Json* v = member(object, "total_spent")) {
        const auto spent = Outside::amount(*v);
        if (!spent)
            throw RefusedNumber("\"total_spent\" is not an amount");
        c.totalSpent = *spent;
    }
    c.voucherCode = optionalText(object, "voucher_code");
    c.voucherBalance = 0;
    if (const Json* v = member(object, "voucher_balance")) {
        const auto balance = Outside::wholeAmount(*v);
        if (!balance)
            throw RefusedNumber("\"voucher_balance\" is not an amount");
        c.voucherBalance = *balance;
    }
    c.lastPurchaseDate = optionalTime(object, "last_purchase_date");
    // A missing created or updated time takes the current time, so every stored row has both.
    c.createdAt = optionalTime(object, "created_at").value_or(Clock::now());
    c.updatedAt = optionalTime(object, "updated_at").value_or(Clock::now());
    return c;
}

QCoro::Task<QList<LocalBusinessCustomer>> CustomerService::getLocalCustomers()
{
    auto task = localRepo().getBusinessCustomers(SessionManager::getBusinessId());
    co_return co_await std::move(task);
}

QCoro::Task<void> CustomerService::syncCustomers()
{
    // Read before any await, so the local read uses the business of the session the merge started
    // in.
    const QString businessId = SessionManager::getBusinessId();
    // A merge of an ended session gives way; one of this session drops
    // this request.
    abandonEndedMerge();
    if (m_syncing)
        co_return;
    // The message and progress first, so that an observer never sees the
    // run busy with the previous run's message; the busy flag goes on with
    // the guard.
    setMessage(kSyncing);
    setProgress(0.0);
    // Shared so that abandonEndedMerge can inspect it through m_runningMerge without owning it;
    // the coroutine frame keeps it alive.
    const auto running = std::make_shared<TaskGuard>(m_merges.start(m_syncing));
    TaskGuard& guard = *running;
    if (!guard)
        co_return;
    m_runningMerge = running;
    try {
        LocalRepository& repo = localRepo();
        auto reading = repo.getBusinessCustomers(businessId);
        const QList<LocalBusinessCustomer> locals = co_await std::move(reading);
        // The guard is checked on every resume: an abandoned merge returns here without sending or
        // storing.
        if (!guard)
            co_return;
        Json customers = Json::array();
        // Every local customer is sent, but with only these fields.
        for (const LocalBusinessCustomer& c : locals) {
            Json o = Json::object();
            o["id"] = c.id.toStdString();
            o["name"] = c.name.toStdString();
            o["phone_number"] = textOrNull(c.phone);
            o["email"] = textOrNull(c.email);
            o["address"] = textOrNull(c.address);
            o["total_spent"] = c.totalSpent;
            o["created_at"] = LocalRepository::isoTime(c.createdAt).toStdString();
            customers.push_back(std::move(o));
        }
        Json body = Json::object();
        body["customers"] = std::move(customers);
        // Sent for the merge's own session, whatever it awaited before.
        auto sending = [&] {
            // SendAs tags the request with the guard's session generation; it lives only within
            // this lambda.
            ApiClient::SendAs as(guard.session().generation);
            return m_api.syncCustomers(std::move(body));
        }();
        const ApiResponse response = co_await std::move(sending);
        if (!guard)
            co_return;
        // Any other status ends the merge without storing anything and without a failure message;
        // only a 200 with success true stores customers.
        if (response.statusCode == 200) {
            const Json answer = parseJson(response);
            if (!answer.is_object())
                throw std::invalid_argument("the answer is not a JSON object");
            const auto success = answer.find("success");
            if (success == answer.end() || !success->is_boolean())
                throw std::invalid_argument("\"success\" is not a boolean");
            if (success->get<bool>()) {
                // A missing or null list counts as an empty answer; a value that is not a list
                // throws and fails the whole merge.
                const Json* list = member(answer, "customers");
                if (list && !list->is_array())
                    throw std::invalid_argument("\"customers\" is not a list");
                if (list) {
                    for (const Json& object : *list) {
                        LocalBusinessCustomer customer;
                        try {
                            // Only RefusedNumber skips a single customer. A wrong type, a missing
                            // id or an unreadable time escapes to the outer catch and stops the
                            // merge, and the customers already stored stay stored.
                            customer = customerFromJson(object);
                        } catch (const RefusedNumber& e) {
                            debugLog(u"Customer sync: skipped a customer (id %1): %2"_s.arg(
                                jsonText(object, "id"), QString::fromUtf8(e.what())));
                            continue;
                        }
                        // Stored one at a time, in the answer's order, with a guard check after
                        // each.
                        auto storing = repo.storeMergedBusinessCustomer(customer);
                        co_await std::move(storing);
                        if (!guard)
                            co_return;
                    }
                }
            }
        }
    } catch (const std::exception& e) {
        // An abandoned merge fails silently, because abandonEndedMerge has already reset the
        // progress and emitted mergeFinished.
        if (!guard)
            co_return;
        debugLog(u"Customer sync failed: "_s + QString::fromUtf8(e.what()));
        setMessage(u"Customer sync failed"_s);
    }
    // Releasing the guard ends the busy flag before progress reaches 1.0 and mergeFinished fires,
    // so linkRegisteredUser's loop finds m_syncing off when it wakes.
    guard.release();
    setProgress(1.0);
    if (m_syncMessage == kSyncing)
        setMessage(QString());
    emit mergeFinished();
}

QCoro::Task<std::optional<LocalBusinessCustomer>> CustomerService::linkRegisteredUser(QString userId)
{
    // Guarded by m_tasks, which abandonEndedMerge leaves alone.
    TaskGuard guard = m_tasks.start();
    try {
        auto sending = m_api.addRegisteredUser(userId);
        const ApiResponse response = co_await std::move(sending);
        if (!guard)
            co_return std::nullopt;
        // 201 counts as success as well; any other status gives nullopt without a log line.
        if (response.statusCode != 200 && response.statusCode != 201)
            co_return std::nullopt;
        const Json answer = parseJson(response);
        if (!answer.is_object() || answer.value("success", Json()) != Json(true))
            co_return std::nullopt;
        // A merge under way sent its list before the link: wait for it, then
        // merge again so the new customer is fetched.
        while (m_syncing) {
            auto finished = qCoro(this, &CustomerService::mergeFinished);
            co_await std::move(finished);
            if (!guard)
                co_return std::nullopt;
        }
        // syncCustomers never throws, and it returns at once if a merge of this session is
        // running; the row is then read as that merge leaves it.
        auto merging = syncCustomers();
        co_await std::move(merging);
        if (!guard)
            co_return std::nullopt;
        const Json* customer = member(answer, "customer");
        if (!customer || !customer->is_object())
            co_return std::nullopt;
        const Json* id = member(*customer, "id");
        if (!id || !id->is_string())
            co_return std::nullopt;
        // Read by id from the local store, so the result is nullopt when no merge stored that
        // customer.
        auto reading = localRepo().getBusinessCustomerById(QString::fromStdString(id->get<std::string>()));
        std::optional<LocalBusinessCustomer> row = co_await std::move(reading);
        if (!guard)
            co_return std::nullopt;
        co_return row;
    } catch (const std::exception& e) {
        debugLog(u"Link registered user failed: "_s + QString::fromUtf8(e.what()));
        co_return std::nullopt;
    }
}

QCoro::Task<Json> CustomerService::searchUsers(QString query)
{
    // An empty query returns an empty list without sending a request.
    if (query.isEmpty())
        co_return Json::array();
    TaskGuard guard = m_tasks.start();
    try {
        auto sending = m_api.searchUsers(query);
        const ApiResponse response = co_await std::move(sending);
        if (!guard)
            co_return Json::array();
        if (response.statusCode != 200)
            co_return Json::array();
        const Json answer = parseJson(response);
        if (!answer.is_object() || answer.value("success", Json()) != Json(true))
            co_return Json::array();
        // A "users" list is returned as it is; a single "user" is wrapped into a one-item list.
        if (const Json* users = member(answer, "users")) {
            if (!users->is_array())
                throw std::invalid_argument("\"users\" is not a list");
            co_return *users;
        }
        if (const Json* user = member(answer, "user"))
            co_return Json::array({*user});
        co_return Json::array();
    } catch (const std::exception& e) {
        debugLog(u"Search users failed: "_s + QString::fromUtf8(e.what()));
        co_return Json::array();
    }
}
