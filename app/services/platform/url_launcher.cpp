/*
 * Both calls first check the parsed link with WebLink::hasWebSchemeAndHost and answer false
 * without touching the channel when it fails; otherwise the url string goes to the plugin
 * unchanged under "url".
 */
#include "services/platform/url_launcher.h"

#include "helpers/web_link.h"
#include "services/platform/platform_channels.h"

using namespace Qt::StringLiterals;

bool UrlLauncher::isAllowedScheme(const QUrl& url)
{
    return WebLink::hasWebSchemeAndHost(url);
}

QCoro::Task<bool> UrlLauncher::canLaunch(const QString& url)
{
    // StrictMode parsing marks a malformed string invalid instead of repairing it before the
    // check.
    if (!isAllowedScheme(QUrl(url, QUrl::StrictMode)))
        co_return false;
    QVariantMap args;
    args.insert(u"url"_s, url);
    const QVariant r = co_await PlatformChannels::channel(u"url_launcher"_s).invokeMethod(u"canLaunch"_s, args);
    co_return r.toBool();
}

QCoro::Task<bool> UrlLauncher::launch(const QString& url)
{
    if (!isAllowedScheme(QUrl(url, QUrl::StrictMode)))
        co_return false;
    QVariantMap args;
    args.insert(u"url"_s, url);
    const QVariant r = co_await PlatformChannels::channel(u"url_launcher"_s).invokeMethod(u"launch"_s, args);
    co_return r.toBool();
}
