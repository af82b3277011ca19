// Work that the window's first frame does not need waits for that frame.

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QtTest>

#include "constants/app_theme.h"
#include "core/first_frame.h"
#include "test_env.h"

class TestFirstFrame : public QObject {
    Q_OBJECT

    // A window that draws once shown.
    static std::unique_ptr<QQuickWindow> window()
    {
        auto w = std::make_unique<QQuickWindow>();
        w->resize(120, 120);
        w->setColor(Qt::darkCyan);
        return w;
    }

private slots:
    void unwatchedWorkRunsAtOnce()
    {
        QVERIFY(!FirstFrame::waiting());
        int runs = 0;
        FirstFrame::afterFirstFrame(this, [&runs] { ++runs; });
        QCOMPARE(runs, 1);
    }

    // Waiting work runs after the frame in the order it was asked for,
    // unless its context is gone; work asked for later runs at once.
    void waitingWorkRunsAfterTheFrame()
    {
        auto w = window();
        FirstFrame::watch(w.get());
        QVERIFY(FirstFrame::waiting());
        QStringList ran;
        auto gone = std::make_unique<QObject>();
        FirstFrame::afterFirstFrame(this, [&ran] { ran << "first"; });
        FirstFrame::afterFirstFrame(gone.get(), [&ran] { ran << "gone"; });
        FirstFrame::afterFirstFrame(this, [&ran] { ran << "second"; });
        gone.reset();
        QVERIFY(ran.isEmpty());
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!FirstFrame::waiting(), 10000);
        QCOMPARE(ran, QStringList({"first", "second"}));
        FirstFrame::afterFirstFrame(this, [&ran] { ran << "after"; });
        QCOMPARE(ran.last(), QStringLiteral("after"));
    }

    // The splash is drawn with two faces of the bundled font (the shell's
    // regular text and its black title); the other files are registered
    // once the first frame is shown, as the shell asks. A renamed file
    // would leave the splash in a fallback font.
    void firstFrameFontsThenTheRest()
    {
        QVERIFY2(!QFontDatabase::families().contains(AppTheme::fontFamily()), "the font was registered before the test");
        auto w = window();
        FirstFrame::watch(w.get());
        AppTheme::loadFirstFrameFonts();
        FirstFrame::afterFirstFrame(this, [] { AppTheme::loadFonts(); });
        QStringList styles = QFontDatabase::styles(AppTheme::fontFamily());
        styles.sort();
        QCOMPARE(styles, QStringList({QStringLiteral("Black"), QStringLiteral("Regular")}));
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(!FirstFrame::waiting(), 10000);
        // Eight weights (200 to 900), upright and italic.
        QCOMPARE(QFontDatabase::styles(AppTheme::fontFamily()).size(), 16);
        QVERIFY(QFontDatabase::families().contains(QStringLiteral("Material Icons")));
        // Each file once: asking again registers nothing more.
        const int families = QFontDatabase::families().size();
        AppTheme::loadFonts();
        AppTheme::loadFirstFrameFonts();
        QCOMPARE(QFontDatabase::families().size(), families);
    }

    // A window closed before it drew, or never drawn, does not hold the
    // work back for good.
    void undrawnWindowReleasesTheWork_data()
    {
        QTest::addColumn<bool>("destroyed");
        QTest::newRow("window destroyed") << true;
        QTest::newRow("window never shown") << false;
    }
    void undrawnWindowReleasesTheWork()
    {
        QFETCH(bool, destroyed);
        auto w = window();
        FirstFrame::watch(w.get());
        bool ran = false;
        FirstFrame::afterFirstFrame(this, [&ran] { ran = true; });
        if (destroyed)
            w.reset();
        QTRY_VERIFY_WITH_TIMEOUT(ran, FirstFrame::kLongestWaitMs + 10000);
        QVERIFY(!FirstFrame::waiting());
    }
};

VENDROVA_TEST_MAIN(TestFirstFrame)
#include "tst_first_frame.moc"
