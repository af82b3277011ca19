#pragma once
// Keeps the favourite flag of a listing in step across the open pages: every
// favourite change, before the backend answers and again after it, goes
// through updateFavoriteStatus, which announces it (favoriteChanged). Each
// page controller that shows listings subscribes itself while it lives and
// writes the flag into its own records with that "id"; the manager knows
// none of them.

#include <QObject>
#include <QString>
#include <functional>

class FavoritesSyncManager : public QObject {
    Q_OBJECT
public:
    static FavoritesSyncManager* instance();

    // Announces the flag of a listing; an empty id announces nothing.
    static void updateFavoriteStatus(const QString& listingId, bool isFavorite);

    // Calls `apply` for every announcement while `receiver` lives. A failure
    // in one subscriber is logged and leaves the others to be told.
    using Apply = std::function<void(const QString& listingId, bool isFavorite)>;
    static void subscribe(QObject* receiver, Apply apply);

signals:
    void favoriteChanged(const QString& listingId, bool isFavorite);

private:
    FavoritesSyncManager() = default;
};
