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
    if (!isEnter(key))
        return false;
    auto* window = qobject_cast<QQuickWindow*>(watched);
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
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
