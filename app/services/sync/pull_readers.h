#pragma once
// The pull's readers of a delta answer's rows: the general one (a SAX
// reader that fills only the members the entity's mapper reads), the quick
// one (pull_row_scanner.h) with the general one behind it for every row it
// does not vouch for, and the quick pass that finds where the rows lie in
// the answer's text. All give the same rows, messages and faults.

#include "services/sync/pull_values.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace PullValues {

// One row of a delta answer, read and mapped, ready to be written. Its
// texts may lie in the answer's text: it is written before its RowStream
// (which holds that text) ends.
struct PreparedRow {
    QString id;
    WriteForm values;
    std::optional<QDateTime> remote;   // its updated_at, a time without zone read as UTC
    bool deletion = false;
    std::optional<QString> error;      // why it cannot be read
};

// A decoded row object as the values of its table's columns; throws
// std::runtime_error naming the member that cannot be read.
WriteForm mapFields(const TableBase& table, const std::vector<PullField>& fields, const Json& row);

// A decoded row of a delta answer, read and mapped (an unreadable one
// carries its error).
PreparedRow prepareRow(const PullEntity& entity, const Json& row);

// The members a row reader reads: the mapper's, then "id", "deleted_at" and
// "updated_at" where the mapper does not read them.
struct ReadMembers {
    std::vector<const char*> names;
    size_t id = 0, deletedAt = 0, updatedAt = 0;

    explicit ReadMembers(const PullEntity& entity)
    {
        for (const PullField& f : entity.fields)
            names.push_back(f.member);
        for (const char* extra : {"id", "deleted_at", "updated_at"}) {
            if (std::none_of(names.begin(), names.end(), [&](const char* n) { return std::strcmp(n, extra) == 0; }))
                names.push_back(extra);
        }
        auto slot = [&](const char* name) {
            return size_t(std::find_if(names.begin(), names.end(), [&](const char* n) { return std::strcmp(n, name) == 0; })
                          - names.begin());
        };
        id = slot("id");
        deletedAt = slot("deleted_at");
        updatedAt = slot("updated_at");
    }
};

// A row from the values of its read members (`member(k)`: the value of
// names[k], nullptr when absent), by the same rules and messages whichever
// reader read them.
template <class Member>
PreparedRow rowFromMembers(const PullEntity& entity, const ReadMembers& read, const Member& member)
{
    PreparedRow out;
    auto idText = [&] {
        const auto* id = member(read.id);
        if (!id || !isText(*id))
            return u"(no id)"_s;
        const std::string_view s = textOf(*id);
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    };
    try {
        const auto* idMember = member(read.id);
        if (!idMember || !isText(*idMember))
            throw std::runtime_error("\"id\" is not a text");
        out.id = idText();
        out.deletion = !absentOrNull(member(read.deletedAt));
        if (out.deletion)
            return out;
        const TableBase& table = *entity.table;
        out.values.reserve(entity.fields.size());
        for (size_t k = 0; k < entity.fields.size(); ++k) {
            const PullField& f = entity.fields[k];
            const ColumnInfo* info = f.info ? f.info : table.columnInfo(QLatin1String(f.column));
            if (!info)
                throw std::logic_error(f.column);
            out.values.emplace_back(info, convert(member(k), f));
        }
        checkIntegrity(table, out.values, true, [] { return QString(); });
        const auto* stamp = entity.hasUpdatedAt ? member(read.updatedAt) : nullptr;
        if (!absentOrNull(stamp)) {
            out.remote = parseIsoTime(textOf(*stamp), Qt::UTC);
            if (!out.remote)
                throw std::runtime_error("\"updated_at\" is not a time");
        }
    } catch (const std::exception& e) {
        if (out.id.isEmpty())
            out.id = idText();
        out.values.clear();
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

// One row's text read straight into the members its entity's mapper reads,
// without building the row object: each member the mapper knows gets its
// value in a slot (a later duplicate replaces an earlier one, as in a decoded
// object); other members are only checked for syntax. The slots are then
// mapped by the same rules, with the same messages, as a decoded row.
class RowReader : public nlohmann::json_sax<Json> {
public:
    explicit RowReader(const PullEntity& entity) : m_entity(entity), m_read(entity), m_names(m_read.names)
    {
        m_slots.resize(m_names.size());
        m_present.resize(m_names.size());
    }

    // Throws Json::exception when the text is not one JSON value.
    PreparedRow read(const char* begin, const char* end)
    {
        std::fill(m_present.begin(), m_present.end(), false);
        m_depth = 0;
        m_started = false;
        m_object = false;
        m_target = nullptr;
        m_building.clear();
        m_next = 0;
        Json::sax_parse(begin, end, this);
        if (!m_object) {
            PreparedRow out;
            out.id = u"(no id)"_s;
            out.error = u"the row is not an object"_s;
            return out;
        }
        return rowFromMembers(m_entity, m_read, [this](size_t slot) { return member(slot); });
    }

    bool null() override { return value(nullptr); }
    bool boolean(bool v) override { return value(v); }
    bool number_integer(number_integer_t v) override { return value(v); }
    bool number_unsigned(number_unsigned_t v) override { return value(v); }
    bool number_float(number_float_t v, const string_t&) override { return value(v); }
    bool string(string_t& v) override { return value(v); }
    bool binary(binary_t& v) override { return value(v); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& k) override
    {
        if (m_depth == 1) {
            const size_t slot = slotOf(k);
            if (slot < m_slots.size()) {
                m_present[slot] = true;
                m_target = &m_slots[slot];
            } else {
                m_target = nullptr;
            }
        } else if (!m_building.empty()) {
            m_key = k;
        }
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override
    {
        switch ((ex.id / 100) % 100) {
        case 1:
            throw *static_cast<const Json::parse_error*>(&ex);
        case 2:
            throw *static_cast<const Json::invalid_iterator*>(&ex);
        case 3:
            throw *static_cast<const Json::type_error*>(&ex);
        case 4:
            throw *static_cast<const Json::out_of_range*>(&ex);
        default:
            throw *static_cast<const Json::other_error*>(&ex);
        }
    }

private:
    size_t slotOf(const std::string& name)
    {
        // Rows usually carry their members in the mapper's order: the one
        // after the last found is tried first.
        if (m_next < m_names.size() && name == m_names[m_next])
            return m_next++;
        for (size_t k = 0; k < m_names.size(); ++k) {
            if (name == m_names[k]) {
                m_next = k + 1;
                return k;
            }
        }
        return m_names.size();
    }
    const Json* member(size_t slot) const
    {
        return slot < m_slots.size() && m_present[slot] ? &m_slots[slot] : nullptr;
    }

    // Where a value read now goes: the member's slot, a place inside a
    // member being built, or nowhere (a member the mapper does not read).
    Json* place()
    {
        if (m_depth == 1)
            return std::exchange(m_target, nullptr);
        Json* parent = m_building.empty() ? nullptr : m_building.back();
        if (!parent)
            return nullptr;
        if (parent->is_array()) {
            parent->push_back(Json());
            return &parent->back();
        }
        return &(*parent)[m_key];
    }
    template <class V> bool value(V&& v)
    {
        if (!m_started) {
            m_started = true;   // a row that is not an object
            return true;
        }
        if (Json* at = place())
            *at = Json(std::forward<V>(v));
        return true;
    }
    bool open(Json container)
    {
        if (!m_started) {
            m_started = true;
            m_object = container.is_object();
        } else {
            Json* at = place();
            if (at)
                *at = std::move(container);
            m_building.push_back(at);   // nullptr: skipped, but its end must pop
        }
        ++m_depth;
        return true;
    }
    bool close()
    {
        --m_depth;
        if (m_depth >= 1)
            m_building.pop_back();
        return true;
    }

    const PullEntity& m_entity;
    const ReadMembers m_read;
    const std::vector<const char*>& m_names;
    std::vector<Json> m_slots;
    std::vector<bool> m_present;
    size_t m_next = 0;
    int m_depth = 0;
    bool m_started = false, m_object = false;
    Json* m_target = nullptr;
    std::vector<Json*> m_building;   // the open containers inside the row (nullptr: skipped)
    std::string m_key;
};

// The quick row reader, with the general one for every row it does not
// vouch for: both give the same rows, the same messages and the same faults.
class FastRowReader {
public:
    explicit FastRowReader(const PullEntity& entity)
        : m_entity(entity), m_read(entity), m_scanner(m_read.names), m_general(entity)
    {
    }

    // Throws Json::exception when the text is not one JSON value.
    PreparedRow read(const char* begin, const char* end)
    {
        if (m_scanner.scan(begin, end)) {
            try {
                return rowFromMembers(m_entity, m_read, [this](size_t slot) { return m_scanner.member(slot); });
            } catch (const ScanUnsure&) {
            }
        }
        return m_general.read(begin, end);
    }

private:
    const PullEntity& m_entity;
    const ReadMembers m_read;
    PullScan::RowScanner m_scanner;
    RowReader m_general;
};

// Where the rows of a delta answer lie in its text, found by one quick pass
// that decodes nothing: the answer must be an object whose members have
// plain keys, with at most one "data"; otherwise `usable` is false and the
// answer is read the general way.
struct BodyLayout {
    bool usable = false;
    bool dataList = false;
    size_t listOpen = 0, listClose = 0;                // "[" and "]" of "data"
    std::vector<std::pair<size_t, size_t>> elements;   // each row's text
};

class LayoutScanner {
public:
    LayoutScanner(const char* text, size_t size) : p(text), n(size) {}

    BodyLayout scan()
    {
        BodyLayout out;
        skipBlanks();
        if (!take('{'))
            return out;
        skipBlanks();
        bool sawData = false;
        if (!take('}')) {
            for (;;) {
                skipBlanks();
                const size_t keyStart = i;
                bool escaped = false;
                if (!skipString(&escaped) || escaped)
                    return out;
                const bool isData = i - keyStart == 6 && std::memcmp(p + keyStart, "\"data\"", 6) == 0;
                skipBlanks();
                if (!take(':'))
                    return out;
                skipBlanks();
                if (isData) {
                    if (sawData)
                        return out;
                    sawData = true;
                    if (i < n && p[i] == '[') {
                        out.dataList = true;
                        out.listOpen = i++;
                        skipBlanks();
                        if (!take(']')) {
                            for (;;) {
                                skipBlanks();
                                const size_t b = i;
                                if (!skipValue())
                                    return out;
                                out.elements.emplace_back(b, i);
                                skipBlanks();
                                if (take(','))
                                    continue;
                                if (!take(']'))
                                    return out;
                                break;
                            }
                        }
                        out.listClose = i - 1;
                    } else if (!skipValue()) {
                        return out;
                    }
                } else if (!skipValue()) {
                    return out;
                }
                skipBlanks();
                if (take(','))
                    continue;
                if (!take('}'))
                    return out;
                break;
            }
        }
        skipBlanks();
        out.usable = i == n;
        return out;
    }

private:
    void skipBlanks()
    {
        while (i < n && (p[i] == ' ' || p[i] == '\n' || p[i] == '\r' || p[i] == '\t'))
            ++i;
    }
    bool take(char c)
    {
        if (i < n && p[i] == c) {
            ++i;
            return true;
        }
        return false;
    }
    bool skipString(bool* escaped = nullptr)
    {
        if (!take('"'))
            return false;
        const size_t start = i;
        // The next quote not escaped: one preceded by an even number of
        // backslashes (memchr finds quotes far faster than a loop).
        for (;;) {
            const void* q = std::memchr(p + i, '"', n - i);
            if (!q)
                return false;
            const size_t at = size_t(static_cast<const char*>(q) - p);
            size_t backslashes = 0;
            while (at - backslashes > start && p[at - backslashes - 1] == '\\')
                ++backslashes;
            i = at + 1;
            if (backslashes % 2 == 0)
                break;
        }
        if (escaped && std::memchr(p + start, '\\', i - 1 - start))
            *escaped = true;
        return true;
    }
    // A value's extent; its content is checked by the decoder later.
    bool skipValue()
    {
        if (i >= n)
            return false;
        if (p[i] == '"')
            return skipString();
        if (p[i] == '{' || p[i] == '[') {
            int depth = 0;
            while (i < n) {
                const char c = p[i];
                if (c == '"') {
                    if (!skipString())
                        return false;
                    continue;
                }
                ++i;
                if (c == '{' || c == '[') {
                    ++depth;
                } else if (c == '}' || c == ']') {
                    if (--depth == 0)
                        return true;
                }
            }
            return false;
        }
        const size_t b = i;
        while (i < n && p[i] != ',' && p[i] != '}' && p[i] != ']' && p[i] != ' ' && p[i] != '\n' && p[i] != '\r'
               && p[i] != '\t')
            ++i;
        return i > b;
    }

    const char* p;
    size_t n;
    size_t i = 0;
};

} // namespace PullValues
