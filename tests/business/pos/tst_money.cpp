// The money helper: typed and stored amounts to minor units and percentages
// of them, exact for decimal fractions, rounding half away from zero.
#include <QGuiApplication>
#include <QtTest>
#include <cmath>
#include <limits>

#include "helpers/money.h"
#include "test_env.h"

// Data-driven tests: each *_data slot builds named rows and its twin slot runs once per row,
// fetching the columns by name and comparing against the row's expected value.
class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void parseMajor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minor");   // -1: refused
        QTest::newRow("whole") << "12" << 1200LL;
        QTest::newRow("two decimals") << "12.34" << 1234LL;
        // As a double 2.675 lies just below 2.675, so reading the text through a binary fraction
        // would round to 267; the row's 268 pins exact decimal reading with the half rounded up.
        QTest::newRow("a binary fraction that is exact in decimal") << "2.675" << 268LL;
        QTest::newRow("below a half") << "1.004" << 100LL;
        QTest::newRow("leading point") << ".5" << 50LL;
        QTest::newRow("trailing point") << "7." << 700LL;
        QTest::newRow("blanks") << "  1.5 " << 150LL;
        // 0.499999 of a minor unit rounds to 0 in one step; rounding first to three decimals
        // (0.005) and then to cents would wrongly give 1.
        QTest::newRow("many decimals round once") << "0.00499999" << 0LL;
        // Found by fuzzing: the digits after the eighteenth rounded the kept
        // ones up to 0.005, which then rounded up again to a cent.
        QTest::newRow("digits beyond eighteen never round twice") << "0.0049999999999999999999999" << 0LL;
        // Just above half a minor unit, so it rounds up to 1 even though every digit past the
        // eighteenth is tiny.
        QTest::newRow("digits beyond eighteen, just a half") << "0.0050000000000000000000001" << 1LL;
        // Also found by fuzzing: a negative amount is refused however far
        // after the point its first digit comes.
        QTest::newRow("negative beyond eighteen digits") << "-0.00000000000000000000001" << -1LL;
        QTest::newRow("zero") << "0" << 0LL;
        // A minus sign alone is not refused: "-0" reads as 0, while "-1" below is refused.
        QTest::newRow("minus zero") << "-0" << 0LL;
        QTest::newRow("negative") << "-1" << -1LL;
        QTest::newRow("empty") << "" << -1LL;
        QTest::newRow("letters") << "12a" << -1LL;
        QTest::newRow("comma") << "1,5" << -1LL;
        QTest::newRow("exponent") << "1e3" << -1LL;
        // Twenty nines of major units times 100 is beyond the qint64 range, so this must be
        // refused rather than wrapped.
        QTest::newRow("too large") << "99999999999999999999" << -1LL;
    }
    void parseMajor()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minor);
        const auto v = Money::parseMajor(text);
        // The refused rows carry -1, so presence is compared first and the value only when there
        // is one.
        QCOMPARE(v.has_value(), minor >= 0);
        if (v)
            QCOMPARE(*v, minor);
    }

    void fromMajor_data()
    {
        QTest::addColumn<double>("major");
        QTest::addColumn<qint64>("minor");
        QTest::newRow("2.675") << 2.675 << 268LL;
        // 1.005 times 100 in double arithmetic falls just below 100.5, so the expected 101 pins
        // that the conversion follows the decimal the double stands for.
        QTest::newRow("1.005") << 1.005 << 101LL;
        // 0.1 + 0.2 is 0.30000000000000004 as a double and must still give exactly 30.
        QTest::newRow("0.1 + 0.2") << (0.1 + 0.2) << 30LL;
        // -12.5 minor units rounds away from zero to -13, not toward +infinity.
        QTest::newRow("negative half") << -0.125 << -13LL;
        QTest::newRow("large") << 123456789.99 << 12345678999LL;
        // The money limit, 9e14 minor units, either way; beyond it, and
        // numbers that are not finite, nothing (-999 here).
        QTest::newRow("at the limit") << 9e12 << Money::kMaxMinor;
        QTest::newRow("at the negative limit") << -9e12 << -Money::kMaxMinor;
        // 9000000000000.01 major is 900000000000001 minor, one unit past kMaxMinor (9e14), so
        // nothing is returned.
        QTest::newRow("a cent beyond") << 9000000000000.01 << -999LL;
        QTest::newRow("far beyond") << 1e300 << -999LL;
        QTest::newRow("largest double") << std::numeric_limits<double>::max() << -999LL;
        QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << -999LL;
        QTest::newRow("infinity") << -std::numeric_limits<double>::infinity() << -999LL;
        // The smallest denormal is finite and within range, so it yields 0 rather than nothing.
        QTest::newRow("smallest double") << std::numeric_limits<double>::denorm_min() << 0LL;
    }
    void fromMajor()
    {
        QFETCH(double, major);
        QFETCH(qint64, minor);
        // value_or(-999) folds "nothing" into a number no row expects as a real result.
        QCOMPARE(Money::fromMajor(major).value_or(-999), minor);
    }

    void percentOf_data()
    {
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<double>("percent");
        QTest::addColumn<qint64>("result");
        // 333 × 7.5 / 100 = 24.975, which rounds to 25.
        QTest::newRow("7.5 % of 333") << 333LL << 7.5 << 25LL;
        QTest::newRow("7.5 % of 20000") << 20000LL << 7.5 << 1500LL;
        QTest::newRow("10 % of 21500") << 21500LL << 10.0 << 2150LL;
        QTest::newRow("0 %") << 999LL << 0.0 << 0LL;
        QTest::newRow("100 %") << 999LL << 100.0 << 999LL;
        // 10000 × 12.345 / 100 = 1234.5 exactly in decimal, rounded half away from zero to 1235.
        QTest::newRow("12.345 % of 10000") << 10000LL << 12.345 << 1235LL;
        // -5 × 10 / 100 = -0.5, which rounds away from zero to -1.
        QTest::newRow("half of a negative") << -5LL << 10.0 << -1LL;
        // Beyond the money limit the result is the limit of its sign, and
        // never wraps round: 5e32 % of 10,000.00 overflowed 128 bits.
        const qint64 limit = Money::kMaxMinor;
        const qint64 largest = std::numeric_limits<qint64>::max();
        const qint64 smallest = std::numeric_limits<qint64>::min();
        QTest::newRow("5e32 % of 1,000,000") << 1000000LL << 5e32 << limit;
        QTest::newRow("5e32 % of a negative") << -1000000LL << 5e32 << -limit;
        QTest::newRow("-5e32 %") << 1000000LL << -5e32 << -limit;
        QTest::newRow("5e32 % of the largest amount") << largest << 5e32 << limit;
        QTest::newRow("5e32 % of the smallest amount") << smallest << 5e32 << -limit;
        QTest::newRow("1e300 %") << 1LL << 1e300 << limit;
        QTest::newRow("largest double %") << 1LL << std::numeric_limits<double>::max() << limit;
        // 1 × 1e17 / 100 = 1e15, past the 9e14 limit, so it clamps; the next row's 1e14 stays
        // inside and is returned as is.
        QTest::newRow("1e17 % of one") << 1LL << 1e17 << limit;
        QTest::newRow("1e16 % of one") << 1LL << 1e16 << 100000000000000LL;
        // The largest qint64 times about one is still far above the limit and clamps, not wraps.
        QTest::newRow("99.999999 % of the largest amount") << largest << 99.999999 << limit;
        QTest::newRow("100 % of the limit") << limit << 100.0 << limit;
        QTest::newRow("5e32 % of nothing") << 0LL << 5e32 << 0LL;
        // NaN and infinite percentages give 0, unlike a huge finite one, which clamps to the
        // limit.
        QTest::newRow("NaN %") << 1000LL << std::numeric_limits<double>::quiet_NaN() << 0LL;
        QTest::newRow("infinite %") << 1000LL << std::numeric_limits<double>::infinity() << 0LL;
    }
    void percentOf()
    {
        QFETCH(qint64, amount);
        QFETCH(double, percent);
        QFETCH(qint64, result);
        QCOMPARE(Money::percentOf(amount, percent), result);
    }

    // The advertising sheets' truncation at and beyond the money limit.
    void truncatedMinor_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minor");   // -999: nothing
        // Truncation drops the third decimal: 12.349 gives 1234 where parseMajor's rounding would
        // give 1235.
        QTest::newRow("cut toward zero") << "12.349" << 1234LL;
        QTest::newRow("negative cut toward zero") << "-12.349" << -1234LL;
        QTest::newRow("at the limit") << "9000000000000" << Money::kMaxMinor;
        QTest::newRow("at the negative limit") << "-9000000000000" << -Money::kMaxMinor;
        QTest::newRow("a unit beyond") << "9000000000001" << -999LL;
        QTest::newRow("the largest 64-bit integer") << "9223372036854775807" << -999LL;
        // Forty digits would overflow any 64-bit step, so the row checks refusal instead of a
        // wrapped value.
        QTest::newRow("forty digits") << "1" + QString(39, u'0') << -999LL;
        QTest::newRow("four hundred digits") << "1" + QString(399, u'0') << -999LL;
        // A digit 401 places after the point is cut away, leaving a present 0 rather than nothing.
        QTest::newRow("a digit far after the point") << "0." + QString(400, u'0') + "1" << 0LL;
        QTest::newRow("exponent") << "1e5" << -999LL;
        QTest::newRow("NaN") << "NaN" << -999LL;
        QTest::newRow("infinity") << "inf" << -999LL;
    }
    void truncatedMinor()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minor);
        QCOMPARE(Money::truncatedMinor(text).value_or(-999), minor);
    }

    void fromMinorReal()
    {
        // 1999.5 and -0.5 round away from zero; NaN becomes 0 rather than an undefined integer
        // conversion.
        QCOMPARE(Money::fromMinorReal(1999.5), 2000);
        QCOMPARE(Money::fromMinorReal(1999.49), 1999);
        QCOMPARE(Money::fromMinorReal(-0.5), -1);
        QCOMPARE(Money::fromMinorReal(std::numeric_limits<double>::quiet_NaN()), 0);
    }

    // The reader of numbers from outside: each kind at and just beyond the
    // edges of its range, and the values no range holds.
    void outsideNumbers_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<bool>("read");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double inf = std::numeric_limits<double>::infinity();
        // Six rows per kind: zero and minus zero are read, while negatives, NaN, infinity and
        // 1.7e308 are refused by all three readers.
        for (const char* kind : {"amount", "percent", "quantity"}) {
            const QString k = QLatin1String(kind);
            QTest::addRow("%s 0", kind) << k << 0.0 << true;
            QTest::addRow("%s -0", kind) << k << -0.0 << true;
            QTest::addRow("%s -1", kind) << k << -1.0 << false;
            QTest::addRow("%s NaN", kind) << k << nan << false;
            QTest::addRow("%s infinity", kind) << k << inf << false;
            QTest::addRow("%s 1.7e308", kind) << k << 1.7e308 << false;
        }
        // The amount bound is 900000000000000, the same number as Money::kMaxMinor; one more is
        // refused.
        QTest::newRow("amount at the limit") << QStringLiteral("amount") << 900000000000000.0 << true;
        QTest::newRow("amount beyond the limit") << QStringLiteral("amount") << 900000000000001.0 << false;
        QTest::newRow("amount 1e30") << QStringLiteral("amount") << 1e30 << false;
        QTest::newRow("amount with a fraction") << QStringLiteral("amount") << 1999.5 << true;
        QTest::newRow("percent 100") << QStringLiteral("percent") << 100.0 << true;
        // A percentage is read only up to 100.
        QTest::newRow("percent just over 100") << QStringLiteral("percent") << 100.0001 << false;
        QTest::newRow("percent 7.5") << QStringLiteral("percent") << 7.5 << true;
        // Quantities must be whole: 2.5 is refused, 3 is read.
        QTest::newRow("quantity 2.5") << QStringLiteral("quantity") << 2.5 << false;
        QTest::newRow("quantity 3") << QStringLiteral("quantity") << 3.0 << true;
        // The double quantity bound is 9e15; the qint64 overload checked in outsideWholeQuantities
        // accepts far more.
        QTest::newRow("quantity at the limit") << QStringLiteral("quantity") << 9e15 << true;
        QTest::newRow("quantity beyond the limit") << QStringLiteral("quantity") << 9000000000000001.0 << false;
    }
    void outsideNumbers()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(bool, read);
        if (kind == QStringLiteral("amount")) {
            const auto a = Outside::amount(value);
            QCOMPARE(a.has_value(), read);
            // wholeAmount must accept and refuse exactly the same values as amount.
            QCOMPARE(Outside::wholeAmount(value).has_value(), read);
            if (a) {
                QCOMPARE(*a, value);
                // QCOMPARE treats 0.0 and -0.0 as equal, so only the sign bit shows that the -0
                // row comes back as +0.
                QVERIFY(!std::signbit(*a));
                // llround rounds half away from zero, so the 1999.5 row must give 2000.
                QCOMPARE(*Outside::wholeAmount(value), qint64(std::llround(value)));
            }
        } else if (kind == QStringLiteral("percent")) {
            const auto p = Outside::percent(value);
            QCOMPARE(p.has_value(), read);
            if (p)
                QCOMPARE(*p, value);
        } else {
            const auto q = Outside::quantity(value);
            QCOMPARE(q.has_value(), read);
            if (q)
                QCOMPARE(double(*q), value);
        }
    }

    void outsideWholeQuantities()
    {
        QCOMPARE(Outside::quantity(qint64(0)), std::optional<qint64>(0));
        // The integer overload has no 9e15 bound: the largest qint64 passes unchanged.
        QCOMPARE(Outside::quantity(std::numeric_limits<qint64>::max()),
                 std::optional<qint64>(std::numeric_limits<qint64>::max()));
        // A negative whole quantity is refused, the same as a negative double.
        QCOMPARE(Outside::quantity(qint64(-1)), std::nullopt);
    }
};

VENDROVA_TEST_MAIN(TestMoney)
#include "tst_money.moc"
