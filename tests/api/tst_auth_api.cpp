/*
 * Exercises AuthApi's calls against the fake backend kept by ApiTestBase. Each test registers a
 * canned answer on t.backend, runs the call to its end with awaitTask, then checks the returned
 * ResultMap and what the backend recorded. init sets up and signs in before every test function
 * and data row, and cleanup tears down after it, so each row starts with a fresh backend, an empty
 * request list and a signed-in session. The table-driven tests keep each call in a lambda of type
 * Call, so a call runs only when its row is fetched.
 */
#include <QGuiApplication>
#include <QTemporaryDir>

#include "await_task.h"
#include "api/auth_api.h"
#include "api_test_base.h"
#include "test_env.h"

using Call = std::function<QCoro::Task<ResultMap>()>;
// QTest::addColumn<Call> and QFETCH(Call, ...) only compile for types known to the meta-type
// system, so the std::function alias must be declared here.
Q_DECLARE_METATYPE(Call)

class TestAuthApi : public QObject {
    Q_OBJECT
    ApiTestBase t;
    // Holds the avatar file written by uploadAvatar; QTemporaryDir removes the directory and its
    // file when the test object is destroyed.
    QTemporaryDir m_dir;

private slots:
    // Runs before each test function and before each data row, so every row gets a session whose
    // tokens the bearer check and the logout body read back from SessionManager.
    void init()
    {
        t.setUp();
        t.signIn();
    }
    void cleanup() { t.tearDown(); }

    // Each operation: its verb, path, authentication and body bytes as sent.
    void operations_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("verb");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("bearer");
        QTest::addColumn<QByteArray>("body");

        QTest::newRow("login") << Call([] { return AuthApi::login("  Ada@Example.COM ", " pass word "); })
                               << "POST" << "/api/auth/login" << false
                               << QByteArray(R"({"email":"ada@example.com","password":" pass word "})");
        QTest::newRow("verify2faLogin") << Call([] { return AuthApi::verify2faLogin("tmp-1", "123456"); })
                                        << "POST" << "/api/auth/2fa/login-verify" << false
                                        << QByteArray(R"({"temp_token":"tmp-1","otp":"123456"})");
        // Names, email and phone are trimmed and the email lower-cased, but phone_country_code
        // keeps its leading space and the password is left untouched.
        QTest::newRow("register")
            << Call([] { return AuthApi::registerUser(" Ada ", " Obi ", " ADA@X.IO ", " 0801 ", " +234", "p w"); })
            << "POST" << "/api/auth/register" << false
            << QByteArray(R"({"first_name":"Ada","last_name":"Obi","email":"ada@x.io","phone":"0801","phone_country_code":" +234","password":"p w"})");
        QTest::newRow("requestPasswordReset") << Call([] { return AuthApi::requestPasswordReset(" A@B.CO "); })
                                              << "POST" << "/api/auth/password-reset/request" << false
                                              << QByteArray(R"({"email":"a@b.co"})");
        QTest::newRow("getProfile") << Call([] { return AuthApi::getProfile(); })
                                    << "GET" << "/api/auth/profile" << true << QByteArray();
        // Unlike registration, a profile update sends every field untrimmed.
        QTest::newRow("updateProfile") << Call([] { return AuthApi::updateProfile(" A", "B ", "1", "+1"); })
                                       << "PUT" << "/api/auth/profile" << true
                                       << QByteArray(R"({"first_name":" A","last_name":"B ","phone":"1","phone_country_code":"+1"})");
        // Uses the same verb and path as updateProfile; only the body differs.
        QTest::newRow("updateNotificationSettings") << Call([] { return AuthApi::updateNotificationSettings(true, false); })
                                                    << "PUT" << "/api/auth/profile" << true
                                                    << QByteArray(R"({"email_notifications":true,"push_notifications":false})");
        QTest::newRow("changePassword") << Call([] { return AuthApi::changePassword("old", "new"); })
                                        << "POST" << "/api/auth/change-password" << true
                                        << QByteArray(R"({"old_password":"old","new_password":"new"})");
        QTest::newRow("setup2fa") << Call([] { return AuthApi::setup2fa(); })
                                  << "POST" << "/api/auth/2fa/setup" << true << QByteArray();
        QTest::newRow("verify2fa") << Call([] { return AuthApi::verify2fa("111222"); })
                                   << "POST" << "/api/auth/2fa/verify" << true << QByteArray(R"({"otp":"111222"})");
        QTest::newRow("disable2fa") << Call([] { return AuthApi::disable2fa("333444"); })
                                    << "POST" << "/api/auth/2fa/disable" << true << QByteArray(R"({"otp":"333444"})");
        QTest::newRow("resendEmailVerification") << Call([] { return AuthApi::resendEmailVerification(); })
                                                 << "POST" << "/api/auth/email/resend-verification" << true << QByteArray();
        QTest::newRow("deleteAccount with code") << Call([] { return AuthApi::deleteAccount("pw", "999000"); })
                                                 << "DELETE" << "/api/auth/profile" << true
                                                 << QByteArray(R"({"password":"pw","otp_code":"999000"})");
        // An empty code leaves otp_code out of the body rather than sending an empty string.
        QTest::newRow("deleteAccount empty code") << Call([] { return AuthApi::deleteAccount("pw", ""); })
                                                  << "DELETE" << "/api/auth/profile" << true
                                                  << QByteArray(R"({"password":"pw"})");
        // REFRESH is a marker: operations() replaces it with a body built from the refresh token
        // the session holds when the row runs.
        QTest::newRow("logout") << Call([] { return AuthApi::logout(); })
                                << "POST" << "/api/auth/logout" << true << QByteArray("REFRESH");
    }
    void operations()
    {
        QFETCH(Call, call);
        QFETCH(QString, verb);
        QFETCH(QString, path);
        QFETCH(bool, bearer);
        QFETCH(QByteArray, body);
        if (body == "REFRESH")
            body = "{\"refresh_token\":\"" + SessionManager::getRefreshToken().toUtf8() + "\"}";
        // The canned body says statusCode 7, but the HTTP status is 201. The expected result below
        // shows the HTTP status overwriting the body's value, while status and data pass through
        // unchanged.
        t.backend->on(verb, path, 201, R"({"status":"success","statusCode":7,"data":{"id":1}})");
        const ResultMap result = awaitTask(call());
        QCOMPARE(QString::fromStdString(result.dump()),
                 QString(R"({"status":"success","statusCode":201,"data":{"id":1}})"));
        // Exactly one request shows the call sends nothing more, such as a retry or a token
        // refresh.
        QCOMPARE(t.backend->requests().size(), 1);
        const RecordedRequest sent = t.backend->requests().first();
        QCOMPARE(sent.method, verb);
        QCOMPARE(sent.path, path);
        QCOMPARE(sent.body, body);
        QCOMPARE(sent.header("Content-Type"), QString("application/json"));
        // Rows with bearer false (login, 2FA login, register, password reset) must send no
        // Authorization header even though init signed in. Every other row must send the current
        // access token.
        QCOMPARE(sent.hasHeader("Authorization"), bearer);
        if (bearer)
            QCOMPARE(sent.header("Authorization"), "Bearer " + SessionManager::getAuth());
    }

    // Writes an eight-byte file, then checks that the upload goes out as one multipart part
    // holding the file's bytes and that the 200 status lands in statusCode.
    void uploadAvatar()
    {
        const QString path = m_dir.filePath("me.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("JPEGDATA");
        f.close();
        t.backend->on("POST", "/api/auth/profile/avatar", 200, R"({"status":"success","data":{"url":"u"}})");
        const ResultMap result = awaitTask(AuthApi::uploadAvatar(path));
        QCOMPARE(result["statusCode"].get<int>(), 200);
        QCOMPARE(t.backend->requests().first().parts.size(), 1);
        QCOMPARE(t.backend->requests().first().parts.first().content, QByteArray("JPEGDATA"));
    }

    // With no refresh token, logout still sends the refresh_token field as an empty string, rather
    // than omitting it or skipping the call.
    void logoutWithoutRefreshTokenSendsEmptyText()
    {
        // Access token still valid; the refresh token is gone.
        SessionManager::setRefreshToken(QString());
        t.backend->on("POST", "/api/auth/logout", 200, R"({"status":"success"})");
        awaitTask(AuthApi::logout());
        QCOMPARE(t.backend->requests().first().body, QByteArray(R"({"refresh_token":""})"));
    }

    // Login answers the client cannot use (an HTML page, cut-off JSON, a JSON list or an empty
    // body) each become a "Failed to parse response" error carrying the HTTP status. A JSON
    // object, whatever its status field, is returned as sent with statusCode added.
    void unusableAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("HTML 502") << 502 << QByteArray("<html>Bad gateway</html>")
                                  << R"({"status":"error","message":"Failed to parse response","statusCode":502})";
        QTest::newRow("truncated JSON") << 200 << QByteArray("{\"access_token\":\"SECRETTOKEN")
                                        << R"({"status":"error","message":"Failed to parse response","statusCode":200})";
        QTest::newRow("JSON list") << 200 << QByteArray("[1,2]")
                                   << R"({"status":"error","message":"Failed to parse response","statusCode":200})";
        QTest::newRow("empty body") << 204 << QByteArray()
                                    << R"({"status":"error","message":"Failed to parse response","statusCode":204})";
        // A 401 from login carries wrong-credentials details, so its envelope comes back unchanged
        // and, as checked below, the session stays.
        QTest::newRow("401 envelope, not signed out")
            << 401 << QByteArray(R"({"status":"error","message":"Invalid credentials","code":"BAD"})")
            << R"({"status":"error","message":"Invalid credentials","code":"BAD","statusCode":401})";
        QTest::newRow("2fa required") << 200 << QByteArray(R"({"status":"2fa_required","temp_token":"t"})")
                                      << R"({"status":"2fa_required","temp_token":"t","statusCode":200})";
    }
    void unusableAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        t.backend->on("POST", "/api/auth/login", status, body);
        const ResultMap result = awaitTask(AuthApi::login("a@b.co", "x"));
        QCOMPARE(QString::fromStdString(result.dump()), expected);
        // None of these answers may sign the user out or leave any emission recorded by homeSpy or
        // endedSpy.
        QVERIFY(!t.signedOut());
        QCOMPARE(t.homeSpy->count(), 0);
        QCOMPARE(t.endedSpy->count(), 0);
        // Raw bodies must not reach the log, so neither the HTML text nor the token-like text of
        // the truncated JSON may appear in any line.
        for (const QString& line : t.log)
            QVERIFY2(!line.contains("Bad gateway") && !line.contains("SECRETTOKEN"), qPrintable(line));
        // One debug line for an answer that cannot be used, none otherwise.
        QCOMPARE(t.log.filter("AuthApi").size(), expected.contains("Failed to parse response") ? 1 : 0);
    }

    // After clearSession the call is refused before any traffic: the result is a 401 "Session
    // expired" map and the backend records nothing.
    void localRefusalBecomesAMap()
    {
        SessionManager::clearSession();
        const ResultMap result = awaitTask(AuthApi::getProfile());
        QCOMPARE(QString::fromStdString(result.dump()),
                 QString(R"({"status":"error","message":"Session expired","statusCode":401})"));
        QCOMPARE(t.backend->requests().size(), 0);
    }

    // toVariant turns the ResultMap into nested QVariant maps and lists. Numbers stay numeric (2.5
    // survives), a JSON null becomes a null QVariant and true stays a bool.
    void resultMapReachesQml()
    {
        t.backend->on("GET", "/api/auth/profile", 200, R"({"status":"success","data":{"first_name":"Ada","tags":[1,2.5,null,true]}})");
        const QVariantMap map = toVariant(awaitTask(AuthApi::getProfile())).toMap();
        QCOMPARE(map.value("statusCode").toInt(), 200);
        const QVariantMap data = map.value("data").toMap();
        QCOMPARE(data.value("first_name").toString(), QString("Ada"));
        const QVariantList tags = data.value("tags").toList();
        QCOMPARE(tags.size(), 4);
        QCOMPARE(tags.at(1).toDouble(), 2.5);
        QVERIFY(tags.at(2).isNull());
        QCOMPARE(tags.at(3).toBool(), true);
    }
};

VENDROVA_TEST_MAIN(TestAuthApi)
#include "tst_auth_api.moc"
