#pragma once
// The business's advertising (the "campaigns" tab of the business home):
// the ad credit balance, the campaigns with their figures, the published
// listings of the current business that can be advertised (read from the
// local listings table), and the two ways of funding credit (the business
// wallet confirmed by an e-mailed code, or the payment gateway's page whose
// transaction id is verified) and the launch of a campaign.
//
// Every amount is an integer in minor units. One request operation runs at
// a time (`isProcessing`): a second press while one runs sends nothing. A
// funding or a launch whose answer is lost after sending may have been
// carried out: the page says it could not be confirmed, reads the credit
// (and the campaigns) again, and its sheet closes (`unconfirmed`) rather
// than offer the same request again.
// Every task belongs to the session (user and business) it started in and
// to this controller: an answer that arrives after a sign-out, a business
// switch or the page's end writes nothing and shows nothing. The funding
// code is a secret: it goes into its request and nowhere else.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "controllers/guarded_action.h"
#include "core/lifecycle.h"
#include "storage/task_guard.h"

class AppDatabase;

class AdCampaignsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isProcessing READ isProcessing NOTIFY isProcessingChanged)
    Q_PROPERTY(QVariantList campaigns READ campaigns NOTIFY campaignsChanged)
    Q_PROPERTY(QVariantList publishedListings READ publishedListings NOTIFY publishedListingsChanged)
    Q_PROPERTY(qint64 adCreditBalance READ adCreditBalance NOTIFY adCreditBalanceChanged)
    // The business's currency code; empty while it is not known.
    Q_PROPERTY(QString currency READ currency NOTIFY currencyChanged)
    // Its symbol for the amount fields' prefix ("₦", or the code and a blank).
    Q_PROPERTY(QString currencySymbol READ currencySymbol NOTIFY currencyChanged)
    // Why the campaigns could not be loaded; empty after a load that worked.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
public:
    // `database` for tests; else the registered AppDatabase.
    explicit AdCampaignsController(QObject* parent = nullptr, AppDatabase* database = nullptr);

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_loading; }
    bool isProcessing() const { return m_processing; }
    QVariantList campaigns() const { return m_campaigns; }
    QVariantList publishedListings() const { return m_publishedListings; }
    qint64 adCreditBalance() const { return m_balance; }
    QString currency() const;
    QString currencySymbol() const;
    QString loadError() const { return m_loadError; }

    QCoro::Task<void> fetchData();
    QCoro::Task<void> fetchAdCreditBalance();
    QCoro::Task<void> fetchCampaigns();
    QCoro::Task<void> fetchPublishedListings();

    // True when the code was sent.
    QCoro::Task<bool> requestFundingOtp(qint64 amountCents);
    // True when the wallet funding was confirmed (the balance is then
    // fetched again before it returns).
    QCoro::Task<bool> verifyFundingOtp(QString code);
    // The payment link, or nothing (an error has been shown).
    QCoro::Task<std::optional<QString>> fundViaGateway(qint64 amountCents);
    // True when the gateway payment was confirmed (balance fetched again).
    QCoro::Task<bool> verifyGatewayPayment(QString transactionId);
    // True when the campaign was created (campaigns fetched again).
    QCoro::Task<bool> launchCampaign(QString listingId, qint64 dailyBudget, qint64 bidAmount, bool isFeatured);
    // The gateway funding from the link to the verification: the payment
    // page opened with the link, and the transaction id it returns
    // verified. True when the funding was confirmed.
    QCoro::Task<bool> fundThroughGateway(qint64 amountCents);

    // ---- The page ----
    Q_INVOKABLE void refresh();
    // "Continue" of the funding sheet: `method` "wallet" or "gateway".
    // fundingAccepted tells the sheet to close once the code was sent or
    // the payment link came.
    Q_INVOKABLE void submitFunding(const QString& method, const QString& amountText);
    // "Verify & Fund" of the code sheet; codeVerified closes it.
    Q_INVOKABLE void submitCode(const QString& code);
    // "Launch Campaign"; campaignLaunched closes the sheet.
    Q_INVOKABLE void submitLaunch(const QString& listingId, const QString& dailyBudgetText, const QString& bidText,
                                  bool isFeatured);
    // The balance in the currency ("—" while the currency is not known).
    Q_INVOKABLE QString formatMinor(double minor) const;
    // What a campaign card shows: name, status, statusColor, launched,
    // impressions, clicks, spend, budget (money already formatted).
    Q_INVOKABLE QVariantMap card(const QVariantMap& campaign) const;
    static QVariantMap card(const QVariantMap& campaign, const QString& currency);

    // Typed major units to minor units as the funding and launch sheets do
    // it: times 100 with the fraction dropped. Nothing when unreadable.
    static std::optional<qint64> typedToMinor(const QString& text);

signals:
    void isLoadingChanged();
    void isProcessingChanged();
    void campaignsChanged();
    void publishedListingsChanged();
    void adCreditBalanceChanged();
    void currencyChanged();
    void loadErrorChanged();
    // `method` "wallet": the code was sent (the page asks for it);
    // "gateway": the payment link came (the payment page opens next).
    void fundingAccepted(const QString& method);
    void codeVerified();
    void campaignLaunched();
    // A funding or a launch whose answer was lost: the page has said so and
    // shows what was read again; the sheet that sent it closes.
    void unconfirmed();

private:
    AppDatabase* database() const;
    void ensureSettings() const;
    void setLoadError(const QString& text);
    QCoro::Task<void> runFunding(QString method, qint64 amountCents);
    QCoro::Task<void> runCode(QString code);
    QCoro::Task<void> runLaunch(QString listingId, qint64 dailyBudget, qint64 bidAmount, bool isFeatured);

    QPointer<AppDatabase> m_db;
    QVariantList m_campaigns;
    QVariantList m_publishedListings;
    qint64 m_balance = 0;
    QString m_loadError;
    BusyFlag m_loading{this, &AdCampaignsController::isLoadingChanged};
    BusyFlag m_processing{this, &AdCampaignsController::isProcessingChanged};
    // Only the latest fetch of each kind is kept.
    LatestOf m_dataLoads;
    LatestOf m_balanceLoads;
    LatestOf m_campaignLoads;
    LatestOf m_listingLoads;
    TaskScope m_tasks;
};
