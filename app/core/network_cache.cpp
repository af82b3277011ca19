#include "core/network_cache.h"

#include "components/map_viewport.h"
#include "constants/installation_settings.h"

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
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + u"/network"_s;
}

QNetworkReply* AppNetworkAccessManager::createRequest(Operation op, const QNetworkRequest& request, QIODevice* data)
{
    if (!isTileRequest(request.url()))
        return QNetworkAccessManager::createRequest(op, request, data);
    QNetworkRequest tileRequest(request);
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
    if (engine && !engine->networkAccessManagerFactory())
        engine->setNetworkAccessManagerFactory(&factory);
}
