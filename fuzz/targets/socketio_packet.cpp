// The Engine.IO / Socket.IO packet reader of the realtime connection
// (socketio/socketio_packet), over text frames as the WebSocket hands them
// over (UTF-8 decoded).
//
// What must hold: an Engine.IO packet writes back to its frame; a Socket.IO
// packet that is read writes to a text that reads as the same packet, and
// writing that again gives the same text; a refused packet still names its
// type when the type character is known; an open packet gives a ping window
// of at least 1 ms that covers both its values.

#include "fuzz_check.h"
#include "socketio/socketio_packet.h"

#include <QString>
#include <climits>
#include <cstdint>

using namespace socketio;

namespace {

void checkSocketPacket(QStringView text)
{
    const DecodedPacket first = decodeSocketPacket(text);
    if (text.isEmpty()) {
        FUZZ_CHECK(first.error == DecodeError::Empty);
        return;
    }
    const char16_t type = text.front().unicode();
    const bool knownType = type >= u'0' && type <= u'6';
    FUZZ_CHECK(knownType == (first.error != DecodeError::UnknownType));
    if (knownType)
        FUZZ_CHECK(first.packet.type == PacketType(type));
    if (!first.ok())
        return;
    FUZZ_CHECK(first.packet.nsp.startsWith(u'/'));
    FUZZ_CHECK(!first.packet.nsp.contains(u','));

    const QString written = encodeSocketPacket(first.packet);
    const DecodedPacket second = decodeSocketPacket(written);
    FUZZ_CHECK(second.ok());
    FUZZ_CHECK(second.packet == first.packet);
    FUZZ_CHECK(encodeSocketPacket(second.packet) == written);
}

void checkOpenData(QStringView data)
{
    const std::optional<EngineOpen> open = decodeOpenData(data);
    if (!open)
        return;
    FUZZ_CHECK(open->pingIntervalMs >= 0 && open->pingTimeoutMs >= 0);
    const int window = open->pingWindowMs();
    FUZZ_CHECK(window >= 1);
    FUZZ_CHECK(window >= open->pingIntervalMs && window >= open->pingTimeoutMs);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString frame = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<EnginePacket> engine = decodeEnginePacket(frame);
    const bool knownType = !frame.isEmpty() && frame.front() >= u'0' && frame.front() <= u'6';
    FUZZ_CHECK(engine.has_value() == knownType);
    if (engine) {
        FUZZ_CHECK(encodeEnginePacket(*engine) == frame);
        if (engine->type == EngineType::Open)
            checkOpenData(engine->data);
        if (engine->type == EngineType::Message)
            checkSocketPacket(engine->data);
    }
    // The same text as a Socket.IO packet of its own.
    checkSocketPacket(frame);
    return 0;
}
