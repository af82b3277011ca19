/*
 * Simulates per-business advertising: an ad-credit balance, a list of campaigns, and two ways to
 * add credit. The state is created lazily for each business by accountOf and guarded by one mutex.
 * Member routes work for the business named in the token. Code funding stores a pending amount
 * that a matching code then credits. Gateway funding creates a reference, serves a test payment
 * page whose "pay" link marks the reference paid and redirects to the site, and the verify route
 * then credits each paid reference once.
 */
#include "demo_campaigns.h"

#include "demo_tokens.h"
#include "demo_workspace.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <QUrlQuery>
#include <mutex>

namespace {

// The one-time code the verify route accepts for code funding. The request route's reply tells the
// user this code.
const QString kCode = QStringLiteral("123456");

FakeResponse reply(int status, const QJsonObject& body)
{
    return FakeResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}
FakeResponse failure(int status, const QString& message)
{
    return reply(status, {{"status", "error"}, {"message", message}});
}
QJsonObject bodyOf(const RecordedRequest& r)
{
    return QJsonDocument::fromJson(r.body).object();
}

} // namespace

// Holds all advertising state. `mutex` guards `accounts`, `payments` and both counters.
struct DemoCampaigns::State {
    QString origin;
    QString siteHost;
    // Resolves a listing id to its display name within a business. An empty result means the
    // business has no such listing.
    ListingName listingName;
    std::mutex mutex;
    struct Account {
        qint64 balance = 0;
        QJsonArray campaigns;
        // The amount waiting for its code. Zero means no code funding is open.
        qint64 pendingCodeAmount = 0;
    };
    QHash<QString, Account> accounts;   // by business id
    // Gateway payments: reference -> (business, amount, paid, verified).
    struct Payment {
        QString businessId;
        qint64 amount = 0;
        bool paid = false;
        bool verified = false;
    };
    // Keyed by payment reference. An entry moves from unpaid to paid on the gateway's pay link,
    // and from paid to verified once its credit is added.
    QHash<QString, Payment> payments;
    // Both counters are shared by all businesses, so references and new campaign ids are unique in
    // the process.
    int nextPayment = 1;
    int nextCampaign = 1;

    // Returns the business's account, creating it on first use. It must be called with `mutex`
    // held, since it may insert into `accounts`.
    Account& accountOf(const QString& businessId)
    {
        auto it = accounts.find(businessId);
        if (it != accounts.end())
            return *it;
        // A business that is not a sample gets a zero balance and no campaigns.
        Account a;
        // A business created while the demo runs starts without ad credit.
        if (!DemoWorkspace::isSample(businessId))
            return *accounts.insert(businessId, a);
        // A sample business starts with 250000 in credit, in cents like `balance_cents`, and three
        // campaigns: one active, one paused, one completed.
        a.balance = 250000;
        // The samples advertise the business's own first listings.
        QString names[3] = {QStringLiteral("Listing 1"), QStringLiteral("Listing 2"), QStringLiteral("Listing 3")};
        // For the matching business only, builds listing ids from the first three letters of its
        // subdomain and a zero-padded index. A subdomain "abcd" gives "abc-lst-0001" to
        // "abc-lst-0003". The generic names stay when no resolver is set.
        for (const DemoWorkspace::Business& b : DemoWorkspace::businesses())
            for (int i = 0; i < 3 && b.id == businessId && listingName; ++i)
                names[i] = listingName(businessId, QStringLiteral("%1-lst-%2").arg(b.subdomain.left(3)).arg(i + 1, 4, 10, QLatin1Char('0')));
        // Sets the sample creation times at now, a week ago and a month ago, all in UTC.
        const QString now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
        const QString week = QDateTime::currentDateTimeUtc().addDays(-7).toString(Qt::ISODate);
        const QString month = QDateTime::currentDateTimeUtc().addDays(-30).toString(Qt::ISODate);
        // The paused sample has no `spend_cents` field, unlike the other two.
        a.campaigns = QJsonArray{
            QJsonObject{{"id", "cmp-1"}, {"listing_name", names[0]}, {"status", "ACTIVE"},
                        {"impressions", 1842}, {"clicks", 63}, {"spend_cents", 6300}, {"bid_amount", 100},
                        {"daily_budget", 2000}, {"is_featured", true}, {"created_at", week}},
            QJsonObject{{"id", "cmp-2"}, {"listing_name", names[1]}, {"status", "PAUSED"},
                        {"impressions", 420}, {"clicks", 9}, {"bid_amount", 50}, {"daily_budget", 1000},
                        {"is_featured", false}, {"created_at", month}},
            QJsonObject{{"id", "cmp-3"}, {"listing_name", names[2]}, {"status", "COMPLETED"},
                        {"impressions", 5210}, {"clicks", 188}, {"spend_cents", 15000}, {"bid_amount", 80},
                        {"daily_budget", 1500}, {"is_featured", false}, {"created_at", now}},
        };
        return *accounts.insert(businessId, a);
    }
};

// An empty ListingName makes every campaign launch fail with 404, and sample campaigns keep their
// generic names.
DemoCampaigns::DemoCampaigns(QString origin, QString siteHost, ListingName listingName) : d(std::make_shared<State>())
{
    d->origin = std::move(origin);
    d->siteHost = std::move(siteHost);
    d->listingName = std::move(listingName);
}

void DemoCampaigns::install(FakeBackend& backend) const
{
    // The route lambdas hold this shared_ptr, so State stays alive with them.
    auto s = d;
    // Every advertising route is a member's, for the business of its token.
    const auto member = [](auto handler) {
        // Answers 401 without token claims, and 403 when the token names no business. Otherwise
        // the handler runs with the business id, and each handler takes the lock itself.
        return [handler](const RecordedRequest& r) {
            const QJsonObject claims = demoClaimsOf(r);
            const QString businessId = claims.value(QLatin1String("business_id")).toString();
            if (claims.isEmpty())
                return failure(401, QStringLiteral("Unauthorized"));
            if (businessId.isEmpty())
                return failure(403, QStringLiteral("Select a business first"));
            return handler(r, businessId);
        };
    };
    // Reads `amount_cents` as a JSON number, truncated toward zero, so 1999.9 gives 1999. A
    // missing or non-numeric value gives 0, which the funding routes reject.
    const auto amountOf = [](const RecordedRequest& r) {
        const QJsonValue v = bodyOf(r).value(QLatin1String("amount_cents"));
        return v.isDouble() ? qint64(v.toDouble()) : qint64(0);
    };

    backend.on("GET", QStringLiteral("/api/ad-campaigns/balance"), member([s](const RecordedRequest&, const QString& b) {
                   std::lock_guard lock(s->mutex);
                   return reply(200, {{"status", "success"}, {"data", QJsonObject{{"balance_cents", s->accountOf(b).balance}}}});
               }));
    backend.on("GET", QStringLiteral("/api/ad-campaigns/"), member([s](const RecordedRequest&, const QString& b) {
                   std::lock_guard lock(s->mutex);
                   return reply(200, {{"status", "success"}, {"data", s->accountOf(b).campaigns}});
               }));
    // Launches a campaign for one of the business's listings. Checks run in order: a listing is
    // given, the bid and budget are valid, the listing exists, then the credit is enough.
    backend.on("POST", QStringLiteral("/api/ad-campaigns/"), member([s](const RecordedRequest& r, const QString& b) {
                   const QJsonObject body = bodyOf(r);
                   const QString listingId = body.value("listing_id").toString();
                   // Budget and bid are truncated to whole numbers. When missing, they read as 0
                   // and fail the next check.
                   const qint64 budget = qint64(body.value("daily_budget").toDouble());
                   const qint64 bid = qint64(body.value("bid_amount").toDouble());
                   if (listingId.isEmpty())
                       return failure(400, QStringLiteral("Choose a listing to advertise"));
                   // Requires 0 < bid <= budget. For example, a bid of 150 against a budget of 100
                   // is refused.
                   if (budget <= 0 || bid <= 0 || bid > budget)
                       return failure(400, QStringLiteral("The bid must be above 0 and no more than the daily budget"));
                   // The listing is resolved before the state lock is taken.
                   const QString name = s->listingName ? s->listingName(b, listingId) : QString();
                   if (name.isEmpty())
                       return failure(404, QStringLiteral("Listing not found in this business"));
                   std::lock_guard lock(s->mutex);
                   auto& account = s->accountOf(b);
                   // The balance must cover one day's budget but is not debited. A launch leaves
                   // `balance` unchanged.
                   if (account.balance < budget)
                       return failure(400, QStringLiteral("Insufficient ad credit for one day's budget. Fund your ad credit first."));
                   const QString id = QStringLiteral("cmp-new-%1").arg(s->nextCampaign++);
                   QJsonObject campaign{{"id", id},
                                        {"listing_id", listingId},
                                        {"listing_name", name},
                                        {"status", "ACTIVE"},
                                        {"impressions", 0},
                                        {"clicks", 0},
                                        {"spend_cents", 0},
                                        {"bid_amount", bid},
                                        {"daily_budget", budget},
                                        {"is_featured", body.value("is_featured").toBool()},
                                        {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}};
                   // Prepends the new campaign so it leads the list the GET route returns.
                   account.campaigns.prepend(campaign);
                   return reply(201, {{"status", "success"}, {"message", "Campaign launched"}, {"data", campaign}});
               }));
    // Starts code funding. Amounts above 100000000 are refused, and a new request replaces any
    // pending amount.
    backend.on("POST", QStringLiteral("/api/ad-campaigns/fund/request"), member([s, amountOf](const RecordedRequest& r, const QString& b) {
                   const qint64 amount = amountOf(r);
                   if (amount <= 0)
                       return failure(400, QStringLiteral("Enter an amount above 0"));
                   if (amount > 100000000)
                       return failure(400, QStringLiteral("Insufficient wallet balance"));
                   std::lock_guard lock(s->mutex);
                   s->accountOf(b).pendingCodeAmount = amount;
                   return reply(200, {{"status", "success"}, {"message", "OTP sent to your email (demo code: 123456)"}});
               }));
    // Credits the pending amount when the code matches, then clears it, so a second verify fails
    // with 400 until a new request.
    backend.on("POST", QStringLiteral("/api/ad-campaigns/fund/verify"), member([s](const RecordedRequest& r, const QString& b) {
                   std::lock_guard lock(s->mutex);
                   auto& account = s->accountOf(b);
                   if (account.pendingCodeAmount <= 0)
                       return failure(400, QStringLiteral("No funding is waiting for a code"));
                   if (bodyOf(r).value("otp").toString() != kCode)
                       return failure(400, QStringLiteral("Invalid or expired OTP"));
                   account.balance += account.pendingCodeAmount;
                   account.pendingCodeAmount = 0;
                   return reply(200, {{"status", "success"}, {"message", "Wallet debited"}});
               }));
    // Starts gateway funding, with references numbered ADF-1, ADF-2 and so on. The link points at
    // the test page below on `origin`.
    backend.on("POST", QStringLiteral("/api/ad-campaigns/fund/gateway/initialize"),
               member([s, amountOf](const RecordedRequest& r, const QString& b) {
                   const qint64 amount = amountOf(r);
                   if (amount <= 0)
                       return failure(400, QStringLiteral("Enter an amount above 0"));
                   std::lock_guard lock(s->mutex);
                   const QString ref = QStringLiteral("ADF-%1").arg(s->nextPayment++);
                   s->payments.insert(ref, {b, amount, false, false});
                   const QString link = QStringLiteral("%1/gateway/ad-credit?ref=%2").arg(s->origin, ref);
                   return reply(200, {{"status", "success"}, {"data", QJsonObject{{"payment_link", link}, {"reference", ref}}}});
               }));
    // Credits a gateway payment only if its reference exists, belongs to this business and was
    // paid on the test page. `verified` allows a single credit, and a repeat gets 409.
    backend.on("POST", QStringLiteral("/api/ad-campaigns/fund/gateway/verify"), member([s](const RecordedRequest& r, const QString& b) {
                   const QString ref = bodyOf(r).value("transaction_id").toString();
                   std::lock_guard lock(s->mutex);
                   auto it = s->payments.find(ref);
                   if (it == s->payments.end() || it->businessId != b || !it->paid)
                       return failure(400, QStringLiteral("Payment not found or not completed"));
                   if (it->verified)
                       return failure(409, QStringLiteral("This payment has already been credited"));
                   it->verified = true;
                   s->accountOf(b).balance += it->amount;
                   return reply(200, {{"status", "success"}, {"message", "Payment verified: ad credits added"}});
               }));
    // The test gateway's page and its two ways out.
    backend.on("GET", QStringLiteral("/gateway/ad-credit"), [s](const RecordedRequest& r) {
        // This page and the completion route below take no token. The reference in the query is
        // their only input.
        const QString ref = r.query.value(QStringLiteral("ref"));
        std::lock_guard lock(s->mutex);
        const auto it = s->payments.constFind(ref);
        if (it == s->payments.cend())
            return FakeResponse{404, "<html><body>Unknown payment</body></html>", QStringLiteral("text/html")};
        // The reference is HTML-escaped where it shows as text, and percent-encoded where it goes
        // into the links.
        const QString enc = QString::fromUtf8(QUrl::toPercentEncoding(ref));
        const QString page = QStringLiteral(
                                 "<html><head><title>Vendrova Pay</title></head>"
                                 "<body style='font-family:sans-serif;margin:24px'>"
                                 "<h2>Test payment gateway</h2><p>Ad credit top-up %1</p><p>Amount: %2</p>"
                                 "<p><a id='pay' href='/gateway/ad-credit/complete?ref=%3&action=pay' "
                                 "style='display:inline-block;padding:12px 24px;background:#35a79c;color:white;"
                                 "text-decoration:none'>Pay now</a> "
                                 "<a id='cancel' href='/gateway/ad-credit/complete?ref=%3&action=cancel'>Cancel</a></p>"
                                 "</body></html>")
                                 .arg(ref.toHtmlEscaped())
                                 .arg(double(it->amount) / 100.0, 0, 'f', 2)
                                 .arg(enc);
        // Shows the amount in major units with two decimals, so 150000 cents appears as 1500.00.
        return FakeResponse::html(page.toUtf8());
    });
    // Pay marks the reference paid but adds no credit. Credit is added only when the site calls
    // the verify route with the returned transaction_id.
    backend.on("GET", QStringLiteral("/gateway/ad-credit/complete"), [s](const RecordedRequest& r) {
        const QString ref = r.query.value(QStringLiteral("ref"));
        // Sends the browser back to the site's verify page on `siteHost`.
        QUrl back(QStringLiteral("https://%1/business/ad-campaigns/verify").arg(s->siteHost));
        QUrlQuery query;
        std::lock_guard lock(s->mutex);
        auto it = s->payments.find(ref);
        // An unknown reference, or any action other than "pay", redirects with status "cancelled"
        // and changes nothing.
        if (it != s->payments.end() && r.query.value(QStringLiteral("action")) == QLatin1String("pay")) {
            it->paid = true;
            query.addQueryItem(QStringLiteral("status"), QStringLiteral("successful"));
            query.addQueryItem(QStringLiteral("transaction_id"), ref);
        } else {
            query.addQueryItem(QStringLiteral("status"), QStringLiteral("cancelled"));
        }
        back.setQuery(query);
        // Redirects with a fully encoded URL, so the reference survives in the query.
        return FakeResponse::redirect(back.toString(QUrl::FullyEncoded));
    });
}
