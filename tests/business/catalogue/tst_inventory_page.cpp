// The inventory page in the shell, offscreen, over a real database file and
// the fake backend: deleting a listing through its card menu and the
// confirmation (and cancelling it), and the category dialogs' checks and
// writes.
#include <QGuiApplication>
#include <QtTest>

#include "accessibility_checks.h"
#include "page_harness.h"
#include "../../sync/sync_fixture.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "jwt.h"
#include "my_app.h"

namespace {
// A fixed creation and update time for rows inserted here; the grid test adds seconds to it so its
// listings have a set order by time.
const QDateTime kStamp = QDateTime::fromSecsSinceEpoch(1'700'000'000);
}

class TestInventoryPage : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Set in init from the registry's put; cleanup resets the registry and only clears this
    // pointer, the test never deletes it.
    InventoryController* inventory = nullptr;
    std::unique_ptr<PageHarness> h;

    // Both look up by objectName and give nullptr while nothing of that name exists, which the
    // waits below rely on.
    QQuickItem* item(const QString& name) { return h->findItem(name); }
    QObject* dialog(const QString& name) { return h->findObject(name); }
    // Every test that looks at the page calls this first: it replaces the stack with the inventory
    // route, waits up to ten seconds for the view and then for the stack to stand still.
    void openPage()
    {
        Navigator::instance()->replaceAll(QStringLiteral("/inventory"));
        QTRY_VERIFY_WITH_TIMEOUT(item("inventoryView") != nullptr, 10000);
        QVERIFY(h->waitIdle());
    }

private slots:
    void initTestCase()
    {
        const QUrl page = PageHarness::qmlPage("import QtQuick\nimport \"qrc:/activities/business/catalogue\"\nInventoryView { }\n",
                                               QStringLiteral("Inventory.qml"));
        PageHarness::standInRoutes({QStringLiteral("/base")}, {{QStringLiteral("/inventory"), {page, Navigator::Fade, {}}}});
    }
    void init()
    {
        // Each test gets a new database file and fake backend from the fixture.
        f.setUp(false);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        // A signed-in admin of business b-1 whose token expires an hour from now, the same
        // business the listing below belongs to.
        SessionManager::setAuth(
            makeJwt({{"sub", "u-1"}, {"exp", double(now + 3600)}, {"business_id", "b-1"}, {"role", "ADMIN"}}));
        Navigator::instance()->resetForTests();
        // The page asks for the global categories; an empty success answer keeps that call from
        // failing.
        f.backend->on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
        // The one listing every test starts with, "Rice 50kg" with id l-1, written before the page
        // opens.
        awaitTask(f.db->insert(f.db->listings(), ListingsCompanion::insert("l-1", "b-1", "PRODUCT", "FIXED", "Rice 50kg",
                                                                           4500000.0, "[]", kStamp, kStamp)));
        // The harness opens an 1200 by 800 window on "/base"; if it could not, QVERIFY stops the
        // test here.
        h = PageHarness::open({1200, 800}, QStringLiteral("/base"));
        QVERIFY(h);
        // The page finds this one in the registry.
        inventory = ServiceRegistry::instance().put(new InventoryController(f.db));
        // Clears any message left by an earlier test so message checks only see this test's.
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        // The inventory page is left first, so it is gone before the harness, the registry and
        // then the fixture are torn down in that order.
        Navigator::instance()->replaceAll(QStringLiteral("/base"));
        // qFail records the failure but, unlike QVERIFY, does not return, so the harness, registry
        // and fixture are still torn down.
        if (!h->waitIdle())
            QTest::qFail("the page stack did not stand still after the test", __FILE__, __LINE__);
        h.reset();
        ServiceRegistry::instance().reset();
        inventory = nullptr;
        f.tearDown();
    }

    void deleteListingAsksFirst_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    // Walks the card menu to Delete, checks the confirmation names the listing, then either
    // confirms or cancels.
    void deleteListingAsksFirst()
    {
        QFETCH(bool, confirm);
        openPage();
        // A card's objectName carries its listing id, here l-1.
        QTRY_VERIFY_WITH_TIMEOUT(item("listingCard_l-1") != nullptr, 10000);
        QVERIFY(h->click(item("listingMenu")));
        // The Delete entry exists only once the menu has opened, so wait for it to be visible
        // before clicking.
        QTRY_VERIFY_WITH_TIMEOUT(item("listingDelete") && item("listingDelete")->isVisible(), 10000);
        QVERIFY(h->click(item("listingDelete")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("deleteListingDialog") != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("confirmMessage") != nullptr, 10000);
        QCOMPARE(item("confirmMessage")->property("text").toString(),
                 QStringLiteral("Are you sure you want to delete \"Rice 50kg\"?"));
        // Waits for the page to stand still so the click lands on the settled dialog.
        QVERIFY(h->waitIdle());
        // The data row decides which of the dialog's two buttons is pressed.
        QVERIFY(h->click(item(confirm ? "confirmDelete" : "confirmCancel")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("deleteListingDialog") == nullptr, 10000);
        if (confirm) {
            QTRY_VERIFY_WITH_TIMEOUT(item("listingCard_l-1") == nullptr, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(item("noListings") && item("noListings")->isVisible(), 10000);
            // A confirmed delete removes the card, shows the empty state and queues exactly one
            // DELETE item for the sync.
            QCOMPARE(f.queue().size(), 1);
            QCOMPARE(f.queue()[0].action, QStringLiteral("DELETE"));
        } else {
            // Gives a deletion that should not happen 300 ms to show before checking that the card
            // and the empty queue are still there.
            QTest::qWait(300);
            QVERIFY(item("listingCard_l-1") != nullptr);
            QVERIFY(f.queue().isEmpty());
        }
    }

    // The card's menu is a button to the keyboard and to a screen reader:
    // named after its listing, reached with Tab, opened with Space or
    // Enter, its entries walked with the arrows; Escape closes it and the
    // focus is on the button again, and Enter on an entry does what a click
    // does. No icon's name is read on the page.
    void cardMenuByKeyboard_data()
    {
        // Stored as int because that is the column's type; it is cast back to Qt::Key when
        // pressed.
        QTest::addColumn<int>("openKey");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Enter") << int(Qt::Key_Return);
    }
    void cardMenuByKeyboard()
    {
        QFETCH(int, openKey);
        openPage();
        QTRY_VERIFY_WITH_TIMEOUT(item("listingCard_l-1") != nullptr, 10000);
        QQuickItem* button = item("listingMenu");
        QVERIFY(button);
        // Accessibility is listened to before the button's interface is asked for and its role,
        // name and state are read.
        a11y::listen();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Button);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("More actions for Rice 50kg"));
        QVERIFY(iface->state().focusable);
        // The failure message lists every icon name that was read, so a failure shows which ones.
        const QStringList icons = a11y::iconNamesRead(h->window());
        QVERIFY2(icons.isEmpty(), qPrintable(icons.join(u", ")));

        bool reached = false;
        // Tabs at most 20 times until the menu button has the focus, so a button that can never be
        // reached fails instead of looping.
        for (int i = 0; i < 20 && !reached; ++i) {
            QTest::keyClick(h->window(), Qt::Key_Tab);
            reached = button->hasActiveFocus();
        }
        QVERIFY(reached);
        QVERIFY(iface->state().focused);
        QTest::keyClick(h->window(), Qt::Key(openKey));
        QObject* menu = nullptr;
        // The menu is kept from this lookup and reused for the second opening below.
        QTRY_VERIFY_WITH_TIMEOUT((menu = dialog("listingCardMenu")) && menu->property("opened").toBool(), 10000);
        // The first Down highlights Edit and the second Delete, so Edit comes before Delete in the
        // menu.
        QTest::keyClick(h->window(), Qt::Key_Down);
        QTRY_VERIFY(item("listingEdit")->property("highlighted").toBool());
        QTest::keyClick(h->window(), Qt::Key_Down);
        QTRY_VERIFY(item("listingDelete")->property("highlighted").toBool());
        QTest::keyClick(h->window(), Qt::Key_Escape);
        // After Escape the menu is hidden, focus is back on the button and nothing was queued.
        QTRY_VERIFY_WITH_TIMEOUT(!menu->property("visible").toBool(), 10000);
        QTRY_VERIFY(button->hasActiveFocus());
        QVERIFY(f.queue().isEmpty());

        // Again, and Delete chosen with the keyboard asks first.
        QTest::keyClick(h->window(), Qt::Key(openKey));
        QTRY_VERIFY_WITH_TIMEOUT(menu->property("opened").toBool(), 10000);
        QTest::keyClick(h->window(), Qt::Key_Down);
        QTest::keyClick(h->window(), Qt::Key_Down);
        QTRY_VERIFY(item("listingDelete")->property("highlighted").toBool());
        // Return on the highlighted Delete opens the same confirmation a click does.
        QTest::keyClick(h->window(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(dialog("deleteListingDialog") != nullptr, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(item("confirmMessage") != nullptr, 10000);
        QCOMPARE(item("confirmMessage")->property("text").toString(),
                 QStringLiteral("Are you sure you want to delete \"Rice 50kg\"?"));
        // Cancelling keeps the queue empty, which the check after it confirms.
        QVERIFY(h->click(item("confirmCancel")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("deleteListingDialog") == nullptr, 10000);
        QVERIFY(f.queue().isEmpty());
    }

    // A grid scrolled down stays where it is when a listing changes, goes
    // or comes (the listing form, the pull, a deletion): the cards update
    // in place.
    void scrolledGridStaysAfterChanges()
    {
        // Eighty more listings, l-100 to l-179 named "Item 0" to "Item 79", each one second newer
        // than the last, so l-179 is the newest; with l-1 the grid holds 81 cards.
        for (int i = 0; i < 80; ++i) {
            const QDateTime at = kStamp.addSecs(i + 1);
            awaitTask(f.db->insert(f.db->listings(),
                                   ListingsCompanion::insert(QStringLiteral("l-%1").arg(100 + i), "b-1", "PRODUCT", "FIXED",
                                                             QStringLiteral("Item %1").arg(i), 100000.0, "[]", at, at)));
        }
        openPage();
        QQuickItem* grid = item("listingsGrid");
        QVERIFY(grid);
        QTRY_COMPARE_WITH_TIMEOUT(grid->property("count").toInt(), 81, 10000);
        QVERIFY(h->waitIdle());
        // Scrolls down by setting contentY; the check that y is above 1000 shows the grid really
        // moved away from the top.
        grid->setProperty("contentY", 2000.0);
        QVERIFY(h->waitIdle());
        const qreal y = grid->property("contentY").toReal();
        QVERIFY(y > 1000);
        // One cell's height is the tolerance for the checks after a card is removed or added above
        // the view.
        const qreal cell = grid->property("cellHeight").toReal();

        // A listing in view is renamed.
        int at = -1;
        // indexAt at x 10 and 200 below the top of the view gives a card that is on screen; -1
        // would mean none is there.
        QMetaObject::invokeMethod(grid, "indexAt", Q_RETURN_ARG(int, at), Q_ARG(qreal, 10.0), Q_ARG(qreal, y + 200));
        QVERIFY(at >= 0);
        auto* model = inventory->filteredModel();
        // The id is read from the controller's filtered model at that index and the row is renamed
        // straight in the database.
        const QString id = model->data(model->index(at), InventoryListingModel::IdRole).toString();
        ListingsCompanion rename;
        rename.name = QStringLiteral("Renamed in place");
        awaitTask(f.db->update(f.db->listings(), f.db->listings().id.equals(id), rename));
        // First the controller sees the new name, then the position must be exactly the same as
        // before.
        QTRY_COMPARE_WITH_TIMEOUT(inventory->listingById(id)->name, QStringLiteral("Renamed in place"), 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(grid->property("contentY").toReal(), y);
        // The card's listingName child must show the new name, so the card was updated in place.
        QTRY_VERIFY_WITH_TIMEOUT(item("listingCard_" + id)
                                     && item("listingCard_" + id)->findChild<QQuickItem*>(QStringLiteral("listingName"))
                                     && item("listingCard_" + id)
                                                ->findChild<QQuickItem*>(QStringLiteral("listingName"))
                                                ->property("text")
                                                .toString()
                                            == QStringLiteral("Renamed in place"),
                                 10000);
        QVERIFY(h->waitIdle());
        QCOMPARE(grid->property("contentY").toReal(), y);

        // The newest listing (above the view) is deleted, and a new one comes.
        LocalRepository repository(f.db);
        // Deleting l-179, the newest, takes away one card; the position may shift, but by no more
        // than one cell height.
        awaitTask(repository.deleteListing(QStringLiteral("l-179")));
        QTRY_COMPARE_WITH_TIMEOUT(grid->property("count").toInt(), 80, 10000);
        QVERIFY(h->waitIdle());
        QVERIFY2(qAbs(grid->property("contentY").toReal() - y) <= cell,
                 qPrintable(QString::number(grid->property("contentY").toReal())));
        // A thousand seconds after kStamp is newer than every listing, so "Newest" comes first;
        // the count is back to 81 and the position again stays within one cell.
        const QDateTime later = kStamp.addSecs(1000);
        awaitTask(f.db->insert(f.db->listings(), ListingsCompanion::insert("l-new", "b-1", "PRODUCT", "FIXED", "Newest",
                                                                           100000.0, "[]", later, later)));
        QTRY_COMPARE_WITH_TIMEOUT(grid->property("count").toInt(), 81, 10000);
        QVERIFY(h->waitIdle());
        QVERIFY2(qAbs(grid->property("contentY").toReal() - y) <= cell,
                 qPrintable(QString::number(grid->property("contentY").toReal())));
    }

    // "Create" checks the trimmed name, then writes and closes with a
    // message; the new row shows in the tab.
    void addCategoryDialog()
    {
        openPage();
        QVERIFY(h->click(item("inventoryTab_Categories")));
        QTRY_VERIFY_WITH_TIMEOUT(item("categoriesTabAdd") && item("categoriesTabAdd")->isVisible(), 10000);
        QVERIFY(item("categoriesTabEmpty")->isVisible());
        QVERIFY(h->click(item("categoriesTabAdd")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("addCategoryDialog") != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // Only blanks trim to an empty name, so the required-name message shows and the dialog
        // stays open.
        QVERIFY(h->typeText(item("categoryNameInput"), "   "));
        QVERIFY(h->click(item("categorySubmit")));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), QStringLiteral("Category name is required"), 10000);
        QVERIFY(dialog("addCategoryDialog") != nullptr);
        // The trailing blanks are trimmed: the stored name is "Men's Wear" and its slug
        // "men-s-wear", with the apostrophe and the space each becoming a hyphen and the letters
        // lowercased.
        QVERIFY(h->typeText(item("categoryNameInput"), "Men's Wear  "));
        QVERIFY(h->click(item("categorySubmit")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("addCategoryDialog") == nullptr, 10000);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Success"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Category created successfully"));
        // Exactly one category was written, which also shows the blank attempt wrote nothing.
        QCOMPARE(inventory->categories().size(), 1);
        QCOMPARE(inventory->categories()[0].name, QStringLiteral("Men's Wear"));
        QCOMPARE(inventory->categories()[0].slug, QStringLiteral("men-s-wear"));
        // The tab's row objectName carries the new category's id.
        QTRY_VERIFY_WITH_TIMEOUT(item("categoriesTabRow_" + inventory->categories()[0].id) != nullptr, 10000);
    }

    // The Subcategories tab follows both lists: a renamed parent shows in
    // the card that names it, a new subcategory adds its card once while
    // the others keep theirs, and the edit dialog's parent choice shows the
    // parent.
    void subcategoriesTabFollowsTheLists()
    {
        // Drinks (c1) and, one second later, Grains (c2), with Juice (s1) under Drinks.
        awaitTask(f.db->insert(f.db->categories(), CategoriesCompanion::insert("c1", "b-1", "Drinks", "drinks", kStamp, kStamp)));
        awaitTask(f.db->insert(f.db->categories(),
                               CategoriesCompanion::insert("c2", "b-1", "Grains", "grains", kStamp.addSecs(1), kStamp.addSecs(1))));
        awaitTask(f.db->insert(f.db->subcategories(),
                               SubcategoriesCompanion::insert("s1", "b-1", "c1", "Juice", "juice", kStamp, kStamp)));
        openPage();
        QVERIFY(h->click(item("inventoryTab_Subcategories")));
        // Gives an empty string while the row or its rowSubtitle child is missing, so the timed
        // comparisons keep polling instead of crashing.
        const auto subtitle = [&](const QString& id) {
            QQuickItem* row = item("subcategoriesTabRow_" + id);
            QQuickItem* text = row ? row->findChild<QQuickItem*>(QStringLiteral("rowSubtitle")) : nullptr;
            return text ? text->property("text").toString() : QString();
        };
        // The subtitle reads "Category: <parent's name> • Slug: <slug>".
        QTRY_COMPARE_WITH_TIMEOUT(subtitle("s1"), QStringLiteral("Category: Drinks • Slug: juice"), 10000);
        // A QPointer becomes null if the card is destroyed, so comparing it later shows whether
        // s1's card was reused.
        QPointer<QQuickItem> first = item("subcategoriesTabRow_s1");

        CategoriesCompanion rename;
        rename.name = QStringLiteral("Cold Drinks");
        // Only the parent category is renamed, yet s1's card must show the new name.
        awaitTask(f.db->update(f.db->categories(), f.db->categories().id.equals("c1"), rename));
        QTRY_COMPARE_WITH_TIMEOUT(subtitle("s1"), QStringLiteral("Category: Cold Drinks • Slug: juice"), 10000);

        awaitTask(f.db->insert(f.db->subcategories(), SubcategoriesCompanion::insert("s2", "b-1", "c2", "Rice", "rice",
                                                                                     kStamp.addSecs(2), kStamp.addSecs(2))));
        QTRY_COMPARE_WITH_TIMEOUT(subtitle("s2"), QStringLiteral("Category: Grains • Slug: rice"), 10000);
        QCOMPARE(inventory->subcategoryEntries()->count(), 2);
        // s1's card is the same object as before the insert, so it was not rebuilt.
        QCOMPARE(item("subcategoriesTabRow_s1"), first.data());
        int cards = 0;
        // Counts the siblings whose objectName marks a subcategory card: exactly two means s2's
        // card was added once.
        for (QQuickItem* child : first->parentItem()->childItems())
            cards += child->objectName().startsWith(QStringLiteral("subcategoriesTabRow_")) ? 1 : 0;
        QCOMPARE(cards, 2);

        QVERIFY(h->click(item("subcategoriesTabRow_s2")->findChild<QQuickItem*>(QStringLiteral("rowEdit"))));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("editSubcategoryDialog") != nullptr, 10000);
        QVERIFY(h->waitIdle());
        // The edit dialog's parent choice shows s2's parent, Grains.
        QCOMPARE(item("parentCategory")->property("currentText").toString(), QStringLiteral("Grains"));
    }

    // Without categories the parent check answers first, whatever the name.
    void addSubcategoryNeedsParent()
    {
        // No category exists in this test, so the parent check fails even with a valid name and no
        // subcategory is written.
        openPage();
        QVERIFY(h->click(item("inventoryTab_Subcategories")));
        QTRY_VERIFY_WITH_TIMEOUT(item("subcategoriesTabAdd") && item("subcategoriesTabAdd")->isVisible(), 10000);
        QVERIFY(h->click(item("subcategoriesTabAdd")));
        QTRY_VERIFY_WITH_TIMEOUT(dialog("addSubcategoryDialog") != nullptr, 10000);
        QVERIFY(h->waitIdle());
        QVERIFY(h->typeText(item("subcategoryNameInput"), "Phones"));
        QVERIFY(h->click(item("subcategorySubmit")));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), QStringLiteral("Please select a parent category"), 10000);
        QVERIFY(dialog("addSubcategoryDialog") != nullptr);
        QVERIFY(inventory->subcategories().isEmpty());
    }
};

int main(int argc, char** argv)
{
    // Runs before the QGuiApplication exists, so whatever it sets is in place when the application
    // starts.
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    TestInventoryPage tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_inventory_page.moc"
