// The listing form page in the shell, offscreen, opened as the inventory
// page opens it (InventoryController::openListingForm) over a real database
// file and the fake backend: its title, the save button held back while the
// store stocks load, typing and saving (the page closes and its controller
// goes with it), leaving without saving, and the Adjust Stock dialog.
#include <QGuiApplication>
#include <QJsonObject>
#include <QtTest>

#include "page_harness.h"
#include "../../sync/sync_fixture.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/listing_form_controller.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "jwt.h"
#include "my_app.h"
#include "storage/database/local_queries.h"

using namespace Qt::StringLiterals;

namespace {
// The locations route that init answers at once and newListingIsTypedAndSaved answers again with a
// delay.
const QString kLocations = QStringLiteral("/api/locations");
// A fixed moment used as both stamps of the inserted listing, so the row does not depend on the
// clock.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1'700'000'000);
// Two stores, loc-a primary and loc-b not; the expected stock lists below show loc-a as the first
// stock field and loc-b as the second.
const QByteArray kLocationList =
    R"({"status":"success","data":[{"id":"loc-a","name":"Lekki","is_primary":true},{"id":"loc-b","name":"Ikeja"}]})";
} // namespace

// Every test gets a fresh fixture, page harness and inventory controller from init, and cleanup
// drops them again, so nothing carries over between tests.
class TestListingFormPage : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Created with new in init and deleted in cleanup before the fixture is torn down.
    InventoryController* inventory = nullptr;
    std::unique_ptr<PageHarness> h;

    // Finds the form's controller through the service registry; a null result is how the tests see
    // that the form page and its controller are gone.
    ListingFormController* controller() { return ServiceRegistry::instance().find<ListingFormController>(); }
    QQuickItem* item(const char* name) { return h->findItem(QLatin1String(name)); }
    // Scrolls the form so that `target` is in view, then clicks it.
    bool click(QQuickItem* target)
    {
        // A missing item makes the click return false, so it fails the caller's QVERIFY instead of
        // dereferencing null.
        if (!target)
            return false;
        PageHarness::scrollIntoView(target);
        return h->click(target);
    }
    // Reads every listing row straight from the database and waits for the query task.
    QList<LocalListing> listings() { return awaitTask(f.db->select(f.db->listings())); }
    void openForm(const QString& listingId)
    {
        // Opens the form as the inventory page does, then waits for the controller to register,
        // the view to appear and the page stack to settle before the test touches anything.
        inventory->openListingForm(listingId);
        QTRY_VERIFY_WITH_TIMEOUT(controller() != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("listingFormView") != nullptr, 10000);
        QVERIFY(h->waitIdle());
    }
    void insertListing(const QString& storeStocks = QString())
    {
        // Listing l-1 belongs to b-1, the business in the token set in init, with a total of 10
        // bought and a category id that matches no category row.
        auto c = ListingsCompanion::insert("l-1", "b-1", "PRODUCT", "FIXED", "Rice 50kg", 4500000.0, "[]", kStamp, kStamp);
        c.globalCategoryId = std::optional<QString>("gc-food");
        c.categoryId = std::optional<QString>("c-gone");   // a category deleted since
        c.totalQuantityBought = 10;
        // With no stocks text, storeStocks stays unset; the first adjustStockDialog row tests that
        // case.
        if (!storeStocks.isEmpty())
            c.storeStocks = std::optional<QString>(storeStocks);
        awaitTask(f.db->insert(f.db->listings(), c));
        // The edit form is opened only after the inventory controller can find the inserted row.
        QTRY_VERIFY_WITH_TIMEOUT(inventory->listingById("l-1").has_value(), 10000);
    }

private slots:
    void initTestCase()
    {
        // Registers /base as a page the harness can show; every test starts on it and cleanup
        // returns to it.
        PageHarness::standInRoutes({QStringLiteral("/base")});
    }
    void init()
    {
        f.setUp(false);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // Signs in as user u-1 of business b-1 with a token that expires an hour from now.
        SessionManager::setAuth(makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", "b-1"}}));
        Navigator::instance()->resetForTests();
        // The global category fetch fails and the listing fetch finds nothing, so the only
        // category the page knows is the gc-food row inserted locally below.
        f.backend->on("GET", "/api/marketplace/global-categories", 500, "{}");
        f.backend->on("GET", "/api/listings/l-1", 404, "{}");
        f.backend->on("GET", kLocations, 200, kLocationList);
        awaitTask(f.db->insert(f.db->globalCategories(),
                               GlobalCategoriesCompanion::insert("gc-food", "Food", "food", "BOTH")));
        h = PageHarness::open({1200, 800}, QStringLiteral("/base"));
        QVERIFY(h);
        inventory = new InventoryController(f.db);
        inventory->onInit();
        // A later test opens the form only once gc-food has loaded, so the form can show it by
        // name.
        QTRY_VERIFY_WITH_TIMEOUT(inventory->globalCategories().size() == 1, 10000);
        // Clears any message left by setup, so each Snackbar check sees only the test's own
        // message.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // Returns to /base whether or not the test closed the form. A page stack that is still
        // moving is reported as a failure of the test.
        Navigator::instance()->replaceAll(QStringLiteral("/base"));
        if (!h->waitIdle())
            QTest::qFail("the page stack did not stand still after the test", __FILE__, __LINE__);
        h.reset();
        delete inventory;
        inventory = nullptr;
        f.tearDown();
    }

    void newListingIsTypedAndSaved()
    {
        // Replaces init's immediate answer with one delayed by 1.5 s. This leaves time to see the
        // save button disabled and the store-stock progress shown before the list arrives.
        f.backend->on("GET", kLocations, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(kLocationList);
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        openForm(QString());
        // A new listing gets the "New Listing" title and no stock banner.
        QCOMPARE(item("listingFormTitle")->property("text").toString(), "New Listing");
        QVERIFY(!item("stockBanner")->isVisible());
        // Held back while the store stocks load.
        QQuickItem* save = item("saveButton");
        QVERIFY(!save->isEnabled());
        QVERIFY(item("storeStockProgress")->isVisible());
        // Enabled once both stores from kLocationList are loaded, as the next check confirms.
        QTRY_VERIFY_WITH_TIMEOUT(save->isEnabled(), 10000);
        QCOMPARE(controller()->storeStocks().size(), 2);

        // The category is chosen through the controller; the name and price are typed into the
        // page's fields.
        controller()->chooseGlobalCategory("gc-food");
        QVERIFY(h->typeText(item("nameFieldInput"), "Ofada Rice"));
        QVERIFY(h->typeText(item("sellingPriceFieldInput"), "12.5"));
        QCOMPARE(controller()->nameController()->text(), "Ofada Rice");
        QVERIFY(click(save));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/base"}, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(controller() == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->message(), "Listing saved successfully.");
        const QList<LocalListing> rows = listings();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].name, "Ofada Rice");
        // The typed "12.5" is stored as 1250.0, in hundredths, as ListingFormRules::parsePrice
        // reads prices.
        QCOMPARE(rows[0].sellingPrice, 1250.0);
    }

    void refusedSaveShowsTheMessages()
    {
        openForm(QString());
        QTRY_VERIFY_WITH_TIMEOUT(item("saveButton")->isEnabled(), 10000);
        // An unreadable price together with the empty name and the missing category gives three
        // messages at once.
        QVERIFY(h->typeText(item("sellingPriceFieldInput"), "abc"));
        QVERIFY(click(item("saveButton")));
        QTRY_VERIFY_WITH_TIMEOUT(item("nameFieldError")->isVisible(), 5000);
        QCOMPARE(item("nameFieldError")->property("text").toString(), "Name is required");
        QCOMPARE(item("sellingPriceFieldError")->property("text").toString(), "Enter a valid price (e.g. 50.00)");
        QVERIFY(item("globalCategoryError")->isVisible());
        // Still two pages, /base and the form: a refused save does not close it.
        QCOMPARE(Navigator::instance()->stackNames().size(), 2);
        QVERIFY(listings().isEmpty());
    }

    void backLeavesWithoutSaving()
    {
        openForm(QString());
        // A second "Add Listing" while the form is open opens nothing more.
        inventory->openListingForm(QString());
        QVERIFY(h->waitIdle());
        // Only /base and the one form are on the stack.
        QCOMPARE(Navigator::instance()->stackNames().size(), 2);
        controller()->nameController()->setText("Not kept");
        Navigator::instance()->back();
        QTRY_VERIFY_WITH_TIMEOUT(controller() == nullptr, 10000);
        QVERIFY(listings().isEmpty());
        // Leaving by back writes no listing row and queues nothing for the backend.
        QVERIFY(f.queue().isEmpty());
    }

    // The stock field of each store, as the form shows it.
    QStringList shownStocks()
    {
        QStringList out;
        // Reads stockQuantity0Input, stockQuantity1Input and so on, stopping at the first missing
        // index, so the list has one entry per store row shown.
        for (int i = 0; QQuickItem* field = item(qPrintable(u"stockQuantity%1Input"_s.arg(i))); ++i)
            out << field->property("text").toString();
        return out;
    }

    // The adjustment moves the stock of the store the product is stocked at
    // (the primary one of several): the form shows it at once, and again
    // when opened anew; the other store keeps its stock.
    void adjustStockDialog_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QString>("location");
        // In the first row loc-b still shows 10 right after the adjustment and only shows 7 once
        // the form is reopened from the stored row.
        QTest::addColumn<QStringList>("reopened");
        // Without stored stocks every store line shows the stock on hand.
        QTest::newRow("no stocks stored: the total at the primary store")
            << QString() << QStringList{"10", "10"} << QStringList{"7", "10"} << u"loc-a"_s << QStringList{"7", "7"};
        // Taking 3 from loc-a moves it from 6 to 3; loc-b keeps 4, and the listing's total goes
        // from 10 to 7.
        QTest::newRow("stocked at the primary and another store")
            << QStringLiteral("[{\"location_id\":\"loc-a\",\"quantity\":6,\"is_available\":true},"
                          "{\"location_id\":\"loc-b\",\"quantity\":4,\"is_available\":true}]")
            << QStringList{"6", "4"} << QStringList{"3", "4"} << u"loc-a"_s << QStringList{"3", "4"};
        // With no stock at the primary store, the adjustment goes to loc-b: 10 becomes 7, and
        // loc-a stays at 0.
        QTest::newRow("stocked at another store only")
            << QStringLiteral("[{\"location_id\":\"loc-b\",\"quantity\":10,\"is_available\":true}]")
            << QStringList{"0", "10"} << QStringList{"0", "7"} << u"loc-b"_s << QStringList{"0", "7"};
    }
    void adjustStockDialog()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QString, location);
        QFETCH(QStringList, reopened);
        insertListing(stored);
        openForm("l-1");
        // Waits for the store stocks to load before checking what the form shows.
        QTRY_COMPARE_WITH_TIMEOUT(shownStocks(), before, 10000);
        QCOMPARE(item("listingFormTitle")->property("text").toString(), "Edit Listing");
        QVERIFY(item("stockBanner")->isVisible());
        QCOMPARE(item("globalCategoryFieldText")->property("text").toString(), "Food");
        // gc-food shows by name, while the category id c-gone matches nothing and shows "None".
        QCOMPARE(item("categoryFieldText")->property("text").toString(), "None");
        QVERIFY(click(item("adjustStockButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("adjustStockDialog") != nullptr, 5000);
        QTRY_VERIFY_WITH_TIMEOUT(item("adjustQuantityFieldInput") != nullptr, 5000);

        // Refused: the dialog stays.
        QVERIFY(h->typeText(item("adjustQuantityFieldInput"), "0"));
        // A quantity of zero is refused with a message, and the dialog stays open.
        QVERIFY(h->click(item("applyAdjustmentButton")));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), "Please enter a valid quantity greater than zero.", 5000);
        QVERIFY(h->findObject("adjustStockDialog") != nullptr);

        // "-3" with the preselected reason (spoilt) removes 3.
        QQuickItem* quantity = item("adjustQuantityFieldInput");
        // The refused "0" is cleared before the new quantity is typed.
        quantity->setProperty("text", QString());
        QVERIFY(h->typeText(quantity, "-3"));
        QVERIFY(h->typeText(item("adjustNotesFieldInput"), "crushed"));
        QVERIFY(h->click(item("applyAdjustmentButton")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("adjustStockDialog") == nullptr, 5000);
        QCOMPARE(Snackbar::instance()->message(), "Stock adjusted successfully.");
        // Exactly one ledger row is written, carrying the sign, the reason and the notes from the
        // dialog.
        const QList<LocalInventoryLedger> entries = awaitTask(f.db->select(f.db->inventoryLedger()));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].quantityDelta, -3);
        QCOMPARE(entries[0].reasonCode, std::optional<ReasonCode>(ReasonCode::SPOILT));
        QCOMPARE(entries[0].notes, std::optional<QString>("crushed"));
        // The backend learns where the stock moved.
        bool sent = false;
        // Any queued inventory_ledger row can set sent, and a later one overwrites it. The row
        // found must name, in its payload, the location given in the data row.
        for (const auto& row : f.queue()) {
            if (row.targetTable == u"inventory_ledger"_s)
                sent = QString(row.payload).contains(QStringLiteral("\"location_id\":\"") + location + u'"');
        }
        QVERIFY(sent);
        // Every data row starts at a total of 10, so taking 3 leaves 7.
        QCOMPARE(listings().value(0).totalQuantityBought, 7);
        // The form stays open, showing the store's new stock.
        QCOMPARE(Navigator::instance()->stackNames().size(), 2);
        QCOMPARE(shownStocks(), after);

        // Opened anew, it shows the stock stored.
        Snackbar::instance()->dismiss();
        QVERIFY(h->waitIdle());
        // Leaving and opening again rebuilds the form from the stored listing, not from the
        // controller state left over from the adjustment.
        Navigator::instance()->back();
        QTRY_VERIFY_WITH_TIMEOUT(controller() == nullptr, 10000);
        QVERIFY(h->waitIdle());
        openForm("l-1");
        QTRY_COMPARE_WITH_TIMEOUT(shownStocks(), reopened, 10000);
    }
};

VENDROVA_TEST_MAIN(TestListingFormPage)
#include "tst_listing_form_page.moc"
