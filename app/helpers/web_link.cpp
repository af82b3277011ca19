/*
 * Decides which URLs count as web links and which navigations an embedded page may follow;
 * hasWebSchemeAndHost is the shared test under both.
 */
#include "helpers/web_link.h"

namespace WebLink {

bool hasWebSchemeAndHost(const QUrl& url)
{
    // Lower-cased so "HTTPS" or "Http" pass as well.
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

bool isWebLink(const QUrl& url)
{
    return url.isValid() && hasWebSchemeAndHost(url);
}

bool isWebLink(const QString& text)
{
    return isWebLink(QUrl(text, QUrl::StrictMode));
}

bool mayNavigate(const QUrl& url, bool mainFrame)
{
    if (isWebLink(url))
        return true;
    // A main frame gets no exception: only http or https leave it.
    if (mainFrame)
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("about") || scheme == QLatin1String("data") || scheme == QLatin1String("blob");
}

} // namespace WebLink
