#pragma once
// Shared set-up of the backend tests: a fake backend on loopback as the API
// base, a loaded session over an in-memory credential store, the home route
// in the navigator (the client itself must never navigate), a spy on the
// client's session-ended signal and a log recorder.

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "await_task.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/navigator.h"
#include "fake_backend.h"
#include "jwt.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

// The kind of ApiError a task raises, or -1 when it finishes normally.
// (QCoro::waitFor does not hand an exception back, so it is caught inside.)
template<typename T>
int raisedKind(QCoro::Task<T> task)
{
    auto wrapper = [](QCoro::Task<T> t) -> QCoro::Task<int> {
        try {
            co_await std::move(t);
        } catch (const ApiError& e) {
            co_return int(e.kind());
        }
        co_return -1;
    };
    return awaitTask(wrapper(std::move(task)));
}

// The task's value, or nothing with the error's text in `error` when it
// raised one (QCoro::waitFor alone would never return then).
template<typename T>
std::optional<T> settle(QCoro::Task<T> task, QString* error)
{
    auto wrapper = [](QCoro::Task<T> t, QString* e) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(t);
        } catch (const std::exception& x) {
            *e = QString::fromUtf8(x.what());
        }
        co_return std::nullopt;
    };
    return awaitTask(wrapper(std::move(task), error));
}

struct ApiTestBase {
    std::unique_ptr<FakeBackend> backend;
    std::shared_ptr<MemoryTokenStore> store;
    std::unique_ptr<QSignalSpy> homeSpy;    // navigations to a new stack
    std::unique_ptr<QSignalSpy> endedSpy;   // the client ended the session
    QStringList log;
    int sink = -1;

    void setUp()
    {
        backend = std::make_unique<FakeBackend>();
        qputenv("VENDROVA_API_URL", backend->apiUrl().toUtf8());
        InstallationSettings::reload();
        ApiClient::resetForTests();
        SessionManager::resetForTests();
        store = std::make_shared<MemoryTokenStore>();
        SessionManager::setTokenStore(store);
        awaitTask(SessionManager::initSharedPrefrence());
        Navigator::instance()->resetForTests();
        QHash<QString, Navigator::RouteSpec> routes;
        routes.insert(QStringLiteral("/marketplace-home"), Navigator::RouteSpec{QUrl(QStringLiteral("qrc:/home.qml"))});
        routes.insert(QStringLiteral("/cart"), Navigator::RouteSpec{QUrl(QStringLiteral("qrc:/cart.qml"))});
        Navigator::instance()->setRoutes(routes);
        Navigator::instance()->open(QStringLiteral("/cart"));
        homeSpy = std::make_unique<QSignalSpy>(Navigator::instance(), &Navigator::replaceAllRequested);
        endedSpy = std::make_unique<QSignalSpy>(ApiClient::events(), &ApiClientEvents::sessionEnded);
        log.clear();
        sink = addLogSink([this](const QString& line) { log << line; });
    }

    void tearDown()
    {
        removeLogSink(sink);
        // Close kept-alive connections so the server stops at once.
        ApiClient::network()->clearConnectionCache();
        backend.reset();
        awaitTask(SessionManager::flushTokenWrites());
        SessionManager::resetForTests();
        ApiClient::resetForTests();
        qunsetenv("VENDROVA_API_URL");
        InstallationSettings::reload();
    }

    static qint64 now() { return Clock::currentSecsSinceEpoch(); }
    // Access token valid for an hour (or already expired), refresh token valid.
    void signIn(bool accessExpired = false, const QString& refresh = {})
    {
        SessionManager::setAuth(makeJwtExpiringIn(now(), accessExpired ? -60 : 3600, {{"sub", "u1"}, {"business_id", "b1"}}));
        SessionManager::setRefreshToken(refresh.isEmpty() ? makeJwtExpiringIn(now(), 86400, {{"sub", "u1"}}) : refresh);
    }
    bool signedOut() const
    {
        return SessionManager::getAuth().isEmpty() && SessionManager::getRefreshToken().isEmpty()
               && SessionManager::getBusinessId().isEmpty();
    }
    // The client reported the end of the session exactly once, and left
    // the navigation to the shell.
    bool sessionEndedOnce() const
    {
        return endedSpy->count() == 1 && homeSpy->count() == 0
               && Navigator::instance()->currentRoute() == QStringLiteral("/cart");
    }
    QString url(const QString& path) const { return backend->apiUrl() + QLatin1Char('/') + path; }
};
