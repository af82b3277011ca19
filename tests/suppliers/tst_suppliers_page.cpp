// The suppliers page, its dialogs and the two restock pages in the shell,
// over a real database file: adding (and the blank-name refusal), editing
// and deleting through the dialogs, a card's details and actions, the
// restock form opened for its supplier and confirmed with the keyboard and
// mouse, and the history opened by its button with its filter.
#include <QGuiApplication>
#include <QtTest>

#include "page_harness.h"
#include "../sync/sync_fixture.h"
#include "controllers/business/suppliers/restock_form_controller.h"
#include "controllers/business/suppliers/restock_history_controller.h"
#include "controllers/business/suppliers/suppliers_controller.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "jwt.h"
#include "my_app.h"
#include "storage/database/local_queries.h"

namespace {
// A fixed creation and update time for every seeded row, so that seeded data never depends on the
// clock.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
// The token made in init carries this same business id, so the seeded listing and suppliers belong
// to the signed-in business.
const QString kBusiness = QStringLiteral("b-1");
}

// Each test slot runs between init and cleanup, with its own fixture database, signed-in session,
// navigator state and page harness.
class TestSuppliersPage : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Made in each init and reset in each cleanup, before the database it shows is torn down.
    std::unique_ptr<PageHarness> h;

    // Answers null when no item has that name, which the tests use to check that a card or view
    // has gone.
    QQuickItem* item(const QString& name) { return h->findItem(name); }
    // replaceAll leaves the suppliers page as the only page, and the test waits up to ten seconds
    // for its view and then for the stack to settle.
    void openPage()
    {
        Navigator::instance()->replaceAll(QStringLiteral("/suppliers"));
        QTRY_VERIFY_WITH_TIMEOUT(item("suppliersView") != nullptr, 10000);
        QVERIFY(h->waitIdle());
    }
    // Writes the row straight to the database, so no dialog is involved, with both times set to
    // kStamp and phone and email unset unless given.
    void insertSupplier(const QString& id, const QString& name, std::optional<QString> phone = {},
                        std::optional<QString> email = {})
    {
        auto s = SuppliersCompanion::insert(id, kBusiness, name, kStamp, kStamp);
        s.phone = phone;
        s.email = email;
        awaitTask(f.db->insert(f.db->suppliers(), s));
    }
    // Also answers soft-deleted rows: after a delete, row 0 is still read to check its deletedAt.
    QList<LocalSupplier> storedSuppliers() { return awaitTask(f.db->select(f.db->suppliers())); }
    // A missing item gives an empty string, so a comparison fails instead of dereferencing null.
    QString textOf(QQuickItem* i) { return i ? i->property("text").toString() : QString(); }

private slots:
    // Runs once for all tests: it wraps SuppliersView in a generated page, serves it as
    // "/suppliers", and registers "/base" as the start route.
    void initTestCase()
    {
        const QUrl page = PageHarness::qmlPage("import QtQuick\nimport \"qrc:/activities/business/suppliers\"\nSuppliersView { }\n",
                                               QStringLiteral("Suppliers.qml"));
        PageHarness::standInRoutes({QStringLiteral("/base")}, {{QStringLiteral("/suppliers"), {page, Navigator::Fade, {}}}});
    }
    void init()
    {
        f.setUp(false);
        // The token expires an hour from now, so it stays valid through every wait in a test, the
        // longest being twenty seconds.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(
            makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", kBusiness}, {"role", "ADMIN"}}));
        Navigator::instance()->resetForTests();
        // The one listing the restock form can offer; its cost price later fills the unit-cost
        // field.
        auto rice = ListingsCompanion::insert("l-1", kBusiness, "PRODUCT", "FIXED", "Rice 50kg", 5000000.0, "[]", kStamp,
                                              kStamp);
        rice.costPrice = 4500000.0;
        rice.totalQuantityBought = 10;
        awaitTask(f.db->insert(f.db->listings(), rice));
        h = PageHarness::open({1200, 800}, QStringLiteral("/base"));
        QVERIFY(h);
        // The database the pages' controllers find (the registry owns it).
        ServiceRegistry::instance().put(f.db, true);
        // Clears any message left from an earlier test, so a message check cannot pass on stale
        // text.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // Leaving the suppliers pages first lets their controllers leave the registry before the
        // registry is reset.
        Navigator::instance()->replaceAll(QStringLiteral("/base"));
        // Unlike QVERIFY, qFail only records the failure and does not return, so the rest of the
        // teardown still runs.
        if (!h->waitIdle())
            QTest::qFail("the page stack did not stand still after the test", __FILE__, __LINE__);
        h.reset();
        // The registry owns the database now: it goes with the registry,
        // after the push engine that reads it.
        delete f.sync;
        f.sync = nullptr;
        ServiceRegistry::instance().reset();
        // Cleared because the registry's reset has already taken the database with it.
        f.db = nullptr;
        f.tearDown();
    }

    void addSupplierThroughDialog()
    {
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(item("noSuppliers") && item("noSuppliers")->isVisible(), 10000);
        QVERIFY(h->click(item("addSupplierButton")));
        QVERIFY(h->waitForDialog("addSupplierDialog"));
        QVERIFY(h->waitIdle());
        // A blank name is refused and the dialog stays.
        QVERIFY(h->typeText(item("supplierNameInput"), "   "));
        QVERIFY(h->typeText(item("supplierPhoneInput"), "0803 555 0199"));
        QVERIFY(h->click(item("supplierSave")));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), QStringLiteral("Supplier name is required"), 10000);
        QVERIFY(h->findObject("addSupplierDialog"));
        QVERIFY(storedSuppliers().isEmpty());
        // The field already holds the three spaces, which is why the stored name at the check
        // below begins with them.
        QVERIFY(h->typeText(item("supplierNameInput"), "ACME Ltd"));
        // Enter in the name saves, as Save does.
        h->pressKey(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("addSupplierDialog") == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Supplier added successfully"));
        const QList<LocalSupplier> rows = storedSuppliers();
        QCOMPARE(rows.size(), 1);
        // Three spaces plus "ACME Ltd": the refusal treats a blank name as empty, but an accepted
        // name is stored untrimmed.
        QCOMPARE(rows[0].name, QStringLiteral("   ACME Ltd"));
        QCOMPARE(rows[0].phone, std::optional<QString>("0803 555 0199"));
        // The add also puts exactly one entry on the sync queue.
        QCOMPARE(f.queue().size(), 1);
        // The card is named by the generated id, so it is looked up from the stored row.
        QTRY_VERIFY_WITH_TIMEOUT(item("supplierCard_" + rows[0].id) != nullptr, 10000);
        QVERIFY(!item("noSuppliers")->isVisible());
    }

    void searchFiltersWhileTyping()
    {
        insertSupplier("s-1", "ACME Ltd", QStringLiteral("0803 555 0199"));
        insertSupplier("s-2", "Bello Farms", std::nullopt, QStringLiteral("bello@farms.test"));
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(item("supplierCard_s-1") && item("supplierCard_s-2"), 10000);
        QVERIFY(h->typeText(item("supplierSearch"), "farms.t"));
        QTRY_VERIFY_WITH_TIMEOUT(item("supplierCard_s-1") == nullptr, 10000);
        QVERIFY(item("supplierCard_s-2"));
        // Neither "nobody" nor "farms.tnobody" matches any supplier, so the empty state shows
        // either way.
        QVERIFY(h->typeText(item("supplierSearch"), "nobody"));
        QTRY_VERIFY_WITH_TIMEOUT(item("noSuppliers")->isVisible(), 10000);
    }

    void editAndDeleteFromCard()
    {
        insertSupplier("s-1", "ACME Ltd", QStringLiteral("0803"), QStringLiteral("old@acme.test"));
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(item("supplierHeader_s-1"), 10000);
        // Collapsed: the phone; expanded: the details and actions.
        QVERIFY(h->findByText("0803"));
        QVERIFY(h->click(item("supplierHeader_s-1")));
        QTRY_VERIFY_WITH_TIMEOUT(item("editSupplier_s-1") && item("editSupplier_s-1")->isVisible(), 10000);
        QVERIFY(h->findByText("Email: old@acme.test"));
        // The supplier was inserted with no address, and the card shows a missing field as "N/A".
        QVERIFY(h->findByText("Address: N/A"));
        QVERIFY(h->findByAccessibleName("Edit Supplier"));
        QVERIFY(h->findByAccessibleName("Delete Supplier"));

        QVERIFY(h->click(item("editSupplier_s-1")));
        QVERIFY(h->waitForDialog("editSupplierDialog"));
        QVERIFY(h->waitIdle());
        QCOMPARE(textOf(item("supplierNameInput")), QStringLiteral("ACME Ltd"));
        QCOMPARE(textOf(item("supplierEmailInput")), QStringLiteral("old@acme.test"));
        // Set directly rather than typed, so the field is truly empty; the save then stores no
        // email, not an empty one, as the next checks show.
        item("supplierEmailInput")->setProperty("text", QString());
        QVERIFY(h->click(item("supplierSave")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("editSupplierDialog") == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Supplier updated successfully"));
        QCOMPARE(storedSuppliers()[0].email, std::optional<QString>());
        QTRY_VERIFY_WITH_TIMEOUT(h->findByText("Email: N/A"), 10000);

        QVERIFY(h->click(item("deleteSupplier_s-1")));
        QVERIFY(h->waitForDialog("deleteSupplierDialog"));
        QVERIFY(h->waitIdle());
        // The confirmation names the supplier being deleted.
        QCOMPARE(textOf(item("confirmMessage")),
                 QStringLiteral("Are you sure you want to delete ACME Ltd? This action cannot be undone."));
        QVERIFY(h->click(item("confirmDelete")));
        QTRY_VERIFY_WITH_TIMEOUT(item("supplierCard_s-1") == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Deleted"));
        // Deleting is soft: the card goes, but the row stays with deletedAt set.
        QVERIFY(storedSuppliers()[0].deletedAt.has_value());
    }

    // "Restock from Supplier" opens the form with that supplier chosen; a
    // confirmed restock closes it and is listed in the history.
    void restockFromCardThenHistory()
    {
        insertSupplier("s-1", "ACME Ltd", QStringLiteral("0803"));
        insertSupplier("s-2", "Bello Farms");
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(item("supplierHeader_s-2"), 10000);
        // Opening the second supplier's card checks that the form takes the supplier from the card
        // used, not the first in the list.
        QVERIFY(h->click(item("supplierHeader_s-2")));
        QTRY_VERIFY_WITH_TIMEOUT(item("restockFromSupplier_s-2") && item("restockFromSupplier_s-2")->isVisible(), 10000);
        QVERIFY(h->click(item("restockFromSupplier_s-2")));
        QTRY_VERIFY_WITH_TIMEOUT(item("restockFormView") != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // The form's controller is in the registry only while the form page is open; it is gone
        // again once the form closes.
        auto* form = ServiceRegistry::instance().find<RestockFormController>();
        QVERIFY(form);
        QCOMPARE(form->supplierId(), QStringLiteral("s-2"));
        QTRY_COMPARE_WITH_TIMEOUT(item("restockSupplierField")->property("value").toString(), QStringLiteral("s-2"), 10000);
        // No branches: no branch picker.
        QVERIFY(!item("restockBranchField")->isVisible());

        // An empty form is refused.
        QVERIFY(h->click(item("confirmRestock")));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), QStringLiteral("Please fill in all required fields."),
                                  10000);
        // One item to pick: the single listing seeded in init.
        QTRY_VERIFY_WITH_TIMEOUT(form->listingItems()->count() == 1, 10000);
        // The item is chosen in the picker's sheet.
        Snackbar::instance()->dismiss();
        QVERIFY(h->click(item("restockItemField")));
        QVERIFY(h->waitForDialog("searchableBottomSheet"));
        QVERIFY(h->waitIdle());
        QVERIFY(h->click(item("searchableRow_l-1")));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject("searchableBottomSheet") == nullptr, 10000);
        QCOMPARE(form->listingId(), QStringLiteral("l-1"));
        // The seeded cost price 4500000.0 is shown here as "45000".
        QTRY_COMPARE_WITH_TIMEOUT(textOf(item("restockUnitCostInput")), QStringLiteral("45000"), 10000);
        QVERIFY(h->typeText(item("restockQuantityInput"), "6"));
        QVERIFY(h->typeText(item("restockNotesInput"), "Invoice 12"));
        QCOMPARE(form->notes()->text(), QStringLiteral("Invoice 12"));
        // Disabled while the entry is written.
        QVERIFY(item("confirmRestock")->isEnabled());
        // Called directly rather than clicked, so the submitting state can be seen before the
        // asynchronous write ends.
        form->confirmRestock();
        QVERIFY(form->isSubmitting());
        QVERIFY(!item("confirmRestock")->isEnabled());
        // Up to twenty seconds, with the current message as the failure text, so a refused restock
        // shows its reason.
        QTRY_VERIFY2_WITH_TIMEOUT(item("restockFormView") == nullptr, qPrintable(Snackbar::instance()->message()), 20000);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Restock Successful"));
        const auto entries = awaitTask(f.db->select(f.db->inventoryLedger()));
        QCOMPARE(entries.size(), 1);
        QCOMPARE(entries[0].supplierId, std::optional<QString>("s-2"));
        QCOMPARE(entries[0].notes, std::optional<QString>("Invoice 12"));
        // The ledger entry carries the quantity typed, 6, as a positive delta, shown on the
        // history card as "+6".
        QCOMPARE(entries[0].quantityDelta, 6);
        QVERIFY(ServiceRegistry::instance().find<RestockFormController>() == nullptr);

        QVERIFY(h->click(item("restockHistoryButton")));
        QTRY_VERIFY_WITH_TIMEOUT(item("restockHistoryView") != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("restockCard_" + entries[0].id) != nullptr, 10000);
        QVERIFY(h->findByText("Rice 50kg"));
        QVERIFY(h->findByText("Bello Farms"));
        QVERIFY(h->findByText("+6"));
        QVERIFY(h->findByText("Note: Invoice 12"));
        auto* history = ServiceRegistry::instance().find<RestockHistoryController>();
        QVERIFY(history);
        // Three options for two suppliers: one per supplier plus one more entry, and "ALL" is the
        // filter value used below.
        QTRY_COMPARE_WITH_TIMEOUT(history->supplierOptions().size(), 3, 10000);
        history->setFilter("s-1");
        // ACME Ltd (s-1) has no restocks, so filtering on it leaves the history empty.
        QTRY_VERIFY_WITH_TIMEOUT(item("noRestocks")->isVisible(), 10000);
        // The filter is set by id but shows the supplier's name.
        QCOMPARE(item("supplierFilter")->property("currentText").toString(), QStringLiteral("ACME Ltd"));
        history->setFilter("ALL");
        QTRY_VERIFY_WITH_TIMEOUT(!item("noRestocks")->isVisible(), 10000);
        // (Back closes an open message first.)
        Snackbar::instance()->dismiss();
        QVERIFY(h->click(item("backButton")));
        // Back pops the history page, and its controller leaves the registry with it.
        QTRY_VERIFY_WITH_TIMEOUT(item("restockHistoryView") == nullptr, 10000);
        QVERIFY(ServiceRegistry::instance().find<RestockHistoryController>() == nullptr);
    }
};

VENDROVA_TEST_MAIN(TestSuppliersPage)
#include "tst_suppliers_page.moc"
