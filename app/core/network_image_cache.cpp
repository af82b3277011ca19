#include "core/network_image_cache.h"

#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QQmlEngine>
#include <QStandardPaths>

QNetworkAccessManager* NetworkImageCacheFactory::create(QObject* parent)
{
    auto* manager = new QNetworkAccessManager(parent);
    auto* cache = new QNetworkDiskCache(manager);
    cache->setCacheDirectory(m_directory);
    cache->setMaximumCacheSize(kMaxBytes);
    manager->setCache(cache);
    return manager;
}

void NetworkImageCacheFactory::installOn(QQmlEngine* engine)
{
    if (!engine || engine->networkAccessManagerFactory())
        return;
    const QString base = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    // The engine does not take ownership of its factory; one per engine,
    // kept for the process.
    engine->setNetworkAccessManagerFactory(new NetworkImageCacheFactory(base + QStringLiteral("/images")));
}
