#include "api/payments_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "core/log.h"

#include <initializer_list>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

using Member = std::pair<const char*, std::optional<QString>>;

// `path` with each present, non-empty member appended in the given order.
QString withQuery(const QString& path, std::initializer_list<Member> members)
{
    ApiUrl url = ApiUrl::of(path);
    for (const auto& [key, value] : members) {
        if (value && !value->isEmpty())
            url.query(QString::fromLatin1(key), *value, QueryStyle::Raw);
    }
    return url;
}

QCoro::Task<Json> read(QString url)
{
    const ApiResponse response = co_await ApiClient::get(url);
    co_return PaymentsApi::_processRead(response);
}

QCoro::Task<ResultMap> postMap(QString url, Json body)
{
    co_return ResponseNormaliser::requireMap(
        PaymentsApi::_processResponse(co_await ApiClient::post(url, true, std::move(body))));
}

// A POST that only looks something up (it changes nothing).
QCoro::Task<ResultMap> postLookUp(QString url, Json body)
{
    co_return ResponseNormaliser::requireMap(
        PaymentsApi::_processResponse(co_await ApiClient::postRead(url, true, std::move(body))));
}

} // namespace

Json PaymentsApi::_processResponse(const ApiResponse& response)
{
    try {
        return parseJson(response);
    } catch (const ApiError& e) {
        // The reader's words are for the log; the caller says its own.
        debugLog(u"PaymentsApi: failed to parse response: "_s + e.message());
        Json failed = Json::object();
        failed["status"] = "error";
        return failed;
    }
}

Json PaymentsApi::_processRead(const ApiResponse& response)
{
    Json answer = _processResponse(response);
    if (response.statusCode >= 200 && response.statusCode <= 299)
        return answer;
    // Outside 2xx nothing of the body counts as data: an error envelope
    // (or the reader's parse failure) stays as it came; a "success" body,
    // a bare list or an object without a status becomes an error, with the
    // body's own message when it does not claim success.
    if (answer.is_object() && answer.value("status", Json()) == Json("error"))
        return answer;
    Json refused = Json::object();
    refused["status"] = "error";
    if (answer.is_object() && answer.value("status", Json()) != Json("success")) {
        const auto message = answer.find("message");
        if (message != answer.end() && message->is_string())
            refused["message"] = *message;
    }
    return refused;
}

QCoro::Task<Json> PaymentsApi::getWalletList(QString type, std::optional<QString> businessId)
{
    return read(withQuery(u"payments/wallet/list"_s, {{"business_id", businessId}, {"type", type}}));
}

QCoro::Task<Json> PaymentsApi::getWalletTransactions(QString currency, QString type, std::optional<QString> businessId)
{
    return read(withQuery(u"payments/wallet/transactions"_s,
                          {{"currency", currency}, {"business_id", businessId}, {"type", type}}));
}

QCoro::Task<Json> PaymentsApi::getWithdrawals(QString businessId, QString currency)
{
    return read(withQuery(u"payments/withdrawals"_s, {{"business_id", businessId}, {"currency", currency}}));
}

QCoro::Task<Json> PaymentsApi::getBanks(QString businessId, std::optional<QString> currency)
{
    return read(withQuery(u"payments/banks"_s, {{"currency", currency}, {"business_id", businessId}}));
}

QCoro::Task<Json> PaymentsApi::getSupportedTransferCountries(QString currency)
{
    return read(withQuery(u"payments/banks/supported-countries"_s, {{"currency", currency}}));
}

QCoro::Task<Json> PaymentsApi::getSupportedBanks(QString country)
{
    return read(ApiUrl::of(u"payments/banks/supported-list"_s).query(u"country"_s, country, QueryStyle::Raw));
}

QCoro::Task<Json> PaymentsApi::getWithdrawalFee(qint64 amountCents, QString currency)
{
    return read(ApiUrl::of(u"payments/withdrawals/fee"_s)
                    .query(u"amount_cents"_s, ApiUrl::numberText(amountCents), QueryStyle::Raw)
                    .query(u"currency"_s, currency, QueryStyle::Raw));
}

QCoro::Task<ResultMap> PaymentsApi::addBank(Json bankAccount)
{
    return postMap(ApiUrl::of(u"payments/banks/add"_s), std::move(bankAccount));
}

QCoro::Task<ResultMap> PaymentsApi::modifyBank(Json bankAccount)
{
    return postMap(ApiUrl::of(u"payments/banks/modify"_s), std::move(bankAccount));
}

QCoro::Task<ResultMap> PaymentsApi::verifyBank(QString bankAccountId, QString otp)
{
    Json body = Json::object();
    body["bank_account_id"] = bankAccountId.toStdString();
    body["otp"] = otp.toStdString();
    return postMap(ApiUrl::of(u"payments/banks/verify"_s), std::move(body));
}

QCoro::Task<ResultMap> PaymentsApi::resolveBank(QString accountNumber, QString bankCode)
{
    Json body = Json::object();
    body["account_number"] = accountNumber.toStdString();
    body["bank_code"] = bankCode.toStdString();
    return postLookUp(ApiUrl::of(u"payments/banks/resolve"_s), std::move(body));
}

QCoro::Task<ResultMap> PaymentsApi::requestWithdrawal(QString bankAccountId, qint64 amountCents)
{
    Json body = Json::object();
    body["bank_account_id"] = bankAccountId.toStdString();
    body["amount_cents"] = amountCents;
    const QString url = ApiUrl::of(u"payments/withdrawals"_s);
    auto post = ApiClient::post(url, true, std::move(body));
    const ApiResponse response = co_await std::move(post);
    ResultMap answer = ResponseNormaliser::requireMap(_processResponse(response));
    // A withdrawal counts only with a 2xx status: a "success" body under an
    // error status took no money.
    if (ResponseNormaliser::successWithout2xx(response, answer))
        co_return ResponseNormaliser::errorMap(u"Withdrawal failed"_s);
    co_return answer;
}

QCoro::Task<Json> PaymentsApi::payExistingOrder(QString orderId)
{
    Json body = Json::object();
    body["payment_gateway"] = "flutterwave";
    const QString url = ApiUrl::of(u"payments/orders/{}/pay"_s, {orderId});
    const ApiResponse response = co_await ApiClient::post(url, true, std::move(body));
    Json answer = _processResponse(response);
    // A payment counts only with a 2xx status: a "success" body under an
    // error status is no payment.
    if (ResponseNormaliser::successWithout2xx(response, answer))
        co_return ResponseNormaliser::errorMap(u"Failed to initialize payment"_s);
    co_return answer;
}
