// The program vendrova.exe: opens the window in which the UI engine runs the
// application with its native plugins, and ends when the window is closed.
#include <windows.h>
#include <objbase.h>

#include <memory>

#include "engine_window.h"
#include "utils.h"

int APIENTRY wWinMain(_In_ HINSTANCE, _In_opt_ HINSTANCE, _In_ wchar_t*, _In_ int)
{
    // Output goes to the console of whoever started the program, or to a
    // new one under a debugger.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        OpenDebugConsole();

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project = EngineProject::ForDataDirectory(L"data");
    project.entrypointArguments = CommandLineArgumentsUtf8();

    auto window = std::make_unique<EngineWindow>(project);
    if (!window->OpenWindow(L"Vendrova", {10, 10}, {1280, 720})) {
        window.reset();
        return EXIT_FAILURE;
    }
    window->SetQuitOnDestroy(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0)) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    window.reset();
    return EXIT_SUCCESS;
}
