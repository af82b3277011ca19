// The password-reset page, driven through the real page offscreen against
// the fake backend: what is sent, success (and the return to the page
// below), every failure, the busy state and the layout split.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "auth_test_support.h"
#include "constants/installation_settings.h"
#include "controllers/auth/forgot_password_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "helpers/toast_helper.h"
#include "my_app.h"
#include "../shell/shell_harness.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

using namespace authtest;

namespace {
const QString kReset = QStringLiteral("/api/auth/password-reset/request");
}

class TestForgotPassword : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    FakeBackend m_dead;
    QTemporaryDir m_dir;

    void useBackend(const FakeBackend& backend) { ShellHarness::useBackend(backend); }

    std::unique_ptr<ShellHarness> openPage(QSize size = {450, 800})
    {
        return ShellHarness::open(size, QStringLiteral("/base"), {QStringLiteral("/login"), QStringLiteral("/forgot-password")},
                                  QStringLiteral("forgotPasswordActivity"));
    }

    ForgotPasswordController* controller() { return ServiceRegistry::instance().find<ForgotPasswordController>(); }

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
        const QUrl standIn = standInPage(m_dir);
        MyApp::setTestRoutes({{QStringLiteral("/base"), {standIn, Navigator::Fade, {}}},
                              {QStringLiteral("/login"), {standIn, Navigator::Fade, {}}}});
    }

    void init()
    {
        useBackend(m_backend);
        ServiceRegistry::instance().reset();
        Navigator::instance()->resetForTests();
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
        QVERIFY(!requests[0].hasHeader("Authorization"));
    }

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
        QTest::newRow("server error without message") << "x@example.org" << false << 500 << J("{}") << 1
                                                      << "Request failed";
        QTest::newRow("HTML error page") << "x@example.org" << false << 502 << QByteArray("<html/>") << 1
                                         << "Failed to parse response";
        QTest::newRow("backend unreachable") << "x@example.org" << true << 0 << QByteArray() << 0
                                             << "Failed to connect to server";
        QTest::newRow("empty") << "" << false << 200 << QByteArray() << 0 << "Please enter your email";
    }
    void refused()
    {
        QFETCH(QString, typed);
        QFETCH(bool, unreachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, calls);
        QFETCH(QString, message);
        if (unreachable)
            useBackend(m_dead);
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
        controller()->startRequest();
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isLoading(), 10000);
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(m_backend.count("POST", kReset), 1);
    }

    // "Log In" and the back button; Enter in the field sends nothing.
    void navigation_data()
    {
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
        QTest::keyClick(h->window(), Qt::Key_Return);
        QTest::qWait(300);
        QCOMPARE(m_backend.requests().size(), 0);
        QVERIFY(h->click(h->findItem(button)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), (QStringList{"/base", "/login"}), 10000);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<ForgotPasswordController>());
    }

    void layoutSplit_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("card");
        QTest::addColumn<qreal>("formWidth");
        QTest::addColumn<qreal>("formX");
        QTest::newRow("1200") << 1200 << true << 540.0 - 64 << (1200 - 540) / 2.0 + 32;
        QTest::newRow("800") << 800 << false << 800.0 - 64 << 32.0;
        QTest::newRow("450") << 450 << false << 450.0 - 64 << 32.0;
    }
    void layoutSplit()
    {
        QFETCH(int, width);
        QFETCH(bool, card);
        QFETCH(qreal, formWidth);
        QFETCH(qreal, formX);
        auto h = openPage({width, 800});
        QVERIFY(h);
        const QString mismatch = h->formSplitMismatch(QStringLiteral("forgotPasswordCard"),
                                                      QStringLiteral("forgotPasswordForm"), card, formWidth, formX);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    }
};

VENDROVA_TEST_MAIN(TestForgotPassword)
#include "tst_forgot_password.moc"
