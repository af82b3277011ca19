// Typed amounts and their display: Money::parseMajor / parseSignedMajor
// against an exact decimal reading of the text, and the price formatter's
// "#,##0.00" output read back to the same minor units, whatever the process
// locale.
//
// Input: the first byte picks the currency handed to the formatter (none, an
// ISO code, a symbol, or text from the input); the rest is the typed text.

#include "fuzz_check.h"

#include "core/currency_formatter.h"
#include "helpers/money.h"

#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <clocale>
#include <cstdint>
#include <optional>
#include <unicode/locid.h>

namespace {

constexpr qint64 kLimit = 900000000000000LL;   // the money helper's largest amount

// The exact value of a readable text "[+-]digits[.digits]" (blanks around
// it) in minor units, rounded half away from zero; nothing when the text
// has another form. Independent of the helper: the integer part, the first
// two fraction digits and the third one decide it.
struct Expected {
    bool negative = false;
    bool nonZero = false;   // some digit is not 0
    bool tooLarge = false;
    __int128 minor = 0;
};

std::optional<Expected> readExactly(const QString& raw)
{
    const QString text = raw.trimmed();
    static const QRegularExpression form(QStringLiteral("\\A([+-]?)([0-9]*)(?:\\.([0-9]*))?\\z"));
    const auto m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QString whole = m.captured(2);
    const QString fraction = m.captured(3);
    if (whole.isEmpty() && fraction.isEmpty())
        return std::nullopt;
    Expected e;
    e.negative = m.captured(1) == QLatin1String("-");
    for (const QChar c : whole + fraction)
        e.nonZero = e.nonZero || c != QLatin1Char('0');
    __int128 major = 0;
    for (const QChar c : whole) {
        major = major * 10 + (c.unicode() - '0');
        if (major > kLimit) {
            e.tooLarge = true;
            return e;
        }
    }
    int cents = 0;
    for (int i = 0; i < 2; ++i)
        cents = cents * 10 + (i < fraction.size() ? fraction[i].unicode() - '0' : 0);
    const bool up = fraction.size() > 2 && fraction[2].unicode() >= '5';
    e.minor = major * 100 + cents + (up ? 1 : 0);
    e.tooLarge = e.minor > kLimit;
    return e;
}

// "#,##0.00": an optional minus, grouped thousands, two decimals.
bool hasPattern(const QString& number)
{
    static const QRegularExpression pattern(QStringLiteral("\\A-?[0-9]{1,3}(,[0-9]{3})*\\.[0-9]{2}\\z"));
    return pattern.match(number).hasMatch();
}

QString formatUnder(const char* localeName, const QString& currency, double amount)
{
    QLocale::setDefault(QLocale(QString::fromLatin1(localeName)));
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(localeName), status);
    return CurrencyFormatter::formatPrice(currency, amount);
}

QString currencyFor(uint8_t pick, const QString& typed)
{
    switch (pick % 6) {
    case 0: return QString();
    case 1: return QStringLiteral("NGN");
    case 2: return QStringLiteral("jpy");
    case 3: return QStringLiteral("₦");
    case 4: return QStringLiteral("  ");
    default: return typed.left(4);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const auto major = Money::parseMajor(text);
    const auto signedMajor = Money::parseSignedMajor(text);
    const auto expected = readExactly(text);

    // A text of another form is refused by both readers.
    if (!expected) {
        FUZZ_CHECK(!major);
        FUZZ_CHECK(!signedMajor);
        return 0;
    }
    // Too large for an amount: refused.
    if (expected->tooLarge) {
        FUZZ_CHECK(!major);
        FUZZ_CHECK(!signedMajor);
        return 0;
    }
    const qint64 exact = qint64(expected->negative ? -expected->minor : expected->minor);
    FUZZ_CHECK(signedMajor && *signedMajor == exact);
    // An unsigned amount: refused when below zero (even if it rounds to
    // zero), the same value otherwise.
    if (expected->negative && expected->nonZero) {
        FUZZ_CHECK(!major);
        return 0;
    }
    FUZZ_CHECK(major && *major == exact);

    // The plain display reads back to the same minor units.
    const QString plain = Money::displayMajor(double(exact));
    FUZZ_CHECK(Money::parseMajor(plain) == exact);

    // The formatter: "#,##0.00" whatever the process locale, and the same
    // minor units once the grouping is taken out.
    const double amount = Money::toMajor(exact);
    const QString currency = currencyFor(data[0], text);
    const QString inC = formatUnder("C", QString(), amount);
    FUZZ_CHECK(hasPattern(inC));
    QString ungrouped = inC;
    ungrouped.remove(QLatin1Char(','));
    FUZZ_CHECK(Money::parseMajor(ungrouped) == exact);
    FUZZ_CHECK(formatUnder("de_DE", QString(), amount) == inC);
    FUZZ_CHECK(formatUnder("en_US", QString(), amount) == inC);

    // With a currency: the same text under every locale; a symbol that is
    // no ISO code stands directly before the number.
    const QString withCurrency = formatUnder("C", currency, amount);
    FUZZ_CHECK(formatUnder("fr_FR", currency, amount) == withCurrency);
    static const QRegularExpression isoCode(QStringLiteral("\\A[A-Za-z]{3}\\z"));
    const QString trimmed = currency.trimmed();
    if (trimmed.isEmpty())
        FUZZ_CHECK(withCurrency == inC);
    else if (!isoCode.match(trimmed).hasMatch())
        FUZZ_CHECK(withCurrency == trimmed + inC);
    else
        FUZZ_CHECK(!withCurrency.isEmpty());
    QLocale::setDefault(QLocale::c());
    return 0;
}
