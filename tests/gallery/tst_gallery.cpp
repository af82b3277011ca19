// Renders every route of the route table, in the light and the dark theme,
// on a real X display, and writes one PNG per route and theme into
// <build>/gallery/. Each picture must be non-empty and not one flat colour.
//
// Adding a screen: one row in galleryCases() with its route, its arguments
// and the fake-backend answers it needs.
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "constants/app_theme.h"
#include "constants/installation_settings.h"
#include "controllers/login_controller.h"
#include "controllers/splash_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "engine/method_channel.h"
#include "fake_backend.h"
#include "my_app.h"
#include "services/force_update_service.h"
#include "services/platform/platform_channels.h"
#include "services/sync_manager_service.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "sync_state_source.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "fixtures.h"
#include "jwt.h"
#include "api/api_types.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include "services/location/user_location_service.h"
#include "test_env.h"

namespace {

struct GalleryCase {
    QString route;
    QVariantMap arguments;
    QSize windowSize{1200, 800};
    // Answers of the fake backend the page needs.
    std::function<void(FakeBackend&)> fixture;
    // Work before the route opens (e.g. loading a policy the page shows).
    std::function<QCoro::Task<void>()> before;
    // How long the page animates before it is pictured.
    int settleMs = 400;
    // The picture's name when one route is pictured in more than one state.
    QString picture = {};
    // QML of a widget pictured on its own (instead of a route) in a window
    // of `windowSize`.
    QString widget = {};
};

// The sync indicator's three sources, which the registered manager folds.
struct SyncSources {
    SyncStateSource pull, customers, media;
};
SyncSources& syncSources()
{
    static SyncSources* sources = new SyncSources();
    return *sources;
}

struct SyncValues {
    bool busy;
    double progress;
    QString message;
};
// Sets the three sources (each busy first, so the manager folds them).
std::function<QCoro::Task<void>()> syncState(SyncValues pull, SyncValues customers, SyncValues media)
{
    return [=]() -> QCoro::Task<void> {
        auto& s = syncSources();
        const std::pair<SyncStateSource*, SyncValues> all[] = {{&s.pull, pull}, {&s.customers, customers}, {&s.media, media}};
        for (const auto& [source, values] : all)
            source->setIsSyncing(true);
        for (const auto& [source, values] : all)
            source->set(values.busy, values.progress, values.message);
        co_return;
    };
}

// The indicator as the business app bar holds it.
const QString kSyncStatusBar = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.businessAppBar\n"
    "  SyncStatusWidget { anchors.centerIn: parent }\n"
    "}\n");

QCoro::Task<void> loadVersionPolicy()
{
    co_await ForceUpdateService::instance()->checkUpdateStatus();
}

// Signs in on the page just opened, so that the backend asks for the code.
QCoro::Task<void> openTwoFactorDialog()
{
    QTimer::singleShot(500, qApp, [] {
        if (auto* login = ServiceRegistry::instance().find<LoginController>()) {
            login->emailController()->setText(QStringLiteral("ada@example.org"));
            login->passwordController()->setText(QStringLiteral("secret"));
            login->startLogin();
        }
    });
    co_return;
}

// Offers a newer version over the page just opened, as the splash does.
QCoro::Task<void> openSoftUpdateDialog()
{
    co_await ForceUpdateService::instance()->checkUpdateStatus();
    QTimer::singleShot(500, qApp, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/misc/SoftUpdateDialog.qml")));
    });
}

const QByteArray kGalleryCategories = R"({"status":"success","data":[
 {"id":"c1","name":"Phones and Tablets","material_icon_name":"devices","subcategories":[{"id":"s1","name":"Android"},{"id":"s2","name":"iPad"}]},
 {"id":"c2","name":"Computers and Accessories","material_icon_name":"computer","subcategories":[{"id":"s3","name":"Laptops"}]},
 {"id":"c3","name":"Furniture","material_icon_name":"chair","subcategories":[{"id":"s4","name":"Office chairs"},{"id":"s5","name":"Beds"},{"id":"s6","name":"Tables"}]},
 {"id":"c4","name":"Fashion","material_icon_name":"checkroom"},
 {"id":"c5","name":"Restaurants and Catering","material_icon_name":"restaurant","subcategories":[{"id":"s7","name":"Small chops"}]},
 {"id":"c6","name":"Cars and Auto Parts","material_icon_name":"directions_car"},
 {"id":"c7","name":"Health and Safety","material_icon_name":"health_and_safety"},
 {"id":"c8","name":"Real Estate","material_icon_name":"house"},
 {"id":"c9","name":"Garden and Outdoor","material_icon_name":"yard"},
 {"id":"c10","name":"Laundry and Dry Cleaning","material_icon_name":"dry_cleaning"},
 {"id":"c11","name":"Electrical Services","material_icon_name":"electrical_services"},
 {"id":"c12","name":"Pharmacies","material_icon_name":"local_pharmacy"}
]})";

void categoriesFixture(FakeBackend& b)
{
    b.on("GET", "/api/marketplace/global-categories", 200, kGalleryCategories);
    b.on("GET", "/api/geo/countries", 200, Fixtures::load(QStringLiteral("geo_countries")));
    b.on("GET", "/api/geo/states", 200, Fixtures::load(QStringLiteral("geo_states")));
    b.on("GET", "/api/geo/cities", 200, Fixtures::load(QStringLiteral("geo_cities")));
    b.on("GET", "/api/geo/detect-ip", 200, Fixtures::load(QStringLiteral("geo_detect_ip")));
}

// The categories as the home holds them, for the all-categories page.
QCoro::Task<void> loadCategories()
{
    auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
    if (!home)
        home = ServiceRegistry::instance().put(new MarketplaceHomeController(), true);
    co_await home->fetchCategories();
}

// The filter sheet over the page just opened, with a region and radius set.
QCoro::Task<void> openLocationSheet()
{
    co_await loadCategories();
    auto* location = ServiceRegistry::instance().find<UserLocationService>();
    if (!location)
        location = ServiceRegistry::instance().put(new UserLocationService(), true);
    location->setCountry(QStringLiteral("Nigeria"));
    location->setState(QStringLiteral("Lagos"));
    location->setCity(QStringLiteral("Ikeja"));
    location->setRadiusKm(25.0);
    QTimer::singleShot(500, qApp, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/marketplace/LocationFilterBottomSheet.qml")));
    });
}

// A small picture for every listing and ad image, served by the fake
// backend in place of the CDN.
QByteArray picture()
{
    QImage image(240, 180, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, 240, 180);
    g.setColorAt(0, QColor(0x35, 0xA7, 0x9C));
    g.setColorAt(1, QColor(0x2F, 0x65, 0xF6));
    p.fillRect(image.rect(), g);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The stored feed pages name their price and currency "price" and
// "currency_symbol"; the card reads the listing record's "base_price" and
// "business_currency_symbol".
QByteArray asListingRecords(QByteArray page)
{
    Json json = Json::parse(page.constData());
    if (json.contains("data") && json["data"].is_array()) {
        for (Json& listing : json["data"]) {
            if (listing.contains("price") && !listing.contains("base_price"))
                listing["base_price"] = listing["price"];
            if (listing.contains("currency_symbol") && !listing.contains("business_currency_symbol"))
                listing["business_currency_symbol"] = listing["currency_symbol"];
        }
    }
    return toJsonText(json);
}

void homeFixture(FakeBackend& b)
{
    categoriesFixture(b);
    const QByteArray cdn = "https://cdn.vendrova.com";
    const QByteArray local = b.origin().toUtf8();
    b.on("GET", "/api/marketplace/feed", 200, asListingRecords(Fixtures::load(QStringLiteral("feed_page_1")).replace(cdn, local)));
    b.on("GET", "/api/marketplace/feed/sponsored", 200,
         asListingRecords(Fixtures::load(QStringLiteral("feed_sponsored")).replace(cdn, local)));
    b.on("GET", "/api/marketplace/featured-ads", 200, Fixtures::load(QStringLiteral("featured_ads")).replace(cdn, local));
    b.on("GET", "/api/marketplace/business/search", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/business/memberships", 200,
         "{\"status\":\"success\",\"data\":[{\"business_id\":\"b-1\",\"name\":\"Mama Put Kitchen\",\"role\":\"ADMIN\",\"is_active\":true},"
         "{\"business_id\":\"b-2\",\"name\":\"Ikeja Phones\",\"role\":\"CASHIER\",\"is_active\":false}]}");
    const QByteArray png = picture();
    b.onAnything([png](const RecordedRequest& r) {
        if (r.path.startsWith(QStringLiteral("/media/")) || r.path == QStringLiteral("/api/"))
            return FakeResponse{200, png, QStringLiteral("image/png")};
        return FakeResponse{404, "{}"};
    });
}

QCoro::Task<void> signedOut()
{
    SessionManager::clearSession();
    co_return;
}

QCoro::Task<void> signedIn()
{
    co_await signedOut();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600));
    SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
    SessionManager::setUserName(QStringLiteral("Ada Obi"));
    SessionManager::setUserEmail(QStringLiteral("ada@example.org"));
}

// After the page built: a step on its controller or its widgets.
std::function<QCoro::Task<void>()> afterOpen(bool signIn, std::function<void()> step)
{
    return [signIn, step]() -> QCoro::Task<void> {
        if (signIn)
            co_await signedIn();
        else
            co_await signedOut();
        QTimer::singleShot(700, qApp, step);
    };
}

void staggered()
{
    if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
        home->setViewMode(1);
}

void search()
{
    if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
        home->searchTextChanged(QStringLiteral("rice"));
}

void openMenu()
{
    if (auto* button = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("avatarButton")))
        QMetaObject::invokeMethod(button, "clicked");
}

void openBusinessMenu()
{
    openMenu();
    QTimer::singleShot(400, qApp, [] {
        for (QQuickItem* item : MyApp::root()->window()->contentItem()->findChildren<QQuickItem*>()) {
            if (item->objectName() == QLatin1String("menu_switch_business")) {
                QMetaObject::invokeMethod(item, "clicked");
                return;
            }
        }
    });
}

void openHomeSheet()
{
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/marketplace/LocationFilterBottomSheet.qml")));
}

QList<GalleryCase> galleryCases()
{
    return {
        {"/splash", {}, {450, 800}, [](FakeBackend& b) { b.on("GET", "/api/health/app-version", 200, "{}"); }, {}, 1800},
        {"/update-required", {}, {450, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"min_required_version\":\"9.0.0\",\"force_update_enabled\":true}");
         },
         loadVersionPolicy, 600},
        {"/login", {}, {1200, 800}, {}, {}, 600},
        {"/login", {}, {450, 800}, {}, {}, 600, "login-narrow"},
        {"/login", {}, {1200, 800},
         [](FakeBackend& b) { b.on("POST", "/api/auth/login", 200, "{\"status\":\"2fa_required\",\"temp_token\":\"t\"}"); },
         openTwoFactorDialog, 1800, "login-two-factor"},
        // The sync indicator of the business app bar in its states.
        {{}, {}, {320, 56}, {}, syncState({false, 1.0, {}}, {false, 1.0, {}}, {false, 1.0, {}}), 300,
         "sync-status-idle", kSyncStatusBar},
        {{}, {}, {320, 56}, {}, syncState({true, 0.5, "Syncing from server..."}, {false, 1.0, {}}, {false, 1.0, {}}), 300,
         "sync-status-pulling", kSyncStatusBar},
        {{}, {}, {320, 56}, {}, syncState({false, 1.0, {}}, {true, 0.0, "Syncing customers..."}, {false, 1.0, {}}), 300,
         "sync-status-customers", kSyncStatusBar},
        {{}, {}, {320, 56}, {},
         syncState({true, 0.5, "Syncing from server..."}, {false, 1.0, {}}, {true, 0.0, "Uploading media..."}), 300,
         "sync-status-media", kSyncStatusBar},
        // A failed run is not shown once nothing is busy.
        {{}, {}, {320, 56}, {},
         syncState({false, 1.0, {}}, {false, 1.0, "Customer sync failed"}, {false, 1.0, "Media sync failed"}), 300,
         "sync-status-failure", kSyncStatusBar},
        {"/splash", {}, {1200, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"latest_version\":\"9.0.0\",\"soft_update_enabled\":true}");
         },
         openSoftUpdateDialog, 1500, "soft-update-dialog"},
        {"/splash", {}, {450, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"latest_version\":\"9.0.0\",\"soft_update_enabled\":true}");
         },
         openSoftUpdateDialog, 1500, "soft-update-dialog-narrow"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-450"},
        {"/marketplace-home", {}, {800, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-800"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(true, [] {}), 2500, "home-signed-in-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, [] {}), 2500, "home-signed-in-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, search), 3000, "home-search-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, openMenu), 2500, "home-account-menu-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(true, openMenu), 2500, "home-account-menu-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, openBusinessMenu), 3000, "home-business-menu-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, openHomeSheet), 3000, "home-filter-sheet-1400"},
        {"/marketplace-all-categories", {}, {450, 800}, categoriesFixture, loadCategories, 800, "all-categories-450"},
        {"/marketplace-all-categories", {}, {800, 800}, categoriesFixture, loadCategories, 800, "all-categories-800"},
        {"/marketplace-all-categories", {}, {1400, 800}, categoriesFixture, loadCategories, 800, "all-categories-1400"},
        {"/marketplace-all-categories", {}, {450, 800}, categoriesFixture, openLocationSheet, 2000, "location-filter-sheet-450"},
        {"/marketplace-all-categories", {}, {1400, 800}, categoriesFixture, openLocationSheet, 2000, "location-filter-sheet-1400"},
    };
}

QString fileName(const GalleryCase& c, bool dark)
{
    QString name = c.picture.isEmpty() ? c.route.mid(1) : c.picture;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return name + (dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
}

} // namespace

class TestGallery : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    QQmlEngine* m_engine = nullptr;
    QQuickWindow* m_window = nullptr;
    engine::BinaryMessenger m_messenger;
    QDir m_out;

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("VENDROVA_TEST_DISPLAY"))
            QSKIP("no X display (scripts/test provides one in VENDROVA_TEST_DISPLAY)");
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        qputenv("VENDROVA_GEO_API_URL", m_backend.apiUrl().toUtf8());
        qputenv("VENDROVA_AVATAR_HOST", m_backend.origin().toUtf8());
        InstallationSettings::reload();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        bool loaded = false;
        [](bool* d) -> QCoro::Task<void> {
            co_await SessionManager::initSharedPrefrence();
            *d = true;
        }(&loaded);
        QTRY_VERIFY(loaded);
        // The window plugin is not needed for pictures: every call succeeds.
        m_messenger.setHandler(QStringLiteral("window_manager"),
                               [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) { r->success(); });
        PlatformChannels::setMessenger(&m_messenger);
        // The sync indicator's manager, over sources each picture sets.
        auto& sources = syncSources();
        ServiceRegistry::instance().put(
            new SyncManagerService(SyncManagerService::Sources{&sources.pull, &sources.customers, &sources.media}), true);
        // The splash stays put while it is pictured.
        SplashController::setDelaysForTests(600000, 600000);

        const QString build = qEnvironmentVariable("VENDROVA_BUILD_DIR", QDir::currentPath());
        m_out = QDir(build + QStringLiteral("/gallery"));
        QVERIFY(m_out.mkpath(QStringLiteral(".")));

        QQuickStyle::setStyle(QStringLiteral("Material"));
        AppTheme::loadFonts();
        m_engine = new QQmlEngine(this);
        m_window = new QQuickWindow();
        m_window->resize(450, 800);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        QVERIFY(MyApp::run(m_engine, m_window->contentItem(), QStringLiteral("/splash")));
    }

    void cleanupTestCase()
    {
        delete MyApp::root();
        delete m_window;
        Navigator::instance()->resetForTests();
    }

    // The glass card blurs what lies behind it: over black and white
    // stripes, the pixels inside the card are far closer to each other than
    // outside it.
    void glassBlursWhatLiesBehind()
    {
        QQmlComponent component(m_engine);
        component.setData("import QtQuick\n"
                          "import \"qrc:/components\"\n"
                          "Item {\n"
                          "  width: 400; height: 300\n"
                          "  Row { id: stripes; anchors.fill: parent\n"
                          "    Repeater { model: 100; Rectangle { width: 4; height: 300; color: index % 2 ? 'black' : 'white' } } }\n"
                          "  GlassContainer { x: 100; y: 75; width: 200; height: 150; backdrop: stripes }\n"
                          "}\n",
                          QUrl(QStringLiteral("qrc:/gallery/glass.qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* scene = qobject_cast<QQuickItem*>(object.get());
        QQuickWindow window;
        window.resize(400, 300);
        scene->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);
        const QImage image = window.grabWindow().scaled(400, 300);
        QVERIFY(image.save(m_out.filePath(QStringLiteral("glass-container.png"))));
        const auto spread = [&](int y, int x0, int x1) {
            int lo = 255, hi = 0;
            for (int x = x0; x < x1; ++x) {
                const int g = qGray(image.pixel(x, y));
                lo = qMin(lo, g);
                hi = qMax(hi, g);
            }
            return hi - lo;
        };
        const int outside = spread(30, 120, 280);
        const int inside = spread(150, 140, 260);
        QVERIFY2(outside > 200, qPrintable(QStringLiteral("outside spread %1").arg(outside)));
        QVERIFY2(inside < 80, qPrintable(QStringLiteral("inside spread %1").arg(inside)));
    }

    void route_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("dark");
        const auto cases = galleryCases();
        for (int i = 0; i < cases.size(); ++i) {
            const QString name = cases[i].picture.isEmpty() ? cases[i].route : cases[i].picture;
            QTest::addRow("%s light", qPrintable(name)) << i << false;
            QTest::addRow("%s dark", qPrintable(name)) << i << true;
        }
    }
    void route()
    {
        QFETCH(int, index);
        QFETCH(bool, dark);
        const GalleryCase c = galleryCases().at(index);
        if (!c.widget.isEmpty()) {
            pictureWidget(c, dark);
            return;
        }
        QVERIFY2(Navigator::instance()->hasRoute(c.route), "the gallery lists a route the table does not have");

        m_backend.clearHandlers();
        ForceUpdateService::resetForTests();
        // No dialog of an earlier picture stays over this one.
        const auto openDialogs = [] { return MyApp::root()->property("dialogs").toList().size(); };
        for (qsizetype open = openDialogs(); open > 0; open = openDialogs()) {
            QMetaObject::invokeMethod(MyApp::root(), "closeTopDialog");
            QTRY_VERIFY_WITH_TIMEOUT(openDialogs() < open, 5000);
        }
        if (c.fixture)
            c.fixture(m_backend);
        if (c.before) {
            bool done = false;
            [](std::function<QCoro::Task<void>()> f, bool* d) -> QCoro::Task<void> {
                co_await f();
                *d = true;
            }(c.before, &done);
            QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        }
        AppTheme::instance()->setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        m_window->resize(c.windowSize);
        Navigator::instance()->replaceAll(c.route, c.arguments);
        auto* stack = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("pageStack"));
        QVERIFY(stack);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 10000);
        QTest::qWait(c.settleMs);
        QTRY_COMPARE(m_window->size(), c.windowSize);

        savePicture(m_window, c, dark);
    }

private:
    void savePicture(QQuickWindow* window, const GalleryCase& c, bool dark)
    {
        const QImage image = window->grabWindow();
        QVERIFY(!image.isNull());
        QCOMPARE(image.size(), c.windowSize * window->devicePixelRatio());
        QSet<QRgb> colours;
        for (int y = 0; y < image.height() && colours.size() < 2; y += 3) {
            for (int x = 0; x < image.width() && colours.size() < 2; x += 3)
                colours.insert(image.pixel(x, y));
        }
        QVERIFY2(colours.size() > 1, "the page rendered as one flat colour");
        const QString path = m_out.filePath(fileName(c, dark));
        QVERIFY(image.save(path));
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // A widget on its own, in a window of the case's size.
    void pictureWidget(const GalleryCase& c, bool dark)
    {
        if (c.before) {
            bool done = false;
            [](std::function<QCoro::Task<void>()> f, bool* d) -> QCoro::Task<void> {
                co_await f();
                *d = true;
            }(c.before, &done);
            QTRY_VERIFY_WITH_TIMEOUT(done, 10000);
        }
        AppTheme::instance()->setThemeMode(dark ? QStringLiteral("dark") : QStringLiteral("light"));
        QQmlComponent component(m_engine);
        component.setData(c.widget.toUtf8(), QUrl(QStringLiteral("qrc:/gallery/") + c.picture + QStringLiteral(".qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(item);
        QQuickWindow window;
        window.resize(c.windowSize);
        item->setParentItem(window.contentItem());
        item->setSize(c.windowSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(c.settleMs);
        savePicture(&window, c, dark);
    }
};

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    // A real display: offscreen drops Material's elevation backgrounds.
    const QByteArray display = qgetenv("VENDROVA_TEST_DISPLAY");
    if (!display.isEmpty()) {
        qputenv("DISPLAY", display);
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TestGallery tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gallery.moc"
