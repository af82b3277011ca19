/*
 * Expands one X-macro column list into three types for each table: a row record with a plain field
 * per column, a companion whose fields are holders that may be absent, and a table class that
 * exposes a column object per column, reads rows through map and checks integrity. The order of
 * the list fixes the index enum, the ColumnInfo list and the order in which forEachField visits,
 * so index i means the same column in all three. The templates above the macros work on record and
 * companion alike through forEachField and the shared Columns::infos(). Integrity checks use
 * writeForm(true) for a record and the present holders for a companion.
 */
#pragma once
// Turns one column list (a macro of X(field, "sql_name", Type, Shape, "default"))
// into a table's row record, partial-row value and table class. Every table
// is declared once in tables.h; nothing here is written per table.

#include "storage/database/schema.h"
#include "vendrova/json.h"

// Generic forms over a record's or companion's forEachField.
template <class R> QString recordText(const R& r)
{
    // cols[i] matches the visited field because forEachField counts from 0 in the same list order
    // that built infos(); each part uses the C++ field name, such as businessId, not the SQL name.
    const auto& cols = R::Columns::infos();
    QStringList parts;
    r.forEachField([&](int i, const auto& v) { parts << cols[i].fieldName + QStringLiteral(": ") + valueText(v); });
    return QLatin1String(R::className) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Keys are the C++ field names (businessId, not business_id), and each value goes through
// jsonValue.
template <class R> Json recordJson(const R& r)
{
    const auto& cols = R::Columns::infos();
    Json j = Json::object();
    r.forEachField([&](int i, const auto& v) { j[cols[i].fieldName.toStdString()] = jsonValue(v); });
    return j;
}

template <class R> size_t recordHash(const R& r, size_t seed)
{
    size_t h = seed;
    // Each step mixes the running value into the next: h becomes fieldHash(v, h) xor h*31, so
    // swapping two field values changes the result even when the set of values is the same.
    r.forEachField([&](int, const auto& v) { h = fieldHash(v, h) ^ (h * 31u); });
    return h;
}

// Every column with its value; with nullToAbsent a null field of a nullable
// column is left out. A non-nullable field that has no value (an unset
// date-time) stays in as NULL, so the integrity check refuses it.
template <class R> WriteForm recordWriteForm(const R& r, bool nullToAbsent)
{
    // At most one entry per column, so reserving the column count avoids any regrowth.
    const auto& cols = R::Columns::infos();
    WriteForm out;
    out.reserve(cols.size());
    r.forEachField([&](int i, const auto& v) {
        QVariant sql = toSql(v);
        // Only nullable columns can be dropped. With nullToAbsent, a null category_id is left out,
        // while a NULL from a non-nullable column stays in the form.
        if (nullToAbsent && sql.isNull() && cols[i].nullable())
            return;
        // The pointer refers into the function-local static list, which is built once and never
        // resized, so it stays valid for the life of the program.
        out.emplace_back(&cols[i], std::move(sql));
    });
    return out;
}

// Exactly the present columns; a present null is written as NULL.
template <class C> WriteForm companionWriteForm(const C& c)
{
    // Built from the companion's holders, so a column the caller never set produces no entry and
    // an update leaves that column as it is.
    const auto& cols = C::Columns::infos();
    WriteForm out;
    c.forEachField([&](int i, const auto& holder) {
        if (holder.present())
            out.emplace_back(&cols[i], toSql(holder.value()));
    });
    return out;
}

// Unlike the write form, every holder is listed, the absent ones included, each through its own
// text().
template <class C> QStringList holderTexts(const C& c)
{
    const auto& cols = C::Columns::infos();
    QStringList parts;
    c.forEachField([&](int i, const auto& holder) { parts << cols[i].fieldName + QStringLiteral(": ") + holder.text(); });
    return parts;
}

// The updated_at of a stored row of any table that has that column.
template <class R> std::optional<QDateTime> updatedAtOf(const R& r)
{
    // The requires-expression is checked at compile time. Tables without updated_at, such as
    // orders, order_items, inventory_ledger, sync_queue and both global tables, get nullopt. The
    // optional updated_at of business_settings converts as it is.
    if constexpr (requires { r.updatedAt; })
        return r.updatedAt;
    else
        return std::nullopt;
}

// The SQL name comes first and the stringified field name second, followed by kind, shape and
// default literal. The trailing comma lets the expansion fill a brace list.
#define VDB_INFO(field, sql, K, S, D) \
    ColumnInfo{QStringLiteral(sql), QStringLiteral(#field), ColumnType::K, Shape::S, QStringLiteral(D)},
// The enum gets one idx_ entry per column. columnCount follows the last of them, so it equals the
// number of columns.
#define VDB_ENUM(field, sql, K, S, D) idx_##field,
// The field type is chosen from the kind and shape together, and `{}` value-initialises it.
#define VDB_FIELD(field, sql, K, S, D) FieldType<ColumnType::K, Shape::S> field{};
// The holder is default-constructed with no initialiser, which is the absent state that the
// stamping code and copyWith rely on.
#define VDB_HOLDER(field, sql, K, S, D) Value<FieldType<ColumnType::K, Shape::S>> field;
// i++ hands over the index before advancing, so the first column is visited as 0, matching idx_
// and infos().
#define VDB_VISIT(field, sql, K, S, D) f(i++, field);
// Each column adds "&& fieldEquals(...)" after the literal true, so the expansion forms a single
// conjunction.
#define VDB_EQ(field, sql, K, S, D) &&fieldEquals(field, o.field)
// Each field is read with its own ColumnInfo, the caller's prefix and the record's class name, and
// assigned in list order.
#define VDB_READ(field, sql, K, S, D) \
    r.field = readField<decltype(r.field)>(row, cols[idx_##field], prefix, recordName);
// Each column object carries the table's actualName() together with a pointer to its own info
// entry.
#define VDB_COLUMN(field, sql, K, S, D) \
    Column<BaseType<ColumnType::K>::type> field{actualName(), &columnInfos()[idx_##field]};
// Only present holders overwrite, so an absent holder in `changes` keeps the original value.
#define VDB_COPY(field, sql, K, S, D) \
    if (changes.field.present())     \
        c.field = changes.field;

// Parameters of the insert form: one per column that is required on insert.
#define VDB_INSERT_PARAM(field, sql, K, S, D) VDB_IP_##S(K, field)
// Only Req columns become parameters, in list order. For sync_queue, whose id is Auto, this gives
// insert(targetTable, action, recordId, payload, createdAt).
#define VDB_IP_Req(K, f) FieldType<ColumnType::K, Shape::Req> f,
#define VDB_IP_Opt(K, f)
#define VDB_IP_Def(K, f)
#define VDB_IP_OptDef(K, f)
#define VDB_IP_Auto(K, f)
#define VDB_INSERT_SET(field, sql, K, S, D) VDB_IS_##S(field)
// The parameter is moved into `others` and replaces whatever the caller had already put in that
// holder.
#define VDB_IS_Req(f) others.f = std::move(f);
#define VDB_IS_Opt(f)
#define VDB_IS_Def(f)
#define VDB_IS_OptDef(f)
#define VDB_IS_Auto(f)

// Only WithRowid companions get the rowid holder, and only they print it in text().
#define VDB_ROWID_WithRowid Value<qint64> rowid;
#define VDB_ROWID_NoRowid
#define VDB_ROWID_TEXT_WithRowid parts << QStringLiteral("rowid: ") + rowid.text();
#define VDB_ROWID_TEXT_NoRowid

// NoCopy tables get no copyWith, so createRow, updateRow and ledgerRow, which call copyWith, can
// only be used with Copy tables.
#define VDB_COPYOP_NoCopy(Companion, COLUMNS)
// The body assigns c.rowid, so Copy needs WithRowid. Every Copy table in tables.h passes
// WithRowid.
#define VDB_COPYOP_Copy(Companion, COLUMNS)                   \
    /* A new value with the present holders of `changes`      \
       replacing these; the hidden row number absent. */      \
    Companion copyWith(const Companion& changes) const        \
    {                                                         \
        Companion c = *this;                                  \
        COLUMNS(VDB_COPY)                                     \
        c.rowid = {};                                         \
        return c;                                             \
    }

#define VDB_TABLE(TableClass, Record, Companion, SQL_NAME, COLUMNS, COPY, ROWID, AUTOKEY)            \
    struct Record;                                                                                 \
    struct Companion;                                                                              \
    namespace table_detail {                                                                       \
    struct Record##Columns {                                                                       \
        enum Index { COLUMNS(VDB_ENUM) columnCount };                                               \
        static const std::vector<ColumnInfo>& infos()                                              \
        {                                                                                          \
            static const std::vector<ColumnInfo> list{COLUMNS(VDB_INFO)};                          \
            return list;                                                                           \
        }                                                                                          \
    };                                                                                             \
    }                                                                                              \
    struct Record {                                                                                \
        using Columns = table_detail::Record##Columns;                                             \
        COLUMNS(VDB_FIELD)                                                                         \
        static constexpr const char* className = #Record;                                          \
        template <class F> void forEachField(F&& f) const                                          \
        {                                                                                          \
            int i = 0;                                                                             \
            COLUMNS(VDB_VISIT)                                                                     \
        }                                                                                          \
        bool operator==(const Record& o) const { return true COLUMNS(VDB_EQ); }                    \
        QString text() const { return recordText(*this); }                                         \
        Json toJson() const { return recordJson(*this); }                        \
        WriteForm writeForm(bool nullToAbsent) const { return recordWriteForm(*this, nullToAbsent); } \
    };                                                                                             \
    inline size_t qHash(const Record& r, size_t seed = 0) { return recordHash(r, seed); }           \
    struct Companion {                                                                             \
        using Columns = table_detail::Record##Columns;                                             \
        COLUMNS(VDB_HOLDER)                                                                        \
        VDB_ROWID_##ROWID                                                                          \
        static constexpr const char* className = #Companion;                                       \
        template <class F> void forEachField(F&& f) const                                          \
        {                                                                                          \
            int i = 0;                                                                             \
            COLUMNS(VDB_VISIT)                                                                     \
        }                                                                                          \
        /* The insert form: every column required on insert is given. */                          \
        static Companion insert(COLUMNS(VDB_INSERT_PARAM) Companion others = {})                   \
        {                                                                                          \
            COLUMNS(VDB_INSERT_SET)                                                                \
            return others;                                                                         \
        }                                                                                          \
        VDB_COPYOP_##COPY(Companion, COLUMNS)                                                      \
        QString text() const                                                                       \
        {                                                                                          \
            QStringList parts = holderTexts(*this);                                                \
            VDB_ROWID_TEXT_##ROWID                                                                 \
            return QLatin1String(className) + QLatin1Char('(') + parts.join(QStringLiteral(", ")) + QLatin1Char(')'); \
        }                                                                                          \
        WriteForm writeForm() const { return companionWriteForm(*this); }                          \
    };                                                                                             \
    class TableClass : public TableBase, public table_detail::Record##Columns {                    \
    public:                                                                                        \
        using Row = Record;                                                                        \
        using Partial = Companion;                                                                 \
        explicit TableClass(QString alias = {}) : TableBase(std::move(alias)) {}                   \
        static constexpr const char* tableName = SQL_NAME;                                         \
        QString sqlName() const override { return QStringLiteral(SQL_NAME); }                      \
        const std::vector<ColumnInfo>& columnInfos() const override { return infos(); }            \
        bool autoIncrementKey() const override { return AUTOKEY; }                                 \
        TableClass createAlias(const QString& alias) const { return TableClass(alias); }           \
        COLUMNS(VDB_COLUMN)                                                                        \
        /* The row reader: every column under "<prefix>.<column>". */                             \
        Record map(const ResultRow& row, const QString& prefix = {}) const                         \
        {                                                                                          \
            const auto& cols = infos();                                                            \
            const char* recordName = #Record;                                                      \
            Record r;                                                                              \
            COLUMNS(VDB_READ)                                                                      \
            return r;                                                                              \
        }                                                                                          \
        void validateIntegrity(const Companion& c, bool isInserting) const                        \
        {                                                                                          \
            checkIntegrity(*this, c.writeForm(), isInserting, [&] { return c.text(); });                           \
        }                                                                                          \
        void validateIntegrity(const Record& r, bool isInserting) const                           \
        {                                                                                          \
            checkIntegrity(*this, r.writeForm(true), isInserting, [&] { return r.text(); });                      \
        }                                                                                          \
    };
