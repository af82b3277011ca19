// Prints the figures of the local database: a 10,000-listing batch, a
// point-of-sale transaction committed 1,000 times, and the time from a
// committed write to a watched query's new result on the UI thread.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <algorithm>
#include <cstdio>

#include "storage/database/local_queries.h"

using namespace Qt::StringLiterals;

namespace {
template <class T> T runToEnd(QCoro::Task<T> task)
{
    QEventLoop loop;
    std::optional<T> out;
    auto driver = [&]() -> QCoro::Task<void> {
        out.emplace(co_await std::move(task));
        loop.quit();
    }();
    // QCoro tasks start eagerly, so a task that finishes without suspending has already set `out`
    // and called quit() before exec(); this check skips a loop that nothing would end.
    if (!out)
        loop.exec();
    return std::move(*out);
}
// Wraps the void task in one returning 0, so the generic overload has a value to hold in its
// optional.
void runToEnd(QCoro::Task<void> task)
{
    runToEnd([&]() -> QCoro::Task<int> {
        co_await std::move(task);
        co_return 0;
    }());
}

QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Takes its copy to sort, leaving the caller's samples unordered. For an even count it takes the
// upper middle: {1,2,3,4} gives v[2] = 3. An empty vector gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    AppDatabase db(dir.filePath(u"vendrova.db"_s));
    const QDateTime now = QDateTime::currentDateTime();
    // The first query opens the file and creates the tables, so that cost stays out of the timed
    // batch below.
    runToEnd(db.select(db.listings())); // open and create

    // 1. 10,000 listings in one transaction.
    {
        QList<ListingsCompanion> rows;
        for (int i = 0; i < 10000; ++i) {
            ListingsCompanion c = ListingsCompanion::insert(uuid(), u"b1"_s, u"PRODUCT"_s, u"FIXED"_s,
                                                            u"Listing %1"_s.arg(i), 1000.0 + i, u"[]"_s, now, now);
            c.barcode = QString::number(100000 + i);
            rows << c;
        }
        // The 10,000 rows are built before the clock starts, so only the batch itself is timed.
        QElapsedTimer t;
        t.start();
        runToEnd(db.batch([&](DatabaseExecutor& ex) {
            for (const auto& r : rows)
                ex.insert(db.listings(), r, InsertMode::InsertOrReplace);
        }));
        const double secs = t.nsecsElapsed() / 1e9;
        // Rows per second is 10000 / secs: a batch of 0.2 s gives 50000, just on target.
        std::printf("batch insert: 10000 listings in %.1f ms = %.0f rows/s (target >= 50000)\n", secs * 1000, 10000 / secs);
    }

    // 1b. The point of sale's look-up of a scanned code among them, on the
    // worker (the statement alone, without the worker's round trip), with
    // the index and, for comparison, without it.
    {
        const auto lookups = [&]() {
            // The whole loop runs in one worker call, and each look-up is timed inside it, so the
            // figures leave out the worker's round trip.
            return runToEnd(db.run([&](DatabaseExecutor& ex) {
                std::vector<double> us;
                int found = 0;
                for (int n = 0; n < 2000; ++n) {
                    // 7919 has no factor 2 or 5, so n·7919 mod 10000 differs for each n below
                    // 10000. The 2000 codes are all distinct and spread over the range; n = 1
                    // gives 107919. Each names an inserted barcode.
                    const QString code = QString::number(100000 + (n * 7919) % 10000);
                    QElapsedTimer t;
                    t.start();
                    found += int(ex.select(db.listings(),
                                           LocalQueries::activeListingsByBarcode(db.listings(), u"b1"_s, code)).size());
                    us.push_back(t.nsecsElapsed() / 1e3);
                }
                return std::make_pair(us, found);
            }));
        };
        const auto [indexed, foundIndexed] = lookups();
        // Dropping the index makes the second run a scan of the table; the two found counts should
        // match.
        runToEnd(db.run([](DatabaseExecutor& ex) { ex.execute(u"DROP INDEX \"listings_barcode_business\";"_s); }));
        const auto [scanned, foundScanned] = lookups();
        // Recreates every index so the later sections run against the normal schema.
        runToEnd(db.run([](DatabaseExecutor& ex) {
            for (const QString& statement : DatabaseExecutor::indexStatements())
                ex.execute(statement);
        }));
        std::printf("barcode look-up among 10000 listings: median %.1f us, max %.1f us over 2000 look-ups (%d found); "
                    "without the index: median %.1f us (%d found)\n",
                    median(indexed), *std::max_element(indexed.begin(), indexed.end()), foundIndexed, median(scanned),
                    foundScanned);
    }

    // 2. A point-of-sale sale: 1 order, 1 sub-order, 5 items, 1 queue row.
    {
        std::vector<double> ms;
        for (int n = 0; n < 1000; ++n) {
            const QString orderId = uuid();
            const QString subId = uuid();
            QElapsedTimer t;
            t.start();
            // Each sale is its own transaction, timed with its round trip through runToEnd.
            runToEnd(db.transaction([&](DatabaseExecutor& ex) {
                ex.insert(db.orders(), LocalOrder{orderId, QString(), u"VN-1"_s, 5000, u"COMPLETED"_s, u"CASH"_s, u"PAID"_s, u"NGN"_s, now},
                          InsertMode::InsertOrReplace);
                ex.insert(db.subOrders(), LocalSubOrder{subId, orderId, u"b1"_s, u"VN-1-S1"_s, u"COMPLETED"_s, 5000, u"selling"_s, {}, {}, {}, {}, now},
                          InsertMode::InsertOrReplace);
                for (int i = 0; i < 5; ++i)
                    ex.insert(db.orderItems(), LocalOrderItem{uuid(), orderId, subId, u"l1"_s, u"b1"_s, u"Item"_s, 1000, 1, now},
                              InsertMode::InsertOrReplace);
                ex.insert(db.syncQueue(), SyncQueueCompanion::insert(u"marketplace_checkout"_s, u"INSERT"_s, orderId, u"{}"_s, now));
            }));
            ms.push_back(t.nsecsElapsed() / 1e6);
        }
        std::printf("sale transaction: median %.3f ms, max %.3f ms over 1000 commits (target <= 2 ms median)\n",
                    median(ms), *std::max_element(ms.begin(), ms.end()));
    }

    // 3. Committed write -> watched query's new result on the UI thread.
    {
        const SuppliersTable& t = db.suppliers();
        int results = 0;
        QElapsedTimer clock;
        qint64 committedAt = 0;
        std::vector<double> ms;
        QEventLoop loop;
        // The callback fires once for the initial result, while committedAt is still 0, so that
        // result is not recorded. After that it fires for each new result, recording the time
        // since the last commit and ending the wait.
        auto watch = db.watch(t, LocalQueries::activeSuppliers(t, u"b1"_s), [&](const QList<LocalSupplier>&) {
            ++results;
            if (committedAt)
                ms.push_back((clock.nsecsElapsed() - committedAt) / 1e6);
            loop.quit();
        });
        // Waits for the initial result, so the first write's latency is not mixed with the query's
        // first run.
        loop.exec(); // first result
        clock.start();
        for (int n = 0; n < 200; ++n) {
            // The commit time is taken on the worker, right after the write.
            runToEnd(db.run([&](DatabaseExecutor& ex) {
                ex.insert(t, SuppliersCompanion::insert(uuid(), u"b1"_s, u"S"_s, now, now));
                // The clock is read on the worker just after the insert, so the latency starts at
                // the commit, not when the call returns.
                committedAt = clock.nsecsElapsed();
            }));
            // If the new result already arrived while runToEnd's loop was waiting, ms has grown
            // past n and there is nothing to wait for. Otherwise this waits for the callback.
            if (int(ms.size()) <= n)
                loop.exec();
        }
        std::printf("watch latency: median %.3f ms, max %.3f ms over %d writes (target <= 5 ms median)\n", median(ms),
                    *std::max_element(ms.begin(), ms.end()), int(ms.size()));
    }
    return 0;
}
