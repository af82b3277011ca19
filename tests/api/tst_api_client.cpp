#include <QGuiApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QScopeGuard>
#include <QTemporaryDir>

#include "await_task.h"
#include "api_test_base.h"
#include "helpers/json_depth.h"
#include "spoilt_answers.h"
#include "test_env.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(FakeResponse)

namespace {
const QByteArray kRefusal = R"({"status":"error","message":"Session expired"})";

enum class Access { Valid, Expired };
enum class Refresh { Valid, Expired, Absent };

QByteArray refreshAnswer(const QString& token)
{
    return "{\"status\":\"success\",\"access_token\":\"" + token.toUtf8()
           + "\",\"refresh_token\":\"ignored-refresh\"}";
}
// A raw HTTP server on loopback that answers GETs (kept alive) and closes
// the connection without answering anything else, after reading the whole
// request. It counts every request it has read, by method.
class ClosingServer : public QObject {
public:
    ClosingServer()
    {
        server.listen(QHostAddress::LocalHost);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                ++connections;
                auto buffer = std::make_shared<QByteArray>();
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] { read(socket, *buffer); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url(const QString& path) const
    {
        return QStringLiteral("http://127.0.0.1:%1/api/%2").arg(server.serverPort()).arg(path);
    }
    int count(const QByteArray& method) const { return methods.count(method); }

    QTcpServer server;
    QList<QByteArray> methods;
    int connections = 0;

private:
    void read(QTcpSocket* socket, QByteArray& buffer)
    {
        buffer += socket->readAll();
        for (;;) {
            const int end = buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = buffer.left(end);
            qint64 length = 0;
            for (const QByteArray& line : head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length)
                return;
            const QByteArray method = head.left(head.indexOf(' '));
            methods << method;
            buffer.remove(0, int(end + 4 + length));
            if (method == "GET") {
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}");
            } else {
                socket->disconnectFromHost();
                return;
            }
        }
    }
};
} // namespace

class TestApiClient : public QObject {
    Q_OBJECT
    ApiTestBase t;

private slots:
    void init() { t.setUp(); }
    void cleanup() { t.tearDown(); }

    // Every row of the client's failure table for an authenticated GET.
    void authenticatedRequest_data()
    {
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("refresh");
        QTest::addColumn<int>("refreshStatus");     // 0: no refresh expected
        QTest::addColumn<QByteArray>("refreshBody");
        QTest::addColumn<int>("refreshDelayMs");
        QTest::addColumn<int>("requestStatus");      // what the backend answers the request
        QTest::addColumn<int>("expectedStatus");
        QTest::addColumn<bool>("requestSent");
        QTest::addColumn<bool>("expectSignedOut");
        QTest::addColumn<bool>("expectLogLine");

        const QByteArray fresh = "FRESH";   // replaced by a real token in the test
        QTest::newRow("valid token") << int(Access::Valid) << int(Refresh::Valid) << 0 << QByteArray() << 0
                                     << 200 << 200 << true << false << false;
        QTest::newRow("expired, refresh succeeds") << int(Access::Expired) << int(Refresh::Valid) << 200 << fresh << 0
                                                   << 200 << 200 << true << false << false;
        QTest::newRow("refresh token expired") << int(Access::Expired) << int(Refresh::Expired) << 0 << QByteArray() << 0
                                               << 200 << 401 << false << true << false;
        QTest::newRow("refresh token absent") << int(Access::Expired) << int(Refresh::Absent) << 0 << QByteArray() << 0
                                              << 200 << 401 << false << true << false;
        QTest::newRow("refresh says error") << int(Access::Expired) << int(Refresh::Valid) << 200
                                            << QByteArray(R"({"status":"error","access_token":"x"})") << 0
                                            << 200 << 401 << false << true << false;
        QTest::newRow("refresh without token") << int(Access::Expired) << int(Refresh::Valid) << 200
                                               << QByteArray(R"({"status":"success","access_token":null})") << 0
                                               << 200 << 401 << false << true << false;
        QTest::newRow("refresh refused with 401") << int(Access::Expired) << int(Refresh::Valid) << 401
                                                  << QByteArray(R"({"status":"error","message":"expired"})") << 0
                                                  << 200 << 401 << false << true << false;
        // An answer that cannot be read is no answer: the session stays, and
        // the next request tries again (unreadableRefreshKeepsTheSession).
        QTest::newRow("refresh answers 500") << int(Access::Expired) << int(Refresh::Valid) << 500
                                             << QByteArray(R"({"status":"success","access_token":"x"})") << 0
                                             << 200 << 401 << false << false << true;
        QTest::newRow("refresh answers HTML") << int(Access::Expired) << int(Refresh::Valid) << 200
                                              << QByteArray("<html>secret-body</html>") << 0
                                              << 200 << 401 << false << false << true;
        QTest::newRow("refresh times out") << int(Access::Expired) << int(Refresh::Valid) << 200 << fresh << 2500
                                           << 200 << 401 << false << false << true;
        QTest::newRow("backend answers 401") << int(Access::Valid) << int(Refresh::Valid) << 0 << QByteArray() << 0
                                             << 401 << 401 << true << true << false;
    }
    void authenticatedRequest()
    {
        QFETCH(int, access);
        QFETCH(int, refresh);
        QFETCH(int, refreshStatus);
        QFETCH(QByteArray, refreshBody);
        QFETCH(int, refreshDelayMs);
        QFETCH(int, requestStatus);
        QFETCH(int, expectedStatus);
        QFETCH(bool, requestSent);
        QFETCH(bool, expectSignedOut);
        QFETCH(bool, expectLogLine);

        ApiClient::setTimeoutsForTests(1000ms, 1000ms);
        const QString refreshToken = refresh == int(Refresh::Expired) ? makeJwtExpiringIn(ApiTestBase::now(), -5)
                                                                       : makeJwtExpiringIn(ApiTestBase::now(), 86400);
        t.signIn(access == int(Access::Expired), refreshToken);
        if (refresh == int(Refresh::Absent))
            SessionManager::setRefreshToken(QString());
        const QString newAccess = makeJwtExpiringIn(ApiTestBase::now(), 3600, {{"sub", "u1"}, {"role", "ADMIN"}});
        if (refreshBody == "FRESH")
            refreshBody = refreshAnswer(newAccess);
        FakeResponse refreshResponse{refreshStatus, refreshBody};
        refreshResponse.delay = std::chrono::milliseconds(refreshDelayMs);
        t.backend->on("POST", "/api/auth/token/refresh", [=](const RecordedRequest&) { return refreshResponse; });
        t.backend->on("GET", "/api/things", requestStatus, R"({"status":"ok"})");

        const QString accessBefore = SessionManager::getAuth();
        const ApiResponse r = awaitTask(ApiClient::get(t.url("things")));
        QCOMPARE(r.statusCode, expectedStatus);
        if (!requestSent)
            QCOMPARE(r.body, kRefusal);
        QCOMPARE(t.backend->count("GET", "/api/things"), requestSent ? 1 : 0);
        QCOMPARE(t.backend->count("POST", "/api/auth/token/refresh"), refreshStatus ? 1 : 0);
        if (refreshStatus) {
            const RecordedRequest sent = t.backend->requestsTo("POST", "/api/auth/token/refresh").first();
            QVERIFY(!sent.hasHeader("Authorization"));
            QCOMPARE(sent.header("Content-Type"), QString("application/json"));
            QCOMPARE(sent.body, "{\"refresh_token\":\"" + refreshToken.toUtf8() + "\"}");
        }
        if (requestSent) {
            const RecordedRequest sent = t.backend->requestsTo("GET", "/api/things").first();
            QCOMPARE(sent.header("Authorization"), "Bearer " + (refreshStatus ? newAccess : accessBefore));
            if (refreshStatus && !expectSignedOut) {
                QCOMPARE(sent.header("Authorization"), "Bearer " + newAccess);
                QCOMPARE(SessionManager::getAuth(), newAccess);
                QCOMPARE(SessionManager::getUserRole(), QString("ADMIN"));
                QCOMPARE(SessionManager::getRefreshToken(), refreshToken);   // the answer's refresh token is ignored
            }
        }
        QCOMPARE(t.signedOut(), expectSignedOut);
        QCOMPARE(t.sessionEndedOnce(), expectSignedOut);
        QCOMPARE(t.endedSpy->count(), expectSignedOut ? 1 : 0);
        QVERIFY(!ApiClient::refreshInProgress());
        const QStringList failures = t.log.filter("Automatic token refresh failed: ");
        QCOMPARE(failures.size(), expectLogLine ? 1 : 0);
        // No log line holds a token or the answer's body.
        for (const QString& line : t.log) {
            QVERIFY2(!line.contains(refreshToken) && !line.contains("secret-body") && !line.contains(newAccess),
                     qPrintable(line));
        }
    }

    void unauthenticated401GoesBackToTheCaller()
    {
        t.signIn();
        t.backend->on("POST", "/api/auth/login", 401, R"({"status":"error","message":"Invalid credentials"})");
        Json body = Json::object();
        body["email"] = "a@b.c";
        const ApiResponse r = awaitTask(ApiClient::post(t.url("auth/login"), false, body));
        QCOMPARE(r.statusCode, 401);
        QCOMPARE(r.body, QByteArray(R"({"status":"error","message":"Invalid credentials"})"));
        // No bearer token even though signed in, and nobody signed out.
        QVERIFY(!t.backend->requests().first().hasHeader("Authorization"));
        QVERIFY(!t.signedOut());
        QCOMPARE(t.homeSpy->count(), 0);
        QCOMPARE(t.endedSpy->count(), 0);
        QCOMPARE(Navigator::instance()->currentRoute(), QString("/cart"));
    }

    // A reply that ended in a network error is a transport failure, even
    // when its status line had already arrived: a stalled, cut or endless
    // answer never passes for a (truncated) success. The time-out limits
    // the whole request, not the silence between two bytes.
    void networkFailureIsRaised_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("authenticated");
        QTest::newRow("no answer within the time-out") << "silent" << 200 << true;
        QTest::newRow("connection refused") << "down" << 200 << true;
        QTest::newRow("headers, then a stall") << "stall at once" << 200 << true;
        QTest::newRow("headers and part of the body, then a stall") << "stall" << 200 << true;
        QTest::newRow("closed mid-body") << "cut" << 200 << true;
        QTest::newRow("closed mid-body of a 201") << "cut" << 201 << false;
        QTest::newRow("closed mid-body of a 500") << "cut" << 500 << true;
        QTest::newRow("answer trickled past the time-out") << "trickle" << 200 << true;
        QTest::newRow("unauthenticated, trickled past the time-out") << "trickle" << 200 << false;
    }
    void networkFailureIsRaised()
    {
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(bool, authenticated);
        ApiClient::setTimeoutsForTests(800ms, 800ms);
        t.signIn();
        FakeResponse answer{status, R"({"status":"success","data":{"id":"order-1","total":150000}})"};
        if (fault == "silent")
            answer.delay = 3000ms;
        if (fault.startsWith("stall")) {
            answer.cutAfter = fault == "stall" ? 12 : 0;
            answer.stallFor = 4000ms;
        }
        if (fault == "cut")
            answer.cutAfter = 12;
        if (fault == "trickle") {
            // Each gap is well inside the time-out; the whole is far beyond it.
            answer.trickleInterval = 250ms;
            answer.trickleBytes = 2;
        }
        t.backend->on("GET", "/api/orders", [=](const RecordedRequest&) { return answer; });
        if (fault == "down")
            t.backend->stop();
        QCOMPARE(raisedKind(ApiClient::get(t.url("orders"), authenticated)), int(ApiError::Transport));
        QVERIFY(!t.signedOut());
        QCOMPARE(t.homeSpy->count(), 0);
        QCOMPARE(t.endedSpy->count(), 0);
    }

    // An error status with its body is an answer, not a transport failure.
    void errorStatusIsAnAnswer_data()
    {
        QTest::addColumn<int>("status");
        for (int status : {400, 401, 403, 404, 405, 407, 409, 410, 418, 422, 429, 500, 501, 502, 503, 504})
            QTest::addRow("%d", status) << status;
    }
    void errorStatusIsAnAnswer()
    {
        QFETCH(int, status);
        const QByteArray body = R"({"status":"error","message":"refused here"})";
        t.backend->on("GET", "/api/listings/9", status, body);
        QString error;
        const auto r = settle(ApiClient::get(t.url("listings/9"), false), &error);
        QVERIFY2(r, qPrintable(error));
        QCOMPARE(r->statusCode, status);
        QCOMPARE(r->body, body);
    }

    // An answer larger than its kind allows is given up as soon as that is
    // known (the announced length, before the body is read), never held
    // whole; to a change it is an unknown outcome.
    void answersOverTheLimitAreGivenUp_data()
    {
        QTest::addColumn<QByteArray>("verb");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("stall");   // the body never comes after its first bytes
        QTest::addColumn<int>("raises");
        constexpr int limit = 64 * 1024;
        QTest::newRow("read at the limit") << QByteArray("GET") << limit << false << -1;
        QTest::newRow("read one byte over") << QByteArray("GET") << limit + 1 << false << int(ApiError::TooLarge);
        QTest::newRow("read, 4 MB") << QByteArray("GET") << 4 * 1024 * 1024 << false << int(ApiError::TooLarge);
        QTest::newRow("read, announced then stalled") << QByteArray("GET") << 4 * 1024 * 1024 << true
                                                      << int(ApiError::TooLarge);
        QTest::newRow("change over the limit") << QByteArray("POST") << limit * 2 << false << int(ApiError::TooLarge);
    }
    void answersOverTheLimitAreGivenUp()
    {
        QFETCH(QByteArray, verb);
        QFETCH(int, size);
        QFETCH(bool, stall);
        QFETCH(int, raises);
        ApiClient::setAnswerLimitForTests(64 * 1024);
        const auto restore = qScopeGuard([] { ApiClient::setAnswerLimitForTests(std::nullopt); });
        // A JSON text of exactly `size` bytes.
        QByteArray body = "[\"" + QByteArray(size - 4, 'x') + "\"]";
        QCOMPARE(body.size(), size);
        FakeResponse response = FakeResponse::json(body);
        if (stall) {
            // Were the body awaited, the connection would end without it.
            response.cutAfter = 16;
            response.stallFor = std::chrono::seconds(3);
        }
        t.backend->on(QString::fromLatin1(verb), "/api/big", [response](const RecordedRequest&) { return response; });
        auto request = verb == "GET" ? ApiClient::get(t.url("big"), false)
                                     : ApiClient::post(t.url("big"), false, Json::object());
        QCOMPARE(raisedKind(std::move(request)), raises);
        if (raises == int(ApiError::TooLarge))
            QVERIFY(ApiError(ApiError::TooLarge, {}).outcomeUnknown());
    }

    void concurrentRequestsShareOneRefresh()
    {
        t.signIn(true);
        const QString newAccess = makeJwtExpiringIn(ApiTestBase::now(), 3600, {{"sub", "u1"}});
        FakeResponse refreshed{200, refreshAnswer(newAccess)};
        refreshed.delay = 600ms;   // long enough for the second caller to find it under way
        t.backend->on("POST", "/api/auth/token/refresh", [=](const RecordedRequest&) { return refreshed; });
        t.backend->on("GET", "/api/a", 200, "{}");
        t.backend->on("GET", "/api/b", 200, "{}");
        auto first = ApiClient::get(t.url("a"));
        auto second = ApiClient::get(t.url("b"));
        QCOMPARE(awaitTask(std::move(first)).statusCode, 200);
        QCOMPARE(awaitTask(std::move(second)).statusCode, 200);
        QCOMPARE(t.backend->count("POST", "/api/auth/token/refresh"), 1);
        QCOMPARE(t.backend->requestsTo("GET", "/api/a").first().header("Authorization"), "Bearer " + newAccess);
        QCOMPARE(t.backend->requestsTo("GET", "/api/b").first().header("Authorization"), "Bearer " + newAccess);
    }

    void slowRefreshAnswersWaitersLocally()
    {
        t.signIn(true);
        const QString refresh = SessionManager::getRefreshToken();
        const QString newAccess = makeJwtExpiringIn(ApiTestBase::now(), 3600, {{"sub", "u1"}});
        FakeResponse refreshed{200, refreshAnswer(newAccess)};
        refreshed.delay = 7000ms;   // well over the waiters' 20 x 200 ms
        t.backend->on("POST", "/api/auth/token/refresh", [=](const RecordedRequest&) { return refreshed; });
        t.backend->on("GET", "/api/a", 200, "{}");
        t.backend->on("GET", "/api/b", 200, "{}");
        auto starter = ApiClient::get(t.url("a"));
        QVERIFY(ApiClient::refreshInProgress());
        const ApiResponse waiter = awaitTask(ApiClient::get(t.url("b")));
        QCOMPARE(waiter.statusCode, 401);
        QCOMPARE(waiter.body, kRefusal);
        // Still signed in, nothing sent for the waiter, no navigation.
        QCOMPARE(SessionManager::getRefreshToken(), refresh);
        QCOMPARE(t.backend->count("GET", "/api/b"), 0);
        QCOMPARE(t.homeSpy->count(), 0);
        QCOMPARE(t.endedSpy->count(), 0);
        // The request that started the refresh goes out once it succeeds.
        QCOMPARE(awaitTask(std::move(starter)).statusCode, 200);
        QCOMPARE(t.backend->requestsTo("GET", "/api/a").first().header("Authorization"), "Bearer " + newAccess);
    }

    // A refresh answer that arrives after its session ended is dropped: it
    // neither brings the old account back nor mixes it into the new one,
    // and a late refusal signs nobody out.
    void lateRefreshAfterTheSessionEnded_data()
    {
        QTest::addColumn<bool>("refreshSucceeds");
        QTest::addColumn<bool>("secondUserSignsIn");
        QTest::newRow("success, signed out meanwhile") << true << false;
        QTest::newRow("success, another user signed in meanwhile") << true << true;
        QTest::newRow("refused, signed out meanwhile") << false << false;
        QTest::newRow("refused, another user signed in meanwhile") << false << true;
    }
    void lateRefreshAfterTheSessionEnded()
    {
        QFETCH(bool, refreshSucceeds);
        QFETCH(bool, secondUserSignsIn);
        t.signIn(true);
        const QString lateAccess = makeJwtExpiringIn(ApiTestBase::now(), 3600,
                                                     {{"sub", "u1"}, {"business_id", "b1"}, {"role", "ADMIN"}});
        FakeResponse refreshed{refreshSucceeds ? 200 : 401,
                               refreshSucceeds ? refreshAnswer(lateAccess) : QByteArray(R"({"status":"error"})")};
        refreshed.delay = 1500ms;
        t.backend->on("POST", "/api/auth/token/refresh", [=](const RecordedRequest&) { return refreshed; });
        t.backend->on("GET", "/api/orders", 200, "{}");

        auto request = ApiClient::get(t.url("orders"));
        QVERIFY(t.backend->waitForRequests(1, 10000));   // the refresh is under way
        SessionManager::clearSession();                  // the user signs out
        const QString access2 = makeJwtExpiringIn(ApiTestBase::now(), 3600,
                                                  {{"sub", "u2"}, {"business_id", "b2"}, {"role", "CASHIER"}});
        const QString refresh2 = makeJwtExpiringIn(ApiTestBase::now(), 86400, {{"sub", "u2"}});
        if (secondUserSignsIn) {
            // As the sign-in stores a new account.
            SessionManager::clearIdentityForSignIn();
            SessionManager::setAuth(access2);
            SessionManager::setRefreshToken(refresh2);
        }
        const ApiResponse r = awaitTask(std::move(request));
        // The request of the ended session goes nowhere, with nobody's token.
        QCOMPARE(r.statusCode, 401);
        QCOMPARE(r.body, kRefusal);
        QCOMPARE(t.backend->count("GET", "/api/orders"), 0);
        QVERIFY(!ApiClient::refreshInProgress());
        // Nobody was signed out by the client.
        QCOMPARE(t.endedSpy->count(), 0);
        QCOMPARE(t.homeSpy->count(), 0);
        awaitTask(SessionManager::flushTokenWrites());
        if (secondUserSignsIn) {
            QCOMPARE(SessionManager::getAuth(), access2);
            QCOMPARE(SessionManager::getRefreshToken(), refresh2);
            QCOMPARE(SessionManager::getUserId(), QString("u2"));
            QCOMPARE(SessionManager::getBusinessId(), QString("b2"));
            QCOMPARE(SessionManager::getUserRole(), QString("CASHIER"));
            QVERIFY(SessionManager::isLoggedIn());
            QCOMPARE(t.store->entries.value("auth"), access2);
            QCOMPARE(t.store->entries.value("refreshToken"), refresh2);
        } else {
            QVERIFY(t.signedOut());
            QCOMPARE(SessionManager::getUserRole(), QString());
            QVERIFY(!SessionManager::isLoggedIn());
            // Nothing survives a restart either.
            QVERIFY(t.store->entries.isEmpty());
            // The next authenticated call carries no token: it is refused here.
            QCOMPARE(awaitTask(ApiClient::get(t.url("orders"))).statusCode, 401);
            QCOMPARE(t.backend->count("GET", "/api/orders"), 0);
        }
    }

    // Requests started in one session that are all refused end it once.
    void concurrentRefusalsEndTheSessionOnce()
    {
        t.signIn();
        FakeResponse refused{401, R"({"status":"error","message":"Unauthorized"})"};
        refused.delay = 300ms;   // all five are under way before the first answer
        t.backend->on("GET", "/api/orders", [=](const RecordedRequest&) { return refused; });
        std::vector<QCoro::Task<ApiResponse>> requests;
        for (int i = 0; i < 5; ++i)
            requests.push_back(ApiClient::get(t.url("orders")));
        for (auto& request : requests)
            QCOMPARE(awaitTask(std::move(request)).statusCode, 401);
        QCOMPARE(t.backend->count("GET", "/api/orders"), 5);
        QVERIFY(t.signedOut());
        QVERIFY(t.sessionEndedOnce());

        // A refusal in the next session ends that one too.
        t.signIn();
        QCOMPARE(awaitTask(ApiClient::get(t.url("orders"))).statusCode, 401);
        QCOMPARE(t.endedSpy->count(), 2);
    }

    // Every request of the client, the token refresh included, goes through
    // the one network manager: one after another they reuse one kept-alive
    // connection instead of opening one each.
    void requestsShareOneConnection()
    {
        t.signIn(true);
        const QString newAccess = makeJwtExpiringIn(ApiTestBase::now(), 3600, {{"sub", "u1"}});
        t.backend->on("POST", "/api/auth/token/refresh", 200, refreshAnswer(newAccess));
        t.backend->on("GET", "/api/orders", 200, "{}");
        t.backend->on("POST", "/api/marketplace/checkout/fees", 200, R"({"status":"success"})");
        QCOMPARE(awaitTask(ApiClient::get(t.url("orders"))).statusCode, 200);
        QCOMPARE(awaitTask(ApiClient::post(t.url("marketplace/checkout/fees"), false, Json::object())).statusCode, 200);
        const QList<RecordedRequest> sent = t.backend->requests();
        QCOMPARE(sent.size(), 3);
        QVERIFY(sent[0].remotePort > 0);
        for (const RecordedRequest& r : sent)
            QCOMPARE(r.remotePort, sent[0].remotePort);
    }

    void bodies_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<QByteArray>("expectedBody");
        const QByteArray ordered = R"({"zeta":1500,"alpha":1500.0,"name":"Ada"})";
        QTest::newRow("post no body") << "POST" << false << QByteArray();
        QTest::newRow("delete no body") << "DELETE" << false << QByteArray();
        QTest::newRow("post body") << "POST" << true << ordered;
        QTest::newRow("put body") << "PUT" << true << ordered;
        QTest::newRow("patch body") << "PATCH" << true << ordered;
        QTest::newRow("delete body") << "DELETE" << true << ordered;
    }
    void bodies()
    {
        QFETCH(QString, verb);
        QFETCH(bool, withBody);
        QFETCH(QByteArray, expectedBody);
        t.signIn();
        t.backend->on(verb, "/api/items/1", 200, R"({"status":"success"})");
        Json body = Json::object();
        body["zeta"] = 1500;
        body["alpha"] = 1500.0;
        body["name"] = "Ada";
        const std::optional<Json> maybe = withBody ? std::optional<Json>(body) : std::nullopt;
        const QString u = t.url("items/1");
        ApiResponse r;
        if (verb == "POST")
            r = awaitTask(ApiClient::post(u, true, maybe));
        else if (verb == "PUT")
            r = awaitTask(ApiClient::put(u, body));
        else if (verb == "PATCH")
            r = awaitTask(ApiClient::patch(u, body));
        else
            r = awaitTask(ApiClient::delete_(u, maybe));
        QCOMPARE(r.statusCode, 200);
        const RecordedRequest sent = t.backend->requestsTo(verb, "/api/items/1").value(0);
        QCOMPARE(sent.method, verb);
        QCOMPARE(sent.body, expectedBody);
        QCOMPARE(sent.header("Content-Type"), QString("application/json"));
        QCOMPARE(sent.header("Authorization"), "Bearer " + SessionManager::getAuth());
    }

    // Success is read positively: a 2xx to a change that says nothing (no
    // body, a 204, an empty object) neither meets a success rule nor says
    // the change failed. It is an unknown outcome, raised as Unconfirmed,
    // unless the change counts by its status alone; a read, a refusal and a
    // 2xx that says something are handed back as they came.
    void silentAnswerToAChange_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("byStatus");   // made under StatusConfirms
        QTest::addColumn<int>("raises");      // -1: handed back
        const int unconfirmed = int(ApiError::Unconfirmed);
        for (const char* verb : {"POST", "PUT", "PATCH", "DELETE", "UPLOAD"}) {
            QTest::addRow("%s, 200 without a body", verb) << verb << 200 << QByteArray() << false << unconfirmed;
            QTest::addRow("%s, 204", verb) << verb << 204 << QByteArray() << false << unconfirmed;
            QTest::addRow("%s, 200 {}", verb) << verb << 200 << QByteArray("{}") << false << unconfirmed;
            QTest::addRow("%s, 204 counted by its status", verb) << verb << 204 << QByteArray() << true << -1;
            QTest::addRow("%s, 200 {} counted by its status", verb) << verb << 200 << QByteArray("{}") << true << -1;
        }
        QTest::newRow("POST, 201 { } with blanks") << "POST" << 201 << QByteArray(" {\n } ") << false << unconfirmed;
        QTest::newRow("POST, 200 blanks only") << "POST" << 200 << QByteArray(" \n") << false << unconfirmed;
        QTest::newRow("POST, 200 success") << "POST" << 200 << QByteArray(R"({"status":"success"})") << false << -1;
        QTest::newRow("POST, 200 error") << "POST" << 200 << QByteArray(R"({"status":"error"})") << false << -1;
        QTest::newRow("POST, 200 list") << "POST" << 200 << QByteArray("[]") << false << -1;
        QTest::newRow("POST, 422 {}") << "POST" << 422 << QByteArray("{}") << false << -1;
        QTest::newRow("POST, 400 without a body") << "POST" << 400 << QByteArray() << false << -1;
        QTest::newRow("GET, 200 {}") << "GET" << 200 << QByteArray("{}") << false << -1;
        QTest::newRow("GET, 204") << "GET" << 204 << QByteArray() << false << -1;
        QTest::newRow("POST that reads, 200 {}") << "READ" << 200 << QByteArray("{}") << false << -1;
    }
    void silentAnswerToAChange()
    {
        QFETCH(QString, verb);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, byStatus);
        QFETCH(int, raises);
        t.signIn();
        t.backend->onAnything([status, body](const RecordedRequest&) { return FakeResponse{status, body}; });
        QTemporaryDir dir;
        const QString file = dir.filePath("photo.png");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("png");
        }
        const Json sent = {{"name", "Ada"}};
        const QString u = t.url("items/1");
        auto call = [&] {
            std::optional<ApiClient::StatusConfirms> confirms;
            if (byStatus)
                confirms.emplace();
            return verb == "POST"     ? ApiClient::post(u, true, sent)
                   : verb == "PUT"    ? ApiClient::put(u, sent)
                   : verb == "PATCH"  ? ApiClient::patch(u, sent)
                   : verb == "DELETE" ? ApiClient::delete_(u)
                   : verb == "UPLOAD" ? ApiClient::multipartPost(u, file)
                   : verb == "READ"   ? ApiClient::postRead(u, true, sent)
                                      : ApiClient::get(u);
        }();
        QCOMPARE(raisedKind(std::move(call)), raises);
        QCOMPARE(t.backend->requests().size(), 1);
        if (raises != -1) {
            // An unknown outcome: the backend may have acted.
            QVERIFY(ApiError(ApiError::Unconfirmed, {}).outcomeUnknown());
            QVERIFY(!t.signedOut());
        }
        // The scope ends with its statement: the next change is read again.
        if (byStatus) {
            QCOMPARE(raisedKind(ApiClient::post(u, true, sent)), int(ApiError::Unconfirmed));
        }
    }

    void multipartStreamsOneFilePart()
    {
        t.signIn();
        QTemporaryDir dir;
        const QString path = dir.filePath("photo \"one\".png");
        QByteArray content(300 * 1024, '\0');
        for (int i = 0; i < content.size(); ++i)
            content[i] = char(i * 7 % 251);
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        t.backend->on("POST", "/api/upload", 200, "{\"url\":\"cdn-x.png\"}");
        const ApiResponse r = awaitTask(ApiClient::multipartPost(t.url("upload"), path));
        QCOMPARE(r.statusCode, 200);
        QCOMPARE(r.body, QByteArray("{\"url\":\"cdn-x.png\"}"));
        const RecordedRequest sent = t.backend->requests().first();
        QVERIFY(sent.header("Content-Type").startsWith("multipart/form-data; boundary="));
        QCOMPARE(sent.headers.values("content-type").size(), 1);
        QCOMPARE(sent.header("Authorization"), "Bearer " + SessionManager::getAuth());
        QCOMPARE(sent.parts.size(), 1);
        QCOMPARE(sent.parts.first().name, QString("file"));
        QCOMPARE(sent.parts.first().fileName, QString("photo %22one%22.png"));
        QCOMPARE(sent.parts.first().contentType, QString("application/octet-stream"));
        QCOMPARE(sent.parts.first().content, content);
    }

    void multipartWithoutFileIsATransportFailure()
    {
        t.signIn();
        QCOMPARE(raisedKind(ApiClient::multipartPost(t.url("upload"), "/nonexistent/file.png")), int(ApiError::Transport));
        QCOMPARE(t.backend->requests().size(), 0);
    }

    // A request that changes something reaches the backend at most once per
    // call: when the server closes the connection without answering (a
    // kept-alive connection it had given up, or a fresh one), the call
    // fails; Qt does not send it again on a new connection.
    void changingRequestIsSentOnce_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<bool>("reused");
        for (const bool reused : {true, false}) {
            const char* connection = reused ? "kept-alive connection" : "new connection";
            QTest::addRow("POST with a body, %s", connection) << "POST" << true << reused;
            QTest::addRow("POST without a body, %s", connection) << "POST" << false << reused;
            QTest::addRow("PUT, %s", connection) << "PUT" << true << reused;
            QTest::addRow("PATCH, %s", connection) << "PATCH" << true << reused;
            QTest::addRow("DELETE with a body, %s", connection) << "DELETE" << true << reused;
            QTest::addRow("DELETE without a body, %s", connection) << "DELETE" << false << reused;
            QTest::addRow("multipart upload, %s", connection) << "UPLOAD" << true << reused;
            QTest::addRow("unauthenticated POST, %s", connection) << "PUBLIC" << true << reused;
        }
    }
    void changingRequestIsSentOnce()
    {
        QFETCH(QString, verb);
        QFETCH(bool, withBody);
        QFETCH(bool, reused);
        t.signIn();
        ClosingServer server;
        if (reused) {
            // An answered GET leaves a kept-alive connection for the next call.
            QCOMPARE(awaitTask(ApiClient::get(server.url("orders"))).statusCode, 200);
            QCOMPARE(server.connections, 1);
        }
        QTemporaryDir dir;
        const QString file = dir.filePath("photo.png");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(64 * 1024, 'x'));
        }
        const Json body = {{"email", "ada@example.com"}};
        const std::optional<Json> maybeBody = withBody ? std::optional<Json>(body) : std::nullopt;
        QCoro::Task<ApiResponse> call = verb == "POST"     ? ApiClient::post(server.url("auth/forgot-password"), true, maybeBody)
                                        : verb == "PUBLIC" ? ApiClient::post(server.url("auth/forgot-password"), false, body)
                                        : verb == "PUT"    ? ApiClient::put(server.url("items/1"), body)
                                        : verb == "PATCH"  ? ApiClient::patch(server.url("items/1"), body)
                                        : verb == "DELETE" ? ApiClient::delete_(server.url("items/1"), maybeBody)
                                                           : ApiClient::multipartPost(server.url("upload"), file);
        QCOMPARE(raisedKind(std::move(call)), int(ApiError::Transport));
        const QByteArray method = verb == "UPLOAD" || verb == "PUBLIC" ? QByteArray("POST") : verb.toUtf8();
        // Qt reports the failure only after any sending again: the server
        // has read every copy it will ever get.
        QCOMPARE(server.count(method), 1);
        QCOMPARE(server.methods.size(), reused ? 2 : 1);
        QVERIFY(!t.signedOut());
    }

    // The token refresh is a POST too: sent once. Its answer lost, the
    // session stays.
    void tokenRefreshIsSentOnce()
    {
        ClosingServer server;
        qputenv("VENDROVA_API_URL", QStringLiteral("http://127.0.0.1:%1/api").arg(server.server.serverPort()).toUtf8());
        InstallationSettings::reload();
        t.signIn(true);
        QCOMPARE(awaitTask(ApiClient::get(server.url("orders"))).statusCode, 401);
        QCOMPARE(server.count("POST"), 1);
        QCOMPARE(server.count("GET"), 0);
        QVERIFY(!t.signedOut());
    }

    // A refresh answered with something the client cannot read, however
    // large, is no answer: its limits hold (an announced size over the
    // answer's limit is given up at the headers, chunks without a length as
    // they pass it), the session and both tokens stay, nobody is signed
    // out, and the next request refreshes again and goes out.
    void unreadableRefreshKeepsTheSession_data()
    {
        QTest::addColumn<FakeResponse>("answer");
        // Each would give a new token, were it read whole.
        const QByteArray accepted = refreshAnswer(u"never-stored"_s);
        const QByteArray large = QByteArray(ApiClient::kAnswerLimit, ' ') + accepted;
        FakeResponse announced = FakeResponse::json(accepted);
        announced.announcedLength = 10LL * 1024 * 1024 * 1024;
        announced.stallFor = std::chrono::minutes(10);   // ended when the server stops
        QTest::newRow("10 GB announced, then silence") << announced;
        QTest::newRow("past the limit, with its length") << FakeResponse::json(large);
        FakeResponse chunks = FakeResponse::json(large);
        chunks.chunked = true;
        QTest::newRow("past the limit in chunks, without a length") << chunks;
        for (const auto& [name, how] : spoiltAnswers())
            QTest::newRow(name) << spoil(FakeResponse::json(200, accepted), how);
        FakeResponse cut = FakeResponse::json(accepted);
        cut.cutAfter = accepted.size() / 2;
        QTest::newRow("body cut short") << cut;
        QTest::newRow("503 JSON") << FakeResponse::json(503, R"({"status":"error","message":"maintenance"})");
        QTest::newRow("429 busy") << FakeResponse::json(429, R"({"status":"error","message":"slow down"})");
        QTest::newRow("a list") << FakeResponse::json("[1,2]");
        QTest::newRow("a token that is not a text") << FakeResponse::json(R"({"status":"success","access_token":7})");
    }
    void unreadableRefreshKeepsTheSession()
    {
        QFETCH(FakeResponse, answer);
        t.signIn(true);
        const QString access = SessionManager::getAuth();
        const QString refresh = SessionManager::getRefreshToken();
        t.backend->on("POST", "/api/auth/token/refresh", [answer](const RecordedRequest&) { return answer; });
        t.backend->on("GET", "/api/things", 200, R"({"status":"ok"})");

        // Bounded by the client, not by the deadline: the refresh ends
        // within this long or the test fails.
        const ApiResponse r = awaitTask(ApiClient::get(t.url("things")), std::chrono::seconds(20));
        QCOMPARE(r.statusCode, 401);
        QCOMPARE(r.body, kRefusal);
        QCOMPARE(t.backend->count("GET", "/api/things"), 0);
        QVERIFY(!t.signedOut());
        QCOMPARE(t.endedSpy->count(), 0);
        QCOMPARE(SessionManager::getAuth(), access);
        QCOMPARE(SessionManager::getRefreshToken(), refresh);
        QCOMPARE(t.store->entries.value("refreshToken"), refresh);
        QVERIFY(!ApiClient::refreshInProgress());
        QCOMPARE(t.log.filter("Automatic token refresh failed: ").size(), 1);
        for (const QString& line : t.log)
            QVERIFY2(!line.contains(refresh) && !line.contains("never-stored") && !line.contains("Welcome"),
                     qPrintable(line));

        // Tried again by the next request, which then goes out.
        const QString renewed = makeJwtExpiringIn(ApiTestBase::now(), 3600, {{"sub", "u1"}});
        t.backend->on("POST", "/api/auth/token/refresh", 200, refreshAnswer(renewed));
        QCOMPARE(awaitTask(ApiClient::get(t.url("things")), std::chrono::seconds(20)).statusCode, 200);
        QCOMPARE(t.backend->count("POST", "/api/auth/token/refresh"), 2);
        QCOMPARE(t.backend->requestsTo("GET", "/api/things").value(0).header("Authorization"), "Bearer " + renewed);
        QCOMPARE(SessionManager::getAuth(), renewed);
        QVERIFY(!t.signedOut());
    }

    void signedOutRequestSendsNothing()
    {
        const ApiResponse r = awaitTask(ApiClient::post(t.url("auth/logout"), true));
        QCOMPARE(r.statusCode, 401);
        QCOMPARE(r.body, kRefusal);
        QCOMPARE(t.backend->requests().size(), 0);
        QVERIFY(t.sessionEndedOnce());
    }

    // Found by fuzzing the record readers: a number beyond a double made
    // the JSON reader throw its own range error, which no caller expects;
    // such an answer is unreadable like any other that is not JSON.
    void numberBeyondADoubleIsUnreadable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::newRow("large") << QByteArray(R"({"balance":1e400})");
        QTest::newRow("large negative") << QByteArray(R"({"amount":-2.7e+308})");
        QTest::newRow("in a list") << QByteArray("[1, 1e309]");
    }
    void numberBeyondADoubleIsUnreadable()
    {
        QFETCH(QByteArray, body);
        bool refused = false;
        try {
            (void)parseJson(body);
        } catch (const ApiError& e) {
            refused = e.kind() == ApiError::ParseError;
        }
        QVERIFY(refused);
        // The largest double is still read.
        QCOMPARE(parseJson("[1.7976931348623157e308]").at(0).get<double>(), 1.7976931348623157e308);
    }

    // An answer nested deeper than any real one is unreadable: it is refused
    // before it is decoded, since copying it or handing it to QML recurses
    // once per level (a hundred thousand brackets overflowed the stack).
    void deepNestingIsUnreadable_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("readable");
        QByteArray objects = R"({"status":"success","data":)";
        for (int i = 0; i < 100000; ++i)
            objects += R"({"a":)";
        objects += "1" + QByteArray(100001, '}');
        QTest::newRow("a hundred thousand lists") << QByteArray(100000, '[') + QByteArray(100000, ']') << false;
        QTest::newRow("a hundred thousand objects") << objects << false;
        QTest::newRow("one level past the limit")
            << QByteArray(kJsonMaxDepth + 1, '[') + QByteArray(kJsonMaxDepth + 1, ']') << false;
        QTest::newRow("at the limit") << QByteArray(kJsonMaxDepth, '[') + QByteArray(kJsonMaxDepth, ']') << true;
        QTest::newRow("brackets inside a text")
            << QByteArray("{\"name\":\"") + QByteArray(100000, '[') + "\"}" << true;
    }
    void deepNestingIsUnreadable()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, readable);
        try {
            const Json value = parseJson(body);
            QVERIFY2(readable, "a deep answer was decoded");
            // Written out again it is the same text.
            QCOMPARE(toJsonText(value), body);
        } catch (const ApiError& e) {
            QVERIFY2(!readable, qPrintable(e.message()));
            QCOMPARE(e.kind(), ApiError::ParseError);
            QCOMPARE(e.message(), QStringLiteral("the JSON text nests deeper than 128 levels"));
            // A request that changes something cannot tell what became of it.
            QVERIFY(e.outcomeUnknown());
        }
    }
};

VENDROVA_TEST_MAIN(TestApiClient)
#include "tst_api_client.moc"
