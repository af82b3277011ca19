#pragma once
// The host's C++ view of the engine's embedding library: the project it
// loads and the view controller that owns the engine and its view.

#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/embedding_c.h"

// What the engine loads, built once at start and copied into the window.
struct EngineProject {
    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring aotLibraryPath;
    std::string entrypoint;                       // empty: the default entry
    std::vector<std::string> entrypointArguments; // UTF-8, without the program

    // The layout of an installation: the data directory beside the program.
    static EngineProject ForDataDirectory(const std::wstring& dataDirectory);
};

// The engine and its view. Either may be missing when creation failed.
// Destroying the controller shuts the engine and its view down.
class ViewController {
public:
    ViewController(int width, int height, const EngineProject& project);
    ~ViewController();
    ViewController(const ViewController&) = delete;
    ViewController& operator=(const ViewController&) = delete;

    VendrovaEngineRef engine() const { return engine_; }
    VendrovaViewRef view() const { return view_; }
    HWND NativeWindow() const;

    // The engine's answer to a top-level window message, if it took it.
    std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void ReloadSystemFonts();
    // Runs the callback once after the engine's next frame.
    void SetNextFrameCallback(void (*callback)(void*), void* userData);
    void ForceRedraw();

private:
    VendrovaViewControllerRef controller_ = nullptr;
    VendrovaEngineRef engine_ = nullptr;
    VendrovaViewRef view_ = nullptr;
};

// The dots per inch of a monitor, as the engine sees it.
unsigned MonitorDpi(HMONITOR monitor);
