#pragma once
// The app shell: the root item of the window (qrc:/qml/MyApp.qml) with the
// themes, the page stack driven by the Navigator, the snackbar view and the
// dialogs, plus the one route table and the QML names of the C++ side.
//
// Adding a route: one line in routeTable() (my_app.cpp). Adding a page's
// controller: one line in registerControllers(); the page then registers it
// while it builds with `Services.put("LoginController")`.

#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QVariantMap>

#include "core/navigator.h"

class QQmlComponent;
class QQmlEngine;

class MyApp {
public:
    static constexpr const char* kTitle = "Vendrova";
    static constexpr const char* kInitialRoute = "/splash";

    // The named routes of the application.
    static QHash<QString, Navigator::RouteSpec> routeTable();
    // Tests: routes of their own pages, added to the table by run().
    static void setTestRoutes(QHash<QString, Navigator::RouteSpec> routes);
    // Pages opened by their name rather than by a route (the marketplace
    // home's account tabs, the customer's quotes, the restock pages): one
    // line per page.
    static QHash<QString, QUrl> pageTable();
    // The page of `name` (test pages first), or an empty URL.
    static QUrl pageOf(const QString& name);
    // Tests: pages of their own, looked up before the table.
    static void setTestPages(QHash<QString, QUrl> pages);
    // Name-keyed controller factories for QML.
    static void registerControllers();
    // What the QML module "Vendrova" needs from the program (the theme's
    // saved choice, the map tiles' user agent, the password fields'
    // accessible); its types are declared in their classes and registered
    // when an engine first imports it. Once per process.
    static void registerQmlTypes();

    // Turns what the services ask to be shown into navigation: the listing
    // of a recovered referral link opens "/marketplace-listing-detail" on
    // top of whatever is shown once start-up has settled (see
    // openWhenSettled). Once per process; start-up calls it.
    static void followServiceRequests();

    // Opens `route` now, or, while start-up has not settled (the shell not
    // built yet, or a splash still deciding where the user goes), as soon
    // as it has: above the page the splash chose, never under it.
    static void openWhenSettled(const QString& route, const QVariantMap& arguments = {});
    // Start-up (until the shell runs) and the splash (while it decides)
    // hold the routes asked for; the last release opens them in order.
    // `showWaiting` false drops them (the program must be updated first).
    static void holdServiceRoutes();
    static void releaseServiceRoutes(bool showWaiting);

    // Starts compiling the shell and the page of `initialRoute` on the
    // engine's loader thread (their imports load the controls' and the
    // style's plugins there) while the rest of start-up runs on this one;
    // run() then finds them compiled, or waits for what is left; it deletes
    // them once the shell is built (they die with the engine otherwise).
    // Start-up calls it once the QML types are registered. Answers the
    // components compiling.
    static QList<QQmlComponent*> preloadShell(QQmlEngine* engine, const QString& initialRoute = kInitialRoute);

    // Builds the shell inside `parent` (filling it), installs the routes and
    // opens `initialRoute`. Returns the shell's root item, or nullptr when it
    // could not be built (the error is logged).
    static QQuickItem* run(QQmlEngine* engine, QQuickItem* parent, const QString& initialRoute = kInitialRoute);
    // The running shell, or nullptr.
    static QQuickItem* root();

    // Shows a dialog (a Popup component) over the top page; it closes on the
    // back action. Returns the dialog, or nullptr without a shell.
    static QObject* showDialog(const QUrl& component, const QVariantMap& properties = {});
};
