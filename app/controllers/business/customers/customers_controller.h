#pragma once
// The business customers page's state: the current business's customers as
// the local table holds them after a merge with the backend, the page's
// search over them, the registered-user search of the add dialog and the
// link of a registered user as a new customer (all through CustomerService).
//
// Each customer reaches the page as a map of what its card shows; a voucher
// code shows only its last 4 characters. Overlapping loads and searches
// apply only the latest answer, and only in the session and business they
// started in. One link runs at a time.

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"
#include "storage/database/tables.h"
#include "storage/task_guard.h"

#include <QList>
#include <QVariantList>
#include <qcoro/qcorotask.h>

class CustomerService;

class CustomersController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY customersChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(QVariantList filteredCustomers READ filteredCustomers NOTIFY filteredChanged)
    Q_PROPERTY(int customerCount READ customerCount NOTIFY customersChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY customersChanged)
    Q_PROPERTY(QVariantList userResults READ userResults NOTIFY userResultsChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY isSearchingChanged)
    Q_PROPERTY(bool isLinking READ isLinking NOTIFY isLinkingChanged)
public:
    explicit CustomersController(QObject* parent = nullptr);
    ~CustomersController() override;

    void onInit() override;
    void onClose() override;

    QCoro::Task<void> loadCustomers();
    QCoro::Task<void> searchUsersAPI(QString query);
    // True when the user is now a customer of the business.
    QCoro::Task<bool> linkCustomer(QString userId);

    Q_INVOKABLE void startLoadCustomers();
    Q_INVOKABLE void startSearchUsers(const QString& query);
    // Answers with linkFinished(userId, ok). A press while a link runs does
    // nothing.
    Q_INVOKABLE void startLinkCustomer(const QString& userId);
    Q_INVOKABLE void clearUserResults();

    // "••••" and the last 4 characters; a code of 4 or fewer characters
    // shows none of them.
    static QString maskVoucher(const QString& code);
    // What the page shows of one customer (keys "id", "name", "phoneText",
    // "email", "address", "totalSpent", "voucher", "voucherBalance",
    // "lastPurchase", "registeredOn"; money in major units).
    static QVariantMap cardOf(const LocalBusinessCustomer& c);
    // A user result's title and subtitle: "first_name" and "last_name"
    // (else "name"); "phone_number" (else "phone"), else "email".
    static QVariantMap userRowOf(const QVariantMap& user);

    // A load, or a link with the load that follows it, runs.
    bool isLoading() const { return m_loading || m_linking; }
    bool loaded() const { return m_loaded; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    QVariantList filteredCustomers() const;
    int customerCount() const { return int(m_customers.size()); }
    QList<LocalBusinessCustomer> customers() const { return m_customers; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantList userResults() const { return m_userResults; }
    bool isSearching() const { return m_searching; }
    bool isLinking() const { return m_linking; }

signals:
    void isLoadingChanged();
    void customersChanged();
    void searchQueryChanged();
    void filteredChanged();
    void userResultsChanged();
    void isSearchingChanged();
    void isLinkingChanged();
    void linkFinished(const QString& userId, bool ok);

private:
    CustomerService* service();

    TaskScope m_tasks;
    LatestOf m_loads;
    LatestOf m_searches;
    BusyFlag m_loading{this, &CustomersController::isLoadingChanged};
    BusyFlag m_searching{this, &CustomersController::isSearchingChanged};
    BusyFlag m_linking{[this] {
        emit isLinkingChanged();
        emit isLoadingChanged();
    }};
    bool m_loaded = false;
    QList<LocalBusinessCustomer> m_customers;
    QString m_searchQuery;
    QString m_errorMessage;
    QVariantList m_userResults;
};
