#pragma once
// The sign-in page's logic: the password sign-in, the two-factor dialog and
// its verification, and what a completed sign-in stores and where it goes.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "core/dialog_answer.h"
#include "core/lifecycle.h"
#include "core/text_field_controller.h"
#include "storage/task_guard.h"

// What the two-factor dialog hands back: a code, or nothing when it was
// closed without one. The dialog gets it as its `request` property.
class TwoFactorRequest : public DialogAnswer {
    Q_OBJECT
public:
    using DialogAnswer::DialogAnswer;
    Q_INVOKABLE void submit(const QString& code) { answer(code); }
};

class LoginController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(TextFieldController* emailController READ emailController CONSTANT)
    Q_PROPERTY(TextFieldController* passwordController READ passwordController CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    static constexpr const char* kTwoFactorDialog = "qrc:/activities/auth/TwoFactorDialog.qml";

    explicit LoginController(QObject* parent = nullptr);

    void onClose() override;

    TextFieldController* emailController() const { return m_email; }
    TextFieldController* passwordController() const { return m_password; }
    bool isLoading() const { return m_isLoading; }

    // The sign-in button: runs login() without waiting for it.
    Q_INVOKABLE void startLogin();
    QCoro::Task<void> login();
    // Opens the code dialog; when it closes with a code, verifies it.
    QCoro::Task<void> _show2FALoginDialog(QString tempToken);

    Q_INVOKABLE void openRegister();
    Q_INVOKABLE void openForgotPassword();

signals:
    void isLoadingChanged();

private:
    // Stores the answer's tokens and currency, reconnects the socket and
    // replaces the stack with the user's home, or, when the page was opened
    // with {"return_after_sign_in": true} (checkout asks a visitor to sign
    // in), closes the sign-in page so the page below goes on. False
    // (nothing stored) when the answer lacks usable tokens.
    bool completeSignIn(const ResultMap& answer);

    TextFieldController* m_email = nullptr;
    TextFieldController* m_password = nullptr;
    // The sign-in and the code verification run signed out and change the
    // session themselves: they are bound to the page, not to a session.
    TaskScope m_tasks;
    BusyFlag m_isLoading{this, &LoginController::isLoadingChanged};
    // The open code dialog's answer, while one is open.
    QPointer<TwoFactorRequest> m_request;
    // The sign-in page's route entry and whether it returns to its caller.
    int m_entryId = -1;
    bool m_returnAfterSignIn = false;
};
