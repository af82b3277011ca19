/*
 * Serves the shopper's order pages over the fake REST backend from the shared sub-order book:
 * listing, one order, timelines, confirming receipt, extensions, reviews, payment, disputes and
 * escalation. Each handler shares one Impl and takes the book's mutex before touching it. A
 * shopper's sample sub-orders are made lazily by seed on the first request that names them. The
 * existing checkout and payment-verify handlers are wrapped, so install must run after they are
 * registered; the wrappers record the new sub-orders and mark them paid.
 */
#include "demo_orders.h"

#include "demo_order_book.h"
#include "demo_tokens.h"
#include "demo_workspace.h"
#include "fake_backend.h"
#include "shop_backend.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QUuid>
#include <mutex>

namespace {

// Every answer is compact JSON; errors use the same envelope with "status" "error" and a message.
FakeResponse reply(const QJsonObject& o, int status = 200)
{
    return FakeResponse::json(status, QJsonDocument(o).toJson(QJsonDocument::Compact));
}
FakeResponse failure(int status, const QString& message)
{
    return reply({{"status", "error"}, {"message", message}}, status);
}
// All times go out as UTC ISO text, so that soldBy can sort them as text.
QString iso(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODate); }
constexpr qint64 kHour = 3600LL * 1000;
constexpr qint64 kDay = 24 * kHour;

// Sub-order ids look like the backend's (UUIDs), so that the first eight
// characters the success dialog shows tell two sub-orders apart; made from
// a fixed namespace, they are the same on every start.
QString subOrderId(int n)
{
    // A fixed namespace makes subOrderId(n) the same for the same n on every start.
    static const QUuid space = QUuid::fromString(QStringLiteral("{6f1c2a94-3b7e-5d21-9c48-0e5a7b3d9f12}"));
    // The name is "sub-order-" plus n, so n = 1 and n = 2 give two different, repeatable UUIDs.
    return QUuid::createUuidV5(space, QStringLiteral("sub-order-%1").arg(n)).toString(QUuid::WithoutBraces);
}

} // namespace

// The shopper side's state. Every member is read and written only under book->mutex, which every
// handler takes first.
struct DemoOrders::Impl {
    // The sub-orders of every shopper, shared with the businesses' side;
    // its lock guards everything here.
    std::shared_ptr<DemoOrderBook> book;
    // The marketplace catalogue; item() prices from it and seed picks its samples from it.
    QJsonArray listings;
    // Gives a demo business's own listings by business id; when unset the samples fall back to the
    // catalogue.
    DemoOrders::StoreListings storeListings;
    // Each order id is mapped to the shopper who placed it; the order, payment and verify routes
    // check against it.
    QHash<QString, QString> orderOwner;     // order id -> user id
    // Shoppers already given samples; seed adds one before building them, so each shopper is
    // seeded at most once.
    QSet<QString> seeded;
    // One counter numbers sub-orders, sample order ids and dispute ids alike, so a dispute opened
    // between two orders makes the next sub-order number skip one.
    int counter = 0;

    static qint64 now() { return QDateTime::currentMSecsSinceEpoch(); }

    void event(const QString& subOrderId, const QString& type, const QString& actor, const QString& description,
               qint64 at)
    {
        book->event(subOrderId, type, actor, description, at);
    }

    // A line of a demo business's listing (its workspace record).
    static QJsonObject storeItem(const QJsonObject& listing, int quantity)
    {
        // The price becomes whole units by truncation, so 2500.75 gives a unit price of 2500 and,
        // for quantity 2, a line total of 5000.
        const qint64 unit = qint64(listing.value("selling_price").toDouble());
        return QJsonObject{{"listing_id", listing.value("id")},
                           {"listing_name", listing.value("name")},
                           {"quantity", quantity},
                           {"unit_price_at_sale", unit},
                           {"line_total", unit * quantity},
                           {"media_url", listing.value("media_urls").toArray().first()},
                           {"reviewed", false}};
    }

    // A line of `listing`, at its package's price when `package` names one.
    QJsonObject item(const QJsonObject& listing, int quantity, bool reviewed = false, const QString& package = {}) const
    {
        // Starts at the base price; a package whose name matches replaces price and name, and with
        // several matches the last one wins. For package "Large" at 5000 and quantity 2: name "X
        // (Large)", line_total 10000.
        qint64 unit = qint64(listing.value("base_price").toDouble());
        QString name = listing.value("name").toString();
        for (const QJsonValue& p : listing.value("packages").toArray()) {
            if (!package.isEmpty() && p.toObject().value("name").toString() == package) {
                unit = qint64(p.toObject().value("price").toDouble());
                name += QStringLiteral(" (%1)").arg(package);
            }
        }
        return QJsonObject{{"listing_id", listing.value("id")},
                           {"listing_name", name},
                           {"quantity", quantity},
                           {"unit_price_at_sale", unit},
                           {"line_total", unit * quantity},
                           {"media_url", listing.value("image_url")},
                           {"reviewed", reviewed}};
    }

    // A sub-order of `items` (all of one business) in `status`, with the
    // fees the checkout charged for them (the same calculation, rounded the
    // same way): VAT, the service fee and its VAT, and the gateway's fee
    // unless it was paid from the wallet.
    // `store`: a demo business selling `items` (of its own listings), whose
    // name and id the catalogue does not have.
    QJsonObject subOrder(const QString& orderId, const QString& status, const QJsonArray& items, const QString& currency,
                         qint64 created, const QString& gateway = QStringLiteral("flutterwave"),
                         const DemoWorkspace::Business* store = nullptr)
    {
        // Needs at least one item: the business comes from the first line's listing (the last
        // catalogue match), or from `store` when given.
        const QJsonObject first = items.first().toObject();
        QJsonObject listing;
        for (const QJsonValue& v : listings)
            if (v.toObject().value("id") == first.value("listing_id"))
                listing = v.toObject();
        if (store)
            listing = QJsonObject{{"business_id", store->id}, {"business_name", store->name}};
        // Every line gets the same business id, so ShopBackend::fees sees one business and its
        // first breakdown holds all the fees.
        QList<ShopBackend::OrderLine> lines;
        for (const QJsonValue& v : items) {
            ShopBackend::OrderLine line;
            line.listingId = v.toObject().value("listing_id").toString();
            line.businessId = listing.value("business_id").toString();
            line.quantity = v.toObject().value("quantity").toInt();
            line.unitPrice = v.toObject().value("unit_price_at_sale").toInteger();
            lines.append(line);
        }
        const QJsonObject fees =
            ShopBackend::fees(lines, gateway).value("business_breakdowns").toArray().first().toObject();
        // n is taken after the fees, so the id, number and PIN of one sub-order share it.
        const int n = ++counter;
        // For n = 1: order_num "SO-20251" and PIN 1000 + 7919 % 9000 = 8919; for n = 2: 15838 %
        // 9000 = 6838, so PIN 7838. Every PIN lies from 1000 to 9999.
        return QJsonObject{{"id", subOrderId(n)},
                           {"order_id", orderId},
                           {"order_num", QStringLiteral("SO-%1").arg(20250 + n)},
                           {"status", status},
                           {"business_id", listing.value("business_id")},
                           {"business_name", listing.value("business_name")},
                           {"business_currency", currency},
                           {"subtotal", fees.value("subtotal")},
                           {"business_vat", fees.value("business_vat")},
                           {"service_fee", fees.value("service_fee")},
                           {"service_vat", fees.value("service_vat")},
                           {"payment_gateway_fee", fees.value("payment_gateway_fee")},
                           {"total_amount", fees.value("total_amount")},
                           {"items", items},
                           {"delivery_pin", QStringLiteral("%1").arg(1000 + (n * 7919) % 9000)},
                           {"created_at", iso(created)},
                           {"updated_at", iso(created)},
                           {"extension_status", "NONE"},
                           {"extension_count", 0},
                           {"active_dispute", QJsonValue::Null}};
    }

    // The buyer has 7 days after payment before auto_confirm_at.
    void markPaid(QJsonObject& s, qint64 at)
    {
        s["status"] = "PAID";
        s["auto_confirm_at"] = iso(at + 7 * kDay);
        s["updated_at"] = iso(at);
        event(s.value("id").toString(), "ORDER_PAID", "BUYER", "Payment received.", at);
    }
    // Release follows 3 days after delivery; the confirm deadline is dropped because the delivery
    // has happened.
    void markDelivered(QJsonObject& s, qint64 at, const QString& type, const QString& actor)
    {
        s["status"] = "DELIVERED";
        s["delivered_at"] = iso(at);
        s["auto_complete_at"] = iso(at + 3 * kDay);
        s.remove("auto_confirm_at");
        s["updated_at"] = iso(at);
        event(s.value("id").toString(), type, actor, "Delivery recorded.", at);
    }

    // The samples every shopper starts with: most from the marketplace's
    // stores, a paid and a delivered one from Ada's Corner Store (a demo
    // business, whose administrator sees them among its orders). `name`:
    // the shopper's name, as the business sees it.
    void seed(const QString& user, const QString& name)
    {
        // A request without a user, a repeated call, or an empty catalogue adds nothing.
        if (user.isEmpty() || seeded.contains(user) || listings.isEmpty())
            return;
        seeded.insert(user);
        QList<QJsonObject> list;
        const qint64 t = now();
        // The first demo business is the sample seller; without a storeListings callback its list
        // is empty and fromAda turns false.
        const DemoWorkspace::Business ada = DemoWorkspace::businesses().first();
        const QList<QJsonObject> adaListings = storeListings ? storeListings(ada.id) : QList<QJsonObject>();
        // The k-th of Ada's listings from `i` on.
        const auto A = [&adaListings](int i, int k) { return adaListings.at((i + k) % adaListings.size()); };
        // Wraps around the catalogue, which the early return guarantees is non-empty.
        const auto L = [this](int i) { return listings.at(i % listings.size()).toObject(); };
        // The k-th listing from `i` on of the business that sells L(i): a
        // sub-order's lines are all of one business.
        const auto S = [this, &L](int i, int k) {
            const QJsonValue business = L(i).value("business_id");
            for (int j = i; j < i + listings.size(); ++j)
                if (L(j).value("business_id") == business && k-- == 0)
                    return L(j);
            return L(i);
        };
        // The order id takes counter + 1 before subOrder increments it, so "ord-demo-3" holds the
        // sub-order numbered 3. Each sample is its own order; every status but PENDING and
        // CANCELLED also gets a payment event an hour after placement.
        const auto make = [&](const QString& status, QJsonArray items, qint64 created,
                              const DemoWorkspace::Business* store = nullptr) {
            const QString orderId = QStringLiteral("ord-demo-%1").arg(counter + 1);
            orderOwner.insert(orderId, user);
            QJsonObject s = subOrder(orderId, status, items, "NGN", created, QStringLiteral("flutterwave"), store);
            event(s.value("id").toString(), "ORDER_PLACED", "BUYER", "Order placed.", created);
            if (status != QLatin1String("PENDING") && status != QLatin1String("CANCELLED"))
                event(s.value("id").toString(), "ORDER_PAID", "BUYER", "Payment received.", created + kHour);
            return s;
        };
        QJsonObject pending = make("PENDING", {item(L(0), 1)}, t - 2 * kHour);
        const bool fromAda = !adaListings.isEmpty();
        // Where in Ada's catalogue the samples come from follows from the
        // shopper's id, so that two shoppers' orders differ.
        int at = 0;
        // A small hash of the user id picks the starting point: for "ab", 97 % 97 = 0, then (0 *
        // 31 + 98) % 97 = 1, so the samples start at Ada's listing 1.
        for (const QChar c : user)
            at = (at * 31 + c.unicode()) % 97;
        QJsonObject paid = fromAda ? make("PAID", {storeItem(A(at, 0), 2), storeItem(A(at, 1), 1)}, t - kDay, &ada)
                                   : make("PAID", {item(S(1, 0), 2), item(S(1, 1), 1)}, t - kDay);
        // make only records events, so the deadlines of each sample are set by hand after it.
        paid["auto_confirm_at"] = iso(t + 5 * kDay);
        QJsonObject shipped = make("SHIPPED", {item(L(3), 1)}, t - 3 * kDay);
        shipped["auto_confirm_at"] = iso(t + 30 * kHour);
        event(shipped.value("id").toString(), "ORDER_SHIPPED", "SELLER", "Handed to the courier.", t - 2 * kDay);
        // A pending extension keeps this sample from moving on when its order is opened and blocks
        // another request.
        QJsonObject extension = make("SHIPPED", {item(L(4), 3)}, t - 6 * kDay);
        extension["auto_confirm_at"] = iso(t + 8 * kHour);
        extension["extension_status"] = "PENDING";
        extension["extension_count"] = 1;
        extension["requested_extension_days"] = 5;
        event(extension.value("id").toString(), "EXTENSION_REQUESTED", "BUYER", "Asked for 5 more days.", t - kDay);
        QJsonObject delivered =
            fromAda ? make("DELIVERED",
                           {storeItem(A(at, 2), 1), storeItem(A(at, 3), 1), storeItem(A(at, 4), 2), storeItem(A(at, 5), 1),
                            storeItem(A(at, 6), 1)},
                           t - 4 * kDay, &ada)
                    : make("DELIVERED", {item(S(5, 0), 1), item(S(5, 1), 1), item(S(5, 2), 2), item(S(5, 3), 1), item(S(5, 4), 1)},
                           t - 4 * kDay);
        // Delivered a day ago, so funds release two days from now, matching markDelivered's 3
        // days.
        delivered["delivered_at"] = iso(t - kDay);
        delivered["auto_complete_at"] = iso(t + 2 * kDay);
        event(delivered.value("id").toString(), "PIN_VERIFIED", "SELLER", "Delivery PIN verified.", t - kDay);
        // Its line is already reviewed, so the review action has nothing left to mark.
        QJsonObject completed = make("COMPLETED", {item(L(10), 1, true)}, t - 20 * kDay);
        completed["delivered_at"] = iso(t - 15 * kDay);
        event(completed.value("id").toString(), "ORDER_COMPLETED", "SYSTEM", "Funds released to the seller.",
              t - 12 * kDay);
        QJsonObject waiting = make("DISPUTED", {item(L(11), 1)}, t - 5 * kDay);
        // counter now equals this sub-order's number, so the dispute id shares it.
        waiting["active_dispute"] = QJsonObject{{"id", QStringLiteral("dsp-demo-%1").arg(counter)},
                                                {"initiator", "BUYER"},
                                                {"current_turn", "WAITING_RESPONDENT"},
                                                {"deadline", iso(t + 36 * kHour)}};
        event(waiting.value("id").toString(), "DISPUTE_OPENED", "BUYER", "The item arrived damaged.", t - 12 * kHour);
        QJsonObject lost = make("DISPUTED", {item(L(12), 1)}, t - 9 * kDay);
        // A finished AI ruling for the seller, with time left to escalate.
        lost["active_dispute"] = QJsonObject{{"id", QStringLiteral("dsp-demo-%1").arg(counter)},
                                             {"initiator", "BUYER"},
                                             {"current_turn", "DISPUTE_SELLER_WON"},
                                             {"escalation_deadline", iso(t + 2 * kDay)},
                                             {"winner", "SELLER"}};
        // Appended directly because this event carries metadata that event() does not take.
        book->timelines[lost.value("id").toString()].append(
            QJsonObject{{"event_type", "DISPUTE_AI_DECISION"},
                        {"actor_type", "AI"},
                        {"description", "The evidence was assessed."},
                        {"metadata", QJsonObject{{"reasoning", "The courier's photo shows the parcel intact."},
                                                 {"winner", "SELLER"}}},
                        {"created_at", iso(t - kDay)}});
        QJsonObject cancelled = make("CANCELLED", {item(L(13), 1)}, t - 30 * kDay);
        event(cancelled.value("id").toString(), "ORDER_CANCELLED", "SYSTEM", "Cancelled.", t - 29 * kDay);
        // The owner and name are stamped on all samples at once. They go to the end of the book,
        // behind any order placed later, which goes in front.
        list.append({pending, paid, shipped, extension, delivered, completed, waiting, lost, cancelled});
        for (QJsonObject& s : list) {
            s["user_id"] = user;
            s["customer_name"] = name;
        }
        book->subOrders.append(list);
    }

    // The record only when it belongs to this non-empty user; otherwise null, so routes answer 404
    // instead of exposing another shopper's order.
    QJsonObject* find(const QString& user, const QString& subOrderId)
    {
        QJsonObject* s = book->find(subOrderId);
        return s && !user.isEmpty() && s->value("user_id").toString() == user ? s : nullptr;
    }
};

namespace {
// The shopper's name as the seller sees it: the token's, else the e-mail.
QString buyerNameOf(const RecordedRequest& r)
{
    // The token's user_name, else user_email, else "Customer".
    const QJsonObject claims = demoClaimsOf(r);
    for (const char* key : {"user_name", "user_email"})
        if (!claims.value(QLatin1String(key)).toString().isEmpty())
            return claims.value(QLatin1String(key)).toString();
    return QStringLiteral("Customer");
}
} // namespace

DemoOrders::DemoOrders(const QJsonArray& listings, std::shared_ptr<DemoOrderBook> book, StoreListings storeListings)
    : d(std::make_shared<Impl>())
{
    d->listings = listings;
    d->book = std::move(book);
    d->storeListings = std::move(storeListings);
}

DemoOrders::~DemoOrders() = default;

// Each handler holds its own copy of the shared pointer, so Impl lives as long as any handler.
void DemoOrders::install(FakeBackend& backend)
{
    const std::shared_ptr<Impl> impl = d;

    // The shopper's sub-orders, newest first, by status, with the counts.
    backend.on("GET", QStringLiteral("/api/marketplace/my-sub-orders"), [impl](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        std::lock_guard lock(impl->book->mutex);
        // Seeded before reading, so a shopper's first listing already shows the samples.
        impl->seed(user, buyerNameOf(r));
        const QString status = r.query.value(QStringLiteral("status")).toUpper();
        // page is at least 1 and limit 1 to 100; page 2 with limit 20 returns entries 20 to 39 of
        // the filtered list.
        const int page = std::max(1, r.query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
        const int limit = std::clamp(r.query.value(QStringLiteral("limit"), QStringLiteral("20")).toInt(), 1, 100);
        QJsonObject counts{{"ALL", 0}};
        QList<QJsonObject> chosen;
        // The counts cover every status whatever the filter, so the tabs keep their totals.
        for (const QJsonObject* s : impl->book->boughtBy(user)) {
            const QString st = s->value("status").toString();
            counts["ALL"] = counts.value("ALL").toInt() + 1;
            counts[st] = counts.value(st).toInt() + 1;
            if (status.isEmpty() || status == st)
                chosen.append(*s);
        }
        QJsonArray items;
        for (int i = (page - 1) * limit; i < std::min<int>(chosen.size(), page * limit); ++i)
            items.append(chosen.at(i));
        return reply({{"status", "success"}, {"data", QJsonObject{{"items", items}, {"status_counts", counts}}}});
    });

    // One order with its sub-orders; opening it moves each one step on.
    backend.onPrefix("GET", QStringLiteral("/api/marketplace/my-orders/"), [impl](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        // "/api/marketplace/my-orders/<id>" splits into "", api, marketplace, my-orders, <id>, so
        // section 4 is the id.
        const QString orderId = r.path.section(QLatin1Char('/'), 4, 4);
        std::lock_guard lock(impl->book->mutex);
        impl->seed(user, buyerNameOf(r));
        // An unknown order maps to an empty owner and fails this check as well.
        if (impl->orderOwner.value(orderId) != user)
            return failure(404, QStringLiteral("Order not found"));
        const qint64 t = Impl::now();
        QJsonArray subs;
        qint64 total = 0;
        QString currency, created;
        for (QJsonObject* each : impl->book->boughtBy(user)) {
            QJsonObject& s = *each;
            if (s.value("order_id").toString() != orderId)
                continue;
            const QString st = s.value("status").toString();
            // A demo business moves its own sub-orders on (its "Orders":
            // in transit, then the delivery with the buyer's PIN).
            const bool sellerMoves = DemoWorkspace::isSample(s.value("business_id").toString());
            if (!sellerMoves && st == QLatin1String("PAID")) {
                s["status"] = "SHIPPED";
                s["updated_at"] = iso(t);
                impl->event(s.value("id").toString(), "ORDER_SHIPPED", "SELLER", "Handed to the courier.", t);
            } else if (!sellerMoves && st == QLatin1String("SHIPPED")
                       && !s.value("extension_status").toString().startsWith("PENDING")) {
                impl->markDelivered(s, t, "PIN_VERIFIED", "SELLER");
            }
            subs.append(s);
            // The total adds up every sub-order, while the currency and creation time come from
            // the last one read.
            total += s.value("total_amount").toInteger();
            currency = s.value("business_currency").toString();
            created = s.value("created_at").toString();
        }
        // The order takes the first sub-order's status; "ord-demo-3" is numbered "ORD-3" from its
        // last dash-separated part.
        return reply({{"status", "success"},
                      {"data", QJsonObject{{"id", orderId},
                                           {"order_num", QStringLiteral("ORD-%1").arg(orderId.section('-', -1))},
                                           {"status", subs.isEmpty() ? QJsonValue("UNKNOWN") : subs.first().toObject().value("status")},
                                           {"checkout_currency", currency},
                                           {"total_amount", total},
                                           {"created_at", created},
                                           {"sub_orders", subs}}}});
    });

    backend.onPrefix("GET", QStringLiteral("/api/marketplace/my-sub-orders/"), [impl](const RecordedRequest& r) {
        const QString id = r.path.section(QLatin1Char('/'), 4, 4);
        std::lock_guard lock(impl->book->mutex);
        // Only the timeline sub-route exists, and find's ownership check also rejects a request
        // without a user.
        if (!r.path.endsWith(QLatin1String("/timeline")) || !impl->find(demoUserOf(r), id))
            return failure(404, QStringLiteral("Not found"));
        return reply({{"status", "success"}, {"data", impl->book->timelines.value(id)}});
    });

    // Confirm receipt, ask for an extension, review an item.
    backend.onPrefix("POST", QStringLiteral("/api/marketplace/my-sub-orders/"), [impl](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        const QString id = r.path.section(QLatin1Char('/'), 4, 4);
        // In "/api/marketplace/my-sub-orders/<id>/<action>", section 5 is the action.
        const QString action = r.path.section(QLatin1Char('/'), 5, 5);
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        std::lock_guard lock(impl->book->mutex);
        QJsonObject* s = impl->find(user, id);
        if (!s)
            return failure(404, QStringLiteral("Sub-order not found"));
        const qint64 t = Impl::now();
        const QString status = s->value("status").toString();
        // Receipt can be confirmed only before delivery, that is while PAID or SHIPPED.
        if (action == QLatin1String("confirm-receipt")) {
            if (status != QLatin1String("PAID") && status != QLatin1String("SHIPPED"))
                return failure(400, QStringLiteral("This sub-order cannot be confirmed."));
            impl->markDelivered(*s, t, "RECEIPT_CONFIRMED", "BUYER");
            return reply({{"status", "success"}, {"message", "Receipt confirmed. Thank you!"}});
        }
        // At most two extensions, each of 1 to 60 days and not while one is pending; the first
        // becomes PENDING, the second PENDING_2.
        if (action == QLatin1String("request-extension")) {
            const int days = body.value("days").toInt();
            const int count = s->value("extension_count").toInt();
            const QString state = s->value("extension_status").toString();
            if (days < 1 || days > 60)
                return failure(400, QStringLiteral("Days must be between 1 and 60."));
            if ((status != QLatin1String("PAID") && status != QLatin1String("SHIPPED")) || count >= 2
                || state.startsWith(QLatin1String("PENDING")))
                return failure(400, QStringLiteral("No further extension can be requested."));
            (*s)["extension_status"] = count == 0 ? "PENDING" : "PENDING_2";
            (*s)["extension_count"] = count + 1;
            (*s)["requested_extension_days"] = days;
            impl->event(id, count == 0 ? "EXTENSION_REQUESTED" : "EXTENSION_2_REQUESTED", "BUYER",
                        QStringLiteral("Asked for %1 more days.").arg(days), t);
            return reply({{"status", "success"}, {"message", "Extension requested. The seller will answer soon."}});
        }
        // Marks every line of the listing reviewed; a listing not on the sub-order still gets a
        // success answer.
        if (action == QLatin1String("reviews")) {
            const int rating = body.value("rating").toInt();
            if (rating < 1 || rating > 5)
                return failure(400, QStringLiteral("A rating is from 1 to 5."));
            QJsonArray items = s->value("items").toArray();
            for (int i = 0; i < items.size(); ++i) {
                QJsonObject line = items.at(i).toObject();
                if (line.value("listing_id") == body.value("listing_id")) {
                    line["reviewed"] = true;
                    items[i] = line;
                }
            }
            (*s)["items"] = items;
            return reply({{"status", "success"}, {"message", "Thank you for your review"}});
        }
        return failure(404, QStringLiteral("Not found"));
    });

    // Paying a pending order: at once, as from the shopper's wallet.
    backend.onPrefix("POST", QStringLiteral("/api/payments/orders/"), [impl](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        const QString orderId = r.path.section(QLatin1Char('/'), 4, 4);
        std::lock_guard lock(impl->book->mutex);
        if (user.isEmpty() || impl->orderOwner.value(orderId) != user)
            return failure(404, QStringLiteral("Order not found"));
        bool any = false;
        for (QJsonObject* s : impl->book->boughtBy(user)) {
            if (s->value("order_id").toString() == orderId && s->value("status").toString() == QLatin1String("PENDING")) {
                impl->markPaid(*s, Impl::now());
                any = true;
            }
        }
        if (!any)
            return failure(400, QStringLiteral("This order has nothing left to pay."));
        return reply({{"status", "success"}, {"data", QJsonObject{{"completed", true}}}});
    });

    // Opening a dispute with evidence, and more evidence on an open one:
    // texts, and files by the address the media upload gave.
    const auto evidenceProblem = [](const RecordedRequest& r) -> QString {
        // An empty message means the evidence is accepted: each piece must be non-empty text or a
        // URL beginning with "http".
        const QJsonArray evidence = QJsonDocument::fromJson(r.body).object().value("evidence").toArray();
        if (evidence.isEmpty())
            return QStringLiteral("Please provide at least one piece of evidence.");
        for (const QJsonValue& v : evidence) {
            const QJsonObject item = v.toObject();
            const bool text = item.value("type") == QLatin1String("text") && !item.value("content").toString().isEmpty();
            const bool file = item.value("url").toString().startsWith(QLatin1String("http"));
            if (!text && !file)
                return QStringLiteral("Evidence files must be uploaded first");
        }
        return {};
    };
    // The evidence is checked before the lock is taken; only the buyer's own sub-orders are
    // searched.
    backend.on("POST", QStringLiteral("/api/disputes/initiate"), [impl, evidenceProblem](const RecordedRequest& r) {
        const QString user = demoUserOf(r);
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        if (const QString problem = evidenceProblem(r); !problem.isEmpty())
            return failure(400, problem);
        const QString id = QJsonDocument::fromJson(r.body).object().value("sub_order_id").toString();
        std::lock_guard lock(impl->book->mutex);
        for (QJsonObject* each : impl->book->boughtBy(user)) {
            QJsonObject& s = *each;
            if (s.value("id").toString() != id)
                continue;
            const QString status = s.value("status").toString();
            // Only paid, shipped, delivered or already disputed sub-orders can be disputed; a
            // second dispute needs the first RESOLVED, else 409.
            if (status == QLatin1String("PENDING") || status == QLatin1String("COMPLETED") || status == QLatin1String("CANCELLED"))
                return failure(400, QStringLiteral("This sub-order cannot be disputed"));
            const QJsonObject open = s.value("active_dispute").toObject();
            if (!open.isEmpty() && open.value("current_turn") != QLatin1String("RESOLVED"))
                return failure(409, QStringLiteral("A dispute is already open on this sub-order"));
            const QString disputeId = QStringLiteral("dsp-%1").arg(++impl->counter);
            s["active_dispute"] = QJsonObject{{"id", disputeId},
                                              {"initiator", "BUYER"},
                                              {"current_turn", "WAITING_RESPONDENT"},
                                              {"deadline", iso(Impl::now() + 2 * kDay)}};
            // Disputed on both sides, and the clocks stop: no delivery
            // deadline or fund release runs beside a dispute.
            s["status"] = "DISPUTED";
            s.remove("auto_confirm_at");
            s.remove("auto_complete_at");
            s["updated_at"] = iso(Impl::now());
            impl->event(id, "DISPUTE_OPENED", "BUYER", "A dispute was filed with evidence.", Impl::now());
            return reply({{"status", "success"}, {"message", "Dispute opened"}, {"data", QJsonObject{{"id", disputeId}}}});
        }
        return failure(404, QStringLiteral("Sub-order not found"));
    });
    // Evidence and escalation, by either side: the buyer of the sub-order,
    // or a member of the business that sells it.
    backend.onPrefix("POST", QStringLiteral("/api/disputes/"), [impl, evidenceProblem](const RecordedRequest& r) {
        const QJsonObject claims = demoClaimsOf(r);
        const QString user = claims.value("sub").toString();
        const QString business = claims.value("business_id").toString();
        if (user.isEmpty())
            return failure(401, QStringLiteral("Unauthorized"));
        // In "/api/disputes/<id>/evidence" section 3 is the dispute id.
        const QString disputeId = r.path.section(QLatin1Char('/'), 3, 3);
        const bool evidence = r.path.endsWith(QLatin1String("/evidence"));
        if (!r.path.endsWith(QLatin1String("/escalate")) && !evidence)
            return failure(404, QStringLiteral("Not available in the demo"));
        if (evidence) {
            if (const QString problem = evidenceProblem(r); !problem.isEmpty())
                return failure(400, problem);
        }
        std::lock_guard lock(impl->book->mutex);
        for (QJsonObject& s : impl->book->subOrders) {
            QJsonObject dispute = s.value("active_dispute").toObject();
            if (dispute.value("id").toString() != disputeId)
                continue;
            const bool buyer = s.value("user_id").toString() == user;
            // A caller who is neither the buyer nor a member of the selling business skips the
            // record, and so gets 404.
            if (!buyer && (business.isEmpty() || s.value("business_id").toString() != business))
                continue;
            const char* actor = buyer ? "BUYER" : "SELLER";
            // New evidence from either side sends the dispute back to AI_ANALYSIS.
            if (evidence) {
                dispute["current_turn"] = "AI_ANALYSIS";
                s["active_dispute"] = dispute;
                impl->event(s.value("id").toString(), "DISPUTE_EVIDENCE_SUBMITTED", actor,
                            buyer ? "More evidence was added." : "The seller answered with evidence.", Impl::now());
                return reply({{"status", "success"}, {"message", "Evidence submitted"}});
            }
            // The seller may appeal only a dispute the buyer won.
            if (!buyer && dispute.value("current_turn").toString() != QLatin1String("DISPUTE_BUYER_WON"))
                return failure(400, QStringLiteral("Only a lost dispute can be escalated"));
            dispute["current_turn"] = "HUMAN_ESCALATED";
            s["active_dispute"] = dispute;
            impl->event(s.value("id").toString(), "DISPUTE_HUMAN_ESCALATED", actor, "Sent to a specialist.", Impl::now());
            return reply({{"status", "success"}, {"message", "Dispute escalated"}});
        }
        return failure(404, QStringLiteral("Dispute not found"));
    });

    // The purchase road's orders are kept for the shopper who placed them.
    const FakeHandler checkout = backend.handler("POST", QStringLiteral("/api/marketplace/checkout"));
    if (checkout) {
        backend.on("POST", QStringLiteral("/api/marketplace/checkout"), [impl, checkout](const RecordedRequest& r) {
            // The wrapped handler answers first; failures, non-success answers and calls without a
            // user pass through unchanged.
            FakeResponse response = checkout(r);
            const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
            const QString user = demoUserOf(r);
            if (response.status < 200 || response.status > 299 || answer.value("status") != QLatin1String("success")
                || user.isEmpty())
                return response;
            QJsonObject data = answer.value("data").toObject();
            const QJsonObject body = QJsonDocument::fromJson(r.body).object();
            if (body.value("is_pos").toBool())
                return response;   // a counter sale, not the shopper's
            const QString orderId = data.value("order_id").toString();
            const QString currency = data.value("checkout_currency").toString(QStringLiteral("NGN"));
            const QString gateway = body.value("payment_gateway").toString();
            // An answer without a payment link means the order was paid at once, as from the
            // wallet.
            const bool paid = !data.contains("payment_link");
            std::lock_guard lock(impl->book->mutex);
            // Seeding first gives a new shopper's samples the lower numbers, before this order's
            // sub-orders are made.
            impl->seed(user, buyerNameOf(r));
            impl->orderOwner.insert(orderId, user);
            // One sub-order per business, in the order of the cart.
            QStringList businesses;
            QHash<QString, QJsonArray> lines;
            // The cart is grouped by business in first-appearance order: lines A (b1), B (b2), C
            // (b1) give businesses b1, b2, with b1 holding A and C. Lines whose listing is not in
            // the catalogue are dropped, and a quantity below 1 counts as 1.
            for (const QJsonValue& v : body.value("cart_items").toArray()) {
                const QJsonObject line = v.toObject();
                for (const QJsonValue& l : impl->listings) {
                    if (l.toObject().value("id") != line.value("listing_id"))
                        continue;
                    const QString business = l.toObject().value("business_id").toString();
                    if (!businesses.contains(business))
                        businesses.append(business);
                    lines[business].append(impl->item(l.toObject(), std::max(1, line.value("quantity").toInt()), false,
                                                      line.value("selected_package_name").toString()));
                }
            }
            const qint64 t = Impl::now();
            // The answer names the sub-orders by the ids the order pages use.
            QJsonArray answered = data.value("sub_orders").toArray();
            // A business appears only once it has a line, so each sub-order gets at least one
            // item.
            for (int i = 0; i < businesses.size(); ++i) {
                QJsonObject s = impl->subOrder(orderId, QStringLiteral("PENDING"), lines.value(businesses.at(i)), currency,
                                               t, gateway);
                s["user_id"] = user;
                s["customer_name"] = buyerNameOf(r);
                impl->event(s.value("id").toString(), "ORDER_PLACED", "BUYER", "Order placed.", t);
                if (paid)
                    impl->markPaid(s, t);
                // The answer's sub-orders are matched by position and given this book's ids and
                // totals, so the pages the answer links to find them.
                if (i < answered.size()) {
                    QJsonObject a = answered.at(i).toObject();
                    a["id"] = s.value("id");
                    a["total_amount"] = s.value("total_amount");
                    if (paid)
                        a["status"] = "PAID";   // from the wallet, at once
                    answered[i] = a;
                }
                // Inserting at i puts the new sub-orders in front, in cart order, ahead of older
                // ones.
                impl->book->subOrders.insert(i, s);   // newest first, in the order of the cart
            }
            data["sub_orders"] = answered;
            QJsonObject rewritten = answer;
            rewritten["data"] = data;
            response.body = QJsonDocument(rewritten).toJson(QJsonDocument::Compact);
            return response;
        });
    }
    // A verified payment pays its order's sub-orders.
    const FakeHandler verify = backend.handler("POST", QStringLiteral("/api/payments/checkout/verify"));
    if (verify) {
        backend.on("POST", QStringLiteral("/api/payments/checkout/verify"), [impl, verify](const RecordedRequest& r) {
            FakeResponse response = verify(r);
            const QJsonObject answer = QJsonDocument::fromJson(response.body).object();
            if (response.status != 200 || answer.value("status") != QLatin1String("success"))
                return response;
            const QString orderId = answer.value("data").toObject().value("order_id").toString();
            std::lock_guard lock(impl->book->mutex);
            // An order not placed here has no owner, and boughtBy of an empty id finds nothing to
            // mark.
            const QString user = impl->orderOwner.value(orderId);
            for (QJsonObject* s : impl->book->boughtBy(user))
                if (s->value("order_id").toString() == orderId && s->value("status").toString() == QLatin1String("PENDING"))
                    impl->markPaid(*s, Impl::now());
            return response;
        });
    }
}
