#pragma once
// The business's suppliers (the "suppliers" tab of the workspace): the list
// kept current by a watched query on the local database, the search, and
// adding, editing and deleting suppliers through LocalRepository, which
// writes the local row and its queue row together and starts a push.
//
// The tab's page registers it ("SuppliersController") in the business
// home's route, so the list outlasts switches between tabs and a switch of
// business makes a new one. Writes report to their caller through
// `writeFinished(requestId, ok)`; a request id already running is ignored
// (a second press of Save writes nothing twice). A write whose session
// (user or business) ended while it ran shows nothing.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "core/toast_helper.h"
#include "storage/database/app_database.h"
#include "storage/local_repository.h"
#include "storage/task_guard.h"

class SuppliersController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    // Maps {id, name, phone, email, address}; missing values are "".
    Q_PROPERTY(QVariantList suppliers READ suppliersVariant NOTIFY suppliersChanged)
    Q_PROPERTY(QVariantList filteredSuppliers READ filteredSuppliersVariant NOTIFY filteredSuppliersChanged)
    // True from the start of the watched query until its first result.
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
public:
    explicit SuppliersController(QObject* parent = nullptr);
    // `database` null: the one in the service registry.
    explicit SuppliersController(AppDatabase* database, QObject* parent = nullptr);
    ~SuppliersController() override;

    void onInit() override;
    void onClose() override;

    LocalRepository* repository();

    const QList<LocalSupplier>& suppliers() const { return m_suppliers; }
    QList<LocalSupplier> filteredSuppliers() const;
    QVariantList suppliersVariant() const;
    QVariantList filteredSuppliersVariant() const;
    bool isLoading() const { return m_loading; }
    QString searchText() const { return m_searchText; }
    void setSearchText(const QString& text);

    // Each shows its own success or error message; false when nothing was
    // stored (a blank name, a failed write, a session that ended).
    QCoro::Task<bool> addSupplier(QString name, QString phone, QString email, QString address);
    QCoro::Task<bool> editSupplier(QString id, QString name, QString phone, QString email, QString address);
    QCoro::Task<bool> deleteSupplier(QString id);

    // The dialogs' entry points: the outcome comes as writeFinished.
    Q_INVOKABLE void submitAdd(const QString& requestId, const QString& name, const QString& phone,
                               const QString& email, const QString& address);
    Q_INVOKABLE void submitEdit(const QString& requestId, const QString& id, const QString& name,
                                const QString& phone, const QString& email, const QString& address);
    Q_INVOKABLE void submitDelete(const QString& requestId, const QString& id);
    Q_INVOKABLE bool isRunning(const QString& requestId) const { return m_running.contains(requestId); }

    void _bindStreams();

    static QVariantMap toMap(const LocalSupplier& supplier);

signals:
    void suppliersChanged();
    void filteredSuppliersChanged();
    void isLoadingChanged();
    void searchTextChanged();
    void writeFinished(const QString& requestId, bool ok);

private:
    void setSuppliers(QList<LocalSupplier> rows);
    void finishWrite(QCoro::Task<bool> task, QString requestId);
    // A write to the local suppliers (see writeLocally) under `guard`: a
    // failure is logged and shown as `failure`; a success is told as a
    // message of `kind` (title, message). False when it failed or the task
    // stopped holding.
    QCoro::Task<bool> written(TaskGuard guard, QCoro::Task<void> write, QString failure, MessageKind kind,
                              QString title, QString message);

    QPointer<AppDatabase> m_database;
    std::unique_ptr<LocalRepository> m_repository;
    std::unique_ptr<QueryWatch> m_watch;
    QList<LocalSupplier> m_suppliers;
    QString m_searchText;
    bool m_loading = false;
    QSet<QString> m_running;
    TaskScope m_tasks;
};
