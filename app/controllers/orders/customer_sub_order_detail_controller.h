#pragma once
// The customer's sub-order page ("/customer-sub-order-detail"): the
// sub-order from the route's arguments, reloaded through its parent order,
// its timeline, and every action the page offers on it: confirm receipt,
// pay a pending order, request a delivery extension, open a dispute, add
// evidence, escalate a lost dispute, chat with the business, review an item.
//
// Each action has its own busy flag (a second press while it runs does
// nothing); `isLoading` is true while any of them, or a timeline load, runs.
// An action whose id is missing sends nothing. Every answer is dropped when
// the page has gone (the controller is deleted with its route) or the
// session has ended meanwhile; the latest timeline and record answers win.
// A change whose answer is lost after sending, or cannot be read (a 5xx, an
// HTML page), may have been made: the page says it could not be confirmed
// and reads the record again, which then shows whether it was, and does
// not send that change again while it is open. Results are
// told at the top of the window for 3 seconds: green for success, red for
// failure, orange for invalid input.

#include <QtQml/qqmlregistration.h>
#include "api/api_types.h"
#include "controllers/guarded_action.h"
#include "core/dialog_answer.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The answer of one dialog the controller waits for, given once. A dialog
// closed without an answer gives an invalid value.
class OrderDialogRequest : public DialogAnswer {
    Q_OBJECT
public:
    using DialogAnswer::DialogAnswer;
    // The extension dialog's "Submit Request": true (and the dialog closes
    // with the days) when the text is a whole number from 1 to 60, else the
    // "Invalid Input" message and false.
    Q_INVOKABLE bool submitDays(const QString& typed);
};

class CustomerSubOrderDetailController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QVariantMap subOrder READ subOrder NOTIFY subOrderChanged)
    Q_PROPERTY(QString defaultCurrency READ defaultCurrency NOTIFY subOrderChanged)
    Q_PROPERTY(QVariantList timeline READ timeline NOTIFY timelineChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isLoadingTimeline READ isLoadingTimeline NOTIFY busyChanged)
    Q_PROPERTY(bool isConfirming READ isConfirming NOTIFY busyChanged)
    Q_PROPERTY(bool isPaying READ isPaying NOTIFY busyChanged)
    Q_PROPERTY(bool isRequestingExtension READ isRequestingExtension NOTIFY busyChanged)
    Q_PROPERTY(bool isEscalating READ isEscalating NOTIFY busyChanged)
    Q_PROPERTY(bool isStartingChat READ isStartingChat NOTIFY busyChanged)
    Q_PROPERTY(bool isSubmittingReview READ isSubmittingReview NOTIFY busyChanged)
    Q_PROPERTY(bool isOpeningDispute READ isOpeningDispute NOTIFY busyChanged)
    // The page opened without arguments: nothing to show.
    Q_PROPERTY(bool hasArguments READ hasArguments NOTIFY subOrderChanged)
    // The last reload of the record could not be made ("" when it could).
    Q_PROPERTY(QString detailError READ detailError NOTIFY subOrderChanged)
public:
    enum Action { Timeline, Confirm, Pay, Extension, Escalate, Chat, Review, Dispute, ActionCount };

    explicit CustomerSubOrderDetailController(QObject* parent = nullptr);
    // Tests: the route's arguments given directly.
    explicit CustomerSubOrderDetailController(QVariant arguments, QObject* parent = nullptr);

    void onInit() override;
    void onClose() override { m_tasks.close(); }

    QVariantMap subOrder() const { return m_subOrder; }
    QString defaultCurrency() const { return m_defaultCurrency; }
    QVariantList timeline() const { return m_timeline; }
    bool isLoading() const;
    bool isLoadingTimeline() const { return m_busy[Timeline]; }
    bool isConfirming() const { return m_busy[Confirm]; }
    bool isPaying() const { return m_busy[Pay]; }
    bool isRequestingExtension() const { return m_busy[Extension]; }
    bool isEscalating() const { return m_busy[Escalate]; }
    bool isStartingChat() const { return m_busy[Chat]; }
    bool isSubmittingReview() const { return m_busy[Review]; }
    bool isOpeningDispute() const { return m_busy[Dispute]; }
    bool hasArguments() const { return m_hasArguments; }
    QString detailError() const { return m_detailError; }

    // The operations (awaitable for tests; the page calls the Q_INVOKABLE
    // starters below).
    QCoro::Task<void> fetchDetail();
    QCoro::Task<void> fetchTimeline();
    QCoro::Task<void> runConfirmReceipt();
    QCoro::Task<void> runPayOrder();
    QCoro::Task<void> runRequestExtension();
    QCoro::Task<void> runOpenDispute();
    QCoro::Task<void> runSubmitEvidence();
    QCoro::Task<void> runEscalateDispute();
    QCoro::Task<void> runChatWithBusiness();
    QCoro::Task<void> runSubmitReview(QString listingId, int rating, QString comment);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void confirmReceipt();
    Q_INVOKABLE void payOrder();
    Q_INVOKABLE void requestExtension();
    Q_INVOKABLE void openDispute();
    Q_INVOKABLE void submitEvidence();
    Q_INVOKABLE void escalateDispute();
    Q_INVOKABLE void chatWithBusiness();
    Q_INVOKABLE void submitReview(const QString& listingId, int rating, const QString& comment);

signals:
    void subOrderChanged();
    void timelineChanged();
    void busyChanged();

private:
    void readArguments(const QVariant& arguments);
    void setSubOrder(const QVariantMap& subOrder);
    // Shows the dialog `component` and waits for its answer (invalid when
    // it closed without one, or when there is no window).
    static QCoro::Task<QVariant> ask(QUrl component, QVariantMap properties = {});
    QCoro::Task<void> openDisputePage(bool evidence);
    // Asks through the dialog `component` before a change of the sub-order
    // is sent: one dialog at a time, and none while `action` is being sent;
    // without a sub-order id `missing` is logged and nothing is asked. The
    // dialog's answer; invalid when it was dismissed, not shown, or the
    // page went meanwhile.
    QCoro::Task<QVariant> askBeforeSending(QUrl component, Action action, QString missing);
    // Tells the outcome of a change of the sub-order `id` (`intent` names
    // it: the action and what it is about), made under `guard` (its busy
    // flag). Accepted: the record shown becomes `applied` of it and the
    // timeline is read again; without `applied` the record and the timeline
    // are read again while the action is still busy. Outcome unknown: the
    // record and the timeline are read again, and `intent` is not sent
    // again from this page.
    QCoro::Task<void> settle(TaskGuard& guard, ActionOutcome outcome, ActionTexts texts, QString intent, QString id,
                             std::function<QVariantMap(const QVariantMap&)> applied);
    // True (and `unknown` said again, the record read again) when `intent`
    // had its answer lost before: it is not sent a second time.
    bool stillUnconfirmed(const QString& intent, const QString& unknown);

    std::optional<QVariant> m_givenArguments;
    bool m_hasArguments = false;
    QVariantMap m_subOrder;
    QString m_defaultCurrency;
    QVariantList m_timeline;
    QString m_detailError;
    bool m_asking = false;   // a confirmation or extension dialog is open
    // The changes whose answer was lost or unreadable (see settle).
    QSet<QString> m_unconfirmed;
    // One busy flag per action.
    static_assert(ActionCount == 8);
    BusyFlag m_busy[ActionCount] = {
        {this, &CustomerSubOrderDetailController::busyChanged}, {this, &CustomerSubOrderDetailController::busyChanged},
        {this, &CustomerSubOrderDetailController::busyChanged}, {this, &CustomerSubOrderDetailController::busyChanged},
        {this, &CustomerSubOrderDetailController::busyChanged}, {this, &CustomerSubOrderDetailController::busyChanged},
        {this, &CustomerSubOrderDetailController::busyChanged}, {this, &CustomerSubOrderDetailController::busyChanged},
    };
    // The latest load of the timeline and of the record wins.
    LatestOf m_timelineLoads;
    LatestOf m_detailLoads;
    TaskScope m_tasks;
};
