/*
 * Backs the update-required page. Its title and message are read live from ForceUpdateService, and
 * its changed signal follows the service's configuration changes. The download button runs
 * launchUpdate in the background, which marks the page busy, asks UrlLauncher whether the store
 * address can be opened, and then either opens it or shows an error toast.
 */
#include "controllers/misc/update_required_controller.h"

#include "core/async.h"
#include "core/toast_helper.h"
#include "services/force_update_service.h"
#include "services/platform/url_launcher.h"

using namespace Qt::StringLiterals;

UpdateRequiredController::UpdateRequiredController(QObject* parent) : Controller(parent)
{
    connect(ForceUpdateService::instance(), &ForceUpdateService::configurationChanged, this,
            &UpdateRequiredController::changed);
}

void UpdateRequiredController::onInit()
{
    // Read once when the page opens, unlike the title and message, which are fetched on every
    // read.
    m_installedVersion = ForceUpdateService::installedVersion();
    emit changed();
}

QString UpdateRequiredController::title() const { return ForceUpdateService::instance()->getUpdateTitle(); }
QString UpdateRequiredController::message() const { return ForceUpdateService::instance()->getUpdateMessage(); }

void UpdateRequiredController::onClose()
{
    m_tasks.close();
}

void UpdateRequiredController::openDownloadLink()
{
    if (m_busy)
        return;
    startDetached(launchUpdate(), u"UpdateRequiredController"_s);
}

QCoro::Task<void> UpdateRequiredController::launchUpdate()
{
    // The update is the same whoever is signed in.
    TaskGuard guard = m_tasks.start(m_busy, SessionBound::Any);
    if (!guard)
        co_return;
    const QString url = ForceUpdateService::instance()->getStoreUrl();
    try {
        const bool can = co_await UrlLauncher::canLaunch(url);
        // Re-checked after each await: once onClose has closed m_tasks, the outcome of a launch
        // started earlier no longer reaches the user.
        if (!guard)
            co_return;
        if (can)
            co_await UrlLauncher::launch(url);
        else
            ToastHelper::show(MessageKind::Error, QString(), u"Could not open download link: "_s + url);
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        ToastHelper::show(MessageKind::Error, QString(),
                          u"Error launching update link: "_s + QString::fromUtf8(e.what()));
    }
}
