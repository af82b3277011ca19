/*
 * Fetches a business's sales from "business-orders/sales" in two shapes. fetchSales asks for the
 * first page of ten, adding dates only when they are given. fetchSalesPage takes page, limit and
 * dates, and leaves out empty dates. Both decode through wrapWithStatus and then trim with
 * keepPage, so the caller never gets more rows than were asked for.
 */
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
    constexpr int kRecent = 10;
    // kRecent sets both the limit sent and the trim applied below, so the two always agree.
    ApiUrl url = ApiUrl::of(u"business-orders/sales?page=1&limit=%1"_s.arg(kRecent));
    if (startDate)
        url.query(u"start_date"_s, *startDate, QueryStyle::Component);
    if (endDate)
        url.query(u"end_date"_s, *endDate, QueryStyle::Component);
    ResultMap answer = _processResponse(co_await ApiClient::get(url));
    ResponseNormaliser::keepPage(answer, kRecent, u"Sales"_s);
    co_return answer;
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
    // salesPageOf stamps "statusCode" even on an object body, which wrapWithStatus leaves without
    // one. fetchSales's object answers carry no status.
    ResultMap answer = salesPageOf(co_await ApiClient::get(url));
    // A negative limit reaches keepPage unchanged, and it then trims nothing.
    ResponseNormaliser::keepPage(answer, limit, u"Sales"_s);
    co_return answer;
}

ResultMap SalesApi::salesPageOf(const ApiResponse& response)
{
    ResultMap result = _processResponse(response);
    if (!result.is_object())
        result = ResponseNormaliser::errorMap(u"Invalid response format"_s);
    result["statusCode"] = response.statusCode;
    return result;
}
