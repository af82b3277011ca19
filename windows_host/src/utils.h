#pragma once
// Console, command line and text conversion of the host program.

#include <string>
#include <vector>

// Creates a console for the process and points the standard output and
// error streams at it.
void OpenDebugConsole();

// The command-line arguments after the program name, each as UTF-8 text.
std::vector<std::string> CommandLineArgumentsUtf8();

// Splits a command line as Windows does and converts every argument after
// the program name; empty when the line cannot be split.
std::vector<std::string> ArgumentsAfterProgramUtf8(const wchar_t* commandLine);

// A wide-character text as UTF-8; empty for no text and for a text that is
// not valid UTF-16 (such as one holding a lone surrogate).
std::string Utf16ToUtf8(const wchar_t* utf16);
