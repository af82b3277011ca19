/*
 * Reads two backend answers apart from any controller: the global categories' list, and the result
 * of a stock recalculation. recalculationRefusal is the single rule that recalculated and
 * recalculationMessage both apply.
 */
#include "controllers/business/catalogue/inventory_answers.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace InventoryAnswers {

std::optional<Json> globalCategoryList(const Json& answer)
{
    // A non-object answer or any status other than "success" gives nothing; a success whose "data"
    // is missing or not a list throws.
    if (!answer.is_object() || answer.value("status", Json()) != "success")
        return std::nullopt;
    const Json data = answer.value("data", Json());
    if (!data.is_array())
        throw std::invalid_argument("\"data\" is not a list");
    return data;
}

std::optional<QString> recalculationRefusal(int status, const Json& body)
{
    // For example 204 with a "success" body counts as done, while 200 with any other status is
    // refused.
    const bool ok2xx = status >= 200 && status < 300;
    if (ok2xx && body.is_object() && body.value("status", Json()) == "success")
        return std::nullopt;
    QString message = u"Failed to recalculate stock"_s;
    if (body.is_object() && body.contains("message")) {
        const Json& m = body["message"];
        // A null "message" also throws, since only a string is read.
        if (!m.is_string())
            throw std::invalid_argument("\"message\" is not a text");
        message = QString::fromStdString(m.get<std::string>());
    }
    return message;
}

bool recalculated(const ApiResponse& answer)
{
    try {
        // A thrown refusal, such as a non-text message, counts as not recalculated.
        return !recalculationRefusal(answer.statusCode, parseJson(answer));
    } catch (const std::exception&) {
        return false;
    }
}

QString recalculationMessage(const Json& answer, const QString& fallback)
{
    // A body that could not be read is no refusal's words.
    if (answer.is_null())
        return u"An error occurred while recalculating stock."_s;
    try {
        // Status 0: a refusal's text, whatever the answer's status was.
        return recalculationRefusal(0, answer).value_or(fallback);
    } catch (const std::invalid_argument&) {
        // A non-text "message" gets the generic error text rather than an exception.
        return u"An error occurred while recalculating stock."_s;
    }
}

} // namespace InventoryAnswers
