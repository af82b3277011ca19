/*
 * Sends each debug line to Qt's logging and to every registered sink; sinks sit in a map keyed by
 * increasing ids, so they run in registration order.
 */
#include "core/log.h"

#include <QDebug>
#include <QMap>

namespace {
QMap<int, std::function<void(const QString&)>>& sinks()
{
    static QMap<int, std::function<void(const QString&)>> s;
    return s;
}
int nextSinkId = 1;
} // namespace

namespace {
void toSinks(const QString& line)
{
    // Iterates a copy, so a sink may add or remove sinks while a line is delivered.
    const auto copy = sinks();
    for (const auto& sink : copy)
        sink(line);
}
} // namespace

void debugLog(const QString& line)
{
    qDebug().noquote() << line;
    toSinks(line);
}

void debugLog(const QLoggingCategory& category, const QString& line)
{
    qCDebug(category).noquote() << line;
    toSinks(line);
}

int addLogSink(std::function<void(const QString&)> sink)
{
    const int id = nextSinkId++;
    sinks().insert(id, std::move(sink));
    return id;
}

void removeLogSink(int id)
{
    sinks().remove(id);
}
