#include "services/sync/power_sync_service.h"
#include "services/sync/pull_engine.h"
#include "services/sync/queue_payload.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "api/sync_api.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "helpers/outside_values.h"
#include "services/media_upload_map.h"
#include "services/platform/connectivity.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"

#include <QFileInfo>
#include <QSettings>
#include <QUrl>
#include <QSet>
#include <qcoro/qcorosignal.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

// What one row's backend call came to. `answer` is the normalised answer
// when there was one; `error` the error text a route chose itself.
struct PowerSyncService::Outcome {
    bool ok = false;
    std::optional<Json> answer;
    std::optional<QString> error;
    int httpStatus = 0;
    // The backend refused this change in a way another attempt will not
    // change: only the later changes of the same record wait behind it.
    bool forGood = false;
};

namespace {

bool is2xx(int status) { return status >= 200 && status <= 299; }

bool memberEquals(const Json& map, const char* key, const Json& value)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    return it != map.end() && *it == value;
}

// A member as text, or nullopt when it is absent or null.
std::optional<QString> memberText(const Json& map, const char* key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

// The answer's "message", else its "error", else the whole answer as JSON.
QString answerErrorText(const Json& answer)
{
    if (auto m = memberText(answer, "message"))
        return *m;
    if (auto e = memberText(answer, "error"))
        return *e;
    return QString::fromStdString(answer.dump());
}

// Accepted: a 2xx status with no body at all, or with "status" "success"
// or "success" true.
bool accepted(int status, const Json& answer, bool emptyBody)
{
    return is2xx(status)
        && (emptyBody || memberEquals(answer, "status", "success") || memberEquals(answer, "success", true));
}

// A refusal that another attempt will not change: a 4xx other than 401
// (session), 408 (time-out) and 429 (too many requests).
bool refusedForGood(int status)
{
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
}

// A change the backend or the device refused for good before its request
// could be made (a refused media upload, a media file that is gone).
// What a row whose answer could not be read shows in the failure list.
const QString kNotConfirmed = QStringLiteral("The server did not confirm this change. It will be sent again.");

class RefusedForGood : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool isLocalMedia(const QString& entry)
{
    return !entry.startsWith(u"http"_s);
}

// How a generic, checkout or settings answer came out.
template <class Outcome> Outcome judged(const SyncApiResult& r)
{
    Outcome out;
    out.ok = accepted(r.statusCode, r.map, r.emptyBody);
    out.answer = r.map;
    out.httpStatus = r.statusCode;
    out.forGood = !out.ok && refusedForGood(r.statusCode);
    return out;
}

const Json* member(const Json& map, const char* key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

template <class T> Json orNull(const std::optional<T>& v)
{
    if (!v)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return v->toStdString();
    else
        return *v;
}

// The queue as one run reads it: the rows, oldest first, and the owners of
// the rows that have one.
struct QueueSnapshot {
    QList<LocalSyncQueueItem> rows;
    QHash<qint64, QueueOwner> owners;
};

struct Sale {
    std::optional<LocalOrder> order;
    QList<LocalSubOrder> subOrders;
    QList<LocalOrderItem> items;
};

Json checkoutBody(const Sale& sale)
{
    const LocalOrder& o = *sale.order;
    const LocalSubOrder* first = sale.subOrders.isEmpty() ? nullptr : &sale.subOrders.first();
    Json body = Json::object();
    body["id"] = o.id.toStdString();
    body["order_num"] = o.orderNum.toStdString();
    body["total_amount"] = o.totalAmount;
    body["status"] = o.status.toStdString();
    body["payment_method"] = orNull(o.paymentMethod);
    body["payment_status"] = orNull(o.paymentStatus);
    body["checkout_currency"] = o.checkoutCurrency.value_or(u"NGN"_s).toStdString();
    body["business_customer_id"] = first ? orNull(first->businessCustomerId) : Json(nullptr);
    body["location_id"] = first ? orNull(first->locationId) : Json(nullptr);
    body["pricing_mode"] = first ? orNull(first->pricingMode) : Json("selling");
    body["is_pos"] = true;
    Json items = Json::array();
    for (const LocalOrderItem& i : sale.items) {
        if (i.orderId != o.id)
            continue;
        Json item = Json::object();
        item["id"] = i.id.toStdString();
        item["sub_order_id"] = i.subOrderId.toStdString();
        item["listing_id"] = i.listingId.toStdString();
        item["business_id"] = i.businessId.toStdString();
        item["quantity"] = i.quantity;
        item["price"] = i.price;
        for (const LocalSubOrder& s : sale.subOrders) {
            if (s.id == i.subOrderId) {
                if (s.affiliateCode)
                    item["affiliate_code"] = s.affiliateCode->toStdString();
                break;
            }
        }
        items.push_back(std::move(item));
    }
    body["cart_items"] = std::move(items);
    Json vouchers = Json::object();
    for (const LocalSubOrder& s : sale.subOrders) {
        if (s.appliedVoucher)
            vouchers[s.businessId.toStdString()] = s.appliedVoucher->toStdString();
    }
    if (!vouchers.empty())
        body["applied_vouchers"] = std::move(vouchers);
    return body;
}

} // namespace

PowerSyncService::PowerSyncService(AppDatabase* database, QSettings* preferences, QObject* parent)
    : QObject(parent)
    , m_db(database)
    , m_preferences(preferences)
    , m_pullLive(std::make_shared<std::atomic<bool>>(true))
{
    // A sign-out, a sign-in or a business switch abandons the running pull.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &PowerSyncService::onSessionChanged);
    // A write of the local repository queued a row: the registered engine
    // starts a push and nobody waits for it. A second instance (another
    // database, a test's spare) leaves the push to the registered one.
    connect(LocalRepository::notifier(), &SyncQueueNotifier::queueChanged, this, [this] {
        if (isRegistered())
            startDetached(processSyncQueue(), u"PowerSyncService"_s);
    });
    // The waiting rows and the failures shown belong to the session signed
    // in: derived again at once from what was read of the queue when it
    // changes (a token refresh or a profile value leaves it as it was); the
    // registered engine then pushes that session's waiting rows.
    m_shownSession = sessionKey();
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, [this] {
        const std::optional<SessionKey> now = sessionKey();
        if (now == m_shownSession)
            return;
        m_shownSession = now;
        deriveSessionState();
        m_retryTimer.stop();
        m_nextRetry = m_retryDelays.first;
        // Once the sign-in or switch has set every value (they change one
        // after another).
        if (now && isRegistered())
            m_resumeTimer.start();
    });
    m_resumeTimer.setSingleShot(true);
    m_resumeTimer.setInterval(0);
    connect(&m_resumeTimer, &QTimer::timeout, this, [this] {
        if (sessionKey())
            startDetached(resumeSession(), u"PowerSyncService"_s);
    });
    // Every committed write of the queue, its owners or its failures.
    if (m_db)
        connect(m_db, &AppDatabase::tablesUpdated, this, &PowerSyncService::onTablesUpdated);
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, [this] {
        if (isRegistered() && SessionManager::isLoggedIn() && !m_offline)
            startDetached(processSyncQueue(), u"PowerSyncService"_s);
    });
    // A retry in back-off goes as soon as the backend answers anything (a
    // page load, the pull): it may have waited minutes for nothing.
    connect(ApiClient::events(), &ApiClientEvents::backendAnswered, this, [this] {
        if (m_retryTimer.isActive())
            pushNow();
    });
}

void PowerSyncService::pushNow()
{
    m_retryTimer.stop();
    m_nextRetry = m_retryDelays.first;
    if (isRegistered() && SessionManager::isLoggedIn())
        startDetached(processSyncQueue(), u"PowerSyncService"_s);
}

bool PowerSyncService::isRegistered() const
{
    try {
        return ServiceRegistry::instance().find<PowerSyncService>() == this;
    } catch (...) {
        return false;
    }
}

std::optional<PowerSyncService::SessionKey> PowerSyncService::sessionKey()
{
    if (!SessionManager::isLoggedIn())
        return std::nullopt;
    return SessionKey{SessionManager::getUserId(), SessionManager::getBusinessId(), SessionManager::sessionGeneration()};
}

void PowerSyncService::resumeQueue()
{
    m_shownSession = sessionKey();
    startDetached(resumeSession(), u"PowerSyncService"_s);
}

QCoro::Task<void> PowerSyncService::resumeSession()
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    auto refresh = refreshQueueState();
    co_await std::move(refresh);
    if (!guard)
        co_return;
    if (isRegistered() && SessionManager::isLoggedIn() && m_waitingRows > 0) {
        auto push = processSyncQueue();
        co_await std::move(push);
    }
}

void PowerSyncService::setRetryDelays(RetryDelays delays)
{
    m_retryDelays = delays;
    m_nextRetry = delays.first;
}

PowerSyncService::QueueView PowerSyncService::readQueueView(DatabaseExecutor& ex, std::atomic<quint64>& sequence)
{
    QueueView view;
    // The payload only of a row with a failure (it names the change).
    ex.query(uR"(SELECT q."id" AS id, q."target_table" AS target_table, q."action" AS action, q."record_id" AS record_id, )"
             uR"(o."queue_id" AS owned, o."user_id" AS user_id, o."business_id" AS business_id, )"
             uR"(f."queue_id" AS failed, f."error" AS error, f."refused_for_good" AS for_good, )"
             uR"(CASE WHEN f."queue_id" IS NULL THEN NULL ELSE q."payload" END AS payload )"
             uR"(FROM "sync_queue" q LEFT JOIN "sync_queue_owners" o ON o."queue_id" = q."id" )"
             uR"(LEFT JOIN "sync_queue_failures" f ON f."queue_id" = q."id" ORDER BY q."id";)"_s,
             {}, [&](const ResultRow& r) {
                 QueueView::Row row;
                 row.targetTable = r.value(u"target_table"_s).toString();
                 if (!r.value(u"owned"_s).isNull())
                     row.owner = QueueOwner{r.value(u"user_id"_s).toString(), r.value(u"business_id"_s).toString()};
                 if (!r.value(u"failed"_s).isNull()) {
                     const QString action = r.value(u"action"_s).toString();
                     Json payload = Json::object();
                     try {
                         payload = QueuePayload::read(r.value(u"payload"_s).toString(), action == "UPDATE"_L1);
                     } catch (const std::exception&) {
                         // Named without its payload.
                     }
                     row.failure = SyncFailureItem{r.value(u"target_table"_s).toString(),
                                                   action,
                                                   r.value(u"record_id"_s).toString(),
                                                   r.value(u"error"_s).toString(),
                                                   std::move(payload),
                                                   r.value(u"id"_s).toLongLong(),
                                                   r.value(u"for_good"_s).toLongLong() != 0};
                 }
                 view.rows.append(std::move(row));
             });
    view.sequence = ++sequence;
    return view;
}

QCoro::Task<void> PowerSyncService::refreshQueueState()
{
    if (!m_db)
        co_return;
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    auto reading = m_db->run([sequence = m_viewSequence](DatabaseExecutor& ex) { return readQueueView(ex, *sequence); });
    QueueView view = co_await std::move(reading);
    if (!guard)
        co_return;
    applyQueueView(std::move(view));
}

void PowerSyncService::onTablesUpdated(const QSet<QString>& tables)
{
    if (!tables.contains(u"sync_queue"_s) && !tables.contains(QLatin1String(SyncQueueOwners::tableName))
        && !tables.contains(QLatin1String(SyncQueueOwners::failuresTableName)))
        return;
    if (m_refreshing) {
        m_refreshAgain = true;
        return;
    }
    m_refreshing = true;
    startDetached(refreshLoop(), u"PowerSyncService"_s);
}

QCoro::Task<void> PowerSyncService::refreshLoop()
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    do {
        m_refreshAgain = false;
        try {
            auto refresh = refreshQueueState();
            co_await std::move(refresh);
        } catch (const std::exception& e) {
            debugLog(u"PowerSyncService error: the queue could not be read: "_s + QString::fromUtf8(e.what()));
        }
        if (!guard)
            co_return;
    } while (m_refreshAgain);
    m_refreshing = false;
}

void PowerSyncService::applyQueueView(QueueView view)
{
    // Reads finish in the order the worker ran them; an older one never
    // replaces a newer.
    if (m_queueView && view.sequence < m_queueView->sequence)
        return;
    m_queueView = std::move(view);
    deriveSessionState();
    if (!m_pushRunning)
        planRetry();
}

void PowerSyncService::deriveSessionState()
{
    int waiting = 0;
    int sales = 0;
    QList<SyncFailureItem> failures;
    if (SessionManager::isLoggedIn() && m_queueView) {
        // A row without an owner was written before rows had owners and
        // counts as the current session's.
        const QueueOwner session = SyncQueueOwners::current();
        for (const QueueView::Row& row : std::as_const(m_queueView->rows)) {
            if (row.targetTable == "marketplace_checkout"_L1 && (!row.owner || row.owner->userId == session.userId))
                ++sales;
            if (row.owner && !SyncQueueOwners::belongsTo(*row.owner, session))
                continue;
            ++waiting;
            if (row.failure)
                failures.append(*row.failure);
        }
    }
    if (waiting != m_waitingRows) {
        m_waitingRows = waiting;
        emit waitingQueueRowsChanged();
    }
    if (sales != m_unsentSales) {
        m_unsentSales = sales;
        emit unsentSalesOfUserChanged();
    }
    const auto same = [](const SyncFailureItem& a, const SyncFailureItem& b) {
        return a.queueId == b.queueId && a.error == b.error && a.refusedForGood == b.refusedForGood;
    };
    if (!std::equal(failures.cbegin(), failures.cend(), m_syncFailures.cbegin(), m_syncFailures.cend(), same)) {
        m_syncFailures = std::move(failures);
        emit syncFailuresChanged();
    }
}

void PowerSyncService::planRetry()
{
    if (m_pushRunning)
        return;   // the run's end plans again
    bool retry = false;
    if (isRegistered() && SessionManager::isLoggedIn() && !m_offline && m_queueView) {
        // Rows of this session that another attempt may deliver: not those
        // the backend refused for good, which wait for the member.
        const QueueOwner session = SyncQueueOwners::current();
        for (const QueueView::Row& row : std::as_const(m_queueView->rows)) {
            if ((!row.owner || SyncQueueOwners::belongsTo(*row.owner, session))
                && !(row.failure && row.failure->refusedForGood)) {
                retry = true;
                break;
            }
        }
    }
    if (!retry) {
        m_retryTimer.stop();
        m_nextRetry = m_retryDelays.first;
        return;
    }
    if (m_retryTimer.isActive())
        return;
    m_retryTimer.start(m_nextRetry);
    m_nextRetry = std::min(m_nextRetry * 2, m_retryDelays.most);
}

QCoro::Task<void> PowerSyncService::publishRun(QList<SyncFailureItem> failures, QueueOwner session, bool replace)
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    QList<SyncQueueOwners::StoredFailure> stored;
    for (const SyncFailureItem& f : failures)
        stored.append({f.queueId, f.error, f.refusedForGood});
    auto job = m_db->run([stored, session, replace, sequence = m_viewSequence](DatabaseExecutor& ex) {
        SyncQueueOwners::recordFailures(ex, stored, session, replace);
        return readQueueView(ex, *sequence);
    });
    QueueView view = co_await std::move(job);
    if (!guard)
        co_return;
    applyQueueView(std::move(view));
}

QVariantList PowerSyncService::syncFailureList() const
{
    QVariantList out;
    for (const SyncFailureItem& f : m_syncFailures) {
        out.append(QVariantMap{{u"targetTable"_s, f.targetTable},
                               {u"action"_s, f.action},
                               {u"recordId"_s, f.recordId},
                               {u"error"_s, f.error},
                               {u"title"_s, f.readableTitle()},
                               {u"queueId"_s, f.queueId},
                               {u"refusedForGood"_s, f.refusedForGood}});
    }
    return out;
}

void PowerSyncService::initializeConnectivityListener()
{
    if (m_listening)
        return;
    m_listening = true;
    connect(Connectivity::instance(), &Connectivity::changed, this, [this](const QStringList& kinds) {
        // The retries wait while the monitor says offline; its next report
        // of a connection pushes at once.
        m_offline = !Connectivity::isOnline(kinds);
        m_retryTimer.stop();
        m_nextRetry = m_retryDelays.first;
        if (m_offline)
            return;
        debugLog(u"Network online detected. Triggering queue processing and remote sync..."_s);
        startDetached(processSyncQueue(), u"PowerSyncService"_s);
        startDetached(syncFromRemote(false), u"PowerSyncService"_s);
    });
}

Json PowerSyncService::cleanPayload(const Json& payload, bool keepNulls)
{
    return QueuePayload::clean(payload, keepNulls);
}

QCoro::Task<bool> PowerSyncService::processSyncQueue()
{
    if (m_pushRunning) {
        // The running push read the queue before this request: wait for the
        // run after it. The answer is the result of the latest run that has
        // ended by the time this caller resumes; the failure list belongs to
        // that same run, because a run publishes both only when it ends.
        const quint64 wanted = m_runsStarted + 1;
        m_pushRequested = true;
        // The push belongs to no session: each run sends the rows of the
        // session signed in when it starts, and stops once it changes.
        TaskGuard guard = m_tasks.start(SessionBound::Any);
        while (m_runsFinished < wanted) {
            auto next = qCoro(this, &PowerSyncService::pushRunFinished);
            co_await std::move(next);
            if (!guard)
                co_return false;
        }
        co_return m_lastResult;
    }
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    m_pushRunning = true;
    m_retryTimer.stop();
    emit isPushingChanged();
    do {
        m_pushRequested = false;
        const quint64 run = ++m_runsStarted;
        QList<SyncFailureItem> failures;
        bool signedIn = true;
        std::optional<int> held;
        bool result = false;
        // The session the run sends for (runPush reads it before its first
        // wait, as here).
        const QueueOwner runSession = SyncQueueOwners::current();
        const quint64 runGeneration = SessionManager::sessionGeneration();
        try {
            auto task = runPush(failures, signedIn, held);
            result = co_await std::move(task);
        } catch (const std::exception& e) {
            debugLog(u"PowerSyncService error: "_s + QString::fromUtf8(e.what()));
            result = false;
        }
        if (!guard)
            co_return false;
        // The run's failures are recorded for their rows: while its session
        // is still signed in they replace that session's earlier ones (a
        // run tries every row of its session); after a session change they
        // are only added. The list shown is then that of the session signed
        // in now. A run that did nothing while signed out records nothing.
        if (signedIn) {
            const bool sameSession = SessionManager::isLoggedIn() && SyncQueueOwners::current() == runSession
                && SessionManager::sessionGeneration() == runGeneration;
            try {
                auto publish = publishRun(failures, runSession, sameSession);
                co_await std::move(publish);
            } catch (const std::exception& e) {
                debugLog(u"PowerSyncService error: the failures could not be recorded: "_s + QString::fromUtf8(e.what()));
                if (sameSession) {
                    m_syncFailures = std::move(failures);
                    emit syncFailuresChanged();
                }
            }
            if (!guard)
                co_return false;
        }
        // Known once the run has read the queue.
        if (held && *held != m_heldQueueRows) {
            m_heldQueueRows = *held;
            emit heldQueueRowsChanged();
        }
        m_lastResult = result;
        m_runsFinished = run;
        emit pushRunFinished(run, result);
    } while (m_pushRequested);
    m_pushRunning = false;
    emit isPushingChanged();
    planRetry();
    co_return m_lastResult;
}

namespace {

// What discarding a queued change did beside removing its row.
struct Discarded {
    int removed = 0;
    QString table;
    QString recordId;
    // Records to take back from the backend at the next pull (a table's
    // name and a record's id): the local effect could not be undone
    // exactly, or the backend may hold the record after all (an answer
    // lost after it acted).
    QList<std::pair<QString, QString>> takeBack;
};

// The local table a queue row's target names, among the tables whose
// records the program writes and queues; nothing for any other target.
// (Table names come from this list, never from the queue row as such.)
const TableBase* recordTable(const QString& target)
{
    static const QStringList queued{u"listings"_s, u"categories"_s, u"subcategories"_s, u"suppliers"_s,
                                    u"staff"_s, u"locations"_s, u"business_customers"_s,
                                    u"business_settings"_s, u"inventory_ledger"_s};
    if (!queued.contains(target))
        return nullptr;
    for (const TableBase* t : DatabaseExecutor::tables()) {
        if (t->sqlName() == target)
            return t;
    }
    return nullptr;
}

bool hasColumn(const TableBase& table, const char* column)
{
    return table.columnInfo(QLatin1String(column)) != nullptr;
}

// Whether a change of the record `id` of `table` still waits in the queue:
// a row of its own, or, for a listing, a stock movement that names it.
bool stillQueued(DatabaseExecutor& ex, const QString& table, const QString& id)
{
    bool found = false;
    ex.query(u"SELECT 1 AS found FROM \"sync_queue\" WHERE \"target_table\" = ? AND \"record_id\" = ? LIMIT 1;"_s,
             {table, id}, [&](const ResultRow&) { found = true; });
    if (!found && table == u"listings"_s) {
        ex.query(u"SELECT 1 AS found FROM \"sync_queue\" WHERE \"target_table\" = 'inventory_ledger' "
                 "AND json_valid(\"payload\") AND json_extract(\"payload\", '$.listing_id') = ? LIMIT 1;"_s,
                 {id}, [&](const ResultRow&) { found = true; });
    }
    return found;
}

// The local row no longer claims to be newer than the backend's, so the
// next pull that brings the record replaces it.
void yieldToBackend(DatabaseExecutor& ex, const TableBase& table, const QString& id)
{
    if (!hasColumn(table, "updated_at"))
        return;
    ex.execute(u"UPDATE \""_s + table.sqlName() + u"\" SET \"updated_at\" = 0 WHERE \"id\" = ?;"_s, {id});
    if (ex.changes() > 0)
        ex.markChanged(table.sqlName());
}

// Undoes the local effect of the queued change `row`, whose queue row is
// already gone, inside the discard's transaction:
//  - a stock movement (a ledger entry): the entry goes and the listing's
//    total goes back by its quantity (total = total - n, as it was raised);
//  - a record's creation: the local record goes (the backend never took
//    it; if it did after all, a pull brings it back);
//  - a soft delete: the record comes back (deleted_at cleared) unless
//    another deletion of it still waits;
//  - a change whose earlier values are not kept (an UPDATE, the settings):
//    the record is taken back from the backend.
// A record whose change could not be undone exactly is taken back from the
// backend at the next pull, once no change of it waits.
void undoLocalEffect(DatabaseExecutor& ex, const LocalSyncQueueItem& row, Discarded& d)
{
    const QString& id = row.recordId;
    const TableBase* table = recordTable(row.targetTable);
    if (!table)
        return;   // "staff/resend" and any unknown target: no local effect
    const QString name = table->sqlName();

    if (name == u"inventory_ledger"_s) {
        if (row.action != u"INSERT"_s)
            return;
        const InventoryLedgerTable ledger;
        Query byId;
        byId.where = ledger.id.equals(id);
        const std::optional<LocalInventoryLedger> entry = ex.selectSingle(ledger, byId);
        if (!entry)
            return;
        ex.deleteWhere(ledger, ledger.id.equals(id));
        const ListingsTable listings;
        ex.execute(u"UPDATE \"listings\" SET \"total_quantity_bought\" = \"total_quantity_bought\" - ? WHERE \"id\" = ?;"_s,
                   {QVariant::fromValue<qint64>(entry->quantityDelta), entry->listingId});
        if (ex.changes() > 0)
            ex.markChanged(listings.sqlName());
        // An entry written without moving the stock would make the total
        // wrong here: the listing takes the backend's version at the next
        // pull either way.
        d.takeBack.append({listings.sqlName(), entry->listingId});
        if (!stillQueued(ex, listings.sqlName(), entry->listingId))
            yieldToBackend(ex, listings, entry->listingId);
        return;
    }

    const bool lastOfRecord = !stillQueued(ex, name, id);
    if (row.action == u"INSERT"_s) {
        // Should the backend hold it after all, the pull brings it: it is
        // newer than the cursor, or was kept out for this change and is
        // remembered for a pull from an earlier cursor.
        ex.execute(u"DELETE FROM \""_s + name + u"\" WHERE \"id\" = ?;"_s, {id});
        if (ex.changes() > 0)
            ex.markChanged(name);
        return;
    }
    if (row.action == u"DELETE"_s && hasColumn(*table, "deleted_at")) {
        bool anotherDeletion = false;
        ex.query(u"SELECT 1 AS found FROM \"sync_queue\" WHERE \"target_table\" = ? AND \"record_id\" = ? "
                 "AND \"action\" = 'DELETE' LIMIT 1;"_s,
                 {row.targetTable, id}, [&](const ResultRow&) { anotherDeletion = true; });
        if (!anotherDeletion) {
            ex.execute(u"UPDATE \""_s + name + u"\" SET \"deleted_at\" = NULL WHERE \"id\" = ?;"_s, {id});
            if (ex.changes() > 0)
                ex.markChanged(name);
        }
    }
    if (lastOfRecord) {
        yieldToBackend(ex, *table, id);
        d.takeBack.append({name, id});
    }
}

} // namespace

QCoro::Task<bool> PowerSyncService::discardQueuedChange(qint64 queueId, QueueOwner owner)
{
    TaskGuard guard = m_tasks.start();
    // A running push read the queue before: it may be sending this row. A
    // running pull would write its refetch list over the one kept below.
    while (m_pushRunning || m_pulling) {
        if (m_pushRunning) {
            auto next = qCoro(this, &PowerSyncService::pushRunFinished);
            co_await std::move(next);
        } else {
            auto next = qCoro(this, &PowerSyncService::isSyncingChanged);
            co_await std::move(next);
        }
        if (!guard)
            co_return false;
    }
    if (!SessionManager::isLoggedIn() || SyncQueueOwners::current() != owner)
        co_return false;
    const SyncQueueTable queue = m_db->syncQueue();
    // The queue row, its owner row and the change's local effect go in one
    // transaction: all of them, or (on a failure) none.
    auto removal = m_db->run([queueId, owner, queue](DatabaseExecutor& ex) {
        Discarded d;
        ex.transaction([&] {
            const auto owners = SyncQueueOwners::read(ex);
            const auto it = owners.constFind(queueId);
            if (it != owners.cend() && !SyncQueueOwners::belongsTo(*it, owner))
                return;
            Query one;
            one.where = queue.id.equals(queueId);
            const QList<LocalSyncQueueItem> rows = ex.select(queue, one);
            if (rows.isEmpty())
                return;
            d.table = rows.first().targetTable;
            d.recordId = rows.first().recordId;
            // A sale stays, and so does the row that sends it.
            if (!SyncFailureItem::isDiscardable(d.table))
                return;
            d.removed = SyncQueueOwners::remove(ex, queueId);
            if (d.removed > 0)
                undoLocalEffect(ex, rows.first(), d);
        });
        return d;
    });
    const Discarded d = co_await std::move(removal);
    if (!guard.ownerAlive())
        co_return d.removed > 0;
    if (d.removed == 0 && !d.table.isEmpty() && !SyncFailureItem::isDiscardable(d.table))
        debugLog(u"Sync queue: queued sale %1 kept: a sale is never discarded"_s.arg(queueId));
    if (d.removed > 0) {
        debugLog(u"Sync queue: queued change %1 discarded by the member"_s.arg(queueId));
        // The next pull of the discard's session brings these records
        // again, whatever its cursor.
        const PullScope scope{guard.session().userId, guard.session().businessId};
        for (const auto& [table, recordId] : d.takeBack)
            refetchFromStart(table, recordId, scope);
        const qsizetype before = m_syncFailures.size();
        m_syncFailures.removeIf([queueId](const SyncFailureItem& f) { return f.queueId == queueId; });
        if (m_syncFailures.size() != before)
            emit syncFailuresChanged();
    }
    co_return d.removed > 0;
}

QCoro::Task<int> PowerSyncService::forgetUser(QString userId, bool withUnowned)
{
    if (userId.isEmpty())
        co_return 0;
    // The account is gone: the session ends around this task, which goes on.
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    // Its counter sales stay, for the next member of their business.
    struct Forgotten {
        QList<qint64> removed;
        QList<qint64> keptSales;
    };
    auto removal = m_db->run([userId, withUnowned](DatabaseExecutor& ex) {
        Forgotten f;
        f.removed = SyncQueueOwners::removeOfUser(ex, userId, withUnowned, &f.keptSales);
        return f;
    });
    // The user's cursors and refetch lists (every business).
    if (m_preferences) {
        const QString user = QString::fromLatin1(QUrl::toPercentEncoding(userId));
        m_preferences->remove(u"sync_cursors/"_s + user);
    }
    const Forgotten forgotten = co_await std::move(removal);
    const QList<qint64>& removedList = forgotten.removed;
    if (!guard)
        co_return int(removedList.size());
    const QSet<qint64> removed(removedList.cbegin(), removedList.cend());
    debugLog(u"Sync queue: %1 queued change(s) of a deleted account removed"_s.arg(removed.size()));
    if (!forgotten.keptSales.isEmpty())
        debugLog(u"Sync queue: %1 unsent sale(s) of a deleted account kept for the next member of their business"_s.arg(
            forgotten.keptSales.size()));
    const auto dropFailures = [this, removed] {
        const qsizetype before = m_syncFailures.size();
        m_syncFailures.removeIf([&removed](const SyncFailureItem& f) { return removed.contains(f.queueId); });
        if (m_syncFailures.size() != before)
            emit syncFailuresChanged();
    };
    dropFailures();
    // A push that read the queue before publishes its failures when it
    // ends: those of the removed rows go then too.
    if (m_pushRunning && !removed.isEmpty()) {
        auto next = qCoro(this, &PowerSyncService::pushRunFinished);
        co_await std::move(next);
        if (guard)
            dropFailures();
    }
    co_return int(removed.size());
}

void PowerSyncService::noteAcceptedSale(const Json& payload)
{
    const auto customer = payload.find(SyncQueueOwners::saleCustomerKey);
    const auto discount = payload.find(SyncQueueOwners::saleVoucherDiscountKey);
    if (customer == payload.end() || discount == payload.end() || !customer->is_string())
        return;
    const qint64 d = Outside::wholeAmount(*discount).value_or(0);
    if (d > 0)
        (*m_salesAcceptedMeanwhile)[QString::fromStdString(customer->get<std::string>())] += d;
}

QCoro::Task<bool> PowerSyncService::runPush(QList<SyncFailureItem>& failures, bool& signedIn, std::optional<int>& held)
{
    if (!SessionManager::isLoggedIn()) {
        debugLog(u"Skipping processSyncQueue: User is not logged in."_s);
        signedIn = false;
        co_return true;
    }
    // The run sends the rows of the session signed in when it starts.
    const QueueOwner session = SyncQueueOwners::current();
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    // Every request of the run is made for that session, whatever the run
    // awaited before it leaves (a picture's upload, the sale's reading): one
    // that would leave under another is not sent, and the run ends there.
    const quint64 owner = guard.session().generation;
    const SyncQueueTable queue = m_db->syncQueue();
    Query all;
    all.orderBy = {queue.id.asc()};
    auto reading = m_db->run([queue, all](DatabaseExecutor& ex) {
        QueueSnapshot s;
        s.rows = ex.select(queue, all);
        s.owners = SyncQueueOwners::read(ex);
        return s;
    });
    const QueueSnapshot snapshot = co_await std::move(reading);
    if (!guard)
        co_return false;

    // Rows written under another user or business wait for their session:
    // not sent, not deleted, not failures. A later row of the same record
    // waits behind them, whoever wrote it, so each record's changes reach
    // the backend in the order they were made. A row without an owner was
    // written before owners were recorded and counts as this session's.
    QList<LocalSyncQueueItem> rows;
    QSet<QString> heldForSession;
    int heldCount = 0;
    for (const LocalSyncQueueItem& row : snapshot.rows) {
        const QString recordKey = row.targetTable + QChar(0x1f) + row.recordId;
        const auto owner = snapshot.owners.constFind(row.id);
        if ((owner != snapshot.owners.cend() && !SyncQueueOwners::belongsTo(*owner, session))
            || heldForSession.contains(recordKey)) {
            heldForSession.insert(recordKey);
            ++heldCount;
            continue;
        }
        rows.append(row);
    }
    held = heldCount;
    if (heldCount > 0)
        debugLog(u"Sync queue: %1 change(s) of another session held until it signs in again"_s.arg(heldCount));

    // Records whose earlier change was refused for good: their later
    // changes wait behind it; other records go on.
    QSet<QString> heldRecords;
    // An accepted row's deletion goes to the database worker while the next
    // row is sent; the worker keeps their order, and the run awaits them all
    // before it ends.
    std::vector<QCoro::Task<int>> removals;
    bool result = true;
    for (const LocalSyncQueueItem& row : rows) {
        // Each request is made for the run's session: once that is no
        // longer the current one, the rest of the run's rows wait for a run
        // of their own session.
        if (!SessionManager::isLoggedIn() || SyncQueueOwners::current() != session
            || SessionManager::sessionGeneration() != owner) {
            debugLog(u"Sync queue: the session changed during the push; the rest waits for its session"_s);
            break;
        }
        const QString recordKey = row.targetTable + QChar(0x1f) + row.recordId;
        if (heldRecords.contains(recordKey))
            continue;
        Json payload = Json::object();
        Outcome out;
        std::optional<QString> raised;
        bool raisedForGood = false;
        bool ownerGone = false;
        try {
            payload = QueuePayload::read(row.payload, row.action == "UPDATE"_L1);
            auto task = pushRow(row, payload, owner);
            out = co_await std::move(task);
            if (!guard)
                co_return false;
        } catch (const ApiError& e) {
            if (e.ownerChanged()) {
                ownerGone = true;
            } else if (e.outcomeUnknown() && e.kind() != ApiError::Transport) {
                // A 5xx or an answer that cannot be read: the backend may
                // have taken the row. It is sent again with the same id,
                // which the backend knows; the client's own words go to
                // the log only.
                debugLog(u"Sync queue item %1: no answer could be read: "_s.arg(row.id) + QString::fromUtf8(e.what()));
                raised = kNotConfirmed;
            } else {
                raised = QString::fromUtf8(e.what());
            }
        } catch (const RefusedForGood& e) {
            raised = QString::fromUtf8(e.what());
            raisedForGood = true;
        } catch (const std::exception& e) {
            raised = QString::fromUtf8(e.what());
        }
        // The row's request was not sent: the session changed while the run
        // awaited something before it. The row waits for its session, as
        // the rest of the run's rows do; it is no failure.
        if (ownerGone) {
            debugLog(u"Sync queue: the session changed during the push; the rest waits for its session"_s);
            break;
        }
        if (!raised && out.ok) {
            if (m_salesAcceptedMeanwhile && row.targetTable == "marketplace_checkout"_L1)
                noteAcceptedSale(payload);
            const qint64 id = row.id;
            removals.push_back(m_db->run([id](DatabaseExecutor& ex) { return SyncQueueOwners::remove(ex, id); }));
            continue;
        }

        QString error;
        bool errorIsAnswer = false;
        if (raised) {
            debugLog(u"Failed to sync queue item %1: Exception: %2"_s.arg(row.id).arg(*raised));
            error = *raised;
        } else if (out.error) {
            error = *out.error;
        } else if (out.answer) {
            error = answerErrorText(*out.answer);
            errorIsAnswer = !memberText(*out.answer, "message") && !memberText(*out.answer, "error");
        } else {
            error = u"Unknown sync error"_s;
        }
        const bool forGood = raisedForGood || (!raised && out.forGood);
        failures.append(SyncFailureItem{row.targetTable, row.action, row.recordId, error, payload, row.id, forGood});
        QString line = u"Failed to sync queue item %1 (Action: %2, Table: %3, RecordId: %4)"_s.arg(row.id).arg(
            row.action, row.targetTable, row.recordId);
        if (!errorIsAnswer)
            line += u", Error: "_s + error;
        debugLog(line);

        result = false;
        if (forGood) {
            heldRecords.insert(recordKey);
            continue;
        }
        break;
    }
    for (auto& removal : removals) {
        try {
            co_await std::move(removal);
        } catch (const std::exception& e) {
            // The row stays and goes again with the next run.
            debugLog(u"PowerSyncService error: "_s + QString::fromUtf8(e.what()));
            result = false;
        }
    }
    co_return result;
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::pushRow(const LocalSyncQueueItem& row, Json& payload,
                                                                   quint64 owner)
{
    const QString& table = row.targetTable;
    const QString& action = row.action;
    if (table == "listings"_L1 && (action == "INSERT"_L1 || action == "UPDATE"_L1)) {
        auto media = uploadLocalMedia(row.recordId, payload, owner);
        co_await std::move(media);
        auto task = genericRoute(row, payload, owner);
        co_return co_await std::move(task);
    }
    // A special route met with an action it does not take fails without an
    // answer.
    if (table == "inventory_ledger"_L1) {
        if (action != "INSERT"_L1)
            co_return Outcome{};
        auto task = ledgerPush(payload, owner);
        co_return co_await std::move(task);
    }
    if (table == "business_settings"_L1) {
        if (action != "UPDATE"_L1)
            co_return Outcome{};
        auto task = settingsUpdate(payload, owner);
        co_return co_await std::move(task);
    }
    if (table == "marketplace_checkout"_L1) {
        if (action != "INSERT"_L1)
            co_return Outcome{};
        auto task = checkoutPush(row, owner);
        co_return co_await std::move(task);
    }
    auto task = genericRoute(row, payload, owner);
    co_return co_await std::move(task);
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::genericRoute(const LocalSyncQueueItem& row, const Json& payload,
                                                                      quint64 owner)
{
    QString endpoint = row.targetTable;
    endpoint.replace(u'_', u'-');
    SyncApiResult result;
    if (row.action == "INSERT"_L1) {
        Json body = payload;
        if (!body.contains("id"))
            body["id"] = row.recordId.toStdString();
        auto task = [&] {
            ApiClient::SendAs as(owner);
            return SyncApi::postRecord(endpoint, std::move(body));
        }();
        result = co_await std::move(task);
    } else if (row.action == "UPDATE"_L1) {
        auto task = [&] {
            ApiClient::SendAs as(owner);
            return SyncApi::putRecord(endpoint, row.recordId, payload);
        }();
        result = co_await std::move(task);
    } else if (row.action == "DELETE"_L1) {
        auto task = [&] {
            ApiClient::SendAs as(owner);
            return SyncApi::deleteRecord(endpoint, row.recordId);
        }();
        result = co_await std::move(task);
    } else {
        co_return Outcome{};
    }
    co_return judged<Outcome>(result);
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::ledgerPush(const Json& payload, quint64 owner)
{
    Json entries = Json::array();
    entries.push_back(payload);
    auto task = [&] {
        ApiClient::SendAs as(owner);
        return SyncApi::pushLedger(std::move(entries));
    }();
    const SyncApiResult result = co_await std::move(task);
    const Json& answer = result.map;

    qint64 failed = 0;
    if (const Json* f = member(answer, "failed"); f && !f->is_null()) {
        // A count it cannot read counts as a failure, never as none.
        if (f->is_number())
            failed = Outside::quantity(*f).value_or(1);
        else
            failed = jsonValueText(*f).toLongLong();
    }
    Outcome out;
    out.ok = is2xx(result.statusCode)
        && (result.emptyBody || (memberEquals(answer, "status", "success") && failed == 0));
    out.answer = answer;
    out.httpStatus = result.statusCode;
    if (out.ok)
        co_return out;
    // An entry refused inside an answer the backend did give (a 2xx that
    // counts it as failed) is refused for good, like a 4xx.
    out.forGood = refusedForGood(result.statusCode) || (is2xx(result.statusCode) && failed != 0);

    auto errorOf = [](const Json* entry) { return entry ? memberText(*entry, "error") : std::nullopt; };
    const Json* failedEntries = member(answer, "failed_entries");
    const Json* results = member(answer, "results");
    if (failedEntries && failedEntries->is_array() && !failedEntries->empty()) {
        out.error = errorOf(&failedEntries->front());
    } else if (results && results->is_array() && !results->empty()) {
        for (const Json& r : *results) {
            if (memberEquals(r, "status", "error")) {
                out.error = errorOf(&r);
                break;
            }
        }
    }
    if (!out.error)
        out.error = memberText(answer, "message");
    if (!out.error)
        out.error = u"Failed to sync inventory ledger entry."_s;
    co_return out;
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::settingsUpdate(const Json& queued, quint64 owner)
{
    // A field cleared on the settings page is queued as null; the update
    // sends it as an empty text, so the backend clears it too instead of
    // keeping the old value.
    const Json payload = QueuePayload::settingsBody(queued);
    auto task = [&] {
        ApiClient::SendAs as(owner);
        ApiClient::StatusConfirms byStatus;   // an empty 2xx is a success
        return ApiClient::put(ApiUrl::of(u"business/settings"_s), payload);
    }();
    const ApiResponse response = co_await std::move(task);
    // The status decides first: a refusal may come as an HTML page, which is
    // judged like any other refusal, not read as JSON.
    if (!is2xx(response.statusCode))
        co_return judged<Outcome>(SyncApiResult{response.statusCode, SyncApi::_processResponse(response), false});
    if (response.body.trimmed().isEmpty())
        co_return judged<Outcome>(SyncApiResult{response.statusCode, ResultMap::object(), true});
    // Fails the row (raises) when a 2xx answer is not a JSON object.
    const Json answer = ResponseNormaliser::plainDecode(response);
    co_return judged<Outcome>(SyncApiResult{response.statusCode, answer, false});
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::checkoutPush(const LocalSyncQueueItem& row, quint64 owner)
{
    const OrdersTable orders = m_db->orders();
    const SubOrdersTable subs = m_db->subOrders();
    const OrderItemsTable lines = m_db->orderItems();
    const QString orderId = row.recordId;
    auto reading = m_db->run([orders, subs, lines, orderId](DatabaseExecutor& ex) {
        Sale s;
        Query byId;
        byId.where = orders.id.equals(orderId);
        s.order = ex.selectSingle(orders, byId);
        if (!s.order)
            return s;
        Query subQuery;
        subQuery.where = subs.orderId.equals(orderId);
        s.subOrders = ex.select(subs, subQuery);
        Query itemQuery;
        itemQuery.where = lines.orderId.equals(orderId);
        s.items = ex.select(lines, itemQuery);
        return s;
    });
    const Sale sale = co_await std::move(reading);
    // A sale whose order is gone cannot be rebuilt, and the backend never
    // received it: a failure that stays on the list (trying again will not
    // bring the order back), not a delivery.
    if (!sale.order) {
        Outcome missing;
        missing.forGood = true;
        missing.error = u"Order %1 was not found on this device; the sale was not sent."_s.arg(orderId);
        co_return missing;
    }
    // Made for the run's session: a switch while the sale was read leaves it
    // unsent (ApiError::ownerChanged()), queued for its cashier.
    auto task = [&] {
        ApiClient::SendAs as(owner);
        return SyncApi::postRecord(u"marketplace/checkout"_s, checkoutBody(sale));
    }();
    const SyncApiResult result = co_await std::move(task);
    co_return judged<Outcome>(result);
}

QCoro::Task<void> PowerSyncService::uploadLocalMedia(const QString& listingId, Json& payload, quint64 owner)
{
    const Json* media = member(payload, "media_urls");
    if (!media || media->is_null())
        co_return;
    std::optional<QString> failure;
    bool forGood = false;
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    try {
        const QStringList entries = QueuePayload::mediaEntries(*media);
        Json updated = Json::array();
        bool uploaded = false;
        for (const QString& entry : entries) {
            if (!isLocalMedia(entry)) {
                updated.push_back(entry.toStdString());
                continue;
            }
            auto upload = [&] {
                ApiClient::SendAs as(owner);
                return MediaUploadMap::instance()->upload(entry);
            }();
            const MediaUploadMap::Upload result = co_await std::move(upload);
            if (!guard)
                throw std::runtime_error("the sync engine has gone");
            // The session changed during the upload: the listing waits for
            // its own session (a URL that came is kept by the map, so the
            // file does not go twice), and nothing of it is written now.
            if (SessionManager::sessionGeneration() != owner)
                throw ApiError(ApiError::OwnerChanged, u"the session changed during a media upload"_s);
            if (!result.url) {
                // A file that is gone, or one the program may not send, will
                // not become uploadable by trying again.
                if (!QFileInfo(entry).isFile())
                    throw RefusedForGood(("Media file not found: " + entry).toStdString());
                const std::string text = ("Exception: Media upload failed for " + entry).toStdString();
                if (result.notUploadable)
                    throw RefusedForGood(text);
                // The backend answered and would not take the file (a 4xx
                // such as 413, or a 2xx without a URL): refused for good. No
                // answer, a 5xx, 401, 408 or 429 may pass another time.
                const int status = result.answer.statusCode;
                if (result.answer.transportError.isEmpty() && (is2xx(status) || refusedForGood(status)))
                    throw RefusedForGood(text);
                throw std::runtime_error(text);
            }
            const std::optional<QString>& url = result.url;
            updated.push_back(url->toStdString());
            uploaded = true;
        }
        if (uploaded) {
            const std::string text = updated.dump();
            payload["media_urls"] = text;
            ListingsCompanion change;
            change.mediaUrls = QString::fromStdString(text);
            const ListingsTable listings = m_db->listings();
            auto write = m_db->update(listings, listings.id.equals(listingId), change);
            co_await std::move(write);
        }
    } catch (const ApiError& e) {
        if (e.ownerChanged())
            throw;
        failure = QString::fromUtf8(e.what());
    } catch (const RefusedForGood& e) {
        failure = QString::fromUtf8(e.what());
        forGood = true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        debugLog(u"Failed to upload local media: "_s + *failure);
        if (forGood)
            throw RefusedForGood(failure->toStdString());
        throw std::runtime_error(failure->toStdString());
    }
}
