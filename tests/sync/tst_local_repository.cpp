// The local-first write path against a real database file: each write's row,
// its queue row with the exact payload text, the id rule, and that a change
// and its queue row are written together or not at all.

#include "sync_fixture.h"

#include <QRegularExpression>

// One fixture per test object; init rebuilds it and fixes the clock before each test function, and
// cleanup tears it down.
class TestLocalRepository : public QObject {
    Q_OBJECT
    SyncFixture f;

private slots:
    void init();
    void cleanup();
    void queuedPayload_data();
    void queuedPayload();
    void ensureUuid_data();
    void ensureUuid();
    void createWithoutIdUsesNewUuid();
    void rowEffects();
    void missingRowsStillQueue();
    void failedWriteLeavesNothing_data();
    void failedWriteLeavesNothing();
    void checkoutTransaction();
    void globalCategories();
    void businessCustomers();
};

namespace {

// The clock every write in these tests reads: 10:00:00.250 local time.
const QDateTime kNow(QDate(2026, 3, 1), QTime(10, 0, 0, 250));
// The same clock value as text, with milliseconds and no zone, as it appears in the deleted_at
// payloads.
const QString kNowText = QStringLiteral("2026-03-01T10:00:00.250");

using Write = std::function<QCoro::Task<QString>(LocalRepository&)>;

// One queued-write case: the write to run, and the target table, action, record id and exact
// payload bytes of the single queue row it must leave.
struct PayloadCase {
    const char* name;
    Write write;
    QString target;
    QString action;
    QString recordId;   // empty: the id the write returned
    QByteArray payload;
};

// Built to show payload rules. The name with spaces is sent trimmed but stored as given, and the
// blank brand is sent as null. store_stocks comes only from the separate Json argument, never from
// this member.
ListingsCompanion fullListing()
{
    ListingsCompanion c;
    c.id = QStringLiteral("L1");
    c.businessId = QStringLiteral("b1");
    c.categoryId = std::optional<QString>(QStringLiteral("c1"));
    c.itemType = QStringLiteral("PRODUCT");
    c.pricingModel = QStringLiteral("FIXED");
    c.name = QStringLiteral("  Rice 5kg  ");
    c.brand = std::optional<QString>(QStringLiteral("   "));
    c.costPrice = std::optional<double>(1200.0);
    c.sellingPrice = 1500.0;
    c.durationMinutes = std::optional<qint64>(30);
    c.isPublic = false;
    c.mediaUrls = QStringLiteral("[\"https://cdn/x.png\"]");
    c.storeStocks = std::optional<QString>(QStringLiteral("ignored"));
    return c;
}

// The location id keeps its spaces in the payload: values inside store_stocks are not trimmed.
Json stocks()
{
    return Json::parse(R"([{"location_id":" loc1 ","quantity":4,"is_available":true}])");
}

// The restock row sets every optional member, so its payload has every key. The adjustment row
// leaves them unset, so supplier, staff, cost and reason are left out entirely rather than sent as
// null. Its empty notes become null, and its missing idempotency key is filled with the entry id
// E2.
InventoryLedgerCompanion ledger(bool full)
{
    InventoryLedgerCompanion c;
    c.businessId = QStringLiteral("b1");
    c.listingId = QStringLiteral("L1");
    c.quantityDelta = qint64(full ? 12 : -2);
    c.type = QString::fromLatin1(full ? "RESTOCK" : "ADJUSTMENT");
    if (full) {
        c.id = QStringLiteral("E1");
        c.supplierId = std::optional<QString>(QStringLiteral("s1"));
        c.staffId = std::optional<QString>(QStringLiteral("st1"));
        c.unitCostPrice = std::optional<double>(7.5);
        c.reasonCode = std::optional<ReasonCode>(ReasonCode::CORRECTION);
        c.notes = std::optional<QString>(QStringLiteral(" ref 9 "));
        c.idempotencyKey = std::optional<QString>(QStringLiteral("key-1"));
    } else {
        c.id = QStringLiteral("E2");
        c.notes = std::optional<QString>(QString());
    }
    return c;
}

// The checkout's queued payload is "{}" whatever these fields hold; the record id is the order id.
LocalOrder order(const QString& id)
{
    LocalOrder o;
    o.id = id;
    o.orderNum = QStringLiteral("VN-20260301-ABC123");
    o.totalAmount = 5000;
    o.status = QStringLiteral("COMPLETED");
    o.paymentMethod = QStringLiteral("CASH");
    o.paymentStatus = QStringLiteral("PAID");
    o.createdAt = kNow;
    return o;
}

LocalSubOrder subOrder(const QString& id, const QString& orderId)
{
    LocalSubOrder s;
    s.id = id;
    s.orderId = orderId;
    s.businessId = QStringLiteral("b1");
    s.orderNum = QStringLiteral("VN-20260301-ABC123-S1");
    s.status = QStringLiteral("COMPLETED");
    s.subtotal = 5000;
    s.createdAt = kNow;
    return s;
}

LocalOrderItem item(const QString& id, const QString& orderId, const QString& listingId)
{
    LocalOrderItem i;
    i.id = id;
    i.orderId = orderId;
    i.subOrderId = QStringLiteral("S1");
    i.listingId = listingId;
    i.businessId = QStringLiteral("b1");
    i.name = QStringLiteral("Rice");
    i.price = 2500;
    i.quantity = 2;
    i.createdAt = kNow;
    return i;
}

// The name with spaces is sent trimmed. createdAt is built in UTC, so its payload text ends in Z.
// The voucher code and updatedAt never appear in either customer payload.
LocalBusinessCustomer customer()
{
    LocalBusinessCustomer c;
    c.id = QStringLiteral("C1");
    c.businessId = QStringLiteral("b1");
    c.userId = QString();
    c.name = QStringLiteral(" Ada ");
    c.phone = QStringLiteral("0801");
    c.totalSpent = 2500.0;
    c.voucherCode = QStringLiteral("V-1");
    c.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    c.updatedAt = kNow;
    return c;
}

// Adapts a write that returns nothing to the Write signature. The empty result makes queuedPayload
// skip its comparison of the returned id.
QCoro::Task<QString> none(QCoro::Task<void> t)
{
    co_await std::move(t);
    co_return QString();
}

// Built once, so the indices queuedPayload_data hands out still refer to the same cases when
// queuedPayload runs.
const QList<PayloadCase>& payloadCases()
{
    static const QList<PayloadCase> cases = {
        {"listing insert with stocks",
         [](LocalRepository& r) { return r.createListing(fullListing(), stocks()); }, "listings", "INSERT", "L1",
         R"({"business_id":"b1","category_id":"c1","subcategory_id":null,"global_category_id":null,"global_subcategory_id":null,"item_type":"PRODUCT","pricing_model":"FIXED","packages":null,"name":"Rice 5kg","model":null,"brand":null,"description":null,"barcode":null,"cost_price":1200.0,"selling_price":1500.0,"wholesale_price":null,"affiliate_price":null,"duration_minutes":30,"service_location":null,"is_public":false,"media_urls":"[\"https://cdn/x.png\"]","store_stocks":[{"location_id":" loc1 ","quantity":4,"is_available":true}]})"},
        {"listing insert without stocks",
         [](LocalRepository& r) { return r.createListing(fullListing()); }, "listings", "INSERT", "L1",
         R"({"business_id":"b1","category_id":"c1","subcategory_id":null,"global_category_id":null,"global_subcategory_id":null,"item_type":"PRODUCT","pricing_model":"FIXED","packages":null,"name":"Rice 5kg","model":null,"brand":null,"description":null,"barcode":null,"cost_price":1200.0,"selling_price":1500.0,"wholesale_price":null,"affiliate_price":null,"duration_minutes":30,"service_location":null,"is_public":false,"media_urls":"[\"https://cdn/x.png\"]"})"},
        {"listing update clears cost",
         [](LocalRepository& r) {
             // Only present members reach an update payload, in a fixed key order: name,
             // cost_price, is_public, whatever order they were set in. A cost set to no value is
             // sent as null.
             ListingsCompanion c;
             c.costPrice = std::optional<double>();
             c.name = QStringLiteral("New");
             c.isPublic = true;
             return none(r.updateListing(QStringLiteral("L9"), c, stocks()));
         },
         "listings", "UPDATE", "L9",
         R"({"name":"New","cost_price":null,"is_public":true,"store_stocks":[{"location_id":" loc1 ","quantity":4,"is_available":true}]})"},
        {"listing update with nothing present",
         [](LocalRepository& r) { return none(r.updateListing(QStringLiteral("L9"), ListingsCompanion{})); },
         "listings", "UPDATE", "L9", "{}"},
        {"listing delete", [](LocalRepository& r) { return none(r.deleteListing(QStringLiteral("L9"))); }, "listings",
         "DELETE", "L9", R"({"deleted_at":"2026-03-01T10:00:00.250"})"},
        {"category insert",
         [](LocalRepository& r) {
             CategoriesCompanion c;
             c.id = QStringLiteral("K1");
             c.businessId = QStringLiteral("b1");
             // The trailing space is trimmed in the payload.
             c.name = QStringLiteral("Food ");
             c.slug = QStringLiteral("food");
             return r.createCategory(c);
         },
         "categories", "INSERT", "K1", R"({"business_id":"b1","name":"Food","slug":"food"})"},
        {"category update",
         [](LocalRepository& r) {
             CategoriesCompanion c;
             c.slug = QStringLiteral("drinks");
             return none(r.updateCategory(QStringLiteral("K1"), c));
         },
         "categories", "UPDATE", "K1", R"({"slug":"drinks"})"},
        {"subcategory insert",
         [](LocalRepository& r) {
             SubcategoriesCompanion c;
             c.id = QStringLiteral("SC1");
             c.businessId = QStringLiteral("b1");
             c.categoryId = QStringLiteral("K1");
             c.name = QStringLiteral("Rice");
             c.slug = QStringLiteral("rice");
             return r.createSubcategory(c);
         },
         "subcategories", "INSERT", "SC1", R"({"business_id":"b1","category_id":"K1","name":"Rice","slug":"rice"})"},
        {"subcategory update sends its new parent",
         [](LocalRepository& r) {
             SubcategoriesCompanion c;
             c.categoryId = QStringLiteral("K2");
             c.name = QStringLiteral("Grain");
             return none(r.updateSubcategory(QStringLiteral("SC1"), c));
         },
         "subcategories", "UPDATE", "SC1", R"({"category_id":"K2","name":"Grain"})"},
        {"subcategory rename keeps its parent out",
         [](LocalRepository& r) {
             // Without a new category id, the payload leaves category_id out entirely.
             SubcategoriesCompanion c;
             c.name = QStringLiteral("Grain");
             return none(r.updateSubcategory(QStringLiteral("SC1"), c));
         },
         "subcategories", "UPDATE", "SC1", R"({"name":"Grain"})"},
        {"supplier insert",
         [](LocalRepository& r) {
             SuppliersCompanion c;
             c.id = QStringLiteral("P1");
             c.businessId = QStringLiteral("b1");
             c.name = QStringLiteral("Acme");
             // An email of one space is sent as null.
             c.email = std::optional<QString>(QStringLiteral(" "));
             return r.createSupplier(c);
         },
         "suppliers", "INSERT", "P1",
         R"({"business_id":"b1","supplier_business_id":null,"name":"Acme","email":null,"phone":null,"address":null})"},
        {"supplier update",
         [](LocalRepository& r) {
             SuppliersCompanion c;
             c.phone = std::optional<QString>(QStringLiteral("0803"));
             // The business id is left out of an update payload; only the phone is sent.
             c.businessId = QStringLiteral("b2");
             return none(r.updateSupplier(QStringLiteral("P1"), c));
         },
         "suppliers", "UPDATE", "P1", R"({"phone":"0803"})"},
        {"ledger restock", [](LocalRepository& r) { return r.createLedgerEntry(ledger(true), QStringLiteral("loc1")); },
         "inventory_ledger", "INSERT", "E1",
         R"({"business_id":"b1","listing_id":"L1","supplier_id":"s1","staff_id":"st1","location_id":"loc1","quantity":12,"unit_cost_price":7.5,"type":"RESTOCK","reason_code":"CORRECTION","notes":"ref 9","idempotency_key":"key-1"})"},
        {"ledger adjustment, empty location",
         [](LocalRepository& r) { return r.createLedgerEntry(ledger(false), QString()); }, "inventory_ledger",
         "INSERT", "E2",
         R"({"business_id":"b1","listing_id":"L1","quantity":-2,"type":"ADJUSTMENT","notes":null,"idempotency_key":"E2"})"},
        {"staff insert, blank name",
         [](LocalRepository& r) {
             StaffCompanion c;
             c.id = QStringLiteral("T1");
             c.userId = QStringLiteral("u2");
             c.businessId = QStringLiteral("b1");
             c.role = QStringLiteral("CASHIER");
             c.permissions = QStringLiteral("[\"pos\"]");
             // An empty user name is sent as null. An unset active flag appears as null on insert.
             c.userName = std::optional<QString>(QString());
             c.userEmail = std::optional<QString>(QStringLiteral("c@shop.ng"));
             return r.createStaff(c);
         },
         "staff", "INSERT", "T1",
         R"({"user_id":"u2","business_id":"b1","role":"CASHIER","permissions":"[\"pos\"]","user_name":null,"user_email":"c@shop.ng","user_phone":null,"is_active":null})"},
        {"staff update of the active flag",
         [](LocalRepository& r) {
             StaffCompanion c;
             // is_active false is sent, while the invite status never reaches the payload.
             c.isActive = false;
             c.inviteStatus = QStringLiteral("ACCEPTED");
             return none(r.updateStaff(QStringLiteral("T1"), c));
         },
         "staff", "UPDATE", "T1", R"({"is_active":false})"},
        {"staff delete", [](LocalRepository& r) { return none(r.deleteStaff(QStringLiteral("T1"))); }, "staff",
         "DELETE", "T1", R"({"deleted_at":"2026-03-01T10:00:00.250"})"},
        {"location insert without extras",
         [](LocalRepository& r) {
             // Without extras, is_primary and is_default are still sent, both false.
             LocationsCompanion c;
             c.id = QStringLiteral("O1");
             c.businessId = QStringLiteral("b1");
             c.name = QStringLiteral("Ikeja");
             return r.createLocation(c);
         },
         "locations", "INSERT", "O1",
         R"({"business_id":"b1","name":"Ikeja","address":null,"phone":null,"is_primary":false,"is_default":false})"},
        {"location insert with extras at 0,0",
         [](LocalRepository& r) {
             LocationsCompanion c;
             c.id = QStringLiteral("O2");
             c.businessId = QStringLiteral("b1");
             c.name = QStringLiteral("Lekki");
             // Latitude and longitude of 0.0 are sent as numbers, not treated as absent. isPrimary
             // true sets both is_primary and is_default.
             LocationExtrasValue x;
             x.cityId = 7;
             x.countryId = 160;
             x.stateId = 25;
             x.isPrimary = true;
             x.latitude = 0.0;
             x.longitude = 0.0;
             return r.createLocation(c, x);
         },
         "locations", "INSERT", "O2",
         R"({"business_id":"b1","name":"Lekki","address":null,"phone":null,"country_id":160,"state_id":25,"city_id":7,"latitude":0.0,"longitude":0.0,"is_primary":true,"is_default":true})"},
        {"location update of the phone",
         [](LocalRepository& r) {
             LocationsCompanion c;
             c.phone = std::optional<QString>(QStringLiteral("0809"));
             // Even an update's extras carry is_primary and is_default, false here, next to the
             // one id set.
             LocationExtrasValue x;
             x.stateId = 25;
             return none(r.updateLocation(QStringLiteral("O1"), c, x));
         },
         "locations", "UPDATE", "O1", R"({"phone":"0809","state_id":25,"is_primary":false,"is_default":false})"},
        {"settings",
         [](LocalRepository& r) {
             // Top-level texts are trimmed and a blank one becomes null; the nested social_links
             // object is passed on untouched. The record id is the business id given.
             Json p = Json::parse(
                 R"({"name":" Shop ","subdomain":"shop","description":"  ","vat_percentage":7.5,"enable_vouchers":true,"social_links":{"facebook":"","instagram":" x "}})");
             return none(r.enqueueSync(p, QStringLiteral("b1")));
         },
         "business_settings", "UPDATE", "b1",
         R"({"name":"Shop","subdomain":"shop","description":null,"vat_percentage":7.5,"enable_vouchers":true,"social_links":{"facebook":"","instagram":" x "}})"},
        {"customer insert", [](LocalRepository& r) { return none(r.insertBusinessCustomer(customer())); },
         "business_customers", "INSERT", "C1",
         R"({"id":"C1","name":"Ada","phone_number":"0801","email":null,"address":null,"total_spent":2500.0,"created_at":"2026-01-02T03:04:05.000Z"})"},
        {"customer update", [](LocalRepository& r) { return none(r.updateBusinessCustomer(customer())); },
         "business_customers", "UPDATE", "C1", R"({"name":"Ada","phone_number":"0801","email":null,"address":null})"},
        {"checkout",
         [](LocalRepository& r) {
             return none(r.saveCheckoutLocally(order(QStringLiteral("O-1")), {subOrder(QStringLiteral("S1"), QStringLiteral("O-1"))},
                                               {item(QStringLiteral("I1"), QStringLiteral("O-1"), QStringLiteral("L1"))}));
         },
         "marketplace_checkout", "INSERT", "O-1", "{}"},
    };
    return cases;
}

} // namespace

void TestLocalRepository::init()
{
    f.setUp(false);
    // Every created_at and deleted_at written in these tests is this fixed instant.
    Clock::setOverride([] { return kNow; });
}

void TestLocalRepository::cleanup()
{
    f.tearDown();
}

void TestLocalRepository::queuedPayload_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < payloadCases().size(); ++i)
        QTest::newRow(payloadCases()[i].name) << i;
}

// Each write queues exactly one row whose payload text is compared byte
// for byte (key order, 1500.0, nulls).

void TestLocalRepository::queuedPayload()
{
    QFETCH(int, index);
    const PayloadCase& c = payloadCases()[index];
    LocalRepository repo(f.db);
    // Creates return the id they used; updates and deletes, wrapped in none, return empty.
    const QString returned = awaitTask(c.write(repo));
    const auto rows = f.queue();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].targetTable, c.target);
    QCOMPARE(rows[0].action, c.action);
    QCOMPARE(rows[0].recordId, c.recordId);
    if (!returned.isEmpty())
        QCOMPARE(returned, c.recordId);
    QCOMPARE(rows[0].payload.toUtf8(), c.payload);
    // The queue row's time drops kNow's 250 ms, while the payload's deleted_at text keeps them.
    QCOMPARE(rows[0].createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));
}

void TestLocalRepository::ensureUuid_data()
{
    QTest::addColumn<std::optional<QString>>("given");
    QTest::addColumn<QString>("kept");
    // A non-blank id is kept exactly as given, spaces included; only empty, blank or missing ids
    // get a new UUID.
    QTest::newRow("spaces around kept") << std::optional<QString>(QStringLiteral(" a1 ")) << QStringLiteral(" a1 ");
    QTest::newRow("plain") << std::optional<QString>(QStringLiteral("x")) << QStringLiteral("x");
    QTest::newRow("empty") << std::optional<QString>(QString()) << QString();
    QTest::newRow("spaces only") << std::optional<QString>(QStringLiteral("   ")) << QString();
    QTest::newRow("none") << std::optional<QString>() << QString();
}

void TestLocalRepository::ensureUuid()
{
    QFETCH(std::optional<QString>, given);
    QFETCH(QString, kept);
    const QString id = LocalRepository::_ensureUuid(given);
    if (!kept.isEmpty()) {
        QCOMPARE(id, kept);
        return;
    }
    // Lowercase version 4 UUID text: 4 as the version digit, and 8, 9, a or b as the variant
    // digit.
    static const QRegularExpression v4(
        QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QVERIFY2(v4.match(id).hasMatch(), qPrintable(id));
    // Two calls for the same blank input give two different ids.
    QVERIFY(LocalRepository::_ensureUuid(given) != id);
}

// A create without an id gets a new UUID, returned and used for the row
// and the queue row alike.

void TestLocalRepository::createWithoutIdUsesNewUuid()
{
    LocalRepository repo(f.db);
    CategoriesCompanion c;
    // An id of spaces only counts as missing.
    c.id = QStringLiteral("  ");
    c.businessId = QStringLiteral("b1");
    c.name = QStringLiteral("Food");
    c.slug = QStringLiteral("food");
    const QString id = awaitTask(repo.createCategory(c));
    // 36 characters is the hyphenated UUID text form.
    QCOMPARE(id.size(), 36);
    const auto rows = awaitTask(f.db->select(f.db->categories()));
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].id, id);
    QCOMPARE(f.queue()[0].recordId, id);
}

// The rows themselves: store stocks as JSON text, time stamps, only the
// present columns changed, a soft delete leaving updated_at alone.

void TestLocalRepository::rowEffects()
{
    LocalRepository repo(f.db);
    awaitTask(repo.createListing(fullListing(), stocks()));
    // selectSingle without a query suffices while the table holds one row.
    auto row = awaitTask(f.db->selectSingle(f.db->listings()));
    QVERIFY(row);
    // store_stocks is kept as the compact JSON text of the stocks argument.
    QCOMPARE(row->storeStocks, std::optional<QString>(QString::fromStdString(stocks().dump())));
    QCOMPARE(row->name, QStringLiteral("  Rice 5kg  "));   // the row keeps what the caller gave
    // The row's time also drops kNow's milliseconds.
    QCOMPARE(row->createdAt, QDateTime(QDate(2026, 3, 1), QTime(10, 0, 0)));

    // A second listing created without stocks stores no store_stocks, even though its companion's
    // storeStocks member holds text.
    awaitTask(repo.createListing([] {
        ListingsCompanion c = fullListing();
        c.id = QStringLiteral("L2");
        return c;
    }()));
    auto second = awaitTask(f.db->selectSingle(f.db->listings(), [&] {
        Query q;
        q.where = f.db->listings().id.equals(QStringLiteral("L2"));
        return q;
    }()));
    QCOMPARE(second->storeStocks, std::optional<QString>());

    const QDateTime later(QDate(2026, 3, 2), QTime(9, 0, 0));
    Clock::setOverride([later] { return later; });
    ListingsCompanion change;
    change.costPrice = std::optional<double>();
    // Only costPrice is present, so only it changes, together with updatedAt.
    awaitTask(repo.updateListing(QStringLiteral("L1"), change));
    row = awaitTask(f.db->selectSingle(f.db->listings()));
    QCOMPARE(row->costPrice, std::optional<double>());
    QCOMPARE(row->sellingPrice, 1500.0);
    QCOMPARE(row->updatedAt, later);
    // An update without a stocks argument leaves the stored stocks as they were.
    QCOMPARE(row->storeStocks, std::optional<QString>(QString::fromStdString(stocks().dump())));

    const QDateTime deletion(QDate(2026, 3, 3), QTime(8, 0, 0));
    Clock::setOverride([deletion] { return deletion; });
    awaitTask(repo.deleteListing(QStringLiteral("L1")));
    row = awaitTask(f.db->selectSingle(f.db->listings()));
    QCOMPARE(row->deletedAt, std::optional<QDateTime>(deletion));
    // A soft delete sets deletedAt to the clock but leaves updatedAt at the last update's time.
    QCOMPARE(row->updatedAt, later);
    // Two creates, one update and one delete: one queue row each.
    QCOMPARE(f.queue().size(), 4);
}

// Changes of a record that has no local row still reach the queue.

void TestLocalRepository::missingRowsStillQueue()
{
    LocalRepository repo(f.db);
    CategoriesCompanion c;
    c.name = QStringLiteral("X");
    // Updates and deletes of an id with no local row still queue. The repeated delete is not
    // merged with the first, giving four rows with the customer update.
    awaitTask(repo.updateCategory(QStringLiteral("nope"), c));
    awaitTask(repo.deleteCategory(QStringLiteral("nope")));
    awaitTask(repo.deleteCategory(QStringLiteral("nope")));
    awaitTask(repo.updateBusinessCustomer(customer()));
    QCOMPARE(f.queue().size(), 4);
    QCOMPARE(awaitTask(f.db->select(f.db->categories())).size(), 0);
    // The customer update did not insert a row for a missing customer.
    QCOMPARE(awaitTask(repo.getBusinessCustomerById(QStringLiteral("C1"))), std::optional<LocalBusinessCustomer>());
}

// A change and its queue row are one transaction: when either fails,
// neither is written and the error reaches the caller.

void TestLocalRepository::failedWriteLeavesNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("duplicate id") << 0;
    QTest::newRow("payload not encodable") << 1;
    QTest::newRow("queue insert refused") << 2;
}

void TestLocalRepository::failedWriteLeavesNothing()
{
    QFETCH(int, kind);
    LocalRepository repo(f.db);
    SuppliersCompanion s;
    s.id = QStringLiteral("P1");
    s.businessId = QStringLiteral("b1");
    s.name = QStringLiteral("Acme");
    // Case 0 stores P1 directly beforehand, with both time stamps set, so createSupplier hits a
    // duplicate id.
    if (kind == 0)
        awaitTask(f.db->insert(f.db->suppliers(), s.copyWith([] {
            SuppliersCompanion t;
            t.createdAt = kNow;
            t.updatedAt = kNow;
            return t;
        }())));
    // The trigger aborts every queue insert, so the supplier insert that precedes it must be
    // rolled back.
    if (kind == 2)
        awaitTask(f.db->run([](DatabaseExecutor& ex) {
            ex.execute(QStringLiteral("CREATE TRIGGER refuse_queue BEFORE INSERT ON sync_queue "
                                      "BEGIN SELECT RAISE(ABORT, 'queue refused'); END;"));
        }));
    // One supplier row in the duplicate case, none otherwise; the count must not change.
    const int before = awaitTask(f.db->select(f.db->suppliers())).size();
    bool threw = false;
    try {
        if (kind == 1) {
            ListingsCompanion l = fullListing();
            // A NaN cost price cannot be written as JSON, and the listing row written with it must
            // not remain.
            l.costPrice = std::optional<double>(std::nan(""));
            awaitTask(repo.createListing(l));
        } else {
            awaitTask(repo.createSupplier(s));
        }
    } catch (const std::exception&) {
        threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(awaitTask(f.db->select(f.db->suppliers())).size(), before);
    QCOMPARE(awaitTask(f.db->select(f.db->listings())).size(), 0);
    QCOMPARE(f.queue().size(), 0);
}

// A sale whose second item cannot be written leaves no order, sub-order,
// item or queue row; a sale saved again replaces its rows and queues again.

void TestLocalRepository::checkoutTransaction()
{
    // The trigger refuses only items of listing 'bad'. I1 is written first, then I2 fails, and
    // everything of the sale must be rolled back.
    awaitTask(f.db->run([](DatabaseExecutor& ex) {
        ex.execute(QStringLiteral("CREATE TRIGGER refuse_item BEFORE INSERT ON order_items "
                                  "WHEN NEW.listing_id = 'bad' BEGIN SELECT RAISE(ABORT, 'item refused'); END;"));
    }));
    LocalRepository repo(f.db);
    const QString id = QStringLiteral("O-1");
    bool threw = false;
    try {
        awaitTask(repo.saveCheckoutLocally(order(id), {subOrder(QStringLiteral("S1"), id)},
                                                {item(QStringLiteral("I1"), id, QStringLiteral("L1")),
                                                 item(QStringLiteral("I2"), id, QStringLiteral("bad"))}));
    } catch (const std::exception& e) {
        // The caller receives the database's own error text, not a replacement.
        threw = QString::fromUtf8(e.what()).contains(QStringLiteral("item refused"));
    }
    QVERIFY(threw);
    QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
    QCOMPARE(awaitTask(f.db->select(f.db->subOrders())).size(), 0);
    QCOMPARE(awaitTask(f.db->select(f.db->orderItems())).size(), 0);
    QCOMPARE(f.queue().size(), 0);

    // Saving the same order again replaces its rows rather than adding to them: one order with the
    // new total and one item, but a second queue row.
    awaitTask(repo.saveCheckoutLocally(order(id), {subOrder(QStringLiteral("S1"), id)},
                                            {item(QStringLiteral("I1"), id, QStringLiteral("L1"))}));
    LocalOrder changed = order(id);
    changed.totalAmount = 7000;
    awaitTask(repo.saveCheckoutLocally(changed, {subOrder(QStringLiteral("S1"), id)},
                                            {item(QStringLiteral("I1"), id, QStringLiteral("L1"))}));
    const auto orders = awaitTask(f.db->select(f.db->orders()));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0].totalAmount, 7000);
    QCOMPARE(awaitTask(f.db->select(f.db->orderItems())).size(), 1);
    const auto rows = f.queue();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1].recordId, id);
    // Queue ids grow, so the second save's row comes after the first.
    QVERIFY(rows[1].id > rows[0].id);
}

void TestLocalRepository::globalCategories()
{
    LocalRepository repo(f.db);
    // A subcategory belongs to the entry it is nested in; its own global_category_id of "other" is
    // overridden by g1. Null subcategories are accepted.
    awaitTask(repo.syncGlobalCategories(Json::parse(R"([
        {"id":"g1","name":"Food","slug":"food","type":"PRODUCT",
         "subcategories":[{"id":"gs1","name":"Rice","slug":"rice","global_category_id":"other"}]},
        {"id":"g2","name":"Repairs","slug":"repairs","type":"SERVICE","subcategories":null}])")));
    auto subs = awaitTask(f.db->select(f.db->globalSubcategories()));
    QCOMPARE(awaitTask(f.db->select(f.db->globalCategories())).size(), 2);
    QCOMPARE(subs.size(), 1);
    QCOMPARE(subs[0].globalCategoryId, QStringLiteral("g1"));

    // An entry without "slug" keeps the old tree whole.
    bool threw = false;
    try {
        // A missing slug throws, and the earlier tree stays whole, so the replacement happens as
        // one unit.
        awaitTask(repo.syncGlobalCategories(Json::parse(R"([{"id":"g3","name":"X","type":"BOTH"}])")));
    } catch (const std::exception&) {
        threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(awaitTask(f.db->select(f.db->globalCategories())).size(), 2);
    QCOMPARE(awaitTask(f.db->select(f.db->globalSubcategories())).size(), 1);

    // An empty list clears both tables. Global categories come from the backend, so nothing is
    // queued.
    awaitTask(repo.syncGlobalCategories(Json::array()));
    QCOMPARE(awaitTask(f.db->select(f.db->globalCategories())).size(), 0);
    QCOMPARE(awaitTask(f.db->select(f.db->globalSubcategories())).size(), 0);
    QCOMPARE(f.queue().size(), 0);
}

void TestLocalRepository::businessCustomers()
{
    LocalRepository repo(f.db);
    awaitTask(repo.insertBusinessCustomer(customer()));
    LocalBusinessCustomer other = customer();
    other.id = QStringLiteral("C2");
    other.businessId = QStringLiteral("b2");
    awaitTask(repo.insertBusinessCustomer(other));
    // Customers are looked up by the business id passed in, not by a preference.
    const auto mine = awaitTask(repo.getBusinessCustomers(QStringLiteral("b1")));
    QCOMPARE(mine.size(), 1);
    QCOMPARE(mine[0].voucherCode, std::optional<QString>(QStringLiteral("V-1")));
    LocalBusinessCustomer renamed = customer();
    renamed.name = QStringLiteral("Ada L.");
    // An update with no voucher code clears the stored one, although the update payload never
    // carries the voucher.
    renamed.voucherCode = std::nullopt;
    awaitTask(repo.updateBusinessCustomer(renamed));
    const auto stored = awaitTask(repo.getBusinessCustomerById(QStringLiteral("C1")));
    QVERIFY(stored);
    QCOMPARE(stored->name, QStringLiteral("Ada L."));
    QCOMPARE(stored->voucherCode, std::optional<QString>());
}

VENDROVA_TEST_MAIN_TZ(TestLocalRepository, "Africa/Lagos")
#include "tst_local_repository.moc"
