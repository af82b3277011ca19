#pragma once
// The backend's sales history for tests ("GET /api/business-orders/sales"):
// sale entries per business, filtered by the range's instants, answered
// page by page with the metrics of the whole range, and scoped by the
// caller's token: a SALES_REP sees only the sales with its own affiliate
// code (none while it has no code). Money is in minor units, as on the wire.
// Handlers run on the server's thread; the state is guarded.

#include "fake_backend.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

class SalesBackend {
public:
    // Installs the route on `backend`.
    explicit SalesBackend(FakeBackend& backend);

    // One sale entry of `businessId`: "id", "order_num", "status",
    // "total_amount"/"subtotal" (minor units), "profit", "affiliate_code",
    // "affiliate_commission", "customer_name", "items", and "created_at"
    // (an ISO time with its zone).
    void add(const QString& businessId, const QJsonObject& entry);
    // A sale of `minor` units at `createdAt`, with an optional referral.
    static QJsonObject sale(const QString& id, const QDateTime& createdAt, qint64 minor, qint64 profit = 0,
                            const QString& affiliateCode = {}, qint64 commission = 0);
    // The referral code of a sales rep's user id (the token's "sub").
    void setRepCode(const QString& userId, const QString& code);
    // Leaves "total_commission" out of the metrics.
    void setOmitCommission(bool omit);
    // Answers every request with this status and body instead (0: off).
    void setFailure(int status, const QByteArray& body = {});

private:
    struct State;
    std::shared_ptr<State> d;
};
