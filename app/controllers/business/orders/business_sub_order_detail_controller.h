#pragma once
// The business's sub-order page ("/business-sub-order-detail", argument
// "subOrderId"): one sub-order of the current business and its timeline,
// and every action the business takes on it: the delivery PIN, the answer
// to an extension request, escalating a lost dispute, evidence for a
// dispute (on the dispute page) and a chat with the customer. After an
// action that changes the sub-order, the sub-order and the timeline are
// loaded again, so the page shows the backend's state.
//
// Each action has its own busy flag (a second press while it runs does
// nothing); `isLoading` is true while a load or any action but the dispute
// page runs. Without a sub-order id nothing is sent and the page says so
// (no endless spinner). Every answer is dropped when the controller has gone
// (it is deleted with its route) or the session (user or business) changed
// meanwhile; the latest load wins. The PIN is never logged. A change whose
// answer is lost or cannot be read may have been made: the page says it
// could not be confirmed, reads the sub-order again and does not send that
// change again while it is open.

#include <QtQml/qqmlregistration.h>
#include "api/api_types.h"
#include "controllers/guarded_action.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class BusinessSubOrderDetailController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString subOrderId READ subOrderId NOTIFY subOrderChanged)
    Q_PROPERTY(QVariantMap subOrder READ subOrder NOTIFY subOrderChanged)
    Q_PROPERTY(QVariantList timeline READ timeline NOTIFY timelineChanged)
    // What the page shows in place of the record when there is none: "" while
    // loading or once loaded.
    Q_PROPERTY(QString loadError READ loadError NOTIFY subOrderChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY busyChanged)
    Q_PROPERTY(bool isLoadingDetail READ isLoadingDetail NOTIFY busyChanged)
    Q_PROPERTY(bool isVerifyingPin READ isVerifyingPin NOTIFY busyChanged)
    Q_PROPERTY(bool isRespondingToExtension READ isRespondingToExtension NOTIFY busyChanged)
    Q_PROPERTY(bool isEscalating READ isEscalating NOTIFY busyChanged)
    Q_PROPERTY(bool isStartingChat READ isStartingChat NOTIFY busyChanged)
    Q_PROPERTY(bool isOpeningDispute READ isOpeningDispute NOTIFY busyChanged)
public:
    enum Action { Detail, Pin, Extension, Escalate, Chat, Dispute, ActionCount };

    explicit BusinessSubOrderDetailController(QObject* parent = nullptr);
    // Tests: the route's arguments given directly.
    explicit BusinessSubOrderDetailController(QVariant arguments, QObject* parent = nullptr);

    void onInit() override;
    void onClose() override { m_tasks.close(); }

    QString subOrderId() const { return m_subOrderId; }
    QVariantMap subOrder() const { return m_subOrder; }
    QVariantList timeline() const { return m_timeline; }
    QString loadError() const { return m_loadError; }
    bool isLoading() const;
    bool isLoadingDetail() const { return m_busy[Detail]; }
    bool isVerifyingPin() const { return m_busy[Pin]; }
    bool isRespondingToExtension() const { return m_busy[Extension]; }
    bool isEscalating() const { return m_busy[Escalate]; }
    bool isStartingChat() const { return m_busy[Chat]; }
    bool isOpeningDispute() const { return m_busy[Dispute]; }

    // The operations (awaitable for tests; the page calls the starters).
    QCoro::Task<void> fetchDetail();
    QCoro::Task<void> fetchTimeline();
    QCoro::Task<void> runRespondToExtension(bool accept);
    QCoro::Task<void> runVerifyDeliveryPin(QString pin);
    QCoro::Task<void> runEscalateDispute();
    QCoro::Task<void> runRespondToDispute(QString disputeId);
    QCoro::Task<void> runChatWithCustomer(QString userId, QString customerName);

    Q_INVOKABLE void reload();
    Q_INVOKABLE void respondToExtension(bool accept);
    // The PIN dialog's "Verify": trims the text; exactly four characters
    // start the check and give true (the dialog closes), anything else shows
    // "Please enter a valid 4-digit PIN." and gives false.
    Q_INVOKABLE bool submitPin(const QString& typed);
    Q_INVOKABLE void escalateDispute();
    // "Submit Evidence" and "Re-open Dispute": the dispute page for the
    // active dispute; the sub-order is reloaded when evidence was accepted,
    // or when its answer was lost (the page said it could not confirm it).
    Q_INVOKABLE void respondToDispute(const QString& disputeId);
    Q_INVOKABLE void chatWithCustomer(const QString& userId, const QString& customerName);

signals:
    void subOrderChanged();
    void timelineChanged();
    void busyChanged();

private:
    // A change of the sub-order (or its dispute) as `action`, one at a time:
    // its outcome told (the answer's own message over the success text with
    // `ownWords`), the sub-order and timeline read again when it was, or
    // may have been, carried out. Outcome unknown: `intent` is not sent
    // again from this page.
    QCoro::Task<void> change(Action action, QString intent, std::function<QCoro::Task<ResultMap>()> call,
                             ActionTexts texts, bool ownWords);
    // True (and `unknown` said again, the record read again) when `intent`
    // had its answer lost before.
    bool stillUnconfirmed(const QString& intent, const QString& unknown);
    // After an accepted action: the sub-order, then the timeline.
    QCoro::Task<void> reloadAfterAction();

    std::optional<QVariant> m_givenArguments;
    QString m_subOrderId;
    QVariantMap m_subOrder;
    QVariantList m_timeline;
    QString m_loadError;
    // The changes whose answer was lost or unreadable (see change()).
    QSet<QString> m_unconfirmed;
    // One busy flag per action.
    static_assert(ActionCount == 6);
    BusyFlag m_busy[ActionCount] = {
        {this, &BusinessSubOrderDetailController::busyChanged}, {this, &BusinessSubOrderDetailController::busyChanged},
        {this, &BusinessSubOrderDetailController::busyChanged}, {this, &BusinessSubOrderDetailController::busyChanged},
        {this, &BusinessSubOrderDetailController::busyChanged}, {this, &BusinessSubOrderDetailController::busyChanged},
    };
    // The latest load of the record and of the timeline wins.
    LatestOf m_detailLoads;
    LatestOf m_timelineLoads;
    TaskScope m_tasks;
};
