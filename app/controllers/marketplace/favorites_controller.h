#pragma once
// The favourites page ("/favorites"): the signed-in user's favourite
// listings, their removal, and the layout. The favourite sync takes a card
// away when a listing stops being a favourite elsewhere and reloads the
// list when one becomes a favourite. Only the latest load's answer is
// applied, and only in the session it started in.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <qcoro/qcorotask.h>

#include "core/lifecycle.h"
#include "storage/task_guard.h"
#include "models/listing_list_model.h"
#include "models/listing_record.h"

class FavoritesController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a page's controller, from Services")
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY stateChanged)
    Q_PROPERTY(ListingListModel* favoritesModel READ favoritesModel CONSTANT)
    Q_PROPERTY(int viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
public:
    explicit FavoritesController(QObject* parent = nullptr);
    ~FavoritesController() override;

    void onInit() override;
    void onClose() override;

    bool isLoading() const { return m_loading; }
    ListingListModel* favoritesModel() const { return m_favorites; }
    QVariantList favorites() const { return m_favorites->listings(); }
    int viewMode() const { return m_viewMode; }
    Q_INVOKABLE void setViewMode(int mode);

    QCoro::Task<void> fetchFavorites();
    QCoro::Task<void> removeFavorite(QString listingId);
    Q_INVOKABLE void startFetch();
    Q_INVOKABLE void startRemoveFavorite(const QString& listingId);

    // The favourite sync: a new favourite reloads the list; a removed one
    // leaves it.
    void applyFavorite(const QString& listingId, bool isFavorite);

signals:
    void stateChanged();
    void viewModeChanged();

private:
    ListingListModel* m_favorites;
    int m_viewMode = ListingViewMode::Grid;
    TaskScope m_tasks;
    LatestOf m_loads;
    BusyFlag m_loading{this, &FavoritesController::stateChanged};
};
