#include "constants/app_color.h"

#include "constants/app_theme.h"

#include <algorithm>
#include <cmath>

namespace {
// The guidelines' contrast ratio of two opaque colours, from their relative
// luminance; a little above 4.5 is asked for, so that rounding and a tint
// never bring it under.
constexpr double kReadable = 4.6;

double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor mix(const QColor& top, double alpha, const QColor& below)
{
    return QColor::fromRgbF(float(top.redF() * alpha + below.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + below.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + below.blueF() * (1 - alpha)));
}

// `colour` a step lighter or darker in lightness (its hue and saturation
// kept) until `reads` holds, or black or white at the end.
template <typename Reads>
QColor shadeUntil(const QColor& colour, bool lighter, Reads reads)
{
    const QColor hsl = colour.toHsl();
    QColor shade = colour.toRgb();
    for (float l = hsl.lightnessF(); !reads(shade);) {
        l = lighter ? std::min(1.0f, l + 0.01f) : std::max(0.0f, l - 0.01f);
        shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l).toRgb();
        if (l <= 0.0f || l >= 1.0f)
            break;
    }
    return shade;
}

QColor pick(QRgb dark, QRgb light)
{
    return QColor::fromRgba(AppTheme::instance()->isDark() ? dark : light);
}

struct StatusColors {
    const char* status;
    QRgb text;
    QRgb background;
};
const StatusColors kStatusColors[] = {
    {"PENDING", 0xFFE65100, 0xFFFFE0B2},   {"PAID", 0xFF1565C0, 0xFFBBDEFB},
    {"SHIPPED", 0xFF6A1B9A, 0xFFE1BEE7},   {"DELIVERED", 0xFF2E7D32, 0xFFC8E6C9},
    {"CANCELLED", 0xFFC62828, 0xFFFFCDD2},
};
const StatusColors kOtherStatus = {"", 0xFF424242, 0xFFEEEEEE};

const StatusColors& statusColors(const QString& status)
{
    const QString upper = status.toUpper();
    for (const auto& c : kStatusColors) {
        if (upper == QLatin1String(c.status))
            return c;
    }
    return kOtherStatus;
}
} // namespace

QColor AppColor::background() { return pick(0xFF060812, 0xFFF5F6FC); }
QColor AppColor::surface() { return pick(0xFF1A1D2E, 0xFFFFFFFF); }
QColor AppColor::label() { return pick(0xFFE8EAF0, 0xFF384050); }
QColor AppColor::sublabel() { return pick(0xFF9BA3AF, 0xFF696F7B); }
QColor AppColor::hint() { return pick(0xFF818896, 0xFF6F6F6F); }
QColor AppColor::inputBackground() { return pick(0xFF12151F, 0xFFF5F5F5); }

QColor AppColor::pageBackground() { return pick(0xFF060812, 0xFFF5F6FC); }
QColor AppColor::onPrimary() { return pick(0xFF000000, 0xFFFFFFFF); }
QColor AppColor::onError() { return pick(0xFF000000, 0xFFFFFFFF); }
QColor AppColor::schemeSurface() { return pick(0xFF060812, 0xFFFFFFFF); }
QColor AppColor::onSchemeSurface() { return pick(0xFFF5F5F5, 0xFF384050); }
QColor AppColor::schemeBackground() { return pick(0xFF121212, 0xFFFFFFFF); }
QColor AppColor::onSchemeBackground() { return pick(0xFFFFFFFF, 0xFF000000); }

QColor AppColor::primaryInk()
{
    return AppTheme::instance()->isDark() ? primary().lighter(120) : primary().darker(140);
}
QColor AppColor::primaryFill() { return AppTheme::instance()->isDark() ? primary() : primaryInk(); }
QColor AppColor::successText() { return pick(0xFF66BB6A, 0xFF2E7D32); }
QColor AppColor::dangerText() { return pick(0xFFEF777B, 0xFFC62828); }

QColor AppColor::ink(const QColor& colour, const QColor& ground)
{
    if (!colour.isValid() || !ground.isValid())
        return colour;
    const QColor opaque = colour.toRgb();
    const bool darkGround = luminance(ground) < 0.18;
    return shadeUntil(QColor(opaque.red(), opaque.green(), opaque.blue()), darkGround, [&](const QColor& shade) {
        return contrast(shade, ground) >= kReadable && contrast(shade, mix(colour, 0.15, ground)) >= kReadable;
    });
}

QColor AppColor::fillUnderWhite(const QColor& colour)
{
    if (!colour.isValid())
        return colour;
    const QColor opaque = colour.toRgb();
    return shadeUntil(QColor(opaque.red(), opaque.green(), opaque.blue()), false,
                      [](const QColor& shade) { return contrast(Qt::white, shade) >= kReadable; });
}

QColor AppColor::getStatusTextColor(const QString& status) { return QColor::fromRgba(statusColors(status).text); }
QColor AppColor::getStatusBgColor(const QString& status) { return QColor::fromRgba(statusColors(status).background); }

AppColorObject::AppColorObject(QObject* parent) : QObject(parent)
{
    connect(AppTheme::instance(), &AppTheme::changed, this, &AppColorObject::changed);
}


