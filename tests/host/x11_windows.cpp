/*
 * Looks at a program's windows from outside through one Xlib connection, the way a window manager
 * would, and acts on them as a user would. The constructor installs a process-wide error handler
 * that swallows errors, then retries opening the display. Most methods cast the stored pointer
 * back to Display through dpy and return an empty list, 0, -1 or false when no connection opened.
 * windowsOf reads each root child's properties through the property helper. coverWith,
 * stackingIndex and sendDelete let a test raise a window over others, read the stacking order and
 * ask a window to close.
 */
#include "x11_windows.h"

#include <QThread>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {
// Lets the header hold the connection as a plain void* while this file works with Xlib's Display
// type.
Display* dpy(void* d)
{
    return static_cast<Display*>(d);
}

// Reads up to 1024 32-bit units of a window property of the requested type. Returns an empty array
// when the atom was never interned, the call fails or the window has no such property.
QByteArray property(Display* d, Window w, const char* name, Atom type)
{
    // True asks only for an atom that already exists: if no client ever interned the name, no
    // window can carry the property, so there is nothing to read.
    Atom atom = XInternAtom(d, name, True);
    if (atom == None)
        return {};
    Atom actualType = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 1024, False, type, &actualType, &format, &items, &after, &data) != Success || !data)
        return {};
    QByteArray out;
    // Xlib hands format-32 items back as C longs, so the byte count uses sizeof(long): 3 items on
    // a 64-bit build give 24 bytes, while 12 format-8 items give 12 bytes.
    if (actualType != None)
        out = QByteArray(reinterpret_cast<const char*>(data), int(items * (format == 32 ? sizeof(long) : size_t(format / 8))));
    XFree(data);
    return out;
}
} // namespace

// Windows come and go while they are looked at (another program's, or one
// closing): an error about a vanished window is not fatal here, as it would
// be with Xlib's default handler.
static int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

X11Display::X11Display(const QString& name)
{
    // The handler is process-wide and is set before connecting. Each failed attempt is followed by
    // a 200 ms pause, so 25 failures wait about 5 s in all before isOpen reports false.
    XSetErrorHandler(ignoreErrors);
    // A busy server may turn a connection away for a moment.
    for (int attempt = 0; attempt < 25 && !m_display; ++attempt) {
        m_display = XOpenDisplay(name.toLocal8Bit().constData());
        if (!m_display)
            QThread::msleep(200);
    }
}

X11Display::~X11Display()
{
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

QSize X11Display::rootSize() const
{
    Display* d = dpy(m_display);
    XWindowAttributes a{};
    XGetWindowAttributes(d, DefaultRootWindow(d), &a);
    return {a.width, a.height};
}

QList<X11Window> X11Display::windowsOf(qint64 pid) const
{
    QList<X11Window> out;
    Display* d = dpy(m_display);
    if (!d)
        return out;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return out;
    for (unsigned int i = 0; i < count; ++i) {
        const QByteArray pidData = property(d, children[i], "_NET_WM_PID", XA_CARDINAL);
        // A window is kept only if its _NET_WM_PID holds at least one long and that long equals
        // pid; anything shorter is skipped rather than read past its end.
        if (pidData.size() < int(sizeof(long)) || qint64(*reinterpret_cast<const long*>(pidData.constData())) != pid)
            continue;
        X11Window w;
        w.id = children[i];
        // False creates the atom if it is missing. When the UTF-8 name is empty or absent, the
        // title falls back to the older WM_NAME, read as STRING and decoded in the local encoding.
        Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
        w.title = QString::fromUtf8(property(d, children[i], "_NET_WM_NAME", utf8));
        if (w.title.isEmpty())
            w.title = QString::fromLocal8Bit(property(d, children[i], "WM_NAME", XA_STRING));
        XSizeHints hints{};
        long supplied = 0;
        // Sizes not flagged in the hints stay default-constructed QSize values, which the header
        // treats as not given.
        if (XGetWMNormalHints(d, children[i], &hints, &supplied)) {
            if (hints.flags & PMinSize)
                w.minimumSize = QSize(hints.min_width, hints.min_height);
            if (hints.flags & PMaxSize)
                w.maximumSize = QSize(hints.max_width, hints.max_height);
        }
        // Motif hints: flags, functions, decorations, ... (32-bit items).
        Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
        const QByteArray m = property(d, children[i], "_MOTIF_WM_HINTS", motif);
        if (m.size() >= int(3 * sizeof(long))) {
            const long* v = reinterpret_cast<const long*>(m.constData());
            const long functionsGiven = 1, decorationsGiven = 2, funcAll = 1, funcMaximize = 16, decorAll = 1, decorMaximize = 64;
            // Either field group, when flagged as given, can turn maximizable off. With v[0] = 2
            // and v[2] = 0, decorations are given but neither the all nor the maximize bit is set,
            // so the window is reported as not maximizable.
            if ((v[0] & functionsGiven) && !(v[1] & funcAll) && !(v[1] & funcMaximize))
                w.maximizable = false;
            if ((v[0] & decorationsGiven) && !(v[2] & decorAll) && !(v[2] & decorMaximize))
                w.maximizable = false;
        }
        XWindowAttributes a{};
        // The round trip flushes earlier requests, so an error for a window that vanished
        // meanwhile reaches ignoreErrors here. A failed XGetWindowAttributes then leaves viewable
        // false and geometry empty.
        XSync(d, False);
        if (XGetWindowAttributes(d, children[i], &a)) {
            w.viewable = a.map_state == IsViewable;
            w.geometry = QRect(a.x, a.y, a.width, a.height);
        }
        out << w;
    }
    if (children)
        XFree(children);
    return out;
}

unsigned long X11Display::coverWith(const QRect& area) const
{
    Display* d = dpy(m_display);
    if (!d)
        return 0;
    // Border width, border pixel and background are all 0. XMapRaised places the window above its
    // siblings, and XSync makes sure the map reached the server before the id is returned.
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), area.x(), area.y(), unsigned(area.width()),
                                         unsigned(area.height()), 0, 0, 0);
    XMapRaised(d, w);
    XSync(d, False);
    return w;
}

int X11Display::stackingIndex(unsigned long window) const
{
    Display* d = dpy(m_display);
    if (!d)
        return -1;
    XSync(d, False);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count))
        return -1;
    int index = -1;
    // XQueryTree lists the root's children bottom to top, so the index counts from the bottom, and
    // a window that is not a direct child of the root keeps -1.
    for (unsigned int i = 0; i < count; ++i) {   // bottom to top
        if (children[i] == window)
            index = int(i);
    }
    if (children)
        XFree(children);
    return index;
}

bool X11Display::sendDelete(unsigned long window) const
{
    Display* d = dpy(m_display);
    if (!d)
        return false;
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = window;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. XFlush sends
    // it without waiting for a reply, so true only means Xlib accepted the event.
    const bool sent = XSendEvent(d, window, False, NoEventMask, &ev) != 0;
    XFlush(d);
    return sent;
}
