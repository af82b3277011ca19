#pragma once
// A made-up marketplace for the demo backend and the benchmarks: listings
// of a dozen businesses in fourteen categories, with pictures served by the
// same backend ("/pictures/<n>.png"). The same seed gives the same data.
// Each signed-in user's favourites are kept while the backend runs and are
// marked ("is_favorite") wherever that user's listings come back.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QSet>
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
    // "global_category_id", "page", "limit"): {"status","data","total","pages"};
    // the listings among `favorites` are marked.
    QJsonObject feedPage(const QMap<QString, QString>& query, const QSet<QString>& favorites = {}) const;
    QJsonArray searchBusinesses(const QString& text) const;
    // A storefront answer: {"status","business","categories","listings","pages"}.
    QJsonObject storefrontPage(const QString& slug, const QMap<QString, QString>& query,
                               const QSet<QString>& favorites = {}) const;

    // Answers every marketplace read the home uses, the ad click and the
    // version check on `backend`, and the pictures.
    void install(FakeBackend& backend) const;

private:
    QJsonArray m_listings, m_businesses, m_categories, m_sponsored, m_featured;
};
