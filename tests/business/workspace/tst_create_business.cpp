// The create-business page, loaded in the shell offscreen against the fake
// backend: the pickers' loads and defaults, validation, the exact creation
// request, the switch into the new business and the route, the business
// missing from the memberships, every failure message, the e-mail dialog,
// and the GPS capture with its network fallback.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>

#include "../lost_answers.h"
#include "await_task.h"
#include "constants/installation_settings.h"
#include "controllers/common/business_controller.h"
#include "controllers/business/workspace/create_business_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "jwt.h"
#include "generated_pictures.h"
#include "my_app.h"
#include "page_checks.h"
#include "fake_geolocator.h"
#include "services/platform/platform_channels.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace pagecheck;

namespace {
// Paths of the three calls a launch makes, in order: create, then read the memberships to find the
// new business, then switch the session to it. The handlers and request counts below key on these
// exact strings.
const QString kCreate = QStringLiteral("/api/business/");
const QString kMemberships = QStringLiteral("/api/business/memberships");
const QString kSwitch = QStringLiteral("/api/business/switch");

// Builds a session token for user u-7, valid for an hour, scoped to businessId. The tests compare
// the stored auth against these strings to tell whether a switch replaced the session.
QString token(const QString& businessId)
{
    // The expiry is an hour ahead of the current second, so the token stays unexpired for the
    // whole test.
    return makeJwt({{"sub", "u-7"}, {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)},
                    {"business_id", businessId}, {"business_name", "Yaba Fresh Mart"}, {"role", "ADMIN"}});
}
} // namespace

// One harness and one page per test function. init resets the backend's handlers, the session and
// the geolocator, so no test sees another's routes or tokens.
class TestCreateBusiness : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Stopped in initTestCase and never started again. Pointing the app at it makes every request
    // fail with no connection, which is the "no connection" row of failures.
    FakeBackend m_dead;
    // Installed on the platform messenger each time a page opens and removed in cleanup. init
    // resets its permission, positions and call log.
    FakeGeolocator m_geo;   // the geolocator plugin's channel
    // The token set in init, scoped to "old-business". expectStayed checks that the session still
    // holds it, and requestBody checks that it went out as the bearer.
    QString m_oldToken;

    // Redirects the app's requests to b. failures calls this only after the page has loaded, so
    // the pickers load from m_backend and only the launch meets the dead backend.
    void useBackend(const FakeBackend& b) { PageHarness::useBackend(b); }
    // Looked up on every call because the controller is registered while the page is on the stack
    // and unregistered once the page leaves. It is null before openPage and after a successful
    // switch.
    CreateBusinessController* controller() { return ServiceRegistry::instance().find<CreateBusinessController>(); }

    // The shell with "/base" under the page.
    std::unique_ptr<PageHarness> openPage(QSize size = {1200, 800})
    {
        // A fresh harness per page, returned to the caller, which keeps the shell alive for as
        // long as it holds it.
        auto h = std::make_unique<PageHarness>();
        // Installed before the shell starts, so any geolocator call the page makes is answered by
        // the fake.
        m_geo.install(PlatformChannels::messenger());
        // nullptr on failure rather than a throw. Every caller wraps the result in QVERIFY(h), so
        // a failed start fails the test cleanly.
        if (!h->start(size, QStringLiteral("/base")))
            return nullptr;
        // Pushed over "/base", so a page that stays leaves a stack of exactly two entries;
        // expectStayed relies on that count.
        Navigator::instance()->pushPage(QUrl(QStringLiteral("qrc:/activities/business/workspace/CreateBusinessActivity.qml")));
        // The controller registers itself when the page is built. Its presence within 10 s is
        // taken as the page being up.
        if (!QTest::qWaitFor([] { return ServiceRegistry::instance().find<CreateBusinessController>() != nullptr; }, 10000))
            return nullptr;
        return h;
    }
    // Waits until the pickers' first loads have landed.
    void waitLoaded()
    {
        // A non-empty currency list means the currencies answered. A non-empty state list means
        // the countries answered too, since the states are asked for with the default country's
        // id.
        QTRY_VERIFY_WITH_TIMEOUT(controller() && !controller()->currencies().isEmpty(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->states().empty(), 10000);
    }
    void type(PageHarness& h, const char* name, const QString& text)
    {
        // Types through the focused input rather than setting the controller's text, so input from
        // the keyboard is what gets trimmed and sent.
        QVERIFY(h.typeText(h.findItem(QLatin1String(name)), text));
    }
    void expectError(const QString& message)
    {
        // An error is a showing snackbar titled "Error", with the given message and the red
        // background.
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing() && Snackbar::instance()->title() == "Error", 10000);
        QCOMPARE(Snackbar::instance()->message(), message);
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), kRed);
    }
    void expectStayed()
    {
        // Still two routes with "/base" underneath, and the auth token untouched: no switch
        // happened and no route was replaced. The loading flag must then clear, so the button is
        // usable again.
        QCOMPARE(Navigator::instance()->stackNames().size(), 2);
        QCOMPARE(Navigator::instance()->stackNames().first(), QStringLiteral("/base"));
        QCOMPARE(SessionManager::getAuth(), m_oldToken);
        QTRY_VERIFY(controller() && !controller()->isLoading());
    }
    // A valid form: name and subdomain only.
    void fillMinimal()
    {
        // Sets the text controllers directly, without the UI. These are the two fields validation
        // requires.
        controller()->nameController()->setText(QStringLiteral("Yaba Fresh Mart"));
        controller()->subdomainController()->setText(QStringLiteral("yaba-fresh"));
    }
    void answerCreated(const QByteArray& created, const QByteArray& memberships)
    {
        // Create answers 201 with created, and every memberships read answers 200 with the given
        // list.
        m_backend.on("POST", kCreate, 201, created);
        m_backend.on("GET", kMemberships, 200, memberships);
    }

private slots:
    void initTestCase()
    {
        // Stopped once for the whole run, so every later use of m_dead finds nothing listening.
        m_dead.stop();
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({"/base", "/business-home", "/profile"});
        // Points the map's tile host at the fake backend, where init registers GeneratedPictures
        // on each test.
        qputenv("VENDROVA_TILE_HOST", m_backend.origin().toUtf8());
    }

    void init()
    {
        // Back to the live backend, since failures may have left the app on m_dead.
        useBackend(m_backend);
        PageHarness::resetApp();
        // Handlers and the request log are cleared before the fixtures are registered again, so
        // the counts and requestsTo in each test see only that test's traffic.
        m_backend.clearHandlers();
        m_backend.clearLog();
        GeneratedPictures::serve(m_backend);
        // Fixture answers for the four picker loads. Individual tests register their own answers
        // for these routes where they need other lists.
        m_backend.on("GET", "/api/business/currencies", 200, Fixtures::load("currencies"));
        m_backend.on("GET", "/api/geo/countries", 200, Fixtures::load("geo_countries"));
        m_backend.on("GET", "/api/geo/states", 200, Fixtures::load("geo_states"));
        m_backend.on("GET", "/api/geo/cities", 200, Fixtures::load("geo_cities"));
        SessionManager::clearSession();
        m_oldToken = token(QStringLiteral("old-business"));
        // A business-scoped access token plus a day-long refresh token, so the session starts
        // valid and scoped to "old-business".
        SessionManager::setAuth(m_oldToken);
        SessionManager::setRefreshToken(makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), 86400, {{"sub", "u-7"}}));
        Snackbar::instance()->dismiss();
        // The geolocator starts out denied with no positions, so the GPS path falls back to the
        // network unless a test grants it.
        m_geo.permission = QStringLiteral("denied");
        m_geo.lastKnown.reset();
        m_geo.current.reset();
        m_geo.calls.clear();
    }
    // Removes the channel openPage installed, so the next test installs it afresh.
    void cleanup() { m_geo.remove(); }

    // The lists load; Nigeria is the default country and its currency the
    // selected one; its states are loaded; the geography reads as chosen.
    void loadsAndDefaults()
    {
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        auto* c = controller();
        // The currencies fixture holds six entries.
        QCOMPARE(c->currencies().size(), 6);
        // The page read the list before it came: the answer shows.
        QCOMPARE(c->currencyItems()->count(), 6);
        // Entries read "CODE (symbol) — name", with Nigeria's currency first.
        QCOMPARE(c->currencyItems()->get(0).toMap().value("name").toString(), QStringLiteral("NGN (₦) — Nigerian Naira"));
        QCOMPARE(c->selectedCurrency(), "NGN");
        QCOMPARE(c->countryName(), "Nigeria");
        // Nigeria, id "161" in the countries fixture, is chosen without any input, and the first
        // states request carried that id.
        QCOMPARE(c->countryId(), "161");
        QCOMPARE(m_backend.requestsTo("GET", "/api/geo/states").first().query.value("country_id"), "161");
        // Cities stay empty until a state is chosen. The location name starts as "Main Store";
        // requestBody shows that a blank one falls back to it.
        QVERIFY(c->cities().empty());
        QCOMPARE(c->locationNameController()->text(), "Main Store");

        // A chosen country's currency (or default currency) is selected;
        // its states replace the list and clear state and city.
        c->chooseState(QStringLiteral("Lagos"));
        // Choosing Lagos starts the cities load. Ikeja, id 76754 in the cities fixture, can only
        // be chosen once that list has arrived.
        QTRY_VERIFY(!c->cities().empty());
        c->chooseCity(QStringLiteral("Ikeja"));
        QCOMPARE(c->cityId(), "76754");
        c->chooseCountry(QStringLiteral("Ghana"));
        // Ghana's currency, GHS, replaces NGN at once. The states request with Ghana's id "83" and
        // the clearing of state, city and cities follow asynchronously, hence the QTRY checks.
        QCOMPARE(c->selectedCurrency(), "GHS");
        QTRY_COMPARE(m_backend.requestsTo("GET", "/api/geo/states").last().query.value("country_id"), "83");
        QTRY_VERIFY(c->stateName().isEmpty() && c->cityName().isEmpty() && c->cities().empty());
        // An unknown name changes nothing.
        c->chooseCountry(QStringLiteral("Atlantis"));
        // The name matches no country, so Ghana stays chosen.
        QCOMPARE(c->countryName(), "Ghana");
    }

    // The phone's example follows the chosen country's dialling code; the
    // pin stays while the country does, and goes when another is chosen,
    // which the page says (an unknown name changes neither). The country,
    // state and city come before the map on the form.
    void countryMovesPhoneHintAndPin()
    {
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        auto* c = controller();
        // Scene y of an item's top-left corner, or -1 when the item is missing, so the next check
        // proves both items exist before their order is compared.
        const auto top = [&](const char* name) {
            QQuickItem* item = h->findItem(QString::fromLatin1(name));
            return item ? item->mapToScene(QPointF(0, 0)).y() : -1.0;
        };
        QVERIFY(top("countryPicker") >= 0 && top("createBusinessMap") >= 0);
        QVERIFY(top("countryPicker") < top("createBusinessMap"));
        QVERIFY(top("cityPicker") < top("createBusinessMap"));
        Snackbar::instance()->dismiss();
        QQuickItem* phone = h->findItem(QStringLiteral("phoneField"));
        QVERIFY(phone);
        QCOMPARE(c->phoneHint(), QStringLiteral("e.g. +234 800 000 0000"));
        QCOMPARE(phone->property("placeholder").toString(), QStringLiteral("e.g. +234 800 000 0000"));
        // Counts coordinatesChanged emissions, to tell a kept pin from a dropped one.
        QSignalSpy pinMoves(c, &CreateBusinessController::coordinatesChanged);
        c->setPin(6.5, 3.375);
        // Choosing the country already chosen keeps the pin. The single signal is setPin's own.
        c->chooseCountry(QStringLiteral("Nigeria"));
        QCOMPARE(c->latitude(), QVariant(6.5));
        QCOMPARE(pinMoves.size(), 1);

        QQuickItem* mapStatus = h->findItem(QStringLiteral("createBusinessMap"))->findChild<QQuickItem*>(QStringLiteral("mapStatusText"));
        QVERIFY(mapStatus);
        // The map's status shows the pin to four decimals, so 6.5 reads "6.5000". No snackbar
        // followed the repeated Nigeria choice.
        QTRY_VERIFY(mapStatus->property("text").toString().startsWith(QStringLiteral("Pin: 6.5000")));
        QVERIFY(!Snackbar::instance()->isShowing());
        // A different country clears both coordinates, emits the second signal and explains itself
        // in a snackbar that names the new country.
        c->chooseCountry(QStringLiteral("Ghana"));
        QVERIFY(!c->latitude().isValid());
        QVERIFY(!c->longitude().isValid());
        QCOMPARE(pinMoves.size(), 2);
        QVERIFY(Snackbar::instance()->isShowing());
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Map Pin Removed"));
        QCOMPARE(Snackbar::instance()->message(),
                 QStringLiteral("The pin was placed before Ghana was chosen. Place it again on the map."));
        // Without a pin, another country says nothing of one.
        Snackbar::instance()->dismiss();
        // Kenya while there is no pin shows nothing.
        c->chooseCountry(QStringLiteral("Kenya"));
        QVERIFY(!Snackbar::instance()->isShowing());
        c->chooseCountry(QStringLiteral("Ghana"));
        // The map shows no pin either.
        QTRY_COMPARE(mapStatus->property("text").toString(), QStringLiteral("Tap or drag marker to set store location"));
        // Ghana's dialling code, 233, goes into both the controller's hint and the field's
        // placeholder.
        QCOMPARE(c->phoneHint(), QStringLiteral("e.g. +233 800 000 0000"));
        QTRY_COMPARE(phone->property("placeholder").toString(), QStringLiteral("e.g. +233 800 000 0000"));
        // An unknown country name keeps a pin placed after Ghana and leaves Ghana's hint in place.
        c->setPin(5.6, -0.19);
        c->chooseCountry(QStringLiteral("Atlantis"));
        QCOMPARE(c->latitude(), QVariant(5.6));
        QCOMPARE(c->phoneHint(), QStringLiteral("e.g. +233 800 000 0000"));
    }

    void phoneHintFor_data()
    {
        QTest::addColumn<QString>("iso2");
        QTest::addColumn<QString>("hint");
        QTest::newRow("Nigeria") << "NG" << "e.g. +234 800 000 0000";
        // The code is matched without regard to case. An unknown or empty code falls back to
        // Nigeria's +234.
        QTest::newRow("Ghana, lower case") << "gh" << "e.g. +233 800 000 0000";
        QTest::newRow("Kenya") << "KE" << "e.g. +254 800 000 0000";
        QTest::newRow("unknown code") << "XL" << "e.g. +234 800 000 0000";
        QTest::newRow("none") << "" << "e.g. +234 800 000 0000";
    }
    void phoneHintFor()
    {
        QFETCH(QString, iso2);
        QFETCH(QString, hint);
        // Static, so no page is needed for these rows.
        QCOMPARE(CreateBusinessController::phoneHintFor(iso2), hint);
    }

    // Dragging the map up or down pans the map; the page around it does
    // not scroll.
    void mapDragPansMapNotPage_data()
    {
        QTest::addColumn<int>("dy");
        QTest::newRow("up") << -120;
        QTest::newRow("down") << 120;
    }
    void mapDragPansMapNotPage()
    {
        QFETCH(int, dy);
        // A window of 450 by 700 is short enough that the form scrolls.
        auto h = openPage(QSize(450, 700));
        QVERIFY(h);
        waitLoaded();
        // Waits for the layout to settle before positions are measured.
        QVERIFY(h->waitIdle());
        QQuickItem* map = h->findItem(QStringLiteral("createBusinessMap"));
        QVERIFY(map);
        QQuickItem* flick = nullptr;
        // Walks up from the map to the first enclosing Flickable, which is the page's scroller.
        for (QQuickItem* p = map->parentItem(); p && !flick; p = p->parentItem())
            if (p->inherits("QQuickFlickable"))
                flick = p;
        QVERIFY(flick);
        // The map in the middle of the window, room to scroll both ways.
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        // Scrolls so the map's centre sits at the viewport's centre. For example, a map at content
        // y 900, 300 high, in a 700-high view gives 900 − 350 + 150 = 700. A result above zero
        // proves the page can scroll both ways.
        const double mapY = map->mapToItem(content, QPointF(0, 0)).y();
        flick->setProperty("contentY", mapY - flick->height() / 2 + map->height() / 2);
        const double scrolled = flick->property("contentY").toDouble();
        QVERIFY(scrolled > 0);
        auto* viewport = map->property("viewport").value<QObject*>();
        QVERIFY(viewport);
        const double latitude = viewport->property("centerLatitude").toDouble();
        // The press lands a third of the way across the map, at half its height.
        const QPointF from = map->mapToScene(QPointF(map->width() / 3, map->height() / 2));
        QTest::mousePress(h->window(), Qt::LeftButton, {}, from.toPoint());
        // Eight steps of dy/8, which is 15 px for 120, each 16 ms apart, so the drag arrives as a
        // steady gesture rather than one jump.
        for (int i = 1; i <= 8; ++i)
            QTest::mouseMove(h->window(), (from + QPointF(0, dy * i / 8.0)).toPoint(), 16);
        QTest::mouseRelease(h->window(), Qt::LeftButton, {}, (from + QPointF(0, dy)).toPoint(), 16);
        // Waits for any scroll to finish before comparing. contentY must be exactly what it was,
        // so the page took none of the drag.
        QTRY_VERIFY(!flick->property("moving").toBool());
        QCOMPARE(flick->property("contentY").toDouble(), scrolled);
        // Dragged down, the view looks further north.
        const double moved = viewport->property("centerLatitude").toDouble() - latitude;
        QVERIFY2(dy > 0 ? moved > 0 : moved < 0, qPrintable(QString::number(moved)));
    }

    // The pickers open their sheet; a chosen country loads its states, a
    // chosen state its cities; the fields show the chosen names.
    void pickersThroughSheets()
    {
        auto h = openPage(QSize(450, 800));
        QVERIFY(h);
        waitLoaded();
        // The city picker does not open before a state is chosen.
        QVERIFY(!h->findItem(QStringLiteral("cityPicker"))->property("canOpen").toBool());
        // Opens the picker's "Box", waits for the row "searchableRow_<entry>" to show, lets the
        // sheet finish opening, taps the row, then waits for the row to vanish, which means the
        // sheet has closed.
        const auto pick = [&](const char* picker, const QString& entry) {
            QVERIFY(h->clickInView(h->findItem(QLatin1String(picker) + QStringLiteral("Box"))));
            QQuickItem* row = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT((row = h->findItem(QStringLiteral("searchableRow_") + entry)) && row->isVisible(), 10000);
            QTest::qWait(300);   // the sheet's opening animation
            QVERIFY(h->clickInView(row));
            QTRY_VERIFY_WITH_TIMEOUT(!h->findItem(QStringLiteral("searchableRow_") + entry), 10000);
        };
        pick("countryPicker", QStringLiteral("Ghana"));
        // Choosing through the sheet does what chooseCountry does: id "83", GHS chosen, and the
        // currency field showing the formatted GHS entry.
        QCOMPARE(controller()->countryId(), "83");
        QCOMPARE(controller()->selectedCurrency(), "GHS");
        QCOMPARE(h->findItem(QStringLiteral("currencyPickerText"))->property("text").toString(), "GHS (GH₵) — Ghanaian Cedi");
        QTRY_COMPARE(m_backend.requestsTo("GET", "/api/geo/states").last().query.value("country_id"), "83");
        // Ogun's id, 307 in the states fixture, is sent as state_id for the cities load. Only once
        // those cities arrive may the city picker open.
        pick("statePicker", QStringLiteral("Ogun"));
        QTRY_COMPARE(m_backend.requestsTo("GET", "/api/geo/cities").last().query.value("state_id"), "307");
        QTRY_VERIFY(h->findItem(QStringLiteral("cityPicker"))->property("canOpen").toBool());
        pick("cityPicker", QStringLiteral("Surulere"));
        QCOMPARE(controller()->cityName(), "Surulere");
        QCOMPARE(h->findItem(QStringLiteral("statePickerText"))->property("text").toString(), "Ogun");
        QCOMPARE(h->findItem(QStringLiteral("cityPickerText"))->property("text").toString(), "Surulere");
    }

    // Empty name or subdomain: the message and nothing sent.
    void validation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("subdomain");
        // Whitespace-only counts as empty, so the values are trimmed before the check.
        QTest::newRow("no name") << "  " << "shop";
        QTest::newRow("no subdomain") << "Shop" << " ";
    }
    void validation()
    {
        QFETCH(QString, name);
        QFETCH(QString, subdomain);
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        controller()->nameController()->setText(name);
        controller()->subdomainController()->setText(subdomain);
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        expectError(QStringLiteral("Please enter business name and subdomain"));
        // A failed validation sends no create request at all.
        QCOMPARE(m_backend.count("POST", kCreate), 0);
    }

    // The request body, key for key, from what the page holds.
    void requestBody_data()
    {
        // Selects the setup in requestBody: 0 fills every field, 1 blanks the location with no
        // pin, 2 picks a city whose id is not numeric, 3 has the currencies fail and offers one
        // country with no currency.
        QTest::addColumn<int>("shape");
        QTest::addColumn<QByteArray>("body");
        // Every value trimmed and the subdomain lowercased, so " Yaba-Fresh " becomes
        // "yaba-fresh". formatted_address repeats address. city_id goes out as a number while
        // country_id stays a string.
        QTest::newRow("everything") << 0 << J(
            "{'business_name':'Yaba Fresh Mart','subdomain':'yaba-fresh','default_currency':'NGN',"
            "'location_name':'Yaba Outlet','address':'12 Herbert Macaulay Way','formatted_address':'12 Herbert Macaulay Way',"
            "'latitude':6.5,'longitude':3.375,'city_id':76754,'country_id':'161','state':'Lagos','city':'Ikeja',"
            "'phone':'+234 800 000 0000'}");
        // A blank location name falls back to "Main Store". With no pin and no state, the
        // coordinates, state, city and city_id keys are all left out, while the empty address and
        // phone are still sent.
        QTest::newRow("blank location, no pin") << 1 << J(
            "{'business_name':'Yaba Fresh Mart','subdomain':'yaba-fresh','default_currency':'NGN',"
            "'location_name':'Main Store','address':'','formatted_address':'','country_id':'161','phone':''}");
        // "ot-1" is not an integer, so city_id is left out, but the state and city names are still
        // sent.
        QTest::newRow("city id not an integer") << 2 << J(
            "{'business_name':'Yaba Fresh Mart','subdomain':'yaba-fresh','default_currency':'NGN',"
            "'location_name':'Main Store','address':'','formatted_address':'','country_id':'161','state':'Lagos',"
            "'city':'Old Town','phone':''}");
        // No default_currency key when no currency is selected. Xland's id "X1" is still sent as
        // given.
        QTest::newRow("no currency, country without one") << 3 << J(
            "{'business_name':'Yaba Fresh Mart','subdomain':'yaba-fresh','location_name':'Main Store','address':'',"
            "'formatted_address':'','country_id':'X1','phone':''}");
    }
    void requestBody()
    {
        QFETCH(int, shape);
        QFETCH(QByteArray, body);
        // The cities answer offers only Old Town, with id "ot-1".
        if (shape == 2)
            m_backend.on("GET", "/api/geo/cities", 200, J("{'status':'success','data':[{'id':'ot-1','name':'Old Town'}]}"));
        if (shape == 3) {
            // The currencies fail, and Xland, with iso2 XL and no currency, is the only country
            // offered.
            m_backend.on("GET", "/api/business/currencies", 500, "{}");
            m_backend.on("GET", "/api/geo/countries", 200, J("{'status':'success','data':[{'id':'X1','name':'Xland','iso2':'XL'}]}"));
        }
        // The create is refused, so each row ends with the page kept and can check that nothing
        // else changed. The request itself is what is under test.
        m_backend.on("POST", kCreate, 400, J("{'status':'error','message':'Subdomain taken'}"));
        auto h = openPage();
        QVERIFY(h);
        auto* c = controller();
        // waitLoaded requires currencies, which never arrive here, so this row waits for Xland to
        // become the default instead.
        if (shape == 3)
            QTRY_VERIFY_WITH_TIMEOUT(c->countryName() == "Xland", 10000);
        else
            waitLoaded();
        if (shape == 0 || shape == 2) {
            c->chooseState(QStringLiteral("Lagos"));
            QTRY_VERIFY(!c->cities().empty());
            c->chooseCity(shape == 0 ? QStringLiteral("Ikeja") : QStringLiteral("Old Town"));
        }
        if (shape == 0) {
            // Typed with surrounding spaces and mixed case, so the body checks the trimming and
            // the lowercasing.
            type(*h, "businessNameFieldInput", QStringLiteral("  Yaba Fresh Mart "));
            type(*h, "subdomainFieldInput", QStringLiteral(" Yaba-Fresh "));
            controller()->locationNameController()->setText(QStringLiteral(" Yaba Outlet "));
            controller()->addressController()->setText(QStringLiteral(" 12 Herbert Macaulay Way "));
            controller()->phoneController()->setText(QStringLiteral("+234 800 000 0000 "));
            c->setPin(6.5, 3.375);
        } else {
            fillMinimal();
            controller()->locationNameController()->setText(QStringLiteral("   "));
        }
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        // Exactly one create request per press.
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kCreate), 1, 10000);
        const auto request = m_backend.requestsTo("POST", kCreate).first();
        // Compared byte for byte, so key order and number formatting are part of the expectation.
        QCOMPARE(request.body, body);
        // The create goes out under the old session's token, before any switch.
        QCOMPARE(request.header("Authorization"), "Bearer " + m_oldToken);
        expectError(QStringLiteral("Subdomain taken"));
        expectStayed();
    }

    // Created: the business is found among the memberships and switched to;
    // the session takes the switch's token and the business home replaces
    // every route.
    void successSwitches_data()
    {
        QTest::addColumn<QByteArray>("created");
        // The created answer carries a token in data, at the top level, or nowhere. In every case
        // the session ends with the switch's token, so no token from the created answer is what it
        // keeps.
        QTest::newRow("token in data") << Fixtures::load("create_tenant");
        QTest::newRow("top-level token") << J("{'status':'success','data':{'business_id':'5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14'},'access_token':'t'}");
        QTest::newRow("no token") << J("{'status':'success','data':{'business_id':'5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14'}}");
    }
    void successSwitches()
    {
        QFETCH(QByteArray, created);
        const QString id = QStringLiteral("5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14");
        const QString scoped = token(id);
        // The new business is listed after another one, so it has to be found by its id rather
        // than by position.
        answerCreated(created, J("[{'business_id':'other','name':'Other','role':'ADMIN','is_active':true},"
                                 "{'business_id':'5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14','name':'Yaba Fresh Mart',"
                                 "'role':'ADMIN','is_active':true}]"));
        m_backend.on("POST", kSwitch, 200,
                     QJsonDocument(QJsonObject{{"status", "success"}, {"access_token", scoped}}).toJson(QJsonDocument::Compact));
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        fillMinimal();
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        // After the switch, "/business-home" is the only route left.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/business-home"}, 10000);
        // The switch names the id from the created answer.
        QCOMPARE(m_backend.requestsTo("POST", kSwitch).first().body, J("{'business_id':'5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14'}"));
        QCOMPARE(SessionManager::getAuth(), scoped);
        QCOMPARE(SessionManager::getBusinessId(), id);
        QCOMPARE(m_backend.count("POST", kCreate), 1);
        // The page and its controller went with the stack.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<CreateBusinessController>());
    }

    // Created, the answer naming no id: the business is found by its name,
    // the newest of that name (a namesake the account had before, listed
    // after it, is not taken); when the new one cannot be told apart,
    // nothing is switched to and an error is shown.
    void newestOfTheName_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("expected");   // empty: none chosen
        // The old namesake was already in the account's list before creation, so the one that was
        // not, new-yaba, is taken even though both share the name.
        QTest::newRow("older namesake listed last")
            << J("[{'business_id':'old-yaba','name':'Yaba Fresh Mart','role':'ADMIN'}]")
            << J("[{'business_id':'new-yaba','name':'Yaba Fresh Mart','role':'ADMIN'},"
                 "{'business_id':'old-yaba','name':'Yaba Fresh Mart','role':'ADMIN'}]")
            << "new-yaba";
        // There is no earlier list to compare against, so the later start time decides between the
        // two namesakes. "Other" started later still but carries another name.
        QTest::newRow("by when each began")
            << J("[]")
            << J("[{'business_id':'new-yaba','name':'Yaba Fresh Mart','created_at':'2026-12-01T10:00:00Z'},"
                 "{'business_id':'other','name':'Other','created_at':'2027-01-01T10:00:00Z'},"
                 "{'business_id':'old-yaba','name':'Yaba Fresh Mart','created_at':'2025-03-01T10:00:00+01:00'}]")
            << "new-yaba";
        // Two namesakes with no earlier list and no start times: neither can be chosen.
        QTest::newRow("cannot be told apart")
            << J("[]")
            << J("[{'business_id':'yaba-1','name':'Yaba Fresh Mart'},{'business_id':'yaba-2','name':'Yaba Fresh Mart'}]")
            << "";
    }
    void newestOfTheName()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        QFETCH(QString, expected);
        // Shared by the two handlers below, so the memberships answer can tell whether the create
        // has run. It is atomic so it can be read from wherever the handlers run.
        auto created = std::make_shared<std::atomic<bool>>(false);
        m_backend.on("POST", kCreate, [created](const RecordedRequest&) {
            *created = true;
            // The success answer names no business id, which forces the lookup by name.
            return FakeResponse{201, J("{'status':'success','data':{}}")};
        });
        m_backend.on("GET", kMemberships, [created, before, after](const RecordedRequest&) {
            // Before the create, the memberships read returns "before"; after it, "after".
            return FakeResponse{200, *created ? after : before};
        });
        // The switch token is scoped to the expected id. For the row with no expected business,
        // the switch must never be called.
        m_backend.on("POST", kSwitch, 200,
                     QJsonDocument(QJsonObject{{"status", "success"}, {"access_token", token(expected)}})
                         .toJson(QJsonDocument::Compact));
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        // What the account had before (the marketplace home fetched it).
        auto* business = ServiceRegistry::instance().find<BusinessController>();
        QVERIFY(business);
        // awaitTask waits for the read, so the controller holds the "before" list before Launch is
        // pressed.
        awaitTask(business->fetchMemberships());
        fillMinimal();
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        if (expected.isEmpty()) {
            expectError(QStringLiteral("Your business was created, but it could not be opened. Please switch to it from your businesses."));
            QCOMPARE(m_backend.count("POST", kSwitch), 0);
            expectStayed();
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/business-home"}, 10000);
        // The switch names the business chosen by this row.
        QCOMPARE(m_backend.requestsTo("POST", kSwitch).first().body,
                 QJsonDocument(QJsonObject{{"business_id", expected}}).toJson(QJsonDocument::Compact));
    }

    // Created, but not among the memberships (or they cannot be read): an
    // error, no switch, the page stays.
    void notInMemberships_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("memberships");
        // Readable, but the list names only Other.
        QTest::newRow("missing") << 200 << J("{'status':'success','data':[{'business_id':'other','name':'Other'}]}");
        // The memberships read itself fails.
        QTest::newRow("unreadable") << 500 << J("{'status':'error'}");
    }
    void notInMemberships()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, memberships);
        m_backend.on("POST", kCreate, 201, Fixtures::load("create_tenant"));
        m_backend.on("GET", kMemberships, status, memberships);
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        fillMinimal();
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        expectError(QStringLiteral("Your business was created, but it could not be opened. Please switch to it from your businesses."));
        QCOMPARE(m_backend.count("POST", kSwitch), 0);
        expectStayed();
        // The controller's errorMessage holds the same text the snackbar shows.
        QCOMPARE(controller()->errorMessage(), Snackbar::instance()->message());
    }

    // Refusals and failures: the message shown, the page kept as typed.
    void failures_data()
    {
        // A status of 0 goes with dead, meaning nothing is listening. -1 means the create is taken
        // but its answer is cut.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("switchAnswer");
        QTest::addColumn<bool>("dead");
        QTest::addColumn<QString>("message");
        // An empty switch answer means no switch handlers are registered for that row.
        const QByteArray members = "";
        QTest::newRow("backend message") << 409 << J("{'status':'error','message':'Subdomain already taken'}") << members
                                         << false << "Subdomain already taken";
        QTest::newRow("no message") << 400 << J("{'status':'error'}") << members << false << "Failed to create business";
        // A refusal whose body is not JSON gets a message of its own.
        QTest::newRow("refused, not JSON") << 400 << QByteArray("<html>") << members << false << "Invalid response format";
        QTest::newRow("no connection") << 0 << QByteArray() << members << true << "An unexpected error occurred";
        // The backend may have created it: the member is told to look first.
        QTest::newRow("answer lost") << -1 << Fixtures::load("create_tenant") << members << false
                                     << "Could not confirm that your business was created. Check your businesses "
                                        "before trying again.";
        // Both switch rows create successfully; the switch's own message is shown, or a generic
        // one when the switch answer lacks a token.
        QTest::newRow("switch refused") << 201 << Fixtures::load("create_tenant")
                                        << J("{'status':'error','message':'Not a member'}") << false << "Not a member";
        QTest::newRow("switch without token") << 201 << Fixtures::load("create_tenant") << J("{'status':'success'}")
                                              << false << "Failed to switch business";
    }
    void failures()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, switchAnswer);
        QFETCH(bool, dead);
        QFETCH(QString, message);
        if (status < 0) {
            // Taken by the backend, its answer lost on the way.
            FakeResponse lost = FakeResponse::json(201, answer);
            lost.cutAfter = 0;
            m_backend.on("POST", kCreate, [lost](const RecordedRequest&) { return lost; });
        } else {
            m_backend.on("POST", kCreate, status, answer);
        }
        // Memberships for the rows that read them, among them the re-read after a lost answer.
        m_backend.on("GET", kMemberships, 200, Fixtures::load("memberships"));
        if (!switchAnswer.isEmpty()) {
            // For the switch rows, the list holds the created id, so the flow gets as far as the
            // switch.
            m_backend.on("GET", kMemberships, 200, J("[{'business_id':'5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14','name':'N'}]"));
            m_backend.on("POST", kSwitch, 200, switchAnswer);
        }
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        fillMinimal();
        // Swapped only after the page has loaded, so the pickers are filled and only the launch
        // fails. m_backend then counts no create.
        if (dead)
            useBackend(m_dead);
        // The number of memberships reads before the press, as the baseline for the re-read check.
        const int membershipReads = m_backend.count("GET", kMemberships);
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        expectError(message);
        expectStayed();
        // The typed name is kept and the button enabled again, so the member can retry without
        // retyping.
        QCOMPARE(h->findItem(QStringLiteral("businessNameFieldInput"))->property("text").toString(), "Yaba Fresh Mart");
        QVERIFY(h->findItem(QStringLiteral("launchButton"))->isEnabled());
        QCOMPARE(m_backend.count("POST", kCreate), dead ? 0 : 1);
        // After a lost answer the memberships are read again, so that a
        // business created meanwhile shows.
        if (status < 0)
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kMemberships), membershipReads + 1, 10000);
    }

    // The backend creates the business and its answer is lost or cannot be
    // read; Launch is pressed twice. One business is made (a repeat of the
    // subdomain would be refused), the memberships are read again, and the
    // new business found there is opened. No parser's words are shown.
    void answerLostOpensTheNewBusiness_data()
    {
        // One row for each way lostanswers::after damages the create_tenant answer.
        QTest::addColumn<FakeResponse>("answer");
        for (const auto& [name, answer] : lostanswers::after(Fixtures::load("create_tenant")))
            QTest::newRow(qPrintable(name)) << answer;
    }
    void answerLostOpensTheNewBusiness()
    {
        QFETCH(FakeResponse, answer);
        const QString id = QStringLiteral("5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14");
        // Counts create calls. The first returns the damaged answer; any later one gets a 409, as
        // a repeated subdomain would.
        auto created = std::make_shared<std::atomic<int>>(0);
        m_backend.on("POST", kCreate, [created, answer](const RecordedRequest&) {
            if (created->fetch_add(1) > 0)
                return FakeResponse::json(409, J("{'status':'error','message':'This subdomain is already taken'}"));
            return answer;
        });
        // The new business is listed only after the create has been called once.
        m_backend.on("GET", kMemberships, [created](const RecordedRequest&) {
            return FakeResponse::json(*created > 0 ? J("[{'business_id':'other','name':'Other','role':'ADMIN'},"
                                                       "{'business_id':'5f4e3d2c-1b0a-4f9e-8d7c-6b5a4f3e2d14',"
                                                       "'name':'Yaba Fresh Mart','role':'ADMIN'}]")
                                                   : J("[{'business_id':'other','name':'Other','role':'ADMIN'}]"));
        });
        const QString scoped = token(id);
        m_backend.on("POST", kSwitch, 200,
                     QJsonDocument(QJsonObject{{"status", "success"}, {"access_token", scoped}}).toJson(QJsonDocument::Compact));
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        fillMinimal();
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        // A second launch right after the tap. That only one create request is counted shows the
        // second launch sent none.
        controller()->launch();
        // The wait allows up to 40 s for the memberships re-read to find the new business and for
        // the switch to complete.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/business-home"}, 40000);
        QCOMPARE(SessionManager::getBusinessId(), id);
        QCOMPARE(m_backend.count("POST", kCreate), 1);
        QCOMPARE(m_backend.count("POST", kSwitch), 1);
        // The snackbar shows nothing from lostanswers' list of parser wording.
        QVERIFY(!lostanswers::hasParserWords(Snackbar::instance()->message()));
    }

    // An unverified e-mail: the dialog; "Go to Profile" opens the profile.
    void emailNotVerified()
    {
        // A 403 carrying the unverified-e-mail fixture.
        m_backend.on("POST", kCreate, 403, Fixtures::load("create_tenant_unverified"));
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        fillMinimal();
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("launchButton"))));
        QPointer<QObject> dialog;
        // The dialog is looked up on every poll. The QPointer reads as null if it has been
        // destroyed.
        QVERIFY(QTest::qWaitFor([&] {
            dialog = h->findObject(QStringLiteral("emailVerificationDialog"));
            return dialog && dialog->property("opened").toBool();
        }, 10000));
        QCOMPARE(dialog->property("title").toString(), "Email Verification Required");
        // The dialog takes the place of the error: no message is set and no snackbar is shown, and
        // the loading flag still clears.
        QVERIFY(controller()->errorMessage().isEmpty());
        QVERIFY(!Snackbar::instance()->isShowing());
        QTRY_VERIFY(!controller()->isLoading());
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("emailVerificationProfile"))));
        // "/profile" is pushed on top of the existing stack rather than replacing it.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames().last(), QStringLiteral("/profile"), 10000);
    }

    // "Launch My Store" runs once at a time: disabled with a spinner.
    void busyButton()
    {
        // A refusal held back for 600 ms, long enough to inspect the busy state.
        FakeResponse slow = FakeResponse::json(400, J("{'status':'error','message':'slow no'}"));
        slow.delay = std::chrono::milliseconds(600);
        m_backend.on("POST", kCreate, [slow](const RecordedRequest&) { return slow; });
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        fillMinimal();
        auto* button = h->findItem(QStringLiteral("launchButton"));
        QVERIFY(h->clickInView(button));
        // The button is disabled and the spinner shown while the request is pending.
        QTRY_VERIFY(!button->isEnabled());
        QVERIFY(h->findItem(QStringLiteral("launchSpinner"))->isVisible());
        // A second launch while the first is pending sends nothing; the create count stays at 1.
        controller()->launch();
        expectError(QStringLiteral("slow no"));
        QCOMPARE(m_backend.count("POST", kCreate), 1);
        QTRY_VERIFY(button->isEnabled());
    }

    // No device position: the network look-up gives the coordinates and,
    // matched case-insensitively, the country, state and city.
    void gpsFallsBackToNetwork()
    {
        // Names in mixed case ("ikeja", "LAGOS", "ng"), so the matching must ignore case.
        m_backend.on("GET", "/api/geo/detect-ip", 200,
                     J("{'status':'success','data':{'latitude':6.6018,'longitude':3.3515,'city':'ikeja','state':'LAGOS','country':'ng'}}"));
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        // Ghana is chosen first, so the capture has to move the country back to Nigeria. The
        // currency staying GHS then shows the capture does not touch it.
        controller()->chooseCountry(QStringLiteral("Ghana"));
        QTRY_COMPARE(m_backend.requestsTo("GET", "/api/geo/states").last().query.value("country_id"), "83");
        // The permission is still denied from init, so no device position is available and the
        // network answer is used.
        QVERIFY(h->clickInView(h->findItem(QStringLiteral("gpsButton"))));
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing() && Snackbar::instance()->title() == "Location Captured", 15000);
        // The snackbar shows the coordinates to four decimals.
        QCOMPARE(Snackbar::instance()->message(), "Coordinates: 6.6018, 3.3515");
        auto* c = controller();
        QCOMPARE(c->latitude().toDouble(), 6.6018);
        QCOMPARE(c->countryName(), "Nigeria");
        QCOMPARE(c->selectedCurrency(), "GHS");   // the capture does not change the currency
        QCOMPARE(c->stateName(), "Lagos");
        QCOMPARE(c->cityName(), "Ikeja");
        QTRY_VERIFY(!c->isCapturing());
        // The GPS button's text changes once capturing ends.
        QCOMPARE(h->findItem(QStringLiteral("gpsButton"))->property("text").toString(), "GPS Saved");
        // The map follows the captured position.
        QQuickItem* map = h->findItem(QStringLiteral("createBusinessMap"));
        QTRY_COMPARE(map->property("pinLatitude").toDouble(), 6.6018);
    }

    // A device position wins; with none and no network answer, the notice.
    void gpsDeviceAndNotice()
    {
        // A last known position; the current one does not come in time.
        m_geo.permission = QStringLiteral("whileInUse");
        // Only a last known position is set. The current position stays unset from init.
        m_geo.lastKnown = FakeGeolocator::Position(6.45, 3.39);
        // The network look-up fails, and it is never even asked for, since its count stays 0.
        m_backend.on("GET", "/api/geo/detect-ip", 500, "{}");
        auto h = openPage();
        QVERIFY(h);
        waitLoaded();
        controller()->captureCurrentLocation();
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing() && Snackbar::instance()->title() == "Location Captured", 15000);
        QCOMPARE(Snackbar::instance()->message(), "Coordinates: 6.4500, 3.3900");   // the last known position
        QCOMPARE(m_backend.count("GET", "/api/geo/detect-ip"), 0);
        // The arguments of the last getCurrentPosition call: a 5000 ms limit at medium accuracy.
        const QVariantMap asked = m_geo.lastArguments(QStringLiteral("getCurrentPosition"));
        QCOMPARE(asked.value(QStringLiteral("timeLimitMs")).toInt(), 5000);
        QCOMPARE(asked.value(QStringLiteral("accuracy")).toString(), QStringLiteral("medium"));

        m_geo.permission = QStringLiteral("denied");
        // Calls made before this point belong to the first capture and are left out of the counts
        // below.
        const qsizetype callsBefore = m_geo.calls.size();
        Snackbar::instance()->dismiss();
        auto* c = controller();
        c->captureCurrentLocation();
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing() && Snackbar::instance()->title() == "Location Notice", 15000);
        QCOMPARE(Snackbar::instance()->message(),
                 "Could not detect exact GPS coordinates. Please select your country, state, and city below.");
        // A failed capture leaves the earlier pin in place.
        QCOMPARE(c->latitude().toDouble(), 6.45);   // unchanged
        // A denied permission is asked for once; no position is asked for.
        int requests = 0, positions = 0;
        // Tallies the methods called on the geolocator during the second capture only.
        for (qsizetype i = callsBefore; i < m_geo.calls.size(); ++i) {
            requests += m_geo.calls[i].method == QLatin1String("requestPermission");
            positions += m_geo.calls[i].method == QLatin1String("getCurrentPosition");
        }
        QCOMPARE(requests, 1);
        QCOMPARE(positions, 0);
        QTRY_VERIFY(!c->isCapturing());
    }
};

// The test class is declared in this .cpp file, so its meta-object comes from the .moc file
// included after this line.
VENDROVA_TEST_MAIN(TestCreateBusiness)
#include "tst_create_business.moc"
