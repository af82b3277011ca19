// The checkout page's layout on the real page: the bottom panel leaves the
// list above its room on a short window (at most about a third of the
// height), stands the currency beside the payment method when wide, keeps the grand total and "Place Order (Checkout)" whole and in
// sight, and scrolls what does not fit (the fee breakdown) inside itself,
// so that every line can be brought fully into view. From the keyboard: the
// payment method is a pair of radio buttons and "View Fee Breakdown" a
// button, each chosen with Space or Enter; a field that takes the focus
// (the second store's voucher, below the first card) scrolls into sight
// above the panel. The cart's − and + are buttons named after their line.
#include <QAccessible>
#include <QGuiApplication>
#include <QQuickItem>
#include <QScopeGuard>
#include <atomic>
#include <QtTest>

#include "activities/marketplace/purchase_pages.h"
#include "controllers/marketplace/marketplace_checkout_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "accessibility_checks.h"
#include "fake_backend.h"
#include "jwt.h"
#include "page_harness.h"
#include "settle.h"
#include "services/cart_service.h"
#include "shop_backend.h"
#include "spoilt_answers.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
constexpr int kWait = 10000;

QRectF sceneRect(QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}
} // namespace

class TestCheckoutPage : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    ShopBackend m_shop;

    // The checkout of a package of one store and a product of another, with
    // its fees known; nullptr when a step fails.
    std::unique_ptr<PageHarness> openCheckout(QSize size)
    {
        ServiceRegistry::instance().remove<MarketplaceCheckoutController>();
        auto h = PageHarness::open(size, u"/base"_s);
        if (!h)
            return nullptr;
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject claims{{"sub", "user-a"}};
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, claims));
        SessionManager::setUserCurrency(u"NGN"_s);
        CartService* cart = CartService::instance();
        cart->clearCart();
        QVariantMap basic = m_shop.listingRecord(u"L1"_s).toVariantMap();
        basic["selected_package_name"] = u"Basic"_s;
        basic["selling_price"] = 500000;
        cart->addToCart(basic);
        cart->addToCart(m_shop.listingRecord(u"L2"_s).toVariantMap());
        Navigator::instance()->pushPage(MarketplaceCheckoutActivity::page());
        if (!h->waitIdle())
            return nullptr;
        auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
        if (!checkout || !PageHarness::waitFor([&] { return !checkout->isCalculating() && checkout->totalAmount() > 0; }))
            return nullptr;
        return h;
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        m_shop.addListing({"L1", "Deep cleaning", "B1", "SparkleCo", 500000, {{"Basic", 500000}, {"Premium", 900000}}});
        m_shop.addListing({"L2", "Ofada rice", "B2", "Mama Put", 1999, {}});
        m_shop.install(m_backend);
        PageHarness::standInRoutes({u"/base"_s});
    }

    void panelFitsTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("breakdownOpen");
        QTest::addColumn<bool>("scrolls");   // the panel's upper part scrolls
        QTest::newRow("1024x700") << QSize(1024, 700) << false << false;
        QTest::newRow("1024x700, breakdown open") << QSize(1024, 700) << true << true;
        QTest::newRow("1200x900") << QSize(1200, 900) << false << false;
        QTest::newRow("1200x900, breakdown open") << QSize(1200, 900) << true << true;
        QTest::newRow("450x800, breakdown open") << QSize(450, 800) << true << true;
        QTest::newRow("1400x1400, breakdown open") << QSize(1400, 1400) << true << false;
    }
    void panelFitsTheWindow()
    {
        QFETCH(QSize, size);
        QFETCH(bool, breakdownOpen);
        QFETCH(bool, scrolls);
        auto h = openCheckout(size);
        QVERIFY(h);
        auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
        QVERIFY(checkout);
        QQuickItem* page = h->findItem(u"marketplaceCheckoutActivity"_s);
        QVERIFY(page);
        page->setProperty("breakdownOpen", breakdownOpen);

        // The panel: the page's part that holds the order button.
        QQuickItem* button = h->findItem(u"placeOrderButton"_s);
        QVERIFY(button);
        QQuickItem* panel = button;
        while (panel && panel->parentItem() != page)
            panel = panel->parentItem();
        QQuickItem* list = h->findItem(u"checkoutGroups"_s);
        QVERIFY(panel && list);
        QVERIFY(h->waitIdle());
        // At most about a third of the height (36 %, and never below what
        // the total and the button need); the list above ends where the
        // panel begins.
        QTRY_VERIFY2_WITH_TIMEOUT(panel->height() <= std::max(size.height() * 0.36, 240.0) + 1,
                                  qPrintable(u"panel %1 of %2"_s.arg(panel->height()).arg(size.height())), kWait);
        QCOMPARE(sceneRect(list).bottom(), sceneRect(panel).top());
        QQuickItem* scroll = h->findItem(u"checkoutPanelScroll"_s);
        QVERIFY(scroll);
        QTRY_COMPARE_WITH_TIMEOUT(scroll->property("overflowing").toBool(), scrolls, kWait);
        QCOMPARE(sceneRect(panel).bottom(), qreal(size.height()));
        // The total and the button whole, inside the panel.
        for (const QString& name : {u"grandTotal"_s, u"placeOrderButton"_s}) {
            QQuickItem* item = h->findItem(name);
            QVERIFY(item && item->isVisible());
            QVERIFY2(sceneRect(panel).contains(sceneRect(item)), qPrintable(name));
            QVERIFY2(!sceneRect(scroll).intersects(sceneRect(item)), qPrintable(name + u" under the scrolled part"_s));
        }
        // Every line of the panel's upper part can be brought whole into view.
        QStringList lines{u"currencyPicker"_s, u"gateway_flutterwave"_s, u"gateway_wallet"_s, u"feeBreakdownToggle"_s};
        if (breakdownOpen)
            lines << u"feeRow_subtotal"_s << u"feeRow_serviceFee"_s << u"feeRow_paymentGatewayFee"_s;
        for (const QString& name : lines) {
            QQuickItem* item = h->findItem(name);
            QVERIFY2(item && item->isVisible(), qPrintable(name));
            PageHarness::scrollIntoView(item);
            QTRY_VERIFY2_WITH_TIMEOUT(sceneRect(scroll).contains(sceneRect(item)), qPrintable(name), kWait);
        }
        Navigator::instance()->back();
        QVERIFY(h->waitIdle());
    }

    // The placement's answer is lost: the panel says the order could not be
    // confirmed; once the shopper's orders have been read again it warns
    // that placing it again may make a second order and offers "Place Order
    // Again", whole inside the panel. Clicked twice, it places once more.
    void placeAgainOnThePage_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("450x800") << QSize(450, 800);
        QTest::newRow("1200x900") << QSize(1200, 900);
    }
    void placeAgainOnThePage()
    {
        QFETCH(QSize, size);
        auto h = openCheckout(size);
        QVERIFY(h);
        auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
        QVERIFY(checkout);
        const QString path = u"/api/marketplace/checkout"_s;
        const FakeHandler real = m_backend.handler("POST", path);
        QVERIFY(real);
        const auto restore = qScopeGuard([&] { m_backend.on("POST", path, real); });
        const auto sends = std::make_shared<std::atomic<int>>(0);
        m_backend.on("POST", path, [real, sends](const RecordedRequest& request) {
            const FakeResponse answer = real(request);
            return ++*sends == 1 ? spoil(answer, Spoilt::Dropped) : answer;
        });
        QVERIFY(h->clickInView(h->findItem(u"gateway_wallet"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceOrder() && checkout->paymentGateway() == u"wallet"_s, kWait);
        checkout->placeOrder();
        QTRY_VERIFY2_WITH_TIMEOUT(checkout->canPlaceAgain(),
                                  qPrintable(u"placed %1, unconfirmed %2, orders read %3"_s.arg(m_backend.count("POST", path))
                                                 .arg(checkout->orderUnconfirmed())
                                                 .arg(m_backend.count("GET", u"/api/marketplace/my-sub-orders"_s))),
                                  kWait);
        QVERIFY(h->waitIdle());
        QQuickItem* text = h->findItem(u"orderUnconfirmedText"_s);
        QQuickItem* again = h->findItem(u"placeOrderAgainButton"_s);
        QVERIFY(text && text->isVisible() && again && again->isVisible());
        QCOMPARE(text->property("text").toString(),
                 u"Could not confirm this order. If it went through, it is in your orders, and placing it again "
                 "makes a second order."_s);
        QVERIFY(!h->findItem(u"placeOrderButton"_s)->isEnabled());
        QQuickItem* page = h->findItem(u"marketplaceCheckoutActivity"_s);
        QVERIFY(page);
        QVERIFY(sceneRect(page).contains(sceneRect(again)));
        QCOMPARE(*sends, 1);

        QSignalSpy succeeded(checkout, &MarketplaceCheckoutController::orderSucceeded);
        QVERIFY(h->click(again));
        checkout->placeOrderAgain();   // a second press while it runs
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, kWait);
        QCOMPARE(*sends, 2);
        QVERIFY(!checkout->orderUnconfirmed());
        Snackbar::instance()->dismiss();
        SessionManager::clearSession();
        Navigator::instance()->back();
        QVERIFY(h->waitIdle());
    }

    void keyboardChoosesAndReveals_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<Qt::Key>("key");
        QTest::newRow("short window, Space") << QSize(1024, 600) << Qt::Key_Space;
        QTest::newRow("narrow, Enter") << QSize(450, 700) << Qt::Key_Return;
    }
    void keyboardChoosesAndReveals()
    {
        QFETCH(QSize, size);
        QFETCH(Qt::Key, key);
        auto h = openCheckout(size);
        QVERIFY(h);
        auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
        QQuickItem* page = h->findItem(u"marketplaceCheckoutActivity"_s);
        QVERIFY(page);
        QQuickItem* list = h->findItem(u"checkoutGroups"_s);
        QQuickItem* panel = h->findItem(u"checkoutPanel"_s);
        QVERIFY(list && panel);

        // The second store's voucher field: below the fold of the list at
        // first, in sight above the panel once Tab reaches it.
        QQuickItem* voucher = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((voucher = h->findItem(u"checkoutGroup_1"_s)), kWait);
        for (QQuickItem* item : voucher->findChildren<QQuickItem*>())
            if (item->objectName() == u"voucherField"_s)
                voucher = item;
        QCOMPARE(voucher->objectName(), u"voucherField"_s);
        QVERIFY(h->tabTo(voucher, 40));
        QTRY_VERIFY2_WITH_TIMEOUT(sceneRect(list).contains(sceneRect(voucher)),
                                  qPrintable(u"voucher at %1, list ends at %2"_s.arg(sceneRect(voucher).bottom())
                                                 .arg(sceneRect(list).bottom())), kWait);
        QVERIFY(sceneRect(voucher).bottom() <= sceneRect(panel).top());

        // The wallet, then the card: radio buttons, one checked at a time.
        QQuickItem* wallet = h->findItem(u"gateway_wallet"_s);
        QQuickItem* card = h->findItem(u"gateway_flutterwave"_s);
        QVERIFY(wallet && card);
        for (QQuickItem* choice : {wallet, card}) {
            QVERIFY(h->tabTo(choice, 40));
            QVERIFY(choice->property("visualFocus").toBool());
            h->pressKey(key);
            const QString gateway = choice == wallet ? u"wallet"_s : u"flutterwave"_s;
            QTRY_COMPARE_WITH_TIMEOUT(checkout->paymentGateway(), gateway, kWait);
            QVERIFY(choice->property("checked").toBool());
            QVERIFY(!(choice == wallet ? card : wallet)->property("checked").toBool());
        }
        QCOMPARE(wallet->property("text").toString(), u"Wallet Balance"_s);

        // "View Fee Breakdown" opens and closes the rows.
        QQuickItem* toggle = h->findItem(u"feeBreakdownToggle"_s);
        QVERIFY(toggle);
        QVERIFY(h->tabTo(toggle, 40));
        QVERIFY(!page->property("breakdownOpen").toBool());
        h->pressKey(key);
        QTRY_VERIFY_WITH_TIMEOUT(page->property("breakdownOpen").toBool(), kWait);
        h->pressKey(key);
        QTRY_VERIFY_WITH_TIMEOUT(!page->property("breakdownOpen").toBool(), kWait);
        Navigator::instance()->back();
        QVERIFY(h->waitIdle());
    }

    void cartStepperFromTheKeyboard()
    {
        auto h = PageHarness::open({450, 800}, u"/base"_s);
        QVERIFY(h);
        CartService* cart = CartService::instance();
        cart->clearCart();
        cart->addToCart(m_shop.listingRecord(u"L2"_s).toVariantMap());
        Navigator::instance()->open(u"/marketplace-cart"_s);
        QVERIFY(h->waitIdle());
        QQuickItem* plus = h->findByAccessibleName(u"Increase quantity of Ofada rice"_s);
        QQuickItem* minus = h->findByAccessibleName(u"Decrease quantity of Ofada rice"_s);
        QVERIFY(plus && minus);
        QCOMPARE(plus->objectName(), u"incrementButton"_s);
        QVERIFY(h->tabTo(plus, 20));
        h->pressKey(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(cart->count(), 2, kWait);
        h->pressKey(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(cart->count(), 3, kWait);
        // Each change rebuilds the line: the + of the new one has the focus,
        // so the keys went on pressing it.
        plus = h->findByAccessibleName(u"Increase quantity of Ofada rice"_s);
        QVERIFY(plus && plus->hasActiveFocus());
        minus = h->findByAccessibleName(u"Decrease quantity of Ofada rice"_s);
        QVERIFY(minus);
        QVERIFY(h->tabTo(minus, 20));
        h->pressKey(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(cart->count(), 2, kWait);
        cart->clearCart();
        Navigator::instance()->back();
        QVERIFY(h->waitIdle());
    }

    // What a reader announces of the page's choices: the currency box by
    // what it chooses, each "Apply" by what it applies, the payment methods
    // as radio buttons with the one chosen checked.
    void controlsReadByWhatTheyDo_data()
    {
        QTest::addColumn<QString>("object");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("currency") << u"currencyPicker"_s << u"Checkout Currency"_s << int(QAccessible::ComboBox);
        QTest::newRow("voucher's apply") << u"applyVoucherButton"_s << u"Apply voucher code"_s << int(QAccessible::Button);
        QTest::newRow("referral's apply") << u"applyAffiliateButton"_s << u"Apply referral code"_s
                                          << int(QAccessible::Button);
        QTest::newRow("card") << u"gateway_flutterwave"_s << u"Card / Transfer"_s << int(QAccessible::RadioButton);
        QTest::newRow("wallet") << u"gateway_wallet"_s << u"Wallet Balance"_s << int(QAccessible::RadioButton);
    }
    void controlsReadByWhatTheyDo()
    {
        QFETCH(QString, object);
        QFETCH(QString, name);
        QFETCH(int, role);
        auto h = openCheckout({1200, 800});
        QVERIFY(h);
        QQuickItem* item = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((item = h->findItem(object)) && item->isVisible(), kWait);
        a11y::listen();
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(item);
        QVERIFY(iface);
        QCOMPARE(iface->text(QAccessible::Name), name);
        QCOMPARE(int(iface->role()), role);
        if (role == int(QAccessible::RadioButton)) {
            QVERIFY(iface->state().checkable);
            QCOMPARE(bool(iface->state().checked), item->property("checked").toBool());
        }
        Navigator::instance()->back();
        QVERIFY(h->waitIdle());
    }

    // A fee calculation with an amount the program does not take (beyond
    // the money limit, negative, not finite, a text, an integer beyond 64
    // bits, a store's fee below 0, no grand total): the page shows the
    // totals as unavailable, never 0.00 or the figure; Place Order is
    // disabled with the reason beside it, and pressing it anyway or asking
    // the page for it places nothing and says why.
    void unreadableTotals_data()
    {
        QTest::addColumn<QByteArray>("member");   // of "data", or "store:<member>" of the first store
        QTest::addColumn<QByteArray>("value");    // its JSON text; empty: left out
        QTest::newRow("subtotal 1e30") << QByteArray("subtotal") << QByteArray("1e30");
        QTest::newRow("grand total -500") << QByteArray("total_amount") << QByteArray("-500");
        QTest::newRow("subtotal 1.7e308") << QByteArray("subtotal") << QByteArray("1.7e308");
        QTest::newRow("grand total \"NaN\"") << QByteArray("total_amount") << QByteArray("\"NaN\"");
        QTest::newRow("grand total a text") << QByteArray("total_amount") << QByteArray("\"1000\"");
        QTest::newRow("service fee 2^64-1") << QByteArray("service_fee") << QByteArray("18446744073709551615");
        QTest::newRow("a store's fee -500") << QByteArray("store:service_fee") << QByteArray("-500");
        QTest::newRow("no grand total") << QByteArray("total_amount") << QByteArray();
    }
    void unreadableTotals()
    {
        QFETCH(QByteArray, member);
        QFETCH(QByteArray, value);
        const int placed = m_backend.count(u"POST"_s, u"/api/marketplace/checkout"_s);
        const QString path = u"/api/marketplace/checkout/calculate"_s;
        const FakeHandler shop = m_backend.handler(u"POST"_s, path);
        m_backend.on(u"POST"_s, path, [shop, member, value](const RecordedRequest& r) {
            FakeResponse answer = shop(r);
            Json body = Json::parse(answer.body.toStdString());
            Json& data = body["data"];
            Json& target = member.startsWith("store:") ? data["business_breakdowns"][0] : data;
            const std::string key = member.mid(member.indexOf(':') + 1).toStdString();
            if (value.isEmpty())
                target.erase(key);
            else
                target[key] = "@value@";
            answer.body = QByteArray::fromStdString(body.dump()).replace("\"@value@\"", value);
            return answer;
        });
        ServiceRegistry::instance().remove<MarketplaceCheckoutController>();
        auto h = PageHarness::open(QSize(1200, 900), u"/base"_s);
        QVERIFY(h);
        CartService* cart = CartService::instance();
        cart->clearCart();
        cart->addToCart(m_shop.listingRecord(u"L2"_s).toVariantMap());
        Navigator::instance()->pushPage(MarketplaceCheckoutActivity::page());
        QVERIFY(h->waitIdle());
        auto* checkout = ServiceRegistry::instance().find<MarketplaceCheckoutController>();
        QVERIFY(checkout);
        QVERIFY(settleOrFail([&] { return !checkout->isCalculating() && checkout->totalsUnavailable(); },
                             "the totals to be refused"));
        QCOMPARE(h->text(u"grandTotal"_s), u"Unavailable"_s);
        QVERIFY(h->shown(u"totalsUnavailableText"_s));
        QVERIFY(!h->findItem(u"storeBreakdown"_s)->isVisible());
        QQuickItem* page = h->findItem(u"marketplaceCheckoutActivity"_s);
        page->setProperty("breakdownOpen", true);
        QTRY_VERIFY_WITH_TIMEOUT(h->shown(u"feeRow_subtotal"_s), kWait);
        for (QQuickItem* label : h->findItem(u"feeRow_subtotal"_s)->childItems())
            if (label->isVisible() && label->property("text").isValid() && label->property("text") != u"Total Subtotal"_s)
                QCOMPARE(label->property("text").toString(), u"Unavailable"_s);
        QQuickItem* place = h->findItem(u"placeOrderButton"_s);
        QVERIFY(place && !place->isEnabled());
        // The calculation's message lies over the button: closed first.
        Snackbar::instance()->dismiss();
        QTRY_VERIFY_WITH_TIMEOUT(!Snackbar::instance()->isShowing(), kWait);
        QVERIFY(h->pressAgain(place));
        // The calculation said so already; asked again, the page says why.
        checkout->placeOrder();
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing(), kWait);
        QCOMPARE(Snackbar::instance()->message(), MarketplaceCheckoutController::totalsUnavailableText());
        QCOMPARE(m_backend.count(u"POST"_s, u"/api/marketplace/checkout"_s), placed);
        Snackbar::instance()->dismiss();
        cart->clearCart();
        m_shop.install(m_backend);
        Navigator::instance()->back();
        QVERIFY(h->waitIdle());
    }
};

VENDROVA_TEST_MAIN(TestCheckoutPage)
#include "tst_checkout_page.moc"
