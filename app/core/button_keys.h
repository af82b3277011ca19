#pragma once
// Enter presses the focused button, as Space does: a desktop user tabs to a
// button and presses Enter. Installed on the program's window; text fields
// and every other item keep their own Enter. Tab and Shift+Tab also leave a
// multi-line field (a text area would keep them as characters and hold the
// focus for ever).

#include <QObject>
#include <QPointer>

class QQuickItem;
class QQuickWindow;

class ButtonKeys : public QObject {
    Q_OBJECT
public:
    // Watches the keys of `window`; lives as long as `owner`.
    static void install(QQuickWindow* window, QObject* owner);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ButtonKeys(QObject* owner) : QObject(owner) {}
    // The button an Enter went down on, until it comes up.
    QPointer<QQuickItem> m_pressed;
};
