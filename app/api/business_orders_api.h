#pragma once
// The business's orders and sub-orders and its dashboard figures. Answers
// follow the object rule with "Invalid response format"; the timeline read
// never fails and gives an empty list on any failure.

#include "api/api_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

class BusinessOrdersApi {
public:
    BusinessOrdersApi() = delete;

    static QCoro::Task<ResultMap> getDashboardStats();
    static constexpr int kPageSize = 20;
    // One page of 20 (the first by default); `status` filters when it is
    // not empty.
    static QCoro::Task<ResultMap> getOrders(QString status, int page = 1);
    static QCoro::Task<ResultMap> getSubOrderDetail(QString subOrderId);
    static QCoro::Task<Json> getSubOrderTimeline(QString subOrderId);
    // Marks the sub-order as shipped.
    static QCoro::Task<ResultMap> updateStatus(QString subOrderId);
    static QCoro::Task<ResultMap> verifyDeliveryPin(QString subOrderId, QString pin);
    static QCoro::Task<ResultMap> respondToExtension(QString subOrderId, bool accept);

    static ResultMap _processResponse(const ApiResponse& response);
    // The order reads and actions: as _processResponse, but a "success"
    // body under a status other than 2xx is {"status": "error"}.
    static ResultMap _processChecked(const ApiResponse& response);
};
