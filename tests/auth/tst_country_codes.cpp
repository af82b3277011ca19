// The countries of the dialling-code picker, read from the real libraries:
// known codes and names, flags, the order, the favourites and the search.
#include <QGuiApplication>
#include <QtTest>

#include "helpers/country_codes.h"
#include "test_env.h"

// Every check goes through CountryCodes' static functions. Private slots run in declaration order,
// so phoneLibraryLoadsOnFirstUse sees the process before any other slot has used the tables.
class TestCountryCodes : public QObject {
    Q_OBJECT
    static QStringList codes(const QList<CountryCode>& list)
    {
        QStringList out;
        for (const auto& c : list)
            out << c.code;
        return out;
    }

    // The libraries mapped into this process whose file name holds `part`.
    static QStringList mapped(const QString& part)
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        if (!maps.open(QIODevice::ReadOnly))
            return {QStringLiteral("(maps unreadable)")};
        QStringList out;
        for (const QByteArray& line : maps.readAll().split('\n')) {
            // With no '/', indexOf gives -1 and mid(-1) keeps the whole line; the contains('/')
            // test below then rejects it.
            const QString path = QString::fromUtf8(line.mid(line.indexOf('/')));
            if (line.contains('/') && QFileInfo(path).fileName().contains(part) && !out.contains(path))
                out << path;
        }
        return out;
    }

private slots:
    // First, before anything asks for the tables: the phone-number library
    // (with protobuf behind it) is loaded by the first use of the tables,
    // not with the application's code, which start-up loads.
    void phoneLibraryLoadsOnFirstUse()
    {
        // Proves first that the scan finds a library that is loaded, before an empty result for
        // libphonenumber is trusted.
        QVERIFY2(!mapped(QStringLiteral("vendrova_app_lib")).isEmpty(), "the application library is not mapped");
        QVERIFY2(mapped(QStringLiteral("libphonenumber")).isEmpty(), qPrintable(mapped(QStringLiteral("libphonenumber")).join(u' ')));
        QVERIFY2(mapped(QStringLiteral("libprotobuf")).isEmpty(), qPrintable(mapped(QStringLiteral("libprotobuf")).join(u' ')));
        // This look-up is the first use of the tables; after it, libphonenumber must appear among
        // the mapped libraries.
        QVERIFY(CountryCodes::find(QStringLiteral("NG")));
        QVERIFY(!mapped(QStringLiteral("libphonenumber")).isEmpty());
    }

    void knownCountries_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dialCode");
        QTest::addColumn<QString>("name");
        QTest::newRow("US") << "US" << "+1" << "United States";
        QTest::newRow("CA shares +1") << "CA" << "+1" << "Canada";
        QTest::newRow("NG") << "NG" << "+234" << "Nigeria";
        QTest::newRow("GB") << "GB" << "+44" << "United Kingdom";
        QTest::newRow("DE") << "DE" << "+49" << "Germany";
        QTest::newRow("CI with its accent") << "CI" << "+225" << QString::fromUtf8("Côte d’Ivoire");
        QTest::newRow("AX") << "AX" << "+358" << QString::fromUtf8("Åland Islands");
        QTest::newRow("lower-case look-up") << "gh" << "+233" << "Ghana";
    }
    // The code may be given in lower case ("gh"); the country found carries it in upper case.
    void knownCountries()
    {
        QFETCH(QString, code);
        QFETCH(QString, dialCode);
        QFETCH(QString, name);
        const auto country = CountryCodes::find(code);
        QVERIFY(country);
        QCOMPARE(country->code, code.toUpper());
        QCOMPARE(country->dialCode, dialCode);
        QCOMPARE(country->name, name);
        // The flag: the two regional-indicator letters of the code.
        const QList<uint> flag = country->flag.toUcs4();
        QCOMPARE(flag.size(), 2);
        // Regional indicator A is U+1F1E6. For NG: 'N'-'A' = 13 gives U+1F1F3, and 'G'-'A' = 6
        // gives U+1F1EC.
        QCOMPARE(flag[0], 0x1F1E6u + (code.toUpper()[0].unicode() - 'A'));
        QCOMPARE(flag[1], 0x1F1E6u + (code.toUpper()[1].unicode() - 'A'));
    }

    // More than 230 regions, each with a '+' dialling code and a name. A name equal to its code
    // fails.
    void fullList()
    {
        const auto& all = CountryCodes::all();
        // Every region of the phone-number library, each with a code.
        QVERIFY2(all.size() > 230, qPrintable(QString::number(all.size())));
        for (const auto& c : all) {
            QVERIFY2(c.dialCode.startsWith(u'+'), qPrintable(c.code));
            QVERIFY2(!c.name.isEmpty() && c.name != c.code, qPrintable(c.code));
        }
        // Sorted by English name, accents among their letters.
        const QStringList list = codes(all);
        // Åland between Afghanistan and Albania sorts Å as A. Côte d'Ivoire after Costa Rica and
        // before Croatia (HR) sorts ô among the o's.
        QVERIFY(list.indexOf("AF") < list.indexOf("AX"));
        QVERIFY(list.indexOf("AX") < list.indexOf("AL"));
        QVERIFY(list.indexOf("CR") < list.indexOf("CI"));
        QVERIFY(list.indexOf("CI") < list.indexOf("HR"));
        // ZZ is no region, so find returns nothing.
        QVERIFY(!CountryCodes::find("ZZ"));
    }

    void favourites()
    {
        // The favourites come in order of English name, not code: Australia, Canada, Ghana, Kenya,
        // Nigeria, South Africa (ZA), United Kingdom (GB), United States.
        QCOMPARE(codes(CountryCodes::favourites()), (QStringList{"AU", "CA", "GH", "KE", "NG", "ZA", "GB", "US"}));
    }

    // Matching ignores case, accents and surrounding blanks, and accepts the dialling code with or
    // without '+' as well as the region code. "233" must find Ghana but not Nigeria (+234).
    // "nigeria" must not find Niger (NE), which shares only its first letters.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("includes");
        QTest::addColumn<QStringList>("excludes");
        QTest::newRow("no accent typed") << "cote" << QStringList{"CI"} << QStringList{"US"};
        QTest::newRow("capitals and accent") << QString::fromUtf8("CÔTE D'IVOIRE") << QStringList{"CI"} << QStringList{};
        QTest::newRow("aland") << "aland" << QStringList{"AX"} << QStringList{};
        QTest::newRow("dialling code with plus") << "+234" << QStringList{"NG"} << QStringList{"GH"};
        QTest::newRow("dialling code digits") << "233" << QStringList{"GH"} << QStringList{"NG"};
        QTest::newRow("region code") << "NG" << QStringList{"NG"} << QStringList{"US"};
        QTest::newRow("surrounding blanks") << "  nigeria " << QStringList{"NG"} << QStringList{"NE"};
        QTest::newRow("nothing matches") << "xyzzy" << QStringList{} << QStringList{"US"};
    }
    // Includes must be found and excludes must not. An empty includes list means the result must
    // be empty. The result must also keep the order of the full list.
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, includes);
        QFETCH(QStringList, excludes);
        const QStringList found = codes(CountryCodes::search(text));
        for (const QString& c : includes)
            QVERIFY2(found.contains(c), qPrintable(c));
        for (const QString& c : excludes)
            QVERIFY2(!found.contains(c), qPrintable(c));
        if (includes.isEmpty())
            QVERIFY(found.isEmpty());
        // The order of the full list is kept.
        const QStringList all = codes(CountryCodes::all());
        // Each neighbouring pair is compared, so any swap in the result fails.
        for (int i = 1; i < found.size(); ++i)
            QVERIFY(all.indexOf(found[i - 1]) < all.indexOf(found[i]));
    }

    // Text of blanks only lists every country.
    void emptySearchListsAll()
    {
        QCOMPARE(CountryCodes::search("   ").size(), CountryCodes::all().size());
    }
};

VENDROVA_TEST_MAIN(TestCountryCodes)
#include "tst_country_codes.moc"
