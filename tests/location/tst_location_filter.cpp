// The location filter sheet's logic against the fake backend's geography:
// the pickers' lists and hints, the slider, the sort, "Reset All" and what
// "Apply Location Filters" writes into the shopper's location.

#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "controllers/marketplace/location_filter_controller.h"
#include "held_answers.h"
#include "location_harness.h"
#include "services/location/user_location_service.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
// Ghana's single state is the answer for country_id 83. kNoList is the empty answer for any other
// country or state.
const QByteArray kGhanaStates = R"({"status":"success","data":[{"id":900,"name":"Greater Accra","state_code":"AA"}]})";
const QByteArray kNoList = R"({"status":"success","data":[]})";
// A country the backend lists without an id, beside one with.
const QByteArray kCountryWithoutId =
    R"({"status":"success","data":[{"name":"Atlantis","iso2":"AT"},{"id":83,"name":"Ghana","iso2":"GH"}]})";

// Lists each entry's id field. The tests compare these ids with place names such as Nigeria or
// Lagos, while the numeric backend ids only show up in request queries such as country_id=161.
QStringList ids(const EntryListModel* entries)
{
    QStringList out;
    for (const QVariant& e : entries->entries())
        out << e.toMap().value("id").toString();
    return out;
}
} // namespace

// init gives each test function a fresh harness, backend routes and service, and cleanup drops
// them. A test may register its own answer for a route before opening the sheet.
class TestLocationFilter : public QObject {
    Q_OBJECT
    std::unique_ptr<LocationHarness> h;
    // The controller reads this service on open and writes to it only on apply.
    std::unique_ptr<UserLocationService> service;

    // Waits up to 20 s for loading to end and returns false on timeout, so a QVERIFY around it
    // fails instead of hanging.
    bool loaded(LocationFilterController& c)
    {
        return QTest::qWaitFor([&] { return !c.isLoading(); }, 20000);
    }

private slots:
    void init()
    {
        h = std::make_unique<LocationHarness>();
        // Ids in the countries fixture matter below: Nigeria's states are asked for with
        // country_id 161 and Ghana's with 83. Any other country, such as Kenya, gets an empty
        // list.
        h->backend.on("GET", "/api/geo/countries", 200, Fixtures::load(u"geo_countries"_s));
        h->backend.on("GET", "/api/geo/states", [](const RecordedRequest& r) {
            return FakeResponse::json(r.query.value("country_id") == "161" ? Fixtures::load(u"geo_states"_s)
                                      : r.query.value("country_id") == "83" ? kGhanaStates
                                                                            : kNoList);
        });
        // Only state_id 306, the id the sheet sends for Lagos, gets cities. Every other state gets
        // none.
        h->backend.on("GET", "/api/geo/cities", [](const RecordedRequest& r) {
            return FakeResponse::json(r.query.value("state_id") == "306" ? Fixtures::load(u"geo_cities"_s) : kNoList);
        });
        service = std::make_unique<UserLocationService>();   // not started: no detection
    }
    void cleanup()
    {
        // The service is dropped before the harness, the reverse of their creation in init.
        service.reset();
        h.reset();
    }

    void freshSheetHints()
    {
        LocationFilterController c(service.get());
        // Before open, the dependent pickers already carry their hints. open starts the country
        // look-up at once, so its loading hint shows before the event loop turns.
        QCOMPARE(c.stateHint(), u"Select Country first"_s);
        QCOMPARE(c.cityHint(), u"Select State first"_s);
        c.open();
        QCOMPARE(c.countryHint(), u"Loading countries..."_s);
        QVERIFY(loaded(c));
        QCOMPARE(c.countryHint(), u"Select Country"_s);
        // Entries keep the fixture's order, not alphabetical order. name puts a flag before the
        // country, and subtitle carries the ISO code.
        QCOMPARE(ids(c.countryEntries()), (QStringList{"Nigeria", "Ghana", "Kenya"}));
        const QVariantMap first = c.countryEntries()->get(0).toMap();
        QCOMPARE(first.value("name").toString(), u"🇳🇬 Nigeria"_s);
        QCOMPARE(first.value("subtitle").toString(), u"NG"_s);
        QVERIFY(!c.stateEnabled());
        QVERIFY(!c.cityEnabled());
        // The slider starts at its end, 100, which means no radius. With no country restored, no
        // state look-up goes out.
        QCOMPARE(c.radiusText(), u"Any Distance"_s);
        QCOMPARE(c.sliderLabel(), u"Any"_s);
        QCOMPARE(c.sliderValue(), 100.0);
        QCOMPARE(h->backend.count("GET", "/api/geo/states"), 0);
    }

    // A sheet opened on a country, state and city restores the three
    // pickers in turn; a country may be stored by its ISO code.
    void restoresPickers_data()
    {
        QTest::addColumn<QString>("country");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QStringList>("expectedStates");
        QTest::addColumn<QStringList>("expectedCities");
        QTest::addColumn<QString>("stateHint");
        QTest::addColumn<QString>("cityHint");
        // Each row stores a country and a state, always with the city Ikeja, and gives the lists
        // and hints the sheet should settle on. An unknown state yields no cities. A country whose
        // states come back empty leaves the state hint at No states available.
        QTest::newRow("all three known") << "Nigeria" << "Lagos" << QStringList{"Lagos", "Ogun", "Federal Capital Territory"}
                                         << QStringList{"Ikeja", "Lagos", "Surulere"} << "Select State" << "Select City";
        QTest::newRow("country by iso2") << "NG" << "Lagos" << QStringList{"Lagos", "Ogun", "Federal Capital Territory"}
                                         << QStringList{"Ikeja", "Lagos", "Surulere"} << "Select State" << "Select City";
        QTest::newRow("state not in the list") << "Nigeria" << "Atlantis" << QStringList{"Lagos", "Ogun", "Federal Capital Territory"}
                                               << QStringList{} << "Select State" << "Select City";
        QTest::newRow("country without states") << "Kenya" << "Nairobi" << QStringList{} << QStringList{}
                                                << "No states available" << "Select City";
    }
    void restoresPickers()
    {
        QFETCH(QString, country);
        QFETCH(QString, state);
        QFETCH(QStringList, expectedStates);
        QFETCH(QStringList, expectedCities);
        QFETCH(QString, stateHint);
        QFETCH(QString, cityHint);
        service->setCountry(country);
        service->setState(state);
        service->setCity(u"Ikeja"_s);
        LocationFilterController c(service.get());
        c.open();
        // The states are waited for first, since the city look-up can only follow them.
        QVERIFY(QTest::qWaitFor([&] { return ids(c.stateEntries()) == expectedStates; }, 20000));
        QVERIFY(QTest::qWaitFor([&] { return ids(c.cityEntries()) == expectedCities && !c.isLoading(); }, 20000));
        // The short pause after both lists settle lets any late answer arrive, so the cities must
        // still match after it.
        QTest::qWait(100);
        QCOMPARE(ids(c.cityEntries()), expectedCities);
        QCOMPARE(c.stateHint(), stateHint);
        QCOMPARE(c.cityHint(), cityHint);
        // A state missing from the list must not send a cities look-up at all.
        if (expectedCities.isEmpty())
            QCOMPARE(h->backend.count("GET", "/api/geo/cities"), 0);

        // Applying without a change writes the same values back.
        QSignalSpy countrySpy(service.get(), &UserLocationService::countryChanged);
        // The stored values come back as they were, so NG stays NG rather than becoming Nigeria,
        // and countryChanged is not emitted.
        c.apply();
        QCOMPARE(service->country(), std::optional<QString>(country));
        QCOMPARE(service->state(), std::optional<QString>(state));
        QCOMPARE(service->city(), std::optional<QString>(u"Ikeja"_s));
        QCOMPARE(countrySpy.count(), 0);
    }

    void choosingACountryClearsTheRest()
    {
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(loaded(c));
        c.selectCountry(u"Nigeria"_s);
        // Right after the choice the states are still loading, and the hint reads No states
        // available, the same text an empty list gives.
        QCOMPARE(c.stateHint(), u"No states available"_s);   // while its states load
        QVERIFY(QTest::qWaitFor([&] { return c.stateEnabled(); }, 20000));
        QCOMPARE(c.stateHint(), u"Select State"_s);
        QCOMPARE(h->backend.requestsTo("GET", "/api/geo/states").last().query.value("country_id"), u"161"_s);
        c.selectState(u"Lagos"_s);
        QVERIFY(QTest::qWaitFor([&] { return c.cityEnabled(); }, 20000));
        c.selectCity(u"Surulere"_s);

        // Choosing another country drops the chosen state and city at once and disables the city
        // picker, before Ghana's states arrive.
        c.selectCountry(u"Ghana"_s);
        QVERIFY(!c.selectedState().isValid());
        QVERIFY(!c.selectedCity().isValid());
        QVERIFY(!c.cityEnabled());
        QVERIFY(QTest::qWaitFor([&] { return ids(c.stateEntries()) == QStringList{"Greater Accra"}; }, 20000));
        QCOMPARE(c.selectedCountryId(), std::optional<QString>(u"83"_s));

        c.selectCountry(u"Kenya"_s);
        QVERIFY(loaded(c));
        // Kenya's empty list leaves the state picker disabled.
        QCOMPARE(c.stateHint(), u"No states available"_s);
        QVERIFY(!c.stateEnabled());
    }

    // A later country's states win even when an earlier country's answer
    // comes last.
    void onlyTheLatestStatesCount()
    {
        // Nigeria's answer is delayed 1.5 s, so Ghana's answer, asked for later, comes back first.
        h->backend.on("GET", "/api/geo/states", [](const RecordedRequest& r) {
            if (r.query.value("country_id") == "161") {
                FakeResponse slow = FakeResponse::json(Fixtures::load(u"geo_states"_s));
                slow.delay = 1500ms;
                return slow;
            }
            return FakeResponse::json(kGhanaStates);
        });
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(loaded(c));
        c.selectCountry(u"Nigeria"_s);
        c.selectCountry(u"Ghana"_s);
        // Three requests are expected: the countries on open, then Nigeria's and Ghana's states.
        // loaded then waits past the slow answer, because a pending request keeps the sheet
        // loading, so the check below sees the late answer ignored.
        QVERIFY(h->backend.waitForRequests(3, 20000));
        QVERIFY(loaded(c));
        QCOMPARE(ids(c.stateEntries()), QStringList{"Greater Accra"});
    }

    // A look-up whose answer is held while the choice changes: the answer,
    // when it comes, no longer counts, yet the sheet shows it is loading
    // until it came back.
    void aHeldAnswerForAnOldChoiceIsDropped_data()
    {
        QTest::addColumn<QString>("held");   // the list whose answer is held
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expectedStates");
        QTest::addColumn<QStringList>("expectedCities");
        // Steps are kind:name, and reset has no name and means Reset All. A held cities answer is
        // always Lagos'; it is replaced by Ogun's empty list, or made stale when the country
        // changes.
        QTest::newRow("another country") << "states" << QStringList{"country:Nigeria", "country:Ghana"}
                                         << QStringList{"Greater Accra"} << QStringList{};
        QTest::newRow("reset all") << "states" << QStringList{"country:Nigeria", "reset"} << QStringList{}
                                   << QStringList{};
        QTest::newRow("another state") << "cities" << QStringList{"country:Nigeria", "state:Lagos", "state:Ogun"}
                                       << QStringList{"Lagos", "Ogun", "Federal Capital Territory"} << QStringList{};
        QTest::newRow("another country under a state")
            << "cities" << QStringList{"country:Nigeria", "state:Lagos", "country:Ghana"} << QStringList{"Greater Accra"}
            << QStringList{};
    }
    void aHeldAnswerForAnOldChoiceIsDropped()
    {
        QFETCH(QString, held);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expectedStates);
        QFETCH(QStringList, expectedCities);
        // The gate holds a response until release. Only the route set in the branch below is held.
        Gate gate;
        // Only Nigeria's states (Lagos' cities) are held.
        if (held == u"states"_s) {
            h->backend.on("GET", "/api/geo/states",
                          [nigeria = gate.hold(FakeResponse::json(Fixtures::load(u"geo_states"_s)))](
                              const RecordedRequest& r) {
                              // Only the request for country_id 161 waits at the gate. Ghana's
                              // answer comes straight away.
                              return r.query.value("country_id") == "161" ? nigeria(r)
                                                                          : FakeResponse::json(kGhanaStates);
                          });
        } else {
            h->backend.on("GET", "/api/geo/cities",
                          [lagos = gate.hold(FakeResponse::json(Fixtures::load(u"geo_cities"_s)))](
                              const RecordedRequest& r) {
                              // Only Lagos' cities, state_id 306, wait at the gate.
                              return r.query.value("state_id") == "306" ? lagos(r) : FakeResponse::json(kNoList);
                          });
        }
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(loaded(c));
        for (const QString& step : steps) {
            // section takes the text after the colon. The reset step has no colon, so it gives an
            // empty name and falls through to resetAll.
            const QString name = step.section(u':', 1);
            if (step.startsWith(u"country:"_s))
                c.selectCountry(name);
            else if (step.startsWith(u"state:"_s))
                c.selectState(name);
            else
                c.resetAll();
            // The state is chosen from the country's listed states.
            if (step == steps.first() && held != u"states"_s)
                QVERIFY(QTest::qWaitFor([&] { return c.stateEnabled() && !c.isLoading(); }, 20000));
        }
        // Every later look-up has come back; the held one has not.
        QVERIFY(QTest::qWaitFor([&] { return ids(c.stateEntries()) == expectedStates; }, 20000));
        // Every list already shows its final content, yet the held request still keeps the sheet
        // loading.
        QVERIFY(c.isLoading());
        gate.release();
        QVERIFY(loaded(c));
        // After release the late answer has come in and changed nothing.
        QCOMPARE(ids(c.stateEntries()), expectedStates);
        QCOMPARE(ids(c.cityEntries()), expectedCities);
    }

    // The lists are the same for anyone: a look-up that comes back after a
    // sign-out is still shown.
    void listsOutliveASignOut()
    {
        Gate gate;
        // The countries are held so that the sign-out happens while the sheet is still loading
        // them.
        h->backend.on("GET", "/api/geo/countries", gate.hold(FakeResponse::json(Fixtures::load(u"geo_countries"_s))));
        service->setCountry(u"Nigeria"_s);
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(c.isLoading());
        // clearSession must move the session generation. The lists still arrive after it, and the
        // restored Nigeria goes on to load its states.
        const quint64 generation = SessionManager::sessionGeneration();
        SessionManager::clearSession();
        QVERIFY(SessionManager::sessionGeneration() != generation);
        gate.release();
        QVERIFY(QTest::qWaitFor([&] { return c.stateEnabled() && !c.isLoading(); }, 20000));
        QCOMPARE(ids(c.countryEntries()), (QStringList{"Nigeria", "Ghana", "Kenya"}));
        QCOMPARE(ids(c.stateEntries()), (QStringList{"Lagos", "Ogun", "Federal Capital Territory"}));
    }

    // A country without an id has no states to look up: no look-up goes
    // out (one without a country would list every country's states).
    void aCountryWithoutAnIdLooksUpNoStates_data()
    {
        QTest::addColumn<bool>("restored");
        QTest::newRow("chosen") << false;
        QTest::newRow("restored by its iso2") << true;
    }
    void aCountryWithoutAnIdLooksUpNoStates()
    {
        QFETCH(bool, restored);
        // Atlantis has no id but has iso2 AT; Ghana has id 83.
        h->backend.on("GET", "/api/geo/countries", 200, kCountryWithoutId);
        if (restored)
            service->setCountry(u"AT"_s);
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(loaded(c));
        if (!restored)
            c.selectCountry(u"Atlantis"_s);
        // With no id, no request is made, so the sheet is not loading and shows the empty-list
        // hint straight away.
        QVERIFY(!c.isLoading());
        QVERIFY(!c.selectedCountryId());
        QCOMPARE(c.stateHint(), u"No states available"_s);
        // Another country is looked up as usual, and then the requests show
        // that none went out for the first.
        c.selectCountry(u"Ghana"_s);
        QVERIFY(QTest::qWaitFor([&] { return c.stateEnabled() && !c.isLoading(); }, 20000));
        const auto lookUps = h->backend.requestsTo("GET", "/api/geo/states");
        // Only Ghana's look-up is recorded.
        QCOMPARE(lookUps.size(), 1);
        QCOMPARE(lookUps.first().query.value("country_id"), u"83"_s);
    }

    // The pickers' entries are models the sheet's fields read: a change of
    // a list replaces its rows at once (nothing doubled), and a country
    // chosen again empties the states before its own come.
    void entriesFollowTheLists()
    {
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(loaded(c));
        // The fixture has three countries. Nigeria's states are three too, and the first shows its
        // state code LA as its subtitle.
        QCOMPARE(c.countryEntries()->count(), 3);
        c.selectCountry(u"Nigeria"_s);
        QVERIFY(QTest::qWaitFor([&] { return c.stateEnabled() && !c.isLoading(); }, 20000));
        QCOMPARE(c.stateEntries()->count(), 3);
        QCOMPARE(c.stateEntries()->get(0).toMap().value("subtitle").toString(), u"LA"_s);
        c.selectCountry(u"Ghana"_s);
        // The old states are cleared synchronously when the country changes, before the new list
        // arrives.
        QCOMPARE(c.stateEntries()->count(), 0);   // Nigeria's states went at once
        QVERIFY(QTest::qWaitFor([&] { return ids(c.stateEntries()) == QStringList{"Greater Accra"}; }, 20000));
        QCOMPARE(ids(c.countryEntries()), (QStringList{"Nigeria", "Ghana", "Kenya"}));
    }

    void slider_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QVariant>("radius");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // 43 comes out as 45, so a position between steps is moved onto a step. The end, 100,
        // gives an invalid radius, shown as Any Distance.
        QTest::newRow("start") << 5.0 << QVariant(5.0) << "Within 5 km" << "5 km";
        QTest::newRow("middle") << 25.0 << QVariant(25.0) << "Within 25 km" << "25 km";
        QTest::newRow("between steps") << 43.0 << QVariant(45.0) << "Within 45 km" << "45 km";
        QTest::newRow("the end is any distance") << 100.0 << QVariant() << "Any Distance" << "Any";
    }
    void slider()
    {
        QFETCH(double, value);
        QFETCH(QVariant, radius);
        QFETCH(QString, text);
        QFETCH(QString, label);
        // Starting from newest makes the switch to distance_asc after the move visible.
        service->setSortBy(u"newest"_s);
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(loaded(c));
        QCOMPARE(c.sortBy(), u"newest"_s);
        c.moveSlider(value);
        QCOMPARE(c.radiusKm(), radius);
        QCOMPARE(c.radiusText(), text);
        QCOMPARE(c.sliderLabel(), label);
        QCOMPARE(c.sortBy(), u"distance_asc"_s);   // any move selects "Nearest to Me"
        c.apply();
        // An invalid radius must leave the service with no radius at all.
        QCOMPARE(service->radiusKm().has_value(), radius.isValid());
        if (radius.isValid())
            QCOMPARE(*service->radiusKm(), radius.toDouble());
        QCOMPARE(service->sortBy(), u"distance_asc"_s);
    }

    // Nothing reaches the service before "Apply"; "Reset All" then leaves
    // no region, no radius and the sort "distance_asc".
    void resetAndApply()
    {
        service->setCountry(u"Nigeria"_s);
        service->setState(u"Lagos"_s);
        service->setCity(u"Ikeja"_s);
        service->setRadiusKm(30.0);
        service->setSortBy(u"price_asc"_s);
        LocationFilterController c(service.get());
        c.open();
        QVERIFY(QTest::qWaitFor([&] { return c.cityEnabled() && !c.isLoading(); }, 20000));
        // Reset All overrides the sort chip chosen just before it.
        c.selectSort(u"popular"_s);
        c.resetAll();
        QVERIFY(!c.stateEnabled());
        QVERIFY(!c.cityEnabled());
        QCOMPARE(c.countryEntries()->count(), 3);   // the countries stay
        // Reset All only changes the sheet; the service keeps its values until apply.
        QCOMPARE(service->country(), std::optional<QString>(u"Nigeria"_s));   // not yet applied
        QCOMPARE(service->sortBy(), u"price_asc"_s);

        QStringList order;
        // One connection per change signal records that signal's name, so the list shows the order
        // in which apply emits them.
        for (auto sig : {&UserLocationService::countryChanged, &UserLocationService::stateChanged,
                         &UserLocationService::cityChanged, &UserLocationService::radiusKmChanged,
                         &UserLocationService::sortByChanged}) {
            const QString name = sig == &UserLocationService::countryChanged ? "country"
                               : sig == &UserLocationService::stateChanged   ? "state"
                               : sig == &UserLocationService::cityChanged    ? "city"
                               : sig == &UserLocationService::radiusKmChanged ? "radius"
                                                                              : "sort";
            connect(service.get(), sig, this, [&order, name] { order << name; });
        }
        c.apply();
        QCOMPARE(order, (QStringList{"country", "state", "city", "radius", "sort"}));
        QVERIFY(!service->country() && !service->state() && !service->city() && !service->radiusKm());
        QCOMPARE(service->sortBy(), u"distance_asc"_s);
        // No region and no radius still count as an active filter while the sort is distance_asc,
        // whereas sortChips shows that newest alone does not.
        QVERIFY(service->hasActiveFilter());
    }

    void sortChips()
    {
        LocationFilterController c(service.get());
        // Every sort key can be chosen without opening the sheet.
        for (const QString& key : {u"newest"_s, u"price_asc"_s, u"price_desc"_s, u"popular"_s, u"distance_asc"_s}) {
            c.selectSort(key);
            QCOMPARE(c.sortBy(), key);
            c.selectSort(key);   // the selected chip stays selected
            QCOMPARE(c.sortBy(), key);
        }
        c.selectSort(u"newest"_s);
        // apply writes the sort even though the sheet was never opened.
        c.apply();
        QCOMPARE(service->sortBy(), u"newest"_s);
        QVERIFY(!service->hasActiveFilter());
    }
};

VENDROVA_TEST_MAIN(TestLocationFilter)
#include "tst_location_filter.moc"
