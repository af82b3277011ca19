#pragma once
// What the backend client hands back: the raw response, the result map the
// endpoint classes make of it, and the one error type of the client.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <memory>
#include <optional>
#include <stdexcept>

// Result maps (and every JSON value of an answer) keep the key order of the
// wire. Screens hand them to QML through toVariant().
using ResultMap = Json;

// A body read as JSON: the value, or why it is not JSON (`error`, only when
// unparsable). `strict` tells whether the text was read as it came;
// otherwise the value (if any) was read with U+FFFD in place of texts that
// could not be read (see ResponseNormaliser::parse).
struct AnswerRead {
    enum Kind { Object, OtherJson, Unparsable } kind = Unparsable;
    Json value;
    QString error;
    bool strict = false;
};

// The HTTP answer as received: status, body text and headers.
struct ApiResponse {
    int statusCode = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    // A large body already read off the window's thread by the client (see
    // ApiClient::kReadOnWorkerFrom); its value goes to the first reader
    // (of this answer or any copy of it), later ones read the body again.
    std::shared_ptr<std::optional<AnswerRead>> read;

    QString text() const { return QString::fromUtf8(body); }
};

// A call that did not produce a usable answer: a transport failure (no
// connection, time-out, TLS, a file that cannot be read for upload), or a
// value of the wrong type or an unparsable body where an endpoint fails the
// call instead of making up a result map.
//
// For a request that changes something the client itself reads the answer
// first (see ApiClient): a 5xx is ServerError and a 2xx body it cannot read
// is ParseError, both "outcome unknown"; a request whose owner (the session
// it was made for) is no longer the current one when it would leave is
// OwnerChanged and never sent. An answer larger than its kind allows is
// TooLarge: given up as it arrives, never held whole. A 2xx to a change that
// says nothing (no body, a 204, `{}`) is Unconfirmed: it neither meets a
// success rule nor says the change failed.
class ApiError : public std::runtime_error {
public:
    enum Kind { Transport, TypeError, ParseError, Refused, ServerError, OwnerChanged, TooLarge, Unconfirmed };
    // Whether the request can have reached the backend: a transport failure
    // after it was sent (the connection closed, the time-out) may hide an
    // answer the backend had already acted on.
    enum Delivery { MayHaveArrived, NeverSent };
    ApiError(Kind kind, const QString& message, Delivery delivery = MayHaveArrived)
        : std::runtime_error(message.toStdString()), m_kind(kind),
          m_delivery(kind == OwnerChanged ? NeverSent : delivery) { }
    Kind kind() const { return m_kind; }
    QString message() const { return QString::fromUtf8(what()); }
    // The request may have been carried out though no usable answer came:
    // a transport failure after sending, or an answer that could not be
    // read. A request that changes something treats this as "outcome
    // unknown", never as "not done".
    bool outcomeUnknown() const
    {
        return (m_kind == Transport && m_delivery == MayHaveArrived) || m_kind == ParseError
               || m_kind == ServerError || m_kind == TooLarge || m_kind == Unconfirmed;
    }
    // The request was made for a session that ended before it could leave:
    // nothing was sent, and the task ends as at any session change.
    bool ownerChanged() const { return m_kind == OwnerChanged; }
    // The request did not leave (connection refused, host not found, TLS).
    bool neverSent() const { return m_kind == Transport && m_delivery == NeverSent; }

private:
    Kind m_kind;
    Delivery m_delivery;
};

// JSON text to a value; throws ApiError(ParseError) when it is not JSON.
Json parseJson(const QByteArray& text);
// The answer's body as parseJson reads it, taken from what the client read
// off the window's thread when it did.
Json parseJson(const ApiResponse& response);
// JSON text with the members in their order; doubles keep their fraction
// ("1500.0"), integers stay integers ("1500").
QByteArray toJsonText(const Json& value);
// For QML: objects become QVariantMap, arrays QVariantList.
QVariant toVariant(const Json& value);
// From QML or a controller's QVariantMap to JSON (key order of the map).
Json fromVariant(const QVariant& value);
// A text member of an object, "" when absent or not a text.
QString jsonText(const Json& object, const char* key);
