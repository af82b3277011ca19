/*
 * Stateless helpers shared by the suppliers page and the restock form: the supplier search, the
 * picker texts, and the parsing of the typed quantity and unit cost. Listing costs arrive as minor
 * units held in a double and go through the Money helpers before being shown or stored.
 */
#include "controllers/business/suppliers/restock_rules.h"

#include <QRegularExpression>

#include "core/currency_formatter.h"
#include "helpers/money.h"

using namespace Qt::StringLiterals;

namespace RestockRules {

bool supplierMatches(const LocalSupplier& supplier, const QString& search)
{
    const QString needle = search.trimmed().toLower();
    if (needle.isEmpty())
        return true;
    return supplier.name.toLower().contains(needle) || supplier.phone.value_or(QString()).toLower().contains(needle)
        || supplier.email.value_or(QString()).toLower().contains(needle);
}

QString supplierSubtitle(const LocalSupplier& supplier)
{
    const QString phone = supplier.phone.value_or(QString());
    return phone.isEmpty() ? supplier.email.value_or(QString()) : phone;
}

QString listingName(const LocalListing& listing)
{
    const QString model = listing.model.value_or(QString()).trimmed();
    return model.isEmpty() ? listing.name : listing.name + u" — Model: "_s + model;
}

QString listingSubtitle(const LocalListing& listing, const QString& currency)
{
    // Bought minus sold, so 40 bought and 15 sold gives "In Stock: 25 units". The figure is
    // negative if sold exceeds bought.
    QString text = u"In Stock: %1 units"_s.arg(listing.totalQuantityBought - listing.totalSoldSoFar);
    if (listing.costPrice && !currency.trimmed().isEmpty())
        text += u" | Cost: "_s
            + CurrencyFormatter::formatPrice(currency, Money::toMajor(Money::fromMinorReal(*listing.costPrice)));
    return text;
}

QString costPrefill(double costMinor)
{
    QString text = Money::displayMajor(costMinor);
    // Only an exact ".00" ending is removed, so "12.50" keeps its decimals and "45000.00" becomes
    // "45000".
    if (text.endsWith(u".00"_s))
        text.chop(3);
    return text;
}

std::optional<qint64> quantity(const QString& text)
{
    // The regex rejects signs, inner spaces and decimals before conversion. toLongLong still fails
    // on digit strings too long for qint64.
    static const QRegularExpression digits(u"^[0-9]+$"_s);
    const QString t = text.trimmed();
    if (!digits.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    // All-zero strings such as "000" pass the regex but are refused here.
    if (!ok || n <= 0)
        return std::nullopt;
    return n;
}

UnitCost unitCost(const QString& typed, const std::optional<double>& listingCostMinor)
{
    const QString t = typed.trimmed();
    if (!t.isEmpty()) {
        const std::optional<qint64> minor = Money::parseMajor(t);
        if (!minor)
            return {std::nullopt, kCostUnreadable};
        return {minor, {}};
    }
    // A negative stored cost is not used as a fallback, so the cost becomes required.
    if (listingCostMinor && *listingCostMinor >= 0)
        return {Money::fromMinorReal(*listingCostMinor), {}};
    return {std::nullopt, kCostRequired};
}

} // namespace RestockRules
