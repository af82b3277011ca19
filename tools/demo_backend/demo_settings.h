#pragma once
// The demo's account settings: each user's two notification flags (kept
// while the demo runs; both on at first), the change of password and the
// deletion of the account. The profile answer gains the flags and
// "is_2fa_enabled" (off: the demo has no two-factor sign-in). Any password
// is the right one, as at sign-in; an empty one is refused.

#include "fake_backend.h"

#include <memory>

class DemoSettings {
public:
    DemoSettings();
    // Install after the profile's own handlers: "GET auth/profile" is
    // wrapped, and a "PUT auth/profile" without notification flags is
    // handed to the handler installed before (the profile's fields).
    void install(FakeBackend& backend) const;

private:
    struct State;
    std::shared_ptr<State> d;
};
