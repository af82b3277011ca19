// The app's side of the fault-injection test, run as a child process that
// the test kills at random: it records point-of-sale sales in the database
// file given to it until the file holds the wanted number, each save
// starting a push as the sales screen does, and then pushes until the queue
// is empty. It prints "SAVED <order id> <order number>" after each committed
// sale, "ALL SAVED" and "DRAINED".
//
// Arguments: <database file> <API URL> <sales wanted> <request time-out ms>
// <pause between sales in ms>

#include <QCoreApplication>
#include <QTimer>
#include <QUuid>
#include <cstdio>
#include <qcoro/qcorotimer.h>

#include "fault_child_support.h"
#include "api/api_client.h"
#include "constants/installation_settings.h"
#include "core/service_registry.h"
#include "services/sync/power_sync_service.h"
#include "storage/local_repository.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

using namespace std::chrono_literals;

namespace {

using faultchild::say;

QCoro::Task<void> work(AppDatabase* db, PowerSyncService* sync, int wanted, int pauseMs)
{
    LocalRepository repo(db);
    auto counting = db->run([](DatabaseExecutor& ex) {
        int n = 0;
        ex.query(QStringLiteral("SELECT COUNT(*) AS n FROM orders"), {}, [&](const ResultRow& r) {
            n = r.value(QStringLiteral("n")).toInt();
        });
        return n;
    });
    int saved = co_await std::move(counting);
    while (saved < wanted) {
        const QDateTime now = QDateTime::currentDateTime();
        const QString uuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        LocalOrder order;
        order.id = uuid;
        order.userId = QString();
        order.orderNum = QStringLiteral("VN-") + now.toUTC().toString(QStringLiteral("yyyyMMdd")) + u'-'
                         + uuid.left(6).toUpper();
        order.totalAmount = 1000 + saved;
        order.status = QStringLiteral("COMPLETED");
        order.paymentMethod = QStringLiteral("CASH");
        order.paymentStatus = QStringLiteral("PAID");
        order.checkoutCurrency = QStringLiteral("NGN");
        order.createdAt = now;
        LocalSubOrder sub;
        sub.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        sub.orderId = uuid;
        sub.businessId = QStringLiteral("b1");
        sub.orderNum = order.orderNum + QStringLiteral("-S1");
        sub.status = QStringLiteral("COMPLETED");
        sub.subtotal = order.totalAmount;
        sub.pricingMode = QStringLiteral("selling");
        sub.createdAt = now;
        QList<LocalOrderItem> items;
        for (int i = 0; i < 2; ++i) {
            LocalOrderItem item;
            item.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
            item.orderId = uuid;
            item.subOrderId = sub.id;
            item.listingId = QStringLiteral("L%1").arg(i);
            item.businessId = QStringLiteral("b1");
            item.name = QStringLiteral("Item");
            item.price = 500;
            item.quantity = 1 + i;
            item.createdAt = now;
            items.append(item);
        }
        auto save = repo.saveCheckoutLocally(order, {sub}, items);
        co_await std::move(save);
        ++saved;
        say("SAVED " + uuid.toUtf8() + ' ' + order.orderNum.toUtf8());
        // The next customer at the counter.
        QTimer next;
        next.start(std::chrono::milliseconds(pauseMs));
        co_await next;
    }
    say("ALL SAVED");
    auto drain = faultchild::drainQueue(db, sync);
    co_await std::move(drain);
    say("DRAINED");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6)
        return 2;
    faultchild::signIn(args[2], args[4].toInt(), "");

    auto* db = new AppDatabase(args[1]);
    auto* sync = ServiceRegistry::instance().put<PowerSyncService>(new PowerSyncService(db, SessionManager::preferences()), true);
    bool done = false;
    auto run = [&]() -> QCoro::Task<void> {
        auto task = work(db, sync, args[3].toInt(), args[5].toInt());
        co_await std::move(task);
        done = true;
        app.quit();
    };
    auto main = run();
    if (!done)
        app.exec();
    return 0;
}
