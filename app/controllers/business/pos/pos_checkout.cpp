#include "controllers/business/pos/pos_checkout.h"

#include "controllers/business/pos/pos_cart.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "helpers/money.h"
#include "services/sync/power_sync_service.h"
#include "services/receipt_printer_service.h"
#include "storage/local_repository.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {
PosCheckout::ReceiptPrinter& receiptPrinterOverride()
{
    static PosCheckout::ReceiptPrinter printer;
    return printer;
}

QString newUuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }
} // namespace

PosCheckout::PosCheckout(PosCart* cart, QObject* parent) : QObject(parent), m_cart(cart) {}

void PosCheckout::setReceiptPrinter(ReceiptPrinter printer)
{
    receiptPrinterOverride() = std::move(printer);
}

QCoro::Task<bool> PosCheckout::run(Sale sale)
{
    // One checkout at a time: a second press while one runs does nothing.
    if (m_running || m_cart->lines().isEmpty())
        co_return false;
    // A sale is recorded in the business's currency, never in a guessed one.
    const QString currencyCode = sale.currency;
    if (currencyCode.isEmpty()) {
        emit messageRequested(u"Checkout Blocked"_s,
                              u"The business currency is not known yet. Wait until the business settings have "
                              "loaded, then try again."_s,
                              false, 4000);
        co_return false;
    }

    // The sale belongs to this page, this user and this business.
    TaskGuard guard = m_tasks.start(m_running);
    if (!guard)
        co_return false;
    const QString businessId = guard.session().businessId;
    const std::function<bool(bool)> finish = [this, &guard](bool result) {
        const bool owner = guard.ownerAlive();
        const bool current = guard.sameSession();
        guard.release();
        if (owner)
            emit ended(current);
        return result;
    };

    // 1. Every line priced: a line at 0 from its listing, or whose listing's
    // price is no amount, waits for a price set by hand.
    QStringList unpriced;
    for (const PosCartItem& line : m_cart->lines()) {
        const QString problem = PosPricing::priceProblem(line);
        if (!problem.isEmpty())
            unpriced << u"%1: %2"_s.arg(line.listing.name, problem);
    }
    if (!unpriced.isEmpty()) {
        emit messageRequested(u"Checkout Blocked"_s,
                              u"Some items have no price to sell at:\n"_s + unpriced.join(QLatin1Char('\n')), false,
                              4000);
        co_return finish(false);
    }

    // 2. No product below its cost.
    QStringList blocked;
    for (const PosCartItem& line : m_cart->lines()) {
        const LocalListing& l = line.listing;
        if (PosPricing::belowCost(line)) {
            const qint64 cost = *PosPricing::costFloor(l);
            blocked << u"%1 (Price: %2, Cost: %3)"_s.arg(l.name,
                                                        CurrencyFormatter::formatPrice(currencyCode, Money::toMajor(line.price)),
                                                        CurrencyFormatter::formatPrice(currencyCode, Money::toMajor(cost)));
        }
    }
    if (!blocked.isEmpty()) {
        emit messageRequested(u"Checkout Blocked"_s,
                              u"Selling price cannot be below cost price for: \n"_s + blocked.join(QLatin1Char('\n')),
                              false, 4000);
        co_return finish(false);
    }

    // 3. The rows of the sale, and everything later steps need of the
    // cart, taken now: the page may be gone when they run.
    const QDateTime instant = Clock::now();
    LocalOrder order;
    order.id = newUuid();
    order.userId = QString();
    order.orderNum = u"VN-"_s + instant.toUTC().toString(u"yyyyMMdd"_s) + u"-"_s
                     + QUuid::createUuid().toString(QUuid::Id128).left(6).toUpper();
    order.totalAmount = sale.total;
    order.status = u"COMPLETED"_s;
    order.paymentMethod = u"CASH"_s;
    order.paymentStatus = u"PAID"_s;
    order.checkoutCurrency = currencyCode;
    order.createdAt = instant;

    LocalSubOrder sub;
    sub.id = newUuid();
    sub.orderId = order.id;
    sub.businessId = businessId;
    sub.orderNum = order.orderNum + u"-S1"_s;
    sub.status = u"COMPLETED"_s;
    sub.subtotal = order.totalAmount;
    sub.pricingMode = pricingModeName(m_cart->pricingMode());
    if (m_cart->customer())
        sub.businessCustomerId = m_cart->customer()->id;
    if (sale.branch)
        sub.locationId = sale.branch->id;
    if (!m_cart->appliedVoucherCode().isEmpty())
        sub.appliedVoucher = m_cart->appliedVoucherCode();
    if (!m_cart->affiliateCode().trimmed().isEmpty())
        sub.affiliateCode = m_cart->affiliateCode().trimmed();
    sub.createdAt = instant;

    QList<LocalOrderItem> items;
    for (const PosCartItem& line : m_cart->lines()) {
        LocalOrderItem item;
        item.id = newUuid();
        item.orderId = order.id;
        item.subOrderId = sub.id;
        item.listingId = line.listing.id;
        item.businessId = businessId;
        item.name = line.listing.name;
        item.price = line.price;
        item.quantity = line.quantity;
        item.createdAt = instant;
        items.append(item);
    }
    const std::optional<QString> address = sale.branch ? sale.branch->address : std::nullopt;
    const std::optional<QString> branch = sale.branch ? std::optional<QString>(sale.branch->name) : std::nullopt;
    ReceiptPrinter printer = receiptPrinterOverride();
    if (!printer) {
        printer = [currencyCode](QList<LocalOrderItem> items, std::optional<QString> address,
                                 std::optional<QString> name, LocalOrder order) {
            return ReceiptPrinterService::printReceiptSilent(std::move(items), std::move(address), std::move(name),
                                                             std::move(order), currencyCode);
        };
    }

    // 4. One transaction; the push waits for the receipt.
    AppDatabase* database = sale.database;
    try {
        if (!database)
            throw std::runtime_error("no local database");
        LocalRepository repository(database);
        // The customer's voucher is lowered by what this sale took off it.
        std::optional<LocalRepository::SaleVoucher> voucher;
        if (sub.appliedVoucher && sub.businessCustomerId && sale.voucherDiscount > 0)
            voucher = LocalRepository::SaleVoucher{*sub.businessCustomerId, sale.voucherDiscount};
        auto save = repository.saveCheckoutLocally(order, {sub}, items, false, voucher);
        co_await std::move(save);
    } catch (const std::exception& e) {
        debugLog(u"Checkout error: "_s + QString::fromUtf8(e.what()));
        if (guard)
            emit messageRequested(u"Checkout Failed"_s, u"Failed to save transaction locally."_s, false, 2000);
        co_return finish(false);
    }
    // The sale is stored with its queue row. When the page or the session
    // ended meanwhile, nothing more is done for it here: no receipt, no
    // message; the row waits for that session's next push.
    if (!guard) {
        debugLog(u"Checkout: sale saved after its page or session ended; no receipt printed"_s);
        co_return finish(true);
    }
    emit checkoutStep(u"saved"_s);

    // 5. The receipt; its failure never fails the sale.
    try {
        auto print = printer(items, address, branch, order);
        co_await std::move(print);
    } catch (const std::exception& e) {
        debugLog(u"Print error: "_s + QString::fromUtf8(e.what()));
        if (guard)
            emit messageRequested(u"Printing Failed"_s, u"Could not print the receipt."_s, false, 2000);
    }
    // Signed out or switched while the receipt printed: the sale waits for
    // its own session's push.
    if (!guard.sameSession())
        co_return finish(true);
    if (guard) {
        emit checkoutStep(u"receipt"_s);
        // 6. The message, 7. the cleared sale.
        emit messageRequested(u"Checkout Successful"_s, u"Transaction completed and saved locally."_s, true, 2000);
        emit checkoutStep(u"message"_s);
        m_cart->clear();
        m_cart->clearCustomer();
        m_cart->setAffiliateCode(QString());
        emit checkoutStep(u"cleared"_s);
    }
    // 8. The push, after the commit and the receipt.
    if (auto* sync = ServiceRegistry::instance().find<PowerSyncService>()) {
        startDetached(sync->processSyncQueue(), u"PowerSyncService"_s);
        if (guard)
            emit checkoutStep(u"push"_s);
    }
    co_return finish(true);
}
