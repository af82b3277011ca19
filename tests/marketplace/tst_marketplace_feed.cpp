// The marketplace home controller against the fake backend over loopback:
// the exact feed query, pages and load-more with sponsored mixing, failures,
// the search's wait after the last keystroke, the latest answer winning,
// and favourite flags in every occurrence.
#include <QGuiApplication>
#include <QtTest>

#include "../endpoints/endpoint_harness.h"
#include "await_task.h"
#include "held_answers.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/service_registry.h"
#include "core/snackbar.h"
#include "models/listing_record.h"
#include "test_env.h"

using namespace std::chrono_literals;

namespace {
const QString kFeed = QStringLiteral("/api/marketplace/feed");
const QString kSponsored = QStringLiteral("/api/marketplace/feed/sponsored");
const QString kAds = QStringLiteral("/api/marketplace/featured-ads");
const QString kCategories = QStringLiteral("/api/marketplace/global-categories");
const QString kStores = QStringLiteral("/api/marketplace/business/search");

// A page answer of `n` listings named <prefix>0.. with the given members.
QByteArray page(const QString& prefix, int n, const QString& extra = QStringLiteral(",\"pages\":3"))
{
    QStringList items;
    for (int i = 0; i < n; ++i)
        items << QStringLiteral("{\"id\":\"%1%2\",\"name\":\"Item %2\"}").arg(prefix).arg(i);
    return QStringLiteral("{\"status\":\"success\",\"data\":[%1]%2}").arg(items.join(u','), extra).toUtf8();
}

QString ids(const QVariantList& list)
{
    QStringList out;
    for (const auto& e : list) {
        const QVariantMap m = e.toMap();
        out << ListingRecord::identity(m) + (ListingRecord::flag(m, QStringLiteral("is_sponsored")) ? QStringLiteral("*") : QString());
    }
    return out.join(u' ');
}
} // namespace

class TestMarketplaceFeed : public QObject {
    Q_OBJECT
    std::unique_ptr<EndpointHarness> h;

    MarketplaceHomeController* home() { return ServiceRegistry::instance().find<MarketplaceHomeController>(); }

    // Answers for the start: no ads, no categories, the given feed pages
    // (by "page") and sponsored feed.
    void serve(QMap<QString, QByteArray> pages, QByteArray sponsored = "{\"status\":\"success\",\"data\":[]}")
    {
        auto& b = h->backend;
        b.clearHandlers();
        b.clearLog();
        b.on("GET", kAds, 200, "{\"status\":\"success\",\"data\":[]}");
        b.on("GET", kCategories, 200, "{\"status\":\"success\",\"data\":[{\"id\":\"c1\",\"name\":\"Food\"}]}");
        b.on("GET", kSponsored, 200, sponsored);
        b.on("GET", kFeed, [pages](const RecordedRequest& r) {
            return FakeResponse::json(pages.value(r.query.value(QStringLiteral("page")), "{\"status\":\"success\",\"data\":[]}"));
        });
    }

    MarketplaceHomeController* start(std::function<void(MarketplaceHomeController*)> before = {})
    {
        auto* c = new MarketplaceHomeController();
        c->setSearchDelayMs(300);
        if (before)
            before(c);
        ServiceRegistry::instance().put(c);
        return c;
    }

    static void waitFeed(MarketplaceHomeController* c)
    {
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && !c->isLoadingMore(), 15000);
    }

private slots:
    void initTestCase()
    {
        h = std::make_unique<EndpointHarness>();
        Snackbar::instance()->setViewAttached(true);   // messages are kept, not only logged
    }
    void init() { h->signOut(); }
    void cleanup()
    {
        ServiceRegistry::instance().remove<MarketplaceHomeController>();
        QTest::qWait(50);
    }

    // The feed request carries the location and filters in this order, the
    // radius with a fraction digit, page and limit as integers.
    void feedQuery_data()
    {
        QTest::addColumn<int>("hasLocation");
        QTest::addColumn<QString>("locationSort");
        QTest::addColumn<QString>("target");
        QTest::newRow("no location: sort, page, limit") << 0 << "" << "/api/marketplace/feed?sort_by=distance_asc&page=1&limit=12";
        QTest::newRow("full location, the location's sort")
            << 1 << "newest"
            << "/api/marketplace/feed?sort_by=newest&lat=6.5244&lng=3.3792&country=Nigeria&state=Lagos&city=Ikeja"
               "&max_distance_km=50.0&page=1&limit=12";
    }
    void feedQuery()
    {
        QFETCH(int, hasLocation);
        QFETCH(QString, locationSort);
        QFETCH(QString, target);
        serve({{"1", page("A", 3)}});
        auto* c = start([&](MarketplaceHomeController* c) {
            c->setLocationSource([=] {
                FeedLocation l;
                if (hasLocation) {
                    l.latitude = 6.5244;
                    l.longitude = 3.3792;
                    l.country = QStringLiteral("Nigeria");
                    l.state = QStringLiteral("Lagos");
                    l.city = QStringLiteral("Ikeja");
                    l.radiusKm = 50;
                }
                l.sortBy = locationSort;
                return l;
            });
        });
        waitFeed(c);
        const auto requests = h->backend.requestsTo("GET", kFeed);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().target, target);
        QCOMPARE(h->backend.count("GET", kSponsored), 1);
        QCOMPARE(h->backend.count("GET", kAds), 1);
        QCOMPARE(h->backend.count("GET", kCategories), 1);
        QCOMPARE(c->globalCategories().size(), 1);
    }

    // Pages of 12, sponsored items mixed into each page, load-more near the
    // end of the scroll, and the end of paging.
    void pagingWithSponsoredItems()
    {
        serve({{"1", page("A", 12, QStringLiteral(",\"pages\":2"))}, {"2", page("B", 12, QString())}},
              page("S", 2, QString()));
        auto* c = start();
        waitFeed(c);
        QCOMPARE(ids(c->publicListings()), QStringLiteral("A0 A1 S0* A2 A3 A4 A5 S1* A6 A7 A8 A9 A10 A11"));
        QCOMPARE(ids(c->sponsoredListings()), QStringLiteral("S0 S1"));   // kept untagged
        QVERIFY(c->hasMore());
        QCOMPARE(c->totalPages(), 2);

        c->onScroll(100, 1000);   // far from the end: nothing
        QTest::qWait(100);
        QCOMPARE(h->backend.count("GET", kFeed), 1);
        c->onScroll(700, 1000);   // within 300 pixels
        c->onScroll(710, 1000);   // while loading: ignored
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && !c->isLoadingMore(), 15000);
        QCOMPARE(h->backend.count("GET", kFeed), 2);
        QCOMPARE(h->backend.requestsTo("GET", kFeed).last().query.value("page"), QStringLiteral("2"));
        QCOMPARE(c->publicListings().size(), 28);
        QCOMPARE(ids(c->publicListings().mid(14, 3)), QStringLiteral("B0 B1 S0*"));
        // A further page without "pages" keeps the count; page 2 of 2 ends.
        QCOMPARE(c->totalPages(), 2);
        QVERIFY(!c->hasMore());
        c->onScroll(990, 1000);
        QTest::qWait(200);
        QCOMPARE(h->backend.count("GET", kFeed), 2);
    }

    void firstPageCases_data()
    {
        QTest::addColumn<QByteArray>("first");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("sponsored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("hasMore");
        const QByteArray none = "{\"status\":\"success\",\"data\":[]}";
        QTest::newRow("no pages member: one page") << page("A", 2, QString()) << 200 << none << "A0 A1" << false;
        QTest::newRow("empty page with sponsored: only sponsored, tagged")
            << page("A", 0) << 200 << page("S", 2, QString()) << "S0* S1*" << false;
        QTest::newRow("error answer: empty, may have more")
            << QByteArray("{\"status\":\"error\",\"message\":\"down\"}") << 200 << none << "" << true;
        QTest::newRow("server error: empty, may have more") << QByteArray("{}") << 500 << none << "" << true;
        QTest::newRow("sponsored failure: page unmixed")
            << page("A", 3) << 200 << QByteArray("not json") << "A0 A1 A2" << true;
    }
    void firstPageCases()
    {
        QFETCH(QByteArray, first);
        QFETCH(int, status);
        QFETCH(QByteArray, sponsored);
        QFETCH(QString, expected);
        QFETCH(bool, hasMore);
        serve({}, sponsored);
        h->backend.on("GET", kFeed, status, first);
        auto* c = start();
        waitFeed(c);
        QCOMPARE(ids(c->publicListings()), expected);
        QCOMPARE(c->hasMore(), hasMore);
        QVERIFY(!c->isLoading());
    }

    // The visitor home's first reads each answered with a hundred thousand
    // nested lists (copying such an answer overflowed the stack): every
    // one is unreadable and the home stays empty.
    void deepAnswersAtTheStart()
    {
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        auto& b = h->backend;
        b.clearHandlers();
        b.clearLog();
        b.onAnything([deep](const RecordedRequest&) { return FakeResponse::json(deep); });
        auto* c = start();
        waitFeed(c);
        QTRY_VERIFY_WITH_TIMEOUT(b.count("GET", kAds) == 1 && b.count("GET", kCategories) == 1
                                     && b.count("GET", kSponsored) == 1,
                                 15000);
        QTRY_VERIFY(!c->isLoadingFeaturedAds());
        QCOMPARE(ids(c->publicListings()), QString());
        QCOMPARE(c->featuredAds().size(), 0);
        QCOMPARE(c->globalCategories().size(), 0);
        QCOMPARE(c->sponsoredListings().size(), 0);
    }

    // A failed or empty further page ends paging and keeps what is shown.
    void furtherPageEndsPaging_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("server error") << 500 << QByteArray("{}");
        QTest::newRow("error answer") << 200 << QByteArray("{\"status\":\"error\"}");
        QTest::newRow("empty page") << 200 << page("B", 0);
    }
    void furtherPageEndsPaging()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, answer);
        serve({{"1", page("A", 12)}});
        auto* c = start();
        waitFeed(c);
        h->backend.on("GET", kFeed, status, answer);
        c->onScroll(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!c->hasMore(), 15000);
        QCOMPARE(c->publicListings().size(), 12);
        QCOMPARE(c->currentPage(), 1);
        QVERIFY(!c->isLoadingMore());
    }

    // A refresh started while an earlier load is under way: only the latest
    // answer is applied, though the earlier one comes after it.
    void latestFeedAnswerWins()
    {
        serve({{"1", page("FIRST", 2, QString())}});
        auto* c = start();
        waitFeed(c);
        Gate gate;
        std::atomic<int> n{0};
        const FakeResponse oldAnswer = FakeResponse::json(page(QStringLiteral("OLD"), 2, QString()));
        const FakeHandler held = gate.hold(oldAnswer);
        h->backend.on("GET", kFeed, [&n, held](const RecordedRequest& r) {
            if (++n == 1)
                return held(r);
            return FakeResponse::json(page(QStringLiteral("NEW"), 2, QString()));
        });
        auto slow = c->fetchPublicListings();
        QTRY_VERIFY_WITH_TIMEOUT(n == 1, 10000);
        c->refresh();
        QTRY_VERIFY_WITH_TIMEOUT(!c->isLoading() && ids(c->publicListings()) == QStringLiteral("NEW0 NEW1"), 15000);
        // The first answer comes now, after the second was applied.
        gate.open();
        awaitTask(std::move(slow));
        QCOMPARE(ids(c->publicListings()), QStringLiteral("NEW0 NEW1"));
        QVERIFY(!c->isLoading());
    }

    // Keystrokes: one search 300 ms after the last one, with the last text.
    void searchWaitsForTheLastKeystroke()
    {
        serve({{"1", page("A", 2, QString())}});
        auto* c = start();
        waitFeed(c);
        h->backend.on("GET", kStores, 200, "{\"status\":\"success\",\"data\":[{\"id\":\"b1\",\"name\":\"Shop\"}]}");
        h->backend.clearLog();
        for (const char* text : {"r", "ri", "ric", "rice"})
            c->searchTextChanged(QString::fromLatin1(text));
        QTest::qWait(150);
        QCOMPARE(h->backend.count("GET", kStores), 0);   // still waiting
        QTRY_VERIFY_WITH_TIMEOUT(h->backend.count("GET", kFeed) == 1 && !c->isSearching(), 15000);
        QTest::qWait(400);
        QCOMPARE(h->backend.count("GET", kStores), 1);
        QCOMPARE(h->backend.requestsTo("GET", kStores).first().query.value("query"), QStringLiteral("rice"));
        const auto feed = h->backend.requestsTo("GET", kFeed).first();
        QCOMPARE(feed.target, QStringLiteral("/api/marketplace/feed?search=rice&sort_by=distance_asc&page=1&limit=12"));
        QCOMPARE(c->searchQuery(), QStringLiteral("rice"));
        QCOMPARE(c->matchingStores().size(), 1);
        QCOMPARE(ids(c->searchResults()), QStringLiteral("A0 A1"));
        QCOMPARE(c->searchTotal(), 2);   // no "total": the page's length

        // Blanks clear at once, without a request.
        h->backend.clearLog();
        c->searchTextChanged(QStringLiteral("   "));
        QVERIFY(c->searchResults().isEmpty());
        QVERIFY(c->matchingStores().isEmpty());
        QTest::qWait(400);
        QCOMPARE(h->backend.requests().size(), 0);
    }

    // A slow answer of an earlier query never overwrites a later one.
    void latestSearchWins()
    {
        serve({});
        auto* c = start();
        waitFeed(c);
        Gate gate;
        h->backend.on("GET", kStores, 200, "{\"status\":\"success\",\"data\":[]}");
        const FakeHandler slowAnswer
            = gate.hold(FakeResponse::json(page(QStringLiteral("SLOW"), 1, QStringLiteral(",\"total\":41,\"pages\":4"))));
        h->backend.on("GET", kFeed, [slowAnswer](const RecordedRequest& r) {
            if (r.query.value(QStringLiteral("search")) == u"slow")
                return slowAnswer(r);
            return FakeResponse::json(page(QStringLiteral("FAST"), 1, QStringLiteral(",\"total\":41,\"pages\":4")));
        });
        auto slow = c->performSearch(QStringLiteral("slow"));
        QTRY_VERIFY_WITH_TIMEOUT(h->backend.count("GET", kFeed) >= 1, 10000);
        c->startSearch(QStringLiteral("fast"));
        QTRY_VERIFY_WITH_TIMEOUT(!c->isSearching() && ids(c->searchResults()) == QStringLiteral("FAST0"), 15000);
        // The earlier query's answer comes now, after the later one's.
        gate.open();
        awaitTask(std::move(slow));
        QCOMPARE(ids(c->searchResults()), QStringLiteral("FAST0"));
        QCOMPARE(c->searchQuery(), QStringLiteral("fast"));
        QCOMPARE(c->searchTotal(), 41);
        QVERIFY(c->hasMoreSearch());
        QVERIFY(!c->isSearching());
    }

    // A sort chosen with a query re-runs the search and reaches the
    // location source; an item type without a query loads nothing.
    void filters()
    {
        serve({{"1", page("A", 1)}});
        QString storedSort;
        auto* c = start([&](MarketplaceHomeController* c) {
            c->setLocationSortSink([&](const QString& s) { storedSort = s; });
        });
        waitFeed(c);
        h->backend.clearLog();
        c->filterItemType(QStringLiteral("SERVICE"));
        QTest::qWait(300);
        QCOMPARE(h->backend.requests().size(), 0);
        c->startSearch(QStringLiteral("cake"));
        QTRY_VERIFY_WITH_TIMEOUT(h->backend.count("GET", kFeed) == 1 && !c->isSearching(), 15000);
        c->filterSortBy(QStringLiteral("price_asc"));
        QCOMPARE(storedSort, QStringLiteral("price_asc"));
        QTRY_VERIFY_WITH_TIMEOUT(h->backend.count("GET", kFeed) == 2 && !c->isSearching(), 15000);
        QCOMPARE(h->backend.requestsTo("GET", kFeed).last().target,
                 QStringLiteral("/api/marketplace/feed?search=cake&item_type=SERVICE&sort_by=price_asc&page=1&limit=12"));
    }

    // A favourite change reaches every occurrence of the listing; a failed
    // toggle puts the old flag back; a visitor is asked to sign in.
    void favourites()
    {
        serve({{"1", page("A", 2, QString())}, {"2", page("A", 2, QString())}});
        h->backend.on("GET", kFeed, [](const RecordedRequest& r) {
            return FakeResponse::json(page("A", 12, r.query.value("page") == u"1" ? QStringLiteral(",\"pages\":2") : QString()));
        });
        auto* c = start();
        waitFeed(c);
        c->onScroll(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && !c->isLoadingMore(), 15000);
        const auto flags = [&] {
            int n = 0;
            for (const auto& e : c->publicListings())
                n += ListingRecord::favoriteId(e.toMap()) == u"A3" && ListingRecord::isFavorite(e.toMap());
            return n;
        };
        // Visitor.
        c->startToggleFavorite(QStringLiteral("A3"));
        QTRY_COMPARE(Snackbar::instance()->title(), QStringLiteral("Authentication Required"));
        QCOMPARE(h->backend.count("POST", "/api/marketplace/favorites"), 0);

        // A new session reloads the feed (its favourite flags are the
        // user's): both pages again before the toggle.
        const int feedsBefore = h->backend.count("GET", kFeed);
        h->signIn();
        QTRY_VERIFY_WITH_TIMEOUT(h->backend.count("GET", kFeed) > feedsBefore, 15000);
        waitFeed(c);
        c->onScroll(1000, 1000);
        QTRY_VERIFY_WITH_TIMEOUT(c->currentPage() == 2 && !c->isLoadingMore(), 15000);
        h->backend.on("POST", "/api/marketplace/favorites", 200, "{\"status\":\"success\",\"data\":{\"is_favorite\":true}}");
        c->startToggleFavorite(QStringLiteral("A3"));
        QTRY_COMPARE(Snackbar::instance()->title(), QStringLiteral("Added to Favorites"));
        QCOMPARE(flags(), 2);   // on both pages

        h->backend.on("POST", "/api/marketplace/favorites", 200, "{\"status\":\"error\",\"message\":\"Listing gone\"}");
        c->startToggleFavorite(QStringLiteral("A3"));
        QTRY_COMPARE(Snackbar::instance()->message(), QStringLiteral("Listing gone"));
        QCOMPARE(flags(), 2);   // the old flag is back
    }
};

VENDROVA_TEST_MAIN(TestMarketplaceFeed)
#include "tst_marketplace_feed.moc"
