/*
 * Decides when a scroll asks for a further page and folds each further page's answer into the
 * paging state; loadFurtherPage carries one further-page load from start to end. It raises
 * isLoadingMore and requests page currentPage + 1, then the sponsored listings. After each await
 * it checks the guard, so a load that has been overtaken leaves everything alone. The mixed
 * listings are appended only when tookFurther accepts the page.
 */
#include "controllers/marketplace/feed_paging.h"

#include "core/async.h"
#include "core/log.h"
#include "models/ad_mixer.h"
#include "models/listing_list_model.h"

#include <exception>

bool FeedPaging::wantsMore(double offset, double maxScrollExtent) const
{
    // With the 300-pixel distance, a list whose maxScrollExtent is 2000 starts asking at offset
    // 1700 or later.
    if (offset < maxScrollExtent - kLoadMoreDistance)
        return false;
    return hasMore && !isLoadingMore && !isLoading;
}

void FeedPaging::onScroll(double offset, double maxScrollExtent, const std::function<QCoro::Task<void>()>& loadMore,
                          const QString& what) const
{
    if (wantsMore(offset, maxScrollExtent))
        startDetached(loadMore(), what);
}

bool FeedPaging::tookFurther(int next, const FeedPage& page)
{
    // An answer that could not be read ends the feed, and currentPage does not move.
    if (!page.counts) {
        hasMore = false;
        return false;
    }
    if (page.pages)
        totalPages = *page.pages;
    // With next 3 and totalPages 3, the feed ends here but page 3's listings are still shown,
    // because the method returns true below.
    if (next >= totalPages || page.listings.isEmpty())
        hasMore = false;
    if (page.listings.isEmpty())
        return false;
    currentPage = next;
    return true;
}

QCoro::Task<void> loadFurtherPage(TaskGuard& guard, FeedPaging& paging, ListingListModel* model,
                                  std::function<QCoro::Task<FeedPage>(int)> request,
                                  std::function<QCoro::Task<QVariantList>()> sponsored,
                                  std::function<void()> changed, QString failure)
{
    paging.isLoadingMore = true;
    changed();
    const int next = paging.currentPage + 1;
    try {
        auto pageRequest = request(next);
        const FeedPage page = co_await std::move(pageRequest);
        if (!guard)
            co_return;
        auto sponsoredRequest = sponsored();
        const QVariantList mixedIn = co_await std::move(sponsoredRequest);
        if (!guard)
            co_return;
        if (paging.tookFurther(next, page))
            model->append(AdMixer::mixSponsoredIntoFeed(page.listings, mixedIn));
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(failure + QString::fromUtf8(e.what()));
        // A failure ends the feed, and the busy flag is still lowered below, just as after a
        // success.
        paging.hasMore = false;
    }
    paging.isLoadingMore = false;
    changed();
}
