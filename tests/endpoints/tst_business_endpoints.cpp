// The business side's endpoint classes against the fake backend: the
// request each operation sends, the result of a good answer, how each
// class reads bad answers, and the file upload.

#include "endpoint_harness.h"
#include "test_env.h"

#include "api/business_api.h"
#include "api/business_orders_api.h"
#include "api/kyc_api.h"
#include "api/sales_api.h"
#include "api/staff_api.h"

#include <QGuiApplication>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// Each id holds only letters, digits and hyphens, so the expected targets below append it without
// percent-encoding; a `?`, `/` or space in it would change those targets.
const QString kSubOrder = u"so-1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c51"_s;
const QString kListing = u"9a1b2c3d-4e5f-4a6b-8c7d-1e2f3a4b5c61"_s;
// Appears literally in the expected body of "switch to a business", so changing it means changing
// that body text as well.
const QString kBusiness = u"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71"_s;
// A body that is not JSON, standing in for a proxy's error page; rows use it to see what each
// class makes of an unreadable answer.
const QByteArray kHtml = "<html><body><h1>502 Bad Gateway</h1></body></html>";
// The result several classes are expected to build themselves when an answer cannot be read as
// JSON or has the wrong shape, whatever the HTTP status.
const QByteArray kInvalid = R"({"status":"error","message":"Invalid response format"})";
// Equals raisedKind's -1, so the answer rows can say "returned instead of raising".
constexpr int kNoError = -1;
} // namespace

// One harness serves every test function, so they all share its fake backend and session; each
// function clears the handlers and log it relies on.
class TestBusinessEndpoints : public QObject {
    Q_OBJECT
    std::unique_ptr<EndpointHarness> h;

private slots:
    void initTestCase()
    {
        // Building the harness points the API base at the fake backend and resets the session, so
        // it must happen before any operation runs.
        h = std::make_unique<EndpointHarness>();
        h->signIn();
    }
    // Runs before every test function and undoes signedOutCallsSendNothing's sign-out; without it,
    // functions after that one would run with no credentials.
    void init() { h->signIn(); }

    // Each row names the operation, the exact request it must send and the result expected for a
    // fixture answer; checkRequestRow compares all of these.
    void requests_data()
    {
        EndpointHarness::addRequestColumns();

        // The fixture file is both the backend's answer and, when `expected` is left as a null
        // QByteArray, the expected result, meaning the operation passes that answer through
        // unchanged.
        const auto row = [](const char* name, Call call, const char* method, const QString& target, const QByteArray& body,
                            Auth auth, const char* fixture, QByteArray expected = {}) {
            const QByteArray answer = Fixtures::load(QString::fromLatin1(fixture));
            QTest::newRow(name) << call << QString::fromLatin1(method) << target << body << auth << answer
                                << (expected.isNull() ? answer : expected);
        };
        // Only the fixture's "data" member, written out again as JSON, because the timeline
        // operation is expected to give just the event list and not the whole envelope.
        const QByteArray timeline = jsonBytes(parsed(Fixtures::load(u"sub_order_timeline"_s))["data"]);

        // Business
        row("memberships envelope", {[] { return BusinessApi::getMemberships(); }}, "GET", u"/api/business/memberships"_s, "",
            Auth::Bearer, "memberships");
        // The expected result is the bare list itself, so a list answer without an envelope passes
        // through untouched.
        row("memberships bare list", {[] { return BusinessApi::getMemberships(); }}, "GET", u"/api/business/memberships"_s, "",
            Auth::Bearer, "memberships_bare");
        // check compares the body byte for byte, so member order, spacing and number format all
        // count.
        row("switch to a business", {[] { return BusinessApi::switchBusiness(kBusiness); }}, "POST", u"/api/business/switch"_s,
            R"({"business_id":"b7e4c1d2-5a6f-4b8e-9c3d-2e1f0a9b8c71"})", Auth::Bearer, "switch_business");
        // With no business id the body is an empty object, "{}", not an empty body.
        row("switch to the personal account", {[] { return BusinessApi::switchBusiness(); }}, "POST",
            u"/api/business/switch"_s, "{}", Auth::Bearer, "switch_business");
        // Every member is set, so the expected body fixes each JSON name and the order they go out
        // in.
        row("create with every member", {[] {
                BusinessApi::TenantDetails d;
                d.businessName = u"Yaba Fresh Mart"_s;
                d.subdomain = u"yabafresh"_s;
                d.defaultCurrency = u"NGN"_s;
                d.locationName = u"Main shop"_s;
                d.address = u"3 Commercial Ave"_s;
                d.formattedAddress = u"3 Commercial Ave, Yaba, Lagos"_s;
                d.latitude = 6.5095;
                // A whole-number longitude must be written as 3.0, since the body is compared as
                // text.
                d.longitude = 3.0;
                d.cityId = 76790;
                d.countryId = u"161"_s;
                d.state = u"Lagos"_s;
                d.city = u"Yaba"_s;
                d.phone = u"+2348012345678"_s;
                return BusinessApi::createTenant(d);
            }},
            "POST", u"/api/business/"_s,
            R"({"business_name":"Yaba Fresh Mart","subdomain":"yabafresh","default_currency":"NGN","location_name":"Main shop",)"
            R"("address":"3 Commercial Ave","formatted_address":"3 Commercial Ave, Yaba, Lagos","latitude":6.5095,"longitude":3.0,)"
            R"("city_id":76790,"country_id":"161","state":"Lagos","city":"Yaba","phone":"+2348012345678"})",
            Auth::Bearer, "create_tenant");
        // Members never set behave in two ways here: the location texts go out as null, while
        // currency, coordinates, city and country ids are left out entirely.
        row("create with the least", {[] {
                BusinessApi::TenantDetails d;
                d.businessName = u"Yaba Fresh Mart"_s;
                d.subdomain = u"yabafresh"_s;
                // An empty string counts as set: it is sent as "" and not dropped or turned into
                // null.
                d.state = u""_s;   // present but empty: sent
                d.phone = u""_s;
                return BusinessApi::createTenant(d);
            }},
            "POST", u"/api/business/"_s,
            R"({"business_name":"Yaba Fresh Mart","subdomain":"yabafresh","location_name":null,"address":null,)"
            R"("formatted_address":null,"state":"","phone":""})",
            Auth::Bearer, "create_tenant_unverified");
        row("settings", {[] { return BusinessApi::getSettings(); }}, "GET", u"/api/business/settings"_s, "", Auth::Bearer,
            "settings");
        // The keys are deliberately not in alphabetical order, so a serializer that sorted members
        // would fail this byte comparison.
        row("update settings keeps the caller's order", {[] {
                Json s = Json::object();
                s["vat_percentage"] = 7.5;
                s["default_currency"] = "NGN";
                s["allow_pickup"] = true;
                s["delivery_fee"] = 150000;
                return BusinessApi::updateSettings(s);
            }},
            "PUT", u"/api/business/settings"_s,
            R"({"vat_percentage":7.5,"default_currency":"NGN","allow_pickup":true,"delivery_fee":150000})", Auth::Bearer,
            "settings_updated");
        // Auth::None makes check assert that no Authorization header was sent, even though the
        // user is signed in here.
        row("currencies never carry credentials", {[] { return BusinessApi::getCurrencies(); }}, "GET",
            u"/api/business/currencies"_s, "", Auth::None, "currencies");
        row("locations", {[] { return BusinessApi::getLocations(); }}, "GET", u"/api/locations"_s, "", Auth::Bearer,
            "locations");
        row("listing", {[] { return BusinessApi::getListing(kListing); }}, "GET", u"/api/listings/"_s + kListing, "",
            Auth::Bearer, "business_listing");
        // The id must be percent-encoded into one path segment. check strips nothing here because
        // the raw target has no `?`, and it registers the handler under the decoded path
        // "/api/listings/../staff?x=1".
        row("listing id cannot leave its segment", {[] { return BusinessApi::getListing(u"../staff?x=1"_s); }}, "GET",
            u"/api/listings/..%2Fstaff%3Fx%3D1"_s, "", Auth::Bearer, "business_listing");
        row("wholesale portal", {[] { return BusinessApi::getWholesalePortal(); }}, "GET",
            u"/api/business/wholesale-portal"_s, "", Auth::Bearer, "wholesale_portal");
        // A PATCH whose body keeps the caller's members in the order they were inserted.
        row("wholesale settings", {[] {
                Json s = Json::object();
                s["wholesale_enabled"] = true;
                s["wholesale_terms"] = "Payment before dispatch";
                s["wholesale_min_order_amount"] = 5000000;
                return BusinessApi::updateWholesaleSettings(s);
            }},
            "PATCH", u"/api/business/wholesale-portal/settings"_s,
            R"({"wholesale_enabled":true,"wholesale_terms":"Payment before dispatch","wholesale_min_order_amount":5000000})",
            Auth::Bearer, "settings_updated");
        // A POST with nothing to send still carries "{}".
        row("regenerate wholesale link", {[] { return BusinessApi::regenerateWholesalePortal(); }}, "POST",
            u"/api/business/wholesale-portal/regenerate"_s, "{}", Auth::Bearer, "wholesale_portal");

        // Business orders
        row("dashboard", {[] { return BusinessOrdersApi::getDashboardStats(); }}, "GET",
            u"/api/business-orders/dashboard-stats"_s, "", Auth::Bearer, "dashboard_stats");
        // An empty filter adds no status parameter; page 1 and limit 20 are always present.
        row("orders without filter", {[] { return BusinessOrdersApi::getOrders(u""_s); }}, "GET",
            u"/api/business-orders?page=1&limit=20"_s, "", Auth::Bearer, "business_orders");
        row("orders with filter", {[] { return BusinessOrdersApi::getOrders(u"SHIPPED"_s); }}, "GET",
            u"/api/business-orders?page=1&limit=20&status=SHIPPED"_s, "", Auth::Bearer, "business_orders");
        // The space, `&` and `=` become %20, %26 and %3D, so the filter stays one value and cannot
        // add a second page member.
        row("orders filter cannot add members", {[] { return BusinessOrdersApi::getOrders(u"PAID &page=9"_s); }}, "GET",
            u"/api/business-orders?page=1&limit=20&status=PAID%20%26page%3D9"_s, "", Auth::Bearer, "business_orders");
        row("sub-order", {[] { return BusinessOrdersApi::getSubOrderDetail(kSubOrder); }}, "GET",
            u"/api/business-orders/"_s + kSubOrder, "", Auth::Bearer, "business_sub_order");
        // Overrides the expected result with the events list taken from the fixture.
        row("timeline gives the events", {[] { return BusinessOrdersApi::getSubOrderTimeline(kSubOrder); }}, "GET",
            u"/api/business-orders/"_s + kSubOrder + u"/timeline"_s, "", Auth::Bearer, "sub_order_timeline", timeline);
        // With only the sub-order id, the status sent is SHIPPED.
        row("ship", {[] { return BusinessOrdersApi::updateStatus(kSubOrder); }}, "PUT",
            u"/api/business-orders/"_s + kSubOrder + u"/status"_s, R"({"status":"SHIPPED"})", Auth::Bearer,
            "business_order_action");
        // The PIN goes out as a string, so its leading zero survives.
        row("delivery PIN", {[] { return BusinessOrdersApi::verifyDeliveryPin(kSubOrder, u"048213"_s); }}, "PUT",
            u"/api/business-orders/"_s + kSubOrder + u"/verify-pin"_s, R"({"pin":"048213"})", Auth::Bearer, "pin_verified");
        // The refusal is sent as a JSON false, not left out.
        row("refuse an extension", {[] { return BusinessOrdersApi::respondToExtension(kSubOrder, false); }}, "POST",
            u"/api/business-orders/"_s + kSubOrder + u"/respond-extension"_s, R"({"accept":false})", Auth::Bearer,
            "business_order_action");
        row("accept an extension", {[] { return BusinessOrdersApi::respondToExtension(kSubOrder, true); }}, "POST",
            u"/api/business-orders/"_s + kSubOrder + u"/respond-extension"_s, R"({"accept":true})", Auth::Bearer,
            "business_order_action");

        // Staff, sales, identity checks
        row("permit code has no body", {[] { return StaffApi::generatePermitCode(u"7c6b5a4f-3e2d-4c1b-9a0f-8e7d6c5b4a31"_s); }},
            "POST", u"/api/staff/7c6b5a4f-3e2d-4c1b-9a0f-8e7d6c5b4a31/permit-code"_s, "", Auth::Bearer, "staff_permit_code");
        // Sales pages use a limit of 10, unlike the orders list's 20.
        row("sales without dates", {[] { return SalesApi::fetchSales(); }}, "GET",
            u"/api/business-orders/sales?page=1&limit=10"_s, "", Auth::Bearer, "sales");
        // Colons in the dates are sent as %3A; dots and hyphens go out unchanged.
        row("sales in a range", {[] { return SalesApi::fetchSales(u"2026-12-01T00:00:00.000"_s, u"2026-12-14T23:59:59.999"_s); }},
            "GET",
            u"/api/business-orders/sales?page=1&limit=10&start_date=2026-12-01T00%3A00%3A00.000&end_date=2026-12-14T23%3A59%3A59.999"_s,
            "", Auth::Bearer, "sales");
        // An empty start date is still sent as an empty start_date parameter; only std::nullopt
        // leaves it out.
        row("sales with an empty start", {[] { return SalesApi::fetchSales(u""_s); }}, "GET",
            u"/api/business-orders/sales?page=1&limit=10&start_date="_s, "", Auth::Bearer, "sales");
        // A missing start with an end present sends end_date alone.
        row("sales with only an end", {[] { return SalesApi::fetchSales(std::nullopt, u"2026-12-14T10:00:00.000"_s); }}, "GET",
            u"/api/business-orders/sales?page=1&limit=10&end_date=2026-12-14T10%3A00%3A00.000"_s, "", Auth::Bearer, "sales");
        row("identity status", {[] { return KycApi::getKycStatus(); }}, "GET", u"/api/kyc/status"_s, "", Auth::Bearer,
            "kyc_status");
        // The type goes in both the query and the body; check registers the handler under the path
        // before the `?`.
        row("identity verification", {[] { return KycApi::initiateVerification(); }}, "POST", u"/api/kyc/verify?type=user"_s,
            R"({"type":"user"})", Auth::Bearer, "kyc_initiated");
    }
    // Runs once per row of requests_data.
    void requests() { h->checkRequestRow(); }

    // Each class's reading of answers it cannot use as they are.
    void answers_data()
    {
        // Each row gives the status and body the backend answers any request with, and either the
        // result expected or the ApiError kind expected to be raised.
        EndpointHarness::addAnswerColumns();

        // Calls are values, so one can be reused across rows with different answers.
        const Call settings{[] { return BusinessApi::getSettings(); }};
        const Call memberships{[] { return BusinessApi::getMemberships(); }};
        const Call create{[] {
            BusinessApi::TenantDetails d;
            d.businessName = u"X"_s;
            d.subdomain = u"x"_s;
            return BusinessApi::createTenant(d);
        }};
        const Call orders{[] { return BusinessOrdersApi::getOrders(u""_s); }};
        const Call ship{[] { return BusinessOrdersApi::updateStatus(kSubOrder); }};
        const Call timeline{[] { return BusinessOrdersApi::getSubOrderTimeline(kSubOrder); }};
        const Call permit{[] { return StaffApi::generatePermitCode(u"s-1"_s); }};
        const Call sales{[] { return SalesApi::fetchSales(); }};
        const Call kycStatus{[] { return KycApi::getKycStatus(); }};
        const Call kycStart{[] { return KycApi::initiateVerification(); }};
        // An error envelope with an extra "code" member, to see which classes keep it and which
        // rebuild the envelope.
        const QByteArray envelope = R"({"status":"error","message":"Subdomain is already taken","code":"SUBDOMAIN_TAKEN"})";

        // The business class answers an unreadable body with the kInvalid envelope instead of
        // raising, whatever the status is.
        QTest::newRow("business: HTML page") << settings << 502 << kHtml << kInvalid << kNoError;
        // An empty 200 body is treated like the HTML page.
        QTest::newRow("business: empty body") << settings << 200 << QByteArray() << kInvalid << kNoError;
        // Valid JSON of the wrong type raises TypeError instead of falling back to kInvalid.
        QTest::newRow("business: list fails a map read") << settings << 200 << QByteArray("[1,2]") << QByteArray() << int(ApiError::TypeError);
        QTest::newRow("business: null fails a posting") << create << 200 << QByteArray("null") << QByteArray() << int(ApiError::TypeError);
        // An error envelope comes back as it is, "code" included, even with a 422 status.
        QTest::newRow("business: error envelope whatever the status") << create << 422 << envelope << envelope << kNoError;
        // Memberships accept any JSON value: a list or even a plain string is returned unchanged.
        QTest::newRow("memberships: bare list") << memberships << 200 << QByteArray("[1,2]") << QByteArray("[1,2]") << kNoError;
        QTest::newRow("memberships: a text") << memberships << 200 << QByteArray(R"("none")") << QByteArray(R"("none")") << kNoError;
        QTest::newRow("memberships: HTML page") << memberships << 500 << kHtml << kInvalid << kNoError;
        // The orders list needs an object, so a valid empty list still becomes kInvalid.
        QTest::newRow("orders: list") << orders << 200 << QByteArray("[]") << kInvalid << kNoError;
        QTest::newRow("orders: HTML page") << orders << 502 << kHtml << kInvalid << kNoError;
        // An envelope is kept whole whatever the status, here a 409 on a status update.
        QTest::newRow("orders: error envelope") << ship << 409 << envelope << envelope << kNoError;
        // The timeline never raises in these rows: a non-success status word, object data, HTML or
        // a bare list all give an empty list.
        QTest::newRow("timeline: error status word") << timeline << 200 << QByteArray(R"({"status":"error","data":[1]})") << QByteArray("[]") << kNoError;
        QTest::newRow("timeline: data is an object") << timeline << 200 << QByteArray(R"({"status":"success","data":{"a":1}})") << QByteArray("[]") << kNoError;
        QTest::newRow("timeline: HTML page") << timeline << 500 << kHtml << QByteArray("[]") << kNoError;
        QTest::newRow("timeline: bare list") << timeline << 200 << QByteArray("[1]") << QByteArray("[]") << kNoError;
        // Staff answers are rebuilt from "status" and "message" only, so "code" is dropped.
        QTest::newRow("staff: 403 with a message") << permit << 403 << QByteArray(R"({"status":"error","message":"Not an active staff member","code":"X"})")
                                                   << QByteArray(R"({"status":"error","message":"Not an active staff member"})") << kNoError;
        // With no message, or a null one, the text is built from the status: 422 gives "Request
        // failed with status 422".
        QTest::newRow("staff: 422 empty object") << permit << 422 << QByteArray("{}")
                                                 << QByteArray(R"({"status":"error","message":"Request failed with status 422"})") << kNoError;
        QTest::newRow("staff: null message") << permit << 404 << QByteArray(R"({"message":null})")
                                             << QByteArray(R"({"status":"error","message":"Request failed with status 404"})") << kNoError;
        // A non-JSON body, or JSON that is not an object, on a 4xx gives the fixed
        // unexpected-error text.
        QTest::newRow("staff: 403 HTML") << permit << 403 << kHtml
                                         << QByteArray(R"({"status":"error","message":"An unexpected error occurred."})") << kNoError;
        QTest::newRow("staff: 409 list") << permit << 409 << QByteArray("[1]")
                                         << QByteArray(R"({"status":"error","message":"An unexpected error occurred."})") << kNoError;
        // A PIN requested and answered with a 5xx may have been issued.
        QTest::newRow("staff: 500 HTML") << permit << 500 << kHtml << QByteArray() << int(ApiError::ServerError);
        // A successful list is wrapped as the "data" of a success envelope.
        QTest::newRow("staff: 201 list") << permit << 201 << QByteArray("[1]") << QByteArray(R"({"status":"success","data":[1]})") << kNoError;
        // Sales wrap a list as well, and also add statusCode, here 200.
        QTest::newRow("sales: list") << sales << 200 << QByteArray("[1,2]") << QByteArray(R"({"status":"success","data":[1,2],"statusCode":200})") << kNoError;
        // An unreadable body gets the invalid-format envelope carrying the real status, here 502.
        QTest::newRow("sales: HTML page") << sales << 502 << kHtml
                                          << QByteArray(R"({"status":"error","message":"Invalid response format","statusCode":502})") << kNoError;
        // An object is returned unchanged even at 500, with no statusCode added.
        QTest::newRow("sales: object kept without status") << sales << 500 << QByteArray(R"({"status":"error","message":"boom"})")
                                                           << QByteArray(R"({"status":"error","message":"boom"})") << kNoError;
        // The identity-status read raises instead of returning envelopes: Refused on a 403,
        // ParseError on HTML, TypeError on a list.
        QTest::newRow("identity status: 403") << kycStatus << 403 << envelope << QByteArray() << int(ApiError::Refused);
        QTest::newRow("identity status: 200 HTML") << kycStatus << 200 << kHtml << QByteArray() << int(ApiError::ParseError);
        QTest::newRow("identity status: 200 list") << kycStatus << 200 << QByteArray("[]") << QByteArray() << int(ApiError::TypeError);
        // Unlike its 403, a 400 on the identity start returns the envelope.
        QTest::newRow("identity start: 400 envelope") << kycStart << 400 << envelope << envelope << kNoError;
        QTest::newRow("identity start: 403") << kycStart << 403 << envelope << QByteArray() << int(ApiError::Refused);
        // The start takes a fee: a 5xx leaves it unknown.
        QTest::newRow("identity start: 500") << kycStart << 500 << envelope << QByteArray() << int(ApiError::ServerError);
    }
    // Runs once per row of answers_data.
    void answers() { h->checkAnswerRow(); }

    // Each identity operation, when refused, must carry its own fixed message, whether the status
    // is 503 or 403.
    void refusedIdentityChecksCarryTheirText_data()
    {
        QTest::addColumn<Call>("call");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("status");
        QTest::newRow("status") << Call{[] { return KycApi::getKycStatus(); }} << u"Failed to fetch KYC status"_s << 503;
        QTest::newRow("start") << Call{[] { return KycApi::initiateVerification(); }} << u"Failed to initiate KYC"_s << 403;
    }
    void refusedIdentityChecksCarryTheirText()
    {
        QFETCH(Call, call);
        QFETCH(QString, text);
        QFETCH(int, status);
        QString message;
        // The body is an empty object, so the expected message cannot come from the answer and
        // must be the operation's own text.
        QCOMPARE(raisedKind([&] { h->answerWith(call, status, "{}"); }, &message), int(ApiError::Refused));
        QCOMPARE(message, text);
    }

    // Only the API base moves to a closed port; operations that raise must report Transport.
    void transportFailures()
    {
        // The guard has to be kept in a variable: discarding it would restore the real backend URL
        // at once, and the calls below would reach it.
        const auto restore = h->unreachable();
        QCOMPARE(raisedKind([] { awaitTask(BusinessApi::getSettings()); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(BusinessOrdersApi::getOrders(u""_s)); }), int(ApiError::Transport));
        QCOMPARE(raisedKind([] { awaitTask(StaffApi::generatePermitCode(u"s"_s)); }), int(ApiError::Transport));
        // The timeline read gives an empty list instead.
        QCOMPARE(awaitTask(BusinessOrdersApi::getSubOrderTimeline(kSubOrder)), Json::array());
    }

    // Checks the multipart form the upload builds from a file on disk.
    void uploadMediaSendsOneFilePart()
    {
        QTemporaryDir dir;
        // The space in the name must reach the part's file name unchanged.
        const QString path = dir.filePath(u"shelf photo.jpg"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // 65,542 bytes that include bytes above 0x7F, compared byte for byte, so any text
        // conversion or truncation of the file would show.
        const QByteArray content = QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(64 * 1024, 'j') + QByteArray("\xFF\xD9", 2);
        file.write(content);
        file.close();

        h->backend.clearHandlers();
        h->backend.clearLog();
        // Handlers and log are cleared first so this single handler answers and the log holds only
        // the upload.
        h->backend.on(u"POST"_s, u"/api/business/media/upload"_s, 200, Fixtures::load(u"media_upload"_s));
        const Json result = awaitTask(BusinessApi::uploadMedia(path));
        // The URL comes from the media_upload fixture, showing the result is the parsed answer.
        QCOMPARE(jsonText(result, "url"), u"https://cdn.vendrova.com/media/b7e4c1d2/uploads/8d2f1e0c-receipt-photo.jpg"_s);

        const auto sent = h->backend.requests();
        QCOMPARE(sent.size(), 1);
        const RecordedRequest& r = sent.first();
        QCOMPARE(r.target, u"/api/business/media/upload"_s);
        QCOMPARE(r.header(u"Authorization"_s), u"Bearer "_s + EndpointHarness::accessToken());
        // The boundary is not fixed, so only the prefix is compared; the message shows the full
        // header on failure.
        QVERIFY2(r.header(u"Content-Type"_s).startsWith(u"multipart/form-data; boundary="_s), qPrintable(r.header(u"Content-Type"_s)));
        QCOMPARE(r.parts.size(), 1);
        QCOMPARE(r.parts.first().name, u"file"_s);
        QCOMPARE(r.parts.first().fileName, u"shelf photo.jpg"_s);
        // The part's type is application/octet-stream even though the file name ends in .jpg.
        QCOMPARE(r.parts.first().contentType, u"application/octet-stream"_s);
        QCOMPARE(r.parts.first().content, content);
    }

    // The log is cleared first, so the zero below proves a missing file stops the upload before
    // any request is sent.
    void uploadOfAMissingFileIsATransportFailure()
    {
        h->backend.clearLog();
        QCOMPARE(raisedKind([] { awaitTask(BusinessApi::uploadMedia(u"/nonexistent/photo.jpg"_s)); }),
                 int(ApiError::Transport));
        QCOMPARE(h->backend.requests().size(), 0);
    }

    void signedOutCallsSendNothing()
    {
        // Authenticated operations while signed out are answered locally
        // with "Session expired"; the currency list still goes out.
        h->signOut();
        // Only the currency handler is set up, so any other request that did go out would show up
        // in the log count below.
        h->backend.clearHandlers();
        h->backend.clearLog();
        h->backend.on(u"GET"_s, u"/api/business/currencies"_s, 200, Fixtures::load(u"currencies"_s));
        // Answered without a request: the result is the session-expired envelope.
        const Json settings = awaitTask(BusinessApi::getSettings());
        QCOMPARE(QString::fromUtf8(jsonBytes(settings)), uR"({"status":"error","message":"Session expired"})"_s);
        const Json currencies = awaitTask(BusinessApi::getCurrencies());
        // The currency fixture lists six entries, so a count of six shows the real answer came
        // back.
        QCOMPARE(currencies["data"].size(), size_t(6));
        // Exactly one request reached the backend: the settings read never left the app.
        QCOMPARE(h->backend.requests().size(), 1);
        QVERIFY(!h->backend.requests().first().hasHeader(u"Authorization"_s));
    }
};

VENDROVA_TEST_MAIN(TestBusinessEndpoints)
#include "tst_business_endpoints.moc"
