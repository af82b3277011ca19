#pragma once
// The signed-in customer's voucher wallets ("/voucher-wallets",
// `VoucherWalletsView`): store credit earned at businesses, each with its
// voucher code and balance. Only reads. A load started later (Retry, pull to
// refresh) supersedes the earlier one; an answer that arrives after the
// session ended is dropped ("Session expired" with "Retry" instead).
// Voucher codes are never logged.

#include <QtQml/qqmlregistration.h>
#include "core/lifecycle.h"
#include "storage/task_guard.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

class VoucherWalletsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList wallets READ wallets NOTIFY walletsChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
public:
    explicit VoucherWalletsController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_loading; }
    QVariantList wallets() const { return m_wallets; }
    QString errorMessage() const { return m_errorMessage; }

    QCoro::Task<void> fetchWallets();
    // "Retry" and pull-to-refresh.
    Q_INVOKABLE void refresh();

    // A card's texts: title, codeText ("" without a code), balanceText,
    // updatedText ("" without a readable time).
    Q_INVOKABLE QVariantMap cardView(const QVariantMap& wallet) const;

signals:
    void isLoadingChanged();
    void walletsChanged();
    void errorMessageChanged();

private:
    void setError(const QString& message);
    void followSession();

    QVariantList m_wallets;
    QString m_errorMessage;
    SessionScope m_loadSession;   // the latest load's
    TaskScope m_tasks;
    LatestOf m_loads;
    BusyFlag m_loading{this, &VoucherWalletsController::isLoadingChanged};
};
