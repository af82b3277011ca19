/*
 * Renders a sales receipt as a one-page PDF whose height fits its content, then prints it on the
 * chosen printer or offers it as a file. renderReceiptPdf builds a list of Steps (text rows and
 * divider rules), lays each block out with ReceiptLayout against the PDF writer, sums the heights
 * to size the page and paints the steps from top to bottom. printReceiptSilent renders, reads the
 * default printer and prints through Printing. When there is no printer or printing fails, it asks
 * through the process-wide ReceiptPrompts whether and where to save. Fonts and prompts live in
 * function-local statics shared by every call.
 */
#include "services/receipt_printer_service.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>
#include <stdexcept>

#include "core/log.h"
#include "core/private_files.h"
#include "core/toast_helper.h"
#include "core/currency_formatter.h"
#include "services/platform/printing.h"
#include "services/printer_settings_service.h"
#include "storage/session_manager.h"
#include "storage/task_guard.h"

using namespace Qt::StringLiterals;

namespace {

// The two font slots: filled by the first receipt, kept for the process.
struct FontSlots {
    // A value below 0 marks the slot as not filled, the same value addApplicationFont returns on
    // failure.
    int regular = -1;
    int bold = -1;
    // The regular font's family name; the layout selects the bold face through this family plus
    // the bold flag.
    QString family;
};
FontSlots& fontSlots()
{
    static FontSlots fonts;
    return fonts;
}

// Set by setPrompts; when a callback is empty, printReceiptSilent ends before asking.
ReceiptPrompts& promptSlot()
{
    static ReceiptPrompts prompts;
    return prompts;
}

int loadFont(const QString& path)
{
    const int id = QFontDatabase::addApplicationFont(path);
    // A font that registers but reports no family counts as a failure too, since the family name
    // is what the layout uses.
    if (id < 0 || QFontDatabase::applicationFontFamilies(id).isEmpty())
        throw std::runtime_error(("cannot load the font " + path).toStdString());
    return id;
}

// One piece of text of the receipt, laid out in a column of the page.
struct TextBlock {
    QString text;
    double sizePt = 10;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft;
    double xPt = 0;       // from the left margin
    double widthPt = 0;
    bool noWrap = false;  // amounts and quantities: one piece, never broken
};

class ReceiptLayout {
public:
    // m_unit turns points into device units: at a logical dpi of 1200 it is 1200 / 72 ≈ 16.67
    // units per point.
    ReceiptLayout(QPaintDevice* device, QString family)
        : m_device(device)
        , m_family(std::move(family))
        , m_unit(device->logicalDpiY() / 72.0)
    {
    }

    QFont font(double sizePt, bool bold) const
    {
        QFont f(m_family);
        f.setPointSizeF(sizePt);
        f.setBold(bold);
        // Without hinting, glyph widths stay as the font defines them, so measured widths match
        // what is drawn.
        f.setHintingPreference(QFont::PreferNoHinting);
        return f;
    }

    // Lays a block out in the device's units; long words break where they
    // must, so nothing runs past its column.
    std::unique_ptr<QTextLayout> layout(const TextBlock& block, double* heightPt) const
    {
        auto layout = std::make_unique<QTextLayout>(block.text, font(block.sizePt, block.bold), m_device);
        QTextOption option(block.align);
        // WrapAtWordBoundaryOrAnywhere breaks a word longer than the column in the middle; a
        // noWrap block stays on one line however wide.
        option.setWrapMode(block.noWrap ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        // y runs in device units, stacking each line below the previous one; the total is divided
        // by m_unit to hand the height back in points.
        double y = 0;
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(block.widthPt * m_unit);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        *heightPt = y / m_unit;
        return layout;
    }

    double unit() const { return m_unit; }

    // The width of the text on one line, in points.
    double naturalWidthPt(const QString& text, double sizePt, bool bold) const
    {
        // Measured in device units and divided back to points, on the same scale as layout().
        return QFontMetricsF(font(sizePt, bold), m_device).horizontalAdvance(text) / m_unit;
    }

private:
    QPaintDevice* m_device;
    QString m_family;
    double m_unit;
};

// The receipt as a list of drawing steps, measured once and drawn once.
struct Step {
    // Blocks of one step share its top edge; the step is as tall as its tallest block.
    std::vector<TextBlock> blocks;   // side by side (a row), or one
    double gapAfterPt = 0;
    // A divider step is at least kDividerPt tall and has its rule drawn through the middle of that
    // band.
    bool divider = false;
};

} // namespace

void ReceiptPrinterService::setPrompts(ReceiptPrompts prompts)
{
    promptSlot() = std::move(prompts);
}

const ReceiptPrompts& ReceiptPrinterService::prompts()
{
    return promptSlot();
}

QString ReceiptPrinterService::ensureFonts()
{
    FontSlots& fonts = fontSlots();
    // Each slot is filled only while empty, so if the bold font fails, the regular one stays
    // loaded and the next call retries only the bold one.
    if (fonts.regular < 0)
        fonts.regular = loadFont(u":/assets/fonts/Roboto-Regular.ttf"_s);
    if (fonts.bold < 0)
        fonts.bold = loadFont(u":/assets/fonts/Roboto-Bold.ttf"_s);
    // The family comes from the regular font's first reported family.
    if (fonts.family.isEmpty())
        fonts.family = QFontDatabase::applicationFontFamilies(fonts.regular).value(0);
    return fonts.family;
}

QString ReceiptPrinterService::_formatCurrency(double amount, const QString& currency)
{
    return CurrencyFormatter::formatPrice(currency, amount);
}

QByteArray ReceiptPrinterService::renderReceiptPdf(const QList<LocalOrderItem>& items,
                                                   const std::optional<QString>& locationAddress,
                                                   const std::optional<QString>& locationName, const LocalOrder& order,
                                                   const QString& currency, QSizeF* pageSizeMm)
{
    const QString family = ensureFonts();
    QString header = SessionManager::getBusinessName();
    if (header.isEmpty())
        header = u"Vendrova Merchant"_s;
    const QString date = order.createdAt.toLocalTime().toString(u"yyyy-MM-dd HH:mm"_s);

    // The usable line width; flex, one sixth of it, is the unit of the 3 : 1 : 2 column split.
    // With a width of 200 pt, the columns start at about 100, 33.3 and 66.7 pt.
    const double width = kPageWidthPt - 2 * kMarginPt;
    const double flex = width / 6.0;
    const auto full = [&](QString text, double size, bool bold, Qt::Alignment align) {
        return TextBlock{std::move(text), size, bold, align, 0, width};
    };
    std::vector<Step> steps;
    // The second member of each step is the gap after it in points. A branch or address line
    // raises the previous step's gap from 0 to 2.
    steps.push_back({{full(header, 16, true, Qt::AlignHCenter)}, 5});
    steps.push_back({{full(u"Sales Receipt"_s, 12, false, Qt::AlignHCenter)}, 0});
    if (locationName && !locationName->isEmpty()) {
        steps.back().gapAfterPt = 2;
        steps.push_back({{full(u"Branch: "_s + *locationName, 10, false, Qt::AlignHCenter)}, 0});
    }
    if (locationAddress && !locationAddress->isEmpty()) {
        steps.back().gapAfterPt = 2;
        steps.push_back({{full(*locationAddress, 9, false, Qt::AlignHCenter)}, 0});
    }
    steps.push_back({{}, 0, true});
    steps.push_back({{full(u"Date: "_s + date, 10, false, Qt::AlignLeft)}, 0});
    steps.push_back({{full(u"Order No: "_s + order.orderNum, 10, false, Qt::AlignLeft)}, 0});
    steps.push_back({{}, 0, true});

    // The layout needs the device to measure, so the writer comes first.
    QByteArray bytes;
    // The PDF is written into this in-memory array through the buffer; nothing touches disk here.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setCreator(u"Vendrova"_s);
    writer.setTitle(u"Receipt "_s + order.orderNum);
    // Margins are zero and kMarginPt is added by hand when drawing, so block positions are
    // measured from the margin without the writer shifting them.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    ReceiptLayout layout(&writer, family);

    // Columns: Item (3 parts), Qty (1), Price (2). An amount or a quantity
    // is never broken: its column grows to the widest entry and the Item
    // column gives way, down to a quarter of the line; an amount wider than
    // what is left is drawn smaller rather than cut.
    constexpr double kColumnGapPt = 4;
    struct ItemRow {
        QString name, qty, amount;
    };
    std::vector<ItemRow> rows;
    for (const LocalOrderItem& item : items) {
        // price is divided by 100: a price of 1250 with quantity 3 gives 37.5, which is then
        // formatted in `currency`.
        const double line = double(item.price) / 100.0 * double(item.quantity);
        rows.push_back({item.name, QString::number(item.quantity), _formatCurrency(line, currency)});
    }
    double qtyColumn = flex;
    double amountColumn = flex * 2;
    // Each column must at least fit its bold header; Qty also keeps kColumnGapPt free at its
    // right.
    qtyColumn = std::max(qtyColumn, layout.naturalWidthPt(u"Qty"_s, 10, true) + kColumnGapPt);
    amountColumn = std::max(amountColumn, layout.naturalWidthPt(u"Price"_s, 10, true));
    for (const ItemRow& r : rows) {
        qtyColumn = std::max(qtyColumn, layout.naturalWidthPt(r.qty, 10, false) + kColumnGapPt);
        amountColumn = std::max(amountColumn, layout.naturalWidthPt(r.amount, 10, false));
    }
    // Example with a width of 200: qty stays 33.3; an amount 150 pt wide is capped at 200 − 33.3 −
    // 50 = 116.7; Item gets the remaining 50.
    const double minNameColumn = width / 4;
    qtyColumn = std::min(qtyColumn, width / 4);
    amountColumn = std::min(amountColumn, width - qtyColumn - minNameColumn);
    const double nameColumn = width - qtyColumn - amountColumn;
    // The size at which `text` fits in `available` points, at most `size`.
    const auto fitting = [&](const QString& text, double size, bool bold, double available) {
        const double natural = layout.naturalWidthPt(text, size, bold);
        // The size shrinks in proportion, with 2% to spare: a 120 pt wide amount in 100 pt at size
        // 10 gets 10 × 100 / 120 × 0.98 ≈ 8.17.
        return natural > available && natural > 0 ? size * available / natural * 0.98 : size;
    };
    const auto row = [&](QString name, QString qty, QString price, double size, bool bold) {
        // The gap sits at the right of the Item and Qty columns, so the qty text is fitted in its
        // column minus the gap; Price uses its full column.
        const double qtySize = fitting(qty, size, bold, qtyColumn - kColumnGapPt);
        const double priceSize = fitting(price, size, bold, amountColumn);
        return std::vector<TextBlock>{
            {std::move(name), size, bold, Qt::AlignLeft, 0, nameColumn - kColumnGapPt},
            {std::move(qty), qtySize, bold, Qt::AlignLeft, nameColumn, qtyColumn, true},
            {std::move(price), priceSize, bold, Qt::AlignRight, nameColumn + qtyColumn, amountColumn, true}};
    };
    // The header row is followed by 5 pt, each item row by 3 pt.
    steps.push_back({row(u"Item"_s, u"Qty"_s, u"Price"_s, 10, true), 5});
    for (ItemRow& r : rows)
        steps.push_back({row(std::move(r.name), std::move(r.qty), std::move(r.amount), 10, false), 3});
    steps.push_back({{}, 0, true});
    // The total at the right end, whole; "TOTAL" takes what is left.
    const QString totalText = _formatCurrency(double(order.totalAmount) / 100.0, currency);
    // "TOTAL" needs its own width plus the gap; the total amount is shrunk only if it cannot fit
    // in the rest of the line.
    const double totalLabel = layout.naturalWidthPt(u"TOTAL"_s, 12, true) + kColumnGapPt;
    const double totalSize = fitting(totalText, 12, true, width - totalLabel);
    // The total takes at least half the line. Example with a width of 200: a label of 40 and a
    // total 60 wide give max(100, min(160, 60)) = 100.
    const double totalWidth = std::max(width / 2, std::min(width - totalLabel, layout.naturalWidthPt(totalText, totalSize, true)));
    steps.push_back({{TextBlock{u"TOTAL"_s, 12, true, Qt::AlignLeft, 0, width - totalWidth},
                      TextBlock{totalText, totalSize, true, Qt::AlignRight, width - totalWidth, totalWidth, true}},
                     15});
    steps.push_back({{full(u"Thank you for your business!"_s, 10, false, Qt::AlignHCenter)}, 0});

    // Measure: the page is exactly as tall as its content plus margins.
    constexpr double kDividerPt = 9;   // 4 pt space, the rule, 4 pt space
    struct Measured {
        std::vector<std::unique_ptr<QTextLayout>> layouts;
        double heightPt = 0;
    };
    std::vector<Measured> measured;
    double contentPt = 0;
    for (const Step& step : steps) {
        Measured m;
        // Dividers here carry no blocks, so their height is kDividerPt.
        if (step.divider)
            m.heightPt = kDividerPt;
        for (const TextBlock& block : step.blocks) {
            double h = 0;
            m.layouts.push_back(layout.layout(block, &h));
            m.heightPt = std::max(m.heightPt, h);
        }
        // The sum covers each step's height and the gap after it; it gives the page height below.
        contentPt += m.heightPt + step.gapAfterPt;
        measured.push_back(std::move(m));
    }
    const double pageHeightPt = contentPt + 2 * kMarginPt;
    // Points to millimetres by 25.4 / 72: a width of 216 pt is 76.2 mm.
    const QSizeF pageMm(kPageWidthPt * 25.4 / 72.0, pageHeightPt * 25.4 / 72.0);
    // ExactMatch keeps this custom size rather than replacing it with the nearest standard page
    // size.
    writer.setPageSize(QPageSize(QSizeF(kPageWidthPt, pageHeightPt), QPageSize::Point, u"Receipt"_s,
                                 QPageSize::ExactMatch));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The out-parameter is optional; with null, the size is only applied to the writer.
    if (pageSizeMm)
        *pageSizeMm = pageMm;

    QPainter painter;
    // The page size must be set before begin, since begin starts the first page.
    if (!painter.begin(&writer))
        throw std::runtime_error("cannot draw the receipt PDF");
    const double u = layout.unit();
    painter.setPen(Qt::black);
    double y = kMarginPt;
    for (size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        if (step.divider) {
            QPen pen(Qt::black);
            // A rule 0.5 pt thick, converted to device units like every other coordinate.
            pen.setWidthF(0.5 * u);
            painter.setPen(pen);
            // The rule sits half the divider's height, 4.5 pt, below the step's top.
            const double ry = (y + kDividerPt / 2) * u;
            painter.drawLine(QPointF(kMarginPt * u, ry), QPointF((kPageWidthPt - kMarginPt) * u, ry));
            painter.setPen(Qt::black);
        }
        // measured[i] holds the layouts in the same order as step.blocks, because both were built
        // by the same loops.
        for (size_t b = 0; b < step.blocks.size(); ++b)
            measured[i].layouts[b]->draw(&painter, QPointF((kMarginPt + step.blocks[b].xPt) * u, y * u));
        y += measured[i].heightPt + step.gapAfterPt;
    }
    if (!painter.end())
        throw std::runtime_error("cannot finish the receipt PDF");
    buffer.close();
    // An empty array means nothing reached the buffer, which this reports as a failure rather than
    // returning an empty PDF.
    if (bytes.isEmpty())
        throw std::runtime_error("the receipt PDF is empty");
    return bytes;
}

QCoro::Task<void> ReceiptPrinterService::printReceiptSilent(QList<LocalOrderItem> items,
                                                            std::optional<QString> locationAddress,
                                                            std::optional<QString> locationName, LocalOrder order,
                                                            QString currency)
{
    // The receipt is the session's it was printed in: once the session
    // moved on, nobody is asked to save it.
    TaskScope scope;
    // The guard is tested after each wait below; it is false once the session it started in has
    // ended.
    TaskGuard guard = scope.start();
    QSizeF pageMm;
    // Rendering comes first: a font or painting failure throws out of this coroutine before the
    // printer is read.
    const QByteArray pdf = renderReceiptPdf(items, locationAddress, locationName, order, currency, &pageMm);
    auto readPrinter = PrinterSettingsService::getDefaultPrinter();
    const std::optional<PrinterRecord> printer = co_await std::move(readPrinter);
    // With no chosen printer, the print attempt is skipped and the file offer follows.
    if (printer) {
        const QString jobName = u"Document"_s;
        try {
            auto print = Printing::directPrintPdf(*printer, pdf, jobName, pageMm);
            const bool printed = co_await std::move(print);
            // Only a true answer ends here; false and exceptions both fall through to the file
            // offer.
            if (printed)
                co_return;
            debugLog(u"directPrintPdf returned false."_s);
        } catch (const std::exception& e) {
            debugLog(u"directPrintPdf threw an exception: "_s + QString::fromUtf8(e.what()));
        }
    }

    // No printer, or the print failed: offer the PDF as a file.
    if (!guard) {
        // The print attempt can take a while, so the session may already have ended.
        debugLog(u"Receipt not offered as a file: the session ended while it printed"_s);
        co_return;
    }
    const ReceiptPrompts& ask = prompts();
    // Missing callbacks end the offer silently, so with no prompts set a failed print only leaves
    // log lines.
    if (!ask.askSavePdf)
        co_return;
    auto question = ask.askSavePdf();
    const bool save = co_await std::move(question);
    // The guard is checked again after the question, since the session can end while the user
    // answers.
    if (!save || !guard)
        co_return;
    QString suggested = u"Receipt-"_s + order.orderNum + u".pdf"_s;
    // Slashes are replaced so the order number cannot add folders to the suggested name: order
    // "A/12" gives "Receipt-A-12.pdf".
    suggested.replace(u'/', u'-').replace(u'\\', u'-');
    if (!ask.chooseSavePath)
        co_return;
    auto choose = ask.chooseSavePath(suggested);
    const QString path = co_await std::move(choose);
    // An empty path means the choice was cancelled.
    if (path.isEmpty())
        co_return;
    // A sale and its customer: the user's alone (0600).
    if (QString why; !PrivateFiles::write(path, pdf, &why))
        throw std::runtime_error(("cannot write " + path + ": " + why).toStdString());

    // Reached only after a successful write; a failed write throws instead of showing this
    // message.
    ToastHelper::show(MessageKind::Success, u"Saved"_s, u"Receipt saved to "_s + path);
}
