#include "components/desktop_scanner_listener.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickWindow>
#include <qpa/qwindowsysteminterface.h>
#include <utility>

#include "controllers/business/pos/desktop_scanner_controller.h"
#include "core/service_registry.h"

namespace {
// The wait after the last key, on the window's clock.
constexpr int kHoldMs = int(DesktopScannerController::kBurstGapUs / 1000) + 1;
// The second look: long enough for the window's thread to handle what its
// queue held when the first wait ended.
constexpr int kSettleMs = 10;
} // namespace

DesktopScannerListener::DesktopScannerListener(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemIsFocusScope, true);
    setActiveFocusOnTab(false);
    m_holdTimer.setSingleShot(true);
    m_holdTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_holdTimer, &QTimer::timeout, this, &DesktopScannerListener::onHoldTimeout);
    m_settleTimer.setSingleShot(true);
    m_settleTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_settleTimer, &QTimer::timeout, this, &DesktopScannerListener::onSettleTimeout);
    // One controller for the route: later builds reuse it, so a code being
    // read survives a redraw.
    m_controller = ServiceRegistry::instance().findOrPut<DesktopScannerController>(
        [] { return new DesktopScannerController(); });
}

DesktopScannerListener::~DesktopScannerListener()
{
    if (m_window)
        m_window->removeEventFilter(this);
}

void DesktopScannerListener::componentComplete()
{
    QQuickItem::componentComplete();
    attachToWindow(window());
}

void DesktopScannerListener::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange)
        attachToWindow(value.window);
    if (change == ItemVisibleHasChanged && value.boolValue)
        takeFocusOnce();
    QQuickItem::itemChange(change, value);
}

void DesktopScannerListener::attachToWindow(QQuickWindow* window)
{
    if (window == m_window)
        return;
    if (m_window) {
        m_window->removeEventFilter(this);
        disconnect(m_focusConnection);
        releaseHeld(true);
    }
    m_window = window;
    m_focusLent = false;
    if (!m_window)
        return;
    m_window->installEventFilter(this);
    m_focusConnection = connect(m_window, &QQuickWindow::activeFocusItemChanged, this,
                                &DesktopScannerListener::onActiveFocusItemChanged);
    m_lastPlace = focusPlace();
    takeFocusOnce();
}

void DesktopScannerListener::setReturnFocusTo(QQuickItem* item)
{
    if (m_returnFocusTo == item)
        return;
    m_returnFocusTo = item;
    emit returnFocusToChanged();
}

DesktopScannerListener::FocusPlace DesktopScannerListener::focusPlace() const
{
    QQuickItem* focus = m_window ? m_window->activeFocusItem() : nullptr;
    if (!focus)
        return FocusPlace::Outside;
    if (focus == this || isAncestorOf(focus))
        return FocusPlace::Inside;
    for (QQuickItem* item = focus; item; item = item->parentItem()) {
        if (item->inherits("QQuickOverlay"))
            return FocusPlace::Overlay;
    }
    return FocusPlace::Outside;
}

bool DesktopScannerListener::focusPopupOpen() const
{
    if (!m_window)
        return false;
    for (QQuickItem* top : m_window->contentItem()->childItems()) {
        if (!top->inherits("QQuickOverlay"))
            continue;
        for (QQuickItem* item : top->childItems()) {
            // A popup's item is a child of the popup object itself. One that
            // is closing (its exit transition) no longer counts.
            QObject* popup = item->parent();
            if (item->isVisible() && item->inherits("QQuickPopupItem") && popup
                && popup->property("opened").toBool()
                && (popup->property("focus").toBool() || popup->property("modal").toBool()))
                return true;
        }
    }
    return false;
}

void DesktopScannerListener::onActiveFocusItemChanged()
{
    const FocusPlace place = focusPlace();
    const FocusPlace last = std::exchange(m_lastPlace, place);
    switch (place) {
    case FocusPlace::Inside:
        m_focusLent = false;
        return;
    case FocusPlace::Overlay:
        if (last == FocusPlace::Inside)
            m_focusLent = true;
        return;
    case FocusPlace::Outside:
        if (last != FocusPlace::Overlay || !m_focusLent)
            return;
        // Once the popup's closing is over (the next one of a chain of
        // questions may be opening).
        QMetaObject::invokeMethod(this, &DesktopScannerListener::returnFocusAfterPopup, Qt::QueuedConnection);
        return;
    }
}

void DesktopScannerListener::returnFocusAfterPopup()
{
    if (!m_focusLent || !m_window)
        return;
    const FocusPlace place = focusPlace();
    if (place == FocusPlace::Overlay || focusPopupOpen())
        return;   // still lent: another dialog has it
    m_focusLent = false;
    if (place == FocusPlace::Inside || !isVisible())
        return;
    QQuickItem* target = m_returnFocusTo;
    if (!target || !isAncestorOf(target) || !target->isVisible() || !target->isEnabled())
        target = this;
    target->forceActiveFocus(Qt::PopupFocusReason);
}

void DesktopScannerListener::takeFocusOnce()
{
    // Asks for the focus when it is first shown, once the scene change that
    // brought it here is over.
    if (m_focusTaken || !m_window || !isVisible() || !isComponentComplete())
        return;
    m_focusTaken = true;
    QMetaObject::invokeMethod(this, [this] {
        if (window() && isVisible())
            forceActiveFocus(Qt::OtherFocusReason);
    }, Qt::QueuedConnection);
}

bool DesktopScannerListener::takesKeys() const
{
    if (!m_window)
        return false;
    // Shown: the scanner is the page's wherever the focus is in the window
    // (a dialog over the page, the rail, the account menu, or no item yet).
    // A burst that reached the focused control instead would be lost, and
    // its Return would press that control.
    if (isVisible())
        return true;
    QQuickItem* focus = m_window->activeFocusItem();
    return focus && (focus == this || isAncestorOf(focus));
}

bool DesktopScannerListener::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || m_replaying)
        return false;
    const auto type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    if (!m_controller || !takesKeys()) {
        releaseHeld(true);
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    QPointer<DesktopScannerListener> self(this);

    // A pause since the last key, by the keys' own times: what is held was
    // typed, not scanned.
    const bool keyDown = type == QEvent::KeyPress && !key->isAutoRepeat();
    if (keyDown && !m_held.empty()) {
        if (m_controller->isPauseBefore(key))
            releaseHeld(true);
        if (!self || !m_controller)
            return false;
    }

    QString scanned;
    const bool consumed = m_controller->handleKeyEvent(key, [&](const QString& code) { scanned = code; });
    if (consumed) {
        // Enter ended a code: its characters never reach the page.
        dropHeld();
        emit scan(scanned);
        return true;
    }
    if (m_controller->lastKeyAdded() || (!m_held.empty() && !(keyDown && key->key() == Qt::Key_Return))) {
        // Held until the next key tells whether this is a burst.
        m_held.emplace_back(static_cast<QKeyEvent*>(key->clone()));
        if (keyDown) {
            m_settleTimer.stop();
            m_holdTimer.start(kHoldMs);
        }
        return true;
    }
    // Enter that ended no code (nothing gathered, only blanks): what is held
    // goes first, then the Enter itself.
    releaseHeld(true);
    return false;
}

void DesktopScannerListener::onHoldTimeout()
{
    if (m_held.empty() || !m_controller)
        return;
    // Not yet: keys typed while the window's thread was busy may be queued
    // behind this timer, and are handled before the second look.
    m_settleTimer.start(kSettleMs);
}

void DesktopScannerListener::onSettleTimeout()
{
    if (m_held.empty() || !m_controller)
        return;
    // Input the window system has read but not yet handed over: look again
    // once it has been.
    if (QWindowSystemInterface::windowSystemEventsQueued() > 0) {
        m_settleTimer.start(kSettleMs);
        return;
    }
    // No key since the wait: what is held was typed. The run stays gathered;
    // the timestamps of the keys that follow decide whether it was a code.
    releaseHeld(false);
}

void DesktopScannerListener::releaseHeld(bool forgetRun)
{
    m_holdTimer.stop();
    m_settleTimer.stop();
    if (forgetRun && m_controller)
        m_controller->clearBuffer();
    if (m_held.empty())
        return;
    auto held = std::move(m_held);
    m_held.clear();
    QPointer<QQuickWindow> window = m_window;
    // A replayed key may close the page (and this listener) on its way.
    QPointer<DesktopScannerListener> self(this);
    m_replaying = true;
    for (auto& event : held) {
        if (!window || !self)
            break;
        QCoreApplication::sendEvent(window, event.get());
    }
    if (self)
        m_replaying = false;
}

void DesktopScannerListener::dropHeld()
{
    m_holdTimer.stop();
    m_settleTimer.stop();
    m_held.clear();
}
