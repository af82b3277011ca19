/*
 * Copies files the user picks into a private media folder under Documents, and uploads files from
 * that folder at most once per process. The URLs are kept in one shared instance.
 * copyIntoMediaFolder gives each picked file a fresh UUID name. uploadablePath resolves links and
 * refuses anything outside that folder. upload first looks in the URL map; when the same canonical
 * path is already in m_inFlight it waits on uploadFinished, and otherwise it starts the upload
 * itself. The in-flight set, the URL map and the last-failure map are shared by every caller, and
 * each upload writes the maps before emitting uploadFinished, so waiters find its result.
 */
#include "services/media_upload_map.h"

#include "api/sync_api.h"
#include "core/private_files.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>
#include <stdexcept>
#include <QFileInfo>
#include <QStandardPaths>
#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

MediaUploadMap* MediaUploadMap::instance()
{
    // Made on the first call and never deleted, so the maps live for the whole process; a
    // function-local static is initialised once even when threads race.
    static MediaUploadMap* map = new MediaUploadMap();
    return map;
}

QString MediaUploadMap::mediaFolder()
{
    // With Documents at "/home/u/Documents" this gives "/home/u/Documents/media"; nothing is
    // created here.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(u"media"_s);
}

QString MediaUploadMap::copyIntoMediaFolder(const QString& source, const QString& mediaFolder)
{
    QFile in(source);
    // The source is opened before the folder is made, so an unreadable pick leaves no new folder
    // behind.
    if (!in.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot read " + source + ": " + in.errorString()).toStdString());
    // The copies are the user's alone: the folder 0700, each file 0600.
    if (!PrivateFiles::makeFolder(mediaFolder))
        throw std::runtime_error(("cannot create " + mediaFolder).toStdString());
    const QString fileName = QFileInfo(source).fileName();
    // The extension runs from the last dot, dot included: "a.tar.jpg" gives ".jpg", "README" gives
    // none, ".hidden" gives ".hidden".
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString extension = dot < 0 ? QString() : fileName.mid(dot);
    const QString target =
        QDir(mediaFolder).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces) + extension);
    // Never replaces a file: a new UUID names a file that does not exist.
    if (QFileInfo::exists(target))
        throw std::runtime_error(("file exists: " + target).toStdString());
    // QSaveFile writes to a temporary file and moves it onto target only in commit, so a throw
    // during the copy leaves nothing at target.
    QSaveFile out(target);
    if (!PrivateFiles::openForWriting(out))
        throw std::runtime_error(("cannot write " + target + ": " + out.errorString()).toStdString());
    while (!in.atEnd()) {
        // Copies in chunks of 1 << 20 = 1,048,576 bytes, so a large file is never held in memory
        // whole.
        const QByteArray chunk = in.read(1 << 20);
        // An empty read with no error writes nothing, and the loop ends on atEnd.
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            throw std::runtime_error(("cannot read " + source + ": " + in.errorString()).toStdString());
        if (out.write(chunk) != chunk.size())
            throw std::runtime_error(("cannot write " + target + ": " + out.errorString()).toStdString());
    }
    if (!out.commit())
        throw std::runtime_error(("cannot write " + target + ": " + out.errorString()).toStdString());
    return target;
}

std::optional<QString> MediaUploadMap::uploadablePath(const QString& entry, QString* why)
{
    // Every refusal goes through here: it sets *why only when a pointer was given, and yields
    // nullopt.
    const auto refuse = [why](const QString& reason) -> std::optional<QString> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    // The folder is resolved too, so a media folder reached through a link still matches the
    // resolved paths of its files.
    const QString folder = QFileInfo(mediaFolder()).canonicalFilePath();
    if (folder.isEmpty())
        return refuse(u"the media folder does not exist"_s);
    const QFileInfo file(entry);
    // canonicalFilePath resolves every symbolic link and is empty when the
    // file does not exist.
    const QString canonical = file.canonicalFilePath();
    if (canonical.isEmpty())
        return refuse(u"the file does not exist"_s);
    // The added '/' keeps a sibling such as ".../media2/x.jpg" from passing as inside ".../media";
    // the folder itself does not pass either.
    if (!canonical.startsWith(folder + u'/'))
        return refuse(u"the file is not inside the media folder"_s);
    // Refuses directories inside the folder.
    if (!QFileInfo(canonical).isFile())
        return refuse(u"not a file"_s);
    return canonical;
}

std::optional<QString> MediaUploadMap::urlFor(const QString& entry) const
{
    // Looks up the exact entry text first; upload stores it next to the canonical path, so a
    // repeated lookup needs no file system call.
    if (const auto it = m_urls.constFind(entry); it != m_urls.constEnd())
        return *it;
    // Then looks up the resolved path, so another spelling of, or link to, an uploaded file finds
    // its URL.
    const QString canonical = QFileInfo(entry).canonicalFilePath();
    if (!canonical.isEmpty()) {
        if (const auto it = m_urls.constFind(canonical); it != m_urls.constEnd())
            return *it;
    }
    return std::nullopt;
}

QCoro::Task<MediaUploadMap::Upload> MediaUploadMap::upload(QString entry)
{
    // A known URL returns at once, without checking that the file still exists, and with no
    // backend answer.
    if (auto known = urlFor(entry))
        co_return Upload{known, {}};
    QString why;
    const std::optional<QString> canonical = uploadablePath(entry, &why);
    if (!canonical) {
        Upload refused;
        refused.error = why;
        refused.notUploadable = true;
        co_return refused;
    }

    // The same file is being uploaded by another caller: its URL is ours.
    while (m_inFlight.contains(*canonical)) {
        // Each pass waits for the next uploadFinished; a finish for another path goes back to the
        // loop test.
        auto finished = qCoro(this, &MediaUploadMap::uploadFinished);
        const QString path = co_await std::move(finished);
        if (path != *canonical)
            continue;
        // The uploader writes its URLs before emitting, so a success is visible here; the entry
        // text is stored too for later lookups.
        if (auto url = urlFor(*canonical)) {
            m_urls.insert(entry, *url);
            co_return Upload{url, {}};
        }
        // Otherwise this caller gets the uploader's recorded failure, answer included, as its own.
        co_return m_lastFailure.value(*canonical);
    }

    // Marked before the first suspension, so a caller arriving while the upload runs joins it
    // instead of uploading again.
    m_inFlight.insert(*canonical);
    // The canonical path is what is read, so a link swapped in after the
    // check is not followed. uploadMediaAnswer never throws.
    auto task = SyncApi::uploadMediaAnswer(*canonical);
    Upload result;
    result.answer = co_await std::move(task);
    // Cleared on both outcomes, so a call after a failure starts a fresh upload.
    m_inFlight.remove(*canonical);
    if (result.answer.url) {
        result.url = result.answer.url;
        m_urls.insert(entry, *result.url);
        // Stored under both keys, so urlFor hits on the entry text or on any path that resolves to
        // the same file.
        m_urls.insert(*canonical, *result.url);
        m_lastFailure.remove(*canonical);
    } else {
        result.error = u"the upload was refused or could not be made"_s;
        // Kept so that callers waiting on the same path can return it.
        m_lastFailure.insert(*canonical, result);
    }
    emit uploadFinished(*canonical);
    co_return result;
}

QCoro::Task<std::optional<QString>> MediaUploadMap::uploadedUrl(QString entry)
{
    auto task = upload(std::move(entry));
    const Upload result = co_await std::move(task);
    // The error, notUploadable and the answer are dropped.
    co_return result.url;
}

void MediaUploadMap::clear()
{
    // m_inFlight is left alone, so uploads under way still finish and record their URLs.
    m_urls.clear();
    m_lastFailure.clear();
}
