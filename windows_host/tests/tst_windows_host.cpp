// The host's own code in this process, with the stand-in engine: text and
// command-line conversion, DPI arithmetic, the title-bar theme, and the
// window classes (creation, reveal, message routing, destruction).
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "engine_window.h"
#include "stand_in_control.h"
#include "test_support.h"
#include "utils.h"
#include "win32_window.h"

// The program's calls of DwmSetWindowAttribute land here: wine's DWM accepts
// every call and shows nothing, so the test records what was asked.
namespace {
// One recorded call; value stays -1 when the data is not BOOL-sized, so a wrong size is told apart
// from FALSE.
struct DwmCall {
    HWND window;
    DWORD attribute;
    BOOL value;
};
// Process-wide and never cleared by the recorder; each test clears it before the calls it checks.
std::vector<DwmCall> dwmCalls;

HRESULT WINAPI RecordDwmSetWindowAttribute(HWND window, DWORD attribute, LPCVOID data, DWORD size)
{
    BOOL value = -1;
    if (size == sizeof(BOOL))
        value = *static_cast<const BOOL*>(data);
    dwmCalls.push_back({window, attribute, value});
    return S_OK;
}
} // namespace
extern "C" {
// Defining the import pointer that the program's calls go through sends them to the recorder,
// which reports success and does nothing else.
HRESULT(WINAPI* __imp_DwmSetWindowAttribute)(HWND, DWORD, LPCVOID, DWORD) = RecordDwmSetWindowAttribute;
}

// ---------------------------------------------------------------- text ---

TEST(Utf16ToUtf8, ConvertsValidTextAndGivesEmptyTextForInvalidUtf16)
{
    struct Case {
        const char* name;
        std::wstring input;
        std::string expected;
    };
    // Invalid UTF-16 gives an empty string as a whole, not the valid part: "a", a lone high
    // surrogate, "b" gives "", not "ab".
    const Case cases[] = {
        {"empty", L"", ""},
        {"ascii", L"vendrova", "vendrova"},
        {"latin", L"caf\u00e9", "caf\xc3\xa9"},
        {"three bytes", L"\u20ac 5", "\xe2\x82\xac 5"},
        {"surrogate pair", std::wstring{L'a', wchar_t(0xD83D), wchar_t(0xDE00)}, "a\xf0\x9f\x98\x80"},
        {"lone high surrogate", std::wstring{L'a', wchar_t(0xD83D), L'b'}, ""},
        {"lone low surrogate", std::wstring{wchar_t(0xDE00)}, ""},
        {"pair in the wrong order", std::wstring{wchar_t(0xDE00), wchar_t(0xD83D)}, ""},
        {"high surrogate at the end", std::wstring{L'x', wchar_t(0xD800)}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf16ToUtf8(c.input.c_str()), c.expected) << c.name;
    // A null pointer gives empty text rather than failing.
    EXPECT_EQ(Utf16ToUtf8(nullptr), "");
}

TEST(CommandLine, GivesTheArgumentsAfterTheProgramAsUtf8InOrder)
{
    struct Case {
        const char* name;
        std::wstring commandLine;
        std::vector<std::string> expected;
    };
    // Only the arguments after the program name appear, whether the name is quoted or not; a
    // backslash before a quote gives a literal quote.
    const Case cases[] = {
        {"no arguments", L"vendrova.exe", {}},
        {"two arguments", L"vendrova.exe a b", {"a", "b"}},
        {"quoted program and argument", L"\"C:\\Program Files\\Vendrova\\vendrova.exe\" \"b c\" d", {"b c", "d"}},
        {"empty quoted argument", L"vendrova.exe \"\" x", {"", "x"}},
        {"escaped quote", L"vendrova.exe a\\\"b", {"a\"b"}},
        {"non-ASCII", L"vendrova.exe caf\u00e9 \u20ac", {"caf\xc3\xa9", "\xe2\x82\xac"}},
        {"lone surrogate keeps its place", std::wstring(L"vendrova.exe a ") + wchar_t(0xD83D) + L" z", {"a", "", "z"}},
    };
    // An argument that cannot be converted becomes an empty string in its own place, so later
    // arguments keep their index, as the lone-surrogate case shows.
    for (const Case& c : cases)
        EXPECT_EQ(ArgumentsAfterProgramUtf8(c.commandLine.c_str()), c.expected) << c.name;

    // This process is started without arguments: the program name is never
    // in the list.
    EXPECT_EQ(CommandLineArgumentsUtf8(), std::vector<std::string>{});
}

// ----------------------------------------------------------------- DPI ---

TEST(Dpi, ScalesOriginAndSizeAndTruncatesTowardZero)
{
    struct Case {
        unsigned dpi;
        int origin, width, height;
    };
    // With the factor dpi / 96, 120 gives 1.25: 10 becomes 12.5, truncated to 12, while 1280 and
    // 720 give exactly 1600 and 900; 144 gives 1.5 and 192 gives 2.
    const Case cases[] = {
        {96, 10, 1280, 720},
        {120, 12, 1600, 900}, // 12.5 is truncated
        {144, 15, 1920, 1080},
        {192, 20, 2560, 1440},
    };
    for (const Case& c : cases) {
        const double scale = ScaleForDpi(c.dpi);
        EXPECT_EQ(Scaled(10, scale), c.origin) << c.dpi;
        EXPECT_EQ(Scaled(1280, scale), c.width) << c.dpi;
        EXPECT_EQ(Scaled(720, scale), c.height) << c.dpi;
    }
}

// --------------------------------------------------------------- theme ---

class PlainWindow {
public:
    // A top-level window of the system STATIC class, independent of Win32Window, is all
    // ApplySystemTheme is given here.
    PlainWindow() { handle = ::CreateWindowExW(0, L"STATIC", L"", WS_OVERLAPPED, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr); }
    ~PlainWindow() { ::DestroyWindow(handle); }
    HWND handle;
};

TEST(Theme, DarkTitleBarFollowsAppsUseLightTheme)
{
    struct Case {
        const char* name;
        std::optional<DWORD> registryValue;
        bool attributeSet;
        BOOL dark;
    };
    // Only 0 selects dark; any other present value is light, and a missing value makes no DWM call
    // at all.
    const Case cases[] = {
        {"dark app theme", 0, true, TRUE},
        {"light app theme", 1, true, FALSE},
        {"any other value is light", 2, true, FALSE},
        {"no value: nothing set", std::nullopt, false, FALSE},
    };
    PlainWindow window;
    ASSERT_NE(window.handle, nullptr);
    for (const Case& c : cases) {
        // Scoped per iteration, so the registry value is put back before the next case sets its
        // own.
        test::ScopedUserDword theme(test::kThemeKey, test::kThemeValue, c.registryValue);
        dwmCalls.clear();
        ApplySystemTheme(window.handle);
        if (!c.attributeSet) {
            EXPECT_TRUE(dwmCalls.empty()) << c.name;
            continue;
        }
        // Exactly one call per ApplySystemTheme, for the given window, with the attribute number
        // the test expects and the BOOL read from the registry.
        ASSERT_EQ(dwmCalls.size(), 1u) << c.name;
        EXPECT_EQ(dwmCalls[0].window, window.handle) << c.name;
        EXPECT_EQ(dwmCalls[0].attribute, 20u) << c.name;
        EXPECT_EQ(dwmCalls[0].value, c.dark) << c.name;
    }
}

// -------------------------------------------------------------- window ---

class EngineWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        StandInEngineConsumeMessage(0, 0);
        StandInEngineFailViewCreation(false);
        project = EngineProject::ForDataDirectory(L"data");
    }
    void TearDown() override
    {
        StandInEngineConsumeMessage(0, 0);
        StandInEngineFailViewCreation(false);
        // Drop any quit message a test left behind.
        MSG message;
        // A quit left by a window told to quit on destroy would otherwise make a later test's
        // queue check see a quit it did not cause.
        while (::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {}
    }

    // Opens the window and waits for the engine's first frame to reveal it.
    void OpenAndReveal(EngineWindow& window)
    {
        ASSERT_TRUE(window.OpenWindow(L"Vendrova", {10, 10}, {640, 480}));
        // The window opens hidden, so visibility shows that the first frame's callback ran;
        // pumping dispatches the posted frame message that produces it.
        ASSERT_TRUE(test::PumpUntil([&] { return ::IsWindowVisible(window.GetHandle()) != FALSE; }));
    }

    static RECT WindowRect(HWND window)
    {
        RECT rect{};
        ::GetWindowRect(window, &rect);
        return rect;
    }
    static SIZE ClientSize(HWND window)
    {
        RECT rect{};
        ::GetClientRect(window, &rect);
        return {rect.right - rect.left, rect.bottom - rect.top};
    }
    // Compares sizes only: the child's window rectangle is in screen coordinates while the client
    // rectangle starts at 0,0.
    static bool FillsClientArea(HWND parent, HWND child)
    {
        const SIZE client = ClientSize(parent);
        const RECT rect = WindowRect(child);
        return rect.right - rect.left == client.cx && rect.bottom - rect.top == client.cy;
    }

    EngineProject project;
};

TEST_F(EngineWindowTest, OpensHiddenAtTheScaledSizeAndRevealsAfterTheFirstFrame)
{
    dwmCalls.clear();
    test::ScopedUserDword theme(test::kThemeKey, test::kThemeValue, 0);
    EngineWindow window(project);
    ASSERT_TRUE(window.OpenWindow(L"Vendrova", {10, 10}, {640, 480}));
    HWND handle = window.GetHandle();
    ASSERT_NE(handle, nullptr);

    // Hidden until the engine has drawn its first frame.
    EXPECT_FALSE(::IsWindowVisible(handle));
    ASSERT_TRUE(test::PumpUntil([&] { return ::IsWindowVisible(handle) != FALSE; }));

    // Expectations use the DPI of the monitor nearest the origin, so the test holds at any scale;
    // at 144 dpi the window is at 15,15 and 960 by 720.
    const double scale = ScaleForDpi(MonitorDpi(::MonitorFromPoint(POINT{10, 10}, MONITOR_DEFAULTTONEAREST)));
    const RECT rect = WindowRect(handle);
    EXPECT_EQ(rect.left, Scaled(10, scale));
    EXPECT_EQ(rect.top, Scaled(10, scale));
    EXPECT_EQ(rect.right - rect.left, Scaled(640, scale));
    EXPECT_EQ(rect.bottom - rect.top, Scaled(480, scale));

    wchar_t text[64] = {};
    ::GetWindowTextW(handle, text, 64);
    EXPECT_STREQ(text, L"Vendrova");
    // All WS_OVERLAPPEDWINDOW bits must be set; other style bits are masked out.
    EXPECT_EQ(::GetWindowLongW(handle, GWL_STYLE) & WS_OVERLAPPEDWINDOW, static_cast<LONG>(WS_OVERLAPPEDWINDOW));
    // The class carries icon 101 of the module (this test carries the
    // program's resources) and the arrow cursor.
    EXPECT_NE(::GetClassLongPtrW(handle, GCLP_HICON), 0);
    EXPECT_EQ(reinterpret_cast<HCURSOR>(::GetClassLongPtrW(handle, GCLP_HCURSOR)), ::LoadCursorW(nullptr, IDC_ARROW));

    // The engine's view is the content, filling the client area.
    HWND content = window.GetContentWindow();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(::GetParent(content), handle);
    EXPECT_TRUE(FillsClientArea(handle, content));

    // The dark title bar was asked for the new window.
    ASSERT_FALSE(dwmCalls.empty());
    EXPECT_EQ(dwmCalls.back().window, handle);
    EXPECT_EQ(dwmCalls.back().value, TRUE);

    // A theme change of the system is read again.
    test::ScopedUserDword light(test::kThemeKey, test::kThemeValue, 1);
    dwmCalls.clear();
    // With the light value now in the registry, this message must make the window read the theme
    // again: exactly one call, passing FALSE, and a result of 0.
    EXPECT_EQ(::SendMessageW(handle, 0x0320, 0, 0), 0);
    ASSERT_EQ(dwmCalls.size(), 1u);
    EXPECT_EQ(dwmCalls[0].value, FALSE);
}

TEST_F(EngineWindowTest, TheEngineSeesEveryMessageFirstAndWhatItTakesGoesNoFurther)
{
    EngineWindow window(project);
    OpenAndReveal(window);
    HWND handle = window.GetHandle();
    HWND content = window.GetContentWindow();
    // Right and bottom are left plus 700 and top plus 500, giving 800 and 620, the values the
    // WM_DPICHANGED case checks.
    RECT suggested{100, 120, 100 + 700, 120 + 500};

    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        std::function<void()> prepare;
        std::function<bool()> windowHandledIt;
    };
    // Set by the font case's prepare step, so its check compares against the count just before
    // that send.
    unsigned fontReloadsBefore = 0;
    const Case cases[] = {
        {"WM_SIZE fits the view to the client area", WM_SIZE, SIZE_RESTORED, 0,
         [&] { ::MoveWindow(content, 0, 0, 5, 5, FALSE); },
         [&] { return FillsClientArea(handle, content); }},
        {"WM_FONTCHANGE reloads the engine's fonts", WM_FONTCHANGE, 0, 0,
         [&] { fontReloadsBefore = StandInEngineFontReloads(); },
         [&] { return StandInEngineFontReloads() == fontReloadsBefore + 1; }},
        {"WM_ACTIVATE gives the view the focus", WM_ACTIVATE, WA_ACTIVE, 0,
         [&] { ::SetFocus(handle); },
         [&] { return ::GetFocus() == content; }},
        {"WM_DPICHANGED applies the suggested rectangle", WM_DPICHANGED, MAKEWPARAM(144, 144),
         reinterpret_cast<LPARAM>(&suggested),
         [&] { ::SetWindowPos(handle, nullptr, 10, 10, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE); },
         [&] {
             const RECT rect = WindowRect(handle);
             return rect.left == 100 && rect.top == 120 && rect.right == 800 && rect.bottom == 620;
         }},
    };
    // Every case runs twice: with the engine taking nothing, the window's own effect must appear
    // and the result is 0; with the engine taking that message, 4242 comes back and the effect
    // must not appear.
    for (const Case& c : cases) {
        for (const bool engineTakesIt : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (engineTakesIt ? ", taken by the engine" : ""));
            StandInEngineConsumeMessage(engineTakesIt ? c.message : 0, 4242);
            // Prepare undoes the effect first, e.g. shrinking the view to 5 by 5, so the check
            // cannot pass from an earlier run.
            c.prepare();
            ASSERT_FALSE(c.windowHandledIt()) << "the case's effect is already there";
            const unsigned seen = StandInEngineMessagesSeen(c.message);
            const LRESULT result = ::SendMessageW(handle, c.message, c.wParam, c.lParam);
            // The engine is offered the message in both runs, whether it takes it or not.
            EXPECT_EQ(StandInEngineMessagesSeen(c.message), seen + 1);
            if (engineTakesIt) {
                EXPECT_EQ(result, 4242);
                EXPECT_FALSE(c.windowHandledIt());
            } else {
                EXPECT_EQ(result, 0);
                EXPECT_TRUE(c.windowHandledIt());
            }
        }
    }
}

TEST_F(EngineWindowTest, ClosingReleasesTheEngineAndEndsTheLoopOnlyWhenAskedTo)
{
    // Two windows in turn, one per flag value; only the second should leave WM_QUIT on the queue.
    for (const bool quitOnDestroy : {false, true}) {
        SCOPED_TRACE(quitOnDestroy ? "quit on destroy" : "no quit");
        EngineWindow window(project);
        OpenAndReveal(window);
        window.SetQuitOnDestroy(quitOnDestroy);
        ASSERT_EQ(StandInEngineLiveControllers(), 1);

        ::SendMessageW(window.GetHandle(), WM_CLOSE, 0, 0);
        // WM_CLOSE sent synchronously ends the native window at once: the handle is cleared and
        // the engine's controller released before SendMessageW returns.
        EXPECT_EQ(window.GetHandle(), nullptr);
        EXPECT_EQ(StandInEngineLiveControllers(), 0);

        MSG message;
        const bool quitPosted = ::PeekMessageW(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
        EXPECT_EQ(quitPosted, quitOnDestroy);
        if (quitPosted) {
            // The quit carries exit code 0.
            EXPECT_EQ(message.wParam, 0u);
        }
    }
}

TEST_F(EngineWindowTest, TheWindowClassLivesAsLongAsAWindowObject)
{
    // cbSize must be set for GetClassInfoExW; the struct is reused for each lookup.
    WNDCLASSEXW info{sizeof(info)};
    const int before = Win32Window::LiveWindowCount();
    {
        auto first = std::make_unique<EngineWindow>(project);
        auto second = std::make_unique<EngineWindow>(project);
        // The count follows objects, not native windows: the second object counts though it has
        // not opened a window yet.
        EXPECT_EQ(Win32Window::LiveWindowCount(), before + 2);
        ASSERT_TRUE(first->OpenWindow(L"Vendrova", {10, 10}, {320, 240}));
        EXPECT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), Win32Window::WindowClassName(), &info));

        first.reset();
        EXPECT_EQ(Win32Window::LiveWindowCount(), before + 1);
        // The class must survive the destruction of the object that opened a window, because
        // another object is still alive and opens its window next.
        EXPECT_TRUE(::GetClassInfoExW(::GetModuleHandleW(nullptr), Win32Window::WindowClassName(), &info))
            << "a window object is still alive";
        ASSERT_TRUE(second->OpenWindow(L"Vendrova", {10, 10}, {320, 240}));
    }
    EXPECT_EQ(Win32Window::LiveWindowCount(), before);
    // Once the last object is gone the class is unregistered, so the lookup fails.
    EXPECT_FALSE(::GetClassInfoExW(::GetModuleHandleW(nullptr), Win32Window::WindowClassName(), &info));
}

TEST_F(EngineWindowTest, AWindowWithoutEngineOrViewFailsAndIsNeverShown)
{
    struct Case {
        const char* name;
        std::wstring dataDirectory;
        bool viewFails;
    };
    const Case cases[] = {
        {"the application library is missing", L"no-such-data", false},
        {"the view cannot be created", L"data", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StandInEngineFailViewCreation(c.viewFails);
        HWND handle = nullptr;
        {
            EngineWindow window(EngineProject::ForDataDirectory(c.dataDirectory));
            // Opening fails when the engine cannot start or its view cannot be made; the handle
            // may still name a window, which must stay hidden.
            EXPECT_FALSE(window.OpenWindow(L"Vendrova", {10, 10}, {320, 240}));
            handle = window.GetHandle();
            // Pumps for 300 ms with a condition that never holds, giving any posted frame a chance
            // to reveal the window; IsWindowVisible of a null handle is false.
            test::PumpUntil([] { return false; }, 300);
            EXPECT_FALSE(::IsWindowVisible(handle));
            // No controller may remain alive after either failure.
            EXPECT_EQ(StandInEngineLiveControllers(), 0);
        }
        // IsWindow of a null handle is also false, so this holds whether or not a native window
        // was made.
        EXPECT_FALSE(::IsWindow(handle)) << "destroyed with its object";
    }
}
