/*
 * Turns a sub-order record into the plain maps that the sub-order page draws. view() reads the
 * status, items, fees and deadlines through SubOrderRecord. From them it decides which PIN,
 * countdown, action flags and dispute panel are shown. For the panel it calls disputePanel() with
 * the buyer's wording. disputePanel() is also callable on its own for the seller's side.
 * plainText() is the shared reader for single text values. Nothing here keeps state, so each call
 * depends only on its arguments and whatever the record helpers read.
 */
#include "controllers/common/sub_order_detail_view.h"

#include "core/currency_formatter.h"
#include "helpers/web_link.h"
#include "models/sub_order_record.h"

#include <QVariantList>

using namespace Qt::StringLiterals;
namespace R = SubOrderRecord;

namespace SubOrderDetailView {

namespace {

bool present(const QVariantMap& record, const QString& key)
{
    // A missing key yields an invalid QVariant and a JSON null yields a null one; both count as
    // absent.
    const QVariant v = record.value(key);
    return v.isValid() && !v.isNull();
}

QString money(const QString& currency, double amount)
{
    // Every amount on the page goes through this one formatter, so all prices use the same
    // currency rules.
    return CurrencyFormatter::formatPrice(currency, amount);
}

} // namespace

QString plainText(const QVariantMap& record, const QString& key)
{
    if (!present(record, key))
        return {};
    const QVariant v = record.value(key);
    // A nested object or array never shows as text; it reads as empty, just like an absent key.
    if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return {};
    return v.toString();
}

namespace {

// A dispute panel {title, text, resolved, countdownLabel "", countdownTarget
// invalid, aiDeciding false, button ""}.
QVariantMap panel(const QString& title, const QString& text, bool resolved = false)
{
    // Every panel starts with all seven keys set, so the page can read any key without checking
    // for it. A countdown, AI flag or button is only added on top of these defaults.
    return {{u"title"_s, title}, {u"text"_s, text}, {u"resolved"_s, resolved}, {u"countdownLabel"_s, QString()},
            {u"countdownTarget"_s, QDateTime()}, {u"aiDeciding"_s, false}, {u"button"_s, QString()}};
}

void withCountdown(QVariantMap& panel, const QString& label, const std::optional<QDateTime>& target)
{
    // A countdown is left out when its date is absent or unreadable.
    if (!target)
        return;
    // The label and the target are always set together. A panel has either both or neither.
    panel.insert(u"countdownLabel"_s, label);
    panel.insert(u"countdownTarget"_s, *target);
}

} // namespace

QVariantMap disputePanel(const QVariantMap& record, Side side)
{
    // Only the wording and the offered buttons depend on the side; the choice of stage does not.
    const bool buyer = side == Side::Buyer;
    switch (R::disputeStage(record)) {
    case R::DisputeStage::WaitingRespondent:
        // The reader's own dispute waits for the other party.
        if (R::disputeInitiator(record) == (buyer ? u"BUYER"_s : u"SELLER"_s)) {
            QVariantMap p = buyer ? panel(u"Awaiting Seller Response"_s,
                                          u"The seller has been notified and must upload evidence before the deadline."_s)
                                  : panel(u"Awaiting Buyer Response"_s,
                                          u"You have opened a dispute. The buyer must submit their evidence before the deadline."_s);
            withCountdown(p, buyer ? u"Time left for seller to respond"_s : u"Time left for buyer to respond"_s,
                          R::disputeDeadline(record));
            return p;
        } else {
            // The respondent gets the evidence button and a countdown to the same dispute deadline
            // that the initiator sees.
            QVariantMap p = panel(u"Response Required"_s,
                                  buyer ? u"The seller has opened a dispute. Please submit your evidence before the deadline."_s
                                        : u"The buyer has opened a dispute. Please submit your evidence before the deadline."_s);
            withCountdown(p, u"Time left to submit response"_s, R::disputeDeadline(record));
            p.insert(u"button"_s, u"evidence"_s);
            return p;
        }
    case R::DisputeStage::AiAnalysis: {
        QVariantMap p = panel(u"AI Reviewing Case"_s,
                              u"Vendrova AI is currently analyzing all evidence submitted by both parties. Decision will be ready in a few minutes."_s);
        // aiDeciding stays false in every other stage; only this stage sets it.
        p.insert(u"aiDeciding"_s, true);
        return p;
    }
    case R::DisputeStage::BuyerWon:
    case R::DisputeStage::SellerWon: {
        // The stage's winner is compared with the reader's side. On the seller's page SellerWon
        // gives false == false, which is a win; BuyerWon gives true == false, which is a loss.
        if ((R::disputeStage(record) == R::DisputeStage::BuyerWon) == buyer) {
            QVariantMap p = panel(u"Dispute Won (AI Resolution)"_s,
                                  buyer ? u"The AI decided the dispute in your favour. The seller has 3 days to appeal to human support before your refund is released."_s
                                        : u"The AI decided the dispute in your favour. The buyer has 3 days to appeal to human support. Payout will proceed normally if they do not appeal."_s);
            // Both the winner and the loser count down to the escalation deadline, with different
            // labels.
            withCountdown(p, buyer ? u"Seller appeal window closes in"_s : u"Buyer appeal window closes in"_s,
                          R::escalationDeadline(record));
            return p;
        }
        QVariantMap p = panel(u"Dispute Lost (AI Resolution)"_s,
                              buyer ? u"The AI decided the dispute in favour of the seller. If you disagree, you have 3 days to escalate to human review."_s
                                    : u"The AI decided the dispute in favour of the buyer. If you disagree, you have 3 days to escalate to human review before the buyer is refunded."_s);
        withCountdown(p, u"Appeal window closes in"_s, R::escalationDeadline(record));
        // Only the losing side is offered the escalate button.
        p.insert(u"button"_s, u"escalate"_s);
        return p;
    }
    case R::DisputeStage::HumanEscalated:
        // An escalated dispute has no countdown and no button.
        return panel(u"Escalated to Human Support"_s,
                     u"This dispute is under human specialist review. Decisions are final. We will update you shortly."_s);
    case R::DisputeStage::Resolved: {
        // The winner is read from the active dispute map, so a missing or non-text winner becomes
        // empty text.
        const QString winner = plainText(R::activeDispute(record), u"winner"_s);
        // The comparison ignores case, so "none" and "None" both mean the admin closed the dispute
        // without a winner.
        if (winner.toUpper() == u"NONE"_s) {
            QVariantMap p = panel(u"Dispute Closed by Admin"_s,
                                  u"Platform Admin reviewed the dispute and returned the sub-order to its initial order status. Please follow the instructions on the timeline below."_s,
                                  true);
            // The seller's page offers it only while the sub-order is open.
            const QString status = R::statusKey(record);
            // The buyer is always offered reopen. The seller is offered it only when the status is
            // neither COMPLETED nor CANCELLED.
            if (buyer || (status != u"COMPLETED"_s && status != u"CANCELLED"_s))
                p.insert(u"button"_s, u"reopen"_s);
            return p;
        }
        // The winner text is shown exactly as stored, with only a full stop added.
        return panel(u"Dispute Resolved"_s, u"Resolution: Resolved in favor of "_s + winner + u"."_s, true);
    }
    case R::DisputeStage::None:
    case R::DisputeStage::Other:
        // Unrecognised stages fall through to the generic active-dispute panel below.
        break;
    }
    return panel(u"Dispute Active"_s, u"A dispute is currently open on this sub-order."_s);
}

QVariantMap view(const QVariantMap& record, const QString& defaultCurrency)
{
    QVariantMap out;
    // A record with no keys at all is flagged so the page can show its empty state; the other
    // fields are still filled from fallbacks.
    out.insert(u"empty"_s, record.isEmpty());
    const QString currency = R::currency(record, defaultCurrency);
    const QString status = R::statusKey(record);
    // A status counts as present only when the raw "status" value is non-blank plain text. This is
    // used below so that "closed" needs an actual status value.
    const bool statusPresent = !plainText(record, u"status"_s).trimmed().isEmpty();
    out.insert(u"businessName"_s, R::text(record, u"business_name"_s, u"Store"_s));
    out.insert(u"status"_s, status);

    const QString pin = plainText(record, u"delivery_pin"_s);
    // The PIN is always passed through, but it is flagged for display only after shipping or
    // delivery and only when it is non-empty.
    out.insert(u"showPin"_s, (status == u"SHIPPED"_s || status == u"DELIVERED"_s) && !pin.isEmpty());
    out.insert(u"pin"_s, pin);

    // Review controls are offered only once the goods have arrived.
    const bool reviewable = status == u"DELIVERED"_s || status == u"COMPLETED"_s;
    QVariantList items;
    for (const QVariantMap& item : R::items(record)) {
        // A missing or null quantity reads as "1". A price of 5.00 with no quantity therefore
        // gives "5.00 x 1", in the formatter's currency form.
        const QString quantity = present(item, u"quantity"_s) ? plainText(item, u"quantity"_s) : u"1"_s;
        const QVariantMap quote = item.value(u"quote_details"_s).toMap();
        // hasQuote needs an actual map. toMap() on anything else gives an empty map, so the notes
        // and the reply then read as empty.
        const bool hasQuote = item.value(u"quote_details"_s).typeId() == QMetaType::QVariantMap;
        const QString listingId = R::idText(item, u"listing_id"_s);
        QString review = u"none"_s;
        // An item without a listing id keeps "none", because there would be nothing to attach a
        // review to. Otherwise the stored "reviewed" flag chooses between "reviewed" and "write".
        if (reviewable && !listingId.isEmpty())
            review = item.value(u"reviewed"_s).toBool() ? u"reviewed"_s : u"write"_s;
        const QString media = plainText(item, u"media_url"_s);
        items.append(QVariantMap{
            {u"name"_s, R::text(item, u"listing_name"_s, u"Unknown Item"_s)},
            {u"priceLine"_s, money(currency, R::amountMajor(item, u"unit_price_at_sale"_s)) + u" x "_s + quantity},
            {u"lineTotal"_s, money(currency, R::amountMajor(item, u"line_total"_s))},
            {u"mediaUrl"_s, WebLink::isWebLink(media) ? media : QString()},
            {u"hasQuote"_s, hasQuote},
            {u"customerNotes"_s, plainText(quote, u"customer_notes"_s)},
            {u"sellerReply"_s, plainText(quote, u"seller_reply"_s)},
            {u"review"_s, review},
            {u"listingId"_s, listingId},
        });
    }
    out.insert(u"items"_s, items);

    const QString orderNum = plainText(record, u"order_num"_s);
    out.insert(u"orderNumLine"_s, orderNum.isEmpty() ? QString() : u"Sub-order #"_s + orderNum);
    QVariantList rows;
    // The summary rows appear in this fixed order, whatever order the record holds its keys in.
    const QList<QPair<QString, QString>> fees = {{u"Items Subtotal:"_s, u"subtotal"_s},
                                                 {u"Business VAT:"_s, u"business_vat"_s},
                                                 {u"Service Fee:"_s, u"service_fee"_s},
                                                 {u"Payment Gateway Fee:"_s, u"payment_gateway_fee"_s},
                                                 {u"Service VAT:"_s, u"service_vat"_s}};
    for (const auto& [label, key] : fees) {
        const double amount = R::amountMajor(record, key);
        // Fees of zero or less are left out. A record with only a subtotal and a service fee
        // yields two rows.
        if (amount > 0)
            rows.append(QVariantMap{{u"label"_s, label}, {u"amount"_s, money(currency, amount)}});
    }
    out.insert(u"summaryRows"_s, rows);
    // The total is always shown, even at zero.
    out.insert(u"totalText"_s, money(currency, R::amountMajor(record, u"total_amount"_s)));

    // The countdown.
    QString countdown = u"none"_s;
    QDateTime target;
    QString title;
    bool canExtend = false;
    // A delivered order counts down to the automatic fund release. A paid or shipped order counts
    // down to the end of delivery protection. Any other status, or a missing deadline, leaves
    // "none" with an invalid target.
    if (status == u"DELIVERED"_s) {
        if (const auto release = R::fundReleaseDeadline(record)) {
            countdown = u"release"_s;
            target = *release;
            title = u"Auto Fund Release Countdown"_s;
        }
    } else if (status == u"PAID"_s || status == u"SHIPPED"_s) {
        if (const auto protection = R::protectionDeadline(record)) {
            countdown = u"protection"_s;
            target = *protection;
            title = u"Delivery Protection Countdown"_s;
            const QString extension = R::extensionStatus(record);
            // An extension can be asked for only when no request is open, meaning the status is
            // NONE, ACCEPTED or REJECTED. The count must also be below R::maxExtensionRequests; a
            // count equal to it blocks further requests.
            canExtend = (extension == u"NONE"_s || extension == u"ACCEPTED"_s || extension == u"REJECTED"_s)
                        && R::extensionCount(record) < R::maxExtensionRequests;
        }
    }
    out.insert(u"countdown"_s, countdown);
    out.insert(u"countdownTarget"_s, target);
    out.insert(u"countdownTitle"_s, title);
    out.insert(u"canExtend"_s, canExtend);

    // The actions the state allows.
    const bool paidOrShipped = status == u"PAID"_s || status == u"SHIPPED"_s;
    out.insert(u"showConfirm"_s, paidOrShipped);
    // A pending extension is shown only while the order is shipped.
    out.insert(u"showExtensionPending"_s, status == u"SHIPPED"_s && R::extensionPending(record));
    // A closed status removes every action and the dispute panel, even when a dispute exists.
    const bool closed = statusPresent && (status == u"COMPLETED"_s || status == u"CANCELLED"_s);
    const bool dispute = R::hasDispute(record);
    // Payment, chat-or-dispute and the dispute panel exclude one another. Payment needs PENDING
    // with no dispute, and chat needs any other status with no dispute.
    out.insert(u"showPayment"_s, !closed && !dispute && status == u"PENDING"_s);
    out.insert(u"showChatDispute"_s, !closed && !dispute && status != u"PENDING"_s);
    out.insert(u"showDisputePanel"_s, !closed && dispute);
    // The dispute panel is always built from the buyer's side here, because disputePanel's side
    // defaults to Buyer.
    out.insert(u"dispute"_s, dispute ? disputePanel(record) : QVariantMap());
    return out;
}

} // namespace SubOrderDetailView
