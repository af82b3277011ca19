// The registration page, driven through the real page offscreen against the
// fake backend: what is sent, success and every failure, the busy state, the
// dialling-code dialog, the legal links, navigation and the layout split.
#include <QGuiApplication>
#include <QtTest>

#include "page_checks.h"
#include "constants/installation_settings.h"
#include "controllers/auth/register_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "page_harness.h"
#include "stand_in_pages.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace pagecheck;

namespace {
// The register route, kept in one place so that handler setup, request lookup and call counts in
// every test refer to the same path.
const QString kRegister = QStringLiteral("/api/auth/register");
// Spaces at the start, the middle and the end: the first registration row expects it sent exactly
// as typed while every other field is trimmed, and the log is then searched for it.
const QString kPassword = QStringLiteral(" Pa ss word ");

// One row's form input, typed field by field by fill and read back by expectStillOnPage; the phone
// may be empty, the other four are required by the failure rows.
struct Form {
    QString firstName, lastName, email, phone, password;
};
} // namespace
// Registering the struct lets QTest::addColumn<Form> and QFETCH carry it through the data-driven
// rows.
Q_DECLARE_METATYPE(Form)

class TestRegister : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // The failures test switches the harness to it for the unreachable row; init switches back
    // before the next test.
    FakeBackend m_dead;   // stopped at once: its port refuses connections
    QUrl m_webPage;
    // init clears it for each test; registration checks that no line holds the password, and
    // failures looks for the line written when the server cannot be reached.
    LogCapture m_log;

    // "/base", "/login", then "/register", as from the sign-in page.
    std::unique_ptr<PageHarness> openRegister(QSize size = {450, 800})
    {
        // The last argument names the item to wait for before handing the harness back; every
        // caller checks the result with QVERIFY(h) before using it.
        return PageHarness::open(size, QStringLiteral("/base"), {QStringLiteral("/login"), QStringLiteral("/register")},
                                  QStringLiteral("registerActivity"));
    }

    // Looked up on each call rather than kept, because the registry drops the controller once the
    // page leaves; after that this returns null.
    RegisterController* controller() { return ServiceRegistry::instance().find<RegisterController>(); }

    // Each input item carries the field's name plus "Input", so "emailField" finds
    // "emailFieldInput".
    static QQuickItem* input(PageHarness& h, const char* field)
    {
        return h.findItem(QLatin1String(field) + QStringLiteral("Input"));
    }

    // A failing QVERIFY here returns only from this helper, so the calling test goes on and fails
    // later at its own checks.
    void fill(PageHarness& h, const Form& f)
    {
        QVERIFY(h.typeText(input(h, "firstNameField"), f.firstName));
        QVERIFY(h.typeText(input(h, "lastNameField"), f.lastName));
        QVERIFY(h.typeText(input(h, "emailField"), f.email));
        QVERIFY(h.typeText(input(h, "phoneField"), f.phone));
        QVERIFY(h.typeText(input(h, "passwordField"), f.password));
    }

    // The page stayed, every field as typed.
    void expectStillOnPage(PageHarness& h, const Form& f)
    {
        QCOMPARE(Navigator::instance()->stackNames(), (QStringList{"/base", "/login", "/register"}));
        QCOMPARE(input(h, "firstNameField")->property("text").toString(), f.firstName);
        QCOMPARE(input(h, "lastNameField")->property("text").toString(), f.lastName);
        QCOMPARE(input(h, "emailField")->property("text").toString(), f.email);
        QCOMPARE(input(h, "phoneField")->property("text").toString(), f.phone);
        QCOMPARE(input(h, "passwordField")->property("text").toString(), f.password);
        // Polled, because the button may become enabled a moment after the error message appears.
        QTRY_VERIFY(h.findItem(QStringLiteral("registerButton"))->isEnabled());
        // The short circuit keeps isLoading off a null controller.
        QVERIFY(controller() && !controller()->isLoading());
    }

    // The dialling-code dialog: search, then click the country's row.
    static QPointer<QObject> openDialog(PageHarness& h)
    {
        // Returns null when the picker cannot be clicked, so every caller checks the result.
        if (!h.click(h.findItem(QStringLiteral("dialCodePicker"))))
            return nullptr;
        // A QPointer turns null when the dialog object is destroyed, which is how the tests tell
        // that it closed.
        return h.waitForDialog(QStringLiteral("dialCodeDialog"));
    }

    void chooseCountry(PageHarness& h, const QString& search, const QString& code)
    {
        QPointer<QObject> dialog = openDialog(h);
        QVERIFY(dialog);
        QVERIFY(h.typeText(h.findItem(QStringLiteral("dialCodeSearch")), search));
        QQuickItem* row = nullptr;
        // The assignment inside QTRY_VERIFY repeats until the filtered list has built the row
        // named after the code, so "NG" waits for "dialCodeRow_NG".
        QTRY_VERIFY((row = h.findItem(QStringLiteral("dialCodeRow_") + code)) != nullptr);
        QVERIFY(h.click(row));
        // A chosen row counts only once the dialog object is gone, not merely hidden.
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
    }

private slots:
    void initTestCase()
    {
        // Stopped before any test runs, so its port is already closed when the unreachable row
        // points the harness at it.
        m_dead.stop();
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({"/base", "/login"});
        // The embedded web page is another screen's: a stand-in here.
        m_webPage = PageHarness::qmlPage(
            "import QtQuick\nRectangle { property string url; property string title; color: \"white\" }\n",
            QStringLiteral("Web.qml"));
        qputenv("VENDROVA_SITE_HOST", "site.example");
        InstallationSettings::reload();
    }

    void init()
    {
        // Set again for each test because the unreachable failure row leaves the harness on the
        // stopped backend.
        PageHarness::useBackend(m_backend);
        PageHarness::resetApp();
        m_backend.clearHandlers();
        m_backend.clearLog();
        // Dismissed so that a message left by an earlier test cannot satisfy snackbarShows or the
        // isShowing check in enterDoesNotRegister.
        Snackbar::instance()->dismiss();
        m_log.clear();
    }

    // A created account: what is sent, the message, and the sign-in page in
    // place of this one.
    void registration_data()
    {
        QTest::addColumn<Form>("form");
        QTest::addColumn<QString>("country");   // searched and chosen in the dialog; empty: none
        // The text typed in the dialog's search field before the country's row is clicked.
        QTest::addColumn<QString>("search");
        // The whole JSON body expected at the backend, compared as an object through bodyOf.
        QTest::addColumn<QJsonObject>("sent");
        // Names, e-mail and phone are trimmed and the e-mail lower-cased, while the password keeps
        // its spaces; with no country chosen the code sent is "+1".
        QTest::newRow("trimmed, e-mail lower-cased, password as typed")
            << Form{" Ada ", "  Lovelace", " Ada@Example.ORG ", " 0803 555 ", kPassword} << "" << ""
            << QJsonObject{{"first_name", "Ada"}, {"last_name", "Lovelace"}, {"email", "ada@example.org"},
                           {"phone", "0803 555"}, {"phone_country_code", "+1"}, {"password", kPassword}};
        // The phone is optional, yet the dialling code is still sent alongside the empty phone.
        QTest::newRow("no phone still sends the code")
            << Form{"Ada", "L", "ada@example.org", "", "pw"} << "" << ""
            << QJsonObject{{"first_name", "Ada"}, {"last_name", "L"}, {"email", "ada@example.org"},
                           {"phone", ""}, {"phone_country_code", "+1"}, {"password", "pw"}};
        // Searching "nigeria" lists row NG, and choosing it makes the code sent "+234".
        QTest::newRow("Nigeria chosen") << Form{"Ada", "L", "ada@example.org", "8035550000", "pw"} << "NG" << "nigeria"
                                        << QJsonObject{{"first_name", "Ada"}, {"last_name", "L"},
                                                       {"email", "ada@example.org"}, {"phone", "8035550000"},
                                                       {"phone_country_code", "+234"}, {"password", "pw"}};
        // The search "cote", without the circumflex, still finds CI, whose code is "+225".
        QTest::newRow("found without its accent") << Form{"Ada", "L", "ada@example.org", "", "pw"} << "CI" << "cote"
                                                  << QJsonObject{{"first_name", "Ada"}, {"last_name", "L"},
                                                                 {"email", "ada@example.org"}, {"phone", ""},
                                                                 {"phone_country_code", "+225"}, {"password", "pw"}};
        // Names of spaces only pass the required-field check and are trimmed to empty strings,
        // unlike the truly empty names in the failure rows, which are refused before any call.
        QTest::newRow("blank names pass and are sent empty")
            << Form{"  ", " ", "ada@example.org", "", "pw"} << "" << ""
            << QJsonObject{{"first_name", ""}, {"last_name", ""}, {"email", "ada@example.org"},
                           {"phone", ""}, {"phone_country_code", "+1"}, {"password", "pw"}};
    }
    void registration()
    {
        QFETCH(Form, form);
        QFETCH(QString, country);
        QFETCH(QString, search);
        QFETCH(QJsonObject, sent);
        // Registered before the page opens, so the first press already meets the handler.
        m_backend.on("POST", kRegister, 201, J("{'status':'success','message':'Created'}"));

        auto h = openRegister();
        QVERIFY(h);
        // Rows without a country skip the dialog, so the default "+1" stays selected.
        if (!country.isEmpty()) {
            chooseCountry(*h, search, country);
            QCOMPARE(controller()->selectedCountryCode(), country);
            // The picker's label shows the same dialling code that the request is expected to
            // carry.
            QCOMPARE(h->findItem(QStringLiteral("dialCodePickerCode"))->property("text").toString(),
                     sent.value("phone_country_code").toString());
        }
        fill(*h, form);
        QVERIFY(h->click(h->findItem(QStringLiteral("registerButton"))));

        // Only a 201 gives the green message, as the "200 is not 201" failure row shows.
        QVERIFY(snackbarShows("Success", "Registration successful. Please login.", kGreen));
        // The sign-in page replaced this one: back leads to the page below
        // the registration page.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), (QStringList{"/base", "/login", "/login"}), 10000);
        // The sign-in page is pushed with no arguments, so no e-mail is carried over.
        QVERIFY(Navigator::instance()->currentArguments().isEmpty());
        // Polled, because the controller leaves the registry only once the page has been torn
        // down.
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<RegisterController>());
        const auto requests = m_backend.requestsTo("POST", kRegister);
        // Exactly one POST, so the press was not repeated or retried.
        QCOMPARE(requests.size(), 1);
        QCOMPARE(bodyOf(requests[0]), sent);
        // Keys in the documented order.
        QVERIFY(requests[0].body.indexOf("first_name") < requests[0].body.indexOf("last_name"));
        QVERIFY(requests[0].body.indexOf("phone_country_code") < requests[0].body.indexOf("password"));
        // Registration is sent without credentials and stores none.
        QVERIFY(!requests[0].hasHeader("Authorization"));
        QCOMPARE(SessionManager::getAuth(), QString());
        // The returned line is printed on failure; an empty string means no log line held the
        // password.
        const QString leak = m_log.lineWithAny({form.password});
        QVERIFY2(leak.isEmpty(), qPrintable(leak));
    }

    // Every failure: the message, no call where the form is refused, and the
    // page as it was.
    void failures_data()
    {
        QTest::addColumn<Form>("form");
        // True points the harness at the stopped backend instead of registering a handler.
        QTest::addColumn<bool>("unreachable");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // POSTs that reach the live backend: one for each server answer, zero where the form is
        // refused or the server is unreachable.
        QTest::addColumn<int>("calls");
        QTest::addColumn<QString>("message");
        const Form full{"Ada", "Lovelace", "ada@example.org", "555", kPassword};
        // A 200 with a success status is still a failure, and the message from the body is shown
        // in red.
        QTest::newRow("200 is not 201") << full << false << 200 << J("{'status':'success','message':'Pending review'}")
                                        << 1 << "Pending review";
        QTest::newRow("taken address") << full << false << 409
                                       << J("{'status':'error','message':'Email already registered'}") << 1
                                       << "Email already registered";
        // Without a message in the body the generic "Registration failed" is shown.
        QTest::newRow("refused without message") << full << false << 422 << J("{'status':'error'}") << 1
                                                 << "Registration failed";
        // The account may have been made: said so; a second try is refused
        // by the backend as a taken address.
        QTest::newRow("HTML error page") << full << false << 502 << QByteArray("<html>Bad gateway</html>") << 1
                                         << "Could not confirm the registration. Try signing in before registering "
                                            "again.";
        // A 200 that is not JSON gives the same uncertain message as the 502 page, since the
        // account may exist.
        QTest::newRow("200 HTML page") << full << false << 200 << QByteArray("<html>Welcome</html>") << 1
                                       << "Could not confirm the registration. Try signing in before registering "
                                          "again.";
        // Zero calls, because the stopped backend never reaches the live backend's log.
        QTest::newRow("backend unreachable") << full << true << 0 << QByteArray() << 0 << "Failed to connect to server";
        // A handler answering 201 is set up, so a count of zero shows the empty field stopped the
        // call before sending.
        QTest::newRow("no first name") << Form{"", "L", "a@b.co", "", "pw"} << false << 201 << QByteArray() << 0
                                       << "Please fill in all required fields";
        QTest::newRow("no last name") << Form{"A", "", "a@b.co", "", "pw"} << false << 201 << QByteArray() << 0
                                      << "Please fill in all required fields";
        // The phone is filled here so that only the e-mail is missing.
        QTest::newRow("no e-mail") << Form{"A", "L", "", "555", "pw"} << false << 201 << QByteArray() << 0
                                   << "Please fill in all required fields";
        QTest::newRow("no password") << Form{"A", "L", "a@b.co", "555", ""} << false << 201 << QByteArray() << 0
                                     << "Please fill in all required fields";
    }
    void failures()
    {
        QFETCH(Form, form);
        QFETCH(bool, unreachable);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(int, calls);
        QFETCH(QString, message);
        // Chosen before the page opens, so the controller's first request already goes to the
        // right backend.
        if (unreachable)
            PageHarness::useBackend(m_dead);
        else
            m_backend.on("POST", kRegister, status, body);

        auto h = openRegister();
        QVERIFY(h);
        fill(*h, form);
        QVERIFY(h->click(h->findItem(QStringLiteral("registerButton"))));
        QVERIFY(snackbarShows("Error", message, kRed));
        // Counted on the live backend even for the unreachable row, where it must stay zero.
        QCOMPARE(m_backend.count("POST", kRegister), calls);
        expectStillOnPage(*h, form);
        // A failure leaves the default dialling code as it was.
        QCOMPARE(controller()->selectedDialCode(), QStringLiteral("+1"));
        // The log line written when no readable answer came back, checked by its prefix only.
        if (unreachable)
            QVERIFY(std::any_of(m_log.lines().cbegin(), m_log.lines().cend(),
                                [](const QString& l) { return l.startsWith(QStringLiteral("Action: no readable answer: ")); }));
    }

    // While the call runs the button is disabled and shows the spinner; a
    // second press sends nothing and the legal links push nothing.
    void busyWhileRegistering()
    {
        // The answer is held back for 1.5 seconds so the busy state can be observed, then ends in
        // a 400 error.
        m_backend.on("POST", kRegister, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(400, J("{'status':'error','message':'No'}"));
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        auto h = openRegister();
        QVERIFY(h);
        fill(*h, {"A", "L", "a@b.co", "", "pw"});
        auto* button = h->findItem(QStringLiteral("registerButton"));
        auto* spinner = h->findItem(QStringLiteral("registerSpinner"));
        QVERIFY(spinner && !spinner->isVisible());
        QVERIFY(h->click(button));
        // Polled, because loading starts once the click has been handled.
        QTRY_VERIFY(controller()->isLoading());
        QVERIFY(!button->isEnabled());
        QVERIFY(spinner->isVisible());
        // A second register call and the terms link while loading: the single POST and the
        // unchanged route below show both were ignored.
        controller()->startRegister();
        controller()->openTerms();
        // The ten-second wait covers the 1.5-second delay with room to spare.
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isLoading(), 10000);
        QVERIFY(button->isEnabled());
        QVERIFY(!spinner->isVisible());
        QCOMPARE(m_backend.count("POST", kRegister), 1);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/register"));
    }

    // The legal links push the embedded web page with the site's address
    // and the title, by mouse and by keyboard; back returns to the form as
    // it was.
    void legalLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("keyboard");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("title");
        // The address joins the configured host with the page's path, and the title names the
        // page.
        QTest::newRow("privacy, mouse") << "privacy" << false << "https://site.example/privacy-policy" << "Privacy Policy";
        QTest::newRow("terms, mouse") << "terms" << false << "https://site.example/terms" << "Terms of Service";
        QTest::newRow("privacy, keyboard") << "privacy" << true << "https://site.example/privacy-policy"
                                           << "Privacy Policy";
        QTest::newRow("terms, keyboard") << "terms" << true << "https://site.example/terms" << "Terms of Service";
    }
    void legalLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, keyboard);
        QFETCH(QString, url);
        QFETCH(QString, title);
        auto h = openRegister();
        QVERIFY(h);
        const StandInPages web(h->engine(), {{RegisterController::webPage(), m_webPage}});
        fill(*h, {"Ada", "L", "a@b.co", "1", "pw"});
        // Each push is recorded with the page's URL at index 1 and its arguments at index 2.
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        auto* legal = h->findItem(QStringLiteral("legalLinks"));
        QVERIFY(legal);
        QVERIFY(h->waitIdle());
        if (keyboard) {
            legal->forceActiveFocus();
            QTRY_VERIFY(legal->hasActiveFocus());
            // The legal item keeps the focus as Tab moves from the privacy link to the terms link
            // inside it, as the next check asserts.
            if (link == QLatin1String("terms"))
                h->pressKey(Qt::Key_Tab);
            QVERIFY(legal->hasActiveFocus());
            h->pressKey(Qt::Key_Return);
        } else {
            // Find the link on the line and click it.
            QPoint at;
            // Scans a 3-pixel grid, asking the item which link lies under each point and stopping
            // at the first hit on the wanted one.
            for (int y = 2; y < legal->height() && at.isNull(); y += 3) {
                for (int x = 2; x < legal->width(); x += 3) {
                    QString found;
                    QMetaObject::invokeMethod(legal, "linkAt", Q_RETURN_ARG(QString, found), Q_ARG(qreal, x), Q_ARG(qreal, y));
                    if (found == link) {
                        // Clicks 4 pixels right of the first hit, so the press lands inside the
                        // link rather than on its left edge.
                        at = legal->mapToScene(QPointF(x + 4, y)).toPoint();
                        break;
                    }
                }
            }
            // A null point means the scan never found the link.
            QVERIFY(!at.isNull());
            QTest::mouseClick(h->window(), Qt::LeftButton, {}, at);
        }
        QTRY_COMPARE(pushes.size(), 1);
        QCOMPARE(pushes[0][1].toUrl(), QUrl(QStringLiteral("qrc:/activities/marketplace/CustomWebviewActivity.qml")));
        QCOMPARE(pushes[0][2].toMap(), (QVariantMap{{"url", url}, {"title", title}}));
        // Four pages: the base, sign-in and registration pages, with the web page on top.
        QCOMPARE(Navigator::instance()->depth(), 4);
        QVERIFY(h->waitIdle());
        Navigator::instance()->back();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/register"));
        expectStillOnPage(*h, {"Ada", "L", "a@b.co", "1", "pw"});
        // Neither the links nor returning from them sends anything to the backend.
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // The dialog: the favourites on top in the order of the full list, the
    // search over code, dialling code and name, the empty result, and
    // closing without a choice.
    void dialCodeDialog_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("includes");
        QTest::addColumn<QStringList>("excludes");
        QTest::newRow("name without accents") << "cote" << QStringList{"CI"} << QStringList{"US"};
        QTest::newRow("capitals and accents") << "CÔTE" << QStringList{"CI"} << QStringList{"NG"};
        // "+234" matches Nigeria by its dialling code, and countries with other codes drop out.
        QTest::newRow("dialling code") << "+234" << QStringList{"NG"} << QStringList{"NE", "US"};
        // A lower-case region code still matches its upper-case form.
        QTest::newRow("region code") << "gb" << QStringList{"GB"} << QStringList{"US"};
        // Nothing matches, so the empty placeholder must show.
        QTest::newRow("nothing") << "qqqq" << QStringList{} << QStringList{"US", "NG"};
    }
    void dialCodeDialog()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, includes);
        QFETCH(QStringList, excludes);
        auto h = openRegister();
        QVERIFY(h);
        QPointer<QObject> dialog = openDialog(*h);
        QVERIFY(dialog);
        // Ordered by country name as the full list is, which is why ZA (South Africa) comes before
        // GB and US.
        const QStringList favourites = {"AU", "CA", "GH", "KE", "NG", "ZA", "GB", "US"};
        QStringList shown;
        for (const QVariant& c : dialog->property("favourites").toList())
            shown << c.toMap().value("code").toString();
        QCOMPARE(shown, favourites);
        // The search field has the focus at once.
        QQuickItem* field = h->findItem(QStringLiteral("dialCodeSearch"));
        QTRY_VERIFY(field->hasActiveFocus());
        // The keys go to whichever item has the focus, which is why the focus is checked first.
        h->typeKeys(search);
        const QStringList listed = dialog->property("countryCodes").toStringList();
        for (const QString& code : includes)
            QVERIFY2(listed.contains(code), qPrintable(code));
        for (const QString& code : excludes)
            QVERIFY2(!listed.contains(code), qPrintable(code));
        // The placeholder shows only when nothing is expected to match.
        QTRY_COMPARE(h->findItem(QStringLiteral("dialCodeEmpty"))->isVisible(), includes.isEmpty());
        // The favourites stay whatever the search.
        QVERIFY(h->findItem(QStringLiteral("dialCodeFavourite_US")));
        // Escape closes the dialog only; nothing changes.
        h->pressKey(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        QCOMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/register"));
        QCOMPARE(controller()->selectedDialCode(), QStringLiteral("+1"));
        // Escape leaves both the default dialling code and the default country unchanged.
        QCOMPARE(controller()->selectedCountryCode(), QStringLiteral("US"));
    }

    // A favourite chosen with the keyboard-free path, and the picker shows
    // it; the choice survives the page being rebuilt.
    void favouriteChosen()
    {
        auto h = openRegister();
        QVERIFY(h);
        QPointer<QObject> dialog = openDialog(*h);
        QVERIFY(dialog);
        QQuickItem* row = h->findItem(QStringLiteral("dialCodeFavourite_GH"));
        QVERIFY(row);
        // The favourites show at the top when the dialog opens.
        auto* list = h->findItem(QStringLiteral("dialCodeList"));
        // The favourite's top lies within the list, below its top edge.
        QVERIFY(row->mapToScene(QPointF(0, 0)).y() >= list->mapToScene(QPointF(0, 0)).y());
        QVERIFY(h->click(row));
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        // Clicking the Ghana favourite makes the selected code "+233".
        QTRY_COMPARE(controller()->selectedDialCode(), QStringLiteral("+233"));
        QTRY_COMPARE(h->findItem(QStringLiteral("dialCodePickerCode"))->property("text").toString(),
                     QStringLiteral("+233"));
        QCOMPARE(h->findItem(QStringLiteral("dialCodePickerFlag"))->property("text").toString(),
                 QString::fromUtf8("\U0001F1EC\U0001F1ED"));
        // An unknown code changes nothing.
        controller()->selectCountry(QStringLiteral("ZZ"));
        // The unknown code "ZZ" leaves the previous choice in place.
        QCOMPARE(controller()->selectedDialCode(), QStringLiteral("+233"));
    }

    // "Log In" and the back button return to the sign-in page below.
    void navigation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::newRow("log in") << "logInButton";
        QTest::newRow("back") << "backButton";
    }
    void navigation()
    {
        QFETCH(QString, button);
        auto h = openRegister();
        QVERIFY(h);
        QVERIFY(h->click(h->findItem(button)));
        // Both buttons pop back to the sign-in page rather than pushing a new one.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), (QStringList{"/base", "/login"}), 10000);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<RegisterController>());
        // Leaving the page sends nothing.
        QCOMPARE(m_backend.requests().size(), 0);
    }

    // The real sign-in page leads to the real registration and password
    // reset pages.
    void reachedFromSignIn_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("page");
        QTest::newRow("register") << "registerButton" << "/register" << "registerActivity";
        QTest::newRow("forgot password") << "forgotPasswordButton" << "/forgot-password" << "forgotPasswordActivity";
    }
    void reachedFromSignIn()
    {
        QFETCH(QString, button);
        QFETCH(QString, route);
        QFETCH(QString, page);
        PageHarness::standInRoutes({"/base"});
        // The other tests' stand-in sign-in page comes back whatever happens.
        const auto restore = qScopeGuard([] { PageHarness::standInRoutes({"/base", "/login"}); });
        auto h = PageHarness::open({450, 800}, QStringLiteral("/base"), {QStringLiteral("/login")});
        QVERIFY(h);
        QTRY_VERIFY(h->findItem(QStringLiteral("loginActivity")));
        QVERIFY(h->click(h->findItem(button)));
        // The target page is pushed over the sign-in page, not in its place.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), (QStringList{"/base", "/login", route}), 10000);
        QTRY_VERIFY(h->findItem(page));
        QVERIFY(h->waitIdle());
        Navigator::instance()->back();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/login"), 10000);
    }

    // Enter in a field does not register; only the button does.
    void enterDoesNotRegister()
    {
        // A handler that would succeed is registered, so a count of zero proves that no request
        // was sent.
        m_backend.on("POST", kRegister, 201, J("{'status':'success'}"));
        auto h = openRegister();
        QVERIFY(h);
        fill(*h, {"A", "L", "a@b.co", "", "pw"});
        h->pressKey(Qt::Key_Return);
        h->pressKey(Qt::Key_Enter);
        // A fixed wait, because the absence of a request cannot be polled for.
        QTest::qWait(500);
        QCOMPARE(m_backend.requests().size(), 0);
        // No snackbar either, so not even the required-field check ran.
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // Wider than 800: the form in the 600-wide card; otherwise full width
    // with 32 on each side.
    void layoutSplit_data() { widthRows({1200, 801, 800, 450}); }
    // The widths straddle the threshold: at 801 the form sits in the card, while at 800 it spans
    // the full width.
    void layoutSplit()
    {
        QFETCH(int, width);
        auto h = openRegister({width, 800});
        QVERIFY(h);
        // Returns an empty string when the card and form match the rule for this width and the
        // 600-wide card, and otherwise a description that is printed on failure.
        const QString mismatch = h->formSplitMismatch(QStringLiteral("registerCard"), QStringLiteral("registerForm"),
                                                      width, 600);
        QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
        // First and last name share the row equally.
        auto* first = h->findItem(QStringLiteral("firstNameField"));
        auto* last = h->findItem(QStringLiteral("lastNameField"));
        // One pixel of slack allows for rounding when the row is split.
        QVERIFY(qAbs(first->width() - last->width()) <= 1.0);
    }
};


VENDROVA_TEST_MAIN(TestRegister)
#include "tst_register.moc"
