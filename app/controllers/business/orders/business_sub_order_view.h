#pragma once
// What the business's sub-order page ("/business-sub-order-detail") shows
// of a sub-order record: the summary, the countdown of the state, the item
// cards with their quote terms, the totals with every fee, which actions
// the state allows, the funds panel of a delivered sub-order, the dispute
// panel worded from the seller's side and the extension panel. A pure
// function of the record and the fallback currency (the business's); the
// page draws it (the QML singleton "BusinessSubOrderView") and the
// controller runs the actions.

#include "core/qml_singleton.h"
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace BusinessSubOrderView {

// The whole page as a map:
//   "empty", "orderNumText", "status" (upper case, "UNKNOWN" when absent),
//   "customerName", "dateText", "items" ([{name, quantityText, unitText,
//   totalText, mediaUrl, hasQuote, customerNotes, sellerReply}]),
//   "totalRows" ([{label, amount}]), "totalText",
//   "countdownTitle" ("" for none), "countdownTarget",
//   "showPin", "userId" ("" hides "Message"),
//   "showFunds", "fundsTarget" (invalid for none),
//   "showDispute", "disputeId", "dispute" {title, text, resolved,
//   countdownLabel, countdownTarget, aiDeciding, button ("", "evidence",
//   "escalate", "reopen")},
//   "showExtension", "extensionDays".
QVariantMap view(const QVariantMap& record, const QString& fallbackCurrency);

// The dispute panel alone (a record with an "active_dispute").
QVariantMap disputePanel(const QVariantMap& record);

} // namespace BusinessSubOrderView

class BusinessSubOrderViewObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(BusinessSubOrderView)
    QML_SINGLETON
public:
    static BusinessSubOrderViewObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<BusinessSubOrderViewObject>(); }
    using QObject::QObject;
    Q_INVOKABLE QVariantMap view(const QVariantMap& record, const QString& fallbackCurrency) const
    {
        return BusinessSubOrderView::view(record, fallbackCurrency);
    }
};
