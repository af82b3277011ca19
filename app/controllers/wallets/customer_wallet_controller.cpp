/*
 * Loads the customer's wallet list, keeps one selected wallet, loads the history of that wallet's
 * currency, and turns wallet and history records into the texts and colours a card and a row show.
 * fetchWallets stores the list and then selects the first wallet, finds the kept selection again
 * by currency, or clears the selection; each of these paths awaits fetchTransactions. Each load
 * takes a guard for its kind from m_tasks, and an answer is dropped once its guard tests false.
 * Session changes reach followSession, and page builds reach pageShown; both drop held data
 * through dropSessionData when m_dataSession is no longer current.
 */
#include "controllers/wallets/customer_wallet_controller.h"

#include "api/payments_api.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "helpers/date_text.h"
#include "helpers/money.h"
#include "models/wallet_record.h"
#include "storage/session_manager.h"

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The same value goes with both the wallet list request and the history request.
const QString kUser = u"user"_s;

// "data" of a successful answer; nothing for any other answer. A "data"
// that is not a list is a failure.
std::optional<QVariantList> successList(const Json& answer)
{
    // An answer that is not an object or whose status is not "success" yields nothing, so callers
    // keep what they hold and show no error.
    if (!answer.is_object() || answer.value("status", Json()) != Json("success"))
        return std::nullopt;
    const auto data = answer.find("data");
    // A missing or null "data" counts as a failure, the same as a wrong status.
    if (data == answer.end() || data->is_null())
        return std::nullopt;
    // The throw lands in the caller's catch, which logs it and shows a toast while the caller's
    // guard still holds.
    if (!data->is_array())
        throw std::runtime_error("data is not a list");
    return toVariant(*data).toList();
}

struct Gradient {
    const char* from;
    const char* to;
};

// Any other currency, the empty one included, gets the last pair.
Gradient gradientOf(const QString& currency)
{
    if (currency == u"USD"_s)
        return {"#35A79C", "#2F65F6"};
    if (currency == u"NGN"_s)
        return {"#11998E", "#38EF7D"};
    if (currency == u"EUR"_s)
        return {"#1F4068", "#162447"};
    return {"#8E2DE2", "#4A00E0"};
}

} // namespace

CustomerWalletController::CustomerWalletController(QObject* parent) : Controller(parent)
{
    // Nothing of a session that ended stays on screen or in memory.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &CustomerWalletController::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &CustomerWalletController::followSession);
}

void CustomerWalletController::onInit()
{
    // Started without the refresh flag, so the first load sets the whole-page indicator.
    startDetached(fetchWallets(), u"CustomerWalletController"_s);
}

void CustomerWalletController::onClose()
{
    m_tasks.close();
}

void CustomerWalletController::setSelected(const QVariantMap& wallet)
{
    // selectedWalletChanged also notifies hasSelectedWallet, since both properties use it.
    m_selectedWallet = wallet;
    m_hasSelection = true;
    emit selectedWalletChanged();
}

void CustomerWalletController::followSession()
{
    // The held data still belongs to the current session, so there is nothing to drop.
    if (m_dataSession.current())
        return;
    // Nothing is held or loading, so no signals are sent for an empty drop.
    if (m_wallets.isEmpty() && !m_hasSelection && m_transactions.isEmpty() && !m_loading && !m_loadingTransactions)
        return;
    dropSessionData();
}

void CustomerWalletController::dropSessionData()
{
    // Whatever is under way belongs to the old session.
    m_tasks.abandon();
    m_wallets.clear();
    m_selectedWallet.clear();
    m_hasSelection = false;
    m_transactions.clear();
    // All three signals fire even when a list was already empty, so the view reads every property
    // again.
    emit walletsChanged();
    emit selectedWalletChanged();
    emit transactionsChanged();
}

QCoro::Task<void> CustomerWalletController::fetchWallets(bool isRefresh)
{
    // A refresh keeps the page on screen: no whole-page indicator.
    TaskGuard guard = isRefresh ? m_tasks.latest(m_walletLoads) : m_tasks.latest(m_walletLoads, m_loading);
    // Set when the load starts, so followSession and pageShown test the session this data is being
    // loaded for.
    m_dataSession = guard.session();

    try {
        const Json answer = co_await PaymentsApi::getWalletList(kUser);
        // A guard that tests false marks a superseded load or an ended session, and the answer
        // then changes nothing.
        if (!guard)
            co_return;
        // On a failed answer the list, the selection and the history stay as they are.
        if (const auto data = successList(answer)) {
            m_wallets = *data;
            emit walletsChanged();
            if (!m_wallets.isEmpty()) {
                if (!m_hasSelection) {
                    // With no selection yet, the first wallet is selected and its history loads
                    // with the history indicator.
                    co_await selectWallet(m_wallets.first().toMap());
                } else {
                    // The selection is kept by currency: the fresh record of
                    // the same currency replaces the old one.
                    const QString chosen = WalletRecord::currency(m_selectedWallet);
                    QVariantMap same;
                    bool found = false;
                    // The first record of the chosen currency wins. For example, with NGN selected
                    // and a fresh list of [USD, NGN], the fresh NGN record and its new balance
                    // become the selection.
                    for (const QVariant& w : std::as_const(m_wallets)) {
                        if (WalletRecord::currency(w.toMap()) == chosen) {
                            same = w.toMap();
                            found = true;
                            break;
                        }
                    }
                    // The chosen currency left the list, so the first wallet is selected instead.
                    if (!found) {
                        co_await selectWallet(m_wallets.first().toMap());
                    } else {
                        setSelected(same);
                        // Here showLoader is false, so the history reloads behind the rows already
                        // shown.
                        co_await fetchTransactions(chosen, false);
                    }
                }
            } else {
                // With an empty list the selection is cleared, but the history is still asked for
                // with an empty currency rather than cleared here.
                m_selectedWallet.clear();
                m_hasSelection = false;
                emit selectedWalletChanged();
                co_await fetchTransactions(QString(), false);
            }
        }
    } catch (const std::exception& e) {
        // An error from a superseded load, or from a session that has ended, shows nothing.
        if (!guard)
            co_return;
        debugLog(u"Error fetching wallets: "_s + QString::fromUtf8(e.what()));
        // The held wallets stay on screen after the toast.
        ToastHelper::showError(u"Failed to load wallets."_s);
    }
}

QCoro::Task<void> CustomerWalletController::fetchTransactions(QString currency, bool showLoader)
{
    // Both branches share m_historyLoads, so any later history load supersedes an earlier one,
    // with or without the indicator. For example, if USD is tapped and then NGN, a USD answer that
    // arrives last is dropped.
    TaskGuard guard = showLoader ? m_tasks.latest(m_historyLoads, m_loadingTransactions) : m_tasks.latest(m_historyLoads);

    try {
        const Json answer = co_await PaymentsApi::getWalletTransactions(currency, kUser);
        if (!guard)
            co_return;
        // On a failed answer the rows already held stay.
        if (const auto data = successList(answer)) {
            m_transactions = *data;
            emit transactionsChanged();
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching wallet transactions: "_s + QString::fromUtf8(e.what()));
        ToastHelper::showError(u"Failed to load transaction history."_s);
    }
}

QCoro::Task<void> CustomerWalletController::selectWallet(QVariantMap wallet)
{
    // The selection changes before the history answer arrives, so the card is marked at once.
    setSelected(wallet);
    co_await fetchTransactions(WalletRecord::currency(wallet), true);
}

void CustomerWalletController::refresh()
{
    // With isRefresh true, m_loading stays clear and the page stays on screen.
    startDetached(fetchWallets(true), u"CustomerWalletController"_s);
}

void CustomerWalletController::select(const QVariantMap& wallet)
{
    // Started detached because a QML call cannot await the task.
    startDetached(selectWallet(wallet), u"CustomerWalletController"_s);
}

void CustomerWalletController::pageShown()
{
    if (m_dataSession.current())
        return;
    // Dropping first clears what an earlier session left before the new load starts.
    dropSessionData();
    startDetached(fetchWallets(), u"CustomerWalletController"_s);
}

bool CustomerWalletController::isSelected(const QVariantMap& wallet) const
{
    // Without a selection the result is false, whatever the ids are.
    return m_hasSelection && WalletRecord::id(wallet) == WalletRecord::id(m_selectedWallet);
}

QVariantMap CustomerWalletController::cardView(const QVariantMap& wallet) const
{
    // A wallet that names no currency is shown as USD.
    const QString currency = WalletRecord::currency(wallet, u"USD"_s);
    const Gradient gradient = gradientOf(currency);
    return {
        {u"currency"_s, currency},
        {u"title"_s, currency + u" Wallet"_s},
        {u"balanceText"_s, CurrencyFormatter::formatPrice(currency, Money::toMajor(WalletRecord::balanceMinor(wallet)))},
        {u"gradientFrom"_s, QString::fromLatin1(gradient.from)},
        {u"gradientTo"_s, QString::fromLatin1(gradient.to)},
        // The selected card's shadow: the first colour, partly transparent.
        {u"shadowColor"_s, u"#8C"_s + QString::fromLatin1(gradient.from).mid(1)},
    };
}

QVariantMap CustomerWalletController::transactionView(const QVariantMap& transaction) const
{
    const bool credit = WalletRecord::isCredit(transaction);
    const QString currency = WalletRecord::currency(transaction, u"USD"_s);
    // A description that is missing, empty or only whitespace gives "Transaction".
    QString title = WalletRecord::text(transaction, u"description"_s).trimmed();
    if (title.isEmpty())
        title = u"Transaction"_s;
    const QString reference = WalletRecord::text(transaction, u"reference"_s).trimmed();
    QString timeText;
    // A missing or null created_at shows the current time. A value that is present but unreadable
    // leaves timeText empty.
    if (!transaction.contains(u"created_at"_s) || transaction.value(u"created_at"_s).isNull())
        timeText = DateText::dateTime(Clock::nowUtc());
    else if (const auto when = WalletRecord::time(transaction, u"created_at"_s))
        timeText = DateText::dateTime(*when);
    // A movement of nothing (the "Wallet opened" entry) is neither money in
    // nor money out: it carries no sign and is drawn neutral.
    const qint64 amount = WalletRecord::amountMinor(transaction);
    // The sign comes from the credit flag, not from the amount. An amount of 0 gives the formatted
    // zero with no sign, and any other amount gives "+" or "-" before the formatted amount.
    const bool neutral = amount == 0;
    return {
        {u"credit"_s, credit},
        {u"neutral"_s, neutral},
        {u"title"_s, title},
        {u"timeText"_s, timeText},
        {u"referenceText"_s, reference.isEmpty() ? QString() : u"Ref: "_s + reference},
        {u"amountText"_s, (neutral ? QString() : credit ? u"+"_s : u"-"_s)
                              + CurrencyFormatter::formatPrice(currency, Money::toMajor(amount))},
    };
}
