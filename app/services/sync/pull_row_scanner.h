#pragma once
// The quick reader of one row of a delta answer. It reads the row's text in
// one pass straight into the members a mapper asks for (no document is
// built, no text of a member it does not ask for is copied), and vouches
// only for rows it is sure of: whenever it returns true, the text is one
// JSON value that the general decoder (nlohmann) reads without a fault, and
// every value it hands over is the one that decoder gives. Anything else
// (a fault, an escaped key, an integer too long for 64 bits, a number out of
// range, very deep nesting, a text that is not an object) makes it return
// false, and the caller reads that row the general way, which also words
// the fault.

#include <QByteArray>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace PullScan {

enum class Kind : std::uint8_t { Null, Boolean, Integer, Real, Text, Nested };

// One member's value as read. Valid until the next scan and while the row's
// text lives.
struct Value {
    Kind kind = Kind::Null;
    bool boolean = false;
    std::int64_t integer = 0;
    double real = 0;
    // Text: its bytes (escapes resolved). Nested (an object or a list): its
    // whole text as it stands.
    std::string_view text;
    // Text: `text` lies in the row's own text (no escape was resolved).
    bool inRow = false;
    // Nested: the compact form (as the general decoder writes it) is the
    // text without its blanks; false when only that decoder can tell it
    // (a fraction or exponent, a repeated member, an escape it writes
    // otherwise, "-0").
    bool plainNested = false;
    std::string decoded;   // the storage of an escaped text
};

// A nested value's compact JSON text, as the general decoder writes it.
QByteArray compactText(const Value& v);

class RowScanner {
public:
    // `names`: the members to read, each into its own slot.
    explicit RowScanner(const std::vector<const char*>& names);

    // True when the row was read (see above); then member(k) is the value of
    // names[k], or nullptr when the row has no such member (a repeated
    // member: its last value).
    bool scan(const char* begin, const char* end);
    const Value* member(std::size_t slot) const { return slot < m_present.size() && m_present[slot] ? &m_slots[slot] : nullptr; }

private:
    bool blanks();
    bool text(std::string_view& raw, bool& escaped);
    bool number(Value* out);
    // `out` nullptr: the value is only checked.
    bool value(Value* out, int depth);
    bool nested(char open, int depth);
    // After a member or an element: a comma and more to come, the
    // container's `close`, or a fault.
    enum class After { More, Closed, Fault };
    After after(char close);
    std::size_t slotOf(std::string_view key);

    std::vector<std::string_view> m_names;
    std::vector<Value> m_slots;
    std::vector<char> m_present;
    std::size_t m_next = 0;
    const char* p = nullptr;
    const char* m_end = nullptr;
    // While a member that is read is read: whether its value's compact form
    // is still its text without blanks (see Value::plainNested), told from
    // the keys of its open objects (one list per depth).
    bool m_track = false;
    bool m_plain = true;
    std::vector<std::vector<std::string_view>> m_keys;
};

} // namespace PullScan
