// The app's side of the pull fault-injection test, run as a child process
// that the test kills at random. It makes local-first changes (categories,
// listings, suppliers, stock ledger entries, point-of-sale sales) as the
// screens would, each starting a push, and starts pulls in between that
// overlap the pushes and the writes. After every pull it checks that no
// change still waiting in the queue was overwritten, and prints
// "OVERWRITTEN ..." for each that was.
//
// Arguments: <database file> <API URL> <changes wanted> <request time-out ms>
// [final]. It counts the changes made over all its lives in
// "<database file>.changes" and prints "ALL MADE" when there are enough;
// with "final" it then pushes until the queue is empty, pulls once more and
// prints "DRAINED".

#include <QCoreApplication>
#include "vendrova/json.h"
#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <qcoro/qcorotimer.h>

#include "fault_child_support.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "core/async.h"
#include "core/service_registry.h"
#include "services/sync/power_sync_service.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using Json = ::Json;

namespace {

using faultchild::say;

// Gives a random UUID without braces, used as the id of each order, sub-order and order item
// below.
QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Every record that still has a change in the queue must show, column by
// column, the values of its queued changes laid over each other.
QCoro::Task<void> checkNothingOverwritten(AppDatabase* db)
{
    // Works in two passes inside one database run. First it folds the queue into one expected
    // state per (table, record id), then it reads each record and compares it column by column.
    // Only categories, listings and suppliers are checked; queue rows of other tables are ignored.
    auto check = db->run([](DatabaseExecutor& ex) {
        QStringList problems;
        struct Pending {
            Json values = Json::object();
            bool deleted = false;
        };
        std::map<std::pair<QString, QString>, Pending> pending;
        // Ordering by id makes later queued changes win in the fold. For example, a queued name
        // "a" followed by a queued name "b" expects the record to show "b".
        ex.query(u"SELECT target_table, action, record_id, payload FROM sync_queue ORDER BY id"_s, {}, [&](const ResultRow& r) {
            const QString table = r.value(u"target_table"_s).toString();
            if (table != "categories"_L1 && table != "listings"_L1 && table != "suppliers"_L1)
                return;
            // The map entry is created even for a DELETE row, so a record whose only queued change
            // is its deletion is still checked.
            Pending& p = pending[{table, r.value(u"record_id"_s).toString()}];
            if (r.value(u"action"_s).toString() == "DELETE"_L1) {
                p.deleted = true;
                return;
            }
            // Each payload is a JSON object whose members replace the same members taken from
            // earlier rows of this record.
            const Json payload = Json::parse(r.value(u"payload"_s).toString().toStdString());
            for (const auto& [k, v] : payload.items())
                p.values[k] = v;
        });
        for (const auto& [key, p] : pending) {
            const auto& [table, id] = key;
            QVariantMap row;
            bool found = false;
            // The table name is put into the SQL text. It can only be one of the three names let
            // through above.
            ex.query(u"SELECT * FROM \"%1\" WHERE id = ?"_s.arg(table), {id}, [&](const ResultRow& r) {
                found = true;
                for (const auto& [k, v] : p.values.items())
                    row.insert(QString::fromStdString(k), r.value(QString::fromStdString(k)));
                // deleted_at is read whatever the payloads hold, so the deletion check below
                // always has it.
                row.insert(u"deleted_at"_s, r.value(u"deleted_at"_s));
            });
            // A deletion the backend reports wins over any waiting change.
            if (!found)
                continue;
            // A queued deletion whose local row has no deleted_at means a pull brought the record
            // back.
            if (p.deleted && row.value(u"deleted_at"_s).isNull())
                problems << u"%1 %2 deletion undone"_s.arg(table, id);
            for (const auto& [k, v] : p.values.items()) {
                const QString column = QString::fromStdString(k);
                // store_stocks is left out of the comparison.
                if (column == "store_stocks"_L1)
                    continue;
                const QVariant local = row.value(column);
                bool same = true;
                // Each value is compared by its JSON type. Booleans are compared as the integers 1
                // and 0, and numbers as doubles, so a queued 1012 matches a local 1012.0. Arrays
                // and objects are not compared and count as the same.
                if (v.is_null())
                    same = local.isNull();
                else if (v.is_string())
                    same = local.toString() == QString::fromStdString(v.get<std::string>());
                else if (v.is_boolean())
                    same = local.toLongLong() == (v.get<bool>() ? 1 : 0);
                else if (v.is_number())
                    same = local.toDouble() == v.get<double>();
                if (!same)
                    problems << u"%1 %2 %3 local=%4 queued=%5"_s.arg(table, id, column, local.toString(),
                                                                      QString::fromStdString(v.dump()));
            }
        }
        return problems;
    });
    // Problems are printed only after the database run returns, one "OVERWRITTEN" line each.
    const QStringList problems = co_await std::move(check);
    for (const QString& p : problems)
        say("OVERWRITTEN " + p.toUtf8());
}

// The check starts only after the pull's task has finished, so it sees what that pull wrote.
QCoro::Task<void> pullAndCheck(PowerSyncService* sync, AppDatabase* db, bool force)
{
    auto pull = sync->syncFromRemote(force);
    co_await std::move(pull);
    auto check = checkNothingOverwritten(db);
    co_await std::move(check);
}

QCoro::Task<QStringList> idsOf(AppDatabase* db, const QString& table)
{
    auto reading = db->run([table](DatabaseExecutor& ex) {
        QStringList ids;
        // Ledger entries are selected with the condition "1", which takes every row. The other
        // tables leave out soft-deleted records.
        ex.query(u"SELECT id FROM \"%1\" WHERE %2"_s.arg(table, table == "inventory_ledger"_L1 ? u"1"_s : u"deleted_at IS NULL"_s),
                 {}, [&](const ResultRow& r) { ids << r.value(u"id"_s).toString(); });
        return ids;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<void> makeChange(LocalRepository& repo, AppDatabase* db, QRandomGenerator& random, int n)
{
    // The roll of 0 to 99 spreads the kinds of change as follows: 15 values create a category, 15
    // a listing and 8 a supplier; 27 update a record, 5 delete a category, 18 add a ledger entry
    // and 12 record a sale.
    const int roll = random.bounded(100);
    const QString tag = QString::number(n);
    if (roll < 15) {
        CategoriesCompanion c;
        c.businessId = u"b1"_s;
        c.name = u"cat-"_s + tag;
        c.slug = u"cat-"_s + tag;
        auto t = repo.createCategory(c);
        co_await std::move(t);
    } else if (roll < 30) {
        ListingsCompanion l;
        l.businessId = u"b1"_s;
        l.itemType = u"PRODUCT"_s;
        l.pricingModel = u"FIXED"_s;
        l.name = u"listing-"_s + tag;
        l.sellingPrice = 1000.0 + n;
        l.isPublic = true;
        l.mediaUrls = u"[\"https://cdn.example/a.png\"]"_s;
        auto t = repo.createListing(l);
        co_await std::move(t);
    } else if (roll < 38) {
        SuppliersCompanion s;
        s.businessId = u"b1"_s;
        s.name = u"supplier-"_s + tag;
        s.email = std::optional<QString>(u"s"_s + tag + u"@example.com"_s);
        auto t = repo.createSupplier(s);
        co_await std::move(t);
    } else if (roll < 65) {
        // Change an existing record, often the same few again.
        const QString table = roll < 47 ? u"categories"_s : roll < 58 ? u"listings"_s : u"suppliers"_s;
        auto reading = idsOf(db, table);
        const QStringList ids = co_await std::move(reading);
        if (ids.isEmpty())
            co_return;
        // Only the first six ids are candidates, so updates keep landing on the same records. With
        // ten live ids, the index is 0 to 5.
        const QString id = ids[random.bounded(int(std::min<qsizetype>(ids.size(), 6)))];
        if (table == "categories"_L1) {
            CategoriesCompanion c;
            c.name = u"cat-v"_s + tag;
            auto t = repo.updateCategory(id, c);
            co_await std::move(t);
        } else if (table == "listings"_L1) {
            ListingsCompanion l;
            l.name = u"listing-v"_s + tag;
            l.sellingPrice = 2000.0 + n;
            auto t = repo.updateListing(id, l);
            co_await std::move(t);
        } else {
            SuppliersCompanion s;
            s.phone = std::optional<QString>(u"+234"_s + tag);
            auto t = repo.updateSupplier(id, s);
            co_await std::move(t);
        }
    } else if (roll < 70) {
        auto reading = idsOf(db, u"categories"_s);
        const QStringList ids = co_await std::move(reading);
        // A category is deleted only while at least four live ones exist, so the updates still
        // have categories to change.
        if (ids.size() < 4)
            co_return;
        auto t = repo.deleteCategory(ids[random.bounded(int(ids.size()))]);
        co_await std::move(t);
    } else if (roll < 88) {
        auto reading = idsOf(db, u"listings"_s);
        const QStringList ids = co_await std::move(reading);
        if (ids.isEmpty())
            co_return;
        InventoryLedgerCompanion e;
        e.businessId = u"b1"_s;
        e.listingId = ids[random.bounded(int(ids.size()))];
        e.quantityDelta = qint64(random.bounded(1, 20));
        e.type = u"RESTOCK"_s;
        e.unitCostPrice = std::optional<double>(500.0);
        auto t = repo.createLedgerEntry(e);
        co_await std::move(t);
    } else {
        const QDateTime now = QDateTime::currentDateTime();
        LocalOrder order;
        order.id = uuid();
        order.userId = QString();
        // The order number is "VN-", the UTC date, a dash, and the first six characters of the id
        // in upper case.
        order.orderNum = u"VN-"_s + now.toUTC().toString(u"yyyyMMdd"_s) + u'-' + order.id.left(6).toUpper();
        order.totalAmount = 1000 + n;
        order.status = u"COMPLETED"_s;
        order.paymentMethod = u"CASH"_s;
        order.paymentStatus = u"PAID"_s;
        order.checkoutCurrency = u"NGN"_s;
        order.createdAt = now;
        LocalSubOrder sub;
        sub.id = uuid();
        sub.orderId = order.id;
        sub.businessId = u"b1"_s;
        sub.orderNum = order.orderNum + u"-S1"_s;
        sub.status = u"COMPLETED"_s;
        sub.subtotal = order.totalAmount;
        sub.pricingMode = u"selling"_s;
        sub.createdAt = now;
        LocalOrderItem item;
        item.id = uuid();
        item.orderId = order.id;
        item.subOrderId = sub.id;
        item.listingId = u"L0"_s;
        item.businessId = u"b1"_s;
        item.name = u"Item"_s;
        item.price = order.totalAmount;
        item.quantity = 1;
        item.createdAt = now;
        // The order, its single sub-order and its item are handed to the repository in one call.
        auto t = repo.saveCheckoutLocally(order, {sub}, {item});
        co_await std::move(t);
    }
}

QCoro::Task<void> work(AppDatabase* db, PowerSyncService* sync, const QString& counterFile, int wanted, bool final)
{
    LocalRepository repo(db);
    // The seed mixes the process id with the current time, so each life of the child makes a
    // different sequence.
    QRandomGenerator random(quint32(QCoreApplication::applicationPid()) ^ quint32(QDateTime::currentMSecsSinceEpoch()));
    QFile counter(counterFile);
    int made = 0;
    // A missing or unreadable counter file leaves made at 0.
    if (counter.open(QIODevice::ReadOnly))
        made = counter.readAll().trimmed().toInt();
    counter.close();
    while (made < wanted) {
        auto change = makeChange(repo, db, random, made);
        co_await std::move(change);
        ++made;
        // The count is rewritten after every change so that the next life resumes from it. A kill
        // between the change and this write leaves that change uncounted.
        if (counter.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            counter.write(QByteArray::number(made));
            counter.close();
        }
        // Pulls now and then, forced or not, without waiting for them.
        if (random.bounded(100) < 20)
            startDetached(pullAndCheck(sync, db, random.bounded(2) == 0), u"pull"_s);
        QTimer pause;
        pause.start(std::chrono::milliseconds(random.bounded(5, 25)));
        co_await pause;
    }
    say("ALL MADE");
    // Without "final", the child stops after "ALL MADE", and the test can kill or restart it.
    if (!final)
        co_return;
    // Let a pull that is still running end.
    while (sync->isSyncing()) {
        QTimer pause;
        pause.start(20ms);
        co_await pause;
    }
    auto drain = faultchild::drainQueue(db, sync);
    co_await std::move(drain);
    // After the queue is empty, one last forced pull runs and is checked before "DRAINED" is
    // printed.
    auto last = pullAndCheck(sync, db, true);
    co_await std::move(last);
    say("DRAINED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // There must be four arguments after the program name, or the child exits with status 2.
    if (args.size() < 5)
        return 2;
    // The tokens carry user u1 and business b1, the business that every change above writes under.
    faultchild::signIn(args[2], args[4].toInt(), R"("sub":"u1","business_id":"b1")");

    auto* db = new AppDatabase(args[1]);
    // The sync service is put in the registry, so the repository's writes start pushes as the
    // screens' writes do.
    auto* sync = ServiceRegistry::instance().put<PowerSyncService>(new PowerSyncService(db, SessionManager::preferences()), true);
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto task = work(db, sync, args[1] + u".changes"_s, args[3].toInt(), args.size() > 5 && args[5] == "final"_L1);
        co_await std::move(task);
        done = true;
        app.quit();
    };
    // The task starts at once. If it has already finished, done is set and the event loop is
    // skipped; otherwise the loop runs until the task calls quit.
    auto main = run();
    if (!done)
        app.exec();
    return 0;
}
