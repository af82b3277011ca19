#pragma once
// The category page ("/marketplace-category"): the listings of one global
// category near the shopper, paged like the home feed (pages of 12,
// sponsored items mixed into each page, the next page near the end of the
// scroll), with subcategory, item-type, search and sort filters and the
// three layouts. Each new fetch supersedes the one under way (the latest of
// its kind wins) so the list always shows the current filters' answer.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

#include "controllers/marketplace/feed_paging.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/lifecycle.h"
#include "models/listing_list_model.h"
#include "storage/task_guard.h"

class MarketplaceCategoryController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(QString categoryId READ categoryId NOTIFY categoryChanged)
    Q_PROPERTY(QString categoryName READ categoryName NOTIFY categoryChanged)
    Q_PROPERTY(ListingListModel* listingsModel READ listingsModel CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(bool isLoadingMore READ isLoadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QVariantList subcategories READ subcategories NOTIFY categoryChanged)
    Q_PROPERTY(QString selectedSubcategoryId READ selectedSubcategoryIdText NOTIFY filterChanged)
    Q_PROPERTY(bool hasSelectedSubcategory READ hasSelectedSubcategory NOTIFY filterChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY filterChanged)
    Q_PROPERTY(QString selectedItemType READ selectedItemType NOTIFY filterChanged)
    Q_PROPERTY(QString sortBy READ sortBy NOTIFY filterChanged)
    Q_PROPERTY(int viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
public:
    static constexpr int kPageSize = 12;
    static constexpr double kLoadMoreDistance = FeedPaging::kLoadMoreDistance;

    explicit MarketplaceCategoryController(QObject* parent = nullptr);
    // Tests: the route's arguments given directly.
    explicit MarketplaceCategoryController(QVariant arguments, QObject* parent = nullptr);
    ~MarketplaceCategoryController() override;

    void onInit() override;
    void onClose() override;

    // The shopper's location for every request (tests; onInit installs the
    // registered location service's values).
    void setLocationSource(std::function<FeedLocation()> source) { m_locationSource = std::move(source); }

    QString categoryId() const { return m_categoryId; }
    QString categoryName() const { return m_categoryName; }
    ListingListModel* listingsModel() const { return m_listings; }
    QVariantList listings() const { return m_listings->listings(); }
    bool isLoading() const { return m_paging.isLoading; }
    bool isLoadingMore() const { return m_paging.isLoadingMore; }
    bool hasMore() const { return m_paging.hasMore; }
    QVariantList subcategories() const { return m_subcategories; }
    std::optional<QString> selectedSubcategoryId() const { return m_selectedSubcategoryId; }
    QString selectedSubcategoryIdText() const { return m_selectedSubcategoryId.value_or(QString()); }
    bool hasSelectedSubcategory() const { return m_selectedSubcategoryId.has_value(); }
    QString searchQuery() const { return m_searchQuery; }
    QString selectedItemType() const { return m_selectedItemType; }
    QString sortBy() const { return m_sortBy; }
    int viewMode() const { return m_viewMode; }

    QCoro::Task<void> fetchCategoryItems();
    QCoro::Task<void> loadMore();
    QCoro::Task<void> toggleFavorite(QString listingId);

    // A chip's id; an empty text is "All Subcategories" (none).
    Q_INVOKABLE void selectSubcategory(const QString& id);
    Q_INVOKABLE void selectItemType(const QString& type);
    Q_INVOKABLE void selectSortBy(const QString& key);
    Q_INVOKABLE void setSearchQuery(const QString& text);
    Q_INVOKABLE void setViewMode(int mode)
    {
        if (ListingViewMode::change(m_viewMode, mode))
            emit viewModeChanged();
    }
    Q_INVOKABLE void refresh();
    Q_INVOKABLE void startToggleFavorite(const QString& listingId);
    // The scroll position: the next page once within 300 px of the end.
    Q_INVOKABLE void onScroll(double offset, double maxScrollExtent)
    {
        m_paging.onScroll(offset, maxScrollExtent, [this] { return loadMore(); }, QStringLiteral("MarketplaceCategoryController"));
    }
    // The sort menu's entries: {key, label} in menu order.
    Q_INVOKABLE QVariantList sortOptions() const;
    Q_INVOKABLE QString sortLabel(const QString& key) const;

    void applyFavorite(const QString& listingId, bool isFavorite);

signals:
    void categoryChanged();
    void stateChanged();
    void filterChanged();
    void viewModeChanged();

private:
    using Page = FeedPage;
    QCoro::Task<Page> requestPage(int page);
    QCoro::Task<QVariantList> requestSponsored();
    void readArguments(const QVariant& arguments);
    void loadSubcategories();

    ListingListModel* m_listings;
    std::function<FeedLocation()> m_locationSource;
    std::optional<QVariant> m_givenArguments;
    bool m_validArguments = false;
    QString m_categoryId;
    QString m_categoryName;
    QVariantList m_subcategories;
    std::optional<QString> m_selectedSubcategoryId;
    QString m_searchQuery;
    QString m_selectedItemType;
    QString m_sortBy = QStringLiteral("distance_asc");
    int m_viewMode = ListingViewMode::Grid;
    FeedPaging m_paging{.hasMore = false};
    TaskScope m_tasks;
    // The first page and the further ones: a fetch drops a further page
    // still under way. The listings are the same for anyone.
    LatestOf m_pageLoads;
};
