/*
 * Sends the advertising endpoints' requests through ApiClient and turns each answer into a
 * ResultMap. Reads go through read, which normalises with the wrapping rule. Changes go through
 * posting, which sends authenticated and falls back to "Invalid response format" when the answer
 * is not an object. Both pass their result through only2xxSucceeds. registerClick posts without
 * credentials and skips that check, so there a success envelope on a non-2xx status stays a
 * success.
 */
#include "api/ad_campaigns_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "core/async.h"

using namespace Qt::StringLiterals;

namespace {

// Only a 2xx answer can be a success: a "success" envelope on any other
// status is turned into an error that keeps the answer's message.
ResultMap only2xxSucceeds(const ApiResponse& response, ResultMap result)
{
    if (ResponseNormaliser::successWithout2xx(response, result))
        result["status"] = "error";
    return result;
}

QCoro::Task<ResultMap> read(QString url)
{
    const ApiResponse response = co_await ApiClient::get(url);
    co_return only2xxSucceeds(response, ResponseNormaliser::wrapped(response));
}

QCoro::Task<ResultMap> posting(QString url, bool requiresAuth, std::optional<Json> body)
{
    // A POST counts as a change, so ApiClient throws instead of answering for a transport failure,
    // a 5xx, or a silent or unreadable 2xx. Those exceptions reach the caller of every posting
    // endpoint.
    const ApiResponse response = co_await ApiClient::post(url, requiresAuth, std::move(body));
    co_return only2xxSucceeds(response, ResponseNormaliser::objectOr(response, u"Invalid response format"_s));
}

// For example, 1500 gives {"amount_cents":1500}.
Json amountBody(qint64 amountCents)
{
    Json body = Json::object();
    body["amount_cents"] = amountCents;
    return body;
}

} // namespace

QCoro::Task<ResultMap> AdCampaignsApi::getAdCreditBalance()
{
    return read(ApiUrl::of(u"ad-campaigns/balance"_s));
}

QCoro::Task<ResultMap> AdCampaignsApi::getCampaigns()
{
    return read(ApiUrl::of(u"ad-campaigns/"_s));
}

QCoro::Task<ResultMap> AdCampaignsApi::launchCampaign(QString listingId, qint64 dailyBudget, qint64 bidAmount,
                                                      bool isFeatured)
{
    // The listing id is sent as a text; budget and bid are passed through unchanged as integers.
    Json body = Json::object();
    body["listing_id"] = listingId.toStdString();
    body["daily_budget"] = dailyBudget;
    body["bid_amount"] = bidAmount;
    body["is_featured"] = isFeatured;
    return posting(ApiUrl::of(u"ad-campaigns/"_s), true, std::move(body));
}

QCoro::Task<ResultMap> AdCampaignsApi::requestFundingOtp(qint64 amountCents)
{
    return posting(ApiUrl::of(u"ad-campaigns/fund/request"_s), true, amountBody(amountCents));
}

QCoro::Task<ResultMap> AdCampaignsApi::verifyFundingOtp(QString otp)
{
    Json body = Json::object();
    body["otp"] = otp.toStdString();
    return posting(ApiUrl::of(u"ad-campaigns/fund/verify"_s), true, std::move(body));
}

QCoro::Task<ResultMap> AdCampaignsApi::initializeGatewayFunding(qint64 amountCents)
{
    return posting(ApiUrl::of(u"ad-campaigns/fund/gateway/initialize"_s), true, amountBody(amountCents));
}

QCoro::Task<ResultMap> AdCampaignsApi::verifyGatewayFunding(QString transactionId)
{
    Json body = Json::object();
    body["transaction_id"] = transactionId.toStdString();
    return posting(ApiUrl::of(u"ad-campaigns/fund/gateway/verify"_s), true, std::move(body));
}

QCoro::Task<ResultMap> AdCampaignsApi::registerClick(QString campaignId)
{
    const QString url = ApiUrl::of(u"ad-campaigns/{}/click"_s, {campaignId});
    // Sent without authentication, so no token refresh is tried and no refusal ends the session.
    co_return ResponseNormaliser::objectOr(co_await ApiClient::post(url, false), u"Invalid response format"_s);
}

void AdCampaignsApi::registerClickInBackground(const QString& campaignId)
{
    // Any exception is left to startDetached under this tag; the caller never waits.
    startDetached(registerClick(campaignId), u"AdCampaignsApi"_s);
}
