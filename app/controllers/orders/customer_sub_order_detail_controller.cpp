#include "controllers/orders/customer_sub_order_detail_controller.h"

#include "activities/marketplace/web_pages.h"
#include "api/api_answers.h"
#include "api/chat_api.h"
#include "api/disputes_api.h"
#include "api/marketplace_api.h"
#include "api/payments_api.h"
#include "controllers/disputes/dispute_evidence_controller.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "models/sub_order_record.h"
#include "my_app.h"
#include "storage/session_manager.h"

#include <qcoro/qcorosignal.h>
#include <exception>

using namespace Qt::StringLiterals;
using ApiAnswers::dataOf;
using ApiAnswers::isSuccess;
using ApiAnswers::messageOr;

namespace {
constexpr unsigned kGreen = 0xFF4CAF50;
constexpr unsigned kRed = 0xFFF44336;
constexpr unsigned kOrange = 0xFFFF9800;
constexpr unsigned kDefault = 0;   // the snackbar's own colours

const QString kOwner = u"CustomerSubOrderDetailController"_s;

QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }
} // namespace

bool OrderDialogRequest::submitDays(const QString& typed)
{
    const auto days = SubOrderRecord::parseExtensionDays(typed);
    if (!days) {
        SnackbarOptions options;
        options.title = u"Invalid Input"_s;
        options.message = u"Please enter a valid number of days (1 - 60)."_s;
        options.position = SnackbarOptions::Top;
        options.backgroundColor = QColor::fromRgba(kOrange);
        Snackbar::instance()->show(options);
        return false;
    }
    answer(*days);
    return true;
}

void OrderDialogRequest::answer(const QVariant& value)
{
    if (m_done)
        return;
    m_done = true;
    emit finished(value);
}

CustomerSubOrderDetailController::CustomerSubOrderDetailController(QObject* parent) : Controller(parent) { }

CustomerSubOrderDetailController::CustomerSubOrderDetailController(QVariant arguments, QObject* parent)
    : Controller(parent), m_givenArguments(std::move(arguments))
{
}

void CustomerSubOrderDetailController::readArguments(const QVariant& arguments)
{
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
    startDetached(fetchTimeline(), kOwner);
    startDetached(fetchDetail(), kOwner);
}

void CustomerSubOrderDetailController::setSubOrder(const QVariantMap& subOrder)
{
    m_subOrder = subOrder;
    emit subOrderChanged();
}

bool CustomerSubOrderDetailController::isLoading() const
{
    // Opening a dispute leaves the page's busy state alone.
    for (int a = 0; a < ActionCount; ++a) {
        if (a != Dispute && m_busy[a])
            return true;
    }
    return false;
}

void CustomerSubOrderDetailController::notify(const QString& title, const QString& message, unsigned argb)
{
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    options.position = SnackbarOptions::Top;
    options.durationMs = 3000;
    if (argb != kDefault) {
        options.backgroundColor = QColor::fromRgba(argb);
        options.textColor = Qt::white;
    }
    Snackbar::instance()->show(options);
}

QCoro::Task<QVariant> CustomerSubOrderDetailController::ask(QUrl component, QVariantMap properties)
{
    QPointer<OrderDialogRequest> request = new OrderDialogRequest();
    properties.insert(u"request"_s, QVariant::fromValue<QObject*>(request.data()));
    QObject* dialog = MyApp::showDialog(component, properties);
    if (!dialog) {
        delete request.data();
        co_return QVariant();
    }
    // A dialog destroyed without closing (its window gone first) dismisses
    // the request, so the flow awaiting it ends and frees it.
    OrderDialogRequest* pending = request.data();
    QObject::connect(dialog, &QObject::destroyed, pending, [pending] { pending->dismiss(); });
    auto answered = qCoro(request.data(), &OrderDialogRequest::finished);
    const QVariant value = co_await std::move(answered);
    if (request)
        request->deleteLater();   // it is still emitting
    co_return value;
}

// ---- loads ---------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::fetchDetail()
{
    const QString orderId = SubOrderRecord::orderId(m_subOrder);
    const QString id = SubOrderRecord::id(m_subOrder);
    if (orderId.isEmpty() || id.isEmpty())
        co_return;
    TaskGuard guard = m_tasks.latest(m_detailLoads);
    if (!guard)
        co_return;
    bool found = false;
    try {
        auto request = MarketplaceApi::getOrderDetail(orderId);
        const ResultMap answer = co_await std::move(request);
        if (!guard)
            co_return;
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
        emit subOrderChanged();
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching suborder detail: "_s + errorText(e));
        m_detailError = u"Could not refresh this order. Check your connection and try again."_s;
        emit subOrderChanged();
    }
    if (found)
        co_await fetchTimeline();
}

QCoro::Task<void> CustomerSubOrderDetailController::fetchTimeline()
{
    const QString id = SubOrderRecord::id(m_subOrder);
    if (id.isEmpty())
        co_return;
    TaskGuard guard = m_tasks.latest(m_timelineLoads, m_busy[Timeline]);
    if (!guard)
        co_return;
    // Never raises: every failure gives the empty list.
    auto request = MarketplaceApi::getSubOrderTimeline(id);
    const Json events = co_await std::move(request);
    if (!guard)
        co_return;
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
    if (SubOrderRecord::id(m_subOrder).isEmpty()) {
        debugLog(kOwner + missing);
        co_return QVariant();
    }
    // One dialog at a time, and no second request while one is sent.
    if (m_asking || m_busy[action])
        co_return QVariant();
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

QCoro::Task<void> CustomerSubOrderDetailController::sendChange(Action action,
                                                               std::function<QCoro::Task<ResultMap>()> request,
                                                               QString id,
                                                               std::function<QVariantMap(const QVariantMap&)> applied,
                                                               ChangeTexts texts)
{
    TaskGuard guard = m_tasks.start(m_busy[action]);
    if (!guard)
        co_return;
    try {
        auto sent = request();
        const ResultMap answer = co_await std::move(sent);
        if (!guard)
            co_return;
        guard.release();
        if (isSuccess(answer)) {
            if (SubOrderRecord::id(m_subOrder) == id)
                setSubOrder(applied(m_subOrder));
            startDetached(fetchTimeline(), kOwner);
            notify(u"Success"_s, messageOr(answer, texts.done), kGreen);
        } else {
            notify(u"Error"_s, messageOr(answer, texts.refused), kRed);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        guard.release();
        debugLog(kOwner + texts.failedLog + errorText(e));
        const auto* apiError = dynamic_cast<const ApiError*>(&e);
        if (texts.unknown.isEmpty() || (apiError && !apiError->outcomeUnknown())) {
            notify(u"Error"_s, texts.failed, kRed);
            co_return;
        }
        // The change may have been made: the record read again shows
        // whether it was, and nothing is sent again by itself.
        notify(u"Error"_s, texts.unknown, kRed);
        startDetached(fetchDetail(), kOwner);
        startDetached(fetchTimeline(), kOwner);
    }
}

// ---- confirm receipt -------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runConfirmReceipt()
{
    const QString id = SubOrderRecord::id(m_subOrder);
    auto dialog = askBeforeSending(QUrl(u"qrc:/activities/orders/ConfirmReceiptDialog.qml"_s), Confirm,
                                   u": no sub-order id, receipt not confirmed"_s);
    const QVariant confirmed = co_await std::move(dialog);
    if (confirmed != QVariant(true))
        co_return;
    ChangeTexts texts{u"Receipt confirmed."_s, u"Failed to confirm receipt."_s, u": receipt confirmation failed: "_s,
                      u"Could not confirm receipt. Check your connection and try again."_s,
                      u"Could not tell whether receipt was confirmed. Check the order before trying again."_s};
    auto send = sendChange(
        Confirm, [id] { return MarketplaceApi::confirmSubOrderReceipt(id); }, id,
        SubOrderRecord::afterReceiptConfirmed, std::move(texts));
    co_await std::move(send);
}

// ---- payment ---------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runPayOrder()
{
    const QString orderId = SubOrderRecord::orderId(m_subOrder);
    if (orderId.isEmpty()) {
        debugLog(kOwner + u": no order id, nothing paid"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_busy[Pay]);
    if (!guard)
        co_return;
    try {
        auto request = PaymentsApi::payExistingOrder(orderId);
        const Json answer = co_await std::move(request);
        if (!guard)
            co_return;
        const Json* data = isSuccess(answer) ? dataOf(answer) : nullptr;
        const auto link = data ? data->find("payment_link") : Json::const_iterator();
        if (data && link != data->end() && !link->is_null()) {
            if (!link->is_string())
                throw ApiError(ApiError::TypeError, u"Invalid payment link"_s);
            auto page = PaymentWebviewActivity::push(QString::fromStdString(link->get<std::string>()),
                                                     u"Complete Order Payment"_s, u"/checkout/verify"_s);
            const std::optional<QString> transactionId = co_await std::move(page);
            if (!guard)
                co_return;
            if (transactionId && !transactionId->isEmpty()) {
                auto verify = MarketplaceApi::verifyCheckout(*transactionId);
                const ResultMap verification = co_await std::move(verify);
                if (!guard)
                    co_return;
                // The customer is told how the verification went.
                if (isSuccess(verification))
                    notify(u"Success"_s, messageOr(verification, u"Payment verified."_s), kGreen);
                else
                    notify(u"Payment Error"_s, messageOr(verification, u"Verification failed"_s), kRed);
            }
            co_await fetchDetail();
        } else if (data && data->value("completed", Json()) == Json(true)) {
            notify(u"Success"_s, u"Order paid successfully via wallet"_s, kGreen);
            co_await fetchDetail();
        } else {
            notify(u"Payment Error"_s, messageOr(answer, u"Failed to initialize payment"_s), kRed);
        }
    } catch (const std::exception& e) {
        if (guard)
            notify(u"Error"_s, u"An error occurred initializing payment: "_s + errorText(e), kRed);
    }
}

// ---- delivery extension ----------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runRequestExtension()
{
    const QString id = SubOrderRecord::id(m_subOrder);
    auto dialog = askBeforeSending(QUrl(u"qrc:/activities/orders/ExtendDeliveryDialog.qml"_s), Extension,
                                   u": no sub-order id, no extension requested"_s);
    const QVariant days = co_await std::move(dialog);
    if (days.typeId() != QMetaType::Int)
        co_return;
    const int count = days.toInt();
    const auto applied = [count](const QVariantMap& subOrder) {
        return SubOrderRecord::afterExtensionRequested(subOrder, count);
    };
    ChangeTexts texts{u"Extension requested."_s, u"Failed to request extension."_s, u": extension request failed: "_s,
                      u"Could not request the extension. Check your connection and try again."_s,
                      u"Could not confirm the extension request. Check the order before trying again."_s};
    auto send = sendChange(
        Extension, [id, count] { return MarketplaceApi::requestDeliveryExtension(id, count); }, id, applied,
        std::move(texts));
    co_await std::move(send);
}

// ---- disputes --------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::openDisputePage(bool evidence)
{
    const QString id = SubOrderRecord::id(m_subOrder);
    const QString disputeId = SubOrderRecord::disputeId(m_subOrder);
    if (id.isEmpty() || (evidence && disputeId.isEmpty())) {
        debugLog(kOwner + u": no sub-order or dispute id, dispute page not opened"_s);
        co_return;
    }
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
    if (result != QVariant(true))
        co_return;
    co_await fetchDetail();
    if (!guard)
        co_return;
    co_await fetchTimeline();
    if (!guard)
        co_return;
    notify(u"Dispute Opened"_s, u"Your dispute has been initiated and is now being processed."_s, kGreen);
}

QCoro::Task<void> CustomerSubOrderDetailController::runOpenDispute()
{
    co_await openDisputePage(false);
}

QCoro::Task<void> CustomerSubOrderDetailController::runSubmitEvidence()
{
    co_await openDisputePage(true);
}

QCoro::Task<void> CustomerSubOrderDetailController::runEscalateDispute()
{
    const QString disputeId = SubOrderRecord::disputeId(m_subOrder);
    if (disputeId.isEmpty()) {
        debugLog(kOwner + u": no dispute id, nothing escalated"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_busy[Escalate]);
    if (!guard)
        co_return;
    try {
        auto request = DisputesApi::escalateDispute(disputeId);
        const ResultMap answer = co_await std::move(request);
        if (!guard)
            co_return;
        if (isSuccess(answer)) {
            notify(u"Success"_s, u"Dispute escalated to human support."_s, kGreen);
            co_await fetchDetail();
            if (!guard)
                co_return;
            co_await fetchTimeline();
        } else {
            notify(u"Error"_s, messageOr(answer, u"Failed to escalate."_s), kRed);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(kOwner + u": escalation failed: "_s + errorText(e));
        notify(u"Error"_s, u"An error occurred during escalation."_s, kRed);
    }
}

// ---- chat ------------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runChatWithBusiness()
{
    const QString businessId = SubOrderRecord::businessId(m_subOrder);
    if (businessId.isEmpty()) {
        notify(u"Error"_s, u"Business information not available."_s, kDefault);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_busy[Chat]);
    if (!guard)
        co_return;
    const QString title = SubOrderRecord::text(m_subOrder, u"business_name"_s, u"Store"_s);
    bool opened = false;
    try {
        auto request = ChatApi::initiateConversation(businessId);
        const ResultMap answer = co_await std::move(request);
        if (!guard)
            co_return;
        const Json* data = isSuccess(answer) ? dataOf(answer) : nullptr;
        const QString conversationId = data ? SubOrderRecord::idText(toVariant(*data).toMap(), u"id"_s) : QString();
        if (!conversationId.isEmpty()) {
            Navigator::instance()->open(u"/chat-detail"_s, {{u"conversation_id"_s, conversationId},
                                                             {u"title"_s, title},
                                                             {u"is_business"_s, false}});
            opened = true;
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(kOwner + u": chat could not start: "_s + errorText(e));
    }
    guard.release();
    if (!opened)
        notify(u"Error"_s, u"Failed to start chat"_s, kDefault);
}

// ---- review ----------------------------------------------------------------

QCoro::Task<void> CustomerSubOrderDetailController::runSubmitReview(QString listingId, int rating, QString comment)
{
    const QString id = SubOrderRecord::id(m_subOrder);
    if (id.isEmpty() || listingId.isEmpty() || rating < 1 || rating > 5) {
        debugLog(kOwner + u": review without its sub-order, listing or rating not sent"_s);
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_busy[Review]);
    if (!guard)
        co_return;
    try {
        auto request = MarketplaceApi::submitListingReview(id, listingId, rating, comment.trimmed());
        const ResultMap answer = co_await std::move(request);
        if (!guard)
            co_return;
        if (isSuccess(answer)) {
            notify(u"Success"_s, u"Review submitted successfully!"_s, kGreen);
            if (SubOrderRecord::id(m_subOrder) == id)
                setSubOrder(SubOrderRecord::afterReview(m_subOrder, listingId));
            co_await fetchDetail();
            if (!guard)
                co_return;
            co_await fetchTimeline();
        } else {
            notify(u"Error"_s, messageOr(answer, u"Failed to submit review."_s), kRed);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(kOwner + u": review failed: "_s + errorText(e));
        notify(u"Error"_s, u"An error occurred while submitting review."_s, kRed);
    }
}

// ---- starters for the page ---------------------------------------------------

void CustomerSubOrderDetailController::confirmReceipt() { startDetached(runConfirmReceipt(), kOwner); }
void CustomerSubOrderDetailController::payOrder() { startDetached(runPayOrder(), kOwner); }
void CustomerSubOrderDetailController::requestExtension() { startDetached(runRequestExtension(), kOwner); }
void CustomerSubOrderDetailController::openDispute() { startDetached(runOpenDispute(), kOwner); }
void CustomerSubOrderDetailController::submitEvidence() { startDetached(runSubmitEvidence(), kOwner); }
void CustomerSubOrderDetailController::escalateDispute() { startDetached(runEscalateDispute(), kOwner); }
void CustomerSubOrderDetailController::chatWithBusiness() { startDetached(runChatWithBusiness(), kOwner); }

void CustomerSubOrderDetailController::submitReview(const QString& listingId, int rating, const QString& comment)
{
    startDetached(runSubmitReview(listingId, rating, comment), kOwner);
}
