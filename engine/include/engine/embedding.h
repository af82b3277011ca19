#pragma once
// The UI engine's desktop embedding API: what a host program needs to run
// the application. The Qt engine implements it on Linux; the Windows host is
// built against the same declarations (with a stand-in engine in its tests).

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "engine/export.h"

class QWindow;
class QQmlEngine;
class QQuickWindow;

namespace engine {

class BinaryMessenger;
class PluginRegistrar;

// Where the engine finds what it runs. Relative paths are taken from the
// folder of the program.
struct ENGINE_EXPORT EngineProject {
    QString assetsPath;          // "<data>/assets"
    QString icuDataPath;         // "<data>/icudtl.dat" (Qt uses the system's ICU; not required)
    QString aotLibraryPath;      // "<data>/app.so"
    QString entrypoint;          // empty: the application's default entry
    QStringList entrypointArguments;

    // The layout of an installation: a "data" folder beside the program.
    static EngineProject forDataDirectory(const QString& dataDirectory);
};

class ENGINE_EXPORT Engine {
public:
    virtual ~Engine() = default;
    // Loads the application library; nullptr when it cannot be loaded or
    // has no entry. The entry runs from the event loop after run().
    static std::unique_ptr<Engine> create(const EngineProject& project);

    // Schedules the application's entry on the event loop. False when the
    // engine was already started.
    virtual bool run() = 0;
    virtual BinaryMessenger* messenger() = 0;
    virtual QQmlEngine* qmlEngine() = 0;
    // One registrar per plugin name; the engine keeps ownership.
    virtual PluginRegistrar* registrarForPlugin(const QString& pluginName) = 0;
    virtual void reloadSystemFonts() = 0;
    virtual const EngineProject& project() const = 0;
};

// A view of the engine's output: a top-level window of a given size.
class ENGINE_EXPORT ViewController {
public:
    virtual ~ViewController() = default;
    // Creates the engine from the project and a hidden view of the given
    // logical size, and starts the engine. nullptr when either fails.
    static std::unique_ptr<ViewController> create(int width, int height, const EngineProject& project);

    virtual Engine* engine() = 0;
    virtual QQuickWindow* view() = 0;
    // The window the host shows, moves and sizes.
    virtual QWindow* nativeWindow() = 0;
    // Runs the callback once, after the next frame the view produces (for a
    // hidden view: once the application has set its first content).
    virtual void setNextFrameCallback(std::function<void()> callback) = 0;
    // A top-level window message offered to the engine first; true when the
    // engine consumed it. Used by the Windows host's window procedure.
    virtual bool handleTopLevelWindowProc(void* hwnd, unsigned message, quintptr wparam, qintptr lparam, qintptr* result) = 0;
    // Asks the view to render a frame at once.
    virtual void forceRedraw() = 0;
};

// The dots per inch of a monitor. The handle is the platform's monitor
// handle; the Qt engine takes a QScreen* (nullptr: the primary screen).
ENGINE_EXPORT int monitorDpi(void* monitor);

// Re-synchronises the engine's own output streams with the process's after
// the host has (re)opened them, e.g. on a newly created console.
ENGINE_EXPORT void resyncOutputStreams();

// What a plugin is given at registration.
class ENGINE_EXPORT PluginRegistrar {
public:
    virtual ~PluginRegistrar() = default;
    virtual BinaryMessenger* messenger() = 0;
    // The view's window, or nullptr for a headless engine.
    virtual QWindow* window() = 0;
    // The registrar keeps plugin objects alive for the engine's lifetime.
    virtual void addPlugin(std::shared_ptr<void> plugin) = 0;
};

} // namespace engine
