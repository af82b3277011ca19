#pragma once
// The Revenue tab of the business home for the payout tests: the backend's
// answers it loads (one NGN wallet, the given bank accounts) and the tab
// opened for a role.

#include <QtTest>
#include <memory>

#include "../support/sales_pages_fixture.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/billing/payments_controller.h"
#include "core/service_registry.h"
#include "page_harness.h"

namespace billingfixture {

using salesfixture::J;

// `banks`: the JSON list of the business's accounts; `balance`: the NGN
// wallet's balance in minor units.
inline void answerBilling(FakeBackend& backend, const QByteArray& banks, qint64 balance = 500000,
                          const QByteArray& stats = J("{'status':'success','data':{'business_currency':'NGN',"
                                                      "'affiliate_code':'ADA-REP','staff_id':'s-9'}}"))
{
    backend.on("GET", "/api/payments/wallet/list", 200,
               QStringLiteral("{\"status\":\"success\",\"data\":[{\"id\":\"w-ngn\",\"currency\":\"NGN\","
                              "\"balance_cents\":%1}]}")
                   .arg(balance)
                   .toUtf8());
    backend.on("GET", "/api/payments/wallet/transactions", 200, J("{'status':'success','data':[]}"));
    backend.on("GET", "/api/payments/banks", 200, "{\"status\":\"success\",\"data\":" + banks + "}");
    backend.on("GET", "/api/payments/withdrawals", 200, J("{'status':'success','data':[]}"));
    backend.on("GET", "/api/business/currencies", 200, J("{'status':'success','data':[{'code':'NGN'}]}"));
    backend.on("GET", "/api/kyc/status", 200, J("{'status':'success','data':{'user_kyc_status':'VERIFIED'}}"));
    backend.on("GET", "/api/business-orders/dashboard-stats", 200, stats);
    backend.on("GET", "/api/business/memberships", 200, "[]");
}

// The business home on its "billing" tab, loaded; nullptr when it did not open.
inline std::unique_ptr<PageHarness> openBillingTab(QSize size = {1200, 800})
{
    auto h = PageHarness::open(size, QStringLiteral("/business-home"));
    if (!h)
        return nullptr;
    auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
    if (!home || !PageHarness::waitFor([&] { return !home->businessCurrency().isEmpty() && !home->staffId().isEmpty(); }))
        return nullptr;
    home->navigateToTabKey(QStringLiteral("billing"));
    if (!PageHarness::waitFor([&] { return h->findItem("billingWalletView") != nullptr; }) || !h->waitIdle())
        return nullptr;
    auto* c = ServiceRegistry::instance().find<PaymentsController>();
    if (!c || !PageHarness::waitFor([&] { return !c->isLoading() && c->hasSelectedWallet(); }) || !h->waitIdle())
        return nullptr;
    return h;
}

} // namespace billingfixture
