#pragma once
// Business endpoints: memberships and switching, business creation,
// settings, currencies, locations, one listing, media upload and the
// wholesale portal. Every answer goes through _processResponse: the decoded
// value, or {"status":"error","message":"Invalid response format"} for a
// body that is not JSON. Every operation but getMemberships returns a map
// and fails with ApiError(TypeError) when the answer is other JSON.

#include "api/api_types.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class BusinessApi {
public:
    BusinessApi() = delete;

    // The new business and its first location. Absent optional members are
    // left out of the body; the four location texts are always sent (null
    // when absent).
    struct TenantDetails {
        QString businessName;
        QString subdomain;
        std::optional<QString> defaultCurrency;
        std::optional<QString> locationName;
        std::optional<QString> address;
        std::optional<QString> formattedAddress;
        std::optional<double> latitude;
        std::optional<double> longitude;
        std::optional<qint64> cityId;
        std::optional<QString> countryId;
        std::optional<QString> state;
        std::optional<QString> city;
        std::optional<QString> phone;
    };

    // A bare list of memberships or an envelope whose "data" is that list.
    static QCoro::Task<Json> getMemberships();
    // No id: back to the personal account (the body is {}).
    static QCoro::Task<ResultMap> switchBusiness(std::optional<QString> businessId = std::nullopt);
    static QCoro::Task<ResultMap> createTenant(TenantDetails details);
    static QCoro::Task<ResultMap> getSettings();
    static QCoro::Task<ResultMap> updateSettings(Json settings);
    static QCoro::Task<ResultMap> getCurrencies();
    static QCoro::Task<ResultMap> getLocations();
    static QCoro::Task<ResultMap> getListing(QString listingId);
    static QCoro::Task<ResultMap> uploadMedia(QString filePath);
    static QCoro::Task<ResultMap> getWholesalePortal();
    static QCoro::Task<ResultMap> updateWholesaleSettings(Json settings);
    static QCoro::Task<ResultMap> regenerateWholesalePortal();

    static Json _processResponse(const ApiResponse& response);
};
