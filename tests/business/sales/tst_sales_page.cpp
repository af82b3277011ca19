// The sales page in a window: the titles of the business's and of the
// sales rep's view, the metric cards' layout by width, the sale cards and
// their details (the rep's commission badge only for the rep), and the range
// picker handing whole days to the controller.
#include "page_harness.h"
#include "sales_fixture.h"

#include "core/navigator.h"

class TestSalesPage : public QObject {
    Q_OBJECT
    SalesFixture f;
    std::unique_ptr<PageHarness> h;

    static QDateTime daysAgo(int days, int hour = 12) { return QDateTime(QDate::currentDate().addDays(-days), QTime(hour, 0)); }
    bool openPage(QSize size = {1200, 800})
    {
        MyApp::setTestRoutes({{QStringLiteral("/sales"),
                               {QUrl(QStringLiteral("qrc:/activities/business/sales/SalesView.qml")), Navigator::Fade, {}}}});
        h = PageHarness::open(size, QStringLiteral("/sales"));
        if (!h)
            return false;
        return QTest::qWaitFor([] {
            auto* c = ServiceRegistry::instance().find<SalesController>();
            return c && c->loadsApplied() > 0 && !c->isLoading();
        }, 10000) && h->waitIdle();
    }
    QString text(const QString& name) { return h->findItem(name) ? h->findItem(name)->property("text").toString() : QString(); }
    void sales()
    {
        f.listing("A", 300000, 200000.0, 250000.0);
        f.customer("c1", "Chioma Eze");
        f.subOrder("S1", daysAgo(2), {{"A", 300000, 2}}, QStringLiteral("DAYO10"), QStringLiteral("c1"));
        f.subOrder("S2", daysAgo(1), {{"A", 300000, 1}});
    }

private slots:
    void init() { f.setUpSales(); }
    void cleanup()
    {
        h.reset();
        MyApp::setTestRoutes({});
        f.tearDownSales();
    }

    // The business's view and the sales rep's referral view.
    void titles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("admin") << "ADMIN"
                               << QStringList{"Sales Dashboard", "Total Revenue", "Total Profit", "Total Orders",
                                              "No sales found"};
        QTest::newRow("sales rep") << "SALES_REP"
                                   << QStringList{"My Referral Sales & Earnings", "Referral Sales", "Earned Commissions",
                                                  "Referral Orders", "No referral sales generated yet"};
    }
    void titles()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, texts);
        f.signInAs(role);
        f.registerHome(role == "SALES_REP" ? QStringLiteral("DAYO10") : QString());
        QVERIFY(openPage());
        QCOMPARE(text("salesTitle"), texts[0]);
        QCOMPARE(text("metricRevenueTitle"), texts[1]);
        QCOMPARE(text("metricProfitTitle"), texts[2]);
        QCOMPARE(text("metricOrdersTitle"), texts[3]);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("salesEmpty"), 5000);
        QCOMPARE(text("salesEmptyText"), texts[4]);
        QCOMPARE(text("metricOrdersValue"), QStringLiteral("0"));
    }

    // From 600 pixels the three cards share a row; below, the third sits
    // under the first two.
    void metricLayout_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("oneRow");
        QTest::newRow("599") << 599 << false;
        QTest::newRow("600") << 600 << true;
    }
    void metricLayout()
    {
        QFETCH(int, width);
        QFETCH(bool, oneRow);
        f.registerHome(QString());
        QVERIFY(openPage({width, 800}));
        QQuickItem* view = h->findItem("salesView");
        QTRY_COMPARE_WITH_TIMEOUT(int(view->width()), width, 5000);
        QQuickItem* first = h->findItem("metricRevenue");
        QQuickItem* third = h->findItem("metricOrders");
        QTRY_COMPARE_WITH_TIMEOUT(third->y() == first->y(), oneRow, 5000);
        if (!oneRow)
            QVERIFY(third->width() > first->width() * 1.8);
    }

    // The cards, newest first, and the details of one; the commission badge
    // and row only in the rep's view.
    void cardsAndDetails_data()
    {
        QTest::addColumn<QString>("role");
        QTest::newRow("admin") << "ADMIN";
        QTest::newRow("sales rep") << "SALES_REP";
    }
    void cardsAndDetails()
    {
        QFETCH(QString, role);
        const bool rep = role == "SALES_REP";
        f.signInAs(role);
        sales();
        f.registerHome(rep ? QStringLiteral("DAYO10") : QString());
        QVERIFY(openPage());
        const QString first = rep ? QStringLiteral("saleCard_0") : QStringLiteral("saleCard_1");
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(first), 5000);
        QVERIFY(rep == !h->findItem("saleCard_1"));
        QQuickItem* card = h->findItem(first);
        const auto inCard = [&](const QString& name) {
            for (QQuickItem* i : card->findChildren<QQuickItem*>())
                if (i->objectName() == name)
                    return i->property("text").toString();
            return QString();
        };
        QCOMPARE(inCard("saleOrderNum"), QStringLiteral("N-S1"));
        QCOMPARE(inCard("saleAmount"), QStringLiteral("₦6,000.00"));
        QCOMPARE(inCard("saleCustomer"), QStringLiteral("Chioma Eze"));
        QCOMPARE(inCard("saleStatus"), QStringLiteral("COMPLETED"));
        QCOMPARE(inCard("saleTime"), QLocale(QLocale::English).toString(daysAgo(2), "MMM dd, yyyy • hh:mm AP"));
        bool badge = false;
        for (QQuickItem* i : card->findChildren<QQuickItem*>())
            if (i->objectName() == "saleCommissionBadge")
                badge = i->isVisible();
        QCOMPARE(badge, rep);
        if (rep)
            QCOMPARE(inCard("saleCommission"), QStringLiteral("Earned Commission: ₦1,000.00"));
        QCOMPARE(text("metricRevenueValue"), rep ? QStringLiteral("₦6,000.00") : QStringLiteral("₦9,000.00"));
        QCOMPARE(text("metricProfitValue"), rep ? QStringLiteral("₦1,000.00") : QStringLiteral("₦3,000.00"));

        QVERIFY(h->click(card));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("detail_Order Number"), 5000);
        QCOMPARE(text("detail_Order Number"), QStringLiteral("N-S1"));
        QCOMPARE(text("detail_Customer"), QStringLiteral("Chioma Eze"));
        QCOMPARE(text("detail_Status"), QStringLiteral("COMPLETED"));
        QCOMPARE(text("detail_Total Sale Amount"), QStringLiteral("₦6,000.00"));
        QCOMPARE(h->shown("detail_Earned Commission"), rep);
        // The items arrive once read.
        QTRY_VERIFY_WITH_TIMEOUT(h->findByText("2x"), 5000);
        QVERIFY(h->findByText("₦3,000.00 each"));
        QVERIFY(h->click(h->findItem("saleDetailsClose")));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("detail_Order Number"), 5000);
    }

    // A load shows the newest sales' cards at once, with the figures and
    // the chart still loading (their place kept, no spinner under them);
    // the whole range then fills them in below the same cards, which do not
    // move.
    void newestCardsFirst()
    {
        const int count = SalesController::kFirstPage + 12;
        for (int i = 0; i < count; ++i)
            f.subOrder(QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0')), daysAgo(1 + i % 5, 8 + i % 10),
                       {{"A", 100000, 1}});
        f.registerHome(QString());
        QVERIFY(openPage());
        auto* c = ServiceRegistry::instance().find<SalesController>();
        QQuickItem* list = h->findItem("salesList");
        QVERIFY(c && list);
        bool checked = false;
        double firstCardY = -1;
        const auto cardY = [&] {
            QQuickItem* card = h->findItem("saleCard_0");
            return card && card->isVisible() ? card->mapToItem(list, QPointF(0, 0)).y() : -1.0;
        };
        connect(c, &SalesController::salesChanged, this, [&] {
            if (checked || !c->isLoading() || c->saleCount() == 0)
                return;
            checked = true;
            // A frame of this state (laid out and drawn as the window would).
            QVERIFY(!list->window()->grabWindow().isNull());
            QCOMPARE(list->property("count").toInt(), SalesController::kFirstPage);
            firstCardY = cardY();
            QVERIFY(firstCardY >= 0);
            QCOMPARE(text("metricRevenueValue"), QStringLiteral("—"));
            QCOMPARE(text("metricProfitValue"), QStringLiteral("—"));
            QCOMPARE(text("metricOrdersValue"), QStringLiteral("—"));
            QVERIFY(h->findItem("salesChart")->isVisible());
            QVERIFY(h->findItem("salesChartLoading")->isVisible());
            QVERIFY(!h->findItem("salesLoading")->isVisible());
        });
        const int applied = c->loadsApplied();
        c->loadSales();
        QTRY_VERIFY_WITH_TIMEOUT(checked, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(c->loadsApplied() > applied && !c->isLoading(), 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(list->property("count").toInt(), count);
        QCOMPARE(text("metricOrdersValue"), QString::number(count));
        QCOMPARE(text("metricRevenueValue"), QStringLiteral("₦%1.00").arg(QLocale(QLocale::English).toString(count * 1000)));
        QVERIFY(h->findItem("salesChart")->isVisible());
        QVERIFY(!h->findItem("salesChartLoading")->isVisible());
        QCOMPARE(cardY(), firstCardY);
    }

    // The picker gives whole days: the range runs from 00:00 of the first
    // to the end of the last, and the pill reads them.
    void rangePicker()
    {
        f.registerHome(QString());
        QVERIFY(openPage());
        auto* c = ServiceRegistry::instance().find<SalesController>();
        // The default: the last 30 days, today included, read locally.
        QCOMPARE(c->startDate(), QDateTime(QDate::currentDate().addDays(-29), QTime(0, 0)));
        QVERIFY(c->isLocalRange());
        QVERIFY(h->click(h->findItem("salesRangePill")));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("salesRangeGrid"), 5000);
        QVERIFY(h->click(h->findItem("salesRangePrevMonth")));
        const QDate month = QDate::currentDate().addMonths(-1);
        const QDate first(month.year(), month.month(), 3), last(month.year(), month.month(), 5);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("salesRangeDay_" + first.toString("yyyy-MM-dd")), 5000);
        QVERIFY(h->click(h->findItem("salesRangeDay_" + first.toString("yyyy-MM-dd"))));
        QVERIFY(h->click(h->findItem("salesRangeDay_" + last.toString("yyyy-MM-dd"))));
        const int applied = c->loadsApplied();
        QVERIFY(h->click(h->findItem("salesRangeSave")));
        QTRY_COMPARE_WITH_TIMEOUT(c->startDate(), QDateTime(first, QTime(0, 0)), 5000);
        QCOMPARE(c->endDate(), QDateTime(last, QTime(23, 59, 59, 999)));
        QTRY_COMPARE_WITH_TIMEOUT(text("salesRangeText"),
                                  QLocale(QLocale::English).toString(first, "MMM dd") + " - "
                                      + QLocale(QLocale::English).toString(last, "MMM dd"),
                                  5000);
        QTRY_VERIFY_WITH_TIMEOUT(c->loadsApplied() > applied, 10000);
        // The saved dialog is gone before the next one opens: a button found
        // in it while it closes would go from under the click.
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("salesRangeGrid"), 5000);

        // Cancel changes nothing.
        QVERIFY(h->click(h->findItem("salesRangePill")));
        QVERIFY(h->waitForDialog("salesRangeDialog"));
        QVERIFY(h->click(h->findItem("salesRangeCancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("salesRangeGrid"), 5000);
        QCOMPARE(c->startDate(), QDateTime(first, QTime(0, 0)));

        // From the keyboard: Tab goes from day to day, Space or Enter
        // chooses the day it is on.
        QVERIFY(h->click(h->findItem("salesRangePill")));
        QVERIFY(h->waitForDialog("salesRangeDialog"));
        const auto focusedName = [&] {
            QQuickItem* focused = h->window()->activeFocusItem();
            return focused ? focused->objectName() : QString();
        };
        for (int i = 0; i < 40 && focusedName() != "salesRangeDay_" + first.toString("yyyy-MM-dd"); ++i)
            h->pressKey(Qt::Key_Tab);
        QCOMPARE(focusedName(), "salesRangeDay_" + first.toString("yyyy-MM-dd"));
        h->pressKey(Qt::Key_Space);
        h->pressKey(Qt::Key_Tab);
        h->pressKey(Qt::Key_Tab);
        const QDate third = first.addDays(2);
        QCOMPARE(focusedName(), "salesRangeDay_" + third.toString("yyyy-MM-dd"));
        h->pressKey(Qt::Key_Return);
        const QLocale english(QLocale::English);
        QCOMPARE(text("salesRangeChosen"), english.toString(first, "MMM dd, yyyy") + QStringLiteral(" – ")
                                               + english.toString(third, "MMM dd, yyyy"));
    }
};

VENDROVA_TEST_MAIN(TestSalesPage)
#include "tst_sales_page.moc"
