// The suppliers, the restock form and the restock history against a real
// database file: the supplier search and writes (local row and queue row),
// the restock's checks in their order, what a restock writes (the ledger
// entry with supplier, staff and unit cost in minor units, the listing's
// total raised as total + n, the queue row with the branch), a second
// press and a page closed or a session ended while the restock waits, and
// the history's joins, filter, money and dates.
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "settle.h"
#include "../sync/sync_fixture.h"
#include "controllers/business/common/business_currency.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "controllers/business/suppliers/restock_form_controller.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/suppliers/restock_history_controller.h"
#include "controllers/business/suppliers/restock_rules.h"
#include "controllers/business/suppliers/suppliers_controller.h"
#include "core/snackbar.h"
#include "jwt.h"
#include "my_app.h"
#include "storage/database/local_queries.h"

namespace {
// Business id the session is scoped to by init; rows seeded with another id, such as "b-2", belong
// to another business and must stay out of every list.
const QString kBusiness = QStringLiteral("b-1");
const QString kUser = QStringLiteral("u-1");
// One fixed instant used as the created and updated time of every seeded row, so a test can
// compare a stored updatedAt before and after a write.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// Reads a queue row's payload text into Json so its fields can be checked one by one; the QString
// goes through std::string on the way.
Json parse(const QString& text)
{
    return Json::parse(text.toStdString());
}

} // namespace

// Each test runs on a fresh fixture database set up in init and torn down in cleanup. The helpers
// seed rows straight into the tables and read them back with awaitTask, so the checks see what is
// stored, not what a controller holds in memory.
class TestSuppliers : public QObject {
    Q_OBJECT
    SyncFixture f;

    // Replaces the session's auth token with one for the given business and user; called in
    // mid-test it switches the business under a running write.
    void signInTo(const QString& business, const QString& user = kUser)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // The token expires an hour after now, so it stays valid for the whole test; exp is passed
        // as a double.
        SessionManager::setAuth(makeJwt({{"sub", user}, {"exp", double(now + 3600)}, {"business_id", business}}));
    }
    // The business home of a business whose figures name the naira.
    void useNaira()
    {
        // Answers the dashboard stats call with NGN as the business currency; the memberships call
        // is answered with an empty list.
        f.backend->on("GET", "/api/business-orders/dashboard-stats", 200,
                      R"({"status":"success","data":{"business_currency":"NGN"}})");
        f.backend->on("GET", "/api/business/memberships", 200, "[]");
        // The registry takes the controller and is emptied again in cleanup.
        ServiceRegistry::instance().put(new BusinessHomeController());
        // Waits up to 10 s until BusinessCurrency reports NGN, so every check after this call can
        // expect naira figures.
        QTRY_COMPARE_WITH_TIMEOUT(BusinessCurrency::current(), QStringLiteral("NGN"), 10000);
    }
    // Seeds a product listing and returns the row as read back from the table. Sold is fixed at 3,
    // so the stock shown is bought minus 3: bought 10 gives 7 units, bought 31 gives 28.
    LocalListing insertListing(const QString& id, const QString& name, std::optional<double> cost, qint64 bought = 10,
                               const QString& business = kBusiness)
    {
        auto l = ListingsCompanion::insert(id, business, "PRODUCT", "FIXED", name, 5000000.0, "[]", kStamp, kStamp);
        // No cost leaves costPrice empty, which the form takes as nothing to pre-fill and the cost
        // rule as nothing to fall back on.
        l.costPrice = cost;
        l.totalQuantityBought = bought;
        l.totalSoldSoFar = 3;
        awaitTask(f.db->insert(f.db->listings(), l));
        // The row read back is the stored one, whose updatedAt restockWritesEntryAndStock compares
        // after the restock.
        return *awaitTask(f.db->selectSingle(f.db->listings(), LocalQueries::listingById(f.db->listings(), id)));
    }
    void insertSupplier(const QString& id, const QString& name, std::optional<QString> phone = {},
                        std::optional<QString> email = {}, std::optional<QString> address = {},
                        const QString& business = kBusiness)
    {
        // Contact fields stay null unless given, and the business defaults to kBusiness.
        auto s = SuppliersCompanion::insert(id, business, name, kStamp, kStamp);
        s.phone = phone;
        s.email = email;
        s.address = address;
        awaitTask(f.db->insert(f.db->suppliers(), s));
    }
    void insertStaff(const QString& id, const QString& user, std::optional<QString> name)
    {
        // Links the user to kBusiness as a staff row; a null name is what the history shows as
        // "Admin".
        auto s = StaffCompanion::insert(id, user, kBusiness, "ADMIN", "[]", kStamp, kStamp);
        s.userName = name;
        awaitTask(f.db->insert(f.db->staff(), s));
    }
    void insertLocation(const QString& id, const QString& name)
    {
        awaitTask(f.db->insert(f.db->locations(), LocationsCompanion::insert(id, kBusiness, name, kStamp, kStamp)));
    }
    QList<LocalSupplier> storedSuppliers()
    {
        // All supplier rows in name order, soft-deleted ones included, since no deletedAt filter
        // is set.
        Query q;
        q.orderBy = {f.db->suppliers().name.asc()};
        return awaitTask(f.db->select(f.db->suppliers(), q));
    }
    // Every ledger row of any business, in no set order.
    QList<LocalInventoryLedger> ledger() { return awaitTask(f.db->select(f.db->inventoryLedger())); }
    LocalListing storedListing(const QString& id)
    {
        return *awaitTask(f.db->selectSingle(f.db->listings(), LocalQueries::listingById(f.db->listings(), id)));
    }
    // Makes every write of the given kind to the table fail: a BEFORE trigger named broken_<table>
    // aborts the statement with the text "broken". restockIsOneTransaction drops it again by that
    // name.
    void breakWritesTo(const QString& table, const QString& event)
    {
        awaitTask(f.db->run([table, event](DatabaseExecutor& ex) {
            ex.execute(QStringLiteral("CREATE TRIGGER broken_%1 BEFORE %2 ON %1 BEGIN SELECT RAISE(ABORT, 'broken'); END;")
                           .arg(table, event));
        }));
    }
    std::unique_ptr<SuppliersController> suppliersController()
    {
        auto c = std::make_unique<SuppliersController>(f.db);
        c->onInit();
        // Returns only once the first load is done; settleOrFail fails the test with the given
        // text if it never ends.
        settleOrFail([&] { return !c->isLoading(); }, "the suppliers to load");
        return c;
    }
    // A restock form as the page makes it: its lists delivered.
    std::unique_ptr<RestockFormController> restockForm(const QString& supplierId = {})
    {
        auto c = std::make_unique<RestockFormController>(f.db);
        c->onInit();
        // The supplier is set before waiting, so the form opens with it chosen; an empty id leaves
        // no supplier.
        c->setSupplierId(supplierId);
        // Waits until the form's lists are delivered; before that there is nothing to pick from.
        settleOrFail([&] { return c->loaded(); }, "the restock form's lists");
        return c;
    }

private slots:
    void init()
    {
        // The fixture database is set up first so it exists before the session is set.
        f.setUp(false);
        signInTo(kBusiness);
        // Messages are kept as a window's snackbar would show them.
        Snackbar::instance()->setViewAttached(true);
        // No message of an earlier test is left to read.
        Snackbar::instance()->show(SnackbarOptions{});
        // Dismissing the blank message leaves no title or message from an earlier test, so each
        // check reads only what this test showed.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        Snackbar::instance()->setViewAttached(false);
        // Drops controllers registered during the test, such as the BusinessHomeController that
        // useNaira adds, before the fixture is torn down.
        ServiceRegistry::instance().reset();
        f.tearDown();
    }

    // ---------------------------------------------------------------- rules

    void quantityRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("quantity");   // 0: refused
        // Only a plain run of digits is accepted, with the blanks around it trimmed: " 12 " gives
        // 12.
        QTest::newRow("plain") << "5" << qint64(5);
        QTest::newRow("blanks around") << " 12 " << qint64(12);
        QTest::newRow("blanks only") << "  " << qint64(0);
        // Fractions, signs and zero are each refused; a leading plus is refused too, not read as
        // positive.
        QTest::newRow("fraction") << "2.5" << qint64(0);
        QTest::newRow("negative") << "-3" << qint64(0);
        QTest::newRow("plus sign") << "+3" << qint64(0);
        QTest::newRow("zero") << "0" << qint64(0);
        QTest::newRow("letters") << "abc" << qint64(0);
        // Twenty digits is past the largest qint64, so the text is refused rather than
        // overflowing.
        QTest::newRow("too large") << "99999999999999999999" << qint64(0);
    }
    void quantityRule()
    {
        QFETCH(QString, text);
        QFETCH(qint64, quantity);
        // A refused text is an empty optional, compared here as 0.
        QCOMPARE(RestockRules::quantity(text).value_or(0), quantity);
    }

    void unitCostRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("listingCost");   // minor units; -1: none
        QTest::addColumn<qint64>("minor");         // -1: refused
        QTest::addColumn<QString>("error");
        // Typed text is in major units and is multiplied by 100: "45000" becomes 4500000 minor
        // units.
        QTest::newRow("typed major units") << "45000" << -1.0 << qint64(4500000) << "";
        // A typed value wins over the listing's cost price: "12.5" gives 1250, not 999.
        QTest::newRow("typed with cents") << "12.5" << 999.0 << qint64(1250) << "";
        // 2.675 × 100 is 267.5, which rounds up to 268.
        QTest::newRow("rounded half away") << "2.675" << -1.0 << qint64(268) << "";
        // Zero is a valid cost and also wins over a cost price.
        QTest::newRow("zero is accepted") << "0" << 4500000.0 << qint64(0) << "";
        QTest::newRow("negative is refused") << "-5" << 4500000.0 << qint64(-1) << RestockRules::kCostUnreadable;
        QTest::newRow("letters are refused") << "abc" << 4500000.0 << qint64(-1) << RestockRules::kCostUnreadable;
        // A thousands separator makes the text unreadable; restockShowsInHistory relies on this
        // when "44,000" is refused.
        QTest::newRow("grouping is refused") << "45,000" << 4500000.0 << qint64(-1) << RestockRules::kCostUnreadable;
        // Empty or blank text falls back to the listing's cost price, already in minor units, so
        // it is taken unchanged.
        QTest::newRow("empty takes the cost price") << "" << 4500000.0 << qint64(4500000) << "";
        QTest::newRow("blanks take the cost price") << "  " << 1250.0 << qint64(1250) << "";
        // With neither typed text nor a cost price there is nothing to record, and the error is
        // kCostRequired, not kCostUnreadable.
        QTest::newRow("empty without cost price") << "" << -1.0 << qint64(-1) << RestockRules::kCostRequired;
    }
    void unitCostRule()
    {
        QFETCH(QString, typed);
        QFETCH(double, listingCost);
        QFETCH(qint64, minor);
        QFETCH(QString, error);
        const auto cost = RestockRules::unitCost(typed, listingCost < 0 ? std::nullopt : std::optional<double>(listingCost));
        // A refused cost has no minor value and is compared as -1.
        QCOMPARE(cost.minor.value_or(-1), minor);
        QCOMPARE(cost.error, error);
    }

    void pickerTexts()
    {
        // The pre-fill is the minor amount over 100, with no decimals when whole and two
        // otherwise: 1250 gives "12.50", 99 gives "0.99".
        QCOMPARE(RestockRules::costPrefill(4500000.0), QStringLiteral("45000"));
        QCOMPARE(RestockRules::costPrefill(1250.0), QStringLiteral("12.50"));
        QCOMPARE(RestockRules::costPrefill(99.0), QStringLiteral("0.99"));
        // Bought 31 less the fixed 3 sold gives the 28 units in the subtitles below.
        LocalListing l = insertListing("l-1", "Rice 50kg", 4500000.0, 31);
        QCOMPARE(RestockRules::listingName(l), QStringLiteral("Rice 50kg"));
        // A model of blanks only adds nothing; a real model is trimmed and joined after an em
        // dash.
        l.model = QStringLiteral("  ");
        QCOMPARE(RestockRules::listingName(l), QStringLiteral("Rice 50kg"));
        l.model = QStringLiteral(" R-50 ");
        QCOMPARE(RestockRules::listingName(l), QStringLiteral("Rice 50kg — Model: R-50"));
        // 4500000 minor units show as 45,000.00 with the currency's symbol; the cost part appears
        // only when both a cost price and a currency are known.
        QCOMPARE(RestockRules::listingSubtitle(l, "NGN"), QStringLiteral("In Stock: 28 units | Cost: ₦45,000.00"));
        QCOMPARE(RestockRules::listingSubtitle(l, "GHS"), QStringLiteral("In Stock: 28 units | Cost: GH₵45,000.00"));
        // No currency known yet: no figure in a guessed one.
        QCOMPARE(RestockRules::listingSubtitle(l, ""), QStringLiteral("In Stock: 28 units"));
        // Without a cost price only the stock part remains, even with the currency known.
        l.costPrice.reset();
        QCOMPARE(RestockRules::listingSubtitle(l, "NGN"), QStringLiteral("In Stock: 28 units"));
    }

    // ---------------------------------------------------------------- suppliers

    void supplierSearch_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("names");
        // The three suppliers of kBusiness in name order; the b-2 supplier seeded below never
        // shows.
        const QStringList all{"ACME Ltd", "Bello Farms", "Chidi Traders"};
        QTest::newRow("empty") << "" << all;
        QTest::newRow("blanks only") << "   " << all;
        QTest::newRow("name, any case") << "acme" << QStringList{"ACME Ltd"};
        // Phones match on a part of the text: "555 01" is inside "0803 555 0199".
        QTest::newRow("part of a phone") << "555 01" << QStringList{"Bello Farms"};
        QTest::newRow("part of an e-mail") << "CHIDI@" << QStringList{"Chidi Traders"};
        // The address is not searched: "Allen" is only in ACME's address and finds nothing.
        QTest::newRow("a word of the address") << "Allen" << QStringList{};
        QTest::newRow("no match") << "zzz" << QStringList{};
    }
    void supplierSearch()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, names);
        insertSupplier("s-1", "ACME Ltd", std::nullopt, std::nullopt, QStringLiteral("2 Allen Ave"));
        insertSupplier("s-2", "Bello Farms", QStringLiteral("0803 555 0199"));
        insertSupplier("s-3", "Chidi Traders", std::nullopt, QStringLiteral("chidi@example.org"));
        insertSupplier("s-4", "Other Business Ltd", std::nullopt, std::nullopt, std::nullopt, QStringLiteral("b-2"));
        auto c = suppliersController();
        QVERIFY(!c->isLoading());
        // Three, not four: the supplier of b-2 is left out of the load.
        QCOMPARE(c->suppliers().size(), 3);
        c->setSearchText(search);
        QStringList shown;
        // Names are read through the variant list the page uses, in its order.
        for (const QVariant& s : c->filteredSuppliersVariant())
            shown << s.toMap().value("name").toString();
        QCOMPARE(shown, names);
    }

    void addSupplierStoresNullsAndQueues()
    {
        auto c = suppliersController();
        QVERIFY(c->suppliers().isEmpty());
        // Blank phone, email and address are stored as nulls, while the name is stored with its
        // blanks.
        QVERIFY(awaitTask(c->addSupplier(" Dangote Depot ", "  ", "", " ")));
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Success"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Supplier added successfully"));
        const QList<LocalSupplier> rows = storedSuppliers();
        QCOMPARE(rows.size(), 1);
        // The local row keeps the blanks around the name; the queued payload below carries it
        // trimmed.
        QCOMPARE(rows[0].name, QStringLiteral(" Dangote Depot "));
        QCOMPARE(rows[0].businessId, kBusiness);
        QCOMPARE(rows[0].phone, std::optional<QString>());
        QCOMPARE(rows[0].email, std::optional<QString>());
        QCOMPARE(rows[0].address, std::optional<QString>());
        QCOMPARE(rows[0].supplierBusinessId, std::optional<QString>());
        QVERIFY(!rows[0].id.isEmpty());
        const auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue[0].targetTable, QStringLiteral("suppliers"));
        QCOMPARE(queue[0].action, QStringLiteral("INSERT"));
        // The queue row points at the new supplier by its generated id.
        QCOMPARE(queue[0].recordId, rows[0].id);
        const Json payload = parse(queue[0].payload);
        QCOMPARE(payload["name"].get<std::string>(), "Dangote Depot");
        QVERIFY(payload["phone"].is_null());
        // The list follows the table.
        QTRY_COMPARE_WITH_TIMEOUT(c->suppliers().size(), 1, 10000);
        const QVariantMap shown = c->filteredSuppliersVariant().value(0).toMap();
        // A null phone or email shows as an empty string.
        QCOMPARE(shown.value("phone").toString(), QString());
        QCOMPARE(shown.value("email").toString(), QString());
    }

    void blankNameIsRefused_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("add") << false;
        QTest::newRow("edit") << true;
    }
    void blankNameIsRefused()
    {
        QFETCH(bool, editing);
        insertSupplier("s-1", "ACME Ltd");
        auto c = suppliersController();
        // Both add and edit refuse a name of blanks before any write; the phones "1" and "0803"
        // are readable, so the refusal is about the name alone.
        const bool ok = editing ? awaitTask(c->editSupplier("s-1", "  ", "1", "", ""))
                                : awaitTask(c->addSupplier("  ", "0803", "", ""));
        QVERIFY(!ok);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Supplier name is required"));
        QCOMPARE(storedSuppliers().size(), 1);
        QCOMPARE(storedSuppliers()[0].name, QStringLiteral("ACME Ltd"));
        QVERIFY(f.queue().isEmpty());
    }

    void editSupplierClearsEmail()
    {
        insertSupplier("s-1", "ACME Ltd", QStringLiteral("0803"), QStringLiteral("old@acme.test"), QStringLiteral("Lagos"));
        auto c = suppliersController();
        // An email of blanks is cleared to null, while the unchanged phone stays.
        QVERIFY(awaitTask(c->editSupplier("s-1", "ACME Limited", "0803", "  ", "Lagos")));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Supplier updated successfully"));
        const LocalSupplier s = storedSuppliers()[0];
        QCOMPARE(s.name, QStringLiteral("ACME Limited"));
        QCOMPARE(s.email, std::optional<QString>());
        QCOMPARE(s.phone, std::optional<QString>("0803"));
        const auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue[0].action, QStringLiteral("UPDATE"));
        const Json payload = parse(queue[0].payload);
        // The cleared e-mail reaches the backend as an explicit null.
        QVERIFY(payload.contains("email"));
        QVERIFY(payload["email"].is_null());
        // The controller's list picks up the new name from the table.
        QTRY_COMPARE_WITH_TIMEOUT(c->suppliers().value(0).name, QStringLiteral("ACME Limited"), 10000);
    }

    void deleteSupplierLeavesListKeepsRow()
    {
        insertSupplier("s-1", "ACME Ltd");
        insertSupplier("s-2", "Bello Farms");
        auto c = suppliersController();
        QCOMPARE(c->suppliers().size(), 2);
        // Deleting is a soft delete: the row gets deletedAt, leaves the controller's list and
        // search, and one DELETE queue row is written.
        QVERIFY(awaitTask(c->deleteSupplier("s-1")));
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Deleted"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Supplier has been deleted"));
        QTRY_COMPARE_WITH_TIMEOUT(c->suppliers().size(), 1, 10000);
        c->setSearchText("acme");
        // A search for the deleted name finds nothing although the row is still in the table.
        QVERIFY(c->filteredSuppliers().isEmpty());
        const QList<LocalSupplier> rows = storedSuppliers();
        QCOMPARE(rows.size(), 2);
        // rows[0] is ACME Ltd by name order.
        QVERIFY(rows[0].deletedAt.has_value());
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(f.queue()[0].action, QStringLiteral("DELETE"));
    }

    void failedWritesSayWhy_data()
    {
        QTest::addColumn<QString>("write");
        QTest::addColumn<QString>("message");
        QTest::newRow("add") << "add" << "Failed to add supplier";
        QTest::newRow("edit") << "edit" << "Failed to update supplier";
        QTest::newRow("delete") << "delete" << "Failed to delete supplier";
    }
    void failedWritesSayWhy()
    {
        QFETCH(QString, write);
        QFETCH(QString, message);
        insertSupplier("s-1", "ACME Ltd");
        auto c = suppliersController();
        // Every supplier write also queues a row, so add, edit and delete each fail here; the
        // supplier row is unchanged afterwards, so the local write fails with the queue row.
        breakWritesTo("sync_queue", "INSERT");
        // writeFinished carries the request id first and the success flag second.
        QSignalSpy finished(c.get(), &SuppliersController::writeFinished);
        // The submit calls return at once; the outcome arrives only through writeFinished.
        if (write == "add")
            c->submitAdd("r-1", "New", "", "", "");
        else if (write == "edit")
            c->submitEdit("r-1", "s-1", "Renamed", "", "", "");
        else
            c->submitDelete("r-1", "s-1");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished[0][0].toString(), QStringLiteral("r-1"));
        QCOMPARE(finished[0][1].toBool(), false);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        // The action's text; the database's own words ("broken") go to the log.
        QCOMPARE(Snackbar::instance()->message(), message);
        // Nothing half-written: the row as it was.
        const QList<LocalSupplier> rows = storedSuppliers();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].name, QStringLiteral("ACME Ltd"));
        QVERIFY(!rows[0].deletedAt);
        // The request id is no longer running after the failure.
        QVERIFY(!c->isRunning("r-1"));
    }

    // A second press of Save while the first write runs writes nothing.
    void secondSaveWritesOnce()
    {
        auto c = suppliersController();
        QSignalSpy finished(c.get(), &SuppliersController::writeFinished);
        c->submitAdd("r-1", "ACME Ltd", "", "", "");
        // The write counts as running as soon as submitAdd returns.
        QVERIFY(c->isRunning("r-1"));
        // The same request id while it runs: this call adds no second write and no second signal.
        c->submitAdd("r-1", "ACME Ltd", "", "", "");
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // Gives a late second writeFinished time to arrive; none may.
        QTest::qWait(100);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(storedSuppliers().size(), 1);
        QCOMPARE(f.queue().size(), 1);
    }

    // The session ends while the write runs: its success is not shown in
    // the session that follows.
    void sessionEndedDuringAddShowsNothing()
    {
        auto c = suppliersController();
        QSignalSpy finished(c.get(), &SuppliersController::writeFinished);
        c->submitAdd("r-1", "ACME Ltd", "", "", "");
        // Switching to b-2 straight after the submit ends the session the write started in.
        signInTo(QStringLiteral("b-2"));
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // The write reports failure once the session changed.
        QCOMPARE(finished[0][1].toBool(), false);
        // Only the success text is ruled out; which message shows instead is not checked.
        QVERIFY(Snackbar::instance()->message() != QStringLiteral("Supplier added successfully"));
    }

    void loadingUntilFirstResult()
    {
        insertSupplier("s-1", "ACME Ltd");
        SuppliersController c(f.db);
        // Before onInit the controller is not loading.
        QVERIFY(!c.isLoading());
        c.onInit();
        // onInit sets loading at once, before any rows arrive.
        QVERIFY(c.isLoading());
        QVERIFY(c.suppliers().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!c.isLoading(), 10000);
        QCOMPARE(c.suppliers().size(), 1);
        // Closed before the fixture tears the database down.
        c.onClose();
    }

    // ---------------------------------------------------------------- restock form

    void restockWritesEntryAndStock()
    {
        // The currency is known before the form opens, so item subtitles carry a naira cost from
        // the start.
        useNaira();
        insertSupplier("s-1", "ACME Ltd", QStringLiteral("0803 555 0199"));
        insertSupplier("s-2", "Bello Farms", std::nullopt, QStringLiteral("bello@farms.test"));
        insertStaff("st-1", kUser, QStringLiteral("Grace"));
        insertLocation("loc-l", "Lagos");
        insertLocation("loc-a", "Abuja");
        const LocalListing rice = insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        insertListing("l-2", "Beans", std::nullopt);
        // A listing of b-2, which the item list must leave out.
        insertListing("l-x", "Another business's", 100.0, 1, QStringLiteral("b-2"));
        auto c = restockForm("s-1");

        // The lists, by name, of this business only.
        QCOMPARE(c->supplierItems()->count(), 2);
        // A supplier's subtitle is its phone, or its email when it has no phone.
        QCOMPARE(c->supplierItems()->entries()[0].toMap().value("subtitle").toString(), QStringLiteral("0803 555 0199"));
        QCOMPARE(c->supplierItems()->entries()[1].toMap().value("subtitle").toString(), QStringLiteral("bello@farms.test"));
        QCOMPARE(c->listingItems()->count(), 2);
        // Items are in name order, Beans before Rice.
        QCOMPARE(c->listingItems()->entries()[0].toMap().value("name").toString(), QStringLiteral("Beans"));
        // Rice: bought 10 less 3 sold is 7 units; 4500000 minor units is ₦45,000.00.
        QCOMPARE(c->listingItems()->entries()[1].toMap().value("subtitle").toString(),
                 QStringLiteral("In Stock: 7 units | Cost: ₦45,000.00"));
        // The first branch by name is chosen.
        QCOMPARE(c->locationId(), QStringLiteral("loc-a"));

        // Choosing Rice fills the empty cost field from its cost price.
        c->chooseListing("l-1");
        QCOMPARE(c->unitCost()->text(), QStringLiteral("45000"));
        // Quantity and notes are trimmed: " 5 " gives 5 and "  PO-77 " is stored as "PO-77".
        c->quantity()->setText(" 5 ");
        c->notes()->setText("  PO-77 ");
        QSignalSpy recorded(c.get(), &RestockFormController::restockRecorded);
        // confirm() awaits the whole restock and returns whether it was recorded.
        QVERIFY(awaitTask(c->confirm()));
        QCOMPARE(recorded.size(), 1);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Restock Successful"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Inventory has been updated."));

        const QList<LocalInventoryLedger> entries = ledger();
        QCOMPARE(entries.size(), 1);
        const LocalInventoryLedger& e = entries[0];
        QCOMPARE(e.type, QStringLiteral("RESTOCK"));
        QCOMPARE(e.businessId, kBusiness);
        QCOMPARE(e.listingId, QStringLiteral("l-1"));
        QCOMPARE(e.supplierId, std::optional<QString>("s-1"));
        QCOMPARE(e.staffId, std::optional<QString>("st-1"));
        // The delta is the positive amount added.
        QCOMPARE(e.quantityDelta, 5);
        // Minor units, as listing cost prices are stored.
        QCOMPARE(e.unitCostPrice, std::optional<double>(4500000.0));
        QCOMPARE(e.notes, std::optional<QString>("PO-77"));
        QVERIFY(!e.reasonCode);

        const LocalListing after = storedListing("l-1");
        // 10 + 5 = 15.
        QCOMPARE(after.totalQuantityBought, 15);
        // The restock raises only the total and leaves the listing's updatedAt as stored.
        QCOMPARE(after.updatedAt, rice.updatedAt);

        const auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue[0].targetTable, QStringLiteral("inventory_ledger"));
        QCOMPARE(queue[0].action, QStringLiteral("INSERT"));
        QCOMPARE(queue[0].recordId, e.id);
        const Json payload = parse(queue[0].payload);
        // The chosen branch, loc-a, reaches the payload as location_id.
        QCOMPARE(payload["location_id"].get<std::string>(), "loc-a");
        QCOMPARE(payload["supplier_id"].get<std::string>(), "s-1");
        QCOMPARE(payload["staff_id"].get<std::string>(), "st-1");
        QCOMPARE(payload["quantity"].get<qint64>(), 5);
        QCOMPARE(payload["unit_cost_price"].get<double>(), 4500000.0);
        QCOMPARE(payload["type"].get<std::string>(), "RESTOCK");
        // The idempotency key is the ledger row's id, so a resend of this row carries the same
        // key.
        QCOMPARE(payload["idempotency_key"].get<std::string>(), e.id.toStdString());
        c->onClose();
    }

    // The item picker follows its sources through its model: a new listing
    // is one row inserted, the others kept; the currency becoming known
    // rewrites the subtitles in place (no reset, the count unchanged).
    void restockItemsFollowTheirSources()
    {
        insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        insertListing("l-3", "Salt", 10000.0, 4);
        auto c = restockForm();
        EntryListModel* items = c->listingItems();
        QCOMPARE(items->count(), 2);
        // No currency yet, so stock only: 10 bought less 3 sold.
        QCOMPARE(items->get(0).toMap().value("subtitle").toString(), QStringLiteral("In Stock: 7 units"));
        // Spies are attached after the first fill, so only later changes are counted.
        QSignalSpy resets(items, &QAbstractItemModel::modelReset);
        QSignalSpy inserted(items, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(items, &QAbstractItemModel::dataChanged);

        // Sugar sorts after Rice and Salt, so it goes in at index 2 as a single insert.
        insertListing("l-2", "Sugar", std::nullopt, 5);
        QTRY_COMPARE_WITH_TIMEOUT(items->count(), 3, 10000);
        QCOMPARE(items->get(2).toMap().value("name").toString(), QStringLiteral("Sugar"));
        // One rowsInserted; the existing rows are not rebuilt.
        QCOMPARE(inserted.size(), 1);

        useNaira();
        QTRY_COMPARE_WITH_TIMEOUT(items->get(0).toMap().value("subtitle").toString(),
                                  QStringLiteral("In Stock: 7 units | Cost: ₦45,000.00"), 10000);
        // Salt: 4 − 3 = 1 unit; 10000 minor units is ₦100.00.
        QCOMPARE(items->get(1).toMap().value("subtitle").toString(), QStringLiteral("In Stock: 1 units | Cost: ₦100.00"));
        // Sugar has no cost price, so its subtitle stays the same and gets no dataChanged.
        QCOMPARE(items->get(2).toMap().value("subtitle").toString(), QStringLiteral("In Stock: 2 units"));
        QCOMPARE(items->count(), 3);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(changed.size(), 2);   // the two rows with a cost
        c->onClose();
    }

    // Each check in its order; the first failing one decides the message,
    // and nothing is written.
    void restockChecks_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<QString>("unitCost");
        QTest::addColumn<QString>("message");   // empty: written
        QTest::addColumn<double>("storedCost");
        const QString fill = QStringLiteral("Please fill in all required fields.");
        const QString qty = QStringLiteral("Quantity must be greater than zero.");
        // An item and a quantity are needed first; a missing one gives the fill message whatever
        // else is typed.
        QTest::newRow("no item") << "" << "5" << "" << fill << 0.0;
        // No item, no quantity and an unreadable cost: the fill check still decides, as it comes
        // first.
        QTest::newRow("empty quantity before all") << "" << "" << "abc" << fill << 0.0;
        QTest::newRow("empty quantity") << "l-1" << "" << "10" << fill << 0.0;
        // Blanks count as entered for the fill check, then fail the quantity rule.
        QTest::newRow("blanks only") << "l-1" << "  " << "10" << qty << 0.0;
        QTest::newRow("fraction") << "l-1" << "2.5" << "10" << qty << 0.0;
        QTest::newRow("negative") << "l-1" << "-3" << "10" << qty << 0.0;
        QTest::newRow("zero") << "l-1" << "0" << "10" << qty << 0.0;
        QTest::newRow("letters") << "l-1" << "abc" << "10" << qty << 0.0;
        // l-gone is no listing the form holds, but the quantity is checked before the item, so its
        // message wins.
        QTest::newRow("quantity before item") << "l-gone" << "abc" << "10" << qty << 0.0;
        // With a readable quantity, an id the form does not hold gives the select-item message.
        QTest::newRow("item gone") << "l-gone" << "4" << "10" << "Please select an item to restock." << 0.0;
        // Beans has no cost price, so an empty cost has nothing to fall back on.
        QTest::newRow("no cost at all") << "l-2" << "4" << "" << RestockRules::kCostRequired << 0.0;
        QTest::newRow("negative cost") << "l-1" << "4" << "-5" << RestockRules::kCostUnreadable << 0.0;
        QTest::newRow("unreadable cost") << "l-1" << "4" << "abc" << RestockRules::kCostUnreadable << 0.0;
        // Zero is a valid cost and is recorded as 0.
        QTest::newRow("zero cost") << "l-2" << "4" << "0" << "" << 0.0;
        // "12.50" typed for Beans is stored as 1250 minor units.
        QTest::newRow("typed cost") << "l-2" << "4" << "12.50" << "" << 1250.0;
        // Empty cost for Rice takes its cost price of 4500000.
        QTest::newRow("cost price taken") << "l-1" << "4" << "" << "" << 4500000.0;
    }
    void restockChecks()
    {
        QFETCH(QString, listing);
        QFETCH(QString, quantity);
        QFETCH(QString, unitCost);
        QFETCH(QString, message);
        QFETCH(double, storedCost);
        insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        insertListing("l-2", "Beans", std::nullopt, 10);
        auto c = restockForm();
        // With no item to choose, listingId stays empty.
        if (!listing.isEmpty()) {
            c->chooseListing(listing);
            // The pre-fill is not what is checked here.
            c->unitCost()->setText(unitCost);
        }
        c->unitCost()->setText(unitCost);
        c->quantity()->setText(quantity);
        QSignalSpy recorded(c.get(), &RestockFormController::restockRecorded);
        // confirm is awaited, so every write, or none, is done before the checks.
        const bool ok = awaitTask(c->confirm());
        QCOMPARE(ok, message.isEmpty());
        QCOMPARE(recorded.size(), ok ? 1 : 0);
        if (!ok) {
            QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
            QCOMPARE(Snackbar::instance()->message(), message);
            QVERIFY(ledger().isEmpty());
            QVERIFY(f.queue().isEmpty());
            // l-1 keeps bought 10 on every refusal.
            QCOMPARE(storedListing("l-1").totalQuantityBought, 10);
            // Everything entered stays.
            QCOMPARE(c->quantity()->text(), quantity);
            return;
        }
        QCOMPARE(ledger().size(), 1);
        QCOMPARE(ledger()[0].unitCostPrice, std::optional<double>(storedCost));
        // No supplier chosen, no branch, no staff row, blank notes.
        QCOMPARE(ledger()[0].supplierId, std::optional<QString>());
        QCOMPARE(ledger()[0].staffId, std::optional<QString>());
        QCOMPARE(ledger()[0].notes, std::optional<QString>());
        const Json payload = parse(f.queue()[0].payload);
        // Without a branch or supplier the payload leaves those keys out rather than sending
        // nulls.
        QVERIFY(!payload.contains("location_id"));
        QVERIFY(!payload.contains("supplier_id"));
        // 10 + 4 = 14.
        QCOMPARE(storedListing(listing).totalQuantityBought, 14);
    }

    // Pre-fill only writes into an empty cost field: a cost already in the field, typed or filled,
    // stays when another item is chosen.
    void prefillNeverReplacesTypedCost()
    {
        insertListing("l-1", "Rice 50kg", 4500000.0);
        insertListing("l-2", "Sugar", 1250.0);
        insertListing("l-3", "Beans", std::nullopt);
        auto c = restockForm();
        // Beans has no cost price: nothing is filled.
        c->chooseListing("l-3");
        QCOMPARE(c->unitCost()->text(), QString());
        c->chooseListing("l-1");
        QCOMPARE(c->unitCost()->text(), QStringLiteral("45000"));
        c->chooseListing("l-2");
        // The choice moves to l-2, but the cost in the field is kept.
        QCOMPARE(c->listingId(), QStringLiteral("l-2"));
        QCOMPARE(c->unitCost()->text(), QStringLiteral("45000"));
        // Once emptied, choosing l-2 again fills its 1250 as "12.50".
        c->unitCost()->setText("");
        c->chooseListing("l-2");
        QCOMPARE(c->unitCost()->text(), QStringLiteral("12.50"));
        // A report of no choice is ignored.
        c->chooseListing("");
        // An empty id leaves the chosen listing as it was.
        QCOMPARE(c->listingId(), QStringLiteral("l-2"));
    }

    // The form keeps each list it shows (built once, read by every row) and
    // builds it again when its source changes while the form is open: the
    // suppliers, the items and the branches when their tables change (a
    // supplier added, stock raised by another restock, a branch added), and
    // the items' cost once the business currency becomes known (the
    // business settings loaded).
    void keptListsFollowTheirSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("a supplier added") << "supplier" << QStringList{"ACME Ltd"} << QStringList{"ACME Ltd", "Bello Farms"};
        QTest::newRow("stock raised by another restock")
            << "restock" << QStringList{"In Stock: 7 units"} << QStringList{"In Stock: 12 units"};
        // Branches are in name order, so Abuja goes in before Lagos.
        QTest::newRow("a branch added") << "branch" << QStringList{"Lagos"} << QStringList{"Abuja", "Lagos"};
        QTest::newRow("the business currency known")
            << "currency" << QStringList{"In Stock: 7 units"} << QStringList{"In Stock: 7 units | Cost: GH₵45,000.00"};
    }
    void keptListsFollowTheirSource()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        insertSupplier("s-1", "ACME Ltd");
        insertLocation("loc-l", "Lagos");
        insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        auto c = restockForm();
        // Reads names from the supplier and branch lists and subtitles from the item list.
        const auto shown = [&] {
            QStringList out;
            const QVariantList items = (source == u"supplier" ? c->supplierItems()
                                        : source == u"branch" ? c->locationItems()
                                                              : c->listingItems())
                                           ->entries();
            for (const QVariant& item : items)
                out << item.toMap().value(source == u"supplier" || source == u"branch" ? QStringLiteral("name") : QStringLiteral("subtitle")).toString();
            return out;
        };
        // The kept list as first built.
        QCOMPARE(shown(), before);
        if (source == u"supplier") {
            insertSupplier("s-2", "Bello Farms");
        } else if (source == u"branch") {
            insertLocation("loc-a", "Abuja");
        } else if (source == u"restock") {
            // A second form records the restock, so the first form learns of it only through the
            // table: 10 + 5 = 15 bought, less 3 sold, gives 12 units.
            auto other = restockForm();
            other->chooseListing("l-1");
            other->quantity()->setText("5");
            QVERIFY(awaitTask(other->confirm()));
        } else {
            // The business settings, as their page loads them.
            MyApp::registerControllers();
            // The settings name GHS as the default currency, so once they are loaded the item
            // subtitle gains a GH₵ cost.
            f.backend->on("GET", "/api/business/settings", 200,
                          R"({"status":"success","data":{"name":"Mama Put","subdomain":"mamaput","default_currency":"GHS"}})");
            auto* settings = ServiceRegistry::instance().put(new BusinessSettingsController(nullptr, f.db));
            awaitTask(settings->fetchSettings());
            QVERIFY(settings->settingsLoaded());
        }
        // Waits for the list to match, failing with the given text if it never does.
        QVERIFY(settleOrFail([&] { return shown() == after; }, "the list to follow its source"));
    }

    // The total is raised in the database (total + n), not written from
    // the copy the page holds: a change made meanwhile is kept.
    void totalAddsToStoredTotal()
    {
        insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        auto c = restockForm();
        c->chooseListing("l-1");
        c->quantity()->setText("5");
        // Another writer (a pull, an adjustment elsewhere) changed the
        // total; the form's list has not been told.
        awaitTask(f.db->run([](DatabaseExecutor& ex) {
            // The stored total becomes 50 while the form still holds the old row.
            ex.execute(QStringLiteral("UPDATE listings SET total_quantity_bought = 50 WHERE id = 'l-1';"), {});
        }));
        // The form's copy of l-1 still says 10.
        QCOMPARE(c->listings()[0].totalQuantityBought, 10);
        QVERIFY(awaitTask(c->confirm()));
        // 50 + 5 = 55: the stored total is raised, not 10 + 5 written over it.
        QCOMPARE(storedListing("l-1").totalQuantityBought, 55);
    }

    // A second press while the first restock is written records nothing.
    void secondPressWritesOnce()
    {
        insertStaff("st-1", kUser, QStringLiteral("Grace"));
        insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        auto c = restockForm();
        c->chooseListing("l-1");
        c->quantity()->setText("5");
        QSignalSpy recorded(c.get(), &RestockFormController::restockRecorded);
        // confirmRestock starts the restock and returns; isSubmitting stays true until it ends.
        c->confirmRestock();
        QVERIFY(c->isSubmitting());
        // Both the second confirmRestock and confirm() are refused while the first runs, and
        // confirm() reports false.
        c->confirmRestock();
        QVERIFY(!awaitTask(c->confirm()));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSubmitting(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(recorded.size(), 1, 10000);
        QCOMPARE(ledger().size(), 1);
        QCOMPARE(f.queue().size(), 1);
        // One restock of 5: 10 + 5.
        QCOMPARE(storedListing("l-1").totalQuantityBought, 15);
    }

    // The page closes, the user signs out or the business is switched while
    // the restock looks up the staff member: nothing is written.
    void stateChangesDuringRestock_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("page closed") << "closed";
        QTest::newRow("signed out") << "signed out";
        QTest::newRow("business switched") << "switched";
        QTest::newRow("controller gone") << "deleted";
    }
    void stateChangesDuringRestock()
    {
        QFETCH(QString, change);
        // With a staff row for kUser the restock has a staff member to look up while it runs.
        insertStaff("st-1", kUser, QStringLiteral("Grace"));
        insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        auto c = restockForm();
        c->chooseListing("l-1");
        c->quantity()->setText("5");
        // Started without awaiting, so the change below comes while the restock runs.
        c->confirmRestock();
        QVERIFY(c->isSubmitting());
        if (change == "closed") {
            c->onClose();
        } else if (change == "signed out") {
            SessionManager::clearSession();
        } else if (change == "switched") {
            // The business scope is cleared before signing in to b-2, so the session now belongs
            // to another business.
            SessionManager::clearBusinessScope();
            signInTo(QStringLiteral("b-2"));
        } else {
            // The controller is destroyed outright; the wait below is skipped for it.
            c.reset();
        }
        if (c)
            QTRY_VERIFY_WITH_TIMEOUT(!c->isSubmitting(), 10000);
        // Gives a late write time to land; none may.
        QTest::qWait(200);
        QVERIFY(ledger().isEmpty());
        QVERIFY(f.queue().isEmpty());
        QCOMPARE(storedListing("l-1").totalQuantityBought, 10);
        QVERIFY(Snackbar::instance()->title() != QStringLiteral("Restock Successful"));
    }

    // The entry, the total and the queue row go together or not at all.
    void restockIsOneTransaction_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("event");
        QTest::newRow("ledger insert fails") << "inventory_ledger" << "INSERT";
        QTest::newRow("listing update fails") << "listings" << "UPDATE";
        QTest::newRow("queue insert fails") << "sync_queue" << "INSERT";
    }
    void restockIsOneTransaction()
    {
        QFETCH(QString, table);
        QFETCH(QString, event);
        insertListing("l-1", "Rice 50kg", 4500000.0, 10);
        auto c = restockForm();
        c->chooseListing("l-1");
        c->quantity()->setText("5");
        // The trigger is set after the form has loaded, so only the restock's own write meets it.
        breakWritesTo(table, event);
        QSignalSpy recorded(c.get(), &RestockFormController::restockRecorded);
        // Whichever step fails, nothing stays: no entry, no raised total, no queue row.
        QVERIFY(!awaitTask(c->confirm()));
        QCOMPARE(recorded.size(), 0);
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Failed to record the restock"));
        QVERIFY(ledger().isEmpty());
        QVERIFY(f.queue().isEmpty());
        QCOMPARE(storedListing("l-1").totalQuantityBought, 10);
        QVERIFY(!c->isSubmitting());
        // The form keeps what was entered, and a retry works once mended.
        awaitTask(f.db->run([table](DatabaseExecutor& ex) {
            // Dropping the trigger by the name breakWritesTo gave it mends the table.
            ex.execute(QStringLiteral("DROP TRIGGER broken_%1;").arg(table), {});
        }));
        // The same form confirms again with what it still holds: 10 + 5 = 15.
        QVERIFY(awaitTask(c->confirm()));
        QCOMPARE(storedListing("l-1").totalQuantityBought, 15);
    }

    // ---------------------------------------------------------------- history

    void historyJoinsAndFilters()
    {
        useNaira();
        insertSupplier("s-1", "ACME Ltd");
        insertSupplier("s-2", "Bello Farms");
        insertSupplier("s-9", "Quiet Supplier");
        insertStaff("st-1", kUser, QStringLiteral("Grace Okafor"));
        insertStaff("st-2", "u-2", std::nullopt);
        insertListing("l-1", "Rice 50kg", 4500000.0);
        // Seeds a ledger row timed the given number of minutes after kStamp, which sets its place
        // in the history.
        const auto entry = [&](const QString& id, const QString& listing, std::optional<QString> supplier,
                               std::optional<QString> staff, qint64 qty, std::optional<double> cost, const QString& type,
                               int minutes, std::optional<QString> notes = {}, const QString& business = kBusiness) {
            auto e = InventoryLedgerCompanion::insert(id, business, listing, qty, type, kStamp.addSecs(60 * minutes));
            e.supplierId = supplier;
            e.staffId = staff;
            e.unitCostPrice = cost;
            e.notes = notes;
            awaitTask(f.db->insert(f.db->inventoryLedger(), e));
        };
        entry("e-1", "l-1", QStringLiteral("s-1"), QStringLiteral("st-1"), 5, 4500000.0, "RESTOCK", 1, QStringLiteral("PO-1"));
        // l-gone and s-gone match no row, so their names must come from the history's fallbacks.
        entry("e-2", "l-gone", QStringLiteral("s-2"), QStringLiteral("st-2"), 2, std::nullopt, "RESTOCK", 3);
        entry("e-3", "l-1", QStringLiteral("s-gone"), std::nullopt, 1, 1250.0, "RESTOCK", 2);
        // An ADJUSTMENT, which the history leaves out.
        entry("e-4", "l-1", QStringLiteral("s-1"), std::nullopt, -1, std::nullopt, "ADJUSTMENT", 4);
        // A restock of b-2, which the history leaves out.
        entry("e-5", "l-1", QStringLiteral("s-1"), std::nullopt, 7, 100.0, "RESTOCK", 5, std::nullopt, QStringLiteral("b-2"));

        RestockHistoryController c(f.db);
        c.onInit();
        QTRY_VERIFY_WITH_TIMEOUT(c.eventsLoaded(), 10000);
        // Four options: "All Suppliers" and the three suppliers of kBusiness, s-9 included though
        // it has no restock.
        QTRY_COMPARE_WITH_TIMEOUT(c.supplierOptions().size(), 4, 10000);
        QCOMPARE(c.filter(), QStringLiteral("ALL"));
        QCOMPARE(c.supplierOptions()[0].toMap().value("name").toString(), QStringLiteral("All Suppliers"));

        const QVariantList all = c.eventEntries()->entries();
        QStringList ids;
        for (const QVariant& v : all)
            ids << v.toMap().value("id").toString();
        // Newest first; no adjustment, nothing of another business.
        QCOMPARE(ids, (QStringList{"e-2", "e-3", "e-1"}));
        // e-2, at minute 3, is the newest row shown.
        const QVariantMap missingItem = all[0].toMap();
        QCOMPARE(missingItem.value("itemName").toString(), QStringLiteral("Unknown Item"));
        QCOMPARE(missingItem.value("supplierName").toString(), QStringLiteral("Bello Farms"));
        // A staff row without a name.
        QCOMPARE(missingItem.value("staffName").toString(), QStringLiteral("Admin"));
        // e-2 has no cost, so both its cost and its total show as ₦0.00.
        QCOMPARE(missingItem.value("unitCostText").toString(), QStringLiteral("₦0.00"));
        QCOMPARE(missingItem.value("totalText").toString(), QStringLiteral("₦0.00"));
        QCOMPARE(missingItem.value("notes").toString(), QString());
        const QVariantMap missingSupplier = all[1].toMap();
        QCOMPARE(missingSupplier.value("supplierName").toString(), QStringLiteral("Unknown Supplier"));
        // A supplier id with no row gives an empty supplierId beside the Unknown Supplier name.
        QCOMPARE(missingSupplier.value("supplierId").toString(), QString());
        QCOMPARE(missingSupplier.value("staffName").toString(), QStringLiteral("Admin"));
        // 1250 minor units is ₦12.50.
        QCOMPARE(missingSupplier.value("unitCostText").toString(), QStringLiteral("₦12.50"));
        const QVariantMap full = all[2].toMap();
        QCOMPARE(full.value("itemName").toString(), QStringLiteral("Rice 50kg"));
        QCOMPARE(full.value("staffName").toString(), QStringLiteral("Grace Okafor"));
        QCOMPARE(full.value("quantity").toLongLong(), 5);
        QCOMPARE(full.value("unitCostText").toString(), QStringLiteral("₦45,000.00"));
        // 5 × 4500000 = 22500000 minor units, ₦225,000.00.
        QCOMPARE(full.value("totalText").toString(), QStringLiteral("₦225,000.00"));
        QCOMPARE(full.value("notes").toString(), QStringLiteral("PO-1"));

        // The list on show follows the filter and the rows.
        const auto shownIds = [&] {
            QStringList out;
            for (const QVariant& v : c.eventEntries()->entries())
                out << v.toMap().value("id").toString();
            return out;
        };
        c.setFilter("s-1");
        QCOMPARE(c.filteredEvents().size(), 1);
        QCOMPARE(c.filteredEvents()[0].id, QStringLiteral("e-1"));
        QCOMPARE(shownIds(), QStringList{"e-1"});
        // s-9 has no restock, so nothing shows.
        c.setFilter("s-9");
        QVERIFY(c.filteredEvents().isEmpty());
        QCOMPARE(shownIds(), QStringList());
        c.setFilter("ALL");
        QCOMPARE(c.filteredEvents().size(), 3);
        QCOMPARE(shownIds(), (QStringList{"e-2", "e-3", "e-1"}));

        // A new restock shows at once, as one row inserted above the others.
        QSignalSpy resets(c.eventEntries(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(c.eventEntries(), &QAbstractItemModel::rowsInserted);
        // e-6, at minute 9, is newer than all the others, so it goes in at the top.
        entry("e-6", "l-1", QStringLiteral("s-2"), std::nullopt, 3, 100.0, "RESTOCK", 9);
        QTRY_COMPARE_WITH_TIMEOUT(c.filteredEvents().size(), 4, 10000);
        QCOMPARE(c.filteredEvents()[0].id, QStringLiteral("e-6"));
        QCOMPARE(shownIds(), (QStringList{"e-6", "e-2", "e-3", "e-1"}));
        QCOMPARE(c.eventEntries()->count(), 4);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);

        // A supplier deleted after its restocks keeps its name on them but
        // leaves the options; a filter set to it goes back to every supplier.
        c.setFilter("s-1");
        // A companion with only deletedAt set soft-deletes s-1 through a plain table update.
        SuppliersCompanion gone;
        gone.deletedAt = kStamp;
        awaitTask(f.db->update(f.db->suppliers(), f.db->suppliers().id.equals(QStringLiteral("s-1")), gone));
        // Three options remain: All Suppliers, Bello Farms and Quiet Supplier.
        QTRY_COMPARE_WITH_TIMEOUT(c.supplierOptions().size(), 3, 10000);
        // The filter set to the deleted supplier falls back to ALL.
        QCOMPARE(c.filter(), QStringLiteral("ALL"));
        QTRY_COMPARE_WITH_TIMEOUT(c.filteredEvents().size(), 4, 10000);
        // e-1, the oldest at index 3, still carries ACME Ltd.
        QCOMPARE(c.filteredEvents()[3].supplierName, QStringLiteral("ACME Ltd"));
        c.onClose();
    }

    // Without a known business currency no figure is written in a guessed one.
    void historyWithoutCurrency()
    {
        insertListing("l-1", "Rice 50kg", 4500000.0);
        auto e = InventoryLedgerCompanion::insert("e-1", kBusiness, "l-1", 2, "RESTOCK", kStamp);
        // 2 units at 100 minor units each.
        e.unitCostPrice = 100.0;
        awaitTask(f.db->insert(f.db->inventoryLedger(), e));
        RestockHistoryController c(f.db);
        c.onInit();
        QTRY_COMPARE_WITH_TIMEOUT(c.filteredEvents().size(), 1, 10000);
        // No currency known yet, so the cost text is empty.
        QCOMPARE(c.eventEntries()->get(0).toMap().value("unitCostText").toString(), QString());
        QSignalSpy changed(&c, &RestockHistoryController::filteredEventsChanged);
        // useNaira returns only once the currency is NGN, so the history has already been told by
        // then.
        useNaira();
        QVERIFY(changed.size() >= 1);
        // 2 × 100 = 200 minor units, ₦2.00.
        QCOMPARE(c.eventEntries()->get(0).toMap().value("totalText").toString(), QStringLiteral("₦2.00"));
        c.onClose();
    }

    // A restock recorded by the form reads back in the history.
    void restockShowsInHistory()
    {
        useNaira();
        insertSupplier("s-1", "ACME Ltd");
        insertStaff("st-1", kUser, QStringLiteral("Grace"));
        insertListing("l-1", "Rice 50kg", 4500000.0);
        RestockHistoryController history(f.db);
        history.onInit();
        // The history is open before the restock, so it must pick the entry up as it arrives.
        QTRY_VERIFY_WITH_TIMEOUT(history.eventsLoaded(), 10000);
        auto form = restockForm("s-1");
        form->chooseListing("l-1");
        form->quantity()->setText("3");
        // "44,000" is refused by the cost rule, so nothing is recorded.
        form->unitCost()->setText("44,000");
        QVERIFY(!awaitTask(form->confirm()));
        // 44000.5 becomes 4400050 minor units.
        form->unitCost()->setText("44000.5");
        QVERIFY(awaitTask(form->confirm()));
        QTRY_COMPARE_WITH_TIMEOUT(history.filteredEvents().size(), 1, 10000);
        const QVariantMap shown = history.eventEntries()->get(0).toMap();
        QCOMPARE(shown.value("supplierName").toString(), QStringLiteral("ACME Ltd"));
        QCOMPARE(shown.value("staffName").toString(), QStringLiteral("Grace"));
        QCOMPARE(shown.value("unitCostText").toString(), QStringLiteral("₦44,000.50"));
        // 3 × 4400050 = 13200150 minor units, ₦132,001.50.
        QCOMPARE(shown.value("totalText").toString(), QStringLiteral("₦132,001.50"));
        form->onClose();
        history.onClose();
    }

    // Shown in local time, in the pattern of the page, whatever the zone.
    void historyDates_data()
    {
        QTest::addColumn<QDateTime>("stored");
        QTest::addColumn<QString>("utc");
        QTest::addColumn<QString>("losAngeles");
        QTest::addColumn<QString>("tokyo");
        // 23:30 UTC is 15:30 in Los Angeles and 08:30 the next day in Tokyo, so the day shown can
        // change with the zone.
        QTest::newRow("late in the UTC day") << QDateTime(QDate(2025, 3, 5), QTime(23, 30), Qt::UTC)
                                             << "Mar 5, 2025 • 11:30 PM" << "Mar 5, 2025 • 3:30 PM"
                                             << "Mar 6, 2025 • 8:30 AM";
        QTest::newRow("early afternoon") << QDateTime(QDate(2025, 3, 5), QTime(14, 7), Qt::UTC)
                                         << "Mar 5, 2025 • 2:07 PM" << "Mar 5, 2025 • 6:07 AM"
                                         << "Mar 5, 2025 • 11:07 PM";
    }
    void historyDates()
    {
        QFETCH(QDateTime, stored);
        QFETCH(QString, utc);
        QFETCH(QString, losAngeles);
        QFETCH(QString, tokyo);
        // The expected text is chosen by the TZ environment variable; any zone other than these
        // three fails the check below with the zone as its message.
        const QByteArray zone = qgetenv("TZ");
        const QString expected = zone == "America/Los_Angeles" ? losAngeles : zone == "Asia/Tokyo" ? tokyo : utc;
        QVERIFY2(zone == "UTC" || zone == "America/Los_Angeles" || zone == "Asia/Tokyo", zone.constData());
        insertListing("l-1", "Rice 50kg", 4500000.0);
        awaitTask(f.db->insert(f.db->inventoryLedger(),
                               InventoryLedgerCompanion::insert("e-1", kBusiness, "l-1", 2, "RESTOCK", stored)));
        RestockHistoryController c(f.db);
        c.onInit();
        QTRY_COMPARE_WITH_TIMEOUT(c.filteredEvents().size(), 1, 10000);
        // dateText is the stored instant in local time, written as month, day, year, a bullet and
        // a 12-hour time.
        QCOMPARE(c.eventEntries()->get(0).toMap().value("dateText").toString(), expected);
        c.onClose();
    }
};

VENDROVA_TEST_MAIN(TestSuppliers)
#include "tst_suppliers.moc"
