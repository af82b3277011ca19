#pragma once
#include <QStringList>

// The arguments after the program name, decoded from the system's encoding
// (UTF-8). An argument that is not valid in it becomes an empty text and
// keeps its place.
QStringList commandLineArguments(int argc, const char* const* argv);
