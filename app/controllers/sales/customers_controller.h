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

#include "core/lifecycle.h"
#include "storage/database/tables.h"

#include <QList>
#include <QVariantList>
#include <memory>
#include <qcoro/qcorotask.h>

class CustomerService;

class CustomersController : public Controller {
    Q_OBJECT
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

    bool isLoading() const { return m_isLoading; }
    bool loaded() const { return m_loaded; }
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString& query);
    QVariantList filteredCustomers() const;
    int customerCount() const { return int(m_customers.size()); }
    QList<LocalBusinessCustomer> customers() const { return m_customers; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantList userResults() const { return m_userResults; }
    bool isSearching() const { return m_isSearching; }
    bool isLinking() const { return m_isLinking; }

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
    bool sameSession(quint64 generation, const QString& businessId) const;
    void setLoading(bool value);

    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_closed = false;
    int m_loads = 0;          // loads running
    int m_loadGeneration = 0;
    int m_searchGeneration = 0;
    bool m_isLoading = false;
    bool m_loaded = false;
    QList<LocalBusinessCustomer> m_customers;
    QString m_searchQuery;
    QString m_errorMessage;
    QVariantList m_userResults;
    bool m_isSearching = false;
    bool m_isLinking = false;
};
