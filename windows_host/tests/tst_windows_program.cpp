// The real vendrova.exe, started as Windows starts it, with the stand-in
// engine and plugin libraries beside it: exit codes, the arguments handed to
// the engine, the plugin registration order, the window's DPI-scaled place
// and its reveal after the first frame; and the program's resources.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// Class name of the host's top-level window. FindShownHostWindow compares it exactly, so a window
// of another class that the same process owns is never closed by the test.
constexpr wchar_t kHostWindowClass[] = L"VENDROVA_HOST_WINDOW";

struct HostRun {
    DWORD exitCode = 0;
    bool timedOut = false;
    bool closedByTest = false;
    // One entry per line of the journal file, with the newline stripped by getline. Each line
    // begins with an event kind such as "registrar" or "channel".
    std::vector<std::string> journal;

    // Returns the journal lines that start with prefix, in journal order. rfind from position 0
    // compares only at the start, so "argument" matches "argument a" but not "engine-create
    // arguments=4". An empty prefix returns every line.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& line : journal)
            if (line.rfind(prefix, 0) == 0)
                found.push_back(line);
        return found;
    }
};

// Shared state for EnumWindows. The process id to match goes in, and the first matching window
// comes out; found stays null when no window matched.
struct FindShown {
    DWORD processId;
    HWND found = nullptr;
};

// EnumWindows callback. It returns FALSE to stop at the first visible window of the host's class
// owned by the process, and TRUE to move on. A hidden window is skipped, so the test closes the
// window only after the host has revealed it.
BOOL CALLBACK FindShownHostWindow(HWND window, LPARAM parameter)
{
    auto* search = reinterpret_cast<FindShown*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    // The buffer holds 64 characters. GetClassNameW truncates a longer class name, and a truncated
    // name cannot equal kHostWindowClass.
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (owner == search->processId && wcscmp(className, kHostWindowClass) == 0 && ::IsWindowVisible(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

// Builds a temp-folder path unique to this test process. With process id 1234 and name
// "journal-1.txt" it ends in "vendrova-host-test-1234-journal-1.txt", so concurrent test processes
// never share a file.
std::wstring TempPath(const std::wstring& name)
{
    wchar_t folder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + L"vendrova-host-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + name;
}

// Passes the debug events of a program started under this test as its
// debugger; true once the program has ended.
bool ServeDebugEvents()
{
    DEBUG_EVENT event;
    // A 20 ms wait returns false on timeout. This lets RunHost's loop keep looking for the window
    // and checking its deadline while the program is debugged.
    if (!::WaitForDebugEvent(&event, 20))
        return false;
    DWORD continueStatus = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
    // The debugger receives an open file handle for the executable and for each loaded library.
    // Closing them here keeps them from piling up in the test process.
    case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile)
            ::CloseHandle(event.u.CreateProcessInfo.hFile);
        break;
    case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile)
            ::CloseHandle(event.u.LoadDll.hFile);
        break;
    // The loader's breakpoint for a debugged process is continued as handled. Every other
    // exception is passed back, so the program handles it as it would without a debugger.
    case EXCEPTION_DEBUG_EVENT:
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT)
            continueStatus = DBG_EXCEPTION_NOT_HANDLED;
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, continueStatus);
    // The exit event has already been continued above before the end is reported, so the process
    // can finish exiting.
    return event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT;
}

// Starts the program in `folder` with the arguments, closes its window as a
// user would once it is shown, and waits for the process to end.
HostRun RunHost(const std::wstring& folder, const std::wstring& arguments, bool underDebugger = false)
{
    // Numbers the journal files across calls: the first run writes journal-1.txt, the second
    // journal-2.txt. A later run therefore never reads an earlier run's file.
    static int runs = 0;
    const std::wstring journalPath = TempPath(L"journal-" + std::to_wstring(++runs) + L".txt");
    ::DeleteFileW(journalPath.c_str());
    ::SetEnvironmentVariableW(L"VENDROVA_ENGINE_JOURNAL", journalPath.c_str());

    const std::wstring program = folder + L"\\vendrova.exe";
    // The program path is quoted as argument zero, and the caller's arguments are appended
    // verbatim. The caller's quoting therefore decides the split; for example `a "b c"` yields two
    // arguments.
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    // Started from another folder: "data" is found beside the program.
    wchar_t workingFolder[MAX_PATH];
    ::GetTempPathW(MAX_PATH, workingFolder);
    STARTUPINFOW startup{sizeof(startup)};
    PROCESS_INFORMATION process{};
    HostRun run;
    // With DEBUG_ONLY_THIS_PROCESS this thread becomes the program's debugger. From then on it
    // must serve every debug event through ServeDebugEvents, because the debuggee waits on each
    // one.
    const DWORD flags = underDebugger ? DEBUG_ONLY_THIS_PROCESS : 0;
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, flags, nullptr, workingFolder,
                          &startup, &process)) {
        ADD_FAILURE() << "the program could not be started: " << ::GetLastError();
        return run;
    }

    // Deadline 60 seconds from now. Once it passes, the program is killed with exit code 99 and
    // timedOut is set.
    const ULONGLONG end = ::GetTickCount64() + 60000;
    for (;;) {
        // Under a debugger, the end of the process shows up as its exit debug event. Otherwise a
        // 20 ms wait on the process handle both paces the loop and detects the exit.
        if (underDebugger ? ServeDebugEvents() : ::WaitForSingleObject(process.hProcess, 20) != WAIT_TIMEOUT)
            break;
        if (::GetTickCount64() > end) {
            run.timedOut = true;
            ::TerminateProcess(process.hProcess, 99);
            // Detaches from the killed process, because this loop will serve no further debug
            // events for it.
            if (underDebugger)
                ::DebugActiveProcessStop(process.dwProcessId);
            break;
        }
        // WM_CLOSE is posted once only. After that the loop just waits for the exit or the
        // deadline.
        if (run.closedByTest)
            continue;
        FindShown search{process.dwProcessId};
        ::EnumWindows(FindShownHostWindow, reinterpret_cast<LPARAM>(&search));
        if (search.found) {
            ::PostMessageW(search.found, WM_CLOSE, 0, 0);
            run.closedByTest = true;
        }
    }
    ::WaitForSingleObject(process.hProcess, 10000);
    ::GetExitCodeProcess(process.hProcess, &run.exitCode);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::SetEnvironmentVariableW(L"VENDROVA_ENGINE_JOURNAL", nullptr);

    // The journal is read after the process has ended, so it holds every line the engine wrote.
    // Binary mode keeps the bytes unchanged, so UTF-8 text such as the é argument compares byte
    // for byte.
    std::ifstream journal(std::filesystem::path(journalPath), std::ios::binary);
    for (std::string line; std::getline(journal, line);)
        run.journal.push_back(line);
    journal.close();
    ::DeleteFileW(journalPath.c_str());
    return run;
}

// Window geometry parsed from the after-first-frame journal line. A field left at -1 means the
// line was absent, appeared more than once, or stopped matching before that field, because sscanf
// stops at the first mismatch.
struct Placement {
    long x = -1, y = -1, width = -1, height = -1;
    long clientWidth = -1, clientHeight = -1, viewWidth = -1, viewHeight = -1;
    int visible = -1;
};

// "after-first-frame visible=1 window=10,10,1280,720 client=...,... view=...,..."
Placement PlacementAfterFirstFrame(const HostRun& run)
{
    Placement p;
    const auto lines = run.Lines("after-first-frame ");
    // Exactly one such line is accepted. With zero lines or several, every field stays -1.
    if (lines.size() != 1)
        return p;
    std::sscanf(lines[0].c_str(), "after-first-frame visible=%d window=%ld,%ld,%ld,%ld client=%ld,%ld view=%ld,%ld",
                &p.visible, &p.x, &p.y, &p.width, &p.height, &p.clientWidth, &p.clientHeight, &p.viewWidth,
                &p.viewHeight);
    return p;
}

// A copy of the installation without its application, or with a library
// that is not one, in a folder of its own.
std::wstring InstallationCopy(const std::wstring& name, const wchar_t* applicationFrom)
{
    // Copies vendrova.exe and every DLL into a fresh temp folder, but not the installation's data
    // folder. With applicationFrom null there is no data\app.so at all; otherwise the named
    // installation file is placed there as data\app.so.
    const std::wstring source = test::ProgramFolder();
    const std::wstring target = TempPath(name);
    ::CreateDirectoryW(target.c_str(), nullptr);
    ::CopyFileW((source + L"\\vendrova.exe").c_str(), (target + L"\\vendrova.exe").c_str(), FALSE);
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((source + L"\\*.dll").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ::CopyFileW((source + L"\\" + found.cFileName).c_str(), (target + L"\\" + found.cFileName).c_str(), FALSE);
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    if (applicationFrom) {
        ::CreateDirectoryW((target + L"\\data").c_str(), nullptr);
        ::CopyFileW((source + L"\\" + applicationFrom).c_str(), (target + L"\\data\\app.so").c_str(), FALSE);
    }
    return target;
}

// FindFirstFileW with "*" also lists ".", ".." and the data directory. DeleteFileW does not remove
// directories, so data\app.so is deleted separately, then the now-empty data folder and the top
// folder are removed.
void RemoveInstallationCopy(const std::wstring& folder)
{
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            ::DeleteFileW((folder + L"\\" + found.cFileName).c_str());
        } while (::FindNextFileW(search, &found));
        ::FindClose(search);
    }
    ::DeleteFileW((folder + L"\\data\\app.so").c_str());
    ::RemoveDirectoryW((folder + L"\\data").c_str());
    ::RemoveDirectoryW(folder.c_str());
}

} // namespace

// One ordinary run, looked at from several sides.
class HostProgram : public ::testing::Test {
protected:
    // Runs the program once for the whole suite with four arguments: a, "b c" quoted as one
    // argument, café with a non-ASCII letter, and "" as an empty argument. Each test only reads
    // this shared result.
    static void SetUpTestSuite()
    {
        run = new HostRun(RunHost(test::ProgramFolder(), L"a \"b c\" caf\u00e9 \"\""));
    }
    static void TearDownTestSuite()
    {
        delete run;
        run = nullptr;
    }
    // Owned by the suite: created in SetUpTestSuite and deleted in TearDownTestSuite.
    static HostRun* run;
};
HostRun* HostProgram::run = nullptr;

TEST_F(HostProgram, ClosingTheWindowEndsTheProgramWithZero)
{
    EXPECT_FALSE(run->timedOut);
    EXPECT_TRUE(run->closedByTest) << "the window was never shown";
    EXPECT_EQ(run->exitCode, 0u);
    // Closing released the engine's view controller.
    EXPECT_EQ(run->Lines("controller-destroy").size(), 1u);
}

TEST_F(HostProgram, DescribesTheProjectInTheDataDirectoryBesideTheProgram)
{
    // Relative paths (the engine takes them from the program's folder; the
    // test started the program from another one) and the default entry.
    EXPECT_EQ(run->Lines("project "), std::vector<std::string>{
        "project assets=data\\assets icu=data\\icudtl.dat application=data\\app.so entrypoint="});
}

TEST_F(HostProgram, RunsTheEngineInCOMsSingleThreadedApartment)
{
    EXPECT_EQ(run->Lines("com "), std::vector<std::string>{"com apartment=single-threaded"});
}

// "\xc3\xa9" is é in UTF-8, converted from the wide command line. The quoted empty argument still
// counts, which gives arguments=4 and a final "argument " with nothing after the space.
TEST_F(HostProgram, HandsTheArgumentsAfterTheProgramToTheEngineAsUtf8)
{
    const std::vector<std::string> expected{"engine-create arguments=4", "argument a", "argument b c",
                                            "argument caf\xc3\xa9", "argument "};
    std::vector<std::string> actual = run->Lines("engine-create");
    for (const std::string& line : run->Lines("argument "))
        actual.push_back(line);
    EXPECT_EQ(actual, expected);
}

TEST_F(HostProgram, RegistersThePluginsInTheOrderOfTheirRegistrarNames)
{
    // Every plugin gets its registrar and sets up its channel before the next
    // is asked for; "sentry" gets a registrar and registers nothing.
    const std::vector<std::string> expected{
        "registrar connectivity",     "channel connectivity",  "registrar file_selector", "channel file_selector",
        "registrar firebase_core",    "channel firebase_core", "registrar geolocator",    "channel geolocator",
        "registrar printing",         "channel printing",      "registrar screen_retriever",
        "channel screen_retriever",   "registrar sentry",      "registrar sqlite3_loader", "channel sqlite3_loader",
        "registrar url_launcher",     "channel url_launcher",  "registrar window_manager", "channel window_manager",
    };
    // Keeps only the registrar and channel lines, in journal order. The check thus covers both the
    // alphabetical order of the plugin names and each registrar being followed by its own channel.
    std::vector<std::string> actual;
    for (const std::string& line : run->journal)
        if (line.rfind("registrar ", 0) == 0 || line.rfind("channel ", 0) == 0)
            actual.push_back(line);
    EXPECT_EQ(actual, expected);
}

TEST_F(HostProgram, TheWindowIsHiddenUntilTheEnginesFirstFrameAndTheViewFillsIt)
{
    // The order of events: engine, view, plugins, then the first frame.
    std::vector<std::string> order;
    // Runs of the same kind collapse into one entry, so the four argument lines become one
    // "argument". Sentry's registrar has no channel after it and merges with the next registrar,
    // so ten registrars appear as nine registrar/channel pairs.
    for (const std::string& line : run->journal) {
        // The kind is the text before the first space. A line without a space, such as
        // "controller-destroy", is kept whole because find returns npos.
        const std::string kind = line.substr(0, line.find_first_of(" "));
        if (order.empty() || order.back() != kind)
            order.push_back(kind);
    }
    const std::vector<std::string> expected{"engine-create", "project", "argument", "view-create", "com", "registrar", "channel",
        "registrar", "channel", "registrar", "channel", "registrar", "channel", "registrar", "channel",
        "registrar", "channel", "registrar", "channel", "registrar", "channel", "registrar", "channel",
        "first-frame", "after-first-frame", "controller-destroy"};
    EXPECT_EQ(order, expected);

    // visible=0 at the first frame and visible=1 after it shows that the window was revealed only
    // after that frame.
    EXPECT_EQ(run->Lines("first-frame visible=0").size(), 1u) << "shown before the first frame";
    const Placement placement = PlacementAfterFirstFrame(*run);
    EXPECT_EQ(placement.visible, 1);
    EXPECT_EQ(placement.viewWidth, placement.clientWidth);
    EXPECT_EQ(placement.viewHeight, placement.clientHeight);
    // The view was created at the client area's size.
    std::ostringstream viewSize;
    // For example, a client area of 1000 by 600 expects the line "view-create size=1000,600".
    viewSize << "view-create size=" << placement.clientWidth << "," << placement.clientHeight;
    EXPECT_EQ(run->Lines("view-create").at(0), viewSize.str());
}

TEST(HostProgramConsole, OpensAConsoleOnlyUnderADebuggerWithoutAParentConsole)
{
    // Like a program started from the desktop, this test gives the host no
    // console to attach to (wine hands console programs started from Linux
    // one of its own; the test's output does not go through it). Without a
    // debugger the program then runs without a console.
    ::FreeConsole();
    // An empty argument string makes the command line just the quoted program path.
    const HostRun plain = RunHost(test::ProgramFolder(), L"");
    EXPECT_EQ(plain.exitCode, 0u);
    EXPECT_TRUE(plain.Lines("resync-output-streams").empty());

    // Under a debugger it opens one and has the engine resynchronise its
    // output streams with it.
    const HostRun debugged = RunHost(test::ProgramFolder(), L"", true);
    EXPECT_FALSE(debugged.timedOut);
    EXPECT_TRUE(debugged.closedByTest);
    EXPECT_EQ(debugged.exitCode, 0u);
    EXPECT_EQ(debugged.Lines("resync-output-streams").size(), 1u);
}

// Scaling is dpi/96. At 120 DPI, 10 × 1.25 = 12.5 becomes an origin of 12, and 1280 by 720 becomes
// 1600 by 900. At 144 DPI the factor is 1.5, giving 15 and 1920 by 1080.
TEST(HostProgramDpi, OpensAtTheOriginAndSizeScaledForTheMonitorsDpi)
{
    struct Case {
        DWORD dpi;
        long origin, width, height;
    };
    const Case cases[] = {
        {96, 10, 1280, 720},
        {120, 12, 1600, 900},
        {144, 15, 1920, 1080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("dpi " + std::to_string(c.dpi));
        HostRun run;
        {
            // Only the RunHost call lies inside dpi's scope; the checks below run after dpi has
            // ended.
            test::ScopedUserDword dpi(L"Control Panel\\Desktop", L"LogPixels", c.dpi);
            run = RunHost(test::ProgramFolder(), L"");
        }
        EXPECT_EQ(run.exitCode, 0u);
        // No arguments were passed. The prefix has no trailing space, yet "engine-create
        // arguments=…" still does not match, because matching starts at position 0.
        EXPECT_EQ(run.Lines("argument").size(), 0u);
        const Placement placement = PlacementAfterFirstFrame(run);
        EXPECT_EQ(placement.x, c.origin);
        EXPECT_EQ(placement.y, c.origin);
        // Windows keeps a new window within the largest size it allows on the
        // screen (about the screen and its frame), and wine's headless screen
        // is 1024 by 768: a size that fits is exact, a larger one is cut to
        // the screen. (The exact arithmetic: tst_windows_host.)
        const long screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
        const long screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
        // Each size must lie between the smaller of the expected size and the screen size, and the
        // expected size itself. On a 1024-wide screen at 96 DPI, the width must be between 1024
        // and 1280.
        EXPECT_LE(placement.width, c.width);
        EXPECT_GE(placement.width, std::min(c.width, screenWidth));
        EXPECT_LE(placement.height, c.height);
        EXPECT_GE(placement.height, std::min(c.height, screenHeight));
    }
}

TEST(HostProgramFailure, WithoutAnEngineTheProgramEndsWithOneAndShowsNoWindow)
{
    struct Case {
        const char* name;
        const wchar_t* folder;
        const wchar_t* applicationFrom;
        const char* journalLine;
    };
    // The second case puts a plugin DLL in app.so's place. It is a loadable library that lacks the
    // application's entry, so loading succeeds and the entry lookup fails.
    const Case cases[] = {
        {"no application library", L"no-app", nullptr,
         "engine-create failed: the application library cannot be loaded"},
        {"a library without the application's entry", L"bad-app", L"vendrova_plugin_printing.dll",
         "engine-create failed: the application library has no entry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own installation copy and runs with one argument. The copy is removed
        // right after the run, before the checks.
        const std::wstring folder = InstallationCopy(c.folder, c.applicationFrom);
        const HostRun run = RunHost(folder, L"a");
        RemoveInstallationCopy(folder);
        EXPECT_FALSE(run.timedOut);
        EXPECT_FALSE(run.closedByTest) << "a window was shown";
        EXPECT_EQ(run.exitCode, 1u);
        // The journal must hold only the failure line, showing that no view, plugin or frame step
        // ran after engine creation failed.
        EXPECT_EQ(run.journal, std::vector<std::string>{c.journalLine});
    }
}

// ----------------------------------------------------------- resources ---

class HostResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        program = test::ProgramFolder() + L"\\vendrova.exe";
        // Loading as a data file and image resource maps only the image. None of its code runs and
        // none of its imported DLLs are loaded, so just its resources can be read.
        module = ::LoadLibraryExW(program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        // If loading fails, the assertion ends SetUp and the test body is skipped. TearDown still
        // runs and skips FreeLibrary because module is null.
        ASSERT_NE(module, nullptr);
    }
    void TearDown() override
    {
        if (module)
            ::FreeLibrary(module);
    }
    // Returns the resource's bytes, or an empty string when it is not found. The length comes from
    // SizeofResource, so embedded zero bytes are kept.
    std::string Resource(LPCWSTR name, LPCWSTR type)
    {
        HRSRC found = ::FindResourceW(module, name, type);
        if (!found)
            return {};
        HGLOBAL loaded = ::LoadResource(module, found);
        return std::string(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
    }
    std::wstring program;
    HMODULE module = nullptr;
};

TEST_F(HostResources, HasTheApplicationIcon)
{
    EXPECT_NE(::FindResourceW(module, MAKEINTRESOURCEW(101), RT_GROUP_ICON), nullptr);
    EXPECT_FALSE(Resource(MAKEINTRESOURCEW(101), RT_GROUP_ICON).empty());
}

TEST_F(HostResources, HasTheManifest)
{
    const std::string manifest = Resource(MAKEINTRESOURCEW(1), RT_MANIFEST);
    ASSERT_FALSE(manifest.empty());
    // Each text only has to appear somewhere in the manifest; attribute order and surrounding
    // layout do not matter.
    for (const char* expected : {"level=\"asInvoker\"", "uiAccess=\"false\"", ">PerMonitorV2<",
                                 "<supportedOS Id=\"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}\"/>"})
        EXPECT_NE(manifest.find(expected), std::string::npos) << expected;
}

TEST_F(HostResources, HasTheVersionOfTheBuild)
{
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(program.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(::GetFileVersionInfoW(program.c_str(), 0, size, data.data()));

    struct Field {
        const wchar_t* name;
        const wchar_t* expected;
    };
    // Placing the empty wide literal next to the macro's literal makes the whole string wide at
    // compile time.
    const std::wstring version = L"" VENDROVA_EXPECTED_VERSION;
    const Field fields[] = {
        {L"FileDescription", L"Vendrova"}, {L"ProductName", L"Vendrova"}, {L"InternalName", L"vendrova"},
        {L"OriginalFilename", L"vendrova.exe"}, {L"FileVersion", version.c_str()},
        {L"ProductVersion", version.c_str()},
    };
    EXPECT_EQ(version, L"1.0.2+5");
    for (const Field& field : fields) {
        // Every string is read from the StringFileInfo table keyed 040904e4. If the resource uses
        // another key, the query fails and the assertion stops the test.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\040904e4\\") + field.name;
        wchar_t* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(::VerQueryValueW(data.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            << std::string(path.begin(), path.end());
        EXPECT_STREQ(value, field.expected);
    }

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // The macro supplies four numbers, checked as the high and low words of MS, then of LS. For
    // example, 3,4,5,6 corresponds to dwFileVersionMS 0x00030004 and dwFileVersionLS 0x00050006.
    const WORD numbers[] = {VENDROVA_EXPECTED_VERSION_NUMBERS};
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), numbers[0]);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), numbers[1]);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), numbers[2]);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), numbers[3]);
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
}

// Reads the whole file and follows e_lfanew from the DOS header to the NT headers. Subsystem there
// is IMAGE_SUBSYSTEM_WINDOWS_GUI for a program Windows starts without giving it a console.
TEST_F(HostResources, IsAWindowsGuiProgram)
{
    std::ifstream file(std::filesystem::path(program), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(bytes.data());
    ASSERT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(bytes.data() + dos->e_lfanew);
    ASSERT_EQ(nt->Signature, static_cast<DWORD>(IMAGE_NT_SIGNATURE));
    EXPECT_EQ(nt->OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
}
