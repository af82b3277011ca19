/*
 * Holds the picture's pending steps in one shared queue keyed by the step clock plus each step's
 * order, then drains it, waiting for the page to settle before each step runs.
 */
#include "gallery_steps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <algorithm>

#include "fake_backend.h"
#include "gallery_settle.h"

GallerySteps& GallerySteps::instance()
{
    static GallerySteps steps;
    return steps;
}

void later(int order, QObject* context, std::function<void()> step)
{
    auto& steps = GallerySteps::instance();
    steps.queue.emplace(steps.clock + order, GallerySteps::Step{context, std::move(step)});
}
void later(int order, std::function<void()> step)
{
    later(order, qApp, std::move(step));
}

void settleAndRunSteps(QQuickWindow* window, int capMs, const FakeBackend& backend)
{
    QElapsedTimer elapsed;
    elapsed.start();
    auto& steps = GallerySteps::instance();
    while (!steps.queue.empty()) {
        waitSettled(window, std::max(steps.nextGapMs(), 100), backend);
        steps.runNext();
    }
    // The final wait gets what is left of capMs, but never under 300 ms: a 2000 ms cap with 1900
    // ms spent on steps leaves 300.
    capMs = std::max(int(capMs - elapsed.elapsed()), 300);
    if (!waitSettled(window, capMs, backend))
        qInfo("still changing after %d ms: pictured as it is", capMs);
}
