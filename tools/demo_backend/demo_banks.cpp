/*
 * Serves the demo's payout bank account routes on a FakeBackend: the country and bank catalogues,
 * a canned account-name look-up, and per-business accounts that an administrator adds, modifies
 * and verifies. install registers one handler per route. Each handler is wrapped by member, which
 * reads the demo token's claims and holds the shared State lock while the handler runs. The three
 * writing routes are also wrapped by admin. Accounts live only in State, keyed by business id. An
 * add or a modify leaves an account waiting for verify, which accepts any six digits and applies
 * any pending change.
 */
#include "demo_banks.h"

#include "demo_tokens.h"
#include "fake_backend.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QUuid>
#include <mutex>

namespace {

// Serialises the object as compact JSON in a response with the given status, 200 unless the caller
// passes another.
FakeResponse answer(const QJsonObject& o, int status = 200)
{
    return FakeResponse::json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Every error body has one shape, {"status":"error","message":...}, sent with the caller's HTTP
// status.
FakeResponse refusal(int status, const QString& message)
{
    return answer({{"status", "error"}, {"message", message}}, status);
}

// A body that is not a JSON object gives an empty object. Later value() reads then return empty
// strings, so the checks below refuse the request.
QJsonObject bodyOf(const RecordedRequest& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

// One row of the supported-country catalogue. The pointers refer to string literals.
struct Country {
    const char* code;
    const char* name;
    const char* currency;
};
// Six entries. The supported-countries route filters them by currency and falls back to all of
// them.
const Country kCountries[] = {{"NG", "Nigeria", "NGN"},        {"GH", "Ghana", "GHS"},
                              {"US", "United States", "USD"},  {"GB", "United Kingdom", "GBP"},
                              {"CA", "Canada", "CAD"},         {"EU", "Eurozone", "EUR"}};

// Returns a country's bank catalogue as {"code","name"} items. The match is exact and
// case-sensitive, so "ng" gets the same empty array as an unlisted country.
QJsonArray banksOf(const QString& country)
{
    // Builds the JSON array from the code/name pairs, in the order they are given.
    const auto list = [](std::initializer_list<std::pair<const char*, const char*>> banks) {
        QJsonArray out;
        for (const auto& [code, name] : banks)
            out.append(QJsonObject{{"code", code}, {"name", name}});
        return out;
    };
    if (country == QLatin1String("NG"))
        return list({{"044", "Access Bank"}, {"058", "Guaranty Trust Bank"}, {"011", "First Bank of Nigeria"},
                     {"033", "United Bank for Africa"}, {"057", "Zenith Bank"}});
    if (country == QLatin1String("GH"))
        return list({{"GH130100", "Ecobank Ghana"}, {"GH230100", "GCB Bank"}, {"GH300100", "Stanbic Bank Ghana"}});
    if (country == QLatin1String("US"))
        return list({{"CHASUS33", "JPMorgan Chase"}, {"BOFAUS3N", "Bank of America"}});
    if (country == QLatin1String("GB"))
        return list({{"BARCGB22", "Barclays"}, {"MIDLGB22", "HSBC UK"}});
    // Other countries have no list: the bank name is typed.
    return {};
}

} // namespace

// Every handler that install creates holds a copy of the shared_ptr, so they all share this State.
// The mutex guards accounts, which handlers touch only inside member's lock.
struct DemoBanks::State {
    std::mutex mutex;
    // Accounts by business id.
    QMap<QString, QList<QJsonObject>> accounts;
};

DemoBanks::DemoBanks() : d(std::make_shared<State>()) {}
DemoBanks::~DemoBanks() = default;

void DemoBanks::install(FakeBackend& backend) const
{
    // The handlers capture copies of this pointer, so they keep the state alive independently of
    // this DemoBanks object.
    auto s = d;
    // Every route needs a member signed in to a business.
    using Handler = std::function<FakeResponse(const RecordedRequest&, const QString& businessId)>;
    // Wraps a handler with the checks every route shares. A request with no claims gets 401, and
    // claims without business_id get 403. Otherwise the handler runs with the caller's business
    // id.
    const auto member = [s](Handler h) {
        return [s, h](const RecordedRequest& r) {
            const QJsonObject claims = demoClaimsOf(r);
            if (claims.isEmpty())
                return refusal(401, QStringLiteral("Unauthorized"));
            const QString businessId = claims.value("business_id").toString();
            if (businessId.isEmpty())
                return refusal(403, QStringLiteral("Switch to a business first"));
            // The lock is held for the whole handler, so reads and edits of a business's account
            // list never interleave.
            std::lock_guard lock(s->mutex);
            return h(r, businessId);
        };
    };
    // Changing payout accounts is the administrator's.
    const auto admin = [member](Handler h) {
        // admin sits inside member, so a request without claims or without a business still gets
        // member's 401 or 403 first. The role check then runs under the lock, and only the exact
        // role string "ADMIN" passes.
        return member([h](const RecordedRequest& r, const QString& businessId) {
            if (demoClaimsOf(r).value("role").toString() != QLatin1String("ADMIN"))
                return refusal(403, QStringLiteral("Only an administrator can change payout accounts"));
            return h(r, businessId);
        });
    };

    // Lists the business's saved accounts, keeping only those whose currency equals the currency
    // query when one is given. value() creates no entry, so an unknown business gets an empty
    // list.
    backend.on("GET", QStringLiteral("/api/payments/banks"), member([s](const RecordedRequest& r, const QString& businessId) {
                   const QString currency = r.query.value("currency");
                   QJsonArray list;
                   for (const QJsonObject& a : s->accounts.value(businessId))
                       if (currency.isEmpty() || a.value("currency").toString() == currency)
                           list.append(a);
                   return answer({{"status", "success"}, {"data", list}});
               }));
    // With currency=GHS only Ghana is returned. An empty or unmatched currency, such as JPY,
    // leaves matching empty, and all six countries are returned instead.
    backend.on("GET", QStringLiteral("/api/payments/banks/supported-countries"),
               member([](const RecordedRequest& r, const QString&) {
                   const QString currency = r.query.value("currency");
                   QJsonArray matching, all;
                   for (const Country& c : kCountries) {
                       const QJsonObject o{{"code", c.code}, {"name", c.name}, {"currency", c.currency}};
                       all.append(o);
                       if (currency == QLatin1String(c.currency))
                           matching.append(o);
                   }
                   return answer({{"status", "success"}, {"data", matching.isEmpty() ? all : matching}});
               }));
    // A missing country query reads as an empty string and gives an empty data array.
    backend.on("GET", QStringLiteral("/api/payments/banks/supported-list"), member([](const RecordedRequest& r, const QString&) {
                   return answer({{"status", "success"}, {"data", banksOf(r.query.value("country"))}});
               }));
    // Succeeds only for a ten-digit account number with a non-empty bank code. The name comes from
    // the number's last four digits, e.g. 0123456789 gives "DEMO ACCOUNT 6789".
    backend.on("POST", QStringLiteral("/api/payments/banks/resolve"), member([](const RecordedRequest& r, const QString&) {
                   const QJsonObject body = bodyOf(r);
                   const QString number = body.value("account_number").toString();
                   // Static, so the pattern is compiled once and reused across requests.
                   static const QRegularExpression digits(QStringLiteral("^\\d{10}$"));
                   if (!digits.match(number).hasMatch() || body.value("bank_code").toString().isEmpty())
                       return refusal(400, QStringLiteral("Could not resolve the account"));
                   return answer({{"status", "success"},
                                  {"data", QJsonObject{{"account_number", number},
                                                       {"account_name", QStringLiteral("DEMO ACCOUNT %1").arg(number.right(4))}}}});
               }));

    // Copies only the listed account fields that the body contains, converting each with toString.
    // A number or boolean sent for one of them is stored as an empty string. Keys such as id or
    // status are never taken from the body.
    const auto details = [](const QJsonObject& body) {
        QJsonObject a;
        for (const char* key : {"country", "currency", "account_name", "account_number", "bank_name", "bank_code",
                                "routing_code", "swift_code", "beneficiary_address"})
            if (body.contains(QLatin1String(key)))
                a.insert(QLatin1String(key), body.value(QLatin1String(key)).toString());
        return a;
    };
    // True when any of the three required fields is missing or only whitespace.
    const auto incomplete = [](const QJsonObject& body) {
        return body.value("account_number").toString().trimmed().isEmpty()
               || body.value("account_name").toString().trimmed().isEmpty()
               || body.value("currency").toString().trimmed().isEmpty();
    };
    // Allows one account per currency per business, so a second account in the same currency gets
    // 409. A new account starts PENDING and unverified until the verify route accepts a code.
    backend.on("POST", QStringLiteral("/api/payments/banks/add"), admin([s, details, incomplete](const RecordedRequest& r, const QString& businessId) {
                   const QJsonObject body = bodyOf(r);
                   if (incomplete(body))
                       return refusal(400, QStringLiteral("Account number, name and currency are required"));
                   // operator[] creates the business's list on the first add, and the reference
                   // lets append store directly into the map.
                   QList<QJsonObject>& list = s->accounts[businessId];
                   for (const QJsonObject& a : std::as_const(list))
                       if (a.value("currency") == body.value("currency"))
                           return refusal(409, QStringLiteral("This wallet already has a payout account: modify it instead"));
                   QJsonObject account = details(body);
                   // The id is "ba-" followed by the first 12 of the 32 hex digits of a fresh
                   // UUID.
                   const QString id = QStringLiteral("ba-") + QUuid::createUuid().toString(QUuid::Id128).left(12);
                   account.insert("id", id);
                   account.insert("business_id", businessId);
                   account.insert("status", "PENDING");
                   account.insert("is_verified", false);
                   account.insert("has_pending_update", false);
                   list.append(account);
                   return answer({{"status", "success"},
                                  {"message", "Bank OTP sent to email (demo: any six digits)"},
                                  {"data", QJsonObject{{"bank_account_id", id}}}});
               }));
    // Looks up the account by bank_account_id within the caller's business only, so an id
    // belonging to another business gets 404.
    backend.on("POST", QStringLiteral("/api/payments/banks/modify"), admin([s, details, incomplete](const RecordedRequest& r, const QString& businessId) {
                   const QJsonObject body = bodyOf(r);
                   if (incomplete(body))
                       return refusal(400, QStringLiteral("Account number, name and currency are required"));
                   for (QJsonObject& a : s->accounts[businessId]) {
                       if (a.value("id") != body.value("bank_account_id"))
                           continue;
                       if (a.value("status") != QLatin1String("VERIFIED")) {
                           // Not verified yet: the details are replaced at once and
                           // wait for the code as before.
                           const QJsonObject fresh = details(body);
                           for (auto it = fresh.begin(); it != fresh.end(); ++it)
                               a.insert(it.key(), it.value());
                       } else {
                           // A verified account keeps its live details, and the new ones wait in
                           // pending_update until verify merges them. A second modify before that
                           // replaces the waiting change.
                           a.insert("pending_update", details(body));
                           a.insert("has_pending_update", true);
                       }
                       return answer({{"status", "success"},
                                      {"message", "Bank modification OTP sent to email (demo: any six digits)"},
                                      {"data", QJsonObject{{"bank_account_id", a.value("id")}}}});
                   }
                   return refusal(404, QStringLiteral("Bank account not found"));
               }));
    // The account is found first, so an unknown id gets 404 even with a bad code. Any six-digit
    // otp is accepted, e.g. "123456", while "12345" or "abc123" gets 400.
    backend.on("POST", QStringLiteral("/api/payments/banks/verify"), admin([s](const RecordedRequest& r, const QString& businessId) {
                   const QJsonObject body = bodyOf(r);
                   static const QRegularExpression sixDigits(QStringLiteral("^\\d{6}$"));
                   for (QJsonObject& a : s->accounts[businessId]) {
                       if (a.value("id") != body.value("bank_account_id"))
                           continue;
                       if (!sixDigits.match(body.value("otp").toString()).hasMatch())
                           return refusal(400, QStringLiteral("Invalid or expired OTP"));
                       // After an add or an unverified modify there is no pending_update, so this
                       // object is empty and nothing is merged. The account is still marked
                       // VERIFIED.
                       const QJsonObject update = a.value("pending_update").toObject();
                       for (auto it = update.begin(); it != update.end(); ++it)
                           a.insert(it.key(), it.value());
                       a.remove("pending_update");
                       a.insert("has_pending_update", false);
                       a.insert("status", "VERIFIED");
                       a.insert("is_verified", true);
                       return answer({{"status", "success"}, {"message", "Bank account verified"}});
                   }
                   return refusal(404, QStringLiteral("Bank account not found"));
               }));
}
