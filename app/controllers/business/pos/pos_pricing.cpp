/*
 * Pure pricing rules for POS cart lines, all in minor units. They cover which list price a line
 * starts from, when a line cannot be sold, line and cart sums, and VAT. They also cover the
 * voucher discount capped by a usage percent and the cost floor of products. PosCart builds its
 * lines and totals from these functions, and PosCheckout uses priceProblem, belowCost and
 * costFloor to block a sale.
 */
#include "controllers/business/pos/pos_pricing.h"

#include "helpers/money.h"
#include "helpers/outside_values.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

QString pricingModeName(PricingMode mode)
{
    return mode == PricingMode::wholesale ? u"wholesale"_s : u"selling"_s;
}

namespace PosPricing {

std::optional<qint64> readListPrice(const LocalListing& listing, PricingMode mode)
{
    // In wholesale mode a listing without a wholesale price falls back to its selling price.
    if (mode == PricingMode::wholesale && listing.wholesalePrice)
        return Outside::wholeAmount(*listing.wholesalePrice);
    return Outside::wholeAmount(listing.sellingPrice);
}

qint64 listPrice(const LocalListing& listing, PricingMode mode)
{
    return readListPrice(listing, mode).value_or(0);
}

QString refusedPriceText()
{
    return u"Its catalogue price cannot be used. Set a price to sell it."_s;
}

QString priceProblem(const PosCartItem& line)
{
    // A hand-set price overrides both the refused-price check and the zero-price check.
    if (line.priceSetByHand)
        return {};
    if (line.listPriceRefused)
        return refusedPriceText();
    if (line.price <= 0)
        return u"It has no price. Set a price to sell it."_s;
    return {};
}

qint64 lineTotal(const PosCartItem& line) { return line.price * line.quantity; }

qint64 subtotal(const QList<PosCartItem>& cart)
{
    qint64 sum = 0;
    for (const PosCartItem& line : cart)
        sum += lineTotal(line);
    return sum;
}

qint64 vat(qint64 subtotal, double vatPercentage) { return Money::percentOf(subtotal, vatPercentage); }

double maxUsagePercent(const QString& text)
{
    // Text without a number reads as 100, so the whole of subtotal plus VAT may be discounted.
    return Outside::numberInText(text).value_or(100);
}

qint64 voucherDiscount(qint64 balance, qint64 subtotalWithVat, double maxUsagePercent)
{
    const qint64 cap = Money::percentOf(subtotalWithVat, maxUsagePercent);
    // The discount is the smaller of the balance and the cap, never negative. Example: balance
    // 5000, cap 25% of 11600 = 2900, discount 2900.
    return std::max<qint64>(0, std::min(balance, cap));
}

qint64 total(qint64 subtotal, qint64 vat, qint64 discount)
{
    // A discount larger than subtotal plus VAT yields a total of 0, not a negative one.
    return std::max<qint64>(0, subtotal + vat - discount);
}

Totals totals(const QList<PosCartItem>& cart, double vatPercentage, std::optional<qint64> voucherBalance,
              double maxUsagePercent)
{
    Totals t;
    t.subtotal = subtotal(cart);
    t.vat = vat(t.subtotal, vatPercentage);
    t.discount = voucherBalance ? voucherDiscount(*voucherBalance, t.subtotal + t.vat, maxUsagePercent) : 0;
    t.total = total(t.subtotal, t.vat, t.discount);
    return t;
}

std::optional<qint64> costFloor(const LocalListing& listing)
{
    // Only products with a cost price have a floor; any other item, or a missing cost, gives none,
    // and belowCost is then false.
    if (listing.itemType != u"PRODUCT"_s || !listing.costPrice)
        return std::nullopt;
    return Money::fromMinorReal(*listing.costPrice);
}

bool belowCost(const PosCartItem& line)
{
    const auto cost = costFloor(line.listing);
    return cost && line.price < *cost;
}

} // namespace PosPricing
