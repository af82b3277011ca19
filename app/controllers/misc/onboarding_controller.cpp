/*
 * Drives the onboarding pager over a fixed list of four slides. The controller never sets the page
 * itself: nextPage and the arrow handlers emit pageRequested, and only onPageChanged, which the
 * pager calls once a turn ends, moves m_currentPage. Pressing next on the last slide, or skipping,
 * starts finishOnboarding. That task records completion, applies the main window's limits and
 * replaces every route with the marketplace home.
 */
#include "controllers/misc/onboarding_controller.h"

#include "core/async.h"
#include "core/navigator.h"
#include "services/platform/window_limits.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {
const QString kSlide1 = u"assets/images/onboarding/slide1.svg"_s;
const QString kSlide2 = u"assets/images/onboarding/slide2.svg"_s;
const QString kSlide3 = u"assets/images/onboarding/slide3.svg"_s;
} // namespace

QVariantMap OnboardingSlide::toVariant() const
{
    return {{u"title"_s, title},
            {u"description"_s, description},
            {u"imageAsset"_s, imageAsset},
            {u"imageAssets"_s, imageAssets},
            {u"backgroundColor"_s, backgroundColor}};
}

const QList<OnboardingSlide>& OnboardingController::slides()
{
    // Built once on the first call. The fourth slide leaves imageAsset empty and composes the
    // three pictures through imageAssets instead.
    static const QList<OnboardingSlide> all{
        {u"Marketplace"_s,
         u"Discover freelancers, premium goods, and local services. Find everything you need seamlessly."_s, kSlide1,
         {}, QColor::fromRgba(0xFFE5F5F3)},
        {u"Launch Your E-commerce"_s,
         u"Create a beautiful digital storefront instantly and advertise your inventory to a massive audience for free."_s,
         kSlide2, {}, QColor::fromRgba(0xFFEBF0FE)},
        {u"Secure & Verified"_s,
         u"Experience absolute peace of mind. We ensure top-tier security so you always get the best without the risk."_s,
         kSlide3, {}, QColor::fromRgba(0xFFE5F5F3)},
        {u"Inventory & POS"_s,
         u"Manage your entire business offline. Track stock, scan barcodes, and sync automatically when you reconnect."_s,
         {}, {kSlide1, kSlide2, kSlide3}, QColor::fromRgba(0xFFEBF0FE)},
    };
    return all;
}

OnboardingController::OnboardingController(QObject* parent) : Controller(parent) {}

QVariantList OnboardingController::slidesForQml() const
{
    QVariantList list;
    for (const OnboardingSlide& slide : slides())
        list.append(slide.toVariant());
    return list;
}

void OnboardingController::nextPage()
{
    // With four slides, a press on page 3 ends the onboarding instead of asking for a page 4.
    if (m_currentPage + 1 == slideCount()) {
        startFinish();
        return;
    }
    emit pageRequested(m_currentPage + 1);
}

void OnboardingController::showNextSlide()
{
    if (m_currentPage + 1 < slideCount())
        emit pageRequested(m_currentPage + 1);
}

void OnboardingController::showPreviousSlide()
{
    if (m_currentPage > 0)
        emit pageRequested(m_currentPage - 1);
}

void OnboardingController::onPageChanged(int index)
{
    // Out-of-range and repeated indexes are dropped, so currentPageChanged fires only on a real
    // move.
    if (index < 0 || index >= slideCount() || index == m_currentPage)
        return;
    m_currentPage = index;
    emit currentPageChanged();
}

void OnboardingController::startFinish()
{
    // An early check before any task starts; finishOnboarding checks the flag again because it can
    // also be called directly.
    if (m_finishing)
        return;
    startDetached(finishOnboarding(), u"OnboardingController"_s);
}

QCoro::Task<void> OnboardingController::finishOnboarding()
{
    if (m_finishing)
        co_return;
    m_finishing = true;
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    // The flag is stored before the awaited window change, so it is kept even if the page goes
    // away meanwhile.
    SessionManager::setOnboardingCompleted();
    co_await applyMainWindowLimits(u"OnboardingController"_s);
    // The page has gone meanwhile (the program is closing): nothing opens.
    if (!guard)
        co_return;
    // Closes this controller with its route.
    Navigator::instance()->replaceAll(u"/marketplace-home"_s);
}
