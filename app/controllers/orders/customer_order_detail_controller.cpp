/*
 * Loads one customer order and turns it into display texts. The route's "order_id" is read at
 * construction, and onInit starts fetchOrderDetail in the background. A successful answer's "data"
 * map is stored in m_order and m_hasOrder is set. The OrderDetailView functions then format the
 * title, status, date, total and per-sub-order cards on each property read, dividing the
 * minor-unit amounts by 100 first. openSubOrder opens a sub-order's page with the order's checkout
 * currency as its default.
 */
#include "controllers/orders/customer_order_detail_controller.h"

#include "api/marketplace_api.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/iso_time.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "helpers/web_link.h"
#include "helpers/outside_values.h"

#include <QLocale>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace OrderDetailView {

namespace {

// A key counts as present only when it exists and is not null, so a JSON null falls back just like
// a missing key.
bool present(const QVariantMap& record, const QString& key)
{
    const QVariant v = record.value(key);
    return v.isValid() && !v.isNull();
}

QString textOf(const QVariantMap& record, const QString& key, const QString& fallback)
{
    if (!present(record, key))
        return fallback;
    const QVariant v = record.value(key);
    // Nested maps and lists also fall back instead of being turned into text.
    if (v.typeId() == QMetaType::QVariantMap || v.typeId() == QMetaType::QVariantList)
        return fallback;
    return v.toString();
}

QString currencyOf(const QVariantMap& subOrder, const QString& fallback)
{
    const QString own = textOf(subOrder, u"business_currency"_s, QString());
    // A sub-order that has its own business currency uses it; otherwise it uses the order's
    // checkout currency.
    return own.isEmpty() ? fallback : own;
}

// Pictures come from the web only: a local or other address shows the
// placeholder.
QString webPicture(const QString& address)
{
    return WebLink::isWebLink(address) ? address : QString();
}

QString money(const QString& currency, double amount)
{
    return CurrencyFormatter::formatPrice(currency, amount);
}

} // namespace

QString orderTitle(const QVariantMap& order)
{
    return u"Order #"_s + textOf(order, u"order_num"_s, u"N/A"_s);
}

QString statusText(const QVariantMap& record)
{
    const QString status = textOf(record, u"status"_s, QString());
    return status.isEmpty() ? u"UNKNOWN"_s : status.toUpper();
}

QString dateText(const QVariantMap& order)
{
    const auto when = parseIsoTime(textOf(order, u"created_at"_s, QString()));
    if (!when)
        return u"Unknown Date"_s;
    // English month names and AM/PM whatever the user's locale.
    return QLocale::c().toString(when->toLocalTime(), u"MMM dd, yyyy • hh:mm AP"_s);
}

QString checkoutCurrency(const QVariantMap& order)
{
    const QString currency = textOf(order, u"checkout_currency"_s, QString());
    return currency.isEmpty() ? u"USD"_s : currency;
}

double amountMajor(const QVariantMap& record, const QString& key)
{
    if (!present(record, key))
        return 0;
    // Example: a stored 12550 becomes 125.5; a missing, null or unreadable amount becomes 0.
    return Outside::amount(record.value(key)).value_or(0) / 100.0;
}

QString totalText(const QVariantMap& order)
{
    return money(checkoutCurrency(order), amountMajor(order, u"total_amount"_s));
}

QVariantList subOrderCards(const QVariantMap& order)
{
    const QString fallbackCurrency = checkoutCurrency(order);
    QVariantList cards;
    for (const QVariant& entry : order.value(u"sub_orders"_s).toList()) {
        const QVariantMap subOrder = entry.toMap();
        const QString currency = currencyOf(subOrder, fallbackCurrency);
        QVariantList rows;
        // The rows appear in this fixed order, whatever the order of the keys in the map.
        const QList<QPair<QString, QString>> fees = {{u"Items Subtotal:"_s, u"subtotal"_s},
                                                     {u"Business VAT:"_s, u"business_vat"_s},
                                                     {u"Service Fee:"_s, u"service_fee"_s},
                                                     {u"Payment Gateway Fee:"_s, u"payment_gateway_fee"_s},
                                                     {u"Service VAT:"_s, u"service_vat"_s}};
        for (const auto& [label, key] : fees) {
            const double amount = amountMajor(subOrder, key);
            // Zero, negative and missing fees produce no row; the subtotal row follows the same
            // rule.
            if (amount > 0)
                rows.append(QVariantMap{{u"label"_s, label}, {u"amount"_s, money(currency, amount)}});
        }
        QVariantList items;
        for (const QVariant& line : subOrder.value(u"items"_s).toList()) {
            const QVariantMap item = line.toMap();
            // The quantity is shown as text after " x "; a missing quantity reads as 1.
            const QString quantity = textOf(item, u"quantity"_s, u"1"_s);
            items.append(QVariantMap{
                {u"name"_s, textOf(item, u"listing_name"_s, u"Unknown Item"_s)},
                {u"priceLine"_s, money(currency, amountMajor(item, u"unit_price_at_sale"_s)) + u" x "_s + quantity},
                {u"lineTotal"_s, money(currency, amountMajor(item, u"line_total"_s))},
                {u"mediaUrl"_s, webPicture(textOf(item, u"media_url"_s, QString()))},
            });
        }
        // An empty number gives an empty line rather than a bare "Sub-order #".
        const QString orderNum = textOf(subOrder, u"order_num"_s, QString());
        cards.append(QVariantMap{
            {u"record"_s, subOrder},
            {u"businessName"_s, textOf(subOrder, u"business_name"_s, u"Unknown Business"_s)},
            {u"status"_s, statusText(subOrder)},
            {u"currency"_s, currency},
            {u"orderNumLine"_s, orderNum.isEmpty() ? QString() : u"Sub-order #"_s + orderNum},
            {u"summaryRows"_s, rows},
            {u"totalText"_s, money(currency, amountMajor(subOrder, u"total_amount"_s))},
            {u"items"_s, items},
        });
    }
    return cards;
}

} // namespace OrderDetailView

// Delegates to the other constructor, reading "order_id" from the navigator's current arguments; a
// missing key gives an empty id.
CustomerOrderDetailController::CustomerOrderDetailController(QObject* parent)
    : CustomerOrderDetailController(Navigator::instance()->currentArguments().value(u"order_id"_s).toString(), parent)
{
}

CustomerOrderDetailController::CustomerOrderDetailController(const QString& orderId, QObject* parent)
    : Controller(parent), m_orderId(orderId)
{
}

void CustomerOrderDetailController::onInit()
{
    startFetch();
}

void CustomerOrderDetailController::onClose()
{
    m_tasks.close();
}

QString CustomerOrderDetailController::title() const
{
    return m_hasOrder ? OrderDetailView::orderTitle(m_order) : QString();
}

QString CustomerOrderDetailController::status() const
{
    return m_hasOrder ? OrderDetailView::statusText(m_order) : QString();
}

QString CustomerOrderDetailController::dateText() const
{
    return m_hasOrder ? OrderDetailView::dateText(m_order) : QString();
}

QString CustomerOrderDetailController::totalText() const
{
    return m_hasOrder ? OrderDetailView::totalText(m_order) : QString();
}

QString CustomerOrderDetailController::checkoutCurrency() const
{
    // Unlike the other texts, this one is not gated by m_hasOrder: before any load it reads an
    // empty map and gives "USD".
    return OrderDetailView::checkoutCurrency(m_order);
}

QVariantList CustomerOrderDetailController::subOrderCards() const
{
    return m_hasOrder ? OrderDetailView::subOrderCards(m_order) : QVariantList();
}

QCoro::Task<void> CustomerOrderDetailController::fetchOrderDetail()
{
    // An empty id, such as a route without "order_id", never starts a request.
    if (m_orderId.isEmpty())
        co_return;
    // Another session's order, or an earlier load's: nothing of it is shown.
    TaskGuard guard = m_tasks.latest(m_loads, m_loading);
    try {
        auto request = MarketplaceApi::getOrderDetail(m_orderId);
        const ResultMap answer = co_await std::move(request);
        if (!guard)
            co_return;
        // Success needs an object answer whose "status" equals "success"; any other answer goes to
        // the failure toast.
        const bool success = answer.is_object() && answer.value("status", Json()) == "success";
        const auto data = answer.is_object() ? answer.find("data") : answer.end();
        // A success whose "data" is missing or null is handled as a failure. A "data" value that
        // is not a map throws and reaches the generic error toast.
        if (success && data != answer.end() && !data->is_null()) {
            if (!data->is_object())
                throw std::runtime_error("\"data\" is not a map");
            // m_hasOrder is set only here, so a failed first load leaves every text empty, and a
            // failed reload keeps the order loaded earlier.
            m_order = toVariant(*data).toMap();
            m_hasOrder = true;
        } else {
            // The server's "message" is shown when it is present, otherwise a fixed text.
            const QString message = jsonText(answer, "message");
            ToastHelper::show(MessageKind::Plain, u"Error"_s,
                              message.isEmpty() ? u"Failed to load order details"_s : message);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        // The exception's detail goes only to the log; the user sees only a generic text.
        debugLog(u"Error fetching order detail: "_s + QString::fromUtf8(e.what()));
        ToastHelper::show(MessageKind::Plain, u"Error"_s, u"An unexpected error occurred."_s);
    }
}

void CustomerOrderDetailController::startFetch()
{
    startDetached(fetchOrderDetail(), u"CustomerOrderDetailController"_s);
}

void CustomerOrderDetailController::openSubOrder(int index)
{
    // The index is checked against the raw list. It matches the card index because subOrderCards
    // makes one card for each entry, in the same order.
    const QVariantList subOrders = m_order.value(u"sub_orders"_s).toList();
    if (index < 0 || index >= subOrders.size())
        return;
    Navigator::instance()->open(u"/customer-sub-order-detail"_s,
                                {{u"sub_order"_s, subOrders.at(index).toMap()},
                                 {u"default_currency"_s, checkoutCurrency()}});
}
