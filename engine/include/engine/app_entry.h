#pragma once
// The contract between the engine and the application library (data/app.so).

#include <QStringList>

class QQmlEngine;
class QQuickWindow;

namespace engine {

class BinaryMessenger;

// Everything the application is given by the engine that runs it.
struct AppContext {
    BinaryMessenger* messenger = nullptr;
    QQmlEngine* qmlEngine = nullptr;
    QQuickWindow* view = nullptr;      // may be nullptr for a headless engine
    QStringList arguments;             // the command line after the program name
    QString assetsPath;
};

} // namespace engine

// The entry every application library exports. It returns once the app shell
// is running (asynchronous start-up steps go on in the event loop).
#define VENDROVA_APP_ENTRY_SYMBOL "vendrova_app_main"
extern "C" {
typedef int (*VendrovaAppEntry)(engine::AppContext* context);
}
