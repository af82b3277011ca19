/*
 * Applies the chosen theme to the running application first, then saves it in a detached task
 * nobody awaits.
 */
#include "controllers/common/appearance.h"

#include "constants/app_theme.h"
#include "core/async.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

void Appearance::apply(const QString& mode)
{
    AppTheme::instance()->setThemeMode(mode);
    startDetached(SessionManager::saveThemeMode(mode), u"Appearance save theme"_s);
}
