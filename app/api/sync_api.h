#pragma once
// The sync engine's endpoints: the generic create, update and delete of a
// queued record, the stock-ledger push, the delta pull of one entity and the
// upload of one local media file. Everything goes through ApiClient and is
// authenticated; transport failures are raised as ApiError.
//
// Each call makes its request before its first wait, so an ApiClient::SendAs
// alive around the call names the session the request is made for. An
// upload not sent because that session has ended comes back from
// uploadMediaAnswer as a transport failure (status 0), like any other.

#include "api/api_types.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

// A normalised answer together with the HTTP status it came with: the push
// counts an answer as accepted only with a 2xx status.
struct SyncApiResult {
    int statusCode = 0;
    ResultMap map = ResultMap::object();
    // The answer had no body at all (a 204, or a 2xx that sends nothing).
    bool emptyBody = false;
};

// What became of one media upload: the URL when the backend took the file;
// otherwise the status it answered with (0 when no answer came) and, for a
// transport failure or a file that cannot be read, the error's text.
struct MediaUploadAnswer {
    std::optional<QString> url;
    int statusCode = 0;
    QString transportError;
};

class SyncApi {
public:
    SyncApi() = delete;

    // POST <base>/<endpointPath> with `body`. `endpointPath` is one of the
    // program's own paths ("listings", "staff/resend") and is used as it is.
    static QCoro::Task<SyncApiResult> postRecord(const QString& endpointPath, Json body);
    // PUT <base>/<endpointPath>/<recordId>; the id is percent-encoded.
    static QCoro::Task<SyncApiResult> putRecord(const QString& endpointPath, const QString& recordId, Json body);
    // DELETE <base>/<endpointPath>/<recordId> without a body.
    static QCoro::Task<SyncApiResult> deleteRecord(const QString& endpointPath, const QString& recordId);
    // POST <base>/sync/push with {"entries": entries}.
    static QCoro::Task<SyncApiResult> pushLedger(Json entries);
    // GET <base>/<entityPath>[?last_synced_at=<cursor>].
    static QCoro::Task<SyncApiResult> getDelta(const QString& entityPath, const QString& cursor);
    // The same request answered raw, for a caller that reads the body
    // itself (the pull decodes it off the UI thread).
    static QCoro::Task<ApiResponse> getDeltaResponse(const QString& entityPath, const QString& cursor);
    // The uploaded file's URL, or nullopt on any failure; never throws.
    static QCoro::Task<std::optional<QString>> uploadMedia(const QString& filePath);
    // The same upload, telling a refusal from a failure to get an answer;
    // never throws.
    static QCoro::Task<MediaUploadAnswer> uploadMediaAnswer(const QString& filePath);

    // An object body as it is; other JSON {"status":"success","data",
    // "statusCode"}; anything else {"status":"error","message":"Invalid
    // response format","statusCode"}. The status is not judged here.
    static ResultMap _processResponse(const ApiResponse& response);
    // The result of a record's push, pull or deletion from its answer.
    static SyncApiResult resultOf(const ApiResponse& response);
    // The URL of an upload's answer: a 200 whose object has "status"
    // "success" and a text "url"; nothing otherwise.
    static std::optional<QString> mediaUrlOf(const ApiResponse& response);
};
