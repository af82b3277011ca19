#pragma once
// A benchmark's user, signed in as the program leaves a sign-in: the session
// store opened with its tokens in memory, an access token of an hour carrying
// `claims` and a refresh token of a day naming the same user ("sub").

#include <QDateTime>
#include <QJsonObject>
#include <memory>
#include <qcoro/qcorotask.h>

#include "jwt.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

inline void signInForBench(const QJsonObject& claims)
{
    SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
    QCoro::waitFor(SessionManager::initSharedPrefrence());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
    QJsonObject refresh;
    if (claims.contains(QStringLiteral("sub")))
        refresh.insert(QStringLiteral("sub"), claims.value(QStringLiteral("sub")));
    SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, refresh));
}
