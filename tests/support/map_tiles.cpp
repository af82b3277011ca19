/*
 * Serves generated 256 by 256 PNG map tiles through a FakeBackend catch-all handler. The handler
 * accepts only GET requests whose path is three decimal numbers, z/x/y, followed by ".png". It
 * draws that tile with tilePng and answers it as image/png; everything else gets 404 with "{}".
 * tilePng makes a seed from the coordinates, so neighbouring tiles differ.
 */
#include "map_tiles.h"

#include "fake_backend.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>

namespace {
QByteArray tilePng(int z, int x, int y)
{
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor(0xF2, 0xEF, 0xE9));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Blocks and roads that differ from tile to tile.
    const int seed = (x * 31 + y * 17 + z * 7) & 0xFF;
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xD8, 0xE8, 0xC8));
    p.drawRect(20 + seed % 60, 30 + seed % 40, 90, 70);
    p.setBrush(QColor(0xAA, 0xD3, 0xDF));
    p.drawEllipse(140, 150 - seed % 50, 80, 60);
    p.setPen(QPen(Qt::white, 10));
    p.drawLine(0, 128 + seed % 60 - 30, 256, 128 - seed % 60 + 30);
    p.drawLine(96 + seed % 64, 0, 96 + seed % 64, 256);
    p.setPen(QPen(QColor(0xF7, 0xC8, 0x6A), 6));
    p.drawLine(0, 200, 256, 60 + seed % 80);
    p.setPen(QPen(QColor(0xC8, 0xC0, 0xB4), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 255, 255);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

void MapTiles::serve(FakeBackend& backend)
{
    backend.onAnything([](const RecordedRequest& request) {
        // The pattern is anchored at both ends and matched against the path without its query, so
        // "/3/2/1.png" matches but "/api/3/2/1.png" does not.
        static const QRegularExpression pattern(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        const auto match = pattern.match(request.path);
        if (request.method != QLatin1String("GET") || !match.hasMatch())
            return FakeResponse::json(404, "{}");
        FakeResponse response;
        // The captures are digits only, so toInt reads them directly as z, x and y.
        response.body = tilePng(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        response.contentType = QStringLiteral("image/png");
        return response;
    });
}
