// The profile page ("/profile") in the real QML against the fake backend on
// loopback: the session's values at once and the backend's refresh written
// back (session store and marketplace shell), one fetch per opening, saving
// the details, the avatar upload, the verification e-mail, two-factor
// set-up and removal with their dialogs, identity verification with its
// fee, and what happens when the session ends while a request is out. The
// two-factor secret and codes never reach the log.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include "constants/app_theme.h"
#include "controllers/account/profile_controller.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/clipboard.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "held_answers.h"
#include "my_app.h"
#include "page_checks.h"
#include "page_harness.h"
#include "services/media_upload_map.h"
#include "sign_in.h"
#include "storage/session_manager.h"
#include "test_env.h"
#include "unreadable_answers.h"

// Lets FakeResponse serve as a QTest data column, as save_data does with addColumn<FakeResponse>.
Q_DECLARE_METATYPE(FakeResponse)

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using pagecheck::J;

namespace {
// Routes given to the fake backend, together with an HTTP method, in on(), count() and
// requestsTo().
const QString kProfile = u"/api/auth/profile"_s;
const QString kAvatar = u"/api/auth/profile/avatar"_s;
const QString kSetup = u"/api/auth/2fa/setup"_s;
const QString kVerify = u"/api/auth/2fa/verify"_s;
const QString kDisable = u"/api/auth/2fa/disable"_s;
const QString kKycStatus = u"/api/kyc/status"_s;
const QString kKycVerify = u"/api/kyc/verify"_s;
const QString kResend = u"/api/auth/email/resend-verification"_s;
// A made-up secret and address, only for these tests.
const QByteArray kSecret = "TESTSECRETABCDEF234567";
// Provisioning address carried by the set-up answer; twoFactorSetUp expects the QR code's text to
// equal it exactly.
const QByteArray kUri = "otpauth://totp/Vendrova:ada%40example.org?secret=TESTSECRETABCDEF234567&issuer=Vendrova";

// Profile answer whose values all differ from those init puts in the session, so a test can tell
// which of the two sources the page is showing.
QByteArray profileAnswer(bool twoFactor = false)
{
    QByteArray answer = J("{'status':'success','data':{'first_name':'Adaeze','last_name':'Okafor','email':'ada@example.org',"
                          "'phone':'8031234567','phone_country_code':'+233','avatar_url':'http://127.0.0.1:1/a.png',"
                          "'is_2fa_enabled':false,'is_email_verified':true,'kyc_status':'PENDING'}}");
    // Switches the flag by text replacement in the encoded body; QByteArray::replace changes
    // nothing if that exact text is absent.
    if (twoFactor)
        answer.replace("\"is_2fa_enabled\":false", "\"is_2fa_enabled\":true");
    return answer;
}

// Turns any answer into a broken transfer. The tests expect such a failure to end in a "Could not
// confirm" message, never a success or a refusal, even when the status is 200.
FakeResponse cut(FakeResponse r)
{
    r.cutAfter = 3;   // the connection ends inside the body
    return r;
}
} // namespace

// Fixture for the profile page. initTestCase wires the fake backend and the log sink once. Before
// each test, init clears the backend's handlers and request log, the captured lines and the queued
// picks, installs the default profile answer, signs in and seeds the session. cleanup drops the
// harness before resetting the app and clearing the session. A test overrides an answer by calling
// on() for the same route after init, relying on the later handler taking over.
class TestProfile : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Recreated by open() for each page opening, and reset in cleanup before the app is reset.
    std::unique_ptr<PageHarness> h;
    // Holds the files userFile writes for the fake file dialog to return.
    QTemporaryDir m_downloads;
    QStringList m_picks;   // what the file dialog answers, in turn
    // Every line the app logs during a test; the two-factor tests scan it for the secret and the
    // codes.
    QStringList m_log;
    // Sink handle from addLogSink; it stays -1 until initTestCase registers the sink, and
    // cleanupTestCase passes it back to removeLogSink.
    int m_sink = -1;

    void open(QSize size = {900, 800})
    {
        h = PageHarness::open(size, u"/base"_s);
        QVERIFY(h);
        h->context()->messenger->setHandler(
            u"file_selector"_s, [this](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
                // An empty queue answers with a null value, which the page treats as a cancelled
                // pick (see avatarPickCancelledSendsNothing).
                r->success(m_picks.isEmpty() ? QVariant() : QVariant(m_picks.takeFirst()));
            });
        Navigator::instance()->open(u"/profile"_s);
        QVERIFY(PageHarness::waitFor([&] { return Navigator::instance()->currentRoute() == u"/profile"_s && h->waitIdle(); }));
        QVERIFY(controller());
    }
    // Looked up on every call, so it turns null once the page and its controller are gone, as
    // pageClosedWithDialogOpen checks.
    ProfileController* controller() { return ServiceRegistry::instance().find<ProfileController>(); }
    // Waits up to 10 s for the named item to exist and be visible and enabled, then clicks it in
    // view. A button that stays disabled makes it return false instead of clicking.
    bool press(const QString& name)
    {
        QQuickItem* item = nullptr;
        if (!QTest::qWaitFor([&] { item = h->findItem(name); return item && item->isVisible() && item->isEnabled(); }, 10000))
            return false;
        return h->clickInView(item);
    }
    // Reads the inner input of a field by appending "Input" to its name, so "firstNameField" reads
    // "firstNameFieldInput".
    QString fieldText(const QString& name) { return h->findItem(name + u"Input"_s)->property("text").toString(); }
    // Both the title and the message must match while the snackbar is showing, within 10 s.
    bool snackbar(const QString& title, const QString& message)
    {
        return QTest::qWaitFor([&] {
            return Snackbar::instance()->isShowing() && Snackbar::instance()->title() == title
                   && Snackbar::instance()->message() == message;
        }, 10000);
    }
    // True once the controller exists and has no load running.
    bool settled() { return PageHarness::waitFor([&] { return controller() && !controller()->isLoading(); }); }
    void answerProfile(const QByteArray& body = profileAnswer())
    {
        m_backend.on("GET", kProfile, 200, body);
    }
    // Writes "PICTURE " plus the name, so "me.png" holds "PICTURE me.png", the content
    // avatarUpload expects in the uploaded part. Returns the full path, ready to queue in m_picks.
    QString userFile(const QString& name)
    {
        const QString path = m_downloads.filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("PICTURE " + name.toUtf8());
        return path;
    }
    // Opens the set-up dialog through the switch.
    QObject* openSetup()
    {
        // A closing dialog still holds the input until it has gone.
        if (!QTest::qWaitFor([&] { return !h->findObject(u"twoFactorSetupDialog"_s); }, 10000))
            return nullptr;
        // Each step returns null on failure, so callers only need to QVERIFY the result.
        if (!press(u"twoFactorSwitch"_s))
            return nullptr;
        return h->waitForDialog(u"twoFactorSetupDialog"_s);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_downloads.isValid());
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/base"_s, u"/marketplace-home"_s});
        m_sink = addLogSink([this](const QString& line) { m_log << line; });
    }
    void cleanupTestCase() { removeLogSink(m_sink); }
    // Handlers are cleared before answerProfile, so every test starts with the default profile
    // answer. The session is then seeded with names, a phone and an unverified e-mail that differ
    // from that answer, which lets sessionFirstThenRefresh tell the two apart.
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        m_log.clear();
        m_picks.clear();
        answerProfile();
        signInAs(u"u-1"_s);
        SessionManager::setUserFirstName(u"Ada"_s);
        SessionManager::setUserLastName(u"Obi"_s);
        SessionManager::setUserName(u"Ada Obi"_s);
        SessionManager::setUserEmail(u"ada@example.org"_s);
        SessionManager::setUserPhone(u"555"_s);
        // With no dial code stored, the page shows +234, as sessionFirstThenRefresh expects from
        // "+234 555".
        SessionManager::setUserPhoneCountryCode(QString());
        SessionManager::setUserAvatarUrl(QString());
        SessionManager::setIsEmailVerified(false);
        // Otherwise a snackbar left over from an earlier test could satisfy snackbar() at once.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // The harness goes first, so its page is gone before the app and the session are reset.
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
    }

    // The session's values show before the answer, then the answer's,
    // written into the session store and the marketplace shell.
    void sessionFirstThenRefresh()
    {
        // Registering the shell first lets the test check that the refreshed name and picture
        // reach it too.
        auto* shell = ServiceRegistry::instance().put(new MarketplaceHomeController());
        Gate answer;
        // The held answer keeps the GET open, so the checks up to release see only the session's
        // values.
        m_backend.on("GET", kProfile, answer.hold(FakeResponse::json(profileAnswer())));
        open();
        QCOMPARE(fieldText(u"firstNameField"_s), u"Ada"_s);
        QCOMPARE(fieldText(u"lastNameField"_s), u"Obi"_s);
        QCOMPARE(h->text(u"phoneReadOnly"_s), u"+234 555"_s);
        // The session's e-mail is unverified, so the warning shows until the answer says it is
        // verified.
        QVERIFY(h->shown(u"emailWarningCard"_s));
        answer.release();
        QTRY_COMPARE_WITH_TIMEOUT(fieldText(u"firstNameField"_s), u"Adaeze"_s, 10000);
        QCOMPARE(fieldText(u"lastNameField"_s), u"Okafor"_s);
        QCOMPARE(h->text(u"phoneReadOnly"_s), u"+233 8031234567"_s);
        QCOMPARE(h->text(u"kycStatusText"_s), u"PENDING"_s);
        QTRY_VERIFY(!h->shown(u"emailWarningCard"_s));
        QCOMPARE(SessionManager::getUserFirstName(), u"Adaeze"_s);
        // The full name joins the answer's first and last names with one space.
        QCOMPARE(SessionManager::getUserName(), u"Adaeze Okafor"_s);
        QCOMPARE(SessionManager::getUserPhoneCountryCode(), u"+233"_s);
        QCOMPARE(SessionManager::getUserAvatarUrl(), u"http://127.0.0.1:1/a.png"_s);
        QVERIFY(SessionManager::getIsEmailVerified());
        QCOMPARE(shell->userName(), u"Adaeze Okafor"_s);
        QCOMPARE(shell->userAvatarUrl(), u"http://127.0.0.1:1/a.png"_s);
    }

    // One request per opening, whatever the window does afterwards.
    void fetchedOncePerOpen()
    {
        // Opened wide, then shrunk and widened again, crossing the layout width in both
        // directions.
        open({1200, 800});
        QVERIFY(settled());
        h->window()->resize(700, 800);
        QVERIFY(h->waitIdle());
        h->window()->resize(1300, 900);
        QVERIFY(h->waitIdle());
        QTest::qWait(200);   // a stray second request would be out by now
        // The count is kept across the resizes: a new layout must not fetch again.
        QCOMPARE(m_backend.count("GET", kProfile), 1);
        // 800 wide uses the full width; 801 centres 600.
        h->window()->resize(800, 800);
        QTRY_COMPARE(h->findItem(u"profileContent"_s)->width(), 800.0);
        h->window()->resize(801, 800);
        QTRY_COMPARE(h->findItem(u"profileContent"_s)->width(), 600.0);
        // A new opening after a reset fetches once more. The backend's log is not cleared in
        // between, so the total becomes two.
        h.reset();
        PageHarness::resetApp();
        open();
        QVERIFY(settled());
        QCOMPARE(m_backend.count("GET", kProfile), 2);
    }

    // Rows: two error statuses, a success without data, and a success whose first name is a
    // number.
    void failedFetchKeepsTheSession_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("404") << 404 << J("{'status':'error','message':'Not found'}");
        QTest::newRow("500") << 500 << J("{'status':'error'}");
        QTest::newRow("no data") << 200 << J("{'status':'success'}");
        QTest::newRow("name not a text") << 200 << J("{'status':'success','data':{'first_name':5,'last_name':'X'}}");
    }
    void failedFetchKeepsTheSession()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        m_backend.on("GET", kProfile, status, body);
        open();
        QVERIFY(settled());
        // Only one request: a failed fetch is not retried.
        QCOMPARE(m_backend.count("GET", kProfile), 1);
        QCOMPARE(fieldText(u"firstNameField"_s), u"Ada"_s);
        QCOMPARE(SessionManager::getUserFirstName(), u"Ada"_s);
        // A failed refresh quietly keeps the session values and shows no snackbar.
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // Initials take the first letter of each non-blank name, upper-cased, with "U" when both are
    // blank. The status is shown upper-cased. The verify button is expected only when the status
    // text is not exactly "VERIFIED", so lower-case "verified" still offers it.
    void initialsAndStatusChip_data()
    {
        QTest::addColumn<QByteArray>("names");
        QTest::addColumn<QString>("initials");
        QTest::addColumn<QString>("kyc");
        QTest::addColumn<bool>("verifyOffered");
        QTest::newRow("both names") << J("'first_name':'ada','last_name':'obi'") << u"AO"_s << u"VERIFIED"_s << false;
        QTest::newRow("first only") << J("'first_name':'ada','last_name':''") << u"A"_s << u"PENDING"_s << true;
        QTest::newRow("none") << J("'first_name':' ','last_name':''") << u"U"_s << u"verified"_s << true;
    }
    void initialsAndStatusChip()
    {
        QFETCH(QByteArray, names);
        QFETCH(QString, initials);
        QFETCH(QString, kyc);
        QFETCH(bool, verifyOffered);
        // Built by concatenation because the name fragment and the status come from the row;
        // avatar_url is null in every row.
        answerProfile("{\"status\":\"success\",\"data\":{" + names + ",\"avatar_url\":null,\"kyc_status\":\"" + kyc.toUtf8()
                      + "\"}}");
        open();
        QVERIFY(settled());
        QTRY_COMPARE(h->text(u"avatarInitials"_s), initials);
        QCOMPARE(h->text(u"kycStatusText"_s), kyc.toUpper());
        QCOMPARE(h->shown(u"verifyIdentityButton"_s), verifyOffered);
        // A null picture address stores an empty one in the session.
        QCOMPARE(SessionManager::getUserAvatarUrl(), QString());
    }

    // A picture address that is not a web address is not loaded.
    void avatarOnlyFromTheWeb()
    {
        answerProfile(J("{'status':'success','data':{'first_name':'Ada','last_name':'Obi','avatar_url':'file:///etc/hosts'}}"));
        open();
        QVERIFY(settled());
        // The controller keeps the address as received; only the picture's source refuses it, so
        // the initials stay shown.
        QCOMPARE(controller()->avatarUrl(), u"file:///etc/hosts"_s);
        QCOMPARE(h->findItem(u"avatarPicture"_s)->property("source").toUrl(), QUrl());
        QVERIFY(h->shown(u"avatarInitials"_s));
        QCOMPARE(h->text(u"avatarInitials"_s), u"AO"_s);
    }

    // ---- saving the details

    void save_data()
    {
        // Columns: the answer to the PUT and the snackbar expected for it.
        QTest::addColumn<FakeResponse>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << FakeResponse::json(200, J("{'status':'success'}")) << u"Success"_s
                                  << u"Profile updated successfully"_s;
        QTest::newRow("refused") << FakeResponse::json(400, J("{'status':'error','message':'Phone is invalid'}"))
                                 << u"Error"_s << u"Phone is invalid"_s;
        // A refusal without a message falls back to the generic text.
        QTest::newRow("refused, no message") << FakeResponse::json(422, J("{}")) << u"Error"_s
                                             << u"Failed to update profile"_s;
        // The details may have been saved: the profile is read again.
        const QString unknown = u"Could not confirm the change of your details. Check your profile before trying again."_s;
        QTest::newRow("connection lost") << cut(FakeResponse::json(200, J("{'status':'success'}"))) << u"Error"_s
                                         << unknown;
        // A 5xx is treated like a lost connection, as an unknown outcome.
        QTest::newRow("server error") << FakeResponse::json(500, J("{}")) << u"Error"_s << unknown;
        // Adds one row per unreadable answer from unreadableAnswers(), each wrapped around a
        // success body and each expected to count as an unknown outcome.
        for (const UnreadableAnswer& a : unreadableAnswers())
            QTest::newRow(a.name) << a.make(J("{'status':'success'}")) << u"Error"_s << unknown;
    }
    void save()
    {
        QFETCH(FakeResponse, answer);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // Rows with an unknown outcome are recognised by the prefix of their message.
        const bool unknown = message.startsWith(u"Could not confirm"_s);
        auto* shell = ServiceRegistry::instance().put(new MarketplaceHomeController());
        // The handler hands back the row's answer unchanged for each PUT.
        m_backend.on("PUT", kProfile, [answer](const RecordedRequest&) { return answer; });
        open();
        QVERIFY(settled());
        // The backend as it is after the save, for a profile read again.
        answerProfile(J("{'status':'success','data':{'first_name':'Chi','last_name':'Okafor','email':'ada@example.org',"
                        "'phone':'8031234567','phone_country_code':'+233'}}"));
        // The edit button puts the controller into editing and enables the inputs.
        QVERIFY(press(u"editProfileButton"_s));
        QVERIFY(controller()->isEditing());
        QVERIFY(h->shown(u"saveProfileButton"_s));
        QVERIFY(h->findItem(u"firstNameFieldInput"_s)->isEnabled());
        // Set directly on the controller with padding; the body sent must carry the name trimmed.
        controller()->firstNameController()->setText(u"  Chi "_s);
        QVERIFY(press(u"saveProfileButton"_s));
        QVERIFY(snackbar(title, message));
        // Whatever went wrong, the message must not read like a parser error.
        QVERIFY(!soundsLikeAParser(Snackbar::instance()->message()));
        QVERIFY(settled());
        const auto puts = m_backend.requestsTo("PUT", kProfile);
        QCOMPARE(puts.size(), 1);
        const QJsonObject sent = pagecheck::bodyOf(puts.first());
        QCOMPARE(sent.value("first_name").toString(), u"Chi"_s);
        // The e-mail is never part of the saved details.
        QVERIFY(!sent.contains("email"));
        QCOMPARE(sent.value("last_name").toString(), u"Okafor"_s);
        // The dial code comes from the loaded profile and is sent even though it was not edited.
        QCOMPARE(sent.value("phone_country_code").toString(), u"+233"_s);
        const bool accepted = title == u"Success"_s;
        // Editing stays on only after a plain refusal, so the user can correct and retry; success
        // and an unknown outcome both leave edit mode.
        QCOMPARE(controller()->isEditing(), !accepted && !unknown);
        // An unknown outcome fetches the profile once more, giving two GETs; every other row keeps
        // one.
        QTRY_COMPARE(m_backend.count("GET", kProfile), unknown ? 2 : 1);
        if (unknown)   // the backend's details, read again
            QTRY_COMPARE(fieldText(u"firstNameField"_s), u"Chi"_s);
        // Success writes the saved names to the session and the shell; an unknown outcome reaches
        // the same values through the second read.
        if (accepted || unknown) {
            QCOMPARE(SessionManager::getUserFirstName(), u"Chi"_s);
            QCOMPARE(SessionManager::getUserName(), u"Chi Okafor"_s);
            QCOMPARE(shell->userName(), u"Chi Okafor"_s);
        } else {
            // After a refusal, both keep the names from the first load.
            QCOMPARE(SessionManager::getUserFirstName(), u"Adaeze"_s);
            QCOMPARE(shell->userName(), u"Adaeze Okafor"_s);
        }
    }

    // A second press while the save runs sends nothing more.
    void saveRunsOnce()
    {
        Gate answer;
        m_backend.on("PUT", kProfile, answer.hold(FakeResponse::json(J("{'status':'success'}"))));
        open();
        QVERIFY(settled());
        QVERIFY(press(u"editProfileButton"_s));
        QVERIFY(press(u"saveProfileButton"_s));
        // The held answer keeps the save running while the button's state is checked.
        QTRY_VERIFY(controller()->isSaving());
        QVERIFY(!h->findItem(u"saveProfileButton"_s)->isEnabled());
        // Called directly on the controller, past the disabled button, so only the controller's
        // own guard can stop a second PUT.
        controller()->startSave();
        answer.release();
        QVERIFY(snackbar(u"Success"_s, u"Profile updated successfully"_s));
        QTRY_VERIFY(!controller()->isSaving());
        QCOMPARE(m_backend.count("PUT", kProfile), 1);
    }

    void saveRefusesEmptyNames()
    {
        open();
        QVERIFY(settled());
        QVERIFY(press(u"editProfileButton"_s));
        QQuickItem* last = h->findItem(u"lastNameFieldInput"_s);
        // Setting the text and emitting textEdited stand in for typing; the wait below checks that
        // the controller saw the change.
        last->setProperty("text", u"   "_s);
        QMetaObject::invokeMethod(last, "textEdited");
        QTRY_COMPARE(controller()->lastNameController()->text(), u"   "_s);
        QVERIFY(press(u"saveProfileButton"_s));
        // Spaces alone count as empty, and the check runs before any request.
        QVERIFY(snackbar(u"Validation Error"_s, u"First name and last name cannot be empty"_s));
        QCOMPARE(m_backend.count("PUT", kProfile), 0);
        // Cancel brings the stored values back.
        QVERIFY(press(u"editProfileButton"_s));
        QVERIFY(!controller()->isEditing());
        QCOMPARE(controller()->lastNameController()->text(), u"Okafor"_s);
    }

    // The phone's caption sits inside its box like every other field's, at
    // the same place, read-only and while editing (where the dial-code
    // picker beside it is as high as the field).
    void phoneCaptionInsideItsBox()
    {
        open();
        QVERIFY(settled());
        // Maps an item's own rectangle to scene coordinates, so items with different parents can
        // be compared.
        const auto sceneRect = [](QQuickItem* item) {
            return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        };
        QQuickItem* firstBox = h->findItem(u"firstNameField"_s);
        QQuickItem* phoneBox = h->findItem(u"phoneReadOnlyBox"_s);
        QQuickItem* caption = h->findByText(u"Phone Number"_s);
        QVERIFY(firstBox && phoneBox && caption);
        // The only item with that text must be the phone's caption.
        QCOMPARE(caption->objectName(), u"phoneCaption"_s);
        QVERIFY(sceneRect(phoneBox).contains(sceneRect(caption)));
        QQuickItem* firstCaption = h->findByText(u"First Name"_s);
        QVERIFY(firstCaption);
        QCOMPARE(sceneRect(caption).x(), sceneRect(firstCaption).x());
        // The caption sits the same distance from the top of its box as the first-name caption
        // does from its own.
        QCOMPARE(sceneRect(caption).y() - sceneRect(phoneBox).y(), sceneRect(firstCaption).y() - sceneRect(firstBox).y());
        QCOMPARE(phoneBox->height(), firstBox->height());

        QVERIFY(press(u"editProfileButton"_s));
        QQuickItem* field = h->findItem(u"phoneField"_s);
        QQuickItem* picker = h->findItem(u"profileDialCodePicker"_s);
        QTRY_VERIFY(field && field->isVisible() && picker);
        // In edit mode the read-only box hides and the editable field takes its place.
        QTRY_VERIFY(!phoneBox->isVisible());
        caption = h->findByText(u"Phone Number"_s);
        QVERIFY(caption);
        // On failure, the message gives the caption's name and both vertical positions.
        QTRY_VERIFY2(sceneRect(field).contains(sceneRect(caption)),
                     qPrintable(caption->objectName() + u" "_s + QString::number(sceneRect(caption).y())
                                + u" in "_s + QString::number(sceneRect(field).y())));
        QCOMPARE(field->height(), firstBox->height());
        QCOMPARE(picker->height(), field->height());
    }

    // The dial-code picker of edit mode sets the dial code that is saved.
    void dialCodePicked()
    {
        m_backend.on("PUT", kProfile, 200, J("{'status':'success'}"));
        open();
        QVERIFY(settled());
        QVERIFY(press(u"editProfileButton"_s));
        // The picker starts from the profile's "+233", shown as the country code "GH".
        QCOMPARE(h->findItem(u"profileDialCodePicker"_s)->property("countryCode").toString(), u"GH"_s);
        QVERIFY(press(u"profileDialCodePicker"_s));
        QObject* dialog = h->waitForDialog(u"dialCodeDialog"_s);
        QVERIFY(dialog);
        // Chooses a country through the dialog's own choose function; the controller's code is
        // expected to follow as "+254".
        QMetaObject::invokeMethod(dialog, "choose", Q_ARG(QVariant, u"KE"_s));
        QTRY_COMPARE(controller()->phoneCountryCode(), u"+254"_s);
        QTRY_VERIFY(!h->findObject(u"dialCodeDialog"_s));
        QVERIFY(press(u"saveProfileButton"_s));
        QVERIFY(snackbar(u"Success"_s, u"Profile updated successfully"_s));
        QCOMPARE(pagecheck::bodyOf(m_backend.requestsTo("PUT", kProfile).first()).value("phone_country_code").toString(),
                 u"+254"_s);
        QCOMPARE(SessionManager::getUserPhoneCountryCode(), u"+254"_s);
        // The read-only line shows the new code before the unchanged number.
        QCOMPARE(h->text(u"phoneReadOnly"_s), u"+254 8031234567"_s);
    }

    // A profile answer arriving while the user types changes no typed text.
    void refreshKeepsTypedText()
    {
        Gate answer;
        m_backend.on("GET", kProfile, answer.hold(FakeResponse::json(profileAnswer())));
        open();
        // Editing starts while the first GET is still held.
        QVERIFY(press(u"editProfileButton"_s));
        QVERIFY(h->typeText(h->findItem(u"firstNameFieldInput"_s), u"Z"_s));
        const QString typed = controller()->firstNameController()->text();
        answer.release();
        QVERIFY(settled());
        // The typed text survives the answer, while the session still takes the answer's first
        // name.
        QCOMPARE(controller()->firstNameController()->text(), typed);
        QCOMPARE(SessionManager::getUserFirstName(), u"Adaeze"_s);
    }

    // ---- the avatar

    void avatarUpload_data()
    {
        // Rows: accepted with a new address, refused with the server's message, and a success
        // without an address, which counts as a failure.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("accepted") << 200 << J("{'status':'success','url':'http://127.0.0.1:1/new.png'}") << u"Success"_s
                                  << u"Profile picture updated successfully"_s;
        QTest::newRow("refused") << 413 << J("{'status':'error','message':'Too large'}") << u"Upload Failed"_s
                                 << u"Too large"_s;
        QTest::newRow("no url") << 200 << J("{'status':'success'}") << u"Upload Failed"_s
                                << u"Failed to upload profile picture"_s;
    }
    void avatarUpload()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        auto* shell = ServiceRegistry::instance().put(new MarketplaceHomeController());
        m_backend.on("POST", kAvatar, status, body);
        open();
        QVERIFY(settled());
        const QString before = SessionManager::getUserAvatarUrl();
        // Queues the file that the fake dialog returns when the avatar is pressed.
        m_picks << userFile(u"me.png"_s);
        QVERIFY(press(u"profileAvatar"_s));
        QVERIFY(snackbar(title, message));
        const auto uploads = m_backend.requestsTo("POST", kAvatar);
        QCOMPARE(uploads.size(), 1);
        // The upload is multipart, with a single part named "file" holding the picked file's
        // bytes.
        QCOMPARE(uploads.first().parts.size(), 1);
        QCOMPARE(uploads.first().parts.first().name, u"file"_s);
        QCOMPARE(uploads.first().parts.first().content, QByteArray("PICTURE me.png"));
        // The copy in the media folder went, not the user's own file.
        QVERIFY(uploads.first().parts.first().fileName != u"me.png"_s);
        if (title == u"Success"_s) {
            QCOMPARE(controller()->avatarUrl(), u"http://127.0.0.1:1/new.png"_s);
            QCOMPARE(SessionManager::getUserAvatarUrl(), u"http://127.0.0.1:1/new.png"_s);
            QCOMPARE(shell->userAvatarUrl(), u"http://127.0.0.1:1/new.png"_s);
        } else {
            // A failed upload leaves the controller's and the session's addresses as they were.
            QCOMPARE(controller()->avatarUrl(), before);
            QCOMPARE(SessionManager::getUserAvatarUrl(), before);
        }
        // The uploading flag is cleared whatever the outcome.
        QVERIFY(!controller()->isUploadingAvatar());
    }

    void avatarPickCancelledSendsNothing()
    {
        open();
        QVERIFY(settled());
        // Nothing is queued, so the dialog answers null and nothing is uploaded.
        QVERIFY(press(u"profileAvatar"_s));
        QTRY_VERIFY(!controller()->isUploadingAvatar());
        QCOMPARE(m_backend.count("POST", kAvatar), 0);
        // A cancelled pick is not an error and shows no message.
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    void resendVerification_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("sent") << 200 << J("{'status':'success'}") << u"Verification Email Sent"_s
                              << u"Please check your inbox to verify your email address."_s;
        // A refusal shows the server's message, while a 5xx shows the unknown-outcome text and
        // ignores the body's message.
        QTest::newRow("refused") << 429 << J("{'status':'error','message':'Too many requests'}")
                                 << u"Verification Request Failed"_s << u"Too many requests"_s;
        QTest::newRow("server error") << 503 << J("{'status':'error','message':'Mailer down'}") << u"Error"_s
                                      << u"Could not confirm that the verification e-mail was sent. Check your inbox "
                                         "before asking again."_s;
    }
    void resendVerification()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        m_backend.on("POST", kResend, status, body);
        // The e-mail is unverified, so the resend button is offered.
        answerProfile(J("{'status':'success','data':{'first_name':'A','last_name':'B','is_email_verified':false}}"));
        open();
        QVERIFY(settled());
        QVERIFY(press(u"resendVerificationButton"_s));
        QVERIFY(snackbar(title, message));
        // Exactly one POST, whatever the answer.
        QCOMPARE(m_backend.count("POST", kResend), 1);
        QTRY_VERIFY(!controller()->isResendingEmail());
    }

    // ---- two-factor authentication

    // Set-up: the QR code and the secret, a short code refused on the spot,
    // a wrong code refused by the backend, then the right one; the switch
    // moves only after the verified answer. Nothing secret is logged.
    void twoFactorSetUp()
    {
        // Built by concatenation because the secret and the address are byte arrays.
        m_backend.on("POST", kSetup, 200, "{\"status\":\"success\",\"data\":{\"secret\":\"" + kSecret
                                               + "\",\"provisioning_uri\":\"" + kUri + "\"}}");
        int verifies = 0;
        // Counts verify calls and accepts only one code; any other code gets a 400 with "Wrong
        // code".
        m_backend.on("POST", kVerify, [&verifies](const RecordedRequest& r) {
            ++verifies;
            return pagecheck::bodyOf(r).value("otp").toString() == u"123456"_s
                       ? FakeResponse::json(J("{'status':'success'}"))
                       : FakeResponse::json(400, J("{'status':'error','message':'Wrong code'}"));
        });
        open();
        QVERIFY(settled());
        QVERIFY(!h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());

        QObject* dialog = openSetup();
        QVERIFY(dialog);
        QQuickItem* qr = h->findItem(u"twoFactorQrCode"_s);
        QVERIFY(qr);
        QVERIFY(qr->property("valid").toBool());
        QCOMPARE(qr->property("text").toString(), QString::fromUtf8(kUri));
        QCOMPARE(h->text(u"twoFactorSecretText"_s), QString::fromUtf8(kSecret));
        // Opening the dialog alone does not turn the switch on.
        QVERIFY(!h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());
        QVERIFY(!controller()->is2faEnabled());
        QVERIFY(press(u"twoFactorCopySecret"_s));
        QVERIFY(snackbar(u"Copied"_s, u"Secret key copied to clipboard"_s));
        // The copied text is the secret, not the address.
        QCOMPARE(Clipboard::text(), QString::fromUtf8(kSecret));

        // The dialog refuses five digits before any request, so verifies stays 0.
        QVERIFY(h->typeText(h->findItem(u"twoFactorSetupCodeInput"_s), u"12345"_s));
        QVERIFY(press(u"twoFactorEnableButton"_s));
        QCOMPARE(h->text(u"twoFactorSetupCodeError"_s), u"Please enter 6 digits"_s);
        QCOMPARE(verifies, 0);
        // Appends to the five digits, giving a six-digit code that the backend refuses.
        QVERIFY(h->typeText(h->findItem(u"twoFactorSetupCodeInput"_s), u"9"_s));
        QVERIFY(press(u"twoFactorEnableButton"_s));
        QVERIFY(snackbar(u"Verification Failed"_s, u"Wrong code"_s));
        QCOMPARE(verifies, 1);
        QVERIFY(!controller()->is2faEnabled());
        QVERIFY(!h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());

        // The flow must be free again before the dialog reopens; reopening asks for a new secret,
        // hence the two set-up calls checked below.
        QTRY_VERIFY(!controller()->isTwoFactorBusy());
        QVERIFY(openSetup());
        QVERIFY(h->typeText(h->findItem(u"twoFactorSetupCodeInput"_s), u"123456"_s));
        QVERIFY(press(u"twoFactorEnableButton"_s));
        QVERIFY(snackbar(u"Success"_s, u"Two-factor authentication is now active."_s));
        QVERIFY(controller()->is2faEnabled());
        QTRY_VERIFY(h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());
        QCOMPARE(h->text(u"twoFactorSubtitle"_s), u"Enabled: Secure login protection active"_s);
        QCOMPARE(m_backend.count("POST", kSetup), 2);

        for (const QString& line : std::as_const(m_log)) {
            QVERIFY2(!line.contains(QString::fromUtf8(kSecret)), qPrintable(line));
            // Neither the right code nor the refused one ("12345" plus "9") may reach the log.
            QVERIFY2(!line.contains(u"123456"_s) && !line.contains(u"123459"_s), qPrintable(line));
        }
    }

    void twoFactorSetUpClosedSendsNothing()
    {
        // An answer with the secret but no provisioning address.
        m_backend.on("POST", kSetup, 200, "{\"status\":\"success\",\"data\":{\"secret\":\"" + kSecret + "\"}}");
        open();
        QVERIFY(settled());
        QVERIFY(openSetup());
        // Without an address the dialog still opens, with the secret.
        QCOMPARE(h->text(u"twoFactorSecretText"_s), QString::fromUtf8(kSecret));
        QVERIFY(press(u"twoFactorSetupClose"_s));
        QTRY_VERIFY(!controller()->isTwoFactorBusy());
        QCOMPARE(m_backend.count("POST", kVerify), 0);
        QVERIFY(!controller()->is2faEnabled());
    }

    void twoFactorSetUpRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        // Marks the rows whose answer is broken through cut() instead of delivered.
        QTest::addColumn<bool>("transportFailure");
        QTest::addColumn<QString>("message");
        QTest::newRow("refused") << 400 << J("{'status':'error','message':'Already on'}") << false << u"Already on"_s;
        QTest::newRow("no data") << 200 << J("{'status':'success'}") << false << u"Failed to initiate 2FA setup"_s;
        // Even a success status gives the unknown-outcome text when the transfer breaks.
        QTest::newRow("connection lost") << 200 << J("{'status':'success','data':{}}") << true
                                         << u"Could not confirm the two-factor set-up. Check the switch before trying again."_s;
        QTest::newRow("server error") << 502 << J("{'status':'error','message':'Bad gateway'}") << false
                                      << u"Could not confirm the two-factor set-up. Check the switch before trying again."_s;
    }
    void twoFactorSetUpRefused()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, transportFailure);
        QFETCH(QString, message);
        // Captures the row's values by copy; the handler runs later, when the switch is pressed.
        m_backend.on("POST", kSetup, [=](const RecordedRequest&) {
            const FakeResponse r = FakeResponse::json(status, body);
            return transportFailure ? cut(r) : r;
        });
        open();
        QVERIFY(settled());
        QVERIFY(press(u"twoFactorSwitch"_s));
        QVERIFY(snackbar(u"Error"_s, message));
        // A failed set-up opens no dialog and leaves the switch off.
        QVERIFY(!h->findObject(u"twoFactorSetupDialog"_s));
        QVERIFY(settled());
        QVERIFY(!controller()->is2faEnabled());
        QVERIFY(!h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());
    }

    void twoFactorDisable_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("transportFailure");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("stillOn");
        QTest::newRow("accepted") << 200 << J("{'status':'success'}") << false << u"Success"_s
                                  << u"Two-factor authentication has been disabled."_s << false;
        // A refusal keeps two-factor on and shows the server's message.
        QTest::newRow("wrong code") << 400 << J("{'status':'error','message':'Wrong code'}") << false << u"Error"_s
                                    << u"Wrong code"_s << true;
        // Whether it went through is read back from the profile: here it
        // did not.
        QTest::newRow("connection lost") << 200 << J("{'status':'success'}") << true << u"Error"_s
                                         << u"Could not confirm that two-factor authentication is off. Check the "
                                            "switch before trying again."_s
                                         << true;
    }
    void twoFactorDisable()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, transportFailure);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, stillOn);
        // The profile says two-factor is on, so the switch starts checked and a press offers the
        // disable dialog.
        answerProfile(profileAnswer(true));
        m_backend.on("POST", kDisable, [=](const RecordedRequest&) {
            const FakeResponse r = FakeResponse::json(status, body);
            return transportFailure ? cut(r) : r;
        });
        open();
        QVERIFY(settled());
        QTRY_VERIFY(h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());

        // Closed without a code: nothing sent, still on.
        QVERIFY(press(u"twoFactorSwitch"_s));
        QVERIFY(h->waitForDialog(u"twoFactorDisableDialog"_s));
        // The switch stays on while the dialog is open.
        QVERIFY(h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());
        QVERIFY(press(u"twoFactorDisableClose"_s));
        QTRY_VERIFY(!controller()->isTwoFactorBusy());
        QCOMPARE(m_backend.count("POST", kDisable), 0);
        QVERIFY(controller()->is2faEnabled());

        QVERIFY(press(u"twoFactorSwitch"_s));
        QVERIFY(h->waitForDialog(u"twoFactorDisableDialog"_s));
        // Pressed with no code: the dialog refuses it and nothing is sent.
        QVERIFY(press(u"twoFactorDisableButton"_s));
        QCOMPARE(h->text(u"twoFactorDisableCodeError"_s), u"Please enter 6 digits"_s);
        QVERIFY(h->typeText(h->findItem(u"twoFactorDisableCodeInput"_s), u"654321"_s));
        QVERIFY(press(u"twoFactorDisableButton"_s));
        QVERIFY(snackbar(title, message));
        QTRY_VERIFY(!controller()->isTwoFactorBusy());
        QCOMPARE(m_backend.count("POST", kDisable), 1);
        QCOMPARE(pagecheck::bodyOf(m_backend.requestsTo("POST", kDisable).first()).value("otp").toString(), u"654321"_s);
        // An unknown outcome reads the profile again.
        QTRY_COMPARE(m_backend.count("GET", kProfile), message.startsWith(u"Could not confirm"_s) ? 2 : 1);
        QTRY_VERIFY(settled());
        // stillOn matches the profile: after a lost connection, the answer read again still has
        // two-factor on.
        QCOMPARE(controller()->is2faEnabled(), stillOn);
        QCOMPARE(h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool(), stillOn);
        QVERIFY(!controller()->isLoading());
        // The typed code must not reach the log.
        for (const QString& line : std::as_const(m_log))
            QVERIFY2(!line.contains(u"654321"_s), qPrintable(line));
    }

    // ---- the session ending while a request is out

    void signOutDuringFetchWritesNothing()
    {
        Gate answer;
        m_backend.on("GET", kProfile, answer.hold(FakeResponse::json(profileAnswer())));
        open();
        // Waits until the GET is out and held.
        QTRY_VERIFY(m_backend.count("GET", kProfile) == 1);
        // The session ends and a different user signs in with their own first name before the old
        // answer arrives.
        SessionManager::clearSession();
        signInAs(u"u-2"_s);
        SessionManager::setUserFirstName(u"Bola"_s);
        answer.release();
        // The controller may already be gone; if it is not, its fetch must have ended.
        QTRY_VERIFY(!controller() || !controller()->isFetching());
        QTest::qWait(200);   // an answer written late would be in by now
        // The late answer must not overwrite the new user's session.
        QCOMPARE(SessionManager::getUserFirstName(), u"Bola"_s);
        QCOMPARE(SessionManager::getUserAvatarUrl(), QString());
    }

    void signOutDuringSaveWritesNothing()
    {
        Gate answer;
        m_backend.on("PUT", kProfile, answer.hold(FakeResponse::json(J("{'status':'success'}"))));
        open();
        QVERIFY(settled());
        QVERIFY(press(u"editProfileButton"_s));
        QVERIFY(press(u"saveProfileButton"_s));
        QTRY_VERIFY(m_backend.count("PUT", kProfile) == 1);
        SessionManager::clearSession();
        signInAs(u"u-2"_s);
        SessionManager::setUserFirstName(u"Bola"_s);
        answer.release();
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isSaving(), 10000);
        QCOMPARE(SessionManager::getUserFirstName(), u"Bola"_s);
        QTest::qWait(100);
        // Any snackbar still showing must not announce success for the old user's save.
        QVERIFY(!Snackbar::instance()->isShowing() || Snackbar::instance()->title() != u"Success"_s);
    }

    void signOutDuringSetUpOpensNothing()
    {
        Gate answer;
        m_backend.on("POST", kSetup,
                     answer.hold(FakeResponse::json("{\"status\":\"success\",\"data\":{\"secret\":\"" + kSecret + "\"}}")));
        open();
        QVERIFY(settled());
        QVERIFY(press(u"twoFactorSwitch"_s));
        QTRY_VERIFY(m_backend.count("POST", kSetup) == 1);
        // The session ends while the set-up answer is held, so the answer arrives with no session.
        SessionManager::clearSession();
        answer.release();
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isTwoFactorBusy(), 10000);
        // A set-up answer that arrives after the session ended opens no dialog.
        QVERIFY(!h->findObject(u"twoFactorSetupDialog"_s));
    }

    // The page going with the dialog open (the stack replaced, as after a
    // refused token) closes the dialog and sends no code.
    void pageClosedWithDialogOpen()
    {
        m_backend.on("POST", kSetup, 200, "{\"status\":\"success\",\"data\":{\"secret\":\"" + kSecret + "\"}}");
        open();
        QVERIFY(settled());
        QVERIFY(openSetup());
        QVERIFY(h->typeText(h->findItem(u"twoFactorSetupCodeInput"_s), u"123456"_s));
        // Replacing the whole stack removes the profile page while the dialog still holds a typed
        // code.
        Navigator::instance()->replaceAll(u"/base"_s);
        QTRY_VERIFY(!controller());
        QTRY_VERIFY(!h->findObject(u"twoFactorSetupDialog"_s));
        // The typed code is never sent.
        QCOMPARE(m_backend.count("POST", kVerify), 0);
    }

    // A dialog destroyed without being closed (its window gone first) ends
    // the flow that waits for it: nothing sent, the switch free again.
    void dialogDestroyedWithoutClosing()
    {
        answerProfile(profileAnswer(true));
        open();
        QVERIFY(settled());
        QTRY_VERIFY(h->findItem(u"twoFactorSwitch"_s)->property("checked").toBool());
        QVERIFY(press(u"twoFactorSwitch"_s));
        // The QPointer turns null when the dialog is deleted, which the wait below relies on.
        QPointer<QObject> dialog = h->waitForDialog(u"twoFactorDisableDialog"_s);
        QVERIFY(dialog);
        QVERIFY(controller()->isTwoFactorBusy());
        // Deleted directly, skipping its close button, so only the destruction can end the flow.
        dialog->deleteLater();
        QTRY_VERIFY(!dialog);
        QTRY_VERIFY(!controller()->isTwoFactorBusy());
        QCOMPARE(m_backend.count("POST", kDisable), 0);
        // Still on, since nothing was sent.
        QVERIFY(controller()->is2faEnabled());
    }

    // The "Go to Profile" of the verification dialogs (checkout's and the
    // business creation's) closes the dialog and opens this page.
    void goToProfileFromTheVerificationDialogs_data()
    {
        // Each row gives a dialog's QML file and the name of its profile button.
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("button");
        QTest::newRow("checkout") << u"qrc:/activities/marketplace/EmailVerificationDialog.qml"_s << u"goToProfileButton"_s;
        QTest::newRow("business creation") << u"qrc:/activities/business/settings/EmailVerificationDialog.qml"_s
                                           << u"emailVerificationProfile"_s;
    }
    void goToProfileFromTheVerificationDialogs()
    {
        QFETCH(QString, dialog);
        QFETCH(QString, button);
        // Opened at the base route only, so the profile page can come only from the dialog's
        // button.
        h = PageHarness::open({900, 800}, u"/base"_s);
        QVERIFY(h);
        QVERIFY(MyApp::showDialog(QUrl(dialog)));
        QVERIFY(h->waitForDialog(u"emailVerificationDialog"_s));
        QVERIFY(press(button));
        // The profile page is pushed on top of the base, not put in its place.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), (QStringList{u"/base"_s, u"/profile"_s}), 10000);
        QTRY_VERIFY(!h->findObject(u"emailVerificationDialog"_s));
        // The controller exists again once the page is open.
        QTRY_VERIFY(controller());
    }

    // ---- identity verification

    void kycStatus_data()
    {
        // Every row ends before the fee dialog: a failed status check, no wallet, or a balance too
        // low.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::newRow("status failed") << 500 << J("{'status':'error'}") << u"Error"_s
                                       << u"Could not check your verification status. Please try again."_s;
        QTest::newRow("no wallet") << 200 << J("{'status':'success','data':{'user_has_wallet':false}}")
                                   << u"Wallet Required"_s
                                   << u"You do not have an active wallet. You must set up and fund a wallet before verifying your identity."_s;
        // The fee is given in cents, so 250000 becomes 2500.0 in the message's formatted price.
        QTest::newRow("cannot pay, NGN")
            << 200
            << J("{'status':'success','data':{'user_has_wallet':true,'user_can_verify':false,"
                 "'user_verification_fee_cents':250000,'user_currency':'NGN'}}")
            << u"Insufficient Balance"_s
            << u"Your wallet balance is insufficient to cover the verification fee (%1). Please top up your wallet first."_s.arg(
                   CurrencyFormatter::formatPrice(u"NGN"_s, 2500.0));
        // With neither a fee nor a currency in the answer, the message is expected to show 1.5 in
        // USD.
        QTest::newRow("cannot pay, no currency")
            << 200 << J("{'status':'success','data':{'user_has_wallet':true,'user_can_verify':false}}")
            << u"Insufficient Balance"_s
            << u"Your wallet balance is insufficient to cover the verification fee (%1). Please top up your wallet first."_s.arg(
                   CurrencyFormatter::formatPrice(u"USD"_s, 1.5));
    }
    void kycStatus()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        m_backend.on("GET", kKycStatus, status, body);
        open();
        QVERIFY(settled());
        QVERIFY(press(u"verifyIdentityButton"_s));
        QVERIFY(snackbar(title, message));
        QTRY_VERIFY(!controller()->isKycLoading());
        // No fee dialog and no verify request for any of these rows.
        QVERIFY(!h->findObject(u"kycFeeDialog"_s));
        QCOMPARE(m_backend.count("POST", kKycVerify), 0);
    }

    void kycStart_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("launched");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // Only an https address is expected to be launched.
        QTest::newRow("https page") << 200 << J("{'status':'success','data':{'url':'https://verify.test/s/1'}}")
                                    << u"https://verify.test/s/1"_s << QString() << QString();
        QTest::newRow("refused") << 400 << J("{'status':'error','message':'Already pending'}") << QString()
                                 << u"Verification Request Failed"_s << u"Already pending"_s;
        // An address that is not https is refused and named in the message.
        QTest::newRow("not https") << 200 << J("{'status':'success','data':{'url':'file:///etc/passwd'}}") << QString()
                                   << u"Error"_s << u"Invalid URL: file:///etc/passwd"_s;
        // The fee may have been taken: not started again, the status read
        // again.
        QTest::newRow("gateway page") << 504 << QByteArray("<html><h1>504 Gateway Time-out</h1></html>") << QString()
                                      << u"Error"_s
                                      << u"Could not confirm the start of your identity verification. Check your "
                                         "verification status before trying again."_s;
    }
    void kycStart()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, launched);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // A status that allows verification, with a fee of 150000 cents in GHS, shown as 1500.0.
        m_backend.on("GET", kKycStatus, 200,
                     J("{'status':'success','data':{'user_has_wallet':true,'user_can_verify':true,"
                       "'user_verification_fee_cents':150000,'user_currency':'GHS'}}"));
        m_backend.on("POST", kKycVerify, status, body);
        open();
        QVERIFY(settled());
        QVERIFY(press(u"verifyIdentityButton"_s));
        QVERIFY(h->waitForDialog(u"kycFeeDialog"_s));
        QVERIFY2(h->text(u"kycFeeText"_s).contains(CurrencyFormatter::formatPrice(u"GHS"_s, 1500.0)),
                 qPrintable(h->text(u"kycFeeText"_s)));
        // Nothing is sent until the fee is accepted.
        QCOMPARE(m_backend.count("POST", kKycVerify), 0);
        QVERIFY(press(u"kycFeeProceed"_s));
        QTRY_COMPARE(m_backend.count("POST", kKycVerify), 1);
        QTRY_VERIFY(!controller()->isKycLoading());
        if (!title.isEmpty())
            QVERIFY(snackbar(title, message));
        // Only the https row launches an address; every other row launches none.
        QCOMPARE(h->launched, launched.isEmpty() ? QStringList() : QStringList{launched});
        // An unknown outcome reads the profile again.
        QTRY_COMPARE(m_backend.count("GET", kProfile), message.startsWith(u"Could not confirm"_s) ? 2 : 1);
        // Still one verify request: an unknown outcome does not start it again.
        QCOMPARE(m_backend.count("POST", kKycVerify), 1);
    }

    void kycCancelledStartsNothing()
    {
        m_backend.on("GET", kKycStatus, 200,
                     J("{'status':'success','data':{'user_has_wallet':true,'user_can_verify':true}}"));
        open();
        QVERIFY(settled());
        QVERIFY(press(u"verifyIdentityButton"_s));
        QVERIFY(h->waitForDialog(u"kycFeeDialog"_s));
        QVERIFY(press(u"kycFeeCancel"_s));
        QTRY_VERIFY(!h->findObject(u"kycFeeDialog"_s));
        // Leaves time for a late request to show in the count.
        QTest::qWait(100);
        QCOMPARE(m_backend.count("POST", kKycVerify), 0);
    }

    // Scrolled on, the back arrow and the title stay readable: the bar
    // shows the banner's colours behind them (not the page's), in either
    // theme, and the arrow still leaves the page.
    void barKeepsItsColoursScrolled_data() { pagecheck::themeRows(); }
    void barKeepsItsColoursScrolled()
    {
        // The theme for each row comes from pagecheck::themeRows().
        QFETCH(QString, theme);
        AppTheme::instance()->setThemeMode(theme);
        open({1024, 700});
        QVERIFY(settled());
        QQuickItem* flick = h->findItem(u"profileScroll"_s);
        QVERIFY(flick);
        // There must be enough content to scroll at least 200 pixels, so the page passes under the
        // bar.
        QTRY_VERIFY_WITH_TIMEOUT(flick->property("contentHeight").toReal() > flick->height() + 200, 10000);
        // Scrolled to the end.
        flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
        // Beside the title, above its letters.
        const QPoint spot(60, 6);
        QImage shot = h->window()->grabWindow();
        // The grabbed image is in device pixels, so the logical point is scaled by the image's
        // ratio.
        const QColor behind = shot.pixelColor(spot * shot.devicePixelRatio());
        // The page's background colour, used only in the failure message.
        const QColor page = h->findItem(u"myApp"_s)->property("background").value<QQuickItem*>()->property("color").value<QColor>();
        // Back to the light theme before the checks, so a failure does not leave the dark theme to
        // later tests.
        AppTheme::instance()->setThemeMode(u"light"_s);
        // White must reach a contrast of at least 2.5 against the pixel behind the title.
        QVERIFY2(pagecheck::contrast(Qt::white, behind) >= 2.5,
                 qPrintable(u"white on %1 (the page is %2)"_s.arg(behind.name(), page.name())));
        QVERIFY(h->click(h->findItem(u"backButton"_s)));
        // The arrow still leaves the page after the scroll.
        QTRY_VERIFY_WITH_TIMEOUT(Navigator::instance()->currentRoute() != u"/profile"_s, 10000);
    }
};

// The class is declared in this .cpp file, so its moc output is included at the end.
VENDROVA_TEST_MAIN(TestProfile)
#include "tst_profile.moc"
