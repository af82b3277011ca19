// The wholesale price list read back from the PDF: pages, rows, prices,
// the header's lines, the photos, the footer's page numbers and its QR code
// decoded to the portal link; the file name; the logo fallbacks.
#include <QGuiApplication>
#include <QtTest>
#include <thread>

#include "constants/installation_settings.h"
#include "core/clock.h"
#include "generated_pictures.h"
#include "pdf_reading.h"
#include "services/wholesale_pdf_service.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using namespace pdf_reading;

namespace {
// Argument order suits the call sites, while the struct is built as name, brand, model, barcode,
// price, image.
WholesalePdfItem item(const QString& name, double price, std::optional<QByteArray> image = std::nullopt,
                      std::optional<QString> model = std::nullopt, std::optional<QString> barcode = std::nullopt,
                      std::optional<QString> brand = std::nullopt)
{
    return WholesalePdfItem{name, brand, model, barcode, price, std::move(image)};
}

// Shared business details. The subdomain acme ends up in the portal link and the token in its key
// parameter.
WholesalePdfArgs baseArgs()
{
    WholesalePdfArgs a;
    a.portalToken = u"wk-SECRET-123"_s;
    a.businessName = u"Ada's Corner Store"_s;
    a.currencySymbol = u"₦"_s;
    a.defaultCurrency = u"NGN"_s;
    a.subdomain = u"acme"_s;
    return a;
}

// Drives a QCoro task to completion on the current thread. The wrapper stores either the value or
// the thrown exception, and qWaitFor spins the event loop for up to 60 s. The error is rethrown,
// so rowTooTallFails can expect it.
QByteArray runTask(QCoro::Task<QByteArray> task)
{
    std::optional<QByteArray> value;
    std::exception_ptr error;
    auto wrap = [&](QCoro::Task<QByteArray> t) -> QCoro::Task<void> {
        try {
            value = co_await std::move(t);
        } catch (...) {
            error = std::current_exception();
        }
    };
    auto w = wrap(std::move(task));
    // A timeout throws rather than returning an empty document, so a hung generator fails the
    // test.
    if (!QTest::qWaitFor([&] { return value.has_value() || error; }, 60000))
        throw std::runtime_error("the price list was not made in time");
    if (error)
        std::rethrow_exception(error);
    return *value;
}
} // namespace

class TestWholesalePdf : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Generates the PDF, writes it under the given name in the temporary directory and returns its
    // path for the readers.
    QString make(const WholesalePdfArgs& args, const QString& name = u"list.pdf"_s)
    {
        return write(dir, name, runTask(WholesalePdfService::generateWholesalePdfBytes(args)));
    }

private slots:
    void initTestCase()
    {
        // The readers shell out to poppler and zbar, so every test needs them.
        QVERIFY2(toolsPresent(), "poppler-utils and zbar-tools are missing: run scripts/setup");
        // The environment variable is read by InstallationSettings::reload. The host then appears
        // as the footer link and inside the QR link.
        qputenv("VENDROVA_SITE_HOST", "shop.example.test");
        InstallationSettings::reload();
        // A fixed clock makes the header's date line predictable for onePageReadsBack.
        Clock::setOverride([] { return QDateTime(QDate(2026, 3, 7), QTime(10, 0)); });
    }
    void cleanupTestCase() { Clock::setOverride({}); }
    // Restores the bundled logos before each test, because logoFallbacks replaces them.
    void init() { WholesalePdfService::setLogoAssets(u":/assets/icon.png"_s, u":/assets/logo.png"_s); }

    void fileName_data()
    {
        QTest::addColumn<QString>("subdomain");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "acme" << "acme_wholesale_pricelist.pdf";
        // The name is lowercased. Letters, digits and hyphens survive, while dots, slashes, spaces
        // and, as the last row shows, underscores and non-ASCII letters are dropped.
        QTest::newRow("upper case") << "Acme-Store2" << "acme-store2_wholesale_pricelist.pdf";
        QTest::newRow("path and blanks") << "../../etc/pass wd" << "etcpasswd_wholesale_pricelist.pdf";
        // Empty input, or input with nothing left after filtering, falls back to "store".
        QTest::newRow("empty") << "" << "store_wholesale_pricelist.pdf";
        QTest::newRow("nothing left") << "ÄÖ_/." << "store_wholesale_pricelist.pdf";
    }
    void fileName()
    {
        QFETCH(QString, subdomain);
        QFETCH(QString, expected);
        QCOMPARE(WholesalePdfService::fileName(subdomain), expected);
    }

    void formatMoney_data()
    {
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<double>("minor");
        QTest::addColumn<QString>("expected");
        // Amounts are in minor units: 1250000 / 100 = 12,500.00, with a thousands separator.
        QTest::newRow("thousands") << "₦" << 1250000.0 << "₦12,500.00";
        QTest::newRow("five minor units") << "₦" << 5.0 << "₦0.05";
        // A currency code in place of a symbol is turned into its symbol, here GHS into GH₵.
        QTest::newRow("code as symbol") << "GHS" << 123456.0 << "GH₵1,234.56";
        // 1234.5 minor units is 12.345, which rounds up to 12.35.
        QTest::newRow("fraction of a minor unit") << "₦" << 1234.5 << "₦12.35";
    }
    void formatMoney()
    {
        QFETCH(QString, symbol);
        QFETCH(double, minor);
        QFETCH(QString, expected);
        QCOMPARE(WholesalePdfService::formatMoneyStr(symbol, minor), expected);
    }

    // One page: the header's lines, every row with its number, name, brand,
    // model / SKU and price, the photos that were given, and the QR code of
    // the portal link.
    void onePageReadsBack()
    {
        WholesalePdfArgs a = baseArgs();
        a.categoryName = u"Drinks"_s;
        a.subcategoryName = u"Soda"_s;
        a.terms = u"Payment upfront."_s;
        // Prices in minor units give ₦12,500.00, ₦0.05 and ₦999.99. The first row has both a model
        // and a barcode, so it prints "MLT-33 / 590001".
        a.items = {item(u"Malt Drink 33cl"_s, 1250000, GeneratedPictures::png(1), u"MLT-33"_s, u"590001"_s, u"Maltina"_s),
                   item(u"Orange Juice 1L"_s, 5, std::nullopt, std::nullopt, u"590002"_s),
                   item(u"Table Water"_s, 99999, GeneratedPictures::png(2))};
        const QString pdf = make(a);
        QCOMPARE(pageCount(pdf), 1);
        QVERIFY2(pageSize(pdf).contains(u"(A4)"_s), qPrintable(pageSize(pdf)));
        const QString t = text(pdf);
        for (const QString& expected :
             {u"ADA'S CORNER STORE"_s, u"CATEGORY: DRINKS > SODA"_s,
              u"DATE: Mar 07, 2026"_s, u"Currency: NGN"_s, u"Terms & Conditions: Payment upfront."_s,
              u"Product Description"_s, u"Model / SKU"_s, u"Wholesale Price"_s, u"Malt Drink 33cl"_s,
              u"Brand: Maltina"_s, u"MLT-33 / 590001"_s, u"₦12,500.00"_s, u"₦0.05"_s, u"₦999.99"_s, u"No img"_s,
              u"Generated with Vendrova App"_s, u"Scan to Order Live"_s, u"Page 1 of 1"_s,
              u"https://shop.example.test"_s})
            QVERIFY2(t.contains(expected), qPrintable(expected + u" missing in:\n"_s + t));
        // Letter-spaced: pdftotext reads its letters apart.
        QVERIFY(QString(t).remove(u' ').contains(u"OFFICIALWHOLESALEPRICELIST"_s));
        // The barcode alone when there is no model; rows numbered from 1.
        QVERIFY(QRegularExpression(u"\\b2 Orange Juice 1L 590002 ₦0.05"_s).match(t).hasMatch());
        // With neither model nor barcode, the Model / SKU cell shows "-".
        QVERIFY(QRegularExpression(u"\\b3 Table Water - ₦999.99"_s).match(t).hasMatch());
        // Two photos and nothing else as pictures (the QR code is drawn).
        QCOMPARE(imagesPerPage(pdf), QList<int>{2});

        // Rendered at 300 dpi, so the QR code has enough pixels to decode.
        const QString png = renderPage(pdf, 1, 300, QDir(dir.path()).filePath(u"page1"_s));
        QVERIFY(!png.isEmpty());
        QCOMPARE(decodeQr(png),
                 QStringList{u"https://shop.example.test/store/acme/wholesale?key=wk-SECRET-123"_s});
    }

    void headerLines_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("subcategory");
        QTest::addColumn<QString>("terms");
        QTest::addColumn<QString>("line");   // empty: none
        // A null value leaves the optional argument unset, while "" sets it to empty. The rows
        // cover both.
        QTest::newRow("no scope") << QString() << QString() << QString() << QString();
        QTest::newRow("category only") << "Drinks" << QString() << "" << "CATEGORY: DRINKS";
        QTest::newRow("both") << "Drinks" << "Soda" << "x" << "CATEGORY: DRINKS > SODA";
        // An empty category with a subcategory prints the subcategory alone.
        QTest::newRow("empty category with subcategory") << "" << "Soda" << QString() << "CATEGORY: SODA";
    }
    void headerLines()
    {
        QFETCH(QString, category);
        QFETCH(QString, subcategory);
        QFETCH(QString, terms);
        QFETCH(QString, line);
        WholesalePdfArgs a = baseArgs();
        if (!category.isNull())
            a.categoryName = category;
        if (!subcategory.isNull())
            a.subcategoryName = subcategory;
        if (!terms.isNull())
            a.terms = terms;
        a.items = {item(u"Rice"_s, 100)};
        const QString t = text(make(a));
        QCOMPARE(t.contains(u"CATEGORY:"_s), !line.isEmpty());
        if (!line.isEmpty())
            QVERIFY2(t.contains(line), qPrintable(t));
        // The terms line appears only when the terms are non-blank after trimming, as "x" is and
        // "" is not.
        QCOMPARE(t.contains(u"Terms & Conditions"_s), !terms.trimmed().isEmpty());
    }

    // Enough rows for several pages: the header and the footer on each, the
    // pages numbered, the table's heading row only on the first, and every
    // row once.
    void severalPages()
    {
        WholesalePdfArgs a = baseArgs();
        for (int i = 1; i <= 50; ++i)
            a.items.append(item(u"Item number %1"_s.arg(i, 3, 10, QChar(u'0')), 1000 + i));
        const QString pdf = make(a);
        const int pages = pageCount(pdf);
        QVERIFY2(pages >= 2, qPrintable(QString::number(pages)));
        int rows = 0;
        for (int p = 1; p <= pages; ++p) {
            const QString t = text(pdf, p);
            QVERIFY(t.contains(u"ADA'S CORNER STORE"_s));
            QVERIFY(t.contains(u"Generated with Vendrova App"_s));
            QVERIFY2(t.contains(u"Page %1 of %2"_s.arg(p).arg(pages)), qPrintable(t));
            // The table's heading row is printed on the first page only.
            QCOMPARE(t.contains(u"Product Description"_s), p == 1);
            rows += t.count(QRegularExpression(u"Item number \\d{3}"_s));
        }
        QCOMPARE(rows, 50);
        // Every page carries the QR code.
        const QString png = renderPage(pdf, pages, 300, QDir(dir.path()).filePath(u"last"_s));
        QCOMPARE(decodeQr(png).value(0), u"https://shop.example.test/store/acme/wholesale?key=wk-SECRET-123"_s);
    }

    // Pictures that arrive while the document is drawn (the price list's
    // pictures as they are fetched): each row takes its own from the feed,
    // whenever it comes; a row whose picture is never put shows "No img"
    // once the feed is closed. The same pictures give the same page as when
    // they are in the items.
    void picturesArriveWhileDrawn_data()
    {
        QTest::addColumn<bool>("put");
        QTest::newRow("put from another thread") << true;
        QTest::newRow("closed before any came") << false;
    }
    void picturesArriveWhileDrawn()
    {
        QFETCH(bool, put);
        WholesalePdfArgs inItems = baseArgs();
        inItems.items = {item(u"Malt Drink 33cl"_s, 1250000, GeneratedPictures::png(1)),
                         item(u"Orange Juice 1L"_s, 5),
                         item(u"Table Water"_s, 99999, GeneratedPictures::png(2))};
        const QString expected = make(inItems, u"in-items.pdf"_s);

        WholesalePdfArgs fed = baseArgs();
        fed.items = {item(u"Malt Drink 33cl"_s, 1250000), item(u"Orange Juice 1L"_s, 5, GeneratedPictures::png(3)),
                     item(u"Table Water"_s, 99999)};
        // One slot per row, indexed from 0.
        auto feed = std::make_shared<WholesalePictureFeed>(3);
        fed.pictures = feed;
        QCoro::Task<QByteArray> drawing = WholesalePdfService::generateWholesalePdfBytes(fed);
        // Last first: the rows wait for theirs in order.
        std::thread source([feed, put] {
            if (put) {
                feed->put(2, GeneratedPictures::png(2));
                feed->put(0, GeneratedPictures::png(1));
                feed->put(1, std::nullopt);
            } else {
                feed->close();
            }
        });
        const QString pdf = write(dir, u"fed.pdf"_s, runTask(std::move(drawing)));
        source.join();
        const QString t = text(pdf);
        // The Orange Juice row carries its own picture in the items, yet it shows No img in both
        // cases, so once a feed is set, only the feed supplies pictures. When the feed is closed,
        // all three rows show No img.
        QCOMPARE(t.count(u"No img"_s), put ? 1 : 3);
        QCOMPARE(imagesPerPage(pdf).value(0), put ? 2 : 0);
        if (put) {
            const QString a = renderPage(expected, 1, 72, QDir(dir.path()).filePath(u"in-items"_s));
            const QString b = renderPage(pdf, 1, 72, QDir(dir.path()).filePath(u"fed"_s));
            QVERIFY(!a.isEmpty() && !b.isEmpty());
            // Rendered at 72 dpi, the fed document matches the in-items one pixel for pixel.
            QCOMPARE(QImage(b), QImage(a));
        }
    }

    // A row taller than a page cannot be printed: the error reaches the caller.
    void rowTooTallFails()
    {
        WholesalePdfArgs a = baseArgs();
        // 6000 repetitions make a single name of 30000 characters, more than one page can hold.
        a.items = {item(QString(u"word "_s).repeated(6000), 100)};
        // The generator's exception passes through runTask to the test.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(WholesalePdfService::generateWholesalePdfBytes(a)));
    }

    // The footer's logo: the icon, else the logo, else the "V" badge.
    void logoFallbacks_data()
    {
        QTest::addColumn<bool>("icon");
        QTest::addColumn<bool>("logo");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<bool>("badge");
        // The icon wins when both files load. The V badge appears only when neither loads, and it
        // is drawn, not embedded as a picture.
        QTest::newRow("neither") << false << false << 0 << true;
        QTest::newRow("logo only") << false << true << 1 << false;
        QTest::newRow("icon") << true << true << 1 << false;
    }
    void logoFallbacks()
    {
        QFETCH(bool, icon);
        QFETCH(bool, logo);
        QFETCH(int, pictures);
        QFETCH(bool, badge);
        const QString iconPath = write(dir, u"icon.png"_s, GeneratedPictures::png(3, 64, 64));
        const QString logoPath = write(dir, u"logo.png"_s, GeneratedPictures::png(4, 120, 40));
        // A path to a file that does not exist stands for an absent asset.
        WholesalePdfService::setLogoAssets(icon ? iconPath : dir.filePath(u"none.png"_s),
                                           logo ? logoPath : dir.filePath(u"none.png"_s));
        WholesalePdfArgs a = baseArgs();
        a.items = {item(u"Rice"_s, 100)};
        const QString pdf = make(a);
        QCOMPARE(imagesPerPage(pdf).value(0), pictures);
        // The badge is detected as a lone V at the start of a line of the extracted text.
        const bool hasBadge = QRegularExpression(u"(^|\\n)\\s*V\\s"_s).match(text(pdf)).hasMatch();
        QCOMPARE(hasBadge, badge);
    }
};

VENDROVA_TEST_MAIN(TestWholesalePdf)
#include "tst_wholesale_pdf.moc"
