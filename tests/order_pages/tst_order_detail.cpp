// The customer's order detail ("/customer-order-detail"): the texts made of
// an order (fee rows, defaults, currencies, badges, the date in the local
// zone), then the real page against the fake backend: the summary and the
// cards, "View Order" with its arguments, the failed states with their
// messages (never an endless spinner), the page without an id, and the
// answers that arrive after the page closed or the user signed out.
#include <QtTest>

#include "controllers/orders/customer_order_detail_controller.h"
#include "core/currency_formatter.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "jwt.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using pagecheck::J;

namespace {
// The order address every page test answers or counts requests to.
const QString kOrder = u"/api/marketplace/my-orders/ord-1"_s;
// The colour pagecheck::snackbarShows is given for the error snackbars here.
constexpr QRgb kPlain = 0xFF303030;

QString ghs(double amount)
{
    // Expected GHS texts come from the formatter itself, so the tests do not fix how it spells
    // cedi amounts.
    return CurrencyFormatter::formatPrice(u"GHS"_s, amount);
}

QVariantMap map(const char* json)
{
    return QJsonDocument::fromJson(J(json)).object().toVariantMap();
}

const QByteArray kTwoStores = J(R"({'status':'success','data':{'id':'ord-1','order_num':'ORD-77','status':'PAID',
 'checkout_currency':'NGN','total_amount':1234550,'created_at':'2025-03-05T15:07:00Z',
 'sub_orders':[
  {'id':'so-1','order_id':'ord-1','order_num':'SO-1','business_name':'Ada\u2019s Corner Store','status':'PAID',
   'subtotal':900,'business_vat':0,'service_fee':250,
   'total_amount':1150,'items':[{'listing_name':'Rice 50kg','unit_price_at_sale':450,'line_total':900,'quantity':2,
   'media_url':'file:///etc/passwd'}]},
  {'id':'so-2','order_id':'ord-1','business_name':'Accra Fresh Mart','business_currency':'GHS','status':'PARTLY_SHIPPED',
   'total_amount':1233400,'items':[{'listing_name':'Yam','unit_price_at_sale':1233400,'line_total':1233400}]}]}})");
} // namespace

class TestOrderDetail : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    std::unique_ptr<PageHarness> h;

    // Opens the detail over the home route, so Navigator::back() returns to home.
    void open(const QVariantMap& arguments)
    {
        h = PageHarness::openOver({900, 900}, u"/marketplace-home"_s, u"/customer-order-detail"_s, arguments);
        QVERIFY(h);
    }
    CustomerOrderDetailController* controller()
    {
        // Null while no detail controller is registered, as on the page without an id.
        return ServiceRegistry::instance().find<CustomerOrderDetailController>();
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/marketplace-home"_s, u"/customer-sub-order-detail"_s});
    }
    void init()
    {
        // Handlers cleared each test, so no stub of an earlier test answers.
        m_backend.clearHandlers();
        m_backend.clearLog();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // A token valid for an hour and a refresh token for a day, so each test runs signed in;
        // cleanup() clears them.
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
        // Dismissed so snackbarShows sees only snackbars raised by this test.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
    }

    // ---------------------------------------------------------------- texts

    void cards_data()
    {
        QTest::addColumn<QVariantMap>("order");
        QTest::addColumn<QStringList>("rows");        // "label=amount"
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("priceLine");
        QTest::addColumn<QString>("orderNumLine");
        // Subtotal 900 is ₦9.00 and the fee 250 is ₦2.50; business_vat 0 gives no row; a unit
        // price of 450 for 2 items shows "₦4.50 x 2".
        QTest::newRow("only rows above zero, the order's currency")
            << map("{'checkout_currency':'NGN','sub_orders':[{'subtotal':900,'business_vat':0,'service_fee':250,"
                   "'total_amount':1150,'order_num':'S-1','items':[{'unit_price_at_sale':450,'quantity':2}]}]}")
            << QStringList{u"Items Subtotal:=₦9.00"_s, u"Service Fee:=₦2.50"_s} << u"₦11.50"_s << u"₦4.50 x 2"_s
            << u"Sub-order #S-1"_s;
        // business_currency USD wins over the checkout's NGN; 1999 shows as $19.99, 100000 as
        // $1,000.00, and an item without quantity shows "x 1".
        QTest::newRow("own currency first, quantity 1 when absent")
            << map("{'checkout_currency':'NGN','sub_orders':[{'business_currency':'USD','payment_gateway_fee':1999,"
                   "'total_amount':100000,'items':[{'unit_price_at_sale':1250}]}]}")
            << QStringList{u"Payment Gateway Fee:=$19.99"_s} << u"$1,000.00"_s << u"$12.50 x 1"_s << QString();
        // With no currency anywhere USD is used; business_vat -5 gives no row, like zero.
        QTest::newRow("no currency anywhere: USD, negative fee left out")
            << map("{'sub_orders':[{'business_vat':-5,'total_amount':0,'items':[{}]}]}") << QStringList{} << u"$0.00"_s
            << u"$0.00 x 1"_s << QString();
        // 1050.6 is 10.506, expected as ghs(10.51); 99.6 is expected as ghs(1); the total given as
        // the string '100' is expected as ghs(0).
        QTest::newRow("a fraction of a minor unit is kept")
            << map("{'checkout_currency':'GHS','sub_orders':[{'subtotal':1050.6,'total_amount':'100','items':[{'unit_price_at_sale':99.6,'quantity':3}]}]}")
            << QStringList{u"Items Subtotal:="_s + ghs(10.51)} << ghs(0) << ghs(1) + u" x 3"_s << QString();
    }
    void cards()
    {
        QFETCH(QVariantMap, order);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);
        QFETCH(QString, priceLine);
        QFETCH(QString, orderNumLine);
        const QVariantMap card = OrderDetailView::subOrderCards(order).value(0).toMap();
        QStringList shown;
        for (const QVariant& r : card.value("summaryRows").toList())
            shown << r.toMap().value("label").toString() + u'=' + r.toMap().value("amount").toString();
        QCOMPARE(shown, rows);
        QCOMPARE(card.value("totalText").toString(), total);
        QCOMPARE(card.value("items").toList().value(0).toMap().value("priceLine").toString(), priceLine);
        QCOMPARE(card.value("orderNumLine").toString(), orderNumLine);
    }

    void defaults()
    {
        // Only a lowercase status and an empty picture address; every other field is missing.
        const QVariantMap order = map("{'sub_orders':[{'status':'out_for_delivery','items':[{'media_url':''}]}]}");
        QCOMPARE(OrderDetailView::orderTitle(order), u"Order #N/A"_s);
        QCOMPARE(OrderDetailView::statusText(order), u"UNKNOWN"_s);
        QCOMPARE(OrderDetailView::dateText(order), u"Unknown Date"_s);
        QCOMPARE(OrderDetailView::totalText(order), u"$0.00"_s);
        const QVariantMap card = OrderDetailView::subOrderCards(order).value(0).toMap();
        QCOMPARE(card.value("businessName").toString(), u"Unknown Business"_s);
        QCOMPARE(card.value("status").toString(), u"OUT_FOR_DELIVERY"_s);   // underscores kept
        const QVariantMap item = card.value("items").toList().value(0).toMap();
        QCOMPARE(item.value("name").toString(), u"Unknown Item"_s);
        QCOMPARE(item.value("mediaUrl").toString(), QString());
        QCOMPARE(OrderDetailView::subOrderCards(map("{'sub_orders':[]}")).size(), 0);
        // A numeric order number is shown as its digits.
        QCOMPARE(OrderDetailView::orderTitle(map("{'order_num':1042}")), u"Order #1042"_s);
    }

    // In the local zone: UTC, and west and east of it in the zone runs.
    void dates_data()
    {
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("losAngeles");
        QTest::addColumn<QString>("tokyo");
        // 15:07 UTC is 07:07 in Los Angeles (UTC-8 on that date) and 00:07 of the next day in
        // Tokyo (UTC+9).
        QTest::newRow("Z") << "2025-03-05T15:07:00Z" << "Mar 05, 2025 • 03:07 PM" << "Mar 05, 2025 • 07:07 AM"
                           << "Mar 06, 2025 • 12:07 AM";
        // 16:07 at +01:00 is the same instant as 15:07Z, so every column matches the Z row.
        QTest::newRow("offset") << "2025-03-05T16:07:00+01:00" << "Mar 05, 2025 • 03:07 PM" << "Mar 05, 2025 • 07:07 AM"
                                << "Mar 06, 2025 • 12:07 AM";
        QTest::newRow("no zone is UTC") << "2025-03-05T15:07:00" << "Mar 05, 2025 • 03:07 PM"
                                        << "Mar 05, 2025 • 07:07 AM" << "Mar 06, 2025 • 12:07 AM";
        QTest::newRow("unreadable") << "5 March" << "Unknown Date" << "Unknown Date" << "Unknown Date";
    }
    void dates()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, utc);
        QFETCH(QString, losAngeles);
        QFETCH(QString, tokyo);
        const QByteArray zone = qgetenv("VENDROVA_TEST_TZ");
        // The Los Angeles or Tokyo column when VENDROVA_TEST_TZ names that zone, the UTC column
        // for any other value or none.
        const QString expected = zone == "America/Los_Angeles" ? losAngeles : zone == "Asia/Tokyo" ? tokyo : utc;
        QCOMPARE(OrderDetailView::dateText({{u"created_at"_s, createdAt}}), expected);
    }

    // ---------------------------------------------------------------- the page

    void showsTheOrder()
    {
        m_backend.on("GET", kOrder, 200, kTwoStores);
        open({{"order_id", "ord-1"}});
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"orderScroll"_s), 10000);
        QVERIFY(!h->shown(u"orderLoading"_s));
        QCOMPARE(h->text(u"pageTitle"_s), u"Order Details"_s);
        QCOMPARE(h->text(u"orderTitle"_s), u"Order #ORD-77"_s);
        QCOMPARE(h->text(u"orderStatusText"_s), u"PAID"_s);
        QCOMPARE(h->text(u"orderTotal"_s), u"₦12,345.50"_s);
        // Only the start is checked, since the day depends on the zone the test runs in.
        QVERIFY(h->text(u"orderDate"_s).startsWith(u"Mar 0"_s));
        QCOMPARE(h->text(u"subOrderBusiness_0"_s), u"Ada’s Corner Store"_s);
        QCOMPARE(h->text(u"subOrderBusiness_1"_s), u"Accra Fresh Mart"_s);
        QCOMPARE(h->text(u"subOrderStatus_1Text"_s), u"PARTLY_SHIPPED"_s);
        QCOMPARE(h->text(u"subOrderNumber_0"_s), u"Sub-order #SO-1"_s);
        // The second sub-order has no order_num, so no number line is shown.
        QVERIFY(!h->shown(u"subOrderNumber_1"_s));
        QVERIFY(h->findItem(u"subOrderRow_0_1"_s));
        QVERIFY(!h->findItem(u"subOrderRow_0_2"_s));
        QVERIFY(!h->findItem(u"subOrderRow_1_0"_s));
        QCOMPARE(h->findItem(u"subOrderTotal_1"_s)->property("amount").toString(), ghs(12334));
        // One request fills the whole page.
        QCOMPARE(m_backend.count("GET", kOrder), 1);
        // A local picture address is never loaded.
        QVERIFY(!controller()->subOrderCards().value(0).toMap().value("items").toList().value(0).toMap()
                     .value("mediaUrl").toString().startsWith(u"file:"_s));

        // "View Order" hands the sub-order and the order's currency on.
        QVERIFY(h->clickInView(h->findItem(u"viewOrderButton_1"_s)));
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/customer-sub-order-detail"_s);
        const QVariantMap arguments = Navigator::instance()->currentArguments();
        QCOMPARE(arguments.value("default_currency").toString(), u"NGN"_s);
        QCOMPARE(arguments.value("sub_order").toMap().value("id").toString(), u"so-2"_s);
        QCOMPARE(arguments.value("sub_order").toMap().value("business_currency").toString(), u"GHS"_s);
        // Back on the same page, as it was, without a reload.
        Navigator::instance()->back();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/customer-order-detail"_s);
        QVERIFY(h->waitIdle());
        QVERIFY(h->shown(u"orderScroll"_s));
        // Still one request after coming back: the order is not fetched again.
        QCOMPARE(m_backend.count("GET", kOrder), 1);
    }

    void failures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("message") << 404 << J("{'status':'error','message':'Order not found'}") << "Order not found";
        QTest::newRow("no message") << 500 << J("{'status':'error'}") << "Failed to load order details";
        QTest::newRow("success without data") << 200 << J("{'status':'success','data':null}") << "Failed to load order details";
        QTest::newRow("not json") << 502 << QByteArray("<html>") << "Failed to load order detail";
        QTest::newRow("data not a map") << 200 << J("{'status':'success','data':[1]}") << "An unexpected error occurred.";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, message);
        m_backend.on("GET", kOrder, status, answer);
        open({{"order_id", "ord-1"}});
        // Each failure shows an Error snackbar with its message, then the failed state with
        // neither the spinner nor the order.
        QVERIFY(pagecheck::snackbarShows(u"Error"_s, message, kPlain));
        QTRY_VERIFY(h->shown(u"orderFailed"_s));
        QVERIFY(!h->shown(u"orderLoading"_s));
        QVERIFY(!h->shown(u"orderScroll"_s));
    }

    void transportFailure()
    {
        FakeResponse cut = FakeResponse::json(kTwoStores);
        // The answer is cut short, so the client sees a broken transfer instead of an HTTP status.
        cut.cutAfter = 10;
        m_backend.on("GET", kOrder, [cut](const RecordedRequest&) { return cut; });
        open({{"order_id", "ord-1"}});
        QVERIFY(pagecheck::snackbarShows(u"Error"_s, u"An unexpected error occurred."_s, kPlain));
        QTRY_VERIFY(h->shown(u"orderFailed"_s));
    }

    void withoutId_data()
    {
        QTest::addColumn<QVariantMap>("arguments");
        QTest::newRow("absent") << QVariantMap{};
        QTest::newRow("empty") << QVariantMap{{"order_id", ""}};
    }
    void withoutId()
    {
        QFETCH(QVariantMap, arguments);
        open(arguments);
        QCOMPARE(h->text(u"pageTitle"_s), u"Error"_s);
        QVERIFY(h->shown(u"invalidOrderText"_s));
        QCOMPARE(h->text(u"invalidOrderText"_s), u"Invalid order ID."_s);
        QVERIFY(!h->shown(u"orderLoading"_s));
        // Without an id no controller is registered and no request is sent.
        QVERIFY(!controller());
        // Gives a request time to be sent before the count is checked.
        QTest::qWait(200);
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // An answer after the page closed, or after a sign-out, shows nothing.
    void lateAnswersAreDropped_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("page closed") << false;
        QTest::newRow("signed out") << true;
    }
    void lateAnswersAreDropped()
    {
        QFETCH(bool, signOut);
        FakeResponse slow = FakeResponse::json(404, J("{'status':'error','message':'Order not found'}"));
        // Held 700 ms, so the page can be left or the session ended while the answer is on its
        // way.
        slow.delay = std::chrono::milliseconds(700);
        m_backend.on("GET", kOrder, [slow](const RecordedRequest&) { return slow; });
        open({{"order_id", "ord-1"}});
        // Waits until the request reached the backend, so the cut comes after it was sent.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kOrder), 1, 5000);
        if (signOut) {
            SessionManager::clearSession();
        } else {
            Navigator::instance()->back();
            QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/marketplace-home"_s);
        }
        QTest::qWait(1200);   // past the held answer
        QVERIFY(!Snackbar::instance()->isShowing());
        if (signOut) {
            // The old session's answer is not applied, and no spinner is left.
            QVERIFY(controller());
            // Once the held answer arrives, loading must end without filling the order.
            QTRY_VERIFY(!controller()->isLoading());
            QVERIFY(!controller()->hasOrder());
        }
    }
};

VENDROVA_TEST_MAIN(TestOrderDetail)
#include "tst_order_detail.moc"
