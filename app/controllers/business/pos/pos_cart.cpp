/*
 * Keeps the sale's lines in a list that a PosCartModel reads through callbacks, so every change to
 * the lines goes through a helper that brackets it with the model's begin/end calls and then emits
 * cartChanged. A new line is priced from PosPricing under the current pricing mode. A line whose
 * list price cannot be read goes in at 0 and is flagged, so checkout holds it until the cashier
 * sets a price. The line, VAT and voucher signals all lead to totalsChanged. totals() counts the
 * voucher balance only while a voucher code is applied.
 */
#include "controllers/business/pos/pos_cart.h"

#include "helpers/money.h"
#include "models/pos_cart_model.h"
#include "services/media_upload_map.h"
#include "storage/database/local_queries.h"

#include <QUrl>

using namespace Qt::StringLiterals;

PosCart::PosCart(QObject* parent)
    : QObject(parent), m_voucherController(new TextFieldController(this))
{
    // The model holds no rows of its own: it asks the cart for the count and for each row's map.
    // That is why m_lines may change only inside the model's begin/end brackets.
    m_model = new PosCartModel([this] { return int(m_lines.size()); }, [this](int row) { return lineMap(row); }, this);
    // These three connections make totalsChanged follow any change of lines, VAT or voucher,
    // without each setter emitting it.
    connect(this, &PosCart::cartChanged, this, &PosCart::totalsChanged);
    connect(this, &PosCart::vatPercentageChanged, this, &PosCart::totalsChanged);
    connect(this, &PosCart::voucherChanged, this, &PosCart::totalsChanged);
}

QString PosCart::pictureOf(const QString& mediaUrls)
{
    // Only the first entry is looked at; a local entry becomes a file URL only when MediaUploadMap
    // gives a path for it.
    const QStringList entries = decodeTextList(mediaUrls);
    if (entries.isEmpty())
        return {};
    const QString first = entries.first().trimmed();
    if (first.startsWith(u"http://"_s, Qt::CaseInsensitive) || first.startsWith(u"https://"_s, Qt::CaseInsensitive))
        return first;
    if (const auto path = MediaUploadMap::uploadablePath(first))
        return QUrl::fromLocalFile(*path).toString();
    return {};
}

// ---------------------------------------------------------------- lines

QVariantMap PosCart::lineMap(int row) const
{
    // A row out of range gives an empty map rather than reading past the list.
    if (row < 0 || row >= m_lines.size())
        return {};
    const PosCartItem& line = m_lines[row];
    const LocalListing& l = line.listing;
    // A listing without a cost floor (not a product, or no cost price) shows a cost of 0, and
    // belowCost stays false for it.
    const qint64 cost = PosPricing::costFloor(l).value_or(0);
    return {{u"listingId"_s, l.id},
            {u"name"_s, l.name},
            {u"itemType"_s, l.itemType},
            {u"price"_s, Money::toMajor(line.price)},
            {u"quantity"_s, line.quantity},
            {u"lineTotal"_s, Money::toMajor(PosPricing::lineTotal(line))},
            {u"belowCost"_s, PosPricing::belowCost(line)},
            {u"priceProblem"_s, PosPricing::priceProblem(line)},
            {u"costPrice"_s, Money::toMajor(cost)},
            {u"picture"_s, pictureOf(l.mediaUrls)}};
}

QVariantList PosCart::linesVariant() const
{
    QVariantList list;
    list.reserve(m_lines.size());
    for (int row = 0; row < m_lines.size(); ++row)
        list.append(lineMap(row));
    return list;
}

QAbstractListModel* PosCart::model() const { return m_model; }

int PosCart::rowOf(const QString& listingId) const
{
    for (int row = 0; row < m_lines.size(); ++row) {
        if (m_lines[row].listing.id == listingId)
            return row;
    }
    return -1;
}

void PosCart::appendLine(PosCartItem item)
{
    const int row = int(m_lines.size());
    m_model->beginAppend(row);
    m_lines.append(std::move(item));
    m_model->endAppend();
    emit cartChanged();
}

void PosCart::lineChanged(int row)
{
    m_model->rowsChanged(row, row);
    emit cartChanged();
}

void PosCart::add(const LocalListing& listing)
{
    // A listing already in the cart raises that line's quantity, so each listing id has at most
    // one line.
    const int row = rowOf(listing.id);
    if (row >= 0) {
        increment(row);
        return;
    }
    PosCartItem item;
    item.listing = listing;
    item.quantity = 1;
    // No usable list price puts the line in at 0 with listPriceRefused set, so priceProblem blocks
    // checkout until a price is set by hand.
    const auto price = PosPricing::readListPrice(listing, m_pricingMode);
    item.price = price.value_or(0);
    item.listPriceRefused = !price;
    appendLine(std::move(item));
}

void PosCart::increment(int row)
{
    m_lines[row].quantity += 1;
    lineChanged(row);
}

void PosCart::decrement(int row)
{
    // A quantity of 1 (or less) removes the line rather than leaving it at 0.
    if (m_lines[row].quantity < 2) {
        removeAt(row);
        return;
    }
    m_lines[row].quantity -= 1;
    lineChanged(row);
}

void PosCart::removeAt(int row)
{
    m_model->beginRemove(row);
    m_lines.removeAt(row);
    m_model->endRemove();
    emit cartChanged();
}

void PosCart::setPrice(int row, qint64 price)
{
    m_lines[row].price = price;
    // The flag makes priceProblem accept any hand price, 0 included. Only resetPrices clears it.
    m_lines[row].priceSetByHand = true;
    lineChanged(row);
}

void PosCart::clear()
{
    m_model->beginReset();
    m_lines.clear();
    m_model->endReset();
    emit cartChanged();
}

// ---------------------------------------------------------------- price list and affiliate code

qint64 PosCart::listPrice(const LocalListing& listing) const
{
    return PosPricing::listPrice(listing, m_pricingMode);
}

void PosCart::setPricingMode(PricingMode mode)
{
    m_pricingMode = mode;
    emit pricingModeChanged();
    // Repricing runs even when the mode is unchanged, so every price set by hand returns to the
    // list price.
    resetPrices();
}

void PosCart::resetPrices()
{
    for (PosCartItem& line : m_lines) {
        const auto price = PosPricing::readListPrice(line.listing, m_pricingMode);
        line.price = price.value_or(0);
        line.listPriceRefused = !price;
        line.priceSetByHand = false;
    }
    m_model->rowsChanged(0, int(m_lines.size()) - 1);
    emit cartChanged();
}

void PosCart::setAffiliateCode(const QString& code)
{
    // The code does not change a price, so a price set by hand stays.
    if (code == m_affiliateCode)
        return;
    m_affiliateCode = code;
    emit affiliateCodeChanged();
}

// ---------------------------------------------------------------- customer and voucher

void PosCart::setCustomer(const LocalBusinessCustomer& customer)
{
    m_customer = customer;
    emit customerChanged();
}

void PosCart::clearCustomer()
{
    // The voucher field's text is emptied too. voucherChanged then also re-emits totalsChanged.
    m_customer.reset();
    m_appliedVoucherCode.clear();
    m_voucherBalance = 0;
    m_voucherController->setText(QString());
    emit customerChanged();
    emit voucherChanged();
}

void PosCart::setApplyingVoucher(bool on)
{
    m_isApplyingVoucher = on;
    emit isApplyingVoucherChanged();
}

void PosCart::applyVoucher(const QString& code, qint64 balance)
{
    m_appliedVoucherCode = code;
    // The balance is stored whole; the cap on how much of it a sale may use is applied later, in
    // totals().
    m_voucherBalance = balance;
    emit voucherChanged();
}

void PosCart::dropVoucher()
{
    m_appliedVoucherCode.clear();
    m_voucherBalance = 0;
    emit voucherChanged();
}

// ---------------------------------------------------------------- VAT and totals

void PosCart::setVatPercentage(double percent)
{
    m_vatPercentage = percent;
    emit vatPercentageChanged();
}

PosPricing::Totals PosCart::totals(double maxUsagePercent) const
{
    // With no code applied the balance is ignored and the discount is 0. Example: subtotal 10000,
    // VAT 1600, balance 5000 and a 25% cap give a discount of 2900 and a total of 8700.
    const std::optional<qint64> balance =
        m_appliedVoucherCode.isEmpty() ? std::nullopt : std::optional<qint64>(m_voucherBalance);
    return PosPricing::totals(m_lines, m_vatPercentage, balance, maxUsagePercent);
}
