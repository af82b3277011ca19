// Fault injection: 500 point-of-sale sales recorded by an app process that
// is killed and restarted at random, while the network drops every third
// connection before the request, cuts the answer of every fourth relayed
// connection after the backend has handled the request, and the backend
// answers 500 at random and sometimes answers only after the client's
// time-out. The backend keeps one copy of a sale per order id, as the real
// one does, and answers a re-sent sale as accepted. When the network and the
// backend behave again, every sale the app reported saved must be in its
// database file and at the backend exactly once, with its own order number.

#include <QCoreApplication>
#include "vendrova/json.h"
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <map>
#include <mutex>
#include <qcoro/qcorotask.h>
#include <random>
#include <set>

#include "await_task.h"
#include "api/api_client.h"
#include "dropping_proxy.h"

#include <QNetworkAccessManager>
#include "fake_backend.h"
#include "storage/database/app_database.h"
#include "test_env.h"

using Json = ::Json;

namespace {
constexpr int kSales = 500;
constexpr int kTimeoutMs = 700;      // the child's request time-out
constexpr int kSlowMs = 1000;        // a slow answer comes after the time-out
constexpr int kDropEvery = 3;        // connections reset before the request
constexpr int kCutEvery = 4;         // relayed connections whose answer is cut

// The backend's store of the sales it accepted.
struct Ledger {
    struct Sale {
        std::string id;
        std::string number;
    };
    std::mutex mutex;
    std::mt19937 random{20261214};
    bool chaos = true;
    std::vector<Sale> stored;            // one entry per sale the backend created
    std::map<std::string, int> received; // order id -> requests that carried it
    int requests = 0, failed500 = 0, slow = 0, resent = 0, mismatched = 0;

    FakeResponse handle(const RecordedRequest& r)
    {
        Json sale = Json::parse(r.body.toStdString(), nullptr, false);
        std::unique_lock lock(mutex);
        ++requests;
        if (!sale.is_object() || !sale.contains("id") || !sale["id"].is_string())
            return FakeResponse{400, R"({"status":"error","message":"bad sale"})"};
        const int roll = chaos ? int(random() % 100) : 99;
        if (roll < 12) {
            ++failed500;
            return FakeResponse{500, R"({"status":"error","message":"try later"})"};
        }
        const std::string id = sale["id"].get<std::string>();
        const std::string number = sale.value("order_num", std::string());
        FakeResponse out{201, R"({"status":"success"})"};
        if (++received[id] == 1) {
            stored.push_back(Sale{id, number});
        } else {
            // A sale it already has: nothing new is created.
            ++resent;
            const auto it = std::find_if(stored.begin(), stored.end(), [&](const Sale& s) { return s.id == id; });
            if (it == stored.end() || it->number != number)
                ++mismatched;
            out = FakeResponse{200, R"({"status":"success","message":"Order already recorded"})"};
        }
        if (roll < 15) {
            ++slow;
            out.delay = std::chrono::milliseconds(kSlowMs);
        }
        return out;
    }
};

// "SAVED <order id> <order number>" lines of one life of the app.
void collectSaved(const QByteArray& output, std::map<QString, QString>& saved)
{
    for (const QByteArray& line : output.split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() == 3 && parts[0] == "SAVED")
            saved[QString::fromUtf8(parts[1])] = QString::fromUtf8(parts[2]);
    }
}
} // namespace

class TestSyncFaults : public QObject {
    Q_OBJECT
private slots:
    void everySaleArrivesOnce()
    {
        const QString child = QCoreApplication::applicationDirPath() + QStringLiteral("/sync_fault_child");
        QVERIFY(QFile::exists(child));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("vendrova.db"));
        FakeBackend backend;
        Ledger ledger;
        backend.on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"),
                   [&ledger](const RecordedRequest& r) { return ledger.handle(r); });
        // Short-lived connections, so that there are many to drop and cut.
        backend.setKeepAliveMaxCount(2);
        DroppingProxy proxy(backend.port(), kDropEvery);
        proxy.setCutAnswerEvery(kCutEvery);
        const QString api = QStringLiteral("http://127.0.0.1:%1/api").arg(proxy.port());
        const QStringList args{file, api, QString::number(kSales), QString::number(kTimeoutMs), QStringLiteral("8")};

        // Kill and restart the app at random points until it has recorded
        // every sale.
        QRandomGenerator random(42);
        QElapsedTimer clock;
        clock.start();
        int kills = 0, lives = 0;
        bool allSaved = false;
        std::map<QString, QString> saved; // what the app reported committed
        while (!allSaved && clock.elapsed() < 90000) {
            QProcess app;
            app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            app.start(child, args);
            QVERIFY(app.waitForStarted(10000));
            ++lives;
            // On a machine so slow that 20 s of this did not record every
            // sale, the last run is left to finish.
            const int life = clock.elapsed() < 20000 ? random.bounded(250, 1200) : 60000;
            if (!app.waitForFinished(life)) {
                app.kill();
                app.waitForFinished(10000);
                ++kills;
            }
            const QByteArray output = app.readAllStandardOutput();
            collectSaved(output, saved);
            allSaved = output.contains("ALL SAVED");
        }
        QVERIFY2(allSaved, "the app did not record every sale in time");
        const qint64 faultyMs = clock.elapsed();

        // The network and the backend behave; one more run of the app pushes
        // what is left.
        int reachedDuringFaults = 0;
        {
            std::lock_guard lock(ledger.mutex);
            ledger.chaos = false;
            reachedDuringFaults = int(ledger.stored.size());
        }
        const int dropped = proxy.dropped();
        const int cut = proxy.cut();
        proxy.setDropEvery(0);
        proxy.setCutAnswerEvery(0);
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(child, args);
        QVERIFY(app.waitForFinished(60000));
        QVERIFY(app.readAllStandardOutput().contains("DRAINED"));

        // What the file holds against what the backend stored.
        AppDatabase db(file);
        const auto orders = awaitTask(db.select(db.orders()));
        const auto queue = awaitTask(db.select(db.syncQueue()));
        std::lock_guard lock(ledger.mutex);
        qInfo("Fault injection: %d sales over %d app runs (%d killed) in %lld ms; %d of them reached the backend "
              "while the faults were on. The backend saw %d checkout requests, answered %d with 500 and %d too late, "
              "and %d re-sent sales; %d connections dropped before the request, %d answers cut after it.",
              kSales, lives + 1, kills, faultyMs, reachedDuringFaults, ledger.requests, ledger.failed500, ledger.slow,
              ledger.resent, dropped, cut);
        QCOMPARE(orders.size(), kSales);
        QCOMPARE(queue.size(), 0);

        // Every fault happened, and a re-send was needed and was made.
        QVERIFY(kills > 0);
        QVERIFY(dropped > 0);
        QVERIFY(cut > 0);
        QVERIFY(ledger.failed500 > 0);
        QVERIFY(ledger.slow > 0);
        QVERIFY(ledger.resent > 0);
        QCOMPARE(ledger.mismatched, 0);

        // One copy of each sale at the backend, carrying the number the file
        // gave that sale. (Numbers are not compared with each other: six hex
        // digits of a random id can repeat among 500 sales, as at the counter.)
        std::map<std::string, std::string> atBackend;
        for (const Ledger::Sale& s : ledger.stored)
            QVERIFY2(atBackend.emplace(s.id, s.number).second, s.id.c_str());
        QCOMPARE(int(ledger.stored.size()), kSales);
        std::map<QString, QString> inFile;
        for (const LocalOrder& o : orders) {
            inFile[o.id] = o.orderNum;
            const auto it = atBackend.find(o.id.toStdString());
            QVERIFY2(it != atBackend.end(), qPrintable(o.id));
            QCOMPARE(QString::fromStdString(it->second), o.orderNum);
        }

        // Every sale the app reported saved survived its kills.
        QVERIFY(int(saved.size()) >= kSales - kills);
        for (const auto& [id, number] : saved) {
            QVERIFY2(inFile.count(id), qPrintable(id));
            QCOMPARE(inFile[id], number);
        }
    }
};

VENDROVA_TEST_MAIN(TestSyncFaults)
#include "tst_sync_faults.moc"
