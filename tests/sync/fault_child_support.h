#pragma once
// What the two fault-run children share: their line protocol with the test,
// signing in against the test's backend, and pushing until the queue is
// empty. Header-only; each child is a program of its own.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <memory>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "await_task.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "services/sync/power_sync_service.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

namespace faultchild {

// One line to the test on standard output, at once.
inline void say(const QByteArray& line)
{
    std::fputs(line.constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// An unsigned token with `claims` (a JSON object's members, without braces,
// or nothing) and the expiry.
inline QString token(const QByteArray& claims, qint64 expiresAt)
{
    auto b64 = [](const QByteArray& b) { return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals); };
    const QByteArray payload =
        "{" + claims + (claims.isEmpty() ? "" : ",") + "\"exp\":" + QByteArray::number(expiresAt) + "}";
    return QString::fromLatin1(b64(R"({"alg":"none"})") + '.' + b64(payload) + '.' + b64("s"));
}

// Points the program at the test's backend with the given request time-out
// and signs in with tokens carrying `claims`.
inline void signIn(const QString& apiUrl, int timeoutMs, const QByteArray& claims)
{
    qputenv("VENDROVA_API_URL", apiUrl.toUtf8());
    InstallationSettings::reload();
    ApiClient::setTimeoutsForTests(std::chrono::milliseconds(timeoutMs), std::nullopt);
    SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
    awaitTask(SessionManager::initSharedPrefrence());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(token(claims, now + 3600));
    SessionManager::setRefreshToken(token(claims, now + 86400));
}

// Pushes until nothing is left in the queue.
inline QCoro::Task<void> drainQueue(AppDatabase* db, PowerSyncService* sync)
{
    using namespace std::chrono_literals;
    for (;;) {
        auto reading = db->select(db->syncQueue());
        const auto rows = co_await std::move(reading);
        if (rows.isEmpty())
            break;
        auto push = sync->processSyncQueue();
        co_await std::move(push);
        QTimer pause;
        pause.start(20ms);
        co_await pause;
    }
}

} // namespace faultchild
