#pragma once
// The customer's orders tab (`CustomerOrdersView`): the signed-in customer's
// sub-orders, paged by 20, filtered by a status tab whose chips carry the
// server's counts. Paging stops at the first short page (or an unsuccessful
// answer or a failure). A tab change or pull-to-refresh starts again at page
// 1 and supersedes every request under way (the latest load wins), so an
// older page never lands in the refreshed list. The list belongs to the
// session it was loaded in: a sign-out or a change of user drops it with the
// answers still under way.

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"
#include "storage/task_guard.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class CustomerOrdersController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QVariantList subOrders READ subOrders NOTIFY subOrdersChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QString selectedTab READ selectedTab NOTIFY selectedTabChanged)
    Q_PROPERTY(QVariantMap statusCounts READ statusCounts NOTIFY statusCountsChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY stateChanged)
    Q_PROPERTY(int limit READ limit CONSTANT)
public:
    static constexpr int kPageSize = 20;

    explicit CustomerOrdersController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    QVariantList subOrders() const { return m_subOrders; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    QString selectedTab() const { return m_selectedTab; }
    QVariantMap statusCounts() const { return m_statusCounts; }
    // {key, label} in the order shown: ALL first, then the statuses.
    QVariantList tabs() const;
    int currentPage() const { return m_currentPage; }
    int limit() const { return kPageSize; }

    // The first page (refresh) or the next page of the chosen tab.
    // `keepShown`: a first page read again behind the list shown, which
    // it replaces when it arrives (no spinner, no empty list meanwhile).
    QCoro::Task<void> fetchSubOrders(bool refresh = false, bool keepShown = false);
    // Pull-to-refresh: completes when the reload has finished.
    QCoro::Task<void> refreshOrders();

    Q_INVOKABLE void changeTab(const QString& key);
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void loadMore();
    // The list's scroll position: the next page once at its very end.
    Q_INVOKABLE void onScroll(double offset, double maxScrollExtent);
    // The count of a tab (0 when the server named none).
    Q_INVOKABLE int countOf(const QString& key) const;
    // The empty notice's first line for the chosen tab.
    Q_INVOKABLE QString emptyTitle() const;

    // The card's readers.
    Q_INVOKABLE QVariantMap cardView(const QVariantMap& subOrder) const;
    // Opens the sub-order's page.
    // Opens the sub-order's page; when the member comes back, the list
    // and its counts are read again, so that a status the page moved on
    // (a delivery confirmed, a dispute opened, the backend's own step)
    // shows here too.
    Q_INVOKABLE void openSubOrder(const QVariantMap& subOrder);

signals:
    void subOrdersChanged();
    void stateChanged();
    void selectedTabChanged();
    void statusCountsChanged();

private:
    QCoro::Task<void> openAndReadAgain(QVariantMap subOrder);
    void applyCounts(const QVariantMap& counts);
    void resetCounts();
    // Drops the list of a session that has ended.
    void followSession();

    QVariantList m_subOrders;
    bool m_hasMore = true;
    QString m_selectedTab = QStringLiteral("ALL");
    QVariantMap m_statusCounts;
    int m_currentPage = 1;
    // The session the list belongs to.
    SessionScope m_session;
    TaskScope m_tasks;
    LatestOf m_loads;   // a first page, or the next one
    BusyFlag m_loading{this, &CustomerOrdersController::stateChanged};
    BusyFlag m_loadingMore{this, &CustomerOrdersController::stateChanged};
};
