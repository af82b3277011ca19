/*
 * Backs the marketplace home page: it loads the paged feed with sponsored listings mixed in, the
 * featured ads and the global categories, and runs paged searches of stores and listings. Each
 * load takes a guard from m_tasks.latest with its own LatestOf and checks it after every co_await,
 * so a superseded load, or one still running after onClose, writes nothing. onInit starts the
 * first loads and connects session, backend and connectivity signals, which lead to followSession
 * and reloadWhatFailed. Typed text waits in m_searchTimer before reaching performSearch through
 * startSearch, and onScroll asks for further pages of whichever list is shown. Favourite changes
 * from FavoritesSyncManager are written into the public, sponsored and search lists by
 * applyFavorite.
 */
#include "controllers/marketplace/marketplace_home_controller.h"

#include "services/location/user_location_service.h"

#include "controllers/common/marketplace_answers.h"

#include "api/api_client.h"
#include "api/auth_api.h"
#include "api/marketplace_api.h"
#include "controllers/common/business_controller.h"
#include "core/service_registry.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/toast_helper.h"
#include "models/ad_mixer.h"
#include "services/favorites_sync_manager.h"
#include "services/platform/connectivity.h"
#include "storage/session_manager.h"

#include <exception>

using namespace Qt::StringLiterals;

using MarketplaceAnswers::dataList;
using MarketplaceAnswers::intMember;
using MarketplaceAnswers::isSuccessWithData;

namespace {
QString errorText(const std::exception& e)
{
    // The exception's what() text is read as UTF-8 for the debug log.
    return QString::fromUtf8(e.what());
}

// The lists are the same whoever is signed in.
constexpr SessionBound kPublic = SessionBound::Any;

// The sponsored listings, none when they could not be had.
QCoro::Task<QVariantList> sponsoredOrNone(QCoro::Task<std::optional<QVariantList>> sponsored)
{
    // A nullopt, meaning a thrown error or an answer without data, becomes an empty list, so
    // loadFurtherPage always receives a plain list.
    co_return (co_await std::move(sponsored)).value_or(QVariantList());
}
} // namespace

FeedLocation FeedLocation::of(const UserLocationService* location)
{
    // A null service gives the default value: no coordinates or radius, and empty names and sort,
    // so placeInto sends no position and no place.
    FeedLocation out;
    if (!location)
        return out;
    out.latitude = location->latitude();
    out.longitude = location->longitude();
    // A missing country, state or city becomes an empty string, which placeInto leaves out of the
    // query.
    out.country = location->country().value_or(QString());
    out.state = location->state().value_or(QString());
    out.city = location->city().value_or(QString());
    out.radiusKm = location->radiusKm();
    out.sortBy = location->sortBy();
    return out;
}

MarketplaceHomeController::MarketplaceHomeController(QObject* parent)
    : Controller(parent), m_public(new ListingListModel(this)), m_search(new ListingListModel(this))
{
    // Single-shot, and restarted by every keystroke, so a search starts only once the text has
    // been still for the whole interval.
    m_searchTimer.setSingleShot(true);
    m_searchTimer.setInterval(kSearchDelayMs);
    // The text is read when the timer fires, so the search uses the latest keystroke and not the
    // one that started the timer.
    connect(&m_searchTimer, &QTimer::timeout, this, [this] { startSearch(m_pendingSearch); });
    // The one registered with this route (or kept by an earlier page).
    m_businessController = ServiceRegistry::instance().findOrPut<BusinessController>([] { return new BusinessController(); });
    // A favourite toggled on any page reaches this page's lists through applyFavorite.
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) { applyFavorite(id, favorite); });
}

MarketplaceHomeController::~MarketplaceHomeController()
{
    // The page's grids may still show the two lists while the route's
    // controllers are removed before its items go: they are deleted once
    // the current event has been handled.
    for (ListingListModel* model : {m_public, m_search}) {
        // Detaching the models keeps them from being deleted together with this controller's
        // children; deleteLater frees them after the current event.
        model->setParent(nullptr);
        model->deleteLater();
    }
}

void MarketplaceHomeController::onInit()
{
    // The session seen at start lets followSession tell a new session from a repeated notification
    // about the same one.
    m_signedIn = SessionManager::isLoggedIn();
    m_session = SessionManager::sessionGeneration();
    readUser();
    if (m_signedIn && m_businessController)
        startDetached(m_businessController->fetchMemberships(), u"BusinessController"_s);
    startDetached(fetchFeaturedAds(), u"MarketplaceHomeController"_s);
    startDetached(fetchPublicListings(), u"MarketplaceHomeController"_s);
    startDetached(fetchCategories(), u"MarketplaceHomeController"_s);
    // The page follows the session while it lives: a sign-in from a page
    // above it (checkout's "sign in and come back") or a profile change
    // shows at once.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &MarketplaceHomeController::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &MarketplaceHomeController::followSession);
    // A start without the backend: what failed loads once it answers again
    // (or the connectivity monitor reports a connection).
    connect(ApiClient::events(), &ApiClientEvents::backendAnswered, this, &MarketplaceHomeController::reloadWhatFailed);
    // Only a change that leaves the device online retries; going offline does nothing.
    connect(Connectivity::instance(), &Connectivity::changed, this, [this](const QStringList& kinds) {
        if (Connectivity::isOnline(kinds))
            reloadWhatFailed();
    });
}

void MarketplaceHomeController::reloadWhatFailed()
{
    // Each list is retried only if its last load failed and no load of it is running, so repeated
    // signals do not stack requests.
    if (m_categoriesFailed && !m_loadingCategories)
        startDetached(fetchCategories(), u"MarketplaceHomeController"_s);
    if (m_feedFailed && !m_paging.isLoading)
        startDetached(fetchPublicListings(), u"MarketplaceHomeController"_s);
}

void MarketplaceHomeController::readUser()
{
    const bool signedIn = SessionManager::isLoggedIn();
    // When signed out, all three values are empty strings, so a sign-out clears the shown user.
    const QString name = signedIn ? SessionManager::getUserName() : QString();
    const QString email = signedIn ? SessionManager::getUserEmail() : QString();
    const QString avatar = signedIn ? SessionManager::getUserAvatarUrl() : QString();
    // userChanged is emitted only when some value differs, so notifications that change nothing
    // stay silent.
    if (name == m_userName && email == m_userEmail && avatar == m_userAvatarUrl)
        return;
    m_userName = name;
    m_userEmail = email;
    m_userAvatarUrl = avatar;
    emit userChanged();
}

void MarketplaceHomeController::followSession()
{
    readUser();
    const bool signedIn = SessionManager::isLoggedIn();
    const quint64 session = SessionManager::sessionGeneration();
    // A new session is any signed-in state that follows a signed-out one, or a changed generation
    // while signed in. Example: seen signed in at generation 3, now signed in at generation 4: a
    // new session.
    const bool newSession = signedIn && (!m_signedIn || session != m_session);
    const bool ended = !signedIn && m_signedIn;
    // The seen state is stored before the early returns, so the next notification compares against
    // this one.
    m_signedIn = signedIn;
    m_session = session;
    if (!newSession && !ended)
        return;
    // The account tabs are a signed-in user's only.
    if (ended && m_currentTabIndex != 0) {
        // Tab 0 is the only tab left to a visitor.
        m_currentTabIndex = 0;
        emit currentTabIndexChanged();
    }
    // An ended session replaces every page with a new home; until then
    // this one shows a visitor. A new session's memberships and favourite
    // flags are the user's.
    if (!newSession)
        return;
    if (m_businessController)
        startDetached(m_businessController->fetchMemberships(), u"BusinessController"_s);
    // The lists are requested again, so their favourite flags are the new user's.
    rerunListings();
}

void MarketplaceHomeController::onClose()
{
    // Stopping the timer keeps a waiting search from starting after close. Closing m_tasks turns
    // every running load's guard false.
    m_searchTimer.stop();
    m_tasks.close();
}

void MarketplaceHomeController::setUserName(const QString& name)
{
    if (name == m_userName)
        return;
    m_userName = name;
    emit userChanged();
}

void MarketplaceHomeController::setUserAvatarUrl(const QString& url)
{
    if (url == m_userAvatarUrl)
        return;
    m_userAvatarUrl = url;
    emit userChanged();
}

QCoro::Task<MarketplaceHomeController::Page> MarketplaceHomeController::requestPage(QString search, bool forSearch, int page)
{
    // Without a location source, no position or place is sent.
    const FeedLocation location = m_locationSource ? m_locationSource() : FeedLocation{};
    MarketplaceApi::FeedQuery query;
    if (!search.isEmpty())
        query.search = search;
    if (!m_itemType.isEmpty())
        query.itemType = m_itemType;
    // The location's sort overrides m_sortBy only for the feed; a search always uses m_sortBy.
    query.sortBy = !forSearch && !location.sortBy.isEmpty() ? location.sortBy : m_sortBy;
    location.placeInto(query);
    query.page = page;
    query.limit = kPageSize;

    // A thrown error is not caught here; each caller handles it and checks its own guard.
    const ResultMap answer = co_await MarketplaceApi::getGlobalFeed(std::move(query));
    Page result;
    // Listings, pages and total are filled only for a successful answer with data. Pages and total
    // stay optional, and the callers pick their defaults.
    result.counts = isSuccessWithData(answer);
    if (result.counts) {
        result.listings = dataList(answer);
        result.pages = intMember(answer, "pages");
        result.total = intMember(answer, "total");
    }
    co_return result;
}

QCoro::Task<std::optional<QVariantList>> MarketplaceHomeController::requestSponsored()
{
    try {
        // Any thrown std::exception or answer without data ends in nullopt after logging, so the
        // feed still loads without sponsored items.
        const ResultMap answer = co_await MarketplaceApi::getSponsoredFeed();
        if (isSuccessWithData(answer))
            co_return dataList(answer);
    } catch (const std::exception& e) {
        debugLog(u"Error fetching sponsored listings: "_s + errorText(e));
    }
    co_return std::nullopt;
}

QCoro::Task<void> MarketplaceHomeController::fetchPublicListings()
{
    // The first page and further pages share m_feedLoads, so starting this load drops any page
    // load still under way.
    TaskGuard guard = m_tasks.latest(m_feedLoads, kPublic);
    m_paging.isLoading = true;
    m_paging.isLoadingMore = false;   // a further page still under way is dropped
    m_paging.currentPage = 1;
    m_paging.hasMore = true;
    emit feedStateChanged();

    QVariantList organic;
    bool hasMore = true;
    // Starts from the previous count, so a failed load keeps the old total.
    int totalPages = m_paging.totalPages;
    // Stays true for a thrown error and for an answer without data; only a counted page clears it.
    bool failed = true;
    QString problem;
    try {
        const Page page = co_await requestPage(m_searchQuery, false, 1);
        if (!guard)
            co_return;
        if (page.counts) {
            failed = false;
            organic = page.listings;
            totalPages = page.pages.value_or(1);
            // Example: pages 3 with 12 listings keeps hasMore; pages 1, a missing pages value
            // (taken as 1), or an empty first page ends paging.
            if (1 >= totalPages || organic.isEmpty())
                hasMore = false;
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching public listings: "_s + errorText(e));
        // Only a thrown error sets the wording. An answer without data marks the feed failed but
        // leaves feedProblem empty.
        problem = loadProblem(e, u"Listings"_s);
    }
    // Recorded before the sponsored request, so the retry flag reflects only the feed's own
    // answer.
    m_feedFailed = failed;

    // Sponsored items are requested even when the feed failed, and replace the held list every
    // time.
    const auto sponsored = co_await requestSponsored();
    if (!guard)
        co_return;
    m_sponsored = sponsored.value_or(QVariantList());
    emit sponsoredListingsChanged();

    m_paging.totalPages = totalPages;
    m_paging.hasMore = hasMore;
    m_paging.isLoading = false;
    m_feedProblem = problem;
    // The mixed list replaces the model's rows, and the page is reset to 1 above.
    m_public->setListings(AdMixer::mixSponsoredIntoFeed(organic, m_sponsored));
    emit feedStateChanged();
}

QCoro::Task<void> MarketplaceHomeController::loadMorePublicListings()
{
    // Nothing starts while a further page or the first page loads, or once the last page has come.
    if (m_paging.isLoadingMore || m_paging.isLoading || !m_paging.hasMore)
        co_return;
    // No first page runs now; one started meanwhile drops this page.
    TaskGuard guard = m_tasks.latest(m_feedLoads, kPublic);
    // Further pages use the same query as the first page, and fresh sponsored items come with each
    // page.
    auto load = loadFurtherPage(
        guard, m_paging, m_public, [this](int page) { return requestPage(m_searchQuery, false, page); },
        [this] { return sponsoredOrNone(requestSponsored()); },
        [this] { emit feedStateChanged(); }, u"Error loading more public listings: "_s);
    co_await std::move(load);
}

QCoro::Task<void> MarketplaceHomeController::performSearch(QString query, bool isLoadMore)
{
    // The query is stored first, even when blank, so searching() turns false and the feed shows
    // again.
    m_searchQuery = query;
    if (query.trimmed().isEmpty()) {
        m_tasks.supersede(m_searches);   // any search under way is dropped
        m_matchingStores.clear();
        m_search->clear();
        m_searchTotal = 0;
        m_searchPage = 1;
        m_searchTotalPages = 1;
        m_hasMoreSearch = true;
        m_isSearching = false;
        m_isLoadingMoreSearch = false;
        emit searchStateChanged();
        co_return;
    }

    if (isLoadMore && (m_isLoadingMoreSearch || !m_hasMoreSearch || m_isSearching)) {
        // A further page only follows a first page that has come in.
        emit searchStateChanged();
        co_return;
    }
    // A new search drops the one under way; a further page is dropped by a
    // new search started meanwhile.
    TaskGuard guard = m_tasks.latest(m_searches, kPublic);
    if (isLoadMore) {
        m_isLoadingMoreSearch = true;
        // The page number advances before the request. A failed page keeps it advanced, but
        // hasMoreSearch turning false stops further loads.
        ++m_searchPage;
        emit searchStateChanged();
    } else {
        m_isSearching = true;
        m_isLoadingMoreSearch = false;
        m_searchPage = 1;
        m_hasMoreSearch = true;
        m_search->clear();
        emit searchStateChanged();
        QVariantList stores;
        try {
            // Stores are searched only for a first page. Their failure leaves the store list empty
            // and the listing search still runs.
            const ResultMap answer = co_await MarketplaceApi::searchBusinesses(query);
            if (!guard)
                co_return;
            if (isSuccessWithData(answer))
                stores = dataList(answer);
        } catch (const std::exception& e) {
            if (!guard)
                co_return;
            debugLog(u"Error searching businesses: "_s + errorText(e));
        }
        m_matchingStores = stores;
        emit searchStateChanged();
    }

    // Copied so later changes to m_searchPage do not alter the page that is processed.
    const int pageNumber = m_searchPage;
    try {
        const Page page = co_await requestPage(query, true, pageNumber);
        if (!guard)
            co_return;
        // Each search page gets its own sponsored request, mixed into that page alone.
        const auto sponsored = co_await requestSponsored();
        if (!guard)
            co_return;
        if (!page.counts) {
            if (!isLoadMore)
                m_search->clear();
            m_hasMoreSearch = false;
        } else {
            // With no total in the answer, the count of this page's listings stands in.
            m_searchTotal = page.total.value_or(int(page.listings.size()));
            m_searchTotalPages = page.pages.value_or(1);
            // Example: page 2 of 2, or any empty page, ends the search's paging.
            if (pageNumber >= m_searchTotalPages || page.listings.isEmpty())
                m_hasMoreSearch = false;
            const QVariantList mixed = AdMixer::mixSponsoredIntoFeed(page.listings, sponsored.value_or(QVariantList()));
            // A further page adds rows, and a first page replaces them.
            if (isLoadMore)
                m_search->append(mixed);
            else
                m_search->setListings(mixed);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error searching listings: "_s + errorText(e));
        if (!isLoadMore)
            m_search->clear();
        m_hasMoreSearch = false;
    }
    // Both flags are cleared whichever kind of load ran, since only one of them was set.
    m_isSearching = false;
    m_isLoadingMoreSearch = false;
    emit searchStateChanged();
}

QCoro::Task<void> MarketplaceHomeController::loadMoreSearchResults()
{
    // A blank query has no pages to follow.
    if (m_searchQuery.trimmed().isEmpty())
        co_return;
    co_await performSearch(m_searchQuery, true);
}

QCoro::Task<void> MarketplaceHomeController::fetchFeaturedAds()
{
    TaskGuard guard = m_tasks.latest(m_adsLoads, kPublic);
    m_isLoadingFeaturedAds = true;
    emit featuredAdsChanged();
    QVariantList ads;
    try {
        const ResultMap answer = co_await MarketplaceApi::getFeaturedAds();
        if (!guard)
            co_return;
        if (isSuccessWithData(answer))
            ads = dataList(answer);
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching featured ads: "_s + errorText(e));
    }
    // A failed load clears the ads shown before.
    m_featuredAds = ads;
    m_isLoadingFeaturedAds = false;
    emit featuredAdsChanged();
}

QCoro::Task<void> MarketplaceHomeController::fetchCategories()
{
    TaskGuard guard = m_tasks.latest(m_categoryLoads, kPublic);
    m_loadingCategories = true;
    bool failed = true;
    try {
        const ResultMap answer = co_await MarketplaceApi::getGlobalCategories();
        if (!guard)
            co_return;
        // An answer without data keeps the held categories and emits nothing; it only marks the
        // load as failed.
        if (isSuccessWithData(answer)) {
            failed = false;
            m_categories = dataList(answer);
            m_categoriesProblem.clear();
            emit globalCategoriesChanged();
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching categories: "_s + errorText(e));
        // The categories held stay; only an empty strip says why.
        m_categoriesProblem = loadProblem(e, u"Categories"_s);
        emit globalCategoriesChanged();
    }
    m_loadingCategories = false;
    // A failure leaves m_categoriesFailed set, and reloadWhatFailed acts on it.
    m_categoriesFailed = failed;
}

QString MarketplaceHomeController::loadProblem(const std::exception& error, const QString& what)
{
    const auto* api = dynamic_cast<const ApiError*>(&error);
    // A failure that is not an ApiError counts as a connection failure, like a transport error.
    // Other API errors give, for example, "Categories could not be loaded."
    if (!api || api->kind() == ApiError::Transport)
        return u"Can't connect to Vendrova. Check your connection."_s;
    return what + u" could not be loaded."_s;
}

void MarketplaceHomeController::retryCategories()
{
    startDetached(fetchCategories(), u"MarketplaceHomeController"_s);
}

std::optional<bool> MarketplaceHomeController::currentFlag(const QString& listingId) const
{
    // The lists are searched as public feed, sponsored, then search results; the first list
    // holding the listing decides.
    for (const QVariantList& list : {m_public->listings(), m_sponsored, m_search->listings()}) {
        if (const auto flag = MarketplaceAnswers::flagAmong(list, listingId))
            return flag;
    }
    return std::nullopt;
}

QCoro::Task<void> MarketplaceHomeController::toggleFavorite(QString listingId)
{
    // A visitor gets a toast and no request is made.
    if (!SessionManager::isLoggedIn()) {
        ToastHelper::show(MessageKind::Plain, u"Authentication Required"_s,
                          u"Please login to save items to your favorites."_s);
        co_return;
    }
    // A listing not found in any list counts as not a favourite, so the toggle marks it as one.
    const bool old = currentFlag(listingId).value_or(false);
    auto toggle = MarketplaceAnswers::toggleFavoriteEverywhere(listingId, old, u"MarketplaceHomeController error: "_s);
    co_await std::move(toggle);
}

QCoro::Task<void> MarketplaceHomeController::logout()
{
    // A plain task of the scope, not the latest of a list, so it is never dropped by another load.
    TaskGuard guard = m_tasks.start();
    try {
        co_await AuthApi::logout();
    } catch (const std::exception& e) {
        debugLog(u"Logout API error: "_s + errorText(e));
    }
    // The sign-out completes even when the page has gone meanwhile, but
    // never ends a session other than the one it was asked in (signed out
    // already, and perhaps another user signed in since).
    if (!guard.sameSession())
        co_return;
    SessionManager::clearSession();
    // Every page is replaced by a fresh home route.
    Navigator::instance()->replaceAll(u"/marketplace-home"_s);
}

void MarketplaceHomeController::refresh()
{
    startDetached(fetchPublicListings(), u"MarketplaceHomeController"_s);
}

void MarketplaceHomeController::startSearch(const QString& query)
{
    // Stopping the timer keeps a direct call from being followed by the same text's debounced run.
    m_searchTimer.stop();
    startDetached(performSearch(query), u"MarketplaceHomeController"_s);
}

void MarketplaceHomeController::startToggleFavorite(const QString& listingId)
{
    startDetached(toggleFavorite(listingId), u"MarketplaceHomeController"_s);
}

void MarketplaceHomeController::startLogout()
{
    startDetached(logout(), u"MarketplaceHomeController"_s);
}

void MarketplaceHomeController::searchTextChanged(const QString& text)
{
    m_pendingSearch = text;
    if (text.trimmed().isEmpty()) {
        // A blank text searches at once, and startSearch stops any waiting timer.
        startSearch(text);
        return;
    }
    m_searchTimer.start();
}

void MarketplaceHomeController::updateFilter(std::optional<QString> itemType, std::optional<QString> sortBy)
{
    // Each changed value emits filterChanged, so one call can emit it twice.
    if (itemType && *itemType != m_itemType) {
        m_itemType = *itemType;
        emit filterChanged();
    }
    if (sortBy) {
        if (*sortBy != m_sortBy) {
            m_sortBy = *sortBy;
            emit filterChanged();
        }
        // The sink receives the chosen sort even when it equals the current one.
        if (m_locationSortSink)
            m_locationSortSink(*sortBy);
    }
    // Only an active search is re-run here; the feed is not requested again.
    if (searching())
        startSearch(m_searchQuery);
}

void MarketplaceHomeController::setViewMode(int mode)
{
    // Modes outside Grid through List are ignored, and a valid mode emits even when unchanged.
    if (mode < ListingViewMode::Grid || mode > ListingViewMode::List)
        return;
    m_viewMode = mode;
    emit viewModeChanged();
}

void MarketplaceHomeController::onTabTapped(int index)
{
    if (index == m_currentTabIndex)
        return;
    m_currentTabIndex = index;
    emit currentTabIndexChanged();
}

void MarketplaceHomeController::onScroll(double offset, double maxScrollExtent)
{
    // Example with a 300-pixel distance: max 1000 and offset 700 passes, since 700 is not below
    // 1000 minus 300; offset 699 returns.
    if (offset < maxScrollExtent - kLoadMoreDistance)
        return;
    if (searching()) {
        // The same conditions that performSearch checks, tested first so no task is started only
        // to return.
        if (m_hasMoreSearch && !m_isLoadingMoreSearch && !m_isSearching)
            startDetached(loadMoreSearchResults(), u"MarketplaceHomeController"_s);
    } else if (m_paging.wantsMore(offset, maxScrollExtent)) {
        startDetached(loadMorePublicListings(), u"MarketplaceHomeController"_s);
    }
}

void MarketplaceHomeController::rerunListings()
{
    if (searching())
        startSearch(m_searchQuery);
    else
        refresh();
}

void MarketplaceHomeController::applyFavorite(const QString& listingId, bool isFavorite)
{
    // Every occurrence changes: a listing can stand on several feed pages.
    const auto update = [&](ListingListModel* model) {
        const QVariantList items = model->listings();
        for (int i = 0; i < items.size(); ++i) {
            QVariantMap record = items.at(i).toMap();
            if (ListingRecord::favoriteId(record) != listingId || ListingRecord::isFavorite(record) == isFavorite)
                continue;
            record.insert(u"is_favorite"_s, isFavorite);
            model->replaceAt(i, record);
        }
    };
    update(m_public);
    bool sponsoredChanged = false;
    // The sponsored list is edited in place and signalled once, only if any entry changed.
    for (auto& entry : m_sponsored) {
        QVariantMap record = entry.toMap();
        if (ListingRecord::favoriteId(record) != listingId || ListingRecord::isFavorite(record) == isFavorite)
            continue;
        record.insert(u"is_favorite"_s, isFavorite);
        entry = record;
        sponsoredChanged = true;
    }
    if (sponsoredChanged)
        emit sponsoredListingsChanged();
    update(m_search);
}
