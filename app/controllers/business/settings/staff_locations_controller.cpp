// The staff and store-location operations behind the settings page's Staff
// and Locations tabs and the location form dialog.
#include "controllers/business/settings/staff_locations_controller.h"
#include "controllers/business/settings/business_settings_answers.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "controllers/business/settings/settings_message.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "helpers/validators.h"
#include "services/power_sync_service.h"
#include "storage/database/local_queries.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {
constexpr QRgb kGreen = 0xFF4CAF50;
constexpr QRgb kRed = 0xFFF44336;
constexpr QRgb kOrange = 0xFFFF9800;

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

bool accepted(int status) { return status >= 200 && status < 300; }
// An answer that says the call could not be carried out now.
bool serverFailure(int status) { return status >= 500; }

// The backend's "message" of an answer, or nothing.
QString messageOf(const ApiResponse& response)
{
    try {
        const Json answer = parseJson(response.body);
        if (answer.is_object())
            return jsonText(answer, "message").trimmed();
    } catch (const std::exception&) {
    }
    return {};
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
QCoro::Task<void> written(QCoro::Task<QString> write)
{
    co_await std::move(write);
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

QVariantList StaffLocationsController::staffList() const
{
    return mapsOf(m_staff, [](const LocalStaff& s) {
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
    });
}

QVariantList StaffLocationsController::locationList() const
{
    return mapsOf(m_locations, [](const LocalLocation& l) {
        return QVariantMap{
            {u"id"_s, l.id},
            {u"business_id"_s, l.businessId},
            {u"name"_s, l.name},
            {u"address"_s, orNull(l.address)},
            {u"phone"_s, orNull(l.phone)},
        };
    });
}

QVariantMap StaffLocationsController::locationDetails() const
{
    QVariantMap map;
    for (auto it = m_remoteLocationDetails.cbegin(); it != m_remoteLocationDetails.cend(); ++it)
        map.insert(it.key(), toVariant(it.value()));
    return map;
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
                                          emit staffMembersChanged();
                                      });
    m_locationsSubscription.reset();
    const LocationsTable locations = m_db->locations();
    m_locationsSubscription = m_db->watch(locations, LocalQueries::activeLocations(locations, businessId),
                                          [this](const QList<LocalLocation>& rows) {
                                              m_locations = rows;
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
                         [this] { emit staffMembersChanged(); }, u"Error fetching staff: "_s);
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
                BusinessSettingsAnswers::readLocationDetails(parseJson(response.body));
            if (details) {
                m_remoteLocationDetails = std::move(*details);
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
                         [this] { emit locationsChanged(); }, u"Error fetching locations: "_s);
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

QCoro::Task<StaffLocationsController::Sent> StaffLocationsController::sendFirst(
    QCoro::Task<ApiResponse> request, TaskGuard& guard, QString refusedText, QString unsentLog, QString refusedPrefix)
{
    try {
        const ApiResponse response = co_await std::move(request);
        if (!guard)
            co_return Sent::Gone;
        if (accepted(response.statusCode))
            co_return Sent::Accepted;
        if (!serverFailure(response.statusCode)) {
            const QString message = messageOf(response);
            showSettingsMessage(u"Error"_s, message.isEmpty() ? refusedText : refusedPrefix + message, kRed);
            co_return Sent::Refused;
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return Sent::Gone;
        debugLog(unsentLog + QString::fromUtf8(e.what()));
        // The request may have reached the backend, which may have acted.
        const auto* error = dynamic_cast<const ApiError*>(&e);
        if (!error || error->outcomeUnknown())
            co_return Sent::Unknown;
    }
    co_return Sent::Unanswered;
}

QCoro::Task<bool> StaffLocationsController::sendOrKeep(QCoro::Task<ApiResponse> request, TaskGuard& guard,
                                                       QString refusedText, QString unsentLog, bool staff,
                                                       std::function<QCoro::Task<void>()> keep, QString errorLog)
{
    auto send = sendFirst(std::move(request), guard, refusedText, unsentLog);
    const Sent sent = co_await std::move(send);
    if (sent == Sent::Unanswered || sent == Sent::Unknown) {
        // Kept here and queued: the queued retry carries the change's own
        // id, so the backend recognises a repeat of one it already took.
        auto write = writeThenReload(std::move(keep), guard, staff, errorLog);
        const bool ok = co_await std::move(write);
        co_return ok;
    }
    if (sent != Sent::Accepted)
        co_return false;
    // Once the backend has the change, the pull brings its row.
    auto pulled = thenReload(forcedPull(), guard, staff);
    co_await std::move(pulled);
    co_return true;
}

QCoro::Task<bool> StaffLocationsController::writeThenReload(std::function<QCoro::Task<void>()> write,
                                                            TaskGuard& guard, bool staff, QString errorLog)
{
    try {
        // The write is queued under the session signed in now: only while
        // that is still the one the operation began in.
        if (!guard)
            co_return false;
        if (!m_db)
            throw std::runtime_error("no local database");
        auto task = thenReload(write(), guard, staff);
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        debugLog(errorLog + QString::fromUtf8(e.what()));
        co_return false;
    }
}

QCoro::Task<bool> StaffLocationsController::changeStaffHere(std::function<QCoro::Task<void>()> write,
                                                            QString errorLog)
{
    TaskGuard guard = m_tasks.start();
    auto task = writeThenReload(std::move(write), guard, true, std::move(errorLog));
    const bool ok = co_await std::move(task);
    co_return ok;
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
    // repeat of an invitation whose answer was lost.
    const QString id = LocalRepository::_ensureUuid(std::nullopt);
    const QString businessId = guard.session().businessId;

    Json body = Json::object();
    body["user_email"] = email.toStdString();
    body["role"] = role.toStdString();
    const Json keys = keyList(permissions);
    body["permissions"] = keys;
    body["id"] = id.toStdString();

    auto send = sendOrKeep(
        ApiClient::post(ApiUrl::of(u"staff"_s), true, body), guard, u"Failed to add staff member."_s,
        u"Staff invitation not sent: "_s, true,
        [&] {
            const QDateTime now = Clock::now();
            // No user id is invented: the backend gives the member one when
            // the queued invitation arrives.
            StaffCompanion row = StaffCompanion::insert(id, QString(), businessId, role,
                                                        QString::fromStdString(keys.dump()), now, now);
            row.userName = std::optional<QString>();
            row.userEmail = optionalOf(email);
            row.userPhone = std::optional<QString>();
            row.isActive = false;
            return written(repository().createStaff(row));
        },
        u"Error adding staff locally: "_s);
    const bool ok = co_await std::move(send);
    co_return ok;
}

QCoro::Task<bool> StaffLocationsController::updateStaffMember(QString id, bool isActive, QStringList permissions,
                                                              QString role)
{
    auto write = changeStaffHere(
        [&] {
            StaffCompanion change;
            change.role = role;
            change.permissions = QString::fromStdString(keyList(permissions).dump());
            change.isActive = isActive;
            return repository().updateStaff(id, change);
        },
        u"Error updating staff: "_s);
    const bool ok = co_await std::move(write);
    co_return ok;
}

QCoro::Task<bool> StaffLocationsController::removeStaffMember(QString id)
{
    auto write = changeStaffHere([&] { return repository().deleteStaff(id); }, u"Error removing staff: "_s);
    const bool ok = co_await std::move(write);
    co_return ok;
}

QCoro::Task<void> StaffLocationsController::resendInvite(QString email)
{
    if (m_resending.contains(email))
        co_return;
    TaskGuard guard = m_tasks.start();
    // One resend per address at a time: the address is free again when
    // this one ends, however it ends.
    m_resending.insert(email);
    struct Done {
        const TaskGuard& guard;
        QSet<QString>& resending;
        QString email;
        ~Done()
        {
            if (guard.ownerAlive())
                resending.remove(email);
        }
    } done{guard, m_resending, email};

    Json body = Json::object();
    body["user_email"] = email.toStdString();
    auto send = sendFirst(ApiClient::post(ApiUrl::of(u"staff/resend"_s), true, body), guard,
                          u"Failed to resend invite."_s, u"Invite resend not sent: "_s, u"Failed to resend invite: "_s);
    const Sent sent = co_await std::move(send);
    if (sent == Sent::Accepted)
        showSettingsMessage(u"Success"_s, u"Invite resent successfully."_s, kGreen);
    // The request may have reached the backend, which may have sent the
    // e-mail: a queued resend would send a second one for this press.
    if (sent == Sent::Unknown)
        showSettingsMessage(u"Not confirmed"_s,
                            u"Could not confirm that the invite was resent. Check with the member before resending."_s,
                            kOrange);
    if (sent != Sent::Unanswered || !m_db || !ServiceRegistry::instance().find<PowerSyncService>())
        co_return;
    try {
        auto write = repository().enqueueStaffResend(email);
        co_await std::move(write);
        if (!guard)
            co_return;
        showSettingsMessage(u"Offline"_s, u"Resend invite queued and will be sent when network is restored."_s,
                            kOrange);
    } catch (const std::exception& e) {
        debugLog(u"Error resending invite: "_s + QString::fromUtf8(e.what()));
    }
}

// ---------------------------------------------------------------- locations

QCoro::Task<bool> StaffLocationsController::addLocationDetails(LocationInput input)
{
    TaskGuard guard = m_tasks.start();
    const QString businessId = guard.session().businessId;
    // The location's id is made before the first send: the direct call and
    // a queued retry carry the same one, so that the backend recognises the
    // repeat of a creation whose answer was lost.
    const QString id = LocalRepository::_ensureUuid(std::nullopt);
    // "business_id" leads, as the backend's other clients send it; the id
    // closes the body, as the push adds it.
    const Json fields = locationBody(input);
    Json body = Json::object();
    body["business_id"] = businessId.toStdString();
    for (const auto& [key, value] : fields.items())
        body[key] = value;
    body["id"] = id.toStdString();

    auto send = sendOrKeep(
        ApiClient::post(ApiUrl::of(u"locations"_s), true, body), guard, u"Failed to add location."_s,
        u"Location not sent: "_s, false,
        [&] {
            const QDateTime now = Clock::now();
            LocationsCompanion row = LocationsCompanion::insert(id, businessId, input.name, now, now);
            row.address = optionalOf(input.address);
            row.phone = optionalOf(input.phone);
            return written(repository().createLocation(row, extrasOf(input)));
        },
        u"Error adding location: "_s);
    const bool ok = co_await std::move(send);
    co_return ok;
}

QCoro::Task<bool> StaffLocationsController::updateLocationDetails(QString id, LocationInput input)
{
    TaskGuard guard = m_tasks.start();
    // A location whose creation (or an earlier change) still waits in the
    // queue is unknown to the backend or would be overtaken: the change
    // joins the queue behind it.
    auto waiting = locationWaitsInQueue(id, guard);
    const std::optional<bool> local = co_await std::move(waiting);
    if (!local)
        co_return false;
    const auto keep = [&] {
        LocationsCompanion change;
        change.name = input.name;
        change.address = optionalOf(input.address);
        change.phone = optionalOf(input.phone);
        return repository().updateLocation(id, change, extrasOf(input));
    };
    const QString errorLog = u"Error updating location: "_s;
    auto write = *local ? writeThenReload(keep, guard, false, errorLog)
                        : sendOrKeep(ApiClient::put(ApiUrl::of(u"locations/{}"_s, {id}), locationBody(input)), guard,
                                     u"Failed to update location."_s, u"Location change not sent: "_s, false, keep,
                                     errorLog);
    const bool ok = co_await std::move(write);
    co_return ok;
}

QCoro::Task<bool> StaffLocationsController::removeLocationDetails(QString id)
{
    TaskGuard guard = m_tasks.start();
    const QString businessId = guard.session().businessId;
    auto waiting = locationWaitsInQueue(id, guard);
    const std::optional<bool> local = co_await std::move(waiting);
    if (!local)
        co_return false;
    bool removedByBackend = false;
    if (!*local) {
        auto send = sendFirst(ApiClient::delete_(ApiUrl::of(u"locations/{}"_s, {id})), guard,
                              u"Failed to remove location."_s, u"Location removal not sent: "_s);
        const Sent sent = co_await std::move(send);
        if (sent == Sent::Gone || sent == Sent::Refused)
            co_return false;
        removedByBackend = sent == Sent::Accepted;
    }
    auto write = writeThenReload(
        [&]() -> QCoro::Task<void> {
            if (!removedByBackend) {
                auto remove = repository().deleteLocation(id);
                co_await std::move(remove);
                co_return;
            }
            // The backend has removed it: the row is marked deleted here
            // too, and nothing is queued.
            const LocationsTable t = m_db->locations();
            LocationsCompanion change;
            change.deletedAt = std::optional<QDateTime>(Clock::now());
            auto mark = m_db->update(t, t.id.equals(id) && t.businessId.equals(businessId), change);
            co_await std::move(mark);
            if (!guard)
                co_return;
            auto pull = forcedPull();
            co_await std::move(pull);
        },
        guard, false, u"Error removing location: "_s);
    const bool ok = co_await std::move(write);
    co_return ok;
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
        SnackbarOptions bar;
        bar.message = u"Please enter a valid email address."_s;
        bar.backgroundColor = QColor::fromRgba(kRed);
        bar.textColor = Qt::white;
        bar.durationMs = 4000;
        Snackbar::instance()->show(bar);
        emit staffWriteFinished(requestId, false);
        return;
    }
    answerWhenDone(this, m_tasks, addStaffMember(email.trimmed(), permissions, role),
                   &StaffLocationsController::staffWriteFinished, requestId, u"Error adding staff: "_s);
}

void StaffLocationsController::submitStaffUpdate(const QString& requestId, const QString& id, bool isActive,
                                                   const QStringList& permissions, const QString& role)
{
    answerWhenDone(this, m_tasks, updateStaffMember(id, isActive, permissions, role),
                   &StaffLocationsController::staffWriteFinished, requestId, u"Error updating staff: "_s);
}

void StaffLocationsController::submitStaffRemoval(const QString& requestId, const QString& id)
{
    answerWhenDone(this, m_tasks, removeStaffMember(id), &StaffLocationsController::staffWriteFinished, requestId,
                   u"Error removing staff: "_s);
}

void StaffLocationsController::showSuccess(const QString& message)
{
    showSettingsMessage(u"Success"_s, message, kGreen);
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
