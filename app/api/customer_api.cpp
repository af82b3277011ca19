/*
 * Starts the business-customer requests without awaiting them and returns ApiClient's task, so the
 * caller awaits the raw answer and judges it.
 */
#include "api/customer_api.h"

#include "api/api_client.h"
#include "api/api_url.h"

using namespace Qt::StringLiterals;

QCoro::Task<ApiResponse> CustomerApi::syncCustomers(Json syncMap) const
{
    return ApiClient::post(ApiUrl::of(u"business-customers/sync"_s), true, std::move(syncMap));
}

QCoro::Task<ApiResponse> CustomerApi::addRegisteredUser(QString userId) const
{
    Json body = Json::object();
    body["user_id"] = userId.toStdString();
    return ApiClient::post(ApiUrl::of(u"business-customers/add_registered"_s), true, std::move(body));
}

QCoro::Task<ApiResponse> CustomerApi::searchUsers(QString query) const
{
    // A query of " a b " becomes "?query=a%20b".
    return ApiClient::get(ApiUrl::of(u"business-customers/search"_s).query(u"query"_s, query.trimmed(), QueryStyle::Component));
}
