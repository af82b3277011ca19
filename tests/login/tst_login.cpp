// The sign-in page, driven through the real page offscreen against the fake
// backend: password sign-in, the two-factor dialog, every failure message,
// the layout split, navigation, and what a sign-in stores.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "../socketio/socketio_peer.h"
#include "constants/installation_settings.h"
#include "controllers/auth/login_controller.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "jwt.h"
#include "my_app.h"
#include "services/socket_service.h"
#include "../shell/shell_harness.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
// JSON written with single quotes, for readability in tables.
QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}
const QString kLogin = QStringLiteral("/api/auth/login");
const QString kVerify = QStringLiteral("/api/auth/2fa/login-verify");
const QString kPassword = QStringLiteral(" Pa ss word ");
const QString kCode = QStringLiteral("482913");
constexpr QRgb kRed = 0xFFF44336;

QString accessToken(const QString& role, const QString& extra = {})
{
    QJsonObject claims{{"sub", "u-7"}, {"user_email", "ada@example.org"}, {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
    if (!role.isEmpty())
        claims.insert("role", role);
    if (!extra.isEmpty())
        claims.insert("marker", extra);
    return makeJwt(claims);
}
QString refreshToken()
{
    return makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 86400, {{"sub", "u-7"}});
}
// A success answer with the given tokens and extra members.
QByteArray successBody(const QString& access, const QString& refresh, const QJsonObject& extra = {})
{
    QJsonObject body = extra;
    body.insert("status", "success");
    body.insert("access_token", access);
    body.insert("refresh_token", refresh);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
QJsonObject bodyOf(const RecordedRequest& r)
{
    return QJsonDocument::fromJson(r.body).object();
}
} // namespace

class TestLogin : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    FakeBackend m_dead;   // stopped at once: its port refuses connections
    QTemporaryDir m_dir;
    QStringList m_log;
    int m_sink = 0;

    void useBackend(const FakeBackend& backend) { ShellHarness::useBackend(backend); }

    // The shell with "/base" under "/login", or "/login" alone.
    std::unique_ptr<ShellHarness> openLogin(bool alone = false, QSize size = {450, 800})
    {
        if (alone)
            return ShellHarness::open(size, QStringLiteral("/login"));
        return ShellHarness::open(size, QStringLiteral("/base"), {QStringLiteral("/login")});
    }

    LoginController* controller() { return ServiceRegistry::instance().find<LoginController>(); }

    static void waitIdle(ShellHarness& h)
    {
        // The page stack takes no input while a transition runs.
        QTRY_VERIFY_WITH_TIMEOUT(!h.findItem(QStringLiteral("pageStack"))->property("busy").toBool(), 10000);
    }

    void click(ShellHarness& h, QQuickItem* item)
    {
        QVERIFY(item);
        waitIdle(h);
        QTRY_VERIFY(item->isVisible() && item->isEnabled() && item->width() > 0);
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(h.window(), Qt::LeftButton, {}, centre.toPoint());
    }

    void type(ShellHarness& h, QQuickItem* input, const QString& text)
    {
        QVERIFY(input);
        waitIdle(h);
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());
        for (const QChar c : text)
            QTest::keyClick(h.window(), c.toLatin1());
    }

    void fill(ShellHarness& h, const QString& email, const QString& password)
    {
        type(h, h.findItem(QStringLiteral("emailFieldInput")), email);
        type(h, h.findItem(QStringLiteral("passwordFieldInput")), password);
    }

    QQuickItem* dialogItem(ShellHarness& h, const char* name) { return h.findItem(QLatin1String(name)); }

    QPointer<QObject> waitForDialog(ShellHarness& h)
    {
        QPointer<QObject> dialog;
        QTest::qWaitFor([&] {
            dialog = h.findObject(QStringLiteral("twoFactorDialog"));
            return dialog && dialog->property("opened").toBool();
        }, 10000);
        return dialog;
    }

    void expectMessage(const QString& title, const QString& message)
    {
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing(), 10000);
        QCOMPARE(Snackbar::instance()->title(), title);
        QCOMPARE(Snackbar::instance()->message(), message);
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), kRed);
        QCOMPARE(Snackbar::instance()->textColor(), QColor(Qt::white));
        QCOMPARE(Snackbar::instance()->position(), int(SnackbarOptions::Bottom));
        QCOMPARE(Snackbar::instance()->options().durationMs, 3000);
    }

    // The page stayed, with both fields as typed and nothing stored.
    void expectStillOnPage(ShellHarness& h, const QString& email, const QString& password)
    {
        QCOMPARE(Navigator::instance()->stackNames(), (QStringList{"/base", "/login"}));
        QCOMPARE(h.findItem(QStringLiteral("emailFieldInput"))->property("text").toString(), email);
        QCOMPARE(h.findItem(QStringLiteral("passwordFieldInput"))->property("text").toString(), password);
        QTRY_VERIFY(h.findItem(QStringLiteral("loginButton"))->isEnabled());
        QVERIFY(controller() && !controller()->isLoading());
        QCOMPARE(SessionManager::getAuth(), QString());
        QCOMPARE(SessionManager::getRefreshToken(), QString());
    }

    // Nothing secret reached the log.
    void expectCleanLog(const QStringList& secrets)
    {
        for (const QString& line : std::as_const(m_log)) {
            for (const QString& secret : secrets) {
                if (!secret.trimmed().isEmpty())
                    QVERIFY2(!line.contains(secret.trimmed()), qPrintable(QStringLiteral("a secret in the log: ") + line));
            }
        }
    }

private slots:
    void initTestCase()
    {
        m_dead.stop();
        useBackend(m_backend);
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        QVERIFY(QCoro::waitFor([]() -> QCoro::Task<bool> {
            co_await SessionManager::initSharedPrefrence();
            co_return true;
        }()));
        QFile page(m_dir.filePath(QStringLiteral("Stand.qml")));
        QVERIFY(page.open(QIODevice::WriteOnly));
        page.write("import QtQuick\nRectangle { color: \"gray\" }\n");
        page.close();
        const QUrl url = QUrl::fromLocalFile(page.fileName());
        QHash<QString, Navigator::RouteSpec> routes;
        for (const char* name : {"/base", "/business-home", "/marketplace-home", "/register", "/forgot-password"})
            routes.insert(QLatin1String(name), {url, Navigator::Fade, {}});
        MyApp::setTestRoutes(routes);
        m_sink = addLogSink([this](const QString& line) { m_log << line; });
    }

    void cleanupTestCase() { removeLogSink(m_sink); }

    void init()
    {
        useBackend(m_backend);
        ServiceRegistry::instance().reset();
        Navigator::instance()->resetForTests();
        m_backend.clearHandlers();
        m_backend.clearLog();
        SessionManager::clearSession();
        Snackbar::instance()->dismiss();
        m_log.clear();
    }

    // A password sign-in: what is sent, what is stored, where the user lands.
    void passwordSignIn_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("sentEmail");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QJsonObject>("extra");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QString>("home");
        QTest::newRow("member with currency") << "  Ada@Example.ORG " << "ada@example.org" << "CASHIER"
                                              << QJsonObject{{"default_currency", "NGN"}} << "NGN" << "/business-home";
        QTest::newRow("any role is a member") << "ada@example.org" << "ada@example.org" << "owner" << QJsonObject{}
                                              << "" << "/business-home";
        QTest::newRow("no role, user name lower-cased") << "AdaL" << "adal" << "" << QJsonObject{}
                                                        << "" << "/marketplace-home";
        QTest::newRow("null currency") << "ada@example.org" << "ada@example.org" << ""
                                       << QJsonObject{{"default_currency", QJsonValue::Null}} << "" << "/marketplace-home";
        QTest::newRow("blank e-mail passes and is sent empty") << "   " << "" << "" << QJsonObject{} << ""
                                                               << "/marketplace-home";
    }
    void passwordSignIn()
    {
        QFETCH(QString, email);
        QFETCH(QString, sentEmail);
        QFETCH(QString, role);
        QFETCH(QJsonObject, extra);
        QFETCH(QString, currency);
        QFETCH(QString, home);
        const QString access = accessToken(role);
        const QString refresh = refreshToken();
        m_backend.on("POST", kLogin, 200, successBody(access, refresh, extra));

        auto h = openLogin();
        QVERIFY(h);
        fill(*h, email, kPassword);
        click(*h, h->findItem(QStringLiteral("loginButton")));

        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{home}, 10000);
        const auto requests = m_backend.requestsTo("POST", kLogin);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(bodyOf(requests[0]), (QJsonObject{{"email", sentEmail}, {"password", kPassword}}));
        QVERIFY(!requests[0].hasHeader("Authorization"));
        QCOMPARE(SessionManager::getAuth(), access);
        QCOMPARE(SessionManager::getRefreshToken(), refresh);
        QCOMPARE(SessionManager::getUserRole(), role);
        QCOMPARE(SessionManager::getUserEmail(), QStringLiteral("ada@example.org"));
        QCOMPARE(SessionManager::getUserCurrency(), currency);
        QVERIFY(SessionManager::isLoggedIn());
        // The page and its controller went with the stack.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<LoginController>());
        QVERIFY(!Snackbar::instance()->isShowing());
        expectCleanLog({access, refresh, kPassword});
    }

    // The previous account's identity never carries over: a token without
    // "business_id" leaves no business behind.
    void previousAccountDoesNotCarryOver()
    {
        SessionManager::setAuth(makeJwt({{"sub", "old"}, {"role", "ADMIN"}, {"business_id", "b-old"}, {"business_name", "Old Shop"}}));
        SessionManager::setUserCurrency("USD");
        QCOMPARE(SessionManager::getBusinessId(), QStringLiteral("b-old"));
        m_backend.on("POST", kLogin, 200, successBody(accessToken(""), refreshToken()));

        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        click(*h, h->findItem(QStringLiteral("loginButton")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 10000);
        QCOMPARE(SessionManager::getBusinessId(), QString());
        QCOMPARE(SessionManager::getBusinessName(), QString());
        QCOMPARE(SessionManager::getUserRole(), QString());
        QCOMPARE(SessionManager::getUserCurrency(), QString());
        QCOMPARE(SessionManager::getUserId(), QStringLiteral("u-7"));
    }

    // Every failure of the sign-in call: the message, and the page as it was.
    void signInFailures_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("message");
        const QString e = QStringLiteral("ada@example.org");
        QTest::newRow("wrong password") << e << kPassword << false << 401
                                        << J("{'status':'error','message':'Invalid email or password'}") << 1
                                        << "Invalid email or password";
        QTest::newRow("refused without message") << e << kPassword << false << 403 << J("{'status':'error'}") << 1
                                                 << "Login failed";
        QTest::newRow("HTML error page") << e << kPassword << false << 502 << QByteArray("<html>Bad gateway</html>") << 1
                                         << "Failed to parse response";
        QTest::newRow("200 with an unknown status") << e << kPassword << false << 200 << J("{'status':'pending'}") << 1
                                                    << "Login failed";
        QTest::newRow("success without refresh token")
            << e << kPassword << false << 200 << J("{'status':'success','access_token':'a.b.c'}") << 1 << "Login failed";
        QTest::newRow("success with a numeric access token")
            << e << kPassword << false << 200 << J("{'status':'success','access_token':42,'refresh_token':'r.s.t'}") << 1
            << "Login failed";
        QTest::newRow("backend unreachable") << e << kPassword << true << 0 << QByteArray() << 0
                                             << "Failed to connect to server";
        QTest::newRow("empty e-mail") << "" << kPassword << false << 200 << QByteArray() << 0 << "Please fill in all fields";
        QTest::newRow("empty password") << e << "" << false << 200 << QByteArray() << 0 << "Please fill in all fields";
    }
    void signInFailures()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(bool, unreachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, calls);
        QFETCH(QString, message);
        if (unreachable)
            useBackend(m_dead);
        else
            m_backend.on("POST", kLogin, status, body);

        auto h = openLogin();
        QVERIFY(h);
        fill(*h, email, password);
        click(*h, h->findItem(QStringLiteral("loginButton")));
        expectMessage("Error", message);
        QCOMPARE(m_backend.count("POST", kLogin), calls);
        expectStillOnPage(*h, email, password);
        expectCleanLog({password});
    }

    // While the call runs the button is disabled and shows the spinner.
    void busyWhileCalling()
    {
        m_backend.on("POST", kLogin, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(401, J("{'status':'error','message':'No'}"));
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "a", "b");
        auto* button = h->findItem(QStringLiteral("loginButton"));
        auto* spinner = h->findItem(QStringLiteral("loginSpinner"));
        QVERIFY(spinner);
        QVERIFY(!spinner->isVisible());
        click(*h, button);
        QTRY_VERIFY(controller()->isLoading());
        QVERIFY(!button->isEnabled());
        QVERIFY(spinner->isVisible());
        // A second press while the call runs sends nothing.
        controller()->startLogin();
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isLoading(), 10000);
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(m_backend.count("POST", kLogin), 1);
    }

    // The two-factor path: the dialog, the code, and the verification.
    void twoFactor_data()
    {
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<QString>("tempToken");   // what the verification must carry
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("verifyBody");   // empty: a success with tokens
        QTest::addColumn<QString>("title");           // empty: signed in
        QTest::addColumn<QString>("message");
        const QByteArray challenge = J("{'status':'2fa_required','temp_token':'tmp-123'}");
        QTest::newRow("verified") << challenge << "tmp-123" << false << 200 << QByteArray() << "" << "";
        QTest::newRow("no temp token still asks") << J("{'status':'2fa_required'}") << "" << false << 200 << QByteArray()
                                                  << "" << "";
        QTest::newRow("code refused") << challenge << "tmp-123" << false << 400
                                      << J("{'status':'error','message':'Invalid code'}") << "Verification Failed"
                                      << "Invalid code";
        QTest::newRow("200 but not success") << challenge << "tmp-123" << false << 200 << J("{'status':'error'}")
                                             << "Verification Failed" << "Invalid 2FA verification code";
        QTest::newRow("verification unreachable") << challenge << "tmp-123" << true << 0 << QByteArray() << "Error"
                                                  << "Verification failed. Please try again.";
    }
    void twoFactor()
    {
        QFETCH(QByteArray, challenge);
        QFETCH(QString, tempToken);
        QFETCH(bool, unreachable);
        QFETCH(int, status);
        QFETCH(QByteArray, verifyBody);
        QFETCH(QString, title);
        QFETCH(QString, message);
        const QString access = accessToken("ADMIN", "2fa");
        const QString refresh = refreshToken();
        m_backend.on("POST", kLogin, 200, challenge);
        m_backend.on("POST", kVerify, status,
                     verifyBody.isEmpty() ? successBody(access, refresh, {{"default_currency", "GHS"}}) : verifyBody);

        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        click(*h, h->findItem(QStringLiteral("loginButton")));
        QPointer<QObject> dialog = waitForDialog(*h);
        QVERIFY(dialog);
        // The sign-in's busy flag is down while the dialog is open.
        QVERIFY(!controller()->isLoading());
        QVERIFY(!Snackbar::instance()->isShowing());
        QCOMPARE(SessionManager::getAuth(), QString());

        if (unreachable)
            useBackend(m_dead);
        type(*h, dialogItem(*h, "twoFactorCodeInput"), kCode);
        click(*h, dialogItem(*h, "twoFactorVerifyButton"));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);

        if (title.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/business-home"}, 10000);
            QCOMPARE(SessionManager::getAuth(), access);
            QCOMPARE(SessionManager::getRefreshToken(), refresh);
            QCOMPARE(SessionManager::getUserCurrency(), QStringLiteral("GHS"));
            QVERIFY(!Snackbar::instance()->isShowing());
        } else {
            expectMessage(title, message);
            expectStillOnPage(*h, "ada@example.org", kPassword);
        }
        if (!unreachable) {
            const auto verifies = m_backend.requestsTo("POST", kVerify);
            QCOMPARE(verifies.size(), 1);
            QCOMPARE(bodyOf(verifies[0]), (QJsonObject{{"temp_token", tempToken}, {"otp", kCode}}));
            QVERIFY(!verifies[0].hasHeader("Authorization"));
        } else {
            QCOMPARE(m_backend.count("POST", kVerify), 0);
        }
        expectCleanLog({access, refresh, kPassword, kCode, QStringLiteral("tmp-123")});
    }

    // The dialog itself: a short code, the length limit, and the cross.
    void twoFactorDialogInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cross");
        QTest::newRow("five characters") << "12345" << "12345" << false;
        QTest::newRow("a seventh character is not taken") << "1234567" << "123456" << true;
        QTest::newRow("closed at once") << "" << "" << true;
    }
    void twoFactorDialogInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, cross);
        m_backend.on("POST", kLogin, 200, J("{'status':'2fa_required','temp_token':'tmp-9'}"));
        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        click(*h, h->findItem(QStringLiteral("loginButton")));
        QPointer<QObject> dialog = waitForDialog(*h);
        QVERIFY(dialog);
        auto* input = dialogItem(*h, "twoFactorCodeInput");
        if (!typed.isEmpty())
            type(*h, input, typed);
        QCOMPARE(input->property("text").toString(), kept);
        auto* error = dialogItem(*h, "twoFactorCodeError");
        QVERIFY(!error->isVisible());

        if (cross) {
            click(*h, dialogItem(*h, "twoFactorCloseButton"));
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        } else {
            click(*h, dialogItem(*h, "twoFactorVerifyButton"));
            QTRY_VERIFY(error->isVisible());
            QCOMPARE(error->property("text").toString(), QStringLiteral("Please enter 6 digits"));
            QVERIFY(dialog->property("opened").toBool());
            // A tap outside does not close it.
            QTest::mouseClick(h->window(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::qWait(300);
            QVERIFY(dialog && dialog->property("opened").toBool());
        }
        QTest::qWait(300);
        QCOMPARE(m_backend.count("POST", kVerify), 0);
        QVERIFY(!Snackbar::instance()->isShowing());
        if (cross) {
            expectStillOnPage(*h, "ada@example.org", kPassword);
        } else {
            Navigator::instance()->back();   // closes the dialog, not the page
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
            QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/login"));
        }
    }

    // Wider than 800: the form in the 500-wide card; otherwise full width
    // with 32 on each side.
    void layoutSplit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("card");
        QTest::addColumn<qreal>("formWidth");
        QTest::addColumn<qreal>("formX");
        QTest::newRow("1200") << 1200 << true << 500.0 - 64 << (1200 - 500) / 2.0 + 32;
        QTest::newRow("801") << 801 << true << 500.0 - 64 << (801 - 500) / 2.0 + 32;
        QTest::newRow("800") << 800 << false << 800.0 - 64 << 32.0;
        QTest::newRow("450") << 450 << false << 450.0 - 64 << 32.0;
    }
    void layoutSplit()
    {
        QFETCH(int, width);
        QFETCH(bool, card);
        QFETCH(qreal, formWidth);
        QFETCH(qreal, formX);
        auto h = openLogin(false, {width, 800});
        QVERIFY(h);
        waitIdle(*h);
        QTRY_COMPARE(h->window()->width(), width);
        // The card is centred: half a pixel either way.
        const QString mismatch = h->formSplitMismatch(QStringLiteral("loginCard"), QStringLiteral("loginForm"), card,
                                                      formWidth, formX);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        if (card)
            QCOMPARE(h->findItem(QStringLiteral("loginCard"))->width(), 500.0);
    }

    // The text buttons and the back button.
    void navigation_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("stack");
        QTest::newRow("forgot password") << false << "forgotPasswordButton" << QStringList{"/base", "/login", "/forgot-password"};
        QTest::newRow("register") << false << "registerButton" << QStringList{"/base", "/login", "/register"};
        QTest::newRow("back") << false << "backButton" << QStringList{"/base"};
        QTest::newRow("back when alone stays") << true << "backButton" << QStringList{"/login"};
        QTest::newRow("register when alone") << true << "registerButton" << QStringList{"/login", "/register"};
    }
    void navigation()
    {
        QFETCH(bool, alone);
        QFETCH(QString, button);
        QFETCH(QStringList, stack);
        auto h = openLogin(alone);
        QVERIFY(h);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/login"));
        QSignalSpy spy(h->findItem(button), SIGNAL(clicked()));
        click(*h, h->findItem(button));
        QTRY_COMPARE(spy.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), stack, 10000);
        QTest::qWait(200);
        QCOMPARE(Navigator::instance()->stackNames(), stack);
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // Enter in a field does not sign in; only the button does.
    void enterDoesNotSignIn()
    {
        m_backend.on("POST", kLogin, 401, J("{'status':'error','message':'No'}"));
        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        QTest::keyClick(h->window(), Qt::Key_Return);
        type(*h, h->findItem(QStringLiteral("emailFieldInput")), QString());
        QTest::keyClick(h->window(), Qt::Key_Enter);
        QTest::qWait(500);
        QCOMPARE(m_backend.requests().size(), 0);
        QVERIFY(!controller()->isLoading());
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // The typed text lives in the controller: a rebuilt page shows it again.
    void textSurvivesRebuild()
    {
        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada", "pw");
        auto* c = controller();
        QCOMPARE(c->emailController()->text(), QStringLiteral("ada"));
        QCOMPARE(c->passwordController()->text(), QStringLiteral("pw"));
        QQmlComponent component(h->engine(), QUrl(QStringLiteral("qrc:/activities/auth/LoginActivity.qml")));
        std::unique_ptr<QObject> again(component.create());
        QVERIFY2(again, qPrintable(component.errorString()));
        QCOMPARE(again->property("controller").value<QObject*>(), c);
        auto* input = again->findChild<QQuickItem*>(QStringLiteral("emailFieldInput"));
        QVERIFY(input);
        QCOMPARE(input->property("text").toString(), QStringLiteral("ada"));
        QCOMPARE(again->findChild<QQuickItem*>(QStringLiteral("passwordFieldInput"))->property("echoMode").toInt(),
                 2);   // TextInput.Password
    }

    // A sign-in reconnects the realtime socket with the new access token.
    void socketReconnectsWithNewToken()
    {
        SocketIoPeer peer;
        if (!peer.start())
            QSKIP("node or the Socket.IO server package is missing (scripts/setup installs them)");
        qputenv("VENDROVA_SOCKET_URL", peer.url().toUtf8());
        InstallationSettings::reload();
        auto* service = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 400, .timeoutMs = 3000}), true);
        QCOMPARE(QCoro::waitFor(service->init()), service);
        QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), 10000);

        const QString access = accessToken("", "socket");
        m_backend.on("POST", kLogin, 200, successBody(access, refreshToken()));
        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        click(*h, h->findItem(QStringLiteral("loginButton")));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            const auto connections = peer.linesOf("connection");
            return !connections.isEmpty() && connections.last().value("token").toString() == access;
        }(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), 10000);
        ServiceRegistry::instance().reset();
        qunsetenv("VENDROVA_SOCKET_URL");
        InstallationSettings::reload();
    }
};

VENDROVA_TEST_MAIN(TestLogin)
#include "tst_login.moc"
