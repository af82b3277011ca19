/*
 * Relays favourite-flag changes from any caller to each subscriber through one signal on a lazily
 * built singleton; subscribe ties each callback to its receiver's lifetime through the connection
 * context.
 */
#include "services/favorites_sync_manager.h"

#include "core/log.h"

#include <exception>

FavoritesSyncManager* FavoritesSyncManager::instance()
{
    static FavoritesSyncManager* manager = new FavoritesSyncManager();
    return manager;
}

void FavoritesSyncManager::updateFavoriteStatus(const QString& listingId, bool isFavorite)
{
    if (listingId.isEmpty())
        return;
    emit instance()->favoriteChanged(listingId, isFavorite);
}

void FavoritesSyncManager::subscribe(QObject* receiver, Apply apply)
{
    // With receiver as the context object, Qt drops the connection when receiver is destroyed, so
    // a callback never runs after its owner is gone.
    connect(instance(), &FavoritesSyncManager::favoriteChanged, receiver,
            [apply = std::move(apply)](const QString& listingId, bool isFavorite) {
                // Each subscriber on its own: a failure in one leaves the
                // others to be told.
                try {
                    apply(listingId, isFavorite);
                } catch (const std::exception& e) {
                    debugLog(QStringLiteral("FavoritesSyncManager error: ") + QString::fromUtf8(e.what()));
                }
            });
}
