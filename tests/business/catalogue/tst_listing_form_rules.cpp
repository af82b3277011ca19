// The listing form's rules on their own: reading typed prices and whole
// numbers, which fields each kind of listing shows, the checks of a save
// with their messages, and the values and stock list a save writes.
#include <QGuiApplication>
#include <QtTest>
#include <cmath>

#include "controllers/business/catalogue/listing_form_rules.h"
#include "test_env.h"

using Json = ListingFormRules::Json;

namespace {
// A product that passes every check: the cases change one thing.
ListingFormInput validProduct()
{
    ListingFormInput in;
    in.itemType = QStringLiteral("PRODUCT");
    in.pricingModel = QStringLiteral("FIXED");
    in.name = QStringLiteral("Rice 1kg");
    in.sellingPrice = QStringLiteral("12.50");
    in.globalCategoryId = QStringLiteral("gc1");
    in.offeredGlobalCategories = {QStringLiteral("gc1"), QStringLiteral("gc2")};
    return in;
}

// An empty id becomes nullopt, so the data rows can write "" for "none chosen".
std::optional<QString> idOrNone(const QString& id) { return id.isEmpty() ? std::nullopt : std::optional<QString>(id); }

// "key=message" pairs in key order.
QStringList pairs(const QVariantMap& errors)
{
    // QVariantMap iterates in key order, so the expected lists are in alphabetical key order; for
    // example, costPrice comes before sellingPrice.
    QStringList out;
    for (auto it = errors.cbegin(); it != errors.cend(); ++it)
        out << it.key() + QLatin1Char('=') + it.value().toString();
    return out;
}
} // namespace

class TestListingFormRules : public QObject {
    Q_OBJECT
private slots:
    // stored is the price in hundredths, so "12.50" becomes 1250.0 and a whole "3" becomes 300.0.
    void parsePrice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<double>("stored");
        QTest::newRow("two decimals") << "12.50" << true << 1250.0;
        QTest::newRow("whole") << "3" << true << 300.0;
        QTest::newRow("blanks") << " 7.5 " << true << 750.0;
        QTest::newRow("zero") << "0" << true << 0.0;
        // 0.005 is half a hundredth and rounds up to 1.
        QTest::newRow("half a minor unit rounds away from zero") << "0.005" << true << 1.0;
        // As a binary double, 2.675 is just below 2.675, so multiplying that double by 100 would
        // round to 267. The expected 268 shows that the decimal text itself is rounded.
        QTest::newRow("read from its decimal text") << "2.675" << true << 268.0;
        QTest::newRow("negative stays negative") << "-1" << true << -100.0;
        // Fourteen significant digits in hundredths, still held exactly by a double.
        QTest::newRow("large") << "123456789012.34" << true << 12345678901234.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "12a" << false << 0.0;
        // A comma is not taken as a decimal separator.
        QTest::newRow("comma") << "1,50" << false << 0.0;
    }
    void parsePrice()
    {
        QFETCH(QString, text);
        QFETCH(bool, readable);
        QFETCH(double, stored);
        const auto v = ListingFormRules::parsePrice(text);
        QCOMPARE(v.has_value(), readable);
        // The stored amount is only compared when the text was readable.
        if (v)
            QCOMPARE(*v, stored);
    }

    // Turns hundredths back into two-decimal text: 250 becomes "2.50", and 1999.5 rounds to 2000,
    // which becomes "20.00".
    void displayPrice_data()
    {
        QTest::addColumn<double>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << 250.0 << "2.50";
        QTest::newRow("zero") << 0.0 << "0.00";
        QTest::newRow("negative") << -5.0 << "-0.05";
        QTest::newRow("fraction of a minor unit") << 1999.5 << "20.00";
    }
    void displayPrice()
    {
        QFETCH(double, stored);
        QFETCH(QString, shown);
        QCOMPARE(ListingFormRules::displayPrice(stored), shown);
        // What is shown reads back as the stored whole amount.
        QCOMPARE(ListingFormRules::parsePrice(shown).value_or(-1), double(std::llround(stored)));
    }

    // Only unsigned digits are taken, after trimming blanks, up to fifteen digits. A leading "+"
    // or "-" is refused, so the -1 sentinel never clashes with a real result.
    void wholeNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("number");   // -1: none
        QTest::newRow("plain") << "12" << 12LL;
        QTest::newRow("blanks") << " 7 " << 7LL;
        QTest::newRow("zero") << "0" << 0LL;
        QTest::newRow("fifteen digits") << "123456789012345" << 123456789012345LL;
        QTest::newRow("sixteen digits") << "1234567890123456" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("decimal") << "1.5" << -1LL;
        QTest::newRow("sign") << "-3" << -1LL;
        QTest::newRow("plus") << "+3" << -1LL;
        QTest::newRow("letters") << "3x" << -1LL;
    }
    void wholeNumber()
    {
        QFETCH(QString, text);
        QFETCH(qint64, number);
        QCOMPARE(ListingFormRules::wholeNumber(text).value_or(-1), number);
    }

    // Returns the size of the change without its sign, so "-5", "+5" and "5" all give 5. Zero,
    // empty, decimal and non-numeric text are refused.
    void adjustmentQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("quantity");   // -1: refused
        QTest::newRow("plain") << "5" << 5LL;
        QTest::newRow("minus typed") << "-5" << 5LL;
        QTest::newRow("plus typed") << "+5" << 5LL;
        QTest::newRow("zero") << "0" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("decimal") << "1.5" << -1LL;
        QTest::newRow("letters") << "five" << -1LL;
    }
    void adjustmentQuantity()
    {
        QFETCH(QString, text);
        QFETCH(qint64, quantity);
        QCOMPARE(ListingFormRules::adjustmentQuantity(text).value_or(-1), quantity);
    }

    // Keys such as "package.0.price" and "stock.2" carry a row index. The rows show selling price
    // hidden under PACKAGES_TIER, cost price for products only, package prices only under
    // PACKAGES_TIER, duration for services only, stock for products only, and name everywhere.
    void fieldShown_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("pricingModel");
        QTest::addColumn<bool>("shown");
        QTest::newRow("selling price, fixed") << "sellingPrice" << "PRODUCT" << "FIXED" << true;
        QTest::newRow("selling price, packages") << "sellingPrice" << "SERVICE" << "PACKAGES_TIER" << false;
        QTest::newRow("cost price of a product") << "costPrice" << "PRODUCT" << "FIXED" << true;
        QTest::newRow("cost price of a service") << "costPrice" << "SERVICE" << "FIXED" << false;
        QTest::newRow("wholesale price, packages") << "wholesalePrice" << "PRODUCT" << "PACKAGES_TIER" << false;
        QTest::newRow("package price, packages") << "package.0.price" << "SERVICE" << "PACKAGES_TIER" << true;
        QTest::newRow("package price, fixed") << "package.1.price" << "SERVICE" << "FIXED" << false;
        QTest::newRow("duration of a service") << "duration" << "SERVICE" << "FIXED" << true;
        QTest::newRow("duration of a product") << "duration" << "PRODUCT" << "FIXED" << false;
        QTest::newRow("stock of a product") << "stock.2" << "PRODUCT" << "FIXED" << true;
        QTest::newRow("stock of a service") << "stock.0" << "SERVICE" << "FIXED" << false;
        QTest::newRow("name always") << "name" << "SERVICE" << "QUOTE_BASED" << true;
    }
    void fieldShown()
    {
        QFETCH(QString, key);
        QFETCH(QString, itemType);
        QFETCH(QString, pricingModel);
        QFETCH(bool, shown);
        QCOMPARE(ListingFormRules::fieldShown(key, itemType, pricingModel), shown);
    }

    // Each row changes validProduct and lists the expected "key=message" pairs in key order;
    // "none" means the save passes.
    void validate_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("pricingModel");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("sellingPrice");
        QTest::addColumn<QString>("costPrice");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QStringList>("packagePrices");
        QTest::addColumn<QStringList>("stockQuantities");   // every row selected
        QTest::addColumn<QString>("globalCategory");
        QTest::addColumn<QStringList>("offeredSubcategories");
        QTest::addColumn<QString>("globalSubcategory");
        QTest::addColumn<QStringList>("errors");
        const QStringList none;
        QTest::newRow("valid product") << "PRODUCT" << "FIXED" << "Rice" << "12.50" << "" << "" << none << none
                                       << "gc1" << none << "" << none;
        QTest::newRow("blank name") << "PRODUCT" << "FIXED" << "   " << "12.50" << "" << "" << none << none << "gc1"
                                    << none << "" << QStringList{"name=Name is required"};
        QTest::newRow("no selling price") << "PRODUCT" << "FIXED" << "Rice" << " " << "" << "" << none << none
                                          << "gc1" << none << ""
                                          << QStringList{"sellingPrice=Selling Price is required"};
        // "-1" is readable but negative, while "abc" is unreadable, so each price gets its own
        // message.
        QTest::newRow("unreadable and negative prices")
            << "PRODUCT" << "FIXED" << "Rice" << "abc" << "-1" << "" << none << none << "gc1" << none << ""
            << QStringList{"costPrice=Price cannot be negative", "sellingPrice=Enter a valid price (e.g. 50.00)"};
        // Zero passes both as "0" and as "0.00"; only a negative price is refused.
        QTest::newRow("a zero price is a price") << "PRODUCT" << "FIXED" << "Rice" << "0" << "0.00" << "" << none
                                                 << none << "gc1" << none << "" << none;
        // A service's cost price is not checked, so even "abc" passes.
        QTest::newRow("a service's cost is not checked") << "SERVICE" << "FIXED" << "Cut" << "10" << "abc" << ""
                                                         << none << none << "gc1" << none << "" << none;
        // "gone" is not among the offered gc1 and gc2, and it gets the same message as no category
        // at all.
        QTest::newRow("category no longer offered")
            << "PRODUCT" << "FIXED" << "Rice" << "1" << "" << "" << none << none << "gone" << none << ""
            << QStringList{"globalCategory=Global Category is required"};
        QTest::newRow("no category") << "PRODUCT" << "FIXED" << "Rice" << "1" << "" << "" << none << none << ""
                                     << none << "" << QStringList{"globalCategory=Global Category is required"};
        // Once the chosen category offers subcategories, one of them is required; an id outside
        // the offered list counts as none.
        QTest::newRow("subcategory required when offered")
            << "PRODUCT" << "FIXED" << "Rice" << "1" << "" << "" << none << none << "gc1" << QStringList{"gs1"} << ""
            << QStringList{"globalSubcategory=Global Subcategory is required"};
        QTest::newRow("subcategory of another category")
            << "PRODUCT" << "FIXED" << "Rice" << "1" << "" << "" << none << none << "gc1" << QStringList{"gs1"}
            << "gs9" << QStringList{"globalSubcategory=Global Subcategory is required"};
        QTest::newRow("offered subcategory chosen") << "PRODUCT" << "FIXED" << "Rice" << "1" << "" << "" << none
                                                    << none << "gc1" << QStringList{"gs1"} << "gs1" << none;
        // Under PACKAGES_TIER with packages, an empty selling price passes.
        QTest::newRow("packages replace the selling price")
            << "SERVICE" << "PACKAGES_TIER" << "Cut" << "" << "" << "" << QStringList{"3", "2"} << none << "gc1"
            << none << "" << none;
        // Package rows are indexed from 0: row 0 ("3") passes, row 1 is empty and row 2 is
        // negative.
        QTest::newRow("package prices are checked")
            << "SERVICE" << "PACKAGES_TIER" << "Cut" << "" << "" << "" << QStringList{"3", "", "-2"} << none << "gc1"
            << none << ""
            << QStringList{"package.1.price=Price is required", "package.2.price=Price cannot be negative"};
        // With no package rows, the PACKAGES_TIER model falls back to needing a selling price.
        QTest::newRow("packages model without packages needs a selling price")
            << "SERVICE" << "PACKAGES_TIER" << "Cut" << "" << "" << "" << none << none << "gc1" << none << ""
            << QStringList{"sellingPrice=Selling Price is required"};
        // A service duration must be whole minutes, so "4.5" is refused.
        QTest::newRow("duration in whole minutes") << "SERVICE" << "FIXED" << "Cut" << "10" << "" << "4.5" << none
                                                   << none << "gc1" << none << ""
                                                   << QStringList{"duration=Enter the duration in whole minutes"};
        QTest::newRow("a product's duration is not checked") << "PRODUCT" << "FIXED" << "Rice" << "10" << ""
                                                             << "4.5" << none << none << "gc1" << none << "" << none;
        // Row 1 is empty and passes; only row 2, "2.5", is not a whole number.
        QTest::newRow("stock quantities")
            << "PRODUCT" << "FIXED" << "Rice" << "10" << "" << "" << none << QStringList{"5", "", "2.5"} << "gc1"
            << none << "" << QStringList{"stock.2=Enter a whole number"};
        QTest::newRow("a service's stock is not checked") << "SERVICE" << "FIXED" << "Cut" << "10" << "" << ""
                                                          << none << QStringList{"x"} << "gc1" << none << "" << none;
    }
    void validate()
    {
        QFETCH(QString, itemType);
        QFETCH(QString, pricingModel);
        QFETCH(QString, name);
        QFETCH(QString, sellingPrice);
        QFETCH(QString, costPrice);
        QFETCH(QString, duration);
        QFETCH(QStringList, packagePrices);
        QFETCH(QStringList, stockQuantities);
        QFETCH(QString, globalCategory);
        QFETCH(QStringList, offeredSubcategories);
        QFETCH(QString, globalSubcategory);
        QFETCH(QStringList, errors);
        // Starting from validProduct keeps the offered categories gc1 and gc2 for every row.
        ListingFormInput in = validProduct();
        in.itemType = itemType;
        in.pricingModel = pricingModel;
        in.name = name;
        in.sellingPrice = sellingPrice;
        in.costPrice = costPrice;
        in.duration = duration;
        for (const QString& price : packagePrices)
            in.packages.append({QStringLiteral("P"), QString(), price, QString()});
        for (int i = 0; i < stockQuantities.size(); ++i)
            in.stocks.append({QStringLiteral("loc%1").arg(i), true, stockQuantities[i]});
        in.globalCategoryId = idOrNone(globalCategory);
        in.offeredGlobalSubcategories = offeredSubcategories;
        in.globalSubcategoryId = idOrNone(globalSubcategory);
        QCOMPARE(pairs(ListingFormRules::validate(in)), errors);
    }

    // Only selected stock rows are checked, so an unselected "abc" gives no error.
    void unselectedStockIsNotChecked()
    {
        ListingFormInput in = validProduct();
        in.stocks = {{QStringLiteral("a"), false, QStringLiteral("abc")}};
        QVERIFY(ListingFormRules::validate(in).isEmpty());
    }

    // Returns the message of an error whose field fieldShown hides for the given type and model.
    // Here the package price is hidden under FIXED, nothing is hidden under PACKAGES_TIER, and an
    // empty map gives nothing.
    void hiddenError()
    {
        // A package price's message while the page shows the fixed price
        // fields would go unseen; the name's is always shown.
        QVariantMap errors{{QStringLiteral("name"), QStringLiteral("Name is required")},
                           {QStringLiteral("package.0.price"), QStringLiteral("Price is required")}};
        QCOMPARE(ListingFormRules::hiddenError(errors, QStringLiteral("SERVICE"), QStringLiteral("FIXED")).value_or(QString()),
                 QStringLiteral("Price is required"));
        QVERIFY(!ListingFormRules::hiddenError(errors, QStringLiteral("SERVICE"), QStringLiteral("PACKAGES_TIER")));
        QVERIFY(!ListingFormRules::hiddenError({}, QStringLiteral("PRODUCT"), QStringLiteral("FIXED")));
    }

    // Prices are stored in hundredths. A -1 means the column holds nullopt, and an empty
    // storedPackages means the packages column is not written at all.
    void listingValues_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<QString>("pricingModel");
        QTest::addColumn<QString>("sellingPrice");
        QTest::addColumn<QString>("costPrice");
        QTest::addColumn<QString>("wholesalePrice");
        QTest::addColumn<QString>("duration");
        QTest::addColumn<QStringList>("packagePrices");   // "price/affiliate"
        QTest::addColumn<QString>("storedModel");
        QTest::addColumn<double>("storedSelling");
        QTest::addColumn<double>("storedCost");        // -1: none
        QTest::addColumn<double>("storedWholesale");   // -1: none
        QTest::addColumn<qint64>("storedDuration");    // -1: none
        QTest::addColumn<QString>("storedPackages");   // empty: not written
        const QStringList none;
        // "11.005" gives 1100.5 hundredths, which rounds to 1101; "10" gives 1000.
        QTest::newRow("fixed product") << "PRODUCT" << "FIXED" << "12.50" << "10" << "11.005" << "" << none << "FIXED"
                                       << 1250.0 << 1000.0 << 1101.0 << -1LL << "";
        // A blank cost price and an empty wholesale price are both stored as none.
        QTest::newRow("empty optional prices are none") << "PRODUCT" << "FIXED" << "1" << " " << "" << "" << none
                                                        << "FIXED" << 100.0 << -1.0 << -1.0 << -1LL << "";
        // listingValues stores 0 for an unreadable selling price; it does not refuse it.
        QTest::newRow("unreadable selling price stores 0") << "PRODUCT" << "FIXED" << "abc" << "" << "" << "" << none
                                                           << "FIXED" << 0.0 << -1.0 << -1.0 << -1LL << "";
        // For a service, the cost and wholesale prices are dropped even when typed, and the
        // duration is kept.
        QTest::newRow("service drops cost and wholesale") << "SERVICE" << "FIXED" << "20" << "10" << "15" << "45"
                                                          << none << "FIXED" << 2000.0 << -1.0 << -1.0 << 45LL << "";
        QTest::newRow("service keeps quote based") << "SERVICE" << "QUOTE_BASED" << "0" << "" << "" << "" << none
                                                   << "QUOTE_BASED" << 0.0 << -1.0 << -1.0 << -1LL << "";
        // A service with the HOURLY model is stored as FIXED; QUOTE_BASED and PACKAGES_TIER are
        // kept.
        QTest::newRow("service with another model becomes fixed") << "SERVICE" << "HOURLY" << "5" << "" << "" << ""
                                                                  << none << "FIXED" << 500.0 << -1.0 << -1.0
                                                                  << -1LL << "";
        // A duration that is not a whole number is stored as none.
        QTest::newRow("duration not whole is none") << "SERVICE" << "FIXED" << "5" << "" << "" << "4.5" << none
                                                    << "FIXED" << 500.0 << -1.0 << -1.0 << -1LL << "";
        // "3/" has an empty affiliate price, which becomes 0.0; "2/0.5" gives 200 and 50. The
        // selling price 99 is replaced by the first package's 300.
        QTest::newRow("first package sets the selling price")
            << "SERVICE" << "PACKAGES_TIER" << "99" << "" << "" << "" << QStringList{"3/", "2/0.5"} << "PACKAGES_TIER"
            << 300.0 << -1.0 << -1.0 << -1LL
            << "[{\"name\":\"P\",\"description\":\"\",\"price\":300.0,\"affiliate_price\":0.0},"
               "{\"name\":\"P\",\"description\":\"\",\"price\":200.0,\"affiliate_price\":50.0}]";
        // Unreadable package and affiliate prices are stored as 0.
        QTest::newRow("unreadable package prices store 0")
            << "SERVICE" << "PACKAGES_TIER" << "" << "" << "" << "" << QStringList{"x/y"} << "PACKAGES_TIER" << 0.0
            << -1.0 << -1.0 << -1LL << "[{\"name\":\"P\",\"description\":\"\",\"price\":0.0,\"affiliate_price\":0.0}]";
        // With no package rows, the packages column is written as "[]", and the selling price
        // comes from its own field.
        QTest::newRow("packages model without packages")
            << "SERVICE" << "PACKAGES_TIER" << "7" << "" << "" << "" << none << "PACKAGES_TIER" << 700.0 << -1.0
            << -1.0 << -1LL << "[]";
        // Unlike a service, a product does not lose its duration when written: "30" is stored as
        // 30.
        QTest::newRow("a product keeps its duration text") << "PRODUCT" << "FIXED" << "1" << "" << "" << "30" << none
                                                           << "FIXED" << 100.0 << -1.0 << -1.0 << 30LL << "";
    }
    void listingValues()
    {
        QFETCH(QString, itemType);
        QFETCH(QString, pricingModel);
        QFETCH(QString, sellingPrice);
        QFETCH(QString, costPrice);
        QFETCH(QString, wholesalePrice);
        QFETCH(QString, duration);
        QFETCH(QStringList, packagePrices);
        QFETCH(QString, storedModel);
        QFETCH(double, storedSelling);
        QFETCH(double, storedCost);
        QFETCH(double, storedWholesale);
        QFETCH(qint64, storedDuration);
        QFETCH(QString, storedPackages);
        ListingFormInput in = validProduct();
        in.itemType = itemType;
        in.pricingModel = pricingModel;
        // The name and brand are padded to show that they are trimmed when written.
        in.name = QStringLiteral("  Rice 1kg ");
        in.brand = QStringLiteral(" Mama ");
        in.sellingPrice = sellingPrice;
        in.costPrice = costPrice;
        in.wholesalePrice = wholesalePrice;
        in.duration = duration;
        in.categoryId = QStringLiteral("c1");
        in.isPublic = false;
        for (const QString& p : packagePrices)
            in.packages.append({QStringLiteral("P"), QString(), p.section(u'/', 0, 0), p.section(u'/', 1)});
        // The media are stored as a JSON array in the order given, web URL and local path alike.
        const QStringList media{QStringLiteral("https://cdn.test/a.jpg"), QStringLiteral("/home/u/b.png")};

        const ListingsCompanion c = ListingFormRules::listingValues(in, QStringLiteral("biz-1"), media);
        QCOMPARE(c.businessId.value(), QStringLiteral("biz-1"));
        QCOMPARE(c.name.value(), QStringLiteral("Rice 1kg"));
        QCOMPARE(c.brand.value(), std::optional<QString>(QStringLiteral("Mama")));
        QCOMPARE(c.itemType.value(), itemType);
        QCOMPARE(c.pricingModel.value(), storedModel);
        QCOMPARE(c.sellingPrice.value(), storedSelling);
        QCOMPARE(c.costPrice.value().value_or(-1), storedCost);
        QCOMPARE(c.wholesalePrice.value().value_or(-1), storedWholesale);
        QCOMPARE(c.durationMinutes.value().value_or(-1), storedDuration);
        QCOMPARE(c.categoryId.value(), std::optional<QString>(QStringLiteral("c1")));
        QCOMPARE(c.globalCategoryId.value(), std::optional<QString>(QStringLiteral("gc1")));
        QCOMPARE(c.isPublic.value(), false);
        const QString storedMedia = QString::fromUtf8("[\"https://cdn.test/a.jpg\",\"/home/u/b.png\"]");
        QCOMPARE(c.mediaUrls.value(), storedMedia);
        QCOMPARE(c.packages.present(), !storedPackages.isEmpty());
        if (!storedPackages.isEmpty())
            QCOMPARE(c.packages.value().value_or(QString()), storedPackages);
        // Never written through these values.
        QVERIFY(!c.id.present());
        QVERIFY(!c.storeStocks.present());
        QVERIFY(!c.totalQuantityBought.present());
        QVERIFY(!c.approvalStatus.present());
    }

    void stockList()
    {
        // Row b is unselected; rows c and d hold a decimal and empty text.
        const QList<ListingFormInput::Stock> rows{{QStringLiteral("a"), true, QStringLiteral(" 12 ")},
                                                  {QStringLiteral("b"), false, QStringLiteral("9")},
                                                  {QStringLiteral("c"), true, QStringLiteral("2.5")},
                                                  {QStringLiteral("d"), true, QString()}};
        // Keeps only the selected rows, in order. It reads each quantity trimmed as a whole
        // number, and an unreadable or empty quantity gives 0, so b is dropped and c and d get 0.
        const Json list = ListingFormRules::stockList(rows);
        const QString stored = QString::fromUtf8("[{\"location_id\":\"a\",\"quantity\":12,\"is_available\":true},"
                                              "{\"location_id\":\"c\",\"quantity\":0,\"is_available\":true},"
                                              "{\"location_id\":\"d\",\"quantity\":0,\"is_available\":true}]");
        QCOMPARE(QString::fromStdString(list.dump()), stored);
        QVERIFY(ListingFormRules::anyStockSelected(rows));
        // anyStockSelected is true once a single row is selected and false when none are.
        QVERIFY(!ListingFormRules::anyStockSelected({{QStringLiteral("b"), false, QStringLiteral("9")}}));
        // An empty row list gives an empty JSON array.
        QCOMPARE(QString::fromStdString(ListingFormRules::stockList({}).dump()), QStringLiteral("[]"));
    }
};

VENDROVA_TEST_MAIN(TestListingFormRules)
#include "tst_listing_form_rules.moc"
