// The engine: loading an application library and running its entry with
// the arguments, refusing what cannot be run, the view and its next-frame
// callback, and the plugin registrars.
#include "test_env.h"

#include "engine/embedding.h"
#include "engine/method_channel.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtTest>

using engine::Engine;
using engine::EngineProject;
using engine::ViewController;

namespace {

// Builds the project for the library's own folder as data directory, then overrides the library
// path and the entry arguments.
EngineProject projectFor(const QString& library, const QStringList& arguments = {})
{
    EngineProject p = EngineProject::forDataDirectory(QFileInfo(library).absolutePath());
    p.aotLibraryPath = library;
    p.entrypointArguments = arguments;
    return p;
}

// Reads the counter the test application's entry keeps on the QML engine; 0 until the entry has
// run.
int entryCalls(Engine* e)
{
    return e->qmlEngine()->property("entryCalls").toInt();
}

} // namespace

class TestEngine : public QObject {
    Q_OBJECT
private slots:
    void dataDirectoryLayout();
    void runsEntryWithArguments_data();
    void runsEntryWithArguments();
    void relativeLibraryPathIsTakenFromProgramFolder();
    void createFails_data();
    void createFails();
    void engineGoneBeforeEntryRuns();
    void viewOfGivenSize();
    void registrarsPerPluginName();
    void pluginsLiveAsLongAsEngine();
    void hiddenViewNextFrameIsFirstContent();
    void hiddenViewWithContentFiresOnce();
    void visibleViewNextFrameIsSwappedFrame();
    void asynchronousLoadingRunsFromEventLoop_data();
    void asynchronousLoadingRunsFromEventLoop();
};

void TestEngine::dataDirectoryLayout()
{
    // The trailing slash does not give a doubled separator, and the default library name is
    // app.so.
    const EngineProject p = EngineProject::forDataDirectory("/opt/vendrova/data/");
    QCOMPARE(p.assetsPath, QString("/opt/vendrova/data/assets"));
    QCOMPARE(p.icuDataPath, QString("/opt/vendrova/data/icudtl.dat"));
    QCOMPARE(p.aotLibraryPath, QString("/opt/vendrova/data/app.so"));
    QVERIFY(p.entrypoint.isEmpty());
    QVERIFY(p.entrypointArguments.isEmpty());
    // A relative directory stays relative; nothing is resolved here.
    QCOMPARE(EngineProject::forDataDirectory("data").aotLibraryPath, QString("data/app.so"));
}

void TestEngine::runsEntryWithArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("none") << QStringList();
    QTest::newRow("a, b") << QStringList{"a", "b"};
    QTest::newRow("spaces, UTF-8, options") << QStringList{"two words", "Ünïcødé ✓", "--flag=x", "-platform"};
    // The empty argument must arrive as an empty string in the middle, not be dropped.
    QTest::newRow("an empty argument keeps its place") << QStringList{"first", "", "last"};
}

void TestEngine::runsEntryWithArguments()
{
    QFETCH(QStringList, arguments);
    auto e = Engine::create(projectFor(VENDROVA_TEST_APP, arguments));
    QVERIFY(e);
    // Nothing runs before run(), and run() itself only schedules the entry.
    QTest::qWait(20);
    // Creating the engine alone never calls the entry, even after the event loop has turned.
    QCOMPARE(entryCalls(e.get()), 0);
    QVERIFY(e->run());
    // Still 0 right after run() returns true: the entry waits for the event loop.
    QCOMPARE(entryCalls(e.get()), 0);
    QTRY_COMPARE_WITH_TIMEOUT(entryCalls(e.get()), 1, 10000);
    QCOMPARE(e->qmlEngine()->property("entryArguments").toStringList(), arguments);
    // A bare engine gives the entry no view.
    QCOMPARE(e->qmlEngine()->property("entryHadView").toBool(), false);
    // A second run is refused and the entry does not run again.
    QVERIFY(!e->run());
    // Leaves time for a wrongly scheduled second entry to show up in the count.
    QTest::qWait(50);
    QCOMPARE(entryCalls(e.get()), 1);
}

void TestEngine::relativeLibraryPathIsTakenFromProgramFolder()
{
    // The test application's path relative to the program folder, not to the working directory.
    const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(VENDROVA_TEST_APP);
    QVERIFY(QDir::isRelativePath(relative));
    EngineProject p;
    p.aotLibraryPath = relative;
    auto e = Engine::create(p);
    QVERIFY(e);
    // create() resolves the relative path against the program folder and keeps the absolute one in
    // project().
    QCOMPARE(e->project().aotLibraryPath, QFileInfo(VENDROVA_TEST_APP).absoluteFilePath());
    QVERIFY(e->run());
    QTRY_COMPARE_WITH_TIMEOUT(entryCalls(e.get()), 1, 10000);
}

void TestEngine::createFails_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("entrypoint");
    QTest::newRow("missing file") << "missing/app.so" << "";
    QTest::newRow("empty path") << "" << "";
    QTest::newRow("a folder") << "." << "";
    QTest::newRow("not a library") << "text" << "";
    QTest::newRow("library without the entry") << VENDROVA_NO_ENTRY_APP << "";
    QTest::newRow("named entry that does not exist") << VENDROVA_TEST_APP << "no_such_entry";
}

void TestEngine::createFails()
{
    QFETCH(QString, library);
    QFETCH(QString, entrypoint);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Placeholders become real paths inside the temporary directory: "text" a plain-text file
    // named app.so, "." the directory itself, and "missing/app.so" a path under a subfolder that
    // does not exist.
    if (library == "text") {
        library = dir.filePath("app.so");
        QFile f(library);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not an ELF file\n");
    } else if (library == "." || library.startsWith("missing")) {
        library = dir.filePath(library);
    }
    EngineProject p = projectFor(library);
    p.aotLibraryPath = library;
    p.entrypoint = entrypoint;
    // Engine::create and ViewController::create refuse the same projects.
    QVERIFY(!Engine::create(p));
    QVERIFY(!ViewController::create(640, 480, p));
}

void TestEngine::engineGoneBeforeEntryRuns()
{
    auto e = Engine::create(projectFor(VENDROVA_TEST_APP));
    QVERIFY(e);
    QVERIFY(e->run());
    // Destroyed while the entry is still scheduled; the test passes if the wait that follows ends
    // without a crash.
    e.reset();
    // The scheduled entry must not run against a destroyed engine.
    QTest::qWait(100);
}

void TestEngine::viewOfGivenSize()
{
    // A zero width is refused.
    QVERIFY(!ViewController::create(0, 480, projectFor(VENDROVA_TEST_APP)));
    auto vc = ViewController::create(640, 480, projectFor(VENDROVA_TEST_APP, {"x"}));
    QVERIFY(vc);
    QVERIFY(vc->engine());
    QVERIFY(vc->view());
    // The native window is the view itself.
    QCOMPARE(vc->nativeWindow(), static_cast<QWindow*>(vc->view()));
    QCOMPARE(vc->view()->size(), QSize(640, 480));
    QVERIFY(!vc->view()->isVisible());
    // The controller starts the engine: the entry runs with the view and
    // puts its content into it.
    QTRY_COMPARE_WITH_TIMEOUT(entryCalls(vc->engine()), 1, 10000);
    QCOMPARE(vc->engine()->qmlEngine()->property("entryHadView").toBool(), true);
    QCOMPARE(vc->engine()->qmlEngine()->property("entryArguments").toStringList(), QStringList{"x"});
    QTRY_VERIFY_WITH_TIMEOUT(vc->view()->contentItem()->findChild<QQuickItem*>("testContent"), 10000);
    // The controller has already run the engine, so a further run is refused.
    QVERIFY(!vc->engine()->run());
}

void TestEngine::registrarsPerPluginName()
{
    auto vc = ViewController::create(320, 240, projectFor(VENDROVA_TEST_APP, {"--no-content"}));
    QVERIFY(vc);
    Engine* e = vc->engine();
    // One registrar per plugin name: asking twice returns the same one, another name a different
    // one, and all share the engine's messenger.
    engine::PluginRegistrar* a = e->registrarForPlugin("window_manager");
    QVERIFY(a);
    QCOMPARE(e->registrarForPlugin("window_manager"), a);
    QVERIFY(e->registrarForPlugin("url_launcher") != a);
    QCOMPARE(a->messenger(), e->messenger());
    QCOMPARE(a->window(), static_cast<QWindow*>(vc->view()));

    auto headless = Engine::create(projectFor(VENDROVA_TEST_APP));
    QVERIFY(headless);
    // Without a view controller the registrar has no window.
    QCOMPARE(headless->registrarForPlugin("window_manager")->window(), nullptr);
}

void TestEngine::pluginsLiveAsLongAsEngine()
{
    // The counter is shared with the deleter, which bumps it when the plugin's last shared pointer
    // lets go of the int.
    auto released = std::make_shared<int>(0);
    auto vc = ViewController::create(320, 240, projectFor(VENDROVA_TEST_APP));
    QVERIFY(vc);
    vc->engine()->registrarForPlugin("a")->addPlugin(std::shared_ptr<void>(new int(1), [released](void* p) {
        ++*released;
        delete static_cast<int*>(p);
    }));
    QTRY_COMPARE_WITH_TIMEOUT(entryCalls(vc->engine()), 1, 10000);
    // Still held after the entry has run.
    QCOMPARE(*released, 0);
    vc.reset();
    // Released exactly once, when the controller and its engine go.
    QCOMPARE(*released, 1);
}

void TestEngine::hiddenViewNextFrameIsFirstContent()
{
    // --no-content keeps the view empty, so the test decides when the first content appears.
    auto vc = ViewController::create(320, 240, projectFor(VENDROVA_TEST_APP, {"--no-content"}));
    QVERIFY(vc);
    int fired = 0;
    vc->setNextFrameCallback([&fired] { ++fired; });
    QTRY_COMPARE_WITH_TIMEOUT(entryCalls(vc->engine()), 1, 10000);
    QTest::qWait(200);
    QCOMPARE(fired, 0); // no content yet, so no frame

    // Owned by the content item (a parent item alone does not delete it).
    new QQuickItem(vc->view()->contentItem());
    QCOMPARE(fired, 0); // never inside the call that set the content
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 5000);
    new QQuickItem(vc->view()->contentItem()); // owned like the first
    QTest::qWait(100);
    // The callback is one-shot: more content after it fired does not call it again.
    QCOMPARE(fired, 1);
}

void TestEngine::hiddenViewWithContentFiresOnce()
{
    auto vc = ViewController::create(320, 240, projectFor(VENDROVA_TEST_APP));
    QVERIFY(vc);
    int fired = 0;
    vc->setNextFrameCallback([&fired] { ++fired; });
    // The test application's own content counts as first content, so the callback fires without
    // any item added here.
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 10000);
    QVERIFY(vc->view()->contentItem()->findChild<QQuickItem*>("testContent"));

    // A callback set once content is there runs on the next turn.
    int again = 0;
    vc->setNextFrameCallback([&again] { ++again; });
    QTRY_COMPARE_WITH_TIMEOUT(again, 1, 5000);
    QTest::qWait(100);
    // Setting a new callback does not rerun the first one.
    QCOMPARE(fired, 1);
    QCOMPARE(again, 1);
}

void TestEngine::visibleViewNextFrameIsSwappedFrame()
{
    auto vc = ViewController::create(320, 240, projectFor(VENDROVA_TEST_APP));
    QVERIFY(vc);
    QTRY_VERIFY_WITH_TIMEOUT(vc->view()->contentItem()->findChild<QQuickItem*>("testContent"), 10000);
    vc->view()->show();
    QVERIFY(QTest::qWaitForWindowExposed(vc->view()));
    int swapped = 0;
    int fired = 0;
    // Queued, so swapped counts only swaps already delivered to this thread; the check inside the
    // callback then needs the callback to come after at least one of them.
    connect(vc->view(), &QQuickWindow::frameSwapped, this, [&swapped] { ++swapped; }, Qt::QueuedConnection);
    vc->setNextFrameCallback([&] {
        // A failed QVERIFY here returns from the lambda and marks the running test function as
        // failed.
        QVERIFY(swapped >= 1);
        ++fired;
    });
    vc->forceRedraw();
    QTRY_COMPARE_WITH_TIMEOUT(fired, 1, 10000);
    // A second redraw with no callback pending must not call the spent one again.
    vc->forceRedraw();
    QTest::qWait(200);
    QCOMPARE(fired, 1);
}

void TestEngine::asynchronousLoadingRunsFromEventLoop_data()
{
    QTest::addColumn<bool>("shown");
    QTest::newRow("hidden view") << false;
    QTest::newRow("shown view") << true;
}

void TestEngine::asynchronousLoadingRunsFromEventLoop()
{
    QFETCH(bool, shown);
    // The view stays empty, so the loader's item is the only content.
    auto vc = ViewController::create(320, 240, projectFor(VENDROVA_TEST_APP, {"--no-content"}));
    QVERIFY(vc);
    // The rows cover both states: loading must go on whether or not the window is shown.
    if (shown)
        vc->view()->show();
    QQmlComponent component(vc->engine()->qmlEngine());
    component.setData("import QtQuick\n"
                      "Item { property alias status: loader.status\n"
                      "  Loader { id: loader; asynchronous: true\n"
                      "    sourceComponent: Rectangle { width: 10; height: 10 } } }",
                      QUrl());
    std::unique_ptr<QObject> object(component.create());
    QVERIFY2(object, qPrintable(component.errorString()));
    auto* item = qobject_cast<QQuickItem*>(object.get());
    // Parented into the scene only; the unique_ptr still owns the object.
    item->setParentItem(vc->view()->contentItem());
    // Loading goes on from the event loop, not inside create().
    QCOMPARE(object->property("status").toInt(), 2 /* Loader.Loading */);
    // Ready arrives only while the wait spins the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(object->property("status").toInt(), 1 /* Loader.Ready */, 10000);
    // Deleted explicitly while the controller and its view still exist.
    object.reset();
}

VENDROVA_TEST_MAIN(TestEngine)
#include "tst_engine.moc"
