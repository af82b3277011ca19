/*
 * Sends quote requests to the backend and reads their answers in two ways. The older calls pass
 * each response through _processResponse, which keeps any parsed JSON and turns an unreadable body
 * into an error map; the three actions then insist on a map. The Answer calls keep the HTTP status
 * and whether the body was JSON beside that same value, so a caller can require a 2xx before
 * counting a success. Both ways use the same paths: GET "quotes/my" and "quotes/business", PATCH
 * "quotes/{id}/reply", and POST "quotes/{id}/reject" with an empty object.
 */
#include "api/quotes_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"

using namespace Qt::StringLiterals;

Json QuotesApi::_processResponse(const ApiResponse& response)
{
    return ResponseNormaliser::valueOrError(response, u"Failed to parse response"_s, true);
}

QCoro::Task<Json> QuotesApi::getMyQuotes()
{
    co_return _processResponse(co_await ApiClient::get(ApiUrl::of(u"quotes/my"_s)));
}

QCoro::Task<Json> QuotesApi::getBusinessQuotes()
{
    co_return _processResponse(co_await ApiClient::get(ApiUrl::of(u"quotes/business"_s)));
}

QCoro::Task<ResultMap> QuotesApi::submitQuote(QString listingId, QString customerNotes)
{
    Json body = Json::object();
    body["listing_id"] = listingId.toStdString();
    body["customer_notes"] = customerNotes.toStdString();
    co_return ResponseNormaliser::requireMap(_processResponse(co_await ApiClient::post(ApiUrl::of(u"quotes"_s), true, body)));
}

QCoro::Task<ResultMap> QuotesApi::replyToQuote(QString quoteId, Json reply)
{
    const QString url = ApiUrl::of(u"quotes/{}/reply"_s, {quoteId});
    co_return ResponseNormaliser::requireMap(_processResponse(co_await ApiClient::patch(url, std::move(reply))));
}

QCoro::Task<ResultMap> QuotesApi::rejectQuote(QString quoteId)
{
    const QString url = ApiUrl::of(u"quotes/{}/reject"_s, {quoteId});
    co_return ResponseNormaliser::requireMap(_processResponse(co_await ApiClient::post(url, true, Json::object())));
}

bool QuotesApi::Answer::succeeded() const
{
    // The status and the body must both agree: {"status":"success"} under 201 succeeds, while the
    // same body under 409 does not.
    return status >= 200 && status < 300 && value.is_object() && jsonText(value, "status") == u"success"_s;
}

std::optional<QVariantList> QuotesApi::Answer::mapList() const
{
    if (!succeeded())
        return std::nullopt;
    // A succeeded answer is known to be an object here, so looking up "data" is safe.
    if (!value.contains("data") || value["data"].is_null())
        return QVariantList{};
    if (!value["data"].is_array())
        return std::nullopt;
    QVariantList list;
    // Entries that are not maps are dropped rather than failing the list, so [{...}, 3, "x"]
    // yields a single entry.
    for (const QVariant& entry : toVariant(value["data"]).toList())
        if (entry.typeId() == QMetaType::QVariantMap)
            list.append(entry);
    return list;
}

QuotesApi::Answer QuotesApi::answerOf(const ApiResponse& response)
{
    // _processResponse takes any value the client read in advance, so this second parse reads
    // response.body again to decide readability.
    return {response.statusCode, QuotesApi::_processResponse(response),
            ResponseNormaliser::parse(response).kind != ResponseNormaliser::Parsed::Unparsable};
}

QCoro::Task<QuotesApi::Answer> QuotesApi::businessQuotes()
{
    const ApiResponse response = co_await ApiClient::get(ApiUrl::of(u"quotes/business"_s));
    co_return answerOf(response);
}

QCoro::Task<QuotesApi::Answer> QuotesApi::myQuotes()
{
    const ApiResponse response = co_await ApiClient::get(ApiUrl::of(u"quotes/my"_s));
    co_return answerOf(response);
}

QCoro::Task<QuotesApi::Answer> QuotesApi::sendReply(QString quoteId, qint64 quotedPrice, QString sellerReply)
{
    Json body = Json::object();
    body["quoted_price"] = quotedPrice;
    body["seller_reply"] = sellerReply.toStdString();
    const QString url = ApiUrl::of(u"quotes/{}/reply"_s, {quoteId});
    const ApiResponse response = co_await ApiClient::patch(url, std::move(body));
    co_return answerOf(response);
}

QCoro::Task<QuotesApi::Answer> QuotesApi::sendRejection(QString quoteId)
{
    const QString url = ApiUrl::of(u"quotes/{}/reject"_s, {quoteId});
    const ApiResponse response = co_await ApiClient::post(url, true, Json::object());
    co_return answerOf(response);
}
