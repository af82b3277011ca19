#pragma once
// Work that the window's first frame does not need waits until that frame
// has been shown: start-up registers services whose real work (a network
// connection and the libraries behind it) only later pages use.
//
// Until a window is watched, or once it has shown its first frame, the work
// runs at once. While a watched window has not drawn, it waits for the
// frame, at most `kLongestWaitMs` (a window that is never drawn must not hold
// the work back for good), and it is dropped with its context object.

#include <QObject>
#include <functional>

class QQuickWindow;

namespace FirstFrame {

inline constexpr int kLongestWaitMs = 2000;

// Holds `afterFirstFrame` work until `window` swaps its first frame. A
// window destroyed before drawing lets the waiting work run.
void watch(QQuickWindow* window);

// Runs `work` now, or, while a watched window has not drawn, once it has
// (or after the longest wait), unless `context` has been destroyed by then.
void afterFirstFrame(QObject* context, std::function<void()> work);

// True while work waits for a watched window's first frame.
bool waiting();

} // namespace FirstFrame
