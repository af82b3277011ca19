// The point of sale's keyboard-wedge scanner: timed key events through the
// real listener in a window (offscreen), timed by their own timestamps
// (32-bit milliseconds, starting near the wrap).
// What must hold:
//   - a scan happens exactly at a main Enter that ends a run of key-downs
//     each at most 50 ms after the one before, and its code is the run's
//     printable text, trimmed: typing by hand never scans, and no scan holds
//     a character that was not typed;
//   - every other key event reaches the focused item exactly once, in the
//     order it was typed; only a scanned run (and its Enter) is taken away.
//
// While the page is shown, the rule holds wherever the focus is in the
// window (a field inside the page, or a control outside it such as the
// workspace's rail); once the page is hidden (another page over it), keys
// are left alone.
//
// Input: three bytes per event: what (a character key down or up, Enter,
// the keypad's Enter, a key without a character, a repeat, or the focus
// moving: to the field inside the page, to an item outside it, or to that
// item with the page hidden; which of the three by the second byte), which
// character, and the time since the event before.

#include "fuzz_check.h"

#include "components/desktop_scanner_listener.h"
#include "controllers/business/pos/desktop_scanner_controller.h"
#include "core/service_registry.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// A focusable item that takes every key and notes which one arrived.
class Recorder : public QQuickItem {
public:
    using QQuickItem::QQuickItem;
    std::vector<quint32>* log = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override { note(e); }
    void keyReleaseEvent(QKeyEvent* e) override { note(e); }

private:
    void note(QKeyEvent* e)
    {
        e->accept();
        if (log)
            log->push_back(e->nativeScanCode());
    }
};

struct Page {
    std::unique_ptr<QQuickWindow> window;
    DesktopScannerListener* listener = nullptr;
    Recorder* inside = nullptr;
    Recorder* outside = nullptr;
};

// The time of the events, in ms; their timestamps are its low 32 bits.
qint64 g_nowMs = 0xFFF0'0000LL;

Page& page()
{
    static Page p = [] {
        if (!QCoreApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "fuzz_scanner_bursts";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        Page made;
        made.window = std::make_unique<QQuickWindow>();
        made.window->resize(400, 300);
        // Given its parent after construction, as QML does, so that it
        // sees the window it is shown in.
        made.listener = new DesktopScannerListener();
        made.listener->setParentItem(made.window->contentItem());
        made.listener->setParent(made.window->contentItem());
        made.inside = new Recorder(made.listener);
        made.outside = new Recorder(made.window->contentItem());
        made.inside->setFlag(QQuickItem::ItemIsFocusScope, false);
        made.window->show();
        made.window->requestActivate();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        made.inside->forceActiveFocus();
        FUZZ_CHECK(made.window->activeFocusItem() == made.inside);
        return made;
    }();
    return p;
}

enum class Kind { Press, Release, Enter, KeypadEnter, NoText, Repeat, Focus };

// Where a focus event moves the focus.
enum class Place { Inside, OutsideShown, PageHidden };

struct Event {
    Kind kind;
    QString text;
    qint64 at = 0;   // event time, milliseconds
    Place place = Place::Inside;
};

QString characterOf(uint8_t b)
{
    if (b < 190)
        return QString(QChar(char16_t(0x20 + b % 95)));
    static const char16_t* const others[] = {u"é", u"€", u"ß", u"Ω", u"\x7f", u"\x01", u"\t", u"\u200b", u"ab", u""};
    return QString::fromUtf16(others[(b - 190) % 10]);
}

std::vector<Event> decode(const uint8_t* data, size_t size)
{
    std::vector<Event> events;
    for (size_t i = 0; i + 3 <= size && events.size() < 400; i += 3) {
        const uint8_t delta = data[i + 2];
        // Mostly gaps around the 50 ms rule, sometimes a long pause.
        g_nowMs += delta < 200 ? qint64(delta) / 2 : qint64(delta - 199) * 1'000;
        if (quint32(g_nowMs) == 0)
            ++g_nowMs;   // a timestamp of 0 is a key without one
        Event e{Kind::Press, characterOf(data[i + 1]), g_nowMs};
        switch (data[i] % 10) {
        case 0: case 1: case 2: case 3: e.kind = Kind::Press; break;
        case 4: e.kind = Kind::Release; break;
        case 5: e.kind = Kind::Enter; e.text = QStringLiteral("\r"); break;
        case 6: e.kind = Kind::KeypadEnter; e.text = QStringLiteral("\r"); break;
        case 7: e.kind = Kind::NoText; e.text = QString(); break;
        case 8: e.kind = Kind::Repeat; break;
        default: e.kind = Kind::Focus; e.place = Place(data[i + 1] % 3); break;
        }
        events.push_back(e);
    }
    return events;
}

std::unique_ptr<QKeyEvent> keyEventOf(const Event& e, quint32 id)
{
    int key = e.text.isEmpty() ? int(Qt::Key_Shift) : int(e.text.at(0).toUpper().unicode());
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    QEvent::Type type = QEvent::KeyPress;
    bool repeat = false;
    switch (e.kind) {
    case Kind::Enter: key = Qt::Key_Return; break;
    case Kind::KeypadEnter: key = Qt::Key_Enter; mods = Qt::KeypadModifier; break;
    case Kind::Release: type = QEvent::KeyRelease; break;
    case Kind::Repeat: repeat = true; break;
    default: break;
    }
    auto event = std::make_unique<QKeyEvent>(type, key, mods, id, 0, 0, e.text, repeat);
    event->setTimestamp(ulong(quint32(e.at)));
    return event;
}

bool printable(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (!c.isPrint())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Page& p = page();
    g_nowMs += 10'000;
    p.listener->setVisible(true);
    p.inside->forceActiveFocus();
    FUZZ_CHECK(p.window->activeFocusItem() == p.inside);

    std::vector<Event> events = decode(data, size);
    // A key without a character long after the last: whatever is held goes.
    g_nowMs += 1'000;
    if (quint32(g_nowMs) == 0)
        ++g_nowMs;
    events.push_back({Kind::NoText, QString(), g_nowMs});

    std::vector<quint32> delivered;
    p.inside->log = &delivered;
    p.outside->log = &delivered;
    std::vector<std::pair<size_t, QString>> scans;
    size_t current = 0;
    const auto connection = QObject::connect(p.listener, &DesktopScannerListener::scan, p.listener,
                                             [&](const QString& code) { scans.emplace_back(current, code); });

    // The rule, written out: the expected scans and the events they take.
    std::vector<std::pair<size_t, QString>> expectedScans;
    std::vector<bool> taken(events.size(), false);
    Place place = Place::Inside;
    bool leftWithoutKey = false;
    std::optional<qint64> lastDown;
    QString run;
    size_t runStart = 0;

    for (current = 0; current < events.size(); ++current) {
        const Event& e = events[current];
        if (e.kind == Kind::Focus) {
            const Place before = place;
            place = e.place;
            p.listener->setVisible(place != Place::PageHidden);
            (place == Place::Inside ? p.inside : p.outside)->forceActiveFocus();
            FUZZ_CHECK(p.window->activeFocusItem() == (place == Place::Inside ? p.inside : p.outside));
            if (place == Place::PageHidden && before != Place::PageHidden)
                leftWithoutKey = true;
            continue;
        }
        // Expected: keys typed while the page is hidden are no part of a code.
        if (place == Place::PageHidden) {
            if (leftWithoutKey)
                run.clear();
            leftWithoutKey = false;
        } else {
            leftWithoutKey = false;
            const bool down = e.kind != Kind::Release && e.kind != Kind::Repeat;
            if (down) {
                if (lastDown && (e.at - *lastDown) * 1000 > DesktopScannerController::kBurstGapUs)
                    run.clear();
                lastDown = e.at;
                if (e.kind == Kind::Enter) {
                    const QString code = run.trimmed();
                    if (!code.isEmpty()) {
                        expectedScans.emplace_back(current, code);
                        for (size_t k = runStart; k <= current; ++k)
                            taken[k] = true;
                    }
                    run.clear();
                } else if (printable(e.text)) {
                    if (run.isEmpty())
                        runStart = current;
                    run += e.text;
                }
            }
        }
        auto key = keyEventOf(e, quint32(current + 1));
        QCoreApplication::sendEvent(p.window.get(), key.get());
    }
    QObject::disconnect(connection);
    p.inside->log = nullptr;
    p.outside->log = nullptr;

    FUZZ_CHECK(p.listener->heldKeyCount() == 0);
    if (scans != expectedScans) {
        for (const auto& [at, code] : scans)
            std::fprintf(stderr, "scan at event %zu: \"%s\"\n", at, qPrintable(code));
        for (const auto& [at, code] : expectedScans)
            std::fprintf(stderr, "expected at event %zu: \"%s\"\n", at, qPrintable(code));
    }
    FUZZ_CHECK(scans == expectedScans);
    std::vector<quint32> expectedDelivered;
    for (size_t k = 0; k < events.size(); ++k) {
        if (events[k].kind != Kind::Focus && !taken[k])
            expectedDelivered.push_back(quint32(k + 1));
    }
    FUZZ_CHECK(delivered == expectedDelivered);
    return 0;
}
