#pragma once
#include <QString>
#include <functional>

// One line of debug output. Never pass a token, password, code, PIN,
// two-factor secret or a whole response body.
void debugLog(const QString& line);

// Tests and the crash reporter observe log lines through a sink; returns an
// id for removeLogSink.
int addLogSink(std::function<void(const QString&)> sink);
void removeLogSink(int id);
