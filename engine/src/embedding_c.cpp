// The C embedding interface over the Qt engine: the same calls the Windows
// host makes, answered by the engine of this platform.

#include "engine/embedding_c.h"

#include "engine/embedding.h"
#include "engine/method_channel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickWindow>

#include <map>
#include <memory>
#include <string>

// Sits inside its engine's state, so the address stays fixed for registrars and handlers;
// messenger is null until a view controller starts the engine, and calls on it are ignored till
// then.
struct VendrovaMessengerState {
    engine::BinaryMessenger* messenger = nullptr;
};

// One per plugin name, owned by the engine state; all of an engine's registrars share its one
// messenger wrapper.
struct VendrovaPluginRegistrarState {
    engine::PluginRegistrar* registrar = nullptr;
    VendrovaMessengerState* messenger = nullptr;
};

struct VendrovaViewControllerState;

// VendrovaEngineCreate fills only the project; owner, engine and messenger are set by
// VendrovaViewControllerCreate.
struct VendrovaEngineState {
    engine::EngineProject project;
    // Set once a view controller has created and started the engine.
    VendrovaViewControllerState* owner = nullptr;
    engine::Engine* engine = nullptr;
    VendrovaMessengerState messenger;
    // unique_ptr keeps each handed-out registrar at a fixed address as the map grows.
    std::map<std::string, std::unique_ptr<VendrovaPluginRegistrarState>> registrars;
};

struct VendrovaViewState {
    QWindow* window = nullptr;
};

struct VendrovaViewControllerState {
    // The engine's C state goes after the controller, whose engine it names.
    std::unique_ptr<VendrovaEngineState> engine;
    std::unique_ptr<engine::ViewController> controller;
    VendrovaViewState view;
};

// One per incoming message, holding the MethodResult until VendrovaMessengerSendResponse answers
// it and deletes it.
struct VendrovaMessageResponseState {
    std::unique_ptr<engine::MethodResult> result;
};

namespace {

QString text(const char* utf8)
{
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// For method "open" with no arguments this gives an object with "method": "open" and "arguments":
// null.
QByteArray encodeCall(const engine::MethodCall& call)
{
    QJsonObject message{{QStringLiteral("method"), call.method},
                        {QStringLiteral("arguments"), QJsonValue::fromVariant(call.arguments)}};
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

// Answers the result exactly once on every path; "details" is never read from the response.
void answer(engine::MethodResult& result, const uint8_t* data, size_t size)
{
    if (!data || size == 0) {
        result.notImplemented();
        return;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)), &error);
    // Bytes that are not a JSON object, an array say, give an invalid_response error.
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        result.error(QStringLiteral("invalid_response"), QStringLiteral("The plugin's response is not a JSON object"));
        return;
    }
    const QJsonObject response = document.object();
    // A missing or non-boolean "ok" counts as failure: {"code":"busy","message":"later"} gives an
    // error with code "busy".
    if (response.value(QStringLiteral("ok")).toBool())
        result.success(response.value(QStringLiteral("value")).toVariant());
    else
        result.error(response.value(QStringLiteral("code")).toString(),
                     response.value(QStringLiteral("message")).toString());
}

} // namespace

extern "C" {

// Copies the properties and checks only that the application library file exists; no engine is
// made until VendrovaViewControllerCreate.
VendrovaEngineRef VendrovaEngineCreate(const VendrovaEngineProperties* properties)
{
    if (!properties || !properties->aot_library_path)
        return nullptr;
    auto state = std::make_unique<VendrovaEngineState>();
    engine::EngineProject& project = state->project;
    project.assetsPath = text(properties->assets_path);
    project.icuDataPath = text(properties->icu_data_path);
    project.aotLibraryPath = text(properties->aot_library_path);
    project.entrypoint = text(properties->entrypoint);
    // A zero or negative count adds no arguments; a null entry adds an empty one.
    for (int i = 0; i < properties->entrypoint_argc; ++i)
        project.entrypointArguments << text(properties->entrypoint_argv[i]);
    // The library is loaded with the view; without it there is no engine.
    const QString library = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(project.aotLibraryPath);
    // An absolute path is kept as given; on this return the unique_ptr frees the state.
    if (!QFileInfo(library).isFile())
        return nullptr;
    return state.release();
}

// Only for an engine never passed to VendrovaViewControllerCreate, which owns it in every case.
void VendrovaEngineDestroy(VendrovaEngineRef engine)
{
    delete engine;
}

VendrovaViewControllerRef VendrovaViewControllerCreate(int width, int height, VendrovaEngineRef engine)
{
    // Owned at once, so each failing return below deletes the engine state.
    std::unique_ptr<VendrovaEngineState> owned(engine);
    if (!owned)
        return nullptr;
    std::unique_ptr<engine::ViewController> controller = engine::ViewController::create(width, height, owned->project);
    if (!controller)
        return nullptr;
    auto state = std::make_unique<VendrovaViewControllerState>();
    // owner lets the next-frame call reach the controller; engine and messenger are borrowed,
    // valid while the controller lives.
    owned->owner = state.get();
    owned->engine = controller->engine();
    owned->messenger.messenger = controller->engine()->messenger();
    state->view.window = controller->nativeWindow();
    state->controller = std::move(controller);
    state->engine = std::move(owned);
    return state.release();
}

void VendrovaViewControllerDestroy(VendrovaViewControllerRef controller)
{
    if (!controller)
        return;
    // The controller goes first, while the engine state lives on, because channel handlers set
    // through VendrovaMessengerSetCallback hold a pointer into it.
    controller->controller.reset();
    delete controller;
}

VendrovaEngineRef VendrovaViewControllerGetEngine(VendrovaViewControllerRef controller)
{
    // Still owned by the controller; not for VendrovaEngineDestroy.
    return controller ? controller->engine.get() : nullptr;
}

VendrovaViewRef VendrovaViewControllerGetView(VendrovaViewControllerRef controller)
{
    return controller ? &controller->view : nullptr;
}

void VendrovaViewControllerForceRedraw(VendrovaViewControllerRef controller)
{
    if (controller)
        controller->controller->forceRedraw();
}

bool VendrovaViewControllerHandleTopLevelWindowProc(VendrovaViewControllerRef controller, void* window, unsigned message,
                                                    uintptr_t wparam, intptr_t lparam, intptr_t* result)
{
    if (!controller)
        return false;
    // The engine always gets a slot to write, even when the host passes no result pointer.
    qintptr answer = 0;
    const bool handled = controller->controller->handleTopLevelWindowProc(window, message, wparam, lparam, &answer);
    if (handled && result)
        *result = answer;
    return handled;
}

void* VendrovaViewGetNativeWindow(VendrovaViewRef view)
{
    return view ? view->window : nullptr;
}

void VendrovaEngineReloadSystemFonts(VendrovaEngineRef engine)
{
    // Does nothing before a view controller has started the engine.
    if (engine && engine->engine)
        engine->engine->reloadSystemFonts();
}

void VendrovaEngineSetNextFrameCallback(VendrovaEngineRef engine, VendrovaNextFrameCallback callback, void* userData)
{
    // Without a controller the callback is dropped, never run.
    if (!engine || !engine->owner)
        return;
    if (!callback) {
        engine->owner->controller->setNextFrameCallback({});
        return;
    }
    // user_data must stay valid until the next frame runs the callback.
    engine->owner->controller->setNextFrameCallback([callback, userData] { callback(userData); });
}

VendrovaPluginRegistrarRef VendrovaEngineGetPluginRegistrar(VendrovaEngineRef engine, const char* pluginName)
{
    if (!engine || !engine->engine || !pluginName)
        return nullptr;
    // A new name gets an empty slot, filled below; later requests for that name get the same
    // state.
    auto& slot = engine->registrars[pluginName];
    if (!slot) {
        slot = std::make_unique<VendrovaPluginRegistrarState>();
        slot->registrar = engine->engine->registrarForPlugin(QString::fromUtf8(pluginName));
        slot->messenger = &engine->messenger;
    }
    return slot.get();
}

VendrovaMessengerRef VendrovaPluginRegistrarGetMessenger(VendrovaPluginRegistrarRef registrar)
{
    return registrar ? registrar->messenger : nullptr;
}

void VendrovaMessengerSetCallback(VendrovaMessengerRef messenger, const char* channel, VendrovaMessageCallback callback,
                                  void* userData)
{
    if (!messenger || !messenger->messenger || !channel)
        return;
    const QString name = QString::fromUtf8(channel);
    if (!callback) {
        messenger->messenger->setHandler(name, {});
        return;
    }
    // Copied because the host's string need not outlive this call.
    const std::string channelName = channel;
    messenger->messenger->setHandler(
        name, [messenger, channelName, callback, userData](const engine::MethodCall& call,
                                                            std::unique_ptr<engine::MethodResult> result) {
            const QByteArray message = encodeCall(call);
            // The message bytes live only during the callback; the handle lives until
            // VendrovaMessengerSendResponse.
            auto* response = new VendrovaMessageResponseState{std::move(result)};
            callback(messenger, channelName.c_str(), reinterpret_cast<const uint8_t*>(message.constData()),
                     static_cast<size_t>(message.size()), response, userData);
        });
}

// The messenger argument is unused; the handle is deleted here and must not be used again.
void VendrovaMessengerSendResponse(VendrovaMessengerRef, VendrovaMessageResponseHandle response, const uint8_t* data,
                                   size_t dataSize)
{
    if (!response)
        return;
    std::unique_ptr<VendrovaMessageResponseState> owned(response);
    answer(*owned->result, data, dataSize);
}

unsigned VendrovaGetDpiForMonitor(void* monitor)
{
    return static_cast<unsigned>(engine::monitorDpi(monitor));
}

void VendrovaResyncOutputStreams(void)
{
    engine::resyncOutputStreams();
}

} // extern "C"
