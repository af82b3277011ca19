/*
 * Builds the customer's sub-order list, one page at a time, for the selected status tab, along
 * with the server's per-status counts shown on the tab chips. Every load goes through
 * fetchSubOrders. refresh, changeTab and onInit ask for page 1, loadMore and onScroll ask for the
 * next page, and openAndReadAgain reads page 1 again quietly behind the list already shown. Paging
 * state (m_currentPage, m_hasMore), the list and the counts are shared by these paths. Stale
 * answers are dropped through TaskGuard checks. followSession clears all of them when the session
 * ends. cardView turns one raw sub-order map into the texts a card displays.
 */
#include "controllers/orders/customer_orders_controller.h"

#include "api/marketplace_api.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/navigator.h"
#include "helpers/date_text.h"
#include "models/sub_order_record.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <cmath>
#include <exception>

using namespace Qt::StringLiterals;

namespace {
// Each pair holds the key sent to the server and used for counts, then the label shown. Its order
// is the chip order returned by tabs(). It is built once on first use.
const QList<QPair<QString, QString>>& tabTable()
{
    static const QList<QPair<QString, QString>> table = {
        {u"ALL"_s, u"All"_s},           {u"PENDING"_s, u"Pending"_s},     {u"PAID"_s, u"Paid"_s},
        {u"SHIPPED"_s, u"Shipped"_s},   {u"DELIVERED"_s, u"Delivered"_s}, {u"COMPLETED"_s, u"Completed"_s},
        {u"DISPUTED"_s, u"Disputed"_s}, {u"CANCELLED"_s, u"Cancelled"_s}};
    return table;
}

// One page's answer as the list reads it.
struct PageAnswer {
    // Set only when the answer's status is "success" and it has a non-null data object.
    bool success = false;
    QVariantList items;
    // Left empty when the answer has no status_counts, so applyCounts is skipped and the chips
    // keep their previous counts.
    std::optional<QVariantMap> counts;
};

// A non-object answer, a status other than "success", or missing or null data gives an
// unsuccessful page with no items. A data, items or status_counts field of the wrong type throws,
// and fetchSubOrders handles that in its catch.
PageAnswer readPage(const ResultMap& answer)
{
    PageAnswer page;
    if (!answer.is_object() || answer.value("status", Json()) != Json("success"))
        return page;
    const auto data = answer.find("data");
    if (data == answer.end() || data->is_null())
        return page;
    if (!data->is_object())
        throw std::runtime_error("data is not an object");
    page.success = true;
    const auto items = data->find("items");
    if (items != data->end() && !items->is_null()) {
        if (!items->is_array())
            throw std::runtime_error("items is not a list");
        page.items = toVariant(*items).toList();
    }
    const auto counts = data->find("status_counts");
    if (counts != data->end() && !counts->is_null()) {
        if (!counts->is_object())
            throw std::runtime_error("status_counts is not a map");
        QVariantMap map;
        for (auto it = counts->begin(); it != counts->end(); ++it) {
            // A count that is not one (not whole, negative, beyond the
            // limit) is left out: its chip shows no count.
            if (const auto count = Outside::quantity(it.value()))
                map.insert(QString::fromStdString(it.key()), *count);
        }
        page.counts = map;
    }
    return page;
}
} // namespace

CustomerOrdersController::CustomerOrdersController(QObject* parent) : Controller(parent)
{
    // Every tab key starts at 0, so statusCounts lists all chips before any answer arrives.
    resetCounts();
    // Both signals lead to the same check. followSession does nothing while m_session is still
    // current.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &CustomerOrdersController::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &CustomerOrdersController::followSession);
}

void CustomerOrdersController::onInit()
{
    refresh();
}

void CustomerOrdersController::onClose()
{
    m_tasks.close();
}

QVariantList CustomerOrdersController::tabs() const
{
    QVariantList out;
    for (const auto& tab : tabTable())
        out.append(QVariantMap{{u"key"_s, tab.first}, {u"label"_s, tab.second}});
    return out;
}

void CustomerOrdersController::resetCounts()
{
    for (const auto& tab : tabTable())
        m_statusCounts.insert(tab.first, 0);
}

// Counts are merged, not replaced. An answer of {PAID: 3} sets PAID and leaves PENDING at its
// earlier value. A key not in the tab table is still stored.
void CustomerOrdersController::applyCounts(const QVariantMap& counts)
{
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it)
        m_statusCounts.insert(it.key(), it.value());
    emit statusCountsChanged();
}

void CustomerOrdersController::followSession()
{
    if (m_session.current())
        return;
    // Nothing of the ended session stays: its loads stop holding (their
    // spinners stop) and its list and counts go. Paging ends until the page
    // loads again for the new session.
    m_session = SessionScope();
    m_tasks.abandon();
    m_subOrders.clear();
    m_hasMore = false;
    m_currentPage = 1;
    resetCounts();
    emit subOrdersChanged();
    emit statusCountsChanged();
    emit stateChanged();
}

QCoro::Task<void> CustomerOrdersController::fetchSubOrders(bool refresh, bool keepShown)
{
    // A next page is only requested when more pages remain and no load of either kind is running.
    // A refresh always goes ahead.
    if (!refresh && (!m_hasMore || m_loadingMore || m_loading))
        co_return;
    // A quiet re-read only makes sense for page 1, so keepShown is ignored for a next page.
    keepShown = keepShown && refresh;
    // A first page supersedes whatever is under way (a next page's spinner
    // stops at once); a next page runs alone.
    if (refresh && !keepShown)
        m_tasks.abandon();
    // Each call joins m_loads, where a newer load supersedes an older one. A quiet re-read raises
    // no busy flag, a refresh raises m_loading, and a next page raises m_loadingMore.
    TaskGuard guard = keepShown ? m_tasks.latest(m_loads)
                      : refresh ? m_tasks.latest(m_loads, m_loading)
                                : m_tasks.latest(m_loads, m_loadingMore);
    // Read behind the list shown, the paging stays as it is until the
    // first page arrives.
    if (refresh && !keepShown) {
        m_session = SessionScope();
        m_currentPage = 1;
        m_hasMore = true;
        m_subOrders.clear();
        emit subOrdersChanged();
        emit stateChanged();
    }
    // The page and tab are read before the await, so the request uses the values in force when it
    // started.
    const int page = refresh ? 1 : m_currentPage;
    const QString tab = m_selectedTab;

    try {
        const ResultMap answer = co_await MarketplaceApi::getMySubOrders(page, tab);
        // A superseded or abandoned load returns without touching the list, paging or counts.
        if (!guard)
            co_return;
        const PageAnswer read = readPage(answer);
        if (!read.success && keepShown) {
            co_return;   // the list shown stays as it was
        } else if (!read.success) {
            // An unsuccessful answer keeps the items already shown but stops further paging.
            m_hasMore = false;
        } else {
            if (keepShown) {
                // The list is about to be replaced, so it is rebound to the current session and
                // paging reopens before the short-page check below.
                m_session = SessionScope();
                m_hasMore = true;
            }
            // For example, 13 items (fewer than 20) end paging. Exactly 20 keeps hasMore true, so
            // one more request may come back empty.
            if (read.items.size() < kPageSize)
                m_hasMore = false;
            if (keepShown) {
                // The cards are built again only when something changed.
                if (read.items != m_subOrders) {
                    m_subOrders = read.items;
                    emit subOrdersChanged();
                }
            } else if (!read.items.isEmpty()) {
                // After a refresh the list was cleared above, so appending page 1 sets it; after a
                // next page it extends it.
                m_subOrders.append(read.items);
                emit subOrdersChanged();
            }
            if (read.counts)
                applyCounts(*read.counts);
            // A successful page 1 leaves m_currentPage at 2, so the next loadMore asks for page 2.
            m_currentPage = page + 1;
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching customer sub-orders: "_s + QString::fromUtf8(e.what()));
        // A failed quiet re-read leaves the list and paging exactly as they were.
        if (keepShown)
            co_return;
        m_hasMore = false;
    }
    // Announces the final hasMore and currentPage; the busy flags signal on their own.
    emit stateChanged();
}

QCoro::Task<void> CustomerOrdersController::refreshOrders()
{
    // Awaited, so the pull indicator's caller learns when the reload has finished.
    co_await fetchSubOrders(true);
}

void CustomerOrdersController::changeTab(const QString& key)
{
    // Choosing the tab already selected starts no reload.
    if (key == m_selectedTab)
        return;
    m_selectedTab = key;
    emit selectedTabChanged();
    refresh();
}

void CustomerOrdersController::refresh()
{
    startDetached(fetchSubOrders(true), u"CustomerOrdersController"_s);
}

void CustomerOrdersController::loadMore()
{
    startDetached(fetchSubOrders(false), u"CustomerOrdersController"_s);
}

void CustomerOrdersController::onScroll(double offset, double maxScrollExtent)
{
    // Any position at or past the end asks for more; the checks in fetchSubOrders keep repeated
    // scroll events from stacking requests.
    if (offset >= maxScrollExtent)
        loadMore();
}

int CustomerOrdersController::countOf(const QString& key) const
{
    return m_statusCounts.value(key, 0).toInt();
}

QString CustomerOrdersController::emptyTitle() const
{
    if (m_selectedTab == u"ALL")
        return u"No sub-orders found."_s;
    // A PENDING tab, for example, gives "No pending sub-orders found."
    return u"No "_s + m_selectedTab.toLower() + u" sub-orders found."_s;
}

QVariantMap CustomerOrdersController::cardView(const QVariantMap& subOrder) const
{
    using namespace SubOrderRecord;
    // Sub-orders without a currency are formatted as USD.
    const QString currencyCode = currency(subOrder, u"USD"_s);
    QVariantMap view;
    view.insert(u"title"_s, text(subOrder, u"business_name"_s, u"Store"_s));
    view.insert(u"numberText"_s, u"Sub-Order #"_s + text(subOrder, u"order_num"_s, u"N/A"_s));
    view.insert(u"status"_s, status(subOrder));
    view.insert(u"statusLabel"_s, statusLabel(status(subOrder)));
    view.insert(u"currency"_s, currencyCode);
    QVariantList rows;
    const QList<QVariantMap> lines = items(subOrder);
    // At most three item rows are shown. With 5 items, rows 1–3 appear and moreText reads "+2 more
    // items".
    for (qsizetype i = 0; i < lines.size() && i < 3; ++i) {
        const QVariantMap& line = lines[i];
        // Quantity defaults to 1 and unit price to 0. The unit price is divided by 100, so
        // quantity 2 at 1250 gives 25 passed to formatPrice.
        const double quantity = number(line, u"quantity"_s).value_or(1.0);
        const double unit = number(line, u"unit_price_at_sale"_s).value_or(0.0);
        // The 'g' format with 15 digits prints a quantity of 2 as "2", not "2.000000".
        rows.append(QVariantMap{
            {u"name"_s, text(line, u"listing_name"_s, u"Item"_s)},
            {u"quantityText"_s, u"Qty: "_s + QString::number(quantity, 'g', 15)},
            {u"priceText"_s, CurrencyFormatter::formatPrice(currencyCode, unit / 100.0 * quantity)},
            {u"picture"_s, text(line, u"media_url"_s).trimmed()},
        });
    }
    view.insert(u"rows"_s, rows);
    view.insert(u"moreText"_s,
                lines.size() > 3 ? u"+"_s + QString::number(lines.size() - 3) + u" more items"_s : QString());
    const auto created = time(subOrder, u"created_at"_s);
    // A missing or unreadable created_at shows "Unknown Date".
    view.insert(u"dateText"_s, created ? DateText::dateTime(*created) : u"Unknown Date"_s);
    view.insert(u"totalText"_s,
                u"Total: "_s + CurrencyFormatter::formatPrice(currencyCode, amountMajor(subOrder, u"total_amount"_s)));
    return view;
}

void CustomerOrdersController::openSubOrder(const QVariantMap& subOrder)
{
    startDetached(openAndReadAgain(subOrder), u"CustomerOrdersController"_s);
}

QCoro::Task<void> CustomerOrdersController::openAndReadAgain(QVariantMap subOrder)
{
    // The guard ties this task to m_tasks, so that after the detail page closes it can tell
    // whether the controller is still there.
    TaskGuard guard = m_tasks.start();
    auto page = Navigator::instance()->push(u"/customer-sub-order-detail"_s,
                                            {{u"sub_order"_s, subOrder},
                                             {u"default_currency"_s, SubOrderRecord::currency(subOrder, u"USD"_s)}});
    co_await std::move(page);
    if (!guard)
        co_return;
    // When the member comes back, page 1 and the counts are read again behind the list shown, with
    // no spinner and no empty list meanwhile.
    auto reread = fetchSubOrders(true, true);
    co_await std::move(reread);
}
