// The scope of a page built inside a route's page (see page_scope.h).

#include "components/page_scope.h"

#include "core/service_registry.h"
#include "storage/session_manager.h"

PageScope::PageScope(QObject* parent) : QObject(parent)
{
    // A token refresh or a profile change keeps the session; a sign-out, a
    // sign-in and a business switch do not.
    connect(SessionManager::notifier(), &SessionNotifier::changed, this, &PageScope::followSession);
    connect(SessionManager::notifier(), &SessionNotifier::cleared, this, &PageScope::followSession);
}

PageScope::~PageScope()
{
    // The host went without its route (never while the route shows it):
    // what it built goes with it.
    if (m_scope != 0)
        ServiceRegistry::instance().disposeScope(m_scope);
}

void PageScope::setRouteEntryId(int id)
{
    if (m_route == id)
        return;
    if (m_scope != 0) {
        ServiceRegistry::instance().disposeScope(m_scope);
        m_scope = 0;
    }
    m_route = id;
    emit routeEntryIdChanged();
}

bool PageScope::begin()
{
    auto& registry = ServiceRegistry::instance();
    if (m_route == 0 || registry.isDisposed(m_route))
        return false;
    if (m_scope != 0 && !m_session.current()) {
        registry.disposeScope(m_scope);
        m_scope = 0;
    }
    if (m_scope == 0) {
        m_scope = registry.makeChildScope(m_route);
        m_session = SessionScope();
    }
    registry.openScope(m_scope);
    m_open = true;
    return true;
}

void PageScope::end()
{
    if (!m_open)
        return;
    m_open = false;
    ServiceRegistry::instance().closeCurrentScope();
}

void PageScope::followSession()
{
    if (m_scope == 0 || m_session.current())
        return;
    // Nothing of the ended session stays: its controllers close now (their
    // tasks stop holding) and the page goes.
    ServiceRegistry::instance().disposeScope(m_scope);
    m_scope = 0;
    emit expired();
    requestRebuild();
}

void PageScope::requestRebuild()
{
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // Later, from the event loop: a sign-in or a switch changes the session
    // in steps (the old identity cleared, then the new token), and usually
    // replaces the whole stack right after.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildQueued = false;
            if (m_route != 0 && !ServiceRegistry::instance().isDisposed(m_route))
                emit rebuild();
        },
        Qt::QueuedConnection);
}
