#pragma once
// Keys and clicks through a real X server, as a keyboard-wedge scanner, a
// keyboard and a mouse give them: XTest requests on a connection of their
// own. Each request carries its delay, so the server itself paces what is
// queued: a burst's keys get the server's own timestamps, 5 ms apart, and
// arrive at that pace whatever the program under test is doing, as a
// scanner's do. Also an X server of the test's own, started before the
// application connects.

#include <QByteArray>
#include <QPoint>
#include <QString>
#include <sys/types.h>

using XDisplayHandle = struct _XDisplay;

class XInput {
public:
    explicit XInput(const QByteArray& display);
    ~XInput();
    XInput(const XInput&) = delete;
    XInput& operator=(const XInput&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // Why a request could not be made (a character without a key), else empty.
    QString error() const { return m_error; }

    // Queues a press and a release of the key of `keysym`, the press
    // `afterMs` after the request queued before it.
    void key(unsigned long keysym, int afterMs = 0);
    // The characters of `code` and Return, `keyMs` apart, the first
    // `afterMs` after the request before. Characters of Latin-1 without
    // Shift (digits, small letters).
    void burst(const QString& code, int keyMs, int afterMs);
    // The pointer to `global` and a click of the left button there.
    void click(QPoint global, int afterMs = 0);
    // Sends what is queued without waiting for it.
    void flush();
    // Waits until the server has handled everything queued, its delays
    // included.
    void sync();

private:
    XDisplayHandle* m_display = nullptr;
    QString m_error;
};

// An X server (Xvfb) of its own on a free display number, for as long as the
// object lives; nothing it prints is read.
class OwnXServer {
public:
    explicit OwnXServer(const char* screen = "1280x1024x24");
    ~OwnXServer();
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;
    // ":N", or empty when it could not be started.
    QByteArray name() const { return m_name; }

private:
    pid_t m_pid = -1;
    QByteArray m_name;
};
