#pragma once
// Small readers of backend answers and the bottom message, shared by the
// marketplace pages' controllers.

#include "api/api_types.h"

#include <QString>
#include <QVariantList>

namespace MarketplaceAnswers {

// "status" is the text "success".
bool isSuccess(const ResultMap& answer);
// A success whose "data" is present and not null.
bool isSuccessWithData(const ResultMap& answer);
// "data" as a list of records; empty when it is no list.
QVariantList dataList(const ResultMap& answer);
// "data"."is_favorite" is true (false when "data" or the key is absent).
bool favoriteFlag(const ResultMap& answer);
// An integer member of the answer's top level, when it is a number.
std::optional<int> intMember(const ResultMap& answer, const char* key);
// A bottom snackbar; error ones are red.
void showMessage(const QString& title, const QString& message, bool error = false);

} // namespace MarketplaceAnswers
