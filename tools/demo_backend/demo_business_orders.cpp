/*
 * Serves a business's view of the demo sub-orders held in the shared DemoOrderBook: listing with
 * paging, one sub-order's detail or timeline, marking a paid sub-order shipped, confirming
 * delivery with the buyer's PIN, and answering an extension request. Impl makes a sample
 * business's sub-orders lazily, on the first request that names it, through seed and make, and
 * appends them to the book. Each route checks the token's business, takes the book's mutex, and
 * only then reaches Impl. `seeded`, `counter` and the book's data are therefore read and written
 * only under that lock.
 */
#include "demo_business_orders.h"

#include "demo_order_book.h"
#include "demo_tokens.h"
#include "demo_workspace.h"
#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <algorithm>
#include <mutex>

namespace {

// Wraps a JSON object as a compact JSON response with the given HTTP status, 200 by default.
FakeResponse reply(const QJsonObject& o, int status = 200)
{
    return FakeResponse::json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}
FakeResponse failure(int status, const QString& message)
{
    return reply({{"status", "error"}, {"message", message}}, status);
}
// Formats epoch milliseconds as an ISO 8601 UTC timestamp, the form every date field and deadline
// below uses.
QString iso(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }
constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;

const char* const kCustomers[] = {"Chioma Eze", "Tunde Bakare", "Kwame Mensah", "Aisha Bello", "Efua Owusu",
                                  "Emeka Obi",  "Ngozi Adeyemi", "Yaw Boateng", "Fatima Sani", "Kofi Asante"};
} // namespace

// Shared by the handlers that install registers. Each of them holds a copy of the shared_ptr, so
// Impl lives as long as the installed routes do.
struct DemoBusinessOrders::Impl {
    // The sub-orders, shared with the shopper's side; its lock guards
    // `seeded` and `counter` too.
    std::shared_ptr<DemoOrderBook> book;
    QSet<QString> seeded;   // the businesses whose samples are made
    int counter = 0;
    DemoBusinessOrders::Catalogue catalogue;

    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

    // Adds a timeline entry to the book under the sub-order's id. The GET ".../timeline" route
    // later returns these entries.
    void event(const QString& id, const QString& type, const QString& actor, const QString& description, qint64 at)
    {
        book->event(id, type, actor, description, at);
    }

    // Builds one sample sub-order for business `b`, with `status` and a creation time, and records
    // the timeline events a sub-order in that status would have gone through. `n` is its position
    // in the seed sequence and drives every varied field, so reseeding in the same order gives the
    // same items, customers and quantities. It must run under the book's lock because it
    // increments `counter`.
    QJsonObject make(const DemoWorkspace::Business& b, const QList<DemoBusinessOrders::Item>& listings, int n,
                     const QString& status, qint64 created)
    {
        // Picks the listing at (n*7) mod count, so consecutive n spread over the catalogue. With 5
        // listings, n=3 gives 21 mod 5 = 1. With no listings, a placeholder item priced 100000 is
        // used.
        const DemoBusinessOrders::Item sold =
            listings.isEmpty() ? DemoBusinessOrders::Item{QStringLiteral("Item"), 100000, {}} : listings.at((n * 7) % listings.size());
        // Gives quantities of 1, 2 or 3 in turn: n=4 gives 2.
        const int quantity = 1 + n % 3;
        QJsonObject item{{"package_name", sold.name},
                         {"quantity", quantity},
                         {"unit_price", sold.price},
                         {"total_price", sold.price * quantity},
                         {"media_url", sold.picture.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(sold.picture)}};
        // Every seventh was bought at a price agreed in a quote.
        if (n % 7 == 6)
            item["quote_details"] = QJsonObject{
                {"customer_notes", QStringLiteral("%1 of %2, delivered to our office on Friday.").arg(quantity).arg(sold.name)},
                {"seller_reply", "Delivered in one trip; the price includes delivery."}};
        const qint64 subtotal = sold.price * quantity;
        // Rounds VAT half up from the business's percentage. A subtotal of 150000 at 7.5 gives
        // 11250 exactly, and 100001 at 7.5 gives 7500.075 + 0.5, which truncates to 7500.
        const qint64 vat = qint64(double(subtotal) * b.vat / 100.0 + 0.5);
        // Sets the transaction fee at 1% of the subtotal using integer division, so 150099 gives
        // 1500.
        const qint64 fee = subtotal / 100;
        // The counter is shared by every business in this process, so order ids and numbers never
        // repeat across businesses. The first sub-order made gets bord-1 and ORD-31001.
        const int id = ++counter;
        // Prefixes the sub-order id with the business id, so the same counter value cannot collide
        // with another business's sub-orders.
        const QString subOrderId = QStringLiteral("bso-%1-%2").arg(b.id).arg(id);
        QJsonObject s{{"id", subOrderId},
                      {"order_id", QStringLiteral("bord-%1").arg(id)},
                      {"order_num", QStringLiteral("ORD-%1").arg(31000 + id)},
                      {"status", status},
                      {"customer_name", kCustomers[n % 10]},
                      {"user_id", QStringLiteral("demo-customer-%1").arg(n % 10 + 1)},
                      {"business_id", b.id},
                      {"business_currency", b.currency},
                      {"items", QJsonArray{item}},
                      {"subtotal", subtotal},
                      {"business_vat", vat},
                      {"transaction_fee", fee},
                      {"payment_gateway_fee", 0},
                      {"service_fee", 0},
                      {"service_vat", 0},
                      {"total_amount", subtotal + vat + fee},
                      {"created_at", iso(created)},
                      {"updated_at", iso(created)},
                      {"extension_status", "NONE"},
                      {"extension_count", 0},
                      {"active_dispute", QJsonValue::Null},
                      {"delivery_pin", DemoOrderBook::kSampleCustomerPin}};
        // Every sample gets its placement event at its creation time. The events below are offset
        // from it so the timeline stays in order.
        event(subOrderId, "ORDER_PLACED", "BUYER", "Order placed.", created);
        // Only PENDING and CANCELLED sub-orders were never paid. Every other status gets a payment
        // event one hour after placement and an auto-confirm deadline counted from now, 5 days
        // plus n hours ahead.
        if (status != QLatin1String("PENDING") && status != QLatin1String("CANCELLED")) {
            event(subOrderId, "ORDER_PAID", "BUYER", "Payment received.", created + kHour);
            s["auto_confirm_at"] = iso(now() + 5 * kDay + n * kHour);
        }
        // A DISPUTED sample is one that was shipped before the dispute, so it carries the shipping
        // event too.
        if (status == QLatin1String("SHIPPED") || status == QLatin1String("DELIVERED") || status == QLatin1String("COMPLETED")
            || status == QLatin1String("DISPUTED"))
            event(subOrderId, "ORDER_SHIPPED", "SELLER", "Marked as in transit.", created + 5 * kHour);
        if (status == QLatin1String("DELIVERED") || status == QLatin1String("COMPLETED")) {
            // Delivery is placed 9, 18 or 27 hours ago depending on n mod 3. The payout countdown
            // of 3 days therefore shows different remaining times: n=27 was delivered 9 hours ago.
            const qint64 delivered = now() - (n % 3 + 1) * 9 * kHour;
            s["delivered_at"] = iso(delivered);
            s["auto_complete_at"] = iso(delivered + 3 * kDay);
            // A delivered sub-order no longer waits for the buyer to confirm, so only the
            // auto-complete deadline stays.
            s.remove("auto_confirm_at");
            event(subOrderId, "ORDER_DELIVERED", "SELLER", "Delivery confirmed with the PIN.", delivered);
        }
        // A dispute stops the clocks: no delivery deadline or fund release
        // runs beside it.
        if (status == QLatin1String("DISPUTED"))
            s.remove("auto_confirm_at");
        // Completion is stamped one hour ago, not relative to `created`, so it follows the
        // delivery time that the line above computed from now.
        if (status == QLatin1String("COMPLETED"))
            event(subOrderId, "ORDER_COMPLETED", "SYSTEM", "Funds released to the wallet.", now() - kHour);
        if (status == QLatin1String("CANCELLED"))
            event(subOrderId, "ORDER_CANCELLED", "SYSTEM", "Payment was not completed.", created + 2 * kDay);
        return s;
    }

    // The sub-orders the business sells; its samples are made on its
    // first request.
    QList<QJsonObject*> of(const DemoWorkspace::Business& b)
    {
        // Seeding first makes a sample business's samples appear even when its first request is a
        // list or a count.
        seed(b);
        return book->soldBy(b.id);
    }
    void seed(const DemoWorkspace::Business& b)
    {
        // Runs at most once per business id. The id is recorded before the sample check, so a
        // non-sample business also returns early on every later call.
        if (seeded.contains(b.id))
            return;
        seeded.insert(b.id);
        // Returns with nothing added for a business that is not a sample. Its list then holds only
        // sub-orders that shoppers place.
        if (!DemoWorkspace::isSample(b.id))
            return;   // a new business has none yet
        QList<QJsonObject> list;
        // When no catalogue function was supplied, make falls back to the placeholder item.
        const QList<DemoBusinessOrders::Item> listings = catalogue ? catalogue(b.id) : QList<DemoBusinessOrders::Item>();
        const auto make = [this, &b, &listings](int n, const QString& status, qint64 created) {
            return this->make(b, listings, n, status, created);
        };
        // Takes one `now` so every sample's age is measured from the same instant. `n` runs across
        // all the loops below, from 0 to 33, so each sample gets a distinct position.
        const qint64 t = now();
        int n = 0;
        // More paid sub-orders than one page of 20.
        for (int i = 0; i < 24; ++i, ++n)
            list.append(make(n, "PAID", t - (i + 1) * 5 * kHour));
        // Makes the three SHIPPED samples, at positions 24 to 26. Index 24 of the list is
        // therefore the first one in transit.
        for (int i = 0; i < 3; ++i, ++n)
            list.append(make(n, "SHIPPED", t - (i + 2) * kDay));
        // The customer asks for more time on the first in transit.
        list[24]["extension_status"] = "PENDING";
        // The requested days and the count of 1 are read back by the respond-extension route,
        // which adds these 5 days on acceptance.
        list[24]["requested_extension_days"] = 5;
        list[24]["extension_count"] = 1;
        event(list[24]["id"].toString(), "EXTENSION_REQUESTED", "BUYER", "The buyer asked for 5 more days.", t - 3 * kHour);
        // Makes the two DELIVERED samples, at n=27 and 28. n=27 is the only delivered one with
        // quote details, since 27 mod 7 = 6.
        for (int i = 0; i < 2; ++i, ++n)
            list.append(make(n, "DELIVERED", t - (i + 4) * kDay));
        // Makes a single COMPLETED sample, 9 days old, at n=29.
        list.append(make(n++, "COMPLETED", t - 9 * kDay));
        // Two disputes: one the buyer opened and waits for the seller, one
        // the AI gave to the buyer (the seller may escalate).
        for (int i = 0; i < 2; ++i, ++n) {
            // make already gives a DISPUTED sample its shipping event and no auto-confirm
            // deadline. Only the dispute object is added here.
            QJsonObject s = make(n, "DISPUTED", t - (i + 6) * kDay);
            // Dispute ids are per business and numbered 1 and 2.
            const QString disputeId = QStringLiteral("bdsp-%1-%2").arg(b.id).arg(i + 1);
            // The first dispute waits for the seller's answer, with a deadline 30 hours ahead. The
            // second has already gone to the buyer, and the seller has 52 hours to escalate.
            s["active_dispute"] = i == 0 ? QJsonObject{{"id", disputeId},
                                                       {"initiator", "BUYER"},
                                                       {"current_turn", "WAITING_RESPONDENT"},
                                                       {"deadline", iso(t + 30 * kHour)}}
                                         : QJsonObject{{"id", disputeId},
                                                       {"initiator", "BUYER"},
                                                       {"current_turn", "DISPUTE_BUYER_WON"},
                                                       {"winner", "BUYER"},
                                                       {"escalation_deadline", iso(t + 52 * kHour)}};
            // Places the dispute's opening 1 or 2 days ago, after the sub-order's creation 6 or 7
            // days ago.
            event(s["id"].toString(), "DISPUTE_OPENED", "BUYER", "The buyer opened a dispute.", t - (i + 1) * kDay);
            list.append(s);
        }
        // Makes the last two samples: one CANCELLED 12 days ago and one PENDING placed 2 hours
        // ago. The total comes to 34 samples.
        list.append(make(n++, "CANCELLED", t - 12 * kDay));
        list.append(make(n++, "PENDING", t - 2 * kHour));
        // Appends all the samples in one batch after they are built, so the book never holds a
        // partly seeded business.
        book->subOrders.append(list);
    }

    // Looks up a sub-order by id only within business `b`. An id belonging to another business
    // returns null, and the routes answer that with 404, just as they do for an unknown id.
    QJsonObject* find(const DemoWorkspace::Business& b, const QString& id)
    {
        seed(b);
        QJsonObject* s = book->find(id);
        return s && s->value("business_id").toString() == b.id ? s : nullptr;
    }
};

// The catalogue may be empty, in which case samples sell the placeholder item.
DemoBusinessOrders::DemoBusinessOrders(std::shared_ptr<DemoOrderBook> book, Catalogue catalogue)
    : d(std::make_shared<Impl>())
{
    d->book = std::move(book);
    d->catalogue = std::move(catalogue);
}

// Looks the business up in the workspace first. An id that matches no business returns 0 and
// creates no seeding record.
int DemoBusinessOrders::activeOrders(const QString& businessId)
{
    for (const DemoWorkspace::Business& b : DemoWorkspace::businesses()) {
        if (b.id != businessId)
            continue;
        // Takes the book's lock before `of`, because seeding changes `seeded`, `counter` and the
        // book.
        std::lock_guard lock(d->book->mutex);
        const QList<QJsonObject*> sold = d->of(b);
        return int(std::count_if(sold.cbegin(), sold.cend(), [](const QJsonObject* s) {
            return DemoOrderBook::isActive(s->value("status").toString());
        }));
    }
    return 0;
}
DemoBusinessOrders::~DemoBusinessOrders() = default;

void DemoBusinessOrders::install(FakeBackend& backend)
{
    // Each handler captures this copy of `d`, so the routes do not depend on the
    // DemoBusinessOrders object staying alive.
    auto s = d;
    using Handler = std::function<FakeResponse(const RecordedRequest&, const DemoWorkspace::Business&)>;
    // A member of a demo business, whose token names that business.
    const auto member = [s](Handler h) {
        // Wraps a handler so it runs only for a member of a workspace business. It is called with
        // that business and while holding the book's lock.
        return [s, h](const RecordedRequest& r) {
            // An empty claims object means the request carries no usable demo token, and the
            // answer is 401.
            const QJsonObject claims = demoClaimsOf(r);
            if (claims.isEmpty())
                return failure(401, QStringLiteral("Unauthorized"));
            // Matches the token's business against the workspace's list. An empty or unknown
            // business id falls through to 403.
            const QString businessId = claims.value("business_id").toString();
            for (const DemoWorkspace::Business& b : DemoWorkspace::businesses()) {
                if (b.id == businessId) {
                    std::lock_guard lock(s->book->mutex);
                    return h(r, b);
                }
            }
            return failure(403, QStringLiteral("Switch to a business first"));
        };
    };
    // "<prefix><id>/<action>" → {id, action}.
    const auto split = [](const QString& path, const QString& prefix) {
        // Cuts the prefix and splits the rest on '/'. For example, "bso-a-3/timeline" gives
        // {"bso-a-3", "timeline"}, and "bso-a-3" alone gives an empty action, because
        // QStringList::value returns an empty string past the end.
        const QStringList parts = path.mid(prefix.size()).split(QLatin1Char('/'));
        return std::pair{parts.value(0), parts.value(1)};
    };

    // Returns the business's sub-orders, optionally filtered by exact status, in the seller's form
    // and paged. `total` counts the filtered list before paging.
    backend.on("GET", QStringLiteral("/api/business-orders"), member([s](const RecordedRequest& r, const DemoWorkspace::Business& b) {
        const QString status = r.query.value("status");
        // A page below 1, or one that is not a number, becomes page 1.
        const int page = std::max(1, r.query.value("page", "1").toInt());
        // Clamps the limit to 1..100 and defaults it to 20.
        const int limit = std::clamp(r.query.value("limit", "20").toInt(), 1, 100);
        QJsonArray all;
        for (const QJsonObject* o : s->of(b)) {
            if (status.isEmpty() || o->value("status").toString() == status)
                all.append(DemoOrderBook::forSeller(*o));
        }
        QJsonArray items;
        // Copies the window [(page-1)*limit, page*limit). With 34 matches, page 2 of 20 returns
        // items 20 to 33, and a page past the end returns an empty list.
        for (int i = (page - 1) * limit; i < all.size() && i < page * limit; ++i)
            items.append(all.at(i));
        return reply({{"status", "success"},
                      {"data", QJsonObject{{"items", items}, {"page", page}, {"limit", limit}, {"total", all.size()}}}});
    }));

    // Shares this prefix between the registration and split, so the id and action are cut exactly
    // after it.
    const QString prefix = QStringLiteral("/api/business-orders/");
    backend.onPrefix("GET", prefix, member([s, split, prefix](const RecordedRequest& r, const DemoWorkspace::Business& b) {
        // Splits the path into a sub-order id and an optional action, such as "timeline".
        const auto [id, action] = split(r.path, prefix);
        const QJsonObject* o = s->find(b, id);
        if (!o)
            return failure(404, QStringLiteral("Sub-order not found"));
        // Returns the timeline for a sub-order that has no recorded events as an empty value from
        // the book's map.
        if (action == QLatin1String("timeline"))
            return reply({{"status", "success"}, {"data", s->book->timelines.value(id)}});
        // Answers any other action with 404. No action at all returns the detail.
        if (!action.isEmpty())
            return failure(404, QStringLiteral("Not available in the demo"));
        return reply({{"status", "success"}, {"data", DemoOrderBook::forSeller(*o)}});
    }));
    // Handles the seller's state changes. Each one first requires the sub-order to belong to the
    // token's business.
    backend.onPrefix("PUT", prefix, member([s, split, prefix](const RecordedRequest& r, const DemoWorkspace::Business& b) {
        const auto [id, action] = split(r.path, prefix);
        QJsonObject* o = s->find(b, id);
        if (!o)
            return failure(404, QStringLiteral("Sub-order not found"));
        // A missing or invalid body gives an empty object, so its fields read as empty and the
        // checks below fail.
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        const QString status = o->value("status").toString();
        const qint64 t = Impl::now();
        if (action == QLatin1String("status")) {
            // Allows only PAID to SHIPPED, and only when the body asks for SHIPPED. Any other
            // combination changes nothing.
            if (body.value("status").toString() != QLatin1String("SHIPPED") || status != QLatin1String("PAID"))
                return failure(400, QStringLiteral("Only a paid order can be marked as in transit"));
            (*o)["status"] = "SHIPPED";
            (*o)["updated_at"] = iso(t);
            s->event(id, "ORDER_SHIPPED", "SELLER", "Marked as in transit.", t);
            return reply({{"status", "success"}, {"message", "Order marked as in transit"}});
        }
        // Delivery moves SHIPPED to DELIVERED when the body's `pin` equals the sub-order's stored
        // `delivery_pin`.
        if (action == QLatin1String("verify-pin")) {
            if (status != QLatin1String("SHIPPED"))
                return failure(400, QStringLiteral("Only an order in transit can be delivered"));
            // The buyer's own PIN: the one the buyer's sub-order page shows.
            if (body.value("pin").toString() != o->value("delivery_pin").toString())
                return failure(400, QStringLiteral("Invalid delivery PIN"));
            (*o)["status"] = "DELIVERED";
            (*o)["delivered_at"] = iso(t);
            (*o)["auto_complete_at"] = iso(t + 3 * kDay);
            (*o)["updated_at"] = iso(t);
            // Delivery drops the buyer-confirmation deadline, starts the 3-day payout countdown
            // and resets the extension state. After that, an open request can no longer be
            // answered through respond-extension.
            o->remove("auto_confirm_at");
            (*o)["extension_status"] = "NONE";
            s->event(id, "ORDER_DELIVERED", "SELLER", "Delivery confirmed with the PIN.", t);
            return reply({{"status", "success"}, {"message", "Delivery confirmed"}});
        }
        return failure(404, QStringLiteral("Not available in the demo"));
    }));
    // Handles only respond-extension, the seller's answer to a buyer's request for more time.
    backend.onPrefix("POST", prefix, member([s, split, prefix](const RecordedRequest& r, const DemoWorkspace::Business& b) {
        const auto [id, action] = split(r.path, prefix);
        QJsonObject* o = s->find(b, id);
        if (!o)
            return failure(404, QStringLiteral("Sub-order not found"));
        if (action != QLatin1String("respond-extension"))
            return failure(404, QStringLiteral("Not available in the demo"));
        // Only a request in the PENDING or PENDING_2 state can be answered. After an answer, the
        // state is ACCEPTED or REJECTED, so a second answer gets 409.
        const QString state = o->value("extension_status").toString();
        if (state != QLatin1String("PENDING") && state != QLatin1String("PENDING_2"))
            return failure(409, QStringLiteral("There is no extension request to answer"));
        // A missing or non-boolean `accept` reads as false and is treated as a decline.
        const bool accept = QJsonDocument::fromJson(r.body).object().value("accept").toBool();
        const qint64 t = Impl::now();
        (*o)["extension_status"] = accept ? "ACCEPTED" : "REJECTED";
        if (accept) {
            // Uses 7 days when the sub-order has no requested day count.
            const int days = o->value("requested_extension_days").toInt(7);
            // Extends from the current deadline, or from now if there is none or it does not
            // parse. For example, a deadline 5 days ahead with 5 days requested becomes 10 days
            // ahead. A decline leaves the deadline as it was.
            const QDateTime due = QDateTime::fromString(o->value("auto_confirm_at").toString(), Qt::ISODate);
            (*o)["auto_confirm_at"] = iso((due.isValid() ? due.toMSecsSinceEpoch() : t) + days * kDay);
        }
        // Records the seller's answer in the timeline either way.
        s->event(id, accept ? "EXTENSION_ACCEPTED" : "EXTENSION_REJECTED", "SELLER",
                 accept ? "The extension was accepted." : "The extension was declined.", t);
        return reply({{"status", "success"}, {"message", accept ? "Extension accepted" : "Extension declined"}});
    }));
}
