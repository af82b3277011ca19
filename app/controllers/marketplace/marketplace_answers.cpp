/*
 * Reads a backend answer's "status", "data" and top-level number members without throwing when
 * they are missing or of another type, and shows bottom snackbars. Each reader checks presence and
 * type before reading, so a malformed answer gives false, empty or none.
 */
#include "controllers/marketplace/marketplace_answers.h"

#include "core/snackbar.h"

#include <QColor>

namespace MarketplaceAnswers {

bool isSuccess(const ResultMap& answer)
{
    const auto status = answer.find("status");
    return status != answer.end() && status->is_string() && status->get<std::string>() == "success";
}

bool isSuccessWithData(const ResultMap& answer)
{
    const auto data = answer.find("data");
    return isSuccess(answer) && data != answer.end() && !data->is_null();
}

// Any non-array "data", including an object or null, gives an empty list, not an error.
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
    return f != data->end() && f->is_boolean() && f->get<bool>();
}

// A fractional number is cut toward zero by the int conversion, e.g. 3.9 gives 3; a numeric text
// such as "3" gives none.
std::optional<int> intMember(const ResultMap& answer, const char* key)
{
    const auto it = answer.find(key);
    if (it == answer.end() || !it->is_number())
        return std::nullopt;
    return int(it->get<double>());
}

void showMessage(const QString& title, const QString& message, bool error)
{
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    options.position = SnackbarOptions::Bottom;
    // Only error messages get their own background and white text; the others keep the snackbar's
    // defaults.
    if (error) {
        options.backgroundColor = QColor::fromRgba(0xFFF44336);
        options.textColor = Qt::white;
    }
    Snackbar::instance()->show(options);
}

} // namespace MarketplaceAnswers
