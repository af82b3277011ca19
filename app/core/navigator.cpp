#include "core/navigator.h"

#include "core/log.h"
#include "core/service_registry.h"

#include <qcoro/qcorosignal.h>

using namespace Qt::StringLiterals;

namespace {
// Opens the route of `routes` named `name` through `open` with its page's
// properties for `arguments`; false (and logged) when there is no such route.
bool withRoute(const QHash<QString, Navigator::RouteSpec>& routes, const QString& name, const QVariantMap& arguments,
               const std::function<void(const Navigator::RouteSpec&, const QVariantMap&)>& open)
{
    auto it = routes.constFind(name);
    if (it == routes.constEnd()) {
        debugLog(u"Navigator: route %1 is not available"_s.arg(name));
        return false;
    }
    open(*it, it->properties ? it->properties(arguments) : QVariantMap());
    return true;
}
} // namespace

Navigator* Navigator::instance()
{
    static Navigator* navigator = new Navigator();
    return navigator;
}

void Navigator::setRoutes(QHash<QString, RouteSpec> routes)
{
    m_routes = std::move(routes);
}

bool Navigator::hasRoute(const QString& name) const
{
    return m_routes.contains(name);
}

QString Navigator::currentRoute() const
{
    return m_stack.empty() ? QString() : m_stack.back().name;
}

QStringList Navigator::stackNames() const
{
    QStringList names;
    for (const auto& e : m_stack)
        names << e.name;
    return names;
}

QVariantMap Navigator::currentArguments() const
{
    return m_stack.empty() ? QVariantMap() : m_stack.back().arguments;
}

int Navigator::addBackInterceptor(std::function<bool()> interceptor)
{
    const int id = m_nextInterceptorId++;
    m_backInterceptors.emplace_back(id, std::move(interceptor));
    return id;
}

void Navigator::removeBackInterceptor(int id)
{
    std::erase_if(m_backInterceptors, [id](const auto& entry) { return entry.first == id; });
}

int Navigator::open(const QString& name, const QUrl& page, const QVariantMap& arguments, const QVariantMap& properties,
                    Transition transition, Op op)
{
    const QString from = currentRoute();
    std::vector<Entry> leaving;
    if (op == Op::Replace && !m_stack.empty()) {
        leaving.push_back(m_stack.back());
        m_stack.pop_back();
    } else if (op == Op::ReplaceAll) {
        leaving = std::move(m_stack);
        m_stack.clear();
    }

    // The leaving routes' controllers go first, so that the new page
    // registers fresh ones in its own scope (they are deleted later, from
    // the event loop, while the old page finishes its exit).
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
        ServiceRegistry::instance().disposeScope(it->id);

    Entry entry{m_nextId++, name, arguments, new RouteCompleter()};
    m_stack.push_back(entry);

    // The page registers its controllers while the shell builds it.
    auto& registry = ServiceRegistry::instance();
    registry.openScope(entry.id);
    switch (op) {
    case Op::Push:
        emit pushRequested(entry.id, page, properties, transition);
        break;
    case Op::Replace:
        emit replaceRequested(entry.id, page, properties, transition);
        break;
    case Op::ReplaceAll:
        emit replaceAllRequested(entry.id, page, properties, transition);
        break;
    }
    registry.closeCurrentScope();

    // Routes that left the stack close their controllers, newest first.
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
        finish(*it, QVariant());

    emit stackChanged();
    emit routeChanged(from, name);
    return entry.id;
}

void Navigator::finish(Entry entry, const QVariant& result)
{
    ServiceRegistry::instance().disposeScope(entry.id);
    if (entry.completer) {
        emit entry.completer->completed(result);
        // The awaiting task is resumed by a queued call to the completer.
        // Deleting it is queued behind that call rather than posted as a
        // deferred delete: deferred deletes can be run ahead of queued
        // calls (a nested loop, a wait), which would drop the resumption
        // and leave the task waiting for ever.
        QMetaObject::invokeMethod(entry.completer.data(), &QObject::deleteLater, Qt::QueuedConnection);
    }
}

QCoro::Task<QVariant> Navigator::push(const QString& name, const QVariantMap& arguments)
{
    const bool opened = withRoute(m_routes, name, arguments, [&](const RouteSpec& route, const QVariantMap& properties) {
        open(name, route.page, arguments, properties, route.transition, Op::Push);
    });
    if (!opened)
        co_return QVariant();
    QPointer<RouteCompleter> completer = m_stack.back().completer;
    if (!completer)
        co_return QVariant();
    const QVariant result = co_await qCoro(completer.data(), &RouteCompleter::completed);
    co_return result;
}

QCoro::Task<QVariant> Navigator::pushPage(const QUrl& page, const QVariantMap& properties, Transition transition)
{
    open(page.fileName(), page, properties, properties, transition, Op::Push);
    QPointer<RouteCompleter> completer = m_stack.back().completer;
    if (!completer)
        co_return QVariant();
    const QVariant result = co_await qCoro(completer.data(), &RouteCompleter::completed);
    co_return result;
}

void Navigator::open(const QString& name, const QVariantMap& arguments)
{
    withRoute(m_routes, name, arguments, [&](const RouteSpec& route, const QVariantMap& properties) {
        open(name, route.page, arguments, properties, route.transition, Op::Push);
    });
}

void Navigator::replace(const QString& name, const QVariantMap& arguments)
{
    withRoute(m_routes, name, arguments, [&](const RouteSpec& route, const QVariantMap& properties) {
        open(name, route.page, arguments, properties, route.transition, Op::Replace);
    });
}

void Navigator::replaceAll(const QString& name, const QVariantMap& arguments)
{
    withRoute(m_routes, name, arguments, [&](const RouteSpec& route, const QVariantMap& properties) {
        open(name, route.page, arguments, properties, route.transition, Op::ReplaceAll);
    });
}

int Navigator::currentEntryId() const
{
    return m_stack.empty() ? 0 : m_stack.back().id;
}

bool Navigator::closeEntry(int entryId, const QVariant& result)
{
    if (m_stack.empty() || m_stack.back().id != entryId || m_stack.size() <= 1)
        return false;
    const QString from = currentRoute();
    Entry top = m_stack.back();
    m_stack.pop_back();
    emit popRequested(top.id);
    finish(top, result);
    emit stackChanged();
    emit routeChanged(from, currentRoute());
    return true;
}

void Navigator::back(const QVariant& result)
{
    // A copy: an interceptor may remove itself.
    const auto interceptors = m_backInterceptors;
    for (const auto& [id, interceptor] : interceptors) {
        if (interceptor && interceptor())
            return;
    }
    // The first route stays: closing it would leave an empty window (the
    // update-required page, alone on the stack, cannot be left this way).
    if (m_stack.size() <= 1)
        return;
    const QString from = currentRoute();
    Entry top = m_stack.back();
    m_stack.pop_back();
    emit popRequested(top.id);
    finish(top, result);
    emit stackChanged();
    emit routeChanged(from, currentRoute());
}

void Navigator::resetForTests()
{
    auto leaving = std::move(m_stack);
    m_stack.clear();
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it)
        finish(*it, QVariant());
    emit stackChanged();
}
