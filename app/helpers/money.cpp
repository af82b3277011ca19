#include "helpers/money.h"

#include <cmath>
#include <limits>

namespace Money {

std::optional<qint64> parseMajor(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    int i = 0;
    bool negative = false;
    if (t[0] == u'+' || t[0] == u'-') {
        negative = t[0] == u'-';
        ++i;
    }
    qint64 whole = 0;
    int wholeDigits = 0;
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++wholeDigits) {
        if (whole > (std::numeric_limits<qint64>::max() / 1000))
            return std::nullopt;   // beyond any price
        whole = whole * 10 + (t[i].unicode() - u'0');
    }
    int fraction[3] = {0, 0, 0};
    int fractionDigits = 0;
    if (i < t.size() && t[i] == u'.') {
        ++i;
        for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i, ++fractionDigits) {
            const int d = t[i].unicode() - u'0';
            if (fractionDigits < 3)
                fraction[fractionDigits] = d;   // later digits cannot change the rounding
        }
    }
    if (i != t.size() || wholeDigits + fractionDigits == 0)
        return std::nullopt;
    qint64 minor = whole * 100 + fraction[0] * 10 + fraction[1];
    // Half away from zero: the third decimal decides (the sign is applied
    // after rounding the magnitude).
    if (fraction[2] >= 5)
        minor += 1;
    return negative ? -minor : minor;
}

qint64 toMinor(double major)
{
    return qint64(std::round(major * 100.0));
}

QString displayMajor(double minor)
{
    const qint64 m = qint64(std::round(minor));
    const qint64 a = m < 0 ? -m : m;
    return QStringLiteral("%1%2.%3")
        .arg(m < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(a % 100, 2, 10, QLatin1Char('0'));
}

} // namespace Money
