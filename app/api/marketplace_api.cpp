/*
 * Sends the shopper's marketplace requests and shapes each answer with one of five helpers.
 * publicRead and customerRead wrap any answer. action and checkedRead apply the object rule and
 * turn a success body without a 2xx status into the failure text. voucherRead keeps refusals as
 * they came but rejects a success claim outside 2xx. The paged reads (the feed when it has a
 * limit, the storefront, the sub-orders) are cut to their page size after the answer arrives, and
 * path ids fill the {} placeholders of ApiUrl::of.
 */
#include "api/marketplace_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "constants/app_config.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {

// A public read: authenticated only while someone is signed in.
QCoro::Task<ResultMap> publicRead(QString url)
{
    // isLoggedIn() is asked once, as the read starts, and decides whether this read is
    // authenticated.
    co_return ResponseNormaliser::wrapped(co_await ApiClient::get(url, SessionManager::isLoggedIn()));
}

QCoro::Task<ResultMap> customerRead(QString url)
{
    // Unlike publicRead, passes no sign-in flag and leaves authentication to ApiClient::get's
    // default.
    co_return ResponseNormaliser::wrapped(co_await ApiClient::get(url));
}

// `changes` chooses post for requests that alter something and postRead for lookups; the fee
// calculation is the only caller here that passes false.
QCoro::Task<ResultMap> action(QString url, bool requiresAuth, Json body, QString failureText, bool changes = true)
{
    // The request is made in a statement of its own: a task chosen inside
    // the co_await expression is destroyed twice when it throws (GCC 12).
    auto request = changes ? ApiClient::post(url, requiresAuth, std::move(body))
                           : ApiClient::postRead(url, requiresAuth, std::move(body));
    const ApiResponse response = co_await std::move(request);
    // objectOr gives the body's object or an error map carrying failureText; the 2xx check comes
    // after it. For example, status 500 with {"status":"success"} becomes
    // {"status":"error","message":"Checkout failed"}.
    ResultMap map = ResponseNormaliser::objectOr(response, failureText);
    // An order, a payment or a favourite counts as done only with a 2xx
    // status: a "success" body under an error status is a failure.
    if (ResponseNormaliser::successWithout2xx(response, map))
        co_return ResponseNormaliser::errorMap(failureText);
    co_return map;
}

// A read whose answer counts only with a 2xx status: a "success" body under
// an error status is the read's failure text.
QCoro::Task<ResultMap> checkedRead(QString url, QString failureText)
{
    const ApiResponse response = co_await ApiClient::get(url);
    ResultMap map = ResponseNormaliser::objectOr(response, failureText);
    if (ResponseNormaliser::successWithout2xx(response, map))
        co_return ResponseNormaliser::errorMap(failureText);
    co_return map;
}

// The voucher wallets count only with a 2xx status: under another status a
// body that claims success ("success" true, "status" "success", or JSON
// that is not a map) is the read's failure text; a refusal stays as it came.
QCoro::Task<ResultMap> voucherRead(QString url, QString failureText)
{
    const ApiResponse response = co_await ApiClient::get(url);
    // wrapped rather than objectOr: a list body becomes {"status":"success","data":list}, which
    // the check below then counts as a success claim.
    ResultMap map = ResponseNormaliser::wrapped(response);
    const bool ok = response.statusCode >= 200 && response.statusCode <= 299;
    // is_object() guards the lookups; a refusal such as {"status":"error"} under 403 claims
    // nothing and passes through unchanged.
    const bool claimsSuccess = map.is_object()
                               && (map.value("success", Json()) == Json(true)
                                   || map.value("status", Json()) == Json("success"));
    if (!ok && claimsSuccess)
        co_return ResponseNormaliser::errorMap(failureText);
    co_return map;
}

} // namespace

QCoro::Task<ResultMap> MarketplaceApi::getGlobalFeed(FeedQuery q)
{
    QList<QPair<QString, QString>> params;
    // skipEmpty decides whether an empty text is dropped: search, country, state and city are
    // dropped, but an empty category, subcategory or item type is sent as an empty value.
    const std::function<void(const char*, const std::optional<QString>&, bool)> addText =
        [&params](const char* key, const std::optional<QString>& value, bool skipEmpty) {
        if (value && !(skipEmpty && value->isEmpty()))
            params.append({QString::fromLatin1(key), *value});
    };
    // A number is sent whenever it is present, so a latitude of 0.0 is still sent.
    const std::function<void(const char*, const std::optional<double>&)> addNumber =
        [&params](const char* key, const std::optional<double>& value) {
        if (value)
            params.append({QString::fromLatin1(key), ApiUrl::numberText(*value)});
    };
    addText("search", q.search, true);
    addText("global_category_id", q.globalCategoryId, false);
    addText("global_subcategory_id", q.globalSubcategoryId, false);
    addText("item_type", q.itemType, false);
    // sort_by is always appended, even when the caller set it to an empty text.
    params.append({u"sort_by"_s, q.sortBy});
    addNumber("lat", q.lat);
    addNumber("lng", q.lng);
    addText("country", q.country, true);
    addText("state", q.state, true);
    addText("city", q.city, true);
    addNumber("max_distance_km", q.maxDistanceKm);
    if (q.page)
        params.append({u"page"_s, ApiUrl::numberText(qint64(*q.page))});
    if (q.limit)
        params.append({u"limit"_s, ApiUrl::numberText(qint64(*q.limit))});
    auto read = publicRead(ApiUrl::of(u"marketplace/feed"_s).formQuery(params));
    ResultMap answer = co_await std::move(read);
    // Only a query with a limit is cut: with limit 10 at most 10 items remain, and without a limit
    // the answer stays as it came.
    if (q.limit)
        ResponseNormaliser::keepPage(answer, *q.limit, u"Marketplace feed"_s);
    co_return answer;
}

QCoro::Task<ResultMap> MarketplaceApi::getSponsoredFeed()
{
    return publicRead(ApiUrl::of(u"marketplace/feed/sponsored"_s));
}

QCoro::Task<ResultMap> MarketplaceApi::getFeaturedAds()
{
    return publicRead(ApiUrl::of(u"marketplace/featured-ads"_s));
}

QCoro::Task<ResultMap> MarketplaceApi::getGlobalCategories()
{
    return publicRead(ApiUrl::of(u"marketplace/global-categories"_s));
}

QCoro::Task<ResultMap> MarketplaceApi::searchBusinesses(QString query)
{
    return publicRead(ApiUrl::of(u"marketplace/business/search"_s).query(u"query"_s, query, QueryStyle::Component));
}

QCoro::Task<ResultMap> MarketplaceApi::getStorefrontDetails(QString storeSlug, int page)
{
    // The slug fills the placeholder, and the limit is always kStorefrontPageSize, so the page
    // asked for and the trim below agree at 20 items.
    const QString url = ApiUrl::of(u"marketplace/business/{}"_s, {storeSlug})
                            .query(u"page"_s, ApiUrl::numberText(qint64(page)), QueryStyle::Raw)
                            .query(u"limit"_s, QString::number(kStorefrontPageSize), QueryStyle::Raw);
    // The sign-in state decides authentication as in publicRead, but the read is written out here
    // so that keepPage can trim its answer afterwards.
    ResultMap answer = ResponseNormaliser::wrapped(co_await ApiClient::get(url, SessionManager::isLoggedIn()));
    ResponseNormaliser::keepPage(answer, kStorefrontPageSize, u"Storefront"_s);
    co_return answer;
}

QCoro::Task<ResultMap> MarketplaceApi::getListingDetails(QString listingId)
{
    const QString url = ApiUrl::of(u"marketplace/listing/{}"_s, {listingId});
    co_return ResponseNormaliser::wrapped(co_await ApiClient::get(url, SessionManager::isLoggedIn()));
}

QCoro::Task<ResultMap> MarketplaceApi::getFavorites()
{
    return customerRead(ApiUrl::of(u"marketplace/favorites"_s));
}

QCoro::Task<ResultMap> MarketplaceApi::getVoucherWallets()
{
    return voucherRead(ApiUrl::of(u"vouchers/wallets"_s), u"Failed to load voucher wallets"_s);
}

QCoro::Task<ResultMap> MarketplaceApi::toggleFavorite(QString listingId)
{
    Json body = Json::object();
    body["listing_id"] = listingId.toStdString();
    // Posts to the configured favourites endpoint rather than to an ApiUrl path; toggling a
    // favourite always requires authentication.
    return action(AppConfig::favoritesEndpoint(), true, std::move(body), u"Failed to toggle favorite"_s);
}

QCoro::Task<ResultMap> MarketplaceApi::calculateCheckoutFees(Json checkout)
{
    // Passing false as the last argument sends it through postRead instead of post.
    return action(ApiUrl::of(u"marketplace/checkout/calculate"_s), false, std::move(checkout),
                  u"Failed to calculate fees"_s, false);
}

QCoro::Task<ResultMap> MarketplaceApi::checkout(Json checkout)
{
    return action(ApiUrl::of(u"marketplace/checkout"_s), true, std::move(checkout), u"Checkout failed"_s);
}

QCoro::Task<ResultMap> MarketplaceApi::verifyCheckout(QString transactionId)
{
    Json body = Json::object();
    body["transaction_id"] = transactionId.toStdString();
    // A success body under an error status yields "Verification failed", so a checkout never shows
    // as verified without a 2xx status.
    return action(ApiUrl::of(u"payments/checkout/verify"_s), true, std::move(body), u"Verification failed"_s);
}

QCoro::Task<ResultMap> MarketplaceApi::getOrderDetail(QString orderId)
{
    const QString url = ApiUrl::of(u"marketplace/my-orders/{}"_s, {orderId});
    // Unlike the public reads, a success body under an error status becomes "Failed to load order
    // detail".
    co_return co_await checkedRead(url, u"Failed to load order detail"_s);
}

QCoro::Task<ResultMap> MarketplaceApi::getMySubOrders(int page, QString status)
{
    ApiUrl url = ApiUrl::of(u"marketplace/my-sub-orders"_s);
    url.query(u"page"_s, ApiUrl::numberText(qint64(page)), QueryStyle::Raw)
        .query(u"limit"_s, QString::number(kSubOrdersPageSize), QueryStyle::Raw);
    // "all", "All" or "" sends no status filter; any other text is sent as given, so "shipped"
    // adds status=shipped.
    if (!status.isEmpty() && status.compare(u"ALL"_s, Qt::CaseInsensitive) != 0)
        url.query(u"status"_s, status, QueryStyle::Component);
    // The URL is turned into text only after the optional status member has been added.
    auto read = checkedRead(url.toString(), u"Failed to load sub-orders"_s);
    ResultMap answer = co_await std::move(read);
    // Whatever the server returned, at most 20 items are kept.
    ResponseNormaliser::keepPage(answer, kSubOrdersPageSize, u"Sub-orders"_s);
    co_return answer;
}

QCoro::Task<Json> MarketplaceApi::getSubOrderTimeline(QString subOrderId)
{
    try {
        const QString url = ApiUrl::of(u"marketplace/my-sub-orders/{}/timeline"_s, {subOrderId});
        // An exception from the request or from listRule becomes the empty list below.
        co_return ResponseNormaliser::listRule(co_await ApiClient::get(url));
    } catch (const std::exception&) {
        co_return Json::array();
    }
}

QCoro::Task<ResultMap> MarketplaceApi::confirmSubOrderReceipt(QString subOrderId)
{
    const QString url = ApiUrl::of(u"marketplace/my-sub-orders/{}/confirm-receipt"_s, {subOrderId});
    // An empty JSON object is sent as the body; the sub-order is named only in the path.
    co_return co_await action(url, true, Json::object(), u"Failed to confirm receipt"_s);
}

QCoro::Task<ResultMap> MarketplaceApi::requestDeliveryExtension(QString subOrderId, int days)
{
    Json body = Json::object();
    // There is no range check here: 0 or a negative count is sent as it is.
    body["days"] = days;
    const QString url = ApiUrl::of(u"marketplace/my-sub-orders/{}/request-extension"_s, {subOrderId});
    co_return co_await action(url, true, std::move(body), u"Failed to request extension"_s);
}

QCoro::Task<ResultMap> MarketplaceApi::submitListingReview(QString subOrderId, QString listingId, int rating,
                                                           QString comment)
{
    Json body = Json::object();
    body["listing_id"] = listingId.toStdString();
    body["rating"] = rating;
    // The comment is sent even when it is empty; the rating goes as a JSON integer.
    body["comment"] = comment.toStdString();
    const QString url = ApiUrl::of(u"marketplace/my-sub-orders/{}/reviews"_s, {subOrderId});
    co_return co_await action(url, true, std::move(body), u"Failed to submit review"_s);
}
