/*
 * Sends chat REST requests and decodes each answer with ResponseNormaliser::plainDecode. The
 * conversation reads share the read helper, and the two calls that target one conversation place
 * its id in the path through ApiUrl.
 */
#include "api/chat_api.h"

#include "api/api_client.h"
#include "api/api_url.h"
#include "api/response_normaliser.h"

using namespace Qt::StringLiterals;

namespace {

// The URL is copied into the coroutine frame as a QString before the GET is awaited.
QCoro::Task<ResultMap> read(QString url)
{
    co_return ResponseNormaliser::plainDecode(co_await ApiClient::get(url));
}

} // namespace

QCoro::Task<ResultMap> ChatApi::initiateConversation(std::optional<QString> businessId, std::optional<QString> userId)
{
    Json body = Json::object();
    // Each id is added only when given, so the body may hold either, both or neither.
    if (businessId)
        body["business_id"] = businessId->toStdString();
    if (userId)
        body["user_id"] = userId->toStdString();
    co_return ResponseNormaliser::plainDecode(co_await ApiClient::post(ApiUrl::of(u"chat/initiate"_s), true, body));
}

QCoro::Task<ResultMap> ChatApi::getUserConversations()
{
    return read(ApiUrl::of(u"chat/user/conversations"_s));
}

QCoro::Task<ResultMap> ChatApi::getBusinessConversations()
{
    return read(ApiUrl::of(u"chat/business/conversations"_s));
}

QCoro::Task<ResultMap> ChatApi::getConversationMessages(QString conversationId)
{
    const QString url = ApiUrl::of(u"chat/conversations/{}/messages"_s, {conversationId});
    co_return ResponseNormaliser::plainDecode(co_await ApiClient::get(url));
}

QCoro::Task<ResultMap> ChatApi::sendMessage(QString conversationId, QString content)
{
    Json body = Json::object();
    body["content"] = content.toStdString();
    const QString url = ApiUrl::of(u"chat/conversations/{}/messages"_s, {conversationId});
    co_return ResponseNormaliser::plainDecode(co_await ApiClient::post(url, true, body));
}
