#pragma once
// The money side of the current business for the billing page ("billing"
// tab of the business home) and its sheets: the business's wallets and the
// one shown, its balance and currency, its activity, the payout bank
// accounts, the withdrawals, the supported currencies and the signed-in
// user's identity-verification status; and the money operations: add,
// modify and verify a bank account, request a withdrawal, reload the
// balance, and a sales rep's payout permit PIN.
//
// Records are kept exactly as the backend sends them (QVariantMap); the
// controller only replaces whole lists. Amounts are integer minor units.
//
// Every task belongs to the session (user and business) it started in: an
// answer arriving after a sign-out or a business switch writes nothing and
// shows nothing. Lists follow the latest request only, and the wallet's
// bank accounts and activity follow the selected wallet: every selection
// loads both again, so an answer for a wallet that is no longer selected is
// dropped. Busy flags are per action: `isWithdrawing` covers a whole
// withdrawal (its identity check included), so a second press while one
// runs sends nothing, and each bank operation runs once at a time;
// `isSubmitting` is true while any bank operation or a withdrawal request
// runs.
//
// A request that changes something and whose answer cannot be read (the
// connection closed after sending, a time-out, a 5xx such as a gateway's
// page, a 2xx that is not JSON or nests too deep) may have been carried
// out: the user is told that it could not be confirmed, what it changes is
// read again and shown, and nothing is sent again by itself.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "controllers/guarded_action.h"
#include "controllers/business/billing/payout_permit_controller.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

class PaymentsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSubmitting READ isSubmitting NOTIFY isSubmittingChanged)
    Q_PROPERTY(QVariantList wallets READ wallets NOTIFY walletsChanged)
    // The wallet record shown, or null when none is selected.
    Q_PROPERTY(QVariant selectedWallet READ selectedWallet NOTIFY selectedWalletChanged)
    Q_PROPERTY(qint64 balanceCents READ balanceCents NOTIFY balanceCentsChanged)
    // The selected wallet's balance could not be read (shown as unavailable,
    // and nothing is withdrawn or claimed on it).
    Q_PROPERTY(bool balanceUnavailable READ balanceUnavailable NOTIFY balanceCentsChanged)
    Q_PROPERTY(QString selectedCurrency READ selectedCurrency NOTIFY selectedCurrencyChanged)
    Q_PROPERTY(QVariantList withdrawals READ withdrawals NOTIFY withdrawalsChanged)
    Q_PROPERTY(QVariantList transactions READ transactions NOTIFY transactionsChanged)
    Q_PROPERTY(QVariantList banks READ banks NOTIFY banksChanged)
    Q_PROPERTY(QVariantList supportedCurrencies READ supportedCurrencies NOTIFY supportedCurrenciesChanged)
    Q_PROPERTY(QString fallbackCurrency READ fallbackCurrency CONSTANT)
    Q_PROPERTY(QString kycStatus READ kycStatus NOTIFY kycStatusChanged)
    Q_PROPERTY(QString userKycStatus READ userKycStatus NOTIFY kycStatusChanged)
    Q_PROPERTY(QString businessKycStatus READ businessKycStatus NOTIFY kycStatusChanged)
    // The sales rep's payout permit PIN: the code on screen ("" when none),
    // whether it is being requested, and the seconds until it is cleared.
    Q_PROPERTY(QString permitCode READ permitCode NOTIFY permitChanged)
    Q_PROPERTY(bool isGeneratingPermit READ isGeneratingPermit NOTIFY permitChanged)
    Q_PROPERTY(int permitSecondsLeft READ permitSecondsLeft NOTIFY permitChanged)
    // The PIN itself (countdown text, copy, the request with its balance
    // check): the sales rep's view works on it.
    Q_PROPERTY(PayoutPermitController* permit READ permit CONSTANT)
    // A withdrawal runs (from the press to its answer, the fresh identity
    // check included).
    Q_PROPERTY(bool isWithdrawing READ isWithdrawing NOTIFY isWithdrawingChanged)
    // The latest wallet list could not be loaded (the page says so instead
    // of passing an unknown balance off as 0).
    Q_PROPERTY(bool walletLoadFailed READ walletLoadFailed NOTIFY walletLoadFailedChanged)
public:
    static constexpr int kPermitLifetimeSeconds = PayoutPermitController::kLifetimeSecs;

    explicit PaymentsController(QObject* parent = nullptr);
    ~PaymentsController() override;

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_loading; }
    bool isSubmitting() const { return m_addingBank || m_modifyingBank || m_verifyingBank || m_sendingWithdrawal; }
    QVariantList wallets() const { return m_wallets; }
    QVariant selectedWallet() const { return m_hasSelectedWallet ? QVariant(m_selectedWallet) : QVariant(); }
    bool hasSelectedWallet() const { return m_hasSelectedWallet; }
    qint64 balanceCents() const { return m_balanceCents; }
    bool balanceUnavailable() const { return m_balanceUnavailable; }
    static QString balanceUnavailableText();
    QString selectedCurrency() const { return m_selectedCurrency; }
    QVariantList withdrawals() const { return m_withdrawals; }
    QVariantList transactions() const { return m_transactions; }
    QVariantList banks() const { return m_banks; }
    QVariantList supportedCurrencies() const { return m_supportedCurrencies; }
    QString fallbackCurrency() const { return m_fallbackCurrency; }
    QString kycStatus() const { return m_kycStatus; }
    QString userKycStatus() const { return m_userKycStatus; }
    QString businessKycStatus() const { return m_businessKycStatus; }
    QString permitCode() const { return m_permit->permitCode(); }
    bool isGeneratingPermit() const { return m_permit->isGeneratingPermit(); }
    int permitSecondsLeft() const { return m_permit->permitSecondsLeft(); }
    PayoutPermitController* permit() const { return m_permit; }
    // The countdown's timer while a code is shown, else none.
    QTimer* permitTimer() const { return m_permit->isCounting() ? m_permit->countdownTimer() : nullptr; }
    bool isWithdrawing() const { return m_withdrawing; }
    bool walletLoadFailed() const { return m_walletLoadFailed; }

    // Loads everything (the page's refresh action).
    QCoro::Task<void> fetchData();
    // Loads the wallets and selects one by the business currency.
    QCoro::Task<void> fetchWallets();
    // Makes the record the selected wallet and loads its bank accounts and
    // activity.
    QCoro::Task<void> selectWallet(QVariantMap wallet);
    // An empty currency means the selected wallet's, else fallbackCurrency.
    QCoro::Task<void> fetchTransactions(QString currency = {});
    // An empty business id means the current business; an empty currency
    // the selected wallet's (every account of the business while none is
    // selected).
    QCoro::Task<void> fetchBanks(QString businessId = {}, QString currency = {});
    QCoro::Task<void> fetchWithdrawals();
    QCoro::Task<void> fetchSupportedCurrencies();
    QCoro::Task<void> fetchKycStatus();
    // The backend's answer on success (the e-mailed code is then awaited),
    // nothing otherwise. Messages are shown here.
    QCoro::Task<std::optional<QVariantMap>> addBank(QVariantMap body);
    QCoro::Task<std::optional<QVariantMap>> modifyBank(QVariantMap body);
    // The same with how it ended: Unknown when the answer was lost after
    // sending (the accounts have then been read again).
    QCoro::Task<ActionOutcome> saveBank(QVariantMap body, bool modify);
    // True when the account was verified (the accounts are then reloaded).
    QCoro::Task<bool> verifyBank(QString bankAccountId, QString otp);
    // The same with how it ended (Unknown: the accounts were read again).
    QCoro::Task<ActionOutcome> verifyBankOutcome(QString bankAccountId, QString otp);
    // True when the backend accepted the withdrawal (the wallets and the
    // withdrawals are reloaded before it returns). False at once, sending
    // nothing, while another withdrawal runs.
    QCoro::Task<bool> requestWithdrawal(QString bankAccountId, qint64 amountCents);
    // The same with how it ended: Accepted, Refused (the identity or e-mail
    // check included), NeverSent (never reached the backend), Unknown (the
    // answer was lost: the balance and the withdrawals have been read
    // again), Dropped (another withdrawal runs, or the session or page
    // changed meanwhile).
    QCoro::Task<ActionOutcome::Kind> withdraw(QString bankAccountId, qint64 amountCents);
    // Reloads the wallets (and so the balance).
    QCoro::Task<void> fetchBalance();
    // Requests a payout permit PIN for the member's staff record and shows
    // it for kPermitLifetimeSeconds.
    QCoro::Task<void> generatePermitCode();

    // QML: the same operations without waiting (refresh, sheets, PIN).
    Q_INVOKABLE void refresh();
    // The Revenue page is shown (built again each time its tab is chosen,
    // while this controller lives on with the business home): after the
    // first showing everything is read again, so that a payout made on
    // another tab, or a withdrawal's effect, shows at once.
    Q_INVOKABLE void pageShown();
    Q_INVOKABLE void startAddBank(const QVariantMap& body);
    Q_INVOKABLE void startModifyBank(const QVariantMap& body);
    Q_INVOKABLE void startVerifyBank(const QString& bankAccountId, const QString& otp);
    Q_INVOKABLE void startGeneratePermitCode();
    // The withdrawal sheet's Submit: `amountText` is the typed amount in
    // major units, read exactly (see amountCentsOf). Emits
    // withdrawalFinished(accepted) when the request has been answered.
    Q_INVOKABLE void startWithdrawal(const QString& bankAccountId, const QString& amountText);

    // Readers for the page.
    // An account counts as verified when "is_verified" is true or "status"
    // is "VERIFIED".
    Q_INVOKABLE static bool isBankVerified(const QVariantMap& bank);
    // Its modification waits for a code.
    Q_INVOKABLE static bool hasPendingUpdate(const QVariantMap& bank);
    // The first verified account, else the first, else an empty map.
    Q_INVOKABLE QVariantMap shownBank() const;
    // The accounts that a withdrawal may go to: the verified ones.
    Q_INVOKABLE QVariantList verifiedBanks() const;
    // The wallet card: {currency, balanceCents, balanceText, title}.
    Q_INVOKABLE QVariantMap walletCard() const;
    // The Withdraw button's checks: "" when the sheet may open, else the
    // message to show.
    Q_INVOKABLE QString withdrawRefusal() const;
    // One activity entry: {credit, title, subtitle, amountText}.
    Q_INVOKABLE QVariantMap transactionRow(const QVariantMap& record) const;
    // A typed major amount in minor units, read from its decimal text
    // exactly (more than two decimals round half away from zero); -1 when
    // it cannot be read.
    Q_INVOKABLE static qint64 amountCentsOf(const QString& text);
    // Minor units in `currency` as every other amount of the program reads
    // ("₦1,500.00"): the one currency formatter's text.
    Q_INVOKABLE static QString formatAmount(const QString& currency, qint64 minor);

    // The identity and e-mail dialogs' texts.
    static QString identityDialogTitle();
    static QString identityDialogMessage();
    static QString emailDialogTitle();
    static QString emailDialogMessage();

signals:
    void isLoadingChanged();
    void isSubmittingChanged();
    void walletsChanged();
    void selectedWalletChanged();
    void balanceCentsChanged();
    void selectedCurrencyChanged();
    void withdrawalsChanged();
    void transactionsChanged();
    void banksChanged();
    void supportedCurrenciesChanged();
    void kycStatusChanged();
    void permitChanged();
    void isWithdrawingChanged();
    void walletLoadFailedChanged();
    // The result of startWithdrawal.
    void withdrawalFinished(bool accepted);
    // A bank operation's answer was lost after sending: the sheet that sent
    // it closes (the accounts have been read again).
    void bankUnconfirmed();
    // The results of the sheets' operations started from QML: the answer
    // (empty when refused or failed) and the verification's outcome.
    void bankSaved(bool accepted, const QVariantMap& answer);
    void bankVerified(bool verified);

private:
    QCoro::Task<void> withdrawalTask(QString bankAccountId, qint64 amountCents);
    // Replaces one list (`list`, announced by `changed`) with the
    // request's records when the answer is still wanted: the controller
    // open, the session unchanged and the latest request of that list
    // (`kind`).
    QCoro::Task<void> loadList(QCoro::Task<Json> request, LatestOf& kind, QVariantList PaymentsController::*list,
                               void (PaymentsController::*changed)(), QString what);
    // A bank request whose answer was lost: bankUnconfirmed(), and the
    // accounts as the backend holds them now.
    QCoro::Task<void> bankUnknown();
    void submittingChanged() { emit isSubmittingChanged(); }
    void showAccountDialog(const QString& title, const QString& message);

    QVariantList m_wallets;
    QVariantMap m_selectedWallet;
    bool m_hasSelectedWallet = false;
    bool m_shownBefore = false;
    qint64 m_balanceCents = 0;
    bool m_balanceUnavailable = false;
    QString m_selectedCurrency = QStringLiteral("USD");
    QVariantList m_withdrawals;
    QVariantList m_transactions;
    QVariantList m_banks;
    QVariantList m_supportedCurrencies;
    const QString m_fallbackCurrency = QStringLiteral("USD");
    QString m_kycStatus = QStringLiteral("UNVERIFIED");
    QString m_userKycStatus = QStringLiteral("UNVERIFIED");
    QString m_businessKycStatus = QStringLiteral("UNVERIFIED");
    PayoutPermitController* m_permit;
    bool m_walletLoadFailed = false;

    BusyFlag m_loading{this, &PaymentsController::isLoadingChanged};
    BusyFlag m_withdrawing{this, &PaymentsController::isWithdrawingChanged};
    BusyFlag m_sendingWithdrawal{this, &PaymentsController::submittingChanged};
    BusyFlag m_addingBank{this, &PaymentsController::submittingChanged};
    BusyFlag m_modifyingBank{this, &PaymentsController::submittingChanged};
    BusyFlag m_verifyingBank{this, &PaymentsController::submittingChanged};
    // Latest request of each list; an older answer is dropped.
    LatestOf m_dataLoads;
    LatestOf m_walletLoads;
    LatestOf m_bankLoads;
    LatestOf m_transactionLoads;
    LatestOf m_withdrawalLoads;
    LatestOf m_currencyLoads;
    LatestOf m_kycLoads;
    // Declared last: it goes first, while the flags it names still exist.
    TaskScope m_tasks;
};
