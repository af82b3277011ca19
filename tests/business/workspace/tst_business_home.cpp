// The business workspace's home: its controller against the fake backend
// (tabs by role, dashboard figures, memberships, switching, sign-out), the
// currency accessor, and the real page driven offscreen (rail or drawer by
// width, tab changes, the avatar menu).
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <functional>

#include "settle.h"
#include "await_task.h"
#include "page_harness.h"
#include "../../socketio/socketio_peer.h"
#include "constants/installation_settings.h"
#include "controllers/common/business_controller.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "controllers/business/common/business_currency.h"
#include "controllers/business/common/business_home_values.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "held_answers.h"
#include "stand_in_pages.h"
#include "jwt.h"
#include "my_app.h"
#include "page_checks.h"
#include "services/sync/power_sync_service.h"
#include "services/socket_service.h"
#include "storage/database/app_database.h"
#include "storage/local_repository.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/session_manager.h"
#include "test_env.h"

namespace {
// Tests the business home in layers against a fake HTTP backend: the controller put straight into
// the service registry, the business controller's membership calls, the shared currency accessor,
// the switch and sign-out flows through the navigator and session manager, and the real page
// opened offscreen through the page harness. Putting a home controller in the registry is what
// starts its dashboard request, so each test stubs its routes and signs in before it puts or opens
// anything. init() resets the app, the backend's handlers and request log, the session and the
// snackbar before every data row, so request counts start at zero. Answers the test must hold back
// are blocked on a semaphore or a Gate and released once the test has acted, which fixes the order
// in which the controller sees events.
const QString kStats = QStringLiteral("/api/business-orders/dashboard-stats");
const QString kMemberships = QStringLiteral("/api/business/memberships");
const QString kSwitch = QStringLiteral("/api/business/switch");
// kLogout's request body is checked in the sign-out tests to carry exactly the refresh token held
// before signing out.
const QString kLogout = QStringLiteral("/api/auth/logout");

// Serialises a value compactly as a fake response body. An array stays an array; anything else
// goes through toObject(), so a scalar or null would become an empty object {}.
QByteArray json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact)
                           : QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
}

// Adds subject u-7 and an expiry one hour ahead (now + 3600 s) to the given claims. insert
// replaces any sub or exp the caller passed, so every token made here is unexpired for the run and
// belongs to the same subject.
QString accessToken(const QJsonObject& claims)
{
    QJsonObject all = claims;
    all.insert("sub", "u-7");
    all.insert("exp", double(QDateTime::currentSecsSinceEpoch() + 3600));
    return makeJwt(all);
}

// A null role leaves the role claim out. A non-null string, even an empty one, is written as it
// stands. The defaults describe a member of business b-1, the business the switch tests move away
// from.
QString memberToken(const QString& role, const QString& business = QStringLiteral("Ada's Shop"),
                    const QString& businessId = QStringLiteral("b-1"))
{
    QJsonObject claims{{"user_name", "Ada Lovelace"}, {"business_name", business}, {"business_id", businessId}};
    if (!role.isNull())
        claims.insert("role", role);
    return accessToken(claims);
}

} // namespace

class TestBusinessHome : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    FakeBackend m_dead;
    QTemporaryDir m_dir;
    // Set once in initTestCase. standInTabs maps every tab page except the dashboard's to this
    // URL.
    QUrl m_tabPage;
    pagecheck::LogCapture m_log;

    // A test that swaps in m_dead does not swap back itself; init() restores m_backend before the
    // next row.
    void useBackend(const FakeBackend& backend) { PageHarness::useBackend(backend); }

    // Stores the access token and a refresh token for the same subject u-7 that expires a day
    // later (86400 s). The logout test reads that refresh token back as the body it expects sent.
    void signIn(const QString& access)
    {
        SessionManager::setAuth(access);
        SessionManager::setRefreshToken(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 86400, {{"sub", "u-7"}}));
    }

    // The tabs' pages (but the dashboard) stood in for by one small page,
    // for the tests that select tabs: the real ones need the whole
    // workspace behind them.
    std::unique_ptr<StandInPages> standInTabs(PageHarness& h)
    {
        QList<QPair<QUrl, QUrl>> pages;
        for (const auto& tab : BusinessHomeController::tabTable())
            if (tab.key != QLatin1String("dashboard"))
                pages.append({tab.page, m_tabPage});
        return std::make_unique<StandInPages>(h.engine(), pages);
    }

    // 1200 by 800 is the default, wide enough for the rail layout, which layoutByWidth shows
    // starts at 600.
    std::unique_ptr<PageHarness> openHome(QSize size = {1200, 800})
    {
        return PageHarness::open(size, QStringLiteral("/business-home"));
    }

    // Null while no home controller is registered: before the page opens, and after the workspace
    // is left for the marketplace, which the switch and logout tests check.
    BusinessHomeController* home() { return ServiceRegistry::instance().find<BusinessHomeController>(); }

    // The home has opened and its start-up requests have been answered.
    // The home page and its loads done; false (the test failed, saying
    // which) when they do not come.
    bool waitForHome()
    {
        // The three waits run in order, and && stops at the first that fails, so the failure
        // message names the one step that did not finish. The last check also guards against a
        // home whose business controller is not yet set.
        return settleOrFail([&] { return home() != nullptr; }, "the business home page")
            && settleOrFail([&] { return !home()->isDashboardLoading(); }, "the dashboard's load")
            && settleOrFail([&] { return home()->businessController() && !home()->businessController()->isLoading(); },
                            "the business's load");
    }

    // By default the stats answer is a success with empty data, so every figure keeps its initial
    // value, and the memberships answer is an empty list. The tests rely on a later on() for the
    // same route replacing the earlier answer, as the gated stats in valuesFollowTheSession do.
    void stubStart(const QJsonObject& stats = {{"status", "success"}, {"data", QJsonObject{}}},
                   const QJsonValue& memberships = QJsonArray{})
    {
        m_backend.on("GET", kStats, 200, json(stats));
        m_backend.on("GET", kMemberships, 200, json(memberships));
    }

    // Blocks the test until the coroutine task finishes and returns its value, so checks after it
    // see the call's full outcome, loading flag included.
    template<typename T>
    T await(QCoro::Task<T> task)
    {
        return awaitTask(std::move(task));
    }

private slots:
    void initTestCase()
    {
        m_dead.stop();
        useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        m_tabPage = PageHarness::qmlPage(
            "import QtQuick\nRectangle { objectName: \"standInTabPage\"; color: \"teal\" }\n", QStringLiteral("Tab.qml"));
        PageHarness::standInRoutes({"/marketplace-home"});
        MyApp::registerControllers();
    }

    // Runs before every data row. The app is reset first and the backend's handlers and log
    // second, so a row's counts such as count("GET", kStats) start from zero. Then the session is
    // cleared, so no previous row's token, claims or snackbar carry over.
    void init()
    {
        useBackend(m_backend);
        PageHarness::resetApp();
        m_backend.clearHandlers();
        m_backend.clearLog();
        SessionManager::clearSession();
        Snackbar::instance()->dismiss();
        m_log.clear();
    }

    // The tabs of each role, the role tests and the access flags. An
    // unknown or empty role gets the least access.
    void tabsByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QStringList>("labels");
        // flags lists which role and access accessors must be true; every accessor whose name is
        // absent must be false, so an empty list means all eight checks are false.
        QTest::addColumn<QStringList>("flags");
        const QStringList adminKeys{"dashboard", "inbox", "pos", "inventory", "suppliers", "sales", "salesrep",
                                    "quotes", "customers", "campaigns", "orders", "billing", "settings"};
        QTest::newRow("admin") << "ADMIN" << adminKeys
                               << QStringList{"Dashboard", "Inbox", "POS", "Inventory", "Suppliers", "Sales", "Sales Rep",
                                              "Quotes", "Customers", "Ad Campaigns", "Orders", "Revenue", "Settings"}
                               << QStringList{"admin", "sales", "suppliers", "inventory", "pos"};
        // The sales rep gets the inventory key labelled Listings and the billing key labelled
        // Revenue. The order of keys is both the display order and the index used by tab
        // selection.
        QTest::newRow("sales rep") << "SALES_REP" << QStringList{"dashboard", "inventory", "sales", "billing"}
                                   << QStringList{"Dashboard", "Listings", "Sales", "Revenue"}
                                   << QStringList{"salesrep", "sales", "inventory"};
        QTest::newRow("cashier") << "CASHIER" << QStringList{"dashboard", "inbox", "pos", "orders", "quotes"}
                                 << QStringList{"Dashboard", "Inbox", "POS", "Orders", "Quotes"}
                                 << QStringList{"cashier", "pos"};
        QTest::newRow("inventory manager")
            << "INVENTORY_MANAGER"
            << QStringList{"dashboard", "inbox", "pos", "inventory", "suppliers", "customers", "orders", "quotes"}
            << QStringList{"Dashboard", "Inbox", "POS", "Inventory", "Suppliers", "Customers", "Orders", "Quotes"}
            << QStringList{"inventorymanager", "suppliers", "inventory", "pos"};
        QTest::newRow("empty role") << "" << QStringList{"dashboard"} << QStringList{"Dashboard"} << QStringList{};
        QTest::newRow("unknown role") << "OWNER" << QStringList{"dashboard"} << QStringList{"Dashboard"} << QStringList{};
        // Roles are matched case-sensitively: lowercase admin is treated as an unknown role, with
        // the dashboard alone and no flags.
        QTest::newRow("role compared exactly") << "admin" << QStringList{"dashboard"} << QStringList{"Dashboard"}
                                               << QStringList{};
    }
    void tabsByRole()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, keys);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, flags);
        stubStart();
        signIn(memberToken(role));
        // tabKeysForRole is static and is checked before any controller exists. The controller
        // created next must show the same keys from the token's role claim.
        QCOMPARE(BusinessHomeController::tabKeysForRole(role), keys);

        // Every tab of the role is shown, each with its page (a sales rep's
        // inventory tab is the referral catalogue).
        auto* c = ServiceRegistry::instance().put(new BusinessHomeController());
        // The role is the token's claim as written, so the empty string and lowercase admin come
        // back unchanged rather than normalised.
        QCOMPARE(c->userRole(), role);
        const QVariantList tabs = c->visibleTabs();
        QStringList shownKeys;
        QStringList shownLabels;
        for (const auto& t : tabs) {
            const QVariantMap tab = t.toMap();
            shownKeys << tab.value("key").toString();
            shownLabels << tab.value("label").toString();
            // The icon path is derived from the key, for example key pos gives
            // qrc:/activities/business/icons/pos.svg.
            QCOMPARE(tab.value("icon").toString(), "qrc:/activities/business/icons/" + tab.value("key").toString() + ".svg");
            const QUrl page = tab.value("page").toUrl();
            // Prefixing ':' turns the page URL's path into a resource path, so a tab whose page is
            // not among the compiled resources fails here, printing the URL.
            QVERIFY2(QFile::exists(':' + page.path()), qPrintable(page.toString()));
        }
        QCOMPARE(shownKeys, keys);
        QCOMPARE(shownLabels, labels);
        QCOMPARE(c->isAdmin(), flags.contains("admin"));
        QCOMPARE(c->isCashier(), flags.contains("cashier"));
        QCOMPARE(c->isInventoryManager(), flags.contains("inventorymanager"));
        QCOMPARE(c->isSalesRep(), flags.contains("salesrep"));
        QCOMPARE(c->canAccessSales(), flags.contains("sales"));
        QCOMPARE(c->canAccessSuppliers(), flags.contains("suppliers"));
        QCOMPARE(c->canAccessInventory(), flags.contains("inventory"));
        QCOMPARE(c->canAccessPOS(), flags.contains("pos"));
        // Waits for the request started when the controller was put to finish before the row ends,
        // so its answer is handled within this row.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isDashboardLoading(), 10000);
    }

    // Tab selection: only existing indexes, only the role's keys.
    void tabSelection_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("action");   // "tap:<n>" or "key:<key>"
        QTest::addColumn<int>("expected");
        QTest::newRow("tap within range") << "ADMIN" << "tap:3" << 3;
        // -1 is below the first index, so the tap is ignored and the selection stays at 0, the
        // dashboard.
        QTest::newRow("tap -1 ignored") << "ADMIN" << "tap:-1" << 0;
        // A cashier has five tabs (dashboard, inbox, pos, orders, quotes), indexes 0 to 4, so 5 is
        // past the end and ignored, while 4 selects quotes.
        QTest::newRow("tap past the end ignored") << "CASHIER" << "tap:5" << 0;
        QTest::newRow("tap the last") << "CASHIER" << "tap:4" << 4;
        // In the admin's key order salesrep is index 6: dashboard 0, inbox 1, pos 2, inventory 3,
        // suppliers 4, sales 5.
        QTest::newRow("key of the role") << "ADMIN" << "key:salesrep" << 6;
        // A key the role lacks is ignored rather than mapped to another tab; the selection stays
        // 0.
        QTest::newRow("cashier has no sales") << "CASHIER" << "key:sales" << 0;
        // The sales rep's inventory key, shown as Listings, is the second of dashboard, inventory,
        // sales, billing, so index 1.
        QTest::newRow("sales rep's listings") << "SALES_REP" << "key:inventory" << 1;
        QTest::newRow("unknown role: dashboard only") << "OWNER" << "key:settings" << 0;
    }
    void tabSelection()
    {
        QFETCH(QString, role);
        QFETCH(QString, action);
        QFETCH(int, expected);
        stubStart();
        signIn(memberToken(role));
        auto* c = ServiceRegistry::instance().put(new BusinessHomeController());
        // section(':', 1) takes what follows the colon: tap:3 gives "3", key:sales gives "sales".
        const QString arg = action.section(':', 1);
        if (action.startsWith("tap"))
            c->onTabTapped(arg.toInt());
        else
            c->navigateToTabKey(arg);
        // Checked at once after the call, with no wait, so selection must take effect
        // synchronously.
        QCOMPARE(c->selectedTabIndex(), expected);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isDashboardLoading(), 10000);
    }

    // The dashboard figures and what a failure leaves.
    void dashboardFigures_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QVariantMap>("expected");
        // failed means dashboardError is expected non-empty and the failure line is expected in
        // the log.
        QTest::addColumn<bool>("failed");
        const QJsonObject full{{"todays_sales", 1500.5}, {"inventory_count", 42}, {"pending_quotes", 3},
                               {"active_orders", 7}, {"active_staff", 4}, {"business_currency", "NGN"},
                               {"business_subdomain", "ada"}, {"todays_affiliate_earnings", 12.25},
                               {"total_affiliate_sales_count", 5}, {"affiliate_listings_count", 9},
                               {"affiliate_code", "ADA1"}, {"staff_id", "s-9"}};
        // The controller's property names for each backend key. The test reads them through
        // QObject::property, so each must be a declared property; an undeclared name yields an
        // invalid variant and fails the compare.
        const QVariantMap fullValues{{"todaysSales", 1500.5}, {"inventoryCount", 42}, {"pendingQuotes", 3},
                                     {"activeOrders", 7}, {"activeStaff", 4}, {"businessCurrency", "NGN"},
                                     {"businessSubdomain", "ada"}, {"todaysAffiliateEarnings", 12.25},
                                     {"affiliateSalesCount", 5}, {"affiliateListingsCount", 9},
                                     {"affiliateCode", "ADA1"}, {"staffId", "s-9"}};
        // What a failed first load leaves: zero amounts and counts and empty strings.
        const QVariantMap initial{{"todaysSales", 0.0}, {"inventoryCount", 0}, {"businessCurrency", ""},
                                  {"affiliateCode", ""}, {"staffId", ""}};
        QTest::newRow("every figure") << 200 << json(QJsonObject{{"status", "success"}, {"data", full}}) << fullValues
                                      << false;
        // Keys absent from data keep their initial values; inventory_count 2 is the only figure
        // set.
        QTest::newRow("absent figures, no currency named")
            << 200 << json(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"inventory_count", 2}}}})
            << QVariantMap{{"inventoryCount", 2}, {"todaysSales", 0.0}, {"businessCurrency", ""}, {"affiliateCode", ""}}
            << false;
        // A null reads as absent, giving 0.0 and an empty currency. 7.0 is accepted as the whole
        // count 7, and the list of unavailable figures stays empty.
        QTest::newRow("nulls and a whole count written with a fraction")
            << 200
            << json(QJsonObject{{"status", "success"},
                                {"data", QJsonObject{{"todays_sales", QJsonValue::Null}, {"active_orders", 7.0},
                                                     {"business_currency", QJsonValue::Null}}}})
            << QVariantMap{{"todaysSales", 0.0}, {"activeOrders", 7}, {"businessCurrency", ""},
                           {"unavailableFigures", QStringList{}}}
            << false;
        // A figure out of range (a count not whole, negative or beyond the
        // screen's integer; an amount negative or beyond the money limit)
        // is unavailable, never 0 or a wrapped number; the others are shown.
        const auto outOfRange = [](const char* name, const char* member, const char* value, const char* property) {
            // The body is written by hand so spellings such as 18446744073709551615 and
            // 9000000000000.01 reach the parser exactly as typed. pending_quotes 3 is the control
            // figure that must still be shown beside the unavailable one.
            QTest::newRow(name) << 200
                                << "{\"status\":\"success\",\"data\":{\"pending_quotes\":3,\"" + QByteArray(member)
                                       + "\":" + QByteArray(value) + "}}"
                                << QVariantMap{{"pendingQuotes", 3}, {"unavailableFigures", QStringList{property}}}
                                << false;
        };
        outOfRange("active orders 1e30", "active_orders", "1e30", "activeOrders");
        // 2^64-1 would wrap to -1 if read into a signed 64-bit integer; it must be reported
        // unavailable instead.
        outOfRange("active orders 2^64-1", "active_orders", "18446744073709551615", "activeOrders");
        // 3000000000 exceeds the largest 32-bit int, 2147483647, so it cannot be held by the
        // integer the screen uses and is reported unavailable.
        outOfRange("active orders beyond an int", "active_orders", "3000000000", "activeOrders");
        // 7.9 is not whole, unlike the 7.0 accepted above, so it is not rounded or truncated to 7.
        outOfRange("active orders 7.9", "active_orders", "7.9", "activeOrders");
        outOfRange("inventory -7", "inventory_count", "-7", "inventoryCount");
        outOfRange("staff -1", "active_staff", "-1", "activeStaff");
        // 1.7e308 is a finite double far beyond any integer count.
        outOfRange("affiliate sales 1.7e308", "total_affiliate_sales_count", "1.7e308", "affiliateSalesCount");
        outOfRange("today's sales -500", "todays_sales", "-500", "todaysSales");
        outOfRange("today's sales 1e30", "todays_sales", "1e30", "todaysSales");
        // An amount past the money limit is unavailable, while ordinary amounts such as 1500.5 in
        // the first row are shown.
        outOfRange("affiliate earnings beyond the money limit", "todays_affiliate_earnings", "9000000000000.01",
                   "todaysAffiliateEarnings");
        // An error status fails the load even with HTTP 200 and leaves the initial values.
        QTest::newRow("error status") << 200 << json(QJsonObject{{"status", "error"}, {"message", "Not allowed"}})
                                      << initial << true;
        // A body that is not JSON counts as a failure too.
        QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>") << initial << true;
        // Keys are read in the controller's own order. todays_sales 10 is applied before
        // inventory_count "many" fails. active_orders 5, read after it, stays 0, and the whole
        // load counts as failed.
        QTest::newRow("wrong kind stops at its key")
            << 200
            << json(QJsonObject{{"status", "success"},
                                {"data", QJsonObject{{"todays_sales", 10}, {"inventory_count", "many"},
                                                     {"active_orders", 5}}}})
            << QVariantMap{{"todaysSales", 10.0}, {"inventoryCount", 0}, {"activeOrders", 0}} << true;
    }
    void dashboardFigures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QVariantMap, expected);
        QFETCH(bool, failed);
        m_backend.on("GET", kStats, status, body);
        m_backend.on("GET", kMemberships, 200, "[]");
        signIn(memberToken("ADMIN"));
        auto* c = ServiceRegistry::instance().put(new BusinessHomeController());
        // Waits for exactly one stats request and its handling, so the values read below come from
        // this row's answer and not the state before the answer arrived.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", kStats) == 1 && !c->isDashboardLoading(), 10000);
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(c->property(qPrintable(it.key())), it.value());
        QCOMPARE(!c->dashboardError().isEmpty(), failed);
        // The shared currency accessor follows the home's currency on every outcome, so it reads
        // empty after a failed first load.
        QCOMPARE(BusinessCurrency::current(), c->businessCurrency());
        if (failed)
            QVERIFY(m_log.lines().join('\n').contains("Error fetching dashboard stats: "));
    }

    // A failed reload keeps the figures already shown; a later success
    // clears the error.
    void dashboardFailureKeepsFigures()
    {
        stubStart({{"status", "success"}, {"data", QJsonObject{{"active_orders", 7}, {"business_currency", "GHS"}}}});
        signIn(memberToken("ADMIN"));
        auto* c = ServiceRegistry::instance().put(new BusinessHomeController());
        QTRY_COMPARE_WITH_TIMEOUT(c->activeOrders(), 7, 10000);
        // From here requests go to the stopped backend and cannot be answered.
        useBackend(m_dead);
        c->reloadDashboard();
        QTRY_VERIFY_WITH_TIMEOUT(!c->dashboardError().isEmpty(), 15000);
        // The failed reload leaves the first load's figures: 7 orders and GHS.
        QCOMPARE(c->activeOrders(), 7);
        QCOMPARE(c->businessCurrency(), QStringLiteral("GHS"));
        useBackend(m_backend);
        c->reloadDashboard();
        // Back on m_backend, whose stats route still answers 7 orders and GHS, the reload succeeds
        // and the error is cleared.
        QTRY_VERIFY_WITH_TIMEOUT(c->dashboardError().isEmpty() && !c->isDashboardLoading(), 10000);
    }

    // Overlapping loads: only the latest request's answer is applied.
    void dashboardLatestAnswerWins()
    {
        signIn(memberToken("ADMIN"));
        m_backend.on("GET", kMemberships, 200, "[]");
        // Counts the stats requests. It is atomic because both the fake backend's handler and the
        // test read it.
        std::atomic<int> calls{0};
        m_backend.on("GET", kStats, [&calls](const RecordedRequest&) {
            // The first answer arrives last.
            const int n = ++calls;
            FakeResponse r = FakeResponse::json(
                json(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"active_orders", n}}}}));
            // Request 1, made when the controller is put, answers active_orders 1 after 1.5 s.
            // Request 2, the reload, answers 2 at once. Answer 2 therefore lands first, and 1
            // would overwrite it if a superseded answer were applied.
            if (n == 1)
                r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        auto* c = ServiceRegistry::instance().put(new BusinessHomeController());
        // The opening request must be in before the reload, so the reload is request 2.
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 1, 10000);
        c->reloadDashboard();
        QTRY_VERIFY_WITH_TIMEOUT(calls.load() == 2 && !c->isDashboardLoading(), 15000);
        // 2 is the reload's answer; 1 here would mean the opening request's late answer replaced
        // it.
        QCOMPARE(c->activeOrders(), 2);
    }

    // Figures that arrive after a business switch or a sign-out belong to
    // the session that has ended: nothing of them is applied.
    void dashboardOfItsSession_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("business switched") << false;
        QTest::newRow("signed out") << true;
    }
    void dashboardOfItsSession()
    {
        QFETCH(bool, signOut);
        signIn(memberToken("ADMIN"));
        m_backend.on("GET", kMemberships, 200, "[]");
        // The stats handler blocks on this semaphore for up to 10 s, holding the answer until the
        // test has ended the session. The shared_ptr keeps the semaphore alive for the handler
        // whichever side finishes last.
        auto release = std::make_shared<QSemaphore>();
        const QByteArray answer = json(QJsonObject{
            {"status", "success"}, {"data", QJsonObject{{"active_orders", 9}, {"business_currency", "GHS"}}}});
        m_backend.on("GET", kStats, [release, answer](const RecordedRequest&) {
            release->tryAcquire(1, 10000);
            return FakeResponse{200, answer};
        });
        auto* c = ServiceRegistry::instance().put(new BusinessHomeController());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kStats), 1, 10000);
        // Still loading, because the answer is held in the handler.
        QVERIFY(c->isDashboardLoading());
        // Either the session is cleared, or the same role signs in at another business, b-2, so
        // only the business differs from the session that made the request.
        if (signOut)
            SessionManager::clearSession();
        else
            signIn(memberToken("ADMIN", QStringLiteral("Kiosk"), QStringLiteral("b-2")));
        // Lets the held answer of 9 orders and GHS go out after the session changed.
        release->release();
        // The flag goes off once the answer has been handled.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isDashboardLoading(), 10000);
        // Nothing of the held answer is applied and no error is set: 0 orders, no currency, empty
        // error.
        QCOMPARE(c->activeOrders(), 0);
        QCOMPARE(c->businessCurrency(), QString());
        QCOMPARE(c->dashboardError(), QString());
    }

    // The one business-currency accessor: the home's currency, else the
    // settings' default currency once the settings have loaded (before that
    // they hold a placeholder), else nothing.
    void currencyAccessor()
    {
        // The accessor is a single shared instance, present before any controller exists.
        auto* accessor = BusinessCurrency::instance();
        QSignalSpy changed(accessor, &BusinessCurrency::codeChanged);
        // With no source: an empty code, known() false, and format giving an empty string rather
        // than a bare number.
        QCOMPARE(BusinessCurrency::current(), QString());
        QVERIFY(!accessor->known());
        QCOMPARE(accessor->format(12.5), QString());

        signIn(memberToken("ADMIN"));
        // Holds the settings answer until release(), so the state while settings are loading can
        // be checked.
        Gate settingsAnswer;
        m_backend.on("GET", "/api/business/settings",
                     settingsAnswer.hold(FakeResponse::json(json(QJsonObject{
                         {"status", "success"}, {"data", QJsonObject{{"default_currency", "KES"}}}}))));
        // Putting the settings controller starts its settings request.
        auto* settings = ServiceRegistry::instance().put(new BusinessSettingsController());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", "/api/business/settings"), 1, 10000);
        // While the answer is held, the settings already report a non-empty placeholder default
        // currency, yet the accessor's code stays empty: the placeholder is not taken as a
        // currency.
        QVERIFY(!settings->defaultCurrency().isEmpty());
        QCOMPARE(accessor->code(), QString());
        settingsAnswer.release();
        QTRY_COMPARE_WITH_TIMEOUT(accessor->code(), QStringLiteral("KES"), 10000);

        // The home's NGN then takes precedence over the settings' KES.
        stubStart({{"status", "success"}, {"data", QJsonObject{{"business_currency", "NGN"}}}});
        ServiceRegistry::instance().put(new BusinessHomeController());
        QTRY_COMPARE_WITH_TIMEOUT(accessor->code(), QStringLiteral("NGN"), 10000);
        // With a known code, format gives the symbol, thousands grouping and two decimals: 1234.5
        // becomes ₦1,234.50.
        QCOMPARE(accessor->format(1234.5), QStringLiteral("₦1,234.50"));
        // At least two changes: empty to KES, then KES to NGN.
        QVERIFY(changed.size() >= 2);

        // The home leaves: the settings' currency again, then nothing.
        ServiceRegistry::instance().remove<BusinessHomeController>();
        // Removal from the registry takes effect at once: the code falls back to KES without any
        // wait, and to empty when the settings go too.
        QCOMPARE(accessor->code(), QStringLiteral("KES"));
        ServiceRegistry::instance().remove<BusinessSettingsController>();
        QCOMPARE(accessor->code(), QString());
    }

    // What the other tabs read of the home (the member's role, staff id and
    // referral code, the subdomain, the currency) comes with the home's own
    // session and figures, and goes with them: after a business switch, or
    // a sign-out and another member's sign-in, nothing of the first shows,
    // not even while the new home's figures are on their way.
    void valuesFollowTheSession_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("business switched") << false;
        QTest::newRow("signed out, another member signs in") << true;
    }
    void valuesFollowTheSession()
    {
        QFETCH(bool, signOut);
        stubStart({{"status", "success"},
                   {"data", QJsonObject{{"staff_id", "s-1"}, {"affiliate_code", "ADA1"},
                                        {"business_subdomain", "ada"}, {"business_currency", "NGN"}}}});
        m_backend.on("POST", kLogout, 200, "{\"status\":\"success\"}");
        // The switch answers a CASHIER token for b-2, so the new home's role differs from the
        // first home's.
        m_backend.on("POST", kSwitch, 200,
                     json(QJsonObject{{"status", "success"}, {"access_token", memberToken("CASHIER", "Kiosk", "b-2")}}));
        // A sales rep, so the first home's staff id and referral code are shown in the values.
        signIn(memberToken("SALES_REP"));
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        // A QPointer reads null once the values object is destroyed, which the QTRY_VERIFY(!first)
        // checks below rely on.
        QPointer<BusinessHomeValues> first = BusinessHomeValues::registered();
        QVERIFY(first);
        QCOMPARE(first->userRole(), QStringLiteral("SALES_REP"));
        QCOMPARE(first->staffId(), QStringLiteral("s-1"));
        QCOMPARE(first->affiliateCode(), QStringLiteral("ADA1"));
        QCOMPARE(first->businessSubdomain(), QStringLiteral("ada"));
        QCOMPARE(first->businessCurrency(), QStringLiteral("NGN"));
        QCOMPARE(BusinessCurrency::instance()->code(), QStringLiteral("NGN"));

        // The next home's figures leave only once the test has looked.
        Gate figures;
        m_backend.on("GET", kStats,
                     figures.hold(FakeResponse::json(json(QJsonObject{
                         {"status", "success"}, {"data", QJsonObject{{"business_currency", "GHS"}}}}))));
        // Counted before leaving, so the wait below sees exactly the one request of the new home.
        const int statsBefore = m_backend.count("GET", kStats);
        auto* before = home();
        if (signOut) {
            before->startLogout();
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 15000);
            // After sign-out and before anyone signs in again, the first values object is gone,
            // nothing is registered and the currency is empty.
            QTRY_VERIFY(!first);
            QCOMPARE(BusinessHomeValues::registered(), nullptr);
            QCOMPARE(BusinessCurrency::instance()->code(), QString());
            // Another subject, u-8, signs in. makeJwt is called directly because accessToken would
            // set the subject to u-7.
            signIn(makeJwt({{"sub", "u-8"},
                            {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)},
                            {"user_name", "Grace Hopper"},
                            {"business_name", "Kiosk"},
                            {"business_id", "b-2"},
                            {"role", "CASHIER"}}));
            // The home is opened again as the only page on the stack, for the new member.
            Navigator::instance()->replaceAll(QStringLiteral("/business-home"));
        } else {
            before->startSwitchBusiness(QStringLiteral("b-2"));
        }
        // A different controller registered as home shows the old one was replaced.
        QTRY_VERIFY_WITH_TIMEOUT(home() && home() != before, 10000);
        QTRY_VERIFY(!first);
        // The new home's stats request has been sent but is held by the gate, so the checks below
        // see the values while the figures are still on their way.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kStats), statsBefore + 1, 10000);
        BusinessHomeValues* next = BusinessHomeValues::registered();
        QVERIFY(next);
        // The registered values object is the new home's own.
        QCOMPARE(next, home()->values());
        // The role comes from the new token straight away, before any figures arrive; the first
        // session's staff id, referral code, subdomain and currency are gone.
        QCOMPARE(next->userRole(), QStringLiteral("CASHIER"));
        QCOMPARE(next->staffId(), QString());
        QCOMPARE(next->affiliateCode(), QString());
        QCOMPARE(next->businessSubdomain(), QString());
        QCOMPARE(next->businessCurrency(), QString());
        QCOMPARE(BusinessCurrency::instance()->code(), QString());

        figures.release();
        QVERIFY(waitForHome());
        // Only the currency came in the new answer; staff id and referral code stay empty rather
        // than carried over from the first session.
        QCOMPARE(next->businessCurrency(), QStringLiteral("GHS"));
        QCOMPARE(BusinessCurrency::instance()->code(), QStringLiteral("GHS"));
        QCOMPARE(next->staffId(), QString());
        QCOMPARE(next->affiliateCode(), QString());
    }

    // Memberships: a bare list or an envelope; anything else keeps the list.
    void memberships_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("count");
        // An empty string means no error is expected; "*" means any non-empty message.
        QTest::addColumn<QString>("error");
        const QJsonArray two{QJsonObject{{"business_id", "b-1"}, {"name", "Ada's Shop"}, {"role", "ADMIN"}, {"is_active", true}},
                             QJsonObject{{"business_id", "b-2"}, {"name", "Kiosk"}, {"role", "CASHIER"}, {"is_active", false}}};
        const QByteArray list = json(two);
        // Both calls get the same two-business list.
        QTest::newRow("bare list") << list << list << 2 << "";
        QTest::newRow("envelope") << json(QJsonObject{{"status", "success"}, {"data", two}}) << list << 2 << "";
        // Each row's first answer loads two businesses. A malformed second answer must leave those
        // two in place and set the message.
        QTest::newRow("envelope without data keeps the list")
            << list << json(QJsonObject{{"status", "success"}}) << 2 << "Failed to fetch memberships";
        QTest::newRow("error status keeps the list")
            << list << json(QJsonObject{{"status", "error"}, {"message", "No"}}) << 2 << "Failed to fetch memberships";
        QTest::newRow("not JSON keeps the list") << list << QByteArray("<html>") << 2 << "Failed to fetch memberships";
        // For data that is not a list only the presence of some message is checked, not its
        // wording.
        QTest::newRow("data not a list keeps the list")
            << list << json(QJsonObject{{"status", "success"}, {"data", QJsonObject{}}}) << 2 << "*";
    }
    void memberships()
    {
        QFETCH(QByteArray, first);
        QFETCH(QByteArray, second);
        QFETCH(int, count);
        QFETCH(QString, error);
        signIn(memberToken("ADMIN"));
        // The business controller alone, without a home. Each fetch is awaited, so the checks run
        // after it has finished.
        auto* c = ServiceRegistry::instance().put(new BusinessController());
        m_backend.on("GET", kMemberships, 200, first);
        await(c->fetchMemberships());
        QCOMPARE(c->memberships().size(), 2);
        // A clean first load leaves no message.
        QCOMPARE(c->errorMessage(), QString());
        m_backend.on("GET", kMemberships, 200, second);
        await(c->fetchMemberships());
        QCOMPARE(c->memberships().size(), count);
        // Index 1 is still b-2 after every second answer, whether it replaced the list or was
        // rejected.
        QCOMPARE(c->memberships().at(1).toMap().value("name").toString(), QStringLiteral("Kiosk"));
        if (error == "*")
            QVERIFY(!c->errorMessage().isEmpty());
        else
            QCOMPARE(c->errorMessage(), error);
        // The loading flag is cleared on every outcome, failures included.
        QVERIFY(!c->isLoading());
    }

    // A failed memberships call keeps the list and records the error.
    void membershipsTransportFailure()
    {
        signIn(memberToken("ADMIN"));
        auto* c = ServiceRegistry::instance().put(new BusinessController());
        // m_dead before the first fetch: the list was never loaded, so it stays empty while the
        // message is set.
        useBackend(m_dead);
        await(c->fetchMemberships());
        QVERIFY(!c->errorMessage().isEmpty());
        QVERIFY(c->memberships().isEmpty());
        QVERIFY(!c->isLoading());
    }

    // Switching: where it goes, what is sent, what is stored; a failure
    // leaves the old session whole and the page in place.
    void switchBusiness_data()
    {
        QTest::addColumn<QString>("target");   // empty: the personal account
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QString>("landing");  // empty: the switch failed
        QTest::addColumn<QString>("message");
        const QString kioskToken = memberToken("CASHIER", "Kiosk", "b-2");
        // A token with the user name as its only extra claim: no business id, business name or
        // role.
        const QString personal = accessToken({{"user_name", "Ada Lovelace"}});
        QTest::newRow("to a business") << "b-2" << 200
                                       << json(QJsonObject{{"status", "success"}, {"access_token", kioskToken}})
                                       << "/business-home" << "";
        QTest::newRow("to the personal account")
            << "" << 200 << json(QJsonObject{{"status", "success"}, {"access_token", personal}})
            << "/marketplace-home" << "";
        // A 403 with a message shows that message as it stands.
        QTest::newRow("error with message") << "b-2" << 403
                                            << json(QJsonObject{{"status", "error"}, {"message", "Not a member"}})
                                            << "" << "Not a member";
        // Without a message the fallback Failed to switch business is shown.
        QTest::newRow("error without message") << "b-2" << 400 << json(QJsonObject{{"status", "error"}}) << ""
                                               << "Failed to switch business";
        // A success without access_token is treated as a failure with the same fallback.
        QTest::newRow("success without a token") << "b-2" << 200 << json(QJsonObject{{"status", "success"}}) << ""
                                                 << "Failed to switch business";
        // A JSON array rather than an object gives the generic unexpected-error message.
        QTest::newRow("not a JSON object") << "b-2" << 200 << QByteArray("[1,2]") << ""
                                           << "An unexpected error occurred";
    }
    void switchBusiness()
    {
        QFETCH(QString, target);
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QString, landing);
        QFETCH(QString, message);
        stubStart({{"status", "success"}, {"data", QJsonObject{}}},
                  QJsonArray{QJsonObject{{"business_id", "b-1"}, {"name", "Ada's Shop"}},
                             QJsonObject{{"business_id", "b-2"}, {"name", "Kiosk"}}});
        m_backend.on("POST", kSwitch, status, answer);
        const QString before = memberToken("ADMIN");
        signIn(before);
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        QCOMPARE(home()->businessName(), QStringLiteral("Ada's Shop"));
        // Counted after the home's first load, so the failure branch can check for exactly one
        // more request.
        const int statsBefore = m_backend.count("GET", kStats);

        auto* controller = home();
        if (target.isEmpty())
            controller->startGoToMarketplace();
        else
            controller->startSwitchBusiness(target);
        // Waits for the switch request to reach the backend before reading its body.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kSwitch), 1, 10000);
        const QJsonObject sent = QJsonDocument::fromJson(m_backend.requestsTo("POST", kSwitch).first().body).object();
        // The body names business_id for a business and is an empty object for the personal
        // account.
        QCOMPARE(sent, (target.isEmpty() ? QJsonObject{} : QJsonObject{{"business_id", target}}));

        if (landing.isEmpty()) {
            // A failure is shown in the snackbar with title Error and the row's message.
            QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing(), 10000);
            QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
            QCOMPARE(Snackbar::instance()->message(), message);
            // The page stays: the stack holds only /business-home and the registered home is the
            // same controller.
            QCOMPARE(Navigator::instance()->stackNames(), QStringList{"/business-home"});
            QCOMPARE(home(), controller);
            QTRY_VERIFY(!controller->businessController()->isLoading());
            // The business controller also keeps an error message after the attempt.
            QCOMPARE(controller->businessController()->errorMessage().isEmpty(), false);
            // The old session, whole.
            QCOMPARE(SessionManager::getAuth(), before);
            QCOMPARE(SessionManager::getBusinessName(), QStringLiteral("Ada's Shop"));
            QCOMPARE(SessionManager::getUserRole(), QStringLiteral("ADMIN"));
            QCOMPARE(SessionManager::getBusinessId(), QStringLiteral("b-1"));
            // The home's figures are fetched again after the attempt.
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kStats), statsBefore + 1, 10000);
            return;
        }
        // The token this row's answer carried; the parsed document's access_token member.
        const QString token = QJsonDocument::fromJson(answer)["access_token"].toString();
        QTRY_COMPARE_WITH_TIMEOUT(SessionManager::getAuth(), token, 10000);
        // The stack is replaced, not pushed onto: only the landing route remains.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{landing}, 10000);
        if (landing == "/business-home") {
            // A fresh home on the new business's claims.
            QTRY_VERIFY_WITH_TIMEOUT(home() && home() != controller, 10000);
            QCOMPARE(home()->businessName(), QStringLiteral("Kiosk"));
            QCOMPARE(home()->userRole(), QStringLiteral("CASHIER"));
            QCOMPARE(home()->selectedTabIndex(), 0);
            QCOMPARE(SessionManager::getBusinessId(), QStringLiteral("b-2"));
            QVERIFY(waitForHome());
            // Only the new home asks for its figures; the closed one sends
            // nothing more.
            QCOMPARE(m_backend.count("GET", kStats), statsBefore + 1);
        } else {
            // The marketplace has no home controller, so home() becomes null.
            QTRY_VERIFY_WITH_TIMEOUT(!home(), 10000);
            // The personal token names no business: nothing of the previous
            // business stays in the session, which goes on.
            QCOMPARE(SessionManager::getBusinessId(), QString());
            QCOMPARE(SessionManager::getBusinessName(), QString());
            QCOMPARE(SessionManager::getUserRole(), QString());
            QCOMPARE(SessionManager::getUserName(), QStringLiteral("Ada Lovelace"));
            // The user name comes from the personal token, and the session is still signed in.
            QVERIFY(SessionManager::isLoggedIn());
        }
    }

    // A switch's token that lacks a business claim leaves nothing of the
    // previous business: its name is not shown in the new business's app
    // bar, its role gives no access.
    void switchTokenWithoutClaims_data()
    {
        QTest::addColumn<QJsonObject>("claims");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("title");
        // With no business_name claim the session's name is empty, and the app bar falls back to
        // the title Business.
        QTest::newRow("no business name")
            << QJsonObject{{"user_name", "Ada Lovelace"}, {"business_id", "b-2"}, {"role", "CASHIER"}} << ""
            << "CASHIER" << "Business";
        // With no role claim the role is empty and gives no access, and the app bar shows the
        // business name.
        QTest::newRow("no role") << QJsonObject{{"user_name", "Ada Lovelace"}, {"business_id", "b-2"}, {"business_name", "Kiosk"}}
                                 << "Kiosk" << "" << "Kiosk";
    }
    void switchTokenWithoutClaims()
    {
        QFETCH(QJsonObject, claims);
        QFETCH(QString, name);
        QFETCH(QString, role);
        QFETCH(QString, title);
        stubStart();
        // The token carries subject u-7 and a fresh expiry on top of the row's claims.
        const QString token = accessToken(claims);
        m_backend.on("POST", kSwitch, 200, json(QJsonObject{{"status", "success"}, {"access_token", token}}));
        signIn(memberToken("ADMIN"));
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        auto* before = home();
        QCOMPARE(before->businessName(), QStringLiteral("Ada's Shop"));
        before->startSwitchBusiness(QStringLiteral("b-2"));
        QTRY_VERIFY_WITH_TIMEOUT(home() && home() != before, 10000);
        QVERIFY(waitForHome());
        QCOMPARE(SessionManager::getBusinessId(), QStringLiteral("b-2"));
        QCOMPARE(SessionManager::getBusinessName(), name);
        QCOMPARE(SessionManager::getUserRole(), role);
        QCOMPARE(home()->businessName(), name);
        QCOMPARE(home()->userRole(), role);
        // isAdmin is false in both rows: CASHIER in the first, an empty role in the second.
        QCOMPARE(home()->isAdmin(), false);
        // Waits until the page shows the new home's title.
        QTRY_COMPARE(h->findItem(QStringLiteral("appBarTitle"))->property("text").toString(), title);
    }

    // A sign-out while the switch's answer is on its way: the answer is
    // dropped, nothing is stored and nobody is moved.
    void switchAnswerAfterSignOut()
    {
        stubStart();
        const QString kiosk = memberToken("CASHIER", "Kiosk", "b-2");
        // The answer leaves only once the test has signed out.
        auto release = std::make_shared<QSemaphore>();
        const QByteArray answer = json(QJsonObject{{"status", "success"}, {"access_token", kiosk}});
        m_backend.on("POST", kSwitch, [release, answer](const RecordedRequest&) {
            release->tryAcquire(1, 10000);
            return FakeResponse{200, answer};
        });
        signIn(memberToken("ADMIN"));
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        // Taken before the switch. Its loading flag going off below is the sign that the switch
        // answer has been handled.
        auto* business = home()->businessController();
        home()->startSwitchBusiness(QStringLiteral("b-2"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kSwitch), 1, 10000);
        // The session is cleared while the switch request is blocked in the handler.
        SessionManager::clearSession();
        release->release();
        QTRY_VERIFY_WITH_TIMEOUT(!business->isLoading(), 10000);
        // The answer's token is not stored, no business is set, and the stack is left as it was.
        QCOMPARE(SessionManager::getAuth(), QString());
        QCOMPARE(SessionManager::getBusinessId(), QString());
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{"/business-home"});
    }

    // A switch leaves the realtime connection as it is; the next
    // connection attempt would read the new token.
    void switchKeepsSocketConnection()
    {
        // A local Socket.IO peer. Its URL reaches the app through an environment variable, and the
        // installation settings are reloaded so that variable is read.
        SocketIoPeer peer;
        QVERIFY2(peer.start(), "the Socket.IO server did not start: node or its package missing? (scripts/setup installs them)");
        qputenv("VENDROVA_SOCKET_URL", peer.url().toUtf8());
        InstallationSettings::reload();
        const QString before = memberToken("ADMIN");
        signIn(before);
        auto* socket = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 400, .timeoutMs = 3000}), true);
        // init() resolves to the service itself once done.
        QCOMPARE(awaitTask(socket->init()), socket);
        QTRY_VERIFY_WITH_TIMEOUT(socket->isConnected(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(peer.linesOf("connection").size(), 1, 10000);
        // The id of the first connection. An event carrying another id, or a second connection
        // line, would mean a reconnect.
        const QString connectionId = peer.linesOf("connection").first().value("id").toString();

        stubStart();
        const QString kiosk = memberToken("CASHIER", "Kiosk", "b-2");
        m_backend.on("POST", kSwitch, 200, json(QJsonObject{{"status", "success"}, {"access_token", kiosk}}));
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        home()->startSwitchBusiness("b-2");
        // The switch is done once the new token is stored and a home with the CASHIER role is
        // registered.
        QTRY_VERIFY_WITH_TIMEOUT(SessionManager::getAuth() == kiosk && home() && home()->userRole() == "CASHIER", 10000);

        // A message sent after the switch travels on the same connection.
        socket->joinRoom("conv-1");
        QTRY_VERIFY_WITH_TIMEOUT(!peer.events().isEmpty(), 10000);
        // The event carries the first connection's id, there is still one connection line and no
        // disconnect.
        QCOMPARE(peer.events().last().value("id").toString(), connectionId);
        QCOMPARE(peer.linesOf("connection").size(), 1);
        QVERIFY(peer.linesOf("disconnect").isEmpty());
        QVERIFY(socket->isConnected());
        // The registry is reset and the URL variable removed, with the settings reloaded, so later
        // tests read the default URL again.
        ServiceRegistry::instance().reset();
        qunsetenv("VENDROVA_SOCKET_URL");
        InstallationSettings::reload();
    }

    // The forced pull: when the home opens (its banner shows the pull's
    // progress), after a switch to a business with the new token, and not
    // after the switch to the personal account.
    void forcedPull_data()
    {
        QTest::addColumn<QString>("target");   // empty: the personal account
        QTest::newRow("switch to a business") << "b-2";
        QTest::newRow("switch to the personal account") << "";
    }
    void forcedPull()
    {
        QFETCH(QString, target);
        // One database file per row, named from the data tag with spaces turned to dashes, for
        // example pull-switch-to-a-business.db.
        auto* db = new AppDatabase(m_dir.filePath(QStringLiteral("pull-%1.db").arg(QTest::currentDataTag()).replace(' ', '-')));
        // The sync service is registered, then made the database's parent, so the database is
        // deleted along with the service.
        auto* sync = ServiceRegistry::instance().put(new PowerSyncService(db, SessionManager::preferences()), true);
        db->setParent(sync);
        // Records each change of the syncing state, so a pull shows up as at least one change.
        QSignalSpy pulls(sync, &PowerSyncService::isSyncingChanged);
        stubStart();
        // The first entity answers late, so the pull is seen running.
        m_backend.on("GET", "/api/categories", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        const QString kiosk = memberToken("CASHIER", "Kiosk", "b-2");
        const QString personal = accessToken({{"user_name", "Ada Lovelace"}});
        m_backend.on("POST", kSwitch, 200,
                     json(QJsonObject{{"status", "success"}, {"access_token", target.isEmpty() ? personal : kiosk}}));
        signIn(memberToken("ADMIN"));
        // 450 wide, below 600, so the page uses the drawer layout.
        auto h = openHome({450, 800});
        QVERIFY(h);
        // The pull starts as the home opens, with no switch yet.
        QTRY_VERIFY_WITH_TIMEOUT(sync->isSyncing(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("syncBanner") && h->findItem("syncBanner")->isVisible(), 10000);
        // The banner reads 0% while the first entity is held for 1.5 s.
        QCOMPARE(h->findItem("syncBannerText")->property("text").toString(), QStringLiteral("Syncing business data... 0%"));
        QTRY_VERIFY_WITH_TIMEOUT(!sync->isSyncing(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem("syncBanner")->isVisible(), 10000);
        QVERIFY(waitForHome());

        // The spy and the request log are cleared, so only what the switch causes is counted.
        pulls.clear();
        m_backend.clearLog();
        if (target.isEmpty())
            home()->startGoToMarketplace();
        else
            home()->startSwitchBusiness(target);
        QTRY_COMPARE_WITH_TIMEOUT(SessionManager::getAuth(), target.isEmpty() ? personal : kiosk, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(),
                                  QStringList{target.isEmpty() ? "/marketplace-home" : "/business-home"}, 10000);
        if (target.isEmpty()) {
            // The personal account starts no pull: no syncing change and no categories request.
            QVERIFY(pulls.isEmpty());
            QCOMPARE(m_backend.count("GET", "/api/categories"), 0);
            return;
        }
        QVERIFY(!pulls.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", "/api/categories"), 1, 10000);
        // The new pull's first request carries the new token as Bearer <token>.
        QCOMPARE(m_backend.requestsTo("GET", "/api/categories").first().header("Authorization"), "Bearer " + kiosk);
        QTRY_VERIFY_WITH_TIMEOUT(!sync->isSyncing(), 20000);
        QVERIFY(waitForHome());
    }

    // Today's Sales follows the local sales as the sales history does: a
    // sale written at the counter moves the open dashboard's figure at once,
    // with no reopening; yesterday's sale and another business's do not. The
    // backend's figure already counts the sale pulled before the page
    // opened. (The last sale, of today and of this business, tells that
    // every write before it was read.)
    void todaysSalesFollowLocalSales_data()
    {
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("businessId");
        QTest::addColumn<QString>("shown");
        QTest::newRow("today, this business") << 0 << "b-1" << QStringLiteral("₦2,134.50");
        QTest::newRow("yesterday") << 1 << "b-1" << QStringLiteral("₦1,534.50");
        QTest::newRow("another business") << 0 << "b-2" << QStringLiteral("₦1,534.50");
    }
    void todaysSalesFollowLocalSales()
    {
        QFETCH(int, daysAgo);
        QFETCH(QString, businessId);
        QFETCH(QString, shown);
        // The database is put in the registry, where the home's sales figure reads it.
        auto* db = ServiceRegistry::instance().put(
            new AppDatabase(m_dir.filePath(QStringLiteral("today-%1.db").arg(QTest::currentDataTag()).replace(' ', '-'))));
        LocalRepository repo(db);
        int n = 0;
        // Writes one completed checkout locally: an order, one sub-order with the given business
        // id and one item, all at the same time and amount in minor units (123450 is 1,234.50).
        // Ids and order numbers count up, giving sale-1 with POS-1, then sale-2 with POS-2.
        const auto sell = [&](const QString& business, qint64 minor, const QDateTime& at) {
            const QString id = QStringLiteral("sale-%1").arg(++n);
            LocalOrder order;
            order.id = id;
            order.orderNum = QStringLiteral("POS-%1").arg(n);
            order.totalAmount = minor;
            order.status = QStringLiteral("COMPLETED");
            order.createdAt = at;
            LocalSubOrder sub;
            sub.id = QStringLiteral("so-") + id;
            sub.orderId = id;
            sub.businessId = business;
            sub.orderNum = order.orderNum;
            sub.status = order.status;
            sub.subtotal = minor;
            sub.createdAt = at;
            LocalOrderItem item;
            item.id = QStringLiteral("it-") + id;
            item.orderId = id;
            item.subOrderId = sub.id;
            item.listingId = QStringLiteral("L-1");
            item.businessId = business;
            item.name = QStringLiteral("Golden Cola");
            item.price = minor;
            item.quantity = 1;
            item.createdAt = at;
            // Awaited, so each sale is stored before the next step.
            await(repo.saveCheckoutLocally(order, {sub}, {item}, false));
        };
        const QDateTime now = QDateTime::currentDateTime();
        // Pulled before the page opened: the backend counts it too.
        sell(QStringLiteral("b-1"), 123450, now);
        // The backend's 1234.5 already includes the 123450 sale, so the page must show ₦1,234.50,
        // not that sale counted twice.
        stubStart({{"status", "success"}, {"data", QJsonObject{{"todays_sales", 1234.5}, {"business_currency", "NGN"}}}});
        signIn(memberToken("ADMIN"));
        auto h = openHome({1200, 800});
        QVERIFY(h);
        QVERIFY(waitForHome());
        // Returns the kpiValue text of the tile whose name ends with Today's Sales, or an empty
        // string while the grid or tile is missing.
        const auto figure = [&]() -> QString {
            auto* grid = h->findItem("kpiTiles");
            for (QQuickItem* tile : grid ? grid->childItems() : QList<QQuickItem*>{}) {
                if (tile->objectName().endsWith("Today's Sales"))
                    return tile->findChild<QQuickItem*>("kpiValue")->property("text").toString();
            }
            return {};
        };
        QTRY_COMPARE_WITH_TIMEOUT(figure(), QStringLiteral("₦1,234.50"), 10000);

        // The sale under test, then a marker sale of today for b-1 of 300.00. For today at b-1 the
        // figure is 1234.50 + 600.00 + 300.00 = 2,134.50. For yesterday or b-2 only the marker
        // counts: 1,534.50.
        sell(businessId, 60000, now.addDays(-daysAgo));
        sell(QStringLiteral("b-1"), 30000, now);
        QTRY_COMPARE_WITH_TIMEOUT(figure(), shown, 10000);
        // The controller's own figure matches what the tile shows.
        QCOMPARE(home()->todaysSales(), shown == QStringLiteral("₦2,134.50") ? 2134.5 : 1534.5);
        // Still one stats request: the figure moved from the local writes, not from a refetch.
        QCOMPARE(m_backend.count("GET", kStats), 1);
    }

    // Sign-out clears the session and opens the marketplace, also when the
    // backend cannot be reached.
    void logout_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("backend answers") << true;
        QTest::newRow("backend unreachable") << false;
    }
    void logout()
    {
        QFETCH(bool, reachable);
        stubStart();
        m_backend.on("POST", kLogout, 200, "{\"status\":\"success\"}");
        signIn(memberToken("ADMIN"));
        // Read before signing out, to compare with the body the logout call sends.
        const QString refresh = SessionManager::getRefreshToken();
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        // m_dead only after the home has loaded, so only the logout call fails.
        if (!reachable)
            useBackend(m_dead);
        home()->startLogout();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 15000);
        // Tokens and role are cleared even when the logout call fails.
        QCOMPARE(SessionManager::getAuth(), QString());
        QCOMPARE(SessionManager::getRefreshToken(), QString());
        QCOMPARE(SessionManager::getUserRole(), QString());
        if (reachable) {
            const auto sent = m_backend.requestsTo("POST", kLogout);
            QCOMPARE(sent.size(), 1);
            // The body is exactly the refresh token held before signing out.
            QCOMPARE(QJsonDocument::fromJson(sent.first().body).object(), (QJsonObject{{"refresh_token", refresh}}));
        } else {
            QVERIFY(m_log.lines().join('\n').contains("Logout API error: "));
        }
    }

    // A sign-out while changes of the session wait in the queue asks first:
    // Cancel keeps the session, Sign Out signs out, and the changes go at
    // that member's next sign-in.
    void signOutAsksWhileChangesWait_data()
    {
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("question");
        QTest::newRow("one change") << 1 << "1 change is not sent yet. It will be sent the next time you sign in.";
        QTest::newRow("two changes") << 2 << "2 changes are not sent yet. They will be sent the next time you sign in.";
    }
    void signOutAsksWhileChangesWait()
    {
        QFETCH(int, changes);
        QFETCH(QString, question);
        stubStart();
        m_backend.on("POST", kLogout, 200, "{\"status\":\"success\"}");
        // The changes cannot be delivered yet (a gateway answers for the backend).
        auto up = std::make_shared<std::atomic<bool>>(false);
        m_backend.on("POST", "/api/suppliers", [up](const RecordedRequest&) {
            // 503 with an HTML body while up is false, so the queued rows cannot be delivered; 201
            // once the test sets it.
            return *up ? FakeResponse{201, "{\"status\":\"success\"}"} : FakeResponse{503, "<html>busy</html>"};
        });
        const QString cashier = memberToken("CASHIER");
        signIn(cashier);
        auto* db = new AppDatabase(m_dir.filePath(QStringLiteral("signout-%1.db").arg(changes)));
        auto* sync = ServiceRegistry::instance().put(new PowerSyncService(db, SessionManager::preferences()), true);
        db->setParent(sync);
        // The owner for the signed-in cashier. Each row is appended under that owner in its own
        // transaction, which returns the new row id.
        const QueueOwner owner = SyncQueueOwners::current();
        for (int i = 0; i < changes; ++i) {
            const auto row = SyncQueueCompanion::insert("suppliers", "INSERT", QStringLiteral("S%1").arg(i),
                                                        QStringLiteral("{\"name\":\"Acme %1\"}").arg(i),
                                                        QDateTime::currentDateTime());
            await(db->run([row, owner](DatabaseExecutor& ex) {
                qint64 id = 0;
                ex.transaction([&] { id = SyncQueueOwners::append(ex, row, owner); });
                return id;
            }));
        }
        // The service counts every row as waiting before the page opens.
        QTRY_COMPARE_WITH_TIMEOUT(sync->waitingQueueRows(), changes, 10000);
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        // Opens the avatar menu, waits until it is open and the page is idle, chooses Logout and
        // checks the dialog's question. A failing QVERIFY inside the lambda returns only from the
        // lambda, so each call is followed by a currentTestFailed check.
        const auto chooseLogout = [&] {
            QVERIFY(h->click(h->findItem("avatarButton")));
            auto* menu = h->findObject("avatarMenu");
            QVERIFY(menu);
            QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 10000);
            QVERIFY(h->waitIdle());
            QVERIFY(h->click(h->findItem("menuLogout")));
            QVERIFY(h->waitForDialog("signOutDialog"));
            QTRY_VERIFY_WITH_TIMEOUT(h->findItem("signOutMessage"), 10000);
            QCOMPARE(h->text("signOutMessage"), question);
            QVERIFY(h->waitIdle());
        };

        // Cancel: still signed in, on the workspace, nothing sent.
        chooseLogout();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(h->click(h->findItem("signOutCancel")));
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject("signOutDialog"), 10000);
        QVERIFY(SessionManager::isLoggedIn());
        QCOMPARE(SessionManager::getAuth(), cashier);
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{"/business-home"});
        // Cancel sends no logout request.
        QCOMPARE(m_backend.count("POST", kLogout), 0);

        // Sign Out: signed out; the changes stay queued for their member.
        chooseLogout();
        if (QTest::currentTestFailed())
            return;
        QVERIFY(h->click(h->findItem("signOutConfirm")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 15000);
        QVERIFY(!SessionManager::isLoggedIn());
        QCOMPARE(m_backend.count("POST", kLogout), 1);
        // After sign-out nothing waits for the session (0), yet the rows stay in the queue table,
        // all of them.
        QCOMPARE(sync->waitingQueueRows(), 0);
        QCOMPARE(await(db->select(db->syncQueue())).size(), changes);

        // The same member signs in again: the changes go by themselves.
        m_backend.clearLog();
        *up = true;
        // The same token signs in again; each row is sent once, with that member's token.
        signIn(cashier);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", "/api/suppliers"), changes, 15000);
        QTRY_COMPARE_WITH_TIMEOUT(sync->waitingQueueRows(), 0, 10000);
        // The rows are removed from the queue table once delivered.
        QVERIFY(await(db->select(db->syncQueue())).isEmpty());
        for (const auto& r : m_backend.requestsTo("POST", "/api/suppliers"))
            QCOMPARE(r.header("Authorization"), "Bearer " + cashier);
    }

    // Nothing waits: the sign-out goes without a question.
    void signOutWithoutWaitingChanges()
    {
        stubStart();
        m_backend.on("POST", kLogout, 200, "{\"status\":\"success\"}");
        signIn(memberToken("CASHIER"));
        auto* db = new AppDatabase(m_dir.filePath(QStringLiteral("signout-none.db")));
        auto* sync = ServiceRegistry::instance().put(new PowerSyncService(db, SessionManager::preferences()), true);
        db->setParent(sync);
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        QVERIFY(h->click(h->findItem("avatarButton")));
        auto* menu = h->findObject("avatarMenu");
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 10000);
        QVERIFY(h->waitIdle());
        // With an empty queue the click goes straight to the marketplace, and no dialog is ever
        // created.
        QVERIFY(h->click(h->findItem("menuLogout")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 15000);
        QVERIFY(!h->findObject("signOutDialog"));
        QVERIFY(!SessionManager::isLoggedIn());
    }

    // The page: the rail from 600 wide, the drawer below; choosing a tab
    // shows its page.
    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("rail");
        // 599 is just below the 600 threshold, so it gets the drawer.
        QTest::newRow("599 drawer") << 599 << false;
        QTest::newRow("600 rail") << 600 << true;
        QTest::newRow("1200 rail") << 1200 << true;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, rail);
        stubStart();
        signIn(memberToken("CASHIER"));
        auto h = openHome({width, 800});
        QVERIFY(h);
        const auto tabPages = standInTabs(*h);
        QVERIFY(waitForHome());
        QVERIFY(h->waitIdle());
        // Waits for the scaffold to take the window's width before visibility is checked, so the
        // layout has been chosen for this width.
        QTRY_COMPARE(h->findItem("businessScaffold")->width(), qreal(width));
        QCOMPARE(h->findItem("navigationRail")->isVisible(), rail);
        QCOMPARE(h->findItem("drawerButton")->isVisible(), !rail);
        QVERIFY(h->findItem("dashboardTab"));

        if (rail) {
            QVERIFY(h->click(h->findItem("railTab_orders")));
        } else {
            QVERIFY(h->click(h->findItem("drawerButton")));
            auto* drawer = h->findObject("businessDrawer");
            QVERIFY(drawer);
            QTRY_VERIFY_WITH_TIMEOUT(drawer->property("opened").toBool(), 10000);
            QCOMPARE(h->findItem("drawerUserName")->property("text").toString(), QStringLiteral("Ada Lovelace"));
            QVERIFY(h->click(h->findItem("drawerTab_orders")));
            // The drawer closes after a destination is chosen.
            QTRY_VERIFY_WITH_TIMEOUT(!drawer->property("visible").toBool(), 10000);
        }
        // orders is index 3 of the cashier's dashboard, inbox, pos, orders, quotes.
        QTRY_COMPARE_WITH_TIMEOUT(home()->selectedTabIndex(), 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("standInTabPage"), 10000);
        // The dashboard item is gone while another tab shows.
        QVERIFY(!h->findItem("dashboardTab"));
        QCOMPARE(h->findItem("tabBody")->property("tabKey").toString(), QStringLiteral("orders"));

        // A dashboard tile selects its tab; the cashier's "Today's Sales",
        // whose tab the role lacks, is shown and changes nothing when tapped.
        home()->onTabTapped(0);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("dashboardTab"), 10000);
        QVERIFY(h->findItem("kpi_orders_Active Orders"));
        QQuickItem* sales = h->findItem("kpi_sales_Today's Sales");
        QVERIFY(sales);
        QVERIFY(sales->isVisible());
        QVERIFY(h->click(sales));
        // A fixed wait, then idle: when nothing should change there is no state to wait on.
        QTest::qWait(300);
        QVERIFY(h->waitIdle());
        QCOMPARE(home()->selectedTabIndex(), 0);
        QVERIFY(h->findItem("dashboardTab"));
        QVERIFY(h->click(h->findItem("kpi_quotes_Pending Quotes")));
        // Pending Quotes leads to quotes, index 4 for a cashier.
        QTRY_COMPARE_WITH_TIMEOUT(home()->selectedTabIndex(), 4, 10000);
    }

    // The dashboard's tiles by role and layout, its greeting and badge.
    void dashboardContent_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("tiles");
        QTest::addColumn<QString>("greeting");
        QTest::addColumn<QString>("badge");
        // The admin sees Active Staff at 800 wide, but not from 801 (next row).
        QTest::newRow("admin narrow at 800") << "ADMIN" << "Ann Lee" << 800
                                             << QStringList{"Today's Sales", "Active Orders", "Inventory Items",
                                                            "Pending Quotes", "Active Staff"}
                                             << "Ann" << "Role: Admin";
        QTest::newRow("admin wide at 801") << "ADMIN" << "Ann Lee" << 801
                                           << QStringList{"Today's Sales", "Active Orders", "Inventory Items",
                                                          "Pending Quotes"}
                                           << "Ann" << "Role: Admin";
        // An empty user name gives the greeting "there".
        QTest::newRow("sales rep") << "SALES_REP" << "" << 1200
                                   << QStringList{"Today's Affiliate Earnings", "Affiliate Sales", "Affiliate Listings"}
                                   << "there" << "Role: Sales Rep";
        QTest::newRow("cashier") << "CASHIER" << "Cy" << 1200
                                 << QStringList{"Today's Sales", "Active Orders", "Pending Quotes"}
                                 << "Cy" << "Role: Cashier";
        QTest::newRow("inventory manager") << "INVENTORY_MANAGER" << "Bo" << 1200
                                           << QStringList{"Active Orders", "Inventory Items", "Pending Quotes"}
                                           << "Bo" << "Role: Inventory Manager";
        // An unknown role gets no tiles and a badge with the raw role.
        QTest::newRow("unknown role") << "OWNER" << "Bo" << 1200 << QStringList{} << "Bo" << "Role: OWNER";
    }
    void dashboardContent()
    {
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(QStringList, tiles);
        QFETCH(QString, greeting);
        QFETCH(QString, badge);
        stubStart({{"status", "success"},
                   {"data", QJsonObject{{"todays_sales", 1234.5}, {"business_currency", "NGN"},
                                        {"todays_affiliate_earnings", 20}}}});
        // A token without business_id; the name and role vary by row.
        signIn(accessToken({{"user_name", name}, {"role", role}, {"business_name", "Ada's Shop"}}));
        auto h = openHome({width, 800});
        QVERIFY(h);
        QVERIFY(waitForHome());
        QVERIFY(h->waitIdle());
        QCOMPARE(h->findItem("welcomeName")->property("text").toString(), greeting);
        QCOMPARE(h->findItem("roleBadgeText")->property("text").toString(), badge);
        QStringList shown;
        auto* grid = h->findItem("kpiTiles");
        QVERIFY(grid);
        QString moneyShown;
        for (QQuickItem* child : grid->childItems()) {
            const QString objectName = child->objectName();
            if (!objectName.startsWith("kpi_") || !child->isVisible())
                continue;
            // section('_', 2) takes the title after kpi_<key>_; for example kpi_sales_Today's
            // Sales gives Today's Sales.
            shown << objectName.section('_', 2);
            // A row shows at most one of these two money tiles, so the one variable holds the
            // value to check.
            if (objectName.endsWith("Today's Sales") || objectName.endsWith("Affiliate Earnings"))
                moneyShown = child->findChild<QQuickItem*>("kpiValue")->property("text").toString();
        }
        QCOMPARE(shown, tiles);
        if (tiles.contains("Today's Sales"))
            QCOMPARE(moneyShown, QStringLiteral("₦1,234.50"));
        // 20 is shown as ₦20.00, with two decimals.
        if (tiles.contains("Today's Affiliate Earnings"))
            QCOMPARE(moneyShown, QStringLiteral("₦20.00"));
    }

    // A figure out of range on the page: its tile reads "Unavailable", never
    // a wrapped or made-up number; the other tiles show theirs.
    void dashboardUnavailableTiles()
    {
        stubStart({{"status", "success"},
                   {"data", QJsonObject{{"todays_sales", -500}, {"business_currency", "NGN"}, {"active_orders", 1e30},
                                        {"inventory_count", 12}, {"pending_quotes", -7}}}});
        signIn(accessToken({{"user_name", "Ann"}, {"role", "ADMIN"}, {"business_name", "Ada's Shop"}}));
        auto h = openHome({800, 800});
        QVERIFY(h);
        QVERIFY(waitForHome());
        QVERIFY(h->waitIdle());
        const auto value = [&](const char* tile) {
            QQuickItem* item = h->findItem(QString::fromUtf8(tile));
            // "<no tile>" makes a missing tile fail the compare with a readable value.
            return item ? item->findChild<QQuickItem*>("kpiValue")->property("text").toString() : QStringLiteral("<no tile>");
        };
        QCOMPARE(value("kpi_sales_Today's Sales"), QStringLiteral("Unavailable"));
        QCOMPARE(value("kpi_orders_Active Orders"), QStringLiteral("Unavailable"));
        QCOMPARE(value("kpi_quotes_Pending Quotes"), QStringLiteral("Unavailable"));
        // The in-range count 12 is shown beside the unavailable tiles.
        QCOMPARE(value("kpi_inventory_Inventory Items"), QStringLiteral("12"));
    }

    // A small laptop's window: an admin's rail destinations outgrow the
    // rail, which then scrolls (a scroll bar and a fade show that more lies
    // below) and ends above the pinned way back to the marketplace; the
    // last destination is reached by scrolling and works. A large day's
    // figure fits its tile without being cut short.
    void smallWindowLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("overflowing");
        QTest::newRow("1024x700") << QSize(1024, 700) << true;
        QTest::newRow("801x600, just wide") << QSize(801, 600) << true;
        QTest::newRow("1200x1200, all in sight") << QSize(1200, 1200) << false;
    }
    void smallWindowLayout()
    {
        QFETCH(QSize, size);
        QFETCH(bool, overflowing);
        // Large figures, to check they fit their tiles: 111200000.0 must read ₦111,200,000.00 in
        // full.
        stubStart({{"status", "success"},
                   {"data", QJsonObject{{"todays_sales", 111200000.0}, {"business_currency", "NGN"},
                                        {"inventory_count", 1234567}, {"active_orders", 98765}}}});
        signIn(memberToken("ADMIN"));
        auto h = openHome(size);
        QVERIFY(h);
        const auto tabPages = standInTabs(*h);
        QVERIFY(waitForHome());
        QVERIFY(h->waitIdle());
        // Waits for the scaffold to take the window's height before measuring the rail.
        QTRY_COMPARE(h->findItem("businessScaffold")->height(), qreal(size.height()));

        // Every figure shows whole.
        auto* grid = h->findItem("kpiTiles");
        QVERIFY(grid);
        int figures = 0;
        for (QQuickItem* tile : grid->childItems()) {
            if (!tile->objectName().startsWith("kpi_") || !tile->isVisible())
                continue;
            auto* value = tile->findChild<QQuickItem*>("kpiValue");
            QVERIFY(value);
            if (tile->objectName().endsWith("Today's Sales"))
                QCOMPARE(value->property("text").toString(), QStringLiteral("₦111,200,000.00"));
            // Retried, since the text may be cut short until the layout settles.
            QTRY_VERIFY2(!value->property("truncated").toBool(), qPrintable(value->property("text").toString()));
            ++figures;
        }
        // Four tiles: every row's width is over 800, where the admin's Active Staff tile is not
        // shown.
        QCOMPARE(figures, 4);

        // The rail.
        auto* rail = h->findItem("railList");
        QVERIFY(rail);
        const auto tabs = home()->visibleTabs();
        // An admin has 13 tabs, enough to outgrow the rail in the smaller windows.
        QVERIFY(tabs.size() >= 10);
        QTRY_COMPARE(rail->property("overflowing").toBool(), overflowing);
        QCOMPARE(h->shown("railScrollBar"), overflowing);
        QCOMPARE(h->shown("railMoreBelow"), overflowing);
        auto* back = h->findItem("railMarketplaceButton");
        QVERIFY(back);
        const QRectF railRect = rail->mapRectToScene(QRectF(0, 0, rail->width(), rail->height()));
        const QRectF backRect = back->mapRectToScene(QRectF(0, 0, back->width(), back->height()));
        // The rail list ends at or above the top of the pinned marketplace button.
        QVERIFY(railRect.bottom() <= backRect.top());
        const QString lastKey = tabs.last().toMap().value("key").toString();
        auto* last = h->findItem("railTab_" + lastKey);
        QVERIFY(last);
        PageHarness::scrollIntoView(last);
        // Waits for scrolling to stop before measuring the last destination.
        QTRY_VERIFY(!rail->property("moving").toBool());
        const QRectF lastRect = last->mapRectToScene(QRectF(0, 0, last->width(), last->height()));
        QVERIFY2(railRect.contains(lastRect), qPrintable(QStringLiteral("%1 outside the rail").arg(lastKey)));
        // At the end nothing lies below, so the fade is hidden.
        QCOMPARE(h->shown("railMoreBelow"), false);
        QVERIFY(h->click(last));
        // The last index, 12 for an admin's 13 tabs.
        QTRY_COMPARE_WITH_TIMEOUT(home()->selectedTabIndex(), int(tabs.size() - 1), 10000);
    }

    // Every control the dashboard and the rail show leads to a page: each
    // tile, quick action and rail destination selects its own tab. Controls
    // of tabs the role lacks are not shown at all.
    void everyControlLeadsSomewhere_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("actions");   // the quick actions shown, in order
        QTest::newRow("ADMIN") << "ADMIN"
                               << QStringList{"Open POS", "Add Listing", "Orders", "View Quotes", "Restock",
                                              "Sales Report", "Sales Rep", "Settings"};
        QTest::newRow("CASHIER") << "CASHIER" << QStringList{"Open POS", "Orders", "View Quotes"};
        QTest::newRow("INVENTORY_MANAGER")
            << "INVENTORY_MANAGER" << QStringList{"Open POS", "Add Listing", "Orders", "View Quotes", "Restock"};
        QTest::newRow("SALES_REP") << "SALES_REP"
                                   << QStringList{"Affiliate Listings", "Revenue & Commissions", "Sales History"};
    }
    void everyControlLeadsSomewhere()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, actions);
        stubStart();
        signIn(memberToken(role));
        auto h = openHome({1200, 900});
        QVERIFY(h);
        const auto tabPages = standInTabs(*h);
        QVERIFY(waitForHome());
        QVERIFY(h->waitIdle());
        QStringList tabKeys;
        for (const QVariant& tab : home()->visibleTabs())
            tabKeys << tab.toMap().value("key").toString();
        // Walks the whole item tree from the window's content item, collecting visible items whose
        // name starts with the prefix, in tree order.
        const auto visibleNamed = [&](const QString& prefix) {
            QList<QQuickItem*> found;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (item->objectName().startsWith(prefix) && item->isVisible())
                    found << item;
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(h->window()->contentItem());
            return found;
        };
        // The key from the delegate's modelData when it has one, else the second _-separated part
        // of the name: railTab_orders gives orders.
        const auto keyOf = [](QQuickItem* item) {
            const QVariantMap data = item->property("modelData").toMap();
            return data.contains("key") ? data.value("key").toString() : item->objectName().section('_', 1, 1);
        };
        // Each is clicked from the dashboard and must select its tab.
        int controls = 0;
        QStringList shownActions;
        const auto backToDashboard = [&] {
            home()->onTabTapped(0);
            QTRY_VERIFY_WITH_TIMEOUT(h->findItem("dashboardTab") && h->findItem("dashboardTab")->isVisible(), 10000);
            QVERIFY(h->waitIdle());
        };
        for (const QString& prefix : {QStringLiteral("kpi_"), QStringLiteral("action_"), QStringLiteral("railTab_")}) {
            backToDashboard();
            // The count is taken once per prefix; every later pass must find the same number.
            const int count = visibleNamed(prefix).size();
            for (int i = 0; i < count; ++i) {
                backToDashboard();
                // Items are looked up afresh on every pass, since the dashboard's items are
                // destroyed when another tab shows and earlier pointers would dangle.
                const QList<QQuickItem*> items = visibleNamed(prefix);
                QCOMPARE(items.size(), count);
                QQuickItem* control = items.at(i);
                const QString key = keyOf(control);
                if (prefix == "action_")
                    shownActions << control->objectName().mid(7);
                // A tile marked not tappable is allowed only for the cashier's Today's Sales,
                // whose sales tab the role lacks.
                if (prefix == "kpi_" && !control->property("modelData").toMap().value("tappable").toBool()) {
                    // A tile shown without its tab (the cashier's "Today's
                    // Sales"): tapping it changes nothing.
                    QCOMPARE(role, QStringLiteral("CASHIER"));
                    QCOMPARE(control->objectName(), QStringLiteral("kpi_sales_Today's Sales"));
                    QVERIFY(!tabKeys.contains(key));
                    PageHarness::scrollIntoView(control);
                    QVERIFY(h->click(control));
                    QTest::qWait(300);
                    QCOMPARE(home()->selectedTabIndex(), 0);
                    continue;
                }
                QVERIFY2(tabKeys.contains(key), qPrintable(control->objectName() + " leads to " + key));
                // The dashboard is already selected, so clicking would prove nothing.
                if (key == "dashboard")
                    continue;
                const QString name = control->objectName();
                // The rail and the dashboard scroll: bring the control into view.
                PageHarness::scrollIntoView(control);
                QVERIFY(h->click(control));
                // (The dashboard's controls go with it when another tab shows.)
                QTRY_VERIFY2_WITH_TIMEOUT(tabKeys.value(home()->selectedTabIndex()) == key,
                                          qPrintable(name + " selected "
                                                     + tabKeys.value(home()->selectedTabIndex())),
                                          10000);
                ++controls;
            }
        }
        QVERIFY(controls > 0);
        // The actions are compared in the order shown.
        QCOMPARE(shownActions, actions);
        // No heading over an empty row of actions.
        home()->onTabTapped(0);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem("dashboardTab"), 10000);
        QQuickItem* heading = h->findItem("quickActionsHeading");
        QVERIFY(heading);
        // The heading shows only when at least one action is visible.
        QCOMPARE(heading->isVisible(), !visibleNamed("action_").isEmpty());
    }

    // The avatar menu lists the memberships and switches to the one chosen,
    // with a click or from the keyboard (Tab reaches each business, Enter
    // chooses it).
    void avatarMenuSwitches_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("click") << false;
        QTest::newRow("keyboard") << true;
    }
    void avatarMenuSwitches()
    {
        QFETCH(bool, keyboard);
        // The second membership has no name and is inactive.
        stubStart({{"status", "success"}, {"data", QJsonObject{}}},
                  QJsonArray{QJsonObject{{"business_id", "b-1"}, {"name", "Ada's Shop"}, {"role", "ADMIN"}},
                             QJsonObject{{"business_id", "b-2"}, {"role", "CASHIER"}, {"is_active", false}}});
        const QString kiosk = memberToken("CASHIER", "Kiosk", "b-2");
        m_backend.on("POST", kSwitch, 200, json(QJsonObject{{"status", "success"}, {"access_token", kiosk}}));
        signIn(memberToken("ADMIN"));
        auto h = openHome();
        QVERIFY(h);
        QVERIFY(waitForHome());
        // The initials come from the token's user name, first and last word.
        QCOMPARE(h->findItem("avatarInitials")->property("text").toString(), QStringLiteral("AL"));
        QVERIFY(h->click(h->findItem("avatarButton")));
        auto* menu = h->findObject("avatarMenu");
        QVERIFY(menu);
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 10000);
        auto* second = h->findItem("menuBusiness_b-2");
        QVERIFY(second);
        QVERIFY(h->findItem("menuBusiness_b-1"));
        QStringList statuses;
        for (auto* label : second->findChildren<QQuickItem*>("membershipStatus"))
            statuses << label->property("text").toString();
        // Only the inactive membership carries a status label.
        QCOMPARE(statuses, QStringList{"Inactive"});
        if (keyboard) {
            // Tab moves the focus to the business, and Return chooses it.
            QVERIFY(h->tabTo(second));
            h->pressKey(Qt::Key_Return);
        } else {
            QVERIFY(h->click(second));
        }
        QTRY_VERIFY_WITH_TIMEOUT(home() && home()->businessName() == "Kiosk", 10000);
        // The request names b-2 whichever way it was chosen.
        QCOMPARE(QJsonDocument::fromJson(m_backend.requestsTo("POST", kSwitch).first().body).object(),
                 (QJsonObject{{"business_id", "b-2"}}));
    }

    // Initials of the avatar.
    void initials_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letters");
        // An empty or blank name gives ?.
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("blank") << "   " << "?";
        QTest::newRow("one word") << "ann" << "A";
        QTest::newRow("two words") << "Ann Lee" << "AL";
        // First and last words only: three words give ML.
        QTest::newRow("three words") << "Mary Ann Lee" << "ML";
        // Surrounding and inner spaces are ignored, and letters are upper-cased.
        QTest::newRow("padded") << "  bo  chen " << "BC";
    }
    void initials()
    {
        QFETCH(QString, name);
        QFETCH(QString, letters);
        QCOMPARE(BusinessHomeController::initials(name), letters);
    }
};

VENDROVA_TEST_MAIN(TestBusinessHome)
#include "tst_business_home.moc"
