#pragma once
// The business side of the demo's payments: each demo business's revenue
// wallet (a sales rep sees its commission wallet), its activity, the
// withdrawals with their transfer fee. Routes shared with the shopper's
// wallets ("payments/wallet/list", "payments/wallet/transactions") answer
// here only for the type "business" and hand every other request to the
// handler installed on the same route before (the shopper's wallets).
// Withdrawals are kept in memory while the program runs. A sales rep's
// wallet is the rep's commission ledger (the workspace's): the same unpaid
// commission the administrator's list of sales reps shows. A rep paid
// "via Business Wallet" is paid out of the business's wallet
// (payFromWallet), which shows it in its activity.

#include "demo_workspace.h"

#include <functional>
#include <memory>

class FakeBackend;

class DemoBilling {
public:
    using CommissionLedger =
        std::function<QList<DemoWorkspace::CommissionEntry>(const QString& businessId, const QString& userId)>;
    explicit DemoBilling(CommissionLedger commission);
    ~DemoBilling();
    // Install after the routes it may hand on to.
    void install(FakeBackend& backend);

    // Pays `amount` (minor units) out of the business's revenue wallet, with
    // `description` in its activity: "" when paid, else why not (the
    // balance does not cover it). Takes only this module's lock.
    QString payFromWallet(const QString& businessId, qint64 amount, const QString& description);

private:
    struct State;
    std::shared_ptr<State> d;
};
