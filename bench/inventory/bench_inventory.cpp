// The inventory page with a large catalogue: a real database file with
// 10,000 listings (and categories), the real InventoryController and the
// page in a window. Printed:
//   - the inventory tab's first opening in a fresh process, as a user meets
//     it: a new process of this program shows the business home (its
//     dashboard, the database already open as the start's pull leaves it),
//     then the inventory tab is tapped; the time from the tap to the first
//     frame that shows cards, and to the whole list delivered (a few runs,
//     each its own process, after one run that fills the QML cache as the
//     program's earlier runs have);
//   - in this process: the Listings tab opened, and opened again (as after
//     a switch of business), to its first frame with cards;
//   - the frame times while the grid scrolls from top to bottom;
//   - per keystroke of a search typed into the field: the time from the key
//     to the next frame showing the filtered cards (median and worst).
//
// Needs an X display (VENDROVA_TEST_DISPLAY or DISPLAY).
//   bench_inventory [--listings 10000] [--runs 5] [--step 40] [--width 1200] [--height 800]

#include <QCommandLineParser>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "loopback_hosts.h"
#include "signed_in.h"
#include "figures.h"
#include "api/api_client.h"
#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "core/service_registry.h"
#include "fake_backend.h"
#include "my_app.h"
#include "page_harness.h"
#include "storage/database/local_queries.h"
#include "storage/session_manager.h"
#include "test_env.h"

namespace {
const char* kScene = R"(
import QtQuick
import Vendrova 1.0
import "qrc:/activities/business/catalogue"
Rectangle {
    id: page
    color: AppColor.pageBackground
    property var inventory
    InventoryListingsTab {
        anchors.fill: parent
        inventory: page.inventory
        wide: true
    }
}
)";


template <class T> T wait(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Waits for the window's next frame and answers the milliseconds from
// `clock`'s start to it.
double nextFrame(QQuickWindow& window, const QElapsedTimer& clock)
{
    // The signal may come from the render thread and arrive queued, even
    // after this function returned: the state lives on the heap.
    struct State {
        bool swapped = false;
        double at = 0;
        QElapsedTimer clock;
    };
    auto state = std::make_shared<State>();
    state->clock = clock;
    const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [state] {
        if (!state->swapped)
            state->at = double(state->clock.nsecsElapsed()) / 1e6;
        state->swapped = true;
    });
    window.requestUpdate();
    (void)QTest::qWaitFor([&] { return state->swapped; }, 10000);
    QObject::disconnect(c);
    return state->at;
}
// Processor time used so far, in milliseconds: by the whole process (every
// thread: UI, rendering, the database worker) and by the calling thread.
// On a loaded machine the wall-clock figures follow the load; these
// follow only the work done.
double processCpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// One first opening of the inventory tab in this fresh process: the
// business home over the catalogue at `dbPath`, then a tap on the tab.
// Prints "fresh-open cards=<ms> whole=<ms> count=<n> cpu=<ms> ui-cpu=<ms>"
// (the processor time from the tap to the first frame with cards).
int openTabOnce(const QString& dbPath, QSize size)
{
    FakeBackend backend;
    backend.on("GET", "/api/business-orders/dashboard-stats", 200,
               R"({"status":"success","data":{"todays_sales":184250.5,"inventory_count":10000,"pending_quotes":4,)"
               R"("active_orders":17,"active_staff":6,"business_currency":"NGN"}})");
    backend.on("GET", "/api/business/memberships", 200,
               R"([{"business_id":"b-1","name":"Ada's Shop","role":"ADMIN","is_active":true}])");
    backend.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
    PageHarness::useBackend(backend);
    signInForBench({{"sub", "u-1"}, {"business_id", "b-1"}, {"role", "ADMIN"}, {"business_name", "Ada's Shop"},
                    {"user_name", "Ada"}});
    auto* db = new AppDatabase(dbPath);
    ServiceRegistry::instance().put(db, true);
    // The start's pull has opened the database before the user gets here.
    wait(db->select(db->locations()));

    auto shell = PageHarness::open(size, QStringLiteral("/business-home"), {}, QStringLiteral("businessHomeActivity"));
    if (!shell) {
        std::printf("bench_inventory: the business home did not open\n");
        return 1;
    }
    auto* home = ServiceRegistry::instance().find<BusinessHomeController>();
    if (!home || !QTest::qWaitFor([&] { return !home->isDashboardLoading() && shell->waitIdle(); }, 20000)) {
        std::printf("bench_inventory: the business home did not settle\n");
        return 1;
    }
    // The user looks at the dashboard for a moment before tapping the tab.
    QTest::qWait(1000);
    QElapsedTimer warm;
    warm.start();
    nextFrame(*shell->window(), warm);

    // Where the first opening goes, phase by phase (milliseconds from the
    // tap): the tab's page made (QML components and the controller, all on
    // the UI thread), the listings read from SQLite and put in the model,
    // and every frame (when the scene graph began to synchronise it with the
    // items, and when it was on screen).
    struct Trace {
        QElapsedTimer clock;
        double made = -1, firstRows = -1, whole = -1;
        struct Frame {
            double sync = -1, swapped = -1;
            int cards = 0;
        };
        std::vector<Frame> frames;
        double now() const { return double(clock.nsecsElapsed()) / 1e6; }
    };
    auto trace = std::make_shared<Trace>();
    QQuickWindow* window = shell->window();
    // The synchronisation runs while the UI thread waits: the time only.
    const auto syncs = QObject::connect(window, &QQuickWindow::beforeSynchronizing, window, [trace] {
        trace->frames.push_back({trace->now(), -1, 0});
    }, Qt::DirectConnection);
    const auto swaps = QObject::connect(window, &QQuickWindow::frameSwapped, window, [trace, shell = shell.get()] {
        const double at = trace->now();
        static QPointer<QQuickItem> grid;
        if (!grid)
            grid = shell->findItem(QStringLiteral("listingsGrid"));
        for (auto& f : trace->frames)
            if (f.swapped < 0) {
                f.swapped = at;
                f.cards = grid && grid->isVisible() ? grid->property("count").toInt() : 0;
                break;
            }
    });
    const double cpuAtTap = processCpuMs();
    const double uiCpuAtTap = threadCpuMs();
    QElapsedTimer open;
    open.start();
    trace->clock = open;
    home->navigateToTabKey(QStringLiteral("inventory"));
    trace->made = trace->now();
    if (auto* c = ServiceRegistry::instance().find<InventoryController>()) {
        QObject::connect(c, &InventoryController::listingsChanged, c, [trace, c] {
            if (trace->firstRows < 0 && c->listingCount() > 0)
                trace->firstRows = trace->now();
            if (trace->whole < 0 && c->listingsLoaded())
                trace->whole = trace->now();
        });
    }
    QQuickItem* grid = nullptr;
    const bool shown = QTest::qWaitFor(
        [&] {
            grid = shell->findItem(QStringLiteral("listingsGrid"));
            return grid && grid->isVisible() && grid->property("count").toInt() > 0
                   && shell->findItem(QStringLiteral("listingName"));
        },
        30000);
    if (!shown) {
        std::printf("bench_inventory: no cards within 30 s\n");
        return 1;
    }
    const double cards = nextFrame(*shell->window(), open);
    const double cpu = processCpuMs() - cpuAtTap;
    const double uiCpu = threadCpuMs() - uiCpuAtTap;
    auto* inventory = ServiceRegistry::instance().find<InventoryController>();
    if (!inventory || !QTest::qWaitFor([&] { return inventory->listingsLoaded(); }, 30000)) {
        std::printf("bench_inventory: the listings were not delivered\n");
        return 1;
    }
    const double whole = double(open.nsecsElapsed()) / 1e6;
    QObject::disconnect(syncs);
    QObject::disconnect(swaps);
    if (qEnvironmentVariableIsSet("VENDROVA_BENCH_TRACE")) {
        std::printf("trace: page made %.1f, first rows in the model %.1f, whole list %.1f\n", trace->made,
                    trace->firstRows, trace->whole);
        for (const auto& f : trace->frames)
            if (f.sync <= cards + 1)
                std::printf("trace: frame sync %.1f swapped %.1f (%d cards)\n", f.sync, f.swapped, f.cards);
    }
    std::printf("fresh-open cards=%.1f whole=%.1f count=%d cpu=%.1f ui-cpu=%.1f\n", cards, whole,
                inventory->listingCount(), cpu, uiCpu);
    std::fflush(stdout);
    shell.reset();
    ServiceRegistry::instance().reset();
    return 0;
}

// Runs openTabOnce in a new process of this program; its figures, or
// nothing when the run failed.
struct FreshOpen {
    double cards = -1;
    double whole = -1;
    int count = 0;
    double cpu = -1;
    double uiCpu = -1;
};
FreshOpen runFreshProcess(const QString& dbPath, QSize size)
{
    QProcess p;
    // The environment of this process: the same HOME, caches and display.
    p.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    // Its messages go to this process's error output.
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(),
            {QStringLiteral("--open-tab"), dbPath, QStringLiteral("--width"), QString::number(size.width()),
             QStringLiteral("--height"), QString::number(size.height())});
    if (!p.waitForStarted(10000) || !p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    static const QRegularExpression line(QStringLiteral(
        "fresh-open cards=([0-9.]+) whole=([0-9.]+) count=(\\d+) cpu=([0-9.]+) ui-cpu=([0-9.]+)"));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    for (const QString& l : out.split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("trace: ")))
            std::printf("  %s\n", qPrintable(l));
    const auto m = line.match(out);
    if (!m.hasMatch()) {
        std::printf("bench_inventory: a fresh run failed: %s\n", qPrintable(out.trimmed().right(300)));
        return {};
    }
    return {m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toInt(), m.captured(4).toDouble(),
            m.captured(5).toDouble()};
}
} // namespace

int main(int argc, char** argv)
{
    // A fresh process of the first-opening runs: it keeps the environment
    // its parent prepared (HOME, the QML cache, the display).
    bool child = false;
    for (int i = 1; i < argc; ++i)
        child = child || QByteArray(argv[i]) == "--open-tab";
    if (!child)
        TestEnvironment::prepare();
    TestEnvironment::useTestDisplay();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption listingsOption(QStringLiteral("listings"), QStringLiteral("listings"), QStringLiteral("n"),
                                      QStringLiteral("10000"));
    QCommandLineOption stepOption(QStringLiteral("step"), QStringLiteral("pixels per frame"), QStringLiteral("px"),
                                  QStringLiteral("40"));
    QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("window width"), QStringLiteral("px"),
                                   QStringLiteral("1200"));
    QCommandLineOption heightOption(QStringLiteral("height"), QStringLiteral("window height"), QStringLiteral("px"),
                                    QStringLiteral("800"));
    QCommandLineOption runsOption(QStringLiteral("runs"), QStringLiteral("fresh processes measured"), QStringLiteral("n"),
                                  QStringLiteral("5"));
    QCommandLineOption openTabOption(QStringLiteral("open-tab"), QStringLiteral("(one fresh run over this database)"),
                                     QStringLiteral("file"));
    parser.addOptions({listingsOption, stepOption, widthOption, heightOption, runsOption, openTabOption});
    parser.process(app);
    if (QGuiApplication::platformName() == u"offscreen") {
        std::printf("bench_inventory: needs an X display (VENDROVA_TEST_DISPLAY or DISPLAY)\n");
        return 1;
    }
    const QSize size(parser.value(widthOption).toInt(), parser.value(heightOption).toInt());
    if (parser.isSet(openTabOption)) {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        return openTabOnce(parser.value(openTabOption), size);
    }
    const int count = parser.value(listingsOption).toInt();

    // The backend answers the global categories at once.
    FakeBackend backend;
    backend.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
    // Every host setting on this backend, not only the API's.
    loopback::apply(backend.origin());
    if (!loopback::report())
        return 1;
    signInForBench({{"sub", "u-1"}, {"business_id", "b-1"}, {"role", "ADMIN"}});
    const qint64 now = QDateTime::currentSecsSinceEpoch();

    // The catalogue.
    QTemporaryDir dir;
    const QString dbPath = dir.filePath(QStringLiteral("vendrova.db"));
    auto* db = new AppDatabase(dbPath);
    ServiceRegistry::instance().put(db, true);
    const QStringList words{"Rice", "Beans", "Phone", "Charger", "Lamp", "Chair", "Table", "Shoes", "Shirt", "Oil",
                            "Soap", "Radio", "Fan", "Kettle", "Bag", "Watch", "Cable", "Mug", "Plate", "Brush"};
    const QStringList brands{"Samsung", "Tecno", "Infinix", "Golden Penny", "Dangote", "Nokia", "Binatone", "Ofada"};
    QElapsedTimer fillClock;
    fillClock.start();
    wait(db->transaction([&](DatabaseExecutor& ex) {
        for (int c = 0; c < 20; ++c)
            ex.insert(db->categories(), CategoriesCompanion::insert(QStringLiteral("c%1").arg(c), "b-1", words[c],
                                                                     categorySlug(words[c]), QDateTime::currentDateTime(),
                                                                     QDateTime::currentDateTime()));
        for (int i = 0; i < count; ++i) {
            const QDateTime at = QDateTime::fromSecsSinceEpoch(now - i);
            auto l = ListingsCompanion::insert(QStringLiteral("l%1").arg(i), "b-1", i % 5 ? "PRODUCT" : "SERVICE", "FIXED",
                                               QStringLiteral("%1 %2 no. %3").arg(words[i % 20], words[(i / 20) % 20]).arg(i),
                                               double(1000 + i * 37), "[]", at, at);
            l.brand = brands[i % brands.size()];
            if (i % 3 == 0)
                l.model = QStringLiteral("M-%1").arg(i % 97);
            l.categoryId = QStringLiteral("c%1").arg(i % 20);
            l.totalQuantityBought = 50;
            l.totalSoldSoFar = i % 60;
            ex.insert(db->listings(), l);
        }
    }));
    std::printf("inventory: %d listings written in %lld ms\n", count, fillClock.elapsed());
    {
        QElapsedTimer read;
        read.start();
        const auto rows = wait(db->select(db->listings(), LocalQueries::activeListings(db->listings(), "b-1")));
        std::printf("inventory: the listings query alone (%d rows) %lld ms\n", int(rows.size()), read.elapsed());
    }

    // The first opening in fresh processes. The first run fills the QML
    // cache (as the program's earlier runs have) and is not counted.
    {
        const int runs = std::max(1, parser.value(runsOption).toInt());
        const FreshOpen filling = runFreshProcess(dbPath, size);
        if (filling.cards >= 0)
            std::printf("fresh process, QML cache empty (not counted): first frame with cards %.1f ms\n", filling.cards);
        std::vector<double> cards, whole, cpu, uiCpu;
        for (int r = 1; r <= runs; ++r) {
            const FreshOpen run = runFreshProcess(dbPath, size);
            if (run.cards < 0)
                continue;
            std::printf("fresh process, run %d: first frame with cards %.1f ms (processor time %.1f ms, UI thread "
                        "%.1f ms), whole list (%d) %.1f ms\n",
                        r, run.cards, run.cpu, run.uiCpu, run.count, run.whole);
            cards.push_back(run.cards);
            whole.push_back(run.whole);
            cpu.push_back(run.cpu);
            uiCpu.push_back(run.uiCpu);
        }
        const Figures c = figures(cards);
        const Figures w = figures(whole);
        std::printf("inventory tab, first opening in a fresh process (%d runs): first frame with cards median "
                    "%.1f ms, worst %.1f ms (target <= 300: %s); whole list median %.1f ms\n",
                    c.count, c.median, c.worst, c.count && c.median <= 300 ? "met" : "missed", w.median);
        // What the opening costs whatever the machine's load: the processor
        // time of all its threads until the first frame with cards.
        std::printf("inventory tab, first opening: processor time to the first frame with cards median %.1f ms "
                    "(UI thread %.1f ms)\n",
                    figures(cpu).median, figures(uiCpu).median);
    }

    QQuickStyle::setStyle(QStringLiteral("Material"));
    AppTheme::loadFonts();
    MyApp::registerQmlTypes();
    QQmlEngine engine;
    QQuickWindow window;
    window.resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        std::printf("bench_inventory: the window was not shown\n");
        return 1;
    }
    // The worker has opened the file; the first query of the page is what
    // is measured, not opening the database.
    QElapsedTimer warm;
    warm.start();
    nextFrame(window, warm);

    // Opening the tab: the controller (its watches start) and the page. The
    // first open in the process also compiles the page's QML; the second
    // (a new controller and page, as after a switch of business) finds it
    // compiled, as the program does from its QML cache on later runs.
    InventoryController* inventory = nullptr;
    std::unique_ptr<QObject> object;
    QQuickItem* page = nullptr;
    QQuickItem* grid = nullptr;
    for (const char* pass : {"in this process, first open of the Listings tab", "open again"}) {
        object.reset();
        ServiceRegistry::instance().remove<InventoryController>();
        QElapsedTimer open;
        open.start();
        inventory = ServiceRegistry::instance().put(new InventoryController());
        QQmlComponent component(&engine);
        component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/inventory.qml")));
        object.reset(component.createWithInitialProperties(
            {{QStringLiteral("inventory"), QVariant::fromValue<QObject*>(inventory)}}));
        if (!object) {
            std::printf("bench_inventory: %s\n", qPrintable(component.errorString()));
            return 1;
        }
        page = qobject_cast<QQuickItem*>(object.get());
        page->setParentItem(window.contentItem());
        page->setSize(size);
        const double pageFrame = nextFrame(window, open);
        if (!QTest::qWaitFor([&] { return inventory->listingsLoaded(); }, 30000)) {
            std::printf("bench_inventory: the listings did not load\n");
            return 1;
        }
        const double loadedAt = double(open.nsecsElapsed()) / 1e6;
        grid = page->findChild<QQuickItem*>(QStringLiteral("listingsGrid"));
        const double firstCards = nextFrame(window, open);
        std::printf("%s: first frame %.1f ms, listings delivered %.1f ms, first frame with %d cards %.1f ms "
                    "(target <= 300)\n",
                    pass, pageFrame, loadedAt, grid ? grid->property("count").toInt() : -1, firstCards);
        QTest::qWait(500);
    }

    // Scrolling top to bottom, one step per frame.
    if (grid) {
        const double step = parser.value(stepOption).toDouble();
        std::vector<double> intervals;
        QElapsedTimer clock;
        clock.start();
        qint64 last = -1;
        bool done = false;
        const auto c = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            const qint64 t = clock.nsecsElapsed();
            if (last >= 0)
                intervals.push_back(double(t - last) / 1e6);
            last = t;
            const double max = grid->property("contentHeight").toDouble() - grid->height();
            const double y = grid->property("contentY").toDouble();
            if (y >= max || intervals.size() > 3000) {
                done = true;
                return;
            }
            grid->setProperty("contentY", std::min(max, y + step));
            window.requestUpdate();
        });
        window.requestUpdate();
        if (!QTest::qWaitFor([&] { return done; }, 300000)) {
            std::printf("bench_inventory: the scroll did not reach the end\n");
            return 1;
        }
        QObject::disconnect(c);
        const Figures f = figures(intervals);
        std::printf("scroll: %d frames, median %.1f ms, p95 %.1f ms, worst %.1f ms\n", f.count, f.median, f.p95, f.worst);
        grid->setProperty("contentY", 0);
    }

    // Typing a search, one key at a time, into the page's field.
    auto* field = page->findChild<QObject*>(QStringLiteral("inventorySearch"));
    const QString typed = QStringLiteral("samsung phone");
    std::vector<double> keys, filters;
    for (int round = 0; round < 3 && field; ++round) {
        for (int i = 1; i <= typed.size(); ++i) {
            QElapsedTimer key;
            key.start();
            field->setProperty("text", typed.left(i));
            filters.push_back(double(key.nsecsElapsed()) / 1e6);
            keys.push_back(nextFrame(window, key));
        }
        // Erasing it again, key by key.
        for (int i = typed.size() - 1; i >= 0; --i) {
            QElapsedTimer key;
            key.start();
            field->setProperty("text", typed.left(i));
            filters.push_back(double(key.nsecsElapsed()) / 1e6);
            keys.push_back(nextFrame(window, key));
        }
    }
    const Figures k = figures(keys);
    const Figures m = figures(filters);
    std::printf("search: %d keystrokes, key to frame median %.1f ms, p95 %.1f ms, worst %.1f ms (target <= 50); "
                "filter and model update median %.2f ms, worst %.2f ms\n",
                k.count, k.median, k.p95, k.worst, m.median, m.worst);

    object.reset();
    ServiceRegistry::instance().reset();
    return 0;
}
