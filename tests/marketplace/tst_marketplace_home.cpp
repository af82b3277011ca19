// The marketplace home, its frame and its menus, driven offscreen against
// the fake backend: the layout by width, the menus of a visitor, a shopper
// and a member, the avatar's fallback, and a sign-out's new home.

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWheelEvent>
#include <QtTest>
#include <atomic>
#include <functional>
#include <memory>

#include "await_task.h"
#include "page_harness.h"
#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "controllers/common/business_controller.h"
#include "api/api_client.h"
#include "api/api_url.h"
#include "core/navigator.h"
#include "services/cart_service.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "controllers/marketplace/marketplace_shell.h"
#include "jwt.h"
#include "my_app.h"
#include "services/location/user_location_service.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

// A Qt Test class whose private slots QtTest runs one after another, calling cleanup after each
// test and after each data row, so no test depends on the state another one leaves behind. One
// FakeBackend serves the whole run. initTestCase gives it default answers for what the home reads
// at start, and single tests add or replace answers; these stay registered for the tests that
// follow. Each test sets up the session and any routes first, then calls openHome (or
// PageHarness::open), then drives the page through `h` and checks both the items and the
// controllers found in ServiceRegistry. The *_data functions supply rows that the matching test
// reads back with QFETCH.
class TestMarketplaceHome : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Harness of the page the current test opened. It is null until openHome runs, and cleanup
    // resets it so every test builds its own page.
    std::unique_ptr<PageHarness> h;

    // Writes tokens and identity into SessionManager. Called before openHome, the home starts
    // signed in; called after it, as in homeFollowsTheSession, it checks that an open home follows
    // the change.
    void signIn(const QString& name, const QString& email)
    {
        // One `now` feeds both tokens so their offsets share the same base.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The access token gets 3600 seconds past `now`; the refresh token on the next line gets
        // 86400.
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
        SessionManager::setUserName(name);
        SessionManager::setUserEmail(email);
    }

    void openHome(QSize size)
    {
        // Opens the /marketplace-home route at `size` with no extra arguments and the object name
        // marketplaceHomeActivity, the same item that gridUnder later searches from.
        h = PageHarness::open(size, u"/marketplace-home"_s, {}, u"marketplaceHomeActivity"_s);
        QVERIFY(h);
        // Waits for the page to settle before any test body looks up its items.
        QVERIFY(h->waitIdle());
    }
    // Short forwards to the harness so the test bodies read briefly.
    QString text(const QString& name) { return h->text(name); }
    bool shown(const QString& name) { return h->shown(name); }
    // The first listing grid under `root` (shown, if `visibleOnly`).
    static QQuickItem* gridUnder(QQuickItem* root, bool visibleOnly = false)
    {
        QList<QQuickItem*> todo{root};
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeFirst();
            // With visibleOnly false a hidden grid also matches; the feed lookup in
            // searchSectionAndClear passes true to skip grids that are hidden at that moment.
            if (item->objectName() == u"listingGrid"_s && (!visibleOnly || item->isVisible()))
                return item;
            // Children go to the back of the queue, after the rest of the current level.
            todo += item->childItems();
        }
        // No grid under `root`; the callers check for null with QVERIFY.
        return nullptr;
    }
    // The grid draws only the cards it takes to be on screen: the view it
    // is given must be where the grid really is in the scroll view.
    static bool viewportFollowsGrid(QQuickItem* grid, QQuickItem* flick)
    {
        // Positions are measured in the Flickable's contentItem, whose coordinates are the ones
        // contentY is expressed in.
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        // The grid's expected viewportTop is the scroll offset minus the grid's own offset in the
        // content. Example: a grid at y 500 in the content with contentY 40 gives -460, so the
        // view starts 460 px above the grid's top.
        const qreal expected = flick->property("contentY").toReal() - grid->mapToItem(content, QPointF(0, 0)).y();
        const qreal top = grid->property("viewportTop").toReal();
        // Half a pixel of slack absorbs rounding between the two coordinate systems.
        if (qAbs(top - expected) > 0.5) {
            // QTRY_VERIFY only reports false, so the two numbers are printed to show how far off
            // the grid was.
            qWarning() << "viewportTop" << top << "expected" << expected;
            return false;
        }
        // The grid must also be told the full visible height of the scroll view.
        return qFuzzyCompare(grid->property("viewportHeight").toReal(), flick->height());
    }

private slots:
    // Runs once before the first test. It points the harness at m_backend, starts the session and
    // registers the answers the home asks for at start. The logout answer serves
    // logoutBuildsANewHome and the Logout menu entry.
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
        m_backend.on("GET", "/api/marketplace/feed", 200, Fixtures::load(u"feed_page_1"_s));
        m_backend.on("GET", "/api/marketplace/global-categories", 200, Fixtures::load(u"global_categories"_s));
        m_backend.on("GET", "/api/geo/detect-ip", 200, Fixtures::load(u"geo_detect_ip"_s));
        m_backend.on("POST", "/api/auth/logout", 200, R"({"status":"success"})");
    }
    // Runs after every test and every data row. The page goes first, then the backend, the app and
    // the session are restored, and the request log plus the test routes and pages set by
    // everyMenuEntryLeadsSomewhere are cleared.
    void cleanup()
    {
        h.reset();
        // unreachableBackend switches the harness to a stopped backend; this switches back even
        // when that test fails midway.
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        PageHarness::resetApp();
        // The next test starts as a visitor unless it calls signIn.
        SessionManager::clearSession();
        // Empties the request log that count and requestsTo read, so every test counts from zero.
        // The registered answers themselves stay.
        m_backend.clearLog();
        MyApp::setTestRoutes({});
        MyApp::setTestPages({});
    }

    // When `own` is empty, `url` holds only the path; avatar() puts the backend origin in front of
    // it before comparing.
    void avatar_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("initials");
        // A picture of the user's own comes back unchanged.
        QTest::newRow("own picture") << "Ada Obi" << "https://cdn.example/ada.png" << "https://cdn.example/ada.png" << "AO";
        // Without a picture, the service URL carries the name percent-encoded, a space becoming
        // %20.
        QTest::newRow("service, blank encoded") << "Ada Obi" << "" << "/api/?name=Ada%20Obi&background=35A79C&color=fff&bold=true" << "AO";
        // An empty name asks the service for "User", and the initials fall back to a single U.
        QTest::newRow("empty name asks for User") << "" << "" << "/api/?name=User&background=35A79C&color=fff&bold=true" << "U";
        // The encoded name keeps leading, trailing and doubled spaces as typed. The initials skip
        // them and take the upper-cased first letters of the first two words only.
        QTest::newRow("three words: two letters") << "  ngozi  ada eze " << "" << "/api/?name=%20%20ngozi%20%20ada%20eze%20&background=35A79C&color=fff&bold=true" << "NA";
        // Markup is encoded like any other text, and the initials are its first characters "<" and
        // "&", not anything rendered.
        QTest::newRow("markup stays text") << "<b>x</b> & y" << "" << "/api/?name=%3Cb%3Ex%3C%2Fb%3E%20%26%20y&background=35A79C&color=fff&bold=true" << "<&";
    }
    void avatar()
    {
        QFETCH(QString, name);
        QFETCH(QString, own);
        QFETCH(QString, url);
        QFETCH(QString, initials);
        const QString got = MarketplaceShell::avatarUrl(name, own);
        // Service URLs are expected under m_backend.origin(), the host set by useBackend.
        QCOMPARE(got, own.isEmpty() ? m_backend.origin() + url : url);
        QCOMPARE(MarketplaceShell::initials(name), initials);
    }

    void locationText_data()
    {
        QTest::addColumn<QVariant>("city");
        QTest::addColumn<QVariant>("state");
        QTest::addColumn<QVariant>("country");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        // The rows walk the fallback order: city, then state, then country, then the label.
        QTest::newRow("city first") << QVariant("Ikeja") << QVariant("Lagos") << QVariant("Nigeria") << "Here" << "Ikeja";
        QTest::newRow("then state") << QVariant() << QVariant("Lagos") << QVariant("Nigeria") << "Here" << "Lagos";
        QTest::newRow("then country") << QVariant() << QVariant() << QVariant("Nigeria") << "Here" << "Nigeria";
        QTest::newRow("then the label") << QVariant() << QVariant() << QVariant() << "Nearby Store Area" << "Nearby Store Area";
        // While detecting, the label is not shown; it gives "Current Location", the same as an
        // empty label on the next row.
        QTest::newRow("still detecting") << QVariant() << QVariant() << QVariant() << "Detecting location..." << "Current Location";
        QTest::newRow("nothing") << QVariant() << QVariant() << QVariant() << "" << "Current Location";
    }
    void locationText()
    {
        QFETCH(QVariant, city);
        QFETCH(QVariant, state);
        QFETCH(QVariant, country);
        QFETCH(QString, label);
        QFETCH(QString, text);
        QCOMPARE(MarketplaceShell::locationText(city, state, country, label), text);
    }

    void layoutByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("sidebar");
        QTest::addColumn<bool>("bottomBar");
        QTest::addColumn<bool>("mobileSearch");
        QTest::addColumn<int>("topBar");
        QTest::addColumn<int>("sidebarAfterToggle");
        // At 450 px there is no sidebar, the mobile search field is used and the top bar is 50 px
        // high. sidebarAfterToggle is -1 because the drawer branch never reads it.
        QTest::newRow("450 visitor") << 450 << false << false << false << true << 50 << -1;
        // On a narrow screen the bottom bar appears only for a signed-in user.
        QTest::newRow("450 shopper") << 450 << true << false << true << true << 50 << -1;
        // At 800 px the sidebar stays collapsed at 70 px even after the menu button is pressed.
        QTest::newRow("800 shopper: toggle does nothing") << 800 << true << true << false << false << 70 << 70;
        // At 1400 px the menu button widens the sidebar from 70 px to 250 px.
        QTest::newRow("1400 visitor: toggle expands") << 1400 << false << true << false << false << 70 << 250;
    }
    void layoutByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, signedIn);
        QFETCH(bool, sidebar);
        QFETCH(bool, bottomBar);
        QFETCH(bool, mobileSearch);
        QFETCH(int, topBar);
        QFETCH(int, sidebarAfterToggle);
        // Signing in before openHome means the page is built for a signed-in user from the start.
        if (signedIn)
            signIn(u"Ada Obi"_s, u"ada@example.org"_s);
        openHome({width, 800});
        QCOMPARE(shown(u"marketplaceSidebar"_s), sidebar);
        QCOMPARE(shown(u"marketplaceBottomBar"_s), bottomBar);
        QCOMPARE(shown(u"mobileSearchField"_s), mobileSearch);
        // Exactly one of the two search fields is shown at any width.
        QCOMPARE(shown(u"desktopSearchField"_s), !mobileSearch);
        // The height is truncated to an int, so the row values are whole pixels.
        QCOMPARE(int(h->findItem(u"marketplaceTopBar"_s)->height()), topBar);
        QCOMPARE(shown(u"avatarButton"_s), signedIn);
        QCOMPARE(shown(u"signInButton"_s), !signedIn);
        if (sidebar) {
            // Every row with a sidebar starts collapsed at 70 px. The check is polled because the
            // width may reach that value later than the first frame.
            QTRY_COMPARE(int(h->findItem(u"marketplaceSidebar"_s)->width()), 70);
            // invokeMethod emits `clicked` directly, with no pointer press, so this exercises the
            // toggle and not hit testing.
            QMetaObject::invokeMethod(h->findItem(u"menuButton"_s), "clicked");
            QTRY_COMPARE(int(h->findItem(u"marketplaceSidebar"_s)->width()), sidebarAfterToggle);
        } else {
            // The drawer is looked up with findChild under the scaffold, as a QObject, rather than
            // through findItem.
            QObject* drawer = h->findItem(u"marketplaceScaffold"_s)->findChild<QObject*>(u"marketplaceDrawer"_s);
            QVERIFY(drawer);
            QMetaObject::invokeMethod(h->findItem(u"menuButton"_s), "clicked");
            // `opened` can turn true only after the click has been processed, hence the polling.
            QTRY_VERIFY(drawer->property("opened").toBool());
            // The drawer header shows the user's name and email, or two fixed lines for a visitor.
            QCOMPARE(text(u"drawerName"_s), signedIn ? u"Ada Obi"_s : u"Guest User"_s);
            QCOMPARE(text(u"drawerSecondLine"_s), signedIn ? u"ada@example.org"_s : u"Welcome to Vendrova"_s);
        }
        // Visitors see Home and the public entries only.
        QCOMPARE(h->findItem(u"menuEntry_Favorites"_s) != nullptr, signedIn);
        // Entry object names are "menuEntry_" followed by the label with its spaces kept.
        QCOMPARE(h->findItem(u"menuEntry_Sign In"_s) != nullptr, !signedIn);
    }

    // Every entry the sidebar shows leads somewhere: a tab with its page, a
    // route or a page opened on top, the sign-out. Entries whose page or
    // route does not exist yet are not shown; once it exists they are.
    void everyMenuEntryLeadsSomewhere_data()
    {
        // Both shopper rows expect the same ten entries; the comparison checks their order as well
        // as which ones appear.
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("pagesBuilt");
        QTest::addColumn<QStringList>("entries");
        // A visitor gets five entries: Home, the two legal pages and the two ways in.
        const QStringList visitor{u"Home"_s, u"Privacy Policy"_s, u"Terms of Service"_s, u"Sign In"_s, u"Sign Up"_s};
        QTest::newRow("visitor") << false << false << visitor;
        QTest::newRow("shopper, the pages of today") << true << false
                                                    << QStringList{u"Home"_s, u"Inbox"_s, u"Orders"_s, u"Wallets"_s, u"Quotes"_s,
                                                                   u"Voucher"_s, u"Favorites"_s, u"Profile"_s, u"Settings"_s,
                                                                   u"Logout"_s};
        QTest::newRow("shopper, every page built")
            << true << true
            << QStringList{u"Home"_s, u"Inbox"_s, u"Orders"_s, u"Wallets"_s, u"Quotes"_s, u"Voucher"_s,
                           u"Favorites"_s, u"Profile"_s, u"Settings"_s, u"Logout"_s};
    }
    void everyMenuEntryLeadsSomewhere()
    {
        QFETCH(bool, signedIn);
        QFETCH(bool, pagesBuilt);
        QFETCH(QStringList, entries);
        // A one-rectangle QML page used for every route and page below, so each push only needs to
        // be seen on the navigator stack.
        const QUrl page = PageHarness::qmlPage(
            "import QtQuick\nRectangle { objectName: \"standInPage\"; color: \"teal\" }\n", u"StandInPage.qml"_s);
        // Sign-in, register and favorites routes exist in every row; Fade and Slide are the
        // transitions they are pushed with.
        QHash<QString, Navigator::RouteSpec> routes{{u"/login"_s, {page, Navigator::Fade, {}}},
                                                    {u"/register"_s, {page, Navigator::Fade, {}}},
                                                    {u"/favorites"_s, {page, Navigator::Slide, {}}}};
        if (pagesBuilt) {
            // Only the pagesBuilt row adds these three routes.
            for (const char* route : {"/voucher-wallets", "/profile", "/settings"})
                routes.insert(QLatin1String(route), {page, Navigator::Slide, {}});
            // Maps the page names the tabs open to the same QML page; cleanup clears these and the
            // routes.
            MyApp::setTestPages({{u"ChatListActivity"_s, page}, {u"CustomerOrdersView"_s, page},
                                 {u"CustomerWalletView"_s, page}, {u"CustomerQuotesView"_s, page}});
        }
        // Routes are set before openHome so the sidebar is built knowing them.
        MyApp::setTestRoutes(routes);
        if (signedIn)
            signIn(u"Ada Obi"_s, u"ada@example.org"_s);
        openHome({1400, 800});
        // The controller is registered by the time the page is open, and the tab checks read it.
        auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
        QVERIFY(home);

        const auto visibleEntries = [this] {
            QList<QQuickItem*> found;
            // Depth-first in child order, so `found` follows the sidebar's own order, which the
            // QCOMPARE relies on.
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                // Hidden entries are left out; only what the user can see is counted.
                if (item->objectName().startsWith(u"menuEntry_"_s) && item->isVisible())
                    found << item;
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(h->findItem(u"marketplaceSidebar"_s));
            return found;
        };
        QStringList shown;
        for (QQuickItem* entry : visibleEntries())
            shown << entry->objectName().mid(10);
        QCOMPARE(shown, entries);

        // Entries are clicked in list order, and each branch returns to the home before the next
        // one. Logout comes last in the shopper rows, so nothing is clicked after the session
        // ends.
        for (const QString& label : entries) {
            // Legal pages open the embedded browser on the real site: their
            // way is tested with the web pages, not from here.
            if (label == u"Privacy Policy"_s || label == u"Terms of Service"_s)
                continue;
            // The previous back or tab change may still be settling before the next entry is
            // looked up.
            QVERIFY(h->waitIdle());
            QQuickItem* entry = h->findItem(u"menuEntry_"_s + label);
            QVERIFY(entry);
            // The stack and its depth are recorded to prove that each entry leaves the home as it
            // found it.
            const QStringList stackBefore = Navigator::instance()->stackNames();
            const int depthBefore = Navigator::instance()->depth();
            // A real click through the harness; the label names the entry in the failure message.
            QVERIFY2(h->click(entry), qPrintable(label));
            if (label == u"Home"_s) {
                // Home only selects tab 0 and pushes nothing.
                QCOMPARE(home->currentTabIndex(), 0);
            } else if (label == u"Logout"_s) {
                // Logout posts to the backend and then clears the session, which can take a while,
                // hence the 10 s timeout.
                QTRY_VERIFY_WITH_TIMEOUT(!SessionManager::isLoggedIn(), 10000);
            } else if (label == u"Inbox"_s || label == u"Orders"_s || label == u"Wallets"_s || label == u"Quotes"_s) {
                // Tab indices: Inbox 1, Orders 2, Wallets 3, Quotes 4.
                const int index = label == u"Inbox"_s ? 1 : label == u"Orders"_s ? 2 : label == u"Wallets"_s ? 3 : 4;
                QTRY_COMPARE_WITH_TIMEOUT(home->currentTabIndex(), index, 10000);
                // The tab shows its page.
                QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"accountTabPage"_s)
                                             && h->findItem(u"accountTabPage"_s)->property("item").value<QObject*>(),
                                         10000);
                // In the home's frame: the page under the sidebar, no page
                // pushed on top.
                QCOMPARE(Navigator::instance()->depth(), depthBefore);
                QVERIFY(h->shown(u"marketplaceSidebar"_s));
                // Returns straight to tab 0 through the controller so the next entry starts from
                // Home.
                home->onTabTapped(0);
            } else {
                // A page or a route on top of the home.
                QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->depth(), depthBefore + 1, 10000);
                QVERIFY(h->waitIdle());
                // Going back must restore the stack exactly as it was, names included.
                Navigator::instance()->back();
                QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), stackBefore, 10000);
            }
        }
    }

    // "Create store" pushes the create-business page for a signed-in user
    // and opens the sign-in route for a visitor.
    void createStoreOpensTheCreationPage_data()
    {
        // One row signed in and one visitor row; the test branches on it.
        QTest::addColumn<bool>("signedIn");
        QTest::newRow("shopper") << true;
        QTest::newRow("visitor") << false;
    }
    void createStoreOpensTheCreationPage()
    {
        QFETCH(bool, signedIn);
        if (signedIn)
            signIn(u"Ada Obi"_s, u"ada@example.org"_s);
        openHome({1400, 800});
        QObject* button = h->findItem(u"createStoreButton"_s);
        QVERIFY(button);
        QMetaObject::invokeMethod(button, "clicked");
        if (signedIn) {
            // The creation page may appear either as an item or as some other object, so both
            // lookups are accepted.
            QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"createBusinessActivity"_s) || h->findObject(u"createBusinessActivity"_s), 10000);
            // The home stays at the bottom of the stack, so the creation page was pushed on top
            // rather than replacing it.
            QCOMPARE(Navigator::instance()->stackNames().constFirst(), u"/marketplace-home"_s);
        } else {
            // A visitor is sent to the sign-in route, which ends up on top of the stack.
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames().constLast(), u"/login"_s, 10000);
        }
    }

    void accountMenu_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("narrow") << 450;
        QTest::newRow("wide") << 1400;
    }
    void accountMenu()
    {
        QFETCH(int, width);
        // Empty name and email: the menu must fall back to "Guest User" and hide the email line.
        signIn(QString(), QString());
        // A screen reader listens from the start.
        QAccessible::setActive(true);
        // The accessibility switch is set before the page is built, so the menu items have
        // accessible interfaces from their creation.
        openHome({width, 800});
        QMetaObject::invokeMethod(h->findItem(u"avatarButton"_s), "clicked");
        QTRY_VERIFY(h->findItem(u"accountMenu"_s) || h->findObject(u"accountMenu"_s));
        QTRY_VERIFY(shown(u"menuUserName"_s));
        QCOMPARE(text(u"menuUserName"_s), u"Guest User"_s);
        QVERIFY(!shown(u"menuUserEmail"_s));
        // The appearance entry shows the current theme in its label.
        QCOMPARE(text(u"menuLabel_appearance"_s), u"Appearance: Light"_s);
        // Menu items to a screen reader, each named by its words.
        {
            QQuickItem* entry = h->findItem(u"menu_switch_business"_s);
            QAccessibleInterface* item = QAccessible::queryAccessibleInterface(entry);
            QVERIFY(item);
            // Each menu entry is reported as a MenuItem whose name is its visible text.
            QCOMPARE(item->role(), QAccessible::MenuItem);
            QCOMPARE(item->text(QAccessible::Name), u"Switch Business"_s);
        }
        // The location entry starts with a fixed prefix; the place after it depends on detection,
        // so only the prefix is checked.
        QVERIFY(text(u"menuLabel_location"_s).startsWith(u"Location: "_s));
        QMetaObject::invokeMethod(h->findItem(u"menu_switch_business"_s), "clicked");
        // In this test the business panel shows the noBusinessYet text. menu_back then leads back
        // to the main panel.
        QTRY_VERIFY(shown(u"noBusinessYet"_s));
        QMetaObject::invokeMethod(h->findItem(u"menu_back"_s), "clicked");
        QTRY_VERIFY(shown(u"menuUserName"_s));
        // "Messages" opens the user's conversations.
        m_backend.on("GET", "/api/chat/user/conversations", 200, R"({"status":"success","data":[]})");
        QTRY_VERIFY(shown(u"menu_messages"_s));
        QMetaObject::invokeMethod(h->findItem(u"menu_messages"_s), "clicked");
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/chat-list"_s, 10000);
        // Exactly one conversations read follows the navigation.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", "/api/chat/user/conversations"), 1, 10000);
    }

    // Started while the backend could not be reached: the business menu
    // says it could not load the memberships (not "none") and offers
    // Retry; the memberships are read again when the menu opens, when
    // Retry is pressed, and by themselves as soon as the backend answers
    // again, and the categories and the feed with them.
    void membershipsOnceTheBackendIsBack_data()
    {
        // Each row picks one way the memberships are read again.
        QTest::addColumn<QString>("how");
        QTest::newRow("backend answers") << u"answer"_s;
        QTest::newRow("menu opens") << u"menu"_s;
        QTest::newRow("retry") << u"retry"_s;
    }
    void membershipsOnceTheBackendIsBack()
    {
        QFETCH(QString, how);
        // The handlers hold copies of this shared_ptr, so the flag lives as long as they do, past
        // the end of this test. It is atomic because the backend reads it while the test writes
        // it.
        auto back = std::make_shared<std::atomic<bool>>(false);
        // whenBack wraps a body in a handler that serves it only once the flag is set.
        const auto whenBack = [back](QByteArray body) {
            return [back, body](const RecordedRequest&) {
                FakeResponse answer{200, body};
                if (!back->load())
                    answer.cutAfter = 0;   // the connection closes where the answer should be
                return answer;
            };
        };
        // All four reads fail while the flag is false; ping is the read used later as "any
        // answer".
        m_backend.on("GET", "/api/business/memberships",
                     whenBack(R"({"status":"success","data":[{"business_id":"b-1","name":"Mama Put","role":"CASHIER"}]})"));
        m_backend.on("GET", "/api/marketplace/feed", whenBack(Fixtures::load(u"feed_page_1"_s)));
        m_backend.on("GET", "/api/marketplace/global-categories", whenBack(Fixtures::load(u"global_categories"_s)));
        m_backend.on("GET", "/api/ping", whenBack(R"({"status":"success"})"));
        signIn(u"Ada Obi"_s, u"ada@example.org"_s);
        openHome({1400, 800});
        auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
        QVERIFY(home);
        BusinessController* business = home->businessController();
        // The first membership read must have failed, and loading must have finished, before the
        // menu is checked.
        QTRY_VERIFY(business->membershipsFailed());
        QTRY_VERIFY(!business->isLoading());
        // The categories failed with the memberships, so none are known yet.
        QVERIFY(home->globalCategories().isEmpty());

        QMetaObject::invokeMethod(h->findItem(u"avatarButton"_s), "clicked");
        QTRY_VERIFY(shown(u"menu_switch_business"_s));
        QMetaObject::invokeMethod(h->findItem(u"menu_switch_business"_s), "clicked");
        QTRY_VERIFY(shown(u"noBusinessYet"_s));
        QTRY_VERIFY(!business->isLoading());
        // The failure text differs from the text shown when the user has no business.
        QCOMPARE(text(u"noBusinessYet"_s), u"Could not load your businesses. Check your connection."_s);
        QVERIFY(shown(u"menu_retry_memberships"_s));
        // The read count before recovery; exactly one more read is expected afterwards.
        const int asked = m_backend.count("GET", "/api/business/memberships");

        // The flag is set before the trigger so the very next request succeeds.
        back->store(true);
        if (how == u"answer") {
            // Any answer of the backend (here a read of another page).
            (void)awaitTask(ApiClient::get(ApiUrl::of(u"ping"_s)));
        } else if (how == u"retry") {
            QMetaObject::invokeMethod(h->findItem(u"menu_retry_memberships"_s), "clicked");
        } else {
            // The "menu" row leaves the business panel and reopens it, which must read the
            // memberships again.
            QMetaObject::invokeMethod(h->findItem(u"menu_back"_s), "clicked");
            QTRY_VERIFY(shown(u"menu_switch_business"_s));
            QMetaObject::invokeMethod(h->findItem(u"menu_switch_business"_s), "clicked");
        }
        QTRY_VERIFY(business->membershipsLoaded() && !business->membershipsFailed());
        // Exactly one more read: the trigger must not start duplicate reads.
        QCOMPARE(m_backend.count("GET", "/api/business/memberships"), asked + 1);
        // In the "answer" row the categories and the feed must reload too, and the business panel
        // is then opened to see the membership.
        if (how == u"answer") {
            QTRY_VERIFY(!home->globalCategories().isEmpty());
            QTRY_VERIFY(home->publicListingsModel()->rowCount() > 0);
            QMetaObject::invokeMethod(h->findItem(u"avatarButton"_s), "clicked");
            QTRY_VERIFY(shown(u"menu_switch_business"_s));
            QMetaObject::invokeMethod(h->findItem(u"menu_switch_business"_s), "clicked");
        }
        // The loaded membership's entry replaces both the failure text and Retry.
        QTRY_VERIFY(shown(u"menu_business_b-1"_s));
        QVERIFY(!shown(u"noBusinessYet"_s));
        QVERIFY(!shown(u"menu_retry_memberships"_s));

        // Plain answers for feed and categories replace the flag-based handlers above for the
        // tests that follow.
        m_backend.on("GET", "/api/marketplace/feed", 200, Fixtures::load(u"feed_page_1"_s));
        m_backend.on("GET", "/api/marketplace/global-categories", 200, Fixtures::load(u"global_categories"_s));
    }

    void memberMenu()
    {
        // Two memberships; the second has no name and is marked inactive, yet it still gets an
        // entry.
        m_backend.on("GET", "/api/business/memberships", 200,
                     R"({"status":"success","data":[{"business_id":"b-1","name":"Mama Put","role":"ADMIN"},{"business_id":"b-2","is_active":false}]})");
        // The switch is refused with 403 and an error message.
        m_backend.on("POST", "/api/business/switch", 403, R"({"status":"error","message":"Not a member any more"})");
        signIn(u"Ada Obi"_s, u"ada@example.org"_s);
        openHome({1400, 800});
        // The menu is opened only after the memberships have been read once.
        QTRY_COMPARE(m_backend.count("GET", "/api/business/memberships"), 1);
        QMetaObject::invokeMethod(h->findItem(u"avatarButton"_s), "clicked");
        QTRY_VERIFY(shown(u"menu_switch_business"_s));
        QMetaObject::invokeMethod(h->findItem(u"menu_switch_business"_s), "clicked");
        QTRY_VERIFY(shown(u"menu_business_b-1"_s));
        QVERIFY(!shown(u"noBusinessYet"_s));
        QVERIFY(shown(u"menu_business_b-2"_s));
        QMetaObject::invokeMethod(h->findItem(u"menu_business_b-1"_s), "clicked");
        QTRY_COMPARE(m_backend.count("POST", "/api/business/switch"), 1);
        // After the refused switch the home is still the current route.
        QCOMPARE(Navigator::instance()->currentRoute(), u"/marketplace-home"_s);   // a refused switch stays
    }

    // The home opened as the program opens it, with the cart saved by the
    // last run (no page has asked for the cart yet): the badge counts the
    // saved lines, not their units, in a font that has digits; a feed
    // card's cart button puts its listing in the cart and the badge
    // follows.
    void cartBadge_data()
    {
        // The saved-cart rows: none, or three lines of five units each.
        QTest::addColumn<int>("savedLines");
        QTest::newRow("no saved cart") << 0;
        QTest::newRow("three lines of five units each") << 3;
    }
    void cartBadge()
    {
        QFETCH(int, savedLines);
        // Starting from no file makes the "no saved cart" row independent of earlier runs.
        QFile::remove(CartService::defaultFilePath());
        if (savedLines > 0) {
            QJsonArray lines;
            for (int i = 0; i < savedLines; ++i)
                lines.append(QJsonObject{{"listing", QJsonObject{{"id", u"L-saved-%1"_s.arg(i)}, {"name", "Saved"},
                                                                 {"business_id", "b-saved"}, {"selling_price", 1000}}},
                                         {"business_id", "b-saved"}, {"business_name", "Saved shop"}, {"quantity", 5}});
            // The cart file's folder may not exist yet on a fresh profile.
            QDir().mkpath(QFileInfo(CartService::defaultFilePath()).absolutePath());
            QFile file(CartService::defaultFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Version 1 with the lines array. The QFile closes when the block ends, before the
            // home opens and reads the file.
            file.write(QJsonDocument(QJsonObject{{"version", 1}, {"lines", lines}}).toJson());
        }
        // No cart service exists yet, so the badge has to come from the saved file and not from a
        // page that asked for the cart.
        QVERIFY(!ServiceRegistry::instance().find<CartService>());
        openHome({450, 800});
        QVERIFY(h->findItem(u"cartButton"_s));
        // The badge appears only when there is at least one saved line.
        QTRY_COMPARE(shown(u"cartBadge"_s), savedLines > 0);
        if (savedLines > 0)
            QCOMPARE(text(u"cartBadgeText"_s), QString::number(savedLines));
        // The figure is drawn in the application's font, which has digits
        // (the button's icon font has none).
        const QFont font = h->findItem(u"cartBadgeText"_s)->property("font").value<QFont>();
        QCOMPARE(font.family(), AppTheme::fontFamily());
        const QFontMetrics metrics(font);
        // inFont must find a glyph for every digit in the badge's font.
        for (QChar digit : u"0123456789"_s)
            QVERIFY2(metrics.inFont(digit), qPrintable(u"no glyph for "_s + digit));

        // The feed must finish loading before a card's cart button can be found.
        QTRY_VERIFY_WITH_TIMEOUT(!ServiceRegistry::instance().find<MarketplaceHomeController>()->isLoading(), 10000);
        QQuickItem* cartOfCard = nullptr;
        // The assignment sits inside the polled condition so cartOfCard is looked up again on each
        // retry.
        QTRY_VERIFY_WITH_TIMEOUT((cartOfCard = h->findItem(u"cardCart"_s)) && cartOfCard->isVisible(), 10000);
        QMetaObject::invokeMethod(cartOfCard, "clicked");
        QTRY_COMPARE(Snackbar::instance()->title(), u"Added to Cart"_s);
        // A second click on the same card adds to the same line. With three saved lines, the cart
        // ends at four lines, the last with quantity 2, and the badge shows "4".
        QMetaObject::invokeMethod(cartOfCard, "clicked");
        // By now the cart service exists and is registered.
        CartService* cart = ServiceRegistry::instance().find<CartService>();
        QVERIFY(cart);
        QTRY_COMPARE(cart->lineCount(), savedLines + 1);
        QCOMPARE(cart->items().last().quantity, 2);
        QTRY_VERIFY(shown(u"cartBadge"_s));
        QCOMPARE(text(u"cartBadgeText"_s), QString::number(savedLines + 1));
        // Kept for the next start.
        QVERIFY(QFile::exists(CartService::defaultFilePath()));
        cart->clearCart();
        // Clearing the cart removes the badge.
        QTRY_VERIFY(!shown(u"cartBadge"_s));
    }

    // A sign-in on a page above the home (checkout's "sign in and come
    // back") shows on the home at once: the user's name and avatar, the
    // account entry, the memberships and the feed loaded for the user.
    void homeFollowsTheSession()
    {
        m_backend.on("GET", "/api/business/memberships", 200,
                     R"({"status":"success","data":[{"business_id":"b-1","name":"Mama Put","role":"ADMIN"}]})");
        // Opened as a visitor, so no membership read happens until the sign-in below.
        openHome({1400, 800});
        auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
        QVERIFY(home);
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 10000);
        QVERIFY(shown(u"signInButton"_s));
        QCOMPARE(home->userName(), QString());
        // The feed count before sign-in; signing in must read the feed again.
        const int feeds = m_backend.count("GET", "/api/marketplace/feed");
        QCOMPARE(m_backend.count("GET", "/api/business/memberships"), 0);

        // Signing in after the home is open, as a page above the home would.
        signIn(u"Ada Obi"_s, u"ada@example.org"_s);
        QTRY_VERIFY(shown(u"avatarButton"_s));
        QVERIFY(!shown(u"signInButton"_s));
        QCOMPARE(home->userName(), u"Ada Obi"_s);
        QCOMPARE(home->userEmail(), u"ada@example.org"_s);
        // The memberships are read exactly once, for the new session.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", "/api/business/memberships"), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", "/api/marketplace/feed") > feeds, 10000);
        // The account menu names the user.
        QMetaObject::invokeMethod(h->findItem(u"avatarButton"_s), "clicked");
        QTRY_VERIFY(shown(u"menuUserName"_s));
        QCOMPARE(text(u"menuUserName"_s), u"Ada Obi"_s);
        // A token refresh is no new session: nothing is loaded again.
        const int feedsSignedIn = m_backend.count("GET", "/api/marketplace/feed");
        // Only the access token changes, now with 7200 seconds.
        SessionManager::setAuth(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 7200));
        // A fixed wait gives any unwanted reload time to happen before the counts are compared.
        QTest::qWait(300);
        QCOMPARE(m_backend.count("GET", "/api/business/memberships"), 1);
        QCOMPARE(m_backend.count("GET", "/api/marketplace/feed"), feedsSignedIn);
        QCOMPARE(home->userName(), u"Ada Obi"_s);
    }

    // The mouse wheel over the categories strip scrolls the page (the strip
    // only scrolls sideways); a sideways wheel there moves the strip.
    void wheelOverCategoriesScrollsThePage()
    {
        // A 1024×700 window gives a home taller than the view, so the wheel has room to scroll.
        openHome({1024, 700});
        QTRY_VERIFY(shown(u"categoryStrip"_s));
        QQuickItem* flick = h->findItem(u"homeScroll"_s);
        QVERIFY(flick);
        // The content must be at least 200 px taller than the view for a scroll of more than 60 px
        // to be possible.
        QTRY_VERIFY_WITH_TIMEOUT(flick->property("contentHeight").toReal() > flick->height() + 200, 10000);
        QQuickItem* strip = h->findItem(u"categoryStrip"_s);
        const auto wheel = [&](QPoint delta) {
            // The wheel lands on the centre of the strip, in scene coordinates.
            const QPointF at = strip->mapToScene(QPointF(strip->width() / 2, strip->height() / 2));
            // pixelDelta is empty, so only angleDelta drives the scroll; (0, -120) is one notch
            // down.
            QWheelEvent event(at, h->window()->mapToGlobal(at.toPoint()), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            // Sent to the window, which passes it to the item under the point, as a real wheel
            // would.
            QGuiApplication::sendEvent(h->window(), &event);
        };
        const qreal top = flick->property("contentY").toReal();
        wheel({0, -120});
        // One notch down must move the page itself by more than 60 px.
        QTRY_VERIFY(flick->property("contentY").toReal() > top + 60);
        const qreal down = flick->property("contentY").toReal();
        wheel({0, 120});
        // One notch up must bring it back up.
        QTRY_VERIFY(flick->property("contentY").toReal() < down);
    }

    // A search shows its section in place of the home content: the count,
    // the matching stores and the listings; "Clear search" brings the home
    // content back and leaves the field's text as typed.
    void searchSectionAndClear()
    {
        // Answer for the store search that a search fires.
        m_backend.on("GET", "/api/marketplace/business/search", 200, Fixtures::load(u"business_search"_s));
        openHome({1400, 800});
        auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
        QVERIFY(home);
        QTRY_VERIFY(shown(u"categoryStrip"_s));
        QVERIFY(!shown(u"homeSearchResults"_s));
        // Typing into the desktop field starts the search.
        QVERIFY(h->typeText(h->findItem(u"desktopSearchField"_s), u"rice"_s));
        QTRY_VERIFY_WITH_TIMEOUT(shown(u"homeSearchResults"_s), 10000);
        QVERIFY(!shown(u"categoryStrip"_s));
        QTRY_VERIFY_WITH_TIMEOUT(!home->isSearching() && home->searchResultsModel()->count() > 0, 10000);
        // The count text quotes the query; 14 is the count the business_search fixture leads to.
        QTRY_COMPARE(text(u"searchCount"_s), u"Found 14 items matching \"rice\""_s);
        QTRY_VERIFY(shown(u"storeChip"_s));
        const auto cardsShown = [&] {
            int n = 0;
            QList<QQuickItem*> todo{h->findItem(u"homeSearchResults"_s)};
            while (!todo.isEmpty()) {
                QQuickItem* item = todo.takeLast();
                n += item->objectName() == u"listingCard"_s && item->isVisible() ? 1 : 0;
                todo += item->childItems();
            }
            return n;
        };
        QTRY_VERIFY_WITH_TIMEOUT(cardsShown() > 0, 10000);
        QVERIFY(!shown(u"noListings"_s));
        // The results' grid sits below the search header and the stores.
        QQuickItem* flick = h->findItem(u"homeScroll"_s);
        QVERIFY(flick);
        QQuickItem* results = gridUnder(h->findItem(u"homeSearchResults"_s));
        QVERIFY(results);
        // The results grid's view must follow its place below the search header and the stores,
        // both at the top and after a 40 px scroll.
        QTRY_VERIFY(viewportFollowsGrid(results, flick));
        flick->setProperty("contentY", 40);
        QTRY_VERIFY(viewportFollowsGrid(results, flick));
        // The page is scrolled back to the top before the search is cleared.
        flick->setProperty("contentY", 0);
        QMetaObject::invokeMethod(h->findItem(u"clearSearch"_s), "clicked");
        QTRY_VERIFY(!shown(u"homeSearchResults"_s));
        QVERIFY(shown(u"categoryStrip"_s));
        // Clearing empties the controller's query.
        QCOMPARE(home->searchQuery(), QString());
        // The feed's grid, below the carousel and the categories.
        QQuickItem* feed = gridUnder(h->findItem(u"marketplaceHomeActivity"_s), true);
        QVERIFY(feed);
        QVERIFY(feed != results);
        QTRY_VERIFY(viewportFollowsGrid(feed, flick));
        // The check is repeated 300 px down, with the carousel and the categories above the grid.
        flick->setProperty("contentY", 300);
        QTRY_VERIFY(viewportFollowsGrid(feed, flick));
        // The field keeps "rice" even though the query is now empty.
        QCOMPARE(h->findItem(u"desktopSearchField"_s)->property("text").toString(), u"rice"_s);
    }

    // The sheet's values as the feed request carries them.
    void sheetValuesReachTheFeedQuery()
    {
        // The country, state and city lists the sheet loads.
        m_backend.on("GET", "/api/geo/countries", 200, Fixtures::load(u"geo_countries"_s));
        m_backend.on("GET", "/api/geo/states", 200, Fixtures::load(u"geo_states"_s));
        m_backend.on("GET", "/api/geo/cities", 200, Fixtures::load(u"geo_cities"_s));
        openHome({1400, 800});
        auto* location = ServiceRegistry::instance().find<UserLocationService>();
        QVERIFY(location);
        // The label is polled until the detected location gives "Lagos", allowing up to 15 s.
        QTRY_COMPARE_WITH_TIMEOUT(location->locationLabel(), u"Lagos"_s, 15000);   // the estimate
        QTRY_VERIFY(!ServiceRegistry::instance().find<MarketplaceHomeController>()->isLoading());

        QMetaObject::invokeMethod(h->findItem(u"locationChipCompact"_s), "clicked");
        QTRY_VERIFY(h->findItem(u"applyLocationFilters"_s));
        QTRY_VERIFY(h->findItem(u"countryPicker"_s)->property("canOpen").toBool());
        QObject* sheetController = nullptr;
        // The sheet's controller is found by scanning the root's children for the first object
        // with a selectCountry(QString) method.
        for (QObject* o : MyApp::root()->findChildren<QObject*>()) {
            if (o->metaObject()->indexOfMethod("selectCountry(QString)") >= 0) {
                sheetController = o;
                break;
            }
        }
        QVERIFY(sheetController);
        QMetaObject::invokeMethod(sheetController, "selectCountry", Q_ARG(QString, u"Nigeria"_s));
        // Each choice enables the next level: states once a country is chosen, cities once a state
        // is.
        QTRY_VERIFY(sheetController->property("stateEnabled").toBool());
        QMetaObject::invokeMethod(sheetController, "selectState", Q_ARG(QString, u"Lagos"_s));
        QTRY_VERIFY(sheetController->property("cityEnabled").toBool());
        QMetaObject::invokeMethod(sheetController, "selectCity", Q_ARG(QString, u"Ikeja"_s));
        // Slider value 50.0 is expected as max_distance_km "50.0" in the query.
        QMetaObject::invokeMethod(sheetController, "moveSlider", Q_ARG(double, 50.0));
        QMetaObject::invokeMethod(sheetController, "selectSort", Q_ARG(QString, u"price_asc"_s));
        // Clearing the log here means requestsTo sees only the requests sent after Apply.
        m_backend.clearLog();
        QMetaObject::invokeMethod(h->findItem(u"applyLocationFilters"_s), "clicked");
        // Each written value re-runs the feed; the requests overlap, so the
        // one sent after the last value (the sort) is looked for.
        const auto sorted = [&] {
            // Returns the first feed request that carries the chosen sort, or nothing yet.
            for (const RecordedRequest& r : m_backend.requestsTo("GET", "/api/marketplace/feed"))
                if (r.query.value("sort_by") == u"price_asc"_s)
                    return std::optional<RecordedRequest>(r);
            return std::optional<RecordedRequest>();
        };
        QTRY_VERIFY_WITH_TIMEOUT(sorted().has_value(), 10000);
        const RecordedRequest last = *sorted();
        QCOMPARE(last.query.value("country"), u"Nigeria"_s);
        QCOMPARE(last.query.value("state"), u"Lagos"_s);
        QCOMPARE(last.query.value("city"), u"Ikeja"_s);
        QCOMPARE(last.query.value("max_distance_km"), u"50.0"_s);
        QCOMPARE(last.query.value("sort_by"), u"price_asc"_s);
        // lat, lng and page 1 are expected in the same request as the sheet's values.
        QCOMPARE(last.query.value("lat"), u"6.4541"_s);
        QCOMPARE(last.query.value("lng"), u"3.3947"_s);
        QCOMPARE(last.query.value("page"), u"1"_s);
        // The chip shows the city and the radius, and the filter badge.
        QTRY_COMPARE(text(u"locationChipLabel"_s), u"Ikeja \u2022 50km"_s);
        QVERIFY(shown(u"filteredBadge"_s));
    }

    // Signing out builds a new home with a new controller.
    void logoutBuildsANewHome()
    {
        signIn(u"Ada Obi"_s, u"ada@example.org"_s);
        openHome({800, 800});
        // A QPointer turns null when the controller is destroyed, which is what the check below
        // waits for.
        QPointer<MarketplaceHomeController> first = ServiceRegistry::instance().find<MarketplaceHomeController>();
        QVERIFY(first);
        // Starts the sign-out through the controller rather than through a menu.
        first->startLogout();
        QTRY_VERIFY_WITH_TIMEOUT(!first, 10000);
        // A new controller is registered for the rebuilt home.
        QTRY_VERIFY_WITH_TIMEOUT(ServiceRegistry::instance().find<MarketplaceHomeController>(), 10000);
        QTRY_VERIFY(shown(u"signInButton"_s));
        QVERIFY(!SessionManager::isLoggedIn());
        // The sign-out is posted to the backend exactly once.
        QCOMPARE(m_backend.count("POST", "/api/auth/logout"), 1);
    }

    // With the backend out of reach the home says so, for the categories
    // and for the listings, each with "Retry" (not that there are none);
    // once the backend answers again (here the categories' Retry), both
    // lists load.
    void unreachableBackend()
    {
        FakeBackend dead;
        // A stopped backend makes every request fail to connect.
        dead.stop();   // its port refuses connections
        PageHarness::useBackend(dead, PageHarness::MarketplaceHosts);
        // Opened directly rather than through openHome, without waiting for the page to go idle.
        h = PageHarness::open({1200, 800}, u"/marketplace-home"_s, {}, u"marketplaceHomeActivity"_s);
        QVERIFY(h);
        const QString cannot = u"Can't connect to Vendrova. Check your connection."_s;
        // Both problem texts may take up to 15 s to appear while the failed requests come back.
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"feedProblemText"_s) && h->shown(u"categoriesProblemText"_s), 15000);
        QCOMPARE(h->text(u"feedProblemText"_s), cannot);
        QCOMPARE(h->text(u"categoriesProblemText"_s), cannot);
        // No "empty" message may appear, neither by object name nor by its text.
        QVERIFY(!h->shown(u"emptyFeedText"_s));
        QVERIFY(!h->findByText(u"No categories available"_s));
        QVERIFY(!h->findByText(u"No public listings found."_s));

        // The working backend goes back in place before Retry, with a cleared log so the count
        // below starts from zero.
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        m_backend.clearLog();
        // clickInView is used for the Retry button on the categories.
        QVERIFY(h->clickInView(h->findItem(u"categoriesRetryButton"_s)));
        // Retry reads the categories exactly once.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", "/api/marketplace/global-categories"), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"categoryItem_0"_s), 10000);
        QVERIFY(!h->shown(u"categoriesProblem"_s));
        // The backend answered again: the listings load by themselves too.
        QVERIFY(h->findItem(u"feedRetryButton"_s));
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"cardCart"_s), 10000);
        QVERIFY(!h->shown(u"emptyFeed"_s));
        QVERIFY(!h->shown(u"feedProblem"_s));
    }
};

// The macro provides main for this class; the .moc include that follows is needed because a
// Q_OBJECT class is declared in this source file.
VENDROVA_TEST_MAIN(TestMarketplaceHome)
#include "tst_marketplace_home.moc"
