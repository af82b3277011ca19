// The pull against the fake backend with a real database file: each
// entity's mapping and conflict rule, the cursors, unreadable rows, times
// with zones, the business customers, the sales window, and what starts,
// skips or overlaps a pull, and a pull abandoned when its session ends.
// Runs in a zone east of UTC (and, as tst_pull_west, in one west of it), so
// a time read in the wrong zone shows.

#include "sync_fixture.h"

#include "controllers/common/business_controller.h"
#include "core/iso_time.h"
#include "engine/method_channel.h"
#include "helpers/json_depth.h"
#include "services/platform/connectivity.h"
#include "services/platform/platform_channels.h"
#include "services/sync/pull_engine.h"
#include "storage/database/sync_queue_owners.h"

#include <QScopeGuard>
#include <QSettings>
#include <QUrl>
#include <cmath>
#include <future>
#include <limits>
#include <random>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kEmptyDelta = R"({"status":"success","data":[],"synced_at":"2026-03-01T10:00:00Z"})";

QString tokenFor(const QString& user, const QString& business, qint64 expiresAt)
{
    auto b64 = [](const QByteArray& b) { return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals); };
    Json claims = {{"sub", user.toStdString()}, {"business_id", business.toStdString()}, {"exp", expiresAt}};
    return QString::fromLatin1(b64(R"({"alg":"HS256","typ":"JWT"})") + '.' + b64(QByteArray::fromStdString(claims.dump()))
                               + '.' + b64("sig"));
}

void signInAs(const QString& user, const QString& business)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(tokenFor(user, business, now + 3600));
    SessionManager::setRefreshToken(tokenFor(user, business, now + 86400));
}

QByteArray delta(const Json& rows, const std::optional<std::string>& syncedAt = "2026-03-01T10:00:00.123456Z")
{
    Json answer = {{"status", "success"}, {"data", rows}};
    if (syncedAt)
        answer["synced_at"] = *syncedAt;
    return QByteArray::fromStdString(answer.dump());
}

// A delta answer of the rows' texts, as they stand.
QByteArray deltaOfTexts(const std::vector<std::string>& rows, const std::string& syncedAt)
{
    std::string body = R"({"status":"success","synced_at":")" + syncedAt + R"(","data":[)";
    for (size_t k = 0; k < rows.size(); ++k)
        body += (k ? "," : "") + rows[k];
    body += "]}";
    return QByteArray::fromStdString(body);
}

// A minimal readable row of each entity; `marker` goes into the column that
// tells the versions apart.
struct EntityCase {
    const char* path;
    const char* table;
    const char* markerColumn;
};
const EntityCase kEntities[] = {
    {"categories", "categories", "name"},     {"subcategories", "subcategories", "name"},
    {"listings", "listings", "name"},         {"locations", "locations", "name"},
    {"staff", "staff", "user_name"},          {"suppliers", "suppliers", "name"},
    {"inventory/ledger", "inventory_ledger", "notes"},
    {"business/settings/sync", "business_settings", "name"},
};

Json rowOf(const QString& path, const QString& id, const QString& marker, const std::optional<QString>& updatedAt)
{
    Json r = {{"id", id.toStdString()}};
    const std::string m = marker.toStdString();
    if (path == "business/settings/sync"_L1) {
        r["name"] = m;
        r["subdomain"] = "shop";
    } else {
        r["business_id"] = "b1";
        r["created_at"] = "2026-02-01T08:00:00Z";
    }
    if (path == "categories"_L1 || path == "subcategories"_L1) {
        r["name"] = m;
        r["slug"] = "slug";
        if (path == "subcategories"_L1)
            r["category_id"] = "K1";
    } else if (path == "listings"_L1) {
        r["name"] = m;
        r["item_type"] = "PRODUCT";
        r["pricing_model"] = "FIXED";
        r["selling_price"] = 1500.0;
    } else if (path == "locations"_L1 || path == "suppliers"_L1) {
        r["name"] = m;
    } else if (path == "staff"_L1) {
        r["user_name"] = m;
        r["user_id"] = "u9";
        r["role"] = "CASHIER";
    } else if (path == "inventory/ledger"_L1) {
        r["notes"] = m;
        r["listing_id"] = "L1";
        r["quantity_delta"] = 5;
        r["type"] = "RESTOCK";
    }
    if (updatedAt)
        r["updated_at"] = updatedAt->toStdString();
    return r;
}

// The user and business of the token a request carried.
std::pair<QString, QString> sessionOf(const RecordedRequest& r)
{
    const QStringList parts = r.header(u"Authorization"_s).mid(7).split(u'.');
    if (parts.size() < 2)
        return {};
    const Json claims = Json::parse(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding).toStdString(),
                                    nullptr, false);
    if (!claims.is_object())
        return {};
    return {QString::fromStdString(claims.value("sub", "")), QString::fromStdString(claims.value("business_id", ""))};
}

// A backend that answers each session with its own rows ("<kind>-<business>"),
// and holds the answer of one path for one session until `open` is set.
struct SessionBackend {
    std::shared_ptr<std::promise<void>> gate = std::make_shared<std::promise<void>>();
    bool opened = false;
    void open()
    {
        if (!opened)
            gate->set_value();
        opened = true;
    }

    void install(FakeBackend& backend, const QString& heldPath, const std::pair<QString, QString>& heldFor)
    {
        const std::shared_future<void> released = gate->get_future().share();
        // rows(business, user)
        using Rows = std::function<Json(const std::string&, const std::string&)>;
        auto answerFor = [released, heldPath, heldFor](const QString& path, Rows rows) {
            return [released, heldPath, heldFor, path, rows](const RecordedRequest& r) {
                const auto who = sessionOf(r);
                if (path == heldPath && who == heldFor)
                    released.wait_for(std::chrono::seconds(30));
                return FakeResponse::json(
                    QByteArray::fromStdString(rows(who.second.toStdString(), who.first.toStdString()).dump()));
            };
        };
        auto deltaOf = [](const char* kind, std::function<Json(const std::string&)> row) {
            return [kind, row](const std::string& business, const std::string&) {
                Json r = row(business);
                r["id"] = std::string(kind) + "-" + business;
                r["business_id"] = business;
                r["created_at"] = "2026-02-01T08:00:00Z";
                r["updated_at"] = "2026-03-01T10:00:00Z";
                return Json{{"status", "success"}, {"data", Json::array({r})}, {"synced_at", "cur-" + business}};
            };
        };
        backend.on(u"GET"_s, u"/api/categories"_s,
                   answerFor(u"categories"_s, deltaOf("K", [](const std::string& b) {
                                 return Json{{"name", "Category " + b}, {"slug", "c"}};
                             })));
        backend.on(u"GET"_s, u"/api/subcategories"_s,
                   answerFor(u"subcategories"_s, deltaOf("SC", [](const std::string& b) {
                                 return Json{{"name", "Sub " + b}, {"slug", "s"}, {"category_id", "K-" + b}};
                             })));
        backend.on(u"GET"_s, u"/api/listings"_s,
                   answerFor(u"listings"_s, deltaOf("L", [](const std::string& b) {
                                 return Json{{"name", "Listing " + b}, {"item_type", "PRODUCT"},
                                             {"pricing_model", "FIXED"}, {"selling_price", 100}};
                             })));
        for (const char* path : {"locations", "staff", "suppliers", "inventory/ledger", "business/settings/sync"}) {
            backend.on(u"GET"_s, u"/api/"_s + QLatin1String(path), answerFor(QLatin1String(path), [](const std::string&, const std::string&) {
                           return Json::parse(kEmptyDelta.toStdString());
                       }));
        }
        backend.on(u"GET"_s, u"/api/business-customers"_s,
                   answerFor(u"business-customers"_s, [](const std::string& b, const std::string& user) {
                       return Json{{"status", "success"},
                                   {"data", Json::array({{{"id", "C-" + b}, {"business_id", b}, {"name", "Customer of " + user},
                                                          {"created_at", "2026-02-01T08:00:00Z"},
                                                          {"updated_at", "2026-03-01T10:00:00Z"}}})}};
                   }));
        backend.on(u"GET"_s, u"/api/business-orders/sales"_s,
                   answerFor(u"business-orders/sales"_s, [](const std::string& b, const std::string&) {
                       const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
                       return Json{{"status", "success"},
                                   {"data", {{"items", Json::array({{{"id", "S-" + b}, {"order_id", "O-" + b},
                                                                     {"status", "COMPLETED"}, {"subtotal", 100},
                                                                     {"created_at", now}, {"order", nullptr}}})}}}};
                   }));
    }
};

// Holds the database worker (a job that waits) until released or ended.
struct WorkerHold {
    std::promise<void> gate;
    bool released = false;
    QCoro::Task<void> job;
    explicit WorkerHold(AppDatabase* db)
        : job(db->run([held = gate.get_future().share()](DatabaseExecutor&) { held.wait(); }))
    {
    }
    ~WorkerHold() { release(); }
    void release()
    {
        if (!released)
            gate.set_value();
        released = true;
    }
};

qint64 utcSecs(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toSecsSinceEpoch();
}

} // namespace

class TestPull : public QObject {
    Q_OBJECT
    SyncFixture f;

    // Every pull request answered with an empty delta, the customer list and
    // the sales with nothing.
    void answerEmpty()
    {
        for (const EntityCase& e : kEntities)
            f.backend->on(u"GET"_s, u"/api/"_s + QLatin1String(e.path), 200, kEmptyDelta);
        f.backend->on(u"GET"_s, u"/api/business-customers"_s, 200, R"({"status":"success","data":[]})");
        f.backend->on(u"GET"_s, u"/api/business-orders/sales"_s, 200, R"({"status":"success","data":{"items":[]}})");
    }
    void pullEntity(const QString& path) { awaitTask(f.sync->syncEntity(*::pullEntity(path))); }
    void pull(bool force = true) { awaitTask(f.sync->syncFromRemote(force)); }

    QVariant scalar(const QString& sql, const QVariantList& args = {})
    {
        return awaitTask(f.db->run([sql, args](DatabaseExecutor& ex) {
            QVariant out;
            ex.query(sql, args, [&](const ResultRow& r) { out = r.value(u"v"_s); });
            return out;
        }));
    }
    void exec(const QString& sql, const QVariantList& args = {})
    {
        awaitTask(f.db->run([sql, args](DatabaseExecutor& ex) { ex.execute(sql, args); }));
    }
    int rows(const QString& table) { return scalar(u"SELECT COUNT(*) AS v FROM \"%1\""_s.arg(table)).toInt(); }
    QString cursorOf(const QString& path) { return f.sync->preferences()->value(PowerSyncService::cursorKey(path)).toString(); }

    // Every stored listing, each column as its type and exact value ("real:"
    // with all 17 digits and the sign of a zero, "text:" with the hex of its
    // bytes), in column order, by id.
    QStringList listingColumns()
    {
        return awaitTask(f.db->run([](DatabaseExecutor& ex) {
            QStringList out;
            ex.query(u"SELECT name AS v FROM pragma_table_info('listings') ORDER BY cid"_s, {},
                     [&](const ResultRow& r) { out << r.value(u"v"_s).toString(); });
            return out;
        }));
    }
    QMap<QString, QStringList> storedListings()
    {
        const QStringList columns = listingColumns();
        return awaitTask(f.db->run([columns](DatabaseExecutor& ex) {
            QMap<QString, QStringList> out;
            ex.query(u"SELECT * FROM listings"_s, {}, [&](const ResultRow& r) {
                QStringList values;
                for (const QString& c : columns) {
                    const QVariant v = r.value(c);
                    switch (v.typeId()) {
                    case QMetaType::Double: {
                        const double d = v.toDouble();
                        values << u"real:"_s + (d == 0 && std::signbit(d) ? u"-0"_s : QString::number(d, 'g', 17));
                        break;
                    }
                    case QMetaType::LongLong:
                        values << u"integer:"_s + QString::number(v.toLongLong());
                        break;
                    case QMetaType::QString:
                        values << u"text:"_s + QString::fromLatin1(v.toString().toUtf8().toHex().toUpper());
                        break;
                    default:
                        values << (v.isNull() ? u"null"_s : u"other:"_s + v.toString());
                    }
                }
                out[r.value(u"id"_s).toString()] = values;
            });
            return out;
        }));
    }
    // Pulls `rows` (texts of row objects) as listings into an empty table
    // in one answer; returns what was stored and the lines logged.
    std::pair<QMap<QString, QStringList>, QStringList> pullListingsFresh(const std::vector<std::string>& rows)
    {
        exec(u"DELETE FROM listings"_s);
        f.sync->preferences()->remove(PowerSyncService::cursorKey(u"listings"_s));
        f.log.clear();
        f.backend->on(u"GET"_s, u"/api/listings"_s, 200, deltaOfTexts(rows, "c-awkward"));
        pullEntity(u"listings"_s);
        QStringList lines;
        for (const QString& line : f.log) {
            if (line.contains(u"listings"_s))
                lines << line;
        }
        return {storedListings(), lines};
    }

    // The listing "L1" (Rice) pulled with 10 bought; its row as pulled.
    Json pullRiceWithTotal10()
    {
        Json seed = rowOf(u"listings"_s, u"L1"_s, u"Rice"_s, u"2026-03-01T08:00:00Z"_s);
        seed["total_quantity_bought"] = 10;
        f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(Json::array({seed}), "c-1"));
        pullEntity(u"listings"_s);
        return seed;
    }
    qint64 riceTotal()
    {
        return scalar(u"SELECT total_quantity_bought AS v FROM listings WHERE id = 'L1'"_s).toLongLong();
    }

private slots:
    void init()
    {
        f.setUp(false);
        signInAs(u"u1"_s, u"b1"_s);
        answerEmpty();
    }
    void cleanup() { f.tearDown(); }

    void isoTimes_data();
    void isoTimes();
    void integersBeyond64Bits();
    void conflictRule_data();
    void conflictRule();
    void waitingLocalChangeIsKept();
    void zonelessTimesAreUtc_data();
    void zonelessTimesAreUtc();
    void keptRecordDoesNotHoldTheCursor_data();
    void keptRecordDoesNotHoldTheCursor();
    void waitingStockMovementKeepsListingTotal();
    void sessionChangeAbandonsPull_data();
    void sessionChangeAbandonsPull();
    void abandonedPullStaysAbandonedWhenTheSessionComesBack();
    void discardedMovementWhoseAnswerWasLost();
    void answersSentAheadAreDropped_data();
    void answersSentAheadAreDropped();
    void failedEntityLeavesTheOneBefore_data();
    void failedEntityLeavesTheOneBefore();
    void listingMapping();
    void staffPermissions_data();
    void staffPermissions();
    void ledgerKeepsReasonAndSettingsKeepVouchers();
    void unreadableRowIsSkipped();
    void unusableAnswers_data();
    void unusableAnswers();
    void deepNestingIsRefused_data();
    void deepNestingIsRefused();
    void vatOutsideAPercentage_data();
    void vatOutsideAPercentage();
    void numbersOutOfRange_data();
    void numbersOutOfRange();
    void customerAndSaleNumbersOutOfRange();
    void stockTotalsBelowZeroAreStored();
    void largeAnswer_data();
    void largeAnswer();
    void rowShapesInEitherReader_data();
    void rowShapesInEitherReader();
    void awkwardRowsStoredAlike_data();
    void awkwardRowsStoredAlike();
    void mixedRowsStoredAlike();
    void repeatsAndDeletionsAsRowByRow();
    void cursors();
    void cursorsPerUserAndBusiness();
    void customers();
    void salesMapping();
    void salesWindow();
    void salesWrittenAndDeletedTogether();
    void transportFailures();
    void signedOutDoesNothing();
    void runProgressAndRateLimit();
    void secondPullReturnsAtOnce();
    void pullAndPushOverlap();
    void connectivityStartsPushAndPull();
};

// One reader of times: "Z" and numeric offsets are instants; a time without
// zone is UTC unless the local zone is asked for.
void TestPull::isoTimes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("zonelessUtc");
    QTest::addColumn<qint64>("msecs"); // -1: refused
    const qint64 base = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("Z") << u"2026-03-01T10:00:00Z"_s << false << base;
    QTest::newRow("fraction Z") << u"2026-03-01T10:00:00.250Z"_s << false << base + 250;
    QTest::newRow("microseconds") << u"2026-03-01T10:00:00.123456Z"_s << false << base + 123;
    QTest::newRow("+01:00") << u"2026-03-01T11:00:00+01:00"_s << false << base;
    QTest::newRow("-0530") << u"2026-03-01T04:30:00-0530"_s << false << base;
    QTest::newRow("+01") << u"2026-03-01T11:00:00+01"_s << false << base;
    QTest::newRow("zoneless as UTC") << u"2026-03-01T10:00:00"_s << true << base;
    QTest::newRow("zoneless as local") << u"2026-03-01T11:00:00"_s << false
                                       << QDateTime(QDate(2026, 3, 1), QTime(11, 0), Qt::LocalTime).toMSecsSinceEpoch();
    QTest::newRow("space separator") << u"2026-03-01 10:00:00Z"_s << false << base;
    QTest::newRow("no seconds") << u"2026-03-01T10:00Z"_s << false << base;
    QTest::newRow("date only") << u"2026-03-01"_s << true << base - 10 * 3600 * 1000;
    QTest::newRow("garbage") << u"yesterday"_s << false << qint64(-1);
    QTest::newRow("bad month") << u"2026-13-01T10:00:00Z"_s << false << qint64(-1);
    QTest::newRow("Z then offset") << u"2026-03-01T10:00:00Z+01:00"_s << false << qint64(-1);
    QTest::newRow("bad offset") << u"2026-03-01T10:00:00+1"_s << false << qint64(-1);
    QTest::newRow("empty") << QString() << false << qint64(-1);
    // Only instants that the four-digit form can write again are read: one
    // before year 1 or after 9999 in UTC could never be read back.
    QTest::newRow("first instant") << u"0001-01-01T00:00:00Z"_s << false
                                   << QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("last instant") << u"9999-12-31T23:59:59.999Z"_s << false
                                  << QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC).toMSecsSinceEpoch();
    QTest::newRow("before year 1 in UTC") << u"0001-01-01T00:00:00+01:00"_s << false << qint64(-1);
    QTest::newRow("after 9999 in UTC") << u"9999-12-31T23:30:00-01:00"_s << false << qint64(-1);
}

void TestPull::isoTimes()
{
    QFETCH(QString, text);
    QFETCH(bool, zonelessUtc);
    QFETCH(qint64, msecs);
    // Without a zone named, a time without zone is UTC.
    const auto t = zonelessUtc ? parseIsoTime(text) : parseIsoTime(text, Qt::LocalTime);
    if (msecs == -1) {
        QVERIFY(!t);
        return;
    }
    QVERIFY(t);
    QCOMPARE(t->toMSecsSinceEpoch(), msecs);
}

// Each entity's conflict rule against a local row whose updated_at is
// 10:00:05 UTC (remote times without zone count as UTC); the inventory
// ledger has no updated_at, so the remote row always wins there.
void TestPull::conflictRule_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("localRow");
    QTest::addColumn<QString>("remoteUpdatedAt");
    QTest::addColumn<bool>("remoteDeleted");
    QTest::addColumn<QString>("expected"); // marker left, or "" when the row is gone
    struct Case {
        const char* name;
        bool local;
        const char* remote;
        bool deleted;
        const char* expected;        // entities with updated_at
        const char* expectedLedger;  // the ledger
    };
    const Case cases[] = {
        {"local newer", true, "2026-03-01T10:00:00", false, "local", "remote"},
        {"remote newer", true, "2026-03-01T10:00:06", false, "remote", "remote"},
        {"equal", true, "2026-03-01T10:00:05.000Z", false, "local", "remote"},
        // Local times are stored in whole seconds, cut: a remote time later
        // within the same second is a later change of the backend's.
        {"later within the same second", true, "2026-03-01T10:00:05.999Z", false, "remote", "remote"},
        {"remote newer by its offset", true, "2026-03-01T11:00:06+01:00", false, "remote", "remote"},
        {"remote older by its offset", true, "2026-03-01T10:00:06+01:00", false, "local", "remote"},
        {"local newer, deleted remotely", true, "2026-03-01T09:00:00Z", true, "", ""},
        {"unknown local row", false, "2026-03-01T09:00:00Z", false, "remote", "remote"},
        {"unknown local row, deleted remotely", false, "2026-03-01T09:00:00Z", true, "", ""},
    };
    for (const EntityCase& e : kEntities) {
        const bool ledger = QLatin1String(e.path) == "inventory/ledger"_L1;
        for (const Case& c : cases) {
            QTest::addRow("%s: %s", e.path, c.name)
                << QString::fromLatin1(e.path) << c.local << QString::fromLatin1(c.remote) << c.deleted
                << QString::fromLatin1(ledger ? c.expectedLedger : c.expected);
        }
    }
}

void TestPull::conflictRule()
{
    QFETCH(QString, path);
    QFETCH(bool, localRow);
    QFETCH(QString, remoteUpdatedAt);
    QFETCH(bool, remoteDeleted);
    QFETCH(QString, expected);
    const EntityCase* e = std::find_if(std::begin(kEntities), std::end(kEntities),
                                       [&](const EntityCase& c) { return path == QLatin1String(c.path); });
    const QString table = QLatin1String(e->table);
    const QString marker = QLatin1String(e->markerColumn);
    const bool ledger = table == "inventory_ledger"_L1;
    if (localRow) {
        f.backend->on(u"GET"_s, u"/api/"_s + path, 200,
                      delta(Json::array({rowOf(path, u"R1"_s, u"seed"_s, u"2026-01-01T00:00:00Z"_s)})));
        pullEntity(path);
        QCOMPARE(rows(table), 1);
        if (ledger)
            exec(u"UPDATE inventory_ledger SET notes = 'local' WHERE id = 'R1'"_s);
        else
            exec(u"UPDATE \"%1\" SET \"%2\" = 'local', updated_at = ? WHERE id = 'R1'"_s.arg(table, marker),
                 {utcSecs("2026-03-01T10:00:05Z")});
    }
    Json remote = rowOf(path, u"R1"_s, u"remote"_s, remoteUpdatedAt);
    if (remoteDeleted)
        remote["deleted_at"] = "2026-03-01T09:30:00Z";
    f.log.clear();
    f.backend->on(u"GET"_s, u"/api/"_s + path, 200, delta(Json::array({remote})));
    pullEntity(path);
    const QVariant left = scalar(u"SELECT \"%1\" AS v FROM \"%2\" WHERE id = 'R1'"_s.arg(marker, table));
    if (expected.isEmpty()) {
        QVERIFY2(!left.isValid(), qPrintable(left.toString()));
        QCOMPARE(rows(table), 0);
        return;
    }
    QCOMPARE(left.toString(), expected);
    QCOMPARE(rows(table), 1);
    const int conflicts = f.logCount(u"Conflict: keeping local version for R1 on "_s + path + u" (local: "_s);
    QCOMPARE(conflicts, expected == "local"_L1 ? 1 : 0);
    if (expected == "remote"_L1 && !ledger && remoteUpdatedAt.endsWith(u"+01:00"_s)) {
        // The stored time is the remote instant.
        QCOMPARE(scalar(u"SELECT updated_at AS v FROM \"%1\" WHERE id = 'R1'"_s.arg(table)).toLongLong(),
                 utcSecs("2026-03-01T10:00:06Z"));
    }
}

// A row whose local change still waits in the queue keeps its local
// version whatever the remote time says (the backend stamps a change when
// it receives it); the cursor moves on, and once the change has left the
// queue the row comes again from the earlier cursor; a remote deletion
// still wins.
void TestPull::waitingLocalChangeIsKept()
{
    f.backend->on(u"GET"_s, u"/api/suppliers"_s, 200,
                  delta(Json::array({rowOf(u"suppliers"_s, u"P1"_s, u"seed"_s, u"2026-01-01T00:00:00Z"_s),
                                     rowOf(u"suppliers"_s, u"P2"_s, u"seed"_s, u"2026-01-01T00:00:00Z"_s)}),
                        "c-1"));
    pullEntity(u"suppliers"_s);
    exec(u"UPDATE suppliers SET name = 'local', updated_at = ?"_s, {utcSecs("2026-03-01T10:00:00Z")});
    f.enqueue(u"suppliers"_s, u"UPDATE"_s, u"P1"_s, R"({"name":"local"})");
    f.enqueue(u"categories"_s, u"UPDATE"_s, u"P2"_s, R"({"name":"other table"})");
    f.backend->on(u"GET"_s, u"/api/suppliers"_s, 200,
                  delta(Json::array({rowOf(u"suppliers"_s, u"P1"_s, u"remote"_s, u"2026-03-01T11:00:00Z"_s),
                                     rowOf(u"suppliers"_s, u"P2"_s, u"remote"_s, u"2026-03-01T11:00:00Z"_s)}),
                        "c-2"));
    pullEntity(u"suppliers"_s);
    QCOMPARE(scalar(u"SELECT name AS v FROM suppliers WHERE id = 'P1'"_s).toString(), u"local"_s);
    QCOMPARE(scalar(u"SELECT name AS v FROM suppliers WHERE id = 'P2'"_s).toString(), u"remote"_s);
    QCOMPARE(f.logCount(u"Conflict: keeping local version for P1 on suppliers (local change not pushed yet)"_s), 1);
    QCOMPARE(cursorOf(u"suppliers"_s), u"c-2"_s);
    // Pushed: the entity is pulled again from the cursor that brought P1.
    exec(u"DELETE FROM sync_queue WHERE record_id = 'P1'"_s);
    pullEntity(u"suppliers"_s);
    QCOMPARE(f.backend->requestsTo(u"GET"_s, u"/api/suppliers"_s).last().target,
             u"/api/suppliers?last_synced_at=c-1"_s);
    QCOMPARE(scalar(u"SELECT name AS v FROM suppliers WHERE id = 'P1'"_s).toString(), u"remote"_s);
    QCOMPARE(cursorOf(u"suppliers"_s), u"c-2"_s);
    // A deletion wins over a waiting change.
    f.enqueue(u"suppliers"_s, u"UPDATE"_s, u"P1"_s, R"({"name":"again"})");
    Json gone = rowOf(u"suppliers"_s, u"P1"_s, u"remote"_s, u"2026-03-01T12:00:00Z"_s);
    gone["deleted_at"] = "2026-03-01T12:00:00Z";
    f.backend->on(u"GET"_s, u"/api/suppliers"_s, 200, delta(Json::array({gone}), "c-3"));
    pullEntity(u"suppliers"_s);
    QCOMPARE(rows(u"suppliers"_s), 1);
}

// Times without zone are UTC in the mapper as in the conflict rule, so in
// any zone the stored time is the backend's instant and the backend's later
// changes are taken, not refused as older than the local row.
void TestPull::zonelessTimesAreUtc_data()
{
    QTest::addColumn<QString>("path");
    for (const EntityCase& e : kEntities) {
        if (QLatin1String(e.path) != "inventory/ledger"_L1)
            QTest::newRow(e.path) << QString::fromLatin1(e.path);
    }
}

void TestPull::zonelessTimesAreUtc()
{
    QFETCH(QString, path);
    const EntityCase* e = std::find_if(std::begin(kEntities), std::end(kEntities),
                                       [&](const EntityCase& c) { return path == QLatin1String(c.path); });
    const QString table = QLatin1String(e->table);
    const QString marker = QLatin1String(e->markerColumn);
    const char* versions[][2] = {{"first", "2026-03-01T10:00:00"},
                                 {"second", "2026-03-01T12:00:00"},
                                 {"third", "2026-03-01T14:00:00.250"}};
    for (const auto& [name, at] : versions) {
        Json row = rowOf(path, u"R1"_s, QString::fromLatin1(name), QString::fromLatin1(at));
        row["created_at"] = "2026-02-01T08:00:00";
        f.backend->on(u"GET"_s, u"/api/"_s + path, 200, delta(Json::array({row})));
        pullEntity(path);
        QCOMPARE(scalar(u"SELECT \"%1\" AS v FROM \"%2\" WHERE id = 'R1'"_s.arg(marker, table)).toString(),
                 QString::fromLatin1(name));
        QCOMPARE(scalar(u"SELECT updated_at AS v FROM \"%1\" WHERE id = 'R1'"_s.arg(table)).toLongLong(),
                 utcSecs((std::string(at).substr(0, 19) + "Z").c_str()));
        QCOMPARE(scalar(u"SELECT created_at AS v FROM \"%1\" WHERE id = 'R1'"_s.arg(table)).toLongLong(),
                 utcSecs("2026-02-01T08:00:00Z"));
    }
    QCOMPARE(f.logCount(u"Conflict: "_s), 0);
}

// A record kept local because its change waits in the queue (refused for
// good, or written by another user of the business) does not hold its
// entity's cursor: every later pull asks only for what is new. Once the
// change has left the queue (sent or discarded) the entity is pulled once
// from the cursor that brought the record, which then takes the backend's
// version; after that the cursor goes on from the latest answer.
void TestPull::keptRecordDoesNotHoldTheCursor_data()
{
    QTest::addColumn<QString>("seedCursor");   // "" : the first answer carries none
    QTest::addColumn<bool>("otherUser");       // the change was written by another user
    QTest::addColumn<bool>("sent");            // leaves by being sent, else discarded
    QTest::newRow("refused, then sent") << u"c-1"_s << false << true;
    QTest::newRow("refused, then discarded") << u"c-1"_s << false << false;
    QTest::newRow("another user's, then discarded") << u"c-1"_s << true << false;
    QTest::newRow("refused without a cursor before, then sent") << QString() << false << true;
}

void TestPull::keptRecordDoesNotHoldTheCursor()
{
    QFETCH(QString, seedCursor);
    QFETCH(bool, otherUser);
    QFETCH(bool, sent);
    const QString seedQuery = seedCursor.isEmpty() ? QString() : u"?last_synced_at="_s + seedCursor;
    auto listing = [](const char* id, const char* name, const char* at) {
        return rowOf(u"listings"_s, QString::fromLatin1(id), QString::fromLatin1(name), QString::fromLatin1(at));
    };
    auto answer = [&](const Json& rows, const char* cursor) {
        f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(rows, std::string(cursor)));
    };
    auto lastTarget = [&] { return f.backend->requestsTo(u"GET"_s, u"/api/listings"_s).last().target; };
    auto nameOf = [&](const char* id) {
        return scalar(u"SELECT name AS v FROM listings WHERE id = ?"_s, {QString::fromLatin1(id)}).toString();
    };

    f.backend->on(u"GET"_s, u"/api/listings"_s, 200,
                  delta(Json::array({listing("L1", "seed", "2026-01-01T00:00:00Z"), listing("L2", "seed", "2026-01-01T00:00:00Z")}),
                        seedCursor.isEmpty() ? std::nullopt : std::optional<std::string>(seedCursor.toStdString())));
    pullEntity(u"listings"_s);
    QCOMPARE(cursorOf(u"listings"_s), seedCursor);

    // L1 changed here; the change is refused for good (it stays queued) or
    // belongs to another user (held).
    exec(u"UPDATE listings SET name = 'local', updated_at = ? WHERE id = 'L1'"_s, {utcSecs("2026-03-01T09:00:00Z")});
    const QString payload = u"{\"name\":\"local\"}"_s;
    const QueueOwner owner{otherUser ? u"u2"_s : u"u1"_s, u"b1"_s};
    awaitTask(f.db->run([payload, owner](DatabaseExecutor& ex) {
        ex.transaction([&] {
            SyncQueueOwners::append(ex, SyncQueueCompanion::insert(u"listings"_s, u"UPDATE"_s, u"L1"_s, payload,
                                                                   QDateTime::currentDateTime()),
                                    owner);
        });
    }));
    f.backend->on(u"PUT"_s, u"/api/listings/L1"_s, 422, R"({"status":"error","message":"Refused"})");
    QVERIFY(!f.push() || otherUser);
    QCOMPARE(f.queue().size(), 1);

    answer(Json::array({listing("L1", "remote-2", "2026-03-01T10:00:00Z"), listing("L2", "remote-2", "2026-03-01T10:00:00Z")}),
           "c-2");
    pullEntity(u"listings"_s);
    QCOMPARE(lastTarget(), u"/api/listings"_s + seedQuery);
    QCOMPARE(nameOf("L1"), u"local"_s);
    QCOMPARE(nameOf("L2"), u"remote-2"_s);
    QCOMPARE(cursorOf(u"listings"_s), u"c-2"_s);

    // Later pulls ask from the latest cursor while the change waits.
    answer(Json::array({listing("L2", "remote-3", "2026-03-01T11:00:00Z")}), "c-3");
    pullEntity(u"listings"_s);
    QCOMPARE(lastTarget(), u"/api/listings?last_synced_at=c-2"_s);
    answer(Json::array(), "c-4");
    pullEntity(u"listings"_s);
    QCOMPARE(lastTarget(), u"/api/listings?last_synced_at=c-3"_s);
    QCOMPARE(nameOf("L1"), u"local"_s);

    // The change leaves the queue.
    if (sent) {
        f.backend->on(u"PUT"_s, u"/api/listings/L1"_s, 200, R"({"status":"success"})");
        QVERIFY(f.push());
    } else {
        const qint64 id = f.queue().first().id;
        awaitTask(f.db->run([id](DatabaseExecutor& ex) { return SyncQueueOwners::remove(ex, id); }));
    }
    QCOMPARE(f.queue().size(), 0);

    // Once from the cursor that brought L1: the backend's version wins.
    answer(Json::array({listing("L1", "remote-5", "2026-03-01T12:00:00Z"), listing("L2", "remote-3", "2026-03-01T11:00:00Z")}),
           "c-5");
    pullEntity(u"listings"_s);
    QCOMPARE(lastTarget(), u"/api/listings"_s + seedQuery);
    QCOMPARE(nameOf("L1"), u"remote-5"_s);
    QCOMPARE(cursorOf(u"listings"_s), u"c-5"_s);

    // Then on from the latest cursor again.
    answer(Json::array(), "c-6");
    pullEntity(u"listings"_s);
    QCOMPARE(lastTarget(), u"/api/listings?last_synced_at=c-5"_s);
    QVERIFY(!f.sync->preferences()->contains(PowerSyncService::refetchKey(u"listings"_s)));
}

// A stock movement waiting in the queue changed its listing's total (the
// queue row is the ledger entry's): the pull keeps that listing local until
// the movement has left the queue, then takes the backend's version.
void TestPull::waitingStockMovementKeepsListingTotal()
{
    pullRiceWithTotal10();
    auto total = [&] { return riceTotal(); };
    QCOMPARE(total(), qint64(10));

    LocalRepository repo(f.db);
    InventoryLedgerCompanion entry;
    entry.businessId = u"b1"_s;
    entry.listingId = u"L1"_s;
    entry.quantityDelta = qint64(-2);
    entry.type = u"ADJUSTMENT"_s;
    awaitTask(repo.createLedgerEntryWithStock(entry));
    QCOMPARE(total(), qint64(8));
    QCOMPARE(f.queue().size(), 1);
    QCOMPARE(f.queue().first().targetTable, u"inventory_ledger"_s);

    // The backend has not had the movement yet: its newer listing says 10.
    Json stale = rowOf(u"listings"_s, u"L1"_s, u"Rice (renamed)"_s, u"2026-03-01T12:00:00Z"_s);
    stale["total_quantity_bought"] = 10;
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(Json::array({stale}), "c-2"));
    pullEntity(u"listings"_s);
    QCOMPARE(total(), qint64(8));
    QCOMPARE(f.logCount(u"Conflict: keeping local version for L1 on listings (local change not pushed yet)"_s), 1);

    // Sent: the backend's listing now holds the movement.
    f.backend->on(u"POST"_s, u"/api/sync/push"_s, 200, R"({"status":"success","failed":0})");
    QVERIFY(f.push());
    QCOMPARE(f.queue().size(), 0);
    Json after = rowOf(u"listings"_s, u"L1"_s, u"Rice (renamed)"_s, u"2026-03-01T12:00:01Z"_s);
    after["total_quantity_bought"] = 8;
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(Json::array({after}), "c-3"));
    pullEntity(u"listings"_s);
    QCOMPARE(total(), qint64(8));
    QCOMPARE(scalar(u"SELECT name AS v FROM listings WHERE id = 'L1'"_s).toString(), u"Rice (renamed)"_s);
    QCOMPARE(f.backend->requestsTo(u"GET"_s, u"/api/listings"_s).last().target, u"/api/listings?last_synced_at=c-1"_s);
}

// A pull belongs to the session it started in. A business switch, a
// sign-out or another user's sign-in while an answer is awaited abandons
// it at once (its busy flag ends, so its banner does not stay in the new
// session); its late answer is dropped (nothing written, no cursor moved,
// no further request) and the forced pull of the new session runs in full.
void TestPull::sessionChangeAbandonsPull_data()
{
    QTest::addColumn<QString>("heldPath");
    QTest::addColumn<QString>("change");   // "switch", "sign-out", "other user"
    QTest::newRow("switch during listings") << u"listings"_s << u"switch"_s;
    QTest::newRow("switch during sales") << u"business-orders/sales"_s << u"switch"_s;
    QTest::newRow("sign-out during listings") << u"listings"_s << u"sign-out"_s;
    QTest::newRow("other user during customers") << u"business-customers"_s << u"other user"_s;
}

void TestPull::sessionChangeAbandonsPull()
{
    QFETCH(QString, heldPath);
    QFETCH(QString, change);
    const std::pair<QString, QString> first{u"u1"_s, u"b1"_s};
    const std::pair<QString, QString> next = change == "switch"_L1       ? std::pair{u"u1"_s, u"b2"_s}
                                             : change == "other user"_L1 ? std::pair{u"u2"_s, u"b1"_s}
                                                                          : std::pair<QString, QString>{};
    // The forced pull finds the service where the screens find it.
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    SessionBackend backend;
    backend.install(*f.backend, heldPath, first);
    // Whatever happens, the held answer is let go before the backend stops.
    auto release = qScopeGuard([&] { backend.open(); });
    auto requestsOf = [&](const QString& path, const std::pair<QString, QString>& who) {
        int n = 0;
        for (const RecordedRequest& r : f.backend->requestsTo(u"GET"_s, u"/api/"_s + path))
            n += sessionOf(r) == who ? 1 : 0;
        return n;
    };
    auto cursorFor = [&](const std::pair<QString, QString>& who, const QString& path) {
        return f.sync->preferences()->value(u"sync_cursors/%1/%2/last_synced_%3"_s.arg(who.first, who.second, path)).toString();
    };
    auto exists = [&](const QString& table, const QString& id) {
        return scalar(u"SELECT id AS v FROM \"%1\" WHERE id = ?"_s.arg(table), {id}).isValid();
    };

    bool firstDone = false;
    auto body = [&]() -> QCoro::Task<void> {
        auto task = f.sync->syncFromRemote(true);
        co_await std::move(task);
        firstDone = true;
    };
    auto firstPull = body();
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf(heldPath, first), 1, 20000);
    // A request leaves while earlier answers may still be being written:
    // the change comes once they are, when the pull waits only for the held
    // answer (answers sent ahead of a write: answersSentAheadAreDropped).
    const double writtenBefore = heldPath == "listings"_L1 ? 2 / 9.0 : 1.0;
    QTRY_VERIFY_WITH_TIMEOUT(f.sync->syncProgress() >= writtenBefore - 1e-9, 20000);
    QVERIFY(f.sync->isSyncing());
    const int requestsBefore = int(f.backend->requests().size());

    QList<bool> busy;
    connect(f.sync, &PowerSyncService::isSyncingChanged, this, [&] { busy << f.sync->isSyncing(); });
    if (change == "sign-out"_L1) {
        SessionManager::clearSession();
    } else {
        if (change == "other user"_L1)
            SessionManager::clearIdentityForSignIn();
        signInAs(next.first, next.second);
        startForcedPull(u"Failed to trigger background sync: "_s);
    }
    // The old pull's busy flag ended at the change.
    QVERIFY(!busy.isEmpty());
    QCOMPARE(busy.first(), false);

    if (change == "sign-out"_L1) {
        QVERIFY(!f.sync->isSyncing());
    } else {
        // The new session's pull runs through while the old answer is held.
        QTRY_VERIFY_WITH_TIMEOUT(!f.sync->isSyncing(), 20000);
        for (const QString& path : {u"categories"_s, u"subcategories"_s, u"listings"_s, u"locations"_s, u"staff"_s,
                                    u"suppliers"_s, u"inventory/ledger"_s, u"business/settings/sync"_s,
                                    u"business-customers"_s, u"business-orders/sales"_s})
            QVERIFY2(requestsOf(path, next) == 1, qPrintable(path));
        QVERIFY(exists(u"listings"_s, u"L-"_s + next.second));
        QVERIFY(exists(u"business_customers"_s, u"C-"_s + next.second));
        QCOMPARE(scalar(u"SELECT business_id AS v FROM sub_orders WHERE id = ?"_s, {u"S-"_s + next.second}).toString(),
                 next.second);
        QCOMPARE(cursorFor(next, u"listings"_s), u"cur-"_s + next.second);
    }
    QVERIFY(!firstDone);

    // The held answer arrives: dropped, and the old pull goes no further.
    const int requestsAtRelease = int(f.backend->requests().size());
    backend.open();
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 20000);
    QCOMPARE(int(f.backend->requests().size()), requestsAtRelease);
    QVERIFY(!f.sync->isSyncing());
    if (heldPath == "listings"_L1) {
        QVERIFY(!exists(u"listings"_s, u"L-b1"_s));
        QCOMPARE(cursorFor(first, u"listings"_s), QString());
        QCOMPARE(requestsOf(u"locations"_s, first), 0);
    } else if (heldPath == "business-orders/sales"_L1) {
        QVERIFY(!exists(u"sub_orders"_s, u"S-b1"_s));
        QCOMPARE(rows(u"sub_orders"_s), next.second.isEmpty() ? 0 : 1);
    } else {
        // The new user's customers stay; the old session's answer is not
        // written over them.
        QCOMPARE(scalar(u"SELECT name AS v FROM business_customers WHERE id = 'C-b1'"_s).toString(),
                 u"Customer of "_s + next.first);
        QCOMPARE(requestsOf(u"business-orders/sales"_s, first), 0);
    }
    // The old session's earlier entities were pulled before the change.
    QCOMPARE(cursorFor(first, u"categories"_s), u"cur-b1"_s);
    if (change == "sign-out"_L1)
        QCOMPARE(int(f.backend->requests().size()), requestsBefore);
}

// A stock movement whose push was received by the backend but whose answer
// was lost, then discarded by the member: the local entry and its effect on
// the total go at once, and the next pull takes the listing back from the
// backend (which did apply the movement), even from before its cursor and
// with the same time as the local copy.
void TestPull::discardedMovementWhoseAnswerWasLost()
{
    const Json seed = pullRiceWithTotal10();
    auto total = [&] { return riceTotal(); };
    QCOMPARE(total(), qint64(10));

    LocalRepository repo(f.db);
    InventoryLedgerCompanion entry;
    entry.id = u"E1"_s;
    entry.businessId = u"b1"_s;
    entry.listingId = u"L1"_s;
    entry.quantityDelta = qint64(5);
    entry.type = u"RESTOCK"_s;
    awaitTask(repo.createLedgerEntryWithStock(entry));
    QCOMPARE(total(), qint64(15));
    // The backend records the movement; its answer never arrives.
    f.backend->on(u"POST"_s, u"/api/sync/push"_s, [](const RecordedRequest&) {
        FakeResponse r{200, R"({"status":"success","failed":0})"};
        r.cutAfter = 0;
        return r;
    });
    QVERIFY(!f.push());
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/sync/push"_s), 1);
    QCOMPARE(f.sync->syncFailures().size(), 1);

    QVERIFY(awaitTask(f.sync->discardQueuedChange(f.sync->syncFailures()[0].queueId, SyncQueueOwners::current())));
    QCOMPARE(total(), qint64(10));
    QVERIFY(!scalar(u"SELECT id AS v FROM inventory_ledger WHERE id = 'E1'"_s).isValid());
    QCOMPARE(f.queue().size(), 0);

    // The backend's listing, with the movement, stamped as the copy here
    // was: only a pull from the start brings it.
    Json after = seed;
    after["total_quantity_bought"] = 15;
    const QByteArray fromStart = delta(Json::array({after}), "c-2");
    const QByteArray sinceCursor = delta(Json::array(), "c-2");
    f.backend->on(u"GET"_s, u"/api/listings"_s, [fromStart, sinceCursor](const RecordedRequest& r) {
        return FakeResponse::json(200, r.query.contains(u"last_synced_at"_s) ? sinceCursor : fromStart);
    });
    Json movement = rowOf(u"inventory/ledger"_s, u"E1"_s, u"restock"_s, std::nullopt);
    f.backend->on(u"GET"_s, u"/api/inventory/ledger"_s, 200, delta(Json::array({movement}), "l-1"));
    pull();
    QCOMPARE(total(), qint64(15));
    QCOMPARE(scalar(u"SELECT quantity_delta AS v FROM inventory_ledger WHERE id = 'E1'"_s).toLongLong(), qint64(5));
    // Nothing was sent again.
    QCOMPARE(f.backend->count(u"POST"_s, u"/api/sync/push"_s), 1);
}

// A pull abandoned by a business switch stays abandoned when the member
// switches straight back: its late answer is still dropped (nothing
// written, no cursor moved, nothing more requested), though the session is
// again the one it started in.
void TestPull::abandonedPullStaysAbandonedWhenTheSessionComesBack()
{
    const std::pair<QString, QString> first{u"u1"_s, u"b1"_s};
    SessionBackend backend;
    backend.install(*f.backend, u"listings"_s, first);
    auto release = qScopeGuard([&] { backend.open(); });
    bool firstDone = false;
    auto body = [&]() -> QCoro::Task<void> {
        auto task = f.sync->syncFromRemote(true);
        co_await std::move(task);
        firstDone = true;
    };
    auto firstPull = body();
    QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(u"GET"_s, u"/api/listings"_s), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(f.sync->syncProgress() >= 2 / 9.0 - 1e-9, 20000);
    QVERIFY(f.sync->isSyncing());

    SessionManager::clearBusinessScope();
    signInAs(u"u1"_s, u"b2"_s);
    QVERIFY(!f.sync->isSyncing());
    SessionManager::clearBusinessScope();
    signInAs(u"u1"_s, u"b1"_s);
    QCOMPARE(SessionManager::getBusinessId(), u"b1"_s);

    const int requestsAtRelease = int(f.backend->requests().size());
    backend.open();
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 20000);
    QTest::qWait(100);
    QCOMPARE(int(f.backend->requests().size()), requestsAtRelease);
    QVERIFY(!scalar(u"SELECT id AS v FROM listings WHERE id = 'L-b1'"_s).isValid());
    QCOMPARE(cursorOf(u"listings"_s), QString());
    QCOMPARE(cursorOf(u"categories"_s), u"cur-b1"_s);
    QVERIFY(!f.sync->isSyncing());
}

// The pull sends each request as soon as the answer before it has arrived,
// while earlier answers still wait to be written (here the database worker
// is held, so every answer arrives before the first is written). After a
// sign-out or a business switch none of those answers is written, no cursor
// of the old session moves and the old session requests nothing more.
void TestPull::answersSentAheadAreDropped_data()
{
    QTest::addColumn<QString>("change");   // "switch", "sign-out"
    QTest::newRow("switch") << u"switch"_s;
    QTest::newRow("sign-out") << u"sign-out"_s;
}

void TestPull::answersSentAheadAreDropped()
{
    QFETCH(QString, change);
    const std::pair<QString, QString> first{u"u1"_s, u"b1"_s};
    const std::pair<QString, QString> next{u"u1"_s, u"b2"_s};
    ServiceRegistry::instance().put<PowerSyncService>(f.sync, true);
    SessionBackend backend;
    backend.install(*f.backend, u"(nothing held)"_s, first);
    auto requestsOf = [&](const QString& path, const std::pair<QString, QString>& who) {
        int n = 0;
        for (const RecordedRequest& r : f.backend->requestsTo(u"GET"_s, u"/api/"_s + path))
            n += sessionOf(r) == who ? 1 : 0;
        return n;
    };
    auto cursorFor = [&](const std::pair<QString, QString>& who, const QString& path) {
        return f.sync->preferences()->value(u"sync_cursors/%1/%2/last_synced_%3"_s.arg(who.first, who.second, path)).toString();
    };

    WorkerHold hold(f.db);

    bool firstDone = false;
    auto body = [&]() -> QCoro::Task<void> {
        auto task = f.sync->syncFromRemote(true);
        co_await std::move(task);
        firstDone = true;
    };
    auto firstPull = body();
    // Every request of the chain went out (the customer list last) while
    // not one answer could be written; the sales wait for the customers'.
    QTRY_COMPARE_WITH_TIMEOUT(requestsOf(u"business-customers"_s, first), 1, 20000);
    for (const EntityCase& e : kEntities)
        QVERIFY2(requestsOf(QLatin1String(e.path), first) == 1, e.path);
    QCOMPARE(requestsOf(u"business-orders/sales"_s, first), 0);
    QVERIFY(f.sync->isSyncing());
    QVERIFY(!firstDone);

    if (change == "sign-out"_L1) {
        SessionManager::clearSession();
    } else {
        signInAs(next.first, next.second);
        startForcedPull(u"Failed to trigger background sync: "_s);
    }
    hold.release();
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 20000);
    if (change == "switch"_L1) {
        QTRY_VERIFY_WITH_TIMEOUT(!f.sync->isSyncing(), 20000);
        QCOMPARE(cursorFor(next, u"listings"_s), u"cur-b2"_s);
        QCOMPARE(rows(u"listings"_s), 1);
        QCOMPARE(requestsOf(u"business-orders/sales"_s, next), 1);
    } else {
        QVERIFY(!f.sync->isSyncing());
        QCOMPARE(rows(u"listings"_s), 0);
    }
    // Nothing of the old session's answers was written.
    for (const auto& [table, id] : {std::pair{u"categories"_s, u"K-b1"_s}, std::pair{u"subcategories"_s, u"SC-b1"_s},
                                    std::pair{u"listings"_s, u"L-b1"_s}, std::pair{u"business_customers"_s, u"C-b1"_s}})
        QVERIFY2(!scalar(u"SELECT id AS v FROM \"%1\" WHERE id = ?"_s.arg(table), {id}).isValid(), qPrintable(id));
    for (const EntityCase& e : kEntities)
        QVERIFY2(cursorFor(first, QLatin1String(e.path)).isEmpty(), e.path);
    QCOMPARE(requestsOf(u"business-orders/sales"_s, first), 0);
}

// A failed entity leaves the entity before it, whose answer was still
// waiting to be written when the failure arrived: its rows and cursor
// stay, and the next pull asks the failed entity again from its old cursor.
void TestPull::failedEntityLeavesTheOneBefore_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("cutShort");
    QTest::addColumn<QString>("logged");
    QTest::newRow("error status") << 500 << QByteArray(R"({"status":"error","message":"Down"})") << false
                                  << u"Failed to sync subcategories: Down"_s;
    QTest::newRow("not JSON") << 200 << QByteArray(R"({"status":"success","data":[{"id":)") << false
                              << u"Error syncing entity subcategories: "_s;
    QTest::newRow("cut short") << 200 << delta(Json::array({rowOf(u"subcategories"_s, u"SC9"_s, u"x"_s, u"2026-03-01T10:00:00Z"_s)}), "s-9")
                               << true << u"Error syncing entity subcategories: "_s;
}

void TestPull::failedEntityLeavesTheOneBefore()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, cutShort);
    QFETCH(QString, logged);
    f.backend->on(u"GET"_s, u"/api/categories"_s, 200,
                  delta(Json::array({rowOf(u"categories"_s, u"K1"_s, u"Food"_s, u"2026-03-01T10:00:00Z"_s)}), "c-1"));
    f.backend->on(u"GET"_s, u"/api/subcategories"_s, [status, body, cutShort](const RecordedRequest&) {
        FakeResponse r{status, body};
        if (cutShort)
            r.cutAfter = body.size() / 2;
        return r;
    });
    WorkerHold hold(f.db);
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto task = f.sync->syncFromRemote(true);
        co_await std::move(task);
        done = true;
    };
    auto pullTask = run();
    // The failed answer is in (the next request has left) before the
    // categories are written.
    QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(u"GET"_s, u"/api/listings"_s), 1, 20000);
    hold.release();
    QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
    QCOMPARE(rows(u"categories"_s), 1);
    QCOMPARE(cursorOf(u"categories"_s), u"c-1"_s);
    QCOMPARE(rows(u"subcategories"_s), 0);
    QCOMPARE(cursorOf(u"subcategories"_s), QString());
    QCOMPARE(f.logCount(logged), 1);
    QCOMPARE(f.backend->count(u"GET"_s, u"/api/business-orders/sales"_s), 1);

    // The next pull goes on from there.
    f.backend->clearLog();
    f.backend->on(u"GET"_s, u"/api/categories"_s, 200, kEmptyDelta);
    f.backend->on(u"GET"_s, u"/api/subcategories"_s, 200,
                  delta(Json::array({rowOf(u"subcategories"_s, u"SC1"_s, u"Rice"_s, u"2026-03-01T10:00:00Z"_s)}), "s-1"));
    pull();
    QCOMPARE(f.backend->requestsTo(u"GET"_s, u"/api/categories"_s).last().target, u"/api/categories?last_synced_at=c-1"_s);
    QCOMPARE(f.backend->requestsTo(u"GET"_s, u"/api/subcategories"_s).last().target, u"/api/subcategories"_s);
    QCOMPARE(rows(u"subcategories"_s), 1);
    QCOMPARE(cursorOf(u"subcategories"_s), u"s-1"_s);
    QCOMPARE(cursorOf(u"categories"_s), u"c-1"_s);
}

// A listing's defaults and JSON texts; a time without zone is stored as
// UTC, whatever the local zone.
void TestPull::listingMapping()
{
    Json bare = rowOf(u"listings"_s, u"L1"_s, u"Rice"_s, u"2026-03-01T10:00:00"_s);
    bare["is_public"] = nullptr;
    Json rich = rowOf(u"listings"_s, u"L2"_s, u"Beans"_s, u"2026-03-01T10:00:00Z"_s);
    rich["media_urls"] = Json::array({"https://cdn/x.png", "https://cdn/y.png"});
    rich["packages"] = Json::array({{{"name", "Bag"}, {"price", 100}}});
    rich["store_stocks"] = "[{\"location_id\":\"loc1\",\"quantity\":3}]";
    rich["is_public"] = false;
    rich["approval_status"] = "APPROVED";
    rich["cost_price"] = 900;
    rich["duration_minutes"] = 30;
    rich["total_sold_so_far"] = 7;
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(Json::array({bare, rich})));
    pullEntity(u"listings"_s);
    const auto listings = awaitTask(f.db->select(f.db->listings()));
    QCOMPARE(listings.size(), 2);
    const LocalListing& a = listings[0].id == "L1"_L1 ? listings[0] : listings[1];
    const LocalListing& b = listings[0].id == "L1"_L1 ? listings[1] : listings[0];
    QCOMPARE(a.mediaUrls, u"[]"_s);
    QCOMPARE(a.isPublic, true);
    QCOMPARE(a.approvalStatus, std::optional<QString>(u"PENDING"_s));
    QCOMPARE(a.totalSoldSoFar, qint64(0));
    QVERIFY(!a.packages);
    QCOMPARE(a.sellingPrice, 1500.0);
    QCOMPARE(a.updatedAt.toSecsSinceEpoch(), utcSecs("2026-03-01T10:00:00Z"));
    QCOMPARE(b.mediaUrls, u"[\"https://cdn/x.png\",\"https://cdn/y.png\"]"_s);
    QCOMPARE(b.packages, std::optional<QString>(u"[{\"name\":\"Bag\",\"price\":100}]"_s));
    QCOMPARE(b.storeStocks, std::optional<QString>(u"[{\"location_id\":\"loc1\",\"quantity\":3}]"_s));
    QCOMPARE(b.isPublic, false);
    QCOMPARE(b.approvalStatus, std::optional<QString>(u"APPROVED"_s));
    QCOMPARE(b.costPrice, std::optional<double>(900.0));
    QCOMPARE(b.durationMinutes, std::optional<qint64>(30));
    QCOMPARE(b.totalSoldSoFar, qint64(7));
    QCOMPARE(b.updatedAt.toSecsSinceEpoch(), utcSecs("2026-03-01T10:00:00Z"));
}

void TestPull::staffPermissions_data()
{
    QTest::addColumn<QByteArray>("permissions"); // JSON of the member, empty: absent
    QTest::addColumn<QString>("stored");
    QTest::newRow("list") << QByteArray(R"(["SELL","STOCK"])") << u"[\"SELL\",\"STOCK\"]"_s;
    QTest::newRow("text") << QByteArray(R"("[\"SELL\"]")") << u"[\"SELL\"]"_s;
    QTest::newRow("absent") << QByteArray() << u"[]"_s;
    QTest::newRow("null") << QByteArray("null") << u"[]"_s;
}

void TestPull::staffPermissions()
{
    QFETCH(QByteArray, permissions);
    QFETCH(QString, stored);
    Json row = rowOf(u"staff"_s, u"S1"_s, u"Ada"_s, u"2026-03-01T10:00:00Z"_s);
    if (!permissions.isEmpty())
        row["permissions"] = Json::parse(permissions.toStdString());
    f.backend->on(u"GET"_s, u"/api/staff"_s, 200, delta(Json::array({row})));
    pullEntity(u"staff"_s);
    const auto staff = awaitTask(f.db->select(f.db->staff()));
    QCOMPARE(staff.size(), 1);
    QCOMPARE(staff[0].permissions, stored);
    QCOMPARE(staff[0].inviteStatus, u"PENDING"_s);
    QCOMPARE(staff[0].isActive, true);
}

// Columns the pull does not carry keep their stored values.
void TestPull::ledgerKeepsReasonAndSettingsKeepVouchers()
{
    exec(u"INSERT INTO inventory_ledger (id, business_id, listing_id, quantity_delta, type, reason_code, created_at) "
         "VALUES ('E1', 'b1', 'L1', -2, 'ADJUSTMENT', 'SPOILT', 0)"_s);
    Json entry = rowOf(u"inventory/ledger"_s, u"E1"_s, u"pulled"_s, std::nullopt);
    entry["quantity_delta"] = -3;
    f.backend->on(u"GET"_s, u"/api/inventory/ledger"_s, 200, delta(Json::array({entry})));
    pullEntity(u"inventory/ledger"_s);
    const auto ledger = awaitTask(f.db->select(f.db->inventoryLedger()));
    QCOMPARE(ledger.size(), 1);
    QCOMPARE(ledger[0].quantityDelta, qint64(-3));
    QCOMPARE(ledger[0].notes, std::optional<QString>(u"pulled"_s));
    QCOMPARE(ledger[0].reasonCode, std::optional<ReasonCode>(ReasonCode::SPOILT));

    exec(u"INSERT INTO business_settings (id, name, subdomain, enable_vouchers, voucher_reward_amount) "
         "VALUES ('B1', 'Old', 'old', 1, 250.0)"_s);
    Json settings = rowOf(u"business/settings/sync"_s, u"B1"_s, u"New"_s, std::nullopt);
    settings["label_show_price"] = true;
    settings["vat_percentage"] = 7.5;
    f.backend->on(u"GET"_s, u"/api/business/settings/sync"_s, 200, delta(Json::array({settings})));
    pullEntity(u"business/settings/sync"_s);
    const auto s = awaitTask(f.db->select(f.db->businessSettings()));
    QCOMPARE(s.size(), 1);
    QCOMPARE(s[0].name, u"New"_s);
    QCOMPARE(s[0].vatPercentage, std::optional<double>(7.5));
    QCOMPARE(s[0].labelShowPrice, std::optional<bool>(true));
    QCOMPARE(s[0].enableVouchers, std::optional<bool>(true));
    QCOMPARE(s[0].voucherRewardAmount, std::optional<double>(250.0));
}

// One unreadable row among 50: it is skipped and logged, the other 49 are
// applied and the cursor moves on.
void TestPull::unreadableRowIsSkipped()
{
    Json list = Json::array();
    for (int i = 0; i < 50; ++i) {
        Json r = rowOf(u"listings"_s, u"L%1"_s.arg(i), u"n"_s, u"2026-03-01T10:00:00Z"_s);
        if (i == 17)
            r["selling_price"] = "cheap";
        list.push_back(r);
    }
    list.push_back(Json::array({1, 2}));               // not an object
    list.push_back(Json{{"id", 5}, {"name", "x"}});    // id not a text
    Json badTime = rowOf(u"listings"_s, u"LT"_s, u"n"_s, u"tomorrow"_s);
    list.push_back(badTime);
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(list, "c-2"));
    pullEntity(u"listings"_s);
    QCOMPARE(rows(u"listings"_s), 49);
    QVERIFY(!scalar(u"SELECT id AS v FROM listings WHERE id = 'L17'"_s).isValid());
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings (id L17): \"selling_price\" is not a number"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings"_s), 4);
    QCOMPARE(cursorOf(u"listings"_s), u"c-2"_s);
    for (const QString& line : f.log)
        QVERIFY2(!line.contains(u"cheap"_s), qPrintable(line));
}

// An integer beyond 64 signed bits is no count: its row is skipped, never
// stored wrapped round to a negative number; the largest one fits.
void TestPull::integersBeyond64Bits()
{
    Json huge = rowOf(u"listings"_s, u"LH"_s, u"n"_s, u"2026-03-01T10:00:00Z"_s);
    huge["total_sold_so_far"] = std::numeric_limits<std::uint64_t>::max();
    Json largest = rowOf(u"listings"_s, u"LM"_s, u"n"_s, u"2026-03-01T10:00:00Z"_s);
    largest["total_sold_so_far"] = std::numeric_limits<std::int64_t>::max();
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(Json::array({huge, largest})));
    pullEntity(u"listings"_s);
    QCOMPARE(rows(u"listings"_s), 1);
    QCOMPARE(scalar(u"SELECT total_sold_so_far AS v FROM listings WHERE id = 'LM'"_s).toLongLong(),
             std::numeric_limits<qint64>::max());
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings (id LH): \"total_sold_so_far\" is not an integer"_s), 1);

    Json entry = rowOf(u"inventory/ledger"_s, u"EH"_s, u"n"_s, std::nullopt);
    entry["quantity_delta"] = std::numeric_limits<std::uint64_t>::max();
    f.backend->on(u"GET"_s, u"/api/inventory/ledger"_s, 200, delta(Json::array({entry})));
    pullEntity(u"inventory/ledger"_s);
    QCOMPARE(rows(u"inventory_ledger"_s), 0);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of inventory/ledger (id EH): \"quantity_delta\" is not an integer"_s), 1);
}

// Answers that are not a usable delta change nothing and leave the cursor.
void TestPull::unusableAnswers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("logLine");
    const QByteArray rows = delta(Json::array({rowOf(u"categories"_s, u"K1"_s, u"n"_s, u"2026-03-01T10:00:00Z"_s)}), "c-9");
    QTest::newRow("bare list") << 200
                               << QByteArray::fromStdString(
                                      Json::array({rowOf(u"categories"_s, u"K1"_s, u"n"_s, u"2026-03-01T10:00:00Z"_s)}).dump())
                               << u"Failed to sync categories: Unknown error"_s;
    QTest::newRow("500 with rows") << 500 << rows << u"Failed to sync categories: Unknown error"_s;
    QTest::newRow("error status") << 200 << QByteArray(R"({"status":"error","message":"No business"})")
                                  << u"Failed to sync categories: No business"_s;
    QTest::newRow("no data") << 200 << QByteArray(R"({"status":"success"})") << u"Failed to sync categories: Unknown error"_s;
    QTest::newRow("not JSON") << 200 << QByteArray("<html>oops</html>") << u"Error syncing entity categories: "_s;
    QTest::newRow("data an object") << 200 << QByteArray(R"({"status":"success","data":{"id":"K1"}})")
                                    << u"Error syncing entity categories: \"data\" is not a list"_s;
}

void TestPull::unusableAnswers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, logLine);
    f.sync->preferences()->setValue(PowerSyncService::cursorKey(u"categories"_s), u"c-1"_s);
    f.backend->on(u"GET"_s, u"/api/categories"_s, status, body);
    pullEntity(u"categories"_s);
    QCOMPARE(rows(u"categories"_s), 0);
    QCOMPARE(cursorOf(u"categories"_s), u"c-1"_s);
    QCOMPARE(f.logCount(logLine), 1);
}

// Nesting deeper than any answer has is refused whole before it is
// decoded: read on the worker itself (a small answer), by one thread or by
// several (many rows), the row of deep nesting among them. Copying or
// writing the nested member would recurse once per level.
void TestPull::deepNestingIsRefused_data()
{
    QTest::addColumn<int>("levels");
    QTest::addColumn<int>("rowCount");
    QTest::addRow("small answer, 4000 levels") << 4000 << 1;
    QTest::addRow("one row, 100000 levels") << 100000 << 1;
    QTest::addRow("600 rows, 100000 levels in one") << 100000 << 600;
    // With the answer's object, its list and the row: one level past it.
    QTest::addRow("just past the limit") << kJsonMaxDepth - 2 << 1;
}

void TestPull::deepNestingIsRefused()
{
    QFETCH(int, levels);
    QFETCH(int, rowCount);
    f.sync->preferences()->setValue(PowerSyncService::cursorKey(u"listings"_s), u"c-1"_s);
    Json list = Json::array();
    for (int i = 0; i < rowCount; ++i) {
        Json r = rowOf(u"listings"_s, u"L%1"_s.arg(i), u"n"_s, u"2026-03-01T10:00:00Z"_s);
        if (i == rowCount / 2)
            r["packages"] = "@deep@";
        list.push_back(r);
    }
    QByteArray body = delta(list, "c-9");
    body.replace("\"@deep@\"", QByteArray(levels, '[') + QByteArray(levels, ']'));
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, body);
    pullEntity(u"listings"_s);
    QCOMPARE(rows(u"listings"_s), 0);
    QCOMPARE(cursorOf(u"listings"_s), u"c-1"_s);
    QCOMPARE(f.logCount(u"Error syncing entity listings: the JSON text nests deeper than 128 levels"_s), 1);

    // Nesting up to the limit is an ordinary answer.
    list = Json::array({rowOf(u"listings"_s, u"LN"_s, u"n"_s, u"2026-03-01T10:00:00Z"_s)});
    list[0]["packages"] = "@deep@";
    body = delta(list, "c-10");
    body.replace("\"@deep@\"", QByteArray(kJsonMaxDepth - 3, '[') + QByteArray(kJsonMaxDepth - 3, ']'));
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, body);
    pullEntity(u"listings"_s);
    QCOMPARE(rows(u"listings"_s), 1);
    QCOMPARE(cursorOf(u"listings"_s), u"c-10"_s);
}

// A VAT rate outside 0 to 100 (or not a number) is no rate a sale can add:
// the settings row is skipped like any unreadable row; the bounds are rates.
void TestPull::vatOutsideAPercentage_data()
{
    QTest::addColumn<QByteArray>("vat");
    QTest::addColumn<QString>("refusal");   // empty: stored
    const QString outside = u"\"vat_percentage\" is not a percentage from 0 to 100"_s;
    QTest::newRow("5e32") << QByteArray("5e32") << outside;
    QTest::newRow("beyond 64 bits") << QByteArray("18446744073709551615") << outside;
    QTest::newRow("101") << QByteArray("101") << outside;
    QTest::newRow("-1") << QByteArray("-1") << outside;
    QTest::newRow("-0.001") << QByteArray("-0.001") << outside;
    QTest::newRow("NaN text") << QByteArray("\"NaN\"") << u"\"vat_percentage\" is not a number"_s;
    QTest::newRow("0") << QByteArray("0") << QString();
    QTest::newRow("100") << QByteArray("100") << QString();
    QTest::newRow("7.5") << QByteArray("7.5") << QString();
    QTest::newRow("null") << QByteArray("null") << QString();
}

void TestPull::vatOutsideAPercentage()
{
    QFETCH(QByteArray, vat);
    QFETCH(QString, refusal);
    Json settings = rowOf(u"business/settings/sync"_s, u"B1"_s, u"New"_s, std::nullopt);
    settings["vat_percentage"] = "@vat@";
    QByteArray body = delta(Json::array({settings}), "c-2");
    body.replace("\"@vat@\"", vat);
    f.backend->on(u"GET"_s, u"/api/business/settings/sync"_s, 200, body);
    pullEntity(u"business/settings/sync"_s);
    const auto s = awaitTask(f.db->select(f.db->businessSettings()));
    QCOMPARE(cursorOf(u"business/settings/sync"_s), u"c-2"_s);
    if (!refusal.isEmpty()) {
        QCOMPARE(s.size(), 0);
        QCOMPARE(f.logCount(u"Skipped an unreadable row of business/settings/sync (id B1): "_s + refusal), 1);
        return;
    }
    QCOMPARE(s.size(), 1);
    const Json expected = Json::parse(vat.toStdString());
    QCOMPARE(s[0].vatPercentage,
             expected.is_null() ? std::optional<double>() : std::optional<double>(expected.get<double>()));
}

// A number out of its range (an amount not finite, negative or beyond the
// money limit; a quantity not whole or negative; a percentage beyond 0-100)
// refuses its row alone: it is logged, the rows around it are stored and the
// cursor moves on. Values at the edges of each range are stored.
void TestPull::numbersOutOfRange_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<QByteArray>("value");     // its JSON text
    QTest::addColumn<QString>("refusal");      // empty: stored
    const QString notAmount = u" is not an amount"_s;
    auto listing = [&](const char* name, const char* member, const char* value, const QString& refusal) {
        QTest::newRow(name) << u"listings"_s << u"listings"_s << QByteArray(member) << QByteArray(value)
                            << (refusal.isEmpty() ? refusal : u"\"%1\"%2"_s.arg(QLatin1String(member), refusal));
    };
    listing("price 1e30", "selling_price", "1e30", notAmount);
    listing("price 1.7e308", "selling_price", "1.7e308", notAmount);
    listing("price -500", "selling_price", "-500", notAmount);
    listing("price -0.5", "selling_price", "-0.5", notAmount);
    listing("price NaN as text", "selling_price", "\"NaN\"", u" is not a number"_s);
    listing("price one beyond the money limit", "selling_price", "900000000000001", notAmount);
    listing("price at the money limit", "selling_price", "900000000000000", QString());
    listing("price 0", "selling_price", "0", QString());
    listing("cost -1", "cost_price", "-1", notAmount);
    listing("wholesale 1e30", "wholesale_price", "1e30", notAmount);
    listing("affiliate -500", "affiliate_price", "-500", notAmount);
    listing("cost null", "cost_price", "null", QString());
    listing("fractional quantity", "total_sold_so_far", "2.5", u" is not an integer"_s);
    listing("negative quantity", "total_sold_so_far", "-3", u" is not a quantity"_s);
    // A stock total has no lower bound: a listing sold past its stock.
    listing("stock total -3", "total_quantity_bought", "-3", QString());
    listing("stock total 0", "total_quantity_bought", "0", QString());
    listing("stock total -2.5", "total_quantity_bought", "-2.5", u" is not an integer"_s);
    listing("stock total -1e30", "total_quantity_bought", "-1e30", u" is not an integer"_s);
    listing("stock total below the limit", "total_quantity_bought", "-9000000000000001", u" is not a stock total"_s);
    QTest::newRow("ledger fractional quantity") << u"inventory/ledger"_s << u"inventory_ledger"_s
                                                << QByteArray("quantity_delta") << QByteArray("1.5")
                                                << u"\"quantity_delta\" is not an integer"_s;
    // A movement out of stock is negative: a change, not a quantity.
    QTest::newRow("ledger movement out") << u"inventory/ledger"_s << u"inventory_ledger"_s
                                         << QByteArray("quantity_delta") << QByteArray("-3") << QString();
    QTest::newRow("ledger unit cost -1") << u"inventory/ledger"_s << u"inventory_ledger"_s
                                         << QByteArray("unit_cost_price") << QByteArray("-1")
                                         << u"\"unit_cost_price\" is not an amount"_s;
    QTest::newRow("VAT 150") << u"business/settings/sync"_s << u"business_settings"_s << QByteArray("vat_percentage")
                             << QByteArray("150") << u"\"vat_percentage\" is not a percentage from 0 to 100"_s;
}

void TestPull::numbersOutOfRange()
{
    QFETCH(QString, path);
    QFETCH(QString, table);
    QFETCH(QByteArray, member);
    QFETCH(QByteArray, value);
    QFETCH(QString, refusal);
    Json odd = rowOf(path, u"X1"_s, u"odd"_s, u"2026-03-01T10:00:00Z"_s);
    odd[member.toStdString()] = "@value@";
    const Json list = Json::array({rowOf(path, u"G1"_s, u"g1"_s, u"2026-03-01T10:00:00Z"_s), odd,
                                   rowOf(path, u"G2"_s, u"g2"_s, u"2026-03-01T10:00:00Z"_s)});
    QByteArray body = delta(list, "c-out");
    body.replace("\"@value@\"", value);
    f.backend->on(u"GET"_s, u"/api/"_s + path, 200, body);
    pullEntity(path);
    auto stored = [&](const char* id) {
        return scalar(u"SELECT COUNT(*) AS v FROM \"%1\" WHERE id = ?"_s.arg(table), {QLatin1String(id)}).toInt();
    };
    QCOMPARE(stored("G1"), 1);
    QCOMPARE(stored("G2"), 1);
    QCOMPARE(cursorOf(path), u"c-out"_s);
    if (refusal.isEmpty()) {
        QCOMPARE(stored("X1"), 1);
        QCOMPARE(f.logCount(u"Skipped an unreadable row"_s), 0);
        const Json expected = Json::parse(value.toStdString());
        const QVariant v = scalar(u"SELECT \"%1\" AS v FROM \"%2\" WHERE id = 'X1'"_s.arg(QLatin1String(member), table));
        if (expected.is_null())
            QVERIFY(v.isNull());
        else
            QCOMPARE(v.toDouble(), expected.get<double>());
        return;
    }
    QCOMPARE(stored("X1"), 0);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of %1 (id X1): %2"_s.arg(path, refusal)), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable row"_s), 1);
}

// Listings sold past their stock arrive with totals below zero: all of them
// are stored with their totals, as the stock chip shows them.
void TestPull::stockTotalsBelowZeroAreStored()
{
    Json rows = Json::array();
    const std::pair<const char*, qint64> totals[] = {{"N1", -3}, {"N2", -1}, {"N3", -12}};
    for (const auto& [id, total] : totals) {
        Json row = rowOf(u"listings"_s, QLatin1String(id), QLatin1String(id), u"2026-03-01T10:00:00Z"_s);
        row["total_quantity_bought"] = total;
        rows.push_back(row);
    }
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, delta(rows, "c-neg"));
    pullEntity(u"listings"_s);
    QCOMPARE(cursorOf(u"listings"_s), u"c-neg"_s);
    for (const auto& [id, total] : totals)
        QCOMPARE(scalar(u"SELECT \"total_quantity_bought\" AS v FROM \"listings\" WHERE id = ?"_s, {QLatin1String(id)})
                     .toLongLong(),
                 total);
    QCOMPARE(f.logCount(u"Skipped an unreadable row"_s), 0);
}

// The customer list and the sales read their numbers alike: a customer or a
// sale with an amount or a quantity out of range is skipped and logged, the
// others are stored.
void TestPull::customerAndSaleNumbersOutOfRange()
{
    auto customer = [](const char* id) {
        return Json{{"id", id}, {"business_id", "b1"}, {"name", "Ada"}, {"created_at", "2026-03-01T10:00:00Z"},
                    {"updated_at", "2026-03-01T10:00:00Z"}};
    };
    Json negativeBalance = customer("CN");
    negativeBalance["voucher_balance"] = -5;
    Json hugeSpent = customer("CH");
    hugeSpent["total_spent"] = 1e30;
    Json good = customer("CG");
    good["voucher_balance"] = 900000000000000LL;
    good["total_spent"] = 0;
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    auto sale = [&](const char* id, Json item) {
        Json base = {{"id", "L1"}, {"sub_order_id", id}, {"listing_id", "L1"}, {"unit_price", 100}, {"quantity", 1}};
        base.update(item);
        base["id"] = std::string("I-") + id;
        return Json{{"id", id}, {"order_id", std::string("O-") + id}, {"status", "COMPLETED"}, {"subtotal", 100},
                    {"created_at", now.toStdString()}, {"items", Json::array({base})}};
    };
    Json negativeTotal = sale("SN", Json::object());
    negativeTotal["order"] = {{"id", "O-SN"}, {"total_amount", -500}, {"status", "COMPLETED"},
                              {"created_at", now.toStdString()}};
    const Json sales = Json::array({sale("SG", Json::object()), sale("SF", {{"quantity", 2.5}}),
                                    sale("ST", {{"unit_price", "NaN"}}), sale("SB", {{"unit_price", 1e30}}),
                                    sale("SQ", {{"quantity", -1}}), negativeTotal});
    answerEmpty();
    f.backend->on(u"GET"_s, u"/api/business-customers"_s, 200,
                  QByteArray::fromStdString(Json{{"status", "success"}, {"data", {negativeBalance, good, hugeSpent}}}.dump()));
    f.backend->on(u"GET"_s, u"/api/business-orders/sales"_s, 200,
                  QByteArray::fromStdString(Json{{"status", "success"}, {"data", {{"items", sales}}}}.dump()));
    pull();
    const auto customers = awaitTask(f.db->select(f.db->businessCustomers()));
    QCOMPARE(customers.size(), 1);
    QCOMPARE(customers[0].id, u"CG"_s);
    QCOMPARE(customers[0].voucherBalance, qint64(900000000000000LL));
    QCOMPARE(f.logCount(u"Skipped an unreadable business customer (id CN): \"voucher_balance\" is not an amount"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable business customer (id CH): \"total_spent\" is not an amount"_s), 1);
    const auto subs = awaitTask(f.db->select(f.db->subOrders()));
    QCOMPARE(subs.size(), 1);
    QCOMPARE(subs[0].id, u"SG"_s);
    QCOMPARE(rows(u"order_items"_s), 1);
    QCOMPARE(rows(u"orders"_s), 0);
    QCOMPARE(f.logCount(u"Skipped an unreadable sale (id SF): \"items.quantity\" is not a quantity"_s), 1);
    // A text of no finite number is no number, as in a delta row.
    QCOMPARE(f.logCount(u"Skipped an unreadable sale (id ST): \"items.unit_price\" is not a number"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable sale (id SB): \"items.unit_price\" is not an amount"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable sale (id SQ): \"items.quantity\" is not a quantity"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable sale (id SN): \"order.total_amount\" is not an amount"_s), 1);
}

// A first pull's answer of many rows (decoded by several threads at once):
// every row arrives as written, in any layout of the text; an unreadable row
// is skipped alone; an answer that stops being JSON far into its rows writes
// nothing at all and leaves the cursor.
// One answer into an empty table (its new rows inserted several to a
// statement, repeats and deletions in between) stores what the same rows
// store pulled one answer each, and logs the same conflicts.
void TestPull::repeatsAndDeletionsAsRowByRow()
{
    const std::vector<std::string> times = {"2026-03-01T09:00:00Z", "2026-03-01T10:00:00Z", "2026-03-01T10:00:00.500Z",
                                            "2026-03-01T11:00:00Z"};
    std::mt19937 random(20261215);
    auto row = [&](int id, bool deletion) {
        Json r = Json::parse(R"({"business_id":"b1","created_at":"2026-02-01T08:00:00Z","item_type":"PRODUCT","pricing_model":"FIXED","selling_price":1})");
        r["id"] = "R" + std::to_string(id);
        r["name"] = "v" + std::to_string(random() % 1000);
        r["updated_at"] = times[random() % times.size()];
        if (deletion)
            r["deleted_at"] = "2026-03-01T12:00:00Z";
        return r.dump();
    };
    std::vector<std::string> rows;
    for (int i = 0; i < 150; ++i) {
        rows.push_back(row(i, false));
        if (i == 40 || i == 90)
            rows.push_back(row(i - 7, true));   // a deletion amid new rows
        if (i == 120)
            rows.push_back(row(3, false));      // a repeat amid new rows
    }
    for (int i = 0; i < 100; ++i)
        rows.push_back(row(int(random() % 200), random() % 7 == 0));
    const auto [together, togetherLog] = pullListingsFresh(rows);

    exec(u"DELETE FROM listings"_s);
    f.log.clear();
    for (const std::string& r : rows) {
        f.backend->on(u"GET"_s, u"/api/listings"_s, 200, deltaOfTexts({r}, "c-row"));
        pullEntity(u"listings"_s);
    }
    QStringList oneByOneLog;
    for (const QString& line : f.log) {
        if (line.contains(u"listings"_s))
            oneByOneLog << line;
    }
    const QMap<QString, QStringList> oneByOne = storedListings();
    QVERIFY(together.size() > 150);
    QCOMPARE(together.keys(), oneByOne.keys());
    for (auto it = together.cbegin(); it != together.cend(); ++it)
        QCOMPARE(it.value(), oneByOne.value(it.key()));
    QVERIFY(togetherLog.filter(u"Conflict"_s).size() > 10);
    QCOMPARE(togetherLog.filter(u"Conflict"_s), oneByOneLog.filter(u"Conflict"_s));
}

void TestPull::largeAnswer_data()
{
    QTest::addColumn<int>("indent");   // -1: compact
    QTest::addColumn<bool>("membersAroundData");
    QTest::addColumn<bool>("broken");
    QTest::newRow("compact") << -1 << false << false;
    QTest::newRow("indented, members before and after the rows") << 2 << true << false;
    QTest::newRow("broken at row 1400") << -1 << false << true;
    QTest::newRow("indented, broken at row 1400") << 2 << true << true;
}

void TestPull::largeAnswer()
{
    QFETCH(int, indent);
    QFETCH(bool, membersAroundData);
    QFETCH(bool, broken);
    constexpr int kRows = 1500;
    Json list = Json::array();
    for (int i = 0; i < kRows; ++i) {
        Json r = rowOf(u"listings"_s, u"L%1"_s.arg(i), u"Item %1"_s.arg(i), u"2026-03-01T10:00:00Z"_s);
        if (i == 700)
            r["selling_price"] = "cheap";
        if (i == 3)
            r["name"] = "Caf\u00e9 \"quoted\" ]}, [{ \\ end";
        if (i == 1400)
            r["name"] = "BREAK-HERE";
        r["packages"] = Json::array({{{"name", "Bag"}, {"sizes", Json::array({1, 2.5, nullptr})}}});
        r["media_urls"] = Json::array({"https://cdn/" + std::to_string(i) + ".png"});
        list.push_back(r);
    }
    Json answer = Json::object();
    if (membersAroundData)
        answer["message"] = "rows: [1, 2] {x}";
    answer["data"] = list;
    answer["status"] = "success";
    answer["synced_at"] = "c-big";
    std::string text = answer.dump(indent);
    if (broken) {
        // A member without its colon, deep into the rows.
        const size_t at = text.find("BREAK-HERE");
        QVERIFY(at != std::string::npos);
        const size_t colon = text.rfind(':', at);
        text.erase(colon, 1);
    }
    f.sync->preferences()->setValue(PowerSyncService::cursorKey(u"listings"_s), u"c-1"_s);
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, QByteArray::fromStdString(text));
    pullEntity(u"listings"_s);
    if (broken) {
        QCOMPARE(rows(u"listings"_s), 0);
        QCOMPARE(cursorOf(u"listings"_s), u"c-1"_s);
        QCOMPARE(f.logCount(u"Error syncing entity listings: "_s), 1);
        return;
    }
    QCOMPARE(rows(u"listings"_s), kRows - 1);
    QCOMPARE(cursorOf(u"listings"_s), u"c-big"_s);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings (id L700): \"selling_price\" is not a number"_s), 1);
    QCOMPARE(scalar(u"SELECT name AS v FROM listings WHERE id = 'L3'"_s).toString(),
             u"Caf\u00e9 \"quoted\" ]}, [{ \\ end"_s);
    QCOMPARE(scalar(u"SELECT name AS v FROM listings WHERE id = 'L1499'"_s).toString(), u"Item 1499"_s);
    QCOMPARE(scalar(u"SELECT packages AS v FROM listings WHERE id = 'L1200'"_s).toString(),
             u"[{\"name\":\"Bag\",\"sizes\":[1,2.5,null]}]"_s);
    QCOMPARE(scalar(u"SELECT media_urls AS v FROM listings WHERE id = 'L42'"_s).toString(), u"[\"https://cdn/42.png\"]"_s);
}

// Rows of unusual shapes come out the same whether the answer is small (read
// as one document) or large (each row read on its own by several threads):
// a repeated member takes its last value, members the mapper does not read
// are ignored however deep (their "id" included), nested values are stored
// in their compact form, unreadable rows are skipped with the same words,
// and a later deletion of an earlier row of the answer removes it.
void TestPull::rowShapesInEitherReader_data()
{
    QTest::addColumn<int>("plainRows");
    QTest::newRow("small answer") << 20;
    QTest::newRow("large answer") << 700;
}

void TestPull::rowShapesInEitherReader()
{
    QFETCH(int, plainRows);
    const std::string time = "2026-03-01T10:00:00Z";
    std::vector<std::string> texts;
    for (int i = 0; i < plainRows; ++i)
        texts.push_back(rowOf(u"listings"_s, u"L%1"_s.arg(i), u"Item %1"_s.arg(i), QString::fromStdString(time)).dump());
    auto row = [&](const QString& id, const std::string& name) {
        return rowOf(u"listings"_s, id, QString::fromStdString(name), QString::fromStdString(time)).dump();
    };
    // A repeated member: the last one counts.
    std::string repeated = row(u"LR"_s, "first");
    repeated.replace(repeated.find("\"name\":\"first\""), 14, "\"name\":\"first\",\"name\":\"second\"");
    texts.push_back(repeated);
    // Unread members, nested, with their own "id" and "deleted_at"; nested
    // values with a repeated member, kept compact.
    std::string nested = row(u"LN"_s, "nested");
    nested.insert(1, R"("extra" : {"id":"WRONG","deleted_at":"2026-01-01T00:00:00Z","list":[{"id":1},[2,[3,{}]],[]]}, )"
                     R"("packages": [ {"size":1, "size":2, "deep":{"a":[1,{"b":null}]}} ], "media_urls": [], )");
    texts.push_back(nested);
    texts.push_back(R"([1,{"id":"X"}])");   // not an object
    texts.push_back(R"("just text")");      // not an object either
    texts.push_back(R"({"id":5,"name":"x"})");
    Json wrongName = rowOf(u"listings"_s, u"LW"_s, u"w"_s, QString::fromStdString(time));
    wrongName["name"] = 12;
    texts.push_back(wrongName.dump());
    Json noStamp = rowOf(u"listings"_s, u"LS"_s, u"s"_s, std::nullopt);
    texts.push_back(noStamp.dump());
    // A deletion of a row the same answer brought earlier.
    Json gone = rowOf(u"listings"_s, u"L1"_s, u"gone"_s, u"2026-03-02T10:00:00Z"_s);
    gone["deleted_at"] = "2026-03-02T10:00:00Z";
    texts.push_back(gone.dump());
    f.backend->on(u"GET"_s, u"/api/listings"_s, 200, deltaOfTexts(texts, "c-shapes"));
    pullEntity(u"listings"_s);

    QCOMPARE(rows(u"listings"_s), plainRows - 1 + 2);
    QVERIFY(!scalar(u"SELECT id AS v FROM listings WHERE id = 'L1'"_s).isValid());
    QCOMPARE(scalar(u"SELECT name AS v FROM listings WHERE id = 'LR'"_s).toString(), u"second"_s);
    QCOMPARE(scalar(u"SELECT packages AS v FROM listings WHERE id = 'LN'"_s).toString(),
             u"[{\"size\":2,\"deep\":{\"a\":[1,{\"b\":null}]}}]"_s);
    QCOMPARE(scalar(u"SELECT media_urls AS v FROM listings WHERE id = 'LN'"_s).toString(), u"[]"_s);
    QCOMPARE(scalar(u"SELECT name AS v FROM listings WHERE id = 'LN'"_s).toString(), u"nested"_s);
    QVERIFY(!scalar(u"SELECT id AS v FROM listings WHERE id = 'WRONG'"_s).isValid());
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings (id (no id)): the row is not an object"_s), 2);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings (id (no id)): \"id\" is not a text"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings (id LW): \"name\" is not a text"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings (id LS): \"updated_at\" is not a time"_s), 1);
    QCOMPARE(f.logCount(u"Skipped an unreadable row of listings"_s), 5);
    QCOMPARE(cursorOf(u"listings"_s), u"c-shapes"_s);
}

// Awkward records are stored byte for byte alike whether their answer is
// small (each read by the general decoder) or large (each read by the quick
// row reader): numbers in every form, texts with escapes and characters
// beyond ASCII, nulls, absent and unknown members, nested values kept as
// their compact JSON text. `column`/`expected` pin one stored value ("" for
// "not stored").
void TestPull::awkwardRowsStoredAlike_data()
{
    QTest::addColumn<QByteArray>("members");   // members added to a readable listing (later ones win)
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("expected");     // as storedListings() writes it
    auto hex = [](const char* utf8) { return QString::fromLatin1(QByteArray(utf8).toHex().toUpper()); };
    QTest::newRow("integer price") << QByteArray(R"("selling_price":1500)") << u"selling_price"_s << u"real:1500"_s;
    QTest::newRow("price with fraction") << QByteArray(R"("selling_price":1500.0)") << u"selling_price"_s << u"real:1500"_s;
    QTest::newRow("price with exponent") << QByteArray(R"("selling_price":1.5e3)") << u"selling_price"_s << u"real:1500"_s;
    QTest::newRow("price E+ and tenths") << QByteArray(R"("selling_price":0.1E+1,"cost_price":0.1)") << u"cost_price"_s
                                         << u"real:0.10000000000000001"_s;
    QTest::newRow("negative zero price") << QByteArray(R"("selling_price":-0.0)") << u"selling_price"_s << u"real:0"_s;
    QTest::newRow("18-digit integer") << QByteArray(R"("duration_minutes":123456789012345678)") << u"duration_minutes"_s
                                      << u"integer:123456789012345678"_s;
    QTest::newRow("19-digit integer") << QByteArray(R"("total_sold_so_far":1234567890123456789)") << u"total_sold_so_far"_s
                                      << u"integer:1234567890123456789"_s;
    QTest::newRow("integer written as 7.0") << QByteArray(R"("total_sold_so_far":7.0)") << u"total_sold_so_far"_s
                                            << u"integer:7"_s;
    QTest::newRow("integer with fraction: row skipped") << QByteArray(R"("total_sold_so_far":7.5)") << u"name"_s << QString();
    QTest::newRow("tiny exponent") << QByteArray(R"("cost_price":1e-400)") << u"cost_price"_s << u"real:0"_s;
    QTest::newRow("huge exponent: answer unreadable") << QByteArray(R"("cost_price":1e400)") << u"name"_s << QString();
    QTest::newRow("unicode text") << QByteArray("\"name\":\"Caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80\"") << u"name"_s
                                  << u"text:%1"_s.arg(hex("Caf\xC3\xA9 \xE2\x9C\x93 \xF0\x9F\x98\x80"));
    QTest::newRow("escaped text") << QByteArray(R"("name":"\u00e9\ud83d\ude00 \"q\" \\ \/ \n\t\b\f\r")") << u"name"_s
                                  << u"text:%1"_s.arg(hex("\xC3\xA9\xF0\x9F\x98\x80 \"q\" \\ / \n\t\b\f\r"));
    QTest::newRow("text with NUL") << QByteArray(R"("model":"a\u0000b")") << u"model"_s
                                   << u"text:%1"_s.arg(QStringLiteral("610062"));
    QTest::newRow("lone surrogate: answer unreadable") << QByteArray(R"("name":"\udc00")") << u"name"_s << QString();
    QTest::newRow("bad UTF-8: answer unreadable") << QByteArray("\"name\":\"\xC0\xAF\"") << u"name"_s << QString();
    QTest::newRow("nulls") << QByteArray(R"("brand":null,"packages":null,"media_urls":null,"is_public":null,"approval_status":null)")
                           << u"media_urls"_s << u"text:%1"_s.arg(hex("[]"));
    QTest::newRow("absent optional members") << QByteArray(R"("x":1)") << u"approval_status"_s
                                             << u"text:%1"_s.arg(hex("PENDING"));
    QTest::newRow("booleans") << QByteArray(R"("is_public":false)") << u"is_public"_s << u"integer:0"_s;
    QTest::newRow("nested, plain") << QByteArray(R"("packages" : [ {"name":"Bag", "qty":2,"ok":true,"n":null,"e":[],"o":{}} ])")
                                   << u"packages"_s << u"text:%1"_s.arg(hex(R"([{"name":"Bag","qty":2,"ok":true,"n":null,"e":[],"o":{}}])"));
    QTest::newRow("nested numbers") << QByteArray(R"("packages":[{"price":1500.0,"sizes":[1.5e3,-0,2.50,1E2,-0.0]}])")
                                    << u"packages"_s
                                    << u"text:%1"_s.arg(hex(R"([{"price":1500.0,"sizes":[1500.0,0,2.5,100.0,-0.0]}])"));
    QTest::newRow("nested repeated member") << QByteArray(R"("store_stocks":{"a":1,"b":{"a":2,"a":3},"a":4})")
                                            << u"store_stocks"_s << u"text:%1"_s.arg(hex(R"({"a":4,"b":{"a":3}})"));
    QTest::newRow("nested escapes") << QByteArray(R"("media_urls":["a\/b","\u00e9","\"q\"\\","\u001F\n"])") << u"media_urls"_s
                                    << u"text:%1"_s.arg(hex("[\"a/b\",\"\xC3\xA9\",\"\\\"q\\\"\\\\\",\"\\u001f\\n\"]"));
    QTest::newRow("nested unicode") << QByteArray("\"media_urls\":[\"\xE2\x9C\x93\"]") << u"media_urls"_s
                                    << u"text:%1"_s.arg(hex("[\"\xE2\x9C\x93\"]"));
    // Deeper than the quick reader goes: the general one reads it.
    const QByteArray deep = QByteArray(70, '[') + "1" + QByteArray(70, ']');
    QTest::newRow("nested deep") << QByteArray("\"packages\": " + deep) << u"packages"_s
                                 << u"text:"_s + QString::fromLatin1(deep.toHex().toUpper());
    QTest::newRow("a text where JSON is stored") << QByteArray(R"("store_stocks":"[{\"q\": 1.0}]")") << u"store_stocks"_s
                                                 << u"text:%1"_s.arg(hex(R"([{"q": 1.0}])"));
    QTest::newRow("a number where JSON is stored") << QByteArray(R"("store_stocks":2.50)") << u"store_stocks"_s
                                                   << u"text:%1"_s.arg(hex("2.5"));
    QTest::newRow("unknown members") << QByteArray(R"("extra":{"f":1e5,"s":"\u00e9","l":[1,-0,{"a":1,"a":2}]},"n":-12.5e-3,"z":null)")
                                     << u"name"_s << u"text:%1"_s.arg(hex("Awkward"));
    QTest::newRow("escaped key") << QByteArray(R"("n\u0061me":"Renamed")") << u"name"_s << u"text:%1"_s.arg(hex("Renamed"));
    QTest::newRow("blanks everywhere") << QByteArray(" \"brand\" \r\n:\t\"B\" , \"model\":\"M\"\n") << u"brand"_s
                                       << u"text:%1"_s.arg(hex("B"));
    QTest::newRow("times with zones") << QByteArray(R"("created_at":"2026-01-05T09:12:44.123+01:00","updated_at":"2026-03-01T10:00:00")")
                                      << u"created_at"_s << u"integer:1767600764"_s;
    QTest::newRow("price 1e30: row skipped") << QByteArray(R"("selling_price":1e30)") << u"name"_s << QString();
    QTest::newRow("price -500: row skipped") << QByteArray(R"("selling_price":-500)") << u"name"_s << QString();
    QTest::newRow("negative count: row skipped") << QByteArray(R"("total_sold_so_far":-4)") << u"name"_s << QString();
    QTest::newRow("price a text: row skipped") << QByteArray(R"("selling_price":"1500")") << u"name"_s << QString();
    QTest::newRow("leading zero: answer unreadable") << QByteArray(R"("cost_price":01)") << u"name"_s << QString();
    QTest::newRow("trailing comma: answer unreadable") << QByteArray(R"("cost_price":1,)") << u"name"_s << QString();
}

void TestPull::awkwardRowsStoredAlike()
{
    QFETCH(QByteArray, members);
    QFETCH(QString, column);
    QFETCH(QString, expected);
    Json base = rowOf(u"listings"_s, u"AW"_s, u"Awkward"_s, u"2026-03-01T10:00:00Z"_s);
    std::string awkward = base.dump();
    awkward.insert(awkward.size() - 1, "," + members.toStdString());
    // The general reader reads answers of fewer than 512 rows; larger ones
    // go row by row through the quick reader.
    std::vector<std::string> rows;
    for (int i = 0; i < 600; ++i)
        rows.push_back(rowOf(u"listings"_s, u"P%1"_s.arg(i), u"Plain %1"_s.arg(i), u"2026-03-01T10:00:00Z"_s).dump());
    std::vector<std::string> small(rows.begin(), rows.begin() + 10);
    small.push_back(awkward);
    rows.push_back(awkward);
    const auto [generally, generalLog] = pullListingsFresh(small);
    const auto [quickly, quickLog] = pullListingsFresh(rows);

    QCOMPARE(quickly.value(u"AW"_s), generally.value(u"AW"_s));
    QCOMPARE(quickly.value(u"P3"_s), generally.value(u"P3"_s));
    QCOMPARE(quickLog.filter(u"Skipped"_s), generalLog.filter(u"Skipped"_s));
    // An unreadable answer is named by both (the fault's place differs).
    QCOMPARE(quickLog.filter(u"Error syncing entity listings"_s).size(),
             generalLog.filter(u"Error syncing entity listings"_s).size());
    if (expected.isEmpty()) {
        QVERIFY(!generally.contains(u"AW"_s));
        QVERIFY(!quickly.contains(u"AW"_s));
        return;
    }
    const qsizetype at = listingColumns().indexOf(column);
    QVERIFY(at >= 0);
    QVERIFY2(quickly.contains(u"AW"_s), qPrintable(quickLog.join(u'\n')));
    QCOMPARE(quickly.value(u"AW"_s).value(at), expected);
}

// Many rows mixing awkward members at random (a fixed seed): one large
// answer read by the quick reader stores every row as answers of fewer rows
// read by the general decoder do, and logs the same skipped rows.
void TestPull::mixedRowsStoredAlike()
{
    const std::vector<std::pair<const char*, std::vector<const char*>>> pool = {
        {"selling_price", {"1500", "1500.0", "1.5e3", "-0", "-0.0", "2.675", "\"x\"", "null", "9007199254740993"}},
        {"cost_price", {"0.1", "1E-7", "12345678901234567890", "null", "true"}},
        {"total_sold_so_far", {"3", "3.0", "-4", "3.5", "null", "\"3\""}},
        {"name", {"\"Caf\\u00e9\"", "\"\\\"q\\\" \\\\\"", "\"\xE2\x9C\x93 ok\"", "\"a\\/b\"", "\"\\ud83d\\ude00\"", "7"}},
        {"brand", {"null", "\"\"", "\"B\\tC\""}},
        {"packages", {"[]", "{}", "[{\"p\":1.50,\"q\":[1,2]}]", "[{\"a\":1,\"a\":2}]", "\"[1, 2]\"", "[ \"\\u00e9\" ]", "[-0]", "3"}},
        {"media_urls", {"[\"u\"]", "null", "[\"a\\/b\"]", "[true,null,{}]"}},
        {"is_public", {"true", "false", "null", "1"}},
        {"updated_at", {"\"2026-03-01T10:00:00Z\"", "\"2026-03-01T10:00:00\"", "\"2026-03-01T11:00:00+01:00\"", "\"soon\""}},
        {"extra", {"{\"deep\":[[1.5e300,{\"x\":null}]]}", "-1.25E-2", "\"\\u0041\""}},
    };
    std::mt19937 random(20260301);
    std::vector<std::string> rows;
    for (int i = 0; i < 900; ++i) {
        std::string row = R"({"id":"M)" + std::to_string(i)
            + R"(","business_id":"b1","created_at":"2026-02-01T08:00:00Z","item_type":"PRODUCT","pricing_model":"FIXED","name":"n","selling_price":1)";
        for (const auto& [member, values] : pool) {
            if (random() % 3 == 0)
                continue;   // absent, or the base's value
            row += ",\"" + std::string(member) + "\":" + values[random() % values.size()];
        }
        rows.push_back(row + "}");
    }
    const auto [quickly, quickLog] = pullListingsFresh(rows);
    QMap<QString, QStringList> generally;
    QStringList generalLog;
    for (size_t from = 0; from < rows.size(); from += 300) {
        // Each part in an empty table: the same rule (a first pull) for every row.
        const auto [part, log] = pullListingsFresh(std::vector<std::string>(rows.begin() + from, rows.begin() + from + 300));
        generally.insert(part);
        generalLog << log.filter(u"Skipped"_s);
    }
    QVERIFY2(quickly.size() > 100, qPrintable(QString::number(quickly.size())));
    QVERIFY(generalLog.size() > 100);
    QCOMPARE(quickly.keys(), generally.keys());
    for (auto it = quickly.cbegin(); it != quickly.cend(); ++it)
        QCOMPARE(it.value(), generally.value(it.key()));
    QCOMPARE(quickLog.filter(u"Skipped"_s), generalLog);
}

// No cursor: no query; rows with "synced_at": the next request carries it,
// percent-encoded; an empty list leaves it.
void TestPull::cursors()
{
    const std::string stamp = "2026-03-01T10:00:00.5+01:00";
    f.backend->on(u"GET"_s, u"/api/inventory/ledger"_s, 200,
                  delta(Json::array({rowOf(u"inventory/ledger"_s, u"E1"_s, u"n"_s, std::nullopt)}), stamp));
    pullEntity(u"inventory/ledger"_s);
    f.backend->on(u"GET"_s, u"/api/inventory/ledger"_s, 200, delta(Json::array(), "2026-03-02T00:00:00Z"));
    pullEntity(u"inventory/ledger"_s);
    pullEntity(u"inventory/ledger"_s);
    const auto requests = f.backend->requestsTo(u"GET"_s, u"/api/inventory/ledger"_s);
    QCOMPARE(requests.size(), 3);
    QCOMPARE(requests[0].target, u"/api/inventory/ledger"_s);
    QCOMPARE(requests[1].target, u"/api/inventory/ledger?last_synced_at=2026-03-01T10%3A00%3A00.5%2B01%3A00"_s);
    QCOMPARE(requests[2].target, requests[1].target);
    QCOMPARE(cursorOf(u"inventory/ledger"_s), QString::fromStdString(stamp));
}

// A cursor read for one user and business is not used for another.
void TestPull::cursorsPerUserAndBusiness()
{
    f.backend->on(u"GET"_s, u"/api/categories"_s, 200,
                  delta(Json::array({rowOf(u"categories"_s, u"K1"_s, u"n"_s, u"2026-03-01T10:00:00Z"_s)}), "b1-cursor"));
    pullEntity(u"categories"_s);
    signInAs(u"u1"_s, u"b2"_s);
    pullEntity(u"categories"_s);
    signInAs(u"u2"_s, u"b1"_s);
    pullEntity(u"categories"_s);
    signInAs(u"u1"_s, u"b1"_s);
    pullEntity(u"categories"_s);
    const auto requests = f.backend->requestsTo(u"GET"_s, u"/api/categories"_s);
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[0].target, u"/api/categories"_s);
    QCOMPARE(requests[1].target, u"/api/categories"_s);
    QCOMPARE(requests[2].target, u"/api/categories"_s);
    QCOMPARE(requests[3].target, u"/api/categories?last_synced_at=b1-cursor"_s);
}

// The customer list: a bare list or "data"; phone_number into phone;
// defaults; a customer replaced whole; an unreadable one skipped.
void TestPull::customers()
{
    exec(u"INSERT INTO business_customers (id, business_id, user_id, name, email, created_at, updated_at) "
         "VALUES ('C1', 'b1', 'u5', 'Old', 'old@x', 0, 0)"_s);
    const Json list = Json::array({
        {{"id", "C1"}, {"business_id", "b1"}, {"name", "Ada"}, {"phone_number", "+2348000"},
         {"voucher_balance", 1250.5}, {"created_at", "2026-03-01T10:00:00Z"}, {"updated_at", "2026-03-01T10:00:00Z"}},
        {{"id", "C2"}, {"business_id", "b1"}, {"name", "Bola"}, {"total_spent", 5000}, {"user_id", "u7"},
         {"last_purchase_date", "2026-03-01T12:00:00+01:00"}, {"created_at", "2026-03-01T10:00:00Z"},
         {"updated_at", "2026-03-01T10:00:00Z"}},
        {{"id", "C3"}, {"business_id", "b1"}, {"name", 42}, {"created_at", "2026-03-01T10:00:00Z"},
         {"updated_at", "2026-03-01T10:00:00Z"}},
    });
    for (const bool bare : {false, true}) {
        exec(u"DELETE FROM business_customers WHERE id <> 'C1'"_s);
        const Json body = bare ? list : Json{{"status", "success"}, {"data", list}};
        f.backend->on(u"GET"_s, u"/api/business-customers"_s, 200, QByteArray::fromStdString(body.dump()));
        f.log.clear();
        pull();
        const auto customers = awaitTask(f.db->select(f.db->businessCustomers()));
        QCOMPARE(customers.size(), 2);
        for (const LocalBusinessCustomer& c : customers) {
            if (c.id == "C1"_L1) {
                QCOMPARE(c.name, u"Ada"_s);
                QCOMPARE(c.phone, std::optional<QString>(u"+2348000"_s));
                QCOMPARE(c.userId, QString());
                QVERIFY(!c.email);   // replaced whole
                QCOMPARE(c.totalSpent, 0.0);
                QCOMPARE(c.voucherBalance, qint64(1251));
            } else {
                QCOMPARE(c.totalSpent, 5000.0);
                QCOMPARE(c.userId, u"u7"_s);
                QCOMPARE(c.lastPurchaseDate->toSecsSinceEpoch(), utcSecs("2026-03-01T11:00:00Z"));
            }
        }
        QCOMPARE(f.logCount(u"Skipped an unreadable business customer (id C3)"_s), 1);
    }
    // Another status skips the step silently and the run goes on.
    f.backend->on(u"GET"_s, u"/api/business-customers"_s, 503, "{}");
    f.log.clear();
    pull();
    QCOMPARE(rows(u"business_customers"_s), 2);
    QCOMPARE(f.backend->count(u"GET"_s, u"/api/business-orders/sales"_s), 3);
    QCOMPARE(f.logCount(u"Error during syncFromRemote"_s), 0);
}

// Sales: the three order tables, amounts in minor units (a fraction is
// rounded), defaults, and the local-only columns of a sale made here.
void TestPull::salesMapping()
{
    exec(u"INSERT INTO orders (id, order_num, total_amount, status, checkout_currency, created_at) "
         "VALUES ('O1', 'VN-1', 1, 'PENDING', 'GHS', ?)"_s,
         {QDateTime::currentSecsSinceEpoch()});
    exec(u"INSERT INTO sub_orders (id, order_id, business_id, order_num, status, subtotal, pricing_mode, location_id, "
         "created_at) VALUES ('S1', 'O1', 'b1', 'VN-1-S1', 'PENDING', 1, 'wholesale', 'loc1', ?)"_s,
         {QDateTime::currentSecsSinceEpoch()});
    const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
    const Json items = Json::array({
        {{"id", "S1"}, {"order_id", "O1"}, {"order_num", "VN-1-S1"}, {"status", "COMPLETED"}, {"subtotal", "5375"},
         {"business_customer_id", "C1"}, {"created_at", now.toStdString()},
         {"order", {{"id", "O1"}, {"order_num", "VN-1"}, {"total_amount", 5375.6}, {"status", "COMPLETED"},
                    {"payment_method", "CASH"}, {"created_at", now.toStdString()}}},
         {"items", Json::array({{{"id", "I1"}, {"sub_order_id", "S1"}, {"listing_id", "L1"}, {"unit_price", 2687.5},
                                 {"quantity", 2}},
                                {{"id", "I2"}, {"sub_order_id", "S1"}, {"listing_id", "L2"}, {"package_name", "Box"},
                                 {"unit_price", "1200.40"}, {"quantity", "3"}}})}},
        {{"id", "S2"}, {"order_id", "O2"}, {"status", "PAID"}, {"subtotal", 100}, {"created_at", now.toStdString()},
         {"order", nullptr}, {"items", nullptr}},
        {{"id", "S3"}, {"order_id", "O3"}, {"status", 7}, {"created_at", now.toStdString()}},
    });
    f.backend->on(u"GET"_s, u"/api/business-orders/sales"_s, 200,
                  QByteArray::fromStdString(Json{{"status", "success"}, {"data", {{"items", items}}}}.dump()));
    pull();
    const auto orders = awaitTask(f.db->select(f.db->orders()));
    QCOMPARE(orders.size(), 1);
    QCOMPARE(orders[0].totalAmount, qint64(5376));
    QCOMPARE(orders[0].status, u"COMPLETED"_s);
    QCOMPARE(orders[0].paymentMethod, std::optional<QString>(u"CASH"_s));
    QCOMPARE(orders[0].paymentStatus, std::optional<QString>(u"PENDING"_s));
    QCOMPARE(orders[0].userId, std::optional<QString>(QString()));
    QCOMPARE(orders[0].checkoutCurrency, std::optional<QString>(u"GHS"_s));
    const auto subs = awaitTask(f.db->select(f.db->subOrders()));
    QCOMPARE(subs.size(), 2);
    for (const LocalSubOrder& s : subs) {
        QCOMPARE(s.businessId, u"b1"_s);
        if (s.id == "S1"_L1) {
            QCOMPARE(s.subtotal, qint64(5375));
            QCOMPARE(s.pricingMode, std::optional<QString>(u"wholesale"_s));
            QCOMPARE(s.locationId, std::optional<QString>(u"loc1"_s));
            QCOMPARE(s.businessCustomerId, std::optional<QString>(u"C1"_s));
        } else {
            QCOMPARE(s.orderNum, QString());
            QCOMPARE(s.subtotal, qint64(100));
        }
    }
    auto lines = awaitTask(f.db->select(f.db->orderItems()));
    std::sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0].name, u"Item"_s);
    QCOMPARE(lines[0].price, qint64(2688));
    QCOMPARE(lines[0].orderId, u"O1"_s);
    QCOMPARE(lines[1].name, u"Box"_s);
    QCOMPARE(lines[1].price, qint64(1200));
    QCOMPARE(lines[1].quantity, qint64(3));
    QCOMPARE(f.logCount(u"Skipped an unreadable sale (id S3)"_s), 1);
    // The window's start, local time without zone, encoded.
    const auto req = f.backend->requestsTo(u"GET"_s, u"/api/business-orders/sales"_s).last();
    QCOMPARE(req.query.value(u"limit"_s), u"1000"_s);
    const QDateTime start = QDateTime::fromString(req.query.value(u"start_date"_s), u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    QVERIFY(start.isValid());
    QVERIFY(qAbs(start.secsTo(QDateTime::currentDateTime().addDays(-30))) < 60);
    QVERIFY(req.target.contains(u"start_date="_s + start.toString(u"yyyy-MM-dd'T'HH'%3A'mm'%3A'ss.zzz"_s)));
}

// After a sales pull, sales older than 30 days leave all three tables,
// except one whose checkout still waits in the queue; one of 29 days stays.
// The pulled sales and the deletion of the old ones are one transaction:
// when the deletion stops half-way (here a trigger refuses to delete the
// items, after the sub-orders and orders went), neither the new sale nor
// the deletion of the old one stays.
void TestPull::salesWrittenAndDeletedTogether()
{
    const qint64 old = QDateTime::currentSecsSinceEpoch() - 31 * 86400;
    exec(u"INSERT INTO orders (id, order_num, total_amount, status, created_at) VALUES ('OLD', 'N', 1, 'COMPLETED', ?)"_s,
         {old});
    exec(u"INSERT INTO sub_orders (id, order_id, business_id, order_num, status, subtotal, created_at) "
         "VALUES ('OLD-S', 'OLD', 'b1', 'N', 'COMPLETED', 1, ?)"_s,
         {old});
    exec(u"INSERT INTO order_items (id, order_id, sub_order_id, listing_id, business_id, name, price, quantity, "
         "created_at) VALUES ('OLD-I', 'OLD', 'OLD-S', 'L1', 'b1', 'Item', 1, 1, ?)"_s,
         {old});
    exec(u"CREATE TRIGGER stop_item_deletion BEFORE DELETE ON order_items BEGIN SELECT RAISE(ABORT, 'stopped'); END;"_s);
    const std::string now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    const Json items = Json::array({{{"id", "NEW-S"}, {"order_id", "NEW"}, {"order_num", "VN-2-S1"},
                                     {"status", "COMPLETED"}, {"subtotal", 500}, {"created_at", now},
                                     {"order", {{"id", "NEW"}, {"order_num", "VN-2"}, {"total_amount", 500},
                                                {"status", "COMPLETED"}, {"created_at", now}}},
                                     {"items", Json::array({{{"id", "NEW-I"}, {"sub_order_id", "NEW-S"},
                                                             {"listing_id", "L1"}, {"unit_price", 500},
                                                             {"quantity", 1}}})}}});
    f.backend->on(u"GET"_s, u"/api/business-orders/sales"_s, 200,
                  QByteArray::fromStdString(Json{{"status", "success"}, {"data", {{"items", items}}}}.dump()));
    pull();
    for (const QString& table : {u"orders"_s, u"sub_orders"_s, u"order_items"_s}) {
        const QString key = table == "orders"_L1 ? u"id"_s : u"order_id"_s;
        QCOMPARE(scalar(u"SELECT group_concat(%1) AS v FROM %2"_s.arg(key, table)).toString(), u"OLD"_s);
    }

    // Once the deletion can run, both halves land.
    exec(u"DROP TRIGGER stop_item_deletion;"_s);
    pull();
    for (const QString& table : {u"orders"_s, u"sub_orders"_s, u"order_items"_s}) {
        const QString key = table == "orders"_L1 ? u"id"_s : u"order_id"_s;
        QCOMPARE(scalar(u"SELECT group_concat(%1) AS v FROM %2"_s.arg(key, table)).toString(), u"NEW"_s);
    }
}

void TestPull::salesWindow()
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const struct {
        const char* id;
        qint64 age;
    } sales[] = {{"OLD", 31 * 86400}, {"WAITING", 31 * 86400}, {"RECENT", 29 * 86400}};
    for (const auto& s : sales) {
        const QString id = QLatin1String(s.id);
        const qint64 at = now - s.age;
        exec(u"INSERT INTO orders (id, order_num, total_amount, status, created_at) VALUES (?, 'N', 1, 'COMPLETED', ?)"_s,
             {id, at});
        exec(u"INSERT INTO sub_orders (id, order_id, business_id, order_num, status, subtotal, created_at) "
             "VALUES (?, ?, 'b1', 'N', 'COMPLETED', 1, ?)"_s,
             {id + u"-S"_s, id, at});
        exec(u"INSERT INTO order_items (id, order_id, sub_order_id, listing_id, business_id, name, price, quantity, "
             "created_at) VALUES (?, ?, ?, 'L1', 'b1', 'Item', 1, 1, ?)"_s,
             {id + u"-I"_s, id, id + u"-S"_s, at});
    }
    f.enqueue(u"marketplace_checkout"_s, u"INSERT"_s, u"WAITING"_s, "{}");
    // A failed sales answer deletes nothing.
    f.backend->on(u"GET"_s, u"/api/business-orders/sales"_s, 500, "{}");
    pull();
    QCOMPARE(rows(u"orders"_s), 3);
    f.backend->on(u"GET"_s, u"/api/business-orders/sales"_s, 200, R"({"status":"success","data":{"items":[]}})");
    pull();
    for (const QString& table : {u"orders"_s, u"sub_orders"_s, u"order_items"_s}) {
        QCOMPARE(rows(table), 2);
        const QString key = table == "orders"_L1 ? u"id"_s : u"order_id"_s;
        QVERIFY(!scalar(u"SELECT %1 AS v FROM %2 WHERE %1 = 'OLD'"_s.arg(key, table)).isValid());
        QVERIFY(scalar(u"SELECT %1 AS v FROM %2 WHERE %1 = 'WAITING'"_s.arg(key, table)).isValid());
    }
    // A sales body without a "data" object ends the run with its log line.
    f.backend->on(u"GET"_s, u"/api/business-orders/sales"_s, 200, R"([1,2])");
    f.log.clear();
    pull();
    QCOMPARE(f.logCount(u"Error during syncFromRemote execution: "_s), 1);
    QCOMPARE(f.sync->isSyncing(), false);
}

// A transport failure skips its entity and the run goes on; one during the
// customer list ends the run before the sales. The busy flag ends false.
void TestPull::transportFailures()
{
    ApiClient::setTimeoutsForTests(std::chrono::milliseconds(1000), std::nullopt);
    auto stalled = [](const RecordedRequest&) {
        FakeResponse r = FakeResponse::json(kEmptyDelta);
        r.delay = std::chrono::milliseconds(2500);
        return r;
    };
    f.backend->on(u"GET"_s, u"/api/categories"_s, stalled);
    f.backend->on(u"GET"_s, u"/api/subcategories"_s, 200,
                  delta(Json::array({rowOf(u"subcategories"_s, u"SC1"_s, u"n"_s, u"2026-03-01T10:00:00Z"_s)}), "c-1"));
    f.backend->on(u"GET"_s, u"/api/business-customers"_s, stalled);
    pull();
    QCOMPARE(f.logCount(u"Error syncing entity categories: "_s), 1);
    QCOMPARE(rows(u"subcategories"_s), 1);
    QCOMPARE(cursorOf(u"subcategories"_s), u"c-1"_s);
    QCOMPARE(f.backend->count(u"GET"_s, u"/api/business/settings/sync"_s), 1);
    QCOMPARE(f.logCount(u"Error during syncFromRemote execution: "_s), 1);
    QCOMPARE(f.backend->count(u"GET"_s, u"/api/business-orders/sales"_s), 0);
    QCOMPARE(f.sync->isSyncing(), false);
    QCOMPARE(f.sync->syncProgress(), 1.0);
}

void TestPull::signedOutDoesNothing()
{
    SessionManager::clearSession();
    QVERIFY(!SessionManager::isLoggedIn());
    pull(true);
    pull(false);
    QCOMPARE(f.backend->requests().size(), 0);
    QCOMPARE(f.logCount(u"Skipping remote sync: User is not logged in."_s), 2);
    QCOMPARE(f.sync->isSyncing(), false);
    QCOMPARE(f.sync->syncMessage(), QString());
}

// A complete run: every step in order, progress in ninths up to 1.0; an
// unforced pull within 60 s is skipped; a forced one runs.
void TestPull::runProgressAndRateLimit()
{
    QList<double> progress;
    QList<bool> busy;
    connect(f.sync, &PowerSyncService::syncProgressChanged, this, [&] { progress << f.sync->syncProgress(); });
    connect(f.sync, &PowerSyncService::isSyncingChanged, this, [&] { busy << f.sync->isSyncing(); });
    QDateTime clock = QDateTime::currentDateTime();
    Clock::setOverride([&] { return clock; });
    pull(false);
    QStringList paths;
    for (const RecordedRequest& r : f.backend->requests())
        paths << r.path;
    QCOMPARE(paths, (QStringList{u"/api/categories"_s, u"/api/subcategories"_s, u"/api/listings"_s, u"/api/locations"_s,
                                 u"/api/staff"_s, u"/api/suppliers"_s, u"/api/inventory/ledger"_s,
                                 u"/api/business/settings/sync"_s, u"/api/business-customers"_s,
                                 u"/api/business-orders/sales"_s}));
    QCOMPARE(progress.size(), 9);
    QCOMPARE(progress.first(), 1 / 9.0);
    QCOMPARE(progress.last(), 1.0);
    QCOMPARE(busy, (QList<bool>{true, false}));
    QCOMPARE(f.sync->syncMessage(), u"Syncing from server..."_s);
    QCOMPARE(*f.sync->lastRemoteSync, clock);

    clock = clock.addSecs(30);
    f.backend->clearLog();
    progress.clear();
    busy.clear();
    pull(false);
    QCOMPARE(f.backend->requests().size(), 0);
    QCOMPARE(f.logCount(u"Skipping syncFromRemote: rate limit active (last synced: "_s), 1);
    QCOMPARE(busy, (QList<bool>{true, false}));
    QCOMPARE(f.sync->syncProgress(), 1.0);
    QCOMPARE(f.sync->syncMessage(), QString());
    QCOMPARE(*f.sync->lastRemoteSync, clock.addSecs(-30));

    pull(true);
    QCOMPARE(f.backend->requests().size(), 10);
    clock = clock.addSecs(61);
    f.backend->clearLog();
    pull(false);
    QCOMPARE(f.backend->requests().size(), 10);
}

// A pull requested while one runs returns at once and leaves the running
// one alone.
void TestPull::secondPullReturnsAtOnce()
{
    f.backend->on(u"GET"_s, u"/api/categories"_s, [](const RecordedRequest&) {
        FakeResponse r = FakeResponse::json(kEmptyDelta);
        r.delay = std::chrono::milliseconds(1000);
        return r;
    });
    bool firstDone = false;
    // The coroutine's lambda is kept alive while it runs.
    auto body = [&]() -> QCoro::Task<void> {
        auto task = f.sync->syncFromRemote(true);
        co_await std::move(task);
        firstDone = true;
    };
    auto first = body();
    QVERIFY(f.sync->isSyncing());
    int changes = 0;
    connect(f.sync, &PowerSyncService::syncProgressChanged, this, [&] { ++changes; });
    connect(f.sync, &PowerSyncService::syncMessageChanged, this, [&] { ++changes; });
    const double before = f.sync->syncProgress();
    pull(true);
    QVERIFY(!firstDone);
    QCOMPARE(changes, 0);
    QCOMPARE(f.sync->syncProgress(), before);
    QTRY_VERIFY_WITH_TIMEOUT(firstDone, 20000);
    QCOMPARE(f.backend->count(u"GET"_s, u"/api/categories"_s), 1);
    QCOMPARE(f.sync->isSyncing(), false);
}

// A push may run while a pull runs; the busy flag stays the pull's.
void TestPull::pullAndPushOverlap()
{
    f.backend->on(u"GET"_s, u"/api/listings"_s, [](const RecordedRequest&) {
        FakeResponse r = FakeResponse::json(kEmptyDelta);
        r.delay = std::chrono::milliseconds(1500);
        return r;
    });
    f.backend->on(u"DELETE"_s, u"/api/categories/K1"_s, 200, R"({"status":"success"})");
    f.enqueue(u"categories"_s, u"DELETE"_s, u"K1"_s, "{}");
    bool pulled = false;
    auto body = [&]() -> QCoro::Task<void> {
        auto task = f.sync->syncFromRemote(true);
        co_await std::move(task);
        pulled = true;
    };
    auto pulling = body();
    QVERIFY(f.push());
    QVERIFY(!pulled);
    QVERIFY(f.sync->isSyncing());
    QCOMPARE(f.queue().size(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(pulled, 20000);
}

// Online starts the push and the unforced pull; a second report within
// 60 s pulls no more.
void TestPull::connectivityStartsPushAndPull()
{
    engine::BinaryMessenger messenger;
    PlatformChannels::setMessenger(&messenger);
    Connectivity::instance()->listen();
    f.sync->initializeConnectivityListener();
    f.backend->on(u"DELETE"_s, u"/api/categories/K1"_s, 200, R"({"status":"success"})");
    f.enqueue(u"categories"_s, u"DELETE"_s, u"K1"_s, "{}");
    auto report = [&](const QStringList& kinds) {
        messenger.send(u"connectivity/status"_s, engine::MethodCall{u"changed"_s, kinds}, [](bool, QVariant, QString, QString) {});
    };
    report({u"none"_s});
    QTest::qWait(200);
    QCOMPARE(f.backend->requests().size(), 0);
    report({u"wifi"_s});
    QTRY_COMPARE_WITH_TIMEOUT(f.backend->count(u"GET"_s, u"/api/business-orders/sales"_s), 1, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sync->isSyncing(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(f.queue().size(), 0, 20000);
    report({u"ethernet"_s});
    QTest::qWait(300);
    QTRY_VERIFY_WITH_TIMEOUT(!f.sync->isSyncing(), 20000);
    QCOMPARE(f.backend->count(u"GET"_s, u"/api/categories"_s), 1);
    QCOMPARE(f.logCount(u"Skipping syncFromRemote: rate limit active"_s), 1);
    PlatformChannels::setMessenger(nullptr);
    QVERIFY(f.push());
}

VENDROVA_TEST_MAIN_TZ(TestPull, "Africa/Lagos")
#include "tst_pull.moc"
