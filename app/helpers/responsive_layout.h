#pragma once
// The layout breakpoints: narrow below 600 logical pixels, wide from 600
// on, desktop from 1024 on. ResponsiveLayout.qml (components/) chooses its
// page with the same numbers.

class ResponsiveLayout {
public:
    ResponsiveLayout() = delete;
    static constexpr double kMobileBreakpoint = 600;
    static constexpr double kDesktopBreakpoint = 1024;

    // Width of the window in logical pixels.
    static bool isMobile(double width) { return width < kMobileBreakpoint; }
    static bool isDesktop(double width) { return width >= kDesktopBreakpoint; }
    // What the layout element shows at this available width.
    static bool showsDesktopPage(double width) { return width >= kMobileBreakpoint; }
};
