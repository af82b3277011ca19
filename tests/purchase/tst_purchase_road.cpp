// The whole purchase road on the real application library: listings read
// from the fake backend, two packages of one and a line of another business
// in the cart, the cart page, checkout with its fees, "Place Order", the
// fake gateway's page in the real QtWebEngine, the verification, the success
// dialog and the order detail. The backend receives exactly one order,
// priced from its own catalogue, and the cart ends empty. The same road
// with the payment cancelled first and then resumed places one order. And
// after the road, the order in the shopper's orders list, its sub-order
// opened, its receipt confirmed and a dispute with one picture opened.
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include "constants/installation_settings.h"
#include "controllers/marketplace/marketplace_checkout_controller.h"
#include "controllers/marketplace/payment_webview_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "engine/method_channel.h"
#include "generated_pictures.h"
#include "fake_backend.h"
#include "jwt.h"
#include "my_app.h"
#include "services/cart_service.h"
#include "page_harness.h"
#include "shop_backend.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"
#include "web_test_main.h"

namespace {
// The first web page of a process starts the web engine: slow on two cores.
constexpr int kWebTimeoutMs = 90000;
constexpr int kWait = 15000;
} // namespace

class TestPurchaseRoad : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    std::unique_ptr<ShopBackend> m_shop;
    std::unique_ptr<PageHarness> m_shell;

    CartService* cart() const { return CartService::instance(); }

    // Opens the listing's page by its route and waits for its bottom bar.
    bool openListing(const QString& id, const QString& button)
    {
        Navigator::instance()->open("/marketplace-listing-detail", {{"listing_id", id}});
        if (!m_shell->waitIdle())
            return false;
        return QTest::qWaitFor([&] {
            QQuickItem* b = m_shell->findItem(button);
            return b && b->isVisible();
        }, kWait);
    }
    // Presses the item once no message lies over it (messages stand above
    // sheets and fade out).
    bool press(const QString& name)
    {
        Snackbar::instance()->dismiss();
        if (!QTest::qWaitFor([&] {
                QQuickItem* bar = m_shell->findItem("snackbar");
                return !bar || !bar->isVisible();
            }, kWait))
            return false;
        if (!QTest::qWaitFor([&] { QQuickItem* b = m_shell->findItem(name); return b && b->isVisible(); }, kWait))
            return false;
        return click(name);
    }

    // Two packages of the cleaning service through its booking sheet and
    // the rice through "Add to Cart", on the listing pages.
    void fillCart()
    {
        QVERIFY(openListing("L1", "bookServiceButton"));
        QCOMPARE(m_shell->findItem("listingName")->property("text").toString(), QStringLiteral("Deep cleaning"));
        QVERIFY(press("bookServiceButton"));
        QVERIFY(press("bookPackage_0"));   // Basic
        QTRY_COMPARE_WITH_TIMEOUT(cart()->lineCount(), 1, kWait);
        // The sheet has gone before it is opened again.
        QTRY_VERIFY_WITH_TIMEOUT(!m_shell->findObject("packageBookingSheet"), kWait);
        QVERIFY(m_shell->waitIdle());
        QVERIFY(press("bookServiceButton"));
        QVERIFY(press("bookPackage_1"));   // Premium
        QTRY_COMPARE_WITH_TIMEOUT(cart()->lineCount(), 2, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_shell->findObject("packageBookingSheet"), kWait);
        Snackbar::instance()->dismiss();
        QVERIFY(m_shell->waitIdle());
        Navigator::instance()->back();
        QVERIFY(openListing("L2", "addToCartButton"));
        QVERIFY(press("addToCartButton"));
        QTRY_COMPARE_WITH_TIMEOUT(cart()->lineCount(), 3, kWait);
        Snackbar::instance()->dismiss();
        QVERIFY(m_shell->waitIdle());
        Navigator::instance()->back();
        QVERIFY(m_shell->waitIdle());
        QStringList packages;
        for (const auto& line : cart()->items())
            packages << line.listingId() + "/" + line.packageName() + QString(line.quantity > 1 ? "x%1" : "").arg(line.quantity);
        QCOMPARE(packages, (QStringList{"L1/Basic", "L1/Premium", "L2/"}));
    }

    // The same for an item of a scrolling page, scrolled into view first.
    bool pressInView(const QString& name)
    {
        Snackbar::instance()->dismiss();
        QQuickItem* item = nullptr;
        if (!QTest::qWaitFor([&] { item = m_shell->findItem(name); return item && item->isVisible() && item->isEnabled(); }, kWait))
            return false;
        return m_shell->clickInView(item);
    }

    bool click(const QString& name)
    {
        QQuickItem* item = m_shell->findItem(name);
        return item && m_shell->click(item);
    }

    // From the cart page to a checkout whose fees are known.
    MarketplaceCheckoutController* toCheckout()
    {
        Navigator::instance()->open("/marketplace-cart");
        // The last "Added to Cart" would take the press meant for the button.
        Snackbar::instance()->dismiss();
        if (!m_shell->waitIdle())
            return nullptr;
        QQuickItem* groups = m_shell->findItem("cartGroups");
        if (!groups || !QTest::qWaitFor([&] { return groups->property("count").toInt() == 2; }, kWait)) {
            qWarning() << "cart page: no groups" << Navigator::instance()->stackNames();
            return nullptr;
        }
        if (!press("proceedToCheckoutButton") || !m_shell->waitIdle()) {
            qWarning() << "cart page: no checkout button";
            return nullptr;
        }
        auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
        if (!checkout || !QTest::qWaitFor([&] { return !checkout->isCalculating() && checkout->totalAmount() > 0; }, kWait)) {
            qWarning() << "checkout: no fees" << (checkout != nullptr) << Navigator::instance()->stackNames() << (checkout ? checkout->totalAmount() : -1) << (checkout ? checkout->checkoutCurrency() : QString());
            return nullptr;
        }
        return checkout;
    }

    void expectOneOrder()
    {
        const auto orders = m_shop->orders();
        QCOMPARE(orders.size(), 1);
        const ShopBackend::Order& order = orders.first();
        QCOMPARE(order.lines.size(), 3);
        QCOMPARE(order.lines.at(0).listingId, QStringLiteral("L1"));
        QCOMPARE(order.lines.at(0).packageName, QStringLiteral("Basic"));
        QCOMPARE(order.lines.at(0).unitPrice, 500000);
        QCOMPARE(order.lines.at(1).packageName, QStringLiteral("Premium"));
        QCOMPARE(order.lines.at(1).unitPrice, 900000);
        QCOMPARE(order.lines.at(2).listingId, QStringLiteral("L2"));
        QCOMPARE(order.lines.at(2).businessId, QStringLiteral("B2"));
        // The backend's own price, not the client's.
        QCOMPARE(order.lines.at(2).clientPrice, 1);
        QCOMPARE(order.lines.at(2).unitPrice, 1999);
        for (const auto& line : order.lines)
            QCOMPARE(line.quantity, 1);
        QVERIFY(order.paid);
        QCOMPARE(order.total, qint64(ShopBackend::fees(order.lines, "flutterwave").value("total_amount").toDouble()));
    }

    // The success dialog, then the order detail, then back to an empty cart.
    void finishThroughTheDialog()
    {
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->findObject("checkoutSuccessDialog"), kWait);
        QObject* dialog = m_shell->findObject("checkoutSuccessDialog");
        QCOMPARE(dialog->property("orderId").toString(), m_shop->orders().first().id);
        QVERIFY(m_shell->waitIdle());
        // The sub-orders' status in the order pages' words, never the raw key.
        QList<QQuickItem*> statuses;
        QList<QQuickItem*> todo{dialog->property("contentItem").value<QQuickItem*>()};
        while (!todo.isEmpty()) {
            QQuickItem* item = todo.takeLast();
            if (!item)
                continue;
            if (item->objectName() == QStringLiteral("statusBadgeText"))
                statuses << item;
            todo += item->childItems();
        }
        QCOMPARE(statuses.size(), m_shop->subOrderIds(m_shop->orders().first().id).size());
        for (QQuickItem* status : statuses)
            QCOMPARE(status->property("text").toString(), QStringLiteral("PENDING PAYMENT"));
        QTRY_VERIFY(m_shell->findItem("viewOrderDetailsButton") && m_shell->findItem("viewOrderDetailsButton")->isVisible());
        QVERIFY(click("viewOrderDetailsButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/customer-order-detail"), kWait);
        QCOMPARE(Navigator::instance()->currentArguments().value("order_id").toString(), m_shop->orders().first().id);
        QVERIFY(cart()->isEmpty());
        QVERIFY(m_shell->waitIdle());
        Navigator::instance()->back();
        QTRY_COMPARE(Navigator::instance()->currentRoute(), QStringLiteral("/marketplace-cart"));
        QVERIFY(m_shell->waitIdle());
        QQuickItem* empty = m_shell->findItem("cartEmpty");
        QVERIFY(empty && empty->isVisible());
        // And after a restart the cart is still empty.
        CartService reread(cart()->filePath());
        QVERIFY(reread.isEmpty());
        QVERIFY(!reread.pendingOrder());
    }

private slots:
    void initTestCase()
    {
        const QString site = QStringLiteral("127.0.0.1:%1").arg(m_backend.port());
        qputenv("VENDROVA_SITE_HOST", site.toUtf8());
        // The home (the orders list) asks the location service too.
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
    }
    void init()
    {
        m_shop = std::make_unique<ShopBackend>();
        m_shop->addListing({"L1", "Deep cleaning", "B1", "SparkleCo Cleaning", 500000,
                            {{"Basic", 500000}, {"Premium", 900000}}});
        m_shop->addListing({"L2", "Ofada rice 5kg", "B2", "Mama Put Provisions", 1999, {}});
        m_shop->setSiteHost(QStringLiteral("127.0.0.1:%1").arg(m_backend.port()));
        m_backend.clearHandlers();
        m_shop->install(m_backend);
        ShopBackend* shop = m_shop.get();
        m_backend.on("GET", "/api/marketplace/listing/L1", [shop](const RecordedRequest&) {
            return FakeResponse::json(QJsonDocument(QJsonObject{{"status", "success"}, {"data", shop->listingRecord("L1")}}).toJson());
        });
        // A record whose price the client would send is stale: the order
        // must still carry the catalogue's price.
        m_backend.on("GET", "/api/marketplace/listing/L2", [shop](const RecordedRequest&) {
            QJsonObject stale = shop->listingRecord("L2");
            stale["base_price"] = 1.0;
            stale["selling_price"] = 1.0;
            return FakeResponse::json(QJsonDocument(QJsonObject{{"status", "success"}, {"data", stale}}).toJson());
        });
        cart()->clearCart();
        // Tokens name their user, as the backend's do: an unpaid order is
        // resumed only by the user who placed it.
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject claims{{"sub", "shopper-1"}};
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, claims));
        SessionManager::setUserCurrency("NGN");
        m_shell = PageHarness::open({1100, 900}, QStringLiteral("/marketplace-all-categories"));
        QVERIFY(m_shell);
        m_backend.clearLog();
    }
    void cleanup()
    {
        m_shell.reset();
        Navigator::instance()->resetForTests();
    }

    void payAndVerify()
    {
        m_shop->setGatewayAction("pay");
        fillCart();
        if (QTest::currentTestFailed())
            return;
        auto* checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(press("placeOrderButton"));
        QTRY_VERIFY_WITH_TIMEOUT(ServiceRegistry::instance().find<PaymentWebviewController>(), kWait);
        QVERIFY(checkout->isPlacingOrder());
        QTRY_COMPARE_WITH_TIMEOUT(m_shop->verifications(), 1, kWebTimeoutMs);
        finishThroughTheDialog();
        expectOneOrder();
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), 1);
        QCOMPARE(m_backend.count("GET", "/gateway/pay"), 1);
    }

    // The shopper leaves the gateway without paying, then presses "Place
    // Order" again: the same order's payment link opens, nothing new is
    // placed.
    void cancelledPaymentIsResumed()
    {
        m_shop->setGatewayAction("cancel");
        fillCart();
        if (QTest::currentTestFailed())
            return;
        auto* checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(press("placeOrderButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), QStringLiteral("Payment was cancelled or failed."),
                                  kWebTimeoutMs);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QTRY_VERIFY(checkout->canPlaceOrder());
        QCOMPARE(cart()->lineCount(), 3);
        QVERIFY(cart()->pendingOrder().has_value());
        QCOMPARE(m_shop->orders().size(), 1);
        QCOMPARE(m_shop->verifications(), 0);
        QVERIFY(m_shell->waitIdle());
        Snackbar::instance()->dismiss();

        m_shop->setGatewayAction("pay");
        QVERIFY(press("placeOrderButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_shop->verifications(), 1, kWebTimeoutMs);
        finishThroughTheDialog();
        expectOneOrder();
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), 1);
        const auto pages = m_backend.requestsTo("GET", "/gateway/pay");
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).target, pages.at(1).target);
    }

    // After the road: the order detail shows both stores; the orders list
    // (the home's "Orders") shows the sub-orders; one is opened, its receipt
    // confirmed, and a dispute with one picture of evidence is opened on it.
    void orderConfirmedAndDisputed()
    {
        QTemporaryDir downloads;
        const QString picture = downloads.filePath(QStringLiteral("torn-bag.png"));
        {
            QFile out(picture);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(GeneratedPictures::png(5, 64, 64));
        }
        m_shell->context()->messenger->setHandler(
            QStringLiteral("file_selector"), [picture](const engine::MethodCall&, std::unique_ptr<engine::MethodResult> r) {
                r->success(picture);
            });
        m_shop->setGatewayAction("pay");
        fillCart();
        if (QTest::currentTestFailed())
            return;
        auto* checkout = toCheckout();
        QVERIFY(checkout);
        QVERIFY(press("placeOrderButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_shop->verifications(), 1, kWebTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->findObject("checkoutSuccessDialog"), kWait);
        QVERIFY(m_shell->waitIdle());
        QTRY_VERIFY(m_shell->findItem("viewOrderDetailsButton") && m_shell->findItem("viewOrderDetailsButton")->isVisible());
        QVERIFY(click("viewOrderDetailsButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/customer-order-detail"), kWait);
        // The order detail: one card per store.
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->shown("subOrderBusiness_1"), kWait);
        QCOMPARE(m_shell->text("subOrderBusiness_0"), QStringLiteral("SparkleCo Cleaning"));
        QCOMPARE(m_shell->text("subOrderBusiness_1"), QStringLiteral("Mama Put Provisions"));
        QCOMPARE(m_shell->text("subOrderStatus_0Text"), QStringLiteral("PAID"));
        const QString orderId = m_shop->orders().first().id;
        const QStringList subOrders = m_shop->subOrderIds(orderId);
        QCOMPARE(subOrders.size(), 2);

        // The shopper's orders list, from the home's "Orders".
        Navigator::instance()->replaceAll(QStringLiteral("/marketplace-home"));
        QVERIFY(m_shell->waitIdle());
        QQuickItem* entry = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((entry = m_shell->findItem("menuEntry_Orders")) && entry->isVisible(), kWait);
        QVERIFY(m_shell->click(entry));
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->findItem("subOrderCard_1"), kWait);
        QCOMPARE(m_shell->text("ordersTabCount_PAID"), QStringLiteral("2"));
        // Newest first: the second store's sub-order heads the list.
        QQuickItem* card = m_shell->findItem("subOrderCard_0");
        QVERIFY(m_shell->clickInView(card));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/customer-sub-order-detail"), kWait);
        QVERIFY(m_shell->waitIdle());
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->text("businessName"), QStringLiteral("Mama Put Provisions"), kWait);
        const QString subOrderId = subOrders.at(1);

        // Confirmed through its dialog.
        QVERIFY(pressInView("confirmReceiptAction"));
        QVERIFY(m_shell->waitForDialog("confirmReceiptDialog"));
        QVERIFY(press("confirmReceiptButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_shop->subOrderStatus(subOrderId), QStringLiteral("DELIVERED"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(m_shell->text("subOrderStatusText"), QStringLiteral("DELIVERED"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!m_shell->findObject("confirmReceiptDialog"), kWait);

        // A dispute with one picture.
        QVERIFY(pressInView("disputeButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/dispute-initiation"), kWait);
        QVERIFY(m_shell->waitIdle());
        QVERIFY(pressInView("addPhotoButton"));
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->findItem("evidenceTitle_0"), kWait);
        QCOMPARE(m_shell->text("evidenceTitle_0"), QStringLiteral("Image selected"));
        QVERIFY(pressInView("submitEvidenceButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_shop->disputes().size(), 1, kWait);
        const ShopBackend::Dispute dispute = m_shop->disputes().first();
        QCOMPARE(dispute.subOrderId, subOrderId);
        QCOMPARE(dispute.evidence.size(), 1);
        QCOMPARE(dispute.evidence.at(0).toObject().value("type").toString(), QStringLiteral("image"));
        QVERIFY(dispute.evidence.at(0).toObject().value("url").toString().startsWith(QStringLiteral("http://127.0.0.1:")));
        QCOMPARE(m_backend.count("POST", "/api/business/media/upload"), 1);
        // Back on the sub-order, which shows the dispute.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/customer-sub-order-detail"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(m_shell->shown("disputePanel"), kWait);
        QCOMPARE(m_shell->text("disputeTitle"), QStringLiteral("Awaiting Seller Response"));
        QVERIFY(!m_shell->shown("disputeButton"));
        // Only one order was placed on the way.
        QCOMPARE(m_shop->orders().size(), 1);
    }

    // A visitor sees the fees, is asked to sign in at "Place Order", and
    // comes back to checkout, which goes on with the order.
    void visitorSignsInAndComesBack()
    {
        SessionManager::clearSession();
        SessionManager::setUserCurrency("NGN");
        QVERIFY(!SessionManager::isLoggedIn());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QByteArray tokens = QJsonDocument(QJsonObject{{"status", "success"},
                                                            {"access_token", makeJwtExpiringIn(now, 3600, {{"sub", "shopper-2"}})},
                                                            {"refresh_token", makeJwtExpiringIn(now, 86400, {{"sub", "shopper-2"}})},
                                                            {"default_currency", "NGN"}})
                                      .toJson(QJsonDocument::Compact);
        m_backend.on("POST", "/api/auth/login", 200, tokens);
        m_shop->setGatewayAction("pay");
        fillCart();
        if (QTest::currentTestFailed())
            return;
        auto* checkout = toCheckout();
        QVERIFY(checkout);   // fees without a sign-in
        QVERIFY(press("placeOrderButton"));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), QStringLiteral("/login"), kWait);
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), 0);
        QVERIFY(!checkout->canPlaceOrder());
        QVERIFY(m_shell->waitIdle());
        QVERIFY(m_shell->typeText(m_shell->findItem("emailFieldInput"), "shopper@example.com"));
        QVERIFY(m_shell->typeText(m_shell->findItem("passwordFieldInput"), "secret-pass"));
        QVERIFY(click("loginButton"));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", "/api/auth/login"), 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(SessionManager::isLoggedIn(), kWait);
        // Back on checkout, not on a home page; the order goes on.
        // First page, cart, checkout, payment.
        QTRY_VERIFY2_WITH_TIMEOUT(Navigator::instance()->depth() == 4,
                                  qPrintable(Navigator::instance()->stackNames().join(u',') + u" / "_qs
                                             + Snackbar::instance()->title() + u": "_qs + Snackbar::instance()->message()
                                             + QStringLiteral(" / placed %1, placing %2, can place %3, session %4")
                                                   .arg(m_backend.count("POST", "/api/marketplace/checkout"))
                                                   .arg(checkout->isPlacingOrder())
                                                   .arg(checkout->canPlaceOrder())
                                                   .arg(SessionManager::sessionGeneration())),
                                  kWebTimeoutMs);
        QTRY_VERIFY2_WITH_TIMEOUT(m_shop->verifications() == 1,
                                  qPrintable(QStringLiteral("placed %1, gateway %2, stack %3")
                                                 .arg(m_backend.count("POST", "/api/marketplace/checkout"))
                                                 .arg(m_backend.count("GET", "/gateway/pay"))
                                                 .arg(Navigator::instance()->stackNames().join(u','))),
                                  kWebTimeoutMs);
        finishThroughTheDialog();
        expectOneOrder();
    }
};

VENDROVA_WEB_TEST_MAIN(TestPurchaseRoad)

#include "tst_purchase_road.moc"
