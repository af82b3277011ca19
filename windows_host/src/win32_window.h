#pragma once
// A plain native top-level window: one window class for the program, a size
// scaled for the monitor's DPI, the user's light or dark title bar, and one
// content child window that fills the client area.

#include <windows.h>

#include <string>

class Win32Window {
public:
    struct Point {
        int x;
        int y;
    };
    struct Size {
        int width;
        int height;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the native window, hidden. Origin and size are in units of
    // 96 dots per inch. True when the window exists and OnWindowCreated
    // succeeded.
    bool OpenWindow(const std::wstring& title, const Point& origin, const Size& size);
    void DestroyNativeWindow();
    // Shows the window in its normal state; true when it was visible before.
    bool Reveal();
    // Makes a native window the content of this window.
    void SetContentWindow(HWND child);
    RECT ClientArea();
    HWND GetHandle() const { return windowHandle; }
    HWND GetContentWindow() const { return contentWindow; }
    // When set, the destruction of the native window ends the message loop.
    void SetQuitOnDestroy(bool flag) { quitOnDestroy = flag; }

    // The number of Win32Window objects alive in the process.
    static int LiveWindowCount();
    // The name of the host's window class.
    static const wchar_t* WindowClassName();

protected:
    virtual LRESULT HandleWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs at the end of OpenWindow; false when the window is not usable.
    virtual bool OnWindowCreated();
    // Runs before the native window goes away.
    virtual void OnWindowDestroying();

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    bool quitOnDestroy = false;
    HWND windowHandle = nullptr;
    HWND contentWindow = nullptr;
};

// The factor from units of 96 dots per inch to the monitor's pixels.
double ScaleForDpi(unsigned dpi);
// A length in units of 96 dots per inch, in pixels, truncated toward zero.
int Scaled(int length, double scale);

// Gives the window's title bar the user's app theme (dark when the
// registry's "AppsUseLightTheme" is 0); without the value nothing is set.
void ApplySystemTheme(HWND window);
