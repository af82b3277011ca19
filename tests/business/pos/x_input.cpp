// Keys, clicks and an X server of the test's own (see x_input.h).
#include "x_input.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The environment that the spawned server copies, with LD_PRELOAD taken out.
extern char** environ;

XInput::XInput(const QByteArray& display)
{
    m_display = XOpenDisplay(display.constData());
    if (!m_display) {
        m_error = QStringLiteral("cannot open X display ") + QString::fromUtf8(display);
        return;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(m_display, &event, &error, &major, &minor)) {
        m_error = QStringLiteral("the X server has no XTest");
        XCloseDisplay(m_display);
        m_display = nullptr;
    }
}

XInput::~XInput()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XInput::key(unsigned long keysym, int afterMs)
{
    if (!m_display)
        return;
    // A keysym that has no keycode in the server's keymap records an error and sends nothing. The
    // keys after it are still sent.
    const KeyCode code = XKeysymToKeycode(m_display, keysym);
    if (code == 0) {
        m_error = QStringLiteral("no key for keysym 0x%1").arg(keysym, 0, 16);
        return;
    }
    // The press is delayed by afterMs milliseconds, and the release follows it at once.
    XTestFakeKeyEvent(m_display, code, True, static_cast<unsigned long>(afterMs));
    XTestFakeKeyEvent(m_display, code, False, 0);
}

void XInput::burst(const QString& code, int keyMs, int afterMs)
{
    // The first key waits afterMs, each later key waits keyMs, and Return waits keyMs too. For
    // "12" with keyMs 30 and afterMs 200, the waits are 200, 30 and 30.
    int delay = afterMs;
    for (const QChar c : code) {
        // Latin-1 keysyms are the characters' own codes.
        key(c.unicode(), delay);
        delay = keyMs;
    }
    key(XK_Return, delay);
    flush();
}

void XInput::click(QPoint global, int afterMs)
{
    if (!m_display)
        return;
    // Screen -1 is the screen the pointer is on. The move carries the delay, and the button 1
    // press and release follow at once.
    XTestFakeMotionEvent(m_display, -1, global.x(), global.y(), static_cast<unsigned long>(afterMs));
    XTestFakeButtonEvent(m_display, 1, True, 0);
    XTestFakeButtonEvent(m_display, 1, False, 0);
    flush();
}

void XInput::flush()
{
    if (m_display)
        XFlush(m_display);
}

// Unlike flush, this waits until the server has handled every request sent so far.
void XInput::sync()
{
    if (m_display)
        XSync(m_display, False);
}

OwnXServer::OwnXServer(const char* screen)
{
    int fds[2];
    // Close-on-exec keeps both pipe ends out of the server.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    // The server writes its display number to this end once it listens.
    const int childEnd = dup(fds[1]);   // without close-on-exec
    close(fds[1]);
    const std::string fdText = std::to_string(childEnd);
    // -terminate: the server ends once its last client has gone, also when
    // the test itself dies without stopping it.
    std::vector<const char*> argv{"Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen, "-nolisten", "tcp",
                                  "-terminate", nullptr};
    // Not the sanitizers' runtime (a test's preload): the server and its
    // keymap compiler are not ours to check.
    std::vector<char*> env;
    for (char** e = environ; *e; ++e) {
        if (std::strncmp(*e, "LD_PRELOAD=", 11) != 0)
            env.push_back(*e);
    }
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The server's standard output and error go to /dev/null.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, const_cast<char* const*>(argv.data()),
                                     env.data());
    posix_spawn_file_actions_destroy(&actions);
    // Closing this copy leaves the server as the only writer, so the read below sees end-of-file
    // if the server dies.
    close(childEnd);
    if (spawned != 0) {
        m_pid = -1;
        close(fds[0]);
        return;
    }
    QByteArray number;
    pollfd p{fds[0], POLLIN, 0};
    // Reads one byte at a time until a newline, end-of-file, or 20 seconds with no byte. If
    // nothing arrives, m_name stays empty.
    while (poll(&p, 1, 20000) > 0) {
        char c = 0;
        const ssize_t n = read(fds[0], &c, 1);
        if (n <= 0 || c == '\n')
            break;
        number.append(c);
    }
    close(fds[0]);
    if (!number.isEmpty())
        m_name = ':' + number;
}

OwnXServer::~OwnXServer()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Waits up to 50 × 100 ms = 5 s for SIGTERM to end the server, then sends SIGKILL and reaps
    // the process.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(m_pid, &status, WNOHANG) == m_pid)
            return;
        usleep(100'000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
}
