// The pull's row mappers (services/sync/pull_engine.h: every delta entity's
// fields through PullWriter::mapRow), the amount reader and the conflict
// rule's times, over one row object as the backend sends it.
//
// What must hold: a row is refused with std::runtime_error or mapped whole:
// one value per field, in the field's column, required and NOT NULL columns
// never null, each value of its conversion's type (texts exactly the
// member's bytes, times the parser's instant in seconds); an integer amount
// is read as it is; and the conflict rule never finds a time newer than
// itself, nor each of two times newer than the other.

#include "core/iso_time.h"
#include "fuzz_check.h"
#include "services/sync/pull_engine.h"

#include <QDateTime>
#include <cstdint>
#include <limits>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

const Json* memberOf(const Json& row, const char* key)
{
    const auto it = row.find(key);
    return it == row.end() ? nullptr : &*it;
}

bool required(PullConv conv)
{
    return conv == PullConv::Text || conv == PullConv::Integer || conv == PullConv::Real || conv == PullConv::Time
        || conv == PullConv::TextOrEmpty || conv == PullConv::TextOrPending || conv == PullConv::Integer0
        || conv == PullConv::Money0 || conv == PullConv::Real0 || conv == PullConv::BoolTrue
        || conv == PullConv::JsonTextOrList;
}

bool isInteger(const QVariant& v) { return v.typeId() == QMetaType::LongLong; }

void checkValue(const PullField& field, const Json* member, const QVariant& value)
{
    if (required(field.conv))
        FUZZ_CHECK(!value.isNull());
    if (value.isNull())
        return;
    switch (field.conv) {
    case PullConv::Text:
    case PullConv::TextOrNull:
        FUZZ_CHECK(member && member->is_string());
        FUZZ_CHECK(value.toByteArray() == QByteArray::fromStdString(member->get<std::string>()));
        break;
    case PullConv::Integer:
    case PullConv::IntegerOrNull:
    case PullConv::Integer0:
    case PullConv::Money0:
        FUZZ_CHECK(isInteger(value));
        if (member && member->is_number_integer() && !member->is_number_unsigned())
            FUZZ_CHECK(value.toLongLong() == member->get<std::int64_t>());
        // An integer beyond 64 signed bits is not read as a wrapped one.
        if (member && member->is_number_unsigned())
            FUZZ_CHECK(member->get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max())
                           ? value.toLongLong() == qint64(member->get<std::uint64_t>())
                           : field.conv == PullConv::Money0 && value.toLongLong() == 0);
        break;
    case PullConv::PercentOrNull:
        // A rate a sale can add: never negative, never beyond 100 %.
        FUZZ_CHECK(value.typeId() == QMetaType::Double && value.toDouble() >= 0 && value.toDouble() <= 100);
        break;
    case PullConv::BoolOrNull:
    case PullConv::BoolTrue:
        FUZZ_CHECK(isInteger(value) && (value.toLongLong() == 0 || value.toLongLong() == 1));
        break;
    case PullConv::Time:
    case PullConv::TimeOrNull: {
        FUZZ_CHECK(isInteger(value) && member && member->is_string());
        const auto t = parseIsoTime(std::string_view(member->get_ref<const std::string&>()), Qt::UTC);
        FUZZ_CHECK(t.has_value());
        FUZZ_CHECK(value.toLongLong() == t->toSecsSinceEpoch());
        // The conflict rule: the stored second is not older than itself, and
        // the time it was cut from is newer only when it has a fraction.
        FUZZ_CHECK(!PullWriter::remoteIsNewer(value.toLongLong(), QDateTime::fromSecsSinceEpoch(value.toLongLong(), Qt::UTC)));
        const qint64 ms = t->toMSecsSinceEpoch();
        if (ms % 1000 == 0)
            FUZZ_CHECK(!PullWriter::remoteIsNewer(value.toLongLong(), *t));
        else if (ms > 0)
            FUZZ_CHECK(PullWriter::remoteIsNewer(value.toLongLong(), *t));
        break;
    }
    default:
        break;
    }
}

void checkEntity(const PullEntity& entity, const Json& row)
{
    WriteForm values;
    try {
        values = PullWriter::mapRow(*entity.table, entity.fields, row);
    } catch (const std::runtime_error&) {
        return;   // refused whole
    }
    FUZZ_CHECK(row.is_object());
    FUZZ_CHECK(values.size() == entity.fields.size());
    for (size_t i = 0; i < values.size(); ++i) {
        const PullField& field = entity.fields[i];
        const ColumnInfo* info = values[i].first;
        FUZZ_CHECK(info && info->name == QLatin1String(field.column));
        if (!info->nullable())
            FUZZ_CHECK(!values[i].second.isNull());
        checkValue(field, memberOf(row, field.member), values[i].second);
    }
}

// Two times of the row, each stored as its second and compared with the
// other's second: never each newer than the other.
void checkOrder(const Json& row)
{
    std::vector<QDateTime> times;
    for (const auto& [key, value] : row.items()) {
        if (!value.is_string())
            continue;
        if (const auto t = parseIsoTime(std::string_view(value.get_ref<const std::string&>()), Qt::UTC))
            times.push_back(*t);
    }
    for (size_t i = 0; i < times.size(); ++i) {
        for (size_t j = 0; j < times.size(); ++j) {
            const qint64 a = times[i].toSecsSinceEpoch();
            const qint64 b = times[j].toSecsSinceEpoch();
            const QDateTime wholeA = QDateTime::fromSecsSinceEpoch(a, Qt::UTC);
            const QDateTime wholeB = QDateTime::fromSecsSinceEpoch(b, Qt::UTC);
            FUZZ_CHECK(!(PullWriter::remoteIsNewer(a, wholeB) && PullWriter::remoteIsNewer(b, wholeA)));
        }
    }
}

void checkAmounts(const Json& row)
{
    for (const auto& [key, value] : row.items()) {
        const qint64 minor = PullWriter::minorUnits(&value);
        if (value.is_number_integer() && !value.is_number_unsigned())
            FUZZ_CHECK(minor == value.get<std::int64_t>());
        if (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t(std::numeric_limits<qint64>::max()))
            FUZZ_CHECK(minor == qint64(value.get<std::uint64_t>()));
        // Beyond what minor units can hold is unreadable, never a wrapped
        // (negative) amount.
        if (value.is_number_unsigned() && value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<qint64>::max()))
            FUZZ_CHECK(minor == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Json row;
    try {
        row = parseJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const ApiError&) {
        return 0;
    }
    for (const PullEntity& entity : pullEntities())
        checkEntity(entity, row);
    if (row.is_object()) {
        checkOrder(row);
        checkAmounts(row);
    }
    return 0;
}
