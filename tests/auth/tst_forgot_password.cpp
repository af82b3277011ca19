// The password-reset page, driven through the real page offscreen against
// the fake backend: what is sent, success (and the return to the page
// below), every failure, the busy state and the layout split.
#include <QGuiApplication>
#include <QtTest>

#include "page_checks.h"
#include "constants/installation_settings.h"
#include "controllers/auth/forgot_password_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "my_app.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace pagecheck;

namespace {
// The endpoint the page posts to; every handler and count below refers to it.
const QString kReset = QStringLiteral("/api/auth/password-reset/request");
}

// m_backend answers every row. m_dead is stopped in initTestCase, so pointing the harness at it
// gives a connection failure.
class TestForgotPassword : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    FakeBackend m_dead;

    // Opens /forgot-password on top of /base and /login, giving that three-page stack, at 450×800
    // unless a row gives another size.
    std::unique_ptr<PageHarness> openPage(QSize size = {450, 800})
    {
        return PageHarness::open(size, QStringLiteral("/base"), {QStringLiteral("/login"), QStringLiteral("/forgot-password")},
                                  QStringLiteral("forgotPasswordActivity"));
    }

    // Looked up in the registry on each call. It is used only while the page is open, since
    // leaving the page unregisters the controller.
    ForgotPasswordController* controller() { return ServiceRegistry::instance().find<ForgotPasswordController>(); }

private slots:
    // Stops m_dead first. The session is started once for the whole test, and /base and /login get
    // plain pages because their own pages are not tested here.
    void initTestCase()
    {
        m_dead.stop();
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({"/base", "/login"});
    }

    // Each row starts against m_backend, since a refused row may have switched to m_dead. It also
    // gets a fresh app, no handlers, an empty log and no snackbar, so snackbarShows cannot see an
    // earlier row's message.
    void init()
    {
        PageHarness::useBackend(m_backend);
        PageHarness::resetApp();
        m_backend.clearHandlers();
        m_backend.clearLog();
        Snackbar::instance()->dismiss();
    }

    // An accepted request: the address sent, the message, and back to the
    // sign-in page with the message still showing.
    void accepted_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("earlierMessage");
        QTest::newRow("backend's message") << "  Ada@Example.ORG " << "ada@example.org"
                                           << J("{'status':'success','message':'Check your inbox'}")
                                           << "Check your inbox" << false;
        QTest::newRow("no message") << "ada@example.org" << "ada@example.org" << J("{'status':'success'}")
                                    << "Reset link sent." << false;
        QTest::newRow("blanks pass and are sent empty") << "   " << "" << J("{}") << "Reset link sent." << false;
        // A message of an earlier attempt does not keep the page open.
        QTest::newRow("an earlier message still showing") << "ada@example.org" << "ada@example.org"
                                                          << J("{'message':'Sent'}") << "Sent" << true;
    }
    // After the click the page must pop back to /login with the green Success message and release
    // its controller. Exactly one request is expected, with only the email in it. An error toast
    // shown just before the click (earlierMessage) must not keep the page open.
    void accepted()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        QFETCH(bool, earlierMessage);
        m_backend.on("POST", kReset, 200, body);
        auto h = openPage();
        QVERIFY(h);
        QVERIFY(h->typeText(h->findItem(QStringLiteral("emailFieldInput")), typed));
        if (earlierMessage)
            ToastHelper::showError(QStringLiteral("Request failed"));
        QVERIFY(h->click(h->findItem(QStringLiteral("sendButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), (QStringList{"/base", "/login"}), 10000);
        QVERIFY(snackbarShows("Success", message, kGreen));
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<ForgotPasswordController>());
        const auto requests = m_backend.requestsTo("POST", kReset);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(bodyOf(requests[0]), (QJsonObject{{"email", sent}}));
        // No Authorization header is sent, even though a session was started in initTestCase.
        QVERIFY(!requests[0].hasHeader("Authorization"));
    }

    // Only 200 counts as success: 201 with a success body still gives "Request failed". A 5xx
    // answer without a message, or an HTML body, gives the program's own wording, since the e-mail
    // may have been sent. Unreachable and empty rows expect 0 calls on m_backend: the first goes
    // to m_dead, the second is never sent.
    void refused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown address") << "x@example.org" << false << 404
                                         << J("{'status':'error','message':'No account with that email'}") << 1
                                         << "No account with that email";
        QTest::newRow("201 is not 200") << "x@example.org" << false << 201 << J("{'status':'success'}") << 1
                                        << "Request failed";
        // The e-mail may have gone: said so, in the program's own words.
        QTest::newRow("server error without message") << "x@example.org" << false << 500 << J("{}") << 1
                                                      << "Could not confirm the reset request. Check your e-mail "
                                                         "before asking again.";
        QTest::newRow("HTML error page") << "x@example.org" << false << 502 << QByteArray("<html/>") << 1
                                         << "Could not confirm the reset request. Check your e-mail before asking "
                                            "again.";
        QTest::newRow("backend unreachable") << "x@example.org" << true << 0 << QByteArray() << 0
                                             << "Failed to connect to server";
        QTest::newRow("empty") << "" << false << 200 << QByteArray() << 0 << "Please enter your email";
    }
    // A refusal leaves everything in place: the stack still ends with /forgot-password, the field
    // keeps its text, the button is enabled again and the controller is not loading.
    void refused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, unreachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, calls);
        QFETCH(QString, message);
        // With m_dead in use, m_backend.count below still reads m_backend, which must have seen
        // nothing.
        if (unreachable)
            PageHarness::useBackend(m_dead);
        else
            m_backend.on("POST", kReset, status, body);
        auto h = openPage();
        QVERIFY(h);
        QVERIFY(h->typeText(h->findItem(QStringLiteral("emailFieldInput")), typed));
        QVERIFY(h->click(h->findItem(QStringLiteral("sendButton"))));
        QVERIFY(snackbarShows("Error", message, kRed));
        QCOMPARE(m_backend.count("POST", kReset), calls);
        QCOMPARE(Navigator::instance()->stackNames(), (QStringList{"/base", "/login", "/forgot-password"}));
        QCOMPARE(h->findItem(QStringLiteral("emailFieldInput"))->property("text").toString(), typed);
        QTRY_VERIFY(h->findItem(QStringLiteral("sendButton"))->isEnabled());
        QVERIFY(!controller()->isLoading());
    }

    // The 1.5 s delay keeps the request pending, so the busy state can be checked: button
    // disabled, spinner shown.
    void busyWhileRequesting()
    {
        m_backend.on("POST", kReset, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(400, J("{'status':'error','message':'No'}"));
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        auto h = openPage();
        QVERIFY(h);
        QVERIFY(h->typeText(h->findItem(QStringLiteral("emailFieldInput")), QStringLiteral("a@b.co")));
        auto* button = h->findItem(QStringLiteral("sendButton"));
        auto* spinner = h->findItem(QStringLiteral("sendSpinner"));
        QVERIFY(h->click(button));
        QTRY_VERIFY(controller()->isLoading());
        QVERIFY(!button->isEnabled());
        QVERIFY(spinner->isVisible());
        // A second start while loading; the final count of 1 shows that it sent no further
        // request.
        controller()->startRequest();
        // Waits up to 10 s, well beyond the 1.5 s delay, for the 400 answer to end the loading.
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isLoading(), 10000);
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(m_backend.count("POST", kReset), 1);
    }

    // "Log In" and the back button; Enter in the field sends nothing.
    void navigation_data()
    {
        // Each row presses Return in the field first, then leaves by one button; both must pop
        // back to /login and release the controller.
        QTest::addColumn<QString>("button");
        QTest::newRow("log in") << "logInButton";
        QTest::newRow("back") << "backButton";
    }
    void navigation()
    {
        QFETCH(QString, button);
        auto h = openPage();
        QVERIFY(h);
        QVERIFY(h->typeText(h->findItem(QStringLiteral("emailFieldInput")), QStringLiteral("a@b.co")));
        // Return must send nothing: after 300 ms the log is still empty.
        h->pressKey(Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(m_backend.requests().size(), 0);
        QVERIFY(h->click(h->findItem(button)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), (QStringList{"/base", "/login"}), 10000);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<ForgotPasswordController>());
    }

    // Wider than 800: the form in the 540-wide card; otherwise full width
    // with 32 on each side.
    void layoutSplit_data() { widthRows({1200, 800, 450}); }
    // widthRows gives 1200, 800 and 450. Only 1200 is wider than 800, so 800 gets the full-width
    // form. formSplitMismatch returns an empty text when the card and form match the width, and
    // otherwise describes the difference.
    void layoutSplit()
    {
        QFETCH(int, width);
        auto h = openPage({width, 800});
        QVERIFY(h);
        const QString mismatch = h->formSplitMismatch(QStringLiteral("forgotPasswordCard"),
                                                      QStringLiteral("forgotPasswordForm"), width, 540);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

VENDROVA_TEST_MAIN(TestForgotPassword)
#include "tst_forgot_password.moc"
