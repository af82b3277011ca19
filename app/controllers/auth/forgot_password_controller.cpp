#include "controllers/auth/forgot_password_controller.h"

#include "api/api_answers.h"
#include "api/auth_api.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/navigator.h"
#include "core/snackbar.h"
#include "core/toast_helper.h"
#include "helpers/outside_values.h"


using namespace Qt::StringLiterals;

namespace {
int statusCode(const ResultMap& answer)
{
    const auto it = answer.find("statusCode");
    // The HTTP status the endpoint class wrote: a small whole number.
    const auto status = it != answer.end() ? Outside::quantity(*it) : std::nullopt;
    return status && *status <= 999 ? int(*status) : 0;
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
    auto request = AuthApi::requestPasswordReset(email.trimmed().toLower());
    auto acting = runAction<ResultMap>(guard, std::move(request),
                                                                [](const ResultMap& answer) { return statusCode(answer) == 200; });
    const ActionOutcome outcome = co_await std::move(acting);
    if (!outcome.accepted()) {
        // Asking again only sends another e-mail.
        tell(outcome, {QString(), u"Request failed"_s, u"Failed to connect to server"_s,
                       u"Could not confirm the reset request. Check your e-mail before asking again."_s});
        co_return;
    }
    const QString message = messageOr(outcome.answer, u"Reset link sent."_s);
    guard.release();
    // A message still showing would take the back action for itself: it
    // goes first, then the page, and the success message stays over the
    // page below.
    Snackbar::instance()->dismiss();
    Navigator::instance()->back();
    ToastHelper::showSuccess(message);
}
