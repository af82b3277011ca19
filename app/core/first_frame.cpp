#include "core/first_frame.h"

#include <QCoreApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <vector>

namespace FirstFrame {

namespace {

struct Pending {
    QPointer<QObject> context;
    std::function<void()> work;
};

struct Gate {
    bool closed = false;
    std::vector<Pending> pending;
    QMetaObject::Connection frame;
    QMetaObject::Connection destroyed;
    QTimer* longestWait = nullptr;
};

Gate& gate()
{
    static Gate g;
    return g;
}

// Opens the gate and runs what waited, in the order it was asked for. Work
// that asks for more work while running gets it at once.
void open()
{
    Gate& g = gate();
    if (!g.closed)
        return;
    g.closed = false;
    QObject::disconnect(std::exchange(g.frame, {}));
    QObject::disconnect(std::exchange(g.destroyed, {}));
    if (g.longestWait) {
        g.longestWait->stop();
        g.longestWait->deleteLater();
        g.longestWait = nullptr;
    }
    const std::vector<Pending> due = std::exchange(g.pending, {});
    for (const Pending& p : due) {
        if (p.context)
            p.work();
    }
}

} // namespace

void watch(QQuickWindow* window)
{
    Gate& g = gate();
    if (!window || g.closed)
        return;
    g.closed = true;
    // The swap may be signalled from the render thread: the work runs on
    // this thread's event loop, after the frame is on screen.
    g.frame = QObject::connect(window, &QQuickWindow::frameSwapped, QCoreApplication::instance(), [] { open(); },
                               Qt::QueuedConnection);
    g.destroyed = QObject::connect(window, &QObject::destroyed, QCoreApplication::instance(), [] { open(); },
                                   Qt::QueuedConnection);
    g.longestWait = new QTimer(QCoreApplication::instance());
    g.longestWait->setSingleShot(true);
    QObject::connect(g.longestWait, &QTimer::timeout, g.longestWait, [] { open(); });
    g.longestWait->start(kLongestWaitMs);
}

void afterFirstFrame(QObject* context, std::function<void()> work)
{
    Gate& g = gate();
    if (!g.closed) {
        work();
        return;
    }
    g.pending.push_back({context, std::move(work)});
}

bool waiting()
{
    return gate().closed;
}

} // namespace FirstFrame
