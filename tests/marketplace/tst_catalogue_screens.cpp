// The listing, storefront and favourites pages in the real QML, driven as
// a user would against the catalogue backend: a package chosen and the
// listing added to the cart through the page's controls, a visitor asked
// to sign in before messaging who comes back to the same listing, social
// links opened only when http or https, and the signed-out favourites.
#include <QGuiApplication>
#include <QJsonDocument>
#include <QPointer>
#include <QtTest>

#include "constants/app_color.h"
#include "page_harness.h"
#include "catalogue_backend.h"
#include "constants/installation_settings.h"
#include "controllers/marketplace/marketplace_listing_detail_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "services/cart_service.h"
#include "core/snackbar.h"
#include "fake_backend.h"
#include "generated_pictures.h"
#include "jwt.h"
#include "my_app.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

class TestCatalogueScreens : public QObject {
    Q_OBJECT
    FakeBackend m_backend;
    std::unique_ptr<CatalogueBackend> m_catalogue;
    std::unique_ptr<PageHarness> h;

    void openShell(const QString& route, const QVariantMap& arguments)
    {
        h = PageHarness::openOver({1000, 800}, u"/marketplace-home"_s, route, arguments);
        QVERIFY(h);
    }
    // Scrolls the listing page so that `name` is in the middle of its view.
    QQuickItem* reveal(const QString& name)
    {
        QQuickItem* item = h->findItem(name);
        QQuickItem* flick = h->findItem(u"listingScroll"_s);
        if (!item || !flick)
            return item;
        QQuickItem* content = flick->property("contentItem").value<QQuickItem*>();
        const qreal y = item->mapToItem(content, QPointF(0, 0)).y();
        const qreal most = std::max<qreal>(0, flick->property("contentHeight").toReal() - flick->height());
        flick->setProperty("contentY", std::clamp<qreal>(y - flick->height() / 2, 0, most));
        QTest::qWait(50);
        return item;
    }
    QString text(const QString& name) { return h->text(name); }
    // The item named `name` inside the page named `page` (the home below
    // has its own back and cart buttons).
    QQuickItem* inPage(const QString& page, const QString& name)
    {
        const std::function<QQuickItem*(QQuickItem*)> below = [&](QQuickItem* item) -> QQuickItem* {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == name)
                    return child;
                if (QQuickItem* found = below(child))
                    return found;
            }
            return nullptr;
        };
        QQuickItem* root = h->findItem(page);
        return root ? below(root) : nullptr;
    }
    static QRectF sceneRect(const QQuickItem* item)
    {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
    // The shown controls below `item` (what takes Tab), each with the part
    // of it that shows inside the scroll views and clipping items around
    // it, in the scene.
    static void controlsBelow(QQuickItem* item, const QRectF& clip, QList<QPair<QQuickItem*, QRectF>>& out)
    {
        for (QQuickItem* child : item->childItems()) {
            if (!child->isVisible() || child->opacity() <= 0)
                continue;
            const QRectF seen = sceneRect(child) & clip;
            if (child->isEnabled() && child->activeFocusOnTab() && !seen.isEmpty())
                out << qMakePair(child, seen);
            controlsBelow(child, child->clip() || child->inherits("QQuickFlickable") ? seen : clip, out);
        }
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend, PageHarness::MarketplaceHosts);
        QVERIFY(PageHarness::startSession());
    }
    void init()
    {
        m_backend.clearHandlers();
        m_backend.clearLog();
        m_catalogue = std::make_unique<CatalogueBackend>(m_backend, 24);
        m_backend.on("GET", "/api/marketplace/featured-ads", 200, R"({"status":"success","data":[]})");
        m_backend.on("GET", "/api/marketplace/global-categories", 200, R"({"status":"success","data":[]})");
        m_backend.on("GET", "/api/geo/detect-ip", 404, R"({"status":"error"})");
    }
    void cleanup()
    {
        h.reset();
        PageHarness::resetApp();
        SessionManager::clearSession();
        MyApp::setTestRoutes({});
    }

    // The page's package rows choose the package and the price; its
    // add-to-cart button hands the cart the line with that package.
    void packageAndAddToCart()
    {
        auto* cartService = ServiceRegistry::instance().put(new CartService(QString()), true);
        const auto cart = [cartService] {
            QVariantList lines;
            for (const auto& item : cartService->items()) {
                QVariantMap line = item.listing;
                line.insert(u"quantity"_s, item.quantity);
                lines << line;
            }
            return lines;
        };
        openShell(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, u"L5"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"packageOption_1"_s) && h->findItem(u"packageOption_1"_s)->isVisible(), 10000);
        const QString before = text(u"priceText"_s);
        QVERIFY(h->click(reveal(u"packageOption_1"_s)));
        QTRY_VERIFY(text(u"priceText"_s) != before);
        QVERIFY(text(u"priceText"_s).contains(u"9,000.00"_s));
        QVERIFY(h->findItem(u"bookServiceButton"_s));
        QVERIFY(h->click(h->findItem(u"bookServiceButton"_s)));
        // A service priced by packages books through the package sheet.
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"bookPackage_0"_s), 10000);
        QPointer<QQuickItem> basic = h->findItem(u"bookPackage_0"_s);
        QVERIFY(h->click(basic));
        // A second press while the sheet is closing adds nothing more.
        if (basic)
            QMetaObject::invokeMethod(basic, "clicked");
        QTRY_COMPARE(cart().size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject(u"packageBookingSheet"_s), 10000);
        QCOMPARE(cart().first().toMap().value(u"quantity"_s).toInt(), 1);
        QCOMPARE(cart().first().toMap().value(u"selected_package_name"_s).toString(), u"Basic"_s);
        QCOMPARE(cart().first().toMap().value(u"selling_price"_s).toLongLong(), 500000);

        // A product: "Add to Cart" at once (the message over the bar first goes).
        Snackbar::instance()->dismiss();
        Navigator::instance()->open(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, u"L2"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"addToCartButton"_s) && h->findItem(u"addToCartButton"_s)->isVisible(), 10000);
        QVERIFY(h->click(h->findItem(u"addToCartButton"_s)));
        QTRY_COMPARE(cart().size(), 2);
        QCOMPARE(cart().last().toMap().value(u"id"_s).toString(), u"L2"_s);
        QCOMPARE(cart().last().toMap().value(u"selling_price"_s).toLongLong(), 150200);
    }

    // "Message" asks a visitor to sign in first; after signing in the
    // visitor is back on the same listing, which then starts the chat.
    void visitorSignsInAndComesBack()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        const QString access = makeJwtExpiringIn(now, 3600);
        const QString refresh = makeJwtExpiringIn(now, 86400);
        m_backend.on("POST", "/api/auth/login", 200,
                     QJsonDocument(QJsonObject{{"status", "success"}, {"access_token", access}, {"refresh_token", refresh}})
                         .toJson(QJsonDocument::Compact));
        // The chat page (a stand-in until it is built).
        QTemporaryDir dir;
        QFile stand(dir.filePath(u"Chat.qml"_s));
        QVERIFY(stand.open(QIODevice::WriteOnly));
        stand.write("import QtQuick\nRectangle { objectName: \"standInChat\" }\n");
        stand.close();
        MyApp::setTestRoutes({{u"/chat-detail"_s, {QUrl::fromLocalFile(stand.fileName()), Navigator::Slide, {}}}});
        openShell(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, u"L3"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"messageButton"_s) && h->findItem(u"messageButton"_s)->isVisible(), 10000);
        auto* controller = ServiceRegistry::instance().find<MarketplaceListingDetailController>(u"L3"_s);
        QVERIFY(controller);
        QVERIFY(h->click(reveal(u"messageButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/login"_s, 10000);
        QCOMPARE(m_backend.count("POST", "/api/chat/initiate"), 0);

        QVERIFY(h->typeText(h->findItem(u"emailFieldInput"_s), u"ada@example.org"_s));
        QVERIFY(h->typeText(h->findItem(u"passwordFieldInput"_s), u"secret-pass"_s));
        QVERIFY(h->click(h->findItem(u"loginButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(),
                                  (QStringList{u"/marketplace-home"_s, u"/marketplace-listing-detail"_s}), 10000);
        QVERIFY(SessionManager::isLoggedIn());
        // The same page and controller, still showing the listing.
        QCOMPARE(ServiceRegistry::instance().find<MarketplaceListingDetailController>(u"L3"_s), controller);
        QCOMPARE(m_backend.count("GET", "/api/marketplace/listing/L3"), 1);
        QVERIFY(h->click(reveal(u"messageButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(m_backend.count("POST", "/api/chat/initiate"), 1, 10000);
        QCOMPARE(m_backend.requestsTo("POST", "/api/chat/initiate").first().body, QByteArray(R"({"business_id":"biz-1"})"));
        // The conversation opens.
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/chat-detail"_s, 10000);
    }

    // Signed in, "Message" starts the conversation and opens it in the real
    // chat page, titled with the store's name, with its history loaded.
    void messageOpensTheConversation()
    {
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        SessionManager::clearIdentityForSignIn();
        SessionManager::setAuth(makeJwtExpiringIn(now, 3600, {{"sub", "u-1"}}));
        SessionManager::setRefreshToken(makeJwtExpiringIn(now, 86400));
        m_backend.on("GET", "/api/chat/conversations/conv-1/messages", 200,
                     R"({"status":"success","data":[{"id":"m-1","conversation_id":"conv-1","sender_type":"BUSINESS",)"
                     R"("sender_id":"b-1","content":"How can we help?","created_at":"2025-03-05T14:07:00Z"}]})");
        openShell(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, u"L3"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"messageButton"_s) && h->findItem(u"messageButton"_s)->isVisible(), 10000);
        QVERIFY(h->click(reveal(u"messageButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/chat-detail"_s, 10000);
        QCOMPARE(Navigator::instance()->currentArguments().value(u"conversation_id"_s).toString(), u"conv-1"_s);
        QCOMPARE(Navigator::instance()->currentArguments().value(u"is_business"_s).toBool(), false);
        QTRY_COMPARE_WITH_TIMEOUT(h->text(u"chatTitle"_s), u"Mama Put Provisions"_s, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"message_m-1"_s), 10000);
        QCOMPARE(m_backend.count("GET", "/api/chat/conversations/conv-1/messages"), 1);
    }

    // Social links: an https link goes to the system; anything else is
    // refused with "Invalid URL: <link>".
    void socialLinks_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://facebook.com/mamaput" << true;
        QTest::newRow("http") << "http://facebook.com/mamaput" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("mailto") << "mailto:ada@example.org" << false;
        QTest::newRow("no scheme") << "facebook.com/mamaput" << false;
    }
    void socialLinks()
    {
        QFETCH(QString, link);
        QFETCH(bool, opened);
        m_catalogue->setStorefrontBusiness(QJsonObject{
            {"name", "Mama Put"}, {"subdomain", "shop1"},
            {"settings", QJsonObject{{"social_links", QJsonObject{{"facebook", link}}}}}});
        openShell(u"/business-storefront"_s, {{u"slug"_s, u"shop1"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"social_facebook"_s) && h->findItem(u"social_facebook"_s)->isVisible(), 10000);
        QVERIFY(h->click(h->findItem(u"social_facebook"_s)));
        if (opened) {
            QTRY_COMPARE_WITH_TIMEOUT(h->launched, QStringList{link}, 10000);
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), u"Could not open link"_s, 10000);
            QCOMPARE(Snackbar::instance()->message(), u"Invalid URL: "_s + link);
            QVERIFY(h->launched.isEmpty());
            QVERIFY(h->asked.isEmpty());
        }
    }

    // A card's cart button on the category page puts the listing in the
    // cart; the page's cart badge counts the line.
    void categoryCardToCart()
    {
        auto* cartService = ServiceRegistry::instance().put(new CartService(QString()), true);
        openShell(u"/marketplace-category"_s, {{u"id"_s, u"gc-1"_s}, {u"name"_s, u"Food"_s}});
        // The page's own card and badge (the home below has its own).
        const auto inPage = [this](const QString& name) { return this->inPage(u"categoryActivity"_s, name); };
        QTRY_VERIFY_WITH_TIMEOUT(inPage(u"cardCart"_s) && inPage(u"cardCart"_s)->isVisible(), 10000);
        QCOMPARE(inPage(u"categoryTitle"_s)->property("text").toString(), u"Food"_s);
        QVERIFY(!inPage(u"cartBadge"_s)->isVisible());
        QVERIFY(h->click(inPage(u"cardCart"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(cartService->lineCount(), 1, 10000);
        QCOMPARE(cartService->items().first().listing.value(u"id"_s).toString(), u"L1"_s);
        QTRY_VERIFY(inPage(u"cartBadge"_s)->isVisible());
        QCOMPARE(Navigator::instance()->currentRoute(), u"/marketplace-category"_s);
    }

    // Three pictures: a tap on the second opens the viewer there; the
    // arrows move one page and stop at the ends.
    void pictureViewer()
    {
        GeneratedPictures::serve(m_backend);
        m_catalogue->addPictures();
        openShell(u"/marketplace-listing-detail"_s, {{u"listing_id"_s, u"L1"_s}});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"swipeBadge"_s) && h->findItem(u"swipeBadge"_s)->isVisible(), 10000);
        QQuickItem* gallery = h->findItem(u"listingGallery"_s);
        QVERIFY(gallery);
        gallery->setProperty("currentIndex", 1);
        QTRY_VERIFY(h->findItem(u"galleryTap_1"_s));
        QTRY_COMPARE(gallery->property("contentX").toReal(), gallery->width());
        QVERIFY(h->click(h->findItem(u"galleryTap_1"_s)));
        QTRY_VERIFY_WITH_TIMEOUT(h->findObject(u"fullScreenImageViewer"_s), 10000);
        QObject* viewer = h->findObject(u"fullScreenImageViewer"_s);
        QCOMPARE(viewer->property("imageUrls").toStringList().size(), 3);
        QTRY_COMPARE(viewer->property("currentIndex").toInt(), 1);
        QVERIFY(h->click(h->findItem(u"viewerNext"_s)));
        QTRY_COMPARE(viewer->property("currentIndex").toInt(), 2);
        QVERIFY(h->click(h->findItem(u"viewerNext"_s)));
        QTest::qWait(400);
        QCOMPARE(viewer->property("currentIndex").toInt(), 2);
        QVERIFY(h->click(h->findItem(u"viewerPrevious"_s)));
        QTRY_COMPARE(viewer->property("currentIndex").toInt(), 1);
        // Back closes the viewer, not the page.
        Navigator::instance()->back();
        QTRY_VERIFY_WITH_TIMEOUT(!h->findObject(u"fullScreenImageViewer"_s)
                                     || !h->findObject(u"fullScreenImageViewer"_s)->property("visible").toBool(), 10000);
        QCOMPARE(Navigator::instance()->currentRoute(), u"/marketplace-listing-detail"_s);
    }

    // At 1024 x 700, scrolled to its end, each page keeps its bar at the
    // top: its actions in the bar's place over the bar's own colour, and
    // its back arrow leaves the page. The storefront's category bar stays
    // right below it.
    void barsStayAtTheTop_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("scroll");
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("listing") << u"/marketplace-listing-detail"_s << QVariantMap{{u"listing_id"_s, u"L5"_s}}
                                 << u"listingDetailView"_s << u"listingScroll"_s << u"listingAppBar"_s
                                 << QStringList{u"backButton"_s, u"favoriteButton"_s, u"shareButton"_s, u"cartButton"_s};
        QTest::newRow("storefront") << u"/business-storefront"_s << QVariantMap{{u"slug"_s, u"shop1"_s}}
                                    << u"storefrontActivity"_s << u"storefrontScroll"_s << u"storefrontAppBar"_s
                                    << QStringList{u"backButton"_s, u"cartButton"_s};
    }
    void barsStayAtTheTop()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, page);
        QFETCH(QString, scroll);
        QFETCH(QString, bar);
        QFETCH(QStringList, actions);
        // A description long enough to scroll the header away.
        QJsonObject long5 = m_catalogue->listingById(u"L5"_s);
        long5[u"description"_s] = QStringList(40, u"Cleaned with care, room by room."_s).join(u'\n');
        m_catalogue->putListing(long5);
        h = PageHarness::openOver({1024, 700}, u"/marketplace-home"_s, route, arguments);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(inPage(page, scroll) && inPage(page, scroll)->isVisible(), 10000);
        QQuickItem* flick = inPage(page, scroll);
        QTRY_VERIFY_WITH_TIMEOUT(flick->property("contentHeight").toReal() > flick->height() + 400, 10000);
        const qreal end = flick->property("contentHeight").toReal() - flick->height();
        flick->setProperty("contentY", end);
        QQuickItem* appBar = inPage(page, bar);
        QVERIFY(appBar);
        const QRectF barRect = sceneRect(appBar);
        QCOMPARE(barRect.top(), 0.0);
        for (const QString& name : actions) {
            QQuickItem* action = inPage(page, name);
            QVERIFY2(action && action->isVisible(), qPrintable(name));
            QVERIFY2(barRect.contains(sceneRect(action)), qPrintable(name));
        }
        // The bar's own colour behind its actions, not the page scrolled under it.
        const QImage shot = h->window()->grabWindow();
        const QColor behind = shot.pixelColor(QPoint(int(barRect.center().x()), 4) * shot.devicePixelRatio());
        QCOMPARE(behind.name(), AppColor::primaryFill().name());
        if (page == u"storefrontActivity"_s) {
            QQuickItem* categories = inPage(page, u"storefrontCategoryBar"_s);
            QVERIFY(categories);
            QCOMPARE(sceneRect(categories).top(), barRect.bottom());
            QVERIFY(inPage(page, u"categoryChip_all"_s)->isVisible());
        }
        // The arrow is pressed where it shows, and the page goes.
        QVERIFY(h->click(inPage(page, u"backButton"_s)));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->currentRoute(), u"/marketplace-home"_s, 10000);
    }

    // Escape leaves a pushed page as back does; an open sheet closes first
    // and the page under it stays; on the first page Escape does nothing.
    void escapeGoesBack_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<QVariantMap>("arguments");
        QTest::addColumn<QString>("sheetOpener");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("listing") << u"/marketplace-listing-detail"_s << QVariantMap{{u"listing_id"_s, u"L2"_s}}
                                 << QString() << QString();
        QTest::newRow("storefront") << u"/business-storefront"_s << QVariantMap{{u"slug"_s, u"shop1"_s}} << QString()
                                    << QString();
        QTest::newRow("cart") << u"/marketplace-cart"_s << QVariantMap() << QString() << QString();
        QTest::newRow("category") << u"/marketplace-category"_s
                                  << QVariantMap{{u"id"_s, u"gc-1"_s}, {u"name"_s, u"Food"_s}} << QString() << QString();
        QTest::newRow("listing with its reviews open") << u"/marketplace-listing-detail"_s
                                                       << QVariantMap{{u"listing_id"_s, u"L2"_s}} << u"ratingRow"_s
                                                       << u"reviewsSheet"_s;
    }
    void escapeGoesBack()
    {
        QFETCH(QString, route);
        QFETCH(QVariantMap, arguments);
        QFETCH(QString, sheetOpener);
        QFETCH(QString, sheet);
        h = PageHarness::open({1024, 700}, u"/marketplace-home"_s);
        QVERIFY(h);
        // The first page stays.
        h->pressKey(Qt::Key_Escape);
        QVERIFY(h->waitIdle());
        QCOMPARE(Navigator::instance()->stackNames(), QStringList{u"/marketplace-home"_s});
        Navigator::instance()->open(route, arguments);
        QTRY_VERIFY_WITH_TIMEOUT(Navigator::instance()->currentRoute() == route && h->waitIdle(), 10000);
        if (!sheet.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(h->findItem(sheetOpener) && h->findItem(sheetOpener)->isVisible(), 10000);
            QVERIFY(h->clickInView(h->findItem(sheetOpener)));
            QObject* open = h->waitForDialog(sheet);
            QVERIFY(open);
            QPointer<QObject> watched(open);
            h->pressKey(Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!watched || !watched->property("visible").toBool(), 10000);
            QVERIFY(h->waitIdle());
            QCOMPARE(Navigator::instance()->currentRoute(), route);
        }
        h->pressKey(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{u"/marketplace-home"_s}, 10000);
    }

    // Three quick presses of the bottom bar's "Add to Cart" add three: the
    // message of the first stands where it covers no control of the page.
    void addedMessageCoversNoControl()
    {
        auto* cartService = ServiceRegistry::instance().put(new CartService(QString()), true);
        h = PageHarness::openOver({1024, 700}, u"/marketplace-home"_s, u"/marketplace-listing-detail"_s,
                                  {{u"listing_id"_s, u"L2"_s}});
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"addToCartButton"_s) && h->findItem(u"addToCartButton"_s)->isVisible(), 10000);
        QQuickItem* add = h->findItem(u"addToCartButton"_s);
        QVERIFY(h->click(add));
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing(), 10000);
        QQuickItem* bar = h->findItem(u"snackbar"_s);
        QVERIFY(bar);
        QTRY_COMPARE_WITH_TIMEOUT(bar->opacity(), 1.0, 10000);
        QVERIFY(h->click(add));
        QVERIFY(h->click(add));
        QTRY_COMPARE_WITH_TIMEOUT(cartService->count(), 3, 10000);
        QCOMPARE(cartService->lineCount(), 1);
        QVERIFY(Snackbar::instance()->isShowing());
        const QRectF window(QPointF(0, 0), QSizeF(h->window()->size()));
        QList<QPair<QQuickItem*, QRectF>> controls;
        controlsBelow(h->findItem(u"listingDetailView"_s), window, controls);
        QVERIFY(controls.size() >= 6);
        const QRectF message = sceneRect(bar);
        QVERIFY(window.contains(message));
        for (const auto& [control, seen] : std::as_const(controls))
            QVERIFY2(!seen.intersects(message), qPrintable(control->objectName() + u" lies under the message"_s));
    }

    // On the home's grid, where cards fill the window, three quick presses
    // of a bottom-row card's cart button add three: the message of the
    // first lets the next presses through to the button.
    void quickAddsFromTheBottomRow()
    {
        auto* cartService = ServiceRegistry::instance().put(new CartService(QString()), true);
        // Tall enough for the first row of cards below the carousel and
        // the categories.
        h = PageHarness::open({1024, 1000}, u"/marketplace-home"_s);
        QVERIFY(h);
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"cardCart"_s) && h->findItem(u"cardCart"_s)->isVisible(), 10000);
        QVERIFY(h->waitIdle());
        // The lowest cart button wholly in the window.
        QQuickItem* lowest = nullptr;
        const QRectF window(QPointF(0, 0), QSizeF(h->window()->size()));
        const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (!child->isVisible())
                    continue;
                if (child->objectName() == u"cardCart"_s && window.contains(sceneRect(child))
                    && (!lowest || sceneRect(child).top() > sceneRect(lowest).top()))
                    lowest = child;
                find(child);
            }
        };
        find(h->window()->contentItem());
        QVERIFY(lowest);
        // The window ends just below that row: the message's place at the
        // bottom lies over the button.
        const QPointer<QQuickItem> button(lowest);
        h->window()->resize(1024, int(sceneRect(lowest).bottom()) + 30);
        QTRY_COMPARE(h->window()->height(), int(sceneRect(lowest).bottom()) + 30);
        QVERIFY(h->waitIdle());
        QVERIFY(button && window.contains(sceneRect(button)));
        QVERIFY(h->click(lowest));
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing(), 10000);
        QQuickItem* bar = h->findItem(u"snackbar"_s);
        QTRY_COMPARE_WITH_TIMEOUT(bar->opacity(), 1.0, 10000);
        QVERIFY(h->click(lowest));
        QVERIFY(h->click(lowest));
        QTRY_COMPARE_WITH_TIMEOUT(cartService->count(), 3, 10000);
        QCOMPARE(cartService->lineCount(), 1);
    }

    // Signed out: the empty state at once, no request.
    void favouritesSignedOut()
    {
        openShell(u"/favorites"_s, {});
        QTRY_VERIFY_WITH_TIMEOUT(h->findItem(u"favoritesEmpty"_s) && h->findItem(u"favoritesEmpty"_s)->isVisible(), 10000);
        QCOMPARE(m_backend.count("GET", "/api/marketplace/favorites"), 0);
    }
};

VENDROVA_TEST_MAIN(TestCatalogueScreens)
#include "tst_catalogue_screens.moc"
