/*
 * Console setup for debugging, splitting of the Windows command line, and UTF-16 to UTF-8
 * conversion for the paths and arguments passed to the engine.
 */
#include "utils.h"

#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <io.h>
#include <iostream>

#include "engine/embedding_c.h"

void OpenDebugConsole()
{
    if (!::AllocConsole())
        return;
    FILE* unused = nullptr;
    // If the C stream cannot be reopened on the console, the output descriptor is copied over
    // descriptor 1 (and over 2 for errors) instead.
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    VendrovaResyncOutputStreams();
}

std::vector<std::string> ArgumentsAfterProgramUtf8(const wchar_t* commandLine)
{
    std::vector<std::string> arguments;
    int count = 0;
    wchar_t** split = ::CommandLineToArgvW(commandLine, &count);
    if (!split)
        return arguments;
    // Starts at 1 to skip the program name; the split array is released with LocalFree after
    // conversion.
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf16ToUtf8(split[i]));
    ::LocalFree(split);
    return arguments;
}

std::vector<std::string> CommandLineArgumentsUtf8()
{
    return ArgumentsAfterProgramUtf8(::GetCommandLineW());
}

std::string Utf16ToUtf8(const wchar_t* utf16)
{
    if (!utf16)
        return {};
    const int inputLength = static_cast<int>(std::wcslen(utf16));
    if (inputLength == 0)
        return {};
    // Two passes: the call without a buffer returns the byte count, and the second fills a string
    // of exactly that size. Passing the length keeps the terminator out of both; L"é" gives length
    // 2. WC_ERR_INVALID_CHARS makes invalid input fail, which yields empty text.
    const int length = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength,
                                             nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<size_t>(length), '\0');
    const int written = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, inputLength,
                                              utf8.data(), length, nullptr, nullptr);
    if (written != length)
        return {};
    return utf8;
}
