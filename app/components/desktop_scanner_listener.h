#pragma once
// DesktopScannerListener: wraps the point-of-sale page and turns the bursts
// of a keyboard-wedge scanner into codes (the signal `scan`, handled in QML
// as `onScan`). It is a focus scope that takes the keyboard focus when it is
// first shown. While it is shown, every key of its window passes through
// DesktopScannerController first, wherever the focus is: on the page, in a
// dialog or sheet over it (the window's overlay), on the workspace's own
// controls around it (the rail, the account menu), or on nothing yet (the
// page's first moments, before it has taken the focus). A burst never
// reaches a field or a control there, its Return presses nothing, and its
// code goes to the page. Once the page is hidden (another page over it),
// only keys whose focus lies inside it pass through.
//
// A scanner's characters must not land in a focused text field, yet a person
// typing must still reach it. So the listener holds each key back until it
// knows: the next key within 50 ms keeps the run going, Enter after such a
// run makes it a code (the held keys are dropped), and a pause longer than
// 50 ms lets the held keys go on to the field in their order. A person's
// keys reach the field about 60 ms late.
//
// The 50 ms are read from the keys' own timestamps (see
// DesktopScannerController). With no next key, the held ones go after 50 ms
// on the window's clock, and only once the keys that came meanwhile have
// been handled: when the wait ends, keys that arrived during a busy spell of
// the window's thread may still be queued behind it, so the listener looks
// again a moment later (every queued input event is handled by then, or is
// still waiting in the window system's queue, which it asks) and lets the
// keys go only if no key came. Should a burst still be let go in part (its
// later keys delayed past both waits), its Enter, 50 ms or less after the
// key before by their timestamps, scans the whole run and never reaches the
// field.

// When a dialog or sheet that took the focus from the page closes (by any
// way: its buttons, Escape, a tap outside, closed from code) and the focus
// is left outside the page, the page takes it back: `returnFocusTo` (its
// search field) when set, else the listener itself. Otherwise the next
// burst, the first scan of the next customer, would go nowhere.

#include <QtQml/qqmlregistration.h>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <memory>
#include <vector>

#include "controllers/business/pos/desktop_scanner_controller.h"
class QKeyEvent;

class DesktopScannerListener : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* returnFocusTo READ returnFocusTo WRITE setReturnFocusTo NOTIFY returnFocusToChanged)
public:
    explicit DesktopScannerListener(QQuickItem* parent = nullptr);
    ~DesktopScannerListener() override;

    // The registry's one controller (registered at the first listener).
    DesktopScannerController* controller() const { return m_controller; }
    // Keys held back while it is not yet known whether they are a burst.
    int heldKeyCount() const { return int(m_held.size()); }

    QQuickItem* returnFocusTo() const { return m_returnFocusTo; }
    void setReturnFocusTo(QQuickItem* item);

signals:
    void scan(const QString& code);
    void returnFocusToChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    // Whether the keys of the window pass through the scanner's rule now.
    bool takesKeys() const;
    // Lets the held keys go on to the window, in order. `forgetRun`: their
    // run is no code any more (the focus left the page).
    void releaseHeld(bool forgetRun);
    void dropHeld();
    void onHoldTimeout();
    void onSettleTimeout();
    void attachToWindow(QQuickWindow* window);
    void takeFocusOnce();
    enum class FocusPlace { Inside, Overlay, Outside };
    FocusPlace focusPlace() const;
    // A dialog or sheet that takes the focus is open over the window.
    bool focusPopupOpen() const;
    void onActiveFocusItemChanged();
    void returnFocusAfterPopup();

    QPointer<DesktopScannerController> m_controller;
    QPointer<QQuickWindow> m_window;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    // 50 ms after the last key on the window's clock, then the second look.
    QTimer m_holdTimer;
    QTimer m_settleTimer;
    bool m_replaying = false;
    bool m_focusTaken = false;
    QPointer<QQuickItem> m_returnFocusTo;
    QMetaObject::Connection m_focusConnection;
    FocusPlace m_lastPlace = FocusPlace::Outside;
    // The focus went from the page into a dialog or sheet: it comes back
    // when they close.
    bool m_focusLent = false;
};
