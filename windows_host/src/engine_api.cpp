/*
 * Turns an EngineProject into the engine's C properties, creates the engine and a view controller
 * around it, and forwards window messages, font reloads, frame callbacks and redraws to the C
 * embedding calls. Each method checks the handle it needs, so after a failed creation the
 * controller does nothing. Only the controller handle is destroyed; the engine and view are read
 * from it.
 */
#include "engine_api.h"

#include "utils.h"

// Example: L"data" gives L"data\assets", L"data\icudtl.dat" and L"data\app.so". A relative
// directory stays relative, so it resolves against the working directory.
EngineProject EngineProject::ForDataDirectory(const std::wstring& dataDirectory)
{
    EngineProject project;
    project.assetsPath = dataDirectory + L"\\assets";
    project.icuDataPath = dataDirectory + L"\\icudtl.dat";
    project.aotLibraryPath = dataDirectory + L"\\app.so";
    return project;
}

ViewController::ViewController(int width, int height, const EngineProject& project)
{
    // properties holds raw pointers into these strings and into argv, which points into
    // project.entrypointArguments. All of them must outlive VendrovaEngineCreate, and they do as
    // locals of this constructor.
    const std::string assets = Utf16ToUtf8(project.assetsPath.c_str());
    const std::string icu = Utf16ToUtf8(project.icuDataPath.c_str());
    const std::string aot = Utf16ToUtf8(project.aotLibraryPath.c_str());
    std::vector<const char*> argv;
    for (const std::string& argument : project.entrypointArguments)
        argv.push_back(argument.c_str());

    VendrovaEngineProperties properties{};
    properties.assets_path = assets.c_str();
    properties.icu_data_path = icu.c_str();
    properties.aot_library_path = aot.c_str();
    properties.entrypoint = project.entrypoint.empty() ? nullptr : project.entrypoint.c_str();
    properties.entrypoint_argc = static_cast<int>(argv.size());
    properties.entrypoint_argv = argv.empty() ? nullptr : argv.data();

    VendrovaEngineRef engine = VendrovaEngineCreate(&properties);
    if (!engine)
        return;
    // The controller owns the engine from here on, also when it fails.
    controller_ = VendrovaViewControllerCreate(width, height, engine);
    if (!controller_)
        return;
    // The engine is read back from the controller, so engine_ stays null whenever the controller
    // was not made.
    engine_ = VendrovaViewControllerGetEngine(controller_);
    view_ = VendrovaViewControllerGetView(controller_);
}

ViewController::~ViewController()
{
    if (controller_)
        VendrovaViewControllerDestroy(controller_);
}

HWND ViewController::NativeWindow() const
{
    return view_ ? static_cast<HWND>(VendrovaViewGetNativeWindow(view_)) : nullptr;
}

std::optional<LRESULT> ViewController::HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!controller_)
        return std::nullopt;
    intptr_t result = 0;
    if (VendrovaViewControllerHandleTopLevelWindowProc(controller_, window, message, wParam, lParam, &result))
        return static_cast<LRESULT>(result);
    return std::nullopt;
}

void ViewController::ReloadSystemFonts()
{
    if (engine_)
        VendrovaEngineReloadSystemFonts(engine_);
}

void ViewController::SetNextFrameCallback(void (*callback)(void*), void* userData)
{
    if (engine_)
        VendrovaEngineSetNextFrameCallback(engine_, callback, userData);
}

void ViewController::ForceRedraw()
{
    if (controller_)
        VendrovaViewControllerForceRedraw(controller_);
}

unsigned MonitorDpi(HMONITOR monitor)
{
    return VendrovaGetDpiForMonitor(monitor);
}
