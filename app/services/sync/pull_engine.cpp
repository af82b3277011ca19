#include "services/sync/pull_engine.h"

#include "core/iso_time.h"
#include "helpers/json_depth.h"
#include "helpers/money.h"
#include "services/sync/pull_row_scanner.h"

#include <QSet>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <cmath>
#include <limits>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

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

std::vector<PullEntity> entityList()
{
    return {
        {u"categories"_s, &kCategories,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"name", "name", C::Text},
          {"slug", "slug", C::Text}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        {u"subcategories"_s, &kSubcategories,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"category_id", "category_id", C::Text},
          {"name", "name", C::Text}, {"slug", "slug", C::Text}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        {u"listings"_s, &kListings,
         {{"id", "id", C::Text},
          {"business_id", "business_id", C::Text},
          {"category_id", "category_id", C::TextOrNull},
          {"subcategory_id", "subcategory_id", C::TextOrNull},
          {"global_category_id", "global_category_id", C::TextOrNull},
          {"global_subcategory_id", "global_subcategory_id", C::TextOrNull},
          {"item_type", "item_type", C::Text},
          {"pricing_model", "pricing_model", C::Text},
          {"packages", "packages", C::JsonTextOrNull},
          {"name", "name", C::Text},
          {"model", "model", C::TextOrNull},
          {"brand", "brand", C::TextOrNull},
          {"description", "description", C::TextOrNull},
          {"barcode", "barcode", C::TextOrNull},
          {"cost_price", "cost_price", C::AmountOrNull},
          {"selling_price", "selling_price", C::Amount},
          {"wholesale_price", "wholesale_price", C::AmountOrNull},
          {"affiliate_price", "affiliate_price", C::AmountOrNull},
          {"duration_minutes", "duration_minutes", C::IntegerOrNull},
          {"service_location", "service_location", C::TextOrNull},
          {"total_quantity_bought", "total_quantity_bought", C::Quantity0},
          {"total_sold_so_far", "total_sold_so_far", C::Quantity0},
          {"is_public", "is_public", C::BoolTrue},
          {"approval_status", "approval_status", C::TextOrPending},
          {"rejection_reason", "rejection_reason", C::TextOrNull},
          {"media_urls", "media_urls", C::JsonTextOrList},
          {"store_stocks", "store_stocks", C::JsonTextOrNull},
          {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time},
          {"updated_at", "updated_at", C::Time}}},
        {u"locations"_s, &kLocations,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"name", "name", C::Text},
          {"address", "address", C::TextOrNull}, {"phone", "phone", C::TextOrNull},
          {"deleted_at", "deleted_at", C::TimeOrNull}, {"created_at", "created_at", C::Time},
          {"updated_at", "updated_at", C::Time}}},
        {u"staff"_s, &kStaff,
         {{"id", "id", C::Text}, {"user_id", "user_id", C::Text}, {"business_id", "business_id", C::Text},
          {"role", "role", C::Text}, {"permissions", "permissions", C::JsonTextOrList},
          {"user_name", "user_name", C::TextOrNull}, {"user_email", "user_email", C::TextOrNull},
          {"user_phone", "user_phone", C::TextOrNull}, {"invite_status", "invite_status", C::TextOrPending},
          {"is_active", "is_active", C::BoolTrue}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        {u"suppliers"_s, &kSuppliers,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text},
          {"supplier_business_id", "supplier_business_id", C::TextOrNull}, {"name", "name", C::Text},
          {"email", "email", C::TextOrNull}, {"phone", "phone", C::TextOrNull},
          {"address", "address", C::TextOrNull}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::Time}, {"updated_at", "updated_at", C::Time}}},
        // reason_code is not pulled: an entry keeps the reason stored for it.
        {u"inventory/ledger"_s, &kLedger,
         {{"id", "id", C::Text}, {"business_id", "business_id", C::Text}, {"listing_id", "listing_id", C::Text},
          {"supplier_id", "supplier_id", C::TextOrNull}, {"staff_id", "staff_id", C::TextOrNull},
          {"quantity_delta", "quantity_delta", C::Integer}, {"unit_cost_price", "unit_cost_price", C::AmountOrNull},
          {"type", "type", C::Text}, {"notes", "notes", C::TextOrNull},
          {"idempotency_key", "idempotency_key", C::TextOrNull}, {"created_at", "created_at", C::Time}},
         false},
        // The voucher columns are not pulled and keep their stored values.
        {u"business/settings/sync"_s, &kSettings,
         {{"id", "id", C::Text}, {"name", "name", C::Text}, {"subdomain", "subdomain", C::Text},
          {"vat_percentage", "vat_percentage", C::PercentOrNull}, {"fee_bearer", "fee_bearer", C::TextOrNull},
          {"description", "description", C::TextOrNull}, {"logo_url", "logo_url", C::TextOrNull},
          {"banner_url", "banner_url", C::TextOrNull}, {"default_currency", "default_currency", C::TextOrNull},
          {"label_width_mm", "label_width_mm", C::RealOrNull}, {"label_height_mm", "label_height_mm", C::RealOrNull},
          {"label_show_price", "label_show_price", C::BoolOrNull},
          {"label_show_name", "label_show_name", C::BoolOrNull},
          {"label_print_type", "label_print_type", C::TextOrNull}, {"deleted_at", "deleted_at", C::TimeOrNull},
          {"created_at", "created_at", C::TimeOrNull}, {"updated_at", "updated_at", C::TimeOrNull}}},
    };
}

// The column descriptions of a mapper's fields, found once.
template <class List> List resolved(List list, const TableBase& table)
{
    for (PullField& f : list) {
        f.info = table.columnInfo(QLatin1String(f.column));
        if (!f.info)
            throw std::logic_error(f.column);
    }
    return list;
}

const std::vector<PullEntity>& entities()
{
    static const std::vector<PullEntity> list = [] {
        std::vector<PullEntity> out = entityList();
        for (PullEntity& e : out)
            e.fields = resolved(std::move(e.fields), *e.table);
        return out;
    }();
    return list;
}

const std::vector<PullField>& customerFields()
{
    static const std::vector<PullField> list = resolved(std::vector<PullField>{
        {"id", "id", C::Text},
        {"business_id", "business_id", C::Text},
        {"user_id", "user_id", C::TextOrEmpty},
        {"name", "name", C::Text},
        {"email", "email", C::TextOrNull},
        {"phone_number", "phone", C::TextOrNull},
        {"address", "address", C::TextOrNull},
        {"total_spent", "total_spent", C::Amount0},
        {"voucher_code", "voucher_code", C::TextOrNull},
        {"voucher_balance", "voucher_balance", C::Money0},
        {"last_purchase_date", "last_purchase_date", C::TimeOrNull},
        {"created_at", "created_at", C::Time},
        {"updated_at", "updated_at", C::Time},
    }, kCustomers);
    return list;
}

[[noreturn]] void unreadable(const char* member, const char* expected)
{
    throw std::runtime_error(std::string("\"") + member + "\" is not " + expected);
}

const Json* memberOf(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// What the conversions ask of a member's value, asked alike of a decoded
// value (Json) and of one the quick row reader read (PullScan::Value), so
// that both go through the same rules and messages.
bool isNull(const Json& v) { return v.is_null(); }
bool isText(const Json& v) { return v.is_string(); }
bool isNumber(const Json& v) { return v.is_number(); }
// An integer beyond 64 signed bits is read as the number it is (too large
// for a count or an amount), never wrapped round to a negative one.
bool isIntegral(const Json& v)
{
    return v.is_number_integer()
        && !(v.is_number_unsigned() && v.get<quint64>() > quint64(std::numeric_limits<qint64>::max()));
}
bool isBoolean(const Json& v) { return v.is_boolean(); }
bool boolOf(const Json& v) { return v.get<bool>(); }
qint64 int64Of(const Json& v) { return v.get<qint64>(); }
double realOf(const Json& v) { return v.get<double>(); }
std::string_view textOf(const Json& v) { return v.get_ref<const std::string&>(); }
QByteArray jsonTextOf(const Json& v) { return QByteArray::fromStdString(v.dump()); }

using ScanKind = PullScan::Kind;
bool isNull(const PullScan::Value& v) { return v.kind == ScanKind::Null; }
bool isText(const PullScan::Value& v) { return v.kind == ScanKind::Text; }
bool isNumber(const PullScan::Value& v) { return v.kind == ScanKind::Integer || v.kind == ScanKind::Real; }
bool isIntegral(const PullScan::Value& v) { return v.kind == ScanKind::Integer; }
bool isBoolean(const PullScan::Value& v) { return v.kind == ScanKind::Boolean; }
bool boolOf(const PullScan::Value& v) { return v.boolean; }
qint64 int64Of(const PullScan::Value& v) { return v.integer; }
double realOf(const PullScan::Value& v) { return v.kind == ScanKind::Integer ? double(v.integer) : v.real; }
std::string_view textOf(const PullScan::Value& v) { return v.text; }
// The quick reader hands over no value whose JSON text only the general
// decoder can write other than a nested one it vouches for.
// Thrown when the quick reader's row needs the general reader after all.
struct ScanUnsure {};

QByteArray jsonTextOf(const PullScan::Value& v)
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
QVariant textValue(const PullScan::Value& v)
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
    case C::Quantity0: {
        if (absentOrNull(v))
            return QVariant::fromValue<qint64>(0);
        const auto i = integerOf(*v);
        if (!i)
            unreadable(m, "an integer");
        if (!Outside::quantity(*i))
            unreadable(m, "a quantity");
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

void put(WriteForm& values, const TableBase& table, const char* column, QVariant value)
{
    const ColumnInfo* info = table.columnInfo(QLatin1String(column));
    if (!info)
        throw std::logic_error(column);
    values.emplace_back(info, std::move(value));
}

Expr idIs(const TableBase& table, const QString& id)
{
    return Expr{quoted(table.sqlName()) + u".\"id\" = ?"_s, {id}};
}

QString idText(const Json& row)
{
    const Json* id = row.is_object() ? memberOf(row, "id") : nullptr;
    return id && id->is_string() ? QString::fromStdString(id->get<std::string>()) : u"(no id)"_s;
}

// The value's text for a log line: never the row, only a short value.
QString localTimeText(qint64 secs)
{
    return QDateTime::fromSecsSinceEpoch(secs, Qt::UTC).toString(Qt::ISODate);
}

Json decode(const QByteArray& body)
{
    return parseJson(body);
}

QString messageOf(const Json& answer)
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

bool is2xx(int status) { return status >= 200 && status <= 299; }

} // namespace

const std::vector<PullEntity>& pullEntities() { return entities(); }

const PullEntity* pullEntity(const QString& path)
{
    for (const PullEntity& e : entities()) {
        if (e.path == path)
            return &e;
    }
    return nullptr;
}

namespace {

// The ids of `table` that have a change waiting in the sync queue. A
// listing also has one while a stock movement of it waits: the movement
// changed the listing's total, which the backend's version does not hold
// yet.
QSet<QString> waitingRecords(DatabaseExecutor& ex, const QString& table)
{
    QSet<QString> ids;
    ex.query(u"SELECT \"record_id\" AS id FROM \"sync_queue\" WHERE \"target_table\" = ?"_s, {table},
             [&](const ResultRow& r) { ids.insert(r.value(u"id"_s).toString()); });
    if (table == kListings.sqlName()) {
        ex.query(u"SELECT json_extract(\"payload\", '$.listing_id') AS id FROM \"sync_queue\" "
                 "WHERE \"target_table\" = 'inventory_ledger' AND json_valid(\"payload\")"_s,
                 {}, [&](const ResultRow& r) {
                     const QVariant id = r.value(u"id"_s);
                     if (!id.isNull())
                         ids.insert(id.toString());
                 });
    }
    return ids;
}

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

WriteForm mapFields(const TableBase& table, const std::vector<PullField>& fields, const Json& row);

PreparedRow prepareRow(const PullEntity& entity, const Json& row)
{
    PreparedRow out;
    try {
        if (!row.is_object())
            throw std::runtime_error("the row is not an object");
        const Json* idMember = memberOf(row, "id");
        if (!idMember || !idMember->is_string())
            throw std::runtime_error("\"id\" is not a text");
        out.id = QString::fromStdString(idMember->get<std::string>());
        out.deletion = !absentOrNull(memberOf(row, "deleted_at"));
        if (out.deletion)
            return out;
        out.values = mapFields(*entity.table, entity.fields, row);
        checkIntegrity(*entity.table, out.values, true, [] { return QString(); });
        const Json* stamp = entity.hasUpdatedAt ? memberOf(row, "updated_at") : nullptr;
        if (!absentOrNull(stamp)) {
            out.remote = parseIsoTime(std::string_view(stamp->get_ref<const std::string&>()), Qt::UTC);
            if (!out.remote)
                throw std::runtime_error("\"updated_at\" is not a time");
        }
    } catch (const std::exception& e) {
        if (out.id.isEmpty())
            out.id = idText(row);
        out.error = QString::fromUtf8(e.what());
    }
    return out;
}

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

// Reads a delta answer off the database worker, maps its rows there and
// hands them over in chunks, in order, so that the worker writes rows while
// later ones are still being decoded. The rows of a large answer are decoded
// by a few threads at once (each chunk by one of them); an answer whose
// layout the quick pass cannot tell, or that turns out not to be JSON, is
// read by one thread the general way, which also words its error. The answer
// without its rows (status, message, "synced_at") is kept as its envelope.
class RowStream {
public:
    RowStream(const PullEntity& entity, QByteArray body)
        : m_state(std::make_shared<State>())
    {
        m_state->entity = &entity;
        m_state->body = std::move(body);
        // A small answer (an empty delta, a few changed rows) is read here
        // at once, the general way: a thread of its own would cost more
        // than the reading.
        if (m_state->body.size() < kSmallBody)
            read(*m_state, false);
        else
            m_thread = std::thread([state = m_state] { read(*state, true); });
    }
    ~RowStream()
    {
        {
            // Set under the lock, so that no thread between its test and
            // its wait misses the wake-up.
            std::lock_guard lock(m_state->mutex);
            m_state->cancelled = true;
        }
        m_state->wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
    }
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // The next chunk of rows; false after the last. Rethrows a read error.
    bool next(std::vector<PreparedRow>& out)
    {
        std::unique_lock lock(m_state->mutex);
        m_state->wake.wait(lock, [&] { return !m_state->chunks.empty() || m_state->done; });
        if (!m_state->chunks.empty()) {
            out = std::move(m_state->chunks.front());
            m_state->chunks.pop_front();
            ++m_state->taken;
            m_state->wake.notify_all();   // decoders waiting for the writer
            return true;
        }
        if (m_state->error)
            std::rethrow_exception(m_state->error);
        return false;
    }
    // How many rows the answer holds, as far as known when the first chunk
    // arrives (0: not known). Valid after next() returned true.
    size_t expectedRows() const { return m_state->expected; }
    // Valid after next() returned false.
    const Json& envelope() const { return m_state->envelope; }
    size_t rowCount() const { return m_state->rows; }
    bool dataWasList() const { return m_state->dataList; }

private:
    struct State {
        const PullEntity* entity = nullptr;
        QByteArray body;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<std::vector<PreparedRow>> chunks;
        bool done = false;
        std::exception_ptr error;
        std::atomic<bool> cancelled{false};
        Json envelope;
        size_t rows = 0;
        size_t expected = 0;
        size_t taken = 0;   // chunks the writer has taken
        bool dataList = false;
    };
    struct Cancelled {};
    struct NotJson {};
    static constexpr size_t kChunk = 256;
    // Chunks decoded ahead of the writer at most.
    static constexpr size_t kAhead = 8;
    // Below this many rows one thread decodes them all.
    static constexpr size_t kParallelRows = 2 * kChunk;
    // Below this many bytes the answer is read on the writer's thread.
    static constexpr qsizetype kSmallBody = 16 * 1024;

    static void read(State& s, bool parallel)
    {
        try {
            // Both ways below copy and write the values they decode, and
            // a copy recurses once per level of nesting.
            if (jsonTooDeep(std::string_view(s.body.constData(), size_t(s.body.size()))))
                throw ApiError(ApiError::ParseError, jsonTooDeepMessage());
            bool notJson = false;
            try {
                if (!parallel || !readInParallel(s))
                    readWhole(s, true);
            } catch (const NotJson&) {
                notJson = true;
            }
            if (notJson) {
                // Rows before the fault were handed over already (the
                // caller rolls them back with the answer): the general
                // decoder only words the fault.
                readWhole(s, false);
                throw ApiError(ApiError::ParseError, QStringLiteral("the answer is not JSON"));
            }
        } catch (const Cancelled&) {
        } catch (...) {
            std::lock_guard lock(s.mutex);
            s.error = std::current_exception();
        }
        std::lock_guard lock(s.mutex);
        s.done = true;
        s.wake.notify_all();
    }

    static void hand(State& s, std::vector<PreparedRow>&& chunk)
    {
        std::lock_guard lock(s.mutex);
        s.chunks.push_back(std::move(chunk));
        s.wake.notify_all();
    }

    // The rows decoded by several threads; false (nothing handed over) when
    // the answer is to be read the general way.
    static bool readInParallel(State& s)
    {
        const char* text = s.body.constData();
        const BodyLayout layout = LayoutScanner(text, size_t(s.body.size())).scan();
        if (!layout.usable || layout.elements.size() < kParallelRows)
            return false;
        Json envelope;
        try {
            std::string rest(text, layout.listOpen + 1);
            rest.append(text + layout.listClose, size_t(s.body.size()) - layout.listClose);
            envelope = Json::parse(rest);
        } catch (const Json::exception&) {
            return false;
        }
        const size_t count = layout.elements.size();
        const size_t chunks = (count + kChunk - 1) / kChunk;
        {
            std::lock_guard lock(s.mutex);
            s.expected = count;
        }
        // Decoded chunks wait in their slot until every earlier one has
        // been handed over. The decoders keep at most kAhead chunks ahead
        // of the writer: rows decoded far ahead would only hold memory.
        std::vector<std::optional<std::vector<PreparedRow>>> decoded(chunks);
        std::atomic<size_t> nextChunk{0};
        bool failed = false;   // under s.mutex, like the slots
        auto work = [&] {
            FastRowReader reader(*s.entity);
            for (;;) {
                const size_t c = nextChunk.fetch_add(1);
                if (c >= chunks)
                    return;
                {
                    std::unique_lock lock(s.mutex);
                    s.wake.wait(lock, [&] { return c < s.taken + kAhead || failed || s.cancelled; });
                    if (failed || s.cancelled)
                        return;
                }
                std::vector<PreparedRow> rows;
                rows.reserve(kChunk);
                bool unreadable = false;
                try {
                    for (size_t k = c * kChunk; k < std::min(count, (c + 1) * kChunk); ++k) {
                        const auto [b, e] = layout.elements[k];
                        rows.push_back(reader.read(text + b, text + e));
                    }
                } catch (const Json::exception&) {
                    unreadable = true;
                }
                std::lock_guard lock(s.mutex);
                if (unreadable)
                    failed = true;
                else
                    decoded[c] = std::move(rows);
                s.wake.notify_all();
            }
        };
        const unsigned decoders = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
        std::vector<std::thread> threads;
        struct Join {
            std::vector<std::thread>& threads;
            ~Join()
            {
                for (std::thread& t : threads)
                    t.join();
            }
        } join{threads};
        for (unsigned t = 0; t < decoders; ++t)
            threads.emplace_back(work);
        // This thread hands the chunks over in order while later ones are
        // still being decoded, so the writer starts on the first at once.
        for (size_t c = 0; c < chunks; ++c) {
            std::unique_lock lock(s.mutex);
            s.wake.wait(lock, [&] { return decoded[c].has_value() || failed || s.cancelled; });
            if (s.cancelled)
                throw Cancelled{};
            if (failed)
                throw NotJson{};
            s.chunks.push_back(std::move(*decoded[c]));
            decoded[c].reset();
            s.wake.notify_all();
        }
        std::lock_guard lock(s.mutex);
        s.envelope = std::move(envelope);
        s.rows = count;
        s.dataList = layout.dataList;
        return true;
    }

    // The general way: one streaming decode of the whole answer. Without
    // `handRows` it only decodes (and throws what a fault raises).
    static void readWhole(State& s, bool handRows)
    {
        std::vector<PreparedRow> chunk;
        std::string key;
        bool topObject = false, inData = false;
        using Event = Json::parse_event_t;
        try {
            Json envelope = Json::parse(s.body.constBegin(), s.body.constEnd(),
                                        [&](int depth, Event event, Json& parsed) {
                if (s.cancelled)
                    throw Cancelled{};
                if (depth == 0 && event == Event::object_start)
                    topObject = true;
                if (depth == 1 && topObject) {
                    if (event == Event::key) {
                        key = parsed.get<std::string>();
                    } else if (event == Event::array_start) {
                        inData = key == "data";
                        s.dataList = s.dataList || inData;
                    } else if (event == Event::array_end) {
                        inData = false;
                    }
                    return true;
                }
                if (inData && depth == 2
                    && (event == Event::value || event == Event::object_end || event == Event::array_end)) {
                    if (!handRows)
                        return false;
                    chunk.push_back(prepareRow(*s.entity, parsed));
                    ++s.rows;
                    if (chunk.size() >= kChunk)
                        hand(s, std::exchange(chunk, {}));
                    return false;
                }
                return true;
            });
            if (!handRows)
                return;
            if (!chunk.empty())
                hand(s, std::exchange(chunk, {}));
            std::lock_guard lock(s.mutex);
            s.envelope = std::move(envelope);
        } catch (const Json::parse_error& e) {
            // The reader quotes what it last read: only the kind and place
            // of the fault are kept.
            QString message = QString::fromUtf8(e.what());
            const qsizetype quoted = message.indexOf(QLatin1String("; last read:"));
            if (quoted >= 0)
                message.truncate(quoted);
            throw ApiError(ApiError::ParseError, message);
        }
    }

    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace

namespace PullWriter {

qint64 minorUnits(const Json* v) { return minorUnitsOf(v); }

bool remoteIsNewer(qint64 localSecs, const QDateTime& remote)
{
    return remote.toMSecsSinceEpoch() > localSecs * 1000;
}

WriteForm mapRow(const TableBase& table, const std::vector<PullField>& fields, const Json& row)
{
    return mapFields(table, fields, row);
}

} // namespace PullWriter

namespace {

WriteForm mapFields(const TableBase& table, const std::vector<PullField>& fields, const Json& row)
{
    if (!row.is_object())
        throw std::runtime_error("the row is not an object");
    // Rows usually carry their members in one order: each look-up first
    // tries the member after the last one found.
    const auto& members = row.get_ref<const Json::object_t&>();
    auto next = members.begin();
    auto find = [&](const char* key) -> const Json* {
        if (next != members.end() && next->first == key)
            return &(next++)->second;
        for (auto it = members.begin(); it != members.end(); ++it) {
            if (it->first == key) {
                next = it + 1;
                return &it->second;
            }
        }
        return nullptr;
    };
    WriteForm values;
    values.reserve(fields.size());
    for (const PullField& f : fields) {
        const ColumnInfo* info = f.info ? f.info : table.columnInfo(QLatin1String(f.column));
        if (!info)
            throw std::logic_error(f.column);
        values.emplace_back(info, convert(find(f.member), f));
    }
    return values;
}

} // namespace

namespace PullWriter {

void applyRows(DatabaseExecutor& ex, const PullEntity& entity, RowStream& rows, PullReport& report);

PullReport applyDelta(DatabaseExecutor& ex, const PullEntity& entity, int status, const QByteArray& body)
{
    PullReport report;
    if (!is2xx(status)) {
        Json answer;
        try {
            answer = decode(body);
        } catch (const std::exception&) {
        }
        report.failure = u"Failed to sync %1: %2"_s.arg(entity.path, messageOf(answer));
        return report;
    }
    // The rows are written while the rest of the body is still being read;
    // an answer that turns out not to be a success is rolled back whole.
    struct NotSuccess {};
    RowStream stream(entity, body);
    try {
        ex.transaction([&] {
            applyRows(ex, entity, stream, report);
            const Json& answer = stream.envelope();
            // A success is an object with "status" "success" and "data"; a
            // bare list is no such answer.
            const Json* data = answer.is_object() ? memberOf(answer, "data") : nullptr;
            const Json* st = answer.is_object() ? memberOf(answer, "status") : nullptr;
            if (!answer.is_object() || !st || *st != "success" || absentOrNull(data))
                throw NotSuccess{};
            if (!stream.dataWasList())
                throw std::runtime_error("\"data\" is not a list");
        });
    } catch (const NotSuccess&) {
        report = PullReport{};
        report.failure = u"Failed to sync %1: %2"_s.arg(entity.path, messageOf(stream.envelope()));
        return report;
    }
    const Json* syncedAt = memberOf(stream.envelope(), "synced_at");
    // The cursor moves on even past rows kept for a waiting change: the
    // caller remembers those (waitingIds) and pulls them again once their
    // change has left the queue.
    if (stream.rowCount() > 0 && !absentOrNull(syncedAt)) {
        if (syncedAt->is_string())
            report.cursor = QString::fromStdString(syncedAt->get<std::string>());
        else
            report.log << u"Error syncing entity %1: \"synced_at\" is not a text"_s.arg(entity.path);
    }
    return report;
}

void applyRows(DatabaseExecutor& ex, const PullEntity& entity, RowStream& rows, PullReport& report)
{
    const TableBase& table = *entity.table;
    // Rows with a change still waiting in the queue: the backend's version
    // is older than that change whatever its time says (the backend stamps
    // a change when it receives it), so the local row stays until the push
    // has delivered it and a later pull brings the result.
    const QSet<QString> waiting = waitingRecords(ex, table.sqlName());
    const QString localStamp = u"SELECT \"updated_at\" FROM "_s + quoted(table.sqlName()) + u" WHERE \"id\" = ?"_s;
    // A table empty before this answer (a first pull) can hold only rows of
    // this answer: their ids are remembered, and other ids need no look-up.
    bool startedEmpty = true;
    ex.query(u"SELECT 1 AS one FROM "_s + quoted(table.sqlName()) + u" LIMIT 1"_s, {},
             [&](const ResultRow&) { startedEmpty = false; });
    QSet<QString> written;
    std::vector<PreparedRow> chunk;
    // Rows that cannot be stored yet, inserted several to a statement: held
    // until the chunk ends or another statement must see them first.
    std::vector<const WriteForm*> plain;
    auto flush = [&] {
        ex.insertRows(table, plain);
        plain.clear();
    };
    while (rows.next(chunk)) {
        if (startedEmpty && written.isEmpty())
            written.reserve(int(rows.expectedRows()));
        for (PreparedRow& row : chunk) {
            const QString& id = row.id;
            if (row.error) {
                ++report.skipped;
                report.log << u"Skipped an unreadable row of %1 (id %2): %3"_s.arg(entity.path, id, *row.error);
                continue;
            }
            const bool deletion = row.deletion;
            const std::optional<QDateTime>& remote = row.remote;
            WriteForm& values = row.values;
            if (deletion) {
                // A deletion wins whatever the local row's time.
                flush();
                ex.deleteRows(table, idIs(table, id));
                ++report.deleted;
                continue;
            }
            if (waiting.contains(id)) {
                ++report.kept;
                ++report.waiting;
                report.waitingIds << id;
                report.log << u"Conflict: keeping local version for %1 on %2 (local change not pushed yet)"_s.arg(
                    id, entity.path);
                continue;
            }
            // Whether a row with this id may be stored already: one that
            // cannot be is inserted plainly, several to a statement (the
            // same result as the upsert, for less of SQLite's work).
            bool mayExist = !startedEmpty || written.contains(id);
            if (remote && mayExist) {
                flush();
                bool found = false;
                std::optional<qint64> local;
                ex.query(localStamp, {id}, [&](const ResultRow& r) {
                    found = true;
                    const QVariant v = r.value(u"updated_at"_s);
                    if (!v.isNull())
                        local = v.toLongLong();
                });
                if (found && local && !PullWriter::remoteIsNewer(*local, *remote)) {
                    ++report.kept;
                    report.log << u"Conflict: keeping local version for %1 on %2 (local: %3, remote: %4)"_s.arg(
                        id, entity.path, localTimeText(*local), remote->toUTC().toString(Qt::ISODateWithMs));
                    continue;
                }
                mayExist = found;
            }
            if (mayExist) {
                flush();
                ex.insertRow(table, values, InsertMode::Insert, true);
            } else {
                plain.push_back(&values);
            }
            if (startedEmpty)
                written.insert(id);
            ++report.applied;
        }
        // The chunk's rows end with it.
        flush();
    }
}

QStringList waitingAmong(DatabaseExecutor& ex, const PullEntity& entity, const QStringList& ids)
{
    const QSet<QString> waiting = waitingRecords(ex, entity.table->sqlName());
    QStringList out;
    for (const QString& id : ids) {
        if (waiting.contains(id))
            out << id;
    }
    return out;
}

PullReport applyCustomers(DatabaseExecutor& ex, int status, const QByteArray& body)
{
    PullReport report;
    if (!is2xx(status)) {
        report.answered = false;
        return report;
    }
    const Json answer = decode(body);
    const Json* list = nullptr;
    if (answer.is_array()) {
        list = &answer;
    } else if (answer.is_object()) {
        list = memberOf(answer, "data");
    } else {
        throw std::runtime_error("the customer list is not a JSON list or object");
    }
    if (absentOrNull(list))
        return report;
    if (!list->is_array())
        throw std::runtime_error("the customer list's \"data\" is not a list");
    std::vector<WriteForm> rows;
    rows.reserve(list->size());
    for (const Json& element : *list) {
        try {
            WriteForm values = mapRow(kCustomers, customerFields(), element);
            checkIntegrity(kCustomers, values, true, [] { return QString(); });
            rows.push_back(std::move(values));
        } catch (const std::exception& e) {
            ++report.skipped;
            report.log << u"Skipped an unreadable business customer (id %1): %2"_s.arg(idText(element),
                                                                                     QString::fromUtf8(e.what()));
        }
    }
    ex.transaction([&] {
        const QSet<QString> waiting = waitingRecords(ex, kCustomers.sqlName());
        for (const WriteForm& values : rows) {
            const QString id = values.front().second.toString();
            if (waiting.contains(id)) {
                ++report.kept;
                ++report.waiting;
                report.waitingIds << id;
                report.log << u"Conflict: keeping local version for %1 on business-customers (local change not pushed yet)"_s.arg(id);
                continue;
            }
            ex.insertRow(kCustomers, values, InsertMode::InsertOrReplace, false);
            ++report.applied;
        }
    });
    return report;
}

namespace {

struct SaleRows {
    std::optional<WriteForm> order;
    WriteForm subOrder;
    std::vector<WriteForm> items;
};

QVariant textOr(const Json* v, const char* member, std::optional<QString> fallback)
{
    if (absentOrNull(v)) {
        if (fallback)
            return *fallback;
        return QVariant();
    }
    if (!v->is_string())
        unreadable(member, "a text or null");
    return textValue(*v);
}

QVariant requiredText(const Json* v, const char* member)
{
    if (!v || !v->is_string())
        unreadable(member, "a text");
    return textValue(*v);
}

QVariant requiredTime(const Json* v, const char* member)
{
    if (absentOrNull(v))
        unreadable(member, "a time");
    return timeValue(*v, member);
}

// A sale's number: 0 when absent or null; a number, or a text of one, read
// as minor units (a fraction rounded half away from zero) or as a whole
// quantity; anything else, or one out of its range, fails the sale.
std::optional<double> saleNumber(const Json* v, const char* member)
{
    if (absentOrNull(v))
        return std::nullopt;
    if (isIntegral(*v))
        return double(int64Of(*v));
    if (isNumber(*v))
        return realOf(*v);
    if (isText(*v)) {
        const std::string_view s = textOf(*v);
        bool ok = false;
        const double d = QString::fromUtf8(s.data(), qsizetype(s.size())).trimmed().toDouble(&ok);
        if (ok)
            return d;
    }
    unreadable(member, "a number");
}

QVariant saleAmount(const Json* v, const char* member)
{
    const auto d = saleNumber(v, member);
    if (!d)
        return QVariant::fromValue<qint64>(0);
    const auto minor = Outside::wholeAmount(*d);
    if (!minor)
        unreadable(member, "an amount");
    return QVariant::fromValue<qint64>(*minor);
}

QVariant saleQuantity(const Json* v, const char* member)
{
    const auto d = saleNumber(v, member);
    if (!d)
        return QVariant::fromValue<qint64>(0);
    const auto q = Outside::quantity(*d);
    if (!q)
        unreadable(member, "a quantity");
    return QVariant::fromValue<qint64>(*q);
}

SaleRows mapSale(const Json& e, const QString& businessId)
{
    if (!e.is_object())
        throw std::runtime_error("the sale is not an object");
    SaleRows sale;
    const Json* order = memberOf(e, "order");
    if (!absentOrNull(order)) {
        if (!order->is_object())
            unreadable("order", "an object");
        WriteForm o;
        put(o, kOrders, "id", requiredText(memberOf(*order, "id"), "order.id"));
        put(o, kOrders, "user_id", textOr(memberOf(*order, "user_id"), "order.user_id", QString(u""_s)));
        put(o, kOrders, "order_num", textOr(memberOf(*order, "order_num"), "order.order_num", QString(u""_s)));
        put(o, kOrders, "total_amount", saleAmount(memberOf(*order, "total_amount"), "order.total_amount"));
        put(o, kOrders, "status", requiredText(memberOf(*order, "status"), "order.status"));
        put(o, kOrders, "payment_method", textOr(memberOf(*order, "payment_method"), "order.payment_method", u"UNKNOWN"_s));
        put(o, kOrders, "payment_status", textOr(memberOf(*order, "payment_status"), "order.payment_status", u"PENDING"_s));
        put(o, kOrders, "created_at", requiredTime(memberOf(*order, "created_at"), "order.created_at"));
        checkIntegrity(kOrders, o, true, [] { return QString(); });
        sale.order = std::move(o);
    }
    const QVariant orderId = requiredText(memberOf(e, "order_id"), "order_id");
    const QVariant subId = requiredText(memberOf(e, "id"), "id");
    const QVariant created = requiredTime(memberOf(e, "created_at"), "created_at");
    WriteForm& s = sale.subOrder;
    put(s, kSubOrders, "id", subId);
    put(s, kSubOrders, "order_id", orderId);
    put(s, kSubOrders, "business_id", businessId);
    put(s, kSubOrders, "order_num", textOr(memberOf(e, "order_num"), "order_num", QString(u""_s)));
    put(s, kSubOrders, "status", requiredText(memberOf(e, "status"), "status"));
    put(s, kSubOrders, "subtotal", saleAmount(memberOf(e, "subtotal"), "subtotal"));
    put(s, kSubOrders, "business_customer_id", textOr(memberOf(e, "business_customer_id"), "business_customer_id", std::nullopt));
    put(s, kSubOrders, "applied_voucher", textOr(memberOf(e, "applied_voucher"), "applied_voucher", std::nullopt));
    put(s, kSubOrders, "affiliate_code", textOr(memberOf(e, "affiliate_code"), "affiliate_code", std::nullopt));
    put(s, kSubOrders, "created_at", created);
    checkIntegrity(kSubOrders, s, true, [] { return QString(); });
    const Json* items = memberOf(e, "items");
    if (!absentOrNull(items)) {
        if (!items->is_array())
            unreadable("items", "a list");
        for (const Json& line : *items) {
            if (!line.is_object())
                unreadable("items", "a list of objects");
            WriteForm i;
            put(i, kOrderItems, "id", requiredText(memberOf(line, "id"), "items.id"));
            put(i, kOrderItems, "sub_order_id", requiredText(memberOf(line, "sub_order_id"), "items.sub_order_id"));
            put(i, kOrderItems, "listing_id", requiredText(memberOf(line, "listing_id"), "items.listing_id"));
            put(i, kOrderItems, "order_id", orderId);
            put(i, kOrderItems, "business_id", businessId);
            put(i, kOrderItems, "name", textOr(memberOf(line, "package_name"), "items.package_name", u"Item"_s));
            put(i, kOrderItems, "price", saleAmount(memberOf(line, "unit_price"), "items.unit_price"));
            put(i, kOrderItems, "quantity", saleQuantity(memberOf(line, "quantity"), "items.quantity"));
            put(i, kOrderItems, "created_at", created);
            checkIntegrity(kOrderItems, i, true, [] { return QString(); });
            sale.items.push_back(std::move(i));
        }
    }
    return sale;
}

} // namespace

PullReport applySales(DatabaseExecutor& ex, int status, const QByteArray& body, const QString& businessId,
                      qint64 cutoffSecs)
{
    PullReport report;
    if (!is2xx(status)) {
        report.answered = false;
        return report;
    }
    const Json answer = decode(body);
    const Json* data = answer.is_object() ? memberOf(answer, "data") : nullptr;
    if (!data || !data->is_object())
        throw std::runtime_error("the sales answer has no \"data\" object");
    const Json* items = memberOf(*data, "items");
    std::vector<SaleRows> sales;
    if (!absentOrNull(items)) {
        if (!items->is_array())
            throw std::runtime_error("the sales answer's \"items\" is not a list");
        sales.reserve(items->size());
        for (const Json& element : *items) {
            try {
                sales.push_back(mapSale(element, businessId));
            } catch (const std::exception& e) {
                ++report.skipped;
                report.log << u"Skipped an unreadable sale (id %1): %2"_s.arg(idText(element), QString::fromUtf8(e.what()));
            }
        }
    }
    // Orders, then sub-orders, then items; an existing row keeps the columns
    // the answer does not carry (checkout currency, pricing mode, location).
    ex.transaction([&] {
        for (const SaleRows& s : sales) {
            if (s.order)
                ex.insertRow(kOrders, *s.order, InsertMode::Insert, true);
        }
        for (const SaleRows& s : sales)
            ex.insertRow(kSubOrders, s.subOrder, InsertMode::Insert, true);
        for (const SaleRows& s : sales) {
            for (const WriteForm& i : s.items)
                ex.insertRow(kOrderItems, i, InsertMode::Insert, true);
        }
        report.applied = int(sales.size());
    });
    // Sales older than the window leave, except those whose checkout still
    // waits to be pushed: the push rebuilds the checkout from these rows.
    const QString waiting = u"SELECT \"record_id\" FROM "_s + quoted(kQueue.sqlName())
        + u" WHERE \"target_table\" = 'marketplace_checkout'"_s;
    const QVariant cutoff = QVariant::fromValue<qint64>(cutoffSecs);
    report.deleted += ex.deleteRows(kSubOrders, Expr{quoted(kSubOrders.sqlName()) + u".\"created_at\" < ? AND "_s
                                                        + quoted(kSubOrders.sqlName()) + u".\"order_id\" NOT IN ("_s
                                                        + waiting + u")"_s,
                                                    {cutoff}});
    report.deleted += ex.deleteRows(kOrders, Expr{quoted(kOrders.sqlName()) + u".\"created_at\" < ? AND "_s
                                                     + quoted(kOrders.sqlName()) + u".\"id\" NOT IN ("_s + waiting
                                                     + u")"_s,
                                                 {cutoff}});
    report.deleted += ex.deleteRows(kOrderItems, Expr{quoted(kOrderItems.sqlName()) + u".\"created_at\" < ? AND "_s
                                                         + quoted(kOrderItems.sqlName()) + u".\"order_id\" NOT IN ("_s
                                                         + waiting + u")"_s,
                                                     {cutoff}});
    return report;
}

} // namespace PullWriter
