// Operations on the local database: the row forms, the integrity check,
// filters, writes, transactions and watched selects, against a real file.

#include <QThread>
#include <QtTest>

#include "database_fixture.h"
#include "storage/database/local_queries.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
// kT2 is kT1 plus 3600 seconds, one hour later. The tests use the pair to order rows by creation,
// to mark deletions after creation and to check that an update really changed a time.
const QDateTime kT1 = QDateTime::fromSecsSinceEpoch(1765000000, Qt::LocalTime);
const QDateTime kT2 = QDateTime::fromSecsSinceEpoch(1765003600, Qt::LocalTime);

// Fills every column that case 0 of integrityCheck lists as required, plus the name. It fixes
// business b1, a selling price of 2000.0 and an empty JSON media list, and uses one time for both
// created and updated, so the filters can order the rows by the created argument.
ListingsCompanion listing(const QString& id, const QString& name, const QDateTime& created = kT1)
{
    return ListingsCompanion::insert(id, u"b1"_s, u"PRODUCT"_s, u"FIXED"_s, name, 2000.0, u"[]"_s, created, created);
}

// A complete record form. The email is the only field the tests vary, so equality, replace and
// insert-or-replace can each be checked against a present or an absent value. userId is set to an
// empty text, which defaultsOfAnInsertWithRequiredColumnsOnly shows is stored as text and not as
// NULL.
LocalBusinessCustomer customer(const QString& id, std::optional<QString> email)
{
    LocalBusinessCustomer c;
    c.id = id;
    c.businessId = u"b1"_s;
    c.userId = QString();
    c.name = u"Ada Obi"_s;
    c.phone = u"+2348012345678"_s;
    c.email = std::move(email);
    c.totalSpent = 125050.0;
    c.voucherBalance = 2500;
    c.createdAt = kT1;
    c.updatedAt = kT1;
    return c;
}
} // namespace

// Each slot works on a file of its own: init raises m_file so path() names a new file, and cleanup
// destroys the AppDatabase. A RawFile opened on path() therefore reads exactly what the current
// slot wrote, with no rows left from earlier slots.
class TestDatabaseOperations : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // A unique_ptr, so cleanup, failedCommitIsRolledBack and databaseGoneWhileAwaited can destroy
    // the database at a chosen moment. db() dereferences it, so db() must not be called after such
    // a reset.
    std::unique_ptr<AppDatabase> m_db;
    // Starts at 0 and is raised before each test, so the first slot's file is db1.sqlite, the
    // second's db2.sqlite, and so on, all inside m_dir.
    int m_file = 0;

    AppDatabase& db() { return *m_db; }
    // Depends on m_file, so it names the current slot's file only between one init and the next.
    QString path() const { return m_dir.filePath(u"db%1.sqlite"_s.arg(m_file)); }

private slots:
    void init()
    {
        // Raised before the database is built, so the new AppDatabase opens a file that no earlier
        // slot has touched. The row counts checked in many slots rely on this.
        ++m_file;
        m_db = std::make_unique<AppDatabase>(path());
    }
    // Closes the file before the next slot starts. For a slot that already reset m_db this does
    // nothing.
    void cleanup() { m_db.reset(); }

    // ---- row forms

    void textForms()
    {
        // Aggregate order is id, name, slug, type, and text() prints the fields in that same
        // order.
        LocalGlobalCategory g{u"g1"_s, u"Drinks"_s, u"drinks"_s, u"BOTH"_s};
        QCOMPARE(g.text(), u"LocalGlobalCategory(id: g1, name: Drinks, slug: drinks, type: BOTH)"_s);
        GlobalCategoriesCompanion c;
        c.name = u"Drinks"_s;
        // Set fields print as Value(x) and unset ones as Value.absent(). The trailing rowid
        // appears even though it is no column that this test sets.
        QCOMPARE(c.text(), u"GlobalCategoriesCompanion(id: Value.absent(), name: Value(Drinks), slug: Value.absent(), "
                           "type: Value.absent(), rowid: Value.absent())"_s);
        // The time is in UTC, so text() prints it with milliseconds and a trailing Z.
        SyncQueueCompanion q = SyncQueueCompanion::insert(u"listings"_s, u"INSERT"_s, u"l1"_s, u"{}"_s,
                                                          QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
        QCOMPARE(q.text(), u"SyncQueueCompanion(id: Value.absent(), targetTable: Value(listings), action: Value(INSERT), "
                           "recordId: Value(l1), payload: Value({}), createdAt: Value(2026-01-02 03:04:05.000Z))"_s);
        LocalInventoryLedger e;
        e.id = u"e1"_s;
        e.quantityDelta = -3;
        e.unitCostPrice = 450.0;
        e.reasonCode = ReasonCode::SPOILT;
        // Only a part of the text is checked. An empty type prints as nothing, the enum prints as
        // ReasonCode.SPOILT, an unset optional prints as null, and the double keeps its .0.
        QVERIFY(e.text().contains(u"quantityDelta: -3, unitCostPrice: 450.0, type: , reasonCode: ReasonCode.SPOILT, notes: null"_s));
    }

    void equalityAndHash()
    {
        // Equality and qHash must agree. Changing a single optional to nullopt has to change both
        // the comparison and the hash.
        LocalBusinessCustomer a = customer(u"c1"_s, u"a@x.ng"_s);
        LocalBusinessCustomer b = a;
        QVERIFY(a == b);
        QCOMPARE(qHash(a), qHash(b));
        b.email = std::nullopt;
        QVERIFY(!(a == b));
        QVERIFY(qHash(a) != qHash(b));
        b = a;
        // The same instant with a different time kind still compares unequal. Equality therefore
        // compares more than the instant, which is why every record in these tests uses kT1
        // exactly as built.
        b.createdAt = kT1.toUTC(); // same instant, other kind
        QVERIFY(!(a == b));
    }

    void commonAccessorsAndAlias()
    {
        LocalLocation l;
        l.updatedAt = kT2;
        // updatedAtOf yields an optional: the value for a row that has the column, and nullopt for
        // a default setting row or for an order, whose row has no updated_at.
        QCOMPARE(updatedAtOf(l), std::optional<QDateTime>(kT2));
        LocalBusinessSetting s;
        QCOMPARE(updatedAtOf(s), std::nullopt);
        QCOMPARE(updatedAtOf(LocalOrder{}), std::nullopt); // no such column
        // The alias keeps the SQL table name but qualifies its column references with the alias.
        // This is the form needed to refer to SQLite's excluded pseudo-table in an upsert.
        const ListingsTable excluded = db().listings().createAlias(u"excluded"_s);
        QCOMPARE(excluded.actualName(), u"excluded"_s);
        QCOMPARE(excluded.sqlName(), u"listings"_s);
        QCOMPARE(excluded.name.ref(), u"\"excluded\".\"name\""_s);
        QCOMPARE(excluded.name.tableName(), u"excluded"_s);
        QCOMPARE(db().listings().primaryKey(), QStringList{u"id"_s});
        // The count of tables that allTables() returns for this schema.
        QCOMPARE(db().allTables().size(), size_t(15));
        // is_public is not required on insert, yet its CHECK limits it to 0 or 1.
        // booleanColumnsHoldOnlyZeroAndOne shows that CHECK refusing a 2.
        QVERIFY(db().listings().isPublic.info().requiredOnInsert() == false);
        QCOMPARE(db().listings().isPublic.info().extraConstraint(), u"CHECK (\"is_public\" IN (0, 1))"_s);
    }

    void jsonForm()
    {
        LocalInventoryLedger e;
        e.id = u"e1"_s;
        e.businessId = u"b1"_s;
        e.listingId = u"l1"_s;
        e.quantityDelta = 12;
        e.unitCostPrice = 450.0;
        e.type = u"RESTOCK"_s;
        e.reasonCode = ReasonCode::CORRECTION;
        e.createdAt = QDateTime::fromMSecsSinceEpoch(1765000000000);
        // The JSON form uses camelCase keys in column order and null for unset optionals. The
        // reason code appears by name and createdAt as milliseconds since the epoch: the input was
        // built from 1765000000000 ms and comes back as the same number.
        QCOMPARE(QString::fromStdString(e.toJson().dump()),
                 uR"({"id":"e1","businessId":"b1","listingId":"l1","supplierId":null,"staffId":null,"quantityDelta":12,"unitCostPrice":450.0,"type":"RESTOCK","reasonCode":"CORRECTION","notes":null,"idempotencyKey":null,"createdAt":1765000000000})"_s);
        LocalStaff s;
        s.isActive = false;
        // A boolean field serialises as a JSON boolean and not as 0 or 1.
        QVERIFY(s.toJson()["isActive"].is_boolean());
    }

    void copyOperation()
    {
        ListingsCompanion base = listing(u""_s, u"Soap"_s);
        ListingsCompanion changes;
        changes.id = u"l9"_s;
        // copyWith takes each field that is present in changes and keeps the base's field
        // otherwise. Here the empty id is replaced by l9, Soap is kept, and barcode and rowid stay
        // absent because neither form sets them.
        const ListingsCompanion copy = base.copyWith(changes);
        QCOMPARE(copy.id.value(), u"l9"_s);
        QCOMPARE(copy.name.value(), u"Soap"_s);
        QVERIFY(!copy.barcode.present());
        QVERIFY(!copy.rowid.present());
    }

    // ---- the integrity check

    void integrityCheck_data()
    {
        // which selects a case in integrityCheck, and expected is the end of the error text it
        // must give.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("expected");
        // The full message for case 0: "Sorry, ", then the companion's text, then " cannot be used
        // for that because: \n", then one bullet for each missing required column. The bullets
        // follow the table's column order, not the order the fields were set.
        QTest::newRow("listing with only a name")
            << 0
            << u"Sorry, ListingsCompanion(id: Value.absent(), businessId: Value.absent(), categoryId: Value.absent(), "
               "subcategoryId: Value.absent(), globalCategoryId: Value.absent(), globalSubcategoryId: Value.absent(), "
               "itemType: Value.absent(), pricingModel: Value.absent(), packages: Value.absent(), name: Value(Tea), "
               "model: Value.absent(), brand: Value.absent(), description: Value.absent(), barcode: Value.absent(), "
               "costPrice: Value.absent(), sellingPrice: Value.absent(), wholesalePrice: Value.absent(), "
               "affiliatePrice: Value.absent(), durationMinutes: Value.absent(), serviceLocation: Value.absent(), "
               "totalQuantityBought: Value.absent(), totalSoldSoFar: Value.absent(), isPublic: Value.absent(), "
               "approvalStatus: Value.absent(), rejectionReason: Value.absent(), mediaUrls: Value.absent(), "
               "storeStocks: Value.absent(), deletedAt: Value.absent(), createdAt: Value.absent(), "
               "updatedAt: Value.absent(), rowid: Value.absent()) cannot be used for that because: \n"
               "• id: This value was required, but isn't present\n"
               "• businessId: This value was required, but isn't present\n"
               "• itemType: This value was required, but isn't present\n"
               "• pricingModel: This value was required, but isn't present\n"
               "• sellingPrice: This value was required, but isn't present\n"
               "• mediaUrls: This value was required, but isn't present\n"
               "• createdAt: This value was required, but isn't present\n"
               "• updatedAt: This value was required, but isn't present\n"_s;
        // The queue id is also absent but is not reported. queueIdsAreNeverReused shows the
        // database assigning it as 1, 2, 3.
        QTest::newRow("queue row without payload and action") << 1 << u"• action: This value was required, but isn't present\n"
                                                                      "• payload: This value was required, but isn't present\n"_s;
        QTest::newRow("present null for a column that is not nullable, insert")
            << 2 << u"• name: This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.\n"_s;
        // In update mode a present null in a non-nullable column is refused with the same wording
        // as on insert.
        QTest::newRow("present null, update") << 3 << u"• isActive: This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.\n"_s;
        QTest::newRow("staff without permissions") << 4 << u"• permissions: This value was required, but isn't present\n"_s;
        QTest::newRow("order without order number") << 5 << u"• orderNum: This value was required, but isn't present\n"_s;
        QTest::newRow("settings without subdomain") << 6 << u"• subdomain: This value was required, but isn't present\n"_s;
        QTest::newRow("ledger without type and time") << 7 << u"• type: This value was required, but isn't present\n"
                                                             "• createdAt: This value was required, but isn't present\n"_s;
    }
    // Cases 2 and 3 call checkIntegrity directly inside run(), because no typed form can carry a
    // null for those columns. The exception thrown there comes back through the task to
    // awaitError.
    void integrityCheck()
    {
        QFETCH(int, which);
        QFETCH(QString, expected);
        QString error;
        switch (which) {
        case 0: {
            ListingsCompanion c;
            c.name = u"Tea"_s;
            error = awaitError(db().insert(db().listings(), c));
            break;
        }
        case 1: {
            SyncQueueCompanion c;
            c.targetTable = u"listings"_s;
            c.recordId = u"l1"_s;
            c.createdAt = kT1;
            error = awaitError(db().insert(db().syncQueue(), c));
            break;
        }
        case 2: {
            // A present null: a typed holder of a non-nullable column cannot
            // carry one, so hand the check the write form directly.
            LocationsCompanion c = LocationsCompanion::insert(u"x"_s, u"b1"_s, u"Main"_s, kT1, kT1);
            c.name = Value<QString>::absent();
            error = awaitError(db().run([&](DatabaseExecutor&) {
                WriteForm values = c.writeForm();
                // The null is added as a second entry after the form is built. Since name was made
                // absent just before, the write form holds name exactly once, as a null value.
                values.emplace_back(&db().locations().columnInfos()[LocationsTable::idx_name], QVariant());
                // The third argument distinguishes insert (true) from update (case 3 passes
                // false). The lambda supplies the record text that the error message embeds.
                checkIntegrity(db().locations(), values, true, [&] { return c.text(); });
                return 0;
            }));
            break;
        }
        case 3: {
            error = awaitError(db().run([&](DatabaseExecutor&) {
                WriteForm values{{&db().staff().columnInfos()[StaffTable::idx_isActive], QVariant()}};
                checkIntegrity(db().staff(), values, false, [] { return u"StaffCompanion(...)"_s; });
                return 0;
            }));
            break;
        }
        case 4: {
            StaffCompanion c;
            c.id = u"s1"_s;
            c.userId = u"u1"_s;
            c.businessId = u"b1"_s;
            c.role = u"ADMIN"_s;
            c.createdAt = kT1;
            c.updatedAt = kT1;
            error = awaitError(db().insert(db().staff(), c));
            break;
        }
        case 5: {
            OrdersCompanion c;
            c.id = u"o1"_s;
            c.totalAmount = qint64(100);
            c.status = u"COMPLETED"_s;
            c.createdAt = kT1;
            error = awaitError(db().insert(db().orders(), c));
            break;
        }
        case 6: {
            BusinessSettingsCompanion c;
            c.id = u"b1"_s;
            c.name = u"Shop"_s;
            // An upsert runs the same check as an insert, so a settings row without its subdomain
            // is refused before it reaches SQLite.
            error = awaitError(db().insertOnConflictUpdate(db().businessSettings(), c));
            break;
        }
        case 7: {
            InventoryLedgerCompanion c;
            c.id = u"e1"_s;
            c.businessId = u"b1"_s;
            c.listingId = u"l1"_s;
            c.quantityDelta = qint64(3);
            error = awaitError(db().insert(db().inventoryLedger(), c));
            break;
        }
        }
        // Only the start and end are compared, because the middle holds the companion's text,
        // which differs from case to case. Case 0 alone also compares the whole message.
        QVERIFY2(error.startsWith(u"Sorry, "_s), qPrintable(error));
        QVERIFY2(error.endsWith(expected), qPrintable(error));
        if (which == 0)
            QCOMPARE(error, expected);
        // Nothing was written.
        RawFile f(path());
        // All six tables are counted whatever the case, and each must be empty. This proves the
        // refusal came before any SQL ran, including in the direct checkIntegrity cases.
        for (const char* t : {"listings", "sync_queue", "staff", "orders", "business_settings", "inventory_ledger"})
            QCOMPARE(f.scalar(u"SELECT count(*) FROM %1"_s.arg(QLatin1String(t))), u"0"_s);
    }

    // ---- defaults and the write forms

    void defaultsOfAnInsertWithRequiredColumnsOnly()
    {
        await(db().insert(db().listings(), listing(u"l1"_s, u"Soap"_s)));
        // permissions is required and is given as a JSON text list, which decodeTextList later
        // turns back into pos and sales.
        StaffCompanion s = StaffCompanion::insert(u"s1"_s, u"u1"_s, u"b1"_s, u"CASHIER"_s, u"[\"pos\",\"sales\"]"_s, kT1, kT1);
        await(db().insert(db().staff(), s));
        await(db().insert(db().businessCustomers(),
                          BusinessCustomersCompanion::insert(u"c1"_s, u"b1"_s, QString(), QString(), kT1, kT1)));
        // selectSingle returns an optional, which is dereferenced because exactly one listing was
        // inserted.
        const LocalListing l = *await(db().selectSingle(db().listings()));
        // Each of these values comes from a column default, since the insert left these columns
        // out.
        QCOMPARE(l.isPublic, true);
        QCOMPARE(l.totalQuantityBought, 0);
        QCOMPARE(l.totalSoldSoFar, 0);
        QCOMPARE(l.approvalStatus, std::optional<QString>(u"PENDING"_s));
        QCOMPARE(l.storeStocks, std::nullopt);
        QCOMPARE(l.barcode, std::nullopt);
        const LocalStaff st = *await(db().selectSingle(db().staff()));
        QCOMPARE(st.inviteStatus, u"PENDING"_s);
        QCOMPARE(st.isActive, true);
        QCOMPARE(decodeTextList(st.permissions), QStringList({u"pos"_s, u"sales"_s}));
        const LocalBusinessCustomer c = *await(db().selectSingle(db().businessCustomers()));
        QCOMPARE(c.totalSpent, 0.0);
        QCOMPARE(c.voucherBalance, 0);
        // An empty QString is written as empty text. The raw typeof query confirms that SQLite
        // holds text here and not NULL.
        QCOMPARE(c.userId, QString()); // empty text, not NULL
        RawFile f(path());
        QCOMPARE(f.scalar(u"SELECT typeof(user_id) FROM business_customers"_s), u"text"_s);
    }

    void approvalStatusNullAndDefault()
    {
        // A record with a null approval status stores the default...
        await(db().insert(db().listings(), listing(u"l1"_s, u"Soap"_s)));
        LocalListing r = *await(db().selectSingle(db().listings()));
        // A whole record whose optional is nullopt leaves the column out of the insert, so its
        // default applies and l2 reads back PENDING.
        r.approvalStatus = std::nullopt;
        r.id = u"l2"_s;
        await(db().insert(db().listings(), r));
        QCOMPARE(await(db().selectSingle(db().listings(), LocalQueries::listingById(db().listings(), u"l2"_s)))->approvalStatus,
                 std::optional<QString>(u"PENDING"_s));
        // ...an explicit NULL in a partial row stays NULL...
        ListingsCompanion c = listing(u"l3"_s, u"Tea"_s);
        // A companion whose optional is present but empty writes an explicit NULL, and the default
        // does not apply.
        c.approvalStatus = std::optional<QString>();
        await(db().insert(db().listings(), c));
        QCOMPARE(await(db().selectSingle(db().listings(), LocalQueries::listingById(db().listings(), u"l3"_s)))->approvalStatus,
                 std::nullopt);
        // ...and an upsert of a record with a null keeps the stored status.
        await(db().update(db().listings(), db().listings().id.equals(u"l2"_s), ListingsCompanion{.approvalStatus = u"APPROVED"_s}));
        r.name = u"Soap 2"_s;
        await(db().insertOnConflictUpdate(db().listings(), r));
        const LocalListing after = *await(db().selectSingle(db().listings(), LocalQueries::listingById(db().listings(), u"l2"_s)));
        QCOMPARE(after.approvalStatus, std::optional<QString>(u"APPROVED"_s));
        QCOMPARE(after.name, u"Soap 2"_s);
    }

    void upsertWritesExactlyTheGivenColumns()
    {
        const BusinessSettingsTable& t = db().businessSettings();
        BusinessSettingsCompanion save = BusinessSettingsCompanion::insert(u"b1"_s, u"Shop"_s, u"shop"_s);
        save.enableVouchers = true;
        save.voucherRewardAmount = 50.0;
        save.updatedAt = kT1;
        await(db().insertOnConflictUpdate(t, save));
        // A pull that carries no voucher columns.
        BusinessSettingsCompanion pulled = BusinessSettingsCompanion::insert(u"b1"_s, u"Shop 2"_s, u"shop2"_s);
        pulled.vatPercentage = 7.5;
        pulled.createdAt = kT1;
        pulled.updatedAt = kT2;
        await(db().insertOnConflictUpdate(t, pulled));
        const auto rows = await(db().select(t));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].name, u"Shop 2"_s);
        QCOMPARE(rows[0].enableVouchers, std::optional<bool>(true));
        QCOMPARE(rows[0].voucherRewardAmount, std::optional<double>(50.0));
        QCOMPARE(rows[0].vatPercentage, std::optional<double>(7.5));
        QCOMPARE(rows[0].updatedAt, std::optional<QDateTime>(kT2));
        // labelShowName was written by neither upsert, so it stays NULL.
        QCOMPARE(rows[0].labelShowName, std::nullopt);
    }

    // Table objects are often temporaries: an insert through one never
    // reuses the statement of another table that stood at the same address
    // with the same set of columns.
    void insertFollowsItsTableNotItsAddress()
    {
        await(db().run([](DatabaseExecutor& ex) {
            // The buffer fits the larger of the two tables and is aligned for either. Both tables
            // are built at the same address, one after the other.
            alignas(std::max_align_t) unsigned char place[std::max(sizeof(GlobalCategoriesTable),
                                                                    sizeof(GlobalSubcategoriesTable))];
            // Builds a write form from the table's first columns in table order, one value for
            // each column. Both tables take four values here.
            auto insertThrough = [&](const TableBase& table, const QStringList& values) {
                WriteForm form;
                for (int c = 0; c < values.size(); ++c)
                    form.emplace_back(&table.columnInfos()[size_t(c)], values[c]);
                // Plain insert without conflict update, the same arguments that
                // sameColumnsInAnotherOrder uses for mode 0.
                ex.insertRow(table, form, InsertMode::Insert, false);
            };
            auto* categories = new (place) GlobalCategoriesTable;
            insertThrough(*categories, {u"G1"_s, u"Food"_s, u"food"_s, u"PRODUCT"_s});
            // Placement new does not destroy anything, so the destructor is called by hand before
            // the second table takes the same memory.
            categories->~GlobalCategoriesTable();
            auto* subcategories = new (place) GlobalSubcategoriesTable;
            insertThrough(*subcategories, {u"S1"_s, u"G1"_s, u"Fruit"_s, u"fruit"_s});
            subcategories->~GlobalSubcategoriesTable();
            return 0;
        }));
        const auto categories = await(db().select(db().globalCategories()));
        const auto subcategories = await(db().select(db().globalSubcategories()));
        // If the first table's statement had been reused, S1 would have landed in
        // global_categories or been refused. Each table must hold only its own row.
        QCOMPARE(categories.size(), 1);
        QCOMPARE(categories[0].id, u"G1"_s);
        QCOMPARE(subcategories.size(), 1);
        QCOMPARE(subcategories[0].id, u"S1"_s);
        QCOMPARE(subcategories[0].globalCategoryId, u"G1"_s);
    }

    // Two writers of the same columns in different orders (the pull writes
    // a customer's e-mail before the phone, the record insert in the
    // table's order): each one's values land in their own columns, whoever
    // built the statement first, one by one, in every mode and several to a
    // statement.
    void sameColumnsInAnotherOrder_data()
    {
        QTest::addColumn<int>("mode");       // 0 insert, 1 insert or replace, 2 on conflict update, 3 rows together
        QTest::addColumn<bool>("tableOrderFirst");
        // Four modes times two orders give eight data rows.
        for (int mode = 0; mode < 4; ++mode) {
            const char* names[] = {"insert", "insert or replace", "on conflict update", "rows together"};
            QTest::addRow("%s, table order first", names[mode]) << mode << true;
            QTest::addRow("%s, other order first", names[mode]) << mode << false;
        }
    }
    void sameColumnsInAnotherOrder()
    {
        QFETCH(int, mode);
        QFETCH(bool, tableOrderFirst);
        // Enough rows for statements of several rows each.
        const int count = mode == 3 ? 70 : 1;
        await(db().run([=](DatabaseExecutor& ex) {
            const BusinessCustomersTable table;
            auto column = [&](const char* name) { return table.columnInfo(QLatin1String(name)); };
            // The two orders differ only in phone and email. Every value embeds the row id, so a
            // value placed in the wrong column shows up in the checks below.
            auto form = [&](const QString& id, bool tableOrder) {
                WriteForm f;
                f.emplace_back(column("id"), id);
                f.emplace_back(column("business_id"), u"b1"_s);
                f.emplace_back(column("user_id"), u""_s);
                f.emplace_back(column("name"), u"Name "_s + id);
                if (tableOrder) {
                    f.emplace_back(column("phone"), u"phone "_s + id);
                    f.emplace_back(column("email"), u"email "_s + id);
                } else {
                    f.emplace_back(column("email"), u"email "_s + id);
                    f.emplace_back(column("phone"), u"phone "_s + id);
                }
                // Times are given directly as qint64 seconds, the form in which
                // dateTimeKeepsWholeSecondsInLocalTime shows them stored.
                f.emplace_back(column("created_at"), QVariant::fromValue<qint64>(1772000000));
                f.emplace_back(column("updated_at"), QVariant::fromValue<qint64>(1772000000));
                return f;
            };
            // The order named by the data row runs first and builds its statement first. The other
            // order must then not reuse that statement. The T and O prefixes keep the ids of the
            // two passes apart, so 2 * count rows are stored.
            for (bool tableOrder : {tableOrderFirst, !tableOrderFirst}) {
                const QString prefix = tableOrder ? u"T"_s : u"O"_s;
                std::vector<WriteForm> forms;
                for (int i = 0; i < count; ++i)
                    forms.push_back(form(prefix + QString::number(i), tableOrder));
                if (mode == 3) {
                    std::vector<const WriteForm*> rows;
                    for (const WriteForm& f : forms)
                        rows.push_back(&f);
                    ex.insertRows(table, rows);
                } else {
                    for (const WriteForm& f : forms)
                        ex.insertRow(table, f, mode == 1 ? InsertMode::InsertOrReplace : InsertMode::Insert, mode == 2);
                }
            }
            return 0;
        }));
        const auto rows = await(db().select(db().businessCustomers()));
        QCOMPARE(rows.size(), 2 * count);
        for (const LocalBusinessCustomer& c : rows) {
            QCOMPARE(c.phone, std::optional<QString>(u"phone "_s + c.id));
            QCOMPARE(c.email, std::optional<QString>(u"email "_s + c.id));
            QCOMPARE(c.name, u"Name "_s + c.id);
        }
    }

    // Rows inserted several to a statement store what one insert each
    // stores, in the same order; rows of other columns go one by one; a
    // clash of ids fails as it would one by one.
    void insertRowsAsOneByOne_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("mixedColumns");
        QTest::addColumn<int>("clashAt");   // -1: none
        // Zero rows check the empty case. 63, 64 and 150 fall below, at and over the number of
        // rows to a statement: 150 is two statements of 64 and a rest of 22.
        QTest::newRow("none") << 0 << false << -1;
        QTest::newRow("one") << 1 << false << -1;
        QTest::newRow("one short of a statement") << 63 << false << -1;
        QTest::newRow("one statement") << 64 << false << -1;
        QTest::newRow("statements and a rest") << 150 << false << -1;
        QTest::newRow("other columns among them") << 150 << true << -1;
        QTest::newRow("a clash of ids") << 150 << false << 100;
    }
    void insertRowsAsOneByOne()
    {
        QFETCH(int, count);
        QFETCH(bool, mixedColumns);
        QFETCH(int, clashAt);
        // Stores the same rows either several to a statement or one at a time. It returns the
        // error text first, then one line per stored row, so the two ways can be compared as plain
        // lists.
        auto stored = [&](bool together) {
            return await(db().run([=](DatabaseExecutor& ex) {
                const InventoryLedgerTable table;
                auto column = [&](const char* name) { return table.columnInfo(QLatin1String(name)); };
                std::vector<WriteForm> forms;
                for (int i = 0; i < count; ++i) {
                    WriteForm form;
                    // Row clashAt takes the id E7, which row 7 already holds. With clashAt 100 the
                    // clash comes late, after several statements' worth of rows.
                    form.emplace_back(column("id"), QByteArray("E" + QByteArray::number(i == clashAt ? 7 : i)));
                    form.emplace_back(column("business_id"), QByteArray("b1"));
                    form.emplace_back(column("listing_id"), QString(u"L%1"_s.arg(i % 9)));
                    // Every third row keeps i and the others get minus i: i = 3 gives 3 and i = 4
                    // gives -4, so both signs are stored.
                    form.emplace_back(column("quantity_delta"), QVariant::fromValue<qint64>(i % 3 ? -i : i));
                    // Rows with i divisible by 4 get a null cost, and the others get i / 3.0: i =
                    // 5 gives 1.666…, a value that shows any loss of precision.
                    form.emplace_back(column("unit_cost_price"), i % 4 ? QVariant(i / 3.0) : QVariant());
                    form.emplace_back(column("type"), QByteArray("RESTOCK"));
                    // With mixedColumns, every fifth row (i % 5 == 0) lacks notes, so its column
                    // set differs from its neighbours' and, as the comment above states, it goes
                    // one by one.
                    if (!mixedColumns || i % 5)
                        form.emplace_back(column("notes"), QByteArray("n\xC3\xA9 " + QByteArray::number(i)));
                    form.emplace_back(column("created_at"), QVariant::fromValue<qint64>(1772000000 + i));
                    forms.push_back(std::move(form));
                }
                // Both runs use the same file, so each starts from an empty table. This lets the
                // rowids and rows of the two runs be compared line for line.
                ex.execute(u"DELETE FROM inventory_ledger"_s);
                QString error;
                try {
                    // Inside a transaction a clash undoes every row already inserted. That is why
                    // a failing run leaves no rows, however many statements had run.
                    ex.transaction([&] {
                        if (together) {
                            std::vector<const WriteForm*> rows;
                            for (const WriteForm& f : forms)
                                rows.push_back(&f);
                            ex.insertRows(table, rows);
                        } else {
                            for (const WriteForm& f : forms)
                                ex.insertRow(table, f, InsertMode::Insert, false);
                        }
                    });
                } catch (const SqliteException& e) {
                    error = e.message();
                }
                QStringList out{error};
                // quote() and typeof() make NULL, integer, real and text distinguishable. A value
                // that changed type in one of the two ways would then make the lists differ.
                ex.query(u"SELECT rowid || '|' || quote(id) || '|' || quote(listing_id) || '|' || quote(quantity_delta) || '|' "
                         "|| quote(unit_cost_price) || '|' || quote(notes) || '|' || typeof(notes) || '|' || quote(reason_code) "
                         "|| '|' || quote(created_at) AS v FROM inventory_ledger ORDER BY rowid"_s,
                         {}, [&](const ResultRow& r) { out << r.value(u"v"_s).toString(); });
                return out;
            }));
        };
        const QStringList together = stored(true);
        const QStringList oneByOne = stored(false);
        QCOMPARE(together, oneByOne);
        // With a clash, the rollback leaves no rows. Without one, every row is stored.
        QCOMPARE(together.size() - 1, clashAt >= 0 ? 0 : count);
        QCOMPARE(together.first().isEmpty(), clashAt < 0);
    }

    void updateReplaceDelete()
    {
        const ListingsTable& t = db().listings();
        await(db().insert(t, listing(u"l1"_s, u"Soap"_s)));
        await(db().insert(t, listing(u"l2"_s, u"Rice"_s)));
        ListingsCompanion change;
        change.name = u"Bar Soap"_s;
        // update returns the number of changed rows. It changes only the given column: the price
        // and updatedAt stay as inserted, so no time is stamped on its own.
        QCOMPARE(await(db().update(t, t.id.equals(u"l1"_s), change)), 1);
        const auto l1 = *await(db().selectSingle(t, LocalQueries::listingById(t, u"l1"_s)));
        QCOMPARE(l1.name, u"Bar Soap"_s);
        QCOMPARE(l1.sellingPrice, 2000.0);
        QCOMPARE(l1.updatedAt, kT1);
        QCOMPARE(await(db().selectSingle(t, LocalQueries::listingById(t, u"l2"_s)))->name, u"Rice"_s);

        // Whole-row replacement writes a null field as NULL; insert-or-replace leaves it out.
        const BusinessCustomersTable& c = db().businessCustomers();
        await(db().insert(c, customer(u"c1"_s, u"ada@x.ng"_s), InsertMode::InsertOrReplace));
        // replace returns true when a row with that key existed. It writes the whole record, so
        // the absent email becomes NULL.
        QVERIFY(await(db().replace(c, customer(u"c1"_s, std::nullopt))));
        QCOMPARE(await(db().selectSingle(c))->email, std::nullopt);
        // A key with no stored row gives false, and nothing is inserted.
        QVERIFY(!await(db().replace(c, customer(u"missing"_s, std::nullopt))));
        await(db().insert(c, customer(u"c1"_s, u"b@x.ng"_s), InsertMode::InsertOrReplace));
        await(db().insert(c, customer(u"c1"_s, u"c@x.ng"_s), InsertMode::InsertOrReplace));
        const auto customers = await(db().select(c));
        QCOMPARE(customers.size(), 1);
        QCOMPARE(customers[0].email, std::optional<QString>(u"c@x.ng"_s));
        // Insert-or-replace of a whole record keeps one row with the latest email, and the other
        // values are those of customer().
        QCOMPARE(customers[0].totalSpent, 125050.0);

        // deleteWhere returns the number of rows deleted.
        QCOMPARE(await(db().deleteWhere(t, t.id.equals(u"l2"_s))), 1);
        QCOMPARE(await(db().select(t)).size(), 1);
    }

    // ---- filters

    void filters_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("equality") << 0 << QStringList{u"l2"_s};
        QTest::newRow("is null, newest first") << 1 << QStringList{u"l3"_s, u"l1"_s};
        QTest::newRow("or") << 2 << QStringList{u"l1"_s, u"l2"_s};
        QTest::newRow("like on name brand model or barcode equal") << 3 << QStringList{u"l1"_s, u"l3"_s};
        QTest::newRow("less than") << 4 << QStringList{u"l1"_s, u"l2"_s};
        QTest::newRow("at most") << 5 << QStringList{u"l1"_s, u"l2"_s, u"l3"_s};
        QTest::newRow("at least, by name, limit") << 6 << QStringList{u"l3"_s};
        QTest::newRow("wholesale above 0 not deleted") << 7 << QStringList{u"l1"_s};
        QTest::newRow("barcode exactly") << 8 << QStringList{u"l2"_s};
    }
    void filters()
    {
        QFETCH(int, which);
        QFETCH(QStringList, ids);
        const ListingsTable& t = db().listings();
        // l1 is Green Tea at kT1 with wholesale 1500. l2 is Rice a minute later, deleted at kT2,
        // with barcode tea and wholesale 100. l3 is Sugar at kT2 from brand TeaCo with wholesale
        // 0.
        ListingsCompanion a = listing(u"l1"_s, u"Green Tea"_s, kT1);
        a.wholesalePrice = 1500.0;
        ListingsCompanion b = listing(u"l2"_s, u"Rice"_s, kT1.addSecs(60));
        b.deletedAt = kT2;
        b.barcode = u"tea"_s;
        b.wholesalePrice = 100.0;
        ListingsCompanion c = listing(u"l3"_s, u"Sugar"_s, kT2);
        c.brand = u"TeaCo"_s;
        c.wholesalePrice = 0.0;
        await(db().batch([&](DatabaseExecutor& ex) {
            for (const auto& x : {a, b, c})
                ex.insert(t, x, InsertMode::InsertOrReplace);
        }));
        Query q;
        switch (which) {
        case 0: q = {t.name.equals(u"Rice"_s)}; break;
        // Per the expected ids, l2 is left out as deleted, and l3 (kT2) comes before l1 (kT1).
        case 1: q = LocalQueries::activeListings(t, u"b1"_s); break;
        case 2: q = {t.name.equals(u"Rice"_s) || t.name.equals(u"Green Tea"_s), {t.id.asc()}}; break;
        // Te matches l1 by name and l3 by brand. l2's barcode tea is not equal to Te, so l2 is
        // left out. The order is set by hand so the result is fixed.
        case 3: q = LocalQueries::searchListings(t, u"Te"_s); q.orderBy = {t.id.asc()}; break;
        // Strictly before kT2 keeps l1 at kT1 and l2 at kT1 + 60 s, and drops l3 at exactly kT2.
        case 4: q = {t.createdAt.isSmallerThan(kT2), {t.id.asc()}}; break;
        case 5: q = {t.createdAt.isSmallerOrEqual(kT2), {t.id.asc()}}; break;
        // From kT1 + 60 s on, l2 (Rice) and l3 (Sugar) remain. Name descending puts Sugar first,
        // and the limit of 1 keeps only l3.
        case 6: q = {t.createdAt.isBiggerOrEqual(kT1.addSecs(60)), {t.name.desc()}, 1}; break;
        // Per the expected ids, l1 qualifies with 1500, l2 is deleted, and l3's 0 is not above 0.
        case 7: q = LocalQueries::wholesaleListings(t, u"b1"_s); break;
        // The barcode lookup finds l2 even though it is deleted.
        case 8: q = LocalQueries::listingByBarcode(t, u"tea"_s); break;
        }
        QStringList got;
        for (const LocalListing& l : await(db().select(t, q)))
            got << l.id;
        QCOMPARE(got, ids);
    }

    void lowerCasedSearchAndInjectionSafety()
    {
        const BusinessCustomersTable& t = db().businessCustomers();
        await(db().insert(t, customer(u"c1"_s, u"ADA@Shop.ng"_s)));
        LocalBusinessCustomer other = customer(u"c2"_s, std::nullopt);
        other.name = u"Bola"_s;
        other.phone = u"0803"_s;
        await(db().insert(t, other));
        QCOMPARE(await(db().select(t, LocalQueries::searchCustomers(t, u"ada@SHOP"_s))).size(), 1);
        // 0803 matches c2's phone, and c1's phone does not contain it, so exactly c2 is first.
        QCOMPARE(await(db().select(t, LocalQueries::searchCustomers(t, u"0803"_s))).first().id, u"c2"_s);
        // A value is never part of the statement text.
        const QString hostile = u"x' OR '1'='1"_s;
        // The hostile text is compared as a value, so it matches no id, and the table keeps both
        // rows through both statements.
        QCOMPARE(await(db().select(t, {t.id.equals(hostile)})).size(), 0);
        QCOMPARE(await(db().deleteWhere(t, t.name.equals(u"\"); DROP TABLE business_customers; --"_s))), 0);
        QCOMPARE(await(db().select(t)).size(), 2);
    }

    // ---- types

    void dateTimeKeepsWholeSecondsInLocalTime()
    {
        // 750 ms past the second, so the fraction has to be lost.
        const QDateTime written(QDate(2026, 3, 1), QTime(10, 0, 0, 750), Qt::LocalTime);
        LocationsCompanion c = LocationsCompanion::insert(u"x"_s, u"b1"_s, u"Main"_s, written, written);
        await(db().insert(db().locations(), c));
        const LocalLocation r = *await(db().selectSingle(db().locations()));
        QCOMPARE(r.createdAt.time(), QTime(10, 0, 0));
        QCOMPARE(r.createdAt.timeSpec(), Qt::LocalTime);
        QVERIFY(r.createdAt != written);
        RawFile f(path());
        // The file holds whole seconds since the epoch as an integer. Reading them back gives
        // local time without the milliseconds, which is why r differs from written.
        QCOMPARE(f.scalar(u"SELECT created_at FROM locations"_s), QString::number(written.toSecsSinceEpoch()));
    }

    // An unset date-time is no value: in a required column the write is
    // refused before any SQL runs, in an optional one it is stored as NULL
    // (never as 0, which would read back as 1970).
    void unsetDateTime_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("failure"); // empty: the write succeeds
        const QString notNull = u"This column is not nullable and doesn't have a default value. Null fields thus can't be inserted."_s;
        QTest::newRow("insert, required created_at") << 0 << u"• createdAt: "_s + notNull + u"\n"_s;
        QTest::newRow("insert of a record, required created_at") << 1 << u"• createdAt: "_s + notNull + u"\n"_s;
        QTest::newRow("update, required updated_at") << 2 << u"• updatedAt: "_s + notNull + u"\n"_s;
        QTest::newRow("replace, required created_at") << 3 << u"• createdAt: "_s + notNull + u"\n"_s;
        QTest::newRow("insert, optional deleted_at") << 4 << QString();
        QTest::newRow("update, optional deleted_at") << 5 << QString();
    }
    void unsetDateTime()
    {
        QFETCH(int, which);
        QFETCH(QString, failure);
        const LocationsTable& t = db().locations();
        const OrdersTable& o = db().orders();
        LocalOrder order{u"o1"_s, QString(), u"VN-20260101-ABCDEF"_s, 5000, u"COMPLETED"_s, u"CASH"_s, u"PAID"_s, u"NGN"_s, kT1};
        // Cases 2, 3 and 5 change an existing row, so a location and an order are stored first.
        if (which == 2 || which == 3 || which == 5) {
            LocationsCompanion stored = LocationsCompanion::insert(u"x"_s, u"b1"_s, u"Main"_s, kT1, kT1);
            stored.deletedAt = kT2;
            await(db().insert(t, stored));
            await(db().insert(o, order));
        }
        QString error;
        switch (which) {
        case 0:
            // An invalid QDateTime counts as no value. For the required created_at it is refused
            // like a missing value.
            error = awaitError(db().insert(t, LocationsCompanion::insert(u"x"_s, u"b1"_s, u"Main"_s, QDateTime(), kT1)));
            break;
        case 1: {
            LocalOrder unset = order;
            unset.createdAt = QDateTime();
            error = awaitError(db().insert(o, unset, InsertMode::InsertOrReplace));
            break;
        }
        case 2:
            error = awaitError(db().update(t, t.id.equals(u"x"_s), LocationsCompanion{.updatedAt = QDateTime()}));
            break;
        case 3: {
            LocalOrder unset = order;
            unset.totalAmount = 1;
            unset.createdAt = QDateTime();
            error = awaitError(db().replace(o, unset));
            break;
        }
        case 4: {
            LocationsCompanion c = LocationsCompanion::insert(u"x"_s, u"b1"_s, u"Main"_s, kT1, kT1);
            // A present optional holding an invalid date-time is stored as NULL in the optional
            // deleted_at, not as 0.
            c.deletedAt = std::optional<QDateTime>(QDateTime());
            error = awaitError(db().insert(t, c));
            break;
        }
        case 5:
            error = awaitError(db().update(t, t.id.equals(u"x"_s), LocationsCompanion{.deletedAt = std::optional<QDateTime>(QDateTime())}));
            break;
        }
        RawFile f(path());
        if (!failure.isEmpty()) {
            QVERIFY2(error.startsWith(u"Sorry, "_s) && error.endsWith(failure), qPrintable(error));
            // Nothing was written: no new row, and the stored times are unchanged.
            QCOMPARE(f.scalar(u"SELECT count(*) FROM locations WHERE created_at = 0 OR updated_at = 0"_s), u"0"_s);
            QCOMPARE(f.scalar(u"SELECT count(*) FROM orders WHERE created_at = 0 OR total_amount = 1"_s), u"0"_s);
            return;
        }
        QCOMPARE(error, QString());
        // deleted_at is NULL while created_at keeps kT1's seconds. Cases 4 and 5 both end with
        // this one row.
        QCOMPARE(f.rows(u"SELECT typeof(deleted_at), created_at FROM locations"_s),
                 QList<QStringList>({{u"null"_s, QString::number(kT1.toSecsSinceEpoch())}}));
        QCOMPARE(await(db().selectSingle(t))->deletedAt, std::nullopt);
    }

    void booleanColumnsHoldOnlyZeroAndOne()
    {
        await(db().insert(db().staff(), StaffCompanion::insert(u"s1"_s, u"u1"_s, u"b1"_s, u"ADMIN"_s, u"[]"_s, kT1, kT1)));
        const QString error = awaitError(db().run([](DatabaseExecutor& ex) {
            // A bound 2 reaches SQLite, and the CHECK on is_active refuses it.
            ex.execute(u"UPDATE staff SET is_active = ?"_s, {2});
        }));
        QVERIFY2(error.contains(u"CHECK constraint failed"_s), qPrintable(error));
        QCOMPARE(await(db().selectSingle(db().staff()))->isActive, true);
        RawFile f(path());
        // The stored flag is still 1, read through a separate connection.
        QCOMPARE(f.scalar(u"SELECT is_active FROM staff"_s), u"1"_s);
    }

    void reasonCodes()
    {
        const InventoryLedgerTable& t = db().inventoryLedger();
        // The insert gives no unit cost, so it is stored as NULL. The empty notes text is stored
        // as text.
        InventoryLedgerCompanion e = InventoryLedgerCompanion::insert(u"e1"_s, u"b1"_s, u"l1"_s, -3, u"ADJUSTMENT"_s, kT1);
        e.reasonCode = ReasonCode::SPOILT;
        e.notes = QString();
        await(db().insert(t, e));
        RawFile f(path());
        QCOMPARE(f.rows(u"SELECT reason_code, typeof(notes), unit_cost_price FROM inventory_ledger"_s).first(),
                 QStringList({u"SPOILT"_s, u"text"_s, u"NULL"_s}));
        // The name stored as text reads back as the enum value.
        QCOMPARE(await(db().selectSingle(t))->reasonCode, std::optional<ReasonCode>(ReasonCode::SPOILT));
        // A text that is none of the names cannot be read: the select fails.
        QCOMPARE(f.exec(u"UPDATE inventory_ledger SET reason_code = 'spoilt'"_s), QString());
        QVERIFY(awaitError(db().select(t)).contains(u"No ReasonCode named \"spoilt\""_s));
        // NULL reads back as no reason code.
        QCOMPARE(f.exec(u"UPDATE inventory_ledger SET reason_code = NULL"_s), QString());
        QCOMPARE(await(db().selectSingle(t))->reasonCode, std::nullopt);
    }

    void nullInNonNullableColumnCannotBeRead()
    {
        await(db().insert(db().locations(), LocationsCompanion::insert(u"x"_s, u"b1"_s, u"Main"_s, kT1, kT1)));
        // SQLite refuses the NULL itself, so hand the reader a result row
        // that holds one.
        const QString error = awaitError(db().run([&](DatabaseExecutor& ex) {
            QList<LocalLocation> out;
            // The row read has a NULL in name, so map() fails and names the column. The error ends
            // the run job and comes back through awaitError.
            ex.query(u"SELECT id, business_id, NULL AS name, address, phone, deleted_at, created_at, updated_at FROM locations"_s,
                     {}, [&](const ResultRow& r) { out << db().locations().map(r); });
            return out.size();
        }));
        QVERIFY2(error.contains(u"non-nullable column name"_s), qPrintable(error));
    }

    void queueIdsAreNeverReused()
    {
        const SyncQueueTable& t = db().syncQueue();
        auto row = [](const QString& id) {
            return SyncQueueCompanion::insert(u"listings"_s, u"INSERT"_s, id, u"{}"_s, kT1);
        };
        // insert returns the new queue id.
        QCOMPARE(await(db().insert(t, row(u"a"_s))), 1);
        QCOMPARE(await(db().insert(t, row(u"b"_s))), 2);
        // deleteWhere with no filter deletes every row.
        QCOMPARE(await(db().deleteWhere(t, std::nullopt)), 2);
        // After all rows were deleted the next id is 3, not 1, so an id is never handed out twice.
        QCOMPARE(await(db().insert(t, row(u"c"_s))), 3);
        const auto rows = await(db().select(t, LocalQueries::queueInOrder(t)));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].id, 3);
    }

    // ---- transactions and the worker

    void transactionIsAllOrNothing()
    {
        const OrdersTable& o = db().orders();
        LocalOrder order{u"o1"_s, QString(), u"VN-20260101-ABCDEF"_s, 5000, u"COMPLETED"_s, u"CASH"_s, u"PAID"_s, u"NGN"_s, kT1};
        const QString error = awaitError(db().transaction([&](DatabaseExecutor& ex) {
            ex.insert(o, order, InsertMode::InsertOrReplace);
            SyncQueueCompanion incomplete;
            incomplete.targetTable = u"marketplace_checkout"_s;
            // The incomplete queue row is refused by the integrity check. The exception ends the
            // transaction, which undoes the order inserted before it.
            ex.insert(db().syncQueue(), incomplete);
        }));
        QVERIFY(error.contains(u"recordId: This value was required"_s));
        QCOMPARE(await(db().select(o)).size(), 0);
        // And with everything in place, all rows are there together.
        const qint64 queueId = await(db().transaction([&](DatabaseExecutor& ex) {
            ex.insert(o, order, InsertMode::InsertOrReplace);
            return ex.insert(db().syncQueue(), SyncQueueCompanion::insert(u"marketplace_checkout"_s, u"INSERT"_s, u"o1"_s, u"{}"_s, kT1));
        }));
        QCOMPARE(queueId, 1);
        const auto stored = await(db().select(o));
        QCOMPARE(stored.size(), 1);
        // The order read back equals the record written, and its empty userId comes back as an
        // empty text.
        QVERIFY(stored[0] == order);
        QCOMPARE(stored[0].userId, std::optional<QString>(QString()));
    }

    // Another connection reading the file holds a lock the commit needs: the
    // commit waits for it (up to a few seconds) instead of failing at once.
    void commitWaitsForAnotherConnectionsReader()
    {
        const OrdersTable& o = db().orders();
        // A first statement makes sure the file and its tables exist before the raw connection
        // opens it.
        await(db().select(o));   // the file exists
        RawFile reader(path());
        // The raw connection opens a read transaction and keeps it, which blocks the commit below
        // until COMMIT.
        QCOMPARE(reader.exec(u"BEGIN; SELECT count(*) FROM orders;"_s), QString());
        // The timer fires only because await spins a nested QEventLoop on this thread. The commit
        // on the other side must wait at least 300 ms.
        QTimer::singleShot(300, [&] { reader.exec(u"COMMIT;"_s); });
        LocalOrder order{u"o1"_s, QString(), u"VN-20260101-ABCDEF"_s, 5000, u"COMPLETED"_s, u"CASH"_s, u"PAID"_s, u"NGN"_s, kT1};
        await(db().transaction([&](DatabaseExecutor& ex) {
            ex.insert(o, order, InsertMode::InsertOrReplace);
            ex.insert(db().syncQueue(), SyncQueueCompanion::insert(u"marketplace_checkout"_s, u"INSERT"_s, u"o1"_s, u"{}"_s, kT1));
        }));
        // A new connection sees only committed data, so both rows were committed together.
        RawFile fresh(path());
        QCOMPARE(fresh.scalar(u"SELECT group_concat(id) FROM orders"_s), u"o1"_s);
        QCOMPARE(fresh.scalar(u"SELECT count(*) FROM sync_queue"_s), u"1"_s);
    }

    // A commit that cannot take place (the reader holds the file past the
    // wait) fails the transaction as a whole: this connection does not see
    // its rows either, it is left outside any transaction, and what it
    // writes afterwards is stored for good.
    void failedCommitIsRolledBack()
    {
        const OrdersTable& o = db().orders();
        QSet<QString> updates;
        // Collects every table named by tablesUpdated, so the test can later check that the failed
        // commit announced nothing.
        connect(m_db.get(), &AppDatabase::tablesUpdated, this, [&](const QSet<QString>& t) { updates += t; });
        await(db().select(o));
        RawFile reader(path());
        // This reader never commits during the transaction, so the commit runs out of waiting and
        // fails with "database is locked".
        QCOMPARE(reader.exec(u"BEGIN; SELECT count(*) FROM orders;"_s), QString());
        LocalOrder order{u"o1"_s, QString(), u"VN-20260101-ABCDEF"_s, 5000, u"COMPLETED"_s, u"CASH"_s, u"PAID"_s, u"NGN"_s, kT1};
        const QString error = awaitError(db().transaction([&](DatabaseExecutor& ex) {
            ex.insert(o, order, InsertMode::InsertOrReplace);
            ex.insert(db().syncQueue(), SyncQueueCompanion::insert(u"marketplace_checkout"_s, u"INSERT"_s, u"o1"_s, u"{}"_s, kT1));
        }));
        QVERIFY2(error.contains(u"database is locked"_s), qPrintable(error));
        // No phantom sale on this connection, and no watch told of one.
        QCOMPARE(await(db().select(o)).size(), 0);
        QCOMPARE(await(db().select(db().syncQueue())).size(), 0);
        // Gives any queued signal time to arrive before checking that orders was not announced.
        QTest::qWait(50);
        QVERIFY(!updates.contains(u"orders"_s));

        // With the lock gone, a new transaction and a plain insert must succeed, which shows the
        // connection is no longer inside the failed transaction.
        QCOMPARE(reader.exec(u"COMMIT;"_s), QString());
        order.id = u"o2"_s;
        await(db().transaction([&](DatabaseExecutor& ex) {
            ex.insert(o, order, InsertMode::InsertOrReplace);
            ex.insert(db().syncQueue(), SyncQueueCompanion::insert(u"marketplace_checkout"_s, u"INSERT"_s, u"o2"_s, u"{}"_s, kT1));
        }));
        await(db().insert(db().businessCustomers(), customer(u"c1"_s, std::nullopt)));
        // Closing the database first means the new connection reads only what reached the file.
        m_db.reset();
        RawFile fresh(path());
        QCOMPARE(fresh.scalar(u"SELECT group_concat(id) FROM orders"_s), u"o2"_s);
        QCOMPARE(fresh.scalar(u"SELECT group_concat(record_id) FROM sync_queue"_s), u"o2"_s);
        QCOMPARE(fresh.scalar(u"SELECT count(*) FROM business_customers"_s), u"1"_s);
    }

    void statementsWaitForTransactionAndNeverRunOnUiThread()
    {
        const QThread* ui = QThread::currentThread();
        // Atomic because both lambdas write it from the worker thread. Each one ANDs in its own
        // check, so a single run on the UI thread leaves it false.
        std::atomic<bool> offUi{true};
        // Issued together: the opening runs once; the select waits for the transaction.
        auto tx = db().transaction([&](DatabaseExecutor& ex) {
            offUi = offUi && QThread::currentThread() != ui;
            ex.insert(db().categories(), CategoriesCompanion::insert(u"c1"_s, u"b1"_s, u"Soft Drinks & Juice"_s,
                                                                     categorySlug(u"Soft Drinks & Juice"_s), kT1, kT1));
            // The pause between the two inserts leaves time for a read to slip in and see only c1.
            // Getting two rows shows that the read waited for the commit.
            QThread::msleep(200);
            ex.insert(db().categories(), CategoriesCompanion::insert(u"c2"_s, u"b1"_s, u"Café Latte"_s,
                                                                     categorySlug(u"Café Latte"_s), kT2, kT2));
        });
        auto read = db().run([&](DatabaseExecutor& ex) {
            offUi = offUi && QThread::currentThread() != ui;
            return ex.select(db().categories(), LocalQueries::activeCategories(db().categories(), u"b1"_s));
        });
        // Both tasks were created before either await. The transaction is awaited first and the
        // read second.
        await(std::move(tx));
        const auto rows = await(std::move(read));
        QCOMPARE(rows.size(), 2);
        // The slugs come from categorySlug. The rows come back in the order that activeCategories
        // sets.
        QCOMPARE(rows[0].slug, u"soft-drinks-juice"_s);
        QCOMPARE(rows[1].slug, u"caf-latte"_s);
        QVERIFY(offUi);
    }

    // ---- watched selects

    void watchReemitsAfterCommittedWrites()
    {
        const SuppliersTable& t = db().suppliers();
        QList<QStringList> results;
        auto watch = db().watch(t, LocalQueries::activeSuppliers(t, u"b1"_s), [&](const QList<LocalSupplier>& rows) {
            QStringList names;
            for (const auto& r : rows)
                names << r.name;
            results << names;
        });
        // A new watch delivers its first result without any write: the empty list.
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
        QCOMPARE(results.last(), QStringList());
        await(db().insert(t, SuppliersCompanion::insert(u"s1"_s, u"b1"_s, u"Zed Foods"_s, kT1, kT1)));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 10000);
        QCOMPARE(results.last(), QStringList({u"Zed Foods"_s}));
        // A transaction of two writes gives one new result, after the commit.
        await(db().transaction([&](DatabaseExecutor& ex) {
            ex.insert(t, SuppliersCompanion::insert(u"s2"_s, u"b1"_s, u"Abba Ltd"_s, kT1, kT1));
            ex.update(t, t.id.equals(u"s1"_s), SuppliersCompanion{.deletedAt = kT2});
        }));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 3, 10000);
        // s1 is now deleted, so only Abba Ltd remains active.
        QCOMPARE(results.last(), QStringList({u"Abba Ltd"_s}));
        // Writes to other tables and failed transactions do not re-run it.
        await(db().insert(db().locations(), LocationsCompanion::insert(u"x"_s, u"b1"_s, u"Main"_s, kT1, kT1)));
        awaitError(db().transaction([&](DatabaseExecutor& ex) {
            ex.insert(t, SuppliersCompanion::insert(u"s3"_s, u"b1"_s, u"Lost"_s, kT1, kT1));
            throw std::runtime_error("abandoned");
        }));
        // Leaves room for a wrong delivery after the location insert or the abandoned transaction,
        // neither of which may re-run the watch.
        QTest::qWait(300);
        QCOMPARE(results.size(), 3);
        // The abandoned s3 is not stored, so the table holds s1 and s2.
        QCOMPARE(await(db().select(t)).size(), 2);
        // A deleted watch delivers nothing more.
        watch.reset();
        await(db().insert(t, SuppliersCompanion::insert(u"s4"_s, u"b1"_s, u"Late"_s, kT1, kT1)));
        QTest::qWait(200);
        QCOMPARE(results.size(), 3);
    }

    void watchKeepsCommittedWritesOfAFailedTransactionsJob_data()
    {
        QTest::addColumn<bool>("nested");
        QTest::newRow("committed write, then a failed transaction") << false;
        QTest::newRow("write in a transaction, then a failed nested one") << true;
    }
    // A rolled-back transaction forgets only its own writes: a write that
    // committed in the same worker job still reaches the watch.
    void watchKeepsCommittedWritesOfAFailedTransactionsJob()
    {
        QFETCH(bool, nested);
        const SuppliersTable& t = db().suppliers();
        QList<int> counts;
        // An empty Query selects all suppliers, so each result's size is the row count.
        auto watch = db().watch(t, Query{}, [&](const QList<LocalSupplier>& rows) { counts << int(rows.size()); });
        QTRY_COMPARE_WITH_TIMEOUT(counts.size(), 1, 10000);
        QCOMPARE(counts.last(), 0);
        await(db().run([&](DatabaseExecutor& ex) {
            // A transaction that inserts s2 and then throws. The exception is caught here, so the
            // job carries on after the rollback.
            auto failing = [&] {
                try {
                    ex.transaction([&] {
                        ex.insert(t, SuppliersCompanion::insert(u"s2"_s, u"b1"_s, u"Lost"_s, kT1, kT1));
                        throw std::runtime_error("abandoned");
                    });
                } catch (const std::runtime_error&) {
                }
            };
            // In the nested case the failing transaction runs inside one that already inserted s1.
            // The outer one still commits.
            if (nested) {
                ex.transaction([&] {
                    ex.insert(t, SuppliersCompanion::insert(u"s1"_s, u"b1"_s, u"Zed Foods"_s, kT1, kT1));
                    failing();
                });
            } else {
                ex.insert(t, SuppliersCompanion::insert(u"s1"_s, u"b1"_s, u"Zed Foods"_s, kT1, kT1));
                failing();
            }
        }));
        // Only s1 survives, and the watch must report that one row.
        QCOMPARE(await(db().select(t)).size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(counts.size(), 2, 10000);
        QCOMPARE(counts.last(), 1);
    }

    void restockHistoryJoin()
    {
        await(db().insert(db().listings(), listing(u"l1"_s, u"Soap"_s)));
        await(db().insert(db().suppliers(), SuppliersCompanion::insert(u"s1"_s, u"b1"_s, u"Zed Foods"_s, kT1, kT1)));
        InventoryLedgerCompanion withSupplier = InventoryLedgerCompanion::insert(u"e1"_s, u"b1"_s, u"l1"_s, 12, u"RESTOCK"_s, kT1);
        withSupplier.supplierId = u"s1"_s;
        withSupplier.unitCostPrice = 450.0;
        await(db().insert(db().inventoryLedger(), withSupplier));
        // e2 points to a listing that does not exist and has no supplier or staff, so its joined
        // parts stay absent.
        await(db().insert(db().inventoryLedger(), InventoryLedgerCompanion::insert(u"e2"_s, u"b1"_s, u"gone"_s, 5, u"RESTOCK"_s, kT2)));
        // e3 is not a RESTOCK entry, and the first result's size of 2 shows it is left out.
        await(db().insert(db().inventoryLedger(), InventoryLedgerCompanion::insert(u"e3"_s, u"b1"_s, u"l1"_s, -1, u"ADJUSTMENT"_s, kT2)));
        QList<QList<RestockEntry>> results;
        auto watch = watchRestockHistory(db(), u"b1"_s, [&](const QList<RestockEntry>& r) { results << r; });
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
        const auto& first = results.last();
        QCOMPARE(first.size(), 2);
        // e2 is at kT2 and e1 at kT1, so e2 comes first.
        QCOMPARE(first[0].entry.id, u"e2"_s); // newest first
        QVERIFY(!first[0].listing && !first[0].supplier && !first[0].staff);
        QCOMPARE(first[1].listing->name, u"Soap"_s);
        QCOMPARE(first[1].supplier->name, u"Zed Foods"_s);
        QCOMPARE(first[1].entry.unitCostPrice, std::optional<double>(450.0));
        // A change to a joined table reaches the watch.
        await(db().update(db().listings(), db().listings().id.equals(u"l1"_s), ListingsCompanion{.name = u"Bar Soap"_s}));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 2, 10000);
        QCOMPARE(results.last()[1].listing->name, u"Bar Soap"_s);
    }

    // ---- named queries and texts

    void slugsAndJsonTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("slug");
        QTest::newRow("ampersand") << u"Soft Drinks & Juice"_s << u"soft-drinks-juice"_s;
        // The é and the space form one run of other characters and become a single hyphen.
        QTest::newRow("accent") << u"Café Latte"_s << u"caf-latte"_s;
        // Runs at the ends are turned into hyphens, not trimmed: two spaces give the leading
        // hyphen and the ! gives the trailing one.
        QTest::newRow("runs at the ends") << u"  Tea!"_s << u"-tea-"_s;
        QTest::newRow("digits") << u"Size 42"_s << u"size-42"_s;
    }
    void slugsAndJsonTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, slug);
        QCOMPARE(categorySlug(name), slug);
        // A JSON object and text that is no JSON both decode to an empty list.
        QCOMPARE(decodeTextList(u"{\"a\":1}"_s), QStringList());
        QCOMPARE(decodeTextList(u"not json"_s), QStringList());
        QCOMPARE(decodeTextList(encodeTextList({u"http://x/a.png"_s, u"/home/u/b.jpg"_s})),
                 QStringList({u"http://x/a.png"_s, u"/home/u/b.jpg"_s}));
        const QList<StoreStock> stocks{{u"loc1"_s, 4, true}};
        // The encoded text uses snake_case keys.
        QCOMPARE(*encodeStoreStocks(stocks), uR"([{"location_id":"loc1","quantity":4,"is_available":true}])"_s);
        QCOMPARE(decodeStoreStocks(encodeStoreStocks(stocks)), stocks);
        // An empty list encodes to no text at all, not to an empty JSON array.
        QCOMPARE(encodeStoreStocks({}), std::nullopt);
    }

    void staffLookupAndSales()
    {
        const StaffTable& s = db().staff();
        StaffCompanion inactive = StaffCompanion::insert(u"s1"_s, u"u1"_s, u"b1"_s, u"CASHIER"_s, u"[]"_s, kT1, kT1);
        inactive.isActive = false;
        await(db().insert(s, inactive));
        // The only staff row for u1 is inactive, so no row is found.
        QCOMPARE(await(db().selectSingle(s, LocalQueries::activeStaffOfUser(s, u"b1"_s, u"u1"_s))), std::nullopt);
        await(db().insert(s, StaffCompanion::insert(u"s2"_s, u"u1"_s, u"b1"_s, u"ADMIN"_s, u"[]"_s, kT1, kT1)));
        QCOMPARE(await(db().selectSingle(s, LocalQueries::activeStaffOfUser(s, u"b1"_s, u"u1"_s)))->id, u"s2"_s);

        const SubOrdersTable& so = db().subOrders();
        // 40 days before kT1: past the 30-day cutoff used below.
        const QDateTime old = kT1.addDays(-40);
        await(db().batch([&](DatabaseExecutor& ex) {
            ex.insert(db().orders(), LocalOrder{u"o1"_s, QString(), u"N1"_s, 100, u"COMPLETED"_s, {}, {}, {}, old}, InsertMode::InsertOrReplace);
            // so1 belongs to the old order o1 and has REP1 in the field that the rep filter below
            // selects.
            ex.insert(so, LocalSubOrder{u"so1"_s, u"o1"_s, u"b1"_s, u"N1-S1"_s, u"COMPLETED"_s, 100, {}, {}, {}, {}, u"REP1"_s, old}, InsertMode::InsertOrReplace);
            // so2 belongs to o2, for which no order row is stored, and is dated kT1.
            ex.insert(so, LocalSubOrder{u"so2"_s, u"o2"_s, u"b1"_s, u"N2-S1"_s, u"COMPLETED"_s, 200, u"selling"_s, {}, {}, {}, {}, kT1}, InsertMode::InsertOrReplace);
            ex.insert(db().orderItems(), LocalOrderItem{u"i1"_s, u"o1"_s, u"so1"_s, u"l1"_s, u"b1"_s, u"Soap"_s, 100, 1, old}, InsertMode::InsertOrReplace);
        }));
        // Both sub-orders belong to b1.
        QCOMPARE(await(db().select(so, LocalQueries::salesOfBusiness(so, u"b1"_s))).size(), 2);
        QCOMPARE(await(db().select(so, LocalQueries::salesOfBusiness(so, u"b1"_s, u"REP1"_s))).first().id, u"so1"_s);
        // The range from one day before kT1 to kT1 holds only so2.
        QCOMPARE(await(db().select(so, LocalQueries::salesOfBusiness(so, u"b1"_s, {}, kT1.addDays(-1), kT1))).first().id, u"so2"_s);
        // The cutoff is 30 days before kT1. It removes so1, its order o1 and its item i1, and
        // keeps so2 at kT1.
        await(deleteSalesBefore(db(), kT1.addDays(-30)));
        QCOMPARE(await(db().select(so)).size(), 1);
        QCOMPARE(await(db().select(db().orders())).size(), 0);
        QCOMPARE(await(db().select(db().orderItems())).size(), 0);
    }

    // The database object goes (its owner is deleted) while a caller awaits
    // a statement: the caller still gets its answer, and what it asks next
    // runs too, instead of waiting for ever. The rows are in the file.
    void databaseGoneWhileAwaited()
    {
        int inserted = -1;
        int found = -1;
        bool ended = false;
        // The coroutine starts at once with pointers to the locals. It stops at its first co_await
        // while the insert is pending.
        auto task = [](AppDatabase* db, int* inserted, int* found, bool* ended) -> QCoro::Task<void> {
            auto insert = db->insert(db->listings(), listing(u"l1"_s, u"Tea"_s));
            *inserted = int(co_await std::move(insert));
            auto select = db->select(db->listings());
            const auto rows = co_await std::move(select);
            *found = int(rows.size());
            *ended = true;
        }(m_db.get(), &inserted, &found, &ended);
        // The insert has not finished yet, so the coroutine is suspended.
        QVERIFY(!ended);

        // No event loop runs between this reset and the next check. Destroying the database
        // therefore has to finish the pending insert and the following select itself.
        m_db.reset();
        QVERIFY2(ended, "the caller was left waiting when the database went");
        // The insert's answer is a positive number, and the select saw the one row.
        QVERIFY(inserted > 0);
        QCOMPARE(found, 1);

        // Opening the same file again shows the row was written to it.
        AppDatabase reopened(path());
        QCOMPARE(await(reopened.select(reopened.listings())).size(), 1);
    }
};

VENDROVA_TEST_MAIN_TZ(TestDatabaseOperations, "Africa/Lagos")
#include "tst_database_operations.moc"
