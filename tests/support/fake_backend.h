#pragma once
// A real HTTP server on 127.0.0.1 with a free port, for tests. Each test
// installs handlers for the requests it expects; every request is logged
// (method, raw target, headers, body, multipart parts) for assertions.
//
// Handlers run on the server's own thread: they must not touch Qt objects
// of the test thread. Keep them to building a FakeResponse.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

struct RecordedPart {
    QString name;
    QString fileName;
    QString contentType;
    QByteArray content;
};

struct RecordedRequest {
    QString method;
    QString path;      // decoded path without the query
    QString target;    // the raw request target as sent (path and query)
    QMap<QString, QString> query;
    QMultiMap<QString, QString> headers;   // names in lower case
    QByteArray body;
    QList<RecordedPart> parts;
    int remotePort = -1;   // the client's end of the connection

    QString header(const QString& name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QString& name) const { return headers.contains(name.toLower()); }
};

struct FakeResponse {
    int status = 200;
    QByteArray body;
    QString contentType = QStringLiteral("application/json");
    std::chrono::milliseconds delay{0};   // before the headers

    // Delivery faults after the headers, which always announce the whole
    // body's length. The body leaves in pieces of `trickleBytes` with
    // `trickleInterval` of silence between them (0: at once); only its
    // first `cutAfter` bytes are sent (-1: all of it), after which the
    // server stays silent for `stallFor` and closes the connection.
    std::chrono::milliseconds trickleInterval{0};
    int trickleBytes = 1;
    qsizetype cutAfter = -1;
    std::chrono::milliseconds stallFor{0};
    // The body sent without a length (chunked); with `endless` it is sent
    // again and again without end (a host that never stops sending) until
    // the client goes away or the server stops.
    bool withoutLength = false;
    bool endless = false;
    // Further headers of the answer (a redirect's "Location", a download's
    // "Content-Disposition").
    QList<QPair<QByteArray, QByteArray>> headers = {};
    // Answers larger than a client should hold: the headers announce
    // `announcedLength` bytes (-1: the body's own), of which only the body
    // leaves before the server stalls for `stallFor` and closes; or, when
    // `chunked`, the body leaves in chunks of 64 KB without any length.
    qint64 announcedLength = -1;
    bool chunked = false;

    static FakeResponse json(int status, const QByteArray& body) { return FakeResponse{status, body}; }
    static FakeResponse json(const QByteArray& body) { return FakeResponse{200, body}; }
    static FakeResponse html(const QByteArray& body) { return FakeResponse{200, body, QStringLiteral("text/html")}; }
    static FakeResponse redirect(const QString& location)
    {
        FakeResponse r{302, {}, QStringLiteral("text/plain")};
        r.headers = {{"Location", location.toUtf8()}};
        return r;
    }
};

using FakeHandler = std::function<FakeResponse(const RecordedRequest&)>;

class FakeBackend {
public:
    FakeBackend();
    ~FakeBackend();
    FakeBackend(const FakeBackend&) = delete;
    FakeBackend& operator=(const FakeBackend&) = delete;

    int port() const;
    // "http://127.0.0.1:<port>"
    QString origin() const;
    // origin() + "/api": what tests give the app as its API URL.
    QString apiUrl() const;

    // Answers `method` on `path` (exact, without the query). A later handler
    // for the same pair replaces the earlier one.
    void on(const QString& method, const QString& path, FakeHandler handler);
    void on(const QString& method, const QString& path, int status, const QByteArray& body);
    // Answers `method` on every path that begins with `prefix` and has no
    // exact handler (the longest prefix wins): routes with ids in the path.
    void onPrefix(const QString& method, const QString& prefix, FakeHandler handler);
    // Answers everything no other handler takes (default: 404 "{}").
    void onAnything(FakeHandler handler);
    // The handler installed for exactly `method` on `path` (empty when none),
    // so that a later one can hand some requests on to it.
    FakeHandler handler(const QString& method, const QString& path) const;
    void clearHandlers();
    // Requests one connection may carry before the server closes it (the
    // server's default keeps connections open for several).
    void setKeepAliveMaxCount(int requests);

    QList<RecordedRequest> requests() const;
    // Answers being held back now (a handler's `delay`).
    int heldAnswers() const;
    QList<RecordedRequest> requestsTo(const QString& method, const QString& path) const;
    int count(const QString& method, const QString& path) const;
    void clearLog();
    // Blocks (pumping the Qt event loop) until `n` requests were logged or
    // the time-out passes; true when they were.
    bool waitForRequests(int n, int timeoutMs = 5000) const;

    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
