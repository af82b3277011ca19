// AdCampaignsController against the fake backend and a real listings table:
// the balance, the campaigns and the published listings and their failures,
// funding by e-mailed code and through the payment page, the launch, the
// typed amounts' truncation, one request at a time, and a session that
// changes (or a page that goes) while an answer is on its way.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "controller_fixture.h"
#include "campaigns_fixture.h"
#include "../lost_answers.h"
#include "controllers/business/campaigns/ad_campaigns_controller.h"
#include "core/currency_formatter.h"
#include "core/navigator.h"
#include "helpers/money.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "test_env.h"

using namespace salesfixture;
using namespace campaignsfixture;

// Most slots build their controller through loaded(), so the rows of a data-driven test share only
// the fixture, the temporary directory and the log capture; init() registers a new database and
// reopens the base page before every slot and every row.
class TestAdCampaigns : public QObject {
    Q_OBJECT
    ControllerFixture f;
    // A reference into the fixture so each test can script answers per method and path; the tests
    // rely on a later on() for the same method and path replacing the earlier answer, as
    // fundingByCode does with its two verify answers.
    FakeBackend& m_backend = f.backend;
    // A reference to the fixture's pointer itself, so any later replacement of the fixture's
    // object is seen here; lines() gives the snackbar texts in order, each with its "Success: " or
    // "Error: " prefix.
    std::unique_ptr<Messages>& m_messages = f.messages;
    // One directory for the whole run; registerDatabase numbers each file from a static counter,
    // so every test gets a new, empty database inside it rather than the previous test's rows.
    QTemporaryDir m_dir;
    // Collects the program's log lines so the funding tests can check that no OTP code appears in
    // any of them; it is cleared in init().
    pagecheck::LogCapture m_log;
    // Replaced in init() by the database registered for that test; controllers are handed it
    // directly as their second constructor argument.
    AppDatabase* m_db = nullptr;

    // Scripts the two GETs a full load makes: a balance of 250000 minor units and campaignList()'s
    // two campaigns c-1 and c-2. Many tests later assert exactly these values as what a failed
    // request leaves in place.
    void answerLoaded()
    {
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':250000}}"));
        m_backend.on("GET", kCampaigns, 200, campaignList());
    }

    // Builds a controller over the current database with no parent and has the fixture run
    // fetchData() on it; callers check the returned pointer before use. Tests expect the backend's
    // recorded requests to start empty afterwards, e.g. fundingAmountRefused checks
    // requests().size() is 0, so the load's own GETs are never counted.
    std::unique_ptr<AdCampaignsController> loaded()
    {
        // The answers must be scripted before the fetch starts, because both GETs are sent before
        // either is answered, as sessionChangeDuringLoad shows by holding both.
        answerLoaded();
        // The lambda lets the fixture await whatever task fetchData() returns on the new
        // controller.
        return f.loaded(std::make_unique<AdCampaignsController>(nullptr, m_db),
                        [](AdCampaignsController& c) { return c.fetchData(); });
    }

    // The payment page is open over the base page.
    static bool paymentPageOpen()
    {
        // Depth 2 means exactly one page above /base, which init() opened; the title argument
        // tells the payment page apart from any other page pushed there.
        return Navigator::instance()->depth() == 2
            && Navigator::instance()->currentArguments().value("title").toString() == QStringLiteral("Complete Payment");
    }
    // Pops the payment page and hands result back to the code that opened it: the gateway tests
    // pass a transaction id as a string, an empty QVariant for a cancel, or a number to test a
    // non-text result.
    void leavePaymentPage(const QVariant& result = {})
    {
        Navigator::instance()->back(result);
    }

private slots:
    void initTestCase()
    {
        // The database files are written into this directory, so no test can run without it.
        QVERIFY(m_dir.isValid());
        // Started once for the whole run; init() only resets it before each test.
        QVERIFY(f.start());
        // The payment page is pushed over a first page, as in the program.
        Navigator::instance()->setRoutes({{"/base", {QUrl("qrc:/base.qml"), Navigator::Fade, {}}}});
    }
    void init()
    {
        // Reset before a new database is registered and before the base page is opened, so both
        // are set up on the fresh state.
        f.reset();
        // A new file for each test, so listings inserted earlier are never seen.
        m_db = registerDatabase(m_dir);
        // Inserts the five rows of twoBusinesses(): l-1 and l-2 public for b-1, l-hidden not
        // public, l-gone deleted, l-other for b-2; publishedListingsOfTheCurrentBusiness depends
        // on exactly these.
        QVERIFY(addListings(m_db, twoBusinesses()));
        // Gives the navigator a first page, so the payment page opens at depth 2 and back() has a
        // page to return to.
        Navigator::instance()->open("/base");
        // Cleared after the base page is opened so nothing said during setup counts against a
        // test's exact comparison of messages or log lines.
        m_messages->clear();
        m_log.clear();
    }

    // ---- loading

    // Balance and campaigns: only a 2xx "success" changes them; failures
    // keep what was shown and show no snackbar; a failed campaign load says
    // so on the page.
    void load_data()
    {
        // Each row scripts both answers of a second fetchData() after a successful first one, so a
        // "kept" value means the 250000 balance and c-1, c-2 from answerLoaded().
        QTest::addColumn<int>("balanceStatus");
        QTest::addColumn<QByteArray>("balanceBody");
        QTest::addColumn<int>("campaignsStatus");
        QTest::addColumn<QByteArray>("campaignsBody");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("loadError");
        // One campaign n-1, enough to tell a replaced list from the kept one.
        const QByteArray ok = J("{'status':'success','data':[{'id':'n-1'}]}");
        // 777 differs from the loaded 250000, so a replaced balance is visible.
        const QByteArray bal = J("{'status':'success','data':{'balance_cents':777}}");
        const QStringList kept{"c-1", "c-2"};
        QTest::newRow("both") << 200 << bal << 200 << ok << qint64(777) << QStringList{"n-1"} << QString();
        // A zero balance and an empty list are real answers and do replace what was loaded.
        QTest::newRow("empty") << 200 << J("{'status':'success','data':{'balance_cents':0}}") << 200
                               << J("{'status':'success','data':[]}") << qint64(0) << QStringList{} << QString();
        // With data present but no balance_cents, the balance becomes 0 instead of staying at
        // 250000.
        QTest::newRow("balance key missing is 0") << 200 << J("{'status':'success','data':{}}") << 200 << ok
                                                  << qint64(0) << QStringList{"n-1"} << QString();
        // A fractional balance is not taken: 12.5 leaves 250000, while the campaigns from the same
        // load still update, so the two answers are judged separately.
        QTest::newRow("decimal balance kept") << 200 << J("{'status':'success','data':{'balance_cents':12.5}}") << 200
                                              << ok << qint64(250000) << QStringList{"n-1"} << QString();
        // A 200 with status error keeps both; only the campaigns' refusal message reaches
        // loadError, and the balance's "No" is shown nowhere.
        QTest::newRow("refused") << 200 << J("{'status':'error','message':'No'}") << 200
                                 << J("{'status':'error','message':'Ads are paused for this business'}")
                                 << qint64(250000) << kept << "Ads are paused for this business";
        // A success body on a 5xx still counts as a failure, and the campaigns side gives its
        // fixed text rather than any body message.
        QTest::newRow("success on a 500") << 500 << bal << 503 << ok << qint64(250000) << kept
                                          << "Failed to load campaigns";
        // An object where a list is expected keeps the old campaigns and gives the fixed text,
        // while the balance from the same load is still taken.
        QTest::newRow("data not a list") << 200 << bal << 200 << J("{'status':'success','data':{'id':'x'}}")
                                         << qint64(777) << kept << "Failed to load campaigns";
        // An unparsable body gives its own text even with a 502 status, so the body's format
        // failure is reported rather than the status one.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << 502 << QByteArray("<html>") << qint64(250000)
                                  << kept << "Invalid response format";
    }
    void load()
    {
        QFETCH(int, balanceStatus);
        QFETCH(QByteArray, balanceBody);
        QFETCH(int, campaignsStatus);
        QFETCH(QByteArray, campaignsBody);
        QFETCH(qint64, balance);
        QFETCH(QStringList, ids);
        QFETCH(QString, loadError);
        auto c = loaded();
        QVERIFY(c);
        // Confirms the first load took 250000, so each row's expected balance is compared against
        // a known starting value.
        QCOMPARE(c->adCreditBalance(), qint64(250000));
        m_backend.on("GET", kBalance, balanceStatus, balanceBody);
        m_backend.on("GET", kCampaigns, campaignsStatus, campaignsBody);
        // launch starts the task and returns something that reads true once it finishes; isLoading
        // must already be true straight after the call, before any answer can arrive.
        auto done = launch(c->fetchData());
        QVERIFY(c->isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c->isLoading());
        QCOMPARE(c->adCreditBalance(), balance);
        QCOMPARE(idsOf(c->campaigns()), ids);
        QCOMPARE(c->loadError(), loadError);
        // In every row load failures reach only loadError, never a snackbar.
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // A transport failure keeps both and shows nothing but the page's line.
    void loadTransportFailure()
    {
        auto c = loaded();
        QVERIFY(c);
        // cutAfter makes the fake response stop partway, so the client gets a transport failure on
        // a body that began as a success.
        m_backend.on("GET", kBalance, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":{\"balance_cents\":1}}"));
            r.cutAfter = 5;
            return r;
        });
        m_backend.on("GET", kCampaigns, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
            r.cutAfter = 5;
            return r;
        });
        auto done = launch(c->fetchData());
        // Twice the usual wait, since this row ends on a transport failure rather than a full
        // answer.
        QTRY_VERIFY_WITH_TIMEOUT(*done, 20000);
        QCOMPARE(c->adCreditBalance(), qint64(250000));
        QCOMPARE(idsOf(c->campaigns()), (QStringList{"c-1", "c-2"}));
        // Only non-emptiness is checked, since the text for a transport failure is not fixed by
        // this test.
        QVERIFY(!c->loadError().isEmpty());
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // Only the current business's public listings that are not deleted are
    // offered, read from the real table.
    void publishedListingsOfTheCurrentBusiness()
    {
        auto c = loaded();
        QVERIFY(c);
        // Two of b-1's four rows: the hidden one and the deleted one are filtered out.
        QCOMPARE(idsOf(c->publishedListings()).size(), 2);
        QVERIFY(idsOf(c->publishedListings()).contains("l-1"));
        QVERIFY(idsOf(c->publishedListings()).contains("l-2"));
        // Each offered entry has just id and name; QVariantMap keys come back sorted, so the
        // compared order is fixed.
        for (const QVariant& v : c->publishedListings())
            QCOMPARE(v.toMap().keys(), (QStringList{"id", "name"}));
        // The other business sees only its own.
        changeSession(SessionChange::BusinessSwitch);
        // The list is read again explicitly after the switch, so the result reflects the new
        // business scope.
        auto done = launch(c->fetchPublishedListings());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(idsOf(c->publishedListings()), QStringList{"l-other"});
        // A business without any: empty.
        SessionManager::clearBusinessScope();
        // b-9 owns no rows in the table, so the answer must be an empty list, not b-1's or b-2's
        // listings.
        SessionManager::setAuth(memberToken(QStringLiteral("ADMIN"), QStringLiteral("b-9")));
        done = launch(c->fetchPublishedListings());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(c->publishedListings(), QVariantList{});
    }

    // A business id that looks like SQL is only ever a value.
    void listingsQueryIsBound()
    {
        SessionManager::clearBusinessScope();
        // The id holds quotes that would widen the WHERE clause if pasted into the SQL text; bound
        // as a value it matches no row, so only an empty list passes.
        SessionManager::setAuth(memberToken(QStringLiteral("ADMIN"), QStringLiteral("x' OR '1'='1")));
        // Built directly, without loaded(), because no backend answer is needed; only the local
        // table is read.
        auto c = std::make_unique<AdCampaignsController>(nullptr, m_db);
        auto done = launch(c->fetchPublishedListings());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(c->publishedListings(), QVariantList{});
    }

    // The session changes while the load is on its way: nothing of the old
    // business is written.
    void sessionChangeDuringLoad_data() { sessionChangeRows(); }
    void sessionChangeDuringLoad()
    {
        QFETCH(int, change);
        // Gate holds scripted answers until release(), letting the test act while requests are in
        // flight.
        Gate gate;
        m_backend.on("GET", kBalance, gate.hold(FakeResponse::json(J("{'status':'success','data':{'balance_cents':5}}"))));
        m_backend.on("GET", kCampaigns, gate.hold(FakeResponse::json(campaignList())));
        // A fresh controller, so the expected zero balance and empty list are its initial values,
        // not something a load wrote.
        auto c = std::make_unique<AdCampaignsController>(nullptr, m_db);
        auto done = launch(c->fetchData());
        // Both GETs must reach the backend before the session changes, so the change happens
        // mid-flight and not before sending.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kCampaigns), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kBalance), 1, 10000);
        changeSession(SessionChange(change));
        // Releases both held answers; they arrive after the session change and must be dropped.
        gate.release(2);
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c->isLoading());
        // 0, an empty list and no loadError: the stale answers set nothing, not even an error.
        QCOMPARE(c->adCreditBalance(), qint64(0));
        QCOMPARE(c->campaigns(), QVariantList{});
        QCOMPARE(c->loadError(), QString());
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // Only the latest load's answer is kept.
    void latestLoadWins()
    {
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        // The first fetch's answer "old" is held at the gate.
        m_backend.on("GET", kCampaigns, gate.hold(FakeResponse::json(J("{'status':'success','data':[{'id':'old'}]}"))));
        auto first = launch(c->fetchCampaigns());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kCampaigns), 1, 10000);
        // Re-scripting the path leaves the held request alone; the second fetch is answered "new"
        // at once.
        m_backend.on("GET", kCampaigns, 200, J("{'status':'success','data':[{'id':'new'}]}"));
        auto second = launch(c->fetchCampaigns());
        QTRY_VERIFY_WITH_TIMEOUT(*second, 10000);
        // The older answer is released only after the newer fetch finished, so it arrives last and
        // must not overwrite "new".
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(*first, 10000);
        QCOMPARE(idsOf(c->campaigns()), QStringList{"new"});
    }

    // ---- typed amounts

    // Times 100 with the fraction dropped, whatever the process locale.
    void truncation_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minor");
        // 12.349 times 100 is 1234.9, truncated to 1234, not rounded to 1235.
        QTest::newRow("12.349") << "12.349" << qint64(1234);
        // 19.99 as a double lies slightly below 19.99, so times 100 comes out just under 1999 and
        // truncates to 1998; rounding would give 1999.
        QTest::newRow("19.99 floats below") << "19.99" << qint64(1998);
        QTest::newRow("default budget") << "10.00" << qint64(1000);
        // 10.00 and 0.10 are the launch sheet's default texts, giving 1000 and 10.
        QTest::newRow("default bid") << "0.10" << qint64(10);
        // Surrounding blanks are trimmed before parsing.
        QTest::newRow("blanks") << " 5 " << qint64(500);
        // 0.009 times 100 is 0.9, truncated to 0, so amounts under one minor unit become 0 and are
        // refused by the funding check.
        QTest::newRow("0.009") << "0.009" << qint64(0);
        // The sign is kept: -2.5 gives -250, and refusing negatives is left to the callers.
        QTest::newRow("negative") << "-2.5" << qint64(-250);
        // A group separator makes the text invalid, whatever the locale.
        QTest::newRow("comma") << "1,000" << qint64(-1);
        QTest::newRow("letters") << "abc" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        // nan, inf and exponent forms are all refused, though a general number parser might accept
        // them.
        QTest::newRow("nan") << "nan" << qint64(-1);
        QTest::newRow("inf") << "inf" << qint64(-1);
        QTest::newRow("exponent") << "1e3" << qint64(-1);
        // Twenty digits times 100 cannot fit in a qint64, so the text is refused rather than
        // wrapped.
        QTest::newRow("too large") << "99999999999999999999" << qint64(-1);
    }
    void truncation()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minor);
        const std::optional<qint64> got = Money::truncatedMinor(text);
        // nullopt maps to -1 here; no accepted row expects -1 itself, so the two cannot be
        // confused.
        QCOMPARE(got.value_or(-1), minor);
    }

    // ---- funding by code

    // An amount that is not above 0 is refused and nothing is sent.
    void fundingAmountRefused_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("amount");
        // Every amount row runs for both methods, so the wallet and the gateway share one amount
        // check.
        for (const char* method : {"wallet", "gateway"}) {
            QTest::addRow("%s zero", method) << method << "0";
            QTest::addRow("%s negative", method) << method << "-5";
            QTest::addRow("%s text", method) << method << "ten";
            QTest::addRow("%s empty", method) << method << "";
            // 0.001 truncates to 0 minor units and is refused like zero.
            QTest::addRow("%s below a minor unit", method) << method << "0.001";
        }
    }
    void fundingAmountRefused()
    {
        QFETCH(QString, method);
        QFETCH(QString, amount);
        auto c = loaded();
        QVERIFY(c);
        c->submitFunding(method, amount);
        // A short wait gives any wrongly sent request time to reach the backend before requests
        // are counted.
        QTest::qWait(100);
        QCOMPARE(m_messages->lines(), QStringList{"Error: Invalid amount"});
        // Zero requests in total: neither the funding call nor any balance refetch went out.
        QCOMPARE(m_backend.requests().size(), 0);
        QVERIFY(!c->isProcessing());
    }

    // Request, a wrong code (the sheet stays), the right one: the balance
    // is fetched again and the code sheet closes. The code is never logged.
    void fundingByCode()
    {
        auto c = loaded();
        QVERIFY(c);
        // fundingAccepted carries the method as its first argument; codeVerified fires only for an
        // accepted code.
        QSignalSpy accepted(c.get(), &AdCampaignsController::fundingAccepted);
        QSignalSpy verified(c.get(), &AdCampaignsController::codeVerified);
        m_backend.on("POST", kFundRequest, 200, J("{'status':'success'}"));
        c->submitFunding(QStringLiteral("wallet"), QStringLiteral("12.349"));
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 10000);
        QCOMPARE(accepted[0][0].toString(), QStringLiteral("wallet"));
        // 12.349 is sent as 1234 minor units, the truncation from truncation().
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kFundRequest).first()), (QJsonObject{{"amount_cents", 1234}}));
        QCOMPARE(m_messages->lines(), QStringList{"Success: OTP sent to your email"});
        // The busy flag is off again after the code request, so a code can be submitted next.
        QVERIFY(!c->isProcessing());

        m_messages->clear();
        // A 400 refusal with a message: that message is shown, codeVerified stays silent and no
        // balance is fetched.
        m_backend.on("POST", kFundVerify, 400, J("{'status':'error','message':'Invalid or expired OTP'}"));
        c->submitCode(QStringLiteral("654321"));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{"Error: Invalid or expired OTP"}, 10000);
        QVERIFY(!c->isProcessing());
        QCOMPARE(verified.size(), 0);
        // No balance GET yet, since only a verified code triggers the refetch.
        QCOMPARE(m_backend.count("GET", kBalance), 0);

        m_messages->clear();
        m_backend.on("POST", kFundVerify, 200, J("{'status':'success','message':'Wallet debited'}"));
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':251234}}"));
        // Padded with spaces: the sent body must carry the trimmed six characters.
        c->submitCode(QStringLiteral(" 123456 "));
        QTRY_COMPARE_WITH_TIMEOUT(verified.size(), 1, 10000);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kFundVerify).last()), (QJsonObject{{"otp", "123456"}}));
        // Whatever the answer says, the wallet funding's own words.
        QCOMPARE(m_messages->lines(), QStringList{"Success: Ad Credits funded successfully!"});
        // 251234 comes from the refetch scripted above, proving the balance was read again after
        // verification.
        QCOMPARE(c->adCreditBalance(), qint64(251234));
        QVERIFY(!c->isProcessing());
        // Neither the wrong code nor the right one may appear in any captured log line.
        QCOMPARE(m_log.lineWithAny({"654321", "123456"}), QString());
    }

    // The code's length after trimming; letters pass.
    void codeFormat_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("sent");
        // Length is measured after trimming, so a leading space does not turn five characters into
        // six.
        QTest::newRow("five") << "12345" << false;
        QTest::newRow("space and five") << " 12345" << false;
        QTest::newRow("seven") << "1234567" << false;
        // There is no digit check: six letters are sent, and the backend's bare 400 gives the
        // fixed failure text.
        QTest::newRow("six letters") << "abcdef" << true;
    }
    void codeFormat()
    {
        QFETCH(QString, code);
        QFETCH(bool, sent);
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("POST", kFundVerify, 400, J("{'status':'error'}"));
        // Format refusals are shown at once, inside submitCode, so the check that follows needs no
        // wait.
        c->submitCode(code);
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{"Error: Failed to verify OTP"}, 10000);
            QCOMPARE(m_backend.count("POST", kFundVerify), 1);
        } else {
            QCOMPARE(m_messages->lines(), QStringList{"Error: Invalid OTP format"});
            // Waits so that a wrongly sent request would have been counted.
            QTest::qWait(100);
            QCOMPARE(m_backend.count("POST", kFundVerify), 0);
        }
    }

    // What each request operation says when it fails.
    void failureMessages_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("code request refused") << kFundRequest << 400 << J("{'status':'error','message':'Insufficient wallet balance'}")
                                              << "Error: Insufficient wallet balance";
        // A refusal without a message falls back to the operation's fixed text.
        QTest::newRow("code request bare") << kFundRequest << 400 << J("{'status':'error'}") << "Error: Failed to send OTP";
        // A 5xx is no refusal: whether a code went out is not known.
        QTest::newRow("code request success on 500") << kFundRequest << 500 << J("{'status':'success'}")
                                                     << "Error: An error occurred";
        // An unreadable 502 gets the same general text as a 500 carrying a success body.
        QTest::newRow("code request not JSON") << kFundRequest << 502 << QByteArray("<html>")
                                               << "Error: An error occurred";
        // -1 marks a cut connection; failureMessages then scripts a success body that stops
        // partway instead of this row's body.
        QTest::newRow("code request cut") << kFundRequest << -1 << QByteArray() << "Error: An error occurred";
        QTest::newRow("gateway refused") << kGatewayInit << 400 << J("{'status':'error'}")
                                         << "Error: Failed to initialize payment";
        // A success without payment_link gives the same fixed text as a refusal.
        QTest::newRow("gateway without link") << kGatewayInit << 200 << J("{'status':'success','data':{}}")
                                              << "Error: Failed to initialize payment";
        // A link whose scheme is not a web one is refused with the link in the message, and no
        // payment page opens, as the depth check shows.
        QTest::newRow("gateway link not web") << kGatewayInit << 200
                                              << J("{'status':'success','data':{'payment_link':'file:///etc/passwd'}}")
                                              << "Error: Invalid URL: file:///etc/passwd";
        // Whether a payment was started is not known: the credit is checked
        // first.
        QTest::newRow("gateway cut") << kGatewayInit << -1 << QByteArray()
                                     << "Error: Could not confirm the payment was started. Check your ad credit before "
                                        "trying again.";
    }
    void failureMessages()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        // Negative status selects a handler that cuts a success body partway, standing in for a
        // dropped connection.
        if (status < 0) {
            m_backend.on("POST", path, [](const RecordedRequest&) {
                FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":{}}"));
                r.cutAfter = 3;
                return r;
            });
        } else {
            m_backend.on("POST", path, status, body);
        }
        QSignalSpy accepted(c.get(), &AdCampaignsController::fundingAccepted);
        // The path decides the method: the wallet sends a code request, the gateway initializes a
        // payment; 50 is a valid amount, so the request is sent.
        c->submitFunding(path == kFundRequest ? QStringLiteral("wallet") : QStringLiteral("gateway"), QStringLiteral("50"));
        // Twenty seconds, since the cut rows wait on the transport.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{message}, 20000);
        QVERIFY(!c->isProcessing());
        // No fundingAccepted and depth 1: in no failure row does the sheet move on or the payment
        // page open.
        QCOMPARE(accepted.size(), 0);
        QCOMPARE(Navigator::instance()->depth(), 1);
    }

    // ---- funding through the payment page

    // The link opens the payment page; the id it returns is verified once,
    // and the balance fetched again.
    void gatewayVerifiesTheReturnedId()
    {
        auto c = loaded();
        QVERIFY(c);
        const QString link = m_backend.origin() + QStringLiteral("/gateway/pay?ref=AD-1");
        m_backend.on("POST", kGatewayInit, 200,
                     J(QStringLiteral("{'status':'success','data':{'payment_link':'%1'}}").arg(link).toUtf8().constData()));
        m_backend.on("POST", kGatewayVerify, 200, J("{'status':'success','message':'Credits added'}"));
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':300000}}"));
        QSignalSpy accepted(c.get(), &AdCampaignsController::fundingAccepted);
        // 500 becomes 50000 minor units in the initialize body.
        c->submitFunding(QStringLiteral("gateway"), QStringLiteral("500"));
        QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), 10000);
        // fundingAccepted fires for the gateway too, by the time the payment page is open.
        QCOMPARE(accepted.size(), 1);
        QCOMPARE(accepted[0][0].toString(), QStringLiteral("gateway"));
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kGatewayInit).first()), (QJsonObject{{"amount_cents", 50000}}));
        const QVariantMap args = Navigator::instance()->currentArguments();
        QCOMPARE(args.value("paymentLink").toString(), link);
        // The page is given a fixed callback path along with the link.
        QCOMPARE(args.value("callbackUrl").toString(), QStringLiteral("/business/ad-campaigns/verify"));
        // The busy flag is off while the payment page is shown.
        QVERIFY(!c->isProcessing());
        // Returning the id as a string is what leads to the verify request.
        leavePaymentPage(QStringLiteral("AD-1"));
        QTRY_COMPARE_WITH_TIMEOUT(c->adCreditBalance(), qint64(300000), 10000);
        QTRY_VERIFY(!c->isProcessing());
        // Exactly one verify, carrying the returned id as transaction_id.
        QCOMPARE(m_backend.count("POST", kGatewayVerify), 1);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kGatewayVerify).first()), (QJsonObject{{"transaction_id", "AD-1"}}));
        // On success the verify answer's own message is shown, unlike wallet funding, which uses
        // its fixed text.
        QCOMPARE(m_messages->lines(), QStringList{"Success: Credits added"});
    }

    // The payment page left without an id, with something that is not a
    // text, the page of the tab gone, or another session: nothing verified.
    void gatewayNothingVerified_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("cancelled") << "cancelled" << QStringList{"Error: Payment was cancelled or failed."};
        QTest::newRow("not a text") << "number" << QStringList{"Error: Payment was cancelled or failed."};
        // Only the two rows where the page returns without a usable id show an error; closing the
        // page, deleting the controller or changing session stay silent.
        QTest::newRow("page closed") << "closed" << QStringList{};
        QTest::newRow("controller gone") << "deleted" << QStringList{};
        QTest::newRow("business switch") << "switch" << QStringList{};
        QTest::newRow("sign-out") << "signout" << QStringList{};
    }
    void gatewayNothingVerified()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, messages);
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("POST", kGatewayInit, 200,
                     J("{'status':'success','data':{'payment_link':'https://pay.example.test/p/1'}}"));
        m_backend.on("POST", kGatewayVerify, 200, J("{'status':'success'}"));
        c->submitFunding(QStringLiteral("gateway"), QStringLiteral("20"));
        QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), 10000);
        m_messages->clear();
        // The default result is a valid id, so only each row's action stands between it and a
        // verify request.
        QVariant result = QStringLiteral("AD-9");
        if (how == QLatin1String("cancelled"))
            result = QVariant();
        else if (how == QLatin1String("number"))
            result = 42;
        else if (how == QLatin1String("closed"))
            c->onClose();
        else if (how == QLatin1String("deleted"))
            c.reset();
        else if (how == QLatin1String("switch"))
            changeSession(SessionChange::BusinessSwitch);
        else
            changeSession(SessionChange::SignOut);
        // Done after the row's action, so the result reaches a closed, deleted or re-scoped
        // controller.
        leavePaymentPage(result);
        // A fixed wait, because success here is the absence of a request and of a message.
        QTest::qWait(300);
        QCOMPARE(m_backend.count("POST", kGatewayVerify), 0);
        QCOMPARE(m_messages->lines(), messages);
        // After c.reset() there is no controller left to check.
        if (c)
            QVERIFY(!c->isProcessing());
    }

    // A refused verification says why; a failed one the fixed text.
    void gatewayVerificationFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 400 << J("{'status':'error','message':'Payment not completed'}")
                                 << "Error: Payment not completed";
        // A refusal without a message gives the fixed verification text.
        QTest::newRow("bare") << 400 << J("{'status':'error'}") << "Error: Payment verification failed";
    }
    void gatewayVerificationFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("POST", kGatewayInit, 200,
                     J("{'status':'success','data':{'payment_link':'https://pay.example.test/p/2'}}"));
        if (status < 0) {
            m_backend.on("POST", kGatewayVerify, [](const RecordedRequest&) {
                FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\"}"));
                r.cutAfter = 3;
                return r;
            });
        } else {
            m_backend.on("POST", kGatewayVerify, status, body);
        }
        c->submitFunding(QStringLiteral("gateway"), QStringLiteral("20"));
        QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), 10000);
        // Cleared after the page opens so only the verification's message is compared.
        m_messages->clear();
        leavePaymentPage(QStringLiteral("AD-2"));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{message}, 20000);
        QVERIFY(!c->isProcessing());
        // A failed verification keeps 250000 and never refetches the balance.
        QCOMPARE(c->adCreditBalance(), qint64(250000));
        QCOMPARE(m_backend.count("GET", kBalance), 0);
    }

    // ---- launching

    // The defaults send 1000 and 10; the list is fetched again, not the
    // balance; the sheet is told to close.
    void launchSucceeds()
    {
        auto c = loaded();
        QVERIFY(c);
        // A 201 counts as success just as a 200 does.
        m_backend.on("POST", kCampaigns, 201, J("{'status':'success','message':'Created'}"));
        m_backend.on("GET", kCampaigns, 200, J("{'status':'success','data':[{'id':'c-new'}]}"));
        QSignalSpy launched(c.get(), &AdCampaignsController::campaignLaunched);
        // l-2 with the default texts: 10.00 and 0.10 become 1000 and 10; true is sent as
        // is_featured.
        c->submitLaunch(QStringLiteral("l-2"), QStringLiteral("10.00"), QStringLiteral("0.10"), true);
        // isProcessing is set inside submitLaunch itself, before any answer.
        QVERIFY(c->isProcessing());
        QTRY_COMPARE_WITH_TIMEOUT(launched.size(), 1, 10000);
        const RecordedRequest sent = m_backend.requestsTo("POST", kCampaigns).first();
        // The whole body is compared byte for byte, so key order and the integer forms of the
        // amounts are fixed.
        QCOMPARE(sent.body, QByteArray("{\"listing_id\":\"l-2\",\"daily_budget\":1000,\"bid_amount\":10,\"is_featured\":true}"));
        // The list refetch after success replaces c-1 and c-2 with c-new.
        QCOMPARE(idsOf(c->campaigns()), QStringList{"c-new"});
        QCOMPARE(m_backend.count("GET", kBalance), 0);
        QCOMPARE(m_messages->lines(), QStringList{"Success: Campaign launched"});
        QVERIFY(!c->isProcessing());
    }

    // A refusal or a transport failure is shown, the busy flag is cleared
    // and the sheet stays.
    void launchFails_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 400 << J("{'status':'error','message':'Insufficient ad credit'}")
                                 << "Error: Insufficient ad credit";
        // 422 with no message gives the fixed launch text.
        QTest::newRow("bare") << 422 << J("{'status':'error'}") << "Error: Failed to launch";
    }
    void launchFails()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        if (status < 0) {
            m_backend.on("POST", kCampaigns, [](const RecordedRequest&) {
                FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\"}"));
                r.cutAfter = 3;
                return r;
            });
        } else {
            m_backend.on("POST", kCampaigns, status, body);
        }
        QSignalSpy launched(c.get(), &AdCampaignsController::campaignLaunched);
        // 19.99 as the budget, so the sent daily_budget is checked as 1998, the float case from
        // truncation().
        c->submitLaunch(QStringLiteral("l-1"), QStringLiteral("19.99"), QStringLiteral("0.5"), false);
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{message}, 20000);
        QVERIFY(!c->isProcessing());
        QCOMPARE(launched.size(), 0);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kCampaigns).first()).value("daily_budget").toInt(), 1998);
        // A failed launch keeps the loaded list.
        QCOMPARE(idsOf(c->campaigns()), (QStringList{"c-1", "c-2"}));
    }

    // The sheet's own refusals: nothing is sent.
    void launchRefused_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("budget");
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("message");
        QTest::newRow("budget text") << "l-1" << "ten" << "0.10" << "Error: Enter valid amounts";
        QTest::newRow("bid zero") << "l-1" << "10.00" << "0" << "Error: Enter valid amounts";
        // -1 truncates to -100 and the launch refuses it, as it does text and a zero bid.
        QTest::newRow("negative") << "l-1" << "-1" << "0.10" << "Error: Enter valid amounts";
        // An empty listing id is checked separately and gets its own message.
        QTest::newRow("no listing") << "" << "10.00" << "0.10" << "Error: Select a listing";
    }
    void launchRefused()
    {
        QFETCH(QString, listing);
        QFETCH(QString, budget);
        QFETCH(QString, bid);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        c->submitLaunch(listing, budget, bid, false);
        // Checked without waiting: the sheet's refusals are shown inside submitLaunch.
        QCOMPARE(m_messages->lines(), QStringList{message});
        QTest::qWait(100);
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // ---- answers lost after sending

    // The backend records the funding (by code or through the payment
    // page) or the launch, and then its answer is lost or cannot be read
    // (the connection closes before or while it comes, a gateway's 504
    // page, an HTML page, JSON nested too deep): the page says it could not
    // be confirmed, the credit (and for a launch the campaigns) are read
    // again and shown, the sheet is told to close, and nothing is sent again
    // by itself or by a second press.
    void lostAnswer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        const QString funding = "Error: Could not confirm the funding. Check your ad credit before trying again.";
        const QString launch = "Error: Could not confirm the campaign launch. Check your campaigns before trying again.";
        // A success body cut partway, added to the shared list of lost-answer forms.
        FakeResponse part = FakeResponse::json(QByteArray("{\"status\":\"success\"}"));
        part.cutAfter = 3;
        // lostanswers::after gives each lost form paired with a label used in the row name.
        QList<QPair<QString, FakeResponse>> answers = lostanswers::after(QByteArray("{\"status\":\"success\"}"));
        answers.append({QStringLiteral("part of the body"), part});
        // Each lost form runs for all three actions, so their messages differ only by action.
        for (const auto& [name, answer] : answers) {
            QTest::addRow("code, %s", qPrintable(name)) << "code" << answer << funding;
            QTest::addRow("payment page, %s", qPrintable(name)) << "gateway" << answer << funding;
            QTest::addRow("launch, %s", qPrintable(name)) << "launch" << answer << launch;
        }
    }
    void lostAnswer()
    {
        QFETCH(QString, action);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        auto c = loaded();
        QVERIFY(c);
        // The path whose answer is lost; the gateway initialization is still answered normally so
        // the payment page can open.
        const QString path = action == "code" ? kFundVerify : action == "gateway" ? kGatewayVerify : kCampaigns;
        m_backend.on("POST", kGatewayInit, 200,
                     J("{'status':'success','data':{'payment_link':'https://pay.example.test/p/3'}}"));
        // Every request to that path gets the same lost answer.
        m_backend.on("POST", path, [answer](const RecordedRequest&) { return answer; });
        // The backend acted: the credit and the list read again show it.
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':260000}}"));
        // Only read after a launch; counted below to show it is fetched only then.
        m_backend.on("GET", kCampaigns, 200, J("{'status':'success','data':[{'id':'c-new'}]}"));
        QSignalSpy unconfirmed(c.get(), &AdCampaignsController::unconfirmed);
        QSignalSpy verified(c.get(), &AdCampaignsController::codeVerified);
        QSignalSpy launched(c.get(), &AdCampaignsController::campaignLaunched);
        // Code and launch are pressed twice; the gateway goes once through the payment page.
        const auto press = [&] {
            if (action == "code")
                c->submitCode(QStringLiteral("123456"));
            else
                c->submitLaunch(QStringLiteral("l-1"), QStringLiteral("10.00"), QStringLiteral("0.10"), false);
        };
        if (action == "gateway") {
            c->submitFunding(QStringLiteral("gateway"), QStringLiteral("100"));
            QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), 10000);
            m_messages->clear();
            leavePaymentPage(QStringLiteral("AD-3"));
        } else {
            // Pressed twice: the second press finds the first running.
            press();
            // The second press lands while the first is running and must send nothing.
            press();
        }
        // The longest wait in the file, covering every lost form.
        QTRY_COMPARE_WITH_TIMEOUT(unconfirmed.size(), 1, 40000);
        QCOMPARE(m_messages->lines(), QStringList{message});
        // The shown line must carry no parser or transport wording from the lost answer.
        QVERIFY(!lostanswers::hasParserWords(m_messages->lines().join(' ')));
        // One POST despite two presses: no retry and no second send.
        QCOMPARE(m_backend.count("POST", path), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isProcessing(), 10000);
        // Exactly one balance read, and a campaigns read only for a launch; 260000 and c-new come
        // from those reads.
        QCOMPARE(m_backend.count("GET", kBalance), 1);
        QCOMPARE(c->adCreditBalance(), qint64(260000));
        QCOMPARE(m_backend.count("GET", kCampaigns), action == "launch" ? 1 : 0);
        QCOMPARE(idsOf(c->campaigns()), action == "launch" ? QStringList{"c-new"} : (QStringList{"c-1", "c-2"}));
        QCOMPARE(verified.size(), 0);
        QCOMPARE(launched.size(), 0);
        // Nothing more goes out by itself.
        QVERIFY(!m_backend.waitForRequests(m_backend.requests().size() + 1, 1000));
        QCOMPARE(m_backend.count("POST", path), 1);
        QCOMPARE(m_log.lineWithAny({"123456"}), QString());
    }

    // ---- one request at a time, and sessions

    // A second press while a request runs sends nothing.
    void secondPressSendsOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("wallet") << "wallet";
        QTest::newRow("gateway") << "gateway";
        QTest::newRow("code") << "code";
        QTest::newRow("launch") << "launch";
        // Funding first, then two launch presses while it runs, so the one-at-a-time rule covers
        // different operations too.
        QTest::newRow("launch after funding") << "mixed";
    }
    void secondPressSendsOnce()
    {
        QFETCH(QString, action);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        // For the mixed row the first request is the code request.
        const QString path = action == "wallet" || action == "mixed" ? kFundRequest
                             : action == "gateway"                   ? kGatewayInit
                             : action == "code"                      ? kFundVerify
                                                                     : kCampaigns;
        m_backend.on("POST", path, gate.hold(FakeResponse::json(J("{'status':'error','message':'Held'}"))));
        // Launches are held as well, so a launch that slipped out in the mixed row would stay held
        // and be counted below.
        m_backend.on("POST", kCampaigns, gate.hold(FakeResponse::json(J("{'status':'error','message':'Held'}"))));
        const auto press = [&](const QString& a) {
            if (a == "wallet" || a == "gateway")
                c->submitFunding(a, QStringLiteral("10"));
            else if (a == "code")
                c->submitCode(QStringLiteral("123456"));
            else
                c->submitLaunch(QStringLiteral("l-1"), QStringLiteral("10.00"), QStringLiteral("0.10"), false);
        };
        press(action == "mixed" ? QStringLiteral("wallet") : action);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", path), 1, 10000);
        QVERIFY(c->isProcessing());
        press(action == "mixed" ? QStringLiteral("launch") : action);
        press(action == "mixed" ? QStringLiteral("launch") : action);
        // Releases up to three held answers, enough for anything the second and third presses
        // could have sent.
        gate.release(3);
        // Only the first request's refusal is shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{"Error: Held"}, 10000);
        QTRY_VERIFY(!c->isProcessing());
        QTest::qWait(200);
        // One request in total across all three presses.
        QCOMPARE(m_backend.requests().size(), 1);
    }

    // The session changes while a request is on its way: nothing shown,
    // nothing fetched, the flag cleared.
    void sessionChangeDuringRequest_data() { sessionChangeRows(); }
    void sessionChangeDuringRequest()
    {
        QFETCH(int, change);
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("POST", kFundVerify, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        QSignalSpy verified(c.get(), &AdCampaignsController::codeVerified);
        c->submitCode(QStringLiteral("123456"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kFundVerify), 1, 10000);
        // The change comes after the verify request reached the backend.
        changeSession(SessionChange(change));
        gate.release();
        // The flag still clears though the answer is dropped.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isProcessing(), 10000);
        QTest::qWait(200);
        QCOMPARE(verified.size(), 0);
        QCOMPARE(m_messages->lines(), QStringList{});
        // No balance refetch on behalf of the old session.
        QCOMPARE(m_backend.count("GET", kBalance), 0);
    }

    // ---- the cards

    void card_data()
    {
        QTest::addColumn<QVariantMap>("campaign");
        QTest::addColumn<QVariantMap>("expected");
        // spend_cents 3000 shows as 30.00 in the currency, daily_budget 2000 as 20.00 followed by
        // /d, and created_at in the "Mar 5, 2026" form.
        QTest::newRow("full") << QVariantMap{{"listing_name", "Rice"}, {"status", "ACTIVE"}, {"impressions", 1200},
                                             {"clicks", 30}, {"spend_cents", 3000}, {"daily_budget", 2000},
                                             {"created_at", "2026-03-05T10:00:00Z"}}
                              << QVariantMap{{"name", "Rice"}, {"status", "ACTIVE"}, {"statusColor", "#2E7D32"},
                                             {"impressions", "1200"}, {"clicks", "30"},
                                             {"spend", CurrencyFormatter::formatPrice("NGN", 30.0)},
                                             {"budget", CurrencyFormatter::formatPrice("NGN", 20.0) + "/d"},
                                             {"launched", "Mar 5, 2026"}};
        // With no spend_cents, spend is clicks times bid: 3 × 10 = 30 minor units, shown as 0.30.
        QTest::newRow("spend from clicks and bid") << QVariantMap{{"clicks", 3}, {"bid_amount", 10}}
                                                   << QVariantMap{{"spend", CurrencyFormatter::formatPrice("NGN", 0.30)}};
        // An empty map gets a placeholder for every field, with launched empty rather than a date.
        QTest::newRow("nothing") << QVariantMap{}
                                 << QVariantMap{{"name", "Unknown Listing"}, {"status", "UNKNOWN"},
                                                {"statusColor", "#727986"}, {"impressions", "0"}, {"clicks", "0"},
                                                {"spend", CurrencyFormatter::formatPrice("NGN", 0)},
                                                {"budget", CurrencyFormatter::formatPrice("NGN", 0) + "/d"},
                                                {"launched", ""}};
        QTest::newRow("paused") << QVariantMap{{"status", "PAUSED"}} << QVariantMap{{"statusColor", "#FBBC52"}};
        QTest::newRow("completed") << QVariantMap{{"status", "COMPLETED"}} << QVariantMap{{"statusColor", "#2F65F6"}};
        // A status other than ACTIVE, PAUSED and COMPLETED is shown as given, in the same grey as
        // UNKNOWN.
        QTest::newRow("other status in grey") << QVariantMap{{"status", "DRAFT"}}
                                              << QVariantMap{{"status", "DRAFT"}, {"statusColor", "#727986"}};
        // An unparsable date leaves launched empty.
        QTest::newRow("bad date left out") << QVariantMap{{"created_at", "yesterday"}} << QVariantMap{{"launched", ""}};
        // A time without a zone is read as UTC: noon UTC stays on the same day in the zone the
        // test main sets for the run.
        QTest::newRow("zone-less date is UTC") << QVariantMap{{"created_at", "2026-03-05T12:00:00"}}
                                               << QVariantMap{{"launched", "Mar 5, 2026"}};
    }
    void card()
    {
        QFETCH(QVariantMap, campaign);
        QFETCH(QVariantMap, expected);
        // card is static and takes the currency code, so no controller is needed.
        const QVariantMap card = AdCampaignsController::card(campaign, QStringLiteral("NGN"));
        // Only the keys a row lists are compared, as text; the card's other fields are not checked
        // in that row.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(card.value(it.key()).toString(), it.value().toString());
    }
};

// East of UTC here; the zone run goes west.
VENDROVA_TEST_MAIN_TZ(TestAdCampaigns, "Africa/Lagos")
#include "tst_ad_campaigns.moc"
