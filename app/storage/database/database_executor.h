#pragma once
// The one SQLite connection and every statement the system runs on it. It
// lives on the database's worker thread: AppDatabase hands it to the jobs it
// runs there, and transaction bodies receive it directly.

#include <QHash>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "storage/database/tables.h"

struct sqlite3;
struct sqlite3_stmt;

enum class InsertMode { Insert, InsertOrReplace };

class DatabaseExecutor {
public:
    // `path` is the database file; empty means "vendrova.db" in the user's
    // documents folder, found when the file is first opened.
    explicit DatabaseExecutor(QString path = {});
    ~DatabaseExecutor();
    DatabaseExecutor(const DatabaseExecutor&) = delete;
    DatabaseExecutor& operator=(const DatabaseExecutor&) = delete;

    // Opens the file and brings its schema to the current version; does
    // nothing once that has succeeded. Throws when it fails; a later call
    // tries again.
    void ensureOpen();
    bool isOpen() const { return m_db != nullptr; }
    // "vendrova.db" in the profile's folder (SingleInstance::profileFolder,
    // beside the lock that keeps a second program off it); empty when the
    // folder cannot be found.
    static QString defaultPath();
    QString path() const { return m_path; }
    static constexpr int schemaVersion = 15;
    // How long a statement or a commit waits for another connection's lock
    // on the file before it fails.
    static constexpr int defaultBusyTimeoutMs = 5000;
    // The tables in registration order (the order a new file creates them).
    static const std::vector<const TableBase*>& tables();
    // The indexes every file of this version gets beside its tables.
    static const QStringList& indexStatements();

    // Raw statements with bound values.
    void execute(const QString& sql, const QVariantList& args = {});
    void query(const QString& sql, const QVariantList& args, const std::function<void(const ResultRow&)>& onRow);
    int userVersion();
    qint64 lastInsertRowId() const;
    int changes() const;

    // Runs fn so that all its statements take effect together or, when it
    // or the commit fails, none; nested calls use savepoints. The exception
    // is rethrown, and the connection is then outside any transaction.
    void transaction(const std::function<void()>& fn);
    bool inTransaction() const { return m_depth > 0; }

    // Tables written since the last committed change was reported.
    void markChanged(const QString& table) { m_changed.insert(table); }
    // The committed changes not yet reported (empty inside a transaction).
    QSet<QString> takeCommittedChanges();

    // ---- typed operations
    template <class T> QList<typename T::Row> select(const T& table, const Query& q = {})
    {
        QList<typename T::Row> rows;
        selectRows(table, q, [&](const ResultRow& r) { rows.append(table.map(r)); });
        return rows;
    }
    // The first row, or nothing.
    template <class T> std::optional<typename T::Row> selectSingle(const T& table, Query q = {})
    {
        q.limit = 1;
        std::optional<typename T::Row> row;
        selectRows(table, q, [&](const ResultRow& r) { row = table.map(r); });
        return row;
    }
    // Inserts a partial row (exactly its present columns) or a whole row
    // record (a null field left out, so its default applies); returns the
    // row id.
    template <class T, class V> qint64 insert(const T& table, const V& value, InsertMode mode = InsertMode::Insert)
    {
        const WriteForm values = checkedInsertForm(table, value);
        return insertRow(table, values, mode, false);
    }
    // Insert, and on a key conflict update exactly the columns written.
    template <class T, class V> qint64 insertOnConflictUpdate(const T& table, const V& value)
    {
        const WriteForm values = checkedInsertForm(table, value);
        return insertRow(table, values, InsertMode::Insert, true);
    }
    // Writes the present columns of `c` into every row matching `where`.
    template <class T> int update(const T& table, const std::optional<Expr>& where, const typename T::Partial& c)
    {
        table.validateIntegrity(c, false);
        return updateRows(table, c.writeForm(), where);
    }
    // Replaces the row with the record's key, every column written (a null as
    // NULL). True when a row was replaced.
    template <class T> bool replace(const T& table, const typename T::Row& r)
    {
        table.validateIntegrity(r, true);
        const WriteForm values = r.writeForm(false);
        const QVariant key = std::find_if(values.begin(), values.end(), [](const auto& p) {
                                 return p.first->name == QLatin1String("id");
                             })->second;
        return updateRows(table, values, Expr{quoted(table.actualName()) + QStringLiteral(".\"id\" = ?"), {key}}) > 0;
    }
    template <class T> int deleteWhere(const T& table, const std::optional<Expr>& where)
    {
        return deleteRows(table, where);
    }

    // The non-template halves.
    void selectRows(const TableBase& table, const Query& q, const std::function<void(const ResultRow&)>& onRow);
    qint64 insertRow(const TableBase& table, const WriteForm& values, InsertMode mode, bool updateOnConflict);
    // Plain inserts of rows that write the same columns in the same order,
    // several rows to a statement (SQLite then opens and closes its cursors
    // once a statement, not once a row); in the rows' order, with the same
    // result as one insertRow each.
    void insertRows(const TableBase& table, const std::vector<const WriteForm*>& rows);
    int updateRows(const TableBase& table, const WriteForm& values, const std::optional<Expr>& where);
    int deleteRows(const TableBase& table, const std::optional<Expr>& where);

private:
    template <class T> static WriteForm checkedInsertForm(const T& table, const typename T::Partial& c)
    {
        WriteForm values = c.writeForm();
        checkIntegrity(table, values, true, [&] { return c.text(); });
        return values;
    }
    template <class T> static WriteForm checkedInsertForm(const T& table, const typename T::Row& r)
    {
        WriteForm values = r.writeForm(true);
        checkIntegrity(table, values, true, [&] { return r.text(); });
        return values;
    }
    sqlite3_stmt* prepare(const QString& sql);
    void bindAll(sqlite3_stmt* stmt, const QVariantList& args, const QString& sql);
    void bindValue(sqlite3_stmt* stmt, int index, const QVariant& v, const QString& sql);
    // Runs a statement that returns no rows with the values bound as they
    // are (no copy of them); the statement is reset afterwards.
    void stepOnce(sqlite3_stmt* stmt, const WriteForm& values, const QString& sql);
    void stepRows(sqlite3_stmt* stmt, std::span<const WriteForm* const> rows, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& sql = {}) const;
    void open();
    void close();
    void applyBusyTimeout();
    // Rolls back the outermost transaction after a failure.
    void leaveTransaction();
    void migrate();
    void upgrade(int from);
    void guarded(const std::function<void()>& steps);

    QString m_path;
    sqlite3* m_db = nullptr;
    QHash<QString, sqlite3_stmt*> m_statements;
    // An insert's statement depends only on the table, the written columns
    // in their order and the mode: its text is built once for each
    // combination, and the prepared statement is found without hashing that
    // text again. The values are bound in the caller's order, so two callers
    // that write the same columns in different orders get two statements.
    // (By the table's name: table objects are often temporaries, and another
    // table's may later stand at the same address.)
    struct InsertKey {
        QString table;
        QByteArray columns;   // the columns' positions in the table, in the order written
        int mode;
        bool operator==(const InsertKey&) const = default;
    };
    friend size_t qHash(const InsertKey& k, size_t seed)
    {
        return qHashMulti(seed, k.table, k.columns, k.mode);
    }
    struct InsertStatement {
        QString sql;
        sqlite3_stmt* stmt = nullptr;   // prepared on this connection; none after close()
    };
    QHash<InsertKey, InsertStatement> m_inserts;
    QHash<QString, std::shared_ptr<QHash<QString, int>>> m_columnIndexes;
    int m_depth = 0;
    int m_busyTimeoutMs = -1;   // the wait set on the open connection
    QSet<QString> m_changed;
};
