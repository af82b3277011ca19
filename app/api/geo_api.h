#pragma once
// Countries, states, cities and an approximate location from the network
// address. These are plain GET requests without any header
// (ApiClient::getPlain): no credentials, no token refresh, no sign-out, but
// the client's answer limit and its reading of a large answer off the
// window's thread. They never fail: any failure (an answer over the limit
// included) gives an empty list or nothing.
//
// The host is the installation setting "geo_api_url" (empty: the API base).

#include "api/api_types.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class GeoApi {
public:
    GeoApi() = delete;

    // Entries with "id", "name", "iso2", "emoji".
    static QCoro::Task<Json> getCountries();
    // Narrowed by the country when the id is given and not empty.
    static QCoro::Task<Json> getStates(std::optional<QString> countryId = std::nullopt);
    static QCoro::Task<Json> getCities(std::optional<QString> stateId = std::nullopt);
    // {"latitude","longitude","city","state","country"}, or nothing after
    // 5 seconds or on any failure.
    static QCoro::Task<std::optional<Json>> detectLocationByIp();

    static QString baseUrl();

    // The "data" of a 200 answer whose "status" is "success", when it is of
    // the wanted type.
    static std::optional<Json> successData(const ApiResponse& response, Json::value_t type);
    // A list answer's entries when every one is an object; else the empty
    // list.
    static Json listOf(const ApiResponse& response);
    static constexpr std::chrono::milliseconds kDetectTimeout{5000};
};
