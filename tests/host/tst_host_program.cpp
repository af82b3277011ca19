// The real program `vendrova`, run from a temporary installation laid out
// like a real one: the program with the engine and plugin libraries beside
// it and the application in data/app.so. Window checks run under the X
// display that scripts/test starts (VENDROVA_TEST_DISPLAY).
#include "fake_backend.h"
#include "test_env.h"
#include "x11_windows.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <condition_variable>
#include <mutex>

namespace {

// Lays out an installation in `dir`. `application`: the library to put in
// data/app.so ("" for none; "text" for a file that is no library).
// `program`: the program installed as "vendrova" (the shipped one, or the
// benchmarks' build of it with the first-frame probe).
bool layOut(const QTemporaryDir& dir, const QString& application, const QString& program = QStringLiteral(VENDROVA_PROGRAM))
{
    // The program is copied: it finds "data" beside its own resolved path.
    if (!QFile::copy(program, dir.filePath("vendrova")))
        return false;
    const QDir out(VENDROVA_PROGRAM_DIR);
    for (const QString& lib : out.entryList({"*.so", "*.so.*"}, QDir::Files))
        if (!QFile::link(out.filePath(lib), dir.filePath(lib)))
            return false;
    if (!QDir(dir.path()).mkpath("data"))
        return false;
    if (application == "text") {
        QFile f(dir.filePath("data/app.so"));
        return f.open(QIODevice::WriteOnly) && f.write("no library\n") > 0;
    }
    return application.isEmpty() || QFile::link(application, dir.filePath("data/app.so"));
}

QString display()
{
    return qEnvironmentVariable("VENDROVA_TEST_DISPLAY");
}

// The cases with the real application are CTest cases of their own; the
// CTest case that runs this whole program says so, and they run once. Run
// directly, the program runs them like any other.
bool realAppCasesRunElsewhere()
{
    return !qEnvironmentVariableIsEmpty("VENDROVA_HOST_TEST_REAL_APP_ELSEWHERE");
}

void configure(QProcess& p, const QTemporaryDir& dir, bool onDisplay, const QString& record = {},
               const QString& displayName = display())
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("VENDROVA_BENCH_FIRST_FRAME");
    if (onDisplay) {
        env.insert("DISPLAY", displayName);
        env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    if (!record.isEmpty())
        env.insert("VENDROVA_TEST_APP_RECORD", record);
    p.setProcessEnvironment(env);
    p.setProgram(dir.filePath("vendrova"));
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

QStringList readLines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
}

// The viewable window titled "Vendrova" of the process, if there is one.
std::optional<X11Window> shownWindow(const X11Display& x, qint64 pid)
{
    for (const X11Window& w : x.windowsOf(pid))
        if (w.viewable && w.title == "Vendrova")
            return w;
    return std::nullopt;
}

// Closes the window as a user would; empty when the program then ended
// normally with exit code 0, else what went wrong.
QString closeAndWait(const X11Display& x, const X11Window& w, QProcess& p)
{
    if (!x.sendDelete(w.id))
        return QStringLiteral("the close could not be sent");
    if (!p.waitForFinished(30000))
        return QStringLiteral("the program did not end after its window was closed");
    if (p.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("the program crashed");
    if (p.exitCode() != 0)
        return QStringLiteral("exit code %1").arg(p.exitCode());
    return {};
}

// Stops a program that a failed check left running.
struct Reaper {
    QProcess& p;
    ~Reaper()
    {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(5000);
        }
    }
};

// An answer of the fake backend held back until the test lets it go (at
// most 30 s, so a failed test never leaves the backend's thread waiting).
struct HeldAnswer {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    void release()
    {
        {
            std::lock_guard lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(30), [this] { return released; });
    }
};

} // namespace

class TestHostProgram : public QObject {
    Q_OBJECT
private slots:
    void exitsOneWhenWindowOrEngineCannotBeCreated_data();
    void exitsOneWhenWindowOrEngineCannotBeCreated();
    void windowAppearsAndClosesWithZero_data();
    void windowAppearsAndClosesWithZero();
    void closeEndsProgramEvenWhenShownAgain();
    void windowStaysHiddenUntilFirstContent();
    void shippedProgramHasNoFirstFrameProbe();
    void realApplicationWindowAppearsAndCloses_data();
    void realApplicationWindowAppearsAndCloses();
    void secondStartOnTheSameProfile();
    void splashLoadsNothingALaterPageNeeds();
    void firstFrameLoadsNoConnectionLibraries();
};

void TestHostProgram::exitsOneWhenWindowOrEngineCannotBeCreated_data()
{
    QTest::addColumn<QString>("application");
    QTest::addColumn<QString>("displayName"); // "": no window system (offscreen)
    QTest::newRow("data/app.so missing") << "" << "";
    QTest::newRow("data/app.so without the entry") << VENDROVA_NO_ENTRY_APP << "";
    QTest::newRow("data/app.so not a library") << "text" << "";
    QTest::newRow("no X display to open the window on") << VENDROVA_TEST_APP << ":4711";
}

void TestHostProgram::exitsOneWhenWindowOrEngineCannotBeCreated()
{
    QFETCH(QString, application);
    QFETCH(QString, displayName);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, application));
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, !displayName.isEmpty(), {}, displayName);
    p.setArguments({"a"});
    p.start();
    QVERIFY(p.waitForStarted(10000));
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
}

void TestHostProgram::windowAppearsAndClosesWithZero_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("prepared"); // centred, fixed size, no maximize
    QTest::newRow("as the host opens it") << QStringList{"alpha", "two words", "Ünï ✓"} << QSize(1280, 720) << false;
    QTest::newRow("prepared through the window manager") << QStringList{"--window-options"} << QSize(450, 800) << true;
}

void TestHostProgram::windowAppearsAndClosesWithZero()
{
    QFETCH(QStringList, arguments);
    QFETCH(QSize, size);
    QFETCH(bool, prepared);
    if (display().isEmpty())
        QSKIP("needs the X display of scripts/test (VENDROVA_TEST_DISPLAY)");
    X11Display x(display());
    QVERIFY(x.isOpen());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_TEST_APP));
    const QString record = dir.filePath("record.txt");
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, true, record);
    p.setArguments(arguments);
    p.start();
    QVERIFY(p.waitForStarted(10000));

    std::optional<X11Window> w;
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())) && w->geometry.size() == size, 20000);
    if (prepared) {
        QTRY_VERIFY_WITH_TIMEOUT(readLines(record).contains("window-options:done"), 20000);
        w = shownWindow(x, p.processId());
        QVERIFY(w);
        const QSize root = x.rootSize();
        QCOMPARE(w->geometry.topLeft(), QPoint((root.width() - size.width()) / 2, (root.height() - size.height()) / 2));
        // What a window manager reads: the user cannot resize or maximize.
        QCOMPARE(w->minimumSize, size);
        QCOMPARE(w->maximumSize, size);
        QVERIFY(!w->maximizable);
    } else {
        QVERIFY(w->maximumSize.isEmpty() || w->maximumSize != w->minimumSize);
        QVERIFY(w->maximizable);
    }
    QStringList expected;
    for (const QString& a : arguments)
        expected << "arg:" + a;
    expected << "window_manager:yes";
    QCOMPARE(readLines(record).mid(0, expected.size()), expected);

    const QString closed = closeAndWait(x, *w, p);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
}

// A close that start-up answers by showing the window again still ends the
// program.
void TestHostProgram::closeEndsProgramEvenWhenShownAgain()
{
    if (display().isEmpty())
        QSKIP("needs the X display of scripts/test (VENDROVA_TEST_DISPLAY)");
    X11Display x(display());
    QVERIFY(x.isOpen());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_TEST_APP));
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, true, dir.filePath("record.txt"));
    p.setArguments({QStringLiteral("--show-again")});
    p.start();
    QVERIFY(p.waitForStarted(10000));
    std::optional<X11Window> w;
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())), 20000);
    const QString closed = closeAndWait(x, *w, p);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
}

// The first-frame probe (which ends the program at its first frame and
// writes a file wherever VENDROVA_BENCH_FIRST_FRAME_MAPS names) is built
// into the benchmarks' program only: the shipped program ignores both
// variables, shows its window and ends when it is closed.
void TestHostProgram::shippedProgramHasNoFirstFrameProbe()
{
    if (display().isEmpty())
        QSKIP("needs the X display of scripts/test (VENDROVA_TEST_DISPLAY)");
    X11Display x(display());
    QVERIFY(x.isOpen());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_TEST_APP));
    const QString mapsFile = dir.filePath(QStringLiteral("first-frame-maps.txt"));
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, true, dir.filePath("record.txt"));
    QProcessEnvironment env = p.processEnvironment();
    env.insert("VENDROVA_BENCH_FIRST_FRAME", "1");
    env.insert("VENDROVA_BENCH_FIRST_FRAME_MAPS", mapsFile);
    p.setProcessEnvironment(env);
    p.start();
    QVERIFY(p.waitForStarted(10000));
    std::optional<X11Window> w;
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())), 20000);
    const QString closed = closeAndWait(x, *w, p);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
    QVERIFY(!QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("first-frame")));
    QVERIFY2(!QFile::exists(mapsFile), "the shipped program wrote the probe's file");
}

void TestHostProgram::windowStaysHiddenUntilFirstContent()
{
    if (display().isEmpty())
        QSKIP("needs the X display of scripts/test (VENDROVA_TEST_DISPLAY)");
    X11Display x(display());
    QVERIFY(x.isOpen());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_TEST_APP));
    const QString record = dir.filePath("record.txt");
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, true, record);
    p.setArguments({"--no-content"});
    p.start();
    QVERIFY(p.waitForStarted(10000));
    // The entry has run, but without content the window is never shown.
    QTRY_VERIFY_WITH_TIMEOUT(readLines(record).contains("window_manager:yes"), 20000);
    QTest::qWait(1500);
    QVERIFY(!shownWindow(x, p.processId()));
    QCOMPARE(p.state(), QProcess::Running);
}

// An X server of its own with one screen of the given size, for as long as
// the object lives (started on a free display number, local socket only).
class OwnXServer {
public:
    explicit OwnXServer(QSize screen)
    {
        // The server is not ours to check: under the sanitizers this test's
        // preload (their runtime) would reach the server and the keymap
        // compiler it runs, whose leak report then filled an unread pipe and
        // held the server's start for ever. Nothing reads what it prints.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("LD_PRELOAD"));
        m_server.setProcessEnvironment(environment);
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        for (int n = 130; n < 200 && m_name.isEmpty(); ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            m_server.start(QStringLiteral("Xvfb"), {QStringLiteral(":%1").arg(n), QStringLiteral("-screen"), QStringLiteral("0"),
                                                   QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                                   QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            if (!m_server.waitForStarted(10000))
                return;
            if (QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) || m_server.state() != QProcess::Running; }, 20000)
                && m_server.state() == QProcess::Running)
                m_name = QStringLiteral(":%1").arg(n);
            else
                m_server.waitForFinished(1000);   // another server took the number first
        }
    }
    ~OwnXServer()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000)) {
                m_server.kill();
                m_server.waitForFinished(5000);
            }
        }
    }
    QString name() const { return m_name; }

private:
    QProcess m_server;
    QString m_name;
};

// Registered as its own CTest case (tst_host_program_real_app). The real application's window as a window
// manager sees it: first 450 x 800, centred and fixed; once the splash has
// decided (no update), 1200 x 800, centred, resizable and maximizable. On a
// screen smaller than that it opens at the screen's size instead (here a
// bare X server: the whole screen is usable), and the first window's title
// bar stays on the screen.
void TestHostProgram::realApplicationWindowAppearsAndCloses_data()
{
    QTest::addColumn<QSize>("screen");   // empty: the display of scripts/test
    QTest::newRow("display of the tests") << QSize();
    QTest::newRow("screen smaller than the window") << QSize(1024, 768);
}

void TestHostProgram::realApplicationWindowAppearsAndCloses()
{
    QFETCH(QSize, screen);
    if (realAppCasesRunElsewhere())
        QSKIP("runs as the CTest case tst_host_program_real_app");
    if (display().isEmpty())
        QSKIP("needs the X display of scripts/test (VENDROVA_TEST_DISPLAY)");
    std::unique_ptr<OwnXServer> server;
    QString displayName = display();
    if (screen.isValid()) {
        server = std::make_unique<OwnXServer>(screen);
        QVERIFY2(!server->name().isEmpty(), "Xvfb could not be started");
        displayName = server->name();
    }
    X11Display x(displayName);
    QVERIFY(x.isOpen());
    const QSize root = x.rootSize();
    if (screen.isValid())
        QCOMPARE(root, screen);
    QVERIFY(QFile::exists(VENDROVA_REAL_APP));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_REAL_APP));
    // The application reaches its backend at start-up (socket, update
    // check): only ever the test's own, on loopback.
    // The version check's answer is held until the fixed-size phase has been
    // checked: the splash cannot decide before it, however slowly the
    // window comes up on a loaded machine (the program gives the check 4 s).
    HeldAnswer hold;
    FakeBackend backend;   // after the hold: its thread may still be leaving it
    const auto releaseOnExit = qScopeGuard([&] { hold.release(); });
    backend.on("GET", "/api/health/app-version", [&](const RecordedRequest&) {
        hold.wait();
        return FakeResponse::json("{}");
    });
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, true, {}, displayName);
    QProcessEnvironment env = p.processEnvironment();
    env.insert("VENDROVA_API_URL", backend.apiUrl());
    env.insert("VENDROVA_SOCKET_URL", backend.origin());
    env.insert("VENDROVA_SENTRY_DSN", "");
    p.setProcessEnvironment(env);
    p.start();
    QVERIFY(p.waitForStarted(10000));

    // Centred, but never above or left of the screen.
    const auto placed = [&](QSize size) {
        return QPoint(qMax(0, (root.width() - size.width()) / 2), qMax(0, (root.height() - size.height()) / 2));
    };
    std::optional<X11Window> w;
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())), 40000);
    QCOMPARE(w->geometry, QRect(placed(QSize(450, 800)), QSize(450, 800)));
    // Fixed once shown: the user cannot resize or maximize it.
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())) && w->maximumSize == QSize(450, 800), 20000);
    QCOMPARE(w->minimumSize, QSize(450, 800));
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())) && !w->maximizable, 20000);
    QCOMPARE(w->geometry, QRect(placed(QSize(450, 800)), QSize(450, 800)));

    hold.release();

    // The splash decides after 2.5 s and the version check.
    const QSize wide(qMin(1200, root.width()), qMin(800, root.height()));
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())) && w->geometry.size() == wide, 40000);
    QCOMPARE(backend.count("GET", "/api/health/app-version"), 1);
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())) && w->geometry.topLeft() == placed(wide), 10000);
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())) && w->maximizable, 10000);
    QCOMPARE(w->minimumSize, QSize(200, 200));
    QCOMPARE(w->maximumSize, QSize(9999, 9999));

    const QString closed = closeAndWait(x, *w, p);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
}

// Registered as its own CTest case (tst_host_program_second_start). Two
// starts of the real application on one profile: the second finds the
// first, brings its window forward and ends with a message, without a
// window of its own; once the first has ended, a start runs again.
void TestHostProgram::secondStartOnTheSameProfile()
{
    if (realAppCasesRunElsewhere())
        QSKIP("runs as the CTest case tst_host_program_second_start");
    // Without the display of scripts/test, on an X server of its own.
    std::unique_ptr<OwnXServer> server;
    QString displayName = display();
    if (displayName.isEmpty()) {
        server = std::make_unique<OwnXServer>(QSize(1920, 1080));
        QVERIFY2(!server->name().isEmpty(), "Xvfb could not be started");
        displayName = server->name();
    }
    X11Display x(displayName);
    QVERIFY(x.isOpen());
    QVERIFY(QFile::exists(VENDROVA_REAL_APP));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_REAL_APP));
    FakeBackend backend;
    backend.on("GET", "/api/health/app-version", 200, "{}");
    // Every start of this test shares the test's HOME: one profile.
    const auto start = [&](QProcess& p, QProcess::ProcessChannelMode mode) {
        configure(p, dir, true, {}, displayName);
        QProcessEnvironment env = p.processEnvironment();
        env.insert("VENDROVA_API_URL", backend.apiUrl());
        env.insert("VENDROVA_SOCKET_URL", backend.origin());
        env.insert("VENDROVA_SENTRY_DSN", "");
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(mode);
        p.start();
        return p.waitForStarted(10000);
    };

    QProcess first;
    Reaper firstReaper{first};
    QVERIFY(start(first, QProcess::ForwardedErrorChannel));
    // Shown, and past the splash's decision (which moves the window and
    // brings it forward by itself).
    std::optional<X11Window> w;
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, first.processId())) && w->geometry.size() == QSize(1200, 800), 60000);
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, first.processId())) && w->maximizable, 10000);
    QTest::qWait(500);
    // Another window over it, as when the user went on elsewhere.
    const unsigned long cover = x.coverWith(w->geometry);
    QVERIFY(cover != 0);
    QVERIFY(x.stackingIndex(cover) > x.stackingIndex(w->id));

    QProcess second;
    Reaper secondReaper{second};
    QVERIFY(start(second, QProcess::SeparateChannels));
    QVERIFY(second.waitForFinished(30000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("Vendrova is already running for this profile (process %1): its window was "
                                          "brought forward.").arg(first.processId())),
             qPrintable(said));
    // The first is still there, now above the other window.
    QCOMPARE(first.state(), QProcess::Running);
    QTRY_VERIFY_WITH_TIMEOUT(x.stackingIndex(w->id) > x.stackingIndex(cover), 10000);
    QVERIFY(shownWindow(x, first.processId()));

    // A start with another data folder but the same documents folder (so
    // the same database) finds the profile held too.
    QProcess otherData;
    Reaper otherDataReaper{otherData};
    configure(otherData, dir, true, {}, displayName);
    {
        QProcessEnvironment env = otherData.processEnvironment();
        env.insert("VENDROVA_API_URL", backend.apiUrl());
        env.insert("VENDROVA_SOCKET_URL", backend.origin());
        env.insert("VENDROVA_SENTRY_DSN", "");
        env.insert("XDG_DATA_HOME", dir.filePath("other-data"));
        otherData.setProcessEnvironment(env);
    }
    otherData.setProcessChannelMode(QProcess::SeparateChannels);
    otherData.start();
    QVERIFY(otherData.waitForStarted(10000));
    QVERIFY(otherData.waitForFinished(30000));
    QCOMPARE(otherData.exitStatus(), QProcess::NormalExit);
    QCOMPARE(otherData.exitCode(), 0);
    const QString saidOtherData = QString::fromUtf8(otherData.readAllStandardError());
    QVERIFY2(saidOtherData.contains(QStringLiteral("Vendrova is already running for this profile (process %1)")
                                        .arg(first.processId())),
             qPrintable(saidOtherData));
    QCOMPARE(first.state(), QProcess::Running);

    const QString closed = closeAndWait(x, *w, first);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));

    // The profile is free again.
    QProcess third;
    Reaper thirdReaper{third};
    QVERIFY(start(third, QProcess::ForwardedErrorChannel));
    std::optional<X11Window> w3;
    QTRY_VERIFY_WITH_TIMEOUT((w3 = shownWindow(x, third.processId())), 60000);
    const QString closedThird = closeAndWait(x, *w3, third);
    QVERIFY2(closedThird.isEmpty(), qPrintable(closedThird));
}

// The files mapped into process `pid` whose path holds `part`.
static QStringList mappedFiles(qint64 pid, const QString& part)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(the maps of process %1 are unreadable)").arg(pid)};
    QStringList out;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const int slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        if (path.contains(part) && !out.contains(path))
            out << path;
    }
    return out;
}

// The program's backend and realtime connection on `backend`, crash
// reporting off.
static void onBackend(QProcess& p, const FakeBackend& backend)
{
    QProcessEnvironment env = p.processEnvironment();
    env.insert("VENDROVA_API_URL", backend.apiUrl());
    env.insert("VENDROVA_SOCKET_URL", backend.origin());
    env.insert("VENDROVA_SENTRY_DSN", "");
    p.setProcessEnvironment(env);
}

// Registered as its own CTest case (tst_host_program_splash_footprint).
// While the splash is shown (its version check held, so no other page can
// open), nothing that only a later page needs has been loaded: the web
// engine, the phone-number library behind the country tables, the effect
// module (and its shader compiler) and the printing system.
void TestHostProgram::splashLoadsNothingALaterPageNeeds()
{
    // Parts of the paths of what only later pages need.
    const QStringList later{QStringLiteral("libQt6WebEngine"), QStringLiteral("libphonenumber"),
                            QStringLiteral("libprotobuf"), QStringLiteral("Qt5Compat/GraphicalEffects"),
                            QStringLiteral("libQt6ShaderTools"), QStringLiteral("libcups")};
    if (realAppCasesRunElsewhere())
        QSKIP("runs as the CTest case tst_host_program_splash_footprint");
    if (display().isEmpty())
        QSKIP("needs the X display of scripts/test (VENDROVA_TEST_DISPLAY)");
    X11Display x(display());
    QVERIFY(x.isOpen());
    QVERIFY(QFile::exists(VENDROVA_REAL_APP));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_REAL_APP));
    // The version check is answered only when the test ends: the splash
    // stays the one page.
    HeldAnswer hold;
    FakeBackend backend;
    const auto releaseOnExit = qScopeGuard([&] { hold.release(); });
    backend.on("GET", "/api/health/app-version", [&](const RecordedRequest&) {
        hold.wait();
        return FakeResponse::json("{}");
    });
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, true);
    onBackend(p, backend);
    p.start();
    QVERIFY(p.waitForStarted(10000));

    std::optional<X11Window> w;
    QTRY_VERIFY_WITH_TIMEOUT((w = shownWindow(x, p.processId())), 40000);
    // The splash has asked for the version: it is built and drawing.
    QTRY_VERIFY_WITH_TIMEOUT(backend.count("GET", "/api/health/app-version") == 1, 20000);
    // The application itself is there (the check reads the right process).
    QVERIFY2(!mappedFiles(p.processId(), QStringLiteral("libvendrova_app_lib")).isEmpty(), "the application is not mapped");
    QStringList loaded;
    for (const QString& part : later)
        loaded += mappedFiles(p.processId(), part);
    QVERIFY2(loaded.isEmpty(), qPrintable(QStringLiteral("loaded with the splash: ") + loaded.join(QStringLiteral(", "))));

    hold.release();
    const QString closed = closeAndWait(x, *w, p);
    QVERIFY2(closed.isEmpty(), qPrintable(closed));
}

// Registered as its own CTest case (tst_host_program_first_frame_footprint).
// At the window's first frame (the probe of the benchmarks' build of the
// program, vendrova_probed, writes the files mapped then and ends), the realtime connection has not started: its
// socket would load the TLS backend and OpenSSL, which the splash does not
// need. The connection itself starts right after (tst_startup_services).
// Nor has the connectivity monitor asked the system yet: its network
// backends (NetworkManager over the system bus, glib's monitor with GIO)
// start after the frame too (tst_connectivity_plugin).
void TestHostProgram::firstFrameLoadsNoConnectionLibraries()
{
    const QStringList connection{QStringLiteral("libssl.so"), QStringLiteral("libcrypto.so"),
                                 QStringLiteral("plugins/tls/"), QStringLiteral("plugins/networkinformation/")};
    if (realAppCasesRunElsewhere())
        QSKIP("runs as the CTest case tst_host_program_first_frame_footprint");
    if (display().isEmpty())
        QSKIP("needs the X display of scripts/test (VENDROVA_TEST_DISPLAY)");
    QVERIFY(QFile::exists(VENDROVA_REAL_APP));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(layOut(dir, VENDROVA_REAL_APP, QStringLiteral(VENDROVA_PROBED_PROGRAM)));
    FakeBackend backend;
    QProcess p;
    Reaper reaper{p};
    configure(p, dir, true);
    onBackend(p, backend);
    const QString mapsFile = dir.filePath(QStringLiteral("first-frame-maps.txt"));
    QProcessEnvironment env = p.processEnvironment();
    env.insert("VENDROVA_BENCH_FIRST_FRAME", "1");
    env.insert("VENDROVA_BENCH_FIRST_FRAME_MAPS", mapsFile);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
    QVERIFY(p.waitForStarted(10000));
    // The probe ends the program at its first frame.
    QVERIFY2(p.waitForFinished(60000), "no first frame");
    QVERIFY(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("first-frame ms=")));
    const QStringList mapped = readLines(mapsFile);
    QVERIFY2(!mapped.filter(QStringLiteral("libvendrova_app_lib")).isEmpty(), "the application is not mapped");
    QStringList loaded;
    for (const QString& part : connection)
        loaded += mapped.filter(part);
    QVERIFY2(loaded.isEmpty(), qPrintable(QStringLiteral("loaded by the first frame: ") + loaded.join(QStringLiteral(", "))));
}

VENDROVA_TEST_MAIN(TestHostProgram)
#include "tst_host_program.moc"
