#pragma once
// A user signed in as a sign-in leaves the session store: the previous
// account's identity cleared (a new session begins), an access token of an
// hour and a refresh token of a day, both naming `user` ("sub").

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include "jwt.h"
#include "storage/session_manager.h"

inline void signInAs(const QString& user)
{
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const QJsonObject claims{{QStringLiteral("sub"), user}};
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
    SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, claims));
}
