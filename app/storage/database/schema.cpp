/*
 * Implements the schema helpers: names and display texts for values, the AND/OR combination of SQL
 * expressions, quoting of identifiers, the column and table statements built from column
 * descriptions, and the integrity check run before writes. createStatement builds on definition,
 * which in turn combines sqlType and extraConstraint. checkIntegrity gathers every failure of one
 * write and throws them together as a single InvalidDataException.
 */
#include "storage/database/schema.h"

#include <QLocale>

namespace {
// reasonCodeName indexes this array by int(code), and reasonCodeFromName returns a name's
// position, so the entries have to stay in the order of ReasonCode's values.
const char* const kReasonNames[] = {"MISSING", "SPOILT", "EXPIRED", "PROMO", "CORRECTION", "INTERNAL_USE"};
}

QString reasonCodeName(ReasonCode code)
{
    return QLatin1String(kReasonNames[int(code)]);
}

ReasonCode reasonCodeFromName(const QString& name)
{
    for (int i = 0; i < int(std::size(kReasonNames)); ++i) {
        if (name == QLatin1String(kReasonNames[i]))
            return ReasonCode(i);
    }
    // The match is exact and case-sensitive, so "missing" throws.
    throw std::invalid_argument(("No ReasonCode named \"" + name + "\"").toStdString());
}

QString valueText(const QString& v) { return v; }
QString valueText(qint64 v) { return QString::number(v); }
QString valueText(double v)
{
    // The shortest text that reads back as the same double. A whole number gets ".0" so it still
    // reads as a real: 3.0 gives "3", then "3.0". Exponent forms such as "1e+20", and inf and nan,
    // are left as they are.
    QString s = QString::number(v, 'g', QLocale::FloatingPointShortest);
    if (!s.contains(QLatin1Char('.')) && !s.contains(QLatin1Char('e')) && !s.contains(QLatin1String("inf"))
        && !s.contains(QLatin1String("nan")))
        s += QStringLiteral(".0");
    return s;
}
QString valueText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString valueText(const QDateTime& v)
{
    // An invalid date and time prints as "null".
    if (!v.isValid())
        return QStringLiteral("null");
    // Only a UTC value is marked with "Z"; any other time spec prints with no offset.
    const bool utc = v.timeSpec() == Qt::UTC;
    return v.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + (utc ? QStringLiteral("Z") : QString());
}
QString valueText(ReasonCode v) { return QStringLiteral("ReasonCode.") + reasonCodeName(v); }

Expr operator&&(const Expr& a, const Expr& b)
{
    // Both sides are parenthesized, so combined expressions keep their grouping whatever operators
    // they contain. The arguments are concatenated left then right, which matches the order of the
    // "?" placeholders in the combined text.
    return {QLatin1Char('(') + a.sql + QStringLiteral(") AND (") + b.sql + QLatin1Char(')'), a.args + b.args};
}

Expr operator||(const Expr& a, const Expr& b)
{
    return {QLatin1Char('(') + a.sql + QStringLiteral(") OR (") + b.sql + QLatin1Char(')'), a.args + b.args};
}

QString quoted(const QString& identifier)
{
    // Embedded double quotes are doubled, as SQL requires: my"col becomes "my""col".
    QString s = identifier;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString ColumnInfo::sqlType() const
{
    switch (type) {
    case ColumnType::Text:
    case ColumnType::Reason:
        return QStringLiteral("TEXT");
    case ColumnType::Real:
        return QStringLiteral("REAL");
    case ColumnType::Integer:
    case ColumnType::Boolean:
    case ColumnType::DateTime:
        return QStringLiteral("INTEGER");
    }
    return {};
}

QString ColumnInfo::extraConstraint() const
{
    // An auto key is declared the primary key on its own column, so createStatement adds no
    // table-level key for that table.
    if (shape == Shape::Auto)
        return QStringLiteral("PRIMARY KEY AUTOINCREMENT");
    // Booleans are stored as INTEGER and limited to 0 or 1 by a CHECK.
    if (type == ColumnType::Boolean)
        return QStringLiteral("CHECK (%1 IN (0, 1))").arg(quoted(name));
    return {};
}

QString ColumnInfo::definition() const
{
    // A non-nullable boolean named flag with default literal 1 yields "flag" INTEGER NOT NULL
    // DEFAULT 1 CHECK ("flag" IN (0, 1)).
    QString s = quoted(name) + QLatin1Char(' ') + sqlType() + (nullable() ? QStringLiteral(" NULL") : QStringLiteral(" NOT NULL"));
    if (!defaultLiteral.isEmpty())
        s += QStringLiteral(" DEFAULT ") + defaultLiteral;
    const QString extra = extraConstraint();
    if (!extra.isEmpty())
        s += QLatin1Char(' ') + extra;
    return s;
}

QString TableBase::createStatement() const
{
    QStringList defs;
    for (const ColumnInfo& c : columnInfos())
        defs << c.definition();
    QString s = QStringLiteral("CREATE TABLE IF NOT EXISTS ") + quoted(sqlName()) + QStringLiteral(" (")
        + defs.join(QStringLiteral(", "));
    // Every table without an auto key is keyed by a column named id.
    if (!autoIncrementKey())
        s += QStringLiteral(", PRIMARY KEY (") + quoted(QStringLiteral("id")) + QLatin1Char(')');
    return s + QStringLiteral(");");
}

QString TableBase::addColumnStatement(const QString& column) const
{
    const ColumnInfo* c = columnInfo(column);
    // Only columns in the table's own description can be added.
    if (!c)
        throw std::logic_error(("Unknown column " + column).toStdString());
    return QStringLiteral("ALTER TABLE ") + quoted(sqlName()) + QStringLiteral(" ADD COLUMN ") + c->definition()
        + QLatin1Char(';');
}

const ColumnInfo* TableBase::columnInfo(const QString& name) const
{
    for (const ColumnInfo& c : columnInfos()) {
        if (c.name == name)
            return &c;
    }
    return nullptr;
}

void checkIntegrity(const TableBase& table, const WriteForm& values, bool isInserting,
                    const std::function<QString()>& valueText)
{
    QStringList failures;
    // A column that is present but null fails when it is not nullable. An absent column fails only
    // on insert, and only when it is required there. Values for names the table does not have are
    // not looked at.
    for (const ColumnInfo& c : table.columnInfos()) {
        // Values usually carry this table's own column descriptions: those
        // are found without comparing names.
        auto it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return p.first == &c; });
        if (it == values.end())
            it = std::find_if(values.begin(), values.end(), [&](const auto& p) { return p.first->name == c.name; });
        if (it != values.end()) {
            if (it->second.isNull() && !c.nullable())
                failures << c.fieldName + QStringLiteral(": This column is not nullable and doesn't have a default "
                                                         "value. Null fields thus can't be inserted.");
        } else if (isInserting && c.requiredOnInsert()) {
            failures << c.fieldName + QStringLiteral(": This value was required, but isn't present");
        }
    }
    if (failures.isEmpty())
        return;
    // The value's text is built only here, when the check has already failed.
    QString message = QStringLiteral("Sorry, ") + valueText() + QStringLiteral(" cannot be used for that because: \n");
    for (const QString& f : failures)
        message += QStringLiteral("• ") + f + QLatin1Char('\n');
    throw InvalidDataException(message);
}
