#pragma once
// The settings page's messages (its own and its tabs'): a bar at the top,
// white text on `background`.

#include <QColor>
#include <QString>

#include "core/snackbar.h"

inline void showSettingsMessage(const QString& title, const QString& message, QRgb background)
{
    SnackbarOptions options;
    options.title = title;
    options.message = message;
    options.position = SnackbarOptions::Top;
    options.backgroundColor = QColor::fromRgba(background);
    options.textColor = Qt::white;
    Snackbar::instance()->show(options);
}
