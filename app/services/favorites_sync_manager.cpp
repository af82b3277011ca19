#include "services/favorites_sync_manager.h"

#include "controllers/marketplace/marketplace_home_controller.h"
#include "core/log.h"
#include "core/service_registry.h"

#include <exception>

void FavoritesSyncManager::updateFavoriteStatus(const QString& listingId, bool isFavorite)
{
    if (listingId.isEmpty())
        return;
    try {
        if (auto* home = ServiceRegistry::instance().find<MarketplaceHomeController>())
            home->applyFavorite(listingId, isFavorite);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("FavoritesSyncManager error: ") + QString::fromUtf8(e.what()));
    }
}
