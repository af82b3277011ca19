/*
 * Builds the flat map that the business's sub-order page binds to from one raw sub-order record.
 * view() reads each field through the SubOrderRecord helpers and formats every amount in the
 * record's currency or the fallback. The status chooses which panels show: the PIN entry for
 * SHIPPED, the fund release for DELIVERED. disputePanel hands the record to the shared detail view
 * on the seller's side.
 */
#include "controllers/business/orders/business_sub_order_view.h"

#include "controllers/common/sub_order_detail_view.h"
#include "core/currency_formatter.h"
#include "helpers/date_text.h"
#include "helpers/web_link.h"
#include "models/sub_order_record.h"

#include <QVariantList>

using namespace Qt::StringLiterals;
namespace R = SubOrderRecord;
using SubOrderDetailView::plainText;

namespace BusinessSubOrderView {

QVariantMap disputePanel(const QVariantMap& record)
{
    return SubOrderDetailView::disputePanel(record, SubOrderDetailView::Side::Seller);
}

QVariantMap view(const QVariantMap& record, const QString& fallbackCurrency)
{
    QVariantMap out;
    // An empty record still gives a full map of defaults; "empty" lets the page tell it apart.
    out.insert(u"empty"_s, record.isEmpty());
    const QString currency = R::currency(record, fallbackCurrency);
    const auto money = [&currency](double major) { return CurrencyFormatter::formatPrice(currency, major); };
    const QString status = R::statusKey(record);
    out.insert(u"status"_s, status);
    out.insert(u"orderNumText"_s, u"Order #"_s + plainText(record, u"order_num"_s));
    out.insert(u"customerName"_s, R::text(record, u"customer_name"_s, u"Unknown"_s));
    const auto created = R::time(record, u"created_at"_s);
    // Without created_at the date text is empty rather than a made-up time.
    out.insert(u"dateText"_s, created ? DateText::dateTime(*created) : QString());

    // Item amounts are minor units like every amount of the record.
    QVariantList items;
    for (const QVariantMap& item : R::items(record)) {
        const QString quantity = plainText(item, u"quantity"_s);
        const QString media = plainText(item, u"media_url"_s);
        const QVariantMap quote = item.value(u"quote_details"_s).toMap();
        items.append(QVariantMap{
            {u"name"_s, R::text(item, u"package_name"_s, u"Unknown Item"_s)},
            {u"quantityText"_s, u"Qty: "_s + (quantity.isEmpty() ? u"1"_s : quantity)},
            {u"unitText"_s, money(R::amountMajor(item, u"unit_price"_s)) + u" each"_s},
            {u"totalText"_s, money(R::amountMajor(item, u"total_price"_s))},
            {u"mediaUrl"_s, WebLink::isWebLink(media) ? media : QString()},
            {u"hasQuote"_s, item.value(u"quote_details"_s).typeId() == QMetaType::QVariantMap},
            {u"customerNotes"_s, plainText(quote, u"customer_notes"_s)},
            {u"sellerReply"_s, plainText(quote, u"seller_reply"_s)},
        });
    }
    out.insert(u"items"_s, items);

    QVariantList rows{QVariantMap{{u"label"_s, u"Subtotal"_s}, {u"amount"_s, money(R::amountMajor(record, u"subtotal"_s))}}};
    const QList<QPair<QString, QString>> fees = {{u"Transaction Fee"_s, u"transaction_fee"_s},
                                                 {u"Business VAT"_s, u"business_vat"_s},
                                                 {u"Payment Fee"_s, u"payment_gateway_fee"_s},
                                                 {u"Service Fee"_s, u"service_fee"_s},
                                                 {u"Service VAT"_s, u"service_vat"_s}};
    // Subtotal always comes first; fees of zero or less are left out, so a record whose only fee
    // is a service fee of 1.50 shows two rows: Subtotal, then Service Fee.
    for (const auto& [label, key] : fees) {
        const double amount = R::amountMajor(record, key);
        if (amount > 0)
            rows.append(QVariantMap{{u"label"_s, label}, {u"amount"_s, money(amount)}});
    }
    out.insert(u"totalRows"_s, rows);
    out.insert(u"totalText"_s, money(R::amountMajor(record, u"total_amount"_s)));

    // The countdown of the state; none without a time the record gives.
    const bool delivered = status == u"DELIVERED"_s;
    // A delivered record counts down to the fund release, any other to the delivery protection
    // deadline; only one of the two deadlines is read.
    const auto release = delivered ? R::fundReleaseDeadline(record) : std::nullopt;
    const auto protection = delivered ? std::nullopt : R::protectionDeadline(record);
    QString title;
    QDateTime target;
    // With neither time the title is empty and the target an invalid QDateTime.
    if (release) {
        title = u"Auto Fund Release Countdown"_s;
        target = *release;
    } else if (protection) {
        title = u"Delivery Protection Deadline"_s;
        target = *protection;
    }
    out.insert(u"countdownTitle"_s, title);
    out.insert(u"countdownTarget"_s, target);

    out.insert(u"showPin"_s, status == u"SHIPPED"_s);
    out.insert(u"userId"_s, R::idText(record, u"user_id"_s));
    out.insert(u"showFunds"_s, delivered);
    // fundsTarget stays an invalid QDateTime unless the record is delivered and has a release
    // deadline.
    out.insert(u"fundsTarget"_s, release.value_or(QDateTime()));

    const bool dispute = R::hasDispute(record);
    out.insert(u"showDispute"_s, dispute);
    out.insert(u"disputeId"_s, R::disputeId(record));
    out.insert(u"dispute"_s, dispute ? disputePanel(record) : QVariantMap());

    out.insert(u"showExtension"_s, R::extensionPending(record));
    // Without a requested number of days, the extension panel shows 7.
    out.insert(u"extensionDays"_s, R::requestedExtensionDays(record).value_or(7));
    return out;
}

} // namespace BusinessSubOrderView
