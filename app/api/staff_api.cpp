/*
 * Builds the permit-code URL for one staff id, posts it through ApiClient and returns the answer
 * as judged by ResponseNormaliser::statusChecked.
 */
#include "api/staff_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"

using namespace Qt::StringLiterals;

ResultMap StaffApi::_processResponse(const ApiResponse& response)
{
    return ResponseNormaliser::statusChecked(response);
}

QCoro::Task<ResultMap> StaffApi::generatePermitCode(QString staffId)
{
    const QString url = ApiUrl::of(u"staff/{}/permit-code"_s, {staffId});
    co_return _processResponse(co_await ApiClient::post(url, true));
}
