// The window_manager plugin driven through its channel against the real
// view of an engine.
#include "test_env.h"

#include "engine/embedding.h"
#include "channel_call.h"
#include "engine/method_channel.h"
#include "window_manager/window_manager_plugin.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QtTest>

#include <qcoro/qcorotask.h>

using engine::MethodChannel;
using engine::MethodError;

namespace {

// 16777215, the maximum size a window reports when no limit is set on it; the tests compare
// against it wherever the maximum must be unlimited.
constexpr int kMax = (1 << 24) - 1;

// Builds the map shape the plugin takes and gives back for sizes, e.g. size(450, 500) gives
// {"width": 450, "height": 500}; it serves both as call arguments and to compare getSize replies.
QVariantMap size(int w, int h)
{
    return {{"width", w}, {"height", h}};
}

// The data directory is the folder holding VENDROVA_TEST_APP, and the same file is set as
// aotLibraryPath.
engine::EngineProject testProject()
{
    engine::EngineProject p = engine::EngineProject::forDataDirectory(QFileInfo(VENDROVA_TEST_APP).absolutePath());
    p.aotLibraryPath = VENDROVA_TEST_APP;
    p.entrypointArguments = {"--no-content"};
    return p;
}

// Where a window of this outer size sits when centred on its screen.
QPoint centred(QWindow* w)
{
    const QRect area = w->screen()->availableGeometry();
    // Frame margins are added because the tests compare framePosition, which includes the frame.
    // Example: available area at x 0 with width 1920 and an outer width of 470 gives 0 + (1920 -
    // 470) / 2 = 725; an outer width of 2000 gives -40, which qMax lifts to 0.
    const QSize outer = w->size().grownBy(w->frameMargins());
    // Never above or left of the available area: the title bar stays on it.
    return {qMax(area.x(), area.x() + (area.width() - outer.width()) / 2),
            qMax(area.y(), area.y() + (area.height() - outer.height()) / 2)};
}

} // namespace

// init() builds a fresh view controller and channel for every test and cleanup() drops them, so no
// window state carries over from one test to the next.
class TestWindowManagerPlugin : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void readyToShowAppliesOptions();
    void readyToShowWithTitleOnlyKeepsSize();
    void sizesAndLimits_data();
    void sizesAndLimits();
    void maximizable();
    void center_data();
    void center();
    void showFocusVisible();
    void badArgumentsChangeNothing_data();
    void badArgumentsChangeNothing();
    void unknownMethodIsNotImplemented();
    void noWindow();

private:
    std::unique_ptr<engine::ViewController> m_vc;
    // The caller's side of "window_manager". It never sets a handler, so the plugin's handler on
    // the same name stays in place and answers every call.
    std::unique_ptr<MethodChannel> m_channel;
    // Valid only between init() and cleanup(), while m_vc exists.
    QQuickWindow* window() { return m_vc->view(); }
};

void TestWindowManagerPlugin::init()
{
    // 1280x720 is the starting size that several tests assert is left unchanged.
    m_vc = engine::ViewController::create(1280, 720, testProject());
    QVERIFY(m_vc);
    WindowManagerPluginRegisterWithRegistrar(m_vc->engine()->registrarForPlugin("window_manager"));
    m_channel = std::make_unique<MethodChannel>(m_vc->engine()->messenger(), "window_manager");
}

void TestWindowManagerPlugin::cleanup()
{
    // The channel goes first, while the messenger it was built on still exists.
    m_channel.reset();
    m_vc.reset();
}

void TestWindowManagerPlugin::readyToShowAppliesOptions()
{
    // A backgroundColor of 0 is fully transparent, which is why the window's colour must be rgba 0
    // and its format must carry an 8-bit alpha buffer.
    const QVariantMap options{{"width", 450}, {"height", 500}, {"minWidth", 450}, {"minHeight", 500},
                              {"center", true}, {"backgroundColor", 0}, {"skipTaskbar", false},
                              {"titleBarStyle", "normal"}, {"title", "Vendrova"}};
    // Only the reply's success is checked here; the options go in the next call.
    QVERIFY(invokeChannel(*m_channel, "ensureInitialized").ok);
    const ChannelReply r = invokeChannel(*m_channel, "waitUntilReadyToShow", options);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(window()->size(), QSize(450, 500));
    QCOMPARE(window()->minimumSize(), QSize(450, 500));
    QCOMPARE(window()->title(), QString("Vendrova"));
    QCOMPARE(window()->color(), QColor::fromRgba(0));
    QCOMPARE(window()->format().alphaBufferSize(), 8);
    // center is true, so the frame must sit where centred() puts it.
    QCOMPARE(window()->framePosition(), centred(window()));
    QVERIFY(!window()->isVisible()); // showing is the application's next step
    QCOMPARE(invokeChannel(*m_channel, "getSize").value.toMap(), size(450, 500));
    // getPosition answers with an x/y map that must match the same centred frame point.
    const QVariantMap at = invokeChannel(*m_channel, "getPosition").value.toMap();
    QCOMPARE(QPoint(at["x"].toInt(), at["y"].toInt()), centred(window()));
}

void TestWindowManagerPlugin::readyToShowWithTitleOnlyKeepsSize()
{
    // Options without width or height leave the size from init() untouched.
    QVERIFY(invokeChannel(*m_channel, "waitUntilReadyToShow", QVariantMap{{"title", "Other"}}).ok);
    QCOMPARE(window()->size(), QSize(1280, 720));
    QCOMPARE(window()->title(), QString("Other"));
}

// Steps (method, arguments) and the window they leave.
void TestWindowManagerPlugin::sizesAndLimits_data()
{
    // Each row's steps are {m, a} maps, run in order through the channel.
    QTest::addColumn<QVariantList>("steps");
    QTest::addColumn<QSize>("expectedSize");
    QTest::addColumn<QSize>("expectedMin");
    QTest::addColumn<QSize>("expectedMax");
    QTest::addColumn<bool>("resizable");

    // Arguments default to an empty QVariant, as "center" takes none.
    auto step = [](const QString& m, const QVariant& a = {}) { return QVariant(QVariantMap{{"m", m}, {"a", a}}); };
    const QVariantMap yes{{"value", true}}, no{{"value", false}};
    // The maximum expected when no limit applies.
    const QSize free(kMax, kMax);

    QTest::newRow("set size") << QVariantList{step("setSize", size(500, 400))}
                              << QSize(500, 400) << QSize(0, 0) << free << true;
    QTest::newRow("minimum grows the window") << QVariantList{step("setSize", size(300, 300)), step("setMinimumSize", size(400, 350))}
                                              << QSize(400, 350) << QSize(400, 350) << free << true;
    QTest::newRow("maximum shrinks the window") << QVariantList{step("setMaximumSize", size(200, 250))}
                                                << QSize(200, 250) << QSize(0, 0) << QSize(200, 250) << true;
    // With minimum 200x200 and maximum 9999x9999, a requested 100x1200 has its width raised to 200
    // and keeps its height: 200x1200.
    QTest::newRow("size is kept inside the limits") << QVariantList{step("setMaximumSize", size(9999, 9999)), step("setMinimumSize", size(200, 200)), step("setSize", size(100, 1200))}
                                                    << QSize(200, 1200) << QSize(200, 200) << QSize(9999, 9999) << true;
    // Turning resizing off pins both limits to the current size.
    QTest::newRow("not resizable fixes the size") << QVariantList{step("setSize", size(450, 800)), step("setResizable", no)}
                                                  << QSize(450, 800) << QSize(450, 800) << QSize(450, 800) << false;
    QTest::newRow("a fixed window takes a new size") << QVariantList{step("setResizable", no), step("setSize", size(600, 500))}
                                                     << QSize(600, 500) << QSize(600, 500) << QSize(600, 500) << false;
    // Turning resizing back on restores the 200x200 minimum set earlier and the unlimited maximum;
    // the size is still 1280x720 from init().
    QTest::newRow("resizable again restores the limits") << QVariantList{step("setMinimumSize", size(200, 200)), step("setResizable", no), step("setResizable", yes)}
                                                         << QSize(1280, 720) << QSize(200, 200) << free << true;
    // A minimum set while the window is fixed leaves the pinned limits and the size as they are.
    QTest::newRow("limits set while fixed wait") << QVariantList{step("setSize", size(450, 800)), step("setResizable", no), step("setMinimumSize", size(100, 100))}
                                                 << QSize(450, 800) << QSize(450, 800) << QSize(450, 800) << false;
    QTest::newRow("start-up then splash") << QVariantList{step("waitUntilReadyToShow", QVariantMap{{"width", 450}, {"height", 800}, {"minWidth", 450}, {"minHeight", 800}, {"center", true}}),
                                                          step("setResizable", no), step("setMaximizable", no),
                                                          step("setResizable", yes), step("setMaximizable", yes), step("setMaximumSize", size(9999, 9999)),
                                                          step("setMinimumSize", size(200, 200)), step("setSize", size(1200, 800)), step("center")}
                                          << QSize(1200, 800) << QSize(200, 200) << QSize(9999, 9999) << true;
}

void TestWindowManagerPlugin::sizesAndLimits()
{
    QFETCH(QVariantList, steps);
    QFETCH(QSize, expectedSize);
    QFETCH(QSize, expectedMin);
    QFETCH(QSize, expectedMax);
    QFETCH(bool, resizable);
    for (const QVariant& s : steps) {
        const QVariantMap m = s.toMap();
        // A step that fails stops the row, and the message names its method.
        const ChannelReply r = invokeChannel(*m_channel, m["m"].toString(), m["a"]);
        QVERIFY2(r.ok, qPrintable(m["m"].toString() + ": " + r.message));
    }
    QCOMPARE(window()->size(), expectedSize);
    QCOMPARE(window()->minimumSize(), expectedMin);
    QCOMPARE(window()->maximumSize(), expectedMax);
    // Resizability is checked through the channel as well as through the window's limits.
    QCOMPARE(invokeChannel(*m_channel, "isResizable").value.toBool(), resizable);
    QCOMPARE(invokeChannel(*m_channel, "getSize").value.toMap(), size(expectedSize.width(), expectedSize.height()));
}

void TestWindowManagerPlugin::maximizable()
{
    // A window is maximizable from the start.
    QCOMPARE(invokeChannel(*m_channel, "isMaximizable").value.toBool(), true);
    QVERIFY(invokeChannel(*m_channel, "setMaximizable", QVariantMap{{"value", false}}).ok);
    // Flags are read after the maximize button was turned off.
    const Qt::WindowFlags f = window()->flags();
    QVERIFY(!f.testFlag(Qt::WindowMaximizeButtonHint));
    // The other buttons stay.
    QVERIFY(f.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(f.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(f.testFlag(Qt::WindowTitleHint));
    QCOMPARE(invokeChannel(*m_channel, "isMaximizable").value.toBool(), false);
    QVERIFY(invokeChannel(*m_channel, "setMaximizable", QVariantMap{{"value", true}}).ok);
    QVERIFY(window()->flags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(invokeChannel(*m_channel, "isMaximizable").value.toBool(), true);
}

void TestWindowManagerPlugin::center_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::newRow("small") << QSize(200, 100);
    QTest::newRow("odd sizes") << QSize(451, 333);
    QTest::newRow("as large as the screen") << QGuiApplication::primaryScreen()->availableGeometry().size();
    // Larger than the screen: the title bar stays on it (top left corner in
    // the available area), the rest hangs over the right and bottom edges.
    const QSize area = QGuiApplication::primaryScreen()->availableGeometry().size();
    // On a 1920x1040 area this is 2320x1240: (1920 - 2320) / 2 = -200, so qMax keeps x at area.x.
    QTest::newRow("wider and taller than the screen") << area + QSize(400, 200);
    QTest::newRow("only taller than the screen") << QSize(area.width() / 2, area.height() + 100);
}

void TestWindowManagerPlugin::center()
{
    QFETCH(QSize, windowSize);
    // The window is moved off-centre first, so a center call that did nothing would fail, unless
    // the centred point happened to be (3, 7).
    window()->setPosition(3, 7);
    QVERIFY(invokeChannel(*m_channel, "setSize", size(windowSize.width(), windowSize.height())).ok);
    QVERIFY(invokeChannel(*m_channel, "center").ok);
    const QRect area = window()->screen()->availableGeometry();
    // Example: area at 0,0 of 1920x1040 and a window of 451x333 give x = 1469 / 2 = 734 (integer
    // division) and y = 707 / 2 = 353.
    const QPoint expected(qMax(area.x(), area.x() + (area.width() - windowSize.width()) / 2),
                          qMax(area.y(), area.y() + (area.height() - windowSize.height()) / 2));
    QCOMPARE(window()->framePosition(), expected);
}

void TestWindowManagerPlugin::showFocusVisible()
{
    // The window is hidden after init().
    QCOMPARE(invokeChannel(*m_channel, "isVisible").value.toBool(), false);
    QVERIFY(invokeChannel(*m_channel, "show").ok);
    QVERIFY(window()->isVisible());
    QCOMPARE(invokeChannel(*m_channel, "isVisible").value.toBool(), true);
    QVERIFY(invokeChannel(*m_channel, "focus").ok);
    // Focus arrives asynchronously, so this waits up to five seconds for it.
    QTRY_COMPARE_WITH_TIMEOUT(QGuiApplication::focusWindow(), static_cast<QWindow*>(window()), 5000);
}

void TestWindowManagerPlugin::badArgumentsChangeNothing_data()
{
    // Each row is a call with invalid arguments; the test expects "bad-arguments" and an unchanged
    // window.
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariant>("arguments");
    QTest::newRow("size without height") << "setSize" << QVariant(QVariantMap{{"width", 300}});
    QTest::newRow("negative size") << "setSize" << QVariant(size(-1, 300));
    QTest::newRow("size as text") << "setSize" << QVariant(QVariantMap{{"width", "wide"}, {"height", 300}});
    // Sizes must be whole numbers, so 10.5 is rejected.
    QTest::newRow("fractional size") << "setMinimumSize" << QVariant(QVariantMap{{"width", 10.5}, {"height", 300}});
    QTest::newRow("no arguments at all") << "setMaximumSize" << QVariant();
    QTest::newRow("resizable as text") << "setResizable" << QVariant(QVariantMap{{"value", "yes"}});
    QTest::newRow("maximizable missing") << "setMaximizable" << QVariant(QVariantMap{});
    QTest::newRow("title as number") << "setTitle" << QVariant(QVariantMap{{"title", 5}});
    QTest::newRow("colour out of range") << "setBackgroundColor" << QVariant(QVariantMap{{"color", -1}});
    // The title "X" in these options must not be applied either; the "Before" title in the test
    // shows whether it was.
    QTest::newRow("options with a bad size") << "waitUntilReadyToShow" << QVariant(QVariantMap{{"width", 300}, {"title", "X"}});
    QTest::newRow("options with an unknown title bar") << "waitUntilReadyToShow" << QVariant(QVariantMap{{"titleBarStyle", "fancy"}, {"title", "X"}});
    // skipTaskbar true is rejected, while false is accepted in readyToShowAppliesOptions.
    QTest::newRow("options hiding the task bar entry") << "waitUntilReadyToShow" << QVariant(QVariantMap{{"skipTaskbar", true}, {"title", "X"}});
}

void TestWindowManagerPlugin::badArgumentsChangeNothing()
{
    QFETCH(QString, method);
    QFETCH(QVariant, arguments);
    // Set before the call, so any title the failing call applied would show.
    window()->setTitle("Before");
    const ChannelReply r = invokeChannel(*m_channel, method, arguments);
    QVERIFY(!r.ok);
    QCOMPARE(r.code, QString("bad-arguments"));
    // The message starts with the method's name and ": ".
    QVERIFY2(r.message.startsWith(method + ": "), qPrintable(r.message));
    // These values are the state left by init(): 1280x720, no minimum and the unlimited maximum.
    QCOMPARE(window()->size(), QSize(1280, 720));
    QCOMPARE(window()->minimumSize(), QSize(0, 0));
    QCOMPARE(window()->maximumSize(), QSize(kMax, kMax));
    QCOMPARE(window()->title(), QString("Before"));
    QCOMPARE(invokeChannel(*m_channel, "isResizable").value.toBool(), true);
}

void TestWindowManagerPlugin::unknownMethodIsNotImplemented()
{
    // This plugin has no handling for setAlwaysOnTop, so the reply carries the not-implemented
    // code.
    const ChannelReply r = invokeChannel(*m_channel, "setAlwaysOnTop", QVariantMap{{"value", true}});
    QVERIFY(!r.ok);
    QCOMPARE(r.code, MethodError::notImplementedCode());
}

void TestWindowManagerPlugin::noWindow()
{
    // An engine created without a view controller, so the plugin has no window to act on.
    auto headless = engine::Engine::create(testProject());
    QVERIFY(headless);
    WindowManagerPluginRegisterWithRegistrar(headless->registrarForPlugin("window_manager"));
    MethodChannel channel(headless->messenger(), "window_manager");
    const ChannelReply r = invokeChannel(channel, "setSize", size(100, 100));
    QVERIFY(!r.ok);
    // The plugin answers with "no-window" instead of changing anything.
    QCOMPARE(r.code, QString("no-window"));
}

VENDROVA_TEST_MAIN(TestWindowManagerPlugin)
#include "tst_window_manager_plugin.moc"
