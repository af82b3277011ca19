// The sync endpoints over real HTTP: the pull URL with its cursor, the
// normalised answers, and the media upload's strict success rule.

#include "sync_fixture.h"

#include "api/sync_api.h"

#include <QFile>

// Every row of each data-driven test runs against the shared fixture `f`, which supplies the fake
// backend (`backend`) and the scratch directory (`dir`) used below.
class TestSyncApi : public QObject {
    Q_OBJECT
    SyncFixture f;

private slots:
    void init();
    void cleanup();
    void deltaUrl_data();
    void deltaUrl();
    void normalised_data();
    void normalised();
    void upload_data();
    void upload();
    void transportFailure();
};

void TestSyncApi::init()
{
    // This runs before every data row, not just once per test function, so each row starts with an
    // empty request log. That is why the tests can read `requests()[0]` and check exact request
    // counts.
    f.setUp(false);
}

void TestSyncApi::cleanup()
{
    f.tearDown();
}

void TestSyncApi::deltaUrl_data()
{
    QTest::addColumn<QString>("entity");
    QTest::addColumn<QString>("cursor");
    QTest::addColumn<QString>("target");
    // With no cursor, the URL carries no query string at all, not even an empty `last_synced_at`.
    QTest::newRow("no cursor") << "listings" << QString() << "/api/listings";
    QTest::newRow("ISO cursor") << "inventory/ledger" << "2026-03-01T10:00:00.250Z"
                                << "/api/inventory/ledger?last_synced_at=2026-03-01T10%3A00%3A00.250Z";
    // Slashes inside the entity name stay path separators and are not encoded.
    QTest::newRow("both slashes kept") << "business/settings/sync" << QString() << "/api/business/settings/sync";
    // "&", "=" and the space become %26, %3D and %20, so the whole cursor stays one parameter
    // value and cannot add a second parameter.
    QTest::newRow("cursor cannot add parameters") << "staff" << "x&y=1 z" << "/api/staff?last_synced_at=x%26y%3D1%20z";
}

void TestSyncApi::deltaUrl()
{
    QFETCH(QString, entity);
    QFETCH(QString, cursor);
    QFETCH(QString, target);
    // Every request gets the same empty success list, so only the method and URL of the request
    // are under test.
    f.backend->onAnything([](const RecordedRequest&) { return FakeResponse{200, R"({"status":"success","data":[]})"}; });
    const SyncApiResult r = awaitTask(SyncApi::getDelta(entity, cursor));
    QCOMPARE(r.statusCode, 200);
    // Exactly one request is expected: `getDelta` makes no retries or follow-up calls for a
    // successful answer.
    QCOMPARE(f.backend->requests().size(), 1);
    QCOMPARE(f.backend->requests()[0].method, QStringLiteral("GET"));
    QCOMPARE(f.backend->requests()[0].target, target);
}

void TestSyncApi::normalised_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("result");   // empty: raised as an unknown outcome
    // A bare JSON array is wrapped into an object with "status", "data" and the HTTP "statusCode".
    QTest::newRow("list 200") << 200 << QByteArray("[1,2]") << QByteArray(R"({"status":"success","data":[1,2],"statusCode":200})");
    // A 5xx to a change may hide work the backend did: raised, never read
    // as an answer.
    QTest::newRow("list 500") << 500 << QByteArray("[1,2]") << QByteArray();
    QTest::newRow("html 502") << 502 << QByteArray("<html>x</html>") << QByteArray();
    // A non-JSON 200 is also raised as unknown, because it cannot show whether the change was
    // applied.
    QTest::newRow("html 200") << 200 << QByteArray("<html>x</html>") << QByteArray();
    // A non-JSON 4xx is not raised; it becomes an error object with a fixed message and the HTTP
    // status.
    QTest::newRow("html 409") << 409 << QByteArray("<html>x</html>")
                              << QByteArray(R"({"status":"error","message":"Invalid response format","statusCode":409})");
    QTest::newRow("empty") << 204 << QByteArray()
                           << QByteArray(R"({"status":"error","message":"Invalid response format","statusCode":204})");
    // A JSON object body is passed through unchanged, and no "statusCode" key is added to it.
    QTest::newRow("object 422") << 422 << QByteArray(R"({"status":"error","message":"bad"})")
                                << QByteArray(R"({"status":"error","message":"bad"})");
}

void TestSyncApi::normalised()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, result);
    f.backend->onAnything([status, body](const RecordedRequest&) { return FakeResponse{status, body}; });
    // An empty expected result means the call must throw an `ApiError` with `outcomeUnknown()`
    // set. Any other exception type escapes the try and fails the test.
    if (result.isEmpty()) {
        bool unknown = false;
        try {
            awaitTask(SyncApi::deleteRecord(QStringLiteral("suppliers"), QStringLiteral("P1")));
        } catch (const ApiError& e) {
            unknown = e.outcomeUnknown();
        }
        QVERIFY(unknown);
    } else {
        const SyncApiResult r = awaitTask(SyncApi::deleteRecord(QStringLiteral("suppliers"), QStringLiteral("P1")));
        QCOMPARE(r.statusCode, status);
        // The result is compared as its serialised text, so key order and compact formatting must
        // match the expected bytes exactly.
        QCOMPARE(QByteArray::fromStdString(r.map.dump()), result);
    }
    // The delete request carries no body, and its target is built as the entity followed by the
    // record id.
    QCOMPARE(f.backend->requests()[0].body, QByteArray());
    QCOMPARE(f.backend->requests()[0].target, QStringLiteral("/api/suppliers/P1"));
}

void TestSyncApi::upload_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<QString>("url");
    QTest::newRow("accepted") << 200 << QByteArray(R"({"status":"success","url":"https://cdn/a.png"})") << true
                              << "https://cdn/a.png";
    // Only status 200 counts as accepted, even when the body is a well-formed success.
    QTest::newRow("201 is not enough") << 201 << QByteArray(R"({"status":"success","url":"https://cdn/a.png"})")
                                       << true << QString();
    QTest::newRow("status error") << 200 << QByteArray(R"({"status":"error"})") << true << QString();
    QTest::newRow("no url") << 200 << QByteArray(R"({"status":"success"})") << true << QString();
    QTest::newRow("url not a text") << 200 << QByteArray(R"({"status":"success","url":5})") << true << QString();
    QTest::newRow("not an object") << 200 << QByteArray(R"(["https://cdn/a.png"])") << true << QString();
    // When the file is absent, nothing is sent and no URL comes back.
    QTest::newRow("missing file") << 200 << QByteArray(R"({"status":"success","url":"https://cdn/a.png"})")
                                  << false << QString();
}

void TestSyncApi::upload()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, fileExists);
    QFETCH(QString, url);
    const QString path = f.dir->filePath(QStringLiteral("clip.mp4"));
    if (fileExists) {
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("VIDEO");
    }
    // Only a POST to the upload path gets the row's answer.
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business/media/upload"), status, body);
    const std::optional<QString> got = awaitTask(SyncApi::uploadMedia(path));
    // `value_or` turns a refused upload (empty optional) into an empty string, so refused rows
    // compare against the empty `url` column.
    QCOMPARE(got.value_or(QString()), url);
    if (fileExists) {
        const auto requests = f.backend->requests();
        QCOMPARE(requests.size(), 1);
        // The upload is multipart with exactly one part, whose `fileName` is the file's base name
        // without its directory.
        QCOMPARE(requests[0].parts.size(), 1);
        QCOMPARE(requests[0].parts[0].fileName, QStringLiteral("clip.mp4"));
    } else {
        QCOMPARE(f.backend->requests().size(), 0);
    }
}

// A transport failure reaches the caller of the record calls as an error,
// while the upload answers nothing.
void TestSyncApi::transportFailure()
{
    // With the backend stopped, every connection attempt fails at the transport level.
    f.backend->stop();
    bool threw = false;
    try {
        // Even an empty ledger array is sent, and the failure surfaces as some `std::exception`,
        // not as a result value.
        awaitTask(SyncApi::pushLedger(Json::array()));
    } catch (const std::exception&) {
        threw = true;
    }
    QVERIFY(threw);
    // `uploadMedia` swallows the failure and returns an empty optional instead of throwing.
    QCOMPARE(awaitTask(SyncApi::uploadMedia(f.dir->path())), std::optional<QString>());
}

VENDROVA_TEST_MAIN(TestSyncApi)
#include "tst_sync_api.moc"
