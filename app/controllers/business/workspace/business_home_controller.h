#pragma once
// The state of the business workspace ("/business-home"): the current
// business and the member's role, the tabs the role may see, the selected
// tab, the dashboard figures, and the ways out of the business (switching,
// back to the marketplace, sign-out). The other tabs read the role, the
// currency, the subdomain, the referral code and the staff id through its
// BusinessHomeValues.
//
// A tab is one line in tabTable() (business_home_controller.cpp) with its
// page's QML.

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <algorithm>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantList>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "controllers/common/business_controller.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

class BusinessHomeValues;
class QueryWatch;

class BusinessHomeController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(int selectedTabIndex READ selectedTabIndex NOTIFY selectedTabIndexChanged)
    Q_PROPERTY(QString businessName READ businessName NOTIFY sessionValuesChanged)
    Q_PROPERTY(QString userRole READ userRole NOTIFY sessionValuesChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY sessionValuesChanged)
    Q_PROPERTY(double todaysSales READ todaysSales NOTIFY dashboardChanged)
    Q_PROPERTY(int inventoryCount READ inventoryCount NOTIFY dashboardChanged)
    Q_PROPERTY(int pendingQuotes READ pendingQuotes NOTIFY dashboardChanged)
    Q_PROPERTY(int activeOrders READ activeOrders NOTIFY dashboardChanged)
    Q_PROPERTY(int activeStaff READ activeStaff NOTIFY dashboardChanged)
    // Empty until the dashboard figures name it (see BusinessCurrency).
    Q_PROPERTY(QString businessCurrency READ businessCurrency NOTIFY businessCurrencyChanged)
    Q_PROPERTY(QString businessSubdomain READ businessSubdomain NOTIFY dashboardChanged)
    Q_PROPERTY(double todaysAffiliateEarnings READ todaysAffiliateEarnings NOTIFY dashboardChanged)
    Q_PROPERTY(int affiliateSalesCount READ affiliateSalesCount NOTIFY dashboardChanged)
    Q_PROPERTY(int affiliateListingsCount READ affiliateListingsCount NOTIFY dashboardChanged)
    Q_PROPERTY(QString affiliateCode READ affiliateCode NOTIFY dashboardChanged)
    Q_PROPERTY(QString staffId READ staffId NOTIFY dashboardChanged)
    // The figures (by property name) whose value the last answer gave out
    // of range: the dashboard shows them as unavailable.
    Q_PROPERTY(QStringList unavailableFigures READ unavailableFigures NOTIFY dashboardChanged)
    // The dashboard request under way, and the text of its last failure
    // (empty after a success).
    Q_PROPERTY(bool isDashboardLoading READ isDashboardLoading NOTIFY dashboardStateChanged)
    Q_PROPERTY(QString dashboardError READ dashboardError NOTIFY dashboardStateChanged)
    // Each tab as {key, label, icon, page}.
    Q_PROPERTY(QVariantList visibleTabs READ visibleTabs NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool isAdmin READ isAdmin NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool isCashier READ isCashier NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool isInventoryManager READ isInventoryManager NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool isSalesRep READ isSalesRep NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool canAccessSales READ canAccessSales NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool canAccessSuppliers READ canAccessSuppliers NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool canAccessInventory READ canAccessInventory NOTIFY sessionValuesChanged)
    Q_PROPERTY(bool canAccessPOS READ canAccessPOS NOTIFY sessionValuesChanged)
    Q_PROPERTY(BusinessController* businessController READ businessController CONSTANT)
public:
    struct TabSpec {
        QString key;
        QString label;
        QUrl page;
    };

    explicit BusinessHomeController(QObject* parent = nullptr);
    ~BusinessHomeController() override;

    void onInit() override;
    void onClose() override;

    int selectedTabIndex() const { return m_selectedTabIndex; }
    QString businessName() const { return m_businessName; }
    QString userRole() const { return m_userRole; }
    QString userName() const { return m_userName; }
    // The backend's figure, or today's local sales when those are more: the
    // two count the same sales, and each can lag (the backend until the
    // push brings it a counter sale, the local tables until the pull brings
    // them the others), so the larger has seen more.
    double todaysSales() const { return std::max(m_todaysSales, m_localTodaysSales); }
    int inventoryCount() const { return m_inventoryCount; }
    int pendingQuotes() const { return m_pendingQuotes; }
    int activeOrders() const { return m_activeOrders; }
    int activeStaff() const { return m_activeStaff; }
    QString businessCurrency() const { return m_businessCurrency; }
    QString businessSubdomain() const { return m_businessSubdomain; }
    double todaysAffiliateEarnings() const { return m_todaysAffiliateEarnings; }
    int affiliateSalesCount() const { return m_affiliateSalesCount; }
    int affiliateListingsCount() const { return m_affiliateListingsCount; }
    QString affiliateCode() const { return m_affiliateCode; }
    QString staffId() const { return m_staffId; }
    QStringList unavailableFigures() const { return m_unavailableFigures; }
    bool isDashboardLoading() const { return m_dashboardLoading; }
    QString dashboardError() const { return m_dashboardError; }
    BusinessController* businessController() const { return m_businessController; }
    // What the other tabs read of this home (see BusinessHomeValues).
    BusinessHomeValues* values() const { return m_values; }

    // Roles are compared exactly. A role outside the four passes none of
    // these tests.
    bool isAdmin() const;
    bool isCashier() const;
    bool isInventoryManager() const;
    bool isSalesRep() const;
    bool canAccessSales() const;
    bool canAccessSuppliers() const;
    bool canAccessInventory() const;
    bool canAccessPOS() const;

    // The role's tabs, the dashboard first.
    QVariantList visibleTabs() const;
    // Every tab key of the role. An unknown or empty role gets the
    // dashboard only.
    static QStringList tabKeysForRole(const QString& role);

    Q_INVOKABLE void onTabTapped(int index);
    Q_INVOKABLE void navigateToTabKey(const QString& key);

    QCoro::Task<void> fetchDashboardStats();
    QCoro::Task<void> switchBusiness(QString businessId);
    QCoro::Task<void> goToMarketplace();
    QCoro::Task<void> logout();

    // QML: the same without waiting.
    Q_INVOKABLE void reloadDashboard();
    Q_INVOKABLE void startSwitchBusiness(const QString& businessId);
    Q_INVOKABLE void startGoToMarketplace();
    Q_INVOKABLE void startLogout();

    // Shown wherever the workspace names a role: the label and the badge
    // colour; a role outside the table shows its own text in grey.
    Q_INVOKABLE static QString roleLabel(const QString& role);
    Q_INVOKABLE static QString roleColor(const QString& role);
    // The avatar's letters: "?" for a blank name; the first letter of the
    // first and of the last word, upper-cased.
    Q_INVOKABLE static QString initials(const QString& name);

    // The tab table (key, label, page), in no role's order.
    static const QHash<QString, TabSpec>& tabTable();

signals:
    void selectedTabIndexChanged();
    void sessionValuesChanged();
    void dashboardChanged();
    void businessCurrencyChanged();
    void dashboardStateChanged();

private:
    // Today's sales of the business in the local tables, read again after
    // every commit to them (as the sales history follows them), so a
    // counter sale moves the figure at once.
    void watchTodaysSales();
    // Copies what the other tabs read into the values.
    void fillValues();

    BusinessController* m_businessController = nullptr;
    BusinessHomeValues* m_values;
    int m_selectedTabIndex = 0;
    QString m_businessName;
    QString m_userRole;
    QString m_userName;
    double m_todaysSales = 0;
    double m_localTodaysSales = 0;
    std::unique_ptr<QueryWatch> m_todaysWatch;
    int m_inventoryCount = 0;
    int m_pendingQuotes = 0;
    int m_activeOrders = 0;
    int m_activeStaff = 0;
    QString m_businessCurrency;
    QString m_businessSubdomain;
    double m_todaysAffiliateEarnings = 0;
    int m_affiliateSalesCount = 0;
    int m_affiliateListingsCount = 0;
    QString m_affiliateCode;
    QString m_staffId;
    QStringList m_unavailableFigures;
    QString m_dashboardError;
    // The page's tasks; onClose ends them (the route has gone: nothing more
    // is requested or applied for it). The dashboard's figures are
    // latest-wins.
    TaskScope m_tasks;
    LatestOf m_dashboardLoads;
    BusyFlag m_dashboardLoading{this, &BusinessHomeController::dashboardStateChanged};
};
