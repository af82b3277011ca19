#pragma once
// The password-reset page's logic: asks the backend to e-mail a reset link
// and returns to the page below when it has.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "core/text_field_controller.h"
#include "storage/task_guard.h"

class ForgotPasswordController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(TextFieldController* emailController READ emailController CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
public:
    explicit ForgotPasswordController(QObject* parent = nullptr);

    void onClose() override;

    TextFieldController* emailController() const { return m_email; }
    bool isLoading() const { return m_isLoading; }

    // The send button: runs requestPasswordReset() without waiting for it.
    Q_INVOKABLE void startRequest();
    QCoro::Task<void> requestPasswordReset();
    // "Log In": back to the page below.
    Q_INVOKABLE void backToLogin();

signals:
    void isLoadingChanged();

private:

    TextFieldController* m_email = nullptr;
    // The request runs signed out: bound to the page only.
    TaskScope m_tasks;
    BusyFlag m_isLoading{this, &ForgotPasswordController::isLoadingChanged};
};
