// Starts the program a few times under an X display and prints the median
// time from process start to the first frame shown and the resident memory
// at that moment, as the program itself measures them
// (VENDROVA_BENCH_FIRST_FRAME). Runs of a bare Qt Quick window with the
// Material style (vendrova_bench_bare_window, measured by the same probe)
// alternate with the program's, and the program's figures are compared
// with the bare window's: time ratio and memory difference. The processor
// time of each process up to its first frame is printed too: the wall
// clock's ratio follows the machine's load, the processor time's far less.
//
//   vendrova_bench_startup [--program PATH] [--bare PATH] [--runs N] [--timeout SECONDS]
//
// The display is VENDROVA_TEST_DISPLAY when set, else DISPLAY.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "loopback_hosts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr double kTargetMs = 400;
constexpr double kTargetMb = 150;
// Against the bare window measured in the same run.
constexpr double kTargetRatio = 1.2;
constexpr double kTargetExtraMb = 20;

struct Figures {
    double ms = -1;
    double mb = -1;
    double cpuMs = -1;
};

// Nothing listens there: the program's requests end on loopback at once.
const QString kClosedOrigin = QStringLiteral("http://127.0.0.1:9");

Figures runOnce(const QString& program, const QString& display, int timeoutSeconds, const QString& home)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A profile of its own (never the user's files, nor the running
    // program's profile), and every host on loopback.
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.remove("XDG_DOCUMENTS_DIR");
    for (const auto& [name, value] : loopback::environment(kClosedOrigin)) {
        if (value.isEmpty())
            env.remove(QString::fromUtf8(name));
        else
            env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
    }
    env.insert("VENDROVA_BENCH_FIRST_FRAME", "1");
    env.insert("DISPLAY", display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start(program, {});
    if (!p.waitForStarted(10000))
        return {};
    if (!p.waitForFinished(timeoutSeconds * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    static const QRegularExpression line(QStringLiteral("first-frame ms=(\\d+) rss-kb=(\\d+)(?: cpu-ms=(\\d+))?"));
    const auto m = line.match(QString::fromUtf8(p.readAllStandardOutput()));
    if (!m.hasMatch())
        return {};
    return {m.captured(1).toDouble(), m.captured(2).toDouble() / 1024.0,
            m.hasCaptured(3) ? m.captured(3).toDouble() : -1.0};
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription("Start-up benchmark: time to the first frame and resident memory.");
    parser.addHelpOption();
    parser.addOption({"program", "The program to start.", "path", QStringLiteral(VENDROVA_PROGRAM)});
    parser.addOption({"bare", "The bare window to compare with.", "path", QStringLiteral(VENDROVA_BARE_WINDOW)});
    parser.addOption({"runs", "How many runs of each.", "n", "5"});
    parser.addOption({"timeout", "Seconds to wait for one run's first frame.", "seconds", "30"});
    parser.process(app);

    QString display = qEnvironmentVariable("VENDROVA_TEST_DISPLAY");
    if (display.isEmpty())
        display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        std::fprintf(stderr, "needs an X display: set DISPLAY or VENDROVA_TEST_DISPLAY (or run under xvfb-run)\n");
        return 2;
    }
    const QString program = parser.value("program");
    const int runs = std::max(1, parser.value("runs").toInt());
    const int timeout = std::max(1, parser.value("timeout").toInt());

    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    loopback::apply(kClosedOrigin);
    if (!loopback::report())
        return 2;
    QList<double> ms, mb, cpu, bareMs, bareMb, bareCpu;
    const QString bare = parser.value("bare");
    // Alternating, so that a change of the machine's load meets both alike.
    for (int i = 1; i <= runs; ++i) {
        const Figures b = runOnce(bare, display, timeout, home.path());
        if (b.ms < 0) {
            std::printf("run %d: bare window: no first frame within %d s\n", i, timeout);
        } else {
            std::printf("run %d: bare window: first frame %.0f ms, resident %.1f MB, processor %.0f ms\n", i, b.ms, b.mb,
                        b.cpuMs);
            bareMs << b.ms;
            bareMb << b.mb;
            if (b.cpuMs >= 0)
                bareCpu << b.cpuMs;
        }
        const Figures f = runOnce(program, display, timeout, home.path());
        if (f.ms < 0) {
            std::printf("run %d: program: no first frame within %d s\n", i, timeout);
            continue;
        }
        std::printf("run %d: program: first frame %.0f ms, resident %.1f MB, processor %.0f ms\n", i, f.ms, f.mb,
                    f.cpuMs);
        ms << f.ms;
        mb << f.mb;
        if (f.cpuMs >= 0)
            cpu << f.cpuMs;
    }
    if (ms.isEmpty()) {
        std::printf("no run reached its first frame\n");
        return 1;
    }
    const double medMs = median(ms), medMb = median(mb);
    std::printf("median of %lld runs: first frame %.0f ms (target < %.0f ms: %s), resident %.1f MB (target < %.0f MB: %s)\n",
                qlonglong(ms.size()), medMs, kTargetMs, medMs < kTargetMs ? "met" : "missed",
                medMb, kTargetMb, medMb < kTargetMb ? "met" : "missed");
    if (bareMs.isEmpty()) {
        std::printf("the bare window never reached its first frame: no comparison\n");
        return 1;
    }
    const double bMs = median(bareMs), bMb = median(bareMb);
    std::printf("bare window, median of %lld runs: first frame %.0f ms, resident %.1f MB\n",
                qlonglong(bareMs.size()), bMs, bMb);
    const double ratio = bMs > 0 ? medMs / bMs : 0;
    const double extraMb = medMb - bMb;
    std::printf("program against the bare window: time %.2fx (target <= %.1fx: %s), memory %+.1f MB (target <= %.0f MB: %s)\n",
                ratio, kTargetRatio, ratio <= kTargetRatio ? "met" : "missed",
                extraMb, kTargetExtraMb, extraMb <= kTargetExtraMb ? "met" : "missed");
    if (!cpu.isEmpty() && !bareCpu.isEmpty()) {
        const double c = median(cpu), bc = median(bareCpu);
        std::printf("processor time to the first frame, median: program %.0f ms, bare window %.0f ms: %.2fx\n", c, bc,
                    bc > 0 ? c / bc : 0.0);
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
