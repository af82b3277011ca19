/*
 * Lays out and paints a wholesale price list as an A4 PDF and hands it to a save prompt. render
 * first measures the header, the footer and every row in points and assigns rows to pages, then
 * paints each page's header, rows and footer with a QPainter on a QPdfWriter whose device units
 * are a tenth of a point. generateWholesalePdfBytes runs render on a thread-pool worker and
 * carries its exception back beside the bytes; shareOrPrintWholesalePdf chains it with sharePdf,
 * which asks for a path through the process-wide prompt and writes the file off the UI thread.
 * Photos come with each item or through a WholesalePictureFeed, filled by index while render takes
 * them in row order.
 */
#include "services/wholesale_pdf_service.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QFuture>
#include <QImage>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <QUrl>
#include <memory>
#include <qcoro/qcorofuture.h>
#include <stdexcept>

#include "constants/installation_settings.h"
#include "core/clock.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/private_files.h"
#include "core/qr_code.h"
#include "services/wholesale_picture_cache.h"
#include "storage/task_guard.h"

using namespace Qt::StringLiterals;

namespace {

// Resource paths of the footer's images, process-wide and replaced through setLogoAssets; render
// loads them each time it runs.
struct Assets {
    QString icon = u":/assets/icon.png"_s;
    QString logo = u":/assets/logo.png"_s;
};
Assets& assets()
{
    static Assets a;
    return a;
}

// The process-wide save prompt set through setSavePrompt; sharePdf copies it before use.
WholesalePdfService::SavePrompt& savePrompt()
{
    static WholesalePdfService::SavePrompt prompt;
    return prompt;
}

// The bundled Roboto, registered once on the UI thread; an empty family
// when it cannot be loaded (the writer's default font is used then).
QString robotoFamily()
{
    // tried is set before the load, so a failed load is not retried on later calls and the family
    // stays empty.
    static bool tried = false;
    static QString family;
    if (!tried) {
        tried = true;
        const int regular = QFontDatabase::addApplicationFont(u":/assets/fonts/Roboto-Regular.ttf"_s);
        const int bold = QFontDatabase::addApplicationFont(u":/assets/fonts/Roboto-Bold.ttf"_s);
        // Both faces must register; the family is named from the regular face, and Canvas::font
        // asks for the bold one through setBold.
        if (regular >= 0 && bold >= 0)
            family = QFontDatabase::applicationFontFamilies(regular).value(0);
        else
            debugLog(u"Wholesale price list: Roboto not loaded, default fonts used"_s);
    }
    return family;
}

const QColor kBlack(Qt::black);
const QColor kTeal(0x35, 0xA7, 0x9C);
const QColor kDarkTeal(0x26, 0x82, 0x78);
const QColor kBoxFill(0xEE, 0xFA, 0xF8);
const QColor kBoxBorder(0xA7, 0xE1, 0xDA);
const QColor kDateText(0x16, 0x4A, 0x44);
const QColor kGrey757(0x75, 0x75, 0x75);
const QColor kGrey616(0x61, 0x61, 0x61);
const QColor kGrey424(0x42, 0x42, 0x42);
const QColor kLine(0xE5, 0xE7, 0xEB);
const QColor kRule(0xBD, 0xBD, 0xBD);
const QColor kStripe(0xF9, 0xFA, 0xFB);
const QColor kHeadFill(0xF3, 0xF4, 0xF6);
const QColor kBadge(0x4F, 0x46, 0xE5);

constexpr int kResolution = 720;   // dots per inch of the writer
// 10 device units per point: a position of 40 pt is drawn at 400 in the writer's coordinates.
constexpr double kUnit = kResolution / 72.0;   // device units per point
// Larger photos are scaled down to 128 × 128 before they are embedded, which bounds what each
// photo adds to the file; smaller ones keep their size.
constexpr int kPhotoPixels = 128;   // the photo's pixels per side in the file

// Drawing in points on the writer's device.
class Canvas {
public:
    // Measures text in points: font metrics on the writer's device give device units, which are
    // divided by kUnit.
    Canvas(QPaintDevice* device, QString family) : m_device(device), m_family(std::move(family)) {}

    QFont font(double sizePt, bool bold, double spacingPt = 0) const
    {
        // An empty family, when the bundled font failed to load, falls back to the default QFont.
        QFont f = m_family.isEmpty() ? QFont() : QFont(m_family);
        f.setPointSizeF(sizePt);
        f.setBold(bold);
        f.setHintingPreference(QFont::PreferNoHinting);
        if (spacingPt != 0)
            f.setLetterSpacing(QFont::AbsoluteSpacing, spacingPt);
        return f;
    }
    double lineHeight(double sizePt, bool bold) const { return QFontMetricsF(font(sizePt, bold), m_device).height() / kUnit; }
    double width(const QString& text, double sizePt, bool bold, double spacingPt = 0) const
    {
        return QFontMetricsF(font(sizePt, bold, spacingPt), m_device).horizontalAdvance(text) / kUnit;
    }
    // The height of `text` wrapped to `widthPt`.
    double wrappedHeight(const QString& text, double sizePt, bool bold, double widthPt) const
    {
        // The 1e7-unit height makes the box unbounded, so the text wraps only at the width; the
        // width goes in as device units and the height comes back in points.
        const QRectF r = QFontMetricsF(font(sizePt, bold), m_device)
                             .boundingRect(QRectF(0, 0, widthPt * kUnit, 1e7), Qt::TextWordWrap, text);
        // An empty text still takes one line, so no cell or box collapses to zero height.
        return std::max(r.height() / kUnit, lineHeight(sizePt, bold));
    }
    // Converts a rectangle in points to device units; every drawing call goes through it.
    static QRectF dev(double x, double y, double w, double h) { return {x * kUnit, y * kUnit, w * kUnit, h * kUnit}; }

private:
    QPaintDevice* m_device;
    QString m_family;
};

struct Column {
    double x = 0;
    double w = 0;
};

struct Row {
    int index = -1;   // -1: the heading row
    double height = 0;
    // Set by the pagination loop in render: the page the row lands on and its top, in points, on
    // that page.
    int page = 0;
    double y = 0;
};

// Model and barcode joined as "M1 / 4006", either alone when the other is missing or empty, and
// "-" when both are.
QString modelSku(const WholesalePdfItem& item)
{
    QStringList parts;
    if (item.model && !item.model->isEmpty())
        parts << *item.model;
    if (item.barcode && !item.barcode->isEmpty())
        parts << *item.barcode;
    return parts.isEmpty() ? u"-"_s : parts.join(u" / "_s);
}

// The photo covering a square, cropped to its middle, at kPhotoPixels.
QImage coverPhoto(const std::optional<QByteArray>& bytes)
{
    // Missing, empty or undecodable bytes give a null image, which drawRow shows as the "No img"
    // placeholder.
    if (!bytes || bytes->isEmpty())
        return {};
    QImage image = QImage::fromData(*bytes);
    if (image.isNull())
        return {};
    const int side = std::min(image.width(), image.height());
    // Crops the centred square: a 300 × 200 image keeps x 50 to 250 at full height.
    image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    // Only downscales; IgnoreAspectRatio distorts nothing because the crop is already square.
    if (side > kPhotoPixels)
        image = image.scaled(kPhotoPixels, kPhotoPixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return WholesalePictureCache::onWhite(image);
}

// E.g. "Food" and "Rice" give "CATEGORY: FOOD > RICE"; with neither name the header leaves the
// line out.
QString categoryLine(const WholesalePdfArgs& a)
{
    QStringList names;
    if (a.categoryName && !a.categoryName->isEmpty())
        names << *a.categoryName;
    if (a.subcategoryName && !a.subcategoryName->isEmpty())
        names << *a.subcategoryName;
    return names.isEmpty() ? QString() : u"CATEGORY: "_s + names.join(u" > "_s).toUpper();
}

} // namespace

// Each slot starts empty and not ready; count fixes the number of slots for the feed's life.
WholesalePictureFeed::WholesalePictureFeed(int count) : m_pictures(count), m_ready(count, false) {}

void WholesalePictureFeed::put(int index, std::optional<QByteArray> picture)
{
    const QMutexLocker lock(&m_lock);
    // Out-of-range indexes and a second put for the same index are ignored, so the first picture
    // delivered for a row is kept.
    if (index < 0 || index >= m_pictures.size() || m_ready[index])
        return;
    m_pictures[index] = std::move(picture);
    m_ready[index] = true;
    // Wakes every waiter in take; each rechecks its own index and waits again if that one is still
    // not ready.
    m_arrived.wakeAll();
}

void WholesalePictureFeed::close()
{
    const QMutexLocker lock(&m_lock);
    // After close, take stops waiting, and an index never filled returns an empty optional.
    m_closed = true;
    m_arrived.wakeAll();
}

bool WholesalePictureFeed::closed() const
{
    const QMutexLocker lock(&m_lock);
    return m_closed;
}

std::optional<QByteArray> WholesalePictureFeed::take(int index)
{
    QMutexLocker lock(&m_lock);
    if (index < 0 || index >= m_pictures.size())
        return std::nullopt;
    // Blocks the rendering thread until this index is put or the feed is closed; the loop rechecks
    // after every wake-up.
    while (!m_ready[index] && !m_closed)
        m_arrived.wait(&m_lock);
    // The picture is moved out and the slot reset while it stays marked ready, so a second take of
    // the same index returns at once with no picture.
    std::optional<QByteArray> picture = std::move(m_pictures[index]);
    m_pictures[index].reset();
    return picture;
}

void WholesalePdfService::setSavePrompt(SavePrompt prompt)
{
    savePrompt() = std::move(prompt);
}

void WholesalePdfService::setLogoAssets(QString icon, QString logo)
{
    assets().icon = std::move(icon);
    assets().logo = std::move(logo);
}

// Keeps only ASCII lowercase letters, digits and hyphens after lowercasing: "My Shop!" gives
// "myshop_wholesale_pricelist.pdf", and a name with none of these falls back to "store".
QString WholesalePdfService::fileName(const QString& subdomain)
{
    QString name;
    for (const QChar c : subdomain.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-')
            name += c;
    }
    if (name.isEmpty())
        name = u"store"_s;
    return name + u"_wholesale_pricelist.pdf"_s;
}

QString WholesalePdfService::portalLink(const QString& subdomain, const QString& token)
{
    // Subdomain and token are percent-encoded, so a space or & in them becomes an escape instead
    // of splitting the path or query.
    return u"https://"_s + InstallationSettings::value(u"site_host"_s) + u"/store/"_s
           + QString::fromLatin1(QUrl::toPercentEncoding(subdomain)) + u"/wholesale?key="_s
           + QString::fromLatin1(QUrl::toPercentEncoding(token));
}

// minor is in hundredths: 12345 is passed on as 123.45.
QString WholesalePdfService::formatMoneyStr(const QString& symbol, double minor)
{
    // The formatter puts a text that is not a currency code straight before
    // the number; a code is shown as its symbol.
    return CurrencyFormatter::formatPrice(symbol, minor / 100.0);
}

QByteArray WholesalePdfService::render(const WholesalePdfArgs& a)
{
    // The writer paints into this in-memory buffer; the bytes are returned only after p.end()
    // finishes the document.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    writer.setCreator(u"Vendrova"_s);
    writer.setTitle(a.businessName + u" wholesale price list"_s);
    // Zero page margins: every margin is laid out by hand from kMarginPt.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                     QPageLayout::Point));
    // The writer's A4 in whole points (595 × 842).
    const QRectF paper = writer.pageLayout().fullRectPoints();
    // Falls back to the constant page size when the layout reports none.
    const double pageHeight = paper.height() > 0 ? paper.height() : kPageHeightPt;

    Canvas c(&writer, robotoFamily());
    // W is the usable width between the two side margins.
    const double W = (paper.width() > 0 ? paper.width() : kPageWidthPt) - 2 * kMarginPt;
    const double left = kMarginPt;

    // ---- the header's measures (the same on every page)
    const QString dateText = u"DATE: "_s + QLocale().toString(Clock::now().date(), u"MMM dd, yyyy"_s);
    const QString currencyText = u"Currency: "_s + a.defaultCurrency;
    const QString category = categoryLine(a);
    const QString terms = a.terms ? a.terms->trimmed() : QString();
    // The date box pads its text by 8 pt on each side; the right column is as wide as the wider of
    // the date box and the currency line.
    const double dateBoxW = c.width(dateText, 8, true) + 16;
    const double rightW = std::max(dateBoxW, c.width(currencyText, 8, false));
    const double dateBoxH = 4 + c.lineHeight(8, true) + 4;
    const double rightH = dateBoxH + 4 + c.lineHeight(8, false);
    // A 12 pt gap separates the top row's two columns; the business name wraps within what is
    // left.
    const double leftW = W - rightW - 12;
    double leftH = c.wrappedHeight(a.businessName.toUpper(), 18, true, leftW) + 2 + c.lineHeight(10, true);
    if (!category.isEmpty())
        leftH += 2 + c.wrappedHeight(category, 7.5, true, leftW);
    const double topRowH = std::max(leftH, rightH);
    const QString termsText = u"Terms & Conditions: "_s + terms;
    const double termsBoxH = terms.isEmpty() ? 0 : 6 + c.wrappedHeight(termsText, 7.5, false, W - 12) + 6;
    // The taller of the two columns, the terms box with its 8 pt gap when there are terms, then 10
    // pt, the 1 pt rule and 6 pt before the table. drawHeader places the same pieces, so both must
    // change together.
    const double headerH = topRowH + (terms.isEmpty() ? 0 : 8 + termsBoxH) + 10 + 1 + 6;

    // ---- the footer's measures
    const QImage icon(assets().icon);
    // The logo is loaded only when the icon is missing; drawFooter uses the icon, else the logo,
    // else a drawn badge.
    const QImage logo = icon.isNull() ? QImage(assets().logo) : QImage();
    // The footer content is at least 28 pt, the QR code's side, or taller when either two-line
    // text block needs more.
    const double footerContentH = std::max({28.0, c.lineHeight(8, true) + c.lineHeight(6.5, false),
                                            c.lineHeight(7, true) + c.lineHeight(6.5, false)});
    const double footerH = 0.5 + 8 + footerContentH;
    const double footerTop = pageHeight - kMarginPt - footerH;
    const double tableTop = kMarginPt + headerH;
    // A 6 pt gap above the footer rule; every row must end at or above tableBottom.
    const double tableBottom = footerTop - 6;

    // ---- the table's columns and rows
    const double flexible = W - 24 - 44 - 95;
    Column cols[5];
    cols[0] = {left, 24};
    cols[1] = {cols[0].x + cols[0].w, 44};
    cols[2] = {cols[1].x + cols[1].w, flexible * 3 / 4.8};
    cols[3] = {cols[2].x + cols[2].w, flexible * 1.8 / 4.8};
    cols[4] = {cols[3].x + cols[3].w, 95};

    QList<Row> rows;
    // The heading row is appended once, first, so it falls on page 0 only; later pages begin with
    // item rows.
    rows.append(Row{-1, 6 + c.lineHeight(8, true) + 6});
    for (int i = 0; i < a.items.size(); ++i) {
        const WholesalePdfItem& item = a.items[i];
        double desc = 4 + c.wrappedHeight(item.name, 8.5, true, cols[2].w - 12);
        if (item.brand && !item.brand->isEmpty())
            desc += c.wrappedHeight(u"Brand: "_s + *item.brand, 7, false, cols[2].w - 12);
        desc += 4;
        const double sku = 4 + c.wrappedHeight(modelSku(item), 7.5, false, cols[3].w - 12) + 4;
        const double price =
            4 + c.wrappedHeight(formatMoneyStr(a.currencySymbol, item.wholesalePrice), 9, true, cols[4].w - 12) + 4;
        // A row is as tall as its tallest cell and never under 38 pt, the 32 pt photo with 3 pt
        // above and below.
        rows.append(Row{i, std::max({3 + 32 + 3.0, desc, sku, price})});
    }
    int page = 0;
    double y = tableTop;
    for (Row& row : rows) {
        // A row taller than the space between header and footer can fit on no page, so render
        // throws instead of placing it.
        if (row.height > tableBottom - tableTop)
            throw std::runtime_error("a row of the price list is too tall for a page");
        // A row that would cross tableBottom starts the next page at tableTop; rows are never
        // split.
        if (y + row.height > tableBottom) {
            ++page;
            y = tableTop;
        }
        row.page = page;
        row.y = y;
        y += row.height;
    }
    // The last assigned page plus one; an empty item list still gives one page holding the heading
    // row.
    const int pageCount = page + 1;

    QPainter p;
    if (!p.begin(&writer))
        throw std::runtime_error("cannot start the PDF document");
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Draws text with position and size in points; flags are Qt's alignment and wrap flags for
    // drawText.
    const auto text = [&](double x, double y, double w, double h, const QString& t, double size, bool bold,
                          const QColor& color, int flags, double spacing = 0) {
        p.setFont(c.font(size, bold, spacing));
        p.setPen(color);
        p.drawText(Canvas::dev(x, y, w, h), flags, t);
    };
    const auto box = [&](double x, double y, double w, double h, const QColor& fill, const QColor& border,
                         double radius, double borderWidth = 0.5) {
        // An invalid QColor means none: no pen for the border, no brush for the fill; the border
        // width is given in points and scaled to device units.
        p.setPen(border.isValid() ? QPen(border, borderWidth * kUnit) : QPen(Qt::NoPen));
        p.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
        if (radius > 0)
            p.drawRoundedRect(Canvas::dev(x, y, w, h), radius * kUnit, radius * kUnit);
        else
            p.drawRect(Canvas::dev(x, y, w, h));
    };
    // The QR code and the footer texts are the same on every page, so they are built once.
    const QrCode qr = QrCode::encode(portalLink(a.subdomain, a.portalToken));
    const QString tagline = InstallationSettings::value(u"pricelist_tagline"_s);
    const QString webAddress = u"https://"_s + InstallationSettings::value(u"site_host"_s);

    const auto drawHeader = [&] {
        // Places the pieces in the same order and with the same gaps as the headerH sum above.
        double ly = kMarginPt;
        const double nameH = c.wrappedHeight(a.businessName.toUpper(), 18, true, leftW);
        text(left, ly, leftW, nameH, a.businessName.toUpper(), 18, true, kBlack, Qt::TextWordWrap | Qt::AlignLeft);
        ly += nameH + 2;
        text(left, ly, leftW, c.lineHeight(10, true), u"OFFICIAL WHOLESALE PRICE LIST"_s, 10, true, kTeal,
             Qt::AlignLeft, 1.2);
        ly += c.lineHeight(10, true);
        if (!category.isEmpty()) {
            ly += 2;
            text(left, ly, leftW, c.wrappedHeight(category, 7.5, true, leftW), category, 7.5, true, kDarkTeal,
                 Qt::TextWordWrap | Qt::AlignLeft);
        }
        const double rx = left + W - rightW;
        box(left + W - dateBoxW, kMarginPt, dateBoxW, dateBoxH, kBoxFill, kBoxBorder, 4);
        text(left + W - dateBoxW + 8, kMarginPt + 4, dateBoxW - 16, c.lineHeight(8, true), dateText, 8, true, kDateText,
             Qt::AlignLeft | Qt::AlignVCenter);
        text(rx, kMarginPt + dateBoxH + 4, rightW, c.lineHeight(8, false), currencyText, 8, false, kGrey757,
             Qt::AlignRight);
        // The terms box starts below topRowH, the taller of the two columns, not below the left
        // column's own height.
        double hy = kMarginPt + topRowH;
        if (!terms.isEmpty()) {
            hy += 8;
            box(left, hy, W, termsBoxH, kStripe, kLine, 4);
            text(left + 6, hy + 6, W - 12, termsBoxH - 12, termsText, 7.5, false, kGrey424,
                 Qt::TextWordWrap | Qt::AlignLeft);
            hy += termsBoxH;
        }
        hy += 10;
        box(left, hy, W, 1, kRule, QColor(), 0);
    };

    // number is 1-based for display; pageCount is already known from pagination, so each footer
    // can say "Page 2 of 5".
    const auto drawFooter = [&](int number) {
        p.setPen(QPen(kRule, 0.5 * kUnit));
        p.drawLine(QPointF(left * kUnit, footerTop * kUnit), QPointF((left + W) * kUnit, footerTop * kUnit));
        const double top = footerTop + 0.5 + 8;
        const double mid = top + footerContentH / 2;
        double x = left;
        if (!icon.isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(Canvas::dev(x, mid - 11, 22, 22), 3 * kUnit, 3 * kUnit);
            p.save();
            p.setClipPath(clip);
            p.drawImage(Canvas::dev(x, mid - 11, 22, 22), icon);
            p.restore();
            x += 22;
        } else if (!logo.isNull()) {
            // Scales the logo to 20 pt high keeping its aspect: a 300 × 100 logo gets 60 pt of
            // width; max(1, …) keeps the division off zero.
            const double w = 20.0 * logo.width() / std::max(1, logo.height());
            p.drawImage(Canvas::dev(x, mid - 10, w, 20), logo);
            x += w;
        } else {
            box(x, mid - 9, 18, 18, kBadge, QColor(), 3);
            text(x, mid - 9, 18, 18, u"V"_s, 10, true, Qt::white, Qt::AlignCenter);
            x += 18;
        }
        x += 8;
        const double l1 = c.lineHeight(8, true), l2 = c.lineHeight(6.5, false);
        const double ty = mid - (l1 + l2) / 2;
        // The left text block may take half the width and the right one a third, ending 6 pt
        // before the QR code.
        const double textW = W / 2;
        text(x, ty, textW, l1, u"Generated with Vendrova App"_s, 8, true, kBlack, Qt::AlignLeft);
        text(x, ty + l1, textW, l2, tagline + u" | "_s + webAddress, 6.5, false, kGrey757, Qt::AlignLeft);

        const double qx = left + W - 28;
        p.setPen(Qt::NoPen);
        qr.paint(p, Canvas::dev(qx, mid - 14, 28, 28), kBlack);
        const double r1 = c.lineHeight(7, true), r2 = c.lineHeight(6.5, false);
        const double ry = mid - (r1 + r2) / 2;
        const double rw = W / 3;
        text(qx - 6 - rw, ry, rw, r1, u"Scan to Order Live"_s, 7, true, kGrey424, Qt::AlignRight);
        text(qx - 6 - rw, ry + r1, rw, r2, u"Page %1 of %2"_s.arg(number).arg(pageCount), 6.5, false, kGrey757,
             Qt::AlignRight);
    };

    const auto drawRow = [&](const Row& row) {
        const bool heading = row.index < 0;
        // Item rows alternate white and the stripe colour by item index, starting white at the
        // first item.
        const QColor fill = heading ? kHeadFill : (row.index % 2 == 0 ? QColor(Qt::white) : kStripe);
        // Every cell is drawn as its own bordered rectangle at full row height, so the borders
        // line up across columns.
        for (const Column& col : cols)
            box(col.x, row.y, col.w, row.height, fill, kLine, 0);
        if (heading) {
            const double h = c.lineHeight(8, true);
            const char* titles[5] = {"#", "Photo", "Product Description", "Model / SKU", "Wholesale Price"};
            const int align[5] = {Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft, Qt::AlignRight};
            for (int i = 0; i < 5; ++i)
                text(cols[i].x + 5, row.y + 6, cols[i].w - 10, h, QString::fromLatin1(titles[i]), 8, true, kBlack,
                     align[i] | Qt::AlignTop);
            return;
        }
        const WholesalePdfItem& item = a.items[row.index];
        text(cols[0].x + 2, row.y + 4, cols[0].w - 4, c.lineHeight(8, false), QString::number(row.index + 1), 8, false,
             kGrey616, Qt::AlignHCenter | Qt::AlignTop);
        // With a feed the picture is taken from it, which can block until that row's picture
        // arrives or the feed closes; without one the item's own bytes are used. Rows are drawn in
        // order, so pictures are awaited in index order.
        const QImage photo = coverPhoto(a.pictures ? a.pictures->take(row.index) : item.image);
        const QRectF photoRect = Canvas::dev(cols[1].x + 6, row.y + 3, 32, 32);
        if (!photo.isNull()) {
            QPainterPath clip;
            clip.addRoundedRect(photoRect, 3 * kUnit, 3 * kUnit);
            p.save();
            p.setClipPath(clip);
            p.drawImage(photoRect, photo);
            p.restore();
        } else {
            box(cols[1].x + 6, row.y + 3, 32, 32, kLine, QColor(), 3);
            text(cols[1].x + 6, row.y + 3, 32, 32, u"No img"_s, 5.5, false, kGrey757, Qt::AlignCenter);
        }
        const double dw = cols[2].w - 12;
        const double nameH = c.wrappedHeight(item.name, 8.5, true, dw);
        text(cols[2].x + 6, row.y + 4, dw, nameH, item.name, 8.5, true, kBlack, Qt::TextWordWrap | Qt::AlignLeft);
        if (item.brand && !item.brand->isEmpty()) {
            const QString brand = u"Brand: "_s + *item.brand;
            text(cols[2].x + 6, row.y + 4 + nameH, dw, c.wrappedHeight(brand, 7, false, dw), brand, 7, false, kGrey757,
                 Qt::TextWordWrap | Qt::AlignLeft);
        }
        const QString sku = modelSku(item);
        text(cols[3].x + 6, row.y + 4, cols[3].w - 12, c.wrappedHeight(sku, 7.5, false, cols[3].w - 12), sku, 7.5, false,
             kBlack, Qt::TextWordWrap | Qt::AlignLeft);
        const QString price = formatMoneyStr(a.currencySymbol, item.wholesalePrice);
        text(cols[4].x + 6, row.y + 4, cols[4].w - 12, c.wrappedHeight(price, 9, true, cols[4].w - 12), price, 9, true,
             kTeal, Qt::TextWordWrap | Qt::AlignRight);
    };

    // r is not reset between pages: the rows were placed in page order, so each page continues
    // where the previous one stopped.
    int r = 0;
    for (int number = 0; number < pageCount; ++number) {
        // The writer begins on its first page; each later page must be added before its drawing.
        if (number > 0 && !writer.newPage())
            throw std::runtime_error("cannot add a page to the PDF document");
        drawHeader();
        for (; r < rows.size() && rows[r].page == number; ++r)
            drawRow(rows[r]);
        drawFooter(number + 1);
    }
    if (!p.end())
        throw std::runtime_error("cannot finish the PDF document");
    return bytes;
}

QCoro::Task<QByteArray> WholesalePdfService::generateWholesalePdfBytes(WholesalePdfArgs args)
{
    // Fonts are registered on this (the UI) thread; the drawing runs on a
    // worker so the window keeps answering while hundreds of rows are laid
    // out and their photos decoded.
    robotoFamily();
    // The error travels beside the bytes: a future that holds an exception
    // reads as cancelled, not as thrown.
    struct Outcome {
        QByteArray bytes;
        std::exception_ptr error;
    };
    // Shared ownership keeps the promise alive for both this coroutine and the worker, whichever
    // finishes last.
    auto promise = std::make_shared<QPromise<Outcome>>();
    QFuture<Outcome> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, args = std::move(args)] {
        Outcome outcome;
        try {
            // Any exception from render, such as a too-tall row or a writer failure, is caught
            // here and carried in the outcome.
            outcome.bytes = render(args);
        } catch (...) {
            outcome.error = std::current_exception();
        }
        promise->addResult(std::move(outcome));
        promise->finish();
    });
    // After the worker finishes, a captured error is rethrown so the caller sees render's own
    // exception.
    Outcome outcome = co_await future;
    if (outcome.error)
        std::rethrow_exception(outcome.error);
    co_return outcome.bytes;
}

QCoro::Task<bool> WholesalePdfService::shareOrPrintWholesalePdf(WholesalePdfArgs args)
{
    // The price list is the session's it was asked in: once the session
    // moved on, nobody is asked where to save it.
    TaskScope scope;
    // guard is tested after the await: if the session ended meanwhile, the PDF is dropped and
    // false returned without asking for a path.
    TaskGuard guard = scope.start();
    // subdomain is copied first because args is moved into the generator.
    const QString subdomain = args.subdomain;
    const QByteArray pdf = co_await generateWholesalePdfBytes(std::move(args));
    if (!guard)
        co_return false;
    co_return co_await sharePdf(subdomain, pdf);
}

QCoro::Task<bool> WholesalePdfService::sharePdf(QString subdomain, QByteArray pdf)
{
    // A copy is used, so a prompt replaced while this one is awaited does not change the running
    // save; with none set, saving throws instead of returning false.
    const SavePrompt prompt = savePrompt();
    if (!prompt)
        throw std::runtime_error("no way to save the file here");
    const QString path = co_await prompt(fileName(subdomain));
    // An empty path, such as a cancelled prompt, returns false with nothing written.
    if (path.isEmpty())
        co_return false;
    // Written, and flushed to the disk, off the UI thread: a document of
    // thousands of rows is megabytes.
    auto promise = std::make_shared<QPromise<QString>>();
    QFuture<QString> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path, pdf] {
        // The prices and stock of the business: the user's alone (0600).
        QString error;
        // A write failure comes back as text in the future, not as an exception, and is thrown on
        // the awaiting side below.
        if (QString why; !PrivateFiles::write(path, pdf, &why))
            error = u"cannot write "_s + path + u": "_s + why;
        promise->addResult(error);
        promise->finish();
    });
    const QString error = co_await future;
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    co_return true;
}
