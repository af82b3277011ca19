// What the push reads back from the sync queue it wrote itself: a queued
// change's payload column (QueuePayload::read, and in it a listing's media
// list and a settings change), and the owner of each queued change, which
// decides the session it is sent under (SyncQueueOwners::read). The file
// may have been changed by another version, by hand or by a disk fault.
//
// Input: the first byte picks how the owner's columns are stored (byte % 4:
// as texts, integers, blobs or reals: SQLite keeps whatever a writer gave)
// and, with its bit 4, whether the change is an update (which keeps nulls);
// the rest, split at the first two 0x1f bytes, is the payload text, the
// user id and the business id. They are written to a real SQLite file and
// read back as the push reads them.
//
// What must hold: a payload is refused with ApiError (not JSON) or
// std::invalid_argument (no object) only; one read is an object with only
// the stored keys, no empty or untrimmed text, nulls only in an update (and
// then every key kept), other values as stored; a media list is as long as
// its stored list; a settings change has no null. Every owner read back is
// that of a queued change, with the ids stored as texts unchanged.

#include "fuzz_check.h"

#include "api/api_types.h"
#include "services/sync/queue_payload.h"
#include "storage/database/database_executor.h"
#include "storage/database/sync_queue_owners.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <cstdint>
#include <stdexcept>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

DatabaseExecutor& database()
{
    static QTemporaryDir dir;
    static DatabaseExecutor ex(dir.filePath(QStringLiteral("vendrova.db")));
    static const bool opened = [] {
        ex.ensureOpen();
        // A scratch file: no wait for the disk after each write.
        ex.execute(QStringLiteral("PRAGMA synchronous = OFF;"));
        return true;
    }();
    (void)opened;
    return ex;
}

void checkPayload(const QString& stored, bool keepNulls)
{
    Json payload;
    try {
        payload = QueuePayload::read(stored, keepNulls);
    } catch (const ApiError&) {
        return;
    } catch (const std::invalid_argument&) {
        return;
    }
    const Json original = parseJson(stored.toUtf8());
    FUZZ_CHECK(original.is_object() && payload.is_object());
    for (const auto& [key, value] : payload.items()) {
        FUZZ_CHECK(original.contains(key));
        const Json& before = original[key];
        if (value.is_null()) {
            FUZZ_CHECK(keepNulls);
            FUZZ_CHECK(before.is_null()
                       || (before.is_string() && QString::fromStdString(before.get<std::string>()).trimmed().isEmpty()));
        } else if (value.is_string()) {
            const QString text = QString::fromStdString(value.get<std::string>());
            FUZZ_CHECK(!text.isEmpty() && text == text.trimmed());
            FUZZ_CHECK(before.is_string() && QString::fromStdString(before.get<std::string>()).trimmed() == text);
        } else {
            FUZZ_CHECK(value == before);
        }
    }
    if (keepNulls)
        FUZZ_CHECK(payload.size() == original.size());

    // A listing's media, as the push uploads them.
    if (const auto media = payload.find("media_urls"); media != payload.end() && !media->is_null()) {
        try {
            const QStringList entries = QueuePayload::mediaEntries(*media);
            const Json list = parseJson(QByteArray::fromStdString(media->get<std::string>()));
            FUZZ_CHECK(list.is_array() && qsizetype(list.size()) == entries.size());
        } catch (const ApiError&) {
        } catch (const std::invalid_argument&) {
        }
    }
    // A settings change, as the settings route takes it.
    const Json body = QueuePayload::settingsBody(payload);
    FUZZ_CHECK(body.size() == payload.size());
    for (const auto& [key, value] : body.items())
        FUZZ_CHECK(!value.is_null());
}

QVariant stored(const QString& text, int kind)
{
    switch (kind) {
    case 1:
        return QVariant::fromValue<qint64>(text.toLongLong());
    case 2:
        return text.toUtf8();
    case 3:
        return text.toDouble();
    default:
        return text;
    }
}

void checkOwners(const QString& payload, const QString& userId, const QString& businessId, int kind, bool update)
{
    DatabaseExecutor& ex = database();
    ex.execute(QStringLiteral("DELETE FROM \"sync_queue\";"));
    ex.execute(QStringLiteral("DELETE FROM \"sync_queue_owners\";"));
    const SyncQueueTable queue;
    const qint64 id = ex.insert(queue, SyncQueueCompanion::insert(QStringLiteral("listings"),
                                                                  update ? QStringLiteral("UPDATE") : QStringLiteral("INSERT"),
                                                                  QStringLiteral("L1"), payload, QDateTime::currentDateTimeUtc()));
    try {
        ex.execute(QStringLiteral("INSERT INTO \"sync_queue_owners\" (\"queue_id\", \"user_id\", \"business_id\") VALUES (?, ?, ?);"),
                   {QVariant::fromValue<qint64>(id), stored(userId, kind), stored(businessId, kind)});
    } catch (const std::exception&) {
        // A value the column refuses (none today): no owner row.
    }
    const QList<LocalSyncQueueItem> rows = ex.select(queue, Query{});
    FUZZ_CHECK(rows.size() == 1 && rows.first().id == id);
    // The push reads the payload as it was stored.
    FUZZ_CHECK(rows.first().payload == payload);
    checkPayload(rows.first().payload, rows.first().action == QLatin1String("UPDATE"));
    const QHash<qint64, QueueOwner> owners = SyncQueueOwners::read(ex);
    FUZZ_CHECK(owners.size() <= 1);
    for (auto it = owners.cbegin(); it != owners.cend(); ++it) {
        FUZZ_CHECK(it.key() == id);
        if (kind == 0) {
            FUZZ_CHECK(it->userId == userId);
            FUZZ_CHECK(it->businessId == businessId);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler(silent);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int kind = data[0] % 4;
    const bool update = (data[0] & 0x10) != 0;
    const QByteArray rest(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QList<QByteArray> parts = rest.split('\x1f');
    const QString payload = QString::fromUtf8(parts.value(0));
    const QString userId = QString::fromUtf8(parts.value(1));
    const QString businessId = QString::fromUtf8(parts.mid(2).join('\x1f'));
    checkPayload(payload, update);
    checkOwners(payload, userId, businessId, kind, update);
    return 0;
}
