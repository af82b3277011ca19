/*
 * Reads and acts on business sub-orders. Every answer goes through _processResponse. The order
 * list, the detail read and the three actions also go through _processChecked, which turns a
 * success under a status other than 2xx into a bare error. The timeline read wraps all its work in
 * a try block and falls back to an empty list.
 */
#include "api/business_orders_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"

using namespace Qt::StringLiterals;

ResultMap BusinessOrdersApi::_processResponse(const ApiResponse& response)
{
    return ResponseNormaliser::objectOr(response, u"Invalid response format"_s);
}

ResultMap BusinessOrdersApi::_processChecked(const ApiResponse& response)
{
    ResultMap map = _processResponse(response);
    if (ResponseNormaliser::successWithout2xx(response, map)) {
        // Only status is kept; the server's message and data are dropped.
        ResultMap refused = ResultMap::object();
        refused["status"] = "error";
        return refused;
    }
    return map;
}

QCoro::Task<ResultMap> BusinessOrdersApi::getDashboardStats()
{
    co_return _processResponse(co_await ApiClient::get(ApiUrl::of(u"business-orders/dashboard-stats"_s)));
}

QCoro::Task<ResultMap> BusinessOrdersApi::getOrders(QString status, int page)
{
    // The page is clamped to at least 1, so page 0 gives "business-orders?page=1&limit=20".
    ApiUrl url = ApiUrl::of(u"business-orders?page=%1&limit=%2"_s.arg(std::max(page, 1)).arg(kPageSize));
    // The template already contains "?", so query appends "&status=..." with the value encoded as
    // a URI component.
    if (!status.isEmpty())
        url.query(u"status"_s, status, QueryStyle::Raw);
    ResultMap answer = _processChecked(co_await ApiClient::get(url));
    ResponseNormaliser::keepPage(answer, kPageSize, u"Business orders"_s);
    co_return answer;
}

QCoro::Task<ResultMap> BusinessOrdersApi::getSubOrderDetail(QString subOrderId)
{
    const QString url = ApiUrl::of(u"business-orders/{}"_s, {subOrderId});
    co_return _processChecked(co_await ApiClient::get(url));
}

QCoro::Task<Json> BusinessOrdersApi::getSubOrderTimeline(QString subOrderId)
{
    // Any std::exception from building the URL, the request or listRule yields an empty array
    // instead.
    try {
        const QString url = ApiUrl::of(u"business-orders/{}/timeline"_s, {subOrderId});
        co_return ResponseNormaliser::listRule(co_await ApiClient::get(url));
    } catch (const std::exception&) {
        co_return Json::array();
    }
}

QCoro::Task<ResultMap> BusinessOrdersApi::updateStatus(QString subOrderId)
{
    Json body = Json::object();
    // This is the only transition the call sends; there is no status parameter.
    body["status"] = "SHIPPED";
    const QString url = ApiUrl::of(u"business-orders/{}/status"_s, {subOrderId});
    co_return _processChecked(co_await ApiClient::put(url, body));
}

QCoro::Task<ResultMap> BusinessOrdersApi::verifyDeliveryPin(QString subOrderId, QString pin)
{
    Json body = Json::object();
    body["pin"] = pin.toStdString();
    const QString url = ApiUrl::of(u"business-orders/{}/verify-pin"_s, {subOrderId});
    co_return _processChecked(co_await ApiClient::put(url, body));
}

QCoro::Task<ResultMap> BusinessOrdersApi::respondToExtension(QString subOrderId, bool accept)
{
    Json body = Json::object();
    body["accept"] = accept;
    const QString url = ApiUrl::of(u"business-orders/{}/respond-extension"_s, {subOrderId});
    co_return _processChecked(co_await ApiClient::post(url, true, body));
}
