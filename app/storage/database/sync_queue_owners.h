#pragma once
// Who wrote each sync-queue row: the user and the business of the session
// under which it was appended. The push sends only the rows of the session
// that is signed in now and holds the others until their session returns.
// A row whose owner has an empty user id belongs to its business: any
// member of that business pushes it (the counter sales of a deleted
// account, below).
//
// The owners live in a small table of their own beside the 15 tables
// ("sync_queue_owners": queue row id -> user id, business id), so the queue
// table keeps its definition. A queue row without an owner row was written
// before owners were recorded and counts as the current session's. Queue
// ids are never handed out twice (AUTOINCREMENT), so an owner row can never
// be taken for a later queue row's.
//
// Beside them, "sync_queue_failures" (queue row id -> error, refused for
// good) keeps why the latest push that tried a row could not deliver it, so
// that the failure list of each session can be rebuilt from the file after
// a restart or a session change. A row leaves it with its queue row.

#include <QHash>
#include <QString>

#include "storage/database/tables.h"

class DatabaseExecutor;

struct QueueOwner {
    QString userId;
    QString businessId;
    bool operator==(const QueueOwner&) const = default;
};

namespace SyncQueueOwners {

inline constexpr const char* tableName = "sync_queue_owners";

inline constexpr const char* failuresTableName = "sync_queue_failures";

// CREATE TABLE IF NOT EXISTS of the owner table.
QString createStatement();
// CREATE TABLE IF NOT EXISTS of the failure table.
QString createFailuresStatement();

// The session signed in now (SessionManager; UI thread only).
QueueOwner current();

// Whether a row owned by `rowOwner` belongs to the session `session`: the
// same user and business, or a row of the business (no user) and a member
// of that business.
bool belongsTo(const QueueOwner& rowOwner, const QueueOwner& session);

// Appends one queue row and its owner row; call it inside a transaction so
// that both are written or neither. Returns the queue row's id.
qint64 append(DatabaseExecutor& ex, const SyncQueueCompanion& row, const QueueOwner& owner);

// Deletes the queue row with this id, its owner row and its failure,
// together. Returns the number of queue rows deleted (0 or 1).
int remove(DatabaseExecutor& ex, qint64 queueId);

// The owner of every queue row that has one, by queue row id.
QHash<qint64, QueueOwner> read(DatabaseExecutor& ex);

// Deletes, in one transaction, every queue row written under `userId` (in
// any business) with its owner row and, with `withUnowned`, the rows
// without an owner (which count as the session signed in now). Returns the
// ids of the queue rows deleted. An empty user id deletes nothing.
// Counter sales ("marketplace_checkout" rows) are never deleted: they were
// made and paid, and belong to the business. Each is given to its business
// instead (owner user id empty; an unowned sale's business is its
// sub-order's), so that the next member of that business who signs in
// pushes it; their ids go to `kept`.
QList<qint64> removeOfUser(DatabaseExecutor& ex, const QString& userId, bool withUnowned,
                           QList<qint64>* kept = nullptr);

// A counter sale's queue row keeps, in its payload, the voucher discount
// (minor units) the sale took off its customer's stored balance, so that
// a pulled balance, which the backend computed without the sales it has
// not received yet, can be lowered by them again.
inline constexpr const char* saleCustomerKey = "business_customer_id";
inline constexpr const char* saleVoucherDiscountKey = "voucher_discount";

// What the counter sales still queued (any owner) took off each
// customer's voucher, by customer id.
QHash<QString, qint64> waitingVoucherDiscounts(DatabaseExecutor& ex);

// Lowers the stored voucher balance of `customerId` by `discount` (never
// below 0). Returns whether a customer row changed.
bool lowerVoucherBalance(DatabaseExecutor& ex, const QString& customerId, qint64 discount);

// Why the latest push that tried a queue row did not deliver it.
struct StoredFailure {
    qint64 queueId = 0;
    QString error;
    // Refused in a way another attempt will not change (a 4xx, a file
    // that is gone): the row waits for the member.
    bool refusedForGood = false;
};

// In one transaction: forgets the failures of the queue rows of `owner`
// (with the rows without an owner, which count as the session signed in
// now) when `replaceOwners` is set, then records `failures` (each replaces
// the row's earlier one). Failures of rows no longer queued go too.
void recordFailures(DatabaseExecutor& ex, const QList<StoredFailure>& failures, const QueueOwner& owner,
                    bool replaceOwners);

// The recorded failures, by queue row id.
QHash<qint64, StoredFailure> readFailures(DatabaseExecutor& ex);

} // namespace SyncQueueOwners
