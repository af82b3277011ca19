#pragma once
// The family of response normalisers every endpoint class uses to turn a
// raw answer into its result. A class's _processResponse is one of these
// with its own texts; nothing here keeps state.
//
// "Object" means the body parses as JSON and is an object, "other JSON" a
// list, text, number, boolean or null, "unparsable" anything else (an empty
// body included). Each function works on the body whatever the status is,
// unless it says otherwise.

#include "api/api_types.h"

#include <QString>
#include <functional>
#include <set>

class ResponseNormaliser {
public:
    ResponseNormaliser() = delete;

    using Parsed = AnswerRead;
    // The body read (what the client read off the window's thread, when it
    // did; otherwise read here).
    static Parsed parse(const ApiResponse& response);
    // Reads `body`: as it came, else with U+FFFD in place of texts that
    // cannot be read. Safe on any thread.
    static Parsed read(const QByteArray& body);
    // The page of a list answer keeps at most `asked` items: every list at
    // "data", "data"."items" and "listings" is cut to that length, with one
    // log line naming `what`. A backend that sends more than the page asked
    // for never makes more rows than the page shows.
    static void keepPage(Json& answer, int asked, const QString& what);

    // AuthApi: the object with "statusCode" set to the HTTP status (over any
    // such member); otherwise {"status":"error","message":"Failed to parse
    // response","statusCode":status} and one debug line naming `owner`.
    static ResultMap withStatusCode(const ApiResponse& response, const QString& owner);

    // BusinessApi, PaymentsApi, QuotesApi: the object or other JSON as it
    // is; unparsable gives {"status":"error","message":<unparsableMessage>},
    // with the reader's error logged (never shown) when `appendParseError`.
    static Json valueOrError(const ApiResponse& response, const QString& unparsableMessage, bool appendParseError);
    // For the operations that return a map: other JSON fails the call with a
    // type error.
    static ResultMap requireMap(const Json& value);

    // SalesApi: the object unchanged; other JSON {"status":"success","data":
    // value,"statusCode"}; unparsable {"status":"error","message":"Invalid
    // response format","statusCode"}.
    static ResultMap wrapWithStatus(const ApiResponse& response);

    // StaffApi: status 200-299 gives the object (other JSON wrapped as
    // success data); any other status {"status":"error","message": the
    // object's text "message", or "Request failed with status <n>"}; an
    // unparsable body, or other JSON on a failure status, "An unexpected
    // error occurred.".
    static ResultMap statusChecked(const ApiResponse& response);

    // Object rule: the object, anything else {"status":"error","message":fixedText}.
    static ResultMap objectOr(const ApiResponse& response, const QString& fixedText);
    // Wrapping rule: the object; other JSON {"status":"success","data":value};
    // unparsable {"status":"error","message":"Invalid response format"}.
    static ResultMap wrapped(const ApiResponse& response);
    // List rule: "data" when "status" is "success" and "data" is a list,
    // else an empty list. Never fails; its callers turn a transport failure
    // into an empty list as well.
    static Json listRule(const ApiResponse& response);
    // Plain decode: the object; other JSON a type error; unparsable the
    // parse error.
    static ResultMap plainDecode(const ApiResponse& response);
    // Status-gated: with an accepted status the plain decode; any other
    // status fails with `failureText`.
    static ResultMap statusGated(const ApiResponse& response, const std::set<int>& accepted, const QString& failureText);

    static ResultMap errorMap(const QString& message);

    // A "success" answer that came with a status other than 2xx: the
    // endpoints whose effect counts only with 2xx turn it into a failure.
    static bool successWithout2xx(const ApiResponse& response, const Json& answer);
};
