/*
 * Draws PNG pictures with QPainter and serves them through a FakeBackend catch-all handler. Each
 * public function holds one process-wide mutex while it draws or encodes, because handlers run on
 * the backend's threads. png and tile call encodeUnlocked while already holding that lock, since
 * taking the non-recursive std::mutex again through encode would deadlock. png picks one of eight
 * base colours by n and shifts its shapes by n; tile shifts its shapes by a seed made from the
 * tile's coordinates. serve sends "/pictures/" paths to png and GET tile paths to tile.
 */
#include "generated_pictures.h"

#include "fake_backend.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <mutex>

namespace {
// The backend answers on several threads; drawing and encoding go one at a
// time.
std::mutex& drawing()
{
    // A function-local static, constructed once on first call and shared by every caller.
    static std::mutex lock;
    return lock;
}

// The caller must already hold the drawing() lock.
QByteArray encodeUnlocked(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}
} // namespace

QByteArray GeneratedPictures::encode(const QImage& image)
{
    const std::lock_guard<std::mutex> lock(drawing());
    return encodeUnlocked(image);
}

QByteArray GeneratedPictures::png(int n, int width, int height)
{
    const std::lock_guard<std::mutex> lock(drawing());
    static const QRgb hues[] = {0xFF35A79C, 0xFF2F65F6, 0xFFE67E22, 0xFF8E44AD,
                                0xFFC0392B, 0xFF16A085, 0xFFD35400, 0xFF2C3E50};
    // Negative numbers use the same table: n = -3 picks entry 3.
    n = qAbs(n);
    const QColor base = QColor::fromRgba(hues[n % 8]);
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, width, height);
    g.setColorAt(0, base.lighter(150));
    g.setColorAt(1, base.darker(130));
    p.fillRect(image.rect(), g);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    // The circle's centre moves with n % 5: n = 7 gives 0.34 + 2 * 0.06 = 0.46 of the width, 147.2
    // pixels at the default width of 320.
    p.drawEllipse(QPointF(width * (0.34 + (n % 5) * 0.06), height / 2.0), height * 0.3, height * 0.3);
    p.setBrush(QColor(255, 255, 255, 150));
    // The rectangle's top moves with n % 3: n = 7 gives 0.25 + 0.08 = 0.33 of the height, 79.2
    // pixels at the default height of 240.
    p.drawRoundedRect(QRectF(width * 0.53, height * (0.25 + (n % 3) * 0.08), width * 0.28, height * 0.46), 12, 12);
    // Painting is finished before the image is encoded.
    p.end();
    return encodeUnlocked(image);
}

QByteArray GeneratedPictures::tile(int z, int x, int y)
{
    const std::lock_guard<std::mutex> lock(drawing());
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
    // With seed 100, 100 % 60 = 40, so the road runs from y = 138 on the left to y = 118 on the
    // right.
    p.drawLine(0, 128 + seed % 60 - 30, 256, 128 - seed % 60 + 30);
    p.drawLine(96 + seed % 64, 0, 96 + seed % 64, 256);
    p.setPen(QPen(QColor(0xF7, 0xC8, 0x6A), 6));
    p.drawLine(0, 200, 256, 60 + seed % 80);
    p.setPen(QPen(QColor(0xC8, 0xC0, 0xB4), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(0, 0, 255, 255);
    p.end();
    return encodeUnlocked(image);
}

void GeneratedPictures::serve(FakeBackend& backend)
{
    backend.onAnything([](const RecordedRequest& r) {
        static const QString prefix = QStringLiteral("/pictures/");
        static const QRegularExpression tilePath(QStringLiteral("^/(\\d+)/(\\d+)/(\\d+)\\.png$"));
        FakeResponse answer;
        answer.contentType = QStringLiteral("image/png");
        if (r.path.startsWith(prefix)) {
            bool ok = false;
            // Takes the text between the prefix and the first dot: "/pictures/12.png" gives 12.
            // "/pictures/gone.png" gives "gone", which fails toInt and is answered 404. Picture
            // paths are answered for any method.
            const int n = r.path.mid(prefix.size()).section(u'.', 0, 0).toInt(&ok);
            if (!ok)
                return FakeResponse{404, "{}"};
            answer.body = png(n);
            return answer;
        }
        const auto match = tilePath.match(r.path);
        // Only GET requests are answered with tiles; any other method or path gets a JSON 404
        // "{}".
        if (r.method != QLatin1String("GET") || !match.hasMatch())
            return FakeResponse::json(404, "{}");
        answer.body = tile(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
        return answer;
    });
}
