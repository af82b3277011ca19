/*
 * Resolves theme-dependent colours and status badge colours. pick asks AppTheme on every call, so
 * no value is cached; the QML object only relays AppTheme's changed signal so that bindings read
 * again.
 */
#include "constants/app_color.h"

#include "constants/app_theme.h"
#include "core/colour_contrast.h"

namespace {
// The first argument is the dark theme's colour, the second the light theme's.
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

// Statuses match regardless of case because they are upper-cased; an unknown or empty status gets
// the grey pair in kOtherStatus.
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
QColor AppColor::sublabel() { return pick(0xFF9BA3AF, 0xFF5D636D); }
QColor AppColor::hint() { return pick(0xFF9399A5, 0xFF6F6F6F); }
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
    // Derived from the fixed primary on each call: lighter(120) raises its brightness by 20% in
    // the dark theme, and darker(155) divides it by 1.55 in the light theme.
    return AppTheme::instance()->isDark() ? primary().lighter(120) : primary().darker(155);
}
// In the light theme the fill reuses primaryInk, so the button fill and the text ink are the same
// shade.
QColor AppColor::primaryFill() { return AppTheme::instance()->isDark() ? primary() : primaryInk(); }
QColor AppColor::successText() { return pick(0xFF6DBE71, 0xFF276B2B); }
QColor AppColor::dangerText() { return pick(0xFFF29296, 0xFFC62828); }

QColor AppColor::ink(const QColor& colour, const QColor& ground)
{
    using namespace colour_contrast;
    // An invalid colour or ground is returned as given, skipping the contrast search.
    if (!colour.isValid() || !ground.isValid())
        return colour;
    const QColor tint = over(colour, 0.3, ground);
    // The flag tells shadeUntil that the ground is dark when its luminance is under 0.18; a shade
    // is accepted once it reaches kReadable against both the ground and the 30% tint.
    return shadeUntil(colour, luminance(ground) < 0.18, [&](const QColor& shade) {
        return ratio(shade, ground) >= kReadable && ratio(shade, tint) >= kReadable;
    });
}

QColor AppColor::fillUnderWhite(const QColor& colour)
{
    return colour.isValid() ? colour_contrast::fillUnder(Qt::white, colour) : colour;
}

QColor AppColor::getStatusTextColor(const QString& status) { return QColor::fromRgba(statusColors(status).text); }
QColor AppColor::getStatusBgColor(const QString& status) { return QColor::fromRgba(statusColors(status).background); }

AppColorObject::AppColorObject(QObject* parent) : QObject(parent)
{
    // Only relays the theme's signal; every property is read through AppColor again.
    connect(AppTheme::instance(), &AppTheme::changed, this, &AppColorObject::changed);
}


