#pragma once
// The marketplace home's state: the paged feed with sponsored items mixed
// in, the featured ads of the carousel, the global categories, the search
// (matching stores and listings, paged), the item-type and sort filters,
// the marketplace tab, the listing layout and the signed-in user's values.
//
// Overlapping loads: each list is a latest-wins kind of the page's tasks;
// only the answer of the latest request of a list is applied, and nothing
// is written after the page has closed. The lists are the same for anyone
// (only the favourite flags are the user's): a load is not dropped when the
// session changes; a new signed-in session re-runs the listings instead. The search field's text goes through
// searchTextChanged, which waits 300 ms after the last keystroke.
//
// The shopper's location comes from a location source the home screen
// installs (setLocationSource): its values go into every listing request,
// and the screen calls rerunListings() when one of them changes.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "api/api_types.h"
#include "api/marketplace_api.h"
#include "core/lifecycle.h"
#include "models/listing_list_model.h"
#include "controllers/common/business_controller.h"
#include "controllers/marketplace/feed_paging.h"
#include "models/listing_record.h"
#include "storage/task_guard.h"

class UserLocationService;

// The location values of a listing request; unset members are not sent.
struct FeedLocation {
    // The values the user's location holds now (none when it is gone).
    static FeedLocation of(const UserLocationService* location);

    std::optional<double> latitude;
    std::optional<double> longitude;
    QString country;
    QString state;
    QString city;
    std::optional<double> radiusKm;
    QString sortBy;

    // The position, place and radius of a feed request (empty place names
    // are left out); paging and sort stay the caller's.
    void placeInto(MarketplaceApi::FeedQuery& query) const
    {
        query.lat = latitude;
        query.lng = longitude;
        if (!country.isEmpty())
            query.country = country;
        if (!state.isEmpty())
            query.state = state;
        if (!city.isEmpty())
            query.city = city;
        query.maxDistanceKm = radiusKm;
    }
};

class MarketplaceHomeController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(int currentTabIndex READ currentTabIndex NOTIFY currentTabIndexChanged)
    Q_PROPERTY(int viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(QString userName READ userName WRITE setUserName NOTIFY userChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userChanged)
    Q_PROPERTY(QString userAvatarUrl READ userAvatarUrl WRITE setUserAvatarUrl NOTIFY userChanged)
    Q_PROPERTY(ListingListModel* publicListingsModel READ publicListingsModel CONSTANT)
    Q_PROPERTY(ListingListModel* searchResultsModel READ searchResultsModel CONSTANT)
    Q_PROPERTY(QVariantList sponsoredListings READ sponsoredListings NOTIFY sponsoredListingsChanged)
    Q_PROPERTY(QVariantList featuredAds READ featuredAds NOTIFY featuredAdsChanged)
    Q_PROPERTY(QVariantList globalCategories READ globalCategories NOTIFY globalCategoriesChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY feedStateChanged)
    // Why the last load of the feed, or of the categories, brought nothing
    // ("" when it did not fail): the page shows it with "Retry" instead of
    // an empty list.
    Q_PROPERTY(QString feedProblem READ feedProblem NOTIFY feedStateChanged)
    Q_PROPERTY(QString categoriesProblem READ categoriesProblem NOTIFY globalCategoriesChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY feedStateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY feedStateChanged)
    Q_PROPERTY(int currentPage READ currentPage NOTIFY feedStateChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY feedStateChanged)
    Q_PROPERTY(bool isLoadingFeaturedAds READ isLoadingFeaturedAds NOTIFY featuredAdsChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY searchStateChanged)
    Q_PROPERTY(QString itemType READ itemType NOTIFY filterChanged)
    Q_PROPERTY(QString sortBy READ sortBy NOTIFY filterChanged)
    Q_PROPERTY(QVariantList matchingStores READ matchingStores NOTIFY searchStateChanged)
    Q_PROPERTY(bool isSearching READ isSearching NOTIFY searchStateChanged)
    Q_PROPERTY(int searchPage READ searchPage NOTIFY searchStateChanged)
    Q_PROPERTY(int searchTotalPages READ searchTotalPages NOTIFY searchStateChanged)
    Q_PROPERTY(int searchTotal READ searchTotal NOTIFY searchStateChanged)
    Q_PROPERTY(bool isLoadingMoreSearch READ isLoadingMoreSearch NOTIFY searchStateChanged)
    Q_PROPERTY(bool hasMoreSearch READ hasMoreSearch NOTIFY searchStateChanged)
    // The registered memberships and switch controller (the business menu
    // and the seller slide read its memberships).
    Q_PROPERTY(BusinessController* businessController READ businessController CONSTANT)
public:
    static constexpr int kPageSize = 12;
    static constexpr int kSearchDelayMs = 300;
    static constexpr double kLoadMoreDistance = FeedPaging::kLoadMoreDistance;

    explicit MarketplaceHomeController(QObject* parent = nullptr);
    ~MarketplaceHomeController() override;

    // Signed in: reads the user's values and starts the memberships. Then
    // starts the featured ads, the feed and the categories, in this order.
    // From then on it follows the session: the user's values are read
    // again at every change; a new signed-in session loads the memberships
    // and the listings again (their favourite flags are the user's); an
    // ended one shows a visitor on the marketplace tab.
    void onInit() override;
    void onClose() override;

    // The location the listing requests carry, and where a chosen sort is
    // also stored (the location service's sort). Unset: no location.
    void setLocationSource(std::function<FeedLocation()> source) { m_locationSource = std::move(source); }
    void setLocationSortSink(std::function<void(const QString&)> sink) { m_locationSortSink = std::move(sink); }
    // Tests: the wait after the last keystroke.
    void setSearchDelayMs(int ms) { m_searchTimer.setInterval(ms); }

    BusinessController* businessController() const { return m_businessController; }
    int currentTabIndex() const { return m_currentTabIndex; }
    int viewMode() const { return m_viewMode; }
    QString userName() const { return m_userName; }
    QString userEmail() const { return m_userEmail; }
    QString userAvatarUrl() const { return m_userAvatarUrl; }
    void setUserName(const QString& name);
    void setUserAvatarUrl(const QString& url);
    ListingListModel* publicListingsModel() const { return m_public; }
    ListingListModel* searchResultsModel() const { return m_search; }
    QVariantList publicListings() const { return m_public->listings(); }
    QVariantList searchResults() const { return m_search->listings(); }
    QVariantList sponsoredListings() const { return m_sponsored; }
    QVariantList featuredAds() const { return m_featuredAds; }
    QVariantList globalCategories() const { return m_categories; }
    bool isLoading() const { return m_paging.isLoading; }
    QString feedProblem() const { return m_feedProblem; }
    QString categoriesProblem() const { return m_categoriesProblem; }
    // The words of a failed load of `what` ("Listings"): the backend could
    // not be reached, or its answer could not be read.
    static QString loadProblem(const std::exception& error, const QString& what);
    bool isLoadingMore() const { return m_paging.isLoadingMore; }
    bool hasMore() const { return m_paging.hasMore; }
    int currentPage() const { return m_paging.currentPage; }
    int totalPages() const { return m_paging.totalPages; }
    bool isLoadingFeaturedAds() const { return m_isLoadingFeaturedAds; }
    QString searchQuery() const { return m_searchQuery; }
    QString itemType() const { return m_itemType; }
    QString sortBy() const { return m_sortBy; }
    QVariantList matchingStores() const { return m_matchingStores; }
    bool isSearching() const { return m_isSearching; }
    int searchPage() const { return m_searchPage; }
    int searchTotalPages() const { return m_searchTotalPages; }
    int searchTotal() const { return m_searchTotal; }
    bool isLoadingMoreSearch() const { return m_isLoadingMoreSearch; }
    bool hasMoreSearch() const { return m_hasMoreSearch; }

    QCoro::Task<void> fetchPublicListings();
    QCoro::Task<void> loadMorePublicListings();
    QCoro::Task<void> performSearch(QString query, bool isLoadMore = false);
    QCoro::Task<void> loadMoreSearchResults();
    QCoro::Task<void> fetchFeaturedAds();
    QCoro::Task<void> fetchCategories();
    QCoro::Task<void> toggleFavorite(QString listingId);
    QCoro::Task<void> logout();

    // For QML: the same, started without waiting.
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void retryCategories();
    Q_INVOKABLE void startSearch(const QString& query);
    Q_INVOKABLE void startToggleFavorite(const QString& listingId);
    Q_INVOKABLE void startLogout();
    // The search field's text, on every change: a blank text clears the
    // search at once; any other searches 300 ms after the last change.
    Q_INVOKABLE void searchTextChanged(const QString& text);
    // Stores the given filters (and the sort in the location source), then
    // re-runs the search when a query is set.
    void updateFilter(std::optional<QString> itemType, std::optional<QString> sortBy);
    Q_INVOKABLE void filterItemType(const QString& itemType) { updateFilter(itemType, std::nullopt); }
    Q_INVOKABLE void filterSortBy(const QString& sortBy) { updateFilter(std::nullopt, sortBy); }
    Q_INVOKABLE void setViewMode(int mode);
    Q_INVOKABLE void onTabTapped(int index);
    // The scroll view's position: loads the next feed or search page once
    // the offset is within 300 pixels of the end.
    Q_INVOKABLE void onScroll(double offset, double maxScrollExtent);
    // A change of the shopper's location or its filters: the search when a
    // query is set, else the feed.
    Q_INVOKABLE void rerunListings();

    // Writes a favourite flag into the first record with this "id" of each
    // of the three lists.
    void applyFavorite(const QString& listingId, bool isFavorite);

signals:
    void currentTabIndexChanged();
    void viewModeChanged();
    void userChanged();
    void sponsoredListingsChanged();
    void featuredAdsChanged();
    void globalCategoriesChanged();
    void feedStateChanged();
    void filterChanged();
    void searchStateChanged();

private:
    using Page = FeedPage;
    QCoro::Task<Page> requestPage(QString search, bool forSearch, int page);
    QCoro::Task<std::optional<QVariantList>> requestSponsored();
    bool searching() const { return !m_searchQuery.trimmed().isEmpty(); }
    void readUser();
    void followSession();
    // The backend can be reached again: the categories and the feed that
    // could not be loaded are loaded now (each unless its load runs).
    void reloadWhatFailed();
    std::optional<bool> currentFlag(const QString& listingId) const;

    QPointer<BusinessController> m_businessController;
    ListingListModel* m_public;
    ListingListModel* m_search;
    std::function<FeedLocation()> m_locationSource;
    std::function<void(const QString&)> m_locationSortSink;
    QTimer m_searchTimer;
    QString m_pendingSearch;

    int m_currentTabIndex = 0;
    int m_viewMode = ListingViewMode::Grid;
    QString m_userName, m_userEmail, m_userAvatarUrl;
    // The session the page last saw.
    bool m_signedIn = false;
    quint64 m_session = 0;
    QVariantList m_sponsored, m_featuredAds, m_categories, m_matchingStores;
    QString m_feedProblem, m_categoriesProblem;
    bool m_isLoadingFeaturedAds = false;
    // The last load of each could not be read (a transport failure, an
    // answer without the list), and whether the categories' load runs.
    bool m_categoriesFailed = false;
    bool m_feedFailed = false;
    bool m_loadingCategories = false;
    FeedPaging m_paging;
    QString m_searchQuery;
    QString m_itemType;
    QString m_sortBy = QStringLiteral("distance_asc");
    bool m_isSearching = false;
    int m_searchPage = 1;
    int m_searchTotalPages = 1;
    int m_searchTotal = 0;
    bool m_isLoadingMoreSearch = false;
    bool m_hasMoreSearch = true;

    TaskScope m_tasks;
    // The feed's pages (the first page and the further ones), the search's
    // pages, the ads and the categories: a request's answer is applied only
    // while it is the latest of its list.
    LatestOf m_feedLoads;
    LatestOf m_searches;
    LatestOf m_adsLoads;
    LatestOf m_categoryLoads;
};
