#pragma once
// QR codes drawn here, from the text itself (libqrencode): a link is never
// sent to an outside service to be turned into a picture. The same text
// always gives the same modules, so the code shown, copied, saved or
// printed is one and the same.

#include <QImage>
#include <QRectF>
#include <QString>
#include <QVector>

class QPainter;

class QrCode {
public:
    // Error correction level M, byte mode, the smallest version that fits.
    // A null code when the text is empty or too long for a QR code.
    static QrCode encode(const QString& text);

    bool isNull() const { return m_size == 0; }
    // Modules per side (without the quiet zone).
    int size() const { return m_size; }
    bool dark(int x, int y) const { return m_modules.at(y * m_size + x); }

    // Black modules on white, `scale` pixels per module, with a quiet zone
    // of `quietZone` modules on every side. A null image for a null code.
    QImage toImage(int scale, int quietZone = 4) const;
    // The modules as filled squares in `rect` (the quiet zone left out:
    // the caller leaves the room around it), in `color`.
    void paint(QPainter& painter, const QRectF& rect, const QColor& color) const;

private:
    int m_size = 0;
    QVector<bool> m_modules;
};
