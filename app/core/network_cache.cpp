#include "core/network_cache.h"

#include "components/map_viewport.h"
#include "constants/installation_settings.h"

#include <QDir>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kCacheBytes = 200LL * 1024 * 1024;

// Same scheme, host and port as the tile service.
bool isTileRequest(const QUrl& url)
{
    const QUrl base(TileMath::tileBase());
    return base.isValid() && !base.host().isEmpty() && url.scheme() == base.scheme()
        && url.host().compare(base.host(), Qt::CaseInsensitive) == 0 && url.port(-1) == base.port(-1);
}
} // namespace

AppNetworkAccessManager::AppNetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent)
{
    auto* cache = new QNetworkDiskCache(this);
    cache->setCacheDirectory(cacheDirectory());
    cache->setMaximumCacheSize(kCacheBytes);
    setCache(cache);
}

QString AppNetworkAccessManager::cacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/network-v2"_s;
}

QString AppNetworkAccessManager::formerCacheDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/network"_s;
}

QNetworkReply* AppNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data)
{
    QNetworkRequest plain(request);
    // One request at a time on a connection (see the header).
    plain.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
    if (!isTileRequest(plain.url()))
        return QNetworkAccessManager::createRequest(op, plain, data);
    QNetworkRequest tileRequest(plain);
    tileRequest.setHeader(QNetworkRequest::UserAgentHeader, InstallationSettings::value(u"tile_user_agent"_s));
    // The disk cache answers while the service's cache headers allow.
    return QNetworkAccessManager::createRequest(op, tileRequest, data);
}

QNetworkAccessManager* AppNetworkAccessManagerFactory::create(QObject* parent)
{
    return new AppNetworkAccessManager(parent);
}

void AppNetworkAccessManagerFactory::install(QQmlEngine* engine)
{
    static AppNetworkAccessManagerFactory factory;
    // Entries of the first cache cannot be trusted: it is dropped whole,
    // once, before any manager exists.
    static const bool formerCacheRemoved = [] {
        if (QStandardPaths::writableLocation(QStandardPaths::CacheLocation).isEmpty())
            return false;   // no cache folder known: nothing of ours to remove
        QDir former(AppNetworkAccessManager::formerCacheDirectory());
        return !former.exists() || former.removeRecursively();
    }();
    Q_UNUSED(formerCacheRemoved);
    if (engine && !engine->networkAccessManagerFactory())
        engine->setNetworkAccessManagerFactory(&factory);
}
