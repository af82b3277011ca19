/*
 * Drives the page for one sub-order seen by the customer. It takes the sub-order and default
 * currency from constructor or navigator arguments, loads the order detail and the timeline, and
 * runs the customer's actions on it. Most actions follow one path: skip when the same intent is in
 * m_unconfirmed, ask in a dialog through askBeforeSending where needed, start a TaskGuard that
 * raises that action's m_busy flag, run the request through runAction, then hand the outcome to
 * settle. settle shows the toast and either re-reads the record or applies a local change. An
 * outcome of kind Unknown puts its intent in m_unconfirmed, and later attempts at it only re-read
 * the record. The public starters launch the run* coroutines detached under kOwner.
 */
#include "controllers/orders/customer_sub_order_detail_controller.h"

#include "controllers/common/web_pages.h"
#include "api/api_answers.h"
#include "api/chat_api.h"
#include "api/disputes_api.h"
#include "api/marketplace_api.h"
#include "api/payments_api.h"
#include "controllers/common/dispute_evidence_controller.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "models/sub_order_record.h"
#include "core/shell.h"
#include "storage/session_manager.h"

#include <qcoro/qcorosignal.h>
#include <exception>

using namespace Qt::StringLiterals;
using ApiAnswers::dataOf;
using ApiAnswers::isSuccess;
using ApiAnswers::messageOr;

namespace {

// Owner name for every detached task started here and the prefix of this controller's debug logs.
const QString kOwner = u"CustomerSubOrderDetailController"_s;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

// Typed text the helper cannot read as days leaves the request unanswered: a warning toast is
// shown and false is returned. Otherwise the parsed days become the answer that ask returns.
bool OrderDialogRequest::submitDays(const QString& typed)
{
    const auto days = SubOrderRecord::parseExtensionDays(typed);
    if (!days) {
        ToastHelper::show(MessageKind::Warning, u"Invalid Input"_s, u"Please enter a valid number of days (1 - 60)."_s,
                          kMessageAtTop);
        return false;
    }
    answer(*days);
    return true;
}

CustomerSubOrderDetailController::CustomerSubOrderDetailController(QObject* parent) : Controller(parent) { }

// Arguments given here take priority in onInit over the navigator's current arguments.
CustomerSubOrderDetailController::CustomerSubOrderDetailController(QVariant arguments, QObject* parent)
    : Controller(parent), m_givenArguments(std::move(arguments))
{
}

void CustomerSubOrderDetailController::readArguments(const QVariant& arguments)
{
    // A non-map or empty map leaves m_hasArguments false, and onInit then loads nothing. A
    // sub_order that is not a map becomes an empty map, and a currency that is not a string
    // becomes empty.
    if (arguments.typeId() != QMetaType::QVariantMap || arguments.toMap().isEmpty())
        return;
    const QVariantMap map = arguments.toMap();
    m_hasArguments = true;
    const QVariant subOrder = map.value(u"sub_order"_s);
    m_subOrder = subOrder.typeId() == QMetaType::QVariantMap ? subOrder.toMap() : QVariantMap();
    const QVariant currency = map.value(u"default_currency"_s);
    m_defaultCurrency = currency.typeId() == QMetaType::QString ? currency.toString() : QString();
    emit subOrderChanged();
}

void CustomerSubOrderDetailController::onInit()
{
    readArguments(m_givenArguments ? *m_givenArguments : QVariant(Navigator::instance()->currentArguments()));
    if (!m_hasArguments)
        return;
    // The timeline and detail loads run side by side. A detail load that finds the sub-order runs
    // the timeline once more when it finishes.
    startDetached(fetchTimeline(), kOwner);
    startDetached(fetchDetail(), kOwner);
}

void CustomerSubOrderDetailController::setSubOrder(const QVariantMap& subOrder)
{
    m_subOrder = subOrder;
    emit subOrderChanged();
}

// Any action's busy flag makes the page busy, except the dispute page's flag.
bool CustomerSubOrderDetailController::isLoading() const
{
    // Opening a dispute leaves the page's busy state alone.
    for (int a = 0; a < ActionCount; ++a) {
        if (a != Dispute && m_busy[a])
            return true;
    }
    return false;
}

// The dialog gets the request object as its "request" property. A dismissal, or a dialog closed
// without an answer, yields an empty optional, which becomes an invalid QVariant.
QCoro::Task<QVariant> CustomerSubOrderDetailController::ask(QUrl component, QVariantMap properties)
{
    auto* request = new OrderDialogRequest();
    properties.insert(u"request"_s, QVariant::fromValue<QObject*>(request));
    QObject* dialog = Shell::showDialog(component, properties);
    // Dismissed, or the dialog gone without an answer: an invalid value.
    auto answered = awaitDialogAnswer(request, dialog);
    const std::optional<QVariant> value = co_await std::move(answered);
    co_return value.value_or(QVariant());
}

// ---- loads ---------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::fetchDetail()
{
    // The detail endpoint answers for the whole order. Both ids are needed: the order id to ask,
    // the sub-order id to pick this sub-order out of sub_orders.
    const QString orderId = SubOrderRecord::orderId(m_subOrder);
    const QString id = SubOrderRecord::id(m_subOrder);
    if (orderId.isEmpty() || id.isEmpty())
        co_return;
    // A newer detail load supersedes this one. It raises no busy flag, so it shows no spinner.
    TaskGuard guard = m_tasks.latest(m_detailLoads);
    if (!guard)
        co_return;
    bool found = false;
    try {
        auto request = MarketplaceApi::getOrderDetail(orderId);
        const ResultMap answer = co_await std::move(request);
        if (!guard)
            co_return;
        // Any answer clears the earlier error, even an unsuccessful one. An unsuccessful answer
        // keeps the current record.
        m_detailError.clear();
        const Json* data = isSuccess(answer) ? dataOf(answer) : nullptr;
        if (data) {
            const auto subOrders = data->find("sub_orders");
            if (subOrders != data->end() && subOrders->is_array()) {
                for (const Json& entry : *subOrders) {
                    if (!entry.is_object())
                        continue;
                    const QVariantMap candidate = toVariant(entry).toMap();
                    if (SubOrderRecord::id(candidate) == id) {
                        // Only the sub-order this page shows takes the answer.
                        if (SubOrderRecord::id(m_subOrder) == id) {
                            setSubOrder(candidate);
                            found = true;
                        }
                        break;
                    }
                }
            }
        }
        // Emitted even when nothing matched, so the cleared error reaches the page.
        emit subOrderChanged();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching suborder detail: "_s + errorText(e));
        m_detailError = u"Could not refresh this order. Check your connection and try again."_s;
        emit subOrderChanged();
    }
    // The timeline is re-read only after a matching sub-order was applied, and only once the
    // detail has finished.
    if (found)
        co_await fetchTimeline();
}

QCoro::Task<void> CustomerSubOrderDetailController::fetchTimeline()
{
    const QString id = SubOrderRecord::id(m_subOrder);
    if (id.isEmpty())
        co_return;
    // Raises the Timeline busy flag, so a timeline load counts toward isLoading.
    TaskGuard guard = m_tasks.latest(m_timelineLoads, m_busy[Timeline]);
    if (!guard)
        co_return;
    // Never raises: every failure gives the empty list.
    auto request = MarketplaceApi::getSubOrderTimeline(id);
    const Json events = co_await std::move(request);
    if (!guard)
        co_return;
    // Anything but an array leaves the timeline empty.
    m_timeline = events.is_array() ? toVariant(events).toList() : QVariantList();
    emit timelineChanged();
}

void CustomerSubOrderDetailController::reload()
{
    startDetached(fetchTimeline(), kOwner);
    startDetached(fetchDetail(), kOwner);
}

// ---- confirm receipt -------------------------------------------------------

QCoro::Task<QVariant> CustomerSubOrderDetailController::askBeforeSending(QUrl component, Action action,
                                                                         QString missing)
{
    // Without an id, the caller's suffix is logged and an invalid answer returned, which every
    // caller's answer check rejects.
    if (SubOrderRecord::id(m_subOrder).isEmpty()) {
        debugLog(kOwner + missing);
        co_return QVariant();
    }
    // One dialog at a time, and no second request while one is sent.
    if (m_asking || m_busy[action])
        co_return QVariant();
    // ownerAlive is checked before m_asking is touched, so a destroyed controller is not written
    // to. For a live one, m_asking is reset even when the guard no longer holds, so later dialogs
    // can open.
    TaskGuard asking = m_tasks.start();
    m_asking = true;
    auto dialog = ask(std::move(component));
    const QVariant answer = co_await std::move(dialog);
    if (!asking.ownerAlive())
        co_return QVariant();
    m_asking = false;
    if (!asking)
        co_return QVariant();
    co_return answer;
}

bool CustomerSubOrderDetailController::stillUnconfirmed(const QString& intent, const QString& unknown)
{
    // Returns false when the intent has no unknown outcome on record. Otherwise it repeats the
    // unknown text, starts a detail re-read and returns true, so the caller stops.
    if (!m_unconfirmed.contains(intent))
        return false;
    // It may have been made already: said again, and the record read again,
    // never sent a second time from this page.
    ToastHelper::show(MessageKind::Error, u"Error"_s, unknown, kMessageAtTop);
    startDetached(fetchDetail(), kOwner);
    return true;
}

QCoro::Task<void> CustomerSubOrderDetailController::settle(TaskGuard& guard, ActionOutcome outcome, ActionTexts texts,
                                                           QString intent, QString id,
                                                           std::function<QVariantMap(const QVariantMap&)> applied)
{
    // The backend's own words, when it has some, over the success text.
    const QString success = texts.success.isEmpty() ? QString() : messageOr(outcome.answer, texts.success);
    tell(outcome, outcome.accepted() ? ActionTexts{success} : texts, [](bool ok, const QString& text) {
        ToastHelper::show(ok ? MessageKind::Success : MessageKind::Error, ok ? u"Success"_s : u"Error"_s, text,
                          kMessageAtTop);
    });
    // With no local change to apply, the guard, and with it the action, is held through the
    // awaited detail and timeline re-reads.
    if (outcome.accepted() && !applied) {
        // The action ends once the page shows the backend's state.
        co_await fetchDetail();
        if (!guard)
            co_return;
        co_await fetchTimeline();
        co_return;
    }
    // The guard is let go before the local update and the detached re-reads, which therefore no
    // longer depend on it.
    guard.release();
    if (outcome.accepted()) {
        // The local change applies only if the page still shows the sub-order the action was sent
        // for.
        if (SubOrderRecord::id(m_subOrder) == id)
            setSubOrder(applied(m_subOrder));
        startDetached(fetchTimeline(), kOwner);
    } else if (outcome.kind == ActionOutcome::Unknown) {
        // The change may have been made: the record read again shows
        // whether it was, and nothing is sent again for it from this page.
        m_unconfirmed.insert(intent);
        startDetached(fetchDetail(), kOwner);
        startDetached(fetchTimeline(), kOwner);
    }
}

// ---- confirm receipt -------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runConfirmReceipt()
{
    // The intent key pairs the action with its target: "confirm:" plus the sub-order id.
    const QString id = SubOrderRecord::id(m_subOrder);
    const ActionTexts texts{u"Receipt confirmed."_s, u"Failed to confirm receipt."_s,
                            u"Could not confirm receipt. Check your connection and try again."_s,
                            u"Could not tell whether receipt was confirmed. Check the order before trying again."_s};
    const QString intent = u"confirm:"_s + id;
    // An empty id skips the unknown-outcome check, so askBeforeSending logs the missing id.
    if (!id.isEmpty() && stillUnconfirmed(intent, texts.unknown))
        co_return;
    auto dialog = askBeforeSending(QUrl(u"qrc:/activities/orders/ConfirmReceiptDialog.qml"_s), Confirm,
                                   u": no sub-order id, receipt not confirmed"_s);
    const QVariant confirmed = co_await std::move(dialog);
    // Only an explicit true proceeds. A dismissal gives an invalid value.
    if (confirmed != QVariant(true))
        co_return;
    // The busy flag is raised only after the dialog is answered, so an open dialog does not mark
    // the page busy.
    TaskGuard guard = m_tasks.start(m_busy[Confirm]);
    if (!guard)
        co_return;
    auto request = MarketplaceApi::confirmSubOrderReceipt(id);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    // When accepted, afterReceiptConfirmed updates the record shown, without awaiting a re-read.
    auto step = settle(guard, outcome, texts, intent, id, SubOrderRecord::afterReceiptConfirmed);
    co_await std::move(step);
}

// ---- payment ---------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runPayOrder()
{
    // Payment is keyed by the order id, not the sub-order id, in both the request and the intent.
    const QString orderId = SubOrderRecord::orderId(m_subOrder);
    if (orderId.isEmpty()) {
        debugLog(kOwner + u": no order id, nothing paid"_s);
        co_return;
    }
    const ActionTexts texts{{}, u"Failed to initialize payment"_s, u"An error occurred initializing payment."_s,
                            u"Could not confirm the payment. Check the order before paying again."_s};
    const auto paymentError = [](bool, const QString& text) {
        ToastHelper::show(MessageKind::Error, u"Payment Error"_s, text, kMessageAtTop);
    };
    const QString intent = u"pay:"_s + orderId;
    if (stillUnconfirmed(intent, texts.unknown))
        co_return;
    TaskGuard guard = m_tasks.start(m_busy[Pay]);
    if (!guard)
        co_return;
    auto request = PaymentsApi::payExistingOrder(orderId);
    auto outcomeTask = runAction<Json>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    // An accepted answer leads one of three ways: a payment_link opens the payment page, completed
    // true means paid from the wallet, and anything else is shown as an error with the answer's
    // message.
    const Json* data = outcome.accepted() ? dataOf(outcome.answer) : nullptr;
    const auto link = data ? data->find("payment_link") : Json::const_iterator();
    if (data && link != data->end() && !link->is_null()) {
        // A link that is present but not a string ends the payment with an error toast and no
        // re-read.
        if (!link->is_string()) {
            ToastHelper::show(MessageKind::Error, u"Error"_s,
                              u"An error occurred initializing payment: Invalid payment link"_s, kMessageAtTop);
            co_return;
        }
        auto page = PaymentWebviewActivity::push(QString::fromStdString(link->get<std::string>()),
                                                 u"Complete Order Payment"_s, u"/checkout/verify"_s);
        const std::optional<QString> transactionId = co_await std::move(page);
        if (!guard)
            co_return;
        // A missing or empty transaction id skips verification, but the detail is still re-read
        // below.
        if (transactionId && !transactionId->isEmpty()) {
            auto verify = MarketplaceApi::verifyCheckout(*transactionId);
            auto verifiedTask = runAction<ResultMap>(guard, std::move(verify));
            const ActionOutcome verified = co_await std::move(verifiedTask);
            if (verified.dropped())
                co_return;
            // The customer is told how the verification went.
            if (verified.accepted()) {
                ToastHelper::show(MessageKind::Success, u"Success"_s,
                                  messageOr(verified.answer, u"Payment verified."_s), kMessageAtTop);
            } else {
                tell(verified, {{}, u"Verification failed"_s, u"An error occurred verifying the payment."_s,
                                texts.unknown},
                     paymentError);
                // A verification with an unknown outcome marks this order's payment, so it is not
                // started again from this page.
                if (verified.kind == ActionOutcome::Unknown)
                    m_unconfirmed.insert(intent);
            }
        }
        // The detail is re-read after the payment page closes, whatever the verification did.
        co_await fetchDetail();
    } else if (data && data->value("completed", Json()) == Json(true)) {
        ToastHelper::show(MessageKind::Success, u"Success"_s, u"Order paid successfully via wallet"_s, kMessageAtTop);
        co_await fetchDetail();
    } else if (outcome.accepted()) {
        // Accepted, but with neither a link nor completed true.
        ToastHelper::show(MessageKind::Error, u"Payment Error"_s, messageOr(outcome.answer, texts.refused),
                          kMessageAtTop);
    } else {
        tell(outcome, texts, paymentError);
        if (outcome.kind == ActionOutcome::Unknown) {
            // The order may have been paid (from the wallet): the record read
            // again shows it, and the payment is not asked for again here.
            m_unconfirmed.insert(intent);
            co_await fetchDetail();
        }
    }
}

// ---- delivery extension ----------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runRequestExtension()
{
    const QString id = SubOrderRecord::id(m_subOrder);
    const ActionTexts texts{u"Extension requested."_s, u"Failed to request extension."_s,
                            u"Could not request the extension. Check your connection and try again."_s,
                            u"Could not confirm the extension request. Check the order before trying again."_s};
    const QString intent = u"extension:"_s + id;
    if (!id.isEmpty() && stillUnconfirmed(intent, texts.unknown))
        co_return;
    auto dialog = askBeforeSending(QUrl(u"qrc:/activities/orders/ExtendDeliveryDialog.qml"_s), Extension,
                                   u": no sub-order id, no extension requested"_s);
    const QVariant days = co_await std::move(dialog);
    // Only an int answer proceeds. A dismissal or an invalid value stops here.
    if (days.typeId() != QMetaType::Int)
        co_return;
    const int count = days.toInt();
    TaskGuard guard = m_tasks.start(m_busy[Extension]);
    if (!guard)
        co_return;
    auto request = MarketplaceApi::requestDeliveryExtension(id, count);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    // The lambda captures the day count, so the local update uses the same number that was sent.
    auto step = settle(guard, outcome, texts, intent, id, [count](const QVariantMap& subOrder) {
        return SubOrderRecord::afterExtensionRequested(subOrder, count);
    });
    co_await std::move(step);
}

// ---- disputes --------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::openDisputePage(bool evidence)
{
    const QString id = SubOrderRecord::id(m_subOrder);
    const QString disputeId = SubOrderRecord::disputeId(m_subOrder);
    // Opening a dispute needs the sub-order id; submitting evidence also needs the dispute id.
    if (id.isEmpty() || (evidence && disputeId.isEmpty())) {
        debugLog(kOwner + u": no sub-order or dispute id, dispute page not opened"_s);
        co_return;
    }
    // The Dispute busy flag is left out of isLoading, so the detail page is not marked busy while
    // the dispute page is open.
    TaskGuard guard = m_tasks.start(m_busy[Dispute]);
    if (!guard)
        co_return;
    QVariantMap arguments{{u"sub_order_id"_s, id}, {u"default_currency"_s, m_defaultCurrency}};
    if (evidence)
        arguments.insert(u"dispute_id"_s, disputeId);
    auto page = Navigator::instance()->push(u"/dispute-initiation"_s, arguments);
    const QVariant result = co_await std::move(page);
    if (!guard)
        co_return;
    guard.release();
    // A dispute or evidence whose answer was lost: the page said so; the
    // record read again shows whether it was taken.
    if (evidence || result == QVariant(DisputeEvidenceController::kUnconfirmed)) {
        if (result == QVariant(true) || result == QVariant(DisputeEvidenceController::kUnconfirmed)) {
            startDetached(fetchDetail(), kOwner);
            startDetached(fetchTimeline(), kOwner);
        }
        co_return;
    }
    // The dispute page must return exactly true for the awaited re-reads and the success toast.
    if (result != QVariant(true))
        co_return;
    co_await fetchDetail();
    if (!guard)
        co_return;
    co_await fetchTimeline();
    if (!guard)
        co_return;
    ToastHelper::show(MessageKind::Success, u"Dispute Opened"_s,
                      u"Your dispute has been initiated and is now being processed."_s, kMessageAtTop);
}

QCoro::Task<void> CustomerSubOrderDetailController::runOpenDispute()
{
    // Opens the dispute page without a dispute id, so a new dispute is started.
    co_await openDisputePage(false);
}

QCoro::Task<void> CustomerSubOrderDetailController::runSubmitEvidence()
{
    // Opens the same page with the dispute id, for adding evidence.
    co_await openDisputePage(true);
}

QCoro::Task<void> CustomerSubOrderDetailController::runEscalateDispute()
{
    const QString disputeId = SubOrderRecord::disputeId(m_subOrder);
    if (disputeId.isEmpty()) {
        debugLog(kOwner + u": no dispute id, nothing escalated"_s);
        co_return;
    }
    // A fixed success text: the answer's own words are not shown.
    const ActionTexts texts{{}, u"Failed to escalate."_s, u"An error occurred during escalation."_s,
                            u"Could not confirm the escalation. Check the dispute before trying again."_s};
    const QString intent = u"escalate:"_s + disputeId;
    // The escalation intent is keyed by the dispute id, not the sub-order id.
    if (stillUnconfirmed(intent, texts.unknown))
        co_return;
    TaskGuard guard = m_tasks.start(m_busy[Escalate]);
    if (!guard)
        co_return;
    auto request = DisputesApi::escalateDispute(disputeId);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    // A fixed toast is shown here. settle gets no local change, so it awaits the detail and
    // timeline re-reads.
    if (outcome.accepted())
        ToastHelper::show(MessageKind::Success, u"Success"_s, u"Dispute escalated to human support."_s, kMessageAtTop);
    auto step = settle(guard, outcome, texts, intent, SubOrderRecord::id(m_subOrder), {});
    co_await std::move(step);
}

// ---- chat ------------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runChatWithBusiness()
{
    const QString businessId = SubOrderRecord::businessId(m_subOrder);
    if (businessId.isEmpty()) {
        ToastHelper::show(MessageKind::Plain, u"Error"_s, u"Business information not available."_s, kMessageAtTop);
        co_return;
    }
    // The Chat busy flag stops a second conversation request while one is running.
    TaskGuard guard = m_tasks.start(m_busy[Chat]);
    if (!guard)
        co_return;
    const QString title = SubOrderRecord::text(m_subOrder, u"business_name"_s, u"Store"_s);
    auto request = ChatApi::initiateConversation(businessId);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    // The guard is let go once the answer arrives, before navigation, so no busy state depends on
    // it.
    guard.release();
    // Asking again is safe: the backend answers the conversation the two
    // already have.
    const Json* data = outcome.accepted() ? dataOf(outcome.answer) : nullptr;
    // The conversation id is read from data's "id". An unsuccessful answer or a missing id gives
    // the error toast below.
    const QString conversationId = data ? SubOrderRecord::idText(toVariant(*data).toMap(), u"id"_s) : QString();
    if (conversationId.isEmpty()) {
        ToastHelper::show(MessageKind::Plain, u"Error"_s, u"Failed to start chat"_s, kMessageAtTop);
        co_return;
    }
    // The chat page is opened with the store name as its title, falling back to "Store".
    Navigator::instance()->open(u"/chat-detail"_s, {{u"conversation_id"_s, conversationId},
                                                     {u"title"_s, title},
                                                     {u"is_business"_s, false}});
}

// ---- review ----------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runSubmitReview(QString listingId, int rating, QString comment)
{
    const QString id = SubOrderRecord::id(m_subOrder);
    // A rating outside 1–5, or a missing sub-order or listing id, is logged and nothing is sent.
    if (id.isEmpty() || listingId.isEmpty() || rating < 1 || rating > 5) {
        debugLog(kOwner + u": review without its sub-order, listing or rating not sent"_s);
        co_return;
    }
    // A fixed success text: the answer's own words are not shown.
    const ActionTexts texts{{}, u"Failed to submit review."_s, u"An error occurred while submitting review."_s,
                            u"Could not confirm the review. Check the order before trying again."_s};
    // The intent is keyed by sub-order and listing, so an unknown outcome for one listing does not
    // block reviews of the others.
    const QString intent = u"review:"_s + id + u'/' + listingId;
    if (stillUnconfirmed(intent, texts.unknown))
        co_return;
    TaskGuard guard = m_tasks.start(m_busy[Review]);
    if (!guard)
        co_return;
    // The comment is trimmed before sending.
    auto request = MarketplaceApi::submitListingReview(id, listingId, rating, comment.trimmed());
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped())
        co_return;
    if (outcome.accepted()) {
        ToastHelper::show(MessageKind::Success, u"Success"_s, u"Review submitted successfully!"_s, kMessageAtTop);
        // afterReview marks the listing on the record shown, if the page still shows the same
        // sub-order.
        if (SubOrderRecord::id(m_subOrder) == id)
            setSubOrder(SubOrderRecord::afterReview(m_subOrder, listingId));
    }
    auto step = settle(guard, outcome, texts, intent, id, {});
    co_await std::move(step);
}

// ---- starters for the page ---------------------------------------------------

void CustomerSubOrderDetailController::confirmReceipt() { startDetached(runConfirmReceipt(), kOwner); }
// Each starter launches its run* coroutine detached under kOwner and returns at once.
void CustomerSubOrderDetailController::payOrder() { startDetached(runPayOrder(), kOwner); }
void CustomerSubOrderDetailController::requestExtension() { startDetached(runRequestExtension(), kOwner); }
void CustomerSubOrderDetailController::openDispute() { startDetached(runOpenDispute(), kOwner); }
void CustomerSubOrderDetailController::submitEvidence() { startDetached(runSubmitEvidence(), kOwner); }
void CustomerSubOrderDetailController::escalateDispute() { startDetached(runEscalateDispute(), kOwner); }
void CustomerSubOrderDetailController::chatWithBusiness() { startDetached(runChatWithBusiness(), kOwner); }

void CustomerSubOrderDetailController::submitReview(const QString& listingId, int rating, const QString& comment)
{
    // The arguments are copied into the coroutine, so they stay valid after the caller returns.
    startDetached(runSubmitReview(listingId, rating, comment), kOwner);
}
