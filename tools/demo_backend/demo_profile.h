#pragma once
// The demo's account pages: the signed-in user's profile (names and phone
// edits kept while the program runs, over the sign-in's own profile), the
// avatar upload (the picture served back from the demo), the verification
// e-mail, two-factor set-up with a fixed made-up secret, and the user's side
// of identity verification (a wallet that can pay the fee). Installed after
// the workspace, whose profile and verification answers it builds on.

#include <memory>

class FakeBackend;

class DemoProfile {
public:
    DemoProfile();
    void install(FakeBackend& backend) const;

    // The demo's two-factor secret: a made-up base32 value, for trying the
    // set-up by hand only. The demo takes any six digits as a valid code.
    static constexpr const char* kDemoTwoFactorSecret = "VENDROVADEMOSECRET234567";

private:
    struct State;
    std::shared_ptr<State> d;
};
