// The system's colour scheme read from the desktop portal over a private
// D-Bus session bus. The stand-in portal is this program run again with
// "--fake-portal" (a process of its own, as the real portal is); the test
// steers it through a small control interface.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>
#include <QProcess>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

#include "constants/app_theme.h"
#include "test_env.h"

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kControlPath = QStringLiteral("/control");
const QString kControlInterface = QStringLiteral("com.vendrova.test.PortalControl");
} // namespace

// org.freedesktop.portal.Settings: answers Read for the colour scheme after
// a delay, as a slow portal does.
class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
public:
    uint scheme = 0;
    int delayMs = 0;
    int reads = 0;

public slots:
    QDBusVariant Read(const QString& group, const QString& key, const QDBusMessage& message)
    {
        ++reads;
        message.setDelayedReply(true);
        const bool known = group == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme");
        const uint value = scheme;
        QTimer::singleShot(delayMs, this, [message, known, value] {
            QDBusConnection bus = QDBusConnection::sessionBus();
            if (!known) {
                bus.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                  QStringLiteral("no such setting")));
                return;
            }
            // The portal wraps the value in a second variant.
            const QVariant inner = QVariant::fromValue(QDBusVariant(value));
            bus.send(message.createReply(QVariant::fromValue(QDBusVariant(inner))));
        });
        return {};
    }
};

// What the test asks of the stand-in portal.
class PortalControl : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.vendrova.test.PortalControl")
public:
    explicit PortalControl(FakePortal* portal) : m_portal(portal) {}

public slots:
    void SetScheme(uint scheme, int delayMs)
    {
        m_portal->scheme = scheme;
        m_portal->delayMs = delayMs;
    }
    int Reads() { return m_portal->reads; }
    // The portal announces a new value.
    void Announce(uint scheme)
    {
        m_portal->scheme = scheme;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        QDBusConnection::sessionBus().send(signal);
    }

private:
    FakePortal* m_portal;
};

int runFakePortal(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    FakePortal portal;
    PortalControl control(&portal);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject(kPath, &portal, QDBusConnection::ExportAllSlots)
        || !bus.registerObject(kControlPath, &control, QDBusConnection::ExportAllSlots)
        || !bus.registerService(kService))
        return 1;
    printf("ready\n");
    fflush(stdout);
    return app.exec();
}

class TestThemePortal : public QObject {
    Q_OBJECT
    QProcess m_portal;

    QVariant control(const char* method, const QVariantList& args = {})
    {
        QDBusInterface c(kService, kControlPath, kControlInterface);
        const QDBusMessage reply = c.callWithArgumentList(QDBus::Block, QString::fromLatin1(method), args);
        return reply.arguments().value(0);
    }
    int reads() { return control("Reads").toInt(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "no private session bus");
        m_portal.setProgram(QCoreApplication::applicationFilePath());
        m_portal.setArguments({QStringLiteral("--fake-portal")});
        m_portal.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_portal.start();
        QVERIFY(m_portal.waitForStarted(10000));
        QTRY_VERIFY_WITH_TIMEOUT(m_portal.canReadLine() || m_portal.state() != QProcess::Running, 20000);
        QCOMPARE(m_portal.readLine().trimmed(), QByteArray("ready"));
        // The palette of the offscreen platform is light: the fallback.
        QVERIFY(QGuiApplication::palette().color(QPalette::Window).lightnessF() >= 0.5);
    }

    void cleanupTestCase()
    {
        m_portal.kill();
        m_portal.waitForFinished(5000);
    }

    // The first use of the theme does not wait for the portal: the palette
    // decides until its answer arrives, which then switches the theme, even
    // when it comes much later than a blocking read would have waited.
    void firstReadDoesNotBlock()
    {
        control("SetScheme", {1u, 1500});   // prefers dark, answers after 1.5 s
        AppTheme* theme = AppTheme::instance();
        QVERIFY(!theme->isDark());
        QSignalSpy changed(theme, &AppTheme::changed);
        QTRY_VERIFY_WITH_TIMEOUT(theme->isDark(), 15000);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(reads(), 1);
    }

    // A change the portal announces carries its value: followed without a
    // new reading.
    void announcedChangeIsFollowed()
    {
        AppTheme* theme = AppTheme::instance();
        QTRY_VERIFY_WITH_TIMEOUT(theme->isDark(), 15000);
        const int before = reads();
        control("Announce", {2u});   // prefers light
        QTRY_VERIFY_WITH_TIMEOUT(!theme->isDark(), 10000);
        control("Announce", {1u});
        QTRY_VERIFY_WITH_TIMEOUT(theme->isDark(), 10000);
        QCOMPARE(reads(), before);
        // A saved choice wins over the system.
        theme->setThemeMode(QStringLiteral("light"));
        control("Announce", {1u});
        QTest::qWait(300);
        QVERIFY(!theme->isDark());
        theme->setThemeMode(QString());
        QVERIFY(theme->isDark());
    }

    // Asking again reads the portal again, without waiting for it; the
    // value known so far holds meanwhile. No preference: the palette.
    void refreshReadsAgain_data()
    {
        QTest::addColumn<uint>("scheme");
        QTest::addColumn<bool>("dark");
        QTest::newRow("prefers light") << 2u << false;
        QTest::newRow("prefers dark") << 1u << true;
        QTest::newRow("no preference: the palette") << 0u << false;
    }
    void refreshReadsAgain()
    {
        QFETCH(uint, scheme);
        QFETCH(bool, dark);
        AppTheme* theme = AppTheme::instance();
        const bool before = theme->isDark();
        const int readsBefore = reads();
        control("SetScheme", {scheme, 500});
        theme->refreshSystemTheme();
        QCOMPARE(theme->isDark(), before);
        QTRY_COMPARE_WITH_TIMEOUT(reads(), readsBefore + 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(theme->isDark(), dark, 10000);
    }
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--fake-portal") == 0)
        return runFakePortal(argc, argv);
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
