#pragma once
// Keeps the business's customer book in step with the backend: a merge sends
// every local customer of the current business and stores each customer of
// the backend's answer; it also links a registered marketplace user to the
// business and searches registered users. Its busy flag, progress and
// message feed the sync indicator.

#include "api/customer_api.h"
#include "core/lifecycle.h"
#include "storage/database/app_database.h"
#include "storage/local_repository.h"
#include "storage/task_guard.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class CustomerService : public Controller {
    Q_OBJECT
    Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
    Q_PROPERTY(double syncProgress READ syncProgress NOTIFY syncProgressChanged)
    Q_PROPERTY(QString syncMessage READ syncMessage NOTIFY syncMessageChanged)
public:
    // Without a database the registered AppDatabase is used, found at the
    // first use.
    explicit CustomerService(AppDatabase* database = nullptr, QObject* parent = nullptr);
    ~CustomerService() override;

    // The local customers of the current business. A database error reaches
    // the caller.
    QCoro::Task<QList<LocalBusinessCustomer>> getLocalCustomers();
    // One merge with the backend; a merge asked for while one of the same
    // session runs is dropped. A merge belongs to the session (user and
    // business) it started in: a sign-out or a business switch abandons it
    // (its busy flag ends, nothing more is stored), so the next session's
    // merge runs. Never throws.
    QCoro::Task<void> syncCustomers();
    // Links a registered user to the business, merges, and returns the
    // local row made for that user, or nothing. Never throws.
    QCoro::Task<std::optional<LocalBusinessCustomer>> linkRegisteredUser(QString userId);
    // Registered users matching `query` as the backend returns them (a JSON
    // list, possibly empty). Never throws.
    QCoro::Task<Json> searchUsers(QString query);

    bool isSyncing() const { return m_syncing; }
    double syncProgress() const { return m_syncProgress; }
    QString syncMessage() const { return m_syncMessage; }

    // The local row of one customer object of a merge answer. Throws
    // std::invalid_argument when a member has the wrong type, "id" or
    // "business_id" is missing, or a time cannot be read.
    static LocalBusinessCustomer customerFromJson(const Json& object);

signals:
    void isSyncingChanged();
    void syncProgressChanged();
    void syncMessageChanged();
    // A merge ended (whatever its outcome, abandoned included).
    void mergeFinished();

private:
    LocalRepository& localRepo();
    // A merge whose session has ended gives way: its busy flag goes off.
    void abandonEndedMerge();
    void setProgress(double value);
    void setMessage(const QString& value);

    AppDatabase* m_db;
    std::unique_ptr<LocalRepository> _localRepo;
    CustomerApi m_api;
    // Links and searches.
    TaskScope m_tasks;
    // Merges, on a scope of their own: ending a merge of a past session
    // leaves the links and searches of the current one alone.
    TaskScope m_merges;
    BusyFlag m_syncing{this, &CustomerService::isSyncingChanged};
    std::weak_ptr<TaskGuard> m_runningMerge;   // the guard of the merge that runs
    double m_syncProgress = 0.0;
    QString m_syncMessage;
};
