#pragma once
// The business home opened on one of its tabs, for the tabs' page tests:
// the backend answers what the home itself loads (the dashboard's figures
// with the business currency NGN, no other memberships), the home opens at
// 1200×800 on the tab `tabKey`, and the tab's page (`pageName`) is found
// with the page stack standing still. Nothing when any step fails.

#include <QString>
#include <memory>

#include "backend_answers.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "page_harness.h"

inline std::unique_ptr<PageHarness> openBusinessTab(FakeBackend& backend, const QString& tabKey, const QString& pageName)
{
    answerBusinessHome(backend);
    auto h = PageHarness::open({1200, 800}, QStringLiteral("/business-home"));
    if (!h)
        return nullptr;
    auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
    if (!home)
        return nullptr;
    home->navigateToTabKey(tabKey);
    if (!PageHarness::waitFor([&] { return h->findItem(pageName) != nullptr; }) || !h->waitIdle())
        return nullptr;
    return h;
}
