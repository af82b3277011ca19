// The embedding API over Qt Quick: one QQmlEngine running the application
// library's entry, and a QQuickWindow as the view.

#include "engine/app_entry.h"
#include "engine/embedding.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHash>
#include <QLibrary>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <map>
#include <vector>

namespace engine {

namespace {

QString resolved(const QString& path)
{
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(path));
}

void logLine(const QString& line)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

class QtRegistrar final : public PluginRegistrar {
public:
    QtRegistrar(BinaryMessenger* messenger, QWindow* window)
        : m_messenger(messenger)
        , m_window(window)
    {
    }
    BinaryMessenger* messenger() override { return m_messenger; }
    QWindow* window() override { return m_window; }
    void addPlugin(std::shared_ptr<void> plugin) override { m_plugins.push_back(std::move(plugin)); }
    void releasePlugins() { m_plugins.clear(); }

private:
    BinaryMessenger* m_messenger;
    QPointer<QWindow> m_window;
    std::vector<std::shared_ptr<void>> m_plugins;
};

class QtEngine final : public Engine {
public:
    QtEngine(const EngineProject& project, VendrovaAppEntry entry, QQuickWindow* view)
        : m_project(project)
        , m_entry(entry)
        , m_view(view)
    {
        m_qmlEngine = std::make_unique<QQmlEngine>();
        // Asynchronous loading (Loader.asynchronous, incubators) advances
        // with the view's frames and idle time.
        if (view)
            m_qmlEngine->setIncubationController(view->incubationController());
        m_messenger = std::make_unique<BinaryMessenger>();
        m_context.messenger = m_messenger.get();
        m_context.qmlEngine = m_qmlEngine.get();
        m_context.view = view;
        m_context.arguments = project.entrypointArguments;
        m_context.assetsPath = project.assetsPath;
    }

    ~QtEngine() override
    {
        // Plugins go first: they may hold the window and the messenger.
        for (auto& r : m_registrars)
            r.second->releasePlugins();
        m_registrars.clear();
    }

    bool run() override
    {
        if (m_started)
            return false;
        m_started = true;
        // The host registers its plugins before it enters the event loop, so
        // the entry finds every channel in place.
        QTimer::singleShot(0, m_messenger.get(), [this] {
            const int code = m_entry(&m_context);
            if (code != 0)
                logLine(QStringLiteral("Engine: application entry returned %1").arg(code));
        });
        return true;
    }

    BinaryMessenger* messenger() override { return m_messenger.get(); }
    QQmlEngine* qmlEngine() override { return m_qmlEngine.get(); }

    PluginRegistrar* registrarForPlugin(const QString& pluginName) override
    {
        auto& slot = m_registrars[pluginName];
        if (!slot)
            slot = std::make_unique<QtRegistrar>(m_messenger.get(), m_view);
        return slot.get();
    }

    void reloadSystemFonts() override
    {
        // Setting the application font again makes every text item resolve
        // its font anew; then the view draws with it.
        QGuiApplication::setFont(QGuiApplication::font());
        if (m_view)
            m_view->update();
    }

    const EngineProject& project() const override { return m_project; }

private:
    EngineProject m_project;
    VendrovaAppEntry m_entry;
    QPointer<QQuickWindow> m_view;
    std::unique_ptr<QQmlEngine> m_qmlEngine;
    std::unique_ptr<BinaryMessenger> m_messenger;
    std::map<QString, std::unique_ptr<QtRegistrar>> m_registrars;
    AppContext m_context;
    bool m_started = false;
};

// Loads the application library and finds its entry; nullptr on failure.
VendrovaAppEntry loadEntry(const EngineProject& project)
{
    const QString path = project.aotLibraryPath;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        logLine(QStringLiteral("Engine: application library not found: %1").arg(path));
        return nullptr;
    }
    // The library stays loaded for the life of the process: its code may be
    // referenced until the very end (static objects, QML types), and Qt
    // would otherwise unload it among its own clean-up at exit.
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        logLine(QStringLiteral("Engine: cannot load the application library: %1").arg(library.errorString()));
        return nullptr;
    }
    const QByteArray symbol = project.entrypoint.isEmpty() ? QByteArray(VENDROVA_APP_ENTRY_SYMBOL)
                                                           : project.entrypoint.toUtf8();
    auto entry = reinterpret_cast<VendrovaAppEntry>(library.resolve(symbol.constData()));
    if (!entry)
        logLine(QStringLiteral("Engine: the application library has no entry %1").arg(QString::fromUtf8(symbol)));
    return entry;
}

EngineProject resolvedProject(const EngineProject& project)
{
    EngineProject p = project;
    p.assetsPath = resolved(p.assetsPath);
    p.icuDataPath = resolved(p.icuDataPath);
    p.aotLibraryPath = resolved(p.aotLibraryPath);
    return p;
}

class QtViewController final : public ViewController {
public:
    QtViewController(std::unique_ptr<QQuickWindow> window, std::unique_ptr<QtEngine> engine)
        : m_window(std::move(window))
        , m_engine(std::move(engine))
    {
    }

    ~QtViewController() override
    {
        // The content goes before the engine that created it.
        dropFrameWatch();
        m_window.reset();
        m_engine.reset();
    }

    Engine* engine() override { return m_engine.get(); }
    QQuickWindow* view() override { return m_window.get(); }
    QWindow* nativeWindow() override { return m_window.get(); }

    void setNextFrameCallback(std::function<void()> callback) override
    {
        dropFrameWatch();
        if (!callback)
            return;
        QQuickWindow* window = m_window.get();
        auto holder = std::make_shared<std::function<void()>>(std::move(callback));
        auto fire = [this, holder] {
            auto pending = holder; // outlives the connection dropped below
            // Never re-enter whoever caused the frame or the content.
            QTimer::singleShot(0, m_window.get(), [pending] {
                if (*pending)
                    std::exchange(*pending, nullptr)();
            });
            dropFrameWatch();
        };
        if (window->isVisible()) {
            m_frameConnection = QObject::connect(window, &QQuickWindow::frameSwapped, window, fire, Qt::QueuedConnection);
            return;
        }
        // A hidden view renders nothing; its "next frame" is the first
        // content the application puts into it.
        QQuickItem* root = window->contentItem();
        if (!root->childItems().isEmpty()) {
            fire();
            return;
        }
        m_frameConnection = QObject::connect(root, &QQuickItem::childrenChanged, window, [root, fire] {
            if (!root->childItems().isEmpty())
                fire();
        });
    }

    bool handleTopLevelWindowProc(void*, unsigned, quintptr, qintptr, qintptr*) override
    {
        // Qt's own platform layer handles the window's messages.
        return false;
    }

    void forceRedraw() override { m_window->update(); }

private:
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<QtEngine> m_engine;
    QMetaObject::Connection m_frameConnection;
    void dropFrameWatch() { QObject::disconnect(std::exchange(m_frameConnection, {})); }
};

} // namespace

EngineProject EngineProject::forDataDirectory(const QString& dataDirectory)
{
    const QString base = QDir::cleanPath(dataDirectory);
    EngineProject p;
    p.assetsPath = base + QStringLiteral("/assets");
    p.icuDataPath = base + QStringLiteral("/icudtl.dat");
    p.aotLibraryPath = base + QStringLiteral("/app.so");
    return p;
}

std::unique_ptr<Engine> Engine::create(const EngineProject& project)
{
    const EngineProject p = resolvedProject(project);
    VendrovaAppEntry entry = loadEntry(p);
    if (!entry)
        return nullptr;
    return std::make_unique<QtEngine>(p, entry, nullptr);
}

std::unique_ptr<ViewController> ViewController::create(int width, int height, const EngineProject& project)
{
    if (width <= 0 || height <= 0) {
        logLine(QStringLiteral("Engine: invalid view size %1x%2").arg(width).arg(height));
        return nullptr;
    }
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        logLine(QStringLiteral("Engine: a view needs a QGuiApplication"));
        return nullptr;
    }
    const EngineProject p = resolvedProject(project);
    VendrovaAppEntry entry = loadEntry(p);
    if (!entry)
        return nullptr;
    auto window = std::make_unique<QQuickWindow>();
    window->resize(width, height);
    auto engine = std::make_unique<QtEngine>(p, entry, window.get());
    auto controller = std::make_unique<QtViewController>(std::move(window), std::move(engine));
    controller->engine()->run();
    return controller;
}

int monitorDpi(void* monitor)
{
    auto* screen = static_cast<QScreen*>(monitor);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 96;
    return qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
}

void resyncOutputStreams()
{
    std::ios::sync_with_stdio(true);
    std::fflush(stdout);
    std::fflush(stderr);
}

} // namespace engine
