#pragma once
// A made-up marketplace for the demo backend and the benchmarks: listings
// of a dozen businesses in eight categories, with pictures served by the
// same backend ("/pictures/<n>.png"). The same seed gives the same data.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QUrlQuery>

class FakeBackend;

class DemoCatalogue {
public:
    DemoCatalogue(int listings, const QString& origin);

    const QJsonArray& listings() const { return m_listings; }
    const QJsonArray& businesses() const { return m_businesses; }
    const QJsonArray& categories() const { return m_categories; }
    const QJsonArray& sponsored() const { return m_sponsored; }
    const QJsonArray& featuredAds() const { return m_featured; }

    // One feed page for the query ("search", "item_type", "sort_by",
    // "global_category_id", "page", "limit"): {"status","data","total","pages"}.
    QJsonObject feedPage(const QMap<QString, QString>& query) const;
    QJsonArray searchBusinesses(const QString& text) const;
    // A storefront answer: {"status","business","categories","listings","pages"}.
    QJsonObject storefrontPage(const QString& slug, const QMap<QString, QString>& query) const;

    // Answers every marketplace read the home uses, the ad click and the
    // version check on `backend`, and the pictures.
    void install(FakeBackend& backend) const;

private:
    QJsonArray m_listings, m_businesses, m_categories, m_sponsored, m_featured;
};
