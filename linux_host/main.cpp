// The program: opens the engine's window, runs the application in it with
// the native plugins, and ends when the window is closed.
#include "bench_probe.h"
#include "command_line.h"
#include "plugin_registrant.h"

#include "engine/embedding.h"

#include <QGuiApplication>
#include <QQuickWindow>

int main(int argc, char** argv)
{
    // Every argument after the program name goes to the application, taken
    // before Qt removes the options it knows.
    const QStringList arguments = commandLineArguments(argc, argv);

    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationVersion(QStringLiteral(VENDROVA_VERSION));

    // The "data" folder beside the program.
    engine::EngineProject project = engine::EngineProject::forDataDirectory(QStringLiteral("data"));
    project.entrypointArguments = arguments;

    auto controller = engine::ViewController::create(1280, 720, project);
    if (!controller)
        return 1;
    QQuickWindow* view = controller->view();
    view->setTitle(QStringLiteral("Vendrova"));
    view->setPosition(10, 10);

    registerNativePlugins(controller->engine());

    // Hidden until the application has drawn something.
    controller->setNextFrameCallback([view] {
        armFirstFrameProbe(view);
        view->showNormal();
    });
    controller->forceRedraw();

    app.exec();
    controller.reset();
    return 0;
}
