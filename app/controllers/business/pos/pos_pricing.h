#pragma once
// The arithmetic of a counter sale, apart from the POS controller's state:
// a listing's unit price under the chosen price list, the cart's subtotal,
// the VAT, the voucher's discount and the total, and the below-cost check
// of a line. Every amount is in whole minor units; percentages are read
// exactly and rounded half away from zero (helpers/money.h).

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

#include "storage/database/tables.h"

// The price list of the cart.
enum class PricingMode { selling, wholesale };
// "selling" or "wholesale", as a sale stores it.
QString pricingModeName(PricingMode mode);

// One cart line: the listing as read when the line was made, its quantity
// and its unit price (minor units; the list price or one set by hand).
struct PosCartItem {
    LocalListing listing;
    qint64 quantity = 1;
    qint64 price = 0;
    bool priceSetByHand = false;
    bool listPriceRefused = false;   // the listing's price is no amount: the line is at 0
};

namespace PosPricing {

// The unit price of the listing under the price list: the wholesale price
// in wholesale mode when the listing has one, otherwise the selling price;
// nothing when that price is no amount (Outside::amount: not finite,
// negative or beyond the money limit, as rows stored before the pull read
// its numbers may hold).
std::optional<qint64> readListPrice(const LocalListing& listing, PricingMode mode);
// readListPrice, 0 when it is no amount.
qint64 listPrice(const LocalListing& listing, PricingMode mode);

// Why a listing whose price is no amount cannot be sold at its price.
QString refusedPriceText();

// Why a line cannot be sold at the price it shows, for the cashier: its
// listing's price is no amount, or it is at 0 without a price set by hand.
// Empty when the line is priced (a price set by hand, 0 included, is the
// cashier's own).
QString priceProblem(const PosCartItem& line);

// Unit price times quantity.
qint64 lineTotal(const PosCartItem& line);

// The sum of the lines, 0 for an empty cart.
qint64 subtotal(const QList<PosCartItem>& cart);

// `vatPercentage` % of the subtotal.
qint64 vat(qint64 subtotal, double vatPercentage);

// The customers' maximum voucher usage (%) as typed in the settings; 100
// when it is empty or not a finite number.
double maxUsagePercent(const QString& text);

// What a voucher takes off: the smaller of the customer's balance and
// `maxUsagePercent` % of subtotal plus VAT, never below 0.
qint64 voucherDiscount(qint64 balance, qint64 subtotalWithVat, double maxUsagePercent);

// Subtotal plus VAT less the discount, never below 0.
qint64 total(qint64 subtotal, qint64 vat, qint64 discount);

// The figures of a cart at once. `voucherBalance` is the balance of the
// applied voucher (none: no discount).
struct Totals {
    qint64 subtotal = 0;
    qint64 vat = 0;
    qint64 discount = 0;
    qint64 total = 0;
};
Totals totals(const QList<PosCartItem>& cart, double vatPercentage, std::optional<qint64> voucherBalance,
              double maxUsagePercent);

// The cost a product's line may not be sold below: its cost price, for a
// product that has one; nothing for a service or a product without a cost.
std::optional<qint64> costFloor(const LocalListing& listing);

// Whether the line's unit price is below its listing's cost floor.
bool belowCost(const PosCartItem& line);

} // namespace PosPricing
