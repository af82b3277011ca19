#include "services/favorites_sync_manager.h"

#include "controllers/marketplace/business_storefront_controller.h"
#include "controllers/marketplace/favorites_controller.h"
#include "controllers/marketplace/marketplace_category_controller.h"
#include "controllers/marketplace/marketplace_home_controller.h"
#include "controllers/marketplace/marketplace_listing_detail_controller.h"
#include "core/log.h"
#include "core/service_registry.h"

#include <exception>

namespace {
// Each place on its own: a failure in one leaves the others to be visited.
template<typename F>
void visit(F&& place)
{
    try {
        place();
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("FavoritesSyncManager error: ") + QString::fromUtf8(e.what()));
    }
}
} // namespace

void FavoritesSyncManager::updateFavoriteStatus(const QString& listingId, bool isFavorite)
{
    if (listingId.isEmpty())
        return;
    auto& registry = ServiceRegistry::instance();
    visit([&] {
        if (auto* home = registry.find<MarketplaceHomeController>())
            home->applyFavorite(listingId, isFavorite);
    });
    visit([&] {
        for (auto* category : registry.findAll<MarketplaceCategoryController>())
            category->applyFavorite(listingId, isFavorite);
    });
    visit([&] {
        for (auto* storefront : registry.findAll<BusinessStorefrontController>())
            storefront->applyFavorite(listingId, isFavorite);
    });
    visit([&] {
        if (auto* detail = registry.find<MarketplaceListingDetailController>(listingId))
            detail->applyFavorite(isFavorite);
    });
    visit([&] {
        if (auto* favorites = registry.find<FavoritesController>())
            favorites->applyFavorite(listingId, isFavorite);
    });
}
