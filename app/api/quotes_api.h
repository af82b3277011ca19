#pragma once
// Quote requests between customers and businesses. Answers go through
// _processResponse: the decoded value, or {"status":"error","message":
// "Failed to parse response: <reader's error>"} for a body that is not
// JSON. The reads return any JSON value; the three actions return a map and
// fail with ApiError(TypeError) on other JSON.

#include "api/api_types.h"

#include <QString>
#include <QVariantList>
#include <optional>
#include <qcoro/qcorotask.h>

class QuotesApi {
public:
    QuotesApi() = delete;

    static QCoro::Task<Json> getMyQuotes();
    static QCoro::Task<Json> getBusinessQuotes();
    static QCoro::Task<ResultMap> submitQuote(QString listingId, QString customerNotes);
    // The business's reply sends "quoted_price" (minor units) and "seller_reply".
    static QCoro::Task<ResultMap> replyToQuote(QString quoteId, Json reply);
    static QCoro::Task<ResultMap> rejectQuote(QString quoteId);

    // The business's quotes page reads the same three answers with their
    // HTTP status, since only a 2xx answer can be a success.
    struct Answer {
        int status = 0;
        Json value;   // as _processResponse gives it
        bool readable = false;   // the body was JSON

        // A 2xx answer whose "status" is "success".
        bool succeeded() const;
        // A successful answer's "data" as a list of its maps (other entries
        // are skipped; an absent or null "data" is the empty list); nothing
        // for an unsuccessful answer or a "data" that is not a list.
        std::optional<QVariantList> mapList() const;
    };
    // The answer read from the response.
    static Answer answerOf(const ApiResponse& response);
    static QCoro::Task<Answer> businessQuotes();
    // The customer's own requests ("quotes/my"), read the same way.
    static QCoro::Task<Answer> myQuotes();
    static QCoro::Task<Answer> sendReply(QString quoteId, qint64 quotedPrice, QString sellerReply);
    static QCoro::Task<Answer> sendRejection(QString quoteId);

    static Json _processResponse(const ApiResponse& response);
};
