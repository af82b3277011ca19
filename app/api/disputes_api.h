#pragma once
// Disputes on sub-orders: opening one, adding evidence, escalating. Answers
// follow the object rule with "Invalid response format".
//
// An evidence item is {"type":"text","content":<statement>} or
// {"type":"image"|"video"|"pdf","url":<address of the uploaded file>};
// files are uploaded before the evidence is sent.

#include "api/api_types.h"

#include <QString>
#include <qcoro/qcorotask.h>

class DisputesApi {
public:
    DisputesApi() = delete;

    static QCoro::Task<ResultMap> initiateDispute(QString subOrderId, Json evidence);
    static QCoro::Task<ResultMap> submitEvidence(QString disputeId, Json evidence);
    static QCoro::Task<ResultMap> escalateDispute(QString disputeId);

    static Json textEvidence(const QString& content);
    static Json fileEvidence(const QString& type, const QString& url);
};
