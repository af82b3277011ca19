/*
 * Reads one row's JSON text in a single forward pass, checking the syntax the general decoder
 * checks, and fills a slot only for each member whose key matches a requested name. scan walks the
 * top-level object and hands each member to value, which dispatches to text, number or nested.
 * nested recurses through value with a null slot, so inner values are only checked. All these
 * methods share the cursor p and the end m_end, and each returns false at the first byte it is not
 * sure of. While a read member is scanned, m_track and m_plain record whether compactText may
 * later shorten its nested text by dropping blanks.
 */
#include "services/sync/pull_row_scanner.h"

#include "api/api_types.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace PullScan {

namespace {

// Nested values deeper than this are left to the general decoder.
constexpr int kMaxDepth = 64;

// What a byte inside a text is: 0 itself, 1 the closing quote, 2 an escape,
// 3 a control character (a fault), 4 the start of a multi-byte character.
constexpr std::array<std::uint8_t, 256> kTextClass = [] {
    std::array<std::uint8_t, 256> t{};
    for (int c = 0; c < 0x20; ++c)
        t[c] = 3;
    t['"'] = 1;
    t['\\'] = 2;
    // Every byte from 0x80 up goes to utf8Length, which decides how many bytes the character takes
    // or whether it is malformed.
    for (int c = 0x80; c < 0x100; ++c)
        t[c] = 4;
    return t;
}();

bool isBlank(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// True only when p lies before end and its byte is within lo..hi, so utf8Length can probe past the
// text's end without reading there.
bool within(const char* p, const char* end, unsigned lo, unsigned hi)
{
    if (p >= end)
        return false;
    const unsigned c = static_cast<unsigned char>(*p);
    return c >= lo && c <= hi;
}

// The length of the well-formed UTF-8 character at p (the ranges the
// general decoder accepts), 0 when it is not one.
int utf8Length(const char* p, const char* end)
{
    const unsigned c = static_cast<unsigned char>(*p);
    // Two-byte leads start at 0xC2, because 0xC0 and 0xC1 could only begin overlong forms, so
    // those fall through to 0.
    if (c >= 0xC2 && c <= 0xDF)
        return within(p + 1, end, 0x80, 0xBF) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        // After 0xE0 the second byte must be at least 0xA0, ruling out overlong forms. After 0xED
        // it must be at most 0x9F, ruling out surrogates.
        const unsigned lo = c == 0xE0 ? 0xA0 : 0x80;
        const unsigned hi = c == 0xED ? 0x9F : 0xBF;
        return within(p + 1, end, lo, hi) && within(p + 2, end, 0x80, 0xBF) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        // A 0xF0 lead needs a second byte of at least 0x90, and a 0xF4 lead one of at most 0x8F.
        // This keeps code points between U+10000 and U+10FFFF.
        const unsigned lo = c == 0xF0 ? 0x90 : 0x80;
        const unsigned hi = c == 0xF4 ? 0x8F : 0xBF;
        return within(p + 1, end, lo, hi) && within(p + 2, end, 0x80, 0xBF) && within(p + 3, end, 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The four hex digits at p, or -1.
int hex4(const char* p, const char* end)
{
    // With fewer than four bytes left there is no full escape value, and the loop never reads past
    // end.
    if (end - p < 4)
        return -1;
    int v = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = p[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return -1;
        // For example, "00e9" gives 0, then 0, then 14, then 14*16+9 = 233.
        v = v * 16 + d;
    }
    return v;
}

void appendUtf8(std::string& out, std::uint32_t cp)
{
    // Picks one to four bytes by range. For example, 233 (below 0x800) gives 0xC0|3 = 0xC3, then
    // 0x80|41 = 0xA9.
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// The text of a checked, escaped text's bytes.
std::string unescape(std::string_view raw)
{
    std::string out;
    // The output never outgrows the input, since each escape is at least as long as the UTF-8
    // bytes it stands for.
    out.reserve(raw.size());
    const char* p = raw.data();
    const char* end = p + raw.size();
    while (p < end) {
        // memchr jumps to the next backslash, and the bytes before it are copied as one run.
        const char* b = static_cast<const char*>(std::memchr(p, '\\', size_t(end - p)));
        if (!b) {
            out.append(p, end);
            break;
        }
        out.append(p, b);
        // b[1] exists because text refuses a backslash with nothing after it.
        const char e = b[1];
        p = b + 2;
        switch (e) {
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            std::uint32_t cp = std::uint32_t(hex4(p, end));
            p += 4;
            if (cp >= 0xD800 && cp <= 0xDBFF) {
                const std::uint32_t low = std::uint32_t(hex4(p + 2, end));
                p += 6;
                cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            }
            appendUtf8(out, cp);
            break;
        }
        default: out += e; // '"', '\\', '/'
        }
    }
    return out;
}

} // namespace

QByteArray compactText(const Value& v)
{
    if (!v.plainNested) {
        // Only the general decoder knows how it writes a fraction.
        const std::string dumped = Json::parse(v.text.begin(), v.text.end()).dump();
        return QByteArray(dumped.data(), qsizetype(dumped.size()));
    }
    QByteArray out;
    out.reserve(qsizetype(v.text.size()));
    const char* p = v.text.data();
    const char* end = p + v.text.size();
    const char* run = p;   // the start of the bytes not yet copied
    while (p < end) {
        const char c = *p;
        if (c == '"') {
            // A text as it stands, escapes and all.
            ++p;
            // scan already checked the text, so a closing quote always follows. Skipping two bytes
            // at each backslash keeps an escaped quote from ending it.
            while (*p != '"')
                p += *p == '\\' ? 2 : 1;
            ++p;
        } else if (isBlank(c)) {
            out.append(run, qsizetype(p - run));
            run = ++p;
        } else {
            ++p;
        }
    }
    out.append(run, qsizetype(end - run));
    return out;
}

RowScanner::RowScanner(const std::vector<const char*>& names)
{
    for (const char* n : names)
        m_names.emplace_back(n);
    // One slot and one presence flag per name, indexed as names are, so slotOf's result indexes
    // both.
    m_slots.resize(m_names.size());
    m_present.resize(m_names.size());
    // Sized once: a list of an outer object stays where it is while inner
    // ones are read.
    m_keys.resize(std::size_t(kMaxDepth) + 2);
}

bool RowScanner::scan(const char* begin, const char* end)
{
    p = begin;
    m_end = end;
    m_next = 0;
    // Only the flags are cleared. Slots keep their old values, but member reads only flagged
    // slots.
    std::fill(m_present.begin(), m_present.end(), 0);
    // blanks returning false means the text ended, which also guards the read of *p.
    if (!blanks() || *p != '{')
        return false;
    ++p;
    if (!blanks())
        return false;
    if (*p == '}') {
        ++p;
    } else {
        for (;;) {
            if (*p != '"')
                return false;
            std::string_view key;
            bool escaped = false;
            if (!text(key, escaped) || escaped)
                return false;   // an escaped key may still name a member: the general way tells
            if (!blanks() || *p != ':')
                return false;
            ++p;
            if (!blanks())
                return false;
            // An unknown key gets names.size(), so out stays null and its value is only checked.
            const std::size_t slot = slotOf(key);
            Value* out = nullptr;
            if (slot < m_slots.size()) {
                out = &m_slots[slot];
                m_present[slot] = 1;
            }
            // m_track is on only while a requested member is read, so nested keeps key lists only
            // then. m_plain restarts for each member.
            m_track = out != nullptr;
            m_plain = true;
            const bool read = value(out, 1);
            m_track = false;
            if (!read)
                return false;
            if (out && out->kind == Kind::Nested)
                out->plainNested = m_plain;
            const After next = after('}');
            if (next == After::Fault)
                return false;
            if (next == After::Closed)
                break;
        }
    }
    blanks();
    // Any byte other than a blank after the closing brace makes the row unsure.
    return p == m_end;
}

// Skips blanks; false at the end of the text.
bool RowScanner::blanks()
{
    while (p < m_end && isBlank(*p))
        ++p;
    return p < m_end;
}

bool RowScanner::text(std::string_view& raw, bool& escaped)
{
    // Called with p on the opening quote. raw excludes both quotes and keeps escapes as written.
    const char* start = ++p;
    escaped = false;
    for (;;) {
        // Plain characters, four at a time where they lie.
        while (m_end - p >= 4 && kTextClass[static_cast<unsigned char>(p[0])] == 0
               && kTextClass[static_cast<unsigned char>(p[1])] == 0 && kTextClass[static_cast<unsigned char>(p[2])] == 0
               && kTextClass[static_cast<unsigned char>(p[3])] == 0)
            p += 4;
        // Reaching the end before a closing quote means the text is unterminated.
        if (p >= m_end)
            return false;
        switch (kTextClass[static_cast<unsigned char>(*p)]) {
        case 0:
            ++p;
            break;
        case 1:
            raw = std::string_view(start, std::size_t(p - start));
            ++p;
            return true;
        case 2: {
            escaped = true;
            // A backslash as the last byte leaves no escape letter to read.
            if (m_end - p < 2)
                return false;
            switch (p[1]) {
            case '"':
            case '\\':
            case 'b':
            case 'f':
            case 'n':
            case 'r':
            case 't':
                // These escapes are written back as they stand, so m_plain keeps its value.
                p += 2;
                break;
            case '/':
                m_plain = false;   // written back as "/"
                p += 2;
                break;
            case 'u': {
                m_plain = false;   // written back as the character
                const int cp = hex4(p + 2, m_end);
                if (cp < 0)
                    return false;
                p += 6;
                if (cp >= 0xD800 && cp <= 0xDBFF) {
                    if (m_end - p < 6 || p[0] != '\\' || p[1] != 'u')
                        return false;
                    const int low = hex4(p + 2, m_end);
                    // A hex4 result of -1 also falls outside this range and fails.
                    if (low < 0xDC00 || low > 0xDFFF)
                        return false;
                    p += 6;
                } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
                    return false;
                }
                break;
            }
            default:
                return false;
            }
            break;
        }
        case 3:
            return false;
        default: {
            const int n = utf8Length(p, m_end);
            if (!n)
                return false;
            p += n;
        }
        }
    }
}

bool RowScanner::number(Value* out)
{
    const char* s = p;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    if (p >= m_end)
        return false;
    // A leading zero takes one digit only. In "01", p stops on '1' and the caller's after() then
    // fails.
    if (*p == '0') {
        ++p;
    } else if (*p >= '1' && *p <= '9') {
        while (p < m_end && isDigit(*p))
            ++p;
    } else {
        return false;
    }
    const char* wholeEnd = p;
    bool fraction = false;
    if (p < m_end && *p == '.') {
        const char* d = ++p;
        while (p < m_end && isDigit(*p))
            ++p;
        // A dot needs at least one digit after it, so "1." fails.
        if (p == d)
            return false;
        fraction = true;
    }
    if (p < m_end && (*p == 'e' || *p == 'E')) {
        ++p;
        if (p < m_end && (*p == '+' || *p == '-'))
            ++p;
        const char* d = p;
        while (p < m_end && isDigit(*p))
            ++p;
        if (p == d)
            return false;
        fraction = true;
    }
    if (!fraction) {
        const char* digits = s + (negative ? 1 : 0);
        // Longer ones may not fit 64 bits: the general decoder reads them.
        if (wholeEnd - digits > 18)
            return false;
        if (negative && *digits == '0')
            m_plain = false;   // "-0" is written "0"
        if (out) {
            // At most 18 digits, for example 999999999999999999, stays below 2^63−1 (about
            // 9.22e18), so v cannot overflow.
            std::int64_t v = 0;
            for (const char* d = digits; d < wholeEnd; ++d)
                v = v * 10 + (*d - '0');
            out->kind = Kind::Integer;
            out->integer = negative ? -v : v;
        }
        return true;
    }
    m_plain = false;
    // Correctly rounded, as the general decoder's strtod; a value out of
    // range (which that decoder refuses or flushes) is left to it.
    double d = 0;
    // from_chars rereads the span from s, sign included. end != p catches any disagreement about
    // where the number ends.
    const auto [end, ec] = std::from_chars(s, p, d);
    if (ec != std::errc() || end != p || !std::isfinite(d))
        return false;
    if (out) {
        out->kind = Kind::Real;
        out->real = d;
    }
    return true;
}

bool RowScanner::value(Value* out, int depth)
{
    // p is always on a non-blank byte here, since every caller calls blanks first and returns when
    // it gives false.
    switch (*p) {
    case '"': {
        std::string_view raw;
        bool escaped = false;
        if (!text(raw, escaped))
            return false;
        if (out) {
            out->kind = Kind::Text;
            out->inRow = !escaped;
            if (escaped) {
                out->decoded = unescape(raw);
                out->text = out->decoded;
            } else {
                out->text = raw;
            }
        }
        return true;
    }
    case '{':
    case '[': {
        const char* s = p;
        if (!nested(*p, depth))
            return false;
        if (out) {
            out->kind = Kind::Nested;
            // The nested text spans from its opening bracket to just past the matching close, with
            // inner blanks kept.
            out->text = std::string_view(s, std::size_t(p - s));
        }
        return true;
    }
    case 't':
    case 'f':
    case 'n': {
        const std::string_view word = *p == 't' ? std::string_view("true", 4)
            : *p == 'f'                         ? std::string_view("false", 5)
                                                : std::string_view("null", 4);
        // A keyword must be spelled out in full, so a text ending in "nul" fails the length check.
        if (std::size_t(m_end - p) < word.size() || std::memcmp(p, word.data(), word.size()) != 0)
            return false;
        p += word.size();
        if (out) {
            // For null, boolean is set false.
            out->kind = *word.data() == 'n' ? Kind::Null : Kind::Boolean;
            out->boolean = *word.data() == 't';
        }
        return true;
    }
    default:
        if (*p == '-' || isDigit(*p))
            return number(out);
        return false;
    }
}

bool RowScanner::nested(char open, int depth)
{
    // Depth 1 is a member of the row itself. Anything deeper than kMaxDepth is left to the general
    // decoder.
    if (depth > kMaxDepth)
        return false;
    const char close = open == '{' ? '}' : ']';
    ++p;
    if (!blanks())
        return false;
    if (*p == close) {
        ++p;
        return true;
    }
    // The keys met so far in this object, while the value's compact form is
    // still its text without blanks: a repeated key would be written once.
    std::vector<std::string_view>* keys = nullptr;
    if (open == '{' && m_track) {
        // m_keys holds kMaxDepth+2 lists, so each depth that passes the check has its own. Inner
        // objects use deeper lists and leave this one intact.
        keys = &m_keys[std::size_t(depth)];
        keys->clear();
    }
    for (;;) {
        if (open == '{') {
            if (*p != '"')
                return false;
            std::string_view key;
            bool escaped = false;
            if (!text(key, escaped))
                return false;
            // Only escapes written back as they stand are left here, and
            // each stands for one character: equal texts are equal keys.
            if (keys && m_plain) {
                if (std::find(keys->begin(), keys->end(), key) != keys->end())
                    m_plain = false;
                else
                    keys->push_back(key);
            }
            if (!blanks() || *p != ':')
                return false;
            ++p;
            if (!blanks())
                return false;
        }
        // Inner values are never stored, since out is null, but they can still clear m_plain.
        if (!value(nullptr, depth + 1))
            return false;
        const After next = after(close);
        // More loops to the next element or member. Closed returns true and Fault returns false.
        if (next != After::More)
            return next == After::Closed;
    }
}

RowScanner::After RowScanner::after(char close)
{
    // Running out of text after a value means the container never closed.
    if (!blanks())
        return After::Fault;
    if (*p == ',') {
        ++p;
        // A comma must be followed by more text. In a trailing comma such as [1,], value then
        // fails on ']'.
        return blanks() ? After::More : After::Fault;
    }
    if (*p != close)
        return After::Fault;
    ++p;
    return After::Closed;
}

std::size_t RowScanner::slotOf(std::string_view key)
{
    // Rows usually carry their members in the mapper's order: the one after
    // the last found is tried first.
    if (m_next < m_names.size() && key == m_names[m_next])
        return m_next++;
    for (std::size_t k = 0; k < m_names.size(); ++k) {
        if (key == m_names[k]) {
            m_next = k + 1;
            return k;
        }
    }
    // names.size() means no requested member has this key.
    return m_names.size();
}

} // namespace PullScan
