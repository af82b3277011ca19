/*
 * Answers the signed-in shopper's currency wallets, wallet history and voucher wallets from fixed
 * data, rebuilt on every request, with times counted back from now. The two payment routes are
 * wrapped by userOnly. It answers only type=user and passes every other type to the handler
 * registered on the same path earlier. Nothing is stored between requests.
 */
#include "demo_wallets.h"

#include "demo_tokens.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray success(const QJsonArray& data)
{
    return compact(QJsonObject{{"status", "success"}, {"data", data}});
}

QString hoursAgo(qint64 hours)
{
    return QDateTime::currentDateTimeUtc().addSecs(-hours * 3600).toString(Qt::ISODate);
}

// One 401 answer, built once and copied into each refusal.
const FakeResponse kUnauthorised = FakeResponse::json(401, R"({"status":"error","message":"Not signed in"})");

QJsonArray userWallets()
{
    // Each balance is the sum of that currency's history. NGN: 2500000 − 1250000 + 3325050 − 0 =
    // 4575050. GHS: 150000 − 22000 = 128000.
    return QJsonArray{
        QJsonObject{{"id", "wl-u-ngn"}, {"owner_type", "user"}, {"currency", "NGN"}, {"balance_cents", 4575050}},
        QJsonObject{{"id", "wl-u-ghs"}, {"owner_type", "user"}, {"currency", "GHS"}, {"balance_cents", 128000}},
    };
}

// `type` is derived from `credit`, so the two fields always agree.
QJsonObject entry(const char* id, bool credit, qint64 amount, const char* currency, const char* description,
                  const char* reference, qint64 hours)
{
    return QJsonObject{{"id", id},
                       {"is_credit", credit},
                       {"type", credit ? "CREDIT" : "DEBIT"},
                       {"amount", amount},
                       {"currency", currency},
                       {"description", description},
                       {"reference", reference},
                       {"created_at", hoursAgo(hours)}};
}

QJsonArray userHistory(const QString& currency)
{
    // The currency match is exact and case-sensitive, so "ngn" gets every entry, as no currency
    // does.
    if (currency == QLatin1String("NGN"))
        return QJsonArray{
            entry("tx-n1", true, 2500000, "NGN", "Refund for cancelled order VN-20261209-1B7E3D", "VN-20261209-1B7E3D", 5),
            entry("tx-n2", false, 1250000, "NGN", "Payment for order VN-20261207-99A1", "VN-20261207-99A1", 30),
            entry("tx-n3", true, 3325050, "NGN", "Dispute settled in your favour", "DSP-5521", 76),
            entry("tx-n4", false, 0, "NGN", "Wallet opened", "", 200),
        };
    if (currency == QLatin1String("GHS"))
        return QJsonArray{
            entry("tx-g1", true, 150000, "GHS", "Refund from Accra Fresh Mart", "AFM-3390", 12),
            entry("tx-g2", false, 22000, "GHS", "Payment for order VN-20261211-0C4F", "VN-20261211-0C4F", 50),
        };
    // Without a currency: every entry, newest first.
    QJsonArray all;
    // Any other currency, the empty string included, ends up here. It gets the NGN entries
    // followed by the GHS ones, by recursing with each known code.
    for (const QString& c : {QStringLiteral("NGN"), QStringLiteral("GHS")})
        for (const auto& e : userHistory(c))
            all.append(e);
    return all;
}

QJsonArray voucherWallets()
{
    return QJsonArray{
        QJsonObject{{"id", "vw-1"},
                    {"business_name", "Ada's Corner Store"},
                    {"voucher_code", "ADA-7Q4K-X9"},
                    {"currency", "NGN"},
                    {"balance", 1250000},
                    {"updated_at", hoursAgo(20)}},
        QJsonObject{{"id", "vw-2"},
                    {"business_name", "Accra Fresh Mart"},
                    {"voucher_code", "AFM-22HB-K1"},
                    {"currency", "GHS"},
                    {"balance", 4550},
                    {"updated_at", hoursAgo(100)}},
        QJsonObject{{"id", "vw-3"},
                    {"business_name", "Surulere Styles"},
                    {"voucher_code", "SRS-0M3T-P5"},
                    {"currency", "NGN"},
                    {"balance", 5},
                    {"updated_at", hoursAgo(700)}},
    };
}

// Answers type "user"; hands anything else to `previous` (404 without one).
FakeHandler userOnly(FakeHandler previous, std::function<FakeResponse(const RecordedRequest&)> answer)
{
    return [previous, answer](const RecordedRequest& r) {
        // The type is checked before sign-in, so a request for another wallet type reaches the
        // earlier handler even without a user token. Only type=user needs a token here.
        if (r.query.value(QStringLiteral("type")) != QLatin1String("user")) {
            if (previous)
                return previous(r);
            return FakeResponse::json(404, R"({"status":"error","message":"Not found"})");
        }
        if (demoUserOf(r).isEmpty())
            return kUnauthorised;
        return answer(r);
    };
}

} // namespace

void DemoWallets::install(FakeBackend& backend)
{
    const QString list = QStringLiteral("/api/payments/wallet/list");
    const QString history = QStringLiteral("/api/payments/wallet/transactions");
    // backend.handler() is evaluated as an argument before on() runs, so it returns the earlier
    // handler and not this wrapper.
    backend.on("GET", list, userOnly(backend.handler("GET", list), [](const RecordedRequest&) {
                   return FakeResponse::json(success(userWallets()));
               }));
    backend.on("GET", history, userOnly(backend.handler("GET", history), [](const RecordedRequest& r) {
                   // An absent currency query reads as an empty string and so gets every entry.
                   return FakeResponse::json(success(userHistory(r.query.value(QStringLiteral("currency")))));
               }));
    // Not wrapped by userOnly: voucher wallets need only a signed-in user. They answer in a
    // {"success", "wallets"} shape rather than status and data.
    backend.on("GET", QStringLiteral("/api/vouchers/wallets"), [](const RecordedRequest& r) {
        if (demoUserOf(r).isEmpty())
            return kUnauthorised;
        return FakeResponse::json(compact(QJsonObject{{"success", true}, {"wallets", voucherWallets()}}));
    });
}
