/*
 * Keeps two side tables beside the sync queue, one naming the user and business each queue row was
 * written under and one holding the latest delivery failure of each row, and offers the reads and
 * writes that keep them in step with the queue. Appending and removing go through append and
 * remove, which write the queue row and its side rows together and report each changed table to
 * the executor through markChanged. removeOfUser and recordFailures compose these writes inside a
 * transaction. The voucher helpers read counter-sale payloads straight from "sync_queue" and lower
 * customer balances by the amounts still waiting.
 */
#include "storage/database/sync_queue_owners.h"

#include "storage/database/database_executor.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace SyncQueueOwners {

namespace {
// Both names go through quoted() because they are spliced into the SQL text rather than bound as
// parameters.
QString table() { return quoted(QLatin1String(tableName)); }
QString failuresTable() { return quoted(QLatin1String(failuresTableName)); }
} // namespace

QString createStatement()
{
    return u"CREATE TABLE IF NOT EXISTS "_s + table()
        + uR"( ("queue_id" INTEGER NOT NULL PRIMARY KEY, "user_id" TEXT NOT NULL, "business_id" TEXT NOT NULL);)"_s;
}

QString createFailuresStatement()
{
    return u"CREATE TABLE IF NOT EXISTS "_s + failuresTable()
        + uR"( ("queue_id" INTEGER NOT NULL PRIMARY KEY, "error" TEXT NOT NULL, "refused_for_good" INTEGER NOT NULL);)"_s;
}

QueueOwner current()
{
    return {SessionManager::getUserId(), SessionManager::getBusinessId()};
}

// Example: a row owned by ("", "b1") belongs to session ("u2", "b1"), but a row owned by ("", "")
// matches only a session that is ("", "") itself.
bool belongsTo(const QueueOwner& rowOwner, const QueueOwner& session)
{
    if (rowOwner == session)
        return true;
    return rowOwner.userId.isEmpty() && !rowOwner.businessId.isEmpty() && rowOwner.businessId == session.businessId;
}

// The owner row can only be written once the insert has returned the new queue id, so the two
// statements run in this order.
qint64 append(DatabaseExecutor& ex, const SyncQueueCompanion& row, const QueueOwner& owner)
{
    const SyncQueueTable queue;
    const qint64 id = ex.insert(queue, row);
    // OR REPLACE: a stray owner row left by some other removal of a queue
    // row must not make the write fail (ids are never reused, so it names
    // no living row).
    ex.execute(u"INSERT OR REPLACE INTO "_s + table() + uR"( ("queue_id", "user_id", "business_id") VALUES (?, ?, ?);)"_s,
               {QVariant::fromValue<qint64>(id), owner.userId, owner.businessId});
    ex.markChanged(QLatin1String(tableName));
    return id;
}

int remove(DatabaseExecutor& ex, qint64 queueId)
{
    int removed = 0;
    // changes() is read right after each DELETE because it reports only the statement just run, so
    // each table is marked changed only when its own delete removed a row.
    ex.transaction([&] {
        const SyncQueueTable queue;
        removed = ex.deleteWhere(queue, queue.id.equals(queueId));
        ex.execute(u"DELETE FROM "_s + table() + uR"( WHERE "queue_id" = ?;)"_s, {QVariant::fromValue<qint64>(queueId)});
        if (ex.changes() > 0)
            ex.markChanged(QLatin1String(tableName));
        ex.execute(u"DELETE FROM "_s + failuresTable() + uR"( WHERE "queue_id" = ?;)"_s,
                   {QVariant::fromValue<qint64>(queueId)});
        if (ex.changes() > 0)
            ex.markChanged(QLatin1String(failuresTableName));
    });
    // The count comes from the queue delete alone; a missing owner or failure row does not lower
    // it.
    return removed;
}

QHash<qint64, QueueOwner> read(DatabaseExecutor& ex)
{
    QHash<qint64, QueueOwner> owners;
    ex.query(uR"(SELECT "queue_id", "user_id", "business_id" FROM )"_s + table() + u";"_s, {},
             [&](const ResultRow& r) {
                 owners.insert(r.value(u"queue_id"_s).toLongLong(),
                               QueueOwner{r.value(u"user_id"_s).toString(), r.value(u"business_id"_s).toString()});
             });
    return owners;
}

QList<qint64> removeOfUser(DatabaseExecutor& ex, const QString& userId, bool withUnowned, QList<qint64>* kept)
{
    QList<qint64> removed;
    if (userId.isEmpty())
        return removed;
    ex.transaction([&] {
        bool reOwned = false;
        const SyncQueueTable queue;
        // Owners are read once up front, so the lookups below stay the same while rows are deleted
        // in the loop.
        const QHash<qint64, QueueOwner> owners = read(ex);
        for (const LocalSyncQueueItem& row : ex.select(queue, Query{})) {
            const auto owner = owners.constFind(row.id);
            // A row with no owner row counts as the user's only when withUnowned is set.
            const bool ofUser = owner != owners.cend() ? owner->userId == userId : withUnowned;
            if (!ofUser)
                continue;
            if (row.targetTable == "marketplace_checkout"_L1) {
                // The sale goes to its business, whoever of it signs in next.
                QString business = owner != owners.cend() ? owner->businessId : QString();
                if (business.isEmpty()) {
                    // With no business on the owner row, the sale's business is taken from the
                    // first sub-order whose order id equals the row's record id; if none is found,
                    // the row is kept without being re-owned.
                    ex.query(uR"(SELECT "business_id" FROM "sub_orders" WHERE "order_id" = ? LIMIT 1;)"_s,
                             {row.recordId}, [&](const ResultRow& r) { business = r.value(u"business_id"_s).toString(); });
                }
                if (!business.isEmpty()) {
                    // The empty user id makes belongsTo hand the row to any session of that
                    // business.
                    ex.execute(u"INSERT OR REPLACE INTO "_s + table()
                                   + uR"( ("queue_id", "user_id", "business_id") VALUES (?, '', ?);)"_s,
                               {QVariant::fromValue<qint64>(row.id), business});
                    reOwned = true;
                }
                if (kept)
                    *kept << row.id;
                continue;
            }
            if (remove(ex, row.id) > 0)
                removed << row.id;
        }
        // Owner rows whose queue row has gone some other way.
        ex.execute(u"DELETE FROM "_s + table() + uR"( WHERE "user_id" = ?;)"_s, {userId});
        // reOwned is needed because the INSERT OR REPLACE runs before the final DELETE, so
        // changes() no longer reflects it.
        if (reOwned || !removed.isEmpty() || ex.changes() > 0)
            ex.markChanged(QLatin1String(tableName));
    });
    return removed;
}

QHash<QString, qint64> waitingVoucherDiscounts(DatabaseExecutor& ex)
{
    QHash<QString, qint64> out;
    // json_valid in the WHERE clause keeps json_extract away from payloads that are not valid
    // JSON.
    ex.query(uR"(SELECT json_extract("payload", '$.)"_s + QLatin1String(saleCustomerKey)
                 + uR"(') AS customer, json_extract("payload", '$.)"_s + QLatin1String(saleVoucherDiscountKey)
                 + uR"(') AS discount FROM "sync_queue" WHERE "target_table" = 'marketplace_checkout' )"_s
                 + uR"(AND json_valid("payload");)"_s,
             {}, [&](const ResultRow& r) {
                 const QVariant customer = r.value(u"customer"_s);
                 const QVariant discount = r.value(u"discount"_s);
                 if (customer.isNull() || discount.isNull())
                     return;
                 bool ok = false;
                 // Non-numeric and non-positive discounts are skipped; the rest are summed per
                 // customer, so sales of 300 and 200 for one customer give 500.
                 const qint64 d = discount.toLongLong(&ok);
                 if (ok && d > 0)
                     out[customer.toString()] += d;
             });
    return out;
}

bool lowerVoucherBalance(DatabaseExecutor& ex, const QString& customerId, qint64 discount)
{
    if (customerId.isEmpty() || discount <= 0)
        return false;
    // MAX clamps at zero: a balance of 300 lowered by 500 becomes 0, not -200.
    ex.execute(uR"(UPDATE "business_customers" SET "voucher_balance" = MAX("voucher_balance" - ?, 0) WHERE "id" = ?;)"_s,
               {QVariant::fromValue<qint64>(discount), customerId});
    // No changed row means no customer has this id, so nothing is reported.
    if (ex.changes() == 0)
        return false;
    ex.markChanged(u"business_customers"_s);
    return true;
}

void recordFailures(DatabaseExecutor& ex, const QList<StoredFailure>& failures, const QueueOwner& owner,
                    bool replaceOwners)
{
    ex.transaction([&] {
        bool changed = false;
        if (replaceOwners) {
            // The owner's rows, and those without an owner row.
            ex.execute(u"DELETE FROM "_s + failuresTable() + uR"( WHERE "queue_id" IN (SELECT q."id" FROM "sync_queue" q )"_s
                           + u"LEFT JOIN "_s + table() + uR"( o ON o."queue_id" = q."id" )"_s
                           + uR"(WHERE o."queue_id" IS NULL OR (o."user_id" = ? AND o."business_id" = ?) )"_s
                           + uR"(OR (o."user_id" = '' AND o."business_id" <> '' AND o."business_id" = ?));)"_s,
                       {owner.userId, owner.businessId, owner.businessId});
            changed = ex.changes() > 0;
        }
        // This runs whether or not replaceOwners is set, so failures of queue rows deleted
        // elsewhere are always swept out.
        ex.execute(u"DELETE FROM "_s + failuresTable() + uR"( WHERE "queue_id" NOT IN (SELECT "id" FROM "sync_queue");)"_s);
        changed = changed || ex.changes() > 0;
        for (const StoredFailure& f : failures) {
            // Only a row still queued (an accepted one may have gone since).
            ex.execute(u"INSERT OR REPLACE INTO "_s + failuresTable()
                           + uR"( ("queue_id", "error", "refused_for_good") )"_s
                           + uR"(SELECT "id", ?, ? FROM "sync_queue" WHERE "id" = ?;)"_s,
                       {f.error, f.refusedForGood ? 1 : 0, QVariant::fromValue<qint64>(f.queueId)});
            changed = changed || ex.changes() > 0;
        }
        if (changed)
            ex.markChanged(QLatin1String(failuresTableName));
    });
}

QHash<qint64, StoredFailure> readFailures(DatabaseExecutor& ex)
{
    QHash<qint64, StoredFailure> out;
    ex.query(uR"(SELECT "queue_id", "error", "refused_for_good" FROM )"_s + failuresTable() + u";"_s, {},
             [&](const ResultRow& r) {
                 const qint64 id = r.value(u"queue_id"_s).toLongLong();
                 // refused_for_good is stored as 0 or 1, and any non-zero value reads back as
                 // true.
                 out.insert(id, StoredFailure{id, r.value(u"error"_s).toString(),
                                              r.value(u"refused_for_good"_s).toLongLong() != 0});
             });
    return out;
}

} // namespace SyncQueueOwners
