// Where the shopper is: the saved position, else the device (geolocator
// plugin over NMEA data), else the backend's network-address estimate;
// the label rules and the filter flag.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "await_task.h"
#include "core/service_registry.h"
#include "location_harness.h"
#include "services/location/user_location_service.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Marks a column as absent: no real coordinate or radius takes this value, so startOrder leaves
// that preference unset and activeFilter turns it into std::nullopt rather than passing it on.
constexpr double kNone = -999;   // table marker: no value
// The position the "fix" receiver reports; every row that ends on the device expects these
// coordinates with the label "Current Location".
const double kGpsLat = 6.6018, kGpsLng = 3.3532;

// Wraps a data object in the backend's success envelope, e.g. estimate("{}") gives
// {"status":"success","data":{}}, so rows can vary the estimate's fields while the outer shape
// stays the same.
QByteArray estimate(const QByteArray& data)
{
    return R"({"status":"success","data":)" + data + "}";
}
} // namespace

// Each test gets a fresh LocationHarness in init and drops it in cleanup, so the receiver mode,
// backend handlers and stored preferences of one row do not reach the next.
class TestUserLocation : public QObject {
    Q_OBJECT
    std::unique_ptr<LocationHarness> h;

    // Waits for the service's start to settle: a position or "Select Location".
    static bool settle(UserLocationService& s)
    {
        // Either outcome ends the wait: a found position or the "Select Location" fallback, as
        // long as detection is over and the label has left the detecting text; after 30 s it
        // returns false and the caller's QVERIFY fails.
        return QTest::qWaitFor([&] { return !s.isDetecting() && s.locationLabel() != UserLocationService::kDetecting; }, 30000);
    }

private slots:
    void init() { h = std::make_unique<LocationHarness>(); }
    void cleanup() { h.reset(); }

    // Each row sets what is stored, how the device behaves and what the estimate answers, then
    // gives the position, label and estimate request count the start must end with; a lat of kNone
    // means no position is expected.
    void startOrder_data()
    {
        QTest::addColumn<double>("savedLat");
        QTest::addColumn<double>("savedLng");
        QTest::addColumn<QString>("savedLabel");   // "-" none stored
        // The mode passed to useReceiver: the rows show "fix" ending on the device, and "silent",
        // "none" and "absent" falling through to the estimate.
        QTest::addColumn<QString>("receiver");
        QTest::addColumn<int>("ipStatus");
        QTest::addColumn<QByteArray>("ipBody");
        QTest::addColumn<double>("lat");
        QTest::addColumn<double>("lng");
        QTest::addColumn<QString>("label");
        QTest::addColumn<int>("ipRequests");

        const QByteArray lagos = Fixtures::load(u"geo_detect_ip"_s);   // city and state both "Lagos"
        QTest::newRow("saved position wins, nothing asked") << 9.0765 << 7.3986 << "Abuja Office" << "fix" << 200 << lagos
                                                            << 9.0765 << 7.3986 << "Abuja Office" << 0;
        // A saved position without a label still wins, and the label falls back to "Nearby Store
        // Area".
        QTest::newRow("saved position without a label") << 9.0765 << 7.3986 << "-" << "fix" << 200 << lagos << 9.0765
                                                        << 7.3986 << "Nearby Store Area" << 0;
        // Both coordinates must be stored for the saved position to count: with only the latitude
        // the device is asked, exactly as with nothing saved.
        QTest::newRow("one saved coordinate only: the device") << 9.0765 << kNone << "Abuja" << "fix" << 200 << lagos
                                                               << kGpsLat << kGpsLng << "Current Location" << 0;
        QTest::newRow("nothing saved: the device") << kNone << kNone << "-" << "fix" << 200 << lagos << kGpsLat << kGpsLng
                                                   << "Current Location" << 0;
        // The silent device costs only the give-up time passed to the service, and then the
        // estimate is asked once.
        QTest::newRow("silent device given up: estimate") << kNone << kNone << "-" << "silent" << 200 << lagos << 6.4541
                                                          << 3.3947 << "Lagos" << 1;
        QTest::newRow("no position source: estimate") << kNone << kNone << "-" << "none" << 200 << lagos << 6.4541 << 3.3947
                                                      << "Lagos" << 1;
        QTest::newRow("no plugin: estimate") << kNone << kNone << "-" << "absent" << 200 << lagos << 6.4541 << 3.3947
                                             << "Lagos" << 1;
        // Device and estimate both failing leaves no position, the "Select Location" label, and
        // still exactly one estimate request.
        QTest::newRow("device silent, estimate fails") << kNone << kNone << "-" << "silent" << 500 << lagos << kNone << kNone
                                                       << "Select Location" << 1;
        QTest::newRow("estimate not JSON") << kNone << kNone << "-" << "none" << 200 << QByteArray("<html>busy</html>")
                                           << kNone << kNone << "Select Location" << 1;
        // A null latitude makes the estimate unusable even with a longitude and a city present.
        QTest::newRow("estimate without coordinates")
            << kNone << kNone << "-" << "none" << 200 << estimate(R"({"city":"Lagos","latitude":null,"longitude":3.39})")
            << kNone << kNone << "Select Location" << 1;
        // Label rules shown by these rows: a city and state that differ give "city, state"; equal
        // ones (the fixture) give the city alone; with no city the state, then the country, then
        // "Estimated Location".
        QTest::newRow("estimate: city and state differ")
            << kNone << kNone << "-" << "none" << 200
            << estimate(R"({"latitude":6.6,"longitude":3.35,"city":"Ikeja","state":"Lagos","country":"Nigeria"})") << 6.6
            << 3.35 << "Ikeja, Lagos" << 1;
        QTest::newRow("estimate: country only")
            << kNone << kNone << "-" << "none" << 200
            << estimate(R"({"latitude":9.1,"longitude":7.4,"city":null,"state":"","country":"Nigeria"})") << 9.1 << 7.4
            << "Nigeria" << 1;
        QTest::newRow("estimate: no names") << kNone << kNone << "-" << "none" << 200
                                            << estimate(R"({"latitude":9.1,"longitude":7.4})") << 9.1 << 7.4
                                            << "Estimated Location" << 1;
        QTest::newRow("estimate: state only") << kNone << kNone << "-" << "none" << 200
                                              << estimate(R"({"latitude":9.1,"longitude":7.4,"state":"Kano"})") << 9.1
                                              << 7.4 << "Kano" << 1;
    }
    void startOrder()
    {
        QFETCH(double, savedLat);
        QFETCH(double, savedLng);
        QFETCH(QString, savedLabel);
        QFETCH(QString, receiver);
        QFETCH(int, ipStatus);
        QFETCH(QByteArray, ipBody);
        QFETCH(double, lat);
        QFETCH(double, lng);
        QFETCH(QString, label);
        QFETCH(int, ipRequests);

        // Stored values go in before the service is built, since onInit reads them; a kNone column
        // leaves the key unset instead of storing the marker.
        QSettings* prefs = SessionManager::preferences();
        if (savedLat != kNone)
            prefs->setValue("user_lat", savedLat);
        if (savedLng != kNone)
            prefs->setValue("user_lng", savedLng);
        if (savedLabel != "-")
            prefs->setValue("user_location_label", savedLabel);
        h->useReceiver(receiver);
        h->backend.on("GET", "/api/geo/detect-ip", ipStatus, ipBody);

        // A short give-up for the silent device; the service's own is 8 s.
        UserLocationService service(nullptr, 400ms);
        // A sort other than distance, so the checks below can tell whether a found position reset
        // it.
        service.setSortBy(u"newest"_s);
        // Bounds the whole start at 15 s, well above the 400 ms device limit used here.
        QElapsedTimer clock;
        clock.start();
        service.onInit();
        QVERIFY(settle(service));
        QVERIFY2(clock.elapsed() < 15000, "the start took too long");

        QCOMPARE(service.locationLabel(), label);
        // No position found: no coordinates, the sort untouched, and no label stored unless the
        // row stored one itself.
        if (lat == kNone) {
            QVERIFY(!service.latitude() && !service.longitude());
            QCOMPARE(service.sortBy(), u"newest"_s);   // nothing found: the sort stays
            QVERIFY(!prefs->contains("user_location_label") || savedLabel != "-");
        } else {
            QVERIFY(service.latitude() && service.longitude());
            QVERIFY2(qAbs(*service.latitude() - lat) < 1e-4, qPrintable(QString::number(*service.latitude())));
            QVERIFY2(qAbs(*service.longitude() - lng) < 1e-4, qPrintable(QString::number(*service.longitude())));
            QCOMPARE(service.sortBy(), u"distance_asc"_s);   // a position resets the sort
            // What was found is what a restart restores.
            QVERIFY(qAbs(prefs->value("user_lat").toDouble() - lat) < 1e-4);
            QVERIFY(qAbs(prefs->value("user_lng").toDouble() - lng) < 1e-4);
            // The stored label is checked only when the position came from somewhere other than a
            // full saved pair; with both coordinates saved the stored label is left as the row set
            // it.
            if (savedLat == kNone || savedLng == kNone)
                QCOMPARE(prefs->value("user_location_label").toString(), label);
        }
        // Zero requests when the saved position or the device answered; each fallback row asks
        // exactly once.
        QCOMPARE(h->backend.count("GET", "/api/geo/detect-ip"), ipRequests);
        if (ipRequests) {
            const RecordedRequest r = h->backend.requestsTo("GET", "/api/geo/detect-ip").first();
            // The estimate is requested without an authorization header.
            QVERIFY(!r.hasHeader("authorization"));
        }
    }

    // The device's limit: a silent receiver costs the limit and no more
    // before the estimate is asked.
    void silentDeviceCostsOnlyItsLimit()
    {
        h->useReceiver(u"silent"_s);
        h->backend.on("GET", "/api/geo/detect-ip", 200, Fixtures::load(u"geo_detect_ip"_s));
        // A 1500 ms device limit, long enough to measure.
        UserLocationService service(nullptr, 1500ms);
        QElapsedTimer clock;
        clock.start();
        service.onInit();
        // The first estimate request marks when the device was given up; the lower bound of 1400
        // ms leaves 100 ms of slack for timer granularity.
        QVERIFY(h->backend.waitForRequests(1, 20000));
        QVERIFY2(clock.elapsed() >= 1400, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(settle(service));
        QCOMPARE(service.locationLabel(), u"Lagos"_s);
    }

    // The estimate is given up after its own 5 s when the backend stalls.
    void stalledEstimateIsGivenUp()
    {
        // "none" so the estimate is asked at once and the timing measures only its own limit.
        h->useReceiver(u"none"_s);
        FakeResponse slow = FakeResponse::json(Fixtures::load(u"geo_detect_ip"_s));
        // A delay longer than the 5 s limit: the answer would still come, so the elapsed check
        // below shows the start ended before it arrived.
        slow.delay = 9000ms;
        h->backend.on("GET", "/api/geo/detect-ip", [slow](const RecordedRequest&) { return slow; });
        // Default construction, so the service's own limits apply.
        UserLocationService service;
        QElapsedTimer clock;
        clock.start();
        service.onInit();
        QVERIFY(settle(service));
        QCOMPARE(service.locationLabel(), u"Select Location"_s);
        QVERIFY2(clock.elapsed() < 8500, qPrintable(QString::number(clock.elapsed())));
    }

    // A failed estimate on its own: the saved position and label stay, detectLocationByIp resolves
    // false, and the detecting flag is down again.
    void failedEstimateKeepsAKnownPosition()
    {
        SessionManager::preferences()->setValue("user_lat", 9.0765);
        SessionManager::preferences()->setValue("user_lng", 7.3986);
        SessionManager::preferences()->setValue("user_location_label", "Abuja Office");
        h->backend.on("GET", "/api/geo/detect-ip", 503, "{}");
        UserLocationService service;
        service.onInit();
        QVERIFY(settle(service));
        QCOMPARE(awaitTask(service.detectLocationByIp()), false);
        QCOMPARE(service.locationLabel(), u"Abuja Office"_s);
        QCOMPARE(*service.latitude(), 9.0765);
        QVERIFY(!service.isDetecting());
    }

    // A forced detection (the sheet's GPS action) replaces a saved position.
    void forcedDetectionReplacesSavedPosition()
    {
        // No label saved, so the start shows the "Nearby Store Area" fallback before the forced
        // detection.
        SessionManager::preferences()->setValue("user_lat", 9.0765);
        SessionManager::preferences()->setValue("user_lng", 7.3986);
        h->useReceiver(u"fix"_s);
        UserLocationService service;
        service.onInit();
        QVERIFY(settle(service));
        QCOMPARE(service.locationLabel(), u"Nearby Store Area"_s);
        // A non-distance sort so the reset after detection is visible.
        service.setSortBy(u"price_desc"_s);
        // The spy is in place before the call so an early finish is not missed.
        QSignalSpy done(&service, &UserLocationService::forcedDetectionFinished);
        service.detectLocationForced();
        QVERIFY(done.wait(20000));
        // The first argument of forcedDetectionFinished is true for a detection that found a
        // position.
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(service.locationLabel(), u"Current Location"_s);
        QVERIFY(qAbs(*service.latitude() - kGpsLat) < 1e-4);
        QCOMPARE(service.sortBy(), u"distance_asc"_s);
        // The forced position also replaces the stored one.
        QVERIFY(qAbs(SessionManager::preferences()->value("user_lat").toDouble() - kGpsLat) < 1e-4);
    }

    // An empty string or kNone means the filter is not set; the rows show the flag false only when
    // nothing is set and the sort is "newest", while "distance_asc" alone counts as active.
    void activeFilter_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("city");
        QTest::addColumn<double>("radius");
        QTest::addColumn<QString>("sort");
        QTest::addColumn<bool>("active");
        QTest::newRow("fresh start: default sort counts") << "" << "" << kNone << "distance_asc" << true;
        QTest::newRow("newest, nothing else") << "" << "" << kNone << "newest" << false;
        QTest::newRow("newest with a country") << "Nigeria" << "" << kNone << "newest" << true;
        QTest::newRow("popular with a city") << "" << "Lagos" << kNone << "popular" << true;
        QTest::newRow("price with a radius") << "" << "" << 25.0 << "price_asc" << true;
    }
    void activeFilter()
    {
        QFETCH(QString, country);
        QFETCH(QString, city);
        QFETCH(double, radius);
        QFETCH(QString, sort);
        QFETCH(bool, active);
        UserLocationService service;   // not started: no detection
        QSignalSpy spy(&service, &UserLocationService::hasActiveFilterChanged);
        // Empty text and kNone become std::nullopt, clearing that filter.
        service.setCountry(country.isEmpty() ? std::nullopt : std::optional<QString>(country));
        service.setCity(city.isEmpty() ? std::nullopt : std::optional<QString>(city));
        service.setRadiusKm(radius == kNone ? std::nullopt : std::optional<double>(radius));
        service.setSortBy(sort);
        QCOMPARE(service.hasActiveFilter(), active);
        // Read through the meta-object as well, so the exposed property agrees with the getter.
        QCOMPARE(service.property("hasActiveFilter").toBool(), active);
        QCOMPARE(spy.count(), active ? 0 : 1);   // it starts active
    }
};

VENDROVA_TEST_MAIN(TestUserLocation)
#include "tst_user_location.moc"
