#pragma once
// The building blocks every table of the local database is described with:
// logical column types and their C++ field types, present/absent holders,
// column objects that build filters, and the conversions between field
// values and the values bound to or read from SQLite.

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

// ---------------------------------------------------------------- errors

// Raised by the integrity check before any SQL runs.
class InvalidDataException : public std::runtime_error {
public:
    explicit InvalidDataException(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// An error reported by SQLite (constraint, missing table, ...), unchanged.
class SqliteException : public std::runtime_error {
public:
    SqliteException(int code, const QString& message, const QString& sql = {})
        : std::runtime_error(message.toStdString()), m_code(code), m_message(message), m_sql(sql) {}
    int code() const { return m_code; }
    const QString& message() const { return m_message; }
    const QString& sql() const { return m_sql; }

private:
    int m_code;
    QString m_message;
    QString m_sql;
};

// ---------------------------------------------------------------- types

enum class ColumnType { Text, Integer, Real, Boolean, DateTime, Reason };

// Null-ness, default and key form of a column:
// Req    NOT NULL, no default: required on insert
// Opt    NULL, no default
// Def    NOT NULL with a default
// OptDef NULL with a default
// Auto   the INTEGER key assigned by the database (PRIMARY KEY AUTOINCREMENT)
enum class Shape { Req, Opt, Def, OptDef, Auto };

constexpr bool shapeNullable(Shape s) { return s == Shape::Opt || s == Shape::OptDef; }
constexpr bool shapeRequired(Shape s) { return s == Shape::Req; }

// Why stock was adjusted; stored by the member's name.
enum class ReasonCode { MISSING, SPOILT, EXPIRED, PROMO, CORRECTION, INTERNAL_USE };

QString reasonCodeName(ReasonCode code);
// Exact, case-sensitive match of a stored name; throws std::invalid_argument
// for a text that is none of the names.
ReasonCode reasonCodeFromName(const QString& name);

template <ColumnType K> struct BaseType;
template <> struct BaseType<ColumnType::Text> { using type = QString; };
template <> struct BaseType<ColumnType::Integer> { using type = qint64; };
template <> struct BaseType<ColumnType::Real> { using type = double; };
template <> struct BaseType<ColumnType::Boolean> { using type = bool; };
template <> struct BaseType<ColumnType::DateTime> { using type = QDateTime; };
template <> struct BaseType<ColumnType::Reason> { using type = ReasonCode; };

template <ColumnType K, Shape S>
using FieldType = std::conditional_t<shapeNullable(S), std::optional<typename BaseType<K>::type>,
                                     typename BaseType<K>::type>;

// ---------------------------------------------------------------- conversions

// Field value -> value bound to a statement (NULL is an invalid QVariant).
inline QVariant toSql(const QString& v) { return v; }
inline QVariant toSql(qint64 v) { return QVariant::fromValue<qint64>(v); }
inline QVariant toSql(double v) { return v; }
inline QVariant toSql(bool v) { return QVariant::fromValue<qint64>(v ? 1 : 0); }
// Whole seconds since the epoch; the fraction of a second is dropped. An
// unset date-time is no value (NULL), never the epoch itself.
inline QVariant toSql(const QDateTime& v)
{
    return v.isValid() ? QVariant::fromValue<qint64>(v.toSecsSinceEpoch()) : QVariant();
}
inline QVariant toSql(ReasonCode v) { return reasonCodeName(v); }
inline QVariant toSql(const char* v) { return QString::fromUtf8(v); }
inline QVariant toSql(int v) { return QVariant::fromValue<qint64>(v); }
template <class T> QVariant toSql(const std::optional<T>& v) { return v ? toSql(*v) : QVariant(); }

// Stored value -> field value (the value is known not to be NULL).
template <class T> T fromSql(const QVariant& v);
template <> inline QString fromSql<QString>(const QVariant& v) { return v.toString(); }
template <> inline qint64 fromSql<qint64>(const QVariant& v) { return v.toLongLong(); }
template <> inline double fromSql<double>(const QVariant& v) { return v.toDouble(); }
template <> inline bool fromSql<bool>(const QVariant& v) { return v.toLongLong() != 0; }
template <> inline QDateTime fromSql<QDateTime>(const QVariant& v)
{
    return QDateTime::fromSecsSinceEpoch(v.toLongLong(), Qt::LocalTime);
}
template <> inline ReasonCode fromSql<ReasonCode>(const QVariant& v) { return reasonCodeFromName(v.toString()); }

// Text form of a value, as row records and holders print it.
QString valueText(const QString& v);
QString valueText(qint64 v);
QString valueText(double v);
QString valueText(bool v);
QString valueText(const QDateTime& v);
QString valueText(ReasonCode v);
template <class T> QString valueText(const std::optional<T>& v) { return v ? valueText(*v) : QStringLiteral("null"); }

// JSON form of a value: a date-time as milliseconds since the epoch.
inline Json jsonValue(const QString& v) { return v.toStdString(); }
inline Json jsonValue(qint64 v) { return v; }
inline Json jsonValue(double v) { return v; }
inline Json jsonValue(bool v) { return v; }
inline Json jsonValue(const QDateTime& v) { return v.toMSecsSinceEpoch(); }
inline Json jsonValue(ReasonCode v) { return reasonCodeName(v).toStdString(); }
template <class T> Json jsonValue(const std::optional<T>& v) { return v ? jsonValue(*v) : nullptr; }

// Equality of fields: date-times are equal when they are the same instant of
// the same kind (local or UTC).
template <class T> bool fieldEquals(const T& a, const T& b) { return a == b; }
inline bool fieldEquals(const QDateTime& a, const QDateTime& b) { return a == b && a.timeSpec() == b.timeSpec(); }
template <class T> bool fieldEquals(const std::optional<T>& a, const std::optional<T>& b)
{
    return a.has_value() == b.has_value() && (!a || fieldEquals(*a, *b));
}

inline size_t fieldHash(const QString& v, size_t seed) { return qHash(v, seed); }
inline size_t fieldHash(qint64 v, size_t seed) { return qHash(v, seed); }
inline size_t fieldHash(double v, size_t seed) { return qHash(v, seed); }
inline size_t fieldHash(bool v, size_t seed) { return qHash(v, seed); }
inline size_t fieldHash(const QDateTime& v, size_t seed) { return qHash(v, seed); }
inline size_t fieldHash(ReasonCode v, size_t seed) { return qHash(int(v), seed); }
template <class T> size_t fieldHash(const std::optional<T>& v, size_t seed)
{
    return v ? fieldHash(*v, seed) : qHash(0x9e3779b9u, seed);
}

template <class T> struct IsOptional : std::false_type {};
template <class T> struct IsOptional<std::optional<T>> : std::true_type {};

// ---------------------------------------------------------------- holders

// A column's value in a partial row: present (possibly null for a nullable
// column) or absent.
template <class T>
class Value {
public:
    Value() = default;
    Value(T v) : m_present(true), m_value(std::move(v)) {}
    template <class U, class = std::enable_if_t<std::is_constructible_v<T, U&&> && !std::is_same_v<std::decay_t<U>, Value>>>
    Value(U&& v) : m_present(true), m_value(std::forward<U>(v)) {}
    static Value absent() { return {}; }

    bool present() const { return m_present; }
    const T& value() const { return m_value; }
    bool operator==(const Value& o) const
    {
        return m_present == o.m_present && (!m_present || fieldEquals(m_value, o.m_value));
    }
    QString text() const
    {
        return m_present ? QStringLiteral("Value(%1)").arg(valueText(m_value)) : QStringLiteral("Value.absent()");
    }

private:
    bool m_present = false;
    T m_value{};
};

// ---------------------------------------------------------------- statements

// A piece of SQL with its bound values. Only schema identifiers are ever
// spliced into the text; every value goes through a parameter.
struct Expr {
    QString sql;
    QVariantList args;
};
Expr operator&&(const Expr& a, const Expr& b);
Expr operator||(const Expr& a, const Expr& b);

struct OrderTerm {
    QString sql;
};

struct Query {
    std::optional<Expr> where;
    QList<OrderTerm> orderBy;
    int limit = -1;
};

QString quoted(const QString& identifier);

// Everything the file and the integrity check need to know about a column.
struct ColumnInfo {
    QString name;       // SQL name
    QString fieldName;  // lowerCamelCase
    ColumnType type;
    Shape shape;
    QString defaultLiteral; // empty: no default
    bool nullable() const { return shapeNullable(shape); }
    bool requiredOnInsert() const { return shapeRequired(shape); }
    QString sqlType() const;
    QString extraConstraint() const;
    QString definition() const; // "\"name\" TYPE NOT NULL DEFAULT x CHECK (...)"
};

// A column object bound to a table name (or its alias).
template <class T>
class Column {
public:
    Column(QString table, const ColumnInfo* info) : m_table(std::move(table)), m_info(info) {}
    const ColumnInfo& info() const { return *m_info; }
    QString name() const { return m_info->name; }
    QString tableName() const { return m_table; }
    QString ref() const { return quoted(m_table) + QLatin1Char('.') + quoted(m_info->name); }

    Expr equals(const T& v) const { return binary(ref(), "=", v); }
    Expr isNull() const { return {ref() + QStringLiteral(" IS NULL"), {}}; }
    Expr isNotNull() const { return {ref() + QStringLiteral(" IS NOT NULL"), {}}; }
    Expr isSmallerThan(const T& v) const { return binary(ref(), "<", v); }
    Expr isSmallerOrEqual(const T& v) const { return binary(ref(), "<=", v); }
    Expr isBiggerOrEqual(const T& v) const { return binary(ref(), ">=", v); }
    Expr like(const QString& pattern) const { return {ref() + QStringLiteral(" LIKE ?"), {pattern}}; }
    // LIKE on the lower-cased column.
    Expr lowerLike(const QString& pattern) const
    {
        return {QStringLiteral("LOWER(") + ref() + QStringLiteral(") LIKE ?"), {pattern}};
    }
    OrderTerm asc() const { return {ref() + QStringLiteral(" ASC")}; }
    OrderTerm desc() const { return {ref() + QStringLiteral(" DESC")}; }

private:
    static Expr binary(const QString& lhs, const char* op, const T& v)
    {
        return {lhs + QLatin1Char(' ') + QLatin1String(op) + QStringLiteral(" ?"), {toSql(v)}};
    }
    QString m_table;
    const ColumnInfo* m_info;
};

// One result row: values by column name ("<prefix>.<column>" for joins).
class ResultRow {
public:
    ResultRow(const QHash<QString, int>* index, QVariantList values) : m_index(index), m_values(std::move(values)) {}
    QVariant value(const QString& name) const
    {
        auto it = m_index->constFind(name);
        return it == m_index->cend() ? QVariant() : m_values.at(*it);
    }
    bool has(const QString& name) const { return m_index->contains(name); }

private:
    const QHash<QString, int>* m_index;
    QVariantList m_values;
};

// Column values written by a statement, in column order.
using WriteForm = std::vector<std::pair<const ColumnInfo*, QVariant>>;

// Base of every table class: name, alias and columns.
class TableBase {
public:
    explicit TableBase(QString alias = {}) : m_alias(std::move(alias)) {}
    virtual ~TableBase() = default;
    virtual QString sqlName() const = 0;
    virtual const std::vector<ColumnInfo>& columnInfos() const = 0;
    virtual bool autoIncrementKey() const = 0;
    QString alias() const { return m_alias; }
    // The name statements use: the alias when set, else the SQL name.
    QString actualName() const { return m_alias.isEmpty() ? sqlName() : m_alias; }
    QStringList primaryKey() const { return {QStringLiteral("id")}; }
    // CREATE TABLE IF NOT EXISTS with the table's full current definition.
    QString createStatement() const;
    QString addColumnStatement(const QString& column) const;
    const ColumnInfo* columnInfo(const QString& name) const;

protected:
    QString m_alias;
};

// The integrity check shared by every table: `values` are the columns a value
// carries (a null QVariant is a present null). Throws InvalidDataException.
// `valueText` gives the value's text form, made only when the check fails.
void checkIntegrity(const TableBase& table, const WriteForm& values, bool isInserting,
                    const std::function<QString()>& valueText);

// Reads one field of a row under "<prefix>.<column>" or the plain name.
template <class F>
F readField(const ResultRow& row, const ColumnInfo& info, const QString& prefix, const char* recordName)
{
    const QVariant v = row.value(prefix.isEmpty() ? info.name : prefix + QLatin1Char('.') + info.name);
    if constexpr (IsOptional<F>::value) {
        if (v.isNull())
            return std::nullopt;
        return fromSql<typename F::value_type>(v);
    } else {
        if (v.isNull())
            throw std::runtime_error(QStringLiteral("Null value in non-nullable column %1 of %2")
                                         .arg(info.name, QLatin1String(recordName)).toStdString());
        return fromSql<F>(v);
    }
}
