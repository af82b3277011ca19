#pragma once
// How controllers read an endpoint's answer: "success" or not, the answer's
// own message, its "data". Small pure readers shared by every controller
// that shows what an answer says.

#include "api/api_types.h"

#include <QString>

namespace ApiAnswers {

// The answer's "status" is "success".
inline bool isSuccess(const Json& answer)
{
    return answer.is_object() && answer.value("status", Json()) == Json("success");
}

// The answer's "message" when it is a non-empty text, else `fallback`.
inline QString messageOr(const Json& answer, const QString& fallback)
{
    const QString message = jsonText(answer, "message");
    return message.isEmpty() ? fallback : message;
}

// The answer's "data" when it is a map, else nothing.
inline const Json* dataOf(const Json& answer)
{
    if (!answer.is_object())
        return nullptr;
    const auto it = answer.find("data");
    if (it == answer.end() || !it->is_object())
        return nullptr;
    return &*it;
}

// The answer's "data" whatever it holds (a list, a map, null), else nothing.
inline const Json* dataMember(const Json& answer)
{
    if (!answer.is_object())
        return nullptr;
    const auto it = answer.find("data");
    return it == answer.end() ? nullptr : &*it;
}

} // namespace ApiAnswers
