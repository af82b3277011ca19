/*
 * Loads one sub-order of the business and its timeline, and runs the actions the business takes on
 * it. onInit reads the id from the given or current route arguments and starts both loads. A
 * successful detail load then reads the timeline again. Each change goes through change(), which
 * takes that action's busy flag, builds the request only then, tells the outcome and, when the
 * change may have been made, reads the record and timeline again. Intents whose outcome was
 * unknown stay in m_unconfirmed, and stillUnconfirmed refuses to send them again while the page is
 * open.
 */
#include "controllers/business/orders/business_sub_order_detail_controller.h"

#include "api/api_answers.h"
#include "api/business_orders_api.h"
#include "api/chat_api.h"
#include "api/disputes_api.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "models/sub_order_record.h"
#include "controllers/common/dispute_evidence_controller.h"
#include "controllers/guarded_action.h"

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;
using ApiAnswers::dataOf;
using ApiAnswers::isSuccess;
using ApiAnswers::messageOr;

namespace {
const QString kOwner = u"BusinessSubOrderDetailController"_s;
const QString kCouldNotLoad = u"Could not load details."_s;

// The exception's message is read as UTF-8 for the debug log only; the toasts use fixed texts.
QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

BusinessSubOrderDetailController::BusinessSubOrderDetailController(QObject* parent) : Controller(parent) { }

BusinessSubOrderDetailController::BusinessSubOrderDetailController(QVariant arguments, QObject* parent)
    : Controller(parent), m_givenArguments(std::move(arguments))
{
}

void BusinessSubOrderDetailController::onInit()
{
    // Arguments given to the test constructor win; an empty optional falls back to the navigator's
    // current route.
    const QVariant arguments = m_givenArguments ? *m_givenArguments : QVariant(Navigator::instance()->currentArguments());
    // A text, or a whole number written in decimal.
    m_subOrderId = SubOrderRecord::idText(arguments.toMap(), u"subOrderId"_s).trimmed();
    if (m_subOrderId.isEmpty()) {
        // Nothing to ask for: say so rather than spin for ever.
        debugLog(kOwner + u": opened without a sub-order id"_s);
        m_loadError = u"Sub-order information not available."_s;
        emit subOrderChanged();
        return;
    }
    // The id is published at once, before either load answers.
    emit subOrderChanged();
    // Both loads start together; because fetchDetail reads the timeline again after a success, the
    // later timeline load is the one applied.
    startDetached(fetchDetail(), kOwner);
    startDetached(fetchTimeline(), kOwner);
}

bool BusinessSubOrderDetailController::isLoading() const
{
    // The dispute page leaves the page's busy state alone.
    for (int a = 0; a < ActionCount; ++a) {
        // With only m_busy[Dispute] set, the loop finds nothing and gives false, so the page's
        // spinner stays off while the dispute page is open.
        if (a != Dispute && m_busy[a])
            return true;
    }
    return false;
}

// ---- loads ---------------------------------------------------------------

QCoro::Task<void> BusinessSubOrderDetailController::fetchDetail()
{
    // The id is copied before the first suspension, so the request and the checks use the id this
    // load started with.
    const QString id = m_subOrderId;
    if (id.isEmpty())
        co_return;
    // A later load takes the busy flag over; only its answer is applied.
    TaskGuard guard = m_tasks.latest(m_detailLoads, m_busy[Detail]);
    if (!guard)
        co_return;
    bool loaded = false;
    try {
        auto request = BusinessOrdersApi::getSubOrderDetail(id);
        const ResultMap answer = co_await std::move(request);
        // Checked after the await: a newer load, a closed controller or a changed session leaves
        // this answer unapplied.
        if (!guard)
            co_return;
        if (isSuccess(answer)) {
            // A data field that is present, not null and not an object is handled like a thrown
            // error: the catch below toasts and logs it, and any record shown is kept.
            const auto data = answer.find("data");
            if (data != answer.end() && !data->is_null() && !data->is_object())
                throw std::runtime_error("data is not a map");
            // A missing or null data field gives an empty map, which the next line turns into the
            // "Could not load details." error.
            m_subOrder = dataOf(answer) ? toVariant(*dataOf(answer)).toMap() : QVariantMap();
            m_loadError = m_subOrder.isEmpty() ? kCouldNotLoad : QString();
            emit subOrderChanged();
            loaded = true;
        } else {
            ToastHelper::showError(messageOr(answer, u"Failed to load details"_s));
            // A refusal keeps an earlier record on screen; the error text is set only when there
            // is no record yet.
            if (m_subOrder.isEmpty()) {
                m_loadError = kCouldNotLoad;
                emit subOrderChanged();
            }
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(kOwner + u": sub-order not loaded: "_s + errorText(e));
        ToastHelper::showError(u"An error occurred"_s);
        if (m_subOrder.isEmpty()) {
            m_loadError = kCouldNotLoad;
            emit subOrderChanged();
        }
    }
    // Only a successful load reads the timeline again, so the timeline follows the record just
    // applied.
    if (loaded)
        co_await fetchTimeline();
}

QCoro::Task<void> BusinessSubOrderDetailController::fetchTimeline()
{
    const QString id = m_subOrderId;
    if (id.isEmpty())
        co_return;
    // No busy flag is passed: a timeline load does not count towards isLoading.
    TaskGuard guard = m_tasks.latest(m_timelineLoads);
    if (!guard)
        co_return;
    // Never raises: every failure gives the empty list.
    auto request = BusinessOrdersApi::getSubOrderTimeline(id);
    const Json events = co_await std::move(request);
    if (!guard)
        co_return;
    // Anything but an array, including the empty answer of a failure, empties the list.
    m_timeline = events.is_array() ? toVariant(events).toList() : QVariantList();
    emit timelineChanged();
}

void BusinessSubOrderDetailController::reload()
{
    // Only the record load is started here; the timeline follows it on success.
    startDetached(fetchDetail(), kOwner);
}

QCoro::Task<void> BusinessSubOrderDetailController::reloadAfterAction()
{
    // The timeline step is skipped when this guard lapses while the record loads.
    TaskGuard guard = m_tasks.start();
    co_await fetchDetail();
    if (!guard)
        co_return;
    co_await fetchTimeline();
}

// ---- actions ---------------------------------------------------------------

QCoro::Task<void> BusinessSubOrderDetailController::change(Action action, QString intent,
                                                           std::function<QCoro::Task<ResultMap>()> call,
                                                           ActionTexts texts, bool ownWords)
{
    TaskGuard guard = m_tasks.start(m_busy[action]);
    if (!guard)
        co_return;
    // Made only now: a second press while one runs sends nothing.
    auto request = call();
    // runAction awaits the request under the guard and sorts the answer into an outcome; a dropped
    // outcome is neither told nor remembered.
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    // The backend's own words, when it has some, over the success text.
    tell(outcome, outcome.accepted() && ownWords ? ActionTexts{messageOr(outcome.answer, texts.success)} : texts);
    // Only an unknown outcome is remembered; a refused change may be sent again at once.
    if (outcome.kind == ActionOutcome::Unknown)
        m_unconfirmed.insert(intent);
    // Accepted, or perhaps carried out: the page shows the backend's state.
    if (outcome.mayHaveActed())
        co_await reloadAfterAction();
}

bool BusinessSubOrderDetailController::stillUnconfirmed(const QString& intent, const QString& unknown)
{
    if (!m_unconfirmed.contains(intent))
        return false;
    // It may have been made already: said again, the record read again,
    // never sent a second time from this page.
    ToastHelper::showError(unknown);
    // The reload runs detached so the caller returns at once; the intent stays in the set, so each
    // later press repeats this.
    startDetached(reloadAfterAction(), kOwner);
    return true;
}

QCoro::Task<void> BusinessSubOrderDetailController::runRespondToExtension(bool accept)
{
    const QString id = m_subOrderId;
    if (id.isEmpty()) {
        debugLog(kOwner + u": no id, nothing sent (extension answer)"_s);
        co_return;
    }
    const ActionTexts texts{u"Extension response recorded"_s, u"Failed to respond to extension"_s,
                            u"An error occurred while responding"_s,
                            u"Could not confirm the answer to the extension. Check the order before trying again."_s};
    // The key joins the kind of change with its target, e.g. "extension:42", so a lost extension
    // answer blocks only extension answers for this sub-order, not a PIN check.
    const QString intent = u"extension:"_s + id;
    if (stillUnconfirmed(intent, texts.unknown))
        co_return;
    // The lambda holds copies of id and accept; change() calls it only once its busy flag is
    // taken.
    auto step = change(Extension, intent, [id, accept] { return BusinessOrdersApi::respondToExtension(id, accept); },
                       texts, true);
    co_await std::move(step);
}

QCoro::Task<void> BusinessSubOrderDetailController::runVerifyDeliveryPin(QString pin)
{
    const QString id = m_subOrderId;
    if (id.isEmpty()) {
        debugLog(kOwner + u": no id, nothing sent (PIN check)"_s);
        co_return;
    }
    const ActionTexts texts{u"Delivery PIN verified"_s, u"Failed to verify PIN"_s,
                            u"An error occurred while verifying PIN"_s,
                            u"Could not confirm the PIN check. Check the order before trying again."_s};
    // The key leaves the PIN out, so typing a different PIN does not lift the block on "pin:42".
    const QString intent = u"pin:"_s + id;
    if (stillUnconfirmed(intent, texts.unknown))
        co_return;
    // Only what failed is logged: never the PIN.
    auto step = change(Pin, intent, [id, pin] { return BusinessOrdersApi::verifyDeliveryPin(id, pin); }, texts, true);
    co_await std::move(step);
}

QCoro::Task<void> BusinessSubOrderDetailController::runEscalateDispute()
{
    // The escalation targets the dispute, so its key and request use the dispute id, not the
    // sub-order id.
    const QString disputeId = SubOrderRecord::disputeId(m_subOrder);
    if (disputeId.isEmpty()) {
        debugLog(kOwner + u": no id, nothing sent (escalation)"_s);
        co_return;
    }
    const ActionTexts texts{u"Dispute escalated to human support."_s, u"Failed to escalate."_s,
                            u"An error occurred during escalation."_s,
                            u"Could not confirm the escalation. Check the dispute before trying again."_s};
    const QString intent = u"escalate:"_s + disputeId;
    if (stillUnconfirmed(intent, texts.unknown))
        co_return;
    // ownWords is false: an accepted escalation always shows the fixed success text.
    auto step = change(Escalate, intent, [disputeId] { return DisputesApi::escalateDispute(disputeId); }, texts,
                       false);
    co_await std::move(step);
}

QCoro::Task<void> BusinessSubOrderDetailController::runRespondToDispute(QString disputeId)
{
    if (m_subOrderId.isEmpty() || disputeId.isEmpty()) {
        debugLog(kOwner + u": no sub-order or dispute id, dispute page not opened"_s);
        co_return;
    }
    // The Dispute flag is held while the dispute page is open; isLoading ignores it.
    TaskGuard guard = m_tasks.start(m_busy[Dispute]);
    if (!guard)
        co_return;
    QVariantMap arguments;
    arguments.insert(u"dispute_id"_s, disputeId);
    arguments.insert(u"sub_order_id"_s, m_subOrderId);
    // The awaited value is what the dispute page gives back when it closes.
    auto page = Navigator::instance()->push(u"/dispute-initiation"_s, arguments);
    const QVariant result = co_await std::move(page);
    if (!guard)
        co_return;
    guard.release();
    // Accepted, or its answer lost (the dispute page said so): the record
    // read again shows where the dispute stands.
    if (result != QVariant(true) && result != QVariant(DisputeEvidenceController::kUnconfirmed))
        co_return;
    // Reached only for true or kUnconfirmed; a page closed with any other result reloads nothing.
    co_await reloadAfterAction();
}

QCoro::Task<void> BusinessSubOrderDetailController::runChatWithCustomer(QString userId, QString customerName)
{
    if (userId.isEmpty()) {
        debugLog(kOwner + u": no customer id, no chat started"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_busy[Chat]);
    if (!guard)
        co_return;
    // Nothing of the answer is logged.
    auto call = ChatApi::initiateConversation(std::nullopt, userId);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(call));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    // The conversation id is read only from an accepted answer; a refusal, a missing data field or
    // a map without "id" leaves it empty.
    const Json* data = outcome.accepted() ? dataOf(outcome.answer) : nullptr;
    const QString conversationId = data ? SubOrderRecord::idText(toVariant(*data).toMap(), u"id"_s) : QString();
    if (!conversationId.isEmpty()) {
        guard.release();
        Navigator::instance()->open(u"/chat-detail"_s, {{u"conversation_id"_s, conversationId},
                                                         {u"title"_s, customerName},
                                                         {u"is_business"_s, true}});
    } else if (outcome.kind == ActionOutcome::Refused || outcome.accepted()) {
        ToastHelper::showError(messageOr(outcome.answer, u"Failed to start chat"_s));
    } else {
        // Asking again is safe: the backend answers the conversation the
        // two already have.
        ToastHelper::showError(u"Failed to start chat. Check your connection and try again."_s);
    }
}

// ---- starters for the page ---------------------------------------------------

void BusinessSubOrderDetailController::respondToExtension(bool accept)
{
    startDetached(runRespondToExtension(accept), kOwner);
}

bool BusinessSubOrderDetailController::submitPin(const QString& typed)
{
    // Only the length is checked, after trimming: " 12a4 " passes as "12a4" and is sent as it is.
    const QString pin = typed.trimmed();
    if (pin.size() != 4) {
        ToastHelper::show(MessageKind::Error, u"Error"_s, u"Please enter a valid 4-digit PIN."_s, kMessageAtTop);
        return false;
    }
    startDetached(runVerifyDeliveryPin(pin), kOwner);
    return true;
}

void BusinessSubOrderDetailController::escalateDispute() { startDetached(runEscalateDispute(), kOwner); }

void BusinessSubOrderDetailController::respondToDispute(const QString& disputeId)
{
    startDetached(runRespondToDispute(disputeId), kOwner);
}

void BusinessSubOrderDetailController::chatWithCustomer(const QString& userId, const QString& customerName)
{
    startDetached(runChatWithCustomer(userId, customerName), kOwner);
}
