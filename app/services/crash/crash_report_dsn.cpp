#include "services/crash/crash_report_dsn.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

std::optional<CrashReportDsn> CrashReportDsn::parse(const QString& dsn)
{
    // StrictMode refuses malformed text rather than correcting it.
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    CrashReportDsn d;
    d.scheme = url.scheme().toLower();
    d.publicKey = url.userName();
    d.host = url.host();
    // port() is -1 when none is given, and setPort(-1) later leaves it out again.
    d.port = url.port();
    if ((d.scheme != "http"_L1 && d.scheme != "https"_L1) || d.publicKey.isEmpty() || d.host.isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    static const QRegularExpression keyPattern(u"^[A-Za-z0-9]+$"_s);
    if (!keyPattern.match(d.publicKey).hasMatch())
        return std::nullopt;

    // Trailing slashes are dropped before splitting: "/sub/42/" gives project "42" and prefix
    // "/sub".
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    d.projectId = path.mid(slash + 1);
    d.pathPrefix = path.left(slash);
    static const QRegularExpression idPattern(u"^[A-Za-z0-9_-]+$"_s);
    if (!idPattern.match(d.projectId).hasMatch())
        return std::nullopt;
    return d;
}

QUrl CrashReportDsn::envelopeUrl() const
{
    QUrl url;
    url.setScheme(scheme);
    url.setHost(host);
    url.setPort(port);
    url.setPath(pathPrefix + u"/api/"_s + projectId + u"/envelope/"_s);
    return url;
}

QByteArray CrashReportDsn::authHeader(const QString& clientName) const
{
    return (u"Sentry sentry_version=7, sentry_client="_s + clientName + u", sentry_key="_s + publicKey).toUtf8();
}
