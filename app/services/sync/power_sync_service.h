#pragma once
// The sync engine: pushes the sync queue to the backend, oldest row first,
// one backend call per row, and deletes each row the backend accepted. Only
// one push runs at a time; a push requested while one runs is run once more
// after it, and the caller gets that run's result.

#include <QtQml/qqmlregistration.h>
#include "api/api_types.h"
#include "models/sync_failure_item.h"
#include "storage/database/app_database.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/task_guard.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <tuple>
#include <qcoro/qcorotask.h>

class QSettings;
struct PullEntity;

class PowerSyncService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage NOTIFY syncMessageChanged)
    // Each failure as {targetTable, action, recordId, error, title, queueId,
    // refusedForGood}: the
    // failures of the session signed in now (its rows that the latest push
    // which tried them could not deliver), rebuilt from the queue at every
    // session change.
    Q_PROPERTY(QVariantList syncFailures READ syncFailureList NOTIFY syncFailuresChanged)
    // The queued changes of the session signed in now (with the rows
    // written before rows had owners) that have not reached the backend;
    // 0 while signed out.
    Q_PROPERTY(int waitingQueueRows READ waitingQueueRows NOTIFY waitingQueueRowsChanged)
    // A push run is under way.
    Q_PROPERTY(bool isPushing READ isPushing NOTIFY isPushingChanged)
    // The counter sales made under the user signed in now (in any of their
    // businesses, with the unowned ones) that have not reached the backend;
    // 0 while signed out. The account deletion says how many there are.
    Q_PROPERTY(int unsentSalesOfUser READ unsentSalesOfUser NOTIFY unsentSalesOfUserChanged)
    // Queued changes of another user or business, held until that session
    // signs in again (they stay queued); counted by each signed-in run.
    Q_PROPERTY(int heldQueueRows READ heldQueueRows NOTIFY heldQueueRowsChanged)
public:
    PowerSyncService(AppDatabase* database, QSettings* preferences, QObject* parent = nullptr);

    // Every report of the connectivity monitor that says online starts a
    // push and an unforced pull. Call once.
    void initializeConnectivityListener();

    // Start-up: reads the queue's state (waitingQueueRows, syncFailures)
    // and, for the registered engine, pushes the rows of the session signed
    // in. The registered engine does the same at every sign-in and business
    // switch, and while rows that may still go wait after a run it tries
    // again with back-off (unless the connectivity monitor last said
    // offline).
    void resumeQueue();
    // Reads the queue's state again (it follows every write of the queue by
    // itself once the database is open).
    QCoro::Task<void> refreshQueueState();

    // The back-off of the retries: the first delay, doubled after each run
    // that leaves rows to retry, up to the most.
    struct RetryDelays {
        std::chrono::milliseconds first{15000};
        std::chrono::milliseconds most{300000};
    };
    void setRetryDelays(RetryDelays delays);
    // A retry is due (its timer runs).
    bool retryScheduled() const { return m_retryTimer.isActive(); }
    // The member asked to send what waits now ("N waiting" pressed): the
    // back-off is dropped and the session's rows are pushed at once. Also
    // done by itself when any answer of the backend arrives while a retry
    // waits: the backend is back, and the rows need not wait out the delay.
    Q_INVOKABLE void pushNow();

    // The push (app/services/sync/power_sync_push.cpp; its routes in
    // push_routes.cpp). Sends the rows of the session signed in (and the
    // rows written before rows had owners); the rows of other sessions are
    // held (heldQueueRows).
    // True when there was nothing to push, everything of this session was
    // pushed, or no one is signed in; false when a row failed. syncFailures then holds the
    // failures of the run this result comes from: a run replaces the list
    // when it ends, together with its result.
    QCoro::Task<bool> processSyncQueue();

    // The pull (app/services/sync/power_sync_pull.cpp): the eight delta
    // entities, the business customers and the sales of the last 30 days.
    // Does nothing while signed out; returns at once while a pull of the
    // same session runs; an unforced pull within 60 s of the last run's
    // start is skipped. Never fails. isSyncing, syncProgress and syncMessage
    // describe the pull.
    // A pull belongs to the session (user and business) it started in: a
    // sign-out, a sign-in or a business switch abandons it at once (its
    // busy flag ends; answers still to come are dropped, nothing written,
    // its cursors untouched), so the new session's pull can start.
    QCoro::Task<void> syncFromRemote(bool force = false);

    // What a pull asked for by a member ("Sync Now") came to.
    struct PullOutcome {
        bool ran = false;       // a pull of the caller's session ran to its end
        QString error;          // its first failure; empty when every step was answered
    };
    // A forced pull whose outcome the caller is told. A pull of the same
    // session already running started before the caller's request (and
    // before the changes it just pushed): it is waited for, then the forced
    // pull runs. `ran` is false when no one is signed in, or the session
    // changed (the pull was abandoned) before it ended.
    QCoro::Task<PullOutcome> pullWithOutcome();

    // Removes one queued change for good (the member's "Discard" of a
    // failure), with its owner row. A push that runs is waited for first,
    // so the row is not taken from under it. Nothing is removed when the
    // session is no longer `owner`'s, the row belongs to another session,
    // or it is a sale's (SyncFailureItem::discardable): a sale is never
    // discarded. True when the row was removed.
    QCoro::Task<bool> discardQueuedChange(qint64 queueId, QueueOwner owner);
    // Forgets a user whose account is gone (deleted): every queued change
    // written under `userId`, in any business, is removed with its owner
    // row (with `withUnowned` also the rows written before rows had owners,
    // which belonged to that user's session), the failures of those rows
    // are dropped, and the user's pull cursors and refetch lists are
    // removed. Nothing else of that user can be pushed afterwards. The removal
    // is queued on the database before the first wait, so a push started
    // later never reads those rows; a push that runs already stops at its
    // next row once the session is cleared. Returns the number of queued
    // changes removed. Its counter sales are not removed: each is given to
    // its business (SyncQueueOwners::removeOfUser), and the next member of
    // that business who signs in pushes it.
    QCoro::Task<int> forgetUser(QString userId, bool withUnowned);
    // One delta entity of the pull; never fails. Records kept local because
    // a change of theirs waited in the queue are remembered (per session and
    // entity, with the cursor that brought them); once one of them has left
    // the queue, the entity is pulled once from that earlier cursor.
    QCoro::Task<void> syncEntity(const PullEntity& entity);
    // The preferences key of an entity's cursor for the signed-in user and
    // the current business.
    static QString cursorKey(const QString& entityPath);
    // The preferences key under which the records kept for a waiting change
    // are remembered (a JSON object {"cursor": text, "ids": [...]}; an
    // empty cursor means none).
    static QString refetchKey(const QString& entityPath);

    bool isSyncing() const { return m_pulling; }
    double syncProgress() const { return m_syncProgress; }
    QString syncMessage() const { return m_syncMessage; }
    const QList<SyncFailureItem>& syncFailures() const { return m_syncFailures; }
    QVariantList syncFailureList() const;
    int heldQueueRows() const { return m_heldQueueRows; }
    int waitingQueueRows() const { return m_waitingRows; }
    int unsentSalesOfUser() const { return m_unsentSales; }
    bool isPushing() const { return m_pushRunning; }
    std::optional<QDateTime> lastRemoteSync;

    AppDatabase* database() const { return m_db; }
    QSettings* preferences() const { return m_preferences; }

    // The payload as the push sends it: texts trimmed, blank texts and nulls
    // dropped; with `keepNulls` (an UPDATE) nulls and blank texts are sent
    // as null, so a change can clear a field.
    static Json cleanPayload(const Json& payload, bool keepNulls);

signals:
    void isSyncingChanged();
    void syncProgressChanged();
    void syncMessageChanged();
    void syncFailuresChanged();
    void heldQueueRowsChanged();
    void waitingQueueRowsChanged();
    void unsentSalesOfUserChanged();
    void isPushingChanged();
    // A push run ended; `run` counts the runs of this service from 1.
    void pushRunFinished(quint64 run, bool result);
    // A pull ran to its end (not abandoned, not skipped); `error` is its
    // first failure, empty when every step was answered.
    void pullFinished(const QString& error);

private:
    struct Outcome;
    QCoro::Task<bool> runPush(QList<SyncFailureItem>& failures, bool& signedIn, std::optional<int>& held);
    // `owner`: the session generation the run started in. Every request of
    // the run is made for it (ApiClient::SendAs): one that would leave under
    // another session is not sent (ApiError::ownerChanged()).
    QCoro::Task<Outcome> pushRow(const LocalSyncQueueItem& row, Json& payload, quint64 owner);
    QCoro::Task<Outcome> genericRoute(const LocalSyncQueueItem& row, const Json& payload, quint64 owner);
    QCoro::Task<Outcome> ledgerPush(const Json& payload, quint64 owner);
    QCoro::Task<Outcome> settingsUpdate(const Json& payload, quint64 owner);
    QCoro::Task<Outcome> checkoutPush(const LocalSyncQueueItem& row, quint64 owner);
    // A sale's row the backend accepted while a pull's customer list was
    // out: its voucher discount is noted for that list's writing.
    void noteAcceptedSale(const Json& payload);
    QCoro::Task<void> uploadLocalMedia(const QString& listingId, Json& payload, quint64 owner);

    void setPullState(std::optional<bool> syncing, std::optional<double> progress, std::optional<QString> message);

    // Whose cursors and refetch lists a pull reads and writes: the user and
    // the business of its session.
    struct PullScope {
        QString userId;
        QString businessId;
    };
    // What a pull's tasks check after each wait: the pull's one guard,
    // shared by the requests it sends ahead and the writes of their
    // answers (owner alive, not abandoned since, same session). `live` is
    // read by its database jobs on the worker thread, which write nothing
    // once it is false.
    struct PullTicket {
        std::shared_ptr<TaskGuard> guard;
        PullScope scope;
        std::shared_ptr<std::atomic<bool>> live;
        bool holds() const { return guard && guard->holds(); }
        bool ownerAlive() const { return guard && guard->ownerAlive(); }
    };
    static PullScope currentPullScope();
    static QString scopedKey(const PullScope& scope, const QString& name);
    // A ticket for a pull task of the current session; `busy`: the task
    // owns the pull's busy flag (isSyncing).
    PullTicket pullTicket(bool busy);
    bool pullIsCurrent(const PullTicket& ticket);
    void abandonPull();
    // A pull runs, and it belongs to the session signed in now.
    bool pullOfThisSessionRuns() const;
    void onSessionChanged();

    // What the file says of the queue: each row's owner and its recorded
    // failure, oldest first. The session's view of it is derived at once
    // at every session change.
    struct QueueView {
        struct Row {
            QString targetTable;
            std::optional<QueueOwner> owner;
            std::optional<SyncFailureItem> failure;
        };
        QList<Row> rows;
        quint64 sequence = 0;   // the order of the reads
    };
    static QueueView readQueueView(DatabaseExecutor& ex, std::atomic<quint64>& sequence);
    void applyQueueView(QueueView view);
    // Derives waitingQueueRows and syncFailures for the session signed in now.
    void deriveSessionState();
    void onTablesUpdated(const QSet<QString>& tables);
    // After a run, a session change or a retry's timer: the registered
    // engine schedules the next try while rows that may still go wait.
    void planRetry();
    bool isRegistered() const;
    // Records a run's failures and reads the queue's state in one job.
    QCoro::Task<void> publishRun(QList<SyncFailureItem> failures, QueueOwner session, bool replace);
    // Reads the queue's state; the registered engine then pushes when rows
    // of the session signed in wait.
    QCoro::Task<void> resumeSession();
    // Reads the queue's state again after writes, one read at a time.
    QCoro::Task<void> refreshLoop();
    using SessionKey = std::tuple<QString, QString, quint64>;
    static std::optional<SessionKey> sessionKey();
    QCoro::Task<void> syncEntityFor(const PullEntity& entity, PullTicket ticket);
    // An entity's pull in two halves: the request (with the cursor and the
    // records to fetch again), then the writing of its answer. A pull sends
    // the next request as soon as an answer has arrived, while earlier
    // answers are still being written.
    struct EntityFetch;
    struct FetchChain;
    QCoro::Task<EntityFetch> fetchEntity(const PullEntity& entity, PullTicket ticket);
    QCoro::Task<EntityFetch> fetchInChain(size_t step, PullTicket ticket, std::shared_ptr<FetchChain> chain);
    QCoro::Task<void> applyEntity(const PullEntity& entity, PullTicket ticket, EntityFetch fetch);
    // The record `recordId` of the local table `table` is pulled again at
    // the next pull of its entity in the session `scope`, from the
    // entity's start.
    void refetchFromStart(const QString& table, const QString& recordId, const PullScope& scope);
    // Records the first failure of the running pull.
    void notePullFailure(const PullTicket& ticket, const QString& error);

    AppDatabase* m_db;
    QSettings* m_preferences;
    // The member's requests (a discard, forgetting a user, a pull whose
    // outcome is awaited). The service is permanent: the scope never
    // closes, and a task of an ended session stops at its session check.
    TaskScope m_tasks;
    double m_syncProgress = 0.0;
    QString m_syncMessage;
    QList<SyncFailureItem> m_syncFailures;
    // The pulls: abandoned together when their session ends.
    TaskScope m_pulls;
    BusyFlag m_pulling{this, &PowerSyncService::isSyncingChanged};
    // The guard of the pull that runs (shared with its requests).
    std::weak_ptr<TaskGuard> m_runningPull;
    std::shared_ptr<std::atomic<bool>> m_pullLive;
    int m_heldQueueRows = 0;
    QString m_pullError;          // first failure of the running pull
    quint64 m_pullsFinished = 0;

    bool m_pushRunning = false;
    bool m_pushRequested = false;
    quint64 m_runsStarted = 0;
    quint64 m_runsFinished = 0;
    bool m_lastResult = true;
    bool m_listening = false;

    // The queue's state.
    std::optional<QueueView> m_queueView;
    std::shared_ptr<std::atomic<quint64>> m_viewSequence = std::make_shared<std::atomic<quint64>>(0);
    bool m_refreshing = false;
    bool m_refreshAgain = false;
    int m_waitingRows = 0;
    // While a pull's customer list is out: the voucher discounts (customer
    // id -> minor units) of the sales the push delivered meanwhile.
    std::optional<QHash<QString, qint64>> m_salesAcceptedMeanwhile;
    int m_unsentSales = 0;
    // The session whose state is shown (user, business, sign-in number).
    std::optional<SessionKey> m_shownSession;
    // The retries.
    RetryDelays m_retryDelays;
    std::chrono::milliseconds m_nextRetry = m_retryDelays.first;
    QTimer m_retryTimer;
    // The push after a session change, once it has settled.
    QTimer m_resumeTimer;
    bool m_offline = false;   // the connectivity monitor's last report
};
