#include "core/currency_formatter.h"

#include <QRegularExpression>
#include <memory>
#include <unicode/decimfmt.h>
#include <unicode/locid.h>
#include <unicode/numberformatter.h>
#include <unicode/unistr.h>

namespace {

// Amounts look the same whatever the process locale (a C or POSIX locale
// would drop the grouping and put a blank after the symbol): English
// (United States), the program's one locale.
const icu::Locale& formatLocale()
{
    static const icu::Locale locale("en", "US");
    return locale;
}

QString fromIcu(const icu::UnicodeString& s)
{
    return QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
}

icu::UnicodeString toIcu(const QString& s)
{
    return icu::UnicodeString(reinterpret_cast<const char16_t*>(s.utf16()), int32_t(s.size()));
}

QString formatNumber(double amount)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::DecimalFormat format(toIcu(QStringLiteral("#,##0.00")),
                              new icu::DecimalFormatSymbols(formatLocale(), status), status);
    icu::UnicodeString out;
    if (U_FAILURE(status))
        return QString::number(amount, 'f', 2);   // not reached: the pattern and locale are fixed
    // Halves round away from zero, as prices are usually read.
    format.setRoundingMode(icu::DecimalFormat::kRoundHalfUp);
    format.format(amount, out);
    return fromIcu(out);
}

// The simple-currency form of an ISO 4217 code; empty when ICU cannot.
QString formatIso(const QString& code, double amount)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::CurrencyUnit unit(toIcu(code).getTerminatedBuffer(), status);
    if (U_FAILURE(status))
        return {};
    const auto formatted = icu::number::NumberFormatter::withLocale(formatLocale())
                               .unit(unit)
                               .unitWidth(UNUM_UNIT_WIDTH_NARROW)
                               .roundingMode(UNUM_ROUND_HALFUP)
                               .formatDouble(amount, status);
    if (U_FAILURE(status))
        return {};
    const icu::UnicodeString out = formatted.toString(status);
    return U_FAILURE(status) ? QString() : fromIcu(out);
}

} // namespace

QString CurrencyFormatter::formatPrice(const QString& currency, double amount)
{
    const QString number = formatNumber(amount);
    const QString trimmed = currency.trimmed();
    if (trimmed.isEmpty())
        return number;
    static const QRegularExpression isoCode(QStringLiteral("^[A-Za-z]{3}$"));
    if (isoCode.match(trimmed).hasMatch()) {
        const QString formatted = formatIso(trimmed.toUpper(), amount);
        return formatted.isEmpty() ? trimmed + QLatin1Char(' ') + number : formatted;
    }
    return trimmed + number;
}

QString CurrencyFormatter::formatPrice(const QString& currency, std::optional<double> amount)
{
    return amount ? formatPrice(currency, *amount) : unavailableText();
}

QString CurrencyFormatter::unavailableText()
{
    return QStringLiteral("Unavailable");
}
