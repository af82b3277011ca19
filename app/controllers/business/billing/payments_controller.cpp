/*
 * Implements the billing page's controller. Every load is a coroutine under m_tasks, which drops
 * an answer that arrives after close or a session change, and each list takes only its latest
 * request's answer through its LatestOf. fetchData starts six loads at once; fetchWallets picks a
 * wallet, and selectWallet reads that wallet's accounts and activity again. Bank operations and
 * withdrawals take a busy flag through m_tasks.start, send through runAction and report through
 * tell. An Unknown outcome reads again what the request may have changed instead of sending it
 * again. The start* entries run these detached and emit a result signal while the scope is still
 * open.
 */
#include "controllers/business/billing/payments_controller.h"

#include <utility>

#include <QUrl>

#include "api/api_answers.h"
#include "api/business_api.h"
#include "api/kyc_api.h"
#include "api/payments_api.h"
#include "controllers/business/common/business_currency.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "helpers/date_text.h"
#include "helpers/money.h"
#include "models/wallet_record.h"
#include "core/shell.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {

// The tag for log lines and for detached tasks.
const QString kWhat = u"PaymentsController"_s;
const QString kBusiness = u"business"_s;
const QString kVerified = u"VERIFIED"_s;
// One dialog serves both the identity refusal and the e-mail refusal of a withdrawal.
const char* const kAccountDialog = "qrc:/activities/business/settings/EmailVerificationDialog.qml";

using ApiAnswers::isSuccess;

// The answer's "data" as a list of records, when it is one: a list whose
// every entry is an object. Nothing otherwise (the list then stays).
std::optional<QVariantList> recordsOf(const Json& answer)
{
    // A failed answer gives nothing, so the list it would replace stays as it was.
    if (!isSuccess(answer))
        return std::nullopt;
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array())
        return std::nullopt;
    QVariantList out;
    for (const Json& entry : *data) {
        // One non-object entry rejects the whole list: [{...}, 3] gives nothing, not a list of one
        // record.
        if (!entry.is_object())
            return std::nullopt;
        out.append(toVariant(entry));
    }
    return out;
}

QString messageOf(const Json& answer)
{
    // An answer that is not an object (a bare list or text) has no message.
    return answer.is_object() ? jsonText(answer, "message") : QString();
}

// A wallet's balance in minor units (read by the wallet record's reader;
// nothing when it cannot be read), else `otherwise` when it gives none.
std::optional<qint64> walletBalanceOf(const QVariantMap& wallet, std::optional<qint64> otherwise)
{
    // `otherwise` applies only when the record carries no balance at all. A balance that is
    // present but unreadable stays nothing and is not replaced.
    return WalletRecord::givesBalance(wallet) ? WalletRecord::balanceMinor(wallet) : otherwise;
}

} // namespace

PaymentsController::PaymentsController(QObject* parent)
    : Controller(parent), m_permit(new PayoutPermitController(this))
{
    // Both permit signals feed the one permitChanged, which notifies permitCode,
    // isGeneratingPermit and permitSecondsLeft together.
    connect(m_permit, &PayoutPermitController::permitChanged, this, &PaymentsController::permitChanged);
    connect(m_permit, &PayoutPermitController::isGeneratingPermitChanged, this, &PaymentsController::permitChanged);
}

PaymentsController::~PaymentsController() = default;

void PaymentsController::onInit()
{
    // The first load. pageShown() skips its first call because this one is already running.
    startDetached(fetchData(), kWhat);
}

// std::exchange returns the old value: false on the first call, so nothing is read, and true on
// every later call.
void PaymentsController::pageShown()
{
    // The first showing is the load onInit started.
    if (std::exchange(m_shownBefore, true))
        refresh();
}

void PaymentsController::onClose()
{
    // Closing the scope first keeps every running task from writing. The permit then clears its
    // own state.
    m_tasks.close();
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
    // A later refresh takes the flag over; it goes off when the latest ends.
    TaskGuard guard = m_tasks.latest(m_dataLoads, m_loading);
    // An empty guard ends here, before any request is made.
    if (!guard)
        co_return;
    try {
        // All six tasks are created before the first wait, so their requests run side by side.
        // Each load checks its own guard and drops only its own answer.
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
}

QCoro::Task<void> PaymentsController::fetchWallets()
{
    TaskGuard guard = m_tasks.latest(m_walletLoads);
    if (!guard)
        co_return;
    // Stays nothing on a failed or unreadable answer, which marks the load failed below.
    std::optional<QVariantList> list;
    try {
        auto request = PaymentsApi::getWalletList(kBusiness, guard.session().businessId);
        const Json answer = co_await std::move(request);
        list = recordsOf(answer);
    } catch (const std::exception& e) {
        debugLog(kWhat + u": the wallets could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    // After the wait, a closed scope, a new session or a newer wallet load drops this answer.
    if (!guard)
        co_return;
    // Emits only when the state flips: true after a failed load, and false again after a good one.
    if (m_walletLoadFailed != !list) {
        m_walletLoadFailed = !list;
        emit walletLoadFailedChanged();
    }
    // A failed load keeps the previous wallets and selection.
    if (!list)
        co_return;
    m_wallets = *list;
    emit walletsChanged();
    // With no wallets nothing is selected. The activity then loads in the currency of an earlier
    // selection if there was one, else in the fallback currency.
    if (m_wallets.isEmpty()) {
        co_await fetchTransactions();
        co_return;
    }
    // The business currency from its one accessor (the business home's,
    // else the settings' default; empty while neither is known).
    const QString businessCurrency = BusinessCurrency::current();
    // The first wallet, unless one matches the business currency. For wallets [EUR, NGN] with NGN
    // as the business currency this gives NGN; with no match, or no known currency, it gives EUR.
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
    // Checked once only: nothing below waits before the selection and balance are written.
    if (m_tasks.isClosed())
        co_return;
    m_selectedWallet = wallet;
    m_hasSelectedWallet = true;
    emit selectedWalletChanged();
    // The fallback 0 applies only when the record gives no balance. An unreadable balance stays
    // nothing and marks the balance unavailable.
    const std::optional<qint64> balance = walletBalanceOf(wallet, 0);
    // A change in either the amount or its availability re-announces both properties through the
    // one signal.
    if (balance.value_or(0) != m_balanceCents || !balance != m_balanceUnavailable) {
        m_balanceCents = balance.value_or(0);
        m_balanceUnavailable = !balance;
        emit balanceCentsChanged();
    }
    QString currency = WalletRecord::currency(wallet);
    // The property shows USD when the wallet has no currency, but the loads below get the empty
    // currency.
    const QString shown = currency.isEmpty() ? u"USD"_s : currency;
    if (shown != m_selectedCurrency) {
        m_selectedCurrency = shown;
        emit selectedCurrencyChanged();
    }
    // A wallet without a currency loads every account of the business and
    // the activity of the fallback currency. Both loads are the latest of
    // their kind: an answer for the wallet selected before is dropped.
    auto banks = fetchBanks(SessionManager::getBusinessId(), currency);
    auto transactions = fetchTransactions(currency);
    co_await std::move(banks);
    co_await std::move(transactions);
}

QCoro::Task<void> PaymentsController::loadList(QCoro::Task<Json> request, LatestOf& kind,
                                               QVariantList PaymentsController::*list,
                                               void (PaymentsController::*changed)(), QString what)
{
    // The caller has already started the request; this takes it over and waits on it under the
    // guard for `kind`.
    TaskGuard guard = m_tasks.latest(kind);
    if (!guard)
        co_return;
    std::optional<QVariantList> records;
    try {
        const Json answer = co_await std::move(request);
        records = recordsOf(answer);
    } catch (const std::exception& e) {
        debugLog(kWhat + u": "_s + what + u" could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    // An unreadable answer leaves the list as it was, so a list is only ever replaced whole.
    if (!guard || !records)
        co_return;
    // Writes through the member pointer and then emits through the signal pointer, so one body
    // serves all four lists.
    this->*list = *records;
    emit(this->*changed)();
}

QCoro::Task<void> PaymentsController::fetchTransactions(QString currency)
{
    // The currency comes from the argument first, then the selected wallet's, then the fallback
    // USD.
    if (currency.isEmpty() && m_hasSelectedWallet)
        currency = WalletRecord::currency(m_selectedWallet);
    if (currency.isEmpty())
        currency = m_fallbackCurrency;
    // Tasks and texts are held in named locals across the wait (GCC 12
    // mishandles temporaries inside a co_await expression).
    auto request = PaymentsApi::getWalletTransactions(currency, kBusiness, SessionManager::getBusinessId());
    auto load = loadList(std::move(request), m_transactionLoads, &PaymentsController::m_transactions, &PaymentsController::transactionsChanged,
                         u"the activity"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchBanks(QString businessId, QString currency)
{
    if (businessId.isEmpty())
        businessId = SessionManager::getBusinessId();
    if (currency.isEmpty() && m_hasSelectedWallet)
        currency = WalletRecord::currency(m_selectedWallet);
    // An empty currency is sent as no currency, which asks for every account of the business.
    auto request = PaymentsApi::getBanks(businessId, currency.isEmpty() ? std::nullopt : std::optional<QString>(currency));
    auto load = loadList(std::move(request), m_bankLoads, &PaymentsController::m_banks, &PaymentsController::banksChanged, u"the bank accounts"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchWithdrawals()
{
    // Always in the fallback currency, whatever wallet is selected.
    auto request = PaymentsApi::getWithdrawals(SessionManager::getBusinessId(), m_fallbackCurrency);
    auto load = loadList(std::move(request), m_withdrawalLoads, &PaymentsController::m_withdrawals, &PaymentsController::withdrawalsChanged,
                         u"the withdrawals"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchSupportedCurrencies()
{
    auto request = BusinessApi::getCurrencies();
    auto load = loadList(std::move(request), m_currencyLoads, &PaymentsController::m_supportedCurrencies, &PaymentsController::supportedCurrenciesChanged,
                         u"the currencies"_s);
    co_await std::move(load);
}

QCoro::Task<void> PaymentsController::fetchKycStatus()
{
    TaskGuard guard = m_tasks.latest(m_kycLoads);
    if (!guard)
        co_return;
    std::optional<Json> data;
    try {
        auto request = KycApi::getKycStatus();
        const ResultMap answer = co_await std::move(request);
        // Only a success whose data is present and not null counts. Anything else leaves the
        // statuses as they were.
        if (isSuccess(answer)) {
            const auto found = answer.find("data");
            if (found != answer.end() && !found->is_null())
                data = *found;
        }
    } catch (const std::exception& e) {
        debugLog(kWhat + u": the verification status could not be loaded: "_s + QString::fromUtf8(e.what()));
    }
    if (!guard || !data)
        co_return;
    // Data that is not an object reads as an empty object, so both statuses become UNVERIFIED.
    const Json object = data->is_object() ? *data : Json::object();
    QString user = jsonText(object, "user_kyc_status");
    // kyc_status stands in when user_kyc_status is missing or empty.
    if (user.isEmpty())
        user = jsonText(object, "kyc_status");
    QString business = jsonText(object, "business_kyc_status");
    m_userKycStatus = user.isEmpty() ? u"UNVERIFIED"_s : user;
    m_businessKycStatus = business.isEmpty() ? u"UNVERIFIED"_s : business;
    // kycStatus mirrors the user's status, and all three properties share kycStatusChanged.
    m_kycStatus = m_userKycStatus;
    emit kycStatusChanged();
}

QCoro::Task<void> PaymentsController::fetchBalance()
{
    co_await fetchWallets();
}

// ---------------------------------------------------------------- bank accounts

QCoro::Task<std::optional<QVariantMap>> PaymentsController::addBank(QVariantMap body)
{
    // An outcome that is not accepted, Unknown included, gives nothing. An accepted answer is
    // turned into a map.
    const ActionOutcome outcome = co_await saveBank(std::move(body), false);
    if (!outcome.accepted())
        co_return std::nullopt;
    co_return toVariant(outcome.answer).toMap();
}

QCoro::Task<std::optional<QVariantMap>> PaymentsController::modifyBank(QVariantMap body)
{
    const ActionOutcome outcome = co_await saveBank(std::move(body), true);
    if (!outcome.accepted())
        co_return std::nullopt;
    co_return toVariant(outcome.answer).toMap();
}

QCoro::Task<void> PaymentsController::bankUnknown()
{
    // The backend may have taken the details: the accounts as it holds them
    // now are shown, and nothing is sent again.
    emit bankUnconfirmed();
    co_await fetchBanks();
}

QCoro::Task<ActionOutcome> PaymentsController::saveBank(QVariantMap body, bool modify)
{
    // One add and one modify at a time: a second press sends nothing.
    TaskGuard guard = m_tasks.start(modify ? m_modifyingBank : m_addingBank);
    // A second press returns a default outcome without sending anything.
    if (!guard)
        co_return ActionOutcome();
    Json json = fromVariant(body);
    auto request = modify ? PaymentsApi::modifyBank(std::move(json)) : PaymentsApi::addBank(std::move(json));
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(acting);
    const ActionTexts texts
        = modify ? ActionTexts{u"Bank modification OTP sent to email"_s, u"Failed to modify bank account"_s,
                               u"Error modifying bank account."_s,
                               u"Could not confirm the change of the bank account. Check your bank "
                               "accounts before trying again."_s}
                 : ActionTexts{u"Bank OTP sent to email"_s, u"Failed to add bank account"_s,
                               u"Error adding bank account."_s,
                               u"Could not confirm the new bank account. Check your bank accounts "
                               "before trying again."_s};
    // The backend's own words, when it has some, over the success text.
    const QString said = messageOf(outcome.answer);
    // An accepted answer that carries its own message shows that message. Every other case gets
    // this operation's texts, chosen by tell() from the outcome.
    tell(outcome, outcome.accepted() && !said.isEmpty() ? ActionTexts{said} : texts);
    // Only Unknown reads the accounts again; a refusal leaves the list as it is.
    if (outcome.kind == ActionOutcome::Unknown)
        co_await bankUnknown();
    co_return outcome;
}

QCoro::Task<bool> PaymentsController::verifyBank(QString bankAccountId, QString otp)
{
    const ActionOutcome outcome = co_await verifyBankOutcome(std::move(bankAccountId), std::move(otp));
    co_return outcome.accepted();
}

QCoro::Task<ActionOutcome> PaymentsController::verifyBankOutcome(QString bankAccountId, QString otp)
{
    // Verify has its own flag, apart from add and modify, so a verify may run while one of them
    // does.
    TaskGuard guard = m_tasks.start(m_verifyingBank);
    if (!guard)
        co_return ActionOutcome();
    // The code goes into this request and nowhere else.
    auto acting = runAction<ResultMap>(guard, PaymentsApi::verifyBank(bankAccountId, otp));
    const ActionOutcome outcome = co_await std::move(acting);
    tell(outcome, {u"Bank account verified successfully"_s, u"Failed to verify bank account"_s,
                   u"Error verifying bank account."_s,
                   u"Could not confirm the verification of the bank account. Check your bank "
                   "accounts before trying again."_s});
    // Accepted reloads the accounts to show the new status, and Unknown goes through
    // bankUnknown(). A refusal reloads nothing.
    if (outcome.accepted())
        co_await fetchBanks();
    else if (outcome.kind == ActionOutcome::Unknown)
        co_await bankUnknown();
    co_return outcome;
}

// ---------------------------------------------------------------- withdrawals

void PaymentsController::showAccountDialog(const QString& title, const QString& message)
{
    // When the dialog cannot be shown, only the message is toasted.
    if (!Shell::showDialog(QUrl(QString::fromLatin1(kAccountDialog)),
                           {{u"title"_s, title}, {u"message"_s, message}, {u"objectName"_s, u"withdrawalAccountDialog"_s}}))
        ToastHelper::showError(message);
}

QCoro::Task<bool> PaymentsController::requestWithdrawal(QString bankAccountId, qint64 amountCents)
{
    const ActionOutcome::Kind outcome = co_await withdraw(std::move(bankAccountId), amountCents);
    // Only Accepted counts as true: Refused, NeverSent, Unknown and Dropped all give false.
    co_return outcome == ActionOutcome::Accepted;
}

QCoro::Task<ActionOutcome::Kind> PaymentsController::withdraw(QString bankAccountId, qint64 amountCents)
{
    // One withdrawal at a time: a second press while one runs sends nothing.
    TaskGuard guard = m_tasks.start(m_withdrawing);
    // The m_withdrawing guard holds across the status check, the request and the reloads.
    if (!guard)
        co_return ActionOutcome::Dropped;

    // Every request checks a fresh status.
    co_await fetchKycStatus();
    // The scope may have closed, or the session changed, during the status load.
    if (!guard)
        co_return ActionOutcome::Dropped;
    // A failed status load leaves the earlier status (UNVERIFIED at first), so only a freshly read
    // VERIFIED lets the request go.
    if (m_userKycStatus != kVerified) {
        showAccountDialog(identityDialogTitle(), identityDialogMessage());
        co_return ActionOutcome::Refused;
    }

    // The request step alone counts as submitting.
    std::optional<TaskGuard> sending = m_tasks.start(m_sendingWithdrawal);
    bool emailNotVerified = false;
    std::optional<std::pair<bool, QString>> said;
    auto request = PaymentsApi::requestWithdrawal(bankAccountId, amountCents);
    auto acting = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(acting);
    // Resetting ends the sending guard, so isSubmitting covers only the request and not the
    // messages or reloads after it.
    sending.reset();
    // A dropped outcome shows nothing and reads nothing again.
    if (outcome.dropped())
        co_return outcome.kind;
    // A refusal whose answer carries the code EMAIL_NOT_VERIFIED gets the e-mail dialog instead of
    // the toast.
    if (outcome.kind == ActionOutcome::Refused)
        emailNotVerified = jsonText(outcome.answer, "code") == u"EMAIL_NOT_VERIFIED"_s;
    if (emailNotVerified)
        showAccountDialog(emailDialogTitle(), emailDialogMessage());
    else
        tell(outcome, {u"Withdrawal requested successfully"_s, u"Withdrawal failed"_s,
                       u"An error occurred during withdrawal request"_s,
                       u"Could not confirm the withdrawal. Check your withdrawals before trying again."_s});
    if (outcome.mayHaveActed()) {
        // Accepted, or perhaps carried out: the balance and the withdrawals
        // as the backend holds them now are shown. A lost answer is never
        // sent again by itself.
        co_await fetchBalance();
        // The wallet reload may outlive the session; the withdrawals are then not read.
        if (!guard)
            co_return outcome.kind;
        co_await fetchWithdrawals();
    }
    co_return outcome.kind;
}

void PaymentsController::startWithdrawal(const QString& bankAccountId, const QString& amountText)
{
    const qint64 cents = amountCentsOf(amountText);
    // Nothing starts while a withdrawal runs, or for an unreadable amount (-1), zero, a negative
    // amount or an empty account. For example, "12.5" reads as 1250 and goes on.
    if (m_withdrawing || cents <= 0 || bankAccountId.isEmpty())
        return;
    startDetached(withdrawalTask(bankAccountId, cents), kWhat);
}

QCoro::Task<void> PaymentsController::withdrawalTask(QString bankAccountId, qint64 amountCents)
{
    // A plain scope guard with no flag: it only tells whether the controller is still open and the
    // session the same when the answer comes.
    TaskGuard guard = m_tasks.start();
    auto request = withdraw(std::move(bankAccountId), amountCents);
    const ActionOutcome::Kind outcome = co_await std::move(request);
    // Dropped emits nothing, so a second press gets no result of its own.
    if (guard && outcome != ActionOutcome::Dropped)
        emit withdrawalFinished(outcome == ActionOutcome::Accepted);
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
    // self, the guard and the body are parameters, not captures, so they live in the coroutine
    // frame after the temporary lambda is gone.
    startDetached([](PaymentsController* self, TaskGuard guard, QVariantMap body) -> QCoro::Task<void> {
        auto request = self->addBank(std::move(body));
        const auto answer = co_await std::move(request);
        // The result is emitted only while the guard holds; after close or a session change the
        // sheet hears nothing.
        if (guard)
            emit self->bankSaved(answer.has_value(), answer.value_or(QVariantMap()));
    }(this, m_tasks.start(), body), kWhat);
}

void PaymentsController::startModifyBank(const QVariantMap& body)
{
    startDetached([](PaymentsController* self, TaskGuard guard, QVariantMap body) -> QCoro::Task<void> {
        auto request = self->modifyBank(std::move(body));
        const auto answer = co_await std::move(request);
        if (guard)
            emit self->bankSaved(answer.has_value(), answer.value_or(QVariantMap()));
    }(this, m_tasks.start(), body), kWhat);
}

void PaymentsController::startVerifyBank(const QString& bankAccountId, const QString& otp)
{
    startDetached([](PaymentsController* self, TaskGuard guard, QString id, QString otp) -> QCoro::Task<void> {
        auto request = self->verifyBank(std::move(id), std::move(otp));
        const bool verified = co_await std::move(request);
        if (guard)
            emit self->bankVerified(verified);
    }(this, m_tasks.start(), bankAccountId, otp), kWhat);
}

void PaymentsController::startGeneratePermitCode()
{
    startDetached(generatePermitCode(), kWhat);
}

// ---------------------------------------------------------------- readers

bool PaymentsController::isBankVerified(const QVariantMap& bank)
{
    return bank.value(u"is_verified"_s).toBool() || bank.value(u"status"_s).toString() == kVerified;
}

bool PaymentsController::hasPendingUpdate(const QVariantMap& bank)
{
    if (bank.value(u"has_pending_update"_s).toBool())
        return true;
    // Any pending_update that is present and not null counts, even an empty object.
    const QVariant pending = bank.value(u"pending_update"_s);
    return pending.isValid() && !pending.isNull();
}

QVariantMap PaymentsController::shownBank() const
{
    // The first verified account wins, whatever its place in the list.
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
    // The selected wallet first, else the first loaded one, else an empty map.
    QVariantMap wallet;
    if (m_hasSelectedWallet)
        wallet = m_selectedWallet;
    else if (!m_wallets.isEmpty())
        wallet = m_wallets.first().toMap();
    QString currency = WalletRecord::currency(wallet);
    // Without a wallet the card names the business's currency when it is
    // known, rather than the placeholder.
    if (currency.isEmpty() && wallet.isEmpty())
        currency = BusinessCurrency::current();
    // Last comes the property's currency, USD unless a wallet set another.
    if (currency.isEmpty())
        currency = m_selectedCurrency;
    // The record's balance comes first. When the record gives none, the held balance is used,
    // unless it is marked unavailable.
    const std::optional<qint64> balance
        = walletBalanceOf(wallet, m_balanceUnavailable ? std::nullopt : std::optional<qint64>(m_balanceCents));
    return {
        {u"currency"_s, currency},
        {u"balanceCents"_s, balance.value_or(0)},
        {u"balanceUnavailable"_s, !balance},
        {u"balanceText"_s, CurrencyFormatter::formatPrice(currency, Money::toMajor(balance))},
        {u"title"_s, currency + u" Revenue Wallet"_s},
    };
}

QString PaymentsController::balanceUnavailableText()
{
    return u"The balance could not be read. Please try again later."_s;
}

QString PaymentsController::withdrawRefusal() const
{
    const QVariantMap card = walletCard();
    // The checks run in order: an unavailable balance, then no money, then no verified account.
    // The first that fails gives the message.
    if (card.value(u"balanceUnavailable"_s).toBool())
        return balanceUnavailableText();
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
    const qint64 amount = WalletRecord::amountMinor(record);
    const QString title = WalletRecord::text(record, u"description"_s);
    QString subtitle;
    if (const auto when = WalletRecord::time(record, u"created_at"_s))
        subtitle = DateText::paddedDateTime(*when);
    // A movement of nothing (the "Wallet opened" entry) is neither money in
    // nor money out: it carries no sign and is drawn neutral.
    const bool neutral = amount == 0;
    // The amount shows as its magnitude with the sign taken from isCredit, not from the amount: a
    // debit of -500 reads "-" followed by the text for 500 minor units.
    return {
        {u"credit"_s, credit},
        {u"neutral"_s, neutral},
        {u"title"_s, title.isEmpty() ? u"Transaction"_s : title},
        {u"subtitle"_s, subtitle},
        {u"amountText"_s, (neutral ? QString() : credit ? u"+"_s : u"-"_s)
                              + formatAmount(m_selectedCurrency, amount < 0 ? -amount : amount)},
    };
}

qint64 PaymentsController::amountCentsOf(const QString& text)
{
    const auto cents = Money::parseSignedMajor(text);
    // Negative amounts come back as negative cents. Only text that cannot be read gives -1.
    return cents ? *cents : -1;
}

QString PaymentsController::formatAmount(const QString& currency, qint64 minor)
{
    return CurrencyFormatter::formatPrice(currency, Money::toMajor(minor));
}
