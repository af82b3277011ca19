// "Sync Now", its failure list and "Discard", and the start of an identity
// verification, on the business settings controller: the real sync engine
// over a real database file, the fake backend on loopback, and a stand-in
// url_launcher channel.
#include <QtTest>
#include <atomic>
#include <thread>

#include "test_env.h"
#include "held_answers.h"
#include "../../sync/sync_fixture.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "jwt.h"
#include "services/platform/platform_channels.h"
#include "storage/database/sync_queue_owners.h"

namespace {
const QString kBusiness = QStringLiteral("b-42");
QByteArray J(const char* text)
{
    return QByteArray(text).replace('\'', '"');
}
constexpr QRgb kRed = MessageColor::error;
constexpr QRgb kGreen = MessageColor::success;
constexpr QRgb kOrange = 0xFFFF9800;
const char* kDeltas[] = {"categories", "subcategories", "listings", "locations",
                         "staff", "suppliers", "inventory/ledger", "business/settings/sync"};
} // namespace

class TestSettingsSync : public QObject {
    Q_OBJECT
    SyncFixture f;
    engine::BinaryMessenger m_messenger;
    QStringList m_launched;
    QStringList m_asked;
    // Every title the snackbar showed, in order.
    QStringList m_titles;
    QMetaObject::Connection m_snackbarWatch;

    static void signInAs(const QString& user, const QString& business)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwt({{"sub", user}, {"exp", double(now + 3600)}, {"business_id", business},
                                         {"business_name", "Session Shop"}}));
    }
    void registerSync() { ServiceRegistry::instance().put<PowerSyncService>(f.sync, true); }

    // The pull's requests answered: every entity empty, or `locations` with
    // one row named `serverName`.
    void answerPull(const QString& serverName = {})
    {
        for (const char* path : kDeltas)
            f.backend->on("GET", QStringLiteral("/api/") + QLatin1String(path), 200,
                          J("{'status':'success','data':[],'synced_at':'2026-01-01T00:00:00Z'}"));
        if (!serverName.isEmpty()) {
            Json row = {{"id", "l1"},
                        {"business_id", kBusiness.toStdString()},
                        {"name", serverName.toStdString()},
                        {"created_at", "2026-01-01T00:00:00Z"},
                        {"updated_at", "2026-01-02T00:00:00Z"}};
            Json answer = {{"status", "success"}, {"data", Json::array({row})}, {"synced_at", "2026-01-02T00:00:00Z"}};
            f.backend->on("GET", "/api/locations", 200, QByteArray::fromStdString(answer.dump()));
        }
        f.backend->on("GET", "/api/business-customers", 200, J("{'status':'success','data':[]}"));
        f.backend->on("GET", "/api/business-orders/sales", 200, J("{'status':'success','data':{'items':[]}}"));
    }
    // A local location whose change waits in the queue.
    void queueLocationChange(const QString& name)
    {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        awaitTask(f.db->insert(f.db->locations(),
                               LocationsCompanion::insert(QStringLiteral("l1"), kBusiness, QStringLiteral("Old"), now, now)));
        LocalRepository repo(f.db);
        LocationsCompanion change;
        change.name = name;
        awaitTask(repo.updateLocation(QStringLiteral("l1"), change));
    }
    QString localLocationName()
    {
        Query q;
        q.where = f.db->locations().id.equals(QStringLiteral("l1"));
        const auto row = awaitTask(f.db->selectSingle(f.db->locations(), q));
        return row ? row->name : QString();
    }
    std::unique_ptr<BusinessSettingsController> make()
    {
        return std::make_unique<BusinessSettingsController>(nullptr, f.db);
    }
    static void expectMessage(const QString& title, const QString& message, QRgb colour)
    {
        QCOMPARE(Snackbar::instance()->title(), title);
        QCOMPARE(Snackbar::instance()->message(), message);
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), colour);
    }
    // Runs syncNow to its end.
    static void sync(BusinessSettingsController& c) { awaitTask(c.syncNow()); }

private slots:
    void initTestCase()
    {
        PlatformChannels::setMessenger(&m_messenger);
        m_messenger.setHandler(QStringLiteral("url_launcher"), [this](const engine::MethodCall& call,
                                                                      std::unique_ptr<engine::MethodResult> result) {
            const QString url = call.arguments.toMap().value(QStringLiteral("url")).toString();
            if (call.method == QLatin1String("canLaunch")) {
                m_asked << url;
                result->success(true);
            } else if (call.method == QLatin1String("launch")) {
                m_launched << url;
                result->success(true);
            } else {
                result->notImplemented();
            }
        });
    }
    void cleanupTestCase() { PlatformChannels::setMessenger(nullptr); }
    void init()
    {
        f.setUp(false);
        signInAs(QStringLiteral("u1"), kBusiness);
        Snackbar::instance()->setViewAttached(true);
        Snackbar::instance()->dismiss();
        m_titles.clear();
        m_launched.clear();
        m_asked.clear();
        m_snackbarWatch = connect(Snackbar::instance(), &Snackbar::changed, this, [this] {
            const QString t = Snackbar::instance()->title();
            if (!t.isEmpty() && (m_titles.isEmpty() || m_titles.last() != t))
                m_titles << t;
        });
    }
    void cleanup()
    {
        disconnect(m_snackbarWatch);
        f.tearDown();
    }

    // ------------------------------------------------------------ verification

    // Only an https address from a success answer is opened; refusals and
    // failures say so.
    void startVerification_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("message");
        QTest::newRow("https") << 200 << J("{'status':'success','data':{'url':'https://verify.example/s/1'}}")
                               << "https://verify.example/s/1" << "";
        QTest::newRow("http refused") << 200 << J("{'status':'success','data':{'url':'http://verify.example/s/1'}}")
                                      << "" << "";
        QTest::newRow("file refused") << 200 << J("{'status':'success','data':{'url':'file:///etc/passwd'}}") << ""
                                      << "";
        QTest::newRow("no url") << 200 << J("{'status':'success','data':{}}") << "" << "";
        QTest::newRow("400 message") << 400 << J("{'status':'error','message':'Already verified'}") << ""
                                     << "Already verified";
        QTest::newRow("400 bare") << 400 << J("{'status':'error'}") << "" << "Failed to initiate KYC";
        // The backend, or a gateway before it, may have started one.
        QTest::newRow("500") << 500 << J("{'status':'error','message':'boom'}") << ""
                             << "Could not confirm that verification was started. Check your verification status "
                                "before trying again.";
        QTest::newRow("no data") << 200 << J("{'status':'success'}") << ""
                                 << "An error occurred while initiating KYC";
    }
    void startVerification()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, opened);
        QFETCH(QString, message);
        f.backend->on("POST", "/api/kyc/verify", status, body);
        auto c = make();
        awaitTask(c->initiateKyc());
        const auto posts = f.backend->requestsTo("POST", "/api/kyc/verify");
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts.first().query.value("type"), QStringLiteral("user"));
        QCOMPARE(m_launched, opened.isEmpty() ? QStringList() : QStringList{opened});
        if (opened.isEmpty())
            QCOMPARE(m_asked, QStringList());
        if (message.isEmpty()) {
            QVERIFY(!m_titles.contains("Error"));
        } else {
            QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
            QCOMPARE(Snackbar::instance()->message(), message);
        }
        QCOMPARE(c->kycStatus(), QStringLiteral("UNVERIFIED"));
    }

    // A verification started in one session opens nothing after a sign-out.
    void verificationAfterSignOut()
    {
        Gate gate;
        f.backend->on("POST", "/api/kyc/verify",
                      gate.hold(FakeResponse::json(200, J("{'status':'success','data':{'url':'https://verify.example/x'}}"))));
        auto c = make();
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            auto t = c->initiateKyc();
            co_await std::move(t);
            done = true;
        };
        auto task = run();
        QVERIFY(f.backend->waitForRequests(1));
        SessionManager::clearSession();
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QCOMPARE(m_launched, QStringList());
        QCOMPARE(m_asked, QStringList());
    }

    // ------------------------------------------------------------ sync now

    // Nothing queued, everything answered: "Syncing", then "Success", and
    // the staff and locations are read again.
    void syncSucceeds()
    {
        registerSync();
        answerPull();
        f.backend->on("GET", "/api/locations", 200, J("{'status':'success','data':[]}"));
        auto c = make();
        QSignalSpy requested(c.get(), &BusinessSettingsController::syncFailureListRequested);
        const int locationsBefore = f.backend->count("GET", "/api/locations");
        sync(*c);
        QCOMPARE(m_titles, (QStringList{"Syncing", "Success"}));
        expectMessage("Success", "Sync completed successfully.", kGreen);
        // The pull asked for locations once, the reload once more.
        QCOMPARE(f.backend->count("GET", "/api/locations") - locationsBefore, 2);
        QCOMPARE(f.backend->count("GET", "/api/business/settings/sync"), 1);
        QCOMPARE(requested.count(), 0);
        QVERIFY(!c->isSaving());
        QVERIFY(c->syncFailures().isEmpty());
    }

    // No sync engine, no session, a failed pull: each is said as it is.
    void syncCannotRun()
    {
        auto c = make();
        sync(*c);
        expectMessage("Error", "Sync service not available.", kRed);

        registerSync();
        SessionManager::clearSession();
        Snackbar::instance()->dismiss();
        sync(*c);
        expectMessage("Error", "Not signed in", kRed);
        QVERIFY(!m_titles.contains("Success"));
        QCOMPARE(f.backend->requests().size(), 0);
        QVERIFY(!c->isSaving());
    }

    // The push went through but the pull did not: reported, not "Success".
    void pullFailureReported_data()
    {
        QTest::addColumn<bool>("transport");
        QTest::newRow("refused") << false;
        QTest::newRow("no connection") << true;
    }
    void pullFailureReported()
    {
        QFETCH(bool, transport);
        registerSync();
        answerPull();
        if (transport) {
            FakeResponse cut = FakeResponse::json(200, J("{'status':'success','data':[]}"));
            cut.cutAfter = 3;
            f.backend->on("GET", "/api/listings", [cut](const RecordedRequest&) { return cut; });
        } else {
            f.backend->on("GET", "/api/listings", 500, J("{'status':'error','message':'Database down'}"));
        }
        auto c = make();
        sync(*c);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Sync Alert"));
        QVERIFY2(Snackbar::instance()->message().startsWith(
                     "Your changes were sent, but the latest data could not be fetched from the server: "),
                 qPrintable(Snackbar::instance()->message()));
        if (!transport)
            QVERIFY(Snackbar::instance()->message().contains("Database down"));
        QCOMPARE(Snackbar::instance()->backgroundColor().rgba(), kOrange);
        QVERIFY(!m_titles.contains("Success"));
        QVERIFY(!c->pullError().isEmpty());
    }

    // A refused change: the list names it with the backend's reason, the
    // row stays queued, and a listening page is asked to show the list;
    // without a page the message says it will be retried.
    void refusedChangeListed()
    {
        queueLocationChange(QStringLiteral("Lekki Branch"));
        registerSync();
        answerPull();
        f.backend->onPrefix("PUT", "/api/locations/", [](const RecordedRequest&) {
            return FakeResponse::json(422, J("{'status':'error','message':'Name already used'}"));
        });
        auto c = make();
        sync(*c);
        expectMessage("Sync Alert", "Some offline changes could not be pushed to the server. Will retry later.",
                      kOrange);
        QCOMPARE(c->syncFailures().size(), 1);

        QSignalSpy requested(c.get(), &BusinessSettingsController::syncFailureListRequested);
        sync(*c);
        QCOMPARE(requested.count(), 1);
        const QVariantMap failure = c->syncFailures().first().toMap();
        QCOMPARE(failure.value("title").toString(), QStringLiteral("Location (Lekki Branch)"));
        QCOMPARE(failure.value("error").toString(), QStringLiteral("Name already used"));
        QVERIFY(failure.value("queueId").toLongLong() > 0);
        QCOMPARE(f.queue().size(), 1);
        QVERIFY(!m_titles.contains("Success"));
        // Not reloaded after a failed push: the pull's request only.
        QCOMPARE(f.backend->count("GET", "/api/locations"), 2);
    }

    // Discard removes that queue row; the next pull gives the record the
    // backend's version, whether or not a pull brought the record while
    // the change waited (the backend's copy is older than the local edit).
    void discardThenPull_data()
    {
        QTest::addColumn<bool>("seenWhileWaiting");
        QTest::newRow("pulled while waiting") << true;
        QTest::newRow("not pulled since") << false;
    }
    void discardThenPull()
    {
        QFETCH(bool, seenWhileWaiting);
        queueLocationChange(QStringLiteral("Lekki Branch"));
        registerSync();
        answerPull();
        // The backend's record, unchanged since before the local edit: a
        // pull from a cursor after its time does not bring it.
        Json row = {{"id", "l1"},
                    {"business_id", kBusiness.toStdString()},
                    {"name", "Server Branch"},
                    {"created_at", "2026-01-01T00:00:00Z"},
                    {"updated_at", "2026-01-02T00:00:00Z"}};
        const QByteArray withRow = QByteArray::fromStdString(
            Json({{"status", "success"}, {"data", Json::array({row})}, {"synced_at", "2026-01-03T00:00:00Z"}}).dump());
        const QByteArray none = J("{'status':'success','data':[],'synced_at':'2026-01-03T00:00:00Z'}");
        f.backend->on("GET", "/api/locations", [withRow, none](const RecordedRequest& r) {
            return FakeResponse::json(200, r.query.contains("last_synced_at") ? none : withRow);
        });
        if (!seenWhileWaiting)
            SessionManager::preferences()->setValue(PowerSyncService::cursorKey("locations"), "2026-01-03T00:00:00Z");
        f.backend->onPrefix("PUT", "/api/locations/", [](const RecordedRequest&) {
            return FakeResponse::json(422, J("{'status':'error','message':'Name already used'}"));
        });
        auto c = make();
        connect(c.get(), &BusinessSettingsController::syncFailureListRequested, this, [] {});
        sync(*c);
        QCOMPARE(c->syncFailures().size(), 1);
        // The local version stays while the change waits.
        QCOMPARE(localLocationName(), QStringLiteral("Lekki Branch"));

        const qint64 id = c->syncFailures().first().toMap().value("queueId").toLongLong();
        QVERIFY(awaitTask(c->discardSyncFailure(id)));
        QVERIFY(f.queue().isEmpty());
        QVERIFY(c->syncFailures().isEmpty());
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Change Discarded"));
        QVERIFY(Snackbar::instance()->message().startsWith("Location (Lekki Branch)"));

        m_titles.clear();
        sync(*c);
        QCOMPARE(m_titles, (QStringList{"Syncing", "Success"}));
        QCOMPARE(localLocationName(), QStringLiteral("Server Branch"));
        QCOMPARE(f.backend->count("PUT", "/api/locations/l1"), 1);
        // A second discard of the same row removes nothing.
        QVERIFY(!awaitTask(c->discardSyncFailure(id)));
        SessionManager::preferences()->remove(PowerSyncService::cursorKey("locations"));
    }

    // A discard waits for a running push rather than take the row from
    // under it; once the push delivered the row, nothing is left to discard.
    void discardWaitsForPush()
    {
        queueLocationChange(QStringLiteral("Lekki Branch"));
        registerSync();
        answerPull();
        std::atomic<int> calls{0};
        Gate gate;
        const FakeHandler held = gate.hold(FakeResponse::json(200, J("{'status':'success'}")));
        f.backend->onPrefix("PUT", "/api/locations/", [&calls, held](const RecordedRequest& r) {
            if (calls++ == 0)
                return FakeResponse::json(422, J("{'status':'error','message':'Name already used'}"));
            return held(r);
        });
        auto c = make();
        sync(*c);
        const qint64 id = c->syncFailures().first().toMap().value("queueId").toLongLong();
        // The backend now accepts it: a push is under way when the member
        // discards.
        c->startSyncNow();
        QTRY_COMPARE_WITH_TIMEOUT(calls.load(), 2, 5000);
        bool removed = true;
        bool done = false;
        auto run = [&]() -> QCoro::Task<void> {
            auto t = c->discardSyncFailure(id);
            removed = co_await std::move(t);
            done = true;
        };
        auto task = run();
        // The discard waits while the push's answer is held.
        QVERIFY(!done);
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        QVERIFY(!removed);
        QVERIFY(f.queue().isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        QVERIFY(m_titles.contains("Success"));
        expectMessage("Error", "The change could not be discarded: it is no longer queued.", kRed);
    }

    // Changes of another business are held: counted as waiting, not
    // failures, and the sync succeeds.
    void heldRowsAreNotFailures()
    {
        signInAs(QStringLiteral("u1"), QStringLiteral("b-other"));
        queueLocationChange(QStringLiteral("Other Shop Branch"));
        signInAs(QStringLiteral("u1"), kBusiness);
        registerSync();
        answerPull();
        auto c = make();
        QSignalSpy requested(c.get(), &BusinessSettingsController::syncFailureListRequested);
        sync(*c);
        QCOMPARE(requested.count(), 0);
        QVERIFY(c->syncFailures().isEmpty());
        QCOMPARE(c->heldSyncRows(), 1);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Success"));
        QVERIFY(Snackbar::instance()->message().contains("1 change(s) made under another account or business"));
        QCOMPARE(f.queue().size(), 1);
        QCOMPARE(f.backend->count("PUT", "/api/locations/l1"), 0);
    }

    // A sign-out during the sync: nothing of the old session is shown.
    void signOutDuringSync()
    {
        registerSync();
        answerPull();
        Gate gate;
        f.backend->on("GET", "/api/categories", gate.hold(FakeResponse::json(200, J("{'status':'success','data':[]}"))));
        auto c = make();
        c->startSyncNow();
        QVERIFY(c->isSaving());
        QVERIFY(f.backend->waitForRequests(1));
        SessionManager::clearSession();
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        QCOMPARE(m_titles, QStringList{"Syncing"});
    }

    // The busy flag is held while any sync or save runs and falls with the
    // last of them.
    void busyUntilLastEnds()
    {
        registerSync();
        answerPull();
        f.backend->on("GET", "/api/business/settings", 200,
                      J("{'status':'success','data':{'name':'Shop','subdomain':'shop'}}"));
        auto release = std::make_shared<std::atomic<bool>>(false);
        f.backend->on("PUT", "/api/business/settings", [release](const RecordedRequest&) {
            for (int i = 0; i < 2000 && !release->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return FakeResponse::json(200, J("{'status':'success'}"));
        });
        auto c = make();
        awaitTask(c->fetchSettings());
        c->startSave();
        QVERIFY(c->isSaving());
        awaitTask(c->syncNow());
        QVERIFY2(c->isSaving(), "the save still runs");
        QVERIFY(!c->canSave());
        release->store(true);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSaving(), 10000);
        QVERIFY(c->canSave());
    }
};

VENDROVA_TEST_MAIN(TestSettingsSync)
#include "tst_settings_sync.moc"
