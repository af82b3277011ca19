// The push's routes: how one queued change goes to the backend (a record's
// insert, update or deletion, a stock movement, the business settings, a
// counter sale, a listing's local pictures first) and how its answer is read.

#include "services/sync/power_sync_service.h"
#include "services/sync/push_answers.h"
#include "services/sync/queue_payload.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "api/sync_api.h"
#include "core/log.h"
#include "helpers/outside_values.h"
#include "services/media_upload_map.h"
#include "storage/session_manager.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace PushAnswers;

// Every task is made in a statement of its own and then awaited: GCC 12
// destroys the temporaries of a co_await expression twice.

namespace {

bool isLocalMedia(const QString& entry)
{
    return !entry.startsWith(u"http"_s);
}

template <class T> Json orNull(const std::optional<T>& v)
{
    if (!v)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return v->toStdString();
    else
        return *v;
}

struct Sale {
    std::optional<LocalOrder> order;
    QList<LocalSubOrder> subOrders;
    QList<LocalOrderItem> items;
};

Json checkoutBody(const Sale& sale)
{
    const LocalOrder& o = *sale.order;
    const LocalSubOrder* first = sale.subOrders.isEmpty() ? nullptr : &sale.subOrders.first();
    Json body = Json::object();
    body["id"] = o.id.toStdString();
    body["order_num"] = o.orderNum.toStdString();
    body["total_amount"] = o.totalAmount;
    body["status"] = o.status.toStdString();
    body["payment_method"] = orNull(o.paymentMethod);
    body["payment_status"] = orNull(o.paymentStatus);
    body["checkout_currency"] = o.checkoutCurrency.value_or(u"NGN"_s).toStdString();
    body["business_customer_id"] = first ? orNull(first->businessCustomerId) : Json(nullptr);
    body["location_id"] = first ? orNull(first->locationId) : Json(nullptr);
    body["pricing_mode"] = first ? orNull(first->pricingMode) : Json("selling");
    body["is_pos"] = true;
    Json items = Json::array();
    for (const LocalOrderItem& i : sale.items) {
        if (i.orderId != o.id)
            continue;
        Json item = Json::object();
        item["id"] = i.id.toStdString();
        item["sub_order_id"] = i.subOrderId.toStdString();
        item["listing_id"] = i.listingId.toStdString();
        item["business_id"] = i.businessId.toStdString();
        item["quantity"] = i.quantity;
        item["price"] = i.price;
        for (const LocalSubOrder& s : sale.subOrders) {
            if (s.id == i.subOrderId) {
                if (s.affiliateCode)
                    item["affiliate_code"] = s.affiliateCode->toStdString();
                break;
            }
        }
        items.push_back(std::move(item));
    }
    body["cart_items"] = std::move(items);
    Json vouchers = Json::object();
    for (const LocalSubOrder& s : sale.subOrders) {
        if (s.appliedVoucher)
            vouchers[s.businessId.toStdString()] = s.appliedVoucher->toStdString();
    }
    if (!vouchers.empty())
        body["applied_vouchers"] = std::move(vouchers);
    return body;
}

} // namespace

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::pushRow(const LocalSyncQueueItem& row, Json& payload,
                                                                   quint64 owner)
{
    const QString& table = row.targetTable;
    const QString& action = row.action;
    if (table == "listings"_L1 && (action == "INSERT"_L1 || action == "UPDATE"_L1)) {
        auto media = uploadLocalMedia(row.recordId, payload, owner);
        co_await std::move(media);
        auto task = genericRoute(row, payload, owner);
        co_return co_await std::move(task);
    }
    // A special route met with an action it does not take fails without an
    // answer.
    if (table == "inventory_ledger"_L1) {
        if (action != "INSERT"_L1)
            co_return Outcome{};
        auto task = ledgerPush(payload, owner);
        co_return co_await std::move(task);
    }
    if (table == "business_settings"_L1) {
        if (action != "UPDATE"_L1)
            co_return Outcome{};
        auto task = settingsUpdate(payload, owner);
        co_return co_await std::move(task);
    }
    if (table == "marketplace_checkout"_L1) {
        if (action != "INSERT"_L1)
            co_return Outcome{};
        auto task = checkoutPush(row, owner);
        co_return co_await std::move(task);
    }
    auto task = genericRoute(row, payload, owner);
    co_return co_await std::move(task);
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::genericRoute(const LocalSyncQueueItem& row, const Json& payload,
                                                                      quint64 owner)
{
    QString endpoint = row.targetTable;
    endpoint.replace(u'_', u'-');
    SyncApiResult result;
    if (row.action == "INSERT"_L1) {
        Json body = payload;
        if (!body.contains("id"))
            body["id"] = row.recordId.toStdString();
        auto task = [&] {
            ApiClient::SendAs as(owner);
            return SyncApi::postRecord(endpoint, std::move(body));
        }();
        result = co_await std::move(task);
    } else if (row.action == "UPDATE"_L1) {
        auto task = [&] {
            ApiClient::SendAs as(owner);
            return SyncApi::putRecord(endpoint, row.recordId, payload);
        }();
        result = co_await std::move(task);
    } else if (row.action == "DELETE"_L1) {
        auto task = [&] {
            ApiClient::SendAs as(owner);
            return SyncApi::deleteRecord(endpoint, row.recordId);
        }();
        result = co_await std::move(task);
    } else {
        co_return Outcome{};
    }
    co_return judged<Outcome>(result);
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::ledgerPush(const Json& payload, quint64 owner)
{
    Json entries = Json::array();
    entries.push_back(payload);
    auto task = [&] {
        ApiClient::SendAs as(owner);
        return SyncApi::pushLedger(std::move(entries));
    }();
    const SyncApiResult result = co_await std::move(task);
    const Json& answer = result.map;

    qint64 failed = 0;
    if (const Json* f = member(answer, "failed"); f && !f->is_null()) {
        // A count it cannot read counts as a failure, never as none.
        if (f->is_number())
            failed = Outside::quantity(*f).value_or(1);
        else
            failed = jsonValueText(*f).toLongLong();
    }
    Outcome out;
    out.ok = is2xx(result.statusCode)
        && (result.emptyBody || (memberEquals(answer, "status", "success") && failed == 0));
    out.answer = answer;
    out.httpStatus = result.statusCode;
    if (out.ok)
        co_return out;
    // An entry refused inside an answer the backend did give (a 2xx that
    // counts it as failed) is refused for good, like a 4xx.
    out.forGood = refusedForGood(result.statusCode) || (is2xx(result.statusCode) && failed != 0);

    auto errorOf = [](const Json* entry) { return entry ? memberText(*entry, "error") : std::nullopt; };
    const Json* failedEntries = member(answer, "failed_entries");
    const Json* results = member(answer, "results");
    if (failedEntries && failedEntries->is_array() && !failedEntries->empty()) {
        out.error = errorOf(&failedEntries->front());
    } else if (results && results->is_array() && !results->empty()) {
        for (const Json& r : *results) {
            if (memberEquals(r, "status", "error")) {
                out.error = errorOf(&r);
                break;
            }
        }
    }
    if (!out.error)
        out.error = memberText(answer, "message");
    if (!out.error)
        out.error = u"Failed to sync inventory ledger entry."_s;
    co_return out;
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::settingsUpdate(const Json& queued, quint64 owner)
{
    // A field cleared on the settings page is queued as null; the update
    // sends it as an empty text, so the backend clears it too instead of
    // keeping the old value.
    const Json payload = QueuePayload::settingsBody(queued);
    auto task = [&] {
        ApiClient::SendAs as(owner);
        ApiClient::StatusConfirms byStatus;   // an empty 2xx is a success
        return ApiClient::put(ApiUrl::of(u"business/settings"_s), payload);
    }();
    const ApiResponse response = co_await std::move(task);
    // The status decides first: a refusal may come as an HTML page, which is
    // judged like any other refusal, not read as JSON.
    if (!is2xx(response.statusCode))
        co_return judged<Outcome>(SyncApiResult{response.statusCode, SyncApi::_processResponse(response), false});
    if (response.body.trimmed().isEmpty())
        co_return judged<Outcome>(SyncApiResult{response.statusCode, ResultMap::object(), true});
    // Fails the row (raises) when a 2xx answer is not a JSON object.
    const Json answer = ResponseNormaliser::plainDecode(response);
    co_return judged<Outcome>(SyncApiResult{response.statusCode, answer, false});
}

QCoro::Task<PowerSyncService::Outcome> PowerSyncService::checkoutPush(const LocalSyncQueueItem& row, quint64 owner)
{
    const OrdersTable orders = m_db->orders();
    const SubOrdersTable subs = m_db->subOrders();
    const OrderItemsTable lines = m_db->orderItems();
    const QString orderId = row.recordId;
    auto reading = m_db->run([orders, subs, lines, orderId](DatabaseExecutor& ex) {
        Sale s;
        Query byId;
        byId.where = orders.id.equals(orderId);
        s.order = ex.selectSingle(orders, byId);
        if (!s.order)
            return s;
        Query subQuery;
        subQuery.where = subs.orderId.equals(orderId);
        s.subOrders = ex.select(subs, subQuery);
        Query itemQuery;
        itemQuery.where = lines.orderId.equals(orderId);
        s.items = ex.select(lines, itemQuery);
        return s;
    });
    const Sale sale = co_await std::move(reading);
    // A sale whose order is gone cannot be rebuilt, and the backend never
    // received it: a failure that stays on the list (trying again will not
    // bring the order back), not a delivery.
    if (!sale.order) {
        Outcome missing;
        missing.forGood = true;
        missing.error = u"Order %1 was not found on this device; the sale was not sent."_s.arg(orderId);
        co_return missing;
    }
    // Made for the run's session: a switch while the sale was read leaves it
    // unsent (ApiError::ownerChanged()), queued for its cashier.
    auto task = [&] {
        ApiClient::SendAs as(owner);
        return SyncApi::postRecord(u"marketplace/checkout"_s, checkoutBody(sale));
    }();
    const SyncApiResult result = co_await std::move(task);
    co_return judged<Outcome>(result);
}

QCoro::Task<void> PowerSyncService::uploadLocalMedia(const QString& listingId, Json& payload, quint64 owner)
{
    const Json* media = member(payload, "media_urls");
    if (!media || media->is_null())
        co_return;
    std::optional<QString> failure;
    bool forGood = false;
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    try {
        const QStringList entries = QueuePayload::mediaEntries(*media);
        Json updated = Json::array();
        bool uploaded = false;
        for (const QString& entry : entries) {
            if (!isLocalMedia(entry)) {
                updated.push_back(entry.toStdString());
                continue;
            }
            auto upload = [&] {
                ApiClient::SendAs as(owner);
                return MediaUploadMap::instance()->upload(entry);
            }();
            const MediaUploadMap::Upload result = co_await std::move(upload);
            if (!guard)
                throw std::runtime_error("the sync engine has gone");
            // The session changed during the upload: the listing waits for
            // its own session (a URL that came is kept by the map, so the
            // file does not go twice), and nothing of it is written now.
            if (SessionManager::sessionGeneration() != owner)
                throw ApiError(ApiError::OwnerChanged, u"the session changed during a media upload"_s);
            if (!result.url) {
                // A file that is gone, or one the program may not send, will
                // not become uploadable by trying again.
                if (!QFileInfo(entry).isFile())
                    throw RefusedForGood(("Media file not found: " + entry).toStdString());
                const std::string text = ("Exception: Media upload failed for " + entry).toStdString();
                if (result.notUploadable)
                    throw RefusedForGood(text);
                // The backend answered and would not take the file (a 4xx
                // such as 413, or a 2xx without a URL): refused for good. No
                // answer, a 5xx, 401, 408 or 429 may pass another time.
                const int status = result.answer.statusCode;
                if (result.answer.transportError.isEmpty() && (is2xx(status) || refusedForGood(status)))
                    throw RefusedForGood(text);
                throw std::runtime_error(text);
            }
            const std::optional<QString>& url = result.url;
            updated.push_back(url->toStdString());
            uploaded = true;
        }
        if (uploaded) {
            const std::string text = updated.dump();
            payload["media_urls"] = text;
            ListingsCompanion change;
            change.mediaUrls = QString::fromStdString(text);
            const ListingsTable listings = m_db->listings();
            auto write = m_db->update(listings, listings.id.equals(listingId), change);
            co_await std::move(write);
        }
    } catch (const ApiError& e) {
        if (e.ownerChanged())
            throw;
        failure = QString::fromUtf8(e.what());
    } catch (const RefusedForGood& e) {
        failure = QString::fromUtf8(e.what());
        forGood = true;
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (failure) {
        debugLog(u"Failed to upload local media: "_s + *failure);
        if (forGood)
            throw RefusedForGood(failure->toStdString());
        throw std::runtime_error(failure->toStdString());
    }
}
