// Figures of the sales history on this machine, with 10,000 local sales of
// the business over the last 30 days (1-4 items each, a fifth referred):
// the time from opening the history (its default range, the last 30 days)
// to its list and totals applied, and from choosing another range to the
// list and totals of that range applied, both for the controller alone and
// for the sales page drawn in a window. Target: 100 ms each.
// Also the Sales tab's first opening in a running business window (the
// business home with its side rail, shown on its dashboard first): from the
// click on the rail's Sales item to the first frame shown with sale cards
// drawn in the list's view. Needs an X display (VENDROVA_TEST_DISPLAY or
// DISPLAY).
//   bench_sales [--tab-runs 15]

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <QPointer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>
#include <qcoro/qcorotask.h>

#include "constants/installation_settings.h"
#include "backend_answers.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/sales/sales_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "figures.h"
#include "signed_in.h"
#include "loopback_hosts.h"
#include "my_app.h"
#include "page_harness.h"
#include "storage/database/app_database.h"
#include "storage/session_manager.h"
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

// Handles events as they come (sleeping only while there are none) until
// `done` holds; false after `timeoutMs`. No fixed sleep between checks, so
// that a wait does not delay what is measured.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    bool late = false;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&late] { late = true; });
    timer.start(timeoutMs);
    while (!done()) {
        if (late)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// Processor time used so far, in milliseconds: by the whole process (every
// thread: UI, rendering, the database worker). The wall clock follows the
// machine's load; this follows only the work done.
double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// The load average of the last minute, as /proc/loadavg has it.
QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 0);
}

// The sale cards inside the list's view (delegates made, visible and at
// least partly between the list's top and bottom edges).
int cardsInView(QQuickItem* list)
{
    if (!list || !list->isVisible())
        return 0;
    auto* content = list->property("contentItem").value<QQuickItem*>();
    if (!content)
        return 0;
    int n = 0;
    for (QQuickItem* item : content->childItems()) {
        if (!item->objectName().startsWith(QLatin1String("saleCard_")) || !item->isVisible() || item->height() <= 0)
            continue;
        const QRectF r = item->mapRectToItem(list, QRectF(0, 0, item->width(), item->height()));
        if (r.bottom() > 0 && r.top() < list->height())
            ++n;
    }
    return n;
}

// The Sales tab opened in a running business window, `runs` times: each
// run opens the business home (side rail and dashboard) in a new window and
// shows it, then clicks the rail's Sales item and waits for the first frame
// shown with at least `minCards` sale cards in the list's view. The tab's
// page and its controller are made on that click (only the selected tab's
// page exists; the controller then lives as long as the home), so each run
// is a first opening. The first run is also the process's first: it makes
// the page's QML types and the shaders of what it draws; it is printed on
// its own.
int openSalesTab(FakeBackend& backend, int runs, int minCards)
{
    answerBusinessHome(backend);
    struct Trace {
        QElapsedTimer clock;
        QPointer<QQuickItem> list;
        double applied = -1, firstFrame = -1, cardsFrame = -1, cpuAtClick = 0, cpu = -1;
        int cards = 0;
        int frames = 0;   // swapped until the one with cards
        // Cards in view when each frame began (after the polish that makes
        // the delegates), in order; the swaps are matched to them.
        std::vector<int> pending;
        bool measuring = false;
        double now() const { return double(clock.nsecsElapsed()) / 1e6; }
    };
    std::vector<double> opens, applied, firstFrames, cpu;
    double first = -1, firstApplied = -1;
    for (int run = 0; run < runs; ++run) {
        auto h = PageHarness::open({1280, 800}, QStringLiteral("/business-home"));
        auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
        if (!h || !home || !QTest::qWaitFor([&] { return !home->isDashboardLoading() && h->waitIdle(); }, 20000)) {
            std::printf("bench_sales: the business home did not open\n");
            return 1;
        }
        if (ServiceRegistry::instance().find<SalesController>()) {
            std::printf("bench_sales: a sales controller exists before the tab is opened\n");
            return 1;
        }
        QQuickWindow* window = h->window();
        QQuickItem* rail = h->findItem(QStringLiteral("railTab_sales"));
        if (!rail) {
            std::printf("bench_sales: the rail has no Sales item\n");
            return 1;
        }
        PageHarness::scrollIntoView(rail);
        // The dashboard is on screen a moment before the click (the frames
        // drawn meanwhile are counted: a window standing still draws none).
        int idleFrames = 0;
        const auto idle = QObject::connect(window, &QQuickWindow::frameSwapped, window, [&idleFrames] { ++idleFrames; });
        QTest::qWait(300);
        QObject::disconnect(idle);
        waitFrame(window);

        auto trace = std::make_shared<Trace>();
        const auto animating = QObject::connect(window, &QQuickWindow::afterAnimating, window, [trace, &h] {
            if (!trace->measuring)
                return;
            if (!trace->list)
                trace->list = h->findItem(QStringLiteral("salesList"));
            trace->pending.push_back(cardsInView(trace->list));
        }, Qt::DirectConnection);
        const auto swapped = QObject::connect(window, &QQuickWindow::frameSwapped, window, [trace] {
            if (!trace->measuring || trace->pending.empty())
                return;
            const int cards = trace->pending.front();
            trace->pending.erase(trace->pending.begin());
            const double at = trace->now();
            if (trace->cardsFrame < 0)
                ++trace->frames;
            if (trace->firstFrame < 0)
                trace->firstFrame = at;
            if (trace->cardsFrame < 0 && cards > 0) {
                trace->cardsFrame = at;
                trace->cards = cards;
                trace->cpu = processCpuMs() - trace->cpuAtClick;
            }
        });
        trace->cpuAtClick = processCpuMs();
        trace->clock.start();
        trace->measuring = true;
        // When the database worker is free before the click (a job queued
        // just before it), and once the jobs the click queued are done (one
        // queued just after it): the history's read ends then.
        auto workerFree = std::make_shared<std::atomic<qint64>>(-1);
        auto readDone = std::make_shared<std::atomic<qint64>>(-1);
        auto* db = ServiceRegistry::instance().find<AppDatabase>();
        const QElapsedTimer clock = trace->clock;
        db->post([workerFree, clock](DatabaseExecutor&) { *workerFree = clock.nsecsElapsed(); });
        if (!h->click(rail)) {
            std::printf("bench_sales: the rail's Sales item took no click\n");
            return 1;
        }
        db->post([readDone, clock](DatabaseExecutor&) { *readDone = clock.nsecsElapsed(); });
        // The controller's first load as it ends (noted when the loop wakes,
        // which any event does).
        const bool shown = pumpUntil(
            [&] {
                auto* c = ServiceRegistry::instance().find<SalesController>();
                if (c && trace->applied < 0 && c->loadsApplied() > 0 && !c->isLoading())
                    trace->applied = trace->now();
                // The newest cards come before the whole range: its
                // applying is waited for too (not part of the figure).
                return trace->cardsFrame >= 0 && trace->applied >= 0;
            },
            30000);
        trace->measuring = false;
        QObject::disconnect(animating);
        QObject::disconnect(swapped);
        if (!shown || trace->cards < minCards) {
            std::printf("bench_sales: no frame with %d sale cards in view (run %d: %d)\n", minCards, run + 1,
                        trace->cards);
            return 1;
        }
        if (run == 0) {
            first = trace->cardsFrame;
            firstApplied = trace->applied;
        } else {
            opens.push_back(trace->cardsFrame);
            applied.push_back(trace->applied);
            firstFrames.push_back(trace->firstFrame);
            cpu.push_back(trace->cpu);
        }
        if (qEnvironmentVariableIsSet("VENDROVA_BENCH_TRACE"))
            std::printf("  run %d: %d frames in the 300 ms before the click; database worker free %.1f, its jobs of "
                        "the click done %.1f; first frame %.1f, sales applied %.1f, first frame with %d cards %.1f ms "
                        "(processor time %.1f ms, %d frames)\n",
                        run + 1, idleFrames, double(workerFree->load()) / 1e6, double(readDone->load()) / 1e6,
                        trace->firstFrame, trace->applied, trace->cards, trace->cardsFrame, trace->cpu, trace->frames);
        h.reset();
        ServiceRegistry::instance().remove<SalesController>();
    }
    std::printf("sales tab, first opening in the process: first frame with cards %.1f ms (sales applied %.1f)\n",
                first, firstApplied);
    const Figures f = figures(opens);
    std::printf("sales tab, first opening in a running window (load average %s): first frame with cards median "
                "%.1f ms, p95 %.1f ms, worst %.1f ms (%d runs; target <= 100: %s); its first frame median %.1f ms, "
                "sales applied median %.1f ms; processor time (all threads) to the first frame with cards median "
                "%.1f ms\n",
                qPrintable(loadAverage()), f.median, f.p95, f.worst, f.count, f.median <= 100 && f.p95 <= 100 ? "met" : "missed",
                figures(firstFrames).median, figures(applied).median, figures(cpu).median);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    TestEnvironment::useTestDisplay();
    QGuiApplication app(argc, argv);
    FakeBackend backend;
    backend.onAnything([](const RecordedRequest&) {
        return FakeResponse{404, R"({"status":"error","message":"not served by the benchmark"})"};
    });
    loopback::apply(backend.origin());
    if (!loopback::report())
        return 1;
    signInForBench({{"sub", "u1"}, {"business_id", "b1"}, {"role", "ADMIN"}});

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

    // The Sales tab opened in a running business window.
    {
        int tabRuns = 15;
        const QStringList args = QCoreApplication::arguments();
        const qsizetype at = args.indexOf(QStringLiteral("--tab-runs"));
        if (at >= 0 && at + 1 < args.size())
            tabRuns = std::max(2, args[at + 1].toInt());
        if (const int rc = openSalesTab(backend, tabRuns, 3))
            return rc;
    }

    // The page in a window: from the tab built to its list drawn, and from
    // a new range to the cards of that range drawn.
    {
        MyApp::setTestRoutes({{QStringLiteral("/sales"),
                               {QUrl(QStringLiteral("qrc:/activities/business/sales/SalesView.qml")), Navigator::Fade, {}}}});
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
