// The shopper's endpoint classes (marketplace and quotes) against the fake
// backend: requests, the credentials of the public reads, the feed query,
// and each operation's reading of answers it cannot use as they are.

#include "endpoint_harness.h"
#include "test_env.h"

#include "api/marketplace_api.h"
#include "api/quotes_api.h"

#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {
// Ids spliced into expected paths. Each must reach the target unchanged as a path segment.
const QString kListing = u"9a1b2c3d-4e5f-4a6b-8c7d-1e2f3a4b5c61"_s;
const QString kOrder = u"o-2c4e6a8b-1d3f-4a5c-9e7b-0d2f4a6c8e01"_s;
const QString kSubOrder = u"so-1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c51"_s;
const QString kQuote = u"qt-6b7c8d9e-0f1a-4b2c-9d3e-4f5a6b7c8d91"_s;
// A non-JSON page used to see which calls raise, rewrite or pass through an unreadable answer.
const QByteArray kHtml = "<!DOCTYPE html><html><body>Service Unavailable</body></html>";
constexpr int kNoError = -1;

// Members are set in the order kCheckoutText lists them: currency, gateway, then the cart. The
// item's members are likewise in order. The request rows compare the serialised body byte for
// byte.
Json checkoutMap()
{
    Json item = Json::object();
    item["listing_id"] = kListing.toStdString();
    item["business_id"] = "b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71";
    item["quantity"] = 2;
    item["price"] = 850000;
    item["affiliate_code"] = "MAMAPUT10";
    Json map = Json::object();
    map["checkout_currency"] = "NGN";
    map["payment_gateway"] = "flutterwave";
    map["cart_items"] = Json::array({item});
    return map;
}
const QByteArray kCheckoutText =
    R"({"checkout_currency":"NGN","payment_gateway":"flutterwave","cart_items":[{"listing_id":"9a1b2c3d-4e5f-4a6b-8c7d-1e2f3a4b5c61",)"
    R"("business_id":"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71","quantity":2,"price":850000,"affiliate_code":"MAMAPUT10"}]})";

// The query is copied into the Call, so each row keeps its own query values.
Call feed(MarketplaceApi::FeedQuery q)
{
    return {[q] { return MarketplaceApi::getGlobalFeed(q); }};
}
} // namespace

class TestMarketplaceEndpoints : public QObject {
    Q_OBJECT
    std::unique_ptr<EndpointHarness> h;

private slots:
    void initTestCase() { h = std::make_unique<EndpointHarness>(); }
    void init() { h->signIn(); }

    void requests_data()
    {
        EndpointHarness::addRequestColumns();

        const auto row = [](const char* name, Call call, const char* method, const QString& target, const QByteArray& body,
                            Auth auth, const char* fixture, QByteArray expected = {}) {
            const QByteArray answer = Fixtures::load(QString::fromLatin1(fixture));
            QTest::newRow(name) << call << QString::fromLatin1(method) << target << body << auth << answer
                                << (expected.isNull() ? answer : expected);
        };

        // Only page and limit are set, yet sort_by=distance_asc goes out first. That sort order is
        // sent when none is chosen.
        MarketplaceApi::FeedQuery home;
        home.page = 1;
        home.limit = 12;
        row("feed: home page", feed(home), "GET", u"/api/marketplace/feed?sort_by=distance_asc&page=1&limit=12"_s, "",
            Auth::Bearer, "feed_page_1");
        // With page and limit unset, neither appears in the query.
        MarketplaceApi::FeedQuery only;
        only.sortBy = u"newest"_s;
        row("feed: only the sort order", feed(only), "GET", u"/api/marketplace/feed?sort_by=newest"_s, "", Auth::Bearer,
            "feed_page_1");
        // Every member set, to fix the parameter order from search to limit. The space in the
        // search becomes +, and the whole radius 10 is written as 10.0.
        MarketplaceApi::FeedQuery full;
        full.search = u"ofada rice"_s;
        full.globalCategoryId = u"gc-food"_s;
        full.globalSubcategoryId = u"gs-grains"_s;
        full.itemType = u"PRODUCT"_s;
        full.sortBy = u"price_asc"_s;
        full.lat = 6.5244;
        full.lng = 3.3792;
        full.country = u"Nigeria"_s;
        full.state = u"Lagos"_s;
        full.city = u"Ikeja"_s;
        full.maxDistanceKm = 10;
        full.page = 2;
        full.limit = 12;
        row("feed: every member in order", feed(full), "GET",
            u"/api/marketplace/feed?search=ofada+rice&global_category_id=gc-food&global_subcategory_id=gs-grains"
            "&item_type=PRODUCT&sort_by=price_asc&lat=6.5244&lng=3.3792&country=Nigeria&state=Lagos&city=Ikeja"
            "&max_distance_km=10.0&page=2&limit=12"_s,
            "", Auth::Bearer, "feed_page_2");
        // Empty texts are dropped, except the item type, which goes out as "item_type=" with no
        // value.
        MarketplaceApi::FeedQuery empties;
        empties.search = u""_s;
        empties.itemType = u""_s;
        empties.country = u""_s;
        empties.state = u""_s;
        empties.city = u""_s;
        row("feed: empty texts left out but the item type", feed(empties), "GET",
            u"/api/marketplace/feed?item_type=&sort_by=distance_asc"_s, "", Auth::Bearer, "feed_empty");
        // Values are form-encoded: & becomes %26, / becomes %2F, % becomes %25, é becomes its
        // UTF-8 bytes %C3%A9, and = becomes %3D.
        MarketplaceApi::FeedQuery marks;
        marks.search = u"Rice & beans/50% é"_s;
        marks.globalCategoryId = u"gc=1&x"_s;
        row("feed: values form-encoded", feed(marks), "GET",
            u"/api/marketplace/feed?search=Rice+%26+beans%2F50%25+%C3%A9&global_category_id=gc%3D1%26x&sort_by=distance_asc"_s,
            "", Auth::Bearer, "feed_empty");
        row("sponsored feed", {[] { return MarketplaceApi::getSponsoredFeed(); }}, "GET", u"/api/marketplace/feed/sponsored"_s,
            "", Auth::Bearer, "feed_sponsored");
        row("featured ads", {[] { return MarketplaceApi::getFeaturedAds(); }}, "GET", u"/api/marketplace/featured-ads"_s, "",
            Auth::Bearer, "featured_ads");
        row("global categories", {[] { return MarketplaceApi::getGlobalCategories(); }}, "GET",
            u"/api/marketplace/global-categories"_s, "", Auth::Bearer, "global_categories");
        // The business search keeps its leading and trailing spaces, encodes spaces as %20 and
        // leaves the apostrophe unencoded.
        row("business search is not trimmed", {[] { return MarketplaceApi::searchBusinesses(u" mama put's "_s); }}, "GET",
            u"/api/marketplace/business/search?query=%20mama%20put's%20"_s, "", Auth::Bearer, "business_search");
        // The page is taken from the call, while the limit is always 20.
        row("storefront", {[] { return MarketplaceApi::getStorefrontDetails(u"mamaput"_s, 2); }}, "GET",
            u"/api/marketplace/business/mamaput?page=2&limit=20"_s, "", Auth::Bearer, "storefront_mamaput");
        // The slug stays one path segment: the space becomes %20 and the slash becomes %2F rather
        // than starting a new segment.
        row("storefront slug stays one segment", {[] { return MarketplaceApi::getStorefrontDetails(u"mama put/x"_s, 1); }},
            "GET", u"/api/marketplace/business/mama%20put%2Fx?page=1&limit=20"_s, "", Auth::Bearer, "storefront_mamaput");
        row("listing detail", {[] { return MarketplaceApi::getListingDetails(kListing); }}, "GET",
            u"/api/marketplace/listing/"_s + kListing, "", Auth::Bearer, "listing_detail");
        row("favourites", {[] { return MarketplaceApi::getFavorites(); }}, "GET", u"/api/marketplace/favorites"_s, "",
            Auth::Bearer, "favorites");
        row("voucher wallets", {[] { return MarketplaceApi::getVoucherWallets(); }}, "GET", u"/api/vouchers/wallets"_s, "",
            Auth::Bearer, "voucher_wallets");
        row("toggle favourite", {[] { return MarketplaceApi::toggleFavorite(kListing); }}, "POST",
            u"/api/marketplace/favorites"_s, R"({"listing_id":"9a1b2c3d-4e5f-4a6b-8c7d-1e2f3a4b5c61"})", Auth::Bearer,
            "favorite_toggled");
        // The fee calculation carries no credentials even while signed in.
        row("fees never carry credentials", {[] { return MarketplaceApi::calculateCheckoutFees(checkoutMap()); }}, "POST",
            u"/api/marketplace/checkout/calculate"_s, kCheckoutText, Auth::None, "checkout_fees");
        row("checkout", {[] { return MarketplaceApi::checkout(checkoutMap()); }}, "POST", u"/api/marketplace/checkout"_s,
            kCheckoutText, Auth::Bearer, "checkout");
        row("verify checkout", {[] { return MarketplaceApi::verifyCheckout(u"FLW-7781203"_s); }}, "POST",
            u"/api/payments/checkout/verify"_s, R"({"transaction_id":"FLW-7781203"})", Auth::Bearer, "checkout_verified");
        row("order detail", {[] { return MarketplaceApi::getOrderDetail(kOrder); }}, "GET", u"/api/marketplace/my-orders/"_s + kOrder,
            "", Auth::Bearer, "order_detail");
        // ALL, all and an empty filter all leave status off. Any other filter follows limit and is
        // percent-encoded with %20, unlike the feed's +.
        row("sub-orders: ALL adds no status", {[] { return MarketplaceApi::getMySubOrders(1, u"ALL"_s); }}, "GET",
            u"/api/marketplace/my-sub-orders?page=1&limit=20"_s, "", Auth::Bearer, "my_sub_orders");
        row("sub-orders: all adds no status", {[] { return MarketplaceApi::getMySubOrders(2, u"all"_s); }}, "GET",
            u"/api/marketplace/my-sub-orders?page=2&limit=20"_s, "", Auth::Bearer, "my_sub_orders");
        row("sub-orders: empty adds no status", {[] { return MarketplaceApi::getMySubOrders(1, u""_s); }}, "GET",
            u"/api/marketplace/my-sub-orders?page=1&limit=20"_s, "", Auth::Bearer, "my_sub_orders");
        row("sub-orders: a filter", {[] { return MarketplaceApi::getMySubOrders(3, u"SHIPPED"_s); }}, "GET",
            u"/api/marketplace/my-sub-orders?page=3&limit=20&status=SHIPPED"_s, "", Auth::Bearer, "my_sub_orders");
        row("sub-orders: a filter with a space", {[] { return MarketplaceApi::getMySubOrders(1, u"IN TRANSIT"_s); }}, "GET",
            u"/api/marketplace/my-sub-orders?page=1&limit=20&status=IN%20TRANSIT"_s, "", Auth::Bearer, "my_sub_orders");
        // The timeline returns only the fixture's data member.
        row("sub-order timeline", {[] { return MarketplaceApi::getSubOrderTimeline(kSubOrder); }}, "GET",
            u"/api/marketplace/my-sub-orders/"_s + kSubOrder + u"/timeline"_s, "", Auth::Bearer, "sub_order_timeline",
            jsonBytes(parsed(Fixtures::load(u"sub_order_timeline"_s))["data"]));
        row("confirm receipt", {[] { return MarketplaceApi::confirmSubOrderReceipt(kSubOrder); }}, "POST",
            u"/api/marketplace/my-sub-orders/"_s + kSubOrder + u"/confirm-receipt"_s, "{}", Auth::Bearer, "sub_order_action");
        row("request extension", {[] { return MarketplaceApi::requestDeliveryExtension(kSubOrder, 3); }}, "POST",
            u"/api/marketplace/my-sub-orders/"_s + kSubOrder + u"/request-extension"_s, R"({"days":3})", Auth::Bearer,
            "extension_requested");
        // The quotes inside the comment must be escaped as \" in the JSON body.
        row("review", {[] { return MarketplaceApi::submitListingReview(kSubOrder, kListing, 5, u"Clean rice, \"no\" stones"_s); }},
            "POST", u"/api/marketplace/my-sub-orders/"_s + kSubOrder + u"/reviews"_s,
            "{\"listing_id\":\"9a1b2c3d-4e5f-4a6b-8c7d-1e2f3a4b5c61\",\"rating\":5,\"comment\":\"Clean rice, \\\"no\\\" stones\"}",
            Auth::Bearer, "review_submitted");

        row("my quotes", {[] { return QuotesApi::getMyQuotes(); }}, "GET", u"/api/quotes/my"_s, "", Auth::Bearer, "my_quotes");
        row("business quotes", {[] { return QuotesApi::getBusinessQuotes(); }}, "GET", u"/api/quotes/business"_s, "",
            Auth::Bearer, "business_quotes");
        row("submit quote", {[] { return QuotesApi::submitQuote(u"4f6a7b8c-9d0e-4f1a-9b2c-6d7e8f9a0b16"_s, u"Navy, size XL"_s); }},
            "POST", u"/api/quotes"_s, R"({"listing_id":"4f6a7b8c-9d0e-4f1a-9b2c-6d7e8f9a0b16","customer_notes":"Navy, size XL"})",
            Auth::Bearer, "quote_submitted");
        // The reply map is sent unchanged with PATCH, its members in the order they were set.
        row("reply to quote", {[] {
                Json reply = Json::object();
                reply["quoted_price"] = 9500000;
                reply["seller_reply"] = "Includes two fittings";
                return QuotesApi::replyToQuote(kQuote, reply);
            }},
            "PATCH", u"/api/quotes/"_s + kQuote + u"/reply"_s, R"({"quoted_price":9500000,"seller_reply":"Includes two fittings"})",
            Auth::Bearer, "quote_replied");
        row("reject quote", {[] { return QuotesApi::rejectQuote(kQuote); }}, "POST", u"/api/quotes/"_s + kQuote + u"/reject"_s,
            "{}", Auth::Bearer, "quote_rejected");
    }
    void requests() { h->checkRequestRow(); }

    // Signed out, the public reads still go out, without credentials.
    void publicReadsWhileSignedOut_data()
    {
        // The rows expect a path without its query, since the check below compares the path alone.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("path");
        QTest::newRow("feed") << feed({}) << u"/api/marketplace/feed"_s;
        QTest::newRow("sponsored") << Call{[] { return MarketplaceApi::getSponsoredFeed(); }} << u"/api/marketplace/feed/sponsored"_s;
        QTest::newRow("featured") << Call{[] { return MarketplaceApi::getFeaturedAds(); }} << u"/api/marketplace/featured-ads"_s;
        QTest::newRow("categories") << Call{[] { return MarketplaceApi::getGlobalCategories(); }} << u"/api/marketplace/global-categories"_s;
        QTest::newRow("search") << Call{[] { return MarketplaceApi::searchBusinesses(u"mama"_s); }} << u"/api/marketplace/business/search"_s;
        QTest::newRow("storefront") << Call{[] { return MarketplaceApi::getStorefrontDetails(u"mamaput"_s, 1); }} << u"/api/marketplace/business/mamaput"_s;
        QTest::newRow("listing") << Call{[] { return MarketplaceApi::getListingDetails(kListing); }} << u"/api/marketplace/listing/"_s + kListing;
        QTest::newRow("fees") << Call{[] { return MarketplaceApi::calculateCheckoutFees(checkoutMap()); }} << u"/api/marketplace/checkout/calculate"_s;
    }
    void publicReadsWhileSignedOut()
    {
        QFETCH(Call, call);
        QFETCH(QString, path);
        // Signing out here lasts only for this row, because init signs in again before the next
        // one.
        h->signOut();
        const Json result = h->answerWith(call, 200, R"({"status":"success","data":[]})");
        QCOMPARE(jsonText(result, "status"), u"success"_s);
        QCOMPARE(h->backend.requests().size(), 1);
        QCOMPARE(h->backend.requests().first().path, path);
        // A request must still go out, but without an Authorization header.
        QVERIFY(!h->backend.requests().first().hasHeader(u"Authorization"_s));
    }

    // Signed out, the customer's own operations send nothing and are
    // answered locally.
    void customerOperationsWhileSignedOut_data()
    {
        // Each call is answered locally with the "Session expired" envelope, or with an empty list
        // for the timeline.
        QTest::addColumn<Call>("call");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray expired = R"({"status":"error","message":"Session expired"})";
        QTest::newRow("favourites") << Call{[] { return MarketplaceApi::getFavorites(); }} << expired;
        QTest::newRow("checkout") << Call{[] { return MarketplaceApi::checkout(checkoutMap()); }} << expired;
        QTest::newRow("timeline") << Call{[] { return MarketplaceApi::getSubOrderTimeline(kSubOrder); }} << QByteArray("[]");
        QTest::newRow("quotes") << Call{[] { return QuotesApi::getMyQuotes(); }} << expired;
    }
    void customerOperationsWhileSignedOut()
    {
        QFETCH(Call, call);
        QFETCH(QByteArray, expected);
        h->signOut();
        // A valid answer is installed, so a request that got through would change the result, and
        // the zero count below would also fail.
        const Json result = h->answerWith(call, 200, Fixtures::load(u"favorites"_s));
        QCOMPARE(QString::fromUtf8(jsonBytes(result)), QString::fromUtf8(expected));
        QCOMPARE(h->backend.requests().size(), 0);
    }

    void publicReadRefreshesAnExpiredToken()
    {
        // Signed in with an expired access token: the feed waits for the
        // refresh and goes out with the new token.
        const QString fresh = EndpointHarness::token("6f1c2a3e-fresh");
        SessionManager::setRefreshToken(EndpointHarness::token("6f1c2a3e-refresh"));
        // A payload whose exp lies in the past, as the expiry check below confirms. The token
        // stays present, so the user still counts as signed in.
        const QByteArray oldPayload = QByteArray(R"({"sub":"u","exp":1000})").toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
        SessionManager::setAuth(u"eyJhbGciOiJIUzI1NiJ9."_s + QString::fromLatin1(oldPayload) + u".c2ln"_s);
        QVERIFY(SessionManager::isAccessTokenExpired());
        QVERIFY(SessionManager::isLoggedIn());
        // Only the refresh and featured-ads routes answer, and the cleared log leaves exactly the
        // requests this call makes.
        h->backend.clearHandlers();
        h->backend.clearLog();
        const QByteArray refreshAnswer = "{\"status\":\"success\",\"access_token\":\"" + fresh.toLatin1() + "\"}";
        h->backend.on(u"POST"_s, u"/api/auth/token/refresh"_s, 200, refreshAnswer);
        h->backend.on(u"GET"_s, u"/api/marketplace/featured-ads"_s, 200, Fixtures::load(u"featured_ads"_s));
        const Json result = awaitTask(MarketplaceApi::getFeaturedAds());
        QCOMPARE(result["data"].size(), size_t(2));
        const auto sent = h->backend.requests();
        // The refresh goes out first, and the feed is sent after it with the new access token.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(0).path, u"/api/auth/token/refresh"_s);
        QCOMPARE(sent.at(1).header(u"Authorization"_s), u"Bearer "_s + fresh);
    }

    void answers_data()
    {
        EndpointHarness::addAnswerColumns();

        // Same envelope as elsewhere: the text is inserted without escaping.
        const auto fixed = [](const char* text) {
            return "{\"status\":\"error\",\"message\":\"" + QByteArray(text) + "\"}";
        };
        const QByteArray invalid = fixed("Invalid response format");
        const QByteArray unverified = Fixtures::load(u"checkout_unverified"_s);
        const Call search{[] { return MarketplaceApi::searchBusinesses(u"x"_s); }};
        const Call feedRead = feed({});
        const Call favourites{[] { return MarketplaceApi::getFavorites(); }};
        const Call checkout{[] { return MarketplaceApi::checkout(checkoutMap()); }};
        const Call toggle{[] { return MarketplaceApi::toggleFavorite(kListing); }};
        const Call fees{[] { return MarketplaceApi::calculateCheckoutFees(checkoutMap()); }};
        const Call verify{[] { return MarketplaceApi::verifyCheckout(u"t"_s); }};
        const Call order{[] { return MarketplaceApi::getOrderDetail(kOrder); }};
        const Call subOrders{[] { return MarketplaceApi::getMySubOrders(1, u""_s); }};
        const Call receipt{[] { return MarketplaceApi::confirmSubOrderReceipt(kSubOrder); }};
        const Call extension{[] { return MarketplaceApi::requestDeliveryExtension(kSubOrder, 2); }};
        const Call review{[] { return MarketplaceApi::submitListingReview(kSubOrder, kListing, 4, u"ok"_s); }};
        const Call timeline{[] { return MarketplaceApi::getSubOrderTimeline(kSubOrder); }};
        const Call myQuotes{[] { return QuotesApi::getMyQuotes(); }};
        const Call submit{[] { return QuotesApi::submitQuote(kListing, u"n"_s); }};
        const Call reject{[] { return QuotesApi::rejectQuote(kQuote); }};

        // Marketplace reads wrap a bare 2xx value in a success envelope. An HTML page becomes
        // "Invalid response format", and an error envelope is kept whatever its status.
        QTest::newRow("read: bare list is wrapped") << search << 200 << QByteArray("[1,2]") << QByteArray(R"({"status":"success","data":[1,2]})") << kNoError;
        QTest::newRow("read: number is wrapped") << favourites << 200 << QByteArray("7") << QByteArray(R"({"status":"success","data":7})") << kNoError;
        QTest::newRow("read: HTML page") << feedRead << 503 << kHtml << invalid << kNoError;
        QTest::newRow("read: error envelope kept") << favourites << 500 << fixed("Database unavailable") << fixed("Database unavailable") << kNoError;
        // A 5xx to a change is an unknown outcome, raised, whatever its body.
        QTest::newRow("checkout: HTML page") << checkout << 502 << kHtml << QByteArray() << int(ApiError::ServerError);
        QTest::newRow("checkout: 4xx HTML page") << checkout << 400 << kHtml << fixed("Checkout failed") << kNoError;
        QTest::newRow("checkout: list") << checkout << 200 << QByteArray("[]") << fixed("Checkout failed") << kNoError;
        QTest::newRow("checkout: unverified e-mail") << checkout << 403 << unverified << unverified << kNoError;
        const QByteArray placed = R"({"status":"success","data":{"payment_link":"https://pay.example/p/1"}})";
        // The success word counts only under a 2xx. Under 500 checkout raises, under 409 it reads
        // as failure, and under 201 the answer is returned.
        QTest::newRow("checkout: success word under 500") << checkout << 500 << placed << QByteArray() << int(ApiError::ServerError);
        QTest::newRow("checkout: success word under 409") << checkout << 409 << placed << fixed("Checkout failed") << kNoError;
        QTest::newRow("checkout: success word under 201") << checkout << 201 << placed << placed << kNoError;
        // Fees and verification read a success word under an error status as their own failure
        // text rather than raising.
        QTest::newRow("fees: success word under 502") << fees << 502 << QByteArray(R"({"status":"success","data":{}})")
                                                      << fixed("Failed to calculate fees") << kNoError;
        QTest::newRow("verify: success word under 409") << verify << 409 << QByteArray(R"({"status":"success"})")
                                                        << fixed("Verification failed") << kNoError;
        QTest::newRow("toggle: list") << toggle << 200 << QByteArray("[true]") << fixed("Failed to toggle favorite") << kNoError;
        QTest::newRow("fees: null") << fees << 200 << QByteArray("null") << fixed("Failed to calculate fees") << kNoError;
        // Verification raises ServerError for a 5xx HTML page but ParseError for an HTML page
        // under 200.
        QTest::newRow("verify: HTML page") << verify << 500 << kHtml << QByteArray() << int(ApiError::ServerError);
        QTest::newRow("verify: 200 HTML page") << verify << 200 << kHtml << QByteArray() << int(ApiError::ParseError);
        // A 204 with no body reads as a failure envelope, as do a list, a bare string and a 4xx
        // HTML page to the other sub-order operations.
        QTest::newRow("order: empty body") << order << 204 << QByteArray() << fixed("Failed to load order detail") << kNoError;
        QTest::newRow("sub-orders: list") << subOrders << 200 << QByteArray("[]") << fixed("Failed to load sub-orders") << kNoError;
        QTest::newRow("receipt: text") << receipt << 200 << QByteArray(R"("ok")") << fixed("Failed to confirm receipt") << kNoError;
        QTest::newRow("extension: HTML") << extension << 500 << kHtml << QByteArray() << int(ApiError::ServerError);
        QTest::newRow("extension: 4xx HTML") << extension << 403 << kHtml << fixed("Failed to request extension") << kNoError;
        QTest::newRow("review: HTML") << review << 500 << kHtml << QByteArray() << int(ApiError::ServerError);
        QTest::newRow("review: 4xx HTML") << review << 422 << kHtml << fixed("Failed to submit review") << kNoError;
        // The voucher wallets count only with a 2xx status.
        const Call vouchers{[] { return MarketplaceApi::getVoucherWallets(); }};
        // Voucher wallets use a different shape, {"success":true,"wallets":[...]}, and are
        // returned as such only under 200. The same body under 400, 404 or 500 becomes the failure
        // text.
        const QByteArray wallets = R"({"success":true,"wallets":[{"voucher_code":"ADA-7Q4K","balance":150000}]})";
        const QByteArray noVouchers = fixed("Failed to load voucher wallets");
        QTest::newRow("vouchers: 200 with wallets") << vouchers << 200 << wallets << wallets << kNoError;
        QTest::newRow("vouchers: success under 400") << vouchers << 400 << wallets << noVouchers << kNoError;
        QTest::newRow("vouchers: success under 404") << vouchers << 404 << wallets << noVouchers << kNoError;
        QTest::newRow("vouchers: success under 500") << vouchers << 500 << wallets << noVouchers << kNoError;
        QTest::newRow("vouchers: status word under 500") << vouchers << 500 << QByteArray(R"({"status":"success","wallets":[]})")
                                                        << noVouchers << kNoError;
        QTest::newRow("vouchers: list under 500") << vouchers << 500 << QByteArray("[1]") << noVouchers << kNoError;
        const QByteArray paused = R"({"success":false,"message":"Vouchers are paused"})";
        // A refusal envelope with success false is kept under 403, while truncated JSON under 200
        // becomes "Invalid response format".
        QTest::newRow("vouchers: refusal kept") << vouchers << 403 << paused << paused << kNoError;
        QTest::newRow("vouchers: 200 malformed") << vouchers << 200 << QByteArray(R"({"success":true,"wallets":[)") << invalid
                                                 << kNoError;
        // Timeline failures of every kind yield the empty list rather than an envelope.
        QTest::newRow("timeline: error word") << timeline << 200 << fixed("Not yours") << QByteArray("[]") << kNoError;
        QTest::newRow("timeline: data object") << timeline << 200 << QByteArray(R"({"status":"success","data":{}})") << QByteArray("[]") << kNoError;
        QTest::newRow("timeline: HTML") << timeline << 500 << kHtml << QByteArray("[]") << kNoError;
        // Nested a hundred thousand levels deep (the visitor home's first
        // reads once crashed on it): unreadable like any text that is not
        // JSON, refused before it is decoded.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QByteArray deepData = R"({"status":"success","data":[{"id":"L1","packages":)";
        // The deep nesting sits inside one record's packages. The whole page is refused, not only
        // that record.
        deepData += QByteArray(100000, '[') + QByteArray(100000, ']') + "}]}";
        QTest::newRow("read: nested too deep") << feedRead << 200 << deep << invalid << kNoError;
        QTest::newRow("read: a record nested too deep") << feedRead << 200 << deepData << invalid << kNoError;
        QTest::newRow("favourites: nested too deep") << favourites << 200 << deep << invalid << kNoError;
        // A placed order whose answer cannot be read: may have been placed.
        QTest::newRow("checkout: nested too deep") << checkout << 201 << deepData << QByteArray() << int(ApiError::ParseError);
        QTest::newRow("vouchers: nested too deep") << vouchers << 200 << deep << invalid << kNoError;
        QTest::newRow("timeline: nested too deep") << timeline << 200 << deepData << QByteArray("[]") << kNoError;
        // Quotes reads return a bare list as it came, without the wrapping the marketplace reads
        // apply. Quote changes raise TypeError for a list or null.
        QTest::newRow("quotes read: bare list unchanged") << myQuotes << 200 << QByteArray(R"([{"id":"q"}])") << QByteArray(R"([{"id":"q"}])") << kNoError;
        QTest::newRow("quotes read: error envelope") << myQuotes << 401 << fixed("Unauthorized") << fixed("Unauthorized") << kNoError;
        QTest::newRow("quote submit: list fails") << submit << 200 << QByteArray("[]") << QByteArray() << int(ApiError::TypeError);
        QTest::newRow("quote reject: null fails") << reject << 200 << QByteArray("null") << QByteArray() << int(ApiError::TypeError);
    }
    void answers() { h->checkAnswerRow(); }

    // An unreadable answer is the generic text alone (the reader's own
    // words are logged); to a change, a 5xx is an unknown outcome, raised.
    void quoteParseFailureKeepsTheReadersErrorOff_data()
    {
        // The raises column holds the ApiError kind, or -1 when the call must return a value.
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("raises");
        QTest::newRow("read") << Call{[] { return QuotesApi::getBusinessQuotes(); }} << 502 << -1;
        QTest::newRow("reply, 4xx") << Call{[] { return QuotesApi::replyToQuote(kQuote, Json::object()); }} << 400 << -1;
        QTest::newRow("reply, 5xx") << Call{[] { return QuotesApi::replyToQuote(kQuote, Json::object()); }} << 502
                                    << int(ApiError::ServerError);
    }
    void quoteParseFailureKeepsTheReadersErrorOff()
    {
        QFETCH(Call, call);
        QFETCH(int, status);
        QFETCH(int, raises);
        Json result;
        // result is filled only when nothing is raised. It must then hold exactly the two members
        // checked below.
        QCOMPARE(raisedKind([&] { result = h->answerWith(call, status, kHtml); }), raises);
        if (raises != -1)
            return;
        QCOMPARE(result.size(), size_t(2));
        QCOMPARE(jsonText(result, "status"), u"error"_s);
        QCOMPARE(jsonText(result, "message"), u"Failed to parse response"_s);
    }

    // One listing whose name cannot be read (a lone surrogate, a byte that
    // is not UTF-8) does not hide the others: it shows with a replacement
    // mark, the others as they came.
    void oneBadTextHidesNoListing()
    {
        const QByteArray page = "{\"status\":\"success\",\"data\":["
                                "{\"id\":\"l-1\",\"name\":\"Golden Cola\"},"
                                "{\"id\":\"l-2\",\"name\":\"Chin chin \\ud800\"},"
                                "{\"id\":\"l-3\",\"name\":\"Rice \xff 5kg\"},"
                                "{\"id\":\"l-4\",\"name\":\"Plantain chips\"}]}";
        const Json answer = h->answerWith(feed({}), 200, page);
        QCOMPARE(jsonText(answer, "status"), u"success"_s);
        const Json& data = answer.at("data");
        QCOMPARE(data.size(), size_t(4));
        QCOMPARE(jsonText(data.at(0), "name"), u"Golden Cola"_s);
        QCOMPARE(jsonText(data.at(1), "name"), u"Chin chin \ufffd"_s);
        QCOMPARE(jsonText(data.at(2), "name"), u"Rice \ufffd 5kg"_s);
        QCOMPARE(jsonText(data.at(3), "name"), u"Plantain chips"_s);
    }

    void transportFailures()
    {
        // The returned guard is held until the function returns, so it restores reachability even
        // after a failed check.
        const auto restore = h->unreachable();
        QCOMPARE(raisedKind([] { awaitTask(MarketplaceApi::getFeaturedAds()); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(MarketplaceApi::checkout(checkoutMap())); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(QuotesApi::getMyQuotes()); }), int(ApiError::Transport));
        // The timeline gives the empty list rather than raising Transport.
        QCOMPARE(awaitTask(MarketplaceApi::getSubOrderTimeline(kSubOrder)), Json::array());
    }

    // Numbers of the feed query: the shortest text that reads back as the
    // same number, a whole radius keeping ".0".
    void feedNumbers_data()
    {
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("latitude");
        QTest::addColumn<QString>("query");
        // 10 is written as 10.0, 6.5 as 6.5, and a latitude of -0.5 keeps its sign. Only members
        // that were set appear, after sort_by.
        QTest::newRow("whole radius") << 10.0 << 6.5 << u"sort_by=distance_asc&lat=6.5&max_distance_km=10.0"_s;
        QTest::newRow("fifty") << 50.0 << -0.5 << u"sort_by=distance_asc&lat=-0.5&max_distance_km=50.0"_s;
        // 0.1 + 0.2 is not exactly 0.3 as a double, so the shortest text that reads back as the
        // same number is 0.30000000000000004.
        QTest::newRow("shortest round trip") << 2.5 << 0.1 + 0.2 << u"sort_by=distance_asc&lat=0.30000000000000004&max_distance_km=2.5"_s;
    }
    void feedNumbers()
    {
        QFETCH(double, radius);
        QFETCH(double, latitude);
        QFETCH(QString, query);
        MarketplaceApi::FeedQuery q;
        q.maxDistanceKm = radius;
        q.lat = latitude;
        h->answerWith(feed(q), 200, Fixtures::load(u"feed_empty"_s));
        QCOMPARE(h->backend.requests().size(), 1);
        // The whole target, query included, must match.
        QCOMPARE(h->backend.requests().first().target, u"/api/marketplace/feed?"_s + query);
    }

    // An id that cannot name a record fails the call through its task (or
    // gives the empty timeline) and sends nothing.
    void unusableIdsSendNothing_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<int>("raises");
        // An empty id, "." and ".." cannot name a record as a path segment, so the call raises
        // TypeError. The timeline instead yields the empty list.
        QTest::newRow("listing") << Call{[] { return MarketplaceApi::getListingDetails(u""_s); }} << int(ApiError::TypeError);
        QTest::newRow("storefront") << Call{[] { return MarketplaceApi::getStorefrontDetails(u".."_s, 1); }} << int(ApiError::TypeError);
        QTest::newRow("order") << Call{[] { return MarketplaceApi::getOrderDetail(u"."_s); }} << int(ApiError::TypeError);
        QTest::newRow("review") << Call{[] { return MarketplaceApi::submitListingReview(u""_s, kListing, 5, u"x"_s); }} << int(ApiError::TypeError);
        QTest::newRow("quote") << Call{[] { return QuotesApi::rejectQuote(u""_s); }} << int(ApiError::TypeError);
        QTest::newRow("timeline") << Call{[] { return MarketplaceApi::getSubOrderTimeline(u""_s); }} << -1;
    }
    void unusableIdsSendNothing()
    {
        QFETCH(Call, call);
        QFETCH(int, raises);
        // Clearing the log means the zero count below covers only this call.
        h->backend.clearLog();
        // Raised by the task, not by the call that makes it: a caller that
        // starts it without waiting must not see an exception escape.
        std::optional<QCoro::Task<Json>> task;
        try {
            // call.run() itself must not throw. Any failure belongs to the returned task, so a
            // caller that never awaits it sees no exception.
            task.emplace(call.run());
        } catch (...) {
            QFAIL("the call raised before handing back its task");
        }
        Json result;
        // Only awaiting the task may raise. kind is -1 when it returns normally.
        const int kind = raisedKind([&] { result = awaitTask(std::move(*task)); });
        QCOMPARE(kind, raises);
        if (raises == -1)
            QCOMPARE(result, Json::array());
        // No row may send a request, whether it raises or returns the empty list.
        QCOMPARE(h->backend.requests().size(), 0);
    }
};

VENDROVA_TEST_MAIN(TestMarketplaceEndpoints)
#include "tst_marketplace_endpoints.moc"
