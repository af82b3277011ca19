// The catalogue controller over a real database file and the fake backend:
// the watched lists (also when another writer changes a table), the search,
// the category and subcategory writes with their queue rows, the listing
// deletion, the global categories refresh, the stock recalculation and
// picking a picture into the media folder through a stand-in file_selector
// channel.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

#include "../../sync/sync_fixture.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "held_answers.h"
#include "jwt.h"
#include "services/media_upload_map.h"
#include "services/platform/platform_channels.h"
#include "storage/database/local_queries.h"

namespace {
// The business every row and the signed-in session use unless a test names another.
const QString kBusiness = QStringLiteral("biz-1");

// Signs in as an ADMIN of the given business with a token that expires an hour from now; calling
// it again with another id is how a test switches business.
void signInTo(const QString& businessId)
{
    QJsonObject claims{{"sub", "u-1"}, {"business_id", businessId}, {"business_name", "Shop"}, {"role", "ADMIN"},
                       {"exp", double(QDateTime::currentSecsSinceEpoch() + 3600)}};
    SessionManager::setAuth(makeJwt(claims));
}

// Reads a queue row's JSON payload; a payload that is not a JSON object gives an empty object,
// which then fails the comparisons.
QJsonObject payloadOf(const LocalSyncQueueItem& row)
{
    return QJsonDocument::fromJson(row.payload.toUtf8()).object();
}
} // namespace

// Runs the catalogue controller over the fixture's database and fake backend; each test builds its
// rows first, then calls makeController, which waits until both the local lists and the global
// categories refresh are done.
class TestInventoryController : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Put in the service registry by makeController; cleanup drops this pointer and resets the
    // registry.
    InventoryController* c = nullptr;
    // Carries the platform channel calls; its file_selector handler answers in place of a real
    // file dialog.
    std::unique_ptr<engine::BinaryMessenger> messenger;
    // What the stand-in file dialog answers; null: cancelled.
    QVariant pickAnswer;
    int pickCalls = 0;
    // The arguments of the last dialog call, checked for the accepted file types.
    QVariant pickArguments;

    // A listing row written as the pull writes it (no queue row).
    void putListing(const QString& id, const QString& name, qint64 createdSecs, const QString& business = kBusiness,
                    std::function<void(ListingsCompanion&)> more = {})
    {
        // Written straight to the table, as the pull writes it, so no queue row is made. The
        // stored price 150000.0 is shown on the card as 1500.0.
        ListingsCompanion l = ListingsCompanion::insert(id, business, QStringLiteral("PRODUCT"), QStringLiteral("FIXED"),
                                                        name, 150000.0, QStringLiteral("[]"),
                                                        QDateTime::fromSecsSinceEpoch(createdSecs),
                                                        QDateTime::fromSecsSinceEpoch(createdSecs));
        // Lets a test set more columns, such as brand or deletedAt, before the row is inserted.
        if (more)
            more(l);
        awaitTask(f.db->insert(f.db->listings(), l));
    }
    // The controller's listings in the order it holds them, newest first.
    QStringList names() const
    {
        QStringList out;
        for (const LocalListing& l : c->listings())
            out << l.name;
        return out;
    }
    QStringList filteredNames() const
    {
        QStringList out;
        for (const LocalListing& l : c->filteredListings())
            out << l.name;
        return out;
    }
    // Waits first for the local lists, then for loading to end, which also covers the global
    // categories refresh started with the controller.
    void makeController()
    {
        c = new InventoryController(f.db);
        ServiceRegistry::instance().put<InventoryController>(c);
        QTRY_VERIFY_WITH_TIMEOUT(c->listingsLoaded(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
    }

private slots:
    void init()
    {
        f.setUp(false);
        signInTo(kBusiness);
        // Global categories: none until a test says otherwise.
        f.backend->on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
        messenger = std::make_unique<engine::BinaryMessenger>();
        PlatformChannels::setMessenger(messenger.get());
        pickAnswer = QVariant();
        pickCalls = 0;
        // Counts the call, keeps its arguments, fails the test unless the method is openFile, and
        // answers with pickAnswer, where a null value means cancelled.
        messenger->setHandler("file_selector", [this](const engine::MethodCall& call,
                                                      std::unique_ptr<engine::MethodResult> result) {
            ++pickCalls;
            pickArguments = call.arguments;
            QCOMPARE(call.method, QStringLiteral("openFile"));
            result->success(pickAnswer);
        });
        // The media folder is removed so that pickMedia can check that it is made when missing.
        QDir(MediaUploadMap::mediaFolder()).removeRecursively();
        // Messages are kept as a view would show them.
        Snackbar::instance()->setViewAttached(true);
        // Any message left from an earlier test is dismissed before the test reads the snackbar.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // The fixture removes the push engine itself when it registered it.
        if (ServiceRegistry::instance().find<PowerSyncService>() != f.sync)
            ServiceRegistry::instance().reset();
        c = nullptr;
        // The messenger is unset before it is destroyed, so that no channel keeps pointing at it.
        PlatformChannels::setMessenger(nullptr);
        Snackbar::instance()->setViewAttached(false);
        messenger.reset();
        f.tearDown();
        ServiceRegistry::instance().reset();
    }

    // The lists show the business's live rows in their order, and follow
    // every committed change: the pull's direct writes, another repository
    // (the listing form) and deletions.
    void watchedListsFollowOtherWriters()
    {
        putListing("old", "Old Lamp", 1000);
        putListing("new", "New Phone", 2000);
        putListing("other", "Elsewhere", 3000, QStringLiteral("biz-2"));
        putListing("gone", "Gone", 4000, kBusiness, [](ListingsCompanion& l) {
            l.deletedAt = QDateTime::fromSecsSinceEpoch(5000);
        });
        makeController();
        // "Elsewhere" belongs to another business and "Gone" has deletedAt set, so only the two
        // live rows of this business show, newest first.
        QCOMPARE(names(), (QStringList{"New Phone", "Old Lamp"}));

        // The pull writes a newer listing.
        putListing("pulled", "Pulled Chair", 3000);
        // Created at 3000, the pulled listing goes above New Phone at 2000 without any call on the
        // controller.
        QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"Pulled Chair", "New Phone", "Old Lamp"}), 10000);
        // With an empty search the filtered model holds every listing too.
        QCOMPARE(c->filteredModel()->rowCount(), 3);

        // The listing form (its own repository) renames one.
        LocalRepository other(f.db);
        ListingsCompanion rename;
        rename.name = QStringLiteral("Old Lamp II");
        // The rename goes through another repository, yet the controller's list picks it up.
        awaitTask(other.updateListing("old", rename));
        QTRY_COMPARE_WITH_TIMEOUT(names(), (QStringList{"Pulled Chair", "New Phone", "Old Lamp II"}), 10000);

        // Another writer adds a category: the list and the card lines follow.
        CategoriesCompanion cat = CategoriesCompanion::insert("cat-1", kBusiness, "Lighting", "lighting",
                                                              QDateTime::currentDateTime(), QDateTime::currentDateTime());
        awaitTask(f.db->insert(f.db->categories(), cat));
        ListingsCompanion classify;
        classify.categoryId = QStringLiteral("cat-1");
        awaitTask(other.updateListing("old", classify));
        QTRY_COMPARE_WITH_TIMEOUT(c->categories().size(), 1, 10000);
        // With no brand set, the card line is just the category name, once both the category and
        // the listing change have reached the controller.
        QTRY_COMPARE_WITH_TIMEOUT(c->listingSubtitle(*c->listingById("old")), QStringLiteral("Lighting"), 10000);
    }

    void search_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        // An empty or blank query shows every listing, newest first, from Case at 4000 down to
        // Phone X at 1000.
        QTest::newRow("empty: all, newest first") << "" << QStringList{"Case", "Plain Mug", "Galaxy", "Phone X"};
        QTest::newRow("spaces only: all") << "   " << QStringList{"Case", "Plain Mug", "Galaxy", "Phone X"};
        // "  PHONE " is trimmed and matched in any case: it finds Phone X by its name and Case by
        // its model "iPhone 12".
        QTest::newRow("model, any case, trimmed") << "  PHONE " << QStringList{"Case", "Phone X"};
        // A listing is also found by its brand alone.
        QTest::newRow("brand") << "samsung" << QStringList{"Galaxy"};
        QTest::newRow("name only listing") << "mug" << QStringList{"Plain Mug"};
        QTest::newRow("no match") << "tractor" << QStringList{};
    }
    void search()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        putListing("1", "Phone X", 1000);
        putListing("2", "Galaxy", 2000, kBusiness, [](ListingsCompanion& l) { l.brand = QStringLiteral("Samsung"); });
        putListing("3", "Plain Mug", 3000);
        putListing("4", "Case", 4000, kBusiness, [](ListingsCompanion& l) { l.model = QStringLiteral("iPhone 12"); });
        makeController();
        c->setSearchQuery(query);
        QCOMPARE(filteredNames(), expected);
        QCOMPARE(c->filteredModel()->rowCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QCOMPARE(c->filteredModel()->data(c->filteredModel()->index(i), InventoryListingModel::NameRole).toString(),
                     expected[i]);
        // Clearing the search shows every listing again.
        c->setSearchQuery("");
        QCOMPARE(c->filteredModel()->rowCount(), 4);
    }

    // Typing and erasing key by key: the model announces only the rows that
    // go or come, and always holds exactly the filtered listings.
    void searchKeyByKeyKeepsModelExact()
    {
        // 300 listings: those with i%3 equal to 0 are lamps and the rest phones, and every seventh
        // has the brand Photon, so both names and brands take part in the matching.
        for (int i = 0; i < 300; ++i)
            putListing(QStringLiteral("l%1").arg(i), QStringLiteral("%1 item %2").arg(i % 3 ? "Phone" : "Lamp").arg(i), 1000 + i,
                       kBusiness, [i](ListingsCompanion& l) { if (i % 7 == 0) l.brand = QStringLiteral("Photon"); });
        makeController();
        auto* m = c->filteredModel();
        QSignalSpy resets(m, &QAbstractItemModel::modelReset);
        const QString typed = QStringLiteral("phone item 1");
        QStringList steps;
        // Twelve keys typed one by one and then erased back to empty make 24 search steps.
        for (int i = 1; i <= typed.size(); ++i)
            steps << typed.left(i);
        for (int i = typed.size() - 1; i >= 0; --i)
            steps << typed.left(i);
        for (const QString& step : steps) {
            c->setSearchQuery(step);
            // filteredListings is the reference: after each key the model must hold exactly these
            // ids in this order.
            const QList<LocalListing> expected = c->filteredListings();
            QCOMPARE(m->rowCount(), expected.size());
            for (int r = 0; r < expected.size(); ++r)
                QCOMPARE(m->data(m->index(r), InventoryListingModel::IdRole).toString(), expected[r].id);
        }
        // Most keys changed rows one run at a time, without a reset.
        QVERIFY2(resets.count() < steps.size() / 2, qPrintable(QString::number(resets.count())));
    }

    // A change written by any writer (the pull, the listing form, an
    // adjustment, a deletion) updates the rows in place: the model never
    // resets for it, only the rows that go or come are announced, and a
    // changed listing is one row of changed data. The model stays exact.
    void listingChangesUpdateRowsInPlace_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("listing");   // the one changed
        QTest::addColumn<int>("removed");       // rows announced as gone
        QTest::addColumn<int>("inserted");      // rows announced as new
        QTest::addColumn<bool>("dataChange");   // its row announced as changed
        // The row's change column holds this enum as an int; the test function declares the same
        // enum, so both lists must keep the same order.
        enum { Price, Delete, AddNewest, AddOldest, RenameOut, RenameIn, Recreated, Stock };
        // With 30 listings (l0 oldest, l29 newest) and every third a lamp, l9 "Lamp 9" renamed
        // "Phone 9" leaves the "lamp" search as one removed row, l10 "Phone 10" renamed "Lamp 10"
        // enters it as one inserted row, and l0 given a creation time of 5000 moves from last to
        // first as one removal and one insertion.
        QTest::newRow("price changed") << "" << int(Price) << "l10" << 0 << 0 << true;
        QTest::newRow("stock total changed") << "" << int(Stock) << "l3" << 0 << 0 << true;
        QTest::newRow("deleted") << "" << int(Delete) << "l10" << 1 << 0 << false;
        QTest::newRow("newest added") << "" << int(AddNewest) << "new" << 0 << 1 << false;
        QTest::newRow("oldest added") << "" << int(AddOldest) << "new" << 0 << 1 << false;
        QTest::newRow("renamed out of the search") << "lamp" << int(RenameOut) << "l9" << 1 << 0 << false;
        QTest::newRow("renamed into the search") << "lamp" << int(RenameIn) << "l10" << 0 << 1 << false;
        QTest::newRow("changed while searched") << "lamp" << int(Price) << "l12" << 0 << 0 << true;
        QTest::newRow("moved by its creation time") << "" << int(Recreated) << "l0" << 1 << 1 << false;
    }
    void listingChangesUpdateRowsInPlace()
    {
        enum { Price, Delete, AddNewest, AddOldest, RenameOut, RenameIn, Recreated, Stock };
        QFETCH(QString, search);
        QFETCH(int, change);
        QFETCH(QString, listing);
        QFETCH(int, removed);
        QFETCH(int, inserted);
        QFETCH(bool, dataChange);
        // l0 oldest ... l29 newest; every third a lamp.
        for (int i = 0; i < 30; ++i)
            putListing(QStringLiteral("l%1").arg(i), QStringLiteral("%1 %2").arg(i % 3 ? "Phone" : "Lamp").arg(i),
                       1000 + i);
        makeController();
        c->setSearchQuery(search);
        auto* m = c->filteredModel();
        // The tester fails the test on any model signal or data that breaks the item model rules
        // while the change is applied.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy resets(m, &QAbstractItemModel::modelReset);
        QSignalSpy removals(m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy insertions(m, &QAbstractItemModel::rowsInserted);
        QSignalSpy changes(m, &QAbstractItemModel::dataChanged);
        // The change is asynchronous; the wait below is on this signal, and the model checks run
        // only after it.
        QSignalSpy delivered(c, &InventoryController::listingsChanged);

        ListingsCompanion edit;
        switch (change) {
        case Price: edit.sellingPrice = 999900.0; break;
        // Raising the units bought changes the shown stock, which is units bought minus units
        // sold.
        case Stock: edit.totalQuantityBought = 77; break;
        case Delete: edit.deletedAt = QDateTime::fromSecsSinceEpoch(9000); break;
        case RenameOut: edit.name = QStringLiteral("Phone 9"); break;
        case RenameIn: edit.name = QStringLiteral("Lamp 10"); break;
        case Recreated: edit.createdAt = QDateTime::fromSecsSinceEpoch(5000); break;
        default: break;
        }
        // New listings are inserted as the pull does, either newest (created at 5000) or oldest
        // (created at 10); every other change updates the table directly as another writer would.
        if (change == AddNewest || change == AddOldest)
            putListing(listing, QStringLiteral("Lamp new"), change == AddNewest ? 5000 : 10);
        else
            awaitTask(f.db->update(f.db->listings(), f.db->listings().id.equals(listing), edit));
        QTRY_VERIFY_WITH_TIMEOUT(delivered.count() > 0, 10000);

        QCOMPARE(resets.count(), 0);
        int removedRows = 0, insertedRows = 0;
        // rowsRemoved and rowsInserted carry the parent, the first row and the last row, so each
        // signal covers last minus first plus one rows.
        for (const auto& args : removals)
            removedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        for (const auto& args : insertions)
            insertedRows += args.at(2).toInt() - args.at(1).toInt() + 1;
        QCOMPARE(removedRows, removed);
        QCOMPARE(insertedRows, inserted);
        // The model holds exactly the filtered listings, in their order.
        const QList<LocalListing> expected = c->filteredListings();
        QCOMPARE(m->rowCount(), expected.size());
        for (int r = 0; r < expected.size(); ++r)
            QCOMPARE(m->data(m->index(r), InventoryListingModel::IdRole).toString(), expected[r].id);
        if (dataChange) {
            int at = -1;
            // Finds the changed listing's row in the filtered list; it must still be there for a
            // data change.
            for (int r = 0; r < expected.size(); ++r) {
                if (expected[r].id == listing)
                    at = r;
            }
            QVERIFY(at >= 0);
            // Exactly one dataChanged, and it covers only that listing's row.
            QCOMPARE(changes.count(), 1);
            QCOMPARE(changes[0].at(0).value<QModelIndex>().row(), at);
            QCOMPARE(changes[0].at(1).value<QModelIndex>().row(), at);
            const QVariant price = m->data(m->index(at), InventoryListingModel::SellingPriceRole);
            const QVariant stock = m->data(m->index(at), InventoryListingModel::StockRole);
            // The stored 999900.0 shows as a price of 9999.0; the stock row shows 77 bought minus
            // 0 sold.
            QVERIFY(price.toDouble() == 9999.0 || stock.toLongLong() == 77);
        } else {
            QCOMPARE(changes.count(), 0);
        }
    }

    void cardValues_data()
    {
        QTest::addColumn<QVariantMap>("listing");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("approval");
        QTest::addColumn<qlonglong>("stock");
        // With neither brand nor category the subtitle is "No Brand / Category"; a brand and model
        // are joined by " • ".
        QTest::newRow("nothing") << QVariantMap{} << "No Brand / Category" << "PENDING" << 0LL;
        QTest::newRow("brand and model") << QVariantMap{{"brand", "Apple"}, {"model", "A1"}} << "Apple • A1" << "PENDING"
                                         << 0LL;
        // A full path gives the brand, then the category and subcategory names as "Phones >
        // Smart".
        QTest::newRow("full path") << QVariantMap{{"brand", "Apple"}, {"category", "c1"}, {"subcategory", "s1"}}
                                   << "Apple • Phones > Smart" << "PENDING" << 0LL;
        // c-gone names no stored category, so only the subcategory's name is shown.
        QTest::newRow("deleted parent: subcategory alone")
            << QVariantMap{{"category", "c-gone"}, {"subcategory", "s1"}} << "Smart" << "PENDING" << 0LL;
        // The approval state is shown upper-cased, and any value outside the known states shows as
        // PENDING.
        QTest::newRow("approved lower case") << QVariantMap{{"approval", "approved"}} << "No Brand / Category"
                                             << "APPROVED" << 0LL;
        QTest::newRow("unknown approval") << QVariantMap{{"approval", "ON_HOLD"}} << "No Brand / Category" << "PENDING"
                                          << 0LL;
        // Stock is units bought minus units sold, so 10 bought and 12 sold give -2.
        QTest::newRow("rejected; oversold") << QVariantMap{{"approval", "REJECTED"}, {"bought", 10}, {"sold", 12}}
                                            << "No Brand / Category" << "REJECTED" << -2LL;
    }
    void cardValues()
    {
        QFETCH(QVariantMap, listing);
        QFETCH(QString, subtitle);
        QFETCH(QString, approval);
        QFETCH(qlonglong, stock);
        const QDateTime now = QDateTime::currentDateTime();
        // One category, c1 "Phones", and one subcategory, s1 "Smart", under it give the names the
        // subtitles use.
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c1", kBusiness, "Phones", "phones", now, now)));
        awaitTask(f.db->insert(f.db->subcategories(),
                               SubcategoriesCompanion::insert("s1", kBusiness, "c1", "Smart", "smart", now, now)));
        putListing("l", "Thing", 1000, kBusiness, [&](ListingsCompanion& l) {
            if (listing.contains("brand")) l.brand = listing["brand"].toString();
            if (listing.contains("model")) l.model = listing["model"].toString();
            if (listing.contains("category")) l.categoryId = listing["category"].toString();
            if (listing.contains("subcategory")) l.subcategoryId = listing["subcategory"].toString();
            // A missing approval is stored as no value at all, which also shows as PENDING.
            l.approvalStatus = listing.contains("approval") ? std::optional<QString>(listing["approval"].toString())
                                                            : std::nullopt;
            if (listing.contains("bought")) l.totalQuantityBought = listing["bought"].toLongLong();
            if (listing.contains("sold")) l.totalSoldSoFar = listing["sold"].toLongLong();
        });
        makeController();
        // The subtitle can only name the subcategory once the subcategories have loaded.
        QTRY_COMPARE_WITH_TIMEOUT(c->subcategories().size(), 1, 10000);
        auto* m = c->filteredModel();
        QCOMPARE(m->data(m->index(0), InventoryListingModel::SubtitleRole).toString(), subtitle);
        QCOMPARE(m->data(m->index(0), InventoryListingModel::ApprovalStateRole).toString(), approval);
        QCOMPARE(m->data(m->index(0), InventoryListingModel::StockRole).toLongLong(), stock);
        QCOMPARE(m->data(m->index(0), InventoryListingModel::SellingPriceRole).toDouble(), 1500.0);
    }

    void categoryWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        // The expected slugs lower-case the name and turn each run of other characters into one
        // hyphen, keeping a trailing one: "100% Cotton!" gives "100-cotton-" and "Café" gives
        // "caf-".
        QTest::newRow("ampersand") << "Electronics & Gadgets" << "electronics-gadgets";
        QTest::newRow("apostrophe") << "Men's Wear" << "men-s-wear";
        QTest::newRow("trailing run") << "100% Cotton!" << "100-cotton-";
        QTest::newRow("accent") << "Café" << "caf-";
        QTest::newRow("plain") << "Phones" << "phones";
    }
    // Create, rename (also to the same name) and delete, each written
    // locally and queued for the backend.
    void categoryWrites()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        makeController();
        QVERIFY(awaitTask(c->addCategory(name)));
        QCOMPARE(c->categories().size(), 1);
        const LocalCategory created = c->categories().first();
        QCOMPARE(created.name, name);
        QCOMPARE(created.slug, slug);
        QCOMPARE(created.businessId, kBusiness);
        // The new category's id must parse as a UUID.
        QVERIFY(!QUuid::fromString(created.id).isNull());
        auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue[0].targetTable, QStringLiteral("categories"));
        QCOMPARE(queue[0].action, QStringLiteral("INSERT"));
        QCOMPARE(queue[0].recordId, created.id);
        // The insert's payload holds the business id, the name and the slug; the update below
        // sends only the name and the slug.
        QCOMPARE(payloadOf(queue[0]), (QJsonObject{{"business_id", kBusiness}, {"name", name}, {"slug", slug}}));

        // Renaming to the same name saves again.
        QVERIFY(awaitTask(c->updateCategory(created.id, name)));
        queue = f.queue();
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue[1].action, QStringLiteral("UPDATE"));
        QCOMPARE(payloadOf(queue[1]), (QJsonObject{{"name", name}, {"slug", slug}}));

        QVERIFY(awaitTask(c->deleteCategory(created.id)));
        QVERIFY(c->categories().isEmpty());
        queue = f.queue();
        QCOMPARE(queue.size(), 3);
        QCOMPARE(queue[2].action, QStringLiteral("DELETE"));
        // Deletion is soft: the queue row carries deleted_at and the local row stays with
        // deletedAt set.
        QVERIFY(payloadOf(queue[2]).contains("deleted_at"));
        const auto row = awaitTask(f.db->selectSingle(f.db->categories(), {f.db->categories().id.equals(created.id)}));
        QVERIFY(row && row->deletedAt && row->deletedAt->isValid());
    }

    // Subcategories: create under the oldest category, move to another,
    // and what a deleted parent leaves behind.
    void subcategoryWritesAndDeletedParent()
    {
        putListing("l1", "Phone", 1000);
        makeController();
        QVERIFY(awaitTask(c->addCategory("Phones")));
        QVERIFY(awaitTask(c->addCategory("Audio")));
        // Categories are listed oldest first, so index 0 is the first one added.
        QCOMPARE(c->categories()[0].name, QStringLiteral("Phones"));   // oldest first
        const QString phones = c->categories()[0].id;
        const QString audio = c->categories()[1].id;
        QVERIFY(awaitTask(c->addSubcategory(phones, "Smart Phones")));
        const LocalSubcategory sub = c->subcategories().first();
        QCOMPARE(sub.categoryId, phones);
        QCOMPARE(sub.slug, QStringLiteral("smart-phones"));
        // A subcategory insert also carries the id of its parent category.
        QCOMPARE(payloadOf(f.queue().last()),
                 (QJsonObject{{"business_id", kBusiness}, {"category_id", phones}, {"name", "Smart Phones"},
                              {"slug", "smart-phones"}}));

        // The move changes the local row and is queued with the new parent,
        // so the backend learns of it (a later pull would undo it otherwise).
        QVERIFY(awaitTask(c->updateSubcategory(sub.id, audio, "Headsets")));
        QCOMPARE(c->subcategories().first().categoryId, audio);
        QCOMPARE(f.queue().last().action, QStringLiteral("UPDATE"));
        QCOMPARE(f.queue().last().recordId, sub.id);
        QCOMPARE(payloadOf(f.queue().last()),
                 (QJsonObject{{"category_id", audio}, {"name", "Headsets"}, {"slug", "headsets"}}));

        // The listing points at the category; deleting the category leaves
        // the subcategory and the listing.
        LocalRepository form(f.db);
        ListingsCompanion classify;
        classify.categoryId = audio;
        classify.subcategoryId = sub.id;
        awaitTask(form.updateListing("l1", classify));
        // Without a brand the subtitle is the category and subcategory names joined by " > ".
        QTRY_COMPARE_WITH_TIMEOUT(c->listingSubtitle(*c->listingById("l1")), QStringLiteral("Audio > Headsets"), 10000);
        QVERIFY(awaitTask(c->deleteCategory(audio)));
        QCOMPARE(c->subcategories().size(), 1);
        // Deleting the category leaves its subcategory still pointing at it, and the listing
        // stays.
        QCOMPARE(c->subcategories().first().categoryId, audio);
        QCOMPARE(c->listings().size(), 1);
        // With its parent deleted, the subtitle falls back to the subcategory's name alone.
        QTRY_COMPARE_WITH_TIMEOUT(c->listingSubtitle(*c->listingById("l1")), QStringLiteral("Headsets"), 10000);

        QVERIFY(awaitTask(c->deleteSubcategory(sub.id)));
        QVERIFY(c->subcategories().isEmpty());
        QCOMPARE(f.queue().last().targetTable, QStringLiteral("subcategories"));
        QCOMPARE(f.queue().last().action, QStringLiteral("DELETE"));
        // Once the subcategory is deleted too, the subtitle goes back to the no-brand text, with
        // no wait needed after the controller's own delete.
        QCOMPARE(c->listingSubtitle(*c->listingById("l1")), QStringLiteral("No Brand / Category"));
    }

    // Moving a subcategory reaches the backend: the push sends the new
    // parent in the subcategory's update.
    void subcategoryMoveIsPushed()
    {
        makeController();
        QVERIFY(awaitTask(c->addCategory("Phones")));
        QVERIFY(awaitTask(c->addCategory("Audio")));
        const QString phones = c->categories()[0].id;
        const QString audio = c->categories()[1].id;
        QVERIFY(awaitTask(c->addSubcategory(phones, "Headsets")));
        const QString sub = c->subcategories().first().id;
        QVERIFY(awaitTask(c->updateSubcategory(sub, audio, "Headsets")));

        // The queue holds two category inserts, the subcategory insert and its update, so each
        // needs an answer for the push to succeed.
        const QByteArray ok = R"({"status":"success"})";
        f.backend->on("POST", "/api/categories", 201, ok);
        f.backend->on("POST", "/api/subcategories", 201, ok);
        f.backend->on("PUT", "/api/subcategories/" + sub, 200, ok);
        // Every queued row is pushed in one run; the queue is then empty.
        QVERIFY(awaitTask(f.sync->processSyncQueue()));
        const auto puts = f.backend->requestsTo("PUT", "/api/subcategories/" + sub);
        QCOMPARE(puts.size(), 1);
        const QJsonObject body = QJsonDocument::fromJson(puts[0].body).object();
        // The push's PUT body names the new parent, so the backend records the move.
        QCOMPARE(body.value("category_id").toString(), audio);
        QCOMPARE(body.value("name").toString(), QStringLiteral("Headsets"));
        QVERIFY(f.queue().isEmpty());
    }

    // A write the database refuses answers false and logs its line; the
    // lists stay as they were.
    void failedWritesAnswerFalse()
    {
        // A database file that cannot be made: every statement fails.
        AppDatabase broken(QStringLiteral("/proc/vendrova-no-such-folder/vendrova.db"));
        InventoryController bad(&broken);
        QVERIFY(!awaitTask(bad.addCategory("Phones")));
        QVERIFY(!awaitTask(bad.updateCategory("c", "Phones")));
        QVERIFY(!awaitTask(bad.deleteCategory("c")));
        QVERIFY(!awaitTask(bad.addSubcategory("c", "Smart")));
        QVERIFY(!awaitTask(bad.updateSubcategory("s", "c", "Smart")));
        QVERIFY(!awaitTask(bad.deleteSubcategory("s")));
        QVERIFY(!awaitTask(bad.deleteListing("l")));
        // Each failing write logs its line once: the prefix followed by the error.
        for (const char* line : {"Error adding category: ", "Error updating category: ", "Error deleting category: ",
                                 "Error adding subcategory: ", "Error updating subcategory: ",
                                 "Error deleting subcategory: ", "Error deleting listing: "})
            QCOMPARE(f.logCount(QString::fromLatin1(line)), 1);
        // The failed writes leave the lists empty, as they were.
        QVERIFY(bad.categories().isEmpty());
    }

    void deleteListing()
    {
        putListing("a", "Keep", 1000);
        putListing("b", "Remove", 2000);
        makeController();
        QVERIFY(awaitTask(c->deleteListing("b")));
        QCOMPARE(names(), QStringList{"Keep"});
        const auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue[0].targetTable, QStringLiteral("listings"));
        QCOMPARE(queue[0].action, QStringLiteral("DELETE"));
        // The deletion is queued under the listing's own id.
        QCOMPARE(queue[0].recordId, QStringLiteral("b"));
        const auto row = awaitTask(f.db->selectSingle(f.db->listings(), {f.db->listings().id.equals("b")}));
        QVERIFY(row && row->deletedAt && row->deletedAt->isValid());
        // Only deletedAt is set; updatedAt keeps the creation time, 2000.
        QCOMPARE(row->updatedAt, QDateTime::fromSecsSinceEpoch(2000));
    }

    void globalCategories_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected");
        const QStringList old{"Old Global"};
        // A valid answer replaces the stored list, sorted by name (Toys comes before Food in the
        // body, yet Food is listed first), and nested subcategories are stored under their
        // parent's id.
        QTest::newRow("success replaces, by name")
            << 200
            << QByteArray(R"({"status":"success","data":[{"id":"g2","name":"Toys","slug":"toys","type":"PRODUCT"},)"
                          R"({"id":"g1","name":"Food","slug":"food","type":"PRODUCT","subcategories":[)"
                          R"({"id":"gs1","name":"Snacks","slug":"snacks"}]}]})")
            << QStringList{"Food", "Toys"};
        // An error status, an entry without a slug, data that is not a list, or a server error all
        // leave the stored "Old Global" in place.
        QTest::newRow("error status keeps") << 200 << QByteArray(R"({"status":"error","message":"no"})") << old;
        QTest::newRow("entry without slug keeps")
            << 200 << QByteArray(R"({"status":"success","data":[{"id":"g1","name":"Food","type":"PRODUCT"}]})") << old;
        QTest::newRow("data not a list keeps") << 200 << QByteArray(R"({"status":"success","data":{}})") << old;
        QTest::newRow("server error keeps") << 500 << QByteArray("<html>oops</html>") << old;
    }
    void globalCategories()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        // The old row is written first, so each row shows whether the refresh replaced it or kept
        // it.
        awaitTask(f.db->insert(f.db->globalCategories(),
                               GlobalCategoriesCompanion::insert("g0", "Old Global", "old-global", "PRODUCT")));
        f.backend->on("GET", "/api/marketplace/global-categories", status, body);
        makeController();
        QStringList got;
        for (const auto& g : c->globalCategories())
            got << g.name;
        QCOMPARE(got, expected);
        if (expected.contains("Food")) {
            QCOMPARE(c->globalSubcategories().size(), 1);
            QCOMPARE(c->globalSubcategories().first().globalCategoryId, QStringLiteral("g1"));
        }
        // Nothing of the refresh is queued.
        QVERIFY(f.queue().isEmpty());
    }

    // The local lists do not wait for the global categories request.
    void localListsDoNotWaitForGlobals()
    {
        putListing("a", "Local", 1000);
        FakeResponse slow;
        slow.body = R"({"status":"success","data":[]})";
        // The 3000 ms delay keeps the refresh in flight while the local lists load.
        slow.delay = std::chrono::milliseconds(3000);
        f.backend->on("GET", "/api/marketplace/global-categories", [slow](const RecordedRequest&) { return slow; });
        c = new InventoryController(f.db);
        ServiceRegistry::instance().put<InventoryController>(c);
        QTRY_VERIFY_WITH_TIMEOUT(c->listingsLoaded(), 10000);
        // The listings have loaded while isLoading is still true, because the refresh is still
        // waiting.
        QVERIFY(c->isLoading());   // the refresh still waits for the backend
        QCOMPARE(names(), QStringList{"Local"});
        // The wait is longer than the delay, so loading must end once the answer comes.
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 15000);
    }

    void recalculate_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("pulls");
        // Only a 2xx success shows the success text and starts a pull; a refused request shows the
        // backend's message when it is text, and other failures show the generic text.
        QTest::newRow("success") << 200 << QByteArray(R"({"status":"success"})") << "Success"
                                 << "Stock metrics recalculated successfully." << true;
        QTest::newRow("error with message") << 400 << QByteArray(R"({"status":"error","message":"Not allowed"})")
                                            << "Error" << "Not allowed" << false;
        QTest::newRow("error without message") << 200 << QByteArray(R"({"status":"error"})") << "Error"
                                               << "Failed to recalculate stock" << false;
        QTest::newRow("html page") << 502 << QByteArray("<html>Bad gateway</html>") << "Error"
                                   << "An error occurred while recalculating stock." << false;
        QTest::newRow("message not a text") << 400 << QByteArray(R"({"status":"error","message":{"a":1}})") << "Error"
                                            << "An error occurred while recalculating stock." << false;
        // A 5xx is no refusal: whether the figures were recalculated is not
        // known, and asking again does no harm.
        QTest::newRow("success needs 2xx") << 500 << QByteArray(R"({"status":"success"})") << "Error"
                                           << "An error occurred while recalculating stock." << false;
        QTest::newRow("refused, HTML page") << 400 << QByteArray("<html>Bad request</html>") << "Error"
                                            << "An error occurred while recalculating stock." << false;
    }
    void recalculate()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, pulls);
        // The sync service is registered so that a successful recalculation has one to start its
        // pull on.
        ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
        f.backend->on("POST", "/api/inventory/recalculate", status, body);
        makeController();
        // The log is cleared after makeController, so the counts below see only the recalculation
        // and what follows it.
        f.backend->clearLog();
        QSignalSpy loading(c, &InventoryController::isLoadingChanged);
        awaitTask(c->recalculateStock());
        QVERIFY(!c->isLoading());
        QVERIFY(!c->isRecalculating());
        // Two isLoadingChanged signals: loading turned on, then off.
        QCOMPARE(loading.count(), 2);
        QCOMPARE(Snackbar::instance()->title(), title);
        QCOMPARE(Snackbar::instance()->message(), message);
        const auto sent = f.backend->requestsTo("POST", "/api/inventory/recalculate");
        QCOMPARE(sent.size(), 1);
        // The request body is an empty JSON object.
        QCOMPARE(sent[0].body, QByteArray("{}"));
        if (pulls) {
            // The pull after success shows as a further request to the backend.
            QTRY_VERIFY_WITH_TIMEOUT(f.backend->requests().size() > 1, 10000);
        } else {
            // Waiting 300 ms gives a pull the time to appear, so its absence is meaningful.
            QTest::qWait(300);
            QCOMPARE(f.backend->requests().size(), 1);
        }
    }

    // The client's own refusal (the session could not be refreshed).
    void recalculateSessionExpired()
    {
        makeController();
        // Both tokens expired ten seconds ago, so the session cannot be refreshed: "Session
        // expired" is shown and no request is sent.
        SessionManager::setAuth(makeToken(QDateTime::currentSecsSinceEpoch() - 10));
        SessionManager::setRefreshToken(makeToken(QDateTime::currentSecsSinceEpoch() - 10));
        awaitTask(c->recalculateStock());
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Session expired"));
        QVERIFY(f.backend->requestsTo("POST", "/api/inventory/recalculate").isEmpty());
    }

    // A recalculation asked in one business whose answer comes after a
    // switch or a sign-out says nothing in the new session and starts no
    // pull there, and its spinner stops.
    void recalculateDuringSwitchSaysNothing_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<bool>("lost");
        QTest::newRow("business switched") << false << false;
        QTest::newRow("business switched, answer lost") << false << true;
        QTest::newRow("signed out") << true << false;
    }
    void recalculateDuringSwitchSaysNothing()
    {
        QFETCH(bool, signOut);
        QFETCH(bool, lost);
        ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
        // The gate holds the backend's answer until release, so the session can change while the
        // request is in flight.
        Gate gate;
        FakeResponse answer = FakeResponse::json(R"({"status":"success"})");
        // In the lost row the held answer is cut before any byte is sent.
        if (lost)
            answer.cutAfter = 0;
        f.backend->on("POST", "/api/inventory/recalculate", gate.hold(answer));
        makeController();
        f.backend->clearLog();
        // Started without waiting, so the spinner is checked while the request is pending.
        c->startRecalculateStock();
        QVERIFY(c->isRecalculating());
        // The switch happens only after the request has reached the backend.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->requestsTo("POST", "/api/inventory/recalculate").size(), 1, 10000);
        if (signOut)
            SessionManager::clearSession();
        else
            signInTo(QStringLiteral("biz-2"));
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isRecalculating(), 10000);
        QVERIFY(!c->isLoading());
        // No message in the new session; the failure text shows what was shown.
        QVERIFY2(!Snackbar::instance()->isShowing(),
                 qPrintable(Snackbar::instance()->title() + ": " + Snackbar::instance()->message()));
        // Only the recalculation request was made, so no pull was started in the new session.
        QCOMPARE(f.backend->requests().size(), 1);
    }

    void pickMedia_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("extension");
        // The extension is taken after the last dot, kept in its case, and is empty when the name
        // has no dot.
        QTest::newRow("upper-case extension kept") << "photo.JPG" << ".JPG";
        QTest::newRow("last dot") << "my.holiday.png" << ".png";
        QTest::newRow("no extension") << "picture" << "";
    }
    // The picked file is copied byte for byte to a new UUID name inside the
    // media folder (made when missing); the original stays.
    void pickMedia()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, extension);
        makeController();
        QTemporaryDir elsewhere;
        const QString source = elsewhere.filePath(fileName);
        QByteArray bytes;
        // 300000 bytes of a repeating pattern make a file large enough for the byte-for-byte
        // comparison below.
        for (int i = 0; i < 300000; ++i)
            bytes.append(char(i * 7));
        QFile out(source);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        out.close();
        pickAnswer = source;
        // The folder is absent before the pick, so the pick must create it.
        QVERIFY(!QDir(MediaUploadMap::mediaFolder()).exists());

        const std::optional<QString> copy = awaitTask(c->pickMedia());
        QVERIFY(copy);
        QCOMPARE(pickCalls, 1);
        // The dialog is asked with one accepted type group, whose extensions include jpg.
        const QVariantList groups = pickArguments.toMap().value("acceptedTypeGroups").toList();
        QCOMPARE(groups.size(), 1);
        QVERIFY(groups[0].toMap().value("extensions").toStringList().contains("jpg"));
        const QFileInfo info(*copy);
        QCOMPARE(info.absolutePath(), QDir(MediaUploadMap::mediaFolder()).absolutePath());
        // The copy's name without its extension must parse as a UUID.
        const QString base = extension.isEmpty() ? info.fileName() : info.fileName().chopped(extension.size());
        QVERIFY2(!QUuid::fromString(base).isNull(), qPrintable(info.fileName()));
        QVERIFY(info.fileName().endsWith(extension));
        if (extension.isEmpty())
            QVERIFY(!info.fileName().contains('.'));
        QFile in(*copy);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), bytes);
        QVERIFY(QFile::exists(source));
        // The copy is a file the media upload may send.
        QVERIFY(MediaUploadMap::uploadablePath(*copy).has_value());
        // A second pick makes a second file.
        const auto again = awaitTask(c->pickMedia());
        // Each pick gets a new UUID name, so picking the same file twice makes two files.
        QVERIFY(again && *again != *copy);
    }

    void pickMediaCancelledOrFailing()
    {
        makeController();
        pickAnswer = QVariant();
        // A cancelled dialog gives nullopt and creates no media folder.
        QCOMPARE(awaitTask(c->pickMedia()), std::nullopt);
        QVERIFY(!QDir(MediaUploadMap::mediaFolder()).exists());

        // A file that vanished between the dialog and the copy.
        pickAnswer = QDir::temp().filePath("vendrova-no-such-file.png");
        QCOMPARE(awaitTask(c->pickMedia()), std::nullopt);
        QCOMPARE(f.logCount("Error picking media: "), 1);

        // The dialog itself failing.
        messenger->setHandler("file_selector", [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
            r->error("already_active", "A file dialog is already open");
        });
        QCOMPARE(awaitTask(c->pickMedia()), std::nullopt);
        QCOMPARE(f.logCount("Error picking media: "), 2);
    }

    // Closing stops the watches: a later write reaches no list.
    void closeStopsWatches()
    {
        makeController();
        // After onClose the watches are stopped: a listing written afterwards never reaches the
        // list, checked after 500 ms.
        c->onClose();
        putListing("late", "Late", 1000);
        QTest::qWait(500);
        QVERIFY(c->listings().isEmpty());
    }
};

VENDROVA_TEST_MAIN(TestInventoryController)
#include "tst_inventory_controller.moc"
