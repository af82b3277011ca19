// The real QtKeychain where no session bus can be reached: the credential
// store fails at once, without loading the Secret Service's library or
// launching a bus, and start-up goes on signed out.
#include <QDBusConnection>
#include <QFile>
#include <QGuiApplication>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
const QString kService = QStringLiteral("com.vendrova.test");

bool mapped(const char* library)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// The message of the error the task ends with, empty when it ends without
// one (QCoro::waitFor never returns when the task throws).
template<typename T>
QString errorOf(QCoro::Task<T> task)
{
    QString error;
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        try {
            co_await std::move(task);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        done = true;
    };
    auto running = run();
    if (!QTest::qWaitFor([&] { return done; }, 10000))
        return QStringLiteral("the task did not finish");
    return error;
}
} // namespace

class TestKeychainNoBus : public QObject {
    Q_OBJECT
private slots:
    void failsAtOnce()
    {
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
        KeychainTokenStore store(kService);
        QCOMPARE(errorOf(store.read("auth")), QStringLiteral("credential store read failed: no session bus"));
        // A write and a removal first read what is stored in parts.
        QVERIFY(errorOf(store.write("auth", "token")).endsWith(QStringLiteral("failed: no session bus")));
        QVERIFY(errorOf(store.remove("auth")).endsWith(QStringLiteral("failed: no session bus")));
        QVERIFY(!mapped("libsecret"));
    }

    void startUpGoesOnSignedOut()
    {
        SessionManager::resetForTests();
        SessionManager::setTokenStore(std::make_shared<KeychainTokenStore>(kService));
        awaitTask(SessionManager::initSharedPrefrence());
        QVERIFY(SessionManager::isLoaded());
        QVERIFY(!SessionManager::isLoggedIn());
        QVERIFY(SessionManager::getAuth().isEmpty());
        QVERIFY(!mapped("libsecret"));
    }
};

int main(int argc, char** argv)
{
    // A bus address nothing answers at: no session bus, and none launched.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vendrova-test-session-bus");
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    TestKeychainNoBus tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_keychain_no_bus.moc"
