#pragma once
// Opening links with the system's default handler, through the url_launcher
// plugin. Only http and https links with a host are ever opened: links can
// come from backend answers, route arguments or the clipboard, and no other
// scheme is needed.

#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

class UrlLauncher {
public:
    static bool isAllowedScheme(const QUrl& url);
    // False for a disallowed scheme without asking the plugin.
    static QCoro::Task<bool> canLaunch(const QString& url);
    // Throws engine::MethodError when the plugin fails.
    static QCoro::Task<bool> launch(const QString& url);
};
