// Renders every route of the route table, in the light and the dark theme,
// on a real X display, and writes one PNG per route and theme into
// <build>/gallery/. Each picture must be non-empty and not one flat colour.
//
// Adding a screen: one row in galleryCases() with its route, its arguments
// and the fake-backend answers it needs. What a picture does on the page
// (open a dialog, type a text) goes through later(): each step runs once the
// page has settled, and the picture is taken once it has settled again.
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
#include "controllers/disputes/dispute_evidence_controller.h"
#include "services/media_upload_map.h"
#include "services/picture_source.h"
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
#include "services/power_sync_service.h"
#include "services/receipt_printer_service.h"
#include "services/wholesale_pdf_service.h"
#include <QProcess>
#include "storage/database/app_database.h"
#include "storage/database/local_queries.h"
#include "services/sync_manager_service.h"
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

namespace {

// What a picture does on its page (open a tab, a dialog, type a text) runs
// as steps. A step runs once the page has settled, not after a set time: on
// a loaded machine a page can take longer than any guess, and on an idle one
// waiting out the guess is time lost. `order` keeps the steps in the order
// the picture asks for them: a step asked for with a larger order, or from
// within a later step, runs later.
struct GallerySteps {
    struct Step {
        // A step bound to an object of the page goes with it.
        QPointer<QObject> context;
        std::function<void()> run;
    };
    qint64 clock = 0;
    std::multimap<qint64, Step> queue;

    static GallerySteps& instance()
    {
        static GallerySteps steps;
        return steps;
    }
    void clear()
    {
        clock = 0;
        queue.clear();
    }
    // How long the next step used to wait after the one before it: the most
    // it waits for the page to settle now.
    int nextGapMs() const { return queue.empty() ? 0 : int(queue.begin()->first - clock); }
    // Runs the next step, unless its object is gone.
    void runNext()
    {
        auto first = queue.begin();
        clock = first->first;
        Step step = std::move(first->second);
        queue.erase(first);
        if (step.context)
            step.run();
    }
};

void later(int order, QObject* context, std::function<void()> step)
{
    auto& steps = GallerySteps::instance();
    steps.queue.emplace(steps.clock + order, GallerySteps::Step{context, std::move(step)});
}
void later(int order, std::function<void()> step)
{
    later(order, qApp, std::move(step));
}

// Whether anything in `item`'s tree is still loading: a picture, a
// component a Loader builds asynchronously, or a page that shows a spinner.
bool stillLoading(QQuickItem* item)
{
    // The sync indicator turns while the background sync works: that is
    // not the page loading.
    if (!item || item->objectName() == QLatin1String("syncStatusWidget"))
        return false;
    // QQuickImageBase::Loading and QQuickLoader::Loading are both 2. A card
    // hides its picture until it is ready.
    if ((item->inherits("QQuickImageBase") || item->inherits("QQuickLoader")) && item->property("status").toInt() == 2)
        return true;
    // A widget's dialog that opens once its data has come (1: Ready).
    if (item->objectName() == QLatin1String("sceneDialog") && item->property("status").toInt() != 1)
        return true;
    if (!item->isVisible())
        return false;
    if (item->inherits("QQuickBusyIndicator") && item->opacity() > 0 && item->property("running").toBool())
        return true;
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), stillLoading);
}

// Waits until `window` has settled: nothing left loading, and for a while
// no frame drawn (animations draw every frame while they run) and no request
// to the backend. The while is longer than the pages' typing delays (300 and
// 400 ms), after which they ask the backend. Gives up after `capMs` (a page
// with an endless animation never settles), or, while it is still loading
// and the backend holds no answer back on purpose (a picture of a page
// while it loads) but the machine is slow, after three times
// that, unless a message is showing (it is pictured before it goes); false
// then.
bool waitSettled(QQuickWindow* window, int capMs, const FakeBackend& backend)
{
    constexpr qint64 kQuietMs = 500;
    auto frames = std::make_shared<std::atomic<int>>(0);
    const auto connection = QObject::connect(
        window, &QQuickWindow::frameSwapped, window, [frames] { ++*frames; }, Qt::DirectConnection);
    window->update();
    QElapsedTimer total;
    total.start();
    QElapsedTimer quiet;
    quiet.start();
    int seen = -1;
    qsizetype asked = -1;
    bool settled = false;
    for (;;) {
        QTest::qWait(20);
        const int now = frames->load();
        const qsizetype nowAsked = backend.requests().size();
        const bool loading = stillLoading(window->contentItem());
        if (total.elapsed() >= capMs
            && (!loading || backend.heldAnswers() > 0 || Snackbar::instance()->isShowing()
                || total.elapsed() >= 3 * qint64(capMs)))
            break;
        if (now != seen || nowAsked != asked || loading) {
            seen = now;
            asked = nowAsked;
            quiet.restart();
            continue;
        }
        if (now > 0 && quiet.elapsed() >= kQuietMs) {
            settled = true;
            break;
        }
    }
    QObject::disconnect(connection);
    return settled;
}

// Runs the picture's steps, each once the page has settled, then waits for
// the page to settle once more: all in all at most `capMs` when the page
// never settles, as when each step waited its time (a message a step
// brings up is still showing then).
void settleAndRunSteps(QQuickWindow* window, int capMs, const FakeBackend& backend)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto& steps = GallerySteps::instance();
    while (!steps.queue.empty()) {
        waitSettled(window, std::max(steps.nextGapMs(), 100), backend);
        steps.runNext();
    }
    capMs = std::max(int(capMs - elapsed.elapsed()), 300);
    if (!waitSettled(window, capMs, backend))
        qInfo("still changing after %d ms: pictured as it is", capMs);
}

// The fake backend's origin, known once the test object exists.
QString& galleryOrigin()
{
    static QString origin;
    return origin;
}
QString galleryBackendOrigin()
{
    return galleryOrigin();
}

struct GalleryCase {
    QString route;
    QVariantMap arguments;
    QSize windowSize{1200, 800};
    // Answers of the fake backend the page needs.
    std::function<void(FakeBackend&)> fixture;
    // Work before the route opens (e.g. loading a policy the page shows).
    std::function<QCoro::Task<void>()> before;
    // The most the page is given to settle (waitSettled) once its steps
    // ran, before it is pictured as it is.
    int settleMs = 400;
    // The picture's name when one route is pictured in more than one state.
    QString picture = {};
    // QML of a widget pictured on its own (instead of a route) in a window
    // of `windowSize`.
    QString widget = {};
    // A page pushed directly (not by route name) over "/login", with these
    // properties, instead of `route` (the embedded web pages).
    QUrl page = {};
    QVariantMap pageProperties = {};
    // Pictured once this holds (e.g. the web page has loaded).
    std::function<bool()> ready = {};
    // Shows an embedded web page (the process starts a web engine for it).
    bool webEngine = false;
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

// The indicator while a change the push could not deliver waits (a manager
// with one failure).
const QString kSyncStatusIncomplete = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.businessAppBar\n"
    "  SyncStatusWidget {\n"
    "    anchors.centerIn: parent\n"
    "    manager: QtObject {\n"
    "      property bool isSyncing: false\n"
    "      property real syncProgress: 1\n"
    "      property string syncMessage: \"\"\n"
    "      property int failureCount: 1\n"
    "      property string failureSummary: \"Supplier (Acme)\"\n"
    "    }\n"
    "  }\n"
    "}\n");

// The indicator while two changes of the session are not sent yet: waiting
// (`pushing` false) or being sent (true).
QString syncStatusQueued(bool pushing)
{
    return QStringLiteral(
               "import QtQuick\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  color: AppColor.businessAppBar\n"
               "  SyncStatusWidget {\n"
               "    anchors.centerIn: parent\n"
               "    manager: QtObject {\n"
               "      property bool isSyncing: false\n"
               "      property real syncProgress: 1\n"
               "      property string syncMessage: \"\"\n"
               "      property int failureCount: 0\n"
               "      property string failureSummary: \"\"\n"
               "      property int waitingCount: 2\n"
               "      property bool pushing: %1\n"
               "    }\n"
               "  }\n"
               "}\n")
        .arg(pushing ? QStringLiteral("true") : QStringLiteral("false"));
}

// Generated pictures for the listing cards ("/pictures/<n>.png";
// "/pictures/gone.png" is missing).
void servePictures(FakeBackend& b)
{
    GeneratedPictures::serve(b);
}

// Listing records in the card's states, as a JS array; BACKEND is the
// fake backend's origin.
const QString kSampleListings = QStringLiteral(
    "[{id:'l1',name:'Ofada Rice 5kg bag, stone-free',business_name:'Mama Put Provisions',base_price:850000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/1.png',average_rating:4.6,reviews_count:12,distance_km:2.1,nearest_store_location:{city:'Yaba'},is_favorite:true},"
    " {id:'l2',name:'Samsung Galaxy A15 128GB',business_name:'Ikeja Gadget Hub',base_price:18500000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/2.png',is_sponsored:true,campaign_id:'ac-1',distance_km:0.45},"
    " {id:'l3',name:'Home cleaning, deep clean packages',item_type:'SERVICE',pricing_model:'PACKAGES_TIER',business_name:'SparkleCo',"
    "  packages:[{name:'Basic',price:2500000}],business_currency:'NGN',media_urls:['BACKEND/pictures/3.png'],average_rating:4.16,reviews_count:3},"
    " {listing_id:'l4',name:'Handwoven basket (no id)',business_name:'Aba Crafts',selling_price:1200000,business_currency:'NGN'},"
    " {id:'l5',name:'Picture that cannot load',base_price:99900,business_currency:'USD',image_url:'BACKEND/pictures/gone.png'},"
    " {id:'l6',name:'Fresh tomatoes basket',business_name:'Mile 12 Market',base_price:450000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/6.png',nearest_store_location:{state:'Lagos'},distance_km:12.34},"
    " {id:'l7',name:'Leather sandals, handmade in Kano',business_name:'Kano Leather',base_price:1500000,business_currency:'NGN',"
    "  image_url:'BACKEND/pictures/7.png',average_rating:5,reviews_count:1},"
    " {id:'l8',name:'Solar lantern',base_price:2200000,business_currency_symbol:'₦',image_url:'BACKEND/pictures/8.png'},"
    " {id:'l9',name:'Plantain chips (12 packs)',business_name:'Crunchy Bites',base_price:360000,business_currency:'NGN',image_url:'BACKEND/pictures/9.png'},"
    " {id:'l10',name:'Phone repair',item_type:'SERVICE',business_name:'FixIt',base_price:500000,business_currency:'NGN',image_url:'BACKEND/pictures/10.png',description:'Screens, batteries and charging ports while you wait.'},"
    " {id:'l11',name:'Ankara fabric, 6 yards',business_name:'Balogun Textiles',base_price:1800000,business_currency:'NGN',image_url:'BACKEND/pictures/11.png'},"
    " {id:'l12',name:'Groundnut oil 5L',business_name:'Mama Put Provisions',base_price:1100000,business_currency:'NGN',image_url:'BACKEND/pictures/12.png'}]");

// The listing grid as the home places it: a header with the toggle above
// the grid in a scroll view, for the layout `mode`.
QString listingGrid(const char* mode)
{
    return QStringLiteral(
               "import QtQuick\n"
               "import QtQuick.Controls\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  id: page\n"
               "  color: AppColor.background\n"
               "  property int mode: ListingViewMode.%1\n"
               "  Flickable {\n"
               "    id: flick\n"
               "    anchors.fill: parent\n"
               "    contentHeight: column.height + 32\n"
               "    Column {\n"
               "      id: column\n"
               "      x: 16; y: 16; width: page.width - 32; spacing: 12\n"
               "      Item { width: parent.width; height: 32\n"
               "        AppLabel { text: 'Listings'; font.pixelSize: 16; font.bold: true; color: AppColor.label; anchors.verticalCenter: parent.verticalCenter }\n"
               "        ViewModeToggleWidget { anchors.right: parent.right; currentMode: page.mode; onModeChanged: (m) => page.mode = m }\n"
               "      }\n"
               "      ListingMasonryGrid {\n"
               "        width: parent.width\n"
               "        viewMode: page.mode\n"
               "        columns: ListingRecord.homeColumns(page.width)\n"
               "        viewportTop: flick.contentY - y; viewportHeight: flick.height\n"
               "        model: ListingListModel { listings: %2 }\n"
               "      }\n"
               "    }\n"
               "  }\n"
               "}\n")
        .arg(QLatin1String(mode), kSampleListings);
}

// The featured band over the page's background.
QString featuredBand(const QString& properties)
{
    return QStringLiteral(
               "import QtQuick\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  color: AppColor.background\n"
               "  FeaturedAdsCarousel { width: parent.width; height: 196; running: false; %1 }\n"
               "}\n")
        .arg(properties);
}

// The search answers: stores and a first page of listings with pictures.
void serveSearch(FakeBackend& b)
{
    servePictures(b);
    b.on("GET", "/api/marketplace/featured-ads", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/marketplace/global-categories", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/marketplace/feed/sponsored", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/marketplace/business/search", 200,
         "{\"status\":\"success\",\"data\":["
         "{\"id\":\"b1\",\"name\":\"Mama Put Provisions\",\"subdomain\":\"mamaput\",\"business_code\":\"MP-104\",\"description\":\"Rice, beans, oil and everything for the pot, delivered in Yaba.\"},"
         "{\"id\":\"b2\",\"name\":\"Rice Republic\",\"subdomain\":\"ricerepublic\"},"
         "{\"id\":\"b3\",\"name\":\"ofada corner\"}]}");
    const QString origin = b.origin();
    b.on("GET", "/api/marketplace/feed", [origin](const RecordedRequest& r) {
        const QString q = r.query.value(QStringLiteral("search"));
        if (q == u"nothing")
            return FakeResponse::json("{\"status\":\"success\",\"data\":[],\"total\":0,\"pages\":1}");
        QStringList items;
        const char* names[] = {"Ofada Rice 5kg", "Basmati Rice 10kg", "Rice cooker 1.8L", "Jollof rice party tray",
                               "Rice flour 1kg", "Brown rice 2kg", "Fried rice platter", "Rice sack (50kg)", "Coconut rice"};
        for (int i = 0; i < 9; ++i)
            items << QStringLiteral("{\"id\":\"r%1\",\"name\":\"%2\",\"business_name\":\"Rice Republic\",\"base_price\":%3,"
                                    "\"business_currency\":\"NGN\",\"image_url\":\"%4/pictures/%1.png\",\"average_rating\":4.%1,\"reviews_count\":%1}")
                         .arg(i + 1).arg(QLatin1String(names[i])).arg((i + 2) * 135000).arg(origin);
        return FakeResponse::json(QStringLiteral("{\"status\":\"success\",\"data\":[%1],\"total\":23,\"pages\":3}")
                                      .arg(items.join(u',')).toUtf8());
    });
}

// A home controller whose search for `query` (with `itemType`) has ended.
std::function<QCoro::Task<void>()> searchFor(QString query, QString itemType)
{
    return [=]() -> QCoro::Task<void> {
        ServiceRegistry::instance().remove<MarketplaceHomeController>();
        auto* home = ServiceRegistry::instance().put(new MarketplaceHomeController());
        home->filterItemType(itemType);
        co_await home->performSearch(query);
    };
}

QString searchSection()
{
    return QStringLiteral(
        "import QtQuick\n"
        "import Vendrova 1.0\n"
        "import \"qrc:/components\"\n"
        "Rectangle {\n"
        "  id: page\n"
        "  color: AppColor.background\n"
        "  Flickable {\n"
        "    id: flick\n"
        "    anchors.fill: parent\n"
        "    contentHeight: results.height\n"
        "    HomeSearchResults { id: results; y: 12; width: page.width; windowWidth: page.width\n"
        "      controller: Services.find('MarketplaceHomeController')\n"
        "      viewportTop: flick.contentY - y; viewportHeight: flick.height }\n"
        "  }\n"
        "}\n");
}

QCoro::Task<void> loadVersionPolicy()
{
    co_await ForceUpdateService::instance()->checkUpdateStatus();
}

// Signs in on the page just opened, so that the backend asks for the code.
QCoro::Task<void> openTwoFactorDialog()
{
    later(500, [] {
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
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/misc/SoftUpdateDialog.qml")));
    });
}

// The create-business page (pushed, not a route) in a window of its own,
// with its lists and the map tiles from the fake backend.
const QString kCreateBusiness = QStringLiteral(
    "import QtQuick\n"
    "import \"qrc:/activities/business/workspace\"\n"
    "CreateBusinessActivity {}\n");
// The same page scrolled to its end: the map, the geography and the button.
const QString kCreateBusinessEnd = QStringLiteral(
    "import QtQuick\n"
    "import \"qrc:/activities/business/workspace\"\n"
    "CreateBusinessActivity {\n"
    "  id: page\n"
    "  Timer { interval: 300; running: true; onTriggered: page.contentY = page.maxContentY }\n"
    "}\n");
const QString kMapPicker = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.surface\n"
    "  LocationPickerMapWidget { anchors.fill: parent; anchors.margins: 16 }\n"
    "}\n");
const QString kMapPickerPinned = QStringLiteral(
    "import QtQuick\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Rectangle {\n"
    "  color: AppColor.surface\n"
    "  LocationPickerMapWidget { anchors.fill: parent; anchors.margins: 16; latitude: 6.4541; longitude: 3.3947 }\n"
    "}\n");

// The frame a widget is pictured in: the shell's font and theme, as the
// shell's own root page sets them.
const QByteArray kShellFrame =
    "import QtQuick\n"
    "import QtQuick.Controls\n"
    "import QtQuick.Controls.Material\n"
    "import Vendrova 1.0\n"
    "Page {\n"
    "  Material.theme: AppTheme.dark ? Material.Dark : Material.Light\n"
    "  Material.primary: AppColor.appBarBackground\n"
    "  Material.accent: AppColor.primary\n"
    "  Material.foreground: AppColor.label\n"
    "  Material.background: AppColor.pageBackground\n"
    "  font.family: AppTheme.fontFamily\n"
    "  font.pixelSize: 14\n"
    "  background: Rectangle { color: AppColor.pageBackground }\n"
    "}\n";

// The visible texts below `root` drawn in neither the shell's font nor the
// icon font (described for the failure message).
QStringList textsOutsideShellFont(QQuickItem* root)
{
    QStringList found;
    const QString shellFamily = AppTheme::instance()->property("fontFamily").toString();
    const std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        if (!item->isVisible())
            return;
        if (item->inherits("QQuickText") || item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) {
            const QFont font = item->property("font").value<QFont>();
            const QString text = item->property("text").toString();
            if (!text.isEmpty() && font.family() != shellFamily && !font.family().contains(QStringLiteral("Icons")))
                found << QStringLiteral("'%1' in %2").arg(text.left(30), font.family());
        }
        const auto children = item->childItems();
        for (QQuickItem* child : children)
            visit(child);
    };
    visit(root);
    return found;
}

void businessCreationAnswers(FakeBackend& b)
{
    GeneratedPictures::serve(b);
    b.on("GET", "/api/business/currencies", 200, Fixtures::load("currencies"));
    b.on("GET", "/api/geo/countries", 200, Fixtures::load("geo_countries"));
    b.on("GET", "/api/geo/states", 200, Fixtures::load("geo_states"));
    b.on("GET", "/api/geo/cities", 200, Fixtures::load("geo_cities"));
}

// Pushes the create-business page over the page just opened and opens its
// currency picker's sheet.
QCoro::Task<void> openCreateBusinessCurrencies()
{
    later(300, [] {
        Navigator::instance()->pushPage(QUrl(QStringLiteral("qrc:/activities/business/workspace/CreateBusinessActivity.qml")));
    });
    later(1500, [] {
        if (QQuickItem* root = MyApp::root()) {
            if (auto* picker = root->findChild<QQuickItem*>(QStringLiteral("currencyPicker")))
                QMetaObject::invokeMethod(picker, "open");
        }
    });
    co_return;
}

// The e-mail verification dialog of business creation over a page.
QCoro::Task<void> openEmailVerificationDialog()
{
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/settings/EmailVerificationDialog.qml")));
    });
    co_return;
}

// The receipt's save-file dialog, in a folder holding a folder and two
// receipts.
QCoro::Task<void> openSaveReceiptDialog()
{
    static QTemporaryDir folder;
    QDir(folder.path()).mkpath(QStringLiteral("Receipts 2026"));
    for (const char* name : {"Receipt-VN-20260101-AAA111.pdf", "Receipt-VN-20260101-BBB222.pdf"}) {
        QFile f(QDir(folder.path()).filePath(QString::fromLatin1(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write("%PDF-1.4\n");
    }
    const QString dir = folder.path();
    later(500, [dir] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/components/SaveFileDialog.qml")),
                          {{"objectName", "saveReceiptDialog"}, {"title", "Save Receipt"}, {"acceptLabel", "Save"},
                           {"nameFilters", QStringList{"*.pdf"}}, {"defaultSuffix", "pdf"},
                           {"currentFolder", QUrl::fromLocalFile(dir)},
                           {"selectedFile", QUrl::fromLocalFile(QDir(dir).filePath("Receipt-VN-20260102-ABC123.pdf"))}});
    });
    co_return;
}

// The receipt's fallback dialog over a page.
QCoro::Task<void> openNoPrinterDialog()
{
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/pos/NoPrinterConfiguredDialog.qml")));
    });
    co_return;
}

// A receipt as printed: the PDF made by the receipt service, turned into a
// picture by poppler's pdftoppm, shown on the theme's page.
QString receiptPicturePath()
{
    static QTemporaryDir* dir = new QTemporaryDir();
    PictureSource::allowFolderForTests(dir->path());   // shown by the gallery's page
    return dir->filePath(QStringLiteral("receipt-1.png"));
}
QCoro::Task<void> renderReceiptPicture()
{
    if (QFile::exists(receiptPicturePath()))
        co_return;
    SessionManager::preferences()->setValue(QStringLiteral("businessName"), QStringLiteral("Mama Put Provisions"));
    const auto at = QDateTime(QDate(2026, 3, 14), QTime(9, 41));
    const auto line = [&](const char* name, qint64 price, qint64 qty) {
        LocalOrderItem i;
        i.name = QString::fromUtf8(name);
        i.price = price;
        i.quantity = qty;
        i.createdAt = at;
        return i;
    };
    LocalOrder order;
    order.orderNum = QStringLiteral("VN-20260314-3FA9C1");
    order.totalAmount = 1'462'750;
    order.createdAt = at;
    const QByteArray pdf = ReceiptPrinterService::renderReceiptPdf(
        {line("Peak Milk Powder 400g", 350000, 2), line("Golden Penny Semovita 10kg family pack, extra fine", 680000, 1),
         line("Ẹ̀wà Olóyin 1kg", 95000, 1), line("Indomie Chicken 70g", 25000, 4)},
        QStringLiteral("14 Allen Avenue, Ikeja, Lagos"), QStringLiteral("Ikeja"), order, QStringLiteral("NGN"));
    const QString pdfPath = QFileInfo(receiptPicturePath()).dir().filePath(QStringLiteral("receipt.pdf"));
    QFile f(pdfPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        co_return;
    f.close();
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("150"), pdfPath,
                       QFileInfo(receiptPicturePath()).dir().filePath(QStringLiteral("receipt"))});
}
QString receiptPicture()
{
    return QStringLiteral("import QtQuick\n"
                          "import Vendrova 1.0\n"
                          "Rectangle {\n"
                          "  color: AppColor.pageBackground\n"
                          "  Rectangle { anchors.centerIn: parent; width: picture.width + 2; height: picture.height + 2;\n"
                          "              color: \"transparent\"; border.color: AppColor.hint }\n"
                          "  Image { id: picture; anchors.centerIn: parent; cache: false; source: \"")
        + QUrl::fromLocalFile(receiptPicturePath()).toString() + QStringLiteral("\" }\n}\n");
}

// The print settings tab with its controller, and the printing plugin
// stood in for: two printers, the second one saved; or none at all.
const QString kPrintSettingsTab = QStringLiteral(
    "import QtQuick\n"
    "import QtQuick.Controls\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/activities/business/settings\"\n"
    "Rectangle {\n"
    "  color: AppColor.pageBackground\n"
    "  ScrollView {\n"
    "    anchors.fill: parent\n"
    "    contentWidth: availableWidth\n"
    "    PrintSettingsTab {\n"
    "      x: 20; y: 20; width: parent.width - 40\n"
    "      controller: Services.put(\"BusinessSettingsController\")\n"
    "    }\n"
    "  }\n"
    "}\n");
// ---- the staff and store locations of the business settings

// "Ada's Shop" signed in, with a database of its own holding members in
// every state and two branches (or nothing), registered for the settings
// controller the pictures make.
std::function<QCoro::Task<void>()> staffAndLocations(bool filled)
{
    return [filled]() -> QCoro::Task<void> {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-7"}, {"role", "ADMIN"},
                                                                {"business_name", "Ada's Shop"}, {"business_id", "b-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u-7"}}));
        auto& registry = ServiceRegistry::instance();
        registry.remove<AppDatabase>(QString(), true);
        static QTemporaryDir* dir = new QTemporaryDir();
        static int files = 0;
        auto* db = new AppDatabase(dir->filePath(QStringLiteral("staff-%1.db").arg(++files)));
        registry.put(db, true);
        if (!filled)
            co_return;
        const auto at = [](int minutes) { return QDateTime::currentDateTime().addSecs(-60 * (600 - minutes)); };
        auto fill = db->transaction([=](DatabaseExecutor& ex) {
            struct S { const char* id; const char* role; const char* permissions; const char* name; const char* email;
                       const char* phone; const char* invite; bool active; };
            const S rows[] = {
                {"s1", "ADMIN", "[\"pos\",\"inventory\",\"suppliers\",\"sales\",\"salesrep\",\"quotes\",\"settings\"]",
                 "Ada Lovelace", "ada@adasshop.ng", "+2348031234567", "ACCEPTED", true},
                {"s2", "CASHIER", "[\"pos\",\"quotes\"]", "Tunde Bakare", "tunde.bakare@adasshop.ng", nullptr, "PENDING", false},
                {"s3", "INVENTORY_MANAGER", "[\"inventory\",\"suppliers\"]", "Ngozi Obi-Okonkwo of the Yaba warehouse",
                 "ngozi@adasshop.ng", "+2348098765432", "ACCEPTED", false},
                {"s4", "SALES_REP", "not a list", nullptr, "rep@adasshop.ng", nullptr, "REJECTED", false},
                {"s5", "AUDITOR", "[\"stock_audit\"]", "Kemi Ojo", nullptr, nullptr, "ACCEPTED", true},
            };
            int i = 0;
            for (const S& r : rows) {
                auto row = StaffCompanion::insert(r.id, QStringLiteral("u-%1").arg(r.id), "b-1", r.role, r.permissions,
                                                  at(i), at(i));
                row.userName = r.name ? std::optional<QString>(QString::fromUtf8(r.name)) : std::nullopt;
                row.userEmail = r.email ? std::optional<QString>(QString::fromUtf8(r.email)) : std::nullopt;
                row.userPhone = r.phone ? std::optional<QString>(QString::fromUtf8(r.phone)) : std::nullopt;
                row.inviteStatus = QString::fromUtf8(r.invite);
                row.isActive = r.active;
                ex.insert(db->staff(), row);
                ++i;
            }
            auto yaba = LocationsCompanion::insert("loc-1", "b-1", "Yaba Shop", at(10), at(10));
            yaba.address = std::optional<QString>("12 Herbert Macaulay Way, Yaba");
            yaba.phone = std::optional<QString>("+2348031234567");
            ex.insert(db->locations(), yaba);
            auto lekki = LocationsCompanion::insert("loc-2", "b-1", "Lekki Phase 1 pick-up point behind the big mall", at(11), at(11));
            lekki.address = std::optional<QString>("3 Admiralty Way, Lekki Phase 1, opposite the filling station");
            ex.insert(db->locations(), lekki);
            ex.insert(db->locations(), LocationsCompanion::insert("loc-3", "b-1", "Offline kiosk", at(12), at(12)));
        });
        co_await std::move(fill);
    };
}

// The geography, map tiles and the backend's records of the branches.
void staffAndLocationsAnswers(FakeBackend& b)
{
    businessCreationAnswers(b);
    b.on("GET", "/api/locations", 200,
         "{\"status\":\"success\",\"data\":[{\"id\":\"loc-1\",\"name\":\"Yaba Shop\",\"is_primary\":true,"
         "\"country_id\":161,\"country\":\"Nigeria\",\"state_id\":306,\"state\":\"Lagos\",\"city_id\":76790,"
         "\"city\":\"Lagos\",\"latitude\":6.5095,\"longitude\":3.3711},{\"id\":\"loc-2\",\"is_default\":false,"
         "\"city\":\"Lekki\",\"state\":\" \",\"country\":\"Nigeria\"}]}");
}

// A settings tab, or a dialog of it over the tab, with the settings
// controller of the pictures.
QString settingsScene(const QString& tab, const QString& dialog = {})
{
    QString qml = QStringLiteral(
        "import QtQuick\n"
        "import QtQuick.Controls\n"
        "import Vendrova 1.0\n"
        "import \"qrc:/activities/business/settings\"\n"
        "Rectangle {\n"
        "  id: scene\n"
        "  color: AppColor.pageBackground\n"
        "  property QtObject c: Services.put(\"BusinessSettingsController\").staff\n"
        "  %1 { anchors.fill: parent; anchors.margins: 12; controller: scene.c }\n").arg(tab);
    if (!dialog.isEmpty())
        qml += QStringLiteral(
                   "  Loader {\n"
                   "    objectName: \"sceneDialog\"\n"
                   "    active: scene.c.staffList.length > 0 && scene.c.locationList.length > 0\n"
                   "            && Object.keys(scene.c.locationDetails).length > 0\n"
                   "    sourceComponent: Component { %1 }\n"
                   "    onLoaded: item.open()\n"
                   "  }\n").arg(dialog);
    return qml + QStringLiteral("}\n");
}
const QString kStaffAddDialog = QStringLiteral("StaffFormDialog { parent: Overlay.overlay; controller: scene.c }");
const QString kStaffEditDialog = QStringLiteral("StaffFormDialog { parent: Overlay.overlay; controller: scene.c; member: scene.c.staffList[2] }");
const QString kRemoveStaffDialog = QStringLiteral(
    "SettingsRemoveDialog { parent: Overlay.overlay; title: \"Remove Staff\";"
    " message: \"Are you sure you want to remove Tunde Bakare? This will soft-delete their staff row.\" }");
const QString kRemoveLocationDialog = QStringLiteral(
    "SettingsRemoveDialog { parent: Overlay.overlay; title: \"Remove Location\";"
    " message: \"Are you sure you want to remove Yaba Shop? This will soft-delete their location row.\" }");
const QString kLocationAddDialog = QStringLiteral("LocationFormDialog { parent: Overlay.overlay; controller: scene.c }");
const QString kLocationEditDialog = QStringLiteral(
    "LocationFormDialog { parent: Overlay.overlay; controller: scene.c; location: scene.c.locationList[0];"
    " locationDetails: scene.c.locationDetails[scene.c.locationList[0].id] }");

std::function<QCoro::Task<void>()> printersListed(bool any)
{
    return [any]() -> QCoro::Task<void> {
        PlatformChannels::messenger()->setHandler(
            QStringLiteral("printing"), [any](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                if (!any)
                    return result->success(QVariantList());
                result->success(QVariantList{
                    QVariantMap{{"url", "Office"}, {"name", "Office LaserJet (2nd floor)"}},
                    QVariantMap{{"url", "Thermal"}, {"name", "XPrinter XP-80C thermal receipt printer at the counter"}}});
            });
        QSettings* prefs = SessionManager::preferences();
        if (any) {
            prefs->setValue(QStringLiteral("default_pos_printer_url"), QStringLiteral("Thermal"));
            prefs->setValue(QStringLiteral("default_pos_printer_name"),
                            QStringLiteral("XPrinter XP-80C thermal receipt printer at the counter"));
        } else {
            prefs->remove(QStringLiteral("default_pos_printer_url"));
            prefs->remove(QStringLiteral("default_pos_printer_name"));
        }
        co_return;
    };
}

// The listing form over the login page, for a new listing (`listing` empty)
// or an edited one, with a catalogue of its own: global and local
// categories, two local branches and the listing. `then` runs on the form's
// controller once its rows have loaded (a dialog, a failed save).
std::function<QCoro::Task<void>()> listingForm(std::function<void(ListingsCompanion&)> listing,
                                               std::function<void(ListingFormController*)> then = {})
{
    return [=]() -> QCoro::Task<void> {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-7"}, {"role", "ADMIN"},
                                                                {"business_name", "Ada's Shop"}, {"business_id", "b-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u-7"}}));
        static QTemporaryDir* dir = new QTemporaryDir();
        static int files = 0;
        static AppDatabase* db = nullptr;
        static InventoryController* inventory = nullptr;
        delete inventory;
        delete db;
        db = new AppDatabase(dir->filePath(QStringLiteral("listing-form-%1.db").arg(++files)));
        const QDateTime at = QDateTime::currentDateTime().addDays(-3);
        auto fill = db->transaction([=](DatabaseExecutor& ex) {
            ex.insert(db->globalCategories(), GlobalCategoriesCompanion::insert("g1", "Phones & Tablets", "phones", "PRODUCT"));
            ex.insert(db->globalCategories(), GlobalCategoriesCompanion::insert("g2", "Home Services", "home-services", "SERVICE"));
            ex.insert(db->globalCategories(), GlobalCategoriesCompanion::insert("g3", "Food & Groceries", "food", "BOTH"));
            ex.insert(db->globalSubcategories(), GlobalSubcategoriesCompanion::insert("gs1", "g1", "Smartphones", "smartphones"));
            ex.insert(db->globalSubcategories(), GlobalSubcategoriesCompanion::insert("gs2", "g2", "Cleaning", "cleaning"));
            ex.insert(db->categories(), CategoriesCompanion::insert("c1", "b-1", "Electronics", "electronics", at, at));
            ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s1", "b-1", "c1", "Phones", "phones", at, at));
            if (listing) {
                auto row = ListingsCompanion::insert("l-1", "b-1", "PRODUCT", "FIXED", "Samsung Galaxy A15 128GB",
                                                     18500000.0, "[]", at, at);
                row.globalCategoryId = std::optional<QString>("g1");
                row.globalSubcategoryId = std::optional<QString>("gs1");
                row.categoryId = std::optional<QString>("c1");
                row.subcategoryId = std::optional<QString>("s1");
                row.brand = std::optional<QString>("Samsung");
                row.barcode = std::optional<QString>("8806095362137");
                row.costPrice = std::optional<double>(15000000.0);
                row.totalQuantityBought = 24;
                row.totalSoldSoFar = 6;
                listing(row);
                ex.insert(db->listings(), row);
            }
        });
        co_await std::move(fill);
        inventory = new InventoryController(db);
        inventory->onInit();
        later(300, [=] {
            std::optional<LocalListing> existing;
            if (listing)
                existing = inventory->listingById(QStringLiteral("l-1"));
            startDetached(ListingFormView::push(inventory, existing), QStringLiteral("Gallery"));
        });
        if (then) {
            later(1300, [then] {
                if (auto* c = ServiceRegistry::instance().find<ListingFormController>())
                    then(c);
            });
        }
    };
}

void listingFormAnswers(FakeBackend& b)
{
    b.on("GET", "/api/marketplace/global-categories", 500, "{}");
    b.on("GET", "/api/listings/l-1", 404, "{}");
    b.on("GET", "/api/locations", 200,
         "{\"status\":\"success\",\"data\":[{\"id\":\"loc-1\",\"name\":\"Lekki Flagship\","
         "\"formatted_address\":\"12 Admiralty Way, Lekki Phase 1, Lagos\",\"is_primary\":true},"
         "{\"id\":\"loc-2\",\"name\":\"Ikeja Outlet\",\"address\":\"5 Allen Avenue, Ikeja\",\"is_primary\":false},"
         "{\"id\":\"loc-3\",\"name\":\"Warehouse\",\"is_primary\":false}]}");
}

// Scrolls the listing form to its end (the stock box, the media, the switch).
void listingFormEnd(ListingFormController*)
{
    if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("listingFormView")))
        view->setProperty("contentY", view->property("maxContentY"));
}

// A picked picture and an uploaded one, as an edited listing holds them.
void withMedia(ListingsCompanion& row)
{
    row.mediaUrls = QStringLiteral("[\"https://cdn.example/listings/galaxy-a15-front.png\","
                                   "\"/home/ada/Documents/media/6f1c2e0a-back.jpg\",\"https://cdn.example/unboxing.mp4\"]");
    row.storeStocks = std::optional<QString>(
        "[{\"location_id\":\"loc-1\",\"quantity\":14,\"is_available\":true},"
        "{\"location_id\":\"loc-3\",\"quantity\":4,\"is_available\":true}]");
}

// The pull engine, registered only for the picture of its banner (its
// pull would otherwise run under every business picture).
void usePullEngine(bool use)
{
    auto& registry = ServiceRegistry::instance();
    if (!use) {
        registry.remove<PowerSyncService>(QString(), true);
        return;
    }
    if (registry.find<PowerSyncService>())
        return;
    static QTemporaryDir* dir = new QTemporaryDir();
    auto* db = new AppDatabase(dir->filePath(QStringLiteral("gallery.db")));
    auto* sync = new PowerSyncService(db, SessionManager::preferences());
    db->setParent(sync);
    registry.put(sync, true);
}

// The business home signed in with `role` (as a member of "Ada's Shop").
std::function<QCoro::Task<void>()> businessMember(QString role, QString name = QStringLiteral("Ada Lovelace"),
                                                  std::function<void()> then = {}, bool pulling = false)
{
    return [=]() -> QCoro::Task<void> {
        usePullEngine(pulling);
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-7"}, {"role", role}, {"user_name", name},
                                                                {"business_name", "Ada's Shop"}, {"business_id", "b-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, {{"sub", "u-7"}}));
        if (then)
            later(700, then);
        co_return;
    };
}

// Calls a function of the business scaffold on the page just opened.
std::function<void()> onScaffold(const char* function)
{
    return [function] {
        if (auto* scaffold = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("businessScaffold")))
            QMetaObject::invokeMethod(scaffold, function);
    };
}

QQuickItem* findVisualItem(QQuickItem* root, const QString& name);

// Scrolls the business rail to its last destination.
void scrollRailToEnd()
{
    if (auto* rail = findVisualItem(MyApp::root(), QStringLiteral("railList")))
        rail->setProperty("contentY", std::max(0.0, rail->property("contentHeight").toDouble() - rail->height()));
}

// The figures and memberships of the business home.
void businessAnswers(FakeBackend& b, int statsDelayMs = 0, int statsStatus = 200, double todaysSales = 184250.5)
{
    b.on("GET", "/api/business-orders/dashboard-stats", [=](const RecordedRequest&) {
        FakeResponse r = FakeResponse::json(
            statsStatus,
            statsStatus == 200
                ? QByteArray("{\"status\":\"success\",\"data\":{\"todays_sales\":") + QByteArray::number(todaysSales, 'f', 2)
                      + QByteArray(",\"inventory_count\":312,"
                             "\"pending_quotes\":4,\"active_orders\":17,\"active_staff\":6,"
                             "\"business_currency\":\"NGN\",\"todays_affiliate_earnings\":12500,"
                             "\"total_affiliate_sales_count\":9,\"affiliate_listings_count\":41}}")
                : QByteArray("{\"status\":\"error\",\"message\":\"Service unavailable\"}"));
        r.delay = std::chrono::milliseconds(statsDelayMs);
        return r;
    });
    b.on("GET", "/api/business/memberships", 200,
         "[{\"business_id\":\"b-1\",\"name\":\"Ada's Shop\",\"role\":\"ADMIN\",\"is_active\":true},"
         "{\"business_id\":\"b-2\",\"name\":\"Lagos Kiosk\",\"role\":\"CASHIER\",\"is_active\":false},"
         "{\"business_id\":\"b-3\",\"role\":\"SALES_REP\"}]");
}

// ---- the point of sale

// The local catalogue, customers and branches of "b-1" in a database of the
// POS pictures' own, registered once.
QCoro::Task<void> posCatalogue()
{
    static bool ready = false;
    auto& registry = ServiceRegistry::instance();
    if (!registry.find<AppDatabase>()) {
        static QTemporaryDir* dir = new QTemporaryDir();
        static AppDatabase* db = new AppDatabase(dir->filePath(QStringLiteral("pos-gallery.db")));
        registry.put(db, true);
    }
    if (!registry.find<CustomerService>())
        registry.put(new CustomerService(), true);
    if (ready)
        co_return;
    ready = true;
    AppDatabase* db = registry.find<AppDatabase>();
    const QDateTime now = QDateTime::currentDateTime();
    struct Row { const char* id; const char* name; const char* brand; const char* barcode; double selling;
                 double cost; const char* type; };
    const Row rows[] = {
        {"L1", "Golden Penny Rice 5kg", "Golden Penny", "6001", 750000, 680000, "PRODUCT"},
        {"L2", "Kings Vegetable Oil 1L", "Kings", "6002", 260000, 210000, "PRODUCT"},
        {"L3", "Peak Milk Powder 400g", "Peak", "6003", 320000, 0, "PRODUCT"},
        {"L4", "Home Delivery (Lekki)", "", "", 150000, 0, "SERVICE"},
        {"L5", "Dettol Soap (bar)", "Dettol", "6005", 90000, 70000, "PRODUCT"},
        {"L6", "Dettol Soap (pack of 4)", "Dettol", "6005", 340000, 280000, "PRODUCT"},
    };
    for (const Row& r : rows) {
        LocalListing l;
        l.id = QString::fromLatin1(r.id);
        l.businessId = QStringLiteral("b-1");
        l.itemType = QString::fromLatin1(r.type);
        l.pricingModel = QStringLiteral("FIXED");
        l.name = QString::fromUtf8(r.name);
        l.brand = *r.brand ? std::optional<QString>(QString::fromUtf8(r.brand)) : std::nullopt;
        l.model = QStringLiteral("2026");
        l.barcode = *r.barcode ? std::optional<QString>(QString::fromLatin1(r.barcode)) : std::nullopt;
        l.description = QStringLiteral("Everyday essentials, sold by the unit.");
        l.sellingPrice = r.selling;
        l.costPrice = r.cost > 0 ? std::optional<double>(r.cost) : std::nullopt;
        l.mediaUrls = QStringLiteral("[]");
        l.createdAt = now;
        l.updatedAt = now;
        auto t = db->insert(db->listings(), l, InsertMode::InsertOrReplace);
        co_await std::move(t);
    }
    LocalLocation branch;
    branch.id = QStringLiteral("B1");
    branch.businessId = QStringLiteral("b-1");
    branch.name = QStringLiteral("Lekki Phase 1");
    branch.address = QStringLiteral("12 Admiralty Way, Lekki");
    branch.createdAt = now;
    branch.updatedAt = now;
    auto t = db->insert(db->locations(), branch, InsertMode::InsertOrReplace);
    co_await std::move(t);
}

LocalBusinessCustomer posCustomer()
{
    LocalBusinessCustomer c;
    c.id = QStringLiteral("C1");
    c.businessId = QStringLiteral("b-1");
    c.userId = QStringLiteral("u-9");
    c.name = QStringLiteral("Chioma Okafor");
    c.phone = QStringLiteral("0803 555 0142");
    c.voucherCode = QStringLiteral("CHI-2026");
    c.voucherBalance = 150000;
    c.createdAt = QDateTime::currentDateTime();
    c.updatedAt = c.createdAt;
    return c;
}

PosScannerController* posController() { return ServiceRegistry::instance().find<PosScannerController>(); }

// A cart of three lines with a customer, a voucher and an affiliate code.
void fillPosCart()
{
    PosScannerController* pos = posController();
    if (!pos)
        return;
    for (const char* code : {"6001", "6002", "6002", "6003"})
        pos->startScan(QString::fromLatin1(code));
    later(400, [] {
        PosScannerController* pos = posController();
        if (!pos)
            return;
        pos->updateCustomPriceMinor(QStringLiteral("L3"), 300000);
        pos->selectCustomer(posCustomer());
        pos->voucherController()->setText(QStringLiteral("CHI-2026"));
        pos->startValidateVoucher(QStringLiteral("CHI-2026"));
        pos->setAffiliateCode(QStringLiteral("TUNDE10"));
        Snackbar::instance()->dismiss();
    });
}

void openPosDialog(const char* qml, QVariantMap properties)
{
    properties.insert(QStringLiteral("controller"), QVariant::fromValue<QObject*>(posController()));
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/pos/") + QLatin1String(qml)), properties);
}

// The business home of a cashier on its POS tab; `step` runs on the page.
std::function<QCoro::Task<void>()> posTab(std::function<void()> step = {})
{
    return [=]() -> QCoro::Task<void> {
        co_await posCatalogue();
        auto member = businessMember(QStringLiteral("CASHIER"), QStringLiteral("Ada Lovelace"), [step] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("pos"));
            if (step)
                later(400, step);
        });
        co_await member();
    };
}

void posWithCart() { fillPosCart(); }
void posEditPrice()
{
    fillPosCart();
    later(700, [] {
        if (PosScannerController* pos = posController())
            openPosDialog("PosEditPriceDialog.qml", {{QStringLiteral("line"), pos->cartItemsVariant().value(0)}});
    });
}
void posAddCustomer()
{
    openPosDialog("PosAddCustomerDialog.qml", {});
    if (PosScannerController* pos = posController())
        pos->startSearchUsers(QStringLiteral("0803"));
}
void posBarcodeChoice()
{
    if (PosScannerController* pos = posController())
        pos->startScan(QStringLiteral("6005"));
}
void posPriceCheck()
{
    if (PosScannerController* pos = posController()) {
        pos->setCheckPriceMode(true);
        pos->startScan(QStringLiteral("6001"));
        pos->searchController()->setText(QStringLiteral("dettol"));
        pos->startSearchListings(QStringLiteral("dettol"));
    }
}
void posBlocked()
{
    fillPosCart();
    later(700, [] {
        if (PosScannerController* pos = posController()) {
            pos->updateCustomPriceMinor(QStringLiteral("L1"), 650000);
            pos->submitCheckout();
        }
    });
}

// The business home's answers and the business settings (VAT 7.5 %).
void posAnswers(FakeBackend& b)
{
    businessAnswers(b);
    b.on("GET", "/api/business/settings", 200,
         "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"subdomain\":\"ada\",\"vat_percentage\":7.5,"
         "\"default_currency\":\"NGN\",\"voucher_max_usage_percentage\":100}}");
}

// Registered users found for linking.
void posUserSearchAnswer(FakeBackend& b)
{
    posAnswers(b);
    b.on("GET", "/api/business-customers/search", 200,
         "{\"success\":true,\"users\":[{\"id\":\"u-21\",\"name\":\"Emeka Nwosu\",\"phone\":\"0803 555 0199\","
         "\"email\":\"emeka@example.org\"},{\"id\":\"u-22\",\"phone\":\"0803 555 0123\"}]}");
}

// The catalogue of "Ada's Shop" for the inventory pictures: a database of
// its own in the service registry, empty or with categories,
// subcategories and listings of every kind a card shows.
QCoro::Task<void> useCatalogue(bool filled)
{
    auto& registry = ServiceRegistry::instance();
    registry.remove<AppDatabase>(QString(), true);
    static QTemporaryDir* dir = new QTemporaryDir();
    static int files = 0;
    auto* db = new AppDatabase(dir->filePath(QStringLiteral("catalogue-%1.db").arg(++files)));
    registry.put(db, true);
    if (!filled)
        co_return;
    const QString biz = QStringLiteral("b-1");
    const auto at = [](int minutes) { return QDateTime::currentDateTime().addSecs(-60 * (600 - minutes)); };
    auto fill = db->transaction([=](DatabaseExecutor& ex) {
        const QStringList cats{"Groceries", "Electronics", "Home & Garden", "Men's Wear"};
        for (int i = 0; i < cats.size(); ++i)
            ex.insert(db->categories(), CategoriesCompanion::insert(QStringLiteral("c%1").arg(i), biz, cats[i],
                                                                     categorySlug(cats[i]), at(i), at(i)));
        ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s0", biz, "c0", "Grains & Rice", "grains-rice", at(5), at(5)));
        ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s1", biz, "c1", "Phones", "phones", at(6), at(6)));
        ex.insert(db->subcategories(), SubcategoriesCompanion::insert("s2", biz, "c-gone", "Outdoor", "outdoor", at(7), at(7)));
        struct L {
            const char* id; const char* name; const char* type; double price; const char* brand; const char* model;
            const char* cat; const char* sub; const char* approval; const char* reason; int bought; int sold;
        };
        const QList<L> rows{
            {"l1", "Ofada Rice 5kg bag, stone-free and hand-picked for the family pot", "PRODUCT", 850000, "Mama's Best", nullptr, "c0", "s0", "APPROVED", nullptr, 40, 12},
            {"l2", "Samsung Galaxy A15 128GB", "PRODUCT", 18500000, "Samsung", "A15", "c1", "s1", "approved", nullptr, 10, 12},
            {"l3", "Home deep cleaning", "SERVICE", 2500000, nullptr, nullptr, "c2", nullptr, nullptr, nullptr, 0, 0},
            {"l4", "Counterfeit watch", "PRODUCT", 1200000, "Rolax", nullptr, nullptr, nullptr, "REJECTED", "Listings of replica luxury goods are not allowed.", 5, 0},
            {"l5", "Garden hose 20m", "PRODUCT", 650000, nullptr, nullptr, nullptr, nullptr, "PENDING", nullptr, 8, 3},
            {"l6", "Phone screen repair", "SERVICE", 500000, "FixIt", nullptr, nullptr, nullptr, "APPROVED", nullptr, 0, 0},
            {"l7", "Groundnut oil 5L", "PRODUCT", 1100000, nullptr, nullptr, "c0", nullptr, "REJECTED", nullptr, 20, 20},
        };
        for (int i = 0; i < rows.size(); ++i) {
            const L& r = rows[i];
            auto l = ListingsCompanion::insert(r.id, biz, r.type, "FIXED", r.name, r.price, "[]", at(20 + i), at(20 + i));
            if (r.brand) l.brand = QString::fromUtf8(r.brand);
            if (r.model) l.model = QString::fromUtf8(r.model);
            if (r.cat) l.categoryId = QString::fromUtf8(r.cat);
            if (r.sub) l.subcategoryId = QString::fromUtf8(r.sub);
            l.approvalStatus = r.approval ? std::optional<QString>(QString::fromUtf8(r.approval)) : std::nullopt;
            if (r.reason) l.rejectionReason = QString::fromUtf8(r.reason);
            l.totalQuantityBought = r.bought;
            l.totalSoldSoFar = r.sold;
            ex.insert(db->listings(), l);
        }
    });
    co_await std::move(fill);
}

// The inventory tab of the business home, then `then` on its controller.
std::function<QCoro::Task<void>()> inventoryTab(bool filled, std::function<void(InventoryController*)> then = {},
                                                QString role = QStringLiteral("ADMIN"))
{
    return [=]() -> QCoro::Task<void> {
        auto catalogue = useCatalogue(filled);
        co_await std::move(catalogue);
        auto member = businessMember(role, QStringLiteral("Ada Lovelace"), [then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("inventory"));
            if (then) {
                later(500, [then] {
                    if (auto* c = ServiceRegistry::instance().find<InventoryController>())
                        then(c);
                });
            }
        });
        auto open = member();
        co_await std::move(open);
    };
}

// Shows one of the inventory page's tabs.
std::function<void(InventoryController*)> inventoryPageTab(int index)
{
    return [index](InventoryController*) {
        if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("inventoryView")))
            view->setProperty("currentTab", index);
    };
}

// Opens a dialog of the inventory page over it.
std::function<void(InventoryController*)> inventoryDialog(QString file, QVariantMap properties)
{
    return [=](InventoryController* c) {
        QVariantMap props = properties;
        if (file.contains(QStringLiteral("category"), Qt::CaseInsensitive))
            props.insert(QStringLiteral("inventory"), QVariant::fromValue<QObject*>(c));
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/") + file), props);
    };
}

void catalogueAnswers(FakeBackend& b)
{
    businessAnswers(b);
    b.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
}

// ---- suppliers and restocks

// The catalogue of "Ada's Shop" (see useCatalogue) with its suppliers,
// branches, staff and restocks when `filled`.
QCoro::Task<void> useSuppliers(bool filled)
{
    auto catalogue = useCatalogue(filled);
    co_await std::move(catalogue);
    if (!filled)
        co_return;
    AppDatabase* db = ServiceRegistry::instance().find<AppDatabase>();
    const QString biz = QStringLiteral("b-1");
    const QDateTime now = QDateTime::currentDateTime();
    auto fill = db->transaction([=](DatabaseExecutor& ex) {
        struct S { const char* id; const char* name; const char* phone; const char* email; const char* address; };
        const QList<S> suppliers{
            {"sup-1", "ACME Distribution Ltd", "0803 555 0199", "orders@acme.test", "14 Creek Road, Apapa, Lagos"},
            {"sup-2", "Bello Farms & Agro-Allied Produce Cooperative Society", nullptr, "bello@farms.test", nullptr},
            {"sup-3", "Chidi Electronics", "0812 444 2020", nullptr, "Computer Village, Ikeja"},
            {"sup-4", "Dangote Depot", nullptr, nullptr, nullptr},
        };
        for (const S& s : suppliers) {
            auto row = SuppliersCompanion::insert(s.id, biz, s.name, now.addDays(-30), now.addDays(-30));
            if (s.phone) row.phone = QString::fromUtf8(s.phone);
            if (s.email) row.email = QString::fromUtf8(s.email);
            if (s.address) row.address = QString::fromUtf8(s.address);
            ex.insert(db->suppliers(), row);
        }
        auto lekki = LocationsCompanion::insert("loc-2", biz, "Lekki Phase 1", now, now);
        lekki.address = QStringLiteral("5 Admiralty Way, Lekki");
        ex.insert(db->locations(), lekki);
        auto ikeja = LocationsCompanion::insert("loc-1", biz, "Ikeja Main Store", now, now);
        ikeja.address = QStringLiteral("2 Allen Avenue, Ikeja");
        ex.insert(db->locations(), ikeja);
        auto ada = StaffCompanion::insert("st-7", "u-7", biz, "ADMIN", "[]", now, now);
        ada.userName = QStringLiteral("Ada Lovelace");
        ex.insert(db->staff(), ada);
        ListingsCompanion cost;
        cost.costPrice = 620000.0;
        ex.update(db->listings(), db->listings().id.equals(QStringLiteral("l1")), cost);
        struct R { const char* id; const char* listing; const char* supplier; const char* staff; int qty; double cost; int hours; const char* notes; };
        const QList<R> restocks{
            {"r-1", "l1", "sup-1", "st-7", 40, 620000, 2, "PO-2291, invoice 88/114"},
            {"r-2", "l2", "sup-3", nullptr, 12, 15400000, 26, nullptr},
            {"r-3", "l-gone", "sup-gone", nullptr, 5, 0, 75, nullptr},
            {"r-4", "l5", "sup-2", "st-7", 8, 410000, 140, "Delivered short: 2 hoses to follow"},
        };
        for (const R& r : restocks) {
            auto e = InventoryLedgerCompanion::insert(r.id, biz, r.listing, r.qty, "RESTOCK", now.addSecs(-3600 * r.hours));
            e.supplierId = QString::fromUtf8(r.supplier);
            if (r.staff) e.staffId = QString::fromUtf8(r.staff);
            if (r.cost > 0) e.unitCostPrice = r.cost;
            if (r.notes) e.notes = QString::fromUtf8(r.notes);
            ex.insert(db->inventoryLedger(), e);
        }
    });
    co_await std::move(fill);
}

// The suppliers tab of the business home, then `then` once it shows.
std::function<QCoro::Task<void>()> suppliersTab(bool filled, std::function<void()> then = {})
{
    return [=]() -> QCoro::Task<void> {
        auto data = useSuppliers(filled);
        co_await std::move(data);
        auto member = businessMember(QStringLiteral("ADMIN"), QStringLiteral("Ada Lovelace"), [then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("suppliers"));
            if (then)
                later(500, then);
        });
        auto open = member();
        co_await std::move(open);
    };
}

// Calls a function of the suppliers page with a supplier's record.
std::function<void()> onSuppliersView(const char* function, QString supplierId = {})
{
    return [function, supplierId] {
        QQuickItem* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("suppliersView"));
        auto* c = ServiceRegistry::instance().find<SuppliersController>();
        if (!view || !c)
            return;
        if (supplierId.isEmpty()) {
            QMetaObject::invokeMethod(view, function);
            return;
        }
        for (const LocalSupplier& s : c->suppliers())
            if (s.id == supplierId)
                QMetaObject::invokeMethod(view, function, Q_ARG(QVariant, SuppliersController::toMap(s)));
    };
}

// Opens the suppliers page's card of `supplierId`.
std::function<void()> expandSupplier(QString supplierId)
{
    return [supplierId] {
        if (QQuickItem* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("suppliersView")))
            QMetaObject::invokeMethod(view, "toggle", Q_ARG(QVariant, supplierId));
    };
}

// Pushes one of the restock pages over the suppliers tab; `fill` then acts
// on the restock form's controller.
std::function<void()> restockPage(QString page, QVariantMap properties,
                                  std::function<void(RestockFormController*)> fill = {})
{
    return [=] {
        startDetached(Navigator::instance()->pushPage(MyApp::pageOf(page), properties), QStringLiteral("Gallery"));
        if (fill) {
            later(400, [fill] {
                if (auto* c = ServiceRegistry::instance().find<RestockFormController>())
                    fill(c);
            });
        }
    };
}

// ---- the sales rep's referral catalogue and the wholesale portal

// The business home's figures for a sales rep with a referral code (or
// none), and the catalogue's global categories.
void repAnswers(FakeBackend& b, bool withCode)
{
    b.on("GET", "/api/business-orders/dashboard-stats", 200,
         withCode ? QByteArray("{\"status\":\"success\",\"data\":{\"business_currency\":\"NGN\","
                               "\"business_subdomain\":\"adas-shop\",\"affiliate_code\":\"ADA2026\"}}")
                  : QByteArray("{\"status\":\"success\",\"data\":{\"business_currency\":\"NGN\","
                               "\"business_subdomain\":\"adas-shop\"}}"));
    b.on("GET", "/api/business/memberships", 200,
         "[{\"business_id\":\"b-1\",\"name\":\"Ada's Shop\",\"role\":\"SALES_REP\",\"is_active\":true}]");
    b.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
}

// The wholesale portal of "Ada's Shop".
void wholesaleAnswers(FakeBackend& b)
{
    catalogueAnswers(b);
    b.on("GET", "/api/business/wholesale-portal", 200,
         "{\"status\":\"success\",\"data\":{\"subdomain\":\"adas-shop\",\"wholesale_token\":\"wk-7Q2M9X4T\","
         "\"wholesale_enabled\":true,\"wholesale_terms\":\"100% upfront payment. Valid for 7 days.\","
         "\"wholesale_min_order_amount\":5000000,\"business_name\":\"Ada's Shop\",\"currency_symbol\":\"\u20a6\","
         "\"default_currency\":\"NGN\"}}");
}

// Affiliate and wholesale prices on some of the catalogue's listings.
QCoro::Task<void> priceCatalogue()
{
    AppDatabase* db = ServiceRegistry::instance().find<AppDatabase>();
    auto prices = db->transaction([db](DatabaseExecutor& ex) {
        const struct { const char* id; double affiliate; double wholesale; } rows[] = {
            {"l1", 780000, 790000}, {"l2", 17200000, 17500000}, {"l5", 600000, 610000}, {"l7", 1000000, 1020000}};
        for (const auto& r : rows) {
            ListingsCompanion c;
            c.affiliatePrice = r.affiliate;
            c.wholesalePrice = r.wholesale;
            ex.update(db->listings(), LocalQueries::listingById(db->listings(), QString::fromLatin1(r.id)).where, c);
        }
    });
    co_await std::move(prices);
}

// The sales rep's inventory tab, then `then` on its page.
std::function<QCoro::Task<void>()> repTab(std::function<void(QQuickItem*)> then = {})
{
    return [=]() -> QCoro::Task<void> {
        auto catalogue = useCatalogue(true);
        co_await std::move(catalogue);
        auto prices = priceCatalogue();
        co_await std::move(prices);
        auto member = businessMember(QStringLiteral("SALES_REP"), QStringLiteral("Dayo Bello"), [then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("inventory"));
            if (then) {
                later(600, [then] {
                    if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("salesRepCatalogView")))
                        then(view);
                });
            }
        });
        auto open = member();
        co_await std::move(open);
    };
}

// Opens the promotion sheet of listing l1, and over it its QR dialog.
void repSheet(QQuickItem* view)
{
    QMetaObject::invokeMethod(view, "openSheet", Q_ARG(QVariant, QStringLiteral("l1")));
}
void repQr(QQuickItem* view)
{
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/SalesRepQrDialog.qml")),
                      {{"catalog", view->property("catalog")}, {"listingId", "l1"}});
}

// The inventory page's wholesale sheet, with the priced catalogue.
std::function<QCoro::Task<void>()> wholesaleSheet(std::function<void()> over = {})
{
    return [=]() -> QCoro::Task<void> {
        auto tab = inventoryTab(true, [over](InventoryController*) {
            if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("inventoryView")))
                QMetaObject::invokeMethod(view, "openWholesale");
            if (over)
                later(600, over);
        });
        auto open = tab();
        co_await std::move(open);
        auto prices = priceCatalogue();
        co_await std::move(prices);
    };
}

// The wholesale price list's first page, made by the PDF service from the
// priced catalogue and pictured by pdftoppm on the theme's page.
QString priceListPicturePath()
{
    static QTemporaryDir* dir = new QTemporaryDir();
    PictureSource::allowFolderForTests(dir->path());   // shown by the gallery's page
    return dir->filePath(QStringLiteral("pricelist-1.png"));
}
QCoro::Task<void> renderPriceListPicture()
{
    if (QFile::exists(priceListPicturePath()))
        co_return;
    WholesalePdfArgs a;
    a.portalToken = QStringLiteral("wk-7Q2M9X4T");
    a.businessName = QStringLiteral("Ada's Shop");
    a.categoryName = QStringLiteral("Groceries");
    a.currencySymbol = QStringLiteral("\u20a6");
    a.defaultCurrency = QStringLiteral("NGN");
    a.subdomain = QStringLiteral("adas-shop");
    a.terms = QStringLiteral("100% upfront payment. Valid for 7 days. Minimum 10 units.");
    const char* names[] = {"Ofada Rice 5kg bag, stone-free and hand-picked", "Golden Penny Semovita 10kg",
                           "Peak Milk Powder 400g", "Kings Vegetable Oil 1L", "Indomie Chicken 70g (carton of 40)",
                           "Dangote Sugar 500g", "Honeywell Flour 2kg", "Milo Refill 500g"};
    for (int i = 0; i < 8; ++i)
        a.items.append(WholesalePdfItem{QString::fromUtf8(names[i]), i % 2 ? std::optional<QString>() : QStringLiteral("Mama's Best"),
                                        i % 3 ? std::optional<QString>(QStringLiteral("MB-%1").arg(i)) : std::nullopt,
                                        QStringLiteral("60012%1").arg(i), 150000.0 * (i + 1) + 2550,
                                        i == 3 ? std::nullopt : std::optional<QByteArray>(GeneratedPictures::png(i))});
    const QByteArray pdf = WholesalePdfService::render(a);
    const QString pdfPath = QFileInfo(priceListPicturePath()).dir().filePath(QStringLiteral("pricelist.pdf"));
    QFile f(pdfPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size())
        co_return;
    f.close();
    QProcess::execute(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("90"), QStringLiteral("-f"),
                       QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), pdfPath,
                       QFileInfo(priceListPicturePath()).dir().filePath(QStringLiteral("pricelist"))});
}
QString priceListPicture()
{
    return QStringLiteral("import QtQuick\n"
                          "import Vendrova 1.0\n"
                          "Rectangle {\n"
                          "  color: AppColor.pageBackground\n"
                          "  Rectangle { anchors.centerIn: parent; width: picture.width + 2; height: picture.height + 2;\n"
                          "              color: \"transparent\"; border.color: AppColor.hint }\n"
                          "  Image { id: picture; anchors.centerIn: parent; cache: false; source: \"")
        + QUrl::fromLocalFile(priceListPicturePath()).toString() + QStringLiteral("\" }\n}\n");
}

// ---- the business settings page

// The business home's answers and the settings page's own.
void settingsAnswers(FakeBackend& b, const QByteArray& kycStatus)
{
    catalogueAnswers(b);
    b.on("GET", "/api/business/settings", 200,
         "{\"status\":\"success\",\"data\":{\"name\":\"Ada's Shop\",\"subdomain\":\"adas-shop\","
         "\"description\":\"Fresh groceries and household goods in Yaba, delivered the same day.\","
         "\"logo_url\":\"https://cdn.vendrova.test/adas-shop/logo.png\",\"default_currency\":\"NGN\","
         "\"fee_bearer\":\"CUSTOMER\",\"vat_percentage\":7.5,\"label_width_mm\":50,\"label_height_mm\":30,"
         "\"enable_vouchers\":true,\"voucher_profit_spend_amount\":10000,\"voucher_reward_amount\":250,"
         "\"voucher_max_usage_percentage\":50,\"operating_hours\":\"Mon - Sat: 8:00 AM - 8:00 PM\","
         "\"address\":\"14 Herbert Macaulay Way, Yaba, Lagos\",\"phone\":\"+234 803 555 0100\","
         "\"email\":\"hello@adas-shop.ng\",\"social_links\":{\"instagram\":\"https://instagram.com/adasshop\"}}}");
    b.on("GET", "/api/business/currencies", 200,
         "{\"status\":\"success\",\"data\":[{\"code\":\"NGN\",\"name\":\"Nigerian Naira\",\"symbol\":\"\u20a6\"},"
         "{\"code\":\"GHS\",\"name\":\"Ghanaian Cedi\",\"symbol\":\"GH\u20b5\"}]}");
    b.on("GET", "/api/kyc/status", 200,
         QByteArray("{\"status\":\"success\",\"data\":{\"kyc_status\":\"") + kycStatus + "\"}}");
    b.on("GET", "/api/locations", 200, "{\"status\":\"success\",\"data\":[]}");
}
void settingsAnswersUnverified(FakeBackend& b) { settingsAnswers(b, "UNVERIFIED"); }
void settingsAnswersVerified(FakeBackend& b) { settingsAnswers(b, "VERIFIED"); }
void settingsAnswersFailed(FakeBackend& b) { settingsAnswers(b, "FAILED"); }

// The settings tab of the business home on its tab `index`, then `then`.
std::function<QCoro::Task<void>()> settingsTab(int index, std::function<void()> then = {})
{
    return [=]() -> QCoro::Task<void> {
        auto catalogue = useCatalogue(false);
        co_await std::move(catalogue);
        PlatformChannels::messenger()->setHandler(
            QStringLiteral("printing"), [](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> result) {
                result->success(QVariantList{QVariantMap{{"url", "Thermal"}, {"name", "XPrinter XP-80C"}}});
            });
        auto member = businessMember(QStringLiteral("ADMIN"), QStringLiteral("Ada Lovelace"), [index, then] {
            if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
                home->navigateToTabKey(QStringLiteral("settings"));
            later(400, [index, then] {
                if (auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("businessSettingsView")))
                    view->setProperty("currentTab", index);
                if (then)
                    later(300, then);
            });
        });
        auto open = member();
        co_await std::move(open);
    };
}

// The failure list of "Sync Now" over the page: three refused changes and
// a refused sale (kept, without Discard), one held for another business and
// a failed pull.
void showSyncFailures()
{
    const QVariantList failures{
        QVariantMap{{"title", "Order Checkout (VN-20261214-ABC123)"}, {"targetTable", "marketplace_checkout"},
                    {"error", "Listing Ofada Rice 5kg is no longer sold"}, {"queueId", 10}},
        QVariantMap{{"title", "Business Settings"}, {"error", "Subdomain is already taken"}, {"queueId", 11}},
        QVariantMap{{"title", "Location (Lekki Phase 1 branch, by the roundabout)"},
                    {"error", "City does not belong to the chosen state"}, {"queueId", 12}},
        QVariantMap{{"title", "Product/Service (Ofada Rice 5kg)"}, {"error", "Server error (HTTP 500)"}, {"queueId", 13}}};
    const QVariantMap controller{{"syncFailures", failures}, {"heldSyncRows", 2}, {"pullError", "timeout"},
                                 {"discardingQueueId", 0}};
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/settings/SyncFailureDialog.qml")),
                      {{"objectName", "syncFailureDialog"}, {"controller", controller}});
}
// The question before a sign-out while two changes wait to be sent.
void showSignOutQuestion()
{
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/components/SignOutDialog.qml")),
                      {{"objectName", "signOutDialog"}, {"waitingCount", 2}});
}
void showDiscardConfirmation()
{
    MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/settings/DiscardChangeDialog.qml")),
                      {{"recordTitle", "Location (Lekki Phase 1 branch)"}});
}

// Opens the dialling-code dialog of the registration page just opened.
QCoro::Task<void> openDialCodeDialog()
{
    later(500, [] {
        if (QQuickItem* root = MyApp::root()) {
            if (auto* picker = root->findChild<QQuickItem*>(QStringLiteral("dialCodePicker")))
                QMetaObject::invokeMethod(picker, "openDialog");
        }
    });
    co_return;
}

// Fills the registration form, so the picture shows typed text and a
// chosen country.
QCoro::Task<void> fillRegistration()
{
    later(300, [] {
        if (auto* c = ServiceRegistry::instance().find<RegisterController>()) {
            c->firstNameController()->setText(QStringLiteral("Ada"));
            c->lastNameController()->setText(QStringLiteral("Lovelace"));
            c->emailController()->setText(QStringLiteral("ada@example.org"));
            c->phoneController()->setText(QStringLiteral("803 555 0100"));
            c->passwordController()->setText(QStringLiteral("secret"));
            c->selectCountry(QStringLiteral("NG"));
        }
    });
    co_return;
}

// The item named `name` in the visual tree below `root` (delegates of a
// list have no object parent, so findChild does not reach them).
QQuickItem* findVisualItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    const auto children = root->childItems();
    for (QQuickItem* child : children) {
        if (QQuickItem* found = findVisualItem(child, name))
            return found;
    }
    return nullptr;
}

// Turns the onboarding to its last slide, one slide at a time: the next
// turn starts once the slide shown has come to rest in the pager, and the
// picture is taken once the last one has.
bool onboardingOnLastSlide()
{
    auto* c = ServiceRegistry::instance().find<OnboardingController>();
    if (!c || !MyApp::root())
        return false;
    auto* pager = findVisualItem(MyApp::root(), QStringLiteral("onboardingPager"));
    auto* slide = findVisualItem(pager, QStringLiteral("onboardingSlide%1").arg(c->currentPage()));
    if (!pager || !slide || pager->property("moving").toBool())
        return false;
    if (std::abs(slide->mapToItem(pager, QPointF(0, 0)).x()) > 0.5)
        return false;
    if (!c->isLastPage()) {
        c->showNextSlide();
        return false;
    }
    return true;
}

// The searchable picker on its own: two fields (one with a choice, one
// without entries), and its sheet open over the window when `open` is set.
QString searchablePicker(bool open)
{
    return QStringLiteral(
               "import QtQuick\n"
               "import Vendrova 1.0\n"
               "import \"qrc:/components\"\n"
               "Rectangle {\n"
               "  id: scene\n"
               "  color: AppColor.pageBackground\n"
               "  Component { id: badge; Rectangle { width: 30; height: 30; radius: 15; color: AppColor.primary\n"
               "    AppLabel { anchors.centerIn: parent; text: '$'; color: 'white'; font.bold: true } } }\n"
               "  property var entries: [ { id: 'USD', name: 'US Dollar', subtitle: 'United States', leading: badge },\n"
               "             { id: 'NGN', name: 'Nigerian Naira', subtitle: 'Nigeria' },\n"
               "             { id: 'GHS', name: 'Ghanaian Cedi', subtitle: 'Ghana' },\n"
               "             { id: 'KES', name: 'Kenyan Shilling', subtitle: 'Kenya' },\n"
               "             { id: 'EUR', name: 'Euro' } ]\n"
               "  SearchableDropdownField {\n"
               "    x: 24; y: 24; width: Math.min(parent.width - 48, 420)\n"
               "    label: 'Currency'; hint: 'Choose a currency'; value: 'NGN'; items: scene.entries\n"
               "  }\n"
               "  SearchableDropdownField {\n"
               "    x: 24; y: 120; width: Math.min(parent.width - 48, 420)\n"
               "    label: 'Supplier'; hint: 'Choose a supplier'; items: []\n"
               "  }\n"
               "  SearchableBottomSheet { id: sheet; label: 'Currency'; items: scene.entries; selectedId: 'NGN' }\n"
               "  Timer { interval: 100; running: %1; onTriggered: sheet.open() }\n"
               "}\n")
        .arg(open ? QStringLiteral("true") : QStringLiteral("false"));
}

// The local pages the embedded web pages show.
const QByteArray kTermsPage =
    "<html><head><title>Terms</title><style>body{font-family:sans-serif;margin:24px;line-height:1.5;color:#222}"
    "h1{color:#35a79c}</style></head><body><h1>Terms of Service</h1>"
    "<p>These terms govern your use of the Vendrova marketplace and its desktop client.</p>"
    "<h2>1. Accounts</h2><p>You are responsible for the activity on your account and for keeping your "
    "password safe.</p><h2>2. Orders and payments</h2><p>Payments are processed by our payment partners; "
    "funds are released to sellers after delivery.</p></body></html>";
const QByteArray kGatewayPage =
    "<html><head><title>Pay</title><style>body{font-family:sans-serif;background:#f4f6fb;margin:0}"
    ".card{max-width:380px;margin:40px auto;background:#fff;border-radius:12px;padding:24px;"
    "box-shadow:0 2px 12px rgba(0,0,0,.12)}label{display:block;color:#555;margin-top:12px;font-size:13px}"
    ".f{border:1px solid #ccd;border-radius:6px;padding:10px;margin-top:4px;color:#999}"
    "button{margin-top:20px;width:100%;padding:12px;border:0;border-radius:6px;background:#2f65f6;color:#fff;"
    "font-size:15px}</style></head><body><div class='card'><h2>Pay NGN 12,500.00</h2>"
    "<label>Card number</label><div class='f'>0000 0000 0000 0000</div><label>Expiry</label>"
    "<div class='f'>MM / YY</div><button>Pay now</button></div></body></html>";

bool webPageLoaded()
{
    for (const char* name : {"CustomWebviewController", "PaymentWebviewController"}) {
        QObject* controller = ServiceRegistry::instance().findByName(QString::fromLatin1(name), {});
        if (controller && !controller->property("isLoading").toBool())
            return true;
    }
    return false;
}

// The web page and the payment page, loading and loaded.
QList<GalleryCase> webPageCases()
{
    const auto pages = [](std::chrono::milliseconds delay) {
        return [delay](FakeBackend& b) {
            b.on("GET", "/terms", [delay](const RecordedRequest&) {
                FakeResponse r = FakeResponse::html(kTermsPage);
                r.delay = delay;
                return r;
            });
            b.on("GET", "/pay", [delay](const RecordedRequest&) {
                FakeResponse r = FakeResponse::html(kGatewayPage);
                r.delay = delay;
                return r;
            });
        };
    };
    const auto webPage = [](const QString& origin) {
        return QVariantMap{{"url", origin + "/terms"}, {"title", "Terms of Service"}};
    };
    const auto paymentPage = [](const QString& origin) {
        return QVariantMap{{"paymentLink", origin + "/pay"}, {"title", "Checkout Payment"},
                           {"callbackUrl", "/checkout/verify"}};
    };
    const QString origin = galleryBackendOrigin();
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(1200, 800), QSize(450, 800)}) {
        const QString suffix = size.width() < 600 ? QStringLiteral("-narrow") : QString();
        GalleryCase loaded{{}, {}, size, pages(std::chrono::milliseconds(0)), {}, 800, "web-page" + suffix};
        loaded.page = CustomWebviewActivity::page();
        loaded.pageProperties = webPage(origin);
        loaded.ready = webPageLoaded;
        loaded.webEngine = true;
        cases << loaded;
        GalleryCase loading{{}, {}, size, pages(std::chrono::milliseconds(6000)), {}, 1200, "web-page-loading" + suffix};
        loading.page = CustomWebviewActivity::page();
        loading.pageProperties = webPage(origin);
        loading.webEngine = true;
        cases << loading;
        GalleryCase paying{{}, {}, size, pages(std::chrono::milliseconds(0)), {}, 800, "payment-page" + suffix};
        paying.page = PaymentWebviewActivity::page();
        paying.pageProperties = paymentPage(origin);
        paying.ready = webPageLoaded;
        paying.webEngine = true;
        cases << paying;
        GalleryCase payLoading{{}, {}, size, pages(std::chrono::milliseconds(6000)), {}, 1200,
                               "payment-page-loading" + suffix};
        payLoading.page = PaymentWebviewActivity::page();
        payLoading.pageProperties = paymentPage(origin);
        payLoading.webEngine = true;
        cases << payLoading;
    }
    // Nothing answers at the address.
    GalleryCase failed{{}, {}, {1200, 800}, {}, {}, 600, "web-page-error"};
    failed.page = CustomWebviewActivity::page();
    failed.pageProperties = QVariantMap{{"url", "http://127.0.0.1:9/terms"}, {"title", "Terms of Service"}};
    failed.ready = [] {
        QObject* controller = ServiceRegistry::instance().findByName(QStringLiteral("CustomWebviewController"), {});
        return controller && !controller->property("errorText").toString().isEmpty();
    };
    failed.webEngine = true;
    cases << failed;
    return cases;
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
    later(500, [] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/marketplace/LocationFilterBottomSheet.qml")));
    });
}

// The purchase road: a shop of two businesses, a cart filled from it, and
// the checkout's fees from the fake backend's purchase routes.
ShopBackend& galleryShop()
{
    static ShopBackend* shop = [] {
        auto* s = new ShopBackend();
        s->addListing({"lst-clean", "Deep home cleaning", "biz-spark", "SparkleCo Cleaning", 2500000,
                       {{"Basic", 2500000}, {"Premium", 4500000}}});
        s->addListing({"lst-rice", "Ofada rice 5kg (stone-free, family size)", "biz-mama", "Mama Put Provisions", 1250000, {}});
        s->addListing({"lst-oil", "Groundnut oil 5L", "biz-mama", "Mama Put Provisions", 980000, {}});
        return s;
    }();
    return *shop;
}

void shopFixture(FakeBackend& b)
{
    galleryShop().install(b);
}

QVariantMap shopRecord(const QString& id, const QString& package = {})
{
    QVariantMap m = galleryShop().listingRecord(id).toVariantMap();
    if (!package.isEmpty()) {
        m["selected_package_name"] = package;
        for (const QVariant& p : m.value("packages").toList())
            if (p.toMap().value("name").toString() == package)
                m["selling_price"] = p.toMap().value("price");
    }
    return m;
}

QCoro::Task<void> fillGalleryCart()
{
    CartService* cart = CartService::instance();
    cart->clearCart();
    cart->addToCart(shopRecord("lst-clean", "Basic"));
    cart->addToCart(shopRecord("lst-clean", "Premium"));
    cart->addToCart(shopRecord("lst-rice"));
    cart->addToCart(shopRecord("lst-rice"));
    cart->addToCart(shopRecord("lst-oil"));
    Snackbar::instance()->dismiss();
    SessionManager::setUserCurrency(QStringLiteral("NGN"));
    co_return;
}

// The cart, and the checkout's fee breakdown opened once the page shows.
QCoro::Task<void> fillGalleryCartWithBreakdownOpen()
{
    co_await fillGalleryCart();
    later(900, [] {
        if (auto* page = findVisualItem(MyApp::root(), QStringLiteral("marketplaceCheckoutActivity")))
            page->setProperty("breakdownOpen", true);
    });
}

QCoro::Task<void> emptyGalleryCart()
{
    CartService::instance()->clearCart();
    co_return;
}

bool checkoutFeesShown()
{
    auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
    return checkout && !checkout->isCalculating() && checkout->totalAmount() > 0
        && !checkout->supportedCurrencies().isEmpty();
}

// The success dialog over the emptied checkout, as the placement answered.
QCoro::Task<void> openCheckoutSuccess()
{
    CartService::instance()->clearCart();
    later(500, [] {
        const QVariantMap data{
            {"order_id", "3f1c2a9e-7b44-4c1e-9d0a-5e2b8c7d6f10"},
            {"total_amount", 10176875},
            {"checkout_currency", "NGN"},
            {"sub_orders", QVariantList{
                QVariantMap{{"id", "a81bc81b-dead-4e5d-abff-90865d1e13b1"}, {"business_name", "SparkleCo Cleaning"},
                            {"total_amount", 7445625}, {"status", "PAID"}, {"business_currency", "NGN"}},
                QVariantMap{{"id", "c0ffee00-1234-4abc-8def-0123456789ab"}, {"business_name", "Mama Put Provisions"},
                            {"total_amount", 2731250}, {"status", "PAID"}, {"business_currency", "NGN"}}}}};
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/marketplace/CheckoutSuccessDialog.qml")),
                          {{"data", data}, {"checkoutCurrency", "NGN"}});
    });
    co_return;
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
    return GeneratedPictures::encode(image);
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
    b.on("GET", "/api/marketplace/business/search", 200, Fixtures::load(QStringLiteral("business_search")).replace(cdn, local));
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

// The home of a visitor whose cart holds four lines (one of two units).
QCoro::Task<void> homeWithCart()
{
    co_await signedOut();
    co_await fillGalleryCart();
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
        later(700, step);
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
    later(400, [] {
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

// The filter sheet with its country picker's searchable list open.
void openHomeSheetPicker()
{
    openHomeSheet();
    later(900, [] {
        for (QQuickItem* item : MyApp::root()->window()->contentItem()->findChildren<QQuickItem*>()) {
            if (item->objectName() == QLatin1String("countryPicker")) {
                QMetaObject::invokeMethod(item, "open");
                return;
            }
        }
    });
}

// The catalogue of the purchase pages: listings with pictures, a store, a
// category with subcategories held by the home, and some favourites.
void purchaseFixture(FakeBackend& b)
{
    GeneratedPictures::serve(b);
    CatalogueBackend catalogue(b, 24);
    catalogue.addPictures();
    catalogue.setFavorites({"L1", "L2", "L3", "L5", "L6", "L9"});
    b.on("GET", "/api/marketplace/featured-ads", 200, R"({"status":"success","data":[]})");
    b.on("GET", "/api/marketplace/global-categories", 200,
         R"({"status":"success","data":[{"id":"gc-1","name":"Food and Groceries","subcategories":[{"id":"gs-1","name":"Grains"},{"id":"gs-2","name":"Oils"},{"id":"gs-3","name":"Snacks"}]}]})");
    b.on("GET", "/api/geo/detect-ip", 404, R"({"status":"error"})");
}

// Signed in or out, then (700 ms after the page built) a dialog of the
// listing page "L5" with the page's controller.
std::function<QCoro::Task<void>()> listingDialog(bool signIn, QString url, QVariantMap properties)
{
    return afterOpen(signIn, [url, properties] {
        QVariantMap props = properties;
        if (auto* c = ServiceRegistry::instance().find<MarketplaceListingDetailController>(QStringLiteral("L5"))) {
            props.insert(QStringLiteral("controller"), QVariant::fromValue<QObject*>(c));
            const QVariantMap listing = c->listing();
            if (!props.contains(QStringLiteral("imageUrls")))
                props.insert(QStringLiteral("packages"), listing.value(QStringLiteral("packages")));
            props.insert(QStringLiteral("reviews"), listing.value(QStringLiteral("reviews")));
            if (props.contains(QStringLiteral("imageUrls")))
                props.insert(QStringLiteral("imageUrls"), c->mediaUrls());
        }
        MyApp::showDialog(QUrl(url), props);
    });
}

// ---- quotes, sales reps and payouts

// The business's quote requests: "data" (every state), "empty" or "error".
void quotesAnswers(FakeBackend& b, const QString& state)
{
    businessAnswers(b);
    QByteArray body = "{\"status\":\"success\",\"data\":[]}";
    int status = 200;
    if (state == QLatin1String("error")) {
        status = 503;
        body = "{\"status\":\"error\",\"message\":\"The quotes service is unavailable. Try again shortly.\"}";
    } else if (state == QLatin1String("data")) {
        body = "{\"status\":\"success\",\"data\":["
               "{\"id\":\"q-1\",\"status\":\"PENDING\",\"listing_name\":\"Three-tier wedding cake\","
               "\"customer_name\":\"Chioma Eze\",\"customer_notes\":\"White icing with gold leaf, 150 guests, "
               "delivered to Ikoyi on Saturday morning.\",\"created_at\":\"2026-03-04T10:00:00Z\",\"currency\":\"NGN\"},"
               "{\"id\":\"q-2\",\"status\":\"REPLIED\",\"listing_name\":\"Office lunch catering\","
               "\"customer_name\":\"Tunde Bakare\",\"quoted_price\":18500000,\"seller_reply\":\"Includes delivery "
               "and serving staff.\",\"created_at\":\"2026-03-02T09:15:00Z\",\"currency\":\"NGN\"},"
               "{\"id\":\"q-3\",\"status\":\"ACCEPTED\",\"listing_name\":\"Gift hampers (20)\","
               "\"customer_name\":\"Ngozi Obi\",\"quoted_price_cents\":4250000,\"created_at\":\"2026-02-27T14:00:00Z\"},"
               "{\"id\":\"q-4\",\"status\":\"PRICE_QUOTED\",\"customer_name\":\"Emeka Umeh\",\"quoted_price\":270000,"
               "\"request_message\":\"Custom logo print on 50 mugs\",\"created_at\":\"2026-02-25T08:00:00Z\"},"
               "{\"id\":\"q-5\",\"status\":\"REJECTED\",\"listing_name\":\"International shipping\","
               "\"customer_name\":\"Funke Ade\",\"notes\":\"Can you deliver to London?\","
               "\"created_at\":\"2026-02-20T16:45:00Z\"}]}";
    }
    b.on("GET", "/api/quotes/business", status, body);
}

// The business's sales reps: "data", "empty" or "error".
void salesRepsAnswers(FakeBackend& b, const QString& state)
{
    businessAnswers(b);
    QByteArray body = "{\"status\":\"success\",\"data\":[]}";
    int status = 200;
    if (state == QLatin1String("error")) {
        status = 200;
        body = "{\"status\":\"error\",\"message\":\"Sales reps could not be loaded. Try again shortly.\"}";
    } else if (state == QLatin1String("data")) {
        body = "{\"status\":\"success\",\"currency\":\"NGN\",\"data\":["
               "{\"id\":\"r-1\",\"user_name\":\"Dayo Bello\",\"user_email\":\"dayo@vendrova.test\","
               "\"affiliate_code\":\"DAYO10\",\"unpaid_commission\":1234550,\"is_active\":true},"
               "{\"id\":\"r-2\",\"user_name\":\"Halima Musa\",\"user_email\":\"halima@vendrova.test\","
               "\"affiliate_code\":\"HALIMA5\",\"unpaid_commission\":0,\"is_active\":true},"
               "{\"id\":\"r-3\",\"user_name\":\"segun alabi\",\"unpaid_commission\":45000,\"is_active\":false}]}";
    }
    b.on("GET", "/api/staff/sales-reps", status, body);
}

// The Revenue tab's answers with the payout bank accounts `banks` ("none",
// "pending", "verified"), the bank sheets' look-ups and a rep's permit PIN
// (opened with billingTab, below).
void bankAnswers(FakeBackend& b, const QString& banks, qint64 balance = 1250075)
{
    businessAnswers(b);
    b.on("GET", "/api/business-orders/dashboard-stats", 200,
         "{\"status\":\"success\",\"data\":{\"business_currency\":\"NGN\",\"affiliate_code\":\"ADA-REP-07\","
         "\"staff_id\":\"s-9\"}}");
    b.on("GET", "/api/payments/wallet/list", 200,
         QStringLiteral("{\"status\":\"success\",\"data\":[{\"id\":\"w-ngn\",\"currency\":\"NGN\",\"balance_cents\":%1}]}")
             .arg(balance)
             .toUtf8());
    b.on("GET", "/api/payments/wallet/transactions", 200,
         "{\"status\":\"success\",\"data\":[{\"is_credit\":true,\"amount_cents\":150000,\"description\":\"Referral "
         "commission: Premium Parboiled Rice 50kg\",\"created_at\":\"2026-03-05T14:07:00Z\"},"
         "{\"type\":\"DEBIT\",\"amount_cents\":2500,\"description\":\"Payout\",\"created_at\":\"2026-03-04T09:00:00Z\"}]}");
    QByteArray list = "[]";
    if (banks == QLatin1String("pending"))
        list = "[{\"id\":\"ba-1\",\"status\":\"PENDING\",\"bank_name\":\"Guaranty Trust Bank\",\"account_number\":"
               "\"0123456789\",\"account_name\":\"ADA'S CORNER STORE LTD\",\"currency\":\"NGN\",\"country\":\"NG\","
               "\"bank_code\":\"058\"}]";
    else if (banks == QLatin1String("verified"))
        list = "[{\"id\":\"ba-2\",\"status\":\"VERIFIED\",\"is_verified\":true,\"bank_name\":\"Barclays\",\"account_number\":"
               "\"GB29NWBK60161331926819\",\"account_name\":\"Ada Lovelace\",\"currency\":\"NGN\",\"country\":\"GB\","
               "\"bank_code\":\"BARCGB22\",\"routing_code\":\"20-00-00\",\"swift_code\":\"BARCGB22\","
               "\"beneficiary_address\":\"1 Churchill Place, London\"}]";
    b.on("GET", "/api/payments/banks", 200, "{\"status\":\"success\",\"data\":" + list + "}");
    b.on("GET", "/api/payments/withdrawals", 200, "{\"status\":\"success\",\"data\":[]}");
    b.on("GET", "/api/business/currencies", 200, "{\"status\":\"success\",\"data\":[{\"code\":\"NGN\"}]}");
    b.on("GET", "/api/kyc/status", 200, "{\"status\":\"success\",\"data\":{\"user_kyc_status\":\"VERIFIED\"}}");
    b.on("GET", "/api/payments/banks/supported-countries", 200,
         "{\"status\":\"success\",\"data\":[{\"code\":\"NG\",\"name\":\"Nigeria\",\"currency\":\"NGN\"},"
         "{\"code\":\"GB\",\"name\":\"United Kingdom\",\"currency\":\"GBP\"},"
         "{\"code\":\"US\",\"name\":\"United States\",\"currency\":\"USD\"}]}");
    b.on("GET", "/api/payments/banks/supported-list", [](const RecordedRequest& r) {
        return FakeResponse::json(
            r.query.value("country") == QLatin1String("GB")
                ? QByteArray("{\"status\":\"success\",\"data\":[{\"code\":\"BARCGB22\",\"name\":\"Barclays\"},"
                             "{\"code\":\"MIDLGB22\",\"name\":\"HSBC UK\"}]}")
                : QByteArray("{\"status\":\"success\",\"data\":[{\"code\":\"044\",\"name\":\"Access Bank\"},"
                             "{\"code\":\"058\",\"name\":\"Guaranty Trust Bank\"}]}"));
    });
    b.on("POST", "/api/staff/s-9/permit-code", 200, "{\"status\":\"success\",\"code\":\"482913\"}");
}

// A sheet of the bank section: the add/modify sheet (for the account shown
// when `modify`) or the verify sheet.
std::function<void()> bankSheet(QString which)
{
    return [which] {
        auto* section = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("bankAccountSection"));
        if (!section)
            return;
        if (which == QLatin1String("verify"))
            QMetaObject::invokeMethod(section, "openVerifySheet", Q_ARG(QVariant, QStringLiteral("ba-1")));
        else
            QMetaObject::invokeMethod(section, "openAccountSheet",
                                      Q_ARG(QVariant, which == QLatin1String("modify") ? section->property("account")
                                                                                      : QVariant()));
    };
}

// The sales rep's permit PIN requested.
std::function<void()> permitShown()
{
    return [] {
        if (auto* c = ServiceRegistry::instance().find<PaymentsController>())
            c->permit()->requestPermit(double(c->balanceCents()));
    };
}

// The tab `key` of an administrator's business home, then `then`.
std::function<QCoro::Task<void>()> businessTab(QString key, std::function<void()> then = {})
{
    return businessMember(QStringLiteral("ADMIN"), QStringLiteral("Ada Lovelace"), [key, then] {
        if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
            home->navigateToTabKey(key);
        if (then)
            later(700, then);
    });
}

// ---- the Revenue tab

// The business wallet in NGN with its activity and a verified account
// ("data"), no wallet and nothing else ("empty"), or every load failing
// ("error").
void billingAnswers(FakeBackend& b, const QString& state)
{
    businessAnswers(b);
    const auto answer = [&b](const char* path, int status, const QByteArray& body) {
        b.on("GET", QString::fromLatin1(path), status, body);
    };
    const QByteArray empty = "{\"status\":\"success\",\"data\":[]}";
    if (state == QLatin1String("error")) {
        const QByteArray down = "{\"status\":\"error\",\"message\":\"Service unavailable\"}";
        for (const char* path : {"/api/payments/wallet/list", "/api/payments/wallet/transactions", "/api/payments/banks",
                                 "/api/payments/withdrawals"})
            answer(path, 503, down);
    } else if (state == QLatin1String("empty")) {
        for (const char* path : {"/api/payments/wallet/list", "/api/payments/wallet/transactions", "/api/payments/banks",
                                 "/api/payments/withdrawals"})
            answer(path, 200, empty);
    } else {
        answer("/api/payments/wallet/list", 200,
               "{\"status\":\"success\",\"data\":[{\"id\":\"w-1\",\"currency\":\"NGN\",\"balance_cents\":1254050}]}");
        answer("/api/payments/wallet/transactions", 200,
               "{\"status\":\"success\",\"data\":["
               "{\"is_credit\":true,\"amount_cents\":4850000,\"description\":\"Sale payout: order #1042\",\"created_at\":\"2025-03-05T14:07:00Z\"},"
               "{\"type\":\"DEBIT\",\"amount_cents\":2500000,\"description\":\"Withdrawal to bank\",\"created_at\":\"2025-03-04T09:30:00Z\"},"
               "{\"type\":\"CREDIT\",\"amount_cents\":\"129995\",\"description\":\"Sale payout: order #1038 with a description long enough to be cut short on a narrow window\",\"created_at\":\"2025-03-02T18:45:00Z\"},"
               "{\"is_credit\":false,\"amount_cents\":5000},"
               "{\"is_credit\":false,\"amount_cents\":0,\"description\":\"Wallet opened\",\"created_at\":\"2025-02-20T08:00:00Z\"}]}");
        answer("/api/payments/banks", 200,
               "{\"status\":\"success\",\"data\":[{\"id\":\"bk-1\",\"currency\":\"NGN\",\"bank_name\":\"GTBank\","
               "\"account_number\":\"0123456789\",\"account_name\":\"Ada's Shop Ltd\",\"is_verified\":true}]}");
        answer("/api/payments/withdrawals", 200, empty);
    }
    answer("/api/business/currencies", 200, "{\"status\":\"success\",\"data\":[{\"code\":\"NGN\"}]}");
    answer("/api/kyc/status", 200, "{\"status\":\"success\",\"data\":{\"user_kyc_status\":\"VERIFIED\"}}");
    b.on("GET", "/api/payments/withdrawals/fee", [](const RecordedRequest& r) {
        const qint64 amount = r.query.value(QStringLiteral("amount_cents")).toLongLong();
        return FakeResponse::json(QStringLiteral("{\"status\":\"success\",\"data\":{\"transfer_fee_cents\":%1}}")
                                      .arg(std::clamp<qint64>(amount * 15 / 1000, 100, 5000))
                                      .toUtf8());
    });
}

// The Revenue tab of a member in `role`, then `then`.
std::function<QCoro::Task<void>()> billingTab(QString role, std::function<void()> then = {})
{
    return businessMember(role, QStringLiteral("Ada Lovelace"), [then] {
        if (auto* home = ServiceRegistry::instance().find<BusinessHomeController>())
            home->navigateToTabKey(QStringLiteral("billing"));
        if (then)
            later(900, then);
    });
}

// The withdrawal sheet as Withdraw opens it, with `amount` typed, and
// Submit pressed when `submit`.
std::function<void()> withdrawalSheet(QString amount, bool submit)
{
    return [amount, submit] {
        auto* view = MyApp::root() ? MyApp::root()->findChild<QQuickItem*>(QStringLiteral("billingWalletView")) : nullptr;
        if (!view)
            return;
        QMetaObject::invokeMethod(view, "withdraw");
        // The case may end first: the timers go with what they look at.
        later(400, view, [view, amount, submit] {
            QQuickItem* top = view->window() ? view->window()->contentItem() : nullptr;
            auto* field = top ? top->findChild<QQuickItem*>(QStringLiteral("withdrawalAmount")) : nullptr;
            if (!field)
                return;
            field->setProperty("text", amount);
            if (submit) {
                later(600, top, [top] {
                    if (auto* button = top->findChild<QQuickItem*>(QStringLiteral("withdrawalSubmit")))
                        QMetaObject::invokeMethod(button, "clicked");
                });
            }
        });
    };
}

// A dialog of the quotes page over it, for the first request.
std::function<void()> quotesDialog(QString file)
{
    return [file] {
        auto* c = ServiceRegistry::instance().find<QuotesController>();
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/quotes/") + file),
                          {{"controller", QVariant::fromValue<QObject*>(c)}, {"quoteId", "q-1"}, {"currency", "NGN"}});
    };
}

// The payout of the first rep: its method dialog (as "Pay" opens it), or
// the code dialog of a cash payout.
std::function<void()> payoutStep(bool code)
{
    return [code] {
        auto* c = ServiceRegistry::instance().find<SalesRepsController>();
        auto* view = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("salesRepsView"));
        if (!c || !view)
            return;
        if (!code) {
            QMetaObject::invokeMethod(view, "pay", Q_ARG(QVariant, QStringLiteral("r-1")));
        } else if (c->beginPayout(QStringLiteral("r-1"))) {
            c->chooseManual();
        }
    };
}

// A wallet payout of the first rep whose code request is on its way: the
// card shows its progress, every "Pay" waits.
std::function<void()> payoutInProgress()
{
    return [] {
        auto* c = ServiceRegistry::instance().find<SalesRepsController>();
        if (c && c->beginPayout(QStringLiteral("r-1")))
            c->chooseWallet();
    };
}

// The customer's order pages and the dispute pages: the order detail
// loaded, failed and without an id; the evidence pages empty and with one
// item of each kind; the timeline with every kind of event.
namespace orderpages {

const char* const kOrder = R"({"status":"success","data":{"id":"ord-1","order_num":"ORD-2025-0042","status":"PAID",
 "checkout_currency":"NGN","total_amount":2486550,"created_at":"2025-03-05T15:07:00Z","sub_orders":[
 {"id":"so-1","order_id":"ord-1","order_num":"SO-0042-A","business_name":"Ada’s Corner Store","status":"SHIPPED",
  "subtotal":2250000,"business_vat":168750,"service_fee":45000,"payment_gateway_fee":12800,"total_amount":2476550,
  "items":[{"listing_name":"Premium Parboiled Rice 50kg","unit_price_at_sale":1500000,"line_total":1500000,"quantity":1,"media_url":"BACKEND/pictures/1.png"},
           {"listing_name":"Groundnut Oil 5L","unit_price_at_sale":375000,"line_total":750000,"quantity":2}]},
 {"id":"so-2","order_id":"ord-1","business_name":"Accra Fresh Mart","business_currency":"GHS","status":"PENDING_REVIEW",
  "total_amount":10000,"items":[{"listing_name":"Fresh Yam","unit_price_at_sale":10000,"line_total":10000,"media_url":"BACKEND/pictures/4.png"}]}]}})";

void orderFixture(FakeBackend& b)
{
    GeneratedPictures::serve(b);
    QByteArray body(kOrder);
    body.replace("BACKEND", galleryBackendOrigin().toUtf8());
    b.on("GET", "/api/marketplace/my-orders/ord-1", 200, body);
    b.on("GET", "/api/marketplace/my-orders/ord-gone", 404, R"({"status":"error","message":"Order not found"})");
}

// One item of each kind on the evidence page, the picture a real file in
// the media folder.
bool withEvidence()
{
    DisputeEvidenceController* c = ServiceRegistry::instance().find<DisputeInitiationController>();
    if (!c)
        c = ServiceRegistry::instance().find<BusinessDisputeResponseController>();
    if (!c)
        return false;
    if (c->items().isEmpty()) {
        QDir().mkpath(MediaUploadMap::mediaFolder());
        const QString picture = QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("gallery-evidence.png"));
        QFile out(picture);
        if (out.open(QIODevice::WriteOnly))
            out.write(GeneratedPictures::png(3, 120, 120));
        out.close();
        c->setText(QStringLiteral("The second bag was torn."));
        c->addTextEvidence();
        c->setText(QStringLiteral("The courier left the parcel in the rain and the rice inside was wet when I opened it."));
        c->addTextEvidence();
        c->addFile(QStringLiteral("image"), picture);
        c->addFile(QStringLiteral("pdf"), QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("receipt.pdf")));
        c->addFile(QStringLiteral("video"), QDir(MediaUploadMap::mediaFolder()).filePath(QStringLiteral("unboxing.mp4")));
    }
    return true;
}

QString timelineWidget()
{
    return QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import "qrc:/components"
Flickable {
    contentHeight: t.implicitHeight + 32
    SubOrderTimelineWidget {
        id: t
        x: 16; y: 16
        width: parent.width - 32
        events: [
            { event_type: "DISPUTE_AI_DECISION", actor_type: "AI", actor_name: "Vendrova Arbitration Engine",
              description: "Evidence from both parties reviewed.", created_at: new Date(Date.now() - 3600000).toISOString(),
              metadata: { reasoning: "The photos show the bag torn at the seam before delivery.", winner: "BUYER" } },
            { event_type: "DISPUTE_EVIDENCE_SUBMITTED", actor_type: "SELLER", actor_name: "Ada’s Corner Store",
              description: "The seller uploaded 2 files.", created_at: new Date(Date.now() - 86400000).toISOString() },
            { event_type: "DISPUTE_OPENED", actor_type: "BUYER", description: "Item arrived damaged.", created_at: "2025-03-06T09:12:00Z" },
            { event_type: "EXTENSION_2_ACCEPTED", actor_type: "SELLER", description: "Extended by 3 days.", created_at: "2025-03-05T18:40:00Z" },
            { event_type: "ORDER_SHIPPED", actor_type: "SELLER", description: "Handed to the courier.", created_at: "2025-03-05T15:07:00Z" },
            { event_type: "parcel_scanned_at_hub", actor_type: "seller", description: "Unknown type: the look of the seller.", created_at: "2025-03-05T12:00:00Z" },
            { event_type: "ORDER_PAID", description: "Paid by card.", created_at: "2025-03-04T10:00:00Z" },
            { event_type: "ORDER_PLACED", actor_type: "BUYER", description: "Order placed.", created_at: "2025-03-04T09:58:00Z" }
        ]
    }
}
)");
}

} // namespace orderpages

QList<GalleryCase> orderPageCases()
{
    using namespace orderpages;
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(450, 800), QSize(1200, 800)}) {
        const QString w = QString::number(size.width());
        cases << GalleryCase{"/customer-order-detail", {{"order_id", "ord-1"}}, size, orderFixture, signedIn, 1200,
                             "order-detail-" + w}
              << GalleryCase{"/customer-order-detail", {{"order_id", "ord-gone"}}, size, orderFixture, signedIn, 800,
                             "order-detail-failed-" + w}
              << GalleryCase{"/dispute-initiation", {{"sub_order_id", "so-1"}}, size, {}, signedIn, 600,
                             "dispute-initiation-" + w}
              << GalleryCase{"/dispute-initiation", {{"sub_order_id", "so-1"}, {"dispute_id", "d-1"}}, size, {}, signedIn,
                             800, "dispute-evidence-items-" + w, {}, {}, {}, withEvidence}
              << GalleryCase{"/business-dispute-response", {{"dispute_id", "d-1"}}, size, {}, signedIn, 800,
                             "business-dispute-response-" + w, {}, {}, {}, withEvidence}
              << GalleryCase{{}, {}, QSize(size.width(), 1400), {}, {}, 600, "sub-order-timeline-" + w, timelineWidget()};
    }
    cases << GalleryCase{"/customer-order-detail", {}, {450, 800}, {}, signedIn, 600, "order-detail-invalid-450"};
    return cases;
}

// The customer's sub-order page in each state that changes its layout:
// every status, the countdown bands, every dispute stage.
QVariantMap galleryRecord(const QString& status, const QVariantMap& more = {})
{
    const auto at = [](qint64 hours) { return QDateTime::currentDateTimeUtc().addSecs(hours * 3600).toString(Qt::ISODate); };
    QVariantMap r{{"id", "so-g1"},
                  {"order_num", "SO-0042-A"},
                  {"status", status},
                  {"business_id", "b-1"},
                  {"business_name", "Ada’s Corner Store"},
                  {"business_currency", "NGN"},
                  {"subtotal", 2250000},
                  {"business_vat", 168750},
                  {"service_fee", 45000},
                  {"total_amount", 2463750},
                  {"delivery_pin", "4821"},
                  {"created_at", at(-30)},
                  {"auto_confirm_at", at(100)},
                  {"items", QVariantList{QVariantMap{{"listing_id", "L1"}, {"listing_name", "Premium Parboiled Rice 50kg"},
                                                     {"unit_price_at_sale", 1500000}, {"line_total", 1500000}, {"quantity", 1},
                                                     {"media_url", galleryBackendOrigin() + "/pictures/1.png"}},
                                         QVariantMap{{"listing_id", "L7"}, {"listing_name", "Kitchen tiling (custom quote)"},
                                                     {"unit_price_at_sale", 750000}, {"line_total", 750000}, {"quantity", 1},
                                                     {"reviewed", true},
                                                     {"quote_details", QVariantMap{{"customer_notes", "Tile the 3 x 4 m kitchen floor."},
                                                                                   {"seller_reply", "Tiles and grout included; two days on site."}}}}}}};
    for (auto it = more.begin(); it != more.end(); ++it) {
        if (it.value().typeId() == QMetaType::QString && it.value().toString().startsWith(QLatin1String("+h")))
            r.insert(it.key(), at(it.value().toString().mid(2).toLongLong()));
        else
            r.insert(it.key(), it.value());
    }
    return r;
}

QVariantMap galleryDispute(const QString& turn, const QString& initiator = QStringLiteral("BUYER"), const QString& winner = {})
{
    QVariantMap d{{"id", "d-1"}, {"current_turn", turn}, {"initiator", initiator},
                  {"deadline", QDateTime::currentDateTimeUtc().addSecs(30 * 3600).toString(Qt::ISODate)},
                  {"escalation_deadline", QDateTime::currentDateTimeUtc().addSecs(50 * 3600).toString(Qt::ISODate)}};
    if (!winner.isEmpty())
        d.insert("winner", winner);
    return d;
}

void subOrderFixture(FakeBackend& b)
{
    GeneratedPictures::serve(b);
    b.onPrefix("GET", "/api/marketplace/my-sub-orders/", [](const RecordedRequest&) {
        return FakeResponse::json(R"({"status":"success","data":[
            {"event_type":"ORDER_SHIPPED","actor_type":"SELLER","actor_name":"Ada’s Corner Store","description":"Handed to the courier.","created_at":"2025-03-05T15:07:00Z"},
            {"event_type":"ORDER_PAID","actor_type":"SYSTEM","description":"Payment received.","created_at":"2025-03-04T10:00:00Z"},
            {"event_type":"ORDER_PLACED","actor_type":"BUYER","description":"Order placed.","created_at":"2025-03-04T09:58:00Z"}]})");
    });
}

// Scrolls the sub-order page so that the part named `name` is near the top.
std::function<bool()> scrolledTo(const QString& name)
{
    return [name] {
        auto* flick = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("subOrderScroll"));
        auto* part = MyApp::root()->findChild<QQuickItem*>(name);
        if (!flick || !part || !part->isVisible() || part->height() <= 0)
            return false;
        auto* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal y = part->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(y - 16, 0, most));
        return true;
    };
}

QList<GalleryCase> subOrderPageCases()
{
    struct State { const char* name; QVariantMap record; bool wide; };
    const QList<State> states = {
        {"pending", galleryRecord("PENDING"), true},
        {"paid-active", galleryRecord("PAID"), false},
        {"shipped-under-48h-pending", galleryRecord("SHIPPED", {{"auto_confirm_at", "+h30"}, {"extension_status", "PENDING"}, {"extension_count", 1}}), false},
        {"shipped-expiring-soon", galleryRecord("SHIPPED", {{"auto_confirm_at", "+h5"}}), false},
        {"shipped-expired", galleryRecord("SHIPPED", {{"auto_confirm_at", "+h-2"}}), false},
        {"delivered", galleryRecord("DELIVERED", {{"delivered_at", "+h-10"}}), true},
        {"completed", galleryRecord("COMPLETED"), false},
        {"cancelled", galleryRecord("CANCELLED"), false},
        {"dispute-awaiting-seller", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("WAITING_RESPONDENT")}}), false},
        {"dispute-response-required", galleryRecord("DELIVERED", {{"delivered_at", "+h-10"}, {"active_dispute", galleryDispute("WAITING_RESPONDENT", "SELLER")}}), true},
        {"dispute-ai-analysis", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("AI_ANALYSIS")}}), false},
        {"dispute-buyer-won", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("DISPUTE_BUYER_WON")}}), false},
        {"dispute-seller-won", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("DISPUTE_SELLER_WON")}}), false},
        {"dispute-escalated", galleryRecord("SHIPPED", {{"active_dispute", galleryDispute("HUMAN_ESCALATED")}}), false},
        {"dispute-closed-by-admin", galleryRecord("PAID", {{"active_dispute", galleryDispute("RESOLVED", "BUYER", "NONE")}}), false},
        {"dispute-resolved", galleryRecord("PAID", {{"active_dispute", galleryDispute("RESOLVED", "BUYER", "BUYER")}}), false},
        {"dispute-other-stage", galleryRecord("PAID", {{"active_dispute", galleryDispute("MEDIATION")}}), false},
    };
    QList<GalleryCase> cases;
    for (const State& state : states) {
        const QVariantMap arguments{{"sub_order", state.record}, {"default_currency", "NGN"}};
        const QString name = QString::fromLatin1(state.name);
        // The narrow picture shows the part the state changes: the dispute
        // panel, else the countdown and the actions.
        const std::function<bool()> ready = name.startsWith(QLatin1String("dispute"))                     ? scrolledTo("disputePanel")
                                            : name == QLatin1String("pending") || name == QLatin1String("completed") || name == QLatin1String("cancelled")
                                                ? std::function<bool()>{}
                                                : scrolledTo("subOrderCountdown");
        cases << GalleryCase{"/customer-sub-order-detail", arguments, {450, 900}, subOrderFixture, signedIn, 1200,
                             QStringLiteral("sub-order-%1-450").arg(name), {}, {}, {}, ready};
        if (state.wide)
            cases << GalleryCase{"/customer-sub-order-detail", arguments, {1200, 900}, subOrderFixture, signedIn, 1200,
                                 QStringLiteral("sub-order-%1-1200").arg(name)};
    }
    cases << GalleryCase{"/customer-sub-order-detail", {}, {450, 800}, {}, signedIn, 600, "sub-order-no-data-450"};
    // The reload could not be made: the record stays under the notice.
    const auto unreachable = [](FakeBackend& b) {
        subOrderFixture(b);
        b.onPrefix("GET", "/api/marketplace/my-orders/", [](const RecordedRequest&) {
            FakeResponse cut = FakeResponse::json("{\"status\":\"success\"}");
            cut.cutAfter = 3;
            return cut;
        });
    };
    cases << GalleryCase{"/customer-sub-order-detail",
                         {{"sub_order", galleryRecord("SHIPPED", {{"order_id", "ord-1"}})}, {"default_currency", "NGN"}},
                         {450, 900}, unreachable, signedIn, 1500, "sub-order-reload-failed-450"};
    return cases;
}

// The chat pages: a shopper's conversations, a business's inbox and one
// conversation with both sides' messages (long ones wrap); no realtime
// connection, so the indicator shows offline.
void chatFixture(FakeBackend& b)
{
    b.on("GET", "/api/chat/user/conversations", 200,
         R"({"status":"success","data":[{"id":"c1","business_name":"Mama Put Provisions","last_message":"Yes, same day before 4 PM.","updated_at":"2025-03-05T14:07:00Z"},)"
         R"({"id":"c2","business_name":"Accra Fresh Mart","last_message":"Fresh tilapia arrived this morning, and plenty of it for the weekend market.","updated_at":"2025-03-05T09:05:00Z"},)"
         R"({"id":"c3"}]})");
    b.on("GET", "/api/chat/business/conversations", 200,
         R"({"status":"success","data":[{"id":"c4","customer_name":"Chioma Eze","last_message":"Is the 5 kg bag of rice back in stock?","updated_at":"2025-03-05T12:40:00Z"},{"id":"c5"}]})");
    b.on("GET", "/api/chat/conversations/c1/messages", 200,
         R"({"status":"success","data":[)"
         R"({"id":"m-1","conversation_id":"c1","sender_type":"USER","sender_id":"u-1","content":"Hello! Do you deliver to Yaba?","created_at":"2025-03-05T13:55:00Z"},)"
         R"({"id":"m-2","conversation_id":"c1","sender_type":"BUSINESS","sender_id":"b-1","content":"Yes, same day before 4 PM. Orders placed after that arrive the next morning, and delivery is free above 20,000.00.","created_at":"2025-03-05T14:01:00Z"},)"
         R"({"id":"m-3","conversation_id":"c1","sender_type":"USER","sender_id":"u-1","content":"Great, thank you!","created_at":"2025-03-05T14:07:00Z"}]})");
    b.on("GET", "/api/chat/conversations/c9/messages", 200, R"({"status":"success","data":[]})");
    b.on("POST", "/api/chat/conversations/c1/messages", 500, R"({"status":"error"})");
}

QCoro::Task<void> chatSignedIn()
{
    co_await signedIn();
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-1"}}));
}

// A message that could not be sent, with its retry: written once the
// history is shown; pictured once it is marked failed.
bool chatWithFailedMessage()
{
    auto* c = ServiceRegistry::instance().find<ChatDetailController>(QStringLiteral("c1"));
    if (!c || c->loading())
        return false;
    if (c->messages()->count() == 3)
        c->send(QStringLiteral("Can I pay on delivery?"));
    return c->messages()->count() == 4 && c->messages()->at(3).state == ChatMessage::Failed;
}

// The customer's orders tab: a sub-order in every status (and one without),
// a card with more than three items, pictures and the bag placeholder; the
// empty notice; the sub-order dialogs; the countdown widgets in every band.
QByteArray customerSubOrders()
{
    QJsonArray items;
    const QStringList statuses{"PENDING", "PAID", "SHIPPED", "DELIVERED", "COMPLETED", "DISPUTED", "CANCELLED", ""};
    for (int i = 0; i < statuses.size(); ++i) {
        QJsonArray lines;
        const int count = i == 3 ? 5 : 1 + i % 3;
        for (int j = 0; j < count; ++j)
            lines.append(QJsonObject{{"listing_name", QStringLiteral("Ofada rice, stone-free bag %1").arg(j + 1)},
                                     {"quantity", 1 + j},
                                     {"unit_price_at_sale", 125000 + 5000 * j},
                                     {"media_url", j % 2 == 0 ? QStringLiteral("BACKEND/media/%1.png").arg(j) : QString()}});
        QJsonObject s{{"id", QStringLiteral("so-%1").arg(i)},
                      {"order_id", QStringLiteral("ord-%1").arg(i)},
                      {"order_num", QStringLiteral("SO-2025%1").arg(i)},
                      {"business_name", i == 1 ? QStringLiteral("Mama Put Provisions and Household Goods of Yaba") : QStringLiteral("Ikeja Gadget Hub")},
                      {"business_currency", i == 2 ? "GHS" : "NGN"},
                      {"total_amount", 1234567 + i * 1000},
                      {"created_at", "2025-03-05T15:07:00Z"},
                      {"items", lines}};
        if (!statuses[i].isEmpty())
            s["status"] = statuses[i];
        items.append(s);
    }
    const QJsonObject counts{{"ALL", 8}, {"PENDING", 1}, {"PAID", 1}, {"SHIPPED", 1}, {"DELIVERED", 1},
                             {"COMPLETED", 1}, {"DISPUTED", 1}, {"CANCELLED", 1}};
    return QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"items", items}, {"status_counts", counts}}}})
        .toJson(QJsonDocument::Compact);
}

std::function<void(FakeBackend&)> ordersFixture(bool empty)
{
    return [empty](FakeBackend& b) {
        homeFixture(b);
        QByteArray body = empty ? QByteArray("{\"status\":\"success\",\"data\":{\"items\":[],\"status_counts\":{}}}")
                                : customerSubOrders();
        body.replace("BACKEND", b.origin().toUtf8());
        b.on("GET", "/api/marketplace/my-sub-orders", 200, body);
    };
}

void ordersTab()
{
    if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
        home->onTabTapped(2);
}

void ordersDialog(const char* qml)
{
    later(900, [qml] {
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/orders/") + QLatin1String(qml)));
    });
}

const QString kCountdowns = QStringLiteral(
    "import QtQuick\n"
    "import QtQuick.Layouts\n"
    "import Vendrova 1.0\n"
    "import \"qrc:/components\"\n"
    "Flickable {\n"
    "  contentHeight: column.implicitHeight + 32\n"
    "  ColumnLayout {\n"
    "    id: column\n"
    "    x: 16; y: 16; width: parent.width - 32; spacing: 14\n"
    "    DeliveryCountdownCard { title: 'Delivery Protection Countdown'; targetDate: new Date(Date.now() + 5 * 86400000 + 3723000);\n"
    "      canExtend: true; extendAction: function() {} }\n"
    "    DeliveryCountdownCard { title: 'Delivery Protection Countdown'; targetDate: new Date(Date.now() + 30 * 3600000) }\n"
    "    DeliveryCountdownCard { title: 'Auto Fund Release Countdown'; targetDate: new Date(Date.now() + 3 * 3600000 + 125000) }\n"
    "    DeliveryCountdownCard { title: 'Delivery Protection Deadline'; targetDate: new Date(Date.now() - 3600000);\n"
    "      canExtend: true; extendAction: function() {} }\n"
    "    Flow { Layout.fillWidth: true; spacing: 12\n"
    "      DisputeCountdownWidget { label: 'Time left to submit response'; deadline: new Date(Date.now() + 86400000 + 303000) }\n"
    "      DisputeCountdownWidget { label: 'Wallet disbursement in:'; deadline: new Date(Date.now() + 45000) }\n"
    "      DisputeCountdownWidget { label: 'Time left to escalate'; deadline: new Date(Date.now() - 1000) }\n"
    "    }\n"
    "  }\n"
    "}\n");

QList<GalleryCase> customerOrderCases()
{
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(450, 800), QSize(1400, 800)}) {
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        cases.append({"/marketplace-home", {}, size, ordersFixture(false), afterOpen(true, ordersTab), 2500,
                      "customer-orders" + suffix});
        cases.append({{}, {}, QSize(size.width(), 1100), {}, {}, 500, "countdown-widgets" + suffix, kCountdowns});
    }
    cases.append({"/marketplace-home", {}, {1400, 800}, ordersFixture(true), afterOpen(true, ordersTab), 2500,
                  "customer-orders-empty-1400"});
    cases.append({"/marketplace-home", {}, {450, 800}, ordersFixture(false),
                  afterOpen(true, [] { ordersTab(); ordersDialog("ConfirmReceiptDialog.qml"); }), 3000,
                  "confirm-receipt-dialog-450"});
    cases.append({"/marketplace-home", {}, {1400, 800}, ordersFixture(false),
                  afterOpen(true, [] { ordersTab(); ordersDialog("ExtendDeliveryDialog.qml"); }), 3000,
                  "extend-delivery-dialog-1400"});
    return cases;
}


// The customer's quotes page in its three states: quotes in every state,
// none, and a failed load.
std::function<void(FakeBackend&)> customerQuotesFixture(int status, QByteArray body)
{
    return [status, body](FakeBackend& b) { b.on("GET", "/api/quotes/my", status, body); };
}

QList<GalleryCase> customerQuoteCases()
{
    const QByteArray quotes =
        "{\"status\":\"success\",\"data\":["
        "{\"id\":\"cq-1\",\"status\":\"REPLIED\",\"listing_id\":\"l-1\",\"listing_name\":\"Deep cleaning of a 3-bedroom flat\","
        "\"business_id\":\"b-3\",\"business_name\":\"SparkleCo Cleaning\",\"customer_notes\":\"Saturday morning, pets at home.\","
        "\"quoted_price\":4500000,\"currency\":\"NGN\",\"seller_reply\":\"Two cleaners for about five hours, materials included.\"},"
        "{\"id\":\"cq-2\",\"status\":\"QUOTED\",\"listing_id\":\"l-2\",\"listing_name\":\"Garden upkeep\",\"business_id\":\"b-4\","
        "\"business_name\":\"Accra Fresh Mart\",\"customer_notes\":\"Monthly visit.\",\"quoted_price\":125000,\"currency\":\"GHS\"},"
        "{\"id\":\"cq-3\",\"status\":\"REPLIED\",\"listing_id\":\"l-3\",\"listing_name\":\"Tailoring\",\"business_id\":\"b-5\","
        "\"business_name\":\"Balogun Textiles\",\"customer_notes\":\"Two dresses.\"},"
        "{\"id\":\"cq-4\",\"listing_id\":\"l-4\",\"listing_name\":\"Fan repair\",\"business_id\":\"b-6\"},"
        "{\"id\":\"cq-5\",\"status\":\"ACCEPTED\",\"listing_id\":\"l-5\",\"listing_name\":\"Solar installation\","
        "\"business_id\":\"b-7\",\"business_name\":\"Solar Naija\",\"quoted_price\":35000000,\"currency\":\"NGN\"},"
        "{\"id\":\"cq-6\",\"status\":\"REJECTED\",\"listing_id\":\"l-6\",\"listing_name\":\"Logo design\","
        "\"business_id\":\"b-8\",\"business_name\":\"Aba Crafts\",\"customer_notes\":\"Blue and gold.\"}]}";
    const QUrl page(QStringLiteral("qrc:/activities/quotes/CustomerQuotesView.qml"));
    const auto before = []() -> QCoro::Task<void> { co_await signedIn(); };
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(450, 800), QSize(1400, 800)}) {
        const QString suffix = QStringLiteral("-%1").arg(size.width());
        GalleryCase list{{}, {}, size, customerQuotesFixture(200, quotes), before, 1200, "customer-quotes" + suffix};
        list.page = page;
        cases.append(list);
    }
    GalleryCase empty{{}, {}, {1400, 800}, customerQuotesFixture(200, "{\"status\":\"success\",\"data\":[]}"), before,
                      1200, "customer-quotes-empty-1400"};
    empty.page = page;
    cases.append(empty);
    GalleryCase failed{{}, {}, {450, 800},
                       customerQuotesFixture(503, "{\"status\":\"error\",\"message\":\"The service is busy. Try again shortly.\"}"),
                       before, 1200, "customer-quotes-error-450"};
    failed.page = page;
    cases.append(failed);
    return cases;
}

#include "sales_gallery.h"
#include "wallet_gallery.h"

// ---- the business's orders

// The business's orders of one status: "data" (a status's cards), "empty"
// or "error".
void businessOrdersAnswers(FakeBackend& b, const QString& state)
{
    businessAnswers(b);
    b.on("GET", "/api/business-orders", [state](const RecordedRequest& r) {
        if (state == QLatin1String("error"))
            return FakeResponse::json(503, "{\"status\":\"error\",\"message\":\"Orders could not be loaded. Try again shortly.\"}");
        const QString status = r.query.value(QStringLiteral("status"));
        QJsonArray items;
        if (state == QLatin1String("data")) {
            const char* names[] = {"Chioma Eze", "Tunde Bakare", "Ngozi Obi", "Emeka Umeh"};
            for (int i = 0; i < 4; ++i) {
                const QString at = QDateTime::currentDateTimeUtc().addSecs(-(i + 1) * 20 * 3600).toString(Qt::ISODate);
                items.append(QJsonObject{{"id", QStringLiteral("bso-g%1").arg(i + 1)},
                                         {"order_num", QStringLiteral("ORD-3100%1").arg(i + 1)},
                                         {"status", status},
                                         {"customer_name", names[i]},
                                         {"created_at", at},
                                         {"delivered_at", at},
                                         {"total_amount", 2463750 - i * 312500},
                                         {"business_currency", "NGN"}});
            }
        }
        return FakeResponse::json(QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonObject{{"items", items}}}}).toJson());
    });
}

// A sub-order of the business in `status` (the customer page's sample with
// the business's keys).
QVariantMap businessGalleryRecord(const QString& status, const QVariantMap& more = {})
{
    QVariantMap r = galleryRecord(status, more);
    r.insert("id", "bso-g1");
    r.insert("order_num", "ORD-31001");
    r.insert("customer_name", "Chioma Eze");
    r.insert("user_id", "u-55");
    r.insert("transaction_fee", 22500);
    r.insert("items", QVariantList{QVariantMap{{"package_name", "Premium Parboiled Rice 50kg"}, {"quantity", 1},
                                               {"unit_price", 1500000}, {"total_price", 1500000},
                                               {"media_url", galleryBackendOrigin() + "/pictures/1.png"}},
                                   QVariantMap{{"package_name", "Kitchen tiling (custom quote)"}, {"quantity", 1},
                                               {"unit_price", 750000}, {"total_price", 750000},
                                               {"quote_details", QVariantMap{{"customer_notes", "Tile the 3 x 4 m kitchen floor."},
                                                                             {"seller_reply", "Tiles and grout included; two days on site."}}}}});
    return r;
}

std::function<void(FakeBackend&)> businessSubOrderFixture(QVariantMap record, int status = 200)
{
    return [record, status](FakeBackend& b) {
        businessAnswers(b);
        GeneratedPictures::serve(b);
        const QByteArray body = status == 200
            ? QJsonDocument(QJsonObject{{"status", "success"}, {"data", QJsonObject::fromVariantMap(record)}}).toJson()
            : QByteArray("{\"status\":\"error\",\"message\":\"Sub-order not found\"}");
        b.on("GET", "/api/business-orders/bso-g1", status, body);
        b.on("GET", "/api/business-orders/bso-g1/timeline", 200, R"({"status":"success","data":[
            {"event_type":"EXTENSION_REQUESTED","actor_type":"BUYER","description":"The buyer asked for 4 more days.","created_at":"2025-03-06T08:00:00Z"},
            {"event_type":"ORDER_SHIPPED","actor_type":"SELLER","actor_name":"Ada’s Corner Store","description":"Handed to the courier.","created_at":"2025-03-05T15:07:00Z"},
            {"event_type":"ORDER_PAID","actor_type":"SYSTEM","description":"Payment received.","created_at":"2025-03-04T10:00:00Z"}]})");
    };
}

// The delivery PIN dialog as the page opens it, shortly after it opened.
std::function<QCoro::Task<void>()> withPinDialog(std::function<QCoro::Task<void>()> member, bool onList)
{
    return [member, onList]() -> QCoro::Task<void> {
        later(onList ? 2400 : 1500, [onList] {
            QVariantMap props{{"submit", QVariant()}};
            if (!onList) {
                props = {{"message", "Enter the 4-digit PIN provided by the customer to mark this order as DELIVERED."},
                         {"confirmText", "Verify"}, {"fieldLabel", "Delivery PIN"}, {"showCounter", true}};
            }
            MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/orders/DeliveryPinDialog.qml")), props);
        });
        co_await member();
    };
}

QList<GalleryCase> businessOrderCases()
{
    QList<GalleryCase> cases;
    // The orders tab: paid cards, delivered cards with the release countdown,
    // none, a failed load; the PIN dialog over the list.
    const auto tab = [](const char* state) {
        return std::function<void(FakeBackend&)>([state](FakeBackend& b) { businessOrdersAnswers(b, QString::fromLatin1(state)); });
    };
    const auto onTab = [](const char* chip) {
        return businessTab(QStringLiteral("orders"), [chip] {
            if (QString::fromLatin1(chip) == QLatin1String("PAID"))
                return;
            if (auto* c = ServiceRegistry::instance().find<BusinessOrdersController>())
                c->setTab(QString::fromLatin1(chip));
        });
    };
    for (const QSize size : {QSize(1200, 800), QSize(450, 800)}) {
        const QString suffix = size.width() < 600 ? QStringLiteral("-narrow") : QString();
        cases << GalleryCase{"/business-home", {}, size, tab("data"), onTab("PAID"), 2000, "business-orders" + suffix};
        cases << GalleryCase{"/business-home", {}, size, tab("data"), onTab("DELIVERED"), 2400,
                             "business-orders-delivered" + suffix};
        cases << GalleryCase{"/business-home", {}, size, tab("empty"), onTab("PAID"), 2000,
                             "business-orders-empty" + suffix};
        cases << GalleryCase{"/business-home", {}, size, tab("error"), onTab("PAID"), 2000,
                             "business-orders-error" + suffix};
    }
    cases << GalleryCase{"/business-home", {}, {450, 800}, tab("data"), withPinDialog(onTab("SHIPPED"), true),
                         3200, "business-orders-pin-dialog-narrow"};

    // The sub-order page in the states that change its layout.
    struct State { const char* name; QVariantMap record; const char* scrollTo; bool wide; };
    const QList<State> states = {
        {"paid", businessGalleryRecord("PAID"), nullptr, true},
        {"shipped-extension", businessGalleryRecord("SHIPPED", {{"auto_confirm_at", "+h30"}, {"extension_status", "PENDING"},
                                                                {"requested_extension_days", 4}}), "extensionPanel", true},
        {"delivered", businessGalleryRecord("DELIVERED", {{"delivered_at", "+h-10"}}), "fundsPanel", false},
        {"completed", businessGalleryRecord("COMPLETED", {{"auto_confirm_at", QVariant()}}), nullptr, false},
        {"dispute-response-required", businessGalleryRecord("DISPUTED", {{"active_dispute", galleryDispute("WAITING_RESPONDENT")}}),
         "disputePanel", false},
        {"dispute-lost", businessGalleryRecord("DISPUTED", {{"active_dispute", galleryDispute("DISPUTE_BUYER_WON")}}),
         "disputePanel", true},
        {"dispute-closed-by-admin", businessGalleryRecord("SHIPPED", {{"active_dispute", galleryDispute("RESOLVED", "BUYER", "NONE")}}),
         "disputePanel", false},
    };
    const auto member = businessMember(QStringLiteral("ADMIN"));
    for (const State& state : states) {
        const QVariantMap arguments{{"subOrderId", "bso-g1"}};
        const QString name = QString::fromLatin1(state.name);
        const std::function<bool()> ready = state.scrollTo ? scrolledTo(QString::fromLatin1(state.scrollTo)) : std::function<bool()>{};
        cases << GalleryCase{"/business-sub-order-detail", arguments, {450, 900}, businessSubOrderFixture(state.record), member,
                             1400, QStringLiteral("business-sub-order-%1-450").arg(name), {}, {}, {}, ready};
        if (state.wide)
            cases << GalleryCase{"/business-sub-order-detail", arguments, {1200, 900}, businessSubOrderFixture(state.record),
                                 member, 1400, QStringLiteral("business-sub-order-%1-1200").arg(name)};
    }
    cases << GalleryCase{"/business-sub-order-detail", {{"subOrderId", "bso-g1"}}, {450, 800},
                         businessSubOrderFixture({}, 404), member, 1400, "business-sub-order-load-error-450"};
    cases << GalleryCase{"/business-sub-order-detail", {{"subOrderId", "bso-g1"}}, {450, 900},
                         businessSubOrderFixture(businessGalleryRecord("SHIPPED")), withPinDialog(member, false), 2200,
                         "business-sub-order-pin-dialog-450"};
    return cases;
}
#include "campaigns_gallery.h"
#include "profile_gallery.h"

// The account settings page, its change-password sheet and its delete
// dialog (two-factor on: the code field shows), narrow and wide.
namespace settingspages {
void profileFixture(FakeBackend& b)
{
    b.on("GET", "/api/auth/profile", 200,
         R"({"status":"success","data":{"email_notifications":false,"push_notifications":true,"is_2fa_enabled":true}})");
}
std::function<void()> settingsDialog(QString file)
{
    return [file] {
        auto* c = ServiceRegistry::instance().find<SettingsController>();
        MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/account/") + file),
                          {{"controller", QVariant::fromValue<QObject*>(c)}});
    };
}
} // namespace settingspages

QList<GalleryCase> settingsCases()
{
    using namespace settingspages;
    QList<GalleryCase> cases;
    for (const QSize size : {QSize(450, 800), QSize(1400, 800)}) {
        const QString w = QString::number(size.width());
        cases << GalleryCase{"/settings", {}, QSize(size.width(), 1300), profileFixture, afterOpen(true, [] {}), 1500,
                             "settings-" + w}
              << GalleryCase{"/settings", {}, size, profileFixture,
                             afterOpen(true, settingsDialog("ChangePasswordSheet.qml")), 1800, "settings-password-" + w}
              << GalleryCase{"/settings", {}, size, profileFixture,
                             afterOpen(true, settingsDialog("DeleteAccountDialog.qml")), 1800, "settings-delete-" + w}
              // A message while the sheet is open stands at the sheet's
              // top, clear of "Update Password".
              << GalleryCase{"/settings", {}, size, profileFixture,
                             afterOpen(true, [] {
                                 settingsDialog("ChangePasswordSheet.qml")();
                                 SnackbarOptions message;
                                 message.title = QStringLiteral("Error");
                                 message.message = QStringLiteral("New passwords do not match");
                                 message.backgroundColor = QColor(0xF4, 0x43, 0x36);
                                 message.durationMs = 60000;
                                 Snackbar::instance()->show(message);
                             }),
                             1800, "settings-password-message-" + w};
    }
    return cases;
}

QList<GalleryCase> galleryCases()
{
    return QList<GalleryCase>{
        {"/splash", {}, {450, 800}, answerVersionCurrent, {}, 1800},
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
        // A refused change waits in the queue.
        {{}, {}, {320, 56}, {}, {}, 300, "sync-status-incomplete", kSyncStatusIncomplete},
        // Changes of the session not sent yet, and a push sending them.
        {{}, {}, {320, 56}, {}, {}, 300, "sync-status-waiting", syncStatusQueued(false)},
        {{}, {}, {320, 56}, {}, {}, 300, "sync-status-pushing", syncStatusQueued(true)},
        {"/splash", {}, {1200, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"latest_version\":\"9.0.0\",\"soft_update_enabled\":true}");
         },
         openSoftUpdateDialog, 1500, "soft-update-dialog"},
        // The listing cards in the three layouts, wide and narrow.
        {{}, {}, {1200, 800}, servePictures, {}, 1200, "listing-grid", listingGrid("Grid")},
        {{}, {}, {450, 800}, servePictures, {}, 1200, "listing-grid-narrow", listingGrid("Grid")},
        {{}, {}, {1200, 800}, servePictures, {}, 1200, "listing-staggered", listingGrid("Staggered")},
        {{}, {}, {450, 800}, servePictures, {}, 1200, "listing-staggered-narrow", listingGrid("Staggered")},
        {{}, {}, {800, 800}, servePictures, {}, 1200, "listing-list", listingGrid("List")},
        {{}, {}, {450, 800}, servePictures, {}, 1200, "listing-list-narrow", listingGrid("List")},
        // The featured band: ads, no ads (seller and knowledge slides), loading.
        {{}, {}, {1200, 196}, servePictures, {}, 1200, "featured-ads",
         featuredBand(QStringLiteral("ads: [{id:'a1',name:'Galaxy A15, Christmas deal',campaign_id:'ac-1',base_price:18500000,"
                                     "business_currency:'NGN',business_name:'Ikeja Gadget Hub',banner_image_url:'BACKEND/pictures/2.png'}]"))},
        {{}, {}, {450, 196}, servePictures, {}, 600, "featured-ads-seller-narrow", featuredBand(QStringLiteral("ads: []"))},
        {{}, {}, {1200, 196}, servePictures, {}, 600, "featured-ads-seller", featuredBand(QStringLiteral("ads: []; hasMembership: true"))},
        {{}, {}, {1200, 196}, {}, {}, 300, "featured-ads-loading", featuredBand(QStringLiteral("loading: true"))},
        // The home's search section: results with stores, the stores list,
        // nothing found.
        {{}, {}, {1200, 800}, serveSearch, searchFor(QStringLiteral("rice"), QString()), 2000, "search-results", searchSection()},
        {{}, {}, {450, 800}, serveSearch, searchFor(QStringLiteral("rice"), QString()), 1200, "search-results-narrow", searchSection()},
        {{}, {}, {1200, 800}, serveSearch, searchFor(QStringLiteral("rice"), QStringLiteral("STORE")), 600, "search-stores", searchSection()},
        {{}, {}, {450, 800}, serveSearch, searchFor(QStringLiteral("nothing"), QStringLiteral("PRODUCT")), 600, "search-empty-narrow", searchSection()},
        {"/splash", {}, {450, 800},
         [](FakeBackend& b) {
             b.on("GET", "/api/health/app-version", 200,
                  "{\"latest_version\":\"9.0.0\",\"soft_update_enabled\":true}");
         },
         openSoftUpdateDialog, 1500, "soft-update-dialog-narrow"},
        // Business creation with its map, and the map pin picker alone.
        {{}, {}, {1200, 800}, businessCreationAnswers, {}, 1300, "create-business", kCreateBusiness},
        {{}, {}, {450, 800}, businessCreationAnswers, {}, 1300, "create-business-narrow", kCreateBusiness},
        {{}, {}, {1200, 800}, businessCreationAnswers, {}, 1300, "create-business-end", kCreateBusinessEnd},
        {{}, {}, {450, 800}, businessCreationAnswers, {}, 1300, "create-business-end-narrow", kCreateBusinessEnd},
        {"/splash", {}, {1200, 800},
         [](FakeBackend& b) {
             businessCreationAnswers(b);
             answerVersionCurrent(b);
         },
         openCreateBusinessCurrencies, 2000, "create-business-currencies"},
        {"/splash", {}, {450, 800},
         [](FakeBackend& b) {
             businessCreationAnswers(b);
             answerVersionCurrent(b);
         },
         openCreateBusinessCurrencies, 2000, "create-business-currencies-narrow"},
        {{}, {}, {432, 232}, businessCreationAnswers, {}, 1000, "map-picker", kMapPicker},
        {{}, {}, {432, 232}, businessCreationAnswers, {}, 1000, "map-picker-pinned", kMapPickerPinned},
        {"/splash", {}, {1200, 800}, answerVersionCurrent,
         openEmailVerificationDialog, 1500, "email-verification-dialog"},
        // Receipt printing: the receipt as printed, and its fallback dialog.
        {{}, {}, {640, 1000}, {}, renderReceiptPicture, 600, "pos-receipt", receiptPicture()},
        {"/splash", {}, {1200, 800}, answerVersionCurrent,
         openNoPrinterDialog, 1500, "no-printer-configured-dialog"},
        {"/splash", {}, {450, 800}, answerVersionCurrent,
         openNoPrinterDialog, 1500, "no-printer-configured-dialog-narrow"},
        {"/splash", {}, {1200, 800}, answerVersionCurrent,
         openSaveReceiptDialog, 1500, "save-receipt-dialog"},
        {{}, {}, {900, 820}, {}, printersListed(true), 800, "print-settings-tab", kPrintSettingsTab},
        {{}, {}, {420, 900}, {}, printersListed(true), 800, "print-settings-tab-narrow", kPrintSettingsTab},
        {{}, {}, {900, 820}, {}, printersListed(false), 800, "print-settings-tab-no-printers", kPrintSettingsTab},
        // Staff and store locations: the cards in every state, the empty
        // tabs, and the staff and location dialogs adding and editing.
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "staff-tab",
         settingsScene("StaffManagementTab")},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "staff-tab-narrow",
         settingsScene("StaffManagementTab")},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(false), 1000, "staff-tab-empty",
         settingsScene("StaffManagementTab")},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-add-dialog",
         settingsScene("StaffManagementTab", kStaffAddDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-add-dialog-narrow",
         settingsScene("StaffManagementTab", kStaffAddDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-edit-dialog",
         settingsScene("StaffManagementTab", kStaffEditDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-edit-dialog-narrow",
         settingsScene("StaffManagementTab", kStaffEditDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-remove-dialog",
         settingsScene("StaffManagementTab", kRemoveStaffDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "staff-remove-dialog-narrow",
         settingsScene("StaffManagementTab", kRemoveStaffDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1500, "location-remove-dialog",
         settingsScene("StoreLocationsTab", kRemoveLocationDialog)},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "locations-tab",
         settingsScene("StoreLocationsTab")},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 1200, "locations-tab-narrow",
         settingsScene("StoreLocationsTab")},
        {{}, {}, {1000, 820}, staffAndLocationsAnswers, staffAndLocations(false), 1000, "locations-tab-empty",
         settingsScene("StoreLocationsTab")},
        {{}, {}, {1000, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-add-dialog",
         settingsScene("StoreLocationsTab", kLocationAddDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-add-dialog-narrow",
         settingsScene("StoreLocationsTab", kLocationAddDialog)},
        {{}, {}, {1000, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-edit-dialog",
         settingsScene("StoreLocationsTab", kLocationEditDialog)},
        {{}, {}, {420, 900}, staffAndLocationsAnswers, staffAndLocations(true), 2200, "location-edit-dialog-narrow",
         settingsScene("StoreLocationsTab", kLocationEditDialog)},
        // The listing form: new, edited product with media, service,
        // packages, quote-based, a refused save, and the Adjust Stock dialog.
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm({}), 1600, "listing-form-new"},
        {"/login", {}, {450, 800}, listingFormAnswers, listingForm({}), 1600, "listing-form-new-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm(withMedia), 1600, "listing-form-edit"},
        {"/login", {}, {450, 800}, listingFormAnswers, listingForm(withMedia), 1600, "listing-form-edit-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm(withMedia, listingFormEnd), 1800, "listing-form-edit-end"},
        {"/login", {}, {450, 800}, listingFormAnswers, listingForm(withMedia, listingFormEnd), 1800,
         "listing-form-edit-end-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers, listingForm({}, listingFormEnd), 1800, "listing-form-new-end"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm([](ListingsCompanion& row) {
             row.itemType = QStringLiteral("SERVICE");
             row.name = QStringLiteral("Home deep cleaning (3-bedroom)");
             row.globalCategoryId = std::optional<QString>("g2");
             row.globalSubcategoryId = std::optional<QString>("gs2");
             row.durationMinutes = std::optional<qint64>(240);
             row.serviceLocation = std::optional<QString>("On-site, Lagos Island");
             row.description = std::optional<QString>("Kitchen, bathrooms and living areas; we bring the supplies.");
         }),
         1600, "listing-form-service"},
        {"/login", {}, {450, 800}, listingFormAnswers,
         listingForm([](ListingsCompanion& row) {
             row.pricingModel = QStringLiteral("PACKAGES_TIER");
             row.packages = std::optional<QString>(
                 "[{\"name\":\"Basic\",\"description\":\"Phone only\",\"price\":18500000.0,\"affiliate_price\":17500000.0},"
                 "{\"name\":\"Bundle\",\"description\":\"Phone, case and charger\",\"price\":21000000.0,\"affiliate_price\":0.0}]");
         },
                     [](ListingFormController*) {
                         if (auto* flick = MyApp::root()->findChild<QQuickItem*>(QStringLiteral("listingFormView")))
                             flick->setProperty("contentY", 560);
                     }),
         1600, "listing-form-packages-narrow"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm([](ListingsCompanion& row) { row.pricingModel = QStringLiteral("QUOTE_BASED"); }), 1600,
         "listing-form-quote-based"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm({}, [](ListingFormController* c) {
             c->sellingPriceController()->setText(QStringLiteral("12,500"));
             c->costPriceController()->setText(QStringLiteral("-20"));
             startDetached(c->save(), QStringLiteral("Gallery"));
         }),
         1600, "listing-form-errors"},
        {"/login", {}, {1200, 800}, listingFormAnswers,
         listingForm(withMedia, [](ListingFormController* c) {
             MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/AdjustStockDialog.qml")),
                               {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(c)}});
         }),
         1800, "adjust-stock-dialog"},
        {"/login", {}, {450, 800}, listingFormAnswers,
         listingForm(withMedia, [](ListingFormController* c) {
             MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/AdjustStockDialog.qml")),
                               {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(c)}});
         }),
         1800, "adjust-stock-dialog-narrow"},
        {"/register", {}, {1200, 800}, {}, fillRegistration, 800},
        {"/register", {}, {450, 800}, {}, fillRegistration, 800, "register-narrow"},
        {"/register", {}, {1200, 800}, {}, openDialCodeDialog, 1500, "register-dial-code"},
        {"/register", {}, {450, 800}, {}, openDialCodeDialog, 1500, "register-dial-code-narrow"},
        {"/forgot-password", {}, {1200, 800}, {}, {}, 600},
        {"/forgot-password", {}, {450, 800}, {}, {}, 600, "forgot-password-narrow"},
        {"/onboarding", {}, {1200, 800}, {}, {}, 900},
        {"/onboarding", {}, {450, 800}, {}, {}, 900, "onboarding-narrow"},
        {"/onboarding", {}, {1200, 800}, {}, {}, 900, "onboarding-last", {}, {}, {}, onboardingOnLastSlide},
        {"/onboarding", {}, {450, 800}, {}, {}, 900, "onboarding-last-narrow", {}, {}, {}, onboardingOnLastSlide},
        // The searchable picker: the fields, and the sheet open.
        {{}, {}, {450, 800}, {}, {}, 400, "searchable-picker", searchablePicker(false)},
        {{}, {}, {450, 800}, {}, {}, 800, "searchable-picker-sheet-narrow", searchablePicker(true)},
        {{}, {}, {1200, 800}, {}, {}, 800, "searchable-picker-sheet", searchablePicker(true)},
        // The business home for each role, wide (rail) and narrow (drawer).
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("ADMIN"), 900,
         "business-home-admin"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("ADMIN"), 900,
         "business-home-admin-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("CASHIER"), 900,
         "business-home-cashier"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("CASHIER"), 900,
         "business-home-cashier-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("INVENTORY_MANAGER"), 900, "business-home-inventory-manager"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("INVENTORY_MANAGER"), 900, "business-home-inventory-manager-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("SALES_REP"), 900,
         "business-home-sales-rep"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("SALES_REP"), 900,
         "business-home-sales-rep-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); }, businessMember("OWNER", ""), 900,
         "business-home-unknown-role"},
        // The question before a sign-out while changes wait to be sent.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("CASHIER", QStringLiteral("Ada Lovelace"), showSignOutQuestion), 900, "sign-out-question"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("CASHIER", QStringLiteral("Ada Lovelace"), showSignOutQuestion), 900, "sign-out-question-narrow"},
        // A small laptop's window (1024 x 700): the rail scrolls, and a large
        // day's figure fits its tile.
        {"/business-home", {}, {1024, 700}, [](FakeBackend& b) { businessAnswers(b, 0, 200, 111200000); },
         businessMember("ADMIN"), 900, "business-home-admin-1024x700"},
        {"/business-home", {}, {1024, 700}, [](FakeBackend& b) { businessAnswers(b, 0, 200, 111200000); },
         businessMember("ADMIN", QStringLiteral("Ada Lovelace"), scrollRailToEnd), 900, "business-home-admin-rail-end-1024x700"},
        // The point of sale: empty, with a cart, and its dialogs.
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(), 1500, "pos-empty"},
        {"/business-home", {}, {450, 800}, posAnswers, posTab(), 1500, "pos-empty-narrow"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posWithCart), 2000,
         "pos-cart"},
        {"/business-home", {}, {450, 800}, posAnswers, posTab(posWithCart), 2000,
         "pos-cart-narrow"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posPriceCheck), 1800,
         "pos-price-check"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posEditPrice), 2200,
         "pos-edit-price"},
        {"/business-home", {}, {1200, 800}, posUserSearchAnswer, posTab(posAddCustomer), 2000, "pos-add-customer"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posBarcodeChoice), 1800,
         "pos-barcode-choice"},
        {"/business-home", {}, {1200, 800}, posAnswers, posTab(posBlocked), 2200,
         "pos-checkout-blocked"},
        // The inventory page: with listings, empty, its other tabs and its dialogs.
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(0), 2000, "settings-store-profile"},
        {"/business-home", {}, {450, 800}, settingsAnswersUnverified, settingsTab(0), 2000, "settings-store-profile-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(1), 2000, "settings-configuration"},
        {"/business-home", {}, {450, 800}, settingsAnswersUnverified, settingsTab(1), 2000, "settings-configuration-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(2), 2000, "settings-print"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(5), 2000, "settings-verification"},
        {"/business-home", {}, {450, 800}, settingsAnswersVerified, settingsTab(5), 2000, "settings-verified-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersFailed, settingsTab(5), 2000, "settings-verification-failed"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(0, showSyncFailures), 2400,
         "settings-sync-failures"},
        {"/business-home", {}, {450, 800}, settingsAnswersUnverified, settingsTab(0, showSyncFailures), 2400,
         "settings-sync-failures-narrow"},
        {"/business-home", {}, {1200, 800}, settingsAnswersUnverified, settingsTab(0, showDiscardConfirmation), 2400,
         "settings-discard-change"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(true), 1800, "inventory"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(true), 1800, "inventory-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(false), 1800, "inventory-empty"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(false), 1800, "inventory-empty-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, [](InventoryController* c) { c->setSearchQuery(QStringLiteral("phone")); }), 1800,
         "inventory-search"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(true, inventoryPageTab(1)), 1800,
         "inventory-categories"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(true, inventoryPageTab(1)), 1800,
         "inventory-categories-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(false, inventoryPageTab(1)), 1800,
         "inventory-categories-empty"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, inventoryTab(true, inventoryPageTab(2)), 1800,
         "inventory-subcategories"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, inventoryTab(false, inventoryPageTab(2)), 1800,
         "inventory-subcategories-empty-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("CategoryDialog.qml", {})), 2000, "inventory-add-category"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("CategoryDialog.qml", {{"categoryId", "c1"}, {"initialName", "Electronics"}})),
         2000, "inventory-edit-category-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("SubcategoryDialog.qml", {})), 2000, "inventory-add-subcategory"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("SubcategoryDialog.qml", {{"subcategoryId", "s2"}, {"initialName", "Outdoor"},
                                                                      {"initialCategoryId", "c-gone"}})),
         2000, "inventory-edit-subcategory-orphan"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         inventoryTab(false, inventoryDialog("SubcategoryDialog.qml", {})), 2000, "inventory-add-subcategory-none-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("InventoryConfirmDialog.qml",
                                            {{"title", "Delete Listing"},
                                             {"message", "Are you sure you want to delete \"Garden hose 20m\"?"}})),
         2000, "inventory-delete-listing"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         inventoryTab(true, inventoryDialog("ListingRejectedDialog.qml",
                                            {{"reason", "Listings of replica luxury goods are not allowed."}})),
         2000, "inventory-rejected-dialog"},
        // The suppliers tab, its dialogs, and the restock form and history.
        {"/business-home", {}, {1200, 800}, catalogueAnswers, suppliersTab(true, expandSupplier("sup-1")), 1800,
         "suppliers"},
        {"/business-home", {}, {450, 800}, catalogueAnswers, suppliersTab(true, expandSupplier("sup-2")), 1800,
         "suppliers-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers, suppliersTab(false), 1800, "suppliers-empty"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, onSuppliersView("showAddSupplierDialog")), 2000, "suppliers-add-dialog"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         suppliersTab(true, onSuppliersView("showEditSupplierDialog", "sup-1")), 2000, "suppliers-edit-dialog-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, onSuppliersView("showDeleteConfirmation", "sup-3")), 2000, "suppliers-delete-dialog"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockFormView", {{"supplierId", "sup-1"}})), 2000, "restock-form"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockFormView", {{"supplierId", "sup-2"}}, [](RestockFormController* c) {
             c->chooseListing(QStringLiteral("l1"));
             c->quantity()->setText(QStringLiteral("24"));
             c->notes()->setText(QStringLiteral("Invoice 88/114"));
         })),
         2200, "restock-form-filled-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockHistoryView", {})), 2000, "restock-history"},
        {"/business-home", {}, {450, 800}, catalogueAnswers,
         suppliersTab(true, restockPage("RestockHistoryView", {})), 2000, "restock-history-narrow"},
        {"/business-home", {}, {1200, 800}, catalogueAnswers,
         suppliersTab(false, restockPage("RestockHistoryView", {})), 2000, "restock-history-empty"},
        // The sales rep's referral catalogue, its promotion sheet and QR code,
        // and the catalogue before the rep's code is known.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(), 1800,
         "sales-rep-catalogue"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(), 1800,
         "sales-rep-catalogue-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, false); }, repTab(), 1800,
         "sales-rep-catalogue-no-code"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(repSheet), 2200,
         "sales-rep-promote-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { repAnswers(b, false); }, repTab(repSheet), 2200,
         "sales-rep-promote-sheet-no-code-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { repAnswers(b, true); }, repTab(repQr), 2200,
         "sales-rep-qr-dialog"},
        // The wholesale hub over the inventory page, its warning, and the
        // price list it makes.
        {"/business-home", {}, {1200, 900}, wholesaleAnswers, wholesaleSheet(), 2400, "wholesale-sheet"},
        {"/business-home", {}, {450, 800}, wholesaleAnswers, wholesaleSheet(), 2400, "wholesale-sheet-narrow"},
        {"/business-home", {}, {1200, 800}, wholesaleAnswers, wholesaleSheet([] {
             MyApp::showDialog(QUrl(QStringLiteral("qrc:/activities/business/catalogue/WholesaleRegenerateDialog.qml")), {});
         }), 2600, "wholesale-regenerate-dialog"},
        {{}, {}, {700, 1000}, {}, renderPriceListPicture, 600, "wholesale-pricelist-pdf", priceListPicture()},
        // The listing detail placeholder, pushed as the point of sale does.
        {{}, {}, {1200, 800}, {}, {}, 600, "listing-detail", {},
         QUrl(QStringLiteral("qrc:/activities/business/catalogue/ListingDetailView.qml")), {{"listingId", "5f0c2a9e-1b7d-4c51-9a43-0d2b8e6f7a10"}}},
        {{}, {}, {450, 800}, {}, {}, 600, "listing-detail-narrow", {},
         QUrl(QStringLiteral("qrc:/activities/business/catalogue/ListingDetailView.qml")), {{"listingId", "no-such-listing"}}},
        // The dashboard while its figures load, and after they failed.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b, 8000); }, businessMember("ADMIN"),
         900, "business-home-loading"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b, 0, 503); }, businessMember("ADMIN"),
         900, "business-home-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b, 0, 503); }, businessMember("ADMIN"),
         900, "business-home-error"},
        // The quotes tab: requests in every state, none, a failed load, and
        // its price sheet and rejection dialog.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); }, businessTab("quotes"),
         1800, "quotes"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); }, businessTab("quotes"),
         1800, "quotes-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "empty"); }, businessTab("quotes"),
         1800, "quotes-empty"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "empty"); }, businessTab("quotes"),
         1800, "quotes-empty-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "error"); }, businessTab("quotes"),
         1800, "quotes-error"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "error"); }, businessTab("quotes"),
         1800, "quotes-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); },
         businessTab("quotes", quotesDialog("QuoteReplySheet.qml")), 2200, "quotes-reply-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { quotesAnswers(b, "data"); },
         businessTab("quotes", quotesDialog("QuoteRejectDialog.qml")), 2200, "quotes-reject-narrow"},
        // The sales reps tab: reps, none, a failed load, and the payout's
        // method and code dialogs.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep"), 1800, "sales-reps"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep"), 1800, "sales-reps-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "empty"); },
         businessTab("salesrep"), 1800, "sales-reps-empty"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "empty"); },
         businessTab("salesrep"), 1800, "sales-reps-empty-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "error"); },
         businessTab("salesrep"), 1800, "sales-reps-error"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "error"); },
         businessTab("salesrep"), 1800, "sales-reps-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep", payoutStep(false)), 2200, "sales-reps-payout-method"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { salesRepsAnswers(b, "data"); },
         businessTab("salesrep", payoutStep(true)), 2600, "sales-reps-payout-code-narrow"},
        {"/business-home", {}, {1200, 800},
         [](FakeBackend& b) {
             salesRepsAnswers(b, "data");
             b.on("POST", "/api/staff/r-1/payout/request-otp", [](const RecordedRequest&) {
                 FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\"}"));
                 r.delay = std::chrono::milliseconds(8000);
                 return r;
             });
         },
         businessTab("salesrep", payoutInProgress()), 2200, "sales-reps-payout-progress"},
        // The Revenue tab: the wallet with its activity, nothing, failed
        // loads, a sales rep's, and the withdrawal sheet (the fee shown; a
        // total above the balance refused).
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN"), 1800, "revenue"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN"), 1800, "revenue-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "empty"); },
         billingTab("ADMIN"), 1800, "revenue-empty"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "empty"); },
         billingTab("ADMIN"), 1800, "revenue-empty-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "error"); },
         billingTab("ADMIN"), 1800, "revenue-error"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "error"); },
         billingTab("ADMIN"), 1800, "revenue-error-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("SALES_REP"), 1800, "revenue-sales-rep"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("SALES_REP"), 1800, "revenue-sales-rep-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("2500.50", false)), 2600, "revenue-withdrawal"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("2500.50", false)), 2600, "revenue-withdrawal-narrow"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("12540", true)), 3200, "revenue-withdrawal-above-balance-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { billingAnswers(b, "data"); },
         billingTab("ADMIN", withdrawalSheet("12540", true)), 3200, "revenue-withdrawal-above-balance"},
        // The Revenue tab's bank section (none, pending, verified), its add
        // sheet (NG), modify sheet (GB) and verify sheet; the sales rep's
        // revenue view without and with a permit PIN.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); }, billingTab("ADMIN"),
         2000, "billing-bank-none"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "pending"); }, billingTab("ADMIN"),
         2000, "billing-bank-pending-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "verified"); }, billingTab("ADMIN"),
         2000, "billing-bank-verified"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("ADMIN", bankSheet("add")), 2600, "billing-bank-add-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("ADMIN", bankSheet("add")), 2600, "billing-bank-add-sheet-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "verified"); },
         billingTab("ADMIN", bankSheet("modify")), 2600, "billing-bank-modify-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "verified"); },
         billingTab("ADMIN", bankSheet("modify")), 2600, "billing-bank-modify-sheet-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "pending"); },
         billingTab("ADMIN", bankSheet("verify")), 2400, "billing-bank-verify-sheet"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "pending"); },
         billingTab("ADMIN", bankSheet("verify")), 2400, "billing-bank-verify-sheet-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); }, billingTab("SALES_REP"),
         2000, "billing-sales-rep"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("SALES_REP", permitShown()), 2400, "billing-sales-rep-pin-narrow"},
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { bankAnswers(b, "none"); },
         billingTab("SALES_REP", permitShown()), 2400, "billing-sales-rep-pin"},
        // The avatar menu with its "SWITCH TO" list, and the drawer.
        {"/business-home", {}, {1200, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("ADMIN", "Ada Lovelace", onScaffold("openAvatarMenu")), 1500, "business-home-switcher"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("ADMIN", "Ada Lovelace", onScaffold("openAvatarMenu")), 1500, "business-home-switcher-narrow"},
        {"/business-home", {}, {450, 800}, [](FakeBackend& b) { businessAnswers(b); },
         businessMember("CASHIER", "Ada Lovelace", onScaffold("openDrawer")), 1500, "business-home-drawer"},
        // The banner of the pull that opening the home starts (held at its
        // first step).
        {"/business-home", {}, {1200, 800},
         [](FakeBackend& b) {
             businessAnswers(b);
             b.on("GET", "/api/categories", [](const RecordedRequest&) {
                 FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
                 r.delay = std::chrono::milliseconds(6000);
                 return r;
             });
         },
         businessMember("ADMIN", "Ada Lovelace", {}, true), 900, "business-home-pulling"},
        {"/business-home", {}, {450, 800},
         [](FakeBackend& b) {
             businessAnswers(b);
             b.on("GET", "/api/categories", [](const RecordedRequest&) {
                 FakeResponse r = FakeResponse::json(QByteArray("{\"status\":\"success\",\"data\":[]}"));
                 r.delay = std::chrono::milliseconds(6000);
                 return r;
             });
         },
         businessMember("ADMIN", "Ada Lovelace", {}, true), 900, "business-home-pulling-narrow"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-450"},
        {"/marketplace-home", {}, {800, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-800"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, [] {}), 2500, "home-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(true, [] {}), 2500, "home-signed-in-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, [] {}), 2500, "home-signed-in-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-450"},
        {"/marketplace-home", {}, {800, 800}, homeFixture, afterOpen(false, staggered), 2500, "home-staggered-800"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, search), 3000, "home-search-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, search), 3000, "home-search-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, openMenu), 2500, "home-account-menu-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(true, openMenu), 2500, "home-account-menu-450"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(true, openBusinessMenu), 3000, "home-business-menu-1400"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, afterOpen(false, openHomeSheet), 3000, "home-filter-sheet-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, openHomeSheet), 3000, "home-filter-sheet-450"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, afterOpen(false, openHomeSheetPicker), 3500, "home-filter-picker-450"},
        {"/marketplace-all-categories", {}, {450, 800}, categoriesFixture, loadCategories, 800, "all-categories-450"},
        {"/marketplace-all-categories", {}, {800, 800}, categoriesFixture, loadCategories, 800, "all-categories-800"},
        {"/marketplace-all-categories", {}, {1400, 800}, categoriesFixture, loadCategories, 800, "all-categories-1400"},
        {"/marketplace-all-categories", {}, {450, 800}, categoriesFixture, openLocationSheet, 2000, "location-filter-sheet-450"},
        {"/marketplace-all-categories", {}, {1400, 800}, categoriesFixture, openLocationSheet, 2000, "location-filter-sheet-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture, afterOpen(false, [] {}), 1500, "listing-detail-service-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture, afterOpen(true, [] {}), 1500, "listing-detail-service-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L2"}}, {450, 800}, purchaseFixture, afterOpen(false, [] {}), 1500, "listing-detail-product-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L2"}}, {1400, 800}, purchaseFixture, afterOpen(false, [] {}), 1500, "listing-detail-product-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "missing"}}, {450, 800}, purchaseFixture, afterOpen(false, [] {}), 800, "listing-detail-failed-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(false, "qrc:/components/FullScreenImageViewer.qml", {{"imageUrls", QVariantList{}}, {"initialIndex", 1}}), 2500, "image-viewer-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(false, "qrc:/components/FullScreenImageViewer.qml", {{"imageUrls", QVariantList{}}, {"initialIndex", 0}}), 2500, "image-viewer-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/PackageBookingSheet.qml", {}), 2500, "package-sheet-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/PackageBookingSheet.qml", {}), 2500, "package-sheet-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/QuoteRequestSheet.qml", {}), 2500, "quote-sheet-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(true, "qrc:/activities/marketplace/QuoteRequestSheet.qml", {}), 2500, "quote-sheet-1400"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {450, 800}, purchaseFixture,
         listingDialog(false, "qrc:/activities/marketplace/ListingReviewsSheet.qml", {}), 2500, "reviews-sheet-450"},
        {"/marketplace-listing-detail", {{"listing_id", "L5"}}, {1400, 800}, purchaseFixture,
         listingDialog(false, "qrc:/activities/marketplace/ListingReviewsSheet.qml", {}), 2500, "reviews-sheet-1400"},
        {"/chat-list", {}, {450, 800}, chatFixture, chatSignedIn, 1200, "chat-list-450"},
        {"/chat-list", {}, {1400, 800}, chatFixture, chatSignedIn, 1200, "chat-list-1400"},
        {"/chat-list", {{"is_business", true}}, {1000, 800}, chatFixture, chatSignedIn, 1200, "chat-inbox-business"},
        {"/chat-list", {}, {450, 800}, [](FakeBackend& b) { b.on("GET", "/api/chat/user/conversations", 200, R"({"status":"success","data":[]})"); },
         chatSignedIn, 1000, "chat-list-empty-450"},
        {"/chat-detail", {{"conversation_id", "c1"}, {"title", "Mama Put Provisions"}, {"is_business", false}}, {450, 800},
         chatFixture, chatSignedIn, 800, "chat-detail-450", {}, {}, {}, chatWithFailedMessage},
        {"/chat-detail", {{"conversation_id", "c1"}, {"title", "Mama Put Provisions"}, {"is_business", false}}, {1400, 800},
         chatFixture, chatSignedIn, 800, "chat-detail-1400", {}, {}, {}, chatWithFailedMessage},
        {"/chat-detail", {{"conversation_id", "c9"}, {"title", ""}, {"is_business", true}}, {450, 800},
         chatFixture, chatSignedIn, 1200, "chat-detail-empty-450"},
        {"/favorites", {}, {450, 800}, purchaseFixture, signedOut, 800, "favorites-empty-450"},
        {"/favorites", {}, {1400, 800}, purchaseFixture, signedOut, 800, "favorites-empty-1400"},
        {"/favorites", {}, {450, 800}, purchaseFixture, signedIn, 1500, "favorites-450"},
        {"/favorites", {}, {1400, 800}, purchaseFixture, signedIn, 1500, "favorites-1400"},
        {"/marketplace-category", {{"id", "gc-1"}, {"name", "Food and Groceries"}}, {450, 800}, purchaseFixture, loadCategories, 1500, "category-450"},
        {"/marketplace-category", {{"id", "gc-1"}, {"name", "Food and Groceries"}}, {1400, 800}, purchaseFixture, loadCategories, 1500, "category-1400"},
        {"/marketplace-category", {{"id", "gc-9"}}, {450, 800}, purchaseFixture, loadCategories, 1000, "category-empty-450"},
        {"/business-storefront", {{"slug", "shop1"}}, {450, 800}, purchaseFixture, signedOut, 1500, "storefront-450"},
        {"/business-storefront", {{"slug", "shop1"}}, {1400, 800}, purchaseFixture, signedOut, 1500, "storefront-1400"},
        {"/business-storefront", {{"slug", "nobody"}}, {450, 800}, purchaseFixture, signedOut, 1000, "storefront-failed-450"},
        // The purchase road: the cart of two businesses, the empty cart,
        // checkout with its fees and the success dialog.
        {"/marketplace-cart", {}, {450, 800}, shopFixture, fillGalleryCart, 600, "cart-450"},
        {"/marketplace-cart", {}, {1200, 800}, shopFixture, fillGalleryCart, 600, "cart-1200"},
        {"/marketplace-home", {}, {1400, 800}, homeFixture, homeWithCart, 2500, "home-cart-1400"},
        {"/marketplace-home", {}, {450, 800}, homeFixture, homeWithCart, 2500, "home-cart-450"},
        {"/marketplace-cart", {}, {450, 800}, {}, emptyGalleryCart, 600, "cart-empty-450"},
        {"/marketplace-cart", {}, {1200, 800}, {}, emptyGalleryCart, 600, "cart-empty-1200"},
        {{}, {}, {450, 900}, shopFixture, fillGalleryCart, 800, "checkout-450", {}, MarketplaceCheckoutActivity::page(), {},
         checkoutFeesShown},
        {{}, {}, {1200, 900}, shopFixture, fillGalleryCart, 800, "checkout-1200", {}, MarketplaceCheckoutActivity::page(), {},
         checkoutFeesShown},
        {{}, {}, {1024, 700}, shopFixture, fillGalleryCart, 800, "checkout-1024x700", {}, MarketplaceCheckoutActivity::page(), {},
         checkoutFeesShown},
        {{}, {}, {1024, 700}, shopFixture, fillGalleryCartWithBreakdownOpen, 800, "checkout-breakdown-1024x700", {},
         MarketplaceCheckoutActivity::page(), {}, checkoutFeesShown},
        {"/marketplace-cart", {}, {450, 800}, {}, openCheckoutSuccess, 1500, "checkout-success-450"},
        {"/marketplace-cart", {}, {1200, 800}, {}, openCheckoutSuccess, 1500, "checkout-success-1200"},
    } + webPageCases() + orderPageCases() + subOrderPageCases() + customerOrderCases() + customerQuoteCases()
           + sales_gallery::cases() + settingsCases() + businessOrderCases() + wallet_gallery::cases()
           + campaigns_gallery::cases() + profile_gallery::cases();
}

// CTest runs the gallery as several processes side by side, each drawing
// its share of the cases: VENDROVA_GALLERY_SHARD="i/n". Unset, one process
// draws all.
std::pair<int, int> galleryShard()
{
    const QStringList parts = qEnvironmentVariable("VENDROVA_GALLERY_SHARD").split(QLatin1Char('/'));
    bool okIndex = false, okCount = false;
    const int index = parts.value(0).toInt(&okIndex);
    const int count = parts.value(1).toInt(&okCount);
    if (parts.size() != 2 || !okIndex || !okCount || count < 1 || index < 0 || index >= count)
        return {0, 1};
    return {index, count};
}

// Which share draws each case, so that each process has about as much to
// do: every case is estimated (what opening and drawing any picture takes,
// its settling time, and waiting for it to be ready), and the cases, longest
// first, each go to the share with the least so far. The web pages stay
// together in one share: every process that shows one starts a web engine
// (Chromium) of its own, which costs more than any picture.
QList<int> galleryShares(const QList<GalleryCase>& cases, int shares)
{
    constexpr qint64 kPictureMs = 1500;
    constexpr qint64 kReadyMs = 1500;
    constexpr qint64 kWebEngineMs = 8000;
    struct Group {
        qint64 cost = 0;
        QList<int> members;
    };
    QList<Group> groups;
    Group web{kWebEngineMs, {}};
    for (int i = 0; i < cases.size(); ++i) {
        const qint64 cost = kPictureMs + cases[i].settleMs + (cases[i].ready ? kReadyMs : 0);
        if (cases[i].webEngine) {
            web.cost += cost;
            web.members << i;
        } else {
            groups.append(Group{cost, {i}});
        }
    }
    if (!web.members.isEmpty())
        groups.append(web);
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) { return a.cost > b.cost; });
    QList<qint64> load(shares, 0);
    QList<int> shareOf(cases.size(), 0);
    for (const Group& group : std::as_const(groups)) {
        const auto least = std::min_element(load.begin(), load.end()) - load.begin();
        load[least] += group.cost;
        for (int i : group.members)
            shareOf[i] = int(least);
    }
    return shareOf;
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
