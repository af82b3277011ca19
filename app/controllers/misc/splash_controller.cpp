#include "controllers/misc/splash_controller.h"

#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "services/platform/window_limits.h"
#include "core/shell.h"
#include "services/force_update_service.h"
#include "storage/session_manager.h"

#include <QEasingCurve>
#include <QTimer>
#include <utility>
#include <qcoro/qcorotimer.h>

using namespace Qt::StringLiterals;

namespace {
constexpr int kAnimationMs = 1500;
constexpr int kDecisionMs = 2500;
constexpr int kSoftUpdateDelayMs = 500;
// Opacity and scale move during the first 60 % of the run.
constexpr qreal kIntervalEnd = 0.6;

struct Delays {
    int decision = kDecisionMs;
    int softUpdate = kSoftUpdateDelayMs;
};
Delays& delays()
{
    static Delays d;
    return d;
}
} // namespace

SplashController::SplashController(QObject* parent) : Controller(parent) {}

void SplashController::setDelaysForTests(int decisionMs, int softUpdateMs)
{
    delays() = Delays{decisionMs, softUpdateMs};
}

void SplashController::resetDelays()
{
    delays() = Delays{};
}

void SplashController::applyProgress(qreal t)
{
    const qreal local = qBound(0.0, t / kIntervalEnd, 1.0);
    m_opacity = QEasingCurve(QEasingCurve::InCubic).valueForProgress(local);
    m_scale = 0.8 + 0.2 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(local);
    emit animationChanged();
}

void SplashController::onInit()
{
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kAnimationMs);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { applyProgress(v.toReal()); });
    applyProgress(0.0);
    m_animation->start();

    // Not tied to this controller: the decision runs even when the splash
    // route has been removed in the meantime. Until it has navigated, routes
    // that services ask for (a recovered referral's listing) wait, so that
    // they open above the page it chooses.
    Shell::holdServiceRoutes();
    QTimer::singleShot(delays().decision, qApp, [] { startDetached(decide(), u"SplashController"_s); });
}

void SplashController::onClose()
{
    if (m_animation) {
        m_animation->stop();
        m_animation->deleteLater();
        m_animation = nullptr;
    }
}

// Releases the routes held since the splash opened, whichever way the
// decision ends (an error included): shown above the chosen page, or
// dropped when the program must be updated first. Named, not local: the
// decision's coroutine frame holds one.
namespace SplashRoutes {
struct Release {
    bool done = false;
    void now(bool show)
    {
        if (!std::exchange(done, true))
            Shell::releaseServiceRoutes(show);
    }
    ~Release() { now(true); }
};
} // namespace SplashRoutes

QCoro::Task<void> SplashController::decide()
{
    SplashRoutes::Release release;
    const auto status = co_await ForceUpdateService::instance()->checkUpdateStatus();
    auto* navigator = Navigator::instance();
    if (status == ForceUpdateService::UpdateStatus::forceUpdate) {
        navigator->replaceAll(u"/update-required"_s);
        release.now(false);
        co_return;
    }

    // The window becomes a normal one; a failing window manager does not
    // keep the user on the splash.
    co_await applyMainWindowLimits(u"SplashController"_s);

    if (SessionManager::isOnboardingCompleted()) {
        const bool merchant = SessionManager::isLoggedIn() && SessionManager::getUserRole() == u"merchant"_s;
        navigator->replaceAll(merchant ? u"/business-home"_s : u"/marketplace-home"_s);
    } else {
        navigator->replace(u"/onboarding"_s);
    }
    release.now(true);

    if (status == ForceUpdateService::UpdateStatus::softUpdate && Shell::isShown()) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(delays().softUpdate));
        if (Shell::isShown())
            Shell::showDialog(QUrl(u"qrc:/activities/misc/SoftUpdateDialog.qml"_s));
    }
}
