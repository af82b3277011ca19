#pragma once
// The demo's quotes as a shopper sees them ("quotes/my"): each shopper
// starts with requests to the catalogue's service providers in every state
// (three of them priced and waiting for an answer), a request made from a
// listing page joins the list as pending, and a priced quote can be
// rejected. The businesses' own side of quotes is in demo_workspace.

#include "fake_backend.h"

#include <QJsonArray>
#include <memory>

class DemoQuotes {
public:
    // `listings`: the catalogue, whose services the requests are about.
    explicit DemoQuotes(const QJsonArray& listings);
    void install(FakeBackend& backend) const;

private:
    struct State;
    std::shared_ptr<State> d;
};
