#pragma once
#include <QLoggingCategory>
#include <QString>
#include <functional>

// One line of debug output. Never pass a token, password, code, PIN,
// two-factor secret or a whole response body.
void debugLog(const QString& line);
// The same for a line that would flood a normal run's console (one per
// reconnection attempt, say): it reaches the console only when debug output
// of `category` is turned on, e.g. QT_LOGGING_RULES="vendrova.socket.debug=true".
// The sinks get it either way.
void debugLog(const QLoggingCategory& category, const QString& line);

// Tests and the crash reporter observe log lines through a sink; returns an
// id for removeLogSink.
int addLogSink(std::function<void(const QString&)> sink);
void removeLogSink(int id);
