#pragma once
// The state of the keyboard-wedge barcode scanner of the point of sale: the
// characters of the code being read and the time of the last key. A scanner
// types a code as key presses at most 50 ms apart and ends it with Enter;
// anything slower is a person typing.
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
    // Microseconds on a steady clock.
    using MicroClock = std::function<qint64()>;

    explicit DesktopScannerController(QObject* parent = nullptr);

    // True when the event is consumed (an Enter that ended a code, which has
    // gone to `onScan`); false when it goes on to the focused item.
    bool handleKeyEvent(const QKeyEvent* event, const ScanCallback& onScan);

    // The characters gathered for the code being read, in order.
    const QStringList& buffer() const { return m_buffer; }
    std::optional<qint64> lastKeyTime() const { return m_lastKeyTime; }
    // Microseconds since the last key-down; nullopt before the first.
    std::optional<qint64> sinceLastKey() const;
    // Whether the last event handled added a character to the buffer.
    bool lastKeyAdded() const { return m_lastKeyAdded; }
    // Forgets the code being read (its characters went to the page instead).
    void clearBuffer() { m_buffer.clear(); }

    // The clock the gap test reads; nullptr restores the steady clock.
    static void setClockForTests(MicroClock clock);
    static qint64 nowUs();

private:
    QStringList m_buffer;
    std::optional<qint64> m_lastKeyTime;
    bool m_lastKeyAdded = false;
};
