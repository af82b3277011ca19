// The sync indicator: how SyncManagerService folds the busy flags,
// progresses and messages of the pull, the customer merge and the media
// upload, what SyncStatusWidget shows for it, and the same over the real
// services (a push that empties the queue leaves it on "Synced"). What
// waits in the queue shows for the session whose rows they are: across a
// business switch, another user's sign-in, a restart, a push that hangs and
// one that could not reach the backend (tried again with back-off).

#include "local_sale.h"
#include "sync_fixture.h"
#include "sync_state_source.h"
#include "held_answers.h"
#include "accessibility_checks.h"

#include "engine/method_channel.h"
#include "my_app.h"
#include "services/customer_service.h"
#include "services/sync/media_sync_service.h"
#include "services/media_upload_map.h"
#include "services/platform/connectivity.h"
#include "services/platform/platform_channels.h"
#include "services/sync/sync_manager_service.h"
#include "api/api_client.h"
#include "api/api_url.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlContext>
#include <QQmlProperty>
#include <atomic>
#include <QQuickItem>
#include <QQuickWindow>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

namespace {

struct Shown {
    bool visible = false;
    QString text;
    bool spinner = false;
    bool cloud = false;
    bool determinate = false;
};

// Appends a queue row written under `owner` ("u1/b1"), as the repository
// would (without starting a push).
qint64 queueAs(SyncFixture& f, const QString& owner, const QString& table, const QString& action,
               const QString& recordId, const QByteArray& payload)
{
    const QStringList parts = owner.split(u'/');
    const QueueOwner o{parts.at(0), parts.value(1)};
    const auto row = SyncQueueCompanion::insert(table, action, recordId, QString::fromUtf8(payload),
                                                QDateTime::currentDateTime());
    return awaitTask(f.db->run([row, o](DatabaseExecutor& ex) {
        qint64 id = 0;
        ex.transaction([&] { id = SyncQueueOwners::append(ex, row, o); });
        return id;
    }));
}

// A cash sale of one item, saved locally as the point of sale does.
void saveSale(AppDatabase* db, const QString& id) { saveLocalSale(db, id); }

// The session whose bearer token a request carried, as "user/business".
QString sessionOf(const RecordedRequest& r)
{
    const QString auth = r.header(u"Authorization"_s);
    const auto claims = SessionManager::decodeJwtPayload(auth.mid(7));
    if (!auth.startsWith(u"Bearer "_s) || !claims)
        return u"?"_s;
    return claims->value(u"sub"_s).toString() + u'/' + claims->value(u"business_id"_s).toString();
}

} // namespace

class TestSyncManager : public QObject {
    Q_OBJECT
    QQmlEngine* engine = nullptr;

    // The widget over `manager` (nullptr: the one the registry holds).
    std::unique_ptr<QQuickItem> widget(QObject* manager)
    {
        QQmlComponent component(engine, QUrl(QStringLiteral("qrc:/components/SyncStatusWidget.qml")));
        QVariantMap initial;
        if (manager)
            initial.insert(QStringLiteral("manager"), QVariant::fromValue(manager));
        QObject* object = component.createWithInitialProperties(initial);
        if (!object)
            qWarning() << component.errorString();
        return std::unique_ptr<QQuickItem>(qobject_cast<QQuickItem*>(object));
    }
    static Shown shown(QQuickItem* w)
    {
        Shown s;
        s.visible = w->isVisible();
        s.text = w->findChild<QObject*>(QStringLiteral("syncStatusText"))->property("text").toString();
        s.spinner = w->findChild<QQuickItem*>(QStringLiteral("syncStatusSpinner"))->isVisible();
        s.cloud = w->findChild<QQuickItem*>(QStringLiteral("syncStatusCloud"))->isVisible();
        s.determinate = w->property("determinate").toBool();
        return s;
    }
    static QString accessibleName(QQuickItem* w)
    {
        return QQmlProperty(w, QStringLiteral("Accessible.name"), qmlContext(w)).read().toString();
    }
    static bool iconShown(QQuickItem* w, const char* name)
    {
        return w->findChild<QQuickItem*>(QLatin1String(name))->isVisible();
    }

private slots:
    void initTestCase()
    {
        MyApp::registerQmlTypes();
        MyApp::registerControllers();
        engine = new QQmlEngine(this);
    }
    void cleanup() { ServiceRegistry::instance().reset(); }

    void folding_data();
    void folding();
    void initialValuesShowSynced();
    void widgetWithoutManagerTakesNoSpace();
    void realServices();
    void refusedChangeWaits_data();
    void refusedChangeWaits();
    void stateFollowsTheSession_data();
    void stateFollowsTheSession();
    void restartShowsAndPushesWhatWaits_data();
    void restartShowsAndPushesWhatWaits();
    void unsentChangesAreTriedAgain();
    void anAnswerOfTheBackendSendsAtOnce();
    void waitingIsSentNowWhenPressed_data();
    void waitingIsSentNowWhenPressed();
};

void TestSyncManager::folding_data()
{
    QTest::addColumn<bool>("engineBusy");
    QTest::addColumn<double>("engineProgress");
    QTest::addColumn<QString>("engineMessage");
    QTest::addColumn<bool>("customersBusy");
    QTest::addColumn<double>("customersProgress");
    QTest::addColumn<QString>("customersMessage");
    QTest::addColumn<bool>("mediaBusy");
    QTest::addColumn<double>("mediaProgress");
    QTest::addColumn<QString>("mediaMessage");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<double>("progress");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("text");

    const QString pull = QStringLiteral("Syncing from server...");
    const QString customers = QStringLiteral("Syncing customers...");
    const QString uploading = QStringLiteral("Uploading media...");
    const QString syncing = QStringLiteral("Syncing...");
    const QString synced = QStringLiteral("Synced");
    QTest::newRow("all at rest") << false << 1.0 << QString() << false << 1.0 << QString() << false << 1.0 << QString()
                                 << false << 1.0 << QString() << synced;
    QTest::newRow("pull only, half way") << true << 0.5 << pull << false << 0.0 << QString() << false << 0.0 << QString()
                                         << true << 0.5 << pull << pull;
    QTest::newRow("media over pull, mean progress") << true << 0.5 << pull << false << 1.0 << QString() << true << 0.0
                                                    << uploading << true << 0.25 << uploading << uploading;
    QTest::newRow("customers over pull") << true << 0.3 << pull << true << 0.0 << customers << false << 1.0 << QString()
                                         << true << 0.15 << customers << customers;
    QTest::newRow("customers without message") << false << 1.0 << QString() << true << 0.0 << QString() << false << 1.0
                                               << QString() << true << 0.0 << syncing << syncing;
    QTest::newRow("media without message: customers'") << false << 1.0 << QString() << true << 0.0 << customers << true
                                                       << 0.0 << QString() << true << 0.0 << customers << customers;
    QTest::newRow("pull without message") << true << 0.4 << QString() << false << 1.0 << QString() << false << 1.0
                                          << QString() << true << 0.4 << syncing << syncing;
    QTest::newRow("all three busy") << true << 0.9 << pull << true << 0.0 << customers << true << 0.0 << uploading << true
                                    << 0.3 << uploading << uploading;
    QTest::newRow("failure of an idle service while the pull runs")
        << true << 0.2 << pull << false << 1.0 << QStringLiteral("Customer sync failed") << false << 1.0
        << QStringLiteral("Media sync failed") << true << 0.2 << pull << pull;
    QTest::newRow("failures at rest show Synced")
        << false << 1.0 << QStringLiteral("Sync failed") << false << 1.0 << QStringLiteral("Customer sync failed") << false
        << 1.0 << QStringLiteral("Media sync failed") << false << 1.0 << QString() << synced;
}

// Each row: the three sources' values, then what the manager holds and what
// the indicator shows for them.
void TestSyncManager::folding()
{
    QFETCH(bool, engineBusy);
    QFETCH(double, engineProgress);
    QFETCH(QString, engineMessage);
    QFETCH(bool, customersBusy);
    QFETCH(double, customersProgress);
    QFETCH(QString, customersMessage);
    QFETCH(bool, mediaBusy);
    QFETCH(double, mediaProgress);
    QFETCH(QString, mediaMessage);
    QFETCH(bool, busy);
    QFETCH(double, progress);
    QFETCH(QString, message);
    QFETCH(QString, text);

    SyncStateSource pullSource, customerSource, mediaSource;
    SyncManagerService manager(SyncManagerService::Sources{&pullSource, &customerSource, &mediaSource});
    manager.onInit();
    auto w = widget(&manager);
    QVERIFY(w);
    // Every source has been busy before it reaches the row's values.
    for (SyncStateSource* s : {&pullSource, &customerSource, &mediaSource})
        s->setIsSyncing(true);
    pullSource.set(engineBusy, engineProgress, engineMessage);
    customerSource.set(customersBusy, customersProgress, customersMessage);
    mediaSource.set(mediaBusy, mediaProgress, mediaMessage);

    QCOMPARE(manager.isSyncing(), busy);
    QCOMPARE(manager.syncProgress(), progress);
    QCOMPARE(manager.syncMessage(), message);
    const SyncManagerService::State folded =
        SyncManagerService::fold({engineBusy, engineProgress, engineMessage},
                                 {customersBusy, customersProgress, customersMessage}, {mediaBusy, mediaProgress, mediaMessage});
    QCOMPARE(folded.isSyncing, busy);
    QCOMPARE(folded.syncProgress, progress);
    QCOMPARE(folded.syncMessage, message);

    const Shown s = shown(w.get());
    QVERIFY(s.visible);
    QCOMPARE(s.text, text);
    QCOMPARE(s.spinner, busy);
    QCOMPARE(s.cloud, !busy);
    QCOMPARE(s.determinate, busy && progress > 0);
}

// Nothing is computed before the first change: the indicator starts on
// "Synced" even while a source is already busy.
void TestSyncManager::initialValuesShowSynced()
{
    SyncStateSource pullSource, customerSource, mediaSource;
    pullSource.set(true, 0.5, QStringLiteral("Syncing from server..."));
    SyncManagerService manager(SyncManagerService::Sources{&pullSource, &customerSource, &mediaSource});
    manager.onInit();
    QVERIFY(!manager.isSyncing());
    QCOMPARE(manager.syncProgress(), 0.0);
    QCOMPARE(manager.syncMessage(), QString());
    auto w = widget(&manager);
    QCOMPARE(shown(w.get()).text, QStringLiteral("Synced"));
    pullSource.setSyncProgress(0.6);
    QVERIFY(manager.isSyncing());
    QCOMPARE(shown(w.get()).text, QStringLiteral("Syncing from server..."));
}

// Without a registered manager the widget shows nothing and takes no space;
// with one, it finds it in the registry by itself.
void TestSyncManager::widgetWithoutManagerTakesNoSpace()
{
    {
        auto w = widget(nullptr);
        QVERIFY(w);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->implicitWidth(), 0.0);
        QCOMPARE(w->implicitHeight(), 0.0);
    }
    SyncStateSource pullSource, customerSource, mediaSource;
    auto* manager = ServiceRegistry::instance().put(
        new SyncManagerService(SyncManagerService::Sources{&pullSource, &customerSource, &mediaSource}), true);
    auto w = widget(nullptr);
    QVERIFY(w);
    QCOMPARE(w->property("manager").value<QObject*>(), manager);
    QVERIFY(w->isVisible());
    QVERIFY(w->implicitWidth() > 0);
    QCOMPARE(shown(w.get()).text, QStringLiteral("Synced"));
    customerSource.set(true, 0.0, QStringLiteral("Syncing customers..."));
    QCOMPARE(shown(w.get()).text, QStringLiteral("Syncing customers..."));
    ServiceRegistry::instance().reset();
}

// Over the real services: the customer merge and the media upload show
// while they run and the indicator returns to "Synced" after; a push alone
// never shows.
void TestSyncManager::realServices()
{
    SyncFixture f;
    f.setUp(true);
    // A member of the business whose listing's picture goes up.
    SyncFixture::signInAs(QStringLiteral("u1/b1"));
    engine::BinaryMessenger messenger;
    messenger.setHandler(QStringLiteral("connectivity"),
                         [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
                             r->success(QStringList{QStringLiteral("wifi")});
                         });
    PlatformChannels::setMessenger(&messenger);
    auto* customers = ServiceRegistry::instance().put(new CustomerService(f.db), true);
    auto* media = ServiceRegistry::instance().put(new MediaSyncService(f.db, std::chrono::hours(1)), true);
    auto* manager = ServiceRegistry::instance().put(new SyncManagerService(customers, media, f.sync), true);
    auto w = widget(nullptr);
    QVERIFY(w);
    QStringList texts;
    const auto record = [&] {
        const QString t = shown(w.get()).text;
        if (texts.isEmpty() || texts.last() != t)
            texts << t;
    };
    connect(manager, &SyncManagerService::syncMessageChanged, this, record);
    connect(manager, &SyncManagerService::isSyncingChanged, this, record);

    f.backend->onAnything([](const RecordedRequest& r) {
        FakeResponse out{200, R"({"status":"success","url":"https://cdn/a.png"})"};
        if (r.path == QLatin1String("/api/business-customers/sync"))
            out.body = R"({"success":true,"customers":[]})";
        out.delay = std::chrono::milliseconds(300);
        return out;
    });

    // A push alone leaves the indicator at rest.
    QSignalSpy busy(manager, &SyncManagerService::isSyncingChanged);
    f.enqueue(QStringLiteral("categories"), QStringLiteral("DELETE"), QStringLiteral("K1"), "{}");
    QVERIFY(f.push());
    QCOMPARE(f.backend->count(QStringLiteral("DELETE"), QStringLiteral("/api/categories/K1")), 1);
    QCOMPARE(busy.count(), 0);
    QCOMPARE(shown(w.get()).text, QStringLiteral("Synced"));

    awaitTask(customers->syncCustomers());
    QCOMPARE(texts, (QStringList{QStringLiteral("Syncing customers..."), QStringLiteral("Synced")}));
    QVERIFY(!manager->isSyncing());
    QCOMPARE(manager->syncProgress(), 1.0);

    texts.clear();
    QVERIFY(QDir().mkpath(MediaUploadMap::mediaFolder()));
    const QString file = QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("a.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("PNG");
    out.close();
    const QDateTime stamp(QDate(2026, 2, 1), QTime(8, 0, 0));
    awaitTask(f.db->insert(f.db->listings(),
                           ListingsCompanion::insert(QStringLiteral("L1"), QStringLiteral("b1"), QStringLiteral("PRODUCT"),
                                                     QStringLiteral("FIXED"), QStringLiteral("Rice"), 100.0,
                                                     QString::fromStdString(Json::array({file.toStdString()}).dump()),
                                                     stamp, stamp)));
    awaitTask(media->_syncMedia());
    QCOMPARE(texts, (QStringList{QStringLiteral("Preparing media sync..."), QStringLiteral("Uploading media..."),
                                 QStringLiteral("Synced")}));
    QVERIFY(!manager->isSyncing());

    w.reset();
    PlatformChannels::setMessenger(nullptr);
    f.tearDown();
}

void TestSyncManager::refusedChangeWaits_data()
{
    QTest::addColumn<QString>("ending");
    QTest::newRow("discarded") << QStringLiteral("discard");
    QTest::newRow("accepted later") << QStringLiteral("accept");
}

// A change the backend refused waits in the queue: the indicator says
// "Sync Incomplete" with a warning (its accessible name names the change)
// instead of "Synced", also after a pull has come and gone, until the
// change is discarded or a later push delivers it.
void TestSyncManager::refusedChangeWaits()
{
    QFETCH(QString, ending);
    SyncFixture f;
    f.setUp(true);
    SyncStateSource customers, media;
    auto* manager = ServiceRegistry::instance().put(
        new SyncManagerService(SyncManagerService::Sources{f.sync, &customers, &media}), true);
    auto w = widget(nullptr);
    QVERIFY(w);
    QCOMPARE(shown(w.get()).text, QStringLiteral("Synced"));

    // Read by the backend's own thread.
    std::atomic<bool> refuse = true;
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/suppliers"), [&refuse](const RecordedRequest&) {
        return refuse ? FakeResponse{422, R"({"status":"error","message":"Name taken"})"}
                      : FakeResponse{201, R"({"status":"success"})"};
    });
    f.enqueue(QStringLiteral("suppliers"), QStringLiteral("INSERT"), QStringLiteral("S1"), R"({"name":"Acme"})");
    QVERIFY(!f.push());
    QCOMPARE(manager->failureCount(), 1);
    Shown s = shown(w.get());
    QCOMPARE(s.text, QStringLiteral("Sync Incomplete"));
    QVERIFY(!s.cloud);
    QVERIFY(!s.spinner);
    QVERIFY(w->findChild<QQuickItem*>(QStringLiteral("syncStatusWarning"))->isVisible());
    const QQmlProperty accessibleName(w.get(), QStringLiteral("Accessible.name"), qmlContext(w.get()));
    QVERIFY(accessibleName.isValid());
    QCOMPARE(accessibleName.read().toString(), QStringLiteral("Sync Incomplete: Supplier (Acme)"));

    // A pull runs and ends: busy while it runs, back to the waiting change after.
    customers.set(true, 0.5, QStringLiteral("Syncing customers..."));
    QCOMPARE(shown(w.get()).text, QStringLiteral("Syncing customers..."));
    QVERIFY(!w->findChild<QQuickItem*>(QStringLiteral("syncStatusWarning"))->isVisible());
    customers.set(false, 1.0, QString());
    QCOMPARE(shown(w.get()).text, QStringLiteral("Sync Incomplete"));

    if (ending == QLatin1String("discard")) {
        const qint64 queueId = f.sync->syncFailures().first().queueId;
        QVERIFY(awaitTask(f.sync->discardQueuedChange(queueId, SyncQueueOwners::current())));
    } else {
        refuse = false;
        QVERIFY(f.push());
        QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/suppliers")), 2);
    }
    QVERIFY(f.queue().isEmpty());
    QCOMPARE(manager->failureCount(), 0);
    s = shown(w.get());
    QCOMPARE(s.text, QStringLiteral("Synced"));
    QVERIFY(s.cloud);
    QVERIFY(!w->findChild<QQuickItem*>(QStringLiteral("syncStatusWarning"))->isVisible());
    QCOMPARE(accessibleName.read().toString(), QStringLiteral("Synced"));

    w.reset();
    f.tearDown();
}

void TestSyncManager::stateFollowsTheSession_data()
{
    QTest::addColumn<QString>("other");
    QTest::newRow("business switch") << u"u1/b2"_s;
    QTest::newRow("another user signs in") << u"u2/b1"_s;
}

// A supplier refused in u1/b1 shows "Sync Incomplete" there only: another
// session sees its own state ("Synced" while nothing of it waits, also
// after it pushed), and back in u1/b1 the refusal shows again at once and
// its sign-in pushes the waiting row by itself.
void TestSyncManager::stateFollowsTheSession()
{
    QFETCH(QString, other);
    SyncFixture f;
    f.setUp(false);
    // Signed in before the engine is the registered one: its sign-in push
    // (of an empty queue) is not part of the test.
    SyncFixture::signInAs(u"u1/b1"_s);
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    SyncStateSource customers, media;
    auto* manager = ServiceRegistry::instance().put(
        new SyncManagerService(SyncManagerService::Sources{f.sync, &customers, &media}), true);
    auto w = widget(nullptr);
    QVERIFY(w);
    f.backend->on(u"POST"_s, u"/api/suppliers"_s, [](const RecordedRequest&) {
        return FakeResponse{422, R"({"status":"error","message":"Name taken"})"};
    });
    f.backend->on(u"POST"_s, u"/api/categories"_s, [](const RecordedRequest&) {
        return FakeResponse{201, R"({"status":"success"})"};
    });

    queueAs(f, u"u1/b1"_s, u"suppliers"_s, u"INSERT"_s, u"S1"_s, R"({"name":"Acme"})");
    QVERIFY(!f.push());
    QCOMPARE(shown(w.get()).text, u"Sync Incomplete"_s);
    QCOMPARE(accessibleName(w.get()), u"Sync Incomplete: Supplier (Acme)"_s);

    // Another session: nothing of u1/b1 shows, and its own push leaves it
    // "Synced" (the refused row is not sent under its token).
    if (other.startsWith(u"u2"_s))
        SessionManager::clearSession();
    SyncFixture::signInAs(other);
    QCOMPARE(shown(w.get()).text, u"Synced"_s);
    QCOMPARE(accessibleName(w.get()), u"Synced"_s);
    QVERIFY(iconShown(w.get(), "syncStatusCloud"));
    QCOMPARE(manager->failureCount(), 0);
    QCOMPARE(f.sync->waitingQueueRows(), 0);
    QVERIFY(f.sync->syncFailureList().isEmpty());
    // The row is seen waiting, or already on its way: the session's own
    // resume (started by the sign-in) may push it before this test does,
    // and on a loaded machine the "waiting" it showed can be over before a
    // poll sees it.
    QSignalSpy waitingSeen(f.sync, &PowerSyncService::waitingQueueRowsChanged);
    QSignalSpy pushingSeen(f.sync, &PowerSyncService::isPushingChanged);
    queueAs(f, other, u"categories"_s, u"INSERT"_s, u"K1"_s, R"({"name":"Food"})");
    QTRY_VERIFY(!waitingSeen.isEmpty() || !pushingSeen.isEmpty());
    QVERIFY(f.push());
    QCOMPARE(shown(w.get()).text, u"Synced"_s);
    QCOMPARE(f.sync->waitingQueueRows(), 0);
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/suppliers"_s), 1);
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/categories"_s), 1);

    // Back in u1/b1: its refusal shows at once, and its sign-in pushes the
    // row again under its own token (refused again: still shown).
    f.backend->clearLog();
    if (other.startsWith(u"u2"_s))
        SessionManager::clearSession();
    SyncFixture::signInAs(u"u1/b1"_s);
    QCOMPARE(shown(w.get()).text, u"Sync Incomplete"_s);
    QCOMPARE(accessibleName(w.get()), u"Sync Incomplete: Supplier (Acme)"_s);
    QCOMPARE(f.sync->waitingQueueRows(), 1);
    QTRY_COMPARE(f.backend->count(u"POST"_s, u"/api/suppliers"_s), 1);
    QCOMPARE(sessionOf(f.backend->requests().first()), u"u1/b1"_s);
    QTRY_VERIFY(!f.sync->isPushing());
    QCOMPARE(shown(w.get()).text, u"Sync Incomplete"_s);
    QCOMPARE(manager->failureCount(), 1);

    w.reset();
    f.tearDown();
}

void TestSyncManager::restartShowsAndPushesWhatWaits_data()
{
    QTest::addColumn<bool>("reachable");
    QTest::newRow("push held") << true;
    QTest::newRow("backend unreachable") << false;
}

// Two sales saved locally, then the program ends before they are sent. At
// the next start the indicator counts them and a push starts by itself:
// "Syncing..." while it hangs (never "Synced"), "Synced" once they went;
// without a connection "2 waiting", tried again later.
void TestSyncManager::restartShowsAndPushesWhatWaits()
{
    QFETCH(bool, reachable);
    SyncFixture f;
    f.setUp(false);
    SyncFixture::signInAs(u"u1/b1"_s);
    saveSale(f.db, u"O1"_s);
    saveSale(f.db, u"O2"_s);
    QCOMPARE(f.queue().size(), 2);
    QCOMPARE(f.backend->requests().size(), 0);

    // The restart: a new database object over the same file, a new engine.
    delete f.sync;
    delete f.db;
    f.db = new AppDatabase(f.dir->filePath(u"vendrova.db"_s));
    f.sync = ServiceRegistry::instance().put(new PowerSyncService(f.db, SessionManager::preferences()), true);
    SyncStateSource customers, media;
    auto* manager = ServiceRegistry::instance().put(
        new SyncManagerService(SyncManagerService::Sources{f.sync, &customers, &media}), true);
    auto w = widget(nullptr);
    QVERIFY(w);
    Gate gate;
    if (reachable)
        f.backend->on(u"POST"_s, u"/api/marketplace/checkout"_s, gate.hold(FakeResponse{201, R"({"status":"success"})"}));
    else
        f.backend->stop();

    f.sync->resumeQueue();
    QTRY_COMPARE(f.sync->waitingQueueRows(), 2);
    if (reachable) {
        QVERIFY(f.backend->waitForRequests(1, 20000));
        QVERIFY(f.sync->isPushing());
        QVERIFY(manager->pushing());
        Shown s = shown(w.get());
        QCOMPARE(s.text, u"Syncing..."_s);
        QVERIFY(s.spinner);
        QVERIFY(!s.cloud);
        gate.release();
        QVERIFY(f.backend->waitForRequests(2, 20000));
        QTRY_COMPARE(f.sync->waitingQueueRows(), 1);
        QCOMPARE(shown(w.get()).text, u"Syncing..."_s);
        gate.release();
        QTRY_COMPARE(shown(w.get()).text, u"Synced"_s);
        QVERIFY(iconShown(w.get(), "syncStatusCloud"));
        QCOMPARE(f.backend->count(u"POST"_s, u"/api/marketplace/checkout"_s), 2);
        QVERIFY(f.queue().isEmpty());
        QVERIFY(!f.sync->retryScheduled());
    } else {
        QTRY_VERIFY(!f.sync->isPushing() && f.sync->syncFailures().size() == 1);
        const Shown s = shown(w.get());
        QCOMPARE(s.text, u"2 waiting"_s);
        QVERIFY(!s.spinner);
        QVERIFY(!s.cloud);
        QVERIFY(iconShown(w.get(), "syncStatusUpload"));
        QVERIFY(!iconShown(w.get(), "syncStatusWarning"));
        QCOMPARE(accessibleName(w.get()), u"2 changes waiting to be sent"_s);
        // Not refused: listed for the settings' dialog, not "Sync Incomplete".
        QCOMPARE(manager->failureCount(), 0);
        QVERIFY(!f.sync->syncFailures().first().refusedForGood);
        QVERIFY(f.sync->retryScheduled());
        QCOMPARE(f.queue().size(), 2);
    }

    w.reset();
    f.tearDown();
}

// Changes that could not reach the backend are tried again by themselves,
// with back-off, while the connection is up; a report of no connection
// stops the retries, and the next report of one pushes at once.
void TestSyncManager::unsentChangesAreTriedAgain()
{
    SyncFixture f;
    f.setUp(false);
    SyncFixture::signInAs(u"u1/b1"_s);
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    f.sync->initializeConnectivityListener();
    f.sync->setRetryDelays({std::chrono::milliseconds(20), std::chrono::milliseconds(40)});
    // Read by the backend's own thread.
    std::atomic<int> status = 503;
    f.backend->onAnything([&status](const RecordedRequest&) {
        return FakeResponse{status.load(), status == 200 ? R"({"status":"success"})" : R"({"status":"error"})"};
    });
    queueAs(f, u"u1/b1"_s, u"categories"_s, u"INSERT"_s, u"K1"_s, R"({"name":"Food"})");
    QVERIFY(!f.push());
    QVERIFY(f.sync->retryScheduled());
    // Tried again (and again) without anyone asking.
    QTRY_VERIFY(f.backend->count(u"POST"_s, u"/api/categories"_s) >= 3);

    // No connection: the retries stop, and a run that fails plans none.
    emit Connectivity::instance()->changed(QStringList{u"none"_s});
    QVERIFY(!f.sync->retryScheduled());
    QTRY_VERIFY(!f.sync->isPushing());
    QVERIFY(!f.push());
    QVERIFY(!f.sync->retryScheduled());
    const int tried = f.backend->count(u"POST"_s, u"/api/categories"_s);

    // Back online: pushed at once, and nothing is left to try again.
    status = 200;
    emit Connectivity::instance()->changed(QStringList{u"wifi"_s});
    QTRY_VERIFY(f.queue().isEmpty());
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/categories"_s), tried + 1);
    QTRY_COMPARE(f.sync->waitingQueueRows(), 0);
    QVERIFY(!f.sync->retryScheduled());
    QVERIFY(f.sync->syncFailures().isEmpty());

    f.tearDown();
}

namespace {
// A backend that cannot deliver its answers (the connection closes where
// the body should begin) until `back` is set, then accepts everything.
void answerWhenBack(SyncFixture& f, std::atomic<bool>& back)
{
    f.backend->onAnything([&back](const RecordedRequest&) {
        FakeResponse answer{200, R"({"status":"success"})"};
        if (!back.load())
            answer.cutAfter = 0;
        return answer;
    });
}
} // namespace

// Rows that could not reach the backend wait out a back-off of minutes; as
// soon as the backend answers anything else (a page's read), they go.
void TestSyncManager::anAnswerOfTheBackendSendsAtOnce()
{
    SyncFixture f;
    f.setUp(false);
    SyncFixture::signInAs(u"u1/b1"_s);
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    f.sync->setRetryDelays({std::chrono::minutes(10), std::chrono::minutes(10)});
    std::atomic<bool> back = false;
    answerWhenBack(f, back);
    queueAs(f, u"u1/b1"_s, u"categories"_s, u"INSERT"_s, u"K1"_s, R"({"name":"Food"})");
    QVERIFY(!f.push());
    QVERIFY(f.sync->retryScheduled());
    const int tried = f.backend->count(u"POST"_s, u"/api/categories"_s);

    // Still unreachable: a read that fails sends nothing more.
    QVERIFY_THROWS_EXCEPTION(ApiError, awaitTask(ApiClient::get(ApiUrl::of(u"dashboard"_s))));
    QVERIFY(f.sync->retryScheduled());
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/categories"_s), tried);

    back = true;
    (void)awaitTask(ApiClient::get(ApiUrl::of(u"dashboard"_s)));
    QTRY_VERIFY(f.queue().isEmpty());
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/categories"_s), tried + 1);
    QTRY_COMPARE(f.sync->waitingQueueRows(), 0);
    QVERIFY(!f.sync->retryScheduled());
    f.tearDown();
}

void TestSyncManager::waitingIsSentNowWhenPressed_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << u"click"_s;
    QTest::newRow("space") << u"space"_s;
    QTest::newRow("enter") << u"enter"_s;
    QTest::newRow("screen reader") << u"press action"_s;
}

// "N waiting" is a button of the member whose changes they are: pressed,
// the changes go now instead of after the back-off. "Synced" is no button.
void TestSyncManager::waitingIsSentNowWhenPressed()
{
    QFETCH(QString, how);
    SyncFixture f;
    f.setUp(false);
    SyncFixture::signInAs(u"u1/b1"_s);
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    f.sync->setRetryDelays({std::chrono::minutes(10), std::chrono::minutes(10)});
    SyncStateSource customers, media;
    auto* manager = ServiceRegistry::instance().put(
        new SyncManagerService(SyncManagerService::Sources{f.sync, &customers, &media}), true);
    std::atomic<bool> back = false;
    answerWhenBack(f, back);
    queueAs(f, u"u1/b1"_s, u"categories"_s, u"INSERT"_s, u"K1"_s, R"({"name":"Food"})");
    QVERIFY(!f.push());
    QVERIFY(f.sync->retryScheduled());

    QQuickWindow window;
    window.resize(300, 80);
    auto w = widget(nullptr);
    QVERIFY(w);
    w->setParentItem(window.contentItem());
    w->setPosition({20, 20});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(shown(w.get()).text, u"1 waiting"_s);
    QVERIFY(manager->waitingCount() == 1);
    a11y::listen();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w.get());
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::Button);
    const int tried = f.backend->count(u"POST"_s, u"/api/categories"_s);

    back = true;
    if (how == u"click") {
        QTest::mouseClick(&window, Qt::LeftButton, {}, w->mapToScene({w->width() / 2, w->height() / 2}).toPoint());
    } else if (how == u"press action") {
        QVERIFY(iface->actionInterface());
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else {
        // Reached with Tab, as the keyboard reaches it in the app bar.
        QTest::keyClick(&window, Qt::Key_Tab);
        QTRY_VERIFY(w->hasActiveFocus());
        QTest::keyClick(&window, how == u"space" ? Qt::Key_Space : Qt::Key_Return);
    }
    QTRY_VERIFY(f.queue().isEmpty());
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/categories"_s), tried + 1);
    QTRY_COMPARE(shown(w.get()).text, u"Synced"_s);
    QVERIFY(!f.sync->retryScheduled());
    iface = QAccessible::queryAccessibleInterface(w.get());
    QCOMPARE(iface->role(), QAccessible::StaticText);
    // No longer a Tab stop (a focused one keeps the focus until it moves on).
    QVERIFY(w->hasActiveFocus() || !w->activeFocusOnTab());

    w.reset();
    f.tearDown();
}

VENDROVA_TEST_MAIN(TestSyncManager)
#include "tst_sync_manager.moc"
