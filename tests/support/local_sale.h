#pragma once
// A counter sale saved on this computer as the point of sale saves it.

#include <QDateTime>
#include <QString>
#include <optional>

#include "await_task.h"
#include "storage/local_repository.h"

// A cash sale of one 25.00 item of `business`: its order, sub-order and
// item with its queue row, written for `owner` (the session signed in when
// none); `startPush` as LocalRepository::saveCheckoutLocally takes it.
inline void saveLocalSale(AppDatabase* db, const QString& id, const QString& business = QStringLiteral("b1"),
                          std::optional<QueueOwner> owner = std::nullopt, bool startPush = true)
{
    LocalOrder o;
    o.id = id;
    o.orderNum = QStringLiteral("VN-20260301-") + id;
    o.totalAmount = 2500;
    o.status = QStringLiteral("COMPLETED");
    o.paymentMethod = QStringLiteral("CASH");
    o.paymentStatus = QStringLiteral("PAID");
    o.createdAt = QDateTime::currentDateTime();
    LocalSubOrder s;
    s.id = id + QStringLiteral("-S");
    s.orderId = id;
    s.businessId = business;
    s.orderNum = o.orderNum + QStringLiteral("-S1");
    s.status = QStringLiteral("COMPLETED");
    s.subtotal = 2500;
    s.createdAt = o.createdAt;
    LocalOrderItem i;
    i.id = id + QStringLiteral("-I");
    i.orderId = id;
    i.subOrderId = s.id;
    i.listingId = QStringLiteral("L1");
    i.businessId = business;
    i.name = QStringLiteral("Rice");
    i.price = 2500;
    i.quantity = 1;
    i.createdAt = o.createdAt;
    LocalRepository repo = owner ? LocalRepository(db, *owner) : LocalRepository(db);
    awaitTask(repo.saveCheckoutLocally(o, QList<LocalSubOrder>{s}, QList<LocalOrderItem>{i}, startPush));
}
