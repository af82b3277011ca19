#pragma once
// The registration page's logic: the form's fields, the chosen country's
// dialling code, the registration call and where it leads, and the legal
// pages the page links to.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "core/text_field_controller.h"
#include "storage/task_guard.h"

class RegisterController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(TextFieldController* firstNameController READ firstNameController CONSTANT)
    Q_PROPERTY(TextFieldController* lastNameController READ lastNameController CONSTANT)
    Q_PROPERTY(TextFieldController* emailController READ emailController CONSTANT)
    Q_PROPERTY(TextFieldController* phoneController READ phoneController CONSTANT)
    Q_PROPERTY(TextFieldController* passwordController READ passwordController CONSTANT)
    Q_PROPERTY(QString selectedDialCode READ selectedDialCode NOTIFY selectedCountryChanged)
    Q_PROPERTY(QString selectedCountryCode READ selectedCountryCode NOTIFY selectedCountryChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    static constexpr const char* kDefaultCountry = "US";
    static constexpr const char* kDefaultDialCode = "+1";

    explicit RegisterController(QObject* parent = nullptr);

    void onClose() override;

    TextFieldController* firstNameController() const { return m_firstName; }
    TextFieldController* lastNameController() const { return m_lastName; }
    TextFieldController* emailController() const { return m_email; }
    TextFieldController* phoneController() const { return m_phone; }
    TextFieldController* passwordController() const { return m_password; }
    QString selectedDialCode() const { return m_dialCode; }
    // The country shown in the picker (several share "+1").
    QString selectedCountryCode() const { return m_countryCode; }
    bool isLoading() const { return m_isLoading; }

    // The picker chose a country: its dialling code, or "+1" when it has
    // none. An unknown code changes nothing.
    Q_INVOKABLE void selectCountry(const QString& code);

    // The register button: runs registerUser() without waiting for it.
    Q_INVOKABLE void startRegister();
    QCoro::Task<void> registerUser();

    // The legal links: the embedded web page with the site's page.
    Q_INVOKABLE void openPrivacyPolicy();
    Q_INVOKABLE void openTerms();
    // "Log In": back to the page below.
    Q_INVOKABLE void backToLogin();

    // The embedded web page pushed by the legal links.
    static QUrl webPage();

signals:
    void isLoadingChanged();
    void selectedCountryChanged();

private:
    void openWebPage(const QString& url, const QString& title);

    TextFieldController* m_firstName = nullptr;
    TextFieldController* m_lastName = nullptr;
    TextFieldController* m_email = nullptr;
    TextFieldController* m_phone = nullptr;
    TextFieldController* m_password = nullptr;
    QString m_countryCode = QString::fromLatin1(kDefaultCountry);
    QString m_dialCode = QString::fromLatin1(kDefaultDialCode);
    // The registration runs signed out: bound to the page only.
    TaskScope m_tasks;
    BusyFlag m_isLoading{this, &RegisterController::isLoadingChanged};
};
