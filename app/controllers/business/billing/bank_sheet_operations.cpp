/*
 * Builds the bank sheets' operations from the billing page's payments controller, or from a source
 * that tests install. of() asks the installed source first. Otherwise it casts the object to
 * PaymentsController and, when that works, binds four lambdas that hold the controller through a
 * QPointer and forward to save, verify and reload. Any other object gives empty operations, which
 * complete() reports as not complete.
 */
#include "controllers/business/billing/bank_sheet_operations.h"

#include <QPointer>

#include "controllers/business/billing/payments_controller.h"

namespace {

std::function<BankSheetOperations(QObject*)>& override()
{
    // One source for the whole program. setOverride replaces it, and an empty function means of()
    // builds from the real controller.
    static std::function<BankSheetOperations(QObject*)> source;
    return source;
}

// Each operation holds the controller weakly: a controller gone (its route
// left) answers as a failure.
QCoro::Task<ActionOutcome> save(QPointer<PaymentsController> payments, Json body, bool modify)
{
    if (!payments)
        co_return ActionOutcome{};
    auto request = payments->saveBank(toVariant(body).toMap(), modify);
    co_return co_await std::move(request);
}

QCoro::Task<ActionOutcome> verify(QPointer<PaymentsController> payments, QString bankAccountId, QString otp)
{
    if (!payments)
        co_return ActionOutcome{};
    auto request = payments->verifyBankOutcome(std::move(bankAccountId), std::move(otp));
    co_return co_await std::move(request);
}

QCoro::Task<void> reload(QPointer<PaymentsController> payments)
{
    // With no controller the task ends at once and nothing is read again.
    if (payments)
        co_await payments->fetchBanks();
}

} // namespace

void BankSheetOperations::setOverride(std::function<BankSheetOperations(QObject*)> source)
{
    override() = std::move(source);
}

BankSheetOperations BankSheetOperations::of(QObject* object)
{
    if (override())
        return override()(object);
    // qobject_cast gives null for a null object or any other type, and the QPointer keeps that
    // null.
    QPointer<PaymentsController> payments = qobject_cast<PaymentsController*>(object);
    if (!payments)
        return {};
    BankSheetOperations ops;
    // Add and modify share save(): false sends the add request, true the modify one, both through
    // saveBank.
    ops.addBank = [payments](Json body) { return save(payments, std::move(body), false); };
    ops.modifyBank = [payments](Json body) { return save(payments, std::move(body), true); };
    ops.verifyBank = [payments](QString id, QString otp) { return verify(payments, std::move(id), std::move(otp)); };
    ops.reloadBanks = [payments] { return reload(payments); };
    return ops;
}
