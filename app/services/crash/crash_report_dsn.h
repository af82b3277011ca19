#pragma once
// The crash-report service's DSN: "scheme://publickey@host[:port][/prefix]/projectid".

#include <QString>
#include <QUrl>
#include <optional>

struct CrashReportDsn {
    QString scheme;      // "http" or "https"
    QString publicKey;
    QString host;
    int port = -1;
    QString pathPrefix;  // "" or "/prefix"
    QString projectId;

    // nullopt for an empty or malformed DSN.
    static std::optional<CrashReportDsn> parse(const QString& dsn);
    // "<scheme>://<host>[:port][/prefix]/api/<projectid>/envelope/"
    QUrl envelopeUrl() const;
    // The "X-Sentry-Auth" header value.
    QByteArray authHeader(const QString& clientName) const;
};
