#pragma once
// The transport of the business-customer service. An instance without
// state; each operation hands back the raw answer (status and body) for
// the caller to judge, and fails only on a transport failure.

#include "api/api_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

class CustomerApi {
public:
    QCoro::Task<ApiResponse> syncCustomers(Json syncMap) const;
    QCoro::Task<ApiResponse> addRegisteredUser(QString userId) const;
    // The text is trimmed, then sent as a URI component.
    QCoro::Task<ApiResponse> searchUsers(QString query) const;
};
