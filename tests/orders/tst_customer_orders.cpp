// The customer's orders tab against a fake backend over real HTTP: paging
// that stops at the first short page, the status tabs and their counts, a
// refresh or tab change that supersedes the requests under way, a session
// that ends during a load, failures that end paging without a message, and
// the real page: reached from the marketplace home, its cards, the empty
// notice, the next page at the end of the list and a card's tap.
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QtTest>
#include <atomic>
#include <mutex>

#include "await_task.h"
#include "api/api_types.h"
#include "controllers/orders/customer_orders_controller.h"
#include "core/currency_formatter.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "held_answers.h"
#include "my_app.h"
#include "marketplace_entry.h"
#include "page_harness.h"
#include "settle.h"
#include "sign_in.h"
#include "storage/session_manager.h"
#include "test_env.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
const QString kPath = u"/api/marketplace/my-sub-orders"_s;

QJsonObject subOrder(int i, const QString& status)
{
    return QJsonObject{{"id", u"so-%1"_s.arg(i)},
                       {"order_id", u"ord-%1"_s.arg(i)},
                       {"order_num", u"SO-%1"_s.arg(1000 + i)},
                       {"status", status},
                       {"business_name", u"Store %1"_s.arg(i)},
                       {"business_currency", "NGN"},
                       {"total_amount", 250000 + i},
                       {"created_at", "2025-03-05T15:07:00Z"},
                       {"items", QJsonArray{QJsonObject{{"listing_name", "Rice"}, {"quantity", 2}, {"unit_price_at_sale", 1250}}}}};
}

// The backend's sub-orders: `total` of them in the tab ALL, served in pages of
// the requested size, with the counts given.
struct OrdersBook {
    std::mutex lock;
    int total = 0;
    QString status = u"SHIPPED"_s;
    QByteArray counts = R"({"ALL":0})";
    QByteArray override;   // answers this body instead, when set
    int overrideStatus = 200;
};

FakeResponse answerPage(OrdersBook& book, const RecordedRequest& r)
{
    std::lock_guard guard(book.lock);
    const int page = r.query.value(u"page"_s).toInt();
    FakeResponse response;
    if (!book.override.isEmpty()) {
        response.status = book.overrideStatus;
        response.body = book.override;
        return response;
    }
    const int limit = r.query.value(u"limit"_s).toInt();
    QJsonArray items;
    for (int i = (page - 1) * limit; i < std::min(book.total, page * limit); ++i)
        items.append(subOrder(i, r.query.contains(u"status"_s) ? r.query.value(u"status"_s) : book.status));
    const QJsonObject data{{"items", items}, {"status_counts", QJsonDocument::fromJson(book.counts).object()}};
    response.body = QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson(QJsonDocument::Compact);
    return response;
}
} // namespace

class TestCustomerOrders : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    OrdersBook m_book;
    std::unique_ptr<PageHarness> h;

    void serve()
    {
        m_backend.on("GET", kPath, [this](const RecordedRequest& r) { return answerPage(m_book, r); });
    }
    QStringList targets() const
    {
        QStringList out;
        for (const auto& r : m_backend.requestsTo("GET", kPath))
            out << r.target.mid(QString(u"/api/marketplace/my-sub-orders"_s).size());
        return out;
    }
    // A controller as the page registers it, with its first load finished.
    CustomerOrdersController* loaded()
    {
        auto* c = ServiceRegistry::instance().put(new CustomerOrdersController());
        if (!QTest::qWaitFor([c] { return !c->isLoading(); }, 10000))
            return nullptr;
        return c;
    }
    // Asks for the next pages until paging ends.
    static void pageToTheEnd(CustomerOrdersController* c)
    {
        for (int i = 0; i < 10 && c->hasMore(); ++i)
            awaitTask(c->fetchSubOrders(false));
    }
    void signIn() { signInAs(u"user-1"_s); }
    // The next request for the list waits for `gate` with the answer it
    // was given when it came; the ones after it are answered at once.
    void holdNextAnswer(Gate& gate)
    {
        auto held = std::make_shared<std::atomic<bool>>(false);
        FakeHandler hold = gate.holdAnswerOf([this](const RecordedRequest& r) { return answerPage(m_book, r); });
        m_backend.on("GET", kPath, [this, held, hold](const RecordedRequest& r) {
            return held->exchange(true) ? answerPage(m_book, r) : hold(r);
        });
    }
    bool waitForListRequests(int n)
    {
        return settleOrFail([&] { return targets().size() >= n; }, "the list's request");
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
    }
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        {
            std::lock_guard guard(m_book.lock);
            m_book.total = 0;
            m_book.status = u"SHIPPED"_s;
            m_book.counts = R"({"ALL":0})";
            m_book.override.clear();
            m_book.overrideStatus = 200;
        }
        serve();
        if (!SessionManager::isLoggedIn())
            signIn();
    }
    void cleanup()
    {
        h.reset();
        ServiceRegistry::instance().remove<CustomerOrdersController>();
        PageHarness::resetApp();
        MyApp::setTestRoutes({});
    }

    // Paging ends with the first page under 20; a total that is a multiple
    // of 20 ends with one empty page.
    void paging_data()
    {
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("none") << 0 << QStringList{"?page=1&limit=20"};
        QTest::newRow("five") << 5 << QStringList{"?page=1&limit=20"};
        QTest::newRow("exactly 20") << 20 << QStringList{"?page=1&limit=20", "?page=2&limit=20"};
        QTest::newRow("40") << 40 << QStringList{"?page=1&limit=20", "?page=2&limit=20", "?page=3&limit=20"};
        QTest::newRow("45") << 45 << QStringList{"?page=1&limit=20", "?page=2&limit=20", "?page=3&limit=20"};
    }
    void paging()
    {
        QFETCH(int, total);
        m_book.total = total;
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->hasMore(), total >= 20);
        pageToTheEnd(c);
        QVERIFY(!c->hasMore());
        QCOMPARE(c->subOrders().size(), total);
        QTEST(targets(), "requests");
        // Ended: a further call sends nothing.
        awaitTask(c->fetchSubOrders(false));
        QTEST(targets(), "requests");
        QVERIFY(!c->isLoading() && !c->isLoadingMore());
    }

    // ALL sends no status; another tab sends its key; the chosen tab again
    // sends nothing; counts: 3.0 reads 3, a text is skipped, a key missing
    // from a later answer keeps its count.
    void tabsAndCounts()
    {
        m_book.total = 2;
        m_book.counts = R"({"ALL":7,"PENDING":3.0,"PAID":"x","DISPUTED":2})";
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->countOf("ALL"), 7);
        QCOMPARE(c->countOf("PENDING"), 3);
        QCOMPARE(c->countOf("PAID"), 0);
        QCOMPARE(c->countOf("DISPUTED"), 2);
        QCOMPARE(c->tabs().size(), 8);
        QCOMPARE(c->tabs().at(6).toMap().value("label").toString(), u"Disputed"_s);

        m_book.counts = R"({"ALL":9})";
        m_backend.clearLog();
        c->changeTab("PENDING");
        QTRY_VERIFY(!c->isLoading() && targets().size() == 1);
        QCOMPARE(targets(), QStringList{"?page=1&limit=20&status=PENDING"});
        QCOMPARE(c->countOf("ALL"), 9);
        QCOMPARE(c->countOf("PENDING"), 3);
        QCOMPARE(c->countOf("DISPUTED"), 2);
        QCOMPARE(c->subOrders().first().toMap().value("status").toString(), u"PENDING"_s);

        // A load would hold the spinner at once.
        c->changeTab("PENDING");
        QVERIFY(!c->isLoading());
        QCOMPARE(targets().size(), 1);
        QCOMPARE(c->emptyTitle(), u"No pending sub-orders found."_s);
        c->changeTab("ALL");
        QCOMPARE(c->emptyTitle(), u"No sub-orders found."_s);
    }

    // A tab change while a next page is on its way: the late page never
    // lands in the new list, and the new list is not cut short by it.
    void tabChangeSupersedesPageUnderWay()
    {
        m_book.total = 30;
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->subOrders().size(), 20);
        // Page 2 of ALL is held until the new tab's list stands.
        Gate gate;
        m_backend.clearLog();
        holdNextAnswer(gate);
        auto late = c->fetchSubOrders(false);   // as loadMore() does
        QVERIFY(waitForListRequests(1));
        QVERIFY(c->isLoadingMore());
        c->changeTab("SHIPPED");
        QVERIFY(settleOrFail([&] { return !c->isLoading() && targets().size() == 2; }, "the new tab's first page"));
        QCOMPARE(c->subOrders().size(), 20);
        QVERIFY(c->hasMore());
        // The held page 2 of ALL arrives now and is dropped.
        gate.release();
        awaitTask(late);
        QCOMPARE(c->subOrders().size(), 20);
        for (const auto& s : c->subOrders())
            QCOMPARE(s.toMap().value("status").toString(), u"SHIPPED"_s);
        QCOMPARE(c->currentPage(), 2);
        QVERIFY(!c->isLoadingMore());
        // Paging goes on for the new tab.
        awaitTask(c->fetchSubOrders(false));
        QCOMPARE(c->subOrders().size(), 30);
        QVERIFY(!c->hasMore());
    }

    // Two refreshes: the first one's answer, held until the second has
    // landed, does not land.
    void latestRefreshWins()
    {
        m_book.total = 3;
        auto* c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.clearLog();
        holdNextAnswer(gate);
        auto first = c->fetchSubOrders(true);   // as refresh() does
        QVERIFY(waitForListRequests(1));
        {
            std::lock_guard guard(m_book.lock);
            m_book.total = 1;
        }
        awaitTask(c->refreshOrders());
        QCOMPARE(c->subOrders().size(), 1);
        // The first refresh's answer (three sub-orders) comes back now.
        gate.release();
        awaitTask(first);
        QCOMPARE(c->subOrders().size(), 1);
        QVERIFY(!c->isLoading());
    }

    // A sign-out, or another user's sign-in, during a load: nothing of the
    // old session's answer shows, the spinner stops, and the list and its
    // counts go at once; loaded again, the list is the next user's, asked
    // for with their token.
    void sessionEndedDuringLoad_data()
    {
        QTest::addColumn<bool>("otherUser");
        QTest::newRow("sign-out") << false;
        QTest::newRow("another user") << true;
    }
    void sessionEndedDuringLoad()
    {
        QFETCH(bool, otherUser);
        m_book.total = 5;
        m_book.counts = R"({"ALL":5})";
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->countOf("ALL"), 5);
        Gate gate;
        m_backend.clearLog();
        holdNextAnswer(gate);
        auto old = c->fetchSubOrders(true);   // as refresh() does
        QVERIFY(waitForListRequests(1));
        QVERIFY(c->isLoading());
        if (otherUser)
            signInAs(u"user-2"_s);
        else
            SessionManager::clearSession();
        QVERIFY(!c->isLoading());
        QCOMPARE(c->subOrders().size(), 0);
        QCOMPARE(c->countOf("ALL"), 0);
        QVERIFY(!c->hasMore());
        // The old session's answer arrives now and is dropped.
        gate.release();
        awaitTask(old);
        QCOMPARE(c->subOrders().size(), 0);
        QCOMPARE(c->countOf("ALL"), 0);
        QVERIFY(!c->isLoading());

        if (!otherUser)
            signInAs(u"user-2"_s);
        {
            std::lock_guard guard(m_book.lock);
            m_book.total = 2;
            m_book.counts = R"({"ALL":2})";
        }
        m_backend.clearLog();
        awaitTask(c->refreshOrders());
        QCOMPARE(c->subOrders().size(), 2);
        QCOMPARE(c->countOf("ALL"), 2);
        const auto requests = m_backend.requestsTo("GET", kPath);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().header(u"Authorization"_s), u"Bearer "_s + SessionManager::getAuth());
    }

    // Unsuccessful answers and failures end paging, show nothing and keep
    // what was loaded.
    void failuresEndPaging_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error answer") << 200 << QByteArray(R"({"status":"error","message":"nope"})");
        QTest::newRow("success without data") << 200 << QByteArray(R"({"status":"success"})");
        QTest::newRow("success under 500") << 500 << QByteArray(R"({"status":"success","data":{"items":[]}})");
        QTest::newRow("not JSON") << 200 << QByteArray("<html>");
        QTest::newRow("items not a list") << 200 << QByteArray(R"({"status":"success","data":{"items":{}}})");
        QTest::newRow("counts not a map") << 200 << QByteArray(R"({"status":"success","data":{"items":[],"status_counts":[1]}})");
    }
    void failuresEndPaging()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_book.total = 25;
        auto* c = loaded();
        QVERIFY(c);
        QCOMPARE(c->subOrders().size(), 20);
        {
            std::lock_guard guard(m_book.lock);
            m_book.override = body;
            m_book.overrideStatus = status;
        }
        awaitTask(c->fetchSubOrders(false));
        QVERIFY(!c->hasMore());
        QVERIFY(!c->isLoadingMore());
        QCOMPARE(c->subOrders().size(), 20);
        QCOMPARE(c->currentPage(), 2);
    }

    // The card's texts.
    void card()
    {
        CustomerOrdersController c;
        const QByteArray json = "{'business_name':'Mama Put','order_num':'SO-9','status':'on_hold',"
                                "'business_currency':'NGN','total_amount':1234567,'created_at':'2025-03-05T15:07:00Z',"
                                "'items':[{'listing_name':'Rice','quantity':2,'unit_price_at_sale':1250,'media_url':''},"
                                "{'listing_name':'Beans','media_url':'http://127.0.0.1:1/x.png'},{},{},{}]}";
        const QVariantMap full = toVariant(parseJson(QByteArray(json).replace('\'', '"'))).toMap();
        const QVariantMap v = c.cardView(full);
        QCOMPARE(v.value("title").toString(), u"Mama Put"_s);
        QCOMPARE(v.value("numberText").toString(), u"Sub-Order #SO-9"_s);
        QCOMPARE(v.value("statusLabel").toString(), u"ON HOLD"_s);
        QCOMPARE(v.value("totalText").toString(), u"Total: "_s + CurrencyFormatter::formatPrice("NGN", 12345.67));
        const QVariantList rows = v.value("rows").toList();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].toMap().value("priceText").toString(), CurrencyFormatter::formatPrice("NGN", 25.0));
        QCOMPARE(rows[0].toMap().value("quantityText").toString(), u"Qty: 2"_s);
        QCOMPARE(rows[0].toMap().value("picture").toString(), QString());
        QCOMPARE(rows[1].toMap().value("quantityText").toString(), u"Qty: 1"_s);
        QCOMPARE(rows[1].toMap().value("picture").toString(), u"http://127.0.0.1:1/x.png"_s);
        QCOMPARE(rows[2].toMap().value("name").toString(), u"Item"_s);
        QCOMPARE(v.value("moreText").toString(), u"+2 more items"_s);
        const QDateTime local = QDateTime(QDate(2025, 3, 5), QTime(15, 7), Qt::UTC).toLocalTime();
        QCOMPARE(v.value("dateText").toString(),
                 QLocale(QLocale::English, QLocale::UnitedStates).toString(local, u"MMM d, yyyy \u2022 h:mm AP"_s));

        const QVariantMap bare = c.cardView({{"created_at", "yesterday"}});
        QCOMPARE(bare.value("title").toString(), u"Store"_s);
        QCOMPARE(bare.value("numberText").toString(), u"Sub-Order #N/A"_s);
        QCOMPARE(bare.value("status").toString(), u"UNKNOWN"_s);
        QCOMPARE(bare.value("currency").toString(), u"USD"_s);
        QCOMPARE(bare.value("dateText").toString(), u"Unknown Date"_s);
        QCOMPARE(bare.value("moreText").toString(), QString());
        const QVariantMap three = c.cardView({{"items", QVariantList{QVariantMap{}, QVariantMap{}, QVariantMap{}}}});
        QCOMPARE(three.value("rows").toList().size(), 3);
        QCOMPARE(three.value("moreText").toString(), QString());
    }

    // The real page from the marketplace home's "Orders" entry: the cards,
    // the next page at the end of the list, the empty notice of a tab, and a
    // card's tap.
    void pageFromHome()
    {
        m_book.total = 25;
        m_book.counts = R"({"ALL":25,"DISPUTED":0})";
        serve();
        PageHarness::standInRoutes({u"/customer-sub-order-detail"_s});
        h = openMarketplaceEntry(m_backend, u"Orders"_s);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"customerOrdersView"_s), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"subOrderCard_0"_s), 10000);
        QCOMPARE(h->text(u"ordersTabCount_ALL"_s), u"25"_s);

        // The end of the list asks for page 2, which ends paging.
        QQuickItem* list = h->findItem(u"ordersList"_s);
        QVERIFY(list);
        QTRY_VERIFY(list->property("contentHeight").toReal() > list->height());
        QMetaObject::invokeMethod(list, "positionViewAtEnd");
        QTRY_COMPARE_WITH_TIMEOUT(targets().size(), 2, 10000);
        QCOMPARE(targets().last(), u"?page=2&limit=20"_s);
        auto* c = ServiceRegistry::instance().find<CustomerOrdersController>();
        QVERIFY(c);
        QTRY_COMPARE(c->subOrders().size(), 25);
        QTRY_VERIFY(!c->hasMore());

        // Pulling the list down past its top reloads it from page 1; so does F5.
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QTRY_VERIFY(list->property("contentY").toReal() <= 0);
        m_backend.clearLog();
        const QPoint start = list->mapToScene(QPointF(list->width() / 2, 40)).toPoint();
        QTest::mousePress(h->window(), Qt::LeftButton, {}, start);
        for (int dy = 10; dy <= 300; dy += 10) {
            QTest::mouseMove(h->window(), start + QPoint(0, dy), 10);
        }
        QTRY_VERIFY(list->property("armed").toBool());
        QTest::mouseRelease(h->window(), Qt::LeftButton, {}, start + QPoint(0, 300));
        QTRY_COMPARE_WITH_TIMEOUT(targets(), QStringList{"?page=1&limit=20"}, 10000);
        QTRY_COMPARE(c->subOrders().size(), 20);
        QTRY_VERIFY(!c->isLoading());
        m_backend.clearLog();
        h->pressKey(Qt::Key_F5);
        QTRY_COMPARE_WITH_TIMEOUT(targets(), QStringList{"?page=1&limit=20"}, 10000);
        QTRY_VERIFY(!c->isLoading());

        // A card opens the sub-order's page with the card's record. Back
        // from it, with its status moved on meanwhile (here the backend's
        // own step), the list and its counts show the change, with no
        // empty list or spinner while they are read again.
        {
            std::lock_guard guard(m_book.lock);
            m_book.status = u"DELIVERED"_s;
            m_book.counts = R"({"ALL":25,"SHIPPED":0,"DELIVERED":25,"DISPUTED":0})";
        }
        m_backend.clearLog();
        QList<int> shownSizes;
        QList<bool> spinners;
        const auto sizes = connect(c, &CustomerOrdersController::subOrdersChanged, this,
                                   [&] { shownSizes << int(c->subOrders().size()); });
        const auto states = connect(c, &CustomerOrdersController::stateChanged, this,
                                    [&] { spinners << c->isLoading(); });
        QMetaObject::invokeMethod(list, "positionViewAtBeginning");
        QQuickItem* first = nullptr;
        QTRY_VERIFY((first = h->findItem(u"subOrderCard_0"_s)) && first->isVisible());
        QVERIFY(h->clickInView(first));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/customer-sub-order-detail"_s);
        const QVariantMap args = Navigator::instance()->currentArguments();
        QCOMPARE(args.value("default_currency").toString(), u"NGN"_s);
        QCOMPARE(args.value("sub_order").toMap().value("id").toString(), u"so-0"_s);
        QCOMPARE(args.value("sub_order").toMap().value("order_num").toString(), u"SO-1000"_s);
        QCOMPARE(c->subOrders().first().toMap().value("status").toString(), u"SHIPPED"_s);
        Navigator::instance()->back();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/marketplace-home"_s);
        QTRY_VERIFY_WITH_TIMEOUT(targets().contains(u"?page=1&limit=20"_s), 10000);
        QTRY_COMPARE(c->subOrders().first().toMap().value("status").toString(), u"DELIVERED"_s);
        QTRY_COMPARE(h->text(u"ordersTabCount_DELIVERED"_s), u"25"_s);
        disconnect(sizes);
        disconnect(states);
        // The first page took the list's place whole (the next one may
        // follow as the list asks for it); the list was never empty.
        QVERIFY(!shownSizes.isEmpty());
        QCOMPARE(shownSizes.first(), 20);
        QVERIFY(!shownSizes.contains(0));
        QVERIFY(!spinners.contains(true));

        // An empty tab shows its notice.
        {
            std::lock_guard guard(m_book.lock);
            m_book.total = 0;
        }
        QQuickItem* tab = nullptr;
        QTRY_VERIFY((tab = h->findItem(u"ordersTab_DISPUTED"_s)) && tab->isVisible());
        QVERIFY(h->clickInView(tab));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"ordersEmpty"_s), 10000);
        QCOMPARE(h->text(u"ordersEmptyTitle"_s), u"No disputed sub-orders found."_s);
        QCOMPARE(targets().last(), u"?page=1&limit=20&status=DISPUTED"_s);
    }
};

VENDROVA_TEST_MAIN(TestCustomerOrders)
#include "tst_customer_orders.moc"
