// The counter sale's arithmetic on its own: list prices under each price
// list, subtotal, VAT, the voucher's capped discount and the total in
// whole minor units, and the below-cost check of a line.
#include <QGuiApplication>
#include <QtTest>
#include <limits>

#include "controllers/business/pos/pos_pricing.h"
#include "test_env.h"

namespace {
// Builds a listing with a fixed id and name, so a test row sets only the prices and the item type;
// an absent wholesale or cost price stays std::nullopt.
LocalListing listing(double selling, std::optional<double> wholesale = std::nullopt,
                     std::optional<double> cost = std::nullopt, const QString& itemType = QStringLiteral("PRODUCT"))
{
    LocalListing l;
    l.id = QStringLiteral("L1");
    l.name = QStringLiteral("Rice");
    l.itemType = itemType;
    l.sellingPrice = selling;
    l.wholesalePrice = wholesale;
    l.costPrice = cost;
    return l;
}

// A cart line whose listing's selling price is the line price turned into a double; the line
// itself holds the price in whole minor units as a qint64.
PosCartItem line(qint64 price, qint64 quantity, std::optional<double> cost = std::nullopt,
                 const QString& itemType = QStringLiteral("PRODUCT"))
{
    PosCartItem item;
    item.listing = listing(double(price), std::nullopt, cost, itemType);
    item.price = price;
    item.quantity = quantity;
    return item;
}

constexpr double kNone = -1;   // no wholesale or cost price in a table row
// Turns the table's kNone back into an absent price, so a row cannot give a real price of exactly
// -1; the rows with -500 still reach the code as a present negative price.
std::optional<double> opt(double v) { return v == kNone ? std::nullopt : std::optional<double>(v); }
} // namespace

// Each slot named x_data supplies rows that QtTest runs through the slot x one by one, read back
// with QFETCH; a slot without one runs once.
class TestPosPricing : public QObject {
    Q_OBJECT
private slots:
    void pricingModeName()
    {
        // The :: reaches the free function pricingModeName rather than this slot of the same name.
        QCOMPARE(::pricingModeName(PricingMode::selling), QStringLiteral("selling"));
        QCOMPARE(::pricingModeName(PricingMode::wholesale), QStringLiteral("wholesale"));
    }

    // In wholesale mode the wholesale price is used when present, even when it is 0 (it gives 0),
    // and the selling price only when it is absent; the stored double is rounded to whole minor
    // units.
    void listPrice_data()
    {
        QTest::addColumn<bool>("wholesaleMode");
        QTest::addColumn<double>("selling");
        QTest::addColumn<double>("wholesale");
        QTest::addColumn<qint64>("price");
        QTest::newRow("selling list") << false << 1500.0 << 1200.0 << 1500LL;
        QTest::newRow("wholesale list") << true << 1500.0 << 1200.0 << 1200LL;
        QTest::newRow("wholesale list, no wholesale price") << true << 1500.0 << kNone << 1500LL;
        QTest::newRow("wholesale price of zero is a price") << true << 1500.0 << 0.0 << 0LL;
        QTest::newRow("zero selling price") << false << 0.0 << kNone << 0LL;
        QTest::newRow("a stored half rounds away from zero") << false << 1999.5 << kNone << 2000LL;
        // Wholesale mode, so the 10.0 selling price is ignored and 1999.49 is read, giving 1999.
        QTest::newRow("below a half rounds down") << true << 10.0 << 1999.49 << 1999LL;
        QTest::newRow("large amount") << false << 90000000000000.0 << kNone << 90000000000000LL;
        // NaN gives 0 here, whereas readListPrice refuses the same value (its "not a number" row).
        QTest::newRow("not a number") << false << std::numeric_limits<double>::quiet_NaN() << kNone << 0LL;
    }
    void listPrice()
    {
        QFETCH(bool, wholesaleMode);
        QFETCH(double, selling);
        QFETCH(double, wholesale);
        QFETCH(qint64, price);
        const PricingMode mode = wholesaleMode ? PricingMode::wholesale : PricingMode::selling;
        QCOMPARE(PosPricing::listPrice(listing(selling, opt(wholesale)), mode), price);
    }

    // A stored price that is no amount gives no list price (the line shows
    // 0 with its reason), in either price list; a wholesale price that is
    // no amount is not replaced by the selling price.
    void readListPrice_data()
    {
        QTest::addColumn<bool>("wholesaleMode");
        QTest::addColumn<double>("selling");
        QTest::addColumn<double>("wholesale");
        QTest::addColumn<qint64>("price");   // -1: none
        QTest::addColumn<QString>("problem");
        // The first text is for a stored value that is no amount (too large, negative or NaN), the
        // second for a stored zero.
        const QString unusable = QStringLiteral("Its catalogue price cannot be used. Set a price to sell it.");
        const QString none = QStringLiteral("It has no price. Set a price to sell it.");
        QTest::newRow("a price") << false << 1500.0 << kNone << 1500LL << QString();
        QTest::newRow("1e30") << false << 1e30 << kNone << -1LL << unusable;
        QTest::newRow("1.7e308") << false << 1.7e308 << kNone << -1LL << unusable;
        QTest::newRow("-500") << false << -500.0 << kNone << -1LL << unusable;
        QTest::newRow("not a number") << false << std::numeric_limits<double>::quiet_NaN() << kNone << -1LL << unusable;
        // 9e14 is still read as a price, while 1e30 and 1.7e308 are refused.
        QTest::newRow("at the money limit") << false << 900000000000000.0 << kNone << 900000000000000LL << QString();
        QTest::newRow("0") << false << 0.0 << kNone << 0LL << none;
        // In wholesale mode only the wholesale price is read: a bad one is refused even beside a
        // good selling price, and a bad selling price does not matter beside a good wholesale one.
        QTest::newRow("wholesale -500, selling fine") << true << 1500.0 << -500.0 << -1LL << unusable;
        QTest::newRow("wholesale fine, selling 1e30") << true << 1e30 << 1200.0 << 1200LL << QString();
    }
    void readListPrice()
    {
        QFETCH(bool, wholesaleMode);
        QFETCH(double, selling);
        QFETCH(double, wholesale);
        QFETCH(qint64, price);
        QFETCH(QString, problem);
        const PricingMode mode = wholesaleMode ? PricingMode::wholesale : PricingMode::selling;
        const LocalListing l = listing(selling, opt(wholesale));
        const auto read = PosPricing::readListPrice(l, mode);
        // value_or(-1) maps a refused read onto the table's -1.
        QCOMPARE(read.value_or(-1), price);
        PosCartItem item;
        item.listing = l;
        // The item is built as a refused read would leave it, price 0 with listPriceRefused set,
        // so priceProblem can tell a refused price from a stored zero, which gets the second text.
        item.price = read.value_or(0);
        item.listPriceRefused = !read;
        QCOMPARE(PosPricing::priceProblem(item), problem);
        // A price set by hand answers for itself.
        item.priceSetByHand = true;
        QCOMPARE(PosPricing::priceProblem(item), QString());
    }

    // Text that does not parse to a finite number, once the blanks are trimmed, gives 100, meaning
    // no cap below the whole amount; zero and negatives come back as typed, and voucherDiscount
    // turns them into no discount.
    void maxUsagePercent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("percent");
        QTest::newRow("empty: no cap below the whole") << "" << 100.0;
        QTest::newRow("blank") << "   " << 100.0;
        QTest::newRow("unreadable") << "ten" << 100.0;
        QTest::newRow("infinite") << "inf" << 100.0;
        QTest::newRow("not a number") << "nan" << 100.0;
        QTest::newRow("whole") << "10" << 10.0;
        QTest::newRow("blanks around") << " 12.5 " << 12.5;
        QTest::newRow("zero") << "0" << 0.0;
        QTest::newRow("negative as typed") << "-5" << -5.0;
    }
    void maxUsagePercent()
    {
        QFETCH(QString, text);
        QFETCH(double, percent);
        QCOMPARE(PosPricing::maxUsagePercent(text), percent);
    }

    // The discount is the cap, base times maxUsage percent rounded to minor units, limited by the
    // balance and never below 0: 21500 at 10 % caps at 2150, under a balance of 5000 that gives
    // 2150, under a balance of 1000 it gives 1000.
    void voucherDiscount_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint64>("base");   // subtotal + VAT
        QTest::addColumn<double>("maxUsage");
        QTest::addColumn<qint64>("discount");
        QTest::newRow("capped by the usage") << 5000LL << 21500LL << 10.0 << 2150LL;
        QTest::newRow("capped by the balance") << 1000LL << 21500LL << 10.0 << 1000LL;
        QTest::newRow("whole amount at 100 %") << 50000LL << 21500LL << 100.0 << 21500LL;
        QTest::newRow("empty cart: nothing to discount") << 5000LL << 0LL << 100.0 << 0LL;
        QTest::newRow("zero balance") << 0LL << 21500LL << 100.0 << 0LL;
        QTest::newRow("negative balance") << -300LL << 21500LL << 100.0 << 0LL;
        QTest::newRow("zero usage") << 5000LL << 21500LL << 0.0 << 0LL;
        QTest::newRow("negative usage") << 5000LL << 21500LL << -10.0 << 0LL;
        // 1 at 50 % is 0.5, rounded to 1.
        QTest::newRow("cap rounds half away from zero") << 5000LL << 1LL << 50.0 << 1LL;
        // 333 at 7.5 % is 24.975, rounded to 25.
        QTest::newRow("fractional usage") << 100000LL << 333LL << 7.5 << 25LL;
        // 9e13 at 50 % must come out exact, 4.5e13.
        QTest::newRow("large amounts") << 900000000000000LL << 90000000000000LL << 50.0 << 45000000000000LL;
    }
    void voucherDiscount()
    {
        QFETCH(qint64, balance);
        QFETCH(qint64, base);
        QFETCH(double, maxUsage);
        QFETCH(qint64, discount);
        QCOMPARE(PosPricing::voucherDiscount(balance, base, maxUsage), discount);
    }

    void totals_data()
    {
        QTest::addColumn<QList<qint64>>("prices");
        QTest::addColumn<QList<qint64>>("quantities");
        QTest::addColumn<double>("vatPercentage");
        QTest::addColumn<qint64>("balance");   // -1: no voucher applied
        QTest::addColumn<QString>("maxUsage");
        QTest::addColumn<qint64>("subtotal");
        QTest::addColumn<qint64>("vat");
        QTest::addColumn<qint64>("discount");
        QTest::addColumn<qint64>("total");
        using L = QList<qint64>;
        QTest::newRow("empty cart") << L{} << L{} << 7.5 << -1LL << "" << 0LL << 0LL << 0LL << 0LL;
        QTest::newRow("one line, no VAT") << L{1999} << L{3} << 0.0 << -1LL << "" << 5997LL << 0LL << 0LL << 5997LL;
        QTest::newRow("lines add up") << L{1250, 99, 0} << L{2, 10, 5} << 0.0 << -1LL << "" << 3490LL << 0LL << 0LL
                                      << 3490LL;
        // Subtotal 2 × 10000 = 20000; VAT 7.5 % = 1500; base 21500; cap 10 % = 2150 under the
        // balance 5000; total 21500 - 2150 = 19350.
        QTest::newRow("VAT 7.5 % with a 10 % voucher cap")
            << L{10000} << L{2} << 7.5 << 5000LL << "10" << 20000LL << 1500LL << 2150LL << 19350LL;
        // Empty text means 100 %, so the discount takes all 21500 and the total is 0.
        QTest::newRow("empty usage caps at the whole amount")
            << L{10000} << L{2} << 7.5 << 50000LL << "" << 20000LL << 1500LL << 21500LL << 0LL;
        QTest::newRow("unreadable usage caps at the whole amount")
            << L{10000} << L{2} << 7.5 << 50000LL << "abc" << 20000LL << 1500LL << 21500LL << 0LL;
        QTest::newRow("balance below the cap")
            << L{10000} << L{2} << 7.5 << 700LL << "" << 20000LL << 1500LL << 700LL << 20800LL;
        // 333 at 7.5 % is 24.975, so VAT 25 and total 358.
        QTest::newRow("VAT rounds half away from zero")
            << L{333} << L{1} << 7.5 << -1LL << "" << 333LL << 25LL << 0LL << 358LL;
        QTest::newRow("VAT below a half rounds down")
            << L{1} << L{1} << 49.0 << -1LL << "" << 1LL << 0LL << 0LL << 1LL;
        // 10000 at 12.345 % is exactly 1234.5, which must round to 1235 and not come out as 1234.
        QTest::newRow("VAT with many decimals is exact")
            << L{10000} << L{1} << 12.345 << -1LL << "" << 10000LL << 1235LL << 0LL << 11235LL;
        // 150 % of 1000 is 1500, under the balance 5000, so the discount is 1500, above the
        // amount; only the total is held at 0.
        QTest::newRow("usage above 100 % cannot take the total below 0")
            << L{1000} << L{1} << 0.0 << 5000LL << "150" << 1000LL << 0LL << 1500LL << 0LL;
        // With a base of 0 the cap is 0, so the 5000 balance takes nothing.
        QTest::newRow("voucher on an empty cart takes nothing")
            << L{} << L{} << 7.5 << 5000LL << "" << 0LL << 0LL << 0LL << 0LL;
        // 9e11 × 100 = 9e13 subtotal, VAT 10 % = 9e12, total 9.9e13, all exact in qint64.
        QTest::newRow("large amounts")
            << L{900000000000LL} << L{100} << 10.0 << -1LL << "" << 90000000000000LL << 9000000000000LL << 0LL
            << 99000000000000LL;
    }
    void totals()
    {
        QFETCH(QList<qint64>, prices);
        QFETCH(QList<qint64>, quantities);
        QFETCH(double, vatPercentage);
        QFETCH(qint64, balance);
        QFETCH(QString, maxUsage);
        QFETCH(qint64, subtotal);
        QFETCH(qint64, vat);
        QFETCH(qint64, discount);
        QFETCH(qint64, total);
        QList<PosCartItem> cart;
        // The prices and quantities lists of a row must be the same length; each pair becomes one
        // line.
        for (int i = 0; i < prices.size(); ++i)
            cart.append(line(prices[i], quantities[i]));
        // The table's -1 means no voucher applied, passed on as std::nullopt.
        const std::optional<qint64> applied = balance < 0 ? std::nullopt : std::optional<qint64>(balance);
        // The usage text goes through maxUsagePercent first, so the totals rows also cover its
        // parsing of empty and unreadable text.
        const PosPricing::Totals t =
            PosPricing::totals(cart, vatPercentage, applied, PosPricing::maxUsagePercent(maxUsage));
        QCOMPARE(t.subtotal, subtotal);
        QCOMPARE(t.vat, vat);
        QCOMPARE(t.discount, discount);
        QCOMPARE(t.total, total);
        // The single figures agree with the set.
        QCOMPARE(PosPricing::subtotal(cart), subtotal);
        // The single functions are checked against the table's expected figures, not against t, so
        // each one is tied to known numbers.
        QCOMPARE(PosPricing::vat(subtotal, vatPercentage), vat);
        QCOMPARE(PosPricing::total(subtotal, vat, discount), total);
    }

    // A product's floor is its cost price rounded to minor units, and a price strictly below the
    // floor is below cost; a product without a cost price and any service have no floor.
    void belowCost_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<double>("cost");
        QTest::addColumn<qint64>("price");
        QTest::addColumn<qint64>("floor");   // -1: none
        QTest::addColumn<bool>("below");
        QTest::newRow("product below its cost") << "PRODUCT" << 1000.0 << 999LL << 1000LL << true;
        QTest::newRow("product at its cost") << "PRODUCT" << 1000.0 << 1000LL << 1000LL << false;
        QTest::newRow("product above its cost") << "PRODUCT" << 1000.0 << 1001LL << 1000LL << false;
        QTest::newRow("product without a cost") << "PRODUCT" << kNone << 0LL << -1LL << false;
        QTest::newRow("free product with a zero cost") << "PRODUCT" << 0.0 << 0LL << 0LL << false;
        QTest::newRow("service with a cost is never blocked") << "SERVICE" << 1000.0 << 1LL << -1LL << false;
        // 999.5 rounds to a floor of 1000, so a price of 999 is below it.
        QTest::newRow("stored half of a cost rounds up") << "PRODUCT" << 999.5 << 999LL << 1000LL << true;
    }
    void belowCost()
    {
        QFETCH(QString, itemType);
        QFETCH(double, cost);
        QFETCH(qint64, price);
        QFETCH(qint64, floor);
        QFETCH(bool, below);
        // One unit per line; the listing's selling price equals the line price.
        const PosCartItem item = line(price, 1, opt(cost), itemType);
        // value_or(-1) maps an absent floor onto the table's -1.
        QCOMPARE(PosPricing::costFloor(item.listing).value_or(-1), floor);
        QCOMPARE(PosPricing::belowCost(item), below);
    }
};

VENDROVA_TEST_MAIN(TestPosPricing)
#include "tst_pos_pricing.moc"
