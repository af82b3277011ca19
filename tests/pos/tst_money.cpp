// The money helper: typed and stored amounts to minor units and percentages
// of them, exact for decimal fractions, rounding half away from zero.
#include <QGuiApplication>
#include <QtTest>

#include "helpers/money.h"
#include "test_env.h"

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parseMajor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minor");   // -1: refused
        QTest::newRow("whole") << "12" << 1200LL;
        QTest::newRow("two decimals") << "12.34" << 1234LL;
        // As text, 2.675 lies exactly halfway between 267 and 268 minor units, so rounding half
        // away from zero gives 268.
        QTest::newRow("a binary fraction that is exact in decimal") << "2.675" << 268LL;
        QTest::newRow("below a half") << "1.004" << 100LL;
        QTest::newRow("leading point") << ".5" << 50LL;
        QTest::newRow("trailing point") << "7." << 700LL;
        QTest::newRow("blanks") << "  1.5 " << 150LL;
        // 0.499999 minor units rounds to 0 in a single step; rounding first to 0.5 and then to 1
        // would be the double rounding ruled out here.
        QTest::newRow("many decimals round once") << "0.00499999" << 0LL;
        // Found by fuzzing: the digits after the eighteenth rounded the kept
        // ones up to 0.005, which then rounded up again to a cent.
        QTest::newRow("digits beyond eighteen never round twice") << "0.0049999999999999999999999" << 0LL;
        QTest::newRow("digits beyond eighteen, just a half") << "0.0050000000000000000000001" << 1LL;
        // Also found by fuzzing: a negative amount is refused however far
        // after the point its first digit comes.
        QTest::newRow("negative beyond eighteen digits") << "-0.00000000000000000000001" << -1LL;
        QTest::newRow("zero") << "0" << 0LL;
        // "-0" is accepted as 0, while every other minus sign in these rows is refused.
        QTest::newRow("minus zero") << "-0" << 0LL;
        QTest::newRow("negative") << "-1" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("letters") << "12a" << -1LL;
        QTest::newRow("comma") << "1,5" << -1LL;
        QTest::newRow("exponent") << "1e3" << -1LL;
        // Twenty nines lie far beyond qint64's limit of about 9.2 × 10^18, even before scaling by
        // 100.
        QTest::newRow("too large") << "99999999999999999999" << -1LL;
    }
    void parseMajor()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minor);
        const auto v = Money::parseMajor(text);
        // A value must be present exactly when the expected minor amount is 0 or above.
        QCOMPARE(v.has_value(), minor >= 0);
        if (v)
            QCOMPARE(*v, minor);
    }

    void fromMajor_data()
    {
        QTest::addColumn<double>("major");
        QTest::addColumn<qint64>("minor");
        QTest::newRow("2.675") << 2.675 << 268LL;
        // The double nearest 1.005 lies slightly below it, yet 101 is expected, the rounding of
        // decimal 1.005, not 100.
        QTest::newRow("1.005") << 1.005 << 101LL;
        // 0.1 + 0.2 gives 0.30000000000000004, which is expected as 30.
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << 30LL;
        // -0.125 is -12.5 minor units, which rounds away from zero to -13.
        QTest::newRow("negative half") << -0.125 << -13LL;
        QTest::newRow("large") << 123456789.99 << 12345678999LL;
    }
    void fromMajor()
    {
        QFETCH(double, major);
        QFETCH(qint64, minor);
        // value_or(-999) turns a refusal into a number that matches no expected row.
        QCOMPARE(Money::fromMajor(major).value_or(-999), minor);
    }

    void percentOf_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<double>("percent");
        QTest::addColumn<qint64>("result");
        // 7.5 % of 333 is 24.975, which rounds to 25.
        QTest::newRow("7.5 % of 333") << 333LL << 7.5 << 25LL;
        QTest::newRow("7.5 % of 20000") << 20000LL << 7.5 << 1500LL;
        QTest::newRow("10 % of 21500") << 21500LL << 10.0 << 2150LL;
        QTest::newRow("0 %") << 999LL << 0.0 << 0LL;
        QTest::newRow("100 %") << 999LL << 100.0 << 999LL;
        // 12.345 % of 10000 is 1234.5, a half that rounds up to 1235.
        QTest::newRow("12.345 % of 10000") << 10000LL << 12.345 << 1235LL;
        // 10 % of -5 is -0.5, which rounds away from zero to -1.
        QTest::newRow("half of a negative") << -5LL << 10.0 << -1LL;
    }
    void percentOf()
    {
        QFETCH(qint64, amount);
        QFETCH(double, percent);
        QFETCH(qint64, result);
        QCOMPARE(Money::percentOf(amount, percent), result);
    }

    void fromMinorReal()
    {
        QCOMPARE(Money::fromMinorReal(1999.5), 2000);
        QCOMPARE(Money::fromMinorReal(1999.49), 1999);
        QCOMPARE(Money::fromMinorReal(-0.5), -1);
        // NaN gives 0.
        QCOMPARE(Money::fromMinorReal(std::numeric_limits<double>::quiet_NaN()), 0);
    }
};

VENDROVA_TEST_MAIN(TestMoney)
#include "tst_money.moc"
