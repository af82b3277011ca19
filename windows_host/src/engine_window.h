#pragma once
// The top-level window that hosts the UI engine: the engine's view is its
// content, the engine sees every message first, and the window shows itself
// once the engine has drawn its first frame.

#include <memory>

#include "engine_api.h"
#include "win32_window.h"

class EngineWindow : public Win32Window {
public:
    explicit EngineWindow(const EngineProject& project);
    ~EngineWindow() override;

protected:
    LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
    bool OnWindowCreated() override;
    void OnWindowDestroying() override;

private:
    EngineProject project;
    std::unique_ptr<ViewController> viewController;
};
