// The wholesale portal sheet in the shell, opened from the inventory page,
// over a real database file and the fake backend: loading, the link and its
// copy, saving (minimum order in minor units, refused when unreadable),
// revoking the key, the price list built from the local listings with their
// pictures and read back, and work dropped when the sheet closes or the
// session moves on.
#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QtTest>
#include <atomic>

#include "../../sync/sync_fixture.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/wholesale_portal_controller.h"
#include "core/clipboard.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "generated_pictures.h"
#include "held_answers.h"
#include "jwt.h"
#include "page_checks.h"
#include "page_harness.h"
#include "pdf_reading.h"
#include "services/wholesale_pdf_service.h"
#include "services/wholesale_picture_cache.h"

using namespace Qt::StringLiterals;
using namespace pagecheck;

namespace {
// Fixed stamp used as the created and updated time of every inserted row. The trickling test turns
// it into milliseconds and uses that as the picture version, so the cache entry it makes
// beforehand matches the listings.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1'700'000'000);
// The key the fake portal hands out. The expected link strings end with it, and loadsIntoTheSheet
// checks that no line of the fixture's log contains it.
const QByteArray kToken = "wk-SECRET-7788";

// Builds the portal's success body around the given key. extra is spliced in after the last field
// of data, so it must begin with a comma to keep the JSON valid. The minimum order of 5000000 is
// in minor units and reads back in the sheet as 50000.00.
QByteArray portalAnswer(const QByteArray& token = kToken, const QByteArray& extra = {})
{
    return R"({"status":"success","data":{"subdomain":"acme","wholesale_token":")" + token
           + R"(","wholesale_enabled":false,"wholesale_terms":"Cash only","wholesale_min_order_amount":5000000,)"
             R"("business_name":"Acme Wholesale","currency_symbol":"₦","default_currency":"NGN")"
           + extra + "}}";
}

// Signs the session in to the given business with a token that expires an hour from now. Calling
// it again with another business is how later tests move the session while work is still pending.
void signInTo(const char* business)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", business}, {"role", "ADMIN"}}));
}
} // namespace

// init gives each test a fresh fixture, database file and page harness, and cleanup tears them
// down again. Every helper below assumes init has run.
class TestWholesalePortal : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Opened anew by each init and reset in cleanup before the registry is reset.
    std::unique_ptr<PageHarness> h;
    // Holds every saved PDF and rendered page for the whole run. The unique names built in init
    // keep a file from an earlier test from satisfying a later test's wait for its own file.
    QTemporaryDir out;
    QString savedTo;       // the path the save dialog answers
    QStringList offered;   // the names it was offered

    QQuickItem* item(const QString& name) { return h->findItem(name); }
    // Returns the controller that the open sheet exposes through its portal property, or null
    // while no sheet is on screen. Tests poll it to know when the sheet has opened or closed.
    WholesalePortalController* portal()
    {
        QObject* sheet = h->findObject(u"wholesalePortalSheet"_s);
        return sheet ? sheet->property("portal").value<WholesalePortalController*>() : nullptr;
    }
    // Starts from the inventory page. It waits until the wholesale action is shown and the page
    // stack is idle before clicking, so the click cannot land while the page is still moving in.
    void openSheet()
    {
        Navigator::instance()->replaceAll(u"/inventory"_s);
        QTRY_VERIFY_WITH_TIMEOUT(item(u"wholesaleAction"_s) && item(u"wholesaleAction"_s)->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(item(u"wholesaleAction"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(portal() != nullptr, 10000);
    }
    // Also waits for the load to finish and dismisses the load's snackbar. Later snackbar checks
    // then see only what the test itself causes.
    void openLoaded()
    {
        openSheet();
        QTRY_VERIFY_WITH_TIMEOUT(portal()->loaded() && !portal()->isLoading(), 10000);
        QVERIFY(h->waitIdle());
        Snackbar::instance()->dismiss();
    }
    // Counts requests for pictures across the backend log since the last clearLog. It includes
    // both the generated pictures and the odd ones set up per test.
    int pictureRequests() const
    {
        int n = 0;
        for (const RecordedRequest& r : f.backend->requests())
            n += r.path.startsWith(u"/pictures/"_s) || r.path.startsWith(u"/odd/"_s) ? 1 : 0;
        return n;
    }
    // Fetches one picture through the controller, with no sheet involved. The coroutine starts and
    // is kept in task while qWaitFor spins the event loop until the coroutine stores its result.
    // Returns nullopt both after 20 s without an answer and when the picture itself could not be
    // had.
    std::optional<QByteArray> pictureOnce(const QString& address, const QString& version)
    {
        std::optional<QList<std::optional<QByteArray>>> got;
        QList<std::optional<QString>> addresses;
        addresses.append(address);
        const QStringList versions{version};
        auto run = [&]() -> QCoro::Task<void> {
            got = co_await WholesalePortalController::fetchPictures(addresses, versions);
        };
        auto task = run();
        if (!QTest::qWaitFor([&] { return got.has_value(); }, 20000))
            return std::nullopt;
        return got->value(0);
    }
    // Inserts a product of the given business with a regular price of 200000 and the given
    // wholesale price. media is the JSON list of picture addresses. A wholesale price of 0 or a
    // set deletedAt keeps the row out of the price list, as pdfFromLocalListings checks.
    void addListing(const QString& id, const QString& business, double wholesale, const QString& media,
                    const QString& category = {}, bool deleted = false)
    {
        auto row = ListingsCompanion::insert(id, business, "PRODUCT", "FIXED", u"Product "_s + id, 200000.0, media,
                                             kStamp, kStamp);
        row.wholesalePrice = wholesale;
        if (!category.isEmpty())
            row.categoryId = category;
        if (deleted)
            row.deletedAt = kStamp;
        awaitTask(f.db->insert(f.db->listings(), row));
    }

private slots:
    // Runs once for the whole class. It registers /base and /inventory with the harness; the
    // latter shows the real inventory view inside a small inline page, so each test can start on
    // /base and navigate from there.
    void initTestCase()
    {
        const QUrl page = PageHarness::qmlPage("import QtQuick\nimport \"qrc:/activities/business/catalogue\"\nInventoryView { }\n",
                                               u"Inventory.qml"_s);
        PageHarness::standInRoutes({u"/base"_s}, {{u"/inventory"_s, {page, Navigator::Fade, {}}}});
    }
    // Order matters here. The fixture's database is replaced by one on a file before the registry
    // gets it, the session is signed in before the page opens, and the save prompt and inventory
    // controller are in place before any test opens the sheet.
    void init()
    {
        f.setUp(false);
        // Empties the picture cache folder, so no entry left by an earlier test turns a fetch into
        // a cache hit.
        QDir(WholesalePictureCache::directory()).removeRecursively();
        // The sheet reads the database of the registry.
        delete f.db;
        f.db = new AppDatabase(f.dir->filePath(u"portal.db"_s));
        ServiceRegistry::instance().put<AppDatabase>(f.db, true);
        signInTo("b-1");
        Navigator::instance()->resetForTests();
        f.backend->on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
        // A new name for every test and data row, because tests wait for exactly this file to
        // appear.
        savedTo = out.filePath(u"saved-%1.pdf"_s.arg(QDateTime::currentMSecsSinceEpoch()));
        offered.clear();
        h = PageHarness::open({1200, 900}, u"/base"_s);
        QVERIFY(h);
        // In place of the save-file dialog the shell installs.
        WholesalePdfService::setSavePrompt([this](QString name) -> QCoro::Task<QString> {
            offered << name;
            co_return QString(savedTo);   // a copy: co_return moves from what it is given
        });
        // The inventory page reads its controller from the registry. It is given the same file
        // database the sheet reads.
        ServiceRegistry::instance().put(new InventoryController(f.db));
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // Going back to /base removes the inventory page and any sheet. A stack that does not
        // settle fails this test here instead of spilling into the next one.
        Navigator::instance()->replaceAll(u"/base"_s);
        if (!h->waitIdle())
            QTest::qFail("the page stack did not stand still after the test", __FILE__, __LINE__);
        h.reset();
        // After put(..., true) the registry owns the database, so f.db is nulled right after to
        // drop the pointer the reset leaves dangling.
        ServiceRegistry::instance().reset();   // deletes the database
        f.db = nullptr;
        f.tearDown();
    }

    // The chip and the action open the sheet; the portal's values fill it;
    // Save waits for them.
    void loadsIntoTheSheet()
    {
        f.backend->on("GET", "/api/business/wholesale-portal", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(portalAnswer());
            // The 800 ms delay holds the sheet in its loading state long enough to see Save
            // disabled or hidden before the values arrive.
            r.delay = std::chrono::milliseconds(800);
            return r;
        });
        addListing(u"l-1"_s, u"b-1"_s, 100000, u"[]"_s);
        openSheet();
        QTRY_VERIFY_WITH_TIMEOUT(item(u"saveSettings"_s) != nullptr, 10000);
        // While loading, either disabled or not yet visible is accepted.
        QVERIFY(!item(u"saveSettings"_s)->isEnabled() || !item(u"saveSettings"_s)->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(portal()->loaded(), 10000);
        QTRY_VERIFY(item(u"saveSettings"_s)->isVisible() && item(u"saveSettings"_s)->isEnabled());
        QCOMPARE(item(u"wholesaleLink"_s)->property("text").toString(),
                 u"https://vendrova.com/store/acme/wholesale?key=wk-SECRET-7788"_s);
        // The 5000000 minor units of the answer show divided by 100, with two decimals.
        QCOMPARE(item(u"minOrderField"_s)->property("text").toString(), u"50000.00"_s);
        QCOMPARE(item(u"termsField"_s)->property("text").toString(), u"Cash only"_s);
        QCOMPARE(item(u"wholesaleEnabled"_s)->property("checked").toBool(), false);
        // The key is never logged.
        for (const QString& line : std::as_const(f.log))
            QVERIFY2(!line.contains(QString::fromLatin1(kToken)), qPrintable(line));
        // The listings tab's chip opens the same sheet.
        QVERIFY(QMetaObject::invokeMethod(h->findObject(u"wholesalePortalSheet"_s), "close"));
        QTRY_VERIFY(h->findObject(u"wholesalePortalSheet"_s) == nullptr);
        QQuickItem* chip = item(u"wholesaleChip"_s);
        QVERIFY(chip);
        QVERIFY(h->click(chip));
        QTRY_VERIFY_WITH_TIMEOUT(portal() != nullptr, 10000);
    }

    void saveSendsMinorUnits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("sent");
        // Each row gives the typed text and the whole number of minor units expected in the
        // request. 19.99 gives 1999; 0.125 is 12.5 minor units and is sent as 13. Empty and zero
        // both send 0.
        QTest::newRow("empty") << "" << qint64(0);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("an eighth") << "0.125" << qint64(13);
        QTest::newRow("cents") << "19.99" << qint64(1999);
        QTest::newRow("as loaded") << "50000.00" << qint64(5000000);
    }
    void saveSendsMinorUnits()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, sent);
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        f.backend->on("PATCH", "/api/business/wholesale-portal/settings", 200,
                      R"({"status":"success","message":"ok"})");
        openLoaded();
        // Clears the loaded 50000.00 through the controller, so the typed text does not add to it.
        portal()->setMinOrder(QString());
        QQuickItem* field = item(u"minOrderField"_s);
        QTRY_COMPARE(field->property("text").toString(), QString());
        QVERIFY(h->typeText(field, typed));
        QTRY_COMPARE(portal()->minOrder(), typed);
        // The spaces around the terms are deliberate: the request must carry them trimmed.
        portal()->setTerms(u"  Pay first.  "_s);
        // The loaded answer has wholesale off, so one click turns it on.
        QVERIFY(h->click(item(u"wholesaleEnabled"_s)));
        QTRY_VERIFY(portal()->wholesaleEnabled());
        QVERIFY(h->click(item(u"saveSettings"_s)));
        QVERIFY(snackbarShows(u"Success"_s, u"Wholesale settings updated"_s, kGreen));
        const auto sentRequests = f.backend->requestsTo(u"PATCH"_s, u"/api/business/wholesale-portal/settings"_s);
        QCOMPARE(sentRequests.size(), 1);
        const QJsonObject body = bodyOf(sentRequests[0]);
        QCOMPARE(body.value("wholesale_min_order_amount").toVariant().toLongLong(), sent);
        // The amount must go as a JSON number, not as text.
        QVERIFY(body.value("wholesale_min_order_amount").isDouble());
        QCOMPARE(body.value("wholesale_terms").toString(), u"Pay first."_s);
        QCOMPARE(body.value("wholesale_enabled").toBool(), true);
    }

    // A minimum that is not an amount is refused where it is typed, never
    // sent as 0.
    void unreadableMinimumIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        // A thousands comma, a minus sign and words must each be refused, not read as 0.
        QTest::newRow("comma") << "50,000";
        QTest::newRow("negative") << "-5";
        QTest::newRow("words") << "a lot";
    }
    void unreadableMinimumIsRefused()
    {
        QFETCH(QString, typed);
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        openLoaded();
        portal()->setMinOrder(QString());
        QQuickItem* field = item(u"minOrderField"_s);
        QTRY_COMPARE(field->property("text").toString(), QString());
        QVERIFY(h->typeText(field, typed));
        QTRY_VERIFY(item(u"minOrderError"_s)->isVisible());
        QVERIFY(!item(u"saveSettings"_s)->isEnabled());
        // Calling startSave directly gets past the disabled button. This shows the controller
        // refuses on its own and sends nothing.
        portal()->startSave();
        QVERIFY(snackbarShows(u"Error"_s, u"Enter a valid minimum order amount"_s, kRed));
        QCOMPARE(f.backend->count(u"PATCH"_s, u"/api/business/wholesale-portal/settings"_s), 0);
    }

    void failedLoad_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // For each failed load, the expected snackbar text. A refusal shows its own message. A
        // success without data, or a 500, gives the generic load failure. A body cut short, or one
        // that is not a JSON object, gives the connection failure.
        QTest::newRow("refused with message") << 200 << QByteArray(R"({"status":"error","message":"Portal is off"})")
                                              << "Portal is off";
        QTest::newRow("success without data") << 200 << QByteArray(R"({"status":"success"})")
                                              << "Failed to load wholesale settings";
        QTest::newRow("server error") << 500 << QByteArray(R"({"status":"error"})") << "Failed to load wholesale settings";
        QTest::newRow("connection cut") << -1 << QByteArray(R"({"status":"success","data":{}})")
                                        << "Failed to connect to server";
        QTest::newRow("not an object") << 200 << QByteArray("[1,2]") << "Failed to connect to server";
    }
    void failedLoad()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        f.backend->on("GET", "/api/business/wholesale-portal", [status, body](const RecordedRequest&) {
            // A negative status marks the row whose answer is sent with status 200 and cut off
            // after five bytes.
            FakeResponse r = FakeResponse::json(status < 0 ? 200 : status, body);
            if (status < 0)
                r.cutAfter = 5;   // the body ends early: a transport failure
            return r;
        });
        addListing(u"l-1"_s, u"b-1"_s, 100000, u"[]"_s);
        openSheet();
        QVERIFY(snackbarShows(u"Error"_s, message, kRed));
        QTRY_VERIFY(!portal()->isLoading());
        QVERIFY(!portal()->loaded());
        QCOMPARE(portal()->wholesaleLink(), QString());
        QVERIFY(!item(u"saveSettings"_s)->isEnabled());
        // With nothing loaded, neither Save nor the PDF button can be used.
        QVERIFY(!item(u"generatePdf"_s)->isEnabled());
        // Copying an empty link does nothing.
        QGuiApplication::clipboard()->setText(u"before"_s);
        portal()->copyLink();
        QCOMPARE(QGuiApplication::clipboard()->text(), u"before"_s);
    }

    // "Revoke & Regenerate" asks first; a yes sends one request and reloads
    // the new key.
    void regenerateAsksThenReloads()
    {
        // Counts portal loads. The first answer carries the old key and every later one the new
        // key, so the link shows whether a reload happened.
        std::atomic<int> loads{0};
        f.backend->on("GET", "/api/business/wholesale-portal", [&loads](const RecordedRequest&) {
            return FakeResponse::json(portalAnswer(++loads == 1 ? kToken : QByteArray("wk-NEW-1")));
        });
        f.backend->on("POST", "/api/business/wholesale-portal/regenerate", 200, R"({"status":"success"})");
        openLoaded();
        // An unsaved edit, which the reload after regenerating must replace.
        portal()->setTerms(u"unsaved"_s);
        QVERIFY(h->click(item(u"wholesaleRegenerate"_s)));
        QVERIFY(h->waitForDialog(u"wholesaleRegenerateDialog"_s));
        QVERIFY(h->waitIdle());
        // Cancelling first shows that the dialog guards the request: nothing is posted.
        QVERIFY(h->click(item(u"regenerateCancel"_s)));
        QTRY_VERIFY(h->findObject(u"wholesaleRegenerateDialog"_s) == nullptr);
        QCOMPARE(f.backend->count(u"POST"_s, u"/api/business/wholesale-portal/regenerate"_s), 0);

        QVERIFY(h->click(item(u"wholesaleRegenerate"_s)));
        QVERIFY(h->waitForDialog(u"wholesaleRegenerateDialog"_s));
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(item(u"regenerateConfirm"_s)));
        QVERIFY(snackbarShows(u"Success"_s, u"New wholesale link generated!"_s, kGreen));
        QTRY_COMPARE(item(u"wholesaleLink"_s)->property("text").toString(),
                     u"https://vendrova.com/store/acme/wholesale?key=wk-NEW-1"_s);
        QCOMPARE(f.backend->count(u"POST"_s, u"/api/business/wholesale-portal/regenerate"_s), 1);
        // The reload put back the portal's terms in place of the unsaved edit.
        QCOMPARE(portal()->terms(), u"Cash only"_s);
    }

    // The link holds the key: it leaves the clipboard again.
    void copiedLinkExpires()
    {
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        openLoaded();
        // Copying puts the loaded link into the clipboard whole and shows its own snackbar.
        QVERIFY(h->click(item(u"wholesaleCopyChip"_s)));
        const QString link = u"https://vendrova.com/store/acme/wholesale?key=wk-SECRET-7788"_s;
        QCOMPARE(QGuiApplication::clipboard()->text(), link);
        QVERIFY(Snackbar::instance()->isShowing());
        QCOMPARE(Snackbar::instance()->message(), u"Wholesale link copied to clipboard!"_s);
        // Drives the expiring clipboard directly with a 100 ms life. Once that life is over, the
        // clipboard is cleared.
        Clipboard::setSecretText(u"secret-a"_s, 100);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QString());
        // Something else copied meanwhile stays.
        Clipboard::setSecretText(u"secret-b"_s, 100);
        QGuiApplication::clipboard()->setText(u"mine"_s);
        QTest::qWait(300);
        QCOMPARE(QGuiApplication::clipboard()->text(), u"mine"_s);
    }

    // The price list of the business's listings with a wholesale price, in
    // the chosen scope, with the pictures the backend serves, saved under
    // the subdomain's name and read back.
    void pdfFromLocalListings_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<int>("pictures");
        // The whole catalogue lists l-a, l-d and l-e, with one picture, that of l-a. The Drinks
        // category lists only l-d, whose local path gives no picture.
        QTest::newRow("whole catalogue") << QString() << QStringList{"l-a", "l-d", "l-e"} << 1;
        QTest::newRow("one category") << "c-1" << QStringList{"l-d"} << 0;
    }
    void pdfFromLocalListings()
    {
        QFETCH(QString, category);
        QFETCH(QStringList, listed);
        QFETCH(int, pictures);
        // The checks read the PDF's text, images and QR code with external tools, so the test
        // fails at once with a setup hint when those tools are absent.
        QVERIFY2(pdf_reading::toolsPresent(), "poppler-utils and zbar-tools are missing: run scripts/setup");
        GeneratedPictures::serve(*f.backend);
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        const QString origin = f.backend->origin();
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c-1", "b-1", "Drinks", "drinks", kStamp, kStamp)));
        addListing(u"l-a"_s, u"b-1"_s, 150000, u"[\"%1/pictures/1.png\"]"_s.arg(origin));
        // l-b has no wholesale price, l-c is deleted and l-z belongs to another business. None of
        // them may appear in any row.
        addListing(u"l-b"_s, u"b-1"_s, 0, u"[]"_s);
        addListing(u"l-c"_s, u"b-1"_s, 90000, u"[]"_s, {}, true);
        // l-d's picture is a local file path, which must be neither fetched nor read.
        addListing(u"l-d"_s, u"b-1"_s, 70000, u"[\"/etc/hostname\"]"_s, u"c-1"_s);
        // l-e's picture is missing on the backend, so l-e is listed without a picture.
        addListing(u"l-e"_s, u"b-1"_s, 50000, u"[\"%1/pictures/gone.png\"]"_s.arg(origin));
        addListing(u"l-z"_s, u"b-2"_s, 80000, u"[]"_s);
        openLoaded();
        // Two scopes: the whole catalogue and Drinks.
        QTRY_COMPARE(portal()->categoryScopes()->count(), 2);
        portal()->setSelectedCategoryId(category);
        QVERIFY(h->click(item(u"generatePdf"_s)));
        // Builds a failure message from the snackbar, the names offered, the target path and the
        // files present, for the case where the document never appears.
        const auto why = [&] {
            return Snackbar::instance()->title() + u": "_s + Snackbar::instance()->message() + u"; offered "_s
                   + offered.join(u' ') + u"; to "_s + savedTo + u"; files "_s
                   + QDir(out.path()).entryList(QDir::Files).join(u' ');
        };
        QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(savedTo), qPrintable(why()), 20000);
        QTRY_VERIFY(!portal()->isGeneratingPdf());
        // The offered file name is built from the subdomain of the loaded portal.
        QCOMPARE(offered, QStringList{u"acme_wholesale_pricelist.pdf"_s});
        const QString t = pdf_reading::text(savedTo);
        // Each listing's name must appear in the text exactly when the row lists it.
        for (const QString& id : {u"l-a"_s, u"l-b"_s, u"l-c"_s, u"l-d"_s, u"l-e"_s, u"l-z"_s})
            QVERIFY2(t.contains(u"Product "_s + id) == listed.contains(id), qPrintable(id + u"\n"_s + t));
        QVERIFY(t.contains(u"ACME WHOLESALE"_s));
        QCOMPARE(t.contains(u"CATEGORY: DRINKS"_s), !category.isEmpty());
        QVERIFY(t.contains(u"Terms & Conditions: Cash only"_s));
        // l-a's wholesale price of 150000 minor units is printed as 1,500.00 after the portal's
        // currency symbol.
        if (listed.contains(u"l-a"_s))
            QVERIFY(t.contains(u"₦1,500.00"_s));
        QCOMPARE(pdf_reading::imagesPerPage(savedTo).value(0), pictures);
        // The footer's QR code reads as the link the sheet shows.
        const QString png = pdf_reading::renderPage(savedTo, 1, 300, out.filePath(u"qr-page"_s));
        QCOMPARE(pdf_reading::decodeQr(png), QStringList{item(u"wholesaleLink"_s)->property("text").toString()});
        // A local path in the data is never fetched or read.
        for (const RecordedRequest& r : f.backend->requests())
            QVERIFY(!r.path.contains(u"hostname"_s));
    }

    void emptyScopeSaysSo()
    {
        // A chosen category with no wholesale listings ends in a four-second notice and no save
        // prompt.
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c-9", "b-1", "Empty", "empty", kStamp, kStamp)));
        addListing(u"l-a"_s, u"b-1"_s, 150000, u"[]"_s);
        openLoaded();
        // "All" plus the Empty category. l-a has no category, so it falls outside c-9.
        QTRY_COMPARE(portal()->categoryScopes()->count(), 2);
        portal()->setSelectedCategoryId(u"c-9"_s);
        QVERIFY(h->click(item(u"generatePdf"_s)));
        QTRY_VERIFY(Snackbar::instance()->isShowing());
        QCOMPARE(Snackbar::instance()->title(), u"No Wholesale Items"_s);
        QCOMPARE(Snackbar::instance()->options().durationMs, 4000);
        QTRY_VERIFY(!portal()->isGeneratingPdf());
        QVERIFY(offered.isEmpty());
    }

    // The scope pickers: "All" and the categories; the subcategories follow
    // the category chosen, after their own "All".
    void subcategoriesFollowTheCategory()
    {
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c-1", "b-1", "Drinks", "drinks", kStamp, kStamp)));
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c-2", "b-1", "Grains", "grains", kStamp, kStamp)));
        awaitTask(f.db->insert(f.db->subcategories(),
                               SubcategoriesCompanion::insert("s-1", "b-1", "c-1", "Juice", "juice", kStamp, kStamp)));
        awaitTask(f.db->insert(f.db->subcategories(),
                               SubcategoriesCompanion::insert("s-2", "b-1", "c-2", "Rice", "rice", kStamp, kStamp)));
        openLoaded();
        // "All" plus the two categories.
        QTRY_COMPARE(portal()->categoryScopes()->count(), 3);
        const auto names = [&] {
            QStringList out;
            for (const QVariant& v : portal()->subcategoryScopes()->entries())
                out << v.toMap().value(u"name"_s).toString();
            return out;
        };
        QCOMPARE(portal()->categoryScopes()->get(0).toMap().value(u"name"_s).toString(), u"All Categories (Entire Catalog)"_s);
        // With no category chosen, the subcategory list is empty, without even an "All" entry.
        QCOMPARE(names(), QStringList());
        portal()->setSelectedCategoryId(u"c-1"_s);
        QCOMPARE(names(), (QStringList{u"All Subcategories in Category"_s, u"Juice"_s}));
        portal()->setSelectedCategoryId(u"c-2"_s);
        QCOMPARE(names(), (QStringList{u"All Subcategories in Category"_s, u"Rice"_s}));
        portal()->setSelectedCategoryId(QString());
        QCOMPARE(names(), QStringList());
    }

    // Pictures: at most kMaxParallelPictures at once; only http(s); at most 10 MB;
    // a status other than 200 gives none.
    void pictureFetchLimits()
    {
        // The counters are shared with the backend's handler threads, hence atomic. most keeps the
        // highest number of slow requests seen running at once.
        std::atomic<int> running{0}, most{0};
        f.backend->onPrefix("GET", "/slow/", [&](const RecordedRequest&) {
            const int now = ++running;
            int seen = most.load();
            // Raises most to now unless another thread already stored a larger value.
            // compare_exchange_weak reloads seen when it fails, so the loop ends once most is at
            // least now.
            while (now > seen && !most.compare_exchange_weak(seen, now)) {}
            // Each slow answer takes 250 ms, long enough for parallel requests to overlap.
            QThread::msleep(250);
            --running;
            FakeResponse r{200, GeneratedPictures::png(1), u"image/png"_s};
            return r;
        });
        f.backend->on("GET", "/big.png", [](const RecordedRequest&) {
            // An 11 MB body, over the 10 MB limit.
            return FakeResponse{200, QByteArray(11 * 1024 * 1024, 'x'), u"image/png"_s};
        });
        f.backend->on("GET", "/missing.png", 404, "{}");
        const QString o = f.backend->origin();
        QList<std::optional<QString>> addresses;
        // Ten slow pictures at indexes 0 to 9. After them come five that must give nothing, at
        // indexes 10 to 14: no address, a file URL, an FTP URL, the oversized body and a 404.
        for (int i = 0; i < 10; ++i)
            addresses.append(u"%1/slow/%2.png"_s.arg(o).arg(i));
        addresses << std::optional<QString>() << u"file:///etc/hostname"_s << u"ftp://127.0.0.1/x.png"_s
                  << u"%1/big.png"_s.arg(o) << u"%1/missing.png"_s.arg(o);
        std::optional<QList<std::optional<QByteArray>>> got;
        auto run = [&]() -> QCoro::Task<void> { got = co_await WholesalePortalController::fetchPictures(addresses); };
        auto task = run();
        QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 30000);
        // One result per address, in the order given.
        QCOMPARE(got->size(), addresses.size());
        for (int i = 0; i < 10; ++i)
            QVERIFY((*got)[i].has_value() && !(*got)[i]->isEmpty());
        for (int i = 10; i < addresses.size(); ++i)
            QVERIFY2(!(*got)[i].has_value(), qPrintable(QString::number(i)));
        // The count of requests running at once stays within the limit yet reaches at least 2, so
        // the fetches really do run side by side.
        QVERIFY2(most.load() <= WholesalePortalController::kMaxParallelPictures, qPrintable(QString::number(most.load())));
        QVERIFY(most.load() >= 2);
    }

    // A host that sends a picture one byte at a time, never silent for long,
    // holds it no longer than the whole deadline (kPictureTimeoutMs): the
    // price list is made without that picture, with the others.
    void tricklingPictureEndsAtItsDeadline()
    {
        QVERIFY2(pdf_reading::toolsPresent(), "poppler-utils and zbar-tools are missing: run scripts/setup");
        GeneratedPictures::serve(*f.backend);
        // 5,000 bytes a byte every 50 ms: minutes in all, silent 50 ms at most.
        f.backend->on("GET", "/odd/trickle.png", [](const RecordedRequest&) {
            FakeResponse r{200, QByteArray(5000, 'x'), u"image/png"_s};
            r.trickleInterval = std::chrono::milliseconds(50);
            r.trickleBytes = 1;
            return r;
        });
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        const QString origin = f.backend->origin();
        const QString good = u"%1/pictures/1.png"_s.arg(origin);
        addListing(u"l-a"_s, u"b-1"_s, 150000, u"[\"%1\"]"_s.arg(good));
        addListing(u"l-b"_s, u"b-1"_s, 120000, u"[\"%1/odd/trickle.png\"]"_s.arg(origin));
        // The good picture is kept beforehand, so that only the trickling
        // one is fetched.
        QVERIFY(pictureOnce(good, QString::number(kStamp.toMSecsSinceEpoch())).has_value());
        openLoaded();
        // Clears the log, so the counts below cover only the price list's own requests.
        f.backend->clearLog();
        QVERIFY(h->click(item(u"generatePdf"_s)));
        // Without a whole deadline this waits for the host's silence, which
        // never comes.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(savedTo), 20000 + WholesalePortalController::kPictureTimeoutMs);
        QTRY_VERIFY(!portal()->isGeneratingPdf());
        // The trickling picture is asked for once and not retried after its deadline.
        QCOMPARE(f.backend->count(u"GET"_s, u"/odd/trickle.png"_s), 1);
        // One page with one image, l-a's kept picture; l-b is listed without one.
        QCOMPARE(pdf_reading::imagesPerPage(savedTo), QList<int>{1});
        const QString text = pdf_reading::text(savedTo);
        QVERIFY2(text.contains(u"Product l-a"_s) && text.contains(u"Product l-b"_s), qPrintable(text));
        // The good picture came from the cache; nothing of the cut one is kept.
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/1.png"_s), 0);
        // Only the entry made beforehand is in the folder.
        QCOMPARE(QDir(WholesalePictureCache::directory()).entryList(QDir::Files).size(), 1);
    }

    // A picture with a clear background: the kept copy (what the price
    // list draws) is white where the picture was clear, and the picture
    // itself is unchanged where it was not.
    void clearPartsAreDrawnOnWhite_data()
    {
        QTest::addColumn<int>("alpha");        // of the background
        QTest::addColumn<QRgb>("background");  // in the kept copy
        // Each row gives the background's alpha and the colour expected where it lay. Red at alpha
        // 128 over white keeps red at 255, while green and blue become 255 × 127/255, about 127.
        // Clear gives white, and opaque blue stays blue.
        QTest::newRow("clear") << 0 << qRgb(255, 255, 255);
        QTest::newRow("half clear red") << 128 << qRgb(255, 127, 127);
        QTest::newRow("opaque blue") << 255 << qRgb(0, 0, 255);
    }
    void clearPartsAreDrawnOnWhite()
    {
        QFETCH(int, alpha);
        QFETCH(QRgb, background);
        QImage picture(256, 256, QImage::Format_ARGB32);
        // The background is blue for the opaque row, fully clear for alpha 0, and red at the row's
        // alpha otherwise.
        picture.fill(alpha == 255 ? QColor(0, 0, 255) : alpha == 0 ? QColor(0, 0, 0, 0) : QColor(255, 0, 0, alpha));
        // A 64-pixel green square from 96 to 159 on both axes, in the middle of the 256-pixel
        // picture.
        for (int y = 96; y < 160; ++y)
            for (int x = 96; x < 160; ++x)
                picture.setPixel(x, y, qRgb(0, 160, 0));   // an opaque green middle
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QVERIFY(picture.save(&buffer, "PNG"));
        // Served under /odd/, so the picture is counted as a picture request; the lambda holds its
        // own copy of the bytes.
        f.backend->on("GET", "/odd/clear.png", [png](const RecordedRequest&) {
            return FakeResponse{200, png, u"image/png"_s};
        });
        const QString address = f.backend->origin() + u"/odd/clear.png"_s;
        // The version "1" only has to match the read below.
        const std::optional<QByteArray> kept = pictureOnce(address, u"1"_s);
        QVERIFY(kept.has_value());
        // Read back from the cache's file, as the next price list reads it.
        QCOMPARE(WholesalePictureCache::read(address, u"1"_s), kept);
        const QImage small = QImage::fromData(*kept);
        QCOMPARE(small.size(), QSize(WholesalePictureCache::kSide, WholesalePictureCache::kSide));
        // Allows 12 per channel, since shrinking blends neighbouring colours.
        const auto near = [](QRgb a, QRgb b) {
            return std::abs(qRed(a) - qRed(b)) <= 12 && std::abs(qGreen(a) - qGreen(b)) <= 12
                   && std::abs(qBlue(a) - qBlue(b)) <= 12;
        };
        // The corners of the kept copy lie in the background, and the test expects (64, 64) to
        // fall inside the green square after shrinking.
        for (const QPoint corner : {QPoint(4, 4), QPoint(123, 4), QPoint(4, 123), QPoint(123, 123)})
            QVERIFY2(near(small.pixel(corner), background),
                     qPrintable(QColor(small.pixel(corner)).name() + u" at corner"_s));
        QVERIFY2(near(small.pixel(64, 64), qRgb(0, 160, 0)), qPrintable(QColor(small.pixel(64, 64)).name()));
        // The document's own drawing of a picture handed to it whole.
        const QImage drawn = WholesalePictureCache::onWhite(picture);
        QVERIFY(!drawn.hasAlphaChannel());
        QVERIFY2(near(drawn.pixel(0, 0), background), qPrintable(QColor(drawn.pixel(0, 0)).name()));
    }

    // The pictures of a price list are kept, made small, in the program's
    // cache folder: the next price list of the same listings asks the
    // backend for none of them and embeds the same pictures. Pictures that
    // failed (missing, not a picture, the answer lost on the way) are not
    // kept, are asked for again, and the list is made without them.
    void secondPriceListTakesKeptPictures()
    {
        QVERIFY2(pdf_reading::toolsPresent(), "poppler-utils and zbar-tools are missing: run scripts/setup");
        GeneratedPictures::serve(*f.backend);
        // Answered with status 200 but with a body that is not an image.
        f.backend->on("GET", "/odd/words.png", 200, "not a picture at all");
        f.backend->on("GET", "/odd/lost.png", [](const RecordedRequest&) {
            FakeResponse r{200, GeneratedPictures::png(6), u"image/png"_s};
            // Cut after zero bytes: the answer is lost on the way.
            r.cutAfter = 0;
            return r;
        });
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        const QString origin = f.backend->origin();
        addListing(u"l-a"_s, u"b-1"_s, 150000, u"[\"%1/pictures/1.png\"]"_s.arg(origin));
        addListing(u"l-b"_s, u"b-1"_s, 120000, u"[\"%1/pictures/2.png\"]"_s.arg(origin));
        addListing(u"l-c"_s, u"b-1"_s, 90000, u"[\"%1/pictures/gone.png\"]"_s.arg(origin));
        addListing(u"l-d"_s, u"b-1"_s, 60000, u"[\"%1/odd/words.png\"]"_s.arg(origin));
        addListing(u"l-e"_s, u"b-1"_s, 30000, u"[\"%1/odd/lost.png\"]"_s.arg(origin));
        openLoaded();
        QStringList made;
        // Two rounds over the same listings, each with its own save path and a fresh log.
        for (int round = 0; round < 2; ++round) {
            f.backend->clearLog();
            savedTo = out.filePath(u"kept-%1-%2.pdf"_s.arg(round).arg(QDateTime::currentMSecsSinceEpoch()));
            QVERIFY(h->click(item(u"generatePdf"_s)));
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(savedTo), 20000 + WholesalePortalController::kPictureTimeoutMs);
            QTRY_VERIFY(!portal()->isGeneratingPdf());
            made << savedTo;
            // The first round fetches all five; the second only the three
            // that gave no picture.
            QCOMPARE(pictureRequests(), round == 0 ? 5 : 3);
            // Each failed picture is asked for exactly once in each round.
            QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/gone.png"_s), 1);
            QCOMPARE(f.backend->count(u"GET"_s, u"/odd/words.png"_s), 1);
            QCOMPARE(f.backend->count(u"GET"_s, u"/odd/lost.png"_s), 1);
        }
        // Both documents embed only the two good pictures.
        QCOMPARE(pdf_reading::imagesPerPage(made[0]), QList<int>{2});
        QCOMPARE(pdf_reading::imagesPerPage(made[1]), QList<int>{2});
        const QString text = pdf_reading::text(made[0]);
        // Both rounds give the same text.
        QCOMPARE(pdf_reading::text(made[1]), text);
        for (const QString& id : {u"l-a"_s, u"l-b"_s, u"l-c"_s, u"l-d"_s, u"l-e"_s})
            QVERIFY2(text.contains(u"Product "_s + id), qPrintable(text));
        // The same pictures, pixel for pixel.
        const QString first = pdf_reading::renderPage(made[0], 1, 72, out.filePath(u"kept-first"_s));
        const QString second = pdf_reading::renderPage(made[1], 1, 72, out.filePath(u"kept-second"_s));
        QVERIFY(!first.isEmpty() && !second.isEmpty());
        QCOMPARE(QImage(second), QImage(first));
        // Two entries, in the cache folder, none among the documents.
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(!cache.isEmpty());
        // The cache folder must lie inside the application's cache location.
        QVERIFY(WholesalePictureCache::directory().startsWith(cache + u'/'));
        QCOMPARE(QDir(WholesalePictureCache::directory()).entryList(QDir::Files).size(), 2);
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        QVERIFY(!WholesalePictureCache::directory().startsWith(documents));
        // The documents folder must hold nothing at all, neither files nor folders.
        QVERIFY(QDir(documents).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    // A document that cannot be made (a row too tall for a page) ends the
    // picture fetching too: the error is shown and the flag goes off.
    void documentErrorEndsPictures()
    {
        GeneratedPictures::serve(*f.backend);
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        // A name of 6000 repetitions of "word ", 30,000 characters, makes l-long's row taller than
        // any page.
        auto row = ListingsCompanion::insert(u"l-long"_s, u"b-1"_s, "PRODUCT", "FIXED", QString(u"word "_s).repeated(6000),
                                             200000.0, u"[\"%1/pictures/1.png\"]"_s.arg(f.backend->origin()), kStamp,
                                             kStamp);
        row.wholesalePrice = 1000.0;
        awaitTask(f.db->insert(f.db->listings(), row));
        // Thirty more listings with pictures, so picture fetches are under way when the document
        // fails.
        for (int i = 0; i < 30; ++i)
            addListing(u"l-%1"_s.arg(i), u"b-1"_s, 5000 + i, u"[\"%1/pictures/%2.png\"]"_s.arg(f.backend->origin()).arg(i));
        openLoaded();
        // Started directly rather than through the button.
        portal()->startGeneratePdf();
        QVERIFY(snackbarShows(u"PDF Generation Error"_s,
                              u"Failed to generate wholesale PDF: a row of the price list is too tall for a page"_s, kRed));
        QTRY_VERIFY_WITH_TIMEOUT(!portal()->isGeneratingPdf(), 10000);
        // No save prompt comes for a document that was not made.
        QVERIFY(offered.isEmpty());
    }

    // An entry that cannot be used is a miss: the picture is fetched again
    // and the entry written anew.
    void unusableEntryIsFetchedAgain_data()
    {
        QTest::addColumn<QString>("damage");
        // Ways to spoil the entry file written by the first fetch; each must count as a miss.
        QTest::newRow("not a picture") << u"garbage"_s;
        QTest::newRow("empty") << u"empty"_s;
        QTest::newRow("cut short") << u"cut"_s;
        QTest::newRow("one byte changed") << u"byte"_s;
        QTest::newRow("a bare picture") << u"bare"_s;
    }
    void unusableEntryIsFetchedAgain()
    {
        QFETCH(QString, damage);
        GeneratedPictures::serve(*f.backend);
        const QString address = f.backend->origin() + u"/pictures/3.png"_s;
        // The first fetch makes one request, writes one entry and gives a kSide square picture.
        const std::optional<QByteArray> first = pictureOnce(address, u"1700000000000"_s);
        QVERIFY(first.has_value());
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/3.png"_s), 1);
        const QImage small = QImage::fromData(*first);
        QCOMPARE(small.size(), QSize(WholesalePictureCache::kSide, WholesalePictureCache::kSide));
        const QString entry = WholesalePictureCache::entryPath(address, u"1700000000000"_s);
        QVERIFY(QFile::exists(entry));
        // Taken from the entry while it is whole.
        QCOMPARE(pictureOnce(address, u"1700000000000"_s), first);
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/3.png"_s), 1);

        QFile file(entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray bad = file.readAll();
        file.close();
        if (damage == u"garbage"_s)
            bad = "\xff\xd8 this is not what was stored";
        else if (damage == u"empty"_s)
            bad.clear();
        else if (damage == u"cut"_s)
            bad = bad.left(bad.size() / 2);
        else if (damage == u"byte"_s)
            bad[bad.size() / 2] = char(bad[bad.size() / 2] ^ 0x40);
        else if (damage == u"bare"_s)
            bad = *first;   // the picture without the entry's mark and sum
        // Truncate, so the shortened forms leave no old bytes behind.
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bad), bad.size());
        file.close();

        const std::optional<QByteArray> again = pictureOnce(address, u"1700000000000"_s);
        // The spoiled entry led to a second request.
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/3.png"_s), 2);
        QVERIFY(again.has_value());
        // The fetched picture decodes to the same image as the first one.
        QCOMPARE(QImage::fromData(*again), small);
        QFile rewritten(entry);
        QVERIFY(rewritten.open(QIODevice::ReadOnly));
        // The rewritten entry ends with the picture's bytes, after whatever the entry puts in
        // front of them.
        QVERIFY(rewritten.readAll().endsWith(*again));
        // The rewritten entry is then used again, so the count stays at two requests.
        QCOMPARE(pictureOnce(address, u"1700000000000"_s), again);
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/3.png"_s), 2);
    }

    // An entry belongs to the address and the listing's version: a listing
    // changed since (a new picture may sit at the same address) is fetched
    // again; another listing's entry is not used for it.
    void entryBelongsToAddressAndVersion()
    {
        GeneratedPictures::serve(*f.backend);
        const QString a = f.backend->origin() + u"/pictures/4.png"_s;
        const QString b = f.backend->origin() + u"/pictures/5.png"_s;
        // Address a at version 1 and then at version 2 makes two requests, since the version is
        // part of the entry.
        QVERIFY(pictureOnce(a, u"1"_s));
        QVERIFY(pictureOnce(a, u"2"_s));
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/4.png"_s), 2);
        // a at version 1 is now served from its entry, and b at version 1 does not take a's entry.
        // a stays at two requests and b has one.
        QVERIFY(pictureOnce(a, u"1"_s));
        QVERIFY(pictureOnce(b, u"1"_s));
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/4.png"_s), 2);
        QCOMPARE(f.backend->count(u"GET"_s, u"/pictures/5.png"_s), 1);
        QVERIFY(WholesalePictureCache::entryPath(a, u"1"_s) != WholesalePictureCache::entryPath(a, u"2"_s));
        // The file name is a hash, whatever the address holds.
        const QString odd = WholesalePictureCache::entryPath(u"http://h/../../x/\u00e9?a=/b"_s, u"../v"_s);
        QCOMPARE(QFileInfo(odd).path(), WholesalePictureCache::directory());
        // The name is 64 lowercase hex digits followed by .pic.
        QVERIFY(QRegularExpression(u"^[0-9a-f]{64}\\.pic$"_s).match(QFileInfo(odd).fileName()).hasMatch());
    }

    // The folder is kept under its bound: the entries used least recently
    // go first.
    void cacheKeepsItsBound()
    {
        // The test makes the folder itself, since no fetch has run.
        QVERIFY(QDir().mkpath(WholesalePictureCache::directory()));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        QStringList paths;
        // Ten entries of 1000 bytes each, 10,000 bytes in all.
        for (int i = 0; i < 10; ++i) {
            const QString path = WholesalePictureCache::entryPath(u"http://127.0.0.1/p%1.png"_s.arg(i), u"1"_s);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(QByteArray(1000, 'x')), 1000);
            QVERIFY(file.flush());
            // Entry 0 is the oldest.
            QVERIFY(file.setFileTime(now.addSecs(-1000 + i * 10), QFileDevice::FileModificationTime));
            paths << path;
        }
        // 10,000 bytes is within a bound of 10,000, so nothing is removed.
        WholesalePictureCache::trim(10000);   // within the bound: nothing goes
        for (const QString& p : paths)
            QVERIFY(QFile::exists(p));
        // Removing the oldest first, keeping six entries (6000 bytes) would still exceed 5,400
        // while five (5000) do not. Entries 0 to 4 therefore go.
        WholesalePictureCache::trim(6000);   // down to 5,400 bytes: the five newest stay
        for (int i = 0; i < 10; ++i)
            QVERIFY2(QFile::exists(paths[i]) == (i >= 5), qPrintable(QString::number(i)));
    }

    // Work still running when the sheet closes, or when the session moves
    // to another business, shows and changes nothing.
    void lateAnswersAreDropped_data()
    {
        QTest::addColumn<bool>("switchBusiness");
        QTest::newRow("sheet closed") << false;
        QTest::newRow("business switched") << true;
    }
    void lateAnswersAreDropped()
    {
        QFETCH(bool, switchBusiness);
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        f.backend->on("PATCH", "/api/business/wholesale-portal/settings", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(R"({"status":"success"})");
            // The 700 ms delay leaves time to close the sheet or switch business before the answer
            // lands.
            r.delay = std::chrono::milliseconds(700);
            return r;
        });
        openLoaded();
        // QPointer becomes null if the controller is destroyed along with the sheet.
        QPointer<WholesalePortalController> p = portal();
        p->startSave();
        // The flag is on right after startSave, before any answer has come.
        QVERIFY(p->isSaving());
        // Waits until the request has reached the backend, so the answer that follows really is
        // late.
        QTRY_COMPARE(f.backend->count(u"PATCH"_s, u"/api/business/wholesale-portal/settings"_s), 1);
        if (switchBusiness)
            signInTo("b-2");
        else
            QVERIFY(QMetaObject::invokeMethod(h->findObject(u"wholesalePortalSheet"_s), "close"));
        // The answer comes 700 ms after the request; give it time to land.
        QTest::qWait(1500);
        QVERIFY2(!Snackbar::instance()->isShowing(), qPrintable(Snackbar::instance()->message()));
        if (switchBusiness)
            QVERIFY(p && !p->isSaving());   // its result was dropped, and its flag went with it
        else
            QTRY_VERIFY(p.isNull());
    }

    // Every busy flag of the sheet goes off when the session moves to
    // another business while its task waits, and the late answer shows and
    // changes nothing.
    void busyFlagsGoOffAfterSwitch_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::newRow("loading") << u"isLoading"_s;
        QTest::newRow("saving") << u"isSaving"_s;
        QTest::newRow("regenerating") << u"isRegenerating"_s;
        QTest::newRow("pdf") << u"isGeneratingPdf"_s;
    }
    void busyFlagsGoOffAfterSwitch()
    {
        QFETCH(QString, flag);
        f.backend->on("GET", "/api/business/wholesale-portal", 200, portalAnswer());
        addListing(u"l-a"_s, u"b-1"_s, 150000, u"[\"%1/pictures/held.png\"]"_s.arg(f.backend->origin()));
        openLoaded();
        QPointer<WholesalePortalController> p = portal();
        const QString link = p->wholesaleLink();
        // The gate holds the chosen answer until open is called. In every case the answer is
        // released only after the session has moved.
        Gate gate;
        QString method = u"GET"_s, path = u"/api/business/wholesale-portal"_s;
        if (flag == u"isLoading"_s) {
            // For loading, the held answer carries a different key, so applying it late would
            // change the link.
            f.backend->on(method, path, gate.hold(FakeResponse::json(portalAnswer("wk-OTHER-1"))));
        } else if (flag == u"isSaving"_s) {
            method = u"PATCH"_s;
            path = u"/api/business/wholesale-portal/settings"_s;
            f.backend->on(method, path, gate.hold(FakeResponse::json(R"({"status":"success"})")));
        } else if (flag == u"isRegenerating"_s) {
            method = u"POST"_s;
            path = u"/api/business/wholesale-portal/regenerate"_s;
            f.backend->on(method, path, gate.hold(FakeResponse::json(R"({"status":"success"})")));
        } else {
            // For the PDF, the request held is the listing's picture, and the method stays GET.
            path = u"/pictures/held.png"_s;
            f.backend->on(method, path, gate.hold(FakeResponse::json(R"({"status":"success"})")));
        }
        // Counted before starting, so the wait below sees exactly this request arrive.
        const int before = f.backend->count(method, path);
        const int loads = f.backend->count(u"GET"_s, u"/api/business/wholesale-portal"_s);
        if (flag == u"isLoading"_s)
            p->startLoad();
        else if (flag == u"isSaving"_s)
            p->startSave();
        else if (flag == u"isRegenerating"_s)
            p->startRegenerate();
        else
            p->startGeneratePdf();
        // The flag is read through the Qt property system by its name.
        QVERIFY(p->property(flag.toLatin1()).toBool());
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(method, path), before + 1, 10000);
        // Moves the session to b-2 while the answer is held, then lets the answer through.
        signInTo("b-2");
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!p->property(flag.toLatin1()).toBool(), 10000);
        for (const char* other : {"isLoading", "isSaving", "isRegenerating", "isGeneratingPdf"})
            QVERIFY2(!p->property(other).toBool(), other);
        QVERIFY2(!Snackbar::instance()->isShowing(), qPrintable(Snackbar::instance()->message()));
        // The link is unchanged, so the held answer was not applied.
        QCOMPARE(p->wholesaleLink(), link);
        if (flag != u"isLoading"_s)   // no reload after a regeneration in the old business
            QCOMPARE(f.backend->count(u"GET"_s, u"/api/business/wholesale-portal"_s), loads);
        QVERIFY(offered.isEmpty());
    }

    // A regeneration whose answer is lost may have replaced the key: the
    // sheet says it could not confirm it and reads the portal again rather
    // than showing a link that may no longer work.
    void regenerateWithLostAnswerReloads()
    {
        std::atomic<int> loads{0};
        // The first load gives the old key and every later one a new key, so only a reload can
        // show the new link.
        f.backend->on("GET", "/api/business/wholesale-portal", [&loads](const RecordedRequest&) {
            return FakeResponse::json(portalAnswer(++loads == 1 ? kToken : QByteArray("wk-NEW-2")));
        });
        f.backend->on("POST", "/api/business/wholesale-portal/regenerate", [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(R"({"status":"success"})");
            // Cut after zero bytes: the server may have acted, but nothing confirms it.
            r.cutAfter = 0;
            return r;
        });
        openLoaded();
        portal()->startRegenerate();
        QVERIFY(snackbarShows(u"Error"_s, u"Could not confirm whether a new wholesale link was made"_s, kRed));
        // After the reload, the link shows the new key.
        QTRY_COMPARE_WITH_TIMEOUT(portal()->wholesaleLink(), u"https://vendrova.com/store/acme/wholesale?key=wk-NEW-2"_s,
                                  10000);
        QTRY_VERIFY(!portal()->isRegenerating() && !portal()->isLoading());
        // The regeneration is not sent again; only the portal is read again.
        QCOMPARE(f.backend->count(u"POST"_s, u"/api/business/wholesale-portal/regenerate"_s), 1);
    }
};

VENDROVA_TEST_MAIN(TestWholesalePortal)
#include "tst_wholesale_portal.moc"
