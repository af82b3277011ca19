// The yardstick of the start-up benchmark: the least a Qt Quick program
// with the Material style shows, an ApplicationWindow with one label. With
// VENDROVA_BENCH_FIRST_FRAME set it prints the same line as the program
// ("first-frame ms=… rss-kb=… cpu-ms=…", through the same probe) at its first frame
// and ends.

#include "bench_probe.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(QByteArrayLiteral("import QtQuick\n"
                                      "import QtQuick.Controls\n"
                                      "ApplicationWindow {\n"
                                      "    width: 450; height: 800; visible: true\n"
                                      "    title: \"Bare window\"\n"
                                      "    Label { anchors.centerIn: parent; text: \"Hello\" }\n"
                                      "}\n"));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window)
        return 1;
    armFirstFrameProbe(window);
    return app.exec();
}
