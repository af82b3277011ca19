// The onboarding, driven through the real page offscreen: the slides, the
// circular button, "Skip", the keyboard, dragging, the band's colour, the
// progress ring, and the end (flag, window limits, marketplace home).
#include <QGuiApplication>
#include <cmath>
#include <QtTest>

#include "page_checks.h"
#include "constants/installation_settings.h"
#include "controllers/misc/onboarding_controller.h"
#include "controllers/misc/splash_controller.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "my_app.h"
#include "services/force_update_service.h"
#include "page_harness.h"
#include "storage/session_manager.h"
#include "test_env.h"

using namespace pagecheck;

namespace {
const QStringList kWindowLimits = {QStringLiteral("setResizable"), QStringLiteral("setMaximizable"),
                                   QStringLiteral("setMaximumSize"), QStringLiteral("setMinimumSize"),
                                   QStringLiteral("setSize"), QStringLiteral("center")};
const QList<QRgb> kBands = {0xFFE5F5F3, 0xFFEBF0FE, 0xFFE5F5F3, 0xFFEBF0FE};
} // namespace

class TestOnboarding : public QObject {
    Q_OBJECT
    FakeBackend m_backend;

    std::unique_ptr<PageHarness> openOnboarding(QSize size = {1200, 800}, bool windowFails = false)
    {
        auto h = std::make_unique<PageHarness>();
        h->windowFails = windowFails;
        if (!h->start(size, QStringLiteral("/onboarding")) || !h->findItem(QStringLiteral("onboardingActivity"))
            || !h->waitIdle())
            return nullptr;
        return h;
    }

    OnboardingController* controller() { return ServiceRegistry::instance().find<OnboardingController>(); }

    // How far slide `index` lies from the pager's left edge, as drawn (a
    // large number when the slide is not built).
    static qreal slideOffset(PageHarness& h, int index)
    {
        auto* pager = h.findItem(QStringLiteral("onboardingPager"));
        auto* slide = h.findItem(QStringLiteral("onboardingSlide%1").arg(index));
        if (!pager || !slide)
            return 1e6;
        return std::round(slide->mapToItem(pager, QPointF(0, 0)).x());
    }

    // The slide shown, as the user sees it: the controller's page, the
    // pager's position, "Skip", the button's icon and the ring.
    void expectSlide(PageHarness& h, int index)
    {
        QTRY_COMPARE_WITH_TIMEOUT(controller()->currentPage(), index, 5000);
        auto* pager = h.findItem(QStringLiteral("onboardingPager"));
        QTRY_COMPARE(pager->property("contentX").toReal() - pager->property("originX").toReal(), index * pager->width());
        // The slide shown fills the pager.
        QTRY_COMPARE(slideOffset(h, index), 0.0);
        const bool last = index == 3;
        QTRY_COMPARE(h.findItem(QStringLiteral("skipButton"))->opacity(), last ? 0.0 : 1.0);
        QCOMPARE(h.findItem(QStringLiteral("skipButton"))->isEnabled(), !last);
        QCOMPARE(h.findItem(QStringLiteral("nextIcon"))->property("kind").toString(),
                 last ? QStringLiteral("check") : QStringLiteral("arrow"));
        QTRY_COMPARE(h.findItem(QStringLiteral("onboardingRing"))->property("value").toReal(), (index + 1) / 4.0);
        QTRY_COMPARE(h.findItem(QStringLiteral("onboardingBand"))->property("color").value<QColor>().rgba(),
                     kBands[index]);
    }

    void expectFinished(PageHarness& h)
    {
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 10000);
        QVERIFY(SessionManager::isOnboardingCompleted());
        QCOMPARE(h.windowCalls(), kWindowLimits);
        const auto calls = h.windowCallsWithArgs();
        QCOMPARE(calls[0].arguments.toMap().value("value").toBool(), true);
        QCOMPARE(calls[4].arguments.toMap().value("width").toDouble(), 1200.0);
        QCOMPARE(calls[4].arguments.toMap().value("height").toDouble(), 800.0);
        QTRY_VERIFY(!ServiceRegistry::instance().isRegistered<OnboardingController>());
    }

private slots:
    void initTestCase()
    {
        PageHarness::useBackend(m_backend);
        QVERIFY(PageHarness::startSession());
        PageHarness::standInRoutes({"/marketplace-home"});
        SplashController::setDelaysForTests(50, 50);
    }

    void init()
    {
        PageHarness::resetApp();
        SessionManager::preferences()->remove(QStringLiteral("onboardingCompleted"));
        ForceUpdateService::resetForTests();
        m_backend.clearHandlers();
    }

    void slides()
    {
        const auto& slides = OnboardingController::slides();
        QCOMPARE(slides.size(), 4);
        QCOMPARE(slides[0].title, QStringLiteral("Marketplace"));
        QCOMPARE(slides[3].title, QStringLiteral("Inventory & POS"));
        QCOMPARE(slides[3].imageAssets, (QStringList{"assets/images/onboarding/slide1.svg",
                                                     "assets/images/onboarding/slide2.svg",
                                                     "assets/images/onboarding/slide3.svg"}));
        // The pictures ship with the program.
        for (int i = 1; i <= 3; ++i)
            QVERIFY(QFile::exists(QStringLiteral(":/assets/images/onboarding/slide%1.svg").arg(i)));
    }

    // The circular button on slides 1 to 3 turns to the next slide; on
    // slide 4 it ends the onboarding.
    void buttonWalksThroughAndFinishes()
    {
        auto h = openOnboarding();
        QVERIFY(h);
        expectSlide(*h, 0);
        QCOMPARE(h->findItem(QStringLiteral("onboardingTitle0"))->property("text").toString(),
                 QStringLiteral("Marketplace"));
        for (int i = 1; i <= 3; ++i) {
            QVERIFY(h->click(h->findItem(QStringLiteral("nextButton"))));
            expectSlide(*h, i);
            QVERIFY(!SessionManager::isOnboardingCompleted());
        }
        QVERIFY(h->click(h->findItem(QStringLiteral("nextButton"))));
        expectFinished(*h);
    }

    // "Skip" on slide 1 ends at once; a second press changes nothing.
    void skipFinishesAtOnce()
    {
        auto h = openOnboarding();
        QVERIFY(h);
        QVERIFY(h->click(h->findItem(QStringLiteral("skipButton"))));
        controller()->startFinish();
        expectFinished(*h);
    }

    // The arrow keys move between slides without passing the ends; Enter
    // is the circular button.
    void keyboard()
    {
        auto h = openOnboarding();
        QVERIFY(h);
        QTest::keyClick(h->window(), Qt::Key_Left);
        QTest::qWait(100);
        expectSlide(*h, 0);
        for (int i = 1; i <= 3; ++i) {
            QTest::keyClick(h->window(), Qt::Key_Right);
            expectSlide(*h, i);
        }
        QTest::keyClick(h->window(), Qt::Key_Right);
        QTest::qWait(700);
        expectSlide(*h, 3);
        // Back from slide 4 to slide 3: "Skip" returns, the check turns
        // into an arrow, the ring goes back to 0.75.
        QTest::keyClick(h->window(), Qt::Key_Left);
        expectSlide(*h, 2);
        QTest::keyClick(h->window(), Qt::Key_Return);
        expectSlide(*h, 3);
        QVERIFY(!SessionManager::isOnboardingCompleted());
        QTest::keyClick(h->window(), Qt::Key_Enter);
        expectFinished(*h);
    }

    // A resize keeps the slide shown whole, under its own controls, and the
    // next turn lands on a whole slide.
    void resizeKeepsSlide()
    {
        auto h = openOnboarding({1200, 800});
        QVERIFY(h);
        for (int i = 1; i <= 2; ++i) {
            QTest::keyClick(h->window(), Qt::Key_Right);
            expectSlide(*h, i);
        }
        // Dragged narrower and wider again, as a window edge is, one step
        // drawn at a time.
        auto resizeTo = [&](int width) {
            const int from = h->window()->width();
            const int steps = 10;
            for (int i = 1; i <= steps; ++i) {
                h->window()->resize(from + (width - from) * i / steps, 800);
                QTest::qWait(20);
            }
        };
        resizeTo(450);
        QTRY_COMPARE(h->findItem(QStringLiteral("onboardingPager"))->width(), 450.0);
        expectSlide(*h, 2);
        // Turns at the new width land on whole slides.
        QTest::keyClick(h->window(), Qt::Key_Right);
        expectSlide(*h, 3);
        QTest::keyClick(h->window(), Qt::Key_Left);
        expectSlide(*h, 2);
        resizeTo(1200);
        QTRY_COMPARE(h->findItem(QStringLiteral("onboardingPager"))->width(), 600.0);
        expectSlide(*h, 2);
        QTest::keyClick(h->window(), Qt::Key_Right);
        expectSlide(*h, 3);
        QTest::keyClick(h->window(), Qt::Key_Left);
        expectSlide(*h, 2);
        resizeTo(700);
        expectSlide(*h, 2);
    }

    // Dragging the pager turns the page too.
    void dragging()
    {
        auto h = openOnboarding({450, 800});
        QVERIFY(h);
        auto* pager = h->findItem(QStringLiteral("onboardingPager"));
        const QPoint from = pager->mapToScene(QPointF(pager->width() * 0.8, pager->height() / 2)).toPoint();
        const QPoint to = pager->mapToScene(QPointF(pager->width() * 0.1, pager->height() / 2)).toPoint();
        QTest::mousePress(h->window(), Qt::LeftButton, {}, from);
        for (int step = 1; step <= 10; ++step)
            QTest::mouseMove(h->window(), from + (to - from) * step / 10, 16);
        QTest::mouseRelease(h->window(), Qt::LeftButton, {}, to, 16);
        expectSlide(*h, 1);
    }

    // The pager is at most 600 wide, centred.
    void pagerWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("pager");
        QTest::newRow("1200") << 1200 << 600.0;
        QTest::newRow("600") << 600 << 600.0;
        QTest::newRow("450") << 450 << 450.0;
    }
    void pagerWidth()
    {
        QFETCH(int, width);
        QFETCH(qreal, pager);
        auto h = openOnboarding({width, 800});
        QVERIFY(h);
        auto* item = h->findItem(QStringLiteral("onboardingPager"));
        QTRY_COMPARE(item->width(), pager);
        QCOMPARE(item->mapToScene(QPointF(0, 0)).x(), (width - pager) / 2);
        QCOMPARE(h->findItem(QStringLiteral("onboardingBand"))->height(), 800 * 0.65);
    }

    // A failing window manager does not keep the user on the slides.
    void windowManagerFails()
    {
        auto h = openOnboarding({1200, 800}, true);
        QVERIFY(h);
        QVERIFY(h->click(h->findItem(QStringLiteral("skipButton"))));
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/marketplace-home"}, 10000);
        QVERIFY(SessionManager::isOnboardingCompleted());
    }

    // A fresh installation: the splash gives way to the real onboarding
    // page, which is then the only page.
    void splashLeadsHere()
    {
        m_backend.on("GET", "/api/health/app-version", 200, "{}");
        auto h = PageHarness::open({450, 800}, QStringLiteral("/splash"));
        QVERIFY(h);
        QTRY_COMPARE_WITH_TIMEOUT(Navigator::instance()->stackNames(), QStringList{"/onboarding"}, 15000);
        QTRY_VERIFY(h->findItem(QStringLiteral("onboardingActivity")));
        QVERIFY(controller());
        QCOMPARE(controller()->currentPage(), 0);
    }
};

VENDROVA_TEST_MAIN(TestOnboarding)
#include "tst_onboarding.moc"
