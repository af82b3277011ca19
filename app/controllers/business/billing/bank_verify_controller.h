#pragma once
// The state of one bank account verify sheet: sends the one-time code the
// backend e-mailed after an add or a modify, through the payments
// controller (which shows its own messages and loads the accounts again).
// Each sheet makes its own (QML type `BankVerifyController`), calls start()
// once and close() when it goes. The code is a secret: it goes into the
// request and nowhere else. One verification at a time; an answer that
// arrives after close() or a change of session is dropped.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "controllers/business/billing/bank_sheet_operations.h"
#include "storage/task_guard.h"

class BankVerifyController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isVerifying READ isVerifying NOTIFY isVerifyingChanged)
    Q_PROPERTY(QString bankAccountId READ bankAccountId NOTIFY started)
public:
    explicit BankVerifyController(QObject* parent = nullptr);

    Q_INVOKABLE void start(QObject* payments, const QString& bankAccountId);
    Q_INVOKABLE void close();
    // "Verify Account": an empty code (after trimming) is refused with a
    // message; otherwise the code is sent, and verified() follows when the
    // account was verified. Does nothing while a verification runs.
    Q_INVOKABLE void verify(const QString& code);

    bool isVerifying() const { return m_verifying; }
    QString bankAccountId() const { return m_bankAccountId; }

    // For tests: the operations to use instead of the controller's.
    void setOperations(BankSheetOperations operations) { m_ops = std::move(operations); }

signals:
    void started();
    void isVerifyingChanged();
    // The account was verified: the sheet closes.
    void verified();
    // The answer was lost after sending: the page has said so and shows
    // the accounts read again; the sheet closes.
    void unconfirmed();

private:
    QCoro::Task<void> run(QString code);

    BankSheetOperations m_ops;
    QString m_bankAccountId;
    BusyFlag m_verifying{this, &BankVerifyController::isVerifyingChanged};
    TaskScope m_tasks;
};
