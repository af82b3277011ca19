/*
 * Checks two parts of the API layer. ApiUrl fills {} placeholders in a path template with
 * percent-encoded ids under the backend's API base and appends query parameters. The
 * ResponseNormaliser functions turn a raw ApiResponse into Json, or throw an ApiError of a given
 * kind. Most tests only build strings or call normalisers directly, but
 * encodedIdCannotChangeThePath and formQuery also send the URL through ApiClient to the fake
 * backend, to confirm the server decodes exactly what was meant. init does not sign in, so a test
 * that needs a session signs in itself.
 */
#include <QGuiApplication>
#include <QNetworkAccessManager>

#include "await_task.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "api_test_base.h"
#include "test_env.h"

class TestEndpointConventions : public QObject {
    Q_OBJECT
    ApiTestBase t;

    // Builds a response from a status and a body alone, leaving the third member empty, so
    // normalisers are tested without any network.
    static ApiResponse answer(int status, const QByteArray& body) { return ApiResponse{status, body, {}}; }
    // Results are compared as compact JSON text, so key order and number formatting count, not
    // just content.
    static QString dump(const Json& v) { return QString::fromStdString(v.dump()); }

private slots:
    void init() { t.setUp(); }
    void cleanup() { t.tearDown(); }

    // Expected URLs are relative to t.backend->apiUrl(). Ids keep unreserved characters such as
    // '-', '_', '.' and '~', and everything else is percent-encoded as UTF-8 bytes, so 'é' becomes
    // %C3%A9 and a space becomes %20. The template's own slashes and fixed query stay literal.
    void paths_data()
    {
        QTest::addColumn<QString>("pathTemplate");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("expected");   // below the API base
        QTest::newRow("plain") << "auth/login" << QStringList() << "/auth/login";
        QTest::newRow("trailing slash kept") << "business/" << QStringList() << "/business/";
        QTest::newRow("fixed query") << "business-orders?page=1&limit=20" << QStringList()
                                     << "/business-orders?page=1&limit=20";
        QTest::newRow("uuid unchanged") << "orders/{}/cancel" << QStringList{"3f2b-9c1d_x.y~z"}
                                        << "/orders/3f2b-9c1d_x.y~z/cancel";
        // Encoding the slash turns '../admin' into a single path segment instead of a step up to
        // another path.
        QTest::newRow("slash in id") << "orders/{}/cancel" << QStringList{"../admin"} << "/orders/..%2Fadmin/cancel";
        QTest::newRow("query in id") << "stores/{}" << QStringList{"a?b=1#c"} << "/stores/a%3Fb%3D1%23c";
        QTest::newRow("two ids, unicode") << "q/{}/items/{}" << QStringList{"é", "a b"} << "/q/%C3%A9/items/a%20b";
    }
    void paths()
    {
        QFETCH(QString, pathTemplate);
        QFETCH(QStringList, ids);
        QFETCH(QString, expected);
        QCOMPARE(ApiUrl::of(pathTemplate, ids).toString(), t.backend->apiUrl() + expected);
    }

    // The encoded id reaches exactly the path it names on a real server.
    void encodedIdCannotChangeThePath_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("parent step") << "../../admin";
        QTest::newRow("query") << "x?y=1";
        QTest::newRow("fragment") << "x#y";
    }
    // The server decodes the segment back to the literal id, so the path it sees has the id's text
    // in place of {} and the query stays empty. A '?' or '#' inside an id never starts a query or
    // a fragment.
    void encodedIdCannotChangeThePath()
    {
        QFETCH(QString, id);
        t.signIn();
        // Every request gets a 200 with an empty object, so only what was sent matters.
        t.backend->onAnything([](const RecordedRequest&) { return FakeResponse{200, "{}"}; });
        awaitTask(ApiClient::get(ApiUrl::of("orders/{}/items", {id})));
        const RecordedRequest sent = t.backend->requests().first();
        QCOMPARE(sent.path, "/api/orders/" + id + "/items");
        QVERIFY(sent.query.isEmpty());
    }

    // Raw leaves ordinary text such as IN_TRANSIT as it is but still encodes '&' and '=', so
    // '1&admin=1' becomes 1%26admin%3D1 and cannot add a parameter. Component keeps letters,
    // digits and -_.!~*'() and encodes reserved characters, so 'a+b/c:d@é' becomes
    // a%2Bb%2Fc%3Ad%40%C3%A9.
    void queryStyles_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("raw page") << "raw" << "2" << "/x?status=pending&page=2";
        QTest::newRow("raw status word") << "raw" << "IN_TRANSIT" << "/x?status=pending&page=IN_TRANSIT";
        QTest::newRow("raw cannot add a parameter") << "raw" << "1&admin=1" << "/x?status=pending&page=1%26admin%3D1";
        QTest::newRow("component space") << "component" << "fresh bread" << "/x?status=pending&page=fresh%20bread";
        QTest::newRow("component marks") << "component" << "a-_.!~*'()b" << "/x?status=pending&page=a-_.!~*'()b";
        QTest::newRow("component reserved") << "component" << "a+b/c:d@é"
                                            << "/x?status=pending&page=a%2Bb%2Fc%3Ad%40%C3%A9";
    }
    void queryStyles()
    {
        QFETCH(QString, style);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QueryStyle s = style == "raw" ? QueryStyle::Raw : QueryStyle::Component;
        ApiUrl url = ApiUrl::of("x");
        // query returns the URL, so calls chain, and the parameters appear in call order after a
        // single '?'.
        url.query("status", "pending", s).query("page", value, s);
        QCOMPARE(url.toString(), t.backend->apiUrl() + expected);
    }

    // formQuery uses form encoding for keys and values: a space becomes '+', '&' becomes %26, '*'
    // becomes %2A, '~' stays and 'é' becomes %C3%A9. The key 'a b' therefore becomes 'a+b'. An
    // empty list adds no '?', and a template that already has a query continues it with '&'.
    void formQuery()
    {
        const QString url = ApiUrl::of("marketplace/feed")
                                .formQuery({{"page", "1"}, {"q", "fresh bread & milk"}, {"city", "Lagos~é"}, {"a b", "*"}});
        QCOMPARE(url, t.backend->apiUrl() + "/marketplace/feed?page=1&q=fresh+bread+%26+milk&city=Lagos~%C3%A9&a+b=%2A");
        QCOMPARE(ApiUrl::of("geo/states").formQuery({}).toString(), t.backend->apiUrl() + "/geo/states");
        // A fixed query continues with "&".
        QCOMPARE(ApiUrl::of("sales?x=1").formQuery({{"k", "v"}}).toString(), t.backend->apiUrl() + "/sales?x=1&k=v");
        // The server reads back what was meant.
        t.backend->onAnything([](const RecordedRequest&) { return FakeResponse{200, "{}"}; });
        awaitTask(ApiClient::get(url, false));
        const RecordedRequest sent = t.backend->requests().first();
        // The fake server turns '+' back into spaces and decodes %26, so the values it reads match
        // the originals.
        QCOMPARE(sent.query.value("q"), QString("fresh bread & milk"));
        QCOMPARE(sent.query.value("city"), QString("Lagos~é"));
    }

    // A path step or an empty id would make the URL name another path:
    // such an id fails the call.
    void pathStepIdsAreRefused_data()
    {
        QTest::addColumn<QString>("id");
        QTest::newRow("dot") << ".";
        QTest::newRow("dot-dot") << "..";
        QTest::newRow("empty") << "";
    }
    // The ids '.', '..' and '' would change or empty the path segment, so ApiUrl::of throws an
    // ApiError of kind TypeError while building the URL, before any request exists.
    void pathStepIdsAreRefused()
    {
        QFETCH(QString, id);
        bool refused = false;
        try {
            ApiUrl::of("orders/{}/items", {id});
        } catch (const ApiError& e) {
            refused = e.kind() == ApiError::TypeError;
        }
        QVERIFY(refused);
    }

    // numberText writes a whole double with a trailing '.0' (50.0 gives '50.0') and any other
    // double in its shortest round-trip form (0.1 gives '0.1'). The qint64 overload below writes
    // no decimal part.
    void numberText_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole double") << 50.0 << "50.0";
        QTest::newRow("fraction") << 6.5244 << "6.5244";
        QTest::newRow("shortest round trip") << 0.1 << "0.1";
        QTest::newRow("negative") << -3.25 << "-3.25";
    }
    void numberText()
    {
        QFETCH(double, value);
        QFETCH(QString, expected);
        QCOMPARE(ApiUrl::numberText(value), expected);
        QCOMPARE(ApiUrl::numberText(qint64(20)), QString("20"));
    }

    // A mismatch between the number of {} placeholders and the number of ids, in either direction,
    // throws std::invalid_argument rather than ApiError, unlike the refused ids above.
    void placeholderCountMustMatch()
    {
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ApiUrl::of("a/{}/b/{}", {"1"}));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ApiUrl::of("a", {"1"}));
    }

    // One table for the whole normaliser family: each (normaliser, answer)
    // and the result it gives, or the error kind it raises.
    void normalisers_data()
    {
        // An expectation of the form 'throws:N' is compared with int(ApiError::kind()); any other
        // text is the exact JSON dump expected.
        QTest::addColumn<QString>("normaliser");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");   // JSON, or "throws:<kind>"

        const QByteArray obj = R"({"status":"success","data":{"a":1}})";
        QTest::newRow("value object") << "value" << 200 << obj << QString(obj);
        QTest::newRow("value list") << "value" << 200 << QByteArray("[1,2]") << "[1,2]";
        // valueOrError returns whatever JSON parses, object or list. Only text that will not parse
        // becomes an error with the given message and no statusCode.
        QTest::newRow("value unparsable") << "value" << 500 << QByteArray("oops")
                                          << R"({"status":"error","message":"Invalid response format"})";
        QTest::newRow("value map list throws") << "valueMap" << 200 << QByteArray("[1]") << "throws:1";
        QTest::newRow("value map object") << "valueMap" << 400 << QByteArray(R"({"status":"error"})")
                                          << R"({"status":"error"})";
        // The reader's own words go to the log, never into a message.
        QTest::newRow("parse error text") << "valueParseError" << 200 << QByteArray("")
                                          << R"({"status":"error","message":"Failed to parse response"})";
        // wrapWithStatus passes an object unchanged and wraps a list in a success envelope. It
        // adds the HTTP status to that envelope and to the error for unparsable text.
        QTest::newRow("sales object") << "sales" << 200 << obj << QString(obj);
        QTest::newRow("sales list") << "sales" << 200 << QByteArray("[1,2]")
                                    << R"({"status":"success","data":[1,2],"statusCode":200})";
        QTest::newRow("sales unparsable") << "sales" << 502 << QByteArray("<html>")
                                          << R"({"status":"error","message":"Invalid response format","statusCode":502})";
        // statusChecked passes a 200 or 201 object unchanged and wraps a list. On other statuses a
        // text message is used, a missing, null or non-text message falls back to 'Request failed
        // with status N', and a non-object or unparsable body gives the generic error.
        QTest::newRow("staff ok") << "staff" << 201 << obj << QString(obj);
        QTest::newRow("staff ok list") << "staff" << 200 << QByteArray("[3]") << R"({"status":"success","data":[3]})";
        QTest::newRow("staff 403 message") << "staff" << 403 << QByteArray(R"({"message":"Not allowed"})")
                                           << R"({"status":"error","message":"Not allowed"})";
        QTest::newRow("staff 500 empty object") << "staff" << 500 << QByteArray("{}")
                                                << R"({"status":"error","message":"Request failed with status 500"})";
        QTest::newRow("staff 500 null message") << "staff" << 500 << QByteArray(R"({"message":null})")
                                                << R"({"status":"error","message":"Request failed with status 500"})";
        QTest::newRow("staff 409 message not text") << "staff" << 409 << QByteArray(R"({"message":{"code":7}})")
                                                    << R"({"status":"error","message":"Request failed with status 409"})";
        QTest::newRow("staff 500 not JSON") << "staff" << 500 << QByteArray("boom")
                                            << R"({"status":"error","message":"An unexpected error occurred."})";
        QTest::newRow("staff 404 list") << "staff" << 404 << QByteArray("[1]")
                                        << R"({"status":"error","message":"An unexpected error occurred."})";
        // objectOr replaces a list or unparsable text with its given message, but passes any
        // object, even a 422 error envelope.
        QTest::newRow("object rule list") << "object" << 200 << QByteArray("[1]")
                                          << R"({"status":"error","message":"Failed to load orders"})";
        QTest::newRow("object rule unparsable") << "object" << 200 << QByteArray("x")
                                                << R"({"status":"error","message":"Failed to load orders"})";
        QTest::newRow("object rule 422 envelope") << "object" << 422 << QByteArray(R"({"status":"error","message":"m"})")
                                                  << R"({"status":"error","message":"m"})";
        QTest::newRow("wrapped list") << "wrapped" << 200 << QByteArray("[1,2]") << R"({"status":"success","data":[1,2]})";
        QTest::newRow("wrapped unparsable") << "wrapped" << 200 << QByteArray("")
                                            << R"({"status":"error","message":"Invalid response format"})";
        // listRule yields the data array when status is success and data is an array. An error
        // status, an object for data or unparsable text each give an empty list.
        QTest::newRow("list success") << "list" << 200 << QByteArray(R"({"status":"success","data":[{"a":1}]})")
                                      << R"([{"a":1}])";
        QTest::newRow("list error") << "list" << 200 << QByteArray(R"({"status":"error","data":[1]})") << "[]";
        QTest::newRow("list data object") << "list" << 200 << QByteArray(R"({"status":"success","data":{}})") << "[]";
        QTest::newRow("list not JSON") << "list" << 500 << QByteArray("x") << "[]";
        QTest::newRow("plain object") << "plain" << 200 << obj << QString(obj);
        // plainDecode raises one kind for a parsed non-object and another for unparsable text.
        QTest::newRow("plain list throws") << "plain" << 200 << QByteArray("[]") << "throws:1";
        QTest::newRow("plain unparsable throws") << "plain" << 200 << QByteArray("x") << "throws:2";
        // statusGated passes the body only for a status in the accepted set. Any other status
        // throws, and the check below expects the message given to the call.
        QTest::newRow("gated accepted") << "gated" << 201 << obj << QString(obj);
        QTest::newRow("gated refused") << "gated" << 400 << obj << "throws:3";
        // A number too large for a double is unparsable like any other
        // fault of the text, never an error of another kind.
        QTest::newRow("plain number overflow throws") << "plain" << 200 << QByteArray(R"({"a":1e999})") << "throws:2";
        // A number beyond double range makes the text unparsable, so each normaliser takes its
        // unparsable path.
        QTest::newRow("value number overflow") << "value" << 200 << QByteArray(R"({"total":-1e400})")
                                               << R"({"status":"error","message":"Invalid response format"})";
        QTest::newRow("wrapped number overflow") << "wrapped" << 200 << QByteArray("[1e999]")
                                                 << R"({"status":"error","message":"Invalid response format"})";
    }
    void normalisers()
    {
        QFETCH(QString, normaliser);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        const ApiResponse r = answer(status, body);
        using N = ResponseNormaliser;
        // Each lambda captures r by reference, so every normaliser sees the same row's response.
        const QHash<QString, std::function<Json()>> run{
            {"value", [&] { return N::valueOrError(r, "Invalid response format", false); }},
            {"valueMap", [&] { return N::requireMap(N::valueOrError(r, "Invalid response format", false)); }},
            {"valueParseError", [&] { return N::valueOrError(r, "Failed to parse response", true); }},
            {"sales", [&] { return N::wrapWithStatus(r); }},
            {"staff", [&] { return N::statusChecked(r); }},
            {"object", [&] { return N::objectOr(r, "Failed to load orders"); }},
            {"wrapped", [&] { return N::wrapped(r); }},
            {"list", [&] { return N::listRule(r); }},
            {"plain", [&] { return N::plainDecode(r); }},
            {"gated", [&] { return N::statusGated(r, {200, 201}, "Verification failed"); }},
        };
        // QFAIL fires if the call returns normally. Otherwise the kind must match, and for Refused
        // the message must also be the one passed in.
        if (expected.startsWith("throws:")) {
            try {
                run.value(normaliser)();
                QFAIL("no error raised");
            } catch (const ApiError& e) {
                QCOMPARE(int(e.kind()), expected.mid(7).toInt());
                if (e.kind() == ApiError::Refused)
                    QCOMPARE(e.message(), QString("Verification failed"));
            }
            return;
        }
        // Rows that do not throw compare the dump as text against the expected JSON.
        const Json result = run.value(normaliser)();
        QCOMPARE(dump(result), expected);
    }
};

VENDROVA_TEST_MAIN(TestEndpointConventions)
#include "tst_endpoint_conventions.moc"
