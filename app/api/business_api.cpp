/*
 * Implements the business endpoints as coroutines that await ApiClient and pass each answer
 * through _processResponse. Every call except getMemberships then passes the result through
 * ResponseNormaliser::requireMap. Plain GETs share getMap. Request bodies are assembled from
 * optional fields: some are left out when absent and some are sent as null.
 */
#include "api/business_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "constants/app_config.h"

using namespace Qt::StringLiterals;

namespace {

// Absent becomes JSON null, so the key is still sent, unlike the fields guarded by if in
// createTenant.
Json optionalText(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json(nullptr);
}

// The URL is taken as a QString by value, so the ApiUrl built by the caller is copied into this
// coroutine's frame before it suspends.
QCoro::Task<ResultMap> getMap(QString url, bool requiresAuth = true)
{
    co_return ResponseNormaliser::requireMap(BusinessApi::_processResponse(co_await ApiClient::get(url, requiresAuth)));
}

} // namespace

Json BusinessApi::_processResponse(const ApiResponse& response)
{
    return ResponseNormaliser::valueOrError(response, u"Invalid response format"_s, false);
}

QCoro::Task<Json> BusinessApi::getMemberships()
{
    // Not passed through requireMap, so a list answer is returned as it is.
    co_return _processResponse(co_await ApiClient::get(AppConfig::businessMembershipsEndpoint()));
}

QCoro::Task<ResultMap> BusinessApi::switchBusiness(std::optional<QString> businessId)
{
    Json body = Json::object();
    if (businessId)
        body["business_id"] = businessId->toStdString();
    co_return ResponseNormaliser::requireMap(
        _processResponse(co_await ApiClient::postRead(AppConfig::businessSwitchEndpoint(), true, body)));
}

QCoro::Task<ResultMap> BusinessApi::createTenant(TenantDetails d)
{
    Json body = Json::object();
    body["business_name"] = d.businessName.toStdString();
    body["subdomain"] = d.subdomain.toStdString();
    if (d.defaultCurrency)
        body["default_currency"] = d.defaultCurrency->toStdString();
    body["location_name"] = optionalText(d.locationName);
    body["address"] = optionalText(d.address);
    body["formatted_address"] = optionalText(d.formattedAddress);
    // Coordinates and cityId are stored as JSON numbers; the other fields are stored as strings.
    if (d.latitude)
        body["latitude"] = *d.latitude;
    if (d.longitude)
        body["longitude"] = *d.longitude;
    if (d.cityId)
        body["city_id"] = *d.cityId;
    if (d.countryId)
        body["country_id"] = d.countryId->toStdString();
    if (d.state)
        body["state"] = d.state->toStdString();
    if (d.city)
        body["city"] = d.city->toStdString();
    body["phone"] = optionalText(d.phone);
    co_return ResponseNormaliser::requireMap(
        _processResponse(co_await ApiClient::post(ApiUrl::of(u"business/"_s), true, body)));
}

QCoro::Task<ResultMap> BusinessApi::getSettings()
{
    return getMap(ApiUrl::of(u"business/settings"_s));
}

QCoro::Task<ResultMap> BusinessApi::updateSettings(Json settings)
{
    co_return ResponseNormaliser::requireMap(
        _processResponse(co_await ApiClient::put(ApiUrl::of(u"business/settings"_s), settings)));
}

QCoro::Task<ResultMap> BusinessApi::getCurrencies()
{
    // Passes false as getMap's requiresAuth; it is the only read in this file that does.
    return getMap(ApiUrl::of(u"business/currencies"_s), false);
}

QCoro::Task<ResultMap> BusinessApi::getLocations()
{
    return getMap(ApiUrl::of(u"locations"_s));
}

QCoro::Task<ResultMap> BusinessApi::getListing(QString listingId)
{
    // An empty, "." or ".." listingId makes ApiUrl raise ApiError(TypeError) inside this
    // coroutine, before any request is made.
    const QString url = ApiUrl::of(u"listings/{}"_s, {listingId});
    co_return ResponseNormaliser::requireMap(_processResponse(co_await ApiClient::get(url)));
}

QCoro::Task<ResultMap> BusinessApi::uploadMedia(QString filePath)
{
    co_return ResponseNormaliser::requireMap(_processResponse(
        co_await ApiClient::multipartPost(AppConfig::businessEndpoint() + u"media/upload"_s, filePath)));
}

QCoro::Task<ResultMap> BusinessApi::getWholesalePortal()
{
    return getMap(ApiUrl::of(u"business/wholesale-portal"_s));
}

QCoro::Task<ResultMap> BusinessApi::updateWholesaleSettings(Json settings)
{
    co_return ResponseNormaliser::requireMap(
        _processResponse(co_await ApiClient::patch(ApiUrl::of(u"business/wholesale-portal/settings"_s), settings)));
}

QCoro::Task<ResultMap> BusinessApi::regenerateWholesalePortal()
{
    co_return ResponseNormaliser::requireMap(_processResponse(
        co_await ApiClient::post(ApiUrl::of(u"business/wholesale-portal/regenerate"_s), true, Json::object())));
}
