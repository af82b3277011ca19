/*
 * Answers the "screen_retriever" channel synchronously from QGuiApplication's screen list, turning
 * each QScreen into the map built by screenRetrieverDisplayMap. The plugin object holds only the
 * messenger, so that destroying it clears the channel's handler.
 */
#include "screen_retriever/screen_retriever_plugin.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "engine/method_channel.h"

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"screen_retriever"_s;

QVariantMap sizeMap(const QSize& size)
{
    return {{u"width"_s, size.width()}, {u"height"_s, size.height()}};
}

struct ScreenRetrieverPlugin {
    QPointer<engine::BinaryMessenger> messenger;
    ~ScreenRetrieverPlugin()
    {
        if (messenger)
            messenger->setHandler(kChannel, {});
    }
};

// With no screens, getPrimaryDisplay fails with "no-display", while getAllDisplays answers an
// empty list.
void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
{
    if (call.method == QLatin1String("getPrimaryDisplay")) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        if (!primary)
            return result->error(u"no-display"_s, u"No screen is connected"_s);
        return result->success(screenRetrieverDisplayMap(primary));
    }
    if (call.method == QLatin1String("getAllDisplays")) {
        QVariantList displays;
        for (const QScreen* screen : QGuiApplication::screens())
            displays.append(screenRetrieverDisplayMap(screen));
        return result->success(displays);
    }
    result->notImplemented();
}
} // namespace

// Example: the second screen in the list with no connector name gets the id "1". A screen without
// a model takes its connector name, which can itself be empty.
QVariantMap screenRetrieverDisplayMap(const QScreen* screen)
{
    const QRect geometry = screen->geometry();
    // The available geometry leaves out areas the desktop reserves, such as panels, and its x and
    // y are in virtual desktop coordinates.
    const QRect available = screen->availableGeometry();
    // The connector name ("DP-1") is unique among the connected screens;
    // fall back to the position in the list when the platform gives none.
    QString id = screen->name();
    if (id.isEmpty())
        id = QString::number(QGuiApplication::screens().indexOf(const_cast<QScreen*>(screen)));
    QString name = screen->model().isEmpty() ? screen->name() : screen->model();
    // scaleFactor is the device pixel ratio, for example 2.0 on a screen scaled to 200%.
    return {
        {u"id"_s, id},
        {u"name"_s, name},
        {u"size"_s, sizeMap(geometry.size())},
        {u"visiblePosition"_s, QVariantMap{{u"x"_s, available.x()}, {u"y"_s, available.y()}}},
        {u"visibleSize"_s, sizeMap(available.size())},
        {u"scaleFactor"_s, screen->devicePixelRatio()},
    };
}

void ScreenRetrieverPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    auto plugin = std::make_shared<ScreenRetrieverPlugin>();
    plugin->messenger = registrar->messenger();
    // The handler needs no plugin state, so a free function is registered.
    registrar->messenger()->setHandler(kChannel, handle);
    registrar->addPlugin(std::move(plugin));
}
