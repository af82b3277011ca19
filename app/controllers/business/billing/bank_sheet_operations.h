#pragma once
// What the bank account sheets need of the billing page's payments
// controller: the add, modify and verify requests (which show their own
// messages). The sheets reach the controller through this, so a sheet can
// be tried against any implementation of them.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "controllers/guarded_action.h"

struct BankSheetOperations {
    // How the request ended, with the backend's answer when one came.
    // Unknown: the answer was lost after sending (the accounts have been
    // read again, and the sheet closes rather than offer it again).
    std::function<QCoro::Task<ActionOutcome>(Json body)> addBank;
    std::function<QCoro::Task<ActionOutcome>(Json body)> modifyBank;
    // Succeeded when the account was verified.
    std::function<QCoro::Task<ActionOutcome>(QString bankAccountId, QString otp)> verifyBank;
    // Loads every account of the business again.
    std::function<QCoro::Task<void>()> reloadBanks;

    bool complete() const { return addBank && modifyBank && verifyBank && reloadBanks; }

    // The operations of the billing page's controller `payments`; empty
    // ones when it is not that controller.
    static BankSheetOperations of(QObject* payments);
    // Tests: what of() gives instead (empty: the real controller again).
    static void setOverride(std::function<BankSheetOperations(QObject*)> source);
};
