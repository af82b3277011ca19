// Which temporaries of a co_await expression GCC (with QCoro's tasks)
// destroys twice or uses after destroying them. Each case awaits a task
// that suspends once (and then returns or throws) with temporaries of a
// type that owns heap memory, under AddressSanitizer, in a process of its
// own; the table says which cases ended cleanly with as many destructions
// as constructions. Run without arguments; one case: <number> [throws].
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <chrono>
#include <cstdio>
#include <functional>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>
#include <vector>

using namespace std::chrono_literals;

namespace {
// Each Tracked constructor adds to made and its destructor adds to gone. The child process exits
// with 3 when the two differ after its case, so a missed or doubled destruction shows even when
// AddressSanitizer reports nothing.
int made = 0;
int gone = 0;

// Every constructor, the move included, counts one made object, and every destructor counts one
// gone, even for a moved-from object whose heap is null. A balanced run therefore needs one
// destruction per construction, not per allocation. Destroying the same object twice deletes its
// heap twice, which AddressSanitizer reports.
struct Tracked {
    int* heap;
    Tracked() : heap(new int(7)) { ++made; }
    Tracked(const Tracked& o) : heap(new int(*o.heap)) { ++made; }
    Tracked(Tracked&& o) noexcept : heap(o.heap) { o.heap = nullptr; ++made; }
    ~Tracked() { delete heap; ++gone; }
    // A moved-from object reads as -1 instead of dereferencing its null heap.
    int value() const { return heap ? *heap : -1; }
};
// As an aggregate, Args can be built with braces and also with parentheses, which one case uses.
struct Args {   // an aggregate
    Tracked a;
    QString s;
};
Args makeArgs() { return Args{Tracked{}, QString::number(42)}; }

// main sets these from the command line before any case runs. g_fail makes pause throw after it
// resumes, and g_cond picks the branch in the cases with a condition.
bool g_fail = false;
bool g_cond = true;

// Every callee suspends here once and resumes from the event loop 1 ms later, so the callers'
// temporaries must last across a real return to the loop. With g_fail set, the exception passes
// through each awaiting coroutine up to the catch in runOne.
QCoro::Task<void> pause()
{
    co_await QCoro::sleepFor(1ms);
    if (g_fail)
        throw std::runtime_error("refused");
}
QCoro::Task<int> byValue(Tracked t) { co_await pause(); co_return t.value(); }
QCoro::Task<int> byRef(const Tracked& t) { co_await pause(); co_return t.value(); }
QCoro::Task<int> byList(std::vector<Tracked> list) { co_await pause(); co_return int(list.size()); }
QCoro::Task<int> byTexts(QString s, QVariantMap m) { co_await pause(); co_return int(s.size() + m.size()); }
// The default Tracked{} is built in the caller's expression, like a temporary written there.
QCoro::Task<int> withDefault(int x, Tracked t = Tracked{}) { co_await pause(); co_return x + t.value(); }
QCoro::Task<int> byFunction(std::function<int()> f) { co_await pause(); co_return f(); }
// Unlike byFunction, the closure type itself is the parameter, so the captured Tracked reaches the
// frame without a std::function around it.
template <typename F>
QCoro::Task<int> byTemplate(F f) { co_await pause(); co_return f(); }
QCoro::Task<int> byArgs(Args args) { co_await pause(); co_return args.a.value() + int(args.s.size()); }
QCoro::Task<int> byArgsRef(const Args& args) { co_await pause(); co_return args.a.value() + int(args.s.size()); }
// An ordinary function whose first argument is a temporary from the same expression that suspends
// in its second argument.
int beside(const Tracked& t, int v) { return t.value() + v; }

// One table row: the label runAll prints and a callable that starts the case's coroutine.
struct Case {
    const char* what;
    std::function<QCoro::Task<int>()> run;
};

// Each case is its own coroutine, so that its co_await is the one written.
const std::vector<Case>& cases()
{
    // Built on the first call and shared by runAll, for labels and the count, and by runOne, to
    // start one case. The position in this list is the number passed on the command line.
    static const std::vector<Case> all = {
        {"co_await f(Tracked{})   (by value)", []() -> QCoro::Task<int> { co_return co_await byValue(Tracked{}); }},
        {"co_await f(Tracked{})   (by const reference)", []() -> QCoro::Task<int> { co_return co_await byRef(Tracked{}); }},
        {"co_await f(QString::number(..), QVariantMap())",
         []() -> QCoro::Task<int> { co_return co_await byTexts(QString::number(123456789), QVariantMap()); }},
        {"co_await f(std::vector<Tracked>(2))",
         []() -> QCoro::Task<int> { co_return co_await byList(std::vector<Tracked>(2)); }},
        {"co_await f(1)   (a default argument Tracked{})", []() -> QCoro::Task<int> { co_return co_await withDefault(1); }},
        {"beside(Tracked{}, co_await f(Tracked{}))",
         []() -> QCoro::Task<int> { co_return beside(Tracked{}, co_await byValue(Tracked{})); }},
        {"co_await f(makeArgs())   (an aggregate from a call)",
         []() -> QCoro::Task<int> { co_return co_await byArgs(makeArgs()); }},
        {"co_await [](Tracked t) -> Task {..}(Tracked{})",
         []() -> QCoro::Task<int> {
             // The lambda captures nothing, so its frame depends only on its own parameter t.
             co_return co_await [](Tracked t) -> QCoro::Task<int> {
                 co_await pause();
                 co_return t.value();
             }(Tracked{});
         }},
        {"(co_await f(named)) ? Tracked{}.value() : 2",
         []() -> QCoro::Task<int> {
             // named outlives the co_await, and byValue receives a copy of it. When the task
             // returns, its value 7 is nonzero, so the true branch builds another Tracked{} after
             // the resumption.
             Tracked named;
             co_return (co_await byValue(named)) ? Tracked{}.value() : 2;
         }},
        {"co_await f([t = Tracked{}] {..})   (std::function)",
         []() -> QCoro::Task<int> { co_return co_await byFunction([t = Tracked{}] { return t.value(); }); }},
        {"co_await f([t = Tracked{}] {..})   (template)",
         []() -> QCoro::Task<int> { co_return co_await byTemplate([t = Tracked{}] { return t.value(); }); }},
        {"co_await f(Args{Tracked{}, QString})   (by value)",
         []() -> QCoro::Task<int> { co_return co_await byArgs(Args{Tracked{}, QString::number(42)}); }},
        {"co_await f({Tracked{}, QString})   (by const reference)",
         []() -> QCoro::Task<int> { co_return co_await byArgsRef({Tracked{}, QString::number(42)}); }},
        {"co_await f(Args(Tracked(), QString))   (parentheses)",
         []() -> QCoro::Task<int> { co_return co_await byArgs(Args(Tracked(), QString::number(42))); }},
        {"co_await (c ? f(named) : g(named))",
         []() -> QCoro::Task<int> {
             Tracked named;
             co_return co_await (g_cond ? byValue(named) : byRef(named));
         }},
        {"co_await f(c ? Tracked{} : named)",
         []() -> QCoro::Task<int> {
             Tracked named;
             // With g_cond true the conditional yields a new Tracked. With false it copies named,
             // so either way byValue gets a fresh object.
             co_return co_await byValue(g_cond ? Tracked{} : named);
         }},
        {"co_await f(c ? QString::number(..) : text, QVariantMap())",
         []() -> QCoro::Task<int> {
             const QString text = QString::number(987654321);
             co_return co_await byTexts(g_cond ? QString::number(123456789) : text, QVariantMap());
         }},
        {"auto t = f([t = Tracked{}] {..}); co_await std::move(t)",
         []() -> QCoro::Task<int> {
             // The lambda temporary ends with this statement, before the task is awaited, so only
             // the std::function parameter carries the capture across the suspension.
             auto task = byFunction([t = Tracked{}] { return t.value(); });
             co_return co_await std::move(task);
         }},
        {"const Args a{Tracked{}, QString}; co_await f(a)",
         []() -> QCoro::Task<int> {
             const Args args{Tracked{}, QString::number(42)};
             co_return co_await byArgsRef(args);
         }},
        {"auto t = c ? f(named) : g(named); co_await std::move(t)",
         []() -> QCoro::Task<int> {
             Tracked named;
             // Both branches have the type Task<int>, so the conditional yields a single task that
             // is moved into task. named stays alive for the reference byRef holds.
             auto task = g_cond ? byValue(named) : byRef(named);
             co_return co_await std::move(task);
         }},
        {"auto t = f(Tracked{}); co_await std::move(t)   (by const reference)",
         []() -> QCoro::Task<int> {
             auto task = byRef(Tracked{});
             co_return co_await std::move(task);
         }},
    };
    return all;
}

// The case starts only once exec() is running, because its sleeps need the event loop. The inner
// coroutine is started inside the timer's lambda and ends the loop itself.
int runOne(QCoreApplication& app, int index)
{
    QTimer::singleShot(0, &app, [&app, index] {
        [](QCoreApplication* a, int i) -> QCoro::Task<void> {
            try {
                // An index outside the table makes at() throw std::out_of_range, which the catch
                // also swallows. Nothing was made, so such a run exits 0.
                auto task = cases().at(std::size_t(i)).run();
                co_await std::move(task);
            } catch (const std::exception&) {
            }
            co_await QCoro::sleepFor(20ms);   // the frames that ended go
            // exit() makes exec() return this code. runAll reads 3 as an unbalanced count.
            a->exit(made == gone ? 0 : 3);
        }(&app, index);
    });
    return app.exec();
}

// Each case in a process of its own, returning and throwing, both sides of
// the conditions.
int runAll(QCoreApplication& app)
{
    std::printf("%-66s %s\n", "case", "returns/throws, condition true/false");
    int faults = 0;
    // Each case runs four times: returning or throwing, each with the condition true and false.
    // The child gets the index, mode and condition as arguments and so takes main's single-case
    // path.
    for (std::size_t i = 0; i < cases().size(); ++i) {
        QStringList outcomes;
        for (const char* fail : {"returns", "throws"}) {
            for (const char* cond : {"true", "false"}) {
                QProcess child;
                child.setProcessChannelMode(QProcess::MergedChannels);
                child.start(app.applicationFilePath(), {QString::number(i), QString::fromLatin1(fail), QString::fromLatin1(cond)});
                child.waitForFinished(60000);
                const QString out = QString::fromLocal8Bit(child.readAll());
                // AddressSanitizer names what it found ("attempting
                // double-free", "heap-use-after-free"...).
                static const QLatin1String kReport("ERROR: AddressSanitizer: ");
                const qsizetype report = out.indexOf(kReport);
                QString outcome = QStringLiteral("sound");
                // The word after the prefix names the finding. "attempting" opens the double-free
                // message, so it gets a shorter label, while other findings such as
                // heap-use-after-free are shown as written.
                if (report >= 0)
                    outcome = out.mid(report + kReport.size()).section(QLatin1Char(' '), 0, 0) == QLatin1String("attempting")
                                  ? QStringLiteral("double-free")
                                  : out.mid(report + kReport.size()).section(QLatin1Char(' '), 0, 0);
                else if (child.exitCode() == 3)
                    outcome = QStringLiteral("destroyed a different number of times than made");
                else if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
                    outcome = QStringLiteral("failed");
                outcomes << outcome;
            }
        }
        // Identical outcomes from the four runs collapse into one. "sound, double-free, sound,
        // sound" becomes "sound, double-free" and counts as one fault, so a case is sound only
        // when all four runs were.
        outcomes.removeDuplicates();
        faults += outcomes != QStringList{QStringLiteral("sound")};
        std::printf("%-66s %s\n", cases()[i].what, qPrintable(outcomes.join(QLatin1String(", "))));
    }
    std::printf("%d of %zu cases not sound\n", faults, cases().size());
    // Returns 0 even when cases fail, since the result is the printed table.
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return runAll(app);
    // A missing argument reads as empty: with no third argument the case returns, and with no
    // fourth the condition is true. A non-numeric index converts to 0.
    g_fail = args.value(2) == QLatin1String("throws");
    g_cond = args.value(3) != QLatin1String("false");
    return runOne(app, args.at(1).toInt());
}
