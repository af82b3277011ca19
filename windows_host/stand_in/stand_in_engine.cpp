// A stand-in for the UI engine's Windows embedding library, built on plain
// Win32: it loads the application library named by the project, makes a
// child window as its view, produces a frame whenever it is asked to redraw
// or resized, runs the next-frame callback, gives out plugin registrars and
// takes the host's top-level messages first. It journals what it does so
// that tests of the real host program can see it.
#include "engine/embedding_c.h"
#include "stand_in_control.h"

#include <windows.h>
#include <objbase.h>
#include <shellscalingapi.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Maps each channel name to its callback and user data, so setting a channel again replaces the
// earlier pair.
struct VendrovaMessengerState {
    std::map<std::string, std::pair<VendrovaMessageCallback, void*>> handlers;
};

// The registrar points at its engine's single messenger without owning it, and it lives in the
// engine's map as long as the engine does.
struct VendrovaPluginRegistrarState {
    std::string name;
    VendrovaMessengerState* messenger = nullptr;
};

// Owns the copied entry arguments and the loaded application library; the library is freed by
// VendrovaEngineDestroy or VendrovaViewControllerDestroy, since this struct has no destructor of
// its own.
struct VendrovaEngineState {
    std::vector<std::string> arguments;
    HMODULE application = nullptr;
    VendrovaMessengerState messenger;
    // Keyed by plugin name, so repeated requests for one name return the same registrar;
    // unique_ptr keeps handed-out pointers stable as the map grows.
    std::map<std::string, std::unique_ptr<VendrovaPluginRegistrarState>> registrars;
    // A one-shot callback: ProduceFrame clears it before calling it, so it runs at most once each
    // time it is set.
    VendrovaNextFrameCallback nextFrame = nullptr;
    void* nextFrameData = nullptr;
};

struct VendrovaViewState {
    HWND window = nullptr;
};

// The controller owns the engine once created; the view is embedded, so the pointer handed out for
// it stays valid until the controller is deleted.
struct VendrovaViewControllerState {
    std::unique_ptr<VendrovaEngineState> engine;
    VendrovaViewState view;
};

namespace {

constexpr wchar_t kViewClassName[] = L"VENDROVA_STAND_IN_ENGINE_VIEW";
// Posted rather than sent, so frames are produced from the message loop after the current message
// returns.
constexpr UINT kFrameMessage = WM_APP + 1;

// Process-wide state set and read through the StandInEngine control functions; it persists across
// controllers until reset.
unsigned consumedMessage = 0;
intptr_t consumedResult = 0;
std::map<unsigned, unsigned> messagesSeen;
unsigned fontReloads = 0;
int liveControllers = 0;
bool failViewCreation = false;

std::wstring Widen(const char* utf8)
{
    if (!utf8 || !*utf8)
        return {};
    // With -1 the length counts the terminating null, e.g. "ab" gives 3.
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    // Drops the terminator the conversion wrote, so "ab" ends as a 2-character string.
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

void Journal(const std::string& line)
{
    wchar_t path[MAX_PATH * 2];
    // The call returns 0 when the variable is unset and the needed size, larger than the buffer,
    // when the path does not fit; either way nothing is journaled.
    const DWORD length = ::GetEnvironmentVariableW(L"VENDROVA_ENGINE_JOURNAL", path, MAX_PATH * 2);
    if (length == 0 || length >= MAX_PATH * 2)
        return;
    // Opened in append mode and closed after each line, so lines from every call accumulate in
    // order and are flushed at once.
    FILE* file = _wfopen(path, L"ab");
    if (!file)
        return;
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
}

std::string Format(const char* format, ...)
{
    char buffer[512];
    va_list arguments;
    va_start(arguments, format);
    // Output longer than 511 characters is cut off, and vsnprintf still ends the buffer with a
    // null.
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    return buffer;
}

// Relative paths are taken from the folder of the program.
std::wstring FromProgramFolder(const std::wstring& path)
{
    // A drive letter followed by a colon, or a leading slash or backslash, counts as absolute,
    // e.g. "C:\x"; "data\app.so" is relative.
    const bool absolute = (path.size() > 1 && path[1] == L':') || (!path.empty() && (path[0] == L'\\' || path[0] == L'/'));
    if (absolute)
        return path;
    wchar_t program[MAX_PATH * 2];
    const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH * 2);
    std::wstring folder(program, length);
    // Keeps the trailing separator: "C:\p\host.exe" gives "C:\p\" and then "C:\p\data\app.so";
    // with no separator, npos + 1 wraps to 0 and the folder is empty.
    folder.resize(folder.find_last_of(L"\\/") + 1);
    return folder + path;
}

void ProduceFrame(VendrovaViewControllerState* controller)
{
    ::RedrawWindow(controller->view.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    VendrovaEngineState* engine = controller->engine.get();
    if (!engine->nextFrame)
        return;
    const VendrovaNextFrameCallback callback = engine->nextFrame;
    void* data = engine->nextFrameData;
    // Cleared before the call, so a callback that sets a new next-frame callback keeps it and is
    // not rerun on this frame.
    engine->nextFrame = nullptr;
    engine->nextFrameData = nullptr;

    HWND topLevel = ::GetAncestor(controller->view.window, GA_ROOT);
    // Top-level visibility is journaled before and after the callback, letting tests see that the
    // callback is what shows the window.
    Journal(Format("first-frame visible=%d", topLevel && ::IsWindowVisible(topLevel) ? 1 : 0));
    callback(data);
    RECT window{}, client{}, view{};
    ::GetWindowRect(topLevel, &window);
    ::GetClientRect(topLevel, &client);
    ::GetWindowRect(controller->view.window, &view);
    Journal(Format("after-first-frame visible=%d window=%ld,%ld,%ld,%ld client=%ld,%ld view=%ld,%ld",
                   topLevel && ::IsWindowVisible(topLevel) ? 1 : 0, window.left, window.top,
                   window.right - window.left, window.bottom - window.top, client.right, client.bottom,
                   view.right - view.left, view.bottom - view.top));
}

LRESULT CALLBACK ViewProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Zero until VendrovaViewControllerCreate stores the controller and again after
    // VendrovaViewControllerDestroy clears it, hence the null check on the frame message.
    auto* controller = reinterpret_cast<VendrovaViewControllerState*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        HBRUSH brush = ::CreateSolidBrush(RGB(0x35, 0xA7, 0x9C));
        ::FillRect(dc, &paint.rcPaint, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_SIZE:
        ::PostMessageW(window, kFrameMessage, 0, 0);
        return 0;
    case kFrameMessage:
        if (controller)
            ProduceFrame(controller);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

void RegisterViewClass()
{
    // Set only when registration succeeds, so a failed registration is tried again on the next
    // call.
    static bool registered = false;
    if (registered)
        return;
    WNDCLASSW viewClass{};
    viewClass.lpfnWndProc = ViewProcedure;
    viewClass.hInstance = ::GetModuleHandleW(nullptr);
    viewClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    viewClass.lpszClassName = kViewClassName;
    registered = ::RegisterClassW(&viewClass) != 0;
}

} // namespace

extern "C" {

VendrovaEngineRef VendrovaEngineCreate(const VendrovaEngineProperties* properties)
{
    // Only the application library path is required; the other properties are journaled as empty
    // when null.
    if (!properties || !properties->aot_library_path)
        return nullptr;
    const std::wstring library = FromProgramFolder(Widen(properties->aot_library_path));
    HMODULE application = ::LoadLibraryW(library.c_str());
    if (!application) {
        Journal("engine-create failed: the application library cannot be loaded");
        return nullptr;
    }
    // A library without the entry is unloaded at once, so a failed create leaves nothing loaded.
    if (!::GetProcAddress(application, "vendrova_app_main")) {
        ::FreeLibrary(application);
        Journal("engine-create failed: the application library has no entry");
        return nullptr;
    }
    auto engine = std::make_unique<VendrovaEngineState>();
    engine->application = application;
    for (int i = 0; i < properties->entrypoint_argc; ++i)
        engine->arguments.emplace_back(properties->entrypoint_argv[i]);
    Journal(Format("engine-create arguments=%zu", engine->arguments.size()));
    Journal(std::string("project assets=") + (properties->assets_path ? properties->assets_path : "") +
            " icu=" + (properties->icu_data_path ? properties->icu_data_path : "") +
            " application=" + properties->aot_library_path +
            " entrypoint=" + (properties->entrypoint ? properties->entrypoint : ""));
    for (const std::string& argument : engine->arguments)
        Journal("argument " + argument);
    // Ownership passes to the caller, who hands it to VendrovaViewControllerCreate or
    // VendrovaEngineDestroy.
    return engine.release();
}

void VendrovaEngineDestroy(VendrovaEngineRef engine)
{
    if (!engine)
        return;
    ::FreeLibrary(engine->application);
    delete engine;
}

VendrovaViewControllerRef VendrovaViewControllerCreate(int width, int height, VendrovaEngineRef engine)
{
    // The engine is taken in every case: on failure it is destroyed here, so the caller must not
    // destroy it again.
    std::unique_ptr<VendrovaEngineState> owned(engine);
    if (!owned)
        return nullptr;
    RegisterViewClass();
    // With HWND_MESSAGE as parent the view starts as a message-only window of the requested size;
    // the failure flag skips creation altogether.
    HWND view = failViewCreation ? nullptr
                                 : ::CreateWindowExW(0, kViewClassName, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height,
                                                     HWND_MESSAGE, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    if (!view) {
        Journal("view-create failed");
        VendrovaEngineDestroy(owned.release());
        return nullptr;
    }
    auto* controller = new VendrovaViewControllerState;
    controller->engine = std::move(owned);
    controller->view.window = view;
    ::SetWindowLongPtrW(view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(controller));
    ++liveControllers;
    Journal(Format("view-create size=%d,%d", width, height));
    // The engine's platform work (dialogs, clipboard) needs the host thread
    // in COM's single-threaded apartment.
    APTTYPE apartment{};
    APTTYPEQUALIFIER qualifier{};
    // A failed query is journaled as no apartment and does not stop the create.
    const HRESULT com = ::CoGetApartmentType(&apartment, &qualifier);
    Journal(FAILED(com) ? "com apartment=none"
            : apartment == APTTYPE_STA || apartment == APTTYPE_MAINSTA ? "com apartment=single-threaded"
                                                                          : "com apartment=other");

    // Start the application with its arguments.
    using Entry = int (*)(int, const char* const*);
    auto entry = reinterpret_cast<Entry>(
        reinterpret_cast<void*>(::GetProcAddress(controller->engine->application, "vendrova_app_main")));
    // The pointers refer to the engine's own strings, which outlive the synchronous entry call
    // below; its return value is ignored.
    std::vector<const char*> argv;
    for (const std::string& argument : controller->engine->arguments)
        argv.push_back(argument.c_str());
    entry(static_cast<int>(argv.size()), argv.data());
    return controller;
}

void VendrovaViewControllerDestroy(VendrovaViewControllerRef controller)
{
    if (!controller)
        return;
    ::SetWindowLongPtrW(controller->view.window, GWLP_USERDATA, 0);
    ::DestroyWindow(controller->view.window);
    ::FreeLibrary(controller->engine->application);
    delete controller;
    // Counted down after the delete, so StandInEngineLiveControllers drops to 0 once the last
    // controller is gone.
    --liveControllers;
    Journal("controller-destroy");
}

VendrovaEngineRef VendrovaViewControllerGetEngine(VendrovaViewControllerRef controller)
{
    return controller ? controller->engine.get() : nullptr;
}

VendrovaViewRef VendrovaViewControllerGetView(VendrovaViewControllerRef controller)
{
    return controller ? &controller->view : nullptr;
}

void VendrovaViewControllerForceRedraw(VendrovaViewControllerRef controller)
{
    if (controller)
        ::PostMessageW(controller->view.window, kFrameMessage, 0, 0);
}

bool VendrovaViewControllerHandleTopLevelWindowProc(VendrovaViewControllerRef, void*, unsigned message, uintptr_t,
                                                    intptr_t, intptr_t* result)
{
    ++messagesSeen[message];
    // Every message is counted, but only the configured one is taken, and 0 means none; result is
    // written only when a pointer is given.
    if (consumedMessage != 0 && message == consumedMessage) {
        if (result)
            *result = consumedResult;
        return true;
    }
    return false;
}

void* VendrovaViewGetNativeWindow(VendrovaViewRef view)
{
    return view ? view->window : nullptr;
}

void VendrovaEngineReloadSystemFonts(VendrovaEngineRef)
{
    ++fontReloads;
    Journal("fonts-reload");
}

void VendrovaEngineSetNextFrameCallback(VendrovaEngineRef engine, VendrovaNextFrameCallback callback, void* userData)
{
    if (!engine)
        return;
    engine->nextFrame = callback;
    engine->nextFrameData = userData;
}

VendrovaPluginRegistrarRef VendrovaEngineGetPluginRegistrar(VendrovaEngineRef engine, const char* pluginName)
{
    if (!engine || !pluginName)
        return nullptr;
    Journal(std::string("registrar ") + pluginName);
    // operator[] inserts an empty slot for a new name, filled just below; the journal line is
    // written on every request, repeated or not.
    auto& registrar = engine->registrars[pluginName];
    if (!registrar) {
        registrar = std::make_unique<VendrovaPluginRegistrarState>();
        registrar->name = pluginName;
        // All registrars of one engine share this messenger, so every plugin's channels land in
        // one map.
        registrar->messenger = &engine->messenger;
    }
    return registrar.get();
}

VendrovaMessengerRef VendrovaPluginRegistrarGetMessenger(VendrovaPluginRegistrarRef registrar)
{
    return registrar ? registrar->messenger : nullptr;
}

void VendrovaMessengerSetCallback(VendrovaMessengerRef messenger, const char* channel, VendrovaMessageCallback callback,
                                  void* userData)
{
    if (!messenger || !channel)
        return;
    // A null callback removes the channel; removing a channel that is not set does nothing.
    if (callback) {
        messenger->handlers[channel] = {callback, userData};
        Journal(std::string("channel ") + channel);
    } else {
        messenger->handlers.erase(channel);
    }
}

void VendrovaMessengerSendResponse(VendrovaMessengerRef, VendrovaMessageResponseHandle, const uint8_t*, size_t)
{
    // No application sends messages to the stand-in's plugins.
}

unsigned VendrovaGetDpiForMonitor(void* monitor)
{
    HMONITOR target = static_cast<HMONITOR>(monitor);
    if (!target)
        target = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    UINT dpiX = 0, dpiY = 0;
    // Falls back to 96 when the query fails or gives 0; a null monitor was replaced by the primary
    // one above.
    if (FAILED(::GetDpiForMonitor(target, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        return 96;
    return dpiX;
}

void VendrovaResyncOutputStreams(void)
{
    Journal("resync-output-streams");
    // Re-ties the C++ streams to C stdio and flushes its buffers so pending output is not held
    // back.
    std::ios::sync_with_stdio(true);
    std::fflush(stdout);
    std::fflush(stderr);
}

void StandInEngineConsumeMessage(unsigned message, intptr_t result)
{
    consumedMessage = message;
    consumedResult = result;
}

unsigned StandInEngineMessagesSeen(unsigned message)
{
    auto found = messagesSeen.find(message);
    // Messages never offered give 0 without adding a map entry.
    return found == messagesSeen.end() ? 0 : found->second;
}

unsigned StandInEngineFontReloads(void)
{
    return fontReloads;
}

int StandInEngineLiveControllers(void)
{
    return liveControllers;
}

void StandInEngineFailViewCreation(bool fail)
{
    // Stays in effect for every later view creation until turned off again.
    failViewCreation = fail;
}

} // extern "C"
