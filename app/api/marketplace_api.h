#pragma once
// The shopper's side of the marketplace.
//
// Reads (feed, categories, search, storefront, listing, favourites,
// vouchers) follow the wrapping rule: a JSON object as it is, other JSON as
// {"status":"success","data":value}, a body that is not JSON as
// {"status":"error","message":"Invalid response format"}. The public reads
// carry the bearer token only while a user is signed in.
// Actions and order reads follow the object rule, each with its own text.
// The timeline read never fails and gives an empty list on any failure.
// A page (feed, storefront, sub-orders) keeps at most the items it asked
// for (ResponseNormaliser::keepPage).

#include "api/api_types.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class MarketplaceApi {
public:
    MarketplaceApi() = delete;

    static constexpr int kStorefrontPageSize = 20;
    static constexpr int kSubOrdersPageSize = 20;

    // The feed query; each member is sent only when present (texts marked
    // "not empty" also only when not empty), in this order.
    struct FeedQuery {
        std::optional<QString> search;               // not empty
        std::optional<QString> globalCategoryId;
        std::optional<QString> globalSubcategoryId;
        std::optional<QString> itemType;
        QString sortBy = QStringLiteral("distance_asc");   // always sent
        std::optional<double> lat;
        std::optional<double> lng;
        std::optional<QString> country;              // not empty
        std::optional<QString> state;                // not empty
        std::optional<QString> city;                 // not empty
        std::optional<double> maxDistanceKm;
        std::optional<int> page;
        std::optional<int> limit;
    };

    static QCoro::Task<ResultMap> getGlobalFeed(FeedQuery query);
    static QCoro::Task<ResultMap> getSponsoredFeed();
    static QCoro::Task<ResultMap> getFeaturedAds();
    static QCoro::Task<ResultMap> getGlobalCategories();
    static QCoro::Task<ResultMap> searchBusinesses(QString query);
    static QCoro::Task<ResultMap> getStorefrontDetails(QString storeSlug, int page);
    static QCoro::Task<ResultMap> getListingDetails(QString listingId);
    static QCoro::Task<ResultMap> getFavorites();
    // Under a status outside 2xx a body that claims success is
    // {"status":"error","message":"Failed to load voucher wallets"}.
    static QCoro::Task<ResultMap> getVoucherWallets();

    static QCoro::Task<ResultMap> toggleFavorite(QString listingId);
    // The checkout map is sent as the caller built it; the fee calculation
    // never carries credentials, the order itself always does.
    static QCoro::Task<ResultMap> calculateCheckoutFees(Json checkout);
    static QCoro::Task<ResultMap> checkout(Json checkout);
    static QCoro::Task<ResultMap> verifyCheckout(QString transactionId);
    static QCoro::Task<ResultMap> getOrderDetail(QString orderId);
    // `status` filters unless it is empty or "ALL" in any letter case.
    static QCoro::Task<ResultMap> getMySubOrders(int page, QString status);
    static QCoro::Task<Json> getSubOrderTimeline(QString subOrderId);
    static QCoro::Task<ResultMap> confirmSubOrderReceipt(QString subOrderId);
    static QCoro::Task<ResultMap> requestDeliveryExtension(QString subOrderId, int days);
    static QCoro::Task<ResultMap> submitListingReview(QString subOrderId, QString listingId, int rating, QString comment);
};
