// The push of PowerSyncService: the run loop (one run at a time, a request
// during a run answered by the run after it) and a run's pass over the queue:
// the rows of the session signed in when it starts, oldest first, each sent
// by its route (push_routes.cpp) and deleted once the backend accepted it.

#include "services/sync/power_sync_service.h"
#include "services/sync/push_answers.h"
#include "services/sync/queue_payload.h"

#include "api/api_client.h"
#include "core/log.h"
#include "helpers/outside_values.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/session_manager.h"

#include <QSet>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;
using namespace PushAnswers;

// Every task is made in a statement of its own and then awaited: GCC 12
// destroys the temporaries of a co_await expression twice.

namespace {

// What a row whose answer could not be read shows in the failure list.
const QString kNotConfirmed = QStringLiteral("The server did not confirm this change. It will be sent again.");

// The queue as one run reads it: the rows, oldest first, and the owners of
// the rows that have one.
struct QueueSnapshot {
    QList<LocalSyncQueueItem> rows;
    QHash<qint64, QueueOwner> owners;
};

} // namespace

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
