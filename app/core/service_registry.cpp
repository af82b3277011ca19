#include "core/service_registry.h"

#include "core/log.h"

#include <algorithm>

ServiceRegistry& ServiceRegistry::instance()
{
    // Never destroyed: permanent services live until the process ends, and a
    // registry destroyed among the static objects at exit (after the
    // application object) would drop its list of them, the instances
    // neither deleted nor any longer reachable: what a leak check reports.
    static ServiceRegistry* registry = new ServiceRegistry;
    return *registry;
}

QObject* ServiceRegistry::findRaw(const std::pair<std::type_index, QString>& k) const
{
    for (const auto& e : m_entries) {
        if (e.type == k.first && e.tag == k.second)
            return e.object;
    }
    return nullptr;
}

QList<QObject*> ServiceRegistry::findAllRaw(std::type_index type) const
{
    QList<QObject*> out;
    for (const auto& e : m_entries) {
        if (e.type == type)
            out.append(e.object);
    }
    return out;
}

QObject* ServiceRegistry::putRaw(const std::pair<std::type_index, QString>& k, QObject* object, Lifecycle* lifecycle,
                                 bool permanent)
{
    if (!object)
        return nullptr;
    if (QObject* existing = findRaw(k)) {
        if (existing != object)
            delete object;
        return existing;
    }
    const int scope = permanent ? 0 : currentScope();
    if (isDisposed(scope)) {
        // A page of a route that has gone (still leaving the screen, or a
        // tab built after it): whatever it registered would outlive it.
        debugLog(QStringLiteral("ServiceRegistry: %1 not registered, its page has gone")
                     .arg(QString::fromLatin1(object->metaObject()->className())));
        delete object;
        return nullptr;
    }
    m_entries.push_back(Entry{k.first, k.second, object, lifecycle, permanent, scope});
    if (permanent)
        m_permanentLog.append(QString::fromLatin1(object->metaObject()->className()));
    if (lifecycle)
        lifecycle->onInit();
    notifyChanged();
    return object;
}

bool ServiceRegistry::removeRaw(const std::pair<std::type_index, QString>& k, bool force)
{
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&](const Entry& e) { return e.type == k.first && e.tag == k.second; });
    if (it == m_entries.end() || (it->permanent && !force))
        return false;
    Entry entry = *it;
    m_entries.erase(it);
    destroy(entry);
    notifyChanged();
    return true;
}

void ServiceRegistry::destroy(Entry entry)
{
    if (entry.lifecycle)
        entry.lifecycle->onClose();
    // Deleted from the event loop: the page that showed it may still be
    // finishing its exit transition or a pending signal.
    entry.object->deleteLater();
}

void ServiceRegistry::registerFactory(const QString& name, Factory factory,
                                      const std::function<QObject*(const QString&)>& finder,
                                      const std::function<QObject*(QObject*, const QString&)>& putter)
{
    m_factories.insert(name, NamedFactory{std::move(factory), finder, putter});
}

QObject* ServiceRegistry::findByName(const QString& name, const QString& tag) const
{
    auto it = m_factories.constFind(name);
    return it == m_factories.constEnd() ? nullptr : it->find(tag);
}

QObject* ServiceRegistry::putByName(const QString& name, const QString& tag)
{
    auto it = m_factories.constFind(name);
    if (it == m_factories.constEnd())
        return nullptr;
    if (QObject* existing = it->find(tag))
        return existing;
    return it->put(it->create(), tag);
}

void ServiceRegistry::openScope(int scopeId)
{
    m_scopeStack.push_back(scopeId);
}

void ServiceRegistry::closeCurrentScope()
{
    if (!m_scopeStack.empty())
        m_scopeStack.pop_back();
}

int ServiceRegistry::currentScope() const
{
    return m_scopeStack.empty() ? 0 : m_scopeStack.back();
}

int ServiceRegistry::makeChildScope(int parentScopeId)
{
    const int id = m_nextChildScope--;
    m_parentOf.insert(id, parentScopeId);
    // Made under a scope that has gone: it has gone too.
    if (isDisposed(parentScopeId))
        m_disposed.insert(id);
    return id;
}

bool ServiceRegistry::isDisposed(int scopeId) const
{
    return scopeId != 0 && m_disposed.contains(scopeId);
}

void ServiceRegistry::disposeScope(int scopeId)
{
    if (scopeId == 0)
        return;
    m_disposed.insert(scopeId);
    m_parentOf.remove(scopeId);
    // The scopes made under it first, newest first.
    QList<int> children;
    for (auto it = m_parentOf.constBegin(); it != m_parentOf.constEnd(); ++it) {
        if (it.value() == scopeId)
            children.append(it.key());
    }
    std::sort(children.begin(), children.end());
    for (int child : children)
        disposeScope(child);
    std::vector<Entry> doomed;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (!it->permanent && it->scope == scopeId) {
            doomed.push_back(*it);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& e : doomed)
        destroy(e);
    if (!doomed.empty())
        notifyChanged();
}

void ServiceRegistry::reset()
{
    auto doomed = std::move(m_entries);
    m_entries.clear();
    m_scopeStack.clear();
    m_parentOf.clear();
    m_disposed.clear();
    m_permanentLog.clear();
    for (auto& e : doomed) {
        if (e.lifecycle)
            e.lifecycle->onClose();
        delete e.object;
    }
    notifyChanged();
}

int ServiceRegistry::addChangeListener(std::function<void()> listener)
{
    const int id = m_nextListenerId++;
    m_listeners.emplace_back(id, std::move(listener));
    return id;
}

void ServiceRegistry::removeChangeListener(int id)
{
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
}

void ServiceRegistry::notifyChanged()
{
    // A listener may add or remove listeners: call a copy.
    const auto listeners = m_listeners;
    for (const auto& [id, listener] : listeners)
        listener();
}
