/*
 * Paints a QR code as a QML item: each new text is encoded once and repainted, and paint scales
 * the stored code into the largest square centred in the item.
 */
#include "components/qr_code_item.h"

#include <QPainter>

QrCodeItem::QrCodeItem(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(false);
}

void QrCodeItem::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    m_code = QrCode::encode(text);
    emit textChanged();
    update();
}

void QrCodeItem::setQuietZone(int modules)
{
    if (modules == m_quietZone || modules < 0)
        return;
    m_quietZone = modules;
    emit quietZoneChanged();
    update();
}

void QrCodeItem::paint(QPainter* painter)
{
    const QRectF box = boundingRect();
    const double side = std::min(box.width(), box.height());
    const QRectF square(box.center().x() - side / 2, box.center().y() - side / 2, side, side);
    painter->fillRect(square, Qt::white);
    if (m_code.isNull())
        return;
    // A 21-module code with quiet zone 2 spans 25 modules, so in a 250-pixel square each module is
    // 10 pixels and the code sits 20 pixels in from each edge.
    const double module = side / (m_code.size() + 2 * m_quietZone);
    const QRectF modules = square.adjusted(module * m_quietZone, module * m_quietZone, -module * m_quietZone,
                                           -module * m_quietZone);
    m_code.paint(*painter, modules, Qt::black);
}
