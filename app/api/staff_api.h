#pragma once
// The payout permit PIN of a staff member.

#include "api/api_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

class StaffApi {
public:
    StaffApi() = delete;

    // On success the top-level "code" is the new PIN. The answer is judged
    // by its HTTP status (see ResponseNormaliser::statusChecked).
    static QCoro::Task<ResultMap> generatePermitCode(QString staffId);

    static ResultMap _processResponse(const ApiResponse& response);
};
