/*
 * Turns each sync request into an ApiUrl, sends it through ApiClient and folds the answer into a
 * SyncApiResult through resultOf, which pairs the HTTP status with the wrapped body and an
 * empty-body flag. Record writes, deletions, the ledger push and uploads are started inside
 * byStatus; the delta pulls are not. Uploads read their URL through mediaUrlOf and turn any
 * exception into a status-0 answer.
 */
#include "api/sync_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"

using namespace Qt::StringLiterals;

namespace {
// A pushed change counts by its 2xx status alone: an empty answer is a
// success, read by the push, not raised as an unconfirmed change.
template <typename Send>
QCoro::Task<ApiResponse> byStatus(Send send)
{
    // byStatus is a plain function, not a coroutine, so this guard is alive only while send()
    // runs. It does not cover the later awaiting of the returned task.
    ApiClient::StatusConfirms confirms;
    return send();
}
} // namespace

SyncApiResult SyncApi::resultOf(const ApiResponse& response)
{
    // The body is trimmed first, so a body of only whitespace also counts as empty. The map is
    // still built from the same response.
    return SyncApiResult{response.statusCode, SyncApi::_processResponse(response),
                         response.body.trimmed().isEmpty()};
}

std::optional<QString> SyncApi::mediaUrlOf(const ApiResponse& response)
{
    // Only a 200 counts: a 201 or 204 carrying a URL still gives nullopt.
    if (response.statusCode != 200)
        return std::nullopt;
    const ResponseNormaliser::Parsed parsed = ResponseNormaliser::parse(response);
    if (parsed.kind != ResponseNormaliser::Parsed::Object)
        return std::nullopt;
    const Json& body = parsed.value;
    const auto status = body.find("status");
    const auto url = body.find("url");
    // The status must equal the JSON string "success". A missing url, or one that is a number or
    // null, gives nothing.
    if (status == body.end() || *status != "success" || url == body.end() || !url->is_string())
        return std::nullopt;
    return QString::fromStdString(url->get<std::string>());
}

ResultMap SyncApi::_processResponse(const ApiResponse& response)
{
    return ResponseNormaliser::wrapWithStatus(response);
}

QCoro::Task<SyncApiResult> SyncApi::postRecord(const QString& endpointPath, Json body)
{
    const QString url = ApiUrl::of(endpointPath);
    // The lambda captures by reference and moves body when byStatus calls it. That happens before
    // this statement ends, so the captured locals are still alive.
    auto task = byStatus([&] { return ApiClient::post(url, true, std::move(body)); });
    co_return resultOf(co_await std::move(task));
}

QCoro::Task<SyncApiResult> SyncApi::putRecord(const QString& endpointPath, const QString& recordId, Json body)
{
    // The id is filled into the "{}" placeholder by ApiUrl rather than appended as text;
    // endpointPath is part of the pattern as given.
    const QString url = ApiUrl::of(endpointPath + u"/{}"_s, {recordId});
    auto task = byStatus([&] { return ApiClient::put(url, std::move(body)); });
    co_return resultOf(co_await std::move(task));
}

QCoro::Task<SyncApiResult> SyncApi::deleteRecord(const QString& endpointPath, const QString& recordId)
{
    const QString url = ApiUrl::of(endpointPath + u"/{}"_s, {recordId});
    auto task = byStatus([&] { return ApiClient::delete_(url); });
    co_return resultOf(co_await std::move(task));
}

QCoro::Task<SyncApiResult> SyncApi::pushLedger(Json entries)
{
    Json body = Json::object();
    body["entries"] = std::move(entries);
    const QString url = ApiUrl::of(u"sync/push"_s);
    auto task = byStatus([&] { return ApiClient::post(url, true, std::move(body)); });
    co_return resultOf(co_await std::move(task));
}

QCoro::Task<SyncApiResult> SyncApi::getDelta(const QString& entityPath, const QString& cursor)
{
    ApiUrl url = ApiUrl::of(entityPath);
    // An empty cursor leaves the query out entirely rather than sending an empty last_synced_at.
    if (!cursor.isEmpty())
        url.query(u"last_synced_at"_s, cursor, QueryStyle::Component);
    auto task = ApiClient::get(url.toString());
    co_return resultOf(co_await std::move(task));
}

QCoro::Task<ApiResponse> SyncApi::getDeltaResponse(const QString& entityPath, const QString& cursor)
{
    ApiUrl url = ApiUrl::of(entityPath);
    if (!cursor.isEmpty())
        url.query(u"last_synced_at"_s, cursor, QueryStyle::Component);
    // The answer is capped at kDeltaAnswerLimit and handed back without normalising.
    auto task = ApiClient::getBytes(url.toString(), ApiClient::kDeltaAnswerLimit);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> SyncApi::uploadMedia(const QString& filePath)
{
    auto task = uploadMediaAnswer(filePath);
    const MediaUploadAnswer answer = co_await std::move(task);
    // The status and any transport error are dropped here, so a refusal and a failed send both
    // give nullopt.
    co_return answer.url;
}

QCoro::Task<MediaUploadAnswer> SyncApi::uploadMediaAnswer(const QString& filePath)
{
    MediaUploadAnswer answer;
    // The try also covers the awaited send, so an ApiError, or any other std::exception, becomes
    // statusCode 0 with the exception's text instead of escaping.
    try {
        auto task = byStatus([&] { return ApiClient::multipartPost(ApiUrl::of(u"business/media/upload"_s), filePath); });
        const ApiResponse response = co_await std::move(task);
        answer.statusCode = response.statusCode;
        answer.url = mediaUrlOf(response);
    } catch (const std::exception& e) {
        answer.statusCode = 0;
        answer.transportError = QString::fromUtf8(e.what());
    } catch (...) {
        answer.statusCode = 0;
        answer.transportError = u"upload failed"_s;
    }
    co_return answer;
}
