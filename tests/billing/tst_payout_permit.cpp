// The sales rep's payout permit PIN: PayoutPermitController against the fake
// backend (the request with the member's staff record, the answers and their
// messages, the countdown on a clock of the test's choosing, the clipboard
// cleared when the code expires, a session that changes while the request
// is out, the PIN kept out of the log).
#include <limits>
#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/billing/payout_permit_controller.h"
#include "core/clock.h"
#include "core/currency_formatter.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "test_env.h"
#include "../support/sales_pages_fixture.h"
#include "billing_page_fixture.h"

using namespace salesfixture;

namespace {
const QString kPermit = QStringLiteral("/api/staff/s-9/permit-code");
const QDateTime kStart = QDateTime::fromString(QStringLiteral("2026-03-01T10:00:00Z"), Qt::ISODate);
} // namespace

class TestPayoutPermit : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    std::unique_ptr<Messages> m_messages;
    pagecheck::LogCapture m_log;
    QDateTime m_now;

    // A business home whose dashboard names the rep's staff record.
    bool homeWithStaff(const char* staffId)
    {
        m_backend.on("GET", "/api/business-orders/dashboard-stats", 200,
                     J(QStringLiteral("{'status':'success','data':{'business_currency':'NGN','staff_id':%1}}")
                           .arg(staffId ? QStringLiteral("'%1'").arg(QLatin1String(staffId)) : QStringLiteral("null"))
                           .toUtf8()
                           .constData()));
        m_backend.on("GET", "/api/business/memberships", 200, "[]");
        auto* home = ServiceRegistry::instance().put(new BusinessHomeController());
        return PageHarness::waitFor([&] { return m_backend.count("GET", "/api/business-orders/dashboard-stats") > 0; })
               && PageHarness::waitFor([&] { return !home->businessCurrency().isEmpty() && home->businessCurrency() == "NGN"; });
    }

    // A controller showing the PIN "482913", issued at kStart.
    std::unique_ptr<PayoutPermitController> withPin()
    {
        m_backend.on("POST", kPermit, 200, J("{'status':'success','code':'482913'}"));
        auto c = std::make_unique<PayoutPermitController>();
        c->requestPermit(5000);
        if (!PageHarness::waitFor([&] { return !c->permitCode().isEmpty(); }))
            return nullptr;
        return c;
    }

    void advance(int seconds) { m_now = m_now.addSecs(seconds); }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        MyApp::registerControllers();
        m_messages = std::make_unique<Messages>();
        Clock::setOverride([this] { return m_now; });
    }
    void cleanupTestCase() { Clock::setOverride(nullptr); }
    void init()
    {
        PageHarness::resetApp();
        m_backend.clearHandlers();
        m_backend.clearLog();
        SessionManager::clearSession();
        signIn(QStringLiteral("SALES_REP"));
        m_now = kStart;
        QVERIFY(homeWithStaff("s-9"));
        m_messages->clear();
        m_log.clear();
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { ServiceRegistry::instance().remove<BusinessHomeController>(); }

    // What an answer to the request gives.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("text code") << 200 << J("{'status':'success','code':'482913'}") << "482913"
                                   << "Success: Payout Permit PIN generated successfully";
        QTest::newRow("number code") << 201 << J("{'status':'success','code':551204}") << "551204"
                                     << "Success: Payout Permit PIN generated successfully";
        QTest::newRow("code only inside data") << 200 << J("{'status':'success','data':{'code':'1'},'message':'Hm'}")
                                               << "" << "Error: Hm";
        QTest::newRow("code only inside data, no message") << 200 << J("{'status':'success','data':{'code':'1'}}")
                                                           << "" << "Error: Failed to generate PIN";
        QTest::newRow("null code") << 200 << J("{'status':'success','code':null}") << ""
                                   << "Error: Failed to generate PIN";
        QTest::newRow("refused") << 400 << J("{'status':'error','message':'Not a sales rep'}") << ""
                                 << "Error: Not a sales rep";
        QTest::newRow("refused without message") << 403 << J("{}") << ""
                                                 << "Error: Request failed with status 403";
        // A code may have been issued that cannot be read: asking again
        // gives one that can.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << ""
                                  << "Error: Could not confirm the payout permit PIN. Request a new PIN to see one.";
        QTest::newRow("server error") << 500 << J("{'status':'error','message':'Boom'}") << ""
                                      << "Error: Could not confirm the payout permit PIN. Request a new PIN to see one.";
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, code);
        QFETCH(QString, message);
        m_backend.on("POST", kPermit, status, body);
        PayoutPermitController c;
        QSignalSpy busy(&c, &PayoutPermitController::isGeneratingPermitChanged);
        c.requestPermit(100);
        QVERIFY(c.isGeneratingPermit());
        QTRY_VERIFY_WITH_TIMEOUT(!c.isGeneratingPermit(), 10000);
        QCOMPARE(busy.size(), 2);
        QCOMPARE(m_backend.count("POST", kPermit), 1);
        QCOMPARE(m_backend.requestsTo("POST", kPermit).first().body, QByteArray());
        QCOMPARE(c.permitCode(), code);
        QCOMPARE(c.permitSecondsLeft(), code.isEmpty() ? 0 : 900);
        QCOMPARE(c.expiresText(), code.isEmpty() ? QStringLiteral("00:00") : QStringLiteral("15:00"));
        QCOMPARE(c.isCounting(), !code.isEmpty());
        QCOMPARE(m_messages->lines(), QStringList{message});
        // The PIN is a secret: never in the log.
        QCOMPARE(m_log.lineWithAny({code, "482913", "551204"}), QString());
    }

    // The answer is lost after sending: it could not be confirmed (the
    // reader's words stay out of it), and the flag comes back.
    void answer_lost()
    {
        m_backend.on("POST", kPermit, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(200, "{\"status\":\"success\",\"code\":\"777777\"}");
            r.cutAfter = 5;
            return r;
        });
        PayoutPermitController c;
        c.requestPermit(100);
        QTRY_VERIFY_WITH_TIMEOUT(!c.isGeneratingPermit(), 40000);
        QVERIFY(c.permitCode().isEmpty());
        QCOMPARE(m_messages->lines().size(), 1);
        QCOMPARE(m_messages->lines().first(),
                 QStringLiteral("Error: Could not confirm the payout permit PIN. Request a new PIN to see one."));
        QCOMPARE(m_log.lineWithAny({"777777"}), QString());
    }

    // Nothing is sent without a balance or without a staff record.
    void refused_before_sending_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<bool>("staff");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero balance") << 0.0 << true << "Error: No unpaid commission balance to claim";
        QTest::newRow("negative balance") << -500.0 << true << "Error: No unpaid commission balance to claim";
        QTest::newRow("no staff record") << 100.0 << false << "Error: Staff record not found";
    }
    void refused_before_sending()
    {
        QFETCH(double, balance);
        QFETCH(bool, staff);
        QFETCH(QString, message);
        if (!staff) {
            ServiceRegistry::instance().remove<BusinessHomeController>();
            QVERIFY(homeWithStaff(nullptr));
        }
        m_backend.on("POST", kPermit, 200, J("{'status':'success','code':'1'}"));
        PayoutPermitController c;
        QSignalSpy busy(&c, &PayoutPermitController::isGeneratingPermitChanged);
        c.requestPermit(balance);
        QTRY_COMPARE(m_messages->lines(), QStringList{message});
        QVERIFY(!c.isGeneratingPermit());
        QCOMPARE(busy.size(), 0);
        QTest::qWait(100);
        QCOMPARE(m_backend.count("POST", kPermit), 0);
    }

    // The reason the button gives, from the balance in minor units.
    void permit_refusal_data()
    {
        QTest::addColumn<double>("balance");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("one minor unit") << 1.0 << QString();
        QTest::newRow("commission") << 1250075.0 << QString();
        QTest::newRow("zero") << 0.0 << "No unpaid commission balance to claim";
        QTest::newRow("negative") << -1.0 << "No unpaid commission balance to claim";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN()
                                      << "No unpaid commission balance to claim";
    }
    void permit_refusal()
    {
        QFETCH(double, balance);
        QFETCH(QString, refusal);
        QCOMPARE(PayoutPermitController::permitRefusal(balance), refusal);
    }

    // A second press while the request runs, or while a code is shown,
    // sends nothing more.
    void one_request_at_a_time()
    {
        Gate gate;
        m_backend.on("POST", kPermit, gate.hold(FakeResponse::json(J("{'status':'success','code':'482913'}"))));
        PayoutPermitController c;
        c.requestPermit(100);
        c.requestPermit(100);
        QVERIFY(m_backend.waitForRequests(1));
        gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(c.permitCode(), QStringLiteral("482913"), 10000);
        c.requestPermit(100);
        QTest::qWait(100);
        QCOMPARE(m_backend.count("POST", kPermit), 1);
    }

    // The countdown follows the clock: 15:00, 01:05, 00:00, then the code
    // goes at the next tick, 901 seconds after it was issued.
    void countdown()
    {
        auto c = withPin();
        QVERIFY(c);
        QCOMPARE(c->expiresText(), QStringLiteral("15:00"));
        advance(1);
        c->tick();
        QCOMPARE(c->permitSecondsLeft(), 899);
        QCOMPARE(c->expiresText(), QStringLiteral("14:59"));
        advance(900 - 65 - 1);
        c->tick();
        QCOMPARE(c->expiresText(), QStringLiteral("01:05"));
        // The timer reads the clock itself once a second.
        advance(65);
        QTRY_COMPARE_WITH_TIMEOUT(c->expiresText(), QStringLiteral("00:00"), 5000);
        QCOMPARE(c->permitCode(), QStringLiteral("482913"));
        advance(1);
        QTRY_VERIFY_WITH_TIMEOUT(c->permitCode().isEmpty(), 5000);
        QVERIFY(!c->isCounting());
        QCOMPARE(c->permitSecondsLeft(), 0);
    }

    // A tick that comes late (a sleeping machine) does not let the code
    // outlive its time.
    void late_tick_expires()
    {
        auto c = withPin();
        QVERIFY(c);
        advance(3600);
        c->tick();
        QVERIFY(c->permitCode().isEmpty());
    }

    // Copy puts the PIN on the clipboard; expiry takes it off again, unless
    // the clipboard holds something else by then.
    void clipboard_data()
    {
        QTest::addColumn<bool>("copiedOther");
        QTest::newRow("still the PIN") << false;
        QTest::newRow("something else copied") << true;
    }
    void clipboard()
    {
        QFETCH(bool, copiedOther);
        auto c = withPin();
        QVERIFY(c);
        m_messages->clear();
        c->copyPin();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("482913"));
        QCOMPARE(m_messages->lines(), QStringList{"Success: PIN copied to clipboard"});
        if (copiedOther)
            QGuiApplication::clipboard()->setText(QStringLiteral("my own note"));
        advance(901);
        c->tick();
        QVERIFY(c->permitCode().isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(), copiedOther ? QStringLiteral("my own note") : QString());
        QCOMPARE(m_log.lineWithAny({"482913"}), QString());
    }

    // The sales rep's view on the Revenue tab: the commission in the
    // business currency, the referral code, and the PIN with its countdown,
    // its copy button and its end.
    void page_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::newRow("with commission") << qint64(1250075);
        QTest::newRow("nothing to claim") << qint64(0);
    }
    void page()
    {
        QFETCH(qint64, balance);
        ServiceRegistry::instance().remove<BusinessHomeController>();
        billingfixture::answerBilling(m_backend, "[]", balance);
        m_backend.on("POST", kPermit, 200, J("{'status':'success','code':'482913'}"));
        auto h = billingfixture::openBillingTab({450, 800});
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("salesRepRevenueView") && h->findItem("salesRepRevenueView")->isVisible(),
                                 10000);
        const auto text = [&](const char* name) { return h->findItem(name)->property("text").toString(); };
        QTRY_COMPARE_WITH_TIMEOUT(text("commissionAmount"), CurrencyFormatter::formatPrice("NGN", balance / 100.0), 10000);
        QCOMPARE(text("referralCodeText"), QStringLiteral("Referral Code: ADA-REP"));
        m_messages->clear();
        m_backend.clearLog();
        QQuickItem* generate = h->findItem("generatePermitButton");
        QCOMPARE(generate->property("text").toString(), QStringLiteral("Generate Payout Permit PIN"));
        QQuickItem* refusal = h->findItem("permitRefusalText");
        QVERIFY(refusal);
        if (balance == 0) {
            // Nothing to claim: the button cannot be pressed and says why
            // beside it, instead of failing after a press.
            QVERIFY(!generate->isEnabled());
            QVERIFY(refusal->isVisible());
            QCOMPARE(text("permitRefusalText"), QStringLiteral("No unpaid commission balance to claim"));
            PageHarness::scrollIntoView(generate);
            QVERIFY(h->pressAgain(generate));
            QTest::qWait(100);
            QCOMPARE(m_messages->lines(), QStringList{});
            QCOMPARE(m_backend.count("POST", kPermit), 0);
            QVERIFY(!h->findItem("permitPinBox")->isVisible());
            return;
        }
        QVERIFY(generate->isEnabled());
        QVERIFY(!refusal->isVisible());
        QVERIFY(h->clickInView(generate));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("permitPinBox")->isVisible(), 10000);
        QVERIFY(!generate->isVisible());
        QCOMPARE(text("permitPinText"), QStringLiteral("482913"));
        QCOMPARE(text("permitExpiresText"), QStringLiteral("Expires in 15:00"));
        advance(900 - 65);
        QTRY_COMPARE_WITH_TIMEOUT(text("permitExpiresText"), QStringLiteral("Expires in 01:05"), 5000);
        QQuickItem* copy = h->findByAccessibleName("Copy PIN");
        QVERIFY(copy);
        QVERIFY(h->clickInView(copy));
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("482913"));
        advance(66);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("permitPinBox")->isVisible(), 5000);
        QVERIFY(generate->isVisible());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
        QCOMPARE(m_log.lineWithAny({"482913"}), QString());
    }

    // Formatting of the time left.
    void countdown_text_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("900") << 900 << "15:00";
        QTest::newRow("65") << 65 << "01:05";
        QTest::newRow("59") << 59 << "00:59";
        QTest::newRow("0") << 0 << "00:00";
    }
    void countdown_text()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(PayoutPermitController::countdownText(seconds), text);
    }

    // A session that ends while the request is out gets no code and no
    // message; a code on screen goes with its session.
    void session_change_data() { sessionChangeRows(); }
    void session_change()
    {
        QFETCH(int, change);
        Gate gate;
        m_backend.on("POST", kPermit, gate.hold(FakeResponse::json(J("{'status':'success','code':'482913'}"))));
        PayoutPermitController c;
        c.requestPermit(100);
        QVERIFY(m_backend.waitForRequests(1));
        changeSession(SessionChange(change));
        m_messages->clear();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c.isGeneratingPermit(), 10000);
        QTest::qWait(50);
        QVERIFY(c.permitCode().isEmpty());
        QCOMPARE(m_messages->lines(), QStringList{});
    }
    void session_change_clears_shown_code_data() { sessionChangeRows(); }
    void session_change_clears_shown_code()
    {
        QFETCH(int, change);
        auto c = withPin();
        QVERIFY(c);
        c->copyPin();
        changeSession(SessionChange(change));
        QVERIFY(c->permitCode().isEmpty());
        QVERIFY(!c->isCounting());
        QCOMPARE(QGuiApplication::clipboard()->text(), QString());
    }

    // A controller closed while its request is out stays as it was.
    void closed_while_out()
    {
        Gate gate;
        m_backend.on("POST", kPermit, gate.hold(FakeResponse::json(J("{'status':'success','code':'482913'}"))));
        auto c = std::make_unique<PayoutPermitController>();
        c->requestPermit(100);
        QVERIFY(m_backend.waitForRequests(1));
        c->onClose();
        m_messages->clear();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isGeneratingPermit(), 10000);
        QVERIFY(c->permitCode().isEmpty());
        QVERIFY(!c->isCounting());
        QCOMPARE(m_messages->lines(), QStringList{});
        // And one deleted meanwhile is not touched at all.
        gate.open();
        auto d = std::make_unique<PayoutPermitController>();
        d->requestPermit(100);
        d.reset();
        QVERIFY(m_backend.waitForRequests(2));
        QTest::qWait(200);
    }
};

VENDROVA_TEST_MAIN(TestPayoutPermit)
#include "tst_payout_permit.moc"
