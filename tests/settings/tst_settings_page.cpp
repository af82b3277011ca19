// The account settings page in the real QML against the fake backend: the
// notification switches (a failed save goes back with an error, quick
// toggles end with the backend holding the last choice), the dark-mode
// switch, the password change, the legal pages, the version, and the
// deletion of the account with everything of it that is kept here (the
// session store, the cart file, the realtime connection, the sync queue and
// the pull cursors in a real database and preferences file).
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QtTest>
#include <atomic>
#include <memory>
#include <qcoro/qcorotask.h>

#include "settle.h"
#include "await_task.h"
#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/account/settings_controller.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "held_answers.h"
#include "jwt.h"
#include "local_sale.h"
#include "my_app.h"
#include "page_harness.h"
#include "services/cart_service.h"
#include "services/sync/power_sync_service.h"
#include "services/socket_service.h"
#include "storage/database/app_database.h"
#include "storage/database/database_executor.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/session_manager.h"
#include "unreadable_answers.h"
#include "web_test_main.h"
#include "../socketio/socketio_peer.h"

using namespace Qt::StringLiterals;

namespace {
const QString kProfile = u"/api/auth/profile"_s;
const QString kPassword = u"/api/auth/change-password"_s;

QJsonObject bodyOf(const RecordedRequest& r) { return QJsonDocument::fromJson(r.body).object(); }

FakeResponse json(int status, const QJsonObject& body)
{
    return FakeResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}

// A reply that ends in a network error: the body is cut short.
FakeResponse broken()
{
    FakeResponse r = FakeResponse::json(200, R"({"status":"success","message":"this answer never arrives whole"})");
    r.cutAfter = 5;
    return r;
}

const QJsonObject kOk{{"status", "success"}};

// The rows of the failures every request of the page meets: refused with
// a message, a 2xx other than 200, and the answers that cannot be read
// after the backend may have acted (a server error, the answer cut short,
// a gateway's page, a 200 page, JSON nested too deep): those could not be
// confirmed (`unknown`).
void failureRows(const QString& refusal, const QString& fallback, const QString& unknown)
{
    QTest::addColumn<int>("status");   // 0: the answer never arrives whole
    QTest::addColumn<QJsonObject>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("unreadable");   // an index into unreadableAnswers(), -1: none
    QTest::newRow("refused with a message") << 400 << QJsonObject{{"status", "error"}, {"message", refusal}} << refusal
                                            << -1;
    QTest::newRow("2xx other than 200") << 202 << QJsonObject{{"status", "success"}} << fallback << -1;
    QTest::newRow("server error") << 500 << QJsonObject{{"status", "error"}, {"message", "Boom"}} << unknown << -1;
    QTest::newRow("answer cut short") << 0 << QJsonObject() << unknown << -1;
    for (int i = 0; i < unreadableAnswers().size(); ++i)
        QTest::newRow(unreadableAnswers()[i].name) << 200 << QJsonObject() << unknown << i;
}

// Answers `method` on `path` as the current row says; held by `gate`
// when one is given.
void answerAsTheRow(FakeBackend& backend, const QString& method, const QString& path, Gate* gate = nullptr)
{
    QFETCH(int, status);
    QFETCH(QJsonObject, answer);
    QFETCH(int, unreadable);
    const FakeResponse response = unreadable >= 0 ? unreadableAnswers()[unreadable].make(R"({"status":"success"})")
                                  : status == 0   ? broken()
                                                  : json(status, answer);
    if (gate)
        backend.on(method, path, gate->hold(response));
    else
        backend.on(method, path, [response](const RecordedRequest&) { return response; });
}
} // namespace

class TestSettingsPage : public QObject {
    Q_OBJECT

    FakeBackend m_backend;
    std::unique_ptr<SocketIoPeer> m_peer;
    std::unique_ptr<PageHarness> h;
    std::unique_ptr<QTemporaryDir> m_dir;
    AppDatabase* m_db = nullptr;
    SocketService* m_socket = nullptr;

    static void signInAs(const QString& user, const QString& business = {})
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        QJsonObject claims{{"sub", user}};
        if (!business.isEmpty())
            claims.insert("business_id", business);
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, claims));
    }

    SettingsController* controller() const { return ServiceRegistry::instance().find<SettingsController>(); }

    void openSettings(QSize size = {1000, 800})
    {
        h = PageHarness::openOver(size, u"/marketplace-home"_s, u"/settings"_s);
        QVERIFY(h);
        QVERIFY(controller());
    }

    // The profile's answer once the page has read it.
    bool waitForProfile()
    {
        return settleOrFail([&] { return m_backend.count("GET", kProfile) == 1; }, "the profile's load");
    }

    QQuickItem* item(const QString& name) const { return h->findItem(name); }
    bool switchOn(const QString& row) const { return item(row + u"Switch"_s)->property("checked").toBool(); }

    // Presses a row's switch.
    void toggle(const QString& row)
    {
        QQuickItem* s = item(row + u"Switch"_s);
        QVERIFY(s);
        QVERIFY(h->clickInView(s));
    }

    QObject* openDeleteDialog()
    {
        QQuickItem* button = item(u"deleteAccountButton"_s);
        if (!button || !h->clickInView(button))
            return nullptr;
        return h->waitForDialog(u"deleteAccountDialog"_s);
    }

    QObject* openPasswordSheet()
    {
        QQuickItem* row = item(u"changePasswordRow"_s);
        if (!row || !h->clickInView(row))
            return nullptr;
        return h->waitForDialog(u"changePasswordSheet"_s);
    }

    void expectMessage(const QString& title, const QString& message)
    {
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing() && Snackbar::instance()->message() == message, 10000);
        QCOMPARE(Snackbar::instance()->title(), title);
    }

    // Queue rows written under `user`/`business` (empty user: no owner row).
    void enqueue(const QString& user, const QString& business, const QString& recordId)
    {
        const SyncQueueCompanion row = SyncQueueCompanion::insert(u"categories"_s, u"INSERT"_s, recordId,
                                                                  u"{\"id\":\"%1\"}"_s.arg(recordId),
                                                                  QDateTime::currentDateTime());
        auto write = m_db->run([row, user, business](DatabaseExecutor& ex) {
            ex.transaction([&] {
                if (user.isEmpty())
                    ex.insert(SyncQueueTable(), row);
                else
                    SyncQueueOwners::append(ex, row, QueueOwner{user, business});
            });
        });
        awaitTask(std::move(write));
    }
    QStringList queuedRecords()
    {
        auto read = m_db->run([](DatabaseExecutor& ex) {
            QStringList ids;
            const SyncQueueTable queue;
            Query q;
            q.orderBy = {queue.id.asc()};
            for (const LocalSyncQueueItem& row : ex.select(queue, q))
                ids << row.recordId;
            return ids;
        });
        return awaitTask(std::move(read));
    }
    int ownerRows()
    {
        auto read = m_db->run([](DatabaseExecutor& ex) { return int(SyncQueueOwners::read(ex).size()); });
        return awaitTask(std::move(read));
    }

    // The data of users u-1 (signed in), u-10 and u-2 waiting to be pushed:
    // queued changes and pull cursors.
    void seedSyncState()
    {
        enqueue(u"u-1"_s, u"b1"_s, u"cat-u1-b1"_s);
        enqueue(u"u-2"_s, u"b1"_s, u"cat-u2-b1"_s);
        enqueue(u"u-1"_s, QString(), u"cat-u1-personal"_s);
        enqueue(QString(), QString(), u"cat-unowned"_s);
        enqueue(u"u-10"_s, u"b9"_s, u"cat-u10-b9"_s);
        QSettings* prefs = SessionManager::preferences();
        prefs->setValue(PowerSyncService::cursorKey(u"categories"_s), u"2026-01-01T00:00:00Z"_s);
        prefs->setValue(u"sync_cursors/u-1/b1/last_synced_listings"_s, u"2026-01-02T00:00:00Z"_s);
        prefs->setValue(u"sync_cursors/u-2/b1/last_synced_listings"_s, u"2026-01-03T00:00:00Z"_s);
        prefs->setValue(u"sync_cursors/u-10/b9/last_synced_listings"_s, u"2026-01-04T00:00:00Z"_s);
        prefs->sync();
    }
    // (record id, owner user, owner business) of every queued sale.
    QList<QStringList> queuedSales()
    {
        auto read = m_db->run([](DatabaseExecutor& ex) {
            QList<QStringList> out;
            ex.query(uR"(SELECT q."record_id" AS id, o."user_id" AS user, o."business_id" AS business )"
                     uR"(FROM "sync_queue" q LEFT JOIN "sync_queue_owners" o ON o."queue_id" = q."id" )"
                     uR"(WHERE q."target_table" = 'marketplace_checkout' ORDER BY q."id";)"_s,
                     {}, [&](const ResultRow& r) {
                         out << QStringList{r.value(u"id"_s).toString(), r.value(u"user"_s).toString(),
                                            r.value(u"business"_s).toString()};
                     });
            return out;
        });
        return awaitTask(std::move(read));
    }
    static QStringList cursorUsers()
    {
        QSettings* prefs = SessionManager::preferences();
        prefs->beginGroup(u"sync_cursors"_s);
        QStringList users = prefs->childGroups();
        prefs->endGroup();
        users.sort();
        return users;
    }

    void addCartLine()
    {
        QVERIFY(CartService::instance()->addToCart(
            {{"id", "listing-1"}, {"name", "Rice"}, {"business_id", "biz-1"}, {"business_name", "Mama Put"}, {"price", 1500}}));
        QCOMPARE(CartService::instance()->lineCount(), 1);
    }
    static QByteArray cartFile()
    {
        QFile f(CartService::defaultFilePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    void typeDeletion(const QString& password, const QString& code = {})
    {
        QVERIFY(h->typeText(item(u"deletePasswordField"_s), password));
        if (!code.isEmpty())
            QVERIFY(h->typeText(item(u"deleteCodeField"_s), code));
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({u"/marketplace-home"_s, u"/login"_s, u"/profile"_s});
        m_peer = std::make_unique<SocketIoPeer>();
        QVERIFY(m_peer->start());
        qputenv("VENDROVA_SOCKET_URL", m_peer->url().toUtf8());
        // The legal pages are asked of the loopback only.
        qputenv("VENDROVA_SITE_HOST", QByteArray("127.0.0.1:") + QByteArray::number(m_backend.port()));
        InstallationSettings::reload();
    }
    void cleanupTestCase()
    {
        m_peer.reset();
        AppTheme::setSystemThemeSource(nullptr);
    }

    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        Snackbar::instance()->dismiss();
        AppTheme::setSystemThemeSource([] { return false; });
        SessionManager::preferences()->remove(u"themeMode"_s);
        AppTheme::instance()->loadSavedMode();
        SessionManager::preferences()->remove(u"sync_cursors"_s);
        signInAs(u"u-1"_s, u"b1"_s);
        m_backend.on("GET", kProfile, [](const RecordedRequest&) {
            return json(200, {{"status", "success"}, {"data", QJsonObject{{"first_name", "Ada"}}}});
        });
        m_dir = std::make_unique<QTemporaryDir>();
        m_db = new AppDatabase(m_dir->filePath(u"vendrova.db"_s));
        ServiceRegistry::instance().put<AppDatabase>(m_db, true);
        ServiceRegistry::instance().put<PowerSyncService>(new PowerSyncService(m_db, SessionManager::preferences()), true);
        m_socket = ServiceRegistry::instance().put(
            new SocketService({.reconnectionDelayMs = 100, .reconnectionDelayMaxMs = 300, .timeoutMs = 3000}), true);
        awaitTask(m_socket->init());
        QTRY_VERIFY_WITH_TIMEOUT(m_socket->isConnected(), 10000);
        // The peer reports the connection on its own output, which can come
        // after the client counts itself connected: it is awaited before the
        // lines are cleared, so that it is not counted in the case.
        QTRY_VERIFY_WITH_TIMEOUT(!m_peer->linesOf("connection").isEmpty(), 10000);
        m_peer->clearLines();
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();   // deletes the services, the database too
        m_db = nullptr;
        m_socket = nullptr;
        SessionManager::clearSession();
        QFile::remove(CartService::defaultFilePath());
        m_dir.reset();
        m_peer->stop();
        QVERIFY(m_peer->start());
    }

    // ---- what the page shows ------------------------------------------------

    // The five sections' rows, the version the program reports for itself,
    // and the column: centred and at most 600 wide above 800 pixels, else
    // across the window. Without a route for the profile page its row
    // would lead nowhere: here it exists.
    void pageLayout_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("columnWidth");
        QTest::newRow("wide") << QSize(1200, 800) << 600.0;
        QTest::newRow("narrow") << QSize(700, 800) << 668.0;
    }
    void pageLayout()
    {
        QFETCH(QSize, size);
        QFETCH(qreal, columnWidth);
        openSettings(size);
        QCOMPARE(h->text(u"pageTitle"_s), u"Settings"_s);
        for (const QString& row : {u"editProfileRow"_s, u"changePasswordRow"_s, u"pushNotificationsRow"_s,
                                   u"emailNotificationsRow"_s, u"darkModeRow"_s, u"termsRow"_s, u"privacyRow"_s,
                                   u"versionRow"_s, u"deleteAccountButton"_s})
            QVERIFY2(h->shown(row), qPrintable(row));
        for (const QString& header : {u"ACCOUNT & SECURITY"_s, u"NOTIFICATIONS"_s, u"PREFERENCES"_s,
                                      u"INFO & SUPPORT"_s, u"DANGER ZONE"_s})
            QVERIFY2(h->findByText(header), qPrintable(header));
        QCOMPARE(h->text(u"versionRowValue"_s), u"v"_s + QStringLiteral(VENDROVA_VERSION));
        QQuickItem* column = item(u"settingsColumn"_s);
        QVERIFY(column);
        QCOMPARE(column->width(), columnWidth);
        QCOMPARE(column->x(), (size.width() - columnWidth) / 2);
    }

    // The profile's flags: the switches and whether deletion asks for a
    // code; absent keys turn both switches on and ask for no code.
    void profileFlags_data()
    {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<bool>("push");
        QTest::addColumn<bool>("email");
        QTest::addColumn<bool>("asksCode");
        QTest::newRow("keys absent") << QJsonObject{{"first_name", "Ada"}} << true << true << false;
        QTest::newRow("both off, two-factor on")
            << QJsonObject{{"email_notifications", false}, {"push_notifications", false}, {"is_2fa_enabled", true}}
            << false << false << true;
        QTest::newRow("email off only") << QJsonObject{{"email_notifications", false}, {"push_notifications", true}}
                                        << true << false << false;
    }
    void profileFlags()
    {
        QFETCH(QJsonObject, data);
        QFETCH(bool, push);
        QFETCH(bool, email);
        QFETCH(bool, asksCode);
        m_backend.on("GET", kProfile, [data](const RecordedRequest&) {
            return json(200, {{"status", "success"}, {"data", data}});
        });
        openSettings();
        QVERIFY(waitForProfile());
        QTRY_COMPARE_WITH_TIMEOUT(switchOn(u"pushNotificationsRow"_s), push, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(switchOn(u"emailNotificationsRow"_s), email, 10000);
        QTRY_COMPARE(controller()->is2faEnabled(), asksCode);
        QVERIFY(openDeleteDialog());
        QCOMPARE(h->shown(u"deleteCodeField"_s), asksCode);
        QCOMPARE(h->shown(u"twoFactorNotice"_s), asksCode);
    }

    // ---- notification switches ----------------------------------------------

    // A switch sends both flags; on success it keeps its position.
    void switchSaves_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QJsonObject>("sent");
        QTest::newRow("push") << u"pushNotificationsRow"_s
                              << QJsonObject{{"email_notifications", true}, {"push_notifications", false}};
        QTest::newRow("email") << u"emailNotificationsRow"_s
                               << QJsonObject{{"email_notifications", false}, {"push_notifications", true}};
    }
    void switchSaves()
    {
        QFETCH(QString, row);
        QFETCH(QJsonObject, sent);
        m_backend.on("PUT", kProfile, [](const RecordedRequest&) { return json(200, kOk); });
        openSettings();
        QVERIFY(waitForProfile());
        toggle(row);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", kProfile), 1, 10000);
        QCOMPARE(bodyOf(m_backend.requestsTo("PUT", kProfile).at(0)), sent);
        QVERIFY(!switchOn(row));
        QTest::qWait(200);
        QVERIFY(!switchOn(row));
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // A save that fails: the switch goes back and the error is shown.
    void switchFailureGoesBack_data()
    {
        failureRows(u"Not allowed"_s, u"Failed to save notification settings"_s,
                    u"Could not confirm the change of your notification settings. Check the switches before trying "
                    "again."_s);
    }
    // A save whose outcome is unknown shows the switches as read again:
    // here the backend took it.
    void switchFailureGoesBack()
    {
        QFETCH(QString, message);
        const bool unknown = message.startsWith(u"Could not confirm"_s);
        answerAsTheRow(m_backend, u"PUT"_s, kProfile);
        auto applied = std::make_shared<std::atomic_bool>(false);
        const FakeHandler put = m_backend.handler(u"PUT"_s, kProfile);
        m_backend.on("PUT", kProfile, [put, applied](const RecordedRequest& r) {
            applied->store(true);
            return put(r);
        });
        m_backend.on("GET", kProfile, [applied](const RecordedRequest&) {
            return json(200, {{"status", "success"},
                              {"data", QJsonObject{{"first_name", "Ada"}, {"push_notifications", !applied->load()}}}});
        });
        openSettings();
        QVERIFY(waitForProfile());
        QVERIFY(switchOn(u"pushNotificationsRow"_s));
        toggle(u"pushNotificationsRow"_s);
        expectMessage(u"Error"_s, message);
        QVERIFY(!soundsLikeAParser(Snackbar::instance()->message()));
        if (unknown) {
            QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kProfile), 2, 10000);
            QTRY_VERIFY(!controller()->pushNotifications());
            QTRY_VERIFY(!switchOn(u"pushNotificationsRow"_s));
        } else {
            QTRY_VERIFY(switchOn(u"pushNotificationsRow"_s));
            QVERIFY(controller()->pushNotifications());
            QCOMPARE(m_backend.count("GET", kProfile), 1);
        }
        QVERIFY(controller()->emailNotifications());
        QCOMPARE(m_backend.count("PUT", kProfile), 1);
    }

    // Quick toggles while a save is out: the moves are sent after it, once,
    // with the switches' last positions, so the backend ends with the last
    // choice whatever became of the first save.
    void quickTogglesKeepLastChoice_data()
    {
        QTest::addColumn<int>("firstStatus");
        QTest::newRow("first save accepted") << 200;
        QTest::newRow("first save failed") << 500;
    }
    void quickTogglesKeepLastChoice()
    {
        QFETCH(int, firstStatus);
        // The first save's answer is held while the switches move.
        Gate gate;
        const FakeHandler first = gate.hold(json(firstStatus, {{"status", firstStatus == 200 ? "success" : "error"}}));
        auto seen = std::make_shared<std::atomic<int>>(0);
        m_backend.on("PUT", kProfile, [seen, first](const RecordedRequest& r) {
            return ++*seen == 1 ? first(r) : json(200, kOk);
        });
        openSettings();
        QVERIFY(waitForProfile());
        toggle(u"pushNotificationsRow"_s);   // off
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", kProfile), 1, 10000);
        toggle(u"pushNotificationsRow"_s);   // on again
        toggle(u"emailNotificationsRow"_s);  // off
        toggle(u"pushNotificationsRow"_s);   // off: the last choice
        QTest::qWait(100);
        QCOMPARE(m_backend.count("PUT", kProfile), 1);
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", kProfile), 2, 10000);
        QTest::qWait(300);
        QCOMPARE(m_backend.count("PUT", kProfile), 2);
        QCOMPARE(bodyOf(m_backend.requestsTo("PUT", kProfile).at(1)),
                 (QJsonObject{{"email_notifications", false}, {"push_notifications", false}}));
        QVERIFY(!switchOn(u"pushNotificationsRow"_s));
        QVERIFY(!switchOn(u"emailNotificationsRow"_s));
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // A profile answer that arrives after a switch moved leaves the switch
    // as the user set it (and its save decides).
    void lateProfileKeepsTheUsersMove()
    {
        Gate gate;
        m_backend.on("GET", kProfile,
                     gate.hold(json(200, {{"status", "success"},
                                          {"data", QJsonObject{{"push_notifications", true}, {"is_2fa_enabled", true}}}})));
        m_backend.on("PUT", kProfile, [](const RecordedRequest&) { return json(200, kOk); });
        openSettings();
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("GET", kProfile), 1, 10000);
        toggle(u"pushNotificationsRow"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("PUT", kProfile), 1, 10000);
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(controller()->is2faEnabled(), 10000);
        QVERIFY(!switchOn(u"pushNotificationsRow"_s));
    }

    // ---- dark mode ----------------------------------------------------------

    // Its first position: the stored choice, else what the program shows
    // now; a toggle applies the theme at once and stores it.
    void darkMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("systemDark");
        QTest::addColumn<bool>("shownOn");
        QTest::newRow("nothing stored, system dark") << QString() << true << true;
        QTest::newRow("nothing stored, system light") << QString() << false << false;
        QTest::newRow("light stored, system dark") << u"light"_s << true << false;
        QTest::newRow("dark stored, system light") << u"dark"_s << false << true;
    }
    void darkMode()
    {
        QFETCH(QString, stored);
        QFETCH(bool, systemDark);
        QFETCH(bool, shownOn);
        AppTheme::setSystemThemeSource([systemDark] { return systemDark; });
        if (!stored.isEmpty())
            awaitTask(SessionManager::saveThemeMode(stored));
        AppTheme::instance()->loadSavedMode();
        openSettings();
        QCOMPARE(switchOn(u"darkModeRow"_s), shownOn);
        QCOMPARE(AppTheme::instance()->isDark(), shownOn);
        toggle(u"darkModeRow"_s);
        QCOMPARE(AppTheme::instance()->isDark(), !shownOn);
        QCOMPARE(switchOn(u"darkModeRow"_s), !shownOn);
        QTRY_COMPARE(SessionManager::getSavedThemeMode().value_or(QString()), shownOn ? u"light"_s : u"dark"_s);
        QCOMPARE(m_backend.count("PUT", kProfile), 0);
    }

    // ---- password ---------------------------------------------------------

    // Refused before sending: an empty field, or a confirmation that
    // differs (a trailing blank included).
    void passwordValidation_data()
    {
        QTest::addColumn<QStringList>("typed");   // current, new, confirmation
        QTest::addColumn<QString>("message");
        QTest::newRow("all empty") << QStringList{"", "", ""} << u"All password fields must be filled"_s;
        QTest::newRow("no current") << QStringList{"", "new-secret-1", "new-secret-1"}
                                    << u"All password fields must be filled"_s;
        QTest::newRow("no confirmation") << QStringList{"old", "new-secret-1", ""} << u"All password fields must be filled"_s;
        QTest::newRow("mismatch") << QStringList{"old", "new-secret-1", "new-secret-2"}
                                  << u"New password and confirmation do not match"_s;
        QTest::newRow("trailing blank") << QStringList{"old", "new-secret-1", "new-secret-1 "}
                                        << u"New password and confirmation do not match"_s;
    }
    void passwordValidation()
    {
        QFETCH(QStringList, typed);
        QFETCH(QString, message);
        openSettings();
        QVERIFY(openPasswordSheet());
        const QStringList fields{u"currentPasswordField"_s, u"newPasswordField"_s, u"confirmPasswordField"_s};
        for (int i = 0; i < 3; ++i)
            if (!typed.at(i).isEmpty())
                QVERIFY(h->typeText(item(fields.at(i)), typed.at(i)));
        QVERIFY(h->click(item(u"updatePasswordButton"_s)));
        expectMessage(u"Validation Error"_s, message);
        QCOMPARE(Snackbar::instance()->backgroundColor(), QColor::fromRgba(MessageColor::error));
        QTest::qWait(200);
        QCOMPARE(m_backend.count("POST", kPassword), 0);
        QVERIFY(h->findObject(u"changePasswordSheet"_s));
    }

    // The answer of the change: accepted closes the sheet with the fields
    // emptied; refused keeps it open with what was typed.
    void passwordChange_data()
    {
        failureRows(u"Incorrect password"_s, u"Failed to update password"_s,
                    u"Could not confirm the password change. Try signing in with the new password."_s);
        QTest::newRow("accepted") << 200 << QJsonObject{{"status", "success"}} << u"Password updated successfully"_s << -1;
    }
    void passwordChange()
    {
        QFETCH(QString, message);
        const bool accepted = message == u"Password updated successfully"_s;
        // The password may have changed: the sheet is not left offering it.
        const bool unknown = message.startsWith(u"Could not confirm"_s);
        const QString title = accepted ? u"Success"_s : u"Error"_s;
        Gate gate;
        answerAsTheRow(m_backend, u"POST"_s, kPassword, &gate);
        QStringList logged;
        const int sink = addLogSink([&logged](const QString& line) { logged << line; });
        openSettings();
        QPointer<QObject> sheet = openPasswordSheet();
        QVERIFY(sheet);
        QVERIFY(h->typeText(item(u"currentPasswordField"_s), u" old pass"_s));
        QVERIFY(h->typeText(item(u"newPasswordField"_s), u"brand-new-1"_s));
        QVERIFY(h->typeText(item(u"confirmPasswordField"_s), u"brand-new-1"_s));
        QVERIFY(h->click(item(u"updatePasswordButton"_s)));
        QTRY_VERIFY(controller()->isChangingPassword());
        QVERIFY(!item(u"updatePasswordButton"_s)->isEnabled());
        QVERIFY(item(u"updatePasswordSpinner"_s)->isVisible());
        QVERIFY(!item(u"deleteAccountButton"_s)->isEnabled());
        controller()->startUpdatePassword();   // a second press sends nothing
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kPassword), 1, 10000);
        gate.open();
        expectMessage(title, message);
        QTRY_VERIFY(!controller()->isChangingPassword());
        QCOMPARE(m_backend.count("POST", kPassword), 1);
        QCOMPARE(bodyOf(m_backend.requestsTo("POST", kPassword).at(0)),
                 (QJsonObject{{"old_password", " old pass"}, {"new_password", "brand-new-1"}}));
        QVERIFY(!soundsLikeAParser(Snackbar::instance()->message()));
        if (accepted || unknown) {
            QTRY_VERIFY(sheet.isNull() || !sheet->property("visible").toBool());
            QCOMPARE(controller()->currentPasswordController()->text(), QString());
            QCOMPARE(controller()->newPasswordController()->text(), QString());
            QCOMPARE(controller()->confirmPasswordController()->text(), QString());
            // A second press sends nothing more.
            controller()->startUpdatePassword();
            QTRY_VERIFY(!controller()->isChangingPassword());
            QCOMPARE(m_backend.count("POST", kPassword), 1);
        } else {
            QVERIFY(sheet && sheet->property("visible").toBool());
            QCOMPARE(item(u"currentPasswordField"_s)->property("text").toString(), u" old pass"_s);
            QCOMPARE(controller()->newPasswordController()->text(), u"brand-new-1"_s);
        }
        removeLogSink(sink);
        for (const QString& line : logged) {
            QVERIFY2(!line.contains(u"old pass"_s) && !line.contains(u"brand-new-1"_s), qPrintable(line));
        }
    }

    // Passwords are not kept once the sheet closes, however it closes.
    void passwordSheetForgetsOnClose()
    {
        openSettings();
        QPointer<QObject> sheet = openPasswordSheet();
        QVERIFY(sheet);
        QVERIFY(h->typeText(item(u"currentPasswordField"_s), u"secret"_s));
        QCOMPARE(controller()->currentPasswordController()->text(), u"secret"_s);
        h->pressKey(Qt::Key_Escape);
        QTRY_VERIFY(sheet.isNull() || !sheet->property("visible").toBool());
        QCOMPARE(controller()->currentPasswordController()->text(), QString());
        QVERIFY(openPasswordSheet());
        QCOMPARE(item(u"currentPasswordField"_s)->property("text").toString(), QString());
    }

    // A sign-out while the change is out: its answer shows nothing.
    void passwordAnswerAfterSignOutShowsNothing()
    {
        Gate gate;
        m_backend.on("POST", kPassword, gate.hold(json(400, {{"status", "error"}, {"message", "Incorrect password"}})));
        openSettings();
        QVERIFY(openPasswordSheet());
        QVERIFY(h->typeText(item(u"currentPasswordField"_s), u"a"_s));
        QVERIFY(h->typeText(item(u"newPasswordField"_s), u"b"_s));
        QVERIFY(h->typeText(item(u"confirmPasswordField"_s), u"b"_s));
        QVERIFY(h->click(item(u"updatePasswordButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", kPassword), 1, 10000);
        SessionManager::clearSession();
        gate.open();
        QTRY_VERIFY_WITH_TIMEOUT(!controller()->isChangingPassword(), 10000);
        QTest::qWait(100);
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // ---- links --------------------------------------------------------------

    void links_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("terms") << u"termsRow"_s << u"/terms"_s << u"Terms of Service"_s;
        QTest::newRow("privacy") << u"privacyRow"_s << u"/privacy-policy"_s << u"Privacy Policy"_s;
        QTest::newRow("profile") << u"editProfileRow"_s << QString() << QString();
    }
    void links()
    {
        QFETCH(QString, row);
        QFETCH(QString, path);
        QFETCH(QString, title);
        openSettings();
        QSignalSpy pushes(Navigator::instance(), &Navigator::pushRequested);
        QVERIFY(h->clickInView(item(row)));
        if (path.isEmpty()) {
            QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/profile"_s, 10000);
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(pushes.size(), 1, 10000);
        QCOMPARE(pushes[0][1].toUrl(), QUrl(u"qrc:/activities/marketplace/CustomWebviewActivity.qml"_s));
        QCOMPARE(pushes[0][2].toMap(),
                 (QVariantMap{{"url", u"https://127.0.0.1:%1%2"_s.arg(m_backend.port()).arg(path)}, {"title", title}}));
        QVERIFY(h->waitIdle());
        Navigator::instance()->back();
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/settings"_s, 10000);
    }

    // ---- account deletion ---------------------------------------------------

    // Refused in the dialog, which stays: an empty password; with
    // two-factor on, a blank code. Nothing is sent.
    void deletionValidation_data()
    {
        QTest::addColumn<bool>("twoFactor");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("no password") << false << QString() << QString()
                                     << u"Please enter your current password to proceed."_s;
        QTest::newRow("two-factor, no code") << true << u"pw"_s << QString() << u"Please enter your 2FA verification code."_s;
        QTest::newRow("two-factor, blank code") << true << u"pw"_s << u"   "_s
                                                << u"Please enter your 2FA verification code."_s;
    }
    void deletionValidation()
    {
        QFETCH(bool, twoFactor);
        QFETCH(QString, password);
        QFETCH(QString, code);
        QFETCH(QString, message);
        m_backend.on("GET", kProfile, [twoFactor](const RecordedRequest&) {
            return json(200, {{"status", "success"}, {"data", QJsonObject{{"is_2fa_enabled", twoFactor}}}});
        });
        openSettings();
        QVERIFY(waitForProfile());
        QTRY_COMPARE(controller()->is2faEnabled(), twoFactor);
        QPointer<QObject> dialog = openDeleteDialog();
        QVERIFY(dialog);
        if (!password.isEmpty())
            typeDeletion(password, code);
        QVERIFY(h->click(item(u"confirmDeleteButton"_s)));
        expectMessage(u"Validation Error"_s, message);
        QVERIFY(dialog && dialog->property("visible").toBool());
        QTest::qWait(200);
        QCOMPARE(m_backend.count("DELETE", kProfile), 0);
        QVERIFY(SessionManager::isLoggedIn());
    }

    // The eye shows and hides the password; each opening starts empty and
    // hidden.
    void deletionDialogStartsEmptyAndHidden()
    {
        openSettings();
        QPointer<QObject> dialog = openDeleteDialog();
        QVERIFY(dialog);
        QQuickItem* field = item(u"deletePasswordField"_s);
        QCOMPARE(field->property("echoMode").toInt(), int(QQuickTextInputPassword()));
        QVERIFY(h->typeText(field, u"secret"_s));
        QVERIFY(h->click(h->findByAccessibleName(u"Show password"_s)));
        QTRY_COMPARE(field->property("echoMode").toInt(), 0);
        QVERIFY(h->click(item(u"deleteCancelButton"_s)));
        QTRY_VERIFY(dialog.isNull() || !dialog->property("visible").toBool());
        QVERIFY(openDeleteDialog());
        field = item(u"deletePasswordField"_s);
        QCOMPARE(field->property("text").toString(), QString());
        QCOMPARE(field->property("echoMode").toInt(), int(QQuickTextInputPassword()));
    }

    // An accepted deletion: the password as typed (and the trimmed code
    // with two-factor on), then the session, the cart, the socket's rooms
    // and token, the account's queued changes and cursors all gone; the
    // other accounts' kept; the sign-in page alone on the stack.
    void deletionClearsEverything_data()
    {
        QTest::addColumn<bool>("twoFactor");
        QTest::addColumn<QJsonObject>("sent");
        QTest::newRow("password only") << false << QJsonObject{{"password", "  pass word  "}};
        QTest::newRow("with two-factor code") << true << QJsonObject{{"password", "  pass word  "}, {"otp_code", "123456"}};
    }
    void deletionClearsEverything()
    {
        QFETCH(bool, twoFactor);
        QFETCH(QJsonObject, sent);
        m_backend.on("GET", kProfile, [twoFactor](const RecordedRequest&) {
            return json(200, {{"status", "success"}, {"data", QJsonObject{{"is_2fa_enabled", twoFactor}}}});
        });
        Gate gate;
        m_backend.on("DELETE", kProfile, gate.hold(json(200, kOk)));
        seedSyncState();
        addCartLine();
        m_socket->joinRoom(u"conv-1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->events().size(), 1, 10000);
        openSettings();
        QVERIFY(waitForProfile());
        QTRY_COMPARE(controller()->is2faEnabled(), twoFactor);
        QPointer<QObject> dialog = openDeleteDialog();
        QVERIFY(dialog);
        typeDeletion(u"  pass word  "_s, twoFactor ? u"123456"_s : QString());
        QVERIFY(h->click(item(u"confirmDeleteButton"_s)));
        QTRY_VERIFY(dialog.isNull() || !dialog->property("visible").toBool());
        QTRY_VERIFY(controller() && controller()->isDeletingAccount());
        QVERIFY(!item(u"deleteAccountButton"_s)->isEnabled());
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("DELETE", kProfile), 1, 10000);
        QVERIFY(SessionManager::isLoggedIn());
        gate.open();

        expectMessage(u"Account Deleted"_s, u"Your account has been permanently deleted."_s);
        QCOMPARE(m_backend.count("DELETE", kProfile), 1);
        QCOMPARE(bodyOf(m_backend.requestsTo("DELETE", kProfile).at(0)), sent);
        QCOMPARE(Snackbar::instance()->backgroundColor(), QColor::fromRgba(MessageColor::error));
        QVERIFY(!SessionManager::isLoggedIn());
        QCOMPARE(SessionManager::getAuth(), QString());
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{u"/login"_s}, 10000);
        // The cart, in memory and in its file.
        QCOMPARE(CartService::instance()->lineCount(), 0);
        QVERIFY(!cartFile().contains("listing-1"));
        // The socket: a new connection without a token, no rooms.
        QTRY_COMPARE_WITH_TIMEOUT(m_peer->linesOf("connection").size(), 1, 10000);
        QCOMPARE(m_peer->linesOf("connection").last().value("token").toString(), QString());
        QVERIFY(m_socket->rooms().isEmpty());
        // The sync state: the account's rows (and the rows without an owner,
        // which were its session's) and cursors gone, the others' kept.
        QTRY_COMPARE_WITH_TIMEOUT(queuedRecords(), (QStringList{u"cat-u2-b1"_s, u"cat-u10-b9"_s}), 10000);
        QCOMPARE(ownerRows(), 2);
        QCOMPARE(cursorUsers(), (QStringList{u"u-10"_s, u"u-2"_s}));
    }

    // A cashier's counter sales not sent yet belong to the business: the
    // delete dialog says how many wait, the deletion keeps them for the
    // business (every other change of the account goes), and the next
    // member of that business who signs in sends them with their own token.
    void deletionKeepsUnsentSales()
    {
        m_backend.on("DELETE", kProfile, [](const RecordedRequest&) { return json(200, kOk); });
        m_backend.on("POST", u"/api/marketplace/checkout"_s, [](const RecordedRequest&) { return json(200, kOk); });
        m_backend.on("POST", u"/api/categories"_s, [](const RecordedRequest&) { return json(200, kOk); });
        seedSyncState();
        saveLocalSale(m_db, u"sale-1"_s, u"b1"_s, QueueOwner{u"u-1"_s, u"b1"_s}, false);
        saveLocalSale(m_db, u"sale-2"_s, u"b2"_s, QueueOwner{u"u-1"_s, u"b2"_s}, false);
        saveLocalSale(m_db, u"sale-3"_s, u"b1"_s, QueueOwner{u"u-2"_s, u"b1"_s}, false);
        openSettings();
        QTRY_COMPARE_WITH_TIMEOUT(controller()->unsentSales(), 2, 10000);
        QPointer<QObject> dialog = openDeleteDialog();
        QVERIFY(dialog);
        QQuickItem* notice = item(u"unsentSalesNotice"_s);
        QVERIFY(notice);
        QVERIFY(notice->isVisible());
        QCOMPARE(notice->property("text").toString(),
                 u"2 counter sales made under this account are not sent yet. They are kept on this computer and "
                 "sent when another member of the business signs in."_s);
        typeDeletion(u"pw"_s);
        QVERIFY(h->click(item(u"confirmDeleteButton"_s)));
        expectMessage(u"Account Deleted"_s, u"Your account has been permanently deleted."_s);
        QTRY_COMPARE_WITH_TIMEOUT(queuedRecords(), (QStringList{u"cat-u2-b1"_s, u"cat-u10-b9"_s, u"sale-1"_s,
                                                                u"sale-2"_s, u"sale-3"_s}),
                                  10000);
        QCOMPARE(queuedSales(), (QList<QStringList>{{u"sale-1"_s, QString(), u"b1"_s},
                                                    {u"sale-2"_s, QString(), u"b2"_s},
                                                    {u"sale-3"_s, u"u-2"_s, u"b1"_s}}));
        QCOMPARE(m_backend.count("POST", u"/api/marketplace/checkout"_s), 0);

        // Another member of the first business signs in: its sale goes with
        // their token, beside their own; the other business's waits.
        signInAs(u"u-5"_s, u"b1"_s);
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", u"/api/marketplace/checkout"_s), 1, 10000);
        const RecordedRequest sent = m_backend.requestsTo("POST", u"/api/marketplace/checkout"_s).first();
        QCOMPARE(QJsonDocument::fromJson(sent.body).object().value("id").toString(), u"sale-1"_s);
        const auto claims = SessionManager::decodeJwtPayload(sent.header(u"Authorization"_s).mid(7));
        QVERIFY(claims);
        QCOMPARE(claims->value(u"sub"_s).toString(), u"u-5"_s);
        QTRY_COMPARE_WITH_TIMEOUT(queuedSales(), (QList<QStringList>{{u"sale-2"_s, QString(), u"b2"_s},
                                                                     {u"sale-3"_s, u"u-2"_s, u"b1"_s}}),
                                  10000);
    }

    // A refused or failed deletion keeps everything: still signed in, on
    // the settings page with the dialog closed, cart and queue as they were.
    void deletionFailureKeepsEverything_data()
    {
        failureRows(u"Incorrect password"_s, u"Failed to delete account"_s,
                    u"Could not confirm the deletion of your account. Sign in again to check before trying again."_s);
    }
    void deletionFailureKeepsEverything()
    {
        QFETCH(QString, message);
        answerAsTheRow(m_backend, u"DELETE"_s, kProfile);
        seedSyncState();
        addCartLine();
        openSettings();
        QPointer<QObject> dialog = openDeleteDialog();
        QVERIFY(dialog);
        typeDeletion(u"pw"_s);
        QVERIFY(h->click(item(u"confirmDeleteButton"_s)));
        expectMessage(u"Error"_s, message);
        QTRY_VERIFY(!controller()->isDeletingAccount());
        QVERIFY(item(u"deleteAccountButton"_s)->isEnabled());
        QTRY_VERIFY(dialog.isNull() || !dialog->property("visible").toBool());
        QVERIFY(SessionManager::isLoggedIn());
        QCOMPARE(SessionManager::getUserId(), u"u-1"_s);
        QCOMPARE(Navigator::instance()->currentRoute(), u"/settings"_s);
        QCOMPARE(CartService::instance()->lineCount(), 1);
        QCOMPARE(queuedRecords().size(), 5);
        QCOMPARE(cursorUsers(), (QStringList{u"u-1"_s, u"u-10"_s, u"u-2"_s}));
        QCOMPARE(m_peer->linesOf("connection").size(), 0);
    }

    // The session changes while the deletion is out and the backend then
    // accepts it: the account is gone, so its queued changes and cursors
    // go; but the new state stays as it is (no navigation, no message, the
    // other session untouched).
    void sessionChangeWhileDeletionOut_data()
    {
        QTest::addColumn<QString>("then");   // "" signed out; else the user who signed in
        QTest::newRow("signed out") << QString();
        QTest::newRow("another user signed in") << u"u-2"_s;
    }
    void sessionChangeWhileDeletionOut()
    {
        QFETCH(QString, then);
        Gate gate;
        m_backend.on("DELETE", kProfile, gate.hold(json(200, kOk)));
        seedSyncState();
        openSettings();
        QVERIFY(openDeleteDialog());
        typeDeletion(u"pw"_s);
        QVERIFY(h->click(item(u"confirmDeleteButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("DELETE", kProfile), 1, 10000);
        // The account menu's sign-out, or a sign-out and another sign-in.
        SessionManager::clearSession();
        Navigator::instance()->replaceAll(u"/marketplace-home"_s);
        if (!then.isEmpty()) {
            signInAs(then, u"b1"_s);
            addCartLine();
            Snackbar::instance()->dismiss();   // "Added to Cart"
        }
        gate.open();
        QTRY_COMPARE_WITH_TIMEOUT(queuedRecords(),
                                  (QStringList{u"cat-u2-b1"_s, u"cat-unowned"_s, u"cat-u10-b9"_s}), 10000);
        QCOMPARE(cursorUsers(), (QStringList{u"u-10"_s, u"u-2"_s}));
        QTest::qWait(200);
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{u"/marketplace-home"_s});
        QVERIFY(!Snackbar::instance()->isShowing());
        QCOMPARE(SessionManager::isLoggedIn(), !then.isEmpty());
        if (!then.isEmpty()) {
            QCOMPARE(SessionManager::getUserId(), then);
            QCOMPARE(CartService::instance()->lineCount(), 1);
        }
    }

    // The settings page is closed while the deletion is out: the accepted
    // deletion still signs the account out and shows the sign-in page.
    void pageClosedWhileDeletionOut()
    {
        Gate gate;
        m_backend.on("DELETE", kProfile, gate.hold(json(200, kOk)));
        seedSyncState();
        openSettings();
        QPointer<QObject> dialog = openDeleteDialog();
        QVERIFY(dialog);
        typeDeletion(u"pw"_s);
        QVERIFY(h->click(item(u"confirmDeleteButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("DELETE", kProfile), 1, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(dialog.isNull(), 10000);
        QVERIFY(h->waitIdle());
        Navigator::instance()->back();
        QTRY_VERIFY_WITH_TIMEOUT(!controller(), 10000);
        gate.open();
        expectMessage(u"Account Deleted"_s, u"Your account has been permanently deleted."_s);
        QVERIFY(!SessionManager::isLoggedIn());
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{u"/login"_s}, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(queuedRecords(), (QStringList{u"cat-u2-b1"_s, u"cat-u10-b9"_s}), 10000);
    }

private:
    static int QQuickTextInputPassword() { return 2; }   // TextInput.Password
};

VENDROVA_WEB_TEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
