#pragma once
// The paging of a listing feed (the home feed, a category's listings, a
// storefront): whether the first page or a further one is being loaded, the
// page shown last, the pages the backend counts and whether a further page
// may come. The feed's controller holds one and tells its own state signal.

#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "storage/task_guard.h"

class ListingListModel;

// One page of a feed as the backend answered it.
struct FeedPage {
    bool counts = false;   // the answer could be read
    QVariantList listings;
    std::optional<int> pages;   // the pages the backend counts, when it says
    std::optional<int> total;   // the listings it counts, when it says
};

struct FeedPaging {
    // How near the end of the list (in pixels) a further page is asked for.
    static constexpr double kLoadMoreDistance = 300;

    bool isLoading = false;
    bool isLoadingMore = false;
    bool hasMore = true;
    int currentPage = 1;
    int totalPages = 1;

    // The list scrolled to `offset` of `maxScrollExtent`: true when a
    // further page is to be asked for now (near the end, one may come, and
    // no page is being loaded).
    bool wantsMore(double offset, double maxScrollExtent) const;
    // The list scrolled: starts `loadMore` (named `what` in the log) when a
    // further page is wanted now.
    void onScroll(double offset, double maxScrollExtent, const std::function<QCoro::Task<void>()>& loadMore,
                  const QString& what) const;
    // Page `next` came after the one shown last: its count of pages is
    // taken, and the feed ends with an answer that could not be read, an
    // empty page or the last page. True when its listings are to be shown
    // (`next` is then the page shown last).
    bool tookFurther(int next, const FeedPage& page);
};

// Loads the page after the one shown last under `guard` (`request` fetches
// a page by its number, `sponsored` the sponsored listings mixed into it)
// and appends it to `model`; `changed` is called when the paging's state
// changes. A failure is logged after `failure` and ends the feed. Once the
// guard stops holding nothing is changed: a first page started meanwhile
// has taken the feed over.
QCoro::Task<void> loadFurtherPage(TaskGuard& guard, FeedPaging& paging, ListingListModel* model,
                                  std::function<QCoro::Task<FeedPage>(int)> request,
                                  std::function<QCoro::Task<QVariantList>()> sponsored,
                                  std::function<void()> changed, QString failure);
