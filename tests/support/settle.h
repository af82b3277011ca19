#pragma once

#include <QByteArray>
#include <QtTest>

#include <functional>

// Waits until `ready` holds. When it does not within the time, the test fails
// where the helper was called, saying what was waited for, and false is
// returned: a fixture that opens a controller and waits for its loads must
// not hand back one still loading as if it had finished.
inline bool settleOrFail(const std::function<bool()>& ready, const char* what, int timeoutMs = 10000,
                         const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    if (QTest::qWaitFor(ready, timeoutMs))
        return true;
    const QByteArray message = QByteArray("timed out waiting for ") + what;
    QTest::qFail(message.constData(), file, line);
    return false;
}
