#pragma once
// What the customer's sub-order page ("/customer-sub-order-detail") shows
// of a sub-order record: the header, the delivery PIN, the item rows with
// their quote terms and review control, the totals, which countdown, which
// actions the state allows, and the dispute panel worded from the
// customer's side. A pure function of the record, the fallback currency and
// the time; the page draws it (the QML singleton "SubOrderDetailView") and
// the controller runs the actions.

#include "core/qml_singleton.h"
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace SubOrderDetailView {

// The whole page as a map:
//   "empty" (the record has no keys), "businessName", "status" (upper case),
//   "showPin", "pin", "items" ([{name, priceLine, lineTotal, mediaUrl,
//   hasQuote, customerNotes, sellerReply, review ("none", "reviewed",
//   "write"), listingId}]), "orderNumLine", "summaryRows" ([{label,
//   amount}]), "totalText",
//   "countdown" ("none", "release", "protection"), "countdownTarget",
//   "countdownTitle", "canExtend",
//   "showConfirm", "showExtensionPending", "showPayment", "showChatDispute",
//   "showDisputePanel", and "dispute": {title, text, resolved (the blue
//   panel), countdownLabel ("" for none), countdownTarget, aiDeciding,
//   button ("", "evidence", "escalate", "reopen")}.
QVariantMap view(const QVariantMap& record, const QString& defaultCurrency);

// Whose page reads the dispute: the customer's (buyer) or the business's.
enum class Side { Buyer, Seller };

// The dispute panel alone (a record with an "active_dispute"), worded for
// `side`.
QVariantMap disputePanel(const QVariantMap& record, Side side = Side::Buyer);

// Pieces both sides' pages build from (the business's page too).
// A text key as plain text; "" when absent, null or a map or list.
QString plainText(const QVariantMap& record, const QString& key);

} // namespace SubOrderDetailView

class SubOrderDetailViewObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SubOrderDetailView)
    QML_SINGLETON
public:
    static SubOrderDetailViewObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<SubOrderDetailViewObject>(); }
    using QObject::QObject;
    Q_INVOKABLE QVariantMap view(const QVariantMap& record, const QString& defaultCurrency) const
    {
        return SubOrderDetailView::view(record, defaultCurrency);
    }
};
