#pragma once
// The remote sales history: the first ten sales of a date range.

#include "api/api_types.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class SalesApi {
public:
    SalesApi() = delete;

    // Dates are ISO-8601 local date-times; each is sent whenever it is
    // given, even empty.
    static QCoro::Task<ResultMap> fetchSales(std::optional<QString> startDate = std::nullopt,
                                             std::optional<QString> endDate = std::nullopt);

    // One page of a range (`page` from 1). Dates are ISO-8601 times with
    // their zone. The result carries the HTTP status as "statusCode" (over
    // any member of that name; 0 for a transport failure).
    static QCoro::Task<ResultMap> fetchSalesPage(QString startDate, QString endDate, int page, int limit);

    static ResultMap _processResponse(const ApiResponse& response);
    // One page of sales: the answer as an object, with "statusCode" set.
    static ResultMap salesPageOf(const ApiResponse& response);
};
