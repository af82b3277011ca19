// Fault injection for the pull: an app process makes local-first changes
// and pulls while its pushes run, and is killed and restarted at random;
// meanwhile the backend drops connections, answers 500 at random, answers
// some requests only after the client's time-out (having applied them), and
// another device keeps changing every entity, the business customers and
// the sales. When the backend behaves again and the app has drained its
// queue and pulled once more, every local table must equal the backend's
// state row by row, nothing the app pushed may be missing, and no pull may
// ever have overwritten a change still waiting in the queue.

#include <QCoreApplication>
#include "vendrova/json.h"
#include <QGuiApplication>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <map>
#include <mutex>
#include <qcoro/qcorotask.h>
#include <random>
#include <thread>

#include "await_task.h"
#include "core/iso_time.h"
#include "dropping_proxy.h"
#include "fake_backend.h"
#include "storage/database/app_database.h"
#include "test_env.h"

using Json = ::Json;
using namespace Qt::StringLiterals;

namespace {
// Passed to every life of the child app on its command line; the restart loop below ends once a
// life prints ALL MADE.
constexpr int kChanges = 300;       // local changes the app makes over its lives
// The child gets this as its request time-out; kSlowMs is longer on purpose.
constexpr int kTimeoutMs = 700;     // the app's request time-out
// Longer than kTimeoutMs, so a stalled answer reaches the client only after it has given up,
// though handle() has already applied the request.
constexpr int kSlowMs = 1000;       // a stalled answer comes after it

// The delta entities: path, local table, and for a row the other device
// makes, its members.
const char* const kPaths[] = {"categories", "subcategories", "listings", "locations",
                              "staff", "suppliers", "inventory/ledger", "business/settings/sync"};

// Maps an entity's URL path to its local table. Two paths differ: "inventory/ledger" gives
// inventory_ledger and "business/settings/sync" gives business_settings. Any other path is its own
// table name, e.g. "staff" gives staff.
QString tableOf(const std::string& path)
{
    if (path == "inventory/ledger")
        return u"inventory_ledger"_s;
    if (path == "business/settings/sync")
        return u"business_settings"_s;
    return QString::fromStdString(path);
}

// The backend: every entity's rows with the change number that last touched
// them (deleted rows stay as tombstones), the customers and the sales.
struct Backend {
    // Guards every member below: handle() runs for the fake backend, remoteChange() runs on the
    // other device's thread, and the final checks read the maps while holding it.
    std::mutex mutex;
    // A constant seed fixes the order of the draws. Which request or remote change gets which draw
    // still depends on thread timing.
    std::mt19937 random{20261214};
    // While true, handle() draws a roll for each request. When false the roll is fixed at 99,
    // which gives no 500 and no stall.
    bool chaos = true;
    // The change counter: each touch() takes the next value, and pull cursors encode it.
    qint64 sequence = 0;
    // A row and the sequence number of the last touch on it; delta() returns the records whose seq
    // is above the cursor.
    struct Record {
        Json row;
        qint64 seq = 0;
    };
    // Entity path, then row id, then record. Tombstones stay in the map with a non-null
    // deleted_at.
    std::map<std::string, std::map<std::string, Record>> entities;
    std::map<std::string, Json> customers;
    std::map<std::string, Json> sales;   // by sub-order id
    int requests = 0, failed500 = 0, slow = 0, pulls = 0, pushes = 0, remoteChanges = 0;
    // Flipped by every now() call, so successive stamps alternate between plain UTC and a +01:00
    // offset.
    bool offset = false;

    // The backend stamps every change when it receives it, in UTC or with
    // an offset.
    std::string now()
    {
        offset = !offset;
        const QDateTime t = QDateTime::currentDateTimeUtc();
        if (offset)
            return t.toOffsetFromUtc(3600).toString(Qt::ISODateWithMs).toStdString();
        return t.toString(Qt::ISODateWithMs).toStdString();
    }
    // Encodes a sequence number as the fraction of a fixed timestamp, zero-padded to six digits.
    // For example, 42 gives "2026-01-01T00:00:00.000042Z". cursorSeq() reads the six characters
    // after the last dot back to 42. A missing cursor has no dot and reads as 0, so the first pull
    // gets every record.
    std::string cursorText(qint64 seq) { return "2026-01-01T00:00:00." + QString::number(seq).rightJustified(6, u'0').toStdString() + "Z"; }
    static qint64 cursorSeq(const QString& text)
    {
        const qsizetype dot = text.lastIndexOf(u'.');
        return dot < 0 ? 0 : text.mid(dot + 1, 6).toLongLong();
    }

    // Merges the given members into the row, first creating it with its id if it is new. Members
    // not in the changes keep their old values. A new row always gets the server stamp as
    // created_at, even if the body carried one. Every touch moves the row to the newest sequence
    // number, so the next pull returns it again.
    void touch(const std::string& path, const std::string& id, const Json& changes, bool create)
    {
        Record& r = entities[path][id];
        const bool fresh = r.row.is_null();
        if (fresh) {
            r.row = Json::object();
            r.row["id"] = id;
        }
        for (const auto& [k, v] : changes.items())
            r.row[k] = v;
        const std::string stamp = now();
        if (fresh || (create && !r.row.contains("created_at")))
            r.row["created_at"] = stamp;
        // Ledger rows never get updated_at. In the final check, that column compares as absent on
        // the backend side.
        if (path != "inventory/ledger")
            r.row["updated_at"] = stamp;
        r.seq = ++sequence;
    }

    // Serves one entity's changes since the cursor in last_synced_at. It returns every record
    // touched after that sequence number, tombstones included, in sequence order. For example,
    // with since = 10 and records at 15 and 12, the data is [12, 15] and synced_at encodes 15.
    FakeResponse delta(const std::string& path, const RecordedRequest& r)
    {
        ++pulls;
        const qint64 since = cursorSeq(r.query.value(u"last_synced_at"_s));
        std::vector<const Record*> rows;
        for (const auto& [id, rec] : entities[path]) {
            if (rec.seq > since)
                rows.push_back(&rec);
        }
        std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return a->seq < b->seq; });
        Json data = Json::array();
        qint64 top = since;
        for (const Record* rec : rows) {
            data.push_back(rec->row);
            top = rec->seq;
        }
        // With nothing new, the cursor moves to the current sequence instead of staying at since.
        // Every record's seq is at or below that value, so nothing is skipped.
        return FakeResponse::json(QByteArray::fromStdString(
            Json{{"status", "success"}, {"data", data}, {"synced_at", cursorText(rows.empty() ? sequence : top)}}.dump()));
    }

    // Applies a push request to the model and returns the answer the client gets. The path is
    // split after "/api/", and an empty body counts as an empty object.
    FakeResponse write(const RecordedRequest& r)
    {
        ++pushes;
        const QStringList parts = r.path.mid(5).split(u'/');   // after "/api/"
        const Json body = r.body.isEmpty() ? Json::object() : Json::parse(r.body.toStdString(), nullptr, false);
        const FakeResponse ok{201, R"({"status":"success"})"};
        // Each ledger entry is stored under its idempotency_key, with quantity renamed to
        // quantity_delta and reason_code and location_id dropped. A retried push of an entry that
        // was already applied, for example after a stalled answer, touches the same record instead
        // of adding a second one.
        if (r.method == "POST"_L1 && r.path == "/api/sync/push"_L1) {
            for (const Json& e : body["entries"]) {
                Json row = e;
                row["quantity_delta"] = row["quantity"];
                row.erase("quantity");
                row.erase("reason_code");
                row.erase("location_id");
                touch("inventory/ledger", e["idempotency_key"].get<std::string>(), row, true);
            }
            return FakeResponse{200, R"({"status":"success","failed":0})"};
        }
        // A checkout becomes one sale keyed by the first cart item's sub_order_id, and it holds
        // all cart items. The count check makes a repeated checkout leave the first sale as it
        // was.
        if (r.method == "POST"_L1 && r.path == "/api/marketplace/checkout"_L1) {
            const std::string stamp = now();
            const Json& first = body["cart_items"][0];
            Json items = Json::array();
            for (const Json& i : body["cart_items"])
                items.push_back({{"id", i["id"]}, {"sub_order_id", i["sub_order_id"]}, {"listing_id", i["listing_id"]},
                                 {"unit_price", i["price"]}, {"quantity", i["quantity"]}});
            const std::string subId = first["sub_order_id"].get<std::string>();
            if (!sales.count(subId)) {
                sales[subId] = {{"id", subId}, {"order_id", body["id"]}, {"order_num", body["order_num"].get<std::string>() + "-S1"},
                                {"status", body["status"]}, {"subtotal", body["total_amount"]}, {"business_customer_id", nullptr},
                                {"applied_voucher", nullptr}, {"affiliate_code", nullptr}, {"created_at", stamp},
                                {"order", {{"id", body["id"]}, {"user_id", nullptr}, {"order_num", body["order_num"]},
                                           {"total_amount", body["total_amount"]}, {"status", body["status"]},
                                           {"payment_method", body["payment_method"]}, {"payment_status", body["payment_status"]},
                                           {"created_at", stamp}}},
                                {"items", items}};
            }
            return ok;
        }
        // POST to a collection creates or merges the row under the body's id, without
        // store_stocks. A repeated POST for the same id updates one row instead of duplicating it.
        const std::string path = parts.value(0).toStdString();
        if (r.method == "POST"_L1 && parts.size() == 1) {
            Json row = body;
            const std::string id = row["id"].get<std::string>();
            row.erase("store_stocks");
            touch(path, id, row, true);
            return ok;
        }
        if (parts.size() == 2) {
            const std::string id = parts[1].toStdString();
            if (r.method == "PUT"_L1) {
                // An update of an unknown id answers 404 and changes nothing.
                if (!entities[path].count(id))
                    return FakeResponse{404, R"({"status":"error","message":"Not found"})"};
                Json row = body;
                row.erase("store_stocks");
                touch(path, id, row, false);
                return FakeResponse{200, R"({"status":"success"})"};
            }
            if (r.method == "DELETE"_L1) {
                // Only a live row gets a tombstone. Deleting an absent or already deleted row
                // still answers 200, so a retried DELETE is harmless.
                if (entities[path].count(id) && entities[path][id].row.value("deleted_at", Json()).is_null())
                    touch(path, id, {{"deleted_at", now()}}, false);
                return FakeResponse{200, R"({"status":"success"})"};
            }
        }
        return FakeResponse{404, R"({"status":"error","message":"No route"})"};
    }

    // Answers every request under the lock. Roll 0–9 answers 500 without applying anything.
    // Otherwise the request is routed, applied, and then, for roll 10–13, held back by kSlowMs.
    // For example, roll 12 on a POST stores the row but answers after 1000 ms, past the app's 700
    // ms time-out.
    FakeResponse handle(const RecordedRequest& r)
    {
        std::lock_guard lock(mutex);
        ++requests;
        const int roll = chaos ? int(random() % 100) : 99;
        if (roll < 10) {
            ++failed500;
            return FakeResponse{500, R"({"status":"error","message":"try later"})"};
        }
        FakeResponse out;
        // Drops the leading "/api/", so "/api/inventory/ledger" gives "inventory/ledger".
        const std::string path = r.path.mid(5).toStdString();
        if (r.method == "GET"_L1 && std::find(std::begin(kPaths), std::end(kPaths), path) != std::end(kPaths)) {
            out = delta(path, r);
        } else if (r.method == "GET"_L1 && path == "business-customers") {
            Json list = Json::array();
            for (const auto& [id, c] : customers)
                list.push_back(c);
            out = FakeResponse::json(QByteArray::fromStdString(Json{{"status", "success"}, {"data", list}}.dump()));
        } else if (r.method == "GET"_L1 && path == "business-orders/sales") {
            Json list = Json::array();
            for (const auto& [id, s] : sales)
                list.push_back(s);
            out = FakeResponse::json(QByteArray::fromStdString(Json{{"data", {{"items", list}}}}.dump()));
        } else {
            out = write(r);
        }
        // A stalled answer: applied, but it arrives after the time-out.
        if (roll < 14) {
            ++slow;
            out.delay = std::chrono::milliseconds(kSlowMs);
        }
        return out;
    }

    // Another device changes a row of every kind now and then.
    void remoteChange(int n)
    {
        std::lock_guard lock(mutex);
        ++remoteChanges;
        const std::string path = kPaths[random() % std::size(kPaths)];
        const int slot = int(random() % 12);
        const std::string id = "R-" + QString::fromStdString(path).replace(u'/', u'-').toStdString() + "-" + std::to_string(slot);
        auto& rows = entities[path];
        const bool exists = rows.count(id) && rows[id].row.value("deleted_at", Json()).is_null();
        if (exists && path != "inventory/ledger" && path != "business/settings/sync" && random() % 5 == 0) {
            touch(path, id, {{"deleted_at", now()}}, false);
            return;
        }
        const std::string name = "remote-" + std::to_string(n);
        // The explicit null deleted_at revives a slot that an earlier call tombstoned.
        Json row = {{"deleted_at", nullptr}};
        if (path == "business/settings/sync") {
            row.update({{"name", name}, {"subdomain", "shop"}, {"vat_percentage", 7.5}, {"label_show_price", true}});
        } else {
            row["business_id"] = "b1";
            if (path == "staff")
                row.update({{"user_id", "u-" + std::to_string(slot)}, {"role", "CASHIER"}, {"user_name", name},
                            {"permissions", Json::array({"SELL"})}, {"is_active", n % 2 == 0}});
            else if (path == "inventory/ledger")
                row.update({{"listing_id", "L-remote"}, {"quantity_delta", -(n % 7) - 1}, {"type", "SALE"}, {"notes", name}});
            else if (path == "listings")
                row.update({{"name", name}, {"item_type", "PRODUCT"}, {"pricing_model", "FIXED"}, {"selling_price", 100.5 + n},
                            {"media_urls", Json::array({"https://cdn.example/r.png"})}, {"is_public", nullptr}});
            else if (path == "subcategories")
                row.update({{"name", name}, {"slug", name}, {"category_id", "R-categories-0"}});
            else if (path == "categories")
                row.update({{"name", name}, {"slug", name}});
            else
                row.update({{"name", name}, {"address", "1 Marina"}});
            // Ledger rows carry no deleted_at, and they are never deleted above.
            if (path == "inventory/ledger")
                row.erase("deleted_at");
        }
        touch(path, id, row, true);
        // Every fourth call rewrites customer C-<slot>, so there are at most 12 customers. Every
        // sixth call adds a new sale with no order, so the final check expects no local order for
        // it.
        if (n % 4 == 0) {
            const std::string c = "C-" + std::to_string(slot);
            customers[c] = {{"id", c}, {"business_id", "b1"}, {"name", name}, {"phone_number", "+234" + std::to_string(n)},
                            {"total_spent", 100 * n}, {"created_at", now()}, {"updated_at", now()}};
        }
        if (n % 6 == 0) {
            const std::string s = "RS-" + std::to_string(n);
            sales[s] = {{"id", s}, {"order_id", "RO-" + std::to_string(n)}, {"order_num", "W-" + std::to_string(n)},
                        {"status", "DELIVERED"}, {"subtotal", "4200"}, {"created_at", now()}, {"order", nullptr},
                        {"items", Json::array({{{"id", "RI-" + std::to_string(n)}, {"sub_order_id", s},
                                                {"listing_id", "L-remote"}, {"unit_price", 2100.0}, {"quantity", 2}}})}};
        }
    }
};

// A local value against the backend's member of the same column.
bool sameValue(const ColumnInfo& column, const QVariant& local, const Json* remote, QString& why)
{
    // An absent member counts as null. When the backend side is null and the local side is not,
    // the listed columns pass only with the default the pull writes. Every other one-sided null is
    // a mismatch.
    const bool remoteNull = !remote || remote->is_null();
    if (remoteNull || local.isNull()) {
        // Defaults the pull fills in for an absent or null member.
        if (remoteNull && !local.isNull()) {
            if (column.name == "media_urls"_L1 || column.name == "permissions"_L1)
                return local.toString() == "[]"_L1;
            if (column.name == "is_public"_L1 || column.name == "is_active"_L1)
                return local.toLongLong() == 1;
            if (column.name == "approval_status"_L1 || column.name == "invite_status"_L1)
                return local.toString() == "PENDING"_L1;
            if (column.name == "total_quantity_bought"_L1 || column.name == "total_sold_so_far"_L1)
                return local.toLongLong() == 0;
        }
        why = u"null on one side only"_s;
        return remoteNull && local.isNull();
    }
    // Both sides are set, so the comparison follows the local column type.
    switch (column.type) {
    case ColumnType::Text:
        // A non-string member is compared as its JSON text. For example, a media_urls array must
        // match the local text exactly.
        return local.toString() == (remote->is_string() ? QString::fromStdString(remote->get<std::string>())
                                                        : QString::fromStdString(remote->dump()));
    case ColumnType::Integer:
        return remote->is_number() && local.toLongLong() == remote->get<qint64>();
    case ColumnType::Real:
        // An exact double comparison, so 100.5 + n must round-trip unchanged.
        return remote->is_number() && local.toDouble() == remote->get<double>();
    case ColumnType::Boolean:
        return remote->is_boolean() && local.toLongLong() == (remote->get<bool>() ? 1 : 0);
    case ColumnType::DateTime: {
        // Compares whole seconds, so milliseconds are ignored and UTC and offset stamps of the
        // same instant match. A non-string member fails.
        const auto t = remote->is_string() ? parseIsoTime(QString::fromStdString(remote->get<std::string>()), Qt::LocalTime)
                                           : std::nullopt;
        return t && t->toSecsSinceEpoch() == local.toLongLong();
    }
    case ColumnType::Reason:
        // Reason columns always match. The push strips reason_code before the backend stores
        // anything.
        return true;
    }
    return false;
}

// Reads every row of the table into a map keyed by the schema's column names. The table name is
// quoted in the SQL.
QList<QVariantMap> readAll(DatabaseExecutor& ex, const QString& table, const std::vector<ColumnInfo>& columns)
{
    QList<QVariantMap> rows;
    ex.query(u"SELECT * FROM \"%1\""_s.arg(table), {}, [&](const ResultRow& r) {
        QVariantMap m;
        for (const ColumnInfo& c : columns)
            m.insert(c.name, r.value(c.name));
        rows << m;
    });
    return rows;
}

} // namespace

class TestPullFaults : public QObject {
    Q_OBJECT
private slots:
    void localTablesEqualTheBackend();
};

void TestPullFaults::localTablesEqualTheBackend()
{
    // The child app is built next to this test binary. Each life runs it on the same database
    // file.
    const QString child = QCoreApplication::applicationDirPath() + u"/pull_fault_child"_s;
    QVERIFY(QFile::exists(child));
    QTemporaryDir dir;
    const QString file = dir.filePath(u"vendrova.db"_s);
    FakeBackend backend;
    Backend model;
    backend.onAnything([&model](const RecordedRequest& r) { return model.handle(r); });
    backend.setKeepAliveMaxCount(3);
    DroppingProxy proxy(backend.port(), 4);
    // The app reaches the backend only through the proxy, which drops connections until the final
    // life turns dropping off.
    const QString api = u"http://127.0.0.1:%1/api"_s.arg(proxy.port());
    const QStringList args{file, api, QString::number(kChanges), QString::number(kTimeoutMs)};

    // The other device works while the app lives and dies.
    std::atomic<bool> othersStop{false};
    // The other device makes a change every 25 ms until it is told to stop. It is joined before
    // the final life, so that life pulls a backend that no longer changes.
    std::thread other([&] {
        for (int n = 0; !othersStop; ++n) {
            model.remoteChange(n);
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    });

    // A fixed seed, so the sequence of life lengths repeats between runs.
    QRandomGenerator random(7);
    QElapsedTimer clock;
    clock.start();
    int lives = 0, kills = 0;
    bool allMade = false;
    QStringList overwritten;
    // Scans a life's output after it ended or was killed. OVERWRITTEN lines are kept for the final
    // check, and an ALL MADE line ends the restart loop.
    auto collect = [&](QProcess& app) {
        const QList<QByteArray> lines = app.readAllStandardOutput().split('\n');
        for (const QByteArray& line : lines) {
            if (line.startsWith("OVERWRITTEN"))
                overwritten << QString::fromUtf8(line);
            if (line == "ALL MADE")
                allMade = true;
        }
    };
    // Restarts the app until one life reports ALL MADE or 40 s have passed.
    while (!allMade && clock.elapsed() < 40000) {
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(child, args);
        QVERIFY(app.waitForStarted(10000));
        ++lives;
        // During the first 15 s, each life gets 400–1499 ms before it is killed. After that, a
        // life gets 60 s to finish its changes.
        const int life = clock.elapsed() < 15000 ? random.bounded(400, 1500) : 60000;
        if (!app.waitForFinished(life)) {
            app.kill();
            app.waitForFinished(10000);
            ++kills;
        }
        collect(app);
    }
    othersStop = true;
    other.join();
    QVERIFY2(allMade, "the app did not make every change in time");

    // The backend behaves; one more life pushes what is left and pulls.
    {
        // Taken under the mutex because handle() reads chaos on the backend's side.
        std::lock_guard lock(model.mutex);
        model.chaos = false;
    }
    proxy.setDropEvery(0);
    QProcess app;
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The extra argument starts the last life, which must print DRAINED within 60 s once nothing
    // fails.
    app.start(child, args + QStringList{u"final"_s});
    QVERIFY(app.waitForFinished(60000));
    const QByteArray out = app.readAllStandardOutput();
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("OVERWRITTEN"))
            overwritten << QString::fromUtf8(line);
    }
    QVERIFY2(out.contains("DRAINED"), out.constData());

    // Held to the end, so the model cannot change while it is compared with the database.
    std::lock_guard lock(model.mutex);
    // lives + 1 counts the final life as well.
    std::printf("Pull fault injection: %d app lives (%d killed); backend saw %d requests (%d pulls of an entity, %d "
                "pushed changes), answered %d with 500 and %d too late; %d connections dropped; the other device made %d "
                "changes.\n",
                lives + 1, kills, model.requests, model.pulls, model.pushes, model.failed500, model.slow, proxy.dropped(),
                model.remoteChanges);
    // No life may have reported a pull overwriting a change still waiting in its queue.
    QVERIFY2(overwritten.isEmpty(), qPrintable(overwritten.join(u'\n')));

    // Row by row: every live backend row is in the local table with the same
    // values, tombstones are gone, and the table holds nothing else.
    AppDatabase db(file);
    int compared = 0;
    QStringList mismatches;
    for (const char* p : kPaths) {
        const std::string path = p;
        const QString table = tableOf(path);
        const TableBase* t = nullptr;
        // Finds the schema whose SQL name is this table; QVERIFY fails the test if there is none.
        for (const TableBase* candidate : DatabaseExecutor::tables())
            if (candidate->sqlName() == table)
                t = candidate;
        QVERIFY(t);
        const auto local = awaitTask(db.run([&](DatabaseExecutor& ex) { return readAll(ex, table, t->columnInfos()); }));
        QMap<QString, QVariantMap> byId;
        for (const QVariantMap& row : local)
            byId.insert(row.value(u"id"_s).toString(), row);
        int live = 0;
        // Goes through every backend record. A tombstone must be gone locally, and a live row must
        // be present with every column equal.
        for (const auto& [id, rec] : model.entities[path]) {
            const QString key = QString::fromStdString(id);
            const bool deleted = rec.row.contains("deleted_at") && !rec.row["deleted_at"].is_null();
            if (deleted) {
                if (byId.contains(key))
                    mismatches << u"%1 %2: deleted on the backend, still here"_s.arg(table, key);
                continue;
            }
            ++live;
            if (!byId.contains(key)) {
                mismatches << u"%1 %2: missing here"_s.arg(table, key);
                continue;
            }
            const QVariantMap& row = byId[key];
            for (const ColumnInfo& c : t->columnInfos()) {
                const auto it = rec.row.find(c.name.toStdString());
                // reason_code is skipped because the push erases it. Voucher columns and
                // enable_vouchers are skipped only when the backend row lacks them.
                if (c.name == "reason_code"_L1 || (it == rec.row.end() && c.name.startsWith(u"voucher"_s))
                    || (it == rec.row.end() && c.name == "enable_vouchers"_L1))
                    continue;
                QString why;
                if (!sameValue(c, row.value(c.name), it == rec.row.end() ? nullptr : &*it, why))
                    mismatches << u"%1 %2 %3: here %4, backend %5"_s.arg(table, key, c.name, row.value(c.name).toString(),
                                                                       it == rec.row.end() ? u"absent"_s
                                                                                           : QString::fromStdString(it->dump()));
            }
            ++compared;
        }
        // The count catches local rows that the backend does not have, which the loop above cannot
        // see.
        if (local.size() != live)
            mismatches << u"%1: %2 rows here, %3 on the backend"_s.arg(table).arg(local.size()).arg(live);
    }
    // Customers and sales.
    const auto customers = awaitTask(db.select(db.businessCustomers()));
    // Customers and sales are compared by count and by the fields below, not column by column.
    QCOMPARE(customers.size(), qsizetype(model.customers.size()));
    for (const LocalBusinessCustomer& c : customers) {
        const Json& remote = model.customers[c.id.toStdString()];
        QCOMPARE(c.name, QString::fromStdString(remote["name"].get<std::string>()));
        QCOMPARE(c.phone, std::optional<QString>(QString::fromStdString(remote["phone_number"].get<std::string>())));
    }
    const auto subs = awaitTask(db.select(db.subOrders()));
    const auto items = awaitTask(db.select(db.orderItems()));
    const auto orders = awaitTask(db.select(db.orders()));
    // Every sale must have one local sub-order, every item of every sale a local item, and every
    // sale with a non-null order one local order.
    QCOMPARE(subs.size(), qsizetype(model.sales.size()));
    qsizetype backendItems = 0, backendOrders = 0;
    for (const auto& [id, s] : model.sales) {
        backendItems += qsizetype(s["items"].size());
        backendOrders += s["order"].is_null() ? 0 : 1;
    }
    QCOMPARE(items.size(), backendItems);
    QCOMPARE(orders.size(), backendOrders);
    for (const LocalSubOrder& s : subs) {
        const Json& remote = model.sales[s.id.toStdString()];
        QVERIFY2(remote.is_object(), qPrintable(s.id));
        QCOMPARE(s.orderNum, QString::fromStdString(remote["order_num"].get<std::string>()));
        // A subtotal is a string for the other device's sales, e.g. "4200", and the checkout's
        // number for the app's own sales.
        const qint64 subtotal = remote["subtotal"].is_string() ? std::stoll(remote["subtotal"].get<std::string>())
                                                                : remote["subtotal"].get<qint64>();
        QCOMPARE(s.subtotal, subtotal);
    }
    for (const LocalOrder& o : orders)
        QCOMPARE(o.checkoutCurrency, std::optional<QString>(u"NGN"_s));   // kept from the local sale
    const auto queue = awaitTask(db.select(db.syncQueue()));
    // After the final life, the queue must be empty.
    QCOMPARE(queue.size(), qsizetype(0));
    std::printf("Pull fault injection: %d rows of the eight entities, %lld customers and %lld sales compared; "
                "%lld mismatches.\n",
                compared, qint64(customers.size()), qint64(subs.size()), qint64(mismatches.size()));
    QVERIFY2(mismatches.isEmpty(), qPrintable(mismatches.mid(0, 20).join(u'\n')));
    // Guards the test itself: the run must have killed the app at least once and dropped at least
    // one connection, or the faults were never exercised.
    QVERIFY(kills > 0);
    QVERIFY(proxy.dropped() > 0);
}

VENDROVA_TEST_MAIN(TestPullFaults)
#include "tst_pull_faults.moc"
