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

    static ResultMap _processResponse(const ApiResponse& response);
};
