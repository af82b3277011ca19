/*
 * Implements the client declared in the header: it opens a WebSocket to the Engine.IO endpoint,
 * answers pings, sends the namespace connect with the current auth once the Engine.IO open packet
 * arrives, and dispatches events to listeners. Each incoming text frame goes through takeFrame
 * into an ordered queue. A large message frame is decoded on a single worker thread, and the
 * frames behind it wait until handleFrames can take it. Every loss or failure ends in
 * onTransportClosed, which emits `disconnected` or `error` and, while m_wanted is set, schedules
 * the next attempt with exponential back-off. closeTransport detaches the socket and drops queued
 * frames, so nothing from a replaced connection is handled.
 */
#include "socketio/socketio_client.h"

#include "socketio/socketio_packet.h"

#include <QDebug>
#include <QPromise>
#include <QRandomGenerator>
#include <QThreadPool>
#include <QUrlQuery>
#include <QWebSocket>
#include <algorithm>
#include <cmath>

// Engine.IO packet types (first character of a text frame).
namespace {
// Compared with a frame's first character in handleFrame; the values match the header's
// EngineType.
constexpr char16_t kEngineOpen = u'0';
constexpr char16_t kEngineClose = u'1';
constexpr char16_t kEnginePing = u'2';
constexpr char16_t kEnginePong = u'3';
constexpr char16_t kEngineMessage = u'4';
constexpr char16_t kEngineNoop = u'6';

// Socket.IO packet types (first character inside an Engine.IO message).
constexpr char16_t kConnect = u'0';
constexpr char16_t kDisconnect = u'1';
constexpr char16_t kEvent = u'2';

QString dumpJson(const SocketIoClient::Json& json)
{
    return socketio::dumpPayload(json);
}

// Tests: run before a large frame is decoded, on the thread that decodes it.
std::function<void()>& decodeProbe()
{
    // One probe for the whole process; takeFrame copies it into each worker task, so setting it
    // later does not change a task already queued.
    static std::function<void()> probe;
    return probe;
}

// The thread that decodes large frames, one at a time.
QThreadPool* frameDecoders()
{
    // Created once and not deleted here; with a single thread, large frames are decoded strictly
    // one after another.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool();
        p->setMaxThreadCount(1);
        return p;
    }();
    return pool;
}
} // namespace

void SocketIoClient::setWorkerDecodeProbeForTests(std::function<void()> probe)
{
    decodeProbe() = std::move(probe);
}

SocketIoClient::SocketIoClient(Options options, QObject* parent)
    : QObject(parent), m_options(std::move(options))
{
    // The ping timer is restarted on every ping, the attempt timer is stopped on connect or a
    // refusal, and the reconnect timer fires once per scheduled attempt.
    m_pingTimer.setSingleShot(true);
    m_timeoutTimer.setSingleShot(true);
    m_reconnectTimer.setSingleShot(true);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] {
        log(QStringLiteral("Socket.IO: no ping from the server, closing"));
        onTransportClosed(QStringLiteral("ping timeout"));
    });
    connect(&m_timeoutTimer, &QTimer::timeout, this, [this] {
        // The attempt took too long: it counts as a failed one.
        onTransportClosed(QStringLiteral("timeout"));
    });
    // Skipped when a disconnect came meanwhile, or when connectToServer already opened a
    // connection.
    connect(&m_reconnectTimer, &QTimer::timeout, this, [this] {
        if (m_wanted && m_state == State::Closed)
            open();
    });
}

SocketIoClient::~SocketIoClient()
{
    // Closes gracefully and drops pending decodes; no signal is emitted, since onTransportClosed
    // is not reached.
    closeTransport();
}

QUrl SocketIoClient::endpoint() const
{
    QUrl url = m_options.url;
    const QString scheme = url.scheme().toLower();
    url.setScheme(scheme == u"https" || scheme == u"wss" ? QStringLiteral("wss") : QStringLiteral("ws"));
    url.setPath(m_options.path);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("EIO"), QStringLiteral("4"));
    query.addQueryItem(QStringLiteral("transport"), QStringLiteral("websocket"));
    url.setQuery(query);
    url.setFragment({});
    return url;
}

int SocketIoClient::backoffDelay(int attempt, int baseMs, int maxMs, double randomization, double unit)
{
    // Example with base 1000, attempt 2, factor 0.5: unit 0.25 gives 4000 × 0.75 = 3000 ms, unit
    // 0.9 gives 5600, which is capped at a maximum of 5000; the attempt is clamped to 30 so the
    // power stays finite, and a negative result becomes 0.
    double ms = double(baseMs) * std::pow(2.0, std::clamp(attempt, 0, 30));
    if (randomization > 0)
        ms *= 1.0 + randomization * (2.0 * unit - 1.0);
    return int(std::clamp(ms, 0.0, double(maxMs)));
}

void SocketIoClient::connectToServer()
{
    m_wanted = true;
    // Open without a pending connect only happens after a ConnectError, which clears
    // m_awaitingConnect while the socket stays up.
    if (m_state == State::Open && !m_awaitingConnect) {
        // The connection is up but the namespace refused us: ask again,
        // with the auth as it is now.
        sendConnect();
        return;
    }
    // While opening or connected, only m_wanted changes, so a later failure still leads to a
    // reconnection.
    if (m_state != State::Closed)
        return;
    m_reconnectTimer.stop();
    open();
}

void SocketIoClient::disconnectFromServer()
{
    m_wanted = false;
    m_reconnectTimer.stop();
    // The disconnect packet "41" is sent only from a connected namespace; resetting m_attempts
    // makes the next back-off start at the base delay.
    const bool wasConnected = m_state == State::Connected;
    if (wasConnected)
        sendRaw(QString(kEngineMessage) + kDisconnect);
    closeTransport();
    m_state = State::Closed;
    m_attempts = 0;
    if (wasConnected)
        emit disconnected(QStringLiteral("io client disconnect"));
}

void SocketIoClient::emitEvent(const QString& name, const Json& args)
{
    // The event name leads the array and a non-array `args` becomes one argument: emitEvent("msg",
    // {"a":1}) sends 42["msg",{"a":1}]. The frame is encoded now, so a buffered event keeps the
    // values it had when emitted.
    Json packet = Json::array({name.toStdString()});
    if (args.is_array()) {
        for (const auto& arg : args)
            packet.push_back(arg);
    } else {
        packet.push_back(args);
    }
    const QString frame = QString(kEngineMessage) + kEvent + dumpJson(packet);
    // The buffer is not bounded here; it survives reconnections until it is flushed or
    // clearSendBuffer is called.
    if (m_state == State::Connected)
        sendRaw(frame);
    else
        m_sendBuffer.push_back(frame);
}

int SocketIoClient::on(const QString& event, Handler handler)
{
    // Ids start at 1 and increase; listeners of one event are called in the order they were added.
    const int id = m_nextListenerId++;
    m_listeners.push_back({id, event, std::move(handler), {}, {}});
    return id;
}

int SocketIoClient::on(const QString& event, Reader read, ReadHandler handler)
{
    const int id = m_nextListenerId++;
    m_listeners.push_back({id, event, {}, std::move(read), std::move(handler)});
    return id;
}

void SocketIoClient::off(int id)
{
    // An unknown id changes nothing. A listener removed during a dispatch is still called for that
    // event, because the dispatch loops over a copy.
    std::erase_if(m_listeners, [id](const Listener& l) { return l.id == id; });
}

void SocketIoClient::open()
{
    // Any previous socket is closed first; the state stays Opening until the Engine.IO open packet
    // arrives.
    closeTransport();
    m_state = State::Opening;
    m_awaitingConnect = false;
    auto* ws = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_ws = ws;
    // A message over the limit is refused by its announced length (or as
    // its frames add up), before it is held whole: the connection closes.
    const quint64 limit = quint64(std::max<qint64>(1, m_options.maxMessageBytes));
    ws->setMaxAllowedIncomingMessageSize(limit);
    ws->setMaxAllowedIncomingFrameSize(limit);
    // Each handler checks that `ws` is still the current socket, so signals already queued from a
    // replaced socket are ignored.
    connect(ws, &QWebSocket::textMessageReceived, this, [this, ws](const QString& text) {
        if (ws == m_ws)
            onTextMessage(text);
    });
    connect(ws, &QWebSocket::binaryMessageReceived, this, [this, ws](const QByteArray& data) {
        if (ws == m_ws)
            dropped("binary frame", data.size());
    });
    // Both the error and disconnected signals may fire for one failure; the second finds the state
    // Closed and is ignored.
    connect(ws, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this, [this, ws](QAbstractSocket::SocketError) {
        if (ws == m_ws)
            onTransportClosed(tooLarge(ws) ? QStringLiteral("message too large") : ws->errorString());
    });
    connect(ws, &QWebSocket::disconnected, this, [this, ws] {
        if (ws == m_ws)
            onTransportClosed(tooLarge(ws) ? QStringLiteral("message too large") : QStringLiteral("transport close"));
    });
    // This timer covers the socket opening and the namespace connect together; it is stopped on
    // connect or on a ConnectError.
    m_timeoutTimer.start(std::max(1, m_options.timeoutMs));
    ws->open(endpoint());
}

bool SocketIoClient::tooLarge(QWebSocket* ws)
{
    // CloseCodeTooMuchData is WebSocket close code 1009, which Qt uses when the size limits set in
    // open are exceeded.
    if (ws->closeCode() != QWebSocketProtocol::CloseCodeTooMuchData)
        return false;
    log(QStringLiteral("Socket.IO: a message larger than %1 bytes closed the connection")
            .arg(m_options.maxMessageBytes));
    return true;
}

void SocketIoClient::closeTransport(bool graceful)
{
    // Stopping both timers keeps a stale ping or attempt time-out from closing the next
    // connection.
    m_pingTimer.stop();
    m_timeoutTimer.stop();
    // The frames of a connection that is gone are not handled.
    dropFrames();
    if (QWebSocket* ws = m_ws) {
        m_ws = nullptr;
        // Disconnected first, so the close below does not re-enter onTransportClosed; deleteLater,
        // because this may run inside one of the socket's own signals.
        disconnect(ws, nullptr, this, nullptr);
        if (graceful && ws->state() == QAbstractSocket::ConnectedState)
            ws->close();
        else
            ws->abort();
        ws->deleteLater();
    }
}

void SocketIoClient::sendConnect()
{
    // Marks the connect as pending, so connectToServer does not send a second one; auth() reads
    // authSource anew each time.
    m_awaitingConnect = true;
    sendRaw(QString(kEngineMessage) + kConnect + dumpJson(auth()));
}

void SocketIoClient::sendRaw(const QString& text)
{
    // Without a socket the text is silently lost.
    if (m_ws)
        m_ws->sendTextMessage(text);
}

void SocketIoClient::log(const QString& line) const
{
    if (m_options.log)
        m_options.log(line);
    else
        qDebug().noquote() << line;
}

void SocketIoClient::dropped(const char* why, qsizetype size)
{
    // Only the reason and the size are logged, never the content.
    log(QStringLiteral("Socket.IO: dropped a malformed packet (%1, %2 bytes)").arg(QLatin1String(why)).arg(size));
}

void SocketIoClient::onTextMessage(const QString& text)
{
    takeFrame(text);
}

void SocketIoClient::takeFrame(const QString& text)
{
    // Only Engine.IO message frames of at least 128K UTF-16 characters go to the worker; front()
    // is safe there because the size is positive. A small frame is handled at once only when
    // nothing is queued ahead of it; otherwise it would overtake earlier frames.
    const bool large = text.size() >= kDecodeOnWorkerFrom && text.front() == kEngineMessage;
    if (!large && m_frames.empty())
        return handleFrame(text, std::nullopt);
    Frame frame{text, nullptr};
    if (large) {
        // The task owns the promise; when the watcher finishes, handleFrames runs on this object's
        // thread.
        auto promise = std::make_shared<QPromise<DecodedFrame>>();
        auto* watcher = new QFutureWatcher<DecodedFrame>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, &SocketIoClient::handleFrames);
        promise->start();
        watcher->setFuture(promise->future());
        // The readers of the reading listeners as they are now: the worker
        // makes their values too. (One removed meanwhile gets nothing.)
        std::vector<std::pair<int, std::pair<QString, Reader>>> readers;
        // A listener added after this snapshot has no value from the worker; onSocketPacket then
        // runs its reader on this thread.
        for (const Listener& l : m_listeners) {
            if (l.read)
                readers.push_back({l.id, {l.event, l.read}});
        }
        frameDecoders()->start([promise, text, readers = std::move(readers), probe = decodeProbe()] {
            DecodedFrame frame;
            try {
                if (probe)
                    probe();
                // mid(1) skips the Engine.IO type character '4'.
                frame.decoded = socketio::decodeSocketPacket(QStringView(text).mid(1));
                const Json& args = frame.decoded.packet.data;
                // Uses the same checks as the event case of onSocketPacket; the arguments after
                // the name are copied once, and only if some reader matches the event.
                if (frame.decoded.ok() && frame.decoded.packet.type == socketio::PacketType::Event && !args.empty()
                    && args[0].is_string()) {
                    const QString name = QString::fromStdString(args[0].get<std::string>());
                    std::optional<Json> payload;
                    for (const auto& [id, reader] : readers) {
                        if (reader.first != name)
                            continue;
                        if (!payload)
                            payload.emplace(args.begin() + 1, args.end());
                        frame.read.emplace_back(id, reader.second(*payload));
                    }
                }
            } catch (...) {
                // A throw from decoding or from a reader yields a default packet (Connect,
                // namespace "/") marked Malformed, which onSocketPacket then drops as "connect
                // packet".
                frame = DecodedFrame{};
                frame.decoded.error = socketio::DecodeError::Malformed;
            }
            // A result is always added, so the future always finishes and the queue moves on.
            promise->addResult(std::move(frame));
            promise->finish();
        });
        frame.decoding = watcher;
    }
    m_frames.push_back(std::move(frame));
    // If the front frame is still decoding, this returns at once; the watcher's finished signal
    // resumes the queue.
    handleFrames();
}

void SocketIoClient::handleFrames()
{
    // A handler that got here again (an event's listener turning the loop)
    // leaves the frames to the call already under way.
    if (m_handlingFrames)
        return;
    // The loop re-reads m_frames on each pass, so frames queued by a nested call are handled by
    // this one.
    m_handlingFrames = true;
    while (!m_frames.empty()) {
        Frame& front = m_frames.front();
        std::optional<DecodedFrame> decoded;
        if (front.decoding) {
            QFuture<DecodedFrame> future = front.decoding->future();
            // A frame still being decoded holds back every frame behind it, small ones included.
            if (!future.isFinished())
                break;
            decoded = future.takeResult();
            front.decoding->deleteLater();
        }
        // The frame is moved out and popped before it is handled, because handleFrame can reach
        // closeTransport, which clears m_frames.
        const QString text = std::move(front.text);
        m_frames.pop_front();
        handleFrame(text, std::move(decoded));
    }
    m_handlingFrames = false;
}

void SocketIoClient::dropFrames()
{
    // Disconnected so its finished signal cannot restart the queue; the worker task still runs,
    // and its result is discarded.
    for (Frame& frame : m_frames) {
        if (frame.decoding) {
            disconnect(frame.decoding, nullptr, this, nullptr);
            frame.decoding->deleteLater();
        }
    }
    m_frames.clear();
}

void SocketIoClient::handleFrame(const QString& text, std::optional<DecodedFrame> decoded)
{
    if (text.isEmpty())
        return dropped("empty frame", 0);
    const QStringView rest = QStringView(text).mid(1);
    switch (text.front().unicode()) {
    case kEngineOpen: {
        const std::optional<socketio::EngineOpen> open = socketio::decodeOpenData(rest);
        if (!open)
            return dropped("open packet", text.size());
        // An open packet is accepted only while opening, so a repeated one is ignored; the silence
        // window is the ping interval plus the ping timeout.
        if (m_state != State::Opening)
            return;
        m_state = State::Open;
        m_pingWindowMs = open->pingWindowMs();
        m_pingTimer.start(m_pingWindowMs);
        sendConnect();
        return;
    }
    case kEngineClose:
        return onTransportClosed(QStringLiteral("transport close"));
    case kEnginePing:
        if (m_state == State::Opening)
            return dropped("ping before open", text.size());
        // The pong echoes the ping's data, e.g. "2probe" is answered with "3probe"; each ping
        // restarts the silence window.
        sendRaw(QString(kEnginePong) + rest.toString());
        m_pingTimer.start(std::max(1, m_pingWindowMs));
        return;
    case kEnginePong:
    case kEngineNoop:
        return;
    case kEngineMessage:
        if (m_state == State::Opening)
            return dropped("message before open", text.size());
        return onSocketPacket(rest, std::move(decoded));
    default:
        return dropped("unknown engine packet", text.size());
    }
}

void SocketIoClient::onSocketPacket(QStringView text, std::optional<DecodedFrame> decodedOnWorker)
{
    using socketio::DecodeError;
    using socketio::PacketType;
    // Worker-made values and the packet are taken from the worker's result; a small frame is
    // decoded here instead.
    std::vector<std::pair<int, QVariant>> readOnWorker;
    if (decodedOnWorker)
        readOnWorker = std::move(decodedOnWorker->read);
    const socketio::DecodedPacket decoded =
        decodedOnWorker ? std::move(decodedOnWorker->decoded) : socketio::decodeSocketPacket(text);
    // Only these two errors stop here; other errors go on to the namespace check, and each type
    // then decides.
    if (decoded.error == DecodeError::Empty)
        return dropped("empty packet", 0);
    if (decoded.error == DecodeError::UnknownType)
        return dropped("unknown socket packet", text.size());
    // A packet for another namespace, e.g. "2/chat,[...]", is dropped.
    const socketio::SocketPacket& packet = decoded.packet;
    // Only the default namespace is served.
    if (packet.nsp != u"/")
        return dropped("other namespace", text.size());

    switch (packet.type) {
    case PacketType::Connect:
        if (!decoded.ok())
            return dropped("connect packet", text.size());
        // The answer is honoured only while waiting in Open, so a duplicate connect packet changes
        // nothing.
        if (m_state == State::Open)
            onNamespaceConnected();
        return;
    case PacketType::ConnectError: {
        if (!decoded.ok())
            return dropped("connect error packet", text.size());
        // For example, {"message":"bad token"} gives "bad token", "denied" gives "denied", 42
        // gives "42" and no data gives "{}". The socket stays open and no retry is scheduled;
        // connectToServer asks again.
        const Json data = packet.hasData() ? packet.data : Json::object();
        QString message;
        if (data.is_object() && data.contains("message") && data["message"].is_string())
            message = QString::fromStdString(data["message"].get<std::string>());
        else if (data.is_string())
            message = QString::fromStdString(data.get<std::string>());
        else
            message = dumpJson(data);
        m_awaitingConnect = false;
        m_timeoutTimer.stop();
        emit connectError(message);
        return;
    }
    case PacketType::Disconnect: {
        // This is not checked with decoded.ok(); the state is set after closeTransport, whose
        // detaching keeps any signals from firing.
        const bool wasConnected = m_state == State::Connected;
        // The server closed the namespace: the standard client does not
        // reconnect by itself after that.
        m_wanted = false;
        closeTransport();
        m_state = State::Closed;
        if (wasConnected)
            emit disconnected(QStringLiteral("io server disconnect"));
        return;
    }
    case PacketType::Event: {
        const Json& args = packet.data;
        // An event that arrives before the namespace is connected is ignored without a log line.
        if (!decoded.ok() || args.empty() || !args[0].is_string())
            return dropped("event packet", text.size());
        if (m_state != State::Connected)
            return;
        const QString name = QString::fromStdString(args[0].get<std::string>());
        // For 42["msg","hi",3] the name is "msg" and listeners get ["hi",3], built once and only
        // when a listener matches.
        std::optional<Json> payload;
        const auto payloadOf = [&]() -> const Json& {
            if (!payload)
                payload.emplace(args.begin() + 1, args.end());
            return *payload;
        };
        // A handler may add or remove listeners: call a copy of the list.
        const auto listeners = m_listeners;
        for (const auto& l : listeners) {
            if (l.event != name)
                continue;
            if (!l.read) {
                l.handler(payloadOf());
                continue;
            }
            const auto made = std::find_if(readOnWorker.begin(), readOnWorker.end(),
                                           [&l](const auto& r) { return r.first == l.id; });
            // Each listener id appears at most once among the worker's values, so moving a value
            // out is sound.
            l.readHandler(made != readOnWorker.end() ? std::move(made->second) : l.read(payloadOf()));
        }
        return;
    }
    case PacketType::Ack:
        // No acknowledgement id is ever sent, so an Ack has no request to answer.
        return; // never asked for
    case PacketType::BinaryEvent:
    // Binary attachments are not supported.
    case PacketType::BinaryAck:
        return dropped("binary packet", text.size());
    }
}

void SocketIoClient::onNamespaceConnected()
{
    // The buffer is swapped out and flushed before `connected` is emitted, so anything a connected
    // handler sends goes after the buffered frames.
    m_state = State::Connected;
    m_awaitingConnect = false;
    m_attempts = 0;
    m_timeoutTimer.stop();
    std::vector<QString> buffer;
    buffer.swap(m_sendBuffer);
    for (const QString& frame : buffer)
        sendRaw(frame);
    emit connected();
}

void SocketIoClient::onTransportClosed(const QString& reason)
{
    // A Closed state means the loss was already handled, so repeated signals for one failure are
    // ignored.
    if (m_state == State::Closed)
        return;
    const bool wasConnected = m_state == State::Connected;
    m_state = State::Closed;
    // A silent or failed peer gets no closing handshake.
    closeTransport(reason == u"transport close");
    // `disconnected` is emitted only for a connected namespace; any failure before that, time-outs
    // included, is reported as `error`.
    if (wasConnected)
        emit disconnected(reason);
    else
        emit error(reason);
    if (m_wanted && m_options.reconnection)
        scheduleReconnect();
}

void SocketIoClient::scheduleReconnect()
{
    // The first retry uses attempt 0, the base delay, while `reconnecting` reports it as attempt
    // 1. With the defaults, the third retry waits 4000 × (1 + 0.5 × (2u − 1)), which is 2000 to
    // 5000 ms after the cap.
    const double unit = m_options.random ? m_options.random() : QRandomGenerator::global()->generateDouble();
    const int delay = backoffDelay(m_attempts, m_options.reconnectionDelayMs, m_options.reconnectionDelayMaxMs,
                                   m_options.randomizationFactor, unit);
    ++m_attempts;
    emit reconnecting(m_attempts, delay);
    m_reconnectTimer.start(delay);
}
