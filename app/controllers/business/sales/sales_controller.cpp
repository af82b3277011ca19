#include "controllers/business/sales/sales_controller.h"

#include "api/sales_api.h"
#include "controllers/business/common/business_home_values.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "helpers/money.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace {
const QString kSalesRep = u"SALES_REP"_s;
const QString kLoadFailed = u"Could not load sales"_s;
}

// ---------------------------------------------------------------- model

SalesListModel::SalesListModel(SalesController* owner) : QAbstractListModel(owner), m_owner(owner) {}

int SalesListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_owner->m_sales.size());
}

QVariant SalesListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_owner->m_sales.size())
        return {};
    const SalesHistory::Sale& sale = m_owner->m_sales.at(index.row());
    switch (role) {
    case RecordRole:
        return sale.record();
    case OrderNumRole:
        return sale.orderNum.isEmpty() ? u"Unknown Order"_s : sale.orderNum;
    case AmountRole:
        return Money::toMajor(sale.amount);
    case CustomerRole:
        return sale.customerName.isEmpty() ? u"Unknown Customer"_s : sale.customerName;
    case StatusRole:
        return sale.status.isEmpty() ? u"COMPLETED"_s : sale.status;
    case CommissionRole:
        // Counted only where the sale carries an affiliate code; major
        // units as delivered.
        return Money::toMajor(sale.commission);
    case TimeRole:
        return SalesHistory::displayTime(sale.createdMs);
    }
    return {};
}

QHash<int, QByteArray> SalesListModel::roleNames() const
{
    return {{RecordRole, "record"},     {OrderNumRole, "orderNum"},     {AmountRole, "amount"},
            {CustomerRole, "customer"}, {StatusRole, "status"},         {CommissionRole, "commission"},
            {TimeRole, "timeText"}};
}

void SalesListModel::reset(std::function<void()> change)
{
    beginResetModel();
    change();
    endResetModel();
}

void SalesListModel::append(int first, int last, std::function<void()> change)
{
    beginInsertRows({}, first, last);
    change();
    endInsertRows();
}

namespace {

// The same card: what the list shows of a sale, and its identity.
bool sameCard(const SalesHistory::Sale& a, const SalesHistory::Sale& b)
{
    return a.id == b.id && a.orderNum == b.orderNum && a.status == b.status && a.customerName == b.customerName
           && a.voucher == b.voucher && a.affiliateCode == b.affiliateCode && a.amount == b.amount
           && a.commission == b.commission && a.createdMs == b.createdMs && a.isRemote == b.isRemote;
}

} // namespace

// ---------------------------------------------------------------- controller

SalesController::SalesController(QObject* parent, AppDatabase* database)
    : Controller(parent), m_db(database), m_model(new SalesListModel(this))
{
}

SalesController::~SalesController() = default;

AppDatabase* SalesController::db() const
{
    return m_db ? m_db : ServiceRegistry::instance().find<AppDatabase>();
}

void SalesController::onInit()
{
    // The last 30 calendar days, today included: a range the local tables
    // hold, so a sale made at the counter shows at once.
    const QDate today = Clock::now().date();
    setDateRange(QDateTime(today.addDays(-29), QTime(0, 0)), QDateTime(today, QTime(0, 0)));
}

void SalesController::onClose()
{
    m_tasks.close();
    m_watch.reset();
    m_currentLoad.reset();
    m_firstPageOf.reset();
    QObject::disconnect(m_homeConnection);
}

bool SalesController::isLocalRange() const
{
    const QDateTime cutoff = Clock::now().addSecs(-kLocalWindowSecs);
    return m_startDate.isValid() && m_startDate > cutoff;
}

QString SalesController::rangeText() const
{
    if (!m_startDate.isValid() || !m_endDate.isValid())
        return u"All Time"_s;
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(m_startDate.date(), u"MMM dd"_s) + u" - "_s
           + english.toString(m_endDate.date(), u"MMM dd"_s);
}

void SalesController::setDateRange(const QDateTime& start, const QDateTime& end)
{
    if (!start.isValid() || !end.isValid())
        return;
    QDate first = start.toLocalTime().date();
    QDate last = end.toLocalTime().date();
    if (last < first)
        std::swap(first, last);
    m_startDate = QDateTime(first, QTime(0, 0));
    m_endDate = QDateTime(last, QTime(23, 59, 59, 999));
    emit rangeChanged();
    loadSales();
}

QVariantMap SalesController::record(int index) const
{
    return index >= 0 && index < m_sales.size() ? m_sales.at(index).record() : QVariantMap();
}

QVariantList SalesController::sales() const
{
    QVariantList out;
    out.reserve(m_sales.size());
    for (const SalesHistory::Sale& s : m_sales)
        out.append(s.record());
    return out;
}

QCoro::Task<QVariantMap> SalesController::details(int index)
{
    if (index < 0 || index >= m_sales.size())
        co_return QVariantMap();
    if (m_sales[index].itemsLoaded)
        co_return m_sales[index].record();
    TaskGuard guard = m_tasks.start();
    const QString id = m_sales[index].id;
    const Load load = m_currentLoad;
    AppDatabase* database = db();
    if (!database)
        co_return m_sales[index].record();
    auto reading = database->run([id](DatabaseExecutor& ex) { return SalesHistory::readItems(ex, id); });
    QList<SalesHistory::SaleItem> items = co_await std::move(reading);
    // The list may have been read again meanwhile: it must still be the
    // same list, and the row the same sale.
    if (!guard || m_currentLoad != load || index >= m_sales.size() || m_sales[index].id != id)
        co_return QVariantMap();
    m_sales[index].items = std::move(items);
    m_sales[index].itemsLoaded = true;
    co_return m_sales[index].record();
}

void SalesController::startDetails(int index)
{
    startDetached([](SalesController* self, TaskGuard guard, int i) -> QCoro::Task<void> {
        const QVariantMap record = co_await self->details(i);
        if (guard && !record.isEmpty())
            emit self->detailsReady(i, record);
    }(this, m_tasks.start(), index),
                  u"SalesController"_s);
}

void SalesController::watchRepCode()
{
    BusinessHomeValues* home = BusinessHomeValues::registered();
    if (home == m_home.data())
        return;
    disconnect(m_homeConnection);
    m_home = home;
    if (home)
        // The rep's code arrives with the dashboard figures: a load made
        // before it knew no code, and reads again now.
        m_homeConnection =
            connect(home, &BusinessHomeValues::affiliateCodeChanged, this, &SalesController::homeCodeChanged);
}

void SalesController::homeCodeChanged()
{
    if (m_isRep && m_home && m_home->affiliateCode() != m_repCode)
        loadSales();
}

void SalesController::loadSales()
{
    if (m_tasks.isClosed())
        return;
    // The latest load wins, in the session it began in; it owns the
    // spinner until its first answer is applied.
    const Load load = std::make_shared<TaskGuard>(m_tasks.latest(m_loads, m_loading));
    m_currentLoad = load;
    const QString businessId = load->session().businessId;
    const BusinessHomeValues* home = BusinessHomeValues::registered();
    const QString role = home ? home->userRole() : SessionManager::getUserRole();
    m_isRep = role == kSalesRep;
    m_repCode = m_isRep && home ? home->affiliateCode() : QString();
    watchRepCode();
    m_watch.reset();
    m_firstPageOf.reset();
    m_showingFirstPage = false;

    // Every load starts from nothing; its answer brings list and totals
    // together.
    m_model->reset([this] {
        m_sales.clear();
        m_totalSales = m_totalProfit = m_totalCommission = 0;
        m_orderCount = 0;
        m_revenueByDay.clear();
        m_errorMessage.clear();
    });
    emit salesChanged();

    if (businessId.isEmpty()) {
        load->release();
        return;
    }

    if (!isLocalRange()) {
        startDetached(loadRemote(load, m_isRep), u"SalesController"_s);
        return;
    }
    AppDatabase* database = db();
    if (!database) {
        apply(load, {}, kLoadFailed);
        return;
    }
    SalesHistory::LocalScope scope;
    scope.businessId = businessId;
    scope.isRep = m_isRep;
    scope.affiliateCode = m_repCode;
    scope.from = m_startDate;
    scope.to = m_endDate;
    // The newest sales first: queued on the worker before the whole range,
    // so their cards are drawn while the rest is read.
    m_firstPageOf = load;
    startDetached(loadFirstPage(load, database, scope), u"SalesController"_s);
    m_watch = database->watchCustom<SalesHistory::Result>(
        {u"sub_orders"_s, u"order_items"_s, u"listings"_s, u"business_customers"_s},
        [scope](DatabaseExecutor& ex) { return SalesHistory::readLocal(ex, scope); },
        [this, load](const SalesHistory::Result& result) {
            if (!*load) {
                // Another session's sales: none are shown, and the watch
                // stops.
                dropLoad(load);
                return;
            }
            apply(load, result, {});
        });
    connect(m_watch.get(), &QueryWatch::failed, this, [this, load](const QString& error) {
        debugLog(u"Error loading sales: "_s + error);
        if (*load)
            apply(load, {}, kLoadFailed);
    });
}

QCoro::Task<void> SalesController::loadFirstPage(Load load, AppDatabase* database, SalesHistory::LocalScope scope)
{
    QList<SalesHistory::Sale> newest;
    QString error;
    try {
        auto reading = database->run(
            [scope](DatabaseExecutor& ex) { return SalesHistory::readNewest(ex, scope, kFirstPage); });
        newest = co_await std::move(reading);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    // Another load, another session or the page closed: the whole range's
    // read (the watch) drops the load. The whole range already applied
    // (the worker does not reorder, but nothing here relies on it): this
    // adds nothing.
    if (!*load || m_firstPageOf != load)
        co_return;
    m_firstPageOf.reset();
    if (!error.isEmpty()) {
        debugLog(u"Error loading sales: "_s + error);
        apply(load, {}, kLoadFailed);
        co_return;
    }
    if (newest.isEmpty())
        co_return;
    // The cards only: the totals and the chart keep their loading state
    // (and the spinner its owner) until the whole range is read.
    if (m_sales.isEmpty())
        m_model->append(0, int(newest.size()) - 1, [&] { m_sales = std::move(newest); });
    else
        m_model->reset([&] { m_sales = std::move(newest); });
    m_showingFirstPage = true;
    emit salesChanged();
}

QCoro::Task<void> SalesController::loadRemote(Load load, bool rep)
{
    // Sent with their zone, so the backend reads the instants meant.
    const QString from = m_startDate.isValid() ? m_startDate.toUTC().toString(Qt::ISODateWithMs) : QString();
    const QString to = m_endDate.isValid() ? m_endDate.toUTC().toString(Qt::ISODateWithMs) : QString();
    QList<SalesHistory::Sale> all;
    SalesHistory::Result result;
    try {
        for (int page = 1; page <= kMaxPages; ++page) {
            const ResultMap answer = co_await SalesApi::fetchSalesPage(from, to, page, kPageSize);
            if (!*load) {
                if (load->ownerAlive())
                    dropLoad(load);
                co_return;
            }
            const int status = answer.value("statusCode", 0);
            if (status < 200 || status > 299 || answer.value("status", std::string()) != "success") {
                const std::string message = answer.contains("message") && answer["message"].is_string()
                                                ? answer["message"].get<std::string>()
                                                : std::string();
                debugLog(u"Error loading sales: status %1"_s.arg(status));
                apply(load, {}, message.empty() ? kLoadFailed : QString::fromStdString(message));
                co_return;
            }
            const Json data = answer.contains("data") ? answer.at("data") : Json();
            const QList<SalesHistory::Sale> records = SalesHistory::salesOfPage(data);
            if (page == 1)
                result = SalesHistory::metricsOf(data);
            all += records;
            if (records.size() < kPageSize || all.size() >= result.orderCount)
                break;
        }
    } catch (const std::exception& e) {
        if (!*load) {
            if (load->ownerAlive())
                dropLoad(load);
            co_return;
        }
        debugLog(u"Error loading sales: "_s + QString::fromUtf8(e.what()));
        apply(load, {}, kLoadFailed);
        co_return;
    }
    result.sales = all;
    if (rep)
        result.profit = result.commission;
    apply(load, result, {});
}

void SalesController::dropLoad(Load load)
{
    // (A copy: the watch that holds the caller's may be the one reset here.)
    // A later load runs (or the page closed): nothing here is the dropped
    // load's any more (its spinner went with it).
    if (load != m_currentLoad)
        return;
    m_watch.reset();
    m_firstPageOf.reset();
    // The load's first page is not left on show.
    if (m_showingFirstPage) {
        m_showingFirstPage = false;
        m_model->reset([this] { m_sales.clear(); });
        emit salesChanged();
    }
    load->release();
}

void SalesController::apply(const Load& load, const SalesHistory::Result& result, const QString& error)
{
    m_firstPageOf.reset();
    // The whole range after its first page: when it begins with the cards
    // on show, they stay (with any items read meanwhile) and the rest is
    // added below them, so the list neither jumps nor flickers.
    const qsizetype shown = m_sales.size();
    bool extends = m_showingFirstPage && error.isEmpty() && shown <= result.sales.size();
    for (qsizetype i = 0; extends && i < shown; ++i)
        extends = sameCard(m_sales.at(i), result.sales.at(i));
    m_showingFirstPage = false;
    if (extends) {
        QList<SalesHistory::Sale> all = result.sales;
        for (qsizetype i = 0; i < shown; ++i)
            if (m_sales.at(i).itemsLoaded) {
                all[i].items = m_sales.at(i).items;
                all[i].itemsLoaded = true;
            }
        if (all.size() > shown)
            m_model->append(int(shown), int(all.size()) - 1, [&] { m_sales = std::move(all); });
        else
            m_sales = std::move(all);
    }
    const auto figures = [&] {
        if (!extends)
            m_sales = result.sales;
        m_totalSales = Money::toMajor(result.revenue);
        m_totalProfit = Money::toMajor(result.profit);
        m_totalCommission = Money::toMajor(result.commission);
        m_orderCount = result.orderCount;
        m_revenueByDay = error.isEmpty() ? SalesHistory::revenueBuckets(m_sales, m_startDate, m_endDate) : QVariantList();
        m_errorMessage = error;
    };
    if (extends)
        figures();
    else
        m_model->reset(figures);
    ++m_applied;
    load->release();
    emit salesChanged();
    emit applied();
}
