// The pull's readers of a whole answer (services/sync/pull_engine.h): an
// entity's delta answer, the business-customer list and the sales of the
// last 30 days, each written into a database of its own.
//
// Input: the first byte picks the reader (0-7 the delta entities in pull
// order, 8 the customers, 9 the sales) and the status (byte / 10: 200, 201,
// 404, 500); the rest is the body.
//
// What must hold: nothing escapes but std::exception; an answer refused (an
// exception, a failure, a status other than 2xx) leaves every table as it
// was and no transaction open; the counts of a report are consistent; an
// answer adds no more rows (sub-orders, for the sales) than it applied; and the same answer read a
// second time leaves the tables as many rows as the first did.

#include "fuzz_check.h"
#include "services/sync/pull_engine.h"
#include "storage/database/database_executor.h"

#include <QHash>
#include <cstdint>
#include <exception>

namespace {

constexpr int kStatuses[] = {200, 201, 404, 500};
constexpr int kCustomers = 8;   // after the eight delta entities
constexpr int kReaders = 10;

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

// Every table's row count.
QHash<QString, qint64> counts(DatabaseExecutor& ex)
{
    QHash<QString, qint64> out;
    for (const TableBase* table : DatabaseExecutor::tables()) {
        const QString name = table->sqlName();
        ex.query(QStringLiteral("SELECT COUNT(*) AS n FROM \"%1\"").arg(name), {},
                 [&](const ResultRow& r) { out.insert(name, r.value(QStringLiteral("n")).toLongLong()); });
    }
    return out;
}

qint64 total(const QHash<QString, qint64>& c)
{
    qint64 sum = 0;
    for (const qint64 n : c)
        sum += n;
    return sum;
}

struct Outcome {
    bool refused = false;   // thrown, failed, or not answered
    QHash<QString, qint64> after;
};

Outcome readOnce(DatabaseExecutor& ex, int reader, int status, const QByteArray& body)
{
    const QHash<QString, qint64> before = counts(ex);
    Outcome out;
    PullReport report;
    try {
        if (reader < kCustomers)
            report = PullWriter::applyDelta(ex, pullEntities().at(size_t(reader)), status, body);
        else if (reader == kCustomers)
            report = PullWriter::applyCustomers(ex, status, body);
        else
            report = PullWriter::applySales(ex, status, body, QStringLiteral("B1"), 0);
    } catch (const std::exception&) {
        out.refused = true;
    }
    FUZZ_CHECK(!ex.inTransaction());
    out.after = counts(ex);
    const bool success = status >= 200 && status <= 299;
    if (!out.refused) {
        if (reader < kCustomers) {
            // A delta step always answers; a status other than 2xx is a failure.
            FUZZ_CHECK(report.answered);
            if (!success)
                FUZZ_CHECK(report.failure.has_value());
        } else {
            FUZZ_CHECK(report.answered == success);
            FUZZ_CHECK(!report.failure.has_value());
        }
        out.refused = report.failure.has_value() || !report.answered;
    }
    if (out.refused) {
        FUZZ_CHECK(out.after == before);
        return out;
    }
    FUZZ_CHECK(report.applied >= 0 && report.deleted >= 0 && report.kept >= 0 && report.skipped >= 0);
    FUZZ_CHECK(report.waiting == report.waitingIds.size());
    FUZZ_CHECK(report.kept >= report.waiting);
    if (reader == kCustomers + 1) {
        // A sale applied is one sub-order (with its order and items).
        const QString subOrders = QStringLiteral("sub_orders");
        FUZZ_CHECK(out.after.value(subOrders) <= before.value(subOrders) + report.applied);
    } else {
        FUZZ_CHECK(total(out.after) <= total(before) + report.applied);
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The pull's log lines would only slow the run.
    qInstallMessageHandler(silent);
    FUZZ_CHECK(pullEntities().size() == size_t(kCustomers));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int reader = data[0] % kReaders;
    const int status = kStatuses[(data[0] / kReaders) % std::size(kStatuses)];
    const QByteArray body(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    // A database of its own for each input: the run does not depend on the
    // inputs before it.
    DatabaseExecutor ex(QStringLiteral(":memory:"));
    ex.ensureOpen();
    const Outcome first = readOnce(ex, reader, status, body);
    const Outcome second = readOnce(ex, reader, status, body);
    FUZZ_CHECK(first.refused == second.refused);
    FUZZ_CHECK(second.after == first.after);
    return 0;
}
