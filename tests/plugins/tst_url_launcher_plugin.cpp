/*
 * Tests the URL launcher plugin and its client with every scheme the cases use routed to an
 * in-process recorder, so a launch only appends to a list. Each case gets a fresh registrar with
 * the plugin registered and an empty list. The same URL rows are checked once through the client,
 * which refuses early, and once straight on the channel, where the plugin decides alone. Malformed
 * arguments and an unknown method are also sent straight to the channel.
 */
#include <QDesktopServices>
#include <QGuiApplication>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "services/platform/url_launcher.h"
#include "test_env.h"
#include "plugin_test_support.h"
#include "url_launcher/url_launcher_plugin.h"

// Stands in for the browser and the mail program: records what the system
// would have opened.
class Opener : public QObject {
    Q_OBJECT
public:
    // Every URL the system was asked to open, in order; it is cleared before each case.
    QList<QUrl> opened;
public slots:
    // QDesktopServices calls this through the slot name "open" given to setUrlHandler.
    void open(const QUrl& url) { opened.append(url); }
};

class TestUrlLauncherPlugin : public QObject {
    Q_OBJECT
    const QStringList kSchemes{"http", "https", "mailto", "file", "ftp", "javascript", "tel", "data", "smb", "vendrova"};

private slots:
    void initTestCase()
    {
        // Every scheme a case uses goes to the opener, so no test can start
        // a real program.
        for (const QString& scheme : kSchemes)
            QDesktopServices::setUrlHandler(scheme, &m_opener, "open");
    }
    // The handlers are removed before m_opener, which they point at, is destroyed along with the
    // test object.
    void cleanupTestCase()
    {
        for (const QString& scheme : kSchemes)
            QDesktopServices::unsetUrlHandler(scheme);
    }
    void init()
    {
        // Emptied first so that each case counts only its own launches.
        m_opener.opened.clear();
        m_registrar = std::make_unique<TestRegistrar>();
        UrlLauncherPluginRegisterWithRegistrar(m_registrar.get());
    }
    void cleanup() { m_registrar.reset(); }

    void links_data()
    {
        QTest::addColumn<QString>("url");
        // The two columns differ only for the mailto rows, which the plugin opens but the client
        // refuses.
        QTest::addColumn<bool>("allowed");      // by the plugin
        QTest::addColumn<bool>("appAllowed");   // by the application's client
        QTest::newRow("https") << "https://vendrova.com/terms" << true << true;
        QTest::newRow("http with query") << "http://example.com/a?b=c&d=e" << true << true;
        QTest::newRow("upper-case scheme") << "HTTPS://EXAMPLE.COM/x" << true << true;
        // The plugin opens mail links; the application never asks it to.
        QTest::newRow("mailto") << "mailto:support@vendrova.com" << true << false;
        QTest::newRow("mailto with subject") << "mailto:support@vendrova.com?subject=Order%20help" << true << false;
        QTest::newRow("file") << "file:///etc/passwd" << false << false;
        QTest::newRow("javascript") << "javascript:alert(1)" << false << false;
        QTest::newRow("ftp") << "ftp://example.com/x" << false << false;
        QTest::newRow("tel") << "tel:+2348000000000" << false << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false << false;
        QTest::newRow("smb") << "smb://host/share" << false << false;
        QTest::newRow("own scheme") << "vendrova://ref?data=x" << false << false;
        // A mailto with no address, or an http URL with no host, is refused even though its scheme
        // alone would pass.
        QTest::newRow("mailto without address") << "mailto:" << false << false;
        QTest::newRow("http without host") << "http:///path" << false << false;
        QTest::newRow("no scheme") << "example.com/page" << false << false;
        QTest::newRow("empty") << "" << false << false;
    }

    // What the app's client does: refuses early, and the plugin opens.
    void links()
    {
        QFETCH(QString, url);
        QFETCH(bool, appAllowed);
        // Only the client's column counts here, because the client refuses before the plugin is
        // ever asked.
        const bool allowed = appAllowed;
        QCOMPARE(awaitTask(UrlLauncher::canLaunch(url)), allowed);
        // canLaunch only answers and must never open anything.
        QVERIFY(m_opener.opened.isEmpty());
        QCOMPARE(awaitTask(UrlLauncher::launch(url)), allowed);
        if (allowed) {
            QCOMPARE(m_opener.opened.size(), 1);
            QCOMPARE(m_opener.opened.first(), QUrl(url));
        } else {
            QVERIFY(m_opener.opened.isEmpty());
        }
    }

    // The plugin refuses on its own, whatever the caller checked.
    void pluginRefusesOnItsOwn()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        // The channel is called directly, skipping the client's own check, to get the plugin's
        // answer for every row.
        const auto channel = PlatformChannels::channel("url_launcher");
        QVariantMap args{{"url", url}};
        QCOMPARE(awaitTask(channel.invokeMethod("canLaunch", args)).toBool(), allowed);
        QCOMPARE(awaitTask(channel.invokeMethod("launch", args)).toBool(), allowed);
        // An allowed URL is opened exactly once, and only by launch.
        QCOMPARE(m_opener.opened.size(), allowed ? 1 : 0);
    }
    // Reuses the links rows, but this case reads the plugin's column instead of the client's.
    void pluginRefusesOnItsOwn_data() { links_data(); }

    void unusableArguments_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::newRow("no arguments") << QVariant();
        QTest::newRow("no url") << QVariant(QVariantMap{{"link", "https://example.com"}});
        QTest::newRow("url not a text") << QVariant(QVariantMap{{"url", 42}});
        QTest::newRow("url a list") << QVariant(QVariantMap{{"url", QStringList{"https://example.com"}}});
    }
    void unusableArguments()
    {
        QFETCH(QVariant, arguments);
        const auto channel = PlatformChannels::channel("url_launcher");
        // Arguments without a usable url text make launch answer false, without raising an error,
        // and nothing is opened.
        QCOMPARE(awaitTask(channel.invokeMethod("launch", arguments)).toBool(), false);
        QVERIFY(m_opener.opened.isEmpty());
    }

    void unknownMethodIsNotImplemented()
    {
        try {
            awaitTask(PlatformChannels::channel("url_launcher").invokeMethod("closeWebView"));
            QFAIL("an unknown method answered");
        } catch (const engine::MethodError& e) {
            QVERIFY(e.isNotImplemented());
        }
    }

private:
    Opener m_opener;
    std::unique_ptr<TestRegistrar> m_registrar;
};

VENDROVA_TEST_MAIN(TestUrlLauncherPlugin)
#include "tst_url_launcher_plugin.moc"
