/*
 * Backs the Services, Dialogs and Pages QML singletons by forwarding each call to the service
 * registry, MyApp or the navigator. Every object the registry hands out passes through keep, which
 * marks it C++-owned before QML receives it, so the QML engine does not take it over.
 */
#include "shell_objects.h"

#include "core/async.h"
#include "core/log.h"
#include "core/navigator.h"
#include "core/service_registry.h"
#include "my_app.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {
QObject* keep(QObject* object, const QString& name)
{
    if (object)
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);   // the registry owns it
    else if (!name.isEmpty())
        debugLog(u"Services: no controller named %1"_s.arg(name));
    return object;
}
} // namespace

QObject* ServicesObject::put(const QString& name, const QString& tag) const
{
    return keep(ServiceRegistry::instance().putByName(name, tag), name);
}

QObject* ServicesObject::find(const QString& name, const QString& tag) const
{
    // The name is passed empty, so unlike put, a lookup that finds nothing returns null without a
    // log line.
    return keep(ServiceRegistry::instance().findByName(name, tag), QString());
}

void ServicesObject::openScope(int routeEntryId) const
{
    ServiceRegistry::instance().openScope(routeEntryId);
}

void ServicesObject::closeScope() const
{
    ServiceRegistry::instance().closeCurrentScope();
}

QObject* DialogsObject::open(const QUrl& component, const QVariantMap& properties) const
{
    return MyApp::showDialog(component, properties);
}

QUrl PagesObject::page(const QString& name) const
{
    return MyApp::pageOf(name);
}

void PagesObject::openPage(const QString& name, const QVariantMap& properties) const
{
    const QUrl url = MyApp::pageOf(name);
    if (url.isEmpty()) {
        debugLog(u"Pages: page %1 is not available"_s.arg(name));
        return;
    }
    // The push is started, not awaited: openPage returns before the page is on screen.
    startDetached(Navigator::instance()->pushPage(url, properties), u"Pages"_s);
}
