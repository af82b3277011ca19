#pragma once
// The state of the keyboard-wedge barcode scanner of the point of sale: the
// characters of the code being read and the time of the last key. A scanner
// types a code as key presses at most 50 ms apart and ends it with Enter;
// anything slower is a person typing.
//
// Keys are timed by their own timestamps (when the system saw them: the X
// server's time, on Windows the message time in ms since boot), never by
// when the window's thread gets round to them: a thread busy for 200 ms in
// the middle of a burst hands over the rest of the burst late, yet its keys
// are still 8 ms apart. Timestamps are 32-bit milliseconds that wrap; a key
// without one (0, made in code) is timed by a steady clock on arrival.
//
// handleKeyEvent() is the burst rule itself. DesktopScannerListener feeds it
// the page's key events and holds back the characters of a possible burst,
// so that a scanned code never reaches the focused text field.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QKeyEvent;

class DesktopScannerController : public QObject {
    Q_OBJECT
public:
    // Longest gap between two keys of one code, in microseconds.
    static constexpr qint64 kBurstGapUs = 50'000;

    using ScanCallback = std::function<void(const QString& code)>;

    explicit DesktopScannerController(QObject* parent = nullptr);

    // True when the event is consumed (an Enter that ended a code, which has
    // gone to `onScan`); false when it goes on to the focused item.
    bool handleKeyEvent(const QKeyEvent* event, const ScanCallback& onScan);

    // The characters gathered for the code being read, in order. They stay
    // gathered when the listener let them on to the field (a pause on the
    // window's clock): if the next key still follows within 50 ms by its
    // timestamp, they were a burst after all, and its Enter scans them.
    const QStringList& buffer() const { return m_buffer; }
    // Whether `event`, a key-down, comes more than 50 ms after the last
    // key-down (or is the first): what was gathered before it was typed.
    bool isPauseBefore(const QKeyEvent* event) const;
    // Whether the last event handled added a character to the buffer.
    bool lastKeyAdded() const { return m_lastKeyAdded; }
    // Forgets the code being read (its characters went elsewhere).
    void clearBuffer() { m_buffer.clear(); }

    // Microseconds on a steady clock.
    static qint64 nowUs();

private:
    struct KeyTime {
        quint32 stampMs = 0;   // the event's own time; 0 when it had none
        qint64 arrivedUs = 0;  // when it was handled
    };
    static KeyTime timeOf(const QKeyEvent* event);
    static qint64 gapUs(const KeyTime& before, const KeyTime& after);

    QStringList m_buffer;
    std::optional<KeyTime> m_lastKey;
    bool m_lastKeyAdded = false;
};
