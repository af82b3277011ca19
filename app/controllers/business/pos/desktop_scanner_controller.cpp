#include "controllers/business/pos/desktop_scanner_controller.h"

#include <QElapsedTimer>
#include <QKeyEvent>
#include <algorithm>

namespace {
DesktopScannerController::MicroClock& clockOverride()
{
    static DesktopScannerController::MicroClock clock;
    return clock;
}
} // namespace

DesktopScannerController::DesktopScannerController(QObject* parent)
    : QObject(parent)
{
}

void DesktopScannerController::setClockForTests(MicroClock clock)
{
    clockOverride() = std::move(clock);
}

qint64 DesktopScannerController::nowUs()
{
    if (clockOverride())
        return clockOverride()();
    static QElapsedTimer steady = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return steady.nsecsElapsed() / 1000;
}

std::optional<qint64> DesktopScannerController::sinceLastKey() const
{
    if (!m_lastKeyTime)
        return std::nullopt;
    return nowUs() - *m_lastKeyTime;
}

bool DesktopScannerController::handleKeyEvent(const QKeyEvent* event, const ScanCallback& onScan)
{
    m_lastKeyAdded = false;
    // Only key-down events count; repeats and releases change nothing.
    if (!event || event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;

    const qint64 now = nowUs();
    if (m_lastKeyTime && now - *m_lastKeyTime > kBurstGapUs)
        m_buffer.clear();   // too slow for a scanner: a new code starts
    m_lastKeyTime = now;    // every key-down, keys without a character too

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
