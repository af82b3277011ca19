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
#include <QElapsedTimer>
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
#include <vector>

#include "figures.h"
#include "loopback_hosts.h"
#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/navigator.h"
#include "core/network_cache.h"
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
const char* kScene = R"(
import QtQuick
import Vendrova 1.0
import "qrc:/components"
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
    const QByteArray display = qgetenv("VENDROVA_TEST_DISPLAY");
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    QCommandLineOption listingsOption(QStringLiteral("listings"), QStringLiteral("listings"), QStringLiteral("n"), QStringLiteral("1000"));
    QCommandLineOption stepOption(QStringLiteral("step"), QStringLiteral("pixels per frame"), QStringLiteral("px"), QStringLiteral("24"));
    QCommandLineOption widthOption(QStringLiteral("width"), QStringLiteral("window width"), QStringLiteral("px"), QStringLiteral("1200"));
    QCommandLineOption heightOption(QStringLiteral("height"), QStringLiteral("window height"), QStringLiteral("px"), QStringLiteral("800"));
    QCommandLineOption openingsOption(QStringLiteral("openings"), QStringLiteral("openings of the home"), QStringLiteral("n"), QStringLiteral("20"));
    parser.addOptions({listingsOption, stepOption, widthOption, heightOption, openingsOption});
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
    QQmlEngine engine;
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
    QQuickWindow window;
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

    const auto pass = [&](const char* name, int mode) {
        grid->setProperty("viewMode", mode);
        flick->setProperty("contentY", 0);
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < 1000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        std::vector<double> intervals;
        QElapsedTimer clock;
        bool done = false;
        qint64 last = -1;
        const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &window, [&] {
            const qint64 now = clock.nsecsElapsed();
            if (last >= 0)
                intervals.push_back(double(now - last) / 1e6);
            last = now;
            const double max = flick->property("contentHeight").toDouble() - flick->height();
            const double y = flick->property("contentY").toDouble();
            if (y >= max) {
                done = true;
                return;
            }
            flick->setProperty("contentY", std::min(max, y + step));
            window.update();
        });
        clock.start();
        window.update();
        while (!done && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QObject::disconnect(connection);
        const Figures f = figures(intervals);
        const bool met = f.p95 <= 16.7 && f.worst <= 50.0;
        std::printf("%-16s frames=%d median=%.1f ms p95=%.1f ms max=%.1f ms (target p95 <= 16.7 ms, max <= 50 ms: %s), %.1f s\n",
                    name, f.count, f.median, f.p95, f.worst, met ? "met" : "missed", double(clock.elapsed()) / 1000.0);
        std::fflush(stdout);
    };
    pass("grid (cold)", 0);
    pass("grid (warm)", 0);
    pass("staggered", 1);
    pass("list", 2);
    object.reset();
    window.hide();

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
    QQmlEngine shellEngine;
    AppNetworkAccessManagerFactory::install(&shellEngine);
    QQuickWindow shellWindow;
    shellWindow.resize(size);
    shellWindow.show();
    if (!MyApp::run(&shellEngine, shellWindow.contentItem(), QStringLiteral("/marketplace-home"))) {
        std::printf("bench_home_grid: the shell did not start\n");
        return 1;
    }
    const int openings = std::max(1, parser.value(openingsOption).toInt());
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
