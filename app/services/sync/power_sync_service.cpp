// PowerSyncService: the queue's state for the session signed in (waiting
// rows, failures, held rows), the retries, the discard of a refused change
// and forgetting a deleted account. The push itself is in
// power_sync_push.cpp and push_routes.cpp, the pull in power_sync_pull.cpp.

#include "services/sync/power_sync_service.h"
#include "services/sync/pull_engine.h"
#include "services/sync/queue_payload.h"

#include "api/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "services/platform/connectivity.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"

#include <QSettings>
#include <QUrl>
#include <QSet>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;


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

// Named, not file-local: a coroutine's frame holds one.
namespace QueueDiscard {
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
// What forgetting a user removed from the queue, and the sales it kept.
struct Forgotten {
    QList<qint64> removed;
    QList<qint64> keptSales;
};
} // namespace QueueDiscard

namespace {

using QueueDiscard::Discarded;
using QueueDiscard::Forgotten;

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
    const std::function<void()> dropFailures = [this, removed] {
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
