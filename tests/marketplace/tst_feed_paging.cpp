// The paging shared by the home feed and the category page: when a further
// page is asked for, what a further page's answer does to the paging, and
// the load of a further page (appended with its sponsored listings, a
// failure ending the feed, a page dropped when a first page took over).
#include <QtTest>
#include <stdexcept>

#include "controllers/marketplace/feed_paging.h"
#include "models/listing_list_model.h"
#include "storage/task_guard.h"
#include "test_env.h"

using namespace Qt::StringLiterals;

namespace {
QVariantList listings(int count, const QString& prefix = u"L"_s)
{
    QVariantList out;
    for (int i = 0; i < count; ++i)
        out.append(QVariantMap{{u"id"_s, prefix + QString::number(i)}});
    return out;
}

QCoro::Task<FeedPage> pageOf(FeedPage page)
{
    co_return page;
}

QCoro::Task<QVariantList> noSponsored()
{
    co_return QVariantList();
}
} // namespace

class TestFeedPaging : public QObject {
    Q_OBJECT
private slots:
    void wantsMore_data()
    {
        QTest::addColumn<double>("offset");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<bool>("isLoading");
        QTest::addColumn<bool>("isLoadingMore");
        QTest::addColumn<bool>("wanted");
        // The list is 1000 high: a further page is asked for from 700 on.
        QTest::newRow("near the end") << 700.0 << true << false << false << true;
        QTest::newRow("at the end") << 1000.0 << true << false << false << true;
        QTest::newRow("short of the end") << 699.0 << true << false << false << false;
        QTest::newRow("no more pages") << 1000.0 << false << false << false << false;
        QTest::newRow("first page loading") << 1000.0 << true << true << false << false;
        QTest::newRow("further page loading") << 1000.0 << true << false << true << false;
    }
    void wantsMore()
    {
        QFETCH(double, offset);
        FeedPaging paging;
        QFETCH(bool, hasMore);
        QFETCH(bool, isLoading);
        QFETCH(bool, isLoadingMore);
        paging.hasMore = hasMore;
        paging.isLoading = isLoading;
        paging.isLoadingMore = isLoadingMore;
        QTEST(paging.wantsMore(offset, 1000.0), "wanted");
    }

    void tookFurther_data()
    {
        QTest::addColumn<int>("totalBefore");
        QTest::addColumn<int>("next");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<int>("pages");   // -1: the answer names none
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("hasMore");
        QTest::addColumn<int>("currentPage");
        QTest::addColumn<int>("totalPages");
        QTest::newRow("a middle page") << 3 << 2 << true << 3 << 12 << true << true << 2 << 3;
        QTest::newRow("the last page") << 3 << 3 << true << 3 << 12 << true << false << 3 << 3;
        QTest::newRow("the count grew") << 2 << 2 << true << 4 << 12 << true << true << 2 << 4;
        QTest::newRow("no count: the old one holds") << 3 << 2 << true << -1 << 12 << true << true << 2 << 3;
        QTest::newRow("no count past the old one") << 1 << 2 << true << -1 << 12 << true << false << 2 << 1;
        QTest::newRow("an empty page") << 3 << 2 << true << 3 << 0 << false << false << 1 << 3;
        QTest::newRow("an unreadable answer") << 3 << 2 << false << 5 << 12 << false << false << 1 << 3;
    }
    void tookFurther()
    {
        QFETCH(int, totalBefore);
        QFETCH(int, next);
        QFETCH(bool, counts);
        QFETCH(int, pages);
        QFETCH(int, count);
        FeedPaging paging;
        paging.currentPage = next - 1;
        paging.totalPages = totalBefore;
        FeedPage page;
        page.counts = counts;
        page.listings = listings(count);
        if (pages >= 0)
            page.pages = pages;
        QTEST(paging.tookFurther(next, page), "shown");
        QTEST(paging.hasMore, "hasMore");
        QTEST(paging.currentPage, "currentPage");
        QTEST(paging.totalPages, "totalPages");
    }

    // A further page is appended after the shown ones, with its sponsored
    // listings mixed in; the state is told as it starts and as it ends.
    void furtherPageAppended()
    {
        TaskScope tasks;
        ListingListModel model;
        model.setListings(listings(2, u"A"_s));
        FeedPaging paging;
        paging.totalPages = 3;
        int changes = 0;
        QList<bool> loadingSeen;
        int asked = 0;
        TaskGuard guard = tasks.start();
        auto load = loadFurtherPage(
            guard, paging, &model,
            [&asked](int number) {
                asked = number;
                FeedPage page;
                page.counts = true;
                page.pages = 3;
                page.listings = listings(4, u"B"_s);
                return pageOf(page);
            },
            [] {
                return []() -> QCoro::Task<QVariantList> { co_return listings(1, u"S"_s); }();
            },
            [&] {
                ++changes;
                loadingSeen << paging.isLoadingMore;
            },
            u"test: "_s);
        QTRY_VERIFY(load.isReady());
        QCOMPARE(asked, 2);
        QCOMPARE(loadingSeen, (QList<bool>{true, false}));
        QCOMPARE(paging.currentPage, 2);
        QVERIFY(paging.hasMore);
        QCOMPARE(model.count(), 2 + 4 + 1);
        QStringList ids;
        for (const QVariant& entry : model.listings())
            ids << entry.toMap().value(u"id"_s).toString();
        QCOMPARE(ids.mid(0, 2), (QStringList{u"A0"_s, u"A1"_s}));
        QVERIFY(ids.contains(u"S0"_s));
        QCOMPARE(changes, 2);
    }

    // A failed page ends the feed: nothing is appended and no further page
    // is asked for.
    void failureEndsTheFeed()
    {
        TaskScope tasks;
        ListingListModel model;
        model.setListings(listings(2));
        FeedPaging paging;
        paging.totalPages = 3;
        TaskGuard guard = tasks.start();
        auto load = loadFurtherPage(
            guard, paging, &model,
            [](int) -> QCoro::Task<FeedPage> {
                throw std::runtime_error("no connection");
                co_return FeedPage();
            },
            [] { return noSponsored(); }, [] {}, u"test: "_s);
        QTRY_VERIFY(load.isReady());
        QVERIFY(!paging.hasMore);
        QVERIFY(!paging.isLoadingMore);
        QCOMPARE(paging.currentPage, 1);
        QCOMPARE(model.count(), 2);
        QVERIFY(!paging.wantsMore(1000, 1000));
    }

    // A first page started while a further page was under way takes the
    // feed over: the further page's answer changes nothing.
    void droppedWhenAFirstPageTakesOver()
    {
        TaskScope tasks;
        LatestOf pageLoads;
        ListingListModel model;
        model.setListings(listings(2));
        FeedPaging paging;
        paging.totalPages = 3;
        int changes = 0;
        TaskGuard guard = tasks.latest(pageLoads);
        auto load = loadFurtherPage(
            guard, paging, &model,
            [&](int) {
                // The first page starts again while this page is fetched.
                tasks.latest(pageLoads);
                FeedPage page;
                page.counts = true;
                page.pages = 3;
                page.listings = listings(4, u"B"_s);
                return pageOf(page);
            },
            [] { return noSponsored(); }, [&] { ++changes; }, u"test: "_s);
        QTRY_VERIFY(load.isReady());
        QCOMPARE(model.count(), 2);
        QCOMPARE(paging.currentPage, 1);
        QVERIFY(paging.hasMore);
        // Only the start was told; the first page tells the rest.
        QCOMPARE(changes, 1);
    }
};

VENDROVA_TEST_MAIN(TestFeedPaging)
#include "tst_feed_paging.moc"
