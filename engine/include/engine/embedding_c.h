#pragma once
// The UI engine's desktop embedding API as plain C, for host programs that
// are not built with the engine's own toolkit: the Windows host talks to the
// engine library only through these declarations (a C boundary, so that the
// host and the engine need not share a compiler or a C++ runtime).
//
// Texts are UTF-8. On Windows a native window is an HWND and a monitor an
// HMONITOR, both passed as void*; the Qt engine on Linux, which implements
// this interface too, gives its view's QWindow* and takes a QScreen*.

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#  if defined(ENGINE_BUILDING)
#    define VENDROVA_EMBEDDING_EXPORT __declspec(dllexport)
#  else
#    define VENDROVA_EMBEDDING_EXPORT __declspec(dllimport)
#  endif
#else
#  define VENDROVA_EMBEDDING_EXPORT __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VendrovaEngineState* VendrovaEngineRef;
typedef struct VendrovaViewControllerState* VendrovaViewControllerRef;
typedef struct VendrovaViewState* VendrovaViewRef;
typedef struct VendrovaPluginRegistrarState* VendrovaPluginRegistrarRef;
typedef struct VendrovaMessengerState* VendrovaMessengerRef;
typedef struct VendrovaMessageResponseState* VendrovaMessageResponseHandle;

// What the engine loads. Relative paths are taken from the folder of the
// program. An empty or null entry point is the application's default one.
typedef struct {
    const char* assets_path;
    const char* icu_data_path;
    const char* aot_library_path;
    const char* entrypoint;
    int entrypoint_argc;
    const char* const* entrypoint_argv;
} VendrovaEngineProperties;

// Creates an engine from the project; null when it cannot be created (for
// example when the application library cannot be loaded).
VENDROVA_EMBEDDING_EXPORT VendrovaEngineRef VendrovaEngineCreate(const VendrovaEngineProperties* properties);
// Destroys an engine that no view controller owns.
VENDROVA_EMBEDDING_EXPORT void VendrovaEngineDestroy(VendrovaEngineRef engine);

// Creates a view of the given size in physical pixels for the engine, and
// starts the engine. The controller owns the engine from then on, also when
// it fails: then the engine is destroyed and the result is null.
VENDROVA_EMBEDDING_EXPORT VendrovaViewControllerRef VendrovaViewControllerCreate(int width, int height, VendrovaEngineRef engine);
// Shuts the view and its engine down.
VENDROVA_EMBEDDING_EXPORT void VendrovaViewControllerDestroy(VendrovaViewControllerRef controller);
VENDROVA_EMBEDDING_EXPORT VendrovaEngineRef VendrovaViewControllerGetEngine(VendrovaViewControllerRef controller);
VENDROVA_EMBEDDING_EXPORT VendrovaViewRef VendrovaViewControllerGetView(VendrovaViewControllerRef controller);
// Asks the view to produce a frame at once.
VENDROVA_EMBEDDING_EXPORT void VendrovaViewControllerForceRedraw(VendrovaViewControllerRef controller);
// Offers a message of the host's top-level window to the engine first.
// True when the engine handled it; *result then holds the message's result.
VENDROVA_EMBEDDING_EXPORT bool VendrovaViewControllerHandleTopLevelWindowProc(VendrovaViewControllerRef controller,
    void* window, unsigned message, uintptr_t wparam, intptr_t lparam, intptr_t* result);

// The native window of the view, which the host makes a child of its own.
VENDROVA_EMBEDDING_EXPORT void* VendrovaViewGetNativeWindow(VendrovaViewRef view);

VENDROVA_EMBEDDING_EXPORT void VendrovaEngineReloadSystemFonts(VendrovaEngineRef engine);
// Runs the callback once, after the engine's next frame.
typedef void (*VendrovaNextFrameCallback)(void* user_data);
VENDROVA_EMBEDDING_EXPORT void VendrovaEngineSetNextFrameCallback(VendrovaEngineRef engine,
    VendrovaNextFrameCallback callback, void* user_data);

// The registrar of one plugin, by the plugin's registrar name; the engine
// keeps ownership.
VENDROVA_EMBEDDING_EXPORT VendrovaPluginRegistrarRef VendrovaEngineGetPluginRegistrar(VendrovaEngineRef engine,
    const char* plugin_name);
VENDROVA_EMBEDDING_EXPORT VendrovaMessengerRef VendrovaPluginRegistrarGetMessenger(VendrovaPluginRegistrarRef registrar);

// A plugin's side of a named message channel: the callback receives each
// message the application sends on the channel and answers it through the
// response handle, exactly once.
//
// A message is a UTF-8 JSON object {"method": text, "arguments": value}.
// A response is {"ok": true, "value": value} or {"ok": false, "code": text,
// "message": text}; an empty response means the method is not implemented.
typedef void (*VendrovaMessageCallback)(VendrovaMessengerRef messenger, const char* channel,
    const uint8_t* message, size_t message_size, VendrovaMessageResponseHandle response, void* user_data);
// Sets (or, with a null callback, removes) the handler of a channel.
VENDROVA_EMBEDDING_EXPORT void VendrovaMessengerSetCallback(VendrovaMessengerRef messenger, const char* channel,
    VendrovaMessageCallback callback, void* user_data);
VENDROVA_EMBEDDING_EXPORT void VendrovaMessengerSendResponse(VendrovaMessengerRef messenger,
    VendrovaMessageResponseHandle response, const uint8_t* data, size_t data_size);

// The dots per inch of a monitor (null: the primary one).
VENDROVA_EMBEDDING_EXPORT unsigned VendrovaGetDpiForMonitor(void* monitor);
// Re-synchronises the engine's own output streams with the process's after
// the host has (re)opened them, e.g. on a newly created console.
VENDROVA_EMBEDDING_EXPORT void VendrovaResyncOutputStreams(void);

#ifdef __cplusplus
}
#endif
