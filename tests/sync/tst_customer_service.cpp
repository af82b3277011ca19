// The business-customer service against the fake backend with a real
// database file: the merge (what it sends, what it stores, that it queues
// nothing, how answers end it), linking a registered user and the user
// search.

#include "sync_fixture.h"

#include "services/customer_service.h"

#include <QSignalSpy>

namespace {

// Every service call in these tests reads this clock, set through Clock::setOverride in init. It
// is built without a zone, so it is local time. A merged customer whose answer lacks created_at or
// updated_at gets exactly this value.
const QDateTime kNow(QDate(2026, 5, 4), QTime(9, 30, 0));

// Builds a row with fixed contact data and total so the first test can compare the request body
// byte for byte. It has no user id, address, voucher or purchase date. createdAt is built without
// a zone, so it is sent as local text with milliseconds and no zone suffix.
LocalBusinessCustomer customer(const QString& id, const QString& businessId, const QString& name)
{
    LocalBusinessCustomer c;
    c.id = id;
    c.businessId = businessId;
    c.userId = QString();
    c.name = name;
    c.phone = QStringLiteral("+2348000000");
    c.email = QStringLiteral("old@example.org");
    c.address = std::nullopt;
    c.totalSpent = 125050.0;
    c.voucherCode = std::nullopt;
    c.voucherBalance = 0;
    c.lastPurchaseDate = std::nullopt;
    c.createdAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    c.updatedAt = c.createdAt;
    return c;
}

// Sorts the ids so comparisons do not depend on the order the database returns rows in. An id
// stored twice would appear twice and fail the comparison.
QStringList ids(const QList<LocalBusinessCustomer>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.id;
    out.sort();
    return out;
}

} // namespace

// One fixture and one service serve each test function. QtTest calls init before each function and
// cleanup after it, so the preference, clock override and service are rebuilt every time.
class TestCustomerService : public QObject {
    Q_OBJECT
    SyncFixture f;
    // Owned by the test object: created in init, deleted and reset in cleanup.
    CustomerService* service = nullptr;

    // Writes straight through the database rather than through the service, so the stored row
    // never reaches the sync queue. Later queue checks therefore count only what the service
    // itself did.
    void store(const LocalBusinessCustomer& c)
    {
        awaitTask(f.db->insert(f.db->businessCustomers(), c));
    }
    // Returns every customer row of every business, which lets tests see that other businesses'
    // rows are untouched.
    QList<LocalBusinessCustomer> stored()
    {
        return awaitTask(f.db->select(f.db->businessCustomers()));
    }
    // Returns an empty optional when no row has the id. Callers check it with QVERIFY before
    // dereferencing, except where the row was stored earlier in the same test.
    std::optional<LocalBusinessCustomer> storedById(const QString& id)
    {
        Query q;
        q.where = f.db->businessCustomers().id.equals(id);
        return awaitTask(f.db->selectSingle(f.db->businessCustomers(), q));
    }

private slots:
    // Order matters here: the business preference and the clock exist before the service is built
    // and before any call reads them.
    void init()
    {
        f.setUp(false);
        // The service reads the current business from this preference at call time;
        // localCustomersAreTheCurrentBusinesses changes it between two calls and sees a different
        // result.
        SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b1"));
        Clock::setOverride([] { return kNow; });
        service = new CustomerService(f.db);
    }
    // The service is deleted before tearDown, because it holds the database that tearDown disposes
    // of.
    void cleanup()
    {
        delete service;
        service = nullptr;
        f.tearDown();
    }

    // Each name_data slot supplies rows to the slot of the same name, and QtTest runs that slot
    // once per row.
    void mergeSendsLocalCustomersAndStoresTheAnswer();
    void mergeWithoutBusiness();
    void mergeAnswers_data();
    void mergeAnswers();
    void secondMergeIsDropped();
    void mergeOfAnEndedSessionGivesWay_data();
    void mergeOfAnEndedSessionGivesWay();
    void localCustomersAreTheCurrentBusinesses();
    void link_data();
    void link();
    void linkDuringMergeWaitsForIt();
    void search_data();
    void search();
    void mergedTimes_data();
    void mergedNumbersOutOfRange_data();
    void mergedNumbersOutOfRange();
    void mergedTimes();
};

// The body lists the current business's customers only, in the fixed key
// order; each returned customer is stored whole (a known one replaced, a new
// one with the defaults of absent members) and nothing is queued.
void TestCustomerService::mergeSendsLocalCustomersAndStoresTheAnswer()
{
    // C9 belongs to another business and must stay out of the request. C3 is sent but absent from
    // the answer, so it must keep its local values.
    store(customer(QStringLiteral("C1"), QStringLiteral("b1"), QStringLiteral("Ada")));
    store(customer(QStringLiteral("C9"), QStringLiteral("b2"), QStringLiteral("Other business")));
    store(customer(QStringLiteral("C3"), QStringLiteral("b1"), QStringLiteral("Not returned")));
    // C1 comes back with every member, including an offset time and a time without a zone. C2
    // carries only id and business id, so each of its other columns shows a default.
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), 200,
                  R"({"success":true,"customers":[
                       {"id":"C1","business_id":"b1","user_id":"U1","name":"Ada L.","phone_number":"+2348111",
                        "email":null,"address":"1 Road","total_spent":250000,"voucher_code":"VC-1","voucher_balance":2500,
                        "last_purchase_date":"2026-04-01T12:00:00Z","created_at":"2026-01-02T03:04:05+01:00",
                        "updated_at":"2026-04-01T12:00:00"},
                       {"id":"C2","business_id":"b1"}]})");
    // The spy counts indicator changes across the whole merge; one change on and one off gives the
    // two checked below.
    QSignalSpy busy(service, &CustomerService::isSyncingChanged);
    awaitTask(service->syncCustomers());

    const auto requests = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"));
    QCOMPARE(requests.size(), 1);
    // The merge request carries the session's bearer token.
    QVERIFY(requests[0].header(QStringLiteral("Authorization")).startsWith(QStringLiteral("Bearer ")));
    // The body lists only business b1's rows, C1 before C3. Each has the same key order and no
    // business_id, user_id or voucher members. A missing address is sent as null, and the
    // whole-number total keeps its decimal point (125050.0).
    const QByteArray expected =
        R"({"customers":[{"id":"C1","name":"Ada","phone_number":"+2348000000","email":"old@example.org","address":null,)"
        R"("total_spent":125050.0,"created_at":"2026-01-02T03:04:05.000"},)"
        R"({"id":"C3","name":"Not returned","phone_number":"+2348000000","email":"old@example.org","address":null,)"
        R"("total_spent":125050.0,"created_at":"2026-01-02T03:04:05.000"}]})";
    QCOMPARE(requests[0].body, expected);

    // A returned customer replaces the stored one whole: user id, name, phone, total and voucher
    // come from the answer, and email null clears the old local email.
    const auto c1 = storedById(QStringLiteral("C1"));
    QVERIFY(c1);
    QCOMPARE(c1->userId, QStringLiteral("U1"));
    QCOMPARE(c1->name, QStringLiteral("Ada L."));
    QCOMPARE(c1->phone, std::optional<QString>(QStringLiteral("+2348111")));
    QCOMPARE(c1->email, std::optional<QString>());
    QCOMPARE(c1->address, std::optional<QString>(QStringLiteral("1 Road")));
    QCOMPARE(c1->totalSpent, 250000.0);
    QCOMPARE(c1->voucherCode, std::optional<QString>(QStringLiteral("VC-1")));
    QCOMPARE(c1->voucherBalance, qint64(2500));
    QCOMPARE(c1->lastPurchaseDate->toUTC(), QDateTime(QDate(2026, 4, 1), QTime(12, 0), Qt::UTC));
    // An explicit offset is honoured: 03:04:05 at +01:00 is 02:04:05 UTC.
    QCOMPARE(c1->createdAt.toUTC(), QDateTime(QDate(2026, 1, 2), QTime(2, 4, 5), Qt::UTC));
    // Without a zone: UTC, whatever the machine's zone (this program runs
    // east of UTC and, as tst_customer_service_west, west of it).
    QCOMPARE(c1->updatedAt.toUTC(), QDateTime(QDate(2026, 4, 1), QTime(12, 0), Qt::UTC));
    // Comparing seconds since epoch checks the same instant regardless of the time spec the stored
    // value carries.
    QCOMPARE(c1->updatedAt.toSecsSinceEpoch(), QDateTime(QDate(2026, 4, 1), QTime(12, 0), Qt::UTC).toSecsSinceEpoch());

    // A customer with only id and business id is still stored. A missing user id and name become
    // empty strings, a missing phone becomes no value, numbers become 0, and both times take the
    // clock.
    const auto c2 = storedById(QStringLiteral("C2"));
    QVERIFY(c2);
    QCOMPARE(c2->userId, QString(""));
    QCOMPARE(c2->name, QString(""));
    QCOMPARE(c2->phone, std::optional<QString>());
    QCOMPARE(c2->totalSpent, 0.0);
    QCOMPARE(c2->voucherBalance, qint64(0));
    QCOMPARE(c2->lastPurchaseDate, std::optional<QDateTime>());
    QCOMPARE(c2->createdAt, kNow);
    QCOMPARE(c2->updatedAt, kNow);

    // Customers absent from the answer are neither deleted nor changed.
    QCOMPARE(storedById(QStringLiteral("C3"))->name, QStringLiteral("Not returned"));
    // C9 of business b2 is still there, and C2 was added by the answer.
    QCOMPARE(ids(stored()), (QStringList{"C1", "C2", "C3", "C9"}));
    // Merged customers come from the backend: nothing goes back to it.
    QCOMPARE(f.queue().size(), 0);

    // Exactly one change to syncing and one back; no extra toggles during the write.
    QCOMPARE(busy.count(), 2);
    QVERIFY(!service->isSyncing());
    // A finished merge leaves progress at 1.0 and an empty message, the state the answer tests
    // also check.
    QCOMPARE(service->syncProgress(), 1.0);
    QCOMPARE(service->syncMessage(), QString());
}

// Without a current business the merge sends an empty list and still stores
// what the backend returns.
void TestCustomerService::mergeWithoutBusiness()
{
    store(customer(QStringLiteral("C1"), QStringLiteral("b1"), QStringLiteral("Ada")));
    // Removing the preference leaves getBusinessId empty, the case under test.
    SessionManager::preferences()->remove(QStringLiteral("businessId"));
    QCOMPARE(SessionManager::getBusinessId(), QString());
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), 200,
                  R"({"success":true,"customers":[{"id":"C5","business_id":"b5","name":"Eve"}]})");
    awaitTask(service->syncCustomers());
    // The request still goes out, with the customers key holding an empty array.
    QCOMPARE(f.backend->requests().at(0).body, QByteArray(R"({"customers":[]})"));
    // The answer's customer of business b5 is stored even though no business is current; the
    // stored C1 is not sent and not removed.
    QCOMPARE(ids(stored()), (QStringList{"C1", "C5"}));
    QCOMPARE(service->syncMessage(), QString());
}

void TestCustomerService::mergeAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("storedIds");

    // The single failure text every failing row expects; rows with an empty message end as a
    // success.
    const QString failed = QStringLiteral("Customer sync failed");
    // success false is not treated as a failure: no message is set, and the listed customer is not
    // stored either.
    QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"customers":[{"id":"C1","business_id":"b1"}]})")
                                   << QString() << QStringList{};
    QTest::newRow("no success member") << 200 << QByteArray(R"({"customers":[{"id":"C1","business_id":"b1"}]})")
                                       << failed << QStringList{};
    // success must be a JSON boolean; the string "true" counts as a failure.
    QTest::newRow("success not a boolean") << 200 << QByteArray(R"({"success":"true"})") << failed << QStringList{};
    // The marker in this body lets mergeAnswers check that no log line repeats the answer text.
    QTest::newRow("not JSON") << 200 << QByteArray("<html>SECRETBODY</html>") << failed << QStringList{};
    // A 5xx to the merge is an unknown outcome: told as a failure (the next
    // sync sends the same customers again, which the backend knows by id),
    // and nothing of its body is stored.
    QTest::newRow("server error") << 500 << QByteArray(R"({"success":true,"customers":[{"id":"C1","business_id":"b1"}]})")
                                  << failed << QStringList{};
    // A null or absent customers member means nothing to store and is no failure; a non-list value
    // is a failure.
    QTest::newRow("customers null") << 200 << QByteArray(R"({"success":true,"customers":null})") << QString()
                                    << QStringList{};
    QTest::newRow("customers absent") << 200 << QByteArray(R"({"success":true})") << QString() << QStringList{};
    QTest::newRow("customers not a list") << 200 << QByteArray(R"({"success":true,"customers":{"id":"C1"}})") << failed
                                          << QStringList{};
    // Customers are stored one at a time. C1 is already written when the second entry, lacking an
    // id, fails the merge, and C1 is not rolled back.
    QTest::newRow("second without id: first stays")
        << 200 << QByteArray(R"({"success":true,"customers":[{"id":"C1","business_id":"b1"},{"business_id":"b1"}]})")
        << failed << QStringList{"C1"};
    // A non-text business id and an unreadable time each fail the whole merge rather than skipping
    // one customer.
    QTest::newRow("business id not a text")
        << 200 << QByteArray(R"({"success":true,"customers":[{"id":"C1","business_id":7}]})") << failed << QStringList{};
    QTest::newRow("unreadable time")
        << 200 << QByteArray(R"({"success":true,"customers":[{"id":"C1","business_id":"b1","created_at":"yesterday"}]})")
        << failed << QStringList{};
    // A number the reader of outside numbers refuses skips its customer
    // alone (logged); the merge goes on.
    QTest::newRow("total spent a text")
        << 200 << QByteArray(R"({"success":true,"customers":[{"id":"C1","business_id":"b1","total_spent":"12"}]})")
        << QString() << QStringList{};
}

// How the answer ends the merge: a failure leaves "Customer sync failed"
// (logged without the answer), anything else an empty message.
void TestCustomerService::mergeAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    QFETCH(QStringList, storedIds);
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), status, body);
    awaitTask(service->syncCustomers());
    // Exactly one request in every case; a failed or 5xx merge is not retried within the call.
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync")), 1);
    QCOMPARE(service->syncMessage(), message);
    QVERIFY(!service->isSyncing());
    QCOMPARE(service->syncProgress(), 1.0);
    // storedIds is given already sorted, matching what ids() returns.
    QCOMPARE(ids(stored()), storedIds);
    QCOMPARE(f.queue().size(), 0);
    // A failure writes exactly one log line with this prefix; a success writes none.
    QCOMPARE(f.logCount(QStringLiteral("Customer sync failed: ")), message.isEmpty() ? 0 : 1);
    // QVERIFY2 prints the offending line, so a leaked answer body shows up in the failure output.
    for (const QString& line : f.log)
        QVERIFY2(!line.contains(QStringLiteral("SECRETBODY")), qPrintable(line));
}

// A merge asked for while one runs returns at once, without a request.
void TestCustomerService::secondMergeIsDropped()
{
    // The 400 ms delay keeps the first merge waiting for its answer while the second call is made.
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), [](const RecordedRequest&) {
        FakeResponse r{200, R"({"success":true,"customers":[{"id":"C1","business_id":"b1"}]})"};
        r.delay = std::chrono::milliseconds(400);
        return r;
    });
    bool firstDone = false;
    // The coroutine is started and not awaited; it runs until the request suspends it. The service
    // and flag travel as parameters because the coroutine frame keeps its parameters, while the
    // temporary lambda ends with the statement.
    [](CustomerService* s, bool* done) -> QCoro::Task<void> {
        co_await s->syncCustomers();
        *done = true;
    }(service, &firstDone);
    // While the answer is awaited, the indicator is on with this message and progress 0.0.
    QVERIFY(service->isSyncing());
    QCOMPARE(service->syncMessage(), QStringLiteral("Syncing customers..."));
    QCOMPARE(service->syncProgress(), 0.0);
    // The second call finishes without waiting for the first, as the unchanged flag on the next
    // line shows.
    awaitTask(service->syncCustomers());   // returns at once
    QVERIFY(!firstDone);
    // QTRY spins the event loop, up to 10 s, so the delayed answer can arrive and the first
    // coroutine can resume.
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
    // One request in all: the dropped call sent nothing.
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync")), 1);
    QCOMPARE(ids(stored()), QStringList{"C1"});
}

void TestCustomerService::mergeOfAnEndedSessionGivesWay_data()
{
    QTest::addColumn<int>("change");   // 0 a switch announced, 1 a switch unannounced, 2 sign-out and sign-in
    QTest::newRow("business switch") << 0;
    QTest::newRow("business changed without a notice") << 1;
    QTest::newRow("signed out, signed in again") << 2;
}

// A merge belongs to its session: after a business switch (or a sign-out
// and a new sign-in) while its answer is awaited, the next business's merge
// runs at once, and the late answer of the first is not stored.
void TestCustomerService::mergeOfAnEndedSessionGivesWay()
{
    QFETCH(int, change);
    store(customer(QStringLiteral("C1"), QStringLiteral("b1"), QStringLiteral("Ada")));
    store(customer(QStringLiteral("C9"), QStringLiteral("b2"), QStringLiteral("Bob")));
    // The counter tells the handler which merge it is answering. The first merge gets L1 after 600
    // ms; every later one gets N2 at once.
    std::atomic<int> merges{0};
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), [&merges](const RecordedRequest&) {
        const int n = ++merges;
        FakeResponse r{200, n == 1 ? QByteArray(R"({"success":true,"customers":[{"id":"L1","business_id":"b1"}]})")
                                   : QByteArray(R"({"success":true,"customers":[{"id":"N2","business_id":"b2"}]})")};
        r.delay = std::chrono::milliseconds(n == 1 ? 600 : 0);
        return r;
    });
    bool firstDone = false;
    [](CustomerService* s, bool* done) -> QCoro::Task<void> {
        co_await s->syncCustomers();
        *done = true;
    }(service, &firstDone);
    // Waits until the first request has reached the backend, so the session change below happens
    // while its answer is awaited.
    QTRY_COMPARE(merges.load(), 1);
    QVERIFY(service->isSyncing());

    // Case 0: clearBusinessScope is the announcement, and the new business is set after it.
    if (change == 0) {
        SessionManager::clearBusinessScope();
        SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b2"));
        // The notice ends the old merge at once: the indicator is free.
        QVERIFY(!service->isSyncing());
    } else if (change == 1) {
        SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b2"));
    } else {
        SessionManager::clearSession();
        QVERIFY(!service->isSyncing());
        SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b2"));
        SyncFixture::signIn();
    }
    // Unlike secondMergeIsDropped, this merge is not dropped even though the first one's answer is
    // still pending.
    awaitTask(service->syncCustomers());
    QCOMPARE(merges.load(), 2);
    const auto requests = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"));
    // The second body is built from the new business, listing b2's C9 and not b1's C1.
    QVERIFY(requests[1].body.contains("\"C9\""));
    QVERIFY(!requests[1].body.contains("\"C1\""));
    QVERIFY(!service->isSyncing());
    QCOMPARE(service->syncProgress(), 1.0);
    QCOMPARE(service->syncMessage(), QString());

    // The first answer comes later and is dropped.
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 10000);
    // L1 from the late first answer is missing, while N2 from the second merge is stored.
    QCOMPARE(ids(stored()), (QStringList{"C1", "C9", "N2"}));
    QVERIFY(!service->isSyncing());
    // The late answer does not touch the indicator or the message that the second merge left.
    QCOMPARE(service->syncMessage(), QString());
}

void TestCustomerService::localCustomersAreTheCurrentBusinesses()
{
    store(customer(QStringLiteral("C1"), QStringLiteral("b1"), QStringLiteral("Ada")));
    store(customer(QStringLiteral("C2"), QStringLiteral("b2"), QStringLiteral("Bob")));
    // Only the current business's rows are returned; after the preference changes, the next call
    // returns the other business's rows.
    QCOMPARE(ids(awaitTask(service->getLocalCustomers())), QStringList{"C1"});
    SessionManager::preferences()->setValue(QStringLiteral("businessId"), QStringLiteral("b2"));
    QCOMPARE(ids(awaitTask(service->getLocalCustomers())), QStringList{"C2"});
}

void TestCustomerService::link_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("merges");
    QTest::addColumn<QString>("returned");
    QTest::addColumn<bool>("logged");

    // Both 201 and 200 count as success; each successful link triggers one merge.
    QTest::newRow("created with customer") << 201 << QByteArray(R"({"success":true,"customer":{"id":"C7"}})") << 1
                                           << QStringLiteral("C7") << false;
    QTest::newRow("ok with customer") << 200 << QByteArray(R"({"success":true,"customer":{"id":"C7"}})") << 1
                                      << QStringLiteral("C7") << false;
    // The link answer names C8, but the merge stores only C7, so the local lookup finds nothing
    // and the result is empty.
    QTest::newRow("customer not stored") << 201 << QByteArray(R"({"success":true,"customer":{"id":"C8"}})") << 1
                                         << QString() << false;
    // A success without a customer member still merges but has no id to look up.
    QTest::newRow("success without customer") << 201 << QByteArray(R"({"success":true})") << 1 << QString() << false;
    // success false and a 400 status end the link without a merge and without a log line; only an
    // unreadable body is logged.
    QTest::newRow("success false") << 200 << QByteArray(R"({"success":false,"customer":{"id":"C7"}})") << 0 << QString()
                                   << false;
    QTest::newRow("refused") << 400 << QByteArray(R"({"success":true,"customer":{"id":"C7"}})") << 0 << QString()
                             << false;
    QTest::newRow("not JSON") << 201 << QByteArray("oops") << 0 << QString() << true;
}

// A successful link merges and then returns the local row of the linked
// customer; every other answer returns nothing.
void TestCustomerService::link()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, merges);
    QFETCH(QString, returned);
    QFETCH(bool, logged);
    // The merge answer always contains C7 linked to U7, so any merge that runs makes C7 findable.
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/add_registered"), status, body);
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), 200,
                  R"({"success":true,"customers":[{"id":"C7","business_id":"b1","user_id":"U7","name":"Linked"}]})");
    const auto result = awaitTask(service->linkRegisteredUser(QStringLiteral("U7")));
    const auto links = f.backend->requestsTo(QStringLiteral("POST"), QStringLiteral("/api/business-customers/add_registered"));
    QCOMPARE(links.size(), 1);
    // The link body carries only the user id.
    QCOMPARE(links[0].body, QByteArray(R"({"user_id":"U7"})"));
    QCOMPARE(f.backend->count(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync")), merges);
    // The linked customer's id is compared through an empty string, so a missing result matches an
    // empty expected id.
    QCOMPARE(result ? result->id : QString(), returned);
    // The returned row is the locally stored one, carrying the user id from the merge answer.
    if (result)
        QCOMPARE(result->userId, QStringLiteral("U7"));
    QCOMPARE(f.logCount(QStringLiteral("Link registered user failed: ")), logged ? 1 : 0);
}

// A link that succeeds while a merge runs waits for that merge (which sent
// its list before the link) and merges again, so the new customer is found.
void TestCustomerService::linkDuringMergeWaitsForIt()
{
    std::atomic<int> merges{0};
    // The first merge waits 500 ms and returns no customers; every later merge returns C7 at once.
    // A C7 result therefore proves a second merge ran after the first ended.
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), [&merges](const RecordedRequest&) {
        const int n = ++merges;
        FakeResponse r{200, n == 1 ? QByteArray(R"({"success":true,"customers":[]})")
                                   : QByteArray(R"({"success":true,"customers":[{"id":"C7","business_id":"b1"}]})")};
        r.delay = std::chrono::milliseconds(n == 1 ? 500 : 0);
        return r;
    });
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/add_registered"), 201,
                  R"({"success":true,"customer":{"id":"C7"}})");
    // The first merge is started and left running; the link below is asked for while it is in
    // flight.
    [](CustomerService* s) -> QCoro::Task<void> { co_await s->syncCustomers(); }(service);
    QVERIFY(service->isSyncing());
    // A merge asked for while another runs would be dropped (see secondMergeIsDropped), so the
    // link has to wait for the first merge to end before merging again.
    const auto result = awaitTask(service->linkRegisteredUser(QStringLiteral("U7")));
    QVERIFY(result);
    QCOMPARE(result->id, QStringLiteral("C7"));
    QCOMPARE(merges.load(), 2);
}

void TestCustomerService::search_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("target");   // empty: no request
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<bool>("logged");

    // Two users under the users member; the expected result is that list as compact JSON.
    const QByteArray two = R"({"success":true,"users":[{"id":"U1"},{"id":"U2"}]})";
    // An empty query sends no request and yields an empty array.
    QTest::newRow("empty query") << QString() << 200 << two << QString() << QByteArray("[]") << false;
    QTest::newRow("users") << QStringLiteral("ada") << 200 << two
                           << QStringLiteral("/api/business-customers/search?query=ada")
                           << QByteArray(R"([{"id":"U1"},{"id":"U2"}])") << false;
    // The query is trimmed and then percent-encoded: " a&b c " becomes a%26b%20c.
    QTest::newRow("trimmed and encoded") << QStringLiteral(" a&b c ") << 200 << two
                                         << QStringLiteral("/api/business-customers/search?query=a%26b%20c")
                                         << QByteArray(R"([{"id":"U1"},{"id":"U2"}])") << false;
    // Whitespace only is trimmed to empty but, unlike an empty query, still sends a request with
    // an empty query parameter.
    QTest::newRow("spaces only") << QStringLiteral("   ") << 200 << QByteArray(R"({"success":true,"users":[]})")
                                 << QStringLiteral("/api/business-customers/search?query=") << QByteArray("[]") << false;
    // A single user object is wrapped into a one-element list.
    QTest::newRow("single user") << QStringLiteral("ada") << 200 << QByteArray(R"({"success":true,"user":{"id":"U1"}})")
                                 << QStringLiteral("/api/business-customers/search?query=ada")
                                 << QByteArray(R"([{"id":"U1"}])") << false;
    // A non-list users member and an unreadable body are logged; success false and a 500 return an
    // empty list without a log line.
    QTest::newRow("users not a list") << QStringLiteral("ada") << 200 << QByteArray(R"({"success":true,"users":{"id":"U1"}})")
                                      << QStringLiteral("/api/business-customers/search?query=ada") << QByteArray("[]")
                                      << true;
    QTest::newRow("success false") << QStringLiteral("ada") << 200 << QByteArray(R"({"success":false,"users":[{"id":"U1"}]})")
                                   << QStringLiteral("/api/business-customers/search?query=ada") << QByteArray("[]")
                                   << false;
    QTest::newRow("server error") << QStringLiteral("ada") << 500 << two
                                  << QStringLiteral("/api/business-customers/search?query=ada") << QByteArray("[]")
                                  << false;
    QTest::newRow("not JSON") << QStringLiteral("ada") << 200 << QByteArray("<html>")
                              << QStringLiteral("/api/business-customers/search?query=ada") << QByteArray("[]") << true;
}

void TestCustomerService::search()
{
    QFETCH(QString, query);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, target);
    QFETCH(QByteArray, result);
    QFETCH(bool, logged);
    f.backend->on(QStringLiteral("GET"), QStringLiteral("/api/business-customers/search"), status, body);
    // searchUsers yields the list as JSON, and dump() gives its compact text for comparison.
    const Json users = awaitTask(service->searchUsers(query));
    QCOMPARE(QByteArray::fromStdString(users.dump()), result);
    const auto requests = f.backend->requests();
    if (target.isEmpty()) {
        QCOMPARE(requests.size(), 0);
    } else {
        QCOMPARE(requests.size(), 1);
        // The target includes the encoded query string, so it checks both trimming and encoding.
        QCOMPARE(requests[0].target, target);
    }
    QCOMPARE(f.logCount(QStringLiteral("Search users failed: ")), logged ? 1 : 0);
}

// Every time of a merged customer is an instant: one without a zone is UTC,
// never the machine's local time (the program runs east of UTC and, as
// tst_customer_service_west, west of it, so a local reading moves it).
void TestCustomerService::mergedTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("instant");
    // Every row expects an instant in UTC, so no expectation depends on the machine's zone.
    const QDateTime noon(QDate(2026, 4, 1), QTime(12, 0), Qt::UTC);
    QTest::newRow("no zone") << "2026-04-01T12:00:00" << noon;
    // The fraction is parsed, but mergedTimes compares whole seconds, so this row checks that the
    // fraction does not make the time unreadable.
    QTest::newRow("no zone, fraction") << "2026-04-01T12:00:00.250" << noon.addMSecs(250);
    // A space instead of T and a time without seconds are both accepted.
    QTest::newRow("no zone, space, no seconds") << "2026-04-01 12:00" << noon;
    // A late evening time checks that a time without a zone is not shifted by the local offset.
    QTest::newRow("no zone, near midnight") << "2026-04-01T23:30:00" << QDateTime(QDate(2026, 4, 1), QTime(23, 30), Qt::UTC);
    QTest::newRow("Z") << "2026-04-01T12:00:00Z" << noon;
    // Offsets are honoured in both forms: 07:00 at -05:00 and 13:00 at +0100 are both 12:00 UTC.
    QTest::newRow("offset west") << "2026-04-01T07:00:00-05:00" << noon;
    QTest::newRow("offset east") << "2026-04-01T13:00:00+0100" << noon;
}

// The merged customers' amounts pass the reader of outside numbers: a
// voucher balance or a total spent out of range (beyond 64 bits, beyond the
// money limit, negative, not finite) is never stored, wrapped round or
// kept; its customer is skipped and logged, the one after it is stored.
void TestCustomerService::mergedNumbersOutOfRange_data()
{
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("kept");
    QTest::addColumn<qint64>("voucherBalance");
    QTest::addColumn<double>("totalSpent");
    // Each refused row expects CX to be missing; the zero voucher and total columns are only
    // placeholders for rows that are refused.
    QTest::newRow("voucher 1e300") << QByteArray("voucher_balance") << QByteArray("1e300") << false << qint64(0) << 0.0;
    // 2^64-1 fits no signed 64-bit column and must not be wrapped into one.
    QTest::newRow("voucher 2^64-1") << QByteArray("voucher_balance") << QByteArray("18446744073709551615") << false
                                    << qint64(0) << 0.0;
    QTest::newRow("voucher -500") << QByteArray("voucher_balance") << QByteArray("-500") << false << qint64(0) << 0.0;
    // 900000000000001 is one above the limit the kept row at 900000000000000 shows, so the limit
    // itself is inclusive.
    QTest::newRow("voucher beyond the money limit")
        << QByteArray("voucher_balance") << QByteArray("900000000000001") << false << qint64(0) << 0.0;
    QTest::newRow("spent 1.7e308") << QByteArray("total_spent") << QByteArray("1.7e308") << false << qint64(0) << 0.0;
    QTest::newRow("spent -0.5") << QByteArray("total_spent") << QByteArray("-0.5") << false << qint64(0) << 0.0;
    QTest::newRow("voucher at the money limit") << QByteArray("voucher_balance") << QByteArray("900000000000000") << true
                                                << qint64(900000000000000) << 0.0;
    // A voucher balance with a fraction is stored rounded: 2499.5 becomes 2500, while a total
    // spent keeps its fraction.
    QTest::newRow("voucher with a fraction, rounded") << QByteArray("voucher_balance") << QByteArray("2499.5") << true
                                                      << qint64(2500) << 0.0;
    QTest::newRow("spent with a fraction, kept") << QByteArray("total_spent") << QByteArray("1250.25") << true
                                                 << qint64(0) << 1250.25;
}

void TestCustomerService::mergedNumbersOutOfRange()
{
    QFETCH(QByteArray, member);
    QFETCH(QByteArray, value);
    QFETCH(bool, kept);
    QFETCH(qint64, voucherBalance);
    QFETCH(double, totalSpent);
    // CX carries the member under test, and CG after it has a valid balance of 700. CG being
    // stored shows the merge continued past a refused customer.
    const QByteArray body = R"({"success":true,"customers":[{"id":"CX","business_id":"b1",")" + member + "\":" + value
                            + R"(},{"id":"CG","business_id":"b1","voucher_balance":700}]})";
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), 200, body);
    awaitTask(service->syncCustomers());
    // A refused amount never sets the failure message.
    QCOMPARE(service->syncMessage(), QString());
    const QStringList expected = kept ? QStringList{"CG", "CX"} : QStringList{"CG"};
    QCOMPARE(ids(stored()), expected);
    QCOMPARE(storedById(QStringLiteral("CG"))->voucherBalance, qint64(700));
    if (kept) {
        const auto row = storedById(QStringLiteral("CX"));
        QCOMPARE(row->voucherBalance, voucherBalance);
        QCOMPARE(row->totalSpent, totalSpent);
        // A kept customer writes no skip line.
        QCOMPARE(f.logCount(QStringLiteral("Customer sync: skipped a customer")), 0);
    } else {
        // The log line names the customer id and the refused member.
        QCOMPARE(f.logCount(QStringLiteral("Customer sync: skipped a customer (id CX): \"%1\" is not an amount")
                                .arg(QString::fromLatin1(member))),
                 1);
    }
    // Merged customers never reach the queue, whether they are kept or skipped.
    QCOMPARE(f.queue().size(), 0);
}

void TestCustomerService::mergedTimes()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, instant);
    // The zone must not be UTC, or a local reading of a time without a zone would give the same
    // instant and the test would prove nothing.
    QVERIFY(QDateTime::currentDateTime().offsetFromUtc() != 0);
    // The same text goes into all three time members, so each is parsed by the same rule.
    const QByteArray t = text.toUtf8();
    f.backend->on(QStringLiteral("POST"), QStringLiteral("/api/business-customers/sync"), 200,
                  R"({"success":true,"customers":[{"id":"C1","business_id":"b1","last_purchase_date":")" + t
                      + R"(","created_at":")" + t + R"(","updated_at":")" + t + R"("}]})");
    awaitTask(service->syncCustomers());
    QCOMPARE(service->syncMessage(), QString());
    const auto c1 = storedById(QStringLiteral("C1"));
    QVERIFY(c1);
    QVERIFY(c1->lastPurchaseDate);
    // The table keeps whole seconds.
    QCOMPARE(c1->lastPurchaseDate->toSecsSinceEpoch(), instant.toSecsSinceEpoch());
    QCOMPARE(c1->createdAt.toSecsSinceEpoch(), instant.toSecsSinceEpoch());
    QCOMPARE(c1->updatedAt.toSecsSinceEpoch(), instant.toSecsSinceEpoch());
}

// The zone argument sets the machine zone the comments call east of UTC; mergedTimes checks the
// offset at run time.
VENDROVA_TEST_MAIN_TZ(TestCustomerService, "Africa/Lagos")
#include "tst_customer_service.moc"
