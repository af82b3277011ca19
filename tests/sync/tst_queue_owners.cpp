// Each queued change belongs to the user and business under which it was
// written: the push sends only the current session's changes (and those
// written before changes had owners) and holds the others until their
// session signs in again. Real database file, fake backend on loopback;
// every request is checked for the session whose token it carried.

#include "sync_fixture.h"

#include "held_answers.h"
#include "services/sync/pull_engine.h"
#include "storage/database/sync_queue_owners.h"

#include <QDir>
#include <QFile>
#include <QNetworkReply>
#include <QSemaphore>
#include <QSignalSpy>
#include <QUuid>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kOk = R"({"status":"success"})";

QString tokenFor(const QString& user, const QString& business, qint64 expiresAt)
{
    auto b64 = [](const QByteArray& b) { return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals); };
    Json claims = {{"sub", user.toStdString()}, {"exp", expiresAt}};
    if (!business.isEmpty())
        claims["business_id"] = business.toStdString();
    return QString::fromLatin1(b64(R"({"alg":"HS256","typ":"JWT"})") + '.' + b64(QByteArray::fromStdString(claims.dump()))
                               + '.' + b64("sig"));
}

// What the workspace's business switch does: the previous business's keys
// go and the new business's token is stored ("u1/b2"); the refresh token
// stays.
void switchBusinessTo(const QString& session)
{
    const QStringList parts = session.split(u'/');
    SessionManager::clearBusinessScope();
    SessionManager::setAuth(tokenFor(parts.at(0), parts.value(1), QDateTime::currentSecsSinceEpoch() + 3600));
}

// "u1/b1": a sign-in of user u1 whose current business is b1.
void signInAs(const QString& session)
{
    const QStringList parts = session.split(u'/');
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(tokenFor(parts.at(0), parts.value(1), now + 3600));
    SessionManager::setRefreshToken(tokenFor(parts.at(0), parts.value(1), now + 86400));
}

// The session whose bearer token a request carried, as "user/business".
QString sessionOf(const RecordedRequest& r)
{
    const QString auth = r.header(u"Authorization"_s);
    const auto claims = SessionManager::decodeJwtPayload(auth.mid(7));
    if (!auth.startsWith(u"Bearer "_s) || !claims)
        return u"?"_s;
    return claims->value(u"sub"_s).toString() + u'/' + claims->value(u"business_id"_s).toString();
}

LocalOrder makeOrder(const QString& id)
{
    LocalOrder o;
    o.id = id;
    o.userId = QString();
    o.orderNum = u"VN-20260301-ABC123"_s;
    o.totalAmount = 2500;
    o.status = u"COMPLETED"_s;
    o.paymentMethod = u"CASH"_s;
    o.paymentStatus = u"PAID"_s;
    o.createdAt = QDateTime::currentDateTime();
    return o;
}

LocalSubOrder makeSub(const QString& id, const QString& orderId)
{
    LocalSubOrder s;
    s.id = id;
    s.orderId = orderId;
    s.businessId = u"b1"_s;
    s.orderNum = u"VN-20260301-ABC123-S1"_s;
    s.status = u"COMPLETED"_s;
    s.subtotal = 2500;
    s.createdAt = QDateTime::currentDateTime();
    return s;
}

LocalOrderItem makeItem(const QString& id, const QString& orderId, const QString& subId)
{
    LocalOrderItem i;
    i.id = id;
    i.orderId = orderId;
    i.subOrderId = subId;
    i.listingId = u"L1"_s;
    i.businessId = u"b1"_s;
    i.name = u"Item"_s;
    i.price = 2500;
    i.quantity = 1;
    i.createdAt = QDateTime::currentDateTime();
    return i;
}

CategoriesCompanion category(const QString& id, const QString& name)
{
    CategoriesCompanion c;
    c.id = id;
    c.businessId = u"b1"_s;
    c.name = name;
    c.slug = name.toLower();
    return c;
}

} // namespace

class TestQueueOwners : public QObject {
    Q_OBJECT
    SyncFixture f;

    // (queue id, user, business) of every owner row, by queue id.
    QList<QStringList> owners()
    {
        return awaitTask(f.db->run([](DatabaseExecutor& ex) {
            QList<QStringList> out;
            ex.query(u"SELECT queue_id, user_id, business_id FROM sync_queue_owners ORDER BY queue_id"_s, {},
                     [&](const ResultRow& r) {
                         out << QStringList{r.value(u"queue_id"_s).toString(), r.value(u"user_id"_s).toString(),
                                            r.value(u"business_id"_s).toString()};
                     });
            return out;
        }));
    }
    // "METHOD path as user/business" of every request since the last call.
    QStringList sent()
    {
        QStringList out;
        for (const RecordedRequest& r : f.backend->requests())
            out << r.method + u' ' + r.path + u" as "_s + sessionOf(r);
        f.backend->clearLog();
        return out;
    }

private slots:
    void init()
    {
        f.setUp(false);
        f.backend->onAnything([](const RecordedRequest&) { return FakeResponse{200, kOk}; });
        signInAs(u"u1/b1"_s);
    }
    void cleanup() { f.tearDown(); }

    void pushSendsOnlyTheSessionsRows_data();
    void pushSendsOnlyTheSessionsRows();
    void checkoutWaitsForItsSession();
    void everyWriterRecordsItsOwner_data();
    void everyWriterRecordsItsOwner();
    void failedCheckoutLeavesNoOwner();
    void recordKeepsItsOrderAcrossSessions();
    void sessionChangeDuringPushStopsIt();
    void sessionChangeDuringPictureUpload_data();
    void sessionChangeDuringPictureUpload();
    void sessionChangeWhileSaleIsRead_data();
    void sessionChangeWhileSaleIsRead();
    void deletedAccountIsForgotten();
    void deletedAccountsSalesStayWithTheBusiness();
    void fileWithoutOwnerTable();
    void pullKeepsHeldChangesOfAnotherSession();
};

void TestQueueOwners::pushSendsOnlyTheSessionsRows_data()
{
    QTest::addColumn<QString>("writer");  // empty: a row written before owners were recorded
    QTest::addColumn<QString>("pusher");
    QTest::addColumn<bool>("held");

    QTest::newRow("the same session") << u"u1/b1"_s << u"u1/b1"_s << false;
    QTest::newRow("another user of the business") << u"u1/b1"_s << u"u2/b1"_s << true;
    QTest::newRow("another business of the same user") << u"u1/b1"_s << u"u1/b2"_s << true;
    QTest::newRow("the same user without a business") << u"u1/b1"_s << u"u1"_s << true;
    QTest::newRow("another user and business") << u"u1/b1"_s << u"u2/b2"_s << true;
    QTest::newRow("written before owners") << QString() << u"u2/b2"_s << false;
}

void TestQueueOwners::pushSendsOnlyTheSessionsRows()
{
    QFETCH(QString, writer);
    QFETCH(QString, pusher);
    QFETCH(bool, held);

    LocalRepository repo(f.db);
    if (writer.isEmpty()) {
        f.enqueue(u"categories"_s, u"INSERT"_s, u"K1"_s, R"({"name":"Food"})");
        f.enqueue(u"suppliers"_s, u"DELETE"_s, u"P1"_s, R"({})");
    } else {
        signInAs(writer);
        awaitTask(repo.createCategory(category(u"K1"_s, u"Food"_s)));
        awaitTask(repo.deleteSupplier(u"P1"_s));
    }
    QCOMPARE(owners().size(), writer.isEmpty() ? 0 : 2);

    signInAs(pusher);
    QSignalSpy heldChanged(f.sync, &PowerSyncService::heldQueueRowsChanged);
    QVERIFY(f.push());
    QVERIFY(f.sync->syncFailures().isEmpty());
    QCOMPARE(f.sync->heldQueueRows(), held ? 2 : 0);
    QCOMPARE(f.sync->property("heldQueueRows").toInt(), held ? 2 : 0);
    QCOMPARE(heldChanged.size(), held ? 1 : 0);
    if (!held) {
        QCOMPARE(sent(), (QStringList{u"POST /api/categories as "_s + pusher, u"DELETE /api/suppliers/P1 as "_s + pusher}));
        QCOMPARE(f.queue().size(), 0);
        QCOMPARE(owners().size(), 0);
        return;
    }
    // Held: nothing sent, nothing deleted, and a second run holds them again.
    QCOMPARE(sent(), QStringList{});
    QCOMPARE(f.queue().size(), 2);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
    QCOMPARE(heldChanged.size(), 1);

    // Their session returns: sent once, under its own token.
    signInAs(writer);
    QVERIFY(f.push());
    QCOMPARE(sent(), (QStringList{u"POST /api/categories as "_s + writer, u"DELETE /api/suppliers/P1 as "_s + writer}));
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(owners().size(), 0);
    QCOMPARE(f.sync->heldQueueRows(), 0);
    QCOMPARE(heldChanged.size(), 2);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
}

// A sale saved by cashier A is not sent under B's token; it goes once A
// signs in again.
void TestQueueOwners::checkoutWaitsForItsSession()
{
    LocalRepository repo(f.db);
    awaitTask(repo.saveCheckoutLocally(makeOrder(u"O1"_s), {makeSub(u"S1"_s, u"O1"_s)},
                                       {makeItem(u"I1"_s, u"O1"_s, u"S1"_s)}));
    const auto queued = f.queue();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(owners(), (QList<QStringList>{{QString::number(queued.first().id), u"u1"_s, u"b1"_s}}));

    SessionManager::clearSession();
    signInAs(u"u7/b7"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
    QCOMPARE(f.sync->heldQueueRows(), 1);
    QVERIFY(f.sync->syncFailures().isEmpty());
    QCOMPARE(f.queue().size(), 1);

    SessionManager::clearSession();
    signInAs(u"u1/b1"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{u"POST /api/marketplace/checkout as u1/b1"_s});
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(owners().size(), 0);
    QCOMPARE(f.sync->heldQueueRows(), 0);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
}

void TestQueueOwners::everyWriterRecordsItsOwner_data()
{
    using Write = std::function<QCoro::Task<void>(LocalRepository&)>;
    QTest::addColumn<Write>("write");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("action");

    auto voided = [](auto task) -> QCoro::Task<void> { co_await std::move(task); };
    QTest::newRow("listing update") << Write([=](LocalRepository& r) {
        ListingsCompanion c;
        c.name = u"Rice"_s;
        return voided(r.updateListing(u"L1"_s, c));
    }) << u"listings"_s << u"UPDATE"_s;
    QTest::newRow("category") << Write([=](LocalRepository& r) { return voided(r.createCategory(category(u"K1"_s, u"Food"_s))); })
                              << u"categories"_s << u"INSERT"_s;
    QTest::newRow("ledger entry") << Write([=](LocalRepository& r) {
        return voided(r.createLedgerEntry(InventoryLedgerCompanion::insert(u"E1"_s, u"b1"_s, u"L1"_s, 3, u"RESTOCK"_s,
                                                                           QDateTime::currentDateTime())));
    }) << u"inventory_ledger"_s << u"INSERT"_s;
    QTest::newRow("staff delete") << Write([=](LocalRepository& r) { return voided(r.deleteStaff(u"T1"_s)); })
                                  << u"staff"_s << u"DELETE"_s;
    QTest::newRow("location") << Write([=](LocalRepository& r) {
        LocationsCompanion c;
        c.businessId = u"b1"_s;
        c.name = u"Shop"_s;
        return voided(r.createLocation(c));
    }) << u"locations"_s << u"INSERT"_s;
    QTest::newRow("settings") << Write([=](LocalRepository& r) {
        return r.enqueueSync(Json{{"name", "Shop"}}, u"b1"_s);
    }) << u"business_settings"_s << u"UPDATE"_s;
    QTest::newRow("customer update") << Write([=](LocalRepository& r) {
        LocalBusinessCustomer c;
        c.id = u"C1"_s;
        c.businessId = u"b1"_s;
        c.userId = QString();
        c.name = u"Ada"_s;
        c.createdAt = QDateTime::currentDateTime();
        c.updatedAt = QDateTime::currentDateTime();
        return r.updateBusinessCustomer(c);
    }) << u"business_customers"_s << u"UPDATE"_s;
    QTest::newRow("checkout") << Write([=](LocalRepository& r) {
        return r.saveCheckoutLocally(makeOrder(u"O1"_s), {makeSub(u"S1"_s, u"O1"_s)},
                                     {makeItem(u"I1"_s, u"O1"_s, u"S1"_s)});
    }) << u"marketplace_checkout"_s << u"INSERT"_s;
    QTest::newRow("invitation resend") << Write([=](LocalRepository& r) {
        return voided(r.enqueueStaffResend(u" a@b.ng "_s));
    }) << u"staff/resend"_s << u"INSERT"_s;
}

// Every path that queues a change records the session that wrote it, and
// the push removes the owner row with its queue row.
void TestQueueOwners::everyWriterRecordsItsOwner()
{
    using Write = std::function<QCoro::Task<void>(LocalRepository&)>;
    QFETCH(Write, write);
    QFETCH(QString, target);
    QFETCH(QString, action);

    // An earlier row, pushed first, so the ids differ from 1.
    f.enqueue(u"suppliers"_s, u"DELETE"_s, u"P0"_s, R"({})");
    QVERIFY(f.push());
    signInAs(u"u3/b3"_s);
    LocalRepository repo(f.db);
    awaitTask(write(repo));
    const auto queued = f.queue();
    QCOMPARE(queued.size(), 1);
    QCOMPARE(queued.first().targetTable, target);
    QCOMPARE(queued.first().action, action);
    QCOMPARE(owners(), (QList<QStringList>{{QString::number(queued.first().id), u"u3"_s, u"b3"_s}}));
    if (target == "staff/resend"_L1) {
        // Kept as given, and the record id is a fresh UUID.
        QCOMPARE(queued.first().payload, uR"({"user_email":" a@b.ng "})"_s);
        QVERIFY(!QUuid::fromString(queued.first().recordId).isNull());
    }

    sent();
    QVERIFY(f.push());
    QCOMPARE(sent().size(), 1);
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(owners().size(), 0);
}

// A sale that cannot be saved leaves no queue row and no owner row.
void TestQueueOwners::failedCheckoutLeavesNoOwner()
{
    LocalRepository repo(f.db);
    LocalOrderItem broken = makeItem(u"I2"_s, u"O1"_s, u"S1"_s);
    broken.createdAt = QDateTime();
    bool threw = false;
    try {
        awaitTask(repo.saveCheckoutLocally(makeOrder(u"O1"_s), {makeSub(u"S1"_s, u"O1"_s)},
                                           {makeItem(u"I1"_s, u"O1"_s, u"S1"_s), broken}));
    } catch (const std::exception&) {
        threw = true;
    }
    QVERIFY(threw);
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(owners().size(), 0);
    QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 0);
}

// Two people change the same record: the later change waits behind the
// held earlier one, so the backend gets them in the order they were made.
void TestQueueOwners::recordKeepsItsOrderAcrossSessions()
{
    LocalRepository repo(f.db);
    CategoriesCompanion first;
    first.name = u"First"_s;
    awaitTask(repo.updateCategory(u"K1"_s, first));          // u1/b1

    signInAs(u"u2/b1"_s);
    CategoriesCompanion second;
    second.name = u"Second"_s;
    awaitTask(repo.updateCategory(u"K1"_s, second));         // u2/b1, behind it
    awaitTask(repo.createCategory(category(u"K2"_s, u"Other"_s)));
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{u"POST /api/categories as u2/b1"_s});
    QCOMPARE(f.sync->heldQueueRows(), 2);

    signInAs(u"u1/b1"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{u"PUT /api/categories/K1 as u1/b1"_s});
    QCOMPARE(f.sync->heldQueueRows(), 1);

    signInAs(u"u2/b1"_s);
    QVERIFY(f.push());
    const auto requests = f.backend->requests();
    QCOMPARE(sent(), QStringList{u"PUT /api/categories/K1 as u2/b1"_s});
    QCOMPARE(requests.first().body, QByteArray(R"({"name":"Second"})"));
    QCOMPARE(f.sync->heldQueueRows(), 0);
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(owners().size(), 0);
}

// Another session signs in while a push sends the first of two changes:
// the second is not sent under the new token.
void TestQueueOwners::sessionChangeDuringPushStopsIt()
{
    f.backend->onAnything([](const RecordedRequest&) {
        FakeResponse r{200, kOk};
        r.delay = std::chrono::milliseconds(1500);
        return r;
    });
    LocalRepository repo(f.db);
    awaitTask(repo.createCategory(category(u"K1"_s, u"Food"_s)));
    awaitTask(repo.createCategory(category(u"K2"_s, u"Drinks"_s)));

    auto run = f.sync->processSyncQueue();
    QVERIFY(f.backend->waitForRequests(1, 20000));
    signInAs(u"u2/b2"_s);
    QVERIFY(awaitTask(std::move(run)));
    QCOMPARE(sent(), QStringList{u"POST /api/categories as u1/b1"_s});
    QVERIFY(f.sync->syncFailures().isEmpty());
    const auto left = f.queue();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().recordId, u"K2"_s);

    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
    QCOMPARE(f.sync->heldQueueRows(), 1);
}

namespace {

const QString kUpload = u"/api/business/media/upload"_s;

// The session the push of u1/b1 is left for, and how it is left: a business
// switch of the same user, or a sign-out and another user's sign-in.
void addSessionChanges()
{
    QTest::addColumn<bool>("businessSwitch");
    QTest::addColumn<QString>("other");
    QTest::newRow("business switched") << true << u"u1/b2"_s;
    QTest::newRow("another user after sign-out") << false << u"u2/b2"_s;
}

void changeSession(bool businessSwitch, const QString& to)
{
    if (businessSwitch) {
        switchBusinessTo(to);
    } else {
        SessionManager::clearSession();
        signInAs(to);
    }
}

} // namespace

// A listing of u1/b1 whose picture is still uploading when the session
// changes: the listing is not sent with the new session's token (nor at
// all while it is current), its row stays queued for its owner and is no
// failure; back in u1/b1 it goes once, with the URL the upload brought.
void TestQueueOwners::sessionChangeDuringPictureUpload_data() { addSessionChanges(); }

void TestQueueOwners::sessionChangeDuringPictureUpload()
{
    QFETCH(bool, businessSwitch);
    QFETCH(QString, other);

    QVERIFY(QDir().mkpath(MediaUploadMap::mediaFolder()));
    const QString picture = QDir(MediaUploadMap::mediaFolder()).filePath(u"rice.png"_s);
    QFile file(picture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("PNGDATA");
    file.close();
    Gate gate;
    f.backend->on(u"POST"_s, kUpload, gate.hold(FakeResponse::json(R"({"status":"success","url":"https://cdn/rice.png"})")));

    LocalRepository repo(f.db);
    const QDateTime now = QDateTime::currentDateTime();
    awaitTask(repo.createListing(ListingsCompanion::insert(u"L1"_s, u"b1"_s, u"PRODUCT"_s, u"FIXED"_s, u"Rice"_s, 100.0,
                                                           QString::fromStdString(Json::array({picture.toStdString()}).dump()),
                                                           now, now)));
    QCOMPARE(f.queue().size(), 1);

    auto run = f.sync->processSyncQueue();
    QTRY_COMPARE(f.backend->count(u"POST"_s, kUpload), 1);
    changeSession(businessSwitch, other);
    gate.release();
    awaitTask(std::move(run));

    // Only the upload left, under its own session's token.
    QCOMPARE(sent(), QStringList{u"POST /api/business/media/upload as u1/b1"_s});
    QCOMPARE(f.queue().size(), 1);
    QCOMPARE(owners(), (QList<QStringList>{{QString::number(f.queue().first().id), u"u1"_s, u"b1"_s}}));
    QVERIFY(f.sync->syncFailures().isEmpty());
    QCOMPARE(f.logCount(u"Failed to"_s), 0);
    // The listing keeps its local picture until its own session writes the URL.
    QCOMPARE(awaitTask(f.db->selectSingle(f.db->listings()))->mediaUrls,
             QString::fromStdString(Json::array({picture.toStdString()}).dump()));

    // The other session's push holds it.
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
    QCOMPARE(f.sync->heldQueueRows(), 1);

    // Back in u1/b1: the listing goes once, with the uploaded URL; the file
    // is not uploaded again.
    changeSession(businessSwitch, u"u1/b1"_s);
    QVERIFY(f.push());
    const auto requests = f.backend->requests();
    QCOMPARE(sent(), QStringList{u"POST /api/listings as u1/b1"_s});
    const Json body = Json::parse(requests.first().body.toStdString());
    const std::string uploaded = Json::array({"https://cdn/rice.png"}).dump();
    QCOMPARE(QString::fromStdString(body.value("media_urls", std::string())), QString::fromStdString(uploaded));
    QCOMPARE(QString::fromStdString(body.value("business_id", std::string())), u"b1"_s);
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(owners().size(), 0);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
}

// A sale of u1/b1 whose order is being read from the database when the
// session changes: the sale is not sent with the new session's token; it
// stays queued for its cashier and goes once back in u1/b1. The reading is
// held by a job that keeps the database worker busy (it runs the jobs one
// after the other), queued while the change before the sale is answered.
void TestQueueOwners::sessionChangeWhileSaleIsRead_data() { addSessionChanges(); }

void TestQueueOwners::sessionChangeWhileSaleIsRead()
{
    QFETCH(bool, businessSwitch);
    QFETCH(QString, other);

    Gate gate;
    f.backend->on(u"POST"_s, u"/api/categories"_s, gate.hold(FakeResponse::json(kOk)));
    LocalRepository repo(f.db);
    awaitTask(repo.createCategory(category(u"K1"_s, u"Food"_s)));
    awaitTask(repo.saveCheckoutLocally(makeOrder(u"O1"_s), {makeSub(u"S1"_s, u"O1"_s)},
                                       {makeItem(u"I1"_s, u"O1"_s, u"S1"_s)}));
    QCOMPARE(f.queue().size(), 2);

    auto run = f.sync->processSyncQueue();
    QTRY_COMPARE(f.backend->count(u"POST"_s, u"/api/categories"_s), 1);
    auto worker = std::make_shared<QSemaphore>();
    auto busy = f.db->run([worker](DatabaseExecutor&) {
        worker->acquire();
        return true;
    });
    // The category's answer resumes the push in the same event: the row's
    // removal and the sale's reading are queued behind the busy worker.
    bool answered = false;
    const auto connection = QObject::connect(ApiClient::network(), &QNetworkAccessManager::finished,
                                             [&answered](QNetworkReply*) { answered = true; });
    gate.release();
    QTRY_VERIFY(answered);
    QObject::disconnect(connection);
    changeSession(businessSwitch, other);
    worker->release();
    QVERIFY(awaitTask(std::move(busy)));
    awaitTask(std::move(run));

    QCOMPARE(sent(), QStringList{u"POST /api/categories as u1/b1"_s});
    const auto left = f.queue();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().targetTable, u"marketplace_checkout"_s);
    QCOMPARE(owners(), (QList<QStringList>{{QString::number(left.first().id), u"u1"_s, u"b1"_s}}));
    QVERIFY(f.sync->syncFailures().isEmpty());
    QCOMPARE(f.logCount(u"Failed to"_s), 0);

    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});

    changeSession(businessSwitch, u"u1/b1"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{u"POST /api/marketplace/checkout as u1/b1"_s});
    QCOMPARE(f.queue().size(), 0);
    QCOMPARE(awaitTask(f.db->select(f.db->orders())).size(), 1);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
}

// An account deleted while a push of its changes runs: the session ends
// (the push stops at its next row), and every change of that user (every
// business, and the rows without an owner with it) leaves the queue with
// its owner row, its failure and its cursors; the next sign-in of another
// user sends none of them, and the other users' rows stay.
void TestQueueOwners::deletedAccountIsForgotten()
{
    // The first change is refused for good, its answer held until the
    // account is gone: its failure is the run's, published when it ends.
    Gate gate;
    const FakeHandler refused = gate.hold(FakeResponse{400, R"({"status":"error","message":"No"})"});
    f.backend->onAnything([refused](const RecordedRequest& r) {
        return r.method == u"POST"_s ? refused(r) : FakeResponse{200, kOk};
    });
    LocalRepository repo(f.db);
    awaitTask(repo.createCategory(category(u"K1"_s, u"Food"_s)));
    awaitTask(repo.createCategory(category(u"K2"_s, u"Drinks"_s)));
    f.enqueue(u"suppliers"_s, u"DELETE"_s, u"P0"_s, R"({})");   // before owners: this session's
    signInAs(u"u1/b2"_s);
    awaitTask(repo.deleteSupplier(u"P1"_s));
    signInAs(u"u2/b1"_s);
    awaitTask(repo.deleteSupplier(u"P2"_s));
    signInAs(u"u1/b1"_s);
    QSettings* prefs = SessionManager::preferences();
    prefs->setValue(PowerSyncService::cursorKey(u"categories"_s), u"c1"_s);
    prefs->setValue(PowerSyncService::refetchKey(u"categories"_s), u"{}"_s);
    prefs->setValue(u"sync_cursors/u2/b1/last_synced_categories"_s, u"c2"_s);
    prefs->setValue(u"sync_cursors/u10/b1/last_synced_categories"_s, u"c3"_s);

    auto run = f.sync->processSyncQueue();
    QVERIFY(f.backend->waitForRequests(1, 20000));
    SessionManager::clearSession();
    auto forget = f.sync->forgetUser(u"u1"_s, true);
    QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 1, 10000);
    gate.open();
    QCOMPARE(awaitTask(std::move(forget)), 4);
    QVERIFY(!awaitTask(std::move(run)));
    QCOMPARE(sent(), QStringList{u"POST /api/categories as u1/b1"_s});
    const auto left = f.queue();
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.first().recordId, u"P2"_s);
    QCOMPARE(owners().size(), 1);
    QVERIFY(f.sync->syncFailures().isEmpty());
    prefs->beginGroup(u"sync_cursors"_s);
    QStringList users = prefs->childGroups();
    prefs->endGroup();
    users.sort();
    QCOMPARE(users, (QStringList{u"u10"_s, u"u2"_s}));

    // The next session sends only its own row.
    signInAs(u"u2/b1"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{u"DELETE /api/suppliers/P2 as u2/b1"_s});
    QCOMPARE(f.queue().size(), 0);
    // Nothing is forgotten for an empty user.
    QCOMPARE(awaitTask(f.sync->forgetUser(QString(), true)), 0);
}

// A deleted account's counter sales are never dropped: the sale it made in
// b1, and a sale queued before rows had owners (its business read from its
// sub-order), are given to b1. A member of another business sends neither;
// the next member of b1 sends both with their own token.
void TestQueueOwners::deletedAccountsSalesStayWithTheBusiness()
{
    LocalRepository repo(f.db);
    awaitTask(repo.saveCheckoutLocally(makeOrder(u"O0"_s), {makeSub(u"S0"_s, u"O0"_s)},
                                       {makeItem(u"I0"_s, u"O0"_s, u"S0"_s)}, false));
    // The first sale's owner row as a file from before owners has it: none.
    awaitTask(f.db->run([](DatabaseExecutor& ex) { ex.execute(u"DELETE FROM sync_queue_owners;"_s); }));
    awaitTask(repo.saveCheckoutLocally(makeOrder(u"O1"_s), {makeSub(u"S1"_s, u"O1"_s)},
                                       {makeItem(u"I1"_s, u"O1"_s, u"S1"_s)}, false));
    awaitTask(repo.createCategory(category(u"K1"_s, u"Food"_s)));
    QCOMPARE(f.queue().size(), 3);
    SessionManager::clearSession();
    QCOMPARE(awaitTask(f.sync->forgetUser(u"u1"_s, true)), 1);
    const auto left = f.queue();
    QCOMPARE(left.size(), 2);
    QCOMPARE(owners(), (QList<QStringList>{{QString::number(left[0].id), QString(), u"b1"_s},
                                           {QString::number(left[1].id), QString(), u"b1"_s}}));
    QCOMPARE(f.logCount(u"Sync queue: 2 unsent sale(s) of a deleted account kept"_s), 1);

    signInAs(u"u3/b2"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), QStringList{});
    signInAs(u"u2/b1"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), (QStringList{u"POST /api/marketplace/checkout as u2/b1"_s,
                                  u"POST /api/marketplace/checkout as u2/b1"_s}));
    QVERIFY(f.queue().isEmpty());
}

// A file written before rows had owners (the 15 tables only): it opens,
// its queued rows go out with the current session, and new rows get owners.
void TestQueueOwners::fileWithoutOwnerTable()
{
    // The fixture's database has not opened its file yet.
    const QString path = f.dir->filePath(u"vendrova.db"_s);
    {
        sqlite3* raw = nullptr;
        QCOMPARE(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
        QString sql;
        for (const TableBase* t : DatabaseExecutor::tables())
            sql += t->createStatement();
        sql += u"PRAGMA user_version = 15;"
               "INSERT INTO sync_queue (target_table, action, record_id, payload, created_at) VALUES "
               "('categories', 'INSERT', 'K1', '{\"name\":\"Food\"}', 1), ('suppliers', 'DELETE', 'P1', '{}', 2);"_s;
        char* error = nullptr;
        const int rc = sqlite3_exec(raw, sql.toUtf8().constData(), nullptr, nullptr, &error);
        const QString message = QString::fromUtf8(error ? error : "");
        sqlite3_free(error);
        sqlite3_close(raw);
        QVERIFY2(rc == SQLITE_OK, qPrintable(message));
    }
    signInAs(u"u5/b5"_s);
    QVERIFY(f.push());
    QCOMPARE(sent(), (QStringList{u"POST /api/categories as u5/b5"_s, u"DELETE /api/suppliers/P1 as u5/b5"_s}));
    QCOMPARE(f.queue().size(), 0);

    LocalRepository repo(f.db);
    awaitTask(repo.deleteCategory(u"K1"_s));
    QCOMPARE(owners(), (QList<QStringList>{{u"3"_s, u"u5"_s, u"b5"_s}}));
}

// The pull keeps a local row whose change waits in the queue, whoever's
// session wrote that change: it is still to reach the backend.
void TestQueueOwners::pullKeepsHeldChangesOfAnotherSession()
{
    LocalRepository repo(f.db);
    SuppliersCompanion s;
    s.id = u"P1"_s;
    s.businessId = u"b1"_s;
    s.name = u"local"_s;
    awaitTask(repo.createSupplier(s));

    signInAs(u"u2/b1"_s);
    Json row = {{"id", "P1"}, {"business_id", "b1"}, {"name", "remote"},
                {"created_at", "2026-02-01T08:00:00Z"}, {"updated_at", "2099-01-01T00:00:00Z"}};
    Json answer = {{"status", "success"}, {"data", Json::array({row})}, {"synced_at", "c-1"}};
    f.backend->on(u"GET"_s, u"/api/suppliers"_s, 200, QByteArray::fromStdString(answer.dump()));
    awaitTask(f.sync->syncEntity(*pullEntity(u"suppliers"_s)));
    const auto suppliers = awaitTask(f.db->select(f.db->suppliers()));
    QCOMPARE(suppliers.size(), 1);
    QCOMPARE(suppliers.first().name, u"local"_s);
}

VENDROVA_TEST_MAIN(TestQueueOwners)
#include "tst_queue_owners.moc"
