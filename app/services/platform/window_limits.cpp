/*
 * Sizes and constrains the main window. The primary display's visible size, when it can be read,
 * feeds mainWindowSize, and applyMainWindowLimits then sends the window calls one after another.
 */
#include "services/platform/window_limits.h"

#include "core/log.h"
#include "services/platform/screen_retriever.h"
#include "services/platform/window_manager.h"

#include <algorithm>

using namespace Qt::StringLiterals;

QSize mainWindowSize(std::optional<QSize> available)
{
    // Example: a 1366 × 768 usable area gives 1200 × 768; a 150 × 900 one gives 200 × 800.
    const QSize wanted(1200, 800);
    if (!available || available->width() <= 0 || available->height() <= 0)
        return wanted;
    // Never below the minimum size, whatever the screen says.
    return QSize(std::clamp(available->width(), 200, wanted.width()),
                 std::clamp(available->height(), 200, wanted.height()));
}

QCoro::Task<void> applyMainWindowLimits(QString who)
{
    std::optional<QSize> available;
    try {
        available = (co_await ScreenRetriever::getPrimaryDisplay()).visibleSize;
    } catch (const std::exception& e) {
        // Unknown screen: the usual size.
        debugLog(who + u": screen not read: "_s + QString::fromUtf8(e.what()));
    }
    // Each call is awaited before the next; the first failure skips the rest, so a failed
    // setMinimumSize leaves the size and position as they were.
    try {
        co_await WindowManager::setResizable(true);
        co_await WindowManager::setMaximizable(true);
        // The limits go in before setSize, so the new size is applied within the limits already in
        // force.
        co_await WindowManager::setMaximumSize(QSize(9999, 9999));
        co_await WindowManager::setMinimumSize(QSize(200, 200));
        co_await WindowManager::setSize(mainWindowSize(available));
        co_await WindowManager::center();
    } catch (const std::exception& e) {
        debugLog(who + u": window limits failed: "_s + QString::fromUtf8(e.what()));
    }
}
