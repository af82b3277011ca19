// The receipt of a point-of-sale sale: the PDF itself, read back with
// poppler (its lines, a long name wrapped inside its column, scripts other
// than Latin), and the road to the printer or to a saved file, with the
// printing plugin stood in for on its channel.
#include <QFontDatabase>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "receipt_fixture.h"
#include "services/platform/platform_channels.h"
#include "services/printer_settings_service.h"
#include "services/receipt_printer_service.h"
#include "test_env.h"

using namespace Qt::StringLiterals;
using namespace receipt_fixture;

namespace {

// The lines of `pdftotext -layout`, each with its runs of blanks made one.
QStringList textLines(const QString& pdfPath)
{
    // With -layout, the columns of a row stay on one line, and "-" sends the text to standard
    // output. When the run gives nothing, the list is empty, so each expected line then fails its
    // own check.
    const auto text = poppler(u"pdftotext"_s, {u"-layout"_s, u"-enc"_s, u"UTF-8"_s, pdfPath, u"-"_s});
    if (!text)
        return {};
    QStringList lines;
    for (QString line : text->split(u'\n')) {
        // This folds the layout's padding into single blanks, so "Soap      3   ₦7.50" reads "Soap
        // 3 ₦7.50", the form the expected lists use. Lines that held only blanks become empty and
        // are dropped.
        line = line.simplified();
        if (!line.isEmpty())
            lines << line.normalized(QString::NormalizationForm_KC);   // "ﬂ" -> "fl"
    }
    return lines;
}

// One word as pdftotext -bbox reports it: its text and its box, in points.
struct Word {
    QString text;
    double xMin, yMin, xMax, yMax;
};
// The words of the PDF with their boxes in points (`pdftotext -bbox`).
QList<Word> words(const QString& pdfPath)
{
    const auto html = poppler(u"pdftotext"_s, {u"-bbox"_s, pdfPath, u"-"_s});
    QList<Word> out;
    if (!html)
        return out;
    // The regex is compiled once for every call. Captures 1 to 4 are the box and capture 5 is the
    // word's text.
    static const QRegularExpression re(
        uR"RE(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)RE"_s);
    for (auto it = re.globalMatch(*html); it.hasNext();) {
        const auto m = it.next();
        // The captures are reordered to fit the fields: the text comes first, then xMin, yMin,
        // xMax and yMax.
        out.append({m.captured(5), m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
                    m.captured(4).toDouble()});
    }
    return out;
}

// The "printing" channel as the test wants it to answer.
struct FakePrinting {
    // "error" answers every method with an error, listPrinters included. "true" and "false" become
    // a boolean success for every method except listPrinters.
    QString mode = u"true"_s;   // "true", "false" or "error"
    // Each call is recorded, with its method and arguments, before it is answered.
    QList<QVariantMap> calls;
};

} // namespace

// Points the platform channels at a messenger of its own and answers the "printing" channel and
// the two fallback prompts from fields that init() resets before each run.
class TestReceiptPrinter : public QObject {
    Q_OBJECT

    engine::BinaryMessenger m_messenger;
    FakePrinting m_printing;
    // Holds every rendered and saved PDF of the run.
    QTemporaryDir m_dir;
    // The fallback dialogs as the test answers them.
    bool m_saveAnswer = false;
    // The answer to the file prompt. Left empty, it stands for a cancelled dialog.
    QString m_savePath;
    // Counts how many times the first prompt is shown.
    int m_asked = 0;
    // Collects each file name the file prompt is offered.
    QStringList m_suggested;

    // Renders the bytes directly, without the channel, and writes them under a name that carries
    // the current milliseconds. The address comes before the name in this parameter list.
    QString renderToFile(const QList<LocalOrderItem>& items, std::optional<QString> address,
                         std::optional<QString> name, const LocalOrder& order, const QString& currency)
    {
        const QByteArray pdf = ReceiptPrinterService::renderReceiptPdf(items, address, name, order, currency);
        return writeTemp(m_dir, u"receipt-%1.pdf"_s.arg(QDateTime::currentMSecsSinceEpoch()), pdf);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Every reading of a receipt relies on the poppler tools, so the suite stops here when
        // pdftotext is not on the PATH.
        QVERIFY2(!QStandardPaths::findExecutable(u"pdftotext"_s).isEmpty(),
                 "pdftotext (poppler-utils) is not installed: run scripts/setup");
        // Set before the handler, so the service's channel calls reach this messenger.
        PlatformChannels::setMessenger(&m_messenger);
        // Apart from the error mode, listPrinters gets two printers, and the second has no name.
        // Any other method gets success(true) only in "true" mode.
        m_messenger.setHandler(u"printing"_s, [this](const engine::MethodCall& call,
                                                     std::unique_ptr<engine::MethodResult> result) {
            m_printing.calls << QVariantMap{{u"method"_s, call.method}, {u"args"_s, call.arguments}};
            if (m_printing.mode == u"error"_s)
                return result->error(u"printing-failed"_s, u"the queue is stopped"_s);
            if (call.method == u"listPrinters"_s)
                return result->success(QVariantList{QVariantMap{{u"url"_s, u"Receipt"_s}, {u"name"_s, u"Counter"_s}},
                                                    QVariantMap{{u"url"_s, u"Office"_s}}});
            result->success(m_printing.mode == u"true"_s);
        });
        // The first prompt counts itself and returns m_saveAnswer. The second records the file
        // name it is offered and returns m_savePath.
        ReceiptPrinterService::setPrompts(ReceiptPrompts{
            [this]() -> QCoro::Task<bool> {
                ++m_asked;
                co_return m_saveAnswer;
            },
            [this](QString suggested) -> QCoro::Task<QString> {
                m_suggested << suggested;
                co_return m_savePath;
            }});
        // The business name signed in here is what the receipt heads with.
        signIn(u"Acme Stores"_s);
        // The snackbar keeps what it shows, as with the shell's view.
        Snackbar::instance()->setViewAttached(true);
    }
    // Runs before each test function and each data row, so no fake answer, saved path or saved
    // printer carries over from one row to the next.
    void init()
    {
        m_printing = {};
        m_saveAnswer = false;
        m_savePath.clear();
        m_asked = 0;
        m_suggested.clear();
        // lines() signs in with other names, the empty one included, so the default business is
        // restored here.
        signIn(u"Acme Stores"_s);
        // Without this, a printer saved by an earlier road row would make a row with no saved keys
        // print.
        run(PrinterSettingsService::clearDefaultPrinter());
    }

    // Every line of the receipt, in order, for the cases of the layout.
    void lines_data()
    {
        QTest::addColumn<QString>("business");
        // The location columns are QVariants: an invalid one means no value (nullopt), while
        // QVariant(QString()) means a value that is empty.
        QTest::addColumn<QVariant>("locationName");
        QTest::addColumn<QVariant>("locationAddress");
        // The total is in minor units: 125050 prints as ₦1,250.50.
        QTest::addColumn<qint64>("total");
        QTest::addColumn<QString>("currency");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("absent");

        // Line amounts, not unit prices. Soap is 250 × 3 = 750, which prints as ₦7.50. Rice is
        // 124300, which prints as ₦1,243.00. Together they make 125050.
        const QStringList body{u"Item Qty Price"_s, u"Soap 3 ₦7.50"_s, u"Rice 50kg 1 ₦1,243.00"_s};
        QTest::newRow("branch and address")
            << u"Acme Stores"_s << QVariant(u"Ikeja"_s) << QVariant(u"12 Allen Avenue, Ikeja"_s) << qint64(125050)
            << u"NGN"_s
            << (QStringList{u"Acme Stores"_s, u"Sales Receipt"_s, u"Branch: Ikeja"_s, u"12 Allen Avenue, Ikeja"_s,
                            u"Date: 2026-01-02 10:30"_s, u"Order No: VN-20260102-ABC123"_s}
                + body + QStringList{u"TOTAL ₦1,250.50"_s, u"Thank you for your business!"_s})
            << QStringList();
        // With no business name the header falls back to a fixed title, and with no location there
        // is no branch line at all.
        QTest::newRow("no business name, no location")
            << QString() << QVariant() << QVariant() << qint64(125050) << u"NGN"_s
            << QStringList{u"Vendrova Merchant"_s, u"Sales Receipt"_s, u"Date: 2026-01-02 10:30"_s}
            << QStringList{u"Branch:"_s};
        // An empty address prints no address line, but the branch line still appears.
        QTest::newRow("branch without an address")
            << u"Acme Stores"_s << QVariant(u"Ikeja"_s) << QVariant(QString()) << qint64(125050) << u"NGN"_s
            << QStringList{u"Sales Receipt"_s, u"Branch: Ikeja"_s, u"Date: 2026-01-02 10:30"_s}
            << QStringList{u"12 Allen"_s};
        QTest::newRow("a total of nothing")
            << u"Acme Stores"_s << QVariant() << QVariant() << qint64(0) << u"NGN"_s
            << QStringList{u"TOTAL ₦0.00"_s} << QStringList();
        // The currency comes from the sale, not from the business: every amount takes "$", and no
        // naira sign is left anywhere.
        QTest::newRow("the sale's own currency")
            << u"Acme Stores"_s << QVariant() << QVariant() << qint64(125050) << u"USD"_s
            << QStringList{u"Soap 3 $7.50"_s, u"TOTAL $1,250.50"_s} << QStringList{u"₦"_s};
    }
    void lines()
    {
        QFETCH(QString, business);
        QFETCH(QVariant, locationName);
        QFETCH(QVariant, locationAddress);
        QFETCH(qint64, total);
        QFETCH(QString, currency);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, absent);
        signIn(business);
        // Maps an invalid QVariant to nullopt and anything else to its string, the empty string
        // included.
        const auto opt = [](const QVariant& v) {
            return v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt;
        };
        const QString path = renderToFile({item(u"Soap"_s, 250, 3), item(u"Rice 50kg"_s, 124300, 1)},
                                          opt(locationAddress), opt(locationName), order(total), currency);
        const QStringList lines = textLines(path);
        // The expected lines appear in this order.
        qsizetype at = 0;
        for (const QString& want : expected) {
            const qsizetype found = lines.indexOf(want, at);
            QVERIFY2(found >= 0, qPrintable(u"missing or out of order: \"%1\" in\n%2"_s.arg(want, lines.join(u'\n'))));
            at = found + 1;
        }
        // Absent text is searched for in the joined text, so even part of a line counts as
        // present.
        for (const QString& unwanted : absent)
            QVERIFY2(!lines.join(u'\n').contains(unwanted), qPrintable(unwanted));

        // One page, 80 mm wide.
        const auto info = poppler(u"pdfinfo"_s, {path});
        QVERIFY(info);
        // The receipt is a single page, however many lines it has.
        QVERIFY2(info->contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), qPrintable(*info));
        // 80 mm is 80 / 25.4 × 72 = 226.77 pt, which pdfinfo may print as 227. The height is left
        // free.
        QVERIFY2(info->contains(QRegularExpression(u"Page size:\\s+(226\\.77|227) x [\\d.]+ pts"_s)), qPrintable(*info));
        // The fonts are the bundled Roboto, embedded.
        const auto fonts = poppler(u"pdffonts"_s, {path});
        // Only checks that a Roboto font appears in pdffonts' list.
        QVERIFY(fonts && fonts->contains(u"Roboto"_s));
    }

    // A long name wraps inside its column: every word is there, in order,
    // and nothing runs into the quantity column or off the page.
    void longNameWraps()
    {
        // Eleven words, far wider than the item column.
        const QString name = u"Extra long premium organic unbleached whole wheat flour stoneground family pack"_s;
        const QString path = renderToFile({item(name, 99900, 2), item(u"Salt"_s, 100, 1)}, std::nullopt,
                                          std::nullopt, order(199900), u"NGN"_s);
        const QList<Word> all = words(path);
        // The right margin, measured from the page's left edge.
        const double rightEdge = ReceiptPrinterService::kPageWidthPt - ReceiptPrinterService::kMarginPt;
        // Halfway across the printable width: the name must not cross this line.
        const double itemColumnEnd = ReceiptPrinterService::kMarginPt + (rightEdge - ReceiptPrinterService::kMarginPt) / 2;
        QStringList seen;
        QSet<double> rows;
        for (const Word& w : all) {
            // The half point allows for the rounding of the boxes.
            QVERIFY2(w.xMax <= rightEdge + 0.5, qPrintable(w.text));
            QVERIFY2(w.xMin >= ReceiptPrinterService::kMarginPt - 0.5, qPrintable(w.text));
            // NFKC turns a ligature glyph back into its letters, so that "fl" in "flour" matches.
            const QString text = w.text.normalized(QString::NormalizationForm_KC);
            // Only words of the name count, and only those with a yMin above 60, which keeps out
            // anything in the top band of the page. "Salt" is not one of the name's words.
            if (name.split(u' ').contains(text) && w.yMin > 60) {
                seen << text;
                // The rounded yMin is a row key: the words of one printed line share it.
                rows.insert(std::round(w.yMin));
                QVERIFY2(w.xMax <= itemColumnEnd, qPrintable(u"%1 ends at %2"_s.arg(w.text).arg(w.xMax)));
            }
        }
        // The join must equal the name, so a missing, repeated or reordered word fails.
        QCOMPARE(seen.join(u' '), name);
        QVERIFY2(rows.size() >= 3, "the name is wrapped over several lines");
        // The quantity and the amount stand on the name's first line.
        const QStringList lines = textLines(path);
        // The first line of the name carries the quantity 2 and 99900 × 2 = 199800, which prints
        // as ₦1,998.00. The order total of 199900 adds the salt's 100.
        QVERIFY2(lines.filter(QRegularExpression(u"^Extra long .* 2 ₦1,998\\.00$"_s)).size() == 1,
                 qPrintable(lines.join(u'\n')));
    }

    // An amount is never broken over two lines, however large, in any
    // currency: its column grows and the item's name gives way; nothing
    // runs off the page.
    void largeAmountsStayWhole_data()
    {
        QTest::addColumn<QString>("currency");
        QTest::addColumn<qint64>("unitPrice");   // minor units
        QTest::addColumn<qint64>("quantity");
        // 6999999993 minor units is ₦69,999,999.93.
        QTest::newRow("tens of millions of naira") << u"NGN"_s << qint64(6999999993) << qint64(1);
        QTest::newRow("CFA francs") << u"XOF"_s << qint64(125000000) << qint64(1);
        // 400638133393100 × 2 = 801276266786200 minor units, about eight trillion naira.
        QTest::newRow("trillions") << u"NGN"_s << qint64(400638133393100) << qint64(2);
        // 99999999 × 123456 = 12345599876544 minor units, which is $123,455,998,765.44. The
        // quantity column must also hold six digits.
        QTest::newRow("a long quantity") << u"USD"_s << qint64(99999999) << qint64(123456);
    }
    void largeAmountsStayWhole()
    {
        QFETCH(QString, currency);
        QFETCH(qint64, unitPrice);
        QFETCH(qint64, quantity);
        const QString name = u"Generator 7.5kVA soundproof diesel"_s;
        // The 250 is the soap's line.
        const qint64 total = unitPrice * quantity + 250;
        const QString path = renderToFile({item(name, unitPrice, quantity), item(u"Soap"_s, 250, 1)}, std::nullopt,
                                          std::nullopt, order(total), currency);
        const QStringList lines = textLines(path);
        const QString joined = lines.join(u'\n');
        // Both expected texts go through the receipt's own formatter, so the check is about
        // wrapping, not formatting.
        const QString amount = ReceiptPrinterService::_formatCurrency(double(unitPrice) / 100.0 * double(quantity), currency);
        const QString totalText = ReceiptPrinterService::_formatCurrency(double(total) / 100.0, currency);
        // The amount stands whole, at the end of a line that holds the quantity.
        // (pdftotext gives plain blanks, also for the formatter's no-break spaces.)
        const QString rowEnd = (QString::number(quantity) + u" "_s + amount).simplified();
        // endsWith rather than equality, because whatever part of the name shares the line varies
        // with how it wraps.
        QVERIFY2(std::any_of(lines.cbegin(), lines.cend(), [&](const QString& l) { return l.endsWith(rowEnd); }),
                 qPrintable(u"\"%1\" not whole in\n%2"_s.arg(rowEnd, joined)));
        QVERIFY2(lines.contains((u"TOTAL "_s + totalText).simplified()),
                 qPrintable(u"\"TOTAL %1\" not in\n%2"_s.arg(totalText, joined)));
        // The soap's 250 minor units are 2.5 in the formatter's major units.
        QVERIFY2(lines.contains((u"Soap 1 "_s + ReceiptPrinterService::_formatCurrency(2.5, currency)).simplified()),
                 qPrintable(joined));
        // Every word of the name is there, in order; nothing runs off the page.
        const double rightEdge = ReceiptPrinterService::kPageWidthPt - ReceiptPrinterService::kMarginPt;
        QStringList seen;
        for (const Word& w : words(path)) {
            QVERIFY2(w.xMax <= rightEdge + 0.5, qPrintable(u"%1 ends at %2"_s.arg(w.text).arg(w.xMax)));
            QVERIFY2(w.xMin >= ReceiptPrinterService::kMarginPt - 0.5, qPrintable(w.text));
            if (name.split(u' ').contains(w.text))
                seen << w.text;
        }
        QCOMPARE(seen.join(u' '), name);
    }

    // Names in other scripts read back as written. Roboto covers Latin
    // (with Yoruba's dotted vowels and tone marks), Greek and Cyrillic; a
    // character it lacks is drawn with a system font that has it.
    void scripts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("writingSystem");
        QTest::newRow("Yoruba") << u"Ẹ̀wà àti dòdò"_s << int(QFontDatabase::Latin);
        QTest::newRow("Cyrillic") << u"Хлеб ржаной"_s << int(QFontDatabase::Cyrillic);
        QTest::newRow("Greek") << u"Ελαιόλαδο"_s << int(QFontDatabase::Greek);
        QTest::newRow("Chinese") << u"大米"_s << int(QFontDatabase::SimplifiedChinese);
    }
    void scripts()
    {
        QFETCH(QString, name);
        QFETCH(int, writingSystem);
        // All rows except Chinese are expected to be drawn with the bundled Roboto.
        const bool bundled = writingSystem != QFontDatabase::SimplifiedChinese;
        // The check asks the font database for any family that has the writing system.
        if (!bundled && QFontDatabase::families(QFontDatabase::WritingSystem(writingSystem)).isEmpty())
            QSKIP("no font on this system has Chinese characters; the receipt would show empty boxes for them");
        const QString path = renderToFile({item(name, 500, 1)}, std::nullopt, std::nullopt, order(500), u"NGN"_s);
        const QStringList lines = textLines(path);
        // Both sides go through NFKC, so a composed vowel and its base-plus-marks form compare
        // equal. 500 minor units prints as ₦5.00.
        const QString want = name.normalized(QString::NormalizationForm_KC) + u" 1 ₦5.00"_s;
        QVERIFY2(lines.contains(want), qPrintable(u"\"%1\" not in\n%2"_s.arg(want, lines.join(u'\n'))));
        const auto fonts = poppler(u"pdffonts"_s, {path});
        QVERIFY(fonts);
        // For Chinese only the text is checked, not which font drew it.
        if (bundled)
            QVERIFY2(fonts->count(u"Roboto"_s) >= 1, qPrintable(*fonts));
    }

    // The road of one receipt: printer, fallback dialog, saved file.
    void road_data()
    {
        // The printer is used only when both keys are saved. A row with a single key behaves like
        // one with no printer at all.
        QTest::addColumn<QStringList>("savedKeys");   // url, name, or both
        QTest::addColumn<QString>("printAnswer");
        QTest::addColumn<bool>("saveAnswer");
        QTest::addColumn<bool>("pickPath");
        QTest::addColumn<int>("printCalls");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("written");

        // A true answer from the printer ends the road: no prompt is shown and no file is written.
        QTest::newRow("printed, no dialog") << QStringList{u"url"_s, u"name"_s} << u"true"_s << false << false << 1 << false << false;
        QTest::newRow("print answers false") << QStringList{u"url"_s, u"name"_s} << u"false"_s << false << false << 1 << true << false;
        // A channel error leads to the same prompt as a false answer. Here both prompts answer
        // yes, so the file is written.
        QTest::newRow("print fails") << QStringList{u"url"_s, u"name"_s} << u"error"_s << true << true << 1 << true << true;
        QTest::newRow("only the name saved") << QStringList{u"name"_s} << u"true"_s << false << false << 0 << true << false;
        QTest::newRow("only the url saved") << QStringList{u"url"_s} << u"true"_s << false << false << 0 << true << false;
        // Cancel at the first prompt means the file prompt is never reached, even though a path is
        // set.
        QTest::newRow("no printer, Cancel") << QStringList() << u"true"_s << false << true << 0 << true << false;
        // Yes at the first prompt but no path from the dialog: the file prompt is asked, and
        // nothing is written.
        QTest::newRow("no printer, Save PDF, dialog cancelled") << QStringList() << u"true"_s << true << false << 0 << true << false;
        QTest::newRow("no printer, Save PDF") << QStringList() << u"true"_s << true << true << 0 << true << true;
    }
    void road()
    {
        QFETCH(QStringList, savedKeys);
        QFETCH(QString, printAnswer);
        QFETCH(bool, saveAnswer);
        QFETCH(bool, pickPath);
        QFETCH(int, printCalls);
        QFETCH(bool, asked);
        QFETCH(bool, written);

        QSettings* prefs = SessionManager::preferences();
        if (savedKeys.contains(u"url"_s))
            prefs->setValue(u"default_pos_printer_url"_s, u"Receipt"_s);
        if (savedKeys.contains(u"name"_s))
            prefs->setValue(u"default_pos_printer_name"_s, u"Counter"_s);
        m_printing.mode = printAnswer;
        m_saveAnswer = saveAnswer;
        // One file per data tag, removed first, so no row sees another row's file.
        const QString target = QDir(m_dir.path()).filePath(u"saved-%1.pdf"_s.arg(QTest::currentDataTag()));
        QFile::remove(target);
        if (pickPath)
            m_savePath = target;
        // Clears an earlier message, so the title and text checked below belong to this row.
        Snackbar::instance()->dismiss();

        run(ReceiptPrinterService::printReceiptSilent({item(u"Soap"_s, 250, 3)}, std::nullopt, std::nullopt,
                                                      order(750), u"NGN"_s));

        QCOMPARE(m_printing.calls.size(), printCalls);
        if (printCalls) {
            // Only the first call is examined, and rows that print make exactly one call.
            const QVariantMap args = m_printing.calls.first().value(u"args"_s).toMap();
            QCOMPARE(m_printing.calls.first().value(u"method"_s).toString(), u"directPrintPdf"_s);
            // The printer is addressed by its saved url, "Receipt", not by its name, "Counter".
            QCOMPARE(args.value(u"printer"_s).toString(), u"Receipt"_s);
            QCOMPARE(args.value(u"name"_s).toString(), u"Document"_s);
            QVERIFY(args.value(u"bytes"_s).toByteArray().startsWith("%PDF-"));
            // Rounded, because the width may arrive as a fraction of a millimetre.
            QCOMPARE(qRound(args.value(u"widthMm"_s).toDouble()), 80);
        }
        QCOMPARE(m_asked, asked ? 1 : 0);
        // The suggested name is "Receipt-" followed by the order number and ".pdf". It is offered
        // only after a yes at the first prompt.
        if (asked && saveAnswer)
            QCOMPARE(m_suggested, QStringList{u"Receipt-VN-20260102-ABC123.pdf"_s});
        else
            QVERIFY(m_suggested.isEmpty());
        QCOMPARE(QFile::exists(target), written);
        if (written) {
            QVERIFY(textLines(target).contains(u"TOTAL ₦7.50"_s));
            QCOMPARE(Snackbar::instance()->title(), u"Saved"_s);
            QCOMPARE(Snackbar::instance()->message(), u"Receipt saved to "_s + target);
        }
    }

    // A file that cannot be written fails the receipt (the checkout reports it).
    void unwritableFileFails()
    {
        // No printer is saved after init(), so this goes straight to the prompts.
        m_saveAnswer = true;
        // The folder does not exist, so the write cannot succeed.
        m_savePath = QDir(m_dir.path()).filePath(u"no-such-folder/receipt.pdf"_s);
        // The failure reaches the caller as an exception derived from std::exception, not as a
        // quiet false.
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 run(ReceiptPrinterService::printReceiptSilent({item(u"Soap"_s, 250, 3)}, std::nullopt,
                                                                               std::nullopt, order(750), u"NGN"_s)));
        QVERIFY(!QFile::exists(m_savePath));
    }

    // The saved printer: both keys or none; the list never fails.
    void printerSettings()
    {
        // init() cleared the saved printer, so nothing is returned.
        QVERIFY(!run(PrinterSettingsService::getDefaultPrinter()));
        const QList<PrinterRecord> printers = run(PrinterSettingsService::getAvailablePrinters());
        QCOMPARE(printers.size(), 2);
        // A printer listed without a name takes its url as the name.
        QCOMPARE(printers.at(1).name, u"Office"_s);   // no name: its url
        run(PrinterSettingsService::saveDefaultPrinter(printers.at(0)));
        const auto saved = run(PrinterSettingsService::getDefaultPrinter());
        QVERIFY(saved);
        QCOMPARE(saved->url, u"Receipt"_s);
        QCOMPARE(saved->name, u"Counter"_s);
        // The fake list carries no default flag, and the record read back has isDefault false.
        QVERIFY(!saved->isDefault);
        QVERIFY(saved->isAvailable);
        run(PrinterSettingsService::clearDefaultPrinter());
        QVERIFY(!run(PrinterSettingsService::getDefaultPrinter()));
        // Clearing removes the key itself, not just its value.
        QVERIFY(!SessionManager::preferences()->contains(u"default_pos_printer_url"_s));

        // With every channel call failing, the list comes back empty instead of throwing.
        m_printing.mode = u"error"_s;
        QVERIFY(run(PrinterSettingsService::getAvailablePrinters()).isEmpty());
    }
};

VENDROVA_TEST_MAIN(TestReceiptPrinter)

#include "tst_receipt_printer.moc"
