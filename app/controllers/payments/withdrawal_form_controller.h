#pragma once
// The state of one open withdrawal sheet: the account chosen, the amount as
// typed (read exactly from its decimal text), the gateway's transfer fee
// for that amount and the total that will leave the wallet, and Submit.
//
// Every change of the amount asks the backend for the fee at once; only the
// answer for the amount now in the field is taken (an answer for an earlier
// amount is dropped), and Submit is refused until that fee is known. The
// request itself is PaymentsController::requestWithdrawal, which runs one
// withdrawal at a time.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <qcoro/qcorotask.h>

class PaymentsController;

class WithdrawalFormController : public QObject {
    Q_OBJECT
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
    bool feeKnown() const { return m_feeKnown; }
    bool feeFailed() const { return m_feeFailed; }
    qint64 totalDebitCents() const { return amountCents() + m_feeCents; }
    QString currency() const;
    bool canSubmit() const;

    // "<currency> <major with two decimals>".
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

private:
    QCoro::Task<void> lookUpFee(qint64 amountCents, QString currency, quint64 generation);
    void setFeeState(qint64 fee, bool calculating, bool known, bool failed);

    QPointer<PaymentsController> m_controller;
    QString m_selectedBankId;
    QString m_amountText;
    qint64 m_amountCents = -1;
    qint64 m_feeCents = 0;
    bool m_calculating = false;
    bool m_feeKnown = false;
    bool m_feeFailed = false;
    bool m_submitting = false;
    // Moves on with every change of the amount: a fee answer for an older
    // one is dropped.
    quint64 m_feeGeneration = 0;
};
