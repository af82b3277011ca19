#pragma once
// The marketplace's catalogue side on a FakeBackend, with state: listing
// pages ("marketplace/listing/<id>"), the feed filtered by category and
// paged, the sponsored feed, storefronts ("marketplace/business/<slug>",
// paged by "page"/"limit" with "pages"), the favourites list and toggle,
// quote requests and chat starts. Tests change the data and the faults
// (a refused toggle, a slow storefront) through its setters; handlers run
// on the server's thread, so the state is behind a mutex.

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <chrono>
#include <memory>
#include <mutex>

class FakeBackend;

class CatalogueBackend {
public:
    // Installs the routes on `backend`. `listingCount` listings "L1".."Ln"
    // of business "biz-1" (subdomain "shop1"), alternately in the global
    // categories "gc-1" and "gc-2" and the store categories "c1" and "c2".
    explicit CatalogueBackend(FakeBackend& backend, int listingCount = 30);

    static QJsonObject listing(int n);
    // Replaces or adds one listing record (by its "id").
    void putListing(const QJsonObject& listing);
    QJsonObject listingById(const QString& id) const;

    // Pictures served by the same backend ("/pictures/<n>.png", see
    // GeneratedPictures): one per listing, three for L1 and L5, a banner
    // and a logo for the store, and two reviews on L5.
    void addPictures();
    void setSponsored(const QJsonArray& sponsored);
    void setFavorites(const QSet<QString>& ids);
    QSet<QString> favorites() const;
    // The toggle answers 400 {"status":"error","message": message}.
    void refuseToggles(const QString& message);
    void acceptToggles();
    // Before the storefront's answer.
    void setStorefrontDelay(std::chrono::milliseconds delay);
    // The store's business object (its "settings" included).
    void setStorefrontBusiness(const QJsonObject& business);

private:
    struct State;
    std::shared_ptr<State> d;
};
