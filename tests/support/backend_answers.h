#pragma once
// Answers of the fake backend that many page tests and the gallery need as
// they stand, so that each test keeps only the answers its own case is
// about.

#include <QByteArray>
#include <QString>

#include "fake_backend.h"

// The version check finds this version current: no update is offered.
inline void answerVersionCurrent(FakeBackend& backend)
{
    backend.on("GET", "/api/health/app-version", 200, "{}");
}

// What the business home itself loads: the dashboard's figures with the
// business currency `currency` (and the member's referral code when
// `affiliateCode` is given; else the code is null), and no other
// memberships.
inline void answerBusinessHome(FakeBackend& backend, const QString& currency = QStringLiteral("NGN"),
                               const QString& affiliateCode = {})
{
    const QString code = affiliateCode.isEmpty() ? QStringLiteral("null") : u'"' + affiliateCode + u'"';
    backend.on("GET", "/api/business-orders/dashboard-stats", 200,
               QStringLiteral(R"({"status":"success","data":{"business_currency":"%1","affiliate_code":%2}})")
                   .arg(currency, code)
                   .toUtf8());
    backend.on("GET", "/api/business/memberships", 200, "[]");
}
