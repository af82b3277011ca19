// Checkout against the fake backend's purchase routes: the body and its key
// order, the currency choice, only the latest fee answer applied, the
// placement sent once however often the button is pressed, a placement
// without a payment link, and the refusals.
#include <QDateTime>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QtTest>

#include "await_task.h"
#include "api/api_types.h"
#include "controllers/marketplace/marketplace_checkout_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "jwt.h"
#include "services/cart_service.h"
#include "shop_backend.h"
#include "spoilt_answers.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"
#include "test_env.h"

namespace {
constexpr int kWait = 10000;

QVariantMap record(const ShopBackend& shop, const QString& id, const QString& package = {})
{
    QVariantMap m = shop.listingRecord(id).toVariantMap();
    if (!package.isEmpty()) {
        m["selected_package_name"] = package;
        for (const QVariant& p : m.value("packages").toList())
            if (p.toMap().value("name").toString() == package)
                m["selling_price"] = p.toMap().value("price");
    }
    return m;
}
} // namespace

class TestCheckout : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    ShopBackend m_shop;
    CartService* m_cart = nullptr;

    void signIn()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
    }

    // A sign-in as the app makes it: the old identity goes, then the
    // tokens of `user` (their "sub" claim) are stored.
    void signInAs(const QString& user)
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QJsonObject claims{{"sub", user}};
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, claims));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400, claims));
    }

    // Leaves the payment page (a message showing would take the back).
    void leavePaymentPage(const QVariant& result = {})
    {
        Snackbar::instance()->dismiss();
        Navigator::instance()->back(result);
    }

    // The payment page is open (pushed over the base page).
    bool paymentPageOpen() const
    {
        return Navigator::instance()->depth() == 2
            && Navigator::instance()->currentArguments().value("title").toString()
                   == MarketplaceCheckoutController::paymentTitle();
    }
    QString paymentLink() const { return Navigator::instance()->currentArguments().value("paymentLink").toString(); }

    // A checkout on a one-line cart whose fees are known.
    MarketplaceCheckoutController* openWithFees()
    {
        if (m_cart->isEmpty())
            m_cart->addToCart(record(m_shop, "L2"));
        auto* checkout = open();
        if (!QTest::qWaitFor([&] { return !checkout->isCalculating() && !checkout->feeSummary().empty(); }, kWait))
            return nullptr;
        return checkout;
    }

    MarketplaceCheckoutController* open()
    {
        return ServiceRegistry::instance().put(new MarketplaceCheckoutController());
    }
    void close() { ServiceRegistry::instance().remove<MarketplaceCheckoutController>(); }

    QList<RecordedRequest> calculations() const
    {
        return m_backend.requestsTo("POST", "/api/marketplace/checkout/calculate");
    }

private slots:
    void initTestCase()
    {
        qputenv("VENDROVA_API_URL", m_backend.apiUrl().toUtf8());
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
        Snackbar::instance()->setViewAttached(true);
        m_shop.addListing({"L1", "Deep cleaning", "B1", "SparkleCo", 500000, {{"Basic", 500000}, {"Premium", 900000}}});
        m_shop.addListing({"L2", "Ofada rice", "B2", "Mama Put", 1999, {}});
        m_shop.install(m_backend);
        m_cart = CartService::instance();
        Navigator::instance()->setRoutes({{"/base", {QUrl("qrc:/base.qml"), Navigator::Fade, {}}}});
    }
    void init()
    {
        m_cart->clearCart();
        m_shop.setCurrencies({"NGN", "USD", "EUR"});
        SessionManager::setUserCurrency("NGN");
        signIn();
        m_backend.clearLog();
        // The payment page is pushed over a first page, as in the program.
        Navigator::instance()->resetForTests();
        Navigator::instance()->open("/base");
    }
    void cleanup() { close(); }

    // The body of the calculation and of the placement: keys in their
    // order, prices rounded half away from zero, the package and the quote
    // only where present, the locked referral only on its business's lines,
    // vouchers trimmed and upper-cased.
    void bodyKeysInOrder()
    {
        SessionManager::saveAffiliateAttribution("B2", "rep-7");
        m_cart->addToCart(record(m_shop, "L1", "Premium"));
        QVariantMap half = record(m_shop, "L2");
        half["selling_price"] = 1999.5;
        m_cart->addToCart(half);
        m_cart->addToCart(half);
        auto* checkout = open();
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating() && !checkout->feeSummary().empty(), kWait);
        QCOMPARE(checkout->affiliateCodes().value("B2"), QStringLiteral("REP-7"));
        QVERIFY(checkout->property("lockedAffiliates").toMap().value("B2").toBool());
        checkout->removeAffiliate("B2");   // locked: stays
        QCOMPARE(checkout->affiliateCodes().value("B2"), QStringLiteral("REP-7"));
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Referral Applied"));
        checkout->applyVoucher("B1", "   ");   // blank: nothing
        QVERIFY(checkout->voucherCodes().isEmpty());
        m_backend.clearLog();
        checkout->applyVoucher("B1", "  save10 ");
        QTRY_COMPARE_WITH_TIMEOUT(calculations().size(), 1, kWait);
        const QByteArray expected =
            "{\"checkout_currency\":\"NGN\",\"payment_gateway\":\"flutterwave\",\"cart_items\":["
            "{\"listing_id\":\"L1\",\"business_id\":\"B1\",\"quantity\":1,\"price\":900000,\"selected_package_name\":\"Premium\"},"
            "{\"listing_id\":\"L2\",\"business_id\":\"B2\",\"quantity\":2,\"price\":2000,\"affiliate_code\":\"REP-7\"}],"
            "\"applied_vouchers\":{\"B1\":\"SAVE10\"}}";
        QCOMPARE(calculations().first().body, expected);
        // Without credentials, even while signed in.
        QVERIFY(!calculations().first().hasHeader("Authorization"));
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating(), kWait);

        // The placement sends the same body, with credentials; wallet
        // payments need no gateway, so the cart empties at once.
        checkout->setPaymentGateway("wallet");
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating() && checkout->paymentGatewayFee() == 0.0, kWait);
        QSignalSpy succeeded(checkout, &MarketplaceCheckoutController::orderSucceeded);
        checkout->placeOrder();
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, kWait);
        const auto placed = m_backend.requestsTo("POST", "/api/marketplace/checkout");
        QCOMPARE(placed.size(), 1);
        QByteArray wallet = expected;
        wallet.replace("flutterwave", "wallet");
        QCOMPARE(placed.first().body, wallet);
        QVERIFY(placed.first().header("Authorization").startsWith("Bearer "));
        QVERIFY(m_cart->isEmpty());
        QCOMPARE(succeeded.first().first().toMap().value("order_id").toString(), m_shop.orders().last().id);
        // The backend priced the order from its catalogue.
        QCOMPARE(m_shop.orders().last().lines.at(1).unitPrice, 1999);
        QCOMPARE(m_shop.orders().last().lines.at(1).clientPrice, 2000);
    }

    // The stored currency is kept when the backend lists it, else the
    // first listed one replaces it and the fees are calculated again.
    void checkoutCurrency_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("supported");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("calculations");
        QTest::newRow("stored and listed") << "NGN" << QStringList{"NGN", "USD"} << "NGN" << 1;
        QTest::newRow("stored, not listed") << "NGN" << QStringList{"USD", "EUR"} << "USD" << 2;
        QTest::newRow("none stored") << "" << QStringList{"EUR", "USD"} << "EUR" << 1;
    }
    void checkoutCurrency()
    {
        QFETCH(QString, stored);
        QFETCH(QStringList, supported);
        QFETCH(QString, chosen);
        QFETCH(int, calculations);
        SessionManager::setUserCurrency(stored);
        m_shop.setCurrencies(supported);
        m_cart->addToCart(record(m_shop, "L2"));
        auto* checkout = open();
        QTRY_COMPARE_WITH_TIMEOUT(checkout->supportedCurrencies(), supported, kWait);
        QCOMPARE(checkout->checkoutCurrency(), chosen);
        QTRY_COMPARE_WITH_TIMEOUT(this->calculations().size(), calculations, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating(), kWait);
        // (Two requests may reach the server in either order.)
        bool sentChosen = false;
        for (const RecordedRequest& r : this->calculations())
            sentChosen |= QJsonDocument::fromJson(r.body).object().value("checkout_currency").toString() == chosen;
        QVERIFY(sentChosen);
        QCOMPARE(checkout->checkoutCurrency(), chosen);
        QCOMPARE(checkout->totalAmount(), ShopBackend::fees({{"L2", "B2", {}, 1, 1999}}, "flutterwave")
                                                  .value("total_amount").toDouble() / 100.0);
    }

    // A slow first calculation answers after a later one: its answer is
    // dropped and the busy flag stays until the latest has answered.
    void latestFeeAnswerWins()
    {
        m_cart->addToCart(record(m_shop, "L1", "Basic"));
        m_shop.delayNextCalculations({1500, 0});
        auto* checkout = open();
        QTRY_COMPARE_WITH_TIMEOUT(calculations().size(), 1, kWait);
        QVERIFY(checkout->isCalculating());
        checkout->setPaymentGateway("wallet");
        QTRY_COMPARE_WITH_TIMEOUT(calculations().size(), 2, kWait);
        // The second (quick) answer is the one shown.
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating(), kWait);
        QCOMPARE(checkout->paymentGatewayFee(), 0.0);
        const double walletTotal = checkout->totalAmount();
        QVERIFY(walletTotal > 0);
        // The slow one arrives later and changes nothing.
        QTest::qWait(2000);
        QCOMPARE(checkout->paymentGatewayFee(), 0.0);
        QCOMPARE(checkout->totalAmount(), walletTotal);
        QVERIFY(!checkout->isCalculating());
    }

    // However often "Place Order" is pressed while an order runs, one order
    // is placed.
    void doublePressPlacesOneOrder()
    {
        m_cart->addToCart(record(m_shop, "L2"));
        auto* checkout = open();
        checkout->setPaymentGateway("wallet");
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating() && !checkout->feeSummary().empty(), kWait);
        const int before = m_shop.orders().size();
        QSignalSpy succeeded(checkout, &MarketplaceCheckoutController::orderSucceeded);
        checkout->placeOrder();
        QVERIFY(!checkout->canPlaceOrder());
        checkout->placeOrder();
        checkout->placeOrder();
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, kWait);
        QTest::qWait(500);
        QCOMPARE(succeeded.count(), 1);
        QCOMPARE(m_shop.orders().size(), before + 1);
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), 1);
        QVERIFY(checkout->canPlaceOrder());
    }

    // Refusals keep the cart and say why.
    void refusalsKeepTheCart_data()
    {
        QTest::addColumn<bool>("unverified");
        QTest::addColumn<QString>("message");
        QTest::newRow("e-mail not verified") << true << "Please verify your email address.";
    }
    void refusalsKeepTheCart()
    {
        QFETCH(bool, unverified);
        QFETCH(QString, message);
        m_shop.setEmailUnverified(unverified);
        m_cart->addToCart(record(m_shop, "L2"));
        auto* checkout = open();
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating() && !checkout->feeSummary().empty(), kWait);
        checkout->placeOrder();
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), message, kWait);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QCOMPARE(m_cart->lineCount(), 1);
        QVERIFY(checkout->canPlaceOrder());
        m_shop.setEmailUnverified(false);
    }

    // A calculation the backend refuses empties the fees and says so; the
    // placement then calculates first and sends nothing.
    void refusedCalculation()
    {
        QVariantMap unknown = record(m_shop, "L2");
        unknown["id"] = "GONE";
        m_cart->addToCart(unknown);
        auto* checkout = open();
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), QStringLiteral("Calculation Error"), kWait);
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Listing not found"));
        QVERIFY(checkout->feeSummary().empty());
        QCOMPARE(checkout->totalAmount(), 0.0);
        checkout->placeOrder();
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->message(), QStringLiteral("Calculation error. Please try again."), kWait);
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), 0);
    }
    // An order whose payment was left unfinished is resumed only by the
    // user who placed it: a sign-out drops it with the cart, and another
    // user's sign-in drops it too, so the next "Place Order" places a new
    // order for the user signed in then.
    void unpaidOrderBelongsToItsUser_data()
    {
        QTest::addColumn<bool>("signOut");
        QTest::addColumn<QString>("next");
        QTest::addColumn<bool>("resumed");
        QTest::newRow("same user, still signed in") << false << "user-a" << true;
        QTest::newRow("signed out, the same user again") << true << "user-a" << false;
        QTest::newRow("signed out, another user") << true << "user-b" << false;
        QTest::newRow("another user without a sign-out") << false << "user-b" << false;
    }
    void unpaidOrderBelongsToItsUser()
    {
        QFETCH(bool, signOut);
        QFETCH(QString, next);
        QFETCH(bool, resumed);
        signInAs("user-a");
        auto* checkout = openWithFees();
        QVERIFY(checkout);
        checkout->placeOrder();
        QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), kWait);
        const QString firstLink = paymentLink();
        QVERIFY(firstLink.contains(m_shop.orders().last().id));
        leavePaymentPage();   // left without paying
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceOrder(), kWait);
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Payment was cancelled or failed."));
        QVERIFY(m_cart->pendingOrder().has_value());
        QCOMPARE(m_cart->pendingOrder()->owner, QStringLiteral("user-a"));
        close();

        if (signOut) {
            SessionManager::clearSession();
            // The cart and its unpaid order went with the session.
            QVERIFY(m_cart->isEmpty());
            QVERIFY(!m_cart->pendingOrder());
        }
        signInAs(next);
        QCOMPARE(m_cart->pendingOrder().has_value(), resumed);
        // The same cart as before, whoever fills it.
        checkout = openWithFees();
        QVERIFY(checkout);
        QCOMPARE(m_cart->lineCount(), 1);
        QCOMPARE(m_cart->items().first().quantity, 1);
        m_backend.clearLog();
        const int orders = m_shop.orders().size();
        checkout->placeOrder();
        QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), kWait);
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), resumed ? 0 : 1);
        QCOMPARE(m_shop.orders().size(), resumed ? orders : orders + 1);
        if (resumed) {
            QCOMPARE(paymentLink(), firstLink);
        } else {
            QVERIFY(paymentLink() != firstLink);
            QVERIFY(paymentLink().contains(m_shop.orders().last().id));
            QCOMPARE(m_cart->pendingOrder()->owner, next);
        }
        leavePaymentPage();
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceOrder(), kWait);
        SessionManager::clearSession();
    }

    // The session ends while the order is being placed: the answer is
    // dropped. No payment page opens, nothing is kept for a later resume
    // and nothing is said.
    void sessionEndsDuringThePlacement()
    {
        signInAs("user-a");
        auto* checkout = openWithFees();
        QVERIFY(checkout);
        Snackbar::instance()->dismiss();
        m_shop.holdNextPlacement();
        checkout->placeOrder();
        QTRY_COMPARE_WITH_TIMEOUT(m_shop.waitingPlacements(), 1, kWait);
        SessionManager::clearSession();
        signInAs("user-b");
        m_shop.releasePlacements();
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceOrder(), kWait);
        QVERIFY(!checkout->isPlacingOrder());
        QCOMPARE(Navigator::instance()->depth(), 1);
        QVERIFY(!m_cart->pendingOrder());
        QVERIFY(!Snackbar::instance()->isShowing());
        SessionManager::clearSession();
    }

    // The session ends while the payment page is open: a transaction id
    // the page then hands back is not verified under the session after.
    void sessionEndsWhileThePaymentPageIsOpen()
    {
        signInAs("user-a");
        auto* checkout = openWithFees();
        QVERIFY(checkout);
        checkout->placeOrder();
        QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), kWait);
        Snackbar::instance()->dismiss();
        SessionManager::clearSession();
        signInAs("user-b");
        leavePaymentPage(QStringLiteral("TX-%1").arg(m_shop.orders().last().id));
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceOrder(), kWait);
        QCOMPARE(m_shop.verifications(), 0);
        QCOMPARE(m_backend.count("POST", "/api/payments/checkout/verify"), 0);
        QVERIFY(!Snackbar::instance()->isShowing());
        QVERIFY(!m_cart->pendingOrder());
        SessionManager::clearSession();
    }

    // The answer of the placement or of the verification cannot be read
    // after the backend acted: the connection closes before any of the body,
    // a gateway answers 504 with its HTML page, or 200 comes with an HTML
    // page or with JSON nested 300 deep. The outcome is unknown: nothing is
    // sent again by itself nor by a second press, and no parser's words
    // reach the screen.
    //  - placement: "Could not confirm the order", and the same cart with
    //    the same choices is not placed again (another page of checkout
    //    neither); another choice is another order.
    //  - verification: the order is read again; paid, it is the success;
    //    not paid (the backend did not act), the payment page is not offered
    //    again for it.
    void unreadableAnswer_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Spoilt>("fault");
        QTest::addColumn<bool>("acts");
        for (const auto& [name, fault] : spoiltAnswers()) {
            QTest::newRow(qPrintable(QStringLiteral("placement, %1").arg(name)))
                << "/api/marketplace/checkout" << fault << true;
            QTest::newRow(qPrintable(QStringLiteral("verification, %1").arg(name)))
                << "/api/payments/checkout/verify" << fault << true;
        }
        QTest::newRow("verification not made, connection dropped")
            << "/api/payments/checkout/verify" << Spoilt::Dropped << false;
        QTest::newRow("verification not made, 504 HTML") << "/api/payments/checkout/verify" << Spoilt::GatewayPage << false;
    }
    void unreadableAnswer()
    {
        QFETCH(QString, path);
        QFETCH(Spoilt, fault);
        QFETCH(bool, acts);
        const bool placement = path == "/api/marketplace/checkout";
        signInAs("user-a");
        auto* checkout = openWithFees();
        QVERIFY(checkout);
        const FakeHandler real = m_backend.handler("POST", path);
        QVERIFY(real);
        const auto restore = qScopeGuard([&] { m_backend.on("POST", path, real); });
        m_backend.on("POST", path, [real, fault, acts](const RecordedRequest& request) {
            return spoil(acts ? real(request) : FakeResponse::json("{}"), fault);
        });
        const int orders = m_shop.orders().size();
        QSignalSpy succeeded(checkout, &MarketplaceCheckoutController::orderSucceeded);
        Snackbar::instance()->dismiss();
        checkout->placeOrder();
        if (!placement) {
            QTRY_VERIFY_WITH_TIMEOUT(paymentPageOpen(), kWait);
            leavePaymentPage(QStringLiteral("TX-%1").arg(m_shop.orders().last().id));
        }
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isPlacingOrder() && Navigator::instance()->depth() == 1, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(succeeded.count() == 1 || Snackbar::instance()->isShowing(), kWait);
        const QString shown = Snackbar::instance()->isShowing() ? Snackbar::instance()->message() : QString();
        QVERIFY2(!hasParserWords(shown), qPrintable(shown));
        QCOMPARE(m_shop.orders().size(), orders + 1);
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), 1);
        QCOMPARE(m_backend.count("POST", "/api/payments/checkout/verify"), placement ? 0 : 1);
        if (!placement && acts) {
            // Read again: the order is paid, which is the success.
            QCOMPARE(m_backend.count("GET", "/api/marketplace/my-orders/" + m_shop.orders().last().id), 1);
            QCOMPARE(succeeded.count(), 1);
            QVERIFY(m_shop.orders().last().paid);
            QVERIFY(m_cart->isEmpty());
            QVERIFY(!m_cart->pendingOrder());
            SessionManager::clearSession();
            return;
        }
        QCOMPARE(succeeded.count(), 0);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QCOMPARE(shown, placement ? QStringLiteral("Could not confirm the order. Check your orders before placing it again.")
                                  : QStringLiteral("Could not confirm the payment. Check your orders before paying again."));
        if (!placement)
            QCOMPARE(m_backend.count("GET", "/api/marketplace/my-orders/" + m_shop.orders().last().id), 1);
        QCOMPARE(m_cart->lineCount(), 1);
        QVERIFY(checkout->orderUnconfirmed());
        QVERIFY(!checkout->canPlaceOrder());
        QVERIFY(m_cart->pendingOrder() && m_cart->pendingOrder()->unconfirmed);
        // After a placement, the shopper's orders are read again, and placing
        // it again is offered (never for a payment that may have been made).
        if (placement)
            QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceAgain(), kWait);
        QCOMPARE(m_backend.count("GET", "/api/marketplace/my-sub-orders"), placement ? 1 : 0);

        // A second press, here or on checkout opened again: nothing is
        // placed, no payment page opens.
        checkout->placeOrder();
        close();
        checkout = openWithFees();
        QVERIFY(checkout);
        QVERIFY(checkout->orderUnconfirmed());
        QVERIFY(!checkout->canPlaceOrder());
        if (placement)
            QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceAgain(), kWait);
        QVERIFY(!checkout->canPlaceAgain() || placement);
        checkout->placeOrder();
        QVERIFY(!m_backend.waitForRequests(m_backend.requests().size() + 1, 500));
        QCOMPARE(Navigator::instance()->depth(), 1);
        QCOMPARE(m_shop.orders().size(), orders + 1);
        QCOMPARE(m_backend.count("POST", "/api/marketplace/checkout"), 1);
        QCOMPARE(m_backend.count("POST", "/api/payments/checkout/verify"), placement ? 0 : 1);

        // Another choice is another order.
        checkout->setPaymentGateway("wallet");
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceOrder(), kWait);
        QVERIFY(!checkout->orderUnconfirmed());
        SessionManager::clearSession();
        // The mark went with the session, as the unpaid order does.
        QVERIFY(!m_cart->pendingOrder());
    }

    // A placement whose answer was lost (the backend placed it, or did not):
    // once the shopper's orders have been read again, placing it again is
    // offered with the warning; a press (pressed twice) places it once more,
    // and the offer is gone.
    void placeAgainAfterOrdersRead_data()
    {
        QTest::addColumn<bool>("acts");
        QTest::newRow("the first went through") << true;
        QTest::newRow("the first did not") << false;
    }
    void placeAgainAfterOrdersRead()
    {
        QFETCH(bool, acts);
        signInAs("user-a");
        auto* checkout = openWithFees();
        QVERIFY(checkout);
        const QString path = QStringLiteral("/api/marketplace/checkout");
        const FakeHandler real = m_backend.handler("POST", path);
        QVERIFY(real);
        const auto restore = qScopeGuard([&] { m_backend.on("POST", path, real); });
        const auto sends = std::make_shared<std::atomic<int>>(0);
        m_backend.on("POST", path, [real, acts, sends](const RecordedRequest& request) {
            if (++*sends > 1)
                return real(request);
            return spoil(acts ? real(request) : FakeResponse::json("{}"), Spoilt::Dropped);
        });
        const int orders = m_shop.orders().size();
        checkout->setPaymentGateway("wallet");
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceOrder(), kWait);
        checkout->placeOrder();
        QTRY_VERIFY_WITH_TIMEOUT(checkout->orderUnconfirmed() && !checkout->isPlacingOrder(), kWait);
        QVERIFY(!checkout->canPlaceOrder());
        QTRY_VERIFY_WITH_TIMEOUT(checkout->canPlaceAgain(), kWait);
        QCOMPARE(m_backend.count("GET", "/api/marketplace/my-sub-orders"), 1);
        QCOMPARE(m_backend.count("POST", path), 1);

        QSignalSpy succeeded(checkout, &MarketplaceCheckoutController::orderSucceeded);
        checkout->placeOrderAgain();
        checkout->placeOrderAgain();
        QVERIFY(!checkout->canPlaceAgain());
        QTRY_COMPARE_WITH_TIMEOUT(succeeded.count(), 1, kWait);
        QCOMPARE(m_backend.count("POST", path), 2);
        QCOMPARE(m_shop.orders().size(), orders + (acts ? 2 : 1));
        QVERIFY(!checkout->orderUnconfirmed());
        QVERIFY(!checkout->canPlaceAgain());
        SessionManager::clearSession();
    }

    // What the page looks up per business (the groups, the codes, the fee
    // summary) follows each change at once, the cart's own changes too; a
    // new store's group is inserted once beside the one shown.
    void shownValuesFollowChanges()
    {
        auto* checkout = openWithFees();
        QVERIFY(checkout);
        const auto businesses = [&] {
            QStringList out;
            for (const QVariant& g : checkout->groups()->entries())
                out << g.toMap().value("businessId").toString();
            return out;
        };
        QCOMPARE(businesses(), QStringList{"B2"});
        QVERIFY(checkout->property("feeSummary").toMap().contains("business_breakdowns"));
        QSignalSpy resets(checkout->groups(), &QAbstractItemModel::modelReset);
        QSignalSpy inserted(checkout->groups(), &QAbstractItemModel::rowsInserted);
        m_cart->addToCart(record(m_shop, "L1", "Basic"));
        QCOMPARE(businesses(), (QStringList{"B2", "B1"}));
        QCOMPARE(checkout->groups()->count(), 2);
        QCOMPARE(resets.size(), 0);
        QCOMPARE(inserted.size(), 1);

        const auto codes = [&](const char* name) { return checkout->property(name).toMap(); };
        QVERIFY(codes("voucherCodes").isEmpty());
        checkout->applyVoucher("B1", " save10 ");
        QCOMPARE(codes("voucherCodes").value("B1").toString(), QStringLiteral("SAVE10"));
        checkout->removeVoucher("B1");
        QVERIFY(!codes("voucherCodes").contains("B1"));
        QVERIFY(!codes("affiliateCodes").contains("B1"));
        checkout->applyAffiliate("B1", "ref7");
        QCOMPARE(codes("affiliateCodes").value("B1").toString(), QStringLiteral("REF7"));
        checkout->removeAffiliate("B1");
        QVERIFY(!codes("affiliateCodes").contains("B1"));

        // A refused calculation leaves no old fees on show.
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating(), kWait);
        QVERIFY(!checkout->property("feeSummary").toMap().isEmpty());
        QVariantMap unknown = record(m_shop, "L2");
        unknown["id"] = "GONE";
        m_cart->addToCart(unknown);
        checkout->setCheckoutCurrency("USD");
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), QStringLiteral("Calculation Error"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating(), kWait);
        QVERIFY(checkout->feeSummary().empty());
        QVERIFY(checkout->property("feeSummary").toMap().isEmpty());

        m_cart->clearCart();
        QVERIFY(businesses().isEmpty());
    }

    // Amounts read the same whatever the process locale (this test also
    // runs under C.UTF-8).
    void amountsAreGrouped()
    {
        m_cart->addToCart(record(m_shop, "L1", "Premium"));
        auto* checkout = open();
        QTRY_VERIFY_WITH_TIMEOUT(!checkout->isCalculating() && !checkout->feeSummary().empty(), kWait);
        QCOMPARE(checkout->formatMoney(4890.6), QStringLiteral("₦4,890.60"));
        const QVariantMap line = checkout->groups()->get(0).toMap().value("items").toList().first().toMap();
        QCOMPARE(line.value("priceText").toString(), QStringLiteral("₦9,000.00"));
        checkout->setCheckoutCurrency("GHS");
        QCOMPARE(checkout->formatMoney(1500.5), QStringLiteral("GH₵1,500.50"));
    }
};

VENDROVA_TEST_MAIN(TestCheckout)
#include "tst_checkout.moc"
