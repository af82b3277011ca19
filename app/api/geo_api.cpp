/*
 * Fetches the geographic lists and the location from the network address through plain GETs, and
 * turns every answer into usable data or an empty result. Each list read goes through listRead,
 * which sends the request, keeps only what listOf accepts from successData, and turns any
 * exception into an empty array. detectLocationByIp works the same way, with a shorter limit and
 * an object in place of a list. baseUrl is read at every call, so a change to the installation
 * setting applies from the next request.
 */
#include "api/geo_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "constants/app_config.h"
#include "constants/installation_settings.h"


using namespace Qt::StringLiterals;

namespace {

// One plain GET through the client, limited and read as every answer is;
// the whole exchange is given up after `limit`. Named task: see the client.
QCoro::Task<ApiResponse> plainGet(QString url, std::chrono::milliseconds limit)
{
    auto request = ApiClient::getPlain(url, limit);
    co_return co_await request;
}

// Any exception from the request or from reading its answer becomes the empty list, so a list read
// never fails for its caller.
QCoro::Task<Json> listRead(QString url)
{
    try {
        co_return GeoApi::listOf(co_await plainGet(url, ApiClient::requestTimeout()));
    } catch (const std::exception&) {
        co_return Json::array();
    }
}

// The id becomes a query member only when it is present and not empty; an id of "" leaves the path
// unnarrowed, the same as passing no id.
QString narrowed(const QString& path, const char* key, const std::optional<QString>& id)
{
    ApiUrl url = ApiUrl::below(GeoApi::baseUrl(), path);
    if (id && !id->isEmpty())
        url.formQuery({{QString::fromLatin1(key), *id}});
    return url;
}

} // namespace

std::optional<Json> GeoApi::successData(const ApiResponse& response, Json::value_t type)
{
    // Three checks in order, each giving nothing when it fails: the status must be exactly 200 (a
    // 201 fails too), the body must parse to an object whose "status" is "success", and "data"
    // must exist with exactly the wanted type.
    if (response.statusCode != 200)
        return std::nullopt;
    const auto parsed = ResponseNormaliser::parse(response);
    if (parsed.kind != ResponseNormaliser::Parsed::Object || parsed.value.value("status", Json()) != "success")
        return std::nullopt;
    const auto data = parsed.value.find("data");
    if (data == parsed.value.end() || data->type() != type)
        return std::nullopt;
    return *data;
}

Json GeoApi::listOf(const ApiResponse& response)
{
    const auto list = successData(response, Json::value_t::array);
    if (!list)
        return Json::array();
    // One entry that is not an object drops the whole list, not just that entry: [{...}, 3] gives
    // [].
    for (const Json& entry : *list) {
        if (!entry.is_object())
            return Json::array();
    }
    return *list;
}

QString GeoApi::baseUrl()
{
    const QString configured = InstallationSettings::value(u"geo_api_url"_s);
    // An empty or unset setting falls back to the main API base.
    return configured.isEmpty() ? AppConfig::apiUrl() : configured;
}

QCoro::Task<Json> GeoApi::getCountries()
{
    return listRead(ApiUrl::below(baseUrl(), u"geo/countries"_s));
}

QCoro::Task<Json> GeoApi::getStates(std::optional<QString> countryId)
{
    return listRead(narrowed(u"geo/states"_s, "country_id", countryId));
}

QCoro::Task<Json> GeoApi::getCities(std::optional<QString> stateId)
{
    return listRead(narrowed(u"geo/cities"_s, "state_id", stateId));
}

QCoro::Task<std::optional<Json>> GeoApi::detectLocationByIp()
{
    try {
        const QString url = ApiUrl::below(baseUrl(), u"geo/detect-ip"_s);
        // kDetectTimeout bounds this exchange in place of the client's general request timeout.
        co_return successData(co_await plainGet(url, kDetectTimeout), Json::value_t::object);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}
