// The sales reps and their payouts: SalesRepsController against the fake
// backend (the list and its failures, the currency, the wallet and cash
// flows with their messages, one flow at a time, a session that changes
// while an answer is on its way, codes kept out of the log), and the real
// tab of the business home (cards, the method and code dialogs).
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

#include "constants/app_color.h"
#include "controller_fixture.h"
#include "test_env.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/sales_reps/sales_reps_controller.h"
#include "core/currency_formatter.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_checks.h"
#include "business_tab.h"
#include "page_harness.h"
#include "../../support/sales_pages_fixture.h"
#include "../lost_answers.h"


using namespace salesfixture;
using Stage = SalesRepsController::Stage;

namespace {
// Only rep r-1 has its code-request and confirm routes held in constants; the tests write out the
// r-2 routes where they need them, so a request meant for r-1 can never be counted against r-2.
const QString kReps = QStringLiteral("/api/staff/sales-reps");
const QString kOtp = QStringLiteral("/api/staff/r-1/payout/request-otp");
const QString kConfirm = QStringLiteral("/api/staff/r-1/payout/confirm");

// Builds the list answer: a list currency of GHS, one active rep with a code, an email and
// `unpaid` as its unpaid commission, and one inactive rep with nothing unpaid and its own NGN
// currency. The default 12345 is what the card tests show as 123.45. repList(0) stands for the
// answer after r-1 has been paid.
QByteArray repList(qint64 unpaid = 12345)
{
    // The %1 in the body is filled with `unpaid` before the text is converted to bytes.
    return J(QStringLiteral("{'status':'success','currency':'GHS','data':["
                            "{'id':'r-1','user_name':'dayo bello','user_email':'dayo@shop.test','affiliate_code':'DAYO10',"
                            "'unpaid_commission':%1,'is_active':true},"
                            "{'id':'r-2','user_name':'Yaw','unpaid_commission':0,'is_active':false,'currency':'NGN'}]}")
                 .arg(unpaid)
                 .toUtf8()
                 .constData());
}

} // namespace

// Drives SalesRepsController against the fake backend and then the business home tab. Each test
// row starts from a freshly loaded controller that holds r-1 and r-2 with currency GHS, and checks
// what is sent, shown, said and logged.
class TestSalesReps : public QObject {
    Q_OBJECT
    ControllerFixture f;
    // These references are bound when the object is built. They name members of the fixture
    // declared just above, so the fixture must stay declared before them for them to bind to a
    // built object.
    FakeBackend& m_backend = f.backend;
    std::unique_ptr<Messages>& m_messages = f.messages;
    // Collects log lines so the payout tests can check that no code typed by the user ever shows
    // up in the log.
    pagecheck::LogCapture m_log;

    // Registers a 200 answer for the list and hands a new controller, together with its first
    // fetch, to the fixture. Callers get a controller that already holds r-1 and r-2, or null,
    // which each caller checks with QVERIFY before going on.
    std::unique_ptr<SalesRepsController> loaded()
    {
        // The route is registered before the fetch starts, so the first fetch always reads this
        // list.
        m_backend.on("GET", kReps, 200, repList());
        return f.loaded(std::make_unique<SalesRepsController>(),
                        [](SalesRepsController& c) { return c.fetchSalesReps(); });
    }

private slots:
    // Runs once for the whole class. If the start fails, no test in the class runs.
    void initTestCase() { QVERIFY(f.start({"/marketplace-home"})); }
    // Runs before every test row, so routes, messages and the session do not carry over from one
    // row to the next.
    void init()
    {
        f.reset();
        // Clearing here means each lineWithAny check only sees the lines written by its own row.
        m_log.clear();
    }

    // The list: only an HTTP 200 with "success" replaces it; every failure
    // keeps it and says why.
    void fetch_data()
    {
        // Each row gives the HTTP status and body of a second fetch, then what must hold after it:
        // the rep ids, the currency, and the load error, which is empty when the fetch succeeds.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("error");
        // These are the ids from the first load. A failed second fetch must leave exactly these in
        // the list.
        const QStringList kept{"r-1", "r-2"};
        QTest::newRow("list") << 200 << J("{'status':'success','currency':'USD','data':[{'id':'a'}]}")
                              << QStringList{"a"} << "USD" << QString();
        // A success without a currency still replaces the list but keeps GHS from the first load.
        QTest::newRow("no currency keeps it") << 200 << J("{'status':'success','data':[{'id':'a'}]}")
                                              << QStringList{"a"} << "GHS" << QString();
        // A currency made only of whitespace counts as missing, so GHS stays.
        QTest::newRow("blank currency keeps it") << 200 << J("{'status':'success','currency':' ','data':[]}")
                                                 << QStringList{} << "GHS" << QString();
        // A null data field empties the list instead of counting as a failure.
        QTest::newRow("null data") << 200 << J("{'status':'success','data':null}") << QStringList{} << "GHS" << QString();
        // A 201 counts as a failure even with a success body: only a 200 replaces the list.
        QTest::newRow("201") << 201 << J("{'status':'success','data':[]}") << kept << "GHS"
                             << "Failed to load sales reps";
        QTest::newRow("500") << 500 << J("{'status':'error','message':'Down'}") << kept << "GHS"
                             << "Failed to load sales reps";
        // A refusal shows the backend's own message when it has one, and the generic load text
        // when it does not.
        QTest::newRow("refused with message") << 200 << J("{'status':'error','message':'Not allowed'}") << kept << "GHS"
                                              << "Not allowed";
        QTest::newRow("refused without message") << 200 << J("{'status':'error'}") << kept << "GHS"
                                                 << "Failed to load sales reps";
        // A body that is not JSON, or whose data is not a list, gets a text of its own that
        // differs from the refusal text.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << kept << "GHS"
                                  << "An error occurred while loading sales reps";
        QTest::newRow("data not a list") << 200 << J("{'status':'success','data':{'id':'a'}}") << kept << "GHS"
                                         << "An error occurred while loading sales reps";
    }
    void fetch()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, ids);
        QFETCH(QString, currency);
        QFETCH(QString, error);
        auto c = loaded();
        QVERIFY(c);
        // Checks the starting point: the currency comes from the list that loaded() fetched first.
        QCOMPARE(c->currency(), QStringLiteral("GHS"));
        // Replaces the list answer, so the second fetch reads this row's status and body.
        m_backend.on("GET", kReps, status, body);
        auto done = launch(c->fetchSalesReps());
        // The loading flag is already set before any answer can arrive.
        QVERIFY(c->isLoading());
        // Waits for the fetch to finish, whatever its outcome.
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c->isLoading());
        QCOMPARE(idsOf(c->salesReps()), ids);
        QCOMPARE(c->currency(), currency);
        QCOMPARE(c->loadError(), error);
        // An error is said once, as "Error: " followed by the text. A success says nothing at all.
        QCOMPARE(m_messages->lines(), error.isEmpty() ? QStringList{} : QStringList{"Error: " + error});
    }

    // What a card shows of a rep.
    void card_data()
    {
        // Each row gives a raw rep map, the list currency, and only the card keys the row cares
        // about.
        QTest::addColumn<QVariantMap>("rep");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QVariantMap>("expected");
        // An unpaid commission of 12345 in NGN is shown as the formatted 123.45. The lower-case
        // name gives an upper-case initial, and any amount above zero allows a payout.
        QTest::newRow("unpaid") << QVariantMap{{"id", "r-1"}, {"user_name", "dayo"}, {"unpaid_commission", 12345},
                                               {"affiliate_code", "DAYO10"}, {"is_active", true}}
                                << "NGN"
                                << QVariantMap{{"initial", "D"}, {"code", "DAYO10"}, {"active", true},
                                               {"unpaid", 12345}, {"canPay", true},
                                               {"amountText", CurrencyFormatter::formatPrice("NGN", 123.45)}};
        // An empty map falls back to every default: an "Unknown" name with initial U, "No Code",
        // an empty email, inactive, and nothing to pay.
        QTest::newRow("nothing") << QVariantMap{} << "NGN"
                                 << QVariantMap{{"name", "Unknown"}, {"initial", "U"}, {"code", "No Code"},
                                                {"email", ""}, {"active", false}, {"unpaid", 0}, {"canPay", false},
                                                {"amountText", CurrencyFormatter::formatPrice("NGN", 0)}};
        // A name made only of spaces gives "?" as its initial rather than the U used for a missing
        // name.
        QTest::newRow("blank name") << QVariantMap{{"user_name", "  "}} << "NGN" << QVariantMap{{"initial", "?"}};
        QTest::newRow("zero") << QVariantMap{{"unpaid_commission", 0}} << "NGN" << QVariantMap{{"canPay", false}};
        // 99.6 rounds to 100, which is above zero, so a payout is offered.
        QTest::newRow("fraction rounded") << QVariantMap{{"unpaid_commission", 99.6}} << "NGN"
                                          << QVariantMap{{"unpaid", 100}, {"canPay", true}};
        // The rep's own currency wins over the list's: 500 in USD is shown as the formatted 5.00.
        QTest::newRow("own currency") << QVariantMap{{"unpaid_commission", 500}, {"currency", "USD"}} << "NGN"
                                      << QVariantMap{{"amountText", CurrencyFormatter::formatPrice("USD", 5.0)}};
        // With no currency known at all the amount shows "—", but a positive commission can still
        // be paid.
        QTest::newRow("no currency known") << QVariantMap{{"unpaid_commission", 500}} << ""
                                           << QVariantMap{{"amountText", "—"}, {"canPay", true}};
        // A commission that is not an amount is unavailable, never 0.00,
        // and offers no payout.
        QTest::newRow("commission -500") << QVariantMap{{"unpaid_commission", -500}} << "NGN"
                                         << QVariantMap{{"amountText", "Unavailable"}, {"canPay", false}};
        QTest::newRow("commission 1e30") << QVariantMap{{"unpaid_commission", 1e30}} << "NGN"
                                         << QVariantMap{{"amountText", "Unavailable"}, {"canPay", false}};
        QTest::newRow("commission 2^64-1") << QVariantMap{{"unpaid_commission", quint64(18446744073709551615ULL)}} << "NGN"
                                           << QVariantMap{{"amountText", "Unavailable"}, {"canPay", false}};
        QTest::newRow("commission a text") << QVariantMap{{"unpaid_commission", "lots"}} << "NGN"
                                           << QVariantMap{{"amountText", "Unavailable"}, {"canPay", false}};
        // A null commission counts as zero and is formatted as such. A text commission like "lots"
        // is shown as unavailable instead.
        QTest::newRow("commission null") << QVariantMap{{"unpaid_commission", QVariant::fromValue(nullptr)}} << "NGN"
                                         << QVariantMap{{"amountText", CurrencyFormatter::formatPrice("NGN", 0)},
                                                        {"canPay", false}};
    }
    void card()
    {
        QFETCH(QVariantMap, rep);
        QFETCH(QString, currency);
        QFETCH(QVariantMap, expected);
        // card() is static, so it needs no controller, backend or session.
        const QVariantMap card = SalesRepsController::card(rep, currency);
        // Values are compared as strings, so 12345 and "12345", or true and "true", match. Keys
        // left out of a row are not checked.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(card.value(it.key()).toString(), it.value().toString());
    }

    // The two flows from "Pay" to the end: what is sent, said and asked,
    // and the list fetched again after the payout.
    void flows_data()
    {
        QTest::addColumn<bool>("wallet");
        QTest::newRow("wallet") << true;
        QTest::newRow("cash") << false;
    }
    void flows()
    {
        QFETCH(bool, wallet);
        auto c = loaded();
        QVERIFY(c);
        // The confirm answers 201 with a success body, and the flow still ends in success, unlike
        // the list fetch, which only accepts a 200.
        m_backend.on("POST", kOtp, 200, J("{'status':'success'}"));
        m_backend.on("POST", kConfirm, 201, J("{'status':'success','message':'Paid out'}"));
        // The spy records each request for a code; its first argument is the dialog title and its
        // second the prompt text.
        QSignalSpy asked(c.get(), &SalesRepsController::codeEntryRequested);
        // Starting a payout for r-1 records the rep and moves the controller to choosing a method.
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        QCOMPARE(c->payoutRepId(), QStringLiteral("r-1"));
        QCOMPARE(c->stage(), Stage::ChoosingMethod);
        if (wallet) {
            // The wallet path shows progress at once, asks the backend for a code, and only asks
            // the user once that answer has come back.
            c->chooseWallet();
            QCOMPARE(c->payoutProgress(), QStringLiteral("Requesting OTP..."));
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
            QCOMPARE(asked[0][0].toString(), QStringLiteral("Confirm Payout"));
            QCOMPARE(asked[0][1].toString(),
                     QStringLiteral("An OTP has been sent to your admin email. Enter it to authorize the payout."));
            // The code request is sent with an empty body.
            QCOMPARE(m_backend.requestsTo("POST", kOtp).first().body, QByteArray());
        } else {
            // The cash path asks for the code on the spot, with no request sent, so the spy
            // already holds its one call without any waiting.
            c->chooseManual();
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0][0].toString(), QStringLiteral("Manual Payout Permit"));
            QCOMPARE(m_backend.count("POST", kOtp), 0);
        }
        // Both paths meet here: waiting for a code with no progress text shown.
        QCOMPARE(c->stage(), Stage::EnteringCode);
        QCOMPARE(c->payoutProgress(), QString());
        // The list read after the payout has nothing unpaid, so the refreshed card must not offer
        // a payout.
        m_backend.on("GET", kReps, 200, repList(0));
        // The code is sent exactly as given, spaces and letters included. The length check lives
        // in the page, not here.
        c->submitCode(QStringLiteral("0a 9Z1"));
        QCOMPARE(c->payoutProgress(), QStringLiteral("Processing Payout..."));
        QVERIFY(c->isPayoutRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPayoutRunning(), 10000);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kConfirm).first()),
                 (QJsonObject{{"otp", "0a 9Z1"}, {"method", wallet ? "wallet" : "manual"}}));
        // The list is fetched once more after a successful payout.
        QCOMPARE(m_backend.count("GET", kReps), 1);
        QCOMPARE(SalesRepsController::card(c->salesReps().first().toMap(), c->currency()).value("canPay").toBool(),
                 false);
        // The wallet path also reports the sent code, so it says two lines; the cash path says
        // one.
        const QStringList said = wallet ? QStringList{"Success: OTP sent successfully", "Success: Paid out"}
                                        : QStringList{"Success: Paid out"};
        QCOMPARE(m_messages->lines(), said);
        // The code must not appear in any log line.
        QCOMPARE(m_log.lineWithAny({"0a 9Z1"}), QString());
    }

    // Failures end the flow with their text; no code is asked for after a
    // failed code request, and no list is fetched after a failed payout.
    void failures_data()
    {
        // atRequest picks where the failure happens: at the code request (true) or at the confirm
        // (false).
        QTest::addColumn<bool>("atRequest");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("code refused") << true << FakeResponse::json(400, J("{'status':'error','message':'No wallet'}"))
                                      << "Error: No wallet";
        QTest::newRow("code failed") << true << FakeResponse::json(200, J("{'status':'failed'}"))
                                     << "Error: Failed to send OTP";
        // A 5xx is no refusal: whether a code went out is not known.
        QTest::newRow("code success on 500") << true << FakeResponse::json(500, J("{'status':'success'}"))
                                             << "Error: An error occurred while requesting OTP";
        QTest::newRow("code answer not JSON") << true << FakeResponse::json(200, "<html>")
                                              << "Error: An error occurred while requesting OTP";
        QTest::newRow("payout refused") << false << FakeResponse::json(400, J("{'status':'error','message':'Invalid OTP'}"))
                                        << "Error: Invalid OTP";
        QTest::newRow("payout failed") << false << FakeResponse::json(200, J("{'status':'failed'}"))
                                       << "Error: Failed to process payout";
    }
    void failures()
    {
        QFETCH(bool, atRequest);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        // When the failure is at the confirm, the code request succeeds so that the flow can get
        // there.
        const FakeResponse otpAnswer = atRequest ? answer : FakeResponse::json(J("{'status':'success'}"));
        // The handlers capture the answers by value, so each row's answer stays with its handlers
        // after the row's locals are gone.
        m_backend.on("POST", kOtp, [otpAnswer](const RecordedRequest&) { return otpAnswer; });
        m_backend.on("POST", kConfirm, [answer](const RecordedRequest&) { return answer; });
        QSignalSpy asked(c.get(), &SalesRepsController::codeEntryRequested);
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        c->chooseWallet();
        if (!atRequest) {
            QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
            c->submitCode(QStringLiteral("123456"));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPayoutRunning(), 10000);
        // A short wait gives any late signal or request the chance to show up before the counts
        // are checked.
        QTest::qWait(50);
        // After a failed code request the user is never asked for a code.
        QCOMPARE(asked.size(), atRequest ? 0 : 1);
        QCOMPARE(m_backend.count("POST", kConfirm), atRequest ? 0 : 1);
        // No failure leads to the list being fetched again.
        QCOMPARE(m_backend.count("GET", kReps), 0);
        QCOMPARE(m_messages->lines().last(), message);
        // Pay works again.
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
    }

    // The backend records the payout and its answer is lost or cannot be
    // read (the connection closes before or while it comes, a gateway's 504
    // page, an HTML page, JSON nested too deep): the rep may have been paid.
    // The page says it could not be confirmed, the list is read again and
    // shown, the flow ends, and the code is not sent again: a second
    // submission sends nothing more.
    void payoutAnswerLost_data()
    {
        // The rows are the lost-answer cases built around a body that reports the payout as paid,
        // plus two more below.
        QTest::addColumn<FakeResponse>("answer");
        const QByteArray paid = J("{'status':'success','message':'Paid'}");
        for (const auto& [name, answer] : lostanswers::after(paid))
            QTest::newRow(qPrintable(name)) << answer;
        // The paid body, cut short according to cutAfter.
        FakeResponse part = FakeResponse::json(paid);
        part.cutAfter = 5;
        QTest::newRow("part of the body") << part;
        // A 500 carrying an error message still counts as unconfirmed. Its "Boom" text is not
        // shown, because the payout may have gone through.
        QTest::newRow("500 with a message") << FakeResponse::json(500, J("{'status':'error','message':'Boom'}"));
    }
    void payoutAnswerLost()
    {
        QFETCH(FakeResponse, answer);
        auto c = loaded();
        QVERIFY(c);
        // Every row answers the confirm with its own lost or unreadable answer.
        m_backend.on("POST", kConfirm, [answer](const RecordedRequest&) { return answer; });
        // The backend paid the rep: the list read again has nothing unpaid.
        m_backend.on("GET", kReps, 200, repList(0));
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        c->chooseManual();
        c->submitCode(QStringLiteral("654321"));
        // This timeout is longer than the others in the file.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPayoutRunning(), 40000);
        QCOMPARE(m_messages->lines(),
                 QStringList{"Error: Could not confirm the payout. Check the rep's unpaid commission before trying "
                             "again."});
        // The message shown must not include any wording from the parser.
        QVERIFY(!lostanswers::hasParserWords(m_messages->lines().join(' ')));
        QCOMPARE(m_backend.count("POST", kConfirm), 1);
        QCOMPARE(m_backend.count("GET", kReps), 1);
        // The list read again is the one now shown, with 0 unpaid for r-1.
        QCOMPARE(SalesRepsController::card(c->salesReps().first().toMap(), c->currency()).value("unpaid").toLongLong(),
                 qint64(0));
        QVERIFY(!c->isLoading());
        // The same code again: the flow is over, nothing is sent.
        c->submitCode(QStringLiteral("654321"));
        // waitForRequests returning false within a second shows that the second code sent nothing
        // more.
        QVERIFY(!m_backend.waitForRequests(m_backend.requests().size() + 1, 1000));
        QCOMPARE(m_backend.count("POST", kConfirm), 1);
        QCOMPARE(m_log.lineWithAny({"654321"}), QString());
    }

    // One flow at a time, and each step taken once however often it is
    // pressed; a dialog closing while its request runs does not end it.
    void oneFlowAtATime()
    {
        auto c = loaded();
        QVERIFY(c);
        // Each gate holds its answer until release, so the test can press buttons while that
        // request is still on its way.
        Gate otp, confirm;
        m_backend.on("POST", kOtp, otp.hold(FakeResponse::json(J("{'status':'success'}"))));
        m_backend.on("POST", kConfirm, confirm.hold(FakeResponse::json(J("{'status':'success'}"))));
        // The r-2 route answers, so any request for r-2 that slipped through would be counted; the
        // end of the test expects none.
        m_backend.on("POST", "/api/staff/r-2/payout/request-otp", 200, J("{'status':'success'}"));
        m_backend.on("GET", kReps, 200, repList(0));
        QSignalSpy asked(c.get(), &SalesRepsController::codeEntryRequested);
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        // A second start is refused for any rep, including the one whose flow is already running.
        QVERIFY(!c->beginPayout(QStringLiteral("r-2")));
        QVERIFY(!c->beginPayout(QStringLiteral("r-1")));
        // Choosing again, or choosing the other method, while the first choice runs does nothing,
        // so only one code request goes out.
        c->chooseWallet();
        c->chooseWallet();
        c->chooseManual();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kOtp), 1, 10000);
        // A cancel while the code request is in flight does not end the flow.
        c->cancelPayout();
        QVERIFY(c->isPayoutRunning());
        QVERIFY(!c->beginPayout(QStringLiteral("r-2")));
        otp.release();
        QTRY_COMPARE_WITH_TIMEOUT(asked.size(), 1, 10000);
        // Only the first code is sent; the second is ignored.
        c->submitCode(QStringLiteral("111111"));
        c->submitCode(QStringLiteral("222222"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kConfirm), 1, 10000);
        // A cancel while the confirm is held does not end the flow either.
        c->cancelPayout();
        QVERIFY(!c->beginPayout(QStringLiteral("r-2")));
        confirm.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPayoutRunning(), 10000);
        // This wait lets any late duplicate request arrive before the counts are checked.
        QTest::qWait(100);
        QCOMPARE(m_backend.count("POST", kOtp), 1);
        QCOMPARE(m_backend.count("POST", kConfirm), 1);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kConfirm).first()).value("otp").toString(),
                 QStringLiteral("111111"));
        QCOMPARE(m_backend.count("POST", "/api/staff/r-2/payout/request-otp"), 0);
        // The user was asked for a code once, even after all the repeated presses.
        QCOMPARE(asked.size(), 1);
    }

    // Cancelling the method or the code ends the flow without a request.
    void cancelEndsFlow()
    {
        // Cancelling while choosing a method, or while entering a code, ends the flow, and a code
        // submitted after the cancel is dropped.
        auto c = loaded();
        QVERIFY(c);
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        c->cancelPayout();
        QVERIFY(!c->isPayoutRunning());
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        c->chooseManual();
        c->cancelPayout();
        QVERIFY(!c->isPayoutRunning());
        c->submitCode(QStringLiteral("123456"));
        QTest::qWait(100);
        // Nothing was sent during any of these steps.
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // Only an administrator begins a payout.
    void adminOnly()
    {
        // The session's role is set before loading. The list still loads, but any payout is
        // refused with a message.
        signIn(QStringLiteral("CASHIER"));
        auto c = loaded();
        QVERIFY(c);
        QVERIFY(!c->beginPayout(QStringLiteral("r-1")));
        QVERIFY(!c->isPayoutRunning());
        QCOMPARE(m_messages->lines(), QStringList{"Error: Only an administrator can pay sales reps"});
    }

    // The session changes while the code request or the payout is on its
    // way: nothing is said or asked, no list is fetched, the flow ends.
    void sessionChangeDuringFlow_data()
    {
        // Each of the three session changes is crossed with both stages, giving six rows. The
        // change is stored as an int and cast back in the test.
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("atRequest");
        for (const bool atRequest : {true, false}) {
            const char* what = atRequest ? "code request" : "payout";
            QTest::addRow("%s, sign-out", what) << int(SessionChange::SignOut) << atRequest;
            QTest::addRow("%s, business switch", what) << int(SessionChange::BusinessSwitch) << atRequest;
            QTest::addRow("%s, another user", what) << int(SessionChange::OtherUser) << atRequest;
        }
    }
    void sessionChangeDuringFlow()
    {
        QFETCH(int, change);
        QFETCH(bool, atRequest);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        const FakeResponse ok = FakeResponse::json(J("{'status':'success'}"));
        // One gate holds both routes; in each row only one of them is ever requested.
        m_backend.on("POST", kOtp, gate.hold(ok));
        m_backend.on("POST", kConfirm, gate.hold(ok));
        m_backend.on("GET", kReps, 200, repList(0));
        QSignalSpy asked(c.get(), &SalesRepsController::codeEntryRequested);
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        if (atRequest) {
            c->chooseWallet();
        } else {
            c->chooseManual();
            c->submitCode(QStringLiteral("123456"));
        }
        // This waits until the row's one request is being held.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.requests().size(), 1, 10000);
        // Messages and spy calls are cleared here so only what happens after the session change is
        // counted.
        m_messages->clear();
        asked.clear();
        // The session changes before the held answer is let through.
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isPayoutRunning(), 10000);
        QTest::qWait(100);
        QCOMPARE(asked.size(), 0);
        QCOMPARE(m_messages->lines(), QStringList{});
        QCOMPARE(m_backend.count("GET", kReps), 0);
        // The list from the first load stays, since nothing was fetched again.
        QCOMPARE(idsOf(c->salesReps()), (QStringList{"r-1", "r-2"}));
    }

    // The list's answer after a session change is dropped.
    void fetchAfterSessionChange_data() { sessionChangeRows(); }
    // The list's answer arriving after a session change leaves the list, the loading flag and the
    // messages as they were.
    void fetchAfterSessionChange()
    {
        QFETCH(int, change);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        // If this answer were used, it would replace the list with the single rep x.
        m_backend.on("GET", kReps, gate.hold(FakeResponse::json(J("{'status':'success','data':[{'id':'x'}]}"))));
        auto done = launch(c->fetchSalesReps());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kReps), 1, 10000);
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(idsOf(c->salesReps()), (QStringList{"r-1", "r-2"}));
        QVERIFY(!c->isLoading());
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // The controller goes while the payout's answer is on its way.
    void controllerGoneDuringPayout()
    {
        // The controller is destroyed while the confirm is held. Releasing the answer afterwards
        // must say nothing and fetch nothing.
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("POST", kConfirm, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        QVERIFY(c->beginPayout(QStringLiteral("r-1")));
        c->chooseManual();
        c->submitCode(QStringLiteral("123456"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kConfirm), 1, 10000);
        // Destroys the controller before the held answer is released.
        c.reset();
        gate.release();
        // This wait lets the released answer arrive with no controller left to take it.
        QTest::qWait(200);
        QCOMPARE(m_messages->lines(), QStringList{});
        QCOMPARE(m_backend.count("GET", kReps), 0);
    }

    // ---- the page

    // The cards: "Pay" only with unpaid commission, the amount green or
    // grey, the chips.
    void pageShowsCards()
    {
        // The tab reads this list when it opens.
        m_backend.on("GET", kReps, 200, repList());
        auto h = openRepsTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("salesRepCard_r-2"), 10000);
        const auto in = [&](const char* card, const char* name) {
            return h->findItem(QString::fromLatin1(card))->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        QCOMPARE(in("salesRepCard_r-1", "repInitial")->property("text").toString(), QStringLiteral("D"));
        QCOMPARE(in("salesRepCard_r-1", "repEmail")->property("text").toString(), QStringLiteral("dayo@shop.test"));
        QVERIFY(in("salesRepCard_r-1", "payButton")->isVisible());
        QCOMPARE(in("salesRepCard_r-1", "repUnpaid")->property("text").toString(),
                 CurrencyFormatter::formatPrice("GHS", 123.45));
        // A rep with unpaid commission gets the success colour; a rep with nothing unpaid gets the
        // hint colour.
        QCOMPARE(in("salesRepCard_r-1", "repUnpaid")->property("color").value<QColor>(), AppColor::successText());
        QCOMPARE(in("salesRepCard_r-1", "repActiveChip")->property("text").toString(), QStringLiteral("Active"));
        // r-2 has nothing unpaid and no email, so neither the Pay button nor the email is shown.
        QVERIFY(!in("salesRepCard_r-2", "payButton")->isVisible());
        QVERIFY(!in("salesRepCard_r-2", "repEmail")->isVisible());
        // r-2's zero is formatted in its own NGN, not the list's GHS.
        QCOMPARE(in("salesRepCard_r-2", "repUnpaid")->property("text").toString(),
                 CurrencyFormatter::formatPrice("NGN", 0));
        QCOMPARE(in("salesRepCard_r-2", "repUnpaid")->property("color").value<QColor>(), AppColor::hint());
        QCOMPARE(in("salesRepCard_r-2", "repActiveChip")->property("text").toString(), QStringLiteral("Inactive"));
    }

    // The cash payout through the dialogs: a short code is refused with a
    // plain snackbar and the dialog stays; six characters go as typed. "Pay"
    // is disabled until the payout has been answered, and goes once the
    // commission is paid.
    void cashPayoutThroughDialogs()
    {
        // The list offers r-1 a payout, and the confirm is held so the page can be checked while
        // the payout runs.
        m_backend.on("GET", kReps, 200, repList());
        Gate gate;
        m_backend.on("POST", kConfirm, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        auto h = openRepsTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("salesRepCard_r-1"), 10000);
        QQuickItem* pay = h->findItem("salesRepCard_r-1")->findChild<QQuickItem*>("payButton");
        QVERIFY(h->click(pay));
        QVERIFY(h->waitForDialog("payoutMethodDialog"));
        QTRY_VERIFY(h->findItem("payManuallyButton"));
        QVERIFY(h->click(h->findItem("payManuallyButton")));
        QVERIFY(h->waitForDialog("otpVerificationDialog"));
        QTRY_VERIFY(h->findItem("otpCodeField"));
        QCOMPARE(h->findObject("otpVerificationDialog")->property("title").toString(),
                 QStringLiteral("Manual Payout Permit"));
        // Five characters are one short of a valid code.
        QVERIFY(h->typeText(h->findItem("otpCodeField"), "12345"));
        m_messages->clear();
        QVERIFY(h->click(h->findItem("otpConfirmButton")));
        // The page refuses the short code itself with an error message.
        QTRY_COMPARE(m_messages->lines(), QStringList{"Error: Please enter a valid 6-digit OTP"});
        // The snackbar keeps its plain dark background for this refusal.
        QCOMPARE(Snackbar::instance()->backgroundColor(), QColor(0x30, 0x30, 0x30));
        // The dialog stays open and nothing has been sent.
        QVERIFY(h->findObject("otpVerificationDialog"));
        QCOMPARE(m_backend.count("POST", kConfirm), 0);
        // Typing "67" after "12345" leaves "123456": the field takes no more than six characters,
        // so the 7 is dropped.
        QVERIFY(h->typeText(h->findItem("otpCodeField"), "67"));
        QCOMPARE(h->findItem("otpCodeField")->property("text").toString(), QStringLiteral("123456"));
        QVERIFY(h->click(h->findItem("otpConfirmButton")));
        // The dialog closes as soon as a valid code is given, without waiting for the answer.
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("otpVerificationDialog") == nullptr, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kConfirm), 1, 10000);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kConfirm).first()),
                 (QJsonObject{{"otp", "123456"}, {"method", "manual"}}));
        // While the payout runs: progress on the card, no Pay anywhere.
        QTRY_VERIFY(h->findItem("salesRepCard_r-1")->findChild<QQuickItem*>("payoutProgress")->isVisible());
        // While the payout runs, the card shows its progress and hides Pay.
        QVERIFY(!h->findItem("salesRepCard_r-1")->findChild<QQuickItem*>("payButton")->isVisible());
        // The paid list is registered before the release, so the fetch after the payout reads it.
        m_backend.on("GET", kReps, 200, repList(0));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("salesRepCard_r-1")->findChild<QQuickItem*>("payoutProgress")->isVisible(),
                                 10000);
        // The card is looked up again on every try, since the fetch after the payout may rebuild
        // it.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("salesRepCard_r-1")
                                     && !h->findItem("salesRepCard_r-1")->findChild<QQuickItem*>("payButton")->isVisible(),
                                 10000);
        QCOMPARE(m_log.lineWithAny({"123456"}), QString());
    }

    // "Pay" is disabled on every card while a flow runs, and back when a
    // dialog is cancelled.
    void payDisabledWhileFlowRuns()
    {
        // Two reps who both have something unpaid, so both Pay buttons start out enabled.
        m_backend.on("GET", kReps, 200,
                     J("{'status':'success','data':[{'id':'r-1','user_name':'A','unpaid_commission':100},"
                       "{'id':'r-2','user_name':'B','unpaid_commission':200}]}"));
        auto h = openRepsTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("salesRepCard_r-2"), 10000);
        QQuickItem* pay1 = h->findItem("salesRepCard_r-1")->findChild<QQuickItem*>("payButton");
        QQuickItem* pay2 = h->findItem("salesRepCard_r-2")->findChild<QQuickItem*>("payButton");
        QVERIFY(h->click(pay1));
        QVERIFY(h->waitForDialog("payoutMethodDialog"));
        // While one flow runs, Pay is disabled on every card, not only the one pressed.
        QTRY_VERIFY(!pay2->isEnabled());
        QVERIFY(!pay1->isEnabled());
        // Escape closes the method dialog, and that ends the flow.
        h->pressKey(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("payoutMethodDialog") == nullptr, 10000);
        QTRY_VERIFY(pay1->isEnabled() && pay2->isEnabled());
        QVERIFY(h->click(pay2));
        QVERIFY(h->waitForDialog("payoutMethodDialog"));
        QTRY_VERIFY(h->findItem("payManuallyButton"));
        QVERIFY(h->click(h->findItem("payManuallyButton")));
        QVERIFY(h->waitForDialog("otpVerificationDialog"));
        QTRY_VERIFY(h->findItem("otpCancelButton"));
        QVERIFY(!pay1->isEnabled());
        QVERIFY(h->click(h->findItem("otpCancelButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("otpVerificationDialog") == nullptr, 10000);
        QTRY_VERIFY(pay1->isEnabled() && pay2->isEnabled());
        // Cancelling the code dialog sends no confirm for r-2.
        QCOMPARE(m_backend.count("POST", "/api/staff/r-2/payout/confirm"), 0);

        // A flow that ends without its dialog (the controller closing with
        // its route) takes the dialog with it.
        QVERIFY(h->click(pay1));
        QVERIFY(h->waitForDialog("payoutMethodDialog"));
        QTRY_VERIFY(h->findItem("payManuallyButton"));
        QVERIFY(h->click(h->findItem("payManuallyButton")));
        QVERIFY(h->waitForDialog("otpVerificationDialog"));
        // Closing the registered controller ends the flow from outside, and the code dialog has to
        // close with it.
        ServiceRegistry::instance().find<SalesRepsController>()->onClose();
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("otpVerificationDialog") == nullptr, 10000);
    }

private:
    // Opens the business tab for sales reps against this test's backend and returns its harness,
    // or null.
    std::unique_ptr<PageHarness> openRepsTab() { return openBusinessTab(m_backend, QStringLiteral("salesrep"), QStringLiteral("salesRepsView")); }
};

VENDROVA_TEST_MAIN(TestSalesReps)
#include "tst_sales_reps.moc"
