/*
 * Builds the ad campaigns tab's gallery cases. answers() registers the campaign balance and list
 * for a "data", "empty" or "error" state. onView() returns a step that calls a function on the
 * adCampaignsView item and can then switch the funding sheet to the gateway method. cases() joins
 * these with sales_gallery::tab in 1200- and 450-wide windows.
 */
#pragma once
// The gallery's pictures of the ad campaigns tab: with campaigns, empty and
// failed, and its funding (wallet and gateway), code and launch sheets.
// Included by tst_gallery.cpp after sales_gallery.h (inside its unnamed
// namespace; its includes sit at the top of that file).

namespace campaigns_gallery {

// "data", "empty" or "error".
inline void answers(FakeBackend& b, const QString& state)
{
    businessAnswers(b);
    // Only "empty" gets a zero balance; "error" keeps the 1254050 balance while the list fails.
    b.on("GET", "/api/ad-campaigns/balance", 200,
         state == QLatin1String("empty") ? "{\"status\":\"success\",\"data\":{\"balance_cents\":0}}"
                                         : "{\"status\":\"success\",\"data\":{\"balance_cents\":1254050}}");
    if (state == QLatin1String("error")) {
        // Only the list fails, with a 503; the balance route still answers.
        b.on("GET", "/api/ad-campaigns/", 503,
             "{\"status\":\"error\",\"message\":\"The ads service is unavailable. Try again shortly.\"}");
    } else if (state == QLatin1String("empty")) {
        b.on("GET", "/api/ad-campaigns/", 200, "{\"status\":\"success\",\"data\":[]}");
    } else {
        // The rows differ in which fields they carry. c-2 has no spend_cents, c-3 has no
        // bid_amount, and c-4 has only id, status and created_at, with a long listing name on c-2.
        b.on("GET", "/api/ad-campaigns/", 200,
             "{\"status\":\"success\",\"data\":["
             "{\"id\":\"c-1\",\"listing_name\":\"Ofada Rice 5kg\",\"status\":\"ACTIVE\",\"impressions\":18420,"
             "\"clicks\":634,\"spend_cents\":63400,\"bid_amount\":100,\"daily_budget\":500000,"
             "\"created_at\":\"2026-03-02T09:00:00Z\"},"
             "{\"id\":\"c-2\",\"listing_name\":\"Indomie Noodles (carton) — family pack with a very long name\","
             "\"status\":\"PAUSED\",\"impressions\":420,\"clicks\":9,\"bid_amount\":50,\"daily_budget\":100000,"
             "\"created_at\":\"2026-02-14T12:00:00Z\"},"
             "{\"id\":\"c-3\",\"listing_name\":\"Peak Milk Tin 400g\",\"status\":\"COMPLETED\",\"impressions\":5210,"
             "\"clicks\":188,\"spend_cents\":15040,\"daily_budget\":150000,\"created_at\":\"2026-01-20T08:30:00Z\"},"
             "{\"id\":\"c-4\",\"status\":\"PENDING_REVIEW\",\"created_at\":\"2026-03-04T16:00:00Z\"}]}");
    }
}

// Calls `function` of the campaigns tab; for the funding sheet's gateway
// picture the method is switched once the sheet is open.
inline std::function<void()> onView(const char* function, bool gateway = false)
{
    // function is a const char* captured by pointer, so it must point to storage that outlives the
    // step; the string literals in cases() do.
    return [function, gateway] {
        if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("adCampaignsView")))
            QMetaObject::invokeMethod(view, function);
        // The gateway switch is scheduled whether or not the view was found; 200 ms later it sets
        // the method property on the sheet found by objectName, if any.
        if (gateway)
            later(200, [] {
                if (QObject* sheet = MyApp::root()->findChild<QObject*>(QStringLiteral("adFundingSheet")))
                    sheet->setProperty("method", QStringLiteral("gateway"));
            });
    };
}

inline QList<GalleryCase> cases()
{
    // The three answer setups are shared among the cases, and each calls answers with its state
    // string.
    const auto data = [](FakeBackend& b) { answers(b, QStringLiteral("data")); };
    const auto empty = [](FakeBackend& b) { answers(b, QStringLiteral("empty")); };
    const auto error = [](FakeBackend& b) { answers(b, QStringLiteral("error")); };
    using sales_gallery::tab;
    return {
        {"/business-home", {}, {1200, 800}, data, tab("campaigns", true), 1800, "campaigns"},
        {"/business-home", {}, {450, 800}, data, tab("campaigns", true), 1800, "campaigns-narrow"},
        {"/business-home", {}, {1200, 800}, empty, tab("campaigns", false), 1800, "campaigns-empty"},
        {"/business-home", {}, {450, 800}, empty, tab("campaigns", false), 1800, "campaigns-empty-narrow"},
        {"/business-home", {}, {1200, 800}, error, tab("campaigns", true), 1800, "campaigns-error"},
        {"/business-home", {}, {450, 800}, error, tab("campaigns", true), 1800, "campaigns-error-narrow"},
        {"/business-home", {}, {1200, 800}, data, tab("campaigns", true, onView("openFundingSheet")), 2400,
         "campaigns-funding-wallet"},
        {"/business-home", {}, {450, 800}, data, tab("campaigns", true, onView("openFundingSheet", true)), 2600,
         "campaigns-funding-gateway-narrow"},
        {"/business-home", {}, {1200, 800}, data, tab("campaigns", true, onView("openCodeSheet")), 2400,
         "campaigns-funding-code"},
        {"/business-home", {}, {450, 800}, data, tab("campaigns", true, onView("openCodeSheet")), 2400,
         "campaigns-funding-code-narrow"},
        {"/business-home", {}, {1200, 800}, data, tab("campaigns", true, onView("openLaunchSheet")), 2400,
         "campaigns-launch"},
        {"/business-home", {}, {450, 800}, empty, tab("campaigns", false, onView("openLaunchSheet")), 2400,
         "campaigns-launch-no-listings-narrow"},
    };
}

} // namespace campaigns_gallery
