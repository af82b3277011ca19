#pragma once
// The account's business memberships and the switch between them (or back
// to the personal account). A switch asks the backend for a token scoped to
// the chosen business, stores it with its claims, starts a forced pull of
// that business's data and reopens the workspace from scratch.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

class BusinessController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    // Each membership as the backend sends it: business_id, name, role,
    // is_active.
    Q_PROPERTY(QVariantList memberships READ memberships NOTIFY membershipsChanged)
    // Whether the memberships were read (an empty list then means none),
    // and whether the last load failed (they could not be read: not the
    // same as none). A failed load is tried again when the menu asks for
    // them, and by itself once the backend answers again or the
    // connectivity monitor reports a connection.
    Q_PROPERTY(bool membershipsLoaded READ membershipsLoaded NOTIFY membershipsChanged)
    Q_PROPERTY(bool membershipsFailed READ membershipsFailed NOTIFY membershipsChanged)
public:
    explicit BusinessController(QObject* parent = nullptr);

    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; }
    QVariantList memberships() const { return m_memberships; }
    bool membershipsLoaded() const { return m_membershipsLoaded; }
    bool membershipsFailed() const { return m_membershipsFailed; }

    QCoro::Task<void> fetchMemberships();
    // No id: back to the personal account. True when the switch succeeded
    // and the navigation stack was replaced; false when it failed (shown),
    // or when another switch was still running.
    QCoro::Task<bool> switchBusiness(std::optional<QString> businessId);

    // For QML (the menus): the same, started without waiting. An empty id
    // is the personal account.
    Q_INVOKABLE void startFetchMemberships();
    // The menu opens: the memberships are read again unless a load runs.
    Q_INVOKABLE void refreshMemberships();
    Q_INVOKABLE void startSwitchBusiness(const QString& businessId);

signals:
    void isLoadingChanged();
    void errorMessageChanged();
    void membershipsChanged();

private:
    // isLoading is on while a load or a switch runs.
    void updateLoading();
    void setErrorMessage(const QString& message);
    void setMembershipsRead(bool failed);

    TaskScope m_tasks;
    LatestOf m_membershipLoads;
    BusyFlag m_fetching{this, &BusinessController::updateLoading};
    BusyFlag m_switching{this, &BusinessController::updateLoading};
    bool m_isLoading = false;
    QString m_errorMessage;
    QVariantList m_memberships;
    bool m_membershipsLoaded = false;
    bool m_membershipsFailed = false;
};

// Starts the forced pull of the current business's data without waiting.
// `failurePrefix` begins the log line when it cannot be started (no sync
// service registered).
void startForcedPull(const QString& failurePrefix);
