/*
 * Builds the JSON bodies of the authentication and profile requests, starts each one through
 * ApiClient and hands the pending answer to a single coroutine, processed. That coroutine awaits
 * the answer and stamps it through ResponseNormaliser::withStatusCode. The operations are ordinary
 * functions that return that coroutine's task, so their locals are gone before any suspension.
 * Sign-up and the reset request go through processedByStatus instead, which starts the request
 * while an ApiClient::StatusConfirms object is alive. Email addresses are normalised by one
 * helper; other texts are sent as given unless the call site trims them.
 */
#include "api/auth_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"
#include "constants/app_config.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {
// The operations are plain functions that start the request and hand it to
// this one coroutine, so no temporary lives across a suspension.
QCoro::Task<ResultMap> processed(QCoro::Task<ApiResponse> pending)
{
    // The task is taken by value and awaited here, so this coroutine's frame owns it until the
    // answer arrives.
    const ApiResponse response = co_await std::move(pending);
    co_return AuthApi::_processResponse(response);
}

// A change whose caller accepts it by its HTTP status alone (the sign-up
// by 201, the reset request by 200): an answer without a body is handed
// back for it to read, not raised as unconfirmed.
template <typename Send>
QCoro::Task<ResultMap> processedByStatus(Send send)
{
    // The immediately called lambda confines byStatus to the call of send(): it is destroyed as
    // soon as the request has been started, before processed begins waiting.
    auto pending = [&] {
        ApiClient::StatusConfirms byStatus;
        return send();
    }();
    return processed(std::move(pending));
}

std::string text(const QString& s) { return s.toStdString(); }
std::string email(const QString& s) { return s.trimmed().toLower().toStdString(); }
} // namespace

ResultMap AuthApi::_processResponse(const ApiResponse& response)
{
    return ResponseNormaliser::withStatusCode(response, u"AuthApi"_s);
}

QCoro::Task<ResultMap> AuthApi::login(const QString& mail, const QString& password)
{
    Json body = Json::object();
    body["email"] = email(mail);
    body["password"] = text(password);
    // Login and its 2FA step pass false for the flag that the calls made within a session set to
    // true.
    return processed(ApiClient::postRead(AppConfig::loginEndpoint(), false, body));
}

QCoro::Task<ResultMap> AuthApi::verify2faLogin(const QString& tempToken, const QString& otp)
{
    Json body = Json::object();
    body["temp_token"] = text(tempToken);
    body["otp"] = text(otp);
    return processed(ApiClient::postRead(ApiUrl::of(u"auth/2fa/login-verify"_s), false, body));
}

QCoro::Task<ResultMap> AuthApi::registerUser(const QString& firstName, const QString& lastName, const QString& mail,
                                             const QString& phone, const QString& phoneCountryCode, const QString& password)
{
    Json body = Json::object();
    // Names and phone are trimmed; the country code and the password are sent untouched, so spaces
    // in a password survive.
    body["first_name"] = text(firstName.trimmed());
    body["last_name"] = text(lastName.trimmed());
    body["email"] = email(mail);
    body["phone"] = text(phone.trimmed());
    body["phone_country_code"] = text(phoneCountryCode);
    body["password"] = text(password);
    return processedByStatus([&] { return ApiClient::post(AppConfig::registerEndpoint(), false, body); });
}

QCoro::Task<ResultMap> AuthApi::requestPasswordReset(const QString& mail)
{
    Json body = Json::object();
    body["email"] = email(mail);
    return processedByStatus([&] { return ApiClient::post(AppConfig::passwordResetEndpoint(), false, body); });
}

QCoro::Task<ResultMap> AuthApi::getProfile()
{
    return processed(ApiClient::get(ApiUrl::of(u"auth/profile"_s)));
}

QCoro::Task<ResultMap> AuthApi::updateProfile(const QString& firstName, const QString& lastName, const QString& phone,
                                              const QString& phoneCountryCode)
{
    Json body = Json::object();
    // Unlike registerUser, no field is trimmed here.
    body["first_name"] = text(firstName);
    body["last_name"] = text(lastName);
    body["phone"] = text(phone);
    body["phone_country_code"] = text(phoneCountryCode);
    return processed(ApiClient::put(ApiUrl::of(u"auth/profile"_s), body));
}

QCoro::Task<ResultMap> AuthApi::updateNotificationSettings(bool emailNotifications, bool pushNotifications)
{
    Json body = Json::object();
    // Same PUT on auth/profile as updateProfile, with only the two flags in the body.
    body["email_notifications"] = emailNotifications;
    body["push_notifications"] = pushNotifications;
    return processed(ApiClient::put(ApiUrl::of(u"auth/profile"_s), body));
}

QCoro::Task<ResultMap> AuthApi::uploadAvatar(const QString& filePath)
{
    return processed(ApiClient::multipartPost(AppConfig::avatarUploadEndpoint(), filePath));
}

QCoro::Task<ResultMap> AuthApi::changePassword(const QString& currentPassword, const QString& newPassword)
{
    Json body = Json::object();
    // The current password goes out under the key old_password.
    body["old_password"] = text(currentPassword);
    body["new_password"] = text(newPassword);
    return processed(ApiClient::post(AppConfig::changePasswordEndpoint(), true, body));
}

QCoro::Task<ResultMap> AuthApi::setup2fa()
{
    // No body is passed.
    return processed(ApiClient::post(AppConfig::setup2faEndpoint(), true));
}

QCoro::Task<ResultMap> AuthApi::verify2fa(const QString& otp)
{
    Json body = Json::object();
    body["otp"] = text(otp);
    return processed(ApiClient::post(AppConfig::verify2faEndpoint(), true, body));
}

QCoro::Task<ResultMap> AuthApi::disable2fa(const QString& otp)
{
    Json body = Json::object();
    body["otp"] = text(otp);
    return processed(ApiClient::post(AppConfig::disable2faEndpoint(), true, body));
}

QCoro::Task<ResultMap> AuthApi::resendEmailVerification()
{
    return processed(ApiClient::post(ApiUrl::of(u"auth/email/resend-verification"_s), true));
}

QCoro::Task<ResultMap> AuthApi::deleteAccount(const QString& password, const QString& otpCode)
{
    Json body = Json::object();
    body["password"] = text(password);
    // An empty otpCode, the default, leaves otp_code out of the body instead of sending an empty
    // string.
    if (!otpCode.isEmpty())
        body["otp_code"] = text(otpCode);
    return processed(ApiClient::delete_(AppConfig::profileEndpoint(), body));
}

QCoro::Task<ResultMap> AuthApi::logout()
{
    Json body = Json::object();
    // The refresh token is read from SessionManager when logout is called, because the body is
    // built before the task is returned.
    body["refresh_token"] = text(SessionManager::getRefreshToken());
    return processed(ApiClient::postRead(AppConfig::logoutEndpoint(), true, body));
}
