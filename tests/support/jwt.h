#pragma once
// JSON Web Tokens for tests: a header, the given payload and a dummy
// signature, base64url without padding as real tokens are.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

inline QString makeJwt(const QJsonObject& payload)
{
    const auto enc = [](const QByteArray& b) {
        return b.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    };
    return QString::fromLatin1(enc(R"({"alg":"HS256","typ":"JWT"})") + '.'
                               + enc(QJsonDocument(payload).toJson(QJsonDocument::Compact)) + '.' + enc("signature"));
}

// A token that expires `secondsFromNow` after the current time.
inline QString makeJwtExpiringIn(qint64 now, qint64 secondsFromNow, QJsonObject claims = {})
{
    claims.insert(QStringLiteral("exp"), double(now + secondsFromNow));
    return makeJwt(claims);
}
