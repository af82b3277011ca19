#pragma once
// The state of one payout bank account sheet (add, or modify an account):
// the supported countries of the wallet's currency, the supported banks of
// the chosen country (typed as free text when there is no list), the name
// look-up of Nigerian accounts, the fields each country shows, and sending
// the details through the payments controller. Each sheet makes its own
// (QML type `BankAccountFormController`), calls start() once and close()
// when it goes; answers that arrive after close(), or after the session
// (user or business) changed, are dropped.
//
// A modified account keeps its own country and bank code; only the fields
// the chosen country shows are sent. When the bank list of a country cannot
// be had, the bank name is typed and an error says why. Of overlapping
// look-ups only the latest one's answer is applied.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "controllers/business/billing/bank_sheet_operations.h"
#include "storage/task_guard.h"

class BankAccountFormController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool isModify READ isModify NOTIFY started)
    Q_PROPERTY(QString sheetCurrency READ sheetCurrency NOTIFY started)
    Q_PROPERTY(QString title READ title NOTIFY started)
    Q_PROPERTY(QString sendLabel READ sendLabel NOTIFY started)
    Q_PROPERTY(QString selectedCountry READ selectedCountry NOTIFY countryChanged)
    Q_PROPERTY(int selectedCountryIndex READ selectedCountryIndex NOTIFY countryChanged)
    Q_PROPERTY(QString selectedBankCode READ selectedBankCode NOTIFY bankChanged)
    Q_PROPERTY(int selectedBankIndex READ selectedBankIndex NOTIFY bankChanged)
    Q_PROPERTY(QString bankName READ bankName WRITE setBankName NOTIFY bankNameChanged)
    Q_PROPERTY(QString accountNumber READ accountNumber WRITE setAccountNumber NOTIFY accountNumberChanged)
    Q_PROPERTY(QString accountHolder READ accountHolder WRITE setAccountHolder NOTIFY accountHolderChanged)
    Q_PROPERTY(QString routingCode READ routingCode WRITE setRoutingCode NOTIFY routingCodeChanged)
    Q_PROPERTY(QString swiftCode READ swiftCode WRITE setSwiftCode NOTIFY swiftCodeChanged)
    Q_PROPERTY(QString beneficiaryAddress READ beneficiaryAddress WRITE setBeneficiaryAddress
                   NOTIFY beneficiaryAddressChanged)
    // {code, name, currency, label: "<name> (<currency>)"}
    Q_PROPERTY(QVariantList countries READ countries NOTIFY countriesChanged)
    // {code, name}
    Q_PROPERTY(QVariantList supportedBanks READ supportedBanks NOTIFY bankChanged)
    Q_PROPERTY(bool isLoadingCountries READ isLoadingCountries NOTIFY loadingChanged)
    Q_PROPERTY(bool isLoadingBanks READ isLoadingBanks NOTIFY loadingChanged)
    Q_PROPERTY(bool isResolving READ isResolving NOTIFY loadingChanged)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY loadingChanged)
    // The label of the routing field of the chosen country ("ABA Routing
    // Number", "Sort Code", "Transit Number"); empty when it has none.
    Q_PROPERTY(QString routingLabel READ routingLabel NOTIFY countryChanged)
    // Whether "SWIFT / BIC Code" and "Beneficiary Address" are shown.
    Q_PROPERTY(bool showsInternational READ showsInternational NOTIFY countryChanged)
public:
    // The shortest account number whose holder is looked up.
    static constexpr int kResolveMinLength = 8;

    explicit BankAccountFormController(QObject* parent = nullptr);

    // `payments`: the billing page's controller; `existingBank`: the bank
    // account record to modify, or nothing to add one; `selectedCurrency`:
    // the payments controller's wallet currency. Fetches the countries.
    Q_INVOKABLE void start(QObject* payments, const QVariant& existingBank, const QString& selectedCurrency);
    // The sheet is going: nothing more is applied or shown.
    Q_INVOKABLE void close();

    Q_INVOKABLE void chooseCountry(const QString& code);
    Q_INVOKABLE void chooseBank(const QString& code);
    // The send button: checks, sends, and emits accepted() when the backend
    // took the details. Does nothing while a send runs.
    Q_INVOKABLE void send();

    bool isModify() const { return m_existing.has_value(); }
    QString sheetCurrency() const { return m_currency; }
    QString title() const;
    QString sendLabel() const;
    QString selectedCountry() const { return m_country; }
    int selectedCountryIndex() const;
    QString selectedBankCode() const { return m_bankCode; }
    int selectedBankIndex() const;
    QString bankName() const { return m_bankName; }
    void setBankName(const QString& text);
    QString accountNumber() const { return m_accountNumber; }
    // Every change may start the holder's name look-up.
    void setAccountNumber(const QString& text);
    QString accountHolder() const { return m_accountHolder; }
    void setAccountHolder(const QString& text);
    QString routingCode() const { return m_routing; }
    void setRoutingCode(const QString& text);
    QString swiftCode() const { return m_swift; }
    void setSwiftCode(const QString& text);
    QString beneficiaryAddress() const { return m_address; }
    void setBeneficiaryAddress(const QString& text);
    QVariantList countries() const { return m_countries; }
    QVariantList supportedBanks() const { return m_banks; }
    bool isLoadingCountries() const { return m_loadingCountries; }
    bool isLoadingBanks() const { return m_loadingBanks; }
    bool isResolving() const { return m_resolving; }
    bool isSaving() const { return m_saving; }
    QString routingLabel() const { return routingLabelFor(m_country); }
    bool showsInternational() const { return showsInternationalFor(m_country); }

    static QString routingLabelFor(const QString& country);
    static bool showsInternationalFor(const QString& country);
    // The bank entries of a supported-banks answer: its "data" list, or the
    // answer itself when it is a list; each {code (else id), name} as text.
    static QVariantList bankEntries(const Json& answer);

    // The request body of the details as they stand.
    Json body() const;

    // For tests: the operations to use instead of the controller's.
    void setOperations(BankSheetOperations operations) { m_ops = std::move(operations); }

signals:
    void started();
    void countryChanged();
    void bankChanged();
    void bankNameChanged();
    void accountNumberChanged();
    void accountHolderChanged();
    void routingCodeChanged();
    void swiftCodeChanged();
    void beneficiaryAddressChanged();
    void countriesChanged();
    void loadingChanged();
    // The backend took the details (it e-mails a code): the sheet closes,
    // the accounts are loaded again and, when `bankAccountId` is not empty,
    // the verify sheet follows.
    void accepted(const QString& bankAccountId);
    // The answer was lost after sending: the backend may have taken the
    // details. The page has said so and shows the accounts read again; the
    // sheet closes rather than offer the same details again.
    void unconfirmed();

private:
    QCoro::Task<void> loadCountries();
    QCoro::Task<void> loadBanks(QString country);
    QCoro::Task<void> resolve();
    QCoro::Task<void> submit();
    void maybeResolve();

    BankSheetOperations m_ops;
    std::optional<Json> m_existing;
    QString m_currency;
    QString m_country = QStringLiteral("NG");
    QString m_bankCode;
    QString m_bankName;
    QString m_accountNumber;
    QString m_accountHolder;
    QString m_routing;
    QString m_swift;
    QString m_address;
    QVariantList m_countries;
    QVariantList m_banks;
    bool m_loadingCountries = true;
    bool m_loadingBanks = false;
    bool m_started = false;
    BusyFlag m_resolving{this, &BankAccountFormController::loadingChanged};
    BusyFlag m_saving{this, &BankAccountFormController::loadingChanged};
    // Of overlapping bank list loads only the latest counts.
    LatestOf m_bankLoads;
    TaskScope m_tasks;
};
