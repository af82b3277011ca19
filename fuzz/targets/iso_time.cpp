// The one reader of ISO-8601 times from outside (core/iso_time).
//
// What must hold: a text that is read gives a valid time; written out in
// ISO form (as UTC, and with the offset it was read with) and read again it
// is the same instant; the QString overload reads valid UTF-8 exactly as the
// byte overload does; a zone-less text is UTC unless the caller names
// another zone, and a text with a zone is the same instant whatever the
// caller names.

#include "core/iso_time.h"
#include "fuzz_check.h"

#include <QString>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<QDateTime> parsed = parseIsoTime(text);
    const std::optional<QDateTime> local = parseIsoTime(text, Qt::LocalTime);
    // Whether a text is a time does not depend on the zone it defaults to.
    FUZZ_CHECK(parsed.has_value() == local.has_value());

    const QByteArray bytes(text.data(), qsizetype(text.size()));
    const QString utf16 = QString::fromUtf8(bytes);
    if (utf16.toUtf8() == bytes) {
        const std::optional<QDateTime> viaString = parseIsoTime(utf16);
        FUZZ_CHECK(viaString.has_value() == parsed.has_value());
        if (parsed)
            FUZZ_CHECK(*viaString == *parsed);
    }
    if (!parsed)
        return 0;

    FUZZ_CHECK(parsed->isValid());
    FUZZ_CHECK(parsed->timeSpec() == Qt::UTC || parsed->timeSpec() == Qt::OffsetFromUTC);
    const qint64 instant = parsed->toMSecsSinceEpoch();

    const QDateTime utc = parsed->toUTC();
    FUZZ_CHECK(utc.isValid() && utc.timeSpec() == Qt::UTC);
    const std::optional<QDateTime> again = parseIsoTime(utc.toString(Qt::ISODateWithMs));
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->toMSecsSinceEpoch() == instant);

    const std::optional<QDateTime> withOffset = parseIsoTime(parsed->toString(Qt::ISODateWithMs));
    FUZZ_CHECK(withOffset.has_value());
    FUZZ_CHECK(withOffset->toMSecsSinceEpoch() == instant);

    if (local->timeSpec() == Qt::LocalTime) {
        // Zone-less: the same wall-clock reading, taken as UTC by default.
        FUZZ_CHECK(parsed->timeSpec() == Qt::UTC);
        FUZZ_CHECK(local->date() == parsed->date() && local->time() == parsed->time());
    } else {
        // A text with a zone names one instant, whatever the default zone.
        FUZZ_CHECK(local->toMSecsSinceEpoch() == instant && local->timeSpec() == parsed->timeSpec());
    }
    return 0;
}
