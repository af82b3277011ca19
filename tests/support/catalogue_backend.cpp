/*
 * Serves the marketplace catalogue from one shared State. The constructor seeds numbered listings
 * and installs route handlers. Each handler captures a shared pointer to that State, so it keeps
 * the State alive and sees every later change made through the setters. Handlers run on the fake
 * server's threads, and each takes the State's mutex before reading or writing, as do all the
 * setters and getters here. Listing answers are built at request time through withFlag, so
 * favourite changes show up in the next answer without rewriting the stored records.
 */
#include "catalogue_backend.h"

#include "fake_backend.h"

#include <QJsonDocument>

namespace {
// Compact JSON is the form every answer body here is sent in.
QByteArray bytes(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// The envelope the client reads: the payload sits under "data" next to "status":"success".
QJsonObject success(const QJsonValue& data)
{
    return {{"status", "success"}, {"data", data}};
}
} // namespace

struct CatalogueBackend::State {
    mutable std::mutex mutex;
    QString origin;
    QJsonArray listings;
    QJsonArray sponsored;
    QSet<QString> favorites;
    QString refusal;   // empty: toggles are accepted
    // Copied into each storefront answer's delay. The fake server sleeps that delay after the
    // handler has returned and the mutex is released, so other routes keep answering meanwhile.
    std::chrono::milliseconds storefrontDelay{0};
    // The storefront's business. Its "subdomain" decides which slug the storefront route answers
    // and which slugs get 404.
    QJsonObject business{{"id", "biz-1"},
                         {"name", "Mama Put Provisions"},
                         {"subdomain", "shop1"},
                         {"business_code", "VN-100"},
                         {"description", "Fresh food, every day."},
                         {"settings", QJsonObject{{"is_verified", true},
                                                  {"address", "12 Allen Avenue, Ikeja"},
                                                  {"phone", "+2348012345678"},
                                                  {"operating_hours", "Mon-Sat 8am-6pm"},
                                                  {"social_links", QJsonObject{{"facebook", "https://facebook.com/mamaput"},
                                                                               {"instagram", "javascript:alert(1)"}}}}}};

    // Works on its own copy, so the stored record stays without the flag. Callers must hold the
    // mutex, as every call site here does.
    QJsonObject withFlag(QJsonObject listing) const
    {
        listing["is_favorite"] = favorites.contains(listing["id"].toString());
        return listing;
    }
};

// Worked example: n = 5 is a service (5 % 5 == 0) priced 150500 with two packages, in gc-1, c1 and
// s1 (5 % 4 == 1). n = 2 is a fixed-price product priced 150200 in gc-2, c2 and s0.
QJsonObject CatalogueBackend::listing(int n)
{
    const bool service = n % 5 == 0;
    QJsonObject out{{"id", QStringLiteral("L%1").arg(n)},
                    {"name", QStringLiteral("Item %1").arg(n)},
                    {"description", QStringLiteral("Listing number %1.").arg(n)},
                    {"item_type", service ? "SERVICE" : "PRODUCT"},
                    {"pricing_model", service ? "PACKAGES_TIER" : "FIXED"},
                    {"base_price", 150000 + n * 100},
                    {"business_id", "biz-1"},
                    {"business_name", "Mama Put Provisions"},
                    {"business_subdomain", "shop1"},
                    {"business_currency", "NGN"},
                    {"global_category_id", n % 2 ? "gc-1" : "gc-2"},
                    {"category_id", n % 2 ? "c1" : "c2"},
                    {"subcategory_id", n % 4 == 1 ? "s1" : "s0"},
                    {"is_public", true}};
    if (service)
        out["packages"] = QJsonArray{QJsonObject{{"name", "Basic"}, {"price", 500000}, {"description", "One visit"}},
                                     QJsonObject{{"name", "Premium"}, {"price", 900000}}};
    return out;
}

CatalogueBackend::CatalogueBackend(FakeBackend& backend, int listingCount)
    : d(std::make_shared<State>())
{
    // The origin is read once here; addPictures builds picture URLs from it.
    d->origin = backend.origin();
    for (int i = 1; i <= listingCount; ++i)
        d->listings.append(listing(i));
    // Copied into each handler so the State lives as long as any installed route, even after this
    // object is gone.
    auto state = d;

    backend.onPrefix("GET", QStringLiteral("/api/marketplace/listing/"), [state](const RecordedRequest& r) {
        // The last path segment is the id, so "/api/marketplace/listing/L3" looks up "L3"; an
        // unknown id answers 404.
        const QString id = r.path.section(u'/', -1);
        std::lock_guard lock(state->mutex);
        for (const auto& v : state->listings) {
            if (v.toObject()["id"].toString() == id)
                return FakeResponse::json(bytes(success(state->withFlag(v.toObject()))));
        }
        return FakeResponse::json(404, R"({"status":"error","message":"Listing not found"})");
    });

    backend.on("GET", QStringLiteral("/api/marketplace/feed"), [state](const RecordedRequest& r) {
        const QString category = r.query.value(QStringLiteral("global_category_id"));
        // A missing, zero or non-numeric page or limit becomes at least 1 through std::max.
        const int page = std::max(1, r.query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
        const int limit = std::max(1, r.query.value(QStringLiteral("limit"), QStringLiteral("12")).toInt());
        std::lock_guard lock(state->mutex);
        QJsonArray matching;
        for (const auto& v : state->listings) {
            if (category.isEmpty() || v.toObject()["global_category_id"].toString() == category)
                matching.append(state->withFlag(v.toObject()));
        }
        QJsonArray slice;
        // Example: with 15 matching, page 2 and limit 12, this takes indexes 12 to 14, and pages
        // is (15 + 11) / 12 = 2. A page past the end gives an empty slice but still the real page
        // count.
        for (int i = (page - 1) * limit; i < std::min<int>(int(matching.size()), page * limit); ++i)
            slice.append(matching.at(i));
        const int pages = std::max(1, int((matching.size() + limit - 1) / limit));
        QJsonObject answer = success(slice);
        answer["pages"] = pages;
        answer["total"] = int(matching.size());
        return FakeResponse::json(bytes(answer));
    });

    backend.on("GET", QStringLiteral("/api/marketplace/feed/sponsored"), [state](const RecordedRequest&) {
        std::lock_guard lock(state->mutex);
        return FakeResponse::json(bytes(success(state->sponsored)));
    });

    // Pages over all listings and ignores categories. A wrong slug's 404 still carries the
    // storefront delay.
    backend.onPrefix("GET", QStringLiteral("/api/marketplace/business/"), [state](const RecordedRequest& r) {
        const QString slug = r.path.section(u'/', -1);
        const int page = std::max(1, r.query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
        const int limit = std::max(1, r.query.value(QStringLiteral("limit"), QStringLiteral("20")).toInt());
        std::lock_guard lock(state->mutex);
        FakeResponse out;
        out.delay = state->storefrontDelay;
        if (slug != state->business["subdomain"].toString()) {
            out.status = 404;
            out.body = R"({"status":"error","message":"Business not found"})";
            return out;
        }
        QJsonArray slice;
        // Example: with the 30 seeded listings and limit 20, page 2 holds L21 to L30 and "pages"
        // is 2.
        for (int i = (page - 1) * limit; i < std::min<int>(int(state->listings.size()), page * limit); ++i)
            slice.append(state->withFlag(state->listings.at(i).toObject()));
        // Fixed store categories that match the "c1", "c2" and "s1" ids that listing() hands out.
        const QJsonArray categories{
            QJsonObject{{"id", "c1"}, {"name", "Groceries"},
                        {"subcategories", QJsonArray{QJsonObject{{"id", "s1"}, {"name", "Grains"}}}}},
            QJsonObject{{"id", "c2"}, {"name", "Snacks"}, {"subcategories", QJsonArray{}}}};
        QJsonObject answer{{"status", "success"},
                           {"business", state->business},
                           {"categories", categories},
                           {"listings", slice},
                           {"pages", std::max(1, int((state->listings.size() + limit - 1) / limit))}};
        out.body = bytes(answer);
        return out;
    });

    backend.on("GET", QStringLiteral("/api/marketplace/favorites"), [state](const RecordedRequest& r) {
        // Only the "Bearer " prefix is checked, and before the lock, so an unauthorised request
        // never reads the favourites.
        if (!r.header(QStringLiteral("Authorization")).startsWith(QStringLiteral("Bearer ")))
            return FakeResponse::json(401, R"({"status":"error","message":"Unauthorized"})");
        std::lock_guard lock(state->mutex);
        QJsonArray list;
        for (const auto& v : state->listings) {
            if (state->favorites.contains(v.toObject()["id"].toString()))
                list.append(state->withFlag(v.toObject()));
        }
        return FakeResponse::json(bytes(success(list)));
    });

    backend.on("POST", QStringLiteral("/api/marketplace/favorites"), [state](const RecordedRequest& r) {
        if (!r.header(QStringLiteral("Authorization")).startsWith(QStringLiteral("Bearer ")))
            return FakeResponse::json(401, R"({"status":"error","message":"Unauthorized"})");
        // A body without "listing_id" toggles the empty id like any other.
        const QString id = QJsonDocument::fromJson(r.body).object().value("listing_id").toString();
        std::lock_guard lock(state->mutex);
        // A refusal set by refuseToggles is checked only after authorisation passes, and it leaves
        // the favourites as they were.
        if (!state->refusal.isEmpty())
            return FakeResponse::json(400, bytes({{"status", "error"}, {"message", state->refusal}}));
        // The answer gives the state after the toggle: true when the id was just added.
        const bool now = !state->favorites.contains(id);
        if (now)
            state->favorites.insert(id);
        else
            state->favorites.remove(id);
        return FakeResponse::json(bytes(success(QJsonObject{{"is_favorite", now}})));
    });

    // Fixed, stateless answers: every quote and every chat start gets the same id.
    backend.on("POST", QStringLiteral("/api/quotes"), 201, R"({"status":"success","data":{"id":"q-1"}})");
    backend.on("POST", QStringLiteral("/api/chat/initiate"), 200, R"({"status":"success","data":{"id":"conv-1"}})");
}

// Ids are compared as JSON values. A replaced record keeps its place in feed and storefront order;
// a new one goes last.
void CatalogueBackend::putListing(const QJsonObject& listing)
{
    std::lock_guard lock(d->mutex);
    for (int i = 0; i < d->listings.size(); ++i) {
        if (d->listings.at(i).toObject()["id"] == listing["id"]) {
            d->listings.replace(i, listing);
            return;
        }
    }
    d->listings.append(listing);
}

// Returns the stored record without the is_favorite flag the routes add, or an empty object when
// no listing has that id.
QJsonObject CatalogueBackend::listingById(const QString& id) const
{
    std::lock_guard lock(d->mutex);
    for (const auto& v : d->listings) {
        if (v.toObject()["id"].toString() == id)
            return v.toObject();
    }
    return {};
}

void CatalogueBackend::addPictures()
{
    std::lock_guard lock(d->mutex);
    // Captures this to reach the origin; it is called only while the lock below is held.
    const auto picture = [this](int n) { return QStringLiteral("%1/pictures/%2.png").arg(d->origin).arg(n); };
    for (int i = 0; i < d->listings.size(); ++i) {
        QJsonObject l = d->listings.at(i).toObject();
        // The number is the id after its first character, so "L5" gives 5. An id not in that form
        // gives 0 and so picture 0.
        const int n = l["id"].toString().mid(1).toInt();
        l["image_url"] = picture(n);
        // L1 and L5 get three media pictures each, numbered n, 100 + n and 200 + n; for L5 that is
        // 5, 105 and 205.
        if (n == 1 || n == 5)
            l["media_urls"] = QJsonArray{picture(n), picture(100 + n), picture(200 + n)};
        // L5 is a service in the seeded data, so the detail page gets a fully filled service with
        // ratings and reviews.
        if (n == 5) {
            l["name"] = "Home deep cleaning, three rooms";
            l["description"] = "Our team cleans floors, windows, kitchen and bathrooms with eco-friendly products.";
            l["average_rating"] = 4.5;
            l["reviews_count"] = 2;
            l["total_sold_so_far"] = 31;
            l["brand"] = "SparkleCo";
            l["created_at"] = "2026-11-02T09:00:00Z";
            l["reviews"] = QJsonArray{QJsonObject{{"user_name", "Chioma"}, {"rating", 5}, {"comment", "Spotless, on time."},
                                                  {"created_at", "2026-12-01T10:00:00Z"}},
                                      QJsonObject{{"user_name", "Tunde"}, {"rating", 3}, {"created_at", "2026-11-20T18:00:00Z"}}};
        }
        d->listings.replace(i, l);
    }
    d->business["banner_url"] = picture(900);
    d->business["logo_url"] = picture(901);
    d->business["average_rating"] = 4.6;
    d->business["reviews_count"] = 87;
}

void CatalogueBackend::setSponsored(const QJsonArray& sponsored)
{
    std::lock_guard lock(d->mutex);
    d->sponsored = sponsored;
}

void CatalogueBackend::setFavorites(const QSet<QString>& ids)
{
    std::lock_guard lock(d->mutex);
    d->favorites = ids;
}

QSet<QString> CatalogueBackend::favorites() const
{
    std::lock_guard lock(d->mutex);
    return d->favorites;
}

// Holds until acceptToggles. An empty message acts like acceptToggles, since the route only checks
// whether the refusal is empty.
void CatalogueBackend::refuseToggles(const QString& message)
{
    std::lock_guard lock(d->mutex);
    d->refusal = message;
}

void CatalogueBackend::acceptToggles()
{
    std::lock_guard lock(d->mutex);
    d->refusal.clear();
}

// Applies from the next storefront request; a request already being answered keeps the delay it
// read.
void CatalogueBackend::setStorefrontDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(d->mutex);
    d->storefrontDelay = delay;
}

// Replaces the whole object, so the "subdomain" in it decides the storefront's slug from then on.
void CatalogueBackend::setStorefrontBusiness(const QJsonObject& business)
{
    std::lock_guard lock(d->mutex);
    d->business = business;
}
