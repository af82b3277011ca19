// The geolocator plugin over Qt Positioning, driven through its channel by
// the app's client, with NMEA data standing in for the receiver.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QtTest>

#include "geolocator/geolocator_plugin.h"
#include "nmea.h"
#include "plugin_test_support.h"
#include "services/platform/geolocator.h"
#include "test_env.h"

using namespace std::chrono_literals;
using Permission = Geolocator::Permission;

class TestGeolocatorPlugin : public QObject {
    Q_OBJECT
private slots:
    void positionFromNmea_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<double>("longitude");
        QTest::newRow("north east (Lagos)") << Nmea::fix("0627.246", 'N', "00323.682", 'E') << 6.4541 << 3.3947;
        QTest::newRow("south west (Buenos Aires)") << Nmea::fix("3436.222", 'S', "05822.926", 'W') << -34.6037 << -58.3821;
        QByteArray noFixFirst = Nmea::sentence("GPRMC,123518,V,,,,,,,230326,,,N");   // receiver still searching
        noFixFirst += Nmea::fix("5130.450", 'N', "00007.560", 'W');
        QTest::newRow("an invalid sentence before the fix") << noFixFirst << 51.5075 << -0.1260;
    }
    void positionFromNmea()
    {
        QFETCH(QByteArray, data);
        QFETCH(double, latitude);
        QFETCH(double, longitude);
        TestRegistrar registrar;
        GeolocatorPlugin plugin(registrar.messenger(), [data](QObject* parent) { return Nmea::replaying(data, parent); });

        QCOMPARE(awaitTask(Geolocator::isLocationServiceEnabled()), true);
        QCOMPARE(awaitTask(Geolocator::checkPermission()), Permission::WhileInUse);
        // No position known before the first fix.
        QVERIFY(!awaitTask(Geolocator::getLastKnownPosition()).has_value());
        const GeoFix fix = awaitTask(Geolocator::getCurrentPosition(8000ms), 20s);
        QVERIFY2(qAbs(fix.latitude - latitude) < 1e-4, qPrintable(QString::number(fix.latitude, 'f', 6)));
        QVERIFY2(qAbs(fix.longitude - longitude) < 1e-4, qPrintable(QString::number(fix.longitude, 'f', 6)));
        // Then the last fix is the last known position.
        const std::optional<GeoFix> last = awaitTask(Geolocator::getLastKnownPosition());
        QVERIFY(last.has_value());
        QCOMPARE(last->latitude, fix.latitude);
        QCOMPARE(last->longitude, fix.longitude);
    }

    // A receiver that stays silent is given up after the caller's limit,
    // with the error "timeout", not left waiting.
    void silentReceiverIsGivenUp_data()
    {
        QTest::addColumn<int>("limitMs");
        QTest::newRow("300 ms") << 300;
        QTest::newRow("1200 ms") << 1200;
    }
    void silentReceiverIsGivenUp()
    {
        QFETCH(int, limitMs);
        TestRegistrar registrar;
        GeolocatorPlugin plugin(registrar.messenger(), [](QObject* parent) { return Nmea::silent(parent); });
        QElapsedTimer clock;
        clock.start();
        try {
            awaitTask(Geolocator::getCurrentPosition(std::chrono::milliseconds(limitMs)), 30s);
            QFAIL("a silent receiver gave a position");
        } catch (const engine::MethodError& e) {
            QCOMPARE(e.code(), QStringLiteral("timeout"));
        }
        // Not before the limit, but for the timers' own slack: Qt's coarse
        // timers (the position source's among them) may fire up to 5 % early.
        QVERIFY2(clock.elapsed() >= limitMs * 95 / 100 - 10, qPrintable(QString::number(clock.elapsed())));
    }

    void noSourceOnTheSystem()
    {
        TestRegistrar registrar;
        GeolocatorPlugin plugin(registrar.messenger(), [](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
        QCOMPARE(awaitTask(Geolocator::isLocationServiceEnabled()), false);
        QCOMPARE(awaitTask(Geolocator::checkPermission()), Permission::Denied);
        QCOMPARE(awaitTask(Geolocator::openLocationSettings()), false);
        QVERIFY(!awaitTask(Geolocator::getLastKnownPosition()).has_value());
        try {
            awaitTask(Geolocator::getCurrentPosition(8000ms));
            QFAIL("a position without a source");
        } catch (const engine::MethodError& e) {
            QCOMPARE(e.code(), QStringLiteral("unavailable"));
        }
    }

    // The system's own source as the registered plugin uses it: without a
    // running GeoClue it must still answer within the limit (a fix where a
    // service does answer).
    void systemSourceAnswersWithinTheLimit()
    {
        TestRegistrar registrar;
        GeolocatorPlugin plugin(registrar.messenger(), &GeolocatorPlugin::systemSource);
        QElapsedTimer clock;
        clock.start();
        try {
            awaitTask(Geolocator::getCurrentPosition(700ms), 30s);
        } catch (const engine::MethodError& e) {
            QVERIFY(e.code() == QLatin1String("timeout") || e.code() == QLatin1String("unavailable"));
        }
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    }

    void registersOnItsChannel()
    {
        TestRegistrar registrar;
        GeolocatorPluginRegisterWithRegistrar(&registrar);
        QCOMPARE(registrar.pluginCount(), 1);
        (void)awaitTask(Geolocator::isLocationServiceEnabled());   // answered, whatever the system has
    }
};

VENDROVA_TEST_MAIN(TestGeolocatorPlugin)
#include "tst_geolocator_plugin.moc"
