#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <qcoro/qcorotimer.h>

#include "api/api_client.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "fake_backend.h"
#include "services/crash/crash_report_dsn.h"
#include "services/crash/crash_reporter.h"
#include "test_env.h"

using Json = ::Json;

namespace {
const QString kPath = QStringLiteral("/api/42/envelope/");

struct Envelope {
    Json header;
    Json itemHeader;
    Json item;
    QByteArray itemLine;
};

Envelope parseEnvelope(const QByteArray& body)
{
    const QList<QByteArray> lines = body.split('\n');
    if (lines.size() != 4 || !lines[3].isEmpty())
        throw std::runtime_error("an envelope has a header, an item header and an item, each ending in a newline");
    return Envelope{Json::parse(lines[0].toStdString()), Json::parse(lines[1].toStdString()),
                    Json::parse(lines[2].toStdString()), lines[2]};
}

QString text(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

bool isHexId(const Json& j, int length)
{
    return j.is_string() && QRegularExpression(QStringLiteral("^[0-9a-f]{%1}$").arg(length)).match(text(j)).hasMatch();
}
} // namespace

class TestCrashReporter : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("vendrova-crash-test")); }

    void init()
    {
        m_backend = std::make_unique<FakeBackend>();
        m_backend->on("POST", kPath, 200, "{}");
        QDir(outbox()).removeRecursively();
        Navigator::instance()->resetForTests();
        Navigator::instance()->setRoutes({{"/splash", {QUrl("qrc:/none/Splash.qml")}},
                                          {"/login", {QUrl("qrc:/none/Login.qml")}},
                                          {"/marketplace-home", {QUrl("qrc:/none/Home.qml")}}});
    }
    void cleanup()
    {
        CrashReporter::shutdownForTests();
        Navigator::instance()->resetForTests();
        // Reports go through the client's one manager: its kept-alive
        // connections closed, the server stops at once.
        ApiClient::network()->clearConnectionCache();
        m_backend.reset();
    }

    void dsn_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::addColumn<QString>("envelopeUrl");  // empty: refused
        QTest::newRow("hosted") << "https://abc123@o1.ingest.sentry.io/42" << "https://o1.ingest.sentry.io/api/42/envelope/";
        QTest::newRow("port kept") << "http://key@127.0.0.1:9000/7" << "http://127.0.0.1:9000/api/7/envelope/";
        QTest::newRow("path prefix") << "https://key@host.example/relay/sentry/5" << "https://host.example/relay/sentry/api/5/envelope/";
        QTest::newRow("trailing slash") << "https://key@host.example/5/" << "https://host.example/api/5/envelope/";
        QTest::newRow("legacy secret ignored") << "https://key:secret@host.example/5" << "https://host.example/api/5/envelope/";
        QTest::newRow("surrounding blanks") << "  https://key@host.example/5\n" << "https://host.example/api/5/envelope/";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank") << "   " << "";
        QTest::newRow("not a URL") << "sentry please" << "";
        QTest::newRow("other scheme") << "ftp://key@host.example/5" << "";
        QTest::newRow("no public key") << "https://host.example/5" << "";
        QTest::newRow("no host") << "https://key@/5" << "";
        QTest::newRow("no project") << "https://key@host.example" << "";
        QTest::newRow("empty project") << "https://key@host.example/" << "";
        QTest::newRow("query") << "https://key@host.example/5?x=1" << "";
        QTest::newRow("key with odd characters") << "https://k%22ey@host.example/5" << "";
        QTest::newRow("project id with a dot") << "https://key@host.example/5.json" << "";
    }
    void dsn()
    {
        QFETCH(QString, dsn);
        QFETCH(QString, envelopeUrl);
        const auto parsed = CrashReportDsn::parse(dsn);
        QCOMPARE(parsed.has_value(), !envelopeUrl.isEmpty());
        if (!parsed)
            return;
        QCOMPARE(parsed->envelopeUrl().toString(), envelopeUrl);
        const QByteArray auth = parsed->authHeader("client/1");
        QVERIFY(auth.startsWith("Sentry "));
        QVERIFY(auth.contains("sentry_version=7"));
        QVERIFY(auth.contains("sentry_key=" + parsed->publicKey.toUtf8()));
        QVERIFY(!auth.contains("secret"));
    }

    void messageEvent()
    {
        start();
        CrashReporter::captureMessage("Checkout failed", "error");
        const RecordedRequest request = nextRequest();
        QCOMPARE(request.method, QString("POST"));
        QCOMPARE(request.path, kPath);
        const QString auth = request.header("X-Sentry-Auth");
        QVERIFY2(auth.startsWith("Sentry ") && auth.contains("sentry_version=7") && auth.contains("sentry_key=publickey"),
                 qPrintable(auth));
        QCOMPARE(request.header("Content-Type"), QString("application/x-sentry-envelope"));

        const Envelope e = parseEnvelope(request.body);
        QVERIFY(isHexId(e.item["event_id"], 32));
        QCOMPARE(e.header["event_id"], e.item["event_id"]);
        QCOMPARE(e.itemHeader["type"], "event");
        QCOMPARE(e.itemHeader["length"].get<qsizetype>(), e.itemLine.size());
        QCOMPARE(e.item["platform"], "native");
        QCOMPARE(e.item["level"], "error");
        QCOMPARE(text(e.item["release"]), QString("vendrova@" VENDROVA_VERSION));
        QCOMPARE(e.item["message"]["formatted"], "Checkout failed");
        const QDateTime at = QDateTime::fromString(text(e.item["timestamp"]), Qt::ISODateWithMs);
        QVERIFY(at.isValid());
        QCOMPARE(at.timeSpec(), Qt::UTC);
        QVERIFY(qAbs(at.secsTo(QDateTime::currentDateTimeUtc())) < 120);
    }

    void exceptionEvent()
    {
        start();
        CrashReporter::captureException("ApiError", "POST auth/login answered 500");
        const Envelope e = parseEnvelope(nextRequest().body);
        QCOMPARE(e.item["level"], "error");
        QCOMPARE(e.item["exception"]["values"].size(), size_t(1));
        QCOMPARE(e.item["exception"]["values"][0]["type"], "ApiError");
        QCOMPARE(e.item["exception"]["values"][0]["value"], "POST auth/login answered 500");
        QVERIFY(!e.item.contains("message"));
    }

    // Breadcrumbs gathered before an event travel with it, in order; plain
    // log lines do not become breadcrumbs.
    void breadcrumbsTravelWithTheNextEvent()
    {
        start();
        CrashReporter::attachNavigator(Navigator::instance());
        CrashReporter::addBreadcrumb("cart", "added a listing");
        debugLog("MarketplaceCartController loaded 3 items");
        debugLog("PowerSyncService error: connection refused");
        Navigator::instance()->open("/splash");
        Navigator::instance()->replace("/login");
        CrashReporter::captureMessage("Sign-in failed", "error");

        const Json first = eventOfType("event");
        const Json crumbs = first["breadcrumbs"]["values"];
        QCOMPARE(crumbs.size(), size_t(4));
        QCOMPARE(crumbs[0]["category"], "cart");
        QCOMPARE(crumbs[0]["message"], "added a listing");
        QCOMPARE(crumbs[1]["category"], "log");
        QCOMPARE(crumbs[1]["message"], "PowerSyncService error: connection refused");
        QCOMPARE(crumbs[2]["category"], "navigation");
        QCOMPARE(crumbs[2]["data"]["from"], "");
        QCOMPARE(crumbs[2]["data"]["to"], "/splash");
        QCOMPARE(crumbs[3]["type"], "navigation");
        QCOMPARE(crumbs[3]["data"]["from"], "/splash");
        QCOMPARE(crumbs[3]["data"]["to"], "/login");
        for (const Json& b : crumbs)
            QVERIFY(QDateTime::fromString(text(b["timestamp"]), Qt::ISODateWithMs).isValid());
        // The event belongs to the trace of the route it happened on.
        QVERIFY(isHexId(first["contexts"]["trace"]["trace_id"], 32));

        // They stay for the event after, with what came since.
        m_backend->clearLog();
        CrashReporter::addBreadcrumb("cart", "removed a listing");
        CrashReporter::captureMessage("Second failure", "warning");
        const Json second = eventOfType("event");
        QCOMPARE(second["level"], "warning");
        QCOMPARE(second["breadcrumbs"]["values"].size(), size_t(5));
        QCOMPARE(second["breadcrumbs"]["values"][4]["message"], "removed a listing");
    }

    void breadcrumbsAreBounded()
    {
        start();
        for (int i = 0; i < 150; ++i)
            CrashReporter::addBreadcrumb("step", QString::number(i));
        CrashReporter::captureMessage("after many steps");
        const Json crumbs = eventOfType("event")["breadcrumbs"]["values"];
        QCOMPARE(crumbs.size(), size_t(100));
        QCOMPARE(crumbs.front()["message"], "50");
        QCOMPARE(crumbs.back()["message"], "149");
    }

    // A route change finishes the transaction of the route left.
    void routeChangesBecomeTransactions()
    {
        start(1.0);
        CrashReporter::attachNavigator(Navigator::instance());
        Navigator::instance()->open("/splash");
        Navigator::instance()->replace("/login");
        const Json t = eventOfType("transaction");
        QCOMPARE(t["transaction"], "/splash");
        QCOMPARE(t["contexts"]["trace"]["op"], "navigation");
        QVERIFY(isHexId(t["contexts"]["trace"]["trace_id"], 32));
        QVERIFY(isHexId(t["contexts"]["trace"]["span_id"], 16));
        QCOMPARE(text(t["release"]), QString("vendrova@" VENDROVA_VERSION));
        const QDateTime begin = QDateTime::fromString(text(t["start_timestamp"]), Qt::ISODateWithMs);
        const QDateTime end = QDateTime::fromString(text(t["timestamp"]), Qt::ISODateWithMs);
        QVERIFY(begin.isValid() && end.isValid() && begin <= end);

        m_backend->clearLog();
        Navigator::instance()->replaceAll("/marketplace-home");
        const Json next = eventOfType("transaction");
        QCOMPARE(next["transaction"], "/login");
        QVERIFY(next["contexts"]["trace"]["trace_id"] != t["contexts"]["trace"]["trace_id"]);
    }

    void unsampledRoutesSendNoTransaction()
    {
        start(0.0);
        CrashReporter::attachNavigator(Navigator::instance());
        Navigator::instance()->open("/splash");
        Navigator::instance()->replace("/login");
        Navigator::instance()->replace("/marketplace-home");
        CrashReporter::captureMessage("marker");
        const Json event = eventOfType("event");
        QCOMPARE(event["breadcrumbs"]["values"].size(), size_t(3));  // navigation is still recorded
        QTest::qWait(500);
        QCOMPARE(m_backend->requests().size(), 1);
    }

    void qtCriticalBecomesAnEvent()
    {
        start();
        qCritical("QSqlDatabase: cannot open vendrova.db (password=hunter2)");
        const Json event = eventOfType("event");
        QCOMPARE(event["level"], "error");
        const QString message = text(event["message"]["formatted"]);
        QVERIFY2(message.startsWith("QSqlDatabase: cannot open vendrova.db"), qPrintable(message));
        QVERIFY2(!message.contains("hunter2"), qPrintable(message));
    }

    void nothingForAMissingOrMalformedDsn_data()
    {
        QTest::addColumn<QString>("dsn");
        QTest::newRow("empty") << "";
        QTest::newRow("no public key") << "http://127.0.0.1:%1/42";
        QTest::newRow("other scheme") << "ftp://publickey@127.0.0.1:%1/42";
        QTest::newRow("no project") << "http://publickey@127.0.0.1:%1";
    }
    void nothingForAMissingOrMalformedDsn()
    {
        QFETCH(QString, dsn);
        if (dsn.contains("%1"))
            dsn = dsn.arg(m_backend->port());
        QStringList lines;
        const int sink = addLogSink([&](const QString& line) { lines.append(line); });
        CrashReporter::init(dsn, 1.0, 1.0);
        removeLogSink(sink);
        QVERIFY(!CrashReporter::isEnabled());
        QVERIFY2(lines.size() <= 1, qPrintable(lines.join('\n')));
        for (const QString& line : lines)
            QVERIFY2(dsn.isEmpty() || !line.contains(dsn), qPrintable(line));

        CrashReporter::attachNavigator(Navigator::instance());
        Navigator::instance()->open("/splash");
        Navigator::instance()->replace("/login");
        CrashReporter::addBreadcrumb("cart", "added");
        CrashReporter::captureMessage("lost", "error");
        CrashReporter::captureException("ApiError", "lost too");
        qCritical("not reported");
        QTest::qWait(700);
        QCOMPARE(m_backend->requests().size(), 0);
    }

    // A slow service never holds up the caller or the event loop.
    void slowServiceBlocksNothing()
    {
        m_backend->on("POST", kPath, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(200, "{}");
            r.delay = std::chrono::milliseconds(3000);
            return r;
        });
        QElapsedTimer clock;
        clock.start();
        start();
        for (int i = 0; i < 5; ++i)
            CrashReporter::captureMessage(QString("event %1").arg(i), "error");
        QVERIFY2(clock.elapsed() < 1000, "capturing waited for the service");

        bool ticked = false;
        QTimer::singleShot(100, [&] { ticked = true; });
        QTRY_VERIFY_WITH_TIMEOUT(ticked, 5000);
        QVERIFY2(clock.elapsed() < 2500, "the event loop stood still while the service was slow");
        QVERIFY(m_backend->waitForRequests(5, 30000));
    }

    void scrubbing_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        QTest::newRow("bearer") << "Authorization: Bearer abc.def-ghi" << "Authorization: Bearer [Filtered]";
        QTest::newRow("jwt alone") << "token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig_x rejected"
                                   << "token [Filtered] rejected";
        QTest::newRow("query") << "GET /auth?access_token=s3cr3t&page=2" << "GET /auth?access_token=[Filtered]&page=2";
        QTest::newRow("json") << R"({"refreshToken":"r-123","name":"Ada"})" << R"({"refreshToken":"[Filtered]","name":"Ada"})";
        QTest::newRow("password") << "password=hunter2 rejected" << "password=[Filtered] rejected";
        QTest::newRow("pin") << "payout pin: 1234" << "payout pin: [Filtered]";
        QTest::newRow("otp") << "otp=654321" << "otp=[Filtered]";
        QTest::newRow("code") << "verify_code=998877" << "verify_code=[Filtered]";
        QTest::newRow("two-factor secret") << "twoFactorSecret: JBSWY3DP" << "twoFactorSecret: [Filtered]";
        QTest::newRow("plain text kept") << "Sync failed for 3 listings" << "Sync failed for 3 listings";
        QTest::newRow("words holding pin kept") << "shipping: 5 days, barcode: 123" << "shipping: 5 days, barcode: 123";
    }
    void scrubbing()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(CrashReporter::scrub(input), output);
    }

    void secretsNeverLeaveInAnEvent()
    {
        start();
        CrashReporter::addBreadcrumb("auth", "refresh with refresh_token=rt-999");
        CrashReporter::captureException("ApiError", "Bearer abcdef rejected");
        const RecordedRequest request = nextRequest();
        QVERIFY(!request.body.contains("rt-999"));
        QVERIFY(!request.body.contains("abcdef"));
    }

    // An exception that escapes fire-and-forget work is logged and reported
    // as an error event, whatever it is.
    void detachedTaskErrorIsReported_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("value");
        QTest::newRow("runtime_error") << 0 << "std::runtime_error" << "CartController: stock lookup failed";
        QTest::newRow("not a std::exception") << 1 << "unknown" << "CartController: unknown";
    }
    void detachedTaskErrorIsReported()
    {
        QFETCH(int, kind);
        QFETCH(QString, type);
        QFETCH(QString, value);
        start();
        QStringList lines;
        const int sink = addLogSink([&](const QString& line) { lines.append(line); });
        auto failing = [](int kind) -> QCoro::Task<void> {
            co_await QCoro::sleepFor(std::chrono::milliseconds(10));
            if (kind == 0)
                throw std::runtime_error("stock lookup failed");
            throw 42;
        };
        startDetached(failing(kind), QStringLiteral("CartController"));
        const Json event = eventOfType("event");
        removeLogSink(sink);
        QCOMPARE(event["level"], "error");
        QCOMPARE(event["exception"]["values"].size(), size_t(1));
        QCOMPARE(text(event["exception"]["values"][0]["type"]), type);
        QCOMPARE(text(event["exception"]["values"][0]["value"]), value);
        QVERIFY2(lines.contains(QStringLiteral("CartController error: ") + value.section(QStringLiteral(": "), 1)),
                 qPrintable(lines.join('\n')));
    }

    // A fatal message ends the process: its event waits on disk and the
    // next start sends it.
    // Reports go through the client: the service's answer has its limit, so
    // one announced far over it is given up at its headers (neither held
    // nor waited for) and the report counts as not taken.
    void oversizedAnswerIsGivenUp()
    {
        m_backend->on("POST", kPath, [](const RecordedRequest&) {
            FakeResponse r = FakeResponse::json(200, "{}");
            r.announcedLength = 10LL * 1024 * 1024 * 1024;
            r.stallFor = std::chrono::minutes(10);   // ended when the server stops
            return r;
        });
        QStringList lines;
        const int sink = addLogSink([&](const QString& line) { lines.append(line); });
        const auto removeSink = qScopeGuard([sink] { removeLogSink(sink); });
        start();
        CrashReporter::captureMessage(QStringLiteral("event"), QStringLiteral("error"));
        QTRY_VERIFY_WITH_TIMEOUT(!lines.filter(QStringLiteral("sending a report failed (HTTP 0)")).isEmpty(), 15000);
        QCOMPARE(m_backend->requests().size(), 1);
    }

    void fatalEventIsSentAtTheNextStart()
    {
        const QString dsn = QString("http://publickey@127.0.0.1:%1/42").arg(m_backend->port());
        QProcess child;
        child.start(QCoreApplication::applicationDirPath() + "/crash_fatal_helper",
                    {dsn, QCoreApplication::applicationName()});
        QVERIFY(child.waitForFinished(30000));
        QVERIFY(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0);
        QCOMPARE(m_backend->requests().size(), 0);
        const QStringList waiting = QDir(outbox()).entryList({"*.envelope"}, QDir::Files);
        QCOMPARE(waiting.size(), 1);
        // The report (the user's last steps) is the user's alone, though
        // the process's mask would let others read it.
        // (Qt's owner bits 0x7000; group and others 0x0077.)
        const QFileInfo folder(outbox());
        const QFileInfo report(QDir(outbox()).filePath(waiting.first()));
        QCOMPARE(folder.permissions() & 0x7077, QFileDevice::Permissions(0x7000));
        QCOMPARE(report.permissions() & 0x7077, QFileDevice::Permissions(0x6000));

        // The service fails: the report stays for a later start.
        m_backend->on("POST", kPath, 503, "{}");
        start();
        QVERIFY(m_backend->waitForRequests(1, 10000));
        QTest::qWait(300);
        QCOMPARE(QDir(outbox()).entryList({"*.envelope"}, QDir::Files).size(), 1);
        CrashReporter::shutdownForTests();

        m_backend->clearLog();
        m_backend->on("POST", kPath, 200, "{}");
        start();
        const RecordedRequest request = nextRequest();
        const Envelope e = parseEnvelope(request.body);
        QCOMPARE(e.item["level"], "fatal");
        const QString message = text(e.item["message"]["formatted"]);
        QVERIFY2(message.startsWith("Database file is corrupt"), qPrintable(message));
        QVERIFY(!request.body.contains("hunter2"));
        const Json crumbs = e.item["breadcrumbs"]["values"];
        QCOMPARE(crumbs.size(), size_t(1));
        QCOMPARE(crumbs[0]["message"], "opened the POS screen");
        QTRY_COMPARE_WITH_TIMEOUT(QDir(outbox()).entryList({"*.envelope"}, QDir::Files).size(), 0, 5000);
    }

private:
    void start(double tracesSampleRate = 1.0)
    {
        CrashReporter::init(QString("http://publickey@127.0.0.1:%1/42").arg(m_backend->port()), tracesSampleRate, 1.0);
        QVERIFY(CrashReporter::isEnabled());
    }
    static QString outbox()
    {
        return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + "/crash-reports";
    }
    RecordedRequest nextRequest()
    {
        if (!m_backend->waitForRequests(1, 10000))
            throw std::runtime_error("no report arrived");
        return m_backend->requests().first();
    }
    // The first logged envelope whose item is of `type`.
    Json eventOfType(const char* type)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            for (const RecordedRequest& r : m_backend->requests()) {
                const Envelope e = parseEnvelope(r.body);
                if (e.itemHeader["type"] == type)
                    return e.item;
            }
            QTest::qWait(50);
        }
        throw std::runtime_error(std::string("no envelope of type ") + type);
    }

    std::unique_ptr<FakeBackend> m_backend;
};

VENDROVA_TEST_MAIN(TestCrashReporter)
#include "tst_crash_reporter.moc"
