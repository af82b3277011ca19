#pragma once
// The demo shopper's money: every signed-in shopper has two currency
// wallets (NGN and GHS) with a few entries of history each, and three voucher
// wallets earned at demo stores. Only the customer's wallets (type "user")
// are answered here; any other wallet request is handed to the handler that
// was installed on the same path before this one, or answered 404 when there
// is none. The business wallets (demo_billing) are installed after it and
// hand it the requests that are not theirs in the same way.

class FakeBackend;

class DemoWallets {
public:
    static void install(FakeBackend& backend);
};
