// The staff and store locations of the settings page (its staff and
// locations controller), and the location form's state, against the fake
// backend on loopback and a real database file: invitations, resends and
// location changes go to the backend first and are queued only when the
// call cannot be made (no answer, or a 5xx); a refusal shows the backend's
// message and writes nothing; an accepted call writes nothing locally a
// second time; a session that changed during the call drops the answer.
#include <QSignalSpy>
#include <atomic>
#include <QtTest>

#include "test_env.h"
#include "held_answers.h"
#include "../../sync/sync_fixture.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "controllers/business/settings/staff_locations_controller.h"
#include "controllers/business/settings/location_form_controller.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "fake_geolocator.h"
#include "jwt.h"
#include "services/platform/platform_channels.h"
#include "storage/database/sync_queue_owners.h"

using namespace Qt::StringLiterals;

namespace {
// The business id that signInToBusiness puts in the session by default and that stored rows are
// filed under. It appears as "b-42" in the JSON bodies and pulled rows below.
const QString kBusiness = u"b-42"_s;
// Turns every single quote into a double quote, so JSON can be written inside C++ literals without
// escapes. For example, J("{'status':'success'}") gives {"status":"success"}. Quotes inside values
// are replaced too, so text containing an apostrophe cannot pass through it.
QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}
// Parses the body the controller sent. Tests call it only on requests expected to carry a JSON
// object, and olderQueuedThenNewer checks for an empty body before calling it.
Json bodyJson(const RecordedRequest& r)
{
    return Json::parse(r.body.toStdString());
}
// Queue rows hold their payload as JSON text. Parsing it lets tests compare structures, such as a
// null user_id or numeric ids, instead of raw strings.
Json payloadOf(const LocalSyncQueueItem& row)
{
    return Json::parse(row.payload.toStdString());
}
// The error and success colours come from the application's own MessageColor constants, so these
// checks follow any change to them.
constexpr QRgb kRed = MessageColor::error;
constexpr QRgb kGreen = MessageColor::success;
// The third background colour, expected for the "Not confirmed" and "Offline" messages in resend
// and unreadableAnswer.
constexpr QRgb kOrange = 0xFFFF9800;

// How the backend takes a call: an answer with a status, no answer (nothing
// listens), or an answer lost after the backend handled the request.
enum class Reply { Status, Dead, Lost };
} // namespace

// Every test slot runs against a fresh fixture built in init and torn down in cleanup. The fixture
// provides the database, the fake backend on loopback, the sync service, and direct access to the
// sync queue.
class TestStaffLocations : public QObject {
    Q_OBJECT
    SyncFixture f;
    // A second fake backend that init stops right away. Pointing the API address at it gives calls
    // an address where nothing listens, which is the "could not be made" case.
    std::unique_ptr<FakeBackend> m_dead;

    // Replaces the session with a JWT for user "u1" that expires an hour from now and carries the
    // given business claim. Calling it while a call is in flight with "b-other" is how tests
    // switch business; keptForItsOwner expects "u1" as the queue owner.
    static void signInToBusiness(const QString& businessId = kBusiness)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwt({{"sub", "u1"}, {"exp", double(now + 3600)}, {"business_id", businessId},
                                         {"business_name", "Session Shop"}}));
    }
    // Points the API address variable at the stopped backend and reloads the installation
    // settings. From then on every call in the test fails to connect, not only the call being
    // tested.
    void useDeadBackend()
    {
        qputenv("VENDROVA_API_URL", m_dead->apiUrl().toUtf8());
        InstallationSettings::reload();
    }
    // A controller with no parent, working on the fixture's database. The unique_ptr destroys it
    // when the slot ends, before cleanup tears the fixture down.
    std::unique_ptr<StaffLocationsController> make()
    {
        return std::make_unique<StaffLocationsController>(nullptr, f.db);
    }
    // Registers the fixture's sync service. Tests that rely on a forced pull or a queued resend
    // call this; the "no sync engine" resend row skips it.
    void registerSync() { ServiceRegistry::instance().put<PowerSyncService>(f.sync, true); }
    // Reads every staff row straight from the database, including deleted rows and rows of other
    // businesses. editAndRemove relies on this to see the soft-deleted row.
    QList<LocalStaff> staffRows()
    {
        return awaitTask(f.db->select(f.db->staff()));
    }
    // Like staffRows, reads the location table directly and bypasses the controller's filters.
    QList<LocalLocation> locationRows()
    {
        return awaitTask(f.db->select(f.db->locations()));
    }
    // Inserts a location with created and updated set to now. It goes straight to the database, so
    // nothing is queued and the backend is not called.
    void storeLocation(const QString& id, const QString& name, const QString& businessId = kBusiness)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        awaitTask(f.db->insert(f.db->locations(), LocationsCompanion::insert(id, businessId, name, now, now)));
    }
    // Inserts a staff row whose user id is "user-" plus its id, with created and updated both set
    // to the given time. staffList uses these times to check the oldest-first order.
    void storeStaff(const QString& id, const QString& businessId, const QString& role, const QString& permissions,
                    const QDateTime& created)
    {
        awaitTask(f.db->insert(f.db->staff(), StaffCompanion::insert(id, u"user-"_s + id, businessId, role,
                                                                      permissions, created, created)));
    }
    // Checks the three things a snackbar shows: the title, the message, and the background colour
    // compared as ARGB.
    static void expectMessage(const QString& title, const QString& message, QRgb colour)
    {
        QCOMPARE(Snackbar::instance()->title(), title);
        QCOMPARE(Snackbar::instance()->message(), message);
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), colour);
    }
    // The backend answers `method path` with `status` (and a message), or
    // no backend answers at all.
    void answer(const QString& method, const QString& path, Reply reply, int status)
    {
        // Dead ignores the status and switches the whole API address, so every later call in the
        // test also fails to connect.
        if (reply == Reply::Dead) {
            useDeadBackend();
            return;
        }
        // A success body with cutAfter set to 0: the backend handles the request, but the client
        // reads none of the answer.
        if (reply == Reply::Lost) {
            FakeResponse lost = FakeResponse::json(200, J("{'status':'success'}"));
            lost.cutAfter = 0;
            f.backend->on(method, path, [lost](const RecordedRequest&) { return lost; });
            return;
        }
        // Any status of 400 or more gets an error body whose message, "Refused by the backend", is
        // what the refusal rows expect to see in the snackbar. Lower statuses get a success body
        // with empty data.
        const QByteArray body = status >= 400 ? J("{'status':'error','message':'Refused by the backend'}")
                                              : J("{'status':'success','data':{}}");
        // A path ending in a slash is matched as a prefix, so answer("DELETE", "/api/locations/",
        // …) also covers "/api/locations/loc-1". Any other path is matched exactly.
        if (path.endsWith(u'/'))
            f.backend->onPrefix(method, path, [status, body](const RecordedRequest&) {
                return FakeResponse::json(status, body);
            });
        else
            f.backend->on(method, path, status, body);
    }
    // A complete location input. addLocation expects these exact values in the POST body, and that
    // body also carries is_default true even though only isPrimary is set here.
    static StaffLocationsController::LocationInput branch()
    {
        StaffLocationsController::LocationInput in;
        in.name = u"Ikeja Branch"_s;
        in.address = u"4 Allen Avenue"_s;
        in.phone = u"+2348030000000"_s;
        in.isPrimary = true;
        in.countryId = 161;
        in.stateId = 306;
        in.cityId = 76754;
        in.latitude = 6.6018;
        in.longitude = 3.3515;
        return in;
    }

private slots:
    // Each slot starts from a fresh fixture and a stopped backend whose address refuses
    // connections. Attaching the snackbar view and dismissing it means later checks see only this
    // test's messages.
    void init()
    {
        f.setUp(false);
        m_dead = std::make_unique<FakeBackend>();
        m_dead->stop();
        signInToBusiness();
        Snackbar::instance()->setViewAttached(true);
        Snackbar::instance()->dismiss();
    }
    // Tears the fixture down before dropping the stopped backend.
    void cleanup()
    {
        f.tearDown();
        m_dead.reset();
    }

    // ------------------------------------------------------------ roles

    void rolePresets_data()
    {
        // Four known roles each map to a preset, a label and a colour. An unknown role such as
        // "OWNER" gets an empty preset, its own raw text as the label, and the grey fallback
        // colour.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("preset");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("colour");
        QTest::newRow("admin") << "ADMIN"
                               << QStringList{"pos", "inventory", "suppliers", "sales", "salesrep", "quotes", "settings"}
                               << "Admin" << "#2f65f6";
        QTest::newRow("cashier") << "CASHIER" << QStringList{"pos", "quotes"} << "Cashier" << "#35a79c";
        QTest::newRow("inventory") << "INVENTORY_MANAGER" << QStringList{"inventory", "suppliers"}
                                   << "Inventory Manager" << "#e67e22";
        QTest::newRow("rep") << "SALES_REP" << QStringList{"salesrep", "quotes"} << "Sales Rep" << "#8e44ad";
        QTest::newRow("from the backend") << "OWNER" << QStringList{} << "OWNER" << "#727986";
    }
    void rolePresets()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, preset);
        QFETCH(QString, label);
        QFETCH(QString, colour);
        QCOMPARE(StaffLocationsController::rolePreset(role), preset);
        QCOMPARE(StaffLocationsController::roleLabel(role), label);
        QCOMPARE(StaffLocationsController::roleColor(role).name(), colour);
        // The full list of permission keys is exactly the admin preset, in the same order.
        QCOMPARE(StaffLocationsController::permissionKeys(), StaffLocationsController::rolePreset(u"ADMIN"_s));
    }

    void storedPermissions_data()
    {
        // Stored permissions are JSON array text. Array elements that are numbers come back as
        // text, and anything that is not a JSON array reads as an empty list instead of failing.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("read");
        QTest::newRow("list") << R"(["pos","sales_rep_extra"])" << QStringList{"pos", "sales_rep_extra"};
        QTest::newRow("numbers become text") << "[1,\"pos\"]" << QStringList{"1", "pos"};
        QTest::newRow("not JSON") << "pos,quotes" << QStringList{};
        QTest::newRow("an object") << R"({"pos":true})" << QStringList{};
        QTest::newRow("empty") << "" << QStringList{};
    }
    void storedPermissions()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, read);
        QCOMPARE(StaffLocationsController::permissionsOf(stored), read);
    }

    // The list holds this business's rows that are not deleted, oldest
    // first, with what the cards show.
    void staffList()
    {
        // Four rows: s2 is the newest, s1 is a minute older, "other" belongs to another business,
        // and "gone" is soft-deleted just below. Only s1 and then s2 may be listed, oldest first.
        const QDateTime t = QDateTime::currentDateTimeUtc();
        storeStaff(u"s2"_s, kBusiness, u"OWNER"_s, u"not json"_s, t);
        storeStaff(u"s1"_s, kBusiness, u"CASHIER"_s, u"[\"pos\",\"quotes\"]"_s, t.addSecs(-60));
        storeStaff(u"other"_s, u"b-other"_s, u"ADMIN"_s, u"[]"_s, t.addSecs(-120));
        storeStaff(u"gone"_s, kBusiness, u"ADMIN"_s, u"[]"_s, t.addSecs(-90));
        // The companion sets only deletedAt, and the update targets only the row with id "gone".
        StaffCompanion deleted;
        deleted.deletedAt = std::optional<QDateTime>(t);
        awaitTask(f.db->update(f.db->staff(), f.db->staff().id.equals(u"gone"_s), deleted));
        auto c = make();
        // fetchStaff reads the database into the list model that the cards bind to. Nothing is
        // listed before this call.
        awaitTask(c->fetchStaff());
        const QVariantList list = c->staffList()->entries();
        QCOMPARE(list.size(), 2);
        const QVariantMap first = list.at(0).toMap();
        QCOMPARE(first.value("id").toString(), u"s1"_s);
        QCOMPARE(first.value("permissionList").toStringList(), (QStringList{"pos", "quotes"}));
        QCOMPARE(first.value("roleLabel").toString(), u"Cashier"_s);
        // storeStaff sets no invite status, so "PENDING" here is the value the row is read back
        // with.
        QCOMPARE(first.value("invite_status").toString(), u"PENDING"_s);
        const QVariantMap second = list.at(1).toMap();
        QCOMPARE(second.value("permissionList").toStringList(), QStringList());
        // A role the controller does not know keeps its raw text as the label. Permissions stored
        // as "not json" give an empty list instead of an error.
        QCOMPARE(second.value("roleLabel").toString(), u"OWNER"_s);
        QCOMPARE(second.value("roleColor").toString(), u"#727986"_s);
        QVERIFY(second.value("user_name").isNull());
    }

    // ------------------------------------------------------------ invitations

    // Accepted: nothing is written locally, the forced pull brings the
    // backend's row before the list is read again.
    void inviteAccepted_data()
    {
        // Both 201 and 200 count as accepted.
        QTest::addColumn<int>("status");
        QTest::newRow("201") << 201;
        QTest::newRow("200") << 200;
    }
    void inviteAccepted()
    {
        QFETCH(int, status);
        // The accepted path forces a pull through the sync service, so the service must be
        // registered first.
        registerSync();
        f.backend->on("POST", "/api/staff", status, J("{'status':'success'}"));
        const QDateTime t = QDateTime::currentDateTimeUtc();
        // The pulled row has the backend's own id, "srv-1", not the UUID the client sent. Finding
        // it below shows the local row came from the pull and not from a local write.
        const QByteArray pulled =
            "{\"status\":\"success\",\"data\":[{\"id\":\"srv-1\",\"user_id\":\"u-77\",\"business_id\":\"b-42\","
            "\"role\":\"SALES_REP\",\"permissions\":[\"salesrep\"],\"user_email\":\"ngozi@example.com\","
            "\"invite_status\":\"PENDING\",\"is_active\":true,\"created_at\":\""
            + t.toString(Qt::ISODate).toUtf8() + "\",\"updated_at\":\"" + t.toString(Qt::ISODate).toUtf8()
            + "\",\"deleted_at\":null}],\"synced_at\":\"" + t.toString(Qt::ISODate).toUtf8() + "\"}";
        f.backend->on("GET", "/api/staff", 200, pulled);
        auto c = make();
        QVERIFY(awaitTask(c->addStaffMember(u"ngozi@example.com"_s, {u"salesrep"_s, u"quotes"_s}, u"SALES_REP"_s)));
        const auto posts = f.backend->requestsTo("POST", "/api/staff");
        QCOMPARE(posts.size(), 1);
        // The invitation carries the id made for it before it was sent.
        Json sent = bodyJson(posts.first());
        QVERIFY(!QUuid::fromString(QString::fromStdString(sent["id"].get<std::string>())).isNull());
        sent.erase("id");
        QCOMPARE(sent,
                 Json::parse(R"({"user_email":"ngozi@example.com","role":"SALES_REP","permissions":["salesrep","quotes"]})"));
        // At least one GET, since the forced pull may read staff more than once.
        QVERIFY(f.backend->count("GET", "/api/staff") >= 1);
        QVERIFY(f.queue().isEmpty());
        const auto rows = staffRows();
        // Exactly one row, and it carries the backend's id. No second row was written under the id
        // the client made.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, u"srv-1"_s);
        QCOMPARE(c->staffCount(), 1);
        QVERIFY(!c->isInviting());
    }

    // The backend takes the invitation while a pull of the same session is
    // under way and has already read the staff: the new member still
    // arrives before the call ends, by a pull after the running one.
    void inviteDuringRunningPull()
    {
        registerSync();
        // Every table the full pull reads is answered with empty data. Staff and the ledger get
        // their own handlers below, and the ledger's later handler is the held one the test waits
        // on.
        for (const char* path : {"categories", "subcategories", "listings", "locations", "suppliers",
                                 "inventory/ledger", "business/settings/sync"})
            f.backend->on("GET", QStringLiteral("/api/") + QLatin1String(path), 200,
                          J("{'status':'success','data':[],'synced_at':'2026-01-01T00:00:00Z'}"));
        f.backend->on("GET", "/api/business-customers", 200, J("{'status':'success','data':[]}"));
        f.backend->on("GET", "/api/business-orders/sales", 200, J("{'status':'success','data':{'items':[]}}"));
        f.backend->on("POST", "/api/staff", 201, J("{'status':'success'}"));
        const QByteArray t = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toUtf8();
        const QByteArray member =
            "{\"status\":\"success\",\"data\":[{\"id\":\"srv-1\",\"user_id\":\"u-77\",\"business_id\":\"b-42\","
            "\"role\":\"CASHIER\",\"permissions\":[\"pos\"],\"user_email\":\"ngozi@example.com\","
            "\"invite_status\":\"PENDING\",\"is_active\":true,\"created_at\":\"" + t + "\",\"updated_at\":\"" + t
            + "\",\"deleted_at\":null}],\"synced_at\":\"" + t + "\"}";
        // The running pull read the staff before the invitation; its answer
        // of the ledger is held until the invitation has been taken.
        std::atomic<int> staffReads{0};
        // The first staff read returns nothing and every later read returns the new member.
        // staffReads == 1 shows the running pull has already read staff, and == 2 at the end shows
        // that exactly one more pull read it.
        f.backend->on("GET", "/api/staff", [&staffReads, member](const RecordedRequest&) {
            return staffReads++ == 0 ? FakeResponse::json(200, J("{'status':'success','data':[]}"))
                                     : FakeResponse::json(200, member);
        });
        // The gate holds the ledger answer until it is opened, so the running pull stays stuck
        // after it has read staff.
        Gate gate;
        f.backend->on("GET", "/api/inventory/ledger",
                      gate.hold(FakeResponse::json(200, J("{'status':'success','data':[]}"))));
        // Starts a full pull. The task is kept in `running` so it stays alive while it waits at
        // the gate.
        auto running = f.sync->syncFromRemote(true);
        // Once the ledger has been asked for, the pull is blocked at the gate and has already read
        // staff.
        QTRY_VERIFY_WITH_TIMEOUT(f.backend->count("GET", "/api/inventory/ledger") == 1, 10000);
        QCOMPARE(staffReads.load(), 1);

        auto c = make();
        bool done = false;
        bool accepted = false;
        // The coroutine records the result and completion so the test can poll them. The task is
        // kept in `task` until the slot ends.
        auto run = [&]() -> QCoro::Task<void> {
            auto t = c->addStaffMember(u"ngozi@example.com"_s, {u"pos"_s}, u"CASHIER"_s);
            accepted = co_await std::move(t);
            done = true;
        };
        auto task = run();
        // Waits until the backend has taken the invitation before opening the gate, so the
        // acceptance lands while the older pull is still running.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count("POST", "/api/staff"), 1, 10000);
        // Lets the blocked pull finish. The member can only arrive through the pull that follows
        // it, which the staff read count confirms.
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(accepted);
        QCOMPARE(staffReads.load(), 2);
        const auto rows = staffRows();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().id, u"srv-1"_s);
        QCOMPARE(c->staffCount(), 1);
    }

    // Refused: the backend's message, nothing written, false.
    void inviteRefused_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // The first row's message comes from the error body. The second row's body is not JSON, so
        // the controller falls back to its own wording.
        QTest::newRow("422 with message") << 422 << J("{'status':'error','message':'User is already a member'}")
                                          << "User is already a member";
        QTest::newRow("400 without message") << 400 << QByteArray("oops") << "Failed to add staff member.";
    }
    void inviteRefused()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        f.backend->on("POST", "/api/staff", status, body);
        auto c = make();
        // A refusal returns false and writes no row and no queue entry.
        QVERIFY(!awaitTask(c->addStaffMember(u"ngozi@example.com"_s, {u"pos"_s}, u"CASHIER"_s)));
        expectMessage(u"Error"_s, message, kRed);
        QVERIFY(staffRows().isEmpty());
        QVERIFY(f.queue().isEmpty());
    }

    // Could not be made (nothing listens): a pending, inactive local row
    // without an invented user id, and its queued INSERT with the permissions as JSON text.
    void inviteQueued()
    {
        // The connection fails, so the controller takes the local path: a row plus a queued
        // INSERT.
        useDeadBackend();
        auto c = make();
        QVERIFY(awaitTask(c->addStaffMember(u"ngozi@example.com"_s, {u"pos"_s, u"quotes"_s}, u"CASHIER"_s)));
        const auto rows = staffRows();
        QCOMPARE(rows.size(), 1);
        const LocalStaff& row = rows.first();
        QCOMPARE(row.businessId, kBusiness);
        // No user id is invented for the pending row; it stays an empty string.
        QCOMPARE(row.userId, QString());
        QCOMPARE(row.userEmail.value_or(QString()), u"ngozi@example.com"_s);
        QCOMPARE(row.inviteStatus, u"PENDING"_s);
        QCOMPARE(row.isActive, false);
        QCOMPARE(row.permissions, u"[\"pos\",\"quotes\"]"_s);
        const auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().targetTable, u"staff"_s);
        QCOMPARE(queue.first().action, u"INSERT"_s);
        QCOMPARE(queue.first().recordId, row.id);
        const Json payload = payloadOf(queue.first());
        // The permissions travel in the payload as JSON text, the same text the row stores, not as
        // a JSON array.
        QCOMPARE(payload["permissions"], Json("[\"pos\",\"quotes\"]"));
        QVERIFY(payload["user_id"].is_null());
        // The push leaves the empty user id out.
        QVERIFY(!PowerSyncService::cleanPayload(payload, false).contains("user_id"));
        QCOMPARE(c->staffCount(), 1);
    }

    // A business switch (or sign-out) during the call: nothing is written
    // for either business.
    void inviteSessionChanged_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::newRow("business switched") << false;
        QTest::newRow("signed out") << true;
    }
    void inviteSessionChanged()
    {
        QFETCH(bool, signOut);
        // A 503 would normally queue the invitation. The 500 ms delay lets the session change
        // first, so an empty queue here shows the answer was dropped because the session changed.
        FakeResponse slow = FakeResponse::json(503, J("{'status':'error'}"));
        slow.delay = std::chrono::milliseconds(500);
        f.backend->on("POST", "/api/staff", [slow](const RecordedRequest&) { return slow; });
        auto c = make();
        // staffWriteFinished carries the request id at index 0 and the result at index 1.
        QSignalSpy finished(c.get(), &StaffLocationsController::staffWriteFinished);
        // Fire-and-forget: the result arrives only through the signal. The spaces around the
        // address check that it is trimmed before being sent.
        c->submitStaffInvite(u"r1"_s, u" ngozi@example.com "_s, {u"pos"_s}, u"CASHIER"_s);
        // Waits until the request has reached the backend, so the session changes while the call
        // is in flight.
        QVERIFY(f.backend->waitForRequests(1));
        if (signOut)
            SessionManager::clearSession();
        else
            signInToBusiness(u"b-other"_s);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        // The call reports false whether the business was switched or the user signed out.
        QCOMPARE(finished.first().at(1).toBool(), false);
        QVERIFY(staffRows().isEmpty());
        QVERIFY(f.queue().isEmpty());
        // The e-mail was sent trimmed.
        QCOMPARE(bodyJson(f.backend->requestsTo("POST", "/api/staff").first())["user_email"], Json("ngozi@example.com"));
    }

    // The settings page closes its staff and locations with it: a change
    // whose answer (a 5xx) arrives after the close writes nothing, queues
    // nothing and reports false.
    void closedWithSettingsPage_data()
    {
        QTest::addColumn<bool>("location");
        QTest::newRow("invitation") << false;
        QTest::newRow("new location") << true;
    }
    void closedWithSettingsPage()
    {
        QFETCH(bool, location);
        // Each row drives one kind of change, an invitation or a new location, against its own
        // POST path.
        const QString path = location ? u"/api/locations"_s : u"/api/staff"_s;
        Gate gate;
        // The gate holds a 503, which would otherwise queue the change, until after the page has
        // closed.
        f.backend->on("POST", path, gate.hold(FakeResponse::json(503, J("{'status':'error','message':'down'}"))));
        // Here the staff controller belongs to the settings page and is reached through staff(),
        // not created with make().
        BusinessSettingsController settings(nullptr, f.db);
        StaffLocationsController* c = settings.staff();
        QVERIFY(c);
        bool done = false;
        // ok starts as true, so the later check shows the change really reported false.
        bool ok = true;
        auto run = [&]() -> QCoro::Task<void> {
            auto change = location ? c->addLocationDetails(branch())
                                   : c->addStaffMember(u"ngozi@example.com"_s, {u"pos"_s}, u"CASHIER"_s);
            ok = co_await std::move(change);
            done = true;
        };
        auto task = run();
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count("POST", path), 1, 10000);
        // Closes the page after the request is out but before its answer arrives.
        settings.onClose();
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!ok);
        QVERIFY(staffRows().isEmpty());
        QVERIFY(locationRows().isEmpty());
        QVERIFY(f.queue().isEmpty());
    }

    // One invitation at a time; an invalid address sends nothing.
    void inviteOnceAndChecked()
    {
        // The 400 ms delay keeps the first invitation running while the second press arrives.
        FakeResponse slow = FakeResponse::json(201, J("{'status':'success'}"));
        slow.delay = std::chrono::milliseconds(400);
        f.backend->on("POST", "/api/staff", [slow](const RecordedRequest&) { return slow; });
        auto c = make();
        QSignalSpy finished(c.get(), &StaffLocationsController::staffWriteFinished);
        // An invalid address finishes at once, without any wait, with false and the validation
        // message. No request is sent.
        c->submitStaffInvite(u"bad"_s, u"not-an-address"_s, {}, u"CASHIER"_s);
        QCOMPARE(finished.size(), 1);
        QCOMPARE(finished.first().at(1).toBool(), false);
        QCOMPARE(Snackbar::instance()->message(), u"Please enter a valid email address."_s);
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), kRed);
        finished.clear();
        c->submitStaffInvite(u"a"_s, u"a@example.com"_s, {}, u"CASHIER"_s);
        QVERIFY(c->isInviting());
        // A second submit while one is running is ignored. Only "a" finishes and the backend sees
        // a single POST.
        c->submitStaffInvite(u"b"_s, u"b@example.com"_s, {}, u"CASHIER"_s);
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
        QCOMPARE(finished.first().at(0).toString(), u"a"_s);
        QVERIFY(finished.first().at(1).toBool());
        QCOMPARE(f.backend->count("POST", "/api/staff"), 1);
        QVERIFY(!c->isInviting());
    }

    // Edits and removals are local-first: the row changes and the change
    // is queued; the removed row leaves the list.
    void editAndRemove()
    {
        // No sync service is registered and nothing is answered. The zero request count at the end
        // shows that edits and removals never call the backend directly.
        const QDateTime t = QDateTime::currentDateTimeUtc();
        storeStaff(u"s1"_s, kBusiness, u"CASHIER"_s, u"[\"pos\"]"_s, t);
        auto c = make();
        awaitTask(c->fetchStaff());
        QCOMPARE(c->staffList()->get(0).toMap().value("role").toString(), u"CASHIER"_s);
        // Arguments are the id, the active flag (false here), the permission list and the role.
        QVERIFY(awaitTask(c->updateStaffMember(u"s1"_s, false, {u"inventory"_s, u"suppliers"_s}, u"INVENTORY_MANAGER"_s)));
        auto rows = staffRows();
        QCOMPARE(rows.first().role, u"INVENTORY_MANAGER"_s);
        QCOMPARE(rows.first().isActive, false);
        auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().action, u"UPDATE"_s);
        // The UPDATE payload carries only the changed columns: the role, the permissions as JSON
        // text, and is_active.
        Json expected = Json::object();
        expected["role"] = "INVENTORY_MANAGER";
        expected["permissions"] = "[\"inventory\",\"suppliers\"]";
        expected["is_active"] = false;
        QCOMPARE(payloadOf(queue.first()), expected);
        QCOMPARE(c->staffList()->get(0).toMap().value("role").toString(), u"INVENTORY_MANAGER"_s);

        // Removal is a soft delete. The row stays in the table with deletedAt set, leaves the
        // list, and a DELETE is queued as the second entry.
        QVERIFY(awaitTask(c->removeStaffMember(u"s1"_s)));
        QCOMPARE(c->staffCount(), 0);
        QCOMPARE(c->staffList()->count(), 0);
        QVERIFY(staffRows().first().deletedAt.has_value());
        queue = f.queue();
        QCOMPARE(queue.size(), 2);
        QCOMPARE(queue.last().action, u"DELETE"_s);
        QCOMPARE(f.backend->requests().size(), 0);
    }

    // ------------------------------------------------------------ resend

    void resend_data()
    {
        QTest::addColumn<int>("reply");   // 0 = no answer
        QTest::addColumn<bool>("registered");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("colour");
        QTest::addColumn<bool>("queued");
        QTest::newRow("200") << 200 << true << "Success" << "Invite resent successfully." << int(kGreen) << false;
        QTest::newRow("404 with message") << 404 << true << "Error" << "Failed to resend invite: Refused by the backend"
                                          << int(kRed) << false;
        // The backend, or a gateway before it, may have sent the e-mail.
        QTest::newRow("500") << 500 << true << "Not confirmed"
                             << "Could not confirm that the invite was resent. Check with the member before resending."
                             << int(kOrange) << false;
        // Only a call that never reached the backend is queued. The controller shows "Offline" and
        // adds a resend entry for the push.
        QTest::newRow("no answer") << 0 << true << "Offline"
                                   << "Resend invite queued and will be sent when network is restored." << int(kOrange)
                                   << true;
        // With no answer and no registered sync service, nothing is shown and nothing is queued.
        QTest::newRow("no answer, no sync engine") << 0 << false << "" << "" << 0 << false;
        // The backend may have sent the e-mail: nothing is queued.
        QTest::newRow("answer lost") << -1 << true << "Not confirmed"
                                     << "Could not confirm that the invite was resent. Check with the member before "
                                        "resending."
                                     << int(kOrange) << false;
    }
    void resend()
    {
        QFETCH(int, reply);
        QFETCH(bool, registered);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(int, colour);
        QFETCH(bool, queued);
        if (registered)
            registerSync();
        // Maps the reply column: 0 to Dead, a negative value to Lost, and anything else to that
        // status.
        answer(u"POST"_s, u"/api/staff/resend"_s,
               reply == 0 ? Reply::Dead : reply < 0 ? Reply::Lost : Reply::Status, reply);
        auto c = make();
        awaitTask(c->resendInvite(u"ngozi@example.com"_s));
        // An empty title in the row means no snackbar is expected at all.
        if (title.isEmpty()) {
            QVERIFY(!Snackbar::instance()->isShowing());
        } else {
            QCOMPARE(Snackbar::instance()->title(), title);
            QCOMPARE(Snackbar::instance()->message(), message);
            QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), QRgb(colour));
        }
        const auto queue = f.queue();
        QCOMPARE(queue.size(), queued ? 1 : 0);
        if (queued) {
            // A queued resend targets "staff/resend" as an INSERT with a fresh UUID as its record
            // id, and carries only the address.
            QCOMPARE(queue.first().targetTable, u"staff/resend"_s);
            QCOMPARE(queue.first().action, u"INSERT"_s);
            QVERIFY(!QUuid::fromString(queue.first().recordId).isNull());
            QCOMPARE(payloadOf(queue.first()), Json::parse(R"({"user_email":"ngozi@example.com"})"));
        }
        // Whenever some backend was reachable, the request body holds just the address.
        if (reply != 0)
            QCOMPARE(bodyJson(f.backend->requestsTo("POST", "/api/staff/resend").first()),
                     Json::parse(R"({"user_email":"ngozi@example.com"})"));
        // One press sends at most one e-mail that the backend may have
        // acted on: a push afterwards sends nothing more.
        if (reply < 0) {
            // The backend is now answered with success, yet after the push the count stays at one,
            // because the lost call left nothing in the queue.
            f.backend->on("POST", "/api/staff/resend", 200, J("{'status':'success'}"));
            f.push();
            QCOMPARE(f.backend->count("POST", "/api/staff/resend"), 1);
        }
    }

    // ------------------------------------------------------------ answers that cannot be read

    // Every change of the page (an invitation, a resend, a new, changed or
    // removed location, the settings) reaches the backend, which acts, and
    // its answer is lost or cannot be read. Pressed twice: one request, and
    // the push sends nothing after it; "could not confirm" is told (no
    // parser's words); what the change touches is read again from the
    // backend and shown.
    void unreadableAnswer_data()
    {
        QTest::addColumn<QString>("action");
        // The fault column picks one of four unreadable answers. The loop below makes every action
        // meet every fault: six actions times four faults gives 24 rows, named like "invite,
        // answer lost".
        QTest::addColumn<int>("fault");   // 0 lost, 1 504 page, 2 200 page, 3 200 nested too deep
        QTest::addColumn<QString>("message");
        const QList<QPair<QString, QString>> actions{
            {u"invite"_s, u"Could not confirm the invitation. Check the staff list before inviting again."_s},
            {u"resend"_s, u"Could not confirm that the invite was resent. Check with the member before resending."_s},
            {u"add location"_s, u"Could not confirm the new location. Check the locations before adding it again."_s},
            {u"update location"_s,
             u"Could not confirm the change of the location. Check the locations before changing it again."_s},
            {u"remove location"_s,
             u"Could not confirm the removal of the location. Check the locations before removing it again."_s},
            {u"save settings"_s, u"Could not confirm that the settings were saved. Check them before saving again."_s},
        };
        const QStringList faults{u"answer lost"_s, u"504 page"_s, u"200 page"_s, u"200 nested too deep"_s};
        for (const auto& [action, message] : actions)
            for (int fault = 0; fault < faults.size(); ++fault)
                QTest::newRow(qPrintable(action + u", "_s + faults[fault])) << action << fault << message;
    }
    void unreadableAnswer()
    {
        QFETCH(QString, action);
        QFETCH(int, fault);
        QFETCH(QString, message);
        registerSync();
        // Update and removal need an existing location. "loc-1" (Yaba) is stored directly, so
        // nothing is queued for it.
        storeLocation(u"loc-1"_s, u"Yaba"_s);
        const bool settings = action == u"save settings"_s;
        // The method and path follow from the action. For example, "save settings" becomes PUT
        // /api/business/settings and "remove location" becomes DELETE /api/locations/loc-1.
        const QString method = action == u"update location"_s   ? u"PUT"_s
                               : action == u"remove location"_s ? u"DELETE"_s
                               : settings                       ? u"PUT"_s
                                                                : u"POST"_s;
        const QString path = action == u"invite"_s              ? u"/api/staff"_s
                             : action == u"resend"_s             ? u"/api/staff/resend"_s
                             : action == u"add location"_s       ? u"/api/locations"_s
                             : settings                          ? u"/api/business/settings"_s
                                                                 : u"/api/locations/loc-1"_s;
        // The backend's records once it has acted.
        auto acted = std::make_shared<std::atomic<bool>>(false);
        auto madeId = std::make_shared<QString>();
        // Changed by the backend after the rows stored here.
        const QByteArray t = QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::ISODate).toUtf8();
        // Wraps rows in a success answer stamped with t. pulled({}) gives an empty data array.
        const auto pulled = [t](const QByteArray& rows) {
            return FakeResponse::json(200, "{\"status\":\"success\",\"data\":[" + rows + "],\"synced_at\":\"" + t + "\"}");
        };
        for (const char* table : {"categories", "subcategories", "listings", "suppliers", "inventory/ledger",
                                  "business/settings/sync"})
            f.backend->on("GET", QStringLiteral("/api/") + QLatin1String(table), 200,
                          J("{'status':'success','data':[],'synced_at':'2026-01-01T00:00:00Z'}"));
        f.backend->on("GET", "/api/business-customers", 200, J("{'status':'success','data':[]}"));
        f.backend->on("GET", "/api/business-orders/sales", 200, J("{'status':'success','data':{'items':[]}}"));
        // The staff pull shows the invited member, under the id the client sent, only after the
        // backend has acted and only for the invite action.
        f.backend->on("GET", "/api/staff", [=](const RecordedRequest&) {
            if (!*acted || action != u"invite"_s)
                return pulled({});
            return pulled("{\"id\":\"" + madeId->toUtf8() + "\",\"user_id\":\"u-77\",\"business_id\":\"b-42\","
                          "\"role\":\"CASHIER\",\"permissions\":[\"pos\"],\"user_email\":\"ngozi@example.com\","
                          "\"invite_status\":\"PENDING\",\"is_active\":true,\"created_at\":\"" + t
                          + "\",\"updated_at\":\"" + t + "\",\"deleted_at\":null}");
        });
        // After the backend acts on a location change, the pull returns the changed location. For
        // an add it has the sent id; otherwise it is "loc-1", renamed to the new name, or still
        // Yaba but with deleted_at set for a removal.
        f.backend->on("GET", "/api/locations", [=](const RecordedRequest&) {
            if (!*acted || action == u"invite"_s || action == u"resend"_s || settings)
                return pulled({});
            const QByteArray id = action == u"add location"_s ? madeId->toUtf8() : QByteArray("loc-1");
            const QByteArray name = action == u"remove location"_s ? "Yaba" : "Ikeja Branch";
            const QByteArray deleted = action == u"remove location"_s ? "\"" + t + "\"" : QByteArray("null");
            return pulled("{\"id\":\"" + id + "\",\"business_id\":\"b-42\",\"name\":\"" + name
                          + "\",\"created_at\":\"" + t + "\",\"updated_at\":\"" + t + "\",\"deleted_at\":" + deleted
                          + "}");
        });
        // Settings read back as the old name before the backend acts and as the saved name after.
        f.backend->on("GET", "/api/business/settings", [=](const RecordedRequest&) {
            return FakeResponse::json(200, *acted ? J("{'status':'success','data':{'name':'Saved Shop','subdomain':'saved'}}")
                                                  : J("{'status':'success','data':{'name':'Old Shop','subdomain':'old'}}"));
        });
        Gate gate;
        // Well-formed JSON nested 300 arrays deep. This row expects it to be reported like any
        // other unreadable answer.
        const QByteArray deep = QByteArray(300, '[') + QByteArray(300, ']');
        FakeResponse faulty = fault == 0   ? FakeResponse::json(200, J("{'status':'success'}"))
                              : fault == 1 ? FakeResponse::html("<html><h1>504 Gateway Time-out</h1></html>")
                              : fault == 2 ? FakeResponse::html("<html><body>Welcome</body></html>")
                                           : FakeResponse::json(200, deep);
        // Fault 0 is the lost answer: a success that the client never reads.
        if (fault == 0)
            faulty.cutAfter = 0;
        // Fault 1 is an HTML gateway page with status 504. Fault 2 keeps the page answer's own
        // status, which its row name gives as 200.
        if (fault == 1)
            faulty.status = 504;
        auto held = gate.hold(faulty);
        // Records the id from a JSON object body and marks the backend as having acted before
        // releasing the held answer. Pulls that follow the answer then return the backend's new
        // state.
        f.backend->on(method, path, [=](const RecordedRequest& r) {
            if (r.body.startsWith('{')) {
                const Json body = Json::parse(r.body.toStdString());
                if (body.contains("id"))
                    *madeId = QString::fromStdString(body["id"].get<std::string>());
            }
            *acted = true;
            return held(r);
        });

        // The page owns the staff controller used for every action, and its settings save is one
        // of the actions.
        BusinessSettingsController page(nullptr, f.db);
        StaffLocationsController* c = page.staff();
        awaitTask(page.fetchSettings());
        // Confirms the page starts from the old settings, so the later "Saved Shop" can only come
        // from a read after the backend acted.
        QCOMPARE(page.nameController()->text(), u"Old Shop"_s);
        LocationFormController form;
        // The form edits loc-1 for an update and adds a new location otherwise. Only the add and
        // update actions save through it.
        if (action == u"update location"_s)
            form.start(c, QVariantMap{{"id", "loc-1"}, {"name", "Yaba"}}, QVariant());
        else
            form.start(c, QVariant(), QVariant());
        Snackbar::instance()->dismiss();
        bool done = false;
        // Issues the action once. It is pressed a second time while the first call is held at the
        // gate.
        const auto press = [&] {
            if (action == u"invite"_s)
                c->submitStaffInvite(u"r"_s, u"ngozi@example.com"_s, {u"pos"_s}, u"CASHIER"_s);
            else if (action == u"resend"_s)
                c->startResendInvite(u"ngozi@example.com"_s);
            else if (action == u"remove location"_s)
                c->submitLocationRemoval(u"r"_s, u"loc-1"_s);
            else if (settings)
                page.startSave();
            else
                form.save(u"Ikeja Branch"_s, u"4 Allen Avenue"_s, QString());
        };
        QSignalSpy staffDone(c, &StaffLocationsController::staffWriteFinished);
        QSignalSpy locationDone(c, &StaffLocationsController::locationWriteFinished);
        press();
        // The first press must reach the backend before the second one, so that the second
        // overlaps it.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(method, path), 1, 10000);
        press();   // while the first runs
        gate.open();
        // Waits for each action's own end. A resend has no finish signal, so it relies on the wait
        // for its message just below.
        if (action == u"invite"_s)
            QTRY_COMPARE_WITH_TIMEOUT(staffDone.size(), 1, 10000);
        else if (action == u"remove location"_s)
            QTRY_COMPARE_WITH_TIMEOUT(locationDone.size(), 1, 10000);
        else if (settings)
            QTRY_VERIFY_WITH_TIMEOUT(!page.isSaving(), 10000);
        else if (action != u"resend"_s)
            QTRY_VERIFY_WITH_TIMEOUT(!form.isSaving(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), message, 10000);
        Q_UNUSED(done);
        QCOMPARE(Snackbar::instance()->title(), u"Not confirmed"_s);
        // The message must not leak parser wording such as "json" or "parse".
        QVERIFY(!Snackbar::instance()->message().contains(u"json"_s, Qt::CaseInsensitive));
        QVERIFY(!Snackbar::instance()->message().contains(u"parse"_s, Qt::CaseInsensitive));
        // Nothing kept for the push: it sends nothing more.
        QVERIFY(f.queue().isEmpty());
        f.push();
        QCOMPARE(f.backend->count(method, path), 1);
        // What the change touched, as the backend holds it now.
        if (action == u"invite"_s) {
            QTRY_COMPARE_WITH_TIMEOUT(c->staffCount(), 1, 10000);
            // The listed member has the id the client generated, because the pull returns the
            // backend's record under that id.
            QCOMPARE(c->staffMembers().first().id, *madeId);
        } else if (action == u"add location"_s || action == u"update location"_s) {
            QTRY_VERIFY_WITH_TIMEOUT(c->locationList()->count() >= 1, 10000);
            QStringList names;
            for (const QVariant& l : c->locationList()->entries())
                names << l.toMap().value("name").toString();
            QVERIFY2(names.contains(u"Ikeja Branch"_s), qPrintable(names.join(u',')));
            // When editing, the old name Yaba must be gone from the list.
            QVERIFY(!form.editing() || !names.contains(u"Yaba"_s));
        } else if (action == u"remove location"_s) {
            QTRY_COMPARE_WITH_TIMEOUT(c->locationCount(), 0, 10000);
        } else if (settings) {
            QTRY_COMPARE_WITH_TIMEOUT(page.nameController()->text(), u"Saved Shop"_s, 10000);
        }
        // Closes the form so nothing is left running when the slot ends.
        form.close();
    }

    // An invitation or a new location that could not be sent while the
    // member moved to another business: kept for the user and business it
    // was made in, nothing shown in the next one, nothing sent with its
    // token; back in its own business the push sends it once, with its id.
    void keptForItsOwner_data()
    {
        QTest::addColumn<bool>("staff");
        QTest::newRow("invitation") << true;
        QTest::newRow("new location") << false;
    }
    void keptForItsOwner()
    {
        QFETCH(bool, staff);
        registerSync();
        const QString path = staff ? u"/api/staff"_s : u"/api/locations"_s;
        // The call cannot connect, so the change is queued. The switch below happens while that
        // call is being tried.
        useDeadBackend();
        auto c = make();
        QSignalSpy finished(c.get(), staff ? &StaffLocationsController::staffWriteFinished
                                           : &StaffLocationsController::locationWriteFinished);
        bool done = false;
        // Receives the controller, the flag and the completion variable as parameters; the
        // coroutine awaits the change and then sets done.
        auto run = [](StaffLocationsController* c, bool staff, bool& done) -> QCoro::Task<void> {
            auto change = staff ? c->addStaffMember(u"ngozi@example.com"_s, {u"pos"_s}, u"CASHIER"_s)
                                : c->addLocationDetails(branch());
            co_await std::move(change);
            done = true;
        };
        auto task = run(c.get(), staff, done);
        // The request is on its way (it cannot connect) when the member
        // switches.
        signInToBusiness(u"b-other"_s);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // Nothing is shown to the business the member switched to.
        QVERIFY(!Snackbar::instance()->isShowing());
        const auto queue = f.queue();
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().targetTable, staff ? u"staff"_s : u"locations"_s);
        // SyncQueueOwners records, for each queue row id, the user and business that were signed
        // in when the change was made. That is "u1" in b-42, not the later business.
        const QHash<qint64, QueueOwner> owners
            = awaitTask(f.db->run([](DatabaseExecutor& ex) { return SyncQueueOwners::read(ex); }));
        QCOMPARE(owners.value(queue.first().id), (QueueOwner{u"u1"_s, kBusiness}));
        if (staff)
            QCOMPARE(staffRows().first().businessId, kBusiness);
        else
            QCOMPARE(locationRows().first().businessId, kBusiness);

        // In the next business the push holds it.
        qputenv("VENDROVA_API_URL", f.backend->apiUrl().toUtf8());
        InstallationSettings::reload();
        f.backend->on("POST", path, 201, J("{'status':'success'}"));
        f.push();
        QCOMPARE(f.backend->count("POST", path), 0);
        // Back in its own business it goes once, with the id it was made with.
        signInToBusiness();
        // Signed in to b-42 again, the push sends the row once, with the record id the queue kept,
        // and then empties the queue.
        QVERIFY(f.push());
        QCOMPARE(f.backend->count("POST", path), 1);
        QCOMPARE(QString::fromStdString(bodyJson(f.backend->requestsTo("POST", path).first())["id"].get<std::string>()),
                 queue.first().recordId);
        QVERIFY(f.queue().isEmpty());
    }

    // One writer per location: an older change that still waits in the
    // queue, and a newer one made later: the newer joins the queue behind
    // it and the backend ends with the newer.
    void olderQueuedThenNewer_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::newRow("newer name") << false;
        QTest::newRow("removal") << true;
    }
    void olderQueuedThenNewer()
    {
        QFETCH(bool, removal);
        registerSync();
        storeLocation(u"loc-1"_s, u"Yaba"_s);
        // The older change, which could not be sent.
        useDeadBackend();
        auto c = make();
        StaffLocationsController::LocationInput older = branch();
        older.name = u"Older name"_s;
        QVERIFY(awaitTask(c->updateLocationDetails(u"loc-1"_s, older)));
        QCOMPARE(f.queue().size(), 1);
        // The newer, with the backend reachable again.
        qputenv("VENDROVA_API_URL", f.backend->apiUrl().toUtf8());
        InstallationSettings::reload();
        // From here on, PUT and DELETE on any location succeed.
        for (const char* verb : {"PUT", "DELETE"})
            f.backend->onPrefix(QLatin1String(verb), u"/api/locations/"_s, [](const RecordedRequest&) {
                return FakeResponse::json(200, J("{'status':'success'}"));
            });
        // loc-1 already has a queued change, so the newer change goes to the queue behind it
        // instead of calling the backend. The order of the pushed requests confirms this.
        QVERIFY(removal ? awaitTask(c->removeLocationDetails(u"loc-1"_s))
                        : awaitTask(c->updateLocationDetails(u"loc-1"_s, branch())));
        QVERIFY(f.push());
        QStringList sent;
        // Each non-GET request becomes "METHOD name". A DELETE has no body, which gives "DELETE ".
        for (const RecordedRequest& r : f.backend->requests())
            if (r.method != u"GET"_s)
                sent << r.method + u" "_s
                            + (r.body.isEmpty() ? QString()
                                                : QString::fromStdString(bodyJson(r).value("name", Json("")).get<std::string>()));
        // The older change reaches the backend first, so the backend ends with the newer one.
        QCOMPARE(sent, removal ? (QStringList{u"PUT Older name"_s, u"DELETE "_s})
                               : (QStringList{u"PUT Older name"_s, u"PUT Ikeja Branch"_s}));
    }

    // A member without an e-mail is resent with an empty address, as the
    // card passes it; a second resend of one address while the first runs
    // does nothing.
    void resendEmptyAndOnce()
    {
        FakeResponse slow = FakeResponse::json(200, J("{'status':'success'}"));
        slow.delay = std::chrono::milliseconds(400);
        f.backend->on("POST", "/api/staff/resend", [slow](const RecordedRequest&) { return slow; });
        auto c = make();
        // Two presses with an empty address. The second arrives while the first is still held by
        // the delay, so it does nothing.
        c->startResendInvite(QString());
        c->startResendInvite(QString());
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), u"Invite resent successfully."_s, 10000);
        QCOMPARE(f.backend->count("POST", "/api/staff/resend"), 1);
        // The empty address is sent as an empty string, not left out.
        QCOMPARE(bodyJson(f.backend->requestsTo("POST", "/api/staff/resend").first()), Json::parse(R"({"user_email":""})"));
        // Once it has ended, the address can be resent again.
        Snackbar::instance()->dismiss();
        // Once the first resend has ended, the same address goes out again, making the count two.
        awaitTask(c->resendInvite(QString()));
        QCOMPARE(f.backend->count("POST", "/api/staff/resend"), 2);
    }

    // ------------------------------------------------------------ locations

    void addLocation_data()
    {
        // Only "no answer" keeps a local row and a queued INSERT. A 502 reports false and keeps
        // nothing, and an accepted call writes nothing locally.
        QTest::addColumn<int>("reply");   // 0 = no answer
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("local");
        QTest::newRow("201") << 201 << true << false;
        QTest::newRow("200") << 200 << true << false;
        QTest::newRow("422") << 422 << false << false;
        QTest::newRow("502: not confirmed, nothing kept") << 502 << false << false;
        QTest::newRow("no answer") << 0 << true << true;
    }
    void addLocation()
    {
        QFETCH(int, reply);
        QFETCH(bool, result);
        QFETCH(bool, local);
        answer(u"POST"_s, u"/api/locations"_s, reply == 0 ? Reply::Dead : Reply::Status, reply);
        auto c = make();
        QCOMPARE(awaitTask(c->addLocationDetails(branch())), result);
        if (reply != 0) {
            const auto posts = f.backend->requestsTo("POST", "/api/locations");
            QCOMPARE(posts.size(), 1);
            Json sent = bodyJson(posts.first());
            // The client makes the location's id, a UUID, before the call.
            const QString sentId = QString::fromStdString(sent["id"].get<std::string>());
            QVERIFY(!QUuid::fromString(sentId).isNull());
            // A row kept for the push has the id the call carried.
            if (local)
                QCOMPARE(locationRows().first().id, sentId);
            sent.erase("id");
            // The POST adds business_id and is_default to the input's fields.
            QCOMPARE(sent,
                     Json::parse(R"({"business_id":"b-42","name":"Ikeja Branch","address":"4 Allen Avenue",)"
                                 R"("phone":"+2348030000000","is_primary":true,"is_default":true,"country_id":161,)"
                                 R"("state_id":306,"city_id":76754,"latitude":6.6018,"longitude":3.3515})"));
        }
        // A 422 shows the backend's own message in red.
        if (reply == 422)
            expectMessage(u"Error"_s, u"Refused by the backend"_s, kRed);
        const auto rows = locationRows();
        QCOMPARE(rows.size(), local ? 1 : 0);
        const auto queue = f.queue();
        QCOMPARE(queue.size(), local ? 1 : 0);
        if (local) {
            QCOMPARE(rows.first().name, u"Ikeja Branch"_s);
            QCOMPARE(rows.first().businessId, kBusiness);
            QCOMPARE(queue.first().action, u"INSERT"_s);
            const Json payload = payloadOf(queue.first());
            QCOMPARE(payload["country_id"], Json(161));
            QCOMPARE(payload["latitude"], Json(6.6018));
            QCOMPARE(payload["is_default"], Json(true));
            QCOMPARE(c->locationCount(), 1);
        }
    }

    void updateLocation_data()
    {
        QTest::addColumn<int>("reply");   // 0 = no answer
        // waiting means the location's creation is still queued.
        QTest::addColumn<bool>("waiting");   // its creation still queued
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("local");
        QTest::newRow("200") << 200 << false << true << false;
        QTest::newRow("201 is accepted too") << 201 << false << true << false;
        QTest::newRow("404") << 404 << false << false << false;
        QTest::newRow("500: not confirmed, nothing kept") << 500 << false << false << false;
        QTest::newRow("no answer") << 0 << false << true << true;
        // With the creation still queued, the update is not sent at all. It is written locally and
        // queued behind the creation, and reports true.
        QTest::newRow("creation still queued") << 200 << true << true << true;
    }
    void updateLocation()
    {
        QFETCH(int, reply);
        QFETCH(bool, waiting);
        QFETCH(bool, result);
        QFETCH(bool, local);
        storeLocation(u"loc-1"_s, u"Old name"_s);
        // Simulates a creation of loc-1 that has not been pushed yet.
        if (waiting)
            f.enqueue(u"locations"_s, u"INSERT"_s, u"loc-1"_s, R"({"name":"Old name"})");
        // A prefix answer, so PUT /api/locations/loc-1 is matched.
        answer(u"PUT"_s, u"/api/locations/"_s, reply == 0 ? Reply::Dead : Reply::Status, reply);
        auto c = make();
        QCOMPARE(awaitTask(c->updateLocationDetails(u"loc-1"_s, branch())), result);
        if (reply != 0 && !waiting) {
            const auto puts = f.backend->requestsTo("PUT", "/api/locations/loc-1");
            QCOMPARE(puts.size(), 1);
            // Unlike the POST, the PUT body carries no business_id.
            QVERIFY(!bodyJson(puts.first()).contains("business_id"));
            QCOMPARE(bodyJson(puts.first())["name"], Json("Ikeja Branch"));
        }
        if (waiting)
            QCOMPARE(f.backend->requests().size() - f.backend->count("GET", "/api/locations"), 0);
        if (reply == 404)
            expectMessage(u"Error"_s, u"Refused by the backend"_s, kRed);
        // The name changes only when the change is kept locally. An accepted 200 leaves "Old
        // name", since no sync service is registered here to pull the backend's version.
        QCOMPARE(locationRows().first().name, local ? u"Ikeja Branch"_s : u"Old name"_s);
        const auto queue = f.queue();
        // The queue holds one UPDATE when the change is kept, plus the simulated INSERT when
        // waiting.
        QCOMPARE(queue.size(), (local ? 1 : 0) + (waiting ? 1 : 0));
        if (local) {
            QCOMPARE(queue.last().action, u"UPDATE"_s);
            QCOMPARE(payloadOf(queue.last())["city_id"], Json(76754));
        }
    }

    void removeLocation_data()
    {
        QTest::addColumn<int>("reply");   // 0 = no answer
        QTest::addColumn<bool>("waiting");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("deleted");
        QTest::addColumn<bool>("queued");
        // Unlike an accepted update, an accepted removal marks the local row deleted, with nothing
        // queued.
        QTest::newRow("200: deleted, nothing queued") << 200 << false << true << true << false;
        QTest::newRow("403: kept") << 403 << false << false << false << false;
        QTest::newRow("500: not confirmed, nothing queued") << 500 << false << false << false << false;
        QTest::newRow("no answer: queued") << 0 << false << true << true << true;
        QTest::newRow("creation still queued") << 200 << true << true << true << true;
    }
    void removeLocation()
    {
        QFETCH(int, reply);
        QFETCH(bool, waiting);
        QFETCH(bool, result);
        QFETCH(bool, deleted);
        QFETCH(bool, queued);
        // Two locations, so the check on the untouched loc-2 shows that only the target changes.
        storeLocation(u"loc-1"_s, u"Yaba"_s);
        storeLocation(u"loc-2"_s, u"Lekki"_s);
        if (waiting)
            f.enqueue(u"locations"_s, u"INSERT"_s, u"loc-1"_s, R"({"name":"Yaba"})");
        answer(u"DELETE"_s, u"/api/locations/"_s, reply == 0 ? Reply::Dead : Reply::Status, reply);
        auto c = make();
        awaitTask(c->fetchLocations());
        QCOMPARE(c->locationCount(), 2);
        QCOMPARE(awaitTask(c->removeLocationDetails(u"loc-1"_s)), result);
        // A DELETE goes out only when the backend is reachable and no creation of loc-1 is
        // waiting.
        QCOMPARE(f.backend->count("DELETE", "/api/locations/loc-1"), reply != 0 && !waiting ? 1 : 0);
        if (reply == 403)
            expectMessage(u"Error"_s, u"Refused by the backend"_s, kRed);
        const auto rows = locationRows();
        QCOMPARE(rows.first().deletedAt.has_value(), deleted);
        QVERIFY(!rows.last().deletedAt.has_value());
        // The count drops from 2 to 1 only when loc-1 was marked deleted.
        QCOMPARE(c->locationCount(), deleted ? 1 : 2);
        const auto queue = f.queue();
        QCOMPARE(queue.size(), (queued ? 1 : 0) + (waiting ? 1 : 0));
        if (queued)
            QCOMPARE(queue.last().action, u"DELETE"_s);
    }

    // A location change whose read of the queue fails while the member moves
    // to another business or signs out: nothing is sent (with the next
    // session's token) and nothing is written.
    void locationChangeAfterFailedQueueRead_data()
    {
        QTest::addColumn<bool>("removal");
        QTest::addColumn<bool>("signOut");
        QTest::newRow("edit, business switched") << false << false;
        QTest::newRow("edit, signed out") << false << true;
        QTest::newRow("removal, business switched") << true << false;
        QTest::newRow("removal, signed out") << true << true;
    }
    void locationChangeAfterFailedQueueRead()
    {
        QFETCH(bool, removal);
        QFETCH(bool, signOut);
        storeLocation(u"loc-1"_s, u"Yaba"_s);
        // A 200 answer is ready, so any request that did go out would succeed. The zero count
        // below shows none was sent.
        answer(removal ? u"DELETE"_s : u"PUT"_s, u"/api/locations/"_s, Reply::Status, 200);
        // Renames a table through raw SQL. Moving the sync queue aside makes the controller's read
        // of it fail.
        const auto renameQueue = [this](const char* from, const char* to) {
            awaitTask(f.db->run([from, to](DatabaseExecutor& ex) {
                ex.execute(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(QLatin1String(from), QLatin1String(to)));
            }));
        };
        renameQueue("sync_queue", "sync_queue_away");
        auto c = make();
        bool done = false;
        bool ok = true;
        auto run = [&]() -> QCoro::Task<void> {
            auto change = removal ? c->removeLocationDetails(u"loc-1"_s) : c->updateLocationDetails(u"loc-1"_s, branch());
            ok = co_await std::move(change);
            done = true;
        };
        auto task = run();
        // The change has not finished at once; it is still waiting on the database when the
        // session changes.
        QVERIFY(!done);
        if (signOut)
            SessionManager::clearSession();
        else
            signInToBusiness(u"b-other"_s);
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // Puts the queue table back so f.queue() and teardown can read it.
        renameQueue("sync_queue_away", "sync_queue");
        QVERIFY(!ok);
        QCOMPARE(f.backend->count(removal ? "DELETE" : "PUT", "/api/locations/loc-1"), 0);
        const auto rows = locationRows();
        QCOMPARE(rows.first().name, u"Yaba"_s);
        QVERIFY(!rows.first().deletedAt.has_value());
        QVERIFY(f.queue().isEmpty());
    }

    // The backend's records by id (a numeric id by its text), for the cards
    // and the form.
    void locationDetails()
    {
        // Only the element with the numeric id 7 can be kept. It is stored under the key "7", and
        // the text element, the object without an id and the null id are skipped.
        f.backend->on("GET", "/api/locations", 200,
                      J("{'status':'success','data':[{'id':7,'name':'Main','is_default':true,'city':'Ikeja'},"
                        "'junk',{'name':'no id'},{'id':null}]}"));
        auto c = make();
        // There are no details before the first fetch.
        QVERIFY(c->locationDetails().isEmpty());
        awaitTask(c->fetchLocations());
        const QVariantMap details = c->locationDetails();
        QCOMPARE(details.keys(), QStringList{u"7"_s});
        QCOMPARE(details.value("7").toMap().value("city").toString(), u"Ikeja"_s);
        QCOMPARE(details.value("7").toMap().value("is_default").toBool(), true);
        // The details are kept between reads (each card looks its own up):
        // a later answer replaces them.
        f.backend->on("GET", "/api/locations", 200,
                      J("{'status':'success','data':[{'id':7,'name':'Main','city':'Yaba'},{'id':'8','name':'Annex'}]}"));
        awaitTask(c->fetchLocations());
        QCOMPARE(c->locationDetails().keys(), (QStringList{u"7"_s, u"8"_s}));
        QCOMPARE(c->locationDetails().value("7").toMap().value("city").toString(), u"Yaba"_s);
    }

    // ------------------------------------------------------------ the form

    void formAddDefaults_data()
    {
        QTest::addColumn<bool>("firstLocation");
        QTest::newRow("first location") << true;
        QTest::newRow("more locations") << false;
    }
    void formAddDefaults()
    {
        QFETCH(bool, firstLocation);
        // Two countries are offered. The form settles on Nigeria and sends its id, 161, to the
        // states look-up.
        f.backend->on("GET", "/api/geo/countries", 200,
                      J("{'status':'success','data':[{'id':83,'name':'Ghana','iso2':'GH'},{'id':161,'name':'Nigeria','iso2':'NG'}]}"));
        f.backend->on("GET", "/api/geo/states", 200, J("{'status':'success','data':[{'id':306,'name':'Lagos'}]}"));
        // With one location already stored, a new one is not primary by default; the very first
        // location is.
        if (!firstLocation)
            storeLocation(u"loc-1"_s, u"Yaba"_s);
        auto c = make();
        // Loads the locations so the form can tell whether this would be the first one.
        awaitTask(c->fetchLocations());
        LocationFormController form;
        form.start(c.get(), QVariant(), QVariant());
        QVERIFY(!form.editing());
        QCOMPARE(form.isPrimary(), firstLocation);
        QTRY_COMPARE_WITH_TIMEOUT(form.stateItems()->count(), 1, 10000);
        QCOMPARE(form.countryName(), u"Nigeria"_s);
        QCOMPARE(f.backend->requestsTo("GET", "/api/geo/states").first().query.value("country_id"), u"161"_s);
        QCOMPARE(form.stateHint(), u"Select state"_s);
        QCOMPARE(form.cityHint(), u"Select state first"_s);
        // With no coordinates set, both values read "None".
        QCOMPARE(form.coordinatesText(), u"Lat: None | Lng: None"_s);
        QVERIFY(!form.coordinatesSet());
    }

    // The country's id goes to the states look-up as the answer wrote it,
    // an integer beyond the signed range too (it went as a negative number).
    void formCountryIds_data()
    {
        QTest::addColumn<QByteArray>("id");
        QTest::addColumn<QString>("sent");
        // The countries answer is built with J, so the text row's single quotes become a JSON
        // string. The id must reach the query exactly as the answer wrote it, including 2^63 and
        // 2^64−1.
        QTest::newRow("integer") << QByteArray("161") << "161";
        QTest::newRow("text") << QByteArray("'NG-161'") << "NG-161";
        QTest::newRow("fraction") << QByteArray("16.5") << "16.5";
        QTest::newRow("largest signed") << QByteArray("9223372036854775807") << "9223372036854775807";
        QTest::newRow("beyond signed") << QByteArray("9223372036854775808") << "9223372036854775808";
        QTest::newRow("largest unsigned") << QByteArray("18446744073709551615") << "18446744073709551615";
    }
    void formCountryIds()
    {
        QFETCH(QByteArray, id);
        QFETCH(QString, sent);
        f.backend->on("GET", "/api/geo/countries", 200,
                      J("{'status':'success','data':[{'id':") + J(id.constData()) + J(",'name':'Nigeria','iso2':'NG'}]}"));
        f.backend->on("GET", "/api/geo/states", 200, J("{'status':'success','data':[{'id':306,'name':'Lagos'}]}"));
        auto c = make();
        LocationFormController form;
        form.start(c.get(), QVariant(), QVariant());
        QTRY_COMPARE_WITH_TIMEOUT(form.stateItems()->count(), 1, 10000);
        QCOMPARE(f.backend->requestsTo("GET", "/api/geo/states").first().query.value("country_id"), sent);
    }

    void formEdit_data()
    {
        QTest::addColumn<bool>("withDetails");
        QTest::newRow("with the backend's record") << true;
        QTest::newRow("without") << false;
    }
    void formEdit()
    {
        QFETCH(bool, withDetails);
        f.backend->on("GET", "/api/geo/countries", 200,
                      J("{'status':'success','data':[{'id':161,'name':'Nigeria','iso2':'NG'}]}"));
        f.backend->on("GET", "/api/geo/states", 200, J("{'status':'success','data':[{'id':306,'name':'Lagos'}]}"));
        f.backend->on("GET", "/api/geo/cities", 200, J("{'status':'success','data':[{'id':76754,'name':'Ikeja'}]}"));
        auto c = make();
        LocationFormController form;
        // A list row with a null phone. The details give latitude as text and longitude as a
        // number, and both come out as six-decimal numbers.
        const QVariantMap row{{"id", "loc-1"}, {"name", "Ikeja"}, {"address", "4 Allen"}, {"phone", QVariant()}};
        const QVariantMap details{{"id", "loc-1"}, {"latitude", "6.6018"}, {"longitude", 3.3515}, {"is_primary", false},
                                  {"is_default", true}, {"country_id", 161}, {"country", "Nigeria"},
                                  {"state_id", 306}, {"state", "Lagos"}, {"city_id", 76754}, {"city", "Ikeja"}};
        form.start(c.get(), row, withDetails ? QVariant(details) : QVariant());
        QVERIFY(form.editing());
        if (withDetails) {
            // The details say is_primary false but is_default true, and the form still shows the
            // location as primary.
            QVERIFY(form.isPrimary());
            QCOMPARE(form.countryName(), u"Nigeria"_s);
            QCOMPARE(form.stateName(), u"Lagos"_s);
            QCOMPARE(form.cityName(), u"Ikeja"_s);
            QCOMPARE(form.coordinatesText(), u"Lat: 6.601800 | Lng: 3.351500"_s);
            QVERIFY(form.coordinatesSet());
            // Its states and cities are loaded; the choices stay.
            QTRY_COMPARE_WITH_TIMEOUT(form.cityItems()->count(), 1, 10000);
            QCOMPARE(form.stateItems()->count(), 1);
            QCOMPARE(form.stateName(), u"Lagos"_s);
            QCOMPARE(form.cityName(), u"Ikeja"_s);
        } else {
            // Without details, the countries load but no country is chosen, so no states are
            // looked up.
            QTRY_VERIFY_WITH_TIMEOUT(f.backend->count("GET", "/api/geo/countries") == 1, 10000);
            QTRY_COMPARE_WITH_TIMEOUT(form.countryItems()->count(), 1, 10000);
            QVERIFY(!form.isPrimary());
            QCOMPARE(form.countryName(), QString());
            QVERIFY(!form.coordinatesSet());
            QCOMPARE(f.backend->count("GET", "/api/geo/states"), 0);
        }
    }

    // Choosing another country clears the state and city; a city with
    // coordinates moves the pin only while none is set; the save sends
    // integer ids only.
    void formChoicesAndSave()
    {
        // Ghana's id is the text "gh". The save below must leave it out because it is not an
        // integer.
        f.backend->on("GET", "/api/geo/countries", 200,
                      J("{'status':'success','data':[{'id':161,'name':'Nigeria','iso2':'NG'},{'id':'gh','name':'Ghana','iso2':'GH'}]}"));
        // The states answer depends on the country_id query: 161 gets Lagos and anything else gets
        // Greater Accra.
        f.backend->on("GET", "/api/geo/states", [](const RecordedRequest& r) {
            return FakeResponse::json(200, r.query.value("country_id") == u"161"_s
                                               ? J("{'status':'success','data':[{'id':306,'name':'Lagos'}]}")
                                               : J("{'status':'success','data':[{'id':48,'name':'Greater Accra'}]}"));
        });
        // Ikeja's longitude is given as text and is still read as a coordinate.
        f.backend->on("GET", "/api/geo/cities", 200,
                      J("{'status':'success','data':[{'id':76754,'name':'Ikeja','latitude':6.6018,'longitude':'3.3515'},"
                        "{'id':76790,'name':'Lagos','latitude':6.4541,'longitude':3.3947}]}"));
        f.backend->on("POST", "/api/locations", 201, J("{'status':'success'}"));
        auto c = make();
        LocationFormController form;
        QSignalSpy saved(&form, &LocationFormController::saved);
        form.start(c.get(), QVariant(), QVariant());
        QTRY_COMPARE_WITH_TIMEOUT(form.stateItems()->count(), 1, 10000);
        form.chooseState(u"Lagos"_s);
        QTRY_COMPARE_WITH_TIMEOUT(form.cityItems()->count(), 2, 10000);
        // The first city with coordinates sets the pin. The next city, below, leaves it where it
        // is.
        form.chooseCity(u"Ikeja"_s);
        QCOMPARE(form.coordinatesText(), u"Lat: 6.601800 | Lng: 3.351500"_s);
        form.chooseCity(u"Lagos"_s);
        QCOMPARE(form.coordinatesText(), u"Lat: 6.601800 | Lng: 3.351500"_s);   // kept
        // Setting the pin by hand replaces the coordinates.
        form.setPin(6.5, 3.4);
        QCOMPARE(form.coordinatesText(), u"Lat: 6.500000 | Lng: 3.400000"_s);

        // A blank name calls nothing.
        QVERIFY(!awaitTask(form.saveTask(u"   "_s, {}, {})));
        QCOMPARE(Snackbar::instance()->message(), u"Location Name is required"_s);
        QCOMPARE(f.backend->count("POST", "/api/locations"), 0);

        // Choosing another country reloads the states and clears the chosen state and city. The
        // city hint goes back to "Select state first".
        form.chooseCountry(u"Ghana"_s);
        QTRY_COMPARE_WITH_TIMEOUT(form.stateItems()->count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(form.stateName(), QString(), 10000);
        QCOMPARE(form.stateItems()->get(0).toMap().value("name").toString(), u"Greater Accra"_s);
        QCOMPARE(form.cityName(), QString());
        QCOMPARE(form.cityItems()->count(), 0);
        QCOMPARE(form.cityHint(), u"Select state first"_s);

        // The name and address are sent trimmed, with an empty phone. No country or state id is
        // sent because Ghana's id is text and the state was cleared.
        QVERIFY(awaitTask(form.saveTask(u" Osu "_s, u" 1 Oxford St "_s, u""_s)));
        const Json body = bodyJson(f.backend->requestsTo("POST", "/api/locations").first());
        QCOMPARE(body["name"], Json("Osu"));
        QCOMPARE(body["address"], Json("1 Oxford St"));
        QVERIFY(!body.contains("country_id"));   // "gh" is not an integer
        QVERIFY(!body.contains("state_id"));
        QCOMPARE(body["latitude"], Json(6.5));
        QCOMPARE(body["is_primary"], Json(true));   // the first location
        QCOMPARE(saved.size(), 1);
        expectMessage(u"Success"_s, u"Location added successfully"_s, kGreen);
        QVERIFY(!form.isSaving());
    }

    // A refused save leaves the form open and usable; a form closed during
    // the save shows nothing.
    void formSaveRefusedOrClosed()
    {
        f.backend->on("GET", "/api/geo/countries", 200, J("{'status':'success','data':[]}"));
        // A refusal with the backend's message, which the form shows while staying open.
        f.backend->on("PUT", "/api/locations/loc-1", 422, J("{'status':'error','message':'Name taken'}"));
        auto c = make();
        LocationFormController form;
        QSignalSpy saved(&form, &LocationFormController::saved);
        form.start(c.get(), QVariantMap{{"id", "loc-1"}, {"name", "Yaba"}}, QVariant());
        QVERIFY(!awaitTask(form.saveTask(u"Yaba"_s, {}, {})));
        QCOMPARE(saved.size(), 0);
        QVERIFY(!form.isSaving());
        expectMessage(u"Error"_s, u"Name taken"_s, kRed);

        // A delayed success, so the close happens while this save is still running.
        FakeResponse slow = FakeResponse::json(200, J("{'status':'success'}"));
        slow.delay = std::chrono::milliseconds(400);
        f.backend->on("PUT", "/api/locations/loc-1", [slow](const RecordedRequest&) { return slow; });
        Snackbar::instance()->dismiss();
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            auto save = form.saveTask(u"Yaba"_s, {}, {});
            co_await std::move(save);
            done = true;
        };
        auto task = run();
        // The form counts as saving as soon as the save starts.
        QVERIFY(form.isSaving());
        form.save(u"Yaba"_s, {}, {});   // a second press does nothing
        form.close();
        // Closing clears the busy state at once, even though the request is still running.
        QVERIFY(!form.isSaving());   // the closed dialog is busy no more
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        // Two PUTs: the refused one and this one. The second press added none.
        QCOMPARE(f.backend->count("PUT", "/api/locations/loc-1"), 2);
        // A form closed during its save emits no saved signal and shows no message.
        QCOMPARE(saved.size(), 0);
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // Only the latest states look-up fills the list.
    void formLatestStatesWin()
    {
        f.backend->on("GET", "/api/geo/countries", 200,
                      J("{'status':'success','data':[{'id':161,'name':'Nigeria','iso2':'NG'},{'id':83,'name':'Ghana','iso2':'GH'}]}"));
        // Nigeria's states come back 600 ms late, so Ghana's answer arrives first.
        f.backend->on("GET", "/api/geo/states", [](const RecordedRequest& r) {
            FakeResponse answer = FakeResponse::json(200, r.query.value("country_id") == u"161"_s
                                                              ? J("{'status':'success','data':[{'id':306,'name':'Lagos'}]}")
                                                              : J("{'status':'success','data':[{'id':48,'name':'Greater Accra'}]}"));
            if (r.query.value("country_id") == u"161"_s)
                answer.delay = std::chrono::milliseconds(600);
            return answer;
        });
        auto c = make();
        LocationFormController form;
        form.start(c.get(), QVariant(), QVariant());
        QTRY_COMPARE_WITH_TIMEOUT(form.countryItems()->count(), 2, 10000);
        // Choosing Ghana while Nigeria's look-up is still running must leave Ghana's states in the
        // list.
        form.chooseCountry(u"Ghana"_s);   // while Nigeria's states are on their way
        QTRY_COMPARE_WITH_TIMEOUT(f.backend->count("GET", "/api/geo/states"), 2, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(form.stateItems()->count(), 1, 10000);
        // 900 ms is longer than the 600 ms delay, so Nigeria's late answer has arrived. The list
        // must still hold Greater Accra.
        QTest::qWait(900);   // Nigeria's late answer has arrived by now
        QCOMPARE(form.stateItems()->get(0).toMap().value("name").toString(), u"Greater Accra"_s);
        QCOMPARE(form.countryName(), u"Ghana"_s);
    }

    // "Use Current GPS": the permission answers, a position, and a request
    // that gives up (after 10 s, high accuracy).
    void formCapture_data()
    {
        QTest::addColumn<QString>("permission");
        QTest::addColumn<bool>("position");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        // The message rounds to four decimals (6.45411 becomes 6.4541), while coordinatesText
        // shows six.
        QTest::newRow("position") << "whileInUse" << true << "GPS Captured" << "Coordinates: 6.4541, 3.3947";
        QTest::newRow("no position") << "whileInUse" << false << "Error"
                                     << "Failed to retrieve location: timeout: No position within the time limit";
        QTest::newRow("denied") << "denied" << true << "Permission Denied" << "Location permissions are denied";
        QTest::newRow("denied forever") << "deniedForever" << true << "Permission Denied"
                                        << "Location permissions are permanently denied";
    }
    void formCapture()
    {
        QFETCH(QString, permission);
        QFETCH(bool, position);
        QFETCH(QString, title);
        QFETCH(QString, message);
        // The messenger is installed for the platform channels, so the form's geolocation calls
        // reach the fake geolocator.
        engine::BinaryMessenger messenger;
        PlatformChannels::setMessenger(&messenger);
        FakeGeolocator geo;
        geo.permission = permission;
        // Without a position, the fake answers the position request with a timeout error.
        if (position)
            geo.current = FakeGeolocator::Position{6.45411, 3.39472};
        geo.install(&messenger);
        f.backend->on("GET", "/api/geo/countries", 200, J("{'status':'success','data':[]}"));
        auto c = make();
        {
            LocationFormController form;
            form.start(c.get(), QVariant(), QVariant());
            form.captureCurrentLocation();
            QVERIFY(form.isLocating());
            form.captureCurrentLocation();   // runs once
            QTRY_VERIFY_WITH_TIMEOUT(!form.isLocating(), 10000);
            expectMessage(title, message, title == u"GPS Captured"_s ? kGreen : kRed);
            const bool got = title == u"GPS Captured"_s;
            QCOMPARE(form.coordinatesSet(), got);
            if (got)
                QCOMPARE(form.coordinatesText(), u"Lat: 6.454110 | Lng: 3.394720"_s);
            int positionCalls = 0;
            for (const auto& call : geo.calls)
                positionCalls += call.method == u"getCurrentPosition"_s ? 1 : 0;
            // The position is asked for only when permission is "whileInUse". Both denied answers
            // stop before any position request.
            QCOMPARE(positionCalls, permission == u"whileInUse"_s ? 1 : 0);
            if (positionCalls) {
                const QVariantMap args = geo.lastArguments(u"getCurrentPosition"_s);
                // The request gives up after 10000 ms and asks for high accuracy.
                QCOMPARE(args.value("timeLimitMs").toLongLong(), 10000);
                QCOMPARE(args.value("accuracy").toString(), u"high"_s);
            }
        }
        // Removes the fake and clears the messenger, which is local to this slot, so no later test
        // reaches it.
        geo.remove();
        PlatformChannels::setMessenger(nullptr);
    }
};

VENDROVA_TEST_MAIN(TestStaffLocations)
#include "tst_staff_locations.moc"
