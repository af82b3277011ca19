// The push against the fake backend with a real database file: where each
// queued change goes, how answers are judged, where a run stops, and what
// starts a push.

#include "sync_fixture.h"

#include "controllers/business/common/sales_history.h"
#include "engine/method_channel.h"
#include "services/platform/connectivity.h"
#include "services/platform/platform_channels.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <functional>

using namespace Qt::StringLiterals;
#include <sqlite3.h>

namespace {
// Checks the push of queued local changes against a scripted backend that records every request.
// Each slot enqueues rows through the fixture f, scripts answers with answerAll, on or onAnything,
// and then calls f.push() or processSyncQueue. It then reads back the recorded requests, the rows
// left in the queue, syncFailures and the captured log. The helpers in the anonymous namespace
// build order, sub-order and item rows for sales, and snapshot the database so that a discard can
// be compared with the state before a change. init re-sets the fixture and a blanket success
// answer before every slot, so a slot overrides only what it needs.
const QByteArray kOk = R"({"status":"success"})";

// Builds a completed, paid cash order with a total of 5375 and an empty user id. The currency
// stays unset when nullopt is passed, and checkout_data shows that such an order goes out as NGN.
LocalOrder makeOrder(const QString& id, std::optional<QString> currency)
{
    LocalOrder o;
    o.id = id;
    o.userId = QString();
    o.orderNum = QStringLiteral("VN-20260301-ABC123");
    o.totalAmount = 5375;
    o.status = QStringLiteral("COMPLETED");
    o.paymentMethod = QStringLiteral("CASH");
    o.paymentStatus = QStringLiteral("PAID");
    o.checkoutCurrency = currency;
    o.createdAt = QDateTime::currentDateTime();
    return o;
}

// Builds one completed wholesale sub-order of business b1 for customer C1 at location loc1. The
// voucher and the affiliate code are optional; checkout_data shows them ending up in
// applied_vouchers keyed by business and on every cart item.
LocalSubOrder makeSub(const QString& id, const QString& orderId, std::optional<QString> voucher,
                      std::optional<QString> affiliate)
{
    LocalSubOrder s;
    s.id = id;
    s.orderId = orderId;
    s.businessId = QStringLiteral("b1");
    s.orderNum = QStringLiteral("VN-20260301-ABC123-S1");
    s.status = QStringLiteral("COMPLETED");
    s.subtotal = 5375;
    s.pricingMode = QStringLiteral("wholesale");
    s.businessCustomerId = QStringLiteral("C1");
    s.locationId = QStringLiteral("loc1");
    s.appliedVoucher = voucher;
    s.affiliateCode = affiliate;
    s.createdAt = QDateTime::currentDateTime();
    return s;
}

// Builds one item priced 2500 whose listing id comes from the item id, so item I1 sells listing
// L-I1. The sale body does not sum these items: checkout_data sends the order's 5375 although its
// items come to 1×2500 + 2×2500 = 7500.
LocalOrderItem makeItem(const QString& id, const QString& orderId, const QString& subId, qint64 qty)
{
    LocalOrderItem i;
    i.id = id;
    i.orderId = orderId;
    i.subOrderId = subId;
    i.listingId = QStringLiteral("L-") + id;
    i.businessId = QStringLiteral("b1");
    i.name = QStringLiteral("Item");
    i.price = 2500;
    i.quantity = qty;
    i.createdAt = QDateTime::currentDateTime();
    return i;
}
// Every local table but the queue, row by row, without updated_at: what a
// discarded change must leave as it was before the change.
QStringList localState(AppDatabase* db)
{
    // Runs one database task and waits for it. Each row becomes one string of its values passed
    // through SQLite's quote() and joined by |. quote() writes text in single quotes and NULL
    // bare, so a NULL and an empty string still differ in the snapshot.
    return awaitTask(db->run([](DatabaseExecutor& ex) {
        QStringList out;
        // Walks every table the executor knows, so a table added to the schema is covered without
        // touching this helper. Only sync_queue is skipped, because a discard removes its row on
        // purpose.
        for (const TableBase* t : DatabaseExecutor::tables()) {
            if (t->sqlName() == QLatin1String("sync_queue"))
                continue;
            QStringList columns;
            // Each column name is double-quoted inside quote(), so a column named like an SQL
            // keyword still selects.
            for (const ColumnInfo& c : t->columnInfos()) {
                if (c.name != QLatin1String("updated_at"))
                    columns << u"quote(\""_s + c.name + u"\")"_s;
            }
            // ORDER BY rowid keeps the row order the same between two snapshots, so comparing two
            // lists is meaningful. A table with zero rows adds no string.
            ex.query(u"SELECT %1 AS v FROM \"%2\" ORDER BY rowid;"_s.arg(columns.join(u" || '|' || "_s), t->sqlName()), {},
                     [&](const ResultRow& r) { out << t->sqlName() + u": "_s + r.value(u"v"_s).toString(); });
        }
        return out;
    }));
}

// The updated_at of one record (nothing when it has no row).
std::optional<qint64> updatedAt(AppDatabase* db, const QString& table, const QString& id)
{
    // Captures table and id by value because the lambda runs inside db->run. The id is bound as a
    // parameter, while the table name is spliced into the SQL text.
    return awaitTask(db->run([table, id](DatabaseExecutor& ex) {
        std::optional<qint64> out;
        ex.query(u"SELECT \"updated_at\" AS t FROM \"%1\" WHERE \"id\" = ?;"_s.arg(table), {id},
                 [&](const ResultRow& r) { out = r.value(u"t"_s).toLongLong(); });
        return out;
    }));
}

using LocalChange = std::function<QCoro::Task<void>(LocalRepository&)>;
} // namespace
// Registers LocalChange with Qt's meta-type system, which QTest::addColumn<LocalChange> needs
// before a std::function can sit in a data row.
Q_DECLARE_METATYPE(LocalChange)

const QString kNotConfirmed = QStringLiteral("The server did not confirm this change. It will be sent again.");

// Holds one SyncFixture for all slots. QtTest calls init before every slot and cleanup after it,
// so each slot starts from setUp and a backend that answers every request with 200 and kOk.
class TestPowerSync : public QObject {
    Q_OBJECT
    SyncFixture f;

    // Replaces the backend's handler for every method and path with one fixed status and body. The
    // lambda copies both, so the answer outlives the caller's arguments.
    void answerAll(int status, const QByteArray& body)
    {
        f.backend->onAnything([status, body](const RecordedRequest&) { return FakeResponse{status, body}; });
    }
    // One failure of the run shows. A 401 ended the session: its failure
    // is not shown while signed out, and shows again once the same user
    // signs in.
    void expectFailureOfSession(int status)
    {
        // Only a 401 may have signed the user out here. The failure list must then be hidden, and
        // signing in again lets the count below see the failure return. Because QCOMPARE returns
        // only from this helper, callers check QTest::currentTestFailed() afterwards.
        if (!SessionManager::isLoggedIn()) {
            QCOMPARE(status, 401);
            QVERIFY(f.sync->syncFailures().isEmpty());
            SyncFixture::signIn();
        }
        // Both branches end here: the run under test lists exactly one failure.
        QCOMPARE(f.sync->syncFailures().size(), 1);
    }

private slots:
    void init()
    {
        // Re-sets the fixture before every slot. Whatever the previous slot scripted on the
        // backend is replaced by the blanket success answer on the next line.
        f.setUp(false);
        answerAll(200, kOk);
    }
    void cleanup() { f.tearDown(); }

    // Each name_data slot fills a table of rows, and QtTest runs the slot of the same name once
    // per row, reading the columns with QFETCH.
    void routes_data();
    void routes();
    void checkout_data();
    void checkout();
    void answers_data();
    void answers();
    void ledgerAnswers_data();
    void ledgerAnswers();
    void stopsAtFirstFailure();
    void refusedRowHoldsOnlyItsRecord();
    void missingOrderIsAFailure();
    void holdOrStop_data();
    void holdOrStop();
    void transportFailureKeepsRowFirst();
    void timeOutKeepsRowFirst();
    void signedOutDoesNothing();
    void mediaUpload();
    void mediaUploadFailure();
    void refusalForGoodLetsTheSaleThrough_data();
    void refusalForGoodLetsTheSaleThrough();
    void emptyAnswerOfA2xxIsSuccess_data();
    void emptyAnswerOfA2xxIsSuccess();
    void requestDuringRunIsRunAfterIt();
    void waitingCallerGetsFailuresOfItsOwnRun();
    void connectivityStartsPush();
    void writesStartPushAndSaleArrivesCommitted();
    void onlyTheRegisteredEngineStartsThePush();
    void successCutShortKeepsTheRow_data();
    void successCutShortKeepsTheRow();
    void discardUndoesTheLocalEffect_data();
    void discardUndoesTheLocalEffect();
    void discardIsOneTransaction();
    void discardKeepsASale();
};

// Each row gives a queue row (target, action, record id, payload as stored) and the one request it
// must turn into. The rows fix the shaping: on INSERT strings are trimmed, blank or null members
// are dropped and the record id is appended as id; on UPDATE nulls are kept and whitespace-only
// strings become null; DELETE sends no body.
void TestPowerSync::routes_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("recordId");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("body");

    // The name " Rice " goes out as Rice, and the two-space brand and the null model are dropped.
    // The media list holds only a remote URL, so nothing is uploaded, and id L1 is appended last.
    QTest::newRow("listing insert, remote media only")
        << "listings" << "INSERT" << "L1"
        << QByteArray(R"({"name":" Rice ","brand":"  ","model":null,"cost_price":1500.0,"media_urls":"[\"https://cdn/a.png\"]"})")
        << "POST" << "/api/listings"
        << QByteArray(R"({"name":"Rice","cost_price":1500.0,"media_urls":"[\"https://cdn/a.png\"]","id":"L1"})");
    // The null cost_price stays null in the update, and the three-space brand becomes null rather
    // than being dropped.
    QTest::newRow("listing update sends its nulls")
        << "listings" << "UPDATE" << "L1" << QByteArray(R"({"name":"Rice","cost_price":null,"brand":"   "})")
        << "PUT" << "/api/listings/L1" << QByteArray(R"({"name":"Rice","cost_price":null,"brand":null})");
    // The payload's deleted_at is not sent: a delete carries no body, only the id in the path.
    QTest::newRow("listing delete") << "listings" << "DELETE" << "L1"
                                    << QByteArray(R"({"deleted_at":"2026-03-01T10:00:00.000"})") << "DELETE"
                                    << "/api/listings/L1" << QByteArray();
    QTest::newRow("category insert") << "categories" << "INSERT" << "K1"
                                     << QByteArray(R"({"business_id":"b1","name":"Food","slug":"food"})") << "POST"
                                     << "/api/categories"
                                     << QByteArray(R"({"business_id":"b1","name":"Food","slug":"food","id":"K1"})");
    QTest::newRow("subcategory update") << "subcategories" << "UPDATE" << "S1" << QByteArray(R"({"name":"Rice"})")
                                        << "PUT" << "/api/subcategories/S1" << QByteArray(R"({"name":"Rice"})");
    QTest::newRow("supplier delete") << "suppliers" << "DELETE" << "P1" << QByteArray("{}") << "DELETE"
                                     << "/api/suppliers/P1" << QByteArray();
    // The payload already has an id, and it wins over the record id T1. The body is sent unchanged
    // and no second id is added.
    QTest::newRow("staff insert keeps its own id")
        << "staff" << "INSERT" << "T1" << QByteArray(R"({"id":"other","role":"CASHIER"})") << "POST"
        << "/api/staff" << QByteArray(R"({"id":"other","role":"CASHIER"})");
    // Booleans set to false go out as false; only null and blank strings get special treatment.
    QTest::newRow("location update") << "locations" << "UPDATE" << "O1"
                                     << QByteArray(R"({"phone":"0809","is_primary":false,"is_default":false})")
                                     << "PUT" << "/api/locations/O1"
                                     << QByteArray(R"({"phone":"0809","is_primary":false,"is_default":false})");
    // The table business_customers maps to the hyphenated path /api/business-customers.
    QTest::newRow("customer update") << "business_customers" << "UPDATE" << "C1" << QByteArray(R"({"name":"Ada"})")
                                     << "PUT" << "/api/business-customers/C1" << QByteArray(R"({"name":"Ada"})");
    // The null email is dropped on insert, and the payload's own id C1 is kept.
    QTest::newRow("customer insert") << "business_customers" << "INSERT" << "C1"
                                     << QByteArray(R"({"id":"C1","name":"Ada","email":null})") << "POST"
                                     << "/api/business-customers" << QByteArray(R"({"id":"C1","name":"Ada"})");
    // The target staff/resend is a path of its own. The email is trimmed and the record id R1 is
    // appended.
    QTest::newRow("invitation resend") << "staff/resend" << "INSERT" << "R1"
                                       << QByteArray(R"({"user_email":" a@b.ng "})") << "POST" << "/api/staff/resend"
                                       << QByteArray(R"({"user_email":"a@b.ng","id":"R1"})");
    // Ledger entries go to the batch endpoint, wrapped in a one-element entries array. The null
    // notes are dropped and no id is appended.
    QTest::newRow("ledger entry") << "inventory_ledger" << "INSERT" << "E1"
                                  << QByteArray(R"({"business_id":"b1","quantity":12,"notes":null,"type":"RESTOCK"})")
                                  << "POST" << "/api/sync/push"
                                  << QByteArray(R"({"entries":[{"business_id":"b1","quantity":12,"type":"RESTOCK"}]})");
    // Settings use one fixed path without the record id b1. Here a null fee_bearer goes out as an
    // empty string, and the nested empty facebook link is kept as it is.
    QTest::newRow("settings") << "business_settings" << "UPDATE" << "b1"
                              << QByteArray(R"({"name":"Shop","fee_bearer":null,"social_links":{"facebook":""}})")
                              << "PUT" << "/api/business/settings"
                              << QByteArray(R"({"name":"Shop","fee_bearer":"","social_links":{"facebook":""}})");
    // The record id is percent-encoded as a single path segment, so its slash, question mark,
    // equals sign and hash cannot change the path, query or fragment.
    QTest::newRow("id that would change the path")
        << "listings" << "UPDATE" << "../x?y=1#z" << QByteArray(R"({"name":"A"})") << "PUT"
        << "/api/listings/..%2Fx%3Fy%3D1%23z" << QByteArray(R"({"name":"A"})");
}

// Each target and action reaches its method, path and body; the row is gone
// afterwards.
void TestPowerSync::routes()
{
    QFETCH(QString, table);
    QFETCH(QString, action);
    QFETCH(QString, recordId);
    QFETCH(QByteArray, payload);
    QFETCH(QString, method);
    QFETCH(QString, target);
    QFETCH(QByteArray, body);
    // One queued row and one push: the push must succeed, send exactly one request and leave the
    // queue empty.
    f.enqueue(table, action, recordId, payload);
    QVERIFY(f.push());
    const auto requests = f.backend->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].method, method);
    QCOMPARE(requests[0].target, target);
    QCOMPARE(requests[0].body, body);
    // Every request must carry an Authorization header of the Bearer scheme.
    QVERIFY(requests[0].header(QStringLiteral("Authorization")).startsWith(QStringLiteral("Bearer ")));
    QCOMPARE(f.queue().size(), 0);
    QVERIFY(f.sync->syncFailures().isEmpty());
}

// Shape 0 writes an order without a currency, plus one sub-order and its items. Shape 1 writes a
// bare USD order. body is the exact checkout request expected for each shape.
void TestPowerSync::checkout_data()
{
    QTest::addColumn<int>("shape");
    QTest::addColumn<QByteArray>("body");
    // The sub-order supplies customer C1, location loc1 and wholesale pricing. Its voucher becomes
    // applied_vouchers keyed by business b1, and its affiliate code REP1 is copied onto each cart
    // item. The missing currency goes out as NGN.
    QTest::newRow("voucher and affiliate code")
        << 0
        << QByteArray(R"({"id":"O1","order_num":"VN-20260301-ABC123","total_amount":5375,"status":"COMPLETED","payment_method":"CASH","payment_status":"PAID","checkout_currency":"NGN","business_customer_id":"C1","location_id":"loc1","pricing_mode":"wholesale","is_pos":true,"cart_items":[{"id":"I1","sub_order_id":"S1","listing_id":"L-I1","business_id":"b1","quantity":1,"price":2500,"affiliate_code":"REP1"},{"id":"I2","sub_order_id":"S1","listing_id":"L-I2","business_id":"b1","quantity":2,"price":2500,"affiliate_code":"REP1"}],"applied_vouchers":{"b1":"VOUCH"}})");
    // Without sub-orders the customer and location are null, pricing_mode is selling, cart_items
    // is empty and no applied_vouchers member is sent. The order's own USD currency is kept.
    QTest::newRow("no sub-orders")
        << 1
        << QByteArray(R"({"id":"O1","order_num":"VN-20260301-ABC123","total_amount":5375,"status":"COMPLETED","payment_method":"CASH","payment_status":"PAID","checkout_currency":"USD","business_customer_id":null,"location_id":null,"pricing_mode":"selling","is_pos":true,"cart_items":[]})");
}

// The sale is rebuilt from the order tables (a sale whose order is gone:
// missingOrderIsAFailure).
void TestPowerSync::checkout()
{
    QFETCH(int, shape);
    QFETCH(QByteArray, body);
    const QString id = QStringLiteral("O1");
    // Item I3 belongs to another order and sub-order, so the expected cart leaves it out: only the
    // order's own items may be gathered.
    if (shape == 0) {
        awaitTask(f.db->insert(f.db->orders(), makeOrder(id, std::nullopt)));
        awaitTask(f.db->insert(f.db->subOrders(), makeSub(QStringLiteral("S1"), id, QStringLiteral("VOUCH"), QStringLiteral("REP1"))));
        awaitTask(f.db->insert(f.db->orderItems(), makeItem(QStringLiteral("I1"), id, QStringLiteral("S1"), 1)));
        awaitTask(f.db->insert(f.db->orderItems(), makeItem(QStringLiteral("I2"), id, QStringLiteral("S1"), 2)));
        awaitTask(f.db->insert(f.db->orderItems(), makeItem(QStringLiteral("I3"), QStringLiteral("other"), QStringLiteral("S9"), 2)));
    } else if (shape == 1) {
        awaitTask(f.db->insert(f.db->orders(), makeOrder(id, QStringLiteral("USD"))));
    }
    // The queued payload is empty; everything in the request is read from the order tables at push
    // time.
    f.enqueue(QStringLiteral("marketplace_checkout"), QStringLiteral("INSERT"), id, "{}");
    QVERIFY(f.push());
    QCOMPARE(f.queue().size(), 0);
    // requestsTo filters by both method and path, so a request sent elsewhere cannot hide a
    // missing sale.
    const auto requests = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].body, body);
}

// Columns: the HTTP status and body of the answer, whether the push succeeds, the error text the
// failure shows, and whether that text is also added to the log line.
void TestPowerSync::answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("errorLogged");

    QTest::newRow("success") << 200 << kOk << true << QString() << false;
    QTest::newRow("created, success flag") << 201 << QByteArray(R"({"success":true})") << true << QString() << false;
    // A 2xx whose body is readable JSON and not an error object counts as success, even when the
    // body is an array.
    QTest::newRow("list with 200") << 200 << QByteArray("[1,2]") << true << QString() << false;
    // A 5xx, whatever its body, or a 2xx that cannot be read: the backend
    // may have taken the row, which goes again with its id.
    QTest::newRow("list with 500") << 500 << QByteArray("[1,2]") << false << kNotConfirmed << true;
    QTest::newRow("null with 503") << 503 << QByteArray("null") << false << kNotConfirmed << true;
    QTest::newRow("success body with 500") << 500 << kOk << false << kNotConfirmed << true;
    // A 200 carrying HTML cannot be read. It is treated like a 5xx and gets kNotConfirmed.
    QTest::newRow("HTML with 200") << 200 << QByteArray("<html>ok</html>") << false << kNotConfirmed << true;
    // An error status with a message shows that message, even under a 200.
    QTest::newRow("error with message") << 200 << QByteArray(R"({"status":"error","message":"Name taken"})") << false
                                        << QStringLiteral("Name taken") << true;
    // Without a message, the error member is shown; under a 422 it is taken as the backend's
    // refusal.
    QTest::newRow("error member") << 422 << QByteArray(R"({"status":"error","error":"db down"})") << false
                                  << QStringLiteral("db down") << true;
    // Under a 5xx the same body is not trusted, and the text is kNotConfirmed.
    QTest::newRow("error member with 500") << 500 << QByteArray(R"({"status":"error","error":"db down"})") << false
                                           << kNotConfirmed << true;
    // An error status with neither a message nor an error member shows the whole body as its text.
    // That text stays out of the log line, and the loop at the end of the slot checks that the
    // secret member's value appears in no log line.
    QTest::newRow("bare error") << 200 << QByteArray(R"({"status":"error","secret":"t0k"})") << false
                                << QStringLiteral(R"({"status":"error","secret":"t0k"})") << false;
    QTest::newRow("html page") << 502 << QByteArray("<html>Bad gateway</html>") << false << kNotConfirmed << true;
    // A 401 ends the session; expectFailureOfSession signs in again before the failure is read.
    QTest::newRow("session expired") << 401 << QByteArray(R"({"status":"error","message":"Unauthorized"})")
                                     << false << QStringLiteral("Unauthorized") << true;
}

// How an answer is judged, the failure's error text, and that the log line
// never carries the answer itself.
void TestPowerSync::answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    QFETCH(bool, errorLogged);
    // Every request gets this row's answer; the one queued UPDATE of listing L1 is the only
    // request.
    answerAll(status, answer);
    f.enqueue(QStringLiteral("listings"), QStringLiteral("UPDATE"), QStringLiteral("L1"), R"({"name":"Rice"})");
    QCOMPARE(f.push(), ok);
    // A failed row stays queued, so the queue has 1 row when the push failed and 0 when it
    // succeeded.
    QCOMPARE(f.queue().size(), ok ? 0 : 1);
    if (ok) {
        QVERIFY(f.sync->syncFailures().isEmpty());
        return;
    }
    expectFailureOfSession(status);
    // expectFailureOfSession fails by returning early from itself, so the slot stops here instead
    // of indexing an empty failure list.
    if (QTest::currentTestFailed())
        return;
    const SyncFailureItem& failure = f.sync->syncFailures()[0];
    QCOMPARE(failure.error, error);
    QCOMPARE(failure.recordId, QStringLiteral("L1"));
    // The failure carries the row's payload as stored, parsed and dumped back in compact form.
    QCOMPARE(failure.payload.dump(), std::string(R"({"name":"Rice"})"));
    // Queue item 1 is the first row queued in this slot. The log line names the action, table and
    // record id, and adds the error only for rows whose errorLogged is true.
    const QString line = QStringLiteral("Failed to sync queue item 1 (Action: UPDATE, Table: listings, RecordId: L1)");
    QVERIFY2(f.log.contains(errorLogged ? line + QStringLiteral(", Error: ") + error : line), qPrintable(f.log.join(u'\n')));
    // No log line may contain the secret member's value, whichever branch was taken above.
    for (const QString& l : f.log)
        QVERIFY(!l.contains(QStringLiteral("t0k")));
}

// The ledger endpoint answers with a status plus counts and lists. These rows fix which of
// failed_entries, results, message or a fixed text becomes the failure's error.
void TestPowerSync::ledgerAnswers_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("error");
    QTest::newRow("success") << QByteArray(R"({"status":"success","failed":0})") << true << QString();
    // A null failed counts as zero failed entries.
    QTest::newRow("success, failed absent") << QByteArray(R"({"status":"success","failed":null})") << true << QString();
    // Order of choice: the first failed entry's error beats both the message and an error result.
    QTest::newRow("failed entry wins over message")
        << QByteArray(R"({"status":"success","failed":1,"message":"partly","failed_entries":[{"error":"Unknown listing"}],"results":[{"status":"error","error":"other"}]})")
        << false << QStringLiteral("Unknown listing");
    // Without failed_entries, the first result whose status is error supplies the text; the ok
    // result before it is skipped.
    QTest::newRow("first error result")
        << QByteArray(R"({"status":"success","failed":1,"results":[{"status":"ok"},{"status":"error","error":"Stock below zero"}]})")
        << false << QStringLiteral("Stock below zero");
    // A failed entry without an error member falls through to the message.
    QTest::newRow("failed entry without error falls to message")
        << QByteArray(R"({"status":"success","failed":1,"message":"partly","failed_entries":[{"id":"E1"}]})") << false
        << QStringLiteral("partly");
    // failed of 2 with no error result and no message ends at the fixed text.
    QTest::newRow("no error result, no message")
        << QByteArray(R"({"status":"success","failed":2,"results":[{"status":"ok"}]})") << false
        << QStringLiteral("Failed to sync inventory ledger entry.");
    // A bare error status also ends at the fixed text, even under a 200.
    QTest::newRow("bare error") << QByteArray(R"({"status":"error"})") << false
                                << QStringLiteral("Failed to sync inventory ledger entry.");
}

void TestPowerSync::ledgerAnswers()
{
    QFETCH(QByteArray, answer);
    QFETCH(bool, ok);
    QFETCH(QString, error);
    // Every row answers with 200, so only the body decides the outcome.
    answerAll(200, answer);
    f.enqueue(QStringLiteral("inventory_ledger"), QStringLiteral("INSERT"), QStringLiteral("E1"),
              R"({"type":"RESTOCK","quantity":12})");
    QCOMPARE(f.push(), ok);
    QCOMPARE(f.queue().size(), ok ? 0 : 1);
    if (!ok) {
        QCOMPARE(f.sync->syncFailures().size(), 1);
        QCOMPARE(f.sync->syncFailures()[0].error, error);
        // The title is built from the payload: type RESTOCK and quantity 12 give RESTOCK (Qty:
        // 12).
        QCOMPARE(f.sync->syncFailures()[0].readableTitle(), QStringLiteral("RESTOCK (Qty: 12)"));
    }
}

// A row that fails for a reason that may pass (here a 500) ends the run: the
// rows before it are gone, it and the rows after it stay, in order.
void TestPowerSync::stopsAtFirstFailure()
{
    // Only the request whose path ends in /K2 gets a 500; K1 and supplier P3 would be accepted.
    f.backend->onAnything([](const RecordedRequest& r) {
        return r.path.endsWith(QStringLiteral("/K2")) ? FakeResponse{500, R"({"status":"error","message":"busy"})"}
                                                      : FakeResponse{200, kOk};
    });
    f.enqueue(QStringLiteral("categories"), QStringLiteral("UPDATE"), QStringLiteral("K1"), R"({"name":"A"})");
    f.enqueue(QStringLiteral("categories"), QStringLiteral("UPDATE"), QStringLiteral("K2"), R"({"name":"B"})");
    f.enqueue(QStringLiteral("suppliers"), QStringLiteral("UPDATE"), QStringLiteral("P3"), R"({"name":"C"})");
    QVERIFY(!f.push());
    // Two requests: K1 went through and was removed, K2 failed, and P3 was never tried.
    QCOMPARE(f.backend->requests().size(), 2);
    const auto rows = f.queue();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].recordId, QStringLiteral("K2"));
    QCOMPARE(rows[1].recordId, QStringLiteral("P3"));
    QCOMPARE(f.sync->syncFailures().size(), 1);
    // toString joins the table, the action in parentheses and the error, giving categories
    // (UPDATE): followed by kNotConfirmed.
    QCOMPARE(f.sync->syncFailures()[0].toString(), QStringLiteral("categories (UPDATE): ") + kNotConfirmed);

    // The next run tries the failed row first; the failure list starts anew.
    answerAll(200, kOk);
    // Empties the recorded requests, so index 0 below is the first request of the second run.
    f.backend->clearLog();
    QVERIFY(f.push());
    QCOMPARE(f.backend->requests()[0].path, QStringLiteral("/api/categories/K2"));
    QCOMPARE(f.queue().size(), 0);
    QVERIFY(f.sync->syncFailures().isEmpty());
}

// A change the backend refuses for good stays queued and is reported; only
// the later changes of the same record wait behind it.
void TestPowerSync::refusedRowHoldsOnlyItsRecord()
{
    // Bodies holding the value bad are refused with a 422; any other request succeeds.
    f.backend->onAnything([](const RecordedRequest& r) {
        return r.body.contains("\"bad\"") ? FakeResponse{422, R"({"status":"error","message":"Invalid price"})"}
                                          : FakeResponse{200, kOk};
    });
    // Queue order: A insert (refused), A update (held behind it), sale gone (order missing), B
    // insert (sent), P insert (refused).
    f.enqueue(QStringLiteral("listings"), QStringLiteral("INSERT"), QStringLiteral("A"), R"({"name":"bad"})");
    f.enqueue(QStringLiteral("listings"), QStringLiteral("UPDATE"), QStringLiteral("A"), R"({"name":"A2"})");
    f.enqueue(QStringLiteral("marketplace_checkout"), QStringLiteral("INSERT"), QStringLiteral("gone"), "{}");
    f.enqueue(QStringLiteral("listings"), QStringLiteral("INSERT"), QStringLiteral("B"), R"({"name":"B"})");
    f.enqueue(QStringLiteral("suppliers"), QStringLiteral("INSERT"), QStringLiteral("P"), R"({"name":"bad"})");
    QVERIFY(!f.push());
    const auto rows = f.queue();
    QCOMPARE(rows.size(), 4);
    QCOMPARE(rows[0].recordId, QStringLiteral("A"));
    QCOMPARE(rows[1].recordId, QStringLiteral("A"));
    QCOMPARE(rows[2].recordId, QStringLiteral("gone"));
    QCOMPARE(rows[3].recordId, QStringLiteral("P"));
    // The update of A was never sent: the refused insert holds back the later changes of its
    // record.
    QCOMPARE(f.backend->count(QStringLiteral("PUT"), QStringLiteral("/api/listings/A")), 0);
    // Two inserts reached /api/listings: the refused A and the accepted B.
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/listings")), 2);
    // Three failures, in queue order; the held update of A adds none of its own.
    QCOMPARE(f.sync->syncFailures().size(), 3);
    // The listing's title uses the payload name, so it reads Product/Service (bad), while the
    // sale's title shows its record id, gone.
    QCOMPARE(f.sync->syncFailures()[0].toString(), QStringLiteral("Product/Service (bad): Invalid price"));
    QCOMPARE(f.sync->syncFailures()[1].readableTitle(), QStringLiteral("Order Checkout (gone)"));
    QCOMPARE(f.sync->syncFailures()[2].readableTitle(), QStringLiteral("Supplier (bad)"));
}

// A sale whose order is no longer in the order tables cannot be sent: the
// push reports it as a failure and keeps its row (to be discarded by the
// user), never as a delivery; the other records go on, and a later sale of
// the same order id waits behind it.
void TestPowerSync::missingOrderIsAFailure()
{
    // Only O1 has an order row; both gone rows point at an order that does not exist.
    awaitTask(f.db->insert(f.db->orders(), makeOrder(QStringLiteral("O1"), QStringLiteral("NGN"))));
    f.enqueue(QStringLiteral("marketplace_checkout"), QStringLiteral("INSERT"), QStringLiteral("gone"), "{}");
    f.enqueue(QStringLiteral("marketplace_checkout"), QStringLiteral("INSERT"), QStringLiteral("O1"), "{}");
    f.enqueue(QStringLiteral("marketplace_checkout"), QStringLiteral("INSERT"), QStringLiteral("gone"), "{}");
    f.enqueue(QStringLiteral("suppliers"), QStringLiteral("INSERT"), QStringLiteral("P"), R"({"name":"Zed"})");
    QVERIFY(!f.push());

    // Only the sale that exists was sent.
    const auto sales = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"));
    QCOMPARE(sales.size(), 1);
    // The only sale sent has body id O1, the one rebuilt from an existing order row.
    QCOMPARE(QString::fromStdString(Json::parse(sales[0].body.toStdString())["id"].get<std::string>()), QStringLiteral("O1"));
    // The supplier queued after the sales still went out: a missing order does not end the run.
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/suppliers")), 1);
    const auto rows = f.queue();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].recordId, QStringLiteral("gone"));
    QCOMPARE(rows[1].recordId, QStringLiteral("gone"));
    // Only one failure: the second gone row waits behind the first and is not reported on its own.
    QCOMPARE(f.sync->syncFailures().size(), 1);
    const SyncFailureItem failure = f.sync->syncFailures()[0];
    QCOMPARE(failure.readableTitle(), QStringLiteral("Order Checkout (gone)"));
    QCOMPARE(failure.error, QStringLiteral("Order gone was not found on this device; the sale was not sent."));

    // Another run reports it again: it never turns into a success by itself.
    QVERIFY(!f.push());
    QCOMPARE(f.queue().size(), 2);
    QCOMPARE(f.sync->syncFailures().size(), 1);
    QCOMPARE(f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout")).size(), 1);
}

void TestPowerSync::holdOrStop_data()
{
    // status is the answer to record A; goesOn says whether record B is still sent in the same
    // run.
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("goesOn");
    // These client-error refusals let the run go on to the other records.
    for (int status : {400, 403, 404, 409, 422})
        QTest::newRow(qPrintable(QString::number(status))) << status << true;
    // 401, 408, 429 and the server errors end the run at the row.
    for (int status : {401, 408, 429, 500, 502, 503})
        QTest::newRow(qPrintable(QString::number(status))) << status << false;
}

// Which refusals let the other records go on and which end the run.
void TestPowerSync::holdOrStop()
{
    QFETCH(int, status);
    QFETCH(bool, goesOn);
    // Paths ending in /A get the status under test; record B is accepted.
    f.backend->onAnything([status](const RecordedRequest& r) {
        return r.path.endsWith(QStringLiteral("/A")) ? FakeResponse{status, R"({"status":"error","message":"no"})"}
                                                     : FakeResponse{200, kOk};
    });
    f.enqueue(QStringLiteral("staff"), QStringLiteral("UPDATE"), QStringLiteral("A"), R"({"role":"ADMIN"})");
    f.enqueue(QStringLiteral("staff"), QStringLiteral("UPDATE"), QStringLiteral("B"), R"({"role":"CASHIER"})");
    QVERIFY(!f.push());
    // B's PUT went out only when the run went on.
    QCOMPARE(f.backend->count(QStringLiteral("PUT"), QStringLiteral("/api/staff/B")), goesOn ? 1 : 0);
    // The queue holds only A when B was sent, and A then B otherwise; either way A is first.
    QCOMPARE(f.queue().size(), goesOn ? 1 : 2);
    QCOMPARE(f.queue()[0].recordId, QStringLiteral("A"));
    // For a 401 this also signs in again before counting the failure.
    expectFailureOfSession(status);
}

// With the backend stopped, no answer can come at all. The run ends at the first row and both rows
// stay in order. The one failure is logged twice: once as the exception, and once with the row's
// action, table and record id.
void TestPowerSync::transportFailureKeepsRowFirst()
{
    f.enqueue(QStringLiteral("staff"), QStringLiteral("DELETE"), QStringLiteral("T1"), "{}");
    f.enqueue(QStringLiteral("staff"), QStringLiteral("DELETE"), QStringLiteral("T2"), "{}");
    f.backend->stop();
    QVERIFY(!f.push());
    QCOMPARE(f.queue().size(), 2);
    QCOMPARE(f.queue()[0].recordId, QStringLiteral("T1"));
    QCOMPARE(f.sync->syncFailures().size(), 1);
    // The text comes from the transport layer, so only its presence is checked.
    QVERIFY(!f.sync->syncFailures()[0].error.isEmpty());
    QCOMPARE(f.logCount(QStringLiteral("Failed to sync queue item 1: Exception: ")), 1);
    QCOMPARE(f.logCount(QStringLiteral("Failed to sync queue item 1 (Action: DELETE, Table: staff, RecordId: T1), Error: ")), 1);
}

// An answer that comes after the client's time-out counts as a transport
// failure: the run ends and the row is sent again by the next run.
void TestPowerSync::timeOutKeepsRowFirst()
{
    // Sets the client's first time-out to 300 ms and leaves the second unset. The answers below
    // wait 1500 ms, five times longer.
    ApiClient::setTimeoutsForTests(std::chrono::milliseconds(300), std::nullopt);
    f.backend->onAnything([](const RecordedRequest&) {
        FakeResponse r{200, kOk};
        r.delay = std::chrono::milliseconds(1500);
        return r;
    });
    f.enqueue(QStringLiteral("locations"), QStringLiteral("DELETE"), QStringLiteral("O1"), "{}");
    f.enqueue(QStringLiteral("locations"), QStringLiteral("DELETE"), QStringLiteral("O2"), "{}");
    QVERIFY(!f.push());
    // The run ended after the first request timed out, so O2 was never sent.
    QCOMPARE(f.backend->requests().size(), 1);
    QCOMPARE(f.queue().size(), 2);
    QCOMPARE(f.sync->syncFailures().size(), 1);
    QCOMPARE(f.sync->syncFailures()[0].error, QStringLiteral("request timed out"));
    // The time-outs are set on ApiClient itself, not on this fixture, so they are reset before the
    // next push and before later slots.
    ApiClient::setTimeoutsForTests(std::nullopt, std::nullopt);
    // Replaces the delayed handler, so the next push is answered at once and sends both rows.
    answerAll(200, kOk);
    QVERIFY(f.push());
    QCOMPARE(f.queue().size(), 0);
}

void TestPowerSync::signedOutDoesNothing()
{
    // A 500 makes the first push fail and leaves T1 queued with one failure.
    answerAll(500, R"({"status":"error","message":"down"})");
    f.enqueue(QStringLiteral("staff"), QStringLiteral("DELETE"), QStringLiteral("T1"), "{}");
    QVERIFY(!f.push());
    QCOMPARE(f.sync->syncFailures().size(), 1);
    // Clears both the recorded requests and the captured log, so the checks below see only the
    // signed-out push.
    f.backend->clearLog();
    f.log.clear();
    SessionManager::clearSession();
    QVERIFY(!SessionManager::isLoggedIn());
    // While signed out, the push returns true without doing anything: one log line, no request,
    // and the row kept.
    QVERIFY(f.push());
    QCOMPARE(f.log, QStringList{QStringLiteral("Skipping processSyncQueue: User is not logged in.")});
    QCOMPARE(f.backend->requests().size(), 0);
    QCOMPARE(f.queue().size(), 1);
    // The failure belongs to the session whose row it is: none is shown
    // while signed out, and it is back when that session signs in again.
    QVERIFY(f.sync->syncFailures().isEmpty());
    SyncFixture::signIn();
    QCOMPARE(f.sync->syncFailures().size(), 1);
    QCOMPARE(f.sync->syncFailures()[0].recordId, QStringLiteral("T1"));
}

// A local media file is uploaded before the listing is sent; the uploaded URL
// replaces it in the request and in the local row, whose updated_at stays.
void TestPowerSync::mediaUpload()
{
    // Only files inside the program's media folder are uploaded.
    QVERIFY(QDir().mkpath(MediaUploadMap::mediaFolder()));
    // The file lies inside MediaUploadMap::mediaFolder(), so it qualifies for upload.
    const QString file = QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("photo.png"));
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write("PNGDATA");
    out.close();
    // The upload answers 200 with the new URL; every other request keeps init's success.
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business/media/upload"), 200,
                  R"({"status":"success","url":"https://cdn/new.png"})");
    // A fixed stamp lets the slot check that rewriting the URL leaves updated_at as it was.
    const QDateTime stamp(QDate(2026, 2, 1), QTime(8, 0, 0));
    ListingsCompanion row = ListingsCompanion::insert(QStringLiteral("L1"), QStringLiteral("b1"), QStringLiteral("PRODUCT"),
                                                      QStringLiteral("FIXED"), QStringLiteral("Rice"), 100.0,
                                                      QStringLiteral("[]"), stamp, stamp);
    awaitTask(f.db->insert(f.db->listings(), row));
    // media_urls is a JSON string that itself holds a JSON array: one remote URL to keep and one
    // local path to upload.
    const Json media = Json::array({"https://cdn/old.png", file.toStdString()});
    Json payload = Json::object();
    payload["media_urls"] = media.dump();
    f.enqueue(QStringLiteral("listings"), QStringLiteral("UPDATE"), QStringLiteral("L1"),
              QByteArray::fromStdString(payload.dump()));
    QVERIFY(f.push());
    const auto uploads = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/business/media/upload"));
    QCOMPARE(uploads.size(), 1);
    // The upload is multipart, with a single part named file holding the file's bytes.
    QCOMPARE(uploads[0].parts.size(), 1);
    QCOMPARE(uploads[0].parts[0].name, QStringLiteral("file"));
    QCOMPARE(uploads[0].parts[0].content, QByteArray("PNGDATA"));
    // In the PUT, the local path is replaced in place by the returned URL, and the remote URL
    // stays first.
    const QByteArray expected = R"({"media_urls":"[\"https://cdn/old.png\",\"https://cdn/new.png\"]"})";
    QCOMPARE(f.backend->requestsTo(QStringLiteral("PUT"), QStringLiteral("/api/listings/L1"))[0].body, expected);
    const auto stored = awaitTask(f.db->selectSingle(f.db->listings()));
    // The stored row gets the same list, written as a plain JSON array.
    QCOMPARE(stored->mediaUrls, QStringLiteral(R"(["https://cdn/old.png","https://cdn/new.png"])"));
    QCOMPARE(stored->updatedAt, stamp);
}

// The upload here is answered with 201 and a URL, and the slot expects it to count as failed. The
// push fails before the listing is posted, and the row stays queued.
void TestPowerSync::mediaUploadFailure()
{
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business/media/upload"), 201,
                  R"({"status":"success","url":"https://cdn/new.png"})");
    QVERIFY(QDir().mkpath(MediaUploadMap::mediaFolder()));
    const QString path = QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("photo.png"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PNGDATA");
    file.close();
    Json payload = Json::object();
    payload["name"] = "Rice";
    payload["media_urls"] = Json::array({path.toStdString()}).dump();
    f.enqueue(QStringLiteral("listings"), QStringLiteral("INSERT"), QStringLiteral("L1"),
              QByteArray::fromStdString(payload.dump()));
    QVERIFY(!f.push());
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/business/media/upload")), 1);
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/listings")), 0);
    // The error names the local path, and the same text follows "Failed to upload local media:" in
    // the log.
    const QString error = QStringLiteral("Exception: Media upload failed for ") + path;
    QCOMPARE(f.sync->syncFailures()[0].error, error);
    // The title falls back to the payload's name, Rice.
    QCOMPARE(f.sync->syncFailures()[0].readableTitle(), QStringLiteral("Product/Service (Rice)"));
    QVERIFY(f.log.contains(QStringLiteral("Failed to upload local media: ") + error));
    QCOMPARE(f.queue().size(), 1);
}

void TestPowerSync::refusalForGoodLetsTheSaleThrough_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("media");     // "file", "missing", "outside" (a file outside the media folder) or ""
    QTest::addColumn<QString>("path");      // where the faulty row's answer comes from
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<QString>("error");     // "%1" stands for the media file

    const QString upload = QStringLiteral("/api/business/media/upload");
    // %1 is filled with the file's path by the slot before comparing.
    const QString media = QStringLiteral("Exception: Media upload failed for %1");
    // A 413 refuses the upload for good, so the run goes on to the sale.
    QTest::newRow("upload refused, 413") << "listings" << "INSERT" << "file" << upload << 413
                                         << QByteArray(R"({"status":"error","message":"File too large"})") << true << media;
    // A 200 whose body has no url also counts as a failed upload, refused for good.
    QTest::newRow("upload answered without a URL") << "listings" << "UPDATE" << "file" << upload << 200
                                                   << QByteArray(R"({"status":"error"})") << true << media;
    // With no file at the path, nothing is uploaded, and the error names the missing file.
    QTest::newRow("media file gone") << "listings" << "INSERT" << "missing" << upload << 200
                                     << QByteArray(R"({"status":"success","url":"https://cdn/x.png"})") << true
                                     << QStringLiteral("Media file not found: %1");
    // A file outside the media folder is not uploaded although it exists, and the row gets the
    // upload-failed text.
    QTest::newRow("file outside the media folder") << "listings" << "INSERT" << "outside" << upload << 200
                                                   << QByteArray(R"({"status":"success","url":"https://cdn/x.png"})")
                                                   << true << media;
    // A 500 or a 429 on the upload may pass later, so the run ends before the sale.
    QTest::newRow("upload failed, 500") << "listings" << "INSERT" << "file" << upload << 500
                                        << QByteArray(R"({"status":"error","message":"disk full"})") << false << media;
    QTest::newRow("upload, too many requests") << "listings" << "INSERT" << "file" << upload << 429
                                             << QByteArray(R"({"status":"error"})") << false << media;
    // A ledger entry refused inside a 200 answer is a refusal for good.
    QTest::newRow("ledger entry refused inside a 200")
        << "inventory_ledger" << "INSERT" << "" << "/api/sync/push" << 200
        << QByteArray(R"({"status":"success","failed":1,"failed_entries":[{"error":"Unknown listing"}]})") << true
        << QStringLiteral("Unknown listing");
    QTest::newRow("ledger push failed, 500") << "inventory_ledger" << "INSERT" << "" << "/api/sync/push" << 500
                                             << QByteArray(R"({"status":"error","message":"try later"})") << false
                                             << kNotConfirmed;
    // A 404 HTML page is a refusal for good with Invalid response format; the 502 HTML page in the
    // next row may pass and gets kNotConfirmed.
    QTest::newRow("settings refused with an HTML page")
        << "business_settings" << "UPDATE" << "" << "/api/business/settings" << 404
        << QByteArray("<html><body>Not Found</body></html>") << true << QStringLiteral("Invalid response format");
    QTest::newRow("settings, HTML gateway error")
        << "business_settings" << "UPDATE" << "" << "/api/business/settings" << 502
        << QByteArray("<html><body>Bad Gateway</body></html>") << false << kNotConfirmed;
}

// A change refused for good is reported and holds back only the later
// changes of its own record: the sale queued behind it still reaches the
// backend. A failure that may pass (no answer, a 5xx, 429) ends the run with
// the row first, as before.
void TestPowerSync::refusalForGoodLetsTheSaleThrough()
{
    QFETCH(QString, table);
    QFETCH(QString, action);
    QFETCH(QString, media);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    QFETCH(bool, goesOn);
    QFETCH(QString, error);

    // Only files inside the program's media folder may be uploaded.
    const QString file = media == QLatin1String("outside")
        ? f.dir->filePath(QStringLiteral("photo.png"))
        : QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("photo.png"));
    // Removes any file left by an earlier row, so the missing case truly has no file and the
    // others start from an empty path.
    QFile::remove(file);
    // Only the file and outside rows write the bytes. The QFile closes when out leaves this block,
    // before the push reads the file.
    if (media == QLatin1String("file") || media == QLatin1String("outside")) {
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("PNGDATA");
    }
    // Settings are sent with PUT; the upload and ledger paths take POST.
    const QString method = path.endsWith(QLatin1String("settings")) ? QStringLiteral("PUT") : QStringLiteral("POST");
    f.backend->on(method, path, [status, answer](const RecordedRequest&) {
        FakeResponse r{status, answer};
        // An HTML answer is labelled text/html, so the client receives a page rather than JSON.
        if (answer.startsWith('<'))
            r.contentType = QStringLiteral("text/html");
        return r;
    });
    Json first = Json::object();
    first["name"] = "first";
    // Only rows with a media kind get media_urls, holding a remote URL and the local path.
    if (!media.isEmpty())
        first["media_urls"] = Json::array({"https://cdn/old.png", file.toStdString()}).dump();
    const QString record = QStringLiteral("R1");
    f.enqueue(table, action, record, QByteArray::fromStdString(first.dump()));
    // A later change of the same record, and a sale of the counter.
    f.enqueue(table, table == QLatin1String("listings") ? QStringLiteral("UPDATE") : action, record,
              R"({"name":"second"})");
    // The order row for O1 lets the sale be built; the sale is queued last, behind both changes of
    // R1.
    awaitTask(f.db->insert(f.db->orders(), makeOrder(QStringLiteral("O1"), QStringLiteral("NGN"))));
    f.enqueue(QStringLiteral("marketplace_checkout"), QStringLiteral("INSERT"), QStringLiteral("O1"), "{}");

    // Every row fails at R1, so the push returns false whether or not the run goes on.
    QVERIFY(!f.push());
    QCOMPARE(f.sync->syncFailures().size(), 1);
    const SyncFailureItem& failure = f.sync->syncFailures()[0];
    QCOMPARE(failure.targetTable, table);
    QCOMPARE(failure.recordId, record);
    // The expected error is the row's text, with %1 replaced by the file path where the text has
    // one.
    QCOMPARE(failure.error, error.contains(QLatin1String("%1")) ? error.arg(file) : error);
    // The sale reaches the backend only when the refusal was for good.
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout")), goesOn ? 1 : 0);
    // An upload request is made only when a file exists inside the media folder.
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/business/media/upload")),
             media == QLatin1String("file") ? 1 : 0);
    // No request may carry the second change of R1; in every case it waits behind the refused
    // first change.
    for (const RecordedRequest& r : f.backend->requests())
        QVERIFY2(!r.body.contains("second"), qPrintable(r.method + u' ' + r.path));
    // The refused row and the later change of its record stay, in order.
    const auto rows = f.queue();
    // Two rows remain when the sale went out, and three when the run ended before it.
    QCOMPARE(rows.size(), goesOn ? 2 : 3);
    QCOMPARE(rows[0].recordId, record);
    QCOMPARE(rows[1].recordId, record);
    // Queue ids rise in enqueue order, so the first change stays ahead of the second.
    QVERIFY(rows[0].id < rows[1].id);
}

void TestPowerSync::discardUndoesTheLocalEffect_data()
{
    QTest::addColumn<LocalChange>("change");
    QTest::addColumn<QString>("table");       // of the record taken back from the backend, if any
    QTest::addColumn<QString>("takenBack");   // its id; empty: the change was undone exactly, nothing taken back
    QTest::addColumn<bool>("exact");          // the local state is as before the change
    QTest::addColumn<bool>("local");          // the change wrote local data beside its queue row

    // Wraps a task of any result type into Task<void>, so repository calls with different results
    // fit the one LocalChange type.
    auto voided = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    // The restock writes a ledger entry of 5 for L1 and raises its stock. The discard removes the
    // entry and restores the total, and listing L1 is also marked to be taken back.
    QTest::newRow("restock") << LocalChange([=](LocalRepository& r) {
        InventoryLedgerCompanion e = InventoryLedgerCompanion::insert(u"E1"_s, u"b1"_s, u"L1"_s, 5, u"RESTOCK"_s,
                                                                      QDateTime::currentDateTime());
        return voided(r.createLedgerEntryWithStock(e));
    }) << u"listings"_s << u"L1"_s << true << true;
    // A created record is removed exactly, and nothing is taken back.
    QTest::newRow("created listing") << LocalChange([=](LocalRepository& r) {
        ListingsCompanion c = ListingsCompanion::insert(u"L2"_s, u"b1"_s, u"PRODUCT"_s, u"FIXED"_s, u"Beans"_s, 900.0,
                                                        u"[]"_s, QDateTime::currentDateTime(), QDateTime::currentDateTime());
        return voided(r.createListing(c));
    }) << QString() << QString() << true << true;
    QTest::newRow("created category") << LocalChange([=](LocalRepository& r) {
        CategoriesCompanion c;
        c.id = u"K2"_s;
        c.businessId = u"b1"_s;
        c.name = u"Drinks"_s;
        c.slug = u"drinks"_s;
        return voided(r.createCategory(c));
    }) << QString() << QString() << true << true;
    QTest::newRow("created staff") << LocalChange([=](LocalRepository& r) {
        StaffCompanion c;
        c.id = u"T2"_s;
        c.userId = u""_s;
        c.businessId = u"b1"_s;
        c.role = u"STAFF"_s;
        c.permissions = u"[]"_s;
        return voided(r.createStaff(c));
    }) << QString() << QString() << true << true;
    QTest::newRow("created customer") << LocalChange([=](LocalRepository& r) {
        LocalBusinessCustomer c;
        c.id = u"C2"_s;
        c.businessId = u"b1"_s;
        c.name = u"Ada"_s;
        c.createdAt = QDateTime::currentDateTime();
        c.updatedAt = c.createdAt;
        return voided(r.insertBusinessCustomer(c));
    }) << QString() << QString() << true << true;
    // A deleted supplier comes back, and it is also taken back from the backend, with P1 in the
    // suppliers refetch list.
    QTest::newRow("deleted supplier") << LocalChange([=](LocalRepository& r) { return voided(r.deleteSupplier(u"P1"_s)); })
                                      << u"suppliers"_s << u"P1"_s << true << true;
    // Resending an invitation writes only its queue row, so local is false.
    QTest::newRow("invitation resend") << LocalChange([=](LocalRepository& r) {
        return voided(r.enqueueStaffResend(u"new@example.org"_s));
    }) << QString() << QString() << true << false;
    // The earlier values are not kept: the record is taken back from the
    // backend at the next pull.
    QTest::newRow("renamed category") << LocalChange([=](LocalRepository& r) {
        // The update holds only the new name. The old name Food is not kept, so exact is false and
        // K1 is taken back.
        CategoriesCompanion c;
        c.name = u"Food and drink"_s;
        return voided(r.updateCategory(u"K1"_s, c));
    }) << u"categories"_s << u"K1"_s << false << true;
}

// A change the backend refused, discarded from the failure list, leaves the
// local data as before the change: a restock's entry goes and the listing's
// total goes back; a created record goes; a deleted one comes back. What
// cannot be undone exactly is taken back from the backend. (A sale is never
// discarded: discardKeepsASale.)
void TestPowerSync::discardUndoesTheLocalEffect()
{
    QFETCH(LocalChange, change);
    QFETCH(QString, table);
    QFETCH(QString, takenBack);
    QFETCH(bool, exact);
    QFETCH(bool, local);
    // Stores b1 as the businessId preference, matching the business of the records seeded below.
    SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b1"));
    // The data as pulled before the change.
    const QDateTime pulled = QDateTime::currentDateTime().addDays(-1);
    // Data stamped a day back, as pulled before the change: listing L1 with stock 38, category K1
    // named Food, and supplier P1 named Acme.
    ListingsCompanion listing = ListingsCompanion::insert(u"L1"_s, u"b1"_s, u"PRODUCT"_s, u"FIXED"_s, u"Rice"_s, 2000.0,
                                                          u"[]"_s, pulled, pulled);
    // The restock row adds 5, so the stock is 43 after the change and must be 38 again after the
    // discard.
    listing.totalQuantityBought = 38;
    awaitTask(f.db->insert(f.db->listings(), listing));
    CategoriesCompanion category;
    category.id = u"K1"_s;
    category.businessId = u"b1"_s;
    category.name = u"Food"_s;
    category.slug = u"food"_s;
    category.createdAt = pulled;
    category.updatedAt = pulled;
    awaitTask(f.db->insert(f.db->categories(), category));
    SuppliersCompanion supplier;
    supplier.id = u"P1"_s;
    supplier.businessId = u"b1"_s;
    supplier.name = u"Acme"_s;
    supplier.createdAt = pulled;
    supplier.updatedAt = pulled;
    awaitTask(f.db->insert(f.db->suppliers(), supplier));
    // Order O1 is part of the snapshot, so any change the discard made to it would show in the
    // comparison.
    awaitTask(f.db->insert(f.db->orders(), makeOrder(u"O1"_s, u"NGN"_s)));
    // Snapshot of every table except the queue, taken before the change.
    const QStringList before = localState(f.db);

    LocalRepository repository(f.db);
    awaitTask(change(repository));
    // The change must alter local data exactly when local is true. The resend adds only a queue
    // row, which the snapshot leaves out.
    QCOMPARE(localState(f.db) != before, local);
    // A 422 refuses the row for good, so the run lists one failure and keeps the row.
    answerAll(422, R"({"status":"error","message":"Refused"})");
    QVERIFY(!f.push());
    QCOMPARE(f.sync->syncFailures().size(), 1);
    // queueId links the failure to its queue row, and it is the handle that discardQueuedChange
    // takes.
    const qint64 queueId = f.sync->syncFailures()[0].queueId;

    // The discard returns true and removes both the queue row and its failure.
    QVERIFY(awaitTask(f.sync->discardQueuedChange(queueId, SyncQueueOwners::current())));
    QVERIFY(f.queue().isEmpty());
    QVERIFY(f.sync->syncFailures().isEmpty());
    if (exact)
        QCOMPARE(localState(f.db), before);
    // Reads the refetch list for the record's table, or for listings when nothing is taken back.
    const QString refetch = SessionManager::preferences()
                                ->value(PowerSyncService::refetchKey(table.isEmpty() ? u"listings"_s : table))
                                .toString();
    if (takenBack.isEmpty()) {
        // Nothing taken back: the listings list holds no quoted id starting with L.
        QVERIFY2(!refetch.contains(u"\"L"_s), qPrintable(refetch));
    } else {
        // Taken back: the record's updated_at is 0 and its quoted id is in the refetch list.
        QCOMPARE(updatedAt(f.db, table, takenBack), std::optional<qint64>(0));
        QVERIFY2(refetch.contains(u"\""_s + takenBack + u"\""_s), qPrintable(refetch));
    }
    // Nothing of it is sent any more.
    f.backend->clearLog();
    // With the queue empty, a push succeeds without sending any request.
    QVERIFY(f.push());
    QCOMPARE(f.backend->requests().size(), 0);
}

// The queue row and the undoing of its effect commit together: when the
// undoing fails, the row stays queued and the stock as it was.
void TestPowerSync::discardIsOneTransaction()
{
    SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b1"));
    ListingsCompanion listing = ListingsCompanion::insert(u"L1"_s, u"b1"_s, u"PRODUCT"_s, u"FIXED"_s, u"Rice"_s, 2000.0,
                                                          u"[]"_s, QDateTime::currentDateTime(),
                                                          QDateTime::currentDateTime());
    listing.totalQuantityBought = 38;
    awaitTask(f.db->insert(f.db->listings(), listing));
    LocalRepository repository(f.db);
    // The restock of 5 raises L1's stock from 38 to 43 and queues its ledger entry.
    awaitTask(repository.createLedgerEntryWithStock(
        InventoryLedgerCompanion::insert(u"E1"_s, u"b1"_s, u"L1"_s, 5, u"RESTOCK"_s, QDateTime::currentDateTime())));
    // The entry is refused for good, so it lands on the failure list with its queue id.
    answerAll(422, R"({"status":"error","message":"Refused"})");
    QVERIFY(!f.push());
    // value(0) returns a default-constructed item when the list is empty, so the check below fails
    // instead of indexing out of range.
    const qint64 queueId = f.sync->syncFailures().value(0).queueId;
    QVERIFY(queueId > 0);
    // The trigger aborts any delete of a ledger row, so the discard's step that removes entry E1
    // fails midway.
    awaitTask(f.db->run([](DatabaseExecutor& ex) {
        ex.execute(u"CREATE TRIGGER keep_entries BEFORE DELETE ON inventory_ledger BEGIN SELECT RAISE(ABORT, 'kept'); END;"_s);
        return 0;
    }));
    // The discard must throw out of awaitTask; failed records that it did.
    bool failed = false;
    try {
        awaitTask(f.sync->discardQueuedChange(queueId, SyncQueueOwners::current()));
    } catch (const std::exception&) {
        failed = true;
    }
    QVERIFY(failed);
    // The rollback keeps the queue row, its failure, the stock of 43 and the one ledger entry.
    QCOMPARE(f.queue().size(), 1);
    QCOMPARE(f.sync->syncFailures().size(), 1);
    const auto rows = awaitTask(f.db->select(f.db->listings()));
    QCOMPARE(rows.value(0).totalQuantityBought, qint64(43));
    QCOMPARE(awaitTask(f.db->select(f.db->inventoryLedger())).size(), 1);
}

// Every row answers with an empty body. The 2xx rows must count as accepted, and the 5xx rows as
// not confirmed.
void TestPowerSync::emptyAnswerOfA2xxIsSuccess_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("ok");
    QTest::newRow("update, 204") << "listings" << "UPDATE" << "PUT" << "/api/listings/R1" << 204 << true;
    QTest::newRow("delete, 204") << "staff" << "DELETE" << "DELETE" << "/api/staff/R1" << 204 << true;
    QTest::newRow("create, 201") << "categories" << "INSERT" << "POST" << "/api/categories" << 201 << true;
    QTest::newRow("settings, 204") << "business_settings" << "UPDATE" << "PUT" << "/api/business/settings" << 204 << true;
    // The ledger endpoint also accepts a 200 with no body, although its other answers carry
    // counts.
    QTest::newRow("ledger, 200") << "inventory_ledger" << "INSERT" << "POST" << "/api/sync/push" << 200 << true;
    QTest::newRow("sale, 201") << "marketplace_checkout" << "INSERT" << "POST" << "/api/marketplace/checkout" << 201 << true;
    QTest::newRow("update, 500") << "listings" << "UPDATE" << "PUT" << "/api/listings/R1" << 500 << false;
    QTest::newRow("settings, 503") << "business_settings" << "UPDATE" << "PUT" << "/api/business/settings" << 503 << false;
}

// A 2xx answer without a body is the backend's acceptance; without a 2xx
// an empty body is still a failure.
void TestPowerSync::emptyAnswerOfA2xxIsSuccess()
{
    QFETCH(QString, table);
    QFETCH(QString, action);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(bool, ok);
    answerAll(status, QByteArray());
    // A sale needs an order row, so the sale row uses O1 together with its order; the other rows
    // use R1.
    const QString record = table == QLatin1String("marketplace_checkout") ? QStringLiteral("O1") : QStringLiteral("R1");
    if (table == QLatin1String("marketplace_checkout"))
        awaitTask(f.db->insert(f.db->orders(), makeOrder(record, QStringLiteral("NGN"))));
    f.enqueue(table, action, record, R"({"name":"A"})");
    // A second row, supplier P9, is sent only when the first row succeeds.
    f.enqueue(QStringLiteral("suppliers"), QStringLiteral("DELETE"), QStringLiteral("P9"), "{}");
    QCOMPARE(f.push(), ok);
    // The row under test is sent exactly once.
    QCOMPARE(f.backend->count(method, path), 1);
    // On failure both rows stay, with P9 unsent.
    QCOMPARE(f.queue().size(), ok ? 0 : 2);
    if (ok) {
        QVERIFY(f.sync->syncFailures().isEmpty());
    } else {
        QCOMPARE(f.sync->syncFailures().size(), 1);
        QCOMPARE(f.sync->syncFailures()[0].error, kNotConfirmed);
    }
}

void TestPowerSync::successCutShortKeepsTheRow_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::newRow("sale") << "marketplace_checkout" << "INSERT" << "POST" << "/api/marketplace/checkout";
    QTest::newRow("update") << "listings" << "UPDATE" << "PUT" << "/api/listings/R1";
    QTest::newRow("create") << "categories" << "INSERT" << "POST" << "/api/categories";
}

// A success whose body is cut short (the connection closes mid-answer) is
// no answer: the row stays first in the queue, the run ends, and the row is
// sent again by the next run, which is answered whole.
void TestPowerSync::successCutShortKeepsTheRow()
{
    QFETCH(QString, table);
    QFETCH(QString, action);
    QFETCH(QString, method);
    QFETCH(QString, path);
    // What arrives before the cut reads as a whole success: only the
    // connection's end says that the answer is incomplete.
    const QByteArray head = R"({"status":"success","message":"stored","data":{"id":"R1"}})";
    // Pads head, which is complete JSON by itself, with 64 spaces. With cutAfter at head.size(),
    // the connection closes 64 bytes before the body's end.
    const QByteArray body = head + QByteArray(64, ' ');
    f.backend->on(method, path, [body, head](const RecordedRequest&) {
        FakeResponse r{200, body};
        r.cutAfter = head.size();
        return r;
    });
    // As in the empty-answer slot, a sale uses O1 with an order row, and the other rows use R1.
    const QString record = table == QLatin1String("marketplace_checkout") ? QStringLiteral("O1") : QStringLiteral("R1");
    if (table == QLatin1String("marketplace_checkout"))
        awaitTask(f.db->insert(f.db->orders(), makeOrder(record, QStringLiteral("NGN"))));
    f.enqueue(table, action, record, R"({"name":"A"})");
    f.enqueue(QStringLiteral("suppliers"), QStringLiteral("DELETE"), QStringLiteral("P9"), "{}");

    // The cut answer fails the push and ends the run.
    QVERIFY(!f.push());
    QCOMPARE(f.backend->count(method, path), 1);
    // The run ended at the row: the later row was not sent.
    QCOMPARE(f.backend->count(QStringLiteral("DELETE"), QStringLiteral("/api/suppliers/P9")), 0);
    const auto rows = f.queue();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].recordId, record);

    // The second run gets the same body whole, on the same method and path.
    f.backend->on(method, path, 200, body);
    QVERIFY(f.push());
    // Two requests in all for the row: the cut one and the full one.
    QCOMPARE(f.backend->count(method, path), 2);
    QVERIFY(f.queue().isEmpty());
}

// A push requested while one runs is run once more after it (the running
// one read the queue before the new row existed), and the caller gets that
// later run's result; no row is ever sent twice.
void TestPowerSync::requestDuringRunIsRunAfterIt()
{
    // Each answer is held back 300 ms, so the second call arrives while the first run is still
    // waiting.
    f.backend->onAnything([](const RecordedRequest&) {
        FakeResponse r{200, kOk};
        r.delay = std::chrono::milliseconds(300);
        return r;
    });
    f.enqueue(QStringLiteral("categories"), QStringLiteral("UPDATE"), QStringLiteral("K1"), R"({"name":"A"})");
    // Both stay empty until each call's result arrives; the coroutines write them when they
    // finish.
    std::optional<bool> first, second;
    auto firstRun = [&]() -> QCoro::Task<void> { first = co_await f.sync->processSyncQueue(); };
    // The task is kept alive in firstTask and never awaited here; first is set when its run ends,
    // which the QTRY below waits for.
    auto firstTask = firstRun();
    // Waits until the first run has sent K1, so K2 is queued only after that run read the queue.
    QTRY_VERIFY_WITH_TIMEOUT(f.backend->requests().size() == 1, 10000);
    f.enqueue(QStringLiteral("categories"), QStringLiteral("UPDATE"), QStringLiteral("K2"), R"({"name":"B"})");
    auto secondRun = [&]() -> QCoro::Task<void> { second = co_await f.sync->processSyncQueue(); };
    auto secondTask = secondRun();
    // Both calls end with true.
    QTRY_VERIFY_WITH_TIMEOUT(first.has_value() && second.has_value(), 20000);
    QVERIFY(*first);
    QVERIFY(*second);
    const auto requests = f.backend->requests();
    // Two requests: K1 from the first run and K2 from the run after it, with neither sent twice.
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].path, QStringLiteral("/api/categories/K1"));
    QCOMPARE(requests[1].path, QStringLiteral("/api/categories/K2"));
    QCOMPARE(f.queue().size(), 0);
}

// "Sync Now" awaits the push and then reads the failure list: both must
// describe the same run, even when another request has already started the
// next run by the time the waiting caller resumes.
void TestPowerSync::waitingCallerGetsFailuresOfItsOwnRun()
{
    // Every answer is a 500 held back 800 ms, so each run fails at K1 after one request, and a
    // caller can join while it waits.
    f.backend->onAnything([](const RecordedRequest&) {
        FakeResponse r{500, R"({"status":"error","message":"busy"})"};
        r.delay = std::chrono::milliseconds(800);
        return r;
    });
    f.enqueue(QStringLiteral("categories"), QStringLiteral("UPDATE"), QStringLiteral("K1"), R"({"name":"A"})");
    // Records each caller's result and the failure list it reads right after resuming.
    struct Seen {
        std::optional<bool> result;
        QList<SyncFailureItem> failures;
    } first, syncNow, last;
    // The list is read with no wait after the result, so it must still belong to the caller's own
    // run.
    auto caller = [this](Seen* seen) -> QCoro::Task<void> {
        seen->result = co_await f.sync->processSyncQueue();
        seen->failures = f.sync->syncFailures();
    };
    auto firstTask = caller(&first);
    // Blocks until the first run's request has arrived at the backend.
    QVERIFY(f.backend->waitForRequests(1, 10000));
    // Waits for the run after the one under way.
    auto syncNowTask = caller(&syncNow);
    QVERIFY(f.backend->waitForRequests(2, 20000));
    // Arrives while that second run is under way: a third run follows it at
    // once.
    auto lastTask = caller(&last);
    QTRY_VERIFY_WITH_TIMEOUT(first.result && syncNow.result && last.result, 30000);
    // Three runs of one request each: the first, the one syncNow waited for, and the one last
    // started.
    QCOMPARE(f.backend->requests().size(), 3);
    // Each caller sees false and a list of one failure, the K1 row with kNotConfirmed.
    for (const Seen* seen : {&first, &syncNow, &last}) {
        QCOMPARE(*seen->result, false);
        QCOMPARE(seen->failures.size(), 1);
        QCOMPARE(seen->failures[0].toString(), QStringLiteral("categories (UPDATE): ") + kNotConfirmed);
    }
}

// Connectivity reports arrive on the plugin's channel; a report that says
// online starts a push, one that says "none" does not.
void TestPowerSync::connectivityStartsPush()
{
    // A local messenger carries the platform messages. PlatformChannels is pointed at it here and
    // reset before it goes out of scope.
    engine::BinaryMessenger messenger;
    PlatformChannels::setMessenger(&messenger);
    Connectivity::instance()->listen();
    // Connectivity starts listening on its channel, and the engine subscribes to its reports.
    f.sync->initializeConnectivityListener();
    f.enqueue(QStringLiteral("categories"), QStringLiteral("DELETE"), QStringLiteral("K1"), "{}");
    // Sends a changed call carrying the list of connection kinds; the reply callback ignores the
    // answer.
    auto report = [&](const QStringList& kinds) {
        messenger.send(QStringLiteral("connectivity/status"), engine::MethodCall{QStringLiteral("changed"), kinds},
                       [](bool, QVariant, QString, QString) {});
    };
    // A list holding only none must start nothing, so no request is made within 300 ms.
    report({QStringLiteral("none")});
    QTest::qWait(300);
    QCOMPARE(f.backend->requests().size(), 0);
    // A list holding wifi beside none counts as online and starts the push.
    report({QStringLiteral("none"), QStringLiteral("wifi")});
    QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 0, 10000);
    // The unforced pull starts too (its own tests are in tst_pull).
    QTRY_VERIFY_WITH_TIMEOUT(!f.sync->isSyncing(), 10000);
    QCOMPARE(f.backend->count(QStringLiteral("DELETE"), QStringLiteral("/api/categories/K1")), 1);
    // Exactly one online log line for the one online report.
    QCOMPARE(f.logCount(QStringLiteral("Network online detected. Triggering queue processing and remote sync...")), 1);
    // Reset so that nothing sends through the messenger once this slot's stack is gone.
    PlatformChannels::setMessenger(nullptr);
    // Waits for the started push to end (a request during a run is served by
    // the run after it).
    QVERIFY(f.push());
}

// With the engine registered, every local write starts a push. The sale is
// saved while no push runs, so its own request is the only one that can send
// it: a push started before the sale's transaction would find the queue
// without it and leave it there. When the sale reaches the backend, its
// order, item and queue row are already committed: the backend looks into
// the database file through a connection of its own, which sees nothing of a
// transaction that has not committed.
void TestPowerSync::writesStartPushAndSaleArrivesCommitted()
{
    // The database file the engine uses; the handler below opens it again through a read-only
    // connection of its own.
    const QString file = f.dir->filePath(QStringLiteral("vendrova.db"));
    // -1 means the handler has not run. The counter is shared, so the copy the backend keeps and
    // the slot hold the same value, and its store and load are atomic.
    auto seen = std::make_shared<std::atomic<int>>(-1);
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"), [file, seen](const RecordedRequest&) {
        sqlite3* other = nullptr;
        int committed = 0;
        // A separate read-only connection sees only committed data. busy_timeout waits up to 5000
        // ms while the file is locked.
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &other, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(other, 5000);
            // Sums the order row, its item rows and its queue rows for O-9: 1 + 1 + 1 = 3 when all
            // three are committed.
            const char* sql = "SELECT (SELECT count(*) FROM orders WHERE id = 'O-9') + "
                              "(SELECT count(*) FROM order_items WHERE order_id = 'O-9') + "
                              "(SELECT count(*) FROM sync_queue WHERE record_id = 'O-9');";
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(other, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                committed = sqlite3_column_int(stmt, 0);
            sqlite3_finalize(stmt);
        }
        // committed stays 0 when the open or the query fails, so such a failure shows as a count
        // below 3.
        sqlite3_close(other);
        seen->store(committed);
        return FakeResponse{200, R"({"status":"success"})"};
    });
    // Registers f.sync as the PowerSyncService that the repository's writes reach.
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    LocalRepository repo(f.db);
    CategoriesCompanion c;
    c.businessId = QStringLiteral("b1");
    c.name = QStringLiteral("Food");
    c.slug = QStringLiteral("food");
    // createCategory returns the new id, which the last checks compare with the id in the POST
    // body.
    const QString id = awaitTask(repo.createCategory(c));
    // The write alone must empty the queue; no push is called before this wait.
    QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 0, 10000);
    // Returns once no push runs any more.
    QVERIFY(f.push());
    const QString orderId = QStringLiteral("O-9");
    // Saves the sale with one sub-order and one item of quantity 3, together with its queue row.
    awaitTask(repo.saveCheckoutLocally(makeOrder(orderId, QStringLiteral("NGN")),
                                       {makeSub(QStringLiteral("S9"), orderId, std::nullopt, std::nullopt)},
                                       {makeItem(QStringLiteral("I9"), orderId, QStringLiteral("S9"), 3)}));
    QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 0, 10000);
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/categories")), 1);
    const auto sales = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/marketplace/checkout"));
    QCOMPARE(sales.size(), 1);
    const Json sale = Json::parse(sales[0].body.toStdString());
    QCOMPARE(QString::fromStdString(sale["id"].get<std::string>()), orderId);
    // Exactly one cart item, I9.
    QCOMPARE(sale["cart_items"].size(), size_t(1));
    // The order, its one item and its queue row.
    QCOMPARE(seen->load(), 3);
    QCOMPARE(QString::fromStdString(Json::parse(f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/categories"))[0].body.toStdString())["id"].get<std::string>()), id);
    // Waits for any push still running before cleanup.
    QVERIFY(f.push());
}

// The repository only announces its queue row; the registered engine pushes
// it. A second engine over the same database (not registered) stays still:
// were it to push too, the row would reach the backend twice.
void TestPowerSync::onlyTheRegisteredEngineStartsThePush()
{
    // A second engine on the same database and preferences, which is never registered.
    auto* spare = new PowerSyncService(f.db, SessionManager::preferences());
    // Counts each finished push run of the spare engine; the count must stay at zero.
    QSignalSpy spareRuns(spare, &PowerSyncService::pushRunFinished);
    // The repository's notifier announces queue changes; one write must give one announcement.
    QSignalSpy announced(LocalRepository::notifier(), &SyncQueueNotifier::queueChanged);
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    QSignalSpy runs(f.sync, &PowerSyncService::pushRunFinished);
    LocalRepository repo(f.db);
    CategoriesCompanion c;
    c.businessId = QStringLiteral("b1");
    c.name = QStringLiteral("Food");
    c.slug = QStringLiteral("food");
    awaitTask(repo.createCategory(c));
    QCOMPARE(announced.count(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 0, 10000);
    // The registered engine finished at least one run.
    QTRY_VERIFY(!runs.isEmpty());
    QVERIFY(f.push());
    QCOMPARE(spareRuns.count(), 0);
    // One POST for the category, so no second engine sent it again.
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/categories")), 1);
    // Deleted by hand, since it was created with new and without a parent.
    delete spare;
}

// A sale the backend refused is never discarded: its order, sub-orders and
// items stay in the sales history and its queue row stays on the failure
// list; the next push sends it again, once.
void TestPowerSync::discardKeepsASale()
{
    SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b1"));
    LocalRepository repository(f.db);
    // Saves sale O2 locally with one sub-order S2 and one item I2 of quantity 2, which queues one
    // checkout row.
    awaitTask(repository.saveCheckoutLocally(makeOrder(u"O2"_s, u"NGN"_s), {makeSub(u"S2"_s, u"O2"_s, {}, {})},
                                             {makeItem(u"I2"_s, u"O2"_s, u"S2"_s, 2)}, false));
    // Every request is refused with a 422, a refusal for good.
    answerAll(422, R"({"status":"error","message":"Listing L-I2 is no longer sold"})");
    QVERIFY(!f.push());
    QCOMPARE(f.sync->syncFailures().size(), 1);
    const SyncFailureItem failure = f.sync->syncFailures()[0];
    QCOMPARE(failure.targetTable, u"marketplace_checkout"_s);
    // discardable() reports false for the sale's failure.
    QVERIFY(!failure.discardable());
    const QStringList before = localState(f.db);

    // A discard requested anyway returns false and changes nothing.
    QVERIFY(!awaitTask(f.sync->discardQueuedChange(failure.queueId, SyncQueueOwners::current())));
    QCOMPARE(localState(f.db), before);
    QCOMPARE(f.queue().size(), 1);
    QCOMPARE(f.sync->syncFailures().size(), 1);
    // The Sales tab's own reading still shows it.
    const SalesHistory::Result history = awaitTask(f.db->run([](DatabaseExecutor& ex) {
        // The sales are read for business b1 only.
        SalesHistory::LocalScope scope;
        scope.businessId = u"b1"_s;
        return SalesHistory::readLocal(ex, scope);
    }));
    QCOMPARE(history.sales.size(), 1);
    // Each sale is listed by its sub-order id, so the one sale is S2.
    QCOMPARE(history.sales[0].id, u"S2"_s);

    f.backend->clearLog();
    answerAll(200, kOk);
    QVERIFY(f.push());
    // After clearLog, the next push sends the sale exactly once.
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/marketplace/checkout"_s), 1);
    QVERIFY(f.queue().isEmpty());
    QVERIFY(f.sync->syncFailures().isEmpty());
}

VENDROVA_TEST_MAIN(TestPowerSync)
#include "tst_power_sync.moc"
