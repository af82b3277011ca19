#pragma once
// The staff and store locations of the current business, as the settings
// page's Staff and Locations tabs, the staff form and the location form
// show and change them. The business settings controller owns one and
// hands it to those tabs; it opens and closes with that page.
//
// Invitations and location changes go to the backend first. They are
// written locally and queued for the push only when the call could not be
// made (the request never left); they are then kept for the user and
// business they were made in, even when that session has ended meanwhile.
// A refusal shows the backend's message and writes nothing; once the
// backend accepted, nothing is written locally a second time (the forced
// pull brings the backend's row). When the answer is lost after sending, a
// 5xx comes or the answer cannot be read, the backend may have acted:
// "could not confirm", the backend's rows are pulled and shown, and nothing
// is queued. An answer that arrives after the session changed shows
// nothing.

#include <QColor>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "controllers/guarded_action.h"
#include "core/lifecycle.h"
#include "core/list_cache.h"
#include "models/entry_list_model.h"
#include "storage/database/app_database.h"
#include "storage/task_guard.h"

class LocalRepository;
class QueryWatch;

class StaffLocationsController : public Controller {
    Q_OBJECT
    Q_PROPERTY(int staffCount READ staffCount NOTIFY staffMembersChanged)
    Q_PROPERTY(int locationCount READ locationCount NOTIFY locationsChanged)
    // The staff and store locations as the tabs show them (maps of the
    // rows; a staff map also has "permissionList"), the backend's location
    // records by id, and whether an invitation is being sent.
    Q_PROPERTY(EntryListModel* staffList READ staffList CONSTANT)
    Q_PROPERTY(EntryListModel* locationList READ locationList CONSTANT)
    Q_PROPERTY(QVariantMap locationDetails READ locationDetails NOTIFY remoteLocationDetailsChanged)
    Q_PROPERTY(bool isInviting READ isInviting NOTIFY isInvitingChanged)
public:
    // The local database is the registered AppDatabase unless one is given.
    explicit StaffLocationsController(QObject* parent = nullptr, AppDatabase* database = nullptr);
    ~StaffLocationsController() override;

    // Watches the business's staff and locations and loads both.
    void onInit() override;
    // Ends every task of the page and the watches.
    void onClose() override;

    const QList<LocalStaff>& staffMembers() const { return m_staff; }
    const QList<LocalLocation>& locations() const { return m_locations; }
    const QHash<QString, Json>& remoteLocationDetails() const { return m_remoteLocationDetails; }
    int staffCount() const { return int(m_staff.size()); }
    int locationCount() const { return int(m_locations.size()); }

    // The loads onInit starts (also after a complete "Sync Now").
    QCoro::Task<void> fetchStaff();
    QCoro::Task<void> fetchLocations();
    void _bindStreams();

    // ------------------------------------------------------------ staff
    // Invitations go to the backend first. Only when the call could not be
    // made is the member written locally as a pending, inactive row and
    // queued (for the session it was made in); a 4xx shows the backend's
    // message and writes nothing; after a 2xx the forced pull brings the
    // row and nothing is written locally; an outcome that is not known is
    // told as such and the staff pulled again. The invitation carries an id
    // made before it is sent, and a queued retry carries the same id. False
    // when not accepted nor kept, already inviting, the session changed
    // meanwhile, or the local write failed.
    QCoro::Task<bool> addStaffMember(QString email, QStringList permissions, QString role);
    // Local-first: the row changes and the change is queued.
    QCoro::Task<bool> updateStaffMember(QString id, bool isActive, QStringList permissions, QString role);
    QCoro::Task<bool> removeStaffMember(QString id);
    // Backend first; queued as a "staff/resend" row only when the call
    // never left. When it may have reached the backend (a lost answer, a
    // 5xx, an answer that cannot be read), the backend may have sent the
    // e-mail: nothing is queued, and the member is told that it could not
    // be confirmed. Reports through
    // the snackbar. A second resend for an address whose resend still runs
    // does nothing.
    QCoro::Task<void> resendInvite(QString email);
    bool isInviting() const { return m_inviting; }
    EntryListModel* staffList() const { return m_staffList; }

    // ------------------------------------------------------------ locations
    struct LocationInput {
        QString name;
        QString address;
        QString phone;
        bool isPrimary = false;
        std::optional<qint64> countryId;
        std::optional<qint64> stateId;
        std::optional<qint64> cityId;
        std::optional<double> latitude;
        std::optional<double> longitude;
    };
    // Backend first, as the invitation (a new location carries its id
    // from the first send on): queued only when the call could not be
    // made; a 4xx shows the backend's message and writes nothing. A
    // location whose own changes still wait in the queue is changed
    // locally (behind them), since the backend does not know it yet.
    QCoro::Task<bool> addLocationDetails(LocationInput input);
    QCoro::Task<bool> updateLocationDetails(QString id, LocationInput input);
    // An accepted removal marks the row deleted without queueing anything;
    // a refused one keeps the row and shows the message; one that could
    // not be sent is a local soft delete with a queued DELETE.
    QCoro::Task<bool> removeLocationDetails(QString id);
    EntryListModel* locationList() const { return m_locationList; }
    QVariantMap locationDetails() const;

    // For the tabs and dialogs: each runs the operation and answers with
    // staffWriteFinished / locationWriteFinished(requestId, ok). An
    // invitation's e-mail is trimmed and checked first: an invalid one
    // shows the red bar and answers false without sending anything.
    Q_INVOKABLE void submitStaffInvite(const QString& requestId, const QString& email, const QStringList& permissions,
                                       const QString& role);
    Q_INVOKABLE void submitStaffUpdate(const QString& requestId, const QString& id, bool isActive,
                                       const QStringList& permissions, const QString& role);
    Q_INVOKABLE void submitStaffRemoval(const QString& requestId, const QString& id);
    // A business keeps at least one active admin: why removing the member
    // `id`, or giving them `role` and `isActive`, is refused, or an empty
    // text when it is not. The submits above refuse with this reason too.
    Q_INVOKABLE QString lastAdminRefusal(const QString& id) const;
    Q_INVOKABLE QString lastAdminRefusal(const QString& id, const QString& role, bool isActive) const;
    // Before the removal is confirmed: false, with the reason shown, when
    // the member is the business's last admin.
    Q_INVOKABLE bool mayRemoveStaff(const QString& id) const;
    Q_INVOKABLE void startResendInvite(const QString& email);
    Q_INVOKABLE void submitLocationRemoval(const QString& requestId, const QString& id);
    // The permission keys in order, a role's preset, label and colour, and
    // a stored permission text read as a list (empty when not a JSON list).
    Q_INVOKABLE static QStringList permissionKeys();
    Q_INVOKABLE static QStringList staffRoles();
    Q_INVOKABLE static QStringList rolePreset(const QString& role);
    Q_INVOKABLE static QString roleLabel(const QString& role);
    Q_INVOKABLE static QColor roleColor(const QString& role);
    Q_INVOKABLE static QStringList permissionsOf(const QString& stored);

signals:
    void staffMembersChanged();
    void locationsChanged();
    void remoteLocationDetailsChanged();
    void isInvitingChanged();
    void staffWriteFinished(const QString& requestId, bool ok);
    void locationWriteFinished(const QString& requestId, bool ok);

private:
    LocalRepository& repository();

    QPointer<AppDatabase> m_db;
    std::unique_ptr<LocalRepository> m_repository;
    std::unique_ptr<QueryWatch> m_staffSubscription;
    std::unique_ptr<QueryWatch> m_locationsSubscription;

    // The tabs' tasks; the loads of one kind are latest-wins.
    TaskScope m_tasks;
    BusyFlag m_inviting{this, &StaffLocationsController::isInvitingChanged};
    LatestOf m_staffLoads;
    LatestOf m_locationLoads;

    QList<LocalStaff> m_staff;
    QList<LocalLocation> m_locations;
    QHash<QString, Json> m_remoteLocationDetails;
    // The two tabs' rows, filled from m_staff and m_locations.
    void fillStaffList();
    void fillLocationList();
    EntryListModel* m_staffList = new EntryListModel(this);
    EntryListModel* m_locationList = new EntryListModel(this);
    // The locations' details as QML reads them (each card looks its own up
    // by id): built once per change.
    MapCache m_locationDetails;
    QSet<QString> m_resending;   // addresses whose resend runs
    QSet<QString> m_removing;    // locations whose removal runs
    // The staff and location writes. Each takes the guard of the operation
    // that runs it, and stops when that guard no longer holds.
    // Whether changes of this location still wait in the queue (a failed
    // read counts as none); nothing when the guard stopped holding
    // meanwhile.
    QCoro::Task<std::optional<bool>> locationWaitsInQueue(QString id, TaskGuard& guard);
    QCoro::Task<void> forcedPull();
    // Awaits `step`, then reads the staff (`staff`) or the locations again
    // while the guard holds.
    QCoro::Task<void> thenReload(QCoro::Task<void> step, TaskGuard& guard, bool staff);
    // A staff (`staff`) or location change that reached the backend, or may
    // have: its outcome told with `texts` (a refusal's own message after
    // `refusedPrefix`); when the backend took it, or may have, the pull
    // brings its rows and that list is read again. True when accepted and
    // the guard still holds; nothing is shown when it no longer does.
    QCoro::Task<bool> settle(const ActionOutcome& sent, TaskGuard& guard, bool staff, const ActionTexts& texts,
                             QString refusedPrefix = {});
    // A change that did not reach the backend, kept here for its owner by
    // `keep`: that list is read again. True when kept and the guard still
    // holds.
    QCoro::Task<bool> keptHere(QCoro::Task<bool> keep, TaskGuard& guard, bool staff);
    // A change made here first (written with its queue row by `write`), then
    // that list read again; a failed write shows `failure`.
    QCoro::Task<bool> writtenHere(QCoro::Task<void> write, TaskGuard& guard, bool staff, QString failure);
};
