#include "controllers/auth/register_controller.h"

#include "api/auth_api.h"
#include "controllers/guarded_action.h"
#include "constants/legal_pages.h"
#include "core/async.h"
#include "core/navigator.h"
#include "helpers/country_codes.h"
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
} // namespace

RegisterController::RegisterController(QObject* parent)
    : Controller(parent),
      m_firstName(new TextFieldController(this)),
      m_lastName(new TextFieldController(this)),
      m_email(new TextFieldController(this)),
      m_phone(new TextFieldController(this)),
      m_password(new TextFieldController(this))
{
}

void RegisterController::onClose()
{
    m_tasks.close();
    // The password goes with the page.
    m_password->clear();
    for (TextFieldController** field : {&m_firstName, &m_lastName, &m_email, &m_phone, &m_password}) {
        delete *field;
        *field = nullptr;
    }
}

void RegisterController::selectCountry(const QString& code)
{
    const auto country = CountryCodes::find(code);
    if (!country)
        return;
    m_countryCode = country->code;
    m_dialCode = country->dialCode.isEmpty() ? QString::fromLatin1(kDefaultDialCode) : country->dialCode;
    emit selectedCountryChanged();
}

void RegisterController::startRegister()
{
    // The button is disabled while the call runs; a second press is ignored.
    if (m_isLoading || !m_email)
        return;
    startDetached(registerUser(), u"RegisterController"_s);
}

QCoro::Task<void> RegisterController::registerUser()
{
    if (!m_email)
        co_return;
    const QString firstName = m_firstName->text();
    const QString lastName = m_lastName->text();
    const QString email = m_email->text();
    const QString phone = m_phone->text();
    const QString password = m_password->text();
    // On the raw text: blanks alone pass; the phone number is optional.
    if (firstName.isEmpty() || lastName.isEmpty() || email.isEmpty() || password.isEmpty()) {
        ToastHelper::showError(u"Please fill in all required fields"_s);
        co_return;
    }

    TaskGuard guard = m_tasks.start(m_isLoading, SessionBound::Any);
    if (!guard)
        co_return;
    auto request = AuthApi::registerUser(firstName.trimmed(), lastName.trimmed(), email.trimmed().toLower(), phone.trimmed(),
                                         m_dialCode, password);
    auto acting = runAction<ResultMap>(guard, std::move(request),
                                                                [](const ResultMap& answer) { return statusCode(answer) == 201; });
    const ActionOutcome outcome = co_await std::move(acting);
    // The backend knows an address it has registered: a second try after a
    // lost answer is refused, never a second account.
    tell(outcome, {u"Registration successful. Please login."_s, u"Registration failed"_s, u"Failed to connect to server"_s,
                   u"Could not confirm the registration. Try signing in before registering again."_s});
    if (!outcome.accepted())
        co_return;
    guard.release();
    // Closes this controller with its route.
    Navigator::instance()->replace(u"/login"_s);
}

void RegisterController::openPrivacyPolicy()
{
    openWebPage(LegalPages::privacyPolicyUrl(), LegalPages::privacyPolicyTitle());
}

void RegisterController::openTerms()
{
    openWebPage(LegalPages::termsUrl(), LegalPages::termsTitle());
}

void RegisterController::openWebPage(const QString& url, const QString& title)
{
    // While the registration runs its answer replaces this page: nothing
    // may be pushed above it.
    if (m_isLoading)
        return;
    startDetached(Navigator::instance()->pushPage(webPage(), {{u"url"_s, url}, {u"title"_s, title}}),
                  u"RegisterController"_s);
}

void RegisterController::backToLogin()
{
    Navigator::instance()->back();
}

QUrl RegisterController::webPage()
{
    return QUrl(u"qrc:/activities/marketplace/CustomWebviewActivity.qml"_s);
}

