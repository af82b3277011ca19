#pragma once
// The one map from local media file to uploaded URL, shared by the media
// upload service and the push's media step, so that a file is uploaded once
// per process whoever comes to it first. It also guards what may be
// uploaded: only files whose canonical path lies inside the program's own
// media folder (symbolic links resolved) leave the device.

#include "api/sync_api.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class MediaUploadMap : public QObject {
    Q_OBJECT
public:
    static MediaUploadMap* instance();

    // "<documents>/media": where the listing form keeps its copies of
    // picked files.
    static QString mediaFolder();
    // Copies `source` (a file the user picked) to "<mediaFolder>/<new
    // UUID><extension of source>" (the folder made when missing) and
    // returns the new path: what a picked file becomes before it may be
    // uploaded. Throws std::runtime_error when it cannot be read or written.
    static QString copyIntoMediaFolder(const QString& source, const QString& folder = mediaFolder());

    // The canonical path of `entry` when it names an existing file inside
    // the media folder; otherwise nullopt, and `why` (when given) says why.
    static std::optional<QString> uploadablePath(const QString& entry, QString* why = nullptr);

    // The URL this process already got for `entry`, or nullopt.
    std::optional<QString> urlFor(const QString& entry) const;

    struct Upload {
        std::optional<QString> url;
        QString error;   // why there is no URL
        // Set when the file may not or cannot be uploaded at all (missing,
        // outside the media folder); trying again will not help.
        bool notUploadable = false;
        // The backend's answer to the upload, when one was made.
        MediaUploadAnswer answer;
    };
    // The URL of `entry`: from the map when the file was uploaded before,
    // else by joining an upload of the same file under way, else by
    // uploading it now. A file outside the media folder, a missing file
    // and a refused upload give no URL. Never throws. An upload of its own
    // is made before the first wait (an ApiClient::SendAs around the call
    // names its session); one joined belongs to the caller that started it.
    QCoro::Task<Upload> upload(QString entry);
    // The same, for callers that need only the URL.
    QCoro::Task<std::optional<QString>> uploadedUrl(QString entry);

    // Tests: forget every URL.
    void clear();

signals:
    // An upload of the file at `canonicalPath` ended (with or without URL).
    void uploadFinished(const QString& canonicalPath);

private:
    MediaUploadMap() = default;

    QHash<QString, QString> m_urls;      // entry text and canonical path -> URL
    QSet<QString> m_inFlight;            // canonical paths being uploaded
    QHash<QString, Upload> m_lastFailure; // canonical path -> its last failed upload
};
