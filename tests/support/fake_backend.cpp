/*
 * Runs an httplib HTTP server on loopback in its own thread and answers each request through
 * handlers a test registers. Each request goes to Impl::handle, which records it and picks a
 * handler: the exact route, else the longest matching prefix, else the fallback, else a 404 with
 * "{}". It runs that handler outside the lock, then sends the FakeResponse in the delivery mode
 * its fields ask for. Registration, the log and the lookups share one mutex, so tests may change
 * handlers while requests arrive. The stopping flag cuts pauses and streams short, so stop is not
 * held up by a stalled answer.
 */
#include "fake_backend.h"

#include "loopback_port.h"

#include <algorithm>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QUrl>
#include <QUrlQuery>

#include <atomic>
#include <httplib.h>
#include <thread>

struct FakeBackend::Impl {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    QMap<QString, FakeHandler> handlers;   // "METHOD path"
    QMap<QString, FakeHandler> prefixHandlers;   // "METHOD prefix"
    FakeHandler fallback;
    QList<RecordedRequest> log;
    std::atomic<bool> stopping{false};
    // Answers that are sleeping out their delay right now; heldAnswers reads this.
    std::atomic<int> held{0};

    // Sleeps, but gives up when the server is being stopped.
    void pause(std::chrono::milliseconds duration) const
    {
        // Checks in 10 ms steps, so stop ends even a long stall within that time.
        const auto end = std::chrono::steady_clock::now() + duration;
        while (!stopping && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The body in pieces, cut short or stalled as the response asks.
    void deliverWithFaults(const FakeResponse& out, httplib::Response& res)
    {
        // Shared, so the provider, which the server calls many times, reads one copy of the body.
        auto body = std::make_shared<std::string>(out.body.toStdString());
        // The full length is still announced below while only limit bytes are sent, so the client
        // sees a body cut short.
        const size_t limit = out.cutAfter < 0 ? body->size() : std::min(size_t(out.cutAfter), body->size());
        // Example: a 100-byte body with cutAfter 40, trickleBytes 10 and trickleInterval 50 ms is
        // sent in pieces at offsets 0, 10, 20 and 30, with a 50 ms pause before each but the
        // first. At offset 40 it stalls for stallFor and closes. A trickleBytes below 1 counts as
        // 1.
        const size_t piece = out.trickleInterval.count() > 0 ? size_t(std::max(1, out.trickleBytes)) : body->size();
        res.set_content_provider(
            body->size(), out.contentType.toStdString(),
            [this, body, limit, piece, out](size_t offset, size_t, httplib::DataSink& sink) {
                if (offset >= limit) {
                    pause(out.stallFor);
                    return false;   // closes the connection
                }
                if (offset > 0)
                    pause(out.trickleInterval);
                if (stopping)
                    return false;
                const size_t n = std::min(piece, limit - offset);
                sink.write(body->data() + offset, n);
                return true;
            });
    }

    // The body without a length, once or without end.
    void deliverWithoutLength(const FakeResponse& out, httplib::Response& res)
    {
        auto body = std::make_shared<std::string>(out.body.toStdString());
        // With endless, the provider never calls done, so it is called again and resends the whole
        // body until stop or until the client is gone.
        const bool endless = out.endless;
        res.set_chunked_content_provider(out.contentType.toStdString(),
                                         [this, body, endless](size_t, httplib::DataSink& sink) {
                                             // An empty body closes the connection without sending
                                             // a chunk.
                                             if (stopping || body->empty() || !sink.is_writable())
                                                 return false;
                                             if (!sink.write(body->data(), body->size()))
                                                 return false;
                                             if (!endless)
                                                 sink.done();
                                             return true;
                                         });
    }

    void handle(const httplib::Request& req, httplib::Response& res)
    {
        RecordedRequest r;
        r.method = QString::fromStdString(req.method);
        r.path = QString::fromStdString(req.path);
        r.target = QString::fromStdString(req.target);
        for (const auto& [k, v] : req.params)
            r.query.insert(QString::fromStdString(k), QString::fromStdString(v));
        for (const auto& [k, v] : req.headers)
            r.headers.insert(QString::fromStdString(k).toLower(), QString::fromStdString(v));
        r.body = QByteArray::fromStdString(req.body);
        r.remotePort = req.remote_port;
        // Multipart form fields arrive as parts, each with its name, file name, type and content.
        for (const auto& [name, file] : req.files) {
            r.parts.append(RecordedPart{QString::fromStdString(file.name), QString::fromStdString(file.filename),
                                        QString::fromStdString(file.content_type),
                                        QByteArray::fromStdString(file.content)});
        }
        FakeHandler handler;
        {
            std::lock_guard lock(mutex);
            log.append(r);
            const QString key = r.method + QLatin1Char(' ') + r.path;
            // The key uses the path without its query string, so a route matches whatever query is
            // sent; the query is in r.query.
            handler = handlers.value(key);
            // Example: with prefixes "GET /api/" and "GET /api/marketplace/", a request for "GET
            // /api/marketplace/feed/x" takes the second.
            for (auto it = prefixHandlers.cend(); !handler && it != prefixHandlers.cbegin();) {
                --it;   // the longest matching prefix sorts last
                if (key.startsWith(it.key()))
                    handler = it.value();
            }
            if (!handler)
                handler = fallback;
        }
        // The handler runs outside the lock, so it may take its own locks, run long or register
        // routes. It is a copy, so a clearHandlers call in the meantime does not affect it.
        FakeResponse out = handler ? handler(r) : FakeResponse{404, "{}"};
        // The delay is slept in full on this server thread and counted in held while it lasts.
        if (out.delay.count() > 0) {
            ++held;
            std::this_thread::sleep_for(out.delay);
            --held;
        }
        res.status = out.status;
        for (const auto& [name, value] : out.headers)
            res.set_header(name.toStdString(), value.toStdString());
        // The first matching mode wins, in this order: without length or endless, announced
        // length, chunked, trickle or cut, raw bytes, then a plain body.
        if (out.withoutLength || out.endless) {
            deliverWithoutLength(out, res);
        } else if (out.announcedLength >= 0) {
            auto body = std::make_shared<std::string>(out.body.toStdString());
            // The announced length need not match the body. Once the real body is sent, the
            // provider stalls for stallFor and closes, so a longer announcement leaves the client
            // waiting for bytes that never come.
            res.set_content_provider(size_t(out.announcedLength), out.contentType.toStdString(),
                                     [this, body, out](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset >= body->size() || stopping) {
                                             pause(out.stallFor);
                                             return false;   // closes the connection
                                         }
                                         sink.write(body->data() + offset, body->size() - offset);
                                         return true;
                                     });
        } else if (out.chunked) {
            auto body = std::make_shared<std::string>(out.body.toStdString());
            res.set_chunked_content_provider(out.contentType.toStdString(),
                                             [this, body](size_t offset, httplib::DataSink& sink) {
                                                 if (stopping || offset >= body->size()) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 // Sent in 64 KiB chunks: a 150 KiB body goes as 64,
                                                 // 64 and 22 KiB, then done ends the stream.
                                                 const size_t n = std::min<size_t>(64 * 1024, body->size() - offset);
                                                 return sink.write(body->data() + offset, n);
                                             });
        } else if (out.trickleInterval.count() > 0 || out.cutAfter >= 0) {
            deliverWithFaults(out, res);
        } else if (out.contentType == QLatin1String("application/octet-stream")) {
            // Raw bytes (never compressed) leave from the handler's own
            // buffer: a real server is another process, and a copy of a
            // 10 MB answer here would be counted in a benchmark's figures.
            res.set_content_provider(size_t(out.body.size()), out.contentType.toStdString(),
                                     [body = out.body](size_t offset, size_t length, httplib::DataSink& sink) {
                                         sink.write(body.constData() + offset,
                                                    std::min(length, size_t(body.size()) - offset));
                                         return true;
                                     });
        } else {
            res.set_content(out.body.constData(), size_t(out.body.size()), out.contentType.toStdString());
        }
    }
};

FakeBackend::FakeBackend()
    : d(std::make_unique<Impl>())
{
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); };
    // The pattern ".*" sends every path of these six methods to handle.
    d->server.Get(".*", handler);
    d->server.Post(".*", handler);
    d->server.Put(".*", handler);
    d->server.Patch(".*", handler);
    d->server.Delete(".*", handler);
    d->server.Options(".*", handler);
    // Headers and body leave in separate writes; without this Nagle's rule
    // holds the body back until the client's delayed ACK (some 40 ms).
    d->server.set_tcp_nodelay(true);
    // One thread serves one connection for as long as the client keeps it
    // open (up to five idle seconds). The program alone keeps a dozen open
    // (six for its requests, six for its pictures): with the library's
    // eight threads the next connection waited those five seconds.
    d->server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    // A port outside the system's range for port 0 (loopback_port.h), so a
    // stopped backend's port stays dead. The library's own socket options
    // would share a port between listeners (SO_REUSEPORT): a port another
    // server holds must refuse the bind, so that the next one is tried.
    d->server.set_socket_options([](socket_t sock) {
        int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    });
    // Up to 20 tries at a port from unusedLoopbackPort; when another server holds that port, the
    // bind fails and the next try follows.
    for (int attempt = 0; attempt < 20 && d->port <= 0; ++attempt) {
        const int port = unusedLoopbackPort();
        if (port > 0 && d->server.bind_to_port("127.0.0.1", port))
            d->port = port;
    }
    // The system picks the port only when every try has failed.
    if (d->port <= 0)
        d->port = d->server.bind_to_any_port("127.0.0.1");
    d->thread = std::thread([this] { d->server.listen_after_bind(); });
    // Spins until the server is running, so requests made right after construction reach it.
    while (!d->server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeBackend::~FakeBackend()
{
    stop();
}

void FakeBackend::stop()
{
    if (d->thread.joinable()) {
        // The flag is set before the server stops, so content providers and pauses end instead of
        // holding up the join. The joinable check makes a second call do nothing.
        d->stopping = true;
        d->server.stop();
        d->thread.join();
    }
}

int FakeBackend::port() const { return d->port; }
QString FakeBackend::origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(d->port); }
QString FakeBackend::apiUrl() const { return origin() + QStringLiteral("/api"); }

void FakeBackend::on(const QString& method, const QString& path, FakeHandler handler)
{
    std::lock_guard lock(d->mutex);
    // The method is uppercased and the path kept exact. A second registration under the same key
    // replaces the first.
    d->handlers.insert(method.toUpper() + QLatin1Char(' ') + path, std::move(handler));
}

void FakeBackend::on(const QString& method, const QString& path, int status, const QByteArray& body)
{
    // Every request gets the same status and body, with the content type FakeResponse gives by
    // default.
    on(method, path, [status, body](const RecordedRequest&) { return FakeResponse{status, body}; });
}

void FakeBackend::onPrefix(const QString& method, const QString& prefix, FakeHandler handler)
{
    std::lock_guard lock(d->mutex);
    d->prefixHandlers.insert(method.toUpper() + QLatin1Char(' ') + prefix, std::move(handler));
}

// Looks up exact routes only; prefix and fallback handlers are not returned.
FakeHandler FakeBackend::handler(const QString& method, const QString& path) const
{
    std::lock_guard lock(d->mutex);
    return d->handlers.value(method.toUpper() + QLatin1Char(' ') + path);
}

// Asked only when no exact or prefix route matches.
void FakeBackend::onAnything(FakeHandler handler)
{
    std::lock_guard lock(d->mutex);
    d->fallback = std::move(handler);
}

// Leaves the request log alone; clearLog empties it.
void FakeBackend::clearHandlers()
{
    std::lock_guard lock(d->mutex);
    d->handlers.clear();
    d->prefixHandlers.clear();
    d->fallback = nullptr;
}

void FakeBackend::setKeepAliveMaxCount(int requests)
{
    // Passed to the library: how many requests one kept-alive connection serves before the server
    // closes it.
    d->server.set_keep_alive_max_count(size_t(requests));
}

int FakeBackend::heldAnswers() const
{
    return d->held.load();
}

QList<RecordedRequest> FakeBackend::requests() const
{
    std::lock_guard lock(d->mutex);
    return d->log;
}

// Matches the recorded path, which excludes the query string. The method given is uppercased
// before comparing.
QList<RecordedRequest> FakeBackend::requestsTo(const QString& method, const QString& path) const
{
    QList<RecordedRequest> out;
    for (const auto& r : requests()) {
        if (r.method == method.toUpper() && r.path == path)
            out.append(r);
    }
    return out;
}

int FakeBackend::count(const QString& method, const QString& path) const
{
    return int(requestsTo(method, path).size());
}

void FakeBackend::clearLog()
{
    std::lock_guard lock(d->mutex);
    d->log.clear();
}

// Counts every request logged since the last clearLog, not only new ones. Qt events are pumped
// meanwhile so code on this thread can send its requests.
bool FakeBackend::waitForRequests(int n, int timeoutMs) const
{
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (requests().size() >= n)
            return true;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // One last check once the deadline has passed.
    return requests().size() >= n;
}
