#pragma once
// A business's public storefront ("/business-storefront"), one controller
// per storefront key (the registry tag). The storefront is paged like the
// home feed: page 1 first, the next page of 20 near the end of the scroll,
// until a page comes back short or empty. The category and subcategory
// chips filter every page loaded so far; a chip pressed while a load runs
// reloads once that load is over. Only the latest load's answers apply.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <optional>
#include <qcoro/qcorotask.h>

#include "controllers/marketplace/feed_paging.h"
#include "core/lifecycle.h"
#include "core/list_cache.h"
#include "models/listing_list_model.h"
#include "models/listing_record.h"
#include "storage/task_guard.h"

class BusinessStorefrontController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString slug READ slug CONSTANT)
    Q_PROPERTY(QVariantMap business READ business NOTIFY businessChanged)
    Q_PROPERTY(bool hasBusiness READ hasBusiness NOTIFY businessChanged)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY businessChanged)
    Q_PROPERTY(QVariantList subcategories READ subcategories NOTIFY filterChanged)
    Q_PROPERTY(ListingListModel* listingsModel READ listingsModel CONSTANT)
    Q_PROPERTY(QString selectedCategoryId READ selectedCategoryId NOTIFY filterChanged)
    Q_PROPERTY(QString selectedSubcategoryId READ selectedSubcategoryId NOTIFY filterChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(int viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    // The header's values (absent ones are empty and not shown).
    Q_PROPERTY(QVariantMap header READ header NOTIFY businessChanged)
public:
    static constexpr int kPageSize = 20;
    static constexpr double kLoadMoreDistance = FeedPaging::kLoadMoreDistance;

    explicit BusinessStorefrontController(QObject* parent = nullptr);
    explicit BusinessStorefrontController(QString slug, QObject* parent = nullptr);
    ~BusinessStorefrontController() override;

    // The storefront key of the route's arguments: the first non-empty of
    // "slug", "subdomain", "business_id", else "id", else "b-1".
    Q_INVOKABLE static QString storefrontKey(const QVariant& arguments);

    void onInit() override;
    void onClose() override;

    QString slug() const { return m_slug; }
    QVariantMap business() const { return m_business.value_or(QVariantMap()); }
    bool hasBusiness() const { return m_business.has_value(); }
    QVariantList categories() const { return m_categories; }
    QVariantList subcategories() const;
    ListingListModel* listingsModel() const { return m_listings; }
    QVariantList listings() const { return m_listings->listings(); }
    QVariantList loadedListings() const { return m_loaded; }
    QString selectedCategoryId() const { return m_selectedCategoryId; }
    QString selectedSubcategoryId() const { return m_selectedSubcategoryId; }
    bool isLoading() const { return m_paging.isLoading; }
    bool isLoadingMore() const { return m_paging.isLoadingMore; }
    bool hasMore() const { return m_paging.hasMore; }
    int viewMode() const { return m_viewMode; }
    QVariantMap header() const;

    QCoro::Task<void> fetchStorefrontDetails();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> toggleFavorite(QString listingId);
    QCoro::Task<void> openSocialLink(QString link);

    // "Retry" of the page that could not load: loads the storefront again
    // (nothing while a load runs).
    Q_INVOKABLE void retry();
    Q_INVOKABLE void selectCategory(const QString& id);
    Q_INVOKABLE void selectSubcategory(const QString& id);
    Q_INVOKABLE void setViewMode(int mode)
    {
        if (ListingViewMode::change(m_viewMode, mode))
            emit viewModeChanged();
    }
    Q_INVOKABLE void startToggleFavorite(const QString& listingId);
    Q_INVOKABLE void startOpenSocialLink(const QString& link);
    Q_INVOKABLE void onScroll(double offset, double maxScrollExtent)
    {
        m_paging.onScroll(offset, maxScrollExtent, [this] { return loadMore(); }, QStringLiteral("BusinessStorefrontController"));
    }

    void applyFavorite(const QString& listingId, bool isFavorite);

signals:
    void businessChanged();
    void stateChanged();
    void filterChanged();
    void viewModeChanged();

private:
    struct Page {
        bool ok = false;
        std::optional<QVariantMap> business;
        std::optional<QVariantList> categories;
        QVariantList listings;
        std::optional<int> pages;
    };
    QCoro::Task<Page> requestPage(int page);
    void startLoad();
    void applyFilter();
    bool matchesFilter(const QVariantMap& listing) const;

    QString m_slug;
    bool m_slugGiven = false;
    std::optional<QVariantMap> m_business;
    // The header as QML reads it, key by key: built once per record.
    MapCache m_header;
    QVariantList m_categories;
    QVariantList m_loaded;   // every listing of the pages loaded, unfiltered
    ListingListModel* m_listings;
    QString m_selectedCategoryId;
    QString m_selectedSubcategoryId;
    FeedPaging m_paging{.hasMore = false};
    bool m_reloadPending = false;
    int m_viewMode = ListingViewMode::Grid;
    TaskScope m_tasks;
    // The reload and the further pages: a reload drops a further page still
    // under way. The storefront is the same for anyone.
    LatestOf m_pageLoads;
};
