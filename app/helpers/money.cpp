#include "helpers/money.h"

#include <QLocale>
#include <cmath>

namespace {

constexpr qint64 kLimit = Money::kMaxMinor;
constexpr int kDigits = 18;                     // fraction digits read exactly

// A decimal text "[-]digits[.digits]" as a whole number and a power of ten:
// value = mantissa / 10^scale. At most `maxScale` fraction digits are kept;
// with `roundDropped` the next one rounds half away from zero, else the
// dropped digits are cut off. Amounts are cut: their one rounding (to a
// cent, half away from zero) comes out the same from the kept digits, where
// rounding them first would round twice ("0.00499…9" with 25 nines is 0
// cents, not 1).
struct Decimal {
    bool negative = false;
    __int128 mantissa = 0;
    int scale = 0;
    bool nonZero = false;   // some digit, kept or dropped, is not 0
};

std::optional<Decimal> readDecimal(QString text, int maxScale, bool roundDropped)
{
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    Decimal d;
    int i = 0;
    if (text[0] == QLatin1Char('-') || text[0] == QLatin1Char('+')) {
        d.negative = text[0] == QLatin1Char('-');
        i = 1;
    }
    bool digits = false;
    bool point = false;
    bool roundUp = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('.')) {
            if (point)
                return std::nullopt;
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        digits = true;
        const int v = c.unicode() - '0';
        d.nonZero = d.nonZero || v != 0;
        if (point && d.scale >= maxScale) {
            // The first dropped digit decides the rounding.
            if (d.scale == maxScale) {
                roundUp = roundDropped && v >= 5;
                d.scale = maxScale + 1;
            }
            continue;
        }
        d.mantissa = d.mantissa * 10 + v;
        if (d.mantissa > __int128(kLimit) * 1000000000000000LL * 1000)
            return std::nullopt;
        if (point)
            ++d.scale;
    }
    if (!digits)
        return std::nullopt;
    if (d.scale > maxScale)
        d.scale = maxScale;
    if (roundUp)
        d.mantissa += 1;
    return d;
}

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// a / b for b > 0, rounded half away from zero.
__int128 roundDiv(__int128 a, __int128 b)
{
    const bool negative = a < 0;
    const __int128 m = negative ? -a : a;
    const __int128 q = (m + b / 2) / b;
    return negative ? -q : q;
}

std::optional<qint64> minorOf(const Decimal& d)
{
    // value × 100 = mantissa × 100 / 10^scale.
    const __int128 v = roundDiv(d.mantissa * 100, pow10(d.scale));
    if (v > kLimit)
        return std::nullopt;
    return qint64(d.negative ? -v : v);
}

QString shortest(double value)
{
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

} // namespace

namespace Money {

std::optional<qint64> parseMajor(const QString& text)
{
    const auto d = readDecimal(text, kDigits, false);
    if (!d || d->negative)
        return d && !d->nonZero ? std::optional<qint64>(0) : std::nullopt;
    return minorOf(*d);
}

std::optional<qint64> parseSignedMajor(const QString& text)
{
    const auto d = readDecimal(text, kDigits, false);
    if (!d)
        return std::nullopt;
    return minorOf(*d);
}

std::optional<qint64> truncatedMinor(const QString& text)
{
    const auto d = readDecimal(text, kDigits, false);
    if (!d)
        return std::nullopt;
    bool ok = false;
    const double major = text.trimmed().toDouble(&ok);   // always the C locale's "."
    // A decimal too small for a double (its first eighteen fraction digits
    // all 0) is one the number reader refuses: its hundredfold is cut to 0.
    if (!ok && d->mantissa == 0)
        return 0;
    if (!ok || !std::isfinite(major))
        return std::nullopt;
    const double minor = std::trunc(major * 100.0);
    if (std::fabs(minor) > double(kLimit))
        return std::nullopt;
    return qint64(minor);
}

QString displayMajor(double minor)
{
    const qint64 m = fromMinorReal(minor);
    const qint64 a = m < 0 ? -m : m;
    return QStringLiteral("%1%2.%3")
        .arg(m < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

std::optional<qint64> fromMajor(double major)
{
    if (!std::isfinite(major) || std::fabs(major) * 100 > double(kLimit))
        return std::nullopt;
    const auto d = readDecimal(shortest(major), kDigits, false);
    if (!d)
        return std::nullopt;
    return minorOf(*d);
}

qint64 fromMinorReal(double minor)
{
    if (!std::isfinite(minor) || std::fabs(minor) > double(kLimit))
        return 0;
    return qint64(std::llround(minor));
}

qint64 percentOf(qint64 amount, double percent)
{
    if (!std::isfinite(percent) || amount == 0)
        return 0;
    // Beyond the limit either way: even one minor unit times 1e17 % is
    // 1e15 minor units, past kLimit.
    const bool negative = (amount < 0) != (percent < 0);
    if (std::fabs(percent) >= 1e17)
        return negative ? -kLimit : kLimit;
    const auto d = readDecimal(shortest(percent), 6, true);
    if (!d)
        return 0;
    // |amount| < 2^63 and the mantissa < 1e23: the product fits in 128 bits
    // only below 2^125; a larger one is far beyond the limit anyway.
    const __int128 magnitude = amount < 0 ? -__int128(amount) : __int128(amount);
    if (d->mantissa != 0 && magnitude > (__int128(1) << 125) / d->mantissa)
        return negative ? -kLimit : kLimit;
    const __int128 numerator = __int128(amount) * d->mantissa * (d->negative ? -1 : 1);
    const __int128 v = roundDiv(numerator, 100 * pow10(d->scale));
    if (v > kLimit)
        return kLimit;
    if (v < -kLimit)
        return -kLimit;
    return qint64(v);
}

} // namespace Money

namespace Outside {

std::optional<double> amount(double minor)
{
    if (!std::isfinite(minor) || minor < 0 || minor > double(kLimit))
        return std::nullopt;
    return minor == 0 ? 0.0 : minor;   // -0 is 0
}

std::optional<qint64> wholeAmount(double minor)
{
    const auto a = amount(minor);
    if (!a)
        return std::nullopt;
    return qint64(std::llround(*a));
}

std::optional<double> percent(double value)
{
    if (!(value >= 0 && value <= 100))   // NaN fails both
        return std::nullopt;
    return value == 0 ? 0.0 : value;
}

std::optional<qint64> quantity(double value)
{
    if (!std::isfinite(value) || value < 0 || value > double(kMaxQuantity) || value != std::trunc(value))
        return std::nullopt;
    return qint64(value);
}

std::optional<qint64> quantity(qint64 value)
{
    if (value < 0)
        return std::nullopt;
    return value;
}

std::optional<qint64> stockTotal(double value)
{
    if (!std::isfinite(value) || std::fabs(value) > double(kMaxQuantity) || value != std::trunc(value))
        return std::nullopt;
    return qint64(value);
}

std::optional<qint64> stockTotal(qint64 value)
{
    if (value > kMaxQuantity || value < -kMaxQuantity)
        return std::nullopt;
    return value;
}

} // namespace Outside
