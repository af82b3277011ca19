#pragma once
// The pull's tables and its value conversion: how a member of a pulled row
// (decoded, or read by the quick row reader) becomes a column value, by one
// set of rules with one set of messages. Shared by the pull's readers and
// writers only.

#include "core/iso_time.h"
#include "helpers/json_depth.h"
#include "helpers/money.h"
#include "services/sync/pull_engine.h"
#include "services/sync/pull_row_scanner.h"

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace PullValues {

using namespace Qt::StringLiterals;

const CategoriesTable kCategories;
const SubcategoriesTable kSubcategories;
const ListingsTable kListings;
const LocationsTable kLocations;
const StaffTable kStaff;
const SuppliersTable kSuppliers;
const InventoryLedgerTable kLedger;
const BusinessSettingsTable kSettings;
const BusinessCustomersTable kCustomers;
const OrdersTable kOrders;
const SubOrdersTable kSubOrders;
const OrderItemsTable kOrderItems;
const SyncQueueTable kQueue;

using C = PullConv;

// The delta entities with their columns' descriptions found, and the
// business customers' mapper.
const std::vector<PullEntity>& entities();
const std::vector<PullField>& customerFields();

[[noreturn]] inline void unreadable(const char* member, const char* expected)
{
    throw std::runtime_error(std::string("\"") + member + "\" is not " + expected);
}

inline const Json* memberOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// What the conversions ask of a member's value, asked alike of a decoded
// value (Json) and of one the quick row reader read (PullScan::Value), so
// that both go through the same rules and messages.
inline bool isNull(const Json& v) { return v.is_null(); }
inline bool isText(const Json& v) { return v.is_string(); }
inline bool isNumber(const Json& v) { return v.is_number(); }
// An integer beyond 64 signed bits is read as the number it is (too large
// for a count or an amount), never wrapped round to a negative one.
inline bool isIntegral(const Json& v)
{
    return v.is_number_integer()
        && !(v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()));
}
inline bool isBoolean(const Json& v) { return v.is_boolean(); }
inline bool boolOf(const Json& v) { return v.get<bool>(); }
inline qint64 int64Of(const Json& v) { return v.get<qint64>(); }
inline double realOf(const Json& v) { return v.get<double>(); }
inline std::string_view textOf(const Json& v) { return v.get_ref<const std::string&>(); }
inline QByteArray jsonTextOf(const Json& v) { return QByteArray::fromStdString(v.dump()); }

using ScanKind = PullScan::Kind;
inline bool isNull(const PullScan::Value& v) { return v.kind == ScanKind::Null; }
inline bool isText(const PullScan::Value& v) { return v.kind == ScanKind::Text; }
inline bool isNumber(const PullScan::Value& v) { return v.kind == ScanKind::Integer || v.kind == ScanKind::Real; }
inline bool isIntegral(const PullScan::Value& v) { return v.kind == ScanKind::Integer; }
inline bool isBoolean(const PullScan::Value& v) { return v.kind == ScanKind::Boolean; }
inline bool boolOf(const PullScan::Value& v) { return v.boolean; }
inline qint64 int64Of(const PullScan::Value& v) { return v.integer; }
inline double realOf(const PullScan::Value& v) { return v.kind == ScanKind::Integer ? double(v.integer) : v.real; }
inline std::string_view textOf(const PullScan::Value& v) { return v.text; }
// The quick reader hands over no value whose JSON text only the general
// decoder can write other than a nested one it vouches for.
// Thrown when the quick reader's row needs the general reader after all.
struct ScanUnsure {};

inline QByteArray jsonTextOf(const PullScan::Value& v)
{
    switch (v.kind) {
    case ScanKind::Nested:
        try {
            return PullScan::compactText(v);
        } catch (const Json::exception&) {
            throw ScanUnsure{};   // not expected of a value it checked
        }
    case ScanKind::Integer:
        return jsonTextOf(Json(std::int64_t(v.integer)));
    case ScanKind::Real:
        return jsonTextOf(Json(v.real));
    case ScanKind::Boolean:
        return v.boolean ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    case ScanKind::Null:
        return QByteArrayLiteral("null");
    case ScanKind::Text:
        break;
    }
    return jsonTextOf(Json(std::string(v.text)));
}

template <class V> bool absentOrNull(const V* v) { return !v || isNull(*v); }

// A text as the database binds it: its UTF-8 bytes, not converted to UTF-16
// and back (the decoder has checked them).
template <class V> QVariant textValue(const V& v)
{
    const std::string_view s = textOf(v);
    return QByteArray(s.data(), qsizetype(s.size()));
}
// A text of the answer's own text is not copied: the rows of an answer are
// written while the answer lives (see RowStream).
inline QVariant textValue(const PullScan::Value& v)
{
    if (!v.inRow)
        return QByteArray(v.text.data(), qsizetype(v.text.size()));
    return QByteArray::fromRawData(v.text.data(), qsizetype(v.text.size()));
}

template <class V> std::optional<qint64> integerOf(const V& v)
{
    if (isIntegral(v))
        return int64Of(v);
    if (isNumber(v)) {
        const double d = realOf(v);
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return qint64(d);
    }
    return std::nullopt;
}

template <class V> QVariant timeValue(const V& v, const char* member)
{
    if (!isText(v))
        unreadable(member, "a time");
    // A time without zone is UTC, as in the conflict rule: stored and
    // compared times must agree in every zone.
    const auto t = parseIsoTime(textOf(v), Qt::UTC);
    if (!t)
        unreadable(member, "a time");
    return QVariant::fromValue<qint64>(t->toSecsSinceEpoch());
}

template <class V> qint64 minorUnitsOf(const V* v)
{
    if (absentOrNull(v))
        return 0;
    if (isIntegral(*v))
        return int64Of(*v);
    double d = 0;
    if (isNumber(*v)) {
        d = realOf(*v);
    } else if (isText(*v)) {
        const std::string_view s = textOf(*v);
        const QString text = QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed();
        bool ok = false;
        const qint64 whole = text.toLongLong(&ok);
        if (ok)
            return whole;
        d = text.toDouble(&ok);
        if (!ok)
            return 0;
    } else {
        return 0;
    }
    if (!std::isfinite(d) || std::fabs(d) > 9.0e15)
        return 0;
    return qint64(std::llround(d));   // halves away from zero
}

template <class V> QVariant convert(const V* v, const PullField& f)
{
    const char* m = f.member;
    switch (f.conv) {
    case C::Text:
        if (!v || !isText(*v))
            unreadable(m, "a text");
        return textValue(*v);
    case C::TextOrNull:
    case C::TextOrEmpty:
    case C::TextOrPending:
        if (absentOrNull(v)) {
            if (f.conv == C::TextOrEmpty)
                return QString(u""_s);
            if (f.conv == C::TextOrPending)
                return u"PENDING"_s;
            return QVariant();
        }
        if (!isText(*v))
            unreadable(m, "a text or null");
        return textValue(*v);
    case C::Integer:
    case C::IntegerOrNull:
    case C::Integer0: {
        if (absentOrNull(v)) {
            if (f.conv == C::Integer)
                unreadable(m, "an integer");
            return f.conv == C::Integer0 ? QVariant::fromValue<qint64>(0) : QVariant();
        }
        const auto i = integerOf(*v);
        if (!i)
            unreadable(m, "an integer");
        return QVariant::fromValue<qint64>(*i);
    }
    case C::Money0: {
        if (absentOrNull(v))
            return QVariant::fromValue<qint64>(0);
        if (!isNumber(*v))
            unreadable(m, "a number");
        const auto minor = isIntegral(*v) ? Outside::wholeAmount(double(int64Of(*v))) : Outside::wholeAmount(realOf(*v));
        if (!minor)
            unreadable(m, "an amount");
        return QVariant::fromValue<qint64>(*minor);
    }
    case C::Amount:
    case C::AmountOrNull:
    case C::Amount0: {
        if (absentOrNull(v)) {
            if (f.conv == C::Amount)
                unreadable(m, "a number");
            return f.conv == C::Amount0 ? QVariant(0.0) : QVariant();
        }
        if (!isNumber(*v))
            unreadable(m, "a number");
        const auto minor = Outside::amount(realOf(*v));
        if (!minor)
            unreadable(m, "an amount");
        return QVariant(*minor);
    }
    case C::Quantity0:
    case C::StockTotal0: {
        if (absentOrNull(v))
            return QVariant::fromValue<qint64>(0);
        const auto i = integerOf(*v);
        if (!i)
            unreadable(m, "an integer");
        // A stock total may be below 0 (sold past its stock).
        const bool stock = f.conv == C::StockTotal0;
        if (!(stock ? Outside::stockTotal(*i) : Outside::quantity(*i)))
            unreadable(m, stock ? "a stock total" : "a quantity");
        return QVariant::fromValue<qint64>(*i);
    }
    case C::Real:
    case C::RealOrNull:
    case C::Real0:
        if (absentOrNull(v)) {
            if (f.conv == C::Real)
                unreadable(m, "a number");
            return f.conv == C::Real0 ? QVariant(0.0) : QVariant();
        }
        if (!isNumber(*v))
            unreadable(m, "a number");
        return QVariant(realOf(*v));
    case C::PercentOrNull: {
        if (absentOrNull(v))
            return QVariant();
        if (!isNumber(*v))
            unreadable(m, "a number");
        const auto percent = Outside::percent(realOf(*v));
        if (!percent)
            unreadable(m, "a percentage from 0 to 100");
        return QVariant(*percent);
    }
    case C::BoolOrNull:
    case C::BoolTrue:
        if (absentOrNull(v))
            return f.conv == C::BoolTrue ? QVariant::fromValue<qint64>(1) : QVariant();
        if (!isBoolean(*v))
            unreadable(m, "a boolean");
        return QVariant::fromValue<qint64>(boolOf(*v) ? 1 : 0);
    case C::Time:
        if (absentOrNull(v))
            unreadable(m, "a time");
        return timeValue(*v, m);
    case C::TimeOrNull:
        if (absentOrNull(v))
            return QVariant();
        return timeValue(*v, m);
    case C::JsonTextOrNull:
    case C::JsonTextOrList:
        if (absentOrNull(v))
            return f.conv == C::JsonTextOrList ? QVariant(u"[]"_s) : QVariant();
        if (isText(*v))
            return textValue(*v);
        return jsonTextOf(*v);
    }
    return QVariant();
}

inline void put(WriteForm& values, const TableBase& table, const char* column, QVariant value)
{
    const ColumnInfo* info = table.columnInfo(QLatin1String(column));
    if (!info)
        throw std::logic_error(column);
    values.emplace_back(info, std::move(value));
}

inline Expr idIs(const TableBase& table, const QString& id)
{
    return Expr{quoted(table.sqlName()) + u".\"id\" = ?"_s, {id}};
}

inline QString idText(const Json& row)
{
    const Json* id = row.is_object() ? memberOf(row, "id") : nullptr;
    return id && id->is_string() ? QString::fromStdString(id->get<std::string>()) : u"(no id)"_s;
}

// The value's text for a log line: never the row, only a short value.
inline QString localTimeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
}

inline Json decode(const QByteArray& body)
{
    return parseJson(body);
}

inline QString messageOf(const Json& answer)
{
    if (answer.is_object()) {
        const Json* m = memberOf(answer, "message");
        if (m && m->is_string())
            return QString::fromStdString(m->get<std::string>());
        if (m && !m->is_null())
            return QString::fromStdString(m->dump());
    }
    return u"Unknown error"_s;
}

inline bool is2xx(int status) { return status >= 200 && status <= 299; }

} // namespace PullValues
