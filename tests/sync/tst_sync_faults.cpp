// Fault injection: 500 point-of-sale sales recorded by an app process that
// is killed and restarted at random, while the backend drops every third
// connection, answers 500 at random and sometimes answers only after the
// client's time-out. When the backend behaves again, every sale must reach
// it with its own order id and number, however often it was re-sent.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <mutex>
#include <qcoro/qcorotask.h>
#include <random>

#include "api/api_client.h"
#include "dropping_proxy.h"

#include <QNetworkAccessManager>
#include "fake_backend.h"
#include "storage/database/app_database.h"
#include "test_env.h"

using Json = nlohmann::ordered_json;

namespace {
constexpr int kSales = 500;
constexpr int kTimeoutMs = 700;      // the child's request time-out
constexpr int kSlowMs = 1000;        // a slow answer comes after the time-out

// The backend's view of the sales it accepted.
struct Ledger {
    std::mutex mutex;
    std::mt19937 random{20261214};
    bool chaos = true;
    std::map<std::string, std::pair<std::string, int>> accepted;   // id -> number, times
    int requests = 0, failed500 = 0, slow = 0, mismatched = 0;

    FakeResponse handle(const RecordedRequest& r)
    {
        Json sale = Json::parse(r.body.toStdString(), nullptr, false);
        std::unique_lock lock(mutex);
        ++requests;
        if (!sale.is_object() || !sale.contains("id"))
            return FakeResponse{400, R"({"status":"error","message":"bad sale"})"};
        int roll = chaos ? int(random() % 100) : 99;
        if (roll < 12) {
            ++failed500;
            return FakeResponse{500, R"({"status":"error","message":"try later"})"};
        }
        const bool slowAnswer = roll < 15;
        const std::string id = sale["id"].get<std::string>();
        const std::string number = sale.value("order_num", std::string());
        auto [it, fresh] = accepted.try_emplace(id, number, 0);
        if (it->second.first != number)
            ++mismatched;
        ++it->second.second;
        FakeResponse out{201, R"({"status":"success"})"};
        if (slowAnswer) {
            ++slow;
            out.delay = std::chrono::milliseconds(kSlowMs);
        }
        return out;
    }
};
} // namespace

class TestSyncFaults : public QObject {
    Q_OBJECT
private slots:
    void everySaleArrives()
    {
        const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/sync_fault_child");
        QVERIFY(QFile::exists(child));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("vendrova.db"));
        FakeBackend backend;
        Ledger ledger;
        backend.on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"),
                   [&ledger](const RecordedRequest& r) { return ledger.handle(r); });
        // Short-lived connections, so that there are many to drop.
        backend.setKeepAliveMaxCount(2);
        DroppingProxy proxy(backend.port(), 3);
        const QString api = QStringLiteral("http://127.0.0.1:%1/api").arg(proxy.port());
        const QStringList args{file, api, QString::number(kSales), QString::number(kTimeoutMs), QStringLiteral("8")};

        // Kill and restart the app at random points until it has recorded
        // every sale.
        QRandomGenerator random(42);
        QElapsedTimer clock;
        clock.start();
        int kills = 0, lives = 0;
        bool allSaved = false;
        while (!allSaved && clock.elapsed() < 90000) {
            QProcess app;
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            app.start(child, args);
            QVERIFY(app.waitForStarted(10000));
            ++lives;
            // On a machine so slow that 30 s of this did not record every
            // sale, the last run is left to finish.
            const int life = clock.elapsed() < 30000 ? random.bounded(250, 1200) : 60000;
            if (!app.waitForFinished(life)) {
                app.kill();
                app.waitForFinished(10000);
                ++kills;
            }
            allSaved = app.readAllStandardOutput().contains("ALL SAVED");
        }
        QVERIFY2(allSaved, "the app did not record every sale in time");

        // The backend behaves; one more run of the app pushes what is left.
        {
            std::lock_guard lock(ledger.mutex);
            ledger.chaos = false;
        }
        proxy.setDropEvery(0);
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(child, args);
        QVERIFY(app.waitForFinished(60000));
        QVERIFY(app.readAllStandardOutput().contains("DRAINED"));

        // What the file holds against what the backend accepted.
        AppDatabase db(file);
        const auto orders = QCoro::waitFor(db.select(db.orders()));
        const auto queue = QCoro::waitFor(db.select(db.syncQueue()));
        QCOMPARE(orders.size(), kSales);
        QCOMPARE(queue.size(), 0);
        int lost = 0, duplicates = 0, wrongNumber = 0;
        {
            std::lock_guard lock(ledger.mutex);
            for (const LocalOrder& o : orders) {
                const auto it = ledger.accepted.find(o.id.toStdString());
                if (it == ledger.accepted.end()) {
                    ++lost;
                    continue;
                }
                if (it->second.first != o.orderNum.toStdString())
                    ++wrongNumber;
                duplicates += it->second.second - 1;
            }
            std::printf("Fault injection: %d sales recorded over %d app runs (%d killed); backend saw %d checkout "
                        "requests, answered %d with 500 and %d too late; %d connections dropped.\n",
                        kSales, lives + 1, kills, ledger.requests, ledger.failed500, ledger.slow, proxy.dropped());
            std::printf("Fault injection: sales sent %d, duplicates the backend saw %d, sales lost %d, re-sent with "
                        "another number %d.\n",
                        int(ledger.accepted.size()), duplicates, lost, wrongNumber + ledger.mismatched);
            QCOMPARE(int(ledger.accepted.size()), kSales);
            QCOMPARE(ledger.mismatched, 0);
        }
        QCOMPARE(lost, 0);
        QCOMPARE(wrongNumber, 0);
        QVERIFY(kills > 0);
        QVERIFY(proxy.dropped() > 0);
    }
};

VENDROVA_TEST_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"
