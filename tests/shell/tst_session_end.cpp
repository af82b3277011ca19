// The end of a session as the user sees it: the backend client reports it,
// and the shell takes the user to the marketplace home, once per session.
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "await_task.h"
#include "program_folder.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "core/clock.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "jwt.h"
#include "my_app.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

using namespace std::chrono_literals;

class TestSessionEnd : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir{programCacheTemplate()};   // the test's pages
    std::unique_ptr<FakeBackend> m_backend;

    // Writes a minimal QML page whose Item has the given objectName into the temporary dir, only
    // if the file is not there yet, and returns its file URL; for example "home" becomes home.qml,
    // which findItem("home") later finds once that page is shown.
    QUrl page(const QString& name)
    {
        QFile f(m_dir.filePath(name + QStringLiteral(".qml")));
        if (!f.exists()) {
            f.open(QIODevice::WriteOnly);
            f.write("import QtQuick\nItem { objectName: \"" + name.toUtf8() + "\" }\n");
        }
        return QUrl::fromLocalFile(f.fileName());
    }
    // Clears the previous identity before storing the new tokens, as a sign-in does; the access
    // token lasts an hour and the refresh token a day, both with "sub" set to the user.
    static void signIn(const char* user)
    {
        const qint64 now = Clock::currentSecsSinceEpoch();
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", user}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", user}}));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Each route points at a generated page; the routes are set once for the whole test case,
        // before any run opens "/orders".
        MyApp::setTestRoutes({
            {QStringLiteral("/marketplace-home"), {page(QStringLiteral("home")), Navigator::Fade, {}}},
            {QStringLiteral("/orders"), {page(QStringLiteral("orders")), Navigator::Fade, {}}},
            {QStringLiteral("/order-detail"), {page(QStringLiteral("orderDetail")), Navigator::Slide, {}}},
        });
    }
    void init()
    {
        // A new backend each test function, so handlers and the request log of one function do not
        // carry into the next.
        m_backend = std::make_unique<FakeBackend>();
        PageHarness::useBackend(*m_backend);
        ApiClient::resetForTests();
        SessionManager::resetForTests();
        QVERIFY(PageHarness::startSession());
        PageHarness::resetApp();
    }
    void cleanup()
    {
        ApiClient::network()->clearConnectionCache();
        m_backend.reset();
        awaitTask(SessionManager::flushTokenWrites());
        SessionManager::resetForTests();
        ApiClient::resetForTests();
    }

    // Five refused requests of one session: one trip home; a refusal in the
    // next session: one more.
    void refusedRequestsGoHomeOncePerSession()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/orders")));
        auto* nav = Navigator::instance();
        nav->open(QStringLiteral("/order-detail"));
        // The spy is attached after the stack is set up, so only resets caused by what follows are
        // counted.
        QSignalSpy resets(nav, &Navigator::replaceAllRequested);
        signIn("u1");
        FakeResponse refused{401, R"({"status":"error","message":"Unauthorized"})"};
        // The delay keeps all five requests in flight together, so all five refusals arrive within
        // the same session and the reset count stays at one.
        refused.delay = 300ms;
        m_backend->on("GET", "/api/orders", [=](const RecordedRequest&) { return refused; });

        // All five are started before any is awaited; awaiting each in turn would let the first
        // refusal end the session before the others went out.
        std::vector<QCoro::Task<ApiResponse>> requests;
        for (int i = 0; i < 5; ++i)
            requests.push_back(ApiClient::get(m_backend->apiUrl() + QStringLiteral("/orders")));
        for (auto& request : requests)
            QCOMPARE(awaitTask(std::move(request)).statusCode, 401);
        // The whole stack, "/orders" under "/order-detail", is replaced by the home alone.
        QCOMPARE(nav->stackNames(), QStringList{QStringLiteral("/marketplace-home")});
        QCOMPARE(resets.count(), 1);
        QVERIFY(!SessionManager::isLoggedIn());
        QTRY_VERIFY(harness.findItem(QStringLiteral("home")));

        // Reopening orders gives the next session a screen to leave; signing in as u2 starts a new
        // session, so its one refusal takes the reset count from 1 to 2.
        nav->open(QStringLiteral("/orders"));
        signIn("u2");
        QCOMPARE(awaitTask(ApiClient::get(m_backend->apiUrl() + QStringLiteral("/orders"))).statusCode, 401);
        QCOMPARE(nav->stackNames(), QStringList{QStringLiteral("/marketplace-home")});
        QCOMPARE(resets.count(), 2);
    }

    // A refused unauthenticated call and the user's own sign-out leave the
    // screen where it is: only the client's end of a session moves it.
    void otherEndsDoNotMoveTheScreen()
    {
        PageHarness harness;
        QVERIFY(MyApp::run(harness.engine(), harness.window()->contentItem(), QStringLiteral("/orders")));
        auto* nav = Navigator::instance();
        QSignalSpy resets(nav, &Navigator::replaceAllRequested);
        signIn("u1");
        m_backend->on("POST", "/api/auth/login", 401, R"({"status":"error"})");
        QCOMPARE(awaitTask(ApiClient::post(m_backend->apiUrl() + QStringLiteral("/auth/login"), false)).statusCode, 401);
        // The user's own sign-out: the stack stays at "/orders" and no reset is asked for.
        SessionManager::clearSession();
        QCOMPARE(nav->stackNames(), QStringList{QStringLiteral("/orders")});
        QCOMPARE(resets.count(), 0);
    }
};

VENDROVA_TEST_MAIN(TestSessionEnd)
#include "tst_session_end.moc"
