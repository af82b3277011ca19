#pragma once
// The sales page's state: the business's sales in a date range and four
// totals (revenue, profit, commission, number of sales), with the revenue by
// day for the chart.
//
// A range that begins within the last 30 days is read from the local order
// tables through a watched query, so a sale made at the counter shows at
// once; an earlier one is asked from the backend page by page until the
// whole range is listed. A sales rep sees only the sales with the rep's own
// affiliate code (the backend scopes its answer by the rep's token), and the
// rep's profit is the commission earned. Every load starts from nothing,
// and only the latest load's answer is applied, and only while the session
// and business it started in are current. A local load shows the newest
// sales' cards first (a short read of the first screenful) while the whole
// range is read; the totals and the chart wait for the whole range, and the
// whole list then extends the cards already shown.

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <qcoro/qcorotask.h>

#include "controllers/business/common/business_home_values.h"
#include "controllers/business/common/sales_history.h"
#include "storage/task_guard.h"

class AppDatabase;
class QueryWatch;
class SalesController;

// The sale cards: one row per sale record, in the order of `sales`.
class SalesListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { RecordRole = Qt::UserRole + 1, OrderNumRole, AmountRole, CustomerRole, StatusRole, CommissionRole, TimeRole };
    explicit SalesListModel(SalesController* owner);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    void reset(std::function<void()> change);
    // Rows added at the end, from `first` to `last`.
    void append(int first, int last, std::function<void()> change);

private:
    SalesController* m_owner;
};

class SalesController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList sales READ sales NOTIFY salesChanged)
    Q_PROPERTY(SalesListModel* salesModel READ salesModel CONSTANT)
    Q_PROPERTY(double totalSales READ totalSales NOTIFY salesChanged)
    Q_PROPERTY(double totalProfit READ totalProfit NOTIFY salesChanged)
    Q_PROPERTY(double totalCommission READ totalCommission NOTIFY salesChanged)
    Q_PROPERTY(int orderCount READ orderCount NOTIFY salesChanged)
    Q_PROPERTY(QVariantList revenueByDay READ revenueByDay NOTIFY salesChanged)
    Q_PROPERTY(QDateTime startDate READ startDate NOTIFY rangeChanged)
    Q_PROPERTY(QDateTime endDate READ endDate NOTIFY rangeChanged)
    Q_PROPERTY(QString rangeText READ rangeText NOTIFY rangeChanged)
    // The last load failed: its message (empty otherwise).
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY salesChanged)
    Q_PROPERTY(bool isRep READ isRep NOTIFY salesChanged)
public:
    // The local database is the registered AppDatabase unless one is given.
    explicit SalesController(QObject* parent = nullptr, AppDatabase* database = nullptr);
    ~SalesController() override;

    // Ranges that begin later than now minus this read the local tables.
    static constexpr qint64 kLocalWindowSecs = 2'592'000;
    // Sales asked from the backend per page.
    static constexpr int kPageSize = 100;
    // At most this many pages for one range.
    static constexpr int kMaxPages = 500;
    // The newest sales of a local range shown before the whole range is
    // read (a window's height of cards and more).
    static constexpr int kFirstPage = 50;

    void onInit() override;
    void onClose() override;

    Q_INVOKABLE void loadSales();
    // The days from the picker: the range runs from 00:00 of the first to
    // the end of the last (23:59:59.999), local time.
    Q_INVOKABLE void setDateRange(const QDateTime& start, const QDateTime& end);
    // The record of one row of the list (a local sale's items are there
    // once its details were read).
    Q_INVOKABLE QVariantMap record(int index) const;
    // The record of one row with its items (read for a local sale the first
    // time); an empty map when the list changed meanwhile.
    QCoro::Task<QVariantMap> details(int index);
    // The same for QML: answers with detailsReady(index, record).
    Q_INVOKABLE void startDetails(int index);
    Q_INVOKABLE QString displayTime(const QVariant& createdAt) const { return SalesHistory::displayTime(createdAt); }

    // The current range reads the local tables.
    bool isLocalRange() const;
    // Completes when the load running now (or the next watch result) has
    // been applied; for tests and the benchmark.
    int loadsApplied() const { return m_applied; }

    bool isLoading() const { return m_loading; }
    // The sale records (built on each call: for tests and the details).
    QVariantList sales() const;
    int saleCount() const { return int(m_sales.size()); }
    SalesListModel* salesModel() const { return m_model; }
    double totalSales() const { return m_totalSales; }
    double totalProfit() const { return m_totalProfit; }
    double totalCommission() const { return m_totalCommission; }
    int orderCount() const { return m_orderCount; }
    QVariantList revenueByDay() const { return m_revenueByDay; }
    QDateTime startDate() const { return m_startDate; }
    QDateTime endDate() const { return m_endDate; }
    QString rangeText() const;
    QString errorMessage() const { return m_errorMessage; }
    bool isRep() const { return m_isRep; }

signals:
    void isLoadingChanged();
    void salesChanged();
    void rangeChanged();
    // A load's answer (or a watched re-read) was applied.
    void applied();
    void detailsReady(int index, const QVariantMap& record);

private:
    // The business home's referral code changed: a rep's code that arrived
    // since the last load reads the sales again.
    void homeCodeChanged();
    friend class SalesListModel;
    // A load's guard, shared by the load's remote task or its local watch.
    using Load = std::shared_ptr<TaskGuard>;
    AppDatabase* db() const;
    // Applies a load's answer and ends its spinner; only a load whose
    // guard holds gets here.
    void apply(const Load& load, const SalesHistory::Result& result, const QString& error);
    // The load's page closed or its session ended while it waited: nothing
    // is applied, and when it is still the page's latest load its watch
    // stops and its spinner with it.
    void dropLoad(Load load);
    void watchRepCode();
    QCoro::Task<void> loadRemote(Load load, bool rep);
    // The local load's short read of the newest sales, shown unless the
    // whole range came first.
    QCoro::Task<void> loadFirstPage(Load load, AppDatabase* database, SalesHistory::LocalScope scope);

    AppDatabase* m_db = nullptr;
    SalesListModel* m_model = nullptr;
    std::unique_ptr<QueryWatch> m_watch;
    // The latest load's guard (declared before the scope: it ends after
    // it, and then touches nothing).
    Load m_currentLoad;
    // The load whose first page is still awaited (none once its whole
    // range was applied), and whether the list holds only a first page.
    Load m_firstPageOf;
    bool m_showingFirstPage = false;
    TaskScope m_tasks;
    LatestOf m_loads;
    BusyFlag m_loading{this, &SalesController::isLoadingChanged};
    int m_applied = 0;
    QList<SalesHistory::Sale> m_sales;
    double m_totalSales = 0, m_totalProfit = 0, m_totalCommission = 0;
    int m_orderCount = 0;
    QVariantList m_revenueByDay;
    QDateTime m_startDate, m_endDate;
    QString m_errorMessage;
    bool m_isRep = false;
    QString m_repCode;   // the code the last load used
    // The home's values the code is followed on.
    QPointer<BusinessHomeValues> m_home;
    QMetaObject::Connection m_homeConnection;
};
