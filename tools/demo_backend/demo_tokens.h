#pragma once
// The demo backend's tokens: unsigned JSON Web Tokens (jwt.h) that say who
// signed in and, for a member, in which business and with which role. The
// backend reads them back from each request's "Authorization" header.

#include "fake_backend.h"
#include "jwt.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

// The claims of a bearer token; empty for one that cannot be read and for
// one that has expired.
inline QJsonObject demoClaimsOfToken(const QString& token)
{
    const QStringList parts = token.trimmed().split(QLatin1Char('.'));
    if (parts.size() != 3)
        return {};
    const auto payload = QByteArray::fromBase64Encoding(parts.at(1).toLatin1(), QByteArray::Base64UrlEncoding
                                                                                    | QByteArray::AbortOnBase64DecodingErrors);
    if (!payload)
        return {};
    const QJsonObject claims = QJsonDocument::fromJson(*payload).object();
    if (claims.value(QLatin1String("exp")).toDouble() < double(QDateTime::currentSecsSinceEpoch()))
        return {};
    return claims;
}

// The claims of the request's bearer token; empty without one, for a token
// that cannot be read, and for one that has expired.
inline QJsonObject demoClaimsOf(const RecordedRequest& request)
{
    const QString header = request.header(QStringLiteral("Authorization"));
    if (!header.startsWith(QLatin1String("Bearer ")))
        return {};
    return demoClaimsOfToken(header.mid(7));
}

// The signed-in user's id ("sub"), empty when the request carries no valid token.
inline QString demoUserOf(const RecordedRequest& request)
{
    return demoClaimsOf(request).value(QLatin1String("sub")).toString();
}
