// Figures of the sales history on this machine, with 10,000 local sales of
// the business over the last 30 days (1-4 items each, a fifth referred):
// the time from opening the history (its default range, the last 30 days)
// to its list and totals applied, and from choosing another range to the
// list and totals of that range applied, both for the controller alone and
// for the sales page drawn in a window. Target: 100 ms each.

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <qcoro/qcorotask.h>

#include "constants/installation_settings.h"
#include "controllers/sales/sales_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "figures.h"
#include "jwt.h"
#include "loopback_hosts.h"
#include "my_app.h"
#include "page_harness.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {

template <class T> T await(QCoro::Task<T> task) { return QCoro::waitFor(std::move(task)); }

// Waits (pumping events) for the controller's next applied result; the
// time it took in milliseconds, or -1.
double timeApplied(SalesController& c, const std::function<void()>& start)
{
    const int before = c.loadsApplied();
    QElapsedTimer t;
    t.start();
    start();
    while (c.loadsApplied() == before || c.isLoading()) {
        if (t.elapsed() > 20000)
            return -1;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return double(t.nsecsElapsed()) / 1e6;
}

// Waits for the window's next frame.
void waitFrame(QQuickWindow* window)
{
    bool drawn = false;
    const auto connection = QObject::connect(window, &QQuickWindow::frameSwapped, [&drawn] { drawn = true; });
    window->requestUpdate();
    QElapsedTimer t;
    t.start();
    while (!drawn && t.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    QObject::disconnect(connection);
}

void print(const char* what, const std::vector<double>& ms)
{
    const Figures f = figures(ms);
    std::printf("%s: median %.1f ms, p95 %.1f ms, worst %.1f ms (%d runs; target 100 ms)\n", what, f.median, f.p95,
                f.worst, f.count);
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    QGuiApplication app(argc, argv);
    FakeBackend backend;
    backend.onAnything([](const RecordedRequest&) {
        return FakeResponse{404, R"({"status":"error","message":"not served by the benchmark"})"};
    });
    loopback::apply(backend.origin());
    if (!loopback::report())
        return 1;
    SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
    await(SessionManager::initSharedPrefrence());
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u1"}, {"business_id", "b1"}, {"role", "ADMIN"}}));
    SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u1"}}));

    QTemporaryDir dir;
    auto* db = new AppDatabase(dir.filePath(QStringLiteral("vendrova.db")));
    ServiceRegistry::instance().put(db, true);
    constexpr int sales = 10000;
    constexpr int listings = 500;
    await(db->batch([](DatabaseExecutor& ex) {
        QRandomGenerator random(27);
        const QDateTime at = QDateTime::currentDateTime();
        for (int i = 0; i < listings; ++i)
            ex.execute(QStringLiteral("INSERT INTO listings (id, business_id, item_type, pricing_model, name, selling_price,"
                                      " cost_price, affiliate_price, media_urls, created_at, updated_at)"
                                      " VALUES (?, 'b1', 'PRODUCT', 'FIXED', ?, ?, ?, ?, '[]', ?, ?)"),
                       {QStringLiteral("L%1").arg(i), QStringLiteral("Listing %1").arg(i), double(10000 + i * 100),
                        double(8000 + i * 80), double(9500 + i * 95), at.toSecsSinceEpoch(), at.toSecsSinceEpoch()});
        for (int i = 0; i < 200; ++i)
            ex.execute(QStringLiteral("INSERT INTO business_customers (id, business_id, user_id, name, created_at, updated_at)"
                                      " VALUES (?, 'b1', ?, ?, ?, ?)"),
                       {QStringLiteral("C%1").arg(i), QStringLiteral("U%1").arg(i), QStringLiteral("Customer %1").arg(i),
                        at.toSecsSinceEpoch(), at.toSecsSinceEpoch()});
        // Spread over the last 29 days and a half, newest now.
        const qint64 span = 29 * 86400 + 43200;
        for (int i = 0; i < sales; ++i) {
            const QString id = QStringLiteral("S%1").arg(i);
            const qint64 created = at.toSecsSinceEpoch() - qint64(random.bounded(int(span)));
            const int lines = 1 + int(random.bounded(4));
            qint64 subtotal = 0;
            for (int k = 0; k < lines; ++k) {
                const int l = int(random.bounded(listings));
                const qint64 price = 10000 + l * 100;
                const int qty = 1 + int(random.bounded(3));
                subtotal += price * qty;
                ex.execute(QStringLiteral("INSERT INTO order_items (id, order_id, sub_order_id, listing_id, business_id,"
                                          " name, price, quantity, created_at) VALUES (?, ?, ?, ?, 'b1', ?, ?, ?, ?)"),
                           {id + QStringLiteral("-%1").arg(k), id, id, QStringLiteral("L%1").arg(l),
                            QStringLiteral("Listing %1").arg(l), price, qty, created});
            }
            ex.execute(QStringLiteral("INSERT INTO sub_orders (id, order_id, business_id, order_num, status, subtotal,"
                                      " business_customer_id, affiliate_code, created_at)"
                                      " VALUES (?, ?, 'b1', ?, 'COMPLETED', ?, ?, ?, ?)"),
                       {id, id, QStringLiteral("VN-%1").arg(i, 6, 10, QLatin1Char('0')), subtotal,
                        i % 3 == 0 ? QVariant(QStringLiteral("C%1").arg(i % 200)) : QVariant(),
                        i % 5 == 0 ? QVariant(QStringLiteral("DAYO10")) : QVariant(), created});
        }
    }));

    const QDate today = QDate::currentDate();
    // The local read alone, on the database worker.
    std::vector<double> reads;
    for (int run = 0; run < 10; ++run) {
        reads.push_back(await(db->run([today](DatabaseExecutor& ex) {
            SalesHistory::LocalScope scope;
            scope.businessId = QStringLiteral("b1");
            scope.from = QDateTime(today.addDays(-29), QTime(0, 0));
            scope.to = QDateTime(today, QTime(23, 59, 59, 999));
            QElapsedTimer t;
            t.start();
            const SalesHistory::Result r = SalesHistory::readLocal(ex, scope);
            return r.orderCount > 0 ? double(t.nsecsElapsed()) / 1e6 : -1.0;
        })));
    }
    // The two statements alone, their rows counted only.
    const double rawItems = await(db->run([](DatabaseExecutor& ex) {
        QElapsedTimer t;
        t.start();
        int n = 0;
        ex.query(QStringLiteral("SELECT oi.id, oi.sub_order_id, oi.name, oi.price, oi.quantity, l.id IS NOT NULL, l.cost_price,"
                                " l.selling_price, l.affiliate_price, so.affiliate_code FROM order_items oi JOIN sub_orders so"
                                " ON so.id = oi.sub_order_id LEFT OUTER JOIN listings l ON l.id = oi.listing_id"
                                " WHERE so.business_id = 'b1'"),
                 {}, [&n](const ResultRow&) { ++n; });
        return double(t.nsecsElapsed()) / 1e6;
    }));
    const double rawSales = await(db->run([](DatabaseExecutor& ex) {
        QElapsedTimer t;
        t.start();
        int n = 0;
        ex.query(QStringLiteral("SELECT so.id, so.order_num, so.status, so.subtotal, so.created_at, so.applied_voucher,"
                                " so.affiliate_code, bc.name FROM sub_orders so LEFT OUTER JOIN business_customers bc"
                                " ON bc.id = so.business_customer_id WHERE so.business_id = 'b1' ORDER BY so.created_at DESC"),
                 {}, [&n](const ResultRow&) { ++n; });
        return double(t.nsecsElapsed()) / 1e6;
    }));
    std::printf("the statements alone: items %.1f ms, sales %.1f ms\n", rawItems, rawSales);
    std::vector<double> opens, retotals;
    int shown = 0;
    double revenue = 0;
    for (int run = 0; run < 15; ++run) {
        auto* c = new SalesController(nullptr, db);
        // Registering runs its start: the default range, the first load.
        opens.push_back(timeApplied(*c, [c] { ServiceRegistry::instance().put(c); }));
        shown = c->orderCount();
        revenue = c->totalSales();
        for (int k = 0; k < 3; ++k) {
            const QDate first = today.addDays(-(7 + 3 * k + run % 5));
            retotals.push_back(timeApplied(*c, [&] {
                c->setDateRange(QDateTime(first, QTime(0, 0)), QDateTime(first.addDays(6), QTime(0, 0)));
            }));
        }
        ServiceRegistry::instance().remove<SalesController>();
    }
    std::printf("%d local sales over 30 days; the default range lists %d, revenue %.2f\n", sales, shown, revenue);
    print("the local read of 30 days on the database worker", reads);
    print("open (controller: read, totals, chart)", opens);
    print("re-total a 7-day range (controller)", retotals);

    // The page in a window: from the tab built to its list drawn, and from
    // a new range to the cards of that range drawn.
    {
        MyApp::setTestRoutes({{QStringLiteral("/sales"),
                               {QUrl(QStringLiteral("qrc:/activities/business/SalesView.qml")), Navigator::Fade, {}}}});
        std::vector<double> pageOpens, pageRetotals;
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            auto h = PageHarness::open({1280, 800}, QStringLiteral("/sales"));
            if (!h) {
                std::printf("the sales page did not open\n");
                return 1;
            }
            auto* c = ServiceRegistry::instance().find<SalesController>();
            while (!c || c->loadsApplied() == 0 || c->isLoading() || !h->findItem(QStringLiteral("saleCard_0"))) {
                if (t.elapsed() > 20000) {
                    std::printf("the sales page did not show its sales\n");
                    return 1;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
                c = ServiceRegistry::instance().find<SalesController>();
            }
            waitFrame(h->window());
            pageOpens.push_back(double(t.nsecsElapsed()) / 1e6);
            for (int k = 0; k < 3; ++k) {
                const QDate first = today.addDays(-(8 + 4 * k));
                pageRetotals.push_back(timeApplied(*c, [&] {
                    c->setDateRange(QDateTime(first, QTime(0, 0)), QDateTime(first.addDays(6), QTime(0, 0)));
                }) + [&] {
                    QElapsedTimer frame;
                    frame.start();
                    waitFrame(h->window());
                    return double(frame.nsecsElapsed()) / 1e6;
                }());
            }
            h.reset();
            ServiceRegistry::instance().remove<SalesController>();
        }
        print("first open of a window with the sales page (shell and page made, cards drawn)", pageOpens);
        print("re-total a 7-day range on the page (to the next frame drawn)", pageRetotals);
    }
    return 0;
}
