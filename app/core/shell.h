#pragma once
// What the pages' controllers ask of the window's shell: a dialog over the
// top page, whether a shell is shown, and holding the routes that services
// ask for while a decision about the first page is pending. The shell
// (MyApp, app/my_app.*) installs its backend when the library loads; without
// one (no shell in the program) dialogs are not shown and the holds do
// nothing. Controllers include this rather than the shell itself, so that
// dependence runs from the shell down to the controllers, never back.

#include <QObject>
#include <QUrl>
#include <QVariantMap>

class Shell {
public:
    class Backend {
    public:
        virtual ~Backend() = default;
        virtual bool isShown() const = 0;
        virtual QObject* showDialog(const QUrl& component, const QVariantMap& properties) = 0;
        virtual void holdServiceRoutes() = 0;
        virtual void releaseServiceRoutes(bool showWaiting) = 0;
    };

    // The shell installs its backend once; nullptr removes it.
    static void install(Backend* backend);

    // True while the shell's root item exists.
    static bool isShown();
    // Shows a dialog (a Popup component) over the top page; it closes on the
    // back action. Returns the dialog, or nullptr without a shell.
    static QObject* showDialog(const QUrl& component, const QVariantMap& properties = {});
    // See MyApp::holdServiceRoutes / releaseServiceRoutes.
    static void holdServiceRoutes();
    static void releaseServiceRoutes(bool showWaiting);
};
