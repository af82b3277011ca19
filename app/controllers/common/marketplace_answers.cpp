/*
 * Reads backend answer maps and runs the favourite toggle that the marketplace pages share.
 * toggleShownFavorite checks the sign-in and the flag the page shows. It then hands over to
 * toggleFavoriteEverywhere, which flips the flag at once through FavoritesSyncManager and sends
 * the toggle under a guard from a function-local scope that no page owns. The flag is then settled
 * from the outcome: the backend's flag on acceptance, the old flag on refusal, or a fresh read
 * through favoriteNow when the outcome is unknown.
 */
#include "controllers/common/marketplace_answers.h"

#include "api/marketplace_api.h"
#include "controllers/guarded_action.h"
#include "core/log.h"
#include "core/toast_helper.h"
#include "models/listing_record.h"
#include "services/favorites_sync_manager.h"
#include "storage/session_manager.h"
#include "storage/task_guard.h"
#include "helpers/outside_values.h"

#include <limits>

namespace MarketplaceAnswers {

bool isSuccess(const ResultMap& answer)
{
    const auto status = answer.find("status");
    // Only a JSON string equal to "success" counts. A missing key, a number or any other text is
    // false.
    return status != answer.end() && status->is_string() && status->get<std::string>() == "success";
}

bool isSuccessWithData(const ResultMap& answer)
{
    const auto data = answer.find("data");
    // A null "data" fails, but an empty array or object passes.
    return isSuccess(answer) && data != answer.end() && !data->is_null();
}

QVariantList dataList(const ResultMap& answer)
{
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_array())
        return {};
    return toVariant(*data).toList();
}

bool favoriteFlag(const ResultMap& answer)
{
    const auto data = answer.find("data");
    if (data == answer.end() || !data->is_object())
        return false;
    const auto f = data->find("is_favorite");
    // A non-boolean value such as 1 or "true" counts as false.
    return f != data->end() && f->is_boolean() && f->get<bool>();
}

std::optional<int> intMember(const ResultMap& answer, const char* key)
{
    // A count: whole, not negative, and one an int holds.
    const Json* value = Outside::memberOf(answer, key);
    const auto count = value ? Outside::quantity(*value) : std::nullopt;
    // A count above the int maximum, for example 3000000000, gives none instead of wrapping to a
    // negative value.
    if (!count || *count > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*count);
}

const ActionTexts kFavoriteTexts{{}, QStringLiteral("Failed to update favorite status"),
                                 QStringLiteral("Failed to update favorite status"),
                                 QStringLiteral("Could not confirm the favorite change.")};

namespace {
// The toggles' own scope: a toggle outlives the page that asked for it, but
// not the session it was made in.
TaskScope& favoriteToggles()
{
    // A function-local static, created on first use and shared by every toggle.
    static TaskScope scope;
    return scope;
}
} // namespace

QCoro::Task<std::optional<bool>> favoriteNow(QString listingId)
{
    try {
        // A thrown request is caught below, logged, and gives none.
        const ResultMap answer = co_await MarketplaceApi::getFavorites();
        const auto data = answer.find("data");
        if (!isSuccess(answer) || data == answer.end() || !data->is_array())
            co_return std::nullopt;
        for (const Json& entry : *data) {
            // Entries are matched on favoriteId; any match means the listing is a favourite now.
            if (entry.is_object() && ListingRecord::favoriteId(toVariant(entry).toMap()) == listingId)
                co_return true;
        }
        co_return false;
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("Reading the favourites failed: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

std::optional<bool> flagAmong(const QVariantList& listings, const QString& listingId)
{
    for (const auto& entry : listings) {
        const QVariantMap record = entry.toMap();
        // The first record with that id decides, even if the listing appears again later.
        if (ListingRecord::favoriteId(record) == listingId)
            return ListingRecord::isFavorite(record);
    }
    return std::nullopt;
}

QCoro::Task<void> toggleShownFavorite(QVariantList listings, QString listingId, QString logPrefix)
{
    if (!SessionManager::isLoggedIn()) {
        ToastHelper::show(MessageKind::Plain, QStringLiteral("Authentication Required"),
                          QStringLiteral("Please login to save items to your favorites."));
        co_return;
    }
    const std::optional<bool> current = flagAmong(listings, listingId);
    // A listing the page does not show is left alone, with no message.
    if (!current)
        co_return;
    auto toggle = toggleFavoriteEverywhere(listingId, *current, logPrefix);
    co_await std::move(toggle);
}

QCoro::Task<void> toggleFavoriteEverywhere(QString listingId, bool old, QString logPrefix)
{
    // The guard comes from the toggles' scope, not the page's, so closing the page does not drop
    // the answer.
    TaskGuard guard = favoriteToggles().start();
    // The flag flips everywhere before the request is sent; every later path that is not dropped
    // sets it again.
    FavoritesSyncManager::updateFavoriteStatus(listingId, !old);
    auto request = MarketplaceApi::toggleFavorite(listingId);
    auto outcomeTask = runAction<ResultMap>(guard, std::move(request));
    const ActionOutcome outcome = co_await std::move(outcomeTask);
    // Signed out or another user meanwhile: the pages now show that
    // session's flags, which this answer must not touch.
    if (outcome.dropped())
        co_return;
    // On acceptance, the backend's flag is shown, not the one flipped locally, and the matching
    // toast follows.
    if (outcome.accepted()) {
        const bool flag = favoriteFlag(outcome.answer);
        FavoritesSyncManager::updateFavoriteStatus(listingId, flag);
        if (flag)
            ToastHelper::show(MessageKind::Plain, QStringLiteral("Added to Favorites"),
                              QStringLiteral("Item saved to your wishlist."));
        else
            ToastHelper::show(MessageKind::Plain, QStringLiteral("Removed from Favorites"),
                              QStringLiteral("Item removed from your wishlist."));
        co_return;
    }
    debugLog(logPrefix + QStringLiteral("the favourite toggle was not accepted"));
    const std::function<void(bool, const QString&)> error = [](bool, const QString& text) { ToastHelper::showError(text); };
    if (outcome.kind == ActionOutcome::Unknown) {
        // The toggle may have been carried out: sending it again could undo
        // it. The flag shown is the one the backend holds now.
        auto nowTask = favoriteNow(listingId);
        const std::optional<bool> now = co_await std::move(nowTask);
        // A session change during the re-read drops it, so the flag is left untouched for the new
        // session.
        if (!guard)
            co_return;
        // When the favourites cannot be read, the old flag is put back.
        FavoritesSyncManager::updateFavoriteStatus(listingId, now.value_or(old));
    } else {
        FavoritesSyncManager::updateFavoriteStatus(listingId, old);
    }
    // The message comes only after the flag is settled, on both the refusal path and the unknown
    // path.
    tell(outcome, kFavoriteTexts, error);
}

} // namespace MarketplaceAnswers
