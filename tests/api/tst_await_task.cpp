// The tests' own way to wait for a task: a task that throws hands its
// exception back to the test (so the test fails) instead of leaving it
// waiting for ever; a value or void task that ends hands back its end; a
// task that does not end within a limit fails the wait, and may still end
// afterwards without touching the wait that is gone.

#include <QtTest>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotimer.h>
#include <stdexcept>

#include "await_task.h"
#include "test_env.h"

using namespace std::chrono_literals;

namespace {
// Ends after `turns` timer rounds of the event loop (none: ends at once,
// before the wait has started its loop), with `value` or by throwing.
QCoro::Task<int> valueAfter(int turns, bool throws, int value)
{
    for (int i = 0; i < turns; ++i) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(0ms);
        co_await timer;
    }
    if (throws)
        throw std::runtime_error("broken after " + std::to_string(turns));
    co_return value;
}

QCoro::Task<void> voidAfter(int turns, bool throws, bool* ended)
{
    co_await valueAfter(turns, throws, 0);
    *ended = true;
}
} // namespace

class TestAwaitTask : public QObject {
    Q_OBJECT
private slots:
    void handsBackTheEnd_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<bool>("throws");
        QTest::newRow("ends at once") << 0 << false;
        QTest::newRow("ends after the loop has run") << 3 << false;
        QTest::newRow("throws at once") << 0 << true;
        QTest::newRow("throws after the loop has run") << 3 << true;
    }

    void handsBackTheEnd()
    {
        QFETCH(int, turns);
        QFETCH(bool, throws);
        const QString message = QStringLiteral("broken after %1").arg(turns);

        // A value task, handed over.
        QString caught;
        try {
            QCOMPARE(awaitTask(valueAfter(turns, throws, 42)), 42);
        } catch (const std::runtime_error& e) {
            caught = QString::fromUtf8(e.what());
        }
        QCOMPARE(caught, throws ? message : QString());

        // A value task the test keeps.
        caught.clear();
        QCoro::Task<int> kept = valueAfter(turns, throws, 7);
        try {
            QCOMPARE(awaitTask(kept), 7);
        } catch (const std::runtime_error& e) {
            caught = QString::fromUtf8(e.what());
        }
        QCOMPARE(caught, throws ? message : QString());
        QVERIFY(kept.isReady());

        // A void task.
        caught.clear();
        bool ended = false;
        try {
            awaitTask(voidAfter(turns, throws, &ended));
        } catch (const std::runtime_error& e) {
            caught = QString::fromUtf8(e.what());
        }
        QCOMPARE(caught, throws ? message : QString());
        QCOMPARE(ended, !throws);
    }

    // A task that has not ended within the limit fails the wait; when it
    // ends later it ends quietly.
    void limitFailsTheWait()
    {
        QTimer release;
        release.setSingleShot(true);
        bool ended = false;
        auto held = [](QTimer* release, bool* ended) -> QCoro::Task<int> {
            co_await qCoro(release, &QTimer::timeout);
            *ended = true;
            co_return 1;
        };
        QString caught;
        try {
            awaitTask(held(&release, &ended), 20ms);
        } catch (const std::runtime_error& e) {
            caught = QString::fromUtf8(e.what());
        }
        QCOMPARE(caught, QStringLiteral("the task did not finish within 20 ms"));
        QVERIFY(!ended);
        release.start(0ms);
        QTRY_VERIFY(ended);

        // Within the limit, the value comes back.
        QCOMPARE(awaitTask(valueAfter(2, false, 5), 60s), 5);
    }
};

VENDROVA_TEST_MAIN(TestAwaitTask)
#include "tst_await_task.moc"
