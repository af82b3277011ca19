#pragma once
// A Socket.IO client (protocol 5) for the default namespace over an
// Engine.IO (protocol 4) connection that uses the WebSocket transport only.
//
// One object is both the connection manager (it opens the WebSocket, keeps
// it alive with pings and reconnects with back-off) and the socket of the
// namespace "/" (connect with an auth map, events, the send buffer).
// Everything runs on the thread that owns the object, but the decoding of a
// large frame and the readers of its listeners (see `on` with a reader),
// which run on a worker.

#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>

#include "socketio/socketio_packet.h"
#include "vendrova/json.h"
#include <vector>

class QWebSocket;

class SocketIoClient : public QObject {
    Q_OBJECT
public:
    using Json = ::Json;
    // Receives the arguments of one event (a JSON array, possibly empty).
    using Handler = std::function<void(const Json& args)>;
    // Makes an event's arguments into what its listener takes; run where
    // the frame is decoded (on the decoding worker for a large frame), so it
    // must touch nothing but its argument.
    using Reader = std::function<QVariant(const Json& args)>;
    using ReadHandler = std::function<void(const QVariant& read)>;

    // The most one message may hold, in bytes as it travels (UTF-8). A
    // larger one closes the connection (WebSocket close code 1009) before
    // it is held whole, and the reconnection goes on. Events here are chat
    // messages, typed by people: 4 MB is a thousand times the longest, and
    // half an answer of the backend client (8 MB), so a message that fits
    // here also fits a history page. The frame was read whole before: 50 MB
    // took the window 0.5 s and 366 MB of memory, 400 MB 8 s and 2.8 GB.
    static constexpr qint64 kMaxMessageBytes = 4 * 1024 * 1024;

    struct Options {
        // http, https, ws or wss origin; http(s) becomes ws(s).
        QUrl url;
        QString path = QStringLiteral("/socket.io/");
        Json auth = Json::object();
        // When set, read at every namespace connect (each attempt) and sent
        // in place of `auth`.
        std::function<Json()> authSource;
        bool reconnection = true;
        int reconnectionDelayMs = 1000;
        int reconnectionDelayMaxMs = 5000;
        double randomizationFactor = 0.5;
        // The random draw in [0, 1) that spreads each back-off delay; empty
        // uses the system's generator. Tests fix it.
        std::function<double()> random;
        // How long one attempt may take until the namespace is connected.
        int timeoutMs = 20000;
        // One line of diagnostics; never handed a payload.
        std::function<void(const QString&)> log;
        // The most one incoming message may hold (see kMaxMessageBytes).
        qint64 maxMessageBytes = kMaxMessageBytes;
    };

    explicit SocketIoClient(Options options, QObject* parent = nullptr);
    ~SocketIoClient() override;

    // Drops the events waiting in the send buffer.
    void clearSendBuffer() { m_sendBuffer.clear(); }

    // Opens the connection unless it is open or opening; after a refused
    // namespace connect, asks for the namespace again. Returns at once.
    void connectToServer();
    // Leaves the namespace (disconnect packet when connected) and closes the
    // connection; no reconnection follows until connectToServer.
    void disconnectFromServer();

    // Sends an event with its arguments. While the namespace is not
    // connected it waits in the send buffer, flushed in order on connect.
    void emitEvent(const QString& name, const Json& args = Json::array());

    // Listeners of incoming events, removed by the id that `on` returns.
    int on(const QString& event, Handler handler);
    // A listener whose arguments are first made into a value by `read`,
    // where the frame is decoded: for a large frame on the decoding worker,
    // so the window's thread only hands the value over. Called in the
    // order the frames came, as the other listeners are.
    int on(const QString& event, Reader read, ReadHandler handler);
    void off(int id);

    void setAuth(const Json& auth) { m_options.auth = auth; }
    // The auth map the next namespace connect carries.
    Json auth() const { return m_options.authSource ? m_options.authSource() : m_options.auth; }
    const Options& options() const { return m_options; }
    bool isConnected() const { return m_state == State::Connected; }
    // Attempts made since the last successful connection.
    int reconnectAttempts() const { return m_attempts; }
    int bufferedCount() const { return int(m_sendBuffer.size()); }
    QUrl endpoint() const;

    // The delay before reconnection attempt `attempt` (0 = first): base
    // times 2^attempt, spread by the randomisation factor, capped at the
    // maximum. `unit` in [0, 1) is the random draw.
    static int backoffDelay(int attempt, int baseMs, int maxMs, double randomization, double unit);

    // A message frame of this many characters or more is decoded on a
    // worker thread, so that the window keeps turning (a 1.4 MB frame takes
    // some 90 ms to read); frames are still handled one at a time in the
    // order they came, the ones behind it waiting for it.
    static constexpr qsizetype kDecodeOnWorkerFrom = 128 * 1024;
    // Tests: called on the thread that decodes a large frame, before it
    // does; an empty function removes it.
    static void setWorkerDecodeProbeForTests(std::function<void()> probe);

signals:
    // The namespace connection is established.
    void connected();
    // The namespace connection was lost or closed ("io client disconnect",
    // "io server disconnect", "transport close", "ping timeout", ...).
    void disconnected(const QString& reason);
    // The server refused the namespace connect; its error data.
    void connectError(const QString& message);
    // The underlying connection failed (an attempt, or a time-out).
    void error(const QString& message);
    // A reconnection attempt is scheduled after `delayMs`.
    void reconnecting(int attempt, int delayMs);

private:
    enum class State { Closed, Opening, Open, Connected };

    void open();
    void closeTransport(bool graceful = true);
    void onTextMessage(const QString& text);
    void onEnginePacket(const QString& text);
    // What a frame's decoding on a worker gave: the packet, and for an
    // event the values its reading listeners' readers made (by listener id).
    struct DecodedFrame {
        socketio::DecodedPacket decoded;
        std::vector<std::pair<int, QVariant>> read;
    };
    void onSocketPacket(QStringView text, std::optional<DecodedFrame> decoded = std::nullopt);
    // Frames in the order they came: one that is being decoded on a worker
    // holds the ones behind it.
    void takeFrame(const QString& text);
    void handleFrames();
    void handleFrame(const QString& text, std::optional<DecodedFrame> decoded);
    void dropFrames();
    void onTransportClosed(const QString& reason);
    void onNamespaceConnected();
    void scheduleReconnect();
    void sendConnect();
    void sendRaw(const QString& text);
    void dropped(const char* why, qsizetype size);
    // Whether `ws` was closed for a message over the limit (logged).
    bool tooLarge(QWebSocket* ws);
    void log(const QString& line) const;

    Options m_options;
    QPointer<QWebSocket> m_ws;
    State m_state = State::Closed;
    bool m_wanted = false;           // connect asked for and not disconnected since
    bool m_awaitingConnect = false;  // namespace connect sent, no answer yet
    int m_attempts = 0;
    int m_pingWindowMs = 0;
    QTimer m_pingTimer;              // interval + timeout without a ping closes
    QTimer m_timeoutTimer;           // an attempt that takes too long
    QTimer m_reconnectTimer;
    std::vector<QString> m_sendBuffer;
    struct Frame {
        QString text;
        QFutureWatcher<DecodedFrame>* decoding = nullptr;   // a large frame's decoding
    };
    std::deque<Frame> m_frames;
    bool m_handlingFrames = false;
    struct Listener {
        int id;
        QString event;
        Handler handler;
        Reader read;               // set for a reading listener
        ReadHandler readHandler;
    };
    std::vector<Listener> m_listeners;
    int m_nextListenerId = 1;
};
