// The system's colour scheme read from the desktop portal over a private
// D-Bus session bus, with a stand-in portal served by this very thread: a
// reading that blocked the UI thread could never be answered.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

#include "constants/app_theme.h"
#include "test_env.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
} // namespace

// org.freedesktop.portal.Settings: answers Read for the colour scheme after
// a delay, as a slow portal does.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    explicit FakePortal(QDBusConnection connection) : m_connection(connection) {}
    uint scheme = 0;
    int delayMs = 300;
    int reads = 0;

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message)
    {
        ++reads;
        message.setDelayedReply(true);
        const bool known = group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme");
        const uint value = scheme;
        QDBusConnection connection = m_connection;
        QTimer::singleShot(delayMs, this, [connection, message, known, value]() mutable {
            if (!known) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                          QStringLiteral("no such setting")));
                return;
            }
            // The portal wraps the value in a second variant.
            const QVariant inner = QVariant::fromValue(QDBusVariant(value));
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        });
        return {};
    }

private:
    QDBusConnection m_connection;
};

class TestThemePortal : public QObject {
    Q_OBJECT
    std::unique_ptr<FakePortal> m_portal;

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
        QDBusConnection connection = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("portal"));
        QVERIFY(connection.isConnected());
        m_portal = std::make_unique<FakePortal>(connection);
        QVERIFY(connection.registerObject(kPath, m_portal.get(), QDBusConnection::ExportAllSlots));
        QVERIFY(connection.registerService(kService));
        // The palette of the offscreen platform is light: the fallback.
        QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightnessF() >= 0.5);
    }

    // The first use of the theme does not wait for the portal: the palette
    // decides until its answer arrives, which then switches the theme.
    void firstReadDoesNotBlock()
    {
        m_portal->scheme = 1;   // prefers dark
        m_portal->delayMs = 300;
        AppTheme* theme = AppTheme::instance();
        QVERIFY(!theme->isDark());
        QSignalSpy changed(theme, &AppTheme::changed);
        QTRY_VERIFY_WITH_TIMEOUT(theme->isDark(), 10000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(m_portal->reads, 1);
    }

    // Asking again reads the portal again, without waiting for it; the
    // value known so far holds meanwhile.
    void refreshReadsAgain()
    {
        AppTheme* theme = AppTheme::instance();
        QTRY_VERIFY_WITH_TIMEOUT(theme->isDark(), 10000);
        const int reads = m_portal->reads;
        m_portal->scheme = 2;
        m_portal->delayMs = 500;
        theme->refreshSystemTheme();
        QVERIFY(theme->isDark());
        QTRY_VERIFY_WITH_TIMEOUT(!theme->isDark(), 10000);
        QCOMPARE(m_portal->reads, reads + 1);
        // No preference: the palette decides (light here).
        m_portal->scheme = 1;
        theme->refreshSystemTheme();
        QTRY_VERIFY_WITH_TIMEOUT(theme->isDark(), 10000);
        m_portal->scheme = 0;
        theme->refreshSystemTheme();
        QTRY_VERIFY_WITH_TIMEOUT(!theme->isDark(), 10000);
        // A saved choice wins over the system.
        m_portal->scheme = 1;
        theme->setThemeMode(QStringLiteral("light"));
        theme->refreshSystemTheme();
        const int before = m_portal->reads;
        QTRY_VERIFY_WITH_TIMEOUT(m_portal->reads > before, 10000);
        QTest::qWait(m_portal->delayMs + 300);
        QVERIFY(!theme->isDark());
        theme->setThemeMode(QString());
        QVERIFY(theme->isDark());
    }
};

int main(int argc, char** argv)
{
    // Runs itself again inside a D-Bus session of its own, so that no
    // portal of the machine answers.
    if (!qEnvironmentVariableIsSet("VENDROVA_PRIVATE_BUS")) {
        setenv("VENDROVA_PRIVATE_BUS", "1", 1);
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        perror("dbus-run-session");
        return 1;
    }
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    TestThemePortal tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_theme_portal.moc"
