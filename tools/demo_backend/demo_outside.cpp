/*
 * Serves the avatar, map tile and placeholder picture routes with PNGs drawn on the spot. The
 * avatar route reads a size and two hex colours from the query, paints a filled circle with up to
 * two initials, and encodes it through GeneratedPictures. The catch-all handler matches tile and
 * placeholder paths by pattern, passes their numbers to GeneratedPictures and answers 404 to
 * everything else.
 */
#include "demo_outside.h"

#include "fake_backend.h"
#include "generated_pictures.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <algorithm>
#include <mutex>

namespace {

// "Ada Okafor" -> "AO", "rice" -> "R"; "?" without letters.
QString initialsOf(const QString& name)
{
    QString out;
    for (const QString& word : name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (out.size() == 2)
            break;
        out += word.at(0).toUpper();
    }
    return out.isEmpty() ? QStringLiteral("?") : out;
}

// Only a bare three- or six-digit hex code is accepted, and the '#' is added here, so "fff" gives
// white while "#fff" or "red" give the fallback.
QColor colourOf(const QString& hex, const QColor& fallback)
{
    static const QRegularExpression form(QStringLiteral("^([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})$"));
    if (!form.match(hex).hasMatch())
        return fallback;
    return QColor(QLatin1Char('#') + hex);
}

QByteArray avatar(const QString& name, const QColor& background, const QColor& foreground, int size)
{
    // Fonts are not safe to use from several threads at once.
    static std::mutex drawing;
    const std::lock_guard lock(drawing);
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(background);
    p.drawEllipse(image.rect());
    QFont font;
    // The text is two fifths of the side: a 128-pixel avatar uses 51-pixel letters, since integer
    // division drops the fraction.
    font.setPixelSize(size * 2 / 5);
    font.setBold(true);
    p.setFont(font);
    p.setPen(foreground);
    p.drawText(image.rect(), Qt::AlignCenter, initialsOf(name));
    p.end();
    return GeneratedPictures::encode(image);
}

FakeResponse png(const QByteArray& bytes)
{
    FakeResponse answer{200, bytes};
    answer.contentType = QStringLiteral("image/png");
    return answer;
}

} // namespace

void DemoOutside::install(FakeBackend& backend)
{
    backend.on("GET", QStringLiteral("/api/"), [](const RecordedRequest& r) {
        // A missing size means 128; a non-number reads as 0 and is clamped like any out-of-range
        // value, so "abc" gives a 16-pixel picture.
        const int size = std::clamp(r.query.value(QStringLiteral("size"), QStringLiteral("128")).toInt(), 16, 512);
        return png(avatar(r.query.value(QStringLiteral("name")),
                          colourOf(r.query.value(QStringLiteral("background")), QColor(0x35, 0xA7, 0x9C)),
                          colourOf(r.query.value(QStringLiteral("color")), Qt::white), size));
    });
    backend.onAnything([](const RecordedRequest& r) {
        static const QRegularExpression tile(QStringLiteral("^/(\\d{1,2})/(\\d{1,7})/(\\d{1,7})\\.png$"));
        static const QRegularExpression placeholder(QStringLiteral("^/id/(\\d{1,4})/(\\d{1,4})/(\\d{1,4})$"));
        if (r.method == QLatin1String("GET")) {
            if (const auto m = tile.match(r.path); m.hasMatch())
                return png(GeneratedPictures::tile(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()));
            if (const auto m = placeholder.match(r.path); m.hasMatch())
                return png(GeneratedPictures::png(m.captured(1).toInt(), std::clamp(m.captured(2).toInt(), 1, 2000),
                                                  std::clamp(m.captured(3).toInt(), 1, 2000)));
        }
        return FakeResponse{404, "Not found", QStringLiteral("text/plain")};
    });
}
