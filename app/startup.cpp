#include "startup.h"

#include "constants/app_theme.h"
#include "core/private_files.h"
#include "core/async.h"
#include "core/first_frame.h"
#include "core/log.h"
#include "engine/app_entry.h"
#include "constants/app_config.h"
#include "core/service_registry.h"
#include "core/single_instance.h"
#include "my_app.h"
#include "services/crash/crash_reporter.h"
#include "services/customer_service.h"
#include "services/deep_link_service.h"
#include "services/deferred_attribution_service.h"
#include "services/sync/media_sync_service.h"
#include "services/platform/firebase_core.h"
#include "services/sync/power_sync_service.h"
#include "services/socket_service.h"
#include "services/sync/sync_manager_service.h"
#include "services/voucher_service.h"
#include "storage/database/app_database.h"
#include "services/platform/platform_channels.h"
#include "services/platform/window_manager.h"
#include "storage/session_manager.h"

#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSettings>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The window as it first appears: small, centred, fixed until the splash
// screen has decided the route.
WindowOptions startupWindowOptions()
{
    WindowOptions options;
    options.size = QSize(450, 800);
    options.minimumSize = QSize(450, 800);
    options.center = true;
    options.backgroundColor = QColor(0, 0, 0, 0);
    options.skipTaskbar = false;
    options.titleBarStyle = u"normal"_s;
    options.title = QString::fromLatin1(MyApp::kTitle);
    return options;
}

QCoro::Task<void> prepareWindow()
{
    try {
        co_await WindowManager::waitUntilReadyToShow(startupWindowOptions());
        co_await WindowManager::show();
        co_await WindowManager::focus();
        co_await WindowManager::setResizable(false);
        co_await WindowManager::setMaximizable(false);
    } catch (const engine::MethodError& e) {
        if (!e.isChannelClosed())
            throw;
        // No window left to prepare.
    }
}

// Firebase is optional: any failure is ignored, and not logged. False when
// the engine stopped meanwhile.
QCoro::Task<bool> initializeFirebase()
{
    try {
        co_await FirebaseCore::initializeApp(FirebaseOptions::fromInstallationSettings());
    } catch (const engine::MethodError& e) {
        if (e.isChannelClosed())
            co_return false;
    } catch (...) {
    }
    co_return true;
}

const QString kStartupStopped = u"Start-up: the engine has stopped, start-up ends here"_s;

QCoro::Task<void> runStartup(QQmlEngine* engine, QPointer<QQuickWindow> view)
{
    // 2. The UI toolkit: the application object exists; the Material style
    //    and the fixed pixel font are set before anything imports Controls.

    // 3. The session store.
    co_await SessionManager::initSharedPrefrence();
    AppTheme::instance()->loadSavedMode();

    // 4. Firebase core (any failure ignored). The engine may have stopped
    //    meanwhile: nothing more is started then.
    const bool running = co_await initializeFirebase();
    if (!running) {
        debugLog(kStartupStopped);
        co_return;
    }

    // 5.-13. The permanent services, each registered with the permanent
    //    flag in this order. Their own initialisation runs at registration.
    auto& registry = ServiceRegistry::instance();
    // 5. The one local database; its file opens at the first statement.
    auto* database = registry.put(new AppDatabase(), true);
    // 6. The preferences store. 7. PowerSyncService, then its connectivity
    //    listener.
    QSettings* preferences = SessionManager::preferences();
    auto* sync = registry.put(new PowerSyncService(database, preferences), true);
    sync->initializeConnectivityListener();
    //    The changes an earlier run of the program left queued: counted for
    //    the indicator and, when signed in, pushed.
    sync->resumeQueue();
    // 8. CustomerService.
    auto* customers = registry.put(new CustomerService(), true);
    // 9. VoucherService.
    registry.put(new VoucherService(), true);
    // 10. MediaSyncService: its connectivity listener and a first run five
    //     seconds later start at registration.
    auto* media = registry.put(new MediaSyncService(database), true);
    // 11. SyncManagerService over the customer, media and sync services.
    registry.put(new SyncManagerService(customers, media, registry.find<PowerSyncService>()), true);
    // 12. SocketService: connects at once, signed in or not.
    co_await registry.put(new SocketService(), true)->init();
    // 13. DeepLinkService.
    registry.put(new DeepLinkService(), true);

    // 14. Referral recovery, not awaited; the listing it may name opens
    //     through the shell's navigation, once the shell runs and the
    //     splash has decided (it holds the routes from its start on).
    MyApp::followServiceRequests();
    struct HoldUntilShell {
        HoldUntilShell() { MyApp::holdServiceRoutes(); }
        ~HoldUntilShell() { MyApp::releaseServiceRoutes(true); }
    } hold;
    startDetached(DeferredAttributionService::checkDeferredAttribution(), u"DeferredAttributionService"_s);

    // 15. The window manager.
    co_await WindowManager::ensureInitialized();

    // 16. The window's first options and the ready step, not awaited.
    startDetached(prepareWindow(), u"WindowManager"_s);

    // 17. The app shell with its first route.
    if (view)
        MyApp::run(engine, view->contentItem(), QString::fromLatin1(MyApp::kInitialRoute));
}

// 1. Crash reporting runs the rest of the sequence: an error that ends it is
//    reported before it is logged.
QCoro::Task<void> runReported(QQmlEngine* engine, QPointer<QQuickWindow> view)
{
    try {
        co_await runStartup(engine, view);
    } catch (const std::exception& e) {
        // The engine stopped under a platform call (the window manager's):
        // the program is ending, nothing to report.
        const auto* channelError = dynamic_cast<const engine::MethodError*>(&e);
        if (channelError && channelError->isChannelClosed()) {
            debugLog(kStartupStopped);
            co_return;
        }
        CrashReporter::captureException(u"StartupError"_s, QString::fromUtf8(e.what()));
        throw;
    }
}

QCoro::Task<void> bringWindowForward()
{
    try {
        co_await WindowManager::show();
        co_await WindowManager::focus();
    } catch (const engine::MethodError& e) {
        if (!e.isChannelClosed())
            throw;
    }
}

// One program per profile: true when this process holds the profile (it
// then brings its window forward whenever a later start asks); false when
// another process does, which has then been asked to come forward.
bool holdProfile()
{
    static SingleInstance* held = nullptr;
    if (held)
        return true;
    auto guard = std::make_unique<SingleInstance>(SingleInstance::profileFolder(), QCoreApplication::instance());
    if (guard->acquire()) {
        held = guard.release();
        QObject::connect(held, &SingleInstance::comeForwardRequested, held,
                         [] { startDetached(bringWindowForward(), u"SingleInstance"_s); });
        return true;
    }
    const qint64 pid = guard->holderPid();
    const bool answered = guard->askHolderToComeForward();
    const QString line = answered
        ? u"Vendrova is already running for this profile (process %1): its window was brought forward."_s.arg(pid)
        : u"Vendrova is already running for this profile (process %1); only one can use the profile at a time."_s.arg(pid);
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    std::fflush(stderr);
    debugLog(line);
    return false;
}

} // namespace

int startApplication(engine::AppContext* context)
{
    if (!context || !context->qmlEngine) {
        debugLog(u"startApplication: no QML engine"_s);
        return 1;
    }
    // What the toolkit makes by itself from now on (the disk cache's inner
    // folders, a settings file's lock) is the user's alone too; the
    // program's own files get their modes explicitly.
    PrivateFiles::restrictProcessDefault();
    // Before anything opens the profile's files.
    if (!holdProfile()) {
        QCoreApplication::exit(0);
        return 0;
    }
    PlatformChannels::setMessenger(context->messenger);
    CrashReporter::init(AppConfig::sentryDsn(), 1.0, 1.0);
    CrashReporter::attachNavigator(Navigator::instance());
    if (QQuickStyle::name() != u"Material"_s)
        QQuickStyle::setStyle(u"Material"_s);
    // The shell compiles on the engine's loader thread beside the fonts and
    // the start-up sequence.
    MyApp::registerQmlTypes();
    MyApp::preloadShell(context->qmlEngine);
    // The faces the splash draws with now, the rest once it is shown.
    AppTheme::loadFirstFrameFonts();
    // English (United States) is the one supported locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QFont font(AppTheme::fontFamily());
    font.setPixelSize(14);
    QGuiApplication::setFont(font);
    // What the services start that no first frame needs (the realtime
    // connection) waits until the window has drawn the splash.
    FirstFrame::watch(context->view);

    startDetached(runReported(context->qmlEngine, QPointer<QQuickWindow>(context->view)), u"Start-up"_s);
    return 0;
}
