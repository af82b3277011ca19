#pragma once
// Which addresses the program lets the system or its embedded web pages
// open: links from outside (backend answers, route arguments, the clipboard)
// only when they are http or https.

#include <QString>
#include <QUrl>

namespace WebLink {

// The scheme is http or https (any case) and there is a host: the one rule
// for what the system may open (the URL launcher asks it too).
bool hasWebSchemeAndHost(const QUrl& url);

// Valid, http or https, with a host.
bool isWebLink(const QUrl& url);
bool isWebLink(const QString& text);

// A navigation an embedded page may follow: http or https; inside a frame
// also the engine's own about:, data: and blob: documents, which never
// leave the page. Everything else (mailto:, file:, custom schemes) is
// refused, so nothing is handed to the system.
bool mayNavigate(const QUrl& url, bool mainFrame);

} // namespace WebLink
