/*
 * Declares WindowOptions, which waitUntilReadyToShow turns into a single channel map, and
 * WindowManager, a static facade with one coroutine per window_manager method.
 */
#pragma once
// The desktop window, through the window_manager plugin.

#include <QColor>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

struct WindowOptions {
    // Each optional is sent only when set; an unset one leaves its keys out of the map.
    std::optional<QSize> size;
    std::optional<QSize> minimumSize;
    bool center = false;
    // Sent as the colour's ARGB integer under "backgroundColor".
    std::optional<QColor> backgroundColor;
    bool skipTaskbar = false;
    // Sent in every waitUntilReadyToShow call; "normal" unless changed.
    QString titleBarStyle = QStringLiteral("normal");
    QString title;
};

class WindowManager {
public:
    static QCoro::Task<void> ensureInitialized();
    // Replies once the window is ready and the options are applied.
    static QCoro::Task<void> waitUntilReadyToShow(const WindowOptions& options);
    static QCoro::Task<void> setSize(QSize size);
    static QCoro::Task<void> setMinimumSize(QSize size);
    static QCoro::Task<void> setMaximumSize(QSize size);
    static QCoro::Task<void> center();
    static QCoro::Task<void> setResizable(bool value);
    static QCoro::Task<void> setMaximizable(bool value);
    static QCoro::Task<bool> isResizable();
    static QCoro::Task<bool> isMaximizable();
    static QCoro::Task<bool> isVisible();
    static QCoro::Task<QSize> getSize();
    static QCoro::Task<void> setTitle(const QString& title);
    static QCoro::Task<void> show();
    static QCoro::Task<void> focus();
};
