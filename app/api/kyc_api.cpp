/*
 * Reads the user's verification status and starts a verification; each passes the client's answer
 * through statusGated with the set of statuses that call accepts.
 */
#include "api/kyc_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "constants/app_config.h"

using namespace Qt::StringLiterals;

QString KycApi::baseUrl()
{
    return AppConfig::apiUrl() + u"/kyc"_s;
}

QCoro::Task<ResultMap> KycApi::getKycStatus()
{
    static const std::set<int> accepted = {200};
    co_return ResponseNormaliser::statusGated(co_await ApiClient::get(ApiUrl::of(u"kyc/status"_s)), accepted,
                                              u"Failed to fetch KYC status"_s);
}

QCoro::Task<ResultMap> KycApi::initiateVerification()
{
    Json body = Json::object();
    body["type"] = "user";
    // 400 is accepted so that its envelope's message reaches the user in place of the fixed
    // failure text.
    static const std::set<int> accepted = {200, 400};
    // The type "user" is sent twice, in the query and in the body.
    co_return ResponseNormaliser::statusGated(
        co_await ApiClient::post(ApiUrl::below(baseUrl(), u"verify?type=user"_s), true, body), accepted,
        u"Failed to initiate KYC"_s);
}
