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
