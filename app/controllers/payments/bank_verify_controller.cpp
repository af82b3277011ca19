/*
 * Sends a bank account's one-time code through the operations found for a payments object, one
 * send at a time, and emits verified only when the send succeeded while the sheet stayed open and
 * the session unchanged. start must come first: it picks the operations and the account id that
 * verify uses.
 */
#include "controllers/payments/bank_verify_controller.h"

#include <QPointer>

#include "storage/session_scope.h"
#include "core/async.h"
#include "core/log.h"
#include "core/toast_helper.h"

using namespace Qt::StringLiterals;

BankVerifyController::BankVerifyController(QObject* parent) : QObject(parent) {}

void BankVerifyController::start(QObject* payments, const QString& bankAccountId)
{
    // Operations that report complete are kept across starts; otherwise they are looked up again
    // from payments.
    if (!m_ops.complete())
        m_ops = BankSheetOperations::of(payments);
    m_bankAccountId = bankAccountId;
    emit started();
}

void BankVerifyController::close()
{
    m_closed = true;
}

void BankVerifyController::verify(const QString& code)
{
    // A closed sheet or a send already running makes the press send nothing.
    if (m_closed || m_verifying)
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
    QPointer<BankVerifyController> self(this);
    const SessionScope scope;
    m_verifying = true;
    emit isVerifyingChanged();
    bool ok = false;
    try {
        if (m_ops.verifyBank)
            ok = co_await m_ops.verifyBank(m_bankAccountId, code);
        else
            ToastHelper::showError(u"Error"_s);
    } catch (const std::exception& e) {
        debugLog(u"BankVerifyController: the code could not be sent: "_s + QString::fromUtf8(e.what()));
    }
    // When the controller is gone nothing is touched; otherwise the flag drops even after a
    // failure.
    if (!self)
        co_return;
    m_verifying = false;
    emit isVerifyingChanged();
    if (ok && !m_closed && scope.current())
        emit verified();
}
