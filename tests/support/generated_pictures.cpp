#include "generated_pictures.h"

#include "fake_backend.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <mutex>

QByteArray GeneratedPictures::png(int n, int width, int height)
{
    // The backend answers on several threads; drawing and encoding go one
    // at a time.
    static std::mutex drawing;
    const std::lock_guard<std::mutex> lock(drawing);
    static const QRgb hues[] = {0xFF35A79C, 0xFF2F65F6, 0xFFE67E22, 0xFF8E44AD,
                                0xFFC0392B, 0xFF16A085, 0xFFD35400, 0xFF2C3E50};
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
    p.drawEllipse(QPointF(width * (0.34 + (n % 5) * 0.06), height / 2.0), height * 0.3, height * 0.3);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawRoundedRect(QRectF(width * 0.53, height * (0.25 + (n % 3) * 0.08), width * 0.28, height * 0.46), 12, 12);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void GeneratedPictures::serve(FakeBackend& backend)
{
    backend.onAnything([](const RecordedRequest& r) {
        static const QString prefix = QStringLiteral("/pictures/");
        bool ok = false;
        const int n = r.path.startsWith(prefix) ? r.path.mid(prefix.size()).section(u'.', 0, 0).toInt(&ok) : 0;
        if (!ok)
            return FakeResponse{404, "{}"};
        FakeResponse answer{200, png(n)};
        answer.contentType = QStringLiteral("image/png");
        return answer;
    });
}
