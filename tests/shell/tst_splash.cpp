// Start-up, the splash decision, the update-required page and the
// soft-update dialog, in the real shell with stand-in plugins and a real
// HTTP server for the version policy.
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>

#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/misc/splash_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "my_app.h"
#include "services/deferred_attribution_service.h"
#include "services/force_update_service.h"
#include "page_checks.h"
#include "page_harness.h"
#include "startup.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
// JSON written with single quotes, for readability in tables.
QByteArray J(const char* text)
{
    // J swaps every single quote for a double quote, so J("{'a':'b'}") becomes {"a":"b"};
    // apostrophes inside values are swapped too, so texts passed through it must not contain any.
    return QByteArray(text).replace('\'', '"');
}
// Each start-up test serves the version policy here and expects exactly one GET on this path.
const QString kPath = QStringLiteral("/api/health/app-version");
// The calls the splash makes to the window after it routes to a normal page, in order; tests
// compare the whole list and then read arguments by index (0 and 1 flags, 2 maximum size, 3
// minimum size, 4 opening size), so the order matters as much as the names.
const QStringList kWindowLimits = {QStringLiteral("setResizable"), QStringLiteral("setMaximizable"),
                                   QStringLiteral("setMaximumSize"), QStringLiteral("setMinimumSize"),
                                   QStringLiteral("setSize"), QStringLiteral("center")};

// Builds a three-part token: the header and the claims are each base64url-encoded and joined by
// dots, and the third part is a fixed literal, so only the header and claims carry anything the
// session reads.
QString jwt(const QJsonObject& claims)
{
    // URL-safe alphabet with no '=' padding, the form token parts take.
    const auto part = [](const QByteArray& b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(part(J("{'alg':'HS256','typ':'JWT'}")) + '.' +
                               part(QJsonDocument(claims).toJson(QJsonDocument::Compact)) + ".c2ln");
}

using pagecheck::contrast;

// The first item below `item` (itself included) showing `text`.
QQuickItem* itemWithText(QQuickItem* item, const QString& text)
{
    // A null start returns null, so a missing contentItem passed by the theme test fails its
    // QVERIFY rather than crashing here.
    if (!item)
        return nullptr;
    // Requiring a valid "color" property skips controls that have text but no colour, so the match
    // is the text element whose colour the contrast checks read.
    if (item->property("text").toString() == text && item->property("color").isValid())
        return item;
    // Depth-first search in child order: the first match in pre-order wins, and the search stops
    // there.
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = itemWithText(child, text))
            return found;
    }
    return nullptr;
}

// Used only in failure messages, so an unexpected call list prints as one dotted line.
QString windowCallsText(const PageHarness& h)
{
    return h.windowCalls().join(QLatin1Char('.'));
}
} // namespace

// Registers FakeResponse with the meta-type system so it can serve as a data column type for
// addColumn and QFETCH.
Q_DECLARE_METATYPE(FakeResponse)

class TestSplash : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

    // Both tokens expire an hour from now, so the session is live for the whole test; only the
    // access token carries the role, which the decision rows route on.
    void signIn(const QString& role)
    {
        const qint64 exp = QDateTime::currentSecsSinceEpoch() + 3600;
        SessionManager::setAuth(jwt({{"sub", "u-1"}, {"role", role}, {"exp", exp}}));
        SessionManager::setRefreshToken(jwt({{"sub", "u-1"}, {"exp", exp}}));
    }

    // The QPointer becomes null once the dialog object is destroyed, which is how softUpdateDialog
    // detects that the dialog closed.
    static QPointer<QObject> waitForDialog(PageHarness& h) { return h.waitForDialog(QStringLiteral("softUpdateDialog")); }

private slots:
    // Runs once before all tests: it points the harness at the fake backend, starts a session, and
    // supplies pages for routes other screens own; the listing detail route opens with a slide.
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        // Pages for the routes other screens will own.
        PageHarness::standInRoutes({"/onboarding", "/business-home", "/marketplace-home", "/base"},
                                   {{QStringLiteral("/marketplace-listing-detail"),
                                     {PageHarness::standInPage(), Navigator::Slide, {}}}});
        // Both splash delays are cut to 50 ms so each decision comes quickly; tests that raise
        // them set them back to 50, 50 before they finish.
        SplashController::setDelaysForTests(50, 50);
    }

    // Runs before every row, so no row sees another's policy handler, session, onboarding flag or
    // visible snackbar.
    void init()
    {
        ForceUpdateService::resetForTests();
        ServiceRegistry::instance().reset();
        m_backend.clearHandlers();
        // Clearing the request log lets each test's count() == 1 check see only its own version
        // requests.
        m_backend.clearLog();
        SessionManager::clearSession();
        SessionManager::preferences()->remove(QStringLiteral("onboardingCompleted"));
        Snackbar::instance()->dismiss();
    }

    void decision_data()
    {
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<QString>("role");   // empty: signed out
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<QStringList>("stack");
        QTest::addColumn<bool>("windowLimits");
        // An empty object carries no update fields; every row using it reaches a normal page.
        const QByteArray none = "{}";
        // Requires 9.0.0 with the force flag on; the installed version shown in
        // updateRequiredButton is v1.0.2+5, which is below it, so these rows end on the
        // update-required page.
        const QByteArray forced = J("{'min_required_version':'9.0.0','force_update_enabled':true}");
        // The test opens the splash above /base, and after onboarding /base is still beneath:
        // routing replaced only the splash. In every other row the stack holds a single route.
        QTest::newRow("onboarding replaces only the splash")
            << false << "" << none << QStringList{"/base", "/onboarding"} << true;
        QTest::newRow("signed-in merchant") << true << "merchant" << none << QStringList{"/business-home"} << true;
        QTest::newRow("signed-in ADMIN") << true << "ADMIN" << none << QStringList{"/marketplace-home"} << true;
        // The role match is case-sensitive: "ADMIN" and "Merchant" route like a signed-out user,
        // and only "merchant" reaches the business home.
        QTest::newRow("Merchant is not merchant") << true << "Merchant" << none << QStringList{"/marketplace-home"} << true;
        QTest::newRow("signed out") << true << "" << none << QStringList{"/marketplace-home"} << true;
        // A forced update wins over the role and over onboarding, and no window calls are made on
        // that path.
        QTest::newRow("forced update") << true << "merchant" << forced << QStringList{"/update-required"} << false;
        QTest::newRow("forced before onboarding") << false << "" << forced << QStringList{"/update-required"} << false;
    }
    void decision()
    {
        QFETCH(bool, onboarded);
        QFETCH(QString, role);
        QFETCH(QByteArray, policy);
        QFETCH(QStringList, stack);
        QFETCH(bool, windowLimits);
        if (onboarded)
            SessionManager::setOnboardingCompleted();
        if (!role.isEmpty())
            signIn(role);
        // A fixed 200 answer whose body is the row's policy.
        m_backend.on(QStringLiteral("GET"), kPath, 200, policy);

        PageHarness harness;
        // The shell starts on /base and the splash opens above it, which is why the onboarding row
        // still sees /base at the bottom of the stack.
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/base")));
        Navigator::instance()->open(QStringLiteral("/splash"));
        QVERIFY(ServiceRegistry::instance().isRegistered<SplashController>());
        // The 15 s wait covers the 50 ms delays plus the version request.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), stack, 15000);
        // The splash's controller went with its route.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<SplashController>());
        if (windowLimits) {
            // QTRY_COMPARE waits until all six calls are recorded, so the indexing into
            // calls[0..4] below cannot go out of range.
            QTRY_COMPARE(harness.windowCalls(), kWindowLimits);
            const auto calls = harness.windowCallsWithArgs();
            QCOMPARE(calls[0].arguments.toMap().value("value").toBool(), true);
            QCOMPARE(calls[1].arguments.toMap().value("value").toBool(), true);
            // Maximum size 9999 × 9999 and minimum size 200 × 200; the opening size is 1200 × 800
            // here because no screen handler is installed, the same result as the "no screen
            // answer" row of windowFitsTheScreen.
            QCOMPARE(calls[2].arguments.toMap(), (QVariantMap{{"width", 9999}, {"height", 9999}}));
            QCOMPARE(calls[3].arguments.toMap(), (QVariantMap{{"width", 200}, {"height", 200}}));
            QCOMPARE(calls[4].arguments.toMap(), (QVariantMap{{"width", 1200}, {"height", 800}}));
        } else {
            // A 200 ms pause gives any late window call time to appear; on failure the message
            // lists whatever calls were made.
            QTest::qWait(200);
            QVERIFY2(harness.windowCalls().isEmpty(), qPrintable(windowCallsText(harness)));
        }
        // Exactly one version request per start: an answer, or the lack of one, does not lead to a
        // second request.
        QCOMPARE(m_backend.count(QStringLiteral("GET"), kPath), 1);
    }

    // The version check goes through the client: an answer it cannot read
    // (over its limit, announced or arriving, HTML, cut short, too deep, or
    // late) is no answer, and the program starts as it does without one.
    // Each would force an update were it read whole. The announced one is
    // given up at its headers, not at the deadline (made long here); the
    // late one meets the check's own 4 s.
    void unreadableVersionCheckLetsTheProgramStart_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<int>("deadlineMs");   // 0: the check's own
        const QByteArray forced = J("{'min_required_version':'9.0.0','force_update_enabled':true}");
        // 8 MiB of leading spaces is still valid JSON, so read whole this body would force an
        // update; the client must stop once the body passes its limit.
        const QByteArray large = QByteArray(8 * 1024 * 1024, ' ') + forced;
        FakeResponse announced = FakeResponse::json(forced);
        // The headers announce 10 GiB, and the server then stalls for 10 minutes. The deadline is
        // raised to 600000 ms, also 10 minutes, so reaching the home page within the 15 s wait
        // shows the answer was dropped at its headers.
        announced.announcedLength = 10LL * 1024 * 1024 * 1024;
        announced.stallFor = std::chrono::minutes(10);   // ended when the server stops
        QTest::newRow("10 GB announced, then silence") << announced << 600000;
        QTest::newRow("past the limit, with its length") << FakeResponse::json(large) << 0;
        FakeResponse chunks = FakeResponse::json(large);
        // Chunked transfer sends no length header, so the limit can only be enforced while the
        // body arrives.
        chunks.chunked = true;
        QTest::newRow("past the limit in chunks, without a length") << chunks << 0;
        QTest::newRow("200 HTML") << FakeResponse::html("<html><body>Welcome</body></html>") << 0;
        QTest::newRow("504 gateway page")
            << FakeResponse{504, "<html><body><h1>504 Gateway Time-out</h1></body></html>", QStringLiteral("text/html")}
            << 0;
        FakeResponse cut = FakeResponse::json(forced);
        // Dropping the last two bytes leaves the JSON unfinished.
        cut.cutAfter = forced.size() - 2;
        QTest::newRow("body cut short") << cut << 0;
        QTest::newRow("nested 300 deep") << FakeResponse::json(QByteArray(300, '[') + QByteArray(300, ']')) << 0;
        FakeResponse late = FakeResponse::json(forced);
        // Headers are sent with no body bytes, and then nothing more arrives; with deadline 0 the
        // service's own 4 s timeout ends the wait, well inside 15 s.
        late.cutAfter = 0;
        late.stallFor = std::chrono::minutes(10);
        QTest::newRow("headers, then silence past 4 s") << late << 0;
    }
    void unreadableVersionCheckLetsTheProgramStart()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(int, deadlineMs);
        SessionManager::setOnboardingCompleted();
        // Only a positive deadline overrides the service's timeout; init's resetForTests restores
        // it for the next row.
        if (deadlineMs > 0)
            ForceUpdateService::setTimeoutForTests(deadlineMs);
        // The lambda holds its own copy of the row's answer and gives it to each request that
        // matches.
        m_backend.on(QStringLiteral("GET"), kPath, [answer](const RecordedRequest&) { return answer; });

        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/base")));
        Navigator::instance()->open(QStringLiteral("/splash"));
        // Onboarded and signed out, so a start that got no answer routes to the marketplace home.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 15000);
        QCOMPARE(m_backend.count(QStringLiteral("GET"), kPath), 1);
        // The title is still the one left by resetForTests, so nothing from the unreadable body
        // was taken into the service.
        QCOMPARE(ForceUpdateService::instance()->getUpdateTitle(), QStringLiteral("Update Required"));
    }

    // The main window opens at 1200 × 800 where the screen's usable area
    // holds it, and at that area where it does not: a 1024 × 700 screen
    // keeps the header and onboarding's buttons on screen.
    void windowFitsTheScreen_data()
    {
        QTest::addColumn<QVariant>("visible");   // the primary screen's usable size; invalid: no screen plugin
        QTest::addColumn<QSize>("opened");
        // Width and height are limited separately to the usable area, with 200 × 200 as the floor:
        // the "narrow only" row opens at 1100 × 800, and the 120 × 90 row opens at 200 × 200, the
        // minimum size.
        QTest::newRow("large screen") << QVariant(QSize(1920, 1040)) << QSize(1200, 800);
        QTest::newRow("exactly fits") << QVariant(QSize(1200, 800)) << QSize(1200, 800);
        QTest::newRow("1024 x 700") << QVariant(QSize(1024, 668)) << QSize(1024, 668);
        QTest::newRow("narrow only") << QVariant(QSize(1100, 1000)) << QSize(1100, 800);
        QTest::newRow("absurdly small") << QVariant(QSize(120, 90)) << QSize(200, 200);
        QTest::newRow("no screen answer") << QVariant() << QSize(1200, 800);
    }
    void windowFitsTheScreen()
    {
        QFETCH(QVariant, visible);
        QFETCH(QSize, opened);
        SessionManager::setOnboardingCompleted();
        m_backend.on(QStringLiteral("GET"), kPath, 200, "{}");
        PageHarness harness;
        if (visible.isValid()) {
            const QSize area = visible.toSize();
            // The handler answers only getPrimaryDisplay on this channel; any other method is
            // reported as not implemented.
            harness.context()->messenger->setHandler(
                QStringLiteral("screen_retriever"),
                [area](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
                    if (call.method != QLatin1String("getPrimaryDisplay")) {
                        result->notImplemented();
                        return;
                    }
                    // The full screen is 32 px taller than the usable area, which starts at y =
                    // 32. The expected sizes follow visibleSize: the 1024 × 700 row reports a 1024
                    // × 700 screen with 1024 × 668 usable and opens at 1024 × 668.
                    const QVariantMap size{{"width", area.width()}, {"height", area.height() + 32}};
                    const QVariantMap usable{{"width", area.width()}, {"height", area.height()}};
                    result->success(QVariantMap{{"id", "0"}, {"name", "screen"}, {"size", size},
                                                {"visiblePosition", QVariantMap{{"x", 0}, {"y", 32}}},
                                                {"visibleSize", usable}, {"scaleFactor", 1.0}});
                });
        }
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/base")));
        Navigator::instance()->open(QStringLiteral("/splash"));
        // Waits for all six calls before indexing into them.
        QTRY_COMPARE_WITH_TIMEOUT(harness.windowCalls(), kWindowLimits, 15000);
        const auto calls = harness.windowCallsWithArgs();
        // The minimum size stays at 200 × 200 whatever the screen; only the opening size at index
        // 4 depends on it.
        QCOMPARE(calls[3].arguments.toMap(), (QVariantMap{{"width", 200}, {"height", 200}}));
        QCOMPARE(calls[4].arguments.toMap(), (QVariantMap{{"width", opened.width()}, {"height", opened.height()}}));
    }

    // A referral link naming a listing, recovered while the splash is still
    // deciding: the listing waits for the decision and opens above the page
    // it chose; the splash never stays beneath. A forced update drops it.
    void referralListingAfterTheDecision_data()
    {
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<QByteArray>("policy");
        QTest::addColumn<QStringList>("stack");
        // On a first start the listing opens above onboarding; on an onboarded start it opens
        // above the marketplace home; a forced update leaves only the update-required page.
        QTest::newRow("first start") << false << QByteArray("{}")
                                     << QStringList{"/onboarding", "/marketplace-listing-detail"};
        QTest::newRow("onboarded") << true << QByteArray("{}")
                                   << QStringList{"/marketplace-home", "/marketplace-listing-detail"};
        QTest::newRow("forced update") << false << J("{'min_required_version':'9.0.0','force_update_enabled':true}")
                                       << QStringList{"/update-required"};
    }
    void referralListingAfterTheDecision()
    {
        QFETCH(bool, onboarded);
        QFETCH(QByteArray, policy);
        QFETCH(QStringList, stack);
        if (onboarded)
            SessionManager::setOnboardingCompleted();
        m_backend.on(QStringLiteral("GET"), kPath, 200, policy);
        // The attribution flag is removed so that this row's check starts without it.
        SessionManager::preferences()->remove(QStringLiteral("deferred_attribution_checked"));
        // The referral payload is base64url-encoded without padding and put in the clipboard as
        // the data parameter of a link, where the attribution check reads it.
        const QByteArray payload = J("{'ref':'r1','biz':'b1','listing':'l1'}");
        QGuiApplication::clipboard()->setText(
            QStringLiteral("vendrova://ref?data=")
            + QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)));
        // Counts listingReferralRecovered emissions, to show the referral was recovered before the
        // splash decided.
        QSignalSpy recovered(DeferredAttributionService::instance(), &DeferredAttributionService::listingReferralRecovered);
        // The decision comes well after the listing's 600 ms.
        SplashController::setDelaysForTests(2500, 50);

        PageHarness harness;
        MyApp::followServiceRequests();
        // The shell starts directly on the splash, so the stack holds nothing below it.
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/splash")));
        // runSync waits for the attribution check to finish before the test goes on.
        QVERIFY(pagecheck::runSync(DeferredAttributionService::checkDeferredAttribution()));
        QTRY_COMPARE_WITH_TIMEOUT(recovered.count(), 1, 10000);
        // The splash is still deciding: nothing opened above it.
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{"/splash"});

        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), stack, 15000);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<SplashController>());
        // Only the two rows where the listing opened have two routes on the stack.
        if (stack.size() == 2) {
            // The listing opens with the listing and ref values from the payload; the biz value is
            // not among its arguments.
            QCOMPARE(Navigator::instance()->currentArguments(),
                     (QVariantMap{{QStringLiteral("listing_id"), QStringLiteral("l1")}, {QStringLiteral("ref"), QStringLiteral("r1")}}));
            // Back from the listing: the chosen page, and nothing under it.
            Navigator::instance()->back();
            QTRY_COMPARE(Navigator::instance()->stackNames(), QStringList{stack.first()});
            Navigator::instance()->back();
            QCOMPARE(Navigator::instance()->stackNames(), QStringList{stack.first()});
        }
        // Restores the short delays that other tests rely on.
        SplashController::setDelaysForTests(50, 50);
    }

    // A window manager that fails does not keep the user on the splash.
    void failingWindowManagerStillRoutes()
    {
        SessionManager::setOnboardingCompleted();
        m_backend.on(QStringLiteral("GET"), kPath, 200, "{}");
        PageHarness harness;
        // Every window call fails, yet routing must still reach the marketplace home.
        harness.windowFails = true;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/splash")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 15000);
        // The first window call was still attempted after the failure was set up.
        QCOMPARE(harness.windowCalls().first(), QStringLiteral("setResizable"));
    }

    void splashAnimates()
    {
        // A 60 s decision delay keeps the splash on screen while its animation is checked.
        SplashController::setDelaysForTests(60000, 50);
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/splash")));
        auto* controller = ServiceRegistry::instance().find<SplashController>();
        QVERIFY(controller);
        // The animation starts from low opacity and a reduced scale, and once it stops both end at
        // exactly 1.0.
        QVERIFY(controller->opacity() < 0.5);
        QVERIFY(controller->scale() < 0.95);
        QTRY_VERIFY_WITH_TIMEOUT(controller->animationController()->state() == QAbstractAnimation::Stopped, 10000);
        QCOMPARE(controller->opacity(), 1.0);
        QCOMPARE(controller->scale(), 1.0);
        // The splash content item must show the controller's final opacity.
        auto* content = harness.findItem(QStringLiteral("splashContent"));
        QVERIFY(content);
        QCOMPARE(content->opacity(), 1.0);
        SplashController::setDelaysForTests(50, 50);
    }

    // The soft-update dialog: "Later" closes; "Update" opens the link and
    // closes; back closes it too.
    void softUpdateDialog_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("launched");
        const QString web = QStringLiteral("https://example.org/get");
        QTest::newRow("Later") << "laterButton" << web << QStringList{};
        QTest::newRow("Update") << "updateButton" << web << QStringList{web};
        QTest::newRow("back") << "back" << web << QStringList{};
        QTest::newRow("Escape") << "escape" << web << QStringList{};
        // Only http and https links are opened.
        QTest::newRow("Update with a mailto link") << "updateButton" << "mailto:sales@example.org" << QStringList{};
        QTest::newRow("Update with a file link") << "updateButton" << "file:///etc/passwd" << QStringList{};
    }
    void softUpdateDialog()
    {
        QFETCH(QString, action);
        QFETCH(QString, link);
        QFETCH(QStringList, launched);
        SessionManager::setOnboardingCompleted();
        // soft_update_enabled is the string "true" here and a JSON boolean in the theme test; the
        // dialog appears with either form. With no minimum version set, routing goes on to the
        // marketplace home and the dialog opens above it.
        QJsonObject policy{{"latest_version", "9.0.0"}, {"soft_update_enabled", "true"}, {"desktop_download_url", link}};
        m_backend.on(QStringLiteral("GET"), kPath, 200, QJsonDocument(policy).toJson());
        PageHarness harness;
        // The window is shown so that it can be activated for the Escape row.
        harness.window()->show();
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/splash")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/marketplace-home"), 15000);
        QPointer<QObject> dialog = waitForDialog(harness);
        QVERIFY(dialog);
        // Back goes through the navigator; it closes the dialog and leaves the route as it was.
        if (action == QLatin1String("back")) {
            Navigator::instance()->back();
        } else if (action == QLatin1String("escape")) {
            // The key click only reaches the dialog once the window is active.
            harness.window()->requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(harness.window()));
            QTest::keyClick(harness.window(), Qt::Key_Escape);
        } else {
            QVERIFY(harness.click(harness.findItem(action)));
        }
        // Closing destroys the dialog, which nulls the QPointer.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        // A link is launched only for "Update" with a web link. When nothing was launched, the
        // harness's asked list must also be empty, and its contents are printed on failure.
        QCOMPARE(harness.launched, launched);
        if (launched.isEmpty())
            QVERIFY2(harness.asked.isEmpty(), qPrintable(harness.asked.join(' ')));
        // Every way of closing the dialog leaves the user on the marketplace home.
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/marketplace-home"));
    }

    // The dialog wears the running theme: its card, its title and its
    // buttons are readable in both (popups do not inherit the shell's
    // style settings by themselves).
    void softUpdateDialogFollowsTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void softUpdateDialogFollowsTheTheme()
    {
        QFETCH(bool, dark);
        AppTheme::instance()->setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        // The scope guard clears the theme mode even when a check returns early, so later tests
        // start from the default mode.
        const auto restore = qScopeGuard([] { AppTheme::instance()->setThemeMode(QString()); });
        SessionManager::setOnboardingCompleted();
        m_backend.on(QStringLiteral("GET"), kPath, 200, J("{'latest_version':'9.0.0','soft_update_enabled':true}"));
        PageHarness harness;
        harness.window()->show();
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/splash")));
        QPointer<QObject> dialog = waitForDialog(harness);
        QVERIFY(dialog);

        // The dialog's background item is the card whose colour the title and "Later" are measured
        // against.
        auto* card = dialog->property("background").value<QQuickItem*>();
        QVERIFY(card);
        const QColor surface = card->property("color").value<QColor>();
        QCOMPARE(surface, QColor::fromRgba(dark ? 0xFF1A1D2E : 0xFFFFFFFF));
        QQuickItem* title = itemWithText(dialog->property("contentItem").value<QQuickItem*>(),
                                         QStringLiteral("New Update Available"));
        QVERIFY(title);
        const QColor titleColor = title->property("color").value<QColor>();
        // 4.5:1 is the contrast threshold for body text; the helper computes the ratio from the
        // two colours.
        QVERIFY2(contrast(titleColor, surface) >= 4.5, qPrintable(titleColor.name() + " on " + surface.name()));

        // "Update" is a primary button: the brand colour with its on-colour,
        // a shade darker in the light theme so that white reads on it.
        auto* update = harness.findItem(QStringLiteral("updateButton"));
        QVERIFY(update);
        auto* face = update->property("background").value<QQuickItem*>();
        const QColor faceColor = face->property("color").value<QColor>();
        // The primary button's face colour is fixed for each theme, and its label colour is
        // checked both for its exact value and against the face.
        QCOMPARE(faceColor, QColor::fromRgba(dark ? 0xFF35A79C : 0xFF226C65));
        auto* label = update->property("contentItem").value<QQuickItem*>();
        const QColor labelColor = label->property("color").value<QColor>();
        QCOMPARE(labelColor, QColor::fromRgba(dark ? 0xFF000000 : 0xFFFFFFFF));
        QVERIFY2(contrast(labelColor, faceColor) >= 4.5, qPrintable(labelColor.name() + " on " + faceColor.name()));
        // "Later" is readable on the card.
        auto* later = harness.findItem(QStringLiteral("laterButton"));
        const QColor laterColor = later->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>();
        // "Later" is held to a 3.0 ratio against the card, lower than the 4.5 used for the title
        // and the primary label.
        QVERIFY2(contrast(laterColor, surface) >= 3.0, qPrintable(laterColor.name() + " on " + surface.name()));
    }

    // Texts of the version answer are shown as plain text: markup is shown
    // as written, and an image it names is never fetched.
    void backendTextsArePlain_data()
    {
        QTest::addColumn<bool>("forced");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("update-required page") << true << QStringList{"updateTitle", "updateMessage"};
        QTest::newRow("soft-update dialog") << false << QStringList{"softUpdateMessage"};
    }
    void backendTextsArePlain()
    {
        QFETCH(bool, forced);
        QFETCH(QStringList, items);
        SessionManager::setOnboardingCompleted();
        // The image is served by the fake backend itself, so any fetch of it would show up in the
        // request log.
        const QString image = m_backend.origin() + QStringLiteral("/api/pixel.png");
        const QString title = QStringLiteral("<b>Update</b> <font color=\"red\">now</font>");
        const QString message = QStringLiteral("<img src=\"%1\" width=\"20\" height=\"20\"> See <a href=\"https://evil.example\">here</a>")
                                    .arg(image);
        m_backend.on(QStringLiteral("GET"), QStringLiteral("/api/pixel.png"), 200, "not an image");
        // The force and soft flags are set opposite each other, so each row reaches exactly one of
        // the two screens, with the same texts.
        QJsonObject policy{{"min_required_version", "9.0.0"}, {"latest_version", "9.0.0"},
                           {"force_update_enabled", forced}, {"soft_update_enabled", !forced},
                           {"update_title", title}, {"update_message", message}};
        m_backend.on(QStringLiteral("GET"), kPath, 200, QJsonDocument(policy).toJson());
        PageHarness harness;
        harness.window()->show();
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/splash")));
        if (forced)
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/update-required"}, 15000);
        else
            QVERIFY(waitForDialog(harness));
        for (const QString& name : items) {
            QQuickItem* item = nullptr;
            // The assignment inside QTRY_VERIFY repeats the lookup until the item exists.
            QTRY_VERIFY((item = harness.findItem(name)));
            QTRY_VERIFY(item->property("text").toString() == (name == QLatin1String("updateTitle") ? title : message));
            QCOMPARE(item->property("textFormat").toInt(), 0);   // Text.PlainText
            // An empty hoveredLink shows the anchor in the message is not active.
            QVERIFY2(item->property("hoveredLink").toString().isEmpty(), qPrintable(name));
        }
        // Long enough for an image request to have gone out.
        QTest::qWait(1000);
        // No request for the image may have been made at all.
        QCOMPARE(m_backend.count(QStringLiteral("GET"), QStringLiteral("/api/pixel.png")), 0);
    }

    void updateRequiredButton_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("launchable");
        QTest::addColumn<QStringList>("launched");
        QTest::addColumn<QString>("message");
        // A refused link shows the snackbar message "Could not open download link: " followed by
        // the link, and launches nothing; the last row refuses an https link because the system
        // reports it cannot open it.
        QTest::newRow("https opened") << "https://example.org/app" << true << QStringList{"https://example.org/app"} << "";
        QTest::newRow("http opened") << "http://example.org/app" << true << QStringList{"http://example.org/app"} << "";
        QTest::newRow("file link refused") << "file:///bin/sh" << true << QStringList{}
                                           << "Could not open download link: file:///bin/sh";
        QTest::newRow("custom scheme refused") << "market://details?id=x" << true << QStringList{}
                                               << "Could not open download link: market://details?id=x";
        QTest::newRow("mailto refused") << "mailto:support@vendrova.com" << true << QStringList{}
                                        << "Could not open download link: mailto:support@vendrova.com";
        QTest::newRow("system cannot open") << "https://example.org/app" << false << QStringList{}
                                            << "Could not open download link: https://example.org/app";
    }
    void updateRequiredButton()
    {
        QFETCH(QString, link);
        QFETCH(bool, launchable);
        QFETCH(QStringList, launched);
        QFETCH(QString, message);
        QJsonObject policy{{"min_required_version", "9.0.0"}, {"force_update_enabled", true},
                           {"desktop_download_url", link}, {"update_title", "Please update"}};
        m_backend.on(QStringLiteral("GET"), kPath, 200, QJsonDocument(policy).toJson());
        PageHarness harness;
        // When launchable is false, the system's attempt to open the link fails.
        harness.launchable = launchable;
        harness.window()->show();
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/splash")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/update-required"}, 15000);
        // The page shows update_title from the policy.
        QTRY_COMPARE(harness.findItem("updateTitle")->property("text").toString(), QStringLiteral("Please update"));
        // The installed version string comes from the build, not from the policy.
        QCOMPARE(harness.findItem("installedVersion")->property("text").toString(),
                 QStringLiteral("Installed Version: v1.0.2+5"));
        // Back cannot leave the page.
        Navigator::instance()->back();
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{"/update-required"});

        QVERIFY(harness.click(harness.findItem("updateButton")));
        // The results are read only after the button is enabled again.
        QTRY_VERIFY(harness.findItem("updateButton")->isEnabled());
        QCOMPARE(harness.launched, launched);
        if (message.isEmpty()) {
            QVERIFY(!Snackbar::instance()->isShowing());
        } else {
            QVERIFY(Snackbar::instance()->isShowing());
            QCOMPARE(Snackbar::instance()->message(), message);
            // A failure shows in the error colour at the bottom of the window.
            QCOMPARE(Snackbar::instance()->backgroundColor(), QColor::fromRgba(MessageColor::error));
            QCOMPARE(Snackbar::instance()->position(), int(SnackbarOptions::Bottom));
        }
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/update-required"));
    }

    // The whole start-up as the engine runs it: the window's first options,
    // the ready step in order, then the splash; with no network the version
    // check reports no update and the user is routed on.
    void startupSequence()
    {
        // Nothing listens on port 1, so the version request fails quickly; reload makes the
        // settings read the new address.
        qputenv("VENDROVA_API_URL", "http://127.0.0.1:1/api");
        InstallationSettings::reload();
        // The decision waits until the ready step is surely done, so their
        // window calls cannot interleave on a busy machine.
        SplashController::setDelaysForTests(1500, 50);
        PageHarness harness;
        // startApplication returns 0 on success.
        QCOMPARE(startApplication(harness.context()), 0);
        QTRY_VERIFY_WITH_TIMEOUT(MyApp::root() != nullptr, 10000);
        // Only the first six calls are fixed at this point; the later ones come after the
        // decision.
        QTRY_COMPARE_WITH_TIMEOUT(harness.windowCalls().mid(0, 6),
                                  (QStringList{"ensureInitialized", "waitUntilReadyToShow", "show", "focus",
                                               "setResizable", "setMaximizable"}),
                                  10000);
        const auto calls = harness.windowCallsWithArgs();
        // The second call, waitUntilReadyToShow, carries the first window options: 450 × 800 with
        // an equal minimum size, centred, titled, and shown on the taskbar.
        const QVariantMap options = calls[1].arguments.toMap();
        QCOMPARE(options.value("width").toInt(), 450);
        QCOMPARE(options.value("height").toInt(), 800);
        QCOMPARE(options.value("minWidth").toInt(), 450);
        QCOMPARE(options.value("minHeight").toInt(), 800);
        QCOMPARE(options.value("center").toBool(), true);
        QCOMPARE(options.value("backgroundColor").toLongLong(), 0);
        QCOMPARE(options.value("title").toString(), QStringLiteral("Vendrova"));
        QCOMPARE(options.value("skipTaskbar").toBool(), false);
        // Resizing and maximizing are turned off at start-up; kWindowLimits turns them back on
        // after the decision.
        QCOMPARE(calls[4].arguments.toMap().value("value").toBool(), false);
        QCOMPARE(calls[5].arguments.toMap().value("value").toBool(), false);
        // The shell fills the window and starts on the splash. (The size the
        // real window gets is the host program test's: this window is the
        // test's own.)
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/splash"));
        QTRY_COMPARE(QSizeF(MyApp::root()->size()).toSize(), harness.window()->size());
        // init removed the onboarding flag and the failed request reports no update, so the splash
        // routes to onboarding.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/onboarding"}, 15000);
        // After the start-up calls come exactly the window limits, with nothing in between.
        QCOMPARE(harness.windowCalls().mid(6), kWindowLimits);
        SplashController::setDelaysForTests(50, 50);
        // Restores the fake backend's address so later tests reach it.
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        InstallationSettings::reload();
    }
};

VENDROVA_TEST_MAIN(TestSplash)
#include "tst_splash.moc"
