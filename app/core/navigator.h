#pragma once
// Named-route navigation. The C++ side keeps the stack, the route scopes of
// the service registry and the awaitable results; the QML shell (MyApp's
// StackView) builds and removes the pages when asked through the signals.
// Every signal is handled synchronously by the shell, so controllers a page
// registers while it is built belong to that page's route. A page that a
// route's page builds later inside itself (a home's tab) registers in a
// scope under the route's (PageScope): it goes with the route, and with the
// session it was built in.

#include "core/qml_singleton.h"
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

class RouteCompleter : public QObject {
    Q_OBJECT
signals:
    void completed(const QVariant& result);
};

class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    static Navigator* create(QQmlEngine*, QJSEngine*) { return qmlSingleton(instance()); }

private:
    Q_PROPERTY(QString currentRoute READ currentRoute NOTIFY stackChanged)
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)
public:
    enum Transition { Fade = 0, Slide = 1, NoTransition = 2 };
    Q_ENUM(Transition)

    struct RouteSpec {
        QUrl page;                 // the QML page the route builds
        Transition transition = Fade;
        // Optional: turns the navigation arguments into the page's
        // properties (e.g. "/chat-list" reads "is_business" itself). Without
        // it the page gets no properties and reads its arguments with
        // Navigator.currentArguments() while it builds.
        std::function<QVariantMap(const QVariantMap& arguments)> properties;
    };

    static Navigator* instance();

    void setRoutes(QHash<QString, RouteSpec> routes);
    bool hasRoute(const QString& name) const;

    // Opens a route; the task finishes with the value given to back() when
    // the route leaves the stack (an invalid QVariant when none was given).
    // An unknown route logs one line and finishes at once.
    QCoro::Task<QVariant> push(const QString& name, const QVariantMap& arguments = {});
    // A page pushed directly rather than by name (e.g. the web page).
    QCoro::Task<QVariant> pushPage(const QUrl& page, const QVariantMap& properties = {}, Transition transition = Slide);
    // Replaces the current route.
    Q_INVOKABLE void replace(const QString& name, const QVariantMap& arguments = {});
    // Replaces the whole stack.
    Q_INVOKABLE void replaceAll(const QString& name, const QVariantMap& arguments = {});
    // From QML: open a route without awaiting it.
    Q_INVOKABLE void open(const QString& name, const QVariantMap& arguments = {});
    // Closes the top route (or, first, whatever an interceptor claims: an
    // open snackbar or dialog). The only route left on the stack stays.
    Q_INVOKABLE void back(const QVariant& result = {});

    // The entry id of the top route; a page reads it while it builds, to
    // close itself later with closeEntry.
    Q_INVOKABLE int currentEntryId() const;
    // Closes the route `entryId` with `result` when it is the top route,
    // without asking the back interceptors (a page ending its own work,
    // e.g. the payment page at its callback). False when it is not on top.
    Q_INVOKABLE bool closeEntry(int entryId, const QVariant& result = {});

    QString currentRoute() const;
    int depth() const { return int(m_stack.size()); }
    QStringList stackNames() const;
    // The arguments the top route was opened with.
    Q_INVOKABLE QVariantMap currentArguments() const;

    // back() asks each interceptor first; one that returns true took the
    // back action (the snackbar closes itself this way).
    // Returns an id for removeBackInterceptor.
    int addBackInterceptor(std::function<bool()> interceptor);
    void removeBackInterceptor(int id);

    // Tests: forget the stack without touching the QML side (the back
    // interceptors stay).
    void resetForTests();

signals:
    void stackChanged();
    // The shell builds `page` with `properties` as the entry `entryId`.
    void pushRequested(int entryId, const QUrl& page, const QVariantMap& properties, int transition);
    void replaceRequested(int entryId, const QUrl& page, const QVariantMap& properties, int transition);
    void replaceAllRequested(int entryId, const QUrl& page, const QVariantMap& properties, int transition);
    void popRequested(int entryId);
    // For the crash reporter's navigation breadcrumbs.
    void routeChanged(const QString& from, const QString& to);

private:
    // Only instance() makes one: Qt 6.4 builds a QML singleton that can be
    // default-constructed itself, one per engine, instead of asking create().
    Navigator() = default;
    struct Entry {
        int id;
        QString name;
        QVariantMap arguments;
        QPointer<RouteCompleter> completer;
    };
    enum class Op { Push, Replace, ReplaceAll };

    int open(const QString& name, const QUrl& page, const QVariantMap& arguments, const QVariantMap& properties,
             Transition transition, Op op);
    void finish(Entry entry, const QVariant& result);

    QHash<QString, RouteSpec> m_routes;
    std::vector<Entry> m_stack;
    std::vector<std::pair<int, std::function<bool()>>> m_backInterceptors;
    int m_nextInterceptorId = 1;
    int m_nextId = 1;
};
