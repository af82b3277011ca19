/*
 * Keeps each shopper's quote requests in memory and answers the shopper's side of quotes. The
 * constructor indexes the whole catalogue by id and picks up to six services, padding with the
 * first listings when there are fewer. The first time a user is seen, that user gets six sample
 * quotes built from those services; later requests read and change the same list. Every handler
 * finds the user from the bearer token, answers 401 without one, and touches State only under its
 * mutex, because all handlers share one State.
 */
#include "demo_quotes.h"

#include "demo_tokens.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QUrl>
#include <mutex>

namespace {
FakeResponse answer(int status, const QJsonObject& body)
{
    return FakeResponse::json(status, QJsonDocument(body).toJson(QJsonDocument::Compact));
}
FakeResponse failure(int status, const QString& message)
{
    return answer(status, {{"status", "error"}, {"message", message}});
}
// Shoppers' quote ids begin with this, so that their rejection has a route
// of its own beside the businesses' ("/api/quotes/<id>/reject").
const QString kIdPrefix = QStringLiteral("cq-");
} // namespace

struct DemoQuotes::State {
    std::mutex mutex;
    QList<QJsonObject> services;   // the catalogue's services (else its first listings)
    // Every listing, whether a service or not, so that a request made from any listing page can be
    // found by its id.
    QHash<QString, QJsonObject> listingsById;
    // Each user's quotes, newest first, because new requests are prepended. Filled by of() the
    // first time the user is seen.
    QHash<QString, QList<QJsonObject>> byUser;
    // One counter for every user, so a "cq-<n>" id never repeats across shoppers. The reject route
    // can therefore match on the id alone within one user's list.
    int next = 1;

    // Builds one quote from a listing, with created_at counted back from now in whole hours.
    // quoted_price is set only for a price above zero and seller_reply only when it is non-empty,
    // so a pending sample has neither. A listing without "business_currency" is quoted in NGN.
    QJsonObject make(const QJsonObject& listing, const char* status, const QString& notes, qint64 priceMinor,
                     const QString& reply, qint64 hoursAgo)
    {
        QJsonObject q{{"id", kIdPrefix + QString::number(next++)},
                      {"listing_id", listing.value("id")},
                      {"listing_name", listing.value("name")},
                      {"business_id", listing.value("business_id")},
                      {"business_name", listing.value("business_name")},
                      {"currency", listing.value("business_currency").toString(QStringLiteral("NGN"))},
                      {"status", status},
                      {"customer_notes", notes},
                      {"created_at", QDateTime::currentDateTimeUtc().addSecs(-hoursAgo * 3600).toString(Qt::ISODate)}};
        if (priceMinor > 0)
            q.insert("quoted_price", double(priceMinor));
        if (!reply.isEmpty())
            q.insert("seller_reply", reply);
        return q;
    }
    // Returns the user's list and creates it on first access. The reference points into the hash,
    // so callers must hold the mutex for as long as they use it. With no services at all the user
    // gets an empty list, which is still stored, so the samples are not retried.
    QList<QJsonObject>& of(const QString& userId)
    {
        auto it = byUser.find(userId);
        if (it != byUser.end())
            return *it;
        QList<QJsonObject> list;
        if (!services.isEmpty()) {
            // Each sample asks about a service that does what it asks for:
            // the first whose name says `what` with its own requirement,
            // else the i-th service, asked for by its name.
            const auto ask = [this, &list](const char* what, int i, const char* status, const QString& notes,
                                           qint64 price, const QString& reply, qint64 hoursAgo) {
                // The first service whose name contains the wanted words, in any case, is used
                // with the sample's own notes. The return ends the lambda, so each call adds
                // exactly one quote.
                for (const QJsonObject& l : services)
                    if (l.value("name").toString().contains(QLatin1String(what), Qt::CaseInsensitive))
                        return list.append(make(l, status, notes, price, reply, hoursAgo));
                // Fallback by position: with four services, i = 5 picks service 1. A sample that
                // had notes gets a generic request naming that service instead; the price-only
                // sample keeps its empty notes.
                const QJsonObject other = services.at(i % services.size());
                list.append(make(other, status,
                                 notes.isEmpty() ? notes : QStringLiteral("Please quote for %1.").arg(other.value("name").toString()),
                                 price, reply, hoursAgo));
            };
            // Six samples, one in each status, placed from 2 to 140 hours back. Prices are in
            // minor units, and 0 means not priced yet.
            ask("Deep home cleaning", 0, "REPLIED", QStringLiteral("Deep cleaning of a 3-bedroom flat on Saturday morning."),
                4500000, QStringLiteral("Two cleaners for about five hours, materials included."), 5);
            ask("Fumigation", 1, "QUOTED", QStringLiteral("Fumigation of a 2-bedroom flat and the compound, once a month."),
                1250000, {}, 20);
            ask("AC servicing", 2, "PENDING",
                QStringLiteral("Servicing of two split units. Can you come this week? Evenings only."), 0, {}, 2);
            // One without notes: the shopper asked for the price alone.
            ask("Braids and styling", 3, "PRICE_QUOTED", {}, 800000, QStringLiteral("Price held for 7 days."), 48);
            ask("Generator repair", 4, "ACCEPTED", QStringLiteral("Repair of a 3.5kVA generator that will not start."),
                350000, QStringLiteral("See you on Monday."), 96);
            ask("Plumbing visit", 5, "REJECTED", QStringLiteral("Fix a leaking kitchen sink and a toilet cistern."),
                900000, {}, 140);
        }
        // insert() returns an iterator to the stored copy, so the reference points into the hash
        // and not at the local list.
        return *byUser.insert(userId, list);
    }
};

// First pass: only listings whose item_type is SERVICE become services. Every listing is indexed
// by id whatever its type.
DemoQuotes::DemoQuotes(const QJsonArray& listings) : d(std::make_shared<State>())
{
    for (const auto& v : listings) {
        const QJsonObject l = v.toObject();
        d->listingsById.insert(l.value("id").toString(), l);
        if (l.value("item_type").toString() == QLatin1String("SERVICE"))
            d->services.append(l);
    }
    // Second pass: while there are fewer than six services, listings are appended in catalogue
    // order, whatever their type. With two services and a long catalogue, listings 0 to 3 are
    // added. An empty catalogue leaves no services, and shoppers start with no samples.
    for (qsizetype i = 0; d->services.size() < 6 && i < listings.size(); ++i)
        d->services.append(listings.at(i).toObject());
}

void DemoQuotes::install(FakeBackend& backend) const
{
    // Copied so that each handler holds its own share of State and keeps it alive by itself.
    const auto d = this->d;
    backend.on("GET", QStringLiteral("/api/quotes/my"), [d](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        std::lock_guard lock(d->mutex);
        QJsonArray list;
        for (const QJsonObject& q : d->of(user))
            list.append(q);
        return answer(200, {{"status", "success"}, {"data", list}});
    });
    // A request from a listing page joins the shopper's list.
    backend.on("POST", QStringLiteral("/api/quotes"), [d](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        std::lock_guard lock(d->mutex);
        // The listing is looked up in the whole catalogue. An unknown id answers 404 before the
        // user's list is touched.
        const auto listing = d->listingsById.constFind(body.value("listing_id").toString());
        if (listing == d->listingsById.cend())
            return failure(404, QStringLiteral("Listing not found"));
        QList<QJsonObject>& mine = d->of(user);
        // Added at the front as PENDING, with no price, created now, and with trimmed notes.
        // Calling of() first means a first-time user also gets the six samples underneath the new
        // request.
        mine.prepend(d->make(*listing, "PENDING", body.value("customer_notes").toString().trimmed(), 0, {}, 0));
        return answer(201, {{"status", "success"}, {"data", QJsonObject{{"id", mine.first().value("id")}}}});
    });
    // "/api/quotes/cq-<n>/reject": only a priced quote still waiting for the
    // shopper's answer, and only the shopper's own.
    backend.onPrefix("POST", QStringLiteral("/api/quotes/") + kIdPrefix, [d](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        // "/api/quotes/cq-4/reject" splits into five parts, and the first part is empty. The id is
        // the fourth part and is percent-decoded before the search.
        const QStringList parts = r.path.split(QLatin1Char('/'));
        if (parts.size() != 5 || parts[4] != QLatin1String("reject"))
            return failure(404, QStringLiteral("Not found"));
        const QString id = QUrl::fromPercentEncoding(parts[3].toUtf8());
        std::lock_guard lock(d->mutex);
        // Only the signed-in user's own list is searched, so another shopper's id answers 404. The
        // status is compared in upper case: only REPLIED and QUOTED can be rejected, and anything
        // else answers 409 without a change.
        for (QJsonObject& q : d->of(user)) {
            if (q.value("id").toString() != id)
                continue;
            const QString status = q.value("status").toString().toUpper();
            if (status != QLatin1String("REPLIED") && status != QLatin1String("QUOTED"))
                return failure(409, QStringLiteral("This quote can no longer be rejected"));
            q["status"] = "REJECTED";
            return answer(200, {{"status", "success"}, {"message", "Quote rejected"}});
        }
        return failure(404, QStringLiteral("Quote not found"));
    });
}
