/*
 * Fetches the inbox over REST and turns each conversation map into a tile for QML, for either the
 * business side or the user side. start() binds the list to the session current at that moment and
 * triggers the first fetch; refresh() and the return from a conversation fetch again. Each fetch
 * holds a guard from the latest-of scope, so an older answer, or one that arrives after the
 * session ended or the page closed, is dropped. When the session changes so that the scope is no
 * longer current, the list is cleared and start() may load again.
 */
#include "controllers/chat/chat_list_controller.h"

#include "api/chat_api.h"
#include "controllers/chat/chat_time.h"
#include "controllers/common/marketplace_answers.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <exception>

using namespace Qt::StringLiterals;
using namespace MarketplaceAnswers;

namespace {
// Empty for a missing or null value. A double that is a whole number comes out as plain digits
// through the whole-number helper; any other value uses QVariant's own text.
QString textOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    // A whole number as written (never cast out of range).
    if (value.typeId() == QMetaType::Double)
        if (const auto whole = Outside::wholeNumber(Outside::number(value).value_or(0.5)))
            return QString::number(*whole);
    return value.toString();
}
} // namespace

ChatListController::ChatListController(QObject* parent) : Controller(parent)
{
    // Both a change and a clearing of the session go to followSession, which keeps the list only
    // while its scope is still current.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &ChatListController::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &ChatListController::followSession);
}

void ChatListController::onClose()
{
    m_tasks.close();
}

void ChatListController::setLoading(bool on)
{
    if (m_loading == on)
        return;
    m_loading = on;
    emit loadingChanged();
}

void ChatListController::followSession()
{
    if (m_session.current())
        return;
    // Nothing of the ended session stays; the page loads again for the new
    // one when it starts.
    m_session = SessionScope();
    // Pending tasks are abandoned so that their guard checks stop a fetch still in flight from
    // refilling the list of the ended session; clearing m_started lets the next start() run.
    m_tasks.abandon();
    m_started = false;
    m_conversations.clear();
    emit conversationsChanged();
    setLoading(false);
}

void ChatListController::start(bool isBusiness)
{
    // Repeated calls while the page is built do nothing; the scope taken here ties the list to the
    // session current at the first fetch.
    if (m_started)
        return;
    m_started = true;
    m_session = SessionScope();
    if (m_isBusiness != isBusiness) {
        m_isBusiness = isBusiness;
        emit isBusinessChanged();
    }
    refresh();
}

void ChatListController::refresh()
{
    startDetached(fetchConversations(), u"ChatListController"_s);
}

QVariantMap ChatListController::tile(const QVariantMap& conversation, bool isBusiness)
{
    // A business sees the customer's name and a user sees the business's. Only a missing or null
    // key gives the placeholder; an empty name stays empty and its initial falls back to "C",
    // while " anna" gives "A".
    const QString nameKey = isBusiness ? u"customer_name"_s : u"business_name"_s;
    QString name = textOf(conversation.value(nameKey));
    if (!conversation.contains(nameKey) || conversation.value(nameKey).isNull())
        name = isBusiness ? u"Customer"_s : u"Store"_s;
    const QString trimmed = name.trimmed();
    QString last = textOf(conversation.value(u"last_message"_s));
    if (last.isEmpty())
        last = u"Tap to open chat"_s;
    // One line on the tile.
    last.replace(u'\n', u' ');
    return {{u"id"_s, textOf(conversation.value(u"id"_s))},
            {u"name"_s, name},
            {u"initial"_s, trimmed.isEmpty() ? u"C"_s : trimmed.left(1).toUpper()},
            {u"lastMessage"_s, last},
            {u"timeText"_s, ChatTime::clockText(textOf(conversation.value(u"updated_at"_s)))}};
}

QCoro::Task<void> ChatListController::fetchConversations()
{
    TaskGuard guard = m_tasks.latest(m_fetches);
    // The side is read before the request, so the tiles are built for the side that was asked even
    // if the flag changes while the request is out.
    const bool isBusiness = m_isBusiness;
    try {
        ResultMap answer;
        if (isBusiness)
            answer = co_await ChatApi::getBusinessConversations();
        else
            answer = co_await ChatApi::getUserConversations();
        // A newer fetch, a closed page or an ended session leaves this answer unapplied and
        // loading untouched.
        if (!guard)
            co_return;
        // A refused answer keeps the previous list and only ends loading; entries that are not
        // maps are skipped.
        if (isSuccess(answer)) {
            QVariantList tiles;
            for (const QVariant& item : dataList(answer))
                if (item.typeId() == QMetaType::QVariantMap)
                    tiles.append(tile(item.toMap(), isBusiness));
            m_conversations = tiles;
            emit conversationsChanged();
        }
    } catch (const std::exception& e) {
        // A stale failure is dropped silently; only a current one is logged and shown as a toast.
        if (!guard)
            co_return;
        debugLog(u"Error fetching conversations: "_s + QString::fromUtf8(e.what()));
        ToastHelper::showError(u"Failed to load conversations: "_s + QString::fromUtf8(e.what()));
    }
    setLoading(false);
}

void ChatListController::openConversation(int row)
{
    // Out-of-range rows and tiles without an id open nothing; the argument keys are the ones the
    // conversation route reads.
    if (row < 0 || row >= m_conversations.size())
        return;
    const QVariantMap t = m_conversations.at(row).toMap();
    if (t.value(u"id"_s).toString().isEmpty())
        return;
    startDetached(openAndReload({{u"conversation_id"_s, t.value(u"id"_s)},
                                 {u"title"_s, t.value(u"name"_s)},
                                 {u"is_business"_s, m_isBusiness}}),
                  u"ChatListController"_s);
}

QCoro::Task<void> ChatListController::openAndReload(QVariantMap arguments)
{
    TaskGuard guard = m_tasks.start();
    // The reload waits until the push completes and then runs in place, unless the page closed or
    // the session ended meanwhile.
    co_await Navigator::instance()->push(u"/chat-detail"_s, arguments);
    if (!guard)
        co_return;
    co_await fetchConversations();
}
