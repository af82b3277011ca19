#pragma once
// Wallets and their transactions, payout bank accounts, withdrawals and
// the payment of an existing unpaid order. Answers go through
// _processResponse: the decoded value, or {"status":"error"} without a
// message for a body that is not JSON (the reader's error is logged, and
// the caller shows its own text). A read's answer counts only with a 2xx
// status (see _processRead). The resolution of an account name is a
// look-up sent as a POST: it changes nothing.
// The reads and payExistingOrder return any JSON value; the other
// postings return a map and fail with ApiError(TypeError) on other JSON.
// Amounts are integers in minor units.

#include "api/api_types.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class PaymentsApi {
public:
    PaymentsApi() = delete;

    // Query members are left out when absent or empty.
    static QCoro::Task<Json> getWalletList(QString type, std::optional<QString> businessId = std::nullopt);
    static QCoro::Task<Json> getWalletTransactions(QString currency, QString type,
                                                   std::optional<QString> businessId = std::nullopt);
    static QCoro::Task<Json> getWithdrawals(QString businessId, QString currency);
    static QCoro::Task<Json> getBanks(QString businessId, std::optional<QString> currency = std::nullopt);
    static QCoro::Task<Json> getSupportedTransferCountries(QString currency);
    // "country" is sent even when empty.
    static QCoro::Task<Json> getSupportedBanks(QString country);
    static QCoro::Task<Json> getWithdrawalFee(qint64 amountCents, QString currency);

    // The bank account map as the form built it. The backend e-mails a code
    // that verifyBank then sends.
    static QCoro::Task<ResultMap> addBank(Json bankAccount);
    static QCoro::Task<ResultMap> modifyBank(Json bankAccount);
    static QCoro::Task<ResultMap> verifyBank(QString bankAccountId, QString otp);
    // "data" carries "account_name".
    static QCoro::Task<ResultMap> resolveBank(QString accountNumber, QString bankCode);
    // A "success" body under a status outside 2xx is {"status":"error",
    // "message":"Withdrawal failed"}.
    static QCoro::Task<ResultMap> requestWithdrawal(QString bankAccountId, qint64 amountCents);
    // "data" carries "payment_link", or "completed" true when paid at once.
    static QCoro::Task<Json> payExistingOrder(QString orderId);

    static Json _processResponse(const ApiResponse& response);
    // The reads: _processResponse with a 2xx status; under any other status
    // an error envelope as it came, anything else {"status":"error"} (with
    // the body's "message" unless the body claims success).
    static Json _processRead(const ApiResponse& response);
};
