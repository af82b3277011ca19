#pragma once
// The gallery's settle detector: whether a page still loads, and waiting
// until it has settled before it is pictured or its next step runs.

class FakeBackend;
class QQuickItem;
class QQuickWindow;

// Whether anything in `item`'s tree is still loading: a picture, a
// component a Loader builds asynchronously, or a page that shows a spinner.
bool stillLoading(QQuickItem* item);

// Whether a popup of `window` is shown but still in its enter or exit
// transition.
bool popupMoving(QQuickWindow* window);

// Whether the message bar of `window` is fading in or out.
bool messageFading(QQuickWindow* window);

// Waits until `window` has settled: nothing left loading, and for a while
// no frame drawn (animations draw every frame while they run) and no request
// to the backend. The while is longer than the pages' typing delays (300 and
// 400 ms), after which they ask the backend. Gives up after `capMs` (a page
// with an endless animation never settles), or, while it is still loading
// and the backend holds no answer back on purpose (a picture of a page
// while it loads) but the machine is slow, after three times
// that, unless a message is showing (it is pictured before it goes); false
// then.
bool waitSettled(QQuickWindow* window, int capMs, const FakeBackend& backend);
