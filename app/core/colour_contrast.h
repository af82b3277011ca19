#pragma once
// Contrast between colours as the accessibility guidelines (WCAG) measure
// it, and a colour's shade moved (its hue and saturation kept) until a text
// reads on it or it reads on a ground.

#include <QColor>
#include <algorithm>
#include <cmath>

namespace colour_contrast {

// What the program asks of every text: a little above the guidelines' 4.5,
// so that rounding and a faint tint never bring it under.
constexpr double kReadable = 4.6;

inline double luminance(const QColor& c)
{
    const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two opaque colours (1 to 21).
inline double ratio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `top` at `alpha` over `below`.
inline QColor over(const QColor& top, double alpha, const QColor& below)
{
    return QColor::fromRgbF(float(top.redF() * alpha + below.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + below.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + below.blueF() * (1 - alpha)));
}

// `colour` (made opaque) a step lighter or darker in lightness at a time
// until `reads` holds of it, or as light or dark as it goes.
template <typename Reads>
QColor shadeUntil(const QColor& colour, bool lighter, Reads reads)
{
    const QColor rgb = colour.toRgb();
    QColor shade(rgb.red(), rgb.green(), rgb.blue());
    const QColor hsl = shade.toHsl();
    for (float l = hsl.lightnessF(); !reads(shade) && l > 0.0f && l < 1.0f;) {
        l = lighter ? std::min(1.0f, l + 0.01f) : std::max(0.0f, l - 0.01f);
        shade = QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), l).toRgb();
    }
    return shade;
}

// A fill on which `text` reads: `fill` itself when it does, else a shade
// of it darker (under a light text) or lighter (under a dark one).
inline QColor fillUnder(const QColor& text, const QColor& fill)
{
    const bool lightText = luminance(text) > luminance(fill);
    return shadeUntil(fill, !lightText, [&text](const QColor& shade) { return ratio(text, shade) >= kReadable; });
}

} // namespace colour_contrast
