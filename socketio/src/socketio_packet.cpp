/*
 * Encodes and decodes two layers of text frames. In the outer frame, a single type character is
 * followed by raw data. The inner packet carries a type character, an optional attachment count, a
 * namespace, an acknowledgement id and a JSON payload, in that order. All JSON text goes through
 * parsePayload, which refuses deeply nested input and otherwise calls nlohmann::json with
 * exceptions off, so every failure becomes a discarded value instead of a throw.
 * decodeSocketPacket stops at the first bad field and then checks that the payload's shape suits
 * the packet type. encodeSocketPacket writes the fields back in the order the decoder reads them.
 */
#include "socketio/socketio_packet.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace socketio {

namespace {

// Deepest bracket nesting that is accepted; one more level makes tooDeep report true.
constexpr int kMaxDepth = 64;

// Scans the text once, counting '[' and '{' against ']' and '}' only outside string literals.
// Inside a string, a backslash skips the next character, so an escaped quote does not end the
// string. It stops at the first opening bracket that takes the depth past kMaxDepth: 64 nested '['
// pass and a 65th returns true. Brackets inside strings, such as "[[[", never count.
bool tooDeep(QStringView text)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (QChar c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == u'\\')
                escaped = true;
            else if (c == u'"')
                inString = false;
        } else if (c == u'"') {
            inString = true;
        } else if (c == u'[' || c == u'{') {
            if (++depth > kMaxDepth)
                return true;
        } else if (c == u']' || c == u'}') {
            --depth;
        }
    }
    return false;
}

// Only ASCII '0' to '9' count as digits, so any other character ends an attachment count or an ack
// id.
bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// A discarded value is accepted for every type except the four that must carry an argument array.
// Otherwise Connect takes an object, ConnectError an object or a string, the event and ack types
// an array, and Disconnect no value at all. The final return covers values outside the listed
// enumerators.
bool payloadAllowed(PacketType type, const Json& data)
{
    if (data.is_discarded())
        return type != PacketType::Event && type != PacketType::BinaryEvent && type != PacketType::Ack
            && type != PacketType::BinaryAck;
    switch (type) {
    case PacketType::Connect:
        return data.is_object();
    case PacketType::Disconnect:
        return false;
    case PacketType::ConnectError:
        return data.is_object() || data.is_string();
    case PacketType::Event:
    case PacketType::BinaryEvent:
    case PacketType::Ack:
    case PacketType::BinaryAck:
        return data.is_array();
    }
    return false;
}

} // namespace

// Returns a discarded value on excessive nesting or on any syntax error, since parse runs without
// a callback and with exceptions off; callers test is_discarded() instead of catching.
Json parsePayload(QStringView text)
{
    if (tooDeep(text))
        return Json(Json::value_t::discarded);
    return Json::parse(text.toUtf8().toStdString(), nullptr, false);
}

// Writes compact output with no indentation and keeps non-ASCII characters unescaped; invalid
// UTF-8 inside strings is replaced instead of throwing.
QString dumpPayload(const Json& value)
{
    return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::optional<EnginePacket> decodeEnginePacket(QStringView frame)
{
    if (frame.isEmpty())
        return std::nullopt;
    // The type is the first character itself: '0' to '6' are kept as their character code, which
    // encodeEnginePacket turns back into the same character.
    const char16_t type = frame.front().unicode();
    if (type < u'0' || type > u'6')
        return std::nullopt;
    return EnginePacket{EngineType(type), frame.mid(1).toString()};
}

namespace {
// Converts a JSON integer to milliseconds within 0 to INT_MAX. Unsigned values are only capped
// above, while signed ones are also floored at 0, so -5 gives 0 and 5000000000 gives 2147483647.
int cappedMs(const Json& v)
{
    if (v.is_number_unsigned())
        return int(std::min<std::uint64_t>(v.get<std::uint64_t>(), std::uint64_t(std::numeric_limits<int>::max())));
    return int(std::clamp<std::int64_t>(v.get<std::int64_t>(), 0, std::numeric_limits<int>::max()));
}
} // namespace

// Adds the two values in 64 bits so large ints cannot overflow, then holds the sum to 1..INT_MAX;
// 25000 + 20000 gives 45000, and two zeros give 1.
int EngineOpen::pingWindowMs() const
{
    const std::int64_t sum = std::int64_t(pingIntervalMs) + std::int64_t(pingTimeoutMs);
    return int(std::clamp<std::int64_t>(sum, 1, std::numeric_limits<int>::max()));
}

// Needs an object with both pingInterval and pingTimeout as integers; a missing key, a float or a
// string rejects the whole handshake.
std::optional<EngineOpen> decodeOpenData(QStringView data)
{
    const Json open = parsePayload(data);
    if (!open.is_object())
        return std::nullopt;
    const auto interval = open.find("pingInterval");
    const auto timeout = open.find("pingTimeout");
    if (interval == open.end() || !interval->is_number_integer() || timeout == open.end()
        || !timeout->is_number_integer())
        return std::nullopt;
    return EngineOpen{cappedMs(*interval), cappedMs(*timeout)};
}

QString encodeEnginePacket(const EnginePacket& packet)
{
    return QChar(char16_t(packet.type)) + packet.data;
}

// Compares the payloads only when both packets have one; two packets without payload are equal
// whatever their stored data holds.
bool SocketPacket::operator==(const SocketPacket& other) const
{
    if (type != other.type || nsp != other.nsp || attachments != other.attachments || ackId != other.ackId
        || hasData() != other.hasData())
        return false;
    return !hasData() || data == other.data;
}

// Reads the fields in a fixed order: the type character, then for binary types the attachment
// count and '-', then the namespace up to ',', the ack id digits and finally the JSON. For a
// binary type character followed by 3-/admin,12["x"], attachments is "3", nsp "/admin", ackId "12"
// and data the array. The first failure sets error and returns at once, so later fields stay
// unset.
DecodedPacket decodeSocketPacket(QStringView text)
{
    DecodedPacket out;
    if (text.isEmpty()) {
        out.error = DecodeError::Empty;
        return out;
    }
    const char16_t type = text.front().unicode();
    if (type < u'0' || type > u'6') {
        out.error = DecodeError::UnknownType;
        return out;
    }
    SocketPacket& p = out.packet;
    p.type = PacketType(type);
    QStringView rest = text.mid(1);
    if (p.type == PacketType::BinaryEvent || p.type == PacketType::BinaryAck) {
        qsizetype n = 0;
        while (n < rest.size() && isDigit(rest[n]))
            ++n;
        // A binary type needs at least one digit followed by '-'; text that ends after the digits,
        // or has any other character there, is malformed.
        if (n == 0 || n >= rest.size() || rest[n] != u'-') {
            out.error = DecodeError::Malformed;
            return out;
        }
        p.attachments = rest.left(n).toString();
        rest = rest.mid(n + 1);
    }
    // An optional namespace ("/name,").
    if (rest.startsWith(u'/')) {
        const qsizetype comma = rest.indexOf(u',');
        // Without a comma, the rest of the text is the namespace and nothing follows it.
        p.nsp = (comma < 0 ? rest : rest.left(comma)).toString();
        rest = comma < 0 ? QStringView() : rest.mid(comma + 1);
    }
    // An optional acknowledgement id.
    qsizetype digits = 0;
    while (digits < rest.size() && isDigit(rest[digits]))
        ++digits;
    // Zero digits leave ackId empty, which encodeSocketPacket writes as nothing.
    p.ackId = rest.left(digits).toString();
    rest = rest.mid(digits);
    if (!rest.isEmpty()) {
        p.data = parsePayload(rest);
        if (p.data.is_discarded()) {
            out.error = DecodeError::Malformed;
            return out;
        }
    }
    // Also runs when no payload text was present, so an event without an array is refused here.
    if (!payloadAllowed(p.type, p.data))
        out.error = DecodeError::Malformed;
    return out;
}

// The namespace "/" is left out together with its comma, and the payload is appended only when
// hasData() holds.
QString encodeSocketPacket(const SocketPacket& packet)
{
    QString text(QChar(char16_t(packet.type)));
    if (packet.type == PacketType::BinaryEvent || packet.type == PacketType::BinaryAck)
        text += packet.attachments + u'-';
    if (packet.nsp != u"/")
        text += packet.nsp + u',';
    text += packet.ackId;
    if (packet.hasData())
        text += dumpPayload(packet.data);
    return text;
}

} // namespace socketio
