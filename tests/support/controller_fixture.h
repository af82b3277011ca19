#pragma once
// The set-up the tests of the business's controllers share: the fake backend
// as the program's, a started session with stand-in routes and the
// controllers registered; before each test the program as it started and a
// signed-in member of business b-1; the messages shown; and a controller
// whose first load has ended.

#include <QStringList>
#include <memory>

#include "my_app.h"
#include "page_harness.h"
#include "sales_pages_fixture.h"
#include "settle.h"

namespace salesfixture {

class ControllerFixture {
public:
    FakeBackend backend;
    std::unique_ptr<Messages> messages;

    // For initTestCase: false when the session does not start.
    bool start(const QStringList& routes = {})
    {
        PageHarness::useBackend(backend);
        if (!PageHarness::startSession())
            return false;
        if (!routes.isEmpty())
            PageHarness::standInRoutes(routes);
        MyApp::registerControllers();
        messages = std::make_unique<Messages>();
        return true;
    }

    // For init: the program as it started, no answers set and no requests
    // logged, a new session of `role`, no messages.
    void reset(const QString& role = QStringLiteral("ADMIN"))
    {
        PageHarness::resetApp();
        backend.clearHandlers();
        backend.clearLog();
        SessionManager::clearSession();
        signIn(role);
        messages->clear();
    }

    // `controller` once the load `fetch` starts on it has ended, the
    // messages and requests of that load cleared; null (and the test
    // failed, saying so) when the load does not end.
    template<typename Controller, typename Fetch>
    std::unique_ptr<Controller> loaded(std::unique_ptr<Controller> controller, Fetch fetch)
    {
        auto done = launch(fetch(*controller));
        if (!settleOrFail([&] { return bool(*done); }, "the controller's first load"))
            return nullptr;
        messages->clear();
        backend.clearLog();
        return controller;
    }
};

} // namespace salesfixture
