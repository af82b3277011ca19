/*
 * Loads the customer's voucher wallets into one list with an error text, and turns each record
 * into a card's texts. fetchWallets takes a guard that owns the loading flag, records the load's
 * session and clears the error. It then replaces the list or sets an error taken from the answer's
 * message. followSession runs on each session change or clear, but acts only while a load runs
 * whose session is no longer current: it abandons the tasks, empties the list and shows "Session
 * expired". Loads start through refresh, both from onInit and from the view.
 */
#include "controllers/wallets/voucher_wallets_controller.h"

#include "api/marketplace_api.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "helpers/date_text.h"
#include "helpers/money.h"
#include "models/wallet_record.h"
#include "storage/session_manager.h"

#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

VoucherWalletsController::VoucherWalletsController(QObject* parent) : Controller(parent)
{
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &VoucherWalletsController::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &VoucherWalletsController::followSession);
}

void VoucherWalletsController::onInit()
{
    // The first load goes through the same entry point as Retry.
    refresh();
}

void VoucherWalletsController::onClose()
{
    m_tasks.close();
}

void VoucherWalletsController::setError(const QString& message)
{
    // An unchanged message sends no signal, so clearing an already empty error at each load is
    // silent.
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

void VoucherWalletsController::followSession()
{
    // The session ended (signed out, expired, or another user) while a load
    // was under way: nothing of its answer is kept, the wallets of the old
    // session go too, and the page says why it shows none.
    if (!m_loading || m_loadSession.current())
        return;
    m_tasks.abandon();
    m_wallets.clear();
    emit walletsChanged();
    setError(u"Session expired"_s);
}

QCoro::Task<void> VoucherWalletsController::fetchWallets()
{
    // A newer load owns the indicator.
    TaskGuard guard = m_tasks.latest(m_loads, m_loading);
    // This is the session followSession compares against while the load runs.
    m_loadSession = guard.session();
    // A new load clears the previous error, so Retry hides "Session expired" while it runs.
    setError(QString());

    try {
        const ResultMap answer = co_await MarketplaceApi::getVoucherWallets();
        if (!guard)
            co_return;
        // A success with a missing or null "wallets" empties the list. A non-list value throws
        // into the catch below.
        if (answer.is_object() && answer.value("success", Json()) == Json(true)) {
            const auto wallets = answer.find("wallets");
            QVariantList list;
            if (wallets != answer.end() && !wallets->is_null()) {
                if (!wallets->is_array())
                    throw std::runtime_error("wallets is not a list");
                list = toVariant(*wallets).toList();
            }
            m_wallets = list;
            emit walletsChanged();
        } else {
            // The list is kept on failure. The server's message is used only when it is a string.
            const auto message = answer.is_object() ? answer.find("message") : answer.end();
            QString text;
            if (answer.is_object() && message != answer.end() && message->is_string())
                text = QString::fromStdString(message->get<std::string>());
            // A message that is missing, empty or only whitespace falls back to the fixed text.
            setError(text.trimmed().isEmpty() ? u"Failed to load voucher wallets"_s : text);
        }
    } catch (const std::exception& e) {
        // An error from a superseded load leaves the error text alone.
        if (!guard)
            co_return;
        debugLog(u"Error fetching voucher wallets: "_s + QString::fromUtf8(e.what()));
        setError(u"An error occurred while fetching your wallets"_s);
    }
}

void VoucherWalletsController::refresh()
{
    startDetached(fetchWallets(), u"VoucherWalletsController"_s);
}

QVariantMap VoucherWalletsController::cardView(const QVariantMap& wallet) const
{
    QString title = WalletRecord::text(wallet, u"business_name"_s).trimmed();
    if (title.isEmpty())
        title = u"Unknown Business"_s;
    // An empty code yields an empty codeText rather than "Code: ".
    const QString code = WalletRecord::text(wallet, u"voucher_code"_s).trimmed();
    // Each wallet's balance in its own currency; the naira when it names
    // none.
    const QString currency = WalletRecord::currency(wallet, u"NGN"_s);
    // A time that cannot be read yields an empty updatedText.
    const auto updated = WalletRecord::time(wallet, u"updated_at"_s);
    return {
        {u"title"_s, title},
        {u"codeText"_s, code.isEmpty() ? QString() : u"Code: "_s + code},
        {u"balanceText"_s, CurrencyFormatter::formatPrice(currency, Money::toMajor(WalletRecord::minorOf(wallet, u"balance"_s)))},
        {u"updatedText"_s, updated ? u"Updated "_s + DateText::date(*updated) : QString()},
    };
}
