// The listing page, favourites, category page and storefront controllers
// against the catalogue backend over loopback: the listing load and its
// package choice, the referral code rule, favourite flags in every open
// list with the rollback of a refused toggle, the category and storefront
// paging, the storefront filter over every loaded page and a chip pressed
// during a load, and the storefront's header values.
#include <QGuiApplication>
#include <QtTest>

#include "await_task.h"
#include "../endpoints/endpoint_harness.h"
#include "catalogue_backend.h"
#include "controllers/marketplace/business_storefront_controller.h"
#include "controllers/marketplace/favorites_controller.h"
#include "controllers/marketplace/marketplace_category_controller.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "controllers/marketplace/marketplace_listing_detail_controller.h"
#include "core/service_registry.h"
#include "services/cart_service.h"
#include "services/favorites_sync_manager.h"
#include "core/snackbar.h"
#include "held_answers.h"
#include "spoilt_answers.h"
#include "models/listing_record.h"
#include "storage/session_manager.h"
#include "test_env.h"

#include <QScopeGuard>
#include <QSignalSpy>

using namespace Qt::StringLiterals;

using namespace std::chrono_literals;

namespace {
QStringList ids(const QVariantList& list)
{
    QStringList out;
    for (const auto& e : list)
        out << ListingRecord::identity(e.toMap());
    return out;
}

// The favourite flag of every occurrence of `id` in `list`.
QList<bool> flags(const QVariantList& list, const QString& id)
{
    QList<bool> out;
    for (const auto& e : list) {
        if (ListingRecord::identity(e.toMap()) == id)
            out << ListingRecord::isFavorite(e.toMap());
    }
    return out;
}
} // namespace

class TestCataloguePages : public QObject {
    Q_OBJECT
    std::unique_ptr<EndpointHarness> h;
    std::unique_ptr<CatalogueBackend> catalogue;

    template<typename T>
    T* put(T* controller, const QString& tag = {})
    {
        return ServiceRegistry::instance().put(controller, false, tag);
    }
    MarketplaceListingDetailController* openListing(const QString& id, std::optional<QString> ref = std::nullopt)
    {
        auto* c = put(new MarketplaceListingDetailController(id, ref), id);
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000); }();
        return c;
    }

    // After a sign-out: another user signs in.
    static void signInAnotherUser()
    {
        SessionManager::setAuth(EndpointHarness::token("second-user"));
        SessionManager::setRefreshToken(EndpointHarness::token("second-user-refresh"));
    }

private slots:
    void initTestCase()
    {
        h = std::make_unique<EndpointHarness>();
        Snackbar::instance()->setViewAttached(true);
    }
    void init()
    {
        h->backend.clearHandlers();
        h->backend.clearLog();
        catalogue = std::make_unique<CatalogueBackend>(h->backend, 45);
        h->backend.on("GET", "/api/marketplace/featured-ads", 200, R"({"status":"success","data":[]})");
        h->backend.on("GET", "/api/marketplace/global-categories", 200,
                      R"({"status":"success","data":[{"id":"gc-1","name":"Food","subcategories":[{"id":"gs-1","name":"Rice"}]}]})");
        h->signOut();
        Snackbar::instance()->dismiss();
    }
    void cleanup()
    {
        ServiceRegistry::instance().reset();
        QTest::qWait(20);
    }

    // The listing's load: the exact request, the first package preset
    // whatever the pricing model, and a failed load.
    void detailLoad_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("package");
        QTest::addColumn<double>("price");
        QTest::newRow("product: base price") << "L1" << true << "" << 150100.0;
        QTest::newRow("service: first package") << "L5" << true << "Basic" << 500000.0;
        QTest::newRow("unknown listing") << "nope" << false << "" << 0.0;
    }
    void detailLoad()
    {
        QFETCH(QString, id);
        QFETCH(bool, found);
        QFETCH(QString, package);
        QFETCH(double, price);
        auto* c = openListing(id);
        QCOMPARE(c->hasListing(), found);
        QCOMPARE(c->selectedPackageName(), package);
        QCOMPARE(c->currentPrice(), price);
        const auto sent = h->backend.requestsTo("GET", "/api/marketplace/listing/" + id);
        QCOMPARE(sent.size(), 1);
        QVERIFY2(!sent.first().hasHeader("Authorization"), "a visitor's read carried credentials");
    }

    // Choosing a package moves the price and the cart line; a fraction is
    // rounded half away from zero; the line goes to the cart.
    void packageChoice()
    {
        QJsonObject listing = CatalogueBackend::listing(5);
        listing["packages"] = QJsonArray{QJsonObject{{"name", "Basic"}, {"price", 500000}},
                                         QJsonObject{{"name", "Odd"}, {"price", 1999.6}},
                                         QJsonObject{{"description", "no name, no price"}}};
        catalogue->putListing(listing);
        auto* cartService = ServiceRegistry::instance().put(new CartService(QString()), true);
        auto* c = openListing("L5");
        const QVariantList packages = c->listing().value("packages").toList();

        c->selectPackage(packages.at(1).toMap());
        QCOMPARE(c->selectedPackageName(), QStringLiteral("Odd"));
        QCOMPARE(c->currentPrice(), 1999.6);
        c->addToCart();
        QCOMPARE(cartService->items().size(), 1);
        const QVariantMap line = cartService->items().first().listing;
        QCOMPARE(line.value("selling_price").toLongLong(), 2000);
        QCOMPARE(line.value("quantity").toInt(), 1);
        QCOMPARE(line.value("selected_package_name").toString(), QStringLiteral("Odd"));
        QCOMPARE(line.value("id").toString(), QStringLiteral("L5"));
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Added to Cart"));
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Item 5 has been added to your cart."));

        c->selectPackage(packages.at(2).toMap());
        QCOMPARE(c->selectedPackageName(), QString());
        QCOMPARE(c->currentPrice(), 0.0);

        // A record the cart refuses (no business): no line, no "Added to Cart".
        QJsonObject orphan = CatalogueBackend::listing(98);
        orphan.remove("business_id");
        catalogue->putListing(orphan);
        Snackbar::instance()->dismiss();
        auto* o = openListing("L98");
        o->addToCart();
        QCOMPARE(cartService->items().size(), 1);
        QVERIFY(Snackbar::instance()->title() != QStringLiteral("Added to Cart"));
    }

    // The referral code is stored, trimmed and upper-cased, only when it is
    // 1 to 32 of [A-Za-z0-9_-] and the listing names its business.
    void referralCode_data()
    {
        QTest::addColumn<QString>("listing");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("stored");
        QTest::newRow("plain") << "L1" << "ada42" << "ADA42";
        QTest::newRow("blanks around, dash and underscore") << "L1" << "  vip_rep-1 " << "VIP_REP-1";
        QTest::newRow("32 characters") << "L1" << QString(32, u'a') << QString(32, u'A');
        QTest::newRow("33 characters") << "L1" << QString(33, u'a') << "";
        QTest::newRow("inner blank") << "L1" << "ada 42" << "";
        QTest::newRow("quote and semicolon") << "L1" << "x';DROP" << "";
        QTest::newRow("non-ASCII letter") << "L1" << "adé" << "";
        QTest::newRow("empty") << "L1" << "" << "";
        QTest::newRow("listing without business") << "L99" << "ada42" << "";
    }
    void referralCode()
    {
        QFETCH(QString, listing);
        QFETCH(QString, ref);
        QFETCH(QString, stored);
        QJsonObject orphan = CatalogueBackend::listing(99);
        orphan.remove("business_id");
        catalogue->putListing(orphan);
        SessionManager::resetForTests();
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
        auto* c = openListing(listing, ref);
        QVERIFY(c->hasListing());
        QCOMPARE(SessionManager::getActiveAffiliateForBusiness("biz-1").value_or(QString()), stored);
    }

    // One toggle reaches the home feed, the category page, the listing page
    // and the favourites page at once; the backend's refusal puts the old
    // flag back everywhere with its message.
    void favouriteEverywhere()
    {
        h->signIn();
        auto* home = put(new MarketplaceHomeController());
        auto* category = put(new MarketplaceCategoryController(QVariantMap{{"id", "gc-1"}, {"name", "Food"}}));
        auto* favorites = put(new FavoritesController());
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading() && !category->isLoading() && !favorites->isLoading(), 10000);
        auto* detail = openListing("L3");
        QVERIFY(flags(home->publicListings(), "L3") == QList<bool>{false});
        QVERIFY(flags(category->listings(), "L3") == QList<bool>{false});
        QCOMPARE(favorites->favorites().size(), 0);

        category->startToggleFavorite("L3");
        // At once, before the answer.
        QCOMPARE(flags(home->publicListings(), "L3"), QList<bool>{true});
        QCOMPARE(detail->listing().value("is_favorite").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), QStringLiteral("Added to Favorites"), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(ids(favorites->favorites()), QStringList{"L3"}, 10000);
        QCOMPARE(flags(category->listings(), "L3"), QList<bool>{true});
        QCOMPARE(catalogue->favorites(), QSet<QString>{"L3"});

        catalogue->refuseToggles("Favourites are paused");
        Snackbar::instance()->dismiss();
        detail->startToggleFavorite();
        // Optimistic: gone from the favourites page, off everywhere.
        QCOMPARE(favorites->favorites().size(), 0);
        QCOMPARE(flags(category->listings(), "L3"), QList<bool>{false});
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), QStringLiteral("Error"), 10000);
        QCOMPARE(Snackbar::instance()->message(), QStringLiteral("Favourites are paused"));
        QCOMPARE(flags(home->publicListings(), "L3"), QList<bool>{true});
        QCOMPARE(flags(category->listings(), "L3"), QList<bool>{true});
        QCOMPARE(detail->listing().value("is_favorite").toBool(), true);
        QTRY_COMPARE_WITH_TIMEOUT(ids(favorites->favorites()), QStringList{"L3"}, 10000);
        QCOMPARE(catalogue->favorites(), QSet<QString>{"L3"});
    }

    // The announcement reaches each open page that shows the listing: a
    // listing page only for its own listing, and a closed page no more.
    void favouriteAnnouncementReachesOpenPagesOnly()
    {
        h->signIn();
        auto* home = put(new MarketplaceHomeController());
        auto* category = put(new MarketplaceCategoryController(QVariantMap{{"id", "gc-1"}, {"name", "Food"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading() && !category->isLoading(), 10000);
        auto* l3 = openListing("L3");
        auto* l5 = openListing("L5");
        QCOMPARE(l3->listing().value("is_favorite").toBool(), false);
        QCOMPARE(l5->listing().value("is_favorite").toBool(), false);

        FavoritesSyncManager::updateFavoriteStatus("L3", true);
        QCOMPARE(l3->listing().value("is_favorite").toBool(), true);
        QCOMPARE(l5->listing().value("is_favorite").toBool(), false);
        QCOMPARE(flags(home->publicListings(), "L3"), QList<bool>{true});
        QCOMPARE(flags(category->listings(), "L3"), QList<bool>{true});

        // The category page closes; the next announcement reaches the rest.
        QVERIFY(ServiceRegistry::instance().remove<MarketplaceCategoryController>());
        FavoritesSyncManager::updateFavoriteStatus("L3", false);
        QCOMPARE(l3->listing().value("is_favorite").toBool(), false);
        QCOMPARE(flags(home->publicListings(), "L3"), QList<bool>{false});
        // An empty id announces nothing.
        FavoritesSyncManager::updateFavoriteStatus(QString(), true);
        QCOMPARE(l3->listing().value("is_favorite").toBool(), false);
    }

    // The favourites page's own removal: the card leaves at once; refused,
    // it comes back with the reloaded list and no message.
    void favouriteRemoval_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("accepted") << false;
        QTest::newRow("refused") << true;
    }
    void favouriteRemoval()
    {
        QFETCH(bool, refused);
        h->signIn();
        catalogue->setFavorites({"L2", "L4"});
        if (refused)
            catalogue->refuseToggles("No");
        auto* category = put(new MarketplaceCategoryController(QVariantMap{{"id", "gc-2"}}));
        auto* favorites = put(new FavoritesController());
        QTRY_VERIFY_WITH_TIMEOUT(!favorites->isLoading() && !category->isLoading(), 10000);
        QCOMPARE(ids(favorites->favorites()), (QStringList{"L2", "L4"}));
        QCOMPARE(flags(category->listings(), "L2"), QList<bool>{true});
        const int reads = h->backend.count("GET", "/api/marketplace/favorites");

        favorites->startRemoveFavorite("L2");
        QCOMPARE(ids(favorites->favorites()), QStringList{"L4"});
        QCOMPARE(flags(category->listings(), "L2"), QList<bool>{false});
        QTRY_COMPARE_WITH_TIMEOUT(h->backend.count("POST", "/api/marketplace/favorites"), 1, 10000);
        if (refused) {
            QTRY_COMPARE_WITH_TIMEOUT(ids(favorites->favorites()), (QStringList{"L2", "L4"}), 10000);
            QCOMPARE(flags(category->listings(), "L2"), QList<bool>{true});
            QVERIFY(h->backend.count("GET", "/api/marketplace/favorites") > reads);
        } else {
            QTest::qWait(200);
            QCOMPARE(ids(favorites->favorites()), QStringList{"L4"});
            QCOMPARE(h->backend.count("GET", "/api/marketplace/favorites"), reads);
        }
        QVERIFY(!Snackbar::instance()->isShowing());
    }

    // A visitor: no favourites request, no toggle request.
    void visitorFavourites()
    {
        auto* favorites = put(new FavoritesController());
        QTRY_VERIFY(!favorites->isLoading());
        auto* detail = openListing("L1");
        detail->startToggleFavorite();
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Authentication Required"));
        QTest::qWait(100);
        QCOMPARE(h->backend.count("GET", "/api/marketplace/favorites"), 0);
        QCOMPARE(h->backend.count("POST", "/api/marketplace/favorites"), 0);
    }

    // The category page: pages of 12 of its own category with its sort,
    // the next page near the end, and the end of the list.
    void categoryPaging()
    {
        auto* c = put(new MarketplaceCategoryController(QVariantMap{{"id", "gc-1"}, {"name", "Food"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->listings().size(), 12);
        QVERIFY(c->hasMore());
        QCOMPARE(h->backend.requestsTo("GET", "/api/marketplace/feed").first().target,
                 QStringLiteral("/api/marketplace/feed?global_category_id=gc-1&sort_by=distance_asc&page=1&limit=12"));

        c->onScroll(0, 2000);   // far from the end: nothing
        QCOMPARE(h->backend.count("GET", "/api/marketplace/feed"), 1);
        c->onScroll(1800, 2000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingMore() && c->listings().size() == 23, 10000);
        QVERIFY(!c->hasMore());
        for (const QString& id : ids(c->listings()))
            QVERIFY2(id.mid(1).toInt() % 2 == 1, qPrintable(id));
        c->onScroll(5000, 5000);
        QTest::qWait(100);
        QCOMPARE(h->backend.count("GET", "/api/marketplace/feed"), 2);

        // A filter starts again from page 1; a subcategory chip twice clears it.
        c->selectSubcategory("gs-1");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QVERIFY(h->backend.requestsTo("GET", "/api/marketplace/feed").last().target.contains("global_subcategory_id=gs-1&"));
        c->selectSubcategory("gs-1");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QVERIFY(!c->hasSelectedSubcategory());
        QVERIFY(!h->backend.requestsTo("GET", "/api/marketplace/feed").last().target.contains("global_subcategory_id"));
        QCOMPARE(c->subcategories().size(), 0);   // no home controller: no strip
    }

    // The storefront: page 1, the next pages of 20 as the page scrolls,
    // the end of the list.
    void storefrontPaging()
    {
        auto* c = put(new BusinessStorefrontController("shop1"), "shop1");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QVERIFY(c->hasBusiness());
        QCOMPARE(c->listings().size(), 20);
        QCOMPARE(h->backend.requests().last().target, QStringLiteral("/api/marketplace/business/shop1?page=1&limit=20"));
        c->onScroll(1900, 2000);
        QTRY_COMPARE_WITH_TIMEOUT(c->listings().size(), 40, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingMore(), 10000);
        c->onScroll(3900, 4000);
        QTRY_COMPARE_WITH_TIMEOUT(c->listings().size(), 45, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoadingMore(), 10000);
        QVERIFY(!c->hasMore());
        const int sent = h->backend.requests().size();
        c->onScroll(9000, 9000);
        QTest::qWait(100);
        QCOMPARE(h->backend.requests().size(), sent);

        // The category filter covers every loaded page, not only page 1.
        c->selectCategory("c1");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->listings().size(), 23);
        for (const auto& e : c->listings())
            QCOMPARE(e.toMap().value("category_id").toString(), QStringLiteral("c1"));
        c->selectSubcategory("s1");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->listings().size(), 12);   // 1, 5, 9, ..., 45
        // The same chip again does not reload.
        const int before = h->backend.requests().size();
        c->selectCategory("c1");
        QTest::qWait(100);
        QCOMPARE(h->backend.requests().size(), before);
    }

    // A chip pressed while a load runs: the load's answer is shown with the
    // new filter, and one more load follows it.
    void storefrontChipDuringLoad()
    {
        catalogue->setStorefrontDelay(600ms);
        auto* c = put(new BusinessStorefrontController("shop1"), "shop1");
        QVERIFY(c->isLoading());
        c->selectCategory("c2");
        QTRY_VERIFY_WITH_TIMEOUT(c->hasBusiness(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(h->backend.count("GET", "/api/marketplace/business/shop1"), 2, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->listings().size(), 10);
        for (const auto& e : c->listings())
            QCOMPARE(e.toMap().value("category_id").toString(), QStringLiteral("c2"));
        QTest::qWait(800);
        QCOMPARE(h->backend.count("GET", "/api/marketplace/business/shop1"), 2);
    }

    // A storefront that could not load (an error answer, or no business in
    // it) offers Retry: a press while a load runs sends nothing more, one
    // after it loads the page again.
    void storefrontRetry()
    {
        catalogue->setStorefrontBusiness(QJsonObject{{"name", "Shop"}, {"subdomain", "closed-shop"}});
        auto* c = put(new BusinessStorefrontController("shop1"), "shop1");
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QVERIFY(!c->hasBusiness());
        QCOMPARE(h->backend.count("GET", "/api/marketplace/business/shop1"), 1);

        catalogue->setStorefrontBusiness(QJsonObject{{"name", "Shop"}, {"subdomain", "shop1"}});
        catalogue->setStorefrontDelay(300ms);
        c->retry();
        QVERIFY(c->isLoading());
        c->retry();
        QTRY_VERIFY_WITH_TIMEOUT(c->hasBusiness(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading(), 10000);
        QCOMPARE(c->business().value("name").toString(), QStringLiteral("Shop"));
        QCOMPARE(c->listings().size(), 20);
        QCOMPARE(h->backend.count("GET", "/api/marketplace/business/shop1"), 2);
    }

    void storefrontKey_data()
    {
        QTest::addColumn<QVariant>("arguments");
        QTest::addColumn<QString>("key");
        QTest::newRow("slug") << QVariant(QVariantMap{{"slug", "mamaput"}}) << "mamaput";
        QTest::newRow("empty slug, subdomain") << QVariant(QVariantMap{{"slug", ""}, {"subdomain", "shop1"}}) << "shop1";
        QTest::newRow("only the business id") << QVariant(QVariantMap{{"business_id", 42}}) << "42";
        QTest::newRow("only id") << QVariant(QVariantMap{{"id", "b-9"}}) << "b-9";
        QTest::newRow("no arguments") << QVariant() << "b-1";
        QTest::newRow("a text") << QVariant(QStringLiteral("solo")) << "solo";
    }
    void storefrontKey()
    {
        QFETCH(QVariant, arguments);
        QFETCH(QString, key);
        QCOMPARE(BusinessStorefrontController::storefrontKey(arguments), key);
    }

    // Absent figures show nothing; present ones as sent.
    void storefrontHeader_data()
    {
        QTest::addColumn<QJsonObject>("business");
        QTest::addColumn<QString>("rating");
        QTest::addColumn<QString>("reviews");
        QTest::addColumn<bool>("verified");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("socials");
        QTest::newRow("no settings")
            << QJsonObject{{"name", "Shop"}, {"subdomain", "shop1"}} << "" << "" << false << "contact@shop1.vendrova.com" << 0;
        QTest::newRow("figures of the business")
            << QJsonObject{{"name", "Shop"}, {"subdomain", "shop1"}, {"average_rating", 4}, {"reviews_count", 12},
                           {"settings", QJsonObject{{"is_verified", true}, {"email", "hi@shop.ng"},
                                                    {"social_links", QJsonObject{{"facebook", "https://fb.com/s"}, {"twitter", ""}}}}}}
            << "4.0" << "12" << true << "hi@shop.ng" << 1;
        QTest::newRow("figures of the settings, every digit")
            << QJsonObject{{"name", "Shop"}, {"subdomain", "shop1"},
                           {"settings", QJsonObject{{"rating", 4.75}, {"reviews_count", 3}, {"is_verified", false}}}}
            << "4.75" << "3" << false << "contact@shop1.vendrova.com" << 0;
    }
    void storefrontHeader()
    {
        QFETCH(QJsonObject, business);
        QFETCH(QString, rating);
        QFETCH(QString, reviews);
        QFETCH(bool, verified);
        QFETCH(QString, email);
        QFETCH(int, socials);
        catalogue->setStorefrontBusiness(business);
        auto* c = put(new BusinessStorefrontController("shop1"), "shop1");
        QTRY_VERIFY_WITH_TIMEOUT(c->hasBusiness(), 10000);
        const QVariantMap header = c->header();
        QCOMPARE(header.value("rating").toString(), rating);
        QCOMPARE(header.value("reviews").toString(), reviews);
        QCOMPARE(header.value("verified").toBool(), verified);
        QCOMPARE(header.value("email").toString(), email);
        QCOMPARE(header.value("socials").toList().size(), socials);
    }

    // The header is kept between reads (the page reads it key by key): a
    // reload that brings a changed record shows the change.
    void storefrontHeaderFollowsReload()
    {
        catalogue->setStorefrontBusiness(QJsonObject{{"name", "Shop"}, {"subdomain", "shop1"}});
        auto* c = put(new BusinessStorefrontController("shop1"), "shop1");
        QTRY_VERIFY_WITH_TIMEOUT(c->hasBusiness() && !c->isLoading(), 10000);
        QCOMPARE(c->header().value("name").toString(), QStringLiteral("Shop"));
        QCOMPARE(c->header().value("verified").toBool(), false);
        catalogue->setStorefrontBusiness(QJsonObject{{"name", "Shop Renamed"}, {"subdomain", "shop1"},
                                                     {"settings", QJsonObject{{"is_verified", true}}}});
        c->retry();
        QTRY_COMPARE_WITH_TIMEOUT(c->header().value("name").toString(), QStringLiteral("Shop Renamed"), 10000);
        QCOMPARE(c->header().value("verified").toBool(), true);
    }

    // Two storefronts showing the same listing both change.
    void favouriteInTwoStorefronts()
    {
        h->signIn();
        auto* a = put(new BusinessStorefrontController("shop1"), "shop1");
        auto* b = put(new BusinessStorefrontController("shop1"), "other-tag");
        QTRY_VERIFY_WITH_TIMEOUT(a->hasBusiness() && b->hasBusiness() && !a->isLoading() && !b->isLoading(), 10000);
        a->startToggleFavorite("L7");
        QCOMPARE(flags(b->listings(), "L7"), QList<bool>{true});
        QTRY_COMPARE_WITH_TIMEOUT(Snackbar::instance()->title(), QStringLiteral("Added to Favorites"), 10000);
        QCOMPARE(flags(a->listings(), "L7"), QList<bool>{true});
        QCOMPARE(flags(b->listings(), "L7"), QList<bool>{true});
    }

    // The quote request and the chat start belong to the user who asked:
    // when that user signs out and another signs in before the answer, the
    // answer is dropped (nothing said, no chat opened, no sheet closed) and
    // the button is free again.
    void actionOfTheUserBefore_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("quote request") << "/api/quotes";
        QTest::newRow("chat start") << "/api/chat/initiate";
    }
    void actionOfTheUserBefore()
    {
        QFETCH(QString, path);
        const bool quote = path == "/api/quotes";
        h->signIn();
        auto* c = openListing("L3");
        QVERIFY(c->hasListing());
        Gate gate;
        h->backend.on("POST", path, gate.hold(FakeResponse::json(500, R"({"status":"error","message":"Try later"})")));
        QSignalSpy finished(c, &MarketplaceListingDetailController::quoteRequestFinished);
        Snackbar::instance()->dismiss();
        if (quote)
            c->startQuoteRequest("Two rooms, deep clean");
        else
            c->startMessage();
        QTRY_COMPARE_WITH_TIMEOUT(h->backend.count("POST", path), 1, 10000);
        QVERIFY(quote ? c->isSubmittingQuote() : c->isStartingChat());
        h->signOut();
        signInAnotherUser();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSubmittingQuote() && !c->isStartingChat(), 10000);
        QVERIFY(!Snackbar::instance()->isShowing());
        QCOMPARE(finished.count(), 0);
        QCOMPARE(h->backend.count("POST", path), 1);
    }

    // The backend acts and its answer cannot be read (the connection
    // closes before it, a gateway's 504 page, an HTML page or JSON nested
    // 300 deep under 200). Never a refusal, never a parser's words:
    //  - the quote request: "Could not confirm the quote request", the
    //    sheet closes (quoteRequestUnconfirmed), and the same request
    //    pressed again is not sent again;
    //  - a favourite toggle (listing page, favourites page): not sent again
    //    (it would undo it); the favourites are read again and every open
    //    page shows the flag the backend holds, with "Could not confirm the
    //    favorite change.".
    void unreadableAnswer_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<Spoilt>("how");
        for (const auto& [name, how] : spoiltAnswers()) {
            const QString suffix = u", "_s + QLatin1String(name);
            QTest::newRow(qPrintable(u"quote request"_s + suffix)) << u"quote"_s << how;
            QTest::newRow(qPrintable(u"favourite"_s + suffix)) << u"favourite"_s << how;
            QTest::newRow(qPrintable(u"favourites page removal"_s + suffix)) << u"removal"_s << how;
        }
    }
    void unreadableAnswer()
    {
        QFETCH(QString, action);
        QFETCH(Spoilt, how);
        h->signIn();
        const QString path = action == u"quote"_s ? u"/api/quotes"_s : u"/api/marketplace/favorites"_s;
        const FakeHandler acts = h->backend.handler("POST", path);
        QVERIFY(acts);
        const auto restore = qScopeGuard([&] { h->backend.on("POST", path, acts); });
        h->backend.on("POST", path, actsThenSpoils(acts, how));
        if (action == u"removal"_s)
            catalogue->setFavorites({"L3"});
        auto* category = put(new MarketplaceCategoryController(QVariantMap{{"id", "gc-1"}, {"name", "Food"}}));
        QTRY_VERIFY_WITH_TIMEOUT(!category->isLoading(), 10000);
        auto* detail = openListing(action == u"quote"_s ? u"L5"_s : u"L3"_s);
        QVERIFY(detail->hasListing());
        FavoritesController* favourites = nullptr;
        if (action == u"removal"_s) {
            favourites = put(new FavoritesController());
            QTRY_COMPARE_WITH_TIMEOUT(favourites->favorites().size(), 1, 10000);
        }
        h->backend.clearLog();
        Snackbar::instance()->dismiss();
        QSignalSpy finished(detail, &MarketplaceListingDetailController::quoteRequestFinished);
        QSignalSpy unconfirmed(detail, &MarketplaceListingDetailController::quoteRequestUnconfirmed);
        const auto pressAction = [&] {
            if (action == u"quote"_s)
                detail->startQuoteRequest("Two rooms, deep clean");
            else if (action == u"favourite"_s)
                detail->startToggleFavorite();
            else
                favourites->startRemoveFavorite("L3");
        };
        pressAction();
        const QString message = action == u"quote"_s
                                    ? u"Could not confirm the quote request. Check your quotes before sending it again."_s
                                    : u"Could not confirm the favorite change."_s;
        QTRY_VERIFY_WITH_TIMEOUT(Snackbar::instance()->isShowing(), 10000);
        QCOMPARE(Snackbar::instance()->message(), message);
        QCOMPARE(Snackbar::instance()->title(), QStringLiteral("Error"));
        QVERIFY(!hasParserWords(Snackbar::instance()->message()));
        QCOMPARE(h->backend.count("POST", path), 1);
        if (action == u"quote"_s) {
            QTRY_COMPARE(finished.count(), 1);
            QCOMPARE(finished.first().first().toBool(), false);
            QCOMPARE(unconfirmed.count(), 1);
            QVERIFY(!detail->isSubmittingQuote());
            // Pressed again with the same request: said again, not sent.
            Snackbar::instance()->dismiss();
            pressAction();
            QTRY_COMPARE(finished.count(), 2);
            QVERIFY(Snackbar::instance()->isShowing());
            QCOMPARE(Snackbar::instance()->message(), message);
            QVERIFY(!h->backend.waitForRequests(h->backend.requests().size() + 1, 500));
            QCOMPARE(h->backend.count("POST", path), 1);
            return;
        }
        // The flag the backend holds now, read again and shown everywhere.
        const bool held = action == u"favourite"_s;
        QCOMPARE(catalogue->favorites().contains("L3"), held);
        QTRY_COMPARE_WITH_TIMEOUT(h->backend.count("GET", "/api/marketplace/favorites"), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(detail->listing().value("is_favorite").toBool(), held, 10000);
        QTRY_COMPARE(flags(category->listings(), "L3"), QList<bool>{held});
        if (favourites)
            QTRY_COMPARE(favourites->favorites().size(), 0);
        QVERIFY(!h->backend.waitForRequests(h->backend.requests().size() + 1, 500));
        QCOMPARE(h->backend.count("POST", path), 1);
    }

    // A sign-out from the home ends only the session it was asked in: when
    // another user has signed in before the backend's answer, that user
    // stays signed in.
    void signOutOfTheUserBefore()
    {
        h->signIn();
        auto* home = put(new MarketplaceHomeController());
        QTRY_VERIFY_WITH_TIMEOUT(!home->isLoading(), 10000);
        Gate gate;
        h->backend.on("POST", "/api/auth/logout", gate.hold(FakeResponse::json(R"({"status":"success"})")));
        const auto done = std::make_shared<bool>(false);
        auto run = [](MarketplaceHomeController* home, std::shared_ptr<bool> done) -> QCoro::Task<void> {
            co_await home->logout();
            *done = true;
        };
        auto running = run(home, done);
        QTRY_COMPARE_WITH_TIMEOUT(h->backend.count("POST", "/api/auth/logout"), 1, 10000);
        h->signOut();
        signInAnotherUser();
        gate.release();
        QTRY_VERIFY_WITH_TIMEOUT(*done, 10000);
        QVERIFY(SessionManager::isLoggedIn());
        QCOMPARE(SessionManager::getUserId(), QStringLiteral("second-user"));
    }

    // Review dates and "Listed on": a time is an instant shown on the local
    // calendar, and one without a zone is UTC, not the machine's local time.
    // The program also runs east and west of UTC (tst_catalogue_pages_east,
    // _west), where a local reading of the zone-less rows lands on another
    // day: early in the UTC day is the day before in the west, late in it
    // the day after in the east. A bare date is that day everywhere.
    void reviewDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("shown");
        const auto local = [](QDate d, QTime t) { return QDateTime(d, t, Qt::UTC).toLocalTime().date(); };
        QTest::newRow("no zone, early in the UTC day")
            << "2026-03-02T03:00:00" << local(QDate(2026, 3, 2), QTime(3, 0));
        QTest::newRow("no zone, late in the UTC day")
            << "2026-03-01T20:00:00.500" << local(QDate(2026, 3, 1), QTime(20, 0));
        QTest::newRow("no zone, space") << "2026-03-02 01:30" << local(QDate(2026, 3, 2), QTime(1, 30));
        QTest::newRow("Z") << "2026-03-02T03:00:00Z" << local(QDate(2026, 3, 2), QTime(3, 0));
        QTest::newRow("offset") << "2026-03-02T05:00:00+02:00" << local(QDate(2026, 3, 2), QTime(3, 0));
        QTest::newRow("bare date") << "2026-03-02" << QDate(2026, 3, 2);
        QTest::newRow("not a time") << "yesterday" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void reviewDates()
    {
        QFETCH(QString, text);
        QFETCH(QDate, shown);
        const QString expected = shown.isValid() ? QLocale().toString(shown, QStringLiteral("MMM d, yyyy")) : QString();
        QJsonObject record = catalogue->listingById("L1");
        record["created_at"] = text;
        catalogue->putListing(record);
        auto* c = openListing("L1");
        QVERIFY(c->hasListing());
        QCOMPARE(c->reviewDate(text), expected);
        QCOMPARE(c->listedOn(), expected.isEmpty() ? QString() : QStringLiteral("Listed on ") + expected);
    }
};

VENDROVA_TEST_MAIN(TestCataloguePages)
#include "tst_catalogue_pages.moc"
