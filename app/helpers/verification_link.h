#pragma once
// Identity verification pages open outside the program: only the provider's
// secure page is opened, an https address with a host. Anything else (http,
// a file, a custom scheme, text) gives an invalid URL.

#include <QString>
#include <QUrl>

inline QUrl verificationLink(const QString& link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (link.isEmpty() || !url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return {};
    return url;
}
