// The marketplace cart: line keys (listing, quote, package), refusals,
// steppers, grouping by business, prices and pictures read from the copies,
// and the lines kept in a real file across a restart.
#include <QFile>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "core/service_registry.h"
#include "core/snackbar.h"
#include "services/cart_service.h"
#include "test_env.h"

namespace {
QVariantMap listing(const QString& id, const QString& business, const QString& package = {}, const QString& quote = {})
{
    QVariantMap m{{"id", id}, {"name", "Item " + id}, {"business_id", business}, {"business_name", "Shop " + business},
                  {"selling_price", 150000.0}, {"business_currency", "NGN"}};
    if (!package.isEmpty())
        m["selected_package_name"] = package;
    if (!quote.isEmpty())
        m["quote_id"] = quote;
    return m;
}

// "<id>/<package>/<quote>xN" per line, in cart order.
QStringList describe(const CartService& cart)
{
    QStringList out;
    for (const auto& item : cart.items())
        out << QStringLiteral("%1/%2/%3x%4").arg(item.listingId(), item.packageName(), item.quoteId()).arg(item.quantity);
    return out;
}
} // namespace

class TestCart : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QString path(const QString& name = QStringLiteral("cart.json")) const { return m_dir.filePath(name); }

private slots:
    // Messages are shown, not only logged.
    void initTestCase() { Snackbar::instance()->setViewAttached(true); }

    void lineKeys_data()
    {
        QTest::addColumn<QList<QVariantMap>>("added");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("same listing twice") << QList<QVariantMap>{listing("L1", "B1"), listing("L1", "B1")}
                                            << QStringList{"L1//x2"};
        QTest::newRow("two packages of one listing")
            << QList<QVariantMap>{listing("L1", "B1", "Basic"), listing("L1", "B1", "Premium"), listing("L1", "B1", "Basic")}
            << QStringList{"L1/Basic/x2", "L1/Premium/x1"};
        QTest::newRow("a quote apart from the listing")
            << QList<QVariantMap>{listing("L1", "B1"), listing("L1", "B1", {}, "Q1"), listing("L1", "B1", {}, "Q2"),
                                  listing("L1", "B1", {}, "Q1")}
            << QStringList{"L1//x1", "L1//Q1x2", "L1//Q2x1"};
        QVariantMap numericId = listing("7", "B1");
        numericId["id"] = 7;
        QTest::newRow("a numeric id equals its text") << QList<QVariantMap>{numericId, listing("7", "B1")}
                                                      << QStringList{"7//x2"};
        QVariantMap nullPackage = listing("L1", "B1");
        nullPackage["selected_package_name"] = QVariant::fromValue(nullptr);
        QTest::newRow("a null package is no package") << QList<QVariantMap>{listing("L1", "B1"), nullPackage}
                                                      << QStringList{"L1//x2"};
    }
    void lineKeys()
    {
        QFETCH(QList<QVariantMap>, added);
        QFETCH(QStringList, lines);
        CartService cart(QString{});
        for (const QVariantMap& m : added)
            QVERIFY(cart.addToCart(m));
        QCOMPARE(describe(cart), lines);
        int units = 0;
        for (const auto& item : cart.items())
            units += item.quantity;
        QCOMPARE(cart.count(), units);
        // Every addition said so.
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Added to Cart"));
        QCOMPARE(Snackbar::instance()->message(), added.last().value("name").toString() + " added to cart.");
    }

    // A record that could never be ordered is refused, with a message.
    void recordsWithoutIdsAreRefused_data()
    {
        QTest::addColumn<QVariantMap>("record");
        QVariantMap noBusiness = listing("L1", "B1");
        noBusiness.remove("business_id");
        QTest::newRow("no business id, only a name") << noBusiness;
        QVariantMap nullBusiness = listing("L1", "B1");
        nullBusiness["business_id"] = QVariant::fromValue(nullptr);
        QTest::newRow("null business id") << nullBusiness;
        QVariantMap noId = listing("L1", "B1");
        noId.remove("id");
        QTest::newRow("no listing id") << noId;
        QTest::newRow("empty business id") << listing("L1", "");
    }
    void recordsWithoutIdsAreRefused()
    {
        QFETCH(QVariantMap, record);
        QFile::remove(path());
        CartService cart(path());
        QSignalSpy changed(&cart, &CartService::changed);
        QVERIFY(!cart.addToCart(record));
        QCOMPARE(cart.lineCount(), 0);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QCOMPARE(Snackbar::instance()->message(), CartService::refusedText());
        QVERIFY(!QFile::exists(path()));
    }

    // The steppers and removal act on one line, never on its listing's
    // other packages or quotes.
    void steppersActOnOneLine()
    {
        CartService cart(QString{});
        cart.addToCart(listing("L1", "B1", "Basic"));
        cart.addToCart(listing("L1", "B1", "Premium"));
        cart.addToCart(listing("L1", "B1", {}, "Q1"));
        const QString basic = cart.items().at(0).key;
        const QString premium = cart.items().at(1).key;
        cart.incrementQuantity(basic);
        QCOMPARE(describe(cart), (QStringList{"L1/Basic/x2", "L1/Premium/x1", "L1//Q1x1"}));
        cart.decrementQuantity(basic);
        cart.decrementQuantity(premium);   // at 1: the line goes, the others stay
        QCOMPARE(describe(cart), (QStringList{"L1/Basic/x1", "L1//Q1x1"}));
        cart.removeFromCart(basic);
        QCOMPARE(describe(cart), (QStringList{"L1//Q1x1"}));
        cart.incrementQuantity("no such line");
        cart.decrementQuantity("no such line");
        QCOMPARE(describe(cart), (QStringList{"L1//Q1x1"}));
        cart.clearCart();
        QVERIFY(cart.isEmpty());
        QCOMPARE(cart.count(), 0);
    }

    // Groups come in the order each business first occurs; lines keep
    // their cart order; the group is named after its first line.
    void groupsByBusiness()
    {
        CartService cart(QString{});
        cart.addToCart(listing("A1", "B2"));
        cart.addToCart(listing("C1", "B1"));
        cart.addToCart(listing("A2", "B2"));
        QVariantMap otherName = listing("A3", "B2");
        otherName["business_name"] = "Renamed";
        cart.addToCart(otherName);
        const auto groups = cart.itemsByBusiness();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups.at(0).first, QStringLiteral("B2"));
        QStringList ids;
        for (const auto& item : groups.at(0).second)
            ids << item.listingId();
        QCOMPARE(ids, (QStringList{"A1", "A2", "A3"}));
        QCOMPARE(groups.at(1).first, QStringLiteral("B1"));
        const QVariantList shown = cart.groupsVariant();
        QCOMPARE(shown.at(0).toMap().value("businessName").toString(), QStringLiteral("Shop B2"));
        QCOMPARE(shown.at(0).toMap().value("items").toList().size(), 3);
    }

    void lineReaders_data()
    {
        QTest::addColumn<QVariantMap>("extra");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<double>("unitPrice");
        QTest::addColumn<QString>("priceText");
        QTest::addColumn<QString>("picture");
        QTest::newRow("selling price, NGN") << QVariantMap{} << QStringList{} << 1500.0 << QString("₦1,500.00") << QString();
        QTest::newRow("a quoted 0 wins") << QVariantMap{{"quoted_price", 0}} << QStringList{} << 0.0 << QString("₦0.00")
                                         << QString();
        QTest::newRow("price only, no currency: USD")
            << QVariantMap{{"price", 1999.5}} << QStringList{"selling_price", "business_currency"} << 19.995
            << QString("$20.00") << QString();
        QTest::newRow("no price at all") << QVariantMap{} << QStringList{"selling_price"} << 0.0 << QString("₦0.00")
                                         << QString();
        QTest::newRow("media list") << QVariantMap{{"media_urls", QVariantList{"http://x/1.png", "http://x/2.png"}}}
                                    << QStringList{} << 1500.0 << QString("₦1,500.00") << QString("http://x/1.png");
        QTest::newRow("media as a JSON text") << QVariantMap{{"media_urls", "[\"http://x/j.png\"]"}} << QStringList{}
                                              << 1500.0 << QString("₦1,500.00") << QString("http://x/j.png");
        QTest::newRow("undecodable media text") << QVariantMap{{"media_urls", "[not json"}} << QStringList{} << 1500.0
                                                << QString("₦1,500.00") << QString();
        QTest::newRow("image first") << QVariantMap{{"image_url", "http://x/i.png"}, {"media_urls", QVariantList{"http://x/m.png"}}}
                                     << QStringList{} << 1500.0 << QString("₦1,500.00") << QString("http://x/i.png");
    }
    void lineReaders()
    {
        QFETCH(QVariantMap, extra);
        QFETCH(QStringList, removed);
        QFETCH(double, unitPrice);
        QFETCH(QString, priceText);
        QFETCH(QString, picture);
        QVariantMap record = listing("L1", "B1");
        for (const QString& key : removed)
            record.remove(key);
        record.insert(extra);
        CartService cart(QString{});
        QVERIFY(cart.addToCart(record));
        const MarketplaceCartItem& item = cart.items().first();
        QCOMPARE(item.unitPrice(), unitPrice);
        QCOMPARE(item.pictureUrl(), picture);
        QCOMPARE(item.toVariant("USD").value("priceText").toString(), priceText);
    }

    // The lines, their order, packages, quotes and quantities come back in
    // a new instance on the same file; an emptied cart stays empty.
    void keptAcrossARestart()
    {
        QFile::remove(path());
        {
            CartService cart(path());
            cart.addToCart(listing("L1", "B1", "Basic"));
            cart.addToCart(listing("L1", "B1", "Premium"));
            cart.addToCart(listing("L1", "B1", "Basic"));
            cart.addToCart(listing("L9", "B2", {}, "Q4"));
            QVariantMap priced = listing("L5", "B2");
            priced["selling_price"] = 1999.5;
            cart.addToCart(priced);
        }
        QVERIFY(QFile::exists(path()));
        {
            CartService cart(path());
            QCOMPARE(describe(cart), (QStringList{"L1/Basic/x2", "L1/Premium/x1", "L9//Q4x1", "L5//x1"}));
            QCOMPARE(cart.items().at(3).rawPriceCents(), 1999.5);
            QCOMPARE(cart.items().at(2).businessName, QStringLiteral("Shop B2"));
            // The keys still find the lines.
            cart.decrementQuantity(cart.items().at(0).key);
            cart.removeFromCart(cart.items().at(3).key);
        }
        {
            CartService cart(path());
            QCOMPARE(describe(cart), (QStringList{"L1/Basic/x1", "L1/Premium/x1", "L9//Q4x1"}));
            cart.clearCart();
        }
        CartService cart(path());
        QVERIFY(cart.isEmpty());
    }

    // A damaged or foreign file gives an empty cart, and the next change
    // writes a good one.
    void damagedFileStartsEmpty_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"lines\":[");
        QTest::newRow("another version") << QByteArray("{\"version\":99,\"lines\":[]}");
        QTest::newRow("a list") << QByteArray("[1,2,3]");
        QTest::newRow("a line without an id")
            << QByteArray("{\"version\":1,\"lines\":[{\"listing\":{\"name\":\"x\"},\"business_id\":\"B1\",\"quantity\":2}]}");
    }
    void damagedFileStartsEmpty()
    {
        QFETCH(QByteArray, content);
        QFile file(path("damaged.json"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        CartService cart(path("damaged.json"));
        QVERIFY(cart.isEmpty());
        cart.addToCart(listing("L1", "B1"));
        CartService again(path("damaged.json"));
        QCOMPARE(describe(again), QStringList{"L1//x1"});
    }

    // One cart for the program: the first user registers it permanently,
    // later users get the same one, and no route's end removes it.
    void onePermanentCart()
    {
        ServiceRegistry::instance().reset();
        CartService* first = CartService::instance();
        QCOMPARE(CartService::instance(), first);
        QCOMPARE(ServiceRegistry::instance().permanentRegistrations(), QStringList{"CartService"});
        QVERIFY(!ServiceRegistry::instance().remove<CartService>());
        QCOMPARE(ServiceRegistry::instance().find<CartService>(), first);
        QCOMPARE(first->filePath(), CartService::defaultFilePath());
        ServiceRegistry::instance().reset();
    }
};

VENDROVA_TEST_MAIN(TestCart)
#include "tst_cart.moc"
