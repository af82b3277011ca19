#include "controllers/marketplace/marketplace_checkout_controller.h"

#include "controllers/common/web_pages.h"
#include "api/api_answers.h"
#include "api/business_api.h"
#include "api/marketplace_api.h"
#include "api/response_normaliser.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/text_field_controller.h"
#include "core/currency_formatter.h"
#include "core/toast_helper.h"
#include "core/shell.h"
#include "helpers/outside_values.h"
#include "services/cart_service.h"
#include "storage/session_manager.h"

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Its quick messages stay 2 seconds.
constexpr MessageLook kQuick{.durationMs = 2000};
// The result of a checkout whose session ended meanwhile (never shown).
const QString kSessionEnded = QStringLiteral("The session has ended");
// The result of a checkout whose page closed meanwhile (never shown).
const QString kCheckoutClosed = QStringLiteral("Checkout closed");
// The result of a checkout started while one runs (the button is disabled
// then; never shown).
const QString kAlreadyPlacing = QStringLiteral("An order is being placed");
// The placement's answer was lost after sending: the order may exist.
const QString kOrderUnconfirmed = QStringLiteral("Could not confirm the order. Check your orders before placing it again.");
// The verification's answer was lost after sending: the payment may have
// been confirmed.
const QString kPaymentUnconfirmed = QStringLiteral("Could not confirm the payment. Check your orders before paying again.");

// How a placement and a verification without a readable answer are told
// (a refusal is the answer itself).
const ActionTexts kPlacementTexts{{}, u"Checkout failed"_s,
                                  u"Could not place the order. Check your connection and try again."_s,
                                  kOrderUnconfirmed};
const ActionTexts kVerificationTexts{{}, u"Verification failed"_s,
                                     u"Could not verify the payment. Check your connection and try again."_s,
                                     kPaymentUnconfirmed};

// Verifications outlive the checkout page, not their session.
TaskScope& verifications()
{
    static TaskScope scope;
    return scope;
}

// The placed order's id: "order_id", else "id", of the answer's "data".
QString placedOrderId(const Json& placement)
{
    const Json* data = ApiAnswers::dataOf(placement);
    if (!data)
        return {};
    const QString id = jsonText(*data, "order_id");
    return id.isEmpty() ? jsonText(*data, "id") : id;
}

bool isSuccess(const Json& answer)
{
    return answer.is_object() && answer.value("status", Json()) == Json("success");
}

// The amounts of a fee calculation and of each store's breakdown.
constexpr const char* kAmountKeys[] = {"subtotal", "business_vat", "service_fee", "payment_gateway_fee", "service_vat",
                                       "total_amount"};

// The first member of a fee calculation that is not an amount (absent or
// null counts as none, except the grand total), or nothing.
std::optional<QString> refusedAmount(const Json& summary)
{
    if (Outside::isAbsent(Outside::memberOf(summary, "total_amount")))
        return u"\"total_amount\" is missing"_s;
    const auto check = [](const Json& object) -> std::optional<QString> {
        for (const char* key : kAmountKeys) {
            const Json* v = Outside::memberOf(object, key);
            if (!Outside::isAbsent(v) && !Outside::amount(*v))
                return u"\"%1\" is not an amount"_s.arg(QLatin1String(key));
        }
        return std::nullopt;
    };
    if (auto refused = check(summary))
        return refused;
    const Json* breakdowns = Outside::memberOf(summary, "business_breakdowns");
    if (breakdowns && breakdowns->is_array())
        for (const Json& entry : *breakdowns)
            if (auto refused = check(entry))
                return u"a store's "_s + *refused;
    return std::nullopt;
}

// An amount of a fee calculation already checked, in major units.
double majorOf(const Json& object, const char* key)
{
    const Json* v = Outside::memberOf(object, key);
    return Outside::isAbsent(v) ? 0.0 : Outside::amount(*v).value_or(0.0) / 100.0;
}

// Minor units, halves away from zero.
qint64 roundCents(double cents)
{
    return qint64(std::llround(cents));
}
} // namespace

MarketplaceCheckoutController::MarketplaceCheckoutController(QObject* parent)
    : Controller(parent), m_cart(CartService::instance())
{
    // First of all `changed`'s receivers (the cart's change comes through
    // it), so that none reads a value built before the change.
    connect(this, &MarketplaceCheckoutController::changed, this, [this] {
        m_voucherCodesMap.reset();
        m_affiliateCodesMap.reset();
        m_lockedAffiliatesMap.reset();
        m_feeSummaryMap.reset();
        m_groups->setEntries(m_cart ? m_cart->groupsWithCurrency(m_checkoutCurrency) : QVariantList());
    });
    connect(m_cart, &CartService::changed, this, &MarketplaceCheckoutController::changed);
    m_groups->setEntries(m_cart ? m_cart->groupsWithCurrency(m_checkoutCurrency) : QVariantList());
}

void MarketplaceCheckoutController::onInit()
{
    const QString userCurrency = SessionManager::getUserCurrency();
    if (!userCurrency.isEmpty())
        m_checkoutCurrency = userCurrency;
    for (const auto& group : m_cart->itemsByBusiness()) {
        const QString businessId = group.first;
        const std::optional<QString> code = SessionManager::getActiveAffiliateForBusiness(businessId);
        if (code && !code->isEmpty()) {
            m_affiliateCodes.insert(businessId, *code);
            m_lockedAffiliates.insert(businessId, true);
            getAffiliateController(businessId)->setText(*code);
        }
    }
    emit changed();
    startDetached(fetchSupportedCurrencies(), u"MarketplaceCheckoutController"_s);
    startCalculation();
    startDetached(readOrdersAgain(), u"MarketplaceCheckoutController"_s);
}

void MarketplaceCheckoutController::onClose()
{
    // Answers still under way are dropped by their guards.
    m_tasks.close();
    emit closing();
}

// --- reading the state --------------------------------------------------

double MarketplaceCheckoutController::amount(const char* key) const
{
    return majorOf(m_feeSummary, key);
}

QString MarketplaceCheckoutController::totalsUnavailableText()
{
    return u"The totals could not be read, so the order cannot be placed. Please try again later."_s;
}

void MarketplaceCheckoutController::setFeeSummary(Json summary)
{
    m_totalsUnavailable = false;
    if (!summary.empty()) {
        if (const auto refused = refusedAmount(summary)) {
            // Nothing of it is shown or sent: its other amounts may be as wrong.
            debugLog(u"Checkout: the fee calculation was refused: "_s + *refused);
            summary = Json::object();
            m_totalsUnavailable = true;
        }
    }
    m_feeSummary = std::move(summary);
    emit changed();
}

QVariantList MarketplaceCheckoutController::businessBreakdowns() const
{
    const auto it = m_feeSummary.find("business_breakdowns");
    return it != m_feeSummary.end() && it->is_array() ? toVariant(*it).toList() : QVariantList();
}

QVariantMap MarketplaceCheckoutController::breakdownFor(const QString& businessId) const
{
    const auto it = m_feeSummary.find("business_breakdowns");
    if (it == m_feeSummary.end() || !it->is_array())
        return {};
    for (const Json& entry : *it) {
        if (!entry.is_object())
            continue;
        const Json id = entry.value("business_id", Json());
        const QString text = id.is_string() ? QString::fromStdString(id.get<std::string>())
            : id.is_number_integer()       ? QString::fromStdString(id.dump())
                                           : QString();
        if (text != businessId)
            continue;
        QVariantMap out;
        for (const char* key : kAmountKeys)
            out.insert(QLatin1String(key), majorOf(entry, key));
        return out;
    }
    return {};
}

QString MarketplaceCheckoutController::formatMoney(double amount) const
{
    return CurrencyFormatter::formatPrice(m_checkoutCurrency, amount);
}

namespace {
template<typename V>
QVariantMap toMap(const QHash<QString, V>& hash)
{
    QVariantMap out;
    for (auto it = hash.begin(); it != hash.end(); ++it)
        out.insert(it.key(), it.value());
    return out;
}
} // namespace

QVariantMap MarketplaceCheckoutController::voucherCodesVariant() const
{
    return m_voucherCodesMap.get([this] { return toMap(m_voucherCodes); });
}
QVariantMap MarketplaceCheckoutController::affiliateCodesVariant() const
{
    return m_affiliateCodesMap.get([this] { return toMap(m_affiliateCodes); });
}
QVariantMap MarketplaceCheckoutController::lockedAffiliatesVariant() const
{
    return m_lockedAffiliatesMap.get([this] { return toMap(m_lockedAffiliates); });
}
QVariantMap MarketplaceCheckoutController::feeSummaryVariant() const
{
    return m_feeSummaryMap.get([this] { return toVariant(m_feeSummary).toMap(); });
}

Json MarketplaceCheckoutController::checkoutBody() const
{
    Json body = Json::object();
    body["checkout_currency"] = m_checkoutCurrency.toStdString();
    body["payment_gateway"] = m_paymentGateway.toStdString();
    Json items = Json::array();
    if (m_cart) {
        for (const MarketplaceCartItem& line : m_cart->items()) {
            Json item = Json::object();
            const QString listingId = line.listingId();
            item["listing_id"] = listingId.isEmpty() ? Json() : Json(listingId.toStdString());
            item["business_id"] = line.businessId.toStdString();
            item["quantity"] = line.quantity;
            item["price"] = roundCents(line.rawPriceCents());
            if (!line.quoteId().isEmpty())
                item["quote_id"] = fromVariant(line.listing.value(u"quote_id"_s));
            if (!line.packageName().isEmpty())
                item["selected_package_name"] = line.packageName().toStdString();
            const QString affiliate = m_affiliateCodes.value(line.businessId);
            if (!affiliate.isEmpty())
                item["affiliate_code"] = affiliate.toStdString();
            items.push_back(std::move(item));
        }
    }
    body["cart_items"] = std::move(items);
    // In the order the businesses occur in the cart.
    Json vouchers = Json::object();
    if (m_cart)
        for (const auto& group : m_cart->itemsByBusiness())
            if (!m_voucherCodes.value(group.first).isEmpty())
                vouchers[group.first.toStdString()] = m_voucherCodes.value(group.first).toStdString();
    if (!vouchers.empty())
        body["applied_vouchers"] = std::move(vouchers);
    return body;
}

// --- choices --------------------------------------------------------------

void MarketplaceCheckoutController::setCheckoutCurrency(const QString& code)
{
    m_checkoutCurrency = code;
    emit changed();
    startCalculation();
}

void MarketplaceCheckoutController::setPaymentGateway(const QString& gateway)
{
    if (gateway != u"flutterwave"_s && gateway != u"wallet"_s)
        return;
    m_paymentGateway = gateway;
    emit changed();
    startCalculation();
}

void MarketplaceCheckoutController::applyVoucher(const QString& businessId, const QString& text)
{
    const QString code = text.trimmed().toUpper();
    if (code.isEmpty())
        return;
    m_voucherCodes.insert(businessId, code);
    emit changed();
    ToastHelper::show(MessageKind::Success, u"Success"_s, u"Voucher added."_s, kQuick);
    startCalculation();
}

void MarketplaceCheckoutController::removeVoucher(const QString& businessId)
{
    m_voucherCodes.remove(businessId);
    emit changed();
    startCalculation();
}

void MarketplaceCheckoutController::applyAffiliate(const QString& businessId, const QString& text)
{
    const QString code = text.trimmed().toUpper();
    if (code.isEmpty())
        return;
    // A locked referral stays as it is.
    if (m_lockedAffiliates.value(businessId))
        return;
    m_affiliateCodes.insert(businessId, code);
    emit changed();
    ToastHelper::show(MessageKind::Success, u"Success"_s, u"Affiliate code added."_s, kQuick);
    startCalculation();
}

void MarketplaceCheckoutController::removeAffiliate(const QString& businessId)
{
    if (m_lockedAffiliates.value(businessId)) {
        ToastHelper::show(MessageKind::Warning, u"Referral Applied"_s, u"Referral affiliate code cannot be removed."_s,
                          kQuick);
        return;
    }
    m_affiliateCodes.remove(businessId);
    emit changed();
    startCalculation();
}

TextFieldController* MarketplaceCheckoutController::getVoucherController(const QString& businessId)
{
    auto*& field = m_voucherInputs[businessId];
    if (!field)
        field = new TextFieldController(this);
    return field;
}

TextFieldController* MarketplaceCheckoutController::getAffiliateController(const QString& businessId)
{
    auto*& field = m_affiliateInputs[businessId];
    if (!field)
        field = new TextFieldController(this);
    return field;
}

// --- requests ---------------------------------------------------------------

QCoro::Task<void> MarketplaceCheckoutController::fetchSupportedCurrencies()
{
    // The currencies are the same for anyone (a visitor who signs in here
    // comes back to this page).
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    try {
        const ResultMap answer = co_await BusinessApi::getCurrencies();
        if (!guard)
            co_return;
        if (!isSuccess(answer) || !answer.contains("data") || !answer["data"].is_array())
            co_return;
        QStringList codes;
        for (const Json& entry : answer["data"]) {
            if (!entry.is_object() || !entry.contains("code"))
                continue;
            const Json& code = entry["code"];
            if (code.is_string())
                codes << QString::fromStdString(code.get<std::string>());
            else if (!code.is_null())
                codes << QString::fromStdString(code.dump());
        }
        if (codes.isEmpty())
            co_return;
        m_supportedCurrencies = codes;
        const bool changeCurrency = !codes.contains(m_checkoutCurrency);
        if (changeCurrency)
            m_checkoutCurrency = codes.first();
        emit changed();
        if (changeCurrency)
            startCalculation();
    } catch (const std::exception& e) {
        debugLog(u"Failed to fetch supported currencies: "_s + QString::fromUtf8(e.what()));
    }
}

void MarketplaceCheckoutController::startCalculation()
{
    startDetached(calculateCart(), u"MarketplaceCheckoutController"_s);
}

QCoro::Task<void> MarketplaceCheckoutController::calculateCart()
{
    if (!m_cart || m_cart->isEmpty() || m_checkoutCurrency.isEmpty()) {
        // Drops a calculation under way; its busy state goes with it.
        m_tasks.supersede(m_calculations, m_isCalculating);
        setFeeSummary(Json::object());
        co_return;
    }
    // The fees are the same for anyone: a visitor sees them too, and keeps
    // them when signing in here.
    TaskGuard guard = m_tasks.latest(m_calculations, m_isCalculating, SessionBound::Any);
    ResultMap answer;
    bool answered = true;
    try {
        auto task = MarketplaceApi::calculateCheckoutFees(checkoutBody());
        answer = co_await std::move(task);
    } catch (const std::exception& e) {
        debugLog(u"MarketplaceCheckoutController error: fee calculation failed: "_s + QString::fromUtf8(e.what()));
        answered = false;
    }
    // Only the latest calculation's answer counts.
    if (!guard)
        co_return;
    guard.release();
    if (answered && isSuccess(answer) && answer.contains("data") && answer["data"].is_object()) {
        setFeeSummary(answer["data"]);
        if (m_totalsUnavailable)
            ToastHelper::show(MessageKind::Error, u"Calculation Error"_s, totalsUnavailableText(), kQuick);
        co_return;
    }
    setFeeSummary(Json::object());
    const QString message = answered ? jsonText(answer, "message") : QString();
    ToastHelper::show(MessageKind::Error, u"Calculation Error"_s,
                      message.isEmpty() ? u"Failed to calculate totals. Please try again."_s : message, kQuick);
}

void MarketplaceCheckoutController::placeOrder()
{
    if (m_totalsUnavailable) {
        ToastHelper::showError(totalsUnavailableText());
        return;
    }
    if (!canPlaceOrder())
        return;
    startDetached(runPlaceOrder(), u"MarketplaceCheckoutController"_s);
}

QCoro::Task<void> MarketplaceCheckoutController::runPlaceOrder()
{
    TaskGuard guard = m_tasks.start(m_checkoutRunning);
    if (!guard)
        co_return;
    if (!SessionManager::isLoggedIn()) {
        // A visitor signs in first and comes back to this page.
        auto task = Navigator::instance()->push(u"/login"_s, {{u"return_after_sign_in"_s, true}});
        co_await std::move(task);
        if (!guard.ownerAlive() || !SessionManager::isLoggedIn())
            co_return;
        // The order belongs to the session this sign-in began.
        guard.adoptSession();
    }
    auto task = processCheckout();
    const ResultMap result = co_await std::move(task);
    // Closed, or the session ended or changed meanwhile: its result is not
    // shown.
    if (!guard)
        co_return;
    guard.release();
    if (isSuccess(result)) {
        const auto data = result.find("data");
        emit orderSucceeded(data != result.end() && data->is_object() ? toVariant(*data).toMap() : QVariantMap());
        co_return;
    }
    const QString message = jsonText(result, "message");
    ToastHelper::showError(message.isEmpty() ? u"Checkout failed"_s : message);
}

QCoro::Task<ResultMap> MarketplaceCheckoutController::processCheckout()
{
    // The order belongs to the session it is placed in: once that session
    // has ended or changed, nothing more is stored, opened or verified.
    TaskGuard guard = m_tasks.start();
    const auto dropped = [&guard] {
        return ResponseNormaliser::errorMap(guard.ownerAlive() ? kSessionEnded : kCheckoutClosed);
    };
    if (m_feeSummary.empty()) {
        auto task = calculateCart();
        co_await std::move(task);
        if (!guard)
            co_return dropped();
        if (m_totalsUnavailable)
            co_return ResponseNormaliser::errorMap(totalsUnavailableText());
        if (m_feeSummary.empty())
            co_return ResponseNormaliser::errorMap(u"Calculation error. Please try again."_s);
    }
    TaskGuard placing = m_tasks.start(m_isPlacingOrder);
    if (!placing)
        co_return ResponseNormaliser::errorMap(kAlreadyPlacing);
    ResultMap result;
    try {
        const Json body = checkoutBody();
        ResultMap placement;
        // Only the user who placed it resumes an order.
        const auto pending = m_cart ? m_cart->pendingOrderOfCurrentUser() : std::nullopt;
        if (pending && pending->body == body && pending->unconfirmed) {
            // The order may exist, or be paid already: it is neither placed
            // nor paid again for the same cart and choices.
            co_return ResponseNormaliser::errorMap(pending->answer.empty() ? kOrderUnconfirmed : kPaymentUnconfirmed);
        }
        if (pending && pending->body == body) {
            // The order was placed already and its payment left unfinished:
            // the same order, the same payment link.
            debugLog(u"Checkout: resuming the order placed before"_s);
            placement = pending->answer;
        } else {
            auto task = MarketplaceApi::checkout(body);
            auto placedTask = runAction<ResultMap>(guard, std::move(task));
            const ActionOutcome placed = co_await std::move(placedTask);
            if (placed.dropped())
                co_return dropped();
            if (placed.kind == ActionOutcome::Unknown || placed.kind == ActionOutcome::NeverSent) {
                if (placed.kind == ActionOutcome::Unknown) {
                    // The order may have been placed: it is not placed again
                    // for this cart and these choices (there is no payment
                    // link to resume with, nor an id to read it by).
                    m_cart->setPendingOrder(body, Json::object(), true);
                    emit changed();
                    startDetached(readOrdersAgain(), u"MarketplaceCheckoutController"_s);
                }
                co_return ResponseNormaliser::errorMap(outcomeText(placed, kPlacementTexts));
            }
            placement = placed.answer;
        }
        if (placement.is_object() && placement.value("code", Json()) == Json("EMAIL_NOT_VERIFIED")) {
            Shell::showDialog(QUrl(u"qrc:/activities/marketplace/EmailVerificationDialog.qml"_s));
            result = placement;
        } else if (isSuccess(placement)) {
            const auto data = placement.find("data");
            const bool hasLink = data != placement.end() && data->is_object() && data->contains("payment_link");
            if (!hasLink) {
                m_cart->clearCart();
                result = placement;
            } else {
                const Json& link = (*data)["payment_link"];
                if (!link.is_string())
                    throw ApiError(ApiError::TypeError, u"Invalid payment link"_s);
                m_cart->setPendingOrder(body, placement);
                auto task = payAndVerify(QString::fromStdString(link.get<std::string>()), body, placement, guard);
                result = co_await std::move(task);
                if (!guard.ownerAlive())
                    co_return result;
            }
        } else {
            result = placement;
        }
    } catch (const std::exception& e) {
        // Only the program's own failures come here (a payment link that is
        // not a text); the answers are read by runAction.
        debugLog(u"Checkout error: "_s + QString::fromUtf8(e.what()));
        result = ResponseNormaliser::errorMap(QString::fromUtf8(e.what()));
    }
    co_return result;
}

QCoro::Task<ResultMap> MarketplaceCheckoutController::payAndVerify(QString paymentLink, Json body, ResultMap placement,
                                                                   TaskGuard& guard)
{
    auto page = PaymentWebviewActivity::push(paymentLink, paymentTitle(), paymentCallback());
    const std::optional<QString> transactionId = co_await std::move(page);
    // Another session does not verify (or empty the cart for) this one's
    // payment. A payment made goes on to its verification even when the
    // checkout page has gone meanwhile: only the session is asked.
    if (!guard.sameSession())
        co_return ResponseNormaliser::errorMap(kSessionEnded);
    if (!transactionId)
        co_return ResponseNormaliser::errorMap(u"Payment was cancelled or failed."_s);
    // The verification goes on after the page closed: a guard of the
    // session alone (the current one, the placement's as asked above).
    TaskGuard verifying = verifications().start();
    auto task = MarketplaceApi::verifyCheckout(*transactionId);
    auto verifiedTask = runAction<ResultMap>(verifying, std::move(task));
    const ActionOutcome verified = co_await std::move(verifiedTask);
    if (!guard.sameSession() || verified.dropped())
        co_return ResponseNormaliser::errorMap(kSessionEnded);
    if (verified.accepted()) {
        if (CartService* cart = CartService::instance())
            cart->clearCart();
        co_return placement;
    }
    if (verified.kind == ActionOutcome::Refused)
        co_return verified.answer;
    if (verified.kind == ActionOutcome::NeverSent)
        co_return ResponseNormaliser::errorMap(outcomeText(verified, kVerificationTexts));
    // The payment may have been confirmed: the order as the backend holds
    // it now tells.
    const QString orderId = placedOrderId(placement);
    if (!orderId.isEmpty()) {
        auto read = orderPaid(orderId);
        const std::optional<bool> paid = co_await std::move(read);
        if (!guard.sameSession())
            co_return ResponseNormaliser::errorMap(kSessionEnded);
        if (paid && *paid) {
            if (CartService* cart = CartService::instance())
                cart->clearCart();
            co_return placement;
        }
    }
    // Not known to be paid: the payment page is not offered again for this
    // order (a second payment), until the shopper has checked the orders.
    if (CartService* cart = CartService::instance())
        cart->setPendingOrder(body, placement, true);
    if (guard.ownerAlive())
        emit changed();
    co_return ResponseNormaliser::errorMap(outcomeText(verified, kVerificationTexts));
}

QCoro::Task<std::optional<bool>> MarketplaceCheckoutController::orderPaid(QString orderId)
{
    try {
        auto request = MarketplaceApi::getOrderDetail(orderId);
        const ResultMap answer = co_await std::move(request);
        const Json* data = ApiAnswers::dataOf(answer);
        if (!isSuccess(answer) || !data)
            co_return std::nullopt;
        co_return jsonText(*data, "status").toUpper() == u"PAID"_s;
    } catch (const std::exception& e) {
        debugLog(u"Checkout: the order could not be read again: "_s + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

bool MarketplaceCheckoutController::canPlaceAgainOnceRead() const
{
    // A placement (not a payment's verification: that order exists) of this
    // cart whose answer was lost.
    const auto pending = m_cart ? m_cart->pendingOrderOfCurrentUser() : std::nullopt;
    return pending && pending->unconfirmed && pending->answer.empty() && pending->body == checkoutBody();
}

bool MarketplaceCheckoutController::canPlaceAgain() const
{
    return canPlaceAgainOnceRead() && m_ordersReadFor && *m_ordersReadFor == checkoutBody() && !m_isCalculating
           && !m_isPlacingOrder && !m_checkoutRunning;
}

void MarketplaceCheckoutController::placeOrderAgain()
{
    if (!canPlaceAgain())
        return;
    // The shopper has been told it may make a second order: a new placement,
    // sent once (the press starts it at once, and a second finds it running).
    m_ordersReadFor.reset();
    m_cart->clearPendingOrder();
    placeOrder();
}

QCoro::Task<void> MarketplaceCheckoutController::readOrdersAgain()
{
    // Only after a placement of this user whose answer was lost.
    const auto pending = m_cart ? m_cart->pendingOrderOfCurrentUser() : std::nullopt;
    if (!pending || !pending->unconfirmed || !pending->answer.empty())
        co_return;
    const Json body = pending->body;
    TaskGuard guard = m_tasks.start();
    if (!guard)
        co_return;
    try {
        auto read = MarketplaceApi::getMySubOrders(1, QString());
        const ResultMap answer = co_await std::move(read);
        if (!guard || !ApiAnswers::isSuccess(answer))
            co_return;
    } catch (const std::exception& e) {
        if (guard)
            debugLog(u"Checkout: the orders could not be read again: "_s + QString::fromUtf8(e.what()));
        co_return;
    }
    m_ordersReadFor = body;
    emit changed();
}

bool MarketplaceCheckoutController::orderUnconfirmed() const
{
    const auto pending = m_cart ? m_cart->pendingOrderOfCurrentUser() : std::nullopt;
    return pending && pending->unconfirmed && pending->body == checkoutBody();
}
