// The database file: its schema on a fresh start, and every upgrade from the
// older versions (the old schemas are built here, from the current one minus
// what each later version added).

#include <QStandardPaths>
#include <QtTest>

#include "database_fixture.h"
#include "storage/database/local_queries.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {

// The tables as a fresh file must hold them, in creation order.
const QList<QPair<QString, QString>> kExpectedSchema = {
    {u"listings"_s,
     uR"(CREATE TABLE "listings" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "category_id" TEXT NULL, "subcategory_id" TEXT NULL, "global_category_id" TEXT NULL, "global_subcategory_id" TEXT NULL, "item_type" TEXT NOT NULL, "pricing_model" TEXT NOT NULL, "packages" TEXT NULL, "name" TEXT NOT NULL, "model" TEXT NULL, "brand" TEXT NULL, "description" TEXT NULL, "barcode" TEXT NULL, "cost_price" REAL NULL, "selling_price" REAL NOT NULL, "wholesale_price" REAL NULL, "affiliate_price" REAL NULL, "duration_minutes" INTEGER NULL, "service_location" TEXT NULL, "total_quantity_bought" INTEGER NOT NULL DEFAULT 0, "total_sold_so_far" INTEGER NOT NULL DEFAULT 0, "is_public" INTEGER NOT NULL DEFAULT 1 CHECK ("is_public" IN (0, 1)), "approval_status" TEXT NULL DEFAULT 'PENDING', "rejection_reason" TEXT NULL, "media_urls" TEXT NOT NULL, "store_stocks" TEXT NULL, "deleted_at" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"categories"_s,
     uR"(CREATE TABLE "categories" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "name" TEXT NOT NULL, "slug" TEXT NOT NULL, "deleted_at" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"subcategories"_s,
     uR"(CREATE TABLE "subcategories" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "category_id" TEXT NOT NULL, "name" TEXT NOT NULL, "slug" TEXT NOT NULL, "deleted_at" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"inventory_ledger"_s,
     uR"(CREATE TABLE "inventory_ledger" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "listing_id" TEXT NOT NULL, "supplier_id" TEXT NULL, "staff_id" TEXT NULL, "quantity_delta" INTEGER NOT NULL, "unit_cost_price" REAL NULL, "type" TEXT NOT NULL, "reason_code" TEXT NULL, "notes" TEXT NULL, "idempotency_key" TEXT NULL, "created_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"locations"_s,
     uR"(CREATE TABLE "locations" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "name" TEXT NOT NULL, "address" TEXT NULL, "phone" TEXT NULL, "deleted_at" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"staff"_s,
     uR"(CREATE TABLE "staff" ("id" TEXT NOT NULL, "user_id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "role" TEXT NOT NULL, "permissions" TEXT NOT NULL, "user_name" TEXT NULL, "user_email" TEXT NULL, "user_phone" TEXT NULL, "invite_status" TEXT NOT NULL DEFAULT 'PENDING', "is_active" INTEGER NOT NULL DEFAULT 1 CHECK ("is_active" IN (0, 1)), "deleted_at" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"suppliers"_s,
     uR"(CREATE TABLE "suppliers" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "supplier_business_id" TEXT NULL, "name" TEXT NOT NULL, "email" TEXT NULL, "phone" TEXT NULL, "address" TEXT NULL, "deleted_at" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"sync_queue"_s,
     uR"(CREATE TABLE "sync_queue" ("id" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, "target_table" TEXT NOT NULL, "action" TEXT NOT NULL, "record_id" TEXT NOT NULL, "payload" TEXT NOT NULL, "created_at" INTEGER NOT NULL))"_s},
    {u"global_categories"_s,
     uR"(CREATE TABLE "global_categories" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "slug" TEXT NOT NULL, "type" TEXT NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"global_subcategories"_s,
     uR"(CREATE TABLE "global_subcategories" ("id" TEXT NOT NULL, "global_category_id" TEXT NOT NULL, "name" TEXT NOT NULL, "slug" TEXT NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"business_customers"_s,
     uR"(CREATE TABLE "business_customers" ("id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "user_id" TEXT NOT NULL, "name" TEXT NOT NULL, "phone" TEXT NULL, "email" TEXT NULL, "address" TEXT NULL, "total_spent" REAL NOT NULL DEFAULT 0.0, "voucher_code" TEXT NULL, "voucher_balance" INTEGER NOT NULL DEFAULT 0, "last_purchase_date" INTEGER NULL, "created_at" INTEGER NOT NULL, "updated_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"orders"_s,
     uR"(CREATE TABLE "orders" ("id" TEXT NOT NULL, "user_id" TEXT NULL, "order_num" TEXT NOT NULL, "total_amount" INTEGER NOT NULL, "status" TEXT NOT NULL, "payment_method" TEXT NULL, "payment_status" TEXT NULL, "checkout_currency" TEXT NULL, "created_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"sub_orders"_s,
     uR"(CREATE TABLE "sub_orders" ("id" TEXT NOT NULL, "order_id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "order_num" TEXT NOT NULL, "status" TEXT NOT NULL, "subtotal" INTEGER NOT NULL, "pricing_mode" TEXT NULL, "business_customer_id" TEXT NULL, "location_id" TEXT NULL, "applied_voucher" TEXT NULL, "affiliate_code" TEXT NULL, "created_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"order_items"_s,
     uR"(CREATE TABLE "order_items" ("id" TEXT NOT NULL, "order_id" TEXT NOT NULL, "sub_order_id" TEXT NOT NULL, "listing_id" TEXT NOT NULL, "business_id" TEXT NOT NULL, "name" TEXT NOT NULL, "price" INTEGER NOT NULL, "quantity" INTEGER NOT NULL, "created_at" INTEGER NOT NULL, PRIMARY KEY ("id")))"_s},
    {u"business_settings"_s,
     uR"(CREATE TABLE "business_settings" ("id" TEXT NOT NULL, "name" TEXT NOT NULL, "subdomain" TEXT NOT NULL, "vat_percentage" REAL NULL, "fee_bearer" TEXT NULL, "description" TEXT NULL, "logo_url" TEXT NULL, "banner_url" TEXT NULL, "default_currency" TEXT NULL, "label_width_mm" REAL NULL, "label_height_mm" REAL NULL, "label_show_price" INTEGER NULL CHECK ("label_show_price" IN (0, 1)), "label_show_name" INTEGER NULL CHECK ("label_show_name" IN (0, 1)), "label_print_type" TEXT NULL, "enable_vouchers" INTEGER NULL CHECK ("enable_vouchers" IN (0, 1)), "voucher_profit_spend_amount" REAL NULL, "voucher_reward_amount" REAL NULL, "voucher_max_usage_percentage" REAL NULL, "created_at" INTEGER NULL, "updated_at" INTEGER NULL, "deleted_at" INTEGER NULL, PRIMARY KEY ("id")))"_s},
};

// The owner table of the queue rows, beside the 15 (it belongs to no schema
// version): every opened file has it, made last.
const QPair<QString, QString> kOwnerTable = {
    u"sync_queue_owners"_s,
    uR"(CREATE TABLE "sync_queue_owners" ("queue_id" INTEGER NOT NULL PRIMARY KEY, "user_id" TEXT NOT NULL, "business_id" TEXT NOT NULL))"_s};
// Beside it, why the latest push could not deliver a queue row; made after it.
const QPair<QString, QString> kFailureTable = {
    u"sync_queue_failures"_s,
    uR"(CREATE TABLE "sync_queue_failures" ("queue_id" INTEGER NOT NULL PRIMARY KEY, "error" TEXT NOT NULL, "refused_for_good" INTEGER NOT NULL))"_s};

// The indexes beside the tables: a scanned code among the listings, and a
// business's newest listings.
const QPair<QString, QString> kBarcodeIndex = {
    u"listings_barcode_business"_s,
    uR"(CREATE INDEX "listings_barcode_business" ON "listings" ("barcode", "business_id"))"_s};
// Its column order, business_id before created_at, lets a search on one business walk that
// business's rows already sorted by created_at; barcodeLookupUsesTheIndex checks this by the
// absence of a TEMP B-TREE step in the plan.
const QPair<QString, QString> kNewestIndex = {
    u"listings_business_created"_s,
    uR"(CREATE INDEX "listings_business_created" ON "listings" ("business_id", "created_at"))"_s};
// The sales history: a business's sales of a range, and a sale's items.
const QPair<QString, QString> kSalesIndex = {
    u"sub_orders_business_created"_s,
    uR"(CREATE INDEX "sub_orders_business_created" ON "sub_orders" ("business_id", "created_at"))"_s};
// The fresh-file test and fileWithoutOwnerTable check this index and kSalesIndex; the upgrade test
// checks only the two listings indexes by name.
const QPair<QString, QString> kItemsIndex = {
    u"order_items_sub_order"_s, uR"(CREATE INDEX "order_items_sub_order" ON "order_items" ("sub_order_id"))"_s};

// How SQLite plans a select of the listings with the where clause and the
// order of `q` (its values written in as text literals).
QString listingsPlan(RawFile& f, const Query& q)
{
    // The query must carry a where clause, since q.where is dereferenced without a check.
    QString where = q.where->sql;
    // Each argument fills the first '?' still left, so arguments are consumed in order. For
    // example, "business_id = ? AND barcode = ?" with b1 and 6001 becomes "business_id = 'b1' AND
    // barcode = '6001'".
    for (const QVariant& arg : q.where->args) {
        // Inner quotes are doubled, so O'Neil is written as 'O''Neil' and the literal still
        // parses.
        const qsizetype at = where.indexOf(u'?');
        where.replace(at, 1, u"'"_s + arg.toString().replace(u"'"_s, u"''"_s) + u"'"_s);
    }
    // Order terms are joined with commas in the query's own order, because the planner's choice of
    // index for sorting depends on it.
    QStringList order;
    for (const OrderTerm& term : q.orderBy)
        order << term.sql;
    // ORDER BY is added only when the query has terms; an empty clause would not parse.
    if (!order.isEmpty())
        where += u" ORDER BY "_s + order.join(u", "_s);
    QStringList steps;
    // EXPLAIN QUERY PLAN only plans the select and reads no rows. The last column of each plan row
    // is its detail text, such as "SEARCH listings USING INDEX ...".
    for (const QStringList& r : f.rows(u"EXPLAIN QUERY PLAN SELECT * FROM \"listings\" WHERE "_s + where))
        steps << r.last();
    // The steps are joined into one string, so a single contains() check finds a step anywhere and
    // the whole plan can be printed on failure.
    return steps.join(u"; "_s);
}

// What each version added, newest first: undoing these in turn from the
// current schema gives the schema of every older version.
struct Addition {
    // buildOldFile undoes an addition only when the target version is below this one.
    int version;        // the version that has it first
    QString table;
    // When this list is empty, the whole table is dropped instead of columns.
    QStringList columns; // empty: the whole table
};
// Newest first matters. The voucher columns (13) of business_customers are dropped before the
// table itself (4) goes, and the listings columns of 15 go before those of 14. No entry has
// version 5, 6 or 7, so files built for 4 to 7 differ only in user_version. For example, version
// 10 loses store_stocks, approval_status, rejection_reason, the voucher columns, reason_code and
// business_settings, but keeps staff_id.
const QList<Addition> kAdditions = {
    {15, u"listings"_s, {u"store_stocks"_s}},
    {14, u"listings"_s, {u"approval_status"_s, u"rejection_reason"_s}},
    {13, u"business_customers"_s, {u"voucher_code"_s, u"voucher_balance"_s}},
    {12, u"inventory_ledger"_s, {u"reason_code"_s}},
    {11, u"business_settings"_s, {}},
    {10, u"inventory_ledger"_s, {u"staff_id"_s}},
    {9, u"staff"_s, {u"invite_status"_s}},
    {8, u"order_items"_s, {}},
    {8, u"sub_orders"_s, {}},
    {8, u"orders"_s, {}},
    {4, u"business_customers"_s, {}},
    {3, u"global_subcategories"_s, {}},
    {3, u"global_categories"_s, {}},
    {2, u"staff"_s, {u"user_name"_s, u"user_email"_s, u"user_phone"_s}},
};

// Builds a file of an older version at `path`.
void buildOldFile(const QString& path, int version)
{
    // Each statement below goes through f.exec, whose empty QString result the checks take as
    // success.
    RawFile f(path);
    // Only the 15 tables are made, so an old file has neither the owner table, the failure table
    // nor any of the four indexes.
    for (const auto& [name, ddl] : kExpectedSchema)
        QCOMPARE(f.exec(ddl + u";"_s), QString());
    // Additions the target version already has are skipped; version 14, say, drops only
    // store_stocks.
    for (const Addition& a : kAdditions) {
        if (a.version <= version)
            continue;
        if (a.columns.isEmpty()) {
            QCOMPARE(f.exec(u"DROP TABLE \"%1\";"_s.arg(a.table)), QString());
        } else {
            for (const QString& c : a.columns)
                QCOMPARE(f.exec(u"ALTER TABLE \"%1\" DROP COLUMN \"%2\";"_s.arg(a.table, c)), QString());
        }
    }
    // The version is written last, after the schema has been cut back to match it, so the program
    // reads a file whose version and tables agree.
    QCOMPARE(f.exec(u"PRAGMA user_version = %1;"_s.arg(version)), QString());
}

// Looks up the program's own table by its SQL name and returns its column names in declared order.
// A name the program does not know gives an empty list.
QStringList expectedColumns(const QString& table)
{
    for (const TableBase* t : DatabaseExecutor::tables()) {
        if (t->sqlName() == table) {
            QStringList out;
            for (const ColumnInfo& c : t->columnInfos())
                out << c.name;
            return out;
        }
    }
    return {};
}

} // namespace

// Each slot builds its own file inside a QTemporaryDir, except the first, which uses the default
// path in the Documents location.
class TestDatabaseSchema : public QObject {
    Q_OBJECT

private slots:
    // A database constructed with no path uses vendrova.db in the writable Documents location.
    void freshFileInDocuments()
    {
        const QString path = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                 .filePath(u"vendrova.db"_s);
        // The whole folder is emptied first, so the file found afterwards can only have been made
        // by this run.
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        {
            // The inner scope destroys db before RawFile reads the same file.
            AppDatabase db;
            // Construction opens nothing.
            QVERIFY(!QFile::exists(path));
            // The first statement is what opens and creates the file, as the exists checks on
            // either side show.
            QCOMPARE(await(db.select(db.listings())).size(), 0);
            QVERIFY(QFile::exists(path));
        }
        RawFile f(path);
        // 15 is the version every fresh file and every upgraded file ends on in these tests.
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), u"15"_s);
        // sqlite_sequence is made by SQLite itself for the AUTOINCREMENT of sync_queue. Ordering
        // by rowid gives creation order.
        const auto rows = f.rows(u"SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name != 'sqlite_sequence' ORDER BY rowid"_s);
        // 17 tables in all: the 15, then the owner table, then the failure table.
        const auto expected = kExpectedSchema + QList{kOwnerTable, kFailureTable};
        QCOMPARE(rows.size(), expected.size());
        for (int i = 0; i < rows.size(); ++i) {
            // The stored text starts with CREATE TABLE even though the program issues CREATE TABLE
            // IF NOT EXISTS, because that is how SQLite stores it. Any other change to a column's
            // type, default or check fails here.
            QCOMPARE(rows[i][0], expected[i].first);
            QCOMPARE(rows[i][1], expected[i].second);
        }
        // Four indexes of our own (beside SQLite's key indexes); no views or
        // triggers.
        QCOMPARE(f.rows(u"SELECT type, name, sql FROM sqlite_master WHERE type != 'table' AND sql IS NOT NULL"_s),
                 (QList<QStringList>{{u"index"_s, kBarcodeIndex.first, kBarcodeIndex.second},
                                     {u"index"_s, kNewestIndex.first, kNewestIndex.second},
                                     {u"index"_s, kSalesIndex.first, kSalesIndex.second},
                                     {u"index"_s, kItemsIndex.first, kItemsIndex.second}}));
        // No pragma changed the journal mode.
        QCOMPARE(f.scalar(u"PRAGMA journal_mode;"_s), u"delete"_s);
    }

    // One row per table, named after it. The index addresses both kExpectedSchema and
    // DatabaseExecutor::tables(), so the two must list the tables in the same order.
    void statementsCreatedByTheProgram_data()
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < kExpectedSchema.size(); ++i)
            QTest::newRow(qPrintable(kExpectedSchema[i].first)) << i;
    }
    // The statements as issued: CREATE TABLE IF NOT EXISTS ... ;
    void statementsCreatedByTheProgram()
    {
        QFETCH(int, index);
        const TableBase* t = DatabaseExecutor::tables().at(index);
        QString expected = kExpectedSchema[index].second;
        // "CREATE TABLE" is exactly 12 characters (6 + 1 + 5), so only that keyword pair is
        // swapped for the statement form the program issues.
        expected.replace(0, 12, u"CREATE TABLE IF NOT EXISTS"_s);
        // The program's statement ends with a semicolon that SQLite does not store, hence the one
        // appended here.
        QCOMPARE(t->createStatement(), expected + u";"_s);
    }

    // Once user_version is 15, a start runs neither table creation nor upgrade steps; the damage
    // done to the file below proves it.
    void secondStartRunsNothing()
    {
        QTemporaryDir dir;
        // The folders do not exist yet; the insert succeeding shows that opening creates them.
        const QString path = dir.filePath(u"sub/folder/vendrova.db"_s);
        {
            AppDatabase db(path);
            // One row is written so the check after restart can see that data outlives the second
            // start.
            await(db.insert(db.globalCategories(), GlobalCategoriesCompanion::insert(u"g1"_s, u"A"_s, u"a"_s, u"BOTH"_s)));
        }
        {
            // A table the creation would make again, and a column an upgrade
            // step would add again: a second start must touch neither.
            RawFile f(path);
            // The creation step would recreate this table if it ran.
            QCOMPARE(f.exec(u"DROP TABLE \"suppliers\";"_s), QString());
            // Upgrade step 15 would add this column again if it ran.
            QCOMPARE(f.exec(u"ALTER TABLE \"listings\" DROP COLUMN \"store_stocks\";"_s), QString());
        }
        // The second start opens the file at version 15.
        AppDatabase db(path);
        QCOMPARE(await(db.select(db.globalCategories())).size(), 1);
        RawFile f(path);
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), u"15"_s);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM global_categories"_s), u"1"_s);
        QVERIFY(!f.tables().contains(u"suppliers"_s));
        QVERIFY(!f.columns(u"listings"_s).contains(u"store_stocks"_s));
        // The 14 tables left, the owner table and the failure table.
        QCOMPARE(f.tables().size(), kExpectedSchema.size() + 1);
        QVERIFY(f.tables().contains(kOwnerTable.first));
        QVERIFY(f.tables().contains(kFailureTable.first));
    }

    // Version 15 is current, so 1 to 14 covers every upgrade path; 5 to 7 build the same tables as
    // 4.
    void upgradeFromEveryOlderVersion_data()
    {
        QTest::addColumn<int>("from");
        for (int v : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14})
            QTest::newRow(qPrintable(u"from %1"_s.arg(v))) << v;
    }
    void upgradeFromEveryOlderVersion()
    {
        QFETCH(int, from);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vendrova.db"_s);
        // The program's schema is undone here down to the chosen version.
        buildOldFile(path, from);
        {
            // The listings and staff inserts run for every version, because no addition drops
            // those tables. Their columns all date from version 1.
            RawFile f(path);
            // Existing rows, where their tables exist, to see the defaults they take.
            QCOMPARE(f.exec(u"INSERT INTO listings (id, business_id, item_type, pricing_model, name, selling_price, "
                             "media_urls, created_at, updated_at) VALUES ('l1', 'b', 'PRODUCT', 'FIXED', 'Soap', 100, "
                             "'[]', 1, 1);"_s),
                     QString());
            QCOMPARE(f.exec(u"INSERT INTO staff (id, user_id, business_id, role, permissions, created_at, "
                             "updated_at) VALUES ('s1', 'u', 'b', 'ADMIN', '[]', 1, 1);"_s),
                     QString());
            // business_customers exists only from version 4, as kAdditions shows.
            if (from >= 4)
                QCOMPARE(f.exec(u"INSERT INTO business_customers (id, business_id, user_id, name, created_at, "
                                 "updated_at) VALUES ('c1', 'b', '', 'Ada', 1, 1);"_s),
                         QString());
        }
        // The select opens the file, which runs every step from `from` up to 15; the row inserted
        // before must survive.
        AppDatabase db(path);
        const auto listings = await(db.select(db.listings()));
        QCOMPARE(listings.size(), 1);
        RawFile f(path);
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), u"15"_s);
        QStringList names;
        for (const auto& e : kExpectedSchema)
            names << e.first;
        // 17 = the 15 tables, plus the owner and failure tables, once SQLite's own tables are
        // filtered out.
        QCOMPARE(f.tables().filter(QRegularExpression(u"^(?!sqlite_)"_s)).size(), 17);
        // The owner and failure tables are made after every upgrade step, so they come last.
        QCOMPARE(f.tables().mid(f.tables().size() - 2), (QStringList{kOwnerTable.first, kFailureTable.first}));
        QCOMPARE(f.scalar(u"SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '%1'"_s.arg(kBarcodeIndex.first)),
                 kBarcodeIndex.second);
        QCOMPARE(f.scalar(u"SELECT sql FROM sqlite_master WHERE type = 'index' AND name = '%1'"_s.arg(kNewestIndex.first)),
                 kNewestIndex.second);
        // Each of the program's tables must hold exactly the columns the program declares,
        // whatever version it started from.
        for (const QString& table : names) {
            QStringList columns = f.columns(table);
            QStringList expected = expectedColumns(table);
            // Columns added by an upgrade come last in the file.
            std::sort(columns.begin(), columns.end());
            std::sort(expected.begin(), expected.end());
            QCOMPARE(columns, expected);
        }
        // Defaults taken by existing rows; columns without one are NULL.
        QCOMPARE(listings.first().approvalStatus, std::optional<QString>(u"PENDING"_s));
        QCOMPARE(listings.first().rejectionReason, std::nullopt);
        QCOMPARE(listings.first().storeStocks, std::nullopt);
        const auto staff = await(db.select(db.staff()));
        QCOMPARE(staff.size(), 1);
        // An added NOT NULL column needs a non-null default in SQLite; 'PENDING' fills the old
        // row.
        QCOMPARE(staff.first().inviteStatus, u"PENDING"_s);
        // user_name is nullable with no default, so it stays NULL whether step 2 added it or the
        // insert left it out.
        QCOMPARE(staff.first().userName, std::nullopt);
        const auto customers = await(db.select(db.businessCustomers()));
        // From versions 1 to 3, the upgrade creates the table empty.
        QCOMPARE(customers.size(), from >= 4 ? 1 : 0);
        if (from >= 4) {
            // voucher_balance defaults to 0 when step 13 adds it to an existing row.
            QCOMPARE(customers.first().voucherBalance, 0);
            QCOMPARE(customers.first().voucherCode, std::nullopt);
        }
    }

    // Version 3: business_customers is created with its voucher columns at
    // step 4; step 13 then fails on them and is ignored.
    void guardedStepMeetingExistingColumnsIsIgnored()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vendrova.db"_s);
        // Version 3 lacks business_customers, so step 4 creates it in its current shape.
        buildOldFile(path, 3);
        AppDatabase db(path);
        await(db.select(db.businessCustomers()));
        RawFile f(path);
        // Compared unsorted: the table was created whole, so its columns keep the declared order.
        QCOMPARE(f.columns(u"business_customers"_s), expectedColumns(u"business_customers"_s));
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), u"15"_s);
    }

    // A newer program's file is opened without any step and keeps its version.
    void newerFileKeepsItsVersion()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vendrova.db"_s);
        buildOldFile(path, 15);
        {
            RawFile f(path);
            // Dropping user_phone stands in for a schema this program does not know; if a step
            // ran, it would show.
            QCOMPARE(f.exec(u"PRAGMA user_version = 16; ALTER TABLE staff DROP COLUMN user_phone;"_s), QString());
        }
        // A version above the program's own (16 > 15) makes the opening skip every step; the
        // select still succeeds.
        AppDatabase db(path);
        QCOMPARE(await(db.select(db.locations())).size(), 0);
        RawFile f(path);
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), u"16"_s);
        QVERIFY(!f.columns(u"staff"_s).contains(u"user_phone"_s));
    }

    void fileWithoutOwnerTable_data()
    {
        QTest::addColumn<int>("version");
        // 15 is the current version, built here without the two side tables.
        QTest::newRow("written by the previous program") << 15;
        QTest::newRow("of a newer program") << 16;
    }
    // A file made before queue rows had owners gains the owner table and the
    // failure table; its tables, its rows and its version stay as they were.
    void fileWithoutOwnerTable()
    {
        QFETCH(int, version);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vendrova.db"_s);
        // buildOldFile makes only the 15 tables, so neither side table nor any index exists yet.
        buildOldFile(path, 15);
        QStringList schemaBefore;
        {
            RawFile f(path);
            // Only the version differs between the two rows; the tables are the same.
            QCOMPARE(f.exec(u"PRAGMA user_version = %1;"_s.arg(version)), QString());
            // This queue row predates owners; the checks below show it gets no owner row and no
            // failure row.
            QCOMPARE(f.exec(u"INSERT INTO sync_queue (target_table, action, record_id, payload, created_at) "
                             "VALUES ('listings', 'DELETE', 'l1', '{}', 1);"_s),
                     QString());
            // Every sqlite_master entry is gathered the same way before and after, so the
            // comparison shows exactly what opening appended.
            for (const auto& r : f.rows(u"SELECT sql FROM sqlite_master ORDER BY rowid"_s))
                schemaBefore << r.first();
        }
        AppDatabase db(path);
        const auto queue = await(db.select(db.syncQueue()));
        QCOMPARE(queue.size(), 1);
        QCOMPARE(queue.first().recordId, u"l1"_s);
        RawFile f(path);
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), QString::number(version));
        QStringList schemaAfter;
        for (const auto& r : f.rows(u"SELECT sql FROM sqlite_master ORDER BY rowid"_s))
            schemaAfter << r.first();
        // A newer program's file gains no index: its tables may differ.
        QStringList added{kOwnerTable.second, kFailureTable.second};
        // The index statements are expected only when the file's version is not above
        // DatabaseExecutor::schemaVersion; the row for 16, above the 15 a fresh file gets, gains
        // only the two tables.
        if (version <= DatabaseExecutor::schemaVersion)
            added << kBarcodeIndex.second << kNewestIndex.second << kSalesIndex.second << kItemsIndex.second;
        // Whatever opening adds goes after everything already there, tables first, then the four
        // indexes.
        QCOMPARE(schemaAfter, schemaBefore + added);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM sync_queue_owners"_s), u"0"_s);
        QCOMPARE(f.scalar(u"SELECT count(*) FROM sync_queue_failures"_s), u"0"_s);
    }

    // A step that fails half-way leaves the version and the schema exactly as
    // they were, and the failure reaches the statement that waited for it.
    void failedUpgradeLeavesFileUnchanged()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vendrova.db"_s);
        // A version 1 file, so step 2 is the first step to run.
        buildOldFile(path, 1);
        {
            RawFile f(path);
            // Step 2 adds user_name, then fails on user_email.
            QCOMPARE(f.exec(u"ALTER TABLE staff ADD COLUMN \"user_email\" TEXT NULL;"_s), QString());
        }
        QStringList schemaBefore;
        {
            RawFile f(path);
            for (const auto& r : f.rows(u"SELECT sql FROM sqlite_master ORDER BY rowid"_s))
                schemaBefore << r.first();
        }
        AppDatabase db(path);
        // The error of the opening is returned to the statement that triggered it.
        const QString error = awaitError(db.select(db.staff()));
        QVERIFY2(error.contains(u"duplicate column name: user_email"_s), qPrintable(error));
        RawFile f(path);
        // The version stays at 1 and user_name disappears again, so step 2's completed part is
        // undone together with its failure.
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), u"1"_s);
        QStringList schemaAfter;
        for (const auto& r : f.rows(u"SELECT sql FROM sqlite_master ORDER BY rowid"_s))
            schemaAfter << r.first();
        QCOMPARE(schemaAfter, schemaBefore);
        QVERIFY(!f.columns(u"staff"_s).contains(u"user_name"_s));
        // A later statement tries the opening again and meets the same failure.
        QVERIFY(awaitError(db.select(db.staff())).contains(u"duplicate column"_s));
    }

    void barcodeLookupUsesTheIndex_data()
    {
        // 0 skips buildOldFile, so the program creates the file itself.
        QTest::addColumn<int>("from");   // 0: a new file
        QTest::newRow("new file") << 0;
        // The current version, built without indexes; the index must still be added on opening.
        QTest::newRow("file of the previous program, without the index") << 15;
        QTest::newRow("upgraded from version 10") << 10;
    }
    // The point of sale's look-ups of a scanned code search the index, not
    // the whole table; the file's columns and rows stay as they were.
    void barcodeLookupUsesTheIndex()
    {
        QFETCH(int, from);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"vendrova.db"_s);
        if (from > 0)
            buildOldFile(path, from);
        {
            // The scope closes db before RawFile plans queries on the file.
            AppDatabase db(path);
            // The insert sets only the required fields; the barcode is set by the update that
            // follows.
            await(db.insert(db.listings(), ListingsCompanion::insert(u"l1"_s, u"b1"_s, u"PRODUCT"_s, u"FIXED"_s, u"Soap"_s,
                                                                     100.0, u"[]"_s, QDateTime::currentDateTime(),
                                                                     QDateTime::currentDateTime())));
            await(db.update(db.listings(), db.listings().id.equals(u"l1"_s), ListingsCompanion{.barcode = u"6001"_s}));
            // The lookup must return the listing whatever route the file took to version 15.
            const auto found = await(db.select(
                db.listings(), LocalQueries::activeListingsByBarcode(db.listings(), u"b1"_s, u"6001"_s)));
            QCOMPARE(found.size(), 1);
            QCOMPARE(found.first().id, u"l1"_s);
        }
        RawFile f(path);
        QCOMPARE(f.scalar(u"PRAGMA user_version;"_s), u"15"_s);
        // Opening must add no column to listings, whichever row is tested.
        QCOMPARE(f.columns(u"listings"_s).size(), expectedColumns(u"listings"_s).size());
        // A standalone table object is enough to build the queries whose plans are checked.
        const ListingsTable t;
        // listingByBarcode gives no business, yet it can still use the index, because barcode is
        // the index's first column.
        for (const Query& q : {LocalQueries::activeListingsByBarcode(t, u"b1"_s, u"6001"_s),
                               LocalQueries::listingByBarcode(t, u"6001"_s)}) {
            const QString plan = listingsPlan(f, q);
            QVERIFY2(plan.contains(u"USING INDEX listings_barcode_business"_s), qPrintable(plan));
        }
        // The inventory's newest listings of a business: read in the
        // index's order, without sorting the table.
        const QString plan = listingsPlan(f, LocalQueries::activeListings(t, u"b1"_s));
        // A SEARCH through this index finds one business's rows already in created_at order.
        QVERIFY2(plan.contains(u"USING INDEX listings_business_created"_s), qPrintable(plan));
        // A TEMP B-TREE step would mean SQLite sorts the rows itself instead of reading them in
        // index order.
        QVERIFY2(!plan.contains(u"TEMP B-TREE"_s), qPrintable(plan));
    }

    void unopenableFileFailsEveryWaitingStatement()
    {
        QTemporaryDir dir;
        // An empty file called "file" blocks creating a folder of the same name.
        QFile blocker(dir.filePath(u"file"_s));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The folder cannot be created: a file of that name is in the way.
        AppDatabase db(dir.filePath(u"file/vendrova.db"_s));
        // Both statements are issued before either is awaited, so both wait on the same failed
        // opening.
        auto first = db.select(db.listings());
        auto second = db.select(db.categories());
        // Each waiting statement must receive an error of its own rather than hang.
        QVERIFY(!awaitError(std::move(first)).isEmpty());
        QVERIFY(!awaitError(std::move(second)).isEmpty());
    }
};

// The class is declared in this source file, so its Q_OBJECT meta-code comes from the moc file
// included next.
VENDROVA_TEST_MAIN(TestDatabaseSchema)
#include "tst_database_schema.moc"
