#include "api/engine_network.h"

#include "api/api_client.h"
#include "api/request_deadline.h"
#include "core/private_files.h"

#include <QDir>
#include <QNetworkDiskCache>
#include <QNetworkRequest>
#include <QQmlEngine>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kCacheBytes = 200LL * 1024 * 1024;

AppNetworkAccessManager::UserAgentRule& userAgentRule()
{
    static AppNetworkAccessManager::UserAgentRule rule;
    return rule;
}
} // namespace

void AppNetworkAccessManager::setUserAgentRule(UserAgentRule rule)
{
    userAgentRule() = std::move(rule);
}

AppNetworkAccessManager::AppNetworkAccessManager(QObject* parent) : QNetworkAccessManager(parent)
{
    // The folders are the user's alone. The disk cache writes each entry
    // through a temporary file (0600) and files it in folders of its own
    // ("data<version>/<0-f>", "prepared"), made with the process's default
    // mode; they lie inside this 0700 folder.
    if (PrivateFiles::makeFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)))
        PrivateFiles::makeFolder(cacheDirectory());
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
    const std::optional<QString> agent = userAgentRule() ? userAgentRule()(plain.url()) : std::nullopt;
    if (agent)
        plain.setHeader(QNetworkRequest::UserAgentHeader, *agent);
    // The disk cache answers while the service's cache headers allow.
    QNetworkReply* reply = QNetworkAccessManager::createRequest(op, plain, data);
    // The client's limits (see the header).
    ReplySizeLimit::cap(reply, ApiClient::pictureLimit());
    RequestDeadline::arm(reply, ApiClient::requestTimeout());
    return reply;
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
