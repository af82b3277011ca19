// The billing wallet: PaymentsController against the fake backend (the
// wallet choice, only the selected wallet's and the current session's
// answers written, the identity status, the bank operations' and the
// withdrawal's outcomes, one withdrawal per press, a lost answer not sent
// again), the withdrawal form (exact amounts, the fee of the amount in the
// field only, the checks of Submit) and the real page in the business home
// (the wallet card, the activity, Withdraw's checks, the sheet).
#include <QGuiApplication>
#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <memory>

#include "controller_fixture.h"
#include "../support/sales_pages_fixture.h"
#include "business_tab.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/billing/payments_controller.h"
#include "controllers/business/billing/withdrawal_form_controller.h"
#include "core/currency_formatter.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "test_env.h"
#include "unreadable_answers.h"

Q_DECLARE_METATYPE(FakeResponse)

using namespace salesfixture;

namespace {
// The paths are used both to install fake answers and to count or filter the recorded requests, so
// one constant keeps both sides on the same endpoint. kFee sits under kWithdrawals, and the fee
// tests filter on it separately from the withdrawal POSTs.
const QString kWallets = QStringLiteral("/api/payments/wallet/list");
const QString kTransactions = QStringLiteral("/api/payments/wallet/transactions");
const QString kBanks = QStringLiteral("/api/payments/banks");
const QString kWithdrawals = QStringLiteral("/api/payments/withdrawals");
const QString kFee = QStringLiteral("/api/payments/withdrawals/fee");
const QString kCurrencies = QStringLiteral("/api/business/currencies");
const QString kKyc = QStringLiteral("/api/kyc/status");
const QString kStats = QStringLiteral("/api/business-orders/dashboard-stats");

// Wraps any JSON value in the success envelope under status 200. For example, ok(QJsonArray{})
// answers with a body whose "status" is "success" and whose "data" is an empty list. Most handlers
// below are built from it.
FakeResponse ok(const QJsonValue& data)
{
    return FakeResponse::json(200, QJsonDocument(QJsonObject{{"status", "success"}, {"data", data}}).toJson());
}

// Puts the balance only under "balance_cents", the key the controller reads first. The rows that
// test the "balance" fallback build their JSON by hand instead.
QJsonObject wallet(const QString& id, const QString& currency, qint64 balance)
{
    return {{"id", id}, {"currency", currency}, {"balance_cents", balance}};
}

// Only id, currency and is_verified vary between calls. The account number is derived from the id,
// so "bk-1" gives "01234bk-1". The bank and holder names are fixed.
QJsonObject bank(const QString& id, const QString& currency, bool verified)
{
    return {{"id", id},           {"currency", currency}, {"bank_name", "GTBank"},
            {"account_number", "01234" + id}, {"account_name", "Ada's Shop"}, {"is_verified", verified}};
}

// Transactions whose one entry names the currency asked for.
FakeResponse transactionsFor(const RecordedRequest& r)
{
    // The currency query parameter is echoed into the description, so a check can tell whose
    // activity was written. A request with currency=GHS yields "for GHS", and one without the
    // parameter yields "for ".
    const QString c = r.query.value("currency");
    return ok(QJsonArray{QJsonObject{{"description", "for " + c}, {"amount_cents", 100}, {"is_credit", true}}});
}
// Echoes the asked currency into the bank id, for example "bank-GHS" for currency=GHS, or
// "bank-all" when the query names none. lateAnswerOfOldWallet compares these ids to see which
// wallet's accounts were stored.
FakeResponse banksFor(const RecordedRequest& r)
{
    const QString c = r.query.value("currency");
    return ok(QJsonArray{bank("bank-" + (c.isEmpty() ? QStringLiteral("all") : c), c, true)});
}

// Reads one key of each record as text. A missing key gives an empty string, so a list still has
// one entry per record. Tests pass "id" to compare bank or withdrawal ids with the same helper.
QStringList descriptions(const QVariantList& records, const char* key = "description")
{
    QStringList out;
    for (const QVariant& r : records)
        out << r.toMap().value(QLatin1String(key)).toString();
    return out;
}
} // namespace

class TestBilling : public QObject {
    Q_OBJECT
    ControllerFixture f;
    // m_messages binds to the unique_ptr itself rather than to the Messages it holds, so if the
    // pointee is replaced, later reads through m_messages see the new object.
    FakeBackend& m_backend = f.backend;
    std::unique_ptr<Messages>& m_messages = f.messages;
    // Holds log output for the checks that an OTP or a permit code never reaches the log. It is
    // emptied in init so an earlier test's lines cannot affect a later check.
    pagecheck::LogCapture m_log;

    // A business with one NGN wallet of `balance`, one verified NGN account
    // and a verified user, unless the test answers otherwise.
    void answerBusiness(qint64 balance = 500000, bool verifiedBank = true, const QString& kyc = "VERIFIED")
    {
        // The lambda captures balance by value, so the answer is fixed when installed. Tests that
        // need a balance to change later install their own handler. A later on() for the same
        // method and path overrides this one, which the tests rely on after calling
        // answerBusiness.
        m_backend.on("GET", kWallets, [balance](const RecordedRequest&) {
            return ok(QJsonArray{wallet("w-ngn", "NGN", balance)});
        });
        m_backend.on("GET", kTransactions, transactionsFor);
        m_backend.on("GET", kBanks, [verifiedBank](const RecordedRequest&) {
            return ok(QJsonArray{bank("bk-1", "NGN", verifiedBank)});
        });
        // By default the withdrawals list is empty, so a reload after a withdrawal can be counted
        // without changing any data shown.
        m_backend.on("GET", kWithdrawals, 200, J("{'status':'success','data':[]}"));
        m_backend.on("GET", kCurrencies, 200, J("{'status':'success','data':[{'code':'NGN'}]}"));
        // The status is formatted straight into the body as user_kyc_status. Passing "PENDING" is
        // how the identity-refusal tests make the pre-withdrawal check fail.
        m_backend.on("GET", kKyc, 200,
                     QStringLiteral("{\"status\":\"success\",\"data\":{\"user_kyc_status\":\"%1\"}}").arg(kyc).toUtf8());
        // The fee is amount_cents / 100 in integer division. "50" (5000 cents) costs 50, shown as
        // ₦0.50. "10" (1000) costs 10. "0.29" (29) costs 0, which is why identityDialogFromSheet
        // waits for ₦0.00. A request without amount_cents reads as 0 and costs 0.
        m_backend.on("GET", kFee, [](const RecordedRequest& r) {
            return ok(QJsonObject{{"transfer_fee_cents", r.query.value("amount_cents").toLongLong() / 100}});
        });
    }

    // Tests follow this with QVERIFY on the pointer, so a null result stops the test before any
    // check reads a half-loaded controller.
    std::unique_ptr<PaymentsController> loaded()
    {
        return f.loaded(std::make_unique<PaymentsController>(), [](PaymentsController& c) { return c.fetchData(); });
    }

    // The business home with its currency, so that the wallet is chosen by it.
    BusinessHomeController* homeWithCurrency(const QString& currency)
    {
        // The stats answer carries only business_currency. Memberships are answered with a bare
        // empty array rather than the envelope.
        m_backend.on("GET", kStats, 200,
                     QStringLiteral("{\"status\":\"success\",\"data\":{\"business_currency\":\"%1\"}}").arg(currency).toUtf8());
        m_backend.on("GET", "/api/business/memberships", 200, "[]");
        // The home is put into the service registry. As walletChoice's rows show, the payments
        // controller's wallet choice then follows this home's currency.
        auto* home = ServiceRegistry::instance().put(new BusinessHomeController());
        // Waits for both the currency and the end of the dashboard load. A timeout returns
        // nullptr, so the caller's QVERIFY fails instead of running against a home that is still
        // loading.
        if (!QTest::qWaitFor([&] { return home->businessCurrency() == currency && !home->isDashboardLoading(); }, 10000))
            return nullptr;
        return home;
    }

private slots:
    void initTestCase()
    {
        // Pairs with Q_DECLARE_METATYPE above. The data-driven tests put FakeResponse values into
        // QTest columns and fetch them back with QFETCH.
        qRegisterMetaType<FakeResponse>();
        QVERIFY(f.start({"/marketplace-home", "/profile"}));
    }
    void init()
    {
        // QtTest calls init before every test function and every data row. Each row therefore
        // starts from a reset state, with no handlers, requests or messages left by the row
        // before.
        f.reset();
        m_log.clear();
    }

    // ---- the controller

    // The wallet shown: the business currency's (compared exactly), else
    // the first; its balance from "balance_cents", else "balance".
    void walletChoice_data()
    {
        QTest::addColumn<QByteArray>("wallets");
        QTest::addColumn<QString>("homeCurrency");   // "-": no business home
        QTest::addColumn<QString>("currency");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("cardCurrency");
        // USD comes first and NGN second. Choosing NGN therefore proves the match is by currency
        // and not by position, and the fallback rows show the first wallet is USD.
        const QByteArray two = J("[{'id':'w1','currency':'USD','balance_cents':100},"
                                 "{'id':'w2','currency':'NGN','balance_cents':250000}]");
        QTest::newRow("business currency") << two << "NGN" << "NGN" << qint64(250000) << true << "NGN";
        // "ngn" differs from "NGN" in case, so no wallet matches and the first wallet, USD with
        // 100, is chosen.
        QTest::newRow("lower case matches none") << two << "ngn" << "USD" << qint64(100) << true << "USD";
        QTest::newRow("no business home") << two << "-" << "USD" << qint64(100) << true << "USD";
        // No "balance_cents" key is present, so the balance is read from "balance": 5000.
        QTest::newRow("balance only") << J("[{'id':'w','currency':'GHS','balance':5000}]") << "-" << "GHS"
                                      << qint64(5000) << true << "GHS";
        // The balance arrives as the JSON text "1250" and is still read as the number 1250.
        QTest::newRow("balance as text") << J("[{'id':'w','currency':'GHS','balance_cents':'1250'}]") << "-" << "GHS"
                                         << qint64(1250) << true << "GHS";
        // With an empty list nothing is selected, the balance is 0, and selectedCurrency keeps its
        // "USD" placeholder. The activity is still asked for that currency, which the transactions
        // check below relies on.
        QTest::newRow("no wallets") << J("[]") << "-" << "USD" << qint64(0) << false << "USD";
        // The card names the business's currency then, the member keeps its
        // placeholder.
        QTest::newRow("no wallets, business in NGN") << J("[]") << "NGN" << "USD" << qint64(0) << false << "NGN";
    }
    void walletChoice()
    {
        QFETCH(QByteArray, wallets);
        QFETCH(QString, homeCurrency);
        QFETCH(QString, currency);
        QFETCH(qint64, balance);
        QFETCH(bool, selected);
        QFETCH(QString, cardCurrency);
        answerBusiness();
        // Replaces the single-wallet answer from answerBusiness with the row's list, spliced raw
        // into the envelope so odd values such as a text balance reach the controller unchanged.
        m_backend.on("GET", kWallets, 200, "{\"status\":\"success\",\"data\":" + wallets + "}");
        if (homeCurrency != "-")
            QVERIFY(homeWithCurrency(homeCurrency));
        // Clears the requests made while the business home loaded, so the per-request checks below
        // see only this controller's loads.
        m_backend.clearLog();
        PaymentsController c;
        auto done = launch(c.fetchData());
        // The loading flag must already be true right after launch, before the event loop has run,
        // so it is set at the start of fetchData.
        QVERIFY(c.isLoading());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c.isLoading());
        QCOMPARE(c.hasSelectedWallet(), selected);
        QCOMPARE(c.selectedCurrency(), currency);
        QCOMPARE(c.balanceCents(), balance);
        // The activity shown is the selected wallet's (or the fallback's).
        QCOMPARE(descriptions(c.transactions()), QStringList{"for " + currency});
        QCOMPARE(c.walletCard().value("title").toString(), cardCurrency + " Revenue Wallet");
        QVERIFY(!c.walletLoadFailed());
        // Every wallet-list request must name the business scope. "b-1" is the business the
        // signed-in test session works under.
        for (const RecordedRequest& r : m_backend.requestsTo("GET", kWallets)) {
            QCOMPARE(r.query.value("type"), QStringLiteral("business"));
            QCOMPARE(r.query.value("business_id"), QStringLiteral("b-1"));
        }
        // A successful load says nothing. Any message here would be a stray error from one of the
        // parallel loads.
        QCOMPARE(m_messages->lines(), QStringList());
    }

    // A failed or refused load keeps what was loaded, silently.
    void failedLoadKeepsData_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::newRow("500") << FakeResponse::json(500, J("{'status':'error','message':'Down'}"));
        // A 200 whose envelope says "error" counts as a refusal, and the data is kept.
        QTest::newRow("refused") << FakeResponse::json(200, J("{'status':'error'}"));
        QTest::newRow("null data") << FakeResponse::json(200, J("{'status':'success','data':null}"));
        // A list that holds numbers instead of records is treated like a failed load, not as an
        // empty list.
        QTest::newRow("not a list of records") << FakeResponse::json(200, J("{'status':'success','data':[1,2]}"));
        QTest::newRow("not JSON") << FakeResponse::json(200, "<html>");
        // The body stops after cutAfter, so what arrives is not complete JSON.
        FakeResponse cut = FakeResponse::json(200, J("{'status':'success','data':[]}"));
        cut.cutAfter = 5;
        QTest::newRow("cut") << cut;
        // A body that looks like a success counts only under a 2xx status.
        const QByteArray other = J("{'status':'success','data':[{'id':'w-usd','currency':'USD','balance_cents':1,"
                                   "'description':'other','is_verified':true}]}");
        QTest::newRow("success body under 400") << FakeResponse::json(400, other);
        QTest::newRow("success body under 404") << FakeResponse::json(404, other);
        QTest::newRow("success body under 500") << FakeResponse::json(500, other);
    }
    void failedLoadKeepsData()
    {
        QFETCH(FakeResponse, answer);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        QCOMPARE(c->banks().size(), 1);
        // Every load except the identity status now answers with the row's failure. The lambda
        // copies the answer, so it outlives this loop and the QFETCH variable.
        for (const QString& path : {kWallets, kTransactions, kBanks, kWithdrawals, kCurrencies})
            m_backend.on("GET", path, [answer](const RecordedRequest&) { return answer; });
        auto done = launch(c->fetchData());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 15000);
        // Each value below comes from the first, successful load. Nothing is cleared to an empty
        // state by the failed one.
        QCOMPARE(c->wallets().size(), 1);
        QCOMPARE(c->selectedCurrency(), QStringLiteral("NGN"));
        QCOMPARE(c->balanceCents(), qint64(500000));
        QCOMPARE(descriptions(c->transactions()), QStringList{"for NGN"});
        QCOMPARE(c->banks().size(), 1);
        QCOMPARE(c->supportedCurrencies().size(), 1);
        QCOMPARE(m_messages->lines(), QStringList());
        // The page says the wallet could not be loaded, until a load works.
        QVERIFY(c->walletLoadFailed());
        // Reinstalls the working answers. A successful load must then clear the failure flag set
        // above.
        answerBusiness();
        auto again = launch(c->fetchData());
        QTRY_VERIFY_WITH_TIMEOUT(*again, 15000);
        QVERIFY(!c->walletLoadFailed());
    }

    // The identity status: "user_kyc_status", else "kyc_status", else
    // UNVERIFIED; a failed request keeps what was known.
    void kycStatus_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("business");
        QTest::newRow("both") << FakeResponse::json(
            200, J("{'status':'success','data':{'user_kyc_status':'VERIFIED','business_kyc_status':'PENDING'}}"))
                              << "VERIFIED" << "PENDING";
        QTest::newRow("kyc_status only") << FakeResponse::json(200, J("{'status':'success','data':{'kyc_status':'VERIFIED'}}"))
                                         << "VERIFIED" << "UNVERIFIED";
        QTest::newRow("neither") << FakeResponse::json(200, J("{'status':'success','data':{}}")) << "UNVERIFIED"
                                 << "UNVERIFIED";
        // A 500 whose body would set UNVERIFIED if its status were ignored. The row expects the
        // REJECTED and KEPT values from the first fetch instead.
        QTest::newRow("500 keeps") << FakeResponse::json(500, J("{'status':'success','data':{'kyc_status':'UNVERIFIED'}}"))
                                   << "REJECTED" << "KEPT";
    }
    void kycStatus()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, user);
        QFETCH(QString, business);
        PaymentsController c;
        // The first fetch stores known values, REJECTED and KEPT, so the 500 row can show they
        // survive. The rows that succeed overwrite them.
        m_backend.on("GET", kKyc, 200, J("{'status':'success','data':{'user_kyc_status':'REJECTED','business_kyc_status':'KEPT'}}"));
        auto first = launch(c.fetchKycStatus());
        QTRY_VERIFY_WITH_TIMEOUT(*first, 10000);
        m_backend.on("GET", kKyc, [answer](const RecordedRequest&) { return answer; });
        auto done = launch(c.fetchKycStatus());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QCOMPARE(c.userKycStatus(), user);
        // kycStatus must mirror the user's status, not the business's.
        QCOMPARE(c.kycStatus(), user);
        QCOMPARE(c.businessKycStatus(), business);
    }

    // A wallet selected again before the old one's answers arrived: the
    // old wallet's bank accounts and activity are never written.
    void lateAnswerOfOldWallet()
    {
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        // Answers built by gate.hold wait at the backend until the gate is opened. This lets the
        // test choose the order in which the two wallets' answers land.
        Gate gate;
        const FakeHandler heldTransactions = gate.hold(FakeResponse::json(
            200, J("{'status':'success','data':[{'description':'for USD'}]}")));
        const FakeHandler heldBanks = gate.hold(FakeResponse::json(
            200, J("{'status':'success','data':[{'id':'bank-USD','currency':'USD','is_verified':true}]}")));
        // Only the USD wallet's loads are held. Any other currency is answered at once by the
        // echoing helpers.
        m_backend.on("GET", kTransactions, [heldTransactions](const RecordedRequest& r) {
            return r.query.value("currency") == "USD" ? heldTransactions(r) : transactionsFor(r);
        });
        m_backend.on("GET", kBanks, [heldBanks](const RecordedRequest& r) {
            return r.query.value("currency") == "USD" ? heldBanks(r) : banksFor(r);
        });
        auto usd = launch(c->selectWallet(QVariantMap{{"id", "w1"}, {"currency", "USD"}, {"balance_cents", 1}}));
        // Both USD loads, activity and banks, must be waiting at the backend before the second
        // selection. Otherwise the test would not be about a late answer.
        QVERIFY(m_backend.waitForRequests(2));
        // GHS is selected while USD is still pending, and its answers come at once, so "for GHS"
        // and "bank-GHS" are written first.
        auto ghs = launch(c->selectWallet(QVariantMap{{"id", "w2"}, {"currency", "GHS"}, {"balance_cents", 7}}));
        QTRY_VERIFY_WITH_TIMEOUT(*ghs, 10000);
        QCOMPARE(descriptions(c->transactions()), QStringList{"for GHS"});
        QCOMPARE(descriptions(c->banks(), "id"), QStringList{"bank-GHS"});
        // The held USD answers land after GHS is written. The checks after this show they were
        // dropped, and the selected wallet remains GHS with its balance of 7.
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(*usd, 10000);
        QCOMPARE(descriptions(c->transactions()), QStringList{"for GHS"});
        QCOMPARE(descriptions(c->banks(), "id"), QStringList{"bank-GHS"});
        QCOMPARE(c->selectedCurrency(), QStringLiteral("GHS"));
        QCOMPARE(c->balanceCents(), qint64(7));
    }

    // A sign-out, a business switch or another user while the load runs:
    // nothing of the old session is written.
    void sessionChangeDuringLoad_data() { sessionChangeRows(); }
    void sessionChangeDuringLoad()
    {
        QFETCH(int, change);
        answerBusiness();
        Gate gate;
        // Wraps each load's existing handler: the request first waits on the gate, then gets the
        // answer it would have had. All six loads stall until the session has changed.
        for (const QString& path : {kWallets, kTransactions, kBanks, kWithdrawals, kCurrencies, kKyc}) {
            // The previous handler is copied before it is replaced. Without the copy, the new
            // lambda would look up and call itself.
            const FakeHandler before = m_backend.handler("GET", path);
            m_backend.on("GET", path, [&gate, before](const RecordedRequest& r) {
                gate.hold(FakeResponse())(r);
                return before(r);
            });
        }
        // Replaces the wrapped withdrawals answer with a held list of one record. A written
        // old-session answer would then show as one withdrawal instead of the empty default.
        m_backend.on("GET", kWithdrawals, gate.hold(ok(QJsonArray{QJsonObject{{"id", "wd-1"}}})));
        PaymentsController c;
        auto done = launch(c.fetchData());
        // The six gated paths give six requests, one per load. The session changes only once every
        // one of them is in flight.
        QVERIFY(m_backend.waitForRequests(6));
        changeSession(SessionChange(change));
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c.isLoading());
        QCOMPARE(c.wallets().size(), 0);
        QVERIFY(!c.hasSelectedWallet());
        QCOMPARE(c.balanceCents(), qint64(0));
        QCOMPARE(c.transactions().size(), 0);
        QCOMPARE(c.banks().size(), 0);
        QCOMPARE(c.withdrawals().size(), 0);
        QCOMPARE(c.supportedCurrencies().size(), 0);
        // UNVERIFIED is the status when nothing was ever stored. This shows the held identity
        // answer, VERIFIED by default, was not written either.
        QCOMPARE(c.userKycStatus(), QStringLiteral("UNVERIFIED"));
        // The selected wallet's own loads were never sent.
        QCOMPARE(m_backend.count("GET", kBanks), 1);
    }

    // The withdrawal's outcomes: what is sent, said and reloaded.
    void withdrawalOutcomes_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QString>("dialog");   // the dialog's title, "" for none
        QTest::newRow("accepted") << FakeResponse::json(200, J("{'status':'success'}")) << true
                                  << QStringList{"Success: Withdrawal requested successfully"} << "";
        // An error code of EMAIL_NOT_VERIFIED turns the refusal into the e-mail dialog instead of
        // a plain message. The dialog's text is added to the expected lines further down.
        QTest::newRow("e-mail not verified")
            << FakeResponse::json(403, J("{'status':'error','code':'EMAIL_NOT_VERIFIED','message':'Verify it'}")) << false
            << QStringList{} << "Email Verification Required";
        QTest::newRow("refused with message") << FakeResponse::json(400, J("{'status':'error','message':'Limit reached'}"))
                                              << false << QStringList{"Error: Limit reached"} << "";
        QTest::newRow("refused without message") << FakeResponse::json(400, J("{'status':'error'}")) << false
                                                 << QStringList{"Error: Withdrawal failed"} << "";
        // A success body under 409 is still a failure, reported with the generic text.
        QTest::newRow("success under a refusal's status") << FakeResponse::json(409, J("{'status':'success'}")) << false
                                                          << QStringList{"Error: Withdrawal failed"} << "";
        // An HTML page gives no message to show, so the generic text is used.
        QTest::newRow("refused with a page") << FakeResponse::json(403, "<html>Forbidden</html>") << false
                                             << QStringList{"Error: Withdrawal failed"} << "";
    }
    void withdrawalOutcomes()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(bool, accepted);
        QFETCH(QStringList, messages);
        QFETCH(QString, dialog);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("POST", kWithdrawals, [answer](const RecordedRequest&) { return answer; });
        // An accepted withdrawal's wallet reload answers 1000, so the balance visibly changes from
        // the loaded 500000. Refused rows must keep 500000.
        m_backend.on("GET", kWallets, 200, J("{'status':'success','data':[{'id':'w-ngn','currency':'NGN','balance_cents':1000}]}"));
        // 29 is in minor units, and it is sent unchanged as amount_cents.
        auto result = launch(c->requestWithdrawal(QStringLiteral("bk-1"), 29));
        // The busy flag is set synchronously on launch. The second-press checks elsewhere depend
        // on this.
        QVERIFY(c->isWithdrawing());
        // The result is an optional bool. The optional gets a value once the task ends, and its
        // content says whether the withdrawal was accepted.
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        QCOMPARE(**result, accepted);
        QVERIFY(!c->isWithdrawing());
        QVERIFY(!c->isSubmitting());
        const auto posts = m_backend.requestsTo("POST", kWithdrawals);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(bodyOf(posts.first()), (QJsonObject{{"bank_account_id", "bk-1"}, {"amount_cents", 29}}));
        // A fresh identity check came first.
        QCOMPARE(m_backend.requests().first().path, kKyc);
        // Without a window the dialogs are said as a message.
        QStringList said = m_messages->lines();
        // For the e-mail row, the expected list gains the dialog's message with the "Error: "
        // prefix, since without a window the dialog is said as an error. That makes one expected
        // line for that row.
        if (!dialog.isEmpty())
            messages << "Error: " + PaymentsController::emailDialogMessage();
        QCOMPARE(said.size(), messages.size());
        // startsWith allows the said line to carry more after the expected text.
        for (int i = 0; i < said.size(); ++i)
            QVERIFY2(said[i].startsWith(messages[i]), qPrintable(said[i]));
        // An accepted withdrawal reloads the wallets, then the withdrawals.
        QCOMPARE(m_backend.count("GET", kWallets), accepted ? 1 : 0);
        // The withdrawals list is read again only after an accepted withdrawal, following the
        // wallets.
        QCOMPARE(m_backend.count("GET", kWithdrawals), accepted ? 1 : 0);
        // 1000 comes from the reload installed above, and 500000 is the balance from the first
        // load.
        QCOMPARE(c->balanceCents(), accepted ? qint64(1000) : qint64(500000));
    }

    // An unverified identity: the dialog, and nothing is sent.
    void unverifiedIdentitySendsNothing()
    {
        // The third argument sets the user's identity status to PENDING, which refuses the
        // withdrawal before any POST.
        answerBusiness(500000, true, "PENDING");
        auto c = loaded();
        QVERIFY(c);
        auto result = launch(c->requestWithdrawal(QStringLiteral("bk-1"), 500));
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        QCOMPARE(**result, false);
        QCOMPARE(m_backend.count("POST", kWithdrawals), 0);
        // One identity request: the fresh check the withdrawal makes before sending.
        QCOMPARE(m_backend.count("GET", kKyc), 1);
        QCOMPARE(m_messages->lines(), QStringList{"Error: " + PaymentsController::identityDialogMessage()});
        QVERIFY(!c->isWithdrawing());
    }

    // Never two withdrawals from one press: presses while one runs (in its
    // identity check or its request) send nothing.
    void oneWithdrawalAtATime_data()
    {
        QTest::addColumn<bool>("holdKyc");
        QTest::newRow("during the identity check") << true;
        QTest::newRow("during the request") << false;
    }
    void oneWithdrawalAtATime()
    {
        QFETCH(bool, holdKyc);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        // When holdKyc is set, the press is stuck in its identity check. Otherwise the identity
        // check passes and the POST itself is held.
        if (holdKyc)
            m_backend.on("GET", kKyc, gate.hold(FakeResponse::json(200, J("{'status':'success','data':{'user_kyc_status':'VERIFIED'}}"))));
        m_backend.on("POST", kWithdrawals,
                     holdKyc ? FakeHandler([](const RecordedRequest&) { return FakeResponse::json(200, J("{'status':'success'}")); })
                             : gate.hold(FakeResponse::json(200, J("{'status':'success'}"))));
        auto first = launch(c->requestWithdrawal(QStringLiteral("bk-1"), 5000));
        // Either the held identity request alone, or the identity request and then the held POST,
        // must be at the backend before the second press.
        QVERIFY(m_backend.waitForRequests(holdKyc ? 1 : 2));
        // The second press must resolve at once, with a value and false, without waiting for the
        // first.
        auto second = launch(c->requestWithdrawal(QStringLiteral("bk-1"), 5000));
        QVERIFY(second->has_value());
        QCOMPARE(**second, false);
        // The entry point that takes the amount as text, "50", is also refused while one
        // withdrawal runs. The POST count below shows this.
        c->startWithdrawal(QStringLiteral("bk-1"), QStringLiteral("50"));
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(first->has_value(), 10000);
        QCOMPARE(**first, true);
        // The withdrawals reload follows acceptance, so waiting for it means the first withdrawal
        // finished fully before the counts are checked.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", kWithdrawals) == 1, 10000);
        QCOMPARE(m_backend.count("POST", kWithdrawals), 1);
        // Only the first press ran an identity check. The refused presses asked nothing.
        QCOMPARE(m_backend.count("GET", kKyc), 1);
    }

    // The answer of an accepted withdrawal is lost (connection cut): the
    // page says it could not be confirmed, the wallet and withdrawals are
    // read again so that the outcome shows, and the request is never sent a
    // second time.
    void lostAnswerNotSentAgain()
    {
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        FakeResponse cut = FakeResponse::json(200, J("{'status':'success','message':'Withdrawal requested'}"));
        // The connection drops after a few bytes of a success body, so the client cannot tell
        // whether the backend took the withdrawal.
        cut.cutAfter = 4;
        m_backend.on("POST", kWithdrawals, [cut](const RecordedRequest&) { return cut; });
        // The backend took it: the balance that comes back is lower.
        m_backend.on("GET", kWallets, 200, J("{'status':'success','data':[{'id':'w-ngn','currency':'NGN','balance_cents':1000}]}"));
        // 499000 of the 500000 balance is asked for. The lower balance the backend returns, 1000,
        // is what shows it was taken.
        auto result = launch(c->requestWithdrawal(QStringLiteral("bk-1"), 499000));
        // The longer wait leaves room for the lost answer to be noticed and reported.
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 40000);
        QCOMPARE(**result, false);
        QCOMPARE(m_messages->lines(),
                 QStringList{"Error: Could not confirm the withdrawal. Check your withdrawals before trying again."});
        QTRY_COMPARE_WITH_TIMEOUT(c->balanceCents(), qint64(1000), 10000);
        QCOMPARE(m_backend.count("GET", kWithdrawals), 1);
        // Nothing more goes out by itself.
        QVERIFY(!m_backend.waitForRequests(m_backend.requests().size() + 1, 1500));
        QCOMPARE(m_backend.count("POST", kWithdrawals), 1);
        QVERIFY(!c->isWithdrawing());
    }

    // The same through the sheet's form: the backend records the withdrawal
    // and its answer cannot be read (the connection closes before or while
    // it comes, a gateway answers with its own page, a 200 whose body is not
    // JSON or nests too deep). The page says it could not confirm it, in its
    // own words, the balance and the withdrawals are read again and shown,
    // the sheet is told to close, and pressing Submit again sends nothing
    // until the user starts a new withdrawal.
    void lostAnswerThroughForm_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        const QByteArray accepted = J("{'status':'success','message':'Withdrawal requested'}");
        // Each unreadable kind wraps the same accepted body and becomes its own row under its own
        // name.
        for (const UnreadableAnswer& a : unreadableAnswers())
            QTest::newRow(a.name) << a.make(accepted);
        // A 200 with only part of its body.
        FakeResponse part = FakeResponse::json(200, accepted);
        part.cutAfter = 6;
        QTest::newRow("part of the body") << part;
    }
    void lostAnswerThroughForm()
    {
        QFETCH(FakeResponse, answer);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("POST", kWithdrawals, [answer](const RecordedRequest&) { return answer; });
        // Both re-reads answer with values that differ from the loaded ones: a lower balance and
        // one withdrawal "wd-1". This makes it visible that they were read again and shown.
        m_backend.on("GET", kWallets, 200, J("{'status':'success','data':[{'id':'w-ngn','currency':'NGN','balance_cents':494900}]}"));
        m_backend.on("GET", kWithdrawals, 200, J("{'status':'success','data':[{'id':'wd-1','amount_cents':5000}]}"));
        WithdrawalFormController form;
        form.setController(c.get());
        // The form signals a confirmed success with finished and a lost answer with
        // unconfirmedSubmission. Only the second may fire here.
        QSignalSpy finished(&form, &WithdrawalFormController::finished);
        QSignalSpy unconfirmed(&form, &WithdrawalFormController::unconfirmedSubmission);
        form.setAmountText("50");
        // Submit is offered only once the fee for "50" (5000 cents) is known.
        QTRY_VERIFY_WITH_TIMEOUT(form.feeKnown() && form.canSubmit(), 10000);
        form.submit();
        // A long timeout, since a lost answer can take a while to be reported.
        QTRY_COMPARE_WITH_TIMEOUT(unconfirmed.size(), 1, 40000);
        QCOMPARE(finished.size(), 0);
        QCOMPARE(m_messages->lines(),
                 QStringList{"Error: Could not confirm the withdrawal. Check your withdrawals before trying again."});
        // The message must read in the page's own words and not like a parser's error text.
        QVERIFY(!soundsLikeAParser(m_messages->lines().join(' ')));
        // Read again, and shown.
        QCOMPARE(m_backend.count("GET", kWallets), 1);
        QCOMPARE(m_backend.count("GET", kWithdrawals), 1);
        QCOMPARE(c->balanceCents(), qint64(494900));
        QCOMPARE(descriptions(c->withdrawals(), "id"), QStringList{"wd-1"});
        // 494900 minor units are formatted as 4949.0 naira, the same way the card formats it.
        QCOMPARE(c->walletCard().value("balanceText").toString(),
                 CurrencyFormatter::formatPrice(QStringLiteral("NGN"), 4949.0));
        // The same submission is not offered again.
        QVERIFY(!form.canSubmit());
        QVERIFY(!c->isWithdrawing());
        // Both a programmatic submit and a press return at once without a request. The POST count
        // below stays at one.
        auto again = launch(form.submitTask());
        QVERIFY(again->has_value());
        QCOMPARE(**again, false);
        form.submit();
        QCOMPARE(m_backend.count("POST", kWithdrawals), 1);
        // A new amount is a new, deliberate withdrawal.
        form.setAmountText("20");
        QTRY_VERIFY_WITH_TIMEOUT(form.feeKnown() && form.canSubmit(), 10000);
        QCOMPARE(m_backend.count("POST", kWithdrawals), 1);
    }

    // The user signs out while the withdrawal is on its way and another
    // signs in; the old answer is then lost. Nothing of it reaches the new
    // user (no message, no re-read, no signal to the sheet, no busy flag
    // left), and the new user's own withdrawal goes out once, under their
    // sign-in.
    void lostAnswerAfterSignOut()
    {
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        FakeResponse cut = FakeResponse::json(200, J("{'status':'success'}"));
        // cutAfter 0 sends no body at all. The gate then holds even that until the new session is
        // in place.
        cut.cutAfter = 0;
        m_backend.on("POST", kWithdrawals, gate.hold(cut));
        WithdrawalFormController form;
        form.setController(c.get());
        QSignalSpy finished(&form, &WithdrawalFormController::finished);
        QSignalSpy unconfirmed(&form, &WithdrawalFormController::unconfirmedSubmission);
        form.setAmountText("50");
        QTRY_VERIFY_WITH_TIMEOUT(form.feeKnown() && form.canSubmit(), 10000);
        form.submit();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kWithdrawals), 1, 10000);
        // Submit is withdrawn while the POST is in flight.
        QVERIFY(!form.canSubmit());
        // The session is cleared and another user signs in before the held answer is let go.
        SessionManager::clearSession();
        changeSession(SessionChange::OtherUser);
        gate.release();
        // The busy flag must fall once the old answer is lost, without any message or re-read.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isWithdrawing(), 40000);
        // The form becomes submittable again, so the new user is not left with a blocked sheet.
        QTRY_VERIFY_WITH_TIMEOUT(form.canSubmit(), 10000);
        QCOMPARE(m_messages->lines(), QStringList());
        QCOMPARE(m_backend.count("GET", kWallets), 0);
        QCOMPARE(m_backend.count("GET", kWithdrawals), 0);
        QCOMPARE(unconfirmed.size(), 0);
        QCOMPARE(finished.size(), 0);
        // The first load's balance stays because no wallet re-read was made for the old answer.
        QCOMPARE(c->balanceCents(), qint64(500000));

        // The second user's withdrawal: a sheet of its own, sent once.
        m_backend.on("POST", kWithdrawals, 200, J("{'status':'success'}"));
        WithdrawalFormController next;
        next.setController(c.get());
        QSignalSpy nextFinished(&next, &WithdrawalFormController::finished);
        next.setAmountText("20");
        QTRY_VERIFY_WITH_TIMEOUT(next.feeKnown() && next.canSubmit(), 10000);
        next.submit();
        QTRY_COMPARE_WITH_TIMEOUT(nextFinished.size(), 1, 10000);
        const auto posts = m_backend.requestsTo("POST", kWithdrawals);
        QCOMPARE(posts.size(), 2);
        // "20" becomes 2000 minor units.
        QCOMPARE(bodyOf(posts.last()).value("amount_cents").toInt(), 2000);
        // The new POST carries the current session's authorization, which differs from the first
        // POST's.
        QVERIFY(posts.last().header("Authorization").endsWith(SessionManager::getAuth()));
        QVERIFY(posts.first().header("Authorization") != posts.last().header("Authorization"));
    }

    // A session change while the withdrawal is on its way: its answer
    // shows nothing and reloads nothing.
    void sessionChangeDuringWithdrawal_data() { sessionChangeRows(); }
    void sessionChangeDuringWithdrawal()
    {
        QFETCH(int, change);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("POST", kWithdrawals, gate.hold(FakeResponse::json(200, J("{'status':'success'}"))));
        auto result = launch(c->requestWithdrawal(QStringLiteral("bk-1"), 5000));
        // The identity check and the held POST are both at the backend before the session changes.
        QVERIFY(m_backend.waitForRequests(2));
        changeSession(SessionChange(change));
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        // The task still ends, with false, so a caller waiting on it is never left hanging.
        QCOMPARE(**result, false);
        QCOMPARE(m_messages->lines(), QStringList());
        QCOMPARE(m_backend.count("GET", kWallets), 0);
        QVERIFY(!c->isWithdrawing());
    }

    // The page's controller goes (its route left) while the withdrawal is
    // on its way: nothing is written or said, and nothing crashes.
    void controllerGoneDuringWithdrawal()
    {
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        Gate gate;
        m_backend.on("POST", kWithdrawals, gate.hold(FakeResponse::json(200, J("{'status':'success'}"))));
        auto result = launch(c->requestWithdrawal(QStringLiteral("bk-1"), 5000));
        QVERIFY(m_backend.waitForRequests(2));
        // Destroys the controller while its withdrawal waits at the backend. The launched task
        // must still complete, with false.
        c.reset();
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(result->has_value(), 10000);
        QCOMPARE(**result, false);
        QCOMPARE(m_messages->lines(), QStringList());
        QCOMPARE(m_backend.count("GET", kWallets), 0);
    }

    // The bank operations' messages and results.
    void bankOperations_data()
    {
        QTest::addColumn<QString>("operation");   // add, modify, verify
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        QTest::newRow("add accepted") << "add" << FakeResponse::json(200, J("{'status':'success','data':{'id':'bk-9'}}"))
                                      << true << "Success: Bank OTP sent to email";
        QTest::newRow("add refused") << "add" << FakeResponse::json(400, J("{'status':'error','message':'Bad account'}"))
                                     << false << "Error: Bad account";
        QTest::newRow("modify accepted") << "modify" << FakeResponse::json(200, J("{'status':'success','message':'Code sent'}"))
                                         << true << "Success: Code sent";
        QTest::newRow("modify refused") << "modify" << FakeResponse::json(400, J("{'status':'error'}")) << false
                                        << "Error: Failed to modify bank account";
        QTest::newRow("verify accepted") << "verify" << FakeResponse::json(200, J("{'status':'success'}")) << true
                                         << "Success: Bank account verified successfully";
        QTest::newRow("verify refused") << "verify" << FakeResponse::json(400, J("{'status':'error'}")) << false
                                        << "Error: Failed to verify bank account";
    }
    void bankOperations()
    {
        QFETCH(QString, operation);
        QFETCH(FakeResponse, answer);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        // add and modify go to their own paths under /api/payments/banks/, and verify goes to
        // /api/payments/banks/verify.
        const QString path = operation == "verify" ? "/api/payments/banks/verify" : "/api/payments/banks/" + operation;
        m_backend.on("POST", path, [answer](const RecordedRequest&) { return answer; });
        bool result = false;
        if (operation == "verify") {
            // "123456" is the OTP, sent in the body and checked against the log at the end.
            auto r = launch(c->verifyBank("bk-1", "123456"));
            QVERIFY(c->isSubmitting());
            QTRY_VERIFY_WITH_TIMEOUT(r->has_value(), 10000);
            result = **r;
            QCOMPARE(bodyOf(m_backend.requestsTo("POST", path).first()),
                     (QJsonObject{{"bank_account_id", "bk-1"}, {"otp", "123456"}}));
            // Reloaded on success, with the selected wallet's currency.
            QCOMPARE(m_backend.count("GET", kBanks), accepted ? 1 : 0);
            if (accepted)
                QCOMPARE(m_backend.requestsTo("GET", kBanks).first().query.value("currency"), QStringLiteral("NGN"));
        } else {
            const QVariantMap body{{"currency", "NGN"}, {"account_number", "0123456789"}};
            auto r = launch(operation == "add" ? c->addBank(body) : c->modifyBank(body));
            QVERIFY(c->isSubmitting());
            QTRY_VERIFY_WITH_TIMEOUT(r->has_value(), 10000);
            // add and modify yield an optional holding an optional result. The operation counts as
            // accepted when the inner optional has a value, for example the added account's data.
            result = r->value().has_value();
        }
        QCOMPARE(result, accepted);
        QVERIFY(!c->isSubmitting());
        QCOMPARE(m_messages->lines(), QStringList{message});
        // The OTP must appear in no captured log line.
        QCOMPARE(m_log.lineWithAny({"123456"}), QString());
    }

    // The payout permit PIN: needs the member's staff record; the code is
    // the answer's top-level "code" (a number as its digits), shown for 900
    // seconds and counted down once a second.
    void permitCode_data()
    {
        QTest::addColumn<QString>("staffId");
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("text code") << "st-1" << FakeResponse::json(200, J("{'status':'success','code':'482913'}"))
                                   << "482913" << "Success: Payout Permit PIN generated successfully";
        QTest::newRow("number code") << "st-1" << FakeResponse::json(200, J("{'status':'success','code':73920}"))
                                     << "73920" << "Success: Payout Permit PIN generated successfully";
        // The code is read only at the top level, so a code nested under "data" counts as a
        // failure.
        QTest::newRow("code only in data") << "st-1"
                                           << FakeResponse::json(200, J("{'status':'success','data':{'code':'1'}}"))
                                           << "" << "Error: Failed to generate PIN";
        QTest::newRow("refused") << "st-1" << FakeResponse::json(400, J("{'status':'error','message':'No balance'}"))
                                 << "" << "Error: No balance";
        // With an empty staff id no request is made and the error is said instead.
        QTest::newRow("no staff record") << "" << FakeResponse::json(200, J("{'status':'success','code':'1'}")) << ""
                                         << "Error: Staff record not found";
    }
    void permitCode()
    {
        QFETCH(QString, staffId);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, code);
        QFETCH(QString, message);
        // The staff id travels in the dashboard stats. The row's empty value gives a member with
        // no staff record.
        m_backend.on("GET", kStats, 200,
                     QStringLiteral("{\"status\":\"success\",\"data\":{\"business_currency\":\"NGN\",\"staff_id\":\"%1\"}}")
                         .arg(staffId)
                         .toUtf8());
        m_backend.on("GET", "/api/business/memberships", 200, "[]");
        auto* home = ServiceRegistry::instance().put(new BusinessHomeController());
        QTRY_VERIFY_WITH_TIMEOUT(home->businessCurrency() == "NGN" && !home->isDashboardLoading(), 10000);
        QCOMPARE(home->staffId(), staffId);
        // The handler uses st-1 regardless of the row. The no-staff row expects zero requests to
        // it.
        m_backend.on("POST", "/api/staff/st-1/permit-code", [answer](const RecordedRequest&) { return answer; });
        PaymentsController c;
        auto done = launch(c.generatePermitCode());
        // Without a staff record the task ends without a request, so the busy flag is checked only
        // when a request goes out.
        if (!staffId.isEmpty())
            QVERIFY(c.isGeneratingPermit());
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(!c.isGeneratingPermit());
        QCOMPARE(c.permitCode(), code);
        QCOMPARE(m_messages->lines(), QStringList{message});
        QCOMPARE(m_backend.count("POST", "/api/staff/st-1/permit-code"), staffId.isEmpty() ? 0 : 1);
        if (code.isEmpty()) {
            // A failed generation leaves no countdown timer.
            QVERIFY(!c.permitTimer());
            return;
        }
        QCOMPARE(c.permitSecondsLeft(), PaymentsController::kPermitLifetimeSeconds);
        QVERIFY(c.permitTimer() && c.permitTimer()->isActive());
        // Within 5 s the countdown must tick once, from the lifetime to one second less.
        QTRY_COMPARE_WITH_TIMEOUT(c.permitSecondsLeft(), PaymentsController::kPermitLifetimeSeconds - 1, 5000);
        QCOMPARE(m_log.lineWithAny({code}), QString());
        // Closing the page stops the countdown and drops its timer.
        c.onClose();
        QVERIFY(!c.permitTimer());
    }

    // ---- readers

    // The Withdraw button's checks: a balance, and a verified account.
    void withdrawRefusal_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QString>("banks");   // "none", "unverified", "verified"
        QTest::addColumn<QString>("refusal");
        QTest::newRow("zero balance") << qint64(0) << "verified" << "Insufficient balance";
        // A balance below 0 is no amount: unavailable, not 0.
        QTest::newRow("negative balance") << qint64(-5) << "verified" << PaymentsController::balanceUnavailableText();
        QTest::newRow("no bank") << qint64(1) << "none" << "Add a verified bank account for NGN first";
        QTest::newRow("unverified bank") << qint64(1) << "unverified" << "Add a verified bank account for NGN first";
        QTest::newRow("may open") << qint64(1) << "verified" << "";
    }
    void withdrawRefusal()
    {
        QFETCH(qint64, balance);
        QFETCH(QString, banks);
        QFETCH(QString, refusal);
        // The second argument sets the one account's is_verified. Both "none" and "unverified"
        // pass false here.
        answerBusiness(balance, banks == "verified");
        // "none" replaces the bank list with an empty one, so there is no account rather than an
        // unverified one.
        if (banks == "none")
            m_backend.on("GET", kBanks, 200, J("{'status':'success','data':[]}"));
        auto c = loaded();
        QVERIFY(c);
        QCOMPARE(c->withdrawRefusal(), refusal);
    }

    // What an activity entry shows. An entry of no amount (the wallet's
    // opening, or an amount that cannot be read) is neither money in nor
    // money out: no sign, drawn neutral.
    void transactionRow_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QTest::addColumn<bool>("credit");
        QTest::addColumn<bool>("neutral");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("amount");
        QTest::newRow("credit") << QVariantMap{{"is_credit", true}, {"amount_cents", 150000}, {"description", "Sale"}}
                                << true << false << "Sale" << "+₦1,500.00";
        // A "type" of CREDIT makes the entry a credit even with is_credit false. "amount" is read
        // when "amount_cents" is absent and is also in minor units, so 5 gives +₦0.05.
        QTest::newRow("type CREDIT") << QVariantMap{{"is_credit", false}, {"type", "CREDIT"}, {"amount", 5}} << true
                                     << false << "Transaction" << "+₦0.05";
        // 123456789 minor units are 1,234,567.89 with grouping, shown as a debit.
        QTest::newRow("debit") << QVariantMap{{"type", "DEBIT"}, {"amount_cents", 123456789}} << false << false
                               << "Transaction" << "-₦1,234,567.89";
        QTest::newRow("debit of one minor unit") << QVariantMap{{"is_credit", false}, {"amount_cents", 1}} << false
                                                 << false << "Transaction" << "-₦0.01";
        // With neither is_credit nor type, the entry is a debit. The text "1250" gives -₦12.50.
        QTest::newRow("text amount") << QVariantMap{{"amount_cents", "1250"}} << false << false << "Transaction"
                                     << "-₦12.50";
        // A zero amount is neutral: no sign, even though is_credit is false.
        QTest::newRow("wallet opened")
            << QVariantMap{{"is_credit", false}, {"amount_cents", 0}, {"description", "Wallet opened"}} << false << true
            << "Wallet opened" << "₦0.00";
        // A text that is no number is treated like a missing amount: neutral and ₦0.00.
        QTest::newRow("text not a number") << QVariantMap{{"amount_cents", "abc"}} << false << true << "Transaction"
                                           << "₦0.00";
        // An empty record falls back to the title "Transaction".
        QTest::newRow("no amount") << QVariantMap{} << false << true << "Transaction" << "₦0.00";
    }
    void transactionRow()
    {
        QFETCH(QVariantMap, record);
        QFETCH(bool, credit);
        QFETCH(bool, neutral);
        QFETCH(QString, title);
        QFETCH(QString, amount);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        const QVariantMap row = c->transactionRow(record);
        QCOMPARE(row.value("credit").toBool(), credit);
        QCOMPARE(row.value("neutral").toBool(), neutral);
        QCOMPARE(row.value("title").toString(), title);
        QCOMPARE(row.value("amountText").toString(), amount);
        QCOMPARE(row.value("subtitle").toString(), QString());
    }

    // The time of an entry, in local time with day and hour padded.
    void transactionTime()
    {
        PaymentsController c;
        // 14:07 UTC is shown in local time, so the expected line depends on the process time zone.
        const QDateTime utc(QDate(2025, 3, 5), QTime(14, 7), Qt::UTC);
        // The offset is taken at the test instant itself, so it reflects the zone's rule on that
        // date.
        const int offset = utc.toLocalTime().offsetFromUtc();
        const QHash<int, QString> expected{
            {0, QString::fromUtf8("Mar 05, 2025 \u2022 02:07 PM")},
            {-8 * 3600, QString::fromUtf8("Mar 05, 2025 \u2022 06:07 AM")},
            {3600, QString::fromUtf8("Mar 05, 2025 \u2022 03:07 PM")},
            {9 * 3600, QString::fromUtf8("Mar 05, 2025 \u2022 11:07 PM")},
        };
        // Only the four offsets in the table have an expected line. In any other zone the test is
        // skipped rather than failed.
        if (!expected.contains(offset))
            QSKIP("no expectation for this zone");
        QCOMPARE(c.transactionRow({{"created_at", "2025-03-05T14:07:00Z"}}).value("subtitle").toString(),
                 expected.value(offset));
        // A created_at that does not parse as an ISO date gives no subtitle.
        QCOMPARE(c.transactionRow({{"created_at", "yesterday"}}).value("subtitle").toString(), QString());
    }

    // Amounts are read from their decimal text exactly, whatever the
    // process locale.
    void amounts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("cents");   // -1: cannot be read
        QTest::newRow("0.29") << "0.29" << qint64(29);
        QTest::newRow("50") << "50" << qint64(5000);
        // 10.125 is 1012.5 minor units, and the half rounds away from zero to 1013.
        QTest::newRow("exact half away from zero") << "10.125" << qint64(1013);
        // The double nearest 1.005 lies just below it, so arithmetic in double would give 100.
        // Reading the decimal text exactly gives 101.
        QTest::newRow("1.005 is 101, not 100") << "1.005" << qint64(101);
        QTest::newRow("blanks") << " 12.5 " << qint64(1250);
        // A comma is not accepted as the decimal mark, so -1 means unreadable, not 1250.
        QTest::newRow("decimal comma") << "12,50" << qint64(-1);
        QTest::newRow("grouping") << "1,000.00" << qint64(-1);
        QTest::newRow("empty") << "" << qint64(-1);
        // "0" reads as 0, not -1. The form then refuses it as an invalid amount without looking up
        // a fee.
        QTest::newRow("zero") << "0" << qint64(0);
    }
    void amounts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, cents);
        QCOMPARE(PaymentsController::amountCentsOf(text), cents);
    }

    // ---- the withdrawal form

    // The fee follows the amount in the field: an answer for an earlier
    // amount is dropped, and Submit waits for the current amount's fee.
    void staleFeeIgnored()
    {
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        Gate early;
        Gate late;
        // The lookup for 5000 is held by one gate and every other amount by another, so the older
        // answer can be let out first.
        const FakeHandler first = early.hold(ok(QJsonObject{{"transfer_fee_cents", 999}}));
        const FakeHandler second = late.hold(ok(QJsonObject{{"transfer_fee_cents", 150}}));
        m_backend.on("GET", kFee, [first, second](const RecordedRequest& r) {
            return r.query.value("amount_cents") == "5000" ? first(r) : second(r);
        });
        WithdrawalFormController form;
        form.setController(c.get());
        // The only account, bk-1, is preselected when the form attaches to the controller.
        QCOMPARE(form.selectedBankId(), QStringLiteral("bk-1"));
        QVERIFY(form.canSubmit());
        form.setAmountText("50");
        // Setting the amount starts the fee lookup at once, and Submit stays closed until its
        // answer comes.
        QVERIFY(form.isCalculatingFee());
        QVERIFY(!form.canSubmit());
        form.setAmountText("60");
        // Both lookups, for 5000 and then 6000, are at the backend before either answers.
        QVERIFY(m_backend.waitForRequests(2));
        early.open();
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", kFee) == 2, 10000);
        // The older answer, with fee 999, gets time to arrive. The checks that follow show it was
        // dropped.
        QTest::qWait(300);   // the old answer has had time to land
        QVERIFY(form.isCalculatingFee());
        // The fee stays 0 rather than taking 999 from the answer for 5000.
        QCOMPARE(form.transferFeeCents(), qint64(0));
        QVERIFY(!form.canSubmit());
        // A press now sends nothing.
        auto pressed = launch(form.submitTask());
        QVERIFY(pressed->has_value());
        QCOMPARE(**pressed, false);
        late.open();
        QTRY_VERIFY_WITH_TIMEOUT(!form.isCalculatingFee(), 10000);
        QCOMPARE(form.transferFeeCents(), qint64(150));
        // 6000 plus the fee of 150 gives 6150.
        QCOMPARE(form.totalDebitCents(), qint64(6150));
        QVERIFY(form.canSubmit());
        QStringList asked;
        for (const RecordedRequest& r : m_backend.requestsTo("GET", kFee))
            asked << r.target;
        // The targets are sorted because the order of arrival does not matter, only which amounts
        // were asked.
        asked.sort();
        QCOMPARE(asked, (QStringList{"/api/payments/withdrawals/fee?amount_cents=5000&currency=NGN",
                                     "/api/payments/withdrawals/fee?amount_cents=6000&currency=NGN"}));
        QCOMPARE(m_backend.count("POST", kWithdrawals), 0);
    }

    // Clearing the amount, or 0, or unreadable text: no lookup, fee 0, and
    // an answer still on its way is dropped.
    void noLookupWithoutAmount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("cleared") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("decimal comma") << "12,50";
    }
    void noLookupWithoutAmount()
    {
        QFETCH(QString, text);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        WithdrawalFormController form;
        form.setController(c.get());
        // "10" is 1000 minor units, and the fake's fee is 1000 / 100 = 10.
        form.setAmountText("10");
        QTRY_VERIFY_WITH_TIMEOUT(form.feeKnown(), 10000);
        QCOMPARE(form.transferFeeCents(), qint64(10));
        // Only requests made after the text changes are counted.
        m_backend.clearLog();
        form.setAmountText(text);
        QCOMPARE(form.transferFeeCents(), qint64(0));
        QVERIFY(!form.isCalculatingFee());
        QCOMPARE(form.amountCents(), qint64(0));
        QCOMPARE(m_backend.count("GET", kFee), 0);
        auto pressed = launch(form.submitTask());
        QTRY_VERIFY_WITH_TIMEOUT(pressed->has_value(), 10000);
        // Submit refuses the empty, zero or unreadable amount with this message, without sending.
        QCOMPARE(m_messages->lines(), QStringList{"Error: Invalid amount"});
        QCOMPARE(m_backend.count("POST", kWithdrawals), 0);
    }

    // Submit's checks against the balance: a total equal to it is sent,
    // one minor unit more is refused.
    void submitAgainstBalance_data()
    {
        QTest::addColumn<qint64>("fee");
        QTest::addColumn<bool>("sent");
        QTest::newRow("total equals the balance") << qint64(0) << true;
        QTest::newRow("one minor unit above") << qint64(1) << false;
    }
    void submitAgainstBalance()
    {
        QFETCH(qint64, fee);
        QFETCH(bool, sent);
        // The balance is 5000 and "50" is 5000 minor units. A fee of 0 gives a total of 5000,
        // which equals the balance and is sent. A fee of 1 gives 5001, which is refused.
        answerBusiness(5000);
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("GET", kFee, [fee](const RecordedRequest&) { return ok(QJsonObject{{"transfer_fee_cents", fee}}); });
        m_backend.on("POST", kWithdrawals, 200, J("{'status':'success'}"));
        WithdrawalFormController form;
        form.setController(c.get());
        QSignalSpy finished(&form, &WithdrawalFormController::finished);
        form.setAmountText("50");
        QTRY_VERIFY_WITH_TIMEOUT(form.feeKnown(), 10000);
        form.submit();
        if (sent) {
            QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
            QCOMPARE(bodyOf(m_backend.requestsTo("POST", kWithdrawals).first()).value("amount_cents").toInt(), 5000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(),
                                      QStringList{"Error: Total debit (amount + fee) exceeds available balance"}, 10000);
            QCOMPARE(m_backend.count("POST", kWithdrawals), 0);
            QCOMPARE(finished.size(), 0);
        }
    }

    // A fee counts only with a 2xx status: a fee in a body under another
    // status is a failed lookup.
    void feeNeeds2xx_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("known");
        QTest::newRow("200") << 200 << true;
        QTest::newRow("400") << 400 << false;
        QTest::newRow("404") << 404 << false;
        QTest::newRow("500") << 500 << false;
    }
    void feeNeeds2xx()
    {
        QFETCH(int, status);
        QFETCH(bool, known);
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        // The fee sits under data.transfer_fee_cents, and only the status varies between rows.
        m_backend.on("GET", kFee, status, J("{'status':'success','data':{'transfer_fee_cents':75}}"));
        WithdrawalFormController form;
        form.setController(c.get());
        form.setAmountText("20");
        QTRY_VERIFY_WITH_TIMEOUT(form.feeKnown() || form.feeFailed(), 10000);
        QCOMPARE(form.feeKnown(), known);
        QCOMPARE(form.feeFailed(), !known);
        if (known)
            QCOMPARE(form.transferFeeCents(), qint64(75));
    }

    // A failed fee lookup: Submit says so and asks again; nothing is sent
    // with a fee that belongs to no amount.
    void failedFeeLookup()
    {
        answerBusiness();
        auto c = loaded();
        QVERIFY(c);
        m_backend.on("GET", kFee, 500, J("{'status':'error'}"));
        WithdrawalFormController form;
        form.setController(c.get());
        form.setAmountText("20");
        QTRY_VERIFY_WITH_TIMEOUT(form.feeFailed(), 10000);
        // Submit stays available after a failed lookup, so the press can report the failure and
        // ask again.
        QVERIFY(form.canSubmit());
        // The lookup that the press triggers will now succeed with 75.
        m_backend.on("GET", kFee, [](const RecordedRequest&) { return ok(QJsonObject{{"transfer_fee_cents", 75}}); });
        auto pressed = launch(form.submitTask());
        QTRY_VERIFY_WITH_TIMEOUT(pressed->has_value(), 10000);
        QCOMPARE(**pressed, false);
        QCOMPARE(m_messages->lines(), QStringList{"Error: The transfer fee could not be calculated. Please try again."});
        // The press asked for the fee again, and that answer lands as 75, with still nothing sent.
        QTRY_VERIFY_WITH_TIMEOUT(form.feeKnown(), 10000);
        QCOMPARE(form.transferFeeCents(), qint64(75));
        QCOMPARE(m_backend.count("POST", kWithdrawals), 0);
    }

    // ---- numbers from outside

    // A fee answer that is not an amount (negative, beyond the money limit,
    // beyond 64 bits, a text): the fee and the total read "Unavailable",
    // never a figure made of it, and Submit refuses with the reason; nothing
    // is sent, whatever the balance.
    void unreadableFeeOnSheet_data()
    {
        QTest::addColumn<QByteArray>("fee");   // the JSON text of "transfer_fee_cents"
        QTest::newRow("-500") << QByteArray("-500");
        QTest::newRow("1e30") << QByteArray("1e30");
        // This value fits in 64 bits but is above the money limit, so it is refused on the limit
        // and not on overflow.
        QTest::newRow("2^63-1") << QByteArray("9223372036854775807");
        QTest::newRow("2^64-1") << QByteArray("18446744073709551615");
        QTest::newRow("1.7e308") << QByteArray("1.7e308");
        QTest::newRow("a text") << QByteArray("\"75\"");
        // One above the money limit, which makes that limit 900000000000000 minor units.
        QTest::newRow("one above the money limit") << QByteArray("900000000000001");
    }
    void unreadableFeeOnSheet()
    {
        QFETCH(QByteArray, fee);
        answerBusiness(500000);
        // The raw JSON text is spliced in, so numbers such as 1e30 or 2^64-1 reach the parser
        // exactly as written.
        m_backend.on("GET", kFee, 200, "{\"status\":\"success\",\"data\":{\"transfer_fee_cents\":" + fee + "}}");
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        // "10.00" is 1000 minor units. The amount line must still read ₦10.00 while the fee and
        // total cannot be read.
        QVERIFY(openWithdrawalSheet(*h, "10.00"));
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("withdrawalFeeLine")->property("text").toString(),
                                  QStringLiteral("Unavailable"), 10000);
        QCOMPARE(h->findItem("withdrawalTotalLine")->property("text").toString(), QStringLiteral("Unavailable"));
        QCOMPARE(h->findItem("withdrawalAmountLine")->property("text").toString(), QStringLiteral("₦10.00"));
        QQuickItem* submit = h->findItem("withdrawalSubmit");
        // Submit remains enabled so that pressing it gives the reason instead of doing nothing.
        QTRY_VERIFY(submit->isEnabled());
        m_messages->clear();
        QVERIFY(h->click(submit));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(),
                                  QStringList{"Error: The transfer fee could not be calculated. Please try again."}, 10000);
        // The busy flag falls back once the refusal is said. The sheet below stays open.
        QTRY_VERIFY_WITH_TIMEOUT(!ServiceRegistry::instance().find<PaymentsController>()->isWithdrawing(), 10000);
        QCOMPARE(m_backend.count("POST", kWithdrawals), 0);
        QVERIFY(h->findObject("withdrawalSheet"));
    }

    // A wallet balance that is not an amount: the card reads "Unavailable",
    // never 0.00, and Withdraw refuses with the reason; a sales rep's
    // commission card alike, with no payout PIN offered.
    void unreadableBalance_data()
    {
        QTest::addColumn<QByteArray>("balance");   // the JSON text of "balance_cents"
        QTest::addColumn<QString>("role");
        QTest::newRow("admin, -500") << QByteArray("-500") << "ADMIN";
        QTest::newRow("admin, 1e30") << QByteArray("1e30") << "ADMIN";
        QTest::newRow("admin, 2^64-1") << QByteArray("18446744073709551615") << "ADMIN";
        QTest::newRow("admin, a text of no number") << QByteArray("\"lots\"") << "ADMIN";
        QTest::newRow("sales rep, -500") << QByteArray("-500") << "SALES_REP";
        QTest::newRow("sales rep, 1.7e308") << QByteArray("1.7e308") << "SALES_REP";
    }
    void unreadableBalance()
    {
        QFETCH(QByteArray, balance);
        QFETCH(QString, role);
        answerBusiness();
        // The balance text is spliced raw into the wallet record, as the fee was on the sheet.
        m_backend.on("GET", kWallets, 200,
                     "{\"status\":\"success\",\"data\":[{\"id\":\"w-ngn\",\"currency\":\"NGN\",\"balance_cents\":" + balance
                         + "}]}");
        auto h = openBillingTab(role);
        QVERIFY(h);
        auto* c = ServiceRegistry::instance().find<PaymentsController>();
        // The controller marks the balance unavailable as soon as the tab has loaded.
        QVERIFY(c && c->balanceUnavailable());
        if (role == "SALES_REP") {
            QTRY_COMPARE_WITH_TIMEOUT(h->findItem("commissionAmount")->property("text").toString(),
                                      QStringLiteral("Unavailable"), 10000);
            // For a sales rep, the permit button is disabled and the refusal text explains why.
            QVERIFY(!h->findItem("generatePermitButton")->isEnabled());
            QVERIFY(h->shown("permitRefusalText"));
            QCOMPARE(h->findItem("permitRefusalText")->property("text").toString(),
                     PaymentsController::balanceUnavailableText());
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("walletBalance")->property("text").toString(), QStringLiteral("Unavailable"),
                                  10000);
        // Withdraw stays pressable, and the press reports the unavailable balance without opening
        // the sheet.
        QVERIFY(h->click(h->findItem("withdrawButton")));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{"Error: " + PaymentsController::balanceUnavailableText()},
                                  10000);
        QVERIFY(!h->findObject("withdrawalSheet"));
    }

    // ---- the page

    // The admin's page: the wallet card, the activity.
    void pageShowsWallet()
    {
        // 1234567 minor units are shown as 12345.67 naira.
        answerBusiness(1234567);
        // The second entry's amount is the text "2500", and the page shows it as -₦25.00.
        m_backend.on("GET", kTransactions, 200,
                     J("{'status':'success','data':[{'is_credit':true,'amount_cents':150000,'description':'Sale payout'},"
                       "{'type':'DEBIT','amount_cents':'2500','description':'Transfer'}]}"));
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("walletBalance")->property("text").toString(),
                                  CurrencyFormatter::formatPrice("NGN", 12345.67), 10000);
        QCOMPARE(h->findItem("billingTitle")->property("text").toString(), QStringLiteral("Revenue"));
        QCOMPARE(h->findItem("walletTitle")->property("text").toString(), QStringLiteral("NGN Revenue Wallet"));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("walletTransaction_1"), 10000);
        // Looks up a named child inside one activity entry, since every entry uses the same child
        // names.
        const auto in = [&](const char* entry, const char* name) {
            return h->findItem(QString::fromLatin1(entry))->findChild<QQuickItem*>(QString::fromLatin1(name));
        };
        QCOMPARE(in("walletTransaction_0", "walletTransactionAmount")->property("text").toString(),
                 QStringLiteral("+₦1,500.00"));
        QCOMPARE(in("walletTransaction_1", "walletTransactionAmount")->property("text").toString(),
                 QStringLiteral("-₦25.00"));
        QCOMPARE(in("walletTransaction_1", "walletTransactionTitle")->property("text").toString(),
                 QStringLiteral("Transfer"));
        QVERIFY(h->findItem("bankAccountSection"));
        QVERIFY(!h->findItem("salesRepRevenueView"));
        QVERIFY(h->findByAccessibleName("Refresh"));
    }

    // The Revenue tab shows the wallet as it is whenever it is chosen: a
    // payout made meanwhile on another tab (here the backend's balance
    // lowered) shows without pressing Refresh.
    void revenueReadAgainWhenShown()
    {
        // The handler reads the balance when it answers, not when it is installed, so storing a
        // new value later changes the next answer.
        auto balance = std::make_shared<std::atomic<qint64>>(4404950);
        answerBusiness();
        m_backend.on("GET", kWallets, [balance](const RecordedRequest&) {
            return ok(QJsonArray{wallet("w-ngn", "NGN", balance->load())});
        });
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("walletBalance")->property("text").toString(),
                                  CurrencyFormatter::formatPrice("NGN", 44049.50), 10000);
        auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
        QVERIFY(home);
        home->navigateToTabKey(QStringLiteral("dashboard"));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("billingWalletView"), 10000);
        // The balance changes while the tab is hidden, and 3644150 minor units will show as
        // 36441.50.
        balance->store(3644150);
        home->navigateToTabKey(QStringLiteral("billing"));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("billingWalletView"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("walletBalance")->property("text").toString(),
                                  CurrencyFormatter::formatPrice("NGN", 36441.50), 10000);
        // openBillingTab cleared the request log, so the single wallet request counted is the
        // re-read made when the tab was shown again.
        QCOMPARE(m_backend.count("GET", kWallets), 1);
    }

    // Refresh: while the load runs the body is only the progress indicator
    // (the app bar stays); a withdrawal's reload leaves the body in place.
    void refreshShowsProgressOnly()
    {
        answerBusiness();
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("walletCard") && h->findItem("walletCard")->isVisible(), 10000);
        Gate gate;
        // The working handler is kept so the gated one can answer the same way once released.
        const FakeHandler wallets = m_backend.handler("GET", kWallets);
        // The gate is captured by reference. It stays in scope until the test ends, after the held
        // request has been released.
        m_backend.on("GET", kWallets, [&gate, wallets](const RecordedRequest& r) {
            gate.hold(FakeResponse())(r);
            return wallets(r);
        });
        QVERIFY(h->click(h->findByAccessibleName("Refresh")));
        // During Refresh the body is hidden and only the progress indicator shows, while the title
        // stays visible.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("billingLoading")->isVisible(), 10000);
        QVERIFY(!h->findItem("billingBody")->isVisible());
        QVERIFY(h->findItem("billingTitle")->isVisible());
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("billingBody")->isVisible(), 10000);
        QVERIFY(!h->findItem("billingLoading")->isVisible());

        auto* c = ServiceRegistry::instance().find<PaymentsController>();
        QVERIFY(c);
        Gate again;
        m_backend.on("GET", kWallets, [&again, wallets](const RecordedRequest& r) {
            again.hold(FakeResponse())(r);
            return wallets(r);
        });
        // Counts the wallet requests so far, so the next check can wait for exactly one more.
        const int asked = m_backend.count("GET", kWallets);
        // fetchBalance reloads the wallet without switching the page to its progress view. The
        // body stays visible while the request is held.
        auto reload = launch(c->fetchBalance());
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", kWallets) == asked + 1, 10000);
        QVERIFY(h->findItem("billingBody")->isVisible());
        QVERIFY(!h->findItem("billingLoading")->isVisible());
        again.open();
        QTRY_VERIFY_WITH_TIMEOUT(*reload, 10000);
    }

    // A sales rep's page: its title and body.
    void salesRepPage()
    {
        answerBusiness();
        auto h = openBillingTab("SALES_REP");
        QVERIFY(h);
        QCOMPARE(h->findItem("billingTitle")->property("text").toString(), QStringLiteral("Affiliate Earnings & Payouts"));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("salesRepRevenueView") && h->findItem("salesRepRevenueView")->isVisible(),
                                 10000);
        // The wallet card exists on a sales rep's page but is hidden.
        QVERIFY(!h->findItem("walletCard")->isVisible());
    }

    // Withdraw refused: the sheet does not open and the reason is said.
    void withdrawRefusedOnPage_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<bool>("verifiedBank");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero balance") << qint64(0) << true << "Error: Insufficient balance";
        QTest::newRow("unverified account") << qint64(100) << false << "Error: Add a verified bank account for NGN first";
    }
    void withdrawRefusedOnPage()
    {
        QFETCH(qint64, balance);
        QFETCH(bool, verifiedBank);
        QFETCH(QString, message);
        answerBusiness(balance, verifiedBank);
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("withdrawButton") && h->findItem("withdrawButton")->isVisible(), 10000);
        // Clears earlier messages so that only the press's refusal is compared.
        m_messages->clear();
        QVERIFY(h->click(h->findItem("withdrawButton")));
        QTRY_COMPARE_WITH_TIMEOUT(m_messages->lines(), QStringList{message}, 10000);
        QVERIFY(!h->findObject("withdrawalSheet"));
    }

    // The sheet: the summary follows the amount, a double press sends one
    // request, and the sheet closes on success with the new balance.
    void withdrawThroughSheet()
    {
        answerBusiness(500000);
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("withdrawButton") && h->findItem("withdrawButton")->isVisible(), 10000);
        Gate gate;
        m_backend.on("POST", kWithdrawals, gate.hold(FakeResponse::json(200, J("{'status':'success'}"))));
        // "50" is 5000 minor units. The fake charges 50, so the sheet must show a fee of ₦0.50 and
        // a total of ₦50.50.
        QVERIFY(openWithdrawalSheet(*h, "50"));
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("withdrawalFeeLine")->property("text").toString(),
                                  QStringLiteral("₦0.50"), 10000);
        QCOMPARE(h->findItem("withdrawalAmountLine")->property("text").toString(), QStringLiteral("₦50.00"));
        QCOMPARE(h->findItem("withdrawalTotalLine")->property("text").toString(), QStringLiteral("₦50.50"));
        QQuickItem* submit = h->findItem("withdrawalSubmit");
        QTRY_VERIFY(submit->isEnabled());
        // 494950 is 500000 minus the 5000 withdrawn and the 50 fee, and it is read again after the
        // sheet closes.
        m_backend.on("GET", kWallets, 200, J("{'status':'success','data':[{'id':'w-ngn','currency':'NGN','balance_cents':494950}]}"));
        QVERIFY(h->click(submit));
        // The second press comes while the first request is held at the
        // backend.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kWithdrawals), 1, 10000);
        // The second press lands while the first POST is held. The count after the gate opens
        // stays at one.
        QVERIFY(h->pressAgain(submit));
        gate.open();
        // On success the sheet is removed, and the wallet card then shows the reloaded 4949.50.
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("withdrawalSheet") == nullptr, 10000);
        QCOMPARE(m_backend.count("POST", kWithdrawals), 1);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kWithdrawals).first()),
                 (QJsonObject{{"bank_account_id", "bk-1"}, {"amount_cents", 5000}}));
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("walletBalance")->property("text").toString(),
                                  CurrencyFormatter::formatPrice("NGN", 4949.50), 10000);
    }

    // The sheet when the withdrawal's answer is lost after the backend made
    // it: the page says it could not confirm it, the sheet closes (its
    // Submit is not offered again), and the wallet card shows the balance
    // read again.
    void lostWithdrawalOnPage()
    {
        answerBusiness(500000);
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("withdrawButton") && h->findItem("withdrawButton")->isVisible(), 10000);
        // Every POST gets a success body cut at zero bytes, so the page can never read the
        // outcome.
        m_backend.on("POST", kWithdrawals, [](const RecordedRequest&) {
            FakeResponse cut = FakeResponse::json(200, J("{'status':'success'}"));
            cut.cutAfter = 0;
            return cut;
        });
        QVERIFY(h->click(h->findItem("withdrawButton")));
        QVERIFY(h->waitForDialog("withdrawalSheet"));
        QTRY_VERIFY(h->findItem("withdrawalAmount"));
        QVERIFY(h->typeText(h->findItem("withdrawalAmount"), "50"));
        QQuickItem* submit = h->findItem("withdrawalSubmit");
        // Submit is pressed only once the fee for "50" is known, so the press sends the withdrawal
        // instead of being refused for the fee.
        QTRY_VERIFY_WITH_TIMEOUT(submit->isEnabled()
                                     && h->findItem("withdrawalFeeLine")->property("text").toString() == "₦0.50",
                                 10000);
        m_backend.on("GET", kWallets, 200, J("{'status':'success','data':[{'id':'w-ngn','currency':'NGN','balance_cents':494950}]}"));
        m_messages->clear();
        QVERIFY(h->click(submit));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("withdrawalSheet") == nullptr, 40000);
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("walletBalance")->property("text").toString(),
                                  CurrencyFormatter::formatPrice("NGN", 4949.50), 10000);
        QVERIFY(m_messages->lines().contains(
            "Error: Could not confirm the withdrawal. Check your withdrawals before trying again."));
        QCOMPARE(m_backend.count("POST", kWithdrawals), 1);
        // At least one withdrawals read follows the lost answer, so the outcome can show in the
        // list.
        QVERIFY(m_backend.count("GET", kWithdrawals) >= 1);
    }

    // An unverified identity from the sheet: the identity dialog over the
    // sheet, which stays open with its amount; nothing is sent. "Go to
    // Profile" opens the profile.
    void identityDialogFromSheet()
    {
        answerBusiness(500000, true, "PENDING");
        auto h = openBillingTab("ADMIN");
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("withdrawButton") && h->findItem("withdrawButton")->isVisible(), 10000);
        QVERIFY(h->click(h->findItem("withdrawButton")));
        QVERIFY(h->waitForDialog("withdrawalSheet"));
        QTRY_VERIFY(h->findItem("withdrawalAmount"));
        // "0.29" is 29 minor units. The fake's 29 / 100 fee is 0, so the fee line reads ₦0.00.
        QVERIFY(h->typeText(h->findItem("withdrawalAmount"), "0.29"));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("withdrawalSubmit")->isEnabled()
                                     && h->findItem("withdrawalFeeLine")->property("text").toString() == "₦0.00",
                                 10000);
        QVERIFY(h->click(h->findItem("withdrawalSubmit")));
        // The identity dialog opens over the sheet. The checks after it show the sheet and its
        // amount are kept.
        QObject* dialog = h->waitForDialog("withdrawalAccountDialog");
        QVERIFY(dialog);
        QCOMPARE(dialog->property("title").toString(), PaymentsController::identityDialogTitle());
        QCOMPARE(dialog->property("message").toString(), PaymentsController::identityDialogMessage());
        QVERIFY(h->findObject("withdrawalSheet"));
        QCOMPARE(h->findItem("withdrawalAmount")->property("text").toString(), QStringLiteral("0.29"));
        QCOMPARE(m_backend.count("POST", kWithdrawals), 0);
        QTRY_VERIFY(h->findByText("Go to Profile"));
        QVERIFY(h->click(h->findByText("Go to Profile")));
        // "Go to Profile" must reach the profile route, which the fixture started with.
        QTRY_VERIFY_WITH_TIMEOUT(Navigator::instance()->currentRoute() == QStringLiteral("/profile"), 10000);
    }

private:
    // Withdraw pressed on the page and `amount` typed into its sheet.
    bool openWithdrawalSheet(PageHarness& h, const QString& amount)
    {
        // Each step short-circuits, so the helper returns false at the first one that fails:
        // Withdraw not shown, the click failing, no sheet, or no amount field.
        if (!PageHarness::waitFor([&] { return h.findItem("withdrawButton") && h.findItem("withdrawButton")->isVisible(); })
            || !h.click(h.findItem("withdrawButton")) || !h.waitForDialog("withdrawalSheet")
            || !PageHarness::waitFor([&] { return h.findItem("withdrawalAmount") != nullptr; }))
            return false;
        // The result of typing is returned, so a caller's QVERIFY also covers entering the amount.
        return h.typeText(h.findItem("withdrawalAmount"), amount);
    }

    std::unique_ptr<PageHarness> openBillingTab(const QString& role)
    {
        // The role decides which page the tab shows: ADMIN gets the wallet view and SALES_REP the
        // earnings view.
        signIn(role);
        // A null harness means the billing tab never showed its wallet view.
        auto h = openBusinessTab(m_backend, QStringLiteral("billing"), QStringLiteral("billingWalletView"));
        if (!h)
            return nullptr;
        auto* c = ServiceRegistry::instance().find<PaymentsController>();
        // Waits until the controller has loaded and chosen a wallet and the page is idle, so tests
        // start from a settled page.
        if (!c || !PageHarness::waitFor([&] { return !c->isLoading() && c->hasSelectedWallet(); }) || !h->waitIdle())
            return nullptr;
        // Messages and requests from opening the tab are cleared, so each test counts only what
        // its own steps cause.
        m_messages->clear();
        m_backend.clearLog();
        return h;
    }
};

VENDROVA_TEST_MAIN_TZ(TestBilling, "Africa/Lagos")
#include "tst_billing.moc"
