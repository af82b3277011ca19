// Payments and ad campaigns against the fake backend: the query members of
// the wallet and bank reads, the postings, each class's reading of bad
// answers, and the click registration that carries no credentials.

#include "endpoint_harness.h"
#include "test_env.h"

#include "api/ad_campaigns_api.h"
#include "api/payments_api.h"
#include "core/log.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
// The same id is written out by hand inside the expected add-bank body below, so a change here
// must be copied into that raw string too.
const QString kBusiness = u"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71"_s;
// Builds the click path in every click row and test, as /api/ad-campaigns/<id>/click.
const QString kCampaign = u"ac-7f1e2d3c-4b5a-4968-8776-1a2b3c4d5e6f"_s;
// A body that is not JSON at all. It shows how each class reads an unreadable answer, depending on
// the status it arrives under.
const QByteArray kHtml = "<html><head><title>504 Gateway Time-out</title></head></html>";
// Goes in the error-kind column of rows where the call returns an answer instead of raising.
constexpr int kNoError = -1;

// Builds an error envelope by splicing the text in without escaping, so the text must hold no
// quote or backslash: fixed("Try later") gives {"status":"error","message":"Try later"}.
QByteArray fixed(const char* text)
{
    return "{\"status\":\"error\",\"message\":\"" + QByteArray(text) + "\"}";
}
} // namespace

// One harness is shared by every test function, and it holds the fake backend whose handlers and
// request log the tests reset or inspect.
class TestPaymentEndpoints : public QObject {
    Q_OBJECT
    std::unique_ptr<EndpointHarness> h;

private slots:
    // The harness is built once for the whole run, not per test.
    void initTestCase() { h = std::make_unique<EndpointHarness>(); }
    // Signs in before every test function, so each starts with a session whatever the last one did
    // to it.
    void init() { h->signIn(); }

    // Each row pairs a call with the method, path and query, raw body, auth mode and answer that
    // the backend must see and give back.
    void requests_data()
    {
        // The harness defines the columns, and the row lambda must stream its values in that same
        // column order.
        EndpointHarness::addRequestColumns();

        // Loads the fixture once and uses it both as the backend's reply and as the expected
        // result, so every request row also asserts that the answer comes back unchanged.
        const auto row = [](const char* name, Call call, const char* method, const QString& target, const QByteArray& body,
                            Auth auth, const char* fixture) {
            const QByteArray answer = Fixtures::load(QString::fromLatin1(fixture));
            QTest::newRow(name) << call << QString::fromLatin1(method) << target << body << auth << answer << answer;
        };

        row("user wallets", {[] { return PaymentsApi::getWalletList(u"user"_s); }}, "GET",
            u"/api/payments/wallet/list?type=user"_s, "", Auth::Bearer, "wallets_user");
        // The type is passed first, but the query puts business_id before type. Member order is
        // fixed per endpoint, and the expected string must match it exactly.
        row("business wallets: id first", {[] { return PaymentsApi::getWalletList(u"business"_s, kBusiness); }}, "GET",
            u"/api/payments/wallet/list?business_id="_s + kBusiness + u"&type=business"_s, "", Auth::Bearer, "wallets_business");
        // An empty business id is left out instead of being sent as business_id=.
        row("wallets: empty id left out", {[] { return PaymentsApi::getWalletList(u"user"_s, u""_s); }}, "GET",
            u"/api/payments/wallet/list?type=user"_s, "", Auth::Bearer, "wallets_user");
        // With no members at all the path has no trailing '?'.
        row("wallets: nothing given, no ?", {[] { return PaymentsApi::getWalletList(u""_s); }}, "GET",
            u"/api/payments/wallet/list"_s, "", Auth::Bearer, "wallets_user");
        // Transactions order their members as currency, business_id, type.
        row("transactions: currency, id, type", {[] { return PaymentsApi::getWalletTransactions(u"NGN"_s, u"business"_s, kBusiness); }},
            "GET", u"/api/payments/wallet/transactions?currency=NGN&business_id="_s + kBusiness + u"&type=business"_s, "",
            Auth::Bearer, "wallet_transactions");
        row("transactions: all empty, bare path", {[] { return PaymentsApi::getWalletTransactions(u""_s, u""_s, u""_s); }}, "GET",
            u"/api/payments/wallet/transactions"_s, "", Auth::Bearer, "wallet_transactions");
        // Withdrawals put business_id before currency, while banks below put currency first.
        row("withdrawals: id then currency", {[] { return PaymentsApi::getWithdrawals(kBusiness, u"NGN"_s); }}, "GET",
            u"/api/payments/withdrawals?business_id="_s + kBusiness + u"&currency=NGN"_s, "", Auth::Bearer, "withdrawals");
        row("withdrawals: no id", {[] { return PaymentsApi::getWithdrawals(u""_s, u"NGN"_s); }}, "GET",
            u"/api/payments/withdrawals?currency=NGN"_s, "", Auth::Bearer, "withdrawals");
        row("banks: currency then id", {[] { return PaymentsApi::getBanks(kBusiness, u"NGN"_s); }}, "GET",
            u"/api/payments/banks?currency=NGN&business_id="_s + kBusiness, "", Auth::Bearer, "banks");
        row("banks: no currency", {[] { return PaymentsApi::getBanks(kBusiness); }}, "GET",
            u"/api/payments/banks?business_id="_s + kBusiness, "", Auth::Bearer, "banks");
        // Values are percent-encoded, so "b 1&type=x" becomes b%201%26type%3Dx and cannot add a
        // type member of its own.
        row("banks: values cannot add members", {[] { return PaymentsApi::getBanks(u"b 1&type=x"_s, u"NGN"_s); }}, "GET",
            u"/api/payments/banks?currency=NGN&business_id=b%201%26type%3Dx"_s, "", Auth::Bearer, "banks");
        row("transfer countries", {[] { return PaymentsApi::getSupportedTransferCountries(u"NGN"_s); }}, "GET",
            u"/api/payments/banks/supported-countries?currency=NGN"_s, "", Auth::Bearer, "supported_countries");
        row("transfer countries: no currency", {[] { return PaymentsApi::getSupportedTransferCountries(u""_s); }}, "GET",
            u"/api/payments/banks/supported-countries"_s, "", Auth::Bearer, "supported_countries");
        row("supported banks", {[] { return PaymentsApi::getSupportedBanks(u"NG"_s); }}, "GET",
            u"/api/payments/banks/supported-list?country=NG"_s, "", Auth::Bearer, "supported_banks");
        // Unlike the other reads, supported-list sends its member even when empty, as country=.
        row("supported banks: empty country still sent", {[] { return PaymentsApi::getSupportedBanks(u""_s); }}, "GET",
            u"/api/payments/banks/supported-list?country="_s, "", Auth::Bearer, "supported_banks");
        // The amount travels as an integer in minor units in the query.
        row("withdrawal fee", {[] { return PaymentsApi::getWithdrawalFee(2500000, u"NGN"_s); }}, "GET",
            u"/api/payments/withdrawals/fee?amount_cents=2500000&currency=NGN"_s, "", Auth::Bearer, "withdrawal_fee");
        // addBank posts the caller's map as the body. The expected string lists the keys in the
        // order the map is filled here.
        row("add bank: the caller's map", {[] {
                Json bank = Json::object();
                bank["bank_code"] = "058";
                bank["account_number"] = "0123456789";
                bank["account_name"] = "MAMA PUT PROVISIONS LTD";
                bank["currency"] = "NGN";
                bank["business_id"] = kBusiness.toStdString();
                return PaymentsApi::addBank(bank);
            }},
            "POST", u"/api/payments/banks/add"_s,
            R"({"bank_code":"058","account_number":"0123456789","account_name":"MAMA PUT PROVISIONS LTD","currency":"NGN","business_id":"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71"})",
            Auth::Bearer, "bank_otp_sent");
        row("modify bank", {[] {
                Json bank = Json::object();
                bank["bank_account_id"] = "ba-1";
                bank["is_default"] = true;
                return PaymentsApi::modifyBank(bank);
            }},
            "POST", u"/api/payments/banks/modify"_s, R"({"bank_account_id":"ba-1","is_default":true})", Auth::Bearer,
            "bank_otp_sent");
        // The code is sent as a string next to the account id.
        row("verify bank", {[] { return PaymentsApi::verifyBank(u"ba-3"_s, u"481920"_s); }}, "POST",
            u"/api/payments/banks/verify"_s, R"({"bank_account_id":"ba-3","otp":"481920"})", Auth::Bearer, "bank_verified");
        row("resolve bank", {[] { return PaymentsApi::resolveBank(u"0123456789"_s, u"058"_s); }}, "POST",
            u"/api/payments/banks/resolve"_s, R"({"account_number":"0123456789","bank_code":"058"})", Auth::Bearer,
            "bank_resolved");
        // The amount is a JSON integer, 2500000, not a string or a decimal.
        row("withdraw: integer minor units", {[] { return PaymentsApi::requestWithdrawal(u"ba-1"_s, 2500000); }}, "POST",
            u"/api/payments/withdrawals"_s, R"({"bank_account_id":"ba-1","amount_cents":2500000})", Auth::Bearer,
            "withdrawal_requested");
        // The order id goes into the path, and the body is a gateway field the caller never
        // passes. This row and the next differ only in the fixture, so both answer shapes come
        // back as they are.
        row("pay an order by link", {[] { return PaymentsApi::payExistingOrder(u"o-3d5f7b9c-2e4a-4b6d-8f0c-1e3a5c7e9f12"_s); }},
            "POST", u"/api/payments/orders/o-3d5f7b9c-2e4a-4b6d-8f0c-1e3a5c7e9f12/pay"_s, R"({"payment_gateway":"flutterwave"})",
            Auth::Bearer, "pay_order_link");
        row("pay an order from the wallet", {[] { return PaymentsApi::payExistingOrder(u"o-1"_s); }}, "POST",
            u"/api/payments/orders/o-1/pay"_s, R"({"payment_gateway":"flutterwave"})", Auth::Bearer, "pay_order_completed");

        row("ad credit", {[] { return AdCampaignsApi::getAdCreditBalance(); }}, "GET", u"/api/ad-campaigns/balance"_s, "",
            Auth::Bearer, "ad_balance");
        // The list path ends in a slash, and launch posts to that same path.
        row("campaigns: trailing slash", {[] { return AdCampaignsApi::getCampaigns(); }}, "GET", u"/api/ad-campaigns/"_s, "",
            Auth::Bearer, "campaigns");
        // The body keeps the argument order: listing id, daily budget, bid, featured flag, with
        // both amounts as integers.
        row("launch", {[] { return AdCampaignsApi::launchCampaign(u"9a1b2c3d-4e5f-4a6b-8c7d-1e2f3a4b5c61"_s, 200000, 5000, true); }},
            "POST", u"/api/ad-campaigns/"_s,
            R"({"listing_id":"9a1b2c3d-4e5f-4a6b-8c7d-1e2f3a4b5c61","daily_budget":200000,"bid_amount":5000,"is_featured":true})",
            Auth::Bearer, "campaign_launched");
        row("funding code request", {[] { return AdCampaignsApi::requestFundingOtp(500000); }}, "POST",
            u"/api/ad-campaigns/fund/request"_s, R"({"amount_cents":500000})", Auth::Bearer, "funding_otp_sent");
        // The code stays a string, so its leading zeros survive in the body.
        row("funding code", {[] { return AdCampaignsApi::verifyFundingOtp(u"009911"_s); }}, "POST",
            u"/api/ad-campaigns/fund/verify"_s, R"({"otp":"009911"})", Auth::Bearer, "funding_verified");
        row("gateway funding", {[] { return AdCampaignsApi::initializeGatewayFunding(1000000); }}, "POST",
            u"/api/ad-campaigns/fund/gateway/initialize"_s, R"({"amount_cents":1000000})", Auth::Bearer, "gateway_funding");
        row("gateway verification", {[] { return AdCampaignsApi::verifyGatewayFunding(u"FLW-552910"_s); }}, "POST",
            u"/api/ad-campaigns/fund/gateway/verify"_s, R"({"transaction_id":"FLW-552910"})", Auth::Bearer, "funding_verified");
        // The only row here sent with Auth::None, and with an empty body.
        row("click: no body, no credentials", {[] { return AdCampaignsApi::registerClick(kCampaign); }}, "POST",
            u"/api/ad-campaigns/"_s + kCampaign + u"/click"_s, "", Auth::None, "click_registered");
    }
    // Runs one request row through the harness, which compares what the backend saw.
    void requests() { h->checkRequestRow(); }

    // Columns: call, status the backend answers with, body, expected result bytes (empty when the
    // call raises), and expected ApiError kind or kNoError.
    void answers_data()
    {
        EndpointHarness::addAnswerColumns();

        // Each call is built once and reused by rows that vary only the status and body.
        const Call withdrawals{[] { return PaymentsApi::getWithdrawals(kBusiness, u"NGN"_s); }};
        const Call withdraw{[] { return PaymentsApi::requestWithdrawal(u"ba-1"_s, 100); }};
        const Call verifyBank{[] { return PaymentsApi::verifyBank(u"ba-1"_s, u"1"_s); }};
        const Call pay{[] { return PaymentsApi::payExistingOrder(u"o-1"_s); }};
        const Call balance{[] { return AdCampaignsApi::getAdCreditBalance(); }};
        const Call campaigns{[] { return AdCampaignsApi::getCampaigns(); }};
        const Call launch{[] { return AdCampaignsApi::launchCampaign(u"l"_s, 1, 1, false); }};
        const Call fund{[] { return AdCampaignsApi::requestFundingOtp(1); }};
        const Call click{[] { return AdCampaignsApi::registerClick(kCampaign); }};
        // An error envelope used to check which statuses hand it back unchanged.
        const QByteArray refused = fixed("Insufficient balance");

        // A payments read gives a bare list back unchanged under 200.
        QTest::newRow("payments read: list returned") << withdrawals << 200 << QByteArray(R"([{"id":"wd-1"}])") << QByteArray(R"([{"id":"wd-1"}])") << kNoError;
        // Under 400 a read returns the error envelope instead of raising.
        QTest::newRow("payments read: error envelope") << withdrawals << 400 << refused << refused << kNoError;
        // A payments posting needs an object at 200, so a list raises TypeError, and the next row
        // shows a number does too.
        QTest::newRow("payments posting: list fails") << withdraw << 200 << QByteArray("[]") << QByteArray() << int(ApiError::TypeError);
        QTest::newRow("payments posting: number fails") << verifyBank << 200 << QByteArray("1") << QByteArray() << int(ApiError::TypeError);
        QTest::newRow("payments posting: envelope kept") << withdraw << 422 << refused << refused << kNoError;
        // A success body under 409 is replaced by a fixed "Withdrawal failed" envelope: the status
        // decides, not the body.
        QTest::newRow("withdraw: success under a refusal's status")
            << withdraw << 409 << QByteArray(R"({"status":"success"})") << fixed("Withdrawal failed") << kNoError;
        // A change answered with a 5xx may have been made: raised as unknown.
        QTest::newRow("withdraw: server error") << withdraw << 500 << QByteArray(R"({"status":"success"})") << QByteArray()
                                                << int(ApiError::ServerError);
        // A 504 gateway page raises ServerError, the same as the 500 above.
        QTest::newRow("withdraw: 504 gateway page") << withdraw << 504 << kHtml << QByteArray() << int(ApiError::ServerError);
        // The same page under 200 raises ParseError instead, because the status is judged before
        // the body.
        QTest::newRow("withdraw: 200 HTML") << withdraw << 200 << kHtml << QByteArray() << int(ApiError::ParseError);
        // 300 nested brackets are valid JSON but deeper than the reader accepts, so the result is
        // ParseError.
        QTest::newRow("withdraw: 200 too deep") << withdraw << 200 << QByteArray(300, '[') + QByteArray(300, ']')
                                                << QByteArray() << int(ApiError::ParseError);
        // Unlike withdraw, paying an order hands a list back at 200.
        QTest::newRow("pay order: list returned") << pay << 200 << QByteArray("[1]") << QByteArray("[1]") << kNoError;
        // An ad read wraps a bare list into a success envelope with it as data.
        QTest::newRow("ad read: list wrapped") << campaigns << 200 << QByteArray(R"([{"id":"c"}])") << QByteArray(R"({"status":"success","data":[{"id":"c"}]})") << kNoError;
        // An ad read does not raise even under 504. The page becomes an "Invalid response format"
        // envelope.
        QTest::newRow("ad read: HTML") << balance << 504 << kHtml << fixed("Invalid response format") << kNoError;
        // An ad posting turns a 200 list into that same envelope, where a payments posting would
        // raise TypeError.
        QTest::newRow("ad posting: list") << launch << 200 << QByteArray("[]") << fixed("Invalid response format") << kNoError;
        QTest::newRow("ad posting: HTML") << fund << 403 << kHtml << fixed("Invalid response format") << kNoError;
        // An ad posting raises ServerError under 502, while under 403 it returned the envelope.
        QTest::newRow("ad posting: gateway page") << fund << 502 << kHtml << QByteArray() << int(ApiError::ServerError);
        QTest::newRow("ad posting: envelope kept") << fund << 400 << refused << refused << kNoError;
        // A click follows the ad-posting pattern: 400 gives the envelope, and 500 raises.
        QTest::newRow("click: HTML") << click << 400 << kHtml << fixed("Invalid response format") << kNoError;
        QTest::newRow("click: server page") << click << 500 << kHtml << QByteArray() << int(ApiError::ServerError);
    }
    // Runs one answer row through the harness, which compares the result or the raised kind.
    void answers() { h->checkAnswerRow(); }

    // Every read counts only with a 2xx status: a body that looks like a
    // success under another status is an error with no data; a malformed
    // 200 is the reader's parse failure.
    void readsNeed2xx_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("data");        // the answer is a success with the body's data
        QTest::addColumn<QString>("message");  // the error's message (a prefix)
        // Each of these seven reads gets the same eight rows below, 56 rows in all.
        const QList<std::pair<const char*, Call>> reads = {
            {"wallets", {[] { return PaymentsApi::getWalletList(u"user"_s); }}},
            {"transactions", {[] { return PaymentsApi::getWalletTransactions(u"NGN"_s, u"user"_s); }}},
            {"withdrawals", {[] { return PaymentsApi::getWithdrawals(kBusiness, u"NGN"_s); }}},
            {"banks", {[] { return PaymentsApi::getBanks(kBusiness, u"NGN"_s); }}},
            {"transfer countries", {[] { return PaymentsApi::getSupportedTransferCountries(u"NGN"_s); }}},
            {"supported banks", {[] { return PaymentsApi::getSupportedBanks(u"NG"_s); }}},
            {"withdrawal fee", {[] { return PaymentsApi::getWithdrawalFee(100, u"NGN"_s); }}},
        };
        // Used as the true answer at 200 and as a misleading body under error statuses.
        const QByteArray success = R"({"status":"success","message":"Loaded","data":[{"id":"x-1"}]})";
        for (const auto& [name, call] : reads) {
            // Prefixes each tag with the read's name, such as "wallets: 200 with data", so tags
            // stay unique across reads.
            const auto row = [&](const char* what) -> QTestData& { return QTest::newRow(qPrintable(QString::fromLatin1(name) + u": "_s + QLatin1String(what))); };
            row("200 with data") << call << 200 << success << true << QString();
            row("400 success body") << call << 400 << success << false << QString();
            row("404 success body") << call << 404 << success << false << QString();
            row("500 success body") << call << 500 << success << false << QString();
            // Even a body that is no envelope gives an error without data under 500.
            row("500 bare list") << call << 500 << QByteArray(R"([{"id":"x-1"}])") << false << QString();
            // The body's message is kept even when its status member is missing.
            row("404 data without status") << call << 404 << QByteArray(R"({"message":"No such wallet","data":[{"id":"x-1"}]})")
                                           << false << u"No such wallet"_s;
            row("503 error envelope") << call << 503 << fixed("Try later") << false << u"Try later"_s;
            // The reader's words are logged, never handed on to be shown.
            row("200 malformed") << call << 200 << QByteArray(R"({"status":"success","data":[)") << false << QString();
        }
    }
    // Every read result must be an object, whether success or error.
    void readsNeed2xx()
    {
        QFETCH(Call, call);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, data);
        QFETCH(QString, message);
        const Json result = h->answerWith(call, status, body);
        QVERIFY(result.is_object());
        if (data) {
            // Both sides are serialized through jsonBytes, so the check is on the parsed value and
            // not on the raw bytes.
            QCOMPARE(QString::fromUtf8(jsonBytes(result)), QString::fromUtf8(jsonBytes(Json::parse(body.toStdString()))));
            return;
        }
        // Every non-success row must become an error envelope that carries no data.
        QCOMPARE(jsonText(result, "status"), u"error"_s);
        QVERIFY(!result.contains("data"));
        // startsWith alone accepts any message when the expected one is empty, so the second
        // clause makes an empty expectation demand an empty message.
        QVERIFY2(jsonText(result, "message").startsWith(message) && (message.isEmpty() == jsonText(result, "message").isEmpty()),
                 qPrintable(jsonText(result, "message")));
        // A parser's words never reach a message.
        QVERIFY2(!jsonText(result, "message").contains(u"json"_s, Qt::CaseInsensitive), qPrintable(jsonText(result, "message")));
    }

    // A body the reader cannot read: a failure without a message of its
    // own (the caller says its own), the reader's words only in the log.
    // The account-name look-up changes nothing: a gateway's page is handed
    // back as for a read.
    void paymentsParseFailureKeepsTheReadersWordsInTheLog_data()
    {
        QTest::addColumn<Call>("call");
        QTest::newRow("read") << Call{[] { return PaymentsApi::getBanks(kBusiness); }};
        QTest::newRow("look-up") << Call{[] { return PaymentsApi::resolveBank(u"1"_s, u"2"_s); }};
        // The data tag, not the call, selects the empty body in the test below, so renaming this
        // tag changes what is sent.
        QTest::newRow("empty body") << Call{[] { return PaymentsApi::getWithdrawalFee(1, u"NGN"_s); }};
    }
    void paymentsParseFailureKeepsTheReadersWordsInTheLog()
    {
        QFETCH(Call, call);
        QStringList lines;
        // Collects log lines. The scope guard removes the sink even when a failed QCOMPARE returns
        // early.
        const int sink = addLogSink([&lines](const QString& line) { lines << line; });
        const auto removeSink = qScopeGuard([sink] { removeLogSink(sink); });
        // Every row answers with 504 and is handed back, unlike the withdraw posting, which raises
        // under 504.
        const Json result = h->answerWith(call, 504, QTest::currentDataTag() == QByteArray("empty body") ? QByteArray() : kHtml);
        // The result must be exactly a bare error, with no message.
        QCOMPARE(QString::fromUtf8(jsonBytes(result)), u"{\"status\":\"error\"}"_s);
        // Exactly one log line carries the reader's failure, so it is logged once and only there.
        QCOMPARE(lines.filter(u"PaymentsApi: failed to parse response: "_s).size(), 1);
    }

    void clickRefusedWithoutSigningOut()
    {
        // A 401 to the unauthenticated click reaches the caller as its
        // envelope, and the session stays.
        const QByteArray envelope = fixed("Campaign inactive");
        // Answers with 401 to a click sent without credentials.
        const Json result = h->answerWith({[] { return AdCampaignsApi::registerClick(kCampaign); }}, 401, envelope);
        QCOMPARE(QString::fromUtf8(jsonBytes(result)), QString::fromUtf8(envelope));
        QVERIFY(SessionManager::isLoggedIn());
        // Comparing with the harness's token shows the session was neither cleared nor replaced.
        QCOMPARE(SessionManager::getAuth(), EndpointHarness::accessToken());
    }

    void clickInBackground()
    {
        // Sent without waiting; a failure of any kind is caught and logged
        // as one line naming the class, and nothing of the answer.
        QStringList lines;
        const int sink = addLogSink([&lines](const QString& line) { lines << line; });
        const auto removeSink = qScopeGuard([sink] { removeLogSink(sink); });
        // Clearing the handlers and the log leaves only the click handler, and request counting
        // starts from zero.
        h->backend.clearHandlers();
        h->backend.clearLog();
        h->backend.on(u"POST"_s, u"/api/ad-campaigns/"_s + kCampaign + u"/click"_s, 200, Fixtures::load(u"click_registered"_s));
        AdCampaignsApi::registerClickInBackground(kCampaign);
        // The click is not awaited, so the test waits up to 10 seconds for the backend to see it.
        QVERIFY(h->backend.waitForRequests(1, 10000));
        QVERIFY(!h->backend.requests().first().hasHeader(u"Authorization"_s));
        // A short wait lets any late log line arrive before checking that none was written.
        QTest::qWait(50);
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join(u'\n')));

        // The guard restores the backend when it is destroyed at the end of the test.
        const auto restore = h->unreachable();
        AdCampaignsApi::registerClickInBackground(kCampaign);
        // Polls for up to 10 seconds, since the failure is logged from the background send.
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 10000);
        QVERIFY2(lines.first().startsWith(u"AdCampaignsApi error: "_s), qPrintable(lines.first()));
    }

    void clickWithoutACampaignIsCaught()
    {
        // A card without a usable campaign id: nothing is sent, one line is
        // logged, and nothing escapes to the card.
        QStringList lines;
        const int sink = addLogSink([&lines](const QString& line) { lines << line; });
        const auto removeSink = qScopeGuard([sink] { removeLogSink(sink); });
        // Clearing the log first gives the final count of zero its meaning.
        h->backend.clearLog();
        AdCampaignsApi::registerClickInBackground(u""_s);
        QTRY_COMPARE_WITH_TIMEOUT(lines.size(), 1, 5000);
        QVERIFY2(lines.first().startsWith(u"AdCampaignsApi error: "_s), qPrintable(lines.first()));
        QCOMPARE(h->backend.requests().size(), 0);
    }

    // Transport failures raise Transport in every class, even where ad answers otherwise turn bad
    // bodies into envelopes.
    void transportFailuresRaise()
    {
        const auto restore = h->unreachable();
        QCOMPARE(raisedKind([] { awaitTask(PaymentsApi::getWalletList(u"user"_s)); }), int(ApiError::Transport));
        // An empty map still reaches the transport and raises Transport instead of failing
        // earlier.
        QCOMPARE(raisedKind([] { awaitTask(PaymentsApi::addBank(Json::object())); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(AdCampaignsApi::getCampaigns()); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(AdCampaignsApi::registerClick(kCampaign)); }), int(ApiError::Transport));
    }
};

VENDROVA_TEST_MAIN(TestPaymentEndpoints)
#include "tst_payment_endpoints.moc"
