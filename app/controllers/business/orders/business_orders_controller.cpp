#include "controllers/business/orders/business_orders_controller.h"

#include "api/api_answers.h"
#include "api/api_types.h"
#include "api/business_orders_api.h"
#include "controllers/business/common/business_currency.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "helpers/date_text.h"
#include "models/sub_order_record.h"
#include "storage/session_manager.h"

#include <QScopeGuard>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;
using ApiAnswers::isSuccess;
using ApiAnswers::messageOr;

namespace {
const QString kOwner = u"BusinessOrdersController"_s;

const QList<QPair<QString, QString>>& tabTable()
{
    static const QList<QPair<QString, QString>> table = {
        {u"Packaging"_s, u"PAID"_s},         {u"In-Transit"_s, u"SHIPPED"_s}, {u"Delivered"_s, u"DELIVERED"_s},
        {u"Completed"_s, u"COMPLETED"_s},    {u"Disputed"_s, u"DISPUTED"_s},  {u"Cancelled"_s, u"CANCELLED"_s}};
    return table;
}

// The sub-orders of a successful page ("data"."items"); nothing for an
// unsuccessful answer. A "data" or "items" of the wrong shape is an error.
std::optional<QVariantList> itemsOf(const ResultMap& answer)
{
    if (!isSuccess(answer))
        return std::nullopt;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        throw std::runtime_error("data is not an object");
    QVariantList out;
    const auto items = data->find("items");
    if (items == data->end() || items->is_null())
        return out;
    if (!items->is_array())
        throw std::runtime_error("items is not a list");
    for (const Json& item : *items) {
        if (item.is_object())
            out.append(toVariant(item));
    }
    return out;
}
} // namespace

BusinessOrdersController::BusinessOrdersController(QObject* parent) : Controller(parent)
{
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &BusinessOrdersController::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &BusinessOrdersController::followSession);
}

void BusinessOrdersController::onClose()
{
    m_loads.close();
    m_actions.close();
}

void BusinessOrdersController::followSession()
{
    if (m_session.current())
        return;
    // Nothing of the ended session stays: its loads stop holding (their
    // spinners stop) and its list goes.
    m_session = SessionScope();
    m_loads.abandon();
    m_orders.clear();
    m_hasMore = false;
    emit ordersChanged();
    emit stateChanged();
}

void BusinessOrdersController::onInit()
{
    refresh();
}

QVariantList BusinessOrdersController::tabs() const
{
    QVariantList out;
    for (const auto& [label, status] : tabTable())
        out.append(QVariantMap{{u"label"_s, label}, {u"status"_s, status}});
    return out;
}

void BusinessOrdersController::setError(const QString& message)
{
    m_loadError = message;
}

QCoro::Task<void> BusinessOrdersController::fetchOrders()
{
    co_await load(true);
}

QCoro::Task<void> BusinessOrdersController::fetchMore()
{
    co_await load(false);
}

QCoro::Task<void> BusinessOrdersController::load(bool firstPage)
{
    if (!firstPage && (!m_hasMore || m_loading || m_loadingMore))
        co_return;
    // A first page drops whatever is under way (a next page's spinner stops
    // at once).
    if (firstPage)
        m_loads.abandon();
    TaskGuard guard = firstPage ? m_loads.latest(m_pages, m_loading) : m_loads.latest(m_pages, m_loadingMore);
    if (firstPage) {
        m_session = guard.session();
        m_loadError.clear();
        emit stateChanged();
    }
    const int page = firstPage ? 1 : m_nextPage;
    const QString tab = m_currentTab;

    try {
        const ResultMap answer = co_await BusinessOrdersApi::getOrders(tab, page);
        if (!guard)
            co_return;
        if (const auto items = itemsOf(answer)) {
            if (firstPage) {
                m_orders = *items;
                settleUnconfirmed(*items);
            } else {
                // A sub-order that moved up between two pages is shown once.
                QSet<QString> shown;
                for (const QVariant& order : std::as_const(m_orders))
                    shown.insert(SubOrderRecord::id(order.toMap()));
                for (const QVariant& order : *items) {
                    const QString id = SubOrderRecord::id(order.toMap());
                    if (id.isEmpty() || !shown.contains(id))
                        m_orders.append(order);
                }
            }
            m_hasMore = items->size() >= kPageSize;
            m_nextPage = page + 1;
            emit ordersChanged();
        } else {
            if (firstPage)
                m_hasMore = false;
            setError(messageOr(answer, u"Failed to load orders."_s));
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching business orders: "_s + QString::fromUtf8(e.what()));
        if (firstPage)
            m_hasMore = false;
        // No answer at all, or one of a shape the list cannot read.
        const auto* failure = dynamic_cast<const ApiError*>(&e);
        setError(failure && failure->kind() == ApiError::Transport
                     ? u"Could not load orders. Check your connection and try again."_s
                     : u"Failed to load orders."_s);
    }
    emit stateChanged();
}

void BusinessOrdersController::refresh()
{
    startDetached(fetchOrders(), kOwner);
}

void BusinessOrdersController::setTab(const QString& status)
{
    if (status == m_currentTab)
        return;
    m_currentTab = status;
    // The previous status's cards never stand under the new chip.
    m_orders.clear();
    m_hasMore = false;
    emit currentTabChanged();
    emit ordersChanged();
    refresh();
}

void BusinessOrdersController::loadMore()
{
    startDetached(fetchMore(), kOwner);
}

QCoro::Task<bool> BusinessOrdersController::runCardAction(QString subOrderId, QString what,
                                                         std::function<QCoro::Task<ResultMap>()> call, ActionTexts texts)
{
    if (subOrderId.isEmpty()) {
        debugLog(kOwner + u": no sub-order id, nothing sent ("_s + what + u")"_s);
        co_return false;
    }
    if (m_updating.contains(subOrderId))
        co_return false;
    const QString intent = what + u':' + subOrderId;
    if (m_unconfirmed.contains(intent)) {
        // It may have been made already: said again and the list read
        // again, never sent a second time from this page until a list read
        // since shows it was not made.
        ToastHelper::showError(texts.unknown);
        co_await fetchOrders();
        co_return false;
    }
    // The card's status as sent: a list read after an unknown outcome that
    // still shows it tells the change was not made.
    QString statusBefore;
    for (const QVariant& order : std::as_const(m_orders)) {
        if (SubOrderRecord::id(order.toMap()) == subOrderId)
            statusBefore = SubOrderRecord::statusKey(order.toMap());
    }
    TaskGuard guard = m_actions.start();
    if (!guard)
        co_return false;
    m_updating.insert(subOrderId);
    emit updatingChanged();
    // The card's mark goes on every way out while the page is there.
    const auto unmark = qScopeGuard(std::function<void()>([this, &guard, subOrderId] {
        if (!guard.ownerAlive())
            return;
        m_updating.remove(subOrderId);
        emit updatingChanged();
    }));
    auto request = call();
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return false;
    // Only what failed is logged: the request's values (the PIN) are not.
    if (!outcome.accepted())
        debugLog(kOwner + u": "_s + what + u" not accepted"_s);
    // The backend's own words, when it has some, over the success text.
    tell(outcome, outcome.accepted() ? ActionTexts{messageOr(outcome.answer, texts.success)} : texts);
    if (outcome.kind == ActionOutcome::Unknown)
        m_unconfirmed.insert(intent, {subOrderId, statusBefore});
    // Accepted, or perhaps carried out: the list as the backend holds it.
    if (outcome.mayHaveActed())
        co_await fetchOrders();
    co_return outcome.accepted();
}

void BusinessOrdersController::settleUnconfirmed(const QVariantList& page)
{
    if (m_unconfirmed.isEmpty())
        return;
    QHash<QString, QString> shown;   // id -> status
    for (const QVariant& entry : page) {
        const QVariantMap order = entry.toMap();
        shown.insert(SubOrderRecord::id(order), SubOrderRecord::statusKey(order));
    }
    for (auto it = m_unconfirmed.begin(); it != m_unconfirmed.end();) {
        const auto status = shown.constFind(it->subOrderId);
        if (!it->statusBefore.isEmpty() && status != shown.constEnd() && *status == it->statusBefore)
            it = m_unconfirmed.erase(it);
        else
            ++it;
    }
}

QCoro::Task<bool> BusinessOrdersController::updateStatus(QString subOrderId)
{
    // Not a coroutine: the action's frame holds its own copies.
    return runCardAction(subOrderId, u"status change"_s,
                         [subOrderId] { return BusinessOrdersApi::updateStatus(subOrderId); },
                         {u"Status updated successfully"_s, u"Failed to update status"_s, u"An error occurred"_s,
                          u"Could not confirm the status change. Check the order before trying again."_s});
}

QCoro::Task<bool> BusinessOrdersController::verifyDeliveryPin(QString subOrderId, QString pin)
{
    return runCardAction(subOrderId, u"PIN check"_s,
                         [subOrderId, pin] { return BusinessOrdersApi::verifyDeliveryPin(subOrderId, pin); },
                         {u"Delivery PIN verified successfully"_s, u"Failed to verify delivery PIN"_s,
                          u"An error occurred during PIN verification"_s,
                          u"Could not confirm the PIN check. Check the order before trying again."_s});
}

void BusinessOrdersController::markInTransit(const QString& subOrderId)
{
    startDetached(updateStatus(subOrderId), kOwner);
}

bool BusinessOrdersController::submitPin(const QString& subOrderId, const QString& typed)
{
    const QString pin = typed.trimmed();
    if (pin.size() != 4) {
        ToastHelper::showError(u"Please enter a valid 4-digit PIN"_s);
        return false;
    }
    startDetached(verifyDeliveryPin(subOrderId, pin), kOwner);
    return true;
}

void BusinessOrdersController::openDetails(const QString& subOrderId) const
{
    if (subOrderId.isEmpty())
        return;
    Navigator::instance()->open(u"/business-sub-order-detail"_s, {{u"subOrderId"_s, subOrderId}});
}

QVariantMap BusinessOrdersController::cardView(const QVariantMap& order) const
{
    using namespace SubOrderRecord;
    QVariantMap view;
    view.insert(u"id"_s, id(order));
    view.insert(u"title"_s, u"Order #"_s + text(order, u"order_num"_s));
    view.insert(u"status"_s, status(order));
    view.insert(u"customerText"_s, u"Customer: "_s + text(order, u"customer_name"_s, u"Unknown"_s));
    const auto created = time(order, u"created_at"_s);
    view.insert(u"dateText"_s, u"Date: "_s + (created ? DateText::date(*created) : QString()));
    // The sub-order's own currency, else the business's; no amount under a
    // guessed currency.
    const QString code = currency(order, BusinessCurrency::current());
    view.insert(u"totalText"_s,
                code.isEmpty() ? QString() : CurrencyFormatter::formatPrice(code, amountMajor(order, u"total_amount"_s)));
    const QString key = statusKey(order);
    // A release time is shown only when the record gives one to count from.
    const auto release = key == u"DELIVERED"_s ? fundReleaseDeadline(order) : std::nullopt;
    view.insert(u"hasCountdown"_s, release.has_value());
    view.insert(u"countdownTarget"_s, release.value_or(QDateTime()));
    view.insert(u"action"_s, key == u"PAID"_s ? u"ship"_s : key == u"SHIPPED"_s ? u"deliver"_s : QString());
    return view;
}
