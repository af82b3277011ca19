// The listing form's controller against a real database file and the fake
// backend on loopback: typed prices, the checks before saving, what a save
// writes (row, queue payload, stock list), the media upload while saving,
// the media limits, the store-stock rows from the backend's or the local
// locations, the stock adjustment (one transaction), and the busy rules
// (no save while stocks load, no second save).
#include <QJsonObject>
#include <QtTest>

#include "../../sync/sync_fixture.h"
#include "activities/business/catalogue/listing_form_view.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/listing_form_controller.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "held_answers.h"
#include "helpers/money.h"
#include "jwt.h"
#include "services/platform/connectivity.h"
#include "services/platform/platform_channels.h"
#include "storage/database/local_queries.h"

namespace {
// The business every listing, location and staff row here belongs to, and the one in the signed-in
// token.
const QString kBusiness = QStringLiteral("b-1");
const QString kUser = QStringLiteral("u-1");
const QString kLocations = QStringLiteral("/api/locations");
const QString kUpload = QStringLiteral("/api/business/media/upload");
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1'700'000'000);

// Swaps single quotes for double ones so JSON can be written inline; every single quote is
// swapped, so texts passed here carry no apostrophes.
QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}
// loc-a is primary and has a formatted_address, loc-b is not primary and has only an address; the
// rows expect "1 Admiralty Way" for the first and "2 Allen Ave" for the second.
const QByteArray kTwoLocations =
    J("{'status':'success','data':[{'id':'loc-a','name':'Lekki','formatted_address':'1 Admiralty Way',"
      "'address':'Lekki','is_primary':true},{'id':'loc-b','name':'Ikeja','address':'2 Allen Ave','is_primary':false}]}");

// Parses saved JSON text so comparisons do not depend on key order or spacing.
Json parse(const QString& text)
{
    return Json::parse(text.toStdString());
}
} // namespace

class TestListingForm : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Made in init and deleted in cleanup after PlatformChannels lets go of it.
    engine::BinaryMessenger* messenger = nullptr;
    // The connectivity channel answers with this list at the time of each call, so a test can
    // switch it to "none" before acting.
    QStringList connectivity{QStringLiteral("wifi")};
    InventoryController* inventory = nullptr;
    // What the file dialog hands back (empty: cancelled), and how often it
    // was opened.
    QString picked;
    int pickerOpened = 0;
    // While set, the dialog's answer waits in heldPick until the test gives it.
    bool holdPick = false;
    // Holds the dialog's result object so the test can answer only after closing the form.
    std::unique_ptr<engine::MethodResult> heldPick;

    // ---- fixture helpers

    void signInToBusiness(const QString& user = kUser)
    {
        // A token that expires in an hour for business b-1; "sub" is set only for a non-empty
        // user, so signInToBusiness(QString()) gives a token with no user, and the refresh token
        // lasts a day.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonObject claims{{"exp", double(now + 3600)}, {"business_id", kBusiness}};
        if (!user.isEmpty())
            claims.insert("sub", user);
        SessionManager::setAuth(makeJwt(claims));
        SessionManager::setRefreshToken(makeToken(now + 86400));
    }
    void insertGlobals()
    {
        // Phones is for products, Repairs for services and Misc for both; Android is the only
        // subcategory and sits under Phones.
        awaitTask(f.db->insert(f.db->globalCategories(),
                               GlobalCategoriesCompanion::insert("gc-phones", "Phones", "phones", "PRODUCT")));
        awaitTask(f.db->insert(f.db->globalCategories(),
                               GlobalCategoriesCompanion::insert("gc-repair", "Repairs", "repairs", "SERVICE")));
        awaitTask(f.db->insert(f.db->globalCategories(),
                               GlobalCategoriesCompanion::insert("gc-misc", "Misc", "misc", "BOTH")));
        awaitTask(f.db->insert(f.db->globalSubcategories(),
                               GlobalSubcategoriesCompanion::insert("gs-android", "gc-phones", "Android", "android")));
    }
    void insertLocalLocation(const QString& id, const QString& name, qint64 at)
    {
        // Both stamps are the given seconds, so a smaller value makes an older location.
        awaitTask(f.db->insert(f.db->locations(),
                               LocationsCompanion::insert(id, kBusiness, name, QDateTime::fromSecsSinceEpoch(at),
                                                          QDateTime::fromSecsSinceEpoch(at))));
    }
    LocalListing storedListing(const QString& id)
    {
        // Dereferenced without a check: the listing must exist when this is called.
        return *awaitTask(f.db->selectSingle(f.db->listings(), LocalQueries::listingById(f.db->listings(), id)));
    }
    // A listing as the pull would have stored it.
    LocalListing insertListing(std::function<void(ListingsCompanion&)> edit = {})
    {
        // Priced 4500000.0 in minor units (45000.00 shown), filed under Phones and Android, 10
        // bought and 4 sold, so 6 are on hand; the edit callback runs before the insert so a test
        // can change any field.
        ListingsCompanion c = ListingsCompanion::insert("l-1", kBusiness, "PRODUCT", "FIXED", "Rice 50kg", 4500000.0,
                                                        "[]", kStamp, kStamp);
        c.globalCategoryId = std::optional<QString>("gc-phones");
        c.globalSubcategoryId = std::optional<QString>("gs-android");
        c.totalQuantityBought = 10;
        c.totalSoldSoFar = 4;
        if (edit)
            edit(c);
        awaitTask(f.db->insert(f.db->listings(), c));
        return storedListing("l-1");
    }
    QList<LocalListing> allListings() { return awaitTask(f.db->select(f.db->listings())); }
    QList<LocalInventoryLedger> ledger() { return awaitTask(f.db->select(f.db->inventoryLedger())); }

    // A form as the page makes it, with its stock rows loaded.
    std::unique_ptr<ListingFormController> form(std::optional<LocalListing> listing = std::nullopt, bool wait = true)
    {
        // Made the way the page does it, constructed then onInit; the wait for the stock rows is
        // skipped only when a test needs to act while they load.
        auto c = std::make_unique<ListingFormController>(inventory, std::move(listing));
        c->onInit();
        if (wait)
            waitLoaded(*c);
        return c;
    }
    static void waitLoaded(ListingFormController& c)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!c.isLoadingLocations(), 10000);
    }
    // A valid new product: category, name and price set.
    std::unique_ptr<ListingFormController> validProduct(const QString& price = QStringLiteral("50"))
    {
        auto c = form();
        c->chooseGlobalCategory("gc-phones");
        c->chooseGlobalSubcategory("gs-android");
        c->nameController()->setText("  Galaxy A15 ");
        c->sellingPriceController()->setText(price);
        return c;
    }
    // A small file at `path` (a picture as the file dialog hands it over).
    static void writeFile(const QString& path, const QByteArray& bytes = "jpeg")
    {
        // QVERIFY here only returns from this helper, not from the calling test.
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    // Written inside the media folder, which is made first if missing; cleanup removes the folder
    // after each test.
    QString mediaFile(const QString& name)
    {
        QDir().mkpath(MediaUploadMap::mediaFolder());
        const QString path = QDir(MediaUploadMap::mediaFolder()).filePath(name);
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("PICTURE");
        return path;
    }
    // On success the returned URL ends with the first uploaded part's file name, so p1.jpg becomes
    // ".../p1.jpg"; any other status gets an error body with no url.
    void answerUploads(int status = 200)
    {
        f.backend->on("POST", kUpload, [status](const RecordedRequest& r) {
            Json body = Json::object();
            body["status"] = status == 200 ? "success" : "error";
            if (status == 200)
                body["url"] = "https://cdn.example/" + r.parts.value(0).fileName.toStdString();
            return FakeResponse{status, QByteArray::fromStdString(body.dump())};
        });
    }
    // Breaks one table's writes with a trigger in the database file.
    void breakWritesTo(const QString& table, const QString& event)
    {
        // A BEFORE trigger that raises ABORT fails every write of that event on the table, so the
        // failure comes from the database file itself.
        awaitTask(f.db->run([table, event](DatabaseExecutor& ex) {
            ex.execute(QStringLiteral("CREATE TRIGGER broken_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'broken'); END;")
                           .arg(table, event));
        }));
    }
    LocalSyncQueueItem lastQueued() { return f.queue().last(); }

private slots:
    void init()
    {
        // Sign-in comes first; the messenger, its two channel handlers and the reset dialog state
        // are in place before PlatformChannels and Connectivity use them.
        f.setUp(false);
        signInToBusiness();
        messenger = new engine::BinaryMessenger();
        messenger->setHandler("connectivity", [this](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
            r->success(connectivity);
        });
        messenger->setHandler("file_selector", [this](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
            ++pickerOpened;
            if (holdPick) {
                heldPick = std::move(r);
                return;
            }
            // A null QVariant stands for a cancelled dialog.
            r->success(picked.isEmpty() ? QVariant() : QVariant(picked));
        });
        picked.clear();
        pickerOpened = 0;
        holdPick = false;
        heldPick.reset();
        PlatformChannels::setMessenger(messenger);
        Connectivity::instance()->listen();
        connectivity = {QStringLiteral("wifi")};
        Snackbar::instance()->setViewAttached(true);
        Snackbar::instance()->dismiss();
        f.backend->on("GET", kLocations, 200, kTwoLocations);
        // The global-categories call fails, so the lists come only from the rows insertGlobals
        // writes before the controller starts.
        f.backend->on("GET", "/api/marketplace/global-categories", 500, "{}");
        insertGlobals();
        inventory = new InventoryController(f.db);
        inventory->onInit();
        // onInit loads the globals asynchronously; waiting for 3 categories and 1 subcategory
        // means every test starts with them loaded.
        QTRY_VERIFY_WITH_TIMEOUT(inventory->globalCategories().size() == 3, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(inventory->globalSubcategories().size() == 1, 10000);
    }
    void cleanup()
    {
        // The controller goes before the messenger it may still call through PlatformChannels.
        delete inventory;
        inventory = nullptr;
        PlatformChannels::setMessenger(nullptr);
        delete messenger;
        messenger = nullptr;
        QDir(MediaUploadMap::mediaFolder()).removeRecursively();
        f.tearDown();
    }

    // ---------------------------------------------------------------- prices

    void typedPrices_data()
    {
        // parseSignedMajor reads a typed major amount and gives minor units (hundredths), or
        // nothing when the text cannot be read.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("minor");
        QTest::newRow("whole") << "50" << true << qint64(5000);
        QTest::newRow("one decimal") << "2.5" << true << qint64(250);
        QTest::newRow("two decimals") << "19.99" << true << qint64(1999);
        // Binary floating point would give 267.49999 and round down.
        QTest::newRow("half rounds away from zero") << "2.675" << true << qint64(268);
        // 2.6749 is 267.49 minor units, below half, so it rounds down to 267.
        QTest::newRow("below half") << "2.6749" << true << qint64(267);
        // -0.005 is -0.5 minor units; rounding away from zero gives -1.
        QTest::newRow("negative half") << "-0.005" << true << qint64(-1);
        QTest::newRow("spaces around") << "  7.10 " << true << qint64(710);
        // A missing leading digit is allowed: ".5" is 50.
        QTest::newRow("no leading digit") << ".5" << true << qint64(50);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("blank") << "   " << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << qint64(0);
        QTest::newRow("thousands separator") << "1,000" << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << qint64(0);
        QTest::newRow("not a number") << "NaN" << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << qint64(0);
    }
    void typedPrices()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(qint64, minor);
        const std::optional<qint64> parsed = Money::parseSignedMajor(text);
        QCOMPARE(parsed.has_value(), readable);
        if (readable)
            QCOMPARE(*parsed, minor);
    }

    // displayPrice takes stored minor units and shows them as a major amount with two decimals.
    void displayedPrices_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cents") << 250.0 << "2.50";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("large") << 4500000.0 << "45000.00";
        // 1999.6 minor units rounds to 2000, which shows as "20.00".
        QTest::newRow("fraction rounds") << 1999.6 << "20.00";
        QTest::newRow("negative") << -5.0 << "-0.05";
    }
    void displayedPrices()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QCOMPARE(ListingFormController::displayPrice(stored), shown);
    }

    // ---------------------------------------------------------------- opening

    void newListingDefaults()
    {
        auto c = form();
        QCOMPARE(c->itemType(), "PRODUCT");
        QCOMPARE(c->pricingModel(), "FIXED");
        QVERIFY(c->isPublic());
        QVERIFY(!c->isEditing());
        QVERIFY(!c->showStockBanner());
        // A new listing starts with one package named "Basic" at 0.00 with a 0.00 affiliate price.
        QCOMPARE(c->packages().size(), 1);
        QCOMPARE(c->packages()[0]->name(), "Basic");
        QCOMPARE(c->packages()[0]->price(), "0.00");
        QCOMPARE(c->packages()[0]->affiliatePrice(), "0.00");
    }

    void editFillsTheForm()
    {
        // Each field set here is checked below in its shown form: cost 250.0 becomes "2.50" and
        // the package price 300.0 becomes "3.00".
        const LocalListing listing = insertListing([](ListingsCompanion& c) {
            c.pricingModel = QStringLiteral("QUOTE_BASED");
            c.costPrice = std::optional<double>(250.0);
            c.brand = std::optional<QString>("Mama Gold");
            c.durationMinutes = std::optional<qint64>(45);
            c.mediaUrls = QStringLiteral("[\"https://cdn.example/a.png\",\"/tmp/b.jpg\"]");
            c.packages = std::optional<QString>("[{\"name\":\"Big\",\"description\":\"x\",\"price\":300.0}]");
            c.isPublic = false;
        });
        auto c = form(listing);
        QVERIFY(c->isEditing());
        // The stock banner shows when an existing listing is edited.
        QVERIFY(c->showStockBanner());
        // A quote-based listing keeps its model.
        QCOMPARE(c->pricingModel(), "QUOTE_BASED");
        // The stored 4500000.0 minor units appear as "45000.00".
        QCOMPARE(c->sellingPriceController()->text(), "45000.00");
        QCOMPARE(c->costPriceController()->text(), "2.50");
        // A wholesale price that was never stored stays empty rather than "0.00".
        QCOMPARE(c->wholesalePriceController()->text(), "");
        QCOMPARE(c->brandController()->text(), "Mama Gold");
        QCOMPARE(c->modelController()->text(), "");
        QCOMPARE(c->durationController()->text(), "45");
        QCOMPARE(c->mediaUrls(), QStringList({"https://cdn.example/a.png", "/tmp/b.jpg"}));
        QCOMPARE(c->packages().size(), 1);
        QCOMPARE(c->packages()[0]->price(), "3.00");
        // A missing affiliate price counts as 0.
        QCOMPARE(c->packages()[0]->affiliatePrice(), "0.00");
        QVERIFY(!c->isPublic());
        QCOMPARE(c->globalCategoryId(), std::optional<QString>("gc-phones"));
    }

    // The pick lists (models the page's fields read) show a change of what
    // they list once it happens: rows that stay stay (no reset), the new
    // ones are inserted once.
    void pickListsFollowTheirSources()
    {
        // Reads the "name" of each entry map, in the order the list holds them.
        const auto names = [](const QVariantList& items) {
            QStringList out;
            for (const QVariant& v : items)
                out << v.toMap().value("name").toString();
            return out;
        };
        auto c = form();
        // For a product the list holds the product and both-kind categories, Misc and Phones; for
        // a service Misc and Repairs.
        QCOMPARE(names(c->globalCategoryItems()->entries()), QStringList({"Misc", "Phones"}));
        c->setItemType("SERVICE");
        QCOMPARE(names(c->globalCategoryItems()->entries()), QStringList({"Misc", "Repairs"}));
        c->setItemType("PRODUCT");

        // No subcategories are offered until a category with some is chosen; Misc has none.
        QCOMPARE(names(c->globalSubcategoryItems()->entries()), QStringList());
        c->chooseGlobalCategory("gc-phones");
        QCOMPARE(names(c->globalSubcategoryItems()->entries()), QStringList({"Android"}));
        c->chooseGlobalCategory("gc-misc");
        QCOMPARE(names(c->globalSubcategoryItems()->entries()), QStringList());

        // The business's own categories arrive from the database.
        QCOMPARE(names(c->categoryItems()->entries()), QStringList({"None"}));
        QCOMPARE(names(c->subcategoryItems()->entries()), QStringList({"None"}));
        QVERIFY(inventory->categoryEntries()->entries().isEmpty());
        QVERIFY(inventory->subcategoryEntries()->entries().isEmpty());
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c1", kBusiness, "Drinks", "drinks", kStamp, kStamp)));
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c2", kBusiness, "Grains", "grains", kStamp, kStamp)));
        awaitTask(f.db->insert(f.db->subcategories(),
                               SubcategoriesCompanion::insert("s1", kBusiness, "c1", "Juice", "juice", kStamp, kStamp)));
        awaitTask(f.db->insert(f.db->subcategories(),
                               SubcategoriesCompanion::insert("s2", kBusiness, "c2", "Rice", "rice", kStamp, kStamp)));
        QTRY_COMPARE_WITH_TIMEOUT(names(c->categoryItems()->entries()), QStringList({"None", "Drinks", "Grains"}), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(names(c->subcategoryItems()->entries()), QStringList({"None", "Juice", "Rice"}), 10000);
        QCOMPARE(names(inventory->categoryEntries()->entries()), QStringList({"Drinks", "Grains"}));
        QCOMPARE(names(inventory->subcategoryEntries()->entries()), QStringList({"Juice", "Rice"}));
        // Choosing c2 narrows the subcategories to its Rice; an empty id brings all of them back.
        c->chooseCategory("c2");
        QCOMPARE(names(c->subcategoryItems()->entries()), QStringList({"None", "Rice"}));
        c->chooseCategory(QString());
        QCOMPARE(names(c->subcategoryItems()->entries()), QStringList({"None", "Juice", "Rice"}));

        // A global list changed by a pull.
        QCOMPARE(inventory->globalCategoryEntries()->entries().size(), 3);
        // The spies show whether a pull resets the list or inserts into it.
        QSignalSpy resets(c->globalCategoryItems(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(c->globalCategoryItems(), &QAbstractItemModel::rowsInserted);
        awaitTask(f.db->insert(f.db->globalCategories(),
                               GlobalCategoriesCompanion::insert("gc-food", "Food", "food", "PRODUCT")));
        // Food is a product category and joins the list; the list has 3 entries while the
        // controller holds 4 because Repairs is for services.
        QTRY_COMPARE_WITH_TIMEOUT(names(c->globalCategoryItems()->entries()), QStringList({"Food", "Misc", "Phones"}), 10000);
        QCOMPARE(inventory->globalCategoryEntries()->entries().size(), 4);
        QCOMPARE(c->globalCategoryItems()->count(), 3);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
    }

    // An edited listing's choices are filled in when the form starts: a
    // list read before then does not keep showing the blank form's.
    void editedListingsPickLists()
    {
        const LocalListing listing = insertListing();
        // Built without onInit: the subcategory list is empty until onInit fills it from the
        // listing's Phones category.
        auto c = std::make_unique<ListingFormController>(inventory, listing);
        QCOMPARE(c->globalSubcategoryItems()->count(), 0);
        c->onInit();
        waitLoaded(*c);
        QCOMPARE(c->globalSubcategoryItems()->count(), 1);
        QCOMPARE(c->globalSubcategoryItems()->get(0).toMap().value("id").toString(), "gs-android");
    }

    void undecodableMediaAndPackages_data()
    {
        QTest::addColumn<QString>("media");
        QTest::addColumn<QString>("packages");
        // Either field unreadable as JSON, readable but not a list, or a package whose price is
        // text: in each the media and packages both come back empty while the rest of the form
        // still fills.
        QTest::newRow("not json") << "not json" << "{{";
        QTest::newRow("not lists") << "{\"a\":1}" << "{\"name\":\"x\"}";
        QTest::newRow("price not a number") << "[]" << "[{\"name\":\"A\",\"price\":100},{\"name\":\"B\",\"price\":\"2\"}]";
    }
    void undecodableMediaAndPackages()
    {
        QFETCH(QString, media);
        QFETCH(QString, packages);
        const LocalListing listing = insertListing([&](ListingsCompanion& c) {
            c.mediaUrls = media;
            c.packages = std::optional<QString>(packages);
        });
        auto c = form(listing);
        QVERIFY(c->mediaUrls().isEmpty());
        QVERIFY(c->packages().isEmpty());
        QCOMPARE(c->nameController()->text(), "Rice 50kg");
    }

    void listingFromItsJsonForm()
    {
        const LocalListing listing = insertListing([](ListingsCompanion& c) {
            c.costPrice = std::optional<double>(250.0);
            c.storeStocks = std::optional<QString>("[]");
        });
        // A listing survives a trip through its JSON form unchanged, and JSON missing its name
        // throws std::invalid_argument.
        QCOMPARE(ListingFormView::listingFromJson(listing.toJson()), listing);
        Json broken = listing.toJson();
        broken.erase("name");
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ListingFormView::listingFromJson(broken));
    }

    // ---------------------------------------------------------------- store stocks

    void newListingRows()
    {
        // A new listing gets one row per backend location in the answer's order, with only the
        // primary one ticked and a quantity of 0.
        auto c = form();
        QCOMPARE(c->storeStocks().size(), 2);
        const StockRow* a = c->storeStocks()[0];
        const StockRow* b = c->storeStocks()[1];
        QCOMPARE(a->locationId(), "loc-a");
        QCOMPARE(a->address(), "1 Admiralty Way");
        QVERIFY(a->isPrimary());
        QVERIFY(a->selected());
        QCOMPARE(a->qtyCtrl()->text(), "0");
        QCOMPARE(b->address(), "2 Allen Ave");
        QVERIFY(!b->selected());
    }

    // The backend gives no usable list: the local locations (none primary)
    // stand in, and the first one is ticked.
    void localLocationsStandIn_data()
    {
        // Status 0 means the fake backend is stopped, so no answer comes at all.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("error answer") << 500 << J("{'status':'error','message':'down'}");
        QTest::newRow("empty list") << 200 << J("{'status':'success','data':[]}");
        QTest::newRow("not a list") << 200 << J("{'status':'success','data':{}}");
        QTest::newRow("no answer") << 0 << QByteArray();
    }
    void localLocationsStandIn()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // Inserted newer first, yet local-1 (at 100) comes first, so the rows follow the
        // locations' creation time; it is ticked though neither is primary.
        insertLocalLocation("local-2", "Second", 200);
        insertLocalLocation("local-1", "First", 100);
        if (status == 0)
            f.backend->stop();
        else
            f.backend->on("GET", kLocations, status, body);
        auto c = form();
        QCOMPARE(c->storeStocks().size(), 2);
        QCOMPARE(c->storeStocks()[0]->locationId(), "local-1");
        QVERIFY(c->storeStocks()[0]->selected());
        QVERIFY(!c->storeStocks()[1]->selected());
        QVERIFY(!c->storeStocks()[0]->isPrimary());
    }

    void editRows_data()
    {
        // Each expected entry is "<1 if ticked>:<quantity>", one per location in the backend's
        // order, loc-a then loc-b.
        QTest::addColumn<QString>("stored");   // the listing's store_stocks
        QTest::addColumn<qint64>("sold");
        QTest::addColumn<QStringList>("expected");   // "<selected>:<quantity>" per row
        QTest::newRow("stored for A") << "[{\"location_id\":\"loc-a\",\"quantity\":5,\"is_available\":true}]"
                                      << qint64(4) << QStringList{"1:5", "0:0"};
        // 2.7 is cut to 2 and the text "7" is read as 7; both stored locations are ticked.
        QTest::newRow("fraction and text") << "[{\"location_id\":\"loc-a\",\"quantity\":2.7},{\"location_id\":\"loc-b\",\"quantity\":\"7\"}]"
                                           << qint64(4) << QStringList{"1:2", "1:7"};
        // With no stored stocks every row gets bought minus sold, 10 - 4 = 6, and only the first
        // is ticked.
        QTest::newRow("no stored stocks") << "" << qint64(4) << QStringList{"1:6", "0:6"};
        // Selling 12 of 10 bought gives 0, not -2.
        QTest::newRow("sold above bought") << "" << qint64(12) << QStringList{"1:0", "0:0"};
        QTest::newRow("unreadable stocks") << "{oops" << qint64(4) << QStringList{"1:6", "0:6"};
    }
    void editRows()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, sold);
        QFETCH(QStringList, expected);
        // The backend has no copy of the listing, so only what is stored here decides the rows.
        f.backend->on("GET", "/api/listings/l-1", 404, "{}");
        const LocalListing listing = insertListing([&](ListingsCompanion& c) {
            c.storeStocks = stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
            c.totalSoldSoFar = sold;
        });
        auto c = form(listing);
        QStringList rows;
        for (const StockRow* r : c->storeStocks())
            rows << QStringLiteral("%1:%2").arg(r->selected() ? 1 : 0).arg(r->qtyCtrl()->text());
        QCOMPARE(rows, expected);
    }

    // Without local stocks, the backend's copy of the listing is asked.
    void backendStocksForAnEdit()
    {
        // With no stocks stored here, the backend's copy puts 3 at loc-b, so loc-b is ticked and
        // loc-a is not.
        f.backend->on("GET", "/api/listings/l-1", 200,
                      J("{'status':'success','data':{'id':'l-1','store_stocks':[{'location_id':'loc-b','quantity':3}]}}"));
        auto c = form(insertListing());
        QCOMPARE(c->storeStocks()[0]->selected(), false);
        QCOMPARE(c->storeStocks()[1]->selected(), true);
        QCOMPARE(c->storeStocks()[1]->qtyCtrl()->text(), "3");
    }

    void lastTickedRowStays()
    {
        auto c = form();
        // Ticking loc-b leaves two ticked, so loc-a may be unticked; unticking loc-b then would
        // leave none and is refused with a message.
        c->toggleLocationSelection(1);
        QVERIFY(c->storeStocks()[1]->selected());
        c->toggleLocationSelection(0);
        QVERIFY(!c->storeStocks()[0]->selected());
        c->toggleLocationSelection(1);
        QVERIFY(c->storeStocks()[1]->selected());
        QCOMPARE(Snackbar::instance()->title(), "Location Required");
        QCOMPARE(Snackbar::instance()->message(), "All listings must have at least one assigned store location.");
    }

    // ---------------------------------------------------------------- checks

    void checks_data()
    {
        // Each row breaks one field of an otherwise valid product; the error key names the field,
        // with the package or stock row's index where there are several.
        QTest::addColumn<QString>("pricingModel");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("errorKey");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty selling price") << "FIXED" << "selling" << "" << "sellingPrice" << "Selling Price is required";
        QTest::newRow("unreadable selling price") << "FIXED" << "selling" << "12abc" << "sellingPrice" << "Enter a valid price (e.g. 50.00)";
        QTest::newRow("negative selling price") << "FIXED" << "selling" << "-1" << "sellingPrice" << "Price cannot be negative";
        QTest::newRow("unreadable cost") << "FIXED" << "cost" << "ten" << "costPrice" << "Enter a valid price (e.g. 50.00)";
        QTest::newRow("negative wholesale") << "FIXED" << "wholesale" << "-3" << "wholesalePrice" << "Price cannot be negative";
        // A comma is not read as a decimal point, so "1,5" cannot be read.
        QTest::newRow("unreadable affiliate") << "FIXED" << "affiliate" << "1,5" << "affiliatePrice" << "Enter a valid price (e.g. 50.00)";
        QTest::newRow("empty package price") << "PACKAGES_TIER" << "package" << "" << "package.0.price" << "Price is required";
        QTest::newRow("negative package price") << "PACKAGES_TIER" << "package" << "-2" << "package.0.price" << "Price cannot be negative";
        // A stock quantity must be a whole number of at least zero; 2.5 and -4 get the same
        // message.
        QTest::newRow("unreadable stock") << "FIXED" << "stock" << "2.5" << "stock.0" << "Enter a whole number";
        QTest::newRow("negative stock") << "FIXED" << "stock" << "-4" << "stock.0" << "Enter a whole number";
        QTest::newRow("blank name") << "FIXED" << "name" << "   " << "name" << "Name is required";
    }
    void checks()
    {
        QFETCH(QString, pricingModel);
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, errorKey);
        QFETCH(QString, message);
        auto c = validProduct();
        // Rows about packages use PACKAGES_TIER; the others keep FIXED.
        c->setPricingModel(pricingModel);
        if (field == "selling")
            c->sellingPriceController()->setText(text);
        else if (field == "cost")
            c->costPriceController()->setText(text);
        else if (field == "wholesale")
            c->wholesalePriceController()->setText(text);
        else if (field == "affiliate")
            c->affiliatePriceController()->setText(text);
        else if (field == "package")
            c->packages()[0]->setPrice(text);
        else if (field == "stock")
            c->storeStocks()[0]->qtyCtrl()->setText(text);
        else if (field == "name")
            c->nameController()->setText(text);
        // save returns once the check fails, before anything is written.
        awaitTask(c->save());
        QCOMPARE(c->errors().value(errorKey).toString(), message);
        // Nothing is written: never a 0 for what could not be read.
        QVERIFY(allListings().isEmpty());
        QVERIFY(f.queue().isEmpty());
    }

    void classificationChecks()
    {
        auto c = validProduct();
        QVERIFY(c->validate());
        // A product category is not offered for a service.
        c->setItemType("SERVICE");
        QVERIFY(!c->validate());
        // The error is keyed by field name, so the page can place it under the global category
        // field.
        QCOMPARE(c->errors().value("globalCategory").toString(), "Global Category is required");
        // A category without subcategories needs none.
        c->chooseGlobalCategory("gc-misc");
        QVERIFY(c->validate());
        // Choosing another category empties the subcategory.
        c->setItemType("PRODUCT");
        c->chooseGlobalCategory("gc-phones");
        // Choosing a new global category cleared the Android choice made by validProduct.
        QVERIFY(!c->globalSubcategoryId());
        QVERIFY(!c->validate());
        QCOMPARE(c->errors().value("globalSubcategory").toString(), "Global Subcategory is required");
    }

    // ---------------------------------------------------------------- saving

    void savesANewProduct()
    {
        // "2.675" is 268 minor units; cost "1.5" becomes 150.0; the empty affiliate price is
        // stored as nothing; barcode and quantity are trimmed; loc-b is ticked with an empty
        // quantity and stored as 0.
        auto c = validProduct("2.675");
        int closed = 0;
        // The close callback runs once, only after a successful save.
        c->setClosePage([&closed] { ++closed; });
        c->costPriceController()->setText("1.5");
        c->affiliatePriceController()->setText("");
        c->barcodeController()->setText(" 615 ");
        c->storeStocks()[0]->qtyCtrl()->setText(" 12 ");
        c->toggleLocationSelection(1);
        c->storeStocks()[1]->qtyCtrl()->setText("");
        awaitTask(c->save());
        QCOMPARE(closed, 1);
        QCOMPARE(Snackbar::instance()->title(), "Success");
        QCOMPARE(Snackbar::instance()->message(), "Listing saved successfully.");

        const QList<LocalListing> rows = allListings();
        QCOMPARE(rows.size(), 1);
        const LocalListing& l = rows[0];
        QCOMPARE(l.businessId, kBusiness);
        QCOMPARE(l.name, "Galaxy A15");
        QCOMPARE(l.sellingPrice, 268.0);
        QCOMPARE(l.costPrice, std::optional<double>(150.0));
        QCOMPARE(l.affiliatePrice, std::optional<double>());
        QCOMPARE(l.barcode, std::optional<QString>("615"));
        QCOMPARE(l.pricingModel, "FIXED");
        QCOMPARE(l.packages, std::optional<QString>());
        QCOMPARE(l.globalSubcategoryId, std::optional<QString>("gs-android"));
        QCOMPARE(parse(*l.storeStocks),
                 parse("[{\"location_id\":\"loc-a\",\"quantity\":12,\"is_available\":true},"
                       "{\"location_id\":\"loc-b\",\"quantity\":0,\"is_available\":true}]"));
        const LocalSyncQueueItem q = lastQueued();
        QCOMPARE(q.targetTable, "listings");
        QCOMPARE(q.action, "INSERT");
        const Json payload = parse(q.payload);
        // The payload carries the price as a floating number, "268.0", not the integer 268.
        QCOMPARE(payload["selling_price"].dump(), "268.0");
        QCOMPARE(payload["store_stocks"].size(), 2u);
    }

    void packagePricing()
    {
        // With packages the stored selling price comes from them, 300.0 from Basic's "3", not from
        // the typed 9; an empty affiliate price is written as 0.0 and descriptions as "".
        auto c = validProduct("9");
        c->setPricingModel("PACKAGES_TIER");
        c->packages()[0]->setPrice("3");
        c->addPackage();
        QCOMPARE(c->packages()[1]->name(), "New Package");
        c->packages()[1]->setPrice("2");
        c->packages()[1]->setAffiliatePrice("");
        awaitTask(c->save());
        LocalListing l = allListings().value(0);
        QCOMPARE(l.sellingPrice, 300.0);
        QCOMPARE(parse(*l.packages),
                 parse("[{\"name\":\"Basic\",\"description\":\"\",\"price\":300.0,\"affiliate_price\":0.0},"
                       "{\"name\":\"New Package\",\"description\":\"\",\"price\":200.0,\"affiliate_price\":0.0}]"));
        // Package prices are written as floating numbers: "300.0".
        QCOMPARE(QString::fromStdString(parse(*l.packages)[0]["price"].dump()), "300.0");
    }

    void allPackagesRemoved()
    {
        auto c = validProduct("9");
        c->setPricingModel("PACKAGES_TIER");
        // With every package removed, the typed 9 is used again (900.0) and the packages are
        // stored as an empty list, not as nothing.
        c->removePackage(0);
        QVERIFY(c->packages().isEmpty());
        awaitTask(c->save());
        const LocalListing l = allListings().value(0);
        QCOMPARE(l.sellingPrice, 900.0);
        QCOMPARE(l.packages, std::optional<QString>("[]"));
    }

    void serviceDropsProductValues()
    {
        // A service drops cost and wholesale prices and stores no stock list (the payload has no
        // store_stocks key), while barcode and duration stay.
        auto c = validProduct("20");
        c->setItemType("SERVICE");
        c->chooseGlobalCategory("gc-repair");
        c->costPriceController()->setText("5");
        c->wholesalePriceController()->setText("6");
        c->barcodeController()->setText("999");
        c->durationController()->setText("30");
        c->serviceLocationController()->setText("On-site");
        awaitTask(c->save());
        const LocalListing l = allListings().value(0);
        QCOMPARE(l.itemType, "SERVICE");
        QCOMPARE(l.costPrice, std::optional<double>());
        QCOMPARE(l.wholesalePrice, std::optional<double>());
        QCOMPARE(l.barcode, std::optional<QString>("999"));
        QCOMPARE(l.durationMinutes, std::optional<qint64>(30));
        QCOMPARE(l.storeStocks, std::optional<QString>());
        QVERIFY(!parse(lastQueued().payload).contains("store_stocks"));
    }

    void unreadableServiceDurationIsRefused()
    {
        auto c = validProduct("20");
        c->setItemType("SERVICE");
        c->chooseGlobalCategory("gc-repair");
        // "30 min" is not a whole number of minutes, so the save is refused and nothing is
        // written.
        c->durationController()->setText("30 min");
        awaitTask(c->save());
        QCOMPARE(c->errors().value("duration").toString(), "Enter the duration in whole minutes");
        QVERIFY(allListings().isEmpty());
    }

    void editKeepsWhatTheFormDoesNotChange_data()
    {
        QTest::addColumn<QString>("model");
        QTest::newRow("fixed keeps its packages") << "FIXED";
        QTest::newRow("quote based keeps its model") << "QUOTE_BASED";
    }
    void editKeepsWhatTheFormDoesNotChange()
    {
        QFETCH(QString, model);
        // Only the name is changed; the stored model, packages, bought total, creation time and
        // stocks must stay, and the UPDATE payload leaves packages out but names the pricing
        // model.
        const QString packages = "[{\"name\":\"Old\",\"description\":\"\",\"price\":100.0,\"affiliate_price\":0.0}]";
        const LocalListing listing = insertListing([&](ListingsCompanion& c) {
            c.pricingModel = model;
            c.packages = std::optional<QString>(packages);
            c.storeStocks = std::optional<QString>("[{\"location_id\":\"loc-a\",\"quantity\":5,\"is_available\":true}]");
        });
        auto c = form(listing);
        c->nameController()->setText("Rice 25kg");
        awaitTask(c->save());
        const LocalListing l = storedListing("l-1");
        QCOMPARE(l.name, "Rice 25kg");
        QCOMPARE(l.pricingModel, model);
        QCOMPARE(l.packages, std::optional<QString>(packages));
        QCOMPARE(l.totalQuantityBought, 10);
        QCOMPARE(l.createdAt, kStamp);
        QCOMPARE(parse(*l.storeStocks)[0]["quantity"].get<int>(), 5);
        const Json payload = parse(lastQueued().payload);
        QCOMPARE(lastQueued().action, "UPDATE");
        QVERIFY(!payload.contains("packages"));
        QCOMPARE(QString::fromStdString(payload["pricing_model"].get<std::string>()), model);
    }

    // No location can be found (the backend's list fails, none is stored
    // here): an edit keeps the product's stored stocks and queues none; a
    // new product is stored with an empty list.
    void noLocationsKeepStoredStocks_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("stored");   // the listing's store_stocks; empty: none
        QTest::addColumn<int>("status");       // the location list's answer; 0: no answer
        QTest::newRow("edit, stocks stored, error answer") << true
            << "[{\"location_id\":\"loc-a\",\"quantity\":5,\"is_available\":true}]" << 500;
        QTest::newRow("edit, stocks stored, no answer") << true
            << "[{\"location_id\":\"loc-a\",\"quantity\":5,\"is_available\":true}]" << 0;
        QTest::newRow("edit, empty list stored") << true << "[]" << 500;
        QTest::newRow("edit, nothing stored") << true << "" << 500;
        QTest::newRow("new product") << false << "" << 500;
    }
    void noLocationsKeepStoredStocks()
    {
        QFETCH(bool, editing);
        QFETCH(QString, stored);
        QFETCH(int, status);
        // The backend's copy of the listing cannot be had either, so only the stocks stored here
        // exist.
        f.backend->on("GET", "/api/listings/l-1", 500, "{}");
        if (status == 0)
            f.backend->on("GET", kLocations, [](const RecordedRequest&) {
                // The answer breaks off: a transport failure.
                FakeResponse cut{200, kTwoLocations};
                // The body stops after ten bytes, so the location call fails in transport rather
                // than with an HTTP error.
                cut.cutAfter = 10;
                return cut;
            });
        else
            f.backend->on("GET", kLocations, status, J("{'status':'error','message':'down'}"));
        std::unique_ptr<ListingFormController> c;
        if (editing) {
            c = form(insertListing([&](ListingsCompanion& l) {
                l.storeStocks = stored.isEmpty() ? std::nullopt : std::optional<QString>(stored);
            }));
            c->descriptionController()->setText("Long grain");
        } else {
            c = validProduct();
        }
        // No location list could be read, so the form has no stock rows at all.
        QVERIFY(c->storeStocks().isEmpty());
        awaitTask(c->save());
        QCOMPARE(Snackbar::instance()->title(), "Success");
        const LocalListing l = allListings().first();
        const Json payload = parse(lastQueued().payload);
        if (editing) {
            QCOMPARE(l.description, std::optional<QString>("Long grain"));
            // The stored text is kept as it was, including "[]" and nothing.
            QCOMPARE(l.storeStocks, stored.isEmpty() ? std::optional<QString>() : std::optional<QString>(stored));
            QCOMPARE(lastQueued().action, "UPDATE");
            QVERIFY(!payload.contains("store_stocks"));
        } else {
            QCOMPARE(l.storeStocks, std::optional<QString>("[]"));
            QCOMPARE(lastQueued().action, "INSERT");
            QCOMPARE(payload["store_stocks"].dump(), "[]");
        }
    }

    void failedWriteKeepsTheForm()
    {
        auto c = validProduct();
        int closed = 0;
        c->setClosePage([&closed] { ++closed; });
        // The listing insert is aborted in the database, so the page stays open, an error shows,
        // saving ends and the form still holds the untrimmed name.
        breakWritesTo("listings", "INSERT");
        awaitTask(c->save());
        QCOMPARE(closed, 0);
        QCOMPARE(Snackbar::instance()->title(), "Error");
        QCOMPARE(Snackbar::instance()->message(), "Failed to save the listing");
        QVERIFY(!c->isSaving());
        QCOMPARE(c->nameController()->text(), "  Galaxy A15 ");
        QVERIFY(f.queue().isEmpty());
    }

    // ---------------------------------------------------------------- media

    void mediaWhileSaving_data()
    {
        // Online with an accepted upload the local picture is replaced by the returned URL; a
        // refused upload or no connection keeps the local path; an upload is tried only online.
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("uploaded");
        QTest::newRow("online, accepted") << true << 200 << true;
        QTest::newRow("online, refused") << true << 413 << false;
        QTest::newRow("offline") << false << 200 << false;
    }
    void mediaWhileSaving()
    {
        QFETCH(bool, online);
        QFETCH(int, status);
        QFETCH(bool, uploaded);
        connectivity = {online ? QStringLiteral("wifi") : QStringLiteral("none")};
        answerUploads(status);
        const QString local = mediaFile("p1.jpg");
        const LocalListing listing = insertListing([&](ListingsCompanion& c) {
            c.mediaUrls = QString::fromStdString(Json::array({"https://cdn.example/old.png", local.toStdString()}).dump());
        });
        auto c = form(listing);
        // The first entry is already a remote URL and is stored unchanged; only the local file is
        // uploaded.
        awaitTask(c->save());
        const QStringList stored = decodeTextList(storedListing("l-1").mediaUrls);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored[0], "https://cdn.example/old.png");
        QCOMPARE(stored[1], uploaded ? QStringLiteral("https://cdn.example/p1.jpg") : local);
        QCOMPARE(f.backend->count("POST", kUpload), online ? 1 : 0);
        // The form's own list keeps the path.
        QCOMPARE(c->mediaUrls()[1], local);
    }

    // A save whose session ended while a picture was uploading writes
    // nothing: no listing for the next business (or nobody's), no queue
    // row, no message, and the form stays as it was.
    void saveDuringSwitchWritesNothing_data()
    {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("signOut");
        QTest::newRow("edit, business switched") << true << false;
        QTest::newRow("new, business switched") << false << false;
        QTest::newRow("new, signed out") << false << true;
    }
    void saveDuringSwitchWritesNothing()
    {
        QFETCH(bool, edit);
        QFETCH(bool, signOut);
        // The gate holds the upload's answer until release, so the session can change while the
        // picture is being sent.
        Gate gate;
        f.backend->on("POST", kUpload,
                      gate.hold(FakeResponse::json(J("{'status':'success','url':'https://cdn.example/p1.jpg'}"))));
        const QString local = mediaFile("p1.jpg");
        std::unique_ptr<ListingFormController> c;
        if (edit) {
            const LocalListing listing = insertListing([&](ListingsCompanion& l) {
                l.mediaUrls = QString::fromStdString(Json::array({local.toStdString()}).dump());
            });
            c = form(listing);
        } else {
            // A new product gets its picture through the dialog, which copies it into the media
            // folder.
            c = validProduct();
            picked = local;
            awaitTask(c->pickMedia());
            QCOMPARE(c->mediaUrls().size(), 1);
        }
        // What is stored and queued before the save, to compare with afterwards.
        const QList<LocalListing> before = allListings();
        const int queued = int(f.queue().size());
        int closed = 0;
        c->setClosePage([&closed] { ++closed; });
        Snackbar::instance()->dismiss();
        // startSave returns before the save finishes; isSaving is already true.
        c->startSave();
        QVERIFY(c->isSaving());
        // Once the upload request has arrived, the test moves the same user to business b-2 or
        // ends the session, then lets the upload answer.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count("POST", kUpload), 1, 10000);
        if (signOut) {
            SessionManager::clearSession();
        } else {
            const qint64 now = QDateTime::currentSecsSinceEpoch();
            SessionManager::setAuth(makeJwt(QJsonObject{{"exp", double(now + 3600)}, {"business_id", "b-2"}, {"sub", kUser}}));
        }
        gate.release();
        // The save ends, yet the row count, an edited listing's media, the queue, the page and the
        // message area all stay as before.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        const QList<LocalListing> after = allListings();
        QCOMPARE(after.size(), before.size());
        if (edit)
            QCOMPARE(decodeTextList(after[0].mediaUrls), QStringList{local});
        QCOMPARE(int(f.queue().size()), queued);
        QCOMPARE(closed, 0);
        QVERIFY2(!Snackbar::instance()->isShowing(), qPrintable(Snackbar::instance()->message()));
    }

    // A path outside the program's media folder is never sent.
    void foreignFileIsNotUploaded()
    {
        answerUploads();
        QTemporaryDir outside;
        // A file in a temporary folder outside the media folder: its path is stored as is and no
        // upload request is made.
        const QString path = outside.filePath("secret.jpg");
        writeFile(path, "x");
        const LocalListing listing = insertListing([&](ListingsCompanion& c) {
            c.mediaUrls = QString::fromStdString(Json::array({path.toStdString()}).dump());
        });
        auto c = form(listing);
        awaitTask(c->save());
        QCOMPARE(decodeTextList(storedListing("l-1").mediaUrls), QStringList{path});
        QCOMPARE(f.backend->count("POST", kUpload), 0);
    }

    void mediaLimits()
    {
        QStringList five;
        for (int i = 0; i < 5; ++i)
            five << QStringLiteral("https://cdn.example/%1.png").arg(i);
        // Five pictures and one video make six entries.
        const LocalListing listing = insertListing([&](ListingsCompanion& c) {
            Json list = Json::array();
            for (const QString& e : five)
                list.push_back(e.toStdString());
            list.push_back("https://cdn.example/clip.mp4");
            c.mediaUrls = QString::fromStdString(list.dump());
        });
        auto c = form(listing);
        QTemporaryDir source;
        // The picked name ends in upper-case ".JPG", which the copy keeps.
        picked = source.filePath("photo.JPG");
        writeFile(picked);
        // Five images: the dialog does not even open.
        QVERIFY(!c->canAddMedia());
        awaitTask(c->pickMedia());
        QCOMPARE(pickerOpened, 0);
        QCOMPARE(c->mediaUrls().size(), 6);
        QCOMPARE(Snackbar::instance()->title(), "Error");
        // Removing the first picture leaves five entries, four of them pictures, and adding is
        // allowed again.
        c->removeMedia(0);
        QVERIFY(c->canAddMedia());
        // A picked picture is copied into the media folder and listed last.
        awaitTask(c->pickMedia());
        QCOMPARE(pickerOpened, 1);
        QCOMPARE(c->mediaUrls().size(), 6);
        QVERIFY(c->mediaUrls().last().startsWith(MediaUploadMap::mediaFolder()));
        QVERIFY(c->mediaUrls().last().endsWith(".JPG"));
        QVERIFY(!c->canAddMedia());
        // Cancelling adds nothing.
        c->removeMedia(5);
        picked.clear();
        awaitTask(c->pickMedia());
        QCOMPARE(pickerOpened, 2);
        QCOMPARE(c->mediaUrls().size(), 5);
        // The check for a video ignores case and a query string after the name.
        QVERIFY(ListingFormController::isVideo("https://cdn.example/clip.MP4?sig=1"));
        QVERIFY(!ListingFormController::isVideo("/home/a/media/x.jpg"));
        // The label is the file's name without its folder.
        QCOMPARE(ListingFormController::mediaLabel("/home/a/media/x.jpg"), "x.jpg");
    }

    // A picture picked after the form page closed is not added to it.
    void pickAfterClose()
    {
        auto c = validProduct();
        QTemporaryDir source;
        picked = source.filePath("photo.jpg");
        writeFile(picked);
        // With holdPick set the dialog's answer waits in heldPick, so the form can be closed
        // before the picture arrives.
        holdPick = true;
        bool done = false;
        // The lambda captures by reference and its task is kept in task until done is set.
        auto run = [&]() -> QCoro::Task<void> {
            auto pick = c->pickMedia();
            co_await std::move(pick);
            done = true;
        };
        auto task = run();
        QTRY_VERIFY_WITH_TIMEOUT(heldPick, 10000);
        // The form is closed while the dialog is still open; the answer given after this must not
        // be added.
        c->onClose();
        heldPick->success(QVariant(picked));
        heldPick.reset();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(c->mediaUrls().isEmpty());
    }

    // ---------------------------------------------------------------- busy rules

    void noSaveWhileStocksLoad()
    {
        // The location list answers after 1.5 s, so the form is still loading its stock rows when
        // save is called.
        f.backend->on("GET", kLocations, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(kTwoLocations);
            r.delay = std::chrono::milliseconds(1500);
            return r;
        });
        const LocalListing listing = insertListing([](ListingsCompanion& c) {
            c.storeStocks = std::optional<QString>("[{\"location_id\":\"loc-b\",\"quantity\":9,\"is_available\":true}]");
        });
        auto c = form(listing, false);
        QVERIFY(c->isLoadingLocations());
        // canSave is false while locations load and save then writes nothing.
        QVERIFY(!c->canSave());
        awaitTask(c->save());
        QVERIFY(f.queue().isEmpty());
        waitLoaded(*c);
        QVERIFY(c->canSave());
        awaitTask(c->save());
        QCOMPARE(f.queue().size(), 1);
        // The stored stocks were read, not replaced by an empty list.
        QCOMPARE(parse(*storedListing("l-1").storeStocks)[0]["quantity"].get<int>(), 9);
    }

    void secondSaveDoesNothing()
    {
        answerUploads();
        f.backend->on("POST", kUpload, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(J("{'status':'success','url':'https://cdn.example/slow.jpg'}"));
            // The upload answers after 800 ms, so the first save is still uploading when the
            // second is called.
            r.delay = std::chrono::milliseconds(800);
            return r;
        });
        const QString local = mediaFile("slow.jpg");
        const LocalListing listing = insertListing([&](ListingsCompanion& c) {
            c.mediaUrls = QString::fromStdString(Json::array({local.toStdString()}).dump());
        });
        auto c = form(listing);
        bool firstDone = false;
        [](ListingFormController* c, bool* done) -> QCoro::Task<void> {
            co_await c->save();
            *done = true;
        }(c.get(), &firstDone);
        QVERIFY(c->isSaving());
        QVERIFY(!c->canSave());
        // The second save returns without effect: one queue row and one upload in all.
        awaitTask(c->save());
        QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(f.backend->count("POST", kUpload), 1);
    }

    // ---------------------------------------------------------------- adjustment

    void adjustment_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<qint64>("delta");
        QTest::addColumn<QString>("code");
        // The reason decides the sign and the recorded code: "2" with CORRECTION_MINUS gives -2,
        // "+5" with FOUND_ADD gives +5, and " 3 " is trimmed.
        QTest::newRow("spoilt minus") << "SPOILT_MINUS" << "-5" << qint64(-5) << "SPOILT";
        QTest::newRow("found add") << "FOUND_ADD" << "+5" << qint64(5) << "CORRECTION";
        QTest::newRow("count correction minus") << "CORRECTION_MINUS" << "2" << qint64(-2) << "CORRECTION";
        QTest::newRow("internal use") << "INTERNAL_MINUS" << " 3 " << qint64(-3) << "INTERNAL_USE";
        // Zero, letters and fractions are refused; the row gives a delta of 0 to mark that nothing
        // is written.
        QTest::newRow("zero") << "SPOILT_MINUS" << "0" << qint64(0) << "";
        QTest::newRow("letters") << "SPOILT_MINUS" << "abc" << qint64(0) << "";
        QTest::newRow("fraction") << "SPOILT_MINUS" << "1.5" << qint64(0) << "";
    }
    void adjustment()
    {
        QFETCH(QString, reason);
        QFETCH(QString, quantity);
        QFETCH(qint64, delta);
        QFETCH(QString, code);
        // An active staff row for the user in b-1, so the ledger entry records st-1.
        awaitTask(f.db->insert(f.db->staff(), StaffCompanion::insert("st-1", kUser, kBusiness, "ADMIN", "[]", kStamp, kStamp)));
        const LocalListing listing = insertListing();
        auto c = form(listing);
        // The note is trimmed to "broken seal" before it is stored.
        const bool ok = awaitTask(c->applyAdjustmentTask(reason, quantity, "  broken seal "));
        QCOMPARE(ok, delta != 0);
        const QList<LocalInventoryLedger> entries = ledger();
        if (delta == 0) {
            QCOMPARE(Snackbar::instance()->message(), "Please enter a valid quantity greater than zero.");
            QVERIFY(entries.isEmpty());
            // A refused quantity leaves the bought total at 10.
            QCOMPARE(storedListing("l-1").totalQuantityBought, 10);
            return;
        }
        QCOMPARE(Snackbar::instance()->message(), "Stock adjusted successfully.");
        QCOMPARE(entries.size(), 1);
        const LocalInventoryLedger& e = entries[0];
        QCOMPARE(e.quantityDelta, delta);
        QCOMPARE(e.type, "ADJUSTMENT");
        QCOMPARE(reasonCodeName(*e.reasonCode), code);
        QCOMPARE(e.staffId, std::optional<QString>("st-1"));
        QCOMPARE(e.notes, std::optional<QString>("broken seal"));
        QCOMPARE(e.unitCostPrice, std::optional<double>());
        const LocalListing after = storedListing("l-1");
        // The bought total changes by the delta, so spoiling 5 gives 10 - 5 = 5.
        QCOMPARE(after.totalQuantityBought, 10 + delta);
        // A direct change: not queued, updated_at kept.
        QCOMPARE(after.updatedAt, listing.updatedAt);
        // Only the ledger entry is queued, with the delta as its quantity.
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(lastQueued().targetTable, "inventory_ledger");
        QCOMPARE(parse(lastQueued().payload)["quantity"].get<qint64>(), delta);
    }

    void adjustmentsAddUp()
    {
        auto c = form(insertListing());
        // Two adjustments, -2 and -3, take the bought total from 10 to 5; empty notes are stored
        // as "" rather than as nothing.
        QVERIFY(awaitTask(c->adjustStock(-2, "", ReasonCode::SPOILT)));
        QVERIFY(awaitTask(c->adjustStock(-3, "", ReasonCode::MISSING)));
        QCOMPARE(storedListing("l-1").totalQuantityBought, 5);
        // Without an active staff row of the user, no staff id.
        QCOMPARE(ledger()[0].staffId, std::optional<QString>());
        QCOMPARE(ledger()[0].notes, std::optional<QString>(""));
        // The stocked store's line follows the adjustments.
        QCOMPARE(c->storeStocks()[0]->qtyCtrl()->text(), "1");
    }

    void adjustmentNeedsAnEditedListingAndAUser()
    {
        // A new listing's form has nothing to adjust and is refused.
        auto fresh = form();
        QVERIFY(!awaitTask(fresh->adjustStock(-1, "", ReasonCode::SPOILT)));
        auto c = form(insertListing());
        // A token without a user, and the sign-in identity cleared, leave no user to record the
        // adjustment.
        signInToBusiness(QString());
        SessionManager::clearIdentityForSignIn();
        QVERIFY(!awaitTask(c->adjustStock(-1, "", ReasonCode::SPOILT)));
        QCOMPARE(Snackbar::instance()->message(), "Failed to adjust stock: Exception: No logged in user found.");
        QVERIFY(ledger().isEmpty());
    }

    // The entry, the listing's total and the queue row are written together
    // or not at all: break each step in turn.
    void adjustmentIsOneTransaction_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("ledger insert fails") << "inventory_ledger" << "INSERT";
        QTest::newRow("listing update fails") << "listings" << "UPDATE";
        QTest::newRow("queue insert fails") << "sync_queue" << "INSERT";
        QTest::newRow("listing is gone") << "" << "";
    }
    void adjustmentIsOneTransaction()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        auto c = form(insertListing());
        // The empty row deletes every listing, so the listing update finds nothing to change.
        if (table.isEmpty())
            awaitTask(f.db->deleteWhere(f.db->listings(), std::nullopt));
        else
            breakWritesTo(table, event);
        // Every case fails with the same message, writes neither a ledger entry nor a queue row,
        // leaves the total at 10 where the listing still exists, and ends the adjusting state.
        QVERIFY(!awaitTask(c->adjustStock(-4, "", ReasonCode::EXPIRED)));
        // The action's text; the database's own words go to the log.
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Failed to adjust stock"));
        QVERIFY(ledger().isEmpty());
        QVERIFY(f.queue().isEmpty());
        if (!table.isEmpty())
            QCOMPARE(storedListing("l-1").totalQuantityBought, 10);
        QVERIFY(!c->isAdjusting());
    }
};

VENDROVA_TEST_MAIN(TestListingForm)
#include "tst_listing_form.moc"
