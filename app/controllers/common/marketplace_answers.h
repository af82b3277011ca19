#pragma once
// Small readers of backend answers and the bottom message, shared by the
// marketplace pages' controllers.

#include "api/api_types.h"
#include "controllers/guarded_action.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QVariantList>
#include <optional>

namespace MarketplaceAnswers {

// "status" is the text "success".
bool isSuccess(const ResultMap& answer);
// A success whose "data" is present and not null.
bool isSuccessWithData(const ResultMap& answer);
// "data" as a list of records; empty when it is no list.
QVariantList dataList(const ResultMap& answer);
// "data"."is_favorite" is true (false when "data" or the key is absent).
bool favoriteFlag(const ResultMap& answer);
// A count member of the answer's top level (whole, not negative, within an
// int), when it is one.
std::optional<int> intMember(const ResultMap& answer, const char* key);

// A shopper's favourite toggle, as every marketplace page makes it: the
// listing's flag flips at once wherever it is shown, the backend is asked,
// and the flag it answers is kept ("Added to Favorites" / "Removed from
// Favorites"); a refusal or a failure puts `old` back and shows the
// answer's message, else "Failed to update favorite status". It touches no
// page, so the page that asked may go away meanwhile; an answer that comes
// after a sign-out or another user's sign-in is dropped. When the answer is
// lost after sending, the toggle may have been made: the favourites are
// read again and their flag shown, with "Could not confirm the favorite
// change."
QCoro::Task<void> toggleFavoriteEverywhere(QString listingId, bool old, QString logPrefix);

// Whether the listing is among the signed-in user's favourites now, read
// from the backend; nothing when the list cannot be read.
QCoro::Task<std::optional<bool>> favoriteNow(QString listingId);
// The favourite texts a toggle without a readable answer is told with.
extern const ActionTexts kFavoriteTexts;

// The favourite flag of the listing `listingId` where it first stands in
// `listings`; none when it is not there.
std::optional<bool> flagAmong(const QVariantList& listings, const QString& listingId);
// The favourite toggle of a page that shows `listings`: a visitor is asked
// to sign in, a listing the page does not show is left alone, else the
// toggle above from the flag it shows.
QCoro::Task<void> toggleShownFavorite(QVariantList listings, QString listingId, QString logPrefix);

} // namespace MarketplaceAnswers
