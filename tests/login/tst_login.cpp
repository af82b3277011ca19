// The sign-in page, driven through the real page offscreen against the fake
// backend: password sign-in, the two-factor dialog, every failure message,
// the layout split, navigation, and what a sign-in stores.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "await_task.h"
#include "../socketio/socketio_peer.h"
#include "constants/installation_settings.h"
#include "controllers/auth/login_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "jwt.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "services/socket_service.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace pagecheck;

namespace {
// The sign-in path every password test stubs and counts.
const QString kLogin = QStringLiteral("/api/auth/login");
const QString kVerify = QStringLiteral("/api/auth/2fa/login-verify");
// Spaces at both ends and inside: the sign-in check shows the password is sent exactly as typed,
// while the e-mail is trimmed.
const QString kPassword = QStringLiteral(" Pa ss word ");
// Six digits, the length the dialog accepts.
const QString kCode = QStringLiteral("482913");

// Builds a token for subject "u-7" that expires an hour from now; the role claim is added only
// when non-empty, so "" gives a token with no role, and extra goes into a "marker" claim so tokens
// made in one test differ.
QString accessToken(const QString& role, const QString& extra = {})
{
    QJsonObject claims{{"sub", "u-7"}, {"user_email", "ada@example.org"}, {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
    if (!role.isEmpty())
        claims.insert("role", role);
    if (!extra.isEmpty())
        claims.insert("marker", extra);
    return makeJwt(claims);
}
// Valid for a day (86400 s) from now, for the same subject as the access token.
QString refreshToken()
{
    return makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 86400, {{"sub", "u-7"}});
}
// A success answer with the given tokens and extra members.
QByteArray successBody(const QString& access, const QString& refresh, const QJsonObject& extra = {})
{
    // The extra members go in first, so the status and both tokens overwrite any member of the
    // same name.
    QJsonObject body = extra;
    body.insert("status", "success");
    body.insert("access_token", access);
    body.insert("refresh_token", refresh);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}
} // namespace

// m_backend serves every test; init clears its handlers and log, resets the app, the session, the
// snackbar and the captured log, so each test starts signed out on a fresh stack.
class TestLogin : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    FakeBackend m_dead;   // stopped at once: its port refuses connections
    // Captures log output for expectCleanLog to search.
    LogCapture m_log;

    // The shell with "/base" under "/login", or "/login" alone.
    std::unique_ptr<PageHarness> openLogin(bool alone = false, QSize size = {450, 800})
    {
        // Alone, "/login" is the only route, so back has nowhere to go.
        if (alone)
            return PageHarness::open(size, QStringLiteral("/login"));
        return PageHarness::open(size, QStringLiteral("/base"), {QStringLiteral("/login")});
    }

    // Looked up on each use because the controller is registered with the page and goes away with
    // it, as passwordSignIn checks.
    LoginController* controller() { return ServiceRegistry::instance().find<LoginController>(); }

    // A failed QVERIFY here only returns from this helper, so callers that go on must check
    // QTest::currentTestFailed themselves.
    void fill(PageHarness& h, const QString& email, const QString& password)
    {
        QVERIFY(h.typeText(h.findItem(QStringLiteral("emailFieldInput")), email));
        QVERIFY(h.typeText(h.findItem(QStringLiteral("passwordFieldInput")), password));
    }

    QQuickItem* dialogItem(PageHarness& h, const char* name) { return h.findItem(QLatin1String(name)); }

    // The sign-in page with the e-mail and password typed and "Log In"
    // pressed, once the two-factor dialog is open (`dialog`).
    std::unique_ptr<PageHarness> openTwoFactorDialog(QPointer<QObject>& dialog)
    {
        // Returns null on any failure so callers can QVERIFY the result; dialog then stays null.
        auto h = openLogin();
        if (!h)
            return nullptr;
        fill(*h, "ada@example.org", kPassword);
        // currentTestFailed catches a failure inside fill, which only returned from fill.
        if (QTest::currentTestFailed() || !h->click(h->findItem(QStringLiteral("loginButton"))))
            return nullptr;
        dialog = h->waitForDialog(QStringLiteral("twoFactorDialog"));
        // The harness is handed back only once the dialog has opened.
        return dialog ? std::move(h) : nullptr;
    }

    void expectMessage(const QString& title, const QString& message)
    {
        // Every failure in these tests is shown as a red snackbar with the given title and text.
        QVERIFY(snackbarShows(title, message, kRed));
    }

    // The page stayed, with both fields as typed and nothing stored.
    void expectStillOnPage(PageHarness& h, const QString& email, const QString& password)
    {
        // The stack is still "/base" over "/login", so any case that navigated away fails here.
        QCOMPARE(Navigator::instance()->stackNames(), (QStringList{"/base", "/login"}));
        QCOMPARE(h.findItem(QStringLiteral("emailFieldInput"))->property("text").toString(), email);
        QCOMPARE(h.findItem(QStringLiteral("passwordFieldInput"))->property("text").toString(), password);
        // QTRY because the button is enabled again only once loading has ended.
        QTRY_VERIFY(h.findItem(QStringLiteral("loginButton"))->isEnabled());
        QVERIFY(controller() && !controller()->isLoading());
        QCOMPARE(SessionManager::getAuth(), QString());
        QCOMPARE(SessionManager::getRefreshToken(), QString());
    }

    // Nothing secret reached the log.
    void expectCleanLog(const QStringList& secrets)
    {
        // Empty when no captured line contains any of the strings; otherwise the first such line,
        // shown in the failure text.
        const QString line = m_log.lineWithAny(secrets);
        QVERIFY2(line.isEmpty(), qPrintable(QStringLiteral("a secret in the log: ") + line));
    }

private slots:
    void initTestCase()
    {
        m_dead.stop();
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({"/base", "/business-home", "/marketplace-home", "/register", "/forgot-password"});
    }

    void init()
    {
        // Set again in each test because signInFailures and twoFactor switch to m_dead.
        PageHarness::useBackend(m_backend);
        PageHarness::resetApp();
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
        // Any role claim, whatever its value, leads to "/business-home"; no role leads to
        // "/marketplace-home".
        QTest::addColumn<QString>("home");
        QTest::newRow("member with currency") << "  Ada@Example.ORG " << "ada@example.org" << "CASHIER"
                                              << QJsonObject{{"default_currency", "NGN"}} << "NGN" << "/business-home";
        QTest::newRow("any role is a member") << "ada@example.org" << "ada@example.org" << "owner" << QJsonObject{}
                                              << "" << "/business-home";
        QTest::newRow("no role, user name lower-cased") << "AdaL" << "adal" << "" << QJsonObject{}
                                                        << "" << "/marketplace-home";
        QTest::newRow("null currency") << "ada@example.org" << "ada@example.org" << ""
                                       << QJsonObject{{"default_currency", QJsonValue::Null}} << "" << "/marketplace-home";
        // Blanks pass the empty-field check but are trimmed away before sending.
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
        QVERIFY(h->click(h->findItem(QStringLiteral("loginButton"))));

        // The stack is replaced by the home route alone, so "/base" and "/login" are gone.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{home}, 10000);
        const auto requests = m_backend.requestsTo("POST", kLogin);
        QCOMPARE(requests.size(), 1);
        // The password is sent as typed, spaces included.
        QCOMPARE(bodyOf(requests[0]), (QJsonObject{{"email", sentEmail}, {"password", kPassword}}));
        QVERIFY(!requests[0].hasHeader("Authorization"));
        QCOMPARE(SessionManager::getAuth(), access);
        QCOMPARE(SessionManager::getRefreshToken(), refresh);
        QCOMPARE(SessionManager::getUserRole(), role);
        // The stored e-mail comes from the token's claim, not from what was typed: the "AdaL" row
        // still stores this address.
        QCOMPARE(SessionManager::getUserEmail(), QStringLiteral("ada@example.org"));
        // Taken from "default_currency"; null and absent both give an empty currency.
        QCOMPARE(SessionManager::getUserCurrency(), currency);
        QVERIFY(SessionManager::isLoggedIn());
        // The page and its controller went with the stack.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<LoginController>());
        QVERIFY(!Snackbar::instance()->isShowing());
        // Neither token nor the password may appear in any log line.
        expectCleanLog({access, refresh, kPassword});
    }

    // The previous account's identity never carries over: a token without
    // "business_id" leaves no business behind.
    void previousAccountDoesNotCarryOver()
    {
        // An earlier account whose token carries business claims, read back by the check below.
        SessionManager::setAuth(makeJwt({{"sub", "old"}, {"role", "ADMIN"}, {"business_id", "b-old"}, {"business_name", "Old Shop"}}));
        SessionManager::setUserCurrency("USD");
        QCOMPARE(SessionManager::getBusinessId(), QStringLiteral("b-old"));
        // The new token has no role and no business claims.
        m_backend.on("POST", kLogin, 200, successBody(accessToken(""), refreshToken()));

        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        QVERIFY(h->click(h->findItem(QStringLiteral("loginButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 10000);
        QCOMPARE(SessionManager::getBusinessId(), QString());
        QCOMPARE(SessionManager::getBusinessName(), QString());
        QCOMPARE(SessionManager::getUserRole(), QString());
        QCOMPARE(SessionManager::getUserCurrency(), QString());
        // The user id comes from the new token's "sub" claim.
        QCOMPARE(SessionManager::getUserId(), QStringLiteral("u-7"));
    }

    // Every failure of the sign-in call: the message, and the page as it was.
    void signInFailures_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // Switches to m_dead, so the request never reaches m_backend.
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Login requests m_backend must see: 0 when the empty-field check stops the call or when
        // the dead backend gets it instead.
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("message");
        const QString e = QStringLiteral("ada@example.org");
        // Rows show the message taken from the body's "message" when present, else "Login failed";
        // a body that is not JSON gives "Failed to parse response".
        QTest::newRow("wrong password") << e << kPassword << false << 401
                                        << J("{'status':'error','message':'Invalid email or password'}") << 1
                                        << "Invalid email or password";
        QTest::newRow("refused without message") << e << kPassword << false << 403 << J("{'status':'error'}") << 1
                                                 << "Login failed";
        QTest::newRow("HTML error page") << e << kPassword << false << 502 << QByteArray("<html>Bad gateway</html>") << 1
                                         << "Failed to parse response";
        QTest::newRow("200 with an unknown status") << e << kPassword << false << 200 << J("{'status':'pending'}") << 1
                                                    << "Login failed";
        // A success missing the refresh token, or with a non-string access token, counts as a
        // failure.
        QTest::newRow("success without refresh token")
            << e << kPassword << false << 200 << J("{'status':'success','access_token':'a.b.c'}") << 1 << "Login failed";
        QTest::newRow("success with a numeric access token")
            << e << kPassword << false << 200 << J("{'status':'success','access_token':42,'refresh_token':'r.s.t'}") << 1
            << "Login failed";
        QTest::newRow("backend unreachable") << e << kPassword << true << 0 << QByteArray() << 0
                                             << "Failed to connect to server";
        // An empty field is caught before any request.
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
            PageHarness::useBackend(m_dead);
        else
            m_backend.on("POST", kLogin, status, body);

        auto h = openLogin();
        QVERIFY(h);
        fill(*h, email, password);
        QVERIFY(h->click(h->findItem(QStringLiteral("loginButton"))));
        // All these failures share the title "Error".
        expectMessage("Error", message);
        QCOMPARE(m_backend.count("POST", kLogin), calls);
        expectStillOnPage(*h, email, password);
        expectCleanLog({password});
    }

    // While the call runs the button is disabled and shows the spinner.
    void busyWhileCalling()
    {
        // The 1500 ms delay keeps the call running long enough to observe the busy state.
        m_backend.on("POST", kLogin, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(401, J("{'status':'error','message':'No'}"));
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        auto h = openLogin();
        QVERIFY(h);
        // Both fields non-empty, so the empty-field check lets the call through.
        fill(*h, "a", "b");
        auto* button = h->findItem(QStringLiteral("loginButton"));
        auto* spinner = h->findItem(QStringLiteral("loginSpinner"));
        QVERIFY(spinner);
        QVERIFY(!spinner->isVisible());
        QVERIFY(h->click(button));
        // QTRY because loading starts after the click has been processed.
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
        // challenge is the login answer that opens the dialog; unreachable switches backends after
        // it opens, so the login reaches m_backend but the verification does not.
        QTest::addColumn<QByteArray>("challenge");
        QTest::addColumn<QString>("tempToken");   // what the verification must carry
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("verifyBody");   // empty: a success with tokens
        QTest::addColumn<QString>("title");           // empty: signed in
        QTest::addColumn<QString>("message");
        const QByteArray challenge = J("{'status':'2fa_required','temp_token':'tmp-123'}");
        QTest::newRow("verified") << challenge << "tmp-123" << false << 200 << QByteArray() << "" << "";
        // Without a temp token the dialog still opens and the verification carries "" in its
        // place.
        QTest::newRow("no temp token still asks") << J("{'status':'2fa_required'}") << "" << false << 200 << QByteArray()
                                                  << "" << "";
        QTest::newRow("code refused") << challenge << "tmp-123" << false << 400
                                      << J("{'status':'error','message':'Invalid code'}") << "Verification Failed"
                                      << "Invalid code";
        // A 200 that is not a success falls back to "Invalid 2FA verification code".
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
        // ADMIN leads to "/business-home"; the "2fa" marker keeps this token distinct.
        const QString access = accessToken("ADMIN", "2fa");
        const QString refresh = refreshToken();
        m_backend.on("POST", kLogin, 200, challenge);
        m_backend.on("POST", kVerify, status,
                     verifyBody.isEmpty() ? successBody(access, refresh, {{"default_currency", "GHS"}}) : verifyBody);

        QPointer<QObject> dialog;
        auto h = openTwoFactorDialog(dialog);
        QVERIFY(h);
        // The sign-in's busy flag is down while the dialog is open.
        QVERIFY(!controller()->isLoading());
        QVERIFY(!Snackbar::instance()->isShowing());
        // Nothing is stored after the challenge alone.
        QCOMPARE(SessionManager::getAuth(), QString());

        if (unreachable)
            PageHarness::useBackend(m_dead);
        QVERIFY(h->typeText(dialogItem(*h, "twoFactorCodeInput"), kCode));
        QVERIFY(h->click(dialogItem(*h, "twoFactorVerifyButton")));
        // The dialog closes after verifying in every row, success or failure.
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
            // The verification carries the temp token and the typed code.
            QCOMPARE(bodyOf(verifies[0]), (QJsonObject{{"temp_token", tempToken}, {"otp", kCode}}));
            QVERIFY(!verifies[0].hasHeader("Authorization"));
        } else {
            // Counted on m_backend, which the verification never reached.
            QCOMPARE(m_backend.count("POST", kVerify), 0);
        }
        // The code and the temp token must not reach the log either.
        expectCleanLog({access, refresh, kPassword, kCode, QStringLiteral("tmp-123")});
    }

    // The dialog itself: a short code, the length limit, and the cross.
    void twoFactorDialogInput_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cross");
        QTest::newRow("five characters") << "12345" << "12345" << false;
        // The input keeps six characters, so "1234567" becomes "123456"; the cross then closes the
        // dialog.
        QTest::newRow("a seventh character is not taken") << "1234567" << "123456" << true;
        QTest::newRow("closed at once") << "" << "" << true;
    }
    void twoFactorDialogInput()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        QFETCH(bool, cross);
        m_backend.on("POST", kLogin, 200, J("{'status':'2fa_required','temp_token':'tmp-9'}"));
        QPointer<QObject> dialog;
        auto h = openTwoFactorDialog(dialog);
        QVERIFY(h);
        auto* input = dialogItem(*h, "twoFactorCodeInput");
        if (!typed.isEmpty())
            QVERIFY(h->typeText(input, typed));
        QCOMPARE(input->property("text").toString(), kept);
        auto* error = dialogItem(*h, "twoFactorCodeError");
        // The error stays hidden until verify is pressed.
        QVERIFY(!error->isVisible());

        if (cross) {
            QVERIFY(h->click(dialogItem(*h, "twoFactorCloseButton")));
            QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        } else {
            // Five digits: verify shows the error, the dialog stays open and nothing is sent.
            QVERIFY(h->click(dialogItem(*h, "twoFactorVerifyButton")));
            QTRY_VERIFY(error->isVisible());
            QCOMPARE(error->property("text").toString(), QStringLiteral("Please enter 6 digits"));
            QVERIFY(dialog->property("opened").toBool());
            // A tap outside does not close it.
            QTest::mouseClick(h->window(), Qt::LeftButton, {}, QPoint(5, 5));
            QTest::qWait(300);
            QVERIFY(dialog && dialog->property("opened").toBool());
        }
        // Gives a request the close might send time to arrive before the count.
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
    void layoutSplit_data() { widthRows({1200, 801, 800, 450}); }
    void layoutSplit()
    {
        QFETCH(int, width);
        auto h = openLogin(false, {width, 800});
        QVERIFY(h);
        QVERIFY(h->waitIdle());
        // QTRY because the window may take its new width only after a pass of the event loop.
        QTRY_COMPARE(h->window()->width(), width);
        // The card is centred: half a pixel either way.
        const QString mismatch = h->formSplitMismatch(QStringLiteral("loginCard"), QStringLiteral("loginForm"), width, 500);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        if (width > 800)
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
        // With nothing below "/login", back leaves the stack as it was.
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
        // String-based SIGNAL form, as the button is found as a QML item.
        QSignalSpy spy(h->findItem(button), SIGNAL(clicked()));
        QVERIFY(h->click(h->findItem(button)));
        QTRY_COMPARE(spy.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), stack, 10000);
        // A later, second navigation would show up in the check below.
        QTest::qWait(200);
        QCOMPARE(Navigator::instance()->stackNames(), stack);
        // No button here may call the backend.
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // Enter in the e-mail field does not sign in (Enter in the password
    // field does: tst_keyboard).
    void enterInTheEmailDoesNotSignIn()
    {
        // A handler is in place so a sign-in would show up as a request.
        m_backend.on("POST", kLogin, 401, J("{'status':'error','message':'No'}"));
        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        // Targets the e-mail field without changing its text, so the two Enter keys go there.
        QVERIFY(h->typeText(h->findItem(QStringLiteral("emailFieldInput")), QString()));
        h->pressKey(Qt::Key_Return);
        // Both the main Return key and the keypad Enter.
        h->pressKey(Qt::Key_Enter);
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
        // A second page built from the same engine, outside the navigator.
        QQmlComponent component(h->engine(), QUrl(QStringLiteral("qrc:/activities/auth/LoginActivity.qml")));
        std::unique_ptr<QObject> again(component.create());
        QVERIFY2(again, qPrintable(component.errorString()));
        // The new page binds the same controller instance, which is why the typed text shows
        // again.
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
        QVERIFY2(peer.start(), "the Socket.IO server did not start: node or its package missing? (scripts/setup installs them)");
        // Read by InstallationSettings::reload, which must follow.
        qputenv("VENDROVA_SOCKET_URL", peer.url().toUtf8());
        InstallationSettings::reload();
        // Short reconnection delays so the reconnect happens well within the waits below.
        auto* service = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 400, .timeoutMs = 3000}), true);
        QCOMPARE(awaitTask(service->init()), service);
        QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), 10000);

        const QString access = accessToken("", "socket");
        m_backend.on("POST", kLogin, 200, successBody(access, refreshToken()));
        auto h = openLogin();
        QVERIFY(h);
        fill(*h, "ada@example.org", kPassword);
        QVERIFY(h->click(h->findItem(QStringLiteral("loginButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 10000);
        // The lambda is called inside the macro so the check is retried; the most recent
        // connection must carry the new access token.
        QTRY_VERIFY_WITH_TIMEOUT([&] {
            const auto connections = peer.linesOf("connection");
            return !connections.isEmpty() && connections.last().value("token").toString() == access;
        }(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(service->isConnected(), 10000);
        // The registry and environment are restored so later tests do not see this service or URL.
        ServiceRegistry::instance().reset();
        qunsetenv("VENDROVA_SOCKET_URL");
        InstallationSettings::reload();
    }
};

VENDROVA_TEST_MAIN(TestLogin)
#include "tst_login.moc"
