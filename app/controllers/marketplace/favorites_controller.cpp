#include "controllers/marketplace/favorites_controller.h"

#include "api/marketplace_api.h"
#include "controllers/common/marketplace_answers.h"
#include "core/async.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "services/favorites_sync_manager.h"
#include "storage/session_manager.h"

#include <exception>

using namespace Qt::StringLiterals;
using namespace MarketplaceAnswers;

namespace {
// Removals outlive the page (the heart goes back elsewhere), not their
// session.
TaskScope& removals()
{
    static TaskScope scope;
    return scope;
}
} // namespace

FavoritesController::FavoritesController(QObject* parent)
    : Controller(parent), m_favorites(new ListingListModel(this))
{
    FavoritesSyncManager::subscribe(this, [this](const QString& id, bool favorite) { applyFavorite(id, favorite); });
}

FavoritesController::~FavoritesController()
{
    // The page's grid may still show the list while the route goes.
    m_favorites->setParent(nullptr);
    m_favorites->deleteLater();
}

void FavoritesController::onInit()
{
    startFetch();
}

void FavoritesController::onClose()
{
    m_tasks.close();
}

void FavoritesController::setViewMode(int mode)
{
    if (mode < ListingViewMode::Grid || mode > ListingViewMode::List || mode == m_viewMode)
        return;
    m_viewMode = mode;
    emit viewModeChanged();
}

QCoro::Task<void> FavoritesController::fetchFavorites()
{
    if (!SessionManager::isLoggedIn())
        co_return;
    TaskGuard guard = m_tasks.latest(m_loads, m_loading);
    try {
        const ResultMap answer = co_await MarketplaceApi::getFavorites();
        if (!guard)
            co_return;
        const auto data = answer.find("data");
        if (isSuccess(answer) && data != answer.end() && data->is_array()) {
            QVariantList list;
            bool allMaps = true;
            for (const auto& element : *data) {
                if (!element.is_object()) {
                    allMaps = false;
                    break;
                }
                QVariantMap record = toVariant(element).toMap();
                record.insert(u"is_favorite"_s, true);   // every card here is a favourite
                list.append(record);
            }
            if (allMaps)
                m_favorites->setListings(list);
        }
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        debugLog(u"Error fetching favorites: "_s + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> FavoritesController::removeFavorite(QString listingId)
{
    // The heart goes back everywhere when the removal was refused, even
    // after the page closed, but only for the user who asked. Nothing is
    // said then; a removal whose answer was lost or unreadable may have
    // been made: the flag shown is the one the backend holds now, and the
    // shopper is told it could not be confirmed.
    TaskGuard guard = removals().start();
    FavoritesSyncManager::updateFavoriteStatus(listingId, false);
    auto request = MarketplaceApi::toggleFavorite(listingId);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    if (outcome.dropped() || outcome.accepted())
        co_return;
    if (outcome.kind != ActionOutcome::Unknown) {
        FavoritesSyncManager::updateFavoriteStatus(listingId, true);
        co_return;
    }
    auto nowTask = favoriteNow(listingId);
    const std::optional<bool> now = co_await std::move(nowTask);
    if (!guard)
        co_return;
    FavoritesSyncManager::updateFavoriteStatus(listingId, now.value_or(true));
    tell(outcome, kFavoriteTexts, [](bool, const QString& text) { ToastHelper::showError(text); });
}

void FavoritesController::startFetch()
{
    startDetached(fetchFavorites(), u"FavoritesController"_s);
}

void FavoritesController::startRemoveFavorite(const QString& listingId)
{
    startDetached(removeFavorite(listingId), u"FavoritesController"_s);
}

void FavoritesController::applyFavorite(const QString& listingId, bool isFavorite)
{
    const QVariantList items = m_favorites->listings();
    int found = -1;
    for (int i = 0; i < items.size(); ++i) {
        if (ListingRecord::favoriteId(items.at(i).toMap()) == listingId) {
            found = i;
            break;
        }
    }
    if (isFavorite && found < 0) {
        startFetch();
    } else if (!isFavorite && found >= 0) {
        QVariantList rest = items;
        rest.removeAt(found);
        m_favorites->setListings(rest);
    }
}
