// The pull's writers: a delta answer, the business customers and the sales
// written into the local tables, each in one transaction on the database
// worker.

#include "helpers/outside_values.h"
#include "services/sync/pull_engine.h"
#include "services/sync/pull_row_stream.h"
#include "storage/database/sync_queue_owners.h"

#include <QSet>

using namespace Qt::StringLiterals;
using namespace PullValues;

namespace {

// The ids of `table` that have a change waiting in the sync queue. A
// listing also has one while a stock movement of it waits: the movement
// changed the listing's total, which the backend's version does not hold
// yet.
QSet<QString> waitingRecords(DatabaseExecutor& ex, const QString& table)
{
    QSet<QString> ids;
    ex.query(u"SELECT \"record_id\" AS id FROM \"sync_queue\" WHERE \"target_table\" = ?"_s, {table},
             [&](const ResultRow& r) { ids.insert(r.value(u"id"_s).toString()); });
    if (table == kListings.sqlName()) {
        ex.query(u"SELECT json_extract(\"payload\", '$.listing_id') AS id FROM \"sync_queue\" "
                 "WHERE \"target_table\" = 'inventory_ledger' AND json_valid(\"payload\")"_s,
                 {}, [&](const ResultRow& r) {
                     const QVariant id = r.value(u"id"_s);
                     if (!id.isNull())
                         ids.insert(id.toString());
                 });
    }
    return ids;
}

} // namespace

namespace PullWriter {

qint64 minorUnits(const Json* v) { return minorUnitsOf(v); }

bool remoteIsNewer(qint64 localSecs, const QDateTime& remote)
{
    return remote.toMSecsSinceEpoch() > localSecs * 1000;
}

WriteForm mapRow(const TableBase& table, const std::vector<PullField>& fields, const Json& row)
{
    return mapFields(table, fields, row);
}

} // namespace PullWriter

namespace PullWriter {

void applyRows(DatabaseExecutor& ex, const PullEntity& entity, RowStream& rows, PullReport& report);

PullReport applyDelta(DatabaseExecutor& ex, const PullEntity& entity, int status, const QByteArray& body)
{
    PullReport report;
    if (!is2xx(status)) {
        Json answer;
        try {
            answer = decode(body);
        } catch (const std::exception&) {
        }
        report.failure = u"Failed to sync %1: %2"_s.arg(entity.path, messageOf(answer));
        return report;
    }
    // The rows are written while the rest of the body is still being read;
    // an answer that turns out not to be a success is rolled back whole.
    struct NotSuccess {};
    RowStream stream(entity, body);
    try {
        ex.transaction([&] {
            applyRows(ex, entity, stream, report);
            const Json& answer = stream.envelope();
            // A success is an object with "status" "success" and "data"; a
            // bare list is no such answer.
            const Json* data = answer.is_object() ? memberOf(answer, "data") : nullptr;
            const Json* st = answer.is_object() ? memberOf(answer, "status") : nullptr;
            if (!answer.is_object() || !st || *st != "success" || absentOrNull(data))
                throw NotSuccess{};
            if (!stream.dataWasList())
                throw std::runtime_error("\"data\" is not a list");
        });
    } catch (const NotSuccess&) {
        report = PullReport{};
        report.failure = u"Failed to sync %1: %2"_s.arg(entity.path, messageOf(stream.envelope()));
        return report;
    }
    const Json* syncedAt = memberOf(stream.envelope(), "synced_at");
    // The cursor moves on even past rows kept for a waiting change: the
    // caller remembers those (waitingIds) and pulls them again once their
    // change has left the queue.
    if (stream.rowCount() > 0 && !absentOrNull(syncedAt)) {
        if (syncedAt->is_string())
            report.cursor = QString::fromStdString(syncedAt->get<std::string>());
        else
            report.log << u"Error syncing entity %1: \"synced_at\" is not a text"_s.arg(entity.path);
    }
    return report;
}

void applyRows(DatabaseExecutor& ex, const PullEntity& entity, RowStream& rows, PullReport& report)
{
    const TableBase& table = *entity.table;
    // Rows with a change still waiting in the queue: the backend's version
    // is older than that change whatever its time says (the backend stamps
    // a change when it receives it), so the local row stays until the push
    // has delivered it and a later pull brings the result.
    const QSet<QString> waiting = waitingRecords(ex, table.sqlName());
    const QString localStamp = u"SELECT \"updated_at\" FROM "_s + quoted(table.sqlName()) + u" WHERE \"id\" = ?"_s;
    // A table empty before this answer (a first pull) can hold only rows of
    // this answer: their ids are remembered, and other ids need no look-up.
    bool startedEmpty = true;
    ex.query(u"SELECT 1 AS one FROM "_s + quoted(table.sqlName()) + u" LIMIT 1"_s, {},
             [&](const ResultRow&) { startedEmpty = false; });
    QSet<QString> written;
    std::vector<PreparedRow> chunk;
    // Rows that cannot be stored yet, inserted several to a statement: held
    // until the chunk ends or another statement must see them first.
    std::vector<const WriteForm*> plain;
    auto flush = [&] {
        ex.insertRows(table, plain);
        plain.clear();
    };
    while (rows.next(chunk)) {
        if (startedEmpty && written.isEmpty())
            written.reserve(int(rows.expectedRows()));
        for (PreparedRow& row : chunk) {
            const QString& id = row.id;
            if (row.error) {
                ++report.skipped;
                report.log << u"Skipped an unreadable row of %1 (id %2): %3"_s.arg(entity.path, id, *row.error);
                continue;
            }
            const bool deletion = row.deletion;
            const std::optional<QDateTime>& remote = row.remote;
            WriteForm& values = row.values;
            if (deletion) {
                // A deletion wins whatever the local row's time.
                flush();
                ex.deleteRows(table, idIs(table, id));
                ++report.deleted;
                continue;
            }
            if (waiting.contains(id)) {
                ++report.kept;
                ++report.waiting;
                report.waitingIds << id;
                report.log << u"Conflict: keeping local version for %1 on %2 (local change not pushed yet)"_s.arg(
                    id, entity.path);
                continue;
            }
            // Whether a row with this id may be stored already: one that
            // cannot be is inserted plainly, several to a statement (the
            // same result as the upsert, for less of SQLite's work).
            bool mayExist = !startedEmpty || written.contains(id);
            if (remote && mayExist) {
                flush();
                bool found = false;
                std::optional<qint64> local;
                ex.query(localStamp, {id}, [&](const ResultRow& r) {
                    found = true;
                    const QVariant v = r.value(u"updated_at"_s);
                    if (!v.isNull())
                        local = v.toLongLong();
                });
                if (found && local && !PullWriter::remoteIsNewer(*local, *remote)) {
                    ++report.kept;
                    report.log << u"Conflict: keeping local version for %1 on %2 (local: %3, remote: %4)"_s.arg(
                        id, entity.path, localTimeText(*local), remote->toUTC().toString(Qt::ISODateWithMs));
                    continue;
                }
                mayExist = found;
            }
            if (mayExist) {
                flush();
                ex.insertRow(table, values, InsertMode::Insert, true);
            } else {
                plain.push_back(&values);
            }
            if (startedEmpty)
                written.insert(id);
            ++report.applied;
        }
        // The chunk's rows end with it.
        flush();
    }
}

QStringList waitingAmong(DatabaseExecutor& ex, const PullEntity& entity, const QStringList& ids)
{
    const QSet<QString> waiting = waitingRecords(ex, entity.table->sqlName());
    QStringList out;
    for (const QString& id : ids) {
        if (waiting.contains(id))
            out << id;
    }
    return out;
}

PullReport applyCustomers(DatabaseExecutor& ex, int status, const QByteArray& body,
                          const QHash<QString, qint64>& acceptedMeanwhile)
{
    PullReport report;
    if (!is2xx(status)) {
        report.answered = false;
        return report;
    }
    const Json answer = decode(body);
    const Json* list = nullptr;
    if (answer.is_array()) {
        list = &answer;
    } else if (answer.is_object()) {
        list = memberOf(answer, "data");
    } else {
        throw std::runtime_error("the customer list is not a JSON list or object");
    }
    if (absentOrNull(list))
        return report;
    if (!list->is_array())
        throw std::runtime_error("the customer list's \"data\" is not a list");
    std::vector<WriteForm> rows;
    rows.reserve(list->size());
    for (const Json& element : *list) {
        try {
            WriteForm values = mapRow(kCustomers, customerFields(), element);
            checkIntegrity(kCustomers, values, true, [] { return QString(); });
            rows.push_back(std::move(values));
        } catch (const std::exception& e) {
            ++report.skipped;
            report.log << u"Skipped an unreadable business customer (id %1): %2"_s.arg(idText(element),
                                                                                     QString::fromUtf8(e.what()));
        }
    }
    ex.transaction([&] {
        const QSet<QString> waiting = waitingRecords(ex, kCustomers.sqlName());
        // What the sales the backend has not counted took off each voucher.
        QHash<QString, qint64> spent = SyncQueueOwners::waitingVoucherDiscounts(ex);
        for (auto it = acceptedMeanwhile.cbegin(); it != acceptedMeanwhile.cend(); ++it)
            spent[it.key()] += it.value();
        for (WriteForm& values : rows) {
            const QString id = values.front().second.toString();
            if (waiting.contains(id)) {
                ++report.kept;
                ++report.waiting;
                report.waitingIds << id;
                report.log << u"Conflict: keeping local version for %1 on business-customers (local change not pushed yet)"_s.arg(id);
                continue;
            }
            if (const qint64 less = spent.value(id); less > 0) {
                for (auto& [column, value] : values) {
                    if (column->name == "voucher_balance"_L1 && !value.isNull())
                        value = QVariant::fromValue<qint64>(std::max<qint64>(value.toLongLong() - less, 0));
                }
            }
            ex.insertRow(kCustomers, values, InsertMode::InsertOrReplace, false);
            ++report.applied;
        }
    });
    return report;
}

namespace {

struct SaleRows {
    std::optional<WriteForm> order;
    WriteForm subOrder;
    std::vector<WriteForm> items;
};

QVariant textOr(const Json* v, const char* member, std::optional<QString> fallback)
{
    if (absentOrNull(v)) {
        if (fallback)
            return *fallback;
        return QVariant();
    }
    if (!v->is_string())
        unreadable(member, "a text or null");
    return textValue(*v);
}

QVariant requiredText(const Json* v, const char* member)
{
    if (!v || !v->is_string())
        unreadable(member, "a text");
    return textValue(*v);
}

QVariant requiredTime(const Json* v, const char* member)
{
    if (absentOrNull(v))
        unreadable(member, "a time");
    return timeValue(*v, member);
}

// A sale's number: 0 when absent or null; a number, or a text of one, read
// as minor units (a fraction rounded half away from zero) or as a whole
// quantity; anything else, or one out of its range, fails the sale.
std::optional<double> saleNumber(const Json* v, const char* member)
{
    if (absentOrNull(v))
        return std::nullopt;
    if (isIntegral(*v))
        return double(int64Of(*v));
    if (isNumber(*v))
        return realOf(*v);
    if (isText(*v)) {
        const std::string_view s = textOf(*v);
        if (const auto d = Outside::numberInText(QString::fromUtf8(s.data(), qsizetype(s.size()))))
            return *d;
    }
    unreadable(member, "a number");
}

QVariant saleAmount(const Json* v, const char* member)
{
    const auto d = saleNumber(v, member);
    if (!d)
        return QVariant::fromValue<qint64>(0);
    const auto minor = Outside::wholeAmount(*d);
    if (!minor)
        unreadable(member, "an amount");
    return QVariant::fromValue<qint64>(*minor);
}

QVariant saleQuantity(const Json* v, const char* member)
{
    const auto d = saleNumber(v, member);
    if (!d)
        return QVariant::fromValue<qint64>(0);
    const auto q = Outside::quantity(*d);
    if (!q)
        unreadable(member, "a quantity");
    return QVariant::fromValue<qint64>(*q);
}

SaleRows mapSale(const Json& e, const QString& businessId)
{
    if (!e.is_object())
        throw std::runtime_error("the sale is not an object");
    SaleRows sale;
    const Json* order = memberOf(e, "order");
    if (!absentOrNull(order)) {
        if (!order->is_object())
            unreadable("order", "an object");
        WriteForm o;
        put(o, kOrders, "id", requiredText(memberOf(*order, "id"), "order.id"));
        put(o, kOrders, "user_id", textOr(memberOf(*order, "user_id"), "order.user_id", QString(u""_s)));
        put(o, kOrders, "order_num", textOr(memberOf(*order, "order_num"), "order.order_num", QString(u""_s)));
        put(o, kOrders, "total_amount", saleAmount(memberOf(*order, "total_amount"), "order.total_amount"));
        put(o, kOrders, "status", requiredText(memberOf(*order, "status"), "order.status"));
        put(o, kOrders, "payment_method", textOr(memberOf(*order, "payment_method"), "order.payment_method", u"UNKNOWN"_s));
        put(o, kOrders, "payment_status", textOr(memberOf(*order, "payment_status"), "order.payment_status", u"PENDING"_s));
        put(o, kOrders, "created_at", requiredTime(memberOf(*order, "created_at"), "order.created_at"));
        checkIntegrity(kOrders, o, true, [] { return QString(); });
        sale.order = std::move(o);
    }
    const QVariant orderId = requiredText(memberOf(e, "order_id"), "order_id");
    const QVariant subId = requiredText(memberOf(e, "id"), "id");
    const QVariant created = requiredTime(memberOf(e, "created_at"), "created_at");
    WriteForm& s = sale.subOrder;
    put(s, kSubOrders, "id", subId);
    put(s, kSubOrders, "order_id", orderId);
    put(s, kSubOrders, "business_id", businessId);
    put(s, kSubOrders, "order_num", textOr(memberOf(e, "order_num"), "order_num", QString(u""_s)));
    put(s, kSubOrders, "status", requiredText(memberOf(e, "status"), "status"));
    put(s, kSubOrders, "subtotal", saleAmount(memberOf(e, "subtotal"), "subtotal"));
    put(s, kSubOrders, "business_customer_id", textOr(memberOf(e, "business_customer_id"), "business_customer_id", std::nullopt));
    put(s, kSubOrders, "applied_voucher", textOr(memberOf(e, "applied_voucher"), "applied_voucher", std::nullopt));
    put(s, kSubOrders, "affiliate_code", textOr(memberOf(e, "affiliate_code"), "affiliate_code", std::nullopt));
    put(s, kSubOrders, "created_at", created);
    checkIntegrity(kSubOrders, s, true, [] { return QString(); });
    const Json* items = memberOf(e, "items");
    if (!absentOrNull(items)) {
        if (!items->is_array())
            unreadable("items", "a list");
        for (const Json& line : *items) {
            if (!line.is_object())
                unreadable("items", "a list of objects");
            WriteForm i;
            put(i, kOrderItems, "id", requiredText(memberOf(line, "id"), "items.id"));
            put(i, kOrderItems, "sub_order_id", requiredText(memberOf(line, "sub_order_id"), "items.sub_order_id"));
            put(i, kOrderItems, "listing_id", requiredText(memberOf(line, "listing_id"), "items.listing_id"));
            put(i, kOrderItems, "order_id", orderId);
            put(i, kOrderItems, "business_id", businessId);
            put(i, kOrderItems, "name", textOr(memberOf(line, "package_name"), "items.package_name", u"Item"_s));
            put(i, kOrderItems, "price", saleAmount(memberOf(line, "unit_price"), "items.unit_price"));
            put(i, kOrderItems, "quantity", saleQuantity(memberOf(line, "quantity"), "items.quantity"));
            put(i, kOrderItems, "created_at", created);
            checkIntegrity(kOrderItems, i, true, [] { return QString(); });
            sale.items.push_back(std::move(i));
        }
    }
    return sale;
}

// Sales older than the window leave, except those whose checkout still
// waits to be pushed: the push rebuilds the checkout from these rows.
void deleteOldSales(DatabaseExecutor& ex, qint64 cutoffSecs, PullReport& report)
{
    const QString waiting = u"SELECT \"record_id\" FROM "_s + quoted(kQueue.sqlName())
        + u" WHERE \"target_table\" = 'marketplace_checkout'"_s;
    const QVariant cutoff = QVariant::fromValue<qint64>(cutoffSecs);
    report.deleted += ex.deleteRows(kSubOrders, Expr{quoted(kSubOrders.sqlName()) + u".\"created_at\" < ? AND "_s
                                                        + quoted(kSubOrders.sqlName()) + u".\"order_id\" NOT IN ("_s
                                                        + waiting + u")"_s,
                                                    {cutoff}});
    report.deleted += ex.deleteRows(kOrders, Expr{quoted(kOrders.sqlName()) + u".\"created_at\" < ? AND "_s
                                                     + quoted(kOrders.sqlName()) + u".\"id\" NOT IN ("_s + waiting
                                                     + u")"_s,
                                                 {cutoff}});
    report.deleted += ex.deleteRows(kOrderItems, Expr{quoted(kOrderItems.sqlName()) + u".\"created_at\" < ? AND "_s
                                                         + quoted(kOrderItems.sqlName()) + u".\"order_id\" NOT IN ("_s
                                                         + waiting + u")"_s,
                                                     {cutoff}});
}

} // namespace

PullReport applySales(DatabaseExecutor& ex, int status, const QByteArray& body, const QString& businessId,
                      qint64 cutoffSecs)
{
    PullReport report;
    if (!is2xx(status)) {
        report.answered = false;
        return report;
    }
    const Json answer = decode(body);
    const Json* data = answer.is_object() ? memberOf(answer, "data") : nullptr;
    if (!data || !data->is_object())
        throw std::runtime_error("the sales answer has no \"data\" object");
    const Json* items = memberOf(*data, "items");
    std::vector<SaleRows> sales;
    if (!absentOrNull(items)) {
        if (!items->is_array())
            throw std::runtime_error("the sales answer's \"items\" is not a list");
        sales.reserve(items->size());
        for (const Json& element : *items) {
            try {
                sales.push_back(mapSale(element, businessId));
            } catch (const std::exception& e) {
                ++report.skipped;
                report.log << u"Skipped an unreadable sale (id %1): %2"_s.arg(idText(element), QString::fromUtf8(e.what()));
            }
        }
    }
    // Orders, then sub-orders, then items; an existing row keeps the columns
    // the answer does not carry (checkout currency, pricing mode, location).
    ex.transaction([&] {
        for (const SaleRows& s : sales) {
            if (s.order)
                ex.insertRow(kOrders, *s.order, InsertMode::Insert, true);
        }
        for (const SaleRows& s : sales)
            ex.insertRow(kSubOrders, s.subOrder, InsertMode::Insert, true);
        for (const SaleRows& s : sales) {
            for (const WriteForm& i : s.items)
                ex.insertRow(kOrderItems, i, InsertMode::Insert, true);
        }
        report.applied = int(sales.size());
        // In the same transaction: a stop leaves both halves or neither.
        deleteOldSales(ex, cutoffSecs, report);
    });
    return report;
}

} // namespace PullWriter
