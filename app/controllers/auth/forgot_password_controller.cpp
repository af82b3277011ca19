#include "controllers/auth/forgot_password_controller.h"

#include "api/api_answers.h"
#include "api/auth_api.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "core/toast_helper.h"


using namespace Qt::StringLiterals;

namespace {
int statusCode(const ResultMap& answer)
{
    const auto it = answer.find("statusCode");
    return it != answer.end() && it->is_number_integer() ? it->get<int>() : 0;
}

using ApiAnswers::messageOr;
} // namespace

ForgotPasswordController::ForgotPasswordController(QObject* parent)
    : Controller(parent), m_email(new TextFieldController(this))
{
}

void ForgotPasswordController::onClose()
{
    m_tasks.close();
    delete m_email;
    m_email = nullptr;
}

void ForgotPasswordController::startRequest()
{
    // The button is disabled while the request runs; a second press is
    // ignored.
    if (m_isLoading || !m_email)
        return;
    startDetached(requestPasswordReset(), u"ForgotPasswordController"_s);
}

void ForgotPasswordController::backToLogin()
{
    Navigator::instance()->back();
}

QCoro::Task<void> ForgotPasswordController::requestPasswordReset()
{
    if (!m_email)
        co_return;
    const QString email = m_email->text();
    // On the raw text: blanks alone pass.
    if (email.isEmpty()) {
        ToastHelper::showError(u"Please enter your email"_s);
        co_return;
    }

    TaskGuard guard = m_tasks.start(m_isLoading, SessionBound::Any);
    if (!guard)
        co_return;
    try {
        const ResultMap answer = co_await AuthApi::requestPasswordReset(email.trimmed().toLower());
        if (!guard)
            co_return;
        if (statusCode(answer) == 200) {
            const QString message = messageOr(answer, u"Reset link sent."_s);
            guard.release();
            // A message still showing would take the back action for
            // itself: it goes first, then the page, and the success message
            // stays over the page below.
            Snackbar::instance()->dismiss();
            Navigator::instance()->back();
            ToastHelper::showSuccess(message);
            co_return;
        }
        ToastHelper::showError(messageOr(answer, u"Request failed"_s));
    } catch (const std::exception&) {
        debugLog(u"ForgotPasswordController: the reset request failed"_s);
        if (!guard)
            co_return;
        ToastHelper::showError(u"Failed to connect to server"_s);
    }
}
