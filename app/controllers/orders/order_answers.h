#pragma once
// How the order pages of both sides read an answer of the order endpoints:
// "success" or not, the answer's own message, its "data" map. Small pure
// readers shared by the customer's and the business's controllers.

#include "api/api_types.h"

#include <QString>

namespace OrderAnswers {

// The answer's "status" is "success".
inline bool isSuccess(const Json& answer)
{
    return answer.is_object() && answer.value("status", Json()) == Json("success");
}

// The answer's "message" when it is a non-empty text, else `fallback`.
inline QString messageOr(const Json& answer, const QString& fallback)
{
    if (answer.is_object()) {
        const auto it = answer.find("message");
        if (it != answer.end() && it->is_string() && !it->get<std::string>().empty())
            return QString::fromStdString(it->get<std::string>());
    }
    return fallback;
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

} // namespace OrderAnswers
