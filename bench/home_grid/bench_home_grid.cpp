// Frame times of the home grid scrolled through 1,000 listings: the real
// listing cards in the masonry grid, pictures served by the fake backend
// on loopback through the engine's disk cache. The view scrolls a fixed
// step per frame from top to bottom; every frame's interval is recorded.
// Printed per pass: median, 95th percentile and the longest frame against
// the targets (p95 <= 16.7 ms, no frame over 50 ms). Passes:
// grid cold (pictures fetched), grid warm, staggered, list.
//
// Second figure: opening "/marketplace-home" in the application's shell
// until its first feed page is on screen (the fake backend answers at
// once), over several openings: median and 95th percentile.
//
// Needs an X display (VENDROVA_TEST_DISPLAY or DISPLAY); Qt Quick then
// draws with the machine's OpenGL, under Xvfb Mesa's software renderer.
//   bench_home_grid [--listings 1000] [--step 24] [--width 1200] [--height 800] [--openings 20]

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QThread>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QJsonDocument>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <vector>

#include "figures.h"
#include "loopback_hosts.h"
#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/navigator.h"
#include "api/engine_network.h"
#include "core/service_registry.h"
#include "engine/method_channel.h"
#include "services/platform/platform_channels.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "demo_catalogue.h"
#include "fake_backend.h"
#include "models/listing_list_model.h"
#include "my_app.h"
#include "test_env.h"

namespace {
// CPU time of the calling thread and its wait in the run queue (runnable,
// while other processes had every core), as deltas since the last reading.
struct ThreadClock {
    struct Reading {
        double cpu = 0, wait = 0;   // ms
    };
    double lastCpu = -1, lastWait = 0;
    Reading read()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        const double cpu = double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
        const double wait = schedWaitMs("/proc/thread-self/schedstat");
        Reading r;
        if (lastCpu >= 0)
            r = {cpu - lastCpu, wait - lastWait};
        lastCpu = cpu;
        lastWait = wait;
        return r;
    }
    // The second field of schedstat: nanoseconds spent waiting to run.
    static double schedWaitMs(const char* path)
    {
        FILE* f = std::fopen(path, "r");
        if (!f)
            return 0;
        unsigned long long run = 0, wait = 0;
        const int n = std::fscanf(f, "%llu %llu", &run, &wait);
        std::fclose(f);
        return n == 2 ? double(wait) / 1e6 : 0;
    }
};

// Runs `loop` (a new one when null) until it quits or `ms` have passed.
// The UI thread sleeps between events and objects deleted later are deleted,
// as under the program's event loop; a loop of processEvents() would spin
// (its polling was counted as the UI thread's CPU per frame, and took a
// core from the rasteriser) and would never delete the cards' leftovers.
void runEventLoop(QEventLoop* loop, int ms)
{
    QEventLoop own;
    QEventLoop* l = loop ? loop : &own;
    QTimer::singleShot(ms, l, &QEventLoop::quit);
    l->exec();
}

// The X server's own processor and run-queue time, when it runs on this
// machine (its lock file names its process): a frame is only on screen once
// the server has copied it, so a slow frame in which neither of the
// program's threads worked may be the server's.
struct XServerClock {
    QString taskDir;
    explicit XServerClock(const QByteArray& display)
    {
        const QByteArray number = display.mid(display.indexOf(':') + 1).split('.').value(0);
        QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(QString::fromLatin1(number)));
        if (!number.isEmpty() && lock.open(QIODevice::ReadOnly)) {
            const QString pid = QString::fromLatin1(lock.readAll().trimmed());
            if (!pid.isEmpty() && QDir(QStringLiteral("/proc/%1/task").arg(pid)).exists())
                taskDir = QStringLiteral("/proc/%1/task").arg(pid);
        }
    }
    bool known() const { return !taskDir.isEmpty(); }
    // {run, wait} in ms, all the server's threads together.
    std::pair<double, double> read() const
    {
        double run = 0, wait = 0;
        if (!known())
            return {0, 0};
        for (const QString& task : QDir(taskDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            FILE* f = std::fopen(qPrintable(taskDir + u'/' + task + QStringLiteral("/schedstat")), "r");
            if (!f)
                continue;
            unsigned long long r = 0, w = 0;
            if (std::fscanf(f, "%llu %llu", &r, &w) == 2) {
                run += double(r) / 1e6;
                wait += double(w) / 1e6;
            }
            std::fclose(f);
        }
        return {run, wait};
    }
};

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The run-queue wait of all the process's threads together.
double processWaitMs()
{
    double total = 0;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks)
        total += ThreadClock::schedWaitMs(qPrintable(QStringLiteral("/proc/self/task/%1/schedstat").arg(task)));
    return total;
}

struct FrameSample {
    double wall = 0, uiCpu = 0, uiWait = 0, processCpu = 0;
    int built = 0, builtAtOnce = 0;
    double serverCpu = 0, serverWait = 0;
    // Pages of the process read back from disk during the frame (memory the
    // machine had paged out, the libraries' code among it).
    long majorFaults = 0;
};

long majorFaultsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_majflt;
}

template<typename T, typename F>
Figures figuresOf(const std::vector<T>& samples, F field)
{
    std::vector<double> v;
    v.reserve(samples.size());
    for (const T& s : samples)
        v.push_back(double(field(s)));
    return figures(v);
}

void printPass(const char* name, const std::vector<FrameSample>& frames, const std::vector<ThreadClock::Reading>& render,
               bool renderThreadSeparate, double waitAll, double seconds, bool serverKnown)
{
    const size_t n = renderThreadSeparate ? std::min(frames.size(), render.size()) : frames.size();
    const Figures wall = figuresOf(frames, [](const FrameSample& s) { return s.wall; });
    const bool met = wall.p95 <= 16.7 && wall.worst <= 50.0;
    std::printf("%-16s frames=%d median=%.1f ms p95=%.1f ms max=%.1f ms (target p95 <= 16.7 ms, max <= 50 ms: %s), %.1f s\n",
                name, wall.count, wall.median, wall.p95, wall.worst, met ? "met" : "missed", seconds);
    // What the grid costs, free of the load: the busier of the two threads
    // per frame (they work side by side in the threaded render loop).
    std::vector<FrameSample> paired(frames.begin(), frames.begin() + qsizetype(n));
    std::vector<double> busiest, renderCpu, renderWait, other, waitBoth;
    int slowFrames = 0, slowByLoad = 0;
    for (size_t i = 0; i < n; ++i) {
        const FrameSample& f = frames[i];
        const double rc = renderThreadSeparate ? render[i].cpu : 0;
        const double rw = renderThreadSeparate ? render[i].wait : 0;
        renderCpu.push_back(rc);
        renderWait.push_back(rw);
        busiest.push_back(std::max(f.uiCpu, rc));
        other.push_back(std::max(0.0, f.processCpu - f.uiCpu - rc));
        waitBoth.push_back(f.uiWait + rw);
        if (f.wall > 16.7) {
            ++slowFrames;
            if (std::max(f.uiCpu, rc) <= 16.7)
                ++slowByLoad;
        }
    }
    const Figures ui = figuresOf(paired, [](const FrameSample& s) { return s.uiCpu; });
    const Figures uiWait = figuresOf(paired, [](const FrameSample& s) { return s.uiWait; });
    const Figures rc = figures(renderCpu), rw = figures(renderWait), b = figures(busiest), o = figures(other);
    std::printf("  cpu per frame   ui thread median=%.1f p95=%.1f max=%.1f ms; render thread%s median=%.1f p95=%.1f max=%.1f ms;"
                " busier of the two p95=%.1f max=%.1f ms (target p95 <= 16.7: %s); other threads median=%.1f p95=%.1f ms\n",
                ui.median, ui.p95, ui.worst, renderThreadSeparate ? "" : " (same as ui)", rc.median, rc.p95, rc.worst,
                b.p95, b.worst, b.p95 <= 16.7 ? "met" : "missed", o.median, o.p95);
    std::printf("  load            run-queue wait per frame: ui p95=%.1f max=%.1f ms, render p95=%.1f max=%.1f ms;"
                " all threads %.0f ms in the pass; frames over 16.7 ms: %d, of which %d with both threads' cpu <= 16.7 ms\n",
                uiWait.p95, uiWait.worst, rw.p95, rw.worst, waitAll, slowFrames, slowByLoad);
    if (serverKnown) {
        const Figures sc = figuresOf(frames, [](const FrameSample& s) { return s.serverCpu; });
        const Figures sw = figuresOf(frames, [](const FrameSample& s) { return s.serverWait; });
        std::printf("  X server        cpu per frame median=%.1f p95=%.1f max=%.1f ms; run-queue wait p95=%.1f max=%.1f ms\n",
                    sc.median, sc.p95, sc.worst, sw.p95, sw.worst);
    }
    // Where the longest frame went: its place in the pass, each thread's
    // processor time in it, the cards it built and the time spent waiting
    // for a core.
    if (n > 0) {
        size_t longest = 0;
        for (size_t i = 1; i < n; ++i) {
            if (frames[i].wall > frames[longest].wall)
                longest = i;
        }
        const FrameSample& f = frames[longest];
        std::printf("  longest frame   #%zu of %zu: %.1f ms; ui thread cpu %.1f ms, render thread cpu %.1f ms,"
                    " all threads %.1f ms; cards built %d; run-queue wait ui %.1f ms, render %.1f ms",
                    longest + 1, n, f.wall, f.uiCpu, renderCpu[longest], f.processCpu, f.built, f.uiWait,
                    renderWait[longest]);
        if (serverKnown)
            std::printf("; X server cpu %.1f ms, run-queue wait %.1f ms", f.serverCpu, f.serverWait);
        std::printf("; major page faults %ld\n", f.majorFaults);
        // A frame over the limit in which neither of the program's two
        // threads nor the X server was busy for half of it waited on
        // something else: the rasteriser's threads, or the machine.
        int over = 0, overFaulting = 0, overIdle = 0;
        for (size_t i = 0; i < n; ++i) {
            const FrameSample& s = frames[i];
            if (s.wall <= 50.0)
                continue;
            ++over;
            overFaulting += s.majorFaults > 0 ? 1 : 0;
            const double busiest = std::max({s.uiCpu + s.uiWait, renderCpu[i] + renderWait[i], s.serverCpu + s.serverWait});
            overIdle += busiest < s.wall / 2 ? 1 : 0;
        }
        std::printf("  frames > 50 ms  %d, of which %d read pages back from disk (major page faults), %d with neither the"
                    " ui thread, the render thread nor the X server busy for half of it\n",
                    over, overFaulting, overIdle);
    }
    int framesBuilding = 0, framesAtOnce = 0, mostInFrame = 0, built = 0, atOnce = 0;
    for (const FrameSample& f : frames) {
        built += f.built;
        atOnce += f.builtAtOnce;
        framesBuilding += f.built > 0 ? 1 : 0;
        framesAtOnce += f.builtAtOnce > 0 ? 1 : 0;
        mostInFrame = std::max(mostInFrame, f.built);
    }
    std::printf("  cards           built=%d in %d frames (most in one frame: %d); built at once, on screen: %d in %d frames\n",
                built, framesBuilding, mostInFrame, atOnce, framesAtOnce);
    std::fflush(stdout);
}

const char* kScene = R"(
import QtQuick
import Vendrova 1.0
import Vendrova.Components
Rectangle {
    id: page
    color: AppColor.background
    property alias flick: flick
    property alias grid: grid
    property var listings
    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: grid.height + 32
        ListingMasonryGrid {
            id: grid
            x: 16; y: 16; width: page.width - 32
            columns: ListingRecord.homeColumns(page.width)
            viewportTop: flick.contentY - y; viewportHeight: flick.height
            model: ListingListModel { listings: page.listings }
        }
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    TestEnvironment::useTestDisplay();
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption listingsOption(QStringLiteral("listings"), QStringLiteral("listings"), QStringLiteral("n"), QStringLiteral("1000"));
    QCommandLineOption stepOption(QStringLiteral("step"), QStringLiteral("pixels per frame"), QStringLiteral("px"), QStringLiteral("24"));
    QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("window width"), QStringLiteral("px"), QStringLiteral("1200"));
    QCommandLineOption heightOption(QStringLiteral("height"), QStringLiteral("window height"), QStringLiteral("px"), QStringLiteral("800"));
    QCommandLineOption openingsOption(QStringLiteral("openings"), QStringLiteral("openings of the home"), QStringLiteral("n"), QStringLiteral("20"));
    QCommandLineOption layoutsOption(QStringLiteral("layouts"), QStringLiteral("layouts to scroll: grid,staggered,list (none: \"-\")"),
                                     QStringLiteral("list"), QStringLiteral("grid,staggered,list"));
    parser.addOptions({listingsOption, stepOption, widthOption, heightOption, openingsOption, layoutsOption});
    parser.process(app);
    if (QGuiApplication::platformName() == u"offscreen") {
        std::printf("bench_home_grid: needs an X display (VENDROVA_TEST_DISPLAY or DISPLAY)\n");
        return 1;
    }

    FakeBackend backend;
    // Every host the screens reach (the API, the avatar pictures, the map
    // tiles, the placeholders) is this backend on loopback.
    loopback::apply(backend.origin());
    if (!loopback::report())
        return 1;
    const DemoCatalogue catalogue(parser.value(listingsOption).toInt(), backend.origin());
    catalogue.install(backend);

    QQuickStyle::setStyle(QStringLiteral("Material"));
    AppTheme::loadFonts();
    MyApp::registerQmlTypes();
    // As in the program: asynchronous builds (incubation) advance with the
    // window's frames and idle time.
    QQuickWindow window;
    QQmlEngine engine;
    engine.setIncubationController(window.incubationController());
    AppNetworkAccessManagerFactory::install(&engine);
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/home_grid.qml")));
    std::unique_ptr<QObject> object(component.createWithInitialProperties(
        {{QStringLiteral("listings"), catalogue.listings().toVariantList()}}));
    if (!object) {
        std::printf("bench_home_grid: %s\n", qPrintable(component.errorString()));
        return 1;
    }
    auto* page = qobject_cast<QQuickItem*>(object.get());
    const QSize size(parser.value(widthOption).toInt(), parser.value(heightOption).toInt());
    window.resize(size);
    page->setParentItem(window.contentItem());
    page->setSize(size);
    window.show();
    auto* flick = page->property("flick").value<QQuickItem*>();
    auto* grid = page->property("grid").value<QQuickItem*>();
    const double step = parser.value(stepOption).toDouble();

    std::printf("home grid: %d listings, %dx%d, %s, %s, %.0f px per frame\n", int(catalogue.listings().size()), size.width(),
                size.height(), qPrintable(QGuiApplication::platformName()),
                qPrintable(window.rendererInterface() ? QStringLiteral("graphics api %1").arg(int(window.rendererInterface()->graphicsApi())) : QString()),
                step);

    // Per frame: the wall-clock interval, and what each thread did in it.
    // The UI thread's and the render thread's CPU time are what the grid
    // costs; their run-queue wait (runnable, but another process had the
    // core) is what the machine's load costs. "Other" is the CPU time of
    // the process's remaining threads (the software rasterizer's workers,
    // picture decoding, the network), whose waits are summed per pass.
    // Cards: how many the grid built in the frame, and how many of those it
    // had to build at once because they were already on screen.
    using RenderSample = ThreadClock::Reading;
    QMutex renderMutex;
    std::vector<RenderSample> renderSamples;
    ThreadClock renderClock;
    bool renderThreadSeparate = false;
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&] {
            // Emitted on the render thread (threaded loop) or the UI thread.
            const ThreadClock::Reading r = renderClock.read();
            QMutexLocker lock(&renderMutex);
            renderThreadSeparate = QThread::currentThread() != app.thread();
            renderSamples.push_back({r.cpu, r.wait});
        },
        Qt::DirectConnection);

    const XServerClock server(qgetenv("DISPLAY"));
    const auto pass = [&](const char* name, int mode) {
        grid->setProperty("viewMode", mode);
        flick->setProperty("contentY", 0);
        runEventLoop(nullptr, 1000);
        std::vector<FrameSample> frames;
        QElapsedTimer clock;
        QEventLoop loop;
        qint64 last = -1;
        ThreadClock uiClock;
        double lastProcess = processCpuMs();
        std::pair<double, double> lastServer = server.read();
        long lastFaults = majorFaultsSoFar();
        int lastBuilt = grid->property("builtCards").toInt();
        int lastAtOnce = grid->property("cardsBuiltAtOnce").toInt();
        size_t renderStart = 0;
        {
            QMutexLocker lock(&renderMutex);
            renderStart = renderSamples.size();
        }
        const double waitBefore = processWaitMs();
        uiClock.read();
        // The pass's own receiver: a queued call still pending when the pass
        // ends goes with it, and cannot touch this pass's variables.
        auto receiver = std::make_unique<QObject>();
        QObject::connect(&window, &QQuickWindow::frameSwapped, receiver.get(), [&] {
            const qint64 now = clock.nsecsElapsed();
            const ThreadClock::Reading ui = uiClock.read();
            const double process = processCpuMs();
            const std::pair<double, double> serverNow = server.read();
            const long faults = majorFaultsSoFar();
            const int built = grid->property("builtCards").toInt();
            const int atOnce = grid->property("cardsBuiltAtOnce").toInt();
            if (last >= 0)
                frames.push_back({double(now - last) / 1e6, ui.cpu, ui.wait, process - lastProcess, built - lastBuilt,
                                  atOnce - lastAtOnce, serverNow.first - lastServer.first,
                                  serverNow.second - lastServer.second, faults - lastFaults});
            last = now;
            lastProcess = process;
            lastServer = serverNow;
            lastFaults = faults;
            lastBuilt = built;
            lastAtOnce = atOnce;
            const double max = flick->property("contentHeight").toDouble() - flick->height();
            const double y = flick->property("contentY").toDouble();
            if (y >= max) {
                loop.quit();
                return;
            }
            flick->setProperty("contentY", std::min(max, y + step));
            window.update();
        });
        clock.start();
        window.update();
        runEventLoop(&loop, 600000);
        receiver.reset();
        const double waitAll = processWaitMs() - waitBefore;
        std::vector<RenderSample> render;
        {
            QMutexLocker lock(&renderMutex);
            // The first sample of the pass closes the interval before it.
            if (renderSamples.size() > renderStart + 1)
                render.assign(renderSamples.begin() + qsizetype(renderStart) + 1, renderSamples.end());
        }
        printPass(name, frames, render, renderThreadSeparate, waitAll, double(clock.elapsed()) / 1000.0, server.known());
    };
    // What one card costs to build and to destroy, in UI-thread CPU time
    // (free of the load but for cache effects): the cards of the first
    // listings built one at a time, without a window.
    {
        QQmlComponent cardComponent(&engine);
        cardComponent.setData("import QtQuick\nimport \"qrc:/components\"\nListingCardWidget { width: 220; height: 300 }",
                              QUrl(QStringLiteral("qrc:/bench/card.qml")));
        const QVariantList listings = catalogue.listings().toVariantList();
        std::vector<double> build, destroy;
        for (int i = 0; i < 120 && i < listings.size(); ++i) {
            ThreadClock c;
            c.read();
            std::unique_ptr<QObject> card(cardComponent.createWithInitialProperties(
                {{QStringLiteral("listing"), listings.at(i)}, {QStringLiteral("viewMode"), i % 2}}));
            build.push_back(c.read().cpu);
            card.reset();
            destroy.push_back(c.read().cpu);
        }
        if (!cardComponent.errors().isEmpty())
            std::printf("bench_home_grid: %s\n", qPrintable(cardComponent.errorString()));
        // The first builds load types and warm caches.
        build.erase(build.begin(), build.begin() + std::min<qsizetype>(20, qsizetype(build.size())));
        destroy.erase(destroy.begin(), destroy.begin() + std::min<qsizetype>(20, qsizetype(destroy.size())));
        const Figures b = figures(build), d = figures(destroy);
        std::printf("card             build cpu median=%.2f p95=%.2f ms, destroy cpu median=%.2f p95=%.2f ms\n", b.median,
                    b.p95, d.median, d.p95);
    }
    const QStringList layouts = parser.value(layoutsOption).split(u',');
    if (layouts.contains(u"grid")) {
        pass("grid (cold)", 0);
        pass("grid (warm)", 0);
    }
    if (layouts.contains(u"staggered"))
        pass("staggered", 1);
    if (layouts.contains(u"list"))
        pass("list", 2);
    object.reset();
    window.hide();
    const int openings = std::max(0, parser.value(openingsOption).toInt());
    if (openings == 0)
        return 0;

    // Opening the home in the shell, to its first feed page on screen.
    SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
    bool prefs = false;
    auto loadPrefs = [&prefs]() -> QCoro::Task<void> {
        co_await SessionManager::initSharedPrefrence();
        prefs = true;
    };
    auto loading = loadPrefs();
    while (!prefs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    engine::BinaryMessenger messenger;   // no plugins: no device position
    PlatformChannels::setMessenger(&messenger);
    QQuickWindow shellWindow;
    QQmlEngine shellEngine;
    shellEngine.setIncubationController(shellWindow.incubationController());
    AppNetworkAccessManagerFactory::install(&shellEngine);
    shellWindow.resize(size);
    shellWindow.show();
    if (!MyApp::run(&shellEngine, shellWindow.contentItem(), QStringLiteral("/marketplace-home"))) {
        std::printf("bench_home_grid: the shell did not start\n");
        return 1;
    }

    std::vector<double> opening;
    int frames = 0;
    QObject::connect(&shellWindow, &QQuickWindow::frameSwapped, &shellWindow, [&frames] { ++frames; });
    // Runs the event loop (deferred deletions included, as in the program)
    // until `done` or `ms` have passed.
    const auto waitFor = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        return done();
    };
    for (int i = 0; i <= openings; ++i) {   // the first opening warms up
        QPointer<MarketplaceHomeController> before = ServiceRegistry::instance().find<MarketplaceHomeController>();
        QElapsedTimer clock;
        clock.start();
        Navigator::instance()->replaceAll(QStringLiteral("/marketplace-home"));
        const bool shown = waitFor(
            [&] {
                auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
                return home && home != before.data() && !home->isLoading() &&
                       home->publicListingsModel()->count() > 0;
            },
            30000);
        // On screen: the next frame after the page's cards were made.
        const int seen = frames;
        shellWindow.update();
        waitFor([&] { return frames > seen; }, 5000);
        if (!shown) {
            auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
            std::printf("bench_home_grid: the feed did not show within 30 s (controller %s, %s, %d listings)\n",
                        home ? "present" : "absent", home && home->isLoading() ? "loading" : "not loading",
                        home ? home->publicListingsModel()->count() : -1);
            return 1;
        }
        if (i > 0)
            opening.push_back(double(clock.nsecsElapsed()) / 1e6);
    }
    const Figures o = figures(opening);
    std::printf("%-16s openings=%d median=%.1f ms p95=%.1f ms max=%.1f ms (target <= 500 ms)\n", "home opening",
                o.count, o.median, o.p95, o.worst);
    std::fflush(stdout);
    if (QQuickItem* root = MyApp::root())
        delete root;
    PlatformChannels::setMessenger(nullptr);
    return 0;
}
