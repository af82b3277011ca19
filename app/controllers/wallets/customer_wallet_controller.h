#pragma once
// The signed-in customer's wallets (the marketplace home's "Wallets" tab,
// `CustomerWalletView`): one wallet per currency, the selected one, and the
// history of the selected wallet's currency. Only reads. A later request
// supersedes the earlier ones of its kind (the latest wins): a late history
// of a wallet selected before never replaces the one now selected, and a
// late wallet list never replaces a newer one. An answer that arrives after
// the session ended (sign-out, another user or business) is dropped, and
// the end of the session drops what was shown.

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"
#include "storage/task_guard.h"

#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class CustomerWalletController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isLoadingTransactions READ isLoadingTransactions NOTIFY isLoadingTransactionsChanged)
    Q_PROPERTY(QVariantList wallets READ wallets NOTIFY walletsChanged)
    Q_PROPERTY(QVariantMap selectedWallet READ selectedWallet NOTIFY selectedWalletChanged)
    Q_PROPERTY(bool hasSelectedWallet READ hasSelectedWallet NOTIFY selectedWalletChanged)
    Q_PROPERTY(QVariantList transactions READ transactions NOTIFY transactionsChanged)
public:
    explicit CustomerWalletController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_loading; }
    bool isLoadingTransactions() const { return m_loadingTransactions; }
    QVariantList wallets() const { return m_wallets; }
    // Empty while none is selected.
    QVariantMap selectedWallet() const { return m_selectedWallet; }
    bool hasSelectedWallet() const { return m_hasSelection; }
    QVariantList transactions() const { return m_transactions; }

    // The wallets, then the selected wallet's history. `isRefresh` keeps the
    // page on screen (no whole-page indicator).
    QCoro::Task<void> fetchWallets(bool isRefresh = false);
    // The history of one currency ("" asks without a currency).
    QCoro::Task<void> fetchTransactions(QString currency, bool showLoader = true);
    // Selects `wallet` and loads its history.
    QCoro::Task<void> selectWallet(QVariantMap wallet);

    // Pull-to-refresh (and F5).
    Q_INVOKABLE void refresh();
    // A card's tap.
    Q_INVOKABLE void select(const QVariantMap& wallet);
    // The page was built: loads again when what is held belongs to an
    // earlier session.
    Q_INVOKABLE void pageShown();

    // A card is the selected one when its "id" is the selected wallet's.
    Q_INVOKABLE bool isSelected(const QVariantMap& wallet) const;
    // A card's texts and colours: currency, title, balanceText,
    // gradientFrom, gradientTo, shadowColor.
    Q_INVOKABLE QVariantMap cardView(const QVariantMap& wallet) const;
    // A history row's texts: credit, title, timeText, referenceText,
    // amountText.
    Q_INVOKABLE QVariantMap transactionView(const QVariantMap& transaction) const;

signals:
    void isLoadingChanged();
    void isLoadingTransactionsChanged();
    void walletsChanged();
    void selectedWalletChanged();
    void transactionsChanged();

private:
    void setSelected(const QVariantMap& wallet);
    void followSession();
    void dropSessionData();

    QVariantList m_wallets;
    QVariantMap m_selectedWallet;
    bool m_hasSelection = false;
    QVariantList m_transactions;
    // The session whose data is held.
    SessionScope m_dataSession;
    TaskScope m_tasks;
    LatestOf m_walletLoads;
    LatestOf m_historyLoads;
    BusyFlag m_loading{this, &CustomerWalletController::isLoadingChanged};
    BusyFlag m_loadingTransactions{this, &CustomerWalletController::isLoadingTransactionsChanged};
};
