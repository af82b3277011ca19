/*
 * Holds the state of one verify sheet. start() binds the operations and the account id, and
 * verify() checks the typed code and launches run() detached. run() sends the code through the
 * operations and turns the outcome into a signal. The TaskScope gates each step: once it is
 * closed, verify() does nothing and a late answer emits nothing.
 */
#include "controllers/business/billing/bank_verify_controller.h"

#include "core/async.h"
#include "core/toast_helper.h"

using namespace Qt::StringLiterals;

BankVerifyController::BankVerifyController(QObject* parent) : QObject(parent) {}

void BankVerifyController::start(QObject* payments, const QString& bankAccountId)
{
    // Operations given through setOperations before start() are kept. Only an incomplete set is
    // replaced by the controller's.
    if (!m_ops.complete())
        m_ops = BankSheetOperations::of(payments);
    m_bankAccountId = bankAccountId;
    emit started();
}

void BankVerifyController::close()
{
    m_tasks.close();
}

void BankVerifyController::verify(const QString& code)
{
    // m_verifying is the busy flag that run() holds, so a second press while it is set is ignored.
    if (m_tasks.isClosed() || m_verifying)
        return;
    const QString otp = code.trimmed();
    if (otp.isEmpty()) {
        ToastHelper::showError(u"Please enter OTP"_s);
        return;
    }
    startDetached(run(otp), u"BankVerifyController"_s);
}

QCoro::Task<void> BankVerifyController::run(QString code)
{
    // The guard sets m_verifying for the whole run. It is checked again after the wait, because
    // the scope may have closed or the session changed meanwhile.
    TaskGuard guard = m_tasks.start(m_verifying);
    if (!guard)
        co_return;
    // Empty operations (start() was given an object that is not the payments controller) end here
    // with a generic error.
    if (!m_ops.verifyBank) {
        ToastHelper::showError(u"Error"_s);
        co_return;
    }
    // The operation reads and tells the outcome; the sheet only follows it.
    auto request = m_ops.verifyBank(m_bankAccountId, code);
    const ActionOutcome outcome = co_await std::move(request);
    if (!guard)
        co_return;
    guard.release();
    // A refused or never-sent outcome emits nothing: the sheet stays open for another code, and
    // the operation has already shown its message.
    if (outcome.accepted())
        emit verified();
    else if (outcome.kind == ActionOutcome::Unknown) {
        // The code may have been taken: this sheet sends no more.
        m_tasks.close();
        emit unconfirmed();
    }
}
