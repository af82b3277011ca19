#include "controllers/business/pos/desktop_scanner_controller.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>

DesktopScannerController::DesktopScannerController(QObject* parent)
    : QObject(parent)
{
}

qint64 DesktopScannerController::nowUs()
{
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.nsecsElapsed() / 1000;
}

DesktopScannerController::KeyTime DesktopScannerController::timeOf(const QKeyEvent* event)
{
    // Windows' message time and X11's server time are 32-bit milliseconds.
    return {quint32(event->timestamp()), nowUs()};
}

qint64 DesktopScannerController::gapUs(const KeyTime& before, const KeyTime& after)
{
    if (before.stampMs != 0 && after.stampMs != 0) {
        // Unsigned difference: right across the wrap (every 49.7 days); a
        // clock gone backwards reads as a long pause.
        return qint64(quint32(after.stampMs - before.stampMs)) * 1000;
    }
    return after.arrivedUs - before.arrivedUs;
}

bool DesktopScannerController::isPauseBefore(const QKeyEvent* event) const
{
    return !m_lastKey || gapUs(*m_lastKey, timeOf(event)) > kBurstGapUs;
}

bool DesktopScannerController::handleKeyEvent(const QKeyEvent* event, const ScanCallback& onScan)
{
    m_lastKeyAdded = false;
    // Only key-down events count; repeats and releases change nothing.
    if (!event || event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;

    const KeyTime now = timeOf(event);
    if (m_lastKey && gapUs(*m_lastKey, now) > kBurstGapUs)
        m_buffer.clear();   // too slow for a scanner: a new code starts
    m_lastKey = now;        // every key-down, keys without a character too

    // The main Enter key ends a code; the keypad's Enter is a key like any other.
    const bool enter = event->key() == Qt::Key_Return && !(event->modifiers() & Qt::KeypadModifier);
    if (!enter) {
        // Only printable characters: Backspace, Tab or Escape add nothing.
        const QString text = event->text();
        const bool printable = !text.isEmpty()
            && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
        if (printable) {
            m_buffer.append(text);
            m_lastKeyAdded = true;
        }
        return false;
    }
    if (m_buffer.isEmpty())
        return false;
    const QString code = m_buffer.join(QString()).trimmed();
    m_buffer.clear();
    if (code.isEmpty())
        return false;
    if (onScan)
        onScan(code);
    return true;
}
