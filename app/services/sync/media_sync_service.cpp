#include "services/sync/media_sync_service.h"

#include "api/api_client.h"
#include "api/api_types.h"
#include "core/async.h"
#include "core/log.h"
#include "models/sync_failure_item.h"
#include "services/media_upload_map.h"
#include "services/platform/connectivity.h"
#include "storage/session_manager.h"

#include <QHash>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

const QString kPreparing = u"Preparing media sync..."_s;
const QString kUploading = u"Uploading media..."_s;

// The entries of a media_urls text, or nullopt when it is not a JSON list.
std::optional<Json> mediaList(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    try {
        Json list = parseJson(text.toUtf8());
        if (list.is_array())
            return list;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

} // namespace

// One listing's local entries still to upload.
struct MediaSyncService::PendingRow {
    QString id;
    QStringList entries;
};

MediaSyncService::MediaSyncService(AppDatabase* database, std::chrono::milliseconds firstRunDelay, QObject* parent)
    : Controller(parent)
    , m_db(database)
    , m_firstRunDelay(firstRunDelay)
{
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &MediaSyncService::abandonEndedRun);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &MediaSyncService::abandonEndedRun);
}

bool MediaSyncService::isLocalEntry(const QString& entry)
{
    return !entry.startsWith(u"http"_s);
}

void MediaSyncService::finishRun()
{
    setProgress(1.0);
    if (m_syncMessage.startsWith(u"Uploading media"_s) || m_syncMessage == kPreparing)
        setMessage(QString());
    emit runFinished();
}

void MediaSyncService::abandonEndedRun()
{
    if (!m_syncing)
        return;
    const std::shared_ptr<TaskGuard> running = m_currentRun.lock();
    if (running && running->sameSession())
        return;
    debugLog(u"Media sync abandoned: the session changed."_s);
    m_tasks.abandon();
    finishRun();
}

void MediaSyncService::setProgress(double value)
{
    if (m_syncProgress == value)
        return;
    m_syncProgress = value;
    emit syncProgressChanged();
}

void MediaSyncService::setMessage(const QString& value)
{
    if (m_syncMessage == value)
        return;
    m_syncMessage = value;
    emit syncMessageChanged();
}

void MediaSyncService::onInit()
{
    if (m_started)
        return;
    m_started = true;
    connect(Connectivity::instance(), &Connectivity::changed, this, [this](const QStringList& kinds) {
        if (Connectivity::isOnline(kinds))
            startDetached(_syncMedia(), u"MediaSyncService"_s);
    });
    QTimer::singleShot(m_firstRunDelay, this, [this] { startDetached(_syncMedia(), u"MediaSyncService"_s); });
}

QCoro::Task<void> MediaSyncService::_syncMedia()
{
    abandonEndedRun();
    if (m_syncing)
        co_return;
    if (!SessionManager::isLoggedIn()) {
        debugLog(u"Skipping media sync: User is not logged in."_s);
        co_return;
    }
    // The message and progress first, so that an observer never sees the
    // run busy with the previous run's message; the busy flag goes on with
    // the guard.
    setMessage(kPreparing);
    setProgress(0.0);
    const auto running = std::make_shared<TaskGuard>(m_tasks.start(m_syncing));
    TaskGuard& guard = *running;
    if (!guard)
        co_return;
    m_currentRun = running;
    try {
        auto checking = Connectivity::check();
        const QStringList kinds = co_await std::move(checking);
        if (!guard)
            co_return;
        if (Connectivity::isOnline(kinds)) {
            auto uploading = uploadAll(guard);
            co_await std::move(uploading);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"MediaSyncService error: "_s + QString::fromUtf8(e.what()));
        setMessage(u"Media sync failed"_s);
    }
    if (!guard)
        co_return;
    guard.release();
    finishRun();
}

// Runs inside _syncMedia, which awaits it: `guard` is that run's.
QCoro::Task<void> MediaSyncService::uploadAll(const TaskGuard& guard)
{
    MediaUploadMap* uploads = MediaUploadMap::instance();
    const ListingsTable listings = m_db->listings();
    // Only the listings of the run's business: their pictures go up with
    // its members' token, stored under it. A session without a business
    // uploads nothing.
    const QString businessId = guard.session().businessId;
    if (businessId.isEmpty()) {
        setMessage(QString());
        co_return;
    }
    Query ofBusiness;
    ofBusiness.where = listings.businessId.equals(businessId);
    auto reading = m_db->select(listings, ofBusiness);
    const QList<LocalListing> rows = co_await std::move(reading);
    if (!guard)
        co_return;

    // Only files inside the media folder go; any other local path is
    // skipped (and stays in its list as it is).
    QList<PendingRow> pending;
    for (const LocalListing& row : rows) {
        const std::optional<Json> list = mediaList(row.mediaUrls);
        if (!list)
            continue;
        PendingRow p{row.id, {}};
        for (const Json& e : *list) {
            const QString entry = jsonValueText(e);
            if (!isLocalEntry(entry))
                continue;
            QString why;
            if (uploads->urlFor(entry) || MediaUploadMap::uploadablePath(entry, &why))
                p.entries.append(entry);
            else
                debugLog(u"MediaSyncService upload failed for %1: %2"_s.arg(entry, why));
        }
        if (!p.entries.isEmpty())
            pending.append(std::move(p));
    }
    if (pending.isEmpty()) {
        setMessage(QString());
        co_return;
    }
    setMessage(kUploading);

    for (const PendingRow& p : pending) {
        QHash<QString, QString> uploaded;
        for (const QString& entry : p.entries) {
            // Made for the run's session: sent with no other session's token.
            auto task = [&] {
                ApiClient::SendAs as(guard.session().generation);
                return uploads->upload(entry);
            }();
            const MediaUploadMap::Upload result = co_await std::move(task);
            if (!guard)
                co_return;
            if (result.url)
                uploaded.insert(entry, *result.url);
            else
                debugLog(u"MediaSyncService upload failed for %1: %2"_s.arg(entry, result.error));
        }
        if (uploaded.isEmpty())
            continue;
        // The row as it is now: only the entries uploaded here are replaced,
        // so a change made while the files went up is kept; updated_at stays.
        const QString id = p.id;
        auto writing = m_db->transaction([listings, id, uploaded](DatabaseExecutor& ex) {
            Query byId;
            byId.where = listings.id.equals(id);
            const std::optional<LocalListing> row = ex.selectSingle(listings, byId);
            if (!row)
                return false;
            std::optional<Json> list = mediaList(row->mediaUrls);
            if (!list)
                return false;
            bool changed = false;
            for (Json& e : *list) {
                const auto it = uploaded.constFind(jsonValueText(e));
                if (it != uploaded.constEnd()) {
                    e = it->toStdString();
                    changed = true;
                }
            }
            if (!changed)
                return false;
            ListingsCompanion change;
            change.mediaUrls = QString::fromStdString(list->dump());
            ex.update(listings, listings.id.equals(id), change);
            return true;
        });
        const bool written = co_await std::move(writing);
        if (!guard)
            co_return;
        if (written)
            debugLog(u"MediaSyncService updated listing %1 media URLs."_s.arg(id));
    }
}
