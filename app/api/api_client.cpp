#include "api/api_client.h"

#include "api/one_shot_upload.h"
#include "api/request_deadline.h"
#include "api/response_normaliser.h"
#include "constants/app_config.h"
#include "core/log.h"
#include "storage/session_manager.h"

#include <QFile>
#include <algorithm>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcoronetworkreply.h>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

struct ClientState {
    // A refresh is under way for the session `refreshSession`.
    bool refreshing = false;
    quint64 refreshSession = 0;
    std::chrono::milliseconds requestTimeout = 30s;
    std::chrono::milliseconds uploadTimeout = 120s;
    std::optional<qint64> answerLimit;   // tests
};

// Tests: run before a large body is read, on the thread that reads it.
std::function<void()>& workerReadProbe()
{
    static std::function<void()> probe;
    return probe;
}

// The threads that read large answers: apart from the global pool, where a
// price list's drawing may hold every thread for seconds.
QThreadPool* answerReaders()
{
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(2);
        return p;
    }();
    return pool;
}

// The body of `response` read as JSON on an answer reader; the task resumes
// on the thread that awaits it once the reading is done. A reading that
// fails in any way other than the body's own (no memory) leaves the answer
// to be read by its reader as before.
QFuture<std::shared_ptr<std::optional<AnswerRead>>> readOnWorker(QByteArray body)
{
    using Result = std::shared_ptr<std::optional<AnswerRead>>;
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    answerReaders()->start([promise, body = std::move(body), probe = workerReadProbe()] {
        Result read;
        try {
            if (probe)
                probe();
            read = std::make_shared<std::optional<AnswerRead>>(ResponseNormaliser::read(body));
        } catch (...) {
            read.reset();
        }
        promise->addResult(std::move(read));
        promise->finish();
    });
    return future;
}

ClientState& client()
{
    static ClientState s;
    return s;
}

// The refresh's shared wait: 20 looks at the flag, 200 ms apart.
constexpr int kRefreshPolls = 20;
constexpr auto kRefreshPollInterval = 200ms;

QNetworkRequest jsonRequest(const QString& url, bool withToken)
{
    QNetworkRequest request{QUrl(url)};
    request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
    if (withToken) {
        const QString token = SessionManager::getAuth();
        if (!token.isEmpty())
            request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    return request;
}

} // namespace

// Named, not file-local: a coroutine's frame holds one.
namespace ApiAnswers {
// The body read as it arrives, into one buffer of the announced length:
// a large answer then never stops the thread for one long copy into fresh
// memory when it ends (10 MB are some 2,500 new pages).
// An answer larger than `limit` is given up as soon as that is known (its
// announced length, or what has arrived), so it is never held whole.
struct BodyCollector {
    QByteArray body;
    qint64 limit = ApiClient::kAnswerLimit;
    bool tooLarge = false;
    QMetaObject::Connection connection;
    QMetaObject::Connection headers;

    BodyCollector() = default;
    BodyCollector(const BodyCollector&) = delete;
    BodyCollector& operator=(const BodyCollector&) = delete;
    ~BodyCollector()
    {
        QObject::disconnect(connection);
        QObject::disconnect(headers);
    }
    void attach(QNetworkReply* reply, qint64 answerLimit)
    {
        limit = answerLimit;
        connection = QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, reply] { take(reply); });
        headers = QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply] {
            // Told again once the headers are in: the telling at the
            // sending did not always reach Qt's network thread in time
            // (bench/doors: the process's first request read a whole
            // gigabyte ahead).
            reply->setReadBufferSize(ApiClient::kReadAhead);
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > limit)
                giveUp(reply);
        });
    }
    void giveUp(QNetworkReply* reply)
    {
        if (tooLarge)
            return;
        tooLarge = true;
        body = QByteArray();
        reply->abort();
    }
    void take(QNetworkReply* reply)
    {
        if (tooLarge)
            return;
        const qint64 available = reply->bytesAvailable();
        if (available <= 0)
            return;
        if (body.size() + available > limit) {
            giveUp(reply);
            return;
        }
        if (body.isEmpty() && !reply->hasRawHeader("Content-Encoding")) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > 0 && length.toLongLong() <= limit)
                body.reserve(qsizetype(length.toLongLong()));
        }
        const qsizetype before = body.size();
        body.resize(before + qsizetype(available));
        const qint64 got = reply->read(body.data() + before, available);
        body.resize(before + qsizetype(std::max<qint64>(got, 0)));
    }
};
} // namespace ApiAnswers

namespace {

using ApiAnswers::BodyCollector;

// The reply's answer, or ApiError(Transport) when it ended in a network
// failure: no answer, the deadline, a reset or a body cut short. An error
// status with its body is an answer.
ApiResponse answerOf(QNetworkReply* reply, BodyCollector* collected)
{
    // Qt wanted to send the request again after the connection closed
    // without an answer; its body refused (see OneShotUpload).
    if (reply->error() == QNetworkReply::ContentReSendError)
        throw ApiError(ApiError::Transport, u"the connection closed before the server answered"_s);
    if (collected->tooLarge)
        throw ApiError(ApiError::TooLarge,
                       u"the answer is larger than "_s + QString::number(collected->limit) + u" bytes"_s);
    if (const auto failure = networkFailureOf(reply, collected->body.size()))
        throw ApiError(ApiError::Transport, *failure,
                       neverSent(reply) ? ApiError::NeverSent : ApiError::MayHaveArrived);
    ApiResponse response;
    response.statusCode = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    collected->take(reply);
    response.body = std::move(collected->body);
    response.headers = reply->rawHeaderPairs();
    return response;
}

// Sends `verb` with `body` through the one manager so that it reaches the
// server at most once: the body cannot be rewound for a second sending. A
// GET (no body) may be sent again by Qt; it changes nothing.
QNetworkReply* sendOnce(QNetworkAccessManager* nam, QNetworkRequest request, const QByteArray& verb,
                        std::unique_ptr<OneShotUpload> body)
{
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    QNetworkReply* reply = nam->sendCustomRequest(request, verb, body.get());
    body.release()->setParent(reply);
    return reply;
}

// "file.png" from a path; a quotation mark or line break could not stand
// inside the part's header, so they are percent-encoded.
QString partFileName(const QString& path)
{
    QString name = QFileInfo(path).fileName();
    name.replace(u'"', u"%22"_s).replace(u'\r', u"%0D"_s).replace(u'\n', u"%0A"_s);
    return name;
}

} // namespace

struct ApiClient::Request {
    QByteArray verb;
    QString url;
    bool authenticated = true;
    std::optional<Json> body;
    QString filePath;   // multipart upload when set
    bool changes = verb != "GET";   // read as a change (see the header)
    bool statusConfirms = false;     // a 2xx alone is the change's yes
    qint64 answerLimit = ApiClient::kAnswerLimit;
    bool readLarge = true;           // a large body is read on a worker
    bool plain = false;              // only the headers below (sendPlain)
    QList<QPair<QByteArray, QByteArray>> plainHeaders;
    std::optional<QByteArray> plainBody;
    bool followRedirects = true;
    std::optional<std::chrono::milliseconds> deadline;   // else the request time-out
};

namespace {
// The session named by the innermost live SendAs.
thread_local std::optional<quint64> t_sendAs;
// The last request to the backend ended in a transport failure
// (replies are handled on the window's thread).
thread_local bool t_backendUnreached = false;
// Whether a StatusConfirms lives.
thread_local bool t_statusConfirms = false;

// A 2xx answer to a change that says nothing: no body (a 204 too), or an
// empty JSON object. It says neither what was done nor that it failed.
bool silent(const ApiResponse& response)
{
    const QByteArray body = response.body.trimmed();
    if (body.isEmpty())
        return true;
    if (body.size() < 2 || body.front() != '{' || body.back() != '}')
        return false;
    return body.mid(1, body.size() - 2).trimmed().isEmpty();
}

// A 2xx answer to a change whose body cannot be read: the backend acted,
// or may have, and what it said is lost. (A silent one is judged apart.)
bool unreadable(const ApiResponse& response)
{
    if (response.body.trimmed().isEmpty())
        return false;
    if (response.read && response.read->has_value())
        return !(*response.read)->strict;
    try {
        (void)parseJson(response.body);
        return false;
    } catch (const ApiError&) {
        return true;
    }
}
} // namespace

ApiClient::SendAs::SendAs(quint64 generation) : m_previous(t_sendAs)
{
    t_sendAs = generation;
}

ApiClient::SendAs::~SendAs()
{
    t_sendAs = m_previous;
}

ApiClient::StatusConfirms::StatusConfirms() : m_previous(t_statusConfirms)
{
    t_statusConfirms = true;
}

ApiClient::StatusConfirms::~StatusConfirms()
{
    t_statusConfirms = m_previous;
}

QNetworkAccessManager* ApiClient::network()
{
    static QPointer<QNetworkAccessManager> manager;
    if (!manager)
        manager = new QNetworkAccessManager();
    return manager;
}

ApiClientEvents* ApiClient::events()
{
    static ApiClientEvents* events = new ApiClientEvents();
    return events;
}

ApiResponse ApiClient::localRefusal()
{
    ApiResponse response;
    response.statusCode = 401;
    response.body = R"({"status":"error","message":"Session expired"})";
    return response;
}

QCoro::Task<ApiResponse> ApiClient::get(const QString& url, bool requiresAuth, qint64 answerLimit)
{
    Request request{"GET", url, requiresAuth, std::nullopt, {}};
    request.answerLimit = answerLimit;
    return _handleRequestWithRefresh(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::getBytes(const QString& url, qint64 answerLimit)
{
    Request request{"GET", url, true, std::nullopt, {}};
    request.answerLimit = answerLimit;
    request.readLarge = false;
    return _handleRequestWithRefresh(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::getPlain(const QString& url, std::chrono::milliseconds deadline)
{
    PlainRequest request;
    request.url = url;
    request.deadline = deadline;
    return sendPlain(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::sendPlain(PlainRequest plain)
{
    Request request{plain.verb, plain.url, false, std::nullopt, {}};
    request.plain = true;
    request.plainHeaders = std::move(plain.headers);
    request.plainBody = std::move(plain.body);
    request.deadline = plain.deadline;
    request.answerLimit = plain.answerLimit;
    request.readLarge = plain.readAsJson;
    request.followRedirects = plain.followRedirects;
    // Outside the session: straight to the sending, nothing to refresh or
    // end. `request` lives in this frame until the answer is read.
    co_return co_await send(request);
}

QCoro::Task<std::optional<QByteArray>> ApiClient::getPicture(const QString& url, std::chrono::milliseconds deadline)
{
    PlainRequest request;
    request.url = url;
    request.deadline = deadline;
    request.answerLimit = pictureLimit();
    request.readAsJson = false;
    ApiResponse answer;
    try {
        answer = co_await sendPlain(std::move(request));
    } catch (const std::exception&) {
        co_return std::nullopt;   // no answer, too large or too slow
    }
    // Redirects lead only to http or https, never down from https.
    if (answer.statusCode != 200 || answer.body.isEmpty())
        co_return std::nullopt;
    co_return std::move(answer.body);
}

QCoro::Task<ApiResponse> ApiClient::post(const QString& url, bool requiresAuth, std::optional<Json> body)
{
    return _handleRequestWithRefresh(Request{"POST", url, requiresAuth, std::move(body), {}});
}

QCoro::Task<ApiResponse> ApiClient::postRead(const QString& url, bool requiresAuth, std::optional<Json> body)
{
    Request request{"POST", url, requiresAuth, std::move(body), {}};
    request.changes = false;
    return _handleRequestWithRefresh(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::put(const QString& url, Json body)
{
    return _handleRequestWithRefresh(Request{"PUT", url, true, std::move(body), {}});
}

QCoro::Task<ApiResponse> ApiClient::patch(const QString& url, Json body)
{
    return _handleRequestWithRefresh(Request{"PATCH", url, true, std::move(body), {}});
}

QCoro::Task<ApiResponse> ApiClient::delete_(const QString& url, std::optional<Json> body)
{
    return _handleRequestWithRefresh(Request{"DELETE", url, true, std::move(body), {}});
}

QCoro::Task<ApiResponse> ApiClient::multipartPost(const QString& url, const QString& filePath)
{
    return _handleRequestWithRefresh(Request{"POST", url, true, std::nullopt, filePath});
}

QCoro::Task<ApiResponse> ApiClient::_handleRequestWithRefresh(Request request)
{
    // The session this request belongs to: a refusal ends that one only.
    const quint64 session = t_sendAs.value_or(SessionManager::sessionGeneration());
    request.statusConfirms = request.statusConfirms || t_statusConfirms;
    const std::function<ApiError()> ownerGone = [session, &request] {
        return ApiError(ApiError::OwnerChanged,
                        u"not sent: the session it was made for has ended ("_s + QString::fromLatin1(request.verb)
                            + u")"_s);
    };
    if (SessionManager::sessionGeneration() != session)
        throw ownerGone();
    if (request.authenticated && !co_await ensureValidToken(session))
        co_return localRefusal();
    // Headers are built now, after any refresh, so the new token is sent:
    // the token of this request's own session, or none at all.
    if (SessionManager::sessionGeneration() != session)
        throw ownerGone();
    ApiResponse response = co_await send(request);
    if (response.statusCode == 401 && request.authenticated)
        _logout(session);
    if (request.changes) {
        if (response.statusCode >= 500)
            throw ApiError(ApiError::ServerError,
                           u"the server answered "_s + QString::number(response.statusCode) + u" to a change"_s);
        const bool ok = response.statusCode >= 200 && response.statusCode <= 299;
        if (ok && !request.statusConfirms && silent(response))
            throw ApiError(ApiError::Unconfirmed,
                           u"the server answered "_s + QString::number(response.statusCode)
                               + u" to a change without saying what came of it"_s);
        if (ok && unreadable(response))
            throw ApiError(ApiError::ParseError, u"the answer to a change could not be read"_s);
    }
    co_return response;
}

QCoro::Task<ApiResponse> ApiClient::send(const Request& request)
{
    QNetworkAccessManager* nam = network();
    QNetworkReply* reply = nullptr;
    if (!request.filePath.isEmpty()) {
        auto file = std::make_unique<QFile>(request.filePath);
        if (!file->open(QIODevice::ReadOnly))
            throw ApiError(ApiError::Transport, u"cannot read the file to upload: "_s + file->errorString(),
                           ApiError::NeverSent);
        // One form part "file", streamed from disk.
        const QByteArray boundary = "vendrova-" + QByteArray::number(QRandomGenerator::global()->generate64(), 16)
                                    + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
        const qint64 fileSize = file->size();
        const QByteArray head = "--" + boundary + "\r\n"
                                "Content-Type: application/octet-stream\r\n"
                                "Content-Length: " + QByteArray::number(fileSize) + "\r\n"
                                "Content-Disposition: form-data; name=\"file\"; filename=\""
                                + partFileName(request.filePath).toUtf8() + "\"\r\n\r\n";
        const QByteArray tail = "\r\n--" + boundary + "--\r\n";
        // The multipart type with its boundary replaces the JSON type.
        QNetworkRequest req = jsonRequest(request.url, true);
        req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("multipart/form-data; boundary=" + boundary));
        reply = sendOnce(nam, req, request.verb,
                         std::make_unique<OneShotUpload>(head, std::move(file), fileSize, tail));
        RequestDeadline::arm(reply, client().uploadTimeout);
    } else {
        QNetworkRequest req = request.plain ? QNetworkRequest(QUrl(request.url))
                                            : jsonRequest(request.url, request.authenticated);
        for (const auto& [name, value] : request.plainHeaders)
            req.setRawHeader(name, value);
        if (!request.followRedirects)
            req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        // Without a body a GET sends nothing; other verbs send an empty
        // body ("Content-Length: 0"), never the text "null".
        if (request.verb == "GET" && !request.body && !request.plainBody)
            reply = nam->sendCustomRequest(req, request.verb);
        else
            reply = sendOnce(nam, req, request.verb,
                             std::make_unique<OneShotUpload>(request.plainBody ? *request.plainBody
                                                             : request.body    ? toJsonText(*request.body)
                                                                               : QByteArray()));
        RequestDeadline::arm(reply, request.deadline.value_or(client().requestTimeout));
    }
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owner(reply, [](QNetworkReply* r) { r->deleteLater(); });
    // Qt's network thread reads no further ahead of this thread than this:
    // without it, a loaded window's thread let hundreds of megabytes of an
    // endless answer pile up between the two before the limit was seen.
    reply->setReadBufferSize(kReadAhead);
    BodyCollector collected;
    collected.attach(reply, client().answerLimit.value_or(request.answerLimit));
    co_await reply;
    std::optional<ApiResponse> answered;
    try {
        answered = answerOf(reply, &collected);
    } catch (const ApiError& e) {
        if (!request.plain && e.kind() == ApiError::Transport)
            t_backendUnreached = true;
        throw;
    }
    ApiResponse response = std::move(*answered);
    owner.reset();
    if (!request.plain && response.statusCode < 500 && std::exchange(t_backendUnreached, false)) {
        emit events()->backendAnswered();
    }
    if (request.readLarge && response.body.size() >= kReadOnWorkerFrom) {
        // Named: a temporary in a co_await expression may be destroyed
        // twice by GCC 12.
        QFuture<std::shared_ptr<std::optional<AnswerRead>>> reading = readOnWorker(response.body);
        response.read = co_await reading;
    }
    co_return response;
}

QCoro::Task<bool> ApiClient::ensureValidToken()
{
    return ensureValidToken(SessionManager::sessionGeneration());
}

QCoro::Task<bool> ApiClient::ensureValidToken(quint64 session)
{
    if (!SessionManager::isAccessTokenExpired())
        co_return true;
    if (SessionManager::isRefreshTokenExpired()) {
        _logout(session);
        co_return false;
    }
    // Wait for a refresh of this session; one left over from an ended
    // session is not waited for.
    if (client().refreshing && client().refreshSession == session) {
        for (int i = 0; i < kRefreshPolls; ++i) {
            co_await QCoro::sleepFor(kRefreshPollInterval);
            if (SessionManager::sessionGeneration() != session)
                co_return false;
            if (!client().refreshing || client().refreshSession != session)
                co_return !SessionManager::isAccessTokenExpired();
        }
        co_return false;
    }
    co_return co_await refreshAccessToken(session);
}

// Named, not file-local: a coroutine's frame holds one.
namespace ApiAnswers {
// What a refresh's answer says. An answer that can be read follows the
// refresh's rules: a new access token, or a refusal (a 4xx, or anything
// else it says) that ends the session. One that cannot be read (lost, cut
// short, too large, a 5xx, a 408 or 429, a body that is not a JSON object,
// a token that is not a text) is no answer: the session is kept and the
// next request tries again.
struct RefreshOutcome {
    enum Kind { Renewed, Refused, NoAnswer } kind = NoAnswer;
    QString token;    // Renewed
    QString why;      // NoAnswer: for the log, never the body
};
} // namespace ApiAnswers

namespace {

using ApiAnswers::RefreshOutcome;

RefreshOutcome refreshOutcomeOf(const ApiResponse& answer)
{
    const int status = answer.statusCode;
    if (status >= 400 && status <= 499 && status != 408 && status != 429)
        return {RefreshOutcome::Refused};
    if (status < 200 || status > 299)
        return {RefreshOutcome::NoAnswer, {}, u"the server answered "_s + QString::number(status)};
    // A 2xx that says nothing (no body, 204, an empty object) is no answer.
    if (silent(answer))
        return {RefreshOutcome::NoAnswer, {}, u"the answer says nothing"_s};
    Json decoded;
    try {
        decoded = parseJson(answer);
    } catch (const ApiError&) {
        // Only the kind of fault: the body may hold tokens.
        return {RefreshOutcome::NoAnswer, {}, u"the answer is not JSON"_s};
    }
    if (!decoded.is_object())
        return {RefreshOutcome::NoAnswer, {}, u"the answer is not a JSON object"_s};
    const auto token = decoded.find("access_token");
    if (status == 200 && decoded.value("status", Json()) == "success" && token != decoded.end() && !token->is_null()) {
        if (!token->is_string())
            return {RefreshOutcome::NoAnswer, {}, u"the access token is not a text"_s};
        return {RefreshOutcome::Renewed, QString::fromStdString(token->get<std::string>())};
    }
    return {RefreshOutcome::Refused};
}

} // namespace

QCoro::Task<bool> ApiClient::refreshAccessToken(quint64 session)
{
    client().refreshing = true;
    client().refreshSession = session;
    // The flag is this refresh's only while no newer session took it over.
    const std::function<void()> finish = [session] {
        if (client().refreshSession == session)
            client().refreshing = false;
    };
    const std::function<bool()> sessionEnded = [session] { return SessionManager::sessionGeneration() != session; };
    // Sent as every other request is (at most once, the whole-request
    // deadline, the answer's limit, a large body read off the window's
    // thread), without the bearer token.
    Json body = Json::object();
    body["refresh_token"] = SessionManager::getRefreshToken().toStdString();
    Request request{"POST", AppConfig::apiUrl() + u"/auth/token/refresh"_s, false, std::move(body), {}};
    RefreshOutcome outcome;
    try {
        outcome = refreshOutcomeOf(co_await send(request));
    } catch (const std::exception& e) {
        // Lost, cut short, too large, or no memory to read it.
        outcome = {RefreshOutcome::NoAnswer, {}, QString::fromUtf8(e.what())};
        if (outcome.why.isEmpty())
            outcome.why = u"unknown error"_s;
    }
    // The session ended while the answer was on its way (a sign-out, or a
    // sign-in as someone else): its answer, whatever it says, is dropped; it
    // must neither bring that session back nor end the new one.
    if (sessionEnded()) {
        finish();
        co_return false;
    }
    switch (outcome.kind) {
    case RefreshOutcome::Renewed:
        SessionManager::setAuth(outcome.token);
        finish();
        co_return true;
    case RefreshOutcome::NoAnswer:
        debugLog(u"Automatic token refresh failed: "_s + outcome.why);
        finish();
        co_return false;
    case RefreshOutcome::Refused:
        break;
    }
    finish();
    _logout(session);
    co_return false;
}

void ApiClient::_logout(quint64 session)
{
    // Once per session: later refusals of the same session, and those of a
    // session that has ended since, change nothing.
    if (SessionManager::sessionGeneration() != session)
        return;
    SessionManager::clearSession();
    emit events()->sessionEnded();
}

void ApiClient::setTimeoutsForTests(std::optional<std::chrono::milliseconds> request,
                                    std::optional<std::chrono::milliseconds> upload)
{
    client().requestTimeout = request.value_or(30s);
    client().uploadTimeout = upload.value_or(120s);
}

void ApiClient::setAnswerLimitForTests(std::optional<qint64> bytes)
{
    client().answerLimit = bytes;
}

void ApiClient::setWorkerReadProbeForTests(std::function<void()> probe)
{
    workerReadProbe() = std::move(probe);
}

std::chrono::milliseconds ApiClient::requestTimeout() { return client().requestTimeout; }
qint64 ApiClient::pictureLimit() { return client().answerLimit.value_or(kPictureLimit); }
bool ApiClient::refreshInProgress() { return client().refreshing; }

void ApiClient::resetForTests()
{
    client() = ClientState{};
    workerReadProbe() = nullptr;
    t_backendUnreached = false;
}
