#pragma once
// The demo's advertising: each business's ad credit and campaigns (three
// samples to start with, one per state), funding from the wallet with the
// e-mailed code (the demo accepts "123456"), funding through a test gateway
// page served here (its "Pay now" returns to the program's callback with a
// transaction id that the verification accepts once), and the launch of a
// campaign, which is charged nothing until it runs.

#include "fake_backend.h"

#include <QString>
#include <functional>
#include <memory>

class DemoCampaigns {
public:
    // A listing's name from its business and id ("" when unknown).
    using ListingName = std::function<QString(const QString& businessId, const QString& listingId)>;
    // `origin`: the backend's own address, for the gateway page's link;
    // `siteHost`: the program's web site, on which its callback lies.
    DemoCampaigns(QString origin, QString siteHost, ListingName listingName);
    void install(FakeBackend& backend) const;

private:
    struct State;
    std::shared_ptr<State> d;
};
