#include "demo_catalogue.h"

#include "fake_backend.h"
#include "generated_pictures.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <algorithm>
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

const char* const kBusinesses[][3] = {
    {"Mama Put Provisions", "mamaput", "Lagos"},   {"Ikeja Gadget Hub", "ikejagadgets", "Lagos"},
    {"SparkleCo Cleaning", "sparkleco", "Abuja"},  {"Aba Crafts", "abacrafts", "Abia"},
    {"Kano Leather Works", "kanoleather", "Kano"}, {"Mile 12 Market", "mile12", "Lagos"},
    {"Balogun Textiles", "balogun", "Lagos"},      {"FixIt Repairs", "fixit", "Oyo"},
    {"Crunchy Bites", "crunchy", "Rivers"},        {"Solar Naija", "solarnaija", "Enugu"},
    {"Rice Republic", "ricerepublic", "Kaduna"},   {"Glow Beauty Lounge", "glowbeauty", "Lagos"},
};
const char* const kCategories[][3] = {
    {"Food & Groceries", "shopping_basket", "PRODUCT"}, {"Phones & Gadgets", "smartphone", "PRODUCT"},
    {"Home Services", "cleaning_services", "SERVICE"},  {"Fashion", "checkroom", "PRODUCT"},
    {"Crafts & Decor", "palette", "PRODUCT"},           {"Repairs", "build", "SERVICE"},
    {"Energy", "solar_power", "PRODUCT"},               {"Beauty", "spa", "SERVICE"},
};
const char* const kWords[] = {"Premium", "Fresh", "Handmade", "Classic", "Family size", "Deluxe", "Everyday", "Local",
                              "Organic", "Express", "Mini", "Pro"};
const char* const kThings[][6] = {
    {"Ofada rice 5kg", "Groundnut oil 5L", "Plantain chips", "Garri (Ijebu) 4kg", "Palm oil 2L", "Yam tubers"},
    {"Galaxy A15 128GB", "Power bank 20000mAh", "Bluetooth earbuds", "Tecno Spark 20", "USB-C charger", "Smart watch"},
    {"Deep home cleaning", "Sofa shampoo", "Fumigation", "Post-build cleaning", "Laundry pick-up", "Window cleaning"},
    {"Ankara fabric 6 yards", "Leather sandals", "Agbada set", "Aso-oke headtie", "Denim jacket", "Kaftan"},
    {"Woven basket", "Bronze figurine", "Adire cushion", "Calabash bowl", "Raffia mat", "Wall art print"},
    {"Phone screen repair", "Laptop servicing", "Generator repair", "AC servicing", "TV repair", "Plumbing visit"},
    {"Solar lantern", "Inverter 1.5kVA", "Solar panel 200W", "Rechargeable fan", "LED bulbs (4)", "Battery 200Ah"},
    {"Braids and styling", "Manicure & pedicure", "Facial treatment", "Make-up session", "Barbing", "Massage 60 min"},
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
    for (int c = 0; c < 8; ++c) {
        m_categories.append(QJsonObject{{"id", QStringLiteral("gc-%1").arg(c + 1)},
                                        {"name", kCategories[c][0]},
                                        {"material_icon_name", kCategories[c][1]},
                                        {"subcategories", QJsonArray{QJsonObject{{"id", QStringLiteral("gs-%1-1").arg(c + 1)}, {"name", "Popular"}}}}});
    }
    for (int i = 0; i < listingCount; ++i) {
        const int c = int(random.bounded(8));
        const int b = (c + int(random.bounded(3)) * 3) % 12;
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

QJsonObject DemoCatalogue::feedPage(const QMap<QString, QString>& query) const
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
        data.append(found.at(i));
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

void DemoCatalogue::install(FakeBackend& backend) const
{
    backend.on("GET", QStringLiteral("/api/health/app-version"), 200, "{}");
    backend.on("GET", QStringLiteral("/api/marketplace/feed"),
               [this](const RecordedRequest& r) { return FakeResponse::json(json(feedPage(r.query))); });
    backend.on("GET", QStringLiteral("/api/marketplace/feed/sponsored"), 200, json(success(m_sponsored)));
    backend.on("GET", QStringLiteral("/api/marketplace/featured-ads"), 200, json(success(m_featured)));
    backend.on("GET", QStringLiteral("/api/marketplace/global-categories"), 200, json(success(m_categories)));
    backend.on("GET", QStringLiteral("/api/marketplace/business/search"), [this](const RecordedRequest& r) {
        return FakeResponse::json(json(success(searchBusinesses(r.query.value(QStringLiteral("query"))))));
    });
    backend.onAnything([this](const RecordedRequest& r) {
        // Pictures, listing pages and ad clicks.
        static const QString listing = QStringLiteral("/api/marketplace/listing/");
        if (r.path.startsWith(listing)) {
            const QString id = r.path.mid(listing.size());
            for (const auto& v : m_listings)
                if (v.toObject()["id"].toString() == id)
                    return FakeResponse::json(json(success(v)));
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
