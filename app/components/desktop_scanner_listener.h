#pragma once
// DesktopScannerListener: wraps the point-of-sale page and turns the bursts
// of a keyboard-wedge scanner into codes (the signal `scan`, handled in QML
// as `onScan`). It is a focus scope that takes the keyboard focus when it is
// first shown; while the focus is on it or anything inside it, or in a
// dialog or sheet shown over it (the window's overlay, while the page is
// visible), every key of its window passes through DesktopScannerController
// first: a burst never reaches a dialog's field, and its code goes to the
// page. Focus elsewhere (another page, the workspace's own controls) leaves
// the keys alone.
//
// A scanner's characters must not land in a focused text field, yet a person
// typing must still reach it. So the listener holds each key back until it
// knows: the next key within 50 ms keeps the run going, Enter after such a
// run makes it a code (the held keys are dropped), and a pause longer than
// 50 ms lets the held keys go on to the field in their order. A person's
// keys reach the field about 50 ms late.

#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <memory>
#include <vector>

#include "controllers/business/desktop_scanner_controller.h"
class QKeyEvent;

class DesktopScannerListener : public QQuickItem {
    Q_OBJECT
public:
    explicit DesktopScannerListener(QQuickItem* parent = nullptr);
    ~DesktopScannerListener() override;

    // The registry's one controller (registered at the first listener).
    DesktopScannerController* controller() const { return m_controller; }
    // Keys held back while it is not yet known whether they are a burst.
    int heldKeyCount() const { return int(m_held.size()); }

signals:
    void scan(const QString& code);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void componentComplete() override;

private:
    bool focusInside() const;
    // Lets the held keys go on to the window, in order.
    void releaseHeld();
    void dropHeld();
    void onHoldTimeout();
    void attachToWindow(QQuickWindow* window);
    void takeFocusOnce();

    QPointer<DesktopScannerController> m_controller;
    QPointer<QQuickWindow> m_window;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    QTimer m_holdTimer;
    bool m_replaying = false;
    bool m_focusTaken = false;
};
