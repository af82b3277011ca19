#include "controllers/auth/login_controller.h"

#include "api/api_answers.h"
#include "api/auth_api.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "core/shell.h"
#include "services/socket_service.h"
#include "storage/session_manager.h"
#include "helpers/outside_values.h"

#include <QUrl>
#include <qcoro/qcorosignal.h>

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

bool isText(const ResultMap& answer, const char* key)
{
    const auto it = answer.find(key);
    return it != answer.end() && it->is_string();
}
} // namespace

LoginController::LoginController(QObject* parent)
    : Controller(parent), m_email(new TextFieldController(this)), m_password(new TextFieldController(this))
{
    // Built with its page: the route on top is the sign-in page's.
    m_entryId = Navigator::instance()->currentEntryId();
    m_returnAfterSignIn = Navigator::instance()->currentArguments().value(u"return_after_sign_in"_s).toBool();
}

void LoginController::onClose()
{
    m_tasks.close();
    if (m_request)
        m_request->dismiss();
    delete m_email;
    delete m_password;
    m_email = nullptr;
    m_password = nullptr;
}

void LoginController::startLogin()
{
    // The button is disabled while a call runs; a second press is ignored.
    if (m_isLoading || !m_email)
        return;
    startDetached(login(), u"LoginController"_s);
}

void LoginController::openRegister()
{
    Navigator::instance()->open(u"/register"_s);
}

void LoginController::openForgotPassword()
{
    Navigator::instance()->open(u"/forgot-password"_s);
}

QCoro::Task<void> LoginController::login()
{
    if (!m_email || !m_password)
        co_return;
    const QString email = m_email->text();
    const QString password = m_password->text();
    // On the raw text: blanks alone pass.
    if (email.isEmpty() || password.isEmpty()) {
        ToastHelper::showError(u"Please fill in all fields"_s);
        co_return;
    }

    TaskGuard guard = m_tasks.start(m_isLoading, SessionBound::Any);
    if (!guard)
        co_return;
    try {
        const ResultMap answer = co_await AuthApi::login(email.trimmed().toLower(), password);
        // The page has gone: the late answer is dropped.
        if (!guard)
            co_return;
        if (statusCode(answer) == 200) {
            const QString status = jsonText(answer, "status");
            if (status == u"success"_s) {
                if (!completeSignIn(answer))
                    ToastHelper::showError(u"Login failed"_s);
            } else if (status == u"2fa_required"_s) {
                startDetached(_show2FALoginDialog(jsonText(answer, "temp_token")), u"LoginController"_s);
            } else {
                ToastHelper::showError(u"Login failed"_s);
            }
        } else {
            ToastHelper::showError(messageOr(answer, u"Login failed"_s));
        }
    } catch (const std::exception& e) {
        // What failed (a closed connection, a deadline), never what was sent.
        debugLog(u"LoginController: the sign-in call failed: "_s + QString::fromUtf8(e.what()));
        if (!guard)
            co_return;
        ToastHelper::showError(u"Failed to connect to server"_s);
    }
    // The busy state ends with the guard (a completed sign-in has closed
    // this controller with its route).
}

QCoro::Task<void> LoginController::_show2FALoginDialog(QString tempToken)
{
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    // Not a child of this controller: closing the route answers it instead.
    auto* request = new TwoFactorRequest();
    QVariantMap properties;
    properties.insert(u"request"_s, QVariant::fromValue<QObject*>(request));
    QObject* dialog = Shell::showDialog(QUrl(QString::fromLatin1(kTwoFactorDialog)), properties);
    m_request = request;
    auto answered = awaitDialogAnswer(request, dialog, this);
    const std::optional<QVariant> given = co_await std::move(answered);
    if (!guard || !given)
        co_return;
    m_request = nullptr;
    const QString code = given->toString();

    TaskGuard verifying = m_tasks.start(m_isLoading, SessionBound::Any);
    if (!verifying)
        co_return;
    try {
        const ResultMap answer = co_await AuthApi::verify2faLogin(tempToken, code);
        if (!verifying)
            co_return;
        verifying.release();
        if (statusCode(answer) != 200 || jsonText(answer, "status") != u"success"_s)
            ToastHelper::showFailure(u"Verification Failed"_s, messageOr(answer, u"Invalid 2FA verification code"_s));
        else if (!completeSignIn(answer))
            ToastHelper::showError(u"Login failed"_s);
    } catch (const std::exception&) {
        debugLog(u"LoginController: the code verification call failed"_s);
        if (!verifying)
            co_return;
        verifying.release();
        ToastHelper::showError(u"Verification failed. Please try again."_s);
    }
}

bool LoginController::completeSignIn(const ResultMap& answer)
{
    // Both tokens must be texts before anything is stored.
    if (!isText(answer, "access_token") || !isText(answer, "refresh_token"))
        return false;
    // Nothing of a previous account (its business above all) carries over.
    SessionManager::clearIdentityForSignIn();
    SessionManager::setAuth(jsonText(answer, "access_token"));
    SessionManager::setRefreshToken(jsonText(answer, "refresh_token"));
    const auto currency = answer.find("default_currency");
    if (currency != answer.end() && currency->is_string())
        SessionManager::setUserCurrency(QString::fromStdString(currency->get<std::string>()));
    if (SocketService* socket = SocketService::to())
        socket->reconnectWithToken();
    if (m_returnAfterSignIn && Navigator::instance()->closeEntry(m_entryId, true))
        return true;
    const bool member = !SessionManager::getUserRole().isEmpty();
    Navigator::instance()->replaceAll(member ? u"/business-home"_s : u"/marketplace-home"_s);
    return true;
}
