/*
 * Sets up the application shell and everything it needs. It keeps the route and page tables, which
 * tests may override, and registers controller factories and services by name. It builds the root
 * MyApp.qml item inside the window and holds routes that services ask for until the start-up
 * splashes settle. run does this in a fixed order: QML hooks, prompts, factories, cart, network,
 * fonts, routes, then the shell item, key and focus helpers, the session-end and back handlers,
 * and finally the first route. Shared state lives in function-local statics: the test tables, the
 * shell root, the waiting routes and the preloaded components.
 */
#include "my_app.h"
#include "controllers/marketplace/business_storefront_controller.h"
#include "controllers/marketplace/favorites_controller.h"
#include "controllers/marketplace/marketplace_category_controller.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "controllers/marketplace/marketplace_listing_detail_controller.h"
#include "core/first_frame.h"
#include "models/listing_list_model.h"
#include "models/entry_list_model.h"
#include "models/listing_record.h"
#include "models/sub_order_record.h"
#include "components/masked_text_accessible.h"
#include "components/countdown_ticker.h"
#include "components/page_scope.h"
#include "controllers/quotes/customer_quotes_controller.h"
#include "controllers/orders/customer_orders_controller.h"
#include "controllers/orders/customer_sub_order_detail_controller.h"
#include "controllers/business/orders/business_orders_controller.h"
#include "controllers/business/orders/business_sub_order_detail_controller.h"
#include "controllers/business/orders/business_sub_order_view.h"

#include "controllers/account/profile_controller.h"

#include "activities/business/catalogue/listing_form_view.h"
#include "activities/marketplace/purchase_pages.h"
#include "controllers/common/web_pages.h"
#include "controllers/marketplace/marketplace_checkout_controller.h"
#include "controllers/common/dispute_evidence_controller.h"
#include "controllers/orders/customer_order_detail_controller.h"
#include "controllers/common/sub_order_detail_view.h"
#include "api/api_client.h"
#include "constants/app_color.h"
#include "controllers/marketplace/custom_webview_controller.h"
#include "controllers/marketplace/payment_webview_controller.h"
#include "constants/app_theme.h"
#include "controllers/business/settings/business_settings_controller.h"
#include "controllers/business/settings/location_form_controller.h"
#include "controllers/business/workspace/create_business_controller.h"
#include "controllers/common/business_controller.h"
#include "controllers/business/workspace/business_home_controller.h"
#include "controllers/business/pos/pos_scanner_controller.h"
#include "controllers/business/customers/customers_controller.h"
#include "controllers/business/sales/sales_controller.h"
#include "controllers/business/catalogue/inventory_controller.h"
#include "controllers/business/quotes/quotes_controller.h"
#include "controllers/business/sales_reps/sales_reps_controller.h"
#include "controllers/business/campaigns/ad_campaigns_controller.h"
#include "controllers/business/billing/payments_controller.h"
#include "controllers/business/billing/withdrawal_form_controller.h"
#include "controllers/business/suppliers/restock_form_controller.h"
#include "controllers/business/suppliers/restock_history_controller.h"
#include "controllers/business/suppliers/suppliers_controller.h"
#include "controllers/account/settings_controller.h"
#include "controllers/chat/chat_detail_controller.h"
#include "controllers/chat/chat_list_controller.h"
#include "controllers/wallets/customer_wallet_controller.h"
#include "controllers/wallets/voucher_wallets_controller.h"
#include "controllers/auth/forgot_password_controller.h"
#include "controllers/auth/login_controller.h"
#include "controllers/misc/onboarding_controller.h"
#include "controllers/auth/register_controller.h"
#include "controllers/misc/splash_controller.h"
#include "controllers/misc/update_required_controller.h"
#include "components/map_viewport.h"
#include "components/sub_order_timeline.h"
#include "components/qr_code_item.h"
#include "components/elevation_shadow.h"
#include "controllers/business/catalogue/sales_rep_catalog_controller.h"
#include "controllers/business/catalogue/wholesale_portal_controller.h"
#include "services/wholesale_pdf_service.h"
#include "activities/business/pos/receipt_prompts.h"
#include "components/desktop_scanner_listener.h"
#include "core/async.h"
#include "core/button_keys.h"
#include "core/focus_into_view.h"
#include "core/log.h"
#include "api/engine_network.h"
#include "core/service_registry.h"
#include "core/shell.h"
#include "core/snackbar.h"
#include "controllers/business/common/business_currency.h"
#include "core/currency_formatter.h"
#include "helpers/country_codes.h"
#include "helpers/icon_mapper.h"
#include "controllers/marketplace/listing_actions.h"
#include "controllers/marketplace/marketplace_shell.h"
#include "controllers/marketplace/location_filter_controller.h"
#include "controllers/business/billing/bank_account_form_controller.h"
#include "controllers/business/billing/bank_verify_controller.h"
#include "controllers/business/billing/payout_permit_controller.h"
#include "services/location/user_location_service.h"
#include "core/toast_helper.h"
#include "services/cart_service.h"
#include "services/picture_source.h"
#include "services/deferred_attribution_service.h"
#include "services/force_update_service.h"
#include "services/platform/geolocator.h"
#include "services/sync/power_sync_service.h"
#include "services/sync/sync_manager_service.h"
#include "storage/session_manager.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// Route overrides for tests; preloadShell and run merge them over routeTable, and an entry here
// replaces the one with the same path.
QHash<QString, Navigator::RouteSpec>& testRoutes()
{
    static QHash<QString, Navigator::RouteSpec> routes;
    return routes;
}

// Held as a QPointer, so it reads null once the shell item is destroyed; root() and showDialog
// then report no shell.
QPointer<QQuickItem>& shellRoot()
{
    static QPointer<QQuickItem> root;
    return root;
}

// Routes services asked for while start-up had not settled.
struct WaitingRoutes {
    // Counts how many holders are still deciding; each holdServiceRoutes must be paired with one
    // releaseServiceRoutes or queued routes never open.
    int holds = 0;   // splashes deciding
    // Routes and their arguments in the order they were asked for; they are opened in that same
    // order.
    QList<QPair<QString, QVariantMap>> routes;
};
WaitingRoutes& waitingRoutes()
{
    static WaitingRoutes w;
    return w;
}

bool startSettled()
{
    return waitingRoutes().holds == 0;
}

void openWaitingRoutes()
{
    if (!startSettled())
        return;
    // The list is taken out and emptied before any route opens, so the loop walks a fixed list and
    // each queued route opens exactly once.
    const auto routes = std::exchange(waitingRoutes().routes, {});
    for (const auto& [route, arguments] : routes)
        Navigator::instance()->open(route, arguments);
}

// Page overrides for tests, looked up by pageOf before pageTable.
QHash<QString, QUrl>& testPages()
{
    static QHash<QString, QUrl> pages;
    return pages;
}

} // namespace

QHash<QString, Navigator::RouteSpec> MyApp::routeTable()
{
    // Builds a resource URL, so "activities/auth/LoginActivity.qml" becomes
    // qrc:/activities/auth/LoginActivity.qml; Fade or Slide is the transition used when the route
    // opens.
    const auto page = [](const char* path) { return QUrl(u"qrc:/"_s + QLatin1String(path)); };
    // One line per route. A route not listed here logs one line when opened
    // and does nothing.
    return {
        {u"/splash"_s, {page("activities/misc/SplashActivity.qml"), Navigator::Fade, {}}},
        {u"/update-required"_s, {page("activities/misc/UpdateRequiredActivity.qml"), Navigator::Fade, {}}},
        {u"/onboarding"_s, {page("activities/misc/OnboardingActivity.qml"), Navigator::Fade, {}}},
        {u"/login"_s, {page("activities/auth/LoginActivity.qml"), Navigator::Fade, {}}},
        {u"/business-home"_s, {page("activities/business/workspace/BusinessHomeActivity.qml"), Navigator::Fade, {}}},
        {u"/register"_s, {page("activities/auth/RegisterActivity.qml"), Navigator::Fade, {}}},
        {u"/forgot-password"_s, {page("activities/auth/ForgotPasswordActivity.qml"), Navigator::Fade, {}}},
        {u"/marketplace-home"_s, {page("activities/marketplace/MarketplaceHomeActivity.qml"), Navigator::Fade, {}}},
        {u"/marketplace-cart"_s, {page("activities/marketplace/MarketplaceCartActivity.qml"), Navigator::Fade, {}}},
        {u"/customer-order-detail"_s, {page("activities/orders/CustomerOrderDetailActivity.qml"), Navigator::Slide, {}}},
        {u"/marketplace-all-categories"_s,
         {page("activities/marketplace/MarketplaceAllCategoriesActivity.qml"), Navigator::Slide, {}}},
        {u"/marketplace-listing-detail"_s,
         {page("activities/marketplace/MarketplaceListingDetailView.qml"), Navigator::Slide, {}}},
        {u"/marketplace-category"_s, {page("activities/marketplace/MarketplaceCategoryActivity.qml"), Navigator::Slide, {}}},
        {u"/business-storefront"_s, {page("activities/marketplace/BusinessStorefrontActivity.qml"), Navigator::Slide, {}}},
        {u"/favorites"_s, {page("activities/marketplace/FavoritesActivity.qml"), Navigator::Slide, {}}},
        {u"/customer-sub-order-detail"_s,
         {page("activities/orders/CustomerSubOrderDetailActivity.qml"), Navigator::Slide, {}}},
        {u"/dispute-initiation"_s, {page("activities/disputes/DisputeInitiationActivity.qml"), Navigator::Slide, {}}},
        {u"/business-dispute-response"_s,
         {page("activities/disputes/BusinessDisputeResponseActivity.qml"), Navigator::Slide, {}}},
        {u"/chat-list"_s, {page("activities/chat/ChatListActivity.qml"), Navigator::Slide, {}}},
        {u"/chat-detail"_s, {page("activities/chat/ChatDetailActivity.qml"), Navigator::Slide, {}}},
        {u"/profile"_s, {page("activities/account/ProfileActivity.qml"), Navigator::Slide, {}}},
        {u"/settings"_s, {page("activities/account/SettingsActivity.qml"), Navigator::Slide, {}}},
        {u"/business-sub-order-detail"_s,
         {page("activities/business/orders/BusinessSubOrderDetailActivity.qml"), Navigator::Slide, {}}},

        {u"/voucher-wallets"_s, {page("activities/wallets/VoucherWalletsView.qml"), Navigator::Fade, {}}},
    };
}

QHash<QString, QUrl> MyApp::pageTable()
{
    // One line per page: "ChatListActivity" (the Inbox tab),
    // "CustomerOrdersView" (My orders), "CustomerWalletView" (Wallets),
    // "CustomerQuotesView" (Quotes) and the restock pages.
    return {
        {u"CustomerOrdersView"_s, QUrl(u"qrc:/activities/orders/CustomerOrdersView.qml"_s)},
        {u"RestockFormView"_s, QUrl(u"qrc:/activities/business/suppliers/RestockFormView.qml"_s)},
        {u"RestockHistoryView"_s, QUrl(u"qrc:/activities/business/suppliers/RestockHistoryView.qml"_s)},
        {u"ChatListActivity"_s, QUrl(u"qrc:/activities/chat/ChatListActivity.qml"_s)},
        {u"CustomerWalletView"_s, QUrl(u"qrc:/activities/wallets/CustomerWalletView.qml"_s)},
        {u"CustomerQuotesView"_s, QUrl(u"qrc:/activities/quotes/CustomerQuotesView.qml"_s)},
    };
}

// A test page wins over the table; a name found in neither gives an empty QUrl, which the caller
// must check.
QUrl MyApp::pageOf(const QString& name)
{
    const QUrl test = testPages().value(name);
    return test.isEmpty() ? pageTable().value(name) : test;
}

// Replaces the whole override table; an empty hash removes every override.
void MyApp::setTestPages(QHash<QString, QUrl> pages)
{
    testPages() = std::move(pages);
}

void MyApp::setTestRoutes(QHash<QString, Navigator::RouteSpec> routes)
{
    testRoutes() = std::move(routes);
}

void MyApp::registerControllers()
{
    // Each name is the key under which the registry builds that controller when a page asks for
    // it.
    registerControllerFactory<SplashController>(u"SplashController"_s);
    registerControllerFactory<UpdateRequiredController>(u"UpdateRequiredController"_s);
    registerControllerFactory<LoginController>(u"LoginController"_s);
    registerControllerFactory<UserLocationService>(u"UserLocationService"_s);
    registerControllerFactory<MarketplaceHomeController>(u"MarketplaceHomeController"_s);
    registerControllerFactory<BusinessSettingsController>(u"BusinessSettingsController"_s);
    registerControllerFactory<CreateBusinessController>(u"CreateBusinessController"_s);
    registerControllerFactory<BusinessHomeController>(u"BusinessHomeController"_s);
    registerControllerFactory<BusinessController>(u"BusinessController"_s);
    registerControllerFactory<PosScannerController>(u"PosScannerController"_s);
    registerControllerFactory<InventoryController>(u"InventoryController"_s);
    registerControllerFactory<SalesController>(u"SalesController"_s);
    registerControllerFactory<CustomersController>(u"CustomersController"_s);
    registerControllerFactory<SuppliersController>(u"SuppliersController"_s);
    registerControllerFactory<RestockFormController>(u"RestockFormController"_s);
    registerControllerFactory<RestockHistoryController>(u"RestockHistoryController"_s);
    registerControllerFactory<RegisterController>(u"RegisterController"_s);
    registerControllerFactory<ForgotPasswordController>(u"ForgotPasswordController"_s);
    registerControllerFactory<OnboardingController>(u"OnboardingController"_s);
    registerControllerFactory<CustomWebviewController>(u"CustomWebviewController"_s);
    registerControllerFactory<PaymentWebviewController>(u"PaymentWebviewController"_s);
    ListingFormView::install();
    registerControllerFactory<MarketplaceListingDetailController>(u"MarketplaceListingDetailController"_s);
    registerControllerFactory<MarketplaceCategoryController>(u"MarketplaceCategoryController"_s);
    registerControllerFactory<BusinessStorefrontController>(u"BusinessStorefrontController"_s);
    registerControllerFactory<FavoritesController>(u"FavoritesController"_s);
    registerControllerFactory<MarketplaceCheckoutController>(u"MarketplaceCheckoutController"_s);
    registerControllerFactory<DisputeInitiationController>(u"DisputeInitiationController"_s);
    registerControllerFactory<BusinessDisputeResponseController>(u"BusinessDisputeResponseController"_s);
    registerControllerFactory<CustomerOrderDetailController>(u"CustomerOrderDetailController"_s);
    registerControllerFactory<CustomerQuotesController>(u"CustomerQuotesController"_s);
    registerControllerFactory<ChatListController>(u"ChatListController"_s);
    registerControllerFactory<ChatDetailController>(u"ChatDetailController"_s);
    registerControllerFactory<CustomerOrdersController>(u"CustomerOrdersController"_s);
    registerControllerFactory<CustomerSubOrderDetailController>(u"CustomerSubOrderDetailController"_s);
    registerControllerFactory<ProfileController>(u"ProfileController"_s);
    registerServiceLookup<SyncManagerService>(u"SyncManagerService"_s);
    // The cart is permanent: whichever page asks first registers it.
    ServiceRegistry::instance().registerFactory(
        u"CartService"_s, [] { return static_cast<QObject*>(new CartService(CartService::defaultFilePath())); },
        [](const QString& tag) { return static_cast<QObject*>(ServiceRegistry::instance().find<CartService>(tag)); },
        [](QObject* o, const QString& tag) {
            return static_cast<QObject*>(ServiceRegistry::instance().put<CartService>(static_cast<CartService*>(o), true, tag));
        });
    registerServiceLookup<PowerSyncService>(u"PowerSyncService"_s);
    registerControllerFactory<QuotesController>(u"QuotesController"_s);
    registerControllerFactory<SalesRepsController>(u"SalesRepsController"_s);
    registerControllerFactory<CustomerWalletController>(u"CustomerWalletController"_s);
    registerControllerFactory<VoucherWalletsController>(u"VoucherWalletsController"_s);

    registerControllerFactory<AdCampaignsController>(u"AdCampaignsController"_s);
    registerControllerFactory<PaymentsController>(u"PaymentsController"_s);
    registerControllerFactory<SettingsController>(u"SettingsController"_s);
    registerControllerFactory<BusinessOrdersController>(u"BusinessOrdersController"_s);
    registerControllerFactory<BusinessSubOrderDetailController>(u"BusinessSubOrderDetailController"_s);
}

void MyApp::registerQmlTypes()
{
    // run calls this every time it builds a shell, but the hooks are installed only once per
    // process.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The types themselves are declared in their classes (module Vendrova)
    // and registered when an engine first imports the module; what they
    // need from the program is set here.
    // The theme's saved choice lives in the session store.
    AppTheme::setSavedModeSource([] { return SessionManager::getSavedThemeMode(); });
    TileMath::installTileUserAgent();
    // Password fields give accessibility clients their mask, not the text.
    MaskedTextAccessible::install();
}

void MyApp::followServiceRequests()
{
    // Guarded so that the connection is made only once; a second connection would open the listing
    // page twice for each referral.
    static bool done = false;
    if (done)
        return;
    done = true;
    QObject::connect(DeferredAttributionService::instance(), &DeferredAttributionService::listingReferralRecovered,
                     Navigator::instance(), [](const QString& listingId, const QString& ref) {
                         // Passed through openWhenSettled, so a referral recovered while a splash
                         // is still deciding waits until the hold is released, then opens the
                         // listing with its id and ref.
                         openWhenSettled(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, listingId}, {u"ref"_s, ref}});
                     });
}

void MyApp::openWhenSettled(const QString& route, const QVariantMap& arguments)
{
    // With no holder left the route opens at once; otherwise it is queued for openWaitingRoutes.
    if (startSettled()) {
        Navigator::instance()->open(route, arguments);
        return;
    }
    waitingRoutes().routes.append({route, arguments});
}

void MyApp::holdServiceRoutes()
{
    // Each splash that must decide where the user goes first adds one hold.
    ++waitingRoutes().holds;
}

void MyApp::releaseServiceRoutes(bool showWaiting)
{
    WaitingRoutes& w = waitingRoutes();
    // The count never goes below zero, so an extra release is ignored.
    if (w.holds > 0)
        --w.holds;
    // When the last hold is released with showWaiting false, for example when an update is
    // required, queued routes are discarded and logged ("2 waiting route(s) dropped"). While other
    // holds remain, the routes are kept.
    if (!showWaiting && w.holds == 0 && !w.routes.isEmpty()) {
        debugLog(u"MyApp: %1 waiting route(s) dropped: the program must be updated first"_s.arg(w.routes.size()));
        w.routes.clear();
    }
    // This opens nothing unless every hold has now been released.
    openWaitingRoutes();
}

namespace {
// The components preloadShell started; each dies with its engine.
QList<QPointer<QQmlComponent>>& shellPreloads()
{
    // Held as QPointers because each component has the engine as its parent; an entry reads null
    // once the engine deletes it.
    static QList<QPointer<QQmlComponent>> preloads;
    return preloads;
}
} // namespace

// Starts compiling the shell, and the page of initialRoute, in the background before run, so that
// run finds them in the engine's cache. A route that is unknown, even after test routes are
// merged, adds no page and only the shell is preloaded. An absent engine returns an empty list.
QList<QQmlComponent*> MyApp::preloadShell(QQmlEngine* engine, const QString& initialRoute)
{
    QList<QQmlComponent*> started;
    if (!engine)
        return started;
    PictureSource::install(engine);
    QList<QUrl> urls{QUrl(u"qrc:/qml/MyApp.qml"_s)};
    QHash<QString, Navigator::RouteSpec> routes = routeTable();
    routes.insert(testRoutes());
    const QUrl firstPage = routes.value(initialRoute).page;
    if (firstPage.isValid())
        urls.append(firstPage);
    for (const QUrl& url : urls) {
        // The engine is the parent, so every component dies with its engine even if run never
        // deletes it.
        auto* component = new QQmlComponent(engine, url, QQmlComponent::Asynchronous, engine);
        shellPreloads().append(component);
        started.append(component);
    }
    return started;
}

// Builds the shell once the engine exists, returning the root item or null if MyApp.qml cannot be
// built. The order matters: types, prompts and factories must be in place before any QML is
// created, and the routes must be set before replaceAll opens the first one.
QQuickItem* MyApp::run(QQmlEngine* engine, QQuickItem* parent, const QString& initialRoute)
{
    registerQmlTypes();
    // A receipt's fallback dialogs are shown over this shell.
    ReceiptPrinterService::setPrompts(ReceiptPromptsUi::prompts());
    // The price-list save dialog is shown over this shell and uses the dialog name given here.
    WholesalePdfService::setSavePrompt([](QString name) {
        return ReceiptPromptsUi::choosePdfPath(std::move(name), u"Save Price List"_s, u"savePriceListDialog"_s);
    });
    registerControllers();
    // The cart is a permanent service: there from the first page on (its
    // saved lines show on the badges), and it follows the session.
    CartService::instance();
    AppNetworkAccessManagerFactory::install(engine);
    // Every picture of every screen passes one check of where it comes from.
    PictureSource::install(engine);
    // The first frame (the splash) draws with two faces of the font; the
    // other files wait until it is shown (at once when nothing waits for a
    // first frame, as in tests).
    AppTheme::loadFirstFrameFonts();
    // The remaining font files load once the first frame is drawn.
    FirstFrame::afterFirstFrame(qApp, [] { AppTheme::loadFonts(); });
    auto routes = routeTable();
    routes.insert(testRoutes());
    // Test routes merged here replace table entries with the same path.
    Navigator::instance()->setRoutes(routes);

    QQmlComponent component(engine, QUrl(u"qrc:/qml/MyApp.qml"_s));
    // Creation is split so that the parent is set before completeCreate; bindings on the parent's
    // size then see it when they are first evaluated.
    QObject* object = component.beginCreate(engine->rootContext());
    auto* root = qobject_cast<QQuickItem*>(object);
    // If the object is not a QQuickItem it is deleted here and the failure is logged with the
    // component's errors.
    if (!root) {
        debugLog(u"MyApp: the shell could not be built: "_s + component.errorString());
        delete object;
        return nullptr;
    }
    // C++ ownership keeps the JavaScript garbage collector from deleting the root, which the
    // window's content item owns through setParent.
    QQmlEngine::setObjectOwnership(root, QQmlEngine::CppOwnership);
    root->setParent(parent);
    root->setParentItem(parent);
    component.completeCreate();
    // Fill the parent (the window's content item).
    const auto fill = [root = QPointer<QQuickItem>(root), parent] {
        if (root)
            root->setSize(parent->size());
    };
    fill();
    QObject::connect(parent, &QQuickItem::widthChanged, root, fill);
    QObject::connect(parent, &QQuickItem::heightChanged, root, fill);

    // Stored before the helpers are installed and the first route opens, so that showDialog and
    // root() work from the first page on.
    shellRoot() = root;
    ButtonKeys::install(parent->window(), root);
    FocusIntoView::install(parent->window(), root);
    Snackbar::instance()->setViewAttached(true);
    // The backend client ended the session (a refused request or token
    // refresh): the user goes back to the marketplace home. The client
    // reports it once per session.
    QObject::connect(ApiClient::events(), &ApiClientEvents::sessionEnded, root,
                     [] { Navigator::instance()->replaceAll(u"/marketplace-home"_s); });
    // On back, QML's closeTopDialog is asked first; true means a dialog was closed and the back
    // press is consumed. Once the root is gone it returns false, so navigation handles back as
    // usual.
    const int interceptor = Navigator::instance()->addBackInterceptor([root = QPointer<QQuickItem>(root)] {
        if (!root)
            return false;
        QVariant closed;
        QMetaObject::invokeMethod(root, "closeTopDialog", Q_RETURN_ARG(QVariant, closed));
        return closed.toBool();
    });
    // When the shell dies, its interceptor is removed and the snackbar is told it has no view, so
    // neither keeps using a destroyed root.
    QObject::connect(root, &QObject::destroyed, [interceptor] {
        Navigator::instance()->removeBackInterceptor(interceptor);
        Snackbar::instance()->setViewAttached(false);
    });

    // Opens the first page after the shell, interceptor and session handling exist; replaceAll
    // leaves it as the only page.
    Navigator::instance()->replaceAll(initialRoute);
    // The shell and its first page are built: what was compiled ahead stays
    // in the engine's cache.
    qDeleteAll(std::exchange(shellPreloads(), {}));
    return root;
}

QQuickItem* MyApp::root()
{
    return shellRoot();
}

// Calls QML's openDialog(url, properties) on the root and returns the dialog object it gives back;
// returns null when no shell is shown or QML returns no object.
QObject* MyApp::showDialog(const QUrl& url, const QVariantMap& properties)
{
    QQuickItem* root = shellRoot();
    if (!root)
        return nullptr;
    QVariant dialog;
    QMetaObject::invokeMethod(root, "openDialog", Q_RETURN_ARG(QVariant, dialog), Q_ARG(QVariant, url),
                              Q_ARG(QVariant, properties));
    return dialog.value<QObject*>();
}

namespace {
// What the controllers reach through core/shell.h. Installed when the
// library loads, so that the holds of start-up and of the splash count
// before the shell is built, as they did when they called MyApp directly.
class MyAppShell final : public Shell::Backend {
public:
    // The shell counts as shown exactly while the root item exists.
    bool isShown() const override { return MyApp::root() != nullptr; }
    QObject* showDialog(const QUrl& component, const QVariantMap& properties) override
    {
        return MyApp::showDialog(component, properties);
    }
    // Both hold calls go to the same counter that openWhenSettled reads, so holds taken through
    // Shell before run still delay routes.
    void holdServiceRoutes() override { MyApp::holdServiceRoutes(); }
    void releaseServiceRoutes(bool showWaiting) override { MyApp::releaseServiceRoutes(showWaiting); }
};

// Runs when the library is loaded, before any controller can reach Shell; the function-local
// static shell backend lasts as long as the program does.
const bool kShellInstalled = [] {
    static MyAppShell shell;
    Shell::install(&shell);
    return true;
}();
} // namespace

