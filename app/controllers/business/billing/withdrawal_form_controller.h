#pragma once
// The state of one open withdrawal sheet: the account chosen, the amount as
// typed (read exactly from its decimal text), the gateway's transfer fee
// for that amount and the total that will leave the wallet, and Submit.
//
// Every change of the amount asks the backend for the fee at once; only the
// answer for the amount now in the field is taken (an answer for an earlier
// amount is dropped), and Submit is refused until that fee is known. The
// request itself is PaymentsController::withdraw, which runs one withdrawal
// at a time. When its answer is lost after sending, the withdrawal may have
// been made: the sheet closes (unconfirmed()), and until the amount or the
// account is changed Submit stays refused, so the same submission is never
// offered again as if nothing had happened.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

#include "storage/task_guard.h"

class PaymentsController;

class WithdrawalFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PaymentsController* controller READ controller WRITE setController NOTIFY controllerChanged)
    // The accounts offered: {id, label} per verified account, in list order.
    Q_PROPERTY(QVariantList bankChoices READ bankChoices NOTIFY bankChoicesChanged)
    Q_PROPERTY(QString selectedBankId READ selectedBankId WRITE setSelectedBankId NOTIFY selectedBankIdChanged)
    Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY amountChanged)
    // The amount in minor units; 0 when the text cannot be read or is not
    // above 0.
    Q_PROPERTY(qint64 amountCents READ amountCents NOTIFY amountChanged)
    Q_PROPERTY(qint64 transferFeeCents READ transferFeeCents NOTIFY feeChanged)
    Q_PROPERTY(bool isCalculatingFee READ isCalculatingFee NOTIFY feeChanged)
    // The fee of the amount in the field has arrived.
    Q_PROPERTY(bool feeKnown READ feeKnown NOTIFY feeChanged)
    // The fee of the amount in the field could not be looked up.
    Q_PROPERTY(bool feeFailed READ feeFailed NOTIFY feeChanged)
    Q_PROPERTY(qint64 totalDebitCents READ totalDebitCents NOTIFY feeChanged)
    Q_PROPERTY(QString currency READ currency NOTIFY controllerChanged)
    // Submit may be pressed: no withdrawal runs and no fee is being looked up.
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
public:
    explicit WithdrawalFormController(QObject* parent = nullptr);

    PaymentsController* controller() const { return m_controller; }
    void setController(PaymentsController* controller);
    QVariantList bankChoices() const;
    QString selectedBankId() const { return m_selectedBankId; }
    void setSelectedBankId(const QString& id);
    QString amountText() const { return m_amountText; }
    void setAmountText(const QString& text);
    qint64 amountCents() const { return m_amountCents > 0 ? m_amountCents : 0; }
    qint64 transferFeeCents() const { return m_feeCents; }
    bool isCalculatingFee() const { return m_calculating; }
    // The last submission's answer was lost: it may have been carried out.
    bool unconfirmed() const { return m_unconfirmed; }
    bool feeKnown() const { return m_feeKnown; }
    bool feeFailed() const { return m_feeFailed; }
    qint64 totalDebitCents() const { return amountCents() + m_feeCents; }
    QString currency() const;
    bool canSubmit() const;

    // Minor units in the wallet's currency, as the program shows money.
    Q_INVOKABLE QString amountLine(qint64 minor) const;
    // Submit Request: checks the form and hands it to the controller; emits
    // finished(true) when the backend accepted it (the sheet then closes).
    Q_INVOKABLE void submit();
    QCoro::Task<bool> submitTask();

signals:
    void controllerChanged();
    void bankChoicesChanged();
    void selectedBankIdChanged();
    void amountChanged();
    void feeChanged();
    void canSubmitChanged();
    void finished(bool accepted);
    // The withdrawal's answer was lost after sending (the page has said so
    // and shows the balance read again): the sheet closes.
    void unconfirmedSubmission();

private:
    QCoro::Task<void> lookUpFee(qint64 amountCents, QString currency);
    void setFeeState(qint64 fee, bool known, bool failed);
    // The fee state's signals, when the lookup's busy flag changes.
    void calculatingChanged();
    void setUnconfirmed(bool on);

    QPointer<PaymentsController> m_controller;
    QString m_selectedBankId;
    QString m_amountText;
    qint64 m_amountCents = -1;
    qint64 m_feeCents = 0;
    bool m_feeKnown = false;
    bool m_feeFailed = false;
    bool m_unconfirmed = false;
    BusyFlag m_calculating{this, &WithdrawalFormController::calculatingChanged};
    BusyFlag m_submitting{this, &WithdrawalFormController::canSubmitChanged};
    // Every change of the amount starts a lookup: a fee answer for an older
    // amount is dropped.
    LatestOf m_feeLookups;
    TaskScope m_tasks;
};
