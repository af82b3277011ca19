#pragma once
// Keeps the favourite flag of a listing in step across the open pages: every
// favourite change, before the backend answers and again after it, goes
// through updateFavoriteStatus, which writes the flag into every record with
// that "id" in the lists of the registered page controllers. Each page is
// visited only while its controller is registered.

#include <QString>

class FavoritesSyncManager {
public:
    FavoritesSyncManager() = delete;
    static void updateFavoriteStatus(const QString& listingId, bool isFavorite);
};
