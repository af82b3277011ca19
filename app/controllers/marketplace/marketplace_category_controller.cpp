/*
 * Shows one category's listings: onInit reads the route's id and name, takes the subcategory chips
 * from the home controller's categories and installs the location source, then refresh fetches
 * page 1 through requestPage and mixes in sponsored items. Page 1 fetches and further pages from
 * loadMore share m_pageLoads, so a newer fetch drops any page still under way and only its answer
 * reaches the model and m_paging. Every filter setter refetches at once. Favorite changes made
 * elsewhere reach the shown records through the FavoritesSyncManager subscription. onClose closes
 * m_tasks, so answers arriving afterwards are dropped.
 */
#include "controllers/marketplace/marketplace_category_controller.h"

#include "api/marketplace_api.h"
#include "controllers/common/marketplace_answers.h"
#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "models/ad_mixer.h"
#include "models/listing_record.h"
#include "services/favorites_sync_manager.h"
#include "services/location/user_location_service.h"
#include "storage/session_manager.h"

#include <exception>

using namespace Qt::StringLiterals;
using namespace MarketplaceAnswers;

namespace {
// Menu order is table order. The keys are sent as the feed's sortBy; the labels are only for
// display.
const QList<QPair<QString, QString>>& sortTable()
{
    static const QList<QPair<QString, QString>> table = {
        {u"distance_asc"_s, u"Nearest to Me"_s}, {u"newest"_s, u"Newest"_s},
        {u"price_asc"_s, u"Price: Low to High"_s}, {u"price_desc"_s, u"Price: High to Low"_s},
        {u"popular"_s, u"Popular"_s}};
    return table;
}
} // namespace

MarketplaceCategoryController::MarketplaceCategoryController(QObject* parent)
    : Controller(parent), m_listings(new ListingListModel(this))
{
    // Keeps the flags of the shown listings in step with favorite changes made on other pages.
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) { applyFavorite(id, favorite); });
}

// The given arguments take the place of the navigator's current ones in onInit.
MarketplaceCategoryController::MarketplaceCategoryController(QVariant arguments, QObject* parent)
    : Controller(parent), m_listings(new ListingListModel(this)), m_givenArguments(std::move(arguments))
{
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) { applyFavorite(id, favorite); });
}

// The model is unparented and then deleted on the event loop, not at once with the controller's
// children.
MarketplaceCategoryController::~MarketplaceCategoryController()
{
    m_listings->setParent(nullptr);
    m_listings->deleteLater();
}

// A non-map or an empty map leaves m_validArguments false, so onInit stops before any fetch. A
// missing id becomes an empty id, which makes fetchCategoryItems return at once. A missing name
// becomes "Category".
void MarketplaceCategoryController::readArguments(const QVariant& arguments)
{
    if (arguments.typeId() != QMetaType::QVariantMap)
        return;
    const QVariantMap map = arguments.toMap();
    if (map.isEmpty())
        return;
    m_validArguments = true;
    m_categoryId = ListingRecord::idLike(map.value(u"id"_s)).value_or(QString());
    m_categoryName = ListingRecord::text(map.value(u"name"_s)).value_or(u"Category"_s);
    emit categoryChanged();
}

// The first category whose id matches ends the search, even when it has no "subcategories" key;
// the chips then stay empty. A missing home controller is only logged.
void MarketplaceCategoryController::loadSubcategories()
{
    try {
        auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>();
        if (!home)
            throw std::runtime_error("no marketplace home controller");
        for (const auto& entry : home->globalCategories()) {
            const QVariantMap category = entry.toMap();
            if (ListingRecord::idLike(category.value(u"id"_s)).value_or(QString()) != m_categoryId)
                continue;
            if (category.contains(u"subcategories"_s)) {
                m_subcategories = category.value(u"subcategories"_s).toList();
                emit categoryChanged();
            }
            break;
        }
    } catch (const std::exception& e) {
        debugLog(u"Could not load subcategories: "_s + QString::fromUtf8(e.what()));
    }
}

void MarketplaceCategoryController::onInit()
{
    // Arguments given to the constructor win over the route's.
    readArguments(m_givenArguments ? *m_givenArguments : QVariant(Navigator::instance()->currentArguments()));
    if (!m_validArguments)
        return;
    loadSubcategories();
    // A source set beforehand through setLocationSource is kept, and then no location change
    // triggers a refresh.
    if (!m_locationSource) {
        if (auto* location = ServiceRegistry::instance().find<UserLocationService>()) {
            QPointer<UserLocationService> loc(location);
            // The page's sort is its own: the location's is not read here.
            m_locationSource = [loc]() { return FeedLocation::of(loc.data()); };
            // Latitude and longitude each trigger a refresh, so one move can start two fetches;
            // only the later one is applied.
            connect(location, &UserLocationService::latitudeChanged, this, &MarketplaceCategoryController::refresh);
            connect(location, &UserLocationService::longitudeChanged, this, &MarketplaceCategoryController::refresh);
        }
    }
    refresh();
}

void MarketplaceCategoryController::onClose()
{
    m_tasks.close();
}

QCoro::Task<MarketplaceCategoryController::Page> MarketplaceCategoryController::requestPage(int page)
{
    const FeedLocation location = m_locationSource ? m_locationSource() : FeedLocation{};
    MarketplaceApi::FeedQuery query;
    // A search of only spaces is left out of the query.
    const QString search = m_searchQuery.trimmed();
    if (!search.isEmpty())
        query.search = search;
    query.globalCategoryId = m_categoryId;
    query.globalSubcategoryId = m_selectedSubcategoryId;
    if (!m_selectedItemType.isEmpty())
        query.itemType = m_selectedItemType;
    query.sortBy = m_sortBy;   // the page's own sort, not the home's
    location.placeInto(query);
    query.page = page;
    query.limit = kPageSize;

    const ResultMap answer = co_await MarketplaceApi::getGlobalFeed(std::move(query));
    Page result;
    // The answer's "data" is either an object with "listings" and "pages", or the listings array
    // itself. The page count falls back to the answer's top level. For example,
    // {"status":"success","data":[…],"pages":3} gives the array's listings and 3 pages. counts
    // stays false on any other answer.
    if (isSuccessWithData(answer)) {
        result.counts = true;
        const Json& data = answer.at("data");
        if (data.is_object() && data.contains("listings")) {
            result.listings = toVariant(data.at("listings")).toList();
            result.pages = intMember(data, "pages");
        } else if (data.is_array()) {
            result.listings = toVariant(data).toList();
        }
        if (!result.pages)
            result.pages = intMember(answer, "pages");
    }
    co_return result;
}

QCoro::Task<QVariantList> MarketplaceCategoryController::requestSponsored()
{
    // Any failure yields an empty list, so the organic page is still shown without sponsored
    // items.
    try {
        const ResultMap answer = co_await MarketplaceApi::getSponsoredFeed();
        if (isSuccessWithData(answer))
            co_return dataList(answer);
    } catch (const std::exception& e) {
        debugLog(u"Error fetching sponsored listings: "_s + QString::fromUtf8(e.what()));
    }
    co_return QVariantList();
}

QCoro::Task<void> MarketplaceCategoryController::fetchCategoryItems()
{
    if (m_categoryId.isEmpty())
        co_return;
    // Taking the latest guard supersedes a first page or further page still running. The paging is
    // reset before the request so the view shows loading at once.
    TaskGuard guard = m_tasks.latest(m_pageLoads, SessionBound::Any);
    m_paging.isLoading = true;
    m_paging.isLoadingMore = false;   // a further page under way is dropped
    m_paging.currentPage = 1;
    m_paging.hasMore = false;
    emit stateChanged();

    QVariantList organic;
    bool hasMore = false;
    int totalPages = 1;
    try {
        const Page page = co_await requestPage(1);
        // A superseded fetch leaves the model and m_paging to the newer one.
        if (!guard)
            co_return;
        if (page.counts) {
            organic = page.listings;
            // Pages 3 with 12 listings gives hasMore true. A missing page count (1) or an empty
            // first page gives false.
            totalPages = page.pages.value_or(1);
            hasMore = totalPages > 1 && !organic.isEmpty();
        }
        const QVariantList sponsored = co_await requestSponsored();
        if (!guard)
            co_return;
        // When the answer did not count, the list holds only what the mix makes of the sponsored
        // items.
        m_listings->setListings(AdMixer::mixSponsoredIntoFeed(organic, sponsored));
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching category items: "_s + QString::fromUtf8(e.what()));
        // A failed fetch empties the list rather than keeping the previous filters' listings.
        m_listings->clear();
        hasMore = false;
    }
    m_paging.totalPages = totalPages;
    m_paging.hasMore = hasMore;
    m_paging.isLoading = false;
    emit stateChanged();
}

QCoro::Task<void> MarketplaceCategoryController::loadMore()
{
    // Runs only once page 1 has finished and announced more pages, and only when no further page
    // is under way.
    if (m_paging.isLoading || m_paging.isLoadingMore || !m_paging.hasMore || m_categoryId.isEmpty())
        co_return;
    // No first page runs now; one started meanwhile drops this page.
    TaskGuard guard = m_tasks.latest(m_pageLoads, SessionBound::Any);
    // This page's requesters, the shared paging state and the model go to loadFurtherPage, which
    // takes its requests through the two lambdas and announces its state through stateChanged.
    auto load = loadFurtherPage(
        guard, m_paging, m_listings, [this](int page) { return requestPage(page); },
        [this] { return requestSponsored(); }, [this] { emit stateChanged(); },
        u"Error loading more category items: "_s);
    co_await std::move(load);
}

void MarketplaceCategoryController::refresh()
{
    startDetached(fetchCategoryItems(), u"MarketplaceCategoryController"_s);
}

void MarketplaceCategoryController::selectSubcategory(const QString& id)
{
    // Choosing the selected id again clears the selection. For example, with "7" selected,
    // selectSubcategory("7") leaves none, and selectSubcategory("") always leaves none.
    const std::optional<QString> chosen = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    m_selectedSubcategoryId = chosen == m_selectedSubcategoryId ? std::nullopt : chosen;
    emit filterChanged();
    refresh();
}

// Every setter refetches even when the value is unchanged. Each search keystroke starts a fetch,
// and the latest one wins.
void MarketplaceCategoryController::selectItemType(const QString& type)
{
    m_selectedItemType = type;
    emit filterChanged();
    refresh();
}

void MarketplaceCategoryController::selectSortBy(const QString& key)
{
    m_sortBy = key;
    emit filterChanged();
    refresh();
}

void MarketplaceCategoryController::setSearchQuery(const QString& text)
{
    m_searchQuery = text;
    emit filterChanged();
    refresh();
}

QVariantList MarketplaceCategoryController::sortOptions() const
{
    QVariantList out;
    for (const auto& [key, label] : sortTable())
        out.append(QVariantMap{{u"key"_s, key}, {u"label"_s, label}});
    return out;
}

QString MarketplaceCategoryController::sortLabel(const QString& key) const
{
    for (const auto& [k, label] : sortTable()) {
        if (k == key)
            return label;
    }
    // An unknown key is shown as the key itself.
    return key;
}

QCoro::Task<void> MarketplaceCategoryController::toggleFavorite(QString listingId)
{
    auto toggle = MarketplaceAnswers::toggleShownFavorite(m_listings->listings(), std::move(listingId), u"MarketplaceCategoryController error: "_s);
    co_await std::move(toggle);
}

void MarketplaceCategoryController::startToggleFavorite(const QString& listingId)
{
    startDetached(toggleFavorite(listingId), u"MarketplaceCategoryController"_s);
}

void MarketplaceCategoryController::applyFavorite(const QString& listingId, bool isFavorite)
{
    // Every occurrence: a listing can stand on several pages.
    const QVariantList items = m_listings->listings();
    for (int i = 0; i < items.size(); ++i) {
        QVariantMap record = items.at(i).toMap();
        // Records already in the wanted state are skipped, so only changed rows are replaced in
        // the model.
        if (ListingRecord::favoriteId(record) != listingId || ListingRecord::isFavorite(record) == isFavorite)
            continue;
        record.insert(u"is_favorite"_s, isFavorite);
        m_listings->replaceAt(i, record);
    }
}
