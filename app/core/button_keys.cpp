#include "core/button_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
bool isEnter(const QKeyEvent* key)
{
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && mods == Qt::NoModifier;
}

// A button of the toolkit (every push button, tool button, list row, tab
// and menu entry derives from it) that takes input now.
bool isButton(const QQuickItem* item)
{
    return item && item->inherits("QQuickAbstractButton") && item->isEnabled() && item->isVisible();
}

// Tab and Shift+Tab in a multi-line field move the focus on, as they do
// in a browser's text area: without it the field keeps the focus for
// ever and types a tab character instead. True when the focus moved.
bool leavesTextArea(const QKeyEvent* key, QQuickItem* focused)
{
    if (!focused || !focused->inherits("QQuickTextEdit"))
        return false;
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool forward = key->key() == Qt::Key_Tab && mods == Qt::NoModifier;
    const bool back = key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier);
    if (!forward && !back)
        return false;
    QQuickItem* next = focused->nextItemInFocusChain(forward);
    if (!next || next == focused)
        return false;
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void sendSpace(QQuickItem* item, QEvent::Type type)
{
    QKeyEvent space(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QCoreApplication::sendEvent(item, &space);
}
} // namespace

void ButtonKeys::install(QQuickWindow* window, QObject* owner)
{
    if (!window)
        return;
    window->installEventFilter(new ButtonKeys(owner));
}

bool ButtonKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    auto* window = qobject_cast<QQuickWindow*>(watched);
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    if (event->type() == QEvent::KeyPress && leavesTextArea(key, focused))
        return true;
    if (!isEnter(key))
        return false;
    if (event->type() == QEvent::KeyPress) {
        if (!isButton(focused))
            return false;
        // Held down: one press, as with Space.
        if (!key->isAutoRepeat()) {
            m_pressed = focused;
            sendSpace(focused, QEvent::KeyPress);
        }
        return true;
    }
    if (key->isAutoRepeat())
        return m_pressed != nullptr;
    if (!m_pressed)
        return false;
    QQuickItem* button = m_pressed;
    m_pressed = nullptr;
    sendSpace(button, QEvent::KeyRelease);
    return true;
}
