#pragma once
// How the push reads the backend's answer to one queued change: accepted,
// refused (for good, or for another attempt), and the text a failure shows.
// Shared by the run (power_sync_push.cpp) and the routes (push_routes.cpp).

#include "services/sync/power_sync_service.h"

#include "api/sync_api.h"

#include <QString>
#include <optional>
#include <stdexcept>

// What one row's backend call came to. `answer` is the normalised answer
// when there was one; `error` the error text a route chose itself.
struct PowerSyncService::Outcome {
    bool ok = false;
    std::optional<Json> answer;
    std::optional<QString> error;
    int httpStatus = 0;
    // The backend refused this change in a way another attempt will not
    // change: only the later changes of the same record wait behind it.
    bool forGood = false;
};

namespace PushAnswers {

inline bool is2xx(int status) { return status >= 200 && status <= 299; }

inline bool memberEquals(const Json& map, const char* key, const Json& value)
{
    if (!map.is_object())
        return false;
    const auto it = map.find(key);
    return it != map.end() && *it == value;
}

// A member as text, or nullopt when it is absent or null.
inline std::optional<QString> memberText(const Json& map, const char* key)
{
    if (!map.is_object())
        return std::nullopt;
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    return jsonValueText(*it);
}

// The answer's "message", else its "error", else the whole answer as JSON.
inline QString answerErrorText(const Json& answer)
{
    if (auto m = memberText(answer, "message"))
        return *m;
    if (auto e = memberText(answer, "error"))
        return *e;
    return QString::fromStdString(answer.dump());
}

// Accepted: a 2xx status with no body at all, or with "status" "success"
// or "success" true.
inline bool accepted(int status, const Json& answer, bool emptyBody)
{
    return is2xx(status)
        && (emptyBody || memberEquals(answer, "status", "success") || memberEquals(answer, "success", true));
}

// A refusal that another attempt will not change: a 4xx other than 401
// (session), 408 (time-out) and 429 (too many requests).
inline bool refusedForGood(int status)
{
    return status >= 400 && status <= 499 && status != 401 && status != 408 && status != 429;
}

// A change the backend or the device refused for good before its request
// could be made (a refused media upload, a media file that is gone).
class RefusedForGood : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// How a generic, checkout or settings answer came out.
template <class Outcome> Outcome judged(const SyncApiResult& r)
{
    Outcome out;
    out.ok = accepted(r.statusCode, r.map, r.emptyBody);
    out.answer = r.map;
    out.httpStatus = r.statusCode;
    out.forGood = !out.ok && refusedForGood(r.statusCode);
    return out;
}

inline const Json* member(const Json& map, const char* key)
{
    if (!map.is_object())
        return nullptr;
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &*it;
}

} // namespace PushAnswers
