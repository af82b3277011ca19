#pragma once
// The pull's database half: it reads the backend's answers (JSON decoding
// included) and writes them into the local tables. Every function here runs
// on the database worker inside one job, so a first pull of tens of
// thousands of rows never blocks the UI thread; the UI thread only sends the
// requests and writes the log lines and the cursors these functions report.

#include "api/api_types.h"
#include "storage/database/database_executor.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// How one member of a pulled row becomes a column value.
enum class PullConv {
    Text,             // a text; anything else fails the row
    TextOrNull,       // a text or null (absent counts as null)
    TextOrEmpty,      // a text, or "" when absent or null
    TextOrPending,    // a text, or "PENDING" when absent or null
    Integer,          // an integer
    IntegerOrNull,    // an integer or null
    Integer0,         // an integer, or 0 when absent or null
    Money0,           // minor units: an amount (a fraction is rounded), or 0 when absent or null
    Amount,           // an amount in minor units (Outside::amount); absent or null fails the row
    AmountOrNull,     // an amount or null
    Amount0,          // an amount, or 0.0 when absent or null
    Quantity0,        // a whole number not below 0, or 0 when absent or null
    StockTotal0,      // a whole number, below 0 too (sold past its stock), or 0 when absent or null
    Real,             // a number; absent or null fails the row
    RealOrNull,       // a number or null
    Real0,            // a number, or 0.0 when absent or null
    PercentOrNull,    // a number from 0 to 100, or null; any other number fails the row
    BoolOrNull,       // a boolean or null
    BoolTrue,         // a boolean, or true when absent or null
    Time,             // an ISO-8601 time (without zone: UTC); required
    TimeOrNull,       // as Time, or null when absent or null
    JsonTextOrNull,   // null when absent or null; a text as it is; other JSON as its text
    JsonTextOrList,   // "[]" when absent or null; a text as it is; other JSON as its text
};

struct PullField {
    const char* member;   // the member of the row object
    const char* column;   // the column it is written to
    PullConv conv;
    const ColumnInfo* info = nullptr;   // the column's description, found once
};

// One delta entity: its path on the backend (also its cursor's name), its
// table and its row mapper.
struct PullEntity {
    QString path;
    const TableBase* table = nullptr;
    std::vector<PullField> fields;
    bool hasUpdatedAt = true;
};

// The eight delta entities in pull order.
const std::vector<PullEntity>& pullEntities();
const PullEntity* pullEntity(const QString& path);

// What a step did, for the UI thread to log and act on.
struct PullReport {
    QStringList log;                    // lines to write, in order
    int applied = 0, deleted = 0, kept = 0, skipped = 0;
    int waiting = 0;                    // rows kept out because a local change waits in the queue
    QStringList waitingIds;             // their ids
    std::optional<QString> cursor;      // the "synced_at" to store
    std::optional<QString> failure;     // the answer could not be used (its log line)
    bool answered = true;               // false: a status that skips the step silently
};

namespace PullWriter {

// Every number of a row goes through the one reader of numbers from outside
// (helpers/money.h, Outside): an amount, a percentage or a quantity out of
// its range fails the row like a member of the wrong type.

// A row object as the values of its table's columns; throws
// std::runtime_error naming the member that cannot be read.
WriteForm mapRow(const TableBase& table, const std::vector<PullField>& fields, const Json& row);

// An amount in minor units: an integer as it is, a number with a fraction
// rounded half away from zero, a text of a number likewise; 0 when absent,
// null or unreadable.
qint64 minorUnits(const Json* value);

// The conflict rule's comparison: whether a remote row's updated_at is newer
// than the local row's stored one (whole seconds since the epoch, as the
// row mapper stores times). The stored time is its second, cut: a remote
// time later within that second is newer (the backend changed the row again
// after the version stored), and only a remote time at or before the stored
// second keeps the local row.
bool remoteIsNewer(qint64 localSecs, const QDateTime& remote);

// One entity's delta answer: every usable row applied in one transaction.
// A row that cannot be read is skipped and logged; deletions always win; a
// remote row older than (or as old as) the local one is kept out, and so is
// one whose local record has a change waiting in the sync queue (a listing
// also while a stock movement of it waits); those are reported in
// `waitingIds`, and the cursor moves on all the same.
// Throws when the body is not JSON or "data" is not a list.
PullReport applyDelta(DatabaseExecutor& ex, const PullEntity& entity, int status, const QByteArray& body);

// Those of `ids` whose record of the entity still has a change waiting in
// the sync queue (by the same rule as applyDelta).
QStringList waitingAmong(DatabaseExecutor& ex, const PullEntity& entity, const QStringList& ids);

// The business-customer list: each customer inserted or replaced whole, in
// one transaction. Throws when the body is unusable.
// A pulled voucher balance is what the backend has counted, without the
// counter sales it has not received: it is lowered (never below 0) by the
// discounts of the sales still queued in that transaction
// (SyncQueueOwners::waitingVoucherDiscounts) and by `acceptedMeanwhile`
// (customer id -> discount): sales the backend accepted after the list was
// asked for, whose queue rows have gone since, which the list may not
// count yet.
PullReport applyCustomers(DatabaseExecutor& ex, int status, const QByteArray& body,
                          const QHash<QString, qint64>& acceptedMeanwhile = {});

// The sales of the last 30 days: orders, sub-orders and items written in
// one transaction (only the pulled columns; local-only columns keep their
// values), in which every sale created before `cutoffSecs` is then deleted,
// except those whose checkout still waits in the sync queue. Throws when
// the body is unusable.
PullReport applySales(DatabaseExecutor& ex, int status, const QByteArray& body, const QString& businessId,
                      qint64 cutoffSecs);

} // namespace PullWriter
