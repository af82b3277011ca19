/*
 * Loads and holds the business's payments page: wallets, bank accounts, wallet activity,
 * withdrawals, currencies and identity status, and sends bank and withdrawal changes. fetchData
 * starts the loads together; selecting a wallet reloads banks and activity for its currency. A
 * generation per list and a selection counter let only the latest answer, for the wallet still
 * selected, be written. Answers are dropped after onClose, after deletion, or when the session
 * changed. The bank and withdrawal requests share one submitting counter; the payout permit lives
 * in a child controller whose two signals are forwarded as permitChanged.
 */
#include "controllers/payments/payments_controller.h"

#include <QUrl>

#include "api/api_answers.h"
#include "api/business_api.h"
#include "api/kyc_api.h"
#include "api/payments_api.h"
#include "controllers/business/business_currency.h"
#include "controllers/business/business_home_controller.h"
#include "storage/session_scope.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "helpers/date_text.h"
#include "helpers/money.h"
#include "models/wallet_record.h"
#include "my_app.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {

const QString kWhat = u"PaymentsController"_s;
const QString kBusiness = u"business"_s;
// Compared against both the user's identity status and a bank account's status.
const QString kVerified = u"VERIFIED"_s;
// Shown by showAccountDialog; when it cannot be shown, its message goes to an error toast instead.
const char* const kAccountDialog = "qrc:/activities/business/EmailVerificationDialog.qml";

using ApiAnswers::isSuccess;

// The answer's "data" as a list of records, when it is one: a list whose
// every entry is an object. Nothing otherwise (the list then stays).
std::optional<QVariantList> recordsOf(const Json& answer)
{
    if (!isSuccess(answer))
        return std::nullopt;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array())
        return std::nullopt;
    QVariantList out;
    for (const Json& entry : *data) {
        // One non-object entry rejects the whole answer: a data list of [{...}, 5] gives nothing
        // rather than a one-record list.
        if (!entry.is_object())
            return std::nullopt;
        out.append(toVariant(entry));
    }
    return out;
}

QString messageOf(const Json& answer)
{
    // Empty for a non-object answer, so callers fall back to their own default text.
    return answer.is_object() ? jsonText(answer, "message") : QString();
}

// A wallet's balance in minor units (read by the wallet record's reader),
// else `otherwise` when it gives none.
qint64 walletBalanceOf(const QVariantMap& wallet, qint64 otherwise)
{
    return WalletRecord::givenBalanceMinor(wallet).value_or(otherwise);
}

} // namespace

PaymentsController::PaymentsController(QObject* parent)
    : Controller(parent), m_permit(new PayoutPermitController(this))
{
    // Both the permit and its generating flag reach QML through the one permitChanged signal.
    connect(m_permit, &PayoutPermitController::permitChanged, this, &PaymentsController::permitChanged);
    connect(m_permit, &PayoutPermitController::isGeneratingPermitChanged, this, &PaymentsController::permitChanged);
}

PaymentsController::~PaymentsController() = default;

void PaymentsController::onInit()
{
    startDetached(fetchData(), kWhat);
}

void PaymentsController::onClose()
{
    // Set before the permit closes; every pending load and request checks it after its wait and
    // then writes nothing.
    m_closed = true;
    m_permit->onClose();
}

QString PaymentsController::identityDialogTitle() { return u"User KYC Verification Required"_s; }
QString PaymentsController::identityDialogMessage()
{
    return u"User Identity KYC Verification is required before withdrawing funds from your personal wallet or "
           "business revenue."_s;
}
QString PaymentsController::emailDialogTitle() { return u"Email Verification Required"_s; }
QString PaymentsController::emailDialogMessage()
{
    return u"You must verify your email address before withdrawing funds."_s;
}

// ---------------------------------------------------------------- loads

QCoro::Task<void> PaymentsController::fetchData()
{
    QPointer<PaymentsController> self(this);
    // A counter rather than a flag, so a refresh pressed during a running load keeps the page busy
    // until both have ended.
    ++m_loading;
    emit isLoadingChanged();
    try {
        // QCoro tasks start on creation, so all six requests are sent before the first await;
        // awaiting them in order only collects their ends.
        auto wallets = fetchWallets();
        auto banks = fetchBanks();
        auto transactions = fetchTransactions();
        auto withdrawals = fetchWithdrawals();
        auto currencies = fetchSupportedCurrencies();
        auto kyc = fetchKycStatus();
        co_await std::move(wallets);
        co_await std::move(banks);
        co_await std::move(transactions);
        co_await std::move(withdrawals);
        co_await std::move(currencies);
        co_await std::move(kyc);
    } catch (const std::exception& e) {
        debugLog(kWhat + u": a load failed: "_s + QString::fromUtf8(e.what()));
    }
    // When the controller was deleted meanwhile, the counter is left alone.
    if (!self)
        co_return;
    // The flag is down once every load that raised it has ended.
    --m_loading;
    emit isLoadingChanged();
}

QCoro::Task<void> PaymentsController::fetchWallets()
{
    QPointer<PaymentsController> self(this);
    const SessionScope scope;
    // Each call takes a new generation; an older call that finishes later sees a mismatch and
    // writes nothing.
    const quint64 generation = ++m_walletsGeneration;
    std::optional<QVariantList> list;
    try {
        auto request = PaymentsApi::getWalletList(kBusiness, scope.businessId);
        const Json answer = co_await std::move(request);
        list = recordsOf(answer);
    } catch (const std::exception& e) {
        debugLog(kWhat + u": the wallets could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    if (!self || m_closed || !scope.current() || generation != m_walletsGeneration)
        co_return;
    // Emitted only on a change; a later successful load clears the failure.
    if (m_walletLoadFailed != !list) {
        m_walletLoadFailed = !list;
        emit walletLoadFailedChanged();
    }
    if (!list)
        co_return;
    m_wallets = *list;
    emit walletsChanged();
    // With no wallets nothing is selected; the activity still loads, for the previously selected
    // wallet's currency when there was one, else the fallback currency.
    if (m_wallets.isEmpty()) {
        co_await fetchTransactions();
        co_return;
    }
    // The business currency from its one accessor (the business home's,
    // else the settings' default; empty while neither is known).
    const QString businessCurrency = BusinessCurrency::current();
    // Example: wallets in USD and EUR with business currency EUR select the EUR wallet; with no
    // match, or no known business currency, the first wallet is selected.
    QVariantMap chosen = m_wallets.first().toMap();
    if (!businessCurrency.isEmpty()) {
        for (const QVariant& w : std::as_const(m_wallets)) {
            if (w.toMap().value(u"currency"_s).toString() == businessCurrency) {
                chosen = w.toMap();
                break;
            }
        }
    }
    auto select = selectWallet(chosen);
    co_await std::move(select);
}

QCoro::Task<void> PaymentsController::selectWallet(QVariantMap wallet)
{
    if (m_closed)
        co_return;
    // Bumping the selection makes any bank or activity load started for the previous wallet drop
    // its answer in loadList.
    ++m_selection;
    m_selectedWallet = wallet;
    m_hasSelectedWallet = true;
    emit selectedWalletChanged();
    // A wallet whose balance cannot be read shows 0.
    const qint64 balance = walletBalanceOf(wallet, 0);
    if (balance != m_balanceCents) {
        m_balanceCents = balance;
        emit balanceCentsChanged();
    }
    QString currency = WalletRecord::currency(wallet);
    // USD is only the shown label, also used in activity amounts; the loads below get the raw,
    // possibly empty, currency.
    const QString shown = currency.isEmpty() ? u"USD"_s : currency;
    if (shown != m_selectedCurrency) {
        m_selectedCurrency = shown;
        emit selectedCurrencyChanged();
    }
    // A wallet without a currency loads every account of the business and
    // the activity of the fallback currency.
    auto banks = fetchBanks(SessionManager::getBusinessId(), currency);
    auto transactions = fetchTransactions(currency);
    co_await std::move(banks);
    co_await std::move(transactions);
}

// Shared end of a list load: it takes the request already started, counts a new generation in the
// member named by the pointer, and hands the list to apply only when this is still the latest
// load, the page is open, the session unchanged and the answer parsed. With followsSelection the
// wallet selected when the load began must still be selected.
QCoro::Task<void> PaymentsController::loadList(QCoro::Task<Json> request, quint64 PaymentsController::*generation,
                                               bool followsSelection,
                                               void (PaymentsController::*apply)(const QVariantList&), QString what)
{
    QPointer<PaymentsController> self(this);
    const SessionScope scope;
    // Both counters are read before the wait, so they describe the moment this load began.
    const quint64 mine = ++(this->*generation);
    const quint64 selection = m_selection;
    std::optional<QVariantList> list;
    try {
        const Json answer = co_await std::move(request);
        list = recordsOf(answer);
    } catch (const std::exception& e) {
        debugLog(kWhat + u": "_s + what + u" could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    // A failed or unreadable answer leaves the list already shown in place.
    if (!self || m_closed || !scope.current() || mine != self->*generation || !list)
        co_return;
    // A wallet's list is written only while that wallet is still selected.
    if (followsSelection && selection != m_selection)
        co_return;
    (this->*apply)(*list);
}

QCoro::Task<void> PaymentsController::fetchTransactions(QString currency)
{
    // Currency order: the argument, else the selected wallet's, else m_fallbackCurrency; e.g. no
    // argument with a selected EUR wallet loads EUR activity.
    if (currency.isEmpty() && m_hasSelectedWallet)
        currency = WalletRecord::currency(m_selectedWallet);
    if (currency.isEmpty())
        currency = m_fallbackCurrency;
    // Tasks and texts are held in named locals across the wait (GCC 12
    // mishandles temporaries inside a co_await expression).
    auto request = PaymentsApi::getWalletTransactions(currency, kBusiness, SessionManager::getBusinessId());
    auto load = loadList(std::move(request), &PaymentsController::m_transactionsGeneration, true,
                         &PaymentsController::setTransactions, u"the activity"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchBanks(QString businessId, QString currency)
{
    // An empty id falls back to the session's business; a currency still empty after the wallet
    // lookup sends no currency filter at all.
    if (businessId.isEmpty())
        businessId = SessionManager::getBusinessId();
    if (currency.isEmpty() && m_hasSelectedWallet)
        currency = WalletRecord::currency(m_selectedWallet);
    auto request = PaymentsApi::getBanks(businessId, currency.isEmpty() ? std::nullopt : std::optional<QString>(currency));
    auto load = loadList(std::move(request), &PaymentsController::m_banksGeneration, true,
                         &PaymentsController::setBanks, u"the bank accounts"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchWithdrawals()
{
    // Withdrawals follow m_fallbackCurrency, not the selected wallet, so a new selection does not
    // discard them.
    auto request = PaymentsApi::getWithdrawals(SessionManager::getBusinessId(), m_fallbackCurrency);
    auto load = loadList(std::move(request), &PaymentsController::m_withdrawalsGeneration, false,
                         &PaymentsController::setWithdrawals, u"the withdrawals"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchSupportedCurrencies()
{
    auto request = BusinessApi::getCurrencies();
    auto load = loadList(std::move(request), &PaymentsController::m_currenciesGeneration, false,
                         &PaymentsController::setSupportedCurrencies, u"the currencies"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchKycStatus()
{
    QPointer<PaymentsController> self(this);
    const SessionScope scope;
    // Same latest-wins generation as the wallets, so an older status answer never overwrites a
    // newer one.
    const quint64 generation = ++m_kycGeneration;
    std::optional<Json> data;
    try {
        auto request = KycApi::getKycStatus();
        const ResultMap answer = co_await std::move(request);
        // Only a successful answer with non-null data changes the status; otherwise the last known
        // status stays.
        if (isSuccess(answer)) {
            const auto found = answer.find("data");
            if (found != answer.end() && !found->is_null())
                data = *found;
        }
    } catch (const std::exception& e) {
        debugLog(kWhat + u": the verification status could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    if (!self || m_closed || !scope.current() || generation != m_kycGeneration || !data)
        co_return;
    // Data that is not an object reads as empty, which makes both statuses UNVERIFIED.
    const Json object = data->is_object() ? *data : Json::object();
    // The user's status prefers user_kyc_status, then kyc_status; e.g. data holding only
    // kyc_status VERIFIED gives a VERIFIED user and an UNVERIFIED business.
    QString user = jsonText(object, "user_kyc_status");
    if (user.isEmpty())
        user = jsonText(object, "kyc_status");
    QString business = jsonText(object, "business_kyc_status");
    m_userKycStatus = user.isEmpty() ? u"UNVERIFIED"_s : user;
    m_businessKycStatus = business.isEmpty() ? u"UNVERIFIED"_s : business;
    // The single status shown mirrors the user's, which is also the one requestWithdrawal checks.
    m_kycStatus = m_userKycStatus;
    emit kycStatusChanged();
}

QCoro::Task<void> PaymentsController::fetchBalance()
{
    // The balance comes only from the wallet list, so this reloads the wallets and, through the
    // selection, the banks and activity too.
    co_await fetchWallets();
}

void PaymentsController::setBanks(const QVariantList& banks)
{
    m_banks = banks;
    emit banksChanged();
}

void PaymentsController::setTransactions(const QVariantList& transactions)
{
    m_transactions = transactions;
    emit transactionsChanged();
}

void PaymentsController::setWithdrawals(const QVariantList& withdrawals)
{
    m_withdrawals = withdrawals;
    emit withdrawalsChanged();
}

void PaymentsController::setSupportedCurrencies(const QVariantList& currencies)
{
    m_supportedCurrencies = currencies;
    emit supportedCurrenciesChanged();
}

// ---------------------------------------------------------------- bank accounts

void PaymentsController::beginSubmitting()
{
    // The signal fires only on the step from 0 to 1 and back, so overlapping requests show one
    // continuous busy state.
    if (m_submitting++ == 0)
        emit isSubmittingChanged();
}

void PaymentsController::endSubmitting()
{
    // Guarded so an extra end can never take the counter below zero.
    if (m_submitting > 0 && --m_submitting == 0)
        emit isSubmittingChanged();
}

QCoro::Task<std::optional<QVariantMap>> PaymentsController::addBank(QVariantMap body)
{
    return saveBank(std::move(body), false);
}

QCoro::Task<std::optional<QVariantMap>> PaymentsController::modifyBank(QVariantMap body)
{
    return saveBank(std::move(body), true);
}

QCoro::Task<std::optional<QVariantMap>> PaymentsController::saveBank(QVariantMap body, bool modify)
{
    QPointer<PaymentsController> self(this);
    const SessionScope scope;
    beginSubmitting();
    // Left empty when the request threw; failure then holds the exception text for the log and the
    // toast.
    std::optional<ResultMap> answer;
    QString failure;
    try {
        Json json = fromVariant(body);
        auto request = modify ? PaymentsApi::modifyBank(std::move(json)) : PaymentsApi::addBank(std::move(json));
        answer = co_await std::move(request);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    // A deleted controller returns nothing without touching its counter.
    if (!self)
        co_return std::nullopt;
    // Ended before the closed and session check, so a page closed meanwhile still brings the
    // counter back to zero.
    endSubmitting();
    if (m_closed || !scope.current())
        co_return std::nullopt;
    if (!answer) {
        debugLog(kWhat + (modify ? u": the bank account could not be modified: "_s
                                 : u": the bank account could not be added: "_s) + failure);
        ToastHelper::showError((modify ? u"Error modifying bank account: "_s : u"Error adding bank account: "_s)
                               + failure);
        co_return std::nullopt;
    }
    const QString message = messageOf(*answer);
    if (isSuccess(*answer)) {
        ToastHelper::showSuccess(!message.isEmpty() ? message
                                 : modify           ? u"Bank modification OTP sent to email"_s
                                                    : u"Bank OTP sent to email"_s);
        // Success hands the whole answer back as a map; the server's message is preferred over the
        // default text.
        co_return toVariant(*answer).toMap();
    }
    ToastHelper::showError(!message.isEmpty() ? message
                           : modify           ? u"Failed to modify bank account"_s
                                              : u"Failed to add bank account"_s);
    co_return std::nullopt;
}

QCoro::Task<bool> PaymentsController::verifyBank(QString bankAccountId, QString otp)
{
    QPointer<PaymentsController> self(this);
    const SessionScope scope;
    beginSubmitting();
    std::optional<ResultMap> answer;
    QString failure;
    try {
        // The code goes into this request and nowhere else.
        auto request = PaymentsApi::verifyBank(bankAccountId, otp);
        answer = co_await std::move(request);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self)
        co_return false;
    // From here each exit ends submitting itself, because a success keeps the page submitting
    // until the bank list is reloaded.
    if (m_closed || !scope.current()) {
        endSubmitting();
        co_return false;
    }
    bool verified = false;
    if (!answer) {
        debugLog(kWhat + u": the bank account could not be verified: "_s + failure);
        ToastHelper::showError(u"Error verifying bank account: "_s + failure);
    } else if (isSuccess(*answer)) {
        ToastHelper::showSuccess(u"Bank account verified successfully"_s);
        verified = true;
        // The accounts reload while still submitting, so the verified account is listed before the
        // busy state ends.
        co_await fetchBanks();
        // Deleted during the reload: the verification still succeeded, so true is returned without
        // touching the counter.
        if (!self)
            co_return true;
    } else {
        const QString message = messageOf(*answer);
        ToastHelper::showError(message.isEmpty() ? u"Failed to verify bank account"_s : message);
    }
    endSubmitting();
    co_return verified;
}

// ---------------------------------------------------------------- withdrawals

void PaymentsController::setWithdrawing(bool on)
{
    // Writing the same value emits nothing.
    if (m_withdrawing == on)
        return;
    m_withdrawing = on;
    emit isWithdrawingChanged();
}

void PaymentsController::showAccountDialog(const QString& title, const QString& message)
{
    if (!MyApp::showDialog(QUrl(QString::fromLatin1(kAccountDialog)),
                           {{u"title"_s, title}, {u"message"_s, message}, {u"objectName"_s, u"withdrawalAccountDialog"_s}}))
        ToastHelper::showError(message);
}

QCoro::Task<bool> PaymentsController::requestWithdrawal(QString bankAccountId, qint64 amountCents)
{
    // One withdrawal at a time: a second press while one runs sends nothing.
    if (m_withdrawing || m_closed)
        co_return false;
    QPointer<PaymentsController> self(this);
    const SessionScope scope;
    // Raised before the status check, so a second press during the status fetch is refused as
    // well.
    setWithdrawing(true);

    // Every request checks a fresh status.
    co_await fetchKycStatus();
    if (!self)
        co_return false;
    if (m_closed || !scope.current()) {
        setWithdrawing(false);
        co_return false;
    }
    // Anything but exactly VERIFIED stops the withdrawal with the identity dialog, before the
    // submitting counter is raised.
    if (m_userKycStatus != kVerified) {
        showAccountDialog(identityDialogTitle(), identityDialogMessage());
        setWithdrawing(false);
        co_return false;
    }

    // Submitting covers only the withdrawal request itself, not the status check before it.
    beginSubmitting();
    std::optional<ResultMap> answer;
    try {
        auto request = PaymentsApi::requestWithdrawal(bankAccountId, amountCents);
        answer = co_await std::move(request);
    } catch (const std::exception& e) {
        debugLog(kWhat + u": the withdrawal request failed: "_s + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return false;
    if (m_closed || !scope.current()) {
        endSubmitting();
        setWithdrawing(false);
        co_return false;
    }
    bool accepted = false;
    if (!answer) {
        // The answer was lost: the request may or may not have been taken.
        // Nothing is sent again; the balance and the withdrawals are read
        // again so that the page shows what happened.
        ToastHelper::showError(u"An error occurred during withdrawal request"_s);
        co_await fetchBalance();
        if (!self)
            co_return false;
        co_await fetchWithdrawals();
        if (!self)
            co_return false;
    } else if (isSuccess(*answer)) {
        ToastHelper::showSuccess(u"Withdrawal requested successfully"_s);
        accepted = true;
        // Balance then withdrawals reload in order; if the controller goes meanwhile, the accepted
        // result is still returned.
        co_await fetchBalance();
        if (!self)
            co_return true;
        co_await fetchWithdrawals();
        if (!self)
            co_return true;
    } else if (jsonText(*answer, "code") == u"EMAIL_NOT_VERIFIED"_s) {
        showAccountDialog(emailDialogTitle(), emailDialogMessage());
    } else {
        const QString message = messageOf(*answer);
        ToastHelper::showError(message.isEmpty() ? u"Withdrawal failed"_s : message);
    }
    // Every path that reached the request ends here, so both flags drop together.
    endSubmitting();
    setWithdrawing(false);
    co_return accepted;
}

void PaymentsController::startWithdrawal(const QString& bankAccountId, const QString& amountText)
{
    // Text that does not parse gives -1, so it is refused along with zero and negative amounts or
    // a missing account; e.g. "abc" or "0" sends nothing.
    const qint64 cents = amountCentsOf(amountText);
    if (m_withdrawing || cents <= 0 || bankAccountId.isEmpty())
        return;
    // requestWithdrawal checks the withdrawing flag again, covering a press that arrives after
    // this check.
    startDetached(withdrawalTask(bankAccountId, cents), kWhat);
}

QCoro::Task<void> PaymentsController::withdrawalTask(QString bankAccountId, qint64 amountCents)
{
    QPointer<PaymentsController> self(this);
    auto request = requestWithdrawal(std::move(bankAccountId), amountCents);
    const bool accepted = co_await std::move(request);
    // The result is emitted only while the controller still exists.
    if (self)
        emit withdrawalFinished(accepted);
}

// ---------------------------------------------------------------- permit PIN

QCoro::Task<void> PaymentsController::generatePermitCode()
{
    return m_permit->generatePermitCode();
}

// ---------------------------------------------------------------- QML entries

void PaymentsController::refresh()
{
    startDetached(fetchData(), kWhat);
}

void PaymentsController::startAddBank(const QVariantMap& body)
{
    QPointer<PaymentsController> self(this);
    // self is a parameter of the lambda coroutine, so it is stored in the coroutine frame; a
    // lambda capture would die with the temporary lambda once the first wait suspends.
    startDetached([](QPointer<PaymentsController> self, QVariantMap body) -> QCoro::Task<void> {
        auto request = self->addBank(std::move(body));
        const auto answer = co_await std::move(request);
        // bankSaved carries whether the save succeeded and the answer map, empty on failure.
        if (self)
            emit self->bankSaved(answer.has_value(), answer.value_or(QVariantMap()));
    }(self, body), kWhat);
}

void PaymentsController::startModifyBank(const QVariantMap& body)
{
    QPointer<PaymentsController> self(this);
    startDetached([](QPointer<PaymentsController> self, QVariantMap body) -> QCoro::Task<void> {
        auto request = self->modifyBank(std::move(body));
        const auto answer = co_await std::move(request);
        if (self)
            emit self->bankSaved(answer.has_value(), answer.value_or(QVariantMap()));
    }(self, body), kWhat);
}

void PaymentsController::startVerifyBank(const QString& bankAccountId, const QString& otp)
{
    QPointer<PaymentsController> self(this);
    // Same pattern as the bank saves: id and code travel as coroutine parameters, and bankVerified
    // carries the result only while the controller exists.
    startDetached([](QPointer<PaymentsController> self, QString id, QString otp) -> QCoro::Task<void> {
        auto request = self->verifyBank(std::move(id), std::move(otp));
        const bool verified = co_await std::move(request);
        if (self)
            emit self->bankVerified(verified);
    }(self, bankAccountId, otp), kWhat);
}

void PaymentsController::startGeneratePermitCode()
{
    startDetached(generatePermitCode(), kWhat);
}

// ---------------------------------------------------------------- readers

bool PaymentsController::isBankVerified(const QVariantMap& bank)
{
    // Either field suffices: an account with status VERIFIED but is_verified false counts as
    // verified.
    return bank.value(u"is_verified"_s).toBool() || bank.value(u"status"_s).toString() == kVerified;
}

bool PaymentsController::hasPendingUpdate(const QVariantMap& bank)
{
    if (bank.value(u"has_pending_update"_s).toBool())
        return true;
    // A present, non-null pending_update counts even when has_pending_update is false or missing.
    const QVariant pending = bank.value(u"pending_update"_s);
    return pending.isValid() && !pending.isNull();
}

QVariantMap PaymentsController::shownBank() const
{
    // The first verified account, else the first account, else an empty map.
    for (const QVariant& b : m_banks)
        if (isBankVerified(b.toMap()))
            return b.toMap();
    return m_banks.isEmpty() ? QVariantMap() : m_banks.first().toMap();
}

QVariantList PaymentsController::verifiedBanks() const
{
    QVariantList out;
    for (const QVariant& b : m_banks)
        if (isBankVerified(b.toMap()))
            out.append(b);
    return out;
}

QVariantMap PaymentsController::walletCard() const
{
    QVariantMap wallet;
    // The selected wallet, else the first loaded one, else no wallet at all.
    if (m_hasSelectedWallet)
        wallet = m_selectedWallet;
    else if (!m_wallets.isEmpty())
        wallet = m_wallets.first().toMap();
    QString currency = WalletRecord::currency(wallet);
    // Without a wallet the card names the business's currency when it is
    // known, rather than the placeholder.
    if (currency.isEmpty() && wallet.isEmpty())
        currency = BusinessCurrency::current();
    // Last fallback is the shown currency, which selectWallet sets to USD when the selected wallet
    // had none.
    if (currency.isEmpty())
        currency = m_selectedCurrency;
    // The wallet's own balance, else m_balanceCents; with no wallets the last stored balance is
    // shown.
    const qint64 balance = walletBalanceOf(wallet, m_balanceCents);
    return {
        {u"currency"_s, currency},
        {u"balanceCents"_s, balance},
        {u"balanceText"_s, CurrencyFormatter::formatPrice(currency, Money::toMajor(balance))},
        {u"title"_s, currency + u" Revenue Wallet"_s},
    };
}

QString PaymentsController::withdrawRefusal() const
{
    const QVariantMap card = walletCard();
    // Checked in order, so an empty balance is reported before a missing account; empty text means
    // a withdrawal may be tried.
    if (card.value(u"balanceCents"_s).toLongLong() <= 0)
        return u"Insufficient balance"_s;
    // A withdrawal goes only to a verified account.
    if (verifiedBanks().isEmpty())
        return u"Add a verified bank account for "_s + card.value(u"currency"_s).toString() + u" first"_s;
    return {};
}

QVariantMap PaymentsController::transactionRow(const QVariantMap& record) const
{
    const bool credit = WalletRecord::isCredit(record);
    // The amount's own sign is dropped below and the sign comes only from isCredit: a debit
    // recorded as -1250 or as 1250 shows the same minus text.
    const qint64 amount = WalletRecord::amountMinor(record);
    const QString title = WalletRecord::text(record, u"description"_s);
    QString subtitle;
    // Without a readable created_at time the subtitle stays empty.
    if (const auto when = WalletRecord::time(record, u"created_at"_s))
        subtitle = DateText::paddedDateTime(*when);
    return {
        {u"credit"_s, credit},
        {u"title"_s, title.isEmpty() ? u"Transaction"_s : title},
        {u"subtitle"_s, subtitle},
        {u"amountText"_s, (credit ? u"+"_s : u"-"_s) + plainAmount(m_selectedCurrency, amount < 0 ? -amount : amount)},
    };
}

qint64 PaymentsController::amountCentsOf(const QString& text)
{
    const auto cents = Money::parseSignedMajor(text);
    // -1 marks text that does not parse; startWithdrawal refuses it with every amount below 1.
    return cents ? *cents : -1;
}

QString PaymentsController::plainAmount(const QString& currency, qint64 minor)
{
    // The currency code, a space, then Money's display text for the value passed in.
    return currency + u" "_s + Money::displayMajor(double(minor));
}
