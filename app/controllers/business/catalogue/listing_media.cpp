/*
 * Holds the listing form's media entries in order and keeps them within five images and one video.
 * pick runs the catalogue's picker as a coroutine, guarded by a busy flag and by the TaskScope
 * that close() shuts, and counts the list again after the picker returns. load, pick and remove
 * each emit changed. Before a save, uploadedForSave turns local files into addresses when online
 * and keeps every other entry as it is.
 */
#include "controllers/business/catalogue/listing_media.h"

#include "api/api_types.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "core/log.h"
#include "services/media_upload_map.h"
#include "services/platform/connectivity.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;
using Json = ::Json;

namespace {
QString fileExtension(const QString& entry)
{
    QString path = entry;
    // For a web address only the URL path is used, so a query string does not hide the suffix:
    // ".../clip.MP4?x=1" gives "mp4".
    if (entry.startsWith(u"http"_s))
        path = QUrl(entry).path();
    return QFileInfo(path).suffix().toLower();
}

} // namespace

ListingMedia::ListingMedia(InventoryController* inventory, QObject* parent)
    : QObject(parent), m_inventory(inventory)
{
}

QString ListingMedia::label(const QString& entry)
{
    const qsizetype slash = entry.lastIndexOf(u'/');
    return slash < 0 ? entry : entry.mid(slash + 1);
}

bool ListingMedia::isVideo(const QString& entry)
{
    // Any entry whose extension is not in this list, including one with no extension, counts as an
    // image.
    static const QStringList kVideo{u"mp4"_s, u"mov"_s, u"m4v"_s, u"webm"_s, u"mkv"_s, u"avi"_s, u"3gp"_s, u"wmv"_s};
    return kVideo.contains(fileExtension(entry));
}

QString ListingMedia::tooManyText()
{
    return u"A listing can have at most %1 images and %2 video."_s.arg(kMaxImages).arg(kMaxVideos);
}

bool ListingMedia::canAdd() const
{
    int images = 0;
    for (const QString& entry : m_urls)
        images += isVideo(entry) ? 0 : 1;
    return images < kMaxImages;
}

void ListingMedia::load(const QString& stored)
{
    try {
        // Entries are appended to any already held; a non-string array item is kept as its JSON
        // text.
        const Json media = parseJson(stored.toUtf8());
        if (media.is_array()) {
            for (const Json& entry : media)
                m_urls.append(entry.is_string() ? QString::fromStdString(entry.get<std::string>())
                                                : QString::fromStdString(entry.dump()));
        }
    } catch (const std::exception&) {
        // Not JSON: the form opens without media.
    }
    emit changed();
}

QCoro::Task<void> ListingMedia::pick()
{
    // A second pick while the picker is open is ignored, and so is a pick once the inventory
    // controller is gone.
    if (m_picking || !m_inventory)
        co_return;
    if (!canAdd()) {
        emit refused(tooManyText());
        co_return;
    }
    TaskGuard guard = m_tasks.start(m_picking);
    auto task = m_inventory->pickMedia();
    const std::optional<QString> path = co_await std::move(task);
    // The guard stops holding once close() has run, so a file picked after the page closed is
    // dropped.
    if (!guard)
        co_return;
    guard.release();
    if (!path)
        co_return;
    // Counted again: the list may have changed while the picker was open.
    int images = 0, videos = 0;
    for (const QString& entry : m_urls)
        (isVideo(entry) ? videos : images) += 1;
    if (isVideo(*path) ? videos >= kMaxVideos : images >= kMaxImages) {
        emit refused(tooManyText());
        co_return;
    }
    m_urls.append(*path);
    emit changed();
}

void ListingMedia::remove(int index)
{
    if (index < 0 || index >= m_urls.size())
        return;
    m_urls.removeAt(index);
    emit changed();
}

QCoro::Task<std::optional<QStringList>> ListingMedia::uploadedForSave(TaskGuard& guard)
{
    // A monitor that cannot answer counts as offline: the pictures then
    // stay local for the media upload.
    bool online = false;
    try {
        auto connectivity = Connectivity::check();
        const QStringList kinds = co_await std::move(connectivity);
        online = Connectivity::isOnline(kinds);
    } catch (const std::exception& e) {
        debugLog(u"ListingFormController error: connectivity: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard)
        co_return std::nullopt;

    // The loop runs over a copy because the awaits below let the list change partway through; the
    // result keeps the entries' order.
    const QStringList entries = m_urls;
    QStringList media;
    for (const QString& entry : entries) {
        // Web addresses are already uploaded; when offline, every local file is kept as its path.
        if (entry.startsWith(u"http"_s) || !online) {
            media.append(entry);
            continue;
        }
        auto upload = MediaUploadMap::instance()->upload(entry);
        const MediaUploadMap::Upload result = co_await std::move(upload);
        if (!guard)
            co_return std::nullopt;
        if (result.url) {
            media.append(*result.url);
        } else {
            debugLog(u"Foreground upload failed for "_s + entry + u": "_s
                     + (result.answer.transportError.isEmpty() ? result.error : result.answer.transportError));
            media.append(entry);
        }
    }
    co_return media;
}
