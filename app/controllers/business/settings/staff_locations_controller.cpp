// The staff and store-location operations behind the settings page's Staff
// and Locations tabs and the location form dialog.
#include "controllers/business/settings/staff_locations_controller.h"
#include "controllers/business/settings/business_settings_answers.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "controllers/business/settings/settings_actions.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "helpers/validators.h"
#include "services/sync/power_sync_service.h"
#include "storage/database/local_queries.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {
struct RoleInfo {
    const char* value;
    const char* label;
    QRgb colour;
    QStringList preset;
};

const QList<RoleInfo>& roles()
{
    static const QList<RoleInfo> list{
        {"ADMIN", "Admin", 0xFF2F65F6, {u"pos"_s, u"inventory"_s, u"suppliers"_s, u"sales"_s, u"salesrep"_s,
                                        u"quotes"_s, u"settings"_s}},
        {"CASHIER", "Cashier", 0xFF35A79C, {u"pos"_s, u"quotes"_s}},
        {"INVENTORY_MANAGER", "Inventory Manager", 0xFFE67E22, {u"inventory"_s, u"suppliers"_s}},
        {"SALES_REP", "Sales Rep", 0xFF8E44AD, {u"salesrep"_s, u"quotes"_s}},
    };
    return list;
}

const RoleInfo* roleInfo(const QString& role)
{
    for (const RoleInfo& r : roles())
        if (role == QLatin1String(r.value))
            return &r;
    return nullptr;
}

Json locationBody(const StaffLocationsController::LocationInput& in)
{
    Json body = Json::object();
    body["name"] = in.name.toStdString();
    body["address"] = in.address.toStdString();
    body["phone"] = in.phone.toStdString();
    body["is_primary"] = in.isPrimary;
    body["is_default"] = in.isPrimary;
    if (in.countryId)
        body["country_id"] = *in.countryId;
    if (in.stateId)
        body["state_id"] = *in.stateId;
    if (in.cityId)
        body["city_id"] = *in.cityId;
    if (in.latitude)
        body["latitude"] = *in.latitude;
    if (in.longitude)
        body["longitude"] = *in.longitude;
    return body;
}

LocalRepository::LocationExtras extrasOf(const StaffLocationsController::LocationInput& in)
{
    LocalRepository::LocationExtras x;
    x.cityId = in.cityId;
    x.countryId = in.countryId;
    x.stateId = in.stateId;
    x.isPrimary = in.isPrimary;
    x.latitude = in.latitude;
    x.longitude = in.longitude;
    return x;
}

std::optional<QString> optionalOf(const QString& text)
{
    return std::optional<QString>(text);
}

// Permission keys as the backend and the stored row hold them.
Json keyList(const QStringList& keys)
{
    Json list = Json::array();
    for (const QString& key : keys)
        list.push_back(key.toStdString());
    return list;
}

QVariant orNull(const std::optional<QString>& text)
{
    return text ? QVariant(*text) : QVariant();
}

// The rows as the tabs read them, one map a row.
template <typename Row, typename ToMap>
QVariantList mapsOf(const QList<Row>& rows, ToMap toMap)
{
    QVariantList list;
    for (const Row& row : rows)
        list.append(toMap(row));
    return list;
}

// Reads the rows of `query` into `into` and announces them, while `guard`
// holds; a failed read goes to the log (with `errorLog`) and changes
// nothing.
template <typename Table, typename Row>
QCoro::Task<void> readRows(AppDatabase& db, Table table, Query query, TaskGuard& guard, QList<Row>& into,
                           std::function<void()> changed, QString errorLog)
{
    try {
        auto task = db.select(table, query);
        const QList<Row> rows = co_await std::move(task);
        if (!guard)
            co_return;
        into = rows;
        changed();
    } catch (const std::exception& e) {
        if (guard)
            debugLog(errorLog + QString::fromUtf8(e.what()));
    }
}

// A write whose new row id is not needed.
template <typename Value>
QCoro::Task<void> written(QCoro::Task<Value> write)
{
    co_await std::move(write);
}

// The outcome of a change that `send` sends to the backend, read whatever
// becomes of the page or the session meanwhile. Its 2xx is accepted, an
// answer without a body too.
template <typename Send>
QCoro::Task<ActionOutcome> outcomeOf(Send send)
{
    auto request = [&] {
        ApiClient::StatusConfirms byStatus;
        return send();
    }();
    return SettingsActions::outcomeOf<ApiResponse>(std::move(request), is2xx);
}

// An operation of one key (an address, a location) that runs: the key is
// free again when it ends, however it ends.
struct Running {
    const TaskGuard& guard;
    QSet<QString>& running;
    QString key;
    ~Running()
    {
        if (guard.ownerAlive())
            running.remove(key);
    }
};

using SettingsActions::notSent;
using SettingsActions::ownerOf;

// Writes a change that could not be sent here, and queues it for `owner`
// (the user and business it was made in), whatever session is signed in
// now; `write` is given a repository for that owner. False when there is no
// database or the write failed (logged after `errorLog`).
template <typename Write>
QCoro::Task<bool> keepFor(QPointer<AppDatabase> db, QueueOwner owner, Write write, QString errorLog)
{
    if (!db) {
        debugLog(errorLog + u"no local database"_s);
        co_return false;
    }
    LocalRepository repository(db.data(), std::move(owner));
    try {
        co_await write(repository);
    } catch (const std::exception& e) {
        debugLog(errorLog + QString::fromUtf8(e.what()));
        co_return false;
    }
    co_return true;
}

ActionNotice settingsNotice(ActionOutcome::Kind kind)
{
    return SettingsActions::notice(kind);
}
} // namespace

StaffLocationsController::StaffLocationsController(QObject* parent, AppDatabase* database)
    : Controller(parent),
      m_db(database ? database : ServiceRegistry::instance().find<AppDatabase>())
{
}

StaffLocationsController::~StaffLocationsController() = default;

void StaffLocationsController::onInit()
{
    _bindStreams();
    startDetached(fetchStaff(), u"StaffLocationsController"_s);
    startDetached(fetchLocations(), u"StaffLocationsController"_s);
}

void StaffLocationsController::onClose()
{
    m_tasks.close();
    m_staffSubscription.reset();
    m_locationsSubscription.reset();
}

LocalRepository& StaffLocationsController::repository()
{
    if (!m_repository)
        m_repository = std::make_unique<LocalRepository>(m_db.data());
    return *m_repository;
}

// ---------------------------------------------------------------- roles

QStringList StaffLocationsController::permissionKeys()
{
    return roles().first().preset;
}

QStringList StaffLocationsController::staffRoles()
{
    QStringList list;
    for (const RoleInfo& r : roles())
        list << QString::fromLatin1(r.value);
    return list;
}

QStringList StaffLocationsController::rolePreset(const QString& role)
{
    const RoleInfo* info = roleInfo(role);
    return info ? info->preset : QStringList();
}

QString StaffLocationsController::roleLabel(const QString& role)
{
    const RoleInfo* info = roleInfo(role);
    return info ? QString::fromLatin1(info->label) : role;
}

QColor StaffLocationsController::roleColor(const QString& role)
{
    const RoleInfo* info = roleInfo(role);
    return QColor::fromRgba(info ? info->colour : 0xFF727986);
}

QStringList StaffLocationsController::permissionsOf(const QString& stored)
{
    return BusinessSettingsAnswers::permissionsOf(stored);
}

// ---------------------------------------------------------------- lists for the tabs

void StaffLocationsController::fillStaffList()
{
    m_staffList->setEntries(mapsOf(m_staff, [](const LocalStaff& s) {
            return QVariantMap{
                {u"id"_s, s.id},
                {u"user_id"_s, s.userId},
                {u"role"_s, s.role},
                {u"roleLabel"_s, roleLabel(s.role)},
                {u"roleColor"_s, roleColor(s.role).name()},
                {u"permissions"_s, s.permissions},
                {u"permissionList"_s, permissionsOf(s.permissions)},
                {u"user_name"_s, orNull(s.userName)},
                {u"user_email"_s, orNull(s.userEmail)},
                {u"user_phone"_s, orNull(s.userPhone)},
                {u"invite_status"_s, s.inviteStatus},
                {u"is_active"_s, s.isActive},
            };
        }));
}

void StaffLocationsController::fillLocationList()
{
    m_locationList->setEntries(mapsOf(m_locations, [](const LocalLocation& l) {
            return QVariantMap{
                {u"id"_s, l.id},
                {u"business_id"_s, l.businessId},
                {u"name"_s, l.name},
                {u"address"_s, orNull(l.address)},
                {u"phone"_s, orNull(l.phone)},
            };
        }));
}

QVariantMap StaffLocationsController::locationDetails() const
{
    return m_locationDetails.get([this] {
        QVariantMap map;
        for (auto it = m_remoteLocationDetails.cbegin(); it != m_remoteLocationDetails.cend(); ++it)
            map.insert(it.key(), toVariant(it.value()));
        return map;
    });
}

// ---------------------------------------------------------------- loads

void StaffLocationsController::_bindStreams()
{
    if (!m_db)
        return;
    const QString businessId = SessionManager::getBusinessId();
    m_staffSubscription.reset();
    const StaffTable staff = m_db->staff();
    m_staffSubscription = m_db->watch(staff, LocalQueries::activeStaff(staff, businessId),
                                      [this](const QList<LocalStaff>& rows) {
                                          m_staff = rows;
                                          fillStaffList();
                                          emit staffMembersChanged();
                                      });
    m_locationsSubscription.reset();
    const LocationsTable locations = m_db->locations();
    m_locationsSubscription = m_db->watch(locations, LocalQueries::activeLocations(locations, businessId),
                                          [this](const QList<LocalLocation>& rows) {
                                              m_locations = rows;
                                              fillLocationList();
                                              emit locationsChanged();
                                          });
}

QCoro::Task<void> StaffLocationsController::fetchStaff()
{
    if (!m_db)
        co_return;
    TaskGuard guard = m_tasks.latest(m_staffLoads);
    const StaffTable t = m_db->staff();
    auto read = readRows(*m_db, t, LocalQueries::activeStaff(t, guard.session().businessId), guard, m_staff,
                         [this] {
                             fillStaffList();
                             emit staffMembersChanged();
                         },
                         u"Error fetching staff: "_s);
    co_await std::move(read);
}

QCoro::Task<void> StaffLocationsController::fetchLocations()
{
    TaskGuard guard = m_tasks.latest(m_locationLoads);
    const QString businessId = guard.session().businessId;
    try {
        auto task = ApiClient::get(ApiUrl::of(u"locations"_s));
        const ApiResponse response = co_await std::move(task);
        if (!guard)
            co_return;
        if (response.statusCode == 200) {
            std::optional<QHash<QString, Json>> details =
                BusinessSettingsAnswers::readLocationDetails(parseJson(response));
            if (details) {
                m_remoteLocationDetails = std::move(*details);
                m_locationDetails.reset();
                emit remoteLocationDetailsChanged();
            }
        }
    } catch (const std::exception&) {
        // The backend's records are optional; the local rows follow.
    }
    if (!guard || !m_db)
        co_return;
    const LocationsTable t = m_db->locations();
    auto read = readRows(*m_db, t, LocalQueries::activeLocations(t, businessId), guard, m_locations,
                         [this] {
                             fillLocationList();
                             emit locationsChanged();
                         },
                         u"Error fetching locations: "_s);
    co_await std::move(read);
}

// ---------------------------------------------------------------- shared steps

QCoro::Task<void> StaffLocationsController::forcedPull()
{
    // A pull already under way may have asked for the staff or locations
    // before the backend took the change: wait for it, then pull again.
    if (auto* sync = ServiceRegistry::instance().find<PowerSyncService>()) {
        auto pull = sync->pullWithOutcome();
        co_await std::move(pull);
    }
}

QCoro::Task<void> StaffLocationsController::thenReload(QCoro::Task<void> step, TaskGuard& guard, bool staff)
{
    co_await std::move(step);
    if (!guard)
        co_return;
    auto refresh = staff ? fetchStaff() : fetchLocations();
    co_await std::move(refresh);
}

QCoro::Task<bool> StaffLocationsController::settle(const ActionOutcome& sent, TaskGuard& guard, bool staff,
                                                   const ActionTexts& texts, QString refusedPrefix)
{
    if (!guard)
        co_return false;
    tell(sent, texts, settingsNotice(sent.kind), [refusedPrefix](const Json& answer, const QString& fallback) {
        const QString said = ApiAnswers::messageOr(answer, QString()).trimmed();
        return said.isEmpty() ? fallback : refusedPrefix + said;
    });
    // The backend took it, or may have: the pull brings its rows as the
    // backend holds them now, and that list is read again.
    if (sent.mayHaveActed()) {
        auto pulled = thenReload(forcedPull(), guard, staff);
        co_await std::move(pulled);
    }
    co_return sent.accepted();
}

QCoro::Task<bool> StaffLocationsController::keptHere(QCoro::Task<bool> keep, TaskGuard& guard, bool staff)
{
    const bool kept = co_await std::move(keep);
    if (!kept || !guard)
        co_return false;
    auto refresh = staff ? fetchStaff() : fetchLocations();
    co_await std::move(refresh);
    co_return bool(guard);
}

QCoro::Task<bool> StaffLocationsController::writtenHere(QCoro::Task<void> write, TaskGuard& guard, bool staff,
                                                        QString failure)
{
    const bool written = co_await writeLocally(guard, std::move(write), failure, settingsNotice(ActionOutcome::Refused));
    if (!written)
        co_return false;
    auto refresh = staff ? fetchStaff() : fetchLocations();
    co_await std::move(refresh);
    co_return bool(guard);
}

QCoro::Task<std::optional<bool>> StaffLocationsController::locationWaitsInQueue(QString id, TaskGuard& guard)
{
    if (!m_db)
        co_return false;
    bool waiting = false;
    try {
        const SyncQueueTable q = m_db->syncQueue();
        Query query;
        query.where = q.targetTable.equals(u"locations"_s) && q.recordId.equals(id);
        query.limit = 1;
        auto task = m_db->select(q, query);
        const auto rows = co_await std::move(task);
        waiting = !rows.isEmpty();
    } catch (const std::exception& e) {
        debugLog(u"Error reading the sync queue: "_s + QString::fromUtf8(e.what()));
    }
    // Whether read or not, nothing goes on for a session that has ended.
    if (!guard)
        co_return std::nullopt;
    co_return waiting;
}

// ---------------------------------------------------------------- staff

QCoro::Task<bool> StaffLocationsController::addStaffMember(QString email, QStringList permissions, QString role)
{
    TaskGuard guard = m_tasks.start(m_inviting);
    if (!guard)
        co_return false;
    // The member's id is made before the first send: the direct call and a
    // queued retry carry the same one, so that the backend recognises the
    // repeat of an invitation.
    const QString id = LocalRepository::_ensureUuid(std::nullopt);
    const SessionScope madeIn = guard.session();
    const QPointer<AppDatabase> db = m_db;

    Json body = Json::object();
    body["user_email"] = email.toStdString();
    body["role"] = role.toStdString();
    const Json keys = keyList(permissions);
    body["permissions"] = keys;
    body["id"] = id.toStdString();

    auto send = outcomeOf([&] { return ApiClient::post(ApiUrl::of(u"staff"_s), true, body); });
    const ActionOutcome sent = co_await std::move(send);
    if (notSent(sent)) {
        // Kept as a pending, inactive member and queued, for the user and
        // business it was made in, whatever became of the page or the
        // session meanwhile. No user id is invented: the backend gives the
        // member one when the queued invitation arrives.
        const QDateTime now = Clock::now();
        StaffCompanion row = StaffCompanion::insert(id, QString(), madeIn.businessId, role,
                                                    QString::fromStdString(keys.dump()), now, now);
        row.userName = std::optional<QString>();
        row.userEmail = optionalOf(email);
        row.userPhone = std::optional<QString>();
        row.isActive = false;
        auto keep = keepFor(db, ownerOf(madeIn), [row](LocalRepository& r) { return written(r.createStaff(row)); },
                            u"Error adding staff locally: "_s);
        co_return co_await keptHere(std::move(keep), guard, true);
    }
    const ActionTexts texts{QString(), u"Failed to add staff member."_s, QString(),
                            u"Could not confirm the invitation. Check the staff list before inviting again."_s};
    co_return co_await settle(sent, guard, true, texts);
}

QCoro::Task<bool> StaffLocationsController::updateStaffMember(QString id, bool isActive, QStringList permissions,
                                                              QString role)
{
    TaskGuard guard = m_tasks.start();
    if (!guard || !m_db)
        co_return false;
    StaffCompanion change;
    change.role = role;
    change.permissions = QString::fromStdString(keyList(permissions).dump());
    change.isActive = isActive;
    co_return co_await writtenHere(repository().updateStaff(id, change), guard, true,
                                   u"Failed to update staff member."_s);
}

QCoro::Task<bool> StaffLocationsController::removeStaffMember(QString id)
{
    TaskGuard guard = m_tasks.start();
    if (!guard || !m_db)
        co_return false;
    co_return co_await writtenHere(repository().deleteStaff(id), guard, true, u"Failed to remove staff member."_s);
}

QCoro::Task<void> StaffLocationsController::resendInvite(QString email)
{
    if (m_resending.contains(email))
        co_return;
    TaskGuard guard = m_tasks.start();
    // One resend per address at a time.
    m_resending.insert(email);
    const Running running{guard, m_resending, email};
    const SessionScope madeIn = guard.session();
    const QPointer<AppDatabase> db = m_db;
    const bool queueable = ServiceRegistry::instance().find<PowerSyncService>() != nullptr;

    Json body = Json::object();
    body["user_email"] = email.toStdString();
    auto send = outcomeOf([&] { return ApiClient::post(ApiUrl::of(u"staff/resend"_s), true, body); });
    const ActionOutcome sent = co_await std::move(send);
    // Queued only when it never left: once it may have reached the backend
    // (a lost answer, any 5xx, an answer that cannot be read), the backend
    // may have sent the e-mail, and a queued resend would send another.
    if (notSent(sent)) {
        if (!queueable)
            co_return;
        auto keep = keepFor(db, ownerOf(madeIn), [email](LocalRepository& r) { return written(r.enqueueStaffResend(email)); },
                            u"Error resending invite: "_s);
        const bool kept = co_await std::move(keep);
        if (kept && guard)
            ToastHelper::show(MessageKind::Warning, u"Offline"_s,
                              u"Resend invite queued and will be sent when network is restored."_s, kMessageAtTop);
        co_return;
    }
    if (!guard)
        co_return;
    tell(sent,
         {u"Invite resent successfully."_s, u"Failed to resend invite."_s, QString(),
          u"Could not confirm that the invite was resent. Check with the member before resending."_s},
         settingsNotice(sent.kind), [](const Json& answer, const QString& fallback) {
             const QString said = ApiAnswers::messageOr(answer, QString()).trimmed();
             return said.isEmpty() ? fallback : u"Failed to resend invite: "_s + said;
         });
    // Nothing of the list changes with a resend; an unknown one is left to
    // the member to check.
}

// ---------------------------------------------------------------- locations

QCoro::Task<bool> StaffLocationsController::addLocationDetails(LocationInput input)
{
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return false;
    const SessionScope madeIn = guard.session();
    const QPointer<AppDatabase> db = m_db;
    // The location's id is made before the first send: the direct call and
    // a queued retry carry the same one, so that the backend recognises the
    // repeat of a creation.
    const QString id = LocalRepository::_ensureUuid(std::nullopt);
    // "business_id" leads, as the backend's other clients send it; the id
    // closes the body, as the push adds it.
    const Json fields = locationBody(input);
    Json body = Json::object();
    body["business_id"] = madeIn.businessId.toStdString();
    for (const auto& [key, value] : fields.items())
        body[key] = value;
    body["id"] = id.toStdString();

    auto send = outcomeOf([&] { return ApiClient::post(ApiUrl::of(u"locations"_s), true, body); });
    const ActionOutcome sent = co_await std::move(send);
    if (notSent(sent)) {
        const QDateTime now = Clock::now();
        LocationsCompanion row = LocationsCompanion::insert(id, madeIn.businessId, input.name, now, now);
        row.address = optionalOf(input.address);
        row.phone = optionalOf(input.phone);
        const LocalRepository::LocationExtras extras = extrasOf(input);
        auto keep = keepFor(db, ownerOf(madeIn),
                            [row, extras](LocalRepository& r) { return written(r.createLocation(row, extras)); },
                            u"Error adding location: "_s);
        co_return co_await keptHere(std::move(keep), guard, false);
    }
    const ActionTexts texts{QString(), u"Failed to add location."_s, QString(),
                            u"Could not confirm the new location. Check the locations before adding it again."_s};
    co_return co_await settle(sent, guard, false, texts);
}

QCoro::Task<bool> StaffLocationsController::updateLocationDetails(QString id, LocationInput input)
{
    TaskGuard guard = m_tasks.start();
    const SessionScope madeIn = guard.session();
    const QPointer<AppDatabase> db = m_db;
    // A location whose creation (or an earlier change) still waits in the
    // queue is unknown to the backend or would be overtaken by this change:
    // it joins the queue behind them.
    auto waiting = locationWaitsInQueue(id, guard);
    const std::optional<bool> local = co_await std::move(waiting);
    if (!local || !m_db)
        co_return false;
    LocationsCompanion change;
    change.name = input.name;
    change.address = optionalOf(input.address);
    change.phone = optionalOf(input.phone);
    const LocalRepository::LocationExtras extras = extrasOf(input);
    const auto write = [id, change, extras](LocalRepository& r) { return r.updateLocation(id, change, extras); };
    if (*local)
        co_return co_await writtenHere(write(repository()), guard, false, u"Failed to update location."_s);

    const QString url = ApiUrl::of(u"locations/{}"_s, {id});
    auto send = outcomeOf([&] { return ApiClient::put(url, locationBody(input)); });
    const ActionOutcome sent = co_await std::move(send);
    if (notSent(sent)) {
        auto keep = keepFor(db, ownerOf(madeIn), write, u"Error updating location: "_s);
        co_return co_await keptHere(std::move(keep), guard, false);
    }
    const ActionTexts texts{QString(), u"Failed to update location."_s, QString(),
                            u"Could not confirm the change of the location. Check the locations before changing it again."_s};
    co_return co_await settle(sent, guard, false, texts);
}

QCoro::Task<bool> StaffLocationsController::removeLocationDetails(QString id)
{
    // A second removal of a location whose removal still runs does nothing.
    if (m_removing.contains(id))
        co_return false;
    TaskGuard guard = m_tasks.start();
    m_removing.insert(id);
    const Running running{guard, m_removing, id};
    const SessionScope madeIn = guard.session();
    const QPointer<AppDatabase> db = m_db;
    auto waiting = locationWaitsInQueue(id, guard);
    const std::optional<bool> local = co_await std::move(waiting);
    if (!local || !m_db)
        co_return false;
    // Behind changes that still wait in the queue: removed here, and the
    // removal queued after them.
    if (*local)
        co_return co_await writtenHere(repository().deleteLocation(id), guard, false, u"Failed to remove location."_s);

    const QString url = ApiUrl::of(u"locations/{}"_s, {id});
    auto send = outcomeOf([&] { return ApiClient::delete_(url); });
    const ActionOutcome sent = co_await std::move(send);
    if (notSent(sent)) {
        auto keep = keepFor(db, ownerOf(madeIn), [id](LocalRepository& r) { return r.deleteLocation(id); },
                            u"Error removing location: "_s);
        co_return co_await keptHere(std::move(keep), guard, false);
    }
    if (sent.accepted() && guard) {
        // The backend has removed it: the row is marked deleted here too,
        // and nothing is queued.
        const LocationsTable t = m_db->locations();
        LocationsCompanion removed;
        removed.deletedAt = std::optional<QDateTime>(Clock::now());
        auto mark = m_db->update(t, t.id.equals(id) && t.businessId.equals(madeIn.businessId), removed);
        const bool marked = co_await writeLocally(guard, written(std::move(mark)), u"Failed to remove location."_s,
                                                  settingsNotice(ActionOutcome::Refused));
        if (!marked)
            co_return false;
    }
    const ActionTexts texts{QString(), u"Failed to remove location."_s, QString(),
                            u"Could not confirm the removal of the location. Check the locations before removing it again."_s};
    co_return co_await settle(sent, guard, false, texts);
}

// ---------------------------------------------------------------- for QML

namespace {
// Runs a staff or location write for a tab or dialog and answers with
// `finished(requestId, ok)` while the page is open (whatever became of the
// session: the dialog waits for its answer).
void answerWhenDone(StaffLocationsController* self, TaskScope& tasks, QCoro::Task<bool> write,
                    void (StaffLocationsController::*finished)(const QString&, bool), QString requestId,
                    QString errorLog)
{
    startDetached([](StaffLocationsController* self, TaskGuard open, QCoro::Task<bool> write,
                     void (StaffLocationsController::*finished)(const QString&, bool), QString requestId,
                     QString errorLog) -> QCoro::Task<void> {
        bool ok = false;
        try {
            ok = co_await std::move(write);
        } catch (const std::exception& e) {
            debugLog(errorLog + QString::fromUtf8(e.what()));
        }
        if (open)
            emit (self->*finished)(requestId, ok);
    }(self, tasks.start(SessionBound::Any), std::move(write), finished, std::move(requestId), std::move(errorLog)),
                  u"StaffLocationsController"_s);
}
} // namespace

void StaffLocationsController::submitStaffInvite(const QString& requestId, const QString& email,
                                                   const QStringList& permissions, const QString& role)
{
    if (m_inviting)
        return;
    if (!isEmailValid(email.trimmed())) {
        ToastHelper::show(MessageKind::Error, QString(), u"Please enter a valid email address."_s,
                          {.durationMs = 4000});
        emit staffWriteFinished(requestId, false);
        return;
    }
    answerWhenDone(this, m_tasks, addStaffMember(email.trimmed(), permissions, role),
                   &StaffLocationsController::staffWriteFinished, requestId, u"Error adding staff: "_s);
}

QString StaffLocationsController::lastAdminRefusal(const QString& id) const
{
    // A removal leaves the member neither an admin nor active.
    return lastAdminRefusal(id, QString(), false);
}

QString StaffLocationsController::lastAdminRefusal(const QString& id, const QString& role, bool isActive) const
{
    const auto isAdmin = [](const LocalStaff& s) { return s.isActive && s.role == u"ADMIN"_s; };
    const auto member = std::find_if(m_staff.cbegin(), m_staff.cend(), [&](const LocalStaff& s) { return s.id == id; });
    if (member == m_staff.cend() || !isAdmin(*member) || (isActive && role == u"ADMIN"_s))
        return QString();
    const bool another = std::any_of(m_staff.cbegin(), m_staff.cend(),
                                     [&](const LocalStaff& s) { return s.id != id && isAdmin(s); });
    if (another)
        return QString();
    const QString name = member->userName.value_or(QString()).trimmed();
    return (name.isEmpty() ? u"This member"_s : name)
           + u" is the business's only admin, and a business needs at least one. Make another member an admin first."_s;
}

namespace {
// The last admin's refusal, shown as the settings' error message.
bool refusedForLastAdmin(const QString& reason)
{
    if (reason.isEmpty())
        return false;
    ToastHelper::show(MessageKind::Error, u"Error"_s, reason, kMessageAtTop);
    return true;
}
} // namespace

bool StaffLocationsController::mayRemoveStaff(const QString& id) const
{
    return !refusedForLastAdmin(lastAdminRefusal(id));
}

void StaffLocationsController::submitStaffUpdate(const QString& requestId, const QString& id, bool isActive,
                                                   const QStringList& permissions, const QString& role)
{
    if (refusedForLastAdmin(lastAdminRefusal(id, role, isActive))) {
        emit staffWriteFinished(requestId, false);
        return;
    }
    answerWhenDone(this, m_tasks, updateStaffMember(id, isActive, permissions, role),
                   &StaffLocationsController::staffWriteFinished, requestId, u"Error updating staff: "_s);
}

void StaffLocationsController::submitStaffRemoval(const QString& requestId, const QString& id)
{
    if (refusedForLastAdmin(lastAdminRefusal(id))) {
        emit staffWriteFinished(requestId, false);
        return;
    }
    answerWhenDone(this, m_tasks, removeStaffMember(id), &StaffLocationsController::staffWriteFinished, requestId,
                   u"Error removing staff: "_s);
}

void StaffLocationsController::startResendInvite(const QString& email)
{
    startDetached(resendInvite(email), u"StaffLocationsController"_s);
}

void StaffLocationsController::submitLocationRemoval(const QString& requestId, const QString& id)
{
    answerWhenDone(this, m_tasks, removeLocationDetails(id), &StaffLocationsController::locationWriteFinished,
                   requestId, u"Error removing location: "_s);
}
