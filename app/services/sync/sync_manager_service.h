#pragma once
// Folds the busy flags, progresses and messages of the three background sync
// activities (the pull of the sync engine, the business-customer merge and
// the media upload) into one of each, which the sync indicator shows. A push
// alone does not show: the engine's three values describe its pull only.
// It also tells what waits in the queue for the session signed in: the
// changes the push could not deliver (the engine's failure list), how many
// changes have not reached the backend yet and whether a push is under way,
// so that the indicator does not say "Synced" while changes wait.

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"

#include <QPointer>
#include <QString>

class CustomerService;
class MediaSyncService;
class PowerSyncService;

class SyncManagerService : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage NOTIFY syncMessageChanged)
    // The engine's failures that the backend refused for good (a failure
    // without that flag counts as one): those changes stay queued until the
    // member acts. The summary names the first ("Product/Service (Rice)").
    Q_PROPERTY(int failureCount READ failureCount NOTIFY failuresChanged)
    Q_PROPERTY(QString failureSummary READ failureSummary NOTIFY failuresChanged)
    // The engine's count of the session's changes still queued, and whether
    // its push runs.
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY queueChanged)
    Q_PROPERTY(bool pushing READ pushing NOTIFY queueChanged)
public:
    SyncManagerService(CustomerService* customers, MediaSyncService* media, PowerSyncService* engine,
                       QObject* parent = nullptr);

    // Any three objects with the properties isSyncing, syncProgress and
    // syncMessage and their NOTIFY signals (a missing one counts as idle).
    struct Sources {
        QObject* engine = nullptr;
        QObject* customers = nullptr;
        QObject* media = nullptr;
    };
    explicit SyncManagerService(Sources sources, QObject* parent = nullptr);

    // Starts watching the nine source values; nothing is computed before the
    // first of them changes.
    void onInit() override;

    bool isSyncing() const { return m_state.isSyncing; }
    double syncProgress() const { return m_state.syncProgress; }
    QString syncMessage() const { return m_state.syncMessage; }
    int failureCount() const { return m_failureCount; }
    QString failureSummary() const { return m_failureSummary; }
    int waitingCount() const { return m_waitingCount; }
    bool pushing() const { return m_pushing; }

    struct State {
        bool isSyncing = false;
        double syncProgress = 0.0;
        QString syncMessage;
    };
    // Busy when any source is; the message of the first busy source with a
    // message, in the order media, customers, engine, else "Syncing...";
    // the progress the mean of the busy sources' progresses. At rest: 1.0
    // and no message.
    static State fold(const State& engine, const State& customers, const State& media);

    // Recomputes the three values from the sources.
    Q_INVOKABLE void _updateSyncState();
    // Re-reads the engine's failure list.
    Q_INVOKABLE void _updateFailures();
    // Re-reads the engine's waiting count and push flag.
    Q_INVOKABLE void _updateQueue();
    // The indicator's "N waiting" pressed: the engine sends the session's
    // waiting changes now (its pushNow), whatever back-off it was in.
    Q_INVOKABLE void sendWaitingNow();

signals:
    void isSyncingChanged();
    void syncProgressChanged();
    void syncMessageChanged();
    void failuresChanged();
    void queueChanged();

private:
    static State stateOf(const QObject* source);

    QPointer<QObject> m_engine;
    QPointer<QObject> m_customers;
    QPointer<QObject> m_media;
    State m_state;
    int m_failureCount = 0;
    QString m_failureSummary;
    int m_waitingCount = 0;
    bool m_pushing = false;
    bool m_watching = false;
};
