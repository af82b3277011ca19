#include "bench_probe.h"

#include <QCoreApplication>
#include <QFile>
#include <QQuickWindow>

#include <atomic>
#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Milliseconds since this process started: its start time from
// /proc/self/stat (clock ticks after boot) against the boot-time clock.
long long millisecondsSinceProcessStart()
{
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    // The command name may hold spaces; the fields after it are counted
    // from its closing parenthesis. Start time is field 22.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return -1;
    const double startSeconds = fields.at(19).toDouble() / double(sysconf(_SC_CLK_TCK));
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowSeconds = double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    return qRound64((nowSeconds - startSeconds) * 1000.0);
}

long long residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Processor time of the whole process so far (every thread, user and
// system): unlike the wall clock, barely moved by the machine's load.
long long processorMilliseconds()
{
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    const auto ms = [](const timeval& t) { return (long long)t.tv_sec * 1000 + t.tv_usec / 1000; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The files mapped into the process, sorted, one a line with the resident
// kilobytes of all its mappings ("<path>\t<kB>"), into `path`; memory that
// maps no file is summed under "[anonymous]" (the heap included).
void writeMappedFiles(const QString& path)
{
    QFile smaps(QStringLiteral("/proc/self/smaps"));
    QFile out(path);
    if (!smaps.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    std::map<QByteArray, long long> resident;
    QByteArray current;
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        if (line.startsWith("Rss:")) {
            resident[current] += line.mid(4).trimmed().split(' ').value(0).toLongLong();
            continue;
        }
        // A mapping's header: "start-end perms offset dev inode [name]";
        // the fields of a mapping are "Name:   value".
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5 || !fields.at(0).contains('-') || fields.at(0).endsWith(':'))
            continue;
        const qsizetype slash = line.indexOf('/');
        current = slash >= 0 ? line.mid(slash) : QByteArrayLiteral("[anonymous]");
        resident.try_emplace(current, 0);
    }
    for (const auto& [file, kb] : resident)
        out.write(file + '\t' + QByteArray::number(kb) + '\n');
}

} // namespace

void armFirstFrameProbe(QQuickWindow* view)
{
    if (qEnvironmentVariableIsEmpty("VENDROVA_BENCH_FIRST_FRAME"))
        return;
    auto fired = std::make_shared<std::atomic_bool>(false);
    // frameSwapped may come from the render thread: measure right there.
    QObject::connect(view, &QQuickWindow::frameSwapped, view, [fired] {
        if (fired->exchange(true))
            return;
        const long long ms = millisecondsSinceProcessStart();
        const long long rss = residentKilobytes();
        const long long cpu = processorMilliseconds();
        const QString mapsFile = qEnvironmentVariable("VENDROVA_BENCH_FIRST_FRAME_MAPS");
        if (!mapsFile.isEmpty())
            writeMappedFiles(mapsFile);
        std::printf("first-frame ms=%lld rss-kb=%lld cpu-ms=%lld\n", ms, rss, cpu);
        std::fflush(stdout);
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}
