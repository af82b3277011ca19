// Figures of a first pull on this machine: 10,000 listings and 20,000 stock
// ledger entries from the fake backend on loopback into an empty database,
// JSON decoding included, in rows per second; and the longest stall of the
// UI thread meanwhile, seen by a timer ticking on it every 2 ms.

#include <QElapsedTimer>
#include "vendrova/json.h"
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>
#include <qcoro/qcorotask.h>

#include "loopback_hosts.h"
#include "signed_in.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "fake_backend.h"
#include "services/sync/power_sync_service.h"
#include "storage/session_manager.h"
#include "test_env.h"

using Json = ::Json;

namespace {

// Also the counts the stored rows are checked against after each pull.
constexpr int kListings = 10000;
constexpr int kLedger = 20000;

// The id is a fixed prefix and `i` padded to twelve digits, e.g. i = 7 gives
// "00000000-0000-4000-8000-000000000007"; barcode and selling price also grow with `i`.
QByteArray listingsBody()
{
    Json rows = Json::array();
    for (int i = 0; i < kListings; ++i) {
        rows.push_back({{"id", QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString()},
                        {"business_id", "b1"},
                        {"category_id", "c1"},
                        {"subcategory_id", nullptr},
                        {"global_category_id", "g1"},
                        {"global_subcategory_id", nullptr},
                        {"item_type", "PRODUCT"},
                        {"pricing_model", "FIXED"},
                        {"packages", nullptr},
                        {"name", "Listing number " + std::to_string(i)},
                        {"model", "M-2"},
                        {"brand", "Brand"},
                        {"description", "A product described in a sentence or two, as sellers write them."},
                        {"barcode", std::to_string(6000000000000LL + i)},
                        {"cost_price", 1200.0},
                        {"selling_price", 1500.0 + i},
                        {"wholesale_price", 1400.0},
                        {"affiliate_price", nullptr},
                        {"duration_minutes", nullptr},
                        {"service_location", nullptr},
                        {"total_quantity_bought", 40},
                        {"total_sold_so_far", 12},
                        {"is_public", true},
                        {"approval_status", "APPROVED"},
                        {"rejection_reason", nullptr},
                        {"media_urls", Json::array({"https://cdn.vendrova.com/m/" + std::to_string(i) + ".jpg"})},
                        {"store_stocks", Json::array({{{"location_id", "loc1"}, {"quantity", 28}, {"is_available", true}}})},
                        {"deleted_at", nullptr},
                        {"created_at", "2026-01-05T09:12:44.123Z"},
                        {"updated_at", "2026-03-01T10:00:00.456+01:00"}});
    }
    // The answer is wrapped in status, data and synced_at and turned into text once.
    return QByteArray::fromStdString(Json{{"status", "success"}, {"data", rows}, {"synced_at", "2026-03-01T10:00:01Z"}}.dump());
}

QByteArray ledgerBody()
{
    Json rows = Json::array();
    for (int i = 0; i < kLedger; ++i) {
        // Each ledger entry points at listing i % kListings, so every listing has two entries
        // (e.g. entries 7 and 10007).
        rows.push_back({{"id", QStringLiteral("10000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')).toStdString()},
                        {"business_id", "b1"},
                        {"listing_id", QStringLiteral("00000000-0000-4000-8000-%1").arg(i % kListings, 12, 10, QLatin1Char('0')).toStdString()},
                        {"supplier_id", nullptr},
                        {"staff_id", "s1"},
                        {"quantity_delta", i % 3 == 0 ? -1 : 5},
                        {"unit_cost_price", 1200.0},
                        {"type", i % 3 == 0 ? "SALE" : "RESTOCK"},
                        {"notes", nullptr},
                        {"idempotency_key", "k-" + std::to_string(i)},
                        {"created_at", "2026-02-11T14:03:00Z"}});
    }
    return QByteArray::fromStdString(Json{{"status", "success"}, {"data", rows}, {"synced_at", "2026-03-01T10:00:01Z"}}.dump());
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    // Both bodies are built once, before any run, so their building is not timed and each run is
    // served the same bytes.
    const QByteArray listings = listingsBody();
    const QByteArray ledger = ledgerBody();
    FakeBackend backend;
    // Served uncompressed: the test server would otherwise brotli-compress
    // 15 MB at its highest quality for each answer, which takes it far
    // longer than the client takes to read the rows.
    auto plain = [](QByteArray body) {
        // The body is captured by value in each handler, answered with status 200 and an
        // octet-stream content type.
        return [body](const RecordedRequest&) {
            FakeResponse r{200, body};
            r.contentType = QStringLiteral("application/octet-stream");
            return r;
        };
    };
    backend.on(QStringLiteral("GET"), QStringLiteral("/api/listings"), plain(listings));
    backend.on(QStringLiteral("GET"), QStringLiteral("/api/inventory/ledger"), plain(ledger));
    // The sales route answers an empty list under data.items rather than a data array.
    backend.on(QStringLiteral("GET"), QStringLiteral("/api/business-orders/sales"), 200, R"({"data":{"items":[]}})");
    // Any other route answers an empty data array with its synced_at.
    backend.onAnything([](const RecordedRequest&) {
        return FakeResponse{200, R"({"status":"success","data":[],"synced_at":"2026-03-01T10:00:01Z"})"};
    });
    // Every host setting on this backend, not only the API's.
    loopback::apply(backend.origin());
    if (!loopback::report())
        return 1;
    signInForBench({{"sub", "u1"}, {"business_id", "b1"}});

    // Five first pulls (or --runs N, e.g. 1 under a profiler), each into a
    // new database file without cursors.
    int runs = 5;
    const QStringList args = app.arguments();
    // "--runs N" takes the next argument; 0, negative or non-numeric values give 1, a missing
    // value keeps 5.
    if (const qsizetype at = args.indexOf(QStringLiteral("--runs")); at >= 0 && at + 1 < args.size())
        runs = std::max(1, args.at(at + 1).toInt());
    std::vector<double> rates, stalls, cpuTimes;
    bool allStored = true;
    for (int run = 0; run < runs; ++run) {
        // A new folder and database per run, removed at the end of the iteration.
        QTemporaryDir dir;
        AppDatabase db(dir.filePath(QStringLiteral("vendrova.db")));
        // Open the file first: its creation is not part of the pull.
        QCoro::waitFor(db.run([](DatabaseExecutor&) {}));
        // Without stored cursors each pull starts from nothing, as a first pull does.
        SessionManager::preferences()->remove(QStringLiteral("sync_cursors"));
        PowerSyncService sync(&db, SessionManager::preferences());

        // The UI thread's longest gap between two ticks while the pull runs.
        QElapsedTimer sinceTick;
        // Longest gap between two ticks of the UI thread; a precise 2 ms timer makes a gap much
        // over 2 ms mean the thread was busy.
        qint64 longestGapNs = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(2);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });

        // The CPU time of the whole process (every thread, the loopback
        // backend's included): a figure the other programs on a shared
        // machine disturb far less than the elapsed time.
        timespec cpuStart{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
        // Of which in the kernel, and the pages first touched (fresh memory).
        rusage usageStart{};
        getrusage(RUSAGE_SELF, &usageStart);
        QElapsedTimer timer;
        timer.start();
        sinceTick.start();
        ticker.start();
        // waitFor runs the event loop while it waits, which is what lets the ticker fire during
        // the pull.
        QCoro::waitFor(sync.syncFromRemote(true));
        const double seconds = timer.nsecsElapsed() / 1e9;
        timespec cpuEnd{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuEnd);
        rusage usageEnd{};
        getrusage(RUSAGE_SELF, &usageEnd);
        // Seconds plus microseconds of kernel time; a negative microsecond difference is handled
        // by the sum, e.g. 2.1 s to 3.05 s gives 1 + (-0.05) = 0.95 s.
        const double systemSeconds = double(usageEnd.ru_stime.tv_sec - usageStart.ru_stime.tv_sec)
            + (usageEnd.ru_stime.tv_usec - usageStart.ru_stime.tv_usec) / 1e6;
        // Minor faults, pages touched for the first time during the pull.
        const long pageFaults = usageEnd.ru_minflt - usageStart.ru_minflt;
        const double cpuSeconds = double(cpuEnd.tv_sec - cpuStart.tv_sec) + (cpuEnd.tv_nsec - cpuStart.tv_nsec) / 1e9;
        // The gap since the last tick is included, so a stall that lasts until the pull ends still
        // counts.
        longestGapNs = std::max(longestGapNs, sinceTick.nsecsElapsed());
        ticker.stop();

        // Counts a table's rows in the run's database through the executor.
        const auto count = [&](const char* table) {
            return QCoro::waitFor(db.run([table](DatabaseExecutor& ex) {
                qint64 n = 0;
                ex.query(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(QLatin1String(table)), {},
                         [&](const ResultRow& r) { n = r.value(QStringLiteral("n")).toLongLong(); });
                return n;
            }));
        };
        const qint64 stored = count("listings") + count("inventory_ledger");
        // "all stored" stays yes only if every run stored exactly 30,000 rows.
        allStored = allStored && stored == kListings + kLedger;
        // Rows per second over the elapsed time, e.g. 30,000 rows in 0.25 s give 120,000.
        rates.push_back(stored / seconds);
        stalls.push_back(longestGapNs / 1e6);
        cpuTimes.push_back(cpuSeconds);
        std::printf("run %d: %.3f s, %.0f rows/s, longest UI stall %.1f ms, CPU time %.3f s (kernel %.3f s, %ld page "
                    "faults)\n",
                    run + 1, seconds, stored / seconds, longestGapNs / 1e6, cpuSeconds, systemSeconds, pageFaults);
    }
    // Sorted ascending: index runs / 2 is the median (the upper middle for an even count, e.g.
    // index 2 of 4), back the best, front the worst.
    std::sort(rates.begin(), rates.end());
    std::printf("first pull of %d listings and %d ledger entries (%.1f MB of JSON): median %.0f rows/s, best %.0f rows/s, "
                "worst %.0f rows/s over %d runs (target: median >= 100000), all stored: %s\n",
                kListings, kLedger, (listings.size() + ledger.size()) / 1e6, rates[runs / 2], rates.back(), rates.front(),
                runs, allStored ? "yes" : "NO");
    // Sorted the same way; front is the least CPU time.
    std::sort(cpuTimes.begin(), cpuTimes.end());
    std::printf("CPU time of a pull (all threads, backend included): median %.3f s, least %.3f s\n", cpuTimes[runs / 2],
                cpuTimes.front());
    // The longest stall of any run.
    std::printf("UI thread during the pulls (timer every 2 ms): longest stall %.1f ms (target <= 50 ms)\n",
                *std::max_element(stalls.begin(), stalls.end()));
    // Drops the API client's cached connections to the loopback backend before main returns.
    ApiClient::network()->clearConnectionCache();
    return 0;
}
