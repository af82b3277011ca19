/*
 * Turns a raw ApiResponse into the value each endpoint class returns. parse is the single way in:
 * it hands over a value the client already read, once only, or reads the body itself through read.
 * read retries a failing body after mending the texts it cannot read. The other functions are
 * alternative rules over the resulting Object, OtherJson or Unparsable kind. keepPage trims list
 * answers after decoding. requireMap, plainDecode and statusGated throw ApiError where the other
 * rules return an error map.
 */
#include "api/response_normaliser.h"

#include "core/log.h"
#include "helpers/json_depth.h"

#include <utility>

ResponseNormaliser::Parsed ResponseNormaliser::parse(const ApiResponse& response)
{
    // Read already, off the window's thread: the first reader takes it.
    if (response.read && response.read->has_value())
        return *std::exchange(*response.read, std::nullopt);
    return read(response.body);
}

ResponseNormaliser::Parsed ResponseNormaliser::read(const QByteArray& body)
{
    Parsed parsed;
    try {
        // parseJson reports bad input by throwing ApiError, caught below. strict is set only on
        // this path and never after mending.
        parsed.value = parseJson(body);
        parsed.kind = parsed.value.is_object() ? Parsed::Object : Parsed::OtherJson;
        parsed.strict = true;
    } catch (const ApiError& e) {
        parsed.kind = Parsed::Unparsable;
        parsed.error = e.message();
    }
    if (parsed.kind != Parsed::Unparsable)
        return parsed;
    // One text that cannot be read (a lone surrogate, a byte that is not
    // UTF-8) must not hide every record beside it: such texts are read with
    // U+FFFD in place of what could not be read, and the rest as it came.
    // (The answer to a change never gets here unread: the client takes a
    // 2xx it cannot read for an unknown outcome.)
    if (const auto mended = mendJsonTexts(std::string_view(body.constData(), size_t(body.size())))) {
        try {
            parsed.value = parseJson(QByteArray::fromStdString(*mended));
            parsed.kind = parsed.value.is_object() ? Parsed::Object : Parsed::OtherJson;
            // The mended value stands, so the first error no longer describes it.
            parsed.error.clear();
            debugLog(QStringLiteral("An answer held texts that could not be read; they are shown with a replacement mark"));
        } catch (const ApiError&) {
        }
    }
    return parsed;
}

void ResponseNormaliser::keepPage(Json& answer, int asked, const QString& what)
{
    // A negative page size means no trimming, and answers that are not objects are left alone.
    if (asked < 0 || !answer.is_object())
        return;
    size_t dropped = 0;
    // The counts add up over every list cut. For example, asked 10 with "data" holding 13 and
    // "listings" holding 12 drops 5 and keeps the first 10 of each.
    const auto cut = [asked, &dropped](Json* list) {
        if (list && list->is_array() && list->size() > size_t(asked)) {
            dropped += list->size() - size_t(asked);
            list->erase(list->begin() + asked, list->end());
        }
    };
    // A missing key or a non-object parent yields null, which cut ignores. This is how a "data"
    // list skips the "items" step.
    const auto member = [](Json& object, const char* key) -> Json* {
        if (!object.is_object())
            return nullptr;
        const auto found = object.find(key);
        return found == object.end() ? nullptr : &*found;
    };
    Json* data = member(answer, "data");
    cut(data);
    if (data)
        cut(member(*data, "items"));
    cut(member(answer, "listings"));
    if (dropped > 0)
        debugLog(QStringLiteral("%1: the answer held %2 more items than the page of %3 asked for; they are dropped")
                     .arg(what)
                     .arg(dropped)
                     .arg(asked));
}

ResultMap ResponseNormaliser::errorMap(const QString& message)
{
    ResultMap map = ResultMap::object();
    map["status"] = "error";
    map["message"] = message.toStdString();
    return map;
}

bool ResponseNormaliser::successWithout2xx(const ApiResponse& response, const Json& answer)
{
    const bool ok = response.statusCode >= 200 && response.statusCode <= 299;
    // 409 with {"status":"success"} gives true; the same body under 200, or an error body under
    // 409, gives false.
    return !ok && answer.is_object() && answer.value("status", Json()) == Json("success");
}

ResultMap ResponseNormaliser::withStatusCode(const ApiResponse& response, const QString& owner)
{
    Parsed parsed = parse(response);
    if (parsed.kind == Parsed::Object) {
        // The assignment overwrites any "statusCode" the backend itself sent.
        parsed.value["statusCode"] = response.statusCode;
        return parsed.value;
    }
    // The reader's error only: the body itself is never logged.
    debugLog(owner + QStringLiteral(": failed to parse response: ")
             + (parsed.kind == Parsed::OtherJson ? QStringLiteral("the answer is not a JSON object") : parsed.error.left(200)));
    ResultMap map = errorMap(QStringLiteral("Failed to parse response"));
    map["statusCode"] = response.statusCode;
    return map;
}

Json ResponseNormaliser::valueOrError(const ApiResponse& response, const QString& unparsableMessage, bool appendParseError)
{
    const Parsed parsed = parse(response);
    // Other JSON, such as a bare list, comes back as it is, so the caller must check its type.
    if (parsed.kind != Parsed::Unparsable)
        return parsed.value;
    // The reader's own description is for the log, never for the screen.
    if (appendParseError)
        debugLog(unparsableMessage + QStringLiteral(": ") + parsed.error);
    return errorMap(unparsableMessage);
}

ResultMap ResponseNormaliser::requireMap(const Json& value)
{
    // The error names the JSON type received, so the log shows what came instead of an object.
    if (!value.is_object())
        throw ApiError(ApiError::TypeError, QStringLiteral("expected a JSON object, got %1").arg(QString::fromUtf8(value.type_name())));
    return value;
}

ResultMap ResponseNormaliser::wrapWithStatus(const ApiResponse& response)
{
    const Parsed parsed = parse(response);
    // An object is returned without a "statusCode"; only the built maps below carry one.
    if (parsed.kind == Parsed::Object)
        return parsed.value;
    ResultMap map = ResultMap::object();
    if (parsed.kind == Parsed::OtherJson) {
        map["status"] = "success";
        map["data"] = parsed.value;
    } else {
        map = errorMap(QStringLiteral("Invalid response format"));
    }
    map["statusCode"] = response.statusCode;
    return map;
}

ResultMap ResponseNormaliser::statusChecked(const ApiResponse& response)
{
    const Parsed parsed = parse(response);
    const bool ok = response.statusCode >= 200 && response.statusCode <= 299;
    // A 404 with a list body and any unreadable body both get the fixed text. From here on, a
    // non-2xx status means the body is an object.
    if (parsed.kind == Parsed::Unparsable || (!ok && parsed.kind == Parsed::OtherJson))
        return errorMap(QStringLiteral("An unexpected error occurred."));
    if (ok) {
        if (parsed.kind == Parsed::Object)
            return parsed.value;
        ResultMap map = ResultMap::object();
        map["status"] = "success";
        map["data"] = parsed.value;
        return map;
    }
    ResultMap map = ResultMap::object();
    map["status"] = "error";
    // Only a text is shown as the failure's message.
    const auto message = parsed.value.find("message");
    // 404 with {"message":"gone"} gives "gone". 404 with {"message":5} or with no message gives
    // "Request failed with status 404".
    if (message == parsed.value.end() || !message->is_string())
        map["message"] = "Request failed with status " + std::to_string(response.statusCode);
    else
        map["message"] = *message;
    return map;
}

ResultMap ResponseNormaliser::objectOr(const ApiResponse& response, const QString& fixedText)
{
    const Parsed parsed = parse(response);
    // Other JSON is treated like an unreadable body here: both give the fixed text.
    return parsed.kind == Parsed::Object ? parsed.value : errorMap(fixedText);
}

ResultMap ResponseNormaliser::wrapped(const ApiResponse& response)
{
    const Parsed parsed = parse(response);
    if (parsed.kind == Parsed::Object)
        return parsed.value;
    if (parsed.kind == Parsed::Unparsable)
        return errorMap(QStringLiteral("Invalid response format"));
    ResultMap map = ResultMap::object();
    map["status"] = "success";
    map["data"] = parsed.value;
    return map;
}

Json ResponseNormaliser::listRule(const ApiResponse& response)
{
    const Parsed parsed = parse(response);
    // Anything short of a success object with a list "data" gives an empty list, including an
    // error status.
    if (parsed.kind == Parsed::Object && parsed.value.value("status", Json()) == "success") {
        const auto data = parsed.value.find("data");
        if (data != parsed.value.end() && data->is_array())
            return *data;
    }
    return Json::array();
}

ResultMap ResponseNormaliser::plainDecode(const ApiResponse& response)
{
    return requireMap(parseJson(response));
}

ResultMap ResponseNormaliser::statusGated(const ApiResponse& response, const std::set<int>& accepted, const QString& failureText)
{
    // The status is checked before the body is looked at. With {200,201} accepted, a 204 throws
    // Refused without decoding.
    if (!accepted.count(response.statusCode))
        throw ApiError(ApiError::Refused, failureText);
    return plainDecode(response);
}
