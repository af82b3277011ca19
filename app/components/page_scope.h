#pragma once
// The scope of a page that a route's page builds later, inside itself (a
// home's tab, shown by a ScopedPageLoader). The page's controllers belong
// to the hosting route, in a scope of their own under the route's: they go
// when the route leaves the stack, and when the session (user or business)
// the page was built in ends. Then `expired` asks the host to drop the page
// at once, and `rebuild` (from the event loop, once the session has
// settled, and only while the route is still on the stack) to build it
// again for the new session: what the next user sees is loaded for them.

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include "storage/task_guard.h"

class PageScope : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The hosting route's entry (Navigator.currentEntryId() while the host
    // builds).
    Q_PROPERTY(int routeEntryId READ routeEntryId WRITE setRouteEntryId NOTIFY routeEntryIdChanged)
public:
    explicit PageScope(QObject* parent = nullptr);
    ~PageScope() override;

    int routeEntryId() const { return m_route; }
    void setRouteEntryId(int id);

    // Opens the scope for a build: what registers until end() belongs to
    // it. False, with nothing opened, when the route has left the stack:
    // nothing is built then.
    Q_INVOKABLE bool begin();
    Q_INVOKABLE void end();
    // The registry's scope of the pages built now (0 before the first).
    int scopeId() const { return m_scope; }

signals:
    void routeEntryIdChanged();
    // The session ended: the page's controllers have gone; drop the page.
    void expired();
    // Build the page again, for the session now current.
    void rebuild();

private:
    void followSession();
    void requestRebuild();

    int m_route = 0;
    int m_scope = 0;
    bool m_open = false;
    bool m_rebuildQueued = false;
    SessionScope m_session;
};
