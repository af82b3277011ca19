#pragma once
// Opening the checkout page, which the cart pushes as a page, not by route
// name. "PurchasePages" in QML.

#include <QObject>
#include <QUrl>
#include <qcoro/qcorotask.h>

namespace MarketplaceCheckoutActivity {
QUrl page();
QCoro::Task<void> push();
} // namespace MarketplaceCheckoutActivity

class PurchasePagesObject : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    Q_INVOKABLE void openCheckout();
};
