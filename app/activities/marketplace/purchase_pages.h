#pragma once
// Opening the checkout page, which the cart pushes as a page, not by route
// name. "PurchasePages" in QML.

#include "core/qml_singleton.h"
#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace MarketplaceCheckoutActivity {
QUrl page();
QCoro::Task<void> push();
} // namespace MarketplaceCheckoutActivity

class PurchasePagesObject : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(PurchasePages)
    QML_SINGLETON
public:
    static PurchasePagesObject* create(QQmlEngine*, QJSEngine*) { return qmlProcessObject<PurchasePagesObject>(); }
    using QObject::QObject;
    Q_INVOKABLE void openCheckout();
};
