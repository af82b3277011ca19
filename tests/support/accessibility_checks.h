#pragma once
// What a screen reader reads of a window: its accessibility tree walked
// from the window down, as an AT-SPI client walks it.

#include <QAccessible>
#include <QQuickItem>
#include <QQuickWindow>
#include <QFont>
#include <QStringList>
#include <functional>

namespace a11y {

// A screen reader starts listening: every item made so far joins the tree
// (the test platform has no reader, so items do not join as they are made).
// Called again once more items have been made.
inline void listen()
{
    QAccessible::setActive(true);
}

// Calls `visit` for every accessible below `root` (not `root` itself), the
// invisible ones included.
inline void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit, int depth = 0)
{
    if (!root || depth > 200)
        return;
    const int n = root->childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface* child = root->child(i);
        if (!child || !child->isValid())
            continue;
        visit(child);
        walk(child, visit, depth + 1);
    }
}

inline QAccessibleInterface* windowInterface(QQuickWindow* window)
{
    return QAccessible::queryAccessibleInterface(window);
}

// The names of the labels shown in the bundled icon font: an icon's own
// name ("shopping_cart", "keyboard_arrow_down") as a reader would speak it.
inline QStringList iconNamesRead(QQuickWindow* window)
{
    QStringList found;
    walk(windowInterface(window), [&](QAccessibleInterface* iface) {
        if (iface->role() != QAccessible::StaticText || iface->state().invisible)
            return;
        auto* item = qobject_cast<QQuickItem*>(iface->object());
        if (item && item->property("font").value<QFont>().family() == QStringLiteral("Material Icons"))
            found << iface->text(QAccessible::Name);
    });
    return found;
}

// Every name in the tree below the window; with `shownOnly`, of the
// accessibles not marked invisible.
inline QStringList namesRead(QQuickWindow* window, bool shownOnly)
{
    QStringList names;
    walk(windowInterface(window), [&](QAccessibleInterface* iface) {
        if (!shownOnly || !iface->state().invisible)
            names << iface->text(QAccessible::Name);
    });
    return names;
}

// The accessible a reader announces as focused, or null.
inline QAccessibleInterface* focusedInterface(QQuickWindow* window)
{
    QAccessibleInterface* w = windowInterface(window);
    return w ? w->focusChild() : nullptr;
}

} // namespace a11y
