// The sales history's state: the local read and its arithmetic, the choice
// of source by range, the range's end, the backend's pages, the sales rep's
// scope on both paths, totals that start afresh with every load, the latest
// load's answer, a counter sale showing at once, and a load whose session
// changed while it waited.
#include "sales_fixture.h"

#include "held_answers.h"
#include "read_replies.h"

#include "core/async.h"
#include "core/iso_time.h"
#include "helpers/money.h"
#include "storage/database/local_queries.h"

#include <atomic>
#include <thread>

namespace {
const QString kSalesPath = QStringLiteral("/api/business-orders/sales");
}

class TestSalesController : public QObject {
    Q_OBJECT
    SalesFixture f;

    // A controller over the fixture's database, not registered (no default
    // range, no first load).
    std::unique_ptr<SalesController> make() { return std::make_unique<SalesController>(nullptr, f.db); }
    static QDateTime daysAgo(int days, int h = 12, int m = 0)
    {
        return QDateTime(QDate::currentDate().addDays(-days), QTime(h, m));
    }
    static bool waitApplied(SalesController& c, int n)
    {
        return QTest::qWaitFor([&] { return c.loadsApplied() >= n && !c.isLoading(); }, 10000);
    }
    // The backend's sales answers wait for `gate`.
    void holdSalesAnswers(Gate& gate)
    {
        const FakeHandler answer = f.backend->handler(QStringLiteral("GET"), kSalesPath);
        f.backend->on(QStringLiteral("GET"), kSalesPath, gate.holdAnswerOf(answer));
    }
    // Returns once the database worker has run everything queued so far
    // and the answers of it were delivered (the worker answers in order,
    // through queued calls on the window's thread).
    void workerDone() { awaitTask(f.db->run([](DatabaseExecutor&) { return true; })); }
    int salesRequests() const { return f.backend->count(QStringLiteral("GET"), QStringLiteral("/api/business-orders/sales")); }
    static QVariantMap rec(const SalesController& c, int i) { return c.sales().value(i).toMap(); }

    // What the controller showed after each change of its list or figures,
    // in order.
    struct Shown {
        int rows = 0;
        bool loading = false;
        int applied = 0;
        int orderCount = 0;
        double revenue = 0;
        int buckets = 0;
    };
    static Shown shownBy(const SalesController& c)
    {
        return {c.salesModel()->rowCount(), c.isLoading(), c.loadsApplied(), c.orderCount(), c.totalSales(),
                int(c.revenueByDay().size())};
    }
    // `count` local sales of "b1" over the last days (some at the same
    // second, some referred, some with a customer), with their items.
    void manySales(int count)
    {
        f.listing("A", 300000, 200000.0, 250000.0);
        f.customer("c1", "Chioma Eze");
        awaitTask(f.db->batch([count](DatabaseExecutor& ex) {
            const qint64 base = QDateTime(QDate::currentDate().addDays(-6), QTime(9, 0)).toSecsSinceEpoch();
            for (int i = 0; i < count; ++i) {
                const QString id = QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0'));
                // Pairs of sales share their second: the order between them
                // is the order they were written in.
                const qint64 at = base + (i / 2) * 600;
                ex.execute(QStringLiteral("INSERT INTO sub_orders (id, order_id, business_id, order_num, status, subtotal,"
                                          " affiliate_code, business_customer_id, created_at)"
                                          " VALUES (?, ?, 'b1', ?, 'COMPLETED', ?, ?, ?, ?)"),
                           {id, id, QStringLiteral("N-") + id, 300000 * (1 + i % 3),
                            i % 4 == 0 ? QVariant(QStringLiteral("DAYO10")) : QVariant(),
                            i % 5 == 0 ? QVariant(QStringLiteral("c1")) : QVariant(), at});
                for (int k = 0; k <= i % 3; ++k)
                    ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, sub_order_id, listing_id, business_id,"
                                              " name, price, quantity, created_at) VALUES (?, ?, ?, 'A', 'b1', 'A', 300000, 1, ?)"),
                               {id + QString::number(k), id, id, at});
            }
        }));
    }

private slots:
    void init() { f.setUpSales(); }
    void cleanup() { f.tearDownSales(); }

    // Revenue, profit with the listing's cost, commission only where the
    // sale carries an affiliate code, the customer's name, the records'
    // money in major units, newest first; nothing asked of the backend.
    void localFigures()
    {
        f.listing("A", 300000, 200000.0, 250000.0);
        f.customer("c1", "Chioma Eze");
        f.subOrder("S1", daysAgo(3), {{"A", 250000, 2}}, QStringLiteral("DAYO10"), QStringLiteral("c1"));
        f.subOrder("S2", daysAgo(2), {{"A", 300000, 3}}, std::nullopt, QStringLiteral("gone"));
        f.subOrder("S3", daysAgo(1), {{"missing", 250000, 2}});
        f.subOrder("X1", daysAgo(1), {{"A", 999900, 1}}, std::nullopt, std::nullopt, QStringLiteral("b2"));

        auto c = make();
        c->setDateRange(daysAgo(5), daysAgo(0));
        QVERIFY(c->isLocalRange());
        QVERIFY(waitApplied(*c, 1));
        QCOMPARE(c->orderCount(), 3);
        QCOMPARE(c->totalSales(), 19000.0);
        // (2500 - 2000) x 2 + (3000 - 2000) x 3 + 2500 x 2 (no listing: no cost)
        QCOMPARE(c->totalProfit(), 9000.0);
        // (3000 - 2500) x 2, S1 only: S2 has no affiliate code
        QCOMPARE(c->totalCommission(), 1000.0);
        QCOMPARE(c->errorMessage(), QString());
        QCOMPARE(rec(*c, 0).value("id").toString(), QStringLiteral("S3"));
        QCOMPARE(rec(*c, 2).value("id").toString(), QStringLiteral("S1"));
        QCOMPARE(rec(*c, 2).value("customer_name").toString(), QStringLiteral("Chioma Eze"));
        QCOMPARE(rec(*c, 1).value("customer_name").toString(), QStringLiteral("Walk-in Customer"));
        QCOMPARE(rec(*c, 2).value("subtotal").toDouble(), 5000.0);
        QCOMPARE(rec(*c, 2).value("total_amount").toDouble(), 5000.0);
        QCOMPARE(rec(*c, 2).value("affiliate_commission").toDouble(), 1000.0);
        QCOMPARE(rec(*c, 1).value("affiliate_commission").toDouble(), 0.0);
        // The items are read with the sale's details.
        const QVariantMap details = awaitTask(c->details(2));
        QCOMPARE(details.value("id").toString(), QStringLiteral("S1"));
        QCOMPARE(details.value("items").toList().size(), 1);
        const QVariantMap item = details.value("items").toList().value(0).toMap();
        QCOMPARE(item.value("unit_price").toDouble(), 2500.0);
        QCOMPARE(item.value("total_price").toDouble(), 5000.0);
        QCOMPARE(item.value("quantity").toLongLong(), 2);
        QCOMPARE(item.value("package_name").toString(), QStringLiteral("A"));
        // The record's time reads back as the instant stored.
        QCOMPARE(parseIsoTime(rec(*c, 2).value("created_at").toString())->toSecsSinceEpoch(),
                 daysAgo(3).toSecsSinceEpoch());
        QCOMPARE(salesRequests(), 0);
        // The chart: one bar per day of the range, the sales on their days.
        const QVariantList days = c->revenueByDay();
        QCOMPARE(days.size(), 6);
        QCOMPARE(days.value(2).toMap().value("total").toDouble(), 5000.0);
        QCOMPARE(days.value(3).toMap().value("total").toDouble(), 9000.0);
        QCOMPARE(days.value(4).toMap().value("total").toDouble(), 5000.0);
    }

    // A range whose first day began 29 days ago is read locally, 31 days
    // ago from the backend.
    void sourceByRange_data()
    {
        QTest::addColumn<int>("firstDayAgo");
        QTest::addColumn<bool>("local");
        QTest::newRow("29 days ago") << 29 << true;
        QTest::newRow("31 days ago") << 31 << false;
    }
    void sourceByRange()
    {
        QFETCH(int, firstDayAgo);
        QFETCH(bool, local);
        f.subOrder("L1", daysAgo(firstDayAgo, 0, 30), {{"A", 10000, 1}});
        f.sales->add(kBiz, SalesBackend::sale("R1", daysAgo(firstDayAgo, 0, 30), 20000));
        auto c = make();
        c->setDateRange(daysAgo(firstDayAgo), daysAgo(0));
        QCOMPARE(c->isLocalRange(), local);
        QVERIFY(waitApplied(*c, 1));
        QCOMPARE(c->sales().size(), 1);
        QCOMPARE(rec(*c, 0).value("id").toString(), local ? QStringLiteral("L1") : QStringLiteral("R1"));
        QCOMPARE(c->totalSales(), local ? 100.0 : 200.0);
        QCOMPARE(salesRequests() > 0, !local);
    }

    // The range runs from 00:00 of its first day to the end of its last:
    // a sale at 23:30 of the last day counts, one at 00:10 the day after
    // does not; on both paths.
    void rangeEndsAtEndOfLastDay_data()
    {
        QTest::addColumn<int>("lastDayAgo");
        QTest::newRow("local") << 2;
        QTest::newRow("remote") << 40;
    }
    void rangeEndsAtEndOfLastDay()
    {
        QFETCH(int, lastDayAgo);
        const QList<QPair<QString, QDateTime>> at{{"before", daysAgo(lastDayAgo + 2, 23, 59)},
                                                  {"first", daysAgo(lastDayAgo + 1, 0, 0)},
                                                  {"late", daysAgo(lastDayAgo, 23, 30)},
                                                  {"after", daysAgo(lastDayAgo - 1, 0, 10)}};
        for (const auto& [id, when] : at) {
            f.subOrder(id, when, {{"A", 10000, 1}});
            f.sales->add(kBiz, SalesBackend::sale(id, when, 10000));
        }
        auto c = make();
        // What the picker hands over: 00:00 of both days.
        c->setDateRange(daysAgo(lastDayAgo + 1, 0, 0), daysAgo(lastDayAgo, 0, 0));
        QCOMPARE(c->startDate(), daysAgo(lastDayAgo + 1, 0, 0));
        QCOMPARE(c->endDate(), QDateTime(QDate::currentDate().addDays(-lastDayAgo), QTime(23, 59, 59, 999)));
        QCOMPARE(c->rangeText(), QLocale(QLocale::English).toString(daysAgo(lastDayAgo + 1).date(), "MMM dd")
                                     + " - " + QLocale(QLocale::English).toString(daysAgo(lastDayAgo).date(), "MMM dd"));
        QVERIFY(waitApplied(*c, 1));
        QStringList ids;
        for (const QVariant& s : c->sales())
            ids << s.toMap().value("id").toString();
        QCOMPARE(ids, (QStringList{"late", "first"}));
        QCOMPARE(c->orderCount(), 2);
    }

    // The backend's range is read page by page to its end: 250 sales are
    // all listed, and the totals are the range's metrics in major units.
    void remotePagesToTheEnd()
    {
        qint64 total = 0, commission = 0;
        for (int i = 0; i < 250; ++i) {
            const bool referred = i % 5 == 0;
            f.sales->add(kBiz, SalesBackend::sale(QStringLiteral("R%1").arg(i), daysAgo(40, 8).addSecs(i * 60),
                                                  1000 + i, 100, referred ? QStringLiteral("DAYO10") : QString(),
                                                  referred ? 150 : 0));
            total += 1000 + i;
            commission += referred ? 150 : 0;
        }
        auto c = make();
        c->setDateRange(daysAgo(45), daysAgo(35));
        QVERIFY(waitApplied(*c, 1));
        QCOMPARE(c->sales().size(), 250);
        QCOMPARE(c->orderCount(), 250);
        QCOMPARE(salesRequests(), 3);
        QCOMPARE(rec(*c, 0).value("id").toString(), QStringLiteral("R249"));
        QCOMPARE(rec(*c, 249).value("id").toString(), QStringLiteral("R0"));
        QCOMPARE(c->totalSales(), double(total) / 100.0);
        QCOMPARE(c->totalProfit(), 250.0);
        QCOMPARE(c->totalCommission(), double(commission) / 100.0);
        // Money of a record and of its items in major units.
        QCOMPARE(rec(*c, 249).value("total_amount").toDouble(), 10.0);
        QCOMPARE(rec(*c, 249).value("affiliate_commission").toDouble(), 1.5);
        QCOMPARE(rec(*c, 249).value("items").toList().value(0).toMap().value("unit_price").toDouble(), 10.0);
        // The range went out as instants with their zone.
        const RecordedRequest first = f.backend->requestsTo("GET", "/api/business-orders/sales").first();
        QCOMPARE(QDateTime::fromString(first.query.value("start_date"), Qt::ISODateWithMs), daysAgo(45, 0, 0));
        QCOMPARE(QDateTime::fromString(first.query.value("end_date"), Qt::ISODateWithMs),
                 QDateTime(QDate::currentDate().addDays(-35), QTime(23, 59, 59, 999)));
        QVERIFY(first.query.value("end_date").endsWith('Z'));
    }

    // A sales rep sees only the sales with the rep's own code, on both
    // paths, and the rep's profit is the commission earned; a rep whose
    // code is not known yet sees nothing until it is.
    void repSeesOwnSales_data()
    {
        QTest::addColumn<int>("daysAgoOfSales");
        QTest::newRow("local") << 3;
        QTest::newRow("remote") << 40;
    }
    void repSeesOwnSales()
    {
        QFETCH(int, daysAgoOfSales);
        f.signInAs(QStringLiteral("SALES_REP"), QStringLiteral("rep1"));
        f.sales->setRepCode(QStringLiteral("rep1"), QStringLiteral("DAYO10"));
        f.listing("A", 300000, 200000.0, 250000.0);
        f.subOrder("mine", daysAgo(daysAgoOfSales), {{"A", 300000, 2}}, QStringLiteral("DAYO10"));
        f.subOrder("other", daysAgo(daysAgoOfSales, 13), {{"A", 300000, 1}}, QStringLiteral("YAW10"));
        f.subOrder("walkin", daysAgo(daysAgoOfSales, 14), {{"A", 300000, 1}});
        f.sales->add(kBiz, SalesBackend::sale("mine", daysAgo(daysAgoOfSales), 600000, 200000, "DAYO10", 100000));
        f.sales->add(kBiz, SalesBackend::sale("other", daysAgo(daysAgoOfSales, 13), 300000, 100000, "YAW10", 50000));
        f.sales->add(kBiz, SalesBackend::sale("walkin", daysAgo(daysAgoOfSales, 14), 300000, 100000));

        BusinessHomeController* home = f.registerHome(QString());
        auto c = make();
        c->setDateRange(daysAgo(daysAgoOfSales + 1), daysAgo(daysAgoOfSales - 1));
        QVERIFY(waitApplied(*c, 1));
        QVERIFY(c->isRep());
        if (daysAgoOfSales < 30)
            QCOMPARE(c->sales().size(), 0);   // no code yet: nothing

        // The code arrives with the dashboard: the history reads again.
        answerBusinessHome(*f.backend, QStringLiteral("NGN"), QStringLiteral("DAYO10"));
        startDetached(home->fetchDashboardStats(), "test");
        QTRY_COMPARE_WITH_TIMEOUT(c->sales().size(), 1, 10000);
        QVERIFY(waitApplied(*c, 2));
        QCOMPARE(rec(*c, 0).value("id").toString(), QStringLiteral("mine"));
        QCOMPARE(c->orderCount(), 1);
        QCOMPARE(c->totalSales(), 6000.0);
        QCOMPARE(c->totalCommission(), 1000.0);
        QCOMPARE(c->totalProfit(), 1000.0);
    }

    // Each load starts from nothing: a backend answer without
    // "total_commission" leaves 0, not the previous load's figure; a failed
    // load leaves no old list behind and says so.
    void totalsStartAfresh()
    {
        f.sales->add(kBiz, SalesBackend::sale("R1", daysAgo(40), 50000, 1000, "DAYO10", 700));
        auto c = make();
        c->setDateRange(daysAgo(45), daysAgo(35));
        QVERIFY(waitApplied(*c, 1));
        QCOMPARE(c->totalCommission(), 7.0);

        f.sales->setOmitCommission(true);
        c->loadSales();
        QVERIFY(waitApplied(*c, 2));
        QCOMPARE(c->sales().size(), 1);
        QCOMPARE(c->totalCommission(), 0.0);
        QCOMPARE(c->totalSales(), 500.0);

        f.sales->setFailure(500, R"({"status":"error","message":"Database unavailable"})");
        c->loadSales();
        QVERIFY(waitApplied(*c, 3));
        QCOMPARE(c->sales().size(), 0);
        QCOMPARE(c->totalSales(), 0.0);
        QCOMPARE(c->orderCount(), 0);
        QCOMPARE(c->errorMessage(), QStringLiteral("Database unavailable"));

        // A 2xx body that is not an answer, and a transport failure.
        f.sales->setFailure(200, "<html>");
        c->loadSales();
        QVERIFY(waitApplied(*c, 4));
        QCOMPARE(c->errorMessage(), QStringLiteral("Invalid response format"));
        f.sales->setFailure(0);
        c->loadSales();
        QVERIFY(waitApplied(*c, 5));
        QCOMPARE(c->errorMessage(), QString());
        QCOMPARE(c->orderCount(), 1);
    }

    // Only the latest load's answer is applied: a backend answer for an old
    // range, held until the local one of the new range has been applied,
    // changes nothing when it comes.
    void latestLoadWins()
    {
        f.subOrder("L1", daysAgo(2), {{"A", 10000, 1}});
        f.sales->add(kBiz, SalesBackend::sale("R1", daysAgo(40), 20000));
        Gate gate;
        holdSalesAnswers(gate);
        ReadReplies replies;
        auto c = make();
        c->setDateRange(daysAgo(45), daysAgo(35));   // remote, held
        QVERIFY(f.backend->waitForRequests(1));
        c->setDateRange(daysAgo(5), daysAgo(0));     // local
        QVERIFY(waitApplied(*c, 1));
        QCOMPARE(rec(*c, 0).value("id").toString(), QStringLiteral("L1"));
        gate.release();
        QVERIFY(replies.waitFor(kSalesPath, 1));
        QCOMPARE(c->loadsApplied(), 1);
        QCOMPARE(c->sales().size(), 1);
        QCOMPARE(rec(*c, 0).value("id").toString(), QStringLiteral("L1"));
        QVERIFY(!c->isLoading());
    }

    // A sale recorded at the counter (the local write and its queue row)
    // shows in an open local history at once, with the totals.
    void counterSaleShowsAtOnce()
    {
        f.listing("A", 300000, 200000.0);
        f.subOrder("S1", daysAgo(1), {{"A", 300000, 1}});
        auto c = make();
        c->setDateRange(daysAgo(29), daysAgo(0));
        QVERIFY(waitApplied(*c, 1));
        QCOMPARE(c->orderCount(), 1);

        LocalOrder order;
        order.id = QStringLiteral("o-new");
        order.orderNum = QStringLiteral("POS-1");
        order.totalAmount = 600000;
        order.status = QStringLiteral("COMPLETED");
        order.createdAt = QDateTime::currentDateTime();
        LocalSubOrder sub;
        sub.id = QStringLiteral("so-new");
        sub.orderId = order.id;
        sub.businessId = kBiz;
        sub.orderNum = QStringLiteral("POS-1");
        sub.status = QStringLiteral("COMPLETED");
        sub.subtotal = 600000;
        sub.createdAt = order.createdAt;
        LocalOrderItem item;
        item.id = QStringLiteral("it-new");
        item.orderId = order.id;
        item.subOrderId = sub.id;
        item.listingId = QStringLiteral("A");
        item.businessId = kBiz;
        item.name = QStringLiteral("A");
        item.price = 300000;
        item.quantity = 2;
        item.createdAt = order.createdAt;
        LocalRepository repo(f.db);
        awaitTask(repo.saveCheckoutLocally(order, {sub}, {item}, false));

        QTRY_COMPARE_WITH_TIMEOUT(c->orderCount(), 2, 10000);
        QCOMPARE(rec(*c, 0).value("id").toString(), QStringLiteral("so-new"));
        QCOMPARE(c->totalSales(), 9000.0);
        QCOMPARE(c->totalProfit(), 3000.0);
        QCOMPARE(c->salesModel()->rowCount(), 2);
    }

    // A load whose session or business changed while it waited applies
    // nothing, on both paths.
    void sessionChangeDropsTheAnswer_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::addColumn<bool>("signOut");
        QTest::newRow("remote, business switched") << true << false;
        QTest::newRow("remote, signed out") << true << true;
        QTest::newRow("local, business switched") << false << false;
    }
    void sessionChangeDropsTheAnswer()
    {
        QFETCH(bool, remote);
        QFETCH(bool, signOut);
        f.subOrder("L1", daysAgo(2), {{"A", 10000, 1}});
        f.sales->add(kBiz, SalesBackend::sale("R1", daysAgo(40), 20000));
        Gate gate;
        holdSalesAnswers(gate);
        ReadReplies replies;
        auto c = make();
        std::atomic<bool> release{false};
        if (remote) {
            c->setDateRange(daysAgo(45), daysAgo(35));
            QVERIFY(f.backend->waitForRequests(1));
        } else {
            // The worker is held busy, so the read waits behind it.
            f.db->post([&release](DatabaseExecutor&) {
                while (!release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
            c->setDateRange(daysAgo(5), daysAgo(0));
        }
        if (signOut)
            SessionManager::clearSession();
        else
            f.signInAs(QStringLiteral("ADMIN"), QStringLiteral("u1"), QStringLiteral("b2"));
        // The old session's answer comes now.
        release = true;
        gate.open();
        if (remote)
            QVERIFY(replies.waitFor(kSalesPath, 1));
        else
            workerDone();
        QCOMPARE(c->sales().size(), 0);
        QCOMPARE(c->orderCount(), 0);
        QCOMPARE(c->loadsApplied(), 0);
        QVERIFY(!c->isLoading());
        // A later write does not bring the old business's sales back.
        f.subOrder("L2", daysAgo(1), {{"A", 10000, 1}});
        workerDone();
        QCOMPARE(c->sales().size(), 0);
    }

    // The chart's bars: one per local day of the range, or one per month
    // beyond 62 days; a sale counts on the day it was made, local time.
    void revenueBuckets_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("bars");
        QTest::addColumn<QString>("firstLabel");
        QTest::newRow("a week") << 7 << 7 << "Mar 01";
        QTest::newRow("63 days") << 63 << 63 << "Mar 01";
        QTest::newRow("64 days: by month") << 64 << 3 << "Mar 2026";
    }
    void revenueBuckets()
    {
        QFETCH(int, days);
        QFETCH(int, bars);
        QFETCH(QString, firstLabel);
        const QDateTime from(QDate(2026, 3, 1), QTime(0, 0));
        const QDateTime to(QDate(2026, 3, 1).addDays(days - 1), QTime(23, 59, 59, 999));
        QList<SalesHistory::Sale> sales(4);
        sales[0].createdMs = QDateTime(QDate(2026, 3, 1), QTime(0, 0)).toMSecsSinceEpoch();        // first instant
        sales[0].amount = 150;
        sales[1].createdMs = QDateTime(QDate(2026, 3, 1), QTime(23, 59, 59)).toMSecsSinceEpoch();  // same day
        sales[1].amount = 250;
        sales[2].createdMs = from.toMSecsSinceEpoch() - 1;                                          // before
        sales[2].amount = 999;
        sales[3].createdMs = to.toMSecsSinceEpoch();                                                // last instant
        sales[3].amount = 1000;
        const QVariantList buckets = SalesHistory::revenueBuckets(sales, from, to);
        QCOMPARE(buckets.size(), bars);
        QCOMPARE(buckets.first().toMap().value("label").toString(), firstLabel);
        QCOMPARE(buckets.first().toMap().value("total").toDouble(), 4.0);
        QCOMPARE(buckets.last().toMap().value("total").toDouble(), 10.0);
        double sum = 0;
        for (const QVariant& b : buckets)
            sum += b.toMap().value("total").toDouble();
        QCOMPARE(sum, 14.0);
    }

    // A sale's details read while the list is read again are dropped.
    void detailsOfAReplacedList()
    {
        f.subOrder("S1", daysAgo(2), {{"A", 10000, 1}});
        auto c = make();
        c->setDateRange(daysAgo(5), daysAgo(0));
        QVERIFY(waitApplied(*c, 1));
        QVariantMap got{{"pending", true}};
        bool done = false;
        startDetached([](SalesController* c, QVariantMap* got, bool* done) -> QCoro::Task<void> {
            *got = co_await c->details(0);
            *done = true;
        }(c.get(), &got, &done), "test");
        c->setDateRange(daysAgo(6), daysAgo(0));
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(got.isEmpty());
        QVERIFY(waitApplied(*c, 2));
        QCOMPARE(awaitTask(c->details(0)).value("items").toList().size(), 1);
        QCOMPARE(awaitTask(c->details(5)), QVariantMap());
    }

    // A local range shows the cards of its newest sales first, while its
    // totals and chart are still loading, then the whole range (the same as
    // the local read gives) below the same cards, without a reset; an
    // empty range shows none.
    void newestCardsFirst_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("empty range") << 0;
        QTest::newRow("fewer than a screenful") << 7;
        QTest::newRow("more than a screenful") << 2 * SalesController::kFirstPage + 21;
    }
    void newestCardsFirst()
    {
        QFETCH(int, count);
        manySales(count);
        auto c = make();
        QList<Shown> shown;
        connect(c.get(), &SalesController::salesChanged, this, [&] { shown.append(shownBy(*c)); });
        int resets = 0;
        QList<QPair<int, int>> inserted;
        connect(c->salesModel(), &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        connect(c->salesModel(), &QAbstractItemModel::rowsInserted, this,
                [&](const QModelIndex&, int first, int last) { inserted.append({first, last}); });
        c->setDateRange(daysAgo(7), daysAgo(0));
        const int resetsAtStart = resets;
        QVERIFY(waitApplied(*c, 1));

        const int firstPage = std::min(count, SalesController::kFirstPage);
        if (count == 0) {
            QVERIFY(inserted.isEmpty());
        } else {
            // The first cards, shown alone: the whole range not yet applied,
            // its totals and chart not shown, the spinner still on.
            const auto first = std::find_if(shown.begin(), shown.end(), [](const Shown& s) { return s.rows > 0; });
            QVERIFY(first != shown.end());
            QCOMPARE(first->rows, firstPage);
            QVERIFY(first->loading);
            QCOMPARE(first->applied, 0);
            QCOMPARE(first->orderCount, 0);
            QCOMPARE(first->revenue, 0.0);
            QCOMPARE(first->buckets, 0);
            // Then the rest added below them: no reset after the load began.
            QCOMPARE(resets, resetsAtStart);
            QList<QPair<int, int>> expected{{0, firstPage - 1}};
            if (count > firstPage)
                expected.append({firstPage, count - 1});
            QCOMPARE(inserted, expected);
        }

        // The whole range: what the local read gives.
        SalesHistory::LocalScope scope;
        scope.businessId = kBiz;
        scope.from = c->startDate();
        scope.to = c->endDate();
        const SalesHistory::Result whole =
            awaitTask(f.db->run([scope](DatabaseExecutor& ex) { return SalesHistory::readLocal(ex, scope); }));
        QCOMPARE(whole.orderCount, count);
        QCOMPARE(c->saleCount(), count);
        QCOMPARE(c->salesModel()->rowCount(), count);
        QCOMPARE(c->orderCount(), count);
        QCOMPARE(c->totalSales(), Money::toMajor(whole.revenue));
        QCOMPARE(c->totalProfit(), Money::toMajor(whole.profit));
        QCOMPARE(c->totalCommission(), Money::toMajor(whole.commission));
        QCOMPARE(c->revenueByDay(), SalesHistory::revenueBuckets(whole.sales, c->startDate(), c->endDate()));
        for (int i = 0; i < count; ++i)
            QCOMPARE(c->record(i), whole.sales.at(i).record());
        QVERIFY(!c->isLoading());
        QCOMPARE(c->errorMessage(), QString());
    }

    // Between the first cards and the whole range: a business switch or a
    // sign-out leaves nothing of the first business on show, and the page
    // closed applies nothing more.
    void leftBetweenFirstCardsAndWholeRange_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("business switched") << "switch";
        QTest::newRow("signed out") << "sign out";
        QTest::newRow("page closed") << "close";
    }
    void leftBetweenFirstCardsAndWholeRange()
    {
        QFETCH(QString, what);
        manySales(SalesController::kFirstPage + 30);
        auto c = make();
        bool left = false;
        QList<Shown> after;
        connect(c.get(), &SalesController::salesChanged, this, [&] {
            if (left) {
                after.append(shownBy(*c));
                return;
            }
            if (c->salesModel()->rowCount() == 0)
                return;
            // The first cards are on show, the whole range not yet applied.
            QVERIFY(c->isLoading());
            QCOMPARE(c->loadsApplied(), 0);
            left = true;
            if (what == "switch")
                f.signInAs(QStringLiteral("ADMIN"), QStringLiteral("u1"), QStringLiteral("b2"));
            else if (what == "sign out")
                SessionManager::clearSession();
            else
                c->onClose();
        });
        c->setDateRange(daysAgo(7), daysAgo(0));
        QTRY_VERIFY_WITH_TIMEOUT(left, 10000);
        // The worker has read the whole range (and handed it over) once a
        // statement queued after it is done.
        awaitTask(f.db->run([](DatabaseExecutor&) { return true; }));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->loadsApplied(), 0);
        QCOMPARE(c->orderCount(), 0);
        QCOMPARE(c->totalSales(), 0.0);
        QVERIFY(c->revenueByDay().isEmpty());
        if (what != "close") {
            // No card of the first business left.
            QCOMPARE(c->saleCount(), 0);
            QCOMPARE(c->salesModel()->rowCount(), 0);
            QVERIFY(std::all_of(after.begin(), after.end(), [](const Shown& s) { return s.rows == 0; }));
        } else {
            QVERIFY(after.isEmpty());
        }
        // A later write brings nothing back.
        f.subOrder("L2", daysAgo(1), {{"A", 10000, 1}});
        awaitTask(f.db->run([](DatabaseExecutor&) { return true; }));
        QTest::qWait(100);
        QCOMPARE(c->loadsApplied(), 0);
        if (what != "close")
            QCOMPARE(c->saleCount(), 0);
    }

    // A local read that fails shows the error, with no card and no
    // spinner.
    void failedLocalReadShowsTheError()
    {
        manySales(5);
        awaitTask(f.db->run([](DatabaseExecutor& ex) { ex.execute(QStringLiteral("DROP TABLE business_customers;")); }));
        auto c = make();
        bool cards = false;
        connect(c.get(), &SalesController::salesChanged, this, [&] { cards = cards || c->saleCount() > 0; });
        c->setDateRange(daysAgo(7), daysAgo(0));
        QVERIFY(waitApplied(*c, 1));
        awaitTask(f.db->run([](DatabaseExecutor&) { return true; }));
        QTRY_COMPARE_WITH_TIMEOUT(c->errorMessage(), QStringLiteral("Could not load sales"), 10000);
        QVERIFY(!cards);
        QCOMPARE(c->saleCount(), 0);
        QCOMPARE(c->orderCount(), 0);
        QVERIFY(!c->isLoading());
    }

    // The local read does a fixed number of statements: 2,000 sales of 3
    // items each are read whole.
    void manyLocalSales()
    {
        f.listing("A", 300000, 200000.0, 250000.0);
        awaitTask(f.db->batch([](DatabaseExecutor& ex) {
            const QDateTime base = QDateTime(QDate::currentDate().addDays(-10), QTime(9, 0));
            for (int i = 0; i < 2000; ++i) {
                const QString id = QStringLiteral("S%1").arg(i);
                ex.execute(QStringLiteral("INSERT INTO sub_orders (id, order_id, business_id, order_num, status, subtotal,"
                                          " affiliate_code, created_at) VALUES (?, ?, 'b1', ?, 'COMPLETED', 900000, ?, ?)"),
                           {id, id, id, i % 2 ? QVariant(QStringLiteral("DAYO10")) : QVariant(),
                            base.addSecs(i * 60).toSecsSinceEpoch()});
                for (int k = 0; k < 3; ++k)
                    ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, sub_order_id, listing_id, business_id,"
                                              " name, price, quantity, created_at) VALUES (?, ?, ?, 'A', 'b1', 'A', 300000, 1, ?)"),
                               {id + QString::number(k), id, id, base.toSecsSinceEpoch()});
            }
        }));
        auto c = make();
        c->setDateRange(daysAgo(12), daysAgo(0));
        QVERIFY(waitApplied(*c, 1));
        QCOMPARE(c->orderCount(), 2000);
        QCOMPARE(c->totalSales(), 2000 * 9000.0);
        QCOMPARE(c->totalProfit(), 2000 * 3000.0);
        QCOMPARE(c->totalCommission(), 1000 * 3 * 500.0);
    }
};

VENDROVA_TEST_MAIN(TestSalesController)
#include "tst_sales_controller.moc"
