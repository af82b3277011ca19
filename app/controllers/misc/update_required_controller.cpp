#include "controllers/misc/update_required_controller.h"

#include "constants/app_color.h"
#include "core/async.h"
#include "core/snackbar.h"
#include "services/force_update_service.h"
#include "services/platform/url_launcher.h"

using namespace Qt::StringLiterals;

namespace {
void showFailure(const QString& message)
{
    SnackbarOptions options;
    options.message = message;
    options.position = SnackbarOptions::Bottom;
    options.backgroundColor = AppColor::error();
    options.textColor = Qt::white;
    Snackbar::instance()->show(options);
}
} // namespace

UpdateRequiredController::UpdateRequiredController(QObject* parent) : Controller(parent)
{
    connect(ForceUpdateService::instance(), &ForceUpdateService::configurationChanged, this,
            &UpdateRequiredController::changed);
}

void UpdateRequiredController::onInit()
{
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
        if (!guard)
            co_return;
        if (can)
            co_await UrlLauncher::launch(url);
        else
            showFailure(u"Could not open download link: "_s + url);
    } catch (const std::exception& e) {
        if (!guard)
            co_return;
        showFailure(u"Error launching update link: "_s + QString::fromUtf8(e.what()));
    }
}
