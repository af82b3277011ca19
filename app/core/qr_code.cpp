/*
 * Turns text into a square grid of dark and light modules with libqrencode and renders it either
 * as a grayscale image with a quiet zone or as one filled path on a painter. encode sets m_size
 * and the row-major m_modules that dark() reads; both renderers read only those and draw nothing
 * for a null code.
 */
#include "core/qr_code.h"

#include <QPainter>
#include <QPainterPath>
#include <qrencode.h>

QrCode QrCode::encode(const QString& text)
{
    QrCode code;
    if (text.isEmpty())
        return code;
    const QByteArray utf8 = text.toUtf8();
    QRcode* raw = QRcode_encodeString8bit(utf8.constData(), 0, QR_ECLEVEL_M);
    if (!raw)
        return code;
    code.m_size = raw->width;
    code.m_modules.resize(raw->width * raw->width);
    for (int i = 0; i < raw->width * raw->width; ++i)
        code.m_modules[i] = (raw->data[i] & 1) != 0;
    QRcode_free(raw);
    return code;
}

QImage QrCode::toImage(int scale, int quietZone) const
{
    if (isNull() || scale <= 0)
        return {};
    // Example: a 21-module code with quiet zone 4 at scale 3 gives (21 + 8) * 3 = 87 pixels per
    // side.
    const int side = (m_size + 2 * quietZone) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < m_size; ++y) {
        for (int x = 0; x < m_size; ++x) {
            if (!dark(x, y))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                // Each dark module fills scale rows of scale pixels, shifted by the quiet zone.
                uchar* line = image.scanLine((y + quietZone) * scale + dy);
                std::fill_n(line + (x + quietZone) * scale, scale, uchar(0));
            }
        }
    }
    return image;
}

void QrCode::paint(QPainter& painter, const QRectF& rect, const QColor& color) const
{
    if (isNull())
        return;
    // Modules are sized from the shorter side, so a non-square rect leaves its extra length empty.
    const double module = std::min(rect.width(), rect.height()) / m_size;
    // One path of all dark modules: no hairline gaps between neighbours.
    QPainterPath path;
    // Winding fill keeps overlapping squares filled rather than cancelling each other out.
    path.setFillRule(Qt::WindingFill);
    for (int y = 0; y < m_size; ++y)
        for (int x = 0; x < m_size; ++x)
            if (dark(x, y))
                path.addRect(rect.left() + x * module, rect.top() + y * module, module, module);
    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawPath(path);
    painter.restore();
}
