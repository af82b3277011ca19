#pragma once
// The demo backend's payout bank accounts: the supported countries and
// banks, the Nigerian account-name look-up, adding and modifying a
// business's account (one per currency) and verifying it. The one-time code
// that a real backend e-mails after an add or a modify is, in the demo, any
// six digits.

#include <memory>

class FakeBackend;

class DemoBanks {
public:
    DemoBanks();
    ~DemoBanks();
    void install(FakeBackend& backend) const;

private:
    struct State;
    std::shared_ptr<State> d;
};
