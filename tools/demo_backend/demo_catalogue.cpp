#include "demo_catalogue.h"

#include "demo_tokens.h"
#include "fake_backend.h"
#include "generated_pictures.h"

#include <QJsonDocument>
#include <QHash>
#include <QRandomGenerator>
#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>
#include <QSet>
#include <cmath>

namespace {
QByteArray json(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
QJsonObject success(const QJsonValue& data)
{
    return {{"status", "success"}, {"data", data}};
}
QJsonObject marked(QJsonObject listing, const QSet<QString>& favorites)
{
    listing["is_favorite"] = favorites.contains(listing["id"].toString());
    return listing;
}
QJsonArray marked(const QJsonArray& listings, const QSet<QString>& favorites)
{
    QJsonArray out;
    for (const auto& v : listings)
        out.append(marked(v.toObject(), favorites));
    return out;
}

const char* const kBusinesses[][3] = {
    {"Mama Put Provisions", "mamaput", "Lagos"},   {"Ikeja Gadget Hub", "ikejagadgets", "Lagos"},
    {"SparkleCo Cleaning", "sparkleco", "Abuja"},  {"Aba Crafts", "abacrafts", "Abia"},
    {"Kano Leather Works", "kanoleather", "Kano"}, {"Mile 12 Market", "mile12", "Lagos"},
    {"Balogun Textiles", "balogun", "Lagos"},      {"FixIt Repairs", "fixit", "Oyo"},
    {"Crunchy Bites", "crunchy", "Rivers"},        {"Solar Naija", "solarnaija", "Enugu"},
    {"Rice Republic", "ricerepublic", "Kaduna"},   {"Glow Beauty Lounge", "glowbeauty", "Lagos"},
};
// Icon names are those the program's icon table knows.
const char* const kCategories[][3] = {
    {"Food & Groceries", "restaurant", "PRODUCT"},      {"Phones & Gadgets", "devices", "PRODUCT"},
    {"Home Services", "house", "SERVICE"},              {"Fashion", "checkroom", "PRODUCT"},
    {"Crafts & Decor", "chair", "PRODUCT"},             {"Repairs", "design_services", "SERVICE"},
    {"Energy", "electrical_services", "PRODUCT"},       {"Beauty", "spa", "SERVICE"},
    {"Computers", "computer", "PRODUCT"},               {"Health & Pharmacy", "local_pharmacy", "PRODUCT"},
    {"Laundry", "dry_cleaning", "SERVICE"},             {"Snacks & Fast Food", "fastfood", "PRODUCT"},
    {"Auto Care", "directions_car", "SERVICE"},         {"Garden & Outdoor", "yard", "PRODUCT"},
};
constexpr int kCategoryCount = int(std::size(kCategories));
// The businesses (indexes of kBusinesses) that sell in each category.
const int kSellers[kCategoryCount][3] = {{0, 5, 10}, {1, 1, 9}, {2, 2, 7}, {4, 6, 6},   {3, 3, 6},  {7, 7, 1}, {9, 9, 1},
                                         {11, 11, 4}, {1, 1, 9}, {0, 5, 11}, {2, 2, 6}, {8, 8, 0}, {7, 7, 9}, {3, 5, 10}};
const char* const kWords[] = {"Premium", "Fresh", "Handmade", "Classic", "Family size", "Deluxe", "Everyday", "Local",
                              "Organic", "Express", "Mini", "Pro"};
const char* const kThings[kCategoryCount][6] = {
    {"Ofada rice 5kg", "Groundnut oil 5L", "Plantain chips", "Garri (Ijebu) 4kg", "Palm oil 2L", "Yam tubers"},
    {"Galaxy A15 128GB", "Power bank 20000mAh", "Bluetooth earbuds", "Tecno Spark 20", "USB-C charger", "Smart watch"},
    {"Deep home cleaning", "Sofa shampoo", "Fumigation", "Post-build cleaning", "Laundry pick-up", "Window cleaning"},
    {"Ankara fabric 6 yards", "Leather sandals", "Agbada set", "Aso-oke headtie", "Denim jacket", "Kaftan"},
    {"Woven basket", "Bronze figurine", "Adire cushion", "Calabash bowl", "Raffia mat", "Wall art print"},
    {"Phone screen repair", "Laptop servicing", "Generator repair", "AC servicing", "TV repair", "Plumbing visit"},
    {"Solar lantern", "Inverter 1.5kVA", "Solar panel 200W", "Rechargeable fan", "LED bulbs (4)", "Battery 200Ah"},
    {"Braids and styling", "Manicure & pedicure", "Facial treatment", "Make-up session", "Barbing", "Massage 60 min"},
    {"Laptop 14-inch", "Wireless mouse", "External hard drive 1TB", "Printer ink set", "Keyboard", "Wi-Fi router"},
    {"First aid kit", "Vitamin C tablets", "Blood pressure monitor", "Hand sanitiser 500ml", "Thermometer", "Face masks (50)"},
    {"Wash and iron (10 pieces)", "Duvet cleaning", "Suit dry cleaning", "Curtain cleaning", "Shoe cleaning", "Express laundry"},
    {"Meat pie box (6)", "Chin chin 500g", "Puff-puff tray", "Suya platter", "Shawarma", "Small chops pack"},
    {"Car wash", "Oil change", "Wheel alignment", "Car detailing", "Battery check", "AC regas"},
    {"Potted plant", "Garden hose 20m", "Lawn mower service", "Flower seeds", "Garden chair", "Watering can"},
};
} // namespace

DemoCatalogue::DemoCatalogue(int listingCount, const QString& origin)
{
    QRandomGenerator random(20261214);
    for (int b = 0; b < 12; ++b) {
        m_businesses.append(QJsonObject{{"id", QStringLiteral("biz-%1").arg(b + 1)},
                                        {"name", kBusinesses[b][0]},
                                        {"subdomain", kBusinesses[b][1]},
                                        {"business_code", QStringLiteral("VN-%1").arg(100 + b * 7)},
                                        {"description", QStringLiteral("Serving %1 and beyond.").arg(kBusinesses[b][2])},
                                        {"logo_url", QStringLiteral("%1/pictures/%2.png").arg(origin).arg(500 + b)}});
    }
    for (int c = 0; c < kCategoryCount; ++c) {
        const QString slug = QString::fromLatin1(kCategories[c][0]).toLower().remove(QLatin1Char('&')).simplified().replace(QLatin1Char(' '), QLatin1Char('-'));
        m_categories.append(QJsonObject{{"id", QStringLiteral("gc-%1").arg(c + 1)},
                                        {"name", kCategories[c][0]},
                                        {"slug", slug},
                                        {"type", kCategories[c][2]},
                                        {"material_icon_name", kCategories[c][1]},
                                        {"subcategories", QJsonArray{QJsonObject{{"id", QStringLiteral("gs-%1-1").arg(c + 1)},
                                                                                 {"name", "Popular"},
                                                                                 {"slug", slug + QStringLiteral("-popular")}}}}});
    }
    for (int i = 0; i < listingCount; ++i) {
        const int c = int(random.bounded(kCategoryCount));
        const int b = kSellers[c][random.bounded(3)];
        const bool service = QLatin1String(kCategories[c][2]) == QLatin1String("SERVICE");
        const qint64 price = (qint64(random.bounded(2, 400)) * 2500);
        QJsonObject listing{
            {"id", QStringLiteral("lst-%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
            {"name", QStringLiteral("%1 %2").arg(QLatin1String(kWords[random.bounded(12)]), QLatin1String(kThings[c][random.bounded(6)]))},
            {"description", QStringLiteral("Sold by %1. Quick delivery and friendly service.").arg(kBusinesses[b][0])},
            {"item_type", service ? "SERVICE" : "PRODUCT"},
            {"pricing_model", service && i % 3 == 0 ? "PACKAGES_TIER" : "FIXED"},
            {"base_price", double(price)},
            {"business_id", QStringLiteral("biz-%1").arg(b + 1)},
            {"business_name", kBusinesses[b][0]},
            {"business_subdomain", kBusinesses[b][1]},
            {"business_currency", "NGN"},
            {"global_category_id", QStringLiteral("gc-%1").arg(c + 1)},
            {"image_url", i % 17 == 16 ? QString() : QStringLiteral("%1/pictures/%2.png").arg(origin).arg(i)},
            {"average_rating", i % 4 == 0 ? 0.0 : std::round((3.0 + random.bounded(2.0)) * 10) / 10},
            {"reviews_count", i % 4 == 0 ? 0 : int(random.bounded(1, 120))},
            {"is_favorite", false},
            {"nearest_store_location", QJsonObject{{"state", kBusinesses[b][2]}}},
            {"distance_km", std::round(random.bounded(40.0) * 100) / 100},
            {"created_at", QStringLiteral("2026-12-%1T10:00:00").arg(1 + i % 13, 2, 10, QLatin1Char('0'))},
        };
        if (i % 3 == 1)
            listing["media_urls"] = QJsonArray{QStringLiteral("%1/pictures/%2.png").arg(origin).arg(i),
                                               QStringLiteral("%1/pictures/%2.png").arg(origin).arg(1000 + i),
                                               QStringLiteral("%1/pictures/%2.png").arg(origin).arg(2000 + i)};
        if (i % 4 != 0)
            listing["reviews"] = QJsonArray{QJsonObject{{"user_name", "Chioma"}, {"rating", 5}, {"comment", "Great value."},
                                                        {"created_at", "2026-12-02T09:30:00Z"}},
                                            QJsonObject{{"user_name", "Tunde"}, {"rating", 3}, {"created_at", "2026-11-20T18:00:00Z"}}};
        listing["category_id"] = QStringLiteral("sc-%1").arg(c + 1);
        if (listing["pricing_model"] == QLatin1String("PACKAGES_TIER"))
            listing["packages"] = QJsonArray{QJsonObject{{"name", "Basic"}, {"price", double(price)}},
                                             QJsonObject{{"name", "Premium"}, {"price", double(price * 2)}}};
        m_listings.append(listing);
    }
    for (int i = 0; i < 4 && i * 37 < m_listings.size(); ++i) {
        QJsonObject s = m_listings.at(i * 37).toObject();
        s["campaign_id"] = QStringLiteral("ac-%1").arg(i + 1);
        m_sponsored.append(s);
    }
    for (int i = 0; i < 3 && i * 53 < m_listings.size(); ++i) {
        QJsonObject ad = m_listings.at(i * 53).toObject();
        ad["campaign_id"] = QStringLiteral("ac-f%1").arg(i + 1);
        ad["banner_image_url"] = QStringLiteral("%1/pictures/%2.png").arg(origin).arg(900 + i);
        m_featured.append(ad);
    }
}

QJsonObject DemoCatalogue::feedPage(const QMap<QString, QString>& query, const QSet<QString>& favorites) const
{
    const QString search = query.value(QStringLiteral("search")).trimmed();
    const QString type = query.value(QStringLiteral("item_type"));
    const QString category = query.value(QStringLiteral("global_category_id"));
    QList<QJsonObject> found;
    for (const auto& v : m_listings) {
        const QJsonObject l = v.toObject();
        if (!search.isEmpty() && !l["name"].toString().contains(search, Qt::CaseInsensitive)
            && !l["business_name"].toString().contains(search, Qt::CaseInsensitive))
            continue;
        if (!type.isEmpty() && type != QLatin1String("STORE") && l["item_type"].toString() != type)
            continue;
        if (!category.isEmpty() && l["global_category_id"].toString() != category)
            continue;
        found.append(l);
    }
    const QString sort = query.value(QStringLiteral("sort_by"));
    const auto by = [](const char* key, bool ascending) {
        return [key, ascending](const QJsonObject& a, const QJsonObject& b) {
            return ascending ? a[QLatin1String(key)].toDouble() < b[QLatin1String(key)].toDouble()
                             : a[QLatin1String(key)].toDouble() > b[QLatin1String(key)].toDouble();
        };
    };
    if (sort == u"price_asc")
        std::stable_sort(found.begin(), found.end(), by("base_price", true));
    else if (sort == u"price_desc")
        std::stable_sort(found.begin(), found.end(), by("base_price", false));
    else if (sort == u"popular")
        std::stable_sort(found.begin(), found.end(), by("reviews_count", false));
    else if (sort == u"distance_asc")
        std::stable_sort(found.begin(), found.end(), by("distance_km", true));
    const int limit = std::clamp(query.value(QStringLiteral("limit"), QStringLiteral("12")).toInt(), 1, 100);
    const int page = std::max(1, query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
    const int pages = std::max(1, int((found.size() + limit - 1) / limit));
    QJsonArray data;
    for (qsizetype i = qsizetype(page - 1) * limit; i < found.size() && i < qsizetype(page) * limit; ++i)
        data.append(marked(found.at(i), favorites));
    return {{"status", "success"}, {"data", data}, {"total", int(found.size())}, {"pages", pages}, {"page", page}};
}

QJsonArray DemoCatalogue::searchBusinesses(const QString& text) const
{
    QJsonArray out;
    for (const auto& b : m_businesses)
        if (b.toObject()["name"].toString().contains(text.trimmed(), Qt::CaseInsensitive))
            out.append(b);
    return out;
}

QJsonObject DemoCatalogue::storefrontPage(const QString& slug, const QMap<QString, QString>& query,
                                          const QSet<QString>& favorites) const
{
    QJsonObject business;
    for (const auto& v : m_businesses) {
        const QJsonObject b = v.toObject();
        if (b["subdomain"].toString() == slug || b["id"].toString() == slug)
            business = b;
    }
    if (business.isEmpty())
        return {{"status", "error"}, {"message", "Business not found"}};
    const int page = std::max(1, query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
    const int limit = std::clamp(query.value(QStringLiteral("limit"), QStringLiteral("20")).toInt(), 1, 100);
    QJsonArray own;
    QMap<QString, QString> categoryNames;
    for (const auto& v : m_listings) {
        const QJsonObject l = v.toObject();
        if (l["business_id"] != business["id"])
            continue;
        own.append(l);
        const int c = l["global_category_id"].toString().section(u'-', 1).toInt();
        categoryNames.insert(l["category_id"].toString(), QLatin1String(kCategories[std::clamp(c, 1, kCategoryCount) - 1][0]));
    }
    QJsonArray categories;
    for (auto it = categoryNames.cbegin(); it != categoryNames.cend(); ++it)
        categories.append(QJsonObject{{"id", it.key()}, {"name", it.value()}, {"subcategories", QJsonArray{}}});
    QJsonArray slice;
    for (int i = (page - 1) * limit; i < std::min<int>(int(own.size()), page * limit); ++i)
        slice.append(marked(own.at(i).toObject(), favorites));
    business["average_rating"] = 4.6;
    business["reviews_count"] = 87;
    business["banner_url"] = business["logo_url"].toString().replace(QStringLiteral("/5"), QStringLiteral("/7"));
    business["settings"] = QJsonObject{{"is_verified", true},
                                       {"address", "14 Market Road"},
                                       {"phone", "+234 801 234 5678"},
                                       {"operating_hours", "Mon-Sat 8:00-18:00"},
                                       {"social_links", QJsonObject{{"facebook", "https://facebook.com/" + slug},
                                                                    {"instagram", "https://instagram.com/" + slug}}}};
    return {{"status", "success"},
            {"business", business},
            {"categories", categories},
            {"listings", slice},
            {"pages", std::max(1, int((own.size() + limit - 1) / limit))}};
}

void DemoCatalogue::install(FakeBackend& backend) const
{
    // Favourites by user ("" for nobody signed in), kept while the demo runs.
    struct Favorites {
        std::mutex mutex;
        QHash<QString, QSet<QString>> byUser;
        QSet<QString> of(const RecordedRequest& r)
        {
            std::lock_guard lock(mutex);
            return byUser.value(demoUserOf(r));
        }
    };
    auto favorites = std::make_shared<Favorites>();
    backend.on("GET", QStringLiteral("/api/health/app-version"), 200, "{}");
    backend.on("GET", QStringLiteral("/api/marketplace/feed"), [this, favorites](const RecordedRequest& r) {
        return FakeResponse::json(json(feedPage(r.query, favorites->of(r))));
    });
    backend.on("GET", QStringLiteral("/api/marketplace/feed/sponsored"), [this, favorites](const RecordedRequest& r) {
        return FakeResponse::json(json(success(marked(m_sponsored, favorites->of(r)))));
    });
    backend.on("GET", QStringLiteral("/api/marketplace/featured-ads"), 200, json(success(m_featured)));
    backend.on("GET", QStringLiteral("/api/marketplace/global-categories"), 200, json(success(m_categories)));
    backend.on("GET", QStringLiteral("/api/marketplace/business/search"), [this](const RecordedRequest& r) {
        return FakeResponse::json(json(success(searchBusinesses(r.query.value(QStringLiteral("query"))))));
    });
    backend.on("GET", QStringLiteral("/api/marketplace/favorites"), [this, favorites](const RecordedRequest& r) {
        const QSet<QString> mine = favorites->of(r);
        QJsonArray list;
        for (const auto& v : m_listings) {
            if (mine.contains(v.toObject()["id"].toString()))
                list.append(marked(v.toObject(), mine));
        }
        return FakeResponse::json(json(success(list)));
    });
    backend.on("POST", QStringLiteral("/api/marketplace/favorites"), [favorites](const RecordedRequest& r) {
        const QString id = QJsonDocument::fromJson(r.body).object().value("listing_id").toString();
        std::lock_guard lock(favorites->mutex);
        QSet<QString>& mine = favorites->byUser[demoUserOf(r)];
        const bool now = !mine.contains(id);
        if (now)
            mine.insert(id);
        else
            mine.remove(id);
        return FakeResponse::json(json(success(QJsonObject{{"is_favorite", now}})));
    });
    backend.on("POST", QStringLiteral("/api/quotes"), 201, R"({"status":"success","data":{"id":"q-demo"}})");
    backend.on("POST", QStringLiteral("/api/chat/initiate"), 200, R"({"status":"success","data":{"id":"conv-demo"}})");
    backend.onAnything([this, favorites](const RecordedRequest& r) {
        // Storefronts: the business, its categories and a page of its listings.
        static const QString store = QStringLiteral("/api/marketplace/business/");
        if (r.method == u"GET" && r.path.startsWith(store))
            return FakeResponse::json(json(storefrontPage(r.path.mid(store.size()), r.query, favorites->of(r))));
        // Pictures, listing pages and ad clicks.
        static const QString listing = QStringLiteral("/api/marketplace/listing/");
        if (r.path.startsWith(listing)) {
            const QString id = r.path.mid(listing.size());
            for (const auto& v : m_listings) {
                if (v.toObject()["id"].toString() == id)
                    return FakeResponse::json(json(success(marked(v.toObject(), favorites->of(r)))));
            }
            return FakeResponse::json(404, R"({"status":"error","message":"Listing not found"})");
        }
        if (r.method == u"POST" && r.path.startsWith(QStringLiteral("/api/ad-campaigns/")) && r.path.endsWith(QStringLiteral("/click")))
            return FakeResponse::json(R"({"status":"success","message":"Click registered"})");
        static const QString prefix = QStringLiteral("/pictures/");
        bool ok = false;
        const int n = r.path.startsWith(prefix) ? r.path.mid(prefix.size()).section(u'.', 0, 0).toInt(&ok) : 0;
        if (ok) {
            FakeResponse answer{200, GeneratedPictures::png(n)};
            answer.contentType = QStringLiteral("image/png");
            return answer;
        }
        return FakeResponse::json(404, R"({"status":"error","message":"Not available in the demo"})");
    });
}
