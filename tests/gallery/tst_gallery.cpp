// Renders every route of the route table, in the light and the dark theme,
// on a real X display, and writes one PNG per route and theme into
// <build>/gallery/. Each picture must be non-empty and not one flat colour.
//
// Adding a screen: one row in the cases of its feature (the *_gallery.h
// files, joined in galleryCases()) with its route, its arguments and the
// fake-backend answers it needs. What a picture does on the page (open a
// dialog, type a text) goes through later() (gallery_steps.h): each step runs
// once the page has settled (gallery_settle.h), and the picture is taken once
// it has settled again.
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <algorithm>
#include <functional>
#include <mutex>

#include "activities/marketplace/purchase_pages.h"
#include "controllers/common/web_pages.h"
#include "controllers/account/profile_controller.h"
#include "controllers/account/settings_controller.h"
#include "controllers/marketplace/marketplace_checkout_controller.h"
#include "controllers/common/dispute_evidence_controller.h"
#include "services/media_upload_map.h"
#include "program_folder.h"
#include "services/cart_service.h"
#include "shop_backend.h"
#include "constants/app_theme.h"
#include "core/async.h"
#include "constants/installation_settings.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/billing/payments_controller.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/chat/chat_detail_controller.h"
#include "controllers/business/suppliers/restock_form_controller.h"
#include "controllers/business/suppliers/suppliers_controller.h"
#include "controllers/auth/login_controller.h"
#include "controllers/business/pos/pos_scanner_controller.h"
#include "controllers/business/customers/customers_controller.h"
#include "controllers/business/sales/sales_controller.h"
#include "storage/database/app_database.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "services/customer_service.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "controllers/misc/onboarding_controller.h"
#include "controllers/auth/register_controller.h"
#include "controllers/misc/splash_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "core/toast_helper.h"
#include "engine/method_channel.h"
#include "backend_answers.h"
#include "fake_backend.h"
#include "fixtures.h"
#include "catalogue_backend.h"
#include "controllers/marketplace/marketplace_listing_detail_controller.h"
#include "generated_pictures.h"
#include "my_app.h"
#include "services/force_update_service.h"
#include "services/platform/platform_channels.h"
#include "services/sync/power_sync_service.h"
#include "services/receipt_printer_service.h"
#include "services/wholesale_pdf_service.h"
#include <QProcess>
#include "storage/database/app_database.h"
#include "storage/database/local_queries.h"
#include "services/sync/sync_manager_service.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "jwt.h"
#include "sync_state_source.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "fixtures.h"
#include "jwt.h"
#include "api/api_types.h"
#include <QBuffer>
#include <QImage>
#include <QPainter>
#include "services/location/user_location_service.h"
#include "activities/business/catalogue/listing_form_view.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/catalogue/listing_form_controller.h"
#include "controllers/business/quotes/quotes_controller.h"
#include "controllers/business/orders/business_orders_controller.h"
#include "controllers/business/sales_reps/sales_reps_controller.h"
#include "test_env.h"
#include "web_test_main.h"
#include "gallery_case.h"
#include "gallery_legibility.h"
#include "gallery_settle.h"
#include "gallery_steps.h"

namespace {

// The cases by feature, each file with the helpers its pictures use.
#include "gallery_presses.h"
#include "shell_gallery.h"
#include "marketplace_gallery.h"
#include "business_gallery.h"
#include "catalogue_gallery.h"
#include "business_setup_gallery.h"
#include "business_tabs_gallery.h"
#include "orders_gallery.h"
#include "chat_gallery.h"
#include "sales_gallery.h"
#include "wallet_gallery.h"
#include "campaigns_gallery.h"
#include "profile_gallery.h"
#include "account_settings_gallery.h"

// Every picture of the gallery, in the order the processes share them.
QList<GalleryCase> galleryCases()
{
    return startCases() + listingCardCases() + softUpdateNarrowCases() + businessCreationCases()
           + printingAndStaffCases() + listingFormCases() + signUpCases() + businessHomeCases() + posCases()
           + businessSettingsCases() + catalogueCases() + businessTabCases() + marketplaceCases() + chatCases()
           + shopCases() + webPageCases() + orderPageCases() + subOrderPageCases() + customerOrderCases()
           + customerQuoteCases() + sales_gallery::cases() + settingsCases() + businessOrderCases()
           + wallet_gallery::cases() + campaigns_gallery::cases() + profile_gallery::cases();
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
        qputenv("VENDROVA_TILE_HOST", m_backend.origin().toUtf8());
        galleryOrigin() = m_backend.origin();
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
        if (galleryShard().first != 0)
            QSKIP("drawn by the first share of the gallery");
        QQuickWindow window;
        std::unique_ptr<QObject> object;
        showScene("import QtQuick\n"
                  "import \"qrc:/components\"\n"
                  "Item {\n"
                  "  width: 400; height: 300\n"
                  "  Row { id: stripes; anchors.fill: parent\n"
                  "    Repeater { model: 100; Rectangle { width: 4; height: 300; color: index % 2 ? 'black' : 'white' } } }\n"
                  "  GlassContainer { x: 100; y: 75; width: 200; height: 150; backdrop: stripes }\n"
                  "}\n",
                  QStringLiteral("glass"), {400, 300}, window, object);
        if (QTest::currentTestFailed())
            return;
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

    // The pictures' text check finds what a reader meets: a text on a fill
    // too close to its colour (large text needs less), two texts over each
    // other, a text cut by its container or running past its width; and it
    // leaves alone what reads, what elides, and a disabled control's faint
    // text.
    void legibilityMeasureFindsFaults()
    {
        if (galleryShard().first != 0)
            QSKIP("drawn by the first share of the gallery");
        QQuickWindow window;
        std::unique_ptr<QObject> object;
        showScene("import QtQuick\n"
                  "Rectangle {\n"
                  "  width: 600; height: 300; color: 'white'\n"
                  "  Rectangle { x: 10; y: 10; width: 200; height: 40; color: '#EF777B'\n"
                  "    Text { anchors.centerIn: parent; text: 'Pale on coral'; color: 'white'; font.pixelSize: 14 } }\n"
                  "  Rectangle { x: 10; y: 60; width: 200; height: 40; color: '#D32F2F'\n"
                  "    Text { anchors.centerIn: parent; text: 'White on red'; color: 'white'; font.pixelSize: 14 } }\n"
                  "  Rectangle { x: 10; y: 110; width: 250; height: 50; color: '#1E88E5'\n"
                  "    Text { anchors.centerIn: parent; text: 'Large heading'; color: 'white'; font.pixelSize: 26 } }\n"
                  "  Rectangle { x: 10; y: 170; width: 250; height: 40; color: '#1E88E5'\n"
                  "    Text { anchors.centerIn: parent; text: 'Small on blue'; color: 'white'; font.pixelSize: 14 } }\n"
                  "  Text { x: 10; y: 220; enabled: false; text: 'Faint disabled'; color: '#DDDDDD'; font.pixelSize: 14 }\n"
                  "  Text { x: 300; y: 10; text: 'First words'; font.pixelSize: 14 }\n"
                  "  Text { x: 312; y: 16; text: 'Second words'; font.pixelSize: 14 }\n"
                  "  Item { x: 300; y: 60; width: 60; height: 30; clip: true\n"
                  "    Text { text: 'Clipped by its box'; font.pixelSize: 14 } }\n"
                  "  Text { x: 300; y: 110; width: 60; text: 'Running past its width'; font.pixelSize: 14 }\n"
                  "  Text { x: 300; y: 150; width: 60; elide: Text.ElideRight; text: 'Elided at its width'; font.pixelSize: 14 }\n"
                  "  Text { x: 300; y: 190; width: 250; text: 'Alone and readable'; color: '#384050'; font.pixelSize: 14 }\n"
                  "}\n",
                  QStringLiteral("legibility"), {600, 300}, window, object);
        if (QTest::currentTestFailed())
            return;
        QImage image;
        QTRY_VERIFY((image = window.grabWindow(), !image.isNull() && image.pixel(300, 295) == qRgb(255, 255, 255)));
        const QStringList faults = legibilityFaults(&window, image);
        const QString all = faults.join(QLatin1Char('\n'));
        const auto faultsOf = [&](const QString& text) {
            return std::count_if(faults.begin(), faults.end(), [&](const QString& f) { return f.contains(text); });
        };
        QVERIFY2(faultsOf(QStringLiteral("contrast 2.77:1 (needs 4.5): 'Pale on coral'")) == 1, qPrintable(all));
        QVERIFY2(faultsOf(QStringLiteral("contrast 3.68:1 (needs 4.5): 'Small on blue'")) == 1, qPrintable(all));
        QVERIFY2(faultsOf(QStringLiteral("overlap: 'First words' at 300,10 and 'Second words'")) == 1, qPrintable(all));
        QVERIFY2(faultsOf(QStringLiteral("cut (by its container or the window, which show 300,60 60x30 of")) == 1, qPrintable(all));
        QVERIFY2(faultsOf(QStringLiteral("not elided): 'Running past its width'")) == 1, qPrintable(all));
        QCOMPARE(faults.size(), 5);
    }

    // However many processes share the gallery, each case is drawn by
    // exactly one of them, and each of them draws something.
    void sharesDrawEveryCaseOnce_data()
    {
        QTest::addColumn<int>("shares");
        for (int shares : {1, 2, 3, 4, 6})
            QTest::addRow("%d", shares) << shares;
    }
    void sharesDrawEveryCaseOnce()
    {
        QFETCH(int, shares);
        const auto cases = galleryCases();
        const QList<int> shareOf = galleryShares(cases, shares);
        QCOMPARE(shareOf.size(), cases.size());
        QList<int> drawn(shares, 0);
        for (int share : shareOf) {
            QVERIFY(share >= 0 && share < shares);
            ++drawn[share];
        }
        for (int share = 0; share < shares; ++share)
            QVERIFY2(drawn[share] > 0, qPrintable(QStringLiteral("share %1 draws nothing").arg(share)));
        // The web pages, which each start a web engine, are drawn by one share.
        QSet<int> webShares;
        for (int i = 0; i < cases.size(); ++i) {
            if (cases[i].webEngine)
                webShares.insert(shareOf[i]);
        }
        QCOMPARE(webShares.size(), 1);
    }

    void route_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("dark");
        const auto cases = galleryCases();
        const auto [shard, shards] = galleryShard();
        const QList<int> shareOf = galleryShares(cases, shards);
        for (int i = 0; i < cases.size(); ++i) {
            if (shareOf[i] != shard)
                continue;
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
        QVERIFY2(!c.page.isEmpty() || Navigator::instance()->hasRoute(c.route),
                 "the gallery lists a route the table does not have");

        // A pull started by an earlier picture ends before this one: its
        // late answers would otherwise end this picture's session mid-way.
        if (auto* sync = ServiceRegistry::instance().find<PowerSyncService>())
            QTRY_VERIFY_WITH_TIMEOUT(!sync->isSyncing(), 20000);
        m_backend.clearHandlers();
        GallerySteps::instance().clear();
        // Nor a message an earlier picture left.
        Snackbar::instance()->dismiss();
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
        if (c.page.isEmpty()) {
            Navigator::instance()->replaceAll(c.route, c.arguments);
        } else {
            Navigator::instance()->replaceAll(QStringLiteral("/login"));
            startDetached(Navigator::instance()->pushPage(c.page, c.pageProperties, Navigator::NoTransition),
                          QStringLiteral("Gallery"));
        }
        auto* stack = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("pageStack"));
        QVERIFY(stack);
        QTRY_VERIFY_WITH_TIMEOUT(!stack->property("busy").toBool(), 10000);
        if (c.ready)
            QTRY_VERIFY_WITH_TIMEOUT(c.ready(), 60000);
        QTRY_COMPARE(m_window->size(), c.windowSize);
        settleAndRunSteps(m_window, c.settleMs, m_backend);

        savePicture(m_window, c, dark);
    }

private:
    // Builds the scene `qml` into `object` and shows it in `window`, `size`
    // large.
    void showScene(const QByteArray& qml, const QString& name, QSize size, QQuickWindow& window,
                   std::unique_ptr<QObject>& object)
    {
        QQmlComponent component(m_engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/gallery/") + name + QStringLiteral(".qml")));
        object.reset(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        window.resize(size);
        qobject_cast<QQuickItem*>(object.get())->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }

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
        // Every text of the picture reads against what is drawn behind it,
        // and none lies over another or is cut.
        const QStringList faults = legibilityFaults(window, image);
        for (const QString& fault : faults)
            qWarning("%s: %s", qPrintable(fileName(c, dark)), qPrintable(fault));
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 texts unreadable, overlapping or cut (listed above)")
                                                  .arg(faults.size())));
    }

    // A widget on its own, in a window of the case's size.
    void pictureWidget(const GalleryCase& c, bool dark)
    {
        m_backend.clearHandlers();
        GallerySteps::instance().clear();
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
        pictureScene(c, dark);
        // A widget picture leaves nothing behind (its window and scene are
        // gone by now): a home controller made for it would otherwise be
        // found by the next picture's home page.
        ServiceRegistry::instance().remove<MarketplaceHomeController>();
        ServiceRegistry::instance().remove<BusinessSettingsController>();
    }

    void pictureScene(const GalleryCase& c, bool dark)
    {
        QQmlComponent component(m_engine);
        QString widget = c.widget;
        widget.replace(QStringLiteral("BACKEND"), m_backend.origin());
        component.setData(widget.toUtf8(), QUrl(QStringLiteral("qrc:/gallery/") + c.picture + QStringLiteral(".qml")));
        std::unique_ptr<QObject> object(component.create());
        QVERIFY2(object, qPrintable(component.errorString()));
        auto* item = qobject_cast<QQuickItem*>(object.get());
        QVERIFY(item);
        // Inside a page that carries the shell's font and theme, as every
        // page of the program is.
        QQmlComponent shellComponent(m_engine);
        shellComponent.setData(kShellFrame, QUrl(QStringLiteral("qrc:/gallery/shell-frame.qml")));
        std::unique_ptr<QObject> shellObject(shellComponent.create());
        QVERIFY2(shellObject, qPrintable(shellComponent.errorString()));
        auto* shell = qobject_cast<QQuickItem*>(shellObject.get());
        QVERIFY(shell);
        QQuickWindow window;
        window.resize(c.windowSize);
        shell->setParentItem(window.contentItem());
        shell->setSize(c.windowSize);
        item->setParentItem(shell->property("contentItem").value<QQuickItem*>());
        item->setSize(c.windowSize);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        settleAndRunSteps(&window, c.settleMs, m_backend);
        const QStringList foreign = textsOutsideShellFont(item);
        QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral("; "))));
        savePicture(&window, c, dark);
    }
};

int main(int argc, char** argv)
{
    TestEnvironment::prepare();
    // A real display: offscreen drops Material's elevation backgrounds.
    TestEnvironment::useTestDisplay();
    // The embedded web pages, as in the program.
    prepareWebEngine();
    QGuiApplication app(argc, argv);
    TestGallery tc;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tc, argc, argv);
}

#include "tst_gallery.moc"
