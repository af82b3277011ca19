#pragma once
// The sync engine: pushes the sync queue to the backend, oldest row first,
// one backend call per row, and deletes each row the backend accepted. Only
// one push runs at a time; a push requested while one runs is run once more
// after it, and the caller gets that run's result.

#include "api/api_types.h"
#include "models/sync_failure_item.h"
#include "storage/database/app_database.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

class QSettings;
struct PullEntity;

class PowerSyncService : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage NOTIFY syncMessageChanged)
    // Each failure as {targetTable, action, recordId, error, title}.
    Q_PROPERTY(QVariantList syncFailures READ syncFailureList NOTIFY syncFailuresChanged)
public:
    PowerSyncService(AppDatabase* database, QSettings* preferences, QObject* parent = nullptr);

    // Every report of the connectivity monitor that says online starts a
    // push and an unforced pull. Call once.
    void initializeConnectivityListener();

    // True when there was nothing to push, everything was pushed, or no one
    // is signed in; false when a row failed. syncFailures then holds the
    // failures of the run this result comes from: a run replaces the list
    // when it ends, together with its result.
    QCoro::Task<bool> processSyncQueue();

    // The pull (app/services/sync/power_sync_pull.cpp): the eight delta
    // entities, the business customers and the sales of the last 30 days.
    // Does nothing while signed out; returns at once while a pull runs; an
    // unforced pull within 60 s of the last run's start is skipped. Never
    // fails. isSyncing, syncProgress and syncMessage describe the pull.
    QCoro::Task<void> syncFromRemote(bool force = false);
    // One delta entity of the pull; never fails.
    QCoro::Task<void> syncEntity(const PullEntity& entity);
    // The preferences key of an entity's cursor for the signed-in user and
    // the current business.
    static QString cursorKey(const QString& entityPath);

    bool isSyncing() const { return m_isSyncing; }
    double syncProgress() const { return m_syncProgress; }
    QString syncMessage() const { return m_syncMessage; }
    const QList<SyncFailureItem>& syncFailures() const { return m_syncFailures; }
    QVariantList syncFailureList() const;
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
    // A push run ended; `run` counts the runs of this service from 1.
    void pushRunFinished(quint64 run, bool result);

private:
    struct Outcome;
    QCoro::Task<bool> runPush(QList<SyncFailureItem>& failures, bool& signedIn);
    QCoro::Task<Outcome> pushRow(const LocalSyncQueueItem& row, Json& payload);
    QCoro::Task<Outcome> genericRoute(const LocalSyncQueueItem& row, const Json& payload);
    QCoro::Task<Outcome> ledgerPush(const Json& payload);
    QCoro::Task<Outcome> settingsUpdate(const Json& payload);
    QCoro::Task<Outcome> checkoutPush(const LocalSyncQueueItem& row);
    QCoro::Task<void> uploadLocalMedia(const QString& listingId, Json& payload);

    void setPullState(std::optional<bool> syncing, std::optional<double> progress, std::optional<QString> message);

    AppDatabase* m_db;
    QSettings* m_preferences;
    bool m_isSyncing = false;
    double m_syncProgress = 0.0;
    QString m_syncMessage;
    QList<SyncFailureItem> m_syncFailures;

    bool m_pushRunning = false;
    bool m_pushRequested = false;
    quint64 m_runsStarted = 0;
    quint64 m_runsFinished = 0;
    bool m_lastResult = true;
    bool m_listening = false;
};
