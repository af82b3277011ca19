#pragma once
// "/customer-order-detail": one whole order of the signed-in customer (its
// number, status, date and total) and one card per sub-order with its items
// and amounts; each card's "View Order" opens the sub-order's page. The
// order is loaded once when the page opens; a failed load ends in the
// "Failed to load order details." state, never in an endless spinner. An answer that arrives after the page closed, or in
// another session, is dropped.
//
// The texts the page shows are made here (OrderDetailView), so that the
// amounts go through the one currency formatter and the dates through the
// one time reader.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

namespace OrderDetailView {

// "Order #" and "order_num", or "N/A".
QString orderTitle(const QVariantMap& order);
// The status upper-cased with its underscores kept; "UNKNOWN" when absent.
QString statusText(const QVariantMap& record);
// "created_at" in local time as "MMM dd, yyyy • hh:mm AP"; a time without a
// zone is UTC. "Unknown Date" when absent or unreadable.
QString dateText(const QVariantMap& order);
// "checkout_currency", else "USD".
QString checkoutCurrency(const QVariantMap& order);
// A minor-unit amount key in major units; 0 when absent or not a number.
double amountMajor(const QVariantMap& record, const QString& key);
// The order's total, formatted in its checkout currency.
QString totalText(const QVariantMap& order);
// One card per sub-order, in list order: "record" (the map as it came),
// "businessName", "status", "currency", "orderNumLine" ("" when none),
// "summaryRows" ([{label, amount}] for the fee rows above zero), "totalText",
// "items" ([{name, priceLine, lineTotal, mediaUrl}]; "mediaUrl" only
// when it is an http(s) address, else "").
QVariantList subOrderCards(const QVariantMap& order);

} // namespace OrderDetailView

class CustomerOrderDetailController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString orderId READ orderId CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool hasOrder READ hasOrder NOTIFY changed)
    Q_PROPERTY(QVariantMap order READ order NOTIFY changed)
    // What the page shows of the order (empty until it has loaded).
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString status READ status NOTIFY changed)
    Q_PROPERTY(QString dateText READ dateText NOTIFY changed)
    Q_PROPERTY(QString totalText READ totalText NOTIFY changed)
    Q_PROPERTY(QString checkoutCurrency READ checkoutCurrency NOTIFY changed)
    Q_PROPERTY(QVariantList subOrderCards READ subOrderCards NOTIFY changed)
public:
    // Reads "order_id" of the route on top (the page being built).
    explicit CustomerOrderDetailController(QObject* parent = nullptr);
    explicit CustomerOrderDetailController(const QString& orderId, QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    QString orderId() const { return m_orderId; }
    bool isLoading() const { return m_loading; }
    bool hasOrder() const { return m_hasOrder; }
    QVariantMap order() const { return m_order; }
    QString title() const;
    QString status() const;
    QString dateText() const;
    QString totalText() const;
    QString checkoutCurrency() const;
    QVariantList subOrderCards() const;

    QCoro::Task<void> fetchOrderDetail();
    Q_INVOKABLE void startFetch();
    // "View Order": the sub-order's page with this order's currency.
    Q_INVOKABLE void openSubOrder(int index);

signals:
    void changed();

private:
    QString m_orderId;
    bool m_hasOrder = false;
    QVariantMap m_order;
    TaskScope m_tasks;
    LatestOf m_loads;
    BusyFlag m_loading{this, &CustomerOrderDetailController::changed};
};
