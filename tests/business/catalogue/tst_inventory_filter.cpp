// The inventory grid's filtering on its own: the search keys of a listing,
// which listings a search shows, the card's second line and its approval
// badge.
#include <QGuiApplication>
#include <QtTest>

#include "controllers/business/catalogue/inventory_filter.h"
#include "test_env.h"

namespace {
// Turns a null QString into nullopt, so a row can pass QString() for a field that is not stored;
// an empty but non-null "" stays a present value, which the "empty texts count as nothing" and
// "empty" rows depend on.
std::optional<QString> opt(const QString& text) { return text.isNull() ? std::nullopt : std::optional<QString>(text); }

// The id is the name, so listings with different names get different ids; any field left at its
// default QString() becomes nullopt through opt.
LocalListing listing(const QString& name, const QString& model = {}, const QString& brand = {},
                     const QString& categoryId = {}, const QString& subcategoryId = {})
{
    LocalListing l;
    l.id = name;
    l.name = name;
    l.model = opt(model);
    l.brand = opt(brand);
    l.categoryId = opt(categoryId);
    l.subcategoryId = opt(subcategoryId);
    return l;
}

// The catalogue the search cases run over, in the grid's order.
QList<LocalListing> catalogue()
{
    // The search cases expect positions in this list: 0 Galaxy Phone, 1 Rice 1kg, 2 Éclair, 3
    // Phone Case, 4 Haircut (no model, no brand), so reordering it changes every expected index
    // list below.
    return {listing(QStringLiteral("Galaxy Phone"), QStringLiteral("S24"), QStringLiteral("Samsung")),
            listing(QStringLiteral("Rice 1kg"), QString(), QStringLiteral("Mama Gold")),
            listing(QStringLiteral("Éclair"), QStringLiteral("Choc-50%"), QString()),
            listing(QStringLiteral("Phone Case"), QStringLiteral("s24 cover"), QString()),
            listing(QStringLiteral("Haircut"))};
}
} // namespace

class TestInventoryFilter : public QObject {
    Q_OBJECT
private slots:
    void searchKeys()
    {
        // The keys come back by position: 0 the lowercased name, 1 the lowercased model, 2 the
        // brand, which is empty here because none was given.
        const InventoryFilter::SearchKeys keys =
            InventoryFilter::searchKeys(listing(QStringLiteral("Galaxy"), QStringLiteral("S24"), QString()));
        // "Galaxy" is lowercased to "galaxy", so keys are stored ready for a case-blind
        // comparison.
        QCOMPARE(keys[0], QStringLiteral("galaxy"));
        QCOMPARE(keys[1], QStringLiteral("s24"));
        QCOMPARE(keys[2], QString());
    }

    void filteredIndices_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QList<int>>("shown");
        // A query with nothing to match shows every listing in the grid's order; the blank row
        // shows that trimming happens before this test.
        QTest::newRow("empty shows all") << "" << QList<int>{0, 1, 2, 3, 4};
        QTest::newRow("blank shows all") << "   " << QList<int>{0, 1, 2, 3, 4};
        // "PHONE" matches name 0 ("Galaxy Phone") and name 3 ("Phone Case") whatever the case.
        QTest::newRow("by name, any case") << "PHONE" << QList<int>{0, 3};
        // "s24" hits the model "S24" of listing 0 and the model "s24 cover" of listing 3.
        QTest::newRow("by model") << "s24" << QList<int>{0, 3};
        QTest::newRow("by brand") << "gold" << QList<int>{1};
        // The query is trimmed to "rice" first, so the outer blanks do not have to appear in any
        // key.
        QTest::newRow("blanks around are dropped") << "  rice " << QList<int>{1};
        QTest::newRow("inner blank is kept") << "mama gold" << QList<int>{1};
        // "ÉCL" lowercases to "écl" and matches "Éclair", so case folding covers letters outside
        // ASCII.
        QTest::newRow("letters beyond ASCII ignore case") << QStringLiteral("ÉCL") << QList<int>{2};
        // "%" is compared as itself and matches the model "Choc-50%" of listing 2.
        QTest::newRow("wildcards are plain characters") << "50%" << QList<int>{2};
        // If "_" stood for any one character, "s_4" would match "s24"; the empty result shows it
        // only matches a literal underscore.
        QTest::newRow("underscore matches only itself") << "s_4" << QList<int>{};
        QTest::newRow("nothing matches") << "laptop" << QList<int>{};
    }
    void filteredIndices()
    {
        QFETCH(QString, query);
        QFETCH(QList<int>, shown);
        // One key set per listing in catalogue order, so the indices filteredIndices returns are
        // positions in catalogue().
        QList<InventoryFilter::SearchKeys> keys;
        for (const LocalListing& l : catalogue())
            keys.append(InventoryFilter::searchKeys(l));
        QCOMPARE(InventoryFilter::filteredIndices(keys, query), shown);
    }

    void filteredIndicesOfNothing()
    {
        // With no listings there is nothing to show, even for a null query, which over a non-empty
        // list shows everything.
        QVERIFY(InventoryFilter::filteredIndices({}, QString()).isEmpty());
        QVERIFY(InventoryFilter::filteredIndices({}, QStringLiteral("rice")).isEmpty());
    }

    void subtitle_data()
    {
        QTest::addColumn<QString>("brand");
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("categoryId");
        QTest::addColumn<QString>("subcategoryId");
        QTest::addColumn<QString>("subtitle");
        // The full subtitle joins brand, model and "category > subcategory" with " • ".
        QTest::newRow("everything") << "Samsung" << "S24" << "c1" << "s1" << QStringLiteral("Samsung • S24 • Phones > Android");
        QTest::newRow("nothing") << QString() << QString() << QString() << QString() << "No Brand / Category";
        QTest::newRow("empty texts count as nothing") << "" << "" << QString() << QString() << "No Brand / Category";
        QTest::newRow("brand only") << "Mama" << QString() << QString() << QString() << "Mama";
        QTest::newRow("category only") << QString() << QString() << "c1" << QString() << "Phones";
        // "gone" is not in the category map, so only the subcategory's name is shown after the
        // model, without the ">" part.
        QTest::newRow("subcategory without its category's name") << QString() << "X1" << "gone" << "s1"
                                                                  << QStringLiteral("X1 • Android");
        // Ids with no name in the maps are dropped and the brand alone remains.
        QTest::newRow("unknown names are left out") << "Mama" << QString() << "gone" << "gone" << "Mama";
    }
    void subtitle()
    {
        QFETCH(QString, brand);
        QFETCH(QString, model);
        QFETCH(QString, categoryId);
        QFETCH(QString, subcategoryId);
        QFETCH(QString, subtitle);
        // Only "c1" and "s1" have names; any other id in a row is unknown.
        const QHash<QString, QString> categories{{QStringLiteral("c1"), QStringLiteral("Phones")}};
        const QHash<QString, QString> subcategories{{QStringLiteral("s1"), QStringLiteral("Android")}};
        const LocalListing l = listing(QStringLiteral("Item"), model, brand, categoryId, subcategoryId);
        QCOMPARE(InventoryFilter::subtitle(l, categories, subcategories), subtitle);
    }

    void approvalState_data()
    {
        QTest::addColumn<QString>("status");   // null: none stored
        QTest::addColumn<QString>("state");
        // With no status stored the badge reads PENDING.
        QTest::newRow("none") << QString() << "PENDING";
        QTest::newRow("approved") << "APPROVED" << "APPROVED";
        // A lower-case stored status comes back upper-cased.
        QTest::newRow("lower case") << "rejected" << "REJECTED";
        QTest::newRow("pending") << "PENDING" << "PENDING";
        QTest::newRow("empty") << "" << "PENDING";
        // A status that is none of the listed ones reads PENDING, as does the empty one above it.
        QTest::newRow("anything else") << "IN_REVIEW" << "PENDING";
    }
    void approvalState()
    {
        QFETCH(QString, status);
        QFETCH(QString, state);
        QCOMPARE(InventoryFilter::approvalState(opt(status)), state);
    }
};

VENDROVA_TEST_MAIN(TestInventoryFilter)
#include "tst_inventory_filter.moc"
