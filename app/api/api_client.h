#pragma once
// The one wrapper through which the program talks to the backend's REST
// interface: JSON requests and a one-file multipart upload, the bearer
// token, the shared token refresh and the sign-out on a refused
// authenticated request. It hands back the raw answer; reading it is the
// caller's business. One QNetworkAccessManager serves the whole process.
//
// Every request has a transfer time-out (30 s; uploads 120 s); a time-out
// or any other transport failure is raised as ApiError(Transport).

#include "api/api_types.h"

#include <QString>
#include <chrono>
#include <optional>
#include <qcoro/qcorotask.h>

class QNetworkAccessManager;

class ApiClient {
public:
    ApiClient() = delete;

    static QCoro::Task<ApiResponse> get(const QString& url, bool requiresAuth = true);
    static QCoro::Task<ApiResponse> post(const QString& url, bool requiresAuth, std::optional<Json> body = std::nullopt);
    static QCoro::Task<ApiResponse> put(const QString& url, Json body);
    static QCoro::Task<ApiResponse> patch(const QString& url, Json body);
    static QCoro::Task<ApiResponse> delete_(const QString& url, std::optional<Json> body = std::nullopt);
    // Uploads the file at `filePath` as the one part "file", streamed from
    // disk. A file that cannot be opened is a transport failure.
    static QCoro::Task<ApiResponse> multipartPost(const QString& url, const QString& filePath);

    // True when the access token is valid, refreshing it first when it has
    // expired (one refresh at a time for the process).
    static QCoro::Task<bool> ensureValidToken();

    static QNetworkAccessManager* network();

    // The answer given without any traffic when a request cannot be
    // authenticated: 401 {"status":"error","message":"Session expired"}.
    static ApiResponse localRefusal();

    // Tests: shorter time-outs; nullopt restores 30 s / 120 s.
    static void setTimeoutsForTests(std::optional<std::chrono::milliseconds> request,
                                    std::optional<std::chrono::milliseconds> upload);
    // The transfer time-out of a JSON request (also used by the plain
    // requests that bypass the client).
    static std::chrono::milliseconds requestTimeout();
    static bool refreshInProgress();
    static void resetForTests();

private:
    struct Request;
    static QCoro::Task<ApiResponse> _handleRequestWithRefresh(Request request);
    static QCoro::Task<ApiResponse> send(const Request& request);
    static QCoro::Task<bool> refreshAccessToken();
    static void _logout();
};
