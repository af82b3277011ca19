/*
 * Connects a Win32Window to a ViewController. Once the native window exists, it builds the
 * controller at client-area size, registers the plugins and makes the engine's view the content
 * window. It then forces a redraw whose first frame calls Reveal, so the window stays hidden until
 * drawn. Messages reach the engine before the base handling.
 */
#include "engine_window.h"

#include "plugin_registrant.h"

EngineWindow::EngineWindow(const EngineProject& project) : project(project) {}

EngineWindow::~EngineWindow()
{
    viewController.reset();
}

bool EngineWindow::OnWindowCreated()
{
    if (!Win32Window::OnWindowCreated())
        return false;

    const RECT frame = ClientArea();
    viewController = std::make_unique<ViewController>(frame.right - frame.left, frame.bottom - frame.top, project);
    if (!viewController->engine() || !viewController->view())
        return false;

    RegisterNativePlugins(viewController->engine());
    SetContentWindow(viewController->NativeWindow());

    viewController->SetNextFrameCallback([](void* self) { static_cast<EngineWindow*>(self)->Reveal(); }, this);
    viewController->ForceRedraw();
    return true;
}

void EngineWindow::OnWindowDestroying()
{
    if (viewController) {
        // Moving the controller out first leaves viewController empty while the engine shuts down.
        // A message handled meanwhile then skips the engine, and a second call from the base class
        // does nothing.
        std::unique_ptr<ViewController> released = std::move(viewController);
        released.reset();
    }
    Win32Window::OnWindowDestroying();
}

LRESULT EngineWindow::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (viewController) {
        if (std::optional<LRESULT> result = viewController->HandleTopLevelWindowProc(window, message, wParam, lParam))
            return *result;
    }
    if (message == WM_FONTCHANGE && viewController)
        viewController->ReloadSystemFonts();
    return Win32Window::HandleWindowMessage(window, message, wParam, lParam);
}
