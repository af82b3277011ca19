#include "shop_backend.h"

#include "fake_backend.h"

#include <QHash>
#include <QJsonDocument>
#include <QPair>
#include <QThread>
#include <QUrlQuery>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace {
QByteArray compact(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
FakeResponse error(int status, const QString& message)
{
    return FakeResponse::json(status, compact({{"status", "error"}, {"message", message}}));
}
qint64 percent(qint64 amount, double rate)
{
    return qint64(std::llround(double(amount) * rate / 100.0));
}
} // namespace

struct ShopBackend::Impl {
    mutable std::mutex mutex;
    QList<Listing> listings;
    QStringList currencies{QStringLiteral("NGN"), QStringLiteral("USD"), QStringLiteral("EUR")};
    QList<int> calculationDelays;
    bool holdNext = false;
    bool released = false;
    int waiting = 0;
    std::condition_variable release;
    QString gatewayAction;
    QString siteHost = QStringLiteral("vendrova.com");
    QString origin;
    bool emailUnverified = false;
    QList<Order> orders;
    int verifications = 0;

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
            line.quantity = item.value("quantity").toInt();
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

    QString businessName(const QString& id) const
    {
        for (const Listing& l : listings)
            if (l.businessId == id)
                return l.businessName;
        return QStringLiteral("Local Shop");
    }
};

ShopBackend::ShopBackend() : d(std::make_shared<Impl>()) {}
ShopBackend::~ShopBackend() = default;

void ShopBackend::addListing(const Listing& listing)
{
    std::lock_guard lock(d->mutex);
    d->listings.append(listing);
}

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

void ShopBackend::delayNextCalculations(const QList<int>& delaysMs)
{
    std::lock_guard lock(d->mutex);
    d->calculationDelays = delaysMs;
}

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
        d->released = true;
    }
    d->release.notify_all();
}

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
        const qint64 gatewayFee = gateway == QLatin1String("wallet") ? 0 : percent(subtotal, 1.5);
        const qint64 total = subtotal + vat + service + serviceVat + gatewayFee;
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
        for (const QString& code : impl->currencies) {
            const auto entry = known.value(code, {code, code});
            list.append(QJsonObject{{"code", code}, {"symbol", entry.first}, {"name", entry.second}});
        }
        return FakeResponse::json(compact({{"status", "success"}, {"data", list}}));
    });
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
        QJsonObject data = fees(lines, body.value("payment_gateway").toString());
        data["checkout_currency"] = body.value("checkout_currency");
        return FakeResponse::json(compact({{"status", "success"}, {"data", data}}));
    });
    backend.on("POST", QStringLiteral("/api/marketplace/checkout"), [impl](const RecordedRequest& r) {
        if (!r.header(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer ")))
            return error(401, QStringLiteral("Unauthorized"));
        const QJsonObject body = QJsonDocument::fromJson(r.body).object();
        std::unique_lock lock(impl->mutex);
        if (impl->holdNext) {
            impl->holdNext = false;
            ++impl->waiting;
            impl->release.wait_for(lock, std::chrono::seconds(30), [&] { return impl->released; });
            --impl->waiting;
        }
        if (impl->emailUnverified)
            return FakeResponse::json(403, compact({{"status", "error"}, {"code", "EMAIL_NOT_VERIFIED"},
                                                     {"message", "Please verify your email address."}}));
        Order order;
        const QString problem = impl->price(body, &order.lines);
        if (!problem.isEmpty())
            return error(400, problem);
        order.id = QStringLiteral("ord-%1").arg(impl->orders.size() + 1, 4, 10, QLatin1Char('0'));
        order.currency = body.value("checkout_currency").toString();
        order.gateway = body.value("payment_gateway").toString();
        order.authorization = r.header(QStringLiteral("Authorization"));
        order.transactionId = QStringLiteral("TX-%1").arg(order.id);
        const QJsonObject data = fees(order.lines, order.gateway);
        order.total = qint64(data.value("total_amount").toDouble());
        QJsonArray subOrders;
        int n = 0;
        for (const QJsonValue& v : data.value("business_breakdowns").toArray()) {
            const QJsonObject b = v.toObject();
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
        if (!order)
            return FakeResponse{404, "<html><body>Unknown payment</body></html>", QStringLiteral("text/html")};
        const QString pay = QStringLiteral("/gateway/complete?order=%1&action=pay").arg(id);
        const QString cancel = QStringLiteral("/gateway/complete?order=%1&action=cancel").arg(id);
        QString script;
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
        if (r.query.value(QStringLiteral("action")) == QLatin1String("pay") && !tx.isEmpty()) {
            query.addQueryItem(QStringLiteral("status"), QStringLiteral("successful"));
            query.addQueryItem(QStringLiteral("transaction_id"), tx);
        } else {
            query.addQueryItem(QStringLiteral("status"), QStringLiteral("cancelled"));
        }
        back.setQuery(query);
        return FakeResponse::redirect(back.toString(QUrl::FullyEncoded));
    });
    backend.on("POST", QStringLiteral("/api/payments/checkout/verify"), [impl](const RecordedRequest& r) {
        if (!r.header(QStringLiteral("Authorization")).startsWith(QLatin1String("Bearer ")))
            return error(401, QStringLiteral("Unauthorized"));
        const QString tx = QJsonDocument::fromJson(r.body).object().value("transaction_id").toString();
        std::lock_guard lock(impl->mutex);
        ++impl->verifications;
        for (Order& o : impl->orders) {
            if (o.transactionId == tx) {
                o.paid = true;
                return FakeResponse::json(compact({{"status", "success"}, {"message", "Payment verified"},
                                                   {"data", QJsonObject{{"order_id", o.id}, {"status", "PAID"}}}}));
            }
        }
        return error(400, QStringLiteral("Transaction not found"));
    });
}
