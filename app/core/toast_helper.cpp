#include "core/toast_helper.h"

#include "core/snackbar.h"

namespace {
void showToast(const QString& title, const QString& message, QRgb background)
{
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    options.position = SnackbarOptions::Bottom;
    options.backgroundColor = QColor::fromRgba(background);
    options.textColor = Qt::white;
    options.margin = 16;
    Snackbar::instance()->show(options);
}
} // namespace

// Material red 500 and green 500, the toolkit's standard red and green.
void ToastHelper::showError(const QString& message) { showToast(QStringLiteral("Error"), message, MessageColor::error); }
void ToastHelper::showSuccess(const QString& message) { showToast(QStringLiteral("Success"), message, MessageColor::success); }
void ToastHelper::showFailure(const QString& title, const QString& message) { showToast(title, message, MessageColor::error); }
