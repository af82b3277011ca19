#pragma once
// What the ad campaign tests share: a real database file registered as the
// program's, listings of the signed-in business and of another one, and the
// backend's answers for a loaded page.

#include <QDateTime>
#include <QTemporaryDir>
#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "../../support/sales_pages_fixture.h"
#include "core/service_registry.h"
#include "storage/database/app_database.h"

namespace campaignsfixture {

inline const QString kBalance = QStringLiteral("/api/ad-campaigns/balance");
inline const QString kCampaigns = QStringLiteral("/api/ad-campaigns/");
inline const QString kFundRequest = QStringLiteral("/api/ad-campaigns/fund/request");
inline const QString kFundVerify = QStringLiteral("/api/ad-campaigns/fund/verify");
inline const QString kGatewayInit = QStringLiteral("/api/ad-campaigns/fund/gateway/initialize");
inline const QString kGatewayVerify = QStringLiteral("/api/ad-campaigns/fund/gateway/verify");

// A new database file in `dir`, registered for the program to find.
inline AppDatabase* registerDatabase(const QTemporaryDir& dir)
{
    static int files = 0;
    auto* db = new AppDatabase(dir.filePath(QStringLiteral("ads-%1.db").arg(++files)));
    return ServiceRegistry::instance().put<AppDatabase>(db, true);
}

struct ListingRow {
    QString id;
    QString businessId;
    QString name;
    bool isPublic = true;
    bool deleted = false;
};

inline bool addListings(AppDatabase* db, const QList<ListingRow>& rows)
{
    for (const ListingRow& r : rows) {
        LocalListing l;
        l.id = r.id;
        l.businessId = r.businessId;
        l.itemType = QStringLiteral("PRODUCT");
        l.pricingModel = QStringLiteral("FIXED");
        l.name = r.name;
        l.sellingPrice = 1000;
        l.mediaUrls = QStringLiteral("[]");
        l.isPublic = r.isPublic;
        if (r.deleted)
            l.deletedAt = QDateTime::currentDateTimeUtc();
        l.createdAt = QDateTime::currentDateTimeUtc();
        l.updatedAt = l.createdAt;
        awaitTask(db->insert(db->listings(), l));
    }
    return true;
}

// The listings of the two businesses: b-1 has two published ones, a hidden
// one and a deleted one; b-2 one of its own.
inline QList<ListingRow> twoBusinesses()
{
    return {{QStringLiteral("l-1"), QStringLiteral("b-1"), QStringLiteral("Ofada rice 5kg")},
            {QStringLiteral("l-2"), QStringLiteral("b-1"), QStringLiteral("Palm oil 1L")},
            {QStringLiteral("l-hidden"), QStringLiteral("b-1"), QStringLiteral("Hidden"), false},
            {QStringLiteral("l-gone"), QStringLiteral("b-1"), QStringLiteral("Gone"), true, true},
            {QStringLiteral("l-other"), QStringLiteral("b-2"), QStringLiteral("Kiosk bread")}};
}

inline QByteArray campaignList()
{
    return salesfixture::J(
        "{'status':'success','data':["
        "{'id':'c-1','listing_name':'Ofada rice 5kg','status':'ACTIVE','impressions':1200,'clicks':30,"
        "'spend_cents':3000,'bid_amount':100,'daily_budget':2000,'created_at':'2026-03-05T10:00:00Z'},"
        "{'id':'c-2','status':'DRAFT','clicks':3,'bid_amount':10,'daily_budget':1000}]}");
}

} // namespace campaignsfixture
