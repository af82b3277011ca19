// The program: opens the engine's window, runs the application in it with
// the native plugins, and ends when the window is closed.
#include "command_line.h"
#include "plugin_registrant.h"

#include "engine/embedding.h"

#include <QDBusConnection>
#include <QEvent>
#include <QGuiApplication>
#include <QQuickWindow>

#include <cstdio>
#include <cstdlib>
#include <thread>

#if VENDROVA_FIRST_FRAME_PROBE
#include "bench_probe.h"
#endif

namespace {

// Until the window and the engine exist, a fatal Qt error (no display, no
// platform plugin) means the window cannot be created: exit code 1.
QtMessageHandler g_defaultHandler = nullptr;

void startupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtFatalMsg) {
        g_defaultHandler(type, context, message);
        return;
    }
    std::fprintf(stderr, "%s\n", qUtf8Printable(message));
    std::fflush(stderr);
    std::_Exit(1);
}

// Ends the event loop when the user closes the window.
class CloseEndsProgram : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close)
            QCoreApplication::exit(0);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Every argument after the program name goes to the application, taken
    // before Qt removes the options it knows.
    const QStringList arguments = commandLineArguments(argc, argv);

    g_defaultHandler = qInstallMessageHandler(startupMessageHandler);
    // The embedded web pages (QtWebEngine, loaded only when one opens) draw
    // through OpenGL contexts shared with the window's; the sharing must be
    // asked for before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(QStringLiteral(VENDROVA_VERSION));

    // The session bus: the accessibility bridge waits for it when the event
    // loop starts, and start-up's credential store needs it. Connecting (or,
    // without a bus, trying to launch one) runs beside the window's creation
    // instead of before the start-up sequence; the event loop starts once it
    // is done (the thread is joined on every way out).
    std::jthread sessionBus([] { QDBusConnection::sessionBus(); });

    // The "data" folder beside the program.
    engine::EngineProject project = engine::EngineProject::forDataDirectory(QStringLiteral("data"));
    project.entrypointArguments = arguments;

    auto controller = engine::ViewController::create(1280, 720, project);
    if (!controller) {
        qInstallMessageHandler(g_defaultHandler);
        return 1;
    }
    QQuickWindow* view = controller->view();
    view->setTitle(QStringLiteral("Vendrova"));
    view->setPosition(10, 10);

    registerNativePlugins(controller->engine());
    qInstallMessageHandler(g_defaultHandler);

    // Hidden until the application has drawn something.
    controller->setNextFrameCallback([view] {
#if VENDROVA_FIRST_FRAME_PROBE
        armFirstFrameProbe(view);
#endif
        view->showNormal();
    });
    controller->forceRedraw();

    // Closing the window ends the program, even when start-up is still
    // showing the window again at that moment (the window manager's ready
    // step would otherwise keep a window, and the process, alive).
    CloseEndsProgram closeEndsProgram;
    view->installEventFilter(&closeEndsProgram);

    sessionBus.join();

    app.exec();
    controller.reset();
    return 0;
}
