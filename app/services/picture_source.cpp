/*
 * Implements the picture-address rule and installs it on QML engines as a URL interceptor.
 * intercept passes every non-UrlString resolution and every URL that mayLoad accepts unchanged,
 * and turns the rest into an empty URL. It records each refused address text in a static set
 * guarded by a mutex, so each address is logged once. mayLoad decides by scheme; file URLs go
 * through isOwnLocalFile, which resolves links and tests whether the file lies in the media or
 * cache folder. refused and clearRefused read and reset that same set under the same mutex.
 */
#include "services/picture_source.h"

#include "core/log.h"
#include "helpers/web_link.h"
#include "services/media_upload_map.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlEngine>
#include <QStandardPaths>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Function-local statics are built on first use; this mutex and the set below are shared by
// intercept, refused and clearRefused.
QMutex& refusedMutex()
{
    static QMutex mutex;
    return mutex;
}

QSet<QString>& refusedSet()
{
    static QSet<QString> set;
    return set;
}

bool inside(const QString& canonicalFile, const QString& folder)
{
    // The folder is resolved on each call; a folder that does not exist contains nothing.
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
#ifdef Q_OS_WIN
    // Windows file names ignore case, so the prefix test does too there.
    constexpr Qt::CaseSensitivity kCase = Qt::CaseInsensitive;
#else
    constexpr Qt::CaseSensitivity kCase = Qt::CaseSensitive;
#endif
    // The added '/' stops ".../media2/x.png" from matching ".../media".
    return canonicalFile.startsWith(root + u'/', kCase);
}

bool isOwnLocalFile(const QUrl& url)
{
    // A file on another computer (file://host/share/...) would be fetched
    // over the network by the system: never ours.
    if (!url.host().isEmpty() && url.host().compare(u"localhost"_s, Qt::CaseInsensitive) != 0)
        return false;
    // The path the picture loader would read, with every link resolved;
    // empty when there is no such file.
    const QString canonical = QFileInfo(url.toLocalFile()).canonicalFilePath();
    // Directories are refused as well as missing files.
    if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
        return false;
    return inside(canonical, MediaUploadMap::mediaFolder())
           || inside(canonical, QStandardPaths::writableLocation(QStandardPaths::CacheLocation));
}

class Interceptor : public QQmlAbstractUrlInterceptor {
public:
    QUrl intercept(const QUrl& url, DataType type) override
    {
        // The program's own pages and scripts are not pictures.
        if (type != UrlString || url.isEmpty() || PictureSource::mayLoad(url))
            return url;
        // The full text is the key, so the same file with another query is logged again; the
        // logged form drops user info, query and fragment.
        const QString text = url.toString();
        bool first = false;
        {
            // The set is tested and filled only under the lock; logging happens after it is
            // released.
            QMutexLocker lock(&refusedMutex());
            if (!refusedSet().contains(text)) {
                refusedSet().insert(text);
                first = true;
            }
        }
        if (first)
            debugLog(u"PictureSource: not loaded (neither a web address nor a file of the program's own): "_s
                     + url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment));
        return {};
    }
};

} // namespace

namespace PictureSource {

bool mayLoad(const QUrl& url)
{
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"qrc"_s)
        return true;
    if (scheme == u"http"_s || scheme == u"https"_s)
        return WebLink::hasWebSchemeAndHost(url);
    if (scheme == u"file"_s)
        return isOwnLocalFile(url);
    // Schemes are compared lower-cased, so "HTTPS" counts as https; data: and every other scheme
    // end here.
    return false;
}

void install(QQmlEngine* engine)
{
    if (!engine)
        return;
    // One interceptor serves all engines; the contains test keeps a second install on the same
    // engine from adding it twice.
    static Interceptor interceptor;
    if (!engine->urlInterceptors().contains(&interceptor))
        engine->addUrlInterceptor(&interceptor);
}

QSet<QString> refused()
{
    QMutexLocker lock(&refusedMutex());
    // Returns a copy, so the caller iterates without holding the lock.
    return refusedSet();
}

void clearRefused()
{
    QMutexLocker lock(&refusedMutex());
    refusedSet().clear();
}

} // namespace PictureSource
