/*
 * Collects error events, fatal messages and route-change transactions into envelopes and hands
 * them to a Transport, which posts them through the API client. All mutable state sits in one
 * function-static State guarded by its mutex. Builders such as errorEvent read the breadcrumbs and
 * the open transaction under that lock, then enqueue queues the send onto the transport's thread,
 * so callers on any thread never wait. init must run first: until it sets enabled, pushBreadcrumb,
 * errorEvent and onRouteChanged return without recording anything. Fatal messages go to the outbox
 * folder instead, and init's queued sendOutbox posts whatever an earlier run left there.
 */
#include "services/crash/crash_reporter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QPointer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>
#include <deque>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"

#include "api/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/log.h"
#include "core/private_files.h"
#include "core/navigator.h"
#include "services/crash/crash_report_dsn.h"

using namespace Qt::StringLiterals;
using Json = ::Json;

namespace {

// Beyond this count the oldest breadcrumbs are dropped, so an event carries at most the last 100.
constexpr int kMaxBreadcrumbs = 100;
// Counts sends started but not yet finished; send drops new envelopes while this many are pending.
constexpr int kMaxInFlight = 30;
// The whole sending of a report, and the most the service's answer may hold.
constexpr int kRequestTimeoutMs = 30000;
constexpr qint64 kAnswerLimit = 64 * 1024;
// Sent as the client name in the auth header; kRelease tags each event and transaction with the
// same version.
const QString kClientName = u"vendrova.crash/"_s + QStringLiteral(VENDROVA_VERSION);
const QString kRelease = u"vendrova@"_s + QStringLiteral(VENDROVA_VERSION);

std::string utf8(const QString& s) { return s.toStdString(); }
// Takes the first `length` hex digits of a fresh UUID, lowercased: 32 for event and trace ids, 16
// for span ids.
QString hexId(int length) { return QUuid::createUuid().toString(QUuid::Id128).left(length).toLower(); }
// Gives UTC with milliseconds, the one form used for breadcrumbs, events, envelope headers and
// transaction starts.
QString isoNow() { return Clock::nowUtc().toString(Qt::ISODateWithMs); }

bool sampled(double rate)
{
    // A rate of 1.0 or more always samples and 0 or below never does; otherwise a uniform draw in
    // [0,1) must fall below the rate, so 0.2 keeps about one in five.
    return rate >= 1.0 || (rate > 0.0 && QRandomGenerator::global()->generateDouble() < rate);
}

QString outboxDir()
{
    // The per-user application data folder: storeFatal writes *.envelope files here and sendOutbox
    // reads them.
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + u"/crash-reports"_s;
}

// Posts envelopes from the UI thread's event loop, through the client: a
// report is sent at most once, its whole request limited in time, and the
// service's answer (of which only the status counts) limited in size.
class Transport : public QObject {
public:
    Transport(CrashReportDsn dsn, QObject* parent) : QObject(parent), m_dsn(std::move(dsn)) { }

    // `file`: the outbox file to remove once the service has taken it.
    void send(const QByteArray& envelope, const QString& file = {})
    {
        if (m_inFlight >= kMaxInFlight)
            return;  // a burst of errors: keep memory bounded, drop the rest
        ApiClient::PlainRequest request;
        request.verb = "POST";
        request.url = m_dsn.envelopeUrl().toString(QUrl::FullyEncoded);
        request.headers = {{"Content-Type", "application/x-sentry-envelope"},
                           {"X-Sentry-Auth", m_dsn.authHeader(kClientName)}};
        request.body = envelope;
        request.deadline = std::chrono::milliseconds(kRequestTimeoutMs);
        request.answerLimit = kAnswerLimit;
        request.readAsJson = false;
        request.followRedirects = false;
        // Counted before the detached task starts; deliver decrements it when the request ends,
        // answered or not, as long as the transport still exists.
        ++m_inFlight;
        // Runs detached, so send returns at once; the QPointer lets deliver notice a transport
        // deleted while the request was pending.
        startDetached(deliver(this, std::move(request), file), u"CrashReporter"_s);
    }

private:
    static QCoro::Task<void> deliver(QPointer<Transport> self, ApiClient::PlainRequest request, QString file)
    {
        int status = 0;
        try {
            // A thrown failure leaves status at 0, which the code below treats as no answer.
            status = (co_await ApiClient::sendPlain(std::move(request))).statusCode;
        } catch (const std::exception&) {
            // No answer (lost, late, too large): the report stays for later.
        }
        // The transport was deleted (shutdownForTests), so there is nothing to decrement or log.
        if (!self)
            co_return;
        --self->m_inFlight;
        // The service answered: a retry would get the same answer (except
        // when it asks us to slow down or fails itself).
        const bool taken = status != 0 && status != 429 && status < 500;
        // For example, 400 removes the file (no retry would help) and is logged; 503, 429 or 0
        // keep it for the next start's sendOutbox; 202 removes it silently.
        if (taken && !file.isEmpty())
            QFile::remove(file);
        // Anything outside 2xx is logged, including 0 when no answer came. If this line reaches
        // the log sink set in init, its CrashReporter prefix keeps it from becoming a breadcrumb.
        if (status < 200 || status >= 300)
            debugLog(u"CrashReporter error: sending a report failed (HTTP "_s + QString::number(status) + u")"_s);
    }

    CrashReportDsn m_dsn;
    int m_inFlight = 0;
};

// The transaction opened by the last route change; it is closed, and sent if sampled, at the next
// change.
struct OpenTransaction {
    QString name;
    QString traceId;
    QString spanId;
    QString start;
    bool sampled = false;
};

// Shared by every thread. The mutex guards enabled, the rates, breadcrumbs, transaction and
// transport; previousHandler, logSink and navigatorConnection are set and read without it.
struct State {
    QMutex mutex;
    bool enabled = false;
    double tracesSampleRate = 0;
    double profilesSampleRate = 0;
    std::deque<Json> breadcrumbs;
    std::optional<OpenTransaction> transaction;
    QPointer<Transport> transport;
    QtMessageHandler previousHandler = nullptr;
    int logSink = 0;
    QMetaObject::Connection navigatorConnection;
};

State& state()
{
    // A function-local static, built on first use, so any thread may call state() before init.
    static State s;
    return s;
}

// Per thread: set while messageHandler reports, so a critical message raised during the report
// goes straight to the previous handler instead of recursing.
thread_local bool insideReporter = false;

Json breadcrumbJson(const QString& type, const QString& category, const QString& message, const Json& data = {})
{
    Json b;
    b["timestamp"] = utf8(isoNow());
    b["type"] = utf8(type);
    b["category"] = utf8(category);
    // An empty message is left out rather than sent as "". Non-empty ones are scrubbed here, so
    // every breadcrumb message passes through scrub; data is not scrubbed.
    if (!message.isEmpty())
        b["message"] = utf8(CrashReporter::scrub(message));
    b["level"] = "info";
    if (!data.is_null())
        b["data"] = data;
    return b;
}

void pushBreadcrumb(Json breadcrumb)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    // Before init, or after shutdownForTests, breadcrumbs are discarded.
    if (!s.enabled)
        return;
    s.breadcrumbs.push_back(std::move(breadcrumb));
    // Keeps a sliding window: the 101st push drops the oldest entry.
    while (s.breadcrumbs.size() > size_t(kMaxBreadcrumbs))
        s.breadcrumbs.pop_front();
}

// Builds three newline-separated lines. The first is the envelope header with the item's event_id,
// the second is the item header with its type and the byte length of the dumped body, and the
// third is the JSON body itself.
QByteArray envelope(const Json& item, const char* type)
{
    const std::string body = item.dump();
    Json header;
    header["event_id"] = item["event_id"];
    header["sent_at"] = utf8(isoNow());
    Json itemHeader;
    itemHeader["type"] = type;
    itemHeader["length"] = body.size();
    itemHeader["content_type"] = "application/json";
    return QByteArray::fromStdString(header.dump() + '\n' + itemHeader.dump() + '\n' + body + '\n');
}

// An error event with the breadcrumbs so far; nullopt when reporting is off.
std::optional<Json> errorEvent(const QString& level, const char* key, const Json& payload)
{
    State& s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.enabled)
        return std::nullopt;
    Json e;
    e["event_id"] = utf8(hexId(32));
    e["timestamp"] = utf8(isoNow());
    e["platform"] = "native";
    e["level"] = utf8(level);
    e["release"] = utf8(kRelease);
    e["sdk"] = {{"name", "vendrova.crash"}, {"version", VENDROVA_VERSION}};
    e[key] = payload;
    // Errors raised while a route transaction is open are linked to it by its trace and span ids.
    if (s.transaction)
        e["contexts"]["trace"] = {{"trace_id", utf8(s.transaction->traceId)}, {"span_id", utf8(s.transaction->spanId)}};
    // Copied under the lock, so the event holds a snapshot of the breadcrumbs as they were at
    // capture.
    Json crumbs = Json::array();
    for (const Json& b : s.breadcrumbs)
        crumbs.push_back(b);
    e["breadcrumbs"] = {{"values", crumbs}};
    return e;
}

// Hands an envelope to the transport on the UI thread; never waits.
void enqueue(const QByteArray& data)
{
    // The pointer is copied under the lock and used after the lock is released, so invokeMethod
    // never runs while the mutex is held.
    QPointer<Transport> transport;
    {
        QMutexLocker lock(&state().mutex);
        transport = state().transport;
    }
    if (!transport)
        return;
    // Queued onto the transport's thread. The lambda checks the pointer again because
    // shutdownForTests may delete the transport before the call runs.
    QMetaObject::invokeMethod(
        transport, [transport, data] { if (transport) transport->send(data); }, Qt::QueuedConnection);
}

void capture(const QString& level, const char* key, const Json& payload)
{
    // With reporting off, errorEvent gives nullopt and nothing is built or queued.
    if (auto event = errorEvent(level, key, payload))
        enqueue(envelope(*event, "event"));
}

// A fatal message ends the process as soon as the handler returns: the
// event goes to disk and the next start sends it.
void storeFatal(const QString& message)
{
    // Built under the same lock and with the same breadcrumbs as any other error event, at level
    // fatal.
    const auto event = errorEvent(u"fatal"_s, "message", Json{{"formatted", utf8(CrashReporter::scrub(message))}});
    if (!event)
        return;
    const QString dir = outboxDir();
    // A report not yet sent is the user's alone (0600 in a 0700 folder).
    if (!PrivateFiles::makeFolder(dir))
        return;
    // Named after the event id, so each fatal event gets its own file, which deliver removes once
    // the service takes it.
    PrivateFiles::write(dir + u"/"_s + QString::fromStdString((*event)["event_id"].get<std::string>()) + u".envelope"_s,
                        envelope(*event, "event"));
}

void sendOutbox(Transport* transport)
{
    const QDir dir(outboxDir());
    // Each *.envelope left by an earlier run is sent along with its path, so deliver removes it
    // unless the answer is 429, 5xx or none. kMaxInFlight still caps a large outbox.
    for (const QString& name : dir.entryList({u"*.envelope"_s}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            transport->send(file.readAll(), file.fileName());
    }
}

void messageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    // Only critical and fatal messages become events; every message, reported or not, then goes on
    // to the previous handler.
    if (!insideReporter && (type == QtCriticalMsg || type == QtFatalMsg)) {
        insideReporter = true;
        // A fatal message is stored rather than queued, because the process ends before the event
        // loop could send it.
        if (type == QtFatalMsg)
            storeFatal(message);
        else
            capture(u"error"_s, "message", Json{{"formatted", utf8(CrashReporter::scrub(message))}});
        insideReporter = false;
    }
    // Messages also reach whatever handler was installed before init, so the existing logging
    // keeps working.
    QtMessageHandler previous = state().previousHandler;
    if (previous)
        previous(type, context, message);
}

void finishTransaction(const OpenTransaction& t)
{
    // An unsampled transaction only served to tag error events with its trace id; it is never
    // sent.
    if (!t.sampled)
        return;
    Json e;
    e["event_id"] = utf8(hexId(32));
    e["type"] = "transaction";
    e["transaction"] = utf8(t.name);
    e["transaction_info"] = {{"source", "route"}};
    e["start_timestamp"] = utf8(t.start);
    e["timestamp"] = utf8(isoNow());
    e["platform"] = "native";
    e["release"] = utf8(kRelease);
    e["sdk"] = {{"name", "vendrova.crash"}, {"version", VENDROVA_VERSION}};
    // These are the same trace and span ids that errorEvent attached to errors raised during this
    // route.
    e["contexts"]["trace"] = {{"trace_id", utf8(t.traceId)}, {"span_id", utf8(t.spanId)}, {"op", "navigation"}, {"status", "ok"}};
    e["spans"] = Json::array();
    enqueue(envelope(e, "transaction"));
}

void onRouteChanged(const QString& from, const QString& to)
{
    // The breadcrumb is pushed before the lock below is taken, because pushBreadcrumb locks the
    // same non-recursive mutex.
    pushBreadcrumb(breadcrumbJson(u"navigation"_s, u"navigation"_s, {}, Json{{"from", utf8(from)}, {"to", utf8(to)}}));
    std::optional<OpenTransaction> finished;
    {
        State& s = state();
        QMutexLocker lock(&s.mutex);
        if (!s.enabled)
            return;
        // The old transaction is moved out and the new one opened in one locked step. The old one
        // is sent after unlocking, because enqueue takes the mutex itself.
        finished = std::move(s.transaction);
        // Sampling is decided once per route, when it opens, with the rate set by init.
        s.transaction = OpenTransaction{to, hexId(32), hexId(16), isoNow(), sampled(s.tracesSampleRate)};
    }
    if (finished)
        finishTransaction(*finished);
}

} // namespace

void CrashReporter::init(const QString& dsn, double tracesSampleRate, double profilesSampleRate)
{
    State& s = state();
    // A second init is ignored, so the first DSN, handler and transport stay in place.
    if (isEnabled())
        return;
    const auto parsed = CrashReportDsn::parse(dsn);
    if (!parsed) {
        debugLog(dsn.trimmed().isEmpty() ? u"CrashReporter: no DSN configured, crash reporting is off"_s
                                         : u"CrashReporter: the DSN is malformed, crash reporting is off"_s);
        return;
    }
    // Parented to the application object, so it belongs to that object's thread and is deleted
    // with it, unless shutdownForTests deletes it first.
    auto* transport = new Transport(*parsed, QCoreApplication::instance());
    {
        QMutexLocker lock(&s.mutex);
        s.enabled = true;
        s.tracesSampleRate = tracesSampleRate;
        // Profiling is not available to this layer; the rate is kept for the
        // day it is.
        s.profilesSampleRate = profilesSampleRate;
        s.transport = transport;
    }
    // The previous handler is kept so that messageHandler can forward to it and shutdownForTests
    // can restore it.
    s.previousHandler = qInstallMessageHandler(messageHandler);
    // Lines that report a failure ("X error: ...") become breadcrumbs; log
    // lines never hold secrets.
    s.logSink = addLogSink([](const QString& line) {
        // For example, "Sync error: timeout" becomes a log breadcrumb, while "CrashReporter error:
        // ..." does not, so the reporter's own failures never feed back into its reports.
        if (line.contains(u" error: "_s) && !line.startsWith(u"CrashReporter"_s))
            pushBreadcrumb(breadcrumbJson(u"error"_s, u"log"_s, line));
    });
    // An error a detached task let escape is reported as an error event;
    // the reporter removes what looks like a secret from the text.
    setDetachedErrorHandler([](const QString& type, const QString& message) { captureException(type, message); });
    // Queued, so the outbox is read once the event loop runs rather than during init.
    QMetaObject::invokeMethod(transport, [transport] { sendOutbox(transport); }, Qt::QueuedConnection);
}

bool CrashReporter::isEnabled()
{
    QMutexLocker lock(&state().mutex);
    return state().enabled;
}

void CrashReporter::captureException(const QString& type, const QString& message)
{
    Json exception{{"type", utf8(type)}, {"value", utf8(scrub(message))}};
    // Wrapped as exception.values with a single entry and scrubbed like every other text.
    capture(u"error"_s, "exception", Json{{"values", Json::array({exception})}});
}

void CrashReporter::captureMessage(const QString& message, const QString& level)
{
    capture(level, "message", Json{{"formatted", utf8(scrub(message))}});
}

void CrashReporter::addBreadcrumb(const QString& category, const QString& message)
{
    pushBreadcrumb(breadcrumbJson(u"default"_s, category, message));
}

void CrashReporter::attachNavigator(Navigator* navigator)
{
    State& s = state();
    // Only one navigator is followed at a time: a later call replaces the earlier connection. The
    // navigator is also the connection's context, so the connection ends when the navigator is
    // destroyed.
    QObject::disconnect(s.navigatorConnection);
    s.navigatorConnection = QObject::connect(navigator, &Navigator::routeChanged, navigator, &onRouteChanged);
}

QString CrashReporter::scrub(const QString& text)
{
    // The patterns are compiled once, on the first call.
    static const QRegularExpression bearer(u"\\b(bearer|basic)\\s+[A-Za-z0-9\\-._~+/]+=*"_s,
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jwt(u"\\beyJ[A-Za-z0-9_-]+\\.[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]*)?"_s);
    // A key that names a secret, then ":" or "=", then its value (query
    // strings, JSON, "pin: 1234").
    static const QRegularExpression keyed(
        u"\\b([A-Za-z_-]*(?:token|password|passwd|secret|api_?key)|(?:[A-Za-z]+[_-])?(?:pin|otp|code))"
        u"(\"?\\s*[=:]\\s*\"?)([^\\s&\",;}]+)"_s,
        QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    // The order matters: bearer keeps its scheme word, and keyed runs last. For example, "pin:
    // 1234" becomes "pin: [Filtered]", and "?token=abc&x=1" becomes "?token=[Filtered]&x=1",
    // because & ends the value.
    out.replace(bearer, u"\\1 [Filtered]"_s);
    out.replace(jwt, u"[Filtered]"_s);
    out.replace(keyed, u"\\1\\2[Filtered]"_s);
    return out;
}

void CrashReporter::shutdownForTests()
{
    State& s = state();
    // Disconnected even when reporting never started, since attachNavigator connects whether or
    // not init ran.
    QObject::disconnect(s.navigatorConnection);
    if (!isEnabled())
        return;
    // The handler, error hook and log sink are removed before the state is cleared, so no new
    // report arrives during teardown.
    qInstallMessageHandler(s.previousHandler);
    setDetachedErrorHandler({});
    removeLogSink(s.logSink);
    QPointer<Transport> transport;
    {
        QMutexLocker lock(&s.mutex);
        s.enabled = false;
        s.breadcrumbs.clear();
        s.transaction.reset();
        transport = s.transport;
        s.transport = nullptr;
    }
    // Deleted after unlocking; pending deliver tasks and queued sends then see a null QPointer and
    // stop.
    delete transport.data();
}
