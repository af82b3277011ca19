#pragma once
// Uploads in the background the listing pictures that are still local files
// (entries of media_urls that do not begin with "http") and puts the
// returned URLs in their place in the local row, without queueing anything.
// A run starts when the network comes back and once shortly after start-up;
// it runs only while a user is signed in, reads only the listings of the
// business signed in (none without one), and uploads only files inside the
// program's media folder. Its busy flag, progress and message feed the sync
// indicator.

#include "core/lifecycle.h"
#include "storage/database/app_database.h"
#include "storage/task_guard.h"

#include <QString>
#include <chrono>
#include <memory>
#include <qcoro/qcorotask.h>

class MediaSyncService : public Controller {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage NOTIFY syncMessageChanged)
public:
    // `firstRunDelay`: how long after onInit the first run starts.
    explicit MediaSyncService(AppDatabase* database, std::chrono::milliseconds firstRunDelay = std::chrono::seconds(5),
                              QObject* parent = nullptr);

    // Starts the two triggers: every connectivity report that says online,
    // and one run `firstRunDelay` after this call.
    void onInit() override;

    // One run; a run asked for while one runs is dropped. A run belongs to
    // the session it started in: a sign-out or a switch ends it (nothing
    // more is uploaded or written). Never throws.
    QCoro::Task<void> _syncMedia();

    bool isSyncing() const { return m_syncing; }
    double syncProgress() const { return m_syncProgress; }
    QString syncMessage() const { return m_syncMessage; }

    // An entry of media_urls that names a local file.
    static bool isLocalEntry(const QString& entry);

signals:
    void isSyncingChanged();
    void syncProgressChanged();
    void syncMessageChanged();
    // A run ended (also one that found nothing to do or failed).
    void runFinished();

private:
    struct PendingRow;
    QCoro::Task<void> uploadAll(const TaskGuard& guard);
    void setProgress(double value);
    void setMessage(const QString& value);
    // The end of a run: idle again, its progress full, its own messages gone.
    void finishRun();
    // A run whose session has ended gives way: its busy flag goes off.
    void abandonEndedRun();

    AppDatabase* m_db;
    std::chrono::milliseconds m_firstRunDelay;
    bool m_started = false;
    // The service is permanent: its scope never closes.
    TaskScope m_tasks;
    BusyFlag m_syncing{this, &MediaSyncService::isSyncingChanged};
    std::weak_ptr<TaskGuard> m_currentRun;   // the guard of the run under way
    double m_syncProgress = 0.0;
    QString m_syncMessage;
};
