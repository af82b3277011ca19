// The all-categories page against the fake backend's categories, driven
// offscreen: the icon names, the search over category and subcategory
// names, the column rule, the empty states and the tile's route.

#include <QGuiApplication>
#include <QtTest>

#include "page_harness.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "constants/installation_settings.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "helpers/icon_mapper.h"
#include "my_app.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// Ten categories: one without a name, one without an icon name, one with a
// single subcategory, one found only through a subcategory.
const QByteArray kCategories = R"({"status":"success","data":[
 {"id":"c1","name":"Phones and Tablets","material_icon_name":"devices","subcategories":[{"id":"s1","name":"Android"},{"id":"s2","name":"iPad"}]},
 {"id":"c2","name":"Electronics","material_icon_name":"computer","subcategories":[{"id":"s3","name":"Mobile Phones"}]},
 {"id":"c3","material_icon_name":"chair"},
 {"id":"c4","name":"Fashion","material_icon_name":"checkroom","subcategories":[]},
 {"id":"c5","name":"Food","material_icon_name":"restaurant"},
 {"id":"c6","name":"Cars","material_icon_name":"directions_car"},
 {"id":"c7","name":"Health","material_icon_name":"Restaurant"},
 {"id":"c8","name":"Home","material_icon_name":"house"},
 {"id":"c9","name":"Garden"},
 {"id":"c10","name":"Cleaning","material_icon_name":"dry_cleaning","subcategories":[{"id":"s4"}]}
]})";
} // namespace

// Drives the all-categories page through a PageHarness against a FakeBackend. The members h and
// home are set by openPage and belong to one test function only, because cleanup drops them again.
class TestAllCategories : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    // Rebuilt by every openPage call and reset in cleanup. tileNames, typeSearch and the page
    // tests dereference it, so openPage has to run first in each test that uses them.
    std::unique_ptr<PageHarness> h;
    // A QPointer, so it becomes null instead of dangling if the controller is destroyed outside
    // this class.
    QPointer<MarketplaceHomeController> home;

    // The backend route is registered before the page and controller exist, so the first
    // categories request already gets this answer. With status 500 and an error body, the load
    // fails instead.
    void openPage(QSize size, const QByteArray& answer, int status = 200)
    {
        m_backend.on("GET", "/api/marketplace/global-categories", status, answer);
        h = PageHarness::open(size, u"/base"_s);
        QVERIFY(h);
        // The home's controller, as the home screen registers it: its start
        // loads the categories (the feed's requests find nothing here).
        home = ServiceRegistry::instance().put(new MarketplaceHomeController(), true);
        Navigator::instance()->open(u"/marketplace-all-categories"_s);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"allCategoriesActivity"_s), 10000);
        // isLoading is also false before any load starts, so this wait alone does not prove a load
        // happened. The request count below does.
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 10000);
        // Requires exactly one categories request, so a second fetch of the same list keeps this
        // wait from passing.
        QTRY_VERIFY_WITH_TIMEOUT(m_backend.count("GET", "/api/marketplace/global-categories") == 1, 10000);
        // The short pause and waitIdle let bindings and delegates settle after the answer lands,
        // before the tests read the grid.
        QTest::qWait(100);
        QVERIFY(h->waitIdle());
    }

    // Walks categoryTile_0, categoryTile_1 and so on until the first missing index, so names come
    // in grid order and a gap ends the list. A tile without a categoryName label adds an empty
    // string, which keeps list positions equal to tile indices.
    QStringList tileNames()
    {
        QStringList names;
        for (int i = 0;; ++i) {
            QQuickItem* tile = h->findItem(u"categoryTile_%1"_s.arg(i));
            if (!tile)
                break;
            const auto labels = tile->findChildren<QQuickItem*>(u"categoryName"_s);
            names << (labels.isEmpty() ? QString() : labels.first()->property("text").toString());
        }
        return names;
    }

    // Sets the field's text property directly instead of sending key presses, so the filter reacts
    // to the text alone. A missing field fails at the QVERIFY.
    void typeSearch(const QString& text)
    {
        QQuickItem* field = h->findItem(u"categorySearchField"_s);
        QVERIFY(field);
        field->setProperty("text", text);
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes(
            {u"/base"_s}, {{u"/marketplace-category"_s, {PageHarness::standInPage(), Navigator::Slide, {}}}});
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        // Empties the request log, so openPage's check for exactly one categories request holds
        // again in the next test.
        m_backend.clearLog();
    }

    // Each known glyph name maps to itself. Anything else gives "category": a differently cased
    // name, a leading blank, an empty or absent value and a number. So getIcon neither trims nor
    // folds case.
    void iconNames_data()
    {
        QTest::addColumn<QVariant>("name");
        QTest::addColumn<QString>("icon");
        for (const char* known : {"computer", "checkroom", "work", "chair", "spa", "devices", "electrical_services",
                                  "design_services", "business_center", "house", "yard", "health_and_safety",
                                  "local_pharmacy", "dry_cleaning", "restaurant", "fastfood", "directions_car"})
            QTest::newRow(known) << QVariant(QString::fromLatin1(known)) << QString::fromLatin1(known);
        QTest::newRow("letter case counts") << QVariant(u"Restaurant"_s) << "category";
        QTest::newRow("empty") << QVariant(QString()) << "category";
        QTest::newRow("absent") << QVariant() << "category";
        QTest::newRow("unknown glyph name") << QVariant(u"smartphone"_s) << "category";
        QTest::newRow("not a text") << QVariant(42) << "category";
        QTest::newRow("blank around a known name") << QVariant(u" restaurant"_s) << "category";
    }
    void iconNames()
    {
        QFETCH(QVariant, name);
        QFETCH(QString, icon);
        QCOMPARE(IconMapper::getIcon(name), icon);
    }

    // Matching trims the query, ignores case, finds substrings anywhere and also searches
    // subcategory names. "  PHONE " hits c1 by its name and c2 by "Mobile Phones", "ipad" hits
    // only c1's subcategory, and "ash" matches inside "Fashion". A blank query keeps all ten in
    // their original order.
    void filter_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("empty: all") << "" << QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"};
        QTest::newRow("blanks only: all") << "   " << QStringList{"c1", "c2", "c3", "c4", "c5", "c6", "c7", "c8", "c9", "c10"};
        QTest::newRow("name or subcategory, trimmed, any case") << "  PHONE " << QStringList{"c1", "c2"};
        QTest::newRow("subcategory only") << "ipad" << QStringList{"c1"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
        QTest::newRow("inside a word") << "ash" << QStringList{"c4"};
    }
    void filter()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        // Parses the same fixture the backend serves, so filterCategories is checked on its own,
        // without a page.
        const Json data = Json::parse(kCategories.constData())["data"];
        QStringList got;
        for (const QVariant& v : IconMapper::filterCategories(toVariant(data).toList(), query))
            got << v.toMap().value("id").toString();
        QCOMPARE(got, ids);
    }

    // Each breakpoint counts from its lower bound: 599 gives 2 columns, 600 gives 3, 899 still 3,
    // 900 gives 4.
    void page_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("599: 2 columns") << 599 << 2;
        QTest::newRow("600: 3 columns") << 600 << 3;
        QTest::newRow("899: 3 columns") << 899 << 3;
        QTest::newRow("900: 4 columns") << 900 << 4;
    }
    void page()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        openPage({width, 800}, kCategories);
        QQuickItem* page = h->findItem(u"allCategoriesActivity"_s);
        QCOMPARE(page->property("columns").toInt(), columns);
        // The header counts every loaded category, ten here.
        QTRY_COMPARE(h->findItem(u"categoriesHeader"_s)->property("text").toString(),
                     u"Explore our full range of 10 product and service categories"_s);
        QTRY_VERIFY(tileNames().size() >= 4);
        const QStringList names = tileNames();
        // c3 has no name and its tile shows "Category" in its place.
        QCOMPARE(names.mid(0, 4), (QStringList{"Phones and Tablets", "Electronics", "Category", "Fashion"}));
        // Tiles of one row share their top; the next row starts below.
        QQuickItem* first = h->findItem(u"categoryTile_0"_s);
        QQuickItem* rowEnd = h->findItem(u"categoryTile_%1"_s.arg(columns - 1));
        QQuickItem* nextRow = h->findItem(u"categoryTile_%1"_s.arg(columns));
        QVERIFY(first && rowEnd && nextRow);
        QCOMPARE(rowEnd->mapToScene({0, 0}).y(), first->mapToScene({0, 0}).y());
        QVERIFY(nextRow->mapToScene({0, 0}).y() > first->mapToScene({0, 0}).y());
        // Tile width divided by height is 1.25 below 600 pixels and 1.35 from 600 up, within 0.02.
        const double ratio = width < 600 ? 1.25 : 1.35;
        QVERIFY(qAbs(first->width() / first->height() - ratio) < 0.02);
    }

    void tileContents()
    {
        openPage({1200, 800}, kCategories);
        QTRY_VERIFY(h->findItem(u"categoryTile_1"_s));
        const auto textIn = [&](int tile, const QString& name) {
            const auto found = h->findItem(u"categoryTile_%1"_s.arg(tile))->findChildren<QQuickItem*>(name);
            return found.isEmpty() ? QString() : found.first()->property("text").toString();
        };
        const auto shown = [&](int tile, const QString& name) {
            const auto found = h->findItem(u"categoryTile_%1"_s.arg(tile))->findChildren<QQuickItem*>(name);
            return !found.isEmpty() && found.first()->isVisible();
        };
        // The count text comes from the subcategory list's length. c1 has two, and c2 with one
        // still reads "1 subcategories". c3 without a list and c4 with an empty one hide the
        // label.
        QCOMPARE(textIn(0, u"subcategoryCount"_s), u"2 subcategories"_s);
        QCOMPARE(textIn(1, u"subcategoryCount"_s), u"1 subcategories"_s);   // no singular form
        QVERIFY(!shown(2, u"subcategoryCount"_s));   // none
        QVERIFY(!shown(3, u"subcategoryCount"_s));   // an empty list
        QCOMPARE(textIn(0, u"categoryIcon"_s), u"devices"_s);
        // Tile 6 is c7, whose "Restaurant" misses by letter case. Tile 8 is c9, which has no icon
        // name.
        QCOMPARE(textIn(6, u"categoryIcon"_s), u"category"_s);   // "Restaurant"
        QCOMPARE(textIn(8, u"categoryIcon"_s), u"category"_s);   // no icon name
    }

    void searchNarrowsTheGrid()
    {
        openPage({1200, 800}, kCategories);
        QTRY_COMPARE(tileNames().size(), 10);
        typeSearch(u"  PHONE "_s);
        // While filtering, the header still states all 10 categories, not the number shown.
        QTRY_COMPARE(tileNames(), (QStringList{"Phones and Tablets", "Electronics"}));
        QCOMPARE(h->findItem(u"categoriesHeader"_s)->property("text").toString(),
                 u"Explore our full range of 10 product and service categories"_s);
        QVERIFY(h->findItem(u"clearSearchButton"_s)->isVisible());

        typeSearch(u" zzz "_s);
        QTRY_VERIFY(h->findItem(u"categoriesNoMatch"_s)->isVisible());
        // The no-match text quotes the query exactly as typed, blanks included, while matching
        // uses the trimmed form.
        QCOMPARE(h->findItem(u"categoriesNoMatch"_s)->property("text").toString(), u"No category matches \" zzz \""_s);

        // Emits clicked directly instead of clicking with the mouse. Clearing empties the field,
        // brings back all ten tiles and hides the button.
        QMetaObject::invokeMethod(h->findItem(u"clearSearchButton"_s), "clicked");
        QTRY_COMPARE(tileNames().size(), 10);
        QCOMPARE(h->findItem(u"categorySearchField"_s)->property("text").toString(), QString());
        QVERIFY(!h->findItem(u"clearSearchButton"_s)->isVisible());
    }

    void failedLoadShowsNoCategories()
    {
        // A 500 with an error body leaves no categories. The empty state shows, the loading state
        // is hidden and the header counts 0.
        openPage({450, 800}, R"({"status":"error","message":"down"})", 500);
        QTRY_VERIFY(h->findItem(u"categoriesEmpty"_s)->isVisible());
        QCOMPARE(h->findItem(u"categoriesEmpty"_s)->property("text").toString(), u"No categories available"_s);
        QVERIFY(!h->findItem(u"categoriesLoading"_s)->isVisible());
        QCOMPARE(h->findItem(u"categoriesHeader"_s)->property("text").toString(),
                 u"Explore our full range of 0 product and service categories"_s);
    }

    // A tile opens the category page with its id and the name it shows.
    void tileOpensTheCategoryPage()
    {
        openPage({1200, 800}, kCategories);
        // Tile 2 is c3, which has no name, so the route gets the shown fallback "Category" as its
        // name next to id c3.
        QTRY_VERIFY(h->findItem(u"categoryTile_2"_s));
        QMetaObject::invokeMethod(h->findItem(u"categoryTile_2"_s), "clicked");
        QTRY_COMPARE(Navigator::instance()->currentRoute(), u"/marketplace-category"_s);
        QCOMPARE(Navigator::instance()->currentArguments(), (QVariantMap{{"id", "c3"}, {"name", "Category"}}));
    }
};

VENDROVA_TEST_MAIN(TestAllCategories)
#include "tst_all_categories.moc"
