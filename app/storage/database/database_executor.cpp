#include "storage/database/database_executor.h"

#include "core/private_files.h"
#include "core/single_instance.h"
#include "storage/database/sync_queue_owners.h"

#include <QDir>
#include <algorithm>
#include <span>
#include <QFileInfo>
#include <atomic>
#include <sqlite3.h>

namespace {
const ListingsTable kListings;
const CategoriesTable kCategories;
const SubcategoriesTable kSubcategories;
const InventoryLedgerTable kInventoryLedger;
const LocationsTable kLocations;
const StaffTable kStaff;
const SuppliersTable kSuppliers;
const SyncQueueTable kSyncQueue;
const GlobalCategoriesTable kGlobalCategories;
const GlobalSubcategoriesTable kGlobalSubcategories;
const BusinessCustomersTable kBusinessCustomers;
const OrdersTable kOrders;
const SubOrdersTable kSubOrders;
const OrderItemsTable kOrderItems;
const BusinessSettingsTable kBusinessSettings;
} // namespace

const std::vector<const TableBase*>& DatabaseExecutor::tables()
{
    static const std::vector<const TableBase*> list{
        &kListings, &kCategories, &kSubcategories, &kInventoryLedger, &kLocations,
        &kStaff, &kSuppliers, &kSyncQueue, &kGlobalCategories, &kGlobalSubcategories,
        &kBusinessCustomers, &kOrders, &kSubOrders, &kOrderItems, &kBusinessSettings};
    return list;
}

QString DatabaseExecutor::defaultPath()
{
    // The profile's folder, where the lock of its one program lies too.
    const QString folder = SingleInstance::profileFolder();
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("vendrova.db"));
}

DatabaseExecutor::DatabaseExecutor(QString path) : m_path(std::move(path)) {}

DatabaseExecutor::~DatabaseExecutor()
{
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    if (m_db)
        sqlite3_close_v2(m_db);
}

void DatabaseExecutor::fail(int rc, const QString& sql) const
{
    const QString message = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    const int code = m_db ? sqlite3_extended_errcode(m_db) : rc;
    throw SqliteException(code, QStringLiteral("SqliteException(%1): %2").arg(code).arg(message), sql);
}

void DatabaseExecutor::ensureOpen()
{
    if (m_db)
        return;
    open();
    try {
        migrate();
    } catch (...) {
        // Leave the connection closed so that the next statement tries again.
        close();
        throw;
    }
}

void DatabaseExecutor::applyBusyTimeout()
{
    // Another connection to the file (a reader holding its lock, say) is
    // waited for a few seconds before a statement or commit gives up.
    const int ms = defaultBusyTimeoutMs;
    if (m_db && ms != m_busyTimeoutMs) {
        sqlite3_busy_timeout(m_db, ms);
        m_busyTimeoutMs = ms;
    }
}

void DatabaseExecutor::close()
{
    for (sqlite3_stmt* s : std::as_const(m_statements))
        sqlite3_finalize(s);
    m_statements.clear();
    m_columnIndexes.clear();
    for (InsertStatement& insert : m_inserts)
        insert.stmt = nullptr;
    // Closing ends (rolls back) whatever transaction the connection still had.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_depth = 0;
    m_busyTimeoutMs = -1;
}

void DatabaseExecutor::leaveTransaction()
{
    if (!m_db || sqlite3_get_autocommit(m_db))
        return;   // SQLite itself already ended it
    try {
        execute(QStringLiteral("ROLLBACK;"));
    } catch (...) {
    }
    // A connection that cannot leave its transaction would keep every
    // later statement in it, never committed: it is closed instead, and the
    // next statement opens the file anew.
    if (m_db && !sqlite3_get_autocommit(m_db))
        close();
}

void DatabaseExecutor::open()
{
    if (m_path.isEmpty()) {
        m_path = defaultPath();
        if (m_path.isEmpty())
            throw std::runtime_error("The documents directory could not be found");
    }
    // A database in memory (tests, the fuzz targets) has no file.
    if (m_path != QLatin1String(":memory:")) {
        const QString folder = QFileInfo(m_path).absolutePath();
        // The folder is the user's documents folder: made when missing, its
        // mode left alone otherwise.
        if (!PrivateFiles::makeFolder(folder, false))
            throw std::runtime_error(("Cannot create the folder " + folder).toStdString());
        // The file is made 0600 before SQLite opens it: SQLite gives its
        // journal, -wal and -shm files the mode of the database file. Those
        // left by an earlier version are set 0600 too.
        if (!PrivateFiles::prepareFile(m_path))
            throw std::runtime_error(("Cannot create the database file " + m_path).toStdString());
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            PrivateFiles::restrictFile(m_path + QLatin1String(suffix));
    }
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(m_path).constData(), &db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(db);
        throw SqliteException(rc, QStringLiteral("SqliteException(%1): %2").arg(rc).arg(message));
    }
    m_db = db;
    applyBusyTimeout();
    // A page cache of up to 32 MB instead of SQLite's 2 MB: a transaction
    // that writes thousands of rows (a first pull) would otherwise spill
    // dirty pages into the file before its commit, each spill syncing the
    // journal first. The cache only takes the memory it needs; durability
    // (journal and syncs at commit) is unchanged.
    sqlite3_exec(m_db, "PRAGMA cache_size = -32768;", nullptr, nullptr, nullptr);
}

sqlite3_stmt* DatabaseExecutor::prepare(const QString& sql)
{
    if (!m_db)
        ensureOpen();
    applyBusyTimeout();
    if (sqlite3_stmt* cached = m_statements.value(sql))
        return cached;
    sqlite3_stmt* stmt = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    m_statements.insert(sql, stmt);
    return stmt;
}

void DatabaseExecutor::bindAll(sqlite3_stmt* stmt, const QVariantList& args, const QString& sql)
{
    if (sqlite3_bind_parameter_count(stmt) != args.size())
        throw std::logic_error(("Parameter count mismatch in " + sql).toStdString());
    for (int i = 0; i < args.size(); ++i)
        bindValue(stmt, i + 1, args.at(i), sql);
}

// `v` must outlive the statement's next step: a text already in UTF-8 (a
// QByteArray) is bound without a copy.
void DatabaseExecutor::bindValue(sqlite3_stmt* stmt, int index, const QVariant& v, const QString& sql)
{
    int rc = SQLITE_OK;
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        rc = sqlite3_bind_null(stmt, index);
        break;
    case QMetaType::Bool:
        rc = sqlite3_bind_int64(stmt, index, v.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        rc = sqlite3_bind_double(stmt, index, v.toDouble());
        break;
    case QMetaType::QByteArray: {
        // A text in UTF-8, bound as text (as its QString would be).
        const QByteArray& text = *static_cast<const QByteArray*>(v.constData());
        rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_STATIC);
        break;
    }
    default: {
        if (v.isNull()) {
            rc = sqlite3_bind_null(stmt, index);
            break;
        }
        const QByteArray text = v.toString().toUtf8();
        rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    }
    }
    if (rc != SQLITE_OK)
        fail(rc, sql);
}

void DatabaseExecutor::stepOnce(sqlite3_stmt* stmt, const WriteForm& values, const QString& sql)
{
    const WriteForm* const one[] = {&values};
    stepRows(stmt, one, sql);
}

// Binds the values of `rows` one after the other and runs the statement
// once; it is left reset and unbound.
void DatabaseExecutor::stepRows(sqlite3_stmt* stmt, std::span<const WriteForm* const> rows, const QString& sql)
{
    struct Reset {
        sqlite3_stmt* s;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{stmt};
    size_t parameters = 0;
    for (const WriteForm* row : rows)
        parameters += row->size();
    if (sqlite3_bind_parameter_count(stmt) != int(parameters))
        throw std::logic_error(("Parameter count mismatch in " + sql).toStdString());
    int index = 0;
    for (const WriteForm* row : rows) {
        for (const auto& entry : *row)
            bindValue(stmt, ++index, entry.second, sql);
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            return;
        if (rc != SQLITE_ROW)
            fail(rc, sql);
    }
}

void DatabaseExecutor::query(const QString& sql, const QVariantList& args,
                             const std::function<void(const ResultRow&)>& onRow)
{
    sqlite3_stmt* stmt = prepare(sql);
    struct Reset {
        sqlite3_stmt* s;
        ~Reset()
        {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{stmt};
    bindAll(stmt, args, sql);
    std::shared_ptr<QHash<QString, int>>& index = m_columnIndexes[sql];
    const int count = sqlite3_column_count(stmt);
    if (!index) {
        index = std::make_shared<QHash<QString, int>>();
        for (int c = 0; c < count; ++c)
            index->insert(QString::fromUtf8(sqlite3_column_name(stmt, c)), c);
    }
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            fail(rc, sql);
        if (!onRow)
            continue;
        QVariantList values;
        values.reserve(count);
        for (int c = 0; c < count; ++c) {
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_INTEGER:
                values.append(QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, c)));
                break;
            case SQLITE_FLOAT:
                values.append(sqlite3_column_double(stmt, c));
                break;
            case SQLITE_NULL:
                values.append(QVariant());
                break;
            default:
                values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c)),
                                                sqlite3_column_bytes(stmt, c)));
            }
        }
        onRow(ResultRow(index.get(), std::move(values)));
    }
}

void DatabaseExecutor::execute(const QString& sql, const QVariantList& args)
{
    query(sql, args, {});
}

int DatabaseExecutor::userVersion()
{
    int version = 0;
    query(QStringLiteral("PRAGMA user_version;"), {}, [&](const ResultRow& r) {
        version = r.value(QStringLiteral("user_version")).toInt();
    });
    return version;
}

qint64 DatabaseExecutor::lastInsertRowId() const { return sqlite3_last_insert_rowid(m_db); }
int DatabaseExecutor::changes() const { return sqlite3_changes(m_db); }

void DatabaseExecutor::transaction(const std::function<void()>& fn)
{
    ensureOpen();
    const QString savepoint = QStringLiteral("s%1").arg(m_depth);
    // The tables marked before this level began: a rollback forgets only what
    // the rolled-back level itself wrote, not writes that already committed.
    const QSet<QString> changedBefore = m_changed;
    if (m_depth == 0)
        execute(QStringLiteral("BEGIN TRANSACTION;"));
    else
        execute(QStringLiteral("SAVEPOINT ") + savepoint + QLatin1Char(';'));
    ++m_depth;
    try {
        fn();
    } catch (...) {
        --m_depth;
        m_changed = changedBefore;
        if (m_depth == 0) {
            leaveTransaction();
        } else {
            try {
                execute(QStringLiteral("ROLLBACK TO ") + savepoint + QLatin1Char(';'));
                execute(QStringLiteral("RELEASE ") + savepoint + QLatin1Char(';'));
            } catch (...) {
                // The original failure is what the caller needs to see.
            }
        }
        throw;
    }
    --m_depth;
    if (m_depth > 0) {
        execute(QStringLiteral("RELEASE ") + savepoint + QLatin1Char(';'));
        return;
    }
    try {
        execute(QStringLiteral("COMMIT;"));
    } catch (...) {
        // The commit did not take place (another connection held the file
        // past the time-out, the disk was full): none of the transaction's
        // writes may stay, neither visible to this connection nor pending
        // under the statements that come after it.
        m_changed = changedBefore;
        leaveTransaction();
        throw;
    }
}

QSet<QString> DatabaseExecutor::takeCommittedChanges()
{
    if (m_depth > 0)
        return {};
    return std::exchange(m_changed, {});
}

void DatabaseExecutor::selectRows(const TableBase& table, const Query& q,
                                  const std::function<void(const ResultRow&)>& onRow)
{
    QStringList columns;
    const QString name = quoted(table.actualName());
    for (const ColumnInfo& c : table.columnInfos())
        columns << name + QLatin1Char('.') + quoted(c.name) + QStringLiteral(" AS ") + quoted(c.name);
    QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
        + quoted(table.sqlName());
    if (!table.alias().isEmpty())
        sql += QLatin1Char(' ') + name;
    QVariantList args;
    if (q.where) {
        sql += QStringLiteral(" WHERE ") + q.where->sql;
        args = q.where->args;
    }
    if (!q.orderBy.isEmpty()) {
        QStringList terms;
        for (const OrderTerm& t : q.orderBy)
            terms << t.sql;
        sql += QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    }
    if (q.limit >= 0) {
        sql += QStringLiteral(" LIMIT ?");
        args << QVariant::fromValue<qint64>(q.limit);
    }
    query(sql + QLatin1Char(';'), args, onRow);
}

namespace {
// The written columns as their positions in the table, in the order the
// values come (and are bound).
QByteArray columnOrder(const TableBase& table, const WriteForm& values)
{
    const ColumnInfo* first = table.columnInfos().data();
    QByteArray order;
    order.reserve(qsizetype(values.size()));
    for (const auto& entry : values)
        order.append(char(entry.first - first));
    return order;
}
} // namespace

qint64 DatabaseExecutor::insertRow(const TableBase& table, const WriteForm& values, InsertMode mode, bool updateOnConflict)
{
    // The statement depends only on the table, the written columns in their
    // order and the mode: built and prepared once for each combination.
    InsertStatement& insert
        = m_inserts[InsertKey{table.sqlName(), columnOrder(table, values), int(mode) * 2 + int(updateOnConflict)}];
    if (insert.sql.isEmpty()) {
        QString& sql = insert.sql;
        sql = mode == InsertMode::InsertOrReplace ? QStringLiteral("INSERT OR REPLACE INTO ") : QStringLiteral("INSERT INTO ");
        sql += quoted(table.sqlName());
        if (values.empty()) {
            sql += QStringLiteral(" DEFAULT VALUES");
        } else {
            QStringList names, marks, sets;
            for (const auto& entry : values) {
                const QString name = quoted(entry.first->name);
                names << name;
                marks << QStringLiteral("?");
                sets << name + QStringLiteral(" = \"excluded\".") + name;
            }
            sql += QStringLiteral(" (") + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            if (updateOnConflict)
                sql += QStringLiteral(" ON CONFLICT(\"id\") DO UPDATE SET ") + sets.join(QStringLiteral(", "));
        }
        sql += QLatin1Char(';');
    }
    if (!insert.stmt || !m_db) {
        insert.stmt = prepare(insert.sql);
    } else {
        applyBusyTimeout();
    }
    stepOnce(insert.stmt, values, insert.sql);
    markChanged(table.sqlName());
    return lastInsertRowId();
}

void DatabaseExecutor::insertRows(const TableBase& table, const std::vector<const WriteForm*>& rows)
{
    if (rows.empty())
        return;
    const WriteForm& firstRow = *rows.front();
    const size_t columns = firstRow.size();
    // Rows of other columns, or so few that a statement of their own would
    // not pay, go one by one.
    const bool alike = columns > 0 && std::all_of(rows.begin(), rows.end(), [&](const WriteForm* r) {
        return r->size() == columns
            && std::equal(r->begin(), r->end(), firstRow.begin(), [](const auto& a, const auto& b) { return a.first == b.first; });
    });
    // At most 999 parameters a statement (SQLite's smallest limit).
    const size_t perStatement = alike ? std::min<size_t>(64, 999 / columns) : 1;
    size_t done = 0;
    if (perStatement > 1 && rows.size() >= perStatement) {
        // A negative mode: a plain insert of that many rows (single rows
        // have the mode's own numbers).
        InsertStatement& insert = m_inserts[InsertKey{table.sqlName(), columnOrder(table, firstRow), -int(perStatement)}];
        if (insert.sql.isEmpty()) {
            QStringList names, marks;
            for (const auto& entry : firstRow) {
                names << quoted(entry.first->name);
                marks << QStringLiteral("?");
            }
            const QString tuple = QStringLiteral("(") + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
            QStringList tuples;
            for (size_t r = 0; r < perStatement; ++r)
                tuples << tuple;
            insert.sql = QStringLiteral("INSERT INTO ") + quoted(table.sqlName()) + QStringLiteral(" (")
                + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES ") + tuples.join(QStringLiteral(", "))
                + QLatin1Char(';');
        }
        if (!insert.stmt || !m_db)
            insert.stmt = prepare(insert.sql);
        else
            applyBusyTimeout();
        for (; done + perStatement <= rows.size(); done += perStatement)
            stepRows(insert.stmt, std::span(rows).subspan(done, perStatement), insert.sql);
        markChanged(table.sqlName());
    }
    for (; done < rows.size(); ++done)
        insertRow(table, *rows[done], InsertMode::Insert, false);
}

int DatabaseExecutor::updateRows(const TableBase& table, const WriteForm& values, const std::optional<Expr>& where)
{
    if (values.empty())
        return 0;
    QStringList sets;
    QVariantList args;
    for (const auto& [info, value] : values) {
        sets << quoted(info->name) + QStringLiteral(" = ?");
        args << value;
    }
    QString sql = QStringLiteral("UPDATE ") + quoted(table.sqlName()) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
    if (where) {
        sql += QStringLiteral(" WHERE ") + where->sql;
        args += where->args;
    }
    execute(sql + QLatin1Char(';'), args);
    const int n = changes();
    if (n > 0)
        markChanged(table.sqlName());
    return n;
}

int DatabaseExecutor::deleteRows(const TableBase& table, const std::optional<Expr>& where)
{
    QString sql = QStringLiteral("DELETE FROM ") + quoted(table.sqlName());
    QVariantList args;
    if (where) {
        sql += QStringLiteral(" WHERE ") + where->sql;
        args = where->args;
    }
    execute(sql + QLatin1Char(';'), args);
    const int n = changes();
    if (n > 0)
        markChanged(table.sqlName());
    return n;
}

// ---------------------------------------------------------------- schema

namespace {
const TableBase& tableNamed(const char* name)
{
    for (const TableBase* t : DatabaseExecutor::tables()) {
        if (t->sqlName() == QLatin1String(name))
            return *t;
    }
    throw std::logic_error(name);
}
} // namespace

void DatabaseExecutor::migrate()
{
    const int from = userVersion();
    // Creation or upgrade and the version stamp commit together: a failed
    // step leaves the file as it was, and the next start tries again. A file
    // of a newer program keeps its tables and its version. Every file gets
    // the owner table and the failure table of the queue rows when it has
    // none (a file written before owners were recorded included): they sit
    // beside the 15 tables and change neither them nor the version. The indexes likewise: a
    // file of this version or older gets them when it lacks them; they
    // change no column and no stored value.
    transaction([&] {
        if (from < schemaVersion) {
            if (from == 0) {
                for (const TableBase* t : tables())
                    execute(t->createStatement());
            } else {
                upgrade(from);
            }
            execute(QStringLiteral("PRAGMA user_version = %1;").arg(schemaVersion));
        }
        execute(SyncQueueOwners::createStatement());
        execute(SyncQueueOwners::createFailuresStatement());
        if (from <= schemaVersion) {
            for (const QString& statement : indexStatements())
                execute(statement);
        }
    });
    m_changed.clear();
}

const QStringList& DatabaseExecutor::indexStatements()
{
    // The point of sale finds a scanned code among the business's listings;
    // the inventory reads a business's newest listings first (a first page
    // without reading and sorting the whole table).
    static const QStringList statements{
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"listings_barcode_business\" ON \"listings\" (\"barcode\", \"business_id\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"listings_business_created\" ON \"listings\" (\"business_id\", \"created_at\");"),
        // The sales history reads a business's sales of a range, and the
        // items of those sales.
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"sub_orders_business_created\" ON \"sub_orders\" (\"business_id\", \"created_at\");"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS \"order_items_sub_order\" ON \"order_items\" (\"sub_order_id\");"),
    };
    return statements;
}

void DatabaseExecutor::guarded(const std::function<void()>& steps)
{
    execute(QStringLiteral("SAVEPOINT guarded_step;"));
    try {
        steps();
        execute(QStringLiteral("RELEASE guarded_step;"));
    } catch (const SqliteException&) {
        // The step's failure is ignored; whatever it did is undone.
        execute(QStringLiteral("ROLLBACK TO guarded_step;"));
        execute(QStringLiteral("RELEASE guarded_step;"));
    }
}

void DatabaseExecutor::upgrade(int from)
{
    auto add = [&](const char* table, const char* column) {
        execute(tableNamed(table).addColumnStatement(QLatin1String(column)));
    };
    auto create = [&](const char* table) { execute(tableNamed(table).createStatement()); };

    if (from < 2) {
        add("staff", "user_name");
        add("staff", "user_email");
        add("staff", "user_phone");
    }
    if (from < 3) {
        create("global_categories");
        create("global_subcategories");
    }
    if (from < 4)
        create("business_customers");
    if (from < 8) {
        create("orders");
        create("sub_orders");
        create("order_items");
    }
    if (from < 9)
        guarded([&] { add("staff", "invite_status"); });
    if (from < 10)
        add("inventory_ledger", "staff_id");
    if (from < 11)
        create("business_settings");
    if (from < 12)
        add("inventory_ledger", "reason_code");
    if (from < 13)
        guarded([&] {
            add("business_customers", "voucher_code");
            add("business_customers", "voucher_balance");
        });
    if (from < 14)
        guarded([&] {
            add("listings", "approval_status");
            add("listings", "rejection_reason");
        });
    if (from < 15)
        guarded([&] { add("listings", "store_stocks"); });
}
