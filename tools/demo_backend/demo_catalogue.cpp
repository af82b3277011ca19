/*
 * Builds a fixed, seeded marketplace of businesses, categories and listings once in the
 * constructor and answers the demo backend's marketplace requests from it. The constructor fills
 * five JSON arrays that never change afterwards. feedPage and storefrontPage filter, sort and page
 * copies of those listings, recomputing each copy's distance from the shopper and marking
 * favourites on it. install registers route handlers on a FakeBackend that capture this catalogue
 * by pointer, so the catalogue must outlive the backend's use of them. The handlers keep per-user
 * favourites in one shared, mutex-guarded table, and the read handlers take a copy of it under the
 * lock.
 */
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
// Takes the listing by value so the stored catalogue stays unmarked; the flag is written as true
// or false on every call, so a copy that was marked earlier is set again rather than kept.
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

// Each business with its home: the branch its listings are sold from.
struct Seller {
    const char* name;
    const char* subdomain;
    const char* city;
    const char* state;
    double latitude, longitude;
};
// Row order matters: a row's index is what kSellers refers to, its id is "biz-<index+1>" and its
// logo is picture 500+index, so inserting a row in the middle renumbers all of these.
const Seller kBusinesses[] = {
    {"Mama Put Provisions", "mamaput", "Surulere", "Lagos", 6.4969, 3.3535},
    {"Ikeja Gadget Hub", "ikejagadgets", "Ikeja", "Lagos", 6.6018, 3.3515},
    {"SparkleCo Cleaning", "sparkleco", "Abuja", "Federal Capital Territory", 9.0765, 7.3986},
    {"Aba Crafts & Garden", "abacrafts", "Aba", "Abia", 5.1066, 7.3667},
    {"Kano Leather Works", "kanoleather", "Kano", "Kano", 12.0022, 8.5920},
    {"CarePoint Pharmacy", "carepoint", "Lekki", "Lagos", 6.4474, 3.4723},
    {"Balogun Textiles", "balogun", "Lagos", "Lagos", 6.4541, 3.3947},
    {"FixIt Repairs", "fixit", "Ibadan", "Oyo", 7.3775, 3.9470},
    {"Crunchy Bites", "crunchy", "Port Harcourt", "Rivers", 4.8156, 7.0498},
    {"Solar Naija", "solarnaija", "Enugu", "Enugu", 6.4584, 7.5464},
    {"Rice Republic", "ricerepublic", "Kaduna", "Kaduna", 10.5105, 7.4165},
    {"Glow Beauty Lounge", "glowbeauty", "Yaba", "Lagos", 6.5095, 3.3711},
};
constexpr int kBusinessCount = int(std::size(kBusinesses));
// Where a shopper without a position of their own is taken to be: the
// centre of Lagos, as the demo's location guess says.
constexpr double kDefaultLatitude = 6.4541, kDefaultLongitude = 3.3947;

// Kilometres between two positions (great-circle distance).
double kilometres(double lat1, double lng1, double lat2, double lng2)
{
    // Haversine form: a is the squared half-chord between the points on a sphere of radius 6371
    // km. Example: from the default position to Ikeja's centre the differences are 0.1477° of
    // latitude and -0.0432° of longitude, which gives about 17 km.
    constexpr double rad = 3.14159265358979323846 / 180.0;
    const double a = std::pow(std::sin((lat2 - lat1) * rad / 2), 2)
                     + std::cos(lat1 * rad) * std::cos(lat2 * rad) * std::pow(std::sin((lng2 - lng1) * rad / 2), 2);
    return 6371.0 * 2 * std::atan2(std::sqrt(a), std::sqrt(1 - a));
}

// Whether `text` holds `word` at the start of one of its words ("rice" is in
// "Ofada rice 5kg", not in "Price list").
bool saysWord(const QString& text, const QString& word)
{
    // Each retry starts one character after the last hit, so overlapping hits are still seen. A
    // hit counts only at the start of the text or after a character that is not a letter or digit.
    // The end of the word is not checked, so "rice" also finds "Ricebowl".
    for (qsizetype at = text.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(word, at + 1, Qt::CaseInsensitive))
        if (at == 0 || !text.at(at - 1).isLetterOrNumber())
            return true;
    return false;
}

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
// The businesses (indexes of kBusinesses) that sell in each category: each
// sells what its name says.
const int kSellers[kCategoryCount][3] = {{0, 10, 0}, {1, 1, 1}, {2, 2, 2},   {4, 6, 6},  {3, 3, 3},
                                         {7, 7, 7},  {9, 9, 9}, {11, 11, 11}, {1, 1, 1}, {5, 5, 5},
                                         {2, 2, 2},  {8, 8, 0}, {7, 7, 7},     {3, 3, 3}};
// The word in front of a listing's name, by the kind of thing it is.
const char* const kFoodWords[12] = {"Fresh", "Organic", "Family size", "Local", "Premium", "Classic",
                                    "Everyday", "Homemade", "Mini", "Deluxe", "Party", "Spicy"};
const char* const kMadeWords[12] = {"Handmade", "Classic", "Premium", "Local", "Deluxe", "Everyday",
                                    "Vintage", "Hand-woven", "Modern", "Elegant", "Casual", "Heritage"};
const char* const kGoodsWords[12] = {"Premium", "Classic", "Deluxe", "Everyday", "Mini", "Pro",
                                     "Compact", "Original", "Heavy-duty", "Genuine", "Long-life", "Portable"};
const char* const kServiceWords[12] = {"Premium", "Express", "Pro", "Same-day", "Standard", "Weekend",
                                       "Home", "Mobile", "Budget", "Classic", "Priority", "Evening"};
// Each row has six entries and each word list twelve, matching the bounded(6) and bounded(12)
// picks in the constructor; kRice and kLeather must keep six entries for the same reason.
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
// What a business sells in a category when it is not the category's
// general range: a rice seller's groceries are rice, a leather works'
// fashion is leather.
const char* const kRice[6] = {"Ofada rice 5kg", "Long grain rice 10kg", "Basmati rice 5kg", "Brown rice 2kg",
                              "Local rice 50kg bag", "Jollof rice tray"};
const char* const kLeather[6] = {"Leather sandals", "Leather handbag", "Leather belt", "Leather wallet",
                                 "Leather slippers", "Leather travel bag"};
// The service test comes first, so any SERVICE category gets service words whatever its name.
// Other categories are chosen by exact name, and any category not named here falls back to the
// general goods words.
const char* const* wordsOf(int category)
{
    const QLatin1String name(kCategories[category][0]);
    if (QLatin1String(kCategories[category][2]) == QLatin1String("SERVICE"))
        return kServiceWords;
    if (name == QLatin1String("Food & Groceries") || name == QLatin1String("Snacks & Fast Food"))
        return kFoodWords;
    if (name == QLatin1String("Fashion") || name == QLatin1String("Crafts & Decor"))
        return kMadeWords;
    return kGoodsWords;
}
// Overrides by seller, not by category: the rice and leather businesses get their own six things
// in whatever category they are drawn for. Per kSellers, the rice business sells only groceries
// and the leather business only fashion.
const char* const* thingsOf(int business, int category)
{
    if (QLatin1String(kBusinesses[business].subdomain) == QLatin1String("ricerepublic"))
        return kRice;
    if (QLatin1String(kBusinesses[business].subdomain) == QLatin1String("kanoleather"))
        return kLeather;
    return kThings[category];
}
} // namespace

DemoCatalogue::DemoCatalogue(int listingCount, const QString& origin)
{
    // A fixed seed makes every run produce the same listings, so the draws below must keep their
    // order. Adding, removing or reordering any random.bounded call changes every listing after
    // it.
    QRandomGenerator random(20261214);
    // Ids, codes and logos are numbered from the table row: row 1 becomes "biz-2", with code
    // "VN-107" and logo picture 501.
    for (int b = 0; b < kBusinessCount; ++b) {
        m_businesses.append(QJsonObject{{"id", QStringLiteral("biz-%1").arg(b + 1)},
                                        {"name", kBusinesses[b].name},
                                        {"subdomain", kBusinesses[b].subdomain},
                                        {"business_code", QStringLiteral("VN-%1").arg(100 + b * 7)},
                                        {"description", QStringLiteral("Serving %1 and beyond.").arg(kBusinesses[b].city)},
                                        {"logo_url", QStringLiteral("%1/pictures/%2.png").arg(origin).arg(500 + b)}});
    }
    for (int c = 0; c < kCategoryCount; ++c) {
        // Slug example: "Food & Groceries" is lowercased, loses the ampersand ("food  groceries"),
        // has its spaces collapsed and is hyphenated to "food-groceries".
        const QString slug = QString::fromLatin1(kCategories[c][0]).toLower().remove(QLatin1Char('&')).simplified().replace(QLatin1Char(' '), QLatin1Char('-'));
        // Each category gets a single "Popular" subcategory with the id "gs-<n>-1".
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
        // The category is drawn first, then one of its three seller slots. A business listed twice
        // in a row of kSellers is drawn twice as often, as with {0, 10, 0} for groceries.
        const int c = int(random.bounded(kCategoryCount));
        const int b = kSellers[c][random.bounded(3)];
        const bool service = QLatin1String(kCategories[c][2]) == QLatin1String("SERVICE");
        // bounded(2, 400) draws 2 to 399, so prices run from 5,000 to 997,500 in steps of 2,500.
        const qint64 price = (qint64(random.bounded(2, 400)) * 2500);
        // Rules by index make some fields predictable. Every service listing whose i is divisible
        // by 3 is priced by packages. Every seventeenth listing (i = 16, 33, ...) has no image.
        // Every fourth (i = 0, 4, ...) is unrated with zero reviews, and the others are rated 3.0
        // to 5.0 to one decimal. Ids are zero-padded to four digits, so i = 0 gives "lst-0001".
        QJsonObject listing{
            {"id", QStringLiteral("lst-%1").arg(i + 1, 4, 10, QLatin1Char('0'))},
            {"name", QStringLiteral("%1 %2").arg(QLatin1String(wordsOf(c)[random.bounded(12)]), QLatin1String(thingsOf(b, c)[random.bounded(6)]))},
            {"description", QStringLiteral("Sold by %1. Quick delivery and friendly service.").arg(kBusinesses[b].name)},
            {"item_type", service ? "SERVICE" : "PRODUCT"},
            {"pricing_model", service && i % 3 == 0 ? "PACKAGES_TIER" : "FIXED"},
            {"base_price", double(price)},
            {"business_id", QStringLiteral("biz-%1").arg(b + 1)},
            {"business_name", kBusinesses[b].name},
            {"business_subdomain", kBusinesses[b].subdomain},
            {"business_currency", "NGN"},
            {"global_category_id", QStringLiteral("gc-%1").arg(c + 1)},
            {"image_url", i % 17 == 16 ? QString() : QStringLiteral("%1/pictures/%2.png").arg(origin).arg(i)},
            {"average_rating", i % 4 == 0 ? 0.0 : std::round((3.0 + random.bounded(2.0)) * 10) / 10},
            {"reviews_count", i % 4 == 0 ? 0 : int(random.bounded(1, 120))},
            {"is_favorite", false},
            // The branch it is sold from, a little way from the business's
            // centre; "distance_km" is measured from the shopper (feedPage).
            {"nearest_store_location", QJsonObject{{"city", kBusinesses[b].city},
                                                   {"state", kBusinesses[b].state},
                                                   {"country", "Nigeria"},
                                                   {"latitude", kBusinesses[b].latitude + ((i * 37) % 41 - 20) / 1000.0},
                                                   {"longitude", kBusinesses[b].longitude + ((i * 53) % 41 - 20) / 1000.0}}},
            {"distance_km", 0.0},   // set below
            {"created_at", QStringLiteral("2026-12-%1T10:00:00").arg(1 + i % 13, 2, 10, QLatin1Char('0'))},
        };
        // Every third listing, starting from i = 1, gets a gallery of three pictures numbered i,
        // 1000+i and 2000+i.
        if (i % 3 == 1)
            listing["media_urls"] = QJsonArray{QStringLiteral("%1/pictures/%2.png").arg(origin).arg(i),
                                               QStringLiteral("%1/pictures/%2.png").arg(origin).arg(1000 + i),
                                               QStringLiteral("%1/pictures/%2.png").arg(origin).arg(2000 + i)};
        // Reviews are attached exactly to the rated listings, and each of them gets the same two
        // sample reviews.
        if (i % 4 != 0)
            listing["reviews"] = QJsonArray{QJsonObject{{"user_name", "Chioma"}, {"rating", 5}, {"comment", "Great value."},
                                                        {"created_at", "2026-12-02T09:30:00Z"}},
                                            QJsonObject{{"user_name", "Tunde"}, {"rating", 3}, {"created_at", "2026-11-20T18:00:00Z"}}};
        {
            // From the default position until a feed says where the shopper is.
            const QJsonObject place = listing["nearest_store_location"].toObject();
            // The store position is the business centre shifted by ((i*37) % 41 - 20) / 1000
            // degrees of latitude, and by the same with 53 for longitude, at most 0.02° either
            // way; i = 1 gives +0.017 and -0.008. The distance is rounded to two decimals.
            listing["distance_km"] = std::round(kilometres(kDefaultLatitude, kDefaultLongitude, place["latitude"].toDouble(),
                                                           place["longitude"].toDouble()) * 100) / 100;
        }
        // The business-side category id shares its number with the global one, so "gc-3" pairs
        // with "sc-3"; storefrontPage groups listings by it.
        listing["category_id"] = QStringLiteral("sc-%1").arg(c + 1);
        // Packages exist only for PACKAGES_TIER listings: a basic one at the base price and a
        // premium one at twice that.
        if (listing["pricing_model"] == QLatin1String("PACKAGES_TIER"))
            listing["packages"] = QJsonArray{QJsonObject{{"name", "Basic"}, {"price", double(price)}},
                                             QJsonObject{{"name", "Premium"}, {"price", double(price * 2)}}};
        m_listings.append(listing);
    }
    // Sponsored entries copy listings 0, 37, 74 and 111, or fewer when the catalogue is smaller,
    // with campaign ids "ac-1" to "ac-4". They keep the default distance and an is_favorite of
    // false until marked per request.
    for (int i = 0; i < 4 && i * 37 < m_listings.size(); ++i) {
        QJsonObject s = m_listings.at(i * 37).toObject();
        s["campaign_id"] = QStringLiteral("ac-%1").arg(i + 1);
        m_sponsored.append(s);
    }
    // Featured ads copy listings 0, 53 and 106 with banner pictures 900 to 902. Unlike the
    // sponsored row, they are served as built and are never marked for favourites.
    for (int i = 0; i < 3 && i * 53 < m_listings.size(); ++i) {
        QJsonObject ad = m_listings.at(i * 53).toObject();
        ad["campaign_id"] = QStringLiteral("ac-f%1").arg(i + 1);
        ad["banner_image_url"] = QStringLiteral("%1/pictures/%2.png").arg(origin).arg(900 + i);
        m_featured.append(ad);
    }
}

// Filters every listing in construction order, then sorts the matches and slices one page. The
// returned copies carry the distance from this request's shopper, while the stored listings keep
// the default one.
QJsonObject DemoCatalogue::feedPage(const QMap<QString, QString>& query, const QSet<QString>& favorites) const
{
    const QString search = query.value(QStringLiteral("search")).simplified();
    const QString type = query.value(QStringLiteral("item_type"));
    const QString category = query.value(QStringLiteral("global_category_id"));
    // The shopper's position (else the default one) and region filters.
    bool hasLat = false, hasLng = false;
    const double lat = query.value(QStringLiteral("lat")).toDouble(&hasLat);
    const double lng = query.value(QStringLiteral("lng")).toDouble(&hasLng);
    // Both coordinates must parse and be finite to count; otherwise every distance is measured
    // from the default position.
    const bool positioned = hasLat && hasLng && std::isfinite(lat) && std::isfinite(lng);
    bool hasRadius = false;
    // A radius filters only when it parses and is above zero, so "0" or a negative value means no
    // limit.
    const double radius = query.value(QStringLiteral("max_distance_km")).toDouble(&hasRadius);
    // An absent or blank region value matches every place; a given one must equal the place's
    // field, ignoring case.
    const auto matches = [&query](const QJsonObject& place, const char* key) {
        const QString wanted = query.value(QLatin1String(key)).trimmed();
        return wanted.isEmpty() || place.value(QLatin1String(key)).toString().compare(wanted, Qt::CaseInsensitive) == 0;
    };
    QList<QJsonObject> found;
    for (const auto& v : m_listings) {
        QJsonObject l = v.toObject();
        // A search finds the listings whose title or category says it.
        if (!search.isEmpty()) {
            // The category number is the part of the id after the hyphen, so "gc-3" gives 3 and
            // index 2. The clamp keeps any other number inside the table.
            const int c = std::clamp(l["global_category_id"].toString().section(u'-', 1).toInt(), 1, kCategoryCount) - 1;
            if (!saysWord(l["name"].toString(), search) && !saysWord(QLatin1String(kCategories[c][0]), search))
                continue;
        }
        // A type of "STORE" filters nothing here, so it returns the same listings as no type at
        // all.
        if (!type.isEmpty() && type != QLatin1String("STORE") && l["item_type"].toString() != type)
            continue;
        if (!category.isEmpty() && l["global_category_id"].toString() != category)
            continue;
        const QJsonObject place = l["nearest_store_location"].toObject();
        if (!matches(place, "country") || !matches(place, "state") || !matches(place, "city"))
            continue;
        const double km = kilometres(positioned ? lat : kDefaultLatitude, positioned ? lng : kDefaultLongitude,
                                     place["latitude"].toDouble(), place["longitude"].toDouble());
        if (hasRadius && radius > 0 && km > radius)
            continue;
        l["distance_km"] = std::round(km * 100) / 100;
        found.append(l);
    }
    const QString sort = query.value(QStringLiteral("sort_by"));
    // Builds a comparator on a numeric field. Stable sorting keeps construction order among equal
    // values, and an unknown or missing sort_by leaves that order untouched.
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
    // Example: 30 matches with the default limit of 12 give 3 pages, and page 3 holds matches 24
    // to 29. A page past the end returns empty data with the requested page number, and an empty
    // result still reports 1 page.
    const int limit = std::clamp(query.value(QStringLiteral("limit"), QStringLiteral("12")).toInt(), 1, 100);
    const int page = std::max(1, query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
    const int pages = std::max(1, int((found.size() + limit - 1) / limit));
    QJsonArray data;
    for (qsizetype i = qsizetype(page - 1) * limit; i < found.size() && i < qsizetype(page) * limit; ++i)
        data.append(marked(found.at(i), favorites));
    return {{"status", "success"}, {"data", data}, {"total", int(found.size())}, {"pages", pages}, {"page", page}};
}

// Matches a case-insensitive substring of the business name after trimming; an empty or blank text
// matches every business.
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
        // A business is found by subdomain or by id, so "biz-1" reaches the same store as its
        // subdomain.
        if (b["subdomain"].toString() == slug || b["id"].toString() == slug)
            business = b;
    }
    if (business.isEmpty())
        return {{"status", "error"}, {"message", "Business not found"}};
    const int page = std::max(1, query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
    const int limit = std::clamp(query.value(QStringLiteral("limit"), QStringLiteral("20")).toInt(), 1, 100);
    QJsonArray own;
    // Keyed by the listing's "sc-" id, so each category appears once. QMap orders its keys as
    // strings, so "sc-10" comes before "sc-2".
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
    // Pages the business's own listings the same way feedPage pages the feed, but with a default
    // limit of 20; a page past the end gives an empty list.
    for (int i = (page - 1) * limit; i < std::min<int>(int(own.size()), page * limit); ++i)
        slice.append(marked(own.at(i).toObject(), favorites));
    // The rating, review count and settings are the same for every business.
    business["average_rating"] = 4.6;
    business["reviews_count"] = 87;
    // Replacing "/5" with "/7" turns logo picture 503 into banner picture 703.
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
    // The handlers share this table through the pointer, so it lives as long as the last handler
    // that holds it. The handlers also capture this, and the catalogue must outlive them.
    auto favorites = std::make_shared<Favorites>();
    backend.on("GET", QStringLiteral("/api/health/app-version"), 200, "{}");
    backend.on("GET", QStringLiteral("/api/marketplace/feed"), [this, favorites](const RecordedRequest& r) {
        return FakeResponse::json(json(feedPage(r.query, favorites->of(r))));
    });
    backend.on("GET", QStringLiteral("/api/marketplace/feed/sponsored"), [this, favorites](const RecordedRequest& r) {
        return FakeResponse::json(json(success(marked(m_sponsored, favorites->of(r)))));
    });
    // Featured ads and categories are serialised once here, so these responses stay fixed for the
    // backend's lifetime.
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
    // Posting an id that is not yet a favourite adds it, and posting it again removes it; the
    // answer reports the new state. The user's set is created on that user's first post.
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
    // Catch-all for paths the fixed routes above do not cover, tried in the order below; anything
    // left unmatched gets a JSON 404.
    backend.onAnything([this, favorites](const RecordedRequest& r) {
        // Storefronts: the business, its categories and a page of its listings.
        static const QString store = QStringLiteral("/api/marketplace/business/");
        if (r.method == u"GET" && r.path.startsWith(store))
            return FakeResponse::json(json(storefrontPage(r.path.mid(store.size()), r.query, favorites->of(r))));
        // Pictures, listing pages and ad clicks.
        static const QString listing = QStringLiteral("/api/marketplace/listing/");
        // Listing pages answer any method, not only GET, and the id is the rest of the path after
        // the prefix.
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
        // The picture number is the name before the first dot, so "/pictures/12.png" gives 12. A
        // name that is not a number leaves ok false and falls through to the 404.
        const int n = r.path.startsWith(prefix) ? r.path.mid(prefix.size()).section(u'.', 0, 0).toInt(&ok) : 0;
        if (ok) {
            FakeResponse answer{200, GeneratedPictures::png(n)};
            answer.contentType = QStringLiteral("image/png");
            return answer;
        }
        return FakeResponse::json(404, R"({"status":"error","message":"Not available in the demo"})");
    });
}
