/*
 * Keeps each demo business's revenue wallet and each sales rep's commission wallet in memory, and
 * serves the wallet, activity and withdrawal routes over them. install wraps every business
 * handler with businessRoute. businessRoute resolves the caller from the token and, for a rep,
 * reads the commission ledger through the injected callback. It then takes the State lock and
 * passes the handler the wallet that walletOf finds or creates. Sample businesses get a seeded
 * history on first use, and a withdrawal debits the amount plus feeOf's fee. payFromWallet debits
 * a business wallet under the same lock.
 */
#include "demo_billing.h"

#include "demo_tokens.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <optional>

namespace {

FakeResponse reply(const QJsonObject& o, int status = 200)
{
    return FakeResponse::json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}
FakeResponse failure(int status, const QString& message)
{
    return reply({{"status", "error"}, {"message", message}}, status);
}
// Formats epoch milliseconds as an ISO 8601 timestamp in UTC.
QString iso(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate);
}

// The gateway's transfer fee: 1.5 % of the amount, at least 1.00 and at
// most 50.00 of the currency.
qint64 feeOf(qint64 amountCents)
{
    // Rounds 1.5 % to whole cents, then clamps the result. For example, 5 000 cents gives 75,
    // raised to 100; 200 000 gives 3 000; 1 000 000 gives 15 000, capped at 5 000.
    return std::clamp<qint64>(qint64(std::llround(double(amountCents) * 0.015)), 100, 5000);
}

} // namespace

// The mutex guards wallets and counter. The handlers and payFromWallet touch them only while
// holding it.
struct DemoBilling::State {
    std::mutex mutex;
    // Balances and amounts are in minor units of the wallet's currency.
    struct Wallet {
        QString id;
        QString currency;
        qint64 balance = 0;
        QJsonArray transactions;   // newest first
        // Newest first, because each POST withdrawal is prepended.
        QJsonArray withdrawals;
    };
    // By business id, and by "<business id>/<user id>" for a sales rep's
    // commission wallet.
    QHash<QString, Wallet> wallets;
    // Increments for every withdrawal and every payFromWallet call, keeping their ids unique for
    // the run.
    int counter = 0;

    // Returns a rep's commission entries. When it is empty, reps see a wallet with a zero balance
    // and no activity.
    DemoBilling::CommissionLedger commission;

    // `ledger`: a sales rep's commission ledger, read before this state's
    // lock was taken (the workspace's lock is never taken inside it).
    Wallet& walletOf(const QString& businessId, const QString& userId, const QString& role, const QString& currency,
                     const QList<DemoWorkspace::CommissionEntry>& ledger = {})
    {
        // A rep gets a wallet per user, keyed "<business>/<user>", while other roles share the
        // business's wallet. For the key "b1/u7" the id is "wal-b1-rep"; for the business "b1" it
        // is "wal-b1".
        const bool rep = role == QLatin1String("SALES_REP");
        const QString key = rep ? businessId + QLatin1Char('/') + userId : businessId;
        auto it = wallets.find(key);
        if (it != wallets.end())
            return rep ? commissionWallet(*it, ledger) : *it;
        Wallet w;
        w.id = QStringLiteral("wal-") + key.section(QLatin1Char('/'), 0, 0) + (rep ? QStringLiteral("-rep") : QString());
        // A missing currency claim defaults to NGN. The currency is fixed when the wallet is first
        // created.
        w.currency = currency.isEmpty() ? QStringLiteral("NGN") : currency;
        if (rep)
            return commissionWallet(*wallets.insert(key, w), ledger);
        // Only sample businesses get seeded activity, and only once, on the wallet's first lookup.
        if (!DemoWorkspace::isSample(businessId))
            return *wallets.insert(key, w);   // a new business starts at 0.00
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        const qint64 hour = 3600LL * 1000;
        // The seeded balance is 48 500.00 + 12 999.50 − 25 000.00 + 7 600.00 − 50.00 = 44 049.50,
        // i.e. 4 404 950 cents.
        const struct {
            const char* description;
            qint64 amount;
            bool credit;
        } samples[] = {
            {"Sale payout: order #1042", 4850000, true},
            {"Sale payout: order #1038", 1299950, true},
            {"Withdrawal to bank", 2500000, false},
            {"Sale payout: order #1031", 760000, true},
            {"Gateway transfer fee", 5000, false},
        };
        int n = 0;
        for (const auto& s : samples) {
            w.balance += s.credit ? s.amount : -s.amount;
            // Entry n is dated n*26+3 hours ago (3, 29, 55, 81, 107), so appending in array order
            // keeps the newest first. The references run from REF-7301 to REF-7305.
            w.transactions.append(QJsonObject{{"id", QStringLiteral("wt-%1-%2").arg(w.id).arg(n)},
                                              {"is_credit", s.credit},
                                              {"type", s.credit ? "CREDIT" : "DEBIT"},
                                              {"amount_cents", s.amount},
                                              {"currency", w.currency},
                                              {"description", s.description},
                                              {"reference", QStringLiteral("REF-%1").arg(7301 + n)},
                                              {"created_at", iso(now - (n * 26 + 3) * hour)}});
            ++n;
        }
        return *wallets.insert(key, w);
    }

    // A rep's wallet as the commission ledger has it now: the balance is
    // the unpaid commission, the activity newest first.
    Wallet& commissionWallet(Wallet& w, const QList<DemoWorkspace::CommissionEntry>& ledger)
    {
        // Resets the wallet before replaying the ledger, so repeated lookups never count an entry
        // twice.
        w.balance = 0;
        w.transactions = QJsonArray();
        for (const DemoWorkspace::CommissionEntry& e : ledger) {
            w.balance += e.credit ? e.amount : -e.amount;
            // Prepending reverses the ledger's order, which gives newest first when the ledger is
            // oldest first.
            w.transactions.prepend(QJsonObject{{"id", e.id},
                                               {"is_credit", e.credit},
                                               {"type", e.credit ? "CREDIT" : "DEBIT"},
                                               {"amount_cents", e.amount},
                                               {"currency", w.currency},
                                               {"description", e.description},
                                               {"created_at", iso(e.at)}});
        }
        // When the ledger's debits exceed its credits, the balance shows 0 rather than a negative
        // amount.
        w.balance = std::max<qint64>(0, w.balance);
        return w;
    }
};

DemoBilling::DemoBilling(CommissionLedger commission) : d(std::make_shared<State>())
{
    // Stored in the shared state, so the route handlers, which hold copies of d, can call it.
    d->commission = std::move(commission);
}
DemoBilling::~DemoBilling() = default;

void DemoBilling::install(FakeBackend& backend)
{
    auto s = d;
    // The member's business, role and currency from the token, or an
    // error answer when the request is not a member's.
    struct Who {
        QString userId, businessId, role, currency;
    };
    // Returns nothing when there are no claims or no business_id. businessRoute tells these two
    // cases apart by checking the claims again.
    const auto who = [](const RecordedRequest& r) -> std::optional<Who> {
        const QJsonObject claims = demoClaimsOf(r);
        if (claims.isEmpty() || claims.value("business_id").toString().isEmpty())
            return std::nullopt;
        return Who{claims.value("sub").toString(), claims.value("business_id").toString(),
                   claims.value("role").toString(), claims.value("currency").toString()};
    };
    // Every business route needs a member of the business it names.
    const auto businessRoute = [s, who](std::function<FakeResponse(const RecordedRequest&, State::Wallet&)> h) {
        // A token with no business gets 403, and no token gets 401. A business_id query naming
        // another business gets 403, while an absent one means the caller's own business.
        return [s, who, h](const RecordedRequest& r) {
            const auto w = who(r);
            if (!demoClaimsOf(r).isEmpty() && !w)
                return failure(403, QStringLiteral("Switch to a business first"));
            if (!w)
                return failure(401, QStringLiteral("Unauthorized"));
            const QString asked = r.query.value(QStringLiteral("business_id"));
            if (!asked.isEmpty() && asked != w->businessId)
                return failure(403, QStringLiteral("Not a member of this business"));
            // The ledger is read before this module's lock is taken, so the callback never runs
            // while that lock is held.
            const QList<DemoWorkspace::CommissionEntry> ledger =
                w->role == QLatin1String("SALES_REP") && s->commission ? s->commission(w->businessId, w->userId)
                                                                       : QList<DemoWorkspace::CommissionEntry>();
            std::lock_guard lock(s->mutex);
            // Every business route therefore creates the caller's wallet on first access, seeding
            // it for sample businesses.
            return h(r, s->walletOf(w->businessId, w->userId, w->role, w->currency, ledger));
        };
    };

    // The two routes shared with the shopper's wallets: type "business"
    // here, anything else to the handler installed before.
    const auto shared = [&backend](const QString& path, FakeHandler business) {
        // The earlier handler is captured now, at install time. A handler registered on this path
        // afterwards is not what this wrapper forwards to.
        const FakeHandler before = backend.handler(QStringLiteral("GET"), path);
        backend.on("GET", path, [before, business](const RecordedRequest& r) {
            // Only type=business is handled here. Other types go to the earlier handler, or get
            // 404 when there is none.
            if (r.query.value(QStringLiteral("type")) == QLatin1String("business"))
                return business(r);
            if (before)
                return before(r);
            return failure(404, QStringLiteral("Not found"));
        });
    };
    // Returns a one-element array holding the caller's single wallet.
    shared(QStringLiteral("/api/payments/wallet/list"), businessRoute([](const RecordedRequest&, State::Wallet& w) {
               return reply({{"status", "success"},
                             {"data", QJsonArray{QJsonObject{{"id", w.id},
                                                             {"currency", w.currency},
                                                             {"balance_cents", w.balance},
                                                             {"type", "business"}}}}});
           }));
    shared(QStringLiteral("/api/payments/wallet/transactions"),
           businessRoute([](const RecordedRequest& r, State::Wallet& w) {
               // A currency other than the wallet's gives an empty list rather than an error.
               const QString currency = r.query.value(QStringLiteral("currency"));
               return reply({{"status", "success"},
                             {"data", currency.isEmpty() || currency == w.currency ? w.transactions : QJsonArray{}}});
           }));

    backend.on("GET", QStringLiteral("/api/payments/withdrawals/fee"), businessRoute([](const RecordedRequest& r, State::Wallet&) {
                   bool ok = false;
                   // toLongLong fails on text such as "12.5" or "abc", which then gets 400 just
                   // like zero or a negative amount.
                   const qint64 amount = r.query.value(QStringLiteral("amount_cents")).toLongLong(&ok);
                   if (!ok || amount <= 0)
                       return failure(400, QStringLiteral("amount_cents must be a positive whole number"));
                   return reply({{"status", "success"}, {"data", QJsonObject{{"transfer_fee_cents", feeOf(amount)}}}});
               }));
    backend.on("GET", QStringLiteral("/api/payments/withdrawals"), businessRoute([](const RecordedRequest&, State::Wallet& w) {
                   return reply({{"status", "success"}, {"data", w.withdrawals}});
               }));
    backend.on("POST", QStringLiteral("/api/payments/withdrawals"), businessRoute([s](const RecordedRequest& r, State::Wallet& w) {
                   // An unparsable body becomes an empty object, so bank_account_id is empty and
                   // the request is refused.
                   const QJsonObject body = QJsonDocument::fromJson(r.body).object();
                   const QString bank = body.value("bank_account_id").toString();
                   const QJsonValue amountValue = body.value("amount_cents");
                   const double amount = amountValue.toDouble(-1);
                   if (bank.isEmpty())
                       return failure(400, QStringLiteral("Choose a bank account"));
                   if (!amountValue.isDouble() || amount <= 0 || amount != std::floor(amount))
                       return failure(400, QStringLiteral("amount_cents must be a positive whole number"));
                   const qint64 cents = qint64(amount);
                   const qint64 fee = feeOf(cents);
                   // The fee comes on top of the amount. With a balance of 100 000 cents, 98 000
                   // costs 98 000 + 1 470 = 99 470 and passes, while 99 000 costs 99 000 + 1 485 =
                   // 100 485 and is refused.
                   if (cents + fee > w.balance)
                       return failure(400, QStringLiteral("Insufficient wallet balance"));
                   w.balance -= cents + fee;
                   // Ids run wd-1, wd-2 and so on across all wallets, because the counter is
                   // shared.
                   const QString id = QStringLiteral("wd-%1").arg(++s->counter);
                   const QString now = iso(QDateTime::currentMSecsSinceEpoch());
                   w.withdrawals.prepend(QJsonObject{{"id", id},
                                                     {"bank_account_id", bank},
                                                     {"amount_cents", cents},
                                                     {"fee_cents", fee},
                                                     {"currency", w.currency},
                                                     {"status", "PENDING"},
                                                     {"created_at", now}});
                   // The fee is prepended before the withdrawal, so the withdrawal comes first and
                   // its fee, with id "<id>-fee", right after it.
                   w.transactions.prepend(QJsonObject{{"id", id + QStringLiteral("-fee")},
                                                      {"is_credit", false},
                                                      {"type", "DEBIT"},
                                                      {"amount_cents", fee},
                                                      {"currency", w.currency},
                                                      {"description", "Gateway transfer fee"},
                                                      {"created_at", now}});
                   w.transactions.prepend(QJsonObject{{"id", id},
                                                      {"is_credit", false},
                                                      {"type", "DEBIT"},
                                                      {"amount_cents", cents},
                                                      {"currency", w.currency},
                                                      {"description", "Withdrawal to bank"},
                                                      {"created_at", now}});
                   return reply({{"status", "success"}, {"message", "Withdrawal requested"}, {"data", QJsonObject{{"id", id}}}});
               }));
}

// Finds the business's currency before taking the lock, so a wallet created here gets the right
// currency. An unknown business id leaves the currency empty, which walletOf turns into NGN.
QString DemoBilling::payFromWallet(const QString& businessId, qint64 amount, const QString& description)
{
    QString currency;
    for (const DemoWorkspace::Business& b : DemoWorkspace::businesses())
        if (b.id == businessId)
            currency = b.currency;
    std::lock_guard lock(d->mutex);
    // The ADMIN role selects the business wallet, never a rep's, so no ledger is needed. The
    // wallet is created, and seeded for a sample business, even when the payment is then refused.
    State::Wallet& w = d->walletOf(businessId, {}, QStringLiteral("ADMIN"), currency);
    // A refusal is returned as a reason, and an empty QString means the payment was made.
    if (amount <= 0)
        return QStringLiteral("Nothing to pay out");
    if (amount > w.balance)
        return QStringLiteral("Insufficient wallet balance");
    // No transfer fee applies here, unlike a withdrawal.
    w.balance -= amount;
    w.transactions.prepend(QJsonObject{{"id", QStringLiteral("wt-%1-payout-%2").arg(w.id).arg(++d->counter)},
                                       {"is_credit", false},
                                       {"type", "DEBIT"},
                                       {"amount_cents", amount},
                                       {"currency", w.currency},
                                       {"description", description},
                                       {"created_at", iso(QDateTime::currentMSecsSinceEpoch())}});
    return {};
}
