#pragma once
// The checkout of the POS tab's sale: the cart's lines checked against
// their cost, the sale recorded locally (order, sub-order and items with
// their queue row, in one transaction), the receipt printed, the cart
// cleared and a push asked for. One checkout runs at a time; it belongs to
// the page and to the session (user and business) it began in.
//
// The POS controller owns one and closes it with the page; the checkout
// reads the sale from the controller's PosCart.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "storage/database/app_database.h"
#include "storage/task_guard.h"

class PosCart;

class PosCheckout : public QObject {
    Q_OBJECT
public:
    // The receipt step of a sale: the saved items, the branch's address and
    // name (absent without a branch) and the saved order.
    using ReceiptPrinter = std::function<QCoro::Task<void>(QList<LocalOrderItem>, std::optional<QString>,
                                                           std::optional<QString>, LocalOrder)>;
    // What a sale carries besides the cart: its currency, the branch, the
    // total and the voucher's discount (minor units) and the database it is
    // written to.
    struct Sale {
        QString currency;
        std::optional<LocalLocation> branch;
        qint64 total = 0;
        AppDatabase* database = nullptr;
        qint64 voucherDiscount = 0;
    };

    explicit PosCheckout(PosCart* cart, QObject* parent = nullptr);

    bool isRunning() const { return m_running; }
    // True when the sale was saved; false when it was blocked, failed, or a
    // checkout was already running.
    QCoro::Task<bool> run(Sale sale);
    // The page closed: a checkout under way records its sale, and nothing
    // more is shown or changed here.
    void close() { m_tasks.close(); }

    // Tests and benchmarks: the receipt step (nullptr restores the real one).
    static void setReceiptPrinter(ReceiptPrinter printer);

signals:
    void runningChanged();
    // A message for the cashier (an error or a success).
    void messageRequested(const QString& title, const QString& message, bool success, int durationMs);
    // A step of the checkout, in order: "saved", "receipt", "message",
    // "cleared", "push".
    void checkoutStep(const QString& step);
    // The checkout ended while its page is open; `sameSession`: still in
    // the session it began in.
    void ended(bool sameSession);

private:
    PosCart* m_cart;
    TaskScope m_tasks;
    BusyFlag m_running{this, &PosCheckout::runningChanged};
};
