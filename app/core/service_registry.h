#pragma once
// The service registry: one instance of a class (optionally per tag), found
// by class. Permanent instances live for the process; the others belong to
// the route during whose build they were first registered and are closed and
// deleted when that route leaves the navigation stack. A page built inside a
// route's page later (a home's tab) registers in a scope of its own under the
// route's, which goes with the route and, on its own, when the session the
// page was built in ends (see PageScope).

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <typeindex>
#include <vector>

#include "core/lifecycle.h"

class ServiceRegistry {
public:
    static ServiceRegistry& instance();

    // Registers `object`, taking ownership, and runs its onInit. When the
    // class (and tag) is registered already, the existing instance stays,
    // the new one is deleted and the existing one is returned.
    template<typename T>
    T* put(T* object, bool permanent = false, const QString& tag = {})
    {
        return static_cast<T*>(putRaw(key<T>(tag), object, asLifecycle(object), permanent));
    }

    // The registered instance, or nullptr.
    template<typename T>
    T* find(const QString& tag = {}) const
    {
        return static_cast<T*>(findRaw(key<T>(tag)));
    }

    // Every registered instance of the class, whatever its tag, in the order
    // of registration.
    template<typename T>
    QList<T*> findAll() const
    {
        QList<T*> out;
        for (QObject* o : findAllRaw(std::type_index(typeid(T))))
            out.append(static_cast<T*>(o));
        return out;
    }

    template<typename T>
    bool isRegistered(const QString& tag = {}) const
    {
        return findRaw(key<T>(tag)) != nullptr;
    }

    // The registered instance, or a new one from `create` registered now.
    template<typename T>
    T* findOrPut(const std::function<T*()>& create, bool permanent = false, const QString& tag = {})
    {
        if (T* existing = find<T>(tag))
            return existing;
        return put<T>(create(), permanent, tag);
    }

    // Removes and deletes a non-permanent instance (runs onClose). A
    // permanent one is removed only with `force`. True when removed.
    template<typename T>
    bool remove(const QString& tag = {}, bool force = false)
    {
        return removeRaw(key<T>(tag), force);
    }

    // Name-keyed access for QML: the class name given to registerFactory.
    using Factory = std::function<QObject*()>;
    void registerFactory(const QString& name, Factory factory, const std::function<QObject*(const QString& tag)>& finder,
                         const std::function<QObject*(QObject*, const QString& tag)>& putter);
    QObject* findByName(const QString& name, const QString& tag = {}) const;
    QObject* putByName(const QString& name, const QString& tag = {});

    // Route scopes. Registrations made while a scope is open belong to it.
    // Nothing registers in a scope that was disposed: put() then answers
    // nullptr (an instance nobody would ever close, found by the next page
    // that asks for its class).
    void openScope(int scopeId);
    void closeCurrentScope();
    int currentScope() const;
    // Closes and deletes every non-permanent instance of the scope and of
    // the scopes made under it.
    void disposeScope(int scopeId);
    // A new scope under `parentScopeId` (a route's), disposed with it: for
    // a page built after its route. Its id is negative, never a route's.
    int makeChildScope(int parentScopeId);
    // The scope was disposed (its route left the stack).
    bool isDisposed(int scopeId) const;

    // Tests: drops everything, permanent services included.
    void reset();

    int count() const { return int(m_entries.size()); }

    // Called after an instance was registered (its onInit has run) or
    // removed, so that a reader of registered instances by name can follow
    // them. Returns an id for removeChangeListener.
    int addChangeListener(std::function<void()> listener);
    void removeChangeListener(int id);

    // The class names of the permanent registrations since the last reset,
    // in the order they were made (a service's onInit ran at that moment).
    const QStringList& permanentRegistrations() const { return m_permanentLog; }

    template<typename T>
    struct Key {};

private:
    struct Entry {
        std::type_index type;
        QString tag;
        QObject* object;
        Lifecycle* lifecycle;
        bool permanent;
        int scope;
    };
    struct NamedFactory {
        Factory create;
        std::function<QObject*(const QString&)> find;
        std::function<QObject*(QObject*, const QString&)> put;
    };

    template<typename T>
    static std::pair<std::type_index, QString> key(const QString& tag)
    {
        return {std::type_index(typeid(T)), tag};
    }
    template<typename T>
    static Lifecycle* asLifecycle(T* object)
    {
        if constexpr (std::is_base_of_v<Lifecycle, T>)
            return static_cast<Lifecycle*>(object);
        else
            return dynamic_cast<Lifecycle*>(object);
    }

    QObject* putRaw(const std::pair<std::type_index, QString>& k, QObject* object, Lifecycle* lifecycle, bool permanent);
    QObject* findRaw(const std::pair<std::type_index, QString>& k) const;
    QList<QObject*> findAllRaw(std::type_index type) const;
    bool removeRaw(const std::pair<std::type_index, QString>& k, bool force);
    void destroy(Entry entry);

    void notifyChanged();

    std::vector<Entry> m_entries;
    std::vector<int> m_scopeStack;
    QHash<int, int> m_parentOf;   // child scope -> its parent
    QSet<int> m_disposed;
    int m_nextChildScope = -1;
    std::vector<std::pair<int, std::function<void()>>> m_listeners;
    int m_nextListenerId = 1;
    QHash<QString, NamedFactory> m_factories;
    QStringList m_permanentLog;
};

// Registers a QObject class for name-keyed look-up from QML
// (Services.put("SplashController")).
template<typename T>
void registerControllerFactory(const QString& name)
{
    auto& registry = ServiceRegistry::instance();
    registry.registerFactory(
        name, [] { return static_cast<QObject*>(new T()); },
        [](const QString& tag) { return static_cast<QObject*>(ServiceRegistry::instance().find<T>(tag)); },
        [](QObject* o, const QString& tag) {
            return static_cast<QObject*>(ServiceRegistry::instance().put<T>(static_cast<T*>(o), false, tag));
        });
}

// Makes a service that start-up creates with its own arguments findable from
// QML by name (Services.find("SyncManagerService")). QML never creates it:
// put answers the registered instance or nothing.
template<typename T>
void registerServiceLookup(const QString& name)
{
    auto& registry = ServiceRegistry::instance();
    const auto find = [](const QString& tag) { return static_cast<QObject*>(ServiceRegistry::instance().find<T>(tag)); };
    registry.registerFactory(
        name, [] { return static_cast<QObject*>(nullptr); }, find,
        [find](QObject*, const QString& tag) { return find(tag); });
}
