/*
 * A fake marketplace for tests. It holds listings, placed orders, per-business sub-orders and
 * disputes in one Impl, which the route handlers capture when install registers them on a
 * FakeBackend. Tests seed and inspect that state through the public methods, handlers on the
 * server's thread change it, and every handler that touches it takes one mutex. A purchase runs
 * from calculate (pricing and fees), to checkout (an order plus one sub-order per business), to
 * the gateway page, whose completion redirects to the site's verify address, and then to verify,
 * which marks the order paid. After that, the shopper's routes read sub-orders, confirm receipt,
 * ask for extensions, review, and open and pursue disputes.
 */
#include "shop_backend.h"

#include "fake_backend.h"

#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QPair>
#include <QThread>
#include <QUrlQuery>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {
QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// Every failure body has status "error" and the given message.
FakeResponse error(int status, const QString& message)
{
    return FakeResponse::json(status, compact({{"status", "error"}, {"message", message}}));
}
// Rounds half away from zero to whole minor units: 333 at 7.5 % is 24.975, which becomes 25.
qint64 percent(qint64 amount, double rate)
{
    return qint64(std::llround(double(amount) * rate / 100.0));
}
} // namespace

// Owned through shared_ptr by ShopBackend and by each installed handler, so the handlers keep it
// alive after the ShopBackend is gone.
struct ShopBackend::Impl {
    mutable std::mutex mutex;
    QList<Listing> listings;
    QStringList currencies{QStringLiteral("NGN"), QStringLiteral("USD"), QStringLiteral("EUR")};
    // One delay per calculate request, taken from the front; when the list is empty, answers are
    // not delayed.
    QList<int> calculationDelays;
    // A one-shot gate for the next checkout: holdNext arms it, released opens it, and waiting
    // counts requests blocked on it.
    bool holdNext = false;
    bool released = false;
    int waiting = 0;
    std::condition_variable release;
    // The id of the link the pay page clicks by itself ("pay" or "cancel"); empty means the page
    // waits for a click.
    QString gatewayAction;
    // The host that the gateway's completion redirects to for verification.
    QString siteHost = QStringLiteral("vendrova.com");
    // Set by install from the backend; it is used to build payment links and picture addresses.
    QString origin;
    bool emailUnverified = false;
    QList<Order> orders;
    // Counts verify calls that pass the header check, whether or not the transaction is found.
    int verifications = 0;

    // The shopper's side of each placed order.
    struct SubState {
        QString id;
        QString orderId;
        QString businessId;
        int number = 0;
        QString status = QStringLiteral("PENDING");
        // "NONE" before any request; "PENDING" or "PENDING_2" while the first or second request is
        // open.
        QString extensionStatus = QStringLiteral("NONE");
        int extensionCount = 0;
        int requestedDays = 0;
        QStringList reviewed;
        QJsonObject dispute;   // empty: none
        QJsonArray events;     // newest first
        QDateTime created;
        QDateTime delivered;
    };
    QList<SubState> subs;
    QList<Dispute> disputes;

    // The pointer goes into subs, so it is valid only while the lock is held and nothing is added
    // to the list.
    SubState* sub(const QString& id)
    {
        for (SubState& s : subs)
            if (s.id == id)
                return &s;
        return nullptr;
    }
    const Order* order(const QString& id) const
    {
        for (const Order& o : orders)
            if (o.id == id)
                return &o;
        return nullptr;
    }
    static void event(SubState& s, const QString& type, const QString& actor, const QString& description)
    {
        // Inserting at index 0 keeps the timeline newest first.
        s.events.insert(0, QJsonObject{{"event_type", type},
                                       {"actor_type", actor},
                                       {"description", description},
                                       {"created_at", QDateTime::currentDateTimeUtc().toString(Qt::ISODate)}});
    }
    // Builds a sub-order from its order's lines of this business only. Fees are then computed over
    // just those lines, so the single breakdown is this business's own.
    QJsonObject subRecord(const SubState& s) const
    {
        const Order* o = order(s.orderId);
        QList<OrderLine> lines;
        QJsonArray items;
        // An order that cannot be found gives no lines.
        for (const OrderLine& line : o ? o->lines : QList<OrderLine>()) {
            if (line.businessId != s.businessId)
                continue;
            lines << line;
            const Listing* l = find(line.listingId);
            // An unknown listing shows its id as the name, and a package is added in brackets, as
            // in "Mug (Large)".
            QString name = l ? l->name : line.listingId;
            if (!line.packageName.isEmpty())
                name += QStringLiteral(" (%1)").arg(line.packageName);
            items.append(QJsonObject{{"listing_id", line.listingId},
                                     {"listing_name", name},
                                     {"quantity", line.quantity},
                                     {"unit_price_at_sale", line.unitPrice},
                                     {"line_total", line.unitPrice * line.quantity},
                                     {"reviewed", s.reviewed.contains(line.listingId)}});
        }
        const QJsonObject fee =
            ShopBackend::fees(lines, o ? o->gateway : QString()).value("business_breakdowns").toArray().first().toObject();
        QJsonObject r{{"id", s.id},
                      {"order_id", s.orderId},
                      {"order_num", QStringLiteral("%1-%2").arg(s.orderId.toUpper()).arg(s.number)},
                      {"status", s.status},
                      {"business_id", s.businessId},
                      {"business_name", businessName(s.businessId)},
                      {"business_currency", o ? o->currency : QString()},
                      {"subtotal", fee.value("subtotal")},
                      {"business_vat", fee.value("business_vat")},
                      {"service_fee", fee.value("service_fee")},
                      {"payment_gateway_fee", fee.value("payment_gateway_fee")},
                      {"total_amount", fee.value("total_amount")},
                      {"items", items},
                      {"delivery_pin", "4821"},
                      {"created_at", s.created.toString(Qt::ISODate)},
                      {"updated_at", s.created.toString(Qt::ISODate)},
                      {"extension_status", s.extensionStatus},
                      {"extension_count", s.extensionCount},
                      {"active_dispute", s.dispute.isEmpty() ? QJsonValue() : QJsonValue(s.dispute)}};
        // The asked-for days appear only after a request has been made.
        if (s.requestedDays > 0)
            r["requested_extension_days"] = s.requestedDays;
        // Only open sub-orders have an auto-confirm time: seven days after creation, plus the
        // requested days once an extension is ACCEPTED.
        if (s.status == QLatin1String("PAID") || s.status == QLatin1String("SHIPPED"))
            r["auto_confirm_at"] = s.created.addDays(7 + (s.extensionStatus == QLatin1String("ACCEPTED") ? s.requestedDays : 0))
                                       .toString(Qt::ISODate);
        // Delivered sub-orders complete automatically 259200 seconds (three days) after delivery.
        if (s.delivered.isValid()) {
            r["delivered_at"] = s.delivered.toString(Qt::ISODate);
            r["auto_complete_at"] = s.delivered.addSecs(259200).toString(Qt::ISODate);
        }
        return r;
    }

    const Listing* find(const QString& id) const
    {
        for (const Listing& l : listings)
            if (l.id == id)
                return &l;
        return nullptr;
    }

    // The cart's lines priced from the catalogue; an error text when a line
    // cannot be priced.
    QString price(const QJsonObject& body, QList<OrderLine>* out) const
    {
        const QJsonArray items = body.value("cart_items").toArray();
        if (items.isEmpty())
            return QStringLiteral("Cart is empty");
        for (const QJsonValue& v : items) {
            const QJsonObject item = v.toObject();
            const Listing* listing = find(item.value("listing_id").toString());
            if (!listing)
                return QStringLiteral("Listing not found");
            OrderLine line;
            line.listingId = listing->id;
            line.businessId = listing->businessId;
            line.packageName = item.value("selected_package_name").toString();
            // A missing quantity reads as 0 and is refused as invalid.
            line.quantity = item.value("quantity").toInt();
            // The client's price is kept for inspection only; the unit price always comes from the
            // catalogue.
            line.clientPrice = qint64(item.value("price").toDouble());
            line.affiliateCode = item.value("affiliate_code").toString();
            if (line.quantity < 1)
                return QStringLiteral("Invalid quantity");
            if (item.value("business_id").toString() != listing->businessId)
                return QStringLiteral("Listing does not belong to this business");
            if (!line.packageName.isEmpty()) {
                if (!listing->packages.contains(line.packageName))
                    return QStringLiteral("Package not found");
                line.unitPrice = listing->packages.value(line.packageName);
            } else {
                line.unitPrice = listing->price;
            }
            out->append(line);
        }
        return {};
    }

    // Takes the name from the first listing of that business; a business with no listings is
    // called "Local Shop".
    QString businessName(const QString& id) const
    {
        for (const Listing& l : listings)
            if (l.businessId == id)
                return l.businessName;
        return QStringLiteral("Local Shop");
    }
};

// No routes exist until install is called.
ShopBackend::ShopBackend() : d(std::make_shared<Impl>()) {}
ShopBackend::~ShopBackend() = default;

void ShopBackend::addListing(const Listing& listing)
{
    std::lock_guard lock(d->mutex);
    d->listings.append(listing);
}

// Unknown ids give an empty object. A listing without packages is a fixed-price PRODUCT; one with
// packages is a SERVICE priced per package.
QJsonObject ShopBackend::listingRecord(const QString& id) const
{
    std::lock_guard lock(d->mutex);
    const Listing* l = d->find(id);
    if (!l)
        return {};
    QJsonObject record{{"id", l->id},
                       {"name", l->name},
                       {"business_id", l->businessId},
                       {"business_name", l->businessName},
                       {"business_currency", l->currency},
                       {"item_type", l->packages.isEmpty() ? "PRODUCT" : "SERVICE"},
                       {"pricing_model", l->packages.isEmpty() ? "FIXED" : "PACKAGES_TIER"},
                       {"base_price", double(l->price)},
                       {"selling_price", double(l->price)},
                       {"description", QStringLiteral("Sold by %1.").arg(l->businessName)}};
    if (!l->packages.isEmpty()) {
        QJsonArray packages;
        // Packages come out in the container's iteration order, each with its name doubling as its
        // description.
        for (auto it = l->packages.begin(); it != l->packages.end(); ++it)
            packages.append(QJsonObject{{"name", it.key()}, {"price", double(it.value())}, {"description", it.key()}});
        record["packages"] = packages;
    }
    return record;
}

void ShopBackend::setCurrencies(const QStringList& codes)
{
    std::lock_guard lock(d->mutex);
    d->currencies = codes;
}

// Replaces any delays not yet used.
void ShopBackend::delayNextCalculations(const QList<int>& delaysMs)
{
    std::lock_guard lock(d->mutex);
    d->calculationDelays = delaysMs;
}

// Re-arms the gate and closes it, so an earlier release does not let the next placement straight
// through.
void ShopBackend::holdNextPlacement()
{
    std::lock_guard lock(d->mutex);
    d->holdNext = true;
    d->released = false;
}

void ShopBackend::releasePlacements()
{
    {
        std::lock_guard lock(d->mutex);
        // The flag is set under the lock so the waiter's predicate sees it. Notifying after the
        // lock is released lets the woken request take the mutex at once.
        d->released = true;
    }
    d->release.notify_all();
}

// Lets a test see that a held checkout has arrived before it releases it.
int ShopBackend::waitingPlacements() const
{
    std::lock_guard lock(d->mutex);
    return d->waiting;
}

void ShopBackend::setGatewayAction(const QString& action)
{
    std::lock_guard lock(d->mutex);
    d->gatewayAction = action;
}

void ShopBackend::setSiteHost(const QString& host)
{
    std::lock_guard lock(d->mutex);
    d->siteHost = host;
}

void ShopBackend::setEmailUnverified(bool unverified)
{
    std::lock_guard lock(d->mutex);
    d->emailUnverified = unverified;
}

// Returns a copy, so the caller can read it without holding the lock.
QList<ShopBackend::Order> ShopBackend::orders() const
{
    std::lock_guard lock(d->mutex);
    return d->orders;
}

int ShopBackend::verifications() const
{
    std::lock_guard lock(d->mutex);
    return d->verifications;
}

// For a subtotal of 10000 by card: VAT 750, service 200, service VAT 15 and gateway 150, for a
// total of 11115. Paid from the wallet, the total is 10965. Breakdowns follow each business's
// first line, and the top-level fields sum them.
QJsonObject ShopBackend::fees(const QList<OrderLine>& lines, const QString& gateway)
{
    // Per business: VAT 7.5 % of the subtotal, a 2 % service fee with 7.5 %
    // VAT on it, and a 1.5 % gateway fee for card payments (none from the
    // wallet).
    QStringList order;
    QMap<QString, qint64> subtotals;
    for (const OrderLine& line : lines) {
        if (!order.contains(line.businessId))
            order << line.businessId;
        subtotals[line.businessId] += line.unitPrice * line.quantity;
    }
    QJsonArray breakdowns;
    qint64 totals[6] = {0, 0, 0, 0, 0, 0};
    for (const QString& business : order) {
        const qint64 subtotal = subtotals.value(business);
        const qint64 vat = percent(subtotal, 7.5);
        const qint64 service = percent(subtotal, 2.0);
        const qint64 serviceVat = percent(service, 7.5);
        // Only the exact text "wallet" waives the gateway fee; an empty or other gateway is
        // charged 1.5 %.
        const qint64 gatewayFee = gateway == QLatin1String("wallet") ? 0 : percent(subtotal, 1.5);
        const qint64 total = subtotal + vat + service + serviceVat + gatewayFee;
        // The order here matches the totals array and the top-level keys: the gateway fee comes
        // before the service VAT.
        const qint64 values[6] = {subtotal, vat, service, gatewayFee, serviceVat, total};
        for (int i = 0; i < 6; ++i)
            totals[i] += values[i];
        breakdowns.append(QJsonObject{{"business_id", business},
                                      {"subtotal", subtotal},
                                      {"business_vat", vat},
                                      {"service_fee", service},
                                      {"payment_gateway_fee", gatewayFee},
                                      {"service_vat", serviceVat},
                                      {"total_amount", total}});
    }
    return {{"subtotal", totals[0]},        {"business_vat", totals[1]}, {"service_fee", totals[2]},
            {"payment_gateway_fee", totals[3]}, {"service_vat", totals[4]}, {"total_amount", totals[5]},
            {"business_breakdowns", breakdowns}};
}

void ShopBackend::install(FakeBackend& backend)
{
    {
        std::lock_guard lock(d->mutex);
        // The origin is stored before any handler exists, so payment links and picture addresses
        // never see it empty.
        d->origin = backend.origin();
    }
    auto impl = d;
    backend.on("GET", QStringLiteral("/api/business/currencies"), [impl](const RecordedRequest&) {
        std::lock_guard lock(impl->mutex);
        // As the backend lists them: code, symbol and name.
        static const QHash<QString, QPair<QString, QString>> known = {
            {QStringLiteral("NGN"), {QStringLiteral("₦"), QStringLiteral("Nigerian Naira")}},
            {QStringLiteral("GHS"), {QStringLiteral("GH₵"), QStringLiteral("Ghanaian Cedi")}},
            {QStringLiteral("KES"), {QStringLiteral("KSh"), QStringLiteral("Kenyan Shilling")}},
            {QStringLiteral("USD"), {QStringLiteral("$"), QStringLiteral("US Dollar")}},
            {QStringLiteral("GBP"), {QStringLiteral("£"), QStringLiteral("British Pound")}},
            {QStringLiteral("EUR"), {QStringLiteral("€"), QStringLiteral("Euro")}},
        };
        QJsonArray list;
        // Currencies are listed in the order setCurrencies gave them.
        for (const QString& code : impl->currencies) {
            // An unknown code is its own symbol and name: "JPY" gives symbol "JPY" and name "JPY".
            const auto entry = known.value(code, {code, code});
            list.append(QJsonObject{{"code", code}, {"symbol", entry.first}, {"name", entry.second}});
        }
        return FakeResponse::json(compact({{"status", "success"}, {"data", list}}));
    });
    // Picks the delay and prices the cart under the lock, then sleeps without it. Other requests
    // go on meanwhile, so a test can make answers arrive out of order.
    backend.on("POST", QStringLiteral("/api/marketplace/checkout/calculate"), [impl](const RecordedRequest& r) {
        int delay = 0;
        QList<OrderLine> lines;
        QString problem;
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        {
            std::lock_guard lock(impl->mutex);
            if (!impl->calculationDelays.isEmpty())
                delay = impl->calculationDelays.takeFirst();
            problem = impl->price(body, &lines);
        }
        if (delay > 0)
            QThread::msleep(delay);
        if (!problem.isEmpty())
            return error(400, problem);
        // fees is static and reads no shared state, so it needs no lock.
        QJsonObject data = fees(lines, body.value("payment_gateway").toString());
        // The checkout currency is echoed back unchanged; amounts are not converted.
        data["checkout_currency"] = body.value("checkout_currency");
        return FakeResponse::json(compact({{"status", "success"}, {"data", data}}));
    });
    backend.on("POST", QStringLiteral("/api/marketplace/checkout"), [impl](const RecordedRequest& r) {
        // Only the "Bearer " prefix is checked; the token itself is not read.
        if (!r.header(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer ")))
            return error(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        std::unique_lock lock(impl->mutex);
        // The gate holds only the first checkout after holdNextPlacement; holdNext is cleared as
        // it is taken.
        if (impl->holdNext) {
            impl->holdNext = false;
            ++impl->waiting;
            // wait_for lets go of the mutex while waiting, so other routes and waitingPlacements
            // keep working. After 30 seconds the request goes on even if nothing released it.
            impl->release.wait_for(lock, std::chrono::seconds(30), [&] { return impl->released; });
            --impl->waiting;
        }
        // The email check comes after the hold, so a held request can still be refused.
        if (impl->emailUnverified)
            return FakeResponse::json(403, compact({{"status", "error"}, {"code", "EMAIL_NOT_VERIFIED"},
                                                     {"message", "Please verify your email address."}}));
        Order order;
        const QString problem = impl->price(body, &order.lines);
        if (!problem.isEmpty())
            return error(400, problem);
        // Ids are numbered from the count of orders, zero-padded to four digits: the first order
        // is "ord-0001".
        order.id = QStringLiteral("ord-%1").arg(impl->orders.size() + 1, 4, 10, QLatin1Char('0'));
        order.currency = body.value("checkout_currency").toString();
        order.gateway = body.value("payment_gateway").toString();
        order.authorization = r.header(QStringLiteral("Authorization"));
        order.transactionId = QStringLiteral("TX-%1").arg(order.id);
        const QJsonObject data = fees(order.lines, order.gateway);
        // The stored total is the sum over all businesses, in minor units.
        order.total = qint64(data.value("total_amount").toDouble());
        QJsonArray subOrders;
        int n = 0;
        // One sub-order is created per business breakdown, numbered from 1 in the businesses'
        // first-line order.
        for (const QJsonValue& v : data.value("business_breakdowns").toArray()) {
            const QJsonObject b = v.toObject();
            Impl::SubState state;
            // The id looks like "ord-0001-sub-1-0000-0000-000000000000". The ++n below builds the
            // same id for the answer.
            state.id = QStringLiteral("%1-sub-%2-0000-0000-000000000000").arg(order.id).arg(n + 1);
            state.orderId = order.id;
            state.businessId = b.value("business_id").toString();
            state.number = n + 1;
            state.created = QDateTime::currentDateTimeUtc();
            Impl::event(state, QStringLiteral("ORDER_PLACED"), QStringLiteral("BUYER"), QStringLiteral("Order placed."));
            impl->subs.append(state);
            // The answer reports "PENDING_PAYMENT", while the stored sub-order stays "PENDING"
            // until verify.
            subOrders.append(QJsonObject{{"id", QStringLiteral("%1-sub-%2-0000-0000-000000000000").arg(order.id).arg(++n)},
                                         {"order_id", order.id},
                                         {"business_name", impl->businessName(b.value("business_id").toString())},
                                         {"total_amount", b.value("total_amount")},
                                         {"status", "PENDING_PAYMENT"},
                                         {"business_currency", order.currency}});
        }
        impl->orders.append(order);
        QJsonObject answer{{"order_id", order.id},
                           {"total_amount", order.total},
                           {"checkout_currency", order.currency},
                           {"sub_orders", subOrders}};
        // Wallet orders get no payment link; every other gateway is sent to this backend's own pay
        // page.
        if (order.gateway != QLatin1String("wallet"))
            answer["payment_link"] = QStringLiteral("%1/gateway/pay?order=%2").arg(impl->origin, order.id);
        return FakeResponse::json(201, compact({{"status", "success"}, {"message", "Order placed"}, {"data", answer}}));
    });
    backend.on("GET", QStringLiteral("/gateway/pay"), [impl](const RecordedRequest& r) {
        std::lock_guard lock(impl->mutex);
        const QString id = r.query.value(QStringLiteral("order"));
        const Order* order = nullptr;
        for (const Order& o : impl->orders)
            if (o.id == id)
                order = &o;
        // An unknown order gets an HTML 404 page, not JSON.
        if (!order)
            return FakeResponse{404, "<html><body>Unknown payment</body></html>", QStringLiteral("text/html")};
        const QString pay = QStringLiteral("/gateway/complete?order=%1&action=pay").arg(id);
        const QString cancel = QStringLiteral("/gateway/complete?order=%1&action=cancel").arg(id);
        QString script;
        // With an action set, the page clicks the link of that id after 300 ms, driving the
        // gateway without a user.
        if (!impl->gatewayAction.isEmpty())
            script = QStringLiteral("<script>setTimeout(function(){document.getElementById('%1').click()},300)</script>")
                         .arg(impl->gatewayAction);
        const QString page = QStringLiteral(
                                 "<html><head><title>Vendrova Pay</title></head>"
                                 "<body style='font-family:sans-serif;margin:24px'>"
                                 "<h2>Test payment gateway</h2><p>Order %1</p><p>Amount: %2 %3</p>"
                                 "<p><a id='pay' href='%4' style='display:inline-block;padding:12px 24px;"
                                 "background:#35a79c;color:white;text-decoration:none'>Pay now</a> "
                                 "<a id='cancel' href='%5'>Cancel</a></p>%6</body></html>")
                                 .arg(order->id, order->currency)
                                 .arg(double(order->total) / 100.0, 0, 'f', 2)
                                 .arg(pay, cancel, script);
        return FakeResponse::html(page.toUtf8());
    });
    backend.on("GET", QStringLiteral("/gateway/complete"), [impl](const RecordedRequest& r) {
        std::lock_guard lock(impl->mutex);
        const QString id = r.query.value(QStringLiteral("order"));
        QString tx;
        for (const Order& o : impl->orders)
            if (o.id == id)
                tx = o.transactionId;
        QUrl back(QStringLiteral("https://%1/checkout/verify").arg(impl->siteHost));
        QUrlQuery query;
        // Success needs both action=pay and a known order. A cancel, or an unknown order id,
        // redirects with status "cancelled" and no transaction id.
        if (r.query.value(QStringLiteral("action")) == QLatin1String("pay") && !tx.isEmpty()) {
            query.addQueryItem(QStringLiteral("status"), QStringLiteral("successful"));
            query.addQueryItem(QStringLiteral("transaction_id"), tx);
        } else {
            query.addQueryItem(QStringLiteral("status"), QStringLiteral("cancelled"));
        }
        back.setQuery(query);
        // The redirect points at the site host, not at this backend, so the program must pick up
        // the verify address itself.
        return FakeResponse::redirect(back.toString(QUrl::FullyEncoded));
    });
    backend.on("POST", QStringLiteral("/api/payments/checkout/verify"), [impl](const RecordedRequest& r) {
        if (!r.header(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer ")))
            return error(401, QStringLiteral("Unauthorized"));
        const QString tx = QJsonDocument::fromJson(r.body).object().value("transaction_id").toString();
        std::lock_guard lock(impl->mutex);
        // Counted before the lookup, so failed verifications count too.
        ++impl->verifications;
        for (Order& o : impl->orders) {
            if (o.transactionId == tx) {
                o.paid = true;
                for (Impl::SubState& sub : impl->subs) {
                    // Only PENDING sub-orders move to PAID, so verifying the same transaction
                    // again succeeds without adding events.
                    if (sub.orderId == o.id && sub.status == QLatin1String("PENDING")) {
                        sub.status = QStringLiteral("PAID");
                        Impl::event(sub, QStringLiteral("ORDER_PAID"), QStringLiteral("SYSTEM"), QStringLiteral("Payment received."));
                    }
                }
                return FakeResponse::json(compact({{"status", "success"}, {"message", "Payment verified"},
                                                   {"data", QJsonObject{{"order_id", o.id}, {"status", "PAID"}}}}));
            }
        }
        return error(400, QStringLiteral("Transaction not found"));
    });

    // ---------------------------------------------------------------- the shopper's orders
    const auto signedIn = [](const RecordedRequest& r) {
        // Only checks for the "Bearer " prefix, as the other routes do.
        return r.header(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer "));
    };
    const auto ok = [](const QJsonValue& data, const QString& message = QStringLiteral("OK")) {
        return FakeResponse::json(compact({{"status", "success"}, {"message", message}, {"data", data}}));
    };
    backend.onPrefix("GET", QStringLiteral("/api/marketplace/my-orders/"), [impl, signedIn, ok](const RecordedRequest& r) {
        if (!signedIn(r))
            return error(401, QStringLiteral("Unauthorized"));
        // Everything after the prefix is taken as the order id.
        const QString id = r.path.mid(QStringLiteral("/api/marketplace/my-orders/").size());
        std::lock_guard lock(impl->mutex);
        const Order* o = impl->order(id);
        if (!o)
            return error(404, QStringLiteral("Order not found"));
        QJsonArray subOrders;
        // The order's creation time is that of its last sub-order; with none, the time is empty.
        QDateTime created;
        for (Impl::SubState& sub : impl->subs) {
            if (sub.orderId != id)
                continue;
            created = sub.created;
            subOrders.append(impl->subRecord(sub));
        }
        return ok(QJsonObject{{"id", o->id},
                              {"order_num", o->id.toUpper()},
                              {"status", o->paid ? "PAID" : "PENDING"},
                              {"checkout_currency", o->currency},
                              {"total_amount", o->total},
                              {"created_at", created.toString(Qt::ISODate)},
                              {"sub_orders", subOrders}});
    });
    backend.on("GET", QStringLiteral("/api/marketplace/my-sub-orders"), [impl, signedIn, ok](const RecordedRequest& r) {
        if (!signedIn(r))
            return error(401, QStringLiteral("Unauthorized"));
        // The page is at least 1 and the limit is clamped to 1..100, with defaults 1 and 20.
        const int page = std::max(1, r.query.value(QStringLiteral("page"), QStringLiteral("1")).toInt());
        const int limit = std::clamp(r.query.value(QStringLiteral("limit"), QStringLiteral("20")).toInt(), 1, 100);
        // The filter is upper-cased, so "paid" matches "PAID".
        const QString status = r.query.value(QStringLiteral("status")).toUpper();
        std::lock_guard lock(impl->mutex);
        QJsonArray all;
        QJsonObject counts;
        // Newest first.
        for (auto it = impl->subs.rbegin(); it != impl->subs.rend(); ++it) {
            // A sub-order with a dispute record is listed and counted as DISPUTED, whatever its
            // stored status, even after the dispute is resolved.
            const QString shown = it->dispute.isEmpty() ? it->status : QStringLiteral("DISPUTED");
            // Counts cover every sub-order, not just the filtered ones.
            counts[shown] = counts.value(shown).toInt() + 1;
            if (status.isEmpty() || status == shown)
                all.append(impl->subRecord(*it));
        }
        QJsonArray items;
        // Page 2 with limit 20 takes entries 20 to 39 of the newest-first list.
        for (int i = (page - 1) * limit; i < all.size() && i < page * limit; ++i)
            items.append(all.at(i));
        return ok(QJsonObject{{"items", items}, {"status_counts", counts}});
    });
    backend.onPrefix("GET", QStringLiteral("/api/marketplace/my-sub-orders/"), [impl, signedIn, ok](const RecordedRequest& r) {
        if (!signedIn(r))
            return error(401, QStringLiteral("Unauthorized"));
        const QStringList parts = r.path.mid(QStringLiteral("/api/marketplace/my-sub-orders/").size()).split(QLatin1Char('/'));
        std::lock_guard lock(impl->mutex);
        Impl::SubState* sub = impl->sub(parts.value(0));
        // Only "<id>/timeline" is served here; any other sub-path is answered 404.
        if (!sub || parts.value(1) != QLatin1String("timeline"))
            return error(404, QStringLiteral("Sub-order not found"));
        return ok(sub->events);
    });
    backend.onPrefix("POST", QStringLiteral("/api/marketplace/my-sub-orders/"), [impl, signedIn, ok](const RecordedRequest& r) {
        if (!signedIn(r))
            return error(401, QStringLiteral("Unauthorized"));
        const QStringList parts = r.path.mid(QStringLiteral("/api/marketplace/my-sub-orders/").size()).split(QLatin1Char('/'));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        std::lock_guard lock(impl->mutex);
        Impl::SubState* sub = impl->sub(parts.value(0));
        if (!sub)
            return error(404, QStringLiteral("Sub-order not found"));
        const QString action = parts.value(1);
        // Only PAID or SHIPPED sub-orders accept receipt confirmation or extension requests.
        const bool open = sub->status == QLatin1String("PAID") || sub->status == QLatin1String("SHIPPED");
        if (action == QLatin1String("confirm-receipt")) {
            if (!open)
                return error(400, QStringLiteral("This sub-order cannot be confirmed now"));
            // The delivery time set here starts the three-day auto-complete in subRecord.
            sub->status = QStringLiteral("DELIVERED");
            sub->delivered = QDateTime::currentDateTimeUtc();
            Impl::event(*sub, QStringLiteral("RECEIPT_CONFIRMED"), QStringLiteral("BUYER"), QStringLiteral("Receipt confirmed."));
            return ok(QJsonObject{{"status", sub->status}}, QStringLiteral("Receipt confirmed."));
        }
        if (action == QLatin1String("request-extension")) {
            const int days = body.value("days").toInt();
            // At most two requests are allowed, and none while one is pending; these checks run
            // before the days are checked.
            if (!open || sub->extensionCount >= 2 || sub->extensionStatus.startsWith(QLatin1String("PENDING")))
                return error(400, QStringLiteral("No extension can be requested now"));
            if (days < 1 || days > 60)
                return error(400, QStringLiteral("Days must be between 1 and 60"));
            ++sub->extensionCount;
            sub->requestedDays = days;
            // The first request becomes PENDING and the second PENDING_2; the requested days are
            // replaced by the latest request.
            sub->extensionStatus = sub->extensionCount == 1 ? QStringLiteral("PENDING") : QStringLiteral("PENDING_2");
            Impl::event(*sub, sub->extensionCount == 1 ? QStringLiteral("EXTENSION_REQUESTED") : QStringLiteral("EXTENSION_2_REQUESTED"),
                        QStringLiteral("BUYER"), QStringLiteral("%1 more days asked for.").arg(days));
            return ok(QJsonObject{}, QStringLiteral("Extension requested."));
        }
        if (action == QLatin1String("reviews")) {
            // A missing rating reads as 0 and is refused.
            const int rating = body.value("rating").toInt();
            if (rating < 1 || rating > 5)
                return error(400, QStringLiteral("Rating must be from 1 to 5"));
            // Any listing id is accepted, even an empty one or one reviewed before; subRecord only
            // asks whether the id is contained.
            sub->reviewed << body.value("listing_id").toString();
            return ok(QJsonObject{}, QStringLiteral("Review submitted"));
        }
        // Any other action on an existing sub-order is answered 404.
        return error(404, QStringLiteral("Not found"));
    });
    // Evidence items: texts with their content, files with an uploaded
    // address; a local path is refused.
    const auto evidenceProblem = [](const QJsonArray& evidence) -> QString {
        // An empty list is refused, and the first bad item decides the message; file items need an
        // http or https address.
        if (evidence.isEmpty())
            return QStringLiteral("Evidence is required");
        for (const QJsonValue& v : evidence) {
            const QJsonObject item = v.toObject();
            const QString type = item.value("type").toString();
            if (type == QLatin1String("text")) {
                if (item.value("content").toString().trimmed().isEmpty())
                    return QStringLiteral("Empty text evidence");
            } else if (type == QLatin1String("image") || type == QLatin1String("video") || type == QLatin1String("pdf")) {
                const QString url = item.value("url").toString();
                if (!url.startsWith(QLatin1String("http://")) && !url.startsWith(QLatin1String("https://")))
                    return QStringLiteral("Evidence files must be uploaded first");
            } else {
                return QStringLiteral("Unknown evidence type");
            }
        }
        return {};
    };
    backend.on("POST", QStringLiteral("/api/disputes/initiate"), [impl, signedIn, ok, evidenceProblem](const RecordedRequest& r) {
        if (!signedIn(r))
            return error(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        std::lock_guard lock(impl->mutex);
        Impl::SubState* sub = impl->sub(body.value("sub_order_id").toString());
        if (!sub)
            return error(404, QStringLiteral("Sub-order not found"));
        const QString closed = sub->status;
        // Pending, completed and cancelled sub-orders cannot be disputed; other statuses,
        // DELIVERED among them, can.
        if (closed == QLatin1String("PENDING") || closed == QLatin1String("COMPLETED") || closed == QLatin1String("CANCELLED"))
            return error(400, QStringLiteral("This sub-order cannot be disputed"));
        // A new dispute is allowed only when there is none or the last one is RESOLVED.
        if (!sub->dispute.isEmpty() && sub->dispute.value("current_turn") != QLatin1String("RESOLVED"))
            return error(409, QStringLiteral("A dispute is already open"));
        const QJsonArray evidence = body.value("evidence").toArray();
        if (const QString problem = evidenceProblem(evidence); !problem.isEmpty())
            return error(400, problem);
        // Dispute ids count up from the number already opened: the first is "dsp-1".
        Dispute dispute{QStringLiteral("dsp-%1").arg(impl->disputes.size() + 1), sub->id, evidence, false};
        impl->disputes.append(dispute);
        // The respondent's deadline is 48 hours after filing.
        sub->dispute = QJsonObject{{"id", dispute.id},
                                   {"initiator", "BUYER"},
                                   {"current_turn", "WAITING_RESPONDENT"},
                                   {"deadline", QDateTime::currentDateTimeUtc().addSecs(48 * 3600).toString(Qt::ISODate)}};
        Impl::event(*sub, QStringLiteral("DISPUTE_OPENED"), QStringLiteral("BUYER"),
                    QStringLiteral("Dispute filed with %1 piece(s) of evidence.").arg(evidence.size()));
        return ok(QJsonObject{{"id", dispute.id}}, QStringLiteral("Dispute opened"));
    });
    backend.onPrefix("POST", QStringLiteral("/api/disputes/"), [impl, signedIn, ok, evidenceProblem](const RecordedRequest& r) {
        if (!signedIn(r))
            return error(401, QStringLiteral("Unauthorized"));
        const QStringList parts = r.path.mid(QStringLiteral("/api/disputes/").size()).split(QLatin1Char('/'));
        std::lock_guard lock(impl->mutex);
        Dispute* dispute = nullptr;
        // With duplicate ids, the last match would be used.
        for (Dispute& d : impl->disputes)
            if (d.id == parts.value(0))
                dispute = &d;
        Impl::SubState* sub = dispute ? impl->sub(dispute->subOrderId) : nullptr;
        // A dispute whose sub-order is gone is answered 404 as though it did not exist.
        if (!dispute || !sub)
            return error(404, QStringLiteral("Dispute not found"));
        if (parts.value(1) == QLatin1String("evidence")) {
            const QJsonArray evidence = QJsonDocument::fromJson(r.body).object().value("evidence").toArray();
            if (const QString problem = evidenceProblem(evidence); !problem.isEmpty())
                return error(400, problem);
            for (const QJsonValue& v : evidence)
                dispute->evidence.append(v);
            // Accepted evidence is appended to the dispute and hands the turn to AI_ANALYSIS.
            sub->dispute["current_turn"] = "AI_ANALYSIS";
            Impl::event(*sub, QStringLiteral("DISPUTE_EVIDENCE_SUBMITTED"), QStringLiteral("BUYER"), QStringLiteral("More evidence."));
            return ok(QJsonObject{}, QStringLiteral("Evidence submitted"));
        }
        if (parts.value(1) == QLatin1String("escalate")) {
            // Escalation has no preconditions; it also works on a dispute that is already
            // escalated.
            dispute->escalated = true;
            sub->dispute["current_turn"] = "HUMAN_ESCALATED";
            Impl::event(*sub, QStringLiteral("DISPUTE_HUMAN_ESCALATED"), QStringLiteral("BUYER"), QStringLiteral("Escalated."));
            return ok(QJsonObject{}, QStringLiteral("Escalated"));
        }
        return error(404, QStringLiteral("Not found"));
    });
    // Evidence files of any signed-in user (the workspace may put its own
    // handler in place).
    backend.on("POST", QStringLiteral("/api/business/media/upload"), [impl, signedIn](const RecordedRequest& r) {
        // Any signed-in caller may upload; the upload itself is not stored.
        if (!signedIn(r))
            return error(401, QStringLiteral("Unauthorized"));
        for (const RecordedPart& part : r.parts) {
            // Only the first non-empty part named "file" is used.
            if (part.name == QLatin1String("file") && !part.content.isEmpty()) {
                std::lock_guard lock(impl->mutex);
                // The address depends only on the file's size modulo 8: a 10-byte file gives
                // "<origin>/pictures/2.png".
                return FakeResponse::json(compact({{"status", "success"},
                                                   {"url", QStringLiteral("%1/pictures/%2.png").arg(impl->origin).arg(part.content.size() % 8)}}));
            }
        }
        // A request without a non-empty "file" part is refused.
        return error(400, QStringLiteral("No file was sent"));
    });
}

QList<ShopBackend::Dispute> ShopBackend::disputes() const
{
    std::lock_guard lock(d->mutex);
    // Returns a copy, taken under the lock.
    return d->disputes;
}

// An unknown sub-order gives an empty string.
QString ShopBackend::subOrderStatus(const QString& subOrderId) const
{
    std::lock_guard lock(d->mutex);
    for (const Impl::SubState& s : d->subs)
        if (s.id == subOrderId)
            return s.status;
    return {};
}

QStringList ShopBackend::subOrderIds(const QString& orderId) const
{
    std::lock_guard lock(d->mutex);
    QStringList ids;
    // Ids come in creation order, so index 0 is the order's first business.
    for (const Impl::SubState& s : d->subs)
        if (s.orderId == orderId)
            ids << s.id;
    return ids;
}
