#include "services/platform/window_limits.h"

#include "core/log.h"
#include "services/platform/window_manager.h"

#include <QSize>

using namespace Qt::StringLiterals;

QCoro::Task<void> applyMainWindowLimits(QString who)
{
    try {
        co_await WindowManager::setResizable(true);
        co_await WindowManager::setMaximizable(true);
        co_await WindowManager::setMaximumSize(QSize(9999, 9999));
        co_await WindowManager::setMinimumSize(QSize(200, 200));
        co_await WindowManager::setSize(QSize(1200, 800));
        co_await WindowManager::center();
    } catch (const std::exception& e) {
        debugLog(who + u": window limits failed: "_s + QString::fromUtf8(e.what()));
    }
}
