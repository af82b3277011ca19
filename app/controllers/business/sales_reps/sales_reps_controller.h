#pragma once
// The business's sales reps (the "salesrep" tab of the business home, for
// administrators) and the payout of their unpaid commission: from the
// business wallet, authorised by a one-time code the backend e-mails to the
// administrator, or in cash, confirmed by the permit code the rep hands over.
//
// One payout flow at a time: Pay on a card begins it, the page asks for the
// method and then for the code, and the flow ends when the payout has been
// answered (and the list fetched again after a success) or a dialog is
// cancelled. While a flow runs no other can begin. The codes are secrets:
// they go to the backend and nowhere else (no log line, no stored copy).
//
// Every task belongs to the session (user and business) it started in and to
// this controller; an answer arriving after a sign-out, a business switch or
// the page's end is dropped without a word, and the flow ends. A payout
// whose answer is lost after sending may have been made: the page says it
// could not be confirmed, the list is read again, and the flow ends, so the
// same code is never sent again by itself.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"

class SalesRepsController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QVariantList salesReps READ salesReps NOTIFY salesRepsChanged)
    // The currency of amounts without their own: the list's, else the
    // business's; empty while neither is known.
    Q_PROPERTY(QString currency READ currency NOTIFY currencyChanged)
    // The text of the last fetch's failure; empty after a success.
    Q_PROPERTY(QString loadError READ loadError NOTIFY loadErrorChanged)
    // The payout flow: the rep it is for ("" when none runs), whether one
    // runs, and what it is waiting for while a request is under way
    // ("Requesting OTP...", "Processing Payout..."; "" otherwise).
    Q_PROPERTY(QString payoutRepId READ payoutRepId NOTIFY payoutChanged)
    Q_PROPERTY(bool isPayoutRunning READ isPayoutRunning NOTIFY payoutChanged)
    Q_PROPERTY(QString payoutProgress READ payoutProgress NOTIFY payoutChanged)
public:
    enum class Stage { None, ChoosingMethod, RequestingCode, EnteringCode, Confirming };

    explicit SalesRepsController(QObject* parent = nullptr);

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_fetching; }
    QVariantList salesReps() const { return m_salesReps; }
    QString currency() const;
    QString loadError() const { return m_loadError; }
    QString payoutRepId() const { return m_stage == Stage::None ? QString() : m_payoutRepId; }
    bool isPayoutRunning() const { return m_stage != Stage::None; }
    QString payoutProgress() const;
    Stage stage() const { return m_stage; }

    QCoro::Task<void> fetchSalesReps();
    // True when the backend has sent the code.
    QCoro::Task<bool> requestPayoutOtp(QString repId);
    // True when the payout was recorded (then the list is fetched again
    // before it returns; also when its answer was lost). `method` is
    // "wallet" or "manual".
    QCoro::Task<bool> confirmPayout(QString repId, QString code, QString method);

    // QML: the fetch again after a failed load ("Try again").
    Q_INVOKABLE void fetchAgain();

    // The flow, from the page. beginPayout: Pay pressed; false when a flow
    // already runs (or the member is not an administrator), else the page
    // asks for the method. chooseWallet / chooseManual: the method chosen;
    // the page is asked for the code through codeEntryRequested (for the
    // wallet only once the code has been sent). submitCode: the code
    // entered. cancelPayout: a dialog closed without going on.
    Q_INVOKABLE bool beginPayout(const QString& repId);
    Q_INVOKABLE void chooseWallet();
    Q_INVOKABLE void chooseManual();
    Q_INVOKABLE void submitCode(const QString& code);
    Q_INVOKABLE void cancelPayout();

    // What a card shows of one rep: id, name, initial, email, code, active,
    // unpaid (minor units), amountText ("—" while no currency is known),
    // canPay.
    Q_INVOKABLE static QVariantMap card(const QVariantMap& rep, const QString& currency);

    static QString walletCodeTitle();
    static QString walletCodeMessage();
    static QString manualCodeTitle();
    static QString manualCodeMessage();

signals:
    void isLoadingChanged();
    void salesRepsChanged();
    void currencyChanged();
    void loadErrorChanged();
    void payoutChanged();
    // The page opens the code dialog with this title and message.
    void codeEntryRequested(const QString& title, const QString& message);

private:
    QCoro::Task<void> walletFlow(QString repId);
    QCoro::Task<void> confirmFlow(QString repId, QString code, QString method);
    void setStage(Stage stage);
    void endFlow();
    void setLoadError(const QString& text);

    QVariantList m_salesReps;
    QString m_listCurrency;
    QString m_loadError;
    Stage m_stage = Stage::None;
    QString m_payoutRepId;
    QString m_payoutMethod;
    BusyFlag m_fetching{this, &SalesRepsController::isLoadingChanged};
    // The latest fetch of the list wins.
    LatestOf m_fetches;
    // Every flow is the latest of its kind: a task of an ended flow changes
    // nothing.
    LatestOf m_flows;
    TaskScope m_tasks;
};
