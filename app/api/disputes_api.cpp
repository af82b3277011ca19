#include "api/disputes_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"

using namespace Qt::StringLiterals;

namespace {

// The opening and the evidence: an answer counts as accepted only with a
// 2xx status; a "success" with another status becomes an error without a
// message, so that the page shows its own failure text.
QCoro::Task<ResultMap> posting(QString url, Json body)
{
    const ApiResponse response = co_await ApiClient::post(url, true, std::move(body));
    ResultMap answer = ResponseNormaliser::objectOr(response, u"Invalid response format"_s);
    if (ResponseNormaliser::successWithout2xx(response, answer)) {
        ResultMap refused = ResultMap::object();
        refused["status"] = "error";
        co_return refused;
    }
    co_return answer;
}

} // namespace

Json DisputesApi::textEvidence(const QString& content)
{
    Json item = Json::object();
    item["type"] = "text";
    item["content"] = content.toStdString();
    return item;
}

Json DisputesApi::fileEvidence(const QString& type, const QString& url)
{
    Json item = Json::object();
    item["type"] = type.toStdString();
    item["url"] = url.toStdString();
    return item;
}

QCoro::Task<ResultMap> DisputesApi::initiateDispute(QString subOrderId, Json evidence)
{
    Json body = Json::object();
    body["sub_order_id"] = subOrderId.toStdString();
    body["evidence"] = std::move(evidence);
    return posting(ApiUrl::of(u"disputes/initiate"_s), std::move(body));
}

QCoro::Task<ResultMap> DisputesApi::submitEvidence(QString disputeId, Json evidence)
{
    Json body = Json::object();
    body["evidence"] = std::move(evidence);
    // An id that cannot be placed in the path fails through the task.
    const QString url = ApiUrl::of(u"disputes/{}/evidence"_s, {disputeId});
    auto request = posting(url, std::move(body));
    co_return co_await std::move(request);
}

QCoro::Task<ResultMap> DisputesApi::escalateDispute(QString disputeId)
{
    const QString url = ApiUrl::of(u"disputes/{}/escalate"_s, {disputeId});
    const ApiResponse response = co_await ApiClient::post(url, true, Json::object());
    ResultMap answer = ResponseNormaliser::objectOr(response, u"Invalid response format"_s);
    // An escalation counts only with a 2xx status.
    if (ResponseNormaliser::successWithout2xx(response, answer))
        co_return ResponseNormaliser::errorMap(u"Failed to escalate."_s);
    co_return answer;
}
