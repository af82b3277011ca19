/*
 * Answers "canLaunch" and "launch" on the "url_launcher" channel. Both pass the call's url
 * argument through launchableUrl, and only a link that survives it is reported launchable or
 * handed to QDesktopServices.
 */
#include "url_launcher/url_launcher_plugin.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>

#include "engine/method_channel.h"

using namespace Qt::StringLiterals;

namespace {
const QString kChannel = u"url_launcher"_s;

// The link to open, or an invalid QUrl when it must not be opened.
QUrl launchableUrl(const QVariant& arguments)
{
    // A url that is not a string, even a number, is refused. The string is trimmed and parsed in
    // StrictMode, so malformed input, such as bad percent-encoding, makes it invalid.
    const QVariant value = arguments.toMap().value(u"url"_s);
    if (value.typeId() != QMetaType::QString)
        return {};
    const QUrl url(value.toString().trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("mailto"))
        return url.path().isEmpty() ? QUrl() : url;
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    return {};
}

struct UrlLauncherPlugin {
    QPointer<engine::BinaryMessenger> messenger;
    ~UrlLauncherPlugin()
    {
        if (messenger)
            messenger->setHandler(kChannel, {});
    }
};

void handle(const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result)
{
    const bool launch = call.method == QLatin1String("launch");
    if (!launch && call.method != QLatin1String("canLaunch"))
        return result->notImplemented();
    const QUrl url = launchableUrl(call.arguments);
    // The invalid QUrl from launchableUrl is empty, so a refused link answers false for both
    // methods.
    if (url.isEmpty())
        return result->success(false);
    // canLaunch answers true for any accepted link without asking the system for a handler.
    result->success(launch ? QDesktopServices::openUrl(url) : true);
}
} // namespace

void UrlLauncherPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar)
{
    auto plugin = std::make_shared<UrlLauncherPlugin>();
    plugin->messenger = registrar->messenger();
    registrar->messenger()->setHandler(kChannel, handle);
    registrar->addPlugin(std::move(plugin));
}
