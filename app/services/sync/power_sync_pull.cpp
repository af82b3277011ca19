// The pull of PowerSyncService: the eight delta entities with their cursors
// and conflict rule, then the business customers, then the sales of the last
// 30 days. Requests are sent from the UI thread; their answers are decoded
// and written on the database worker (pull_engine.*).

#include "services/power_sync_service.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/sync_api.h"
#include "core/clock.h"
#include "core/log.h"
#include "services/sync/pull_engine.h"
#include "storage/session_manager.h"

#include <QPointer>
#include <QSettings>
#include <QUrl>

using namespace Qt::StringLiterals;

// Every task is made in a statement of its own and then awaited: GCC 12
// destroys the temporaries of a co_await expression twice.

namespace {
constexpr qint64 kRateLimitMs = 60 * 1000;
constexpr qint64 kSalesWindowSecs = 2592000;   // 30 days

void logAll(const QStringList& lines)
{
    for (const QString& line : lines)
        debugLog(line);
}
} // namespace

void PowerSyncService::setPullState(std::optional<bool> syncing, std::optional<double> progress,
                                    std::optional<QString> message)
{
    if (syncing && *syncing != m_isSyncing) {
        m_isSyncing = *syncing;
        emit isSyncingChanged();
    }
    if (progress && *progress != m_syncProgress) {
        m_syncProgress = *progress;
        emit syncProgressChanged();
    }
    if (message && *message != m_syncMessage) {
        m_syncMessage = *message;
        emit syncMessageChanged();
    }
}

QString PowerSyncService::cursorKey(const QString& entityPath)
{
    // Cursors belong to the user and the business they were read for: a
    // cursor of another session would hide that session's older rows.
    auto segment = [](const QString& id) {
        return id.isEmpty() ? u"-"_s : QString::fromLatin1(QUrl::toPercentEncoding(id));
    };
    return u"sync_cursors/%1/%2/last_synced_%3"_s.arg(segment(SessionManager::getUserId()),
                                                      segment(SessionManager::getBusinessId()), entityPath);
}

QCoro::Task<void> PowerSyncService::syncFromRemote(bool force)
{
    if (!SessionManager::isLoggedIn()) {
        debugLog(u"Skipping remote sync: User is not logged in."_s);
        co_return;
    }
    // Tested and set before the first wait: a second request returns here.
    if (m_isSyncing)
        co_return;
    setPullState(true, 0.0, u"Syncing from server..."_s);
    const QDateTime now = Clock::now();
    if (!force && lastRemoteSync && now.toMSecsSinceEpoch() - lastRemoteSync->toMSecsSinceEpoch() < kRateLimitMs) {
        debugLog(u"Skipping syncFromRemote: rate limit active (last synced: "_s
                 + lastRemoteSync->toString(Qt::ISODateWithMs) + u")"_s);
        setPullState(false, 1.0, QString());
        co_return;
    }
    lastRemoteSync = now;

    QPointer<PowerSyncService> self(this);
    AppDatabase* db = m_db;
    try {
        const std::vector<PullEntity>& entities = pullEntities();
        const double steps = 9.0;
        for (size_t k = 0; k < entities.size(); ++k) {
            if (k == 7)
                setPullState(std::nullopt, 8 / steps, std::nullopt);
            auto step = syncEntity(entities[k]);
            co_await std::move(step);
            if (!self)
                co_return;
            setPullState(std::nullopt, (k < 7 ? double(k + 1) : 9.0) / steps, std::nullopt);
        }

        // Every business customer.
        auto customersCall = ApiClient::get(ApiUrl::of(u"business-customers"_s));
        const ApiResponse customers = co_await std::move(customersCall);
        if (!self)
            co_return;
        auto customersWrite = db->run([status = customers.statusCode, body = customers.body](DatabaseExecutor& ex) {
            return PullWriter::applyCustomers(ex, status, body);
        });
        const PullReport customerReport = co_await std::move(customersWrite);
        logAll(customerReport.log);
        if (!self)
            co_return;

        // The sales since the cutoff, 30 days before the run's start.
        const QDateTime cutoff = now.addSecs(-kSalesWindowSecs);
        ApiUrl salesUrl = ApiUrl::of(u"business-orders/sales"_s);
        salesUrl.query(u"limit"_s, u"1000"_s, QueryStyle::Component)
            .query(u"start_date"_s, cutoff.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s), QueryStyle::Component);
        auto salesCall = ApiClient::get(salesUrl.toString());
        const ApiResponse sales = co_await std::move(salesCall);
        if (!self)
            co_return;
        auto salesWrite = db->run([status = sales.statusCode, body = sales.body, business = SessionManager::getBusinessId(),
                                   cutoffSecs = cutoff.toSecsSinceEpoch()](DatabaseExecutor& ex) {
            return PullWriter::applySales(ex, status, body, business, cutoffSecs);
        });
        const PullReport salesReport = co_await std::move(salesWrite);
        logAll(salesReport.log);
    } catch (const std::exception& e) {
        debugLog(u"Error during syncFromRemote execution: "_s + QString::fromUtf8(e.what()));
    }
    if (self)
        setPullState(false, std::nullopt, std::nullopt);
}

QCoro::Task<void> PowerSyncService::syncEntity(const PullEntity& entity)
{
    const PullEntity* e = &entity;
    try {
        const QString key = cursorKey(e->path);
        const QString cursor = m_preferences ? m_preferences->value(key).toString() : QString();
        auto call = SyncApi::getDeltaResponse(e->path, cursor);
        QPointer<PowerSyncService> self(this);
        const ApiResponse response = co_await std::move(call);
        if (!self)
            co_return;
        auto write = m_db->run([e, status = response.statusCode, body = response.body](DatabaseExecutor& ex) {
            return PullWriter::applyDelta(ex, *e, status, body);
        });
        const PullReport report = co_await std::move(write);
        logAll(report.log);
        if (!self)
            co_return;
        if (report.failure) {
            debugLog(*report.failure);
            co_return;
        }
        if (report.cursor && m_preferences)
            m_preferences->setValue(key, *report.cursor);
    } catch (const std::exception& err) {
        debugLog(u"Error syncing entity "_s + e->path + u": "_s + QString::fromUtf8(err.what()));
    }
}
