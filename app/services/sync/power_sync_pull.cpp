// The pull of PowerSyncService: the eight delta entities with their cursors
// and conflict rule, then the business customers, then the sales of the last
// 30 days. Requests are sent from the UI thread; their answers are decoded
// and written on the database worker (pull_engine.h). A pull belongs to the
// session (user and business) it started in and is abandoned when that
// session ends or the business changes.

#include "services/sync/power_sync_service.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/sync_api.h"
#include "core/clock.h"
#include "core/log.h"
#include "services/sync/pull_engine.h"
#include "storage/session_manager.h"

#include <QScopeGuard>
#include <QSet>
#include <QSettings>
#include <QUrl>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kRateLimitMs = 60 * 1000;
constexpr qint64 kSalesWindowSecs = 2592000;   // 30 days

void logAll(const QStringList& lines)
{
    for (const QString& line : lines)
        debugLog(line);
}

} // namespace

// Records of one entity kept local for a waiting change, and the cursor
// that brought them (empty: none). Not file-local: PowerSyncService's
// EntityFetch holds one.
namespace PullRefetch {
struct Refetch {
    QString cursor;
    QStringList ids;
};
} // namespace PullRefetch
using PullRefetch::Refetch;

namespace {

std::optional<Refetch> readRefetch(QSettings* prefs, const QString& key)
{
    if (!prefs)
        return std::nullopt;
    const QString text = prefs->value(key).toString();
    if (text.isEmpty())
        return std::nullopt;
    try {
        const Json j = parseJson(text.toUtf8());
        Refetch r;
        if (j.contains("cursor") && j["cursor"].is_string())
            r.cursor = QString::fromStdString(j["cursor"].get<std::string>());
        if (j.contains("ids") && j["ids"].is_array()) {
            for (const Json& id : j["ids"]) {
                if (id.is_string())
                    r.ids << QString::fromStdString(id.get<std::string>());
            }
        }
        if (r.ids.isEmpty())
            return std::nullopt;
        return r;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void writeRefetch(QSettings* prefs, const QString& key, const QString& cursor, const QStringList& ids)
{
    if (!prefs)
        return;
    if (ids.isEmpty()) {
        prefs->remove(key);
        return;
    }
    Json list = Json::array();
    for (const QString& id : ids)
        list.push_back(id.toStdString());
    const Json j = {{"cursor", cursor.toStdString()}, {"ids", list}};
    prefs->setValue(key, QString::fromStdString(j.dump()));
}
// Writes an entity's delta answer on the database worker; nothing once the
// pull's session has ended when the job starts.
QCoro::Task<PullReport> writeDelta(AppDatabase* db, const PullEntity& entity,
                                   const std::shared_ptr<std::atomic<bool>>& live, const ApiResponse& response)
{
    return db->run([e = &entity, live, status = response.statusCode, body = response.body](DatabaseExecutor& ex) {
        if (!live->load())
            return PullReport{};
        return PullWriter::applyDelta(ex, *e, status, body);
    });
}
} // namespace

// One request of a pull and what it needs to write its answer.
struct PowerSyncService::EntityFetch {
    bool dropped = false;              // the session ended before the request: nothing to write
    QString cursor;                    // the cursor the request carried
    std::optional<Refetch> refetch;    // records kept for a change, as remembered
    QStringList stillWaiting;          // those whose change still waits
    bool rewinding = false;            // requested from the remembered cursor
    QString rewindLine;                // its log line, written with the answer
    ApiResponse response;
    std::exception_ptr error;          // the request (or the queue check) failed
    // The answer's writing, queued on the database worker as soon as the
    // answer arrived: the worker writes the answers one after the other
    // without waiting for this thread in between. A job that starts after
    // the session ended writes nothing.
    std::optional<QCoro::Task<PullReport>> write;
};

// The requests of a running pull, each started by the arrival of the one
// before it and taken by the pull in order.
struct PowerSyncService::FetchChain {
    std::vector<std::optional<QCoro::Task<EntityFetch>>> steps;
    bool stopped = false;   // the pull has ended: start no further request
};

void PowerSyncService::setPullState(std::optional<bool> syncing, std::optional<double> progress,
                                    std::optional<QString> message)
{
    Q_UNUSED(syncing);   // the busy flag follows the pull's guard
    if (progress && *progress != m_syncProgress) {
        m_syncProgress = *progress;
        emit syncProgressChanged();
    }
    if (message && *message != m_syncMessage) {
        m_syncMessage = *message;
        emit syncMessageChanged();
    }
}

PowerSyncService::PullScope PowerSyncService::currentPullScope()
{
    return PullScope{SessionManager::getUserId(), SessionManager::getBusinessId()};
}

QString PowerSyncService::scopedKey(const PullScope& scope, const QString& name)
{
    // Cursors belong to the user and the business they were read for: a
    // cursor of another session would hide that session's older rows.
    auto segment = [](const QString& id) {
        return id.isEmpty() ? u"-"_s : QString::fromLatin1(QUrl::toPercentEncoding(id));
    };
    return u"sync_cursors/%1/%2/%3"_s.arg(segment(scope.userId), segment(scope.businessId), name);
}

QString PowerSyncService::cursorKey(const QString& entityPath)
{
    return scopedKey(currentPullScope(), u"last_synced_"_s + entityPath);
}

QString PowerSyncService::refetchKey(const QString& entityPath)
{
    return scopedKey(currentPullScope(), u"refetch_"_s + entityPath);
}

PowerSyncService::PullTicket PowerSyncService::pullTicket(bool busy)
{
    TaskGuard guard = busy ? m_pulls.start(m_pulling) : m_pulls.start();
    return PullTicket{std::make_shared<TaskGuard>(std::move(guard)), currentPullScope(), m_pullLive};
}

bool PowerSyncService::pullIsCurrent(const PullTicket& ticket)
{
    if (ticket.holds())
        return true;
    // The session changed without a word from the notifier, while this
    // pull is the one that runs: it gives way now.
    if (ticket.ownerAlive() && !ticket.guard->sameSession() && m_pulling && m_runningPull.lock() == ticket.guard)
        abandonPull();
    return false;
}

void PowerSyncService::abandonPull()
{
    const bool running = m_pulling;
    m_pulls.abandon();
    m_pullLive->store(false);
    m_pullLive = std::make_shared<std::atomic<bool>>(true);
    if (running) {
        debugLog(u"Remote sync abandoned: the session changed."_s);
        setPullState(false, std::nullopt, QString());
    }
}

void PowerSyncService::onSessionChanged()
{
    // A token refresh or a profile value leaves the session as it was.
    if (m_pulling && !pullOfThisSessionRuns())
        abandonPull();
}

bool PowerSyncService::pullOfThisSessionRuns() const
{
    const std::shared_ptr<TaskGuard> running = m_runningPull.lock();
    return m_pulling && running && running->holds();
}

QCoro::Task<void> PowerSyncService::syncFromRemote(bool force)
{
    if (!SessionManager::isLoggedIn()) {
        debugLog(u"Skipping remote sync: User is not logged in."_s);
        co_return;
    }
    // Tested and set before the first wait: a second request of the same
    // session returns here. A pull of an ended session gives way.
    if (m_pulling) {
        if (pullOfThisSessionRuns())
            co_return;
        abandonPull();
    }
    // The progress and message first, so that an observer never sees the
    // pull busy with the previous one's; the busy flag goes on with the
    // guard, and off with it however the pull ends.
    setPullState(std::nullopt, 0.0, u"Syncing from server..."_s);
    const PullTicket ticket = pullTicket(true);
    m_runningPull = ticket.guard;
    const QDateTime now = Clock::now();
    if (!force && lastRemoteSync && now.toMSecsSinceEpoch() - lastRemoteSync->toMSecsSinceEpoch() < kRateLimitMs) {
        debugLog(u"Skipping syncFromRemote: rate limit active (last synced: "_s
                 + lastRemoteSync->toString(Qt::ISODateWithMs) + u")"_s);
        ticket.guard->release();
        setPullState(std::nullopt, 1.0, QString());
        co_return;
    }
    lastRemoteSync = now;
    m_pullError.clear();

    // After every wait: nothing more is done for a session that has ended.
    const std::function<bool()> gone = [&] { return !ticket.ownerAlive() || !pullIsCurrent(ticket); };
    AppDatabase* db = m_db;
    // The requests of the eight entities and of the customer list leave one
    // after the other, each as soon as the answer before it has arrived; the
    // answers are written in the same order, each after the one before it.
    // So the next answers travel while a long one is being written. An
    // answer that arrives after the session ended is dropped unwritten, and
    // each cursor is stored only after its own answer was written.
    const std::vector<PullEntity>& entities = pullEntities();
    auto chain = std::make_shared<FetchChain>();
    chain->steps.resize(entities.size() + 1);
    // However this run ends, requests not yet answered send no more.
    auto stopChain = qScopeGuard(std::function<void()>([chain] {
        chain->stopped = true;
        chain->steps.clear();
    }));
    // The next answer of the chain (nullopt: the chain stopped for a session
    // that has ended).
    using NextFetch = std::optional<QCoro::Task<EntityFetch>>;
    const std::function<NextFetch(size_t)> nextFetch = [chain](size_t k) -> NextFetch {
        if (k >= chain->steps.size() || !chain->steps[k])
            return std::nullopt;
        std::optional<QCoro::Task<EntityFetch>> task = std::move(chain->steps[k]);
        chain->steps[k].reset();
        return task;
    };
    try {
        auto first = fetchInChain(0, ticket, chain);
        chain->steps[0] = std::move(first);
        const double steps = 9.0;
        for (size_t k = 0; k < entities.size(); ++k) {
            if (k == 7)
                setPullState(std::nullopt, 8 / steps, std::nullopt);
            std::optional<QCoro::Task<EntityFetch>> fetchTask = nextFetch(k);
            if (!fetchTask) {
                abandonPull();   // not expected: the chain stops only for an ended session
                co_return;
            }
            EntityFetch fetched = co_await std::move(*fetchTask);
            if (gone())
                co_return;
            auto step = applyEntity(entities[k], ticket, std::move(fetched));
            co_await std::move(step);
            if (gone())
                co_return;
            setPullState(std::nullopt, (k < 7 ? double(k + 1) : 9.0) / steps, std::nullopt);
        }

        // Every business customer.
        std::optional<QCoro::Task<EntityFetch>> customersTask = nextFetch(entities.size());
        if (!customersTask) {
            abandonPull();
            co_return;
        }
        EntityFetch customersFetch = co_await std::move(*customersTask);
        if (gone())
            co_return;
        if (customersFetch.error)
            std::rethrow_exception(customersFetch.error);
        const ApiResponse customers = std::move(customersFetch.response);
        if (!customersFetch.write) {
            abandonPull();   // not expected: queued unless the session ended
            co_return;
        }
        const PullReport customerReport = co_await std::move(*customersFetch.write);
        if (gone())
            co_return;
        logAll(customerReport.log);
        if (!customerReport.answered)
            notePullFailure(ticket, u"Failed to sync business customers (HTTP %1)"_s.arg(customers.statusCode));
        else if (customerReport.failure)
            notePullFailure(ticket, *customerReport.failure);

        // The sales since the cutoff, 30 days before the run's start, filed
        // under the business the pull was started for.
        const QDateTime cutoff = now.addSecs(-kSalesWindowSecs);
        ApiUrl salesUrl = ApiUrl::of(u"business-orders/sales"_s);
        salesUrl.query(u"limit"_s, u"1000"_s, QueryStyle::Component)
            .query(u"start_date"_s, cutoff.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s), QueryStyle::Component);
        auto salesCall = [&] {
            ApiClient::SendAs as(ticket.guard->session().generation);
            return ApiClient::getBytes(salesUrl.toString());
        }();
        const ApiResponse sales = co_await std::move(salesCall);
        if (gone())
            co_return;
        auto salesWrite = db->run([live = ticket.live, status = sales.statusCode, body = sales.body,
                                   business = ticket.scope.businessId,
                                   cutoffSecs = cutoff.toSecsSinceEpoch()](DatabaseExecutor& ex) {
            if (!live->load())
                return PullReport{};
            return PullWriter::applySales(ex, status, body, business, cutoffSecs);
        });
        const PullReport salesReport = co_await std::move(salesWrite);
        if (gone())
            co_return;
        logAll(salesReport.log);
        if (!salesReport.answered)
            notePullFailure(ticket, u"Failed to sync sales (HTTP %1)"_s.arg(sales.statusCode));
        else if (salesReport.failure)
            notePullFailure(ticket, *salesReport.failure);
    } catch (const std::exception& e) {
        if (gone())
            co_return;
        debugLog(u"Error during syncFromRemote execution: "_s + QString::fromUtf8(e.what()));
        notePullFailure(ticket, QString::fromUtf8(e.what()));
    }
    if (!gone()) {
        ticket.guard->release();
        ++m_pullsFinished;
        emit pullFinished(m_pullError);
    }
}

void PowerSyncService::refetchFromStart(const QString& table, const QString& recordId, const PullScope& scope)
{
    for (const PullEntity& e : pullEntities()) {
        if (!e.table || e.table->sqlName() != table)
            continue;
        const QString key = scopedKey(scope, u"refetch_"_s + e.path);
        const std::optional<Refetch> kept = readRefetch(m_preferences, key);
        QStringList ids = kept ? kept->ids : QStringList();
        if (!ids.contains(recordId))
            ids << recordId;
        // An empty cursor: from the entity's start.
        writeRefetch(m_preferences, key, QString(), ids);
    }
}

void PowerSyncService::notePullFailure(const PullTicket& ticket, const QString& error)
{
    if (ticket.holds() && m_pulling && m_pullError.isEmpty())
        m_pullError = error.isEmpty() ? u"Unknown error"_s : error;
}

QCoro::Task<PowerSyncService::PullOutcome> PowerSyncService::pullWithOutcome()
{
    TaskGuard guard = m_tasks.start();
    while (pullOfThisSessionRuns()) {
        auto ended = qCoro(this, &PowerSyncService::isSyncingChanged);
        co_await std::move(ended);
        if (!guard)
            co_return PullOutcome{};
    }
    if (!SessionManager::isLoggedIn())
        co_return PullOutcome{};
    const quint64 before = m_pullsFinished;
    // Set by the pull's end, which may come while this caller has not yet
    // resumed.
    auto error = std::make_shared<std::optional<QString>>();
    const auto connection = connect(this, &PowerSyncService::pullFinished, this, [error](const QString& text) {
        if (!*error)
            *error = text;
    });
    auto pull = syncFromRemote(true);
    co_await std::move(pull);
    if (!guard.ownerAlive())
        co_return PullOutcome{};
    disconnect(connection);
    PullOutcome outcome;
    if (m_pullsFinished != before && *error) {
        outcome.ran = true;
        outcome.error = **error;
    }
    co_return outcome;
}

QCoro::Task<void> PowerSyncService::syncEntity(const PullEntity& entity)
{
    auto task = syncEntityFor(entity, pullTicket(false));
    co_await std::move(task);
}

QCoro::Task<void> PowerSyncService::syncEntityFor(const PullEntity& entity, PullTicket ticket)
{
    auto fetch = fetchEntity(entity, ticket);
    EntityFetch fetched = co_await std::move(fetch);
    if (!ticket.ownerAlive() || !pullIsCurrent(ticket))
        co_return;
    auto apply = applyEntity(entity, ticket, std::move(fetched));
    co_await std::move(apply);
}

QCoro::Task<PowerSyncService::EntityFetch> PowerSyncService::fetchEntity(const PullEntity& entity, PullTicket ticket)
{
    const PullEntity* e = &entity;
    EntityFetch out;
    try {
        QSettings* prefs = m_preferences;
        out.cursor = prefs ? prefs->value(scopedKey(ticket.scope, u"last_synced_"_s + e->path)).toString() : QString();

        // Records kept local for a change that has left the queue since
        // (sent, discarded or refused) take the backend's version now: the
        // entity is pulled once from the cursor that brought them.
        out.refetch = readRefetch(prefs, scopedKey(ticket.scope, u"refetch_"_s + e->path));
        if (out.refetch) {
            auto check = m_db->run([e, ids = out.refetch->ids](DatabaseExecutor& ex) {
                return PullWriter::waitingAmong(ex, *e, ids);
            });
            out.stillWaiting = co_await std::move(check);
            if (!ticket.ownerAlive() || !pullIsCurrent(ticket)) {
                out.dropped = true;
                co_return out;
            }
            if (out.stillWaiting.size() < out.refetch->ids.size()) {
                out.rewinding = true;
                out.rewindLine = u"Pulling %1 again from an earlier cursor: %2 record(s) kept for local changes are no longer waiting"_s
                                     .arg(e->path)
                                     .arg(out.refetch->ids.size() - out.stillWaiting.size());
                out.cursor = out.refetch->cursor;
            }
        }

        // Asked for the pull's own session, whatever was awaited before.
        auto call = [&] {
            ApiClient::SendAs as(ticket.guard->session().generation);
            return SyncApi::getDeltaResponse(e->path, out.cursor);
        }();
        out.response = co_await std::move(call);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

QCoro::Task<PowerSyncService::EntityFetch> PowerSyncService::fetchInChain(size_t step, PullTicket ticket,
                                                                          std::shared_ptr<FetchChain> chain)
{
    EntityFetch out;
    const std::vector<PullEntity>& entities = pullEntities();
    if (step < entities.size()) {
        auto fetch = fetchEntity(entities[step], ticket);
        out = co_await std::move(fetch);
    } else {
        // From here until the list's writing is queued, the push notes the
        // voucher discounts of the sales it delivers: the list may not count
        // them, and their queue rows are gone by the time it is written.
        m_salesAcceptedMeanwhile.emplace();
        try {
            auto call = [&] {
                ApiClient::SendAs as(ticket.guard->session().generation);
                return ApiClient::getBytes(ApiUrl::of(u"business-customers"_s));
            }();
            out.response = co_await std::move(call);
        } catch (...) {
            out.error = std::current_exception();
        }
    }
    const QHash<QString, qint64> acceptedMeanwhile =
        step < entities.size() ? QHash<QString, qint64>() : m_salesAcceptedMeanwhile.value_or(QHash<QString, qint64>());
    if (step >= entities.size())
        m_salesAcceptedMeanwhile.reset();
    if (!out.dropped && !out.error && !chain->stopped && ticket.ownerAlive() && pullIsCurrent(ticket)) {
        if (step < entities.size()) {
            auto write = writeDelta(m_db, entities[step], ticket.live, out.response);
            out.write = std::move(write);
        } else {
            auto write = m_db->run([live = ticket.live, status = out.response.statusCode, body = out.response.body,
                                    acceptedMeanwhile](DatabaseExecutor& ex) {
                if (!live->load())
                    return PullReport{};
                return PullWriter::applyCustomers(ex, status, body, acceptedMeanwhile);
            });
            out.write = std::move(write);
        }
    }
    // This answer is here (or failed): the next request leaves now, while
    // the pull may still be writing earlier answers. Not for a pull that has
    // ended or a session that has changed.
    if (!out.dropped && !chain->stopped && step + 1 < chain->steps.size() && ticket.ownerAlive()
        && pullIsCurrent(ticket)) {
        auto next = fetchInChain(step + 1, ticket, chain);
        if (!chain->stopped)
            chain->steps[step + 1] = std::move(next);
    }
    co_return out;
}

QCoro::Task<void> PowerSyncService::applyEntity(const PullEntity& entity, PullTicket ticket, EntityFetch fetched)
{
    const PullEntity* e = &entity;
    const std::function<bool()> gone = [&] { return !ticket.ownerAlive() || !pullIsCurrent(ticket); };
    try {
        if (fetched.dropped || gone())
            co_return;
        const QString key = scopedKey(ticket.scope, u"last_synced_"_s + e->path);
        const QString refetchAt = scopedKey(ticket.scope, u"refetch_"_s + e->path);
        QSettings* prefs = m_preferences;
        const QString& cursor = fetched.cursor;
        const std::optional<Refetch>& refetch = fetched.refetch;
        const QStringList& stillWaiting = fetched.stillWaiting;
        const bool rewinding = fetched.rewinding;
        if (!fetched.rewindLine.isEmpty())
            debugLog(fetched.rewindLine);
        if (fetched.error)
            std::rethrow_exception(fetched.error);
        if (!fetched.write) {
            auto write = writeDelta(m_db, *e, ticket.live, fetched.response);
            fetched.write = std::move(write);
        }
        const PullReport report = co_await std::move(*fetched.write);
        if (gone())
            co_return;
        logAll(report.log);
        if (report.failure) {
            debugLog(*report.failure);
            notePullFailure(ticket, *report.failure);
            co_return;
        }
        if (report.cursor && prefs)
            prefs->setValue(key, *report.cursor);

        // The cursor has moved past the records kept for a waiting change:
        // remember them with the earliest cursor that brings them again.
        QStringList ids = report.waitingIds;
        const QSet<QString> inAnswer(ids.cbegin(), ids.cend());
        for (const QString& id : refetch ? (rewinding ? stillWaiting : refetch->ids) : QStringList()) {
            if (!inAnswer.contains(id))
                ids << id;
        }
        writeRefetch(prefs, refetchAt, refetch ? refetch->cursor : cursor, ids);
    } catch (const std::exception& err) {
        if (gone())
            co_return;
        debugLog(u"Error syncing entity "_s + e->path + u": "_s + QString::fromUtf8(err.what()));
        notePullFailure(ticket, u"Error syncing entity "_s + e->path + u": "_s + QString::fromUtf8(err.what()));
    }
}
