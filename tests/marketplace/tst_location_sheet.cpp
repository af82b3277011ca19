// The location filter sheet as the shopper sees it, offscreen against the
// fake backend's geography: what it shows on opening, the pickers' hints,
// the GPS row, "Apply Location Filters" and Escape.

#include <QGuiApplication>
#include <QtTest>

#include "page_harness.h"
#include "constants/installation_settings.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "my_app.h"
#include "services/location/user_location_service.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// The QML sheet under test, opened by openSheet as a dialog through MyApp::showDialog.
const QUrl kSheet(u"qrc:/activities/marketplace/LocationFilterBottomSheet.qml"_s);
}

// The harness and the service are recreated by init for each test function. sheet and service are
// QPointers, so they become null once their objects are destroyed, and QTRY_VERIFY(!sheet) uses
// that to see the sheet close.
class TestLocationSheet : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    std::unique_ptr<PageHarness> h;
    QPointer<UserLocationService> service;
    QPointer<QObject> sheet;

    QString text(const QString& name) { return h->text(name); }
    // What a picker shows: the chosen entry's name, else its hint.
    QString pickerText(const QString& name)
    {
        // A missing item yields a "<missing name>" text instead of a null access, so the failed
        // comparison names the picker that was absent.
        QQuickItem* item = h->findItem(name + u"Text"_s);
        return item ? item->property("text").toString() : u"<missing %1>"_s.arg(name);
    }
    // Reads the picker's QML canOpen property; freshSheet expects the state and city pickers to
    // report false until the level above them is chosen.
    bool canOpen(const QString& picker) { return h->findItem(picker)->property("canOpen").toBool(); }
    // Opens the picker's searchable sheet, narrows it with `search` and
    // chooses the row of `id`; the sheet closes.
    void pick(const QString& picker, const QString& search, const QString& id)
    {
        // Each picker is a name prefix: clicking its "Box" item opens the searchable sheet, and
        // its "Text" item is what pickerText reads.
        QVERIFY(h->click(h->findItem(picker + u"Box"_s)));
        QQuickItem* field = nullptr;
        // The assignment inside the condition repeats the lookup on every poll, because the search
        // field appears only once the searchable sheet has loaded.
        QTRY_VERIFY_WITH_TIMEOUT((field = h->findItem(u"searchableSheetSearch"_s)) && field->isVisible(), 10000);
        field->setProperty("text", search);
        QQuickItem* row = nullptr;
        // Rows are named searchableRow_ plus the entry's id, so a row that stays visible shows the
        // search text kept that entry.
        QTRY_VERIFY_WITH_TIMEOUT((row = h->findItem(u"searchableRow_"_s + id)) && row->isVisible(), 10000);
        QTest::qWait(300);   // the sheet's opening animation
        QVERIFY(h->click(row));
        // The chosen row vanishing is the sign that the searchable sheet closed, so the next pick
        // starts from the filter sheet alone.
        QTRY_VERIFY_WITH_TIMEOUT(!h->findItem(u"searchableRow_"_s + id), 10000);
    }
    void openSheet()
    {
        sheet = MyApp::showDialog(kSheet);
        QVERIFY(sheet);
        // Waiting for "opened" before any picker is read lets the sheet finish its opening and its
        // first country load.
        QTRY_VERIFY_WITH_TIMEOUT(sheet->property("opened").toBool(), 10000);
    }

private slots:
    void initTestCase()
    {
        // Both the API host and the geography host are routed to the fake backend.
        PageHarness::useBackend(m_backend, PageHarness::ApiHost | PageHarness::GeoHost);
        QVERIFY(PageHarness::startSession());
        // Gives init a /base route to open, and Escape is checked to leave the navigator on it.
        PageHarness::standInRoutes({u"/base"_s});
        m_backend.on("GET", "/api/geo/countries", 200, Fixtures::load(u"geo_countries"_s));
        m_backend.on("GET", "/api/geo/states", 200, Fixtures::load(u"geo_states"_s));
        m_backend.on("GET", "/api/geo/cities", 200, Fixtures::load(u"geo_cities"_s));
        // The IP detection answer is what the service turns into the "Lagos" label that init waits
        // for.
        m_backend.on("GET", "/api/geo/detect-ip", 200, Fixtures::load(u"geo_detect_ip"_s));
    }
    void init()
    {
        h = PageHarness::open({800, 800}, u"/base"_s);
        QVERIFY(h);
        // Clearing stored preferences keeps a location or sort applied by an earlier test from
        // being restored into the new service.
        SessionManager::preferences()->clear();
        // Started: no device (no plugin), so the network estimate.
        service = ServiceRegistry::instance().put(new UserLocationService(), true);
        // Up to 15 seconds for the detect-ip round trip before any test opens the sheet.
        QTRY_COMPARE_WITH_TIMEOUT(service->locationLabel(), u"Lagos"_s, 15000);
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        // Clearing the request log lets requestsTo(...).last() in the next test see only its own
        // requests.
        m_backend.clearLog();
    }

    void freshSheet()
    {
        openSheet();
        QTRY_COMPARE(pickerText(u"countryPicker"_s), u"Select Country"_s);
        QCOMPARE(pickerText(u"statePicker"_s), u"Select Country first"_s);
        QCOMPARE(pickerText(u"cityPicker"_s), u"Select State first"_s);
        QCOMPARE(text(u"radiusText"_s), u"Any Distance"_s);
        // The GPS row follows the service's label (its start estimated Lagos).
        QTRY_COMPARE(text(u"gpsLabel"_s), u"Lagos"_s);
        // On a fresh sheet the slider sits at 100 while the label reads "Any Distance".
        QCOMPARE(h->findItem(u"radiusSlider"_s)->property("value").toDouble(), 100.0);
        QVERIFY(h->findItem(u"sortChip_distance_asc"_s)->property("selected").toBool());
        QVERIFY(canOpen(u"countryPicker"_s));
        QVERIFY(!canOpen(u"statePicker"_s));
        QVERIFY(!canOpen(u"cityPicker"_s));
    }

    // Country, state and city chosen through the pickers' searchable
    // sheets: each choice loads the next list, and "Apply" writes them.
    void choosingThroughThePickers()
    {
        openSheet();
        QTRY_VERIFY(canOpen(u"countryPicker"_s));
        // The padded " GH " still finds Ghana, so the search trims its text and matches country
        // codes as well as names.
        pick(u"countryPicker"_s, u" GH "_s, u"Ghana"_s);   // found by its ISO code, trimmed
        QCOMPARE(pickerText(u"countryPicker"_s), u"🇬🇭 Ghana"_s);
        QTRY_COMPARE(pickerText(u"statePicker"_s), u"Select State"_s);
        // The states request carries the chosen country's id from the fixture as its country_id
        // query value.
        QCOMPARE(m_backend.requestsTo("GET", "/api/geo/states").last().query.value("country_id"), u"83"_s);
        QCOMPARE(pickerText(u"cityPicker"_s), u"Select State first"_s);
        pick(u"statePicker"_s, u"og"_s, u"Ogun"_s);
        QCOMPARE(pickerText(u"statePicker"_s), u"Ogun"_s);
        QTRY_VERIFY(canOpen(u"cityPicker"_s));
        QCOMPARE(m_backend.requestsTo("GET", "/api/geo/cities").last().query.value("state_id"), u"307"_s);
        // An empty search leaves every city row listed.
        pick(u"cityPicker"_s, QString(), u"Surulere"_s);
        QCOMPARE(pickerText(u"cityPicker"_s), u"Surulere"_s);
        // Another country empties the state and the city.
        pick(u"countryPicker"_s, u"nigeria"_s, u"Nigeria"_s);
        QTRY_COMPARE(pickerText(u"statePicker"_s), u"Select State"_s);
        QCOMPARE(pickerText(u"cityPicker"_s), u"Select State first"_s);
        pick(u"statePicker"_s, u"LA"_s, u"Lagos"_s);   // by its state code
        QTRY_VERIFY(canOpen(u"cityPicker"_s));
        pick(u"cityPicker"_s, u"ike"_s, u"Ikeja"_s);
        // Picks are held in the sheet; the service changes only on Apply.
        QVERIFY(!service->country());   // nothing applied yet
        // Emitting the clicked signal directly avoids pointer events on an offscreen window.
        QMetaObject::invokeMethod(h->findItem(u"applyLocationFilters"_s), "clicked");
        QTRY_VERIFY(!sheet);
        QCOMPARE(service->country(), std::optional<QString>(u"Nigeria"_s));
        QCOMPARE(service->state(), std::optional<QString>(u"Lagos"_s));
        QCOMPARE(service->city(), std::optional<QString>(u"Ikeja"_s));
    }

    void restoredValuesAndApply()
    {
        service->setCountry(u"Nigeria"_s);
        service->setState(u"Lagos"_s);
        service->setCity(u"Surulere"_s);
        service->setRadiusKm(25.0);
        // Set before opening, so the sheet must restore every value from the service when it
        // opens.
        service->setSortBy(u"newest"_s);
        openSheet();
        QTRY_COMPARE(pickerText(u"cityPicker"_s), u"Surulere"_s);
        QCOMPARE(pickerText(u"countryPicker"_s), u"🇳🇬 Nigeria"_s);
        QCOMPARE(pickerText(u"statePicker"_s), u"Lagos"_s);
        QCOMPARE(text(u"radiusText"_s), u"Within 25 km"_s);
        QVERIFY(h->findItem(u"sortChip_newest"_s)->property("selected").toBool());

        QMetaObject::invokeMethod(h->findItem(u"sortChip_price_desc"_s), "clicked");
        // Reset All clears the sheet's pickers but writes nothing to the service until Apply, as
        // the next line checks.
        QMetaObject::invokeMethod(h->findItem(u"resetAllButton"_s), "clicked");
        QCOMPARE(service->country(), std::optional<QString>(u"Nigeria"_s));   // nothing applied yet
        QTRY_COMPARE(pickerText(u"countryPicker"_s), u"Select Country"_s);
        // Chosen after the reset, so "popular" is applied while the location fields go empty.
        QMetaObject::invokeMethod(h->findItem(u"sortChip_popular"_s), "clicked");
        QMetaObject::invokeMethod(h->findItem(u"applyLocationFilters"_s), "clicked");
        QTRY_VERIFY(!sheet);   // closed and gone
        // Every location value becomes unset rather than empty, and no radius remains.
        QVERIFY(!service->country() && !service->state() && !service->city() && !service->radiusKm());
        QCOMPARE(service->sortBy(), u"popular"_s);
    }

    void escapeDiscards()
    {
        openSheet();
        QTRY_COMPARE(pickerText(u"countryPicker"_s), u"Select Country"_s);
        QMetaObject::invokeMethod(h->findItem(u"sortChip_newest"_s), "clicked");
        // Escape goes to the window, which closes the sheet without writing the "newest" chip.
        QTest::keyClick(h->window(), Qt::Key_Escape);
        QTRY_VERIFY(!sheet);
        // distance_asc is the sort the fresh service had, since init cleared the stored
        // preferences.
        QCOMPARE(service->sortBy(), u"distance_asc"_s);
        QCOMPARE(Navigator::instance()->currentRoute(), u"/base"_s);   // Escape left no page
    }
};

VENDROVA_TEST_MAIN(TestLocationSheet)
#include "tst_location_sheet.moc"
