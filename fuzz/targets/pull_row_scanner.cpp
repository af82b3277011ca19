// The pull's quick row reader (services/sync/pull_row_scanner) against the
// general JSON decoder, over one row's text as the backend sends it.
//
// What must hold: the quick reader vouches for a row only when the general
// decoder reads the same text as one object without a fault, and then every
// member it hands over is the one the decoder gives: present exactly when
// the object has it (a repeated member: its last value), of the same kind,
// with the same value (texts byte for byte, integers exactly, reals to the
// bit), and a nested value's compact text is the decoder's own writing of
// it. A row it does not vouch for is read the general way, so refusing is
// always allowed.

#include "api/api_types.h"
#include "fuzz_check.h"
#include "services/sync/pull_row_scanner.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Names the pull's mappers ask for, plus ones that are prefixes, escapes
// or lookalikes of each other.
const std::vector<const char*>& names()
{
    static const std::vector<const char*> n{"id",       "name",  "price", "stock",      "packages", "media",
                                            "updated_at", "is_active", "a", "ab", "b\\u0061", "", "id "};
    return n;
}

void checkSame(const PullScan::Value& v, const Json& j)
{
    using PullScan::Kind;
    switch (v.kind) {
    case Kind::Null:
        FUZZ_CHECK(j.is_null());
        break;
    case Kind::Boolean:
        FUZZ_CHECK(j.is_boolean());
        FUZZ_CHECK(j.get<bool>() == v.boolean);
        break;
    case Kind::Integer:
        FUZZ_CHECK(j.is_number_integer());
        if (j.is_number_unsigned())
            FUZZ_CHECK(v.integer >= 0 && j.get<std::uint64_t>() == std::uint64_t(v.integer));
        else
            FUZZ_CHECK(j.get<std::int64_t>() == v.integer);
        break;
    case Kind::Real: {
        FUZZ_CHECK(j.is_number_float());
        const double d = j.get<double>();
        FUZZ_CHECK(std::memcmp(&d, &v.real, sizeof d) == 0);
        break;
    }
    case Kind::Text:
        FUZZ_CHECK(j.is_string());
        FUZZ_CHECK(j.get_ref<const std::string&>() == std::string(v.text));
        break;
    case Kind::Nested: {
        FUZZ_CHECK(j.is_object() || j.is_array());
        const QByteArray compact = PullScan::compactText(v);
        FUZZ_CHECK(std::string(compact.constData(), size_t(compact.size())) == j.dump());
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + size;
    PullScan::RowScanner scanner(names());
    if (!scanner.scan(begin, end))
        return 0;
    Json row;
    try {
        row = Json::parse(begin, end);
    } catch (const std::exception&) {
        FUZZ_CHECK(!"a row vouched for is one the decoder cannot read");
    }
    FUZZ_CHECK(row.is_object());
    for (std::size_t k = 0; k < names().size(); ++k) {
        const auto it = row.find(names()[k]);
        const PullScan::Value* v = scanner.member(k);
        FUZZ_CHECK((it == row.end()) == (v == nullptr));
        if (v)
            checkSame(*v, *it);
    }
    return 0;
}
