// The payout bank account sheets' own logic against the fake backend:
// BankAccountFormController (supported countries and banks with the free
// text fallback, the Nigerian name look-up, the fields each country shows,
// the body sent on add and modify, one send at a time, a session that
// changes while a request is out) and BankVerifyController (the code, right
// or wrong, one at a time, kept out of the log).
#include <QAccessible>
#include <QJsonArray>
#include <QQuickItem>
#include <QSignalSpy>
#include <QtTest>

#include "controller_fixture.h"
#include "controllers/business/billing/payments_controller.h"
#include "controllers/business/billing/bank_account_form_controller.h"
#include "controllers/business/billing/bank_verify_controller.h"
#include "core/snackbar.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "test_env.h"
#include "unreadable_answers.h"
#include "../support/sales_pages_fixture.h"
#include "billing_page_fixture.h"

// QTest::addColumn<FakeResponse> and QFETCH in lost_answer() hold the answer in a QVariant, which
// needs this declaration.
Q_DECLARE_METATYPE(FakeResponse)

using namespace salesfixture;

namespace {
// Handlers are registered by path alone. The query is read apart from it through
// RecordedRequest::query, and RecordedRequest::target holds the full URL.
const QString kCountries = QStringLiteral("/api/payments/banks/supported-countries");
const QString kBanks = QStringLiteral("/api/payments/banks/supported-list");
const QString kResolve = QStringLiteral("/api/payments/banks/resolve");
const QString kAdd = QStringLiteral("/api/payments/banks/add");
const QString kModify = QStringLiteral("/api/payments/banks/modify");
const QString kVerify = QStringLiteral("/api/payments/banks/verify");

// Five countries with NG second, so the NGN add sheet picks index 1. US, GB, CA and EU cover every
// routing label that fields_per_country() checks.
const QByteArray kCountryList = J("{'status':'success','data':[{'code':'US','name':'United States','currency':'USD'},"
                                  "{'code':'NG','name':'Nigeria','currency':'NGN'},"
                                  "{'code':'GB','name':'United Kingdom','currency':'GBP'},"
                                  "{'code':'CA','name':'Canada','currency':'CAD'},"
                                  "{'code':'EU','name':'Eurozone','currency':'EUR'}]}");
// GTBank has a string code; Access has only a numeric id, 44, which the sheet must turn into the
// code "44".
const QByteArray kNgBanks = J("{'status':'success','data':[{'code':'058','name':'GTBank'},{'id':44,'name':'Access'}]}");

QVariantMap record(const char* json)
{
    // Builds an existing account as start() takes it. Text that does not parse gives an empty map.
    return QJsonDocument::fromJson(J(json)).object().toVariantMap();
}

QStringList codesOf(const QVariantList& list)
{
    // Entries without a "code" key add an empty string, so the list keeps one code per bank.
    QStringList codes;
    for (const QVariant& v : list)
        codes << v.toMap().value(QStringLiteral("code")).toString();
    return codes;
}
} // namespace

// f holds the fake backend and the message sink; every test works on the one PaymentsController
// that init() makes.
class TestBankSheets : public QObject {
    Q_OBJECT
    ControllerFixture f;
    // These are references into the fixture, so f.reset() in init() acts on the same backend and
    // messages the tests read.
    FakeBackend& m_backend = f.backend;
    std::unique_ptr<Messages>& m_messages = f.messages;
    // Catches log output so tests can check that codes like "246810" never show up in any line.
    pagecheck::LogCapture m_log;
    // The billing page's controller the sheets work through (not
    // registered: it loads nothing by itself).
    std::unique_ptr<PaymentsController> m_payments;

    // A started sheet whose countries and first bank list have arrived.
    std::unique_ptr<BankAccountFormController> sheet(const QVariant& existing = {}, const QString& currency = "NGN")
    {
        // Steps run in order: start, wait for the countries, wait for at least one bank list
        // request, then wait for a non-empty bank list.
        auto c = std::make_unique<BankAccountFormController>();
        c->start(m_payments.get(), existing, currency);
        // Any wait that fails gives nullptr. A sheet whose countries fail never asks for banks,
        // which is why countries_failure() builds its controller by hand.
        if (!PageHarness::waitFor([&] { return !c->isLoadingCountries(); })
            || !PageHarness::waitFor([&] { return m_backend.count("GET", kBanks) > 0; })
            || !PageHarness::waitFor([&] { return !c->supportedBanks().isEmpty(); }))
            return nullptr;
        // The log and messages are cleared, so each test counts only the requests and words of its
        // own steps.
        m_backend.clearLog();
        m_messages->clear();
        return c;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(f.start());
    }
    void init()
    {
        // The fixture is reset first; the answers below are the defaults that tests may replace
        // with their own on().
        f.reset();
        m_backend.on("GET", kCountries, 200, kCountryList);
        // The bank list answer depends on the country: NG gets the wrapped kNgBanks, US a bare
        // array, and any other country one bank "X1".
        m_backend.on("GET", kBanks, [](const RecordedRequest& r) {
            if (r.query.value("country") == QLatin1String("NG"))
                return FakeResponse::json(kNgBanks);
            if (r.query.value("country") == QLatin1String("US"))
                return FakeResponse::json(J("[{'code':'021','name':'Chase'}]"));
            return FakeResponse::json(J("{'status':'success','data':[{'code':'X1','name':'Other Bank'}]}"));
        });
        // A new PaymentsController each time; cleanup() drops it, so no accounts or submitting
        // state carry over.
        m_payments = std::make_unique<PaymentsController>();
        m_messages->clear();
        m_log.clear();
    }
    void cleanup() { m_payments.reset(); }

    // An NGN wallet's add sheet: the countries of NGN, NG chosen, the NG
    // banks loaded, nothing of the international fields.
    void opens_for_the_wallet_currency()
    {
        auto c = std::make_unique<BankAccountFormController>();
        // A new sheet reports its countries as loading even before start().
        QVERIFY(c->isLoadingCountries());
        c->start(m_payments.get(), {}, QStringLiteral("NGN"));
        // Up to 10 s for the countries, then the NG banks, to arrive.
        QTRY_VERIFY_WITH_TIMEOUT(!c->supportedBanks().isEmpty(), 10000);
        // The countries request carries the sheet's currency as its only query.
        QCOMPARE(m_backend.requestsTo("GET", kCountries).first().target, QStringLiteral("/api/payments/banks/supported-countries?currency=NGN"));
        // NG is chosen because the NGN list contains it, and its banks are asked for at once.
        QCOMPARE(m_backend.requestsTo("GET", kBanks).first().query.value("country"), QStringLiteral("NG"));
        QVERIFY(!c->isModify());
        QCOMPARE(c->title(), QStringLiteral("Add Payout Bank Account"));
        QCOMPARE(c->sendLabel(), QStringLiteral("Send Email OTP Code"));
        QCOMPARE(c->sheetCurrency(), QStringLiteral("NGN"));
        QCOMPARE(c->selectedCountry(), QStringLiteral("NG"));
        // 1 is NG's place in kCountryList.
        QCOMPARE(c->selectedCountryIndex(), 1);
        // Each country's label is its name followed by its currency in brackets.
        QCOMPARE(c->countries().at(1).toMap().value("label").toString(), QStringLiteral("Nigeria (NGN)"));
        // A bank with a number as its id and no code: the number's digits.
        QCOMPARE(codesOf(c->supportedBanks()), (QStringList{"058", "44"}));
        // No bank is chosen until the user picks one, so the index is -1.
        QCOMPARE(c->selectedBankIndex(), -1);
        QCOMPARE(c->routingLabel(), QString());
        QVERIFY(!c->showsInternational());
        // A good load says nothing.
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // A currency whose countries do not include NG: the first is chosen and
    // its banks are fetched; a bare list of banks is read too.
    void first_country_when_ng_missing()
    {
        // This USD list has no NG, so the first entry, US, is chosen.
        m_backend.on("GET", kCountries, 200, J("{'status':'success','data':[{'code':'US','name':'United States','currency':'USD'}]}"));
        auto c = sheet({}, QStringLiteral("USD"));
        QVERIFY(c);
        QCOMPARE(c->selectedCountry(), QStringLiteral("US"));
        // US is answered with a bare array (see init()), and its code "021" is still read.
        QCOMPARE(codesOf(c->supportedBanks()), QStringList{"021"});
    }

    // No countries: nothing to choose, the bank is typed, and an error says so.
    void countries_failure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The backend's own message is passed on after "Error: ".
        QTest::newRow("refused") << 500 << J("{'status':'error','message':'Down for maintenance'}")
                                 << "Error: Down for maintenance";
        // A success whose data is not a list counts as no list.
        QTest::newRow("no list") << 200 << J("{'status':'success','data':{}}")
                                 << "Error: Could not load the supported countries; type the bank name";
        // The reader's words stay in the log.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>")
                                  << "Error: Could not load the supported countries; type the bank name";
        // A list counts only under a 2xx status.
        QTest::newRow("list under 404") << 404 << kCountryList
                                        << "Error: Could not load the supported countries; type the bank name";
        QTest::newRow("list under 500") << 500 << kCountryList
                                        << "Error: Could not load the supported countries; type the bank name";
    }
    void countries_failure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        m_backend.on("GET", kCountries, status, body);
        // Built by hand because sheet() waits for a bank list, which never comes when the
        // countries fail.
        BankAccountFormController c;
        c.start(m_payments.get(), {}, QStringLiteral("NGN"));
        QTRY_VERIFY_WITH_TIMEOUT(!c.isLoadingCountries(), 10000);
        // Exactly one message, and only its start is compared, so text after it is allowed.
        QTRY_COMPARE(m_messages->lines().size(), 1);
        QVERIFY2(m_messages->lines().first().startsWith(message), qPrintable(m_messages->lines().first()));
        QVERIFY(c.countries().isEmpty());
        QVERIFY(c.supportedBanks().isEmpty());
        QVERIFY(!c.isLoadingBanks());
        // NG stays the chosen country even with no list to choose from, but no bank list is asked
        // for.
        QCOMPARE(c.selectedCountry(), QStringLiteral("NG"));
        QCOMPARE(m_backend.count("GET", kBanks), 0);
    }

    // The fields each country shows.
    void fields_per_country_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("routing");
        QTest::addColumn<bool>("international");
        // Columns: the label the routing field takes (empty means hidden) and whether the SWIFT
        // and beneficiary address fields show.
        QTest::newRow("US") << "US" << "ABA Routing Number" << true;
        QTest::newRow("GB") << "GB" << "Sort Code" << true;
        // Canada has a routing label but no international fields, and EU is the other way round.
        QTest::newRow("CA") << "CA" << "Transit Number" << false;
        QTest::newRow("EU") << "EU" << "" << true;
        QTest::newRow("NG") << "NG" << "" << false;
        // A country not named here shows neither.
        QTest::newRow("other") << "GH" << "" << false;
    }
    void fields_per_country()
    {
        QFETCH(QString, country);
        QFETCH(QString, routing);
        QFETCH(bool, international);
        // Both are static, so the table is checked without a sheet or a request.
        QCOMPARE(BankAccountFormController::routingLabelFor(country), routing);
        QCOMPARE(BankAccountFormController::showsInternationalFor(country), international);
    }

    // Another country: the bank choice and name go, the typed fields stay,
    // the new country's banks come with a loading state.
    void country_change()
    {
        auto c = sheet();
        QVERIFY(c);
        // Choosing a code that is in the list fills the bank name from it.
        c->chooseBank(QStringLiteral("058"));
        QCOMPARE(c->bankName(), QStringLiteral("GTBank"));
        c->setAccountHolder(QStringLiteral("Ada Obi"));
        c->setRoutingCode(QStringLiteral("111000025"));
        // The change clears the bank list, the chosen code and the name at once, with no wait;
        // typed fields such as the holder and routing code stay.
        c->chooseCountry(QStringLiteral("US"));
        QCOMPARE(c->selectedCountry(), QStringLiteral("US"));
        QVERIFY(c->isLoadingBanks());
        QVERIFY(c->supportedBanks().isEmpty());
        QCOMPARE(c->selectedBankCode(), QString());
        QCOMPARE(c->bankName(), QString());
        QCOMPARE(c->accountHolder(), QStringLiteral("Ada Obi"));
        // The label follows the new country at once, before its banks arrive.
        QCOMPARE(c->routingLabel(), QStringLiteral("ABA Routing Number"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingBanks(), 10000);
        QCOMPARE(codesOf(c->supportedBanks()), QStringList{"021"});
        // sheet() cleared the log, so the first request logged is the US one.
        QCOMPARE(m_backend.requestsTo("GET", kBanks).first().query.value("country"), QStringLiteral("US"));
        // The same country again, or none, changes nothing.
        m_backend.clearLog();
        c->chooseCountry(QStringLiteral("US"));
        c->chooseCountry(QString());
        QVERIFY(!c->isLoadingBanks());
        QTest::qWait(50);
        QCOMPARE(m_backend.count("GET", kBanks), 0);
    }

    // A bank list that cannot be had: the name is typed, an error says so.
    void bank_list_failure_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 502 << J("{'status':'error','message':'Bank directory unavailable'}")
                                 << "Error: Bank directory unavailable";
        // Neither data nor a list in the answer: the fallback message is shown.
        QTest::newRow("no list") << 200 << J("{'status':'success'}")
                                 << "Error: Could not load the bank list; type the bank name";
        // A good NG list under 500 is ignored, like the wrapped list under 404 for the countries.
        QTest::newRow("list under 500") << 500 << kNgBanks << "Error: Could not load the bank list; type the bank name";
        QTest::newRow("bare list under 404") << 404 << J("[{'code':'021','name':'Chase'}]")
                                             << "Error: Could not load the bank list; type the bank name";
    }
    void bank_list_failure()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        auto c = sheet();
        QVERIFY(c);
        // The NG list from sheet() is already in, so only the GB request meets this answer.
        m_backend.on("GET", kBanks, status, body);
        c->chooseCountry(QStringLiteral("GB"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingBanks(), 10000);
        QVERIFY(c->supportedBanks().isEmpty());
        // Exactly one message, the one this row expects.
        QCOMPARE(m_messages->lines(), QStringList{message});
        // Typed instead, and sent as typed.
        c->setBankName(QStringLiteral(" Monzo "));
        // body() gives the object send() would post; the typed name goes into it trimmed.
        QCOMPARE(QString::fromStdString(c->body()["bank_name"].get<std::string>()), QStringLiteral("Monzo"));
    }

    // Quick country changes: only the last country's list is applied.
    void late_bank_list_dropped()
    {
        auto c = sheet();
        QVERIFY(c);
        Gate gate;
        // The GB answer is held by the gate; any other country is answered at once with CA1.
        m_backend.on("GET", kBanks, [&gate, held = gate.hold(FakeResponse::json(J("[{'code':'GB1','name':'Barclays'}]")))](
                                        const RecordedRequest& r) {
            if (r.query.value("country") == QLatin1String("GB"))
                return held(r);
            return FakeResponse::json(J("[{'code':'CA1','name':'RBC'}]"));
        });
        c->chooseCountry(QStringLiteral("GB"));
        // The GB request is out but held when CA is chosen.
        QVERIFY(m_backend.waitForRequests(1));
        c->chooseCountry(QStringLiteral("CA"));
        // CA's list is applied while GB's answer is still held.
        QTRY_COMPARE_WITH_TIMEOUT(codesOf(c->supportedBanks()), QStringList{"CA1"}, 10000);
        gate.release();
        // GB's answer now arrives late; after 300 ms the list must still be CA's.
        QTest::qWait(300);
        QCOMPARE(codesOf(c->supportedBanks()), QStringList{"CA1"});
        QCOMPARE(c->selectedCountry(), QStringLiteral("CA"));
    }

    // The Nigerian name look-up: 8 characters with a bank chosen; 7 send
    // nothing; elsewhere never.
    void resolves_name()
    {
        auto c = sheet();
        QVERIFY(c);
        m_backend.on("POST", kResolve, 200, J("{'status':'success','data':{'account_name':'ADA OBI'}}"));
        // Seven characters: too short for a look-up, even once a bank is chosen below.
        c->setAccountNumber(QStringLiteral("0123456"));
        c->chooseBank(QStringLiteral("058"));
        // The typed holder is replaced by the name the look-up finds.
        c->setAccountHolder(QStringLiteral("typed"));
        QTest::qWait(50);
        QCOMPARE(m_backend.count("POST", kResolve), 0); // 7 characters
        // The eighth character starts the look-up at once, so isResolving is true with no wait.
        c->setAccountNumber(QStringLiteral("01234567"));
        QVERIFY(c->isResolving());
        QTRY_VERIFY_WITH_TIMEOUT(!c->isResolving(), 10000);
        QCOMPARE(c->accountHolder(), QStringLiteral("ADA OBI"));
        // The look-up body holds only the number and the chosen bank's code.
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kResolve).first()),
                 (QJsonObject{{"account_number", "01234567"}, {"bank_code", "058"}}));
        // Not for another country.
        m_backend.clearLog();
        // Moving to GB clears the bank; X1 is then GB's only bank under init()'s default answer.
        c->chooseCountry(QStringLiteral("GB"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingBanks(), 10000);
        c->chooseBank(QStringLiteral("X1"));
        // An 11-character number with a bank chosen still sends nothing outside NG.
        c->setAccountNumber(QStringLiteral("12345678901"));
        QTest::qWait(50);
        QCOMPARE(m_backend.count("POST", kResolve), 0);
    }

    // A number typed before the bank is chosen is looked up once the bank
    // is chosen; without a bank nothing is sent.
    void resolves_when_bank_chosen_after_number()
    {
        auto c = sheet();
        QVERIFY(c);
        m_backend.on("POST", kResolve, 200, J("{'status':'success','data':{'account_name':'ADA OBI'}}"));
        // Ten characters but no bank: nothing is sent.
        c->setAccountNumber(QStringLiteral("0123456789"));
        QTest::qWait(50);
        QCOMPARE(m_backend.count("POST", kResolve), 0);
        // Choosing the bank sends the look-up for the number already typed. "44" is Access's
        // numeric id read as a code.
        c->chooseBank(QStringLiteral("44"));
        QTRY_COMPARE_WITH_TIMEOUT(c->accountHolder(), QStringLiteral("ADA OBI"), 10000);
        QCOMPARE(c->bankName(), QStringLiteral("Access"));
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kResolve).first()),
                 (QJsonObject{{"account_number", "0123456789"}, {"bank_code", "44"}}));
    }

    // No name found, or a failure: the holder keeps what was typed, no word.
    void resolve_without_name_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Rows: success with a null name, an error body without data, and a 500 with a body that
        // is not JSON.
        QTest::newRow("null name") << 200 << J("{'status':'success','data':{'account_name':null}}");
        QTest::newRow("no data") << 200 << J("{'status':'error','message':'Not found'}");
        QTest::newRow("500") << 500 << QByteArray("oops");
    }
    void resolve_without_name()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        auto c = sheet();
        QVERIFY(c);
        m_backend.on("POST", kResolve, status, body);
        c->chooseBank(QStringLiteral("058"));
        // The holder is typed before the number, so the look-up could overwrite it.
        c->setAccountHolder(QStringLiteral("Ada Obi"));
        c->setAccountNumber(QStringLiteral("0123456789"));
        // Waits until exactly one look-up was sent and it has finished.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("POST", kResolve) == 1 && !c->isResolving(), 10000);
        QCOMPARE(c->accountHolder(), QStringLiteral("Ada Obi"));
        // A failed look-up leaves the typed holder and says nothing.
        QCOMPARE(m_messages->lines(), QStringList{});
    }

    // Typing on while a look-up runs: the name found for the old number is
    // not used; the number now typed is looked up once the first is back.
    void resolve_follows_latest_number()
    {
        auto c = sheet();
        QVERIFY(c);
        Gate gate;
        // The first number's answer, "Holder of 01234567", is held back by the gate; any other
        // number is answered at once with a name built from it.
        m_backend.on("POST", kResolve, [held = gate.hold({})](const RecordedRequest& r) {
            const QString number = bodyOf(r).value("account_number").toString();
            if (number == QLatin1String("01234567"))
                held(r);
            return FakeResponse::json(
                QStringLiteral("{\"status\":\"success\",\"data\":{\"account_name\":\"Holder of %1\"}}").arg(number).toUtf8());
        });
        c->chooseBank(QStringLiteral("058"));
        c->setAccountNumber(QStringLiteral("01234567"));
        QVERIFY(m_backend.waitForRequests(1));
        // Two more numbers while the first look-up is out: no second request yet.
        c->setAccountNumber(QStringLiteral("012345678"));
        c->setAccountNumber(QStringLiteral("0123456789"));
        QCOMPARE(m_backend.count("POST", kResolve), 1);
        gate.release();
        // The held answer names the old number and must not be used; the holder comes from the
        // look-up of 0123456789 sent after it.
        QTRY_COMPARE_WITH_TIMEOUT(c->accountHolder(), QStringLiteral("Holder of 0123456789"), 10000);
        QTRY_VERIFY(!c->isResolving());
        // Two look-ups in all: 012345678 was passed over and never sent.
        QCOMPARE(m_backend.count("POST", kResolve), 2);
    }

    // The body of an add: keys in order, the bank code standing in for an
    // empty bank name, nothing of the fields the country does not show.
    void add_body_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QJsonObject>("expected");
        // Every row sends NGN, the sheet's currency, whatever the country. The bank name is blank,
        // so the code X1 takes its place as bank_name.
        QTest::newRow("NG: routing typed for US is not sent")
            << "NG"
            << QJsonObject{{"business_id", "b-1"}, {"country", "NG"},         {"currency", "NGN"},
                           {"account_name", "Ada Obi"}, {"account_number", "0123"}, {"bank_name", "X1"},
                           {"bank_code", "X1"}};
        // US shows routing and the international fields, so all three typed values are sent,
        // trimmed.
        QTest::newRow("US: routing and international")
            << "US"
            << QJsonObject{{"business_id", "b-1"},     {"country", "US"},          {"currency", "NGN"},
                           {"account_name", "Ada Obi"}, {"account_number", "0123"}, {"bank_name", "X1"},
                           {"bank_code", "X1"},         {"routing_code", "111000025"}, {"swift_code", "CHASUS33"},
                           {"beneficiary_address", "1 Main St, NY"}};
        // CA sends its routing code but not the SWIFT code or address typed while US was chosen.
        QTest::newRow("CA: routing only")
            << "CA"
            << QJsonObject{{"business_id", "b-1"},     {"country", "CA"},          {"currency", "NGN"},
                           {"account_name", "Ada Obi"}, {"account_number", "0123"}, {"bank_name", "X1"},
                           {"bank_code", "X1"},         {"routing_code", "111000025"}};
        // EU sends the SWIFT code and address but no routing code.
        QTest::newRow("EU: international only")
            << "EU"
            << QJsonObject{{"business_id", "b-1"},     {"country", "EU"},          {"currency", "NGN"},
                           {"account_name", "Ada Obi"}, {"account_number", "0123"}, {"bank_name", "X1"},
                           {"bank_code", "X1"},         {"swift_code", "CHASUS33"}, {"beneficiary_address", "1 Main St, NY"}};
    }
    void add_body()
    {
        QFETCH(QString, country);
        QFETCH(QJsonObject, expected);
        auto c = sheet();
        QVERIFY(c);
        m_backend.on("POST", kAdd, 200, J("{'status':'success','data':{'bank_account_id':'ba-1'}}"));
        // US is chosen first so the routing, SWIFT and address fields are filled while they show;
        // the row's country then decides which of them are sent.
        c->chooseCountry(QStringLiteral("US"));
        c->setRoutingCode(QStringLiteral(" 111000025 "));
        c->setSwiftCode(QStringLiteral("CHASUS33"));
        c->setBeneficiaryAddress(QStringLiteral("1 Main St, NY "));
        if (country != QLatin1String("US"))
            c->chooseCountry(country);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingBanks(), 10000);
        c->chooseBank(QStringLiteral("X1"));
        // A name of only blanks counts as empty, so the code stands in for it.
        c->setBankName(QStringLiteral("  "));
        c->setAccountNumber(QStringLiteral(" 0123 "));
        c->setAccountHolder(QStringLiteral(" Ada Obi "));
        QSignalSpy accepted(c.get(), &BankAccountFormController::accepted);
        c->send();
        // isSaving is set at once by send(), before any answer.
        QVERIFY(c->isSaving());
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 10000);
        // The id comes from data.bank_account_id in the answer.
        QCOMPARE(accepted.first().first().toString(), QStringLiteral("ba-1"));
        QVERIFY(!c->isSaving());
        const auto sent = m_backend.requestsTo("POST", kAdd);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(bodyOf(sent.first()), expected);
        QCOMPARE(m_backend.count("POST", kModify), 0);
        // The accounts are loaded again, all of the business's.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", "/api/payments/banks"), 1, 10000);
        QCOMPARE(m_backend.requestsTo("GET", "/api/payments/banks").first().query,
                 (QMap<QString, QString>{{"business_id", "b-1"}}));
    }

    // A modified account keeps its own country and bank code, sends its id,
    // and the verify sheet is for it when the answer names no id.
    void modify_keeps_country_and_bank()
    {
        // GB's bank list holds BARC, so the existing account's code is found at index 0.
        m_backend.on("GET", kBanks, 200, J("{'status':'success','data':[{'code':'BARC','name':'Barclays'}]}"));
        const QVariantMap existing = record("{'id':'ba-7','country':'GB','currency':'GBP','bank_name':'Barclays',"
                                            "'bank_code':'BARC','account_number':'12345678','account_holder_name':'Ada',"
                                            "'routing_code':'20-00-00','swift_code':'BARCGB22','status':'VERIFIED'}");
        // The sheet opens with the wallet's NGN, but the account's own currency, GBP, becomes the
        // sheet's.
        auto c = sheet(existing, QStringLiteral("NGN"));
        QVERIFY(c);
        QVERIFY(c->isModify());
        QCOMPARE(c->title(), QStringLiteral("Modify Payout Bank Account"));
        QCOMPARE(c->sendLabel(), QStringLiteral("Send Email OTP to Modify"));
        QCOMPARE(c->sheetCurrency(), QStringLiteral("GBP"));
        QCOMPARE(c->selectedCountry(), QStringLiteral("GB"));
        QCOMPARE(c->selectedBankCode(), QStringLiteral("BARC"));
        QCOMPARE(c->selectedBankIndex(), 0);
        // account_holder_name is read as the holder.
        QCOMPARE(c->accountHolder(), QStringLiteral("Ada"));
        QCOMPARE(c->routingCode(), QStringLiteral("20-00-00"));
        m_backend.on("POST", kModify, 200, J("{'status':'success','message':'Check your e-mail'}"));
        QSignalSpy accepted(c.get(), &BankAccountFormController::accepted);
        c->setAccountNumber(QStringLiteral("87654321"));
        c->send();
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 10000);
        // The answer names no id, so accepted carries the modified account's own id.
        QCOMPARE(accepted.first().first().toString(), QStringLiteral("ba-7"));
        // The modify body is an add's for GB plus bank_account_id, and it keeps the account's
        // country, currency, bank and routing details.
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kModify).first()),
                 (QJsonObject{{"business_id", "b-1"}, {"country", "GB"}, {"currency", "GBP"}, {"account_name", "Ada"},
                              {"account_number", "87654321"}, {"bank_name", "Barclays"}, {"bank_code", "BARC"},
                              {"routing_code", "20-00-00"}, {"swift_code", "BARCGB22"}, {"bank_account_id", "ba-7"}}));
        QCOMPARE(m_backend.count("POST", kAdd), 0);
        // No look-up either: the country is GB, not NG.
        QCOMPARE(m_backend.count("POST", kResolve), 0);
    }

    // Where the verify sheet's account id comes from.
    void accepted_id_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("modify");
        QTest::addColumn<QString>("id");
        // Order of preference: data.bank_account_id, then data.id, then the top-level
        // bank_account_id, then the top-level id.
        QTest::newRow("data bank_account_id") << J("{'status':'success','data':{'bank_account_id':'a','id':'b'},'id':'c'}") << false << "a";
        // A numeric id is passed on as its digits, "77".
        QTest::newRow("data id") << J("{'status':'success','data':{'id':77},'bank_account_id':'c'}") << false << "77";
        // data given as an array is skipped, and the top-level keys are read instead.
        QTest::newRow("top bank_account_id") << J("{'status':'success','data':[],'bank_account_id':'c','id':'d'}") << false << "c";
        QTest::newRow("top id") << J("{'status':'success','id':'d'}") << false << "d";
        // An add whose answer names no id emits accepted with an empty string.
        QTest::newRow("none when adding") << J("{'status':'success'}") << false << "";
        QTest::newRow("the account when modifying") << J("{'status':'success'}") << true << "ba-7";
    }
    void accepted_id()
    {
        QFETCH(QByteArray, answer);
        QFETCH(bool, modify);
        QFETCH(QString, id);
        // Modify rows start from an existing account with id ba-7; add rows start from nothing.
        auto c = sheet(modify ? QVariant(record("{'id':'ba-7','account_number':'1','account_name':'A'}")) : QVariant());
        QVERIFY(c);
        // The answer is registered on the endpoint that this mode posts to.
        m_backend.on("POST", modify ? kModify : kAdd, 200, answer);
        c->setAccountNumber(QStringLiteral("1"));
        c->setAccountHolder(QStringLiteral("A"));
        QSignalSpy accepted(c.get(), &BankAccountFormController::accepted);
        c->send();
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 10000);
        QCOMPARE(accepted.first().first().toString(), id);
    }

    // Missing details are refused before anything is sent.
    void send_needs_number_and_holder_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("holder");
        // Blanks alone count as missing, for the number as for the holder.
        QTest::newRow("no number") << "  " << "Ada";
        QTest::newRow("no holder") << "0123456789" << " ";
    }
    void send_needs_number_and_holder()
    {
        QFETCH(QString, number);
        QFETCH(QString, holder);
        auto c = sheet();
        QVERIFY(c);
        // Any look-up gets an error, so it cannot fill the holder.
        m_backend.on("POST", kResolve, 200, J("{'status':'error'}"));
        c->setAccountNumber(number);
        c->setAccountHolder(holder);
        c->send();
        // The refusal is synchronous: the message is there as soon as send() returns, and saving
        // never starts.
        QCOMPARE(m_messages->lines(), QStringList{"Error: Please enter account number and name"});
        QVERIFY(!c->isSaving());
        QTest::qWait(50);
        QCOMPARE(m_backend.count("POST", kAdd), 0);
    }

    // A refused add leaves the sheet as typed, ready to send again; a
    // second press while one runs sends nothing more.
    void refused_then_again()
    {
        auto c = sheet();
        QVERIFY(c);
        Gate gate;
        // The refusal is held by the gate, so later presses come while the first send is still
        // out.
        m_backend.on("POST", kAdd, gate.hold(FakeResponse::json(400, J("{'status':'error','message':'Invalid account'}"))));
        c->setAccountNumber(QStringLiteral("1234"));
        c->setAccountHolder(QStringLiteral("Ada"));
        QSignalSpy accepted(c.get(), &BankAccountFormController::accepted);
        c->send();
        // The second press comes before the request has even arrived; the third, after the wait,
        // comes while it is held.
        c->send();
        QVERIFY(m_backend.waitForRequests(1));
        c->send();
        // Releases with a count of 3, so every press that had sent a request would be answered.
        gate.release(3);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        QTest::qWait(100);
        // One request for three presses, and the refusal fires no accepted.
        QCOMPARE(m_backend.count("POST", kAdd), 1);
        QCOMPARE(accepted.size(), 0);
        // The refused sheet keeps what was typed.
        QCOMPARE(c->accountNumber(), QStringLiteral("1234"));
        QCOMPARE(c->accountHolder(), QStringLiteral("Ada"));
        // A new answer for the same path: a fourth press is sent and accepted.
        m_backend.on("POST", kAdd, 200, J("{'status':'success','data':{'id':'ba-2'}}"));
        c->send();
        QTRY_COMPARE_WITH_TIMEOUT(accepted.size(), 1, 10000);
        QCOMPARE(m_backend.count("POST", kAdd), 2);
    }

    // A session that changes while the details are out: nothing follows.
    void session_change_while_sending_data() { sessionChangeRows(); }
    void session_change_while_sending()
    {
        // change is a SessionChange from sessionChangeRows(), stored in the row as an int.
        QFETCH(int, change);
        auto c = sheet();
        QVERIFY(c);
        Gate gate;
        m_backend.on("POST", kAdd, gate.hold(FakeResponse::json(J("{'status':'success','data':{'id':'ba-2'}}"))));
        c->setAccountNumber(QStringLiteral("1234"));
        c->setAccountHolder(QStringLiteral("Ada"));
        QSignalSpy accepted(c.get(), &BankAccountFormController::accepted);
        c->send();
        QVERIFY(m_backend.waitForRequests(1));
        // The session changes while the add is held, before its success comes back.
        changeSession(SessionChange(change));
        gate.release();
        // Saving still ends, but the answer that comes back after the change fires no accepted.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        QTest::qWait(50);
        QCOMPARE(accepted.size(), 0);
    }

    // A sheet closed (or gone) while its look-ups are out takes nothing of
    // their answers.
    void closed_sheet_takes_nothing()
    {
        Gate gate;
        // The countries answer is held, so the sheet can be closed while its request is out.
        m_backend.on("GET", kCountries, gate.hold(FakeResponse::json(kCountryList)));
        auto c = std::make_unique<BankAccountFormController>();
        c->start(m_payments.get(), {}, QStringLiteral("USD"));
        QVERIFY(m_backend.waitForRequests(1));
        // Closed before the answer: the countries stay empty and no bank list is asked for.
        c->close();
        gate.release();
        QTest::qWait(300);
        QVERIFY(c->countries().isEmpty());
        QCOMPARE(m_backend.count("GET", kBanks), 0);
        // A second sheet is destroyed, not closed, while its own countries request is held.
        auto d = std::make_unique<BankAccountFormController>();
        d->start(m_payments.get(), {}, QStringLiteral("USD"));
        // Counts every request logged so far: c's and d's.
        QVERIFY(m_backend.waitForRequests(2));
        d.reset();
        // Opens the gate so d's held answer goes out after d is gone.
        gate.open();
        QTest::qWait(300);
    }

    // The section as the last bank list has it.
    void section_data()
    {
        QTest::addColumn<QByteArray>("banks");
        QTest::addColumn<QString>("badge");
        QTest::addColumn<QString>("verifyText");
        QTest::addColumn<QString>("holder");
        QTest::addColumn<QString>("numberLine");
        QTest::addColumn<QString>("routing");
        // The box as a screen reader reads it: one name, in parts.
        QTest::addColumn<QString>("spoken");
        // No accounts: the empty box with its add buttons, and every other column is empty.
        QTest::newRow("none") << QByteArray("[]") << "" << "" << "" << "" << "" << "";
        // The spoken name has the holder, the bank, the last four digits with the currency, and
        // the badge, in that order.
        QTest::newRow("pending") << J("[{'id':'a','status':'PENDING','bank_name':'GTBank','account_number':'0123456789',"
                                      "'account_name':'Ada Obi','currency':'NGN','routing_code':''}]")
                                 << "Pending Verification" << "Verify with OTP" << "Ada Obi"
                                 << "GTBank • 0123456789 (NGN)" << ""
                                 << "Ada Obi, GTBank, account ending 6789 (NGN), Pending Verification";
        // The verified account is listed second but shown first. With no currency field the line
        // still reads NGN, and a number shorter than four digits is spoken whole.
        QTest::newRow("verified shown first") << J("[{'id':'a','status':'PENDING','account_name':'A'},"
                                                   "{'id':'b','is_verified':true,'account_holder_name':'Bee',"
                                                   "'account_number':'99','routing_code':'021000021'}]")
                                              << "Verified Single Account" << "" << "Bee" << "99 (NGN)"
                                              << "Routing / Sort Code: 021000021"
                                              << "Bee, account ending 99 (NGN), Verified Single Account, "
                                                 "Routing / Sort Code: 021000021";
        // A verified account with has_pending_update shows as waiting for its modification code.
        // With no holder name, "Bank Account" stands in.
        QTest::newRow("pending modification") << J("[{'id':'c','status':'VERIFIED','has_pending_update':true,"
                                                   "'account_number':'1','currency':'USD'}]")
                                              << "Pending Modification Verification" << "Verify Modification OTP"
                                              << "Bank Account" << "1 (USD)" << ""
                                              << "Bank Account, account ending 1 (USD), Pending Modification Verification";
        // A pending_update record counts the same way. With no number the line reads " (NGN)", and
        // the spoken name leaves the account part out.
        QTest::newRow("pending update record") << J("[{'id':'d','is_verified':true,'pending_update':{'bank_name':'X'}}]")
                                               << "Pending Modification Verification" << "Verify Modification OTP"
                                               << "Bank Account" << " (NGN)" << ""
                                               << "Bank Account, Pending Modification Verification";
    }
    void section()
    {
        QFETCH(QByteArray, banks);
        QFETCH(QString, badge);
        QFETCH(QString, verifyText);
        QFETCH(QString, holder);
        QFETCH(QString, numberLine);
        QFETCH(QString, routing);
        QFETCH(QString, spoken);
        // The whole billing load is answered, with this row's list as the accounts.
        billingfixture::answerBilling(m_backend, banks);
        auto h = billingfixture::openBillingTab();
        QVERIFY(h);
        const auto text = [&](const char* name) { return h->findItem(name)->property("text").toString(); };
        // Unlike text(), this treats an item that is not there as not shown.
        const auto shown = [&](const char* name) { return h->findItem(name) && h->findItem(name)->isVisible(); };
        QTRY_VERIFY_WITH_TIMEOUT(shown(badge.isEmpty() ? "noBankAccountBox" : "bankAccountBox"), 10000);
        if (badge.isEmpty()) {
            QVERIFY(!shown("bankAccountBox"));
            QCOMPARE(text("addBankButton"), QStringLiteral("Add Bank"));
            QVERIFY(shown("addBankNowButton"));
            return;
        }
        QVERIFY(!shown("noBankAccountBox"));
        QCOMPARE(text("modifyAccountButton"), QStringLiteral("Modify Account"));
        QCOMPARE(text("bankStatusBadge"), badge);
        QCOMPARE(text("bankHolderName"), holder);
        QCOMPARE(text("bankNumberLine"), numberLine);
        // Accessibility must be switched on before queryAccessibleInterface gives interfaces for
        // Quick items.
        QAccessible::setActive(true);
        QAccessibleInterface* box = QAccessible::queryAccessibleInterface(h->findItem("bankAccountBox"));
        QVERIFY(box);
        // The box's one name must read out every part, so a screen reader reads the account once.
        QCOMPARE(box->text(QAccessible::Name), spoken);
        for (const char* part : {"bankHolderName", "bankNumberLine", "bankStatusBadge"}) {
            QAccessibleInterface* label = QAccessible::queryAccessibleInterface(h->findItem(part));
            // Each part must have no interface, be invisible to the reader, or not be a child of
            // the box, so it is not read a second time.
            QVERIFY2(!label || label->state().invisible || box->indexOfChild(label) < 0, part);
        }
        QCOMPARE(shown("bankRoutingLine"), !routing.isEmpty());
        if (!routing.isEmpty())
            QCOMPARE(text("bankRoutingLine"), routing);
        QCOMPARE(shown("verifyBankButton"), !verifyText.isEmpty());
        if (!verifyText.isEmpty())
            QCOMPARE(text("verifyBankButton"), verifyText);
        QVERIFY(shown("modifyAccountDetailsButton"));
        // Rows without a verify button end here.
        if (verifyText.isEmpty())
            return;
        // "Verify with OTP" opens the verify sheet for the account shown.
        m_backend.on("POST", kVerify, 400, J("{'status':'error','message':'Invalid OTP'}"));
        QVERIFY(h->click(h->findItem("verifyBankButton")));
        QVERIFY(h->waitForDialog("bankVerifySheet"));
        QTRY_VERIFY(h->findItem("bankVerifyOtpInput"));
        QVERIFY(h->typeText(h->findItem("bankVerifyOtpInput"), "123123"));
        QVERIFY(h->click(h->findItem("bankVerifyButton")));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kVerify), 1, 10000);
        // Each row that reaches here has a single account, so the last entry's id is the id of the
        // account shown.
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kVerify).first()).value("bank_account_id").toString(),
                 QString::fromLatin1(QJsonDocument::fromJson(banks).array().last().toObject().value("id").toString().toLatin1()));
    }

    // The whole road on the page: add (a second press sends nothing more),
    // the sheet closes, the accounts are loaded again, the verify sheet opens
    // for the new account; a wrong code keeps it open, the right one closes
    // it and the account shows as verified.
    void add_then_verify_on_page()
    {
        // No accounts, so the empty box and its "add now" button show.
        billingfixture::answerBilling(m_backend, "[]");
        auto h = billingfixture::openBillingTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("addBankNowButton") && h->findItem("addBankNowButton")->isVisible(), 10000);
        QVERIFY(h->click(h->findItem("addBankNowButton")));
        QVERIFY(h->waitForDialog("bankAccountSheet"));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("bankPicker") && h->findItem("bankPicker")->isVisible(), 10000);
        QCOMPARE(h->findItem("bankSheetTitle")->property("text").toString(), QStringLiteral("Add Payout Bank Account"));
        // NG shows neither the routing field nor the international fields.
        QVERIFY(!h->findItem("bankRouting")->isVisible());
        QVERIFY(!h->findItem("bankSwift")->isVisible());
        m_backend.on("POST", kResolve, 200, J("{'status':'success','data':{'account_name':'ADA OBI'}}"));
        // The bank is chosen through the form object's own method, not through the picker's sheet.
        QVERIFY(QMetaObject::invokeMethod(h->findObject("bankAccountForm"), "chooseBank", Q_ARG(QString, "058")));
        // Ten digits with a bank chosen start the look-up that fills the holder field.
        QVERIFY(h->typeText(h->findItem("bankAccountNumberInput"), "0123456789"));
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("bankAccountHolderInput")->property("text").toString(),
                                  QStringLiteral("ADA OBI"), 10000);
        Gate gate;
        // The add is held while the button is pressed a second time.
        m_backend.on("POST", kAdd, gate.hold(FakeResponse::json(
                                       J("{'status':'success','message':'Code sent','data':{'bank_account_id':'ba-9'}}"))));
        // This list is what the reload after the add reads: the new account, pending.
        m_backend.on("GET", "/api/payments/banks", 200,
                     J("{'status':'success','data':[{'id':'ba-9','status':'PENDING','account_name':'ADA OBI',"
                       "'account_number':'0123456789','bank_name':'GTBank','currency':'NGN'}]}"));
        QQuickItem* send = h->findItem("bankSendButton");
        QVERIFY(h->click(send));
        // The button turns off while the add is out.
        QTRY_VERIFY(!send->isEnabled());
        // A second press while the first is out.
        QTest::mouseClick(send->window(), Qt::LeftButton, {},
                          send->mapToScene(QPointF(send->width() / 2, send->height() / 2)).toPoint());
        // Only one request has arrived at this point, despite the second click.
        QVERIFY(m_backend.waitForRequests(1));
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("bankAccountSheet") == nullptr, 10000);
        // Still one add after the answer: the second press sent nothing.
        QCOMPARE(m_backend.count("POST", kAdd), 1);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kAdd).first()),
                 (QJsonObject{{"business_id", "b-1"}, {"country", "NG"}, {"currency", "NGN"},
                              {"account_name", "ADA OBI"}, {"account_number", "0123456789"},
                              {"bank_name", "GTBank"}, {"bank_code", "058"}}));
        // The verify sheet opens on its own after the accepted add, for ba-9.
        QVERIFY(h->waitForDialog("bankVerifySheet"));
        QVERIFY(m_messages->lines().contains("Success: Code sent"));
        // (The message lies over the sheet's bottom for its 3 seconds.)
        m_messages->clear();
        // The reload shows the new account as pending behind the sheet.
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("bankStatusBadge")->property("text").toString(),
                                  QStringLiteral("Pending Verification"), 10000);
        // Only 246810 is accepted; any other code is refused with 400.
        m_backend.on("POST", kVerify, [](const RecordedRequest& r) {
            return bodyOf(r).value("otp").toString() == QLatin1String("246810")
                       ? FakeResponse::json(J("{'status':'success'}"))
                       : FakeResponse::json(400, J("{'status':'error','message':'Invalid OTP'}"));
        });
        QTRY_VERIFY(h->findItem("bankVerifyOtpInput"));
        // Enter in the field sends the code as the button does (the button
        // itself is pressed in section()).
        QVERIFY(h->typeText(h->findItem("bankVerifyOtpInput"), "111111"));
        // Return in the code field sends the code, as the button does.
        h->pressKey(Qt::Key_Return);
        QTRY_VERIFY2_WITH_TIMEOUT(m_messages->lines().contains("Error: Invalid OTP"),
                                  qPrintable(m_messages->lines().join(" | ")),
                                  10000);
        // A wrong code leaves the verify sheet open.
        QVERIFY(h->findObject("bankVerifySheet"));
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kVerify).first()),
                 (QJsonObject{{"bank_account_id", "ba-9"}, {"otp", "111111"}}));
        // The reload after the right code reads the account as VERIFIED.
        m_backend.on("GET", "/api/payments/banks", 200,
                     J("{'status':'success','data':[{'id':'ba-9','status':'VERIFIED','account_name':'ADA OBI'}]}"));
        // The field is emptied through its text property before the right code is typed.
        h->findItem("bankVerifyOtpInput")->setProperty("text", QString());
        m_messages->clear();
        QVERIFY(h->typeText(h->findItem("bankVerifyOtpInput"), "246810"));
        QTRY_VERIFY(h->findItem("bankVerifyButton")->isEnabled());
        h->pressKey(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("bankVerifySheet") == nullptr, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("bankStatusBadge")->property("text").toString(),
                                  QStringLiteral("Verified Single Account"), 10000);
        QVERIFY(!h->findItem("verifyBankButton")->isVisible());
        // Neither code, right or wrong, appears in any log line.
        QCOMPARE(m_log.lineWithAny({"111111", "246810"}), QString());
    }

    // The verify sheet on the page when the code's answer is lost after the
    // backend verified the account: the sheet closes (the code is not
    // offered again), the page says it could not confirm it, and the bank
    // section shows the accounts read again.
    void lost_verification_on_page()
    {
        billingfixture::answerBilling(m_backend, J("[{'id':'ba-1','status':'PENDING','bank_name':'GTBank',"
                                                   "'account_number':'0123456789','account_name':'Ada Obi','currency':'NGN'}]"));
        auto h = billingfixture::openBillingTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("verifyBankButton") && h->findItem("verifyBankButton")->isVisible(), 10000);
        // The verify answer is cut after 0 bytes, so the connection closes before anything of the
        // success is read.
        m_backend.on("POST", kVerify, [](const RecordedRequest&) {
            FakeResponse cut = FakeResponse::json(J("{'status':'success'}"));
            cut.cutAfter = 0;
            return cut;
        });
        QVERIFY(h->click(h->findItem("verifyBankButton")));
        QVERIFY(h->waitForDialog("bankVerifySheet"));
        QTRY_VERIFY(h->findItem("bankVerifyOtpInput"));
        QVERIFY(h->typeText(h->findItem("bankVerifyOtpInput"), "246810"));
        QTRY_VERIFY(h->findItem("bankVerifyButton")->isEnabled());
        // The backend verified it: the list read again says so.
        m_backend.on("GET", "/api/payments/banks", 200,
                     J("{'status':'success','data':[{'id':'ba-1','status':'VERIFIED','is_verified':true,"
                       "'bank_name':'GTBank','account_number':'0123456789','account_name':'Ada Obi','currency':'NGN'}]}"));
        m_messages->clear();
        h->pressKey(Qt::Key_Return);
        // Up to 40 s: a lost answer can take longer to be given up than a normal one.
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("bankVerifySheet") == nullptr, 40000);
        QTRY_COMPARE_WITH_TIMEOUT(h->findItem("bankStatusBadge")->property("text").toString(),
                                  QStringLiteral("Verified Single Account"), 10000);
        // The sheet closes with the cannot-confirm message, while the reload shows the account
        // verified.
        QVERIFY(m_messages->lines().contains("Error: Could not confirm the verification of the bank account. Check "
                                             "your bank accounts before trying again."));
        // The code was posted once and is not offered again.
        QCOMPARE(m_backend.count("POST", kVerify), 1);
        QCOMPARE(m_log.lineWithAny({"246810"}), QString());
    }

    // A message shown while the verify sheet is open stands clear of the
    // sheet's button (at the sheet's top) and takes only clicks on its own
    // bar: a click on the button lands at once, while the message shows or
    // while it fades out; once it fades, its place takes nothing either. A
    // click on the bar itself closes the message and presses nothing.
    void message_leaves_the_sheet_its_clicks_data()
    {
        // The ways this runs: a click beside the bar while it shows, one beside it while it fades,
        // one on its place while it fades, and one on the bar itself.
        QTest::addColumn<QString>("when");    // "showing", "hiding", "hidingOnBar", "onBar"
        QTest::newRow("beside the bar, at once") << "showing";
        QTest::newRow("beside the bar, while it fades") << "hiding";
        QTest::newRow("on the bar's place, while it fades") << "hidingOnBar";
        QTest::newRow("on the bar") << "onBar";
    }
    void message_leaves_the_sheet_its_clicks()
    {
        QFETCH(QString, when);
        billingfixture::answerBilling(m_backend, J("[{'id':'ba-1','status':'PENDING','bank_name':'GTBank',"
                                                   "'account_number':'0123456789','account_name':'Ada Obi','currency':'NGN'}]"));
        auto h = billingfixture::openBillingTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("verifyBankButton") && h->findItem("verifyBankButton")->isVisible(), 10000);
        // The code is refused, so a click that reaches the button shows up only as one POST.
        m_backend.on("POST", kVerify, 400, J("{'status':'error','message':'Invalid OTP'}"));
        QVERIFY(h->click(h->findItem("verifyBankButton")));
        QVERIFY(h->waitForDialog("bankVerifySheet"));
        QTRY_VERIFY(h->findItem("bankVerifyOtpInput"));
        QVERIFY(h->typeText(h->findItem("bankVerifyOtpInput"), "123123"));
        QQuickItem* button = h->findItem("bankVerifyButton");
        QVERIFY(button);
        QTRY_VERIFY(button->isEnabled() && button->isVisible());
        // The sheet stands still before the message comes.
        QVERIFY(h->waitIdle());

        // Kept to show that the message takes no focus from the code field.
        QQuickItem* typing = h->window()->activeFocusItem();
        QVERIFY(typing);
        SnackbarOptions message;
        message.title = QStringLiteral("Success");
        message.message = QStringLiteral("Code sent");
        // 60 s, so the message never hides on its own during the test.
        message.durationMs = 60000;
        Snackbar::instance()->show(message);
        QQuickItem* bar = h->findItem("snackbar");
        QVERIFY(bar);
        QTRY_VERIFY(bar->isVisible());
        // The message takes no keyboard focus from the sheet.
        QCOMPARE(h->window()->activeFocusItem(), typing);
        // Both rectangles are in scene coordinates, so their overlap and the click points can be
        // compared.
        const QRectF barRect = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height()));
        const QRectF buttonRect = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        // The message leaves the sheet's main button whole.
        QVERIFY2(!barRect.intersects(buttonRect), "the message lies over the sheet's button");
        const QPoint beside = buttonRect.center().toPoint();
        const QPoint onBar = barRect.center().toPoint();
        // The bar's centre lies outside the button, so a click there cannot press the button.
        QVERIFY(!buttonRect.contains(onBar));
        if (when == "onBar") {
            QTRY_COMPARE_WITH_TIMEOUT(bar->opacity(), 1.0, 10000);   // the message has faded in
            QTest::mouseClick(h->window(), Qt::LeftButton, {}, onBar);
            // A click on the bar closes the message. The next checks show it hides and nothing is
            // sent.
            QTRY_VERIFY_WITH_TIMEOUT(!Snackbar::instance()->isShowing(), 10000);
            QTRY_VERIFY_WITH_TIMEOUT(!bar->isVisible(), 10000);
            QTest::qWait(100);
            QCOMPARE(m_backend.count("POST", kVerify), 0);
            return;
        }
        if (when != "showing") {
            QTRY_COMPARE_WITH_TIMEOUT(bar->opacity(), 1.0, 10000);   // the message has faded in
            // dismiss() starts the fade-out; the bar is still visible for the clicks that follow.
            Snackbar::instance()->dismiss();
            QVERIFY(bar->isVisible());   // still fading out
        }
        if (when == "hidingOnBar") {
            // The fading bar's place takes the click for nothing: the sheet
            // stays, nothing is sent, and its button still answers.
            QTest::mouseClick(h->window(), Qt::LeftButton, {}, onBar);
            QVERIFY(h->findObject("bankVerifySheet"));
            QCOMPARE(m_backend.count("POST", kVerify), 0);
        }
        // The click on the button lands once, whether the bar shows or fades.
        QTest::mouseClick(h->window(), Qt::LeftButton, {}, beside);
        // A click beside the bar leaves the message where it is.
        if (when == "showing")
            QVERIFY(Snackbar::instance()->isShowing());
        // The one POST carries the account shown and the typed code.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kVerify), 1, 10000);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kVerify).first()),
                 (QJsonObject{{"bank_account_id", "ba-1"}, {"otp", "123123"}}));
        // The 60-second message is dismissed so it does not last past this test.
        Snackbar::instance()->dismiss();
    }

    // The modify sheet opens with the account's details; when the page is
    // left while the details are out, no verify sheet follows.
    void modify_then_page_left()
    {
        // A verified US account: its bank code 021 is Chase in init()'s US answer.
        billingfixture::answerBilling(
            m_backend, J("[{'id':'ba-7','status':'VERIFIED','country':'US','bank_code':'021','bank_name':'Chase',"
                         "'account_number':'12345678','account_name':'Ada','routing_code':'021000021','currency':'NGN'}]"));
        auto h = billingfixture::openBillingTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("modifyAccountDetailsButton")
                                     && h->findItem("modifyAccountDetailsButton")->isVisible(), 10000);
        QVERIFY(h->click(h->findItem("modifyAccountDetailsButton")));
        QVERIFY(h->waitForDialog("bankAccountSheet"));
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("bankPicker") && h->findItem("bankPicker")->isVisible(), 10000);
        QCOMPARE(h->findItem("bankSheetTitle")->property("text").toString(), QStringLiteral("Modify Payout Bank Account"));
        // The picker shows the account's bank by its code.
        QCOMPARE(h->findItem("bankPicker")->property("currentText").toString(), QStringLiteral("Chase"));
        QCOMPARE(h->findItem("bankRoutingInput")->property("text").toString(), QStringLiteral("021000021"));
        // US shows the SWIFT field as well as routing.
        QVERIFY(h->findItem("bankSwift")->isVisible());
        QCOMPARE(h->findItem("bankSendButton")->property("text").toString(), QStringLiteral("Send Email OTP to Modify"));
        Gate gate;
        // The modify is held while the page moves away from the billing tab.
        m_backend.on("POST", kModify, gate.hold(FakeResponse::json(J("{'status':'success','data':{'id':'ba-7'}}"))));
        QVERIFY(h->click(h->findItem("bankSendButton")));
        QVERIFY(m_backend.waitForRequests(1));
        ServiceRegistry::instance().find<BusinessHomeController>()->navigateToTabKey(QStringLiteral("dashboard"));
        // Waits until the bank section is hidden or gone.
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("bankAccountSection") || !h->findItem("bankAccountSection")->isVisible(),
                                 10000);
        gate.open();
        // The form sheet closes once the held answer comes, and 600 ms later no verify sheet has
        // opened.
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("bankAccountSheet") == nullptr, 10000);
        QTest::qWait(600);
        QVERIFY(!h->findObject("bankVerifySheet"));
        // The held request carried the account's id.
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kModify).first()).value("bank_account_id").toString(),
                 QStringLiteral("ba-7"));
    }

    // The verify sheet: an empty code is refused; a wrong one keeps the
    // sheet; the right one closes it. One at a time, never logged.
    void verify()
    {
        m_backend.on("POST", kVerify, [](const RecordedRequest& r) {
            return bodyOf(r).value("otp").toString() == QLatin1String("246810")
                       ? FakeResponse::json(J("{'status':'success'}"))
                       : FakeResponse::json(400, J("{'status':'error','message':'Invalid OTP'}"));
        });
        BankVerifyController v;
        v.start(m_payments.get(), QStringLiteral("ba-1"));
        QSignalSpy verified(&v, &BankVerifyController::verified);
        // A blank code is refused with a message and sends nothing.
        v.verify(QStringLiteral("   "));
        QCOMPARE(m_messages->lines(), QStringList{"Error: Please enter OTP"});
        // The code is trimmed: the body below holds "135790".
        v.verify(QStringLiteral(" 135790 "));
        // The right code, pressed while the wrong one is out, is dropped, not queued.
        v.verify(QStringLiteral("246810"));
        QVERIFY(v.isVerifying());
        QTRY_VERIFY_WITH_TIMEOUT(!v.isVerifying(), 10000);
        QCOMPARE(verified.size(), 0);
        // One request, the wrong code, so no verified.
        QCOMPARE(m_backend.count("POST", kVerify), 1);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kVerify).first()),
                 (QJsonObject{{"bank_account_id", "ba-1"}, {"otp", "135790"}}));
        // Pressed again once the first has ended, the right code verifies.
        v.verify(QStringLiteral("246810"));
        QTRY_COMPARE_WITH_TIMEOUT(verified.size(), 1, 10000);
        QCOMPARE(m_log.lineWithAny({"135790", "246810"}), QString());
    }

    // The backend records the add, the modify or the code and the
    // connection closes before its answer: the page says it could not
    // confirm it, the accounts are read again and shown, the sheet is told
    // to close, and a second press sends nothing more.
    // Every way the answer cannot be read after the backend acted: the
    // connection closed, a gateway's page, a 200 page, JSON nested too deep.
    void lost_answer_data()
    {
        // operation picks the endpoint and which controller sends; answer is the unreadable answer
        // the backend gives.
        QTest::addColumn<QString>("operation");   // add, modify, verify
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("message");
        const QList<QPair<QString, QString>> operations{
            {"add", "Error: Could not confirm the new bank account. Check your bank accounts before trying again."},
            {"modify", "Error: Could not confirm the change of the bank account. Check your bank accounts before "
                       "trying again."},
            {"verify", "Error: Could not confirm the verification of the bank account. Check your bank accounts "
                       "before trying again."},
        };
        // The body the backend would have sent had it been read; each unreadable answer is built
        // around it.
        const QByteArray accepted = J("{'status':'success','data':{'id':'ba-2'}}");
        // One row for each operation and each entry of unreadableAnswers(), named "<operation>,
        // <answer>".
        for (const auto& [operation, message] : operations)
            for (const UnreadableAnswer& a : unreadableAnswers())
                QTest::newRow(qPrintable(operation + ", " + a.name)) << operation << a.make(accepted) << message;
    }
    void lost_answer()
    {
        QFETCH(QString, operation);
        QFETCH(FakeResponse, answer);
        QFETCH(QString, message);
        // The endpoint that this operation posts to.
        const QString path = operation == "add" ? kAdd : operation == "modify" ? kModify : kVerify;
        m_backend.on("POST", path, [answer](const RecordedRequest&) { return answer; });
        // The reload after an unreadable answer reads this one verified account.
        m_backend.on("GET", "/api/payments/banks", 200,
                     J("{'status':'success','data':[{'id':'ba-2','bank_name':'GTBank','account_number':'0123456789',"
                       "'is_verified':true}]}"));
        std::function<void()> press;
        std::unique_ptr<BankAccountFormController> form;
        std::unique_ptr<BankVerifyController> verifier;
        std::unique_ptr<QSignalSpy> unconfirmed;
        std::unique_ptr<QSignalSpy> done;
        if (operation == "verify") {
            verifier = std::make_unique<BankVerifyController>();
            verifier->start(m_payments.get(), QStringLiteral("ba-2"));
            unconfirmed = std::make_unique<QSignalSpy>(verifier.get(), &BankVerifyController::unconfirmed);
            done = std::make_unique<QSignalSpy>(verifier.get(), &BankVerifyController::verified);
            // The lambda holds references to the unique_ptrs above, which live until the test
            // ends.
            press = [&] { verifier->verify(QStringLiteral("246810")); };
        } else {
            // Add starts a new NG sheet; modify starts from account ba-2 so its id is sent.
            form = operation == "add" ? sheet()
                                      : sheet(record("{'id':'ba-2','country':'NG','bank_code':'058',"
                                                     "'bank_name':'GTBank','account_number':'0123456789',"
                                                     "'account_name':'Ada'}"));
            QVERIFY(form);
            form->setAccountNumber(QStringLiteral("0123456789"));
            form->setAccountHolder(QStringLiteral("Ada"));
            unconfirmed = std::make_unique<QSignalSpy>(form.get(), &BankAccountFormController::unconfirmed);
            done = std::make_unique<QSignalSpy>(form.get(), &BankAccountFormController::accepted);
            press = [&] { form->send(); };
        }
        // Clears the loads made by sheet() and start(), so the reload below is counted alone.
        m_backend.clearLog();
        press();
        // unconfirmed, not accepted or verified, fires once.
        QTRY_COMPARE_WITH_TIMEOUT(unconfirmed->size(), 1, 40000);
        QCOMPARE(done->size(), 0);
        // Only the operation's cannot-confirm message is shown, with nothing of the unreadable
        // answer.
        QCOMPARE(m_messages->lines(), QStringList{message});
        QVERIFY(!soundsLikeAParser(m_messages->lines().join(' ')));
        // The accounts as the backend holds them now are read and shown.
        QTRY_COMPARE_WITH_TIMEOUT(m_payments->banks().size(), 1, 10000);
        // A single read of the accounts, and PaymentsController holds what it returned.
        QCOMPARE(m_backend.count("GET", "/api/payments/banks"), 1);
        QCOMPARE(m_payments->banks().first().toMap().value("id").toString(), QStringLiteral("ba-2"));
        // The failed send leaves nothing submitting.
        QVERIFY(!m_payments->isSubmitting());
        // Pressed again: nothing more is sent.
        press();
        // Waits 1 s for one more request than is logged now; no request may come.
        QVERIFY(!m_backend.waitForRequests(m_backend.requests().size() + 1, 1000));
        QCOMPARE(m_backend.count("POST", path), 1);
        // The code never reaches the log, whatever answer came back.
        QCOMPARE(m_log.lineWithAny({"246810"}), QString());
    }

    void verify_session_change_data() { sessionChangeRows(); }
    void verify_session_change()
    {
        QFETCH(int, change);
        Gate gate;
        // The success is held until after the session has changed.
        m_backend.on("POST", kVerify, gate.hold(FakeResponse::json(J("{'status':'success'}"))));
        BankVerifyController v;
        v.start(m_payments.get(), QStringLiteral("ba-1"));
        QSignalSpy verified(&v, &BankVerifyController::verified);
        v.verify(QStringLiteral("246810"));
        QVERIFY(m_backend.waitForRequests(1));
        // The session changes while the code is out.
        changeSession(SessionChange(change));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!v.isVerifying(), 10000);
        QTest::qWait(50);
        // The late success fires no verified.
        QCOMPARE(verified.size(), 0);
    }
};

VENDROVA_TEST_MAIN(TestBankSheets)
#include "tst_bank_sheets.moc"
