#include "controllers/business/sales_reps/sales_reps_controller.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "controllers/business/common/business_currency.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "helpers/money.h"
#include "helpers/outside_values.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {

const QString kWallet = u"wallet"_s;
const QString kManual = u"manual"_s;

using ApiAnswers::messageOr;

// The answer's "message" when it is a text, else empty.
QString messageOf(const Json& value)
{
    return value.is_object() ? jsonText(value, "message") : QString();
}

// A payout request's success rule: a 2xx whose body says "success".
bool succeeded(const ApiResponse& response)
{
    if (!is2xx(response))
        return false;
    try {
        return ApiAnswers::isSuccess(parseJson(response));
    } catch (const ApiError&) {
        return false;
    }
}

} // namespace

SalesRepsController::SalesRepsController(QObject* parent) : Controller(parent)
{
    // Amounts without their own currency follow the business's.
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this, [this] {
        if (m_listCurrency.isEmpty())
            emit currencyChanged();
    });
}

void SalesRepsController::onInit()
{
    startDetached(fetchSalesReps(), u"SalesRepsController"_s);
}

void SalesRepsController::onClose()
{
    m_tasks.close();
    endFlow();
}

void SalesRepsController::fetchAgain()
{
    startDetached(fetchSalesReps(), u"SalesRepsController"_s);
}

QString SalesRepsController::currency() const
{
    return m_listCurrency.isEmpty() ? BusinessCurrency::current() : m_listCurrency;
}

QString SalesRepsController::payoutProgress() const
{
    switch (m_stage) {
    case Stage::RequestingCode:
        return u"Requesting OTP..."_s;
    case Stage::Confirming:
        return u"Processing Payout..."_s;
    default:
        return {};
    }
}

QString SalesRepsController::walletCodeTitle() { return u"Confirm Payout"_s; }
QString SalesRepsController::walletCodeMessage()
{
    return u"An OTP has been sent to your admin email. Enter it to authorize the payout."_s;
}
QString SalesRepsController::manualCodeTitle() { return u"Manual Payout Permit"_s; }
QString SalesRepsController::manualCodeMessage()
{
    return u"Ask the sales rep to generate a 6-digit permit code from their portal and enter it below to confirm "
           "you have paid them in cash."_s;
}

void SalesRepsController::setLoadError(const QString& text)
{
    if (m_loadError == text)
        return;
    m_loadError = text;
    emit loadErrorChanged();
}

QCoro::Task<void> SalesRepsController::fetchSalesReps()
{
    TaskGuard guard = m_tasks.latest(m_fetches, m_fetching);
    if (!guard)
        co_return;
    QString error;
    std::optional<Json> list;
    QString listCurrency;
    try {
        const ApiResponse response = co_await ApiClient::get(ApiUrl::of(u"staff/sales-reps"_s));
        if (response.statusCode != 200) {
            error = u"Failed to load sales reps"_s;
        } else {
            const Json value = parseJson(response);
            if (!value.is_object())
                throw ApiError(ApiError::TypeError, u"the answer is not an object"_s);
            if (jsonText(value, "status") == u"success"_s) {
                const Json data = value.contains("data") ? value["data"] : Json();
                if (!data.is_null() && !data.is_array())
                    throw ApiError(ApiError::TypeError, u"\"data\" is not a list"_s);
                list = data.is_null() ? Json::array() : data;
                listCurrency = jsonText(value, "currency").trimmed();
            } else {
                error = messageOf(value);
                if (error.isEmpty())
                    error = u"Failed to load sales reps"_s;
            }
        }
    } catch (const std::exception& e) {
        debugLog(u"SalesRepsController: the sales reps could not be loaded: "_s + QString::fromUtf8(e.what()));
        error = u"An error occurred while loading sales reps"_s;
    }
    if (!guard)
        co_return;
    if (list) {
        QVariantList reps;
        for (const QVariant& entry : toVariant(*list).toList())
            if (entry.typeId() == QMetaType::QVariantMap)
                reps.append(entry);
        m_salesReps = reps;
        emit salesRepsChanged();
        if (!listCurrency.isEmpty() && listCurrency != m_listCurrency) {
            m_listCurrency = listCurrency;
            emit currencyChanged();
        }
    } else {
        // The list keeps what it had.
        ToastHelper::showError(error);
    }
    setLoadError(error);
}

QCoro::Task<bool> SalesRepsController::requestPayoutOtp(QString repId)
{
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return false;
    auto request = ApiClient::post(ApiUrl::of(u"staff/{}/payout/request-otp"_s, {repId}), true);
    auto acting = runAction<ApiResponse>(guard, std::move(request), succeeded);
    const ActionOutcome done = co_await std::move(acting);
    // A success shows the answer's own words when it has some. Asking for a
    // code again does no harm: an answer that could not be read is an error
    // like any other.
    const QString failed = u"An error occurred while requesting OTP"_s;
    tell(done, {messageOr(done.answer, u"OTP sent successfully"_s), u"Failed to send OTP"_s, failed, failed});
    co_return done.accepted();
}

QCoro::Task<bool> SalesRepsController::confirmPayout(QString repId, QString code, QString method)
{
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return false;
    Json body = Json::object();
    // The code goes into this request and nowhere else.
    body["otp"] = code.toStdString();
    body["method"] = method.toStdString();
    auto request = ApiClient::post(ApiUrl::of(u"staff/{}/payout/confirm"_s, {repId}), true, std::move(body));
    auto acting = runAction<ApiResponse>(guard, std::move(request), succeeded);
    const ActionOutcome done = co_await std::move(acting);
    tell(done, {messageOr(done.answer, u"Payout successful"_s), u"Failed to process payout"_s,
                u"An error occurred during payout confirmation."_s,
                u"Could not confirm the payout. Check the rep's unpaid commission before trying again."_s});
    // Paid, or perhaps paid (the answer lost): the list as the backend holds
    // it now is shown, and the code is not sent again.
    if (done.mayHaveActed()) {
        auto reread = fetchSalesReps();
        co_await std::move(reread);
    }
    co_return done.accepted();
}

void SalesRepsController::setStage(Stage stage)
{
    if (m_stage == stage)
        return;
    m_stage = stage;
    emit payoutChanged();
}

void SalesRepsController::endFlow()
{
    // A task of the flow that ends holds no longer.
    { TaskGuard ended = m_tasks.latest(m_flows, SessionBound::Any); }
    m_payoutMethod.clear();
    setStage(Stage::None);
}

bool SalesRepsController::beginPayout(const QString& repId)
{
    if (m_tasks.isClosed() || m_stage != Stage::None || repId.isEmpty())
        return false;
    // The page is the administrator's; the backend checks the right itself.
    if (SessionManager::getUserRole() != u"ADMIN"_s) {
        ToastHelper::showError(u"Only an administrator can pay sales reps"_s);
        return false;
    }
    m_payoutRepId = repId;
    setStage(Stage::ChoosingMethod);
    return true;
}

void SalesRepsController::chooseWallet()
{
    if (m_stage != Stage::ChoosingMethod)
        return;
    m_payoutMethod = kWallet;
    setStage(Stage::RequestingCode);
    startDetached(walletFlow(m_payoutRepId), u"SalesRepsController"_s);
}

void SalesRepsController::chooseManual()
{
    if (m_stage != Stage::ChoosingMethod)
        return;
    // Nothing is asked of the backend before the permit code.
    m_payoutMethod = kManual;
    setStage(Stage::EnteringCode);
    emit codeEntryRequested(manualCodeTitle(), manualCodeMessage());
}

QCoro::Task<void> SalesRepsController::walletFlow(QString repId)
{
    // The flow's own state is tidied whatever the session: the request
    // itself belongs to its session, and gives false once it changed.
    TaskGuard guard = m_tasks.latest(m_flows, SessionBound::Any);
    if (!guard)
        co_return;
    auto request = requestPayoutOtp(repId);
    const bool sent = co_await std::move(request);
    if (!guard)
        co_return;
    if (!sent || !guard.sameSession()) {
        endFlow();
        co_return;
    }
    setStage(Stage::EnteringCode);
    emit codeEntryRequested(walletCodeTitle(), walletCodeMessage());
}

void SalesRepsController::submitCode(const QString& code)
{
    if (m_stage != Stage::EnteringCode)
        return;
    setStage(Stage::Confirming);
    startDetached(confirmFlow(m_payoutRepId, code, m_payoutMethod), u"SalesRepsController"_s);
}

QCoro::Task<void> SalesRepsController::confirmFlow(QString repId, QString code, QString method)
{
    // Whatever came of the payout (the session may have changed meanwhile:
    // the request then shows nothing), the flow is over.
    TaskGuard guard = m_tasks.latest(m_flows, SessionBound::Any);
    if (!guard)
        co_return;
    auto confirmation = confirmPayout(std::move(repId), std::move(code), std::move(method));
    co_await std::move(confirmation);
    if (guard)
        endFlow();
}

void SalesRepsController::cancelPayout()
{
    // A dialog closing while its request runs does not end the flow: the
    // request's answer does.
    if (m_stage == Stage::ChoosingMethod || m_stage == Stage::EnteringCode)
        endFlow();
}

QVariantMap SalesRepsController::card(const QVariantMap& rep, const QString& currency)
{
    const auto text = [&rep](const char* key) {
        const QVariant v = rep.value(QLatin1String(key));
        return v.isValid() && !v.isNull() ? v.toString() : QString();
    };
    const QString name = rep.contains(u"user_name"_s) && !rep.value(u"user_name"_s).isNull() ? text("user_name")
                                                                                             : u"Unknown"_s;
    const QString trimmed = name.trimmed();
    const QString code = rep.contains(u"affiliate_code"_s) && !rep.value(u"affiliate_code"_s).isNull()
                             ? text("affiliate_code")
                             : u"No Code"_s;
    // None named is none; one that is not an amount is unavailable (no
    // payout is offered on it).
    const QVariant given = rep.value(u"unpaid_commission"_s);
    const std::optional<qint64> unpaid
        = given.isValid() && !given.isNull() ? Outside::wholeAmount(given) : std::optional<qint64>(0);
    QString cur = text("currency").trimmed();
    if (cur.isEmpty())
        cur = currency;
    return {
        {u"id"_s, text("id")},
        {u"name"_s, name},
        {u"initial"_s, trimmed.isEmpty() ? u"?"_s : trimmed.left(1).toUpper()},
        {u"email"_s, text("user_email")},
        {u"code"_s, code},
        {u"active"_s, rep.value(u"is_active"_s).toBool()},
        {u"unpaid"_s, unpaid.value_or(0)},
        {u"amountText"_s, !unpaid        ? CurrencyFormatter::unavailableText()
                          : cur.isEmpty() ? u"—"_s
                                          : CurrencyFormatter::formatPrice(cur, Money::toMajor(*unpaid))},
        {u"canPay"_s, unpaid.value_or(0) > 0},
    };
}
