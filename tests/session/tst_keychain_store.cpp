// The real QtKeychain against gnome-keyring in a private D-Bus session.
#include <QGuiApplication>
#include <QtTest>
#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>
#include <unistd.h>

#include "await_task.h"
#include "core/clock.h"
#include "jwt.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
// Every test here uses this one service name, so entries written through the store are the ones
// rawEntry reads back.
const QString kService = QStringLiteral("com.vendrova.test");

// One raw entry, read without the store's part handling.
std::optional<QString> rawEntry(const QString& key)
{
    // Reads a single keychain entry directly, bypassing the store, so a test can see the split
    // parts the store writes under "key.N" names.
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setAutoDelete(true);
    job->setKey(key);
    // A local event loop blocks until the job's finished signal; any error, including a missing
    // entry, reads as no value.
    QEventLoop loop;
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job->start();
    loop.exec();
    if (job->error() != QKeychain::NoError)
        return std::nullopt;
    return job->textData();
}

// Builds an ASCII token of exactly the given length: a real JWT, a dot, then filler where the
// character at index i is 'a' + i % 26, so index 27 gives 'b'; left() cuts the result when the JWT
// alone is longer.
QString longToken(int bytes)
{
    QString token = makeJwt({{"sub", "u-long"}, {"exp", 4102444800.0}});
    token += QLatin1Char('.');
    while (token.size() < bytes)
        token += QLatin1Char(char('a' + token.size() % 26));
    return token.left(bytes);
}
} // namespace

class TestKeychainStore : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::newRow("short") << 300;
        // The boundary row: a value of exactly kMaxEntryBytes makes parts equal 1, so no part
        // entries are checked.
        QTest::newRow("exactly one entry") << KeychainTokenStore::kMaxEntryBytes;
        QTest::newRow("4 KB in parts") << 4096;
        QTest::newRow("three parts") << 5000;
    }
    void roundTrip()
    {
        QFETCH(int, bytes);
        KeychainTokenStore store(kService);
        const QString value = longToken(bytes);
        awaitTask(store.write("auth", value));
        QCOMPARE(awaitTask(store.read("auth")).value_or(QString()), value);
        // No single entry is over the credential manager's limit.
        const int parts = (bytes + KeychainTokenStore::kMaxEntryBytes - 1) / KeychainTokenStore::kMaxEntryBytes;
        if (parts > 1) {
            for (int i = 1; i <= parts; ++i) {
                const auto part = rawEntry("auth." + QString::number(i));
                QVERIFY(part.has_value());
                QVERIFY(part->toUtf8().size() <= KeychainTokenStore::kMaxEntryBytes);
            }
            // The entry after the last part must not exist, so the part count is exact.
            QVERIFY(!rawEntry("auth." + QString::number(parts + 1)).has_value());
        }
        // A shorter value afterwards leaves no stale parts.
        awaitTask(store.write("auth", "short"));
        QCOMPARE(awaitTask(store.read("auth")).value_or(QString()), QString("short"));
        // Rewriting with a short value must also delete the parts left over from the long one.
        QVERIFY(!rawEntry("auth.1").has_value());
        awaitTask(store.remove("auth"));
        QVERIFY(!awaitTask(store.read("auth")).has_value());
    }

    void sessionSurvivesARestart()
    {
        SessionManager::resetForTests();
        SessionManager::setTokenStore(std::make_shared<KeychainTokenStore>(kService));
        awaitTask(SessionManager::initSharedPrefrence());
        const QString access = longToken(4096);
        const QString refresh = makeJwt({{"sub", "u1"}, {"exp", double(Clock::currentSecsSinceEpoch() + 3600)}});
        SessionManager::setAuth(access);
        SessionManager::setRefreshToken(refresh);
        awaitTask(SessionManager::flushTokenWrites());

        // Drops only the in-memory state, then loads again through a new store object, which must
        // find both tokens in the keyring.
        SessionManager::unloadForTests();
        SessionManager::setTokenStore(std::make_shared<KeychainTokenStore>(kService));
        awaitTask(SessionManager::initSharedPrefrence());
        QCOMPARE(SessionManager::getAuth(), access);
        QCOMPARE(SessionManager::getRefreshToken(), refresh);
        QVERIFY(SessionManager::isLoggedIn());

        // Clearing and then flushing must remove both tokens and the first part of the split
        // access token.
        SessionManager::clearSession();
        awaitTask(SessionManager::flushTokenWrites());
        KeychainTokenStore store(kService);
        QVERIFY(!awaitTask(store.read("auth")).has_value());
        QVERIFY(!awaitTask(store.read("refreshToken")).has_value());
        QVERIFY(!rawEntry("auth.1").has_value());
    }
};

int main(int argc, char** argv)
{
    // Outside a keyring session: run again inside one.
    if (!qEnvironmentVariableIsSet("VENDROVA_KEYRING_SESSION")) {
        // Without the marker variable the process replaces itself via execv with the with-keyring
        // script, passing the script path first and then this test's own argv; the rerun is told
        // apart only by the variable being set.
        const QByteArray script = qgetenv("VENDROVA_SOURCE_DIR") + "/scripts/with-keyring";
        std::vector<char*> args{const_cast<char*>(script.constData())};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execv(script.constData(), args.data());
        // Reached only if execv fails.
        perror("scripts/with-keyring");
        return 1;
    }
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    TestKeychainStore tc;
    return QTest::qExec(&tc, argc, argv);
}
#include "tst_keychain_store.moc"
