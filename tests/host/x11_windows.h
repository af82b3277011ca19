#pragma once
// A few Xlib calls for looking at a program's windows from outside, as a
// window manager would, and closing them the way a user does.

#include <QList>
#include <QRect>
#include <QString>

struct X11Window {
    unsigned long id = 0;
    QString title;
    bool viewable = false;
    QRect geometry; // relative to the root window
    QSize minimumSize; // WM_NORMAL_HINTS; empty when not given
    QSize maximumSize;
    bool maximizable = true; // no _MOTIF_WM_HINTS, or they allow maximizing
};

class X11Display {
public:
    explicit X11Display(const QString& name);
    ~X11Display();
    bool isOpen() const { return m_display != nullptr; }
    QSize rootSize() const;
    // Top-level windows whose _NET_WM_PID is the process id.
    QList<X11Window> windowsOf(qint64 pid) const;
    // Sends WM_DELETE_WINDOW, as the close button of a window manager does.
    bool sendDelete(unsigned long window) const;
    // Maps a plain window of this connection over `area` (on top of its
    // siblings); it lives as long as the connection.
    unsigned long coverWith(const QRect& area) const;
    // The place of a top-level window in the stacking order (higher is
    // nearer the user), or -1.
    int stackingIndex(unsigned long window) const;

private:
    void* m_display = nullptr;
};
