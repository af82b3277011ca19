#pragma once
// The business's orders tab ("orders" of the business home,
// `BusinessOrdersView`): the current business's sub-orders of one status at
// a time, paged by 20, and the two hand-made steps of fulfilment: a paid
// sub-order marked as in transit, one in transit marked as delivered with
// the customer's 4-digit delivery PIN (checked by the backend).
//
// A tab change empties the list and starts again at page 1; a refresh or
// a tab change supersedes every load under way (the latest wins), so an
// older answer never lands in the list shown. A failed load keeps the
// list and names the failure in `loadError` (the page shows it in place of
// an endless spinner). Each card's action has its own busy mark: a second
// press on the same card does nothing while its request runs. Every answer
// is dropped when the controller has gone or the session (user or
// business) changed meanwhile; the end of the session drops the list. The
// PIN is never logged.

#include <QtQml/qqmlregistration.h>
#include "api/api_types.h"
#include "controllers/guarded_action.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <qcoro/qcorotask.h>

class BusinessOrdersController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QVariantList orders READ orders NOTIFY ordersChanged)
    Q_PROPERTY(QString currentTab READ currentTab NOTIFY currentTabChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QString loadError READ loadError NOTIFY stateChanged)
    Q_PROPERTY(bool isUpdating READ isUpdating NOTIFY updatingChanged)
    Q_PROPERTY(QStringList updatingIds READ updatingIds NOTIFY updatingChanged)
    Q_PROPERTY(QVariantList tabs READ tabs CONSTANT)
public:
    static constexpr int kPageSize = 20;

    explicit BusinessOrdersController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    QVariantList orders() const { return m_orders; }
    QString currentTab() const { return m_currentTab; }
    bool isLoading() const { return m_loading; }
    bool isLoadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_hasMore; }
    QString loadError() const { return m_loadError; }
    bool isUpdating() const { return !m_updating.isEmpty(); }
    QStringList updatingIds() const { return QStringList(m_updating.cbegin(), m_updating.cend()); }
    // {label, status} of the chips, left to right.
    QVariantList tabs() const;

    // The first page of the current tab (replaces the list when it arrives).
    QCoro::Task<void> fetchOrders();
    // The next page of the current tab, appended; nothing while a load runs
    // or when the last page was short.
    QCoro::Task<void> fetchMore();
    // "Mark as In-Transit": true when the backend accepted it.
    QCoro::Task<bool> updateStatus(QString subOrderId);
    // "Mark as Delivered" with the typed PIN: true when the backend accepted it.
    QCoro::Task<bool> verifyDeliveryPin(QString subOrderId, QString pin);

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void setTab(const QString& status);
    Q_INVOKABLE void loadMore();
    Q_INVOKABLE void markInTransit(const QString& subOrderId);
    // The PIN dialog's "Verify & Deliver": trims the text; exactly four
    // characters start the check and give true (the dialog closes), anything
    // else shows "Please enter a valid 4-digit PIN" and gives false.
    Q_INVOKABLE bool submitPin(const QString& subOrderId, const QString& typed);
    Q_INVOKABLE void openDetails(const QString& subOrderId) const;

    // What a card shows of a sub-order map: id, title, status, customerText,
    // dateText, totalText, hasCountdown, countdownTarget, action ("ship",
    // "deliver" or "").
    Q_INVOKABLE QVariantMap cardView(const QVariantMap& order) const;

signals:
    void ordersChanged();
    void currentTabChanged();
    void stateChanged();
    void updatingChanged();

private:
    QCoro::Task<void> load(bool firstPage);
    // A card's action (`what`, for the log and the intent): one at a time
    // per card, its outcome told, the list reloaded when it was (or may
    // have been) carried out. Outcome unknown: not sent again for that card
    // from this page until a list read since shows it was not made.
    QCoro::Task<bool> runCardAction(QString subOrderId, QString what, std::function<QCoro::Task<ResultMap>()> call,
                                    ActionTexts texts);
    void setError(const QString& message);
    // Drops the list of a session that has ended.
    void followSession();

    QVariantList m_orders;
    QString m_currentTab = QStringLiteral("PAID");
    bool m_hasMore = false;
    QString m_loadError;
    int m_nextPage = 1;
    QSet<QString> m_updating;
    // The card actions whose answer was lost or unreadable ("what:id"),
    // with their card's id and the status it had when the action was sent.
    struct Unconfirmed {
        QString subOrderId;
        QString statusBefore;
    };
    QHash<QString, Unconfirmed> m_unconfirmed;
    // Forgets the unconfirmed actions that `page`, read after them, shows
    // were not made: their card still has the status it had before.
    void settleUnconfirmed(const QVariantList& page);
    // The session the list belongs to.
    SessionScope m_session;
    // The loads (a first page abandons every load under way) and the cards'
    // actions.
    TaskScope m_loads;
    TaskScope m_actions;
    LatestOf m_pages;
    BusyFlag m_loading{this, &BusinessOrdersController::stateChanged};
    BusyFlag m_loadingMore{this, &BusinessOrdersController::stateChanged};
};
