/*
 * Drives a business's storefront page. It resolves the business key from the navigation arguments,
 * loads the business, its category chips and paged listings into m_loaded, and filters them by the
 * chosen category and subcategory into the list model. Loads and load-more share the m_pageLoads
 * guard slot, so a newer load ends an older one. m_paging.isLoading together with m_reloadPending
 * queues a reload that is asked for during a load. The header map is cached in m_header and
 * rebuilt after each first page. Favourite changes from FavoritesSyncManager are written into both
 * m_loaded and the shown model rows.
 */
#include "controllers/marketplace/business_storefront_controller.h"

#include "api/marketplace_api.h"
#include "constants/installation_settings.h"
#include "controllers/common/marketplace_answers.h"
#include "core/async.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "core/navigator.h"
#include "helpers/web_link.h"
#include "services/favorites_sync_manager.h"
#include "services/platform/url_launcher.h"
#include "storage/session_manager.h"

#include <algorithm>
#include <exception>

using namespace Qt::StringLiterals;
using namespace MarketplaceAnswers;

namespace {
QString textOf(const QVariantMap& map, const QString& key)
{
    // Values that idLike cannot read as an id become empty text, which the filters treat as "no
    // id".
    return ListingRecord::idLike(map.value(key)).value_or(QString());
}

// A rating with at least one digit after the point and every digit kept.
QString ratingText(double value)
{
    // Fifteen significant digits keep the stored rating intact. A whole number gains ".0", so 4
    // becomes "4.0" while 4.25 stays "4.25"; an exponent form such as "1e+20" is left untouched.
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'.') && !text.contains(u'e'))
        text += u".0"_s;
    return text;
}
} // namespace

BusinessStorefrontController::BusinessStorefrontController(QObject* parent)
    : Controller(parent), m_listings(new ListingListModel(this))
{
    // The subscription keeps m_loaded and the model in step with favourite changes made anywhere
    // else.
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) { applyFavorite(id, favorite); });
}

BusinessStorefrontController::BusinessStorefrontController(QString slug, QObject* parent)
    : Controller(parent), m_slug(std::move(slug)), m_slugGiven(true), m_listings(new ListingListModel(this))
{
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) { applyFavorite(id, favorite); });
}

BusinessStorefrontController::~BusinessStorefrontController()
{
    // The model is taken out of the controller's children and deleted later through the event
    // loop, instead of together with the controller.
    m_listings->setParent(nullptr);
    m_listings->deleteLater();
}

QString BusinessStorefrontController::storefrontKey(const QVariant& arguments)
{
    // With no arguments at all, the fixed key "b-1" is used.
    if (!arguments.isValid() || arguments.isNull())
        return u"b-1"_s;
    QVariantMap map;
    if (arguments.typeId() == QMetaType::QVariantMap)
        map = arguments.toMap();
    else if (arguments.typeId() == QMetaType::QVariantHash) {
        const QVariantHash hash = arguments.toHash();
        for (auto it = hash.begin(); it != hash.end(); ++it)
            map.insert(it.key(), it.value());
    } else
        map.insert(u"slug"_s, arguments.toString());
    if (map.isEmpty())
        return u"b-1"_s;
    // The first non-empty value among slug, subdomain and business_id wins, then id, then "b-1".
    // For example, {subdomain: "acme", id: 7} gives "acme".
    for (const QString& key : {u"slug"_s, u"subdomain"_s, u"business_id"_s}) {
        const QString value = textOf(map, key);
        if (!value.isEmpty())
            return value;
    }
    const QString id = textOf(map, u"id"_s);
    return id.isEmpty() ? u"b-1"_s : id;
}

void BusinessStorefrontController::onInit()
{
    if (!m_slugGiven)
        m_slug = storefrontKey(Navigator::instance()->currentArguments());
    startLoad();
}

void BusinessStorefrontController::onClose()
{
    // Closing the tasks makes every outstanding guard stop holding, so late answers change
    // nothing.
    m_tasks.close();
}

void BusinessStorefrontController::startLoad()
{
    startDetached(fetchStorefrontDetails(), u"BusinessStorefrontController"_s);
}

void BusinessStorefrontController::retry()
{
    // A retry is ignored after close or while a load is running.
    if (m_tasks.isClosed() || m_paging.isLoading)
        return;
    startLoad();
}

QCoro::Task<BusinessStorefrontController::Page> BusinessStorefrontController::requestPage(int page)
{
    const ResultMap answer = co_await MarketplaceApi::getStorefrontDetails(m_slug, page);
    Page result;
    const auto business = answer.find("business");
    // A page counts as loaded only when the answer succeeds and carries a business object;
    // anything else returns ok == false.
    if (!isSuccess(answer) || business == answer.end() || !business->is_object())
        co_return result;
    result.ok = true;
    result.business = toVariant(*business).toMap();
    const auto categories = answer.find("categories");
    if (categories != answer.end() && categories->is_array()) {
        result.categories = toVariant(*categories).toList();
        // Listings nested under each category are gathered in category order.
        for (const auto& entry : *result.categories) {
            const QVariant listings = entry.toMap().value(u"listings"_s);
            if (listings.typeId() == QMetaType::QVariantList)
                result.listings.append(listings.toList());
        }
    }
    const auto listings = answer.find("listings");
    if (listings != answer.end() && listings->is_array())
        result.listings = toVariant(*listings).toList();
    // "pages" is preferred and "total_pages" is the fallback. When both are missing, page size
    // decides whether there are more pages.
    result.pages = intMember(answer, "pages");
    if (!result.pages)
        result.pages = intMember(answer, "total_pages");
    co_return result;
}

QCoro::Task<void> BusinessStorefrontController::fetchStorefrontDetails()
{
    // A second call during a load only marks a reload, which starts once the current load ends.
    if (m_paging.isLoading) {
        // A chip pressed during a load: reload once it is over.
        m_reloadPending = true;
        co_return;
    }
    // A later latest() on m_pageLoads, whether another load or a load-more, ends this guard, and
    // the checks after each await then return.
    TaskGuard guard = m_tasks.latest(m_pageLoads, SessionBound::Any);
    // A reload brings back as many pages as were loaded, so the filter
    // still covers all of them.
    const int pagesWanted = std::max(1, m_paging.currentPage);
    m_reloadPending = false;
    m_paging.isLoading = true;
    m_paging.isLoadingMore = false;
    // Old chips are cleared only while no business is held; a reload keeps the current chips until
    // page 1 arrives.
    if (!m_business) {
        m_categories.clear();
        emit businessChanged();
    }
    emit stateChanged();
    QVariantList loaded;
    int pagesLoaded = 0;
    bool hasMore = false;
    bool ok = false;
    try {
        for (int number = 1; number <= pagesWanted; ++number) {
            const Page page = co_await requestPage(number);
            if (!guard)
                co_return;
            // A failed page stops the loop. If page 1 fails, ok stays false.
            if (!page.ok)
                break;
            if (number == 1) {
                ok = true;
                m_business = page.business;
                // A new business resets the cached header so that header() rebuilds it from the
                // new data.
                m_header.reset();
                if (page.categories)
                    m_categories = *page.categories;
                emit businessChanged();
            }
            loaded.append(page.listings);
            pagesLoaded = number;
            // With a known page count, more exist while number < pages; for example, page 2 of 3
            // gives true. Without a count, a full page of kPageSize listings suggests that more
            // may follow.
            hasMore = page.pages ? number < *page.pages : page.listings.size() >= kPageSize;
            if (!hasMore)
                break;
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching storefront details: "_s + QString::fromUtf8(e.what()));
    }
    // The loaded pages are kept when page 1 succeeded, or when there was no business to fall back
    // on; the latter is the first load, with nothing loaded.
    if (ok || !m_business) {
        m_loaded = loaded;
        m_paging.currentPage = std::max(1, pagesLoaded);
        m_paging.hasMore = hasMore;
    } else {
        // A failed reload: the header and chips stay, the list empties.
        m_loaded.clear();
        m_paging.currentPage = 1;
        m_paging.hasMore = false;
    }
    applyFilter();
    // isLoading is cleared before the pending reload starts. Otherwise the new fetch would only
    // mark itself pending again.
    m_paging.isLoading = false;
    emit stateChanged();
    if (m_reloadPending)
        startLoad();
}

QCoro::Task<void> BusinessStorefrontController::loadMore()
{
    // Loading more waits for any load to end, needs more pages and needs a business to already be
    // shown.
    if (m_paging.isLoading || m_paging.isLoadingMore || !m_paging.hasMore || !m_business)
        co_return;
    // No reload runs now; one started meanwhile drops this page.
    TaskGuard guard = m_tasks.latest(m_pageLoads, SessionBound::Any);
    m_paging.isLoadingMore = true;
    emit stateChanged();
    const int next = m_paging.currentPage + 1;
    try {
        const Page page = co_await requestPage(next);
        if (!guard)
            co_return;
        // A failed or empty page ends paging and leaves currentPage unchanged.
        if (!page.ok || page.listings.isEmpty()) {
            m_paging.hasMore = false;
        } else {
            m_paging.currentPage = next;
            m_loaded.append(page.listings);
            m_paging.hasMore = page.pages ? next < *page.pages : page.listings.size() >= kPageSize;
            applyFilter();
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching storefront details: "_s + QString::fromUtf8(e.what()));
        // After an error no further pages are requested until the next full load.
        m_paging.hasMore = false;
    }
    m_paging.isLoadingMore = false;
    emit stateChanged();
}

bool BusinessStorefrontController::matchesFilter(const QVariantMap& listing) const
{
    // An empty selected id means no filter at that level. Otherwise the listing's id text must
    // match exactly.
    if (!m_selectedCategoryId.isEmpty() && textOf(listing, u"category_id"_s) != m_selectedCategoryId)
        return false;
    if (!m_selectedSubcategoryId.isEmpty() && textOf(listing, u"subcategory_id"_s) != m_selectedSubcategoryId)
        return false;
    return true;
}

void BusinessStorefrontController::applyFilter()
{
    QVariantList shown;
    for (const auto& entry : m_loaded) {
        if (matchesFilter(entry.toMap()))
            shown.append(entry);
    }
    // The model always shows the filtered view of everything loaded so far.
    m_listings->setListings(shown);
}

QVariantList BusinessStorefrontController::subcategories() const
{
    // Subcategory chips exist only under a selected category; an id that matches no category gives
    // none.
    if (m_selectedCategoryId.isEmpty())
        return {};
    for (const auto& entry : m_categories) {
        const QVariantMap category = entry.toMap();
        if (textOf(category, u"id"_s) == m_selectedCategoryId)
            return category.value(u"subcategories"_s).toList();
    }
    return {};
}

void BusinessStorefrontController::selectCategory(const QString& id)
{
    // Pressing the chip that is already selected does nothing.
    if (id == m_selectedCategoryId)
        return;
    m_selectedCategoryId = id;
    // Changing the category always clears the subcategory, because the old one may belong to
    // another category.
    m_selectedSubcategoryId.clear();
    emit filterChanged();
    // The filter is applied to what is already loaded at once, and then a reload is started. A
    // press during a load is queued through m_reloadPending.
    applyFilter();
    startLoad();
}

void BusinessStorefrontController::selectSubcategory(const QString& id)
{
    if (id == m_selectedSubcategoryId)
        return;
    m_selectedSubcategoryId = id;
    emit filterChanged();
    applyFilter();
    startLoad();
}

QVariantMap BusinessStorefrontController::header() const
{
    // The map is computed once and cached until m_header.reset() runs when a new business arrives.
    return m_header.get([this] {
        QVariantMap out;
        const QVariantMap b = business();
        const QVariantMap settings = b.value(u"settings"_s).toMap();
        for (const QString& key : {u"name"_s, u"subdomain"_s, u"business_code"_s, u"description"_s, u"banner_url"_s,
                                   u"logo_url"_s})
            out.insert(key, ListingRecord::text(b.value(key)).value_or(QString()));
        // Absent figures show nothing: no rating, count or mark is invented.
        std::optional<double> rating = ListingRecord::number(b.value(u"average_rating"_s));
        // The business's own average rating is preferred, with the settings' rating as the
        // fallback.
        if (!rating)
            rating = ListingRecord::number(settings.value(u"rating"_s));
        out.insert(u"rating"_s, rating ? ratingText(*rating) : QString());
        std::optional<double> reviews = ListingRecord::number(b.value(u"reviews_count"_s));
        if (!reviews)
            reviews = ListingRecord::number(settings.value(u"reviews_count"_s));
        // The review count is cut to a whole number, so 12.7 shows as "12".
        out.insert(u"reviews"_s, reviews ? QString::number(qint64(*reviews)) : QString());
        // Only a real boolean true marks the store verified; a text "true" does not.
        out.insert(u"verified"_s, settings.value(u"is_verified"_s).typeId() == QMetaType::Bool
                                      && settings.value(u"is_verified"_s).toBool());
        out.insert(u"hours"_s, ListingRecord::text(settings.value(u"operating_hours"_s)).value_or(QString()));
        QString address = ListingRecord::text(settings.value(u"address"_s)).value_or(QString());
        // The address falls back to "location" when it is empty or missing.
        if (address.isEmpty())
            address = ListingRecord::text(settings.value(u"location"_s)).value_or(QString());
        out.insert(u"address"_s, address);
        out.insert(u"phone"_s, ListingRecord::idLike(settings.value(u"phone"_s)).value_or(QString()));
        QString email = ListingRecord::text(settings.value(u"email"_s)).value_or(QString());
        const QString subdomain = out.value(u"subdomain"_s).toString();
        // A missing email is derived from the subdomain and the installed site host, but only when
        // a subdomain exists.
        if (email.isEmpty() && !subdomain.isEmpty())
            email = u"contact@"_s + subdomain + u'.' + InstallationSettings::value(u"site_host"_s).trimmed();
        out.insert(u"email"_s, email);
        QVariantList socials;
        const QVariantMap links = settings.value(u"social_links"_s).toMap();
        // Social links appear in this fixed order, and empty or missing ones are skipped.
        for (const QString& key : {u"facebook"_s, u"instagram"_s, u"twitter"_s, u"linkedin"_s}) {
            const QString link = ListingRecord::text(links.value(key)).value_or(QString());
            if (!link.isEmpty())
                socials.append(QVariantMap{{u"kind"_s, key}, {u"link"_s, link}});
        }
        out.insert(u"socials"_s, socials);
        return out;
    });
}

QCoro::Task<void> BusinessStorefrontController::openSocialLink(QString link)
{
    // A link that is not a web link is refused with a toast before any task is started.
    if (!WebLink::isWebLink(link)) {
        ToastHelper::showFailure(u"Could not open link"_s, u"Invalid URL: "_s + link);
        co_return;
    }
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    try {
        const bool can = co_await UrlLauncher::canLaunch(link);
        // If the page closed while canLaunch was running, nothing is launched or shown.
        if (!guard)
            co_return;
        if (!can) {
            ToastHelper::showFailure(u"Could not open link"_s, u"Invalid URL: "_s + link);
            co_return;
        }
        co_await UrlLauncher::launch(link);
    } catch (const std::exception& e) {
        debugLog(u"BusinessStorefrontController error: "_s + QString::fromUtf8(e.what()));
        // The error is always logged, but it is shown only while the guard still holds.
        if (!guard)
            co_return;
        ToastHelper::showError(u"Could not open social link."_s);
    }
}

void BusinessStorefrontController::startOpenSocialLink(const QString& link)
{
    startDetached(openSocialLink(link), u"BusinessStorefrontController"_s);
}

QCoro::Task<void> BusinessStorefrontController::toggleFavorite(QString listingId)
{
    // The toggle works on m_loaded by listing id, with its errors logged under the given prefix.
    auto toggle = MarketplaceAnswers::toggleShownFavorite(m_loaded, std::move(listingId), u"BusinessStorefrontController error: "_s);
    co_await std::move(toggle);
}

void BusinessStorefrontController::startToggleFavorite(const QString& listingId)
{
    startDetached(toggleFavorite(listingId), u"BusinessStorefrontController"_s);
}

void BusinessStorefrontController::applyFavorite(const QString& listingId, bool isFavorite)
{
    bool changed = false;
    for (auto& entry : m_loaded) {
        QVariantMap record = entry.toMap();
        // Entries that already hold the wanted value are skipped, so an echo of this controller's
        // own change causes no update.
        if (ListingRecord::favoriteId(record) != listingId || ListingRecord::isFavorite(record) == isFavorite)
            continue;
        record.insert(u"is_favorite"_s, isFavorite);
        entry = record;
        changed = true;
    }
    // Model rows are touched only when some loaded entry actually changed.
    if (!changed)
        return;
    const QVariantList items = m_listings->listings();
    for (int i = 0; i < items.size(); ++i) {
        QVariantMap record = items.at(i).toMap();
        if (ListingRecord::favoriteId(record) != listingId || ListingRecord::isFavorite(record) == isFavorite)
            continue;
        record.insert(u"is_favorite"_s, isFavorite);
        // Each row is replaced in place instead of resetting the whole list, so the rest of the
        // shown list is left as it is.
        m_listings->replaceAt(i, record);
    }
}
