#pragma once
// The one wrapper through which the program talks to the backend's REST
// interface: JSON requests and a one-file multipart upload, the bearer
// token, the shared token refresh and the sign-out on a refused
// authenticated request. It hands back the raw answer; reading it is the
// caller's business. One QNetworkAccessManager serves the whole process.
//
// It is the one way in: every HTTP request of the program goes through it,
// those outside the session too (sendPlain: the update check, the
// geography look-ups, the price list's pictures, crash reports), so that
// every answer has its limits. Nothing else makes a network manager, reads
// a reply whole or decodes JSON from outside but the readers
// (tests/architecture/tst_one_way_in).
//
// The token refresh is sent like any request. An answer to it that cannot
// be read (lost, late, too large, a 5xx, a 408 or 429, not a JSON object)
// is no answer: the session and its tokens stay, the request that needed
// it gets the local 401, and the next one tries again. A refusal (another
// 4xx, or a readable answer without a new token) ends the session.
//
// Every request has a deadline on the whole request (30 s; uploads 120 s).
// A reply that ended in a network failure (the deadline, a reset, a body cut
// short) is raised as ApiError(Transport), never handed back as an answer.
//
// The client knows nothing of screens: when it ends a session it emits
// events()->sessionEnded(), and the shell moves the user.
//
// One reading of every answer to a request that changes something (every
// verb but GET, save the few reads sent as POST through postRead): a 5xx is
// raised as ApiError(ServerError) and a 2xx body that is not readable JSON
// (an HTML page, too deep, a lone surrogate) as ApiError(ParseError), both
// "outcome unknown": the backend may have acted. Success is read positively:
// a 2xx that says nothing (no body, a 204, an empty object `{}`) meets no
// success rule that reads the body and does not say the change failed, so it
// is raised as ApiError(Unconfirmed), an unknown outcome too, never handed
// back to be read as a refusal; only a change whose success rule is its 2xx
// status alone (made under a StatusConfirms) takes it as its yes. A 4xx is
// handed back, as is a readable 2xx that says something: the endpoint reads
// whether it was accepted or refused.
// controllers/guarded_action.h turns that into the action's outcome.
//
// The session at every send: a request belongs to the session it was made
// for, the current one when it was made unless a SendAs names another. When
// it would leave (after any token refresh) under another session, it is not
// sent: ApiError(OwnerChanged).

#include "api/api_types.h"

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

// What the client reports to the layers above it.
class ApiClientEvents : public QObject {
    Q_OBJECT
signals:
    // The client ended the session (a refused authenticated request, a
    // refused or failed token refresh, an expired refresh token). Emitted
    // once per session; the shell takes the user to the marketplace home.
    void sessionEnded();
    // The backend answered (any status below 500) after a request that
    // could not reach it (a transport failure): it is back. Work that waits for it
    // (a push in back-off, a list that could not be loaded) may go at once.
    // Emitted once per return, so that work it starts, failing again with
    // a readable answer, does not start it again.
    void backendAnswered();
};

class ApiClient {
public:
    ApiClient() = delete;

    // Requests made while one lives (start them in the same statement, and
    // await them after) belong to the session `generation`, not to whichever
    // is current then: a task that awaited something else first passes the
    // session it started in.
    class SendAs {
    public:
        explicit SendAs(quint64 generation);
        ~SendAs();
        SendAs(const SendAs&) = delete;
        SendAs& operator=(const SendAs&) = delete;

    private:
        std::optional<quint64> m_previous;
    };

    // Changes made while one lives (start them in the same statement, and
    // await them after) are accepted by their 2xx status alone: no body, a
    // 204 or `{}` is handed back as their yes, not raised as Unconfirmed
    // (the sync push, the staff and location changes).
    class StatusConfirms {
    public:
        StatusConfirms();
        ~StatusConfirms();
        StatusConfirms(const StatusConfirms&) = delete;
        StatusConfirms& operator=(const StatusConfirms&) = delete;

    private:
        bool m_previous;
    };

    // The most an answer may hold: a page of a list, a record, a result.
    // Anything larger is given up as it arrives (ApiError(TooLarge)).
    static constexpr qint64 kAnswerLimit = 8 * 1024 * 1024;
    // A delta of the pull: a whole business's records of one kind.
    static constexpr qint64 kDeltaAnswerLimit = 64 * 1024 * 1024;

    // The most a picture may hold: a screen's picture or map tile (the QML
    // engine's network access, api/engine_network.h) and a price list's
    // picture. A listing's photo as a phone takes it is a few megabytes.
    static constexpr qint64 kPictureLimit = 10 * 1024 * 1024;
    // kPictureLimit, or the tests' smaller limit on every answer (read on the
    // engine's picture-loading thread too: tests set it before loading).
    static qint64 pictureLimit();

    // An answer body of this size or more is read as JSON on a worker
    // thread before the request's task resumes (ApiResponse::read), so that
    // the window keeps turning. Below it the reading stays within a frame
    // (bench/json, bench/answers: 120 KB of records in 2-3 ms, 150 KB of one
    // object's keys in about 12 ms on a loaded machine), where the hop to a
    // worker and back would cost more than it saves; above it 4.8 MB of
    // records take some 200 ms, 1.7 MB of keys some 90 ms.
    static constexpr qint64 kReadOnWorkerFrom = 128 * 1024;

    // The most of an answer Qt's network thread holds ahead of the reading
    // (bench/doors: an endless answer otherwise took up to 500 MB more
    // before it met its limit on a loaded machine).
    static constexpr qint64 kReadAhead = 2 * 1024 * 1024;

    static QCoro::Task<ApiResponse> get(const QString& url, bool requiresAuth = true,
                                        qint64 answerLimit = kAnswerLimit);
    // An authenticated GET whose body the caller reads itself, off the
    // window's thread (the pull): the client does not read it as JSON.
    static QCoro::Task<ApiResponse> getBytes(const QString& url, qint64 answerLimit = kAnswerLimit);
    // A GET without any header (no token, no type), outside the session:
    // no refresh, no sign-out. Given up after `deadline`; the answer is
    // limited and read as get()'s is.
    static QCoro::Task<ApiResponse> getPlain(const QString& url, std::chrono::milliseconds deadline);
    // A picture from outside (the price list's), sent as getPlain() is, at
    // most pictureLimit() bytes: its bytes when the answer is a 200 with a
    // body; nothing for any failure, another status or an empty body.
    static QCoro::Task<std::optional<QByteArray>> getPicture(const QString& url, std::chrono::milliseconds deadline);

    // A request outside the session (the update check, the geography
    // look-ups, pictures of the price list, crash reports): no token, no
    // refresh, no sign-out, only the headers given. It is sent like every
    // other: at most once when it has a body, given up at its deadline, its
    // answer limited and read as it arrives; the caller reads the status.
    struct PlainRequest {
        QByteArray verb = "GET";
        QString url;
        QList<QPair<QByteArray, QByteArray>> headers = {};
        std::optional<QByteArray> body = std::nullopt;
        std::chrono::milliseconds deadline{30000};
        qint64 answerLimit = kAnswerLimit;
        // A large body is read as JSON on a worker; off for bytes that are
        // not JSON (a picture).
        bool readAsJson = true;
        // Redirects to http or https, never from https down to http; off:
        // a redirect is the answer.
        bool followRedirects = true;
    };
    static QCoro::Task<ApiResponse> sendPlain(PlainRequest request);
    static QCoro::Task<ApiResponse> post(const QString& url, bool requiresAuth, std::optional<Json> body = std::nullopt);
    // A POST that changes nothing (a sign-in, a fee calculation): its answer
    // is handed back as a GET's is, whatever its status.
    static QCoro::Task<ApiResponse> postRead(const QString& url, bool requiresAuth, std::optional<Json> body = std::nullopt);
    static QCoro::Task<ApiResponse> put(const QString& url, Json body);
    static QCoro::Task<ApiResponse> patch(const QString& url, Json body);
    static QCoro::Task<ApiResponse> delete_(const QString& url, std::optional<Json> body = std::nullopt);
    // Uploads the file at `filePath` as the one part "file", streamed from
    // disk. A file that cannot be opened is a transport failure.
    static QCoro::Task<ApiResponse> multipartPost(const QString& url, const QString& filePath);

    // True when the access token is valid, refreshing it first when it has
    // expired (one refresh at a time for the process).
    static QCoro::Task<bool> ensureValidToken();

    static QNetworkAccessManager* network();
    static ApiClientEvents* events();

    // The answer given without any traffic when a request cannot be
    // authenticated: 401 {"status":"error","message":"Session expired"}.
    static ApiResponse localRefusal();

    // Tests: shorter time-outs; nullopt restores 30 s / 120 s.
    static void setTimeoutsForTests(std::optional<std::chrono::milliseconds> request,
                                    std::optional<std::chrono::milliseconds> upload);
    // Tests: a smaller limit on every answer; nullopt restores each kind's own.
    static void setAnswerLimitForTests(std::optional<qint64> bytes);
    // Tests: called on the thread that reads a large body, just before it
    // reads it; an empty function removes it.
    static void setWorkerReadProbeForTests(std::function<void()> probe);
    // The whole-request limit of a JSON request, and of a screen's picture.
    static std::chrono::milliseconds requestTimeout();
    static bool refreshInProgress();
    static void resetForTests();

private:
    struct Request;
    static QCoro::Task<ApiResponse> _handleRequestWithRefresh(Request request);
    static QCoro::Task<ApiResponse> send(const Request& request);
    // `session` is the session generation the caller started in: work of a
    // session that has ended since is dropped.
    static QCoro::Task<bool> ensureValidToken(quint64 session);
    static QCoro::Task<bool> refreshAccessToken(quint64 session);
    static void _logout(quint64 session);
};
