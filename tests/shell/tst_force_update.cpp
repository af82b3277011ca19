// Semantic versions and the version policy against a real HTTP server.
#include <QGuiApplication>
#include <QtTest>

#include "constants/installation_settings.h"
#include "fake_backend.h"
#include "services/force_update_service.h"
#include "test_env.h"

using Status = ForceUpdateService::UpdateStatus;

namespace {
// JSON written with single quotes, for readability in tables.
QByteArray J(const char* text)
{
    // Replaces every single quote with a double quote, so table rows can write JSON bodies without
    // escaping; for example {'a':1} becomes {"a":1}.
    return QByteArray(text).replace('\'', '"');
}
// Handlers, request logs and counts below are all keyed on GET plus this path.
const QString kPath = QStringLiteral("/api/health/app-version");

// Starts an immediately invoked coroutine lambda that writes the awaited status and a done flag
// through pointers to these locals. qWaitFor keeps the event loop turning so the network reply can
// arrive, for up to 20 s. On a time-out the test aborts with qFatal instead of returning, because
// the coroutine would still hold pointers into this stack frame.
Status check()
{
    bool done = false;
    Status status = Status::noUpdate;
    [](bool* d, Status* s) -> QCoro::Task<void> {
        *s = co_await ForceUpdateService::instance()->checkUpdateStatus();
        *d = true;
    }(&done, &status);
    if (!QTest::qWaitFor([&] { return done; }, 20000))
        qFatal("checkUpdateStatus did not finish");
    return status;
}
} // namespace

// One FakeBackend serves every test function. init resets the service and the backend, so each
// function and each data row starts with no cached answer, no handlers and an empty request log.
class TestForceUpdate : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

private slots:
    void initTestCase()
    {
        // The service reads its base address through InstallationSettings, so reload must follow
        // the environment change before any check runs.
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        InstallationSettings::reload();
    }
    void init()
    {
        // The service keeps its first answer for the life of the process (see
        // secondCallSendsNoRequest). Without this reset, every row after the first would get the
        // first row's answer.
        ForceUpdateService::resetForTests();
        m_backend.clearHandlers();
        m_backend.clearLog();
    }

    // A valid text has exactly three numeric parts, none with a leading zero, plus an optional
    // -pre-release and +build. The build is dropped, and the pre-release is kept as dot-separated
    // identifiers: "2.0.0-rc.2+77" gives rc and 2, which join back to "rc.2".
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("preRelease");
        QTest::newRow("plain") << "1.0.2" << true << "";
        QTest::newRow("build number ignored") << "1.0.2+5" << true << "";
        QTest::newRow("surrounding blanks") << "  2.1.0 " << true << "";
        QTest::newRow("pre-release") << "2.0.0-beta.1" << true << "beta.1";
        QTest::newRow("pre-release and build") << "2.0.0-rc.2+77" << true << "rc.2";
        QTest::newRow("two parts") << "2.0" << false << "";
        QTest::newRow("four parts") << "1.2.3.4" << false << "";
        QTest::newRow("letters") << "v1.2.3" << false << "";
        QTest::newRow("leading zero") << "01.2.3" << false << "";
        QTest::newRow("empty") << "" << false << "";
        // A dash with nothing after it is refused, not read as an empty pre-release.
        QTest::newRow("empty pre-release") << "1.2.3-" << false << "";
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QFETCH(QString, preRelease);
        const auto v = SemanticVersion::parse(text);
        QCOMPARE(v.has_value(), valid);
        // The pre-release is checked only for texts that parse.
        if (v)
            QCOMPARE(v->preRelease.join(QLatin1Char('.')), preRelease);
    }

    // expected is the sign that compare(a, b) returns: -1, 0 or 1. Parts and numeric identifiers
    // compare as numbers, so minor 2 is below minor 10 and beta.2 is below beta.11.
    void compare_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("expected");
        QTest::newRow("patch") << "1.0.1" << "1.0.2" << -1;
        QTest::newRow("minor over patch") << "1.2.9" << "1.10.0" << -1;
        QTest::newRow("major") << "2.0.0" << "1.99.99" << 1;
        QTest::newRow("equal, builds differ") << "1.0.2+5" << "1.0.2+9" << 0;
        QTest::newRow("pre-release below release") << "2.0.0-beta" << "2.0.0" << -1;
        QTest::newRow("alpha below beta") << "1.0.0-alpha" << "1.0.0-beta" << -1;
        QTest::newRow("numeric ids numerically") << "1.0.0-beta.2" << "1.0.0-beta.11" << -1;
        // A numeric identifier ranks below an alphanumeric one, whatever their text.
        QTest::newRow("numeric below alphanumeric") << "1.0.0-1" << "1.0.0-alpha" << -1;
        // When all shared identifiers are equal, the shorter pre-release ranks lower.
        QTest::newRow("fewer ids lower") << "1.0.0-alpha" << "1.0.0-alpha.1" << -1;
        QTest::newRow("equal pre-release") << "1.0.0-rc.1" << "1.0.0-rc.1" << 0;
    }
    // Each pair is also compared in reverse, which must give the negated result; rows expecting 0
    // therefore check equality in both directions.
    void compare()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, expected);
        const auto va = SemanticVersion::parse(a), vb = SemanticVersion::parse(b);
        QVERIFY(va && vb);
        QCOMPARE(SemanticVersion::compare(*va, *vb), expected);
        QCOMPARE(SemanticVersion::compare(*vb, *va), -expected);
    }

    // Rows give the installed version, the HTTP status and the body served. Forcing requires the
    // flag to be on and a parseable minimum above the installed version. Any failure (bad status,
    // a body that is not an object, an unparseable installed version) gives noUpdate.
    void status_data()
    {
        QTest::addColumn<QString>("installed");
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<Status>("expected");
        QTest::newRow("forced, JSON true")
            << "1.9.9+45" << 200 << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':true}"))
            << Status::forceUpdate;
        QTest::newRow("forced, text 1")
            << "1.9.9+45" << 200 << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':'1'}"))
            << Status::forceUpdate;
        QTest::newRow("forced, number 1")
            << "1.9.9+45" << 200 << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':1}"))
            << Status::forceUpdate;
        // The text flag is compared without regard to case.
        QTest::newRow("forced, text TRUE")
            << "1.9.9" << 200 << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':'TRUE'}"))
            << Status::forceUpdate;
        // Only true, 1 and the text forms 1 and true turn the flag on.
        QTest::newRow("text yes does not force")
            << "1.9.9+45" << 200 << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':'yes'}"))
            << Status::noUpdate;
        // By pre-release precedence 2.0.0-beta is below 2.0.0, so it counts as too old.
        QTest::newRow("pre-release below minimum")
            << "2.0.0-beta" << 200 << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':true}"))
            << Status::forceUpdate;
        // "2.0" does not parse as a version, so no minimum applies even though 1.0.2 is lower.
        QTest::newRow("minimum 2.0 never forces")
            << "1.0.2+5" << 200 << QByteArray(J("{'min_required_version':'2.0','force_update_enabled':true}"))
            << Status::noUpdate;
        // The build +1 is ignored, so the installed version equals the minimum rather than falling
        // below it.
        QTest::newRow("at the minimum")
            << "2.0.0+1" << 200 << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':true}"))
            << Status::noUpdate;
        // With forcing off, the soft path compares against latest_version: 1.0.2 < 1.1.0 and the
        // soft flag is on, so the answer is softUpdate.
        QTest::newRow("force off, soft on")
            << "1.0.2+5" << 200
            << QByteArray(J("{'min_required_version':'2.0.0','force_update_enabled':false,'latest_version':'1.1.0','soft_update_enabled':true}"))
            << Status::softUpdate;
        QTest::newRow("soft, already latest")
            << "1.1.0" << 200 << QByteArray(J("{'latest_version':'1.1.0','soft_update_enabled':true}"))
            << Status::noUpdate;
        QTest::newRow("soft flag off")
            << "1.0.2" << 200 << QByteArray(J("{'latest_version':'1.1.0','soft_update_enabled':false}"))
            << Status::noUpdate;
        QTest::newRow("null values keep defaults")
            << "0.9.0" << 200 << QByteArray(J("{'min_required_version':null,'force_update_enabled':true}"))
            << Status::forceUpdate;   // the default minimum 1.0.0 applies
        // Fields are read only at the top level; a minimum nested under data is not seen.
        QTest::newRow("envelope gives no update")
            << "1.0.2" << 200
            << QByteArray(J("{'status':'success','data':{'min_required_version':'9.0.0','force_update_enabled':true}}"))
            << Status::noUpdate;
        // A non-2xx answer is discarded even though its body would force an update.
        QTest::newRow("status 500")
            << "1.0.2" << 500 << QByteArray(J("{'min_required_version':'9.0.0','force_update_enabled':true}"))
            << Status::noUpdate;
        QTest::newRow("array body") << "1.0.2" << 200 << QByteArray("[1,2]") << Status::noUpdate;
        QTest::newRow("not JSON") << "1.0.2" << 200 << QByteArray("<html>") << Status::noUpdate;
        QTest::newRow("installed unparsable")
            << "dev" << 200 << QByteArray(J("{'min_required_version':'9.0.0','force_update_enabled':true}"))
            << Status::noUpdate;
    }
    // Each row serves its body once and checks the computed status. It also checks that the
    // service made exactly one plain GET, with no Authorization header and no body.
    void status()
    {
        QFETCH(QString, installed);
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(Status, expected);
        ForceUpdateService::setInstalledVersionForTests(installed);
        m_backend.on(QStringLiteral("GET"), kPath, httpStatus, body);
        QCOMPARE(check(), expected);
        const auto requests = m_backend.requestsTo(QStringLiteral("GET"), kPath);
        QCOMPARE(requests.size(), 1);
        // A plain GET: no authorisation, no body.
        QVERIFY(!requests.first().hasHeader(QStringLiteral("Authorization")));
        QVERIFY(requests.first().body.isEmpty());
    }

    // Before any fetch the getters return built-in defaults. Once fetched, the values the answer
    // gives replace them; the message, absent from the answer, keeps its default opening, and the
    // unknown key extra is ignored.
    void answerValuesReachTheGetters()
    {
        m_backend.on(QStringLiteral("GET"), kPath, 200,
                     J("{'update_title':'Time to update','desktop_download_url':'https://example.org/dl','extra':{'a':1}}"));
        QCOMPARE(ForceUpdateService::instance()->getUpdateTitle(), QStringLiteral("Update Required"));
        QCOMPARE(ForceUpdateService::instance()->getStoreUrl(), QStringLiteral("https://vendrova.com/download"));
        QCOMPARE(check(), Status::noUpdate);
        QCOMPARE(ForceUpdateService::instance()->getUpdateTitle(), QStringLiteral("Time to update"));
        QCOMPARE(ForceUpdateService::instance()->getStoreUrl(), QStringLiteral("https://example.org/dl"));
        QVERIFY(ForceUpdateService::instance()->getUpdateMessage().startsWith(QStringLiteral("A new version of Vendrova")));
    }

    // The first answer is cached for the process: the second check returns forceUpdate from the
    // cache even though the server now serves {}, and the request count stays at 1.
    void secondCallSendsNoRequest()
    {
        ForceUpdateService::setInstalledVersionForTests(QStringLiteral("1.0.0"));
        m_backend.on(QStringLiteral("GET"), kPath, 200, J("{'min_required_version':'2.0.0','force_update_enabled':true}"));
        QCOMPARE(check(), Status::forceUpdate);
        // The policy changes on the server; the process keeps its first answer.
        m_backend.on(QStringLiteral("GET"), kPath, 200, J("{}"));
        QCOMPARE(check(), Status::forceUpdate);
        QCOMPARE(m_backend.count(QStringLiteral("GET"), kPath), 1);
    }

    // A failed fetch is cached too: after the 503, the second check returns noUpdate without a new
    // request, although the server would now force an update.
    void failedFetchIsNotRetried()
    {
        m_backend.on(QStringLiteral("GET"), kPath, 503, "{}");
        QCOMPARE(check(), Status::noUpdate);
        m_backend.on(QStringLiteral("GET"), kPath, 200, J("{'min_required_version':'9.0.0','force_update_enabled':true}"));
        QCOMPARE(check(), Status::noUpdate);
        QCOMPARE(m_backend.count(QStringLiteral("GET"), kPath), 1);
    }

    // Two coroutines are started back to back. The 300 ms delay keeps the first request in flight
    // while the second call begins, so both calls receive forceUpdate from one shared GET.
    void concurrentCallsShareOneFetch()
    {
        ForceUpdateService::setInstalledVersionForTests(QStringLiteral("1.0.0"));
        FakeResponse slow = FakeResponse::json(J("{'min_required_version':'2.0.0','force_update_enabled':true}"));
        slow.delay = std::chrono::milliseconds(300);
        // The handler captures the response by value and returns that copy for each request.
        m_backend.on(QStringLiteral("GET"), kPath, [slow](const RecordedRequest&) { return slow; });
        int done = 0;
        QList<Status> results;
        for (int i = 0; i < 2; ++i) {
            [](int* d, QList<Status>* r) -> QCoro::Task<void> {
                r->append(co_await ForceUpdateService::instance()->checkUpdateStatus());
                ++*d;
            }(&done, &results);
        }
        // Waits up to 20 s for both coroutines to finish; done is raised only after each has
        // appended its result.
        QTRY_COMPARE_WITH_TIMEOUT(done, 2, 20000);
        QCOMPARE(results, (QList<Status>{Status::forceUpdate, Status::forceUpdate}));
        QCOMPARE(m_backend.count(QStringLiteral("GET"), kPath), 1);
    }

    // The time-out is shortened here (production: 4 s) so the test stays
    // short; it limits the whole request, so an answer that comes late,
    // whether all at once or trickled in after prompt headers, is no
    // answer.
    void lateAnswerGivesNoUpdate_data()
    {
        // delivery selects how the slow answer is sent; each option takes longer in total than the
        // 600 ms limit set below.
        QTest::addColumn<QString>("delivery");
        QTest::newRow("silent, then all at once") << "late";
        QTest::newRow("headers at once, body trickled") << "trickle";
        QTest::newRow("headers at once, then a stall") << "stall";
    }
    void lateAnswerGivesNoUpdate()
    {
        QFETCH(QString, delivery);
        ForceUpdateService::setInstalledVersionForTests(QStringLiteral("1.0.0"));
        // 600 ms replaces the production limit for this test; the row delays below are all
        // measured against it.
        ForceUpdateService::setTimeoutForTests(600);
        FakeResponse late = FakeResponse::json(J("{'min_required_version':'2.0.0','force_update_enabled':true}"));
        if (delivery == "late")
            late.delay = std::chrono::milliseconds(2500);
        if (delivery == "trickle") {
            // No gap reaches the time-out; the whole answer takes some 3 s.
            late.trickleInterval = std::chrono::milliseconds(200);
            late.trickleBytes = 4;
        }
        if (delivery == "stall") {
            // Headers go out at once, no body bytes follow (cutAfter 0), and then the connection
            // stalls for 4 s.
            late.cutAfter = 0;
            late.stallFor = std::chrono::milliseconds(4000);
        }
        m_backend.on(QStringLiteral("GET"), kPath, [late](const RecordedRequest&) { return late; });
        QCOMPARE(check(), Status::noUpdate);
        // The title keeps its default, which shows the late body was never applied.
        QCOMPARE(ForceUpdateService::instance()->getUpdateTitle(), QStringLiteral("Update Required"));
    }

    // Nothing listens on port 1 on loopback, so the connection fails, and the check must still
    // finish with noUpdate.
    void unreachableBackendGivesNoUpdate()
    {
        qputenv("VENDROVA_API_URL", "http://127.0.0.1:1/api");
        InstallationSettings::reload();
        ForceUpdateService::setInstalledVersionForTests(QStringLiteral("0.0.1"));
        QCOMPARE(check(), Status::noUpdate);
        // Restores the fake server's address so later tests reach it again.
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        InstallationSettings::reload();
    }
};

VENDROVA_TEST_MAIN(TestForceUpdate)
#include "tst_force_update.moc"
