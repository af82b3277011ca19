/*
 * Serves the sales-history route from sale entries kept per business. The constructor registers
 * one handler that captures the shared State, and the setters change that same State while tests
 * run, so the handler sees their changes. Every access takes the State's mutex because the handler
 * runs on the server's thread. A request passes through the failure override, then the token's
 * claims, then the date range, then the sales-rep filter, then a newest-first sort, and finally a
 * page slice. The metrics are summed over the whole filtered range, not only the page that is
 * returned.
 */
#include "sales_backend.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>

// Shared by the object and the installed handler through shared_ptr, so the handler keeps it alive
// as long as the route exists.
struct SalesBackend::State {
    std::mutex mutex;
    QMap<QString, QList<QJsonObject>> sales;   // business id -> entries
    QMap<QString, QString> repCodes;            // user id -> code
    // When set, the handler leaves "total_commission" out of the metrics.
    bool omitCommission = false;
    // 0 means no forced failure; any other value is returned as the status of every request,
    // together with failBody.
    int failStatus = 0;
    QByteArray failBody;
};

namespace {

// Reads the token's claims without checking its signature. It drops everything up to the first
// space ("Bearer a.b.c" becomes "a.b.c"), splits on dots, and base64url-decodes the second part as
// JSON. A header with no space keeps its whole text because indexOf gives -1.
QJsonObject claimsOf(const RecordedRequest& r)
{
    const QString auth = r.header(QStringLiteral("authorization"));
    const QStringList parts = auth.mid(auth.indexOf(QLatin1Char(' ')) + 1).split(QLatin1Char('.'));
    // A token with fewer than two parts gives empty claims, which the route answers with 403 "No
    // business".
    if (parts.size() < 2)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), QByteArray::Base64UrlEncoding)).object();
}

// Returns -1 for an absent time (no bound), -2 for an unparsable one, and otherwise milliseconds
// since the epoch, so the caller can tell "no bound" from "bad input".
qint64 instant(const QString& text)
{
    if (text.isEmpty())
        return -1;
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    return t.isValid() ? t.toMSecsSinceEpoch() : -2;
}

} // namespace

SalesBackend::SalesBackend(FakeBackend& backend) : d(std::make_shared<State>())
{
    auto state = d;
    backend.on(QStringLiteral("GET"), QStringLiteral("/api/business-orders/sales"), [state](const RecordedRequest& r) {
        std::lock_guard lock(state->mutex);
        FakeResponse response;
        // The forced failure comes before any token or query check, so it also hides the 403 and
        // 400 answers.
        if (state->failStatus) {
            response.status = state->failStatus;
            response.body = state->failBody;
            return response;
        }
        const QJsonObject claims = claimsOf(r);
        const QString business = claims.value(QStringLiteral("business_id")).toString();
        const QString role = claims.value(QStringLiteral("role")).toString();
        if (business.isEmpty()) {
            response.status = 403;
            response.body = R"({"status":"error","message":"No business"})";
            return response;
        }
        const bool rep = role == QLatin1String("SALES_REP");
        // A rep's code is looked up by the token's "sub"; a rep without an entry gets an empty
        // code and therefore sees no sales.
        const QString code = state->repCodes.value(claims.value(QStringLiteral("sub")).toString());
        const qint64 from = instant(r.query.value(QStringLiteral("start_date")));
        const qint64 to = instant(r.query.value(QStringLiteral("end_date")));
        // Only an unparsable range bound is refused; a missing bound leaves that side open.
        if (from == -2 || to == -2) {
            response.status = 400;
            response.body = R"({"status":"error","message":"Bad date"})";
            return response;
        }
        // The page is at least 1 and the limit is clamped to 1..1000; the defaults are page 1 and
        // limit 10.
        const int page = std::max(1, r.query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
        const int limit = std::clamp(r.query.value(QStringLiteral("limit"), QStringLiteral("10")).toInt(), 1, 1000);
        QList<QJsonObject> found;
        double total = 0, profit = 0, commission = 0;
        for (const QJsonObject& s : state->sales.value(business)) {
            const qint64 when = instant(s.value(QStringLiteral("created_at")).toString());
            // Both bounds are inclusive. An entry exactly at end_date is kept.
            if ((from >= 0 && when < from) || (to >= 0 && when > to))
                continue;
            const QString saleCode = s.value(QStringLiteral("affiliate_code")).toString();
            if (rep && (code.isEmpty() || saleCode != code))
                continue;
            found << s;
            total += s.value(QStringLiteral("total_amount")).toDouble();
            profit += s.value(QStringLiteral("profit")).toDouble();
            // Commission counts only entries that have a code. sale() stores null for "no code",
            // and null reads as an empty string here.
            if (!saleCode.isEmpty())
                commission += s.value(QStringLiteral("affiliate_commission")).toDouble();
        }
        // Sorts newest first by created_at; stable_sort keeps insertion order for entries with
        // equal times.
        std::stable_sort(found.begin(), found.end(), [](const QJsonObject& a, const QJsonObject& b) {
            return instant(a.value(QStringLiteral("created_at")).toString())
                   > instant(b.value(QStringLiteral("created_at")).toString());
        });
        QJsonArray items;
        // Slices the sorted list for the page. For example, page 3 with limit 10 takes indices 20
        // to 29, and a page past the end gives no items while "total" still counts everything.
        for (qsizetype i = qsizetype(page - 1) * limit; i < found.size() && i < qsizetype(page) * limit; ++i)
            items.append(found.at(i));
        // A rep's total_profit is its commission, not the sales' profit. For example, two rep
        // sales with commissions 100 and 50 report 150.
        QJsonObject metrics{{"total_sales", total}, {"total_profit", rep ? commission : profit},
                            {"order_count", int(found.size())}};
        if (!state->omitCommission)
            metrics.insert(QStringLiteral("total_commission"), commission);
        response.body = QJsonDocument(QJsonObject{{"status", "success"},
                                                  {"data", QJsonObject{{"items", items},
                                                                       {"metrics", metrics},
                                                                       {"page", page},
                                                                       {"total", int(found.size())}}}})
                            .toJson(QJsonDocument::Compact);
        return response;
    });
}

void SalesBackend::add(const QString& businessId, const QJsonObject& entry)
{
    // Appends without checking ids, so the same entry added twice is counted twice.
    std::lock_guard lock(d->mutex);
    d->sales[businessId].append(entry);
}

QJsonObject SalesBackend::sale(const QString& id, const QDateTime& createdAt, qint64 minor, qint64 profit,
                               const QString& affiliateCode, qint64 commission)
{
    // Money goes out as doubles of the minor units, and created_at is written in UTC with
    // milliseconds so the route's ISO parse reads it back. The single item's id is the sale id
    // plus "-1".
    return QJsonObject{{"id", id},
                       {"order_num", QStringLiteral("ORD-") + id},
                       {"status", "COMPLETED"},
                       {"subtotal", double(minor)},
                       {"total_amount", double(minor)},
                       {"profit", double(profit)},
                       {"customer_name", "Walk-in Customer"},
                       {"affiliate_code", affiliateCode.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(affiliateCode)},
                       {"affiliate_commission", double(commission)},
                       {"created_at", createdAt.toUTC().toString(Qt::ISODateWithMs)},
                       {"items", QJsonArray{QJsonObject{{"id", id + QStringLiteral("-1")},
                                                        {"package_name", "Item"},
                                                        {"quantity", 1},
                                                        {"unit_price", double(minor)},
                                                        {"total_price", double(minor)}}}}};
}

void SalesBackend::setRepCode(const QString& userId, const QString& code)
{
    std::lock_guard lock(d->mutex);
    // Replaces any earlier code for the same user.
    d->repCodes.insert(userId, code);
}

void SalesBackend::setOmitCommission(bool omit)
{
    std::lock_guard lock(d->mutex);
    d->omitCommission = omit;
}

void SalesBackend::setFailure(int status, const QByteArray& body)
{
    std::lock_guard lock(d->mutex);
    // A status of 0 turns the override off; the body is kept but no longer used.
    d->failStatus = status;
    d->failBody = body;
}
