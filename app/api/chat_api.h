#pragma once
// Chat conversations over REST (live messages come over the socket). Every
// answer must be a JSON object: a body that is not JSON fails the call with
// ApiError(ParseError), other JSON with ApiError(TypeError). Nothing of an
// answer is logged.

#include "api/api_types.h"

#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class ChatApi {
public:
    ChatApi() = delete;

    // A customer gives the business, a business the customer; "data"."id"
    // is the conversation to open.
    static QCoro::Task<ResultMap> initiateConversation(std::optional<QString> businessId = std::nullopt,
                                                       std::optional<QString> userId = std::nullopt);
    static QCoro::Task<ResultMap> getUserConversations();
    static QCoro::Task<ResultMap> getBusinessConversations();
    static QCoro::Task<ResultMap> getConversationMessages(QString conversationId);
    static QCoro::Task<ResultMap> sendMessage(QString conversationId, QString content);
};
