// The payment page and the web page on the real QtWebEngine: a gateway that
// redirects to the callback, a cancel, a non-http(s) link, a download, a
// pop-up, a page that cannot be loaded, and the rule that recognises the
// callback.
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include "controllers/common/web_pages.h"
#include "constants/installation_settings.h"
#include "controllers/marketplace/custom_webview_controller.h"
#include "controllers/marketplace/payment_webview_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "my_app.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"
#include "web_test_main.h"

namespace {
// The first page of a process starts the web engine: slow on two cores.
constexpr int kLoadTimeoutMs = 60000;

// Receives what the system would be asked to open.
class SystemOpener : public QObject {
    Q_OBJECT
public:
    // Filled only through open(); init() clears it, so each test sees just the URLs handed over
    // while it ran, in order. The link tests expect it to stay empty.
    QList<QUrl> opened;
public slots:
    // Must remain a slot: QDesktopServices::setUrlHandler calls it by the name "open" with a const
    // QUrl& argument, so renaming it or changing its signature silently disconnects the handler.
    void open(const QUrl& url) { opened << url; }
};

// A page whose whole body is one link; a press sets the document title
// first, so the test knows the press arrived.
QByteArray linkPage(const QByteArray& href, const QByteArray& extra = {})
{
    // The link fills the whole viewport (margin 0, 100vw by 100vh), so a click at the view's
    // centre always lands on it. The title starts as "ready" so a test can wait for the load
    // before pressing. `extra` is pasted into the tag verbatim, e.g. the target and onmousedown
    // attributes in popupsAreRefused.
    return "<html><head><title>ready</title></head><body style='margin:0'>"
           "<a id='l' href='" + href + "' " + extra + " onclick=\"document.title='pressed'\""
           " style='display:block;width:100vw;height:100vh;background:#35a79c'>go</a></body></html>";
}

// Result of a payment page pushed from C++ by pay(). It is heap-allocated and handed to the
// caller's unique_ptr, so the test can poll it while the coroutine is suspended.
struct Outcome {
    bool done = false;
    // Stays nullopt when the page is left without reaching the callback, or when the callback
    // carried no id; tests compare it against std::nullopt.
    std::optional<QString> id;
};
} // namespace

// Each test opens its web page above a fresh /login shell and talks to a FakeBackend over real
// HTTP. Every path a test needs is registered on that backend inside the test itself.
class TestWebPages : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Recreated in init() and dropped in cleanup(), so every lookup of a page item goes to the
    // current test's window.
    std::unique_ptr<PageHarness> m_shell;
    // Registered for the "vendrova-test" and "mailto" schemes in initTestCase and unregistered in
    // cleanupTestCase.
    SystemOpener m_opener;

    // Absolute address on the fake backend, e.g. origin + "/terms". It is used both for pages to
    // load and for full callback addresses.
    QString page(const QString& path) const { return m_backend.origin() + path; }

    // Returns at once with an Outcome the coroutine keeps writing to. The tests check Navigator
    // depth and payment() right after this returns, so they rely on push() having put the page on
    // the stack by then.
    Outcome* pay(const QString& link, const QString& callback, const QString& title = QStringLiteral("Checkout Payment"))
    {
        auto* outcome = new Outcome();
        // The parameters are taken by value, so they are copied into the coroutine frame and
        // outlive this call. The returned Task is discarded and the coroutine runs on by itself.
        [](Outcome* o, QString link, QString title, QString callback) -> QCoro::Task<void> {
            // The task resolves when the page closes: to the id taken from the callback, or to
            // nullopt.
            auto task = PaymentWebviewActivity::push(link, title, callback);
            o->id = co_await std::move(task);
            // Set after id, so a test that waits on done reads the final id.
            o->done = true;
        }(outcome, link, title, callback);
        return outcome;
    }

    // Looks the controller up in the registry. It is present only while a payment page is open:
    // the registry gives nullptr once a page's controller has gone, as the web page test shows.
    PaymentWebviewController* payment() const { return ServiceRegistry::instance().find<PaymentWebviewController>(); }

    // Null until the page creates its web view, and it stays null when the link is refused, as
    // invalidPaymentLinkShowsAnError expects.
    QQuickItem* webView() const { return m_shell->findItem(QStringLiteral("webContent")); }

    // Waits until the page's first load has ended.
    bool loaded(WebPageController* controller)
    {
        // All three conditions must hold together. A null controller makes this wait the full
        // kLoadTimeoutMs and then return false, which the callers turn into a failure with
        // QVERIFY.
        return QTest::qWaitFor([&] { return controller && !controller->isLoading() && webView(); }, kLoadTimeoutMs);
    }

    // Presses the middle of the page until the page reports the press (a
    // page just shown may take a moment to take input).
    void pressPage()
    {
        // Fails, and returns from this helper, when no web view exists.
        QQuickItem* view = webView();
        QVERIFY(view);
        QTRY_VERIFY(view->isVisible());
        // At most 20 attempts, each waiting up to 1 s, so about 20 s in all. The condition is
        // checked first, so no click is sent once the page already says "pressed".
        for (int attempt = 0; attempt < 20 && view->property("title").toString() != QLatin1String("pressed"); ++attempt) {
            // Recomputed on each attempt, so the click follows the view's current geometry.
            const QPointF centre = view->mapToScene(QPointF(view->width() / 2, view->height() / 2));
            QTest::mouseClick(m_shell->window(), Qt::LeftButton, {}, centre.toPoint());
            if (QTest::qWaitFor([&] { return view->property("title").toString() == QLatin1String("pressed"); }, 1000))
                break;
        }
        // Records a failure when 20 presses never reached the page. Being inside a helper, it
        // returns only from pressPage.
        QCOMPARE(view->property("title").toString(), QStringLiteral("pressed"));
    }

private slots:
    // The site host is set to the backend's address before the session starts. A path callback
    // such as "/checkout/verify" then resolves onto the backend's host and port. callbackRule
    // swaps this variable and restores the same value afterwards.
    void initTestCase()
    {
        // Path callbacks lie on the web site.
        qputenv("VENDROVA_SITE_HOST", QStringLiteral("127.0.0.1:%1").arg(m_backend.port()).toUtf8());
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        // These are the two schemes used by otherSchemesAreNotOpened. Anything the app would hand
        // to the system for them is recorded in m_opener instead of being launched.
        QDesktopServices::setUrlHandler(QStringLiteral("vendrova-test"), &m_opener, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &m_opener, "open");
        m_backend.on("GET", "/home.html", [](const RecordedRequest&) { return FakeResponse::html("<h1>Home</h1>"); });
    }
    void cleanupTestCase()
    {
        // Unregisters both schemes, so no handler keeps pointing at m_opener once the test object
        // is destroyed.
        QDesktopServices::unsetUrlHandler(QStringLiteral("vendrova-test"));
        QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    }
    void init()
    {
        // The test route table is replaced before each test: "/home" goes to the splash QML with
        // NoTransition, and cleanup never resets it.
        MyApp::setTestRoutes({{QStringLiteral("/home"), {QUrl(QStringLiteral("qrc:/activities/misc/SplashActivity.qml")),
                                                         Navigator::NoTransition, {}}}});
        // A plain page underneath, so the web pages have somewhere to go back to.
        m_shell = PageHarness::open({450, 800}, QStringLiteral("/login"));
        // The shell failing to open stops the test before any page is pushed.
        QVERIFY(m_shell);
        // Request counts such as count("GET", "/go") start from zero in each test.
        m_backend.clearLog();
        m_opener.opened.clear();
    }
    void cleanup()
    {
        // Closes the window and every page pushed in it before the next init() opens a new shell.
        m_shell.reset();
    }

    // --- recognising the callback (no web engine) -------------------------

    void callbackRule_data()
    {
        // The rows pin the callback rule. Scheme, host (in any letter case) and port must match
        // the resolved callback, and the path must match exactly. The id is taken from
        // transaction_id, then reference, then tx_ref, and is percent-decoded.
        QTest::addColumn<QString>("callback");
        QTest::addColumn<QString>("navigated");
        QTest::addColumn<bool>("reached");
        QTest::addColumn<QString>("id");   // "-" = nothing
        const QString site = QStringLiteral("https://vendrova.com");
        QTest::newRow("path on the site") << "/checkout/verify" << site + "/checkout/verify?status=paid&transaction_id=T-1"
                                          << true << "T-1";
        // %2F decodes to "/", so the expected id is "AD/9".
        QTest::newRow("second caller's path") << "/business/ad-campaigns/verify"
                                              << site + "/business/ad-campaigns/verify?transaction_id=AD%2F9" << true << "AD/9";
        // trxref is not one of the id keys, so "a" is skipped and reference "R9" is used.
        QTest::newRow("reference when no transaction_id") << "/checkout/verify"
                                                          << site + "/checkout/verify?trxref=a&reference=R9" << true << "R9";
        QTest::newRow("tx_ref last") << "/checkout/verify" << site + "/checkout/verify?tx_ref=X7" << true << "X7";
        QTest::newRow("callback without an id") << "/checkout/verify" << site + "/checkout/verify?status=cancelled"
                                                << true << "-";
        QTest::newRow("host upper-case") << "/checkout/verify" << "HTTPS://VENDROVA.COM/checkout/verify?transaction_id=1"
                                         << true << "1";
        QTest::newRow("full callback address") << "http://127.0.0.1:5000/cb" << "http://127.0.0.1:5000/cb?transaction_id=9"
                                               << true << "9";
        QTest::newRow("another host") << "/checkout/verify" << "https://evil.example/checkout/verify?transaction_id=1"
                                      << false << "-";
        // The text before "@" is user info; the real host is the other one, so nothing is reached.
        QTest::newRow("user info naming the site") << "/checkout/verify"
                                                   << "https://vendrova.com@evil.example/checkout/verify?transaction_id=1"
                                                   << false << "-";
        QTest::newRow("a sub-domain") << "/checkout/verify" << "https://pay.vendrova.com/checkout/verify?transaction_id=1"
                                      << false << "-";
        QTest::newRow("http instead of https") << "/checkout/verify" << "http://vendrova.com/checkout/verify?transaction_id=1"
                                               << false << "-";
        QTest::newRow("another port") << "/checkout/verify" << "https://vendrova.com:8443/checkout/verify?transaction_id=1"
                                      << false << "-";
        QTest::newRow("longer path") << "/checkout/verify" << site + "/checkout/verify/x?transaction_id=1" << false << "-";
        // The callback path only appears in the query; the URL's path is "/next".
        QTest::newRow("path inside the query") << "/checkout/verify"
                                               << site + "/next?to=/checkout/verify&transaction_id=1" << false << "-";
        QTest::newRow("not a web callback") << "javascript:alert(1)" << "javascript:alert(1)" << false << "-";
        // An empty callback never matches, even though the navigated URL carries an id.
        QTest::newRow("empty callback") << "" << site + "/?transaction_id=1" << false << "-";
    }
    // The site host is switched for this check only.
    void callbackRule()
    {
        QFETCH(QString, callback);
        QFETCH(QString, navigated);
        QFETCH(bool, reached);
        QFETCH(QString, id);
        qputenv("VENDROVA_SITE_HOST", "vendrova.com");
        InstallationSettings::reload();
        // resolveCallback turns a path into an address on the current site; matchCallback then
        // compares the navigated URL with it.
        const auto match = PaymentWebviewController::matchCallback(QUrl(navigated),
                                                                   PaymentWebviewController::resolveCallback(callback));
        // Restored before the comparisons: a failing QCOMPARE returns early, and this keeps the
        // rest of the case on the backend's host.
        qputenv("VENDROVA_SITE_HOST", QStringLiteral("127.0.0.1:%1").arg(m_backend.port()).toUtf8());
        InstallationSettings::reload();
        QCOMPARE(match.reached, reached);
        // The "-" marker maps to nullopt; any other text must equal the decoded id exactly.
        QCOMPARE(match.transactionId, id == "-" ? std::nullopt : std::optional<QString>(id));
    }

    // Which navigations an embedded page follows.
    void navigationRule_data()
    {
        // In the main frame, only http or https with a host is followed. In a sub-frame,
        // about:blank and data: are also allowed, while file: and custom schemes stay refused.
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("mainFrame");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://pay.example/x" << true << true;
        QTest::newRow("http") << "http://127.0.0.1:8080/x" << true << true;
        QTest::newRow("https without a host") << "https:///x" << true << false;
        QTest::newRow("mailto") << "mailto:a@b.example" << true << false;
        QTest::newRow("file") << "file:///etc/hostname" << true << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << true << false;
        QTest::newRow("custom scheme") << "vendrova://ref?data=x" << true << false;
        QTest::newRow("data in the main frame") << "data:text/html,x" << true << false;
        QTest::newRow("about:blank in a frame") << "about:blank" << false << true;
        QTest::newRow("data in a frame") << "data:text/html,x" << false << true;
        QTest::newRow("file in a frame") << "file:///etc/hostname" << false << false;
        QTest::newRow("custom scheme in a frame") << "vendrova://x" << false << false;
    }
    void navigationRule()
    {
        QFETCH(QString, url);
        QFETCH(bool, mainFrame);
        QFETCH(bool, allowed);
        // Constructed directly, without a page or web engine: allowNavigation is checked on its
        // own.
        CustomWebviewController controller;
        QSignalSpy refused(&controller, &WebPageController::navigationRefused);
        QCOMPARE(controller.allowNavigation(QUrl(url), mainFrame), allowed);
        // Each refusal emits navigationRefused exactly once; an allowed URL emits nothing.
        QCOMPARE(refused.count(), allowed ? 0 : 1);
    }

    // --- the payment page on the real engine -----------------------------

    // The gateway's script goes on to its own address, which redirects to
    // the callback with the id; the page closes with exactly that id.
    void gatewayRedirectsToTheCallback_data()
    {
        QTest::addColumn<QString>("callback");      // what the caller passes
        QTest::addColumn<QString>("redirectTo");    // where the gateway sends the browser
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("fromQml");
        // The https address on the backend's port matches a path callback resolved against the
        // site host set in initTestCase. The page closes on recognising it, so it is never
        // fetched.
        const QString site = QStringLiteral("https://127.0.0.1:%1").arg(m_backend.port());
        QTest::newRow("checkout") << "/checkout/verify" << site + "/checkout/verify?status=paid&transaction_id=T-123"
                                  << "T-123" << false;
        QTest::newRow("ad credits, from QML") << "/business/ad-campaigns/verify"
                                              << site + "/business/ad-campaigns/verify?transaction_id=AD-7" << "AD-7" << true;
        // Both the callback and the redirect are plain http addresses on the backend; the id comes
        // from reference.
        QTest::newRow("a full callback address")
            << page("/checkout/verify") << page("/checkout/verify?reference=R-5") << "R-5" << false;
    }
    void gatewayRedirectsToTheCallback()
    {
        QFETCH(QString, callback);
        QFETCH(QString, redirectTo);
        QFETCH(QString, id);
        QFETCH(bool, fromQml);
        // The page leaves by script after 300 ms, so the callback is reached by a later navigation
        // and not by the first load.
        m_backend.on("GET", "/pay.html", [](const RecordedRequest&) {
            return FakeResponse::html("<html><body>Paying...<script>"
                                      "setTimeout(function() { location.href = '/go?order=42' }, 300)"
                                      "</script></body></html>");
        });
        // Answers with a redirect; the captured target makes the redirect's destination the
        // address the callback check sees.
        m_backend.on("GET", "/go", [redirectTo](const RecordedRequest&) { return FakeResponse::redirect(redirectTo); });
        // Gives any request for the callback an answer, so the count check below measures a real
        // fetch.
        m_backend.on("GET", "/checkout/verify", [](const RecordedRequest&) { return FakeResponse::html("verified"); });
        // The depth before the push, compared with depth + 1 while open and with depth again once
        // the page has closed itself.
        const int depth = Navigator::instance()->depth();

        std::unique_ptr<Outcome> outcome;
        std::unique_ptr<QObject> qmlCaller;
        if (fromQml) {
            QQmlComponent component(m_shell->engine());
            // The QML caller goes through WebPages.openPayment with a JavaScript function. That
            // function stores the id in result and sets done, which the test polls.
            component.setData("import QtQuick\nimport Vendrova 1.0\n"
                              "QtObject {\n"
                              "  property var result: undefined\n"
                              "  property bool done: false\n"
                              "  function start(link, callback) {\n"
                              "    WebPages.openPayment(link, 'Complete Payment', callback,\n"
                              "                         function(id) { result = id; done = true })\n"
                              "  }\n"
                              "}\n",
                              QUrl(QStringLiteral("qrc:/tests/caller.qml")));
            qmlCaller.reset(component.create());
            QVERIFY2(qmlCaller, qPrintable(component.errorString()));
            // Both arguments are QVariant because the QML function's parameters are untyped.
            QMetaObject::invokeMethod(qmlCaller.get(), "start", Q_ARG(QVariant, page("/pay.html")), Q_ARG(QVariant, callback));
        } else {
            outcome.reset(pay(page("/pay.html"), callback));
        }
        QCOMPARE(Navigator::instance()->depth(), depth + 1);
        QVERIFY(payment());
        // isLoading is already true before the engine has started loading.
        QCOMPARE(payment()->isLoading(), true);   // set from the start

        if (fromQml) {
            QTRY_VERIFY_WITH_TIMEOUT(qmlCaller->property("done").toBool(), kLoadTimeoutMs);
            QCOMPARE(qmlCaller->property("result").toString(), id);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(outcome->done, kLoadTimeoutMs);
            QCOMPARE(outcome->id, std::optional<QString>(id));
        }
        // The gateway's address is followed exactly once before the callback is recognised.
        QCOMPARE(m_backend.count("GET", "/go"), 1);
        // The page closed itself; the callback page was never asked for.
        QCOMPARE(Navigator::instance()->depth(), depth);
        // Leaves time for a late request for the callback page to reach the backend before the
        // count is checked.
        QTest::qWait(300);
        QCOMPARE(m_backend.count("GET", "/checkout/verify"), 0);
    }

    // Back before paying, or a gateway that ends on a look-alike address:
    // nothing comes back.
    void leavingWithoutTheCallbackGivesNothing_data()
    {
        QTest::addColumn<QString>("gatewayGoesTo");   // empty: stays
        QTest::newRow("back before paying") << QString();
        QTest::newRow("same path on another host") << QStringLiteral("http://localhost:%1/checkout/verify?transaction_id=F-1")
                                                          .arg(m_backend.port());
    }
    void leavingWithoutTheCallbackGivesNothing()
    {
        QFETCH(QString, gatewayGoesTo);
        m_backend.on("GET", "/gateway.html", [gatewayGoesTo](const RecordedRequest&) {
            if (gatewayGoesTo.isEmpty())
                return FakeResponse::html("<h1>Card details</h1>");
            return FakeResponse::redirect(gatewayGoesTo);
        });
        m_backend.on("GET", "/checkout/verify", [](const RecordedRequest&) { return FakeResponse::html("<h1>Thanks</h1>"); });
        const int depth = Navigator::instance()->depth();
        std::unique_ptr<Outcome> outcome(pay(page("/gateway.html"), page("/checkout/verify")));
        QVERIFY(loaded(payment()));
        QTest::qWait(300);
        // After the load and 300 ms more, the page is still open.
        QVERIFY(!outcome->done);
        // (The look-alike address is followed like any page; whether it
        // loads depends on how "localhost" resolves here.)
        if (gatewayGoesTo.isEmpty())
            QCOMPARE(payment()->errorText(), QString());
        // The app bar's back arrow.
        QQuickItem* back = m_shell->findItem(QStringLiteral("backButton"));
        QVERIFY(back);
        // Emits the button's clicked signal directly, without a mouse event.
        QVERIFY(QMetaObject::invokeMethod(back, "clicked"));
        QTRY_VERIFY(outcome->done);
        // Leaving by the back arrow gives no id.
        QCOMPARE(outcome->id, std::nullopt);
        QCOMPARE(Navigator::instance()->depth(), depth);
    }

    // A press on a link of another scheme opens nothing: neither in the page
    // nor through the system.
    void otherSchemesAreNotOpened_data()
    {
        QTest::addColumn<QByteArray>("href");
        QTest::newRow("custom scheme") << QByteArray("vendrova-test://pay?x=1");
        QTest::newRow("mailto") << QByteArray("mailto:pay@example.org");
    }
    void otherSchemesAreNotOpened()
    {
        QFETCH(QByteArray, href);
        // The handler captures href by value, so the page it serves matches this row.
        m_backend.on("GET", "/links.html", [href](const RecordedRequest&) { return FakeResponse::html(linkPage(href)); });
        std::unique_ptr<Outcome> outcome(pay(page("/links.html"), page("/checkout/verify")));
        QVERIFY(loaded(payment()));
        QQuickItem* view = webView();
        // Waiting for "ready" makes sure the page's script has run before it is pressed.
        QTRY_COMPARE(view->property("title").toString(), QStringLiteral("ready"));
        pressPage();
        // Gives the press 1.5 s to reach the page or the system opener before both are checked.
        QTest::qWait(1500);
        // The link is not passed to QDesktopServices either, even though a handler is registered
        // for its scheme.
        QCOMPARE(m_opener.opened, QList<QUrl>());
        // The view stays on the page that held the link.
        QCOMPARE(view->property("url").toUrl(), QUrl(page("/links.html")));
        QCOMPARE(payment()->errorText(), QString());
        QVERIFY(!outcome->done);
        Navigator::instance()->back();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->id, std::nullopt);
    }

    void downloadsAreRefused()
    {
        // The page's script navigates to the binary after 200 ms, so the download starts from a
        // loaded page.
        m_backend.on("GET", "/download.html", [](const RecordedRequest&) {
            return FakeResponse::html("<html><body>Receipt<script>"
                                      "setTimeout(function() { location.href = '/receipt.bin' }, 200)"
                                      "</script></body></html>");
        });
        m_backend.on("GET", "/receipt.bin", [](const RecordedRequest&) {
            // 64 KiB of 'x', sent as an attachment with a file name, so the engine treats it as a
            // download.
            FakeResponse r{200, QByteArray(64 * 1024, 'x'), QStringLiteral("application/octet-stream")};
            r.headers = {{"Content-Disposition", "attachment; filename=\"receipt.bin\""}};
            return r;
        });
        std::unique_ptr<Outcome> outcome(pay(page("/download.html"), page("/checkout/verify")));
        QVERIFY(payment());
        // The spy is created before the load is awaited, so a refusal during loading is still
        // counted.
        QSignalSpy refused(payment(), &WebPageController::downloadRefused);
        QVERIFY(loaded(payment()));
        // Exactly one refusal, carrying the binary's address, as the next line checks.
        QTRY_COMPARE_WITH_TIMEOUT(refused.count(), 1, 20000);
        QCOMPARE(refused.at(0).at(0).toUrl(), QUrl(page("/receipt.bin")));
        QTest::qWait(1000);
        // Nothing was written where downloads would go.
        const QStringList found = QDir(TestEnvironment::home()).entryList({QStringLiteral("receipt*")}, QDir::Files)
            + QDir(TestEnvironment::home() + QStringLiteral("/Downloads")).entryList(QDir::Files);
        QCOMPARE(found, QStringList());
        QVERIFY(!outcome->done);
        QCOMPARE(webView()->property("url").toUrl(), QUrl(page("/download.html")));
        QCOMPARE(payment()->errorText(), QString());
        // A refused download leaves the page visible, with no error text.
        QVERIFY(webView()->isVisible());
        Navigator::instance()->back();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->id, std::nullopt);
    }

    // A link to a new window and a script's window.open both stay closed.
    void popupsAreRefused()
    {
        m_backend.on("GET", "/popup.html", [](const RecordedRequest&) {
            // A single press fires window.open on mousedown and then follows the target='_blank'
            // link on click, so both kinds of pop-up are tried.
            return FakeResponse::html(linkPage("/popup-target.html",
                                               "target='_blank' onmousedown=\"window.open('/popup-script.html')\""));
        });
        std::unique_ptr<Outcome> outcome(pay(page("/popup.html"), page("/checkout/verify")));
        QVERIFY(payment());
        QSignalSpy refused(payment(), &WebPageController::popupRefused);
        QVERIFY(loaded(payment()));
        QQuickItem* view = webView();
        QTRY_COMPARE(view->property("title").toString(), QStringLiteral("ready"));
        pressPage();
        // At least one refusal: the two pop-up attempts are not required to be counted separately.
        QTRY_VERIFY_WITH_TIMEOUT(refused.count() >= 1, 20000);
        QTest::qWait(1000);
        // Neither pop-up's page is ever requested from the backend.
        QCOMPARE(m_backend.count("GET", "/popup-target.html"), 0);
        QCOMPARE(m_backend.count("GET", "/popup-script.html"), 0);
        QCOMPARE(view->property("url").toUrl(), QUrl(page("/popup.html")));
        QCOMPARE(payment()->errorText(), QString());
        QVERIFY(!outcome->done);
        Navigator::instance()->back();
        QTRY_VERIFY(outcome->done);
    }

    // A payment link that is not http(s) is never loaded.
    void invalidPaymentLinkShowsAnError()
    {
        // The link is not http(s), so the page shows an error in place of a web view.
        std::unique_ptr<Outcome> outcome(pay(QStringLiteral("javascript:alert(1)"), QStringLiteral("/checkout/verify")));
        QVERIFY(payment());
        // The error text is "Invalid URL: " followed by the link as given.
        QCOMPARE(payment()->errorText(), QStringLiteral("Invalid URL: javascript:alert(1)"));
        QCOMPARE(payment()->isLoading(), false);
        QQuickItem* error = m_shell->findItem(QStringLiteral("webPageErrorText"));
        QVERIFY(error);
        QCOMPARE(error->property("text").toString(), QStringLiteral("Invalid URL: javascript:alert(1)"));
        QVERIFY(error->isVisible());
        QTest::qWait(300);
        // Even 300 ms later, no web view has been created.
        QCOMPARE(webView(), nullptr);
        Navigator::instance()->back();
        QTRY_VERIFY(outcome->done);
        QCOMPARE(outcome->id, std::nullopt);
    }

    // --- the web page ---------------------------------------------------

    void webPageShowsTheAddressUnderItsTitle()
    {
        m_backend.on("GET", "/terms", [](const RecordedRequest&) {
            return FakeResponse::html("<html><head><title>Terms</title></head><body><h1>Terms of Service</h1></body></html>");
        });
        bool closed = false;
        // The coroutine writes through a pointer to the local flag. closed turns true only after
        // the pushed page has gone.
        [](bool* c, QString url) -> QCoro::Task<void> {
            // The title deliberately contains markup.
            co_await CustomWebviewActivity::push(url, QStringLiteral("<b>Terms</b> of Service"));
            *c = true;
        }(&closed, page("/terms"));
        auto* controller = ServiceRegistry::instance().find<CustomWebviewController>();
        QVERIFY(controller);
        QCOMPARE(controller->isLoading(), true);
        QQuickItem* title = m_shell->findItem(QStringLiteral("webPageTitle"));
        QVERIFY(title);
        // A text from outside is shown as it is.
        QCOMPARE(title->property("text").toString(), QStringLiteral("<b>Terms</b> of Service"));
        // Plain-text format makes the markup show literally, as the comparison above requires.
        QCOMPARE(title->property("textFormat").toInt(), int(Qt::PlainText));
        QVERIFY(loaded(controller));
        QCOMPARE(controller->errorText(), QString());
        // The document's own title, read from the web view.
        QTRY_COMPARE(webView()->property("title").toString(), QStringLiteral("Terms"));
        QCOMPARE(m_backend.count("GET", "/terms"), 1);
        QVERIFY(!closed);
        Navigator::instance()->back();
        QTRY_VERIFY(closed);
        // Its controller went with the page.
        QTRY_COMPARE(ServiceRegistry::instance().find<CustomWebviewController>(), nullptr);
    }

    // Nothing listens at the address: a clear error with a way to try again.
    void pageThatCannotLoadShowsAnError()
    {
        // Started only to get an address, then stopped, so nothing listens at that port.
        FakeBackend gone;
        const QString url = gone.origin() + QStringLiteral("/terms");
        gone.stop();
        WebPagesObject pages;
        // The page is opened by a call that returns nothing to await; only the controller in the
        // registry is checked.
        pages.openWebPage(url, QStringLiteral("Terms of Service"));
        auto* controller = ServiceRegistry::instance().find<CustomWebviewController>();
        QVERIFY(controller);
        // The failure text is compared with WebPageController::loadFailedText() and not with a
        // literal.
        QTRY_COMPARE_WITH_TIMEOUT(controller->errorText(), WebPageController::loadFailedText(), kLoadTimeoutMs);
        QQuickItem* retry = m_shell->findItem(QStringLiteral("webPageRetry"));
        QVERIFY(retry && retry->isVisible());
        // While the error is shown, the web view is hidden.
        QVERIFY(!webView()->isVisible());
        QVERIFY(QMetaObject::invokeMethod(retry, "clicked"));
        // Retry sets loading again at once, before the new attempt fails in the same way.
        QCOMPARE(controller->isLoading(), true);
        QTRY_COMPARE_WITH_TIMEOUT(controller->errorText(), WebPageController::loadFailedText(), kLoadTimeoutMs);
    }
};

VENDROVA_WEB_TEST_MAIN(TestWebPages)

#include "tst_web_pages.moc"
