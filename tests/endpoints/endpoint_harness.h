#pragma once
// Shared set-up of the endpoint tests: a fake backend that the app's API
// base (and the geography host) point at, an in-memory credential store, a
// signed-in user, and one routine that runs an operation and checks the
// request it sent and the result it gave.

#include "api/api_client.h"
#include "await_task.h"
#include "api/api_types.h"
#include "constants/installation_settings.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

#include <QScopeGuard>
#include <QUrl>
#include <QtTest>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <exception>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// One endpoint operation, its result seen as JSON.
struct Call {
    std::function<QCoro::Task<Json>()> run;
};
Q_DECLARE_METATYPE(Call)

enum class Auth { Bearer, None };
Q_DECLARE_METATYPE(Auth)

inline Json parsed(const QByteArray& text)
{
    return Json::parse(text.constBegin(), text.constEnd());
}

inline QByteArray jsonBytes(const Json& value)
{
    return toJsonText(value);
}

class EndpointHarness {
public:
    FakeBackend backend;

    EndpointHarness()
    {
        qputenv("VENDROVA_API_URL", backend.apiUrl().toUtf8());
        qputenv("VENDROVA_GEO_API_URL", backend.apiUrl().toUtf8());
        InstallationSettings::reload();
        SessionManager::resetForTests();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());   // never throws
    }

    // Closing the client's idle connections first lets the server stop at
    // once instead of waiting out its keep-alive time.
    ~EndpointHarness() { ApiClient::network()->clearConnectionCache(); }

    static QString token(const char* subject)
    {
        const QByteArray header = QByteArray(R"({"alg":"HS256","typ":"JWT"})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        const QByteArray payload = (QByteArray(R"({"sub":")") + subject + R"(","exp":4102444800})")
                                       .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        return QString::fromLatin1(header + '.' + payload + ".c2ln");
    }
    static QString accessToken() { return token("6f1c2a3e-access"); }

    void signIn()
    {
        SessionManager::setAuth(accessToken());
        SessionManager::setRefreshToken(token("6f1c2a3e-refresh"));
    }
    void signOut() { SessionManager::clearSession(); }

    static Json run(const Call& call) { return awaitTask(call.run()); }

    // The one request the operation sent must match; the result must equal
    // `expected` (JSON text). The backend answers `answer` with `status`.
    void check(const Call& call, const QString& method, const QString& target, const QByteArray& body, Auth auth,
               const QByteArray& answer, const QByteArray& expected, int status = 200)
    {
        const QString path = QUrl::fromPercentEncoding(target.section(QLatin1Char('?'), 0, 0).toUtf8());
        backend.clearHandlers();
        backend.clearLog();
        backend.on(method, path, status, answer);
        Json result;
        try {
            result = run(call);
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("the call failed: ") + QString::fromUtf8(e.what())));
        }
        const QList<RecordedRequest> sent = backend.requests();
        QCOMPARE(sent.size(), 1);
        const RecordedRequest& r = sent.first();
        QCOMPARE(r.method, method);
        QCOMPARE(r.target, target);
        QCOMPARE(r.body, body);
        // Everything but the plain geography look-ups speaks JSON.
        if (!target.startsWith(QStringLiteral("/api/geo/")))
            QCOMPARE(r.header(QStringLiteral("Content-Type")), QStringLiteral("application/json"));
        if (auth == Auth::Bearer)
            QCOMPARE(r.header(QStringLiteral("Authorization")), QStringLiteral("Bearer ") + accessToken());
        else
            QVERIFY2(!r.hasHeader(QStringLiteral("Authorization")), "credentials were sent");
        QCOMPARE(QString::fromUtf8(jsonBytes(result)), QString::fromUtf8(jsonBytes(parsed(expected))));
    }

    // The result of an operation for an answer (any request accepted).
    Json answerWith(const Call& call, int status, const QByteArray& body)
    {
        backend.clearHandlers();
        backend.clearLog();
        backend.onAnything([status, body](const RecordedRequest&) { return FakeResponse{status, body}; });
        return run(call);
    }

    // Points the API base at a port nobody listens on (connections are
    // refused) until the returned guard goes.
    [[nodiscard]] auto unreachable()
    {
        QString url;
        {
            FakeBackend closed;
            url = closed.apiUrl();
        }
        qputenv("VENDROVA_API_URL", url.toUtf8());
        InstallationSettings::reload();
        return qScopeGuard([this] {
            qputenv("VENDROVA_API_URL", backend.apiUrl().toUtf8());
            InstallationSettings::reload();
        });
    }

    // Tables of requests: call, method, raw target, body, credentials, the
    // backend's answer and the expected result.
    static void addRequestColumns()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Auth>("auth");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");
    }
    void checkRequestRow()
    {
        QFETCH(Call, call);
        QFETCH(QString, method);
        QFETCH(QString, target);
        QFETCH(QByteArray, body);
        QFETCH(Auth, auth);
        QFETCH(QByteArray, answer);
        QFETCH(QByteArray, expected);
        check(call, method, target, body, auth, answer, expected);
    }

    // Tables of answers: call, HTTP status, body, the expected result and
    // the ApiError kind raised instead (-1: none).
    static void addAnswerColumns()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("raises");
    }
    void checkAnswerRow();
};

// What an operation raised, as ApiError's kind; -1 when it did not raise.
inline int raisedKind(const std::function<void()>& f, QString* message = nullptr)
{
    try {
        f();
    } catch (const ApiError& e) {
        if (message)
            *message = e.message();
        return e.kind();
    }
    return -1;
}

inline void EndpointHarness::checkAnswerRow()
{
    QFETCH(Call, call);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, expected);
    QFETCH(int, raises);
    Json result;
    const int kind = raisedKind([&] { result = answerWith(call, status, answer); });
    QCOMPARE(kind, raises);
    if (raises == -1)
        QCOMPARE(QString::fromUtf8(jsonBytes(result)), QString::fromUtf8(jsonBytes(parsed(expected))));
}
