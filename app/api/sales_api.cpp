#include "api/sales_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"

using namespace Qt::StringLiterals;

ResultMap SalesApi::_processResponse(const ApiResponse& response)
{
    return ResponseNormaliser::wrapWithStatus(response);
}

QCoro::Task<ResultMap> SalesApi::fetchSales(std::optional<QString> startDate, std::optional<QString> endDate)
{
    ApiUrl url = ApiUrl::of(u"business-orders/sales?page=1&limit=10"_s);
    if (startDate)
        url.query(u"start_date"_s, *startDate, QueryStyle::Component);
    if (endDate)
        url.query(u"end_date"_s, *endDate, QueryStyle::Component);
    co_return _processResponse(co_await ApiClient::get(url));
}

QCoro::Task<ResultMap> SalesApi::fetchSalesPage(QString startDate, QString endDate, int page, int limit)
{
    ApiUrl url = ApiUrl::of(u"business-orders/sales"_s);
    url.query(u"page"_s, QString::number(page), QueryStyle::Component);
    url.query(u"limit"_s, QString::number(limit), QueryStyle::Component);
    if (!startDate.isEmpty())
        url.query(u"start_date"_s, startDate, QueryStyle::Component);
    if (!endDate.isEmpty())
        url.query(u"end_date"_s, endDate, QueryStyle::Component);
    co_return salesPageOf(co_await ApiClient::get(url));
}

ResultMap SalesApi::salesPageOf(const ApiResponse& response)
{
    ResultMap result = _processResponse(response);
    if (!result.is_object())
        result = ResponseNormaliser::errorMap(u"Invalid response format"_s);
    result["statusCode"] = response.statusCode;
    return result;
}
