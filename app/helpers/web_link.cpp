#include "helpers/web_link.h"

#include "services/platform/url_launcher.h"

namespace WebLink {

bool isWebLink(const QUrl& url)
{
    // The same rule as the links the system opens.
    return url.isValid() && UrlLauncher::isAllowedScheme(url);
}

bool isWebLink(const QString& text)
{
    return isWebLink(QUrl(text, QUrl::StrictMode));
}

bool mayNavigate(const QUrl& url, bool mainFrame)
{
    if (isWebLink(url))
        return true;
    if (mainFrame)
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

} // namespace WebLink
