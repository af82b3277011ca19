#include "controllers/wallets/voucher_wallets_controller.h"

#include "api/marketplace_api.h"
#include "core/async.h"
#include "core/currency_formatter.h"
#include "core/log.h"
#include "helpers/date_text.h"
#include "helpers/money.h"
#include "models/wallet_record.h"
#include "storage/session_manager.h"

#include <QPointer>
#include <exception>
#include <stdexcept>

using namespace Qt::StringLiterals;

VoucherWalletsController::VoucherWalletsController(QObject* parent) : Controller(parent) {}

void VoucherWalletsController::onInit()
{
    refresh();
}

void VoucherWalletsController::setLoading(bool on)
{
    if (m_isLoading == on)
        return;
    m_isLoading = on;
    emit isLoadingChanged();
}

void VoucherWalletsController::setError(const QString& message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    emit errorMessageChanged();
}

QCoro::Task<void> VoucherWalletsController::fetchWallets()
{
    const quint64 generation = ++m_generation;
    const quint64 session = SessionManager::sessionGeneration();
    const QString userId = SessionManager::getUserId();
    const QPointer<VoucherWalletsController> self = this;
    setLoading(true);
    setError(QString());
    // After the wait: false when the answer must be dropped. A newer load
    // owns the flag. Once the session has ended (signed out, expired, or
    // another user) nothing of the answer is kept, the wallets of the old
    // session go too, and the page says why it shows none.
    const auto current = [&] {
        if (!self || generation != m_generation)
            return false;
        if (session != SessionManager::sessionGeneration() || userId != SessionManager::getUserId()) {
            m_wallets.clear();
            emit walletsChanged();
            setError(u"Session expired"_s);
            setLoading(false);
            return false;
        }
        return true;
    };

    try {
        const ResultMap answer = co_await MarketplaceApi::getVoucherWallets();
        if (!current())
            co_return;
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
            const auto message = answer.is_object() ? answer.find("message") : answer.end();
            QString text;
            if (answer.is_object() && message != answer.end() && message->is_string())
                text = QString::fromStdString(message->get<std::string>());
            setError(text.trimmed().isEmpty() ? u"Failed to load voucher wallets"_s : text);
        }
    } catch (const std::exception& e) {
        if (!current())
            co_return;
        debugLog(u"Error fetching voucher wallets: "_s + QString::fromUtf8(e.what()));
        setError(u"An error occurred while fetching your wallets"_s);
    }
    setLoading(false);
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
    const QString code = WalletRecord::text(wallet, u"voucher_code"_s).trimmed();
    // Each wallet's balance in its own currency; the naira when it names
    // none.
    const QString currency = WalletRecord::currency(wallet, u"NGN"_s);
    const auto updated = WalletRecord::time(wallet, u"updated_at"_s);
    return {
        {u"title"_s, title},
        {u"codeText"_s, code.isEmpty() ? QString() : u"Code: "_s + code},
        {u"balanceText"_s, CurrencyFormatter::formatPrice(currency, Money::toMajor(WalletRecord::minorOf(wallet, u"balance"_s)))},
        {u"updatedText"_s, updated ? u"Updated "_s + DateText::date(*updated) : QString()},
    };
}
