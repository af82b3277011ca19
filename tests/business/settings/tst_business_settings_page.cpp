// The business settings page inside the business home, driven as an ADMIN
// drives it: reached from the dashboard, its six tabs with "Save Changes"
// under the first three, the loading spinner, the verification states and
// "Start Verification", and "Sync Now" with the failure list, whose
// "Discard" asks first and then removes the queued change (a sale offers
// none). Real database
// file, real sync engine, fake backend on loopback.
#include <QGuiApplication>
#include <QtTest>
#include <atomic>
#include <thread>

#include "page_harness.h"
#include "../../sync/sync_fixture.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "jwt.h"
#include "my_app.h"

namespace {
const QString kBusiness = QStringLiteral("b-1");
// The business id shared by the token in init and by every row the tests insert, so local rows
// belong to the signed-in business.
QByteArray J(const char* text)
{
    // Lets JSON bodies be written with single quotes inside C string literals: each ' becomes ",
    // so J("{'a':1}") yields {"a":1}. An apostrophe inside a value would be turned too, so bodies
    // passed here must not contain one.
    return QByteArray(text).replace('\'', '"');
}
// Paths under /api/ that answerStartUp answers with an empty list and a synced_at stamp, so the
// sync engine's pulls on start-up succeed and add no rows.
const char* kDeltas[] = {"categories", "subcategories", "listings", "locations",
                         "staff", "suppliers", "inventory/ledger", "business/settings/sync"};
} // namespace

// Each test gets a fresh fixture in init and a torn-down one in cleanup; h holds the page harness
// for the running test only.
class TestBusinessSettingsPage : public QObject {
    Q_OBJECT
    SyncFixture f;
    std::unique_ptr<PageHarness> h;

    // Returns null when no item carries that objectName, which the QTRY waits below rely on.
    QQuickItem* item(const QString& name) { return h->findItem(name); }
    // Looked up in the registry on every call, so this is null until the page has created and
    // registered the controller; callers wait on it rather than reading it once.
    BusinessSettingsController* settings() { return ServiceRegistry::instance().find<BusinessSettingsController>(); }
    BusinessHomeController* home() { return ServiceRegistry::instance().find<BusinessHomeController>(); }

    // Registers canned replies for the GETs the business home and its settings page make when
    // opened. A test that needs a different reply registers the same route again after init, as
    // currenciesNotLoaded does with a 500, and relies on that later reply being served.
    void answerStartUp()
    {
        f.backend->on("GET", "/api/business-orders/dashboard-stats", 200,
                      J("{'status':'success','data':{'currency':'NGN'}}"));
        f.backend->on("GET", "/api/business/memberships", 200, J("{'status':'success','data':[]}"));
        f.backend->on("GET", "/api/business/settings", 200,
                      J("{'status':'success','data':{'name':'Ada Shop','subdomain':'ada','default_currency':'NGN'}}"));
        f.backend->on("GET", "/api/business/currencies", 200,
                      J("{'status':'success','data':[{'code':'NGN','name':'Naira','symbol':'N'}]}"));
        f.backend->on("GET", "/api/kyc/status", 200, J("{'status':'success','data':{'kyc_status':'UNVERIFIED'}}"));
        // Each entry is appended to "/api/", so "inventory/ledger" becomes
        // "/api/inventory/ledger".
        for (const char* path : kDeltas)
            f.backend->on("GET", QStringLiteral("/api/") + QLatin1String(path), 200,
                          J("{'status':'success','data':[],'synced_at':'2026-01-01T00:00:00Z'}"));
        f.backend->on("GET", "/api/business-customers", 200, J("{'status':'success','data':[]}"));
        f.backend->on("GET", "/api/business-orders/sales", 200, J("{'status':'success','data':{'items':[]}}"));
    }
    // The settings tab of the business home, shown.
    void openSettings(QSize size = {1200, 800})
    {
        // The settings tab is reached by tab key here rather than through the dashboard;
        // reachedFromTheDashboard covers the click path.
        h = PageHarness::open(size, QStringLiteral("/business-home"));
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(home(), 10000);
        QVERIFY(h->waitIdle());
        home()->navigateToTabKey(QStringLiteral("settings"));
        QTRY_VERIFY_WITH_TIMEOUT(item("businessSettingsView"), 10000);
        // Waits for both the registered controller and the end of its first load; before that the
        // tabs sit under the spinner (see spinnerWhileLoading), so reading fields earlier would
        // see empty values.
        QTRY_VERIFY_WITH_TIMEOUT(settings() && !settings()->isLoading(), 10000);
        QVERIFY(h->waitIdle());
    }
    void showTab(const QString& label)
    {
        // Tab items are named by prefix plus visible label, so "Print Settings" is found as
        // "settingsTab_Print Settings".
        QQuickItem* tab = item(QStringLiteral("settingsTab_") + label);
        QVERIFY(tab);
        QVERIFY(h->click(tab));
        QVERIFY(h->waitIdle());
    }
    bool visible(const QString& name)
    {
        // False both when the item is missing and when it is hidden, so a negative check does not
        // tell the two apart.
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }

private slots:
    void init()
    {
        f.setUp(true);
        MyApp::registerControllers();
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Signs in as an ADMIN of kBusiness, with an expiry one hour past the current time so the
        // session stays valid for the whole test.
        SessionManager::setAuth(makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", kBusiness},
                                         {"business_name", "Ada Shop"}, {"role", "ADMIN"}}));
        // The page's controllers find the registered database: a second
        // connection to the same file (the registry owns what it holds).
        ServiceRegistry::instance().put<AppDatabase>(new AppDatabase(f.dir->filePath(QStringLiteral("vendrova.db"))), true);
        // Clears any route left by the previous test, so each test starts its own navigation at
        // /business-home.
        Navigator::instance()->resetForTests();
        answerStartUp();
        // Clears any message from a previous test, so savesTypedValues's "Success" title can only
        // come from its own save.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // The page goes first, while the database and sync engine it uses still exist; the
        // database entry and the fixture follow.
        h.reset();
        ServiceRegistry::instance().remove<AppDatabase>(QString(), true);
        // The registry holds the sync engine: its reset deletes it.
        f.tearDown();
        PageHarness::resetApp();
    }

    // An ADMIN reaches the page from the dashboard's "Settings" action.
    void reachedFromTheDashboard()
    {
        // Opened by hand, not via openSettings, so the test can go through the dashboard's own
        // "Settings" action.
        h = PageHarness::open({1200, 800}, QStringLiteral("/business-home"));
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(item("action_Settings") && item("action_Settings")->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(h->clickInView(item("action_Settings")));
        QTRY_VERIFY_WITH_TIMEOUT(item("businessSettingsView"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(settings() && !settings()->isLoading(), 10000);
        // Polled because the name field fills only after the settings GET returns "Ada Shop".
        QTRY_COMPARE_WITH_TIMEOUT(settings()->nameController()->text(), QStringLiteral("Ada Shop"), 10000);
        QVERIFY(h->findByAccessibleName("Sync Now"));
        // The bar's wholesale action opens the wholesale portal sheet.
        QTRY_VERIFY_WITH_TIMEOUT(visible("wholesaleAction"), 10000);
        // Checked absent before the click, so the later check proves the click created the sheet.
        QVERIFY(!h->findObject(QStringLiteral("wholesalePortalSheet")));
        QVERIFY(h->click(item("wholesaleAction")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject(QStringLiteral("wholesalePortalSheet")), 10000);
    }

    // "Save Changes" stands under the three tabs of settings only.
    void saveUnderFirstThreeTabs_data()
    {
        // Each row gives the tab label to click, whether Save must then be visible, and the
        // objectName of that tab's body.
        QTest::addColumn<QString>("tab");
        QTest::addColumn<bool>("saveShown");
        QTest::addColumn<QString>("body");
        QTest::newRow("Store Profile") << "Store Profile" << true << "storeProfileTab";
        QTest::newRow("Configuration") << "Configuration" << true << "configurationTab";
        QTest::newRow("Print Settings") << "Print Settings" << true << "printSettingsTab";
        QTest::newRow("Staff") << "Staff" << false << "staffTabLoader";
        QTest::newRow("Locations") << "Locations" << false << "locationsTabLoader";
        QTest::newRow("Verification") << "Verification" << false << "verificationTab";
    }
    void saveUnderFirstThreeTabs()
    {
        QFETCH(QString, tab);
        QFETCH(bool, saveShown);
        QFETCH(QString, body);
        openSettings();
        // The page opens on Store Profile, so Save is visible before any tab is clicked.
        QVERIFY(visible("saveChangesButton"));
        showTab(tab);
        // Waiting for the body first makes the Save check happen after the tab switch has taken
        // effect.
        QTRY_VERIFY_WITH_TIMEOUT(visible(body), 10000);
        QCOMPARE(visible("saveChangesButton"), saveShown);
        // Back to Print Settings: the button is there again.
        showTab(QStringLiteral("Print Settings"));
        QTRY_VERIFY_WITH_TIMEOUT(visible("saveChangesButton"), 10000);
    }

    // What is typed on the page is what is saved.
    void savesTypedValues()
    {
        f.backend->on("PUT", "/api/business/settings", 200, J("{'status':'success'}"));
        openSettings();
        // Text is appended to what the field holds: the loaded subdomain "ada" plus "-north" gives
        // "ada-north", the value checked in the request body.
        QVERIFY(h->typeText(item("subdomainFieldInput"), QStringLiteral("-north")));
        showTab(QStringLiteral("Configuration"));
        QVERIFY(h->click(item("enableVouchersRowSwitch")));
        // The spend field appears only once vouchers are on, confirming the switch took before
        // Save is pressed.
        QTRY_VERIFY_WITH_TIMEOUT(visible("voucherSpendField"), 10000);
        QVERIFY(h->click(item("saveChangesButton")));
        // Exactly one PUT must reach the backend; its first recorded body is then parsed.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count("PUT", "/api/business/settings"), 1, 10000);
        const Json body = Json::parse(f.backend->requestsTo("PUT", "/api/business/settings").first().body.toStdString());
        QCOMPARE(QString::fromStdString(body["subdomain"].get<std::string>()), QStringLiteral("ada-north"));
        QCOMPARE(body["enable_vouchers"].get<bool>(), true);
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), QStringLiteral("Success"), 10000);
    }

    // The typed texts survive a visit to another tab of the business home
    // (one controller for the workspace); the settings tab starts again at
    // Store Profile.
    void typedTextsSurviveTabChange()
    {
        openSettings();
        QVERIFY(h->typeText(item("businessNameFieldInput"), QStringLiteral(" Yaba")));
        showTab(QStringLiteral("Verification"));
        // A guarded pointer, so if the controller were deleted while away the compare below would
        // see null instead of a stale address.
        QPointer<BusinessSettingsController> first = settings();
        home()->navigateToTabKey(QStringLiteral("dashboard"));
        // Waiting until the view is gone ensures the return to settings builds it again.
        QTRY_VERIFY_WITH_TIMEOUT(!item("businessSettingsView"), 10000);
        home()->navigateToTabKey(QStringLiteral("settings"));
        QTRY_VERIFY_WITH_TIMEOUT(item("businessSettingsView"), 10000);
        QCOMPARE(settings(), first.data());
        // The tab resets to Store Profile although Verification was the last one shown.
        QTRY_VERIFY_WITH_TIMEOUT(visible("storeProfileTab"), 10000);
        QCOMPARE(item("businessNameFieldInput")->property("text").toString(), QStringLiteral("Ada Shop Yaba"));
        // One settings GET in total: the kept controller does not reload when the tab is shown
        // again.
        QCOMPARE(f.backend->count("GET", "/api/business/settings"), 1);
    }

    // Without currencies the Configuration tab says they are loading, and
    // offers no list to choose from.
    void currenciesNotLoaded()
    {
        // Replaces the currencies reply from answerStartUp with a failure, so no currency list
        // ever arrives.
        f.backend->on("GET", "/api/business/currencies", 500, J("{'status':'error'}"));
        openSettings();
        showTab(QStringLiteral("Configuration"));
        QTRY_VERIFY_WITH_TIMEOUT(visible("currenciesLoading"), 10000);
        QCOMPARE(h->text("currenciesLoading"), QStringLiteral("Loading supported currencies..."));
        QVERIFY(!visible("defaultCurrency"));
    }

    // While the settings load one spinner stands for every tab, and Save
    // cannot be pressed.
    void spinnerWhileLoading()
    {
        // The flag is shared with the backend's handler through a shared_ptr that the lambda
        // copies, so it stays alive as long as the handler does. The handler polls it every 5 ms
        // for at most 2000 rounds, about 10 seconds, then answers anyway so a failed test cannot
        // hold the reply forever.
        auto release = std::make_shared<std::atomic<bool>>(false);
        f.backend->on("GET", "/api/business/settings", [release](const RecordedRequest&) {
            for (int i = 0; i < 2000 && !release->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return FakeResponse::json(200, J("{'status':'success','data':{'name':'Ada Shop','subdomain':'ada'}}"));
        });
        // Opened by hand because openSettings would wait for loading to end, and the spinner must
        // be seen while it is still running.
        h = PageHarness::open({1200, 800}, QStringLiteral("/business-home"));
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(home(), 10000);
        QVERIFY(h->waitIdle());
        home()->navigateToTabKey(QStringLiteral("settings"));
        QTRY_VERIFY_WITH_TIMEOUT(visible("settingsLoadingSpinner"), 10000);
        QVERIFY(!visible("settingsPages"));
        // The Save button exists during loading but is disabled.
        QVERIFY(!item("saveChangesButton")->isEnabled());
        // Lets the held settings reply go; the pages then replace the spinner and Save becomes
        // enabled.
        release->store(true);
        QTRY_VERIFY_WITH_TIMEOUT(visible("settingsPages"), 10000);
        QVERIFY(!visible("settingsLoadingSpinner"));
        QTRY_VERIFY_WITH_TIMEOUT(item("saveChangesButton")->isEnabled(), 10000);
    }

    // The three states of verification; "Start Verification" opens the
    // provider's https page.
    void verification_data()
    {
        // Each row gives the kyc_status the backend reports, the state text expected on the page,
        // and whether "Start Verification" is offered. PENDING is shown as "Unverified".
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("button");
        QTest::newRow("verified") << "VERIFIED" << "Verified" << false;
        QTest::newRow("failed") << "FAILED" << "Verification Failed" << true;
        QTest::newRow("pending") << "PENDING" << "Unverified" << true;
    }
    void verification()
    {
        QFETCH(QString, status);
        QFETCH(QString, shown);
        QFETCH(bool, button);
        // Built by concatenation because the status differs per row.
        f.backend->on("GET", "/api/kyc/status", 200,
                      QByteArray("{\"status\":\"success\",\"data\":{\"kyc_status\":\"") + status.toUtf8() + "\"}}");
        // The verify reply carries the url that the click must hand to the harness, which records
        // it in h->launched.
        f.backend->on("POST", "/api/kyc/verify", 200, J("{'status':'success','data':{'url':'https://kyc.example/go'}}"));
        openSettings();
        showTab(QStringLiteral("Verification"));
        QTRY_COMPARE_WITH_TIMEOUT(h->text("kycStateText"), shown, 10000);
        QCOMPARE(visible("startVerificationButton"), button);
        // The verified state offers no button, so that row ends here.
        if (!button)
            return;
        QVERIFY(h->click(item("startVerificationButton")));
        QTRY_COMPARE_WITH_TIMEOUT(h->launched, QStringList{"https://kyc.example/go"}, 10000);
    }

    // A refused change opens the failure list; "Discard" asks first, naming
    // the change, and only a confirmed discard removes the queue row.
    void failureListDiscard()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Location l1 is written straight to the database, so it exists locally before the page
        // updates it.
        awaitTask(f.db->insert(f.db->locations(),
                               LocationsCompanion::insert(QStringLiteral("l1"), kBusiness, QStringLiteral("Old"), now, now)));
        // Any PUT under /api/locations/ is refused with 422 whatever the id, so the queued update
        // fails on every sync.
        f.backend->onPrefix("PUT", "/api/locations/", [](const RecordedRequest&) {
            return FakeResponse::json(422, J("{'status':'error','message':'Name already used'}"));
        });
        openSettings();
        {
            // The repository lives only for this update; the change it queues is what Sync Now
            // pushes.
            LocalRepository repo(f.db);
            LocationsCompanion change;
            change.name = QStringLiteral("Lekki Branch");
            awaitTask(repo.updateLocation(QStringLiteral("l1"), change));
        }
        // Pushing the queued update meets the 422, and the failure list opens.
        QVERIFY(h->click(h->findByAccessibleName("Sync Now")));
        QVERIFY(h->waitForDialog("syncFailureDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(item("failureTitle0"), 10000);
        // The title joins the kind of change with the name it was queued with, and the reason
        // carries the backend's message after "Reason: ".
        QCOMPARE(h->text("failureTitle0"), QStringLiteral("Location (Lekki Branch)"));
        QCOMPARE(h->text("failureReason0"), QStringLiteral("Reason: Name already used"));
        QVERIFY(h->waitIdle());

        // Cancelled: nothing removed.
        QVERIFY(h->click(item("discardFailure0")));
        QVERIFY(h->waitForDialog("discardChangeDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(item("confirmMessage"), 10000);
        // The confirmation names the change by quoting its failure title.
        QVERIFY(h->text("confirmMessage").contains("\"Location (Lekki Branch)\""));
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(item("confirmCancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("discardChangeDialog"), 10000);
        // Cancelling left the single queued row in place.
        QCOMPARE(f.queue().size(), 1);

        // Confirmed: the row leaves the queue and the list.
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(item("discardFailure0")));
        QVERIFY(h->waitForDialog("discardChangeDialog"));
        QTRY_VERIFY_WITH_TIMEOUT(item("confirmDiscard"), 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(item("confirmDiscard")));
        // The confirmed discard empties the queue, and the list shows that no failures remain.
        QTRY_VERIFY_WITH_TIMEOUT(f.queue().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(visible("noFailuresLeft"), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("discardChangeDialog"), 10000);
        QVERIFY(!item("failureTitle0"));
        QVERIFY(h->waitIdle());
        // With no failures left, OK closes the list.
        QVERIFY(h->click(item("syncFailureOk")));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("syncFailureDialog"), 10000);
    }

    // A counter sale the backend refused is listed with its reason and no
    // "Discard": the list says that it stays in the sales history and is sent
    // again; the other failure keeps its Discard. The sale's rows and its
    // queue row stay.
    void failureListKeepsASale()
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        awaitTask(f.db->insert(f.db->locations(),
                               LocationsCompanion::insert(QStringLiteral("l1"), kBusiness, QStringLiteral("Old"), now, now)));
        // The counter sale's checkout is refused, as is the location update below, so the list
        // holds two failures.
        f.backend->on("POST", "/api/marketplace/checkout", 422,
                      J("{'status':'error','message':'Listing Rice is no longer sold'}"));
        f.backend->onPrefix("PUT", "/api/locations/", [](const RecordedRequest&) {
            return FakeResponse::json(422, J("{'status':'error','message':'Name already used'}"));
        });
        openSettings();
        {
            LocalRepository repo(f.db);
            LocalOrder order;
            order.id = QStringLiteral("o-1");
            order.orderNum = QStringLiteral("VN-20261214-ABC123");
            // Order total, sub-order subtotal and the line's price are all 250000 with quantity 1,
            // so the three amounts agree.
            order.totalAmount = 250000;
            order.status = QStringLiteral("COMPLETED");
            order.paymentMethod = QStringLiteral("CASH");
            order.paymentStatus = QStringLiteral("PAID");
            order.createdAt = now;
            LocalSubOrder sub;
            sub.id = QStringLiteral("s-1");
            sub.orderId = order.id;
            sub.businessId = kBusiness;
            // The sub-order number is the order's number followed by "-S1".
            sub.orderNum = order.orderNum + QStringLiteral("-S1");
            sub.status = QStringLiteral("COMPLETED");
            sub.subtotal = 250000;
            sub.createdAt = now;
            LocalOrderItem line;
            line.id = QStringLiteral("i-1");
            line.orderId = order.id;
            line.subOrderId = sub.id;
            line.listingId = QStringLiteral("rice");
            line.businessId = kBusiness;
            line.name = QStringLiteral("Rice");
            line.price = 250000;
            line.quantity = 1;
            line.createdAt = now;
            // Saving the checkout locally writes the order, its sub-order and its line and queues
            // the checkout; with the location update that makes the two queue rows counted at the
            // end.
            awaitTask(repo.saveCheckoutLocally(order, {sub}, {line}, false));
            LocationsCompanion change;
            change.name = QStringLiteral("Lekki Branch");
            awaitTask(repo.updateLocation(QStringLiteral("l1"), change));
        }
        QVERIFY(h->click(h->findByAccessibleName("Sync Now")));
        QVERIFY(h->waitForDialog("syncFailureDialog"));
        // Waiting for the second row makes sure both failures are listed; row 0 is the sale,
        // queued first, and row 1 the location.
        QTRY_VERIFY_WITH_TIMEOUT(item("failureTitle1"), 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(h->text("failureTitle0"), QStringLiteral("Order Checkout (o-1)"));
        QCOMPARE(h->text("failureReason0"), QStringLiteral("Reason: Listing Rice is no longer sold"));
        // The sale row has no Discard and shows the kept-sale note instead, while the location row
        // keeps its Discard.
        QVERIFY(!visible("discardFailure0"));
        QVERIFY(visible("saleKept0"));
        QCOMPARE(h->text("saleKept0"), QStringLiteral("Sales are never discarded: this sale stays in your sales history"
                                                      " and is sent again at every sync."));
        QCOMPARE(h->text("failureTitle1"), QStringLiteral("Location (Lekki Branch)"));
        QVERIFY(visible("discardFailure1"));
        QVERIFY(!visible("saleKept1"));
        // Closing with OK discards nothing.
        QVERIFY(h->click(item("syncFailureOk")));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("syncFailureDialog"), 10000);
        // Both queue rows remain, and the order, sub-order and line each still have exactly one
        // stored row.
        QCOMPARE(f.queue().size(), 2);
        QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 1);
        QCOMPARE(awaitTask(f.db->select(f.db->subOrders())).size(), 1);
        QCOMPARE(awaitTask(f.db->select(f.db->orderItems())).size(), 1);
    }
};

VENDROVA_TEST_MAIN(TestBusinessSettingsPage)
#include "tst_business_settings_page.moc"
