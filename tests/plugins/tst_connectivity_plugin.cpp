#include <QGuiApplication>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>
#include <qcoro/qcorotask.h>

#include "connectivity/connectivity_plugin.h"
#include "services/platform/connectivity.h"
#include "test_env.h"
#include "plugin_test_support.h"

using R = QNetworkInformation::Reachability;
using M = QNetworkInformation::TransportMedium;

// A network state the test sets.
class FakeMonitor : public ConnectivityMonitor {
public:
    R reach = R::Online;
    M medium = M::WiFi;
    int starts = 0;
    R reachability() const override { return reach; }
    M transportMedium() const override { return medium; }
    void start() override { ++starts; }
    void set(R r, M m)
    {
        reach = r;
        medium = m;
        emit changed();
    }
};

class TestConnectivityPlugin : public QObject {
    Q_OBJECT
private slots:
    void mapping_data()
    {
        QTest::addColumn<R>("reachability");
        QTest::addColumn<M>("medium");
        QTest::addColumn<QStringList>("status");
        QTest::newRow("online wifi") << R::Online << M::WiFi << QStringList{"wifi"};
        QTest::newRow("online ethernet") << R::Online << M::Ethernet << QStringList{"ethernet"};
        QTest::newRow("online cellular") << R::Online << M::Cellular << QStringList{"mobile"};
        QTest::newRow("online bluetooth") << R::Online << M::Bluetooth << QStringList{"other"};
        QTest::newRow("online, medium unknown (glib)") << R::Online << M::Unknown << QStringList{"other"};
        QTest::newRow("local network only, ethernet") << R::Local << M::Ethernet << QStringList{"ethernet"};
        QTest::newRow("site, wifi") << R::Site << M::WiFi << QStringList{"wifi"};
        QTest::newRow("disconnected wins over medium") << R::Disconnected << M::WiFi << QStringList{"none"};
        QTest::newRow("disconnected, unknown medium") << R::Disconnected << M::Unknown << QStringList{"none"};
        QTest::newRow("nothing known") << R::Unknown << M::Unknown << QStringList{"other"};
    }
    void mapping()
    {
        QFETCH(R, reachability);
        QFETCH(M, medium);
        QFETCH(QStringList, status);
        QCOMPARE(ConnectivityPlugin::statusFor(reachability, medium), status);

        // The same through the channel, as the app sees it.
        TestRegistrar registrar;
        auto monitor = std::make_unique<FakeMonitor>();
        monitor->reach = reachability;
        monitor->medium = medium;
        ConnectivityPlugin plugin(registrar.messenger(), std::move(monitor));
        QCOMPARE(awaitTask(Connectivity::check()), status);
        QCOMPARE(Connectivity::isOnline(status), status != QStringList{"none"});
    }

    void changesReachTheApp()
    {
        TestRegistrar registrar;
        auto owned = std::make_unique<FakeMonitor>();
        FakeMonitor* monitor = owned.get();
        ConnectivityPlugin plugin(registrar.messenger(), std::move(owned));
        Connectivity::instance()->listen();
        QSignalSpy spy(Connectivity::instance(), &Connectivity::changed);

        monitor->set(R::Disconnected, M::WiFi);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{"none"});

        // A medium change alone is a change too.
        monitor->set(R::Online, M::Ethernet);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 2, 5000);
        QCOMPARE(spy.at(1).at(0).toStringList(), QStringList{"ethernet"});
        QCOMPARE(awaitTask(Connectivity::check()), QStringList{"ethernet"});

        // Reachability and medium arrive as separate signals: one that
        // leaves the list as it was is not sent again.
        monitor->set(R::Site, M::Ethernet);
        monitor->set(R::Online, M::WiFi);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 3, 5000);
        QCOMPARE(spy.at(2).at(0).toStringList(), QStringList{"wifi"});
        QTest::qWait(200);
        QCOMPARE(spy.count(), 3);
    }

    // Registered with a window that has not been drawn, the plugin asks the
    // system nothing until the first frame, the app's first check, or the
    // longest wait; what changed before it started is not sent.
    void monitorStartsAfterTheFirstFrame_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("first frame") << "frame";
        QTest::newRow("check before the frame") << "check";
        QTest::newRow("window never drawn") << "never drawn";
        QTest::newRow("window gone undrawn") << "window gone";
    }
    void monitorStartsAfterTheFirstFrame()
    {
        QFETCH(QString, trigger);
        TestRegistrar registrar;
        auto window = std::make_unique<QQuickWindow>();
        window->resize(100, 100);
        auto owned = std::make_unique<FakeMonitor>();
        FakeMonitor* monitor = owned.get();
        ConnectivityPlugin plugin(registrar.messenger(), std::move(owned), window.get());
        Connectivity::instance()->listen();
        QSignalSpy spy(Connectivity::instance(), &Connectivity::changed);
        QVERIFY(!plugin.started());
        QCOMPARE(monitor->starts, 0);

        // A change the monitor reports before it was started is not sent.
        monitor->set(R::Disconnected, M::Unknown);

        QElapsedTimer waited;
        waited.start();
        if (trigger == "frame") {
            QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
            window->show();
            QTRY_VERIFY_WITH_TIMEOUT(swapped.count() > 0, 10000);
            const qint64 swappedAfter = waited.elapsed();
            QTRY_VERIFY_WITH_TIMEOUT(plugin.started(), 10000);
            // Started by the frame, not by the longest wait (which cannot be
            // told apart when the frame itself came that late).
            if (swappedAfter < ConnectivityPlugin::kLongestWaitMs - 500)
                QVERIFY(waited.elapsed() < ConnectivityPlugin::kLongestWaitMs);
        } else if (trigger == "check") {
            QCOMPARE(awaitTask(Connectivity::check()), QStringList{"none"});
            QVERIFY(plugin.started());
            window->show();
            QTest::qWait(300);
        } else if (trigger == "never drawn") {
            QTest::qWait(ConnectivityPlugin::kLongestWaitMs / 2);
            QVERIFY(!plugin.started());
            QTRY_VERIFY_WITH_TIMEOUT(plugin.started(), 10000);
        } else if (trigger == "window gone") {
            window.reset();
            QTRY_VERIFY_WITH_TIMEOUT(plugin.started(), 10000);
        }
        QCOMPARE(monitor->starts, 1);
        QTest::qWait(100);
        QCOMPARE(spy.count(), 0);

        // The state when it started is what the app knows: the same again is
        // not sent, a change is.
        monitor->set(R::Disconnected, M::WiFi);
        monitor->set(R::Online, M::Ethernet);
        QTRY_COMPARE_WITH_TIMEOUT(spy.count(), 1, 5000);
        QCOMPARE(spy.at(0).at(0).toStringList(), QStringList{"ethernet"});
        QCOMPARE(monitor->starts, 1);
    }

    void unknownMethodIsNotImplemented()
    {
        TestRegistrar registrar;
        ConnectivityPlugin plugin(registrar.messenger(), std::make_unique<FakeMonitor>());
        try {
            awaitTask(PlatformChannels::channel("connectivity").invokeMethod("checkAll"));
            QFAIL("an unknown method answered");
        } catch (const engine::MethodError& e) {
            QVERIFY(e.isNotImplemented());
        }
    }

    // The registration function with the machine's own monitor: whichever
    // backend loads, the app gets one valid entry.
    void registeredWithSystemMonitor()
    {
        TestRegistrar registrar;
        ConnectivityPluginRegisterWithRegistrar(&registrar);
        QCOMPARE(registrar.pluginCount(), 1);
        QVERIFY(registrar.messenger()->hasHandler("connectivity"));
        const QStringList status = awaitTask(Connectivity::check());
        QCOMPARE(status.size(), 1);
        const QStringList allowed{"wifi", "ethernet", "mobile", "other", "none"};
        QVERIFY2(allowed.contains(status.first()), qPrintable(status.first()));

        // Without NetworkManager the monitor falls back to glib: with glib
        // installed, some backend is always loaded, once started.
        SystemConnectivityMonitor monitor;
        QVERIFY(monitor.backendName().isEmpty());
        monitor.start();
        if (QNetworkInformation::availableBackends().contains("glib"))
            QVERIFY2(!monitor.backendName().isEmpty(), "no backend loaded although glib is available");
    }
};

VENDROVA_TEST_MAIN(TestConnectivityPlugin)
#include "tst_connectivity_plugin.moc"
