#pragma once
// A control or field that takes the keyboard focus is scrolled into sight:
// every Flickable around it (a ListView, GridView, ScrollView or plain
// Flickable, innermost first) moves just enough that the item lies inside
// its viewport, with a small margin. A viewport ends where a page's bottom
// panel begins, so a field is never left under it. Installed once on the
// program's window, so that no page does it on its own. A focus given by a
// click leaves the view where it is: the user sees what was clicked.

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

class FocusIntoView : public QObject {
    Q_OBJECT
public:
    // Follows the focus of `window`; lives as long as `owner`.
    static void install(QQuickWindow* window, QObject* owner);

    // Moves the Flickables around `item` so that it is in their viewports.
    static void reveal(QQuickItem* item);

private:
    FocusIntoView(QQuickWindow* window, QObject* owner);
    void focusMoved();
    QPointer<QQuickWindow> m_window;
};
