/*
 * Wraps one top-level native window per object and routes its messages to virtual methods.
 * OpenWindow registers the shared window class and creates the window scaled for the DPI of the
 * monitor at its origin, passing the object pointer along. WindowProcedure stores that pointer in
 * the window's user data so later messages reach HandleWindowMessage. Subclasses hook in through
 * OnWindowCreated after creation, and through OnWindowDestroying on WM_DESTROY and from
 * DestroyNativeWindow. A content window fills the client area, follows WM_SIZE and gets focus on
 * activation. The frame follows the system's dark or light setting.
 */
#include "win32_window.h"

#include <dwmapi.h>

#include "engine_api.h"
#include "resources/resource.h"

namespace {

// Not in every SDK's headers under this name.
constexpr DWORD kDwmwaUseImmersiveDarkMode = 20;
constexpr UINT kDwmColorizationColorChanged = 0x0320;
// Every Win32Window shares this class name. It is registered on the first open and unregistered
// once no Win32Window object is left.
constexpr wchar_t kWindowClassName[] = L"VENDROVA_HOST_WINDOW";
constexpr wchar_t kThemeKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kThemeValue[] = L"AppsUseLightTheme";

// Counts Win32Window objects, not native windows: the constructor raises it, the destructor lowers
// it, and it is read to decide when to unregister the class.
int liveWindowCount = 0;

// Registers the window class once and knows whether it is registered.
class WindowClassRegistry {
public:
    static WindowClassRegistry& Instance()
    {
        static WindowClassRegistry registry;
        return registry;
    }

    // Only the first call registers, so a procedure passed later is ignored; the class name is
    // returned every time.
    const wchar_t* GetWindowClass(WNDPROC procedure)
    {
        if (!registered) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = procedure;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(IDI_APP_ICON));
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            windowClass.lpszClassName = kWindowClassName;
            ::RegisterClassW(&windowClass);
            registered = true;
        }
        return kWindowClassName;
    }

    void UnregisterWindowClass()
    {
        ::UnregisterClassW(kWindowClassName, nullptr);
        registered = false;
    }

private:
    bool registered = false;
};

// Looks the function up by name at run time, so the program still runs where User32 lacks it. It
// is called during WM_NCCREATE for the window being created.
void EnableFullDpiSupportIfAvailable(HWND window)
{
    HMODULE user32 = ::LoadLibraryA("User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFunction>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
    ::FreeLibrary(user32);
}

} // namespace

double ScaleForDpi(unsigned dpi)
{
    // Example: 144 dpi gives 1.5, and 96 gives 1.0.
    return dpi / 96.0;
}

int Scaled(int length, double scale)
{
    // Truncates toward zero: Scaled(1280, 1.5) is 1920, and Scaled(10, 1.25) is 12.
    return static_cast<int>(length * scale);
}

void ApplySystemTheme(HWND window)
{
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kThemeValue, RRF_RT_REG_DWORD,
                                          nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS)
        return;
    // A value of 0 selects the dark frame. When the value cannot be read, the return above leaves
    // the frame as it is.
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kDwmwaUseImmersiveDarkMode, &dark, sizeof(dark));
}

Win32Window::Win32Window()
{
    ++liveWindowCount;
}

Win32Window::~Win32Window()
{
    // Lowered before DestroyNativeWindow, so destroying the last object sees 0 and unregisters the
    // class.
    --liveWindowCount;
    DestroyNativeWindow();
}

int Win32Window::LiveWindowCount()
{
    return liveWindowCount;
}

const wchar_t* Win32Window::WindowClassName()
{
    return kWindowClassName;
}

bool Win32Window::OpenWindow(const std::wstring& title, const Point& origin, const Size& size)
{
    // Opening again replaces any window this object already has.
    DestroyNativeWindow();

    const wchar_t* windowClass = WindowClassRegistry::Instance().GetWindowClass(WindowProcedure);

    const POINT target{origin.x, origin.y};
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    // Origin and size are both scaled by the DPI of the monitor nearest the unscaled origin. For
    // example, {1280, 720} at scale 1.5 becomes 1920 by 1080.
    const double scale = ScaleForDpi(MonitorDpi(monitor));

    // this is passed as the creation parameter. WindowProcedure stores it and sets windowHandle
    // during WM_NCCREATE, before CreateWindowExW returns, so OnWindowCreated can already use the
    // handle.
    HWND window = ::CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW,
                                    Scaled(origin.x, scale), Scaled(origin.y, scale),
                                    Scaled(size.width, scale), Scaled(size.height, scale),
                                    nullptr, nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    ApplySystemTheme(window);
    return OnWindowCreated();
}

void Win32Window::DestroyNativeWindow()
{
    OnWindowDestroying();
    if (windowHandle) {
        ::DestroyWindow(windowHandle);
        windowHandle = nullptr;
    }
    if (liveWindowCount == 0)
        WindowClassRegistry::Instance().UnregisterWindowClass();
}

bool Win32Window::Reveal()
{
    return ::ShowWindow(windowHandle, SW_SHOWNORMAL) != 0;
}

void Win32Window::SetContentWindow(HWND child)
{
    contentWindow = child;
    ::SetParent(child, windowHandle);
    RECT frame = ClientArea();
    ::MoveWindow(child, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    ::SetFocus(child);
}

RECT Win32Window::ClientArea()
{
    RECT frame{};
    ::GetClientRect(windowHandle, &frame);
    return frame;
}

bool Win32Window::OnWindowCreated()
{
    return true;
}

void Win32Window::OnWindowDestroying() {}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // WM_NCCREATE carries the object pointer. Messages that arrive before it find no pointer in
    // the user data and go to the default procedure.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        EnableFullDpiSupportIfAvailable(window);
        self->windowHandle = window;
        return ::DefWindowProcW(window, message, wParam, lParam);
    }
    if (auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA)))
        return self->HandleWindowMessage(window, message, wParam, lParam);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32Window::HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_DESTROY:
        // Clearing the handle first keeps a later DestroyNativeWindow from destroying the window
        // again.
        windowHandle = nullptr;
        OnWindowDestroying();
        if (liveWindowCount == 0)
            WindowClassRegistry::Instance().UnregisterWindowClass();
        if (quitOnDestroy)
            ::PostQuitMessage(0);
        return 0;

    case WM_SIZE: {
        RECT frame = ClientArea();
        if (contentWindow)
            ::MoveWindow(contentWindow, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, TRUE);
        return 0;
    }

    case WM_ACTIVATE:
        if (contentWindow)
            ::SetFocus(contentWindow);
        return 0;

    case WM_DPICHANGED: {
        // lParam points to the rectangle the system suggests for the new DPI, and the window is
        // moved and resized to it.
        auto* suggested = reinterpret_cast<RECT*>(lParam);
        ::SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                       suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case kDwmColorizationColorChanged:
        ApplySystemTheme(window);
        return 0;
    }
    return ::DefWindowProcW(windowHandle, message, wParam, lParam);
}
