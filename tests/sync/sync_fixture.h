#pragma once
// Shared set-up of the sync tests: a real database file in a temporary
// folder, the fake backend on loopback as the API base, a signed-in session
// over an in-memory credential store, and a recorder of the log.

#include <QGuiApplication>
#include "vendrova/json.h"
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <qcoro/qcorotask.h>

#include "api/api_client.h"
#include "await_task.h"

#include <QNetworkAccessManager>
#include "constants/installation_settings.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "services/media_upload_map.h"
#include "services/sync/power_sync_service.h"
#include "storage/database/app_database.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

using Json = ::Json;

// An unsigned token whose payload carries "exp" (the session reads only that).
inline QString makeToken(qint64 expiresAt)
{
    auto b64 = [](const QByteArray& b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    const QByteArray payload = QByteArray(R"({"sub":"u1","exp":)") + QByteArray::number(expiresAt) + "}";
    return QString::fromLatin1(b64(R"({"alg":"HS256","typ":"JWT"})") + '.' + b64(payload) + '.' + b64("sig"));
}

struct SyncFixture {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<FakeBackend> backend;
    AppDatabase* db = nullptr;
    PowerSyncService* sync = nullptr;
    QStringList log;
    int sink = -1;

    // `registered`: the push engine is put in the service registry, so the
    // repository's writes start pushes.
    void setUp(bool registered)
    {
        dir = std::make_unique<QTemporaryDir>();
        backend = std::make_unique<FakeBackend>();
        qputenv("VENDROVA_API_URL", backend->apiUrl().toUtf8());
        InstallationSettings::reload();
        ApiClient::resetForTests();
        SessionManager::resetForTests();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
        signIn();
        ServiceRegistry::instance().reset();
        // Uploaded files are remembered for the process: each test starts
        // with none.
        MediaUploadMap::instance()->clear();
        db = new AppDatabase(dir->filePath(QStringLiteral("vendrova.db")));
        sync = new PowerSyncService(db, SessionManager::preferences());
        if (registered)
            ServiceRegistry::instance().put<PowerSyncService>(sync, true);
        log.clear();
        sink = addLogSink([this](const QString& line) { log << line; });
    }

    void tearDown()
    {
        removeLogSink(sink);
        if (ServiceRegistry::instance().find<PowerSyncService>() == sync)
            ServiceRegistry::instance().reset();
        else
            delete sync;
        sync = nullptr;
        delete db;
        db = nullptr;
        // Close kept-alive connections so the server stops at once.
        ApiClient::network()->clearConnectionCache();
        backend.reset();
        awaitTask(SessionManager::flushTokenWrites());
        Clock::setOverride(nullptr);
        SessionManager::resetForTests();
        ApiClient::resetForTests();
        qunsetenv("VENDROVA_API_URL");
        InstallationSettings::reload();
        dir.reset();
    }

    // "u1/b1": a sign-in of user u1 whose current business is b1.
    static void signInAs(const QString& session)
    {
        const QStringList parts = session.split(u'/');
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(tokenFor(parts.at(0), parts.value(1), now + 3600));
        SessionManager::setRefreshToken(tokenFor(parts.at(0), parts.value(1), now + 86400));
    }
    // An unsigned token of `user` whose current business is `business`.
    static QString tokenFor(const QString& user, const QString& business, qint64 expiresAt)
    {
        auto b64 = [](const QByteArray& b) { return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals); };
        Json claims = {{"sub", user.toStdString()}, {"exp", expiresAt}};
        if (!business.isEmpty())
            claims["business_id"] = business.toStdString();
        return QString::fromLatin1(b64(R"({"alg":"HS256","typ":"JWT"})") + '.'
                                   + b64(QByteArray::fromStdString(claims.dump())) + '.' + b64("sig"));
    }

    static void signIn()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeToken(now + 3600));
        SessionManager::setRefreshToken(makeToken(now + 86400));
    }

    QList<LocalSyncQueueItem> queue() const
    {
        return awaitTask(db->select(db->syncQueue(), LocalQueriesQueueOrder(db)));
    }
    static Query LocalQueriesQueueOrder(AppDatabase* d)
    {
        Query q;
        q.orderBy = {d->syncQueue().id.asc()};
        return q;
    }
    // Appends a queue row as the repository would have written it.
    qint64 enqueue(const QString& table, const QString& action, const QString& recordId, const QByteArray& payload)
    {
        return awaitTask(db->insert(db->syncQueue(),
                                         SyncQueueCompanion::insert(table, action, recordId, QString::fromUtf8(payload),
                                                                    QDateTime::currentDateTime())));
    }
    bool push() { return awaitTask(sync->processSyncQueue()); }
    int logCount(const QString& prefix) const
    {
        int n = 0;
        for (const QString& l : log)
            n += l.startsWith(prefix) ? 1 : 0;
        return n;
    }
};
