#pragma once
// The packets of Engine.IO (protocol 4) and Socket.IO (protocol 5) text
// frames: reading and writing, nothing else (SocketIoClient acts on them).
//
// Engine.IO: one character of type, then the data ("4" + a Socket.IO
// packet for a message). Socket.IO: one character of type, for a binary
// packet the attachment count and "-", an optional namespace ("/name,"), an
// optional acknowledgement id (digits) and an optional JSON payload.

#include <QString>
#include <QStringView>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <optional>

namespace socketio {

using Json = ::Json;

enum class EngineType : char16_t {
    Open = u'0', Close = u'1', Ping = u'2', Pong = u'3', Message = u'4', Upgrade = u'5', Noop = u'6',
};

struct EnginePacket {
    EngineType type = EngineType::Noop;
    QString data;
    bool operator==(const EnginePacket&) const = default;
};

// Nothing for an empty frame or an unknown type.
std::optional<EnginePacket> decodeEnginePacket(QStringView frame);
QString encodeEnginePacket(const EnginePacket& packet);

// The data of the open packet: the server's ping interval and time-out.
struct EngineOpen {
    int pingIntervalMs = 0;
    int pingTimeoutMs = 0;
    // How long the connection may stay silent: interval plus time-out, at
    // least 1 ms, at most INT_MAX (values that do not fit are capped).
    int pingWindowMs() const;
};
// Nothing unless the data is an object with integer "pingInterval" and
// "pingTimeout"; negative values read as 0, larger than INT_MAX as INT_MAX.
std::optional<EngineOpen> decodeOpenData(QStringView data);

enum class PacketType : char16_t {
    Connect = u'0', Disconnect = u'1', Event = u'2', Ack = u'3', ConnectError = u'4', BinaryEvent = u'5',
    BinaryAck = u'6',
};

struct SocketPacket {
    PacketType type = PacketType::Connect;
    QString nsp = QStringLiteral("/");
    QString attachments;   // binary packets: the count's digits
    QString ackId;         // digits; empty when none
    // The payload; a discarded value when the packet carries none.
    Json data = Json(Json::value_t::discarded);

    bool hasData() const { return !data.is_discarded(); }
    bool operator==(const SocketPacket& other) const;
};

enum class DecodeError {
    None,
    Empty,          // no type character
    UnknownType,    // not one of the seven types
    Malformed,      // attachments, payload (not JSON, nested too deep, or of
                    // a shape the type does not allow) or trailing text
};

struct DecodedPacket {
    // Its type and namespace are filled in as far as they could be read,
    // also when `error` is set.
    SocketPacket packet;
    DecodeError error = DecodeError::None;
    bool ok() const { return error == DecodeError::None; }
};

// The payload a type allows (Socket.IO's rules): connect an object or none;
// disconnect none; connect error an object or a text; events and
// acknowledgements a list.
DecodedPacket decodeSocketPacket(QStringView text);
QString encodeSocketPacket(const SocketPacket& packet);

// JSON text to a value; discarded when it is not JSON or nests deeper than
// 64 levels (copying and writing a value recurse once per level: a hostile
// frame must not exhaust the stack).
Json parsePayload(QStringView text);
// The value as compact JSON text (invalid UTF-8 replaced).
QString dumpPayload(const Json& value);

} // namespace socketio
