// The "campaigns" tab of the business home as a user drives it: the
// balance and the cards, the empty and failed lists, the funding sheet
// through to the code sheet, and the launch sheet with and without
// published listings.
#include <QGuiApplication>
#include <QQuickItem>
#include <QtTest>

#include "campaigns_fixture.h"
#include "controllers/business/campaigns/ad_campaigns_controller.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "core/currency_formatter.h"
#include "my_app.h"
#include "business_tab.h"
#include "page_harness.h"
#include "test_env.h"

using namespace salesfixture;
using namespace campaignsfixture;

// Drives the campaigns tab through a page harness against a fake backend; every test registers its
// balance and campaigns answers before opening the tab, and init clears the handlers, the request
// log, the session and the messages so that no answer or line carries over between tests.
class TestAdCampaignsPage : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Holds the database file that registerDatabase makes in init, so each test gets a fresh
    // database; initTestCase fails at once if the directory could not be made.
    QTemporaryDir m_dir;
    // Collects the lines the app shows as messages; tests clear it before a step so that a later
    // contains check only sees lines written by that step.
    std::unique_ptr<Messages> m_messages;
    // Set anew by each init; a test that needs published listings writes them here before opening
    // the tab, because the launch sheet reads them from the database.
    AppDatabase* m_db = nullptr;

    // Opens the business home on the "campaigns" tab and waits for the view with the object name
    // adCampaignsView; a null harness means the tab could not be built.
    std::unique_ptr<PageHarness> openTab() { return openBusinessTab(m_backend, QStringLiteral("campaigns"), QStringLiteral("adCampaignsView")); }
    // The sheet is open and its entry animation has ended (a click during
    // it can miss its button).
    static bool sheetOpen(PageHarness& h, const char* name)
    {
        // waitForDialog can give null when no dialog of that name appears; the check on sheet
        // keeps the second wait from touching a null object.
        QObject* sheet = h.waitForDialog(QString::fromLatin1(name));
        return sheet && PageHarness::waitFor([sheet] { return sheet->property("opened").toBool(); });
    }
    // Null until the page has registered the controller, which is why the tests check it for null
    // before calling isLoading on it.
    static AdCampaignsController* controller() { return ServiceRegistry::instance().find<AdCampaignsController>(); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The backend is set before the session starts so that no request the session makes
        // reaches a real network.
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({"/marketplace-home"});
        MyApp::registerControllers();
        m_messages = std::make_unique<Messages>();
    }
    void init()
    {
        // The order matters: the app and backend are reset first, then the session is cleared, and
        // only then is an ADMIN signed in and a new database registered for the tab to read.
        PageHarness::resetApp();
        m_backend.clearHandlers();
        m_backend.clearLog();
        SessionManager::clearSession();
        signIn(QStringLiteral("ADMIN"));
        m_db = registerDatabase(m_dir);
        m_messages->clear();
    }

    // The tab is among an administrator's built tabs, with its cards.
    void showsBalanceAndCards()
    {
        QVERIFY(addListings(m_db, twoBusinesses()));
        // The balance comes in cents: 250000 cents is shown as 2500.0 formatted in NGN.
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':250000}}"));
        m_backend.on("GET", kCampaigns, 200, campaignList());
        auto h = openTab();
        QVERIFY(h);
        // Waiting for the list itself to be visible lets the balance and card checks below run
        // without their own waits, since both answers are served before the list shows.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("campaignsList") && h->findItem("campaignsList")->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(h->text("adCreditBalance"), CurrencyFormatter::formatPrice("NGN", 2500.0), 10000);
        QVERIFY(!h->shown("noCampaigns"));
        QVERIFY(h->findByText("Ofada rice 5kg"));
        // The fixture's campaigns give both a card named after a listing in the database and one
        // shown as "Unknown Listing".
        QVERIFY(h->findByText("Unknown Listing"));
        QVERIFY(h->findByText("DRAFT"));
        QVERIFY(h->findByAccessibleName("Refresh campaigns"));
        // The business's default currency comes from a settings controller,
        // registered by the page when none was.
        QVERIFY(ServiceRegistry::instance().find<BusinessSettingsController>());
    }

    void emptyAndFailed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("empty");
        // An empty success shows the empty state and no error; a 503 with a message shows the
        // error and no empty state.
        QTest::newRow("empty") << 200 << J("{'status':'success','data':[]}") << true;
        QTest::newRow("failed") << 503 << J("{'status':'error','message':'Ads are down'}") << false;
    }
    void emptyAndFailed()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, empty);
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':0}}"));
        m_backend.on("GET", kCampaigns, status, body);
        auto h = openTab();
        QVERIFY(h);
        // The states are only compared after the controller has finished loading, so a check does
        // not see the page mid-request.
        QTRY_VERIFY_WITH_TIMEOUT(controller() && !controller()->isLoading(), 10000);
        QTRY_COMPARE(h->shown("noCampaigns"), empty);
        QCOMPARE(h->shown("adCampaignsLoadError"), !empty);
        // The error text is "Could not load campaigns: " followed by the backend's own message.
        if (!empty)
            QCOMPARE(h->text("adCampaignsLoadErrorText"), QStringLiteral("Could not load campaigns: Ads are down"));
        // The credit card stays shown whether the campaigns list failed or was empty, because its
        // balance answer succeeded in both rows.
        QVERIFY(h->shown("adCreditCard"));
    }

    // Wallet funding through the sheets: Continue sends the amount, the
    // code sheet follows, a short code stays, the right one closes it.
    void fundingThroughSheets()
    {
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':0}}"));
        m_backend.on("GET", kCampaigns, 200, J("{'status':'success','data':[]}"));
        m_backend.on("POST", kFundRequest, 200, J("{'status':'success'}"));
        m_backend.on("POST", kFundVerify, 200, J("{'status':'success'}"));
        auto h = openTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("fundAdCreditButton"), 10000);
        QVERIFY(h->click(h->findItem("fundAdCreditButton")));
        // The sheet must have finished opening before typing and clicking, or a click during its
        // animation can miss its button.
        QVERIFY(sheetOpen(*h, "adFundingSheet"));
        QVERIFY(h->typeText(h->findItem("fundingAmountField"), "19.99"));
        QVERIFY(h->click(h->findItem("fundingContinueButton")));
        QVERIFY(sheetOpen(*h, "adFundingCodeSheet"));
        // The amount sheet closes once the code sheet opens; only one of the two sheets stays.
        QTRY_VERIFY(h->findObject("adFundingSheet") == nullptr);
        // For the typed "19.99" the request body holds just one key, amount_cents, with the value
        // 1998.
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kFundRequest).first()), (QJsonObject{{"amount_cents", 1998}}));
        // The snackbar at the window's bottom would take the clicks.
        m_messages->clear();
        // The snackbar must be gone before clicking the verify button, since it sits at the
        // window's bottom over it.
        QTRY_VERIFY(!h->shown("snackbar"));
        // Five digits are refused with "Invalid OTP format" and the code sheet stays open, so the
        // digits typed stay in the field.
        QVERIFY(h->typeText(h->findItem("fundingCodeField"), "12345"));
        QVERIFY(h->click(h->findItem("fundingCodeVerifyButton")));
        QTRY_VERIFY(m_messages->lines().contains("Error: Invalid OTP format"));
        QVERIFY(h->findObject("adFundingCodeSheet"));
        m_messages->clear();
        QTRY_VERIFY(!h->shown("snackbar"));
        // Typing "6" after the kept "12345" makes "123456", the otp that the verify request
        // carries below.
        QVERIFY(h->typeText(h->findItem("fundingCodeField"), "6"));
        QVERIFY(h->click(h->findItem("fundingCodeVerifyButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("adFundingCodeSheet") == nullptr, 10000);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kFundVerify).first()), (QJsonObject{{"otp", "123456"}}));
    }

    // The code sheet when the funding's answer is lost after the backend
    // funded the credit: the sheet closes (the code is not offered again),
    // the page says it could not confirm it and shows the credit read again.
    void lostFundingClosesCodeSheet()
    {
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':0}}"));
        m_backend.on("GET", kCampaigns, 200, J("{'status':'success','data':[]}"));
        m_backend.on("POST", kFundRequest, 200, J("{'status':'success'}"));
        // The verify request reaches the backend but its answer is cut before any byte is sent, so
        // the client cannot tell that the funding succeeded.
        m_backend.on("POST", kFundVerify, [](const RecordedRequest&) {
            FakeResponse cut = FakeResponse::json(J("{'status':'success'}"));
            cut.cutAfter = 0;
            return cut;
        });
        auto h = openTab();
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown("fundAdCreditButton"), 10000);
        QVERIFY(h->click(h->findItem("fundAdCreditButton")));
        QVERIFY(sheetOpen(*h, "adFundingSheet"));
        QVERIFY(h->typeText(h->findItem("fundingAmountField"), "19.99"));
        QVERIFY(h->click(h->findItem("fundingContinueButton")));
        QVERIFY(sheetOpen(*h, "adFundingCodeSheet"));
        m_messages->clear();
        QTRY_VERIFY(!h->shown("snackbar"));
        // The balance answer is replaced before verifying, so the balance read again after the
        // lost answer gives 1998 cents, shown as 19.98.
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':1998}}"));
        QVERIFY(h->typeText(h->findItem("fundingCodeField"), "123456"));
        QVERIFY(h->click(h->findItem("fundingCodeVerifyButton")));
        // The long timeout leaves room for the cut request to end in failure before the sheet
        // closes.
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("adFundingCodeSheet") == nullptr, 40000);
        QTRY_COMPARE_WITH_TIMEOUT(h->text("adCreditBalance"), CurrencyFormatter::formatPrice("NGN", 19.98), 10000);
        QVERIFY(m_messages->lines().contains(
            "Error: Could not confirm the funding. Check your ad credit before trying again."));
        // Exactly one verify request: the code is not sent again after the lost answer.
        QCOMPARE(m_backend.count("POST", kFundVerify), 1);
    }

    // Without a published listing the sheet says so and cannot launch;
    // with them the first is chosen and the defaults are sent.
    void launchSheet_data()
    {
        QTest::addColumn<bool>("listings");
        QTest::newRow("none") << false;
        QTest::newRow("published") << true;
    }
    void launchSheet()
    {
        QFETCH(bool, listings);
        // Only the "published" row writes the two businesses' listings; the "none" row leaves the
        // database without listings.
        if (listings)
            QVERIFY(addListings(m_db, twoBusinesses()));
        m_backend.on("GET", kBalance, 200, J("{'status':'success','data':{'balance_cents':0}}"));
        m_backend.on("GET", kCampaigns, 200, J("{'status':'success','data':[]}"));
        m_backend.on("POST", kCampaigns, 201, J("{'status':'success'}"));
        auto h = openTab();
        QVERIFY(h);
        // The new campaign button is clicked only after loading ends, so the sheet opens over a
        // finished page.
        QTRY_VERIFY_WITH_TIMEOUT(controller() && !controller()->isLoading(), 10000);
        QVERIFY(h->click(h->findItem("newCampaignButton")));
        QVERIFY(sheetOpen(*h, "adLaunchSheet"));
        QCOMPARE(h->shown("noPublishedListings"), !listings);
        QCOMPARE(h->shown("campaignListingBox"), listings);
        // Without a published listing the launch button is disabled, and the test ends there.
        QCOMPARE(h->findItem("launchCampaignButton")->isEnabled(), listings);
        if (!listings)
            return;
        QVERIFY(h->click(h->findItem("launchCampaignButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("adLaunchSheet") == nullptr, 10000);
        const QJsonObject sent = bodyOf(m_backend.requestsTo("POST", kCampaigns).first());
        // With nothing changed in the sheet, its defaults are sent: a daily budget of 1000, a bid
        // of 10 and not featured.
        QCOMPARE(sent.value("daily_budget").toInt(), 1000);
        QCOMPARE(sent.value("bid_amount").toInt(), 10);
        QCOMPARE(sent.value("is_featured").toBool(), false);
        // The listing sent is the first of the controller's published listings, and it is not the
        // fixture's listing with the id l-other.
        QCOMPARE(sent.value("listing_id").toString(), controller()->publishedListings().first().toMap().value("id").toString());
        QVERIFY(sent.value("listing_id").toString().startsWith("l-"));
        QVERIFY(sent.value("listing_id").toString() != "l-other");
    }
};

VENDROVA_TEST_MAIN(TestAdCampaignsPage)
#include "tst_ad_campaigns_page.moc"
