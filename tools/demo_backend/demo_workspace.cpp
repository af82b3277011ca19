/*
 * Simulates the business side of the demo backend in memory. The constructor generates two sample
 * businesses from fixed seeds: catalogue, branches, staff, suppliers, ledger, settings, customers
 * and 74 sales each. install() then registers route groups whose handlers share one State through
 * a shared_ptr. Most routes go through memberRoute, which reads the token, checks that the caller
 * belongs to the business it names, and runs the handler under State's mutex. Every row carries a
 * change stamp that delta pulls compare with the caller's cursor. Businesses created at run time
 * live in a separate static with its own lock.
 */
#include "demo_workspace.h"

#include "demo_tokens.h"
#include "fake_backend.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <algorithm>
#include <optional>
#include <QJsonDocument>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>
#include <functional>
#include <list>
#include <mutex>

namespace {

using Business = DemoWorkspace::Business;
using Member = DemoWorkspace::Member;

// One day in milliseconds, used to count sample times back from `start`.
constexpr qint64 kDayMs = 24LL * 3600 * 1000;
// Token lifetimes in seconds, handed to makeJwtExpiringIn together with the current second.
constexpr qint64 kAccessLifetime = 86400;        // a day
constexpr qint64 kRefreshLifetime = 7 * 86400;   // a week

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
FakeResponse reply(const QJsonObject& o, int status = 200)
{
    return FakeResponse::json(status, compact(o));
}
FakeResponse success(const QJsonValue& data, int status = 200)
{
    return reply({{"status", "success"}, {"data", data}}, status);
}
FakeResponse failure(int status, const QString& message)
{
    return reply({{"status", "error"}, {"message", message}}, status);
}
// A missing or unreadable body gives an empty object, which the routes treat as "nothing sent".
QJsonObject bodyOf(const RecordedRequest& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// Times leave in UTC with their zone, so that every reader takes them alike.
QString iso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}
// A time sent by the program; one without a zone is read in `zoneless`.
// -1 when it cannot be read.
qint64 parseTime(const QString& text, Qt::TimeSpec zoneless)
{
    // The text is parsed once for validity and separately inspected for a zone, because Qt gives a
    // zoneless ISO time the local spec whatever `zoneless` asks for.
    QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
    if (!t.isValid())
        return -1;
    const QString s = text.trimmed();
    // The first 19 characters, "yyyy-MM-ddTHH:mm:ss", contain the date's '-' signs, so the zone
    // search starts after them. "…T10:00:00+01:00" and "…T10:00:00Z" count as zoned;
    // "…T10:00:00.500" does not, and is read in `zoneless`.
    const bool zoned = s.endsWith(QLatin1Char('Z')) || s.mid(19).contains(QLatin1Char('+'))
                       || s.mid(19).contains(QLatin1Char('-'));
    // setTimeSpec keeps the wall-clock fields and changes only how they are placed. 10:00 read as
    // UTC and 10:00 read as local time give different instants.
    if (!zoned)
        t.setTimeSpec(zoneless);
    return t.toMSecsSinceEpoch();
}

const QList<Business>& businessList()
{
    // Each sample's id, name, subdomain, currency and VAT percentage; the VAT is what sales add on
    // top of their subtotal. Built once, as a function-local static.
    static const QList<Business> list{
        {QStringLiteral("ws-ada"), QStringLiteral("Ada's Corner Store"), QStringLiteral("adascorner"),
         QStringLiteral("NGN"), 7.5},
        {QStringLiteral("ws-accra"), QStringLiteral("Accra Fresh Mart"), QStringLiteral("accrafresh"),
         QStringLiteral("GHS"), 15.0},
    };
    return list;
}

const QList<Member>& memberList()
{
    const QString a = businessList()[0].id;
    const QString b = businessList()[1].id;
    // The fixed demo accounts: e-mail, user id, names, then memberships. The first member is ADMIN
    // of both samples. Each member's first membership is the business that sign-in opens.
    static const QList<Member> list{
        {"admin@vendrova.test", "u-admin", "Ada", "Okafor", {{a, "ADMIN"}, {b, "ADMIN"}}},
        {"cashier@vendrova.test", "u-cashier", "Bisi", "Adeyemi", {{a, "CASHIER"}}},
        {"stock@vendrova.test", "u-stock", "Chidi", "Nwosu", {{a, "INVENTORY_MANAGER"}}},
        {"rep@vendrova.test", "u-rep", "Dayo", "Bello", {{a, "SALES_REP"}}},
        {"cashier.gh@vendrova.test", "u-cashier-gh", "Kofi", "Mensah", {{b, "CASHIER"}}},
        {"stock.gh@vendrova.test", "u-stock-gh", "Ama", "Owusu", {{b, "INVENTORY_MANAGER"}}},
        {"rep.gh@vendrova.test", "u-rep-gh", "Yaw", "Boateng", {{b, "SALES_REP"}}},
    };
    return list;
}

// The businesses created while the demo runs ("Create store") and their
// members: each creator is its ADMIN. Guarded by their own lock; a node of
// the list never moves, so a pointer to a business stays good.
struct Created {
    std::mutex mutex;
    std::list<Business> businesses;
    QHash<QString, QList<DemoWorkspace::Membership>> memberships;   // user id -> memberships
};
Created& created()
{
    static Created c;
    return c;
}

// The samples are immutable, so they are searched without a lock; created businesses are searched
// under their lock. The pointer returned is used after that lock is released.
const Business* businessById(const QString& id)
{
    for (const Business& b : businessList())
        if (b.id == id)
            return &b;
    std::lock_guard lock(created().mutex);
    for (const Business& b : created().businesses)
        if (b.id == id)
            return &b;
    return nullptr;
}
// Searches only the fixed accounts. A user who only created a business is not a Member, so
// claimsFor names that user as a shopper.
const Member* memberById(const QString& id)
{
    for (const Member& m : memberList())
        if (m.userId == id)
            return &m;
    return nullptr;
}
QString roleOf(const Member& m, const QString& businessId)
{
    for (const auto& ms : m.memberships)
        if (ms.businessId == businessId)
            return ms.role;
    return {};
}
// Every business the user belongs to: a demo member's, then those the
// user created.
QList<DemoWorkspace::Membership> membershipsOf(const QString& userId)
{
    // A fixed member who also created a business gets both sets: the fixed memberships first, then
    // the created ones.
    QList<DemoWorkspace::Membership> out;
    if (const Member* m = memberById(userId))
        out = m->memberships;
    std::lock_guard lock(created().mutex);
    out += created().memberships.value(userId);
    return out;
}
// The user's role in the business; empty for someone who is not a member.
QString roleIn(const QString& userId, const QString& businessId)
{
    // The first match wins. membershipsOf takes created()'s lock, so a caller that already holds
    // State's mutex takes that lock inside it.
    for (const auto& ms : membershipsOf(userId))
        if (ms.businessId == businessId)
            return ms.role;
    return {};
}

// What each business sells: six departments of six products (the first
// three of the first subcategory), in eight brands.
struct Department {
    const char* name;
    // Products 0 to 2 of a department go to its first subcategory and products 3 to 5 to its
    // second, through p / 3 + 1 in generateBusiness.
    const char* subcategories[2];
    const char* products[6];
    // The bounds of a listing's random price before it is rounded to the currency's step.
    double minPrice, maxPrice;   // major units
    // Also names the one marketplace subcategory a listing gets, "gs-<n>-1".
    int globalCategory;          // the marketplace category ("gc-<n>")
};

// Indexed by i % 6 in generateBusiness, so consecutive listings cycle through the six departments.
const Department kAdaDepartments[6] = {
    {"Groceries", {"Grains & Flour", "Oils & Spices"},
     {"Long grain rice 5kg", "Semolina 1kg", "Garri 2kg", "Vegetable oil 1L", "Tomato paste 400g", "Seasoning cubes (50)"},
     800, 15000, 1},
    {"Drinks", {"Soft Drinks", "Water & Juice"},
     {"Cola 50cl", "Malt drink 33cl", "Energy drink 25cl", "Table water 75cl", "Orange juice 1L", "Bottled tea 50cl"},
     150, 2500, 12},
    {"Toiletries", {"Soap & Bath", "Oral & Personal Care"},
     {"Bathing soap 150g", "Body lotion 400ml", "Shampoo 250ml", "Toothpaste 140g", "Toothbrush (2)", "Deodorant 150ml"},
     300, 6000, 10},
    {"Household", {"Cleaning", "Kitchen"},
     {"Detergent 900g", "Bleach 1L", "Insecticide spray", "Dishwashing liquid 750ml", "Tissue paper (4)", "Foil paper 8m"},
     400, 5000, 1},
    {"Phone Accessories", {"Chargers & Cables", "Audio & Cases"},
     {"USB-C cable 1m", "Fast charger 20W", "Power bank 10000mAh", "Earphones", "Phone case", "Screen protector"},
     1000, 25000, 2},
    {"Stationery", {"Writing", "Paper & Desk"},
     {"Ballpoint pens (10)", "Pencils (12)", "Glue stick", "Exercise book (20 leaves)", "A4 paper ream", "Calculator"},
     100, 9000, 9},
};
const Department kAccraDepartments[6] = {
    {"Fresh Produce", {"Vegetables", "Fruit"},
     {"Tomatoes 1kg", "Onions 1kg", "Garden eggs 1kg", "Plantain (bunch)", "Pineapple", "Pawpaw"}, 5, 60, 1},
    {"Pantry", {"Grains & Oils", "Canned & Sauces"},
     {"Jasmine rice 5kg", "Gari 2kg", "Palm oil 1L", "Sardines 125g", "Corned beef 340g", "Shito 300g"}, 8, 250, 1},
    {"Beverages", {"Tea & Cocoa", "Soft Drinks"},
     {"Cocoa drink 400g", "Green tea (25)", "Sobolo 50cl", "Malt 33cl", "Mineral water 1.5L", "Fruit juice 1L"}, 4, 90, 12},
    {"Bakery", {"Bread", "Pastries"},
     {"Sugar bread loaf", "Tea bread", "Rock buns (4)", "Meat pie", "Doughnuts (6)", "Plantain chips 200g"}, 3, 40, 12},
    {"Personal Care", {"Soap & Body", "Hair & Care"},
     {"Shea butter soap", "Black soap 200g", "Body cream 400ml", "Hair cream 250ml", "Toothpaste 100g", "Sanitary pads (10)"},
     6, 80, 10},
    {"Home", {"Cleaning", "Kitchen"},
     {"Washing powder 1kg", "Bleach 1L", "Sponges (3)", "Matches (10)", "Charcoal bag", "Candles (6)"}, 3, 120, 1},
};
// Indexed by (i / 36) % 8, so each brand covers 36 consecutive listings. Ada's 240 listings reach
// brand 6 and Accra's 160 reach brand 4.
const char* const kAdaBrands[8] = {"Golden", "Mama's", "Eko", "Royal", "Sunny", "Prime", "Naija Best", "Lagoon"};
const char* const kAccraBrands[8] = {"Kumasi", "Golden Tree", "Osu", "Adinkra", "Volta", "Sunrise", "Akwaaba", "Coast"};

// The country, state and city ids match those in the geography route's table (Lagos 306 with city
// 76790, Greater Accra 48 with 30001), so a branch resolves in those look-ups.
struct Place {
    const char* name;
    const char* address;
    const char* formatted;
    double latitude, longitude;
    const char* phone;
    // The place in the geography look-ups' ids and names.
    int countryId, stateId, cityId;
    const char* country;
    const char* state;
    const char* city;
};
const Place kAdaPlaces[2] = {
    {"Yaba Shop", "12 Herbert Macaulay Way", "12 Herbert Macaulay Way, Yaba, Lagos, Nigeria", 6.5095, 3.3711,
     "+2348031234567", 161, 306, 76790, "Nigeria", "Lagos", "Lagos"},
    {"Lekki Branch", "3 Admiralty Way", "3 Admiralty Way, Lekki Phase 1, Lagos, Nigeria", 6.4474, 3.4723, "+2348098765432",
     161, 306, 76820, "Nigeria", "Lagos", "Lekki"},
};
const Place kAccraPlaces[2] = {
    {"Osu Shop", "21 Oxford Street", "21 Oxford Street, Osu, Accra, Ghana", 5.5560, -0.1826, "+233244123456", 83, 48,
     30001, "Ghana", "Greater Accra", "Accra"},
    {"Tema Depot", "Community 1 Market Road", "Community 1 Market Road, Tema, Ghana", 5.6698, -0.0166, "+233209876543",
     83, 48, 30002, "Ghana", "Greater Accra", "Tema"},
};
// Each supplier with its own phone and address.
struct Supplier {
    const char* name;
    const char* phone;
    const char* address;
};
const Supplier kAdaSuppliers[3] = {
    {"Dangote Distributors", "+2348052011400", "Plot 5 Oba Akran Avenue, Ikeja, Lagos, Nigeria"},
    {"Lagos Wholesale Hub", "+2348063177215", "14 Idumota Market Road, Lagos Island, Lagos, Nigeria"},
    {"TechLink Imports", "+2347014429903", "7 Otigba Street, Computer Village, Ikeja, Lagos, Nigeria"},
};
const Supplier kAccraSuppliers[3] = {
    {"Makola Wholesale", "+233245118820", "Kojo Thompson Road, Makola, Accra, Ghana"},
    {"Kasapreko Supplies", "+233208334417", "Spintex Road, Baatsona, Accra, Ghana"},
    {"Tema Port Traders", "+233275560912", "Harbour Road, Community 1, Tema, Ghana"},
};
// Indexed by k in generateBusiness. The business quotes use the first six names as their
// customers.
const char* const kAdaCustomers[10] = {"Chioma Eze", "Tunde Bakare", "Ngozi Obi", "Emeka Umeh", "Funke Ade",
                                       "Segun Alabi", "Halima Musa", "Ifeanyi Okeke", "Kemi Ojo", "Uche Nnaji"};
const char* const kAccraCustomers[10] = {"Akosua Asante", "Kwame Darko", "Efua Mensah", "Kojo Appiah", "Abena Owusu",
                                         "Yaa Asantewaa", "Kwesi Arthur", "Adwoa Boateng", "Kofi Annan Jr", "Esi Quaye"};

// The permissions each role is given: the presets the staff dialogs tick.
QJsonArray permissionsOf(const QString& role)
{
    // An unknown role, the empty one included, falls through to an empty permission list.
    if (role == QLatin1String("ADMIN"))
        return {"pos", "inventory", "suppliers", "sales", "salesrep", "quotes", "settings"};
    if (role == QLatin1String("CASHIER"))
        return {"pos", "quotes"};
    if (role == QLatin1String("INVENTORY_MANAGER"))
        return {"inventory", "suppliers"};
    if (role == QLatin1String("SALES_REP"))
        return {"salesrep", "quotes"};
    return {};
}

// A shopper's name from the e-mail: "ann.smith@example.org" is Ann Smith,
// "someone@example.org" Someone.
QPair<QString, QString> nameOfEmail(const QString& email)
{
    static const QRegularExpression separators(QStringLiteral("[^\\p{L}]+"));
    QStringList words = email.section(QLatin1Char('@'), 0, 0).split(separators, Qt::SkipEmptyParts);
    for (QString& w : words)
        w = w.left(1).toUpper() + w.mid(1).toLower();
    if (words.isEmpty())
        words << QStringLiteral("Shopper");
    // The first word becomes the first name, and the remaining words, joined by spaces, become the
    // last name.
    return {words.first(), words.mid(1).join(QLatin1Char(' '))};
}

// A registered marketplace user a business may link as its customer.
struct Shopper {
    const char* id;
    const char* name;
    const char* email;
    const char* phone;
};
// The last entry is the demo shopper. Its e-mail is also claimsFor's fallback address, and
// shopperIdOf maps that e-mail back to "demo-user".
const Shopper kShoppers[4] = {
    {"u-shopper-1", "Zainab Lawal", "zainab@vendrova.test", "+2348011112222"},
    {"u-shopper-2", "Femi Cole", "femi@vendrova.test", "+2348033334444"},
    {"u-shopper-3", "Esi Badu", "esi@vendrova.test", "+233241112222"},
    {"demo-user", "Demo Shopper", "demo@vendrova.test", "+2348000000000"},
};

// The user id of a shopper's e-mail (trimmed, lower-case): a registered
// shopper's own, else one derived from the e-mail alone, so each e-mail is
// its own user (its favourites, cart and orders) and keeps its id when the
// demo starts again.
QString shopperIdOf(const QString& email)
{
    // The comparison is exact; the login route trims and lower-cases the e-mail before calling.
    for (const Shopper& u : kShoppers)
        if (email == QLatin1String(u.email))
            return QString::fromLatin1(u.id);
    // SHA-256 is deterministic, so the same e-mail gets the same id in every run. 8 bytes give 16
    // hex characters after "u-shopper-".
    const QByteArray digest = QCryptographicHash::hash(email.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("u-shopper-") + QString::fromLatin1(digest.left(8).toHex());
}
const Shopper* shopperById(const QString& id)
{
    for (const Shopper& u : kShoppers)
        if (id == QLatin1String(u.id))
            return &u;
    return nullptr;
}

// The delta entities, in the pull's order, and the tables the program
// writes through the generic record routes.
const QStringList kDeltaPaths{"categories", "subcategories", "listings",        "locations",
                              "staff",      "suppliers",     "inventory/ledger", "business/settings/sync"};
// Tables that take POST, PUT and DELETE. The ledger and the settings are not listed, so they
// change only through the sync push and the settings route.
const QStringList kRecordTables{"categories", "subcategories", "listings", "locations", "staff", "suppliers",
                                "business-customers"};

} // namespace

// Weights 1 and 3 alternate from the left. For "615123400001" the sum is 6+3+5+3+2+9+4+0+0+0+0+3 =
// 35, and (10 − 5) % 10 = 5. The outer % 10 turns a sum ending in 0 into check digit 0 rather than
// 10.
int DemoWorkspace::ean13CheckDigit(const QString& first12)
{
    int sum = 0;
    for (int i = 0; i < 12 && i < first12.size(); ++i)
        sum += first12.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

const QList<DemoWorkspace::Member>& DemoWorkspace::members() { return memberList(); }
bool DemoWorkspace::isSample(const QString& businessId)
{
    for (const Business& b : businessList())
        if (b.id == businessId)
            return true;
    return false;
}

// Copied under the lock, so the caller gets a snapshot: the samples first, then created businesses
// in the order they were made.
QList<DemoWorkspace::Business> DemoWorkspace::businesses()
{
    QList<Business> out = businessList();
    std::lock_guard lock(created().mutex);
    out.append(QList<Business>(created().businesses.cbegin(), created().businesses.cend()));
    return out;
}

struct DemoWorkspace::State {
    struct Row {
        QJsonObject data;
        qint64 stamp = 0;   // when it last changed (ms): what the delta compares
    };
    std::mutex mutex;
    // The backend's base URL, put in front of picture and media paths. It must be set before
    // generate(), because the listing, logo and banner URLs embed it.
    QString origin;
    // When generation ran. Every sample time is counted back from it.
    qint64 start = 0;
    // Entity path (or "business-customers") -> id -> row. Every row carries
    // its "business_id"; the settings rows are keyed by the business id.
    QHash<QString, QMap<QString, Row>> tables;
    // Sales by business, oldest first, each a sub-order object as the sales
    // route answers it.
    QHash<QString, QList<QJsonObject>> sales;
    QHash<QString, qint64> saleStamps;   // sub-order id -> created (ms)
    // The business each user's next refreshed token belongs to.
    QHash<QString, QString> currentBusiness;
    // The referral code of each sales rep, by staff id.
    QHash<QString, QString> affiliateCodes;
    // Quote requests by business (newest first), and the commission paid
    // out to each sales rep (staff id -> minor units).
    QHash<QString, QList<QJsonObject>> quotes;
    // Payouts to each sales rep (staff id -> when and how much), oldest first.
    QHash<QString, QList<QPair<qint64, qint64>>> payouts;
    // The wholesale portal of each business (its key, switch, minimum and
    // terms), made at its first request.
    QHash<QString, QJsonObject> wholesale;
    // Uploaded media: content type and bytes, served at "/media/<index>".
    QList<QPair<QString, QByteArray>> media;
    // Shared by newId and the wholesale tokens, so both draw from one sequence. After three
    // earlier draws, newId("rec") gives "rec-000004".
    quint64 counter = 0;
    // The business's active orders, as its "Orders" has them, and a
    // payment from its revenue wallet (set before install).
    DemoWorkspace::ActiveOrders activeOrders;
    DemoWorkspace::WalletPayment payFromWallet;

    qint64 now() const { return QDateTime::currentMSecsSinceEpoch(); }
    QString newId(const char* prefix) { return QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(++counter, 6, 10, QLatin1Char('0')); }

    // Replaces any row with the same id in that table. The key is taken from the row's own "id".
    void put(const QString& table, const QJsonObject& row, qint64 stamp)
    {
        tables[table].insert(row.value("id").toString(), Row{row, stamp});
    }
    // A null or absent deleted_at counts as live. The copies come in id order, because QMap is
    // sorted by key.
    QList<QJsonObject> rowsOf(const QString& table, const QString& businessId, bool withDeleted = false) const
    {
        QList<QJsonObject> out;
        for (const Row& r : tables.value(table))
            if (r.data.value("business_id").toString() == businessId
                && (withDeleted || r.data.value("deleted_at").isNull() || r.data.value("deleted_at").isUndefined()))
                out.append(r.data);
        return out;
    }
    // A row of another business is not found, so an id from another business behaves as missing.
    // The pointer leads into the table and is used while the caller holds the lock.
    Row* find(const QString& table, const QString& id, const QString& businessId)
    {
        auto t = tables.find(table);
        if (t == tables.end())
            return nullptr;
        auto it = t->find(id);
        if (it == t->end() || it->data.value("business_id").toString() != businessId)
            return nullptr;
        return &*it;
    }
    // Returns the first staff row for the user and business, including deleted rows, or empty when
    // the user has no row there.
    QString staffIdOf(const QString& userId, const QString& businessId) const
    {
        for (const Row& r : tables.value("staff"))
            if (r.data.value("user_id").toString() == userId && r.data.value("business_id").toString() == businessId)
                return r.data.value("id").toString();
        return {};
    }

    void generate();
    void generateBusiness(const Business& b, const Department* departments, const char* const* brands,
                          const Place* places, const Supplier* suppliers, const char* const* customers, int listings,
                          const QString& gs1Prefix, int pictureBase, quint32 seed);
    QJsonObject recordSale(const Business& b, const QString& orderId, const QString& subOrderId, const QString& orderNum,
                           qint64 created, const QJsonArray& lines, qint64 total, const QString& customerId,
                           const QString& voucher, const QString& affiliateCode, const QString& paymentMethod);

    // Tokens.
    // A shopper who is not one of the registered ones is known by the
    // e-mail signed in with (`email`), which the tokens carry.
    QJsonObject claimsFor(const QString& userId, const QString& businessId, const QString& email = {}) const;
    QString accessToken(const QString& userId, const QString& businessId, const QString& email = {}) const
    {
        return makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), kAccessLifetime,
                                 claimsFor(userId, businessId, email));
    }
    // Carries no business. The refresh route takes the business from currentBusiness, so a switch
    // made after sign-in survives a refresh.
    QString refreshToken(const QString& userId, const QString& email = {}) const
    {
        QJsonObject claims{{"sub", userId}, {"token_type", "refresh"}};
        if (!email.isEmpty())
            claims["user_email"] = email;
        return makeJwtExpiringIn(QDateTime::currentSecsSinceEpoch(), kRefreshLifetime, claims);
    }

    QList<DemoWorkspace::CommissionEntry> commissionOf(const QString& staffId, const QString& businessId) const;
    // Credits minus payouts, never below 0. Sales earning 1200 and 800 with one payout of 1500
    // leave 500 unpaid.
    qint64 unpaidCommission(const QString& staffId, const QString& businessId) const
    {
        qint64 balance = 0;
        for (const auto& e : commissionOf(staffId, businessId))
            balance += e.credit ? e.amount : -e.amount;
        return std::max<qint64>(0, balance);
    }

    QJsonObject dashboard(const QString& businessId, const QString& userId) const;
    // `repCode`: the caller is a sales rep with this code (possibly empty).
    QJsonObject salesAnswer(const QString& businessId, qint64 from, qint64 to, int page, int limit,
                            const std::optional<QString>& repCode = std::nullopt) const;
};

// Names come from a fixed member, else from a registered shopper, else from the e-mail (the demo
// shopper's address when none is given). Business claims are added only when the user has a role
// in that business, so an empty or foreign business id gives a token without them.
QJsonObject DemoWorkspace::State::claimsFor(const QString& userId, const QString& businessId, const QString& email) const
{
    QJsonObject claims{{"sub", userId}};
    const Member* m = memberById(userId);
    if (m) {
        claims["user_name"] = m->firstName + QLatin1Char(' ') + m->lastName;
        claims["user_email"] = m->email;
        claims["first_name"] = m->firstName;
        claims["last_name"] = m->lastName;
    } else if (const Shopper* u = shopperById(userId)) {
        const QString name = QString::fromUtf8(u->name);
        claims["user_name"] = name;
        claims["user_email"] = QString::fromLatin1(u->email);
        claims["first_name"] = name.section(QLatin1Char(' '), 0, 0);
        claims["last_name"] = name.section(QLatin1Char(' '), 1);
    } else {
        const QString address = email.isEmpty() ? QStringLiteral("demo@vendrova.test") : email;
        const auto [first, last] = nameOfEmail(address);
        claims["user_name"] = last.isEmpty() ? first : first + QLatin1Char(' ') + last;
        claims["user_email"] = address;
        claims["first_name"] = first;
        claims["last_name"] = last;
    }
    const Business* b = businessById(businessId);
    if (b && !roleIn(userId, businessId).isEmpty()) {
        claims["business_id"] = b->id;
        claims["business_name"] = b->name;
        claims["role"] = roleIn(userId, businessId);
        claims["currency"] = b->currency;
    }
    return claims;
}

void DemoWorkspace::State::generate()
{
    // `start` is set first, because every time in both samples is counted back from it. The fixed
    // seeds give the same catalogue, prices and sales in every run. Listing i gets picture
    // pictureBase + i, the logo gets pictureBase − 1 and the banner pictureBase − 2.
    start = QDateTime::currentMSecsSinceEpoch();
    generateBusiness(businessList()[0], kAdaDepartments, kAdaBrands, kAdaPlaces, kAdaSuppliers, kAdaCustomers, 240,
                     QStringLiteral("6151234"), 4000, 615);
    generateBusiness(businessList()[1], kAccraDepartments, kAccraBrands, kAccraPlaces, kAccraSuppliers, kAccraCustomers,
                     160, QStringLiteral("6035678"), 5000, 603);
}

void DemoWorkspace::State::generateBusiness(const Business& b, const Department* departments, const char* const* brands,
                                             const Place* places, const Supplier* suppliers,
                                             const char* const* customers, int listingCount, const QString& gs1Prefix,
                                             int pictureBase, quint32 seed)
{
    // The order of draws matters: adding or moving one draw changes every value drawn after it.
    QRandomGenerator random(seed);
    // "adascorner" gives "ada" and "accrafresh" gives "acc". The tag is the prefix of every id
    // made here, as in "ada-cat-1".
    const QString tag = b.subdomain.left(3);
    const auto created = [this](int daysAgo) { return start - qint64(daysAgo) * kDayMs; };

    // Departments and their subcategories.
    for (int c = 0; c < 6; ++c) {
        const QString categoryId = QStringLiteral("%1-cat-%2").arg(tag).arg(c + 1);
        const QString name = QLatin1String(departments[c].name);
        // The slug drops " & " and hyphenates spaces: "Grains & Flour" becomes "grains-flour" and
        // "Phone Accessories" becomes "phone-accessories".
        put("categories",
            {{"id", categoryId}, {"business_id", b.id}, {"name", name},
             {"slug", name.toLower().replace(QLatin1String(" & "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-'))},
             {"deleted_at", QJsonValue::Null}, {"created_at", iso(created(60))}, {"updated_at", iso(created(60))}},
            created(60));
        for (int s = 0; s < 2; ++s) {
            const QString subName = QLatin1String(departments[c].subcategories[s]);
            put("subcategories",
                {{"id", QStringLiteral("%1-sub-%2-%3").arg(tag).arg(c + 1).arg(s + 1)}, {"business_id", b.id},
                 {"category_id", categoryId}, {"name", subName},
                 {"slug", subName.toLower().replace(QLatin1String(" & "), QLatin1String("-")).replace(QLatin1Char(' '), QLatin1Char('-'))},
                 {"deleted_at", QJsonValue::Null}, {"created_at", iso(created(60))}, {"updated_at", iso(created(60))}},
                created(60));
        }
    }

    // Branches: the first is the primary one.
    QStringList locationIds;
    for (int p = 0; p < 2; ++p) {
        const QString id = QStringLiteral("%1-loc-%2").arg(tag).arg(p + 1);
        locationIds << id;
        put("locations",
            {{"id", id}, {"business_id", b.id}, {"name", places[p].name}, {"address", places[p].address},
             {"formatted_address", places[p].formatted}, {"latitude", places[p].latitude},
             {"longitude", places[p].longitude}, {"phone", places[p].phone}, {"is_primary", p == 0},
             {"is_default", p == 0}, {"country_id", places[p].countryId}, {"country", places[p].country},
             {"state_id", places[p].stateId}, {"state", places[p].state}, {"city_id", places[p].cityId},
             {"city", places[p].city},
             {"deleted_at", QJsonValue::Null}, {"created_at", iso(created(90))}, {"updated_at", iso(created(90))}},
            created(90));
    }

    // The members as staff; the stock manager recorded half of the opening
    // restocks (the restock history names them).
    QString stockStaffId;
    int staffCount = 0;
    for (const Member& m : memberList()) {
        const QString role = roleOf(m, b.id);
        if (role.isEmpty())
            continue;
        // The user id without its first two characters: "u-admin" gives "ada-staff-admin".
        const QString id = QStringLiteral("%1-staff-%2").arg(tag, m.userId.mid(2));
        if (role == QLatin1String("INVENTORY_MANAGER"))
            stockStaffId = id;
        // staffCount counts only this business's members, so the phone numbers restart per
        // business: Ada's first member gets "+2348030000001".
        put("staff",
            {{"id", id}, {"user_id", m.userId}, {"business_id", b.id}, {"role", role}, {"permissions", permissionsOf(role)},
             {"user_name", m.firstName + QLatin1Char(' ') + m.lastName}, {"user_email", m.email},
             // Each member's own number.
             {"user_phone", QStringLiteral("%1%2").arg(b.currency == QLatin1String("GHS") ? "+23324000000" : "+234803000000")
                                .arg(++staffCount)},
             {"invite_status", "ACCEPTED"}, {"is_active", true}, {"deleted_at", QJsonValue::Null},
             {"created_at", iso(created(80))}, {"updated_at", iso(created(80))}},
            created(80));
        // Dayo gives "DAYO10". Referred sales carry this code, and the commission, dashboard and
        // payout lookups find it by staff id.
        if (role == QLatin1String("SALES_REP"))
            affiliateCodes.insert(id, m.firstName.toUpper() + QStringLiteral("10"));
    }

    QStringList supplierIds;
    for (int s = 0; s < 3; ++s) {
        const QString id = QStringLiteral("%1-sup-%2").arg(tag).arg(s + 1);
        supplierIds << id;
        const QString slug = QString::fromLatin1(suppliers[s].name).toLower().remove(QLatin1Char(' '));
        put("suppliers",
            {{"id", id}, {"business_id", b.id}, {"supplier_business_id", QJsonValue::Null}, {"name", suppliers[s].name},
             {"email", QStringLiteral("orders@%1.test").arg(slug)}, {"phone", suppliers[s].phone},
             {"address", suppliers[s].address}, {"deleted_at", QJsonValue::Null}, {"created_at", iso(created(70))},
             {"updated_at", iso(created(70))}},
            created(70));
    }

    // The catalogue: every listing a product with its own EAN-13 barcode,
    // stocked by one restock from a supplier.
    for (int i = 0; i < listingCount; ++i) {
        // Worked example: i = 37 gives department 1, product 0 and brand 1, so Ada's listing 38 is
        // "Mama's Cola 50cl".
        const int c = i % 6;
        const int p = (i / 6) % 6;
        const int brand = (i / 36) % 8;
        const Department& dep = departments[c];
        // Zero-padded to four digits, as in "ada-lst-0038".
        const QString id = QStringLiteral("%1-lst-%2").arg(tag).arg(i + 1, 4, 10, QLatin1Char('0'));
        // Seven prefix digits plus a five-digit index make the twelve digits the check digit
        // needs.
        const QString first12 = gs1Prefix + QStringLiteral("%1").arg(i + 1, 5, 10, QLatin1Char('0'));
        const QString barcode = first12 + QString::number(DemoWorkspace::ean13CheckDigit(first12));
        // Prices in steps of 50 naira or half a cedi, stored in minor units.
        const double step = b.currency == QLatin1String("GHS") ? 0.5 : 50.0;
        // Worked example: Drinks ranges over 150–2500; a draw of 0.1234 gives 439.99, and 439.99 /
        // 50 rounds to 9, so 450 naira, stored as 45000 minor units. max() keeps the price at one
        // step or more.
        const double major = std::max(step, std::round((dep.minPrice + random.generateDouble() * (dep.maxPrice - dep.minPrice)) / step) * step);
        const double selling = major * 100;
        // The cost is 65 to 85 % of the selling price; the wholesale price is 90 %.
        const double cost = std::round(selling * (0.65 + random.generateDouble() * 0.2));
        const double wholesale = std::round(selling * 0.9);
        const int bought = 20 + int(random.bounded(180));
        // Every 23rd listing (i % 23 == 22) is sold out; the others have sold up to 60 % of what
        // was bought. The sold-out branch draws no random number, which shifts every later draw.
        const int sold = i % 23 == 22 ? bought : int(random.bounded(bought * 6 / 10 + 1));
        // The listing's age, 20 to 59 days. It is used both for created_at and for the opening
        // restock.
        const int age = 20 + int(random.bounded(40));
        // Worked example: listing i = 3 keeps 91 % of 45000, which is 40950, so the rep earns 4050
        // per unit. All stock is held at the first branch, as bought − sold.
        QJsonObject listing{
            {"id", id},
            {"business_id", b.id},
            {"category_id", QStringLiteral("%1-cat-%2").arg(tag).arg(c + 1)},
            {"subcategory_id", QStringLiteral("%1-sub-%2-%3").arg(tag).arg(c + 1).arg(p / 3 + 1)},
            {"global_category_id", QStringLiteral("gc-%1").arg(dep.globalCategory)},
            // The marketplace category's subcategory (each has one).
            {"global_subcategory_id", QStringLiteral("gs-%1-1").arg(dep.globalCategory)},
            {"item_type", "PRODUCT"},
            {"pricing_model", "FIXED"},
            {"packages", QJsonValue::Null},
            {"name", QStringLiteral("%1 %2").arg(QLatin1String(brands[brand]), QLatin1String(dep.products[p]))},
            {"model", QJsonValue::Null},
            {"brand", brands[brand]},
            {"description", QStringLiteral("%1 from the %2 shelf of %3.").arg(QLatin1String(dep.products[p]), QLatin1String(dep.name), b.name)},
            {"barcode", barcode},
            {"cost_price", cost},
            {"selling_price", selling},
            {"wholesale_price", wholesale},
            // What the business keeps of a referred sale: the rep earns the
            // rest, a commission of 8 to 12 % (a third of the listings).
            {"affiliate_price", i % 3 == 0 ? QJsonValue(std::round(selling * (0.88 + 0.01 * (i % 5)))) : QJsonValue(QJsonValue::Null)},
            {"duration_minutes", QJsonValue::Null},
            {"service_location", QJsonValue::Null},
            {"total_quantity_bought", bought},
            {"total_sold_so_far", sold},
            {"is_public", true},
            {"approval_status", "APPROVED"},
            {"rejection_reason", QJsonValue::Null},
            {"media_urls", QJsonArray{QStringLiteral("%1/pictures/%2.png").arg(origin).arg(pictureBase + i)}},
            {"store_stocks", QJsonArray{QJsonObject{{"location_id", locationIds[0]}, {"quantity", bought - sold}}}},
            {"deleted_at", QJsonValue::Null},
            {"created_at", iso(created(age))},
            {"updated_at", iso(created(i % 10))},
        };
        // Stamped 0 to 9 days back by i % 10, so a pull with a recent cursor still gets some
        // listings.
        put("listings", listing, created(i % 10));
        // One opening restock of every unit bought, from the supplier c % 3. Even listings name
        // the stock manager, and only when the business has one.
        put("inventory/ledger",
            {{"id", QStringLiteral("%1-led-%2").arg(tag).arg(i + 1, 4, 10, QLatin1Char('0'))}, {"business_id", b.id},
             {"listing_id", id}, {"supplier_id", supplierIds[c % 3]},
             {"staff_id", i % 2 == 0 && !stockStaffId.isEmpty() ? QJsonValue(stockStaffId) : QJsonValue(QJsonValue::Null)},
             {"quantity_delta", bought}, {"unit_cost_price", cost}, {"type", "RESTOCK"},
             {"notes", QStringLiteral("Opening stock")}, {"idempotency_key", QJsonValue::Null},
             {"created_at", iso(created(age))}},
            created(age));
    }

    // The settings, as the settings page and the pull read them.
    put("business/settings/sync",
        {{"id", b.id},
         {"business_id", b.id},
         {"name", b.name},
         {"subdomain", b.subdomain},
         {"description", QStringLiteral("Everyday goods at fair prices, from %1.").arg(QLatin1String(places[0].name))},
         {"logo_url", QStringLiteral("%1/pictures/%2.png").arg(origin).arg(pictureBase - 1)},
         {"banner_url", QStringLiteral("%1/pictures/%2.png").arg(origin).arg(pictureBase - 2)},
         {"default_currency", b.currency},
         {"vat_percentage", b.vat},
         {"fee_bearer", "BUSINESS"},
         {"label_width_mm", 50.0},
         {"label_height_mm", 30.0},
         {"label_show_price", true},
         {"label_show_name", true},
         {"label_print_type", "barcode"},
         {"enable_vouchers", true},
         {"voucher_profit_spend_amount", 1000.0},
         {"voucher_reward_amount", 50.0},
         {"voucher_max_usage_percentage", 50.0},
         {"operating_hours", "Mon-Sat 8:00-20:00"},
         {"address", places[0].formatted},
         {"phone", places[0].phone},
         {"email", QStringLiteral("hello@%1.test").arg(b.subdomain)},
         {"social_links", QJsonObject{{"facebook", QStringLiteral("https://facebook.com/%1").arg(b.subdomain)},
                                      {"instagram", QStringLiteral("https://instagram.com/%1").arg(b.subdomain)},
                                      {"twitter", ""},
                                      {"linkedin", ""}}},
         {"deleted_at", QJsonValue::Null},
         {"created_at", iso(created(120))},
         {"updated_at", iso(created(1))}},
        created(1));

    // Customers; every third one has a voucher.
    for (int k = 0; k < 10; ++k) {
        const QString name = QLatin1String(customers[k]);
        const QString id = QStringLiteral("%1-cus-%2").arg(tag).arg(k + 1, 2, 10, QLatin1Char('0'));
        // Worked example: Ada's customer k = 2 gets "ada-cus-03" and phone "+234803" + 3002234,
        // the seven digits of 3000000 + 2 × 1117. Customers 0, 3, 6 and 9 get voucher codes such
        // as "V-CHIOMA".
        put("business-customers",
            {{"id", id},
             {"business_id", b.id},
             {"user_id", QJsonValue::Null},
             {"name", name},
             {"email", QStringLiteral("%1@example.test").arg(name.toLower().replace(QLatin1Char(' '), QLatin1Char('.')))},
             // The branch's dialling code and network, then the subscriber's
             // digits: seven in Nigeria, six in Ghana.
             {"phone_number", QStringLiteral("%1%2").arg(QLatin1String(places[0].phone).left(7)).arg(
                                  (b.currency == QLatin1String("GHS") ? 300000 : 3000000) + k * 1117)},
             {"address", places[k % 2].formatted},
             {"total_spent", 0.0},
             {"voucher_code", k % 3 == 0 ? QJsonValue(QStringLiteral("V-%1").arg(name.section(QLatin1Char(' '), 0, 0).toUpper())) : QJsonValue(QJsonValue::Null)},
             {"voucher_balance", k % 3 == 0 ? (b.currency == QLatin1String("GHS") ? 2000 : 150000) : 0},
             {"last_purchase_date", QJsonValue::Null},
             {"created_at", iso(created(100 - k))},
             {"updated_at", iso(created(100 - k))}},
            created(100 - k));
    }

    // A month and more of counter sales: two a day for 36 days (so that
    // the sales history reads the older ones from here and the last 30
    // days from the pulled rows), the last two earlier today.
    const qint64 midnight = QDateTime(QDate::currentDate(), QTime(0, 0)).toMSecsSinceEpoch();
    // Read after the listings were put, so sales draw from the live catalogue in id order.
    const QList<QJsonObject> catalogue = rowsOf("listings", b.id);
    QString repCode;
    // Each sample has one rep. The keys are staff ids, so the tag selects this business's rep.
    for (auto it = affiliateCodes.cbegin(); it != affiliateCodes.cend(); ++it)
        if (it.key().startsWith(tag + QStringLiteral("-staff-")))
            repCode = it.value();
    // 74 sales are 37 days of two. For s up to 71, s / 2 counts from 36 days back down to 1, minus
    // up to 8 random hours.
    constexpr int kSales = 74;
    for (int s = 0; s < kSales; ++s) {
        // s = 72 and s = 73 are moved to one third and two thirds of the time since local
        // midnight. A demo started at 09:00 gets sales at 03:00 and 06:00.
        qint64 when = start - qint64(36 - s / 2) * kDayMs - qint64(random.bounded(8 * 3600)) * 1000;
        // The last two earlier today, so that the dashboard has today's sales.
        if (s >= kSales - 2)
            when = midnight + (start - midnight) * (s - (kSales - 3)) / 3;
        QJsonArray lines;
        qint64 subtotal = 0;
        const int count = 1 + int(random.bounded(4));
        for (int l = 0; l < count; ++l) {
            const QJsonObject listing = catalogue.at(int(random.bounded(int(catalogue.size()))));
            const int qty = 1 + int(random.bounded(3));
            const qint64 unit = qint64(listing.value("selling_price").toDouble());
            lines.append(QJsonObject{{"listing_id", listing.value("id")}, {"quantity", qty}, {"price", double(unit)}});
            subtotal += unit * qty;
        }
        // VAT is rounded to whole minor units: a subtotal of 45000 at 7.5 % gives 48375.
        const qint64 total = subtotal + qint64(std::llround(double(subtotal) * b.vat / 100.0));
        // For s = 5 this gives "VN-<UTC day>-ADA005".
        const QString orderNum = QStringLiteral("VN-%1-%2%3")
                                     .arg(QDateTime::fromMSecsSinceEpoch(when, Qt::UTC).toString(QStringLiteral("yyyyMMdd")))
                                     .arg(tag.toUpper())
                                     .arg(s, 3, 10, QLatin1Char('0'));
        // Sales with s % 3 == 1 go to customer s % 10 + 1 (s = 4 gives "ada-cus-05"); the rest are
        // walk-ins.
        const QString customer = s % 3 == 1 ? QStringLiteral("%1-cus-%2").arg(tag).arg(s % 10 + 1, 2, 10, QLatin1Char('0')) : QString();
        // Sales with s % 5 == 2 are referred by the rep, and sales with s % 4 == 3 are paid by
        // transfer. No sample sale uses a voucher.
        recordSale(b, QStringLiteral("%1-ord-%2").arg(tag).arg(s + 1, 3, 10, QLatin1Char('0')),
                   QStringLiteral("%1-so-%2").arg(tag).arg(s + 1, 3, 10, QLatin1Char('0')), orderNum, when, lines, total,
                   customer, QString(), s % 5 == 2 ? repCode : QString(), s % 4 == 3 ? "TRANSFER" : "CASH");
    }
}

// Records a sale of `lines` ({"listing_id", "quantity", "price"}, prices in
// minor units) and answers it as the sales route lists it. The customer's
// spending is counted; the listings' stock is not (the caller's business).
QJsonObject DemoWorkspace::State::recordSale(const Business& b, const QString& orderId, const QString& subOrderId,
                                             const QString& orderNum, qint64 created, const QJsonArray& lines,
                                             qint64 total, const QString& customerId, const QString& voucher,
                                             const QString& affiliateCode, const QString& paymentMethod)
{
    QJsonArray items;
    qint64 subtotal = 0, profit = 0, commission = 0;
    int n = 0;
    for (const QJsonValue& v : lines) {
        const QJsonObject line = v.toObject();
        // A line whose listing is unknown is still recorded, with cost 0, the name "Item" and no
        // commission.
        const Row* listing = find("listings", line.value("listing_id").toString(), b.id);
        const qint64 qty = line.value("quantity").toInteger();
        const qint64 unit = qint64(std::llround(line.value("price").toDouble()));
        const double cost = listing ? listing->data.value("cost_price").toDouble() : 0;
        subtotal += unit * qty;
        // Line profit is (unit − cost) × quantity, rounded per line.
        profit += qint64(std::llround((double(unit) - cost) * double(qty)));
        // A referred sale earns the rep the difference between the selling
        // and the affiliate price.
        if (!affiliateCode.isEmpty() && listing && listing->data.value("affiliate_price").isDouble()) {
            // Uses the listing's own prices, not the line's price. Selling 45000 and affiliate
            // 40950 with quantity 2 earn 8100. Nothing is earned unless selling is above
            // affiliate.
            const qint64 selling = qint64(listing->data.value("selling_price").toDouble());
            const qint64 affiliate = qint64(listing->data.value("affiliate_price").toDouble());
            if (selling > affiliate)
                commission += (selling - affiliate) * qty;
        }
        const QString name = listing ? listing->data.value("name").toString() : QStringLiteral("Item");
        // Keeps the line's own id when it has one; otherwise the id is "<sub-order>-item-<n>".
        items.append(QJsonObject{{"id", line.value("id").toString(QStringLiteral("%1-item-%2").arg(subOrderId).arg(++n))},
                                 {"sub_order_id", subOrderId},
                                 {"listing_id", line.value("listing_id")},
                                 {"package_name", name},
                                 {"listing_name", name},
                                 {"unit_price", double(unit)},
                                 {"quantity", qty},
                                 {"total_price", double(unit * qty)}});
    }
    // What the sale came to below its lines and VAT: a voucher's discount.
    const qint64 discount = std::max<qint64>(0, subtotal + qint64(std::llround(double(subtotal) * b.vat / 100.0)) - total);
    QString customerName = QStringLiteral("Walk-in Customer");
    // Worked example: a subtotal of 10000 at 7.5 % with a total of 10000 gives a discount of 750,
    // taken off the profit. The voucher balance drops by the discount only when a voucher is
    // named.
    if (Row* c = customerId.isEmpty() ? nullptr : find("business-customers", customerId, b.id)) {
        customerName = c->data.value("name").toString();
        c->data["total_spent"] = c->data.value("total_spent").toDouble() + double(total);
        c->data["last_purchase_date"] = iso(created);
        if (!voucher.isEmpty())
            c->data["voucher_balance"] = std::max<qint64>(0, c->data.value("voucher_balance").toInteger() - discount);
        // max() keeps a back-dated sale from moving the customer's stamp backwards.
        c->data["updated_at"] = iso(std::max(created, c->stamp));
        c->stamp = std::max(created, c->stamp);
    }
    const QJsonObject order{{"id", orderId},
                            {"user_id", QJsonValue::Null},
                            {"order_num", orderNum},
                            {"total_amount", double(total)},
                            {"status", "COMPLETED"},
                            {"payment_method", paymentMethod},
                            {"payment_status", "PAID"},
                            {"checkout_currency", b.currency},
                            {"created_at", iso(created)}};
    // "subtotal" holds the charged total, the same value as total_amount.
    const QJsonObject sale{{"id", subOrderId},
                           {"order_id", orderId},
                           {"order_num", orderNum + QStringLiteral("-S1")},
                           {"order_number", orderNum},
                           {"channel", "POS"},
                           {"status", "COMPLETED"},
                           {"subtotal", double(total)},
                           {"total_amount", double(total)},
                           {"profit", double(profit - discount)},
                           {"affiliate_commission", double(commission)},
                           {"business_customer_id", customerId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(customerId)},
                           {"customer_name", customerName},
                           {"applied_voucher", voucher.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(voucher)},
                           {"affiliate_code", affiliateCode.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(affiliateCode)},
                           {"payment_method", paymentMethod},
                           {"currency", b.currency},
                           {"created_at", iso(created)},
                           {"order", order},
                           {"items", items}};
    // Appended in call order. saleStamps gives the times that salesAnswer sorts and filters by.
    sales[b.id].append(sale);
    saleStamps.insert(subOrderId, created);
    return sale;
}

// One ledger for a rep's commission: the referred sales (in the order they
// were made) and the payouts.
QList<DemoWorkspace::CommissionEntry> DemoWorkspace::State::commissionOf(const QString& staffId,
                                                                       const QString& businessId) const
{
    QList<DemoWorkspace::CommissionEntry> out;
    const QString code = affiliateCodes.value(staffId);
    // No code means nothing referred. This also covers an empty staff id, whose lookup gives an
    // empty code.
    if (code.isEmpty())
        return out;
    for (const QJsonObject& sale : sales.value(businessId)) {
        const qint64 commission = qint64(sale.value("affiliate_commission").toDouble());
        // Referred sales that earned no commission are left out.
        if (sale.value("affiliate_code").toString() != code || commission <= 0)
            continue;
        out.append({sale.value("id").toString(),
                    QStringLiteral("Commission: order %1").arg(sale.value("order_number").toString()), commission, true,
                    saleStamps.value(sale.value("id").toString())});
    }
    int n = 0;
    for (const auto& [at, amount] : payouts.value(staffId))
        out.append({QStringLiteral("%1-payout-%2").arg(staffId).arg(++n), QStringLiteral("Commission payout"), amount,
                    false, at});
    // A stable sort, so entries at the same millisecond keep sales before payouts.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
    return out;
}

QJsonObject DemoWorkspace::State::dashboard(const QString& businessId, const QString& userId) const
{
    const Business* b = businessById(businessId);
    const QDate today = QDate::currentDate();
    const QString staffId = staffIdOf(userId, businessId);
    const QString code = affiliateCodes.value(staffId);
    qint64 todays = 0, affiliateToday = 0;
    int affiliateSales = 0;
    for (const QJsonObject& s : sales.value(businessId)) {
        // Compares the sale's local date with today's local date.
        const bool isToday = QDateTime::fromMSecsSinceEpoch(saleStamps.value(s.value("id").toString())).date() == today;
        if (isToday)
            todays += qint64(s.value("total_amount").toDouble());
        // The referred-sale count is all-time, while the commission added here is today's only.
        if (!code.isEmpty() && s.value("affiliate_code").toString() == code) {
            ++affiliateSales;
            if (isToday)
                affiliateToday += qint64(s.value("affiliate_commission").toDouble());
        }
    }
    int affiliateListings = 0;
    const QList<QJsonObject> listings = rowsOf("listings", businessId);
    for (const QJsonObject& l : listings)
        affiliateListings += l.value("affiliate_price").isDouble() ? 1 : 0;
    int activeStaff = 0;
    // A missing is_active counts as active.
    for (const QJsonObject& s : rowsOf("staff", businessId))
        activeStaff += s.value("is_active").toBool(true) ? 1 : 0;
    // The dashboard's money figures are shown as sent: major units.
    return {{"todays_sales", double(todays) / 100.0},
            {"todays_affiliate_earnings", double(affiliateToday) / 100.0},
            {"inventory_count", int(listings.size())},
            {"pending_quotes", int(std::count_if(quotes.value(businessId).cbegin(), quotes.value(businessId).cend(),
                                                 [](const QJsonObject& q) { return q.value("status") == "PENDING"; }))},
            {"active_staff", activeStaff},
            {"total_affiliate_sales_count", affiliateSales},
            {"affiliate_listings_count", affiliateListings},
            {"business_currency", b ? b->currency : QString()},
            {"business_subdomain", b ? b->subdomain : QString()},
            {"affiliate_code", code.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(code)},
            {"staff_id", staffId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(staffId)}};
}

QJsonObject DemoWorkspace::State::salesAnswer(const QString& businessId, qint64 from, qint64 to, int page, int limit,
                                             const std::optional<QString>& repCode) const
{
    QList<QJsonObject> found;
    qint64 total = 0, profit = 0, commission = 0;
    // Copied, sorted oldest first by stamp, then walked backwards to give newest first.
    QList<QJsonObject> all = sales.value(businessId);
    // Newest first, whatever order they were recorded in.
    std::stable_sort(all.begin(), all.end(), [this](const QJsonObject& a, const QJsonObject& b) {
        return saleStamps.value(a.value("id").toString()) < saleStamps.value(b.value("id").toString());
    });
    // When repCode is set, only sales with that exact code match, so a rep whose code is empty
    // sees nothing.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        const qint64 when = saleStamps.value(it->value("id").toString());
        // −1 turns a bound off; both bounds are inclusive.
        if ((from >= 0 && when < from) || (to >= 0 && when > to))
            continue;
        // A sales rep sees only the sales of the rep's own code.
        if (repCode && (repCode->isEmpty() || it->value("affiliate_code").toString() != *repCode))
            continue;
        found.append(*it);
        total += qint64(it->value("total_amount").toDouble());
        profit += qint64(it->value("profit").toDouble());
        commission += qint64(it->value("affiliate_commission").toDouble());
    }
    QJsonArray items;
    // Page 2 with limit 10 takes matches 10 to 19, and a page past the end is empty. The totals
    // cover every match, not just the page.
    for (qsizetype i = qsizetype(page - 1) * limit; i >= 0 && i < found.size() && i < qsizetype(page) * limit; ++i)
        items.append(found.at(i));
    // A rep's profit is the commission earned.
    if (repCode)
        profit = commission;
    const QJsonObject metrics{{"total_sales", double(total)},
                              {"total_profit", double(profit)},
                              {"total_commission", double(commission)},
                              {"order_count", int(found.size())}};
    return {{"status", "success"},
            {"data", QJsonObject{{"items", items},
                                 {"total_sales", double(total)},
                                 {"total_profit", double(profit)},
                                 {"metrics", metrics},
                                 {"page", page},
                                 {"total", int(found.size())}}}};
}

// origin is set before generate(), because the generated picture URLs embed it.
DemoWorkspace::DemoWorkspace(const QString& origin) : d(std::make_shared<State>())
{
    d->origin = origin;
    d->generate();
}

DemoWorkspace::~DemoWorkspace() = default;

// The routes of the workspace, one area to a function; install() adds
// them in the order below.
struct DemoWorkspace::Routes {
    using Shared = std::shared_ptr<State>;
    using Handler = std::function<FakeResponse(const RecordedRequest&, const QString& userId, const Business&)>;
    // A route of the workspace: a signed-in member of a business, whose
    // token names that business.
    static auto memberRoute(const Shared& s)
    {
        // 401 for a missing, unreadable or expired token. 403 when the token names no known
        // business or the user has no role there; the role is checked afresh on every request. The
        // lock is taken only after these checks, which themselves take created()'s lock.
        return [s](Handler h) {
            return [s, h](const RecordedRequest& r) {
                const QJsonObject claims = demoClaimsOf(r);
                if (claims.isEmpty())
                    return failure(401, QStringLiteral("Unauthorized"));
                const QString userId = claims.value("sub").toString();
                const Business* b = businessById(claims.value("business_id").toString());
                if (!b || roleIn(userId, b->id).isEmpty())
                    return failure(403, QStringLiteral("Switch to a business first"));
                std::lock_guard lock(s->mutex);
                return h(r, userId, *b);
            };
        };
    }

    static void signIn(FakeBackend& backend, const Shared& s);
    static void memberships(FakeBackend& backend, const Shared& s);
    static void newBusiness(FakeBackend& backend, const Shared& s);
    static void dashboardAndSettings(FakeBackend& backend, const Shared& s);
    static void wholesalePortal(FakeBackend& backend, const Shared& s);
    static void verification(FakeBackend& backend, const Shared& s);
    static void deltaPulls(FakeBackend& backend, const Shared& s);
    static void records(FakeBackend& backend, const Shared& s);
    static void media(FakeBackend& backend, const Shared& s);
    static void stockLedger(FakeBackend& backend, const Shared& s);
    static void customers(FakeBackend& backend, const Shared& s);
    static void sales(FakeBackend& backend, const Shared& s);
    static void quotes(FakeBackend& backend, const Shared& s);
    static void salesReps(FakeBackend& backend, const Shared& s);
    static void geography(FakeBackend& backend);
};

// Order matters where a group wraps the handler registered before it: media and sales fetch the
// earlier upload and checkout handlers before replacing them. The GET auth/profile registered here
// is what the profile components installed later wrap.
void DemoWorkspace::install(FakeBackend& backend)
{
    Routes::signIn(backend, d);
    Routes::memberships(backend, d);
    Routes::newBusiness(backend, d);
    Routes::dashboardAndSettings(backend, d);
    Routes::wholesalePortal(backend, d);
    Routes::verification(backend, d);
    Routes::deltaPulls(backend, d);
    Routes::records(backend, d);
    Routes::media(backend, d);
    Routes::stockLedger(backend, d);
    Routes::customers(backend, d);
    Routes::sales(backend, d);
    Routes::quotes(backend, d);
    Routes::salesReps(backend, d);
    Routes::geography(backend);
}

// The sign-in, the token refresh, the sign-out and the profile.
void DemoWorkspace::Routes::signIn(FakeBackend& backend, const Shared& s)
{
    backend.on("POST", QStringLiteral("/api/auth/login"), [s](const RecordedRequest& r) {
        // The e-mail is trimmed and lower-cased; the password is not read, so any password signs
        // in.
        const QString email = bodyOf(r).value("email").toString().trimmed().toLower();
        QString userId = shopperIdOf(email);
        QString businessId;
        QString currency = QStringLiteral("NGN");
        // A fixed member gets their own id, their first membership's business and that business's
        // currency. Anyone else is a shopper with no business and NGN.
        for (const Member& m : memberList()) {
            if (m.email == email) {
                userId = m.userId;
                businessId = m.memberships.first().businessId;
                currency = businessById(businessId)->currency;
            }
        }
        std::lock_guard lock(s->mutex);
        // Remembered so that the refresh route issues tokens for the same business.
        s->currentBusiness.insert(userId, businessId);
        // A member is known by the id; a shopper's tokens carry the e-mail.
        const QString shopperEmail = memberById(userId) ? QString() : email;
        const QJsonObject claims = s->claimsFor(userId, businessId, shopperEmail);
        return reply({{"status", "success"},
                      {"access_token", s->accessToken(userId, businessId, shopperEmail)},
                      {"refresh_token", s->refreshToken(userId, shopperEmail)},
                      {"default_currency", currency},
                      {"user", QJsonObject{{"id", userId},
                                           {"first_name", claims.value("first_name")},
                                           {"last_name", claims.value("last_name")},
                                           {"email", claims.value("user_email")}}}});
    });
    backend.on("POST", QStringLiteral("/api/auth/token/refresh"), [s](const RecordedRequest& r) {
        // Builds a request that carries the refresh token as a bearer token, so demoClaimsOf's
        // parsing and expiry check apply. An access token lacks token_type "refresh" and is
        // refused.
        RecordedRequest asBearer;
        asBearer.headers.insert(QStringLiteral("authorization"),
                                QStringLiteral("Bearer ") + bodyOf(r).value("refresh_token").toString());
        const QJsonObject claims = demoClaimsOf(asBearer);
        if (claims.value("token_type").toString() != QLatin1String("refresh"))
            return failure(401, QStringLiteral("Invalid refresh token"));
        const QString userId = claims.value("sub").toString();
        std::lock_guard lock(s->mutex);
        // No new refresh token is issued. The access token names the business in currentBusiness,
        // or none when nothing was recorded for the user.
        return reply({{"status", "success"},
                      {"access_token", s->accessToken(userId, s->currentBusiness.value(userId),
                                                      claims.value("user_email").toString())}});
    });
    backend.on("POST", QStringLiteral("/api/auth/logout"), 200, R"({"status":"success","message":"Logged out"})");
    // Answered from the token's claims alone, with no lookup; is_email_verified is always true.
    backend.on("GET", QStringLiteral("/api/auth/profile"), [s](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        if (claims.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        return success(QJsonObject{{"id", claims.value("sub")},
                                   {"first_name", claims.value("first_name")},
                                   {"last_name", claims.value("last_name")},
                                   {"email", claims.value("user_email")},
                                   {"is_email_verified", true}});
    });
}

// The businesses a user belongs to, and the switch between them.
void DemoWorkspace::Routes::memberships(FakeBackend& backend, const Shared& s)
{
    backend.on("GET", QStringLiteral("/api/business/memberships"), [s](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        if (claims.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        QJsonArray list;
        {
            for (const auto& ms : membershipsOf(claims.value("sub").toString())) {
                const Business* b = businessById(ms.businessId);
                list.append(QJsonObject{{"business_id", b->id},
                                        {"name", b->name},
                                        {"subdomain", b->subdomain},
                                        {"role", ms.role},
                                        {"is_active", true},
                                        {"default_currency", b->currency},
                                        {"logo_url", QJsonValue::Null}});
            }
        }
        return success(list);
    });
    backend.on("POST", QStringLiteral("/api/business/switch"), [s](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        if (claims.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        const QString userId = claims.value("sub").toString();
        const QJsonObject body = bodyOf(r);
        QString businessId;
        QString message = QStringLiteral("Switched to your personal account");
        // Without business_id this switches to the personal account: an empty business and a token
        // without business claims.
        if (body.contains("business_id")) {
            businessId = body.value("business_id").toString();
            const Business* b = businessById(businessId);
            if (!b || roleIn(userId, businessId).isEmpty())
                return failure(403, QStringLiteral("You are not a member of this business"));
            message = QStringLiteral("Switched to %1").arg(b->name);
        }
        // A shopper's tokens carry the e-mail the shopper is known by.
        const QString shopperEmail = memberById(userId) ? QString() : claims.value("user_email").toString();
        std::lock_guard lock(s->mutex);
        // Recorded so that later refreshes keep the business just switched to.
        s->currentBusiness.insert(userId, businessId);
        return reply({{"status", "success"},
                      {"message", message},
                      {"access_token", s->accessToken(userId, businessId, shopperEmail)}});
    });
}

void DemoWorkspace::Routes::newBusiness(FakeBackend& backend, const Shared& s)
{
    // "Create store": the business with its first branch, its settings and
    // the creator as its ADMIN; the answer's token opens its workspace.
    backend.on("POST", QStringLiteral("/api/business/"), [s](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        if (claims.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        const QString userId = claims.value("sub").toString();
        const QJsonObject body = bodyOf(r);
        const QString name = body.value("business_name").toString().trimmed();
        const QString subdomain = body.value("subdomain").toString().trimmed().toLower();
        if (name.isEmpty() || subdomain.isEmpty())
            return failure(400, QStringLiteral("Business name and subdomain are required"));
        // The subdomain is compared exactly, after trimming and lower-casing, against the samples
        // and every created business.
        for (const Business& b : DemoWorkspace::businesses())
            if (b.subdomain == subdomain)
                return failure(409, QStringLiteral("This subdomain is already taken"));
        const QString currency = body.value("default_currency").toString(QStringLiteral("NGN")).trimmed().toUpper();
        Business business;
        {
            std::lock_guard lock(created().mutex);
            // The id follows the count: the first created business is "ws-new-1". VAT is 15 for
            // GHS, 7.5 for NGN and 0 for any other currency.
            business = {QStringLiteral("ws-new-%1").arg(created().businesses.size() + 1), name, subdomain,
                        currency.isEmpty() ? QStringLiteral("NGN") : currency,
                        currency == QLatin1String("GHS") ? 15.0 : currency == QLatin1String("NGN") ? 7.5 : 0.0};
            created().businesses.push_back(business);
            created().memberships[userId].append({business.id, QStringLiteral("ADMIN")});
        }
        const QString shopperEmail = memberById(userId) ? QString() : claims.value("user_email").toString();
        // created()'s lock was released above, before State's mutex is taken here.
        std::lock_guard lock(s->mutex);
        const qint64 now = s->now();
        // The tag is the business id, so its rows read "ws-new-1-loc-1" and "ws-new-1-staff-1".
        const QString tag = business.id;
        const QString address = body.value("address").toString().trimmed();
        s->put("locations",
               {{"id", tag + QStringLiteral("-loc-1")}, {"business_id", business.id},
                {"name", body.value("location_name").toString(QStringLiteral("Main Store"))}, {"address", address},
                {"formatted_address", body.value("formatted_address").toString(address)},
                {"latitude", body.value("latitude")}, {"longitude", body.value("longitude")},
                {"phone", body.value("phone").toString()}, {"is_primary", true}, {"is_default", true},
                {"country_id", body.value("country_id")}, {"state", body.value("state")}, {"city_id", body.value("city_id")},
                {"city", body.value("city")}, {"deleted_at", QJsonValue::Null}, {"created_at", iso(now)},
                {"updated_at", iso(now)}},
               now);
        // The creator becomes an ADMIN staff row, so staffIdOf and the staff pulls find them.
        s->put("staff",
               {{"id", tag + QStringLiteral("-staff-1")}, {"user_id", userId}, {"business_id", business.id},
                {"role", "ADMIN"}, {"permissions", permissionsOf(QStringLiteral("ADMIN"))},
                {"user_name", claims.value("user_name")}, {"user_email", claims.value("user_email")},
                {"user_phone", body.value("phone").toString()}, {"invite_status", "ACCEPTED"}, {"is_active", true},
                {"deleted_at", QJsonValue::Null}, {"created_at", iso(now)}, {"updated_at", iso(now)}},
               now);
        // No pictures of its own yet: the program shows its placeholders.
        s->put("business/settings/sync",
               {{"id", business.id}, {"business_id", business.id}, {"name", name}, {"subdomain", subdomain},
                {"description", QString()}, {"logo_url", QJsonValue::Null}, {"banner_url", QJsonValue::Null},
                {"default_currency", business.currency}, {"vat_percentage", business.vat}, {"fee_bearer", "BUSINESS"},
                {"enable_vouchers", false}, {"address", body.value("formatted_address").toString(address)},
                {"phone", body.value("phone").toString()}, {"email", claims.value("user_email")},
                {"social_links", QJsonObject{}}, {"deleted_at", QJsonValue::Null}, {"created_at", iso(now)},
                {"updated_at", iso(now)}},
               now);
        // The token in the answer opens the new workspace, and currentBusiness makes refreshes
        // stay in it.
        s->currentBusiness.insert(userId, business.id);
        return reply({{"status", "success"},
                      {"message", "Business created successfully"},
                      {"data", QJsonObject{{"business_id", business.id},
                                           {"access_token", s->accessToken(userId, business.id, shopperEmail)}}}},
                     201);
    });
}

// The dashboard's figures and the business settings.
void DemoWorkspace::Routes::dashboardAndSettings(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // Checks inline rather than through memberRoute, because memberRoute would take the lock
    // before the active-order count is read.
    backend.on("GET", QStringLiteral("/api/business-orders/dashboard-stats"), [s](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        if (claims.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        const QString userId = claims.value("sub").toString();
        const Business* b = businessById(claims.value("business_id").toString());
        if (!b || roleIn(userId, b->id).isEmpty())
            return failure(403, QStringLiteral("Switch to a business first"));
        // Counted before the workspace's lock is taken: the order book's
        // lock comes first.
        const int active = s->activeOrders ? s->activeOrders(b->id) : 0;
        std::lock_guard lock(s->mutex);
        QJsonObject data = s->dashboard(b->id, userId);
        data["active_orders"] = active;
        return success(data);
    });
    backend.on("GET", QStringLiteral("/api/business/settings"), member([s](const RecordedRequest&, const QString&, const Business& b) {
                   // Every business has a settings row keyed by its own id, made at generation or
                   // at creation.
                   return success(s->find("business/settings/sync", b.id, b.id)->data);
               }));
    backend.on("PUT", QStringLiteral("/api/business/settings"), member([s](const RecordedRequest& r, const QString&, const Business& b) {
                   const QJsonObject body = bodyOf(r);
                   if (body.isEmpty())
                       return failure(400, QStringLiteral("Nothing to update"));
                   State::Row* row = s->find("business/settings/sync", b.id, b.id);
                   // Every key except id and business_id overwrites the stored value, and unknown
                   // keys are added. The new stamp makes the next pull return the row.
                   for (auto it = body.begin(); it != body.end(); ++it)
                       if (it.key() != QLatin1String("id") && it.key() != QLatin1String("business_id"))
                           row->data[it.key()] = it.value();
                   row->stamp = s->now();
                   row->data["updated_at"] = iso(row->stamp);
                   return reply({{"status", "success"}, {"message", "Settings updated"}, {"data", row->data}});
               }));
}

void DemoWorkspace::Routes::wholesalePortal(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // Made on first use, with a token such as "wk-ada-<n>" and a minimum order of 5000000 minor
    // units. The returned reference points into the hash and is used under memberRoute's lock.
    const auto portalOf = [s](const Business& b) -> QJsonObject& {
        QJsonObject& p = s->wholesale[b.id];
        if (p.isEmpty())
            p = {{"subdomain", b.subdomain},
                 {"wholesale_token", QStringLiteral("wk-%1-%2").arg(b.subdomain.left(3)).arg(++s->counter)},
                 {"wholesale_enabled", true},
                 {"wholesale_terms", "100% upfront payment. Valid for 7 days. Minimum 10 units."},
                 {"wholesale_min_order_amount", 5000000},
                 {"business_name", b.name},
                 {"currency_symbol", b.currency == QLatin1String("GHS") ? QStringLiteral("GH₵") : QStringLiteral("₦")},
                 {"default_currency", b.currency}};
        return p;
    };
    backend.on("GET", QStringLiteral("/api/business/wholesale-portal"),
               member([s, portalOf](const RecordedRequest&, const QString&, const Business& b) {
                   return success(portalOf(b));
               }));
    backend.on("PATCH", QStringLiteral("/api/business/wholesale-portal/settings"),
               member([s, portalOf](const RecordedRequest& r, const QString&, const Business& b) {
                   const QJsonObject body = bodyOf(r);
                   const QJsonValue amount = body.value("wholesale_min_order_amount");
                   // 2500.5, −1 or a string answers 400; 0 is allowed.
                   if (!amount.isDouble() || amount.toDouble() < 0 || amount.toDouble() != std::floor(amount.toDouble()))
                       return failure(400, QStringLiteral("The minimum order must be a whole number of minor units"));
                   QJsonObject& p = portalOf(b);
                   // An absent switch turns the portal on, and absent terms become an empty
                   // string.
                   p["wholesale_enabled"] = body.value("wholesale_enabled").toBool(true);
                   p["wholesale_terms"] = body.value("wholesale_terms").toString();
                   p["wholesale_min_order_amount"] = amount;
                   return reply({{"status", "success"}, {"message", "Wholesale settings updated"}, {"data", p}});
               }));
    backend.on("POST", QStringLiteral("/api/business/wholesale-portal/regenerate"),
               member([s, portalOf](const RecordedRequest&, const QString&, const Business& b) {
                   QJsonObject& p = portalOf(b);
                   // Takes the next counter value, so the new link always differs from the old
                   // one.
                   p["wholesale_token"] = QStringLiteral("wk-%1-%2").arg(b.subdomain.left(3)).arg(++s->counter);
                   return reply({{"status", "success"}, {"message", "New wholesale link generated"}});
               }));
}

void DemoWorkspace::Routes::verification(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // The first business is verified; the others have not started, so the
    // verification tab offers "Start Verification", which the demo answers
    // with the backend's refusal: it has no verification provider.
    backend.on("GET", QStringLiteral("/api/kyc/status"), member([](const RecordedRequest&, const QString&, const Business& b) {
                   // businesses() always begins with the samples, so only "ws-ada" is verified.
                   const bool first = !businesses().isEmpty() && b.id == businesses().first().id;
                   return success(QJsonObject{{"kyc_status", first ? "VERIFIED" : "UNVERIFIED"}});
               }));
    backend.on("POST", QStringLiteral("/api/kyc/verify"), member([](const RecordedRequest&, const QString&, const Business&) {
                   return failure(400, QStringLiteral("Identity verification is not available in the demo."));
               }));
}

void DemoWorkspace::Routes::deltaPulls(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // The rows changed since "last_synced_at" (all of them without it); a
    // row changed at the very instant of the cursor comes again, which the
    // program's conflict rule takes in its stride.
    for (const QString& path : kDeltaPaths) {
        backend.on("GET", QStringLiteral("/api/") + path, member([s, path](const RecordedRequest& r, const QString&, const Business& b) {
                       const QString cursorText = r.query.value(QStringLiteral("last_synced_at"));
                       // No cursor gives −1 and so every row, deleted ones included. An unreadable
                       // cursor answers 400 rather than sending everything.
                       const qint64 cursor = cursorText.isEmpty() ? -1 : parseTime(cursorText, Qt::UTC);
                       if (!cursorText.isEmpty() && cursor < 0)
                           return failure(400, QStringLiteral("last_synced_at is not a time"));
                       QJsonArray rows;
                       for (const State::Row& row : s->tables.value(path))
                           if (row.data.value("business_id").toString() == b.id && row.stamp >= cursor)
                               rows.append(row.data);
                       return reply({{"status", "success"}, {"data", rows}, {"synced_at", iso(s->now())}});
                   }));
    }
}

void DemoWorkspace::Routes::records(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // The program's queued creates, updates and deletions of its records.
    for (const QString& table : kRecordTables) {
        backend.on("POST", QStringLiteral("/api/") + table, member([s, table](const RecordedRequest& r, const QString&, const Business& b) {
                       QJsonObject row = bodyOf(r);
                       if (row.isEmpty())
                           return failure(400, QStringLiteral("The record is missing"));
                       // A record made on the device brings its id; one sent
                       // straight to the backend (a staff invitation, a new
                       // branch) gets one here.
                       if (row.value("id").toString().isEmpty())
                           row["id"] = s->newId("rec");
                       const QString id = row.value("id").toString();
                       if (table == QLatin1String("staff")) {
                           // An invitation names the e-mail; a member of the
                           // demo is found by it.
                           const QString email = row.value("user_email").toString().trimmed().toLower();
                           QString userId = QStringLiteral("u-") + email.section(QLatin1Char('@'), 0, 0);
                           for (const Member& m : memberList())
                               if (m.email == email)
                                   userId = m.userId;
                           if (!row.value("user_id").isString())
                               row["user_id"] = userId;
                           if (!row.value("invite_status").isString())
                               row["invite_status"] = "PENDING";
                           if (!row.value("is_active").isBool())
                               row["is_active"] = true;
                       }
                       if (State::Row* existing = s->find(table, id, b.id)) {
                           // Sent again after an answer that was lost: the same record.
                           return reply({{"status", "success"}, {"data", existing->data}}, 200);
                       }
                       // find() hides rows of other businesses, so this checks the raw table: an
                       // id already used by another business answers 409.
                       if (s->tables.value(table).contains(id))
                           return failure(409, QStringLiteral("The id belongs to another business"));
                       const qint64 now = s->now();
                       // business_id is forced to the caller's business and deleted_at is cleared.
                       // A created_at sent as a string is kept; updated_at and the stamp are set
                       // to now.
                       row["business_id"] = b.id;
                       row.insert("deleted_at", QJsonValue::Null);
                       if (!row.value("created_at").isString())
                           row["created_at"] = iso(now);
                       row["updated_at"] = iso(now);
                       s->put(table, row, now);
                       return reply({{"status", "success"}, {"data", row}}, 201);
                   }));
        const QString prefix = QStringLiteral("/api/") + table + QLatin1Char('/');
        backend.onPrefix("PUT", prefix, member([s, table, prefix](const RecordedRequest& r, const QString&, const Business& b) {
                             // The id is the path after "/api/<table>/":
                             // "/api/suppliers/ada-sup-2" gives "ada-sup-2". Because find()
                             // ignores deleted_at, a deleted row can still be updated.
                             State::Row* row = s->find(table, r.path.mid(prefix.size()), b.id);
                             if (!row)
                                 return failure(404, QStringLiteral("Record not found"));
                             const QJsonObject body = bodyOf(r);
                             for (auto it = body.begin(); it != body.end(); ++it)
                                 if (it.key() != QLatin1String("id") && it.key() != QLatin1String("business_id"))
                                     row->data[it.key()] = it.value();
                             row->stamp = s->now();
                             row->data["updated_at"] = iso(row->stamp);
                             return reply({{"status", "success"}, {"data", row->data}});
                         }));
        backend.onPrefix("DELETE", prefix, member([s, table, prefix](const RecordedRequest& r, const QString&, const Business& b) {
                             // Deleting what is gone already is done.
                             if (State::Row* row = s->find(table, r.path.mid(prefix.size()), b.id)) {
                                 row->stamp = s->now();
                                 row->data["deleted_at"] = iso(row->stamp);
                                 row->data["updated_at"] = iso(row->stamp);
                             }
                             return reply({{"status", "success"}, {"message", "Deleted"}});
                         }));
    }

    backend.on("POST", QStringLiteral("/api/staff/resend"), member([](const RecordedRequest&, const QString&, const Business&) {
                   return reply({{"status", "success"}, {"message", "Invitation sent again"}});
               }));
    // A deleted or unknown listing answers 404. The id is the rest of the path, as in
    // "/api/listings/ada-lst-0001".
    backend.onPrefix("GET", QStringLiteral("/api/listings/"), member([s](const RecordedRequest& r, const QString&, const Business& b) {
                         const State::Row* row = s->find("listings", r.path.mid(QStringLiteral("/api/listings/").size()), b.id);
                         if (!row || !row->data.value("deleted_at").isNull())
                             return failure(404, QStringLiteral("Listing not found"));
                         return success(row->data);
                     }));
}

void DemoWorkspace::Routes::media(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // Pictures of listings, kept while the demo runs and served back.
    // A shopper's dispute evidence goes to the shop's own upload.
    const FakeHandler shopperUpload = backend.handler("POST", QStringLiteral("/api/business/media/upload"));
    // Stores the first part named "file" and ignores the other parts. An empty file or one over 20
    // MiB answers 413, and no file part answers 400.
    const FakeHandler memberUpload = member([s](const RecordedRequest& r, const QString&, const Business&) {
                   constexpr qsizetype kLimit = 20 * 1024 * 1024;
                   for (const RecordedPart& part : r.parts) {
                       if (part.name != QLatin1String("file"))
                           continue;
                       if (part.content.isEmpty() || part.content.size() > kLimit)
                           return failure(413, QStringLiteral("The file is empty or larger than 20 MB"));
                       s->media.append({part.contentType, part.content});
                       // The URL's index is the upload's position in media, counting from 0.
                       return reply({{"status", "success"},
                                     {"url", QStringLiteral("%1/media/%2").arg(s->origin).arg(s->media.size() - 1)}});
                   }
                   return failure(400, QStringLiteral("No file was sent"));
               });
    backend.on("POST", QStringLiteral("/api/business/media/upload"), [memberUpload, shopperUpload](const RecordedRequest& r) {
        const FakeResponse answer = memberUpload(r);
        // Only memberRoute's 403 (a signed-in caller whose token names no business they belong to)
        // is handed to the earlier upload. A 401 and this handler's own errors are returned as
        // they are.
        return answer.status == 403 && shopperUpload ? shopperUpload(r) : answer;
    });
    // Not a member route: reading a media URL needs no token. The handler takes the lock itself.
    backend.onPrefix("GET", QStringLiteral("/media/"), [s](const RecordedRequest& r) {
        bool ok = false;
        // A non-numeric index such as "abc" fails toInt and answers 404.
        const int index = r.path.mid(QStringLiteral("/media/").size()).toInt(&ok);
        std::lock_guard lock(s->mutex);
        if (!ok || index < 0 || index >= s->media.size())
            return failure(404, QStringLiteral("Not found"));
        FakeResponse answer{200, s->media.at(index).second};
        answer.contentType = s->media.at(index).first.isEmpty() ? QStringLiteral("application/octet-stream")
                                                                 : s->media.at(index).first;
        return answer;
    });
}

// The stock ledger: entries pushed by the program, and the recalculation.
void DemoWorkspace::Routes::stockLedger(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    backend.on("POST", QStringLiteral("/api/sync/push"), member([s](const RecordedRequest& r, const QString&, const Business& b) {
                   // Results are reported per entry: one bad entry is listed as an error and does
                   // not stop the others.
                   const QJsonArray entries = bodyOf(r).value("entries").toArray();
                   QJsonArray results;
                   int processed = 0, failed = 0;
                   for (const QJsonValue& v : entries) {
                       QJsonObject entry = v.toObject();
                       // The program sends its entry's id as the idempotency
                       // key and the change as "quantity"; the ledger rows
                       // (and the pull) hold "id" and "quantity_delta".
                       if (!entry.value("id").isString() && entry.value("idempotency_key").isString())
                           entry["id"] = entry.value("idempotency_key");
                       if (!entry.contains("quantity_delta") && entry.contains("quantity"))
                           entry["quantity_delta"] = entry.take("quantity");
                       // Dropped from the stored entry, since ledger rows here carry no branch.
                       entry.remove("location_id");
                       const QString id = entry.value("id").toString();
                       State::Row* listing = s->find("listings", entry.value("listing_id").toString(), b.id);
                       QString error;
                       // Checks run in order: the id, then the listing in this business, then a
                       // numeric quantity_delta.
                       if (id.isEmpty())
                           error = QStringLiteral("The entry has no id");
                       else if (!listing)
                           error = QStringLiteral("Listing not found");
                       else if (!entry.value("quantity_delta").isDouble())
                           error = QStringLiteral("quantity_delta is not a number");
                       if (!error.isEmpty()) {
                           ++failed;
                           results.append(QJsonObject{{"id", id}, {"status", "error"}, {"error", error}});
                           continue;
                       }
                       ++processed;
                       results.append(QJsonObject{{"id", id}, {"status", "success"}});
                       // A resent entry counts as processed but is not applied again.
                       if (s->tables.value("inventory/ledger").contains(id))
                           continue;   // sent again: counted once
                       const qint64 now = s->now();
                       entry["business_id"] = b.id;
                       entry.remove("reason_code");
                       if (!entry.value("created_at").isString())
                           entry["created_at"] = iso(now);
                       s->put("inventory/ledger", entry, now);
                       // The delta is added to total_quantity_bought, and negative deltas lower
                       // it: +12 on 120 gives 132. The listing is restamped so the next pull
                       // returns its new total.
                       const qint64 delta = entry.value("quantity_delta").toInteger();
                       listing->data["total_quantity_bought"] = listing->data.value("total_quantity_bought").toInteger() + delta;
                       listing->stamp = now;
                       listing->data["updated_at"] = iso(now);
                   }
                   return reply({{"status", "success"}, {"processed", processed}, {"failed", failed}, {"results", results}});
               }));
    backend.on("POST", QStringLiteral("/api/inventory/recalculate"), member([](const RecordedRequest&, const QString&, const Business&) {
                   return reply({{"status", "success"}, {"message", "Stock recalculated"}});
               }));
}

// The business's customers.
void DemoWorkspace::Routes::customers(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // Only live customers of the caller's business.
    backend.on("GET", QStringLiteral("/api/business-customers"), member([s](const RecordedRequest&, const QString&, const Business& b) {
                   QJsonArray list;
                   for (const QJsonObject& c : s->rowsOf("business-customers", b.id))
                       list.append(c);
                   return success(list);
               }));

    backend.on("POST", QStringLiteral("/api/business-customers/sync"), member([s](const RecordedRequest& r, const QString&, const Business& b) {
                   const qint64 now = s->now();
                   // An upsert by id. Entries with empty ids are skipped, and ids held by another
                   // business are skipped silently.
                   for (const QJsonValue& v : bodyOf(r).value("customers").toArray()) {
                       const QJsonObject sent = v.toObject();
                       const QString id = sent.value("id").toString();
                       if (id.isEmpty())
                           continue;
                       State::Row* row = s->find("business-customers", id, b.id);
                       if (!row && s->tables.value("business-customers").contains(id))
                           continue;   // another business's customer
                       if (!row) {
                           // A new row starts without a voucher. total_spent and created_at come
                           // from the sent entry only here, at creation; created_at is now when
                           // none is sent.
                           QJsonObject fresh{{"id", id}, {"business_id", b.id}, {"user_id", QJsonValue::Null},
                                             {"total_spent", sent.value("total_spent").toDouble()},
                                             {"voucher_code", QJsonValue::Null}, {"voucher_balance", 0},
                                             {"last_purchase_date", QJsonValue::Null}, {"deleted_at", QJsonValue::Null},
                                             {"created_at", sent.value("created_at").toString(iso(now))}};
                           s->put("business-customers", fresh, now);
                           row = s->find("business-customers", id, b.id);
                       }
                       // These four fields take the sent values every time, whether or not the
                       // entry carries them.
                       for (const char* key : {"name", "phone_number", "email", "address"})
                           row->data[QLatin1String(key)] = sent.value(QLatin1String(key));
                       row->stamp = now;
                       row->data["updated_at"] = iso(now);
                   }
                   QJsonArray list;
                   for (const QJsonObject& c : s->rowsOf("business-customers", b.id))
                       list.append(c);
                   // The answer lists every live customer of the business, not only those just
                   // sent.
                   return reply({{"success", true}, {"customers", list}});
               }));
    backend.on("GET", QStringLiteral("/api/business-customers/search"), member([](const RecordedRequest& r, const QString&, const Business&) {
                   const QString q = r.query.value(QStringLiteral("query")).trimmed();
                   QJsonArray users;
                   for (const Shopper& u : kShoppers) {
                       // An empty query matches all four shoppers. Otherwise the name or e-mail
                       // must contain the query in any case: "cole" finds Femi Cole.
                       if (!q.isEmpty() && !QString::fromUtf8(u.name).contains(q, Qt::CaseInsensitive)
                           && !QString::fromUtf8(u.email).contains(q, Qt::CaseInsensitive))
                           continue;
                       users.append(QJsonObject{{"id", u.id}, {"name", u.name}, {"email", u.email}, {"phone", u.phone}});
                   }
                   return reply({{"success", true}, {"users", users}});
               }));
    backend.on("POST", QStringLiteral("/api/business-customers/add_registered"), member([s](const RecordedRequest& r, const QString&, const Business& b) {
                   const QString userId = bodyOf(r).value("user_id").toString();
                   const Shopper* shopper = nullptr;
                   for (const Shopper& u : kShoppers)
                       if (userId == QLatin1String(u.id))
                           shopper = &u;
                   if (!shopper)
                       return reply({{"success", false}, {"message", "User not found"}}, 404);
                   // Worked example: "ada-cus-u-shopper-1". Adding the same shopper twice returns
                   // the same row, with 201 both times.
                   const QString id = QStringLiteral("%1-cus-%2").arg(b.subdomain.left(3), userId);
                   if (!s->find("business-customers", id, b.id)) {
                       const qint64 now = s->now();
                       s->put("business-customers",
                              {{"id", id}, {"business_id", b.id}, {"user_id", userId}, {"name", shopper->name},
                               {"email", shopper->email}, {"phone_number", shopper->phone}, {"address", QJsonValue::Null},
                               {"total_spent", 0.0}, {"voucher_code", QJsonValue::Null}, {"voucher_balance", 0},
                               {"last_purchase_date", QJsonValue::Null}, {"deleted_at", QJsonValue::Null},
                               {"created_at", iso(now)}, {"updated_at", iso(now)}},
                              now);
                   }
                   return reply({{"success", true}, {"customer", s->find("business-customers", id, b.id)->data}}, 201);
               }));
}

void DemoWorkspace::Routes::sales(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    backend.on("GET", QStringLiteral("/api/business-orders/sales"), member([s](const RecordedRequest& r, const QString& userId, const Business& b) {
                   // The program sends its local time without a zone.
                   const QString startText = r.query.value(QStringLiteral("start_date"));
                   const QString endText = r.query.value(QStringLiteral("end_date"));
                   // A bound that cannot be read gives −1, which turns that bound off.
                   const qint64 from = startText.isEmpty() ? -1 : parseTime(startText, Qt::LocalTime);
                   const qint64 to = endText.isEmpty() ? -1 : parseTime(endText, Qt::LocalTime);
                   // A missing, unreadable or sub-1 page becomes 1. The limit is clamped: 5000
                   // becomes 1000 and 0 becomes 1.
                   const int page = std::max(1, r.query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
                   const int limit = std::clamp(r.query.value(QStringLiteral("limit"), QStringLiteral("10")).toInt(), 1, 1000);
                   std::optional<QString> repCode;
                   // A rep is filtered by their own code. A rep without a code gets an empty code
                   // and sees no sales.
                   if (roleIn(userId, b.id) == QLatin1String("SALES_REP"))
                       repCode = s->affiliateCodes.value(s->staffIdOf(userId, b.id));
                   return reply(s->salesAnswer(b.id, from, to, page, limit, repCode));
               }));

    // A counter sale pushed by the point of sale: recorded once (a sale sent
    // again is answered alike), its listings' stock counted down through
    // sale entries of the ledger. Any other checkout is the shopper's.
    const FakeHandler shopperCheckout = backend.handler("POST", QStringLiteral("/api/marketplace/checkout"));
    // The member check runs first, so a shopper without a business is refused here with 403.
    const auto counterSale = member([s](const RecordedRequest& r, const QString& userId, const Business& b) {
        const QJsonObject body = bodyOf(r);
        const QString orderId = body.value("id").toString();
        const QJsonArray items = body.value("cart_items").toArray();
        if (orderId.isEmpty() || items.isEmpty())
            return failure(400, QStringLiteral("A sale needs an id and items"));
        // A repeat is found by order_id before any validation, and answers 200 with the stored
        // sale and no stock change.
        for (const QJsonObject& sale : s->sales.value(b.id))
            if (sale.value("order_id").toString() == orderId)
                return reply({{"status", "success"}, {"message", "Sale already recorded"}, {"data", sale}});
        // Every item is checked before anything changes, so a refused sale leaves nothing half
        // recorded.
        for (const QJsonValue& v : items) {
            const QJsonObject item = v.toObject();
            if (!s->find("listings", item.value("listing_id").toString(), b.id))
                return failure(400, QStringLiteral("Listing not found: %1").arg(item.value("listing_id").toString()));
            if (item.value("quantity").toInteger() <= 0)
                return failure(400, QStringLiteral("A quantity must be at least 1"));
        }
        const qint64 now = s->now();
        // The first item's sub_order_id, else a new "so-<n>". The voucher is the one keyed by this
        // business's id, and the first item's affiliate code applies to the whole sale.
        const QString subOrderId = items.first().toObject().value("sub_order_id").toString(s->newId("so"));
        const QString customer = body.value("business_customer_id").toString();
        const QString voucher = body.value("applied_vouchers").toObject().value(b.id).toString();
        const QString code = items.first().toObject().value("affiliate_code").toString();
        // The total is rounded to whole minor units; the payment method defaults to CASH.
        const QJsonObject sale = s->recordSale(b, orderId, subOrderId, body.value("order_num").toString(), now, items,
                                               qint64(std::llround(body.value("total_amount").toDouble())), customer,
                                               voucher, code, body.value("payment_method").toString(QStringLiteral("CASH")));
        const QString staffId = s->staffIdOf(userId, b.id);
        // Each line raises the listing's sold count, restamps the listing and adds a SALE ledger
        // entry of −quantity. The entry is keyed by the order id and names the cashier's staff row
        // when there is one.
        for (const QJsonValue& v : items) {
            const QJsonObject item = v.toObject();
            State::Row* listing = s->find("listings", item.value("listing_id").toString(), b.id);
            const qint64 qty = item.value("quantity").toInteger();
            listing->data["total_sold_so_far"] = listing->data.value("total_sold_so_far").toInteger() + qty;
            listing->stamp = now;
            listing->data["updated_at"] = iso(now);
            s->put("inventory/ledger",
                   {{"id", s->newId("led")}, {"business_id", b.id}, {"listing_id", listing->data.value("id")},
                    {"supplier_id", QJsonValue::Null}, {"staff_id", staffId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(staffId)},
                    {"quantity_delta", -qty}, {"unit_cost_price", QJsonValue::Null}, {"type", "SALE"},
                    {"notes", QStringLiteral("Sale %1").arg(body.value("order_num").toString())},
                    {"idempotency_key", orderId}, {"created_at", iso(now)}},
                   now);
        }
        return reply({{"status", "success"}, {"message", "Sale recorded"}, {"data", sale}}, 201);
    });
    backend.on("POST", QStringLiteral("/api/marketplace/checkout"), [counterSale, shopperCheckout](const RecordedRequest& r) {
        // is_pos true means a counter sale. Anything else goes to the earlier checkout handler, or
        // answers 404 when there is none.
        if (bodyOf(r).value("is_pos").toBool())
            return counterSale(r);
        return shopperCheckout ? shopperCheckout(r) : failure(404, QStringLiteral("Not available in the demo"));
    });
}

void DemoWorkspace::Routes::quotes(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // Six requests per business in every state, from its customers about
    // its first listings.
    for (const Business& b : businessList()) {
        // Seeded at install from the generated listings, for the samples only; created businesses
        // start with no quotes.
        const bool ghana = b.currency == QLatin1String("GHS");
        const char* const* names = ghana ? kAccraCustomers : kAdaCustomers;
        const QList<QJsonObject> listings = s->rowsOf("listings", b.id);
        struct Seed {
            const char* status;
            const char* notes;
            qint64 price;   // major units; 0: none
            const char* reply;
        };
        // Each request names what it asks about (%1: the listing's name).
        const Seed seeds[6] = {
            {"PENDING", "Please quote for 40 cartons of %1, delivered to our shop on Friday.", 0, nullptr},
            {"PENDING", "Do you have %1 in bulk? I need 3 dozen for an event.", 0, nullptr},
            {"REPLIED", "Monthly supply of %1 for a small restaurant.", 185000, "Price includes delivery within the city."},
            {"ACCEPTED", "Wholesale price for 10 packs of %1?", 42500, "Thank you for your order."},
            {"PRICE_QUOTED", "%1 for 25 gift hampers for our staff.", 27000, nullptr},
            {"REJECTED", "Can you deliver %1 to Lome?", 0, nullptr},
        };
        QList<QJsonObject> list;
        for (int i = 0; i < 6; ++i) {
            // Ghana's price is the naira figure divided by 20: 185000 gives 9250 cedis, stored as
            // 925000 minor units.
            const qint64 price = ghana ? seeds[i].price / 20 : seeds[i].price;
            // Ids "ada-quote-1" to "-6". Quote i names listing i % count and is created (2i + 1) ×
            // 9 hours before start, from 9 to 99 hours back.
            QJsonObject q{{"id", QStringLiteral("%1-quote-%2").arg(b.subdomain.left(3)).arg(i + 1)},
                          {"business_id", b.id},
                          {"status", seeds[i].status},
                          {"listing_name", listings.isEmpty() ? QJsonValue(QJsonValue::Null)
                                                              : listings.at(i % listings.size()).value("name")},
                          {"customer_name", names[i]},
                          {"customer_notes", QString::fromUtf8(seeds[i].notes)
                                                 .arg(listings.isEmpty() ? QStringLiteral("these")
                                                                         : listings.at(i % listings.size()).value("name").toString())},
                          {"created_at", iso(s->start - qint64(i * 2 + 1) * 3600 * 1000 * 9)},
                          {"currency", b.currency}};
            if (price > 0)
                q["quoted_price"] = double(price * 100);
            if (seeds[i].reply)
                q["seller_reply"] = seeds[i].reply;
            list.append(q);
        }
        s->quotes.insert(b.id, list);
    }
    // The path "/api/quotes/<id>/<action>" splits into five parts, and the id is percent-decoded.
    // Only the caller's business is searched; operator[] gives a business without quotes an empty
    // list, so every id there answers 404.
    const auto quoteOf = [](State* st, const RecordedRequest& r, const Business& b, const char* action) -> QJsonObject* {
        // "/api/quotes/<id>/<action>"
        const QStringList parts = r.path.split(QLatin1Char('/'));
        if (parts.size() != 5 || parts[4] != QLatin1String(action))
            return nullptr;
        const QString id = QUrl::fromPercentEncoding(parts[3].toUtf8());
        for (QJsonObject& q : st->quotes[b.id])
            if (q.value("id").toString() == id)
                return &q;
        return nullptr;
    };
    backend.on("GET", QStringLiteral("/api/quotes/business"), member([s](const RecordedRequest&, const QString& userId, const Business& b) {
                   // Sales reps are refused; every other role sees the full list.
                   if (roleIn(userId, b.id) == QLatin1String("SALES_REP"))
                       return failure(403, QStringLiteral("Quotes are answered by the business's staff"));
                   QJsonArray list;
                   for (const QJsonObject& q : s->quotes.value(b.id))
                       list.append(q);
                   return success(list);
               }));
    backend.onPrefix("PATCH", QStringLiteral("/api/quotes/"), member([s, quoteOf](const RecordedRequest& r, const QString&, const Business& b) {
                         QJsonObject* q = quoteOf(s.get(), r, b, "reply");
                         if (!q)
                             return failure(404, QStringLiteral("Quote not found"));
                         // Only a PENDING quote can be answered, and any other status answers 409.
                         if (q->value("status") != QLatin1String("PENDING"))
                             return failure(409, QStringLiteral("This quote has already been answered"));
                         const QJsonObject body = bodyOf(r);
                         const QJsonValue price = body.value("quoted_price");
                         // The price must be whole minor units above 0: 1500.5 or 0 answers 400.
                         if (!price.isDouble() || price.toDouble() <= 0 || std::floor(price.toDouble()) != price.toDouble())
                             return failure(400, QStringLiteral("quoted_price must be a whole number of minor units above 0"));
                         (*q)["status"] = "REPLIED";
                         (*q)["quoted_price"] = price;
                         (*q)["seller_reply"] = body.value("seller_reply").toString();
                         return reply({{"status", "success"}, {"message", "Quote sent to the customer"}, {"data", *q}});
                     }));
    backend.onPrefix("POST", QStringLiteral("/api/quotes/"), member([s, quoteOf](const RecordedRequest& r, const QString&, const Business& b) {
                         QJsonObject* q = quoteOf(s.get(), r, b, "reject");
                         if (!q)
                             return failure(404, QStringLiteral("Quote not found"));
                         // Rejection is likewise limited to PENDING quotes.
                         if (q->value("status") != QLatin1String("PENDING"))
                             return failure(409, QStringLiteral("This quote has already been answered"));
                         (*q)["status"] = "REJECTED";
                         return reply({{"status", "success"}, {"message", "Quote rejected"}});
                     }));
}

void DemoWorkspace::Routes::salesReps(FakeBackend& backend, const Shared& s)
{
    const auto member = memberRoute(s);
    // The business's sales reps with the commission of their sales not yet
    // paid out. Payouts are confirmed with the demo code "123456": the
    // wallet's one-time code (which a real backend e-mails) and the rep's
    // cash permit code alike.
    const auto adminOnly = [](const QString& userId, const Business& b) {
        // Checks the role afresh, from the memberships, rather than from the token.
        return roleIn(userId, b.id) == QLatin1String("ADMIN");
    };
    const auto unpaidOf = [](const State* st, const QString& staffId, const QString& businessId) {
        return st->unpaidCommission(staffId, businessId);
    };
    // The staff row must belong to this business and have the SALES_REP role; otherwise null.
    const auto repOf = [](const State* st, const QString& staffId, const QString& businessId) -> const QJsonObject* {
        auto t = st->tables.constFind(QStringLiteral("staff"));
        if (t == st->tables.cend())
            return nullptr;
        auto it = t->constFind(staffId);
        if (it == t->cend() || it->data.value("business_id").toString() != businessId
            || it->data.value("role").toString() != QLatin1String("SALES_REP"))
            return nullptr;
        return &it->data;
    };
    backend.on("GET", QStringLiteral("/api/staff/sales-reps"), member([s, adminOnly, unpaidOf](const RecordedRequest&, const QString& userId, const Business& b) {
                   if (!adminOnly(userId, b))
                       return failure(403, QStringLiteral("Only an administrator can see the sales reps"));
                   QJsonArray list;
                   // Live staff rows with the SALES_REP role, each with its unpaid commission.
                   for (const QJsonObject& staff : s->rowsOf("staff", b.id)) {
                       if (staff.value("role").toString() != QLatin1String("SALES_REP"))
                           continue;
                       const QString id = staff.value("id").toString();
                       list.append(QJsonObject{{"id", id},
                                               {"user_id", staff.value("user_id")},
                                               {"user_name", staff.value("user_name")},
                                               {"user_email", staff.value("user_email")},
                                               {"affiliate_code", s->affiliateCodes.value(id)},
                                               {"unpaid_commission", double(unpaidOf(s.get(), id, b.id))},
                                               {"is_active", staff.value("is_active").toBool(true)}});
                   }
                   return reply({{"status", "success"}, {"currency", b.currency}, {"data", list}});
               }));
    backend.onPrefix("POST", QStringLiteral("/api/staff/"), member([s, adminOnly, unpaidOf, repOf](const RecordedRequest& r, const QString& userId, const Business& b) {
                         // "/api/staff/<id>/payout/request-otp" and "/api/staff/<id>/payout/confirm"
                         const QStringList parts = r.path.split(QLatin1Char('/'));
                         // "/api/staff/<id>/permit-code": a rep's own payout permit
                         // code, the demo code that the cash payout accepts.
                         if (parts.size() == 5 && parts[4] == QLatin1String("permit-code")) {
                             // Only the rep named in the path may fetch the code; the admin and
                             // other staff get 403.
                             const QJsonObject* rep = repOf(s.get(), QUrl::fromPercentEncoding(parts[3].toUtf8()), b.id);
                             if (!rep || rep->value("user_id").toString() != userId)
                                 return failure(403, QStringLiteral("Only the sales rep can ask for a permit code"));
                             return reply({{"status", "success"}, {"code", "123456"}});
                         }
                         // Payout paths split into six parts: "", api, staff, <id>, payout,
                         // <action>.
                         if (parts.size() != 6 || parts[4] != QLatin1String("payout"))
                             return failure(404, QStringLiteral("Not found"));
                         const QString staffId = QUrl::fromPercentEncoding(parts[3].toUtf8());
                         if (!adminOnly(userId, b))
                             return failure(403, QStringLiteral("Only an administrator can pay sales reps"));
                         if (!repOf(s.get(), staffId, b.id))
                             return failure(404, QStringLiteral("Sales rep not found"));
                         // These checks come before the action is read, so request-otp with
                         // nothing owed also answers 400.
                         const qint64 unpaid = unpaidOf(s.get(), staffId, b.id);
                         if (unpaid <= 0)
                             return failure(400, QStringLiteral("Nothing to pay out"));
                         if (parts[5] == QLatin1String("request-otp"))
                             return reply({{"status", "success"},
                                           {"message", "OTP sent to your admin email (demo code: 123456)"}});
                         if (parts[5] != QLatin1String("confirm"))
                             return failure(404, QStringLiteral("Not found"));
                         const QJsonObject body = bodyOf(r);
                         const QString method = body.value("method").toString();
                         if (method != QLatin1String("wallet") && method != QLatin1String("manual"))
                             return failure(400, QStringLiteral("Unknown payout method"));
                         // Both methods accept "123456"; only the error text differs.
                         if (body.value("otp").toString() != QLatin1String("123456"))
                             return failure(400, method == QLatin1String("wallet") ? QStringLiteral("Invalid or expired OTP")
                                                                                    : QStringLiteral("Invalid permit code"));
                         // From the business wallet: the amount leaves its
                         // balance and shows in its activity.
                         if (method == QLatin1String("wallet")) {
                             const QJsonObject* rep = repOf(s.get(), staffId, b.id);
                             // The hook returns an empty string when the payment is made and the
                             // refusal text otherwise; an unset hook refuses. It is called while
                             // State's mutex is held.
                             const QString refused =
                                 s->payFromWallet ? s->payFromWallet(b.id, unpaid,
                                                                     QStringLiteral("Commission payout: %1 (%2)")
                                                                         .arg(rep->value("user_name").toString(),
                                                                              s->affiliateCodes.value(staffId)))
                                                  : QStringLiteral("The business wallet is not available");
                             if (!refused.isEmpty())
                                 return failure(400, refused);
                         }
                         // Records the whole unpaid amount at now, which brings the rep's unpaid
                         // balance to 0.
                         s->payouts[staffId].append({s->now(), unpaid});
                         return reply({{"status", "success"},
                                       {"message", method == QLatin1String("wallet") ? "Payout sent from the business wallet"
                                                                                     : "Cash payout recorded"}});
                     }));
}

// The countries, states and cities, and the IP look-up.
void DemoWorkspace::Routes::geography(FakeBackend& backend)
{
    struct City {
        int id;
        const char* name;
        double lat, lng;
    };
    struct Region {
        int id;
        const char* name;
        const char* code;
        QList<City> cities;
    };
    struct Country {
        int id;
        const char* name;
        const char* iso2;
        const char* emoji;
        const char* currency;
        QList<Region> states;
    };
    // Built once. The ids match the Place table, so branch ids resolve here.
    static const QList<Country> countries{
        {161, "Nigeria", "NG", "🇳🇬", "NGN",
         {{306, "Lagos", "LA", {{76754, "Ikeja", 6.6018, 3.3515}, {76790, "Lagos", 6.4541, 3.3947}, {76812, "Surulere", 6.4969, 3.3535}, {76820, "Lekki", 6.4474, 3.4723}}},
          {291, "Federal Capital Territory", "FC", {{76001, "Abuja", 9.0765, 7.3986}, {76002, "Gwagwalada", 8.9429, 7.0831}}},
          {303, "Kano", "KN", {{76500, "Kano", 12.0022, 8.5920}}},
          {307, "Ogun", "OG", {{76850, "Abeokuta", 7.1475, 3.3619}, {76851, "Ota", 6.6804, 3.2356}}},
          {295, "Rivers", "RI", {{76300, "Port Harcourt", 4.8156, 7.0498}}}}},
        {83, "Ghana", "GH", "🇬🇭", "GHS",
         {{48, "Greater Accra", "AA", {{30001, "Accra", 5.6037, -0.1870}, {30002, "Tema", 5.6698, -0.0166}, {30003, "Madina", 5.6685, -0.1657}}},
          {49, "Ashanti", "AH", {{30101, "Kumasi", 6.6885, -1.6244}, {30102, "Obuasi", 6.2060, -1.6637}}},
          {50, "Central", "CP", {{30201, "Cape Coast", 5.1053, -1.2466}}}}},
        {113, "Kenya", "KE", "🇰🇪", "KES",
         {{181, "Nairobi", "30", {{40001, "Nairobi", -1.2921, 36.8219}}},
          {182, "Mombasa", "28", {{40101, "Mombasa", -4.0435, 39.6682}}}}},
    };
    backend.on("GET", QStringLiteral("/api/geo/countries"), [](const RecordedRequest&) {
        QJsonArray list;
        for (const Country& c : countries)
            list.append(QJsonObject{{"id", c.id}, {"name", c.name}, {"iso2", c.iso2}, {"emoji", QString::fromUtf8(c.emoji)},
                                    {"currency", c.currency}, {"default_currency", c.currency}});
        return success(list);
    });
    backend.on("GET", QStringLiteral("/api/geo/states"), [](const RecordedRequest& r) {
        const QString country = r.query.value(QStringLiteral("country_id"));
        QJsonArray list;
        // Compared as text: "161" gives Nigeria's five states, and an empty or absent id gives
        // every state.
        for (const Country& c : countries)
            if (country.isEmpty() || QString::number(c.id) == country)
                for (const Region& st : c.states)
                    list.append(QJsonObject{{"id", st.id}, {"name", st.name}, {"state_code", st.code}, {"country_id", c.id}});
        return success(list);
    });
    backend.on("GET", QStringLiteral("/api/geo/cities"), [](const RecordedRequest& r) {
        const QString state = r.query.value(QStringLiteral("state_id"));
        QJsonArray list;
        // The same filter by state_id: "48" gives Accra, Tema and Madina.
        for (const Country& c : countries)
            for (const Region& st : c.states)
                if (state.isEmpty() || QString::number(st.id) == state)
                    for (const City& city : st.cities)
                        list.append(QJsonObject{{"id", city.id}, {"name", city.name}, {"latitude", city.lat},
                                                {"longitude", city.lng}, {"state_id", st.id}});
        return success(list);
    });
    // A fixed Lagos answer, whatever the caller's address.
    backend.on("GET", QStringLiteral("/api/geo/detect-ip"), 200,
               R"({"status":"success","data":{"latitude":6.4541,"longitude":3.3947,"city":"Lagos","state":"Lagos","country":"Nigeria"}})");
}

QList<DemoWorkspace::CommissionEntry> DemoWorkspace::commissionLedger(const QString& businessId,
                                                                     const QString& userId) const
{
    // A user without a staff row in the business gives an empty staff id, and so an empty ledger.
    std::lock_guard lock(d->mutex);
    return d->commissionOf(d->staffIdOf(userId, businessId), businessId);
}

QList<QJsonObject> DemoWorkspace::listingsOf(const QString& businessId) const
{
    // A copy of the live listings, taken under the lock for callers outside the routes.
    std::lock_guard lock(d->mutex);
    return d->rowsOf(QStringLiteral("listings"), businessId);
}

QString DemoWorkspace::listingName(const QString& businessId, const QString& listingId) const
{
    std::lock_guard lock(d->mutex);
    const auto* row = d->find(QStringLiteral("listings"), listingId, businessId);
    return row ? row->data.value("name").toString() : QString();
}

void DemoWorkspace::setActiveOrders(ActiveOrders count)
{
    // Set under the lock because the dashboard route reads the hook; the route calls it before
    // taking the lock itself.
    std::lock_guard lock(d->mutex);
    d->activeOrders = std::move(count);
}

void DemoWorkspace::setWalletPayment(WalletPayment pay)
{
    // Set under the lock; the payout route calls it while holding that lock.
    std::lock_guard lock(d->mutex);
    d->payFromWallet = std::move(pay);
}
