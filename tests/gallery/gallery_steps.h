#pragma once
// The gallery's step engine: what a picture does on its page runs as steps,
// each once the page has settled (gallery_settle.h).

#include <QObject>
#include <QPointer>
#include <functional>
#include <map>

class FakeBackend;
class QQuickWindow;


// What a picture does on its page (open a tab, a dialog, type a text) runs
// as steps. A step runs once the page has settled, not after a set time: on
// a loaded machine a page can take longer than any guess, and on an idle one
// waiting out the guess is time lost. `order` keeps the steps in the order
// the picture asks for them: a step asked for with a larger order, or from
// within a later step, runs later.
struct GallerySteps {
    struct Step {
        // A step bound to an object of the page goes with it.
        QPointer<QObject> context;
        std::function<void()> run;
    };
    qint64 clock = 0;
    std::multimap<qint64, Step> queue;

    static GallerySteps& instance();
    void clear()
    {
        clock = 0;
        queue.clear();
    }
    // How long the next step used to wait after the one before it: the most
    // it waits for the page to settle now.
    int nextGapMs() const { return queue.empty() ? 0 : int(queue.begin()->first - clock); }
    // Runs the next step, unless its object is gone.
    void runNext()
    {
        auto first = queue.begin();
        clock = first->first;
        Step step = std::move(first->second);
        queue.erase(first);
        if (step.context)
            step.run();
    }
};

// Asks for a step: it runs after the steps asked for with a smaller order,
// and not once `context` is gone.
void later(int order, QObject* context, std::function<void()> step);
void later(int order, std::function<void()> step);

// Runs the picture's steps, each once the page has settled, then waits for
// the page to settle once more: all in all at most `capMs` when the page
// never settles, as when each step waited its time (a message a step
// brings up is still showing then).
void settleAndRunSteps(QQuickWindow* window, int capMs, const FakeBackend& backend);
