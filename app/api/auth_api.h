/*
 * Declares the authentication operations as static coroutines on a class that cannot be
 * instantiated; each returns a task whose result is the map described below.
 */
#pragma once
// Authentication and profile endpoints. Every operation returns the answer
// object with "statusCode" set to the HTTP status, or the made-up
// {"status":"error","message":"Failed to parse response","statusCode":n};
// transport failures are raised as ApiError.

#include "api/api_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

class AuthApi {
public:
    // Deleted so the class serves only as a scope for the static calls.
    AuthApi() = delete;

    // The email is trimmed and lowercased before sending; the password is not.
    static QCoro::Task<ResultMap> login(const QString& email, const QString& password);
    static QCoro::Task<ResultMap> verify2faLogin(const QString& tempToken, const QString& otp);
    static QCoro::Task<ResultMap> registerUser(const QString& firstName, const QString& lastName, const QString& email,
                                               const QString& phone, const QString& phoneCountryCode, const QString& password);
    static QCoro::Task<ResultMap> requestPasswordReset(const QString& email);
    static QCoro::Task<ResultMap> getProfile();
    static QCoro::Task<ResultMap> updateProfile(const QString& firstName, const QString& lastName, const QString& phone,
                                                const QString& phoneCountryCode);
    static QCoro::Task<ResultMap> updateNotificationSettings(bool emailNotifications, bool pushNotifications);
    static QCoro::Task<ResultMap> uploadAvatar(const QString& filePath);
    static QCoro::Task<ResultMap> changePassword(const QString& currentPassword, const QString& newPassword);
    static QCoro::Task<ResultMap> setup2fa();
    static QCoro::Task<ResultMap> verify2fa(const QString& otp);
    static QCoro::Task<ResultMap> disable2fa(const QString& otp);
    static QCoro::Task<ResultMap> resendEmailVerification();
    // An empty otpCode is left out of the request body.
    static QCoro::Task<ResultMap> deleteAccount(const QString& password, const QString& otpCode = {});
    static QCoro::Task<ResultMap> logout();

    // Public because the file-local coroutines in auth_api.cpp call it; it adds statusCode through
    // ResponseNormaliser::withStatusCode, tagged "AuthApi".
    static ResultMap _processResponse(const ApiResponse& response);
};
