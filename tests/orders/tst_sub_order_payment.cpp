// Paying a pending sub-order's order against a fake backend over real HTTP
// (the payment page is pushed and answered as the gateway would): the
// gateway's page with a transaction id (verified, the result shown, the
// record reloaded), left without one (no verification, reloaded), a wallet
// payment, refusals and failures, a second press, and a sign-out while the
// payment page is open.
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "settle.h"
#include "await_task.h"
#include "api/api_types.h"
#include "controllers/orders/customer_sub_order_detail_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "spoilt_answers.h"
#include "sign_in.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

#include <qcoro/qcorotask.h>

using namespace Qt::StringLiterals;

namespace {
// Runs CustomerSubOrderDetailController's payment path against FakeBackend and reads each outcome
// from three places: the backend's request log, the Navigator stack and Snackbar state. init signs
// in, puts the Navigator back to the single base route, and stubs the order reload and timeline.
// Each test registers its payment handlers before calling open(). open() builds the controller
// from a PENDING record, waits out its opening load and clears the log, so every count a test
// reads belongs to the payment alone. cleanup removes the controller from the registry, so each
// row gets a fresh one.
constexpr QRgb kGreen = MessageColor::success;
constexpr QRgb kRed = MessageColor::error;
// Turns single quotes into double quotes so JSON can be written inline without escapes; an
// apostrophe inside a value would be turned as well.
QByteArray J(const char* text) { return QByteArray(text).replace('\'', '"'); }
// All three paths name order ord-1, the order_id of the record open() seeds.
const QString kPay = u"/api/payments/orders/ord-1/pay"_s;
const QString kVerify = u"/api/payments/checkout/verify"_s;
const QString kOrder = u"/api/marketplace/my-orders/ord-1"_s;
} // namespace

class TestSubOrderPayment : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

    void signIn() { signInAs(u"user-1"_s); }
    CustomerSubOrderDetailController* open()
    {
        // The seed is PENDING and the stubbed reload answers PAID, so a later PAID status can only
        // have come from a reload.
        const QVariantMap record{{"id", "so-1"}, {"order_id", "ord-1"}, {"status", "PENDING"}};
        auto* c = ServiceRegistry::instance().put(
            new CustomerSubOrderDetailController(QVariantMap{{"sub_order", record}, {"default_currency", "NGN"}}));
        // Waits for exactly one order read and the end of loading, then clears the log; a later
        // order-read count of 1 therefore means the payment itself reloaded.
        settleOrFail([&] { return m_backend.count("GET", kOrder) == 1 && !c->isLoading(); }, "the order's opening load");
        m_backend.clearLog();
        return c;
    }
    bool paymentPageOpen() const
    {
        // Depth 2 is the base route plus one pushed page; the title tells the payment page apart
        // from any other push.
        return Navigator::instance()->depth() == 2
            && Navigator::instance()->currentArguments().value("title").toString() == u"Complete Order Payment"_s;
    }
    // Waits up to 10 s for a snackbar, then requires an exact match of title, message, background
    // rgba and top position; a timeout returns false without logging.
    static bool shows(const QString& title, const QString& message, QRgb background)
    {
        if (!QTest::qWaitFor([] { return Snackbar::instance()->isShowing(); }, 10000))
            return false;
        auto* s = Snackbar::instance();
        const bool ok = s->title() == title && s->message() == message && s->backgroundColor().rgba() == background
                        && s->position() == int(SnackbarOptions::Top);
        // Logs what was actually shown, so a failed QVERIFY can be diagnosed from the output.
        if (!ok)
            qWarning("shown: %s / %s", qPrintable(s->title()), qPrintable(s->message()));
        return ok;
    }

private slots:
    void initTestCase()
    {
        // Points the API base at the fake backend once, before any controller exists.
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
        Snackbar::instance()->setViewAttached(true);
        Navigator::instance()->setRoutes({{"/base", {QUrl("qrc:/base.qml"), Navigator::Fade, {}}}});
    }
    void init()
    {
        // Handlers and log from the previous row are dropped, so each row sees only what it
        // registers.
        m_backend.clearHandlers();
        m_backend.clearLog();
        signIn();
        Snackbar::instance()->dismiss();
        // Resetting and opening the base route leaves depth 1, which paymentPageOpen and the depth
        // checks count from.
        Navigator::instance()->resetForTests();
        Navigator::instance()->open("/base");
        // The reload nests the record in data.sub_orders with status PAID, the value the tests
        // look for after a reload.
        m_backend.on("GET", kOrder, 200,
                     J("{'status':'success','data':{'sub_orders':[{'id':'so-1','order_id':'ord-1','status':'PAID'}]}}"));
        m_backend.on("GET", "/api/marketplace/my-sub-orders/so-1/timeline", 200, J("{'status':'success','data':[]}"));
    }
    void cleanup() { ServiceRegistry::instance().remove<CustomerSubOrderDetailController>(); }

    // The gateway's page: a transaction id is verified and the result shown;
    // leaving without one verifies nothing. The record is reloaded either way.
    void gateway_data()
    {
        // The value the payment page hands back through Navigator::back; a null QVariant and an
        // empty string both mean the page was left without a transaction id.
        QTest::addColumn<QVariant>("pageResult");
        QTest::addColumn<int>("verifyStatus");
        QTest::addColumn<QByteArray>("verifyBody");
        QTest::addColumn<QString>("title");
        // An empty title marks rows where neither a verification nor a snackbar is expected.
        QTest::addColumn<QString>("message");
        QTest::newRow("verified") << QVariant(u"tx-9"_s) << 200 << J("{'status':'success'}") << "Success"
                                  << "Payment verified.";
        QTest::newRow("verified, message") << QVariant(u"tx-9"_s) << 200
                                           << J("{'status':'success','message':'Paid in full'}") << "Success"
                                           << "Paid in full";
        QTest::newRow("not verified") << QVariant(u"tx-9"_s) << 402 << J("{'status':'error','message':'Declined'}")
                                      << "Payment Error" << "Declined";
        // Whatever a 5xx says, the payment may have been confirmed.
        QTest::newRow("success under 500") << QVariant(u"tx-9"_s) << 500 << J("{'status':'success'}") << "Payment Error"
                                           << "Could not confirm the payment. Check the order before paying again.";
        QTest::newRow("left without paying") << QVariant() << 200 << QByteArray() << "" << "";
        // An empty id is handled the same as no result: nothing is verified.
        QTest::newRow("empty id") << QVariant(u""_s) << 200 << QByteArray() << "" << "";
    }
    void gateway()
    {
        QFETCH(QVariant, pageResult);
        QFETCH(int, verifyStatus);
        QFETCH(QByteArray, verifyBody);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // The answer carries both a link and completed:true, and the page still opens, so the link
        // wins over the wallet outcome.
        m_backend.on("POST", kPay, 200, J("{'status':'success','data':{'payment_link':'https://pay.example/p/1','completed':true}}"));
        m_backend.on("POST", kVerify, verifyStatus, verifyBody);
        auto* c = open();
        c->payOrder();
        // The push follows the pay answer asynchronously, hence the polling check.
        QTRY_VERIFY(paymentPageOpen());
        QCOMPARE(Navigator::instance()->currentArguments().value("paymentLink").toString(), u"https://pay.example/p/1"_s);
        QCOMPARE(Navigator::instance()->currentArguments().value("callbackUrl").toString(), u"/checkout/verify"_s);
        QVERIFY(c->isPaying());
        QVERIFY(c->isLoading());
        // A press while paying sends nothing; the pay count of 1 checked below confirms it.
        c->payOrder();   // running: nothing more
        // The pay request body holds only the gateway field.
        QCOMPARE(QJsonDocument::fromJson(m_backend.requestsTo("POST", kPay).first().body).object(),
                 (QJsonObject{{"payment_gateway", "flutterwave"}}));
        // Closes the payment page and delivers pageResult to the controller, which then verifies
        // and reloads.
        Navigator::instance()->back(pageResult);
        // The longer timeout covers the verification and the reload that follow the page closing.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPaying(), 10000);
        QCOMPARE(m_backend.count("POST", kPay), 1);
        // Every row reloads exactly once, whether or not it verified.
        QCOMPARE(m_backend.count("GET", kOrder), 1);
        QCOMPARE(c->subOrder().value("status").toString(), u"PAID"_s);
        if (title.isEmpty()) {
            QCOMPARE(m_backend.count("POST", kVerify), 0);
            QVERIFY(!Snackbar::instance()->isShowing());
            return;
        }
        const auto verify = m_backend.requestsTo("POST", kVerify);
        QCOMPARE(verify.size(), 1);
        // The transaction id from the page is sent as transaction_id.
        QCOMPARE(QJsonDocument::fromJson(verify.first().body).object(), (QJsonObject{{"transaction_id", "tx-9"}}));
        // Green only for the Success title; every other outcome is red.
        QVERIFY(shows(title, message, title == u"Success" ? kGreen : kRed));
    }

    void otherAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Expected order reads: 1 where the order may have been paid, 0 where the payment clearly
        // did not happen.
        QTest::addColumn<int>("reloads");
        QTest::newRow("wallet") << 200 << J("{'status':'success','data':{'completed':true}}") << "Success"
                                << "Order paid successfully via wallet" << 1;
        QTest::newRow("refused") << 400 << J("{'status':'error','message':'Order already paid'}") << "Payment Error"
                                 << "Order already paid" << 0;
        // Neither a link nor completed in the data counts as a failure to initialise.
        QTest::newRow("neither") << 200 << J("{'status':'success','data':{}}") << "Payment Error"
                                 << "Failed to initialize payment" << 0;
        // Whatever a 5xx says, the order may have been paid (from the
        // wallet): the order is read again.
        QTest::newRow("success under 500") << 500 << J("{'status':'success','data':{'completed':true}}")
                                           << "Payment Error"
                                           << "Could not confirm the payment. Check the order before paying again." << 1;
        // A link that is not text is refused before any page opens.
        QTest::newRow("link not a text") << 200 << J("{'status':'success','data':{'payment_link':5}}") << "Error"
                                         << "An error occurred initializing payment: Invalid payment link" << 0;
    }
    void otherAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, reloads);
        m_backend.on("POST", kPay, status, body);
        auto* c = open();
        // Awaited directly, so the run has finished before the counts below are read.
        awaitTask(c->runPayOrder());
        QVERIFY(shows(title, message, title == u"Success" ? kGreen : kRed));
        QCOMPARE(m_backend.count("GET", kOrder), reloads);
        // No row in this table pushes the payment page.
        QCOMPARE(Navigator::instance()->depth(), 1);
        QVERIFY(!c->isPaying());
    }

    // The payment's answer cannot be read after the backend took it (a
    // wallet payment made): the customer is told it could not be
    // confirmed, without a parser's words, the order is read again, and a
    // second press sends nothing more (it says so again and reads again).
    void unreadablePayment_data()
    {
        // One row per way of spoiling an answer that spoiltAnswers provides.
        QTest::addColumn<Spoilt>("how");
        for (const auto& [name, how] : spoiltAnswers())
            QTest::newRow(name) << how;
    }
    void unreadablePayment()
    {
        QFETCH(Spoilt, how);
        // The handler builds a completed wallet answer, which is then spoiled in the way the row
        // names.
        m_backend.on("POST", kPay, actsThenSpoils([](const RecordedRequest&) {
            return FakeResponse::json(J("{'status':'success','data':{'completed':true}}"));
        }, how));
        auto* c = open();
        awaitTask(c->runPayOrder());
        const QString unknown = u"Could not confirm the payment. Check the order before paying again."_s;
        QVERIFY(shows(u"Payment Error"_s, unknown, kRed));
        // The message must carry no text from the parser's error.
        QVERIFY(!hasParserWords(Snackbar::instance()->message()));
        QCOMPARE(m_backend.count("GET", kOrder), 1);
        QCOMPARE(c->subOrder().value("status").toString(), u"PAID"_s);
        Snackbar::instance()->dismiss();
        // The second press sends no new pay request; it shows the same message under the title
        // Error and still reloads.
        awaitTask(c->runPayOrder());
        QVERIFY(shows(u"Error"_s, unknown, kRed));
        // Polled, because the reload can finish after the snackbar appears.
        QTRY_COMPARE(m_backend.count("GET", kOrder), 2);
        QCOMPARE(m_backend.count("POST", kPay), 1);
        QVERIFY(!c->isPaying());
    }

    // A sign-out while the payment page is open: the old session's payment
    // is neither verified nor reloaded, and nothing is shown.
    void sessionEndedOnPaymentPage()
    {
        m_backend.on("POST", kPay, 200, J("{'status':'success','data':{'payment_link':'https://pay.example/p/1'}}"));
        m_backend.on("POST", kVerify, 200, J("{'status':'success'}"));
        auto* c = open();
        c->payOrder();
        QTRY_VERIFY(paymentPageOpen());
        // The session is cleared before the page returns, so the result arrives with no session.
        SessionManager::clearSession();
        Navigator::instance()->back(u"tx-9"_s);
        QTRY_VERIFY(!c->isPaying());
        // Waits a fixed time because a count of zero cannot be polled for; any late verify or
        // reload would show up in it.
        QTest::qWait(200);
        QCOMPARE(m_backend.count("POST", kVerify), 0);
        QCOMPARE(m_backend.count("GET", kOrder), 0);
        QVERIFY(!Snackbar::instance()->isShowing());
    }
};

VENDROVA_TEST_MAIN(TestSubOrderPayment)
#include "tst_sub_order_payment.moc"
