#include "helpers/json_depth.h"
#include "vendrova/json.h"

#include <cstring>

bool jsonTooDeep(std::string_view text)
{
    const char* p = text.data();
    const char* const end = p + text.size();
    int depth = 0;
    while (p < end) {
        switch (*p) {
        case '"': {
            // Skip the text: its end is the next quote not escaped by an odd
            // run of backslashes. A text without its end nests no further.
            const char* q = p + 1;
            for (;;) {
                q = static_cast<const char*>(std::memchr(q, '"', size_t(end - q)));
                if (!q)
                    return false;
                // Walk back over the backslashes just before the quote. In "a\\" the two escape
                // each other (q - b is 2, even), so the quote ends the text. In "a\" the one
                // backslash (odd) escapes the quote, and the search goes on after it.
                const char* b = q;
                while (b > p + 1 && b[-1] == '\\')
                    --b;
                if ((q - b) % 2 == 0)
                    break;
                ++q;
            }
            p = q + 1;
            continue;
        }
        case '[':
        case '{':
            // Checked on each opener, so the 129th nested bracket returns at once without reading
            // the rest of the text.
            if (++depth > kJsonMaxDepth)
                return true;
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
        ++p;
    }
    return false;
}

QString jsonTooDeepMessage()
{
    return QStringLiteral("the JSON text nests deeper than %1 levels").arg(kJsonMaxDepth);
}

Json parseJsonOrDiscarded(std::string_view text)
{
    if (jsonTooDeep(text))
        return Json(Json::value_t::discarded);
    // With exceptions off (the false), a parse error gives a discarded value instead of throwing.
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

QJsonDocument parseQtJsonOrNull(QByteArrayView text)
{
    if (jsonTooDeep(std::string_view(text.data(), size_t(text.size()))))
        return {};
    return QJsonDocument::fromJson(text.toByteArray());
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The code unit of "\uXXXX" at `at` (pointing at the backslash), or -1.
int escapedUnit(std::string_view text, size_t at)
{
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u')
        return -1;
    int unit = 0;
    for (size_t i = at + 2; i < at + 6; ++i) {
        const int h = hexValue(text[i]);
        if (h < 0)
            return -1;
        unit = unit * 16 + h;
    }
    return unit;
}

// The length of the well-formed UTF-8 sequence at `at`, or 0.
size_t utf8Length(std::string_view text, size_t at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char b0 = byte(at);
    size_t n = 0;
    unsigned lo = 0x80, hi = 0xBF;
    // Lead bytes C0, C1 and F5 to FF, and bare continuation bytes, start no sequence. A tighter
    // second-byte bound refuses overlong forms after E0 and F0 and code points past U+10FFFF after
    // F4.
    if (b0 >= 0xC2 && b0 <= 0xDF)
        n = 2;
    else if (b0 >= 0xE0 && b0 <= 0xEF) {
        n = 3;
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F;   // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        n = 4;
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        return 0;
    }
    if (at + n > text.size())
        return 0;
    for (size_t i = 1; i < n; ++i) {
        const unsigned char b = byte(at + i);
        const unsigned l = i == 1 ? lo : 0x80, h = i == 1 ? hi : 0xBF;
        if (b < l || b > h)
            return 0;
    }
    return n;
}

} // namespace

std::optional<std::string> mendJsonTexts(std::string_view text)
{
    static constexpr std::string_view kReplacement = "\\ufffd";
    std::string out;
    bool mended = false;
    bool inText = false;
    size_t copied = 0;   // text[copied..i) still to copy
    // Appends the pending span text[copied, from), writes the six-character escape in place of
    // `length` bytes and moves copied past them.
    const auto replace = [&](size_t from, size_t length) {
        out.append(text.substr(copied, from - copied));
        out.append(kReplacement);
        copied = from + length;
        mended = true;
    };
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!inText) {
            if (c == '"')
                inText = true;
            ++i;
            continue;
        }
        if (c == '"') {
            inText = false;
            ++i;
        } else if (c == '\\') {
            const int unit = escapedUnit(text, i);
            if (unit >= 0xD800 && unit <= 0xDBFF) {
                const int next = escapedUnit(text, i + 6);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    i += 12;
                } else {
                    replace(i, 6);
                    i += 6;
                }
            } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
                replace(i, 6);
                i += 6;
            } else {
                i += 2;   // any other escape: its own characters are plain
            }
        } else if (c < 0x80) {
            ++i;
        } else if (const size_t n = utf8Length(text, i)) {
            i += n;
        } else {
            // A byte that starts no well-formed sequence, such as a lone 0xFF or 0xC3 at the very
            // end, becomes one six-character escape.
            replace(i, 1);
            ++i;
        }
    }
    // Until the tail is appended, out holds only part of the text.
    if (!mended)
        return std::nullopt;
    out.append(text.substr(copied));
    return out;
}
