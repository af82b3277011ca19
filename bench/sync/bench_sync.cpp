// Figures of the sync path on this machine: rows pushed per second for
// 1,000 queued listing updates against the fake backend on loopback, and the
// median time of saving one 5-item point-of-sale sale locally.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QUuid>
#include <algorithm>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "loopback_hosts.h"
#include "signed_in.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "fake_backend.h"
#include "services/sync/power_sync_service.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"
#include "test_env.h"

namespace {

// Blocks until the coroutine finishes, running Qt's event loop meanwhile, so main can call the
// repository's and sync service's asynchronous methods one after another.
template <class T> T await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Five items with fresh ids, all under the given order, sub-order and timestamp; item i is listing
// "L<i>" with price 1500+i and quantity 1+i, e.g. item 2 is "L2" at 1502 times 3.
QList<LocalOrderItem> saleItems(const QString& orderId, const QString& subId, const QDateTime& now)
{
    QList<LocalOrderItem> items;
    for (int i = 0; i < 5; ++i) {
        LocalOrderItem item;
        item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        item.orderId = orderId;
        item.subOrderId = subId;
        item.listingId = QStringLiteral("L%1").arg(i);
        item.businessId = QStringLiteral("b1");
        item.name = QStringLiteral("Item %1").arg(i);
        item.price = 1500 + i;
        item.quantity = 1 + i;
        item.createdAt = now;
        items.append(item);
    }
    return items;
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    FakeBackend backend;
    // Every request gets a 200 with a success body, so each pushed row is accepted and the count
    // below depends only on how many requests arrive.
    backend.onAnything([](const RecordedRequest&) { return FakeResponse{200, R"({"status":"success"})"}; });
    // Every host setting on this backend, not only the API's.
    loopback::apply(backend.origin());
    if (!loopback::report())
        return 1;
    signInForBench({});

    QTemporaryDir dir;
    AppDatabase db(dir.filePath(QStringLiteral("vendrova.db")));
    PowerSyncService sync(&db, SessionManager::preferences());
    LocalRepository repo(&db);   // the engine is not registered: writes only queue

    // 1,000 queued listing updates, then one push over them.
    constexpr int rows = 1000;
    for (int i = 0; i < rows; ++i) {
        ListingsCompanion change;
        change.name = QStringLiteral("Listing %1").arg(i);
        change.sellingPrice = 1500.0 + i;
        // The ids cycle through L0 to L49, so each listing is updated 20 times; the report marks
        // the push accepted only if the backend logged exactly 1,000 requests.
        await(repo.updateListing(QStringLiteral("L%1").arg(i % 50), change));
    }
    // Only the push is timed; the 1,000 queuing writes above fall outside the clock.
    QElapsedTimer timer;
    timer.start();
    const bool pushed = await(sync.processSyncQueue());
    const double seconds = timer.nsecsElapsed() / 1e9;
    const int sent = backend.requests().size();
    // Rows per second are the backend's request count over the push time, e.g. 1,000 requests in
    // 0.8 s give 1250 rows/s.
    std::printf("push: %d rows in %.3f s = %.0f rows/s (target >= 500), all accepted: %s\n", sent, seconds,
                sent / seconds, pushed && sent == rows ? "yes" : "NO");

    // The local save of a 5-item sale, 300 times.
    QList<double> times;
    for (int i = 0; i < 300; ++i) {
        const QDateTime at = QDateTime::currentDateTime();
        LocalOrder order;
        order.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        order.userId = QString();
        // The loop index becomes six upper-case hex digits, zero-padded, e.g. 255 gives "0000FF",
        // so each of the 300 sales gets its own order number.
        order.orderNum = QStringLiteral("VN-20260301-%1").arg(i, 6, 16, QLatin1Char('0')).toUpper();
        order.totalAmount = 30000;
        order.status = QStringLiteral("COMPLETED");
        order.paymentMethod = QStringLiteral("CASH");
        order.paymentStatus = QStringLiteral("PAID");
        order.checkoutCurrency = QStringLiteral("NGN");
        order.createdAt = at;
        LocalSubOrder sub;
        sub.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sub.orderId = order.id;
        sub.businessId = QStringLiteral("b1");
        sub.orderNum = order.orderNum + QStringLiteral("-S1");
        sub.status = QStringLiteral("COMPLETED");
        sub.subtotal = 30000;
        sub.pricingMode = QStringLiteral("selling");
        sub.createdAt = at;
        const QList<LocalOrderItem> items = saleItems(order.id, sub.id, at);
        // Restarted here so that building the order and its items stays out of the measured time.
        timer.restart();
        await(repo.saveCheckoutLocally(order, {sub}, items));
        times.append(timer.nsecsElapsed() / 1e6);
    }
    // Sorted so the indexes below read ranks: with 300 times the median is element 150 (no
    // averaging) and the 90th percentile element 270.
    std::sort(times.begin(), times.end());
    std::printf("saveCheckoutLocally, 5 items: median %.3f ms, 90th percentile %.3f ms over %lld sales (target <= 3 ms)\n",
                times[times.size() / 2], times[times.size() * 9 / 10], qint64(times.size()));

    ApiClient::network()->clearConnectionCache();
    return 0;
}
